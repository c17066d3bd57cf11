#include "plugin/EditHistory.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr float unchangedTolerance = 1.0e-6f; // normalised
    constexpr float noGesture = std::numeric_limits<float>::quiet_NaN();

    bool differs (float a, float b) noexcept { return std::abs (a - b) > unchangedTolerance; }
}

//==============================================================================
// One step: the moves of one or more parameters. Moves joined into a step keep the first value
// before and the last after of each parameter.
class EditHistory::StepAction final : public juce::UndoableAction
{
public:
    StepAction (EditHistory& ownerToUse, Changes changesToUse) : owner (ownerToUse), changes (std::move (changesToUse)) {}

    bool perform() override { return setAll (false); }
    bool undo() override { return setAll (true); }
    int getSizeInUnits() override { return 1; } // the history is bounded in steps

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
        return new StepAction (owner, std::move (joined));
    }

private:
    bool setAll (bool toBefore)
    {
        const juce::ScopedValueSetter<bool> applyingNow (owner.applying, true);

        for (const auto& change : changes)
        {
            const float target = toBefore ? change.before : change.after;
            if (! differs (change.parameter->getValue(), target))
                continue;

            change.parameter->beginChangeGesture();
            change.parameter->setValueNotifyingHost (target);
            change.parameter->endChangeGesture();
        }
        return true;
    }

    EditHistory& owner;
    Changes changes;
};

//==============================================================================
EditHistory::EditHistory (juce::AudioProcessor& processorToUse, const PresetManager& presetsToUse)
    : processor (processorToUse), presets (presetsToUse)
{
    for (auto& manager : managers)
    {
        // One unit a step, and never fewer than one step kept.
        manager.setMaxNumberOfStoredUnits (maximumSteps, 1);
        manager.addChangeListener (this);
    }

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

void EditHistory::applyAsOneStep (const Changes& changes)
{
    if (changes.empty())
        return;

    recordedLoad = -1;
    current().beginNewTransaction();
    current().perform (new StepAction (*this, changes));
}

void EditHistory::applyUnrecorded (const Changes& changes)
{
    StepAction (*this, changes).perform();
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

    // Every move of one preset load joins one step.
    bool joins = false;
    if (presets.isApplyingPreset())
    {
        joins = recordedLoad == presets.getLoadCount();
        recordedLoad = presets.getLoadCount();
    }
    else
    {
        recordedLoad = -1;
    }

    record (change, joins);
}

void EditHistory::record (const Change& change, bool joinsLastStep)
{
    if (! joinsLastStep)
        current().beginNewTransaction();

    // The parameter is already there: performing the step sets nothing.
    current().perform (new StepAction (*this, { change }));
}

void EditHistory::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}
