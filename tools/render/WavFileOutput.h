#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace render
{
    // A WAV file that appears at its target path only when complete: the audio goes to a
    // temporary file beside the target, which replaces the target on commit. A file that is
    // never committed is removed.
    class WavFileOutput
    {
    public:
        explicit WavFileOutput (const juce::File& target);
        ~WavFileOutput();

        // 16 or 24 bits write integers, 32 bits write floating point.
        juce::Result open (double sampleRate, int numChannels, int bits);
        bool write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
        juce::Result commit();

    private:
        juce::File target;
        juce::TemporaryFile temporary;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        juce::FileOutputStream* stream = nullptr; // owned by the writer
    };
}
