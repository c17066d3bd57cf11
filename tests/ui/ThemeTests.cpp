/*
 * Tests the theme's fonts, symbol glyphs, starburst path, bulb, poster lettering, scaled image
 * cache and halftone by painting each one into a headless image and then measuring the pixels. The
 * helpers in the anonymous namespace turn painted text into something measurable: printed draws
 * it, inkedBounds finds the box it covers, and inkedColumnHeight and inkedAt probe single columns
 * and points. The faces table drives the per-face loops, so every embedded font gets the same
 * checks. Most assertions compare pixel counts or probe positions against thresholds rather than
 * exact images.
 */
#include <gtest/gtest.h>

#include "ui/Theme.h"
#include "ui/UiTestHelpers.h"

#include <cmath>

namespace
{
    using FontAccessor = juce::Font (*) (float);

    // One row per embedded face: a label for SCOPED_TRACE, the accessor that builds the font at a
    // given height, and the family name the loaded typeface must report.
    struct FaceCase
    {
        const char* name;
        FontAccessor accessor;
        const char* family;
    };

    // Each row added here is picked up by both per-face tests.
    const FaceCase faces[] = {
        { "poster", theme::posterFont, "Bangers" },
        { "horror", theme::horrorFont, "Creepster" },
        { "typewriter", theme::typewriterFont, "Special Elite" },
    };

    // Draws black text with its baseline at y 75, starting at x 10, on a 200x100 transparent
    // image, so only glyph pixels carry alpha for isInked to count.
    juce::Image printed (const juce::Font& font, const juce::String& text)
    {
        return uitest::paintInto (200, 100, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::black);
            g.setFont (font);
            g.drawSingleLineText (text, 10, 75);
        });
    }

    // Counts all inked pixels in the one-pixel column x over the full height. It is a total for
    // the column, not the length of one unbroken run.
    int inkedColumnHeight (const juce::Image& image, int x)
    {
        return uitest::countPixels (image, { x, 0, 1, image.getHeight() }, uitest::isInked);
    }

    // Scans every pixel. The result stays an empty rectangle when nothing is inked. The first
    // inked pixel starts a 1x1 box, and later ones widen it by union.
    juce::Rectangle<int> inkedBounds (const juce::Image& image)
    {
        juce::Rectangle<int> bounds;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (uitest::isInked (image.getPixelAt (x, y)))
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
        return bounds;
    }

    bool inkedAt (const juce::Image& image, juce::Point<int> p) { return uitest::isInked (image.getPixelAt (p.x, p.y)); }
}

// Each face must load its own typeface at the exact height asked for, not bold, and print "Ghoul"
// with more than 100 inked pixels.
TEST (ThemeFonts, eachEmbeddedFaceLoadsAtTheRequestedHeight)
{
    for (const auto& face : faces)
    {
        // Tags any failure in this iteration with the face's label.
        SCOPED_TRACE (face.name);
        const auto font = face.accessor (23.0f);
        auto typeface = font.getTypefacePtr();

        // An ASSERT returns from the whole test body, so a null typeface also skips the faces
        // after it.
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), face.family);
        EXPECT_FLOAT_EQ (font.getHeight(), 23.0f);
        EXPECT_FALSE (font.isBold());
        EXPECT_GT (uitest::countPixels (printed (font, "Ghoul"), { 0, 0, 200, 100 }, uitest::isInked), 100);
    }
}

// loadTypeface must reject bytes that are not a font, as well as null data with zero size.
// makeFont given no typeface must still give a bold default sans serif at the requested height.
TEST (ThemeFonts, unreadableFontDataFallsBackToBoldSans)
{
    // sizeof includes the terminating null, so all 31 bytes are passed.
    const char garbage[] = "this is not a font file at all";
    EXPECT_EQ (theme::loadTypeface (garbage, sizeof (garbage)), nullptr);
    EXPECT_EQ (theme::loadTypeface (nullptr, 0), nullptr);

    const auto font = theme::makeFont (nullptr, 31.0f);
    EXPECT_TRUE (font.isBold());
    EXPECT_FLOAT_EQ (font.getHeight(), 31.0f);
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_GT (uitest::countPixels (printed (font, "Ghoul"), { 0, 0, 200, 100 }, uitest::isInked), 100)
        << "the fallback still prints";
}

