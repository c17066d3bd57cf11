// A/B compare: two sounds, each with its own edits and history, saved with the project.
#include <gtest/gtest.h>

#include "common/TestHelpers.h"
#include "plugin/PluginProcessor.h"

namespace
{
    using Values = std::vector<float>;

    // differences maps index i back to getParameters()[i], so this order must match the
    // processor's parameter order.
    Values valuesOf (juce::AudioProcessor& processor) { return test::parameterValues (processor); }


    // Parameters whose values differ by more than a float's rounding of the stored value.
    juce::StringArray differences (juce::AudioProcessor& processor, const Values& expected)
    {
        juce::StringArray ids;
        const auto actual = valuesOf (processor);
        // Only the length of expected is walked, and the 1e-6 bound is absolute on normalised
        // values.
        for (size_t i = 0; i < expected.size(); ++i)
            if (std::abs (expected[i] - actual[i]) > 1.0e-6f)
                ids.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[(int) i])->getParameterID());
        return ids;
    }

    juce::String currentPresetName (ZorvaneAudioProcessor& p)
    {
        auto& manager = p.getPresetManager();
        // The name comes from the manager's current index into its preset list; a slot must bring
        // it back along with its values.
        return manager.getPresets()[(size_t) manager.getCurrentIndex()].name;
    }

    // An edit as the editor makes it: one gesture.
    void edit (juce::AudioProcessor& p, const juce::String& id, float plainValue)
    {
        // Calling begin, set and end in that order makes one gesture per call, and the undo test
        // below relies on that: two cutoff edits in B, then one undo, lands on the first of them.
        auto& parameter = test::parameter (p, id);
        parameter.beginChangeGesture();
        // The value is converted through the parameter's own range, so callers pass plain values
        // such as 700 for the cutoff.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
        parameter.endChangeGesture();
    }

    // Slot A: factory preset 3 with a lower cutoff; slot B: preset 20 with more echo. B is shown.
    struct TwoSounds
    {
        explicit TwoSounds (ZorvaneAudioProcessor& p)
        {
            // Starts in slot A, which a fresh processor shows; each snapshot is taken after its
            // slot's edits, so it includes them.
            auto& ab = p.getAbCompare();
            p.getPresetManager().loadPreset (3);
            edit (p, "filterCutoff", 700.0f);
            a = valuesOf (p);
            aName = currentPresetName (p);

            // Switching first makes the preset load and edits below land in B, leaving A's stored
            // sound as it was captured above.
            ab.show (AbCompare::slotB);
            p.getPresetManager().loadPreset (20);
            edit (p, "echoMix", 0.77f);
            edit (p, "echoSync", 1.0f);
            b = valuesOf (p);
            bName = currentPresetName (p);
        }

        // Full parameter snapshots for each slot, each taken while its slot was shown; the
        // constructor leaves B shown.
        Values a, b;
        juce::String aName, bName;
    };
}

TEST (AbCompare, eachSlotComesBackExactlyWithItsPresetName)
{
    ZorvaneAudioProcessor p;
    auto& ab = p.getAbCompare();
    EXPECT_EQ (ab.getShownSlot(), AbCompare::slotA);

    // Both slots start with the same sound.
    const auto start = valuesOf (p);
    // Showing B before any edit must give A's values, so both slots start as the same sound.
    ab.show (AbCompare::slotB);
    EXPECT_TRUE (differences (p, start).isEmpty());
    ab.show (AbCompare::slotA);

    const TwoSounds sounds (p);
    // If the names matched, the preset-name checks below could not tell the slots apart.
    ASSERT_NE (sounds.aName, sounds.bName);

    // Two rounds show that each switch restores its slot every time, not just the first time.
    for (int round = 0; round < 2; ++round)
    {
        ab.show (AbCompare::slotA);
        EXPECT_EQ (ab.getShownSlot(), AbCompare::slotA);
        EXPECT_TRUE (differences (p, sounds.a).isEmpty()) << differences (p, sounds.a).joinIntoString (", ");
        EXPECT_EQ (currentPresetName (p), sounds.aName);

        ab.show (AbCompare::slotB);
        EXPECT_TRUE (differences (p, sounds.b).isEmpty()) << differences (p, sounds.b).joinIntoString (", ");
        EXPECT_EQ (currentPresetName (p), sounds.bName);
    }

    // Showing the shown slot again changes nothing.
    ab.show (AbCompare::slotB);
    // B is still shown here, so this checks that showing the shown slot again is a no-op.
    EXPECT_TRUE (differences (p, sounds.b).isEmpty());
}

