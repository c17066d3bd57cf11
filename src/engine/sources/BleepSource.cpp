/*
 * Renders bleep voices: a sine that jumps by a random whole number of semitones at each step of
 * the bleep rate, opened by a short smoothed gate at each step, plus white noise through a band
 * pass whose cutoff falls over and over. start clears a silent voice, while restart only forces a
 * new step and restarts the fall. renderBank gathers each voice's fields into SIMD lanes, retunes
 * the noise filter where a control cell begins, runs every lane sample by sample, then scatters
 * the fields back; render is a bank of one.
 */
#include "engine/sources/BleepSource.h"
#include "engine/sources/SourceBank.h"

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

float BleepSource::stepRatio (std::uint32_t& generator, float rangeSemitones) noexcept
{
    // Example: with a range of 12 semitones, a draw of 0.5 rounds to 6 semitones, a ratio of
    // 2^(6/12), about 1.414.
    const float semitones = std::round (dsp::unipolarNoise (generator) * rangeSemitones);
    return dsp::fastExp2 (semitones / 12.0f);
}

DSP_HOT_LOOP void BleepSource::renderBank (BleepSource* const* sources, const float* const* frequencies, float* const* outs,
                                           const float*, const ControlCell* cells, int count, int numSamples,
                                           const SourceInputs& inputs) noexcept
{
    using namespace dsp::lanes;

    if (! sourcebank::shape (count, numSamples))
        return;

    const auto& params = *inputs.params;
    const float sampleRate = static_cast<float> (inputs.sampleRate);
    const float samplePeriod = 1.0f / sampleRate;

    const float rate = params[SmoothedParam::bleepRate];
    const float noiseAmount = params[SmoothedParam::bleepNoise];
    // Example: a rate of 8 at 48 kHz gives 1/6000 per sample, a step every 6000 samples; a gate of
    // 0.25 then keeps the gate open for 1500 samples.
    const float stepIncrement = rate / sampleRate;
    const float gateLength = params[SmoothedParam::bleepGate] * sampleRate / rate;
    const float rangeSemitones = inputs.sweep * controllerSweepSemitones + params[SmoothedParam::bleepRange];
    // One minus the cached decay factor is the share of the gap to its target that the gate covers
    // each sample.
    const float gateCoefficient = 1.0f - sources[0]->gateDecay.get (gateSeconds, sampleRate);
    const float toneGain = 1.0f - toneDuckByNoise * noiseAmount;
    const float noiseGain = noiseAmount * noiseMixGain;
    const float noiseDraw = noiseDrawGain * dsp::whiteNoiseScale (inputs.sampleRate);

    // Each voice's noise band pass cutoff (falling once every four steps) and state into its lane;
    // lanes without a voice run on zeros.
    Floats step {}, ratio {}, gateLeft {}, gate {}, tone {}, ic1 {}, ic2 {};
    Uints noise {}, steps {};
    // The fields are listed once, so the gather below and the scatter at the end always move the
    // same ones.
    const auto state = [&] (auto move)
    {
        move (ic1, ic2, &BleepSource::noiseFilter);
        move (step, &BleepSource::stepPhase);
        move (ratio, &BleepSource::pitchRatio);
        move (gateLeft, &BleepSource::gateCounter);
        move (gate, &BleepSource::gateLevel);
        move (tone, &BleepSource::tonePhase);
        move (noise, &BleepSource::generator);
        move (steps, &BleepSource::stepGenerator);
    };
    state (sourcebank::Gather<BleepSource> { sources, count });
    SvfCoefficients tuning;
    Floats cutoffs {};
    Floats laneFrequencies[maxRenderChunk] {};

    // The band pass falls once per control cell, over the cell's samples; a voice inside a cell
    // keeps the tuning of the cell's start.
    for (int v = 0; v < count; ++v)
    {
        auto& source = *sources[v];
        // A voice inside a cell keeps its filter's tuned cutoff, so the retune below gives it the
        // same tuning.
        if (! source.cell.begins (cells[v]))
        {
            cutoffs[v] = source.noiseFilter.tunedCutoff;
            continue;
        }
        const auto cellSamples = static_cast<float> (source.cell.length);
        // Example: a 16-sample cell at 1/6000 per sample moves the phase by 16/24000; fraction
        // wraps it so the fall repeats.
        source.sweepPhase = dsp::fraction (source.sweepPhase + cellSamples * stepIncrement / noiseSweepStepsPerCycle);
        // Phase 0 gives 5000 Hz, 0.5 about 884 Hz, and near 1 about 156 Hz.
        cutoffs[v] = noiseTopHz * dsp::fastExp2 (-noiseFallOctaves * source.sweepPhase);
    }
    sourcebank::loadFrequencies (frequencies, count, laneFrequencies, numSamples);
    sourcebank::tune (tuning, cutoffs, sampleRate, noiseFilterK, sources, count, &BleepSource::noiseFilter);

    // One sample after another, every voice at once.
    Floats chunk[maxRenderChunk];

    for (int i = 0; i < numSamples; ++i)
    {
        step += stepIncrement;
        const Ints due = step >= 1.0f;
        if (anyLane (due))
        {
            for (int v = 0; v < count; ++v)
            {
                if (due[v] == 0)
                    continue;

                // Only the fraction stays, so an overshoot such as 1.0002 carries on as 0.0002 and
                // the steps keep the rate.
                step[v] -= std::floor (step[v]);
                std::uint32_t generator = steps[v];
                ratio[v] = stepRatio (generator, rangeSemitones);
                steps[v] = generator;
                gateLeft[v] = gateLength;
            }
        }

        // The gate stays open while the counter is above zero, counting down one per sample, so
        // 1500 gives 1500 open samples.
        const Ints open = gateLeft > 0.0f;
        gateLeft = open ? gateLeft - 1.0f : gateLeft;
        const Floats gateTarget = open ? Floats {} + 1.0f : Floats {};
        gate += (gateTarget - gate) * gateCoefficient;

        Floats toneStep, toneSine, drawn;
        limitIncrement (laneFrequencies[i] * ratio * samplePeriod, toneStep);
        advancePhase (tone, toneStep);
        fastSine (tone, toneSine);

        bipolarNoise (noise, drawn);
        const Floats noiseOut = dsp::Svf::stepWith (tuning, drawn * noiseDraw, ic1, ic2).band * noiseGain;

        // Only the tone is gated; the noise sounds on every sample.
        chunk[i] = toneSine * gate * toneGain + noiseOut;
    }

    // Each voice's state and samples back.
    state (sourcebank::Scatter<BleepSource> { sources, count });
    sourcebank::storeOutputs (chunk, outs, count, numSamples);
}

void BleepSource::render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept
{
    sourcebank::renderAlone (*this, frequencies, out, numSamples, inputs);
}
