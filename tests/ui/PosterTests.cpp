/*
 * Google Test checks of the editor's poster view and of two of its painted parts, the marquee
 * header and the poster paper. EditorRig builds a processor prepared at 48 kHz with 256-sample
 * blocks, together with its editor, and calls the poster's tick by hand in place of the editor's
 * timer. A test stores a value in one of the processor's atomics (output peak, output RMS, voice
 * count, scope samples) and then ticks to see what the poster shows one or more frames later.
 * After each click the tests pump the message loop so that anything the click posted has run
 * before the checks.
 */
#include <gtest/gtest.h>

#include "common/TestHelpers.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "ui/PluginEditor.h"
#include "ui/Poster.h"
#include "ui/UiTestHelpers.h"

#include <functional>

namespace
{
    using Editor = ZorvaneAudioProcessorEditor;
    using Poster = Editor::PosterView;
    // Time step of each default tick, in seconds. At this step a 0.6 s hold covers 18 ticks: 18 ×
    // 0.033 = 0.594 s, while a 19th tick would reach 0.627 s.
    constexpr float frame = 0.033f;

    // Member order carries the setup. owned and processor are declared before editor, so they are
    // built first and the constructor's createEditor call sees a prepared processor. They are
    // destroyed in reverse order, so the editor goes before the processor it reads.
    struct EditorRig
    {
        // createEditor returns the new editor through a base-class pointer. The cast recovers the
        // concrete editor, whose poster and animation calls the tests need, and the unique_ptr
        // owns it from here on.
        EditorRig() : editor (dynamic_cast<Editor*> (processor.createEditor())) {}

        Poster& poster() { return editor->getPoster(); }

        // One frame of the editor's timer, with its own running frame count.
        void tick (float dt = frame)
        {
            // The animation flag is read from the editor on every call, so switching animation
            // takes effect at the next tick. frames is pre-incremented, so the first tick passes
            // 1.
            poster().tick (dt, editor->isAnimationEnabled(), ++frames);
        }

        // The booth page's playing-style sub-caption is where the poster writes the voice count.
        juce::String voiceCaption() { return poster().getBoothPage().getPlayingStylePanel().getSubCaption(); }

        // Prepared as a host leaves it, so the scope knows its sample rate.
        std::unique_ptr<ZorvaneAudioProcessor> owned = test::makePreparedProcessor (48000.0, 256);
        // A plain reference to the owned processor, so tests can write rig.processor.
        ZorvaneAudioProcessor& processor = *owned;
        std::unique_ptr<Editor> editor;
        int frames = 0;
    };

    // Depth-first walk that visits every component below parent, each one before its own children.
    // parent itself is not visited.
    void forEachDescendant (juce::Component& parent, const std::function<void (juce::Component&)>& visit)
    {
        for (auto* child : parent.getChildren())
        {
            visit (*child);
            forEachDescendant (*child, visit);
        }
    }
}

TEST (PosterView, placesEveryPieceOnItsSpot)
{
    EditorRig rig;
    auto& poster = rig.poster();

    EXPECT_EQ (poster.getMarquee().getBounds(), Poster::marqueeArea);
    EXPECT_EQ (poster.getScope().getBounds(), Poster::scopeArea);
    EXPECT_EQ (poster.getVuMeter().getBounds(), Poster::vuArea);
    EXPECT_EQ (poster.getDangerLamp().getBounds(), Poster::dangerArea);
    EXPECT_EQ (poster.getSignalLamp().getBounds(), Poster::signalArea);
    EXPECT_EQ (poster.getMasterSlider().getBounds(), Poster::masterArea);
    EXPECT_EQ (poster.getReadout().getBounds(), Poster::readoutArea);
    EXPECT_EQ (poster.getKeyboard().getBounds(), Poster::keyboardArea);
    EXPECT_FLOAT_EQ (poster.getKeyboard().getKeyWidth(), 782.0f / 31.0f);

    for (int i = 0; i < Poster::numPages; ++i)
    {
        // Tabs sit side by side on one 30-pixel row at y = 132, each 117 wide from x = 14. Tab 3,
        // for example, starts at 14 + 117 × 3 = 365. Every page shares the one page area.
        EXPECT_EQ (poster.getTab (i).getBounds(), juce::Rectangle<int> (14 + 117 * i, 132, 117, 30)) << i;
        EXPECT_EQ (poster.getTab (i).getButtonText(), Poster::tabNames[i]);
        EXPECT_EQ (poster.getPage (i).getBounds(), Poster::pageArea) << i;
    }

    EXPECT_EQ (poster.getDangerLamp().getLabel(), "DANGER!");
    EXPECT_EQ (poster.getSignalLamp().getLabel(), "SIGNAL");
    // Opaque tells JUCE the poster fills all of its bounds, so nothing behind it has to be painted
    // first.
    EXPECT_TRUE (poster.isOpaque());

    // A reopened editor starts on SOUNDS.
    EXPECT_EQ (poster.getVisiblePageIndex(), 0);
    EXPECT_TRUE (poster.getTab (0).getToggleState());
}

