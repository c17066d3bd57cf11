/*
 * Builds the memory figures by running each measurement in a separate probe process, one case per
 * sample rate, and converting the returned byte counts into mebibytes.
 */
#include "bench/AudioRig.h"
#include "bench/BenchCases.h"
#include "bench/MemoryProbe.h"

#include <limits>

namespace bench
{
    namespace
    {
        const juce::String section = "Memory: one instance (a fresh process per figure)";
        constexpr double mebibyte = 1024.0 * 1024.0;

        std::vector<Figure> memoryAt (double sampleRate)
        {
            const auto rateText = formatValue (sampleRate / 1000.0) + " kHz";
            const auto probe = runMemoryProbeProcess (sampleRate);

            // A failed probe gives a single NaN figure carrying the probe's error text, not the
            // usual two figures.
            if (! probe.ok)
                return { { section, "at " + rateText, std::numeric_limits<double>::quiet_NaN(), "MiB", {}, probe.error } };

            // Example: 3145728 heap bytes report 3145728 / 1048576 = 3 MiB.
            return { { section, "heap held after preparation at " + rateText, (double) probe.heapBytes / mebibyte, "MiB", {},
                       "construction + prepareToPlay, malloc'd bytes in use" },
                     { section, "peak resident growth at " + rateText, (double) probe.peakResidentBytes / mebibyte, "MiB", {},
                       "construction, preparation and 1 s of " + juce::String (standard::voices) + " voices with all effects" } };
        }
    }

    std::vector<Case> memoryCases()
    {
        return { { section, "48 kHz", [] (const RunPlan&) { return memoryAt (standard::rate); } },
                 { section, "192 kHz", [] (const RunPlan&) { return memoryAt (192000.0); } } };
    }
}
