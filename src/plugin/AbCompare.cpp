/*
 * Keeps two sounds for A/B comparison. The shown sound is the live parameter values; the hidden
 * one is a single SOUND child of the AB node in the state tree, whose shown property names the
 * slot. Switching snapshots the parameters, stores that snapshot as hidden and moves the
 * parameters to the old stored sound through EditHistory. Copying A to B either stores the sound
 * or applies it, depending on which slot is shown.
 */
#include "plugin/AbCompare.h"

#include <cmath>
#include <optional>

namespace
{
    // A stored value as a number: saved states bring numbers back as text.
    std::optional<double> numberIn (const juce::var& stored)
    {
        if (stored.isDouble() || stored.isInt() || stored.isInt64())
            return (double) stored;

        if (! stored.isString())
            return std::nullopt;

        const auto text = stored.toString().trim();
        // Only digits, signs, a point and exponent letters pass, so " 0.5 " gives 0.5 and "loud"
        // gives nothing.
        if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE"))
            return std::nullopt;
        return text.getDoubleValue();
    }
}

const juce::Identifier AbCompare::abNode { "AB" };
const juce::Identifier AbCompare::soundNode { "SOUND" };
const juce::Identifier AbCompare::shownProperty { "shown" };

AbCompare::AbCompare (juce::AudioProcessorValueTreeState& stateToUse, PresetManager& presetsToUse, EditHistory& historyToUse)
    : state (stateToUse), presets (presetsToUse), history (historyToUse)
{
}

int AbCompare::getShownSlot() const
{
    const int shown = state.state.getChildWithName (abNode).getProperty (shownProperty, slotA);
    // Any stored value other than slotB, including none, means A.
    return shown == slotB ? slotB : slotA;
}

// The sound the parameters hold now: every value in its own units, and the preset's name.
juce::ValueTree AbCompare::currentSound() const
{
    juce::ValueTree sound (soundNode);

    for (auto* p : state.processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            sound.setProperty (parameter->getParameterID(), parameter->convertFrom0to1 (parameter->getValue()), nullptr);

    for (const auto& key : { PresetManager::presetNameProperty, PresetManager::presetIsUserProperty })
        sound.setProperty (key, state.state.getProperty (key), nullptr);

    return sound;
}

// The hidden slot's sound; until one is stored, the shown one (both slots start equal).
juce::ValueTree AbCompare::storedSound() const
{
    const auto stored = state.state.getChildWithName (abNode).getChildWithName (soundNode);
    return stored.isValid() ? stored.createCopy() : currentSound();
}

void AbCompare::storeHidden (const juce::ValueTree& sound)
{
    auto ab = state.state.getOrCreateChildWithName (abNode, nullptr);
    // Only one stored sound is kept at a time, so the old one is removed first.
    ab.removeAllChildren (nullptr);
    ab.appendChild (sound.createCopy(), nullptr);
}

// A stored value that is missing, no number or a damaged one leaves its parameter as it is.
EditHistory::Changes AbCompare::changesTowards (const juce::ValueTree& sound) const
{
    EditHistory::Changes changes;

    for (auto* p : state.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr)
            continue;

        const auto value = numberIn (sound.getProperty (parameter->getParameterID()));
        if (! value.has_value() || ! std::isfinite (*value))
            continue;

        const auto& range = parameter->getNormalisableRange();
        // Out-of-range values are clamped to the range before normalising; for example, a stored 2
        // for a 0 to 1 parameter becomes 1. Each change keeps the old normalised value beside its
        // target.
        const float target = parameter->convertTo0to1 ((float) juce::jlimit ((double) range.start, (double) range.end, *value));
        changes.push_back ({ parameter, parameter->getValue(), target });
    }

    return changes;
}

PresetManager::CurrentPreset AbCompare::presetOf (const juce::ValueTree& sound)
{
    return { sound.getProperty (PresetManager::presetNameProperty).toString(), (bool) sound.getProperty (PresetManager::presetIsUserProperty) };
}

void AbCompare::showPresetOf (const juce::ValueTree& sound)
{
    if (sound.hasProperty (PresetManager::presetNameProperty))
        presets.makeCurrent (presetOf (sound));
}

void AbCompare::show (int slot)
{
    if ((slot != slotA && slot != slotB) || slot == getShownSlot())
        return;

    // The stored sound is read before the current one overwrites it; otherwise both slots would
    // end up holding the current sound.
    const auto other = storedSound();
    storeHidden (currentSound());
    // The slot is marked before the parameters move, so anything that reads the shown slot during
    // the changes sees the new slot.
    state.state.getChildWithName (abNode).setProperty (shownProperty, slot, nullptr);

    history.applyUnrecorded (changesTowards (other));
    showPresetOf (other);
    history.setSlot (slot);
    sendChangeMessage();
}

void AbCompare::copyAToB()
{
    if (getShownSlot() == slotA)
    {
        // When A is shown, the current sound becomes B as it is, and B's history slot is cleared.
        storeHidden (currentSound());
        history.clearSlot (slotB);
    }
    else
    {
        // When B is shown, A's stored values are applied to the live parameters as one step, and
        // the preset name moves along with them.
        const auto a = storedSound();
        history.applyAsOneStep (changesTowards (a), EditHistory::PresetMove { presets.getCurrentPreset(), presetOf (a) });
    }

    sendChangeMessage();
}

void AbCompare::stateRestored()
{
    // A restored state brings its own AB node, so the history from before it is dropped.
    history.clearAll();
    history.setSlot (getShownSlot());
    sendChangeMessage();
}