TEST (PosterView, tabClicksShowTheirPage)
{
    EditorRig rig;
    auto& poster = rig.poster();

    for (const int page : { 2, 3, 3, 1, 0 }) // clicking the shown tab keeps its page
    {
        poster.getTab (page).triggerClick();
        test::pumpMessages (20);

        EXPECT_EQ (poster.getVisiblePageIndex(), page);
        for (int i = 0; i < Poster::numPages; ++i)
        {
            // For each click, exactly one page is visible and exactly one tab is toggled on, and
            // both match the clicked page.
            EXPECT_EQ (poster.getPage (i).isVisible(), i == page) << "page " << i;
            EXPECT_EQ (poster.getTab (i).getToggleState(), i == page) << "tab " << i;
        }
    }

    // showPage clamps its argument into the page range: 9 becomes the last page (3) and −2 becomes
    // the first (0).
    poster.showPage (9);
    EXPECT_EQ (poster.getVisiblePageIndex(), 3) << "clamped to the last page";
    poster.showPage (-2);
    EXPECT_EQ (poster.getVisiblePageIndex(), 0);
}

TEST (PosterView, vaultOpensFromTheBarAndClosesWithAnyTabClick)
{
    EditorRig rig;
    auto& poster = rig.poster();
    auto& vault = poster.getVault();

    // The vault starts hidden. Once the preset bar's button opens it, it covers exactly the page
    // area, not the whole poster.
    EXPECT_FALSE (vault.isVisible());
    poster.getPresetBar().getVaultButton().triggerClick();
    test::pumpMessages (20);
    EXPECT_TRUE (vault.isVisible());
    EXPECT_EQ (vault.getBounds(), Poster::pageArea);

    // Clicking the tab of the page already shown closes the vault over it.
    const int shown = poster.getVisiblePageIndex();
    poster.getTab (shown).triggerClick();
    test::pumpMessages (20);
    EXPECT_FALSE (vault.isVisible());
    EXPECT_EQ (poster.getVisiblePageIndex(), shown);

    poster.getPresetBar().getVaultButton().triggerClick();
    test::pumpMessages (20);
    poster.getPresetBar().getVaultButton().triggerClick(); // the button toggles
    test::pumpMessages (20);
    EXPECT_FALSE (vault.isVisible());
}

TEST (PosterView, saveButtonAsksForANameOverTheWholePoster)
{
    EditorRig rig;
    auto& poster = rig.poster();

    poster.getPresetBar().getSaveButton().triggerClick();
    test::pumpMessages (20);

    auto& prompt = poster.getPrompt();
    EXPECT_TRUE (prompt.isVisible());
    // Unlike the vault, the save prompt covers the poster's whole local bounds, and its name field
    // opens already filled in.
    EXPECT_EQ (prompt.getBounds(), poster.getLocalBounds());
    EXPECT_EQ (prompt.getNameField().getText(), "Init: Blank Reel (My Cut)");
}

