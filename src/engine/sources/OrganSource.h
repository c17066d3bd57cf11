#pragma once

#include <cstdint>

#include "engine/Dsp.h"
#include "engine/EngineRecords.h"

// The horror organ: four sine drawbars crossfaded with a swelling, detuned brass pair, under a tremolo.
struct OrganSource
{
    static constexpr float brassFilterK = 0.9f;

    float organPhase = 0.0f; // runs at half the note frequency, the 16' pitch
    float tremoloPhase = 0.0f;
    float brassSawPhase1 = 0.0f;
    float brassSawPhase2 = 0.37f;
    dsp::Svf brassFilter;
    float brassLevel = 0.0f;
    bool brassAttacking = true;
    float droop = 1.0f; // 1 at the attack (the brass starts flat), decays to 0 (in tune)
    CellFollower cell; // the brass filter is tuned once per control cell

    // Coefficients of the rate, kept from chunk to chunk (a bank reads its first voice's).
    dsp::CachedDecay brassDecay, droopDecay;

    // The organ has no noise; the seed is ignored.
    void seed (std::uint32_t generatorSeed) noexcept;
    // A fresh note on a silent voice.
    void start() noexcept;
    // A new note on a voice that is still sounding (mono restart).
    void restart() noexcept;
    // Writes numSamples (at most 16) samples of raw signal for the given per-sample frequencies.
    void render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept;

    // render() for up to bankSize voices' organs at once, one in each SIMD lane: the same samples
    // as rendering them one after another. Each voice has its frequencies, output and control
    // cell; the velocities are not used; the other inputs are shared.
    static constexpr int bankSize = dsp::lanes::width;
    static void renderBank (OrganSource* const* sources, const float* const* frequencies, float* const* outs,
                            const float* velocities, const ControlCell* cells, int count, int numSamples,
                            const SourceInputs& inputs) noexcept;


    // Brass filter cutoff as a multiple of the note frequency for a given brass level.
    static float brassCutoffRatio (float level) noexcept;
};
