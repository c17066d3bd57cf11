/*
 * Tests the sound, effects, shape and booth pages of the poster. Each page is built on a
 * processor's parameter state through PageRig and laid out at 992 by 314. The tests then check
 * panel captions, styles, column counts, exact bounds and where controls sit in each panel's grid.
 * Source panels are rebuilt from the sourceA and sourceB parameters, so tests change those
 * parameters and use SafePointer to see which widgets survive. Other tests check that every
 * parameter has a widget, that two widgets sharing a parameter follow each other, and that the
 * booth page reports switch and zoom changes through its callbacks.
 */
#include <gtest/gtest.h>

#include "common/TestHelpers.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "plugin/Parameters.h"
#include "ui/Pages.h"
#include "ui/UiTestHelpers.h"

namespace
{
    using Style = SectionPanel::Style;

    // A processor and a page laid out at the poster's page size.
    template <typename Page>
    struct PageRig
    {
        // Extra arguments after the state are forwarded to the page constructor, for pages that
        // take more than the state.
        template <typename... Extra>
        explicit PageRig (Extra... extra) : page (processor.getState(), extra...)
        {
            // 992 by 314 at (4, 162) is the page area that the panel bounds below are measured in.
            page.setBounds (4, 162, 992, 314);
        }

        // Declared before page so it is constructed first: the page's initialiser reads
        // processor.getState().
        ZorvaneAudioProcessor processor;
        Page page;
    };

    ui::ParamSlider* sliderAt (ui::ControlPanel& panel, int index)
    {
        // Null when the control at that index is not a ParamSlider, e.g. a rocker switch or a
        // selector.
        return dynamic_cast<ui::ParamSlider*> (panel.getControl (index));
    }

    bool isKnob (juce::Component* c)
    {
        auto* slider = dynamic_cast<ui::ParamSlider*> (c);
        return slider != nullptr && slider->getStyle() == ui::ParamSlider::Style::knob;
    }

    bool isVerticalFader (juce::Component* c)
    {
        auto* slider = dynamic_cast<ui::ParamSlider*> (c);
        return slider != nullptr && slider->getStyle() == ui::ParamSlider::Style::verticalFader;
    }
}

TEST (SourcePanel, showsTheControlsOfEachSource)
{
    PageRig<ui::SoundsPage> rig;
    auto& panel = rig.page.getSourcePanelA();

    struct Case { float source; const char* caption; Style style; int columns; int controls; };
    // The sourceA value is the source index 0 to 5; each source fixes the caption, style, column
    // count and number of controls.
    const Case cases[] = {
        { 0.0f, "THE THEREMIN!", Style::alarm, 3, 6 },
        { 1.0f, "THE FLYING SAUCER!", Style::radio, 3, 5 },
        { 2.0f, "THE RADIOPHONIC LAB!", Style::alarm, 2, 4 },
        { 3.0f, "THE VOZAVIV SECTION!", Style::blood, 3, 5 },
        { 4.0f, "THE HAUNTED ORGAN!", Style::alarm, 4, 7 },
        { 5.0f, "THE ATMOSPHERE!", Style::radio, 4, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.caption);
        test::setParameter (rig.processor, "sourceA", c.source);
        EXPECT_EQ (panel.getSourceIndex(), (int) c.source);
        EXPECT_EQ (panel.getCaption(), c.caption);
        EXPECT_EQ (panel.getSubCaption(), "SOUND A");
        EXPECT_EQ (panel.getStyle(), c.style);
        EXPECT_EQ (panel.getColumns(), c.columns);
        EXPECT_EQ (panel.getNumControls(), c.controls);

        for (int i = 0; i < panel.getNumControls(); ++i)
        {
            EXPECT_EQ (panel.getControl (i)->getParentComponent(), &panel);
            EXPECT_TRUE (panel.getControl (i)->isVisible());
            // Every rebuilt control must be parented to the panel, visible and laid out with a
            // non-empty size.
            EXPECT_FALSE (panel.getControl (i)->getBounds().isEmpty()) << i;
        }
    }
}

