// What hosts do beyond playing notes in steady blocks, met by the processor itself: a reset, and
// blocks cut at any size (the host tests check the same through the built bundles).
#include <gtest/gtest.h>

#include "common/AllocationCounter.h"
#include "common/Takes.h"
#include "common/TestHelpers.h"

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int maxBlock = 4096;

    // "Theremin of Doom" through every effect, with pressure on the filter.
    void loadExpressiveSound (ZorvaneAudioProcessor& p)
    {
        auto& presets = p.getPresetManager();
        presets.loadPreset (presets.findPreset ("Theremin of Doom", false));
        for (const auto* on : { "satOn", "amOn", "echoOn", "springOn", "wowOn" })
            test::setParameter (p, on, 1.0f);
        test::setParameter (p, "aftertouchTarget", 2.0f);
    }

    std::unique_ptr<ZorvaneAudioProcessor> expressiveSound()
    {
        auto p = std::make_unique<ZorvaneAudioProcessor>();
        loadExpressiveSound (*p);
        p->setRateAndBufferSizeDetails (sampleRate, maxBlock);
        p->prepareToPlay (sampleRate, maxBlock);
        return p;
    }
}

// A reset mid-phrase silences the notes and every effect's memory at once and allocates nothing;
// whatever was played before it, the synth then plays on the same (with the sound loaded again,
// for the take automates some of it).
TEST (Reset, silencesEverythingAtOnceAndForgetsWhatCameBefore)
{
    const auto take = test::expressiveTake (sampleRate, true);
    auto p = expressiveSound();
    juce::MidiBuffer none;

    const auto resetAfter = [&] (const test::Take& before)
    {
        test::playTake (*p, before, { 256 }, maxBlock);
        juce::AudioBuffer<float> block (2, 256);
        p->processBlock (block, none);
        EXPECT_GT (block.getRMSLevel (0, 0, 256), 1.0e-4f) << "the echo and the spring ring on after the take";

        loadExpressiveSound (*p);
        {
            test::ScopedAllocationCounter allocations;
            p->reset();
            EXPECT_EQ (allocations.count(), 0u);
        }
    };

    resetAfter (take);
    juce::AudioBuffer<float> silence (2, 512);
    p->processBlock (silence, none);
    EXPECT_EQ (silence.getMagnitude (0, 512), 0.0f);

    resetAfter (take);
    const auto afterOneTake = test::playTake (*p, take, { 256 }, maxBlock);
    resetAfter (test::expressiveTake (sampleRate, false));
    EXPECT_EQ (test::playTake (*p, take, { 256 }, maxBlock), afterOneTake);
}

// The same take at any block size or split gives the same audio, sample by sample within 1e-4 and
// -90 dB in RMS of 512-sample blocks (what is left is rounding in the effects' vectorised loops):
// bends, the mod wheel and pressure glide over time, not over blocks, and host automation lands
// where it is written.
TEST (BlockSizes, theSameTakeSoundsTheSameAtAnyBlockSizeOrSplit)
{
    const auto take = test::expressiveTake (sampleRate, true);
    const auto reference = test::playTake (*expressiveSound(), take, { 512 }, maxBlock);
    ASSERT_GT (test::rms (reference.data(), (int) reference.size()), 0.01);

    for (const auto& lengths : test::blockCuttings())
    {
        const auto difference = test::differenceBetween (test::playTake (*expressiveSound(), take, lengths, maxBlock), reference);
        SCOPED_TRACE ("blocks of " + std::to_string (lengths.front()) + (lengths.size() > 1 ? " and on, at random" : ""));
        EXPECT_LT (difference.largest, 1.0e-4);
        EXPECT_LT (difference.relativeDb, -90.0);
    }
}
