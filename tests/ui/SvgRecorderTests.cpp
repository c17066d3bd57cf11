// Pictures written as SVG look like the same pictures painted on screen.
#include <gtest/gtest.h>

#include "ui/AppIcon.h"
#include "ui/SvgRecorder.h"
#include "ui/Theme.h"
#include "ui/UiTestHelpers.h"

namespace
{
    // The width and height of every test picture, in pixels.
    constexpr int side = 120;

    // The SVG drawn by librsvg, which desktops draw their icons with. (The framework's own SVG
    // reader ignores clip paths on groups and fades a group's parts one by one, so it is no judge.)
    juce::Image drawSvg (const juce::String& svg, int size)
    {
        // Both temporary files are deleted when they go out of scope.
        const juce::TemporaryFile document (".svg"), picture (".png");
        // Any failure returns an empty image, which the callers' isValid assertions then report.
        if (! document.getFile().replaceWithText (svg))
            return {};

        juce::ChildProcess rsvg;
        // rsvg-convert has to be found on the search path; width and height are both forced to
        // size.
        const juce::StringArray command { "rsvg-convert", "-w", juce::String (size), "-h", juce::String (size),
                                          document.getFile().getFullPathName(), "-o", picture.getFile().getFullPathName() };
        // The tool gets up to 30 seconds, and a non-zero exit code counts as a failure.
        if (! rsvg.start (command) || ! rsvg.waitForProcessToFinish (30000) || rsvg.getExitCode() != 0)
            return {};

        return juce::ImageFileFormat::loadFrom (picture.getFile());
    }

    // The mean difference per channel (0..255) of two images of one size, colours weighted by
    // their coverage, so unseen colour under transparent pixels does not count.
    double meanDifference (const juce::Image& a, const juce::Image& b)
    {
        double sum = 0.0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                // A red of 200 at alpha 0.5 counts as 100, so colour hidden under transparent
                // pixels adds nothing.
                const auto channel = [] (juce::uint8 c, juce::Colour colour) { return c * colour.getFloatAlpha(); };
                sum += std::abs (channel (p.getRed(), p) - channel (q.getRed(), q))
                     + std::abs (channel (p.getGreen(), p) - channel (q.getGreen(), q))
                     + std::abs (channel (p.getBlue(), p) - channel (q.getBlue(), q))
                     + std::abs ((int) p.getAlpha() - (int) q.getAlpha());
            }
        // Four channels per pixel, each in 0 to 255, give a mean in the same range; b must be at
        // least as large as a.
        return sum / (4.0 * a.getWidth() * a.getHeight());
    }
}

