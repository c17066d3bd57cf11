// Undo and redo through the editor's own controls, keys and preset bar.
#include <gtest/gtest.h>

#include "common/TestHelpers.h"
#include "plugin/PluginProcessor.h"
#include "ui/PluginEditor.h"
#include "ui/UiTestHelpers.h"

namespace
{
    using Editor = ZorvaneAudioProcessorEditor;
    using Values = std::vector<float>;

    // One value per parameter, indexed like processor.getParameters(), so `differences` can name a
    // parameter by its position.
    Values valuesOf (juce::AudioProcessor& processor) { return test::parameterValues (processor); }


    // The parameters that differ between two sets of values, by ID.
    juce::StringArray differences (juce::AudioProcessor& processor, const Values& a, const Values& b)
    {
        // Values within 1e-6 count as equal, so float round trips through undo do not register.
        // Both vectors must come from the same processor, and the cast expects every parameter to
        // carry an ID.
        juce::StringArray ids;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs (a[i] - b[i]) > 1.0e-6f)
                ids.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[(int) i])->getParameterID());
        return ids;
    }

    // The processor is declared before the editor, so it is built first and createEditor runs on a
    // finished processor. The destructor destroys the editor first and pumps messages while the
    // processor still exists.
    struct EditorRig
    {
        EditorRig() : editor (dynamic_cast<Editor*> (processor.createEditor())) {}
        ~EditorRig()
        {
            editor.reset();
            test::pumpMessages (10);
        }

        Editor::PosterView& poster() { return editor->getPoster(); }
        EditHistory& history() { return processor.getEditHistory(); }
        // Counts only the steps in the history's current slot, the same slot the A/B buttons
        // switch.
        int steps() { return history().getNumSteps (history().getSlot()); }

        ZorvaneAudioProcessor processor;
        std::unique_ptr<Editor> editor;
    };

    // Builds a left-button event at `at` with `downAt` as the press point and a click count of 1;
    // it is flagged as dragged once it has moved away from the press.
    juce::MouseEvent dragEvent (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, downAt, now, 1, at != downAt);
    }

    // Down, two moves up the knob and release, as a mouse drags it.
    void dragKnob (ui::ParamSlider& knob, float distance)
    {
        // Drags straight up from the slider's centre, half the distance and then all of it, so one
        // gesture from mouseDown to mouseUp carries real movement.
        auto& slider = knob.getSlider();
        const juce::Point<float> from { 0.5f * (float) slider.getWidth(), 0.5f * (float) slider.getHeight() };
        slider.mouseDown (dragEvent (slider, from, from));
        slider.mouseDrag (dragEvent (slider, from.translated (0.0f, -0.5f * distance), from));
        slider.mouseDrag (dragEvent (slider, from.translated (0.0f, -distance), from));
        slider.mouseUp (dragEvent (slider, from.translated (0.0f, -distance), from));
    }

    // commandModifier is JUCE's platform command key, so these stand for the usual undo and redo
    // shortcuts.
    const juce::KeyPress ctrlZ { 'z', juce::ModifierKeys::commandModifier, 0 };
    const juce::KeyPress ctrlShiftZ { 'z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0 };
    const juce::KeyPress ctrlY { 'y', juce::ModifierKeys::commandModifier, 0 };

    // A key as a window delivers it: to the focused keyboard, then up through its parents.
    bool pressOnKeyboard (Editor::PosterView& poster, const juce::KeyPress& key)
    {
        // Stops at the first component that uses the key, so a key the keyboard takes never
        // reaches a parent. Returns false if no component took it.
        for (juce::Component* c = &poster.getKeyboard(); c != nullptr; c = c->getParentComponent())
            if (c->keyPressed (key))
                return true;
        return false;
    }
}

