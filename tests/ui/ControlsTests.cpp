/*
 * Tests the custom controls against a live processor's parameter state: the parameter slider with
 * its label tape, the stepping choice selector, bound or unbound, the rocker and bat on/off
 * switches, and the free drawLabelTape function. Each control is built on the fixture's state and
 * driven with mouse and key events made up in the test. It is checked through its accessors and by
 * painting it into an image and sampling chosen pixels. Parameter changes made with
 * test::setParameter stand in for host automation, and uitest::GestureCounter checks that each
 * user edit is one begin and one end gesture.
 */
#include <gtest/gtest.h>

#include "common/TestHelpers.h"
#include "plugin/Parameters.h"
#include "ui/Controls.h"
#include "ui/Theme.h"
#include "ui/UiTestHelpers.h"

namespace
{
    namespace colours = theme::colours;

    // Gives each test a fresh processor, so parameter values set in one test never carry over to
    // the next.
    class ControlsTest : public ::testing::Test
    {
    protected:
        ZorvaneAudioProcessor processor;
        // This refers into processor, and it is declared after it, so the processor is built
        // first.
        juce::AudioProcessorValueTreeState& state = processor.getState();

        juce::RangedAudioParameter& parameter (const juce::String& id) { return test::parameter (processor, id); }
    };

    // The face colour of the tape on the bottom row band, sampled just inside its left end.
    juce::Colour tapeFace (const juce::Image& image)
    {
        // The tape sits on the bottom rows, so the row 4 px above the bottom crosses it. The first
        // fully opaque pixel marks the tape's left end, and the face is read 2 px further in. If
        // the row has no opaque pixel, a default colour is returned, which matches neither paper
        // nor alarm.
        const int y = image.getHeight() - 4;
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() == 0xFF)
                return image.getPixelAt (x + 2, y);
        return {};
    }
}

TEST_F (ControlsTest, sliderTapeShowsValueAndUnitWhileHovered)
{
    ui::ParamSlider master (state, "masterLevel", "Master", ui::ParamSlider::Style::knob);
    master.setSize (80, 120);
    auto& level = parameter ("masterLevel");

    // When not hovered, the tape shows the control's name on a paper-coloured face.
    EXPECT_EQ (master.getTapeText(), "Master");
    EXPECT_TRUE (uitest::isCloseTo (tapeFace (uitest::paintComponent (master)), colours::paper, 2));

    // Hovering switches the tape to the value text plus a space and the parameter's label, on an
    // alarm-coloured face.
    master.mouseEnter (uitest::mouseEventAt (master, { 40.0f, 40.0f }));
    EXPECT_TRUE (master.isHovered());
    EXPECT_EQ (level.getLabel(), "dB");
    EXPECT_EQ (master.getTapeText(), level.getCurrentValueAsText() + " dB");
    EXPECT_TRUE (uitest::isCloseTo (tapeFace (uitest::paintComponent (master)), colours::alarm, 2));

    // A value moved while hovered shows at once.
    const auto before = master.getTapeText();
    // There is no mouse event between the change and the check, so the control must update the
    // tape from the parameter change itself.
    test::setParameter (processor, "masterLevel", -20.0f);
    EXPECT_NE (master.getTapeText(), before);
    EXPECT_EQ (master.getTapeText(), level.getCurrentValueAsText() + " dB");

    // x = 200 is outside the 80-wide control, and leaving restores the name.
    master.mouseExit (uitest::mouseEventAt (master, { 200.0f, 40.0f }));
    EXPECT_EQ (master.getTapeText(), "Master");

    // A parameter without a unit shows its value alone.
    ui::ParamSlider morph (state, "morph", "Morph", ui::ParamSlider::Style::horizontalFader);
    morph.mouseEnter (uitest::mouseEventAt (morph, {}));
    // morph has no unit label, so its text must not gain a trailing space.
    EXPECT_EQ (morph.getTapeText(), parameter ("morph").getCurrentValueAsText());
}

