#include "bench/AudioRig.h"
#include "bench/BenchCases.h"
#include "bench/FramePainter.h"

#include "ui/PluginEditor.h"

namespace bench
{
    namespace
    {
        constexpr double rate = standard::rate;
        constexpr int blockSize = standard::blockSize;
        constexpr float frameSeconds = 0.033f; // the editor's frame timer
        constexpr int framesPerRun = 30;       // about a second of frames
        constexpr int framesPerChord = 15;     // the playing phrase changes chord twice a second
        constexpr int zoom100 = 1;             // indexes into the booth's zoom levels
        constexpr int zoom150 = 3;

        const juce::String section = "Editor: CPU time of one frame (the poster's tick + painting what it marked dirty)";

        // Two chords of eight notes that a playing musician moves between.
        const std::vector<int> chords[2] = { { 36, 43, 48, 55, 60, 63, 67, 72 }, { 41, 48, 53, 56, 60, 65, 68, 77 } };

        // A processor with an open editor at a zoom level, painted the way a window paints it.
        struct EditorRig
        {
            AudioRig audio { rate, blockSize };
            std::unique_ptr<ZorvaneAudioProcessorEditor> editor;
            std::unique_ptr<FramePainter> painter;
            double audioDebt = 0.0;
            int frame = 0;
            int chord = -1;

            explicit EditorRig (int zoomIndex)
            {
                audio.setChoice ("voiceMode", "Poly");
                audio.prepare();
                editor = std::make_unique<ZorvaneAudioProcessorEditor> (audio.getProcessor());
                editor->requestZoom (zoomIndex);
                painter = std::make_unique<FramePainter> (*editor);
            }

            ~EditorRig()
            {
                painter.reset();
                editor.reset(); // before the processor it refers to
            }

            // The audio thread's share of a frame: a frame's worth of blocks, not timed.
            void renderAudioForOneFrame (bool playing)
            {
                if (playing && frame % framesPerChord == 0)
                    changeChord();

                audioDebt += frameSeconds;
                while (audioDebt > 0.0)
                    audioDebt -= audio.renderBlock();
            }

            void changeChord()
            {
                if (chord >= 0)
                    for (const int note : chords[chord])
                        audio.noteOff (note);

                chord = (chord + 1) % 2;
                audio.holdNotes (chords[chord], standard::velocity);
            }

            // One frame as the editor's timer runs it, then the repaint a window would do.
            double timedFrame()
            {
                const double start = threadCpuSeconds();
                ++frame;
                editor->getPoster().tick (frameSeconds, editor->isAnimationEnabled(), frame);
                painter->paintDirty();
                return threadCpuSeconds() - start;
            }
        };

        struct FrameFigures
        {
            double medianOfMeansMs;
            double worstMs;
        };

        // Each run is a second of frames; its figure is the mean frame time, so the marquee's
        // chase step every fifth frame counts in proportion.
        FrameFigures measureFrames (int zoomIndex, bool playing, const RunPlan& plan)
        {
            EditorRig rig (zoomIndex);
            rig.painter->paintDirty(); // the first paint renders every cached picture

            for (int i = 0; i < framesPerRun; ++i)
            {
                rig.renderAudioForOneFrame (playing);
                rig.timedFrame();
            }

            std::vector<double> means;
            double worst = 0.0;

            for (int run = 0; run < juce::jmax (1, plan.runs); ++run)
            {
                double total = 0.0;
                for (int i = 0; i < framesPerRun; ++i)
                {
                    rig.renderAudioForOneFrame (playing);
                    const double seconds = rig.timedFrame();
                    total += seconds;
                    worst = juce::jmax (worst, seconds);
                }
                means.push_back (1000.0 * total / framesPerRun);
            }

            return { median (means), 1000.0 * worst };
        }

        Figure frameFigure (const juce::String& name, int zoomIndex, bool playing, Target target, const RunPlan& plan)
        {
            const auto figures = measureFrames (zoomIndex, playing, plan);
            return { section, name, figures.medianOfMeansMs, "ms", target, "slowest frame " + formatValue (figures.worstMs) + " ms" };
        }

        Figure firstPaintFigure (const juce::String& name, int zoomIndex, const RunPlan& plan)
        {
            std::vector<double> times;

            for (int run = 0; run < juce::jmax (1, plan.runs); ++run)
            {
                EditorRig rig (zoomIndex);
                const double start = threadCpuSeconds();
                rig.painter->paintDirty();
                times.push_back (1000.0 * (threadCpuSeconds() - start));
            }

            return { section, name, median (times), "ms", {}, "the whole poster, every cached picture rendered" };
        }
    }

    std::vector<Case> editorCases()
    {
        return {
            { section, "first paint", [] (const RunPlan& plan) {
                  return std::vector<Figure> { firstPaintFigure ("first paint at 100 %", zoom100, plan),
                                               firstPaintFigure ("first paint at 150 %", zoom150, plan) };
              } },
            { section, "idle", [] (const RunPlan& plan) {
                  return std::vector<Figure> { frameFigure ("idle frame at 100 %", zoom100, false, Target::below (targets::idleFrameMs), plan),
                                               frameFigure ("idle frame at 150 %", zoom150, false, {}, plan) };
              } },
            { section, "playing", [] (const RunPlan& plan) {
                  return std::vector<Figure> { frameFigure ("playing frame at 100 %", zoom100, true, Target::below (targets::playingFrameMs), plan),
                                               frameFigure ("playing frame at 150 %", zoom150, true, Target::below (targets::playingFrameMs), plan) };
              } },
        };
    }
}
