#include "engine/sources/SaucerSource.h"

#include "engine/Dsp.h"

#include <algorithm>

namespace
{
    // Phase 0.5 is the bottom of the sweep triangle.
    constexpr float sweepStartPhase = 0.5f;
    // Semitones the controller sweep adds at full travel.
    constexpr float controllerSweepSemitones = 24.0f;
    constexpr float maxModulationIndex = 5.0f;
    constexpr float wobbleHz = 7.0f;
    constexpr float wobbleDepth = 0.35f;
    // The ring oscillator runs slightly faster than the modulator so the ring modulation beats.
    constexpr float ringDetune = 1.0071f;
    constexpr float ringGain = 1.4f;
    constexpr float outputGain = 0.8f;
}

void SaucerSource::start() noexcept
{
    carrierPhase = 0.0f;
    modulatorPhase = 0.0f;
    ringPhase = 0.0f;
    sweepPhase = sweepStartPhase;
    wobblePhase = 0.0f;
}

DSP_HOT_LOOP void SaucerSource::render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept
{
    const auto& params = *inputs.params;
    const float sampleRate = static_cast<float> (inputs.sampleRate);

    const float ratio = params[SmoothedParam::saucerRatio];
    const float index = params[SmoothedParam::saucerFm] * maxModulationIndex;
    const float ring = params[SmoothedParam::saucerRing];
    const float sweepIncrement = params[SmoothedParam::saucerSweepRate] / sampleRate;
    const float sweepRangeOctaves = (inputs.sweep * controllerSweepSemitones + params[SmoothedParam::saucerSweepDepth]) / 12.0f;
    const float wobbleIncrement = wobbleHz / sampleRate;
    numSamples = chunkLength (numSamples);

    // The swept frequencies first, so their exponentials run in one vectorised loop.
    float swept[maxRenderChunk];
    dsp::rampPhases (sweepPhase, sweepIncrement, swept, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const float triangle = std::abs (dsp::fraction (swept[i]) - 0.5f) * 4.0f - 1.0f;
        swept[i] = frequencies[i] * dsp::fastExp2 (triangle * sweepRangeOctaves);
    }

    // The four oscillators' phases (all advance before they are read).
    float wobble[maxRenderChunk], carrier[maxRenderChunk], modulator[maxRenderChunk], ringOsc[maxRenderChunk];
    float carrierSteps[maxRenderChunk], modulatorSteps[maxRenderChunk], ringSteps[maxRenderChunk];

    for (int i = 0; i < numSamples; ++i)
    {
        carrierSteps[i] = dsp::phaseIncrement (swept[i], sampleRate);
        modulatorSteps[i] = dsp::phaseIncrement (ratio * swept[i], sampleRate);
        ringSteps[i] = dsp::phaseIncrement (ringDetune * ratio * swept[i], sampleRate);
    }

    dsp::rampPhases (wobblePhase, wobbleIncrement, wobble, numSamples);
    dsp::runPhases (carrierPhase, carrierSteps, carrier, numSamples);
    dsp::runPhases (modulatorPhase, modulatorSteps, modulator, numSamples);
    dsp::runPhases (ringPhase, ringSteps, ringOsc, numSamples);

    // Then their sines in vectorised passes: the modulator bends the carrier's phase.
    float chunk[maxRenderChunk];

    for (int i = 0; i < numSamples; ++i)
    {
        const float indexNow = (wobbleDepth * dsp::fastSine (wobble[i]) + 1.0f) * index;
        const float c = dsp::fastSine (carrier[i] + dsp::fastSine (modulator[i]) * indexNow / dsp::twoPi);
        const float r = dsp::fastSine (ringOsc[i]);

        chunk[i] = outputGain * (c + ring * (ringGain * r * c - c));
    }

    std::copy_n (chunk, numSamples, out);
}
