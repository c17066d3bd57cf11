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
    for (int i = 0; i < numSamples; ++i)
    {
        dsp::advancePhase (sweepPhase, sweepIncrement);
        swept[i] = std::abs (sweepPhase - 0.5f) * 4.0f - 1.0f; // the sweep triangle
    }
    for (int i = 0; i < numSamples; ++i)
        swept[i] = frequencies[i] * dsp::fastExp2 (swept[i] * sweepRangeOctaves);

    // The four oscillators' phases, one sample after another (all advance before they are read).
    float wobble[maxRenderChunk], carrier[maxRenderChunk], modulator[maxRenderChunk], ringOsc[maxRenderChunk];

    for (int i = 0; i < numSamples; ++i)
    {
        const float frequency = swept[i];
        dsp::advancePhase (wobblePhase, wobbleIncrement);
        dsp::advancePhase (carrierPhase, dsp::phaseIncrement (frequency, sampleRate));
        dsp::advancePhase (modulatorPhase, dsp::phaseIncrement (ratio * frequency, sampleRate));
        dsp::advancePhase (ringPhase, dsp::phaseIncrement (ringDetune * ratio * frequency, sampleRate));

        wobble[i] = wobblePhase;
        carrier[i] = carrierPhase;
        modulator[i] = modulatorPhase;
        ringOsc[i] = ringPhase;
    }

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
