#include "engine/SynthVoice.h"

#include <algorithm>

namespace
{
    // Seeds: one golden-ratio stride per voice, then four different odd multiples per stream.
    constexpr std::uint32_t seedBase = 0x01234567u;
    constexpr std::uint32_t seedStride = 0x9E3779B9u;

    constexpr float driftSmoothingSeconds = 0.35f;
    constexpr double stealFadeSeconds = 0.003;
    // Glide and pitch-envelope times are where the one-pole has covered 99 % and 95 %.
    constexpr double glideTimeConstants = 4.6;
    constexpr double pitchEnvTimeConstants = 3.0;

    constexpr float velocityGainFloor = 0.3f;
    constexpr float voiceHeadroom = 0.35f;
    // A skipped morph side counts as silence.
    constexpr float morphGainFloor = 0.0005f;

    constexpr float velocityCutoffOctaves = 3.0f;
    constexpr float envelopeCutoffOctaves = 6.0f;
    constexpr int keyTrackCentreNote = 60;
    constexpr float maxResonanceK = 2.0f;
    constexpr float resonanceKRange = 1.96f;

    enum FilterMode
    {
        lowPass = 0,
        bandPass = 1,
        highPass = 2
    };

    juce::ADSR::Parameters toAdsr (const EnvelopeSettings& e) noexcept
    {
        return { e.attack, e.decay, e.sustain, e.release };
    }
}

VoiceNoiseSeeds voiceNoiseSeeds (int voiceIndex) noexcept
{
    const std::uint32_t s = seedBase + static_cast<std::uint32_t> (voiceIndex) * seedStride;
    return { s, 3u * s + 1u, 5u * s + 2u, 7u * s + 3u, 9u * s + 4u, 11u * s + 5u, 13u * s + 6u };
}

//==============================================================================
void SynthVoice::prepare (double newSampleRate, const VoiceNoiseSeeds& seeds) noexcept
{
    sampleRate = newSampleRate;
    ampEnvelope.setSampleRate (sampleRate);
    filterEnvelope.setSampleRate (sampleRate);

    drift.prepare (static_cast<float> (dsp::smoothingPerStep (driftSmoothingSeconds, sampleRate)));
    stealFadeStep = static_cast<float> (1.0 / (stealFadeSeconds * sampleRate));

    // Sources that carry state across notes start from scratch, so playback after a
    // preparation sounds the same every time.
    theremin = {};
    saucer = {};
    bleeps = {};
    vozaviv = {};
    organ = {};
    atmosphere = {};

    drift.generator = seeds.drift;
    bleeps.seed (seeds.bleep, seeds.bleepSteps);
    vozaviv.seed (seeds.monster, seeds.monsterGrowl);
    atmosphere.seed (seeds.atmosphere, seeds.atmosphereEvents);

    cut();
}

void SynthVoice::updateSettings (const VoiceSettings& settings) noexcept
{
    // Setting an envelope recomputes its release rate from the sustain level, forgetting the rate
    // its note-off took from the level it was at: done every block, a release would run at the
    // wrong speed from the next block on (and end there with no sustain). So only on a change.
    const bool rateChanged = sampleRate != tunedForRate;
    if (rateChanged || settings.ampEnvelope != tunedFor.ampEnvelope)
        ampEnvelope.setParameters (toAdsr (settings.ampEnvelope));
    if (rateChanged || settings.filterEnvelope != tunedFor.filterEnvelope)
        filterEnvelope.setParameters (toAdsr (settings.filterEnvelope));

    // The exponentials below change only with their settings; every block asks for them again.
    if (settings.ampEnvelope == tunedFor.ampEnvelope && settings.filterEnvelope == tunedFor.filterEnvelope
        && settings.mono == tunedFor.mono && settings.glideTimeMs == tunedFor.glideTimeMs
        && settings.vibratoDelayMs == tunedFor.vibratoDelayMs && settings.pitchEnvTimeMs == tunedFor.pitchEnvTimeMs
        && sampleRate == tunedForRate)
        return;

    tunedFor = settings;
    tunedForRate = sampleRate;

    const double glideSeconds = settings.glideTimeMs * 0.001 / glideTimeConstants;
    glideCoefficient = settings.mono && settings.glideTimeMs > 0.0f ? static_cast<float> (dsp::smoothingPerStep (glideSeconds, sampleRate)) : 1.0f;

    const double delaySamples = settings.vibratoDelayMs * 0.001 * sampleRate;
    vibratoDelayStep = delaySamples > 1.0 ? static_cast<float> (1.0 / delaySamples) : 1.0f;

    const double pitchEnvSeconds = settings.pitchEnvTimeMs * 0.001 / pitchEnvTimeConstants;
    pitchEnvelopeCoefficient = static_cast<float> (dsp::decayPerStepInDouble (pitchEnvSeconds, sampleRate));

    dsp::fillPowers (1.0 - (double) glideCoefficient, glideRetainPowers);
    dsp::fillPowers ((double) pitchEnvelopeCoefficient, pitchEnvelopePowers);
}

