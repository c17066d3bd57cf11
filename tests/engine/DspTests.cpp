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
    // A float at a time and eight lanes at a time.
    double worst = 0.0, worstInLanes = 0.0;
    for (int i = -400000; i <= 400000; i += dsp::lanes::width)
    {
        dsp::lanes::Floats phases, sines;
        for (int lane = 0; lane < dsp::lanes::width; ++lane)
            phases[lane] = (float) (i + lane) * 0.0000173f; // about seven cycles each way
        dsp::lanes::fastSine (phases, sines);

        for (int lane = 0; lane < dsp::lanes::width; ++lane)
        {
            const double exact = std::sin (2.0 * M_PI * (double) phases[lane]);
            worst = std::max (worst, std::abs ((double) dsp::fastSine (phases[lane]) - exact));
            worstInLanes = std::max (worstInLanes, std::abs ((double) sines[lane] - exact));
        }
    }
    EXPECT_LT (worst, 2.5e-7);
    EXPECT_LT (worstInLanes, 2.5e-7);

    for (const float quarter : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -0.25f })
        EXPECT_NEAR (dsp::fastSine (quarter), std::sin (2.0 * M_PI * quarter), 2.5e-7) << quarter;

    EXPECT_EQ (dsp::fastSine (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_TRUE (std::abs (dsp::fastSine (1.0e12f)) <= 1.0f);
}

TEST (Dsp, sineLookupAndIncrementsSurviveNonFiniteInput)
{
    EXPECT_TRUE (std::isfinite (dsp::sineLookup (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isfinite (dsp::sineLookup (std::numeric_limits<float>::infinity())));

    // Increments in lanes: non-finite and negative ones at 0 or the limit, ordinary ones kept.
    using dsp::lanes::Floats;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Floats steps { nan, inf, -inf, 0.6f, -0.1f, 0.01f, 0.0f, 0.45f };
    const float expected[] { 0.0f, dsp::maxPhaseIncrement, 0.0f, dsp::maxPhaseIncrement, 0.0f, 0.01f, 0.0f, 0.45f };
    Floats limited;
    dsp::lanes::limitIncrement (steps, limited);
    for (int lane = 0; lane < dsp::lanes::width; ++lane)
        EXPECT_EQ (limited[lane], expected[lane]) << "lane " << lane;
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
    // A float at a time and eight lanes at a time.
    double worst = 0.0, worstInLanes = 0.0;
    for (int i = 1; i <= 200000; i += dsp::lanes::width)
    {
        dsp::lanes::Floats x, tangents;
        for (int lane = 0; lane < dsp::lanes::width; ++lane)
            x[lane] = (float) (0.49 * M_PI * (double) (i + lane) / 200000.0);
        dsp::fastTanInto (x, tangents);

        for (int lane = 0; lane < dsp::lanes::width; ++lane)
        {
            const double exact = std::tan ((double) x[lane]);
            worst = std::max (worst, std::abs ((double) dsp::fastTan (x[lane]) / exact - 1.0));
            worstInLanes = std::max (worstInLanes, std::abs ((double) tangents[lane] / exact - 1.0));
        }
    }
    EXPECT_LT (worst, 2.0e-6);
    EXPECT_LT (worstInLanes, 2.0e-6);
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

// The waits between random events: finite and positive, exponential with a mean of one event (its
// variance is one too), so counting them down at a rate gives that rate on average.
TEST (Dsp, eventWaitsAreExponentialWithAMeanOfOne)
{
    std::uint32_t state = 0x0369D036u;
    constexpr int draws = 200000;
    double sum = 0.0, sumOfSquares = 0.0;
    for (int i = 0; i < draws; ++i)
    {
        const double wait = dsp::eventsUntilNext (state);
        ASSERT_TRUE (std::isfinite (wait) && wait >= 0.0);
        sum += wait;
        sumOfSquares += wait * wait;
    }
    const double mean = sum / draws;
    EXPECT_NEAR (mean, 1.0, 0.01);
    EXPECT_NEAR (sumOfSquares / draws - mean * mean, 1.0, 0.03);
}


// The band-limited saw in lanes against a plain one written out here, over increments from 0.01
// to the Nyquist limit (each lane its own): the same samples but for rounding, the corrections
// exercised at every wrap, and the kept phase always in 0..1.
TEST (Dsp, laneSawsFollowAPlainBandLimitedSaw)
{
    using dsp::lanes::Floats;
    constexpr int width = dsp::lanes::width;

    const auto plainSaw = [] (float& phase, float dt)
    {
        const float t = phase;
        phase += dt;
        if (phase >= 1.0f)
            phase -= 1.0f;

        float correction = 0.0f;
        if (t < dt)
            correction = (t / dt) * 2.0f - (t / dt) * (t / dt) - 1.0f;
        else if (t > 1.0f - dt)
            correction = ((t - 1.0f) / dt) * ((t - 1.0f) / dt) + 2.0f * ((t - 1.0f) / dt) + 1.0f;
        return 2.0f * t - 1.0f - correction;
    };

    Floats phase {}, dt {};
    float plainPhases[width];
    for (int lane = 0; lane < width; ++lane)
    {
        phase[lane] = plainPhases[lane] = 0.1f * (float) lane;
        dt[lane] = 0.01f + 0.06f * (float) lane; // up to 0.43
    }

    double worst = 0.0;
    int corrections = 0;
    for (int i = 0; i < 4000; ++i)
    {
        Floats saw {};
        dsp::lanes::addBlepSaw (phase, dt, 1.0f / dt, saw);
        for (int lane = 0; lane < width; ++lane)
        {
            const float before = plainPhases[lane];
            corrections += before < dt[lane] || before > 1.0f - dt[lane] ? 1 : 0;
            worst = std::max (worst, (double) std::abs (saw[lane] - plainSaw (plainPhases[lane], dt[lane])));
            ASSERT_GE (phase[lane], 0.0f);
            ASSERT_LT (phase[lane], 1.0f);
        }
    }

    EXPECT_LT (worst, 1.0e-4);
    EXPECT_GT (corrections, 1000) << "the wraps' corrections were exercised";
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
