#include "FxTestSupport.h"

#include "common/TestHelpers.h"

#include <gtest/gtest.h>

using namespace fxtest;

namespace
{
    FxSettings echoOnly (float timeMs, float feedback, float degrade = 0.0f)
    {
        auto s = allOff();
        s.echoOn = true;
        s.echoTime = timeMs;
        s.echoFeedback = feedback;
        s.echoDegrade = degrade;
        s.echoMix = 1.0f;
        return s;
    }

    FxSettings springOnly (float decaySeconds)
    {
        auto s = allOff();
        s.springOn = true;
        s.springDecay = decaySeconds;
        s.springMix = 1.0f;
        return s;
    }

    // After the 20 ms fade-in, so the impulse goes into the echo at full level.
    const int impulseAt = samples (0.05);

    // Level of the first difference relative to the level: higher for brighter sound.
    double brightness (const juce::AudioBuffer<float>& b, int channel, int start, int end)
    {
        double diff = 0.0;
        for (int i = start + 1; i < end; ++i)
            diff += std::pow (b.getSample (channel, i) - b.getSample (channel, i - 1), 2.0);
        return std::sqrt (diff / (end - start - 1)) / rms (b, channel, start, end);
    }

    // Where the dry impulse comes out: after the chain's latency.
    int dryImpulse (const juce::AudioBuffer<float>& out)
    {
        return indexOfPeak (out, 0, 0, impulseAt + samples (0.01));
    }

    double msBetween (int from, int to)
    {
        return (to - from) * 1000.0 / sampleRate;
    }
}

TEST (TapeEcho, RightRepeatsComeSixPercentAfterTheLeft)
{
    const auto out = render (impulse (impulseAt, samples (0.6)), echoOnly (380.0f, 0.0f));

    // The tap reads 1.5 ms plus one sample behind the set delay.
    const double oneSampleMs = 1000.0 / sampleRate;
    const int dry = dryImpulse (out);
    const int searchFrom = dry + samples (0.1);
    EXPECT_NEAR (msBetween (dry, indexOfPeak (out, 0, searchFrom, out.getNumSamples())), 380.0 + 1.5 + oneSampleMs, 0.05);
    EXPECT_NEAR (msBetween (dry, indexOfPeak (out, 1, searchFrom, out.getNumSamples())), 402.8 + 1.5 + oneSampleMs, 0.05);
}

TEST (TapeEcho, FeedbackSetsHowManyRepeatsFollow)
{
    // 100 ms time: repeats at about 101.5, 203, 304.5 ms after the impulse.
    struct Case { float feedback; bool secondRepeat; };
    for (const auto c : { Case { 0.0f, false }, Case { 0.5f, true } })
    {
        const auto out = render (impulse (impulseAt, samples (0.5)), echoOnly (100.0f, c.feedback));
        const int first = dryImpulse (out) + samples (0.1015);

        EXPECT_GT (peak (out, 0, first - 10, first + 10), 0.5f) << c.feedback;
        const float afterFirst = peak (out, 0, first + 10, out.getNumSamples());
        if (c.secondRepeat)
            EXPECT_GT (afterFirst, 0.1f) << c.feedback;
        else
            EXPECT_EQ (afterFirst, 0.0f) << c.feedback;
    }
}

TEST (TapeEcho, FullFeedbackGivesALongDarkeningTailThatStaysBounded)
{
    auto input = noise (0.9f, samples (8.0));
    input.clear (samples (1.0), input.getNumSamples() - samples (1.0));
    const auto out = render (input, echoOnly (250.0f, 0.95f, 1.0f));

    EXPECT_LT (out.getMagnitude (0, out.getNumSamples()), 3.0f);
    EXPECT_GT (rms (out, 0, samples (6.0), samples (8.0)), 1.0e-3);

    // The repeats lose their top end as they go round.
    EXPECT_LT (brightness (out, 0, samples (6.0), samples (8.0)), 0.5 * brightness (out, 0, samples (1.0), samples (1.5)));
}

