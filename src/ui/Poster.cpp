/*
 * Paints the poster's marquee header and the printed paper behind the whole poster. MarqueeHeader
 * splits its art in two. paintStatic draws the frame, the red panel, its halftone and the
 * lettering, and is handed as a callback to cache. paintLiveParts draws the chasing bulb ring and
 * the tilted starburst on top. Both are wrapped in one entry of looks, picked by the chase phase,
 * and resized invalidates cache and every look. paintPosterPaper builds the sheet from a fixed
 * random seed, so every repaint of the same size lays the same stains, specks and scratches.
 */
#include "ui/Poster.h"

#include <cmath>

namespace
{
    namespace colours = theme::colours;

    // The frame fills the left 94 % of the marquee; the starburst bursts out of the rest.
    constexpr float frameShare = 0.94f;
    constexpr float frameInset = 4.0f;
    constexpr float frameCorner = 10.0f;
    constexpr float panelInset = 22.0f;
    constexpr float bulbRingInset = 13.0f;
    constexpr float bulbPitch = 17.0f;
    constexpr float bulbRadius = 3.6f;
    constexpr float dimBulbLevel = 0.15f;
    constexpr float starburstRoom = 70.0f; // right part of the panel kept free of lettering

    struct FrameSize
    {
        float width, height;
    };

    // Clamps each side at zero, so a tiny component gets an empty frame rather than a negative
    // one. For a 604 x 124 marquee: width 0.94 * 604 - 8 = 559.76, height 124 - 8 = 116.
    FrameSize frameSize (float width, float height)
    {
        return { juce::jmax (0.0f, juce::jmax (0.0f, frameShare * width) - 2.0f * frameInset),
                 juce::jmax (0.0f, height - 2.0f * frameInset) };
    }

    // Sits 62 px in from the right edge, 2 px below the middle. For 604 x 124 it is (542, 64), so
    // the 62 px outer points of the star just reach the right edge.
    juce::Point<float> starburstCentre (float width, float height)
    {
        return { width - 62.0f, 0.5f * height + 2.0f };
    }

    // Keeps the text on one line, squeezing it down to 70 % of its width before cutting it. It
    // uses whatever font and colour are already set on g.
    void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
    {
        g.drawFittedText (text, area.toNearestInt(), juce::Justification::centred, 1, 0.7f);
    }

    constexpr float calloutTextHeight = 23.0f;
}

