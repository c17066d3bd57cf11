#include <gtest/gtest.h>

#include "ui/RetroLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/UiTestHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float startAngle = 1.25f * pi;
    constexpr float endAngle = 2.75f * pi;

    // The pointer is the only brass on the knob: on a circle inside the cap, the directions that
    // look most like brass are the pointer's; their circular mean is its direction, in degrees
    // clockwise from 12 o'clock.
    float pointerDirectionDegrees (const juce::Image& image, juce::Point<float> centre, float radius)
    {
        std::array<float, 360> score {};
        for (int degrees = 0; degrees < 360; ++degrees)
        {
            const float a = juce::degreesToRadians ((float) degrees);
            const auto c = image.getPixelAt (juce::roundToInt (centre.x + radius * std::sin (a)),
                                             juce::roundToInt (centre.y - radius * std::cos (a)));
            score[(size_t) degrees] = (float) c.getRed() - (float) c.getBlue();
        }

        const auto [lowest, highest] = std::minmax_element (score.begin(), score.end());
        const float threshold = 0.5f * (*lowest + *highest);
        float x = 0.0f, y = 0.0f;
        for (int degrees = 0; degrees < 360; ++degrees)
            if (score[(size_t) degrees] > threshold)
            {
                x += std::sin (juce::degreesToRadians ((float) degrees));
                y += std::cos (juce::degreesToRadians ((float) degrees));
            }

        const float mean = juce::radiansToDegrees (std::atan2 (x, y));
        return mean < 0.0f ? mean + 360.0f : mean;
    }

    float angularDistance (float a, float b)
    {
        const float d = std::fmod (std::abs (a - b), 360.0f);
        return juce::jmin (d, 360.0f - d);
    }
}

TEST (RetroKnob, pointerFollowsTheValueAcrossTheSweep)
{
    RetroLookAndFeel lookAndFeel;
    juce::Slider slider;
    constexpr int size = 200;
    const juce::Point<float> centre { 100.0f, 100.0f };
    const float k = 0.74f * 0.5f * (float) size;

    struct Case { float position; float expectedDegrees; };
    for (const auto& c : { Case { 0.0f, 225.0f }, Case { 0.5f, 0.0f }, Case { 1.0f, 135.0f } })
    {
        SCOPED_TRACE (c.position);
        const auto image = uitest::paintInto (size, size, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawRotarySlider (g, 0, 0, size, size, c.position, startAngle, endAngle, slider);
        });

        EXPECT_LE (angularDistance (pointerDirectionDegrees (image, centre, 0.55f * k), c.expectedDegrees), 3.0f);
    }
}

TEST (RetroKnob, majorTicksAtBothEndsAndTwelveOClock)
{
    RetroLookAndFeel lookAndFeel;
    juce::Slider slider;
    const auto image = uitest::paintInto (200, 200, [&] (juce::Graphics& g)
    {
        lookAndFeel.drawRotarySlider (g, 0, 0, 200, 200, 0.3f, startAngle, endAngle, slider);
    });

    // Radius 0.82 r lies on a major tick but inside a minor one's gap.
    auto tickAt = [&] (float radians)
    {
        const float q = 0.82f * 100.0f;
        return image.getPixelAt (juce::roundToInt (100.0f + q * std::sin (radians)),
                                 juce::roundToInt (100.0f - q * std::cos (radians))).getAlpha() > 0x80;
    };

    EXPECT_TRUE (tickAt (startAngle));
    EXPECT_TRUE (tickAt (endAngle));
    EXPECT_TRUE (tickAt (0.0f));
    EXPECT_FALSE (tickAt (startAngle + 0.1f * (endAngle - startAngle)));
    EXPECT_FALSE (tickAt (pi)) << "the gap at the bottom has no ticks";
}

