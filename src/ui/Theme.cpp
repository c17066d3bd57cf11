/*
 * Turns the embedded font data into typefaces and draws the poster's shared art: lettering, stars,
 * rivets, lamps, halftone dots and cached images. loadTypeface checks font data with FreeType on
 * Linux and BSD before JUCE reads it, then gives a custom typeface its own star and triangle
 * outlines. The three poster faces are built on the first call of a font getter and shared after
 * that. Both the symbol glyphs and starburst are built by starPath. ScaledImageCache keeps one
 * rendered image together with the scale and area it was drawn for, and draws it again only when
 * one of those changes.
 */
#include "ui/Theme.h"

#include <BinaryData.h>

#include <cmath>

#if JUCE_LINUX || JUCE_BSD
 #include <ft2build.h>
 #include FT_FREETYPE_H
#endif

namespace theme
{
namespace
{
    // A floor on the cache's render scale, so that a context reporting a pixel scale of 0 still
    // gets a real image and a finite 1 / scale.
    constexpr float minimumCacheScale = 0.25f;

    // Glyph outlines are in units of the font height, baseline at y = 0, y growing downwards.
    float capHeightOf (juce::Typeface& typeface)
    {
        juce::Path h;
        typeface.getOutlineForGlyph ('H', h);
        const auto bounds = h.getBounds();
        // When 'H' has no outline, its bounds have zero height, so the cap height is estimated as
        // 70 % of the ascent.
        return bounds.getHeight() > 0.0f ? bounds.getHeight() : 0.7f * typeface.getAscent();
    }

    // A closed star of numPoints tips, the first straight up, angles growing clockwise; the radius
    // of each of its 2 * numPoints vertices comes from radiusOf (vertex index, tip or not).
    template <typename RadiusOf>
    juce::Path starPath (juce::Point<float> centre, int numPoints, float rotation, RadiusOf&& radiusOf)
    {
        juce::Path star;

        for (int i = 0; i < 2 * numPoints; ++i)
        {
            // The vertices are pi / numPoints apart. With 5 points that is every 36°, and the even
            // indices, at 0°, 72°, 144° and so on, are the tips.
            const float angle = rotation + (float) i * juce::MathConstants<float>::pi / (float) numPoints;
            const float radius = radiusOf (i % 2 == 0);
            // The sin for x and the minus cos for y put angle 0 straight up. With y growing
            // downwards, larger angles then go clockwise.
            const juce::Point<float> p { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };

            if (i == 0)
                star.startNewSubPath (p);
            else
                star.lineTo (p);
        }

        star.closeSubPath();
        return star;
    }

    juce::Path regularStar (juce::Point<float> centre, float outerRadius)
    {
        constexpr int numPoints = 5;
        constexpr float innerRatio = 0.4f;
        // Inner vertices sit at 40 % of the outer radius, for the classic five-pointed shape.
        return starPath (centre, numPoints, 0.0f, [=] (bool isTip) { return isTip ? outerRadius : outerRadius * innerRatio; });
    }

    juce::Path triangle (float left, float top, float width, float height, bool pointsLeft)
    {
        juce::Path t;
        const float tipX = pointsLeft ? left : left + width;
        const float baseX = pointsLeft ? left + width : left;
        // The base is a vertical edge at baseX and the tip sits at half the height on the opposite
        // side. So pointsLeft puts the tip on the left edge of the box.
        t.addTriangle (baseX, top, baseX, top + height, tipX, top + height * 0.5f);
        return t;
    }

