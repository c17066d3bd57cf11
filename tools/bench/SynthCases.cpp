/*
 * Builds the full-load and scaling cases. makeLoadedRig sets every rig up the same way: poly, the
 * standard voice count, two sources, a morph, all effects, then prepare. measureHeld holds a chord
 * of a given size, takes the real-time figure and flags silent output. Full-load cases cover each
 * source alone and every unordered pair of different sources. Scaling cases sweep voice count,
 * block size and sample rate on the roar, and convert the real-time factor into per-voice or
 * per-sample CPU costs. Each measurement builds a fresh rig.
 */
#include "bench/AudioRig.h"
#include "bench/BenchCases.h"

#include "plugin/Parameters.h"

namespace bench
{
    namespace
    {
        constexpr float morphMiddle = 0.5f;

        // The scaling sweeps play this source: the roar carries the most per-sample work of a
        // single source (three formant filters, a pitch drop and two noise streams).
        const juce::String scalingSource = "Vozaviv Roar";

        const juce::String fullLoadSection = "Full load: " + juce::String (standard::voices) + " voices, poly, all six effects" + standard::conditions();
        const juce::String scalingSection = "Scaling: Vozaviv Roar, all six effects";

        // A rig set up the way the full-load figures are taken: poly, every voice allowed, the
        // given sources (the same twice for a single source), all effects on.
        std::unique_ptr<AudioRig> makeLoadedRig (const juce::String& sourceA, const juce::String& sourceB,
                                                 double sampleRate = standard::rate, int blockSize = standard::blockSize)
        {
            auto rig = std::make_unique<AudioRig> (sampleRate, blockSize);
            rig->setChoice ("voiceMode", "Poly");
            rig->set ("polyphony", (float) standard::voices);
            rig->setChoice ("sourceA", sourceA);
            rig->setChoice ("sourceB", sourceB);
            // With the same source twice the morph is set to 0; two different sources sit at the
            // middle, where the morphPairs comment says both are rendered.
            rig->set ("morph", sourceA == sourceB ? 0.0f : morphMiddle);
            setAllEffects (*rig, true);
            rig->prepare();
            return rig;
        }

        // Plays numVoices held notes and measures; the note says if the output was silent.
        Figure measureHeld (AudioRig& rig, int numVoices, const RunPlan& plan, const juce::String& section,
                            const juce::String& name)
        {
            rig.holdNotes (heldChord (standard::centreNote, numVoices), standard::velocity);
            Figure figure { section, name, rig.measure (plan), realTimeUnit, {}, {} };

            // Zero voices is meant to be silent, so the silence check only runs when notes are
            // held.
            if (numVoices > 0 && rig.takePeak() <= 0.0f)
                figure.detail = "silent output!";

            return figure;
        }

        double cpuMsPerAudioSecond (double realTimeFactor)
        {
            // Example: a real-time factor of 50 gives 1000 / 50 = 20 ms of CPU per audio second.
            return 1000.0 / realTimeFactor;
        }

        double cpuNsPerSample (double realTimeFactor, double sampleRate)
        {
            // Example: a factor of 50 at 48000 Hz gives 1e9 / 2400000 ≈ 416.7 ns per sample.
            return 1.0e9 / (realTimeFactor * sampleRate);
        }

        std::vector<Figure> fullLoadSource (const juce::String& source, const RunPlan& plan)
        {
            auto rig = makeLoadedRig (source, source);
            auto figure = measureHeld (*rig, standard::voices, plan, fullLoadSection, source);
            figure.target = Target::atLeast (targets::fullLoadSingleSource);
            return { figure };
        }

