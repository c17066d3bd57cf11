/*
 * Checks the display widgets against hand-worked numbers: the CRT scope's 20 ms window and rising
 * zero-crossing trigger over a ring of atomic samples, the VU meter's scale and spring-driven
 * needle, and the indicator bulb's level and paint. Rings are filled the way the processor would
 * leave them, and the scope is handed the write index `written % ringSize`, so each test can
 * predict which samples are newest. Paint checks render a component to an image and count pixels
 * of one colour inside a rectangle.
 */
#include <gtest/gtest.h>

#include "ui/Displays.h"
#include "ui/UiTestHelpers.h"

#include <cmath>
#include <memory>

namespace
{
    using Ring = std::array<std::atomic<float>, CrtScope::ringSize>;

    // A ring as the processor leaves it after writing `written` samples of a sine.
    std::unique_ptr<Ring> sineRing (double frequency, double sampleRate, int written, float amplitude = 0.5f)
    {
        // make_unique value-initialises the array, so slots that are never written read 0.
        auto ring = std::make_unique<Ring>();

        // Sample n lands at n % ringSize, so once `written` passes the ring size the older samples
        // are overwritten and the newest one sits just before index written % ringSize.
        for (int n = 0; n < written; ++n)
        {
            // The 0.3 rad phase offset keeps sample 0 off a zero crossing; sineSample repeats the
            // same offset so it can predict what is stored here.
            const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * (double) n / sampleRate;
            (*ring)[(size_t) (n % CrtScope::ringSize)].store (amplitude * (float) std::sin (phase + 0.3));
        }

        return ring;
    }

    // Gives the value sineRing stores for sample n at its default amplitude of 0.5, so a test can
    // check which sample the scope copied last.
    float sineSample (double frequency, double sampleRate, int n)
    {
        return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) n / sampleRate + 0.3);
    }
}

TEST (CrtScope, windowIsTwentyMillisecondsWithinItsLimits)
{
    struct Case { double sampleRate; int samples; };
    // The window is 20 ms of samples: 48000 × 0.02 = 960, 44100 → 882, 96000 → 1920. At 192000
    // this would be 3840 but is capped at 2048, and 1000 Hz would give 20 but is raised to 64.
    // Zero and negative rates are expected to give 960.
    for (const auto& c : { Case { 48000.0, 960 }, Case { 44100.0, 882 }, Case { 192000.0, 2048 },
                           Case { 96000.0, 1920 }, Case { 0.0, 960 }, Case { -5.0, 960 }, Case { 1000.0, 64 } })
        EXPECT_EQ (CrtScope::windowLength (c.sampleRate), c.samples) << c.sampleRate;
}

TEST (CrtScope, triggersOnTheNewestRisingZeroCrossingSoASteadyToneStandsStill)
{
    constexpr double rate = 48000.0, frequency = 440.0;
    CrtScope scope;

    // Each count leaves the write index somewhere else in the ring, so the trigger has to be found
    // from the newest sample rather than from index 0.
    for (const int written : { 10000, 10512, 11024, 12345 })
    {
        SCOPED_TRACE (written);
        const auto ring = sineRing (frequency, rate, written);
        scope.update (ring->data(), written % CrtScope::ringSize, rate);

        const auto& s = scope.getSamples();
        const int start = scope.getStart();
        // 960 is the 20 ms window at 48 kHz.
        EXPECT_EQ (scope.getCount(), 960);

        // Oldest first: the last copied sample is the last one written.
        EXPECT_FLOAT_EQ (s.back(), sineSample (frequency, rate, written - 1));

        // A crossing at `start` needs a sample before it, and the 960-sample window has to fit
        // between `start` and the end of the copy.
        ASSERT_GE (start, 1025);
        ASSERT_LE (start, CrtScope::ringSize - 960);
        // A rising crossing means the sample before is negative and this one is not.
        EXPECT_LT (s[(size_t) start - 1], 0.0f);
        EXPECT_GE (s[(size_t) start], 0.0f);

        // No later crossing still leaves room for a whole window.
        for (int i = start + 1; i <= CrtScope::ringSize - 960; ++i)
            EXPECT_FALSE (s[(size_t) i - 1] < 0.0f && s[(size_t) i] >= 0.0f) << i;

        // The window always opens at the same point of the wave (a 440 Hz step is 0.029 per sample).
        EXPECT_LT (s[(size_t) start], 0.03f);
    }
}