TEST_F (ControlsTest, sliderTakesItsRangeTooltipAndResetFromTheParameter)
{
    ui::ParamSlider cutoff (state, "filterCutoff", "Cutoff", ui::ParamSlider::Style::knob);
    auto& slider = cutoff.getSlider();
    auto& p = parameter ("filterCutoff");

    // The slider's range comes from the parameter, 20 to 20000.
    EXPECT_DOUBLE_EQ (slider.getMinimum(), 20.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 20000.0);
    // The tooltip is the parameter's name, cut to 64 characters, followed by the reset and typing
    // hint.
    EXPECT_EQ (slider.getTooltip(), p.getName (64) + "  (double-click to reset, shift-click or Return to type)");
    // Neither the slider nor its wrapper takes keyboard focus.
    EXPECT_FALSE (slider.getWantsKeyboardFocus());
    EXPECT_FALSE (cutoff.getWantsKeyboardFocus());

    const auto rotary = slider.getRotaryParameters();
    // The knob sweeps from 1.25π to 2.75π, which is 1.5π or 270°, and stops at both ends instead
    // of wrapping.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 1.25f * juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 2.75f * juce::MathConstants<float>::pi);
    EXPECT_TRUE (rotary.stopAtEnd);

    // A double-click puts the default back as one gesture.
    test::setParameter (processor, "filterCutoff", 500.0f);
    EXPECT_NEAR (slider.getValue(), 500.0, 0.5);
    uitest::GestureCounter gestures (p);
    slider.setSize (60, 60);
    // A click count of 2 at the slider's centre must reset cutoff to its default of 18000 Hz with
    // exactly one begin and one end gesture.
    slider.mouseDoubleClick (uitest::mouseEventAt (slider, { 30.0f, 30.0f }, 2));
    EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), 18000.0f, 1.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST_F (ControlsTest, aShiftClickOpensAFieldWhereAValueIsTyped)
{
    ui::ParamSlider knob (state, "filterCutoff", "Cutoff", ui::ParamSlider::Style::knob);
    // 80 × 97 leaves a tape strip below the knob for the field to cover.
    knob.setSize (80, 97);
    auto& p = parameter ("filterCutoff");
    uitest::GestureCounter gestures (p);
    const float before = p.getValue();

    // A plain click opens nothing; a shift-click on the knob opens the field over the tape.
    knob.mouseDown (uitest::mouseEventAt (knob.getSlider(), { 40.0f, 40.0f }));
    EXPECT_FALSE (knob.isEnteringValue());
    const auto click = uitest::mouseEventAt (knob.getSlider(), { 40.0f, 40.0f });
    // The event carries shift and the left button, and its target is the inner slider, matching
    // what a real shift-click on the knob delivers.
    const juce::MouseEvent shiftClick (click.source, click.position, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier),
                                       0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob.getSlider(), &knob.getSlider(), click.eventTime, click.position, click.eventTime, 1, false);
    knob.mouseDown (shiftClick);
    ASSERT_TRUE (knob.isEnteringValue());
    // The same field object is reused for every case below, each of which reopens it with
    // openValueEntry.
    auto& field = *knob.getValueEntry();
    EXPECT_EQ (field.getText(), p.getCurrentValueAsText());
    // The field's bottom sits 2 px below the knob's own bottom edge.
    EXPECT_EQ (field.getBottom(), knob.getHeight() + 2);

    struct Case { const char* typed; juce::KeyPress key; float plain; };
    // The cases run in order and each plain value depends on the last: "1.5k" sets 1500, text with
    // no number leaves 1500, Escape throws away "300", and "250 Hz" sets 250.
    const Case cases[] = {
        { "1.5k", juce::KeyPress (juce::KeyPress::returnKey), 1500.0f },  // as a host user types it
        { "nothing", juce::KeyPress (juce::KeyPress::returnKey), 1500.0f }, // no number: no change
        { "300", juce::KeyPress (juce::KeyPress::escapeKey), 1500.0f },    // Escape keeps the value
        { "250 Hz", juce::KeyPress (juce::KeyPress::returnKey), 250.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        knob.openValueEntry();
        field.setText (c.typed, false);
        field.keyPressed (c.key);
        test::pumpMessages (20); // the field answers its keys asynchronously
        EXPECT_FALSE (knob.isEnteringValue());
        EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), c.plain, 0.5f);
    }

    EXPECT_NE (p.getValue(), before);
    // Only the two accepted entries begin and end a gesture. The case with no number and the
    // Escape case leave the gesture count alone.
    EXPECT_EQ (gestures.begins, 2); // one complete gesture per value set
    EXPECT_EQ (gestures.ends, 2);
}

