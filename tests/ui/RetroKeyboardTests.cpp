/*
 * Tests the RetroKeyboard component and its KeyboardReadout through a rig that sizes the keyboard,
 * hands it a host note mask of two 64-bit atomic words, and counts its onChange calls. Key presses
 * go straight to keyPressed as plain characters: x and z move the octave, c and v step the
 * velocity table, and note keys such as 'a' are left to the framework's keyboard handling. Further
 * tests check that held notes are let go through focusLost before the octave moves, and that
 * host-held notes are read from the mask only on refreshHostNotes and then lit. The remaining
 * tests check that painting is repeatable across instances and that the readout paints two cards
 * while ignoring the mouse.
 */
#include <gtest/gtest.h>

#include "ui/RetroKeyboard.h"
#include "ui/Theme.h"
#include "ui/UiTestHelpers.h"

#include <vector>

namespace
{
    // A keyboard at its poster size, counting its change calls.
    struct KeyboardRig
    {
        // 32 key widths fill the 798-pixel width exactly, so each key is 24.9375 pixels wide.
        KeyboardRig()
        {
            keyboard.setSize (798, 146);
            keyboard.setKeyWidth (798.0f / 32.0f);
            // The lambda captures this, so a KeyboardRig must stay where it was built and never be
            // copied or moved.
            keyboard.onChange = [this] { ++changes; };
        }

        bool press (juce::juce_wchar key)
        {
            // Returns whether the keyboard consumed the key; the character code alone becomes the
            // KeyPress, with no modifiers.
            return keyboard.keyPressed (juce::KeyPress ((int) key));
        }

        juce::MidiKeyboardState state;
        // Bit n of word n / 64 stands for note n, so two words cover notes 0 to 127: note 100 is
        // bit 36 of word 1.
        std::array<std::atomic<std::uint64_t>, 2> hostMask {};
        // Members are built in declaration order, so state and hostMask exist before the keyboard
        // takes them and are destroyed after it.
        RetroKeyboard keyboard { state, hostMask.data() };
        int changes = 0;
    };
}

TEST (RetroKeyboard, startsAtOctaveFiveWithVelocity108AndTheTypingKeysOnMiddleC)
{
    KeyboardRig rig;
    EXPECT_EQ (rig.keyboard.getOctave(), 5);
    EXPECT_EQ (rig.keyboard.getVelocityIndex(), 4);
    // The range start follows the octave as (octave - 2) * 12, so octave 5 gives 36.
    EXPECT_EQ (rig.keyboard.getRangeStart(), 36);
    EXPECT_EQ (rig.keyboard.getRangeEnd(), 127);
    EXPECT_TRUE (rig.keyboard.getWantsKeyboardFocus());

    KeyboardReadout readout (rig.keyboard);
    EXPECT_EQ (readout.octaveText(), "C4");
    EXPECT_EQ (readout.velocityText(), "108");

    // The note keys are the framework's, and not eaten by the octave and velocity keys.
    EXPECT_TRUE (rig.press ('a'));
    // 'q' is not consumed, so the framework may pass it on to other handlers.
    EXPECT_FALSE (rig.press ('q'));
    // Neither the note key nor the unhandled key counts as a change.
    EXPECT_EQ (rig.changes, 0);
}

