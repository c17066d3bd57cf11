#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bench
{
    // Paints a window's component the way a host window repaints it, without a window: the
    // regions its children mark dirty are gathered, and each frame paints just those, clipped,
    // into one backing image through the software renderer.
    class FramePainter
    {
    public:
        // Starts gathering the window's repaints; the whole window starts dirty.
        explicit FramePainter (juce::Component& window);
        ~FramePainter();

        // Paints everything that was marked dirty since the last paint. Returns the number of
        // pixels painted over (0 when nothing was dirty).
        juce::int64 paintDirty();

        // Takes what was marked dirty since the last paint (in window coordinates).
        juce::RectangleList<int> takeDirtyRegion();

    private:
        class DirtyRegionRecorder;

        void paintRegion (const juce::RectangleList<int>& region);

        juce::Component& window;
        DirtyRegionRecorder* recorder = nullptr; // owned by the window
        juce::Image backing;
    };
}
