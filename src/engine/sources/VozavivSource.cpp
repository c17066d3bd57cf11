/*
 * Renders the roar voice by voice inside SIMD lanes. renderBank gathers each voice's saw, sub,
 * noise and growl state into one lane and lowers each voice's frequencies by its own pitch drop.
 * It then runs the saw, noise, growl and three formant filters one sample at a time for every
 * lane, adds the sub octave and the growl in a second pass, and scatters the state back to the
 * voices. The pitch drop comes in closed form from powers cached on each voice, anchored where its
 * control cell began. start() resets a voice for a fresh note but leaves the random streams that
 * seed() set.
 */
#include "engine/sources/VozavivSource.h"
#include "engine/sources/SourceBank.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr float sweepMouthOpening = 0.6f;  // how far full controller sweep opens the mouth
    constexpr float dropTimeConstants = 3.0f;  // the drop time spans three time constants (95 %)
    constexpr float gritSmoothingSeconds = 0.006f;
    constexpr float growlStepsPerSecond = 40.0f;

    constexpr float formantMix[VozavivSource::numFormants] { 1.0f, 0.6f, 0.3f };
    // Each formant's band output at unity gain (times k), then its share of the mix.
    constexpr float formantWeights[VozavivSource::numFormants] { formantMix[0] * VozavivSource::formantK,
                                                                 formantMix[1] * VozavivSource::formantK,
                                                                 formantMix[2] * VozavivSource::formantK };
    constexpr float formantGain = 1.8f;
    constexpr float rawSawGain = 0.25f;
    constexpr float subGain = 0.7f;
}

void VozavivSource::seed (std::uint32_t noiseSeed, std::uint32_t growlSeed) noexcept
{
    generator = noiseSeed;
    growlGenerator = growlSeed;
}

void VozavivSource::start() noexcept
{
    sawPhase = 0.0f;
    for (auto& formant : formants)
        formant.reset();
    subPhase = 0.0f;
    // Level 0 means no drop yet, so the note begins at the frequencies it is given.
    dropLevel = 0.0;
    gritLevel = 0.0f;
    gritTarget = 0.0f;
    gritHold = 0;
}

void VozavivSource::restart() noexcept
{
    // Only the pitch drop starts over; the phases, formant filter states and growl run on, so the
    // waveform does not jump.
    dropLevel = 0.0;
}

std::array<float, VozavivSource::numFormants> VozavivSource::formantsForMouth (float mouth) noexcept
{
    // Two segments span the three vowel rows. For example, mouth 0.75 gives t = 1.5, row 1 and u =
    // 0.5, so the first formant is 570 + (730 - 570) * 0.5 = 650 Hz.
    const float t = std::clamp (mouth, 0.0f, 1.0f) * 2.0f;
    // Row is capped at 1 so that row + 1 stays inside the table; mouth 1 gives t = 2, row 1 and u
    // = 1, which is exactly the open row.
    const int row = std::min (static_cast<int> (t), 1);
    const float u = t - static_cast<float> (row);

    std::array<float, numFormants> result {};
    for (size_t j = 0; j < result.size(); ++j)
        result[j] = vowels[(size_t) row][j] + (vowels[(size_t) row + 1][j] - vowels[(size_t) row][j]) * u;
    return result;
}