//==============================================================================
void SynthVoice::start (int newNote, float pitch, float newVelocity, std::uint32_t newStartOrder) noexcept
{
    note = newNote;
    targetPitch = pitch;
    keyPitch = pitch;
    velocity = newVelocity;
    velocityGain = (1.0f - velocityGainFloor) * newVelocity + velocityGainFloor;
    startOrder = newStartOrder;
    released = false;
    stolen = false;
    stealFade = 1.0f;
    held = true;
    sustained = false;

    if (active)
    {
        // Mono restart: pitch, vibrato, drift and envelope levels carry on from where they are.
        restartSources();
    }
    else
    {
        startSources();
        filter.reset();
        ampEnvelope.reset();
        filterEnvelope.reset();
        currentPitch = targetPitch;
        vibratoPhase = 0.0f;
        drift.value = 0.0f;
        drift.hold = 0;
    }

    pitchEnvelopeLevel = 1.0f;
    vibratoDelayRamp = 0.0f;

    ampEnvelope.noteOn();
    filterEnvelope.noteOn();
    active = true;
    cellPending = true;
}

void SynthVoice::release() noexcept
{
    if (released)
        return; // a second note-off would stretch the tail from its current level

    released = true;
    ampEnvelope.noteOff();
    filterEnvelope.noteOff();
}

void SynthVoice::steal() noexcept
{
    released = true;
    stolen = true;
}

void SynthVoice::cut() noexcept
{
    held = false;
    sustained = false;
    active = false;
    released = false;
    stolen = false;
    ampEnvelope.reset();
    filterEnvelope.reset();
    cellPending = false;
}

void SynthVoice::glideTo (int newNote, float pitch) noexcept
{
    note = newNote;
    targetPitch = pitch;
    keyPitch = pitch;

    // The glide to the new target runs from the pitch reached so far.
    pitchAnchor = currentPitch;
    sincePitchAnchor = 0;
}

void SynthVoice::startSources() noexcept
{
    theremin.start();
    saucer.start();
    bleeps.start();
    vozaviv.start();
    organ.start();
    atmosphere.start();
}

void SynthVoice::restartSources() noexcept
{
    theremin.restart();
    saucer.restart();
    bleeps.restart();
    vozaviv.restart();
    organ.restart();
    atmosphere.restart();
}

//==============================================================================
void SynthVoice::beginCell (int cellSamples, const SmoothedParamSet& params, const VoiceModulation& modulation) noexcept
{
    ++cell.stamp;
    cell.samplesLeft = std::clamp (cellSamples, 1, maxChunk);
    cellPending = false;
    cellModulation = modulation;

    // Only the envelope's value at the start of the cell drives the cutoff.
    filterEnvelopeTaken = 1;
    filterEnvelopeAtCell = filterEnvelope.getNextSample();
    tuneFilter (params);

    cellDone = 0;
    vibratoPhaseAnchor = vibratoPhase;
    delayRampAnchor = vibratoDelayRamp;
    pitchEnvelopeAnchor = pitchEnvelopeLevel;
    pitchAnchor = currentPitch;
    sincePitchAnchor = 0;
    drift.beginCell();
}

