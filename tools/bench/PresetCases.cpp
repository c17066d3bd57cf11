/*
 * Measures each factory preset under a held chord of the standard voice count. factoryPresets
 * walks the presets with a separate lister processor. measurePreset loads each preset into its own
 * rig, may raise a poly preset's polyphony, centres the chord on a note chosen by source A, and
 * records the figure. A slowestOf summary closes each list. One case runs every preset with all
 * held notes against a target; the other runs only poly presets at their stored polyphony, with no
 * target.
 */
#include "bench/AudioRig.h"
#include "bench/BenchCases.h"

#include "engine/EngineRecords.h"

namespace bench
{
    namespace
    {
        const juce::String section = "Factory presets: " + juce::String (standard::voices) + " held notes in the preset's own voice mode"
                                     + standard::conditions();
        const juce::String storedSection = "Factory presets as stored: the poly presets with 16 held notes at their own polyphony";

        // Poly presets either sound all 16 held notes (the heaviest way a musician can play them,
        // which the target is for) or keep the polyphony they are stored with.
        enum class Polyphony { allHeldNotes, asStored };

        // Where each source sounds at home: theremins sing high, monsters and atmospheres growl
        // and rumble low (their descriptions say "play low", "hold a low chord").
        int centreNoteFor (int sourceType)
        {
            // The rounded choice index is cast to SourceType; any index outside these six falls
            // through to 60.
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
            // A missing parameter reads as 0, which gives source index 0 and, for voiceMode,
            // counts as poly since only 1 is mono.
            return p != nullptr ? p->load() : 0.0f;
        }

        Figure measurePreset (int index, const RunPlan& plan, Polyphony polyphony)
        {
            AudioRig rig (standard::rate, standard::blockSize);
            auto& processor = rig.getProcessor();
            auto& manager = processor.getPresetManager();
            manager.loadPreset (index);

            // Polyphony is read after loading, so the stored-polyphony detail reports the preset's
            // own value even if it is overridden next.
            const bool mono = juce::roundToInt (plainValue (processor, "voiceMode")) == 1;
            const int storedPolyphony = juce::roundToInt (plainValue (processor, "polyphony"));
            // Mono presets are never changed; only the all-held-notes mode overrides a poly
            // preset's polyphony, and it does so before prepare is called.
            if (! mono && polyphony == Polyphony::allHeldNotes)
                rig.set ("polyphony", (float) standard::voices);

            rig.prepare();
            rig.holdNotes (heldChord (centreNoteFor (juce::roundToInt (plainValue (processor, "sourceA"))), standard::voices), standard::velocity);

            const auto& preset = manager.getPresets()[(size_t) index];
            const bool asStored = polyphony == Polyphony::asStored;
            // Names are the two-digit index plus the preset name, so index 7 becomes "07 " plus
            // the name; the detail reads mono, poly, or poly with its stored voice count.
            Figure figure { asStored ? storedSection : section, juce::String (index).paddedLeft ('0', 2) + " " + preset.name,
                            rig.measure (plan), realTimeUnit,
                            asStored ? Target {} : Target::atLeast (targets::factoryPreset),
                            mono ? juce::String ("mono") : asStored ? "poly, " + juce::String (storedPolyphony) + " voices" : juce::String ("poly") };

            // A peak at or below zero means the chord made no sound; the warning is appended to
            // the existing detail.
            if (rig.takePeak() <= 0.0f)
                figure.detail << ", silent output!";

            return figure;
        }

        bool isPolyPreset (ZorvaneAudioProcessor& processor, int index)
        {
            // Loads the preset into the shared lister only to read its voice mode; measurePreset
            // loads it again into a fresh rig.
            processor.getPresetManager().loadPreset (index);
            return juce::roundToInt (plainValue (processor, "voiceMode")) != 1;
        }

        std::vector<Figure> factoryPresets (const RunPlan& plan, Polyphony polyphony)
        {
            ZorvaneAudioProcessor lister;
            const int count = lister.getPresetManager().getNumFactoryPresets();

            std::vector<Figure> figures;
            for (int index = 0; index < count; ++index)
                if (polyphony == Polyphony::allHeldNotes || isPolyPreset (lister, index))
                    figures.push_back (measurePreset (index, plan, polyphony));

            // With no figures there is nothing for slowestOf to summarise.
            if (figures.empty())
                return figures;

            figures.push_back (slowestOf (figures, "slowest factory preset"));
            return figures;
        }
    }

    std::vector<Case> presetCases()
    {
        return { { section, "every factory preset", [] (const RunPlan& plan) { return factoryPresets (plan, Polyphony::allHeldNotes); } },
                 { storedSection, "every poly factory preset", [] (const RunPlan& plan) { return factoryPresets (plan, Polyphony::asStored); } } };
    }
}
