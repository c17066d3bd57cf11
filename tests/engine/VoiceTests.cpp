#include <gtest/gtest.h>

#include <cmath>

#include "EngineTestSupport.h"
#include "common/TestHelpers.h"
#include "engine/SynthVoice.h"
#include "SourceTestRig.h"

using namespace enginetest;

namespace
{
    // Plays one note on a fresh dry processor and returns channel 0 of the first numSamples.
    std::vector<float> playNote (const ParamList& params, int note, int numSamples, int velocity = 100, double rate = sampleRate)
    {
        auto p = makeDryProcessor (params, rate);
        p->getSynth().handleMidiMessage (noteOn (note, velocity));

        // The effects chain delays everything by its latency, even with every device off.
        const int latency = p->getLatencySamples();
        auto out = renderMono (*p, numSamples + latency);
        out.erase (out.begin(), out.begin() + latency);
        return out;
    }

    // The pitch swing in cents across short windows of a tone.
    double pitchSwingCents (const std::vector<float>& x, int from, int to)
    {
        double lowest = 1.0e9, highest = 0.0;
        for (int start = from; start + 480 <= to; start += 240)
        {
            const double hz = measureFrequency (x.data() + start, 480);
            lowest = std::min (lowest, hz);
            highest = std::max (highest, hz);
        }
        return 1200.0 * std::log2 (highest / lowest);
    }
}

TEST (SynthVoice, thereminAtToneZeroSoundsTheNoteFrequency)
{
    struct Case
    {
        int note;
        double rate;
    };

    for (const auto& c : { Case { 69, 48000.0 }, Case { 45, 44100.0 }, Case { 93, 96000.0 }, Case { 60, 48000.0 } })
    {
        const int n = (int) c.rate;
        const auto x = playNote (pureTone(), c.note, n, 100, c.rate);
        const double expected = noteToHz (c.note);
        EXPECT_NEAR (measureFrequency (x.data() + n / 5, n - n / 5, c.rate), expected, expected * 1.0e-4)
            << "note " << c.note << " at " << c.rate;
    }
}

TEST (SynthVoice, vibratoDelayHoldsBackOnlyTheParameterVibrato)
{
    struct Case
    {
        float delayMs, depthCents;
        int modWheel;
        bool swings;
    };

    for (const auto& c : { Case { 0.0f, 100.0f, 0, true },       // no delay: full depth at once
                           Case { 2000.0f, 100.0f, 0, false },   // delayed: barely moving yet
                           Case { 2000.0f, 0.0f, 127, true } })  // mod-wheel vibrato is never delayed
    {
        auto p = makeDryProcessor (pureTone ({ { "vibratoDelay", c.delayMs }, { "vibratoRate", 8.0f } }));
        test::setParameter (*p, "vibratoDepth", c.depthCents);
        p->prepareToPlay (sampleRate, blockSize);
        send (*p, { controller (1, c.modWheel), noteOn (69) });
        const auto x = renderMono (*p, 7200);

        const double swing = pitchSwingCents (x, 0, (int) x.size());
        if (c.swings)
            EXPECT_GT (swing, 150.0) << "delay " << c.delayMs << " wheel " << c.modWheel;
        else
            EXPECT_LT (swing, 30.0) << "delay " << c.delayMs;
    }
}

TEST (SynthVoice, pitchEnvelopeStartsHighAndSettlesWithinItsTime)
{
    const auto x = playNote (pureTone ({ { "pitchEnvAmount", 12.0f }, { "pitchEnvTime", 200.0f } }), 57, 12000);

    // The first 5 ms sound close to an octave above 220 Hz.
    EXPECT_GT (measureFrequency (x.data(), 240), 400.0);

    // Around 200 ms the pitch is within about 0.6 semitone of the note.
    const double cents = 1200.0 * std::log2 (measureFrequency (x.data() + 9600, 1440) / 220.0);
    EXPECT_GT (cents, 25.0);
    EXPECT_LT (cents, 65.0);
}

TEST (SynthVoice, morphIsAnEqualPowerCrossfade)
{
    const int n = 9600;
    const auto onlyA = playNote ({ { "sourceA", 0.0f }, { "sourceB", 0.0f } }, 64, n);
    const auto onlyB = playNote ({ { "sourceA", 1.0f }, { "sourceB", 1.0f } }, 64, n);
    ASSERT_GT (rms (onlyA.data(), n), 0.01);
    ASSERT_GT (rms (onlyB.data(), n), 0.01);

    struct Case
    {
        float morph, gainA, gainB;
    };

    for (const auto& c : { Case { 0.0f, 1.0f, 0.0f }, Case { 0.5f, 0.70710678f, 0.70710678f }, Case { 1.0f, 0.0f, 1.0f } })
    {
        const auto mixed = playNote ({ { "sourceA", 0.0f }, { "sourceB", 1.0f }, { "morph", c.morph } }, 64, n);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (mixed[(size_t) i], c.gainA * onlyA[(size_t) i] + c.gainB * onlyB[(size_t) i], 1.0e-5f)
                << "morph " << c.morph << " sample " << i;
    }
}

