#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/Dsp.h"

TEST (Dsp, sineLookupMatchesTheSineForAnyPhase)
{
    double worst = 0.0;
    for (int i = -20000; i <= 20000; ++i)
    {
        const float phase = (float) i * 0.000731f; // negative, positive and several cycles
        worst = std::max (worst, std::abs (dsp::sineLookup (phase) - std::sin (2.0 * M_PI * (double) phase)));
    }
    EXPECT_LT (worst, 1.0e-5);

    // The last fraction below 1 reads the guard entries, not past them.
    EXPECT_NEAR (dsp::sineLookup (-1.0e-9f), 0.0f, 1.0e-5f);
    EXPECT_NEAR (dsp::sineLookup (std::nextafter (1.0f, 0.0f)), 0.0f, 1.0e-5f);
}

// The oscillators' polynomial sine: within 2.5e-7 of the exact sine over many cycles either side
// of zero, closer than the table lookup.
TEST (Dsp, fastSineStaysWithinItsStatedTolerance)
{
    double worst = 0.0;
    for (int i = -400000; i <= 400000; ++i)
    {
        const float phase = (float) i * 0.0000173f; // about seven cycles each way
        worst = std::max (worst, std::abs ((double) dsp::fastSine (phase) - std::sin (2.0 * M_PI * (double) phase)));
    }
    EXPECT_LT (worst, 2.5e-7);

    for (const float quarter : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -0.25f })
        EXPECT_NEAR (dsp::fastSine (quarter), std::sin (2.0 * M_PI * quarter), 2.5e-7) << quarter;

    EXPECT_EQ (dsp::fastSine (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_TRUE (std::abs (dsp::fastSine (1.0e12f)) <= 1.0f);
}

TEST (Dsp, sineLookupAndPhaseIncrementSurviveNonFiniteInput)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
    {
        EXPECT_TRUE (std::isfinite (dsp::sineLookup (bad)));
        const float dt = dsp::phaseIncrement (bad, 48000.0f);
        EXPECT_TRUE (dt >= 0.0f && dt <= dsp::maxPhaseIncrement) << bad;
    }

    EXPECT_EQ (dsp::phaseIncrement (30000.0f, 48000.0f), dsp::maxPhaseIncrement);
    EXPECT_EQ (dsp::phaseIncrement (-5.0f, 48000.0f), 0.0f);
}

// The per-sample exponential stays within 2.5e-7 of 2^x (relative), so a pitch made with it is
// off by less than 0.001 cent, far below what anyone hears (a few cents).
TEST (Dsp, fastExp2StaysWithinItsStatedToleranceAndCents)
{
    constexpr double tolerance = 2.5e-7;
    double worst = 0.0;

    // Whole octaves of pitch and sweep exponents, both signs, and every integer boundary.
    for (int i = -400000; i <= 400000; ++i)
    {
        const float x = (float) i * 1.0e-4f;
        const double exact = std::exp2 ((double) x);
        worst = std::max (worst, std::abs ((double) dsp::fastExp2 (x) / exact - 1.0));
    }

    for (int whole = -125; whole <= 125; ++whole)
        for (const float x : { (float) whole, std::nextafter ((float) whole, -200.0f), std::nextafter ((float) whole, 200.0f) })
            worst = std::max (worst, std::abs ((double) dsp::fastExp2 (x) / std::exp2 ((double) x) - 1.0));

    EXPECT_LT (worst, tolerance);
    EXPECT_LT (1200.0 * std::log2 (1.0 + worst), 0.001); // cents

    EXPECT_EQ (dsp::fastExp2 (0.0f), 1.0f);
    EXPECT_NEAR (dsp::fastExp2 (1.0f), 2.0f, 2.0f * tolerance);
    EXPECT_NEAR (dsp::fastExp2 (-1.0f), 0.5f, 0.5f * tolerance);
}

TEST (Dsp, fastExp2HoldsOutOfRangeAndNonFiniteInput)
{
    const float smallest = dsp::fastExp2 (-126.0f);
    const float largest = dsp::fastExp2 (126.0f);
    EXPECT_GT (smallest, 0.0f);
    EXPECT_TRUE (std::isfinite (largest));

    EXPECT_EQ (dsp::fastExp2 (-1000.0f), smallest);
    EXPECT_EQ (dsp::fastExp2 (-std::numeric_limits<float>::infinity()), smallest);
    EXPECT_EQ (dsp::fastExp2 (std::numeric_limits<float>::quiet_NaN()), smallest);
    EXPECT_EQ (dsp::fastExp2 (1000.0f), largest);
    EXPECT_EQ (dsp::fastExp2 (std::numeric_limits<float>::infinity()), largest);
}

// Filter tunings use a polynomial tangent; over every angle a cutoff can ask for (up to 0.49 of
// the sample rate) it stays within 2e-6 of the exact one, a cutoff error of a few millionths.
TEST (Dsp, fastTanStaysWithinItsStatedTolerance)
{
    double worst = 0.0;
    for (int i = 1; i <= 200000; ++i)
    {
        const double x = 0.49 * M_PI * (double) i / 200000.0;
        worst = std::max (worst, std::abs ((double) dsp::fastTan ((float) x) / std::tan ((double) (float) x) - 1.0));
    }
    EXPECT_LT (worst, 2.0e-6);
    EXPECT_EQ (dsp::fastTan (0.0f), 0.0f);
}