        // Every pair of different sources at the middle of the morph, where both are rendered.
        std::vector<Figure> morphPairs (const RunPlan& plan)
        {
            const auto& names = Parameters::sourceNames();
            std::vector<Figure> figures;

            // b starts at a + 1, so each unordered pair appears once and no source pairs with
            // itself: n sources give n(n-1)/2 figures, so four sources give 6.
            for (int a = 0; a < names.size(); ++a)
            {
                for (int b = a + 1; b < names.size(); ++b)
                {
                    auto rig = makeLoadedRig (names[a], names[b]);
                    auto figure = measureHeld (*rig, standard::voices, plan, fullLoadSection, "morph " + names[a] + " + " + names[b]);
                    figure.target = Target::atLeast (targets::fullLoadMorphPair);
                    figures.push_back (figure);
                }
            }

            if (! figures.empty())
            {
                auto summary = slowestOf (figures, "heaviest morph pair");
                // Trims the summary's detail to what follows its first "morph ", dropping that
                // word and anything before it.
                summary.detail = summary.detail.fromFirstOccurrenceOf ("morph ", false, false);
                figures.push_back (summary);
            }

            return figures;
        }

        std::vector<Figure> voiceScaling (const RunPlan& plan)
        {
            std::vector<Figure> figures;
            double emptyCostMs = 0.0;

            // The 0-voice run comes first, and its cost with no notes is subtracted from every
            // later run.
            for (const int voices : { 0, 1, 4, 8, 16 })
            {
                auto rig = makeLoadedRig (scalingSource, scalingSource);
                auto figure = measureHeld (*rig, voices, plan, scalingSection,
                                           juce::String (voices) + (voices == 1 ? " voice" : " voices"));
                const double costMs = cpuMsPerAudioSecond (figure.value);

                if (voices == 0)
                    emptyCostMs = costMs;
                else if (figure.detail.isEmpty())
                    figure.detail = formatValue ((costMs - emptyCostMs) / voices) + " ms CPU per voice per audio second";

                figures.push_back (figure);
            }

            return figures;
        }

        std::vector<Figure> blockSizeScaling (const RunPlan& plan)
        {
            std::vector<Figure> figures;

            for (const int blockSize : { 16, 64, 256, 1024 })
            {
                // The rate stays at the standard one so only the block size changes, and the
                // per-sample cost uses that same rate.
                auto rig = makeLoadedRig (scalingSource, scalingSource, standard::rate, blockSize);
                auto figure = measureHeld (*rig, standard::voices, plan, scalingSection, "16 voices, " + juce::String (blockSize) + "-sample blocks");
                if (figure.detail.isEmpty())
                    figure.detail = formatValue (cpuNsPerSample (figure.value, standard::rate)) + " ns CPU per sample";
                figures.push_back (figure);
            }

            return figures;
        }

        std::vector<Figure> sampleRateScaling (const RunPlan& plan)
        {
            std::vector<Figure> figures;

            for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
            {
                auto rig = makeLoadedRig (scalingSource, scalingSource, rate, standard::blockSize);
                auto figure = measureHeld (*rig, standard::voices, plan, scalingSection,
                                           "16 voices at " + formatValue (rate / 1000.0) + " kHz");
                // The per-sample cost divides by this loop's rate, not the standard one, so that
                // figures at different rates can be compared per sample.
                if (figure.detail.isEmpty())
                    figure.detail = formatValue (cpuNsPerSample (figure.value, rate)) + " ns CPU per sample";
                figures.push_back (figure);
            }

            return figures;
        }
    }

    std::vector<Case> synthCases()
    {
        std::vector<Case> cases;

        for (const auto& source : Parameters::sourceNames())
            cases.push_back ({ fullLoadSection, source, [source] (const RunPlan& plan) { return fullLoadSource (source, plan); } });

        cases.push_back ({ fullLoadSection, "morph pairs", morphPairs });
        cases.push_back ({ scalingSection, "voices", voiceScaling });
        cases.push_back ({ scalingSection, "block sizes", blockSizeScaling });
        cases.push_back ({ scalingSection, "sample rates", sampleRateScaling });
        return cases;
    }
}
