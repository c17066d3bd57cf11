#pragma once

#include <juce_core/juce_core.h>

namespace bench
{
    struct MemoryProbeResult
    {
        bool ok = false;
        juce::int64 heapBytes = 0;         // malloc'd bytes the instance holds once prepared
        juce::int64 peakResidentBytes = 0; // growth of the peak resident set while it ran
        juce::String error;
    };

    // The option that makes the benchmark program act as the probe's child process.
    inline constexpr const char* memoryProbeOption = "--memory-probe";

    // Starts this program again as a child process that measures one instance at the sample
    // rate, so nothing allocated by other measurements is counted.
    MemoryProbeResult runMemoryProbeProcess (double sampleRate);

    // The child's side: builds, prepares and plays one instance, measuring as it goes, and writes
    // "heapBytes peakResidentBytes" to the stream. Returns the process exit code.
    int runMemoryProbe (double sampleRate, std::ostream& out);
}
