/*
 * Paints the editor's controls in a retro style on top of JUCE's LookAndFeel_V4. Rotary sliders
 * become knobs drawn in three layers: scale ticks, a grooved body, then a brass pointer. Linear
 * sliders become faders. faderGeometry works out their slot, fill and cap rectangles once, and
 * both the slot painter and the cap painter read them. Popup menus and tooltips are drawn as ink
 * on paper. The helpers in the anonymous namespace keep no state; each call is given the centre,
 * radius or rectangles it needs. The order of the calls decides which layer covers which.
 */
#include "ui/RetroLookAndFeel.h"

#include "ui/Theme.h"

#include <cmath>

namespace
{
    namespace colours = theme::colours;

    // Eleven ticks split a scale into ten equal steps. Both the knob scale and the fader ruler use
    // this count, and isMajorTick assumes the indices run from 0 to 10.
    constexpr int numScaleTicks = 11;

    // The two ends and the middle count as major ticks, which are drawn longer and thicker. This
    // only lines up with numScaleTicks being 11.
    bool isMajorTick (int index) { return index == 0 || index == 5 || index == 10; }

    // A point at angle a (clockwise from 12 o'clock) and radius q around c.
    juce::Point<float> polar (juce::Point<float> c, float q, float a)
    {
        // Sine gives x and minus cosine gives y because screen y grows downward. With c = (0, 0)
        // and q = 10, a = 0 gives (0, -10), straight up, and a = pi/2 gives (10, 0), to the right.
        return { c.x + q * std::sin (a), c.y - q * std::cos (a) };
    }