void VozavivSource::dropFrequencies (const float* frequencies, float* dropped, int numSamples, int done,
                                     const SourceInputs& inputs) noexcept
{
    const float sr = static_cast<float> (inputs.sampleRate);
    // The time constant is the drop time in seconds divided by three, and dropDecay turns it into
    // a per-sample coefficient for this voice.
    const double dropCoefficient = dropDecay.get (inputs.settings->vozavivDropTimeMs * 0.001f / dropTimeConstants, sr);
    const float dropSemitones = (*inputs.params)[SmoothedParam::vozavivDrop];

    // A new coefficient makes the cached powers and the old anchor useless, so the curve restarts
    // from the current level at this point of the cell. dropPowersOf starts at -1 so that the
    // first call always fills the powers.
    if (dropCoefficient != dropPowersOf)
    {
        dropPowersOf = dropCoefficient;
        dsp::fillPowers (dropCoefficient, dropPowers);
        dropAnchor = dropLevel;
        dropAnchorAt = done;
    }

    // The levels in closed form, then their exponentials in one vectorised loop.
    const double stillToDrop = 1.0 - dropAnchor;
    // This counts samples since the anchor, clamped so that since + numSamples never passes
    // maxRenderChunk, the last index of dropPowers.
    const int since = std::clamp (done - dropAnchorAt, 0, maxRenderChunk - numSamples);
    for (int i = 0; i < numSamples; ++i)
        dropped[i] = -dropSemitones * static_cast<float> (1.0 - stillToDrop * dropPowers[(size_t) (since + i + 1)]) / 12.0f;
    // The level after the chunk's last sample is kept, so the next anchor starts from it.
    dropLevel = 1.0 - stillToDrop * dropPowers[(size_t) (since + numSamples)];

    for (int i = 0; i < numSamples; ++i)
        dropped[i] = frequencies[i] * dsp::fastExp2 (dropped[i]);
}