DSP_HOT_LOOP void SynthVoice::beginChunk (int numSamples, int cellSamplesLeft, const SmoothedParamSet& params,
                                          const VoiceSettings& settings) noexcept
{
    chunkSamples = std::clamp (numSamples, 0, maxChunk);
    cell.samplesLeft = std::clamp (cellSamplesLeft, chunkSamples, maxChunk);

    renderPitch (chunkFrequencies, chunkSamples, params);
    planSources (params, settings);

    // The filter envelope runs on by the chunk's samples, less the one its value at the cell's
    // start was taken from.
    for (int i = filterEnvelopeTaken; i < chunkSamples; ++i)
        filterEnvelope.getNextSample();
    filterEnvelopeTaken = std::max (0, filterEnvelopeTaken - chunkSamples);
    cellDone += chunkSamples;
}


DSP_HOT_LOOP void SynthVoice::renderBanks (SynthVoice* const* voices, int count, const SmoothedParamSet& params,
                                           const VoiceSettings& settings) noexcept
{
    if (count <= 0)
        return;

    // Each voice's velocity goes to the banks on its own, beside the inputs they share; the sweep
    // is the bank's (a bank holds only voices of one sweep).
    const auto& first = *voices[0];
    const SourceInputs inputs { &params, &settings, first.sampleRate, 0.0f, first.cellModulation.sweep };

    // Every voice has the same two sides.
    for (int side = 0; side < numSides; ++side)
    {
        const auto type = side == 0 ? first.chunkSides.a : first.chunkSides.b;
        const bool known = visitSource (type, [&] (auto source) { renderBanksOf (source, voices, count, side, inputs); });

        for (int k = 0; k < count && ! known; ++k) // an unknown source is silent
            if (auto* out = voices[k]->pendingSides[(size_t) side])
                std::fill_n (out, voices[k]->chunkSamples, 0.0f);
    }

    for (int k = 0; k < count; ++k)
        voices[k]->mixSides();
}

template <typename Source>
void SynthVoice::renderBanksOf (Source SynthVoice::* source, SynthVoice* const* voices, int count, int side,
                                const SourceInputs& inputs) noexcept
{
    constexpr int bankSize = Source::bankSize;
    Source* sources[bankSize];
    const float* frequencies[bankSize];
    float* outs[bankSize];
    float velocities[bankSize];
    ControlCell cells[bankSize];
    int numBanked = 0, bankSamples = 0;
    SourceInputs bankInputs = inputs;

    const auto renderBank = [&]
    {
        Source::renderBank (sources, frequencies, outs, velocities, cells, numBanked, bankSamples, bankInputs);
        numBanked = 0;
    };

    for (int k = 0; k < count; ++k)
    {
        auto& voice = *voices[k];
        if (voice.pendingSides[(size_t) side] == nullptr)
            continue;

        // A bank shares one chunk length and one sweep (notes under MPE may each have their own).
        if (numBanked > 0 && (voice.chunkSamples != bankSamples || voice.cellModulation.sweep != bankInputs.sweep))
            renderBank();

        sources[numBanked] = &(voice.*source);
        frequencies[numBanked] = voice.chunkFrequencies;
        outs[numBanked] = voice.pendingSides[(size_t) side];
        velocities[numBanked] = voice.velocity;
        cells[numBanked] = voice.cell;

        bankSamples = voice.chunkSamples;
        bankInputs.sweep = voice.cellModulation.sweep;

        if (++numBanked == bankSize)
            renderBank();
    }

    if (numBanked > 0)
        renderBank();
}

DSP_HOT_LOOP void SynthVoice::finishChunk (SynthVoice* first, SynthVoice* second, float* out, int numSamples,
                              const VoiceSettings& settings) noexcept
{
    numSamples = std::clamp (numSamples, 0, std::min (first->chunkSamples, second != nullptr ? second->chunkSamples : maxChunk));
    SynthVoice* const voices[] = { first, second };

    if (second != nullptr)
        filterAndAmplify<2> (voices, out, numSamples, settings.filterMode);
    else
        filterAndAmplify<1> (voices, out, numSamples, settings.filterMode);

    first->endIfFinished();
    if (second != nullptr)
        second->endIfFinished();
}