// The web-font subsets lack these symbols, and a face prints a missing character as its empty
// "missing glyph" box: the shapes must be the symbols' own.
TEST (ThemeFonts, posterSymbolsPrintAsTheirShapes)
{
    // Each symbol becomes a one-character string so it can be printed and joined into text.
    const auto star = juce::String::charToString (theme::symbols::star);
    const auto left = juce::String::charToString (theme::symbols::leftTriangle);
    const auto right = juce::String::charToString (theme::symbols::rightTriangle);

    for (const auto& face : faces)
    {
        SCOPED_TRACE (face.name);
        const auto font = face.accessor (60.0f);

        const auto starImage = printed (font, star);
        const auto starBounds = inkedBounds (starImage);
        // A glyph narrower than 21 pixels at height 60 means the probes below would be
        // meaningless, so the test stops here.
        ASSERT_GT (starBounds.getWidth(), 20);
        EXPECT_TRUE (inkedAt (starImage, starBounds.getCentre())) << "a star is solid in the middle";
        // Checks the top tip at the centre column, 2 pixels below the highest inked row.
        EXPECT_TRUE (inkedAt (starImage, { starBounds.getCentreX(), starBounds.getY() + 2 })) << "its top tip";
        // Checks the corners 2 pixels in from the top-left and top-right. getTopRight is one past
        // the last inked column, so -3 lands 2 columns in. A box-shaped glyph would ink these
        // corners.
        EXPECT_FALSE (inkedAt (starImage, starBounds.getTopLeft() + juce::Point<int> (2, 2))) << "and empty corners";
        EXPECT_FALSE (inkedAt (starImage, starBounds.getTopRight() + juce::Point<int> (-3, 2)));

        for (const bool pointsLeft : { true, false })
        {
            const auto image = printed (font, pointsLeft ? left : right);
            const auto bounds = inkedBounds (image);
            ASSERT_GT (bounds.getWidth(), 10);
            // Both columns sit one pixel in from an edge. getX()+1 is the second inked column, and
            // getRight()-2 is the second-to-last, because getRight is exclusive.
            const int tipSide = inkedColumnHeight (image, pointsLeft ? bounds.getX() + 1 : bounds.getRight() - 2);
            const int baseSide = inkedColumnHeight (image, pointsLeft ? bounds.getRight() - 2 : bounds.getX() + 1);
            EXPECT_GT (baseSide, 20);
            // The tip column must be under a third of the base column. For example, a base of 40
            // pixels allows a tip of at most 13.
            EXPECT_LT (tipSide * 3, baseSide) << (pointsLeft ? "left" : "right") << " triangle points the wrong way";
            EXPECT_TRUE (inkedAt (image, bounds.getCentre())) << "solid, not an outline";
        }

        // The symbols sit with the capitals, centred on them.
        juce::GlyphArrangement withSymbols, lettersOnly;
        // Compares the vertical centres of the two lines' outlines, within 10% of the letters'
        // height. At a letter height of 40 that is 4 units.
        withSymbols.addLineOfText (font, "A " + left + " MORPH " + right + " B", 0.0f, 0.0f);
        lettersOnly.addLineOfText (font, "A MORPH B", 0.0f, 0.0f);
        juce::Path symbolPath, letterPath;
        withSymbols.createPath (symbolPath);
        lettersOnly.createPath (letterPath);
        const auto symbolBounds = symbolPath.getBounds();
        const auto letterBounds = letterPath.getBounds();
        EXPECT_NEAR (symbolBounds.getCentreY(), letterBounds.getCentreY(), 0.1f * letterBounds.getHeight());
    }
}

// Two identical calls must give identical path text. Changing 7 to 8 must change it. The first
// vertex must lie above the centre at its x, at between 27 and 33 units.
TEST (ThemeStarburst, isTheSameStarEveryTimeWithItsFirstTipStraightUp)
{
    const juce::Point<float> centre { 50.0f, 60.0f };
    const auto a = theme::starburst (centre, 10.0f, 30.0f, 7, 0.0f);
    const auto b = theme::starburst (centre, 10.0f, 30.0f, 7, 0.0f);
    // Comparing toString output compares the paths' full serialised form, element by element.
    EXPECT_EQ (a.toString(), b.toString());
    EXPECT_NE (a.toString(), theme::starburst (centre, 10.0f, 30.0f, 8, 0.0f).toString());

    juce::Path::Iterator it (a);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.elementType, juce::Path::Iterator::startNewSubPath);
    EXPECT_NEAR (it.x1, centre.x, 1.0e-4f);
    const float tipHeight = centre.y - it.y1;
    EXPECT_GE (tipHeight, 0.9f * 30.0f);
    EXPECT_LE (tipHeight, 1.1f * 30.0f);

    // The start of the subpath counts as the first vertex. Seven points give 14 vertices once the
    // lineTo elements are added.
    int vertices = 1;
    while (it.next())
        if (it.elementType == juce::Path::Iterator::lineTo)
            ++vertices;
    EXPECT_EQ (vertices, 14);
}