TEST (CrtScope, withoutACrossingShowsTheNewestSamples)
{
    // Every slot holds 0.25, so the signal never crosses zero.
    auto ring = std::make_unique<Ring>();
    for (auto& sample : *ring)
        sample.store (0.25f);

    CrtScope scope;
    scope.update (ring->data(), 100, 192000.0);
    // At 192 kHz the window is the 2048-sample cap, and with no trigger the scope shows the newest
    // 2048 samples, which begin at ringSize − 2048.
    EXPECT_EQ (scope.getStart(), CrtScope::ringSize - 2048);
    EXPECT_EQ (scope.getCount(), 2048);
}

TEST (CrtScope, flickersOnlyWhileAnimated)
{
    const auto ring = sineRing (100.0, 48000.0, 4096);
    CrtScope scope;

    // While animated, brightness jitters inside [0.9, 1]. Over 20 updates at least one must dip
    // below 0.999, and with animation off it must stay at exactly 1.
    bool flickered = false;
    for (int frame = 0; frame < 20; ++frame)
    {
        scope.update (ring->data(), 0, 48000.0);
        EXPECT_GE (scope.getBrightness(), 0.9f);
        EXPECT_LE (scope.getBrightness(), 1.0f);
        flickered = flickered || scope.getBrightness() < 0.999f;
    }
    EXPECT_TRUE (flickered);

    scope.animated = false;
    for (int frame = 0; frame < 5; ++frame)
    {
        scope.update (ring->data(), 0, 48000.0);
        EXPECT_EQ (scope.getBrightness(), 1.0f);
    }
}

TEST (CrtScope, drawsTheTraceInsideItsScreen)
{
    CrtScope scope;
    scope.setSize (194, 118);

    // Before any update the screen is empty: no bright trace pixels.
    const auto isTrace = [] (juce::Colour c) { return c.getGreen() > 150 && c.getGreen() > c.getRed() + 40; };
    // The trace area starts at 18,16 and is 158 × 74 (170 − 12 by 86 − 12).
    const juce::Rectangle<int> traceArea { 18, 16, 170 - 12, 86 - 12 };
    // isTrace needs green above 150 that also beats red by more than 40, so dim or neutral screen
    // pixels are not counted.
    EXPECT_EQ (uitest::countPixels (uitest::paintComponent (scope), traceArea, isTrace), 0);

    // A full-scale sine reaches the edges of the trace area (1.8 x 0.56 clips at the edge).
    const auto ring = sineRing (200.0, 48000.0, 4096, 0.9f);
    scope.update (ring->data(), 0, 48000.0);
    const auto image = uitest::paintComponent (scope);
    EXPECT_GT (uitest::countPixels (image, traceArea, isTrace), 150);
    // The top 3 rows of the trace area must hold a peak, and the top 8 rows of the whole component
    // must hold no trace at all.
    EXPECT_GT (uitest::countPixels (image, traceArea.withHeight (3), isTrace), 0) << "peaks at the top edge";
    EXPECT_EQ (uitest::countPixels (image, { 0, 0, 194, 8 }, isTrace), 0) << "nothing outside the screen";
}

//==============================================================================
TEST (VuMeter, readsMinusFourteenDbfsAsZeroVu)
{
    // −14 dBFS is an RMS of 10^−0.7 ≈ 0.1995. The expected positions fit a scale that is linear in
    // voltage from −20 VU (0.1 of the 0 VU level) to +3 VU (1.413): (1 − 0.1) / (1.413 − 0.1) ≈
    // 0.6857.
    const float rmsAt14 = std::pow (10.0f, -14.0f / 20.0f);
    EXPECT_NEAR (VuMeter::targetPosition (rmsAt14), 0.6857f, 1.0e-4f);
    EXPECT_NEAR (VuMeter::angleOf (VuMeter::targetPosition (rmsAt14)), 0.2786f, 1.0e-4f);

    struct Case { float rms; float position; };
    // Outside the scale the position is held at −0.01567 below and 1.04 above; 0 dBFS would be +14
    // VU, far past the right end.
    for (const auto& c : { Case { 0.0f, -0.01567f },                             // silence rests below -20 VU
                           Case { 1.0e-9f, -0.01567f },                          // -180 dB is floored like silence
                           Case { std::pow (10.0f, -34.0f / 20.0f), 0.0f },      // -20 VU, the left end
                           Case { std::pow (10.0f, -11.0f / 20.0f), 1.0f },      // +3 VU, the right end
                           Case { 1.0f, 1.04f } })                               // far over the top
        EXPECT_NEAR (VuMeter::targetPosition (c.rms), c.position, 1.0e-4f) << c.rms;
}

