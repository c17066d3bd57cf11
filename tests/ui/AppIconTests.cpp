// The application icon the package installs for the desktop.
#include <gtest/gtest.h>

#include "ui/AppIcon.h"
#include "ui/Theme.h"
#include "ui/UiTestHelpers.h"

namespace
{
    namespace colours = theme::colours;

    // The mean difference per channel (0..255) between two images of one size.
    double meanDifference (const juce::Image& a, const juce::Image& b)
    {
        double sum = 0.0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                     + std::abs (p.getBlue() - q.getBlue()) + std::abs (p.getAlpha() - q.getAlpha());
            }
        return sum / (4.0 * a.getWidth() * a.getHeight());
    }
}

TEST (AppIcon, isTheSamePictureAtEverySizeInsideItsSquare)
{
    const auto large = ui::renderAppIcon (256);

    for (const int size : { 48, 64, 128, 256 })
    {
        SCOPED_TRACE (size);
        const auto icon = ui::renderAppIcon (size);
        ASSERT_EQ (icon.getWidth(), size);
        ASSERT_EQ (icon.getHeight(), size);

        // Rounded corners stay see-through; the middle is solid.
        const int c = size / 32;
        for (const auto corner : { juce::Point<int> (c, c), { size - 1 - c, c }, { c, size - 1 - c } })
            EXPECT_LT (icon.getPixelAt (corner.x, corner.y).getAlpha(), 0x20) << corner.toString();
        EXPECT_EQ (icon.getPixelAt (size / 2, size / 2).getAlpha(), 0xFF);

        // Nothing is cut off at the edges: the outermost rows and columns hold no solid paint.
        const auto solid = [] (juce::Colour p) { return p.getAlpha() > 0xF0; };
        EXPECT_EQ (uitest::countPixels (icon, { 0, 0, size, 1 }, solid), 0);
        EXPECT_EQ (uitest::countPixels (icon, { 0, 0, 1, size }, solid), 0);

        // Scaled, not re-laid out: the large picture brought down to this size looks the same.
        const auto shrunk = large.rescaled (size, size, juce::Graphics::highResamplingQuality);
        EXPECT_LT (meanDifference (icon, shrunk), 12.0);
    }
}

TEST (AppIcon, showsTheStarburstAndItsInitialOnTheRedPanel)
{
    const auto icon = ui::renderAppIcon (256);
    const auto yellow = [] (juce::Colour p) { return uitest::isCloseTo (p, colours::alarm, 24); };
    const auto red = [] (juce::Colour p) { return uitest::isCloseTo (p, colours::blood, 40); };

    // The star's body fills much of the middle; its red initial sits at the very centre.
    EXPECT_GT (uitest::countPixels (icon, { 48, 48, 160, 160 }, yellow), 6000);
    EXPECT_GT (uitest::countPixels (icon, { 108, 108, 40, 40 }, red), 400);

    // Between the star's tips, the marquee's red panel shows.
    EXPECT_GT (uitest::countPixels (icon, { 40, 40, 176, 176 }, [] (juce::Colour p)
    {
        return p.getRed() > 120 && p.getGreen() < 60 && p.getBlue() < 60;
    }), 2000);
}
