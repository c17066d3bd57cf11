#include "bench/AudioRig.h"
#include "bench/BenchCases.h"

#include "engine/EngineRecords.h"

namespace bench
{
    namespace
    {
        constexpr double rate = 48000.0;
        constexpr int blockSize = 256;
        constexpr int heldNotes = 16;
        constexpr int velocity = 100;
        constexpr int maximumPolyphony = 16;

        const juce::String section = "Factory presets: 16 held notes in the preset's own voice mode, 48 kHz, 256-sample blocks";

        // Where each source sounds at home: theremins sing high, monsters and atmospheres growl
        // and rumble low (their descriptions say "play low", "hold a low chord").
        int centreNoteFor (int sourceType)
        {
            switch (static_cast<SourceType> (sourceType))
            {
                case SourceType::Theremin:     return 72;
                case SourceType::FlyingSaucer: return 60;
                case SourceType::Bleeps:       return 60;
                case SourceType::VozavivRoar:  return 43;
                case SourceType::HorrorOrgan:  return 55;
                case SourceType::Atmosphere:   return 43;
            }
            return 60;
        }

        float plainValue (ZorvaneAudioProcessor& processor, const char* id)
        {
            auto* p = processor.getState().getRawParameterValue (id);
            return p != nullptr ? p->load() : 0.0f;
        }

        Figure measurePreset (int index, const RunPlan& plan)
        {
            AudioRig rig (rate, blockSize);
            auto& processor = rig.getProcessor();
            auto& manager = processor.getPresetManager();
            manager.loadPreset (index);

            const bool mono = juce::roundToInt (plainValue (processor, "voiceMode")) == 1;
            // In poly mode all 16 notes sound, whatever polyphony the preset keeps: the heaviest
            // way a musician can play it.
            if (! mono)
                rig.set ("polyphony", (float) maximumPolyphony);

            rig.prepare();
            rig.holdNotes (heldChord (centreNoteFor (juce::roundToInt (plainValue (processor, "sourceA"))), heldNotes), velocity);

            const auto& preset = manager.getPresets()[(size_t) index];
            Figure figure { section, juce::String (index).paddedLeft ('0', 2) + " " + preset.name, rig.measure (plan), "x real time",
                            Target::atLeast (targets::factoryPreset), mono ? "mono" : "poly" };

            if (rig.takePeak() <= 0.0f)
                figure.detail << ", silent output!";

            return figure;
        }

        std::vector<Figure> everyFactoryPreset (const RunPlan& plan)
        {
            ZorvaneAudioProcessor lister;
            const int count = lister.getPresetManager().getNumFactoryPresets();

            std::vector<Figure> figures;
            for (int index = 0; index < count; ++index)
                figures.push_back (measurePreset (index, plan));

            if (figures.empty())
                return figures;

            const Figure* slowest = &figures.front();
            for (const auto& figure : figures)
                if (figure.value < slowest->value)
                    slowest = &figure;

            Figure summary = *slowest;
            summary.name = "slowest factory preset";
            summary.detail = slowest->name;
            figures.push_back (summary);
            return figures;
        }
    }

    std::vector<Case> presetCases()
    {
        return { { section, "every factory preset", everyFactoryPreset } };
    }
}
