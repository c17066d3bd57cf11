#include "engine/sources/ThereminSource.h"

#include "engine/Dsp.h"

#include <algorithm>

namespace
{
    // The triangle starts halfway up its rise, where the aligned sine crosses zero.
    constexpr float startPhase = 0.25f;
    // Leak of the square's integrator, so a DC offset never builds up.
    constexpr float integratorLeak = 0.9999f;
    // Integrating a ±1 square with this gain per cycle gives a triangle of about ±1.
    constexpr float triangleGain = 4.0f;
    // Offset that puts the sine's minimum on the triangle's minimum.
    constexpr float sineAlignment = 0.75f;
}

void ThereminSource::start() noexcept
{
    phase = startPhase;
    integrator = 0.0f;
}

DSP_HOT_LOOP void ThereminSource::render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept
{
    const float sampleRate = static_cast<float> (inputs.sampleRate);
    const float tone = (*inputs.params)[SmoothedParam::thereminTone];
    numSamples = chunkLength (numSamples);

    // The phase and the integrated square, one sample after another.
    float phases[maxRenderChunk], triangles[maxRenderChunk];

    for (int i = 0; i < numSamples; ++i)
    {
        const float dt = dsp::phaseIncrement (frequencies[i], sampleRate);
        const float p = phase;

        // The phase half a cycle on (the phase stays in 0..1, so one subtraction wraps it).
        const float opposite = p + 0.5f >= 1.0f ? p + 0.5f - 1.0f : p + 0.5f;
        const float square = (p < 0.5f ? 1.0f : -1.0f)
                             + dsp::polyBlep (p, dt)
                             - dsp::polyBlep (opposite, dt);
        integrator = integrator * integratorLeak + triangleGain * dt * square;
        dsp::advancePhase (phase, dt);

        phases[i] = p;
        triangles[i] = integrator;
    }

    // Then the aligned sine, in one vectorised pass.
    float chunk[maxRenderChunk];
    for (int i = 0; i < numSamples; ++i)
    {
        const float sine = dsp::fastSine (phases[i] + sineAlignment);
        chunk[i] = sine + (triangles[i] - sine) * tone;
    }

    std::copy_n (chunk, numSamples, out);
}
