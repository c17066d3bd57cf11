#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/EditHistory.h"
#include "presets/PresetManager.h"

// Two sounds to compare, A and B, each with its own edits and its own undo history. The
// parameters hold the shown slot's sound; the other slot's waits in the state tree, in an "AB"
// child, with the name of its preset, so both are saved with the host's project. A state without
// that child (an older project) has both slots equal. Message thread only.
class AbCompare : public juce::ChangeBroadcaster
{
public:
    static constexpr int slotA = 0;
    static constexpr int slotB = 1;

    AbCompare (juce::AudioProcessorValueTreeState& state, PresetManager& presets, EditHistory& history);

    int getShownSlot() const;

    // Keeps the shown sound in its slot and brings the other's back: every parameter and the
    // preset it came from. Hosts hear the parameters move; nothing enters the undo history.
    void show (int slot);

    // A's sound, with its preset's name, into B. With B shown that is an edit, one undo step;
    // with A shown B's old sound and its history are gone.
    void copyAToB();

    // After the host restored a state: the slot it shows, and histories that start afresh.
    void stateRestored();

    static const juce::Identifier abNode, soundNode, shownProperty;

private:
    juce::ValueTree storedSound() const;
    juce::ValueTree currentSound() const;
    EditHistory::Changes changesTowards (const juce::ValueTree& sound) const;
    void storeHidden (const juce::ValueTree& sound);
    void showPresetOf (const juce::ValueTree& sound);
    static PresetManager::CurrentPreset presetOf (const juce::ValueTree& sound);

    juce::AudioProcessorValueTreeState& state;
    PresetManager& presets;
    EditHistory& history;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AbCompare)
};