TEST (RetroFader, verticalSlotAndCapSizes)
{
    RetroLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    constexpr int width = 34, height = 200;
    constexpr float capCentre = 100.0f;

    const auto image = uitest::paintInto (width, height, [&] (juce::Graphics& g)
    {
        lookAndFeel.drawLinearSlider (g, 0, 0, width, height, capCentre, 0.0f, (float) height,
                                      juce::Slider::LinearVertical, slider);
    });

    // Row 50: the bare slot (tick rows are multiples of 20), its 1-pixel highlight adding a sliver.
    EXPECT_NEAR (uitest::coverageAlongRow (image, 50, 0, 17 + 4), 0.16f * width, 0.35f);

    // Row 102 crosses the cap clear of its rounded corners. The 1-pixel outline adds half a pixel on
    // each side, and the shadow (alpha 0x73, moved 2 right) shows 1.5 pixels beyond the outline.
    const float shadowAlpha = 0x73 / 255.0f;
    EXPECT_NEAR (uitest::coverageAlongRow (image, 102, 0, width), 0.78f * width + 1.0f + 1.5f * shadowAlpha, 0.3f);

    // Column 10 misses the slot: the cap is 11.14 high plus the outline, and the shadow (moved 3
    // down) shows 2.5 rows below it.
    float columnCoverage = 0.0f;
    for (int y = 80; y < 120; ++y)
        columnCoverage += image.getPixelAt (10, y).getFloatAlpha();
    EXPECT_NEAR (columnCoverage, 0.42f * 0.78f * width + 1.0f + 2.5f * shadowAlpha, 0.3f);

    // The green fill runs from the cap down to the slot's bottom; above the cap the slot is bare.
    const auto below = image.getPixelAt (17, 150);
    const auto above = image.getPixelAt (17, 50);
    EXPECT_GT (below.getGreen(), below.getRed() + 60);
    EXPECT_LT (above.getBrightness(), 0.15f);
    EXPECT_GT (image.getPixelAt (17, 195).getGreen(), 90);
}

TEST (RetroFader, narrowFaderKeepsAnEightPixelCap)
{
    RetroLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    const auto image = uitest::paintInto (10, 100, [&] (juce::Graphics& g)
    {
        lookAndFeel.drawLinearSlider (g, 0, 0, 10, 100, 50.0f, 0.0f, 100.0f, juce::Slider::LinearVertical, slider);
    });

    // Down the slot's middle: bare slot (dark), the cap (bright body, red index line), then the
    // green fill. The cap's ink outline hides half a pixel at each end.
    int capRows = 0;
    for (int y = 30; y < 70; ++y)
    {
        const auto c = image.getPixelAt (5, y);
        const bool greenFill = c.getGreen() > c.getRed() + 40;
        const bool indexLine = c.getRed() > c.getGreen() + 60;
        if ((c.getBrightness() > 0.35f && ! greenFill) || indexLine)
            ++capRows;
    }
    EXPECT_NEAR ((float) capRows, 8.0f - 1.0f, 1.0f);
}

TEST (RetroPopupMenu, tickedItemShowsAStarAndInactiveTextIsDimmed)
{
    RetroLookAndFeel lookAndFeel;
    const juce::Rectangle<int> area { 0, 0, 200, 24 };
    auto item = [&] (bool active, bool ticked)
    {
        return uitest::paintInto (area.getWidth(), area.getHeight(), [&] (juce::Graphics& g)
        {
            lookAndFeel.drawPopupMenuItem (g, area, false, active, false, ticked, false, "Theremin", {}, nullptr, nullptr);
        });
    };

    const juce::Rectangle<int> tickColumn { 10, 0, 16, 24 };
    auto opaqueIn = [] (const juce::Image& image, juce::Rectangle<int> where)
    {
        return uitest::countPixels (image, where, [] (juce::Colour c) { return c.getAlpha() > 0xC0; });
    };

    EXPECT_GT (opaqueIn (item (true, true), tickColumn), 15);
    EXPECT_EQ (opaqueIn (item (true, false), tickColumn), 0);

    const auto inactive = item (false, false);
    int strongest = 0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            strongest = juce::jmax (strongest, (int) inactive.getPixelAt (x, y).getAlpha());
    EXPECT_NEAR (strongest, 0x66, 2);
    EXPECT_GT (opaqueIn (item (true, false), area), 30) << "active text is solid ink";
}

TEST (RetroLookAndFeelFonts, menusLabelsAndButtonsUseThePosterFaces)
{
    RetroLookAndFeel lookAndFeel;
    juce::Label label;
    juce::TextButton button;

    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefaceName(), "Special Elite");
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 17.0f);
    EXPECT_EQ (lookAndFeel.getLabelFont (label).getTypefaceName(), "Special Elite");
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 14.0f);
    EXPECT_EQ (lookAndFeel.getTextButtonFont (button, 30).getTypefaceName(), "Bangers");
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 30).getHeight(), 0.62f * 30.0f);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), theme::colours::blood);
}
