/*
 * Records JUCE drawing as SVG text. SvgRecorder is the low-level context behind a juce::Graphics,
 * and paintToSvg wraps it so any paint routine can be captured. Every fill becomes a path written
 * in device coordinates to body. Clip paths and gradients go into definitions under ids c<n> and
 * g<n>, both numbered from one shared counter. A stack of State entries holds the transform, fill,
 * font, clip ids and a clip bounding box. saveState pushes a copy and restoreState pops one, but
 * never the first. toSvg joins definitions and body into one document.
 */
#include "ui/SvgRecorder.h"

namespace ui
{
    namespace
    {
        // The number of intervals between two stops whose alphas differ; a value of 8 adds 7 stops
        // between them.
        constexpr int stepsBetweenFadingStops = 8;

        // Three decimals are a thousandth of a pixel; trailing zeros only cost bytes.
        juce::String number (float value)
        {
            // For example, 1.5 prints as 1.500 and trims to 1.5, 2.0 becomes 2, and -0.0001 gives
            // -0.000, trims to -0, and is returned as 0. The '.' check keeps a whole number such
            // as 100 from losing its zeros.
            auto text = juce::String (value, 3);

            if (text.containsChar ('.'))
                text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

            return text == "-0" ? juce::String ("0") : text;
        }

        // Walks the path's elements and writes one absolute SVG command for each JUCE element
        // type, in order.
        juce::String pathData (const juce::Path& path)
        {
            juce::String d;
            juce::Path::Iterator element (path);

            while (element.next())
            {
                switch (element.elementType)
                {
                    case juce::Path::Iterator::startNewSubPath:
                        d << "M" << number (element.x1) << " " << number (element.y1);
                        break;
                    case juce::Path::Iterator::lineTo:
                        d << "L" << number (element.x1) << " " << number (element.y1);
                        break;
                    case juce::Path::Iterator::quadraticTo:
                        d << "Q" << number (element.x1) << " " << number (element.y1) << " "
                          << number (element.x2) << " " << number (element.y2);
                        break;
                    case juce::Path::Iterator::cubicTo:
                        d << "C" << number (element.x1) << " " << number (element.y1) << " "
                          << number (element.x2) << " " << number (element.y2) << " "
                          << number (element.x3) << " " << number (element.y3);
                        break;
                    case juce::Path::Iterator::closePath:
                        d << "Z";
                        break;
                    default:
                        break;
                }
            }

            return d;
        }

        juce::String matrix (const juce::AffineTransform& t)
        {
            // SVG's matrix(a b c d e f) means x' = a x + c y + e and y' = b x + d y + f. JUCE's
            // row-major fields are therefore read column by column.
            return "matrix(" + number (t.mat00) + " " + number (t.mat10) + " " + number (t.mat01) + " "
                 + number (t.mat11) + " " + number (t.mat02) + " " + number (t.mat12) + ")";
        }

        juce::String rgb (juce::Colour colour)
        {
            // The colour is written as hex without alpha; alpha goes into a separate opacity
            // attribute.
            return "#" + colour.toDisplayString (false).toLowerCase();
        }

        juce::String opacityAttribute (const char* name, float opacity)
        {
            // The attribute is left out when opacity is 1 or more, which is SVG's default, and the
            // empty string adds nothing to the element.
            return opacity < 1.0f ? juce::String (" ") + name + "=\"" + number (opacity) + "\"" : juce::String();
        }

        juce::Path transformedPath (const juce::Path& path, const juce::AffineTransform& t)
        {
            auto copy = path;
            copy.applyTransform (t);
            return copy;
        }

        juce::Path rectanglePath (juce::Rectangle<float> area)
        {
            juce::Path path;
            path.addRectangle (area);
            return path;
        }
    }

    //==============================================================================
    SvgRecorder::SvgRecorder (juce::Rectangle<int> area)
        : bounds (area)
    {
        // The base state fills with black and clips to the whole recorded area. restoreState never
        // removes it, so state() always has an entry to return.
        State first;
        first.fill = juce::FillType (juce::Colours::black);
        first.clipArea = bounds.toFloat();
        states.push_back (first);
    }

