#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

#include "engine/EngineRecords.h"

// The 20-voice engine: turns MIDI into voice activity and renders the voices.
class VozavivSynth
{
public:
    static constexpr int numVoices = 20;
    static constexpr int chunkSize = 16;

    VozavivSynth() = default;

    // Engine side of prepareToPlay: coefficients, noise seeds and a silent pool.
    void prepare (double sampleRate);

    // The continuous parameters the smoothed set moves toward; written once per block.
    SmoothedParamSet& getTargets() noexcept { return targets; }
    const SmoothedParamSet& getSmoothed() const noexcept { return smoothed; }
    // Playback starts at the current settings, with no glide from old values.
    void snapSmoothedToTargets() noexcept { smoothed = targets; }

    // Stores the block's settings: releases all notes on a poly/mono switch, updates the voices
    // and, in poly mode, culls voices above the polyphony limit.
    void updateSettings (const VoiceSettings& newSettings);
    const VoiceSettings& getSettings() const noexcept { return settings; }

    void handleMidiMessage (const juce::MidiMessage& message);
    void renderRange (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void allNotesOff (bool immediate);
    void setSustain (bool down);

    // Voices that are active and not being stolen.
    int countVoicesInUse() const noexcept;
    // Voices whose active flag is set, stolen ones included.
    int countActiveVoices() const noexcept;

    // Written by the processor after every block, read by the editor.
    std::atomic<std::int32_t> activeVoiceCount { 0 };

private:
    VoiceSettings settings;
    bool settingsReceived = false;
    SmoothedParamSet targets {};
    SmoothedParamSet smoothed {};
    double sampleRate = 44100.0;
};
