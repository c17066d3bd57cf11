#include <gtest/gtest.h>

#include "engine/sources/AtmosphereSource.h"
#include "SourceTestRig.h"

using namespace sourcetest;
using P = SmoothedParam::Index;

namespace
{
    // Only the named layer of the atmosphere sounds, at full level.
    void soloLayer (SourceRig& rig, P layer)
    {
        for (const auto index : { P::atmoDrone, P::atmoWind, P::atmoStatic, P::atmoGeiger, P::atmoRadar })
            rig[index] = index == layer ? 1.0f : 0.0f;
    }

    // Clicks are counted where the signal rises above a floor after at least a millisecond below it.
    int countClicks (const std::vector<float>& x, float floor, size_t quietSamples)
    {
        int clicks = 0;
        size_t quiet = quietSamples;
        for (const float v : x)
        {
            if (std::abs (v) > floor)
            {
                clicks += quiet >= quietSamples ? 1 : 0;
                quiet = 0;
            }
            else
            {
                ++quiet;
            }
        }
        return clicks;
    }

    // Start times (s) of windows whose peak jumps well above the previous window's.
    std::vector<double> onsetTimes (const std::vector<float>& peaks, double windowSeconds)
    {
        std::vector<double> times;
        for (size_t w = 0; w < peaks.size(); ++w)
            if (peaks[w] > 1.0e-3f && (w == 0 || peaks[w] > 1.3f * peaks[w - 1]))
                times.push_back ((double) w * windowSeconds);
        return times;
    }
}