TEST (PosterView, onlyTheKeyboardEverTakesKeyboardFocus)
{
    EditorRig rig;
    auto& keyboard = rig.poster().getKeyboard();
    // The on-screen keyboard asks for focus so it can read the typing keys. The walk below checks
    // that nothing else in the tree asks for it.
    EXPECT_TRUE (keyboard.getWantsKeyboardFocus());

    // Every page's widgets are built by now, so the whole tree can be checked.
    for (int page = 0; page < Poster::numPages; ++page)
        rig.poster().showPage (page);

    int checked = 0;
    forEachDescendant (rig.poster(), [&] (juce::Component& c)
    {
        // The text fields are the exceptions: the prompt's, while a question is open, and the
        // vault's search field once it is clicked.
        auto& prompt = rig.poster().getPrompt();
        // The keyboard's own children are skipped along with the two text-field trees; every other
        // component must refuse focus.
        if (&c == &keyboard || keyboard.isParentOf (&c) || &c == &prompt || prompt.isParentOf (&c)
            || &c == &rig.poster().getVault().getSearchField() || rig.poster().getVault().getSearchField().isParentOf (&c))
            return;

        ++checked;
        EXPECT_FALSE (c.getWantsKeyboardFocus())
            << typeid (c).name() << " '" << c.getName() << "' would steal the typing keys";
    });
    // The checked count must pass a floor, so a walk that reached too few components cannot pass
    // by checking almost nothing.
    EXPECT_GT (checked, 100);
}

TEST (PosterView, dangerLampHoldsForSixTenthsOfASecondAfterAPeakAboveMinusOneDb)
{
    EditorRig rig;
    // With animation off the lamp does not flicker, and any frame whose level is above zero counts
    // as lit.
    rig.editor->setAnimationEnabled (false);
    auto& lamp = rig.poster().getDangerLamp();

    struct Case { float peak; int litFrames; };
    // The threshold is −1 dBFS, a linear peak of 10^(−1/20) ≈ 0.8913. A peak of 0.9 lies above it
    // and lights the lamp for 18 frames, and 0.891 lies just below and lights nothing. A peak of
    // 2.0 is far above yet is held for the same 18 frames, no longer.
    for (const auto& c : { Case { 0.9f, 18 }, Case { 0.891f, 0 }, Case { 2.0f, 18 }, Case { 0.0f, 0 } })
    {
        SCOPED_TRACE (c.peak);
        // 30 idle ticks (about 0.99 s) outlast an 18-tick hold, so each case starts with the lamp
        // dark.
        for (int i = 0; i < 30; ++i)
            rig.tick(); // let a previous case die out

        rig.processor.outputPeak.store (c.peak);
        int lit = 0;
        for (int i = 0; i < 30; ++i)
        {
            rig.tick();
            lit += lamp.getLevel() > 0.0f ? 1 : 0;
            // The poster reads the peak and sets the atomic back to zero on the same tick. One
            // stored peak therefore counts once instead of re-arming the hold every frame.
            if (i == 0)
                EXPECT_EQ (rig.processor.outputPeak.load(), 0.0f) << "each peak is taken once";
        }
        EXPECT_EQ (lit, c.litFrames);
    }

    // A new peak while lit starts the hold again.
    rig.processor.outputPeak.store (1.0f);
    for (int i = 0; i < 10; ++i)
        rig.tick();
    // This second peak arrives 10 ticks into an 18-tick hold. Without a restart only 8 lit ticks
    // would remain, so a count of 18 shows the hold started over.
    rig.processor.outputPeak.store (1.0f);
    int lit = 0;
    for (int i = 0; i < 30; ++i)
    {
        rig.tick();
        lit += lamp.getLevel() > 0.0f ? 1 : 0;
    }
    EXPECT_EQ (lit, 18);
}

TEST (PosterView, voiceCountLightsSignalAndWritesThePlayingStyleCaption)
{
    EditorRig rig;
    auto& voices = rig.processor.getSynth().activeVoiceCount;

    // Before any voice has played, the caption stays empty and the signal lamp dark, even though a
    // count of zero is being read.
    rig.tick();
    EXPECT_EQ (rig.voiceCaption(), "") << "empty until a voice first plays";
    EXPECT_EQ (rig.poster().getSignalLamp().getLevel(), 0.0f);

    struct Case { int count; const char* caption; };
    // Each case writes the voice count, ticks once and reads back. One voice takes the singular
    // and any other count the plural. A count of 0 after voices have played gives "0 voices
    // playing", not the empty caption. The lamp is compared with 0.5 because animation is on and a
    // lit lamp flickers below full.
    for (const auto& c : { Case { 1, "1 voice playing" }, Case { 3, "3 voices playing" },
                           Case { 16, "16 voices playing" }, Case { 0, "0 voices playing" } })
    {
        voices.store (c.count);
        rig.tick();
        EXPECT_EQ (rig.voiceCaption(), c.caption);
        EXPECT_EQ (rig.poster().getSignalLamp().getLevel() > 0.5f, c.count > 0) << c.count;
    }

    // The caption text comes from a static helper on the poster, so it can be checked without an
    // editor.
    EXPECT_EQ (Poster::voiceCountCaption (1), "1 voice playing");
    EXPECT_EQ (Poster::voiceCountCaption (2), "2 voices playing");
}

