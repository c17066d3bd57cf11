#pragma once

#include "effects/FxHelpers.h"
#include "effects/FxSettings.h"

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
        void process (StereoBlock block) noexcept;
        void processIdle (StereoBlock block) noexcept;

        // The high cut actually used: at least half an octave above the low cut.
        static float effectiveHighCut (float lowCutHz, float highCutHz) noexcept;

    private:
        struct ChannelFilters
        {
            std::array<dsp::Svf, 2> highPasses;
            std::array<dsp::Svf, 2> lowPasses;
            dsp::Svf honk;

            void tune (float lowCutHz, float highCutHz, float sampleRate) noexcept;
            void reset() noexcept;
        };

        double sampleRate = 44100.0;
        OnSwitch onSwitch;
        LinearSmoother lowCut, highCut, honk, mix;
        std::array<ChannelFilters, numWorkChannels> filters;
    };
}