    void fillDisc (juce::Graphics& g, juce::Point<float> c, float radius)
    {
        // fillEllipse takes a bounding box, so the disc's top-left corner is the centre minus the
        // radius, and each side is twice the radius.
        g.fillEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius);
    }

    void paintKnobScale (juce::Graphics& g, juce::Point<float> c, float r, float start, float end)
    {
        g.setColour (colours::paper.withAlpha ((juce::uint8) 0xD9));

        for (int i = 0; i < numScaleTicks; ++i)
        {
            // The ticks are spread evenly from start to end, both ends included. With 11 ticks, i
            // = 5 falls exactly halfway between the rotary start and end angles.
            const float a = start + (float) i * (end - start) / (float) (numScaleTicks - 1);
            const bool major = isMajorTick (i);
            // Every tick ends at 0.97 r. Major ticks start further in and are drawn wider. At r =
            // 50, a major tick runs from 40 to 48.5 px and a minor one from 42 to 48.5 px.
            g.drawLine ({ polar (c, (major ? 0.80f : 0.84f) * r, a), polar (c, 0.97f * r, a) },
                        (major ? 0.06f : 0.035f) * r);
        }
    }

    void paintKnobBody (juce::Graphics& g, juce::Point<float> c, float k, float valueAngle)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
        // The drop shadow comes first. It is the same disc moved down and right by a fraction of
        // k, so it scales with the knob and only shows on that side once the body covers it.
        fillDisc (g, c.translated (0.1f * k, 0.16f * k), k);

        // The final true makes this gradient radial. Its centre sits up and to the left of the
        // knob, so the body is lightest there and darkens towards the lower right.
        g.setGradientFill (juce::ColourGradient (colours::bakeliteHi, c.x - 0.5f * k, c.y - 0.6f * k,
                                                 colours::bakelite, c.x + 0.7f * k, c.y + 0.8f * k, true));
        fillDisc (g, c, k);

        // The grooves are lit from one fixed side, so they shimmer as the knob turns.
        constexpr int numGrooves = 24;
        for (int j = 0; j < numGrooves; ++j)
        {
            // The 24 grooves are spaced evenly around a full turn and offset by valueAngle, so
            // they turn with the value.
            const float a = valueAngle + (float) j * juce::MathConstants<float>::twoPi / (float) numGrooves;
            // Brightness depends on each groove's absolute angle, not its index. Alpha runs from
            // 0.04 where cos(a + 0.8) is -1 up to 0.16 where it is +1, so the bright side stays
            // put while the grooves move through it.
            const float alpha = (0.5f + 0.5f * std::cos (a + 0.8f)) * 0.12f + 0.04f;
            g.setColour (juce::Colours::white.withAlpha (alpha));
            // The grooves fill a ring from 0.8 k to 0.98 k, outside the centre cap drawn next.
            g.drawLine ({ polar (c, 0.8f * k, a), polar (c, 0.98f * k, a) }, 0.06f * k);
        }

        // The centre cap's radius m is 0.68 of the body radius. This keeps it inside the groove
        // ring, which starts at 0.8 k.
        const float m = 0.68f * k;
        // The false makes this gradient linear, running diagonally from the upper left to the
        // lower right. The highlight and shadow are pushed further apart than on the body.
        g.setGradientFill (juce::ColourGradient (colours::bakeliteHi.brighter (0.25f), c.x - 0.6f * m, c.y - 0.7f * m,
                                                 colours::bakelite.darker (0.3f), c.x + 0.6f * m, c.y + 0.7f * m, false));
        fillDisc (g, c, m);

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2E));
        g.drawEllipse (c.x - m, c.y - m, 2.0f * m, 2.0f * m, 0.03f * k);

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x38));
        // A small ellipse in the cap's upper left, 0.7 m wide and 0.45 m tall, acts as a
        // reflection.
        g.fillEllipse (c.x - 0.65f * m, c.y - 0.75f * m, 0.7f * m, 0.45f * m);
    }

    void paintKnobPointer (juce::Graphics& g, juce::Point<float> c, float k, float valueAngle)
    {
        const float width = 0.13f * k;
        juce::Path bar;
        // The bar is built pointing straight up, from 0.98 k (just inside the rim) down to 0.36 k
        // from the centre. Its corner radius is half its width, which rounds both ends fully. It
        // is then rotated about c by valueAngle, using the same angle convention as polar.
        bar.addRoundedRectangle (c.x - 0.5f * width, c.y - 0.98f * k, width, 0.62f * k, 0.5f * width);
        bar.applyTransform (juce::AffineTransform::rotation (valueAngle, c.x, c.y));

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
        // The shadow reuses the already-rotated path with a fixed offset added afterwards. It
        // therefore always falls down and to the right, whatever angle the knob is at.
        g.fillPath (bar, juce::AffineTransform::translation (0.04f * k, 0.06f * k));

        // The gradient spans the whole knob box rather than the bar, so the pointer's shade
        // changes as it turns.
        g.setGradientFill (juce::ColourGradient (colours::brass.brighter (0.5f), c.x - k, c.y - k,
                                                 colours::brass.darker (0.5f), c.x + k, c.y + k, false));
        g.fillPath (bar);
    }

    // Where the parts of a fader lie, for either orientation.
    struct FaderGeometry
    {
        // This is copied from the slider style, so the painters can pick an axis without seeing
        // the style.
        bool vertical;
        // The full-length groove, t thick, centred across the bounds and running their whole
        // length.
        juce::Rectangle<float> slot;
        // The lit part of the slot, set in by e on all sides. It runs from the thumb to the bottom
        // when vertical, and from the left end to the thumb when horizontal.
        juce::Rectangle<float> fill;
        // The thumb, centred on sliderPos along the travel and on the centre of the bounds across
        // it.
        juce::Rectangle<float> cap;
    };

    // sliderPos is a pixel coordinate along the travel, y for vertical and x for horizontal, as
    // JUCE passes it for linear sliders.
    FaderGeometry faderGeometry (juce::Rectangle<float> bounds, float sliderPos, bool vertical)
    {
        FaderGeometry f { vertical, {}, {}, {} };

        if (vertical)
        {
            // Slot thickness t is 16 % of the cross dimension, and the fill inset e is a quarter
            // of t. A 50 px wide fader gets t = 8 and e = 2.
            const float t = 0.16f * bounds.getWidth();
            const float e = 0.25f * t;
            f.slot = { bounds.getCentreX() - 0.5f * t, bounds.getY(), t, bounds.getHeight() };
            // jmax stops the fill size going negative when the thumb lies beyond the slot's bottom
            // inset, or when the slot is thinner than two insets.
            f.fill = { f.slot.getX() + e, sliderPos, juce::jmax (0.0f, t - 2.0f * e),
                       juce::jmax (0.0f, f.slot.getBottom() - e - sliderPos) };
            const float capWidth = 0.78f * bounds.getWidth();
            // Along the travel the cap is 0.42 of its width, but never less than 8 px. A 50 px
            // wide fader gets a cap of 39 by 16.38.
            const float capHeight = juce::jmax (8.0f, 0.42f * capWidth);
            f.cap = juce::Rectangle<float> (capWidth, capHeight).withCentre ({ bounds.getCentreX(), sliderPos });
        }
        else
        {
            const float t = 0.16f * bounds.getHeight();
            const float e = 0.25f * t;
            f.slot = { bounds.getX(), bounds.getCentreY() - 0.5f * t, bounds.getWidth(), t };
            // The fill starts at the slot's left inset and stops at the thumb, so it grows as the
            // value rises.
            f.fill = { f.slot.getX() + e, f.slot.getY() + e, juce::jmax (0.0f, sliderPos - (f.slot.getX() + e)),
                       juce::jmax (0.0f, t - 2.0f * e) };
            const float capHeight = 0.78f * bounds.getHeight();
            // The axes are swapped from the vertical case: the cap's width follows its height,
            // with the same 8 px floor.
            const float capWidth = juce::jmax (8.0f, 0.42f * capHeight);
            f.cap = juce::Rectangle<float> (capWidth, capHeight).withCentre ({ sliderPos, bounds.getCentreY() });
        }

        return f;
    }

    void paintFaderSlot (juce::Graphics& g, const FaderGeometry& f, juce::Rectangle<float> bounds)
    {
        // The slot's thickness is read from whichever of its sides lies across the travel. A
        // corner radius of t / 2 then rounds its ends fully.
        const float t = f.vertical ? f.slot.getWidth() : f.slot.getHeight();

        g.setColour (colours::ink);
        g.fillRoundedRectangle (f.slot, 0.5f * t);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
        // A faint outline moved 1 px down gives the slot a lit lower lip.
        g.drawRoundedRectangle (f.slot.translated (0.0f, 1.0f), 0.5f * t, 1.0f);

        g.setColour (colours::paper.withAlpha ((juce::uint8) 0xB2));
        for (int k = 0; k < numScaleTicks; ++k)
        {
            const float lengthShare = isMajorTick (k) ? 0.3f : 0.18f;

            if (f.vertical)
            {
                // The ruler ticks sit at tenths of the whole bounds, not of the slot's inset
                // travel. k = 10 lands on the bottom edge.
                const float y = bounds.getY() + (float) k * 0.1f * bounds.getHeight();
                // The ticks start 2 px to the right of the slot.
                const float x0 = f.slot.getRight() + 2.0f;
                g.drawLine (x0, y, x0 + lengthShare * bounds.getWidth(), y, 1.0f);
            }
            else
            {
                const float x = bounds.getX() + (float) k * 0.1f * bounds.getWidth();
                const float y0 = f.slot.getBottom() + 2.0f;
                g.drawLine (x, y0, x, y0 + lengthShare * bounds.getHeight(), 1.0f);
            }
        }

        // The fill is painted after the ruler, over the slot, with a tighter corner than the slot.
        g.setColour (colours::radioactive.withAlpha ((juce::uint8) 0xD9));
        g.fillRoundedRectangle (f.fill, 0.2f * t);
    }

    void paintFaderCap (juce::Graphics& g, const FaderGeometry& f, bool lit)
    {
        constexpr float corner = 3.0f;
        const auto cap = f.cap;

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
        // The shadow is the cap's own rectangle moved 2 px right and 3 px down, so it peeks out
        // below and to the right.
        g.fillRoundedRectangle (cap.translated (2.0f, 3.0f), corner);

        // A three-stop gradient runs corner to corner, with a darker chrome stop halfway, so the
        // cap reads as curved metal.
        juce::ColourGradient body (colours::chrome.brighter (0.3f), cap.getTopLeft(),
                                   colours::steel, cap.getBottomRight(), false);
        body.addColour (0.5, colours::chrome.darker (0.25f));
        g.setGradientFill (body);
        g.fillRoundedRectangle (cap, corner);
        g.setColour (colours::ink);
        g.drawRoundedRectangle (cap, corner, 1.0f);

        // Grip lines across the cap, spaced along the travel.
        g.setColour (colours::ink.withAlpha ((juce::uint8) 0x59));
        // Grip lines sit at 16 % and 32 % of the cap's length on each side of its centre. The
        // centre is left free for the index line.
        for (const float share : { -0.32f, -0.16f, 0.16f, 0.32f })
        {
            if (f.vertical)
            {
                const float y = cap.getCentreY() + share * cap.getHeight();
                g.drawLine (cap.getX() + 3.0f, y, cap.getRight() - 3.0f, y, 1.0f);
            }
            else
            {
                const float x = cap.getCentreX() + share * cap.getWidth();
                g.drawLine (x, cap.getY() + 3.0f, x, cap.getBottom() - 3.0f, 1.0f);
            }
        }

        // The index line through the cap's centre marks the value. It brightens while lit, which
        // drawLinearSlider sets while the mouse is over the slider or dragging it.
        g.setColour (lit ? colours::blood.brighter (0.3f) : colours::blood);
        if (f.vertical)
            g.drawLine (cap.getX() + 2.0f, cap.getCentreY(), cap.getRight() - 2.0f, cap.getCentreY(), 2.0f);
        else
            g.drawLine (cap.getCentreX(), cap.getY() + 2.0f, cap.getCentreX(), cap.getBottom() - 2.0f, 2.0f);
    }

    void drawTickStar (juce::Graphics& g, juce::Rectangle<int> column, const juce::Font& font)
    {
        g.setFont (font);
        // The star is drawn left-aligned in the tick column. drawPopupMenuItem sets the font again
        // afterwards for the item's text.
        g.drawText (juce::String::charToString (theme::symbols::star), column, juce::Justification::centredLeft, false);
    }
}

