#include "FxTestSupport.h"

#include <gtest/gtest.h>

using namespace fxtest;

namespace
{
    FxSettings saturationOnly (std::int32_t type, float driveDb, float mix = 1.0f)
    {
        auto s = allOff();
        s.satOn = true;
        s.satType = type;
        s.satDrive = driveDb;
        s.satTone = 1.0f;
        s.satMix = mix;
        return s;
    }

    FxSettings radioOnly (float lowCut, float highCut, float honk = 0.0f)
    {
        auto s = allOff();
        s.amOn = true;
        s.amLowCut = lowCut;
        s.amHighCut = highCut;
        s.amHonk = honk;
        s.amMix = 1.0f;
        return s;
    }

    // Where the fades and smoothers have settled.
    const int settled = samples (0.1);
}

TEST (Saturation, ShaperAndMakeupAtTheEndsOfTheDriveRange)
{
    const float zeroDb = 1.0f;
    const float maxDrive = juce::Decibels::decibelsToGain (36.0f);
    using fx::Saturation;

    // At 36 dB the transistor shaper is already flat for a 0.25 input, so the makeup is 0.25.
    EXPECT_EQ (Saturation::shape (Saturation::transistor, 0.25f, maxDrive), 1.0f);
    EXPECT_EQ (Saturation::shape (Saturation::transistor, -0.25f, maxDrive), -1.0f);
    EXPECT_FLOAT_EQ (Saturation::makeupFor (Saturation::transistor, maxDrive), 0.25f);

    // The makeup puts a 0.25 input back at 0.25 for both types at any drive.
    for (const auto type : { Saturation::tube, Saturation::transistor })
        for (const float g : { zeroDb, 4.0f, maxDrive })
            EXPECT_NEAR (Saturation::shape (type, 0.25f, g) * Saturation::makeupFor (type, g), 0.25f, 1.0e-6f) << type << " " << g;

    // The tube's bias offset is removed: silence stays silence.
    EXPECT_NEAR (Saturation::shape (Saturation::tube, 0.0f, maxDrive), 0.0f, 1.0e-7f);
}

TEST (Saturation, TransistorAtZeroDbKeepsAQuarterScaleSineAtItsLevel)
{
    const auto input = sine (220.0, 0.25f, samples (0.5));
    const auto out = render (input, saturationOnly (fx::Saturation::transistor, 0.0f));

    EXPECT_NEAR (peak (out, 0, settled, out.getNumSamples()), 0.25f, 0.25f * 0.02f);
    EXPECT_NEAR (rms (out, 0, settled, out.getNumSamples()), rms (input, 0, settled, out.getNumSamples()), 0.25 * 0.03);
}

TEST (Saturation, TransistorAt36DbClipsFlat)
{
    // 1 kHz, so the 10 Hz DC blocker hardly tilts the flat tops.
    const auto input = sine (1000.0, 0.25f, samples (0.5));
    const auto out = render (input, saturationOnly (fx::Saturation::transistor, 36.0f));

    // A near-square wave at the makeup level (0.25 x the shaper's +-1): most samples sit near the top.
    const int n = out.getNumSamples();
    int nearTop = 0;
    for (int i = settled; i < n; ++i)
        nearTop += std::abs (out.getSample (0, i)) > 0.22f ? 1 : 0;

    EXPECT_NEAR (peak (out, 0, settled, n), 0.25f, 0.05f);
    EXPECT_GT ((double) nearTop / (n - settled), 0.9);
}

TEST (Saturation, TubeOutputHasNoDcOnceTheBlockerSettles)
{
    const auto input = sine (200.0, 0.25f, samples (2.0));
    const auto out = render (input, saturationOnly (fx::Saturation::tube, 24.0f));

    // A second of whole cycles, after the 10 Hz blocker has settled.
    const int start = samples (1.0);
    EXPECT_GT (rms (out, 0, start, start + samples (1.0)), 0.1);
    EXPECT_NEAR (mean (out, 0, start, start + samples (1.0)), 0.0, 1.0e-3);
}

TEST (Saturation, WetPathLinesUpWithTheDelayedDryPath)
{
    // A clean, quiet tone through the shaper (mix 1) and through the dry path (mix 0) must line up
    // sample for sample; any offset would comb-filter the mix.
    const auto input = sine (3000.0, 0.02f, samples (0.3));
    const auto wet = render (input, saturationOnly (fx::Saturation::transistor, 0.0f, 1.0f));
    const auto dry = render (input, saturationOnly (fx::Saturation::transistor, 0.0f, 0.0f));

    int bestLag = 99;
    double bestError = 1.0e9;
    for (int lag = -4; lag <= 4; ++lag)
    {
        double error = 0.0;
        for (int i = settled; i < samples (0.25); ++i)
            error += std::pow (wet.getSample (0, i + lag) - dry.getSample (0, i), 2.0);
        if (error < bestError)
        {
            bestError = error;
            bestLag = lag;
        }
    }
    EXPECT_EQ (bestLag, 0);
}

TEST (Saturation, MixZeroIsTheLatencyDelayedInput)
{
    FxChain chain;
    chain.prepare (sampleRate, blockSize);
    const auto input = noise (0.8f, samples (0.2));
    const auto out = run (chain, input, saturationOnly (fx::Saturation::tube, 36.0f, 0.0f));

    EXPECT_LT (maxDifference (out, 0, input, 0, 0, input.getNumSamples() - chain.getLatencySamples(), chain.getLatencySamples()),
               1.0e-7f);
}