TEST (RetroKeyboard, octaveKeysStopAtTheirLimitsAndMoveTheVisibleRange)
{
    KeyboardRig rig;

    struct Step { juce::juce_wchar key; int octave; int lowestNote; int changes; };
    // Each step gives the key, the octave and range start it should leave, and the running
    // onChange count. Tracing the range start: octave 9 gives (9 - 2) * 12 = 84, while octave 1
    // would give -12 and is held at 0.
    const Step steps[] = {
        { 'x', 6, 48, 1 }, { 'x', 7, 60, 2 }, { 'x', 8, 72, 3 }, { 'X', 9, 84, 4 },
        { 'x', 9, 84, 4 },                               // at the top: nothing changes, nothing is called
        { 'Z', 8, 72, 5 },                               // capitals work too
        { 'z', 7, 60, 6 }, { 'z', 6, 48, 7 }, { 'z', 5, 36, 8 }, { 'z', 4, 24, 9 },
        { 'z', 3, 12, 10 }, { 'z', 2, 0, 11 }, { 'z', 1, 0, 12 },
        { 'z', 1, 0, 12 },                               // at the bottom
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String::charToString (step.key) + " to octave " + juce::String (step.octave));
        EXPECT_TRUE (rig.press (step.key));
        EXPECT_EQ (rig.keyboard.getOctave(), step.octave);
        EXPECT_EQ (rig.keyboard.getRangeStart(), step.lowestNote);
        // The scrolled view's lowest key must match the range start after moves in either
        // direction.
        EXPECT_EQ (rig.keyboard.getLowestVisibleKey(), step.lowestNote) << "the view follows in both directions";
        EXPECT_EQ (rig.changes, step.changes);
    }
}

TEST (RetroKeyboard, velocityKeysStepThroughTheTableAndAlwaysReport)
{
    KeyboardRig rig;
    KeyboardReadout readout (rig.keyboard);

    struct Step { juce::juce_wchar key; int index; const char* shown; };
    // The six velocity steps show 32, 51, 70, 89, 108 and 127, so each index adds 19 to the shown
    // value.
    const Step steps[] = {
        { 'v', 5, "127" }, { 'V', 5, "127" }, { 'c', 4, "108" }, { 'c', 3, "89" }, { 'c', 2, "70" },
        { 'C', 1, "51" }, { 'c', 0, "32" }, { 'c', 0, "32" },
    };

    // Every press, even one that cannot move past a limit, must bump the count by exactly one.
    int changes = 0;
    for (const auto& step : steps)
    {
        EXPECT_TRUE (rig.press (step.key));
        EXPECT_EQ (rig.keyboard.getVelocityIndex(), step.index);
        EXPECT_EQ (readout.velocityText(), step.shown);
        EXPECT_EQ (rig.changes, ++changes) << "reported at the limits too";
    }

    EXPECT_EQ (rig.keyboard.getOctave(), 5) << "velocity keys leave the octave alone";
}

namespace
{
    // Records the octave in force whenever the keyboard lets go of its held notes.
    struct WatchedKeyboard : RetroKeyboard
    {
        using RetroKeyboard::RetroKeyboard;

        void focusLost (FocusChangeType cause) override
        {
            // The octave is recorded before the base call lets go of the held notes, so it shows
            // the mapping in force at release.
            releasedAtOctave.push_back (getOctave());
            RetroKeyboard::focusLost (cause);
        }

        std::vector<int> releasedAtOctave;
    };
}

TEST (RetroKeyboard, heldNotesAreReleasedBeforeTheOctaveMoves)
{
    juce::MidiKeyboardState state;
    // A null host mask is passed, so this keyboard has no host notes to mirror.
    WatchedKeyboard keyboard (state, nullptr);
    const auto press = [&keyboard] (juce::juce_wchar key) { keyboard.keyPressed (juce::KeyPress ((int) key)); };

    press ('x');
    press ('Z');
    press ('z');
    // x releases at 5 then moves to 6, Z releases at 6 then returns to 5, and z releases at 5 then
    // drops to 4.
    EXPECT_EQ (keyboard.releasedAtOctave, (std::vector<int> { 5, 6, 5 })) << "released under the old mapping";

    keyboard.releasedAtOctave.clear();
    press ('c');
    press ('v');
    for (int i = 0; i < 4; ++i)
        press ('z');
    // From octave 4 the velocity keys release nothing; the z presses release at 4, 3 and 2, and
    // the fourth, already at octave 1, releases nothing.
    EXPECT_EQ (keyboard.releasedAtOctave, (std::vector<int> { 4, 3, 2 })) << "nothing moves at the limit, nothing is let go";
}

