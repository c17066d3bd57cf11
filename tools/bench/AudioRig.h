#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

#include "bench/Measure.h"
#include "plugin/PluginProcessor.h"

namespace bench
{
    // One processor instance driven the way a host drives it: parameters set through the host
    // interface, prepared, fed MIDI in the first block after a note change and rendered block by
    // block on the calling thread.
    class AudioRig
    {
    public:
        AudioRig (double sampleRate, int blockSize);

        ZorvaneAudioProcessor& getProcessor() noexcept { return *processor; }
        double getSampleRate() const noexcept { return sampleRate; }
        int getBlockSize() const noexcept { return blockSize; }

        // A parameter in its own units (a choice by index, a switch as 0 or 1).
        void set (const juce::String& id, float plainValue);
        void setSwitch (const juce::String& id, bool on) { set (id, on ? 1.0f : 0.0f); }
        // A choice parameter by the text of the choice.
        void setChoice (const juce::String& id, const juce::String& choiceText);

        void prepare();

        // Note-ons (and note-offs) are sent with the next rendered block.
        void noteOn (int note, int velocity);
        void noteOff (int note);
        void holdNotes (const std::vector<int>& notes, int velocity);

        // Renders whole blocks until at least `seconds` of audio; returns the seconds rendered.
        double render (double seconds);
        // Renders one block; returns its length in seconds.
        double renderBlock();

        // The loudest sample since the last call, so a measurement can tell it was not silent.
        float takePeak() noexcept;

        // Warm-up, then the median real-time factor of the plan's runs.
        double measure (const RunPlan& plan);

    private:
        std::unique_ptr<ZorvaneAudioProcessor> processor;
        double sampleRate;
        int blockSize;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer pendingMidi;
        juce::MidiBuffer noMidi;
        float peak = 0.0f;
    };

    // Sixteen different notes around a centre note, spread over four octaves like a big held
    // chord (the lowest two octaves below the centre).
    std::vector<int> heldChord (int centreNote, int numNotes = 16);

    // The six effect switches, all on or all off.
    void setAllEffects (AudioRig& rig, bool on);
}