    juce::String SvgRecorder::toSvg() const
    {
        juce::String svg;
        // The viewBox uses the bounds' own origin, so device coordinates map straight onto the
        // document.
        svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\""
            << " width=\"" << bounds.getWidth() << "\" height=\"" << bounds.getHeight() << "\""
            << " viewBox=\"" << bounds.getX() << " " << bounds.getY() << " " << bounds.getWidth() << " " << bounds.getHeight() << "\">\n"
            << "<defs>\n" << definitions << "</defs>\n"
            << body
            << "</svg>\n";
        return svg;
    }

    //==============================================================================
    void SvgRecorder::setOrigin (juce::Point<int> origin)
    {
        // The translation is applied before the existing transform, so the offset is measured in
        // the current user space, not in device space.
        state().transform = juce::AffineTransform::translation (origin).followedBy (state().transform);
    }

    void SvgRecorder::addTransform (const juce::AffineTransform& t)
    {
        // New transforms are applied first and the existing one last, matching setOrigin.
        state().transform = t.followedBy (state().transform);
    }

    float SvgRecorder::getPhysicalPixelScaleFactor()
    {
        // This takes the square root of the determinant's absolute value, so a uniform scale of 2
        // gives a determinant of 4 and returns 2.
        return std::sqrt (std::abs (state().transform.getDeterminant()));
    }

    //==============================================================================
    void SvgRecorder::addClip (const juce::Path& devicePath, bool evenOdd)
    {
        // The counter is shared with gradients, so clip and gradient ids never repeat within one
        // recording.
        const int id = nextId++;
        // Clip paths use userSpaceOnUse with device coordinates, because every element is written
        // in device coordinates with no transform of its own.
        definitions << "<clipPath id=\"c" << id << "\" clipPathUnits=\"userSpaceOnUse\"><path d=\"" << pathData (devicePath)
                    << "\" clip-rule=\"" << (evenOdd ? "evenodd" : "nonzero") << "\"/></clipPath>\n";
        // Clip ids pile up in the state. writeElement wraps each element in one group per id,
        // which intersects all of them.
        state().clips.push_back (id);
        // clipArea only tracks bounding boxes, so for a curved or holed clip, isClipEmpty and
        // getClipBounds give a conservative box.
        state().clipArea = state().clipArea.getIntersection (devicePath.getBounds());
    }

    bool SvgRecorder::clipToRectangle (const juce::Rectangle<int>& area)
    {
        addClip (transformedPath (rectanglePath (area.toFloat()), state().transform), false);
        // Reports whether any part of the clip's bounding box is left after the intersection.
        return ! isClipEmpty();
    }

    bool SvgRecorder::clipToRectangleList (const juce::RectangleList<int>& areas)
    {
        juce::Path path;
        for (const auto& area : areas)
            path.addRectangle (area.toFloat());

        addClip (transformedPath (path, state().transform), false);
        return ! isClipEmpty();
    }

    void SvgRecorder::excludeClipRectangle (const juce::Rectangle<int>& area)
    {
        // Everything there is, with the area cut out of it.
        const auto hole = transformedPath (rectanglePath (area.toFloat()), state().transform);
        // The outer rectangle covers both the current clip box and the hole, with a 1 px margin.
        // Under the even-odd rule the hole is covered twice and drops out.
        auto path = rectanglePath (state().clipArea.getUnion (hole.getBounds()).expanded (1.0f));
        path.addPath (hole);
        path.setUsingNonZeroWinding (false);

        const auto before = state().clipArea;
        addClip (path, true);
        state().clipArea = before; // a hole does not shrink the bounds
    }

    void SvgRecorder::clipToPath (const juce::Path& path, const juce::AffineTransform& t)
    {
        // The clip uses the even-odd rule whenever the path is not set to non-zero winding.
        addClip (transformedPath (path, t.followedBy (state().transform)), ! path.isUsingNonZeroWinding());
    }