TEST (AtmosphereSource, radarPingsEveryPeriodWithAnEchoAfter120ms)
{
    constexpr float noteHz = 500.0f;      // the ping sounds an octave above: 1 kHz
    constexpr size_t pingPeriod = 48;     // samples of the 1 kHz ping at 48 kHz
    constexpr double window = 0.001;
    SourceRig rig;
    soloLayer (rig, P::atmoRadar);
    rig[P::atmoRadarRate] = 0.5f;
    auto atmosphere = startedSource<AtmosphereSource>();
    const auto peaks = windowPeaks (rig.render (atmosphere, noteHz, rig.samples (5.0)), pingPeriod);

    const auto onsets = onsetTimes (peaks, window);
    const std::vector<double> expected { 0.0, 0.12, 2.0, 2.12, 4.0, 4.12 };
    ASSERT_EQ (onsets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (onsets[i], expected[i], 0.0015) << "onset " << i;

    EXPECT_NEAR (peaks[0], 0.6f, 0.003f) << "the first ping sounds at full level from the first sample";

    // The echo adds 0.35 of the ping's starting level on top of the decaying ping.
    const auto echoWindow = (size_t) std::lround (onsets[1] / window);
    const float pingDecayOverTwoWindows = std::exp (-0.002f / 0.18f);
    const float echo = peaks[echoWindow + 1] - peaks[echoWindow - 1] * pingDecayOverTwoWindows;
    EXPECT_NEAR (echo / peaks[0], 0.35f, 0.01f);
}

TEST (AtmosphereSource, restartPingsAtOnceButFreshStartKeepsTheWeather)
{
    SourceRig rig;
    soloLayer (rig, P::atmoRadar);
    rig[P::atmoRadarRate] = 0.5f;
    auto atmosphere = startedSource<AtmosphereSource>();
    rig.render (atmosphere, 500.0f, rig.samples (0.5));

    const float droneSweepBefore = atmosphere.droneSweepPhase;
    const auto generatorBefore = atmosphere.generator;
    atmosphere.restart();
    EXPECT_EQ (atmosphere.droneSweepPhase, droneSweepBefore) << "a restart keeps the drone sweep";
    EXPECT_EQ (atmosphere.generator, generatorBefore) << "a restart draws nothing";

    const auto peaks = windowPeaks (rig.render (atmosphere, 500.0f, rig.samples (0.2)), 48);
    EXPECT_NEAR (peaks[0], 0.6f, 0.003f) << "a ping at the restart";
    EXPECT_EQ (onsetTimes (peaks, 0.001).size(), 2u) << "the ping and its echo";

    // A fresh start draws a new drone sweep position from the running generator.
    atmosphere.start();
    EXPECT_NE (atmosphere.droneSweepPhase, droneSweepBefore);
    EXPECT_NE (atmosphere.generator, generatorBefore);
}

TEST (AtmosphereSource, geigerClicksAverageTheSetRate)
{
    struct Case
    {
        float setRate, sweep;
        bool followsVelocity;
        float velocity, expectedClicksPerSecond;
    };
    const Case cases[] {
        { 4.0f, 0.0f, false, 0.8f, 4.0f },
        { 2.0f, 1.0f, false, 0.8f, 6.0f },  // full sweep triples the rate
        { 2.0f, 0.0f, true, 1.0f, 6.0f },   // following velocity: three times at full velocity
        { 20.0f, 0.0f, true, 0.0f, 2.0f },  // and a tenth at none
        { 4.0f, 0.0f, true, 0.5f, 3.3f },   // 2.9 v^2 + 0.1 in between
    };
    constexpr double seconds = 100.0;

    for (const auto& c : cases)
    {
        SourceRig rig;
        soloLayer (rig, P::atmoGeiger);
        rig[P::atmoGeigerRate] = c.setRate;
        rig.inputs.sweep = c.sweep;
        rig.inputs.velocity = c.velocity;
        rig.settings.geigerFollowsVelocity = c.followsVelocity;
        auto atmosphere = startedSource<AtmosphereSource>();
        const auto out = rig.render (atmosphere, 220.0f, rig.samples (seconds));

        // Clicks closer than about 7 ms merge into one count, a few percent at 6 per second; the
        // count of a Poisson process strays by the square root of the expected count, and four
        // times that is allowed.
        const double measured = countClicks (out, 1.0e-4f, 48) / seconds;
        const double expectedCount = c.expectedClicksPerSecond * seconds;
        const double merged = c.expectedClicksPerSecond * 0.007;
        EXPECT_NEAR (measured / c.expectedClicksPerSecond, 1.0 - merged / 2.0, 4.0 / std::sqrt (expectedCount) + merged / 2.0)

            << "rate " << c.setRate << " sweep " << c.sweep << " velocity " << c.velocity << ": " << measured << " per second";
    }
}

TEST (AtmosphereSource, clicksAreShortNoiseBursts)
{
    SourceRig rig;
    soloLayer (rig, P::atmoGeiger);
    rig[P::atmoGeigerRate] = 1.0f;
    auto atmosphere = startedSource<AtmosphereSource>();
    const auto out = rig.render (atmosphere, 220.0f, rig.samples (20.0));

    // Sounding samples (above -60 dB of a full click) are a tiny fraction of the time, and the
    // loudest is 1.2 (the click's gain on a full-scale noise sample).
    const auto sounding = std::count_if (out.begin(), out.end(), [] (float v) { return std::abs (v) > 1.2e-3f; });
    const double soundingMsPerClick = (double) sounding / 48.0 / (double) countClicks (out, 1.0e-4f, 48);
    EXPECT_LT (soundingMsPerClick, 5.0);
    EXPECT_GT (soundingMsPerClick, 0.5);
    const float loudest = std::abs (*std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
    EXPECT_LE (loudest, 1.2f);
    EXPECT_GT (loudest, 1.0f);
}

TEST (AtmosphereSource, droneAndWindFiltersStayInTheirRanges)
{
    constexpr float noteHz = 100.0f;
    SourceRig rig;
    auto atmosphere = startedSource<AtmosphereSource>();

    float droneLow = 1.0e9f, droneHigh = 0.0f, windLow = 1.0e9f, windHigh = 0.0f;
    rig.render (atmosphere, noteHz, rig.samples (15.0), [&] (int) {
        const float drone = tunedCutoffHz (atmosphere.droneFilter, rig.sampleRate()) / noteHz;
        const float wind = tunedCutoffHz (atmosphere.windFilter, rig.sampleRate());
        droneLow = std::min (droneLow, drone);
        droneHigh = std::max (droneHigh, drone);
        windLow = std::min (windLow, wind);
        windHigh = std::max (windHigh, wind);
    });

    // One 0.07 Hz sweep takes 14.3 s: the drone's low pass visits both ends of 2 to 8 times the note.
    EXPECT_GE (droneLow, 2.0f - 0.01f);
    EXPECT_LT (droneLow, 2.05f);
    EXPECT_LE (droneHigh, 8.0f + 0.01f);
    EXPECT_GT (droneHigh, 7.95f);

    // Gusts wander within 250 to 2000 Hz.
    EXPECT_GE (windLow, 250.0f - 0.5f);
    EXPECT_LE (windHigh, 2000.0f + 0.5f);
    EXPECT_GT (windHigh / windLow, 2.0f);
}

TEST (AtmosphereSource, radioStaticIsHighPassedNoise)
{
    SourceRig rig;
    soloLayer (rig, P::atmoStatic);
    auto atmosphere = startedSource<AtmosphereSource>();
    const auto spectrum = powerSpectrum (rig.render (atmosphere, 220.0f, rig.samples (10.0)));

    // Power per hertz. The 2 kHz one-pole high pass takes the noise's lows down by about 21 dB;
    // the crackles, unfiltered, fill them back up to about 14 dB down.
    const double lows = bandPower (spectrum, 48000.0, 50.0, 250.0) / 200.0;
    const double highs = bandPower (spectrum, 48000.0, 10000.0, 20000.0) / 10000.0;
    EXPECT_LT (10.0 * std::log10 (lows / highs), -10.0);
}

TEST (AtmosphereSource, everyPreparationReplaysTheSameWeather)
{
    SourceRig rig;
    AtmosphereSource atmosphere;
    auto playTwoNotes = [&]
    {
        seedSource (atmosphere, 0x07F6E5D4u, 0);
        atmosphere.start();
        auto first = rig.render (atmosphere, 110.0f, rig.samples (1.5));
        atmosphere.start();
        auto second = rig.render (atmosphere, 110.0f, rig.samples (1.5));
        return std::make_pair (first, second);
    };

    const auto [first, second] = playTwoNotes();
    EXPECT_NE (first, second) << "the generator runs on from note to note";

    const auto [firstAgain, secondAgain] = playTwoNotes();
    EXPECT_EQ (first, firstAgain) << "gusts carried across notes start over with the seed";
    EXPECT_EQ (second, secondAgain);
}

// Voices rendered together in the lanes of a bank (a full bank and a part-filled one) sound
// exactly as each rendered alone: every lane keeps its own state, pitch and velocity.
TEST (AtmosphereSource, aBankOfVoicesSoundsAsEachVoiceAlone)
{
    SourceRig rig;
    rig.settings.geigerFollowsVelocity = true;
    expectBanksSoundAsVoicesAlone<AtmosphereSource> (rig);
}

// Geiger clicks fall at the same times at every sample rate: each waits for its own random draw,
// counted down in time, not sample by sample.
TEST (AtmosphereSource, clicksFallAtTheSameTimesAtEveryRate)
{
    const auto clickTimes = [] (double rate)
    {
        SourceRig rig (rate);
        soloLayer (rig, P::atmoGeiger);
        rig[P::atmoGeigerRate] = 8.0f;
        auto atmosphere = startedSource<AtmosphereSource>();
        return test::burstStartTimes (rig.render (atmosphere, 220.0f, rig.samples (3.0)), rate, 1.0e-4f, 0.008);
    };

    const auto atReference = clickTimes (48000.0);
    ASSERT_GT (atReference.size(), 10u);
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        test::expectSameTimes (atReference, clickTimes (rate), 0.0003);
    }
}
