#include "FxTestSupport.h"

#include "common/TestHelpers.h"
#include "effects/NoteValues.h"

#include <limits>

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

//==============================================================================
TEST (TapeEchoSync, NoteValuesTakeTheirTimeAtTheTempoAndStayInTheEchosRange)
{
    using fx::notes::echoTimeMs;
    struct Case { const char* note; double bpm; float ms; };
    const Case cases[] = {
        { "1/4", 120.0, 500.0f },   { "1/4", 90.0, 666.667f },  { "1/4", 150.0, 400.0f },
        { "1/8D", 120.0, 375.0f },  { "1/8T", 120.0, 166.667f }, { "1/16", 120.0, 125.0f },
        { "1/32T", 120.0, 41.667f }, { "1/2D", 120.0, 1500.0f }, { "1/1", 120.0, 2000.0f },
        // Longer than the longest echo: half the note, or a quarter, keeps the repeats on the beat.
        { "1/1", 90.0, 1333.333f }, { "1/1D", 120.0, 1500.0f }, { "1/1D", 30.0, 1500.0f },
        // Shorter than the shortest: doubled.
        { "1/32T", 600.0, 16.667f }, { "1/32T", 1000.0, 10.0f },
        // No usable tempo: 120.
        { "1/4", 0.0, 500.0f }, { "1/4", -90.0, 500.0f }, { "1/4", std::numeric_limits<double>::quiet_NaN(), 500.0f },
        { "1/4", std::numeric_limits<double>::infinity(), 500.0f },
    };

    for (const auto& c : cases)
    {
        int index = -1;
        for (int i = 0; i < (int) fx::notes::values.size(); ++i)
            if (juce::String (fx::notes::values[(size_t) i].name) == c.note)
                index = i;
        ASSERT_GE (index, 0) << c.note;

        EXPECT_NEAR (echoTimeMs (index, c.bpm, fx::TapeEcho::shortestTimeMs, fx::TapeEcho::longestTimeMs), c.ms, 0.01)
            << c.note << " at " << c.bpm;
    }

    // Out-of-range indexes are held to the table.
    EXPECT_FLOAT_EQ (echoTimeMs (-3, 120.0, 10.0f, 2000.0f), echoTimeMs (0, 120.0, 10.0f, 2000.0f));
    EXPECT_FLOAT_EQ (echoTimeMs (99, 120.0, 10.0f, 2000.0f), echoTimeMs ((int) fx::notes::values.size() - 1, 120.0, 10.0f, 2000.0f));
}

namespace
{
    FxSettings syncedEcho (float syncedMs, float feedback)
    {
        auto s = echoOnly (380.0f, feedback);
        s.echoSync = true;
        s.echoSyncedTime = syncedMs;
        return s;
    }
}

TEST (TapeEchoSync, BothSidesRepeatOnTheNoteValue)
{
    // The repeats land on the note itself, not the head's gap later, and the right side keeps
    // step with the left instead of lagging more each time round.
    for (const float noteMs : { 250.0f, 500.0f, 666.667f })
    {
        const auto out = render (impulse (impulseAt, samples (2.2)), syncedEcho (noteMs, 0.7f));
        const int dry = dryImpulse (out);

        for (int channel = 0; channel < 2; ++channel)
            for (int k = 1; k <= 3; ++k)
            {
                const int expected = dry + samples (k * noteMs * 0.001);
                const int found = indexOfPeak (out, channel, expected - samples (0.01), expected + samples (0.01));
                EXPECT_NEAR (msBetween (dry, found), k * noteMs, 0.05) << noteMs << " ms, channel " << channel << ", repeat " << k;
            }
    }
}

TEST (TapeEchoSync, SwitchingSyncGlidesLikeTheTimeKnob)
{
    // Sync switched on while a low tone plays through the echo: the delay and the right side's lag
    // glide (the repeats bend in pitch a little) rather than jump, which would click. A jump of a
    // few ms is a large part of this tone's cycle.
    const auto input = sine (20.0, 0.5f, samples (2.0));
    const int switchAt = samples (0.5);
    auto freeTime = echoOnly (380.0f, 0.3f);
    const auto out = render (input, [&] (int start) { return start < switchAt ? freeTime : syncedEcho (500.0f, 0.3f); });

    for (int channel = 0; channel < 2; ++channel)
    {
        float largestStep = 0.0f;
        for (int i = switchAt - samples (0.05); i < switchAt + samples (0.5); ++i)
            largestStep = std::max (largestStep, std::abs (out.getSample (channel, i) - out.getSample (channel, i - 1)));

        // The tone moves at most 0.0013 a sample; dry and repeats together stay far below 0.01.
        EXPECT_LT (largestStep, 0.01f) << "channel " << channel;
    }
}
