/*
 * Sets up what every fuzz target shares and provides the checks they end with. initialise must run
 * first: it points HOME at a fresh temporary folder, starts the framework, then creates and
 * prepares the one shared processor that processor() returns. require aborts the run on a failed
 * check, and requireFiniteOutput plays a four-note chord through a processor and passes every
 * sample to require.
 */
#include "FuzzSupport.h"

#include <cmath>
#include <cstdio>
#include <stdlib.h>

namespace fuzz
{
    namespace
    {
        // Made once and never destroyed: a fuzz run ends with exit(), and the framework's own
        // statics may already be gone by then.
        ZorvaneAudioProcessor* shared = nullptr;
    }

    void initialise()
    {
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable array; if it
        // fails, HOME is left as it was.
        char pattern[] = "/tmp/zorvane-fuzz-home-XXXXXX";
        if (const char* home = mkdtemp (pattern))
            setenv ("HOME", home, 1);
        unsetenv ("XDG_DATA_HOME"); // the user presets stay inside that home too

        juce::initialiseJuce_GUI();
        shared = new ZorvaneAudioProcessor();
        shared->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
        shared->prepareToPlay (sampleRate, maximumBlockSize);
    }

    ZorvaneAudioProcessor& processor()
    {
        // Dereferences the pointer that initialise sets, so initialise has to have run first.
        return *shared;
    }

    void require (bool condition, const char* what)
    {
        if (condition)
            return;

        std::fprintf (stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }

    void requireFiniteOutput (ZorvaneAudioProcessor& p, int numBlocks)
    {
        juce::AudioBuffer<float> buffer (2, maximumBlockSize);

        for (int block = 0; block < numBlocks; ++block)
        {
            juce::MidiBuffer midi;
            // The chord goes into the first block only; the later blocks carry no MIDI and render
            // the held notes.
            if (block == 0)
                for (int note : { 45, 52, 57, 64 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);

            p.processBlock (buffer, midi);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    require (std::isfinite (buffer.getSample (ch, i)), "output sample is not finite");
        }
    }
}