// This stores paper and ink under the popup-menu and tooltip colour ids. Any code that looks
// colours up by these ids gets the same palette as the overrides below.
RetroLookAndFeel::RetroLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, colours::paper);
    setColour (juce::PopupMenu::textColourId, colours::ink);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colours::blood);
    setColour (juce::PopupMenu::highlightedTextColourId, colours::paper);
    setColour (juce::TooltipWindow::backgroundColourId, colours::paper);
    setColour (juce::TooltipWindow::textColourId, colours::ink);
}

void RetroLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The knob fits the smaller side. r is half of min(width, height); the scale reaches 0.97 r
    // and the body radius is k = 0.74 r, which leaves a ring for the ticks.
    const float r = 0.5f * (float) juce::jmin (width, height);
    const juce::Point<float> c { (float) x + 0.5f * (float) width, (float) y + 0.5f * (float) height };
    const float k = 0.74f * r;
    // Here sliderPos is a 0 to 1 proportion. With start -2.4 and end 2.4 rad, a sliderPos of 0.25
    // gives -2.4 + 0.25 × 4.8 = -1.2 rad.
    const float valueAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // The order matters because each layer paints over the one before: scale, then body, then
    // pointer, then the optional bulb.
    paintKnobScale (g, c, r, rotaryStartAngle, rotaryEndAngle);
    paintKnobBody (g, c, k, valueAngle);
    paintKnobPointer (g, c, k, valueAngle);

    // A red jewel lights in the cap while the knob is touched.
    if (slider.isMouseOverOrDragging())
        theme::drawBulb (g, c, 0.13f * k, colours::blood, slider.isMouseButtonDown() ? 1.0f : 0.6f);
}

void RetroLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const juce::Rectangle<float> bounds { (float) x, (float) y, (float) width, (float) height };
    // Only LinearVertical is laid out vertically; every other style is drawn as a horizontal
    // fader.
    const auto fader = faderGeometry (bounds, sliderPos, style == juce::Slider::LinearVertical);

    paintFaderSlot (g, fader, bounds);
    paintFaderCap (g, fader, slider.isMouseOverOrDragging());
}

void RetroLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (colours::paper);
    g.setColour (colours::ink);
    // A border 2 px thick, drawn inside the menu's bounds.
    g.drawRect (0, 0, width, height, 2);
}

void RetroLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                          bool isActive, bool isHighlighted, bool isTicked, bool,
                                          const juce::String& text, const juce::String&,
                                          const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        // Areas 16 px wide or narrower draw nothing. Wider ones get a 1 px rule at mid-height,
        // inset 8 px from each side.
        if (area.getWidth() > 16)
        {
            const int y = area.getY() + area.getHeight() / 2;
            g.setColour (colours::ink.withAlpha ((juce::uint8) 0x66));
            g.fillRect (area.getX() + 8, y, area.getWidth() - 16, 1);
        }
        return;
    }

    // A disabled item never shows the highlight, even under the mouse.
    const bool highlighted = isHighlighted && isActive;

    if (highlighted)
    {
        g.setColour (colours::blood);
        g.fillRect (area.getX() + 2, area.getY(), juce::jmax (0, area.getWidth() - 4), area.getHeight());
    }

    // The text colour is paper on the red highlight, ink for enabled items, and see-through ink
    // for disabled ones.
    g.setColour (highlighted ? colours::paper
                             : (isActive ? colours::ink : colours::ink.withAlpha ((juce::uint8) 0x66)));

    const auto font = getPopupMenuFont();
    // The text is inset 10 px on each side. jmax keeps the width at 0 for items narrower than 20
    // px.
    auto textArea = juce::Rectangle<int> (area.getX() + 10, area.getY(), juce::jmax (0, area.getWidth() - 20), area.getHeight());
    // The first 16 px or less become the tick column. They are removed from textArea even when the
    // item has no tick, so all labels line up.
    const auto tickColumn = textArea.removeFromLeft (juce::jmin (16, textArea.getWidth()));

    if (isTicked)
        drawTickStar (g, tickColumn, font);

    g.setFont (font);
    // The text is limited to a single line within the area left after the tick column.
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);
}

juce::Font RetroLookAndFeel::getPopupMenuFont()
{
    return theme::typewriterFont (17.0f);
}

juce::Font RetroLookAndFeel::getLabelFont (juce::Label&)
{
    return theme::typewriterFont (14.0f);
}

juce::Font RetroLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The poster font scales with the button: a 40 px button gets a 24.8 px font.
    return theme::posterFont (0.62f * (float) buttonHeight);
}

void RetroLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (colours::paper);
    g.setColour (colours::ink);
    g.drawRect (0, 0, width, height, 1);
    g.setFont (theme::typewriterFont (14.0f));
    // Text sits 6 px in from the sides and 2 px from the top and bottom, inside the 1 px border,
    // and wraps onto at most three lines.
    g.drawFittedText (text, 6, 2, width - 12, height - 4, juce::Justification::centredLeft, 3);
}