TEST (EditHistory, eachEditInTheEditorIsOneStepThatUndoesAndRedoesExactly)
{
    struct Case
    {
        const char* name;
        std::function<void (Editor::PosterView&)> edit;
        // A preset load moves many parameters at once but must still count as a single step.
        int minimumMoved; // parameters one step moves
    };

    // Each case drives a real control through its own route: mouse events, a click, a selector
    // step, typed text, the preset bar, or a double-click reset.
    const Case cases[] = {
        { "a knob's drag", [] (Editor::PosterView& p)
          { dragKnob (*dynamic_cast<ui::ParamSlider*> (p.getShapePage().getPanel (1).getControl (1)), 60.0f); }, 1 },
        { "a switch's click", [] (Editor::PosterView& p)
          {
              dynamic_cast<juce::Button*> (p.getEffectsPage().getPanel (2).getControl (0))->triggerClick();
              test::pumpMessages (20);
          }, 1 },
        { "a selector's choice", [] (Editor::PosterView& p)
          { dynamic_cast<ui::ChoiceSelector*> (p.getShapePage().getPanel (1).getControl (0))->step (+1); }, 1 },
        { "a typed value", [] (Editor::PosterView& p)
          {
              auto& knob = p.getMasterSlider();
              knob.openValueEntry();
              knob.getValueEntry()->setText ("-12", false);
              knob.getValueEntry()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
              test::pumpMessages (20); // the field answers its keys asynchronously
          }, 1 },
        { "a preset from the bar", [] (Editor::PosterView& p)
          { p.getPresetBar().getNextButton().triggerClick(); test::pumpMessages (20); }, 5 },
        { "a double-click to the default", [] (Editor::PosterView& p)
          {
              auto& slider = p.getMasterSlider().getSlider();
              slider.mouseDoubleClick (uitest::mouseEventAt (slider, { 20.0f, 20.0f }, 2));
          }, 1 },
    };

    EditorRig rig;
    // A sound to start from whose master level is off its default, so the reset moves it.
    test::setParameter (rig.processor, "masterLevel", -20.0f);

    // Steps and values are read again for each case, so every case starts from whatever the
    // previous case left after its redo.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int stepsBefore = rig.steps();
        const auto before = valuesOf (rig.processor);
        auto& presets = rig.processor.getPresetManager();
        const int presetBefore = presets.getCurrentIndex();

        c.edit (rig.poster());
        const auto after = valuesOf (rig.processor);
        const int presetAfter = presets.getCurrentIndex();
        // If the edit moved nothing, the undo checks below would prove nothing, so the case stops
        // here.
        ASSERT_GE (differences (rig.processor, before, after).size(), c.minimumMoved);
        // Exactly one step per edit, however many parameters it moved.
        EXPECT_EQ (rig.steps(), stepsBefore + 1);

        ASSERT_TRUE (rig.history().canUndo());
        // Undo has to restore every parameter and the preset index together.
        rig.history().undo();
        EXPECT_TRUE (differences (rig.processor, before, valuesOf (rig.processor)).isEmpty())
            << differences (rig.processor, before, valuesOf (rig.processor)).joinIntoString (", ");
        EXPECT_EQ (presets.getCurrentIndex(), presetBefore) << "the preset's name comes back with its sound";

        ASSERT_TRUE (rig.history().canRedo());
        // Redo has to bring back exactly the values and preset seen right after the edit.
        rig.history().redo();
        EXPECT_TRUE (differences (rig.processor, after, valuesOf (rig.processor)).isEmpty())
            << differences (rig.processor, after, valuesOf (rig.processor)).joinIntoString (", ");
        EXPECT_EQ (presets.getCurrentIndex(), presetAfter);
        EXPECT_EQ (rig.steps(), stepsBefore + 1) << "undo and redo add no steps";
    }
}