TEST_F (ControlsTest, sliderLayoutLeavesRoomForTheTape)
{
    struct Case { ui::ParamSlider::Style style; int width, height; juce::Rectangle<int> expected; };
    // The slider is placed inside the control, centred across its width. For a 50-wide knob in
    // 200: (200 − 50) / 2 = 75. For a 34-wide fader in 60: (60 − 34) / 2 = 13. The rest of the
    // height is left for the tape.
    const Case cases[] = {
        { ui::ParamSlider::Style::knob, 80, 121, { 0, 12, 80, 80 } },            // square, centred above the tape
        { ui::ParamSlider::Style::knob, 200, 67, { 75, 0, 50, 50 } },
        { ui::ParamSlider::Style::verticalFader, 60, 200, { 13, 0, 34, 183 } },
        { ui::ParamSlider::Style::horizontalFader, 200, 61, { 0, 5, 200, 34 } },
        { ui::ParamSlider::Style::horizontalFader, 200, 30, { 0, 0, 200, 13 } },
    };

    for (const auto& c : cases)
    {
        ui::ParamSlider control (state, "morph", "Morph", c.style);
        control.setSize (c.width, c.height);
        EXPECT_EQ (control.getSlider().getBounds(), c.expected) << c.width << " x " << c.height;
    }
}

TEST_F (ControlsTest, sliderForAnUnknownParameterStillWorks)
{
    // Nothing is bound for this ID. Hovering must still show the name, because there is no value
    // to show, and setting a value and painting must still work.
    ui::ParamSlider stray (state, "noSuchParameter", "Stray", ui::ParamSlider::Style::knob);
    stray.setSize (60, 80);
    stray.mouseEnter (uitest::mouseEventAt (stray, {}));
    EXPECT_EQ (stray.getTapeText(), "Stray");
    stray.getSlider().setValue (0.3);
    EXPECT_TRUE (uitest::paintComponent (stray).isValid());
}

TEST_F (ControlsTest, unboundSelectorStepsAndWraps)
{
    // Not bound to a parameter, it holds only an index into its list.
    ui::ChoiceSelector zoom ("Zoom", { "75%", "100%", "125%", "150%" });
    std::vector<int> reported;
    zoom.onChange = [&] (int i) { reported.push_back (i); };

    zoom.step (-1);
    EXPECT_EQ (zoom.getIndex(), 3) << "back from the first shows the last";
    zoom.step (+1);
    EXPECT_EQ (zoom.getIndex(), 0) << "forward from the last shows the first";
    zoom.step (+1);
    // onChange reports every step, including both wrap-arounds (3, then 0, then 1).
    EXPECT_EQ (reported, (std::vector<int> { 3, 0, 1 }));

    // Out-of-range indexes are clamped: 9 becomes 3 and −2 becomes 0.
    zoom.setIndex (9);
    EXPECT_EQ (zoom.getIndex(), 3);
    zoom.setIndex (-2);
    EXPECT_EQ (zoom.getIndex(), 0);
    EXPECT_EQ (reported.size(), 3u) << "setIndex reports nothing";
}

TEST_F (ControlsTest, selectorArrowsAreTheirOwnWidthAtEachEnd)
{
    // 200 x 57: a 40-high box with 28-wide arrows (0.7 x 40 < 0.15 x 200). 100 x 57: 15-wide arrows.
    struct Case { int width; float arrowWidth; };
    for (const auto& c : { Case { 200, 28.0f }, Case { 100, 15.0f } })
    {
        SCOPED_TRACE (c.width);
        // A fresh selector for each width starts at index 0, so the first click wraps back to 2
        // and the second steps forward to 0.
        ui::ChoiceSelector selector ("Pick", { "a", "b", "c" });
        selector.setSize (c.width, 57);

        // Half a pixel inside the left arrow's inner edge still counts as the arrow. The next
        // click is likewise just inside the right arrow.
        selector.mouseDown (uitest::mouseEventAt (selector, { c.arrowWidth - 0.5f, 20.0f }));
        EXPECT_EQ (selector.getIndex(), 2);
        selector.mouseDown (uitest::mouseEventAt (selector, { (float) c.width - c.arrowWidth + 0.5f, 20.0f }));
        EXPECT_EQ (selector.getIndex(), 0);
    }
}