void SynthVoice::render (float* out, int numSamples, const SmoothedParamSet& params,
                         const VoiceSettings& settings, const VoiceModulation& modulation) noexcept
{
    if (! active)
        return;

    // Every call is a control cell of its own.
    beginCell (numSamples, params, modulation);
    beginChunk (numSamples, numSamples, params, settings);
    SynthVoice* const self = this;
    renderBanks (&self, 1, params, settings);
    finishChunk (this, nullptr, out, numSamples, settings);
}

template <int numVoices>
void SynthVoice::filterAndAmplify (SynthVoice* const* voices, float* out, int numSamples, int filterMode) noexcept
{
    switch (filterMode)
    {
        case bandPass: filterAndAmplify<numVoices> (voices, out, numSamples, [] (const dsp::Svf::Outputs& o) { return o.band; }); break;
        case highPass: filterAndAmplify<numVoices> (voices, out, numSamples, [] (const dsp::Svf::Outputs& o) { return o.high; }); break;
        default:       filterAndAmplify<numVoices> (voices, out, numSamples, [] (const dsp::Svf::Outputs& o) { return o.low; }); break;
    }
}

// The filter and the amplifier of one or two voices in one loop, so the filters' sample-to-sample
// chains overlap each other and the envelopes' work. Everything runs on local copies, because
// stores to `out` could alias the voices' state.
template <int numVoices, typename PickOutput>
void SynthVoice::filterAndAmplify (SynthVoice* const* voices, float* out, int numSamples, PickOutput pick) noexcept
{
    dsp::Svf filters[numVoices];
    juce::ADSR envelopes[numVoices];
    float fades[numVoices], gainScales[numVoices];
    bool fading[numVoices];

    for (int v = 0; v < numVoices; ++v)
    {
        const auto& voice = *voices[v];
        filters[v] = voice.filter;
        envelopes[v] = voice.ampEnvelope;
        fades[v] = voice.stealFade;
        fading[v] = voice.stolen;
        gainScales[v] = voice.velocityGain * voiceHeadroom * voice.cellModulation.level;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        for (int v = 0; v < numVoices; ++v)
        {
            float gain = envelopes[v].getNextSample() * gainScales[v];

            if (fading[v])
            {
                fades[v] = std::max (0.0f, fades[v] - voices[v]->stealFadeStep);
                gain *= fades[v];
            }

            out[i] += pick (filters[v].process (voices[v]->chunkSource[i])) * gain;
        }
    }

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = *voices[v];
        voice.filter = filters[v];
        voice.ampEnvelope = envelopes[v];
        voice.stealFade = fades[v];
    }
}

void SynthVoice::endIfFinished() noexcept
{
    if (! ampEnvelope.isActive() || (stolen && stealFade <= 0.0f))
        cut();
}

void SynthVoice::PitchDrift::prepare (float newCoefficient) noexcept
{
    coefficient = newCoefficient;
    dsp::fillPowers (1.0 - (double) coefficient, retainPowers);
}

void SynthVoice::PitchDrift::beginCell() noexcept
{
    anchor = value;
    sinceAnchor = 0;
}

