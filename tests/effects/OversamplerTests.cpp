/*
 * Checks that fx::HalfBandOversampler matches JUCE's 4x half-band equiripple oversampler: the same
 * latency, and bit-identical samples through upsampling, a shared nonlinear bend and downsampling,
 * over changing block sizes and a reset. A second test checks that a 1 kHz sine comes back delayed
 * by the reported latency. The class under test works one channel at a time: upsample fills 4n
 * samples reached through oversampled(ch), which can be changed in place before downsample writes
 * n samples back.
 */
#include "FxTestSupport.h"

#include "effects/HalfBandOversampler.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

using namespace fxtest;

namespace
{
    std::unique_ptr<juce::dsp::Oversampling<float>> frameworkOversampler (int maximumBlock)
    {
        // These are the same constructor arguments the chain tests use for their reference
        // latency.
        auto os = std::make_unique<juce::dsp::Oversampling<float>> (2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                                     false, true);
        os->initProcessing ((size_t) maximumBlock);
        return os;
    }

    // Something to do between up and down, so the two directions are both tested: a fixed
    // nonlinear map, the same for both implementations.
    float bend (float x)
    {
        // A cubic applied identically to both oversampled signals, so downsampling is compared on
        // changed content rather than on a plain round trip.
        return x - 0.3f * x * x * x;
    }
}

// The oversampler is a faster arrangement of the framework's normal-quality equiripple 4x
// oversampler, with the same latency and the same samples bit for bit, in both directions,
// across blocks of changing size and after a reset.
TEST (Oversampler, MatchesTheFrameworkOversamplerExactly)
{
    constexpr int maximumBlock = 300;
    auto framework = frameworkOversampler (maximumBlock);
    auto& reference = *framework;
    fx::HalfBandOversampler ours;
    ours.prepare (maximumBlock);

    EXPECT_EQ (ours.getLatencySamples(), juce::roundToInt (reference.getLatencyInSamples()));

    const auto input = noise (0.8f, 6000);
    // No size exceeds maximumBlock. One pass uses 929 samples, so two passes stay well inside the
    // 6000 of input.
    const int blockSizes[] = { 1, 7, 300, 64, 255, 2, 300 };
    int position = 0;
    int mismatches = 0;

    // Position is not rewound for the second pass, which after reset starts on new audio. Any
    // history surviving reset would then show up as mismatches.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const int n : blockSizes)
        {
            juce::AudioBuffer<float> theirs (2, n), mine (2, n);
            for (int ch = 0; ch < 2; ++ch)
            {
                theirs.copyFrom (ch, 0, input, ch, position, n);
                mine.copyFrom (ch, 0, input, ch, position, n);
            }

            juce::dsp::AudioBlock<float> block (theirs);
            // The returned block holds the reference's 4n oversampled samples, so bending it in
            // place changes what processSamplesDown reads.
            auto up = reference.processSamplesUp (block);

            for (int ch = 0; ch < 2; ++ch)
            {
                ours.upsample (ch, mine.getReadPointer (ch), n);
                float* fast = ours.oversampled (ch);

                for (int k = 0; k < 4 * n; ++k)
                {
                    // Mismatches are counted rather than asserted, so one failure does not flood
                    // the log with thousands of lines.
                    mismatches += fast[k] != up.getSample (ch, k) ? 1 : 0;
                    fast[k] = bend (fast[k]);
                    up.setSample (ch, k, bend (up.getSample (ch, k)));
                }
            }

            // Writes back into theirs, which the block refers to.
            reference.processSamplesDown (block);

            for (int ch = 0; ch < 2; ++ch)
            {
                ours.downsample (ch, mine.getWritePointer (ch), n);
                for (int i = 0; i < n; ++i)
                    mismatches += mine.getSample (ch, i) != theirs.getSample (ch, i) ? 1 : 0;
            }

            position += n;
        }

        reference.reset();
        ours.reset();
    }

    EXPECT_EQ (mismatches, 0);
}

TEST (Oversampler, PassesTheBandAndDelaysByItsLatency)
{
    fx::HalfBandOversampler os;
    os.prepare (256);
    const auto input = sine (1000.0, 0.5f, 4096, 1);
    std::vector<float> out (4096);

    for (int start = 0; start < 4096; start += 256)
    {
        os.upsample (0, input.getReadPointer (0) + start, 256);
        os.downsample (0, out.data() + start, 256);
    }

    const int latency = os.getLatencySamples();
    float worst = 0.0f;
    // Skipping the first 1000 samples leaves out the start-up transient. The rest must match the
    // input shifted by the latency, within a tolerance that allows for the filters' passband
    // ripple.
    for (int i = 1000; i < 4096; ++i)
        worst = std::max (worst, std::abs (out[(size_t) i] - input.getSample (0, i - latency)));

    EXPECT_LT (worst, 0.01f);
}
