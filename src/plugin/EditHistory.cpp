/*
 * Records the player's parameter gestures as undoable steps, with one juce::UndoManager per A/B
 * slot, and replays them on undo and redo. When a gesture starts, the parameter's value goes into
 * gestureStart. When the gesture ends with a real move, a StepAction is built as already done and
 * performed on the current slot's manager, so the UndoManager stores it without moving anything.
 * Moves made during one preset load share a transaction, and the step they form also holds the
 * preset before and after. While a StepAction sets parameters it raises applying, so the gestures
 * it causes are not recorded again; change messages from both managers are passed on to this
 * object's own listeners.
 */
#include "plugin/EditHistory.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{
    // Two values closer than this count as equal, so a gesture that ends where it began makes no
    // step, and a parameter already at its target is not set again.
    constexpr float unchangedTolerance = 1.0e-6f; // normalised
    // NaN means no gesture is under way; it is tested with std::isnan, because NaN compares
    // unequal to every value, itself included.
    constexpr float noGesture = std::numeric_limits<float>::quiet_NaN();

    bool differs (float a, float b) noexcept { return std::abs (a - b) > unchangedTolerance; }
}

//==============================================================================
// One step: the moves of one or more parameters. Moves joined into a step keep the first value
// before and the last after of each parameter.
class EditHistory::StepAction final : public juce::UndoableAction
{
public:
    // alreadyDone: the parameters (and the preset) are already where the step takes them, so its
    // first perform sets nothing.
    StepAction (EditHistory& ownerToUse, Changes changesToUse, std::optional<PresetMove> presetMoveToUse, bool alreadyDone)
        : owner (ownerToUse), changes (std::move (changesToUse)), presetMove (std::move (presetMoveToUse)), skipPerform (alreadyDone)
    {
    }

    bool perform() override
    {
        // std::exchange returns the old flag and clears it. A recorded step therefore sets nothing
        // on the perform that UndoManager::perform makes right away, and sets the parameters on
        // every later perform, which is a redo.
        if (std::exchange (skipPerform, false))
            return true;

        // A perform or redo moves each parameter to its after value, then makes the loaded preset
        // current again.
        setAll (false);
        if (presetMove.has_value())
            owner.presets.makeCurrent (presetMove->after);
        return true;
    }

    bool undo() override
    {
        // An undo mirrors perform with the before values and the preset that was current before
        // the load.
        setAll (true);
        if (presetMove.has_value())
            owner.presets.makeCurrent (presetMove->before);
        return true;
    }
    // One unit per step, so the maximumSteps units given to setMaxNumberOfStoredUnits keep at most
    // that many steps.
    int getSizeInUnits() override { return 1; } // the history is bounded in steps

    // The UndoManager calls this when an action is performed in the same transaction as the last
    // one. A returned action replaces both, and nullptr keeps them apart. For example, cutoff
    // 0.2→0.5 followed by cutoff 0.5→0.7 and resonance 0.1→0.3 joins into cutoff 0.2→0.7 and
    // resonance 0.1→0.3.
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
    {
        auto* following = dynamic_cast<StepAction*> (next);
        if (following == nullptr)
            return nullptr;

        auto joined = changes;
        for (const auto& change : following->changes)
        {
            auto same = std::find_if (joined.begin(), joined.end(), [&change] (const Change& c) { return c.parameter == change.parameter; });
            if (same != joined.end())
                same->after = change.after;
            else
                joined.push_back (change);
        }
        // The earlier step's preset move wins. The joined action replaces two actions that were
        // already performed, so it is built with the skip flag off, and its next perform (a redo)
        // sets the parameters.
        return new StepAction (owner, std::move (joined), presetMove.has_value() ? presetMove : following->presetMove, false);
    }

private:
    void setAll (bool toBefore)
    {
        // The flag stays raised for the whole loop and is restored on exit. The gestures begun
        // below reach parameterGestureChanged, which then records nothing.
        const juce::ScopedValueSetter<bool> applyingNow (owner.applying, true);

        for (const auto& change : changes)
        {
            const float target = toBefore ? change.before : change.after;
            if (! differs (change.parameter->getValue(), target))
                continue;

            // The begin/end pair lets the host see each set as one complete gesture.
            change.parameter->beginChangeGesture();
            change.parameter->setValueNotifyingHost (target);
            change.parameter->endChangeGesture();
        }
    }

    EditHistory& owner;
    Changes changes;
    std::optional<PresetMove> presetMove;
    // True only for a step recorded after the parameters had already moved; it is cleared by the
    // first perform.
    bool skipPerform;
};

