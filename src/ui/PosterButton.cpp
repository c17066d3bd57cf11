/*
 * Paints the poster's push buttons. paintButton works out how far a pressed face sinks and how
 * large it may be, then hands off by kind to a text plate, a round arrow or a round curl. The
 * round kinds share paintRoundFace, which draws the chrome disc and returns its centre and radius
 * so each glyph painter can size its shape from it. glyphColour gives both glyphs one hover rule.
 * A disabled button is painted by the same helpers inside a translucent layer.
 */
#include "ui/PosterButton.h"

#include "ui/Controls.h"
#include "ui/Theme.h"

namespace ui
{
namespace
{
    namespace colours = theme::colours;

    // Draws the text plate. The shadow stays at a fixed offset while the plate moves by `down`, so
    // a pressed plate slides one pixel onto its shadow. A toggled-on button turns alarm-coloured
    // with blood lettering; otherwise hovering lightens the paper.
    void paintTextPlate (juce::Graphics& g, const juce::Button& button, float down, float plateWidth,
                         float plateHeight, bool isMouseOver)
    {
        constexpr float corner = 3.0f;
        const bool on = button.getToggleState();
        const juce::Rectangle<float> plate { 2.0f + down, 2.0f + down, plateWidth, plateHeight };

        g.setColour (colours::ink.withAlpha ((juce::uint8) 0x99));
        g.fillRoundedRectangle (4.0f, 4.5f, plateWidth, plateHeight, corner);

        g.setColour (on ? colours::alarm : (isMouseOver ? colours::paper : colours::paperDark));
        g.fillRoundedRectangle (plate, corner);
        g.setColour (colours::ink);
        g.drawRoundedRectangle (plate, corner, 1.2f);

        g.setColour (on ? colours::blood : colours::ink);
        // The lettering is 70% of the plate height, capped at 18, so a 20-pixel plate gets 14.
        // drawFittedText keeps it to one line and may squeeze it to 60% width to make it fit.
        g.setFont (theme::posterFont (juce::jmin (18.0f, 0.7f * plateHeight)));
        const juce::Rectangle<float> textArea { plate.getX() + 3.0f, plate.getY(), juce::jmax (0.0f, plateWidth - 6.0f), plateHeight };
        g.drawFittedText (button.getButtonText(), textArea.toNearestInt(), juce::Justification::centred, 1, 0.6f);
    }

    // The chrome disc the round buttons share; gives its centre and radius.
    std::pair<juce::Point<float>, float> paintRoundFace (juce::Graphics& g, float down, float faceWidth, float faceHeight)
    {
        // The disc fills the face's smaller side. An unpressed 24 by 20 face gives radius 10,
        // centred at (14, 12).
        const float radius = 0.5f * juce::jmin (faceWidth, faceHeight);
        const juce::Point<float> centre { 2.0f + down + 0.5f * faceWidth, 2.0f + down + 0.5f * faceHeight };
        const auto circle = [radius] (juce::Point<float> c) { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (c); };

        // A half-opaque ink disc, offset down and right, is drawn first so the chrome face covers
        // most of it and leaves a shadow.
        g.setColour (colours::ink.withAlpha ((juce::uint8) 0x80));
        g.fillEllipse (circle (centre + juce::Point<float> { 1.5f, 2.0f }));

        g.setGradientFill (juce::ColourGradient (colours::chrome.brighter (0.3f), centre.x - radius, centre.y - radius,
                                                 colours::steel, centre.x + radius, centre.y + radius, false));
        g.fillEllipse (circle (centre));
        g.setColour (colours::ink);
        g.drawEllipse (circle (centre), 1.0f);
        return { centre, radius };
    }

    juce::Colour glyphColour (bool isMouseOver)
    {
        return isMouseOver ? colours::blood.brighter (0.3f) : colours::blood;
    }

