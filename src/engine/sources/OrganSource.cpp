#include "engine/sources/OrganSource.h"
#include "engine/sources/SourceBank.h"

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

DSP_HOT_LOOP void OrganSource::renderBank (OrganSource* const* sources, const float* const* frequencies, float* const* outs,
                                           const float*, const ControlCell* cells, int count, int numSamples,
                                           const SourceInputs& inputs) noexcept
{
    using namespace dsp::lanes;

    if (! sourcebank::shape (count, numSamples))
        return;

    const auto& params = *inputs.params;
    const float sr = static_cast<float> (inputs.sampleRate);
    const float samplePeriod = 1.0f / sr;

    const float brassFactor = sources[0]->brassDecay.get (brassDecaySeconds, sr);
    const float droopCoefficient = sources[0]->droopDecay.get (droopSeconds, sr);
    const float attackStep = 1.0f / (brassAttackSeconds * sr);

    const float tremoloDepth = std::clamp (params[SmoothedParam::organTremDepth] + sweepTremoloDepth * inputs.sweep, 0.0f, 1.0f);
    const float tremoloIncrement = params[SmoothedParam::organTremRate] / sr;

    const float bar16 = params[SmoothedParam::organ16];
    const float bar8 = params[SmoothedParam::organ8];
    const float bar4 = params[SmoothedParam::organ4];
    const float bar2 = params[SmoothedParam::organ2];
    const float brassMix = params[SmoothedParam::organBrass];

    // Each voice's state and brass cutoff (for its brightness and note) into its lane; lanes
    // without a voice run on zeros.
    Floats organ {}, tremolo {}, saw1 {}, saw2 {}, level {}, droop {}, ic1 {}, ic2 {};
    Ints attacking {}; // not 0 while the brass swells
    const auto state = [&] (auto move)
    {
        move (ic1, ic2, &OrganSource::brassFilter);
        move (organ, &OrganSource::organPhase);
        move (tremolo, &OrganSource::tremoloPhase);
        move (saw1, &OrganSource::brassSawPhase1);
        move (saw2, &OrganSource::brassSawPhase2);
        move (level, &OrganSource::brassLevel);
        move (attacking, &OrganSource::brassAttacking);
        move (droop, &OrganSource::droop);
    };
    state (sourcebank::Gather<OrganSource> { sources, count });
    SvfCoefficients tuning;
    Floats cutoffs {};
    Floats laneFrequencies[maxRenderChunk] {};

    // The brass filter follows the brass level and the pitch at the start of each control cell.
    for (int v = 0; v < count; ++v)
    {
        auto& source = *sources[v];
        cutoffs[v] = source.cell.begins (cells[v]) ? brassCutoffRatio (source.brassLevel) * frequencies[v][0] : source.brassFilter.tunedCutoff;
    }

    sourcebank::loadFrequencies (frequencies, count, laneFrequencies, numSamples);
    sourcebank::tune (tuning, cutoffs, sr, brassFilterK, sources, count, &OrganSource::brassFilter);

    // The phases and the brass voice, one sample after another, every voice at once.
    Floats organPhases[maxRenderChunk], tremoloPhases[maxRenderChunk], brass[maxRenderChunk];
    const Floats one = Floats {} + 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const Floats f = laneFrequencies[i];

        Floats organStep;
        limitIncrement (0.5f * f * samplePeriod, organStep);
        advancePhase (organ, organStep);
        organPhases[i] = organ;

        // A 15 ms linear swell, then a settle toward the sustain brightness.
        const Floats swelling = level + attackStep;
        const Ints swelled = attacking & (swelling >= 1.0f);
        level = attacking ? (swelled ? one : swelling) : brassSustainLevel + (level - brassSustainLevel) * brassFactor;
        attacking &= ~swelled;

        droop *= droopCoefficient;
        Floats dt, saws {};
        limitIncrement (f * (1.0f - droopDepth * droop) * samplePeriod, dt);
        const Floats perDt = 1.0f / dt;
        addDetunedSaws (saw1, saw2, dt, perDt, brassDetune, saws);
        brass[i] = dsp::Svf::stepWith (tuning, 0.5f * saws, ic1, ic2).low;

        advancePhase (tremolo, Floats {} + tremoloIncrement);
        tremoloPhases[i] = tremolo;
    }

    // The drawbars and the tremolo are sines of those phases.
    Floats chunk[maxRenderChunk];

    for (int i = 0; i < numSamples; ++i)
    {
        // The upper drawbars from the 16' sine and cosine by the double-angle formulas.
        const Floats p = organPhases[i];
        Floats s16, c16, tremoloSine;
        fastSine (p, s16);
        fastSine (p + 0.25f, c16);
        fastSine (tremoloPhases[i], tremoloSine);
        const Floats s8 = 2.0f * s16 * c16;
        const Floats c8 = 1.0f - 2.0f * s16 * s16;
        const Floats s4 = 2.0f * s8 * c8;
        const Floats c4 = 1.0f - 2.0f * s8 * s8;
        const Floats s2 = s4 * c8 + c4 * s8;

        const Floats drawbars = drawbarGain * (bar16 * s16 + bar8 * s8 + bar4 * s4 + bar2 * s2);
        const Floats gain = 1.0f - tremoloDepth * (0.5f + 0.5f * tremoloSine);
        chunk[i] = (drawbars + brassMix * (brassGain * brass[i] - drawbars)) * gain;
    }

    // Each voice's state and samples back.
    state (sourcebank::Scatter<OrganSource> { sources, count });
    for (int v = 0; v < count; ++v)
        dsp::flushTinyToZero (sources[v]->droop);
    sourcebank::storeOutputs (chunk, outs, count, numSamples);
}

void OrganSource::render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept
{
    sourcebank::renderAlone (*this, frequencies, out, numSamples, inputs);
}