    // The web-font subsets carry no star or pointing triangles. The platform typeface on Linux
    // is a CustomTypeface that loads its glyphs lazily, so the symbols can be given to it as
    // outlines sized from the face's own capitals; elsewhere the system's font fallback serves.
    void addSymbolGlyphs (juce::Typeface& typeface)
    {
        auto* custom = dynamic_cast<juce::CustomTypeface*> (&typeface);

        // Other typeface kinds cannot take added glyphs, so they keep whatever the font fallback
        // gives them.
        if (custom == nullptr)
            return;

        const float cap = capHeightOf (typeface);
        const float gap = 0.12f * cap;

        // The star stands from the baseline to just above the capitals.
        const float starRadius = 0.58f * cap;
        // The widest tips are at ±72° (0.4 pi), so the star is 2R sin 72°, about 1.9 R, wide.
        const float starWidth = 2.0f * starRadius * std::sin (0.4f * juce::MathConstants<float>::pi);
        // The top tip lands at -1.05 cap. With R = 0.58 cap the centre is at -0.47 cap, and the
        // lower tips at 144° and 216° fall at -0.47 + 0.809 × 0.58, about 0 cap, which is the
        // baseline.
        const juce::Point<float> starCentre { gap + 0.5f * starWidth, -1.05f * cap + starRadius };
        custom->addGlyph (symbols::star, regularStar (starCentre, starRadius), starWidth + 2.0f * gap);

        const float triangleHeight = 0.9f * cap;
        const float triangleWidth = 0.75f * triangleHeight;
        // The top is set so that the triangle's middle sits at half the cap height, level with the
        // middle of the capitals.
        const float triangleTop = -0.5f * cap - 0.5f * triangleHeight;
        custom->addGlyph (symbols::leftTriangle, triangle (gap, triangleTop, triangleWidth, triangleHeight, true),
                          triangleWidth + 2.0f * gap);
        custom->addGlyph (symbols::rightTriangle, triangle (gap, triangleTop, triangleWidth, triangleHeight, false),
                          triangleWidth + 2.0f * gap);
    }

    // JUCE 7's FreeType path goes on to use a face it failed to open and crashes, so data that
    // FreeType cannot read is turned away first.
    bool isReadableFont (const void* data, size_t numBytes)
    {
       #if JUCE_LINUX || JUCE_BSD
        FT_Library library = nullptr;

        // If the library cannot even be set up, the data is treated as unreadable.
        if (FT_Init_FreeType (&library) != 0)
            return false;

        FT_Face face = nullptr;
        const bool readable = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data),
                                                  (FT_Long) numBytes, 0, &face) == 0;
        // A face is opened only to test the data and is released straight away. The library is
        // closed in every path after it was set up.
        if (face != nullptr)
            FT_Done_Face (face);

        FT_Done_FreeType (library);
        return readable;
       #else
        juce::ignoreUnused (data, numBytes);
        return true;
       #endif
    }

    // The three poster faces, made once on first use and kept until exit.
    struct Typefaces
    {
        juce::Typeface::Ptr poster = loadTypeface (BinaryData::BangersRegular_ttf, BinaryData::BangersRegular_ttfSize);
        juce::Typeface::Ptr horror = loadTypeface (BinaryData::CreepsterRegular_ttf, BinaryData::CreepsterRegular_ttfSize);
        juce::Typeface::Ptr typewriter = loadTypeface (BinaryData::SpecialEliteRegular_ttf, BinaryData::SpecialEliteRegular_ttfSize);
    };

    const Typefaces& typefaces()
    {
        // The static local is built once, on the first call, and that start is thread-safe. A face
        // that failed to load stays null, and makeFont then falls back.
        static const Typefaces instance;
        return instance;
    }
}

juce::Typeface::Ptr loadTypeface (const void* data, size_t numBytes)
{
    // Empty or unreadable data gives null before JUCE is asked to build anything.
    if (data == nullptr || numBytes == 0 || ! isReadableFont (data, numBytes))
        return nullptr;

    auto typeface = juce::Typeface::createSystemTypefaceFor (data, numBytes);

    if (typeface == nullptr)
        return nullptr;

    addSymbolGlyphs (*typeface);
    return typeface;
}

juce::Font makeFont (juce::Typeface::Ptr typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::bold);

    // Going through withHeight keeps the typeface and changes only the size.
    return juce::Font (typeface).withHeight (height);
}