    void SvgRecorder::clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& t)
    {
        addClip (transformedPath (rectanglePath (image.getBounds().toFloat()), t.followedBy (state().transform)), false);
    }

    bool SvgRecorder::clipRegionIntersects (const juce::Rectangle<int>& area)
    {
        // The area is moved into device space before it is tested against the device-space clip
        // box.
        return state().clipArea.intersects (area.toFloat().transformedBy (state().transform));
    }

    juce::Rectangle<int> SvgRecorder::getClipBounds() const
    {
        if (state().clipArea.isEmpty())
            return {};

        // The device-space box is mapped back through the inverse transform and rounded outward to
        // whole pixels.
        return state().clipArea.transformedBy (state().transform.inverted()).getSmallestIntegerContainer();
    }

    bool SvgRecorder::isClipEmpty() const
    {
        return state().clipArea.isEmpty();
    }

    //==============================================================================
    void SvgRecorder::saveState()
    {
        states.push_back (state());
    }

    void SvgRecorder::restoreState()
    {
        // Extra restores leave the base state in place and do nothing else.
        if (states.size() > 1)
            states.pop_back();
    }

    void SvgRecorder::beginTransparencyLayer (float opacity)
    {
        saveState();
        // Opacity is clamped to 0 to 1. endTransparencyLayer closes this group and pops the state
        // saved here, so layers have to nest properly with saveState and restoreState.
        body << "<g opacity=\"" << number (juce::jlimit (0.0f, 1.0f, opacity)) << "\">\n";
    }

    void SvgRecorder::endTransparencyLayer()
    {
        body << "</g>\n";
        restoreState();
    }

    //==============================================================================
    void SvgRecorder::setFill (const juce::FillType& fill)
    {
        state().fill = fill;
    }

    void SvgRecorder::setOpacity (float opacity)
    {
        // This changes only the current fill; a later setFill replaces it, opacity included.
        state().fill.setOpacity (opacity);
    }

    juce::String SvgRecorder::paintFor (const juce::FillType& fill)
    {
        if (fill.isColour())
            return "fill=\"" + rgb (fill.colour) + "\"" + opacityAttribute ("fill-opacity", fill.colour.getFloatAlpha());

        if (! fill.isGradient())
            return {}; // tiled images are not written

        const auto& gradient = *fill.gradient;
        const int id = nextId++;
        const auto kind = gradient.isRadial ? "radialGradient" : "linearGradient";

        definitions << "<" << kind << " id=\"g" << id << "\" gradientUnits=\"userSpaceOnUse\"";
        if (gradient.isRadial)
            definitions << " cx=\"" << number (gradient.point1.x) << "\" cy=\"" << number (gradient.point1.y)
                        << "\" r=\"" << number (gradient.point1.getDistanceFrom (gradient.point2)) << "\"";
        else
            definitions << " x1=\"" << number (gradient.point1.x) << "\" y1=\"" << number (gradient.point1.y)
                        << "\" x2=\"" << number (gradient.point2.x) << "\" y2=\"" << number (gradient.point2.y) << "\"";
        // The gradient's points stay in user space. The fill's transform, followed by the current
        // transform, goes into gradientTransform, because the filled path itself is written in
        // device space.
        if (const auto t = fill.transform.followedBy (state().transform); ! t.isIdentity())
            definitions << " gradientTransform=\"" << matrix (t) << "\"";
        definitions << ">";

        auto addStop = [this, &fill] (double position, juce::Colour colour)
        {
            definitions << "<stop offset=\"" << number ((float) position) << "\" stop-color=\"" << rgb (colour) << "\""
                        << opacityAttribute ("stop-opacity", colour.getFloatAlpha() * fill.getOpacity()) << "/>";
        };

        for (int i = 0; i < gradient.getNumColours(); ++i)
        {
            addStop (gradient.getColourPosition (i), gradient.getColour (i));

            // SVG blends colours before weighing them by their opacity, the framework after; where
            // the opacity changes along the way, stops in between keep the two alike.
            if (i + 1 < gradient.getNumColours() && gradient.getColour (i).getAlpha() != gradient.getColour (i + 1).getAlpha())
            {
                const double from = gradient.getColourPosition (i), to = gradient.getColourPosition (i + 1);
                for (int step = 1; step < stepsBetweenFadingStops; ++step)
                {
                    // For stops at 0 and 1 with different alphas, extra stops land at 0.125, 0.25,
                    // up to 0.875, each taking the gradient's own colour there.
                    const double position = from + (to - from) * step / stepsBetweenFadingStops;
                    addStop (position, gradient.getColourAtPosition (position));
                }
            }
        }

        definitions << "</" << kind << ">\n";
        return "fill=\"url(#g" + juce::String (id) + ")\"";
    }

    void SvgRecorder::writeElement (const juce::String& element)
    {
        // Groups open in the order the clips were pushed, and the loop below closes exactly as
        // many.
        for (const int clip : state().clips)
            body << "<g clip-path=\"url(#c" << clip << ")\">";

        body << element;

        for (size_t i = 0; i < state().clips.size(); ++i)
            body << "</g>";

        body << "\n";
    }

    //==============================================================================
    void SvgRecorder::fillRect (const juce::Rectangle<int>& area, bool)
    {
        fillRect (area.toFloat());
    }

    void SvgRecorder::fillRect (const juce::Rectangle<float>& area)
    {
        // Rectangles are turned into paths so they go through the same transform, clip and fill
        // handling as any other shape.
        fillPath (rectanglePath (area), {});
    }

    void SvgRecorder::fillRectList (const juce::RectangleList<float>& areas)
    {
        juce::Path path;
        for (const auto& area : areas)
            path.addRectangle (area);

        fillPath (path, {});
    }

    void SvgRecorder::fillPath (const juce::Path& path, const juce::AffineTransform& t)
    {
        // Nothing is written for an empty path, an empty clip box or an invisible fill.
        if (path.isEmpty() || isClipEmpty() || state().fill.isInvisible())
            return;

        const auto paint = paintFor (state().fill);

        // Tiled-image fills produce no paint, so such fills leave no element.
        if (paint.isEmpty())
            return;

        // The path's own transform is applied first and the current transform second, so the
        // coordinates are written already in device space.
        const auto device = transformedPath (path, t.followedBy (state().transform));
        writeElement ("<path d=\"" + pathData (device) + "\" " + paint
                      + (path.isUsingNonZeroWinding() ? "" : " fill-rule=\"evenodd\"") + "/>");
    }

    void SvgRecorder::drawImage (const juce::Image& image, const juce::AffineTransform& t)
    {
        if (! image.isValid() || isClipEmpty())
            return;

        juce::MemoryOutputStream png;
        // The image is encoded as PNG and embedded below as a base64 data URI, so the SVG needs no
        // outside files.
        juce::PNGImageFormat().writeImageToStream (image, png);

        // Width and height are given in image pixels, and the matrix places them in device space.
        // Opacity comes from the current fill.
        writeElement ("<image width=\"" + juce::String (image.getWidth()) + "\" height=\"" + juce::String (image.getHeight()) + "\""
                      + " transform=\"" + matrix (t.followedBy (state().transform)) + "\""
                      + opacityAttribute ("opacity", state().fill.getOpacity())
                      + " xlink:href=\"data:image/png;base64," + juce::Base64::toBase64 (png.getData(), png.getDataSize()) + "\"/>");
    }

    void SvgRecorder::drawLine (const juce::Line<float>& line)
    {
        juce::Path path;
        // A line becomes a filled segment 1 px thick, so it takes the current fill, gradients
        // included.
        path.addLineSegment (line, 1.0f);
        fillPath (path, {});
    }

    //==============================================================================
    void SvgRecorder::setFont (const juce::Font& font)
    {
        state().font = font;
    }

    const juce::Font& SvgRecorder::getFont()
    {
        return state().font;
    }

    void SvgRecorder::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
    {
        const auto& font = state().font;
        juce::Path outline;
        font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);

        // The glyph outline is scaled by the font height, widened by the horizontal scale, and
        // then placed by t.
        fillPath (outline, juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight()).followedBy (t));
    }

    //==============================================================================
    juce::String paintToSvg (int width, int height, const std::function<void (juce::Graphics&)>& painter)
    {
        // The recording starts at the origin, so the viewBox is 0 0 width height.
        SvgRecorder recorder ({ 0, 0, width, height });

        {
            // The Graphics lives in its own block, so it is gone before the recorder's text is
            // read.
            juce::Graphics g (recorder);
            painter (g);
        }

        return recorder.toSvg();
    }
}
