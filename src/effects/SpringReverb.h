#pragma once

#include "effects/FxHelpers.h"
#include "effects/FxSettings.h"

#include <array>

namespace fx
{
    // Two dispersive delay-line springs per channel; the all-pass chain smears each reflection
    // into the familiar chirp.
    class SpringReverb
    {
    public:
        void prepare (double sampleRate);

        void setTargets (const FxSettings& settings) noexcept;
        bool isRunning() const noexcept { return onSwitch.isRunning(); }
        // The springs are tuned at the control grid's ticks; the next is samplesToTick away.
        void process (StereoBlock block, int samplesToTick) noexcept;
        void processIdle (StereoBlock block) noexcept;
        // Nothing above the quiet floor in the springs or their filters, and no setting moving:
        // silence in gives silence out (true when switched off, too). Nothing moves on its own,
        // so sleeping needs no catching up.
        bool isQuiet() const noexcept;

        // Silence at once, without allocating: every memory cleared, every stream restarted and
        // every ramp ended at its target.
        void reset() noexcept;

        // The all-pass coefficient at a sample rate that disperses like `coefficient` does at the
        // reference rate: the one whose delays in seconds, over the audible band, come closest.
        // A stage delays low frequencies by (1 - a) / (1 + a) samples and high ones more, so the
        // same coefficient at a higher rate would disperse less and less.
        static float dispersionAtRate (float coefficient, double sampleRate) noexcept;

        static constexpr int numAllPasses = 30;
        static constexpr int springsPerChannel = 2;
        static constexpr int numSprings = numWorkChannels * springsPerChannel;
        // Spring lengths in ms, left then right channel.
        static constexpr double springLengthsMs[numWorkChannels][springsPerChannel] = { { 37.1, 53.3 }, { 41.7, 59.9 } };

    private:
        // One value per spring (left 1, left 2, right 1, right 2), so the four springs' identical
        // arithmetic runs side by side in one vector.
        struct alignas (16) PerSpring
        {
            float v[numSprings] {};
        };

        // The 30 all-pass stages of the four springs, run as a wavefront: at each sample stage k
        // works on the reflection that entered the chain k samples before the one stage 0 takes,
        // so all 120 stage updates of a sample are independent and overlap instead of waiting on
        // each other. While the dispersion holds, each stage computes exactly what it would one
        // sample at a time (a new dispersion reaches the reflections already in the chain at
        // once). The chain reads its input numAllPasses - 1 samples ahead, from delay lines that already
        // hold it, and every spring is longer than that.
        struct AllPassWavefront
        {
            static constexpr int lookahead = numAllPasses - 1;

            std::array<PerSpring, numAllPasses> states;  // the first-order all-pass states
            std::array<PerSpring, numAllPasses> outputs; // each stage's latest output (one sample behind the stage before)

            // Takes the chain input `lookahead` samples ahead; returns the output for now.
            const PerSpring& step (const PerSpring& input, float coefficient) noexcept;
            // Two samples at once (inputs for the next two lookahead positions, outputs for now
            // and the next sample): each stage loads and stores its state once for both.
            void stepTwice (const PerSpring& first, const PerSpring& second, float coefficient,
                            PerSpring& firstOut, PerSpring& secondOut) noexcept;
            void clear() noexcept;
        };

        DSP_INSIDE_HOT_LOOP void finishSample (StereoBlock block, int i, const PerSpring& dispersed) noexcept;
        void eraseMemory() noexcept;
        void processPiece (StereoBlock block) noexcept;
        // The loop gains, the tone and the dispersion from the decay, tone and boing where they are now.
        void tuneSprings() noexcept;

        double sampleRate = 44100.0;
        OnSwitch onSwitch;
        LinearSmoother decay, tone, boing, mix;

        // Per channel: the band limit of the drive into its springs.
        std::array<OnePole, numWorkChannels> lowPass200, lowPass5k;

        // Per spring.
        std::array<DelayLine, numSprings> lines;
        std::array<int, numSprings> lengths {};
        PerSpring feedbackGains;
        AllPassWavefront allPasses;
        PerSpring toneStates, highPassStates;
        OnePole toneShape, highPassShape; // the springs' shared coefficients (80 Hz for the high pass)
        float allPassCoefficient = 0.0f;

        // The dispersion at this rate for coefficients from the least to the most boing, worked
        // out at preparation.
        static constexpr int dispersionSteps = 16;
        std::array<float, dispersionSteps + 1> dispersions {};

        // The decay, tone and boing the springs are tuned to (none while they sleep).
        float tunedDecay = -1.0f, tunedTone = -1.0f, tunedBoing = -1.0f;


        bool idle = true;
        float springFloor = quietFloor; // below this nothing in the springs is heard

    };
}