TEST (EditHistory, hostAutomationAndProgramChangesStayOutOfIt)
{
    EditorRig rig;
    dragKnob (*dynamic_cast<ui::ParamSlider*> (rig.poster().getShapePage().getPanel (1).getControl (1)), 40.0f);
    ASSERT_EQ (rig.steps(), 1);
    const auto edited = valuesOf (rig.processor);

    // Automation as hosts send it: values without gestures, notified or not.
    auto& cutoff = test::parameter (rig.processor, "filterCutoff");
    // These values arrive with no gesture; the first one notifies the host and setValue does not.
    cutoff.setValueNotifyingHost (0.2f);
    test::parameter (rig.processor, "echoMix").setValue (0.9f);
    // Program changes, on the message thread and from another thread.
    rig.processor.setCurrentProgram (5);
    // The request is applied later on the message thread, so the test waits until index 7 is
    // current.
    rig.processor.getPresetManager().requestProgramChange (7);
    ASSERT_TRUE (test::pumpUntil ([&] { return rig.processor.getPresetManager().getCurrentIndex() == 7; }));

    // Automation and program changes add no step, so only the drag remains.
    EXPECT_EQ (rig.steps(), 1);

    // Undo still takes back the editor's own edit alone: the cutoff to where the drag began.
    rig.history().undo();
    EXPECT_FALSE (rig.history().canUndo());
    // Undo puts the cutoff back to where the drag began, which differs from the dragged value in
    // `edited`, even though automation and program changes have moved the cutoff since.
    EXPECT_NE (cutoff.getValue(), edited[(size_t) cutoff.getParameterIndex()]);
}

TEST (EditHistory, keepsTheLastHundredSteps)
{
    EditorRig rig;
    auto* selector = dynamic_cast<ui::ChoiceSelector*> (rig.poster().getShapePage().getPanel (1).getControl (0));

    // 150 steps are pushed, but only maximumSteps are kept, so the oldest 50 are dropped.
    for (int i = 0; i < 150; ++i)
        selector->step (+1);

    EXPECT_EQ (rig.steps(), EditHistory::maximumSteps);

    int undone = 0;
    // undo returns false once there is nothing left to undo.
    while (rig.history().undo())
        ++undone;
    // The selector starts at Low Pass and wraps. After 100 undos, 50 steps remain; 50 = 16 × 3 +
    // 2, and two steps past Low Pass is High Pass.
    EXPECT_EQ (undone, EditHistory::maximumSteps);
    // 150 steps of a three-way selector, 100 taken back: 50 forward of where it started.
    EXPECT_EQ (test::parameter (rig.processor, "filterMode").getCurrentValueAsText(), "High Pass");
}

TEST (EditHistory, ctrlZUndoesAndCtrlShiftZOrCtrlYRedoWithoutTouchingTheKeyboardsOctave)
{
    EditorRig rig;
    auto& poster = rig.poster();
    auto* selector = dynamic_cast<ui::ChoiceSelector*> (poster.getShapePage().getPanel (1).getControl (0));
    auto& mode = test::parameter (rig.processor, "filterMode");
    // The octave is recorded so the test can show that Ctrl+Z is not taken for plain Z.
    const auto octave = poster.getKeyboard().getOctave();

    selector->step (+1);
    selector->step (+1);
    ASSERT_EQ (mode.getCurrentValueAsText(), "High Pass");

    struct Case { juce::KeyPress key; const char* mode; };
    // Starting from High Pass, two undos reach Low Pass, and then each redo shortcut moves one
    // step forward.
    for (const auto& c : { Case { ctrlZ, "Band Pass" }, Case { ctrlZ, "Low Pass" }, Case { ctrlShiftZ, "Band Pass" }, Case { ctrlY, "High Pass" } })
    {
        EXPECT_TRUE (pressOnKeyboard (poster, c.key));
        EXPECT_EQ (mode.getCurrentValueAsText(), c.mode);
    }

    EXPECT_EQ (poster.getKeyboard().getOctave(), octave) << "Ctrl+Z is no octave step";
    // Plain Z still steps the octave down.
    EXPECT_TRUE (pressOnKeyboard (poster, juce::KeyPress ('z')));
    // Plain Z lowers the octave by one and leaves the edit history alone.
    EXPECT_EQ (poster.getKeyboard().getOctave(), octave - 1);
    EXPECT_EQ (mode.getCurrentValueAsText(), "High Pass");
}

