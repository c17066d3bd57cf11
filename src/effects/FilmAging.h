#pragma once

#include "effects/FxHelpers.h"
#include "effects/FxSettings.h"

#include <cstdint>

namespace fx
{
    // A projector's noise bed: mains hum, hiss fluttering with the shutter, dust pops and thumps.
    // The same noise goes to both channels; the dry signal passes unchanged.
    class FilmAging
    {
    public:
        void prepare (double sampleRate);

        void setTargets (const FxSettings& settings) noexcept;
        bool isRunning() const noexcept { return onSwitch.isRunning(); }
        void process (StereoBlock block) noexcept;
        void processIdle (StereoBlock block) noexcept;
        // Silence at once, without allocating: every memory cleared, every stream restarted and
        // every ramp ended at its target.
        void reset() noexcept;

        // The noise's stream, drawn every sample, and the pops' (their times and levels) and
        // thumps', drawn once per event so that they fall at the same times at every rate; apart,
        // so that a pop and a thump in one sample never trade draws.
        static constexpr std::uint32_t seed = 0xF11A;
        static constexpr std::uint32_t eventSeed = 0xD057;
        static constexpr std::uint32_t thumpSeed = 0x7B0D;

        // The mains buzz at a phase in cycles: its five harmonics summed into one cycle table, read
        // once per sample instead of five sines. Within 2e-5 of the exact sum (the buzz peaks near
        // 1.5), about the error of reading the five sines from their own table.
        static float humWave (float phase) noexcept;

    private:
        // The noise streams, their events and the filters' memories from the start.
        void restartStreams() noexcept;
        float nextPop (float crackle) noexcept;
        float nextThump (float crackle) noexcept;
        float nextHum (float hum) noexcept;
        float nextHiss (float hiss) noexcept;

        double sampleRate = 44100.0;
        float inverseSampleRate = 1.0f / 44100.0f;
        OnSwitch onSwitch;
        LinearSmoother crackle, hum, hiss;
        float humHz = 60.0f;

        std::uint32_t generator = seed;
        std::uint32_t eventGenerator = eventSeed;
        std::uint32_t thumpGenerator = thumpSeed;

        float noiseScale = 1.0f;
        // Events still to pass before the next pop and thump, counted down at their rates.
        double untilPop = 0.0, untilThump = 0.0; // in double: a float count drifts a little each sample

        float popLevel = 0.0f, popDecay = 0.0f;

        OnePole popFilter;   // 1500 Hz, its high side is the pop
        float thumpLevel = 0.0f, thumpDecay = 0.0f;
        OnePole thumpFilter; // 900 Hz, its low side is the thump
        OnePole hissLowPass; // 7 kHz
        OnePole hissHighPass; // 400 Hz
        float humPhase = 0.0f, flickerPhase = 0.0f, shutterPhase = 0.0f;
    };
}