TEST (SvgRecorder, eachKindOfPaintingLooksTheSameAsOnScreen)
{
    using Painter = std::function<void (juce::Graphics&)>;
    // Each painter runs twice, once recorded as SVG and once painted directly, so the results can
    // be compared.
    const std::pair<const char*, Painter> cases[] = {
        { "colours, rectangles and lines", [] (juce::Graphics& g)
          {
              g.fillAll (juce::Colours::white);
              g.setColour (juce::Colours::darkred);
              g.fillRect (10, 10, 50, 30);
              g.setColour (juce::Colours::navy.withAlpha (0.5f));
              g.fillRect (juce::Rectangle<float> (30.5f, 25.0f, 70.0f, 40.0f));
              g.setColour (juce::Colours::black);
              g.drawLine (5.0f, 110.0f, 115.0f, 80.0f, 3.0f);
              g.fillRectList (juce::RectangleList<float> ({ 80.0f, 90.0f, 10.0f, 10.0f }));
          } },
        { "transforms and opacity", [] (juce::Graphics& g)
          {
              g.setOrigin (10, 5);
              g.addTransform (juce::AffineTransform::rotation (0.4f, 50.0f, 50.0f).scaled (1.1f, 0.8f));
              g.setColour (juce::Colours::seagreen);
              // The opacity is set after the colour, so it fades the seagreen fill and, in turn,
              // the orange stroke.
              g.setOpacity (0.7f);
              g.fillEllipse (10.0f, 20.0f, 80.0f, 50.0f);
              g.setColour (juce::Colours::orange);
              g.strokePath (theme::starburst ({ 50.0f, 50.0f }, 15.0f, 35.0f, 9, 0.2f), juce::PathStrokeType (3.0f));
          } },
        { "linear and radial gradients", [] (juce::Graphics& g)
          {
              juce::ColourGradient stripes (juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue, 120.0f, 60.0f, false);
              stripes.addColour (0.5, juce::Colours::yellow.withAlpha (0.5f));
              g.setGradientFill (stripes);
              g.fillRect (0, 0, side, side / 2);
              g.addTransform (juce::AffineTransform::scale (1.0f, 0.6f, 60.0f, 90.0f));
              // The final true makes the gradient radial, centred at (60, 90) and fading to
              // transparent 40 pixels out, then squashed by the scale above.
              g.setGradientFill (juce::ColourGradient (juce::Colours::white, 60.0f, 90.0f, juce::Colours::transparentBlack, 100.0f, 90.0f, true));
              g.fillEllipse (10.0f, 40.0f, 100.0f, 100.0f);
          } },
        { "clips", [] (juce::Graphics& g)
          {
              juce::Path hole;
              hole.addEllipse (10.0f, 10.0f, 100.0f, 100.0f);
              g.reduceClipRegion (hole);
              // Removes a 20-pixel vertical strip from x 50 to 70 out of the elliptical clip.
              g.excludeClipRegion ({ 50, 0, 20, side });
              g.fillAll (juce::Colours::purple);
              // The save and restore limit the gold clip to one fill, so the black band below is
              // clipped only by the ellipse without the strip.
              g.saveState();
              g.reduceClipRegion (0, 0, side, 60);
              g.fillAll (juce::Colours::gold);
              g.restoreState();
              g.setColour (juce::Colours::black);
              g.fillRect (0, 100, side, 20);
          } },
        { "text and a transparency layer", [] (juce::Graphics& g)
          {
              g.setColour (juce::Colours::black);
              g.setFont (theme::posterFont (40.0f));
              g.drawText ("BOO!", 0, 0, side, 60, juce::Justification::centred);
              // The layer fades red and blue as one group, so their overlap shows blue at half
              // strength rather than two faded fills stacked.
              g.beginTransparencyLayer (0.5f);
              g.setColour (juce::Colours::red);
              g.fillRect (20, 50, 80, 60);
              g.setColour (juce::Colours::blue);
              g.fillRect (40, 70, 80, 40);
              g.endTransparencyLayer();
          } },
    };

    for (const auto& [name, painter] : cases)
    {
        SCOPED_TRACE (name);
        const auto svg = ui::paintToSvg (side, side, painter);
        const auto fromSvg = drawSvg (svg, side);
        // An assertion, since comparing against an empty image would be meaningless.
        ASSERT_TRUE (fromSvg.isValid()) << "rsvg-convert could not draw:\n" << svg;

        const auto onScreen = uitest::paintInto (side, side, painter);
        // The mean difference must stay below 1.5 out of 255 per channel.
        EXPECT_LT (meanDifference (fromSvg, onScreen), 1.5);
        // Something was drawn at all.
        EXPECT_GT (uitest::countPixels (fromSvg, fromSvg.getBounds(), [] (juce::Colour p) { return p.getAlpha() > 0x20; }), side * side / 10);
    }
}

TEST (SvgRecorder, theAppIconAsSvgIsTheAppIcon)
{
    const auto svg = ui::appIconSvg();
    // The icon's own coordinate box is 256 square, matching the 256-pixel renders compared below.
    EXPECT_TRUE (svg.contains ("viewBox=\"0 0 256 256\""));

    const auto fromSvg = drawSvg (svg, 256);
    ASSERT_TRUE (fromSvg.isValid());
    EXPECT_LT (meanDifference (fromSvg, ui::renderAppIcon (256)), 1.5);
}
