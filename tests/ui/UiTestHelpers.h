/*
 * Paints into images without a display and reads the pixels back, for UI tests. paintInto and
 * paintComponent produce images, and countPixels, isInked, coverageAlongRow and isCloseTo measure
 * them. mouseEventAt builds events to call a component's handlers directly, and GestureCounter
 * records a parameter's gesture begins and ends.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Painting into images without a display, and reading the pixels back.
namespace uitest
{
    inline juce::Image paintInto (int width, int height, const std::function<void (juce::Graphics&)>& painter,
                                  juce::Colour background = juce::Colours::transparentBlack)
    {
        // A cleared software ARGB image needs no display or GPU.
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // The default transparent background leaves alpha only where the painter draws.
        g.fillAll (background);
        painter (g);
        return image;
    }

    inline juce::Image paintComponent (juce::Component& component, float scale = 1.0f)
    {
        // Includes child components. The image size is the bounds times scale, so a component 1000
        // wide gives 2000 pixels at scale 2.
        return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    }

    // Counts pixels in an area that pass a test.
    inline int countPixels (const juce::Image& image, juce::Rectangle<int> area,
                            const std::function<bool (juce::Colour)>& test)
    {
        int count = 0;
        // Counts only the overlap with the image, so a rectangle entirely outside it gives 0.
        const auto clipped = area.getIntersection (image.getBounds());

        for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
            for (int x = clipped.getX(); x < clipped.getRight(); ++x)
                if (test (image.getPixelAt (x, y)))
                    ++count;

        return count;
    }

    // Inked means strictly more than half opaque, so faint anti-aliased edges count as blank.
    inline bool isInked (juce::Colour c) { return c.getAlpha() > 0x80; }

    // Sum of the coverage along a pixel row: the painted width, edges counted by their share.
    inline float coverageAlongRow (const juce::Image& image, int y, int x0, int x1)
    {
        float sum = 0.0f;
        // Callers keep x0 to x1 inside the image. A row fully covered over 2 pixels plus one
        // half-covered pixel sums to 2.5.
        for (int x = x0; x < x1; ++x)
            sum += image.getPixelAt (x, y).getFloatAlpha();
        return sum;
    }

    inline bool isCloseTo (juce::Colour actual, juce::Colour expected, int tolerance = 12)
    {
        // Every channel, alpha included, must be within the tolerance, inclusive.
        return std::abs ((int) actual.getRed() - (int) expected.getRed()) <= tolerance
            && std::abs ((int) actual.getGreen() - (int) expected.getGreen()) <= tolerance
            && std::abs ((int) actual.getBlue() - (int) expected.getBlue()) <= tolerance
            && std::abs ((int) actual.getAlpha() - (int) expected.getAlpha()) <= tolerance;
    }

    // A mouse event at a point of a component, for calling its handlers directly.
    inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, int numClicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        // The event's time and its mouse-down time are the same, as are its position and
        // mouse-down position, with no modifiers. The component is both the event component and
        // the originator.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &component, &component, now, position, now, numClicks, false);
    }

    // Counts the gestures a parameter goes through.
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        // Listens from construction until destruction, so the parameter must outlive the counter.
        explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~GestureCounter() override { parameter.removeListener (this); }

        void parameterValueChanged (int, float) override {}
        // A complete gesture gives begins equal to ends.
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

        juce::AudioProcessorParameter& parameter;
        int begins = 0;
        int ends = 0;
    };
}