TEST (SourcePanel, switchingToTheOrganLaysOutFourFadersOverThreeKnobs)
{
    PageRig<ui::SoundsPage> rig;
    auto& panel = rig.page.getSourcePanelA();
    // Index 4 selects the organ, whose seven controls are four faders followed by three knobs.
    test::setParameter (rig.processor, "sourceA", 4.0f);

    ASSERT_EQ (panel.getNumControls(), 7);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (isVerticalFader (panel.getControl (i))) << i;
    for (int i = 4; i < 7; ++i)
        EXPECT_TRUE (isKnob (panel.getControl (i))) << i;

    // Two rows of a four-column grid: the faders across the top, the knobs below from the left.
    const int top = panel.getControl (0)->getY();
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ (panel.getControl (i)->getY(), top);
    // The knobs start below the faders' bottom edge and fill columns from the left, so control 4
    // lines up with control 0 and control 6 with control 2.
    EXPECT_GT (panel.getControl (4)->getY(), panel.getControl (0)->getBottom() - 1);
    EXPECT_EQ (panel.getControl (4)->getX(), panel.getControl (0)->getX());
    EXPECT_EQ (panel.getControl (6)->getX(), panel.getControl (2)->getX());

    // Inside the grid area below the banner, with the 3-pixel margins.
    const auto grid = ui::ControlPanel::gridArea (panel.getWidth(), panel.getHeight());
    EXPECT_EQ (panel.getControl (0)->getX(), grid.getX() + 3);
    EXPECT_EQ (panel.getControl (0)->getY(), grid.getY() + 3);
    EXPECT_NEAR (panel.getControl (3)->getRight(), grid.getRight() - 3, 1);
}

TEST (SourcePanel, aSourceChangeRebuildsOnlyItsOwnPanel)
{
    PageRig<ui::SoundsPage> rig;
    auto& panelA = rig.page.getSourcePanelA();
    auto& panelB = rig.page.getSourcePanelB();
    EXPECT_EQ (panelB.getCaption(), "THE FLYING SAUCER!") << "Sound B starts on its default";

    // A SafePointer turns null when its component is deleted, which shows whether a panel rebuilt
    // its widgets.
    const juce::Component::SafePointer<juce::Component> firstOfA (panelA.getControl (0));
    const juce::Component::SafePointer<juce::Component> firstOfB (panelB.getControl (0));

    // A preset load reaches the panel the way a host write does: through the parameter.
    test::setParameter (rig.processor, "sourceB", 5.0f);
    EXPECT_EQ (panelB.getCaption(), "THE ATMOSPHERE!");
    EXPECT_EQ (panelB.getSubCaption(), "SOUND B");
    EXPECT_EQ (firstOfB.getComponent(), nullptr) << "Sound B's old widgets are gone";
    EXPECT_NE (firstOfA.getComponent(), nullptr) << "Sound A's widgets were left alone";
    EXPECT_EQ (panelA.getControl (0), firstOfA.getComponent());

    // Setting the same source again keeps the widgets too.
    const juce::Component::SafePointer<juce::Component> atmosphereFirst (panelB.getControl (0));
    // Writing the value already selected must not rebuild, so the pointer taken after the first
    // change still lives.
    test::setParameter (rig.processor, "sourceB", 5.0f);
    EXPECT_NE (atmosphereFirst.getComponent(), nullptr);

    // The page's own selector drives it too.
    auto* selectorA = dynamic_cast<ui::ChoiceSelector*> (rig.page.getSoundTypePanel().getControl (0));
    ASSERT_NE (selectorA, nullptr);
    // One step up from index 0 selects index 1, the flying saucer in radio style, through the same
    // parameter path as a host write.
    selectorA->step (+1);
    EXPECT_EQ (panelA.getCaption(), "THE FLYING SAUCER!");
    EXPECT_EQ (panelA.getStyle(), Style::radio);
}