TEST_F (ControlsTest, boundSelectorFollowsAndMovesItsParameter)
{
    ui::ChoiceSelector sound (state, "sourceA", "Sound A");
    auto& p = parameter ("sourceA");
    std::vector<int> reported;
    sound.onChange = [&] (int i) { reported.push_back (i); };

    // A bound selector takes its items from Parameters::sourceNames and starts at the parameter's
    // value, which is 0 here.
    EXPECT_EQ (sound.getItems(), Parameters::sourceNames());
    EXPECT_EQ (sound.getTooltip(), p.getName (64));
    EXPECT_EQ (sound.getIndex(), 0);

    uitest::GestureCounter gestures (p);
    // Stepping back from 0 wraps to 5, the last of six sources. It writes that to the parameter as
    // one gesture.
    sound.step (-1);
    EXPECT_EQ (sound.getIndex(), 5);
    EXPECT_EQ (juce::roundToInt (p.convertFrom0to1 (p.getValue())), 5);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    test::setParameter (processor, "sourceA", 2.0f);
    EXPECT_EQ (sound.getIndex(), 2) << "automation moves the selector";
    // onChange reports both the user's step and the change made from outside.
    EXPECT_EQ (reported, (std::vector<int> { 5, 2 }));

    // A selector made while the parameter is elsewhere shows it at once.
    ui::ChoiceSelector late (state, "sourceA", "Sound A");
    EXPECT_EQ (late.getIndex(), 2);
}

TEST_F (ControlsTest, selectorWithoutItemsDoesNothing)
{
    // An empty list must make every call do nothing, with the index held at 0.
    ui::ChoiceSelector empty ("Nothing", {});
    empty.setSize (120, 57);
    empty.step (+1);
    empty.setIndex (3);
    EXPECT_EQ (empty.getIndex(), 0);
    // Clicking where the left arrow would be and painting must still succeed with no items to
    // show.
    empty.mouseDown (uitest::mouseEventAt (empty, { 2.0f, 20.0f }));
    EXPECT_TRUE (uitest::paintComponent (empty).isValid());
}

TEST_F (ControlsTest, rockerShowsItsStateAndDrivesItsParameter)
{
    ui::RockerSwitch rocker (state, "satOn", "Saturation");
    rocker.setSize (60, 100);
    auto& p = parameter ("satOn");

    // The tooltip is the parameter's name, cut to 64 characters.
    EXPECT_EQ (rocker.getTooltip(), p.getName (64));
    EXPECT_FALSE (rocker.getWantsKeyboardFocus());

    // With this size: the lamp strip is 15.36 high (lamp at its middle) and the plate 37.2 x 63.24,
    // centred at y = 49.18; the rocker's halves centre near y = 36 and y = 62. Probes sit left of
    // the legends.
    const juce::Point<int> lamp { 30, 8 };
    const juce::Point<int> topHalf { 20, 36 };
    const juce::Point<int> bottomHalf { 20, 62 };
    int litRedOn = 0, litRedOff = 0;

    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on ? "on" : "off");
        // The parameter is set from outside, and the switch's toggle state must follow it.
        test::setParameter (processor, "satOn", on ? 1.0f : 0.0f);
        EXPECT_EQ (rocker.getToggleState(), on);

        const auto image = uitest::paintComponent (rocker);
        const float lampBrightness = image.getPixelAt (lamp.x, lamp.y).getBrightness();
        // The lamp is bright (above 0.6) only when the switch is on.
        EXPECT_EQ (lampBrightness > 0.6f, on) << lampBrightness;

        // The half of the state in force (ON on top, OFF below) stands out from the other.
        const auto current = on ? topHalf : bottomHalf;
        const auto other = on ? bottomHalf : topHalf;
        // The half for the state in force is more than 20 red levels redder than the other half.
        EXPECT_GT (image.getPixelAt (current.x, current.y).getRed(), image.getPixelAt (other.x, other.y).getRed() + 20);
        (on ? litRedOn : litRedOff) = image.getPixelAt (current.x, current.y).getRed();
    }

    // Only a switch that is on shows a bright red half: lit reads ON at a glance.
    EXPECT_GT (litRedOn, litRedOff + 60);

    // A synchronous toggle change must write through to the parameter, reading at least 0.5 in its
    // 0..1 form.
    rocker.setToggleState (true, juce::sendNotificationSync);
    EXPECT_GE (p.getValue(), 0.5f) << "a click reaches the parameter";
}