// Checks that the halo appears only when the level is above 0.01. It also checks that levels above
// 1 match 1 and levels below 0 match 0, pixel for pixel.
TEST (ThemeBulb, haloOnlyAboveOnePercentAndLevelIsClamped)
{
    const juce::Point<float> centre { 50.0f, 50.0f };
    const float radius = 8.0f;
    auto bulb = [&] (float level)
    {
        return uitest::paintInto (100, 100, [&] (juce::Graphics& g)
        {
            theme::drawBulb (g, centre, radius, theme::colours::alarm, level);
        });
    };

    // Between the rim (1.25 r) and the halo's edge (3.2 r) only the halo can paint.
    auto haloPixels = [&] (const juce::Image& image)
    {
        int count = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
            {
                // Distance is taken from each pixel's centre. With a radius of 8, the counted ring
                // runs from 12 to 20 pixels, inside the rim at 10 and the halo edge at 25.6.
                const float d = centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f });
                if (d > 1.5f * radius && d < 2.5f * radius && image.getPixelAt (x, y).getAlpha() > 0)
                    ++count;
            }
        return count;
    };

    EXPECT_EQ (haloPixels (bulb (0.0f)), 0);
    // Exactly 0.01 must still paint no halo, so the threshold is exclusive.
    EXPECT_EQ (haloPixels (bulb (0.01f)), 0);
    EXPECT_GT (haloPixels (bulb (0.5f)), 100);

    auto sameImage = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE (sameImage (bulb (3.0f), bulb (1.0f)));
    EXPECT_TRUE (sameImage (bulb (-2.0f), bulb (0.0f)));
    // This keeps the two clamp checks from passing if the bulb ignored the level altogether.
    EXPECT_FALSE (sameImage (bulb (1.0f), bulb (0.0f)));
}

// With a white face and a transparent shadow, only the outline can produce dark opaque pixels. An
// outline of 0 must give none, and an outline of 3 must give more than 200.
TEST (ThemePosterText, outlineIsInkAndOnlyWhenThick)
{
    auto lettering = [] (float outline)
    {
        return uitest::paintInto (300, 80, [&] (juce::Graphics& g)
        {
            theme::drawPosterText (g, "BEWARE", theme::posterFont (50.0f), { 10.0f, 10.0f, 280.0f, 60.0f },
                                   juce::Justification::centred, juce::Colours::white,
                                   juce::Colours::transparentBlack, outline, { 0.0f, 0.0f });
        });
    };

    auto inkPixels = [] (const juce::Image& image)
    {
        return uitest::countPixels (image, image.getBounds(), [] (juce::Colour c)
        {
            // Counts a pixel as ink when it is over 75% opaque and under 0.2 in brightness.
            return c.getAlpha() > 0xC0 && c.getBrightness() < 0.2f;
        });
    };

    EXPECT_EQ (inkPixels (lettering (0.0f)), 0);
    EXPECT_GT (inkPixels (lettering (3.0f)), 200);
}

TEST (ThemePosterText, shadowIsDrawnUnderTheFaceAtItsOffset)
{
    const auto image = uitest::paintInto (300, 80, [] (juce::Graphics& g)
    {
        theme::drawPosterText (g, "I", theme::posterFont (60.0f), { 0.0f, 0.0f, 300.0f, 80.0f },
                               juce::Justification::centred, juce::Colours::white, juce::Colours::red, 0.0f, { 6.0f, 0.0f });
    });

    // Scanning a row through the letter: white face first, then the red shadow sticking out right.
    const int y = 40;
    int firstWhite = -1, lastRed = -1;
    for (int x = 0; x < 300; ++x)
    {
        const auto c = image.getPixelAt (x, y);
        // Only the first near-white pixel is kept, while every near-red pixel updates lastRed.
        // Both use a tolerance of 20 per channel.
        if (firstWhite < 0 && uitest::isCloseTo (c, juce::Colours::white, 20))
            firstWhite = x;
        if (uitest::isCloseTo (c, juce::Colours::red, 20))
            lastRed = x;
    }
    ASSERT_GE (firstWhite, 0);
    ASSERT_GE (lastRed, 0);
    // With a shadow offset of 6 pixels to the right, some red must show to the right of where the
    // white face starts.
    EXPECT_GT (lastRed, firstWhite);
}

