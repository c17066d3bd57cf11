#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <iosfwd>

// What the host-like tests (the host battery, the real-time checks and the soak) feed a plug-in
// and look for in what it gives back.
namespace test
{
    // What a host would notice in a plug-in's output.
    struct OutputCheck
    {
        std::int64_t samples = 0;
        std::int64_t nonFinite = 0;
        std::int64_t denormals = 0;
        float peak = 0.0f;

        void scan (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);
        bool clean() const noexcept { return nonFinite == 0 && denormals == 0; }
    };

    std::ostream& operator<< (std::ostream&, const OutputCheck&);

    // MIDI a player or a sequencer might send: notes, controllers, bend, pressure and the odd
    // message the synth must shrug off.
    void addRandomMidi (juce::Random& random, juce::MidiBuffer& midi, int blockSize, int maxEvents = 4);
}
