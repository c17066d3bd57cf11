#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

#include "plugin/PluginProcessor.h"

namespace test
{
    // A processor prepared for playback, as a host would leave it.
    std::unique_ptr<ZorvaneAudioProcessor> makePreparedProcessor (double sampleRate = 48000.0, int blockSize = 512);

    // Sets a parameter in its own units, as a host automation write would.
    void setParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue);

    juce::RangedAudioParameter& parameter (juce::AudioProcessor& processor, const juce::String& id);

    // Renders numBlocks blocks of blockSize samples; midi events go into the first block.
    juce::AudioBuffer<float> render (juce::AudioProcessor& processor, int numSamples, int blockSize,
                                     const juce::MidiBuffer& firstBlockMidi = {}, int numChannels = 2);

    bool allFinite (const juce::AudioBuffer<float>& buffer);
}

namespace test
{
    // Delivers pending asynchronous messages (async updaters, change broadcasts, callAsync).
    void pumpMessages (int milliseconds = 50);

    // Runs the message loop until the condition holds or the time is up; true when it held.
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

    // Root mean square of numSamples samples (0 for none).
    double rms (const float* data, int numSamples);

    // Frequency of a steady tone from its rising zero crossings, interpolated between samples;
    // 0 with fewer than two crossings.
    double risingCrossingFrequency (const float* data, int numSamples, double sampleRate);

    // The times (seconds) at which short bursts (clicks, pops) start: where the signal rises above
    // the floor after at least quietSeconds below it.
    std::vector<double> burstStartTimes (const std::vector<float>& samples, double sampleRate, float floor, double quietSeconds);

    // Expects two lists of times to match one for one within the tolerance (seconds).
    void expectSameTimes (const std::vector<double>& expected, const std::vector<double>& actual, double toleranceSeconds);


    // Writes a text file, creating its folder.
    juce::File writeFile (const juce::File& file, const juce::String& text);

    // Every parameter's normalised value, in the processor's order.
    std::vector<float> parameterValues (juce::AudioProcessor& processor);

}