TEST_F (ControlsTest, batSwitchLeversLeanTowardsTheStateInForce)
{
    ui::BatSwitch bat (state, "legato", "Legato", "POLY", "LEGATO");
    bat.setSize (100, 100);
    // The tooltip comes from the parameter's name, as for the other controls.
    EXPECT_EQ (bat.getTooltip(), parameter ("legato").getName (64));

    // Body: A2 = 83, legends 16 high, so centre (50, 49.5) and r = 0.22 x 67 = 14.74.
    const float r = 0.22f * 67.0f;
    const juce::Point<float> centre { 50.0f, 16.0f + 0.5f * 67.0f };
    // Samples 1.9 r to one side of the centre and 0.5 r above it. With r = 14.74 that gives pixel
    // (78, 42) for side +1 and (22, 42) for side −1.
    auto ballAt = [&] (const juce::Image& image, float side)
    {
        return image.getPixelAt (juce::roundToInt (centre.x + side * 1.9f * r), juce::roundToInt (centre.y - 0.5f * r));
    };

    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on ? "on" : "off");
        test::setParameter (processor, "legato", on ? 1.0f : 0.0f);
        const auto image = uitest::paintComponent (bat);
        // The chrome ball shines on one side; the other shows the dark mounting plate.
        EXPECT_GT (ballAt (image, on ? 1.0f : -1.0f).getBrightness(), 0.6f);
        EXPECT_LT (ballAt (image, on ? -1.0f : 1.0f).getBrightness(), 0.3f);
    }
}

TEST (LabelTape, fitsItsTextCentredAndHighlightsInAlarm)
{
    auto tape = [] (const juce::String& text, bool highlighted)
    {
        return uitest::paintInto (200, 15, [&] (juce::Graphics& g)
        {
            // The tape is drawn straight into a 200 × 15 image, with no component around it.
            ui::drawLabelTape (g, { 0.0f, 0.0f, 200.0f, 15.0f }, text, highlighted);
        });
    };

    const auto font = theme::typewriterFont (12.9f);
    const auto image = tape ("Cutoff", false);
    // Row 7 is the middle of the 15-high tape. Its count of opaque pixels gives the tape's width.
    const auto opaque = uitest::countPixels (image, { 0, 7, 200, 1 }, [] (juce::Colour c) { return c.getAlpha() == 0xFF; });
    // The tape is the text's width plus 10 px, within 1.5 px.
    EXPECT_NEAR ((float) opaque, font.getStringWidthFloat ("Cutoff") + 10.0f, 1.5f);
    // 3 px left of where a centred tape would start, the image must still be clear.
    EXPECT_EQ (image.getPixelAt (100 - opaque / 2 - 3, 7).getAlpha(), 0) << "centred";
    EXPECT_TRUE (uitest::isCloseTo (tapeFace (image), colours::paper, 2));
    EXPECT_TRUE (uitest::isCloseTo (tapeFace (tape ("Cutoff", true)), colours::alarm, 2));

    // A long text takes the whole width but a small gap at each side, so neighbours never touch.
    const auto full = tape ("An extremely long label that cannot possibly fit on this tape", false);
    // A text too long to fit fills the row from x = 5 to 194, while x = 2 and x = 197 stay clear.
    // This leaves a gap of a few pixels at each side.
    EXPECT_EQ (full.getPixelAt (5, 7).getAlpha(), 0xFF);
    EXPECT_EQ (full.getPixelAt (194, 7).getAlpha(), 0xFF);
    EXPECT_EQ (full.getPixelAt (2, 7).getAlpha(), 0);
    EXPECT_EQ (full.getPixelAt (197, 3).getAlpha(), 0);
}
