// The soak: minutes of audio rendered as fast as the machine allows, with random playing, program
// changes and automation across every factory preset, watched for what only shows over time: NaN,
// denormals, a level that runs away, notes that never end, allocation in the audio callback and
// memory that keeps growing.
//
//   zorvane_soak [--minutes M] [--seed S]
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdlib.h>
#include <unistd.h>

#include "common/AllocationCounter.h"
#include "common/HostChecks.h"
#include "plugin/PluginProcessor.h"

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int maximumBlockSize = 512;
    // At 48 kHz this is 96,000 samples, so a new program comes at the first block boundary at or
    // after each multiple of that count.
    constexpr double programChangeSeconds = 2.0;
    constexpr double warmUpSeconds = 60.0;      // memory is measured against its level after this
    constexpr float runawayPeak = 32.0f;        // +30 dBFS: far beyond any sound the synth means to make
    constexpr double tailSeconds = 12.0;        // longer than the 10 s tail the synth reports
    // The final RMS of channel 0, taken over roughly the last second of the tail, must fall below
    // this.
    constexpr float silentRms = 1.0e-3f;
    // Allowed rise, in kB, from the resident size at the end of warm-up to the highest resident
    // size seen afterwards: 2048 kB is 2 MB.
    constexpr long allowedGrowthKb = 2048;

    struct Options
    {
        double minutes = 10.0;
        juce::int64 seed = 1957;
    };

    // Reads flags in key/value pairs. A lone trailing flag has no value and is ignored, and an
    // unknown key is skipped together with its value. For example, "--seed 5 --minutes" gives seed
    // 5 and the default 10 minutes.
    Options parse (int argc, char** argv)
    {
        Options o;
        for (int i = 1; i + 1 < argc; i += 2)
        {
            const juce::String key (argv[i]), value (argv[i + 1]);
            if (key == "--minutes")
                o.minutes = value.getDoubleValue();
            else if (key == "--seed")
                o.seed = value.getLargeIntValue();
        }
        return o;
    }

    // The second field of /proc/self/statm is the resident size in pages, scaled here by the page
    // size in kB. For example, 3000 pages of 4096 bytes give 12,000 kB. A file that cannot be
    // opened or parsed yields 0, which leaves the memory check unmeasured.
    long residentKb()
    {
        long pages = 0, resident = 0;
        if (FILE* f = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose (f);
        }
        return resident * (sysconf (_SC_PAGESIZE) / 1024);
    }

    // What the soak watches: the output as a host would, the time played and the allocations.
    struct Watch
    {
        // main reads its peak, nonFinite and denormals fields for the early stop and the verdict.
        test::OutputCheck output;
        // Drives the main loop's end, the warm-up point and the tail timing, and counts every
        // rendered block including the tail.
        std::int64_t samples = 0; // per channel
        std::size_t allocations = 0;

        void scan (const juce::AudioBuffer<float>& buffer)
        {
            output.scan (buffer, buffer.getNumChannels(), buffer.getNumSamples());
            samples += buffer.getNumSamples();
        }
    };

    // A player who holds a few notes at a time and lets them go again.
    class Player
    {
    public:
        explicit Player (juce::int64 seed) : random (seed) {}

        // Adds 0 to 2 events per block, each at a random offset. kind runs from 0 to 19. A note-on
        // that finds 10 notes held falls through to a note-off. A note-off that finds nothing
        // held, or kind 19, adds nothing.
        void play (juce::MidiBuffer& midi, int numSamples)
        {
            for (int e = random.nextInt (3); --e >= 0;)
            {
                const int at = random.nextInt (numSamples);
                const int kind = random.nextInt (20);

                if (kind < 8 && held.size() < 10)
                {
                    // Notes run from 28 to 99 and velocities from 20 to 127. A note that is
                    // already held is retriggered but listed once, so a single note-off ends it.
                    const int note = 28 + random.nextInt (72);
                    held.addIfNotAlreadyThere (note);
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (20 + random.nextInt (108))), at);
                }
                else if (kind < 15 && ! held.isEmpty())
                {
                    const int note = held.removeAndReturn (random.nextInt (held.size()));
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), at);
                }
                else if (kind == 15)
                    midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), at);
                else if (kind == 16)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), at);
                else if (kind == 17)
                    midi.addEvent (juce::MidiMessage::channelPressureChange (1, random.nextInt (128)), at);
                else if (kind == 18)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, random.nextBool() ? 127 : 0), at);
            }
        }

        // All events sit at offset 0, so the first tail block receives them. Sustain off and a
        // centred wheel (8192) keep a pedal or a bend from holding or detuning the tail.
        void releaseAll (juce::MidiBuffer& midi)
        {
            for (int note : held)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            held.clear();
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 0);
        }

        // This is public because main draws program choices, automation and block sizes from the
        // same generator, so one seed fixes the whole run.
        juce::Random random;

    private:
        juce::Array<int> held;
    };

    // Points HOME at a fresh temporary folder for the run and deletes that folder afterwards. If
    // mkdtemp fails, HOME stays as it was and nothing is deleted.
    class PrivateHome
    {
    public:
        PrivateHome()
        {
            char pattern[] = "/tmp/zorvane-soak-home-XXXXXX";
            if (const char* made = mkdtemp (pattern))
            {
                path = made;
                setenv ("HOME", made, 1);
                unsetenv ("XDG_DATA_HOME"); // the user presets stay inside the private home too
            }
        }

        ~PrivateHome()
        {
            if (path.isNotEmpty())
                juce::File (path).deleteRecursively();
        }

    private:
        juce::String path;
    };
}

