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
        void process (StereoBlock block) noexcept;
        void processIdle (StereoBlock block) noexcept;

        static constexpr int numAllPasses = 30;
        static constexpr int springsPerChannel = 2;
        // Spring lengths in ms, left then right channel.
        static constexpr double springLengthsMs[numWorkChannels][springsPerChannel] = { { 37.1, 53.3 }, { 41.7, 59.9 } };

    private:
        struct Spring
        {
            DelayLine line;
            int length = 1;
            float feedbackGain = 0.0f;
            std::array<float, numAllPasses> allPassStates {};
            OnePole tone;
            OnePole highPass; // 80 Hz

            float process (float excitation, float allPassCoefficient) noexcept;
            void reset() noexcept;
        };

        struct Channel
        {
            OnePole lowPass200, lowPass5k;
            std::array<Spring, springsPerChannel> springs;
        };

        void eraseMemory() noexcept;

        double sampleRate = 44100.0;
        OnSwitch onSwitch;
        LinearSmoother decay, tone, boing, mix;
        std::array<Channel, numWorkChannels> channels;
        bool idle = true;
    };
}
