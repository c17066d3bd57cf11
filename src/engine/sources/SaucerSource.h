#pragma once

#include "engine/Dsp.h"
#include "engine/EngineRecords.h"

// The flying saucer: a phase-modulated sine pair swept up and down by a triangle, with a
// wobbling modulation index and a slowly beating ring modulator.
struct SaucerSource
{
    float carrierPhase = 0.0f;
    float modulatorPhase = 0.0f;
    float ringPhase = 0.0f;
    float sweepPhase = 0.5f;
    // The sweep's phase runs in closed form from where it was at the start of the control cell.
    CellFollower cell;
    float sweepAnchor = 0.5f;

    float wobblePhase = 0.0f;

    // A fresh note on a silent voice: the sweep starts at its bottom.
    void start() noexcept;
    // A new note on a voice that is still sounding (mono restart): everything runs on.
    void restart() noexcept {}
    // Writes numSamples (at most 16) samples of raw signal for the given per-sample frequencies.
    void render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept;

    // render() for up to bankSize voices' saucers at once, one in each SIMD lane: the same
    // samples as rendering them one after another. Each voice has its frequencies, output and
    // control cell; the velocities are not used; the other inputs are shared.
    static constexpr int bankSize = dsp::lanes::width;
    static void renderBank (SaucerSource* const* sources, const float* const* frequencies, float* const* outs,
                            const float* velocities, const ControlCell* cells, int count, int numSamples,
                            const SourceInputs& inputs) noexcept;
};