TEST (PosterView, hostHeldNotesLightTheirKeysWithinOneFrame)
{
    EditorRig rig;

    juce::MidiBuffer midi;
    // A note-on for note 64 on channel 3 at sample 10 goes through processBlock the way a host
    // would send it.
    midi.addEvent (juce::MidiMessage::noteOn (3, 64, 0.8f), 10);
    juce::AudioBuffer<float> buffer (2, 256);
    rig.processor.processBlock (buffer, midi);

    auto& keyboard = rig.poster().getKeyboard();
    // The keyboard picks up host-held notes only when the poster polls during a tick, so nothing
    // is lit before that tick.
    EXPECT_FALSE (keyboard.isHeldByHost (64));
    rig.tick();
    EXPECT_TRUE (keyboard.isHeldByHost (64));
    // The note is shown on the keyboard but is not entered into the editor's own keyboard state,
    // so the UI does not play it a second time.
    EXPECT_FALSE (rig.editor->getKeyboardState().isNoteOn (3, 64)) << "shown, not played again";

    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (3, 64), 0);
    rig.processor.processBlock (buffer, midi);
    rig.tick();
    EXPECT_FALSE (keyboard.isHeldByHost (64));
}

TEST (PosterView, feedsTheScopeAndMeterEveryFrame)
{
    EditorRig rig;

    for (int i = 0; i < CrtScope::ringSize; ++i)
        rig.processor.scopeBuffer[(size_t) i].store (0.5f * std::sin (0.0575f * (float) i));
    rig.processor.outputRms.store (std::pow (10.0f, -14.0f / 20.0f));

    // After 60 ticks the scope's count reads 960, which is 16 per tick, and the VU needle must sit
    // at the position for −14 dBFS within 0.005.
    for (int i = 0; i < 60; ++i)
        rig.tick();

    EXPECT_EQ (rig.poster().getScope().getCount(), 960);
    EXPECT_NEAR (rig.poster().getVuMeter().getPosition(), 0.6857f, 5.0e-3f);
}