TEST (SynthVoice, softestVelocityStillSoundsAtThreeTenths)
{
    const int n = 24000;
    const auto loud = playNote (pureTone(), 69, n, 127);
    const auto soft = playNote (pureTone(), 69, n, 1);
    EXPECT_NEAR (rms (soft.data(), n) / rms (loud.data(), n), 0.7 / 127.0 + 0.3, 1.0e-3);
}

TEST (SynthVoice, filterModesAndResonance)
{
    struct Case
    {
        float mode, cutoff, resonance;
        double minRatio, maxRatio;
    };

    const int n = 24000;
    const auto open = playNote (pureTone(), 69, n);
    const double openLevel = rms (open.data() + n / 2, n / 2);

    // Without resonance (k = 2) the two poles sit at the cutoff: |H| = 1 / (1 + (f / fc)^2).
    for (const auto& c : { Case { 0.0f, 100.0f, 0.0f, 0.04, 0.06 },     // low pass at 0.23 of the note
                           Case { 2.0f, 5000.0f, 0.0f, 0.005, 0.011 },  // high pass at 11 times the note
                           Case { 1.0f, 440.0f, 0.0f, 0.45, 0.55 },   // band pass at the note: 1/k with k = 2
                           Case { 0.0f, 440.0f, 1.0f, 15.0, 30.0 } }) // full resonance: a sharp, stable peak
    {
        const auto x = playNote (pureTone ({ { "filterMode", c.mode }, { "filterCutoff", c.cutoff }, { "filterResonance", c.resonance } }), 69, n);
        const double ratio = rms (x.data() + n / 2, n / 2) / openLevel;
        EXPECT_GT (ratio, c.minRatio) << "mode " << c.mode << " cutoff " << c.cutoff;
        EXPECT_LT (ratio, c.maxRatio) << "mode " << c.mode << " cutoff " << c.cutoff;
    }
}

TEST (SynthVoice, extremeFilterModulationStaysFinite)
{
    // The cutoff is pushed below its floor by the envelope, then far above the ceiling by
    // velocity, key tracking and pressure.
    for (const ParamList& params : { ParamList { { "filterCutoff", 20.0f }, { "filterEnvAmount", -1.0f } },
                                     ParamList { { "filterCutoff", 20000.0f }, { "filterEnvAmount", 1.0f }, { "filterVelocity", 1.0f },
                                                 { "filterKeyTrack", 1.0f }, { "aftertouchTarget", 2.0f }, { "filterResonance", 1.0f } } })
    {
        auto p = makeDryProcessor (params);
        send (*p, { noteOn (120, 127), juce::MidiMessage::channelPressureChange (1, 127) });
        const auto out = test::render (*p, 24000, blockSize);
        EXPECT_TRUE (test::allFinite (out));
    }
}

TEST (SynthVoice, aReleaseTakesItsReleaseTimeFromWhereverItStarts)
{
    struct Case
    {
        float sustain, decayMs;
        int releaseAtBlock;
    };

    // A 100 ms release is 18.75 blocks of 256 samples, whatever the sustain level and the level
    // the key left it at: released during the decay to silence, or at the peak above a half sustain.
    constexpr int stillSoundingAfterBlocks = 17, silentAfterBlocks = 20;

    for (const auto& c : { Case { 0.0f, 1000.0f, 5 }, Case { 0.5f, 5000.0f, 1 } })
    {
        auto p = makeDryProcessor (pureTone ({ { "ampAttack", 1.0f }, { "ampDecay", c.decayMs }, { "ampSustain", c.sustain },
                                               { "ampRelease", 100.0f }, { "voiceMode", 0.0f } }));
        const auto& voice = p->getSynth().getVoice (0);

        send (*p, { noteOn (69) });
        for (int b = 1; b < c.releaseAtBlock; ++b)
            send (*p, {});

        const auto releasing = send (*p, { noteOff (69) });
        EXPECT_GT (rms (releasing.getReadPointer (0), blockSize), 0.01);

        for (int b = 0; b < stillSoundingAfterBlocks; ++b)
            send (*p, {});
        EXPECT_TRUE (voice.active) << "sustain " << c.sustain;

        for (int b = stillSoundingAfterBlocks; b < silentAfterBlocks; ++b)
            send (*p, {});
        EXPECT_FALSE (voice.active) << "sustain " << c.sustain;
    }
}

TEST (SynthVoice, heldNoteDecayedToSilenceKeepsItsVoice)
{
    auto p = makeDryProcessor (pureTone ({ { "ampAttack", 1.0f }, { "ampDecay", 20.0f }, { "ampSustain", 0.0f }, { "voiceMode", 0.0f } }));

    send (*p, { noteOn (69) });
    const auto tail = renderMono (*p, 9600);
    EXPECT_EQ (rms (tail.data() + 4800, 4800), 0.0);
    EXPECT_EQ (p->getSynth().countVoicesInUse(), 1);

    send (*p, { noteOff (69) });
    EXPECT_EQ (p->getSynth().countActiveVoices(), 0);
}