    void paintArrowButton (juce::Graphics& g, bool pointsRight, float down, float faceWidth, float faceHeight,
                           bool isMouseOver)
    {
        const auto [centre, radius] = paintRoundFace (g, down, faceWidth, faceHeight);

        // The tip sits `a` ahead of the centre and the flat back 0.7a behind it. With radius 10
        // the triangle runs from 3.15 behind to 4.5 ahead and is 9 tall.
        const float a = 0.45f * radius;
        const float s = pointsRight ? 1.0f : -1.0f;
        juce::Path arrow;
        arrow.addTriangle (centre.x + s * a, centre.y,
                           centre.x - 0.7f * s * a, centre.y - a,
                           centre.x - 0.7f * s * a, centre.y + a);
        g.setColour (glyphColour (isMouseOver));
        g.fillPath (arrow);
    }

    // Undo: an arrow that rises from the lower right over the top and comes down on the left;
    // redo is its mirror image.
    void paintCurlButton (juce::Graphics& g, bool curlsRight, float down, float faceWidth, float faceHeight,
                          bool isMouseOver)
    {
        const auto [centre, radius] = paintRoundFace (g, down, faceWidth, faceHeight);
        const float r = 0.4f * radius;
        const float pi = juce::MathConstants<float>::pi;

        juce::Path curl;
        // Angles run clockwise from twelve o'clock, so the arc goes from 0.8π, low on the right,
        // anticlockwise over the top to −0.5π at nine o'clock, where the head is added.
        curl.addCentredArc (centre.x, centre.y + 0.1f * radius, r, r, 0.0f, 0.8f * pi, -0.5f * pi, true);
        juce::Path glyph;
        // The arc is stroked into an outline so that the head triangle can join it in one filled
        // path.
        juce::PathStrokeType (0.17f * radius, juce::PathStrokeType::curved, juce::PathStrokeType::butt).createStrokedPath (glyph, curl);

        const float head = 0.3f * radius;
        const juce::Point<float> end { centre.x - r, centre.y + 0.1f * radius };
        // The head's base lies across the arc's left end, and its tip points down.
        glyph.addTriangle (end.x - head, end.y - 0.1f * head, end.x + head, end.y - 0.1f * head, end.x, end.y + head);

        // Redo flips the finished glyph about the disc's vertical centre line, so both buttons
        // share one drawing.
        if (curlsRight)
            glyph.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, centre.x, centre.y));

        g.setColour (glyphColour (isMouseOver));
        g.fillPath (glyph);
    }
}

//==============================================================================
PosterButton::PosterButton (const juce::String& text, Kind kindToUse)
    : juce::Button (text), kind (kindToUse)
{
    neverTakeFocus (*this);
}

void PosterButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    constexpr float disabledOpacity = 0.35f;

    // A disabled button draws into a 35% layer and ignores hover and press, so it looks flat and
    // faded. The layer is closed at the end under the same test, which keeps begin and end paired.
    if (! isEnabled())
    {
        g.beginTransparencyLayer (disabledOpacity);
        isMouseOver = isButtonDown = false;
    }

    const float down = isButtonDown ? 1.0f : 0.0f;
    // Four pixels are kept for the shadow and the press offset. On a tiny button the face clamps
    // at zero instead of going negative.
    const float faceWidth = juce::jmax (0.0f, (float) getWidth() - 4.0f);
    const float faceHeight = juce::jmax (0.0f, (float) getHeight() - 4.0f);

    switch (kind)
    {
        case Kind::text:     paintTextPlate (g, *this, down, faceWidth, faceHeight, isMouseOver); break;
        case Kind::undo:
        case Kind::redo:     paintCurlButton (g, kind == Kind::redo, down, faceWidth, faceHeight, isMouseOver); break;
        case Kind::previous:
        case Kind::next:     paintArrowButton (g, kind == Kind::next, down, faceWidth, faceHeight, isMouseOver); break;
    }

    if (! isEnabled())
        g.endTransparencyLayer();
}
}