TEST (AbCompare, eachSlotUndoesItsOwnEditsAndSwitchingIsNoStep)
{
    ZorvaneAudioProcessor p;
    auto& ab = p.getAbCompare();
    auto& history = p.getEditHistory();
    auto& cutoff = test::parameter (p, "filterCutoff");

    edit (p, "filterCutoff", 900.0f);
    // The normalised value after A's single edit, compared after coming back from B.
    const float aEdited = cutoff.getValue();
    ab.show (AbCompare::slotB);
    // Each slot keeps its own history: B starts with none, and the switch itself adds no step.
    EXPECT_FALSE (history.canUndo()) << "B has no edits yet, and showing it was none";

    edit (p, "filterCutoff", 3000.0f);
    edit (p, "filterCutoff", 4000.0f);
    ab.show (AbCompare::slotA);
    // Coming back to A restores A's value, not B's last edit.
    EXPECT_FLOAT_EQ (cutoff.getValue(), aEdited);

    // A's one step, then nothing: B's steps are B's.
    ASSERT_TRUE (history.undo());
    // Undoing A's only edit returns the cutoff to its default, the value of a fresh processor.
    EXPECT_FLOAT_EQ (cutoff.getValue(), cutoff.getDefaultValue());
    EXPECT_FALSE (history.canUndo());

    ab.show (AbCompare::slotB);
    // B still holds its two steps; one undo takes 4000 back to 3000, checked within 1.0 after
    // converting to the plain value.
    ASSERT_TRUE (history.undo());
    EXPECT_NEAR (cutoff.convertFrom0to1 (cutoff.getValue()), 3000.0f, 1.0f);
}

TEST (AbCompare, copyingAToBGivesBTheSoundOfA)
{
    // With A shown, B simply becomes A, and B's old history goes.
    {
        ZorvaneAudioProcessor p;
        auto& ab = p.getAbCompare();
        const TwoSounds sounds (p);
        ab.show (AbCompare::slotA);

        // With A shown, the copy replaces B's stored sound and drops B's history, but the shown
        // sound stays as it was.
        ab.copyAToB();
        EXPECT_TRUE (differences (p, sounds.a).isEmpty()) << "the shown sound stays";
        ab.show (AbCompare::slotB);
        EXPECT_TRUE (differences (p, sounds.a).isEmpty());
        EXPECT_EQ (currentPresetName (p), sounds.aName);
        // Nothing is left to undo after showing B, so the edits TwoSounds made in B are gone.
        EXPECT_FALSE (p.getEditHistory().canUndo());
    }

    // With B shown, the copy is an edit of B: one step, which undo takes back.
    {
        ZorvaneAudioProcessor p;
        auto& ab = p.getAbCompare();
        const TwoSounds sounds (p);
        // B's step count is taken before the copy so the copy can be checked to add exactly one
        // step.
        const int steps = p.getEditHistory().getNumSteps (AbCompare::slotB);

        ab.copyAToB();
        EXPECT_TRUE (differences (p, sounds.a).isEmpty());
        EXPECT_EQ (currentPresetName (p), sounds.aName);
        EXPECT_EQ (p.getEditHistory().getNumSteps (AbCompare::slotB), steps + 1);

        // A single undo restores B's values and its preset name together, so the copy is recorded
        // as one step covering both.
        p.getEditHistory().undo();
        EXPECT_TRUE (differences (p, sounds.b).isEmpty()) << differences (p, sounds.b).joinIntoString (", ");
        EXPECT_EQ (currentPresetName (p), sounds.bName);
    }
}

