#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <optional>
#include <vector>

#include "presets/PresetManager.h"

// Undo and redo of the edits a player makes in the editor, one history per A/B slot.
//
// It listens to the parameters' change gestures, which only the editor's controls and preset
// loads make: a knob's drag, a switch's click, a selector's choice or a typed value is one step;
// a preset the user loads is one step; a program change from the host makes no step, and host
// automation, which comes without gestures, never reaches it. Message thread only.
class EditHistory : public juce::ChangeBroadcaster,
                    private juce::ChangeListener,
                    private juce::AudioProcessorParameter::Listener
{
public:
    static constexpr int maximumSteps = 100;
    static constexpr int numSlots = 2;

    // One parameter's move, as normalised values.
    struct Change
    {
        juce::RangedAudioParameter* parameter;
        float before;
        float after;
    };
    using Changes = std::vector<Change>;

    // The current preset before and after a step that loads one, so undo brings the name back too.
    struct PresetMove
    {
        PresetManager::CurrentPreset before, after;
    };

    EditHistory (juce::AudioProcessor& processor, PresetManager& presets);
    ~EditHistory() override;

    bool canUndo() const;
    bool canRedo() const;
    bool undo();
    bool redo();

    // Sets the parameters to the changes' after values (with host notification), and the
    // current preset when one is given, and records that as one step.
    void applyAsOneStep (const Changes& changes, std::optional<PresetMove> presetMove = std::nullopt);

    // Sets parameters (with host notification) without recording anything: for changes that are
    // no edit of the sound, such as showing the other A/B slot.
    void applyUnrecorded (const Changes& changes);

    // The slot whose history undo and redo walk.
    void setSlot (int slot);
    int getSlot() const noexcept { return slot; }
    void clearSlot (int slot);
    void clearAll();

    int getNumSteps (int slot) const;

private:
    class StepAction;

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool shouldRecordGestures() const;
    void record (const Change& change, bool joinsLastStep, std::optional<PresetMove> presetMove);
    juce::UndoManager& current() noexcept { return managers[(size_t) slot]; }
    const juce::UndoManager& current() const noexcept { return managers[(size_t) slot]; }

    juce::AudioProcessor& processor;
    PresetManager& presets;
    std::array<juce::UndoManager, numSlots> managers;
    int slot = 0;
    // Normalised value of each parameter when its gesture began; NaN when none is under way.
    std::vector<float> gestureStart;
    // Set while this history itself moves parameters, so their gestures are not recorded.
    bool applying = false;
    // The preset load whose changes the last step gathers.
    int recordedLoad = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditHistory)
};