TEST (EditHistory, theBarsButtonsUndoRedoAndLightOnlyWhenThereIsAStep)
{
    EditorRig rig;
    auto& bar = rig.poster().getPresetBar();
    auto* selector = dynamic_cast<ui::ChoiceSelector*> (rig.poster().getShapePage().getPanel (1).getControl (0));
    auto& mode = test::parameter (rig.processor, "filterMode");

    // With a fresh history both buttons start disabled.
    EXPECT_FALSE (bar.getUndoButton().isEnabled());
    EXPECT_FALSE (bar.getRedoButton().isEnabled());

    selector->step (+1);
    // The buttons' enabled state changes asynchronously, so each check waits for it.
    ASSERT_TRUE (test::pumpUntil ([&] { return bar.getUndoButton().isEnabled(); }));
    EXPECT_FALSE (bar.getRedoButton().isEnabled());

    bar.getUndoButton().triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return bar.getRedoButton().isEnabled(); }));
    EXPECT_EQ (mode.getCurrentValueAsText(), "Low Pass");
    // Undoing the only step leaves nothing more to undo.
    EXPECT_FALSE (bar.getUndoButton().isEnabled());

    bar.getRedoButton().triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return ! bar.getRedoButton().isEnabled(); }));
    EXPECT_EQ (mode.getCurrentValueAsText(), "Band Pass");

    // A disabled button is painted faded into the paper: fewer strong blood-red pixels.
    const auto lit = uitest::paintComponent (bar.getUndoButton());
    const auto faded = uitest::paintComponent (bar.getRedoButton());
    const auto isBlood = [] (juce::Colour c) { return uitest::isCloseTo (c, theme::colours::blood, 10); };
    EXPECT_GT (uitest::countPixels (lit, lit.getBounds(), isBlood), 10);
    EXPECT_EQ (uitest::countPixels (faded, faded.getBounds(), isBlood), 0);
}

TEST (AbCompareBar, slotButtonsShowWhichSlotIsShownAndTheCopyFillsB)
{
    EditorRig rig;
    auto& bar = rig.poster().getPresetBar();
    auto& a = bar.getSlotButton (AbCompare::slotA);
    auto& b = bar.getSlotButton (AbCompare::slotB);
    auto& manager = rig.processor.getPresetManager();

    // Slot A is shown at start.
    EXPECT_TRUE (a.getToggleState());
    EXPECT_FALSE (b.getToggleState());

    // The next preset loads into A and becomes A's sound.
    bar.getNextButton().triggerClick();
    test::pumpMessages (20);
    const auto soundA = valuesOf (rig.processor);
    const int presetA = manager.getCurrentIndex();

    // Switching to B for the first time shows the same sound as A.
    b.triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return b.getToggleState() && ! a.getToggleState(); }));
    EXPECT_TRUE (differences (rig.processor, soundA, valuesOf (rig.processor)).isEmpty()) << "both slots start equal";

    // A preset change while B is shown changes B alone.
    bar.getNextButton().triggerClick();
    test::pumpMessages (20);
    ASSERT_NE (manager.getCurrentIndex(), presetA);

    // Returning to A restores both A's parameters and its preset index.
    a.triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return a.getToggleState(); }));
    EXPECT_TRUE (differences (rig.processor, soundA, valuesOf (rig.processor)).isEmpty());
    EXPECT_EQ (manager.getCurrentIndex(), presetA);

    // Copy while A is shown fills B with A's sound, so switching to B shows A's sound and preset.
    bar.getCopyButton().triggerClick();
    test::pumpMessages (20);
    b.triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return b.getToggleState(); }));
    EXPECT_TRUE (differences (rig.processor, soundA, valuesOf (rig.processor)).isEmpty());
    EXPECT_EQ (manager.getCurrentIndex(), presetA);

    // The shown slot's plate is lit in the alarm colour, the other is paper.
    const auto isAlarm = [] (juce::Colour c) { return uitest::isCloseTo (c, theme::colours::alarm, 10); };
    // B is now the shown slot and A is hidden.
    const auto shown = uitest::paintComponent (b);
    const auto hidden = uitest::paintComponent (a);
    EXPECT_GT (uitest::countPixels (shown, shown.getBounds(), isAlarm), 100);
    EXPECT_EQ (uitest::countPixels (hidden, hidden.getBounds(), isAlarm), 0);
}
