// A page with every widget of the look, painted headless. Setting ZORVANE_UI_GALLERY_DIR writes
// the pictures there as PNG files for looking at.

#include <gtest/gtest.h>

#include "common/TestHelpers.h"
#include "ui/Controls.h"
#include "ui/EditorSnapshot.h"
#include "ui/RetroLookAndFeel.h"
#include "ui/SectionPanel.h"
#include "ui/Theme.h"
#include "ui/UiTestHelpers.h"

namespace
{
    namespace colours = theme::colours;

    // Free-drawn samples: lettering, symbols, bulbs, starbursts, rivets, tapes, menu and tooltip.
    class PrimitivesSheet : public juce::Component
    {
    public:
        // Draws every sample at fixed coordinates inside the 1000x340 area the gallery gives it.
        // Nothing here is asserted, and the gallery test only writes it to an image.
        void paint (juce::Graphics& g) override
        {
            const auto star = juce::String::charToString (theme::symbols::star);
            const auto left = juce::String::charToString (theme::symbols::leftTriangle);
            const auto right = juce::String::charToString (theme::symbols::rightTriangle);

            // The arguments are the face colour and then the shadow colour, the outline thickness,
            // and the shadow offset, as ThemeTests exercises them.
            theme::drawPosterText (g, "IT CAME FROM THE SYNTH!", theme::posterFont (44.0f), { 10.0f, 4.0f, 460.0f, 50.0f },
                                   juce::Justification::centredLeft, colours::alarm, colours::ink, 2.0f, { 3.0f, 3.0f });
            theme::drawPosterText (g, "THE FILM VAULT!", theme::horrorFont (40.0f), { 480.0f, 4.0f, 300.0f, 50.0f },
                                   juce::Justification::centredLeft, colours::blood, colours::ink, 0.0f, { 2.0f, 2.0f });

            g.setColour (colours::ink);
            g.setFont (theme::typewriterFont (18.0f));
            g.drawFittedText (star + " A DRIVE-IN SOUND SPECTACULAR " + star, 10, 56, 460, 22, juce::Justification::centredLeft, 1);
            g.drawFittedText ("A " + left + " MORPH " + right + " B", 480, 56, 200, 22, juce::Justification::centredLeft, 1);
            g.setFont (theme::posterFont (22.0f));
            g.drawFittedText ("Z " + left + "  " + right + " X   " + star + " POSTER " + star, 690, 56, 300, 22,
                              juce::Justification::centredLeft, 1);

            // A grid of 3 colours by 4 levels, with columns 50 apart from x 30 and rows at y 110,
            // 160 and 210.
            const juce::Colour bulbColours[] = { colours::alarm, colours::blood, colours::radioactive };
            const float levels[] = { 0.0f, 0.3f, 0.6f, 1.0f };
            for (int c = 0; c < 3; ++c)
                for (int l = 0; l < 4; ++l)
                    theme::drawBulb (g, { 30.0f + (float) l * 50.0f, 110.0f + (float) c * 50.0f }, 9.0f, bulbColours[c], levels[l]);

            g.setColour (colours::blood);
            // The "NEW!" lettering below is drawn over this starburst.
            g.fillPath (theme::starburst ({ 290.0f, 160.0f }, 25.0f, 55.0f, 12, 0.0f));
            theme::drawPosterText (g, "NEW!", theme::posterFont (30.0f), { 255.0f, 140.0f, 70.0f, 40.0f },
                                   juce::Justification::centred, colours::alarm, colours::ink, 1.5f, { 1.5f, 1.5f });
            g.setColour (colours::alarm);
            g.fillPath (theme::starburst ({ 390.0f, 160.0f }, 8.0f, 22.0f, 5, 0.0f));

            for (int i = 0; i < 4; ++i)
                theme::drawRivet (g, { 440.0f + (float) i * 20.0f, 110.0f }, 3.0f + (float) i);

            ui::drawLabelTape (g, { 430.0f, 140.0f, 120.0f, 15.0f }, "Cutoff", false);
            ui::drawLabelTape (g, { 430.0f, 165.0f, 120.0f, 15.0f }, "18000 Hz", true);
            // A label far wider than its 60-pixel tape shows how overflow looks.
            ui::drawLabelTape (g, { 430.0f, 190.0f, 60.0f, 15.0f }, "A label far too long for it", false);

            // A pop-up menu and a tooltip as the look-and-feel draws them.
            RetroLookAndFeel lookAndFeel;
            // Five rows of 24 pixels plus 4 pixels of margin, with the first row starting at y 2.
            const juce::Rectangle<int> menu { 580, 90, 200, 5 * 24 + 4 };
            {
                // Restores the origin and clip when the block ends, so the tooltip is placed from
                // the sheet's own origin.
                juce::Graphics::ScopedSaveState state (g);
                g.setOrigin (menu.getPosition());
                g.reduceClipRegion (menu.withZeroOrigin());
                lookAndFeel.drawPopupMenuBackground (g, menu.getWidth(), menu.getHeight());
                const char* items[] = { "Theremin", "Flying Saucer", "", "Monster Roar", "Atmosphere" };
                for (int i = 0; i < 5; ++i)
                {
                    const juce::Rectangle<int> item { 0, 2 + i * 24, menu.getWidth(), 24 };
                    // The empty item becomes a separator, the last item is inactive, item 3 is
                    // highlighted and item 1 is ticked.
                    lookAndFeel.drawPopupMenuItem (g, item, juce::String (items[i]).isEmpty(), i != 4, i == 3, i == 1,
                                                   false, items[i], {}, nullptr, nullptr);
                }
            }
            {
                juce::Graphics::ScopedSaveState state (g);
                g.setOrigin ({ 800, 100 });
                g.reduceClipRegion (0, 0, 190, 24);
                lookAndFeel.drawTooltip (g, "Cutoff  (double-click to reset)", 190, 24);
            }
        }
    };

