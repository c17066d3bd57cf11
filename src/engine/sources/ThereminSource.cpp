#include "engine/sources/ThereminSource.h"

#include "engine/Dsp.h"
#include "engine/sources/SourceBank.h"

#include <algorithm>

namespace
{
    // The triangle starts halfway up its rise, where the aligned sine crosses zero.
    constexpr float startPhase = 0.25f;
    // Leak of the square's integrator, so a DC offset never builds up: a time constant of 9999.5
    // samples at the reference rate (0.9999 per sample there), the same in seconds at every rate.
    constexpr float integratorLeakSeconds = static_cast<float> (9999.5 / dsp::referenceRate);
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

DSP_HOT_LOOP void ThereminSource::renderBank (ThereminSource* const* sources, const float* const* frequencies, float* const* outs,
                                              const float*, const ControlCell*, int count, int numSamples,
                                              const SourceInputs& inputs) noexcept
{
    using namespace dsp::lanes;

    if (! sourcebank::shape (count, numSamples))
        return;

    const float samplePeriod = 1.0f / static_cast<float> (inputs.sampleRate);
    const float tone = (*inputs.params)[SmoothedParam::thereminTone];
    const float integratorLeak = sources[0]->leak.get (integratorLeakSeconds, static_cast<float> (inputs.sampleRate));

    // Each voice's state into its lane; lanes without a voice run on zeros.
    Floats phase {}, integrator {};
    const auto state = [&] (auto move)
    {
        move (phase, &ThereminSource::phase);
        move (integrator, &ThereminSource::integrator);
    };
    state (sourcebank::Gather<ThereminSource> { sources, count });
    Floats laneFrequencies[maxRenderChunk] {};
    sourcebank::loadFrequencies (frequencies, count, laneFrequencies, numSamples);

    // The phase, the integrated square and the aligned sine, one sample after another, every
    // voice at once.
    Floats chunk[maxRenderChunk];

    for (int i = 0; i < numSamples; ++i)
    {
        Floats dt, rise, fall, sine;
        limitIncrement (laneFrequencies[i] * samplePeriod, dt);
        const Floats p = phase;

        // The phase half a cycle on (the phase stays in 0..1, so one subtraction wraps it).
        const Floats ahead = p + 0.5f;
        const Floats opposite = ahead >= 1.0f ? ahead - 1.0f : ahead;
        const Floats perDt = 1.0f / dt;
        polyBlep (p, dt, perDt, rise);
        polyBlep (opposite, dt, perDt, fall);
        const Floats square = (p < 0.5f ? Floats {} + 1.0f : Floats {} - 1.0f) + rise - fall;
        integrator = integrator * integratorLeak + triangleGain * dt * square;
        advancePhase (phase, dt);

        fastSine (p + sineAlignment, sine);
        chunk[i] = sine + (integrator - sine) * tone;
    }

    // Each voice's state and samples back.
    state (sourcebank::Scatter<ThereminSource> { sources, count });
    sourcebank::storeOutputs (chunk, outs, count, numSamples);
}

void ThereminSource::render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept
{
    sourcebank::renderAlone (*this, frequencies, out, numSamples, inputs);
}