TEST (PosterView, withAnimationOffLampsScopeAndMarqueeStandStill)
{
    EditorRig rig;
    auto& poster = rig.poster();
    // Two active voices keep the signal lamp lit while the animation checks run.
    rig.processor.getSynth().activeVoiceCount.store (2);

    // Animated: the marquee steps every fifth frame and the lamp flickers.
    const int phase = poster.getMarquee().chasePhase;
    // Ten ticks, at one marquee step every five frames, move the chase phase on by two, wrapping
    // modulo 3. From phase 2, for instance, it reaches (2 + 2) % 3 = 1.
    for (int i = 0; i < 10; ++i)
        rig.tick();
    EXPECT_EQ (poster.getMarquee().chasePhase, (phase + 2) % 3);

    // The booth's switch turns it off, for the editor and its saved settings too.
    rig.poster().showPage (3);
    auto& animationSwitch = poster.getBoothPage().getAnimationSwitch();
    ASSERT_TRUE (animationSwitch.getToggleState());
    animationSwitch.triggerClick();
    test::pumpMessages (20);
    EXPECT_FALSE (rig.editor->isAnimationEnabled());
    EXPECT_FALSE (poster.isAnimated());
    // The choice is also stored as a UI setting on the processor. The default of true passed here
    // would come back if nothing were stored, so reading false proves a value was written.
    EXPECT_FALSE ((bool) rig.processor.getUiSetting (Editor::animationSetting, true));

    // A lamp already within 0.01 of full keeps its last flickered level; either way it holds still.
    const int stillPhase = poster.getMarquee().chasePhase;
    // A full-scale peak lights the danger lamp, and both lamps end within 0.01 of full.
    rig.processor.outputPeak.store (1.0f);
    rig.tick();
    const float signalLevel = poster.getSignalLamp().getLevel();
    const float dangerLevel = poster.getDangerLamp().getLevel();
    EXPECT_GE (signalLevel, 0.99f);
    EXPECT_GE (dangerLevel, 0.99f);

    // Peaks keep arriving on every tick, yet with animation off the marquee phase, both lamp
    // levels and the scope brightness stay fixed.
    for (int i = 0; i < 20; ++i)
    {
        rig.processor.outputPeak.store (1.0f);
        rig.tick();
        EXPECT_EQ (poster.getMarquee().chasePhase, stillPhase);
        EXPECT_EQ (poster.getSignalLamp().getLevel(), signalLevel);
        EXPECT_EQ (poster.getDangerLamp().getLevel(), dangerLevel);
        EXPECT_EQ (poster.getScope().getBrightness(), 1.0f);
    }

    // Without animation every marquee bulb burns at full level instead of showing the chase
    // pattern.
    for (int i = 0; i < (int) poster.getMarquee().bulbCentres().size(); ++i)
        EXPECT_EQ (poster.getMarquee().bulbLevel (i), 1.0f);

    // Turned on from the editor, the switch follows.
    rig.editor->setAnimationEnabled (true);
    EXPECT_TRUE (animationSwitch.getToggleState());
}

TEST (PosterView, zoomSelectorResizesTheEditorAndFollowsItsSize)
{
    EditorRig rig;
    auto& zoom = rig.poster().getBoothPage().getZoomSelector();
    EXPECT_EQ (zoom.getIndex(), 1);

    // The selector starts at index 1, and one step up resizes the editor to 1250 × 800.
    zoom.step (+1);
    EXPECT_EQ (rig.editor->getWidth(), 1250);
    EXPECT_EQ (rig.editor->getHeight(), 800);

    // Resizing the editor itself moves the selector back to index 0, labelled 75%.
    rig.editor->setSize (760, 486); // a corner drag
    EXPECT_EQ (zoom.getIndex(), 0);
    EXPECT_EQ (zoom.getItems()[zoom.getIndex()], "75%");
}

TEST (PosterView, keyboardOctaveChangesRepaintTheReadout)
{
    EditorRig rig;
    auto& keyboard = rig.poster().getKeyboard();
    // 'x' acts as an octave key and leaves the readout at C5, and 'v' as a velocity key gives 127.
    // The readout updates without a tick.
    keyboard.keyPressed (juce::KeyPress ('x'));
    EXPECT_EQ (rig.poster().getReadout().octaveText(), "C5");
    keyboard.keyPressed (juce::KeyPress ('v'));
    EXPECT_EQ (rig.poster().getReadout().velocityText(), "127");
}

//==============================================================================
TEST (MarqueeHeader, ringsItsFrameWithSeventyTwoChasingBulbs)
{
    MarqueeHeader marquee;
    marquee.setSize (604, 124);
    // At 604 × 124 the ring of bulb centres is 0.94 × 604 − 8 − 18 = 541.76 wide and 124 − 26 = 98
    // high, starting 13 pixels in from the left and top.
    const auto bulbs = marquee.bulbCentres();
    ASSERT_EQ (bulbs.size(), 72u);

    // Clockwise from the top-left bulb: 31 across the top, 5 down the right.
    EXPECT_FLOAT_EQ (bulbs[0].x, 13.0f);
    EXPECT_FLOAT_EQ (bulbs[0].y, 13.0f);
    EXPECT_FLOAT_EQ (bulbs[31].y, 13.0f);
    // Bulbs 0 to 31 form the top row, 31 gaps of 541.76 / 31 ≈ 17.48 each. Bulbs 32 to 35 run down
    // the right side, 36 starts the bottom row at the right, and 71 is the last on the left side.
    EXPECT_NEAR (bulbs[31].x, 13.0f + 541.76f, 0.01f);
    EXPECT_NEAR (bulbs[36].y, 13.0f + 98.0f, 0.01f) << "the bottom row starts at the right";
    EXPECT_FLOAT_EQ (bulbs[71].x, 13.0f);

    // At chase phase 0, every third bulb (those with i % 3 == 0) is dimmed to 0.15 and the rest
    // are at full.
    for (int i = 0; i < 72; ++i)
        EXPECT_EQ (marquee.bulbLevel (i), i % 3 == 0 ? 0.15f : 1.0f) << i;

    marquee.chasePhase = 1;
    EXPECT_EQ (marquee.bulbLevel (2), 0.15f) << "the dimmed bulbs move back one place per step";
    EXPECT_EQ (marquee.bulbLevel (0), 1.0f);

    // Clearing animated lights every bulb fully, whatever the phase.
    marquee.animated = false;
    for (int i = 0; i < 72; ++i)
        EXPECT_EQ (marquee.bulbLevel (i), 1.0f);
}

