#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

// A player's take, played into a processor (the synth's own or a hosted bundle) with blocks cut
// however a host likes, and how far two renders of it lie apart.
namespace test
{
    struct Take
    {
        // MIDI at sample positions.
        std::vector<std::pair<int, juce::MidiMessage>> midi;

        // Host automation: a parameter (by its name) set to a normalised value at the start of
        // the block that begins at the sample.
        struct Automation
        {
            int sample;
            juce::String parameter;
            float value;
        };
        std::vector<Automation> automation;

        int length = 0;
    };

    // Two notes with host automation of the filter, the echo and the radio along the way, and,
    // with controllers, the first note bent and moved by the mod wheel and by pressure.
    Take expressiveTake (double sampleRate, bool withControllers);

    // Plays a take into a processor prepared for blocks of up to maxBlockSize, with blocks of the
    // given lengths in turn, cut wherever automation lands (as hosts that automate sample-accurately
    // do); returns the left channel.
    std::vector<float> playTake (juce::AudioProcessor& processor, const Take& take, const std::vector<int>& blockLengths,
                                 int maxBlockSize);

    // The ways a host cuts its blocks that a take is played with: fixed sizes from 1 to 4096
    // samples, and random lengths.
    std::vector<std::vector<int>> blockCuttings();

    // How far a render lies from a reference: the largest difference of a sample, and the RMS of
    // the differences against the RMS of the reference, in dB.
    struct Difference
    {
        double largest = 0.0, relativeDb = 0.0;
    };
    Difference differenceBetween (const std::vector<float>& audio, const std::vector<float>& reference);
}