int main (int argc, char** argv)
{
    const auto options = parse (argc, argv);
    // This is constructed before the framework and the processor so they see the new HOME. Because
    // destruction runs in reverse order, the folder is deleted only after both are gone.
    PrivateHome home;
    juce::ScopedJuceInitialiser_GUI framework;

    ZorvaneAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    processor.prepareToPlay (sampleRate, maximumBlockSize);

    juce::Array<juce::RangedAudioParameter*> parameters;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            parameters.add (ranged);

    Player player (options.seed);
    auto& random = player.random;
    Watch watch;
    juce::AudioBuffer<float> buffer (2, maximumBlockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // With the defaults, 10 minutes is 28,800,000 samples and warm-up is 2,880,000.
    const auto totalSamples = (std::int64_t) (options.minutes * 60.0 * sampleRate);
    const auto programEvery = (std::int64_t) (programChangeSeconds * sampleRate);
    const auto warmUpSamples = (std::int64_t) (warmUpSeconds * sampleRate);
    // nextProgramChange starts at 0, so a program is chosen before the very first block.
    std::int64_t nextProgramChange = 0, programChanges = 0;
    long memoryAfterWarmUp = 0, memoryPeak = 0;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    // Blocks never exceed 512, so avoidReallocating reuses the buffer's first allocation. Only
    // processBlock is counted, and clearing midi afterwards means each batch of events reaches
    // exactly one block.
    auto renderBlock = [&] (int n)
    {
        buffer.setSize (2, n, false, false, true);
        {
            test::ScopedAllocationCounter counter;
            processor.processBlock (buffer, midi);
            watch.allocations += counter.count();
        }
        watch.scan (buffer);
        midi.clear();
    };

    while (watch.samples < totalSamples)
    {
        // jmax keeps the bound of nextInt positive even if there were no programs.
        if (watch.samples >= nextProgramChange)
        {
            // A new program, sometimes with the old notes still held, as a player switching mid-phrase.
            processor.setCurrentProgram (random.nextInt (juce::jmax (1, processor.getNumPrograms())));
            nextProgramChange += programEvery;
            ++programChanges;
        }

        for (int k = random.nextInt (4); --k >= 0;)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        // Block sizes run from 1 to 512, as hosts deliver them.
        const int n = 1 + random.nextInt (maximumBlockSize);
        player.play (midi, n);
        renderBlock (n);

        // Resident size is taken once, at the first block past warm-up, and the peak is tracked
        // from then on. A run shorter than warm-up never measures, and its growth counts as 0.
        if (memoryAfterWarmUp == 0 && watch.samples >= warmUpSamples)
            memoryAfterWarmUp = residentKb();
        if (memoryAfterWarmUp != 0)
            memoryPeak = std::max (memoryPeak, residentKb());

        // Stopping early still reaches the tail and the report, where the peak or non-finite check
        // fails the run.
        if (watch.output.peak > runawayPeak || watch.output.nonFinite > 0)
            break;
    }

    // Every note let go, on the plain starting sound: after the tail the output must fall silent.
    player.releaseAll (midi);
    processor.setCurrentProgram (0);
    const auto tailStart = watch.samples;
    double tailSquares = 0.0;
    std::int64_t tailCount = 0;
    // 12 s is 576,000 samples, or exactly 1125 blocks of 512.
    while (watch.samples - tailStart < (std::int64_t) (tailSeconds * sampleRate))
    {
        renderBlock (maximumBlockSize);
        // The threshold is 528,000 samples. Blocks 1032 to 1125 pass it, so tailCount ends at
        // 48,128 samples of channel 0.
        if (watch.samples - tailStart > (std::int64_t) ((tailSeconds - 1.0) * sampleRate))
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                tailSquares += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
            tailCount += buffer.getNumSamples();
        }
    }
    const float tailRms = tailCount > 0 ? (float) std::sqrt (tailSquares / (double) tailCount) : 0.0f;

    const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    const double audioMinutes = (double) watch.samples / sampleRate / 60.0;
    const long growth = memoryAfterWarmUp > 0 ? memoryPeak - memoryAfterWarmUp : 0;

    // audioMinutes counts the 12-second tail as well as the played audio.
    const bool ok = watch.output.nonFinite == 0 && watch.output.denormals == 0 && watch.output.peak <= runawayPeak && tailRms < silentRms
                    && watch.allocations == 0 && growth <= allowedGrowthKb && audioMinutes >= options.minutes * 0.999;

    // The speed figure is seconds of audio per second of wall-clock time.
    std::printf ("soak: %.2f minutes of audio in %.1f s (%.0fx real time), %lld program changes, %d presets\n",
                 audioMinutes, seconds, audioMinutes * 60.0 / seconds, (long long) programChanges, processor.getNumPrograms());
    std::printf ("soak: %lld non-finite, %lld denormal samples; peak %.3f; final tail RMS %.2e; %zu allocations in the callback\n",
                 (long long) watch.output.nonFinite, (long long) watch.output.denormals, watch.output.peak, tailRms, watch.allocations);
    std::printf ("soak: resident memory %ld kB after warm-up, %ld kB at most later (growth %ld kB, allowed %ld)\n",
                 memoryAfterWarmUp, memoryPeak, growth, allowedGrowthKb);
    std::printf ("soak: %s\n", ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
}
