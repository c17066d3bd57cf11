/*
 * Tests the effects chain end to end, using the helpers from FxTestSupport. Each test prepares a
 * chain (directly or through render), feeds it generated noise or sine in host-sized blocks, and
 * compares the output with the input shifted by the chain's reported latency, or with another
 * render. That latency is checked against a JUCE 4x half-band equiripple oversampler built the
 * same way, so every alignment check below rests on a known number. Further tests cover device
 * fades, parameters moved while a device is off, repeatability after prepare, allocation-free
 * processing, and bounded output under extreme or broken settings.
 */
#include "FxTestSupport.h"

#include "common/AllocationCounter.h"
#include "common/TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

using namespace fxtest;

namespace
{
    // Builds the reference: two channels, two half-band stages (factor 2^2 = 4), equiripple FIR,
    // normal quality, integer latency. It is prepared with the same maximum block size the chain
    // gets, and its latency is rounded to whole samples.
    int oversamplerLatency (int maximumBlockSize)
    {
        juce::dsp::Oversampling<float> reference (2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, false, true);
        reference.initProcessing ((size_t) maximumBlockSize);
        return juce::roundToInt (reference.getLatencyInSamples());
    }
}

TEST (FxChain, ReportsTheOversamplersLatencyAtEveryRate)
{
    FxChain chain;
    // The same chain is re-prepared at each rate while the expected value stays fixed, so the
    // latency in samples must not depend on the rate.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        chain.prepare (rate, 512);
        EXPECT_EQ (chain.getLatencySamples(), oversamplerLatency (512)) << rate;
        EXPECT_GT (chain.getLatencySamples(), 0) << rate;
    }
}

TEST (FxChain, ProcessorReportsTheChainsLatencyToTheHost)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        const auto processor = test::makePreparedProcessor (rate, 256);
        // The processor must pass the chain's latency to the host unchanged at each rate.
        EXPECT_EQ (processor->getLatencySamples(), oversamplerLatency (256)) << rate;
    }
}

TEST (FxChain, AllOffDelaysByExactlyTheLatency)
{
    // Host blocks larger than the prepared size are split, odd sizes included.
    struct Case { int preparedSize, hostBlock; };
    // With 64 prepared and 1000 per host block, the chain must split each call into 15 slices of
    // 64 and one of 40. The 8/37 case leaves an odd remainder of 5 in every call.
    for (const auto c : { Case { 256, 256 }, Case { 64, 1000 }, Case { 8, 37 } })
    {
        FxChain chain;
        chain.prepare (sampleRate, c.preparedSize);
        const int latency = chain.getLatencySamples();

        const auto input = noise (0.5f, 4000);
        const auto out = run (chain, input, allOff(), c.hostBlock);

        for (int ch = 0; ch < 2; ++ch)
        {
            // The first latency samples must be exact zeros, the oversampler's silent history.
            EXPECT_EQ (peak (out, ch, 0, latency), 0.0f);
            // Comparing out[i + latency] with input[i] up to 4000 - latency keeps the shifted read
            // in range. Exact equality means all-off is a pure delay.
            EXPECT_EQ (maxDifference (out, ch, input, ch, 0, 4000 - latency, latency), 0.0f) << c.hostBlock;
        }
    }
}

TEST (FxChain, EmptyOrUnpreparedBuffersAreLeftAlone)
{
    // Never prepared, or prepared with a rate nothing can be tuned to: the audio passes.
    FxChain unprepared, badRate;
    // A chain prepared at rate zero must behave like one never prepared.
    badRate.prepare (0.0, 512);
    const auto input = noise (0.5f, 64);
    for (auto* chain : { &unprepared, &badRate })
    {
        const auto out = run (*chain, input, allOn());
        EXPECT_EQ (maxDifference (out, 0, input, 0, 0, 64), 0.0f);
        // Neither chain may report latency, since no delay is applied to the passed audio.
        EXPECT_EQ (chain->getLatencySamples(), 0);
    }

    FxChain chain;
    chain.prepare (sampleRate, blockSize);
    juce::AudioBuffer<float> noChannels (0, 64), noSamples (2, 0);
    // There are no assertions here: the test passes as long as processing zero channels or zero
    // samples returns.
    chain.process (noChannels, allOn());
    chain.process (noSamples, allOn());
}

TEST (FxChain, MonoBufferComesOutAsTheAverageOfBothWorkChannels)
{
    // Echo and spring treat the channels differently, so left and right differ in a stereo render.
    auto settings = allOn();
    settings.echoMix = 0.6f;
    settings.springMix = 0.5f;

    const auto stereoIn = noise (0.3f, samples (0.6));
    const auto monoIn = noise (0.3f, samples (0.6), 1);
    const auto stereo = render (stereoIn, settings);
    const auto mono = render (monoIn, settings);

    // Guards the mono check below: if the stereo channels matched, their average would prove
    // nothing.
    ASSERT_GT (maxDifference (stereo, 0, stereo, 1, 0, stereo.getNumSamples()), 0.01f);

    float worst = 0.0f;
    // noise uses a fixed seed, so the mono input equals each stereo input channel. The mono output
    // must therefore be the mean of the stereo outputs, sample by sample.
    for (int i = 0; i < mono.getNumSamples(); ++i)
        worst = std::max (worst, std::abs (mono.getSample (0, i) - 0.5f * (stereo.getSample (0, i) + stereo.getSample (1, i))));
    EXPECT_LT (worst, 1.0e-6f);
}

