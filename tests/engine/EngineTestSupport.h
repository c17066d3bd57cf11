#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "common/TestHelpers.h"
#include "plugin/PluginProcessor.h"

namespace enginetest
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    using ParamList = std::vector<std::pair<const char*, float>>;

    // A processor with every master effect off, the given parameters set before preparation
    // (so they apply at once, with no smoothing glide), then prepared.
    std::unique_ptr<ZorvaneAudioProcessor> makeDryProcessor (const ParamList& params = {}, double rate = sampleRate);

    // Pure tone settings (no vibrato, no drift, the theremin as a sine, the filter wide open),
    // followed by the extra settings.
    ParamList pureTone (const ParamList& extra = {});

    juce::MidiMessage noteOn (int note, int velocity = 100);
    juce::MidiMessage noteOff (int note);
    juce::MidiMessage controller (int number, int value);

    struct TimedEvent
    {
        int sample;
        juce::MidiMessage message;
    };

    // Processes one block of numSamples (stereo) with the events at their sample positions.
    juce::AudioBuffer<float> processBlock (ZorvaneAudioProcessor& processor, int numSamples,
                                           const std::vector<TimedEvent>& events = {});
    // Sends the events at sample 0 of a block of blockSize samples.
    juce::AudioBuffer<float> send (ZorvaneAudioProcessor& processor, std::initializer_list<juce::MidiMessage> messages);
    // Renders numSamples without MIDI, in blocks of blockSize; returns channel 0.
    std::vector<float> renderMono (ZorvaneAudioProcessor& processor, int numSamples);

    // Frequency from the rising zero crossings of a steady tone, at the engine tests' rate.
    inline double measureFrequency (const float* data, int numSamples, double rate = sampleRate)
    {
        return test::risingCrossingFrequency (data, numSamples, rate);
    }
    using test::rms;

    double noteToHz (double note);
}