TEST (MarqueeHeader, tinyMarqueesDropTheSidesThatDoNotFit)
{
    MarqueeHeader marquee;

    // At width 40 the ring is 0.94 × 40 − 26 = 11.6 wide, too little for a row across. What
    // remains are 10 bulbs in two side columns, at x = 13 or 24.6.
    marquee.setSize (40, 124); // no room across: only the side columns
    const float ringWidth = 0.94f * 40.0f - 8.0f - 18.0f;
    for (const auto& bulb : marquee.bulbCentres())
        EXPECT_TRUE (bulb.x == 13.0f || std::abs (bulb.x - (13.0f + ringWidth)) < 1.0e-3f) << bulb.x;
    EXPECT_EQ (marquee.bulbCentres().size(), 10u);

    // At height 40 the ring is 40 − 26 = 14 high, so bulbs sit only on the top and bottom rows, at
    // y = 13 and 27.
    marquee.setSize (604, 40); // no room down
    for (const auto& bulb : marquee.bulbCentres())
        EXPECT_TRUE (bulb.y == 13.0f || bulb.y == 13.0f + 14.0f);

    // At 10 × 10 there is no ring at all, and painting the empty marquee must still complete.
    marquee.setSize (10, 10);
    EXPECT_TRUE (marquee.bulbCentres().empty());
    uitest::paintComponent (marquee);
}

TEST (MarqueeHeader, letsEveryClickThroughToThePoster)
{
    MarqueeHeader marquee;
    marquee.setSize (604, 124);
    // hitTest refuses every point, and the header intercepts clicks neither on itself nor on its
    // children, so clicks over it reach the poster below.
    for (const auto point : { juce::Point<int> (10, 10), juce::Point<int> (300, 60), juce::Point<int> (540, 62) })
        EXPECT_FALSE (marquee.hitTest (point.x, point.y));

    bool onSelf = true, onChildren = true;
    marquee.getInterceptsMouseClicks (onSelf, onChildren);
    EXPECT_FALSE (onSelf || onChildren);
}

TEST (MarqueeHeader, letteringKeepsClearOfTheStarburstsCorner)
{
    MarqueeHeader marquee;
    // A pixel counts as lettering when it is near the alarm or paper colour, within the tolerances
    // given.
    const auto isLettering = [] (juce::Colour c)
    {
        return uitest::isCloseTo (c, theme::colours::alarm, 40) || uitest::isCloseTo (c, theme::colours::paper, 30);
    };

    for (const int width : { 604, 300, 900 })
    {
        SCOPED_TRACE (width);
        marquee.setSize (width, 124);
        const auto image = uitest::paintInto (width, 124, [&marquee] (juce::Graphics& g) { marquee.paintStatic (g); });

        // Worked at 604: frameWidth = 0.94 × 604 − 8 = 559.76 and panelRight = 22 + 523.76 =
        // 545.76. The clear band then spans x 486 to 536 and the lettering band x 40 to 466.
        // Widths 300 and 900 check the same split as it moves.
        const float frameWidth = juce::jmax (0.0f, 0.94f * (float) width - 8.0f);
        const float panelRight = 22.0f + juce::jmax (0.0f, frameWidth - 36.0f);
        const juce::Rectangle<int> freeBand { juce::roundToInt (panelRight - 60.0f), 30, 50, 60 };
        const juce::Rectangle<int> letteringBand { 40, 30, juce::roundToInt (panelRight - 120.0f), 60 };

        EXPECT_EQ (uitest::countPixels (image, freeBand, isLettering), 0);
        EXPECT_GT (uitest::countPixels (image, letteringBand, isLettering), 200);
    }
}

