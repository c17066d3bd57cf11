#pragma once

#include "effects/FxHelpers.h"
#include "effects/FxSettings.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace fx
{
    // An old speaker: a steep band pass with a resonant honk and a soft clipper.
    class AmRadio
    {
    public:
        void prepare (double sampleRate);

        void setTargets (const FxSettings& settings) noexcept;
        bool isRunning() const noexcept { return onSwitch.isRunning(); }
        // The filters are tuned at the control grid's ticks; the next is samplesToTick away.
        void process (StereoBlock block, int samplesToTick) noexcept;
        void processIdle (StereoBlock block) noexcept;
        // Nothing but silence held and no setting moving (true when switched off, too).
        bool isQuiet() const noexcept;

        // Silence at once, without allocating: every memory cleared, every stream restarted and
        // every ramp ended at its target.
        void reset() noexcept;

        // The high cut actually used: at least half an octave above the low cut.
        static float effectiveHighCut (float lowCutHz, float highCutHz) noexcept;

    private:
        // Both channels in the lanes of one SIMD register (the spare lanes carry silence), so each
        // filter step serves both channels; every lane does exactly what the scalar filter does.
        using Lanes = juce::dsp::SIMDRegister<float>;
        static_assert (Lanes::size() >= numWorkChannels);

        // One filter of the radio for both channels: one tuning, the channels' states in lanes.
        struct StereoFilter
        {
            dsp::Svf tuning;
            Lanes ic1 = Lanes::expand (0.0f);
            Lanes ic2 = Lanes::expand (0.0f);

            void reset() noexcept;
            bool isSilent() const noexcept;
            void flushTinyStates() noexcept;
        };

        struct Filters
        {
            std::array<StereoFilter, 2> highPasses;
            std::array<StereoFilter, 2> lowPasses;
            StereoFilter honk;

            void tune (float lowCutHz, float highCutHz, float sampleRate) noexcept;
            void reset() noexcept;
            bool isSilent() const noexcept;
            void flushTinyStates() noexcept;

            // Calls f on every filter of the radio (const or not, as the filters are).
            template <typename Self, typename Function>
            static void forEach (Self& self, Function&& f)
            {
                for (auto& filter : self.highPasses)
                    f (filter);
                for (auto& filter : self.lowPasses)
                    f (filter);
                f (self.honk);
            }
        };

        void processPiece (StereoBlock block) noexcept;
        // The filters tuned to the cuts where they are now.
        void tuneFilters() noexcept;

        double sampleRate = 44100.0;
        OnSwitch onSwitch;
        LinearSmoother lowCut, highCut, honk, mix;
        Filters filters;
        // The cuts the filters are tuned to (none while the radio sleeps, so waking retunes them).
        float tunedLowCut = -1.0f, tunedHighCut = -1.0f;

    };
}