TEST (AmRadio, PassesItsBandAndCutsFarOutsideIt)
{
    struct Case { double frequency; double minGainDb, maxGainDb; };
    const Case cases[] = {
        { 1000.0, 0.0, 4.0 },     // in band, with the radio's +3 dB
        { 40.0, -200.0, -40.0 },  // far below the 300 Hz low cut
        { 16000.0, -200.0, -40.0 } // far above the 3 kHz high cut
    };

    for (const auto& c : cases)
    {
        const auto input = sine (c.frequency, 0.05f, samples (0.5));
        const auto out = render (input, radioOnly (300.0f, 3000.0f));
        const double gainDb = juce::Decibels::gainToDecibels (rms (out, 0, samples (0.2), samples (0.5)) / rms (input, 0, samples (0.2), samples (0.5)), -200.0);

        EXPECT_GE (gainDb, c.minGainDb) << c.frequency;
        EXPECT_LE (gainDb, c.maxGainDb) << c.frequency;
    }
}

TEST (AmRadio, HighCutBelowOneAndAHalfTimesTheLowCutIsRaised)
{
    const auto input = noise (0.3f, samples (0.3));
    const auto pinched = render (input, radioOnly (1000.0f, 1000.0f));
    const auto halfOctave = render (input, radioOnly (1000.0f, 1500.0f));
    const auto wider = render (input, radioOnly (1000.0f, 1600.0f));

    EXPECT_EQ (maxDifference (pinched, 0, halfOctave, 0, 0, input.getNumSamples()), 0.0f);
    EXPECT_GT (maxDifference (pinched, 0, wider, 0, 0, input.getNumSamples()), 1.0e-3f);
}

TEST (AmRadio, HonkBoostsTheCentreOfTheBand)
{
    const double centre = std::sqrt (300.0 * 3000.0);
    const auto input = sine (centre, 0.02f, samples (0.4));
    const auto plain = render (input, radioOnly (300.0f, 3000.0f, 0.0f));
    const auto honking = render (input, radioOnly (300.0f, 3000.0f, 1.0f));

    EXPECT_GT (rms (honking, 0, samples (0.2), samples (0.4)), 2.0 * rms (plain, 0, samples (0.2), samples (0.4)));
}

// Fed silence after a sound, the saturation and the radio settle to exact silence (so they can
// rest while no voice sounds), and what they play next is what a chain that never heard the
// first sound plays.
TEST (SaturationAndRadio, SettleToExactSilenceAndForgetTheSoundBefore)
{
    struct Case { const char* name; std::int32_t satType; };
    for (const auto c : { Case { "tube", fx::Saturation::tube }, Case { "transistor", fx::Saturation::transistor } })
    {
        auto settings = allOff();
        settings.satOn = settings.amOn = true;
        settings.satType = c.satType;
        settings.satDrive = 24.0f;

        const int loud = samples (0.5), quiet = samples (2.0), tail = samples (0.5);
        auto heard = silence (loud + quiet + tail);
        auto unheard = silence (loud + quiet + tail);
        const auto first = noise (0.8f, loud);
        const auto second = sine (330.0, 0.5f, tail);

        for (int ch = 0; ch < 2; ++ch)
        {
            heard.copyFrom (ch, 0, first, ch, 0, loud);
            heard.copyFrom (ch, loud + quiet, second, ch, 0, tail);
            unheard.copyFrom (ch, loud + quiet, second, ch, 0, tail);
        }

        const auto a = render (heard, settings);
        const auto b = render (unheard, settings);

        EXPECT_EQ (peak (a, 0, loud + quiet / 2, loud + quiet), 0.0f) << c.name;
        EXPECT_GT (peak (a, 0, loud + quiet, a.getNumSamples()), 0.1f) << c.name;
        EXPECT_LT (maxDifference (a, 0, b, 0, loud + quiet, a.getNumSamples()), 1.0e-6f) << c.name;
    }
}

// Each channel is saturated on its own, whether the two carry the same signal (then the work is
// shared) or different ones, and whichever comes first.
TEST (Saturation, ChannelsAreSaturatedOnTheirOwnWhetherTheyMatchOrNot)
{
    const auto settings = saturationOnly (fx::Saturation::tube, 18.0f);
    const int length = samples (0.3);
    const auto x = sine (220.0, 0.6f, length, 1);
    const auto y = noise (0.4f, length, 1);

    // The first half the same on both channels, the second half different.
    auto both = silence (length);
    both.copyFrom (0, 0, x, 0, 0, length);
    both.copyFrom (1, 0, x, 0, 0, length / 2);
    both.copyFrom (1, length / 2, y, 0, length / 2, length - length / 2);

    auto justLeft = silence (length), justRight = silence (length);
    for (int ch = 0; ch < 2; ++ch)
    {
        justLeft.copyFrom (ch, 0, both, 0, 0, length);
        justRight.copyFrom (ch, 0, both, 1, 0, length);
    }

    const auto out = render (both, settings);
    EXPECT_EQ (maxDifference (out, 0, render (justLeft, settings), 0, 0, length), 0.0f);
    EXPECT_EQ (maxDifference (out, 1, render (justRight, settings), 0, 0, length), 0.0f);
}
