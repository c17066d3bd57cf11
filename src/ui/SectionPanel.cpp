/*
 * Paints a section frame as a steel plate. The plate has a shadow, halftone dots, scratches, a
 * border and rivets, and, when there is a caption, a ribbon banner carrying it with an optional
 * sub caption. paintPlate is static and draws only from its arguments. paint hands it, through a
 * lambda, to the cache, whose draw call supplies the Graphics to paint into. resized and both
 * setters invalidate the cache so the next paint redraws it; setCaption skips this when neither
 * text has changed.
 */
#include "ui/SectionPanel.h"

namespace
{
    namespace colours = theme::colours;

    // The plate's top-left corner. paintPlate makes the plate 10 px smaller than the component,
    // which leaves room on the right and bottom for its shadow.
    constexpr float plateInset = 4.0f;
    constexpr float plateCorner = 6.0f;
    // The caption's text box in component coordinates. The ribbon spans y 2 to 34, so a 26 px box
    // starting at y 5 sits inside it.
    constexpr float bannerTextLeft = 24.0f;
    constexpr float bannerTextTop = 5.0f;
    constexpr float bannerTextHeight = 26.0f;

    struct BannerColours
    {
        juce::Colour banner, caption, captionShadow, subCaption;
    };

    // Maps a style to its banner colours. Alarm uses ink text with a transparent caption shadow.
    // Any value that matches no case falls back to the blood colours.
    BannerColours bannerColours (SectionPanel::Style style)
    {
        switch (style)
        {
            case SectionPanel::Style::alarm:
                return { colours::alarm, colours::ink, juce::Colours::transparentBlack,
                         colours::ink.withAlpha ((juce::uint8) 0xD9) };
            case SectionPanel::Style::radio:
                return { colours::radioDark, colours::alarm, colours::ink, colours::paper };
            case SectionPanel::Style::blood:
            default:
                return { colours::blood, colours::alarm, colours::ink, colours::paper };
        }
    }

    // Ink dots growing towards the plate's lower-right corner.
    void paintHalftone (juce::Graphics& g, juce::Rectangle<float> plate)
    {
        // This early return keeps the lambda below from dividing by a zero width or height.
        if (plate.isEmpty())
            return;

        constexpr float spacing = 6.0f;
        constexpr float diagonalStart = 1.1f;
        constexpr float growth = 1.4f;

        g.setColour (colours::ink.withAlpha ((juce::uint8) 0x59));
        theme::paintHalftone (g, plate, spacing, [plate] (juce::Point<float> p)
        {
            // u and v run from 0 to 1 across the plate. The returned value is below zero on the
            // upper-left side of the diagonal u + v = 1.1 and reaches (2 - 1.1) × 1.4 = 1.26 at
            // the lower-right corner.
            const float u = (p.x - plate.getX()) / plate.getWidth();
            const float v = (p.y - plate.getY()) / plate.getHeight();
            return (u + v - diagonalStart) * growth;
        });
    }

    // Faint scratches, a fixed pattern per caption.
    void paintScratches (juce::Graphics& g, juce::Rectangle<float> plate, const juce::String& caption)
    {
        constexpr int numScratches = 14;
        // Seeding from the caption's hash gives the same scratches on every repaint, and on every
        // panel with the same caption.
        juce::Random random ((juce::int64) caption.hashCode() + 17);

        for (int i = 0; i < numScratches; ++i)
        {
            // All five values are drawn in a fixed order for each scratch. Changing the count or
            // the order moves every scratch that follows.
            const float f1 = random.nextFloat();
            const float f2 = random.nextFloat();
            const float f3 = random.nextFloat();
            const float f4 = random.nextFloat();
            const float f5 = random.nextFloat();

            const juce::Point<float> start { plate.getX() + f1 * plate.getWidth(), plate.getY() + f2 * plate.getHeight() };
            // Each scratch runs 6 to 28 px to the right and drifts no more than 2 px up or down.
            const juce::Point<float> end { start.x + 6.0f + 22.0f * f3, start.y + (f5 - 0.5f) * 4.0f };
            g.setColour (juce::Colours::white.withAlpha (0.05f + 0.07f * f4));
            g.drawLine ({ start, end }, 0.8f);
        }
    }

    void paintRivets (juce::Graphics& g, juce::Rectangle<float> plate)
    {
        constexpr float radius = 3.2f;
        // 11.04 is plateInset (4) plus the 7.04 used for the right and bottom, so all four rivets
        // sit 7.04 px in from the plate's edges.
        const float near = 11.04f;
        const float right = plate.getRight() - 7.04f;
        const float bottom = plate.getBottom() - 7.04f;

        for (const auto centre : { juce::Point<float> { near, near }, { right, near }, { near, bottom }, { right, bottom } })
            theme::drawRivet (g, centre, radius);
    }

    // Builds a ribbon from x 10 to bannerWidth + 26, between y 2 and y 34. A notch is cut 8 px
    // into each end at mid-height, y 18.
    juce::Path bannerPath (float bannerWidth)
    {
        juce::Path p;
        p.startNewSubPath (10.0f, 2.0f);
        p.lineTo (bannerWidth + 26.0f, 2.0f);
        p.lineTo (bannerWidth + 18.0f, 18.0f);
        p.lineTo (bannerWidth + 26.0f, 34.0f);
        p.lineTo (10.0f, 34.0f);
        p.lineTo (18.0f, 18.0f);
        p.closeSubPath();
        return p;
    }

