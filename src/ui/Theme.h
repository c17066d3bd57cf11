#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The poster's shared visual vocabulary: palette, typefaces, drawing primitives and the cache that
// keeps static art from being repainted every frame.
namespace theme
{
    namespace colours
    {
        inline const juce::Colour paper       { 0xFFF1E3C0 };
        inline const juce::Colour paperDark   { 0xFFD8C193 };
        inline const juce::Colour ink         { 0xFF17110E };
        inline const juce::Colour blood       { 0xFFB3201B };
        inline const juce::Colour bloodDark   { 0xFF6E100D };
        inline const juce::Colour alarm       { 0xFFF3BF2B };
        inline const juce::Colour alarmDark   { 0xFFC58D12 };
        inline const juce::Colour radioactive { 0xFF2C9C8A };
        inline const juce::Colour radioDark   { 0xFF185C52 };
        inline const juce::Colour phosphor    { 0xFF8CF0A8 };
        inline const juce::Colour steel       { 0xFF4C5652 };
        inline const juce::Colour steelDark   { 0xFF2C3330 };
        inline const juce::Colour brass       { 0xFFC9A04A };
        inline const juce::Colour chrome      { 0xFFDCDCD4 };
        inline const juce::Colour bakelite    { 0xFF24150E };
        inline const juce::Colour bakeliteHi  { 0xFF6A4128 };
        inline const juce::Colour ivory       { 0xFFF4EAD0 };
        inline const juce::Colour ivoryAged   { 0xFFE2CD9A };
    }

    // Symbols the lettering uses that the embedded faces lack; every poster face draws them itself.
    namespace symbols
    {
        inline constexpr juce::juce_wchar star = 0x2605;          // ★
        inline constexpr juce::juce_wchar leftTriangle = 0x25C0;  // ◀
        inline constexpr juce::juce_wchar rightTriangle = 0x25B6; // ▶
    }

    // Turns embedded font data into a typeface, with the poster symbols added. Null when the data
    // is not a usable font.
    juce::Typeface::Ptr loadTypeface (const void* data, size_t numBytes);

    // The font for a typeface at a height; a null typeface gives the bold default sans-serif.
    juce::Font makeFont (juce::Typeface::Ptr typeface, float height);

    juce::Font posterFont (float height);     // Bangers: headlines, banners, buttons, values
    juce::Font horrorFont (float height);     // Creepster: the marquee's lettering only
    juce::Font typewriterFont (float height); // Special Elite: labels, menus, tooltips, scales

    // The smallest text on the poster: still 9 pixels, and readable, at the 75 % zoom.
    inline constexpr float smallestTextHeight = 12.0f;

    // Poster lettering: fitted text (at most 3 lines, squeezed to 70 % at most) with a shadow and
    // an optional ink outline.
    void drawPosterText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                         juce::Rectangle<float> area, juce::Justification justification,
                         juce::Colour fill, juce::Colour shadow, float outlineThickness,
                         juce::Point<float> shadowOffset);

    // A closed star of `numPoints` tips; its jitter is seeded by the number of points, so the same
    // star comes back on every call.
    juce::Path starburst (juce::Point<float> centre, float innerRadius, float outerRadius,
                          int numPoints, float rotation);

    void drawRivet (juce::Graphics& g, juce::Point<float> centre, float radius);
    // A rivet in each corner of the area, its centre inset from both edges.
    void drawCornerRivets (juce::Graphics& g, juce::Rectangle<float> area, float inset, float radius);

    // A lamp lens with a halo; level runs from 0 (dark) to 1 (fully lit).
    void drawBulb (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float level);

    // Print-style halftone: dots in the current colour on a staggered lattice of `spacing` over
    // `area`, each sized by `density` at its centre (1 or more is a full dot, 0 or less none). The
    // lattice overshoots the area by one spacing right and below; clip first to stay inside.
    using HalftoneDensity = std::function<float (juce::Point<float>)>;
    void paintHalftone (juce::Graphics& g, juce::Rectangle<float> area, float spacing, const HalftoneDensity& density);

    // Static art painted once per size and pixel density, then blitted.
    struct ScaledImageCache
    {
        using Painter = std::function<void (juce::Graphics&)>;

        juce::Image image;
        float scale = 1.0f;
        juce::Rectangle<int> bounds;

        // Renders with `painter` (in the owner's logical coordinates) when nothing matching is
        // cached, then draws the image at its logical size.
        void draw (juce::Graphics& g, juce::Rectangle<int> area, const Painter& painter);
        void invalidate();
    };
}