TEST (FxChain, OnlyTheFirstTwoChannelsAreProcessed)
{
    const auto input = noise (0.3f, 2048, 3);
    const auto out = render (input, allOn());

    // A third channel must come back bit-identical, while channel 0 is clearly processed.
    EXPECT_EQ (maxDifference (out, 2, input, 2, 0, 2048), 0.0f);
    EXPECT_GT (maxDifference (out, 0, input, 0, 0, 2048), 0.01f);
}

TEST (FxChain, DeviceOnAtStartFadesInOver20ms)
{
    // Wow at amount 0 is a plain two-sample delay, so the output shows the fade directly.
    auto settings = allOff();
    settings.wowOn = true;
    settings.wowAmount = 0.0f;

    FxChain chain;
    chain.prepare (sampleRate, blockSize);
    const int latency = chain.getLatencySamples();
    const auto input = sine (440.0, 0.5f, samples (0.05));
    const auto out = run (chain, input, settings);

    const int fade = samples (0.020);
    // Starting at n = 2 keeps n - 2 valid. Stopping before samples(0.05) - latency keeps n +
    // latency inside the output.
    for (int n = 2; n < samples (0.05) - latency; ++n)
    {
        const float x = input.getSample (0, n);
        const float delayed = input.getSample (0, n - 2);
        // The fade counts from the chain's own sample n + latency, not from the input index. With
        // fade = 960 samples, the output at chain sample 479 is halfway between dry and delayed
        // (on = 0.5).
        const float on = std::min (1.0f, (float) (n + latency + 1) / (float) fade);
        ASSERT_NEAR (out.getSample (0, n + latency), x + on * (delayed - x), 1.0e-5f) << n;
    }
}

TEST (FxChain, DeviceSwitchedOffFadesOutAndThenPassesAudio)
{
    auto on = allOff();
    on.satOn = true;
    on.satType = fx::Saturation::transistor;
    on.satDrive = 36.0f;
    auto off = on;
    off.satOn = false;

    FxChain chain;
    chain.prepare (sampleRate, blockSize);
    const int latency = chain.getLatencySamples();
    // 20 x 256 = 5120 samples, a block boundary, so the switch lands exactly between two process
    // calls.
    const int switchAt = 20 * blockSize;
    const auto input = sine (200.0, 0.5f, samples (0.2));
    const auto out = run (chain, input, [&] (int start) { return start < switchAt ? on : off; });

    // Flat-topped while on, the plain (delayed) sine once the 20 ms fade is over.
    EXPECT_GT (maxDifference (out, 0, input, 0, switchAt - samples (0.02), switchAt, latency), 0.1f);
    // From 21 ms after the switch (1008 samples) to the end, the output must equal the input
    // delayed by latency, which means no trace of the saturator remains.
    EXPECT_LT (maxDifference (out, 0, input, 0, switchAt + samples (0.021), samples (0.2) - latency, latency), 1.0e-7f);
}

