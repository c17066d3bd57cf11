#pragma once

#include "effects/FxHelpers.h"
#include "effects/FxSettings.h"
#include "effects/HalfBandOversampler.h"

#include <array>
#include <vector>

namespace fx
{
    // Tube or transistor drive, run four times oversampled. The oversampler's latency is carried by
    // the dry path too, whether the device is on or off.
    class Saturation
    {
    public:
        enum Type : std::int32_t
        {
            tube = 0,
            transistor = 1
        };

        void prepare (double sampleRate, int blockSize);
        int getLatencySamples() const noexcept { return latencySamples; }

        void setTargets (const FxSettings& settings) noexcept;
        bool isRunning() const noexcept { return onSwitch.isRunning(); }
        // The tone filter is tuned at the control grid's ticks; the next is samplesToTick away.
        void process (StereoBlock block, int samplesToTick) noexcept;
        void processIdle (StereoBlock block) noexcept;
        // Nothing but silence held and no setting moving (true when switched off, too).
        bool isQuiet() const noexcept;

        // Silence at once, without allocating: every memory cleared, every stream restarted and
        // every ramp ended at its target.
        void reset() noexcept;

        // The waveshaper of each type at drive gain g.
        static float shape (std::int32_t type, float x, float g) noexcept;
        // Gain that keeps a signal of amplitude 0.25 at its level through the shaper.
        static float makeupFor (std::int32_t type, float g) noexcept;

    private:
        void processPiece (StereoBlock block) noexcept;
        // The tone filters tuned to the tone where it is now.
        void tuneTone() noexcept;
        void computeGains (int numSamples) noexcept;
        template <int numChannels>
        DSP_INSIDE_HOT_LOOP void processChannels (StereoBlock block) noexcept;
        bool channelsMatch (StereoBlock block) const noexcept;
        void copyLeftToRight (StereoBlock block) noexcept;
        void shapeOversampled (float* samples, int numInputSamples) noexcept;
        bool holdsOnlySilence() const noexcept;
        void flushTinyStates() noexcept;

        double sampleRate = 44100.0;
        int latencySamples = 0;
        std::int32_t type = tube;
        bool memoryCleared = true;

        HalfBandOversampler oversampler;

        OnSwitch onSwitch;
        LinearSmoother drive, tone, mix;

        // Per input sample of the sub-block.
        std::vector<float> gains, makeups, mixes, ons;
        std::array<std::vector<float>, numWorkChannels> dry;

        std::array<BlockDelay, numWorkChannels> dryDelays;
        std::array<OnePole, numWorkChannels> toneFilters;
        std::array<OnePole, numWorkChannels> dcBlockers;
        // The tone the filters are tuned to (none while the device sleeps, so waking retunes them).
        float tunedTone = -1.0f;


        // The gain and makeup of the last drive seen, so a steady drive costs no pow per sample.
        float cachedDrive = 0.0f, cachedGain = 0.0f, cachedMakeup = 0.0f;
        std::int32_t cachedType = -1;
    };
}
