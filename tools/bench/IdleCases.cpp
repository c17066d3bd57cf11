#include "bench/AudioRig.h"
#include "bench/BenchCases.h"

#include <ctime>

namespace bench
{
    namespace
    {
        const juce::String section = "Idle: no notes, after the tail has decayed" + standard::conditions();
        const juce::String messageSection = "Idle: the message thread's CPU time per instance, no notes";

        // Long enough for the longest factory tail (high feedback through a long echo).
        constexpr double longestTailSeconds = 40.0;
        constexpr int messageInstances = 64;
        constexpr double messageSeconds = 2.0;

        // Renders until the processor sleeps (or gives up at the longest tail); whether it slept.
        bool renderTail (AudioRig& rig)
        {
            for (double rendered = 0.0; rendered < longestTailSeconds; rendered += rig.renderBlock())
                if (rig.getProcessor().isAsleep())
                    return true;
            return false;
        }

        Figure measureIdle (const juce::String& name, int presetIndex, const RunPlan& plan)
        {
            AudioRig rig (standard::rate, standard::blockSize);
            if (presetIndex >= 0)
                rig.getProcessor().getPresetManager().loadPreset (presetIndex);
            rig.prepare();

            // A note first, so the tail is the preset's own.
            rig.holdNotes ({ standard::centreNote }, standard::velocity);
            rig.render (0.5);
            rig.noteOff (standard::centreNote);
            const bool slept = renderTail (rig);

            return { section, name, rig.measure (plan), realTimeUnit, {}, slept ? juce::String ("asleep") : juce::String ("awake (film aging sounds on silence)") };
        }

        std::vector<Figure> idlePresets (const RunPlan& plan)
        {
            std::vector<Figure> figures;
            auto defaultSound = measureIdle ("the default sound", -1, plan);
            defaultSound.target = Target::atLeast (targets::idleDefaultSound);
            figures.push_back (defaultSound);

            ZorvaneAudioProcessor lister;
            const auto& presets = lister.getPresetManager().getPresets();
            for (int i = 0; i < lister.getPresetManager().getNumFactoryPresets(); ++i)
                figures.push_back (measureIdle (juce::String (i).paddedLeft ('0', 2) + " " + presets[(size_t) i].name, i, plan));
            return figures;
        }

        double threadCpuSeconds()
        {
            timespec now {};
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
            return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
        }

        // The message thread's CPU seconds over a stretch of its loop.
        double messageLoopCpu()
        {
            auto* messages = juce::MessageManager::getInstance();
            messages->runDispatchLoopUntil (200); // settle whatever came before
            const double before = threadCpuSeconds();
            messages->runDispatchLoopUntil ((int) (messageSeconds * 1000.0));
            return threadCpuSeconds() - before;
        }

        // Instances left alone with the message loop running: what their timers and listeners
        // cost the thread the host's own interface runs on, beyond what the loop costs alone (the
        // framework's loop here wakes every millisecond to look for messages).
        std::vector<Figure> messageThread (const RunPlan&)
        {
            const double loopAlone = messageLoopCpu();

            std::vector<std::unique_ptr<ZorvaneAudioProcessor>> instances;
            for (int i = 0; i < messageInstances; ++i)
                instances.push_back (std::make_unique<ZorvaneAudioProcessor>());
            const double used = messageLoopCpu() - loopAlone;

            const double perInstance = std::max (0.0, used) / messageSeconds / messageInstances * 1.0e6;

            return { { messageSection, "per instance", perInstance, "us per second", {},
                       juce::String (messageInstances) + " instances, " + juce::String (messageSeconds) + " s" } };
        }
    }

    std::vector<Case> idleCases()
    {
        return { { section, "presets", idlePresets },
                 { messageSection, "message thread", messageThread } };
    }
}