TEST (TapeEcho, SwitchingOffAndOnStartsFromSilenceAtTheSetTime)
{
    // Play into the echo, switch off (the time is changed while off), switch on again in silence.
    auto input = noise (0.5f, samples (1.5));
    input.clear (samples (0.3), input.getNumSamples() - samples (0.3));
    const int offAt = samples (0.4);
    const int onAt = samples (0.6);
    const int secondImpulse = samples (1.0);
    input.setSample (0, secondImpulse, 1.0f);

    auto on = echoOnly (100.0f, 0.6f);
    auto later = echoOnly (150.0f, 0.0f);
    later.echoOn = false;

    const auto out = render (input, [&] (int start) {
        if (start < offAt)
            return on;
        auto s = later;
        s.echoOn = start >= onAt;
        return s;
    });

    // Repeats were still under way when it went off...
    EXPECT_GT (peak (out, 0, offAt - samples (0.05), offAt), 0.1f);
    // ... and none of them comes back: silence until the new impulse.
    EXPECT_EQ (peak (out, 0, onAt, secondImpulse), 0.0f);
    // The first repeat of the new impulse arrives at the new time, without gliding from the old one.
    const int dry = indexOfPeak (out, 0, secondImpulse, secondImpulse + samples (0.01));
    const int repeat = indexOfPeak (out, 0, dry + 10, out.getNumSamples());
    EXPECT_NEAR (msBetween (dry, repeat), 150.0 + 1.5, 0.1);
}

TEST (SpringReverb, DecayBelowATenthOfASecondActsAsATenth)
{
    const auto input = impulse (impulseAt, samples (0.5));
    const auto tenth = render (input, springOnly (0.1f));

    for (const float shorter : { 0.0f, 0.01f, 0.05f })
        EXPECT_EQ (maxDifference (render (input, springOnly (shorter)), 0, tenth, 0, 0, input.getNumSamples()), 0.0f) << shorter;

    EXPECT_GT (maxDifference (render (input, springOnly (0.3f)), 0, tenth, 0, 0, input.getNumSamples()), 1.0e-4f);
}

TEST (SpringReverb, LongerDecayRingsLonger)
{
    const auto input = impulse (impulseAt, samples (2.0));

    // Energy 1 s after the impulse, relative to the first 100 ms of the tail.
    auto tailRatioDb = [&] (float decay) {
        const auto out = render (input, springOnly (decay));
        return juce::Decibels::gainToDecibels (rms (out, 0, impulseAt + samples (1.0), impulseAt + samples (1.1))
                                                   / rms (out, 0, impulseAt + 1, impulseAt + samples (0.1)), -300.0);
    };

    const double shortTail = tailRatioDb (0.5f);
    const double longTail = tailRatioDb (4.0f);
    EXPECT_LT (shortTail, -60.0); // the loop alone loses 60 dB in half a second
    EXPECT_GT (longTail, shortTail + 25.0);
    EXPECT_TRUE (test::allFinite (render (input, springOnly (6.0f))));
}

TEST (SpringReverb, MixZeroAddsNothing)
{
    FxChain chain;
    chain.prepare (sampleRate, blockSize);
    const auto input = noise (0.5f, samples (0.3));
    auto settings = springOnly (3.0f);
    settings.springMix = 0.0f;
    const auto out = run (chain, input, settings);

    const int latency = chain.getLatencySamples();
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (maxDifference (out, ch, input, ch, 0, input.getNumSamples() - latency, latency), 0.0f);
}

TEST (SpringReverb, SwitchingOffAndOnStartsFromSilence)
{
    auto input = noise (0.5f, samples (1.0));
    input.clear (samples (0.3), input.getNumSamples() - samples (0.3));
    const int offAt = samples (0.35);
    const int onAt = samples (0.5);

    const auto out = render (input, [&] (int start) {
        auto s = springOnly (6.0f);
        s.springOn = start < offAt || start >= onAt;
        return s;
    });

    EXPECT_GT (peak (out, 0, offAt - samples (0.05), offAt), 0.01f);
    EXPECT_EQ (peak (out, 0, onAt, out.getNumSamples()), 0.0f);
}

// Tape hiss goes on the tape while something is recorded and fades with the repeats: a loop of
// high feedback and full degrade hisses under a note, falls silent after it, and the chain then
// counts as quiet (before, the hiss recirculated for ever and the synth could never rest).
TEST (TapeEcho, HissFadesWithTheRepeatsAndTheChainFallsQuiet)
{
    FxChain chain;
    chain.prepare (sampleRate, 512);
    const auto settings = echoOnly (200.0f, 0.5f, 1.0f);
    const auto out = run (chain, impulse (impulseAt, samples (12.0)), settings);

    EXPECT_GT (rms (out, 0, samples (0.30), samples (0.44)), 1.0e-4) << "the tape hisses between the first repeats";
    const float lastSecond = peak (out, 0, samples (11.0), samples (12.0));
    EXPECT_LT (lastSecond, fx::quietFloor);
    EXPECT_TRUE (chain.isQuiet());

    // A fresh note opens the tape again.
    const auto again = run (chain, impulse (0, samples (0.3)), settings);
    EXPECT_GT (rms (again, 0, samples (0.21), samples (0.29)), 1.0e-5);
}
