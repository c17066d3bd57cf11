#include "engine/sources/VozavivSource.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float sweepMouthOpening = 0.6f;  // how far full controller sweep opens the mouth
    constexpr float dropTimeConstants = 3.0f;  // the drop time spans three time constants (95 %)
    constexpr float gritSmoothingSeconds = 0.006f;
    constexpr float growlStepsPerSecond = 40.0f;

    constexpr float formantMix[VozavivSource::numFormants] { 1.0f, 0.6f, 0.3f };
    constexpr float formantGain = 1.8f;
    constexpr float rawSawGain = 0.25f;
    constexpr float subGain = 0.7f;
}

void VozavivSource::seed (std::uint32_t generatorSeed) noexcept
{
    generator = generatorSeed;
}

void VozavivSource::start() noexcept
{
    sawPhase = 0.0f;
    for (auto& formant : formants)
        formant.reset();
    subPhase = 0.0f;
    dropLevel = 0.0;
    gritLevel = 0.0f;
    gritTarget = 0.0f;
    gritHold = 0;
}

void VozavivSource::restart() noexcept
{
    dropLevel = 0.0;
}

std::array<float, VozavivSource::numFormants> VozavivSource::formantsForMouth (float mouth) noexcept
{
    const float t = std::clamp (mouth, 0.0f, 1.0f) * 2.0f;
    const int row = std::min (static_cast<int> (t), 1);
    const float u = t - static_cast<float> (row);

    std::array<float, numFormants> result {};
    for (size_t j = 0; j < result.size(); ++j)
        result[j] = vowels[(size_t) row][j] + (vowels[(size_t) row + 1][j] - vowels[(size_t) row][j]) * u;
    return result;
}

DSP_HOT_LOOP void VozavivSource::render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept
{
    const auto& params = *inputs.params;
    const float sr = static_cast<float> (inputs.sampleRate);

    const auto formantHz = formantsForMouth (params[SmoothedParam::vozavivVowel] + sweepMouthOpening * inputs.sweep);
    for (size_t j = 0; j < formants.size(); ++j)
        formants[j].setCutoff (formantHz[j], sr, formantK);

    const double dropCoefficient = dropDecay.get (inputs.settings->vozavivDropTimeMs * 0.001f / dropTimeConstants, sr);
    const float gritCoefficient = 1.0f - gritDecay.get (gritSmoothingSeconds, sr);

    const float grit = params[SmoothedParam::vozavivGrit];
    const float sawGain = 1.0f - 0.5f * grit;
    const float noiseGain = 0.6f * grit + 0.25f;
    const float growlDepth = 0.6f * grit;
    const float dropSemitones = params[SmoothedParam::vozavivDrop];
    const float sub = params[SmoothedParam::vozavivSub];
    const float growlStepSamples = sr / growlStepsPerSecond;
    numSamples = chunkLength (numSamples);

    // The dropping frequencies first, so their exponentials run in one vectorised loop.
    if (dropCoefficient != dropPowersOf)
    {
        dropPowersOf = dropCoefficient;
        double power = 1.0;
        for (auto& p : dropPowers)
            p = power *= dropCoefficient;
    }

    const double stillToDrop = 1.0 - dropLevel;
    float dropped[maxRenderChunk];
    for (int i = 0; i < numSamples; ++i)
        dropped[i] = -dropSemitones * static_cast<float> (1.0 - stillToDrop * dropPowers[(size_t) i]) / 12.0f;
    if (numSamples > 0)
        dropLevel = 1.0 - stillToDrop * dropPowers[(size_t) numSamples - 1];
    for (int i = 0; i < numSamples; ++i)
        dropped[i] = frequencies[i] * dsp::fastExp2 (dropped[i]);

    // Everything but the sub octave's sine, one sample after another; the filters as a local
    // copy, which stays in registers.
    auto filters = formants;
    float chunk[maxRenderChunk], subPhases[maxRenderChunk], growl[maxRenderChunk];

    for (int i = 0; i < numSamples; ++i)
    {
        const float frequency = dropped[i];

        const float dt = dsp::phaseIncrement (frequency, sr);
        const float saw = dsp::blepSaw (sawPhase, dt);

        dsp::advancePhase (subPhase, 0.5f * dt);
        subPhases[i] = subPhase;

        const float noise = dsp::bipolarNoise (generator);

        // Growl: a new random amplitude every 12.5 to 37.5 ms, smoothed over 6 ms.
        if (gritHold < 2)
        {
            gritTarget = dsp::unipolarNoise (generator);
            const float holdScale = dsp::bipolarNoise (generator) * 0.5f + 1.0f;
            gritHold = std::max (1, static_cast<int> (holdScale * growlStepSamples));
        }
        else
        {
            --gritHold;
        }
        gritLevel += (gritTarget - gritLevel) * gritCoefficient;

        const float x = saw * sawGain + noise * noiseGain;

        float vowel = 0.0f;
        for (size_t j = 0; j < filters.size(); ++j)
            vowel += formantMix[j] * filters[j].process (x).band * formantK;

        chunk[i] = formantGain * vowel + rawSawGain * saw;
        growl[i] = 1.0f - growlDepth * gritLevel;
    }

    formants = filters;

    // The sub octave in one vectorised pass, then the growl.
    for (int i = 0; i < numSamples; ++i)
        chunk[i] = (chunk[i] + subGain * sub * dsp::fastSine (subPhases[i])) * growl[i];

    std::copy_n (chunk, numSamples, out);
}