TEST (RetroKeyboard, mirrorsTheHostsHeldNotesAndLightsTheirKeys)
{
    KeyboardRig rig;

    const auto keyGlow = [&rig] (int note)
    {
        // Each call repaints the whole keyboard, so the count reflects the mask as last refreshed.
        const auto image = uitest::paintComponent (rig.keyboard);
        // The key rectangle is trimmed 3 pixels on each side before sampling.
        const auto key = rig.keyboard.getRectangleForKey (note).toNearestInt().reduced (3, 0);
        // The lower part of a white key, below the black keys.
        const auto front = key.withTop (key.getBottom() - 30).withHeight (20);
        // Counts reddish pixels, with red more than 60 above green, in a band 20 pixels tall that
        // starts 30 above the key's bottom.
        return uitest::countPixels (image, front, [] (juce::Colour c) { return c.getRed() > c.getGreen() + 60; });
    };

    EXPECT_EQ (keyGlow (60), 0);

    // Note 60 is bit 60 of word 0, and note 100 is bit 36 of word 1.
    rig.hostMask[0].store (std::uint64_t (1) << 60);
    rig.hostMask[1].store (std::uint64_t (1) << (100 - 64));
    // The keyboard reads the mask only here; storing bits alone changes nothing it shows.
    rig.keyboard.refreshHostNotes();

    EXPECT_TRUE (rig.keyboard.isHeldByHost (60));
    EXPECT_TRUE (rig.keyboard.isHeldByHost (100));
    EXPECT_FALSE (rig.keyboard.isHeldByHost (61));
    EXPECT_FALSE (rig.state.isNoteOn (1, 60)) << "the host's notes are shown, not played";
    EXPECT_GT (keyGlow (60), 100);
    // A key left out of the mask stays unlit while its neighbour glows.
    EXPECT_EQ (keyGlow (62), 0);

    // Clearing word 0 drops note 60, but only once the next refresh reads it.
    rig.hostMask[0].store (0);
    rig.keyboard.refreshHostNotes();
    EXPECT_FALSE (rig.keyboard.isHeldByHost (60));
    EXPECT_EQ (keyGlow (60), 0);
}

TEST (RetroKeyboard, eachKeyKeepsItsOwnAgeingOnEveryRepaint)
{
    KeyboardRig rig;
    const auto first = uitest::paintComponent (rig.keyboard);

    KeyboardRig another;
    const auto second = uitest::paintComponent (another.keyboard);

    int differing = 0;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            differing += first.getPixelAt (x, y) != second.getPixelAt (x, y) ? 1 : 0;
    // Two separate keyboards paint pixel for pixel alike, so any per-key ageing must come out the
    // same for each instance.
    EXPECT_EQ (differing, 0);

    // The ivory yellows up the keyboard: a high key is not the shade of a low one.
    const auto shadeOf = [&first, &rig] (int note)
    {
        const auto key = rig.keyboard.getRectangleForKey (note);
        return first.getPixelAt ((int) key.getCentreX(), 138); // below the black keys and any stain
    };
    // Notes 36 and 84 sit four octaves apart, far enough along the keyboard for the shading to
    // differ.
    EXPECT_NE (shadeOf (36), shadeOf (84));
}

TEST (KeyboardReadout, paintsBothCardsAndIgnoresTheMouse)
{
    KeyboardRig rig;
    KeyboardReadout readout (rig.keyboard);
    // At 90 by 150 the two cards each take 75 rows, which the pixel counts below probe one at a
    // time.
    readout.setSize (90, 150);

    bool onSelf = true, onChildren = true;
    readout.getInterceptsMouseClicks (onSelf, onChildren);
    // With both flags cleared, clicks pass through the readout to whatever lies beneath.
    EXPECT_FALSE (onSelf || onChildren);

    // The yellow value lettering sits in each card's window.
    const auto image = uitest::paintComponent (readout);
    const auto isValue = [] (juce::Colour c) { return uitest::isCloseTo (c, theme::colours::alarm, 30); };
    EXPECT_GT (uitest::countPixels (image, { 0, 0, 90, 75 }, isValue), 30);
    EXPECT_GT (uitest::countPixels (image, { 0, 75, 90, 75 }, isValue), 30);
}