// The drift takes its glide in closed form between targets; over many seconds of chunks of
// every length it stays within 5e-5 of the glide taken one sample at a time (0.003 cent
// at the largest drift setting), draws the same targets, and holds them as long.
TEST (SynthVoice, driftGlideInClosedFormFollowsTheStepByStepGlide)
{
    constexpr float sr = 48000.0f;
    const float coefficient = 1.0f - std::exp (-1.0f / (0.35f * sr));

    SynthVoice::PitchDrift drift;
    drift.prepare (coefficient);
    drift.generator = voiceNoiseSeeds (3).drift;

    // The glide as written: one step per sample.
    std::uint32_t generator = drift.generator;
    float value = 0.0f, target = 0.0f;
    int hold = 0;

    double worst = 0.0;
    int chunkLength = 1;

    for (int done = 0; done < (int) (20 * sr);)
    {
        // Each chunk a control cell of its own.
        float values[SynthVoice::maxChunk];
        drift.beginCell();
        drift.fill (values, chunkLength, sr);


        for (int i = 0; i < chunkLength; ++i)
        {
            if (hold < 2)
            {
                target = dsp::bipolarNoise (generator);
                const float u = dsp::bipolarNoise (generator);
                hold = std::max (1, static_cast<int> ((u * 0.5f + 1.0f) * sr / 3.0f));
            }
            else
            {
                --hold;
            }

            value += (target - value) * coefficient;
            worst = std::max (worst, (double) std::abs (values[i] - value));
        }

        done += chunkLength;
        chunkLength = chunkLength % SynthVoice::maxChunk + 1;
    }

    EXPECT_LT (worst, 5.0e-5);
    EXPECT_EQ (drift.generator, generator);
    EXPECT_EQ (drift.hold, hold);
}

// Voices taken through a chunk's stages together, their sources in banks (a morph of two sources,
// a full bank and a part-filled one, chunks of every length), sound exactly as each voice
// rendered alone.
TEST (SynthVoice, voicesRenderedTogetherSoundAsEachAlone)
{
    constexpr int numVoices = AtmosphereSource::bankSize + 3;
    sourcetest::SourceRig rig;
    auto& params = rig.params;
    params[SmoothedParam::morph] = 0.5f;
    params[SmoothedParam::filterCutoff] = 4000.0f;
    params[SmoothedParam::filterResonance] = 0.3f;
    params[SmoothedParam::vibratoRate] = 5.0f;
    params[SmoothedParam::vibratoDepth] = 30.0f;
    params[SmoothedParam::pitchDrift] = 6.0f;

    VoiceSettings settings;
    settings.sourceA = static_cast<std::int32_t> (SourceType::VozavivRoar);
    settings.sourceB = static_cast<std::int32_t> (SourceType::Atmosphere);
    settings.mono = false;
    settings.ampEnvelope = { 0.01f, 0.2f, 0.6f, 0.3f };
    const VoiceModulation modulation;

    std::vector<SynthVoice> together ((size_t) numVoices), alone ((size_t) numVoices);
    for (auto* voices : { &together, &alone })
    {
        for (int v = 0; v < numVoices; ++v)
        {
            auto& voice = (*voices)[(size_t) v];
            voice.prepare (sampleRate, voiceNoiseSeeds (v));
            voice.updateSettings (settings);
            voice.start (40 + 3 * v, 0.3f + 0.06f * (float) v, (std::uint32_t) v);
        }
    }

    const int numSamples = (int) sampleRate / 2 + 7;
    std::vector<std::vector<float>> togetherOut ((size_t) numVoices, std::vector<float> ((size_t) numSamples));
    auto aloneOut = togetherOut;
    std::vector<SynthVoice*> voices;
    for (auto& voice : together)
        voices.push_back (&voice);

    for (int done = 0, n = 1; done < numSamples; done += n, n = n % SynthVoice::maxChunk + 1)
    {
        n = std::min (n, numSamples - done);
        // Each chunk a control cell of its own, as each call of render() is.
        for (auto* voice : voices)
        {
            voice->beginCell (n, params, modulation);
            voice->beginChunk (n, n, params, settings);
        }

        SynthVoice::renderBanks (voices.data(), numVoices, params, settings);

        for (size_t v = 0; v < (size_t) numVoices; ++v)
        {
            SynthVoice::finishChunk (voices[v], nullptr, togetherOut[v].data() + done, n, settings);
            alone[v].render (aloneOut[v].data() + done, n, params, settings, modulation);
        }
    }

    for (size_t v = 0; v < (size_t) numVoices; ++v)
    {
        EXPECT_EQ (togetherOut[v], aloneOut[v]) << "voice " << v;
        EXPECT_GT (test::rms (togetherOut[v].data(), numSamples), 0.005) << "voice " << v;
    }
}