TEST (Dsp, noiseStaysInItsRangesAndAveragesToTheMiddle)
{
    std::uint32_t state = 0x01234567u;
    double sum = 0.0;
    for (int i = 0; i < 100000; ++i)
    {
        const float b = dsp::bipolarNoise (state);
        ASSERT_TRUE (b >= -1.0f && b <= 1.0f);
        const float u = dsp::unipolarNoise (state);
        ASSERT_TRUE (u >= 0.0f && u <= 1.0f);
        sum += b;
    }
    EXPECT_NEAR (sum / 100000.0, 0.0, 0.01);
}

// The chunked oscillators against stepping one sample at a time: the same phases (the chunked
// ones unwrapped, so compared by their fraction) and the same band-limited saw, apart from
// rounding, over chunks of every length with increments from 0.01 up to the Nyquist limit; the
// kept phases always wrap into 0..1.
TEST (Dsp, chunkedPhasesAndSawsFollowTheSampleBySampleOscillator)
{
    float run = 0.3f, runStepped = 0.3f, ramp = 0.6f, rampStepped = 0.6f, saw = 0.7f, sawStepped = 0.7f;
    double worstPhase = 0.0, worstSaw = 0.0;
    int corrections = 0;

    for (int chunk = 0; chunk < 400; ++chunk)
    {
        const int n = 1 + chunk % 16;
        const float constantStep = 0.01f + 0.031f * (float) (chunk % 13);
        float steps[16], phases[16], ramped[16], saws[16];
        for (int i = 0; i < n; ++i)
            steps[i] = dsp::limitIncrement (0.01f + 0.5f * (float) ((chunk * 16 + i) % 97) / 97.0f);

        dsp::runPhases (run, steps, phases, n);
        dsp::rampPhases (ramp, constantStep, ramped, n);
        dsp::blepSaws (saw, steps, saws, n);

        for (int i = 0; i < n; ++i)
        {
            dsp::advancePhase (runStepped, steps[i]);
            dsp::advancePhase (rampStepped, constantStep);
            worstPhase = std::max ({ worstPhase, (double) std::abs (dsp::fraction (phases[i]) - runStepped),
                                     (double) std::abs (dsp::fraction (ramped[i]) - rampStepped) });

            corrections += dsp::polyBlep (sawStepped, steps[i]) != 0.0f ? 1 : 0;
            worstSaw = std::max (worstSaw, (double) std::abs (saws[i] - dsp::blepSaw (sawStepped, steps[i])));
        }

        for (const float kept : { run, ramp, saw })
        {
            ASSERT_GE (kept, 0.0f);
            ASSERT_LT (kept, 1.0f);
        }
    }

    // Rounding drifts apart by a few millionths of a cycle over the 400 chunks.
    EXPECT_LT (worstPhase, 1.0e-5);
    EXPECT_LT (worstSaw, 1.0e-3);
    EXPECT_GT (corrections, 500) << "the wraps' corrections were exercised";
}

TEST (Dsp, svfCutoffIsHeldBetweenItsFloorAndCeiling)
{
    const float sr = 44100.0f;
    struct Case
    {
        float requested, used;
    };

    for (const auto& c : { Case { 2.0f, 10.0f }, Case { 10.0f, 10.0f }, Case { 1000.0f, 1000.0f }, Case { 30000.0f, 0.49f * sr } })
    {
        dsp::Svf svf;
        svf.setCutoff (c.requested, sr, 1.0f);
        EXPECT_NEAR (svf.g, std::tan (dsp::pi * c.used / sr), 1.0e-4f * svf.g) << c.requested;
    }
}

// The filter keeps its coefficients while asked for the same tuning, but a stale cache must never
// survive a change of cutoff, resonance or sample rate.
TEST (Dsp, svfRetunesForEveryChangeOfTuning)
{
    auto fresh = [] (float cutoff, float rate, float k)
    {
        dsp::Svf svf;
        svf.setCutoff (cutoff, rate, k);
        return svf;
    };

    dsp::Svf svf;
    svf.setCutoff (1000.0f, 48000.0f, 1.0f);

    struct Tuning { float cutoff, rate, k; };
    for (const auto t : { Tuning { 2000.0f, 48000.0f, 1.0f }, Tuning { 2000.0f, 48000.0f, 0.3f }, Tuning { 2000.0f, 96000.0f, 0.3f } })
    {
        svf.setCutoff (t.cutoff, t.rate, t.k);
        const auto expected = fresh (t.cutoff, t.rate, t.k);
        EXPECT_EQ (svf.g, expected.g);
        EXPECT_EQ (svf.k, expected.k);
        EXPECT_EQ (svf.a1, expected.a1);
    }
}

TEST (Dsp, svfBandOutputScaledByKHasUnityGainAtTheCutoff)
{
    const float sr = 48000.0f, fc = 1000.0f;

    for (float k : { 0.04f, 0.25f, 1.0f, 2.0f })
    {
        dsp::Svf svf;
        svf.setCutoff (fc, sr, k);

        float peak = 0.0f;
        const int n = 48000 * 2; // long enough for the sharpest peak to ring up
        for (int i = 0; i < n; ++i)
        {
            const float y = svf.process (std::sin (2.0f * dsp::pi * fc * (float) i / sr)).band * k;
            if (i > n / 2)
                peak = std::max (peak, std::abs (y));
        }
        EXPECT_NEAR (peak, 1.0f, 0.02f) << "k " << k;
    }
}
