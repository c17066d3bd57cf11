#pragma once

#include "effects/FxHelpers.h"
#include "effects/FxSettings.h"

#include <array>
#include <cstdint>

namespace fx
{
    // A stereo tape echo whose repeats darken, saturate and hiss as they recirculate, with a
    // slowly wandering delay. The right channel repeats 6 % later than the left.
    class TapeEcho
    {
    public:
        void prepare (double sampleRate);

        void setTargets (const FxSettings& settings) noexcept;
        bool isRunning() const noexcept { return onSwitch.isRunning(); }
        // The degrade filter is tuned at the control grid's ticks; the next is samplesToTick away.
        void process (StereoBlock block, int samplesToTick) noexcept;
        void processIdle (StereoBlock block) noexcept;
        // Nothing above the quiet floor on the tape or in the loop's filters, and nothing moving
        // but the wander: silence in gives silence out (true when switched off, too).
        bool isQuiet() const noexcept;
        // What processing numSamples of silence would do while quiet: the wander, the hiss's
        // stream and the glides move on, nothing is written.
        void skipSilence (int numSamples) noexcept;
        // Silence at once, without allocating: every memory cleared, every stream restarted and
        // every ramp ended at its target.
        void reset() noexcept;

        // The wander's stream, and the hiss's, drawn every sample, apart from it so the wander
        // runs the same at every rate.
        static constexpr std::uint32_t seed = 0xEC40;
        static constexpr std::uint32_t hissSeed = 0x4155;

        // The set time's range, in ms: a synced time is brought inside it by octaves.
        static constexpr float shortestTimeMs = 10.0f;
        static constexpr float longestTimeMs = 2000.0f;

    private:
        struct Channel
        {
            DelayLine line;
            OnePole feedbackHighPass; // 120 Hz
            OnePole degradeLowPass;
        };

        double samplesFor (float milliseconds) const noexcept;
        // The set time that makes the first repeat come a given time after the sound.
        float setTimeForRepeatAfter (float milliseconds) const noexcept;
        void stepRightRatio() noexcept;
        void glideRightRatio (float* ratios, int numSamples) noexcept;
        void eraseMemory() noexcept;
        void processPiece (StereoBlock block) noexcept;
        // The feedback's low pass tuned to the degrade where it is now.
        void tuneDegrade() noexcept;

        double sampleRate = 44100.0;
        OnSwitch onSwitch;
        LinearSmoother time, feedback, degrade, mix;
        std::array<Channel, numWorkChannels> channels;

        // Samples. Double, because a float this large cannot take the glide's small steps and would
        // stall short of a new time.
        double smoothedDelay = 0.0;
        double delayGlide = 0.0;
        // The right side's delay over the left's: later in free time, equal in sync, gliding
        // between the two as the delay does.
        float rightRatio = 1.0f;
        float rightRatioTarget = 1.0f;
        float wowPhase = 0.0f;
        RandomDrift drift;
        int driftHold = 0;
        float driftGlide = 0.0f;
        float hissLevel = 0.0f;
        // The hiss goes onto the tape while something is recorded, and fades with the repeats
        // once nothing is: the loop falls silent with its echoes instead of hissing for ever.
        float hissGate = 0.0f;
        float hissGateRelease = 0.0f; // per sample
        float gateTime = -1.0f, gateFeedback = -1.0f; // the settings the release was worked out for
        QuietAge writtenAge;
        float tapeFloor = quietFloor; // below this nothing on the tape is heard

        std::uint32_t generator = seed;
        std::uint32_t hissGenerator = hissSeed;
        // The degrade the feedback's low pass is tuned to (none while the echo sleeps).
        float tunedDegrade = -1.0f;


        // Per sample of a piece: what both channels share, and the delays and hiss of each.
        struct Controls
        {
            float on[maxPiece], feedback[maxPiece], wet[maxPiece], drive[maxPiece], inverseDrive[maxPiece];
            float delay[numWorkChannels][maxPiece], hiss[numWorkChannels][maxPiece];
        };

        DSP_INSIDE_HOT_LOOP void nextControls (Controls& controls, const float* gates, int numSamples) noexcept;
        // Returns the loudest sample written to the tape.
        DSP_INSIDE_HOT_LOOP float runChannel (int channel, float* samples, const Controls& controls, int numSamples) noexcept;
        DSP_INSIDE_HOT_LOOP void nextGates (StereoBlock piece, float* gates) noexcept;
        void tuneHissGate() noexcept;
        bool controlsSettled() const noexcept;

        bool idle = true;
    };
}