TEST (VuMeter, needleSettlesAtZeroVuForASteadyTone)
{
    VuMeter meter;
    const float rms = std::pow (10.0f, -14.0f / 20.0f);
    float highest = 0.0f;

    // The needle must end within 0.002 of its target with almost no velocity, overshoot on the
    // way, and never reach 1.06.
    for (int frame = 0; frame < 90; ++frame) // three seconds of 33 ms frames
    {
        meter.update (rms, 0.033f);
        highest = juce::jmax (highest, meter.getPosition());
    }

    EXPECT_NEAR (meter.getPosition(), 0.6857f, 2.0e-3f);
    EXPECT_NEAR (meter.getVelocity(), 0.0f, 1.0e-2f);
    EXPECT_GT (highest, 0.6857f) << "a spring needle overshoots before it settles";
    EXPECT_LT (highest, 1.06f);

    // Ninety frames of silence bring it back to its rest below −20 VU.
    for (int frame = 0; frame < 90; ++frame)
        meter.update (0.0f, 0.033f);
    EXPECT_NEAR (meter.getPosition(), -0.01567f, 2.0e-3f);
}

TEST (VuMeter, staysWithinItsStopsAndSurvivesOddSteps)
{
    VuMeter meter;
    for (int frame = 0; frame < 50; ++frame)
    {
        // Alternating a level far over full scale with silence in 0.2 s steps drives the spring
        // hard. Position must stay within [−0.04, 1.06] and velocity must stay finite.
        meter.update (frame % 2 == 0 ? 10.0f : 0.0f, 0.2f);
        EXPECT_GE (meter.getPosition(), -0.04f);
        EXPECT_LE (meter.getPosition(), 1.06f);
        EXPECT_TRUE (std::isfinite (meter.getVelocity()));
    }

    const float before = meter.getPosition();
    meter.update (0.5f, 0.0f); // a zero step moves nothing
    EXPECT_FLOAT_EQ (meter.getPosition(), before);
}

//==============================================================================
TEST (IndicatorBulb, lightsSteadyWithoutAnimationAndFlickersWithIt)
{
    IndicatorBulb lamp ("DANGER!", theme::colours::blood);
    // A new bulb is dark, and it takes mouse clicks for neither itself nor its children.
    EXPECT_EQ (lamp.getLevel(), 0.0f);
    bool clicksOnLamp = true, clicksOnChildren = true;
    lamp.getInterceptsMouseClicks (clicksOnLamp, clicksOnChildren);
    EXPECT_FALSE (clicksOnLamp || clicksOnChildren);

    // With animation off, lit means exactly full level.
    lamp.animated = false;
    lamp.setLit (true);
    EXPECT_EQ (lamp.getLevel(), 1.0f);

    lamp.animated = true;
    bool flickered = false;
    // Each setLit (true) while animated gives a level in [0.92, 1], and at least one of 40 calls
    // must dip below 0.99.
    for (int frame = 0; frame < 40; ++frame)
    {
        lamp.setLit (true);
        EXPECT_GE (lamp.getLevel(), 0.92f);
        EXPECT_LE (lamp.getLevel(), 1.0f);
        flickered = flickered || lamp.getLevel() < 0.99f;
    }
    EXPECT_TRUE (flickered);

    lamp.setLit (false);
    EXPECT_EQ (lamp.getLevel(), 0.0f);
}

TEST (IndicatorBulb, highlightsItsTapeWhileLit)
{
    IndicatorBulb lamp ("SIGNAL", theme::colours::radioactive);
    lamp.setSize (52, 58);
    lamp.animated = false;

    const auto isAlarm = [] (juce::Colour c) { return uitest::isCloseTo (c, theme::colours::alarm, 10); };
    // The tape is the bottom 13 rows of the 52 × 58 bulb. It shows no alarm colour while unlit and
    // more than 100 such pixels while lit.
    const juce::Rectangle<int> tape { 0, 45, 52, 13 };

    EXPECT_EQ (uitest::countPixels (uitest::paintComponent (lamp), tape, isAlarm), 0);
    lamp.setLit (true);
    EXPECT_GT (uitest::countPixels (uitest::paintComponent (lamp), tape, isAlarm), 100);
}