//==============================================================================
EditHistory::EditHistory (juce::AudioProcessor& processorToUse, PresetManager& presetsToUse)
    : processor (processorToUse), presets (presetsToUse)
{
    for (auto& manager : managers)
    {
        // One unit a step, and never fewer than one step kept.
        manager.setMaxNumberOfStoredUnits (maximumSteps, 1);
        manager.addChangeListener (this);
    }

    // One entry per parameter, in getParameters() order, which is the index
    // parameterGestureChanged receives.
    gestureStart.assign ((size_t) processor.getParameters().size(), noGesture);

    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

EditHistory::~EditHistory()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);

    for (auto& manager : managers)
        manager.removeChangeListener (this);
}

bool EditHistory::canUndo() const { return current().canUndo(); }
bool EditHistory::canRedo() const { return current().canRedo(); }
bool EditHistory::undo() { return current().undo(); }
bool EditHistory::redo() { return current().redo(); }

int EditHistory::getNumSteps (int slotIndex) const
{
    // A unit a step: the steps to undo and to redo.
    return managers[(size_t) juce::jlimit (0, numSlots - 1, slotIndex)].getNumberOfUnitsTakenUpByStoredCommands();
}

void EditHistory::setSlot (int newSlot)
{
    // An out-of-range slot is clamped, so -1 selects slot 0 and 5 selects slot 1. Resetting
    // recordedLoad stops the next move from joining a step in the other slot's history.
    slot = juce::jlimit (0, numSlots - 1, newSlot);
    recordedLoad = -1;
    sendChangeMessage();
}

void EditHistory::clearSlot (int slotIndex)
{
    managers[(size_t) juce::jlimit (0, numSlots - 1, slotIndex)].clearUndoHistory();
}

void EditHistory::clearAll()
{
    for (int i = 0; i < numSlots; ++i)
        clearSlot (i);
}

void EditHistory::applyAsOneStep (const Changes& changes, std::optional<PresetMove> presetMove)
{
    // A new transaction keeps this step from joining the one before. The StepAction is built with
    // the skip flag off, so perform sets the parameters at once, and its own gestures are ignored
    // because applying is raised.
    recordedLoad = -1;
    current().beginNewTransaction();
    current().perform (new StepAction (*this, changes, std::move (presetMove), false));
}

void EditHistory::applyUnrecorded (const Changes& changes)
{
    // A temporary action is performed outside any manager: the parameters move and the host is
    // told, nothing is stored, and the action is destroyed at the end of the statement.
    StepAction (*this, changes, std::nullopt, false).perform();
}

bool EditHistory::shouldRecordGestures() const
{
    if (applying || current().isPerformingUndoRedo() || ! juce::MessageManager::existsAndIsCurrentThread())
        return false;

    // A program change from the host is no edit of the player's.
    return ! (presets.isApplyingPreset() && presets.getApplyingCause() == PresetManager::LoadCause::host);
}

void EditHistory::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (! juce::isPositiveAndBelow (parameterIndex, (int) gestureStart.size()))
        return;

    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[parameterIndex]);
    auto& start = gestureStart[(size_t) parameterIndex];

    // Clearing the start here means a gesture that began while recording was off also ends without
    // a step, even if recording is on by the time it ends.
    if (parameter == nullptr || ! shouldRecordGestures())
    {
        start = noGesture;
        return;
    }

    if (gestureIsStarting)
    {
        start = parameter->getValue();
        return;
    }

    if (std::isnan (start))
        return; // it began while recording was off

    const Change change { parameter, start, parameter->getValue() };
    start = noGesture;

    if (! differs (change.before, change.after))
        return;

    // Every move of one preset load joins one step, which also knows the preset before and after.
    bool joins = false;
    std::optional<PresetMove> presetMove;
    if (presets.isApplyingPreset())
    {
        // A move joins when it belongs to the same load as the last recorded step. For example,
        // with a load count of 7 and recordedLoad at -1, the first move starts a step, sets
        // recordedLoad to 7 and carries the preset move; later moves of that load join it and
        // carry none.
        joins = recordedLoad == presets.getLoadCount();
        recordedLoad = presets.getLoadCount();
        if (const auto loading = presets.getLoadingPreset(); loading.has_value() && ! joins)
            presetMove = PresetMove { presets.getCurrentPreset(), *loading };
    }
    else
    {
        // A move made outside a load ends the gathering, so the next move starts its own step.
        recordedLoad = -1;
    }

    record (change, joins, std::move (presetMove));
}

void EditHistory::record (const Change& change, bool joinsLastStep, std::optional<PresetMove> presetMove)
{
    // Without a new transaction, the manager coalesces this action into the last step through
    // createCoalescedAction.
    if (! joinsLastStep)
        current().beginNewTransaction();

    // The action is built as already done, because the parameter already holds change.after.
    current().perform (new StepAction (*this, { change }, std::move (presetMove), true));
}

void EditHistory::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}