TEST (PosterPaper, paintsTheSamePictureEveryTime)
{
    // Paints the paper twice, into separate 500 × 320 images, through the same call.
    const auto paint = [] { return uitest::paintInto (500, 320, [] (juce::Graphics& g) { paintPosterPaper (g, { 0.0f, 0.0f, 500.0f, 320.0f }); }); };
    const auto first = paint();
    const auto second = paint();

    // The two paintings must match pixel for pixel, so any texture in the paper must repeat
    // exactly from one call to the next.
    int differing = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 500; ++x)
            differing += first.getPixelAt (x, y) != second.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // Clean paper near the middle, darker corners.
    const auto middle = first.getPixelAt (250, 150);
    // (2, 317) lies in the bottom-left corner, which must be at least 0.15 darker than the middle.
    const auto corner = first.getPixelAt (2, 317);
    EXPECT_TRUE (uitest::isCloseTo (middle, theme::colours::paper, 40)) << middle.toDisplayString (true);
    EXPECT_LT (corner.getBrightness(), middle.getBrightness() - 0.15f);
    EXPECT_EQ (first.getPixelAt (0, 0).getAlpha(), 255) << "the paper covers every pixel";
}

TEST (PosterView, loadingATuningPlaysItAndShowsItsNameOrSaysWhyNot)
{
    EditorRig rig;
    auto& selector = rig.poster().getBoothPage().getTuningSelector();
    EXPECT_EQ (selector.getItems(), Parameters::tuningNames());
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zorvane-poster-tuning");

    // The scale file declares two steps, but its second step is not a number, so the load fails. A
    // prompt opens naming the file, and the tuning parameter stays on the standard choice.
    rig.poster().loadTuningFile (test::writeFile (folder.getChildFile ("broken.scl"), "Broken\n2\n100.0\nhello\n"));
    EXPECT_TRUE (rig.poster().getPrompt().isVisible());
    EXPECT_EQ (rig.poster().getPrompt().getTitle(), "THAT'S NO SCALE!");
    EXPECT_TRUE (rig.poster().getPrompt().getMessage().contains ("broken.scl")) << rig.poster().getPrompt().getMessage();
    EXPECT_EQ (juce::roundToInt (rig.processor.getState().getRawParameterValue ("tuning")->load()), tuning::standardChoice);
    // Closes the error prompt before the next load.
    rig.poster().getPrompt().finish (true);

    // A valid 22-step scale with step k at 1200 × k / 22 cents to three places: 54.545 for k = 1,
    // up to 1200.000 for k = 22.
    rig.poster().loadTuningFile (test::writeFile (folder.getChildFile ("Martian 22.scl"), "Mars\n22\n" + [] {
        juce::String steps;
        for (int k = 1; k <= 22; ++k)
            steps << juce::String (1200.0 * k / 22, 3) << "\n";
        return steps;
    }()));
    EXPECT_EQ (juce::roundToInt (rig.processor.getState().getRawParameterValue ("tuning")->load()), tuning::loadedChoice);
    EXPECT_EQ (selector.getIndex(), tuning::loadedChoice);
    // The loaded entry takes the file's name without its extension, not the description line
    // inside the file.
    EXPECT_EQ (selector.getItems()[tuning::loadedChoice], "Martian 22");

    // A restored state without a loaded tuning takes the name away again at the next frame.
    juce::MemoryBlock fresh;
    // A fresh processor's saved state holds no loaded tuning. Restoring it and ticking once puts
    // the generic name back on the loaded entry.
    ZorvaneAudioProcessor().getStateInformation (fresh);
    rig.processor.setStateInformation (fresh.getData(), (int) fresh.getSize());
    rig.tick();
    EXPECT_EQ (selector.getItems()[tuning::loadedChoice], "Loaded Scale");
    folder.deleteRecursively();
}
