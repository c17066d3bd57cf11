/*
 * Paints the application icon in a fixed 256-unit design space and scales it to the size asked
 * for. paintAppIcon applies that scale once, then draws the shadowed frame and its halftoned
 * panel, the bulb ring, and last the callout enlarged about the frame's centre. renderAppIcon
 * draws it into a transparent image, and appIconSvg records it as SVG at the design size.
 */
#include "ui/AppIcon.h"

#include "ui/Poster.h"
#include "ui/SvgRecorder.h"
#include "ui/Theme.h"

namespace ui
{
    namespace
    {
        namespace colours = theme::colours;

        // Drawn on a 256-unit square, then scaled to the size asked for.
        constexpr float designSize = 256.0f;
        constexpr float frameInset = 10.0f;
        constexpr float frameCorner = 34.0f;
        constexpr float shadowOffsetX = 4.0f, shadowOffsetY = 5.0f;
        constexpr float bulbRingInset = 21.0f; // from the frame's edge
        constexpr float bulbRadius = 5.5f;
        constexpr int bulbsPerSide = 8;
        constexpr float panelInset = 34.0f;    // from the frame's edge
        constexpr float panelCorner = 8.0f;
        constexpr float halftoneSpacing = 9.0f;
        constexpr float calloutScale = 1.5f;   // the marquee's callout, enlarged
        constexpr float initialHeight = 84.0f; // in the callout's own units
        const juce::String initial { "Z" };

        juce::Rectangle<float> frameArea()
        {
            // The side leaves room for the shadow: 256 − 2 × 10 − 5 = 231, so the frame spans 10
            // to 241 and its shadow, moved 4 right and 5 down, still ends inside the square.
            const float side = designSize - 2.0f * frameInset - shadowOffsetY;
            return { frameInset, frameInset, side, side };
        }

        void paintFrameAndPanel (juce::Graphics& g)
        {
            const auto frame = frameArea();
            g.setColour (colours::ink.withAlpha ((juce::uint8) 0xCC));
            g.fillRoundedRectangle (frame.translated (shadowOffsetX, shadowOffsetY), frameCorner);
            g.setColour (colours::ink);
            g.fillRoundedRectangle (frame, frameCorner);

            // Reducing the frame by 34 − 10 = 24 on every side puts the panel 34 units in from the
            // square's edge, 183 units across.
            const auto panel = frame.reduced (panelInset - frameInset);
            g.setGradientFill (juce::ColourGradient (colours::blood.brighter (0.15f), panel.getTopLeft(),
                                                     colours::bloodDark, panel.getBottomLeft(), false));
            g.fillRoundedRectangle (panel, panelCorner);

            {
                // The clip to the panel's rounded shape lasts only for this block, so the halftone
                // stays inside the corners but the outline drawn afterwards is not clipped.
                juce::Graphics::ScopedSaveState clipped (g);
                juce::Path panelShape;
                panelShape.addRoundedRectangle (panel, panelCorner);
                g.reduceClipRegion (panelShape);
                g.setColour (colours::ink.withAlpha ((juce::uint8) 0x59));

                // As on the marquee: no dots in the top part, growing towards the foot.
                theme::paintHalftone (g, panel, halftoneSpacing, [panel] (juce::Point<float> p)
                {
                    // The value is −0.35 at the panel's top, 0 at 35% of the way down and 0.65 at
                    // its foot.
                    return (p.y - panel.getY()) / panel.getHeight() - 0.35f;
                });
            }

            g.setColour (colours::alarm.withAlpha ((juce::uint8) 0x99));
            g.drawRoundedRectangle (panel, panelCorner, 2.0f);
        }

        void paintBulbs (juce::Graphics& g)
        {
            // The ring is the frame shrunk by 11 on each side, 209 units across, so the step
            // between bulbs is 209 / 8 = 26.125.
            const auto ring = frameArea().reduced (bulbRingInset - frameInset);
            const float step = ring.getWidth() / (float) bulbsPerSide;

            // Each pass puts one bulb on each of the four sides, going clockwise; each side stops
            // one step short of its end, so every corner gets exactly one bulb and the ring holds
            // 32.
            for (int i = 0; i < bulbsPerSide; ++i)
            {
                const float along = (float) i * step;
                for (const auto centre : { juce::Point<float> (ring.getX() + along, ring.getY()),
                                           juce::Point<float> (ring.getRight(), ring.getY() + along),
                                           juce::Point<float> (ring.getRight() - along, ring.getBottom()),
                                           juce::Point<float> (ring.getX(), ring.getBottom() - along) })
                    theme::drawBulb (g, centre, bulbRadius, colours::alarm, 1.0f);
            }
        }
    }

    void paintAppIcon (juce::Graphics& g, float size)
    {
        juce::Graphics::ScopedSaveState saved (g);
        // The helpers below draw in design units: a 512-pixel icon is scaled by 2.
        g.addTransform (juce::AffineTransform::scale (size / designSize));

        paintFrameAndPanel (g);
        paintBulbs (g);

        const auto centre = frameArea().getCentre();
        // This 1.5 scale about the frame's centre, (125.5, 125.5), stacks on the first, so the
        // callout spills out over the panel and frame.
        g.addTransform (juce::AffineTransform::scale (calloutScale, calloutScale, centre.x, centre.y));
        paintStarburstCallout (g, centre, initial, initialHeight);
    }

    juce::Image renderAppIcon (int size)
    {
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        paintAppIcon (g, (float) size);
        return image;
    }

    juce::String appIconSvg()
    {
        // At the design size the scale in paintAppIcon is 1, so the SVG keeps the design units.
        const int size = (int) designSize;
        return paintToSvg (size, size, [size] (juce::Graphics& g) { paintAppIcon (g, (float) size); });
    }
}
