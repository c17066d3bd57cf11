#include "bench/FramePainter.h"

namespace bench
{
    // Installed as the window's cached image, it receives every repaint request that climbs up
    // to the window, which is what a native window's peer would collect. It never paints: a
    // top-level component paints itself, not through its cached image.
    class FramePainter::DirtyRegionRecorder final : public juce::CachedComponentImage
    {
    public:
        explicit DirtyRegionRecorder (juce::Component& owner) : component (owner) {}

        void paint (juce::Graphics&) override {}

        bool invalidateAll() override
        {
            region.add (component.getLocalBounds());
            return true;
        }

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            region.add (area.getIntersection (component.getLocalBounds()));
            return true;
        }

        void releaseResources() override {}

        juce::RectangleList<int> take()
        {
            auto taken = region;
            region.clear();
            return taken;
        }

    private:
        juce::Component& component;
        juce::RectangleList<int> region;
    };

    FramePainter::FramePainter (juce::Component& windowToPaint)
        : window (windowToPaint)
    {
        // Repaints of a component that is not visible are dropped, as in a real window.
        window.setVisible (true);
        recorder = new DirtyRegionRecorder (window);
        window.setCachedComponentImage (recorder);
        window.repaint();
    }

    FramePainter::~FramePainter()
    {
        window.setCachedComponentImage (nullptr);
    }

    juce::RectangleList<int> FramePainter::takeDirtyRegion()
    {
        return recorder->take();
    }

    juce::int64 FramePainter::paintDirty()
    {
        const auto region = takeDirtyRegion();
        if (region.isEmpty())
            return 0;

        paintRegion (region);

        juce::int64 pixels = 0;
        for (const auto& r : region)
            pixels += (juce::int64) r.getWidth() * r.getHeight();
        return pixels;
    }

    void FramePainter::paintRegion (const juce::RectangleList<int>& region)
    {
        // One backing image the size of the window, kept from frame to frame as a native
        // window keeps its back buffer.
        if (backing.getWidth() != window.getWidth() || backing.getHeight() != window.getHeight())
            backing = juce::Image (juce::Image::RGB, juce::jmax (1, window.getWidth()), juce::jmax (1, window.getHeight()), true);

        juce::LowLevelGraphicsSoftwareRenderer context (backing, {}, region);
        juce::Graphics g (context);
        window.paintEntireComponent (g, true);
    }
}