TEST (SourcePanel, aPanelTooSmallForItsInsetStillBuildsItsControls)
{
    ZorvaneAudioProcessor processor;
    ui::SourcePanel panel (processor.getState(), "sourceA", "SOUND A");

    // With width 0 or too narrow for the inset there is no room, yet the default source's six
    // controls are still created, each at zero width.
    for (const auto size : { juce::Point<int> (20, 40), juce::Point<int> (0, 0), juce::Point<int> (29, 300) })
    {
        panel.setSize (size.x, size.y);
        EXPECT_EQ (panel.getNumControls(), 6);
        for (int i = 0; i < panel.getNumControls(); ++i)
            EXPECT_EQ (panel.getControl (i)->getWidth(), 0);
        uitest::paintComponent (panel); // paints without failing
    }
}

TEST (ControlPanel, theWowPanelFillsThreeFifthsOfOneRow)
{
    PageRig<ui::EffectsPage> rig;
    auto& wow = rig.page.getPanel (4);
    ASSERT_EQ (wow.getCaption(), "WOW & FLUTTER!");
    ASSERT_EQ (wow.getNumControls(), 3);
    EXPECT_EQ (wow.getColumns(), 5);

    // The wow panel splits its grid into five columns but holds three controls, so they fill the
    // first three cells of a single row.
    const auto grid = ui::ControlPanel::gridArea (wow.getWidth(), wow.getHeight());
    const float cell = (float) grid.getWidth() / 5.0f;
    // Each control is its cell minus a 3-pixel margin on both sides, hence cell - 6, and the third
    // ends three cells from the grid's left minus 3.
    EXPECT_NEAR (wow.getControl (0)->getWidth(), cell - 6.0f, 1.0f);
    EXPECT_NEAR (wow.getControl (2)->getRight(), grid.getX() + 3.0f * cell - 3.0f, 1.0f);
    EXPECT_EQ (wow.getControl (2)->getY(), wow.getControl (0)->getY());
    EXPECT_NEAR (wow.getControl (0)->getHeight(), grid.getHeight() - 6, 1) << "a single row";
}