//==============================================================================
void paintStarburstCallout (juce::Graphics& g, juce::Point<float> centre, const juce::String& text, float textHeight)
{
    // Drawn three times: an ink shadow offset by (3, 4), the alarm-coloured fill, then a blood
    // outline.
    const auto star = theme::starburst (centre, 46.0f, 62.0f, 14, 0.1f);

    g.setColour (colours::ink);
    g.fillPath (star, juce::AffineTransform::translation (3.0f, 4.0f));
    g.setColour (colours::alarm);
    g.fillPath (star);
    g.setColour (colours::blood);
    g.strokePath (star, juce::PathStrokeType (2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The saved state keeps the rotation to the lettering. -0.21 rad turns it about 12 degrees
    // anticlockwise about the star's centre, inside an 88 x 76 box centred there.
    juce::Graphics::ScopedSaveState tilted (g);
    g.addTransform (juce::AffineTransform::rotation (-0.21f, centre.x, centre.y));
    theme::drawPosterText (g, text, theme::posterFont (textHeight),
                           { centre.x - 44.0f, centre.y - 38.0f, 88.0f, 76.0f }, juce::Justification::centred,
                           colours::blood, colours::radioactive.withAlpha ((juce::uint8) 0xB2), 1.0f, { 1.5f, 1.0f });
}

//==============================================================================
MarqueeHeader::MarqueeHeader()
{
    // Clicks fall through to whatever lies beneath the header; hitTest refusing every point makes
    // sure of it.
    setInterceptsMouseClicks (false, false);
}

bool MarqueeHeader::hitTest (int, int)
{
    return false;
}

void MarqueeHeader::resized()
{
    // Everything painted depends on the size, so both the static art and every phase look must be
    // redrawn.
    cache.invalidate();

    for (auto& look : looks)
        look.invalidate();
}

void MarqueeHeader::paintStatic (juce::Graphics& g)
{
    const auto frame = frameSize ((float) getWidth(), (float) getHeight());

    g.setColour (colours::ink.withAlpha ((juce::uint8) 0xCC));
    // A translucent copy offset by (4, 5) is the frame's drop shadow, painted before the frame
    // itself.
    g.fillRoundedRectangle (frameInset + 4.0f, frameInset + 5.0f, frame.width, frame.height, frameCorner);
    g.setColour (colours::ink);
    g.fillRoundedRectangle (frameInset, frameInset, frame.width, frame.height, frameCorner);

    // Starts 18 px inside the frame on each side: 4 + 18 = 22 at the left, and the width is 36
    // less.
    const juce::Rectangle<float> panel { panelInset, panelInset,
                                         juce::jmax (0.0f, frame.width - 36.0f), juce::jmax (0.0f, frame.height - 36.0f) };
    g.setGradientFill (juce::ColourGradient (colours::blood.brighter (0.15f), panel.getTopLeft(),
                                             colours::bloodDark, panel.getBottomLeft(), false));
    g.fillRoundedRectangle (panel, 4.0f);

    {
        juce::Graphics::ScopedSaveState clipped (g);
        // The clip is rounded to whole pixels so no halftone dot spills past the panel's edge.
        g.reduceClipRegion (panel.withSize (std::round (panel.getWidth()), std::round (panel.getHeight())).toNearestInt());
        g.setColour (colours::ink.withAlpha ((juce::uint8) 0x59));

        // No dots in the top 35 % of the panel; they grow towards its foot.
        theme::paintHalftone (g, panel, 5.0f, [panel] (juce::Point<float> p)
        {
            // A zero-height panel returns -1 for every point, so no dots are drawn there.
            return panel.getHeight() > 0.0f ? (p.y - panel.getY()) / panel.getHeight() - 0.35f : -1.0f;
        });
    }

    g.setColour (colours::alarm.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (panel, 4.0f, 1.5f);

    // Lines begin 12 px inside the panel. For 604 x 124 the panel is 523.76 x 80, so textHeight is
    // 72 and lineWidth is 523.76 - 24 - 70 = 429.76. The tagline gets 14.4, the subtitle 12.672
    // and the title 44.928.
    const float textX = 34.0f;
    const float textY = 26.0f;
    const float textHeight = juce::jmax (0.0f, panel.getHeight() - 8.0f);
    const float lineWidth = juce::jmax (0.0f, juce::jmax (0.0f, panel.getWidth() - 24.0f) - starburstRoom);
    const float taglineHeight = 0.2f * textHeight;
    const float rest = textHeight - taglineHeight;
    const float subtitleHeight = 0.22f * rest;
    const float titleHeight = rest - subtitleHeight;

    // Built from UTF-8 bytes so the non-ASCII characters do not depend on how the source file is
    // encoded.
    const auto tagline = juce::String::fromUTF8 ("\xe2\x98\x85 A DRIVE-IN SOUND SPECTACULAR \xe2\x98\x85");
    g.setColour (colours::alarm);
    g.setFont (theme::typewriterFont (0.95f * taglineHeight));
    drawFittedLine (g, tagline, { textX, textY, lineWidth, taglineHeight });

    theme::drawPosterText (g, "ZORVANE RIDERAZ", theme::posterFont (1.02f * titleHeight),
                           { textX, textY + taglineHeight, lineWidth, titleHeight }, juce::Justification::centred,
                           colours::alarm, colours::radioactive.withAlpha ((juce::uint8) 0xD9), 2.0f, { 3.0f, 2.0f });

    g.setColour (colours::paper);
    g.setFont (theme::horrorFont (1.25f * subtitleHeight));
    drawFittedLine (g, "in terrifying stereophonic sound!",
                    { textX, textY + taglineHeight + titleHeight, lineWidth, subtitleHeight });
}

// The ring runs clockwise from the top-left corner: top row, right column, bottom row backwards,
// left column upwards. Each corner appears once, giving 2 * (across + down) bulbs. The count on
// each side is floored, and the step is stretched so the bulbs still land on the corners. For 604
// x 124: across = floor(541.76 / 17) = 31 with step 17.48, down = floor(98 / 17) = 5 with step
// 19.6, so 72 bulbs. A side with zero count adds none.
std::vector<juce::Point<float>> MarqueeHeader::bulbCentres() const
{
    const auto frame = frameSize ((float) getWidth(), (float) getHeight());
    const float ringWidth = juce::jmax (0.0f, frame.width - 18.0f);
    const float ringHeight = juce::jmax (0.0f, frame.height - 18.0f);
    const int across = (int) std::floor (ringWidth / bulbPitch);
    const int down = (int) std::floor (ringHeight / bulbPitch);
    const float stepX = across > 0 ? ringWidth / (float) across : 0.0f;
    const float stepY = down > 0 ? ringHeight / (float) down : 0.0f;
    const float left = bulbRingInset, top = bulbRingInset;

    std::vector<juce::Point<float>> centres;
    centres.reserve ((size_t) (2 * (across + down)));

    for (int j = 0; j < across; ++j)
        centres.push_back ({ left + (float) j * stepX, top });
    for (int j = 0; j < down; ++j)
        centres.push_back ({ left + ringWidth, top + (float) j * stepY });
    for (int j = across; j >= 1; --j)
        centres.push_back ({ left + (float) j * stepX, top + ringHeight });
    for (int j = down; j >= 1; --j)
        centres.push_back ({ left, top + (float) j * stepY });

    return centres;
}

float MarqueeHeader::bulbLevel (int index) const noexcept
{
    // While animated, one bulb in every numChasePhases is dimmed, and the dimmed set moves as
    // chasePhase advances. When still, all bulbs are fully lit.
    const bool dimmed = animated && (chasePhase + index) % numChasePhases == 0;
    return dimmed ? dimBulbLevel : 1.0f;
}

void MarqueeHeader::paint (juce::Graphics& g)
{
    // The phase is wrapped into 0 .. numChasePhases - 1 even if chasePhase is negative. The still
    // picture uses slot numChasePhases, so looks needs numChasePhases + 1 entries.
    auto& look = looks[(size_t) (animated ? ((chasePhase % numChasePhases) + numChasePhases) % numChasePhases : numChasePhases)];

    // The cached static art goes down first, then the bulbs and starburst are painted over it.
    look.draw (g, getLocalBounds(), [this] (juce::Graphics& art)
    {
        cache.draw (art, getLocalBounds(), [this] (juce::Graphics& staticArt) { paintStatic (staticArt); });
        paintLiveParts (art);
    });
}

void MarqueeHeader::paintLiveParts (juce::Graphics& g)
{
    const auto centres = bulbCentres();

    for (size_t i = 0; i < centres.size(); ++i)
        theme::drawBulb (g, centres[i], bulbRadius, colours::alarm, bulbLevel ((int) i));

    paintStarburstCallout (g, starburstCentre ((float) getWidth(), (float) getHeight()), "SEE!\nHEAR!\nTREMBLE!", calloutTextHeight);
}

//==============================================================================
namespace
{
    // Twenty-six soft blotches, each 30 to 200 px in radius and 5 to 17 % opaque at the centre,
    // fading to clear at the rim.
    void paintStains (juce::Graphics& g, juce::Random& random, float w, float h)
    {
        constexpr int numStains = 26;

        for (int i = 0; i < numStains; ++i)
        {
            const float x = random.nextFloat() * w;
            const float y = random.nextFloat() * h;
            const float radius = 30.0f + 170.0f * random.nextFloat();
            const float alpha = 0.05f + 0.12f * random.nextFloat();

            g.setGradientFill (juce::ColourGradient (colours::paperDark.withAlpha (alpha), x, y,
                                                     colours::paperDark.withAlpha (0.0f), x + radius, y, true));
            g.fillEllipse (x - radius, y - radius, 2.0f * radius, 2.0f * radius);
        }
    }

    // 1400 ink dots, 0.4 to 1.5 px across, each only 3 to 11 % opaque.
    void paintSpecks (juce::Graphics& g, juce::Random& random, float w, float h)
    {
        constexpr int numSpecks = 1400;

        for (int i = 0; i < numSpecks; ++i)
        {
            const float x = random.nextFloat() * w;
            const float y = random.nextFloat() * h;
            const float size = 0.4f + 1.1f * random.nextFloat();
            const float alpha = 0.03f + 0.08f * random.nextFloat();

            g.setColour (colours::ink.withAlpha (alpha));
            g.fillEllipse (x, y, size, size);
        }
    }

    // A light line with a faint dark twin offset by (1.5, 1.5) reads as a fold in the paper.
    void paintCrease (juce::Graphics& g, juce::Line<float> crease)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2E));
        g.drawLine (crease, 1.5f);
        g.setColour (colours::ink.withAlpha ((juce::uint8) 0x14));
        g.drawLine ({ crease.getStart() + juce::Point<float> (1.5f, 1.5f), crease.getEnd() + juce::Point<float> (1.5f, 1.5f) }, 1.0f);
    }

    // Each scratch starts at the top and steps down 40 px at a time, drifting at most 1 px
    // sideways per step. The last point can fall up to 40 px below the sheet.
    void paintScratches (juce::Graphics& g, juce::Random& random, float w, float h)
    {
        constexpr int numScratches = 7;
        constexpr float segment = 40.0f;

        for (int i = 0; i < numScratches; ++i)
        {
            float x = random.nextFloat() * w;
            juce::Path scratch;
            scratch.startNewSubPath (x, 0.0f);

            for (float y = 0.0f; y < h;)
            {
                x += (random.nextFloat() - 0.5f) * 2.0f;
                y += segment;
                scratch.lineTo (x, y);
            }

            const bool light = random.nextBool();
            g.setColour (light ? juce::Colours::white.withAlpha ((juce::uint8) 0x40)
                               : colours::ink.withAlpha ((juce::uint8) 0x1F));
            const float thickness = 0.5f + 0.8f * random.nextFloat();
            g.strokePath (scratch, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
    }
}

void paintPosterPaper (juce::Graphics& g, juce::Rectangle<float> area)
{
    // stains, specks and scratches all draw from this one generator in that order. Changing a
    // count or the order changes every layer drawn after it.
    constexpr juce::int64 paperSeed = 1957;

    const float w = area.getWidth();
    const float h = area.getHeight();

    if (w <= 0.0f || h <= 0.0f)
        return;

    juce::Graphics::ScopedSaveState state (g);
    // The translation lets every helper draw from (0, 0) in the area's own coordinates.
    g.addTransform (juce::AffineTransform::translation (area.getX(), area.getY()));

    juce::Random random (paperSeed);

    g.setGradientFill (juce::ColourGradient (colours::paper, 0.0f, 0.0f, colours::paper.darker (0.06f), 0.0f, h, false));
    g.fillRect (0.0f, 0.0f, w, h);

    paintStains (g, random, w, h);

    // A red screen print fading down the top of the sheet ...
    const float topStrip = 0.3f * h;
    g.setColour (colours::blood.withAlpha ((juce::uint8) 0x2E));
    // The dot size runs from 0.85 at the top edge to zero at 85 % of the strip's depth, and stays
    // negative below.
    theme::paintHalftone (g, { 0.0f, 0.0f, w, topStrip }, 7.0f,
                          [topStrip] (juce::Point<float> p) { return 0.85f - p.y / topStrip; });

    // ... and a green one rising from the bottom-left corner.
    g.setColour (colours::radioactive.withAlpha ((juce::uint8) 0x29));
    // The dot size is 1.1 at the bottom-left corner (u = 0, v = 1), 0.38 at the top of the strip's
    // left edge, and zero wherever v * (1 - u) = 0.3125.
    theme::paintHalftone (g, { 0.0f, 0.55f * h, w, 0.45f * h }, 8.0f, [w, h] (juce::Point<float> p)
    {
        const float u = p.x / w;
        const float v = p.y / h;
        return v * (1.0f - u) * 1.6f - 0.5f;
    });

    paintSpecks (g, random, w, h);

    const juce::Point<float> centre { 0.5f * w, 0.5f * h };
    // The creases are set slightly off the axes. The vertical one leans 3 px, and the horizontal
    // one sits 40 px below centre and rises 3 px across the sheet.
    paintCrease (g, { centre.x, 0.0f, centre.x + 3.0f, h });
    paintCrease (g, { 0.0f, centre.y + 40.0f, w, centre.y + 37.0f });

    paintScratches (g, random, w, h);

    // The gradient's radius is the distance from the centre to a corner. The middle 65 % stays
    // clear, then it darkens to 0x8C ink at the corners.
    juce::ColourGradient vignette (juce::Colours::transparentBlack, centre.x, centre.y,
                                   colours::ink.withAlpha ((juce::uint8) 0x8C), 0.0f, 0.0f, true);
    vignette.addColour (0.65, juce::Colours::transparentBlack);
    g.setGradientFill (vignette);
    g.fillRect (0.0f, 0.0f, w, h);
}
