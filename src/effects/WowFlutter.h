#pragma once

#include "effects/FxHelpers.h"
#include "effects/FxSettings.h"

#include <array>
#include <cstdint>

namespace fx
{
    // A short modulated delay that bends the pitch of the whole mix like a tired tape transport.
    class WowFlutter
    {
    public:
        void prepare (double sampleRate);

        void setTargets (const FxSettings& settings) noexcept;
        bool isRunning() const noexcept { return onSwitch.isRunning(); }
        void process (StereoBlock block) noexcept;
        void processIdle (StereoBlock block) noexcept;
        // Only quiet audio in the delay and nothing moving but the wander (true when off, too).
        bool isQuiet() const noexcept;
        // What processing numSamples of silence would do while quiet: the wander moves on.
        void skipSilence (int numSamples) noexcept;
        // Silence at once, without allocating: every memory cleared, every stream restarted and
        // every ramp ended at its target.
        void reset() noexcept;

        // Modulation depths in seconds for an amount and a speed.
        struct Depths
        {
            float wow, flutter;
        };
        static Depths depthsFor (float amount, float speed) noexcept;

        static constexpr std::uint32_t seed = 0x3A3A;

    private:
        // What the amount and speed make of each sample: phase steps, drift timing and depths.
        struct Motion
        {
            float wowIncrement, flutterIncrement;
            int driftHold;
            float driftGlide;
            Depths depths;
        };

        Motion motionFor (float amountValue, float speedValue) const noexcept;
        void nextDelays (float* delays, float* ons, int numSamples) noexcept;

        double sampleRate = 44100.0;
        OnSwitch onSwitch;
        LinearSmoother amount, speed;
        std::array<DelayLine, numWorkChannels> lines;

        float wowPhase = 0.0f;
        float flutterPhase = 0.0f;
        RandomDrift drift;
        std::uint32_t generator = seed;
        QuietAge recordedAge;
        float silenceFloor = quietFloor;


    };
}
