/*
 * Tests the wow/flutter and film-aging stages by rendering test signals through FxChain with only
 * one stage switched on and measuring the result. Two helpers build such settings from allOff, and
 * a third measures how much a tone's period wobbles. The wow tests check that a zero amount is a
 * plain delay, that the amount bends pitch, that depthsFor keeps deviation steady across speeds up
 * to a limit, and that the delay line fills while off. The film tests check silence at zero
 * levels, identical noise on every channel, additive mixing, the hum's frequency and harmonics,
 * the hum table, and pop timing across sample rates.
 */
#include "FxTestSupport.h"
#include "common/TestHelpers.h"

#include <gtest/gtest.h>

using namespace fxtest;

namespace
{
    // Starting from allOff leaves wow as the only active stage, so any change in the output comes
    // from it.
    FxSettings wowOnly (float amount, float speed = 1.0f)
    {
        auto s = allOff();
        s.wowOn = true;
        s.wowAmount = amount;
        s.wowSpeed = speed;
        return s;
    }

    // The sixtyHz flag picks a 60 Hz hum when true and 50 Hz when false, as the hum test checks.
    FxSettings filmOnly (float crackle, float hum, float hiss, bool sixtyHz = true)
    {
        auto s = allOff();
        s.filmOn = true;
        s.filmCrackle = crackle;
        s.filmHum = hum;
        s.filmHiss = hiss;
        s.humIs60Hz = sixtyHz;
        return s;
    }

    // Largest relative change of the period of a tone, from its interpolated rising zero crossings.
    double largestPeriodDeviation (const juce::AudioBuffer<float>& b, int start, int end, double nominalPeriod)
    {
        // A previousCrossing of -1 means no crossing has been seen yet, so the first crossing only
        // sets the reference and measures nothing.
        double previousCrossing = -1.0, worst = 0.0;
        for (int i = start + 1; i < end; ++i)
        {
            const float a = b.getSample (0, i - 1), c = b.getSample (0, i);
            if (a < 0.0f && c >= 0.0f)
            {
                // Linear interpolation between the two samples: with a = -0.2 and c = 0.6, the
                // crossing lies 0.2 / 0.8 = 0.25 of a sample past i - 1.
                const double crossing = (i - 1) + a / (a - c);
                // The deviation is relative to the nominal period: a measured 48.2 against a
                // nominal 48 gives 0.0042.
                if (previousCrossing >= 0.0)
                    worst = std::max (worst, std::abs ((crossing - previousCrossing) / nominalPeriod - 1.0));
                previousCrossing = crossing;
            }
        }
        return worst;
    }
}

TEST (WowFlutter, AmountZeroIsATwoSampleDelay)
{
    FxChain chain;
    chain.prepare (sampleRate, blockSize);
    const auto input = noise (0.5f, samples (0.5));
    const auto out = run (chain, input, wowOnly (0.0f, 3.0f));

    // Even at zero amount, the output trails the input by the chain's latency plus two samples.
    // The first 30 ms are left out of the comparison.
    const int delay = chain.getLatencySamples() + 2;
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (maxDifference (out, ch, input, ch, samples (0.03), input.getNumSamples() - delay, delay), 1.0e-7f);
}

TEST (WowFlutter, AmountBendsThePitch)
{
    const double frequency = 1000.0;
    const auto input = sine (frequency, 0.5f, samples (3.0));
    // The nominal period is in samples, for example 48 at a 48 kHz rate.
    const double period = sampleRate / frequency;

    const auto still = render (input, wowOnly (0.0f));
    const auto bent = render (input, wowOnly (1.0f));

    // Measuring from 0.5 s skips the start. The still tone must hold its period within 0.01 %,
    // while the bent one must stray by more than 0.4 %.
    EXPECT_LT (largestPeriodDeviation (still, samples (0.5), samples (3.0), period), 1.0e-4);
    EXPECT_GT (largestPeriodDeviation (bent, samples (0.5), samples (3.0), period), 0.004);
}