    void paintBanner (juce::Graphics& g, float plateWidth, const juce::String& caption,
                      const juce::String& subCaption, const BannerColours& style)
    {
        // With plateWidth 300, bannerWidth is 272 and the ribbon ends at x 298. That is 6 px short
        // of the plate's right edge at 304.
        const float bannerWidth = juce::jmax (0.0f, plateWidth - 28.0f);
        const auto ribbon = bannerPath (bannerWidth);

        g.setColour (colours::ink);
        // The ribbon is drawn three times: an ink shadow offset by 2.5 px, then the coloured
        // ribbon, then an ink outline over it.
        g.fillPath (ribbon, juce::AffineTransform::translation (2.5f, 2.5f));
        g.setColour (style.banner);
        g.fillPath (ribbon);
        g.setColour (colours::ink);
        g.strokePath (ribbon, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        const float textWidth = juce::jmax (0.0f, bannerWidth - 12.0f);
        float captionWidth = textWidth;

        if (subCaption.isNotEmpty())
        {
            const auto font = theme::typewriterFont (12.0f);
            // The sub caption gets its measured width plus 8 px, capped at 40 % of the text width.
            // With textWidth 260, a 150 px sub caption is cut to 104 px; drawFittedText may then
            // shrink it to 0.7 scale.
            const float subWidth = juce::jmin (textWidth, 0.4f * textWidth, font.getStringWidthFloat (subCaption) + 8.0f);
            const juce::Rectangle<float> box { bannerTextLeft + textWidth - subWidth, bannerTextTop, subWidth, bannerTextHeight };

            g.setColour (style.subCaption);
            g.setFont (font);
            g.drawFittedText (subCaption, box.toNearestInt(), juce::Justification::centredRight, 1, 0.7f);
            // The caption gets whatever text width the right-aligned sub caption leaves.
            captionWidth = textWidth - subWidth;
        }

        // The poster font is 1.08 times the 26 px text-box height.
        theme::drawPosterText (g, caption, theme::posterFont (1.08f * 26.0f),
                               { bannerTextLeft, bannerTextTop, captionWidth, bannerTextHeight },
                               juce::Justification::centredLeft, style.caption, style.captionShadow, 0.0f, { 1.5f, 1.5f });
    }
}

SectionPanel::SectionPanel (const juce::String& captionToUse, const juce::String& subCaptionToUse, Style styleToUse)
    : caption (captionToUse), subCaption (subCaptionToUse), style (styleToUse)
{
}

void SectionPanel::setCaption (const juce::String& newCaption, const juce::String& newSubCaption)
{
    // Comparing both strings first keeps the cached image. A caller can then pass the same texts
    // on every update without forcing a redraw.
    if (newCaption == caption && newSubCaption == subCaption)
        return;

    caption = newCaption;
    subCaption = newSubCaption;
    cache.invalidate();
    repaint();
}

void SectionPanel::setStyle (Style newStyle)
{
    // The cache is invalidated even when the style is the same as before.
    style = newStyle;
    cache.invalidate();
    repaint();
}

void SectionPanel::paint (juce::Graphics& g)
{
    // The lambda reads the current members when the cache calls it, so after an invalidation the
    // plate reflects the latest texts and style.
    cache.draw (g, getLocalBounds(), [this] (juce::Graphics& plate)
    {
        paintPlate (plate, (float) getWidth(), (float) getHeight(), caption, subCaption, style);
    });
}

void SectionPanel::resized()
{
    // The plate's geometry depends on width and height, so any resize needs a fresh image.
    cache.invalidate();
}

void SectionPanel::paintPlate (juce::Graphics& g, float width, float height, const juce::String& caption,
                               const juce::String& subCaption, Style style)
{
    // The plate is 10 px smaller than the component in each direction, never below 0. A 200 × 120
    // panel gets a 190 × 110 plate at (4, 4), and its shadow is offset by (4, 5).
    const float plateWidth = juce::jmax (0.0f, juce::jmax (0.0f, width - 8.0f) - 2.0f);
    const float plateHeight = juce::jmax (0.0f, juce::jmax (0.0f, height - 8.0f) - 2.0f);
    const juce::Rectangle<float> plate { plateInset, plateInset, plateWidth, plateHeight };

    g.setColour (colours::ink.withAlpha ((juce::uint8) 0xD9));
    g.fillRoundedRectangle (plate.translated (4.0f, 5.0f), plateCorner);

    g.setGradientFill (juce::ColourGradient (colours::steel.brighter (0.15f), plate.getTopLeft(),
                                             colours::steelDark, plate.getBottomRight(), false));
    g.fillRoundedRectangle (plate, plateCorner);

    {
        // The saved state limits the rounded-outline clip to the halftone and scratches. The
        // border, rivets and banner drawn after the block are not clipped.
        juce::Graphics::ScopedSaveState clipped (g);
        juce::Path outline;
        outline.addRoundedRectangle (plate, plateCorner);
        g.reduceClipRegion (outline);

        paintHalftone (g, plate);
        paintScratches (g, plate, caption);
    }

    g.setColour (colours::ink);
    g.drawRoundedRectangle (plate, plateCorner, 2.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
    // An inner highlight sits 2.5 px inside the plate, is 5 px smaller each way, and has a
    // slightly tighter corner.
    g.drawRoundedRectangle (6.5f, 6.5f, juce::jmax (0.0f, plateWidth - 5.0f), juce::jmax (0.0f, plateHeight - 5.0f), 4.5f, 1.0f);

    paintRivets (g, plate);

    // An empty caption means no banner at all; a sub caption alone is never drawn.
    if (caption.isNotEmpty())
        paintBanner (g, plateWidth, caption, subCaption, bannerColours (style));
}