DSP_HOT_LOOP void SynthVoice::PitchDrift::fill (float* values, int numSamples, float sampleRate) noexcept
{
    numSamples = std::clamp (numSamples, 0, maxChunk - sinceAnchor);

    // Mostly the whole chunk glides to the same target: the hold only counts down.
    if (hold >= numSamples + 1)
    {
        hold -= numSamples;
        const float distance = anchor - target;
        for (int k = 0; k < numSamples; ++k)
            values[k] = target + distance * retainPowers[(size_t) (sinceAnchor + k + 1)];
        sinceAnchor += numSamples;
        if (numSamples > 0)
            value = values[numSamples - 1];
        return;
    }

    // The target of each sample: a new one every 1/6 s to 1/2 s.
    float targets[maxChunk];
    bool drawn[maxChunk];
    for (int i = 0; i < numSamples; ++i)
    {
        drawn[i] = hold < 2;
        if (drawn[i])
        {
            target = dsp::bipolarNoise (generator);
            const float u = dsp::bipolarNoise (generator);
            hold = std::max (1, static_cast<int> ((u * 0.5f + 1.0f) * sampleRate / 3.0f));
        }
        else
        {
            --hold;
        }

        targets[i] = target;
    }

    // The glide, one stretch of constant target at a time; a new target glides from the value
    // before it.
    for (int start = 0; start < numSamples;)
    {
        if (drawn[start])
        {
            anchor = value;
            sinceAnchor = 0;
        }

        const float goal = targets[start];
        int end = start + 1;
        while (end < numSamples && ! drawn[end])
            ++end;

        const float distance = anchor - goal;
        for (int k = 0; k < end - start; ++k)
            values[start + k] = goal + distance * retainPowers[(size_t) (sinceAnchor + k + 1)];

        sinceAnchor += end - start;
        value = values[end - 1];
        start = end;
    }
}

void SynthVoice::renderPitch (float* frequencies, int numSamples, const SmoothedParamSet& params) noexcept
{
    const auto& modulation = cellModulation;
    const float sr = static_cast<float> (sampleRate);
    const float vibratoIncrement = params[SmoothedParam::vibratoRate] / sr;
    const float vibratoDepth = params[SmoothedParam::vibratoDepth];
    const float driftCents = params[SmoothedParam::pitchDrift];
    const float pitchEnvAmount = params[SmoothedParam::pitchEnvAmount];

    // The chunk's samples are the cell's samples first .. first + numSamples - 1.
    numSamples = std::clamp (numSamples, 0, maxChunk - std::max (cellDone, sincePitchAnchor));
    const int first = cellDone;

    float drifts[maxChunk], vibratoPhases[maxChunk], ramps[maxChunk], octaves[maxChunk];
    drift.fill (drifts, numSamples, sr);

    // The vibrato's phase, which wraps at most once in a cell, in closed form from the cell's start.
    for (int i = 0; i < numSamples; ++i)
    {
        const float p = vibratoPhaseAnchor + static_cast<float> (first + i + 1) * vibratoIncrement;
        vibratoPhases[i] = p >= 1.0f ? p - 1.0f : p;
    }
    if (numSamples > 0)
        vibratoPhase = vibratoPhases[numSamples - 1];

    // The delay ramp, the glide and the pitch envelope in closed form, from the powers of their
    // coefficients: the glide's sample k is target + (start - target) (1 - c)^k, the envelope's
    // level l^k. Once settled they would only add zeros and are skipped.
    if (delayRampAnchor >= 1.0f)
    {
        std::fill_n (ramps, numSamples, 1.0f);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            ramps[i] = std::min (1.0f, delayRampAnchor + static_cast<float> (first + i + 1) * vibratoDelayStep);
        if (numSamples > 0)
            vibratoDelayRamp = ramps[numSamples - 1];
    }

    const int sinceGlideStart = sincePitchAnchor;
    if (numSamples > 0 && (pitchAnchor != targetPitch || (pitchEnvelopeAnchor != 0.0f && pitchEnvAmount != 0.0f)))
    {
        const float distance = pitchAnchor - targetPitch;
        const float envelope = pitchEnvAmount * pitchEnvelopeAnchor;
        for (int i = 0; i < numSamples; ++i)
            octaves[i] = (targetPitch + distance * glideRetainPowers[(size_t) (sinceGlideStart + i + 1)])
                         + envelope * pitchEnvelopePowers[(size_t) (first + i)];

        currentPitch = targetPitch + distance * glideRetainPowers[(size_t) (sinceGlideStart + numSamples)];
    }
    else
    {
        std::fill_n (octaves, numSamples, currentPitch);
    }
    sincePitchAnchor += numSamples;

    // An envelope with no amount is not heard, but runs down all the same. Far below a millionth
    // of a semitone it has ended.
    pitchEnvelopeLevel = pitchEnvelopeAnchor * pitchEnvelopePowers[(size_t) (first + numSamples)];
    if (pitchEnvelopeLevel < 1.0e-9f)
        pitchEnvelopeLevel = 0.0f;

    // Then the drift, the vibrato's sines and the octaves above A4, in vectorised passes.
    // Controller vibrato is never delayed.
    for (int i = 0; i < numSamples; ++i)
    {
        const float vibratoCents = (ramps[i] * vibratoDepth + modulation.vibratoCents) * dsp::fastSine (vibratoPhases[i]);
        const float cents = vibratoCents + driftCents * drifts[i];
        octaves[i] = (octaves[i] + modulation.bendSemitones + cents * 0.01f - 69.0f) * (1.0f / 12.0f);
    }

    for (int i = 0; i < numSamples; ++i)
        frequencies[i] = 440.0f * dsp::fastExp2 (octaves[i]);
}

