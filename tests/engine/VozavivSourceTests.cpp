#include <gtest/gtest.h>

#include "engine/sources/VozavivSource.h"
#include "SourceTestRig.h"

using namespace sourcetest;
using P = SmoothedParam::Index;

namespace
{
    struct MouthCase
    {
        float vowel, sweep;
        std::array<float, 3> formantsHz;
    };

    // The pitch the roar's saw runs at, per chunk, in semitones relative to the played note.
    std::vector<float> dropCurve (SourceRig& rig, VozavivSource& roar, float noteHz, int numSamples)
    {
        std::vector<float> semitones;
        float before = roar.sawPhase;
        rig.render (roar, noteHz, numSamples, [&] (int) {
            semitones.push_back (semitonesBetween (noteHz, chunkFrequency (before, roar.sawPhase, rig.sampleRate())));
            before = roar.sawPhase;
        });
        return semitones;
    }
}

TEST (VozavivSource, mouthPositionTunesTheThreeFormants)
{
    const MouthCase cases[] {
        { 0.0f, 0.0f, { 300.0f, 870.0f, 2240.0f } },   // closed
        { 0.5f, 0.0f, { 570.0f, 840.0f, 2410.0f } },   // half open, exactly the middle row
        { 1.0f, 0.0f, { 730.0f, 1090.0f, 2440.0f } },  // open
        { 0.25f, 0.0f, { 435.0f, 855.0f, 2325.0f } },  // between closed and half open
        { 0.75f, 0.0f, { 650.0f, 965.0f, 2425.0f } },
        { 0.4f, 1.0f, { 730.0f, 1090.0f, 2440.0f } },  // full sweep opens the mouth fully
        { 0.0f, 0.5f, { 462.0f, 852.0f, 2342.0f } },   // half sweep alone opens to 0.3: 0.6 of the way to half open
        { -0.5f, 0.0f, { 300.0f, 870.0f, 2240.0f } },  // out of range stays closed
        { 1.0f, 1.0f, { 730.0f, 1090.0f, 2440.0f } },
    };

    for (const auto& c : cases)
    {
        SourceRig rig;
        rig[P::vozavivVowel] = c.vowel;
        rig.inputs.sweep = c.sweep;
        auto roar = startedSource<VozavivSource>();
        rig.render (roar, 110.0f, chunkSize);

        for (size_t j = 0; j < 3; ++j)
            EXPECT_NEAR (tunedCutoffHz (roar.formants[j], rig.sampleRate()), c.formantsHz[j], 0.5f)
                << "vowel " << c.vowel << " sweep " << c.sweep << " formant " << j + 1;
    }
}

TEST (VozavivSource, renderedSpectrumPeaksAtTheMouthsFirstFormant)
{
    // A low growl so that noise and dense harmonics fill the spectrum; the first formant then
    // shows as a bump that moves from 300 Hz (closed) to 730 Hz (open).
    auto firstFormantBalance = [] (float vowel)
    {
        SourceRig rig;
        rig[P::vozavivVowel] = vowel;
        rig[P::vozavivGrit] = 1.0f;
        rig[P::vozavivSub] = 0.0f;
        rig[P::vozavivDrop] = 0.0f;
        auto roar = startedSource<VozavivSource>();
        const auto spectrum = powerSpectrum (rig.render (roar, 55.0f, rig.samples (2.0)));
        const double closed = bandPower (spectrum, rig.sampleRate(), 260.0, 340.0);
        const double open = bandPower (spectrum, rig.sampleRate(), 690.0, 770.0);
        return 10.0 * std::log10 (closed / open);
    };

    const double closedMouthDb = firstFormantBalance (0.0f);
    const double openMouthDb = firstFormantBalance (1.0f);
    EXPECT_GT (closedMouthDb, 6.0) << "300 Hz band over 730 Hz band, closed mouth";
    EXPECT_LT (openMouthDb, -3.0) << "300 Hz band over 730 Hz band, open mouth";
}

