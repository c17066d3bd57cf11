#include "ui/PosterButton.h"

#include "ui/Controls.h"
#include "ui/Theme.h"

namespace ui
{
namespace
{
    namespace colours = theme::colours;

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
        g.setFont (theme::posterFont (juce::jmin (18.0f, 0.7f * plateHeight)));
        const juce::Rectangle<float> textArea { plate.getX() + 3.0f, plate.getY(), juce::jmax (0.0f, plateWidth - 6.0f), plateHeight };
        g.drawFittedText (button.getButtonText(), textArea.toNearestInt(), juce::Justification::centred, 1, 0.6f);
    }

    void paintArrowButton (juce::Graphics& g, bool pointsRight, float down, float faceWidth, float faceHeight,
                           bool isMouseOver)
    {
        const float radius = 0.5f * juce::jmin (faceWidth, faceHeight);
        const juce::Point<float> centre { 2.0f + down + 0.5f * faceWidth, 2.0f + down + 0.5f * faceHeight };
        const auto circle = [radius] (juce::Point<float> c) { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (c); };

        g.setColour (colours::ink.withAlpha ((juce::uint8) 0x80));
        g.fillEllipse (circle (centre + juce::Point<float> { 1.5f, 2.0f }));

        g.setGradientFill (juce::ColourGradient (colours::chrome.brighter (0.3f), centre.x - radius, centre.y - radius,
                                                 colours::steel, centre.x + radius, centre.y + radius, false));
        g.fillEllipse (circle (centre));
        g.setColour (colours::ink);
        g.drawEllipse (circle (centre), 1.0f);

        const float a = 0.45f * radius;
        const float s = pointsRight ? 1.0f : -1.0f;
        juce::Path arrow;
        arrow.addTriangle (centre.x + s * a, centre.y,
                           centre.x - 0.7f * s * a, centre.y - a,
                           centre.x - 0.7f * s * a, centre.y + a);
        g.setColour (isMouseOver ? colours::blood.brighter (0.3f) : colours::blood);
        g.fillPath (arrow);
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
    const float down = isButtonDown ? 1.0f : 0.0f;
    const float faceWidth = juce::jmax (0.0f, (float) getWidth() - 4.0f);
    const float faceHeight = juce::jmax (0.0f, (float) getHeight() - 4.0f);

    if (kind == Kind::text)
        paintTextPlate (g, *this, down, faceWidth, faceHeight, isMouseOver);
    else
        paintArrowButton (g, kind == Kind::next, down, faceWidth, faceHeight, isMouseOver);
}
}
