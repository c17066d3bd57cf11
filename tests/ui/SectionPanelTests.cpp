/*
 * Tests SectionPanel, a plate with a caption banner coloured by its Style, corner rivets and
 * scratches that depend on the caption, together with a cached plate image. The helpers size every
 * panel to 300 by 160 before painting, compare regions pixel by pixel, and derive a probe point
 * inside the banner from the plate geometry. The cache is expected to survive a repeated caption
 * and to be dropped on a new caption or a resize. Other tests check where the caption gives way to
 * the sub-caption, and that panels far too small for a banner still paint and still cache an
 * image.
 */
#include <gtest/gtest.h>

#include "ui/SectionPanel.h"
#include "ui/UiTestHelpers.h"

namespace
{
    namespace colours = theme::colours;

    constexpr int panelWidth = 300;
    constexpr int panelHeight = 160;

    juce::Image paintPanel (SectionPanel& panel)
    {
        // Sizing must happen before painting, because a resize drops the cached plate.
        panel.setSize (panelWidth, panelHeight);
        return uitest::paintComponent (panel);
    }

    // A point inside the banner's right swallowtail, clear of the lettering: the banner's
    // straight part is bw = plate width - 28 long, the lettering ends 14 before its end.
    juce::Point<int> bannerProbe (int width)
    {
        // For a width of 300 the plate is 290, the straight part 262, and the probe lands at (282,
        // 6).
        const int bannerLength = width - 10 - 28;
        return { bannerLength + 20, 6 };
    }

    // Returns at the first differing pixel; the area must lie inside both images.
    bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
}

TEST (SectionPanel, bannerTakesTheStyleColourAndOnlyWithACaption)
{
    struct Case { SectionPanel::Style style; juce::Colour banner; };
    for (const auto& c : { Case { SectionPanel::Style::blood, colours::blood },
                           Case { SectionPanel::Style::alarm, colours::alarm },
                           Case { SectionPanel::Style::radio, colours::radioDark } })
    {
        SectionPanel panel ("THE FILTER!", "", c.style);
        const auto probe = bannerProbe (panelWidth);
        // A tolerance of 3 per channel allows for edge blending while still telling the three
        // banner colours apart.
        EXPECT_TRUE (uitest::isCloseTo (paintPanel (panel).getPixelAt (probe.x, probe.y), c.banner, 3))
            << (int) c.style;
    }

    SectionPanel bare ("", "", SectionPanel::Style::blood);
    const auto image = paintPanel (bare);
    const auto probe = bannerProbe (panelWidth);
    const auto plate = image.getPixelAt (probe.x, probe.y);
    EXPECT_FALSE (uitest::isCloseTo (plate, colours::blood, 40)) << "no banner without a caption";
    EXPECT_EQ (plate.getAlpha(), 0xFF) << "the plate is still there";

    // Rivets in the corners: chrome-bright heads (7.04 in from the plate's far edges).
    EXPECT_GT (image.getPixelAt (10, 10).getBrightness(), 0.5f);
    // For a 300 by 160 panel this samples (286, 146), the rivet in the far corner.
    EXPECT_GT (image.getPixelAt (panelWidth - 14, panelHeight - 14).getBrightness(), 0.5f);
}

TEST (SectionPanel, scratchesArePerCaptionAndStable)
{
    SectionPanel first ("THE ECHO!", "", SectionPanel::Style::blood);
    SectionPanel again ("THE ECHO!", "", SectionPanel::Style::blood);
    SectionPanel other ("THE REVERB!", "", SectionPanel::Style::blood);

    // Below the banner the plate only differs by its scratches.
    const juce::Rectangle<int> belowBanner { 0, 40, panelWidth, panelHeight - 40 };
    const auto firstImage = paintPanel (first);
    // Panels with the same caption must paint identical scratches, while a different caption must
    // change them somewhere below the banner.
    EXPECT_TRUE (sameRegion (firstImage, paintPanel (again), belowBanner));
    EXPECT_FALSE (sameRegion (firstImage, paintPanel (other), belowBanner));
}

TEST (SectionPanel, unchangedCaptionKeepsTheCachedPlate)
{
    SectionPanel panel ("THE SOUND TYPE!", "", SectionPanel::Style::blood);
    paintPanel (panel);
    const auto cached = panel.getCachedImage();
    // The later comparisons mean nothing unless painting actually filled the cache.
    ASSERT_TRUE (cached.isValid());

    panel.setCaption ("THE SOUND TYPE!", "");
    // Setting the same caption and sub-caption again must keep the cache rather than dropping it.
    EXPECT_EQ (panel.getCachedImage(), cached) << "the same pixels, not a new render";

    panel.setCaption ("THE SOUND TYPE!", "2 voices playing");
    // A changed sub-caption alone is enough to drop the cache until the next paint.
    EXPECT_TRUE (panel.getCachedImage().isNull());
    paintPanel (panel);
    EXPECT_NE (panel.getCachedImage(), cached);

    // A resize renders again too.
    panel.setSize (panelWidth + 20, panelHeight);
    EXPECT_TRUE (panel.getCachedImage().isNull());
}

TEST (SectionPanel, longSubCaptionTakesAtMostFortyPercent)
{
    SectionPanel panel ("THE PLAYING STYLE!", "a sub-caption far too long for any banner on this poster",
                        SectionPanel::Style::blood);
    const auto image = paintPanel (panel);

    // The lettering band is 300 - 10 - 28 - 12 = 250 pixels wide, and the split falls at 24 + 0.6
    // * 250 = 174, leaving 40 percent to the sub-caption.
    const float textWidth = (float) (panelWidth - 10 - 28 - 12);
    const float split = 24.0f + 0.6f * textWidth;

    // Within the banner's lettering band: caption letters are alarm yellow, sub-caption ones paper.
    int lastCaptionX = -1, firstSubCaptionX = panelWidth;
    // Scans rows 6 to 29 and columns 24 to 273, noting the rightmost caption pixel and the
    // leftmost sub-caption pixel.
    for (int y = 6; y < 30; ++y)
        for (int x = 24; x < (int) (24.0f + textWidth); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (uitest::isCloseTo (c, colours::alarm, 30))
                lastCaptionX = juce::jmax (lastCaptionX, x);
            if (uitest::isCloseTo (c, colours::paper, 30))
                firstSubCaptionX = juce::jmin (firstSubCaptionX, x);
        }

    EXPECT_GT (lastCaptionX, 100) << "the caption is printed";
    // The one-pixel margin on each side allows for antialiasing at the split.
    EXPECT_LE ((float) lastCaptionX, split + 1.0f);
    EXPECT_GE ((float) firstSubCaptionX, split - 1.0f);
    EXPECT_LT (firstSubCaptionX, panelWidth) << "the sub-caption is printed";
}

TEST (SectionPanel, tinyPanelsPaintWithoutTrouble)
{
    // A width of 38 uses up the 10 and 28 taken off for the plate and the banner, so it leaves a
    // banner of zero length.
    for (const int width : { 0, 1, 20, 38 })
    {
        SectionPanel panel ("THE VAULT!", "sub", SectionPanel::Style::alarm);
        panel.setSize (width, 30);
        // The 40 by 30 canvas is at least as big as every panel tried, including the one with zero
        // width.
        const auto image = uitest::paintInto (40, 30, [&] (juce::Graphics& g) { panel.paintEntireComponent (g, true); });
        // The cache is always at least one pixel wide, so a zero-width panel still yields a valid
        // image.
        EXPECT_EQ (panel.getCachedImage().getWidth(), juce::jmax (1, width));
    }
}
