#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace ui
{
    // A graphics context that writes what is painted on it as an SVG document, so a picture
    // drawn in code for the screen also exists as scalable art (the application icon). Fills,
    // strokes and text become filled paths in device coordinates, with their colour or linear or
    // radial gradient, opacity and clips; images are embedded as PNG data. A clip to an image's
    // alpha clips to the image's bounds only.
    class SvgRecorder : public juce::LowLevelGraphicsContext
    {
    public:
        explicit SvgRecorder (juce::Rectangle<int> bounds);

        // The whole document, the painted area as its view box.
        juce::String toSvg() const;

        bool isVectorDevice() const override { return true; }
        void setOrigin (juce::Point<int>) override;
        void addTransform (const juce::AffineTransform&) override;
        float getPhysicalPixelScaleFactor() override;

        bool clipToRectangle (const juce::Rectangle<int>&) override;
        bool clipToRectangleList (const juce::RectangleList<int>&) override;
        void excludeClipRectangle (const juce::Rectangle<int>&) override;
        void clipToPath (const juce::Path&, const juce::AffineTransform&) override;
        void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override;
        bool clipRegionIntersects (const juce::Rectangle<int>&) override;
        juce::Rectangle<int> getClipBounds() const override;
        bool isClipEmpty() const override;

        void saveState() override;
        void restoreState() override;
        void beginTransparencyLayer (float opacity) override;
        void endTransparencyLayer() override;

        void setFill (const juce::FillType&) override;
        void setOpacity (float) override;
        void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}

        void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
        void fillRect (const juce::Rectangle<float>&) override;
        void fillRectList (const juce::RectangleList<float>&) override;
        void fillPath (const juce::Path&, const juce::AffineTransform&) override;
        void drawImage (const juce::Image&, const juce::AffineTransform&) override;
        void drawLine (const juce::Line<float>&) override;

        void setFont (const juce::Font&) override;
        const juce::Font& getFont() override;
        void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

    private:
        struct State
        {
            juce::AffineTransform transform;
            juce::FillType fill;
            juce::Font font;
            std::vector<int> clips;         // ids of the clip paths in force, outermost first
            juce::Rectangle<float> clipArea; // device area the clips leave, at most
        };

        State& state() { return states.back(); }
        const State& state() const { return states.back(); }

        // A clip path in device coordinates; the state's clip area narrows to its bounds.
        void addClip (const juce::Path& devicePath, bool evenOdd);
        // The current fill as an SVG paint, its definition added when it is a gradient.
        juce::String paintFor (const juce::FillType&);
        void writeElement (const juce::String& element);

        const juce::Rectangle<int> bounds;
        std::vector<State> states;
        juce::String definitions, body;
        int nextId = 0;
    };

    // Paints a picture of the given size with `painter` and returns it as an SVG document.
    juce::String paintToSvg (int width, int height, const std::function<void (juce::Graphics&)>& painter);
}