// The cache must render again only when the logical size or the display scale changes, or after
// invalidate. Its image is rendered at logical size times scale.
TEST (ThemeImageCache, rendersOncePerSizeAndScale)
{
    theme::ScaledImageCache cache;
    int renders = 0;
    const theme::ScaledImageCache::Painter painter = [&] (juce::Graphics& g)
    {
        ++renders;
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 10, 10);
    };

    // Each call paints into a new 60x60 image, but the cache persists between calls. The transform
    // sets the scale the cache sees through the Graphics context.
    auto drawAt = [&] (float scale, juce::Rectangle<int> area)
    {
        return uitest::paintInto (60, 60, [&] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::scale (scale));
            cache.draw (g, area, painter);
        });
    };

    drawAt (1.0f, { 0, 0, 20, 20 });
    drawAt (1.0f, { 0, 0, 20, 20 });
    EXPECT_EQ (renders, 1);
    EXPECT_EQ (cache.image.getWidth(), 20);

    // A display of another density renders again, at that density.
    const auto doubled = drawAt (2.0f, { 0, 0, 20, 20 });
    EXPECT_EQ (renders, 2);
    EXPECT_EQ (cache.image.getWidth(), 40);
    // The painter fills logical 0 to 10, which is 20 device pixels at scale 2. So pixel (19,19) is
    // red and pixel (21,21) is empty.
    EXPECT_TRUE (uitest::isCloseTo (doubled.getPixelAt (19, 19), juce::Colours::red, 2)) << "lands at its logical size";
    EXPECT_EQ (doubled.getPixelAt (21, 21).getAlpha(), 0);

    drawAt (1.0f, { 0, 0, 30, 20 });
    EXPECT_EQ (renders, 3) << "a new size renders again";

    cache.invalidate();
    drawAt (1.0f, { 0, 0, 30, 20 });
    EXPECT_EQ (renders, 4);

    drawAt (0.1f, { 0, 0, 40, 40 });
    // A scale of 0.1 is raised to 0.25, so a 40-pixel-wide area gives an image 10 pixels wide.
    EXPECT_FLOAT_EQ (cache.scale, 0.25f) << "densities below a quarter are drawn at a quarter";
    EXPECT_EQ (cache.image.getWidth(), 10);

    drawAt (1.0f, { 0, 0, 0, -5 });
    // A zero or negative area still gives a 1x1 image.
    EXPECT_EQ (cache.image.getWidth(), 1);
    EXPECT_EQ (cache.image.getHeight(), 1);
}

TEST (ThemeImageCache, emptyPainterIsAProgrammingError)
{
    theme::ScaledImageCache cache;
    // Calling the empty Painter throws std::bad_function_call, which passes out through paintInto.
    EXPECT_THROW (uitest::paintInto (10, 10, [&] (juce::Graphics& g) { cache.draw (g, { 0, 0, 10, 10 }, {}); }),
                  std::bad_function_call);
}

// Halftone dots lie on a staggered lattice, and their radius grows with the density the callback
// returns. The radii quoted in this test fit 0.55 × spacing × density: 5.5 at 1, 2.75 at 0.5, and
// 0.11 at 0.02.
TEST (ThemeHalftone, staggersItsRowsAndSizesDotsByDensity)
{
    const auto print = [] (float density)
    {
        return uitest::paintInto (40, 40, [density] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::black);
            theme::paintHalftone (g, { 0.0f, 0.0f, 40.0f, 40.0f }, 10.0f, [density] (juce::Point<float>) { return density; });
        });
    };

    // Half density: dots of radius 2.75 on a 10-pixel lattice, odd rows moved half a step.
    const auto half = print (0.5f);
    const auto inked = [&half] (int x, int y) { return uitest::isInked (half.getPixelAt (x, y)); };
    // (10,0) is a dot centre on the first row. (5,0) is 5 pixels from the dots on either side,
    // beyond a radius of 2.75.
    EXPECT_TRUE (inked (10, 0));
    EXPECT_FALSE (inked (5, 0)) << "between two dots of an even row";
    // The row step of 8.66 is 10 × √3 / 2. Point (15,9) is 0.34 from the dot at (15, 8.66), and
    // (10,9) is 5 pixels from it.
    EXPECT_TRUE (inked (15, 9)) << "odd rows (y = 8.66) start half a step in";
    EXPECT_FALSE (inked (10, 9));
    EXPECT_TRUE (inked (10, 17)) << "the third row lines up with the first";

    // Densities of 1 and above give the same full dot; full dots of radius 5.5 overlap.
    const auto full = print (1.0f);
    const auto over = print (3.0f);
    // A radius of 5.5 is more than half the spacing, so the midpoint between two dots is inked.
    EXPECT_TRUE (uitest::isInked (full.getPixelAt (5, 0)));
    int differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            differing += full.getPixelAt (x, y) != over.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // No density, or dots too small to see (radius 0.11), print nothing.
    for (const float none : { -1.0f, 0.0f, 0.02f })
        EXPECT_EQ (uitest::countPixels (print (none), { 0, 0, 40, 40 }, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0) << none;
}
