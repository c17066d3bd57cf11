/*
 * Measures one processor instance's memory in a fresh child process. runMemoryProbeProcess
 * relaunches the running executable with the probe option and the rate. In the child,
 * runMemoryProbe takes baselines, builds and prepares a fully loaded rig, plays a held chord and
 * prints heap growth and peak resident growth. The parent parses those two numbers from standard
 * output.
 */
#include "bench/MemoryProbe.h"

#include "bench/AudioRig.h"
#include "bench/BenchCases.h"

#include <fstream>
#include <malloc.h>
#include <ostream>
#include <string>

namespace bench
{
    namespace
    {
        constexpr double probePlaySeconds = 1.0;
        constexpr int probeTimeoutMs = 60000;

        // A "VmRSS:" or "VmHWM:" line of /proc/self/status, in bytes; -1 when missing.
        juce::int64 statusBytes (const std::string& key)
        {
            std::ifstream status ("/proc/self/status");
            std::string line;

            while (std::getline (status, line))
                if (line.rfind (key, 0) == 0)
                    return std::stoll (line.substr (key.size())) * 1024; // the kernel writes kB

            return -1;
        }

        // Resets the peak resident set to the current one, so the peak measures what follows.
        bool resetPeakResident()
        {
            std::ofstream clearRefs ("/proc/self/clear_refs");
            clearRefs << "5";
            clearRefs.flush();
            return clearRefs.good();
        }

        juce::int64 heapInUse()
        {
            const auto info = mallinfo2();
            // uordblks counts bytes in use in the main heap and hblkhd bytes in separately mapped
            // blocks, so allocations made either way are counted.
            return (juce::int64) info.uordblks + (juce::int64) info.hblkhd;
        }
    }

    int runMemoryProbe (double sampleRate, std::ostream& out)
    {
        // The negated test also rejects a NaN rate; the parent only checks that the exit code is
        // nonzero.
        if (! (sampleRate > 0.0))
            return 2;

        // Baselines come before the rig exists, so both differences include construction as well
        // as preparation.
        const bool peakReset = resetPeakResident();
        const auto residentBefore = statusBytes ("VmRSS:");
        const auto heapBefore = heapInUse();

        AudioRig rig (sampleRate, standard::blockSize);
        setAllEffects (rig, true);
        rig.setChoice ("voiceMode", "Poly");
        rig.set ("polyphony", (float) standard::voices);
        rig.prepare();
        const auto heldHeap = heapInUse() - heapBefore;

        rig.holdNotes (heldChord (standard::centreNote, standard::voices), standard::velocity);
        rig.render (probePlaySeconds);
        // Read after playing, so the peak covers whatever the rig touched while rendering the
        // chord.
        const auto peak = statusBytes ("VmHWM:");

        if (! peakReset || residentBefore < 0 || peak < 0)
            return 3;

        out << heldHeap << " " << (peak - residentBefore) << "\n";
        return 0;
    }

    MemoryProbeResult runMemoryProbeProcess (double sampleRate)
    {
        MemoryProbeResult result;
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

        juce::ChildProcess child;
        if (! child.start (juce::StringArray { self.getFullPathName(), memoryProbeOption, juce::String (sampleRate) },
                           juce::ChildProcess::wantStdOut))
        {
            result.error = "could not start the probe process";
            return result;
        }

        const auto output = child.readAllProcessOutput();

        // A timeout or nonzero exit code turns the child's trimmed output into the error text.
        if (! child.waitForProcessToFinish (probeTimeoutMs) || child.getExitCode() != 0)
        {
            result.error = "the probe process failed (" + output.trim() + ")";
            return result;
        }

        // Exactly two space-separated tokens are expected, matching runMemoryProbe's line;
        // anything else is reported rather than parsed.
        const auto tokens = juce::StringArray::fromTokens (output.trim(), " ", "");
        if (tokens.size() != 2)
        {
            result.error = "unreadable probe output";
            return result;
        }

        result.heapBytes = tokens[0].getLargeIntValue();
        result.peakResidentBytes = tokens[1].getLargeIntValue();
        result.ok = true;
        return result;
    }
}
