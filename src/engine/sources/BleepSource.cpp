#include "engine/sources/BleepSource.h"

#include <algorithm>

namespace
{
    // A step phase of 1 forces a new step at the next sample.
    constexpr float stepDue = 1.0f;
    constexpr float controllerSweepSemitones = 24.0f;
    constexpr float gateSeconds = 0.0015f;
    // The noise band pass falls over five octaves from its top, once every four steps.
    constexpr float noiseTopHz = 5000.0f;
    constexpr float noiseFallOctaves = 5.0f;
    constexpr float noiseSweepStepsPerCycle = 4.0f;
    constexpr float noiseFilterK = 0.25f;
    constexpr float noiseDrawGain = 0.25f;
    constexpr float noiseMixGain = 1.2f;
    constexpr float toneDuckByNoise = 0.5f;
}

void BleepSource::start() noexcept
{
    noiseFilter.reset();
    stepPhase = stepDue;
    gateLevel = 0.0f;
    tonePhase = 0.0f;
    sweepPhase = 0.0f;
}

void BleepSource::restart() noexcept
{
    stepPhase = stepDue;
    sweepPhase = 0.0f;
}

void BleepSource::newStep (float rangeSemitones, float gateLength) noexcept
{
    const float semitones = std::round (dsp::unipolarNoise (generator) * rangeSemitones);
    pitchRatio = std::exp2 (semitones / 12.0f);
    gateCounter = gateLength;
}

DSP_HOT_LOOP void BleepSource::render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept
{
    const auto& params = *inputs.params;
    const float sampleRate = static_cast<float> (inputs.sampleRate);

    const float rate = params[SmoothedParam::bleepRate];
    const float noiseAmount = params[SmoothedParam::bleepNoise];
    const float stepIncrement = rate / sampleRate;
    const float gateLength = params[SmoothedParam::bleepGate] * sampleRate / rate;
    const float rangeSemitones = inputs.sweep * controllerSweepSemitones + params[SmoothedParam::bleepRange];
    const float gateCoefficient = 1.0f - gateDecay.get (gateSeconds, sampleRate);

    sweepPhase = dsp::fraction (sweepPhase + static_cast<float> (numSamples) * stepIncrement / noiseSweepStepsPerCycle);
    noiseFilter.setCutoff (noiseTopHz * std::exp2 (-noiseFallOctaves * sweepPhase), sampleRate, noiseFilterK);

    const float toneGain = 1.0f - toneDuckByNoise * noiseAmount;
    const float noiseGain = noiseAmount * noiseMixGain;
    numSamples = chunkLength (numSamples);

    // Everything but the tone's sine, one sample after another; the filter as a local copy, which
    // stays in registers.
    float chunk[maxRenderChunk], tonePhases[maxRenderChunk], gates[maxRenderChunk];
    auto filter = noiseFilter;

    for (int i = 0; i < numSamples; ++i)
    {
        stepPhase += stepIncrement;
        if (stepPhase >= 1.0f)
        {
            stepPhase -= std::floor (stepPhase);
            newStep (rangeSemitones, gateLength);
        }

        float gateTarget = 0.0f;
        if (gateCounter > 0.0f)
        {
            gateCounter -= 1.0f;
            gateTarget = 1.0f;
        }
        gateLevel += (gateTarget - gateLevel) * gateCoefficient;

        dsp::advancePhase (tonePhase, dsp::phaseIncrement (frequencies[i] * pitchRatio, sampleRate));
        tonePhases[i] = tonePhase;
        gates[i] = gateLevel;
        chunk[i] = filter.process (dsp::bipolarNoise (generator) * noiseDrawGain).band * noiseGain;
    }

    noiseFilter = filter;

    // The gated tone in one vectorised pass.
    for (int i = 0; i < numSamples; ++i)
        chunk[i] = dsp::fastSine (tonePhases[i]) * gates[i] * toneGain + chunk[i];

    std::copy_n (chunk, numSamples, out);
}