juce::Font posterFont (float height)     { return makeFont (typefaces().poster, height); }
juce::Font horrorFont (float height)     { return makeFont (typefaces().horror, height); }
juce::Font typewriterFont (float height) { return makeFont (typefaces().typewriter, height); }

void drawPosterText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                     juce::Rectangle<float> area, juce::Justification justification,
                     juce::Colour fill, juce::Colour shadow, float outlineThickness,
                     juce::Point<float> shadowOffset)
{
    constexpr int maximumLines = 3;
    constexpr float minimumHorizontalScale = 0.7f;

    // The text is fitted into the area, at most 3 lines and squeezed to 70 %, before it becomes
    // one path. That path is then used for the shadow, the fill and the outline.
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification, maximumLines, minimumHorizontalScale);

    juce::Path outline;
    glyphs.createPath (outline);

    // The shadow is painted first, so the fill covers it wherever the two overlap.
    g.setColour (shadow);
    g.fillPath (outline, juce::AffineTransform::translation (shadowOffset));

    g.setColour (fill);
    g.fillPath (outline);

    if (outlineThickness > 0.0f)
    {
        // The outline is stroked last and centred on the glyph edges, so half of its thickness
        // lies over the fill.
        g.setColour (colours::ink);
        g.strokePath (outline, juce::PathStrokeType (outlineThickness, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
    }
}

juce::Path starburst (juce::Point<float> centre, float innerRadius, float outerRadius, int numPoints, float rotation)
{
    // Zero points would divide by zero in the vertex angles, so an empty path comes back instead.
    if (numPoints <= 0)
        return {};

    // Seeded by the number of points, so one star always has the same jitter.
    juce::Random random ((juce::int64) numPoints * 7919);
    return starPath (centre, numPoints, rotation, [&] (bool isTip)
    {
        // One random draw per vertex, in vertex order, scales each radius by 0.9 to 1.1. Because
        // the seed is fixed, the same numPoints always gets the same jitter.
        return (isTip ? outerRadius : innerRadius) * (0.9f + 0.2f * random.nextFloat());
    });
}

void drawCornerRivets (juce::Graphics& g, juce::Rectangle<float> area, float inset, float radius)
{
    const auto centres = area.reduced (inset);
    for (const auto centre : { centres.getTopLeft(), centres.getTopRight(), centres.getBottomLeft(), centres.getBottomRight() })
        drawRivet (g, centre, radius);
}

void drawRivet (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    const float r = radius;
    const float cx = centre.x, cy = centre.y;

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    // The shadow disc has the rivet's size but its centre is moved to (cx + 0.3 r, cy + 0.4 r),
    // which shows it below and to the right.
    g.fillEllipse (cx - 0.7f * r, cy - 0.6f * r, 2.0f * r, 2.0f * r);

    // A radial gradient from a highlight up and to the left of the centre out to dark steel at the
    // lower right gives the domed look.
    g.setGradientFill (juce::ColourGradient (colours::chrome, cx - 0.5f * r, cy - 0.5f * r,
                                             colours::steelDark, cx + r, cy + r, true));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
}

void drawBulb (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float level)
{
    const float r = radius;
    const float cx = centre.x, cy = centre.y;
    const float lit = juce::jlimit (0.0f, 1.0f, level);

    // Below 1 % brightness the halo would not show, so it is skipped.
    if (lit > 0.01f)
    {
        const float halo = 3.2f * r;
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.55f * lit), cx, cy,
                                                 colour.withAlpha (0.0f), cx + halo, cy, true));
        g.fillEllipse (cx - halo, cy - halo, 2.0f * halo, 2.0f * halo);
    }

    // The ink disc is 25 % larger than the lens and forms the dark rim around it.
    const float rim = 1.25f * r;
    g.setColour (colours::ink);
    g.fillEllipse (cx - rim, cy - rim, 2.0f * rim, 2.0f * rim);

    const auto dim = colour.darker (2.2f).withMultipliedSaturation (0.5f);
    const auto bright = colour.interpolatedWith (juce::Colours::white, 0.55f * lit);
    // At level 0 the lens shades from dim to a darker dim. At level 1 it shades from the colour
    // lightened 55 % toward white to the colour darkened.
    g.setGradientFill (juce::ColourGradient (dim.interpolatedWith (bright, lit), cx - 0.3f * r, cy - 0.3f * r,
                                             dim.interpolatedWith (colour, lit).darker (0.4f), cx + r, cy + r, true));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    g.setColour (juce::Colours::white.withAlpha (0.35f + 0.4f * lit));
    // A small highlight ellipse up and to the left of the centre, which gets more opaque as the
    // lamp brightens.
    g.fillEllipse (cx - 0.55f * r, cy - 0.6f * r, 0.5f * r, 0.4f * r);
}

