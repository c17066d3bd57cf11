#pragma once

#include "engine/EngineRecords.h"

// The flying saucer: a phase-modulated sine pair swept up and down by a triangle, with a
// wobbling modulation index and a slowly beating ring modulator.
struct SaucerSource
{
    float carrierPhase = 0.0f;
    float modulatorPhase = 0.0f;
    float ringPhase = 0.0f;
    float sweepPhase = 0.5f;
    float wobblePhase = 0.0f;

    // A fresh note on a silent voice: the sweep starts at its bottom.
    void start() noexcept;
    // A new note on a voice that is still sounding (mono restart): everything runs on.
    void restart() noexcept {}
    // Writes numSamples (at most 16) samples of raw signal for the given per-sample frequencies.
    void render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept;
};