SynthVoice::MorphSides SynthVoice::morphSides (const SmoothedParamSet& params, const VoiceSettings& settings) noexcept
{
    MorphSides sides;
    sides.a = static_cast<SourceType> (settings.sourceA);
    sides.b = static_cast<SourceType> (settings.sourceB);
    sides.single = sides.a == sides.b;
    if (sides.single)
        return sides;

    // Equal-power morph; a side too quiet to hear is not rendered at all.
    const float theta = std::clamp (params[SmoothedParam::morph], 0.0f, 1.0f) * dsp::pi * 0.5f;
    sides.gainA = std::cos (theta);
    sides.gainB = std::sin (theta);
    sides.renderA = sides.gainA > morphGainFloor;
    sides.renderB = sides.gainB > morphGainFloor;
    return sides;
}

void SynthVoice::planSources (const SmoothedParamSet& params, const VoiceSettings& settings) noexcept
{
    chunkSides = morphSides (params, settings);

    // The sources render several voices at once, in renderBanks: here only where each side goes.
    pendingSides = { chunkSides.renderA ? chunkSource : nullptr, chunkSides.renderB ? chunkSideB : nullptr };
}

void SynthVoice::mixSides() noexcept
{
    if (chunkSides.single)
        return;

    const auto& sides = chunkSides;
    for (int i = 0; i < chunkSamples; ++i)
        chunkSource[i] = (sides.renderA ? chunkSource[i] * sides.gainA : 0.0f) + (sides.renderB ? chunkSideB[i] * sides.gainB : 0.0f);
}

void SynthVoice::renderSource (SourceType type, const float* frequencies, float* out, int numSamples,
                               const SourceInputs& inputs) noexcept
{
    const bool known = visitSource (type, [&] (auto source) { (this->*source).render (frequencies, out, numSamples, inputs); });
    if (! known)
        std::fill (out, out + numSamples, 0.0f); // an unknown source is silent
}

void SynthVoice::tuneFilter (const SmoothedParamSet& params) noexcept
{
    const auto& modulation = cellModulation;
    const float envelope = filterEnvelopeAtCell;
    const float octaves
 = velocity * params[SmoothedParam::filterVelocity] * velocityCutoffOctaves
                          + envelope * params[SmoothedParam::filterEnvAmount] * envelopeCutoffOctaves
                          + (keyPitch - static_cast<float> (keyTrackCentreNote)) * params[SmoothedParam::filterKeyTrack] / 12.0f
                          + modulation.filterOctaves;

    // A held note with settled controls asks for the same cutoff chunk after chunk.
    const float base = params[SmoothedParam::filterCutoff];
    if (octaves != cutoffOctaves || base != cutoffBase)
    {
        cutoffOctaves = octaves;
        cutoffBase = base;
        cutoffHz = base * dsp::fastExp2 (octaves);
    }
    const float cutoff = cutoffHz;

    const float resonance = params[SmoothedParam::filterResonance];
    const float k = resonance < 0.0f ? maxResonanceK : maxResonanceK - resonanceKRange * std::min (resonance, 1.0f);

    filter.setCutoff (cutoff, static_cast<float> (sampleRate), k);
}