TEST (AbCompare, bothSlotsSurviveAStateRoundTrip)
{
    ZorvaneAudioProcessor saved;
    const TwoSounds sounds (saved);
    juce::MemoryBlock block;
    // The block must carry both slots and which one is shown; the restored processor is a fresh
    // instance that receives only this block.
    saved.getStateInformation (block);

    ZorvaneAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    auto& ab = restored.getAbCompare();

    // B is the slot TwoSounds left shown, so the shown slot survives the round trip.
    EXPECT_EQ (ab.getShownSlot(), AbCompare::slotB);
    EXPECT_TRUE (differences (restored, sounds.b).isEmpty()) << differences (restored, sounds.b).joinIntoString (", ");
    EXPECT_EQ (currentPresetName (restored), sounds.bName);
    EXPECT_FALSE (restored.getEditHistory().canUndo()) << "a restored project starts a fresh history";

    ab.show (AbCompare::slotA);
    EXPECT_TRUE (differences (restored, sounds.a).isEmpty()) << differences (restored, sounds.a).joinIntoString (", ");
    EXPECT_EQ (currentPresetName (restored), sounds.aName);
}

TEST (AbCompare, aStateWithoutSlotsHasBothEqualAndDamagedSlotsLeaveParametersAlone)
{
    // A state saved before A/B existed (or by an instance that never used it).
    ZorvaneAudioProcessor older;
    // This instance never switches slots, so its state is written as if by a processor whose slots
    // were never used.
    older.getPresetManager().loadPreset (12);
    juce::MemoryBlock oldBlock;
    older.getStateInformation (oldBlock);

    ZorvaneAudioProcessor p;
    const TwoSounds sounds (p); // slots in use before the old state comes in
    // Loading a state without slot data must replace both slots: B held different values before
    // this call.
    p.setStateInformation (oldBlock.getData(), (int) oldBlock.getSize());
    const auto loaded = valuesOf (p);
    // Such a state also resets the shown slot to A.
    EXPECT_EQ (p.getAbCompare().getShownSlot(), AbCompare::slotA);
    p.getAbCompare().show (AbCompare::slotB);
    EXPECT_TRUE (differences (p, loaded).isEmpty()) << differences (p, loaded).joinIntoString (", ");

    // A stored slot with values that are no numbers, out of range or missing.
    auto xml = juce::AudioProcessor::getXmlFromBinary (oldBlock.getData(), (int) oldBlock.getSize());
    ASSERT_NE (xml, nullptr);
    // A hand-built AB element with one SOUND child whose attributes are keyed by parameter ID; the
    // values below are unparsable, not-a-number and out of range.
    auto* abElement = xml->createNewChildElement ("AB");
    abElement->setAttribute ("shown", 0);
    auto* sound = abElement->createNewChildElement ("SOUND");
    sound->setAttribute ("filterCutoff", "loud");
    sound->setAttribute ("echoMix", "nan");
    // 999 lies above masterLevel's range, so it must be clamped rather than rejected.
    sound->setAttribute ("masterLevel", 999.0);
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*xml, damaged);

    p.setStateInformation (damaged.getData(), (int) damaged.getSize());
    p.getAbCompare().show (AbCompare::slotB);
    // Values that do not parse as numbers leave the parameter at what the older state loaded,
    // found in loaded by the parameter's index.
    EXPECT_FLOAT_EQ (test::parameter (p, "filterCutoff").getValue(), loaded[(size_t) test::parameter (p, "filterCutoff").getParameterIndex()]);
    EXPECT_FLOAT_EQ (test::parameter (p, "echoMix").getValue(), loaded[(size_t) test::parameter (p, "echoMix").getParameterIndex()]);
    EXPECT_FLOAT_EQ (test::parameter (p, "masterLevel").getValue(), 1.0f) << "clamped to the top of its range";
}
