#pragma once

#include <cstdint>

#include "engine/Dsp.h"
#include "engine/EngineRecords.h"

// Bleeps and radiophonics: a sine jumping to random semitones above the note at the bleep rate,
// gated to part of each step, mixed with noise through a falling resonant band pass.
struct BleepSource
{
    std::uint32_t generator = 1;     // the noise, a draw per sample
    std::uint32_t stepGenerator = 1; // the steps' pitches, a draw per step, so they are the same at every rate
    dsp::Svf noiseFilter;
    float stepPhase = 1.0f;
    float pitchRatio = 1.0f;
    float gateCounter = 0.0f; // samples
    float gateLevel = 0.0f;
    float tonePhase = 0.0f;
    float sweepPhase = 0.0f;
    CellFollower cell; // the noise filter is tuned once per control cell

    // The gate's smoothing coefficient, kept while the rate holds (a bank reads its first voice's).
    dsp::CachedDecay gateDecay;

    // Sets the generators (prepareToPlay); the streams then run on across notes.
    void seed (std::uint32_t noiseSeed, std::uint32_t stepSeed) noexcept
    {
        generator = noiseSeed;
        stepGenerator = stepSeed;
    }
    // A fresh note on a silent voice.
    void start() noexcept;
    // A new note on a voice that is still sounding (mono restart): a new step at once.
    void restart() noexcept;
    // Writes numSamples (at most 16) samples of raw signal for the given per-sample frequencies.
    void render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept;

    // render() for up to bankSize voices' bleeps at once, one in each SIMD lane: the same samples
    // as rendering them one after another. Each voice has its frequencies, output and control
    // cell; the velocities are not used; the other inputs are shared.
    static constexpr int bankSize = dsp::lanes::width;
    static void renderBank (BleepSource* const* sources, const float* const* frequencies, float* const* outs,
                            const float* velocities, const ControlCell* cells, int count, int numSamples,
                            const SourceInputs& inputs) noexcept;

private:
    // The pitch ratio of a new step: a whole number of semitones drawn within the range.
    static float stepRatio (std::uint32_t& generator, float rangeSemitones) noexcept;
};