TEST (WowFlutter, DepthsKeepThePitchDeviationAcrossSpeedsUntilTheWowLimit)
{
    // A sine delay of depth D at rate f bends the pitch by 2 pi f D at most.
    struct Case { float speed; double wowDeviation, wowDepth; };
    // At speeds 1 and 4, the wow should peak at a 0.008 deviation, for example a depth of about
    // 0.00255 at speed 1. At speed 0.25 that rule would ask for about 0.0102, so depthsFor caps
    // the depth at 0.006. Flutter runs at 7 times the speed and keeps 0.0015 in every case.
    for (const auto c : { Case { 1.0f, 0.008, -1.0 }, Case { 4.0f, 0.008, -1.0 }, Case { 0.25f, -1.0, 0.006 } })
    {
        const auto depths = fx::WowFlutter::depthsFor (1.0f, c.speed);
        const double twoPi = 2.0 * juce::MathConstants<double>::pi;

        EXPECT_NEAR (twoPi * 7.0 * c.speed * depths.flutter, 0.0015, 1.0e-6) << c.speed;
        if (c.wowDeviation > 0.0)
            EXPECT_NEAR (twoPi * 0.5 * c.speed * depths.wow, c.wowDeviation, 1.0e-6) << c.speed;
        else
            EXPECT_FLOAT_EQ (depths.wow, (float) c.wowDepth) << c.speed;
    }
}

TEST (WowFlutter, KeepsRecordingWhileOffSoSwitchingOnHasNoGap)
{
    // A steady level: the delayed tap equals the input only if the delay was written while off. At
    // the deepest setting it reaches back about 14 ms, well into the time the device was off.
    auto input = silence (samples (1.0));
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (input.getWritePointer (ch), 0.5f, input.getNumSamples());

    const int onAt = samples (0.5);
    // The lambda runs at each block start, so wow switches on with the first block that starts at
    // or after 0.5 s.
    const auto out = render (input, [&] (int start) {
        auto s = wowOnly (1.0f, 0.25f);
        s.wowOn = start >= onAt;
        return s;
    });

    // After the first 0.1 s, every sample must stay at the steady level, so any gap at the
    // switch-on would fail here.
    for (int i = samples (0.1); i < out.getNumSamples(); ++i)
        ASSERT_NEAR (out.getSample (0, i), 0.5f, 1.0e-5f) << i;
}

TEST (FilmAging, LevelsAtZeroAddSilence)
{
    const auto out = render (silence (samples (0.5)), filmOnly (0.0f, 0.0f, 0.0f));
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
}

TEST (FilmAging, NoiseIsTheSameOnBothChannelsAndSurvivesMono)
{
    const auto settings = filmOnly (1.0f, 0.5f, 1.0f);
    const auto stereo = render (silence (samples (1.0)), settings);
    const auto mono = render (silence (samples (1.0), 1), settings);

    // The noise must be audible, the same on both channels, and the same on a mono render as on
    // the stereo left channel.
    EXPECT_GT (rms (stereo, 0, 0, stereo.getNumSamples()), 0.005);
    EXPECT_EQ (maxDifference (stereo, 0, stereo, 1, 0, stereo.getNumSamples()), 0.0f);
    EXPECT_EQ (maxDifference (mono, 0, stereo, 0, 0, stereo.getNumSamples()), 0.0f);
}

TEST (FilmAging, DryAudioPassesUnderTheNoise)
{
    const auto input = sine (440.0, 0.5f, samples (0.5));
    const auto withNoise = render (input, filmOnly (0.5f, 0.5f, 0.5f));
    const auto noiseAlone = render (silence (samples (0.5)), filmOnly (0.5f, 0.5f, 0.5f));
    const auto dryAlone = render (input, allOff());

    // If the noise is only added, the render with noise minus the noise alone minus the dry render
    // leaves almost nothing.
    float worst = 0.0f;
    for (int i = 0; i < input.getNumSamples(); ++i)
        worst = std::max (worst, std::abs (withNoise.getSample (0, i) - noiseAlone.getSample (0, i) - dryAlone.getSample (0, i)));
    EXPECT_LT (worst, 1.0e-6f);
}