TEST (Pages, panelsHaveTheirCaptionsStylesAndFirstControls)
{
    PageRig<ui::EffectsPage> effects;
    struct Case { int index; const char* caption; const char* sub; Style style; };
    for (const auto& c : { Case { 0, "SATURATION!", "tube drive", Style::blood }, Case { 1, "AM RADIO!", "old speaker", Style::alarm },
                           Case { 2, "TAPE ECHO!", "worn tape", Style::radio }, Case { 3, "SPRING REVERB!", "boing", Style::radio },
                           Case { 4, "WOW & FLUTTER!", "tired tape", Style::alarm }, Case { 5, "FILM AGING!", "worn print", Style::blood } })
    {
        auto& panel = effects.page.getPanel (c.index);
        EXPECT_EQ (panel.getCaption(), c.caption);
        EXPECT_EQ (panel.getSubCaption(), c.sub);
        EXPECT_EQ (panel.getStyle(), c.style);
        auto* power = dynamic_cast<ui::RockerSwitch*> (panel.getControl (0));
        ASSERT_NE (power, nullptr) << c.caption;
        EXPECT_EQ (power->getButtonText(), "Power");
    }

    // Two rows of three: the bottom one in thirds, the top one shared by columns, so the tape
    // echo's six controls are as wide as the five of its neighbours.
    EXPECT_EQ (effects.page.getPanel (0).getBounds(), juce::Rectangle<int> (0, 0, 310, 157));
    // Top row widths are 310 + 310 + 372 = 992; the tape echo's 372 over six columns and
    // saturation's 310 over five both give 62-pixel cells, which the width check below relies on.
    EXPECT_EQ (effects.page.getPanel (1).getBounds(), juce::Rectangle<int> (310, 0, 310, 157));
    EXPECT_EQ (effects.page.getPanel (2).getBounds(), juce::Rectangle<int> (620, 0, 372, 157));
    EXPECT_EQ (effects.page.getPanel (2).getColumns(), 6);
    EXPECT_NEAR (effects.page.getPanel (2).getControl (5)->getWidth(), effects.page.getPanel (0).getControl (4)->getWidth(), 1);
    // Panels are 157 high, half of 314, and the bottom row is in thirds, 992 / 3 rounded down to
    // 330, so panel 4 starts at (330, 157).
    EXPECT_EQ (effects.page.getPanel (4).getBounds(), juce::Rectangle<int> (330, 157, 330, 157));

    PageRig<ui::ShapePage> shape;
    const char* shapeCaptions[] = { "PITCH & VIBRATO!", "THE FILTER!", "FILTER ENV", "AMP ENV" };
    const int shapeColumns[] = { 3, 3, 4, 4 };
    for (int i = 0; i < ui::ShapePage::numPanels; ++i)
    {
        EXPECT_EQ (shape.page.getPanel (i).getCaption(), shapeCaptions[i]);
        EXPECT_EQ (shape.page.getPanel (i).getColumns(), shapeColumns[i]);
    }
    EXPECT_EQ (shape.page.getPanel (0).getBounds(), juce::Rectangle<int> (0, 0, 288, 314));
    EXPECT_EQ (shape.page.getPanel (1).getBounds(), juce::Rectangle<int> (288, 0, 288, 314));
    // Panel 2 takes the remaining 992 - 288 - 288 - 208 = 208 pixels, from x 576.
    EXPECT_EQ (shape.page.getPanel (3).getBounds(), juce::Rectangle<int> (784, 0, 208, 314));
    EXPECT_TRUE (isVerticalFader (shape.page.getPanel (3).getControl (0)));

    PageRig<ui::SoundsPage> sounds;
    // The sound type panel takes 248 and each source panel 372: 248 + 372 + 372 = 992.
    EXPECT_EQ (sounds.page.getSoundTypePanel().getBounds(), juce::Rectangle<int> (0, 0, 248, 314));
    EXPECT_EQ (sounds.page.getSourcePanelA().getBounds(), juce::Rectangle<int> (248, 0, 372, 314));
    EXPECT_EQ (sounds.page.getSourcePanelB().getBounds(), juce::Rectangle<int> (620, 0, 372, 314));
    auto* morph = sliderAt (sounds.page.getSoundTypePanel(), 2);
    ASSERT_NE (morph, nullptr);
    EXPECT_EQ (morph->getStyle(), ui::ParamSlider::Style::horizontalFader);
    EXPECT_EQ (morph->getTapeText(), juce::String::fromUTF8 ("A \xe2\x97\x80 MORPH \xe2\x96\xb6 B"));
}

TEST (Pages, everyParameterCanBeReachedFromThePoster)
{
    ZorvaneAudioProcessor processor;
    // The check runs both ways: every processor parameter must be in a page's list or be the
    // master level, and every listed ID must name a real parameter.
    auto reachable = ui::allPageParameterIDs();
    reachable.add ("masterLevel"); // the master knob beside the keyboard

    juce::StringArray all;
    // Only parameters with an ID are collected; the count check then fails if any parameter lacks
    // one.
    for (auto* parameter : processor.getParameters())
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            all.add (withID->getParameterID());

    EXPECT_EQ (all.size(), Parameters::numParameters);
    for (const auto& id : all)
        EXPECT_TRUE (reachable.contains (id)) << id << " has no widget";
    for (const auto& id : reachable)
        EXPECT_TRUE (all.contains (id)) << id << " names no parameter";
}

TEST (Pages, twoWidgetsOnOneParameterMoveTogether)
{
    ZorvaneAudioProcessor processor;
    ui::SoundsPage sounds (processor.getState());
    ui::BoothPage booth (processor.getState(), true, 1);
    sounds.setBounds (0, 0, 992, 314);
    booth.setBounds (0, 0, 992, 314);

    auto* thereminGlide = sliderAt (sounds.getSourcePanelA(), 1);
    auto* boothGlide = sliderAt (booth.getPlayingStylePanel(), 3);
    ASSERT_NE (thereminGlide, nullptr);
    ASSERT_NE (boothGlide, nullptr);

    // sendNotificationSync pushes the value into the parameter at once, so it can be read back
    // straight away; the normalised value is converted to its real range for the comparison.
    boothGlide->getSlider().setValue (900.0, juce::sendNotificationSync);
    EXPECT_NEAR (test::parameter (processor, "glideTime").convertFrom0to1 (test::parameter (processor, "glideTime").getValue()), 900.0f, 0.5f);
    test::pumpMessages (30); // the other attachment hears of it on the message loop
    EXPECT_NEAR (thereminGlide->getSlider().getValue(), 900.0, 0.5);
}