TEST (FxChain, ParameterMovedWhileDeviceIsOffIsAtItsNewValueWhenSwitchedOn)
{
    struct Case
    {
        const char* name;
        std::function<void (FxSettings&, bool)> switchOn;
        std::function<void (FxSettings&)> moveParameter;
    };

    const Case cases[] = {
        { "saturation mix", [] (FxSettings& s, bool on) { s.satOn = on; }, [] (FxSettings& s) { s.satMix = 0.2f; } },
        { "radio low cut", [] (FxSettings& s, bool on) { s.amOn = on; }, [] (FxSettings& s) { s.amLowCut = 900.0f; } },
        { "echo time", [] (FxSettings& s, bool on) { s.echoOn = on; }, [] (FxSettings& s) { s.echoTime = 50.0f; } },
        { "spring mix", [] (FxSettings& s, bool on) { s.springOn = on; }, [] (FxSettings& s) { s.springMix = 0.9f; } },
        { "wow amount", [] (FxSettings& s, bool on) { s.wowOn = on; }, [] (FxSettings& s) { s.wowAmount = 1.0f; } },
        { "film hum", [] (FxSettings& s, bool on) { s.filmOn = on; }, [] (FxSettings& s) { s.filmHum = 1.0f; } },
    };

    // Late enough for the 200 ms wow ramps to finish while the device is still off.
    const int moveAt = samples (0.02);
    // 0.3 s is 14400 samples, well after the move at 960 samples.
    const int switchAt = samples (0.3);
    const auto input = sine (330.0, 0.4f, samples (0.5));

    for (const auto& c : cases)
    {
        // One chain sees the parameter move while the device is off; the other always had the new value.
        auto early = allOff();
        auto before = early;
        c.moveParameter (early);

        // Before moveAt, each block gets offSettings; from moveAt on, it gets the moved settings.
        // The device goes on from switchAt. offSettings is copied into the inner lambda, while
        // early and c are captured by reference and outlive every render.
        auto settingsAt = [&] (const FxSettings& offSettings) {
            return [&, offSettings] (int start) {
                auto s = start < moveAt ? offSettings : early;
                c.switchOn (s, start >= switchAt);
                return s;
            };
        };

        const auto moved = render (input, settingsAt (before));
        const auto always = render (input, settingsAt (early));
        // The control render never moves the parameter, so it shows what the device sounds like at
        // its old value.
        const auto neverMoved = render (input, [&] (int start) { auto s = before; c.switchOn (s, start >= switchAt); return s; });

        // Bit-exact equality means a change made while off leaves no smoothing still running at
        // switch-on.
        EXPECT_EQ (maxDifference (moved, 0, always, 0, 0, input.getNumSamples()), 0.0f) << c.name;
        // Keeps the test meaningful: the moved parameter must be audible after switch-on.
        EXPECT_GT (maxDifference (moved, 0, neverMoved, 0, switchAt, input.getNumSamples()), 1.0e-3f) << c.name;
    }
}

// Full crackle, degrade and heavy wow exercise the random and modulated parts, so prepare must
// restart all of that state from the same point.
TEST (FxChain, RenderRepeatsExactlyAfterEveryPreparation)
{
    auto settings = allOn();
    settings.filmCrackle = 1.0f;
    settings.echoDegrade = 1.0f;
    settings.wowAmount = 0.7f;
    const auto input = noise (0.2f, samples (1.5));

    FxChain chain;
    chain.prepare (sampleRate, blockSize);
    const auto first = run (chain, input, settings);
    // The second prepare happens on the chain that has already run, so any state left from the
    // first render would show as a difference.
    chain.prepare (sampleRate, blockSize);
    const auto second = run (chain, input, settings);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (maxDifference (first, ch, second, ch, 0, input.getNumSamples()), 0.0f);
}

TEST (FxChain, ProcessAllocatesNothingWithEveryDeviceOn)
{
    FxChain chain;
    chain.prepare (sampleRate, 512);
    juce::AudioBuffer<float> stereo (2, 512), mono (1, 300), oversized (2, 1500);
    auto settings = allOn();

    // Only allocations made after this point are counted, so buffer construction and prepare above
    // are excluded.
    test::ScopedAllocationCounter counter;
    for (int block = 0; block < 200; ++block)
    {
        // Devices go on and off too, so the idle paths (and the echo and spring erasing) run.
        const bool on = (block / 40) % 2 == 0;
        settings.echoOn = settings.springOn = settings.satOn = on;
        stereo.clear();
        stereo.setSample (0, 0, 0.5f);
        chain.process (stereo, settings);
        chain.process (mono, settings);
        // 1500 samples exceed the prepared 512, so the chain's internal splitting must also avoid
        // allocating.
        chain.process (oversized, settings);
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (FxChain, ExtremeAndBrokenSettingsStayFiniteAndBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    auto loudest = allOn();
    loudest.satDrive = 36.0f;
    // A satType given as a plain number: 1 here, and 7 in the broken settings.
    loudest.satType = 1;
    loudest.amHonk = 1.0f;
    loudest.echoFeedback = 0.95f;
    loudest.echoDegrade = 1.0f;
    loudest.echoMix = 1.0f;
    loudest.springDecay = 6.0f;
    loudest.springBoing = 1.0f;
    loudest.springMix = 1.0f;
    loudest.wowAmount = 1.0f;
    loudest.wowSpeed = 0.25f;
    loudest.filmCrackle = loudest.filmHum = loudest.filmHiss = 1.0f;

    auto broken = allOn();
    // The broken settings mix NaN, infinities, negative and far out-of-range values in one render.
    broken.satType = 7;
    broken.satDrive = inf;
    broken.satTone = nan;
    broken.amLowCut = -5.0f;
    broken.amHighCut = nan;
    broken.echoTime = 1.0e9f;
    broken.echoFeedback = 3.0f;
    broken.springDecay = -inf;
    broken.wowAmount = 40.0f;
    broken.wowSpeed = 0.0f;
    broken.filmHiss = nan;

    for (const auto& settings : { loudest, broken })
    {
        const auto out = render (noise (1.0f, samples (3.0)), settings);
        // Three seconds of full-scale noise must give only finite samples, with the peak below 20.
        EXPECT_TRUE (test::allFinite (out));
        EXPECT_LT (out.getMagnitude (0, out.getNumSamples()), 20.0f);
    }
}
