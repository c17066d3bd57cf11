#include "engine/sources/OrganSource.h"

#include <algorithm>

namespace
{
    constexpr float drawbarGain = 0.45f;
    constexpr float brassDecaySeconds = 0.25f;
    constexpr float brassSustainLevel = 0.35f;
    constexpr float brassAttackSeconds = 0.015f;
    constexpr float droopSeconds = 0.04f;
    constexpr float droopDepth = 0.0289f;   // about half a semitone flat at the attack
    constexpr float brassDetune = 0.003f;   // the two saws run this fraction sharp and flat
    constexpr float brassGain = 0.9f;
    constexpr float sweepTremoloDepth = 0.5f;
}

void OrganSource::seed (std::uint32_t) noexcept {}

void OrganSource::start() noexcept
{
    organPhase = 0.0f;
    tremoloPhase = 0.0f;
    brassSawPhase1 = 0.0f;
    brassSawPhase2 = 0.37f;
    brassFilter.reset();
    restart();
}

void OrganSource::restart() noexcept
{
    brassLevel = 0.0f;
    brassAttacking = true;
    droop = 1.0f;
}

float OrganSource::brassCutoffRatio (float level) noexcept
{
    return level * 12.0f + 1.5f;
}

DSP_HOT_LOOP void OrganSource::render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept
{
    if (numSamples <= 0)
        return;

    const auto& params = *inputs.params;
    const float sr = static_cast<float> (inputs.sampleRate);

    const float brassFactor = brassDecay.get (brassDecaySeconds, sr);
    const float droopCoefficient = droopDecay.get (droopSeconds, sr);
    const float attackStep = 1.0f / (brassAttackSeconds * sr);

    brassFilter.setCutoff (brassCutoffRatio (brassLevel) * frequencies[0], sr, brassFilterK);

    const float tremoloDepth = std::clamp (params[SmoothedParam::organTremDepth] + sweepTremoloDepth * inputs.sweep, 0.0f, 1.0f);
    const float tremoloIncrement = params[SmoothedParam::organTremRate] / sr;

    const float bar16 = params[SmoothedParam::organ16];
    const float bar8 = params[SmoothedParam::organ8];
    const float bar4 = params[SmoothedParam::organ4];
    const float bar2 = params[SmoothedParam::organ2];
    const float brassMix = params[SmoothedParam::organBrass];
    numSamples = chunkLength (numSamples);

    // The brass swell and the droop, one sample after another: a 15 ms linear swell, then a
    // settle toward the sustain brightness.
    float droops[maxRenderChunk];
    for (int i = 0; i < numSamples; ++i)
    {
        if (brassAttacking)
        {
            brassLevel += attackStep;
            if (brassLevel >= 1.0f)
            {
                brassLevel = 1.0f;
                brassAttacking = false;
            }
        }
        else
        {
            brassLevel = brassSustainLevel + (brassLevel - brassSustainLevel) * brassFactor;
        }

        droop *= droopCoefficient;
        droops[i] = droop;
    }

    // The oscillators' steps and phases, then the detuned saws, in vectorised passes.
    float organSteps[maxRenderChunk], sawSteps1[maxRenderChunk], sawSteps2[maxRenderChunk];
    for (int i = 0; i < numSamples; ++i)
    {
        const float f = frequencies[i];
        organSteps[i] = dsp::phaseIncrement (0.5f * f, sr);
        const float dt = dsp::phaseIncrement (f * (1.0f - droopDepth * droops[i]), sr);
        sawSteps1[i] = (1.0f + brassDetune) * dt;
        sawSteps2[i] = (1.0f - brassDetune) * dt;
    }

    float organPhases[maxRenderChunk], tremoloPhases[maxRenderChunk], saws1[maxRenderChunk], saws2[maxRenderChunk];
    dsp::runPhases (organPhase, organSteps, organPhases, numSamples);
    dsp::rampPhases (tremoloPhase, tremoloIncrement, tremoloPhases, numSamples);
    dsp::blepSaws (brassSawPhase1, sawSteps1, saws1, numSamples);
    dsp::blepSaws (brassSawPhase2, sawSteps2, saws2, numSamples);

    // The brass filter, one sample after another, as a local copy that stays in registers.
    float brass[maxRenderChunk];
    auto filter = brassFilter;
    for (int i = 0; i < numSamples; ++i)
        brass[i] = filter.process (0.5f * (saws1[i] + saws2[i])).low;
    brassFilter = filter;

    // The drawbars and the tremolo are sines of those phases, taken in vectorised passes.
    float chunk[maxRenderChunk];

    for (int i = 0; i < numSamples; ++i)
    {
        const float p = dsp::fraction (organPhases[i]);
        const float organ = drawbarGain * (bar16 * dsp::fastSine (p) + bar8 * dsp::fastSine (2.0f * p)
                                           + bar4 * dsp::fastSine (4.0f * p) + bar2 * dsp::fastSine (6.0f * p));
        const float tremolo = 1.0f - tremoloDepth * (0.5f + 0.5f * dsp::fastSine (tremoloPhases[i]));

        chunk[i] = (organ + brassMix * (brassGain * brass[i] - organ)) * tremolo;
    }

    std::copy_n (chunk, numSamples, out);

    dsp::flushTinyToZero (droop);
}
