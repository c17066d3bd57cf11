/*
 * Checks the theremin, flying-saucer and bleep sources for waveform shape, pitch, gating, step
 * notes and bounded output. Each test renders one source at a constant frequency, either through a
 * freshly started SynthVoice (renderSource) or directly through the SourceRig helpers, then
 * measures the result with peak, interpolated rising zero crossings, rms and measureFrequency. The
 * bank tests render voices in SIMD lanes and alone and expect identical samples. The last test
 * renders the bleeps at several sample rates and expects the same notes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/SynthVoice.h"
#include "SourceTestRig.h"

using namespace enginetest;

namespace
{
    // Renders one source of a freshly started voice at a constant frequency, chunk by chunk.
    std::vector<float> renderSource (SourceType type, const SmoothedParamSet& params, float hz, int numSamples, float sweep = 0.0f)
    {
        // Preparing with the noise seeds of voice 0 gives every call the same random streams, so
        // two renders with equal parameters can be compared.
        SynthVoice voice;
        voice.prepare (sampleRate, voiceNoiseSeeds (0));
        voice.start (69, 1.0f, 1);

        // Default VoiceSettings, unlike SourceRig, which sets its own drop time and Geiger option;
        // velocity 1.0 and the given sweep go in through inputs.
        const VoiceSettings settings;
        const SourceInputs inputs { &params, &settings, sampleRate, 1.0f, sweep };

        std::vector<float> out ((size_t) numSamples);
        float frequencies[SynthVoice::maxChunk];
        std::fill (std::begin (frequencies), std::end (frequencies), hz);

        // The std::min keeps the last call inside out when numSamples is not a multiple of
        // SynthVoice::maxChunk; only that last call is short.
        for (int start = 0; start < numSamples; start += SynthVoice::maxChunk)
            voice.renderSource (type, frequencies, out.data() + start, std::min (SynthVoice::maxChunk, numSamples - start), inputs);

        return out;
    }

    // Largest magnitude from index from to the end, so a start-up stretch can be left out.
    float peak (const std::vector<float>& x, size_t from = 0)
    {
        float m = 0.0f;
        for (size_t i = from; i < x.size(); ++i)
            m = std::max (m, std::abs (x[i]));
        return m;
    }

    std::vector<double> risingZeroCrossings (const std::vector<float>& x)
    {
        std::vector<double> t;
        for (size_t i = 1; i < x.size(); ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
                t.push_back ((double) (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]));
        return t;
    }
}

TEST (ThereminSource, toneZeroIsAPureSineAndToneOneAnAlignedTriangle)
{
    SmoothedParamSet params {};
    const float hz = 440.0f;
    const int n = 9600;

    params[SmoothedParam::thereminTone] = 0.0f;
    const auto sine = renderSource (SourceType::Theremin, params, hz, n);
    // The sine must match a zero-phase sine from the very first sample, within 2e-3, so no onset
    // transient or phase offset is tolerated.
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (sine[(size_t) i], std::sin (2.0 * M_PI * hz * i / sampleRate), 2.0e-3) << "sample " << i;

    params[SmoothedParam::thereminTone] = 1.0f;
    const auto triangle = renderSource (SourceType::Theremin, params, hz, n);
    // The peak is taken over the second half of the render only, after the start.
    EXPECT_NEAR (peak (triangle, 4800), 1.0f, 0.05f);

    // Same phase: the two waveforms cross zero upward at the same moments (the integrated
    // triangle runs about a sample ahead, far from a phase jump).
    const auto a = risingZeroCrossings (sine);
    const auto b = risingZeroCrossings (triangle);
    ASSERT_GT (a.size(), 50u);
    ASSERT_EQ (a.size(), b.size());
    // Only the second half of the crossings is compared, with 1.5 samples of slack, matching the
    // lead of the integrated triangle noted above.
    for (size_t i = a.size() / 2; i < a.size(); ++i)
        EXPECT_NEAR (a[i], b[i], 1.5) << "crossing " << i;
}

TEST (SaucerSource, withoutModulationItIsAPlainSineAtFourFifths)
{
    SmoothedParamSet params {};
    params[SmoothedParam::saucerRatio] = 1.5f;
    params[SmoothedParam::saucerSweepRate] = 0.6f;

    // Only ratio and sweep rate are set; FM, ring and sweep depth stay at zero, so nothing
    // modulates the tone and it plays at the note's frequency with peak 0.8.
    const auto out = renderSource (SourceType::FlyingSaucer, params, 330.0f, 9600);
    EXPECT_NEAR (peak (out), 0.8f, 1.0e-3f);
    EXPECT_NEAR (measureFrequency (out.data(), (int) out.size()), 330.0, 0.05);
}

TEST (SaucerSource, fullControllerSweepAddsTwoOctavesEachWay)
{
    SmoothedParamSet params {};
    params[SmoothedParam::saucerRatio] = 1.0f;
    params[SmoothedParam::saucerSweepRate] = 0.05f;

    // The slowest sweep takes about 10 s from the bottom to the top of its triangle.
    const int n = 11 * 48000;
    // Sweep 1.0 is the full controller; two octaves each way from 440 Hz gives 110 Hz at the
    // bottom and 1760 Hz at the top.
    const auto out = renderSource (SourceType::FlyingSaucer, params, 440.0f, n, 1.0f);

    // The first 1400 samples are measured for the bottom of the sweep, where the triangle starts.
    EXPECT_NEAR (measureFrequency (out.data(), 1400), 110.0, 1.5);

    double highest = 0.0;
    // Overlapping 1000-sample windows, stepped by 500, look for the highest pitch reached anywhere
    // in the 11 s.
    for (int start = 0; start + 1000 <= n; start += 500)
        highest = std::max (highest, measureFrequency (out.data() + start, 1000));
    EXPECT_NEAR (highest, 1760.0, 20.0);
}

TEST (BleepSource, gateShortensEachStepAndFullGateLeavesNoGaps)
{
    struct Case
    {
        float gate;
        double quietShareLow, quietShareHigh;
    };

    // Half gate should leave 40 to 55 % of the windows quiet; full gate none at all.
    for (const auto& c : { Case { 0.5f, 0.4, 0.55 }, Case { 1.0f, 0.0, 0.0 } })
    {
        SmoothedParamSet params {};
        params[SmoothedParam::bleepRate] = 10.0f;
        params[SmoothedParam::bleepRange] = 0.0f;
        params[SmoothedParam::bleepGate] = c.gate;
        params[SmoothedParam::bleepNoise] = 0.0f;

        const int n = 48000;
        const auto out = renderSource (SourceType::Bleeps, params, 440.0f, n);

        // Count quiet 1 ms windows after the first one.
        int quiet = 0, windows = 0;
        // Windows of 48 samples, skipping the first; a window with RMS below 0.05 counts as quiet.
        for (int start = 48; start + 48 <= n; start += 48, ++windows)
            if (rms (out.data() + start, 48) < 0.05)
                ++quiet;

        const double share = quiet / (double) windows;
        EXPECT_GE (share, c.quietShareLow) << "gate " << c.gate;
        EXPECT_LE (share, c.quietShareHigh) << "gate " << c.gate;
    }
}

TEST (BleepSource, rangeZeroKeepsThePlayedPitch)
{
    SmoothedParamSet params {};
    params[SmoothedParam::bleepRate] = 2.0f;
    params[SmoothedParam::bleepRange] = 0.0f;
    params[SmoothedParam::bleepGate] = 1.0f;

    // Range 0 with full gate: the 10 ms skipped at the start leaves a steady tone at the played
    // pitch.
    const auto out = renderSource (SourceType::Bleeps, params, 523.25f, 24000);
    EXPECT_NEAR (measureFrequency (out.data() + 480, 23000), 523.25, 0.1);
}

TEST (BleepSource, stepsOnlyRiseInWholeSemitonesWithinTheRange)
{
    SmoothedParamSet params {};
    params[SmoothedParam::bleepRate] = 10.0f;
    params[SmoothedParam::bleepRange] = 12.0f;
    params[SmoothedParam::bleepGate] = 1.0f;

    const auto out = renderSource (SourceType::Bleeps, params, 220.0f, 48000);

    std::set<int> steps;
    // Measure inside each 100 ms step, away from its edges.
    for (int step = 0; step < 10; ++step)
    {
        // At 10 steps per second each step spans 4800 samples; measuring 3600 samples from 600 in
        // leaves 600 untouched at each edge.
        const double hz = measureFrequency (out.data() + step * 4800 + 600, 3600);
        const double semitones = 12.0 * std::log2 (hz / 220.0);
        EXPECT_NEAR (semitones, std::round (semitones), 0.05) << "step " << step;
        EXPECT_GE (std::round (semitones), 0.0);
        EXPECT_LE (std::round (semitones), 12.0);
        steps.insert ((int) std::round (semitones));
    }
    EXPECT_GT (steps.size(), 3u) << "the steps should wander";
}

TEST (Sources, veryHighNotesStayBoundedAndFinite)
{
    SmoothedParamSet params {};
    params[SmoothedParam::thereminTone] = 1.0f;
    // Every parameter of the three sources is pushed to a large value, so the extreme settings and
    // extreme notes are tested together.
    params[SmoothedParam::saucerRatio] = 8.0f;
    params[SmoothedParam::saucerFm] = 1.0f;
    params[SmoothedParam::saucerRing] = 1.0f;
    params[SmoothedParam::saucerSweepRate] = 12.0f;
    params[SmoothedParam::saucerSweepDepth] = 24.0f;
    params[SmoothedParam::bleepRate] = 40.0f;
    params[SmoothedParam::bleepRange] = 48.0f;
    params[SmoothedParam::bleepGate] = 1.0f;
    params[SmoothedParam::bleepNoise] = 1.0f;

    for (auto type : { SourceType::Theremin, SourceType::FlyingSaucer, SourceType::Bleeps })
    {
        // Notes at 20 kHz, 1 MHz and NaN; each output sample must be finite and below 4.0 in
        // magnitude.
        for (float hz : { 20000.0f, 1.0e6f, std::numeric_limits<float>::quiet_NaN() })
        {
            const auto out = renderSource (type, params, hz, 4800, 1.0f);
            for (float x : out)
                ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 4.0f) << "source " << (int) type << " at " << hz;
        }
    }
}

// Saucers rendered together in the lanes of a bank sound exactly as each rendered alone.
TEST (SaucerSource, aBankOfVoicesSoundsAsEachVoiceAlone)
{
    sourcetest::SourceRig rig;
    rig[SmoothedParam::saucerFm] = 0.4f;
    rig[SmoothedParam::saucerRing] = 0.3f;
    rig[SmoothedParam::saucerSweepRate] = 0.7f;
    rig[SmoothedParam::saucerSweepDepth] = 5.0f;
    rig[SmoothedParam::saucerRatio] = 1.5f;
    sourcetest::expectBanksSoundAsVoicesAlone<SaucerSource> (rig, [] (int v)
    {
        SaucerSource saucer;
        saucer.start();
        // The saucer is started without a seed, so this phase offset is what makes voices 0 and 1
        // differ, as the helper requires.
        saucer.sweepPhase = 0.05f * (float) v; // each voice at another point of its sweep
        return saucer;
    });
}

// Bleeps rendered together in the lanes of a bank sound exactly as each rendered alone, each
// voice stepping to its own random pitches.
TEST (BleepSource, aBankOfVoicesSoundsAsEachVoiceAlone)
{
    sourcetest::SourceRig rig;
    rig[SmoothedParam::bleepRate] = 9.0f;
    rig[SmoothedParam::bleepRange] = 12.0f;
    rig[SmoothedParam::bleepGate] = 0.5f;
    rig[SmoothedParam::bleepNoise] = 0.3f;
    // The one-argument helper gives each voice its own seed, so the steps differ between voices.
    sourcetest::expectBanksSoundAsVoicesAlone<BleepSource> (rig);
}

// Theremins rendered together in the lanes of a bank sound exactly as each rendered alone.
TEST (ThereminSource, aBankOfVoicesSoundsAsEachVoiceAlone)
{
    sourcetest::SourceRig rig;
    rig[SmoothedParam::thereminTone] = 0.6f;
    sourcetest::expectBanksSoundAsVoicesAlone<ThereminSource> (rig, [] (int v)
    {
        ThereminSource theremin;
        theremin.start();
        // A per-voice phase offset, for the same reason as the saucer's sweep phase.
        theremin.phase = 0.07f * (float) v;
        return theremin;
    });
}

// The bleeps play the same random notes at every sample rate: a step draws its pitch from a
// stream of its own, once per step.
TEST (BleepSource, stepsPlayTheSameNotesAtEveryRate)
{
    // Every rate uses the default seed of startedSource and the same parameters, so only the
    // sample rate changes between runs.
    const auto stepNotes = [] (double rate)
    {
        sourcetest::SourceRig rig (rate);
        rig[SmoothedParam::bleepRate] = 10.0f;
        rig[SmoothedParam::bleepRange] = 12.0f;
        rig[SmoothedParam::bleepGate] = 1.0f;
        rig[SmoothedParam::bleepNoise] = 0.0f;
        auto bleeps = sourcetest::startedSource<BleepSource>();
        const auto out = rig.render (bleeps, 220.0f, rig.samples (1.0));

        // Each 100 ms step measured away from its edges.
        std::vector<int> notes;
        for (int step = 0; step < 10; ++step)
        {
            // Times are converted with rig.samples, so the windows fall 12.5 ms into each 100 ms
            // step and last 75 ms at every rate.
            const int start = rig.samples (0.1 * step + 0.0125);
            const double hz = measureFrequency (out.data() + start, rig.samples (0.075), rate);
            // Each step is rounded to whole semitones above 220 Hz, so small differences in
            // measurement between rates do not matter.
            notes.push_back ((int) std::lround (12.0 * std::log2 (hz / 220.0)));
        }
        return notes;
    };

    const auto atReference = stepNotes (48000.0);
    // At least four distinct notes are required, so the equality below cannot pass on a tone that
    // never steps.
    EXPECT_GT (std::set<int> (atReference.begin(), atReference.end()).size(), 3u) << "the steps should wander";
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
        EXPECT_EQ (stepNotes (rate), atReference) << rate << " Hz";
}