TEST (FilmAging, HumSitsOnTheChosenMainsFrequency)
{
    struct Case { bool sixtyHz; double mains, other; };
    for (const auto c : { Case { true, 60.0, 50.0 }, Case { false, 50.0, 60.0 } })
    {
        const auto out = render (silence (samples (2.0)), filmOnly (0.0f, 1.0f, 0.0f, c.sixtyHz));
        const int start = samples (0.5), end = samples (1.5);

        const double fundamental = amplitudeAt (out, 0, start, end, c.mains);
        // The fundamental must sit near 0.04, the other mains frequency below 5 % of it, and the
        // third harmonic near 0.3 of it, which matches the table's weights.
        EXPECT_NEAR (fundamental, 0.04, 0.04 * 0.2) << c.mains;
        EXPECT_LT (amplitudeAt (out, 0, start, end, c.other), 0.05 * fundamental) << c.mains;
        EXPECT_NEAR (amplitudeAt (out, 0, start, end, 3.0 * c.mains) / fundamental, 0.3, 0.05) << c.mains;
    }
}

// The hum is read from one table of its summed harmonics; it stays within 2e-5 of the exact buzz
// (which peaks near 1.5, so about -100 dB, and the hum itself sits 28 dB down at most).
TEST (FilmAging, HumWaveTableMatchesTheSummedHarmonics)
{
    // Each pair is a harmonic number and its weight.
    constexpr double harmonics[][2] = { { 1, 1.0 }, { 2, 0.5 }, { 3, 0.3 }, { 5, 0.15 }, { 7, 0.08 } };
    double worst = 0.0;

    for (int i = -30000; i <= 30000; ++i)
    {
        // Steps of 0.0000731 over ±30000 cover about ±2.19 cycles.
        const float phase = (float) i * 0.0000731f; // negative, positive and several cycles
        double exact = 0.0;
        for (const auto& h : harmonics)
            exact += h[1] * std::sin (2.0 * M_PI * h[0] * (double) phase);
        worst = std::max (worst, std::abs ((double) fx::FilmAging::humWave (phase) - exact));
    }

    EXPECT_LT (worst, 2.0e-5);
    // A NaN phase must still give a finite sample.
    EXPECT_TRUE (std::isfinite (fx::FilmAging::humWave (std::numeric_limits<float>::quiet_NaN())));
}

// The film's pops fall at the same times at every sample rate: each waits for its own random
// draw, counted down in time, not sample by sample.
TEST (FilmAging, PopsFallAtTheSameTimesAtEveryRate)
{
    const auto popTimes = [] (double rate)
    {
        auto settings = allOff();
        settings.filmOn = true;
        settings.filmCrackle = 0.4f;
        settings.filmHum = 0.0f;
        settings.filmHiss = 0.0f;

        FxChain chain;
        constexpr int block = 256;
        chain.prepare (rate, block);
        // The loop only processes whole 256-sample blocks, so it may run up to one block past
        // total.
        const int total = (int) (3.0 * rate);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, block);
        for (int start = 0; start < total; start += block)
        {
            buffer.clear();
            chain.process (buffer, settings);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
        return test::burstStartTimes (out, rate, 1.0e-4f, 0.008);
    };

    const auto atReference = popTimes (48000.0);
    // Requiring more than 10 pops at the reference rate gives the timing comparison enough events
    // to mean something.
    ASSERT_GT (atReference.size(), 10u);
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        // The pop times at each rate must match the 48 kHz times within 0.3 ms.
        test::expectSameTimes (atReference, popTimes (rate), 0.0003);
    }
}
