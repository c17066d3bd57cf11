#pragma once

#include "effects/FxChain.h"

#include <functional>

// Signal helpers for the effects tests: the chain is driven on its own, without the processor.
namespace fxtest
{
    inline constexpr double sampleRate = 48000.0;
    inline constexpr int blockSize = 256;

    // Every device switched off, every other value at its default.
    FxSettings allOff();

    // Every device switched on.
    FxSettings allOn();

    int samples (double seconds);

    // Settings for the sub-block starting at the given sample.
    using SettingsAt = std::function<FxSettings (int startSample)>;

    // Runs the chain over a copy of the input in host blocks of blockSize.
    juce::AudioBuffer<float> run (FxChain& chain, const juce::AudioBuffer<float>& input, const SettingsAt& settingsAt,
                                  int hostBlockSize = blockSize);
    juce::AudioBuffer<float> run (FxChain& chain, const juce::AudioBuffer<float>& input, const FxSettings& settings,
                                  int hostBlockSize = blockSize);

    // A freshly prepared chain run over the input.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const SettingsAt& settingsAt);
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const FxSettings& settings);

    juce::AudioBuffer<float> silence (int numSamples, int numChannels = 2);
    juce::AudioBuffer<float> sine (double frequency, float amplitude, int numSamples, int numChannels = 2);
    juce::AudioBuffer<float> impulse (int position, int numSamples, int numChannels = 2);
    juce::AudioBuffer<float> noise (float amplitude, int numSamples, int numChannels = 2);

    double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int end);
    double mean (const juce::AudioBuffer<float>& buffer, int channel, int start, int end);
    float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int end);
    int indexOfPeak (const juce::AudioBuffer<float>& buffer, int channel, int start, int end);

    // Amplitude of one frequency in a stretch of a channel (single-bin DFT).
    double amplitudeAt (const juce::AudioBuffer<float>& buffer, int channel, int start, int end, double frequency);

    // Largest sample difference between two channels, with an offset applied to the second.
    float maxDifference (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB,
                         int start, int end, int delayOfA = 0);
}