TEST (BoothPage, switchAndZoomSelectorReportToTheirOwner)
{
    ZorvaneAudioProcessor processor;
    // Animation off and zoom index 7, which is past the four levels and is shown as the last,
    // index 3.
    ui::BoothPage booth (processor.getState(), false, 7);
    booth.setBounds (4, 162, 992, 314);

    EXPECT_FALSE (booth.getAnimationSwitch().getToggleState());
    EXPECT_EQ (booth.getZoomSelector().getIndex(), 3) << "an index past the list shows the last level";
    EXPECT_FALSE (booth.getAnimationSwitch().getWantsKeyboardFocus());
    EXPECT_FALSE (booth.getZoomSelector().getWantsKeyboardFocus());

    std::vector<bool> animation;
    std::vector<int> zooms;

    // Unset callbacks are skipped.
    booth.getZoomSelector().step (+1);
    // A step up from the last level wraps to index 0; with no callbacks set yet, nothing is
    // recorded.
    EXPECT_EQ (booth.getZoomSelector().getIndex(), 0);

    booth.onAnimationChanged = [&animation] (bool on) { animation.push_back (on); };
    booth.onZoomChanged = [&zooms] (int index) { zooms.push_back (index); };

    booth.getAnimationSwitch().triggerClick();
    // triggerClick delivers the click through the message loop, so messages are pumped before the
    // switch's callback can have run.
    test::pumpMessages (30);
    // From index 0: up to 1, down to 0, then down again wraps to 3, giving the recorded 1, 0, 3.
    booth.getZoomSelector().step (+1);
    booth.getZoomSelector().step (-1);
    booth.getZoomSelector().step (-1);

    EXPECT_EQ (animation, (std::vector<bool> { true }));
    EXPECT_EQ (zooms, (std::vector<int> { 1, 0, 3 }));

    // The booth's own widgets sit inside its panel's grid area.
    const auto& panel = booth.getBoothPanel();
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 157, 992, 157));
    // The switch ends at 18 + 82 = 100, the zoom selector starts 10 pixels later at 110, and the
    // help card takes the rest from 282.
    EXPECT_EQ (booth.getAnimationSwitch().getBounds(), juce::Rectangle<int> (18, 48, 82, 91));
    EXPECT_EQ (booth.getZoomSelector().getBounds(), juce::Rectangle<int> (110, 48, 158, 91));
    EXPECT_EQ (booth.getHelpCard().getBounds(), juce::Rectangle<int> (282, 46, 686, 95));
}

TEST (BoothPage, helpCardPrintsItsCrib)
{
    ui::BoothPage::HelpCard card;
    card.setSize (686, 95);
    const auto image = uitest::paintComponent (card);

    const auto isBlood = [] (juce::Colour c) { return uitest::isCloseTo (c, theme::colours::blood, 30); };
    const auto isInk = [] (juce::Colour c) { return uitest::isCloseTo (c, theme::colours::ink, 40); };
    // Text is checked by counting pixels near the theme colours: blood red in the title strip and
    // dark ink in the body strip.
    EXPECT_GT (uitest::countPixels (image, { 12, 6, 300, 20 }, isBlood), 100) << "the title";
    EXPECT_GT (uitest::countPixels (image, { 12, 26, 660, 60 }, isInk), 500) << "the body";
    // body is a static string, so the crib's wording is checked without painting.
    EXPECT_TRUE (juce::String (ui::BoothPage::HelpCard::body).contains ("Z / X = octave down / up"));
}