    // Every control and panel style on poster paper.
    class Gallery : public juce::Component
    {
    public:
        // Each control binds to a parameter ID in the state, so the state must hold every ID named
        // here.
        explicit Gallery (juce::AudioProcessorValueTreeState& state)
            : knobLow (state, "filterCutoff", "Cutoff", ui::ParamSlider::Style::knob),
              knobMid (state, "filterResonance", "Resonance", ui::ParamSlider::Style::knob),
              knobHigh (state, "masterLevel", "Master", ui::ParamSlider::Style::knob),
              vertical (state, "ampSustain", "Sustain", ui::ParamSlider::Style::verticalFader),
              vertical2 (state, "ampAttack", "Attack", ui::ParamSlider::Style::verticalFader),
              horizontal (state, "morph", juce::String::fromUTF8 ("A \u25c0 MORPH \u25b6 B"), ui::ParamSlider::Style::horizontalFader),
              rockerOn (state, "satOn", "Saturation"),
              rockerOff (state, "echoOn", "Echo"),
              batOn (state, "legato", "Legato", "RETRIG", "LEGATO"),
              batOff (state, "springOn", "Spring", "OFF", "ON"),
              sound (state, "sourceA", "Sound A"),
              zoom ("Zoom", { "75%", "100%", "125%", "150%" }),
              bloodPanel ("THE SOUND TYPE!", "", SectionPanel::Style::blood),
              alarmPanel ("THE FILTER!", "sweeps & resonance", SectionPanel::Style::alarm),
              radioPanel ("THE PLAYING STYLE!", "3 voices playing", SectionPanel::Style::radio),
              plainPanel ("", "", SectionPanel::Style::blood)
        {
            // Children inherit this look unless they set their own.
            setLookAndFeel (&lookAndFeel);

            // Panels are added first so they sit behind the controls placed over them.
            for (auto* panel : { &bloodPanel, &alarmPanel, &radioPanel, &plainPanel })
                addAndMakeVisible (panel);
            for (juce::Component* c : std::initializer_list<juce::Component*> { &knobLow, &knobMid, &knobHigh, &vertical, &vertical2, &horizontal,
                                        &rockerOn, &rockerOff, &batOn, &batOff, &sound, &zoom, &sheet })
                addAndMakeVisible (c);

            // Index 1 is the "100%" entry.
            zoom.setIndex (1);
            // setSize triggers resized, which lays out every child.
            setSize (1000, 640);
        }

        // Clearing the look here means no component still refers to it when the lookAndFeel member
        // is destroyed.
        ~Gallery() override { setLookAndFeel (nullptr); }