DSP_HOT_LOOP void VozavivSource::renderBank (VozavivSource* const* sources, const float* const* frequencies, float* const* outs,
                                             const float*, const ControlCell* cells, int count, int numSamples,
                                             const SourceInputs& inputs) noexcept
{
    using namespace dsp::lanes;

    if (! sourcebank::shape (count, numSamples))
        return;

    const auto& params = *inputs.params;
    const float sr = static_cast<float> (inputs.sampleRate);
    const float samplePeriod = 1.0f / sr;

    const auto formantHz = formantsForMouth (params[SmoothedParam::vozavivVowel] + sweepMouthOpening * inputs.sweep);
    // This is the one-pole smoothing step for the growl, taken from the first voice's cached
    // decay. The rate is shared, so one coefficient serves every lane.
    const float gritCoefficient = 1.0f - sources[0]->gritDecay.get (gritSmoothingSeconds, sr);

    const float grit = params[SmoothedParam::vozavivGrit];
    // More grit trades saw for noise: at grit 1 the saw is at half gain and the noise at 0.85 of
    // its scale.
    const float sawGain = 1.0f - 0.5f * grit;
    const float noiseGain = (0.6f * grit + 0.25f) * dsp::whiteNoiseScale (inputs.sampleRate);
    const float growlDepth = 0.6f * grit;
    const float sub = params[SmoothedParam::vozavivSub];
    // A growl step's nominal length in samples is 1200 at 48 kHz, and each step scales it by 0.5
    // to 1.5.
    const float growlStepSamples = sr / growlStepsPerSecond;

    // Each voice's dropping frequencies and state into its lane; lanes without a voice run on
    // zeros and never come due for a growl step.
    Floats saw {}, subPhase {}, gritLevel {}, gritTarget {};
    // The largest hold keeps empty lanes from ever coming due; filled lanes get their own holds
    // from the gather.
    Ints gritHold = Ints {} + std::numeric_limits<std::int32_t>::max();
    Uints noise {}, growlSteps {};
    const auto state = [&] (auto move)
    {
        move (saw, &VozavivSource::sawPhase);
        move (subPhase, &VozavivSource::subPhase);
        move (gritLevel, &VozavivSource::gritLevel);
        move (gritTarget, &VozavivSource::gritTarget);
        move (gritHold, &VozavivSource::gritHold);
        move (noise, &VozavivSource::generator);
        move (growlSteps, &VozavivSource::growlGenerator);
    };
    state (sourcebank::Gather<VozavivSource> { sources, count });
    Floats ic1[numFormants] {}, ic2[numFormants] {};
    Floats laneFrequencies[maxRenderChunk] {};

    for (int v = 0; v < count; ++v)
    {
        auto& source = *sources[v];
        for (size_t j = 0; j < numFormants; ++j)
        {
            // Every voice gets the same cutoffs, and only the filters' integrator states differ;
            // those go into lane v.
            source.formants[j].setCutoff (formantHz[j], sr, formantK);
            ic1[j][v] = source.formants[j].ic1eq;
            ic2[j][v] = source.formants[j].ic2eq;
        }

        // At the start of a control cell the drop re-anchors on its current level at position 0.
        if (source.cell.begins (cells[v]))
        {
            source.dropAnchor = source.dropLevel;
            source.dropAnchorAt = 0;
        }
        float dropped[maxRenderChunk];
        source.dropFrequencies (frequencies[v], dropped, numSamples, source.cell.done (cells[v]), inputs);

        loadLane (dropped, v, laneFrequencies, numSamples);
    }

    // The saw, the noise, the growl and the formants, one sample after another, every voice at once.
    Floats chunk[maxRenderChunk], subPhases[maxRenderChunk], growl[maxRenderChunk];

    for (int i = 0; i < numSamples; ++i)
    {
        Floats dt, sawOut {}, drawn;
        // dt is the per-sample phase increment as limitIncrement bounds it, and its reciprocal
        // goes to the band-limited saw.
        limitIncrement (laneFrequencies[i] * samplePeriod, dt);
        addBlepSaw (saw, dt, 1.0f / dt, sawOut);
        // Half the increment puts the sub an octave below the saw.
        advancePhase (subPhase, 0.5f * dt);
        subPhases[i] = subPhase;

        bipolarNoise (noise, drawn);

        // Growl: a new random amplitude every 12.5 to 37.5 ms, smoothed over 6 ms.
        const Ints due = gritHold < 2;
        gritHold -= 1;
        if (anyLane (due))
        {
            for (int v = 0; v < count; ++v)
            {
                if (due[v] == 0)
                    continue;

                // Each due lane draws twice from its own growl stream, first the target level and
                // then the hold length. For example, a bipolar draw of 0 gives 1200 samples at 48
                // kHz.
                std::uint32_t generator = growlSteps[v];
                gritTarget[v] = dsp::unipolarNoise (generator);
                const float holdScale = dsp::bipolarNoise (generator) * 0.5f + 1.0f;
                // The hold is at least one sample, so a very low rate never gives a hold of zero.
                gritHold[v] = std::max (1, static_cast<int> (holdScale * growlStepSamples));
                growlSteps[v] = generator;

            }
        }
        gritLevel += (gritTarget - gritLevel) * gritCoefficient;

        const Floats x = sawOut * sawGain + drawn * noiseGain;

        // Every voice's formants have the same tuning.
        Floats vowel {};
        for (size_t j = 0; j < numFormants; ++j)
            vowel += formantWeights[j] * dsp::Svf::stepWith (sources[0]->formants[j], x, ic1[j], ic2[j]).band;

        chunk[i] = formantGain * vowel + rawSawGain * sawOut;
        // The growl gain is 1 at no grit; at grit 1 it dips by 0.6 times the growl level.
        growl[i] = 1.0f - growlDepth * gritLevel;
    }

    // The sub octave, then the growl.
    for (int i = 0; i < numSamples; ++i)
    {
        Floats subSine;
        fastSine (subPhases[i], subSine);
        // The sub sine is added before the growl is applied, so the growl shapes it too.
        chunk[i] = (chunk[i] + subGain * sub * subSine) * growl[i];
    }

    // Each voice's state and samples back.
    for (int v = 0; v < count; ++v)
    {
        auto& source = *sources[v];
        for (size_t j = 0; j < numFormants; ++j)
        {
            source.formants[j].ic1eq = ic1[j][v];
            source.formants[j].ic2eq = ic2[j][v];
        }
    }
    state (sourcebank::Scatter<VozavivSource> { sources, count });
    sourcebank::storeOutputs (chunk, outs, count, numSamples);
}

void VozavivSource::render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept
{
    sourcebank::renderAlone (*this, frequencies, out, numSamples, inputs);
}
