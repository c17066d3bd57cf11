#pragma once

#include <juce_graphics/juce_graphics.h>

class ZorvaneAudioProcessor;

namespace ui
{
    // Opens the editor on a processor and paints it into an image `width` pixels wide (the
    // editor's own width when width <= 0), showing page `pageIndex` (SOUNDS, SHAPE, EFFECTS,
    // THE BOOTH; clamped). Needs no display. The processor's stored editor settings are left as
    // they were.
    juce::Image renderEditorSnapshot (ZorvaneAudioProcessor& processor, int width = 0, int pageIndex = 0);

    // Writes an image as PNG, replacing the file only once the whole image is written.
    bool writePng (const juce::Image& image, const juce::File& file);
}
