#pragma once

#include "engine/Dsp.h"
#include "engine/EngineRecords.h"

// The theremin: a sine that turns into a triangle as the tone rises, both in phase.
struct ThereminSource
{
    float phase = 0.25f;
    float integrator = 0.0f;

    // The integrator's leak per sample, kept while the rate holds (a bank reads its first voice's).
    dsp::CachedDecay leak;

    // A fresh note on a silent voice.
    void start() noexcept;
    // A new note on a voice that is still sounding (mono restart): the waveform runs on.
    void restart() noexcept {}
    // Writes numSamples (at most 16) samples of raw signal for the given per-sample frequencies.
    void render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept;

    // render() for up to bankSize voices' theremins at once, one in each SIMD lane: the same
    // samples as rendering them one after another. Each voice has its frequencies and output;
    // the velocities and control cells are not used; the other inputs are shared.
    static constexpr int bankSize = dsp::lanes::width;
    static void renderBank (ThereminSource* const* sources, const float* const* frequencies, float* const* outs,
                            const float* velocities, const ControlCell* cells, int count, int numSamples,
                            const SourceInputs& inputs) noexcept;
};