        void paint (juce::Graphics& g) override { g.fillAll (colours::paper); }

        void resized() override
        {
            // Each row of controls sits inside its panel's rectangle. The plain panel is a strip
            // across the width, and the sheet takes the lower 340 pixels.
            bloodPanel.setBounds (10, 10, 330, 200);
            knobLow.setBounds (30, 50, 80, 100);
            knobMid.setBounds (130, 50, 80, 100);
            knobHigh.setBounds (230, 50, 80, 100);
            horizontal.setBounds (30, 155, 280, 45);

            alarmPanel.setBounds (350, 10, 330, 200);
            vertical.setBounds (370, 45, 60, 155);
            vertical2.setBounds (440, 45, 60, 155);
            sound.setBounds (510, 60, 160, 57);
            zoom.setBounds (510, 130, 160, 57);

            radioPanel.setBounds (690, 10, 300, 200);
            rockerOn.setBounds (705, 45, 60, 100);
            rockerOff.setBounds (770, 45, 60, 100);
            batOn.setBounds (835, 45, 70, 100);
            batOff.setBounds (910, 45, 70, 100);

            plainPanel.setBounds (10, 220, 980, 70);
            sheet.setBounds (0, 300, 1000, 340);
        }

        RetroLookAndFeel lookAndFeel;
        ui::ParamSlider knobLow, knobMid, knobHigh, vertical, vertical2, horizontal;
        ui::RockerSwitch rockerOn, rockerOff;
        ui::BatSwitch batOn, batOff;
        ui::ChoiceSelector sound, zoom;
        SectionPanel bloodPanel, alarmPanel, radioPanel, plainPanel;
        PrimitivesSheet sheet;
    };

    void writeForViewing (const juce::Image& image, const juce::String& name)
    {
        // With no folder set, nothing is written and the test still passes. A failed write fails
        // the test.
        const auto folder = juce::SystemStats::getEnvironmentVariable ("ZORVANE_UI_GALLERY_DIR", {});
        if (folder.isNotEmpty())
            EXPECT_TRUE (ui::writePng (image, juce::File (folder).getChildFile (name)));
    }
}

TEST (WidgetGallery, everyWidgetPaintsItsCell)
{
    // The settings put some controls at non-default values and leave two switches off, so on and
    // off states appear side by side.
    ZorvaneAudioProcessor processor;
    test::setParameter (processor, "filterCutoff", 20.0f);
    test::setParameter (processor, "filterResonance", 0.5f);
    test::setParameter (processor, "masterLevel", 6.0f);
    test::setParameter (processor, "ampSustain", 0.7f);
    test::setParameter (processor, "morph", 0.35f);
    test::setParameter (processor, "echoOn", 0.0f);
    test::setParameter (processor, "springOn", 0.0f);
    test::setParameter (processor, "sourceA", 3.0f);

    Gallery gallery (processor.getState());

    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = uitest::paintComponent (gallery, scale);
        // A 1000-pixel gallery snapshot must be 2000 pixels wide at scale 2.
        ASSERT_EQ (image.getWidth(), juce::roundToInt (1000 * scale));

        // Each control's cell holds more than plain paper or plain plate.
        for (auto* child : gallery.getChildren())
        {
            // Only controls are checked. dynamic_cast picks out the panels, which can be mostly
            // plain plate.
            if (child == &gallery.sheet || dynamic_cast<SectionPanel*> (child) != nullptr)
                continue;

            const auto cell = uitest::paintComponent (*child, scale);
            // Uses the same threshold as uitest::isInked.
            const int painted = uitest::countPixels (cell, cell.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0x80; });
            // More than 5% of the cell must be painted. For an 80x100 knob at scale 1, that is
            // more than 400 pixels.
            EXPECT_GT (painted, cell.getWidth() * cell.getHeight() / 20) << child->getName();
        }

        writeForViewing (image, "widgets@" + juce::String (juce::roundToInt (scale)) + "x.png");
    }

    // The whole editor, every page, as a window of its default size would show it, and the
    // first page at the largest size.
    for (int page = 0; page < 4; ++page)
        writeForViewing (ui::renderEditorSnapshot (processor, 1000, page), "editor-page" + juce::String (page + 1) + ".png");
    writeForViewing (ui::renderEditorSnapshot (processor, 1600), "editor-1600.png");
}
