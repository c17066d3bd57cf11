#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
    // The application icon: the marquee's black frame, ring of bulbs and red panel, with the
    // starburst callout bursting out of it and the synth's initial inside. Drawn on a square of
    // `size` pixels.
    void paintAppIcon (juce::Graphics& g, float size);

    // The icon in a square image with a transparent background.
    juce::Image renderAppIcon (int size);

    // The same picture as an SVG document, 256 units square.
    juce::String appIconSvg();
}