TEST (VozavivSource, pitchFallsNinetyFivePercentWithinTheDropTime)
{
    constexpr float noteHz = 200.0f;
    constexpr float dropSemitones = 12.0f;

    for (const float dropTimeMs : { 10.0f, 800.0f, 5000.0f })
    {
        SourceRig rig;
        rig[P::vozavivDrop] = dropSemitones;
        rig.settings.vozavivDropTimeMs = dropTimeMs;
        auto roar = startedSource<VozavivSource>();

        const auto curve = dropCurve (rig, roar, noteHz, rig.samples (4.0 * dropTimeMs * 0.001) + chunkSize);
        const auto chunkAtDropTime = (size_t) (rig.samples (dropTimeMs * 0.001) / chunkSize) - 1;

        // The first chunk averages its 16 samples: 5 % of the fall for the shortest drop time.
        EXPECT_LT (-curve.front() / dropSemitones, 0.06f) << dropTimeMs << " ms: starts at the note";
        EXPECT_NEAR (-curve[chunkAtDropTime] / dropSemitones, 0.95f, 0.015f) << dropTimeMs << " ms";
        EXPECT_NEAR (curve.back(), -dropSemitones, 0.005f) << dropTimeMs << " ms: settles an octave down";
        for (size_t c = 1; c < curve.size(); ++c)
            ASSERT_LE (curve[c], curve[c - 1] + 1.0e-3f) << dropTimeMs << " ms: the fall never turns back up";
    }
}

TEST (VozavivSource, noDropKeepsThePitchAndRestartDropsAgainFromTheNote)
{
    constexpr float noteHz = 200.0f;
    SourceRig rig;
    rig[P::vozavivDrop] = 0.0f;
    auto roar = startedSource<VozavivSource>();
    for (const float s : dropCurve (rig, roar, noteHz, rig.samples (1.0)))
        ASSERT_NEAR (s, 0.0f, 0.01f);

    rig[P::vozavivDrop] = 7.0f;
    roar.start();
    const auto firstNote = dropCurve (rig, roar, noteHz, rig.samples (2.0));
    EXPECT_NEAR (firstNote.back(), -7.0f, 0.05f);

    const float phaseBeforeRestart = roar.sawPhase;
    roar.restart();
    EXPECT_EQ (roar.sawPhase, phaseBeforeRestart) << "the oscillator runs on through a restart";
    const auto restarted = dropCurve (rig, roar, noteHz, rig.samples (2.0));
    EXPECT_NEAR (restarted.front(), 0.0f, 0.05f) << "back at the note's pitch";
    EXPECT_NEAR (restarted.back(), -7.0f, 0.05f);
}

TEST (VozavivSource, subOscillatorSoundsAnOctaveBelow)
{
    // Same seed, same noise: the only difference between the two renders is the sub octave.
    constexpr float noteHz = 300.0f;
    auto renderWithSub = [&] (float sub)
    {
        SourceRig rig;
        rig[P::vozavivSub] = sub;
        rig[P::vozavivGrit] = 0.0f;
        rig[P::vozavivDrop] = 0.0f;
        auto roar = startedSource<VozavivSource>();
        return rig.render (roar, noteHz, rig.samples (1.0));
    };

    const auto with = renderWithSub (1.0f);
    const auto without = renderWithSub (0.0f);
    std::vector<float> difference (with.size());
    for (size_t i = 0; i < with.size(); ++i)
        difference[i] = with[i] - without[i];

    EXPECT_NEAR (amplitudeAt (difference, noteHz * 0.5, 48000.0), 0.7, 0.005);
    EXPECT_LT (amplitudeAt (difference, noteHz, 48000.0), 0.005);
}

TEST (VozavivSource, gritGrowlsTheAmplitudeAndNoGritHoldsItSteady)
{
    // Spread (standard deviation over mean) of the loudness of 10 ms windows, each one period
    // of the sub octave of the 200 Hz note. Without the growl the noise alone spreads it by about
    // 0.01 at no grit and 0.03 at full grit.
    auto loudnessSpread = [] (float grit)
    {
        constexpr size_t window = 480;
        SourceRig rig;
        rig[P::vozavivGrit] = grit;
        rig[P::vozavivDrop] = 0.0f;
        auto roar = startedSource<VozavivSource>();
        const auto out = rig.render (roar, 200.0f, rig.samples (2.0));

        std::vector<double> levels;
        for (size_t start = 4800; start + window <= out.size(); start += window)
            levels.push_back (rms (out, start, start + window));
        double mean = 0.0, squares = 0.0;
        for (const double l : levels)
            mean += l / (double) levels.size();
        for (const double l : levels)
            squares += (l - mean) * (l - mean) / (double) levels.size();
        return std::sqrt (squares) / mean;
    };

    const double steady = loudnessSpread (0.0f);
    const double growling = loudnessSpread (1.0f);
    EXPECT_LT (steady, 0.03);
    EXPECT_GT (growling, 0.12);
}

// Roars rendered together in the lanes of a bank sound exactly as each rendered alone, each voice
// with its own growl and pitch drop.
TEST (VozavivSource, aBankOfVoicesSoundsAsEachVoiceAlone)
{
    SourceRig rig;
    rig[P::vozavivGrit] = 0.8f;
    expectBanksSoundAsVoicesAlone<VozavivSource> (rig);
}