void paintHalftone (juce::Graphics& g, juce::Rectangle<float> area, float spacing, const HalftoneDensity& density)
{
    // A spacing of zero or less would never move the lattice forward, and an empty density has
    // nothing to call. Either way nothing is drawn.
    if (spacing <= 0.0f || ! density)
        return;

    constexpr float rowRatio = 0.866f;      // rows of an equilateral lattice
    constexpr float fullDotRatio = 0.55f;   // full dots just touch their neighbours
    constexpr float smallestDot = 0.12f;
    const float rowStep = rowRatio * spacing;

    for (int row = 0;; ++row)
    {
        const float y = area.getY() + (float) row * rowStep;

        if (y >= area.getBottom() + spacing)
            break;

        // Every odd row is shifted by half a spacing, so the dots form triangles instead of a
        // square grid.
        const float offset = (row % 2 == 0) ? 0.0f : 0.5f * spacing;

        for (int column = 0;; ++column)
        {
            const float x = area.getX() + offset + (float) column * spacing;

            if (x >= area.getRight() + spacing)
                break;

            const float d = density ({ x, y });
            // The density is clamped to 0..1. For example, with spacing 10 a full dot has radius
            // 5.5, and a density below about 0.022 gives a radius of 0.12 or less, which is not
            // drawn.
            const float radius = d < 0.0f ? 0.0f : fullDotRatio * spacing * juce::jmin (1.0f, d);

            if (radius > smallestDot)
                g.fillEllipse (x - radius, y - radius, 2.0f * radius, 2.0f * radius);
        }
    }
}

void ScaledImageCache::draw (juce::Graphics& g, juce::Rectangle<int> area, const Painter& painter)
{
    // The cache renders at the context's physical pixel density, so on a 2× display a 100×50 area
    // becomes a 200×100 image.
    const float wanted = juce::jmax (minimumCacheScale, g.getInternalContext().getPhysicalPixelScaleFactor());

    // A new render happens only when there is no image yet, when the pixel scale has changed, or
    // when the area has moved or been resized.
    if (image.isNull() || ! juce::approximatelyEqual (wanted, scale) || area != bounds)
    {
        scale = wanted;
        bounds = area;

        const int width = juce::jmax (1, juce::roundToInt ((float) area.getWidth() * scale));
        const int height = juce::jmax (1, juce::roundToInt ((float) area.getHeight() * scale));
        image = juce::Image (juce::Image::ARGB, width, height, true);

        juce::Graphics imageGraphics (image);
        // The painter works in the owner's logical coordinates. This transform moves the area's
        // corner to the image origin and then scales up to pixels.
        imageGraphics.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY())
                                        .scaled (scale));
        painter (imageGraphics);
    }

    if (image.isValid())
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale)
                                           .translated ((float) bounds.getX(), (float) bounds.getY()));
}

void ScaledImageCache::invalidate()
{
    // A null image forces the next draw to paint again, even when the scale and area are the same.
    image = {};
}
}
