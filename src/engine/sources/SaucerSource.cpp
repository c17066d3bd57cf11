/*
 * Renders saucer voices: a carrier sine phase-modulated by a sine at the ratio times the swept
 * frequency, with an index that wobbles at 7 Hz, crossfaded toward its product with a slightly
 * sharper ring sine. For each voice in turn, the note frequencies are swept in octaves by a
 * triangle whose phases run from the anchor taken at the cell start, then loaded into that voice's
 * lane. All lanes then run the four oscillators together and scatter their phases back. render is
 * a bank of one.
 */
#include "engine/sources/SaucerSource.h"

#include "engine/Dsp.h"
#include "engine/sources/SourceBank.h"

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

DSP_HOT_LOOP void SaucerSource::renderBank (SaucerSource* const* sources, const float* const* frequencies, float* const* outs,
                                            const float*, const ControlCell* cells, int count, int numSamples,
                                            const SourceInputs& inputs) noexcept
{
    using namespace dsp::lanes;

    if (! sourcebank::shape (count, numSamples))
        return;

    const auto& params = *inputs.params;
    const float sampleRate = static_cast<float> (inputs.sampleRate);
    const float samplePeriod = 1.0f / sampleRate;

    const float ratio = params[SmoothedParam::saucerRatio];
    // A saucerFm of 1 gives an index of 5.
    const float index = params[SmoothedParam::saucerFm] * maxModulationIndex;
    const float ring = params[SmoothedParam::saucerRing];
    const float sweepIncrement = params[SmoothedParam::saucerSweepRate] / sampleRate;
    // Example: a sweep of 0.5 and a depth of 12 give (12 + 12) / 12 = 2 octaves each way.
    const float sweepRangeOctaves = (inputs.sweep * controllerSweepSemitones + params[SmoothedParam::saucerSweepDepth]) / 12.0f;
    const float wobbleIncrement = wobbleHz / sampleRate;

    // Each voice's swept frequencies (their exponentials in one vectorised loop per voice) and
    // state into its lane; lanes without a voice run on zeros.
    Floats carrier {}, modulator {}, ringOsc {}, wobble {};
    const auto state = [&] (auto move)
    {
        move (carrier, &SaucerSource::carrierPhase);
        move (modulator, &SaucerSource::modulatorPhase);
        move (ringOsc, &SaucerSource::ringPhase);
        move (wobble, &SaucerSource::wobblePhase);
    };
    state (sourcebank::Gather<SaucerSource> { sources, count });
    Floats swept[maxRenderChunk] {};

    for (int v = 0; v < count; ++v)
    {
        auto& source = *sources[v];
        // The anchor moves only where a cell begins, so every chunk of a cell ramps from the same
        // start.
        if (source.cell.begins (cells[v]))
            source.sweepAnchor = source.sweepPhase;
        float sweep[maxRenderChunk];
        dsp::rampPhases (source.sweepAnchor, source.cell.done (cells[v]), sweepIncrement, sweep, numSamples, source.sweepPhase);

        for (int i = 0; i < numSamples; ++i)
        {
            // Phase 0.5 gives -1, the bottom; phase 0 or 1 gives +1; 0.25 and 0.75 give 0.
            const float triangle = std::abs (dsp::fraction (sweep[i]) - 0.5f) * 4.0f - 1.0f;
            // Example: with 1 octave of range, the frequency runs from half the note to double it.
            sweep[i] = frequencies[v][i] * dsp::fastExp2 (triangle * sweepRangeOctaves);
        }
        loadLane (sweep, v, swept, numSamples);
    }

    // The four oscillators, every voice at once: the modulator bends the carrier's phase.
    Floats chunk[maxRenderChunk];
    const Floats wobbleStep = Floats {} + wobbleIncrement;
    // Example: at 440 Hz and a ratio of 2, the modulator runs at 880 Hz and the ring near 886 Hz.
    const float modulatorPeriod = ratio * samplePeriod, ringPeriod = ringDetune * ratio * samplePeriod;

    for (int i = 0; i < numSamples; ++i)
    {
        const Floats f = swept[i];
        Floats carrierStep, modulatorStep, ringStep;
        limitIncrement (f * samplePeriod, carrierStep);
        limitIncrement (f * modulatorPeriod, modulatorStep);
        limitIncrement (f * ringPeriod, ringStep);

        advancePhase (wobble, wobbleStep);
        advancePhase (carrier, carrierStep);
        advancePhase (modulator, modulatorStep);
        advancePhase (ringOsc, ringStep);

        Floats wobbleSine, modulatorSine, ringSine, c;
        fastSine (wobble, wobbleSine);
        fastSine (modulator, modulatorSine);
        fastSine (ringOsc, ringSine);
        // The wobble swings the index between 0.65 and 1.35 times its set value.
        const Floats indexNow = (wobbleDepth * wobbleSine + 1.0f) * index;
        // The modulation is in radians, so dividing by two pi turns it into cycles of phase.
        fastSine (carrier + modulatorSine * indexNow * (1.0f / dsp::twoPi), c);

        // Ring 0 leaves the carrier alone; ring 1 gives 1.4 times its product with the ring sine.
        chunk[i] = outputGain * (c + ring * (ringGain * ringSine * c - c));
    }

    // Each voice's state and samples back.
    state (sourcebank::Scatter<SaucerSource> { sources, count });
    sourcebank::storeOutputs (chunk, outs, count, numSamples);
}

void SaucerSource::render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept
{
    sourcebank::renderAlone (*this, frequencies, out, numSamples, inputs);
}
