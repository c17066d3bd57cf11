// Every factory preset sounds the same at every sample rate a host may run: its phrase rendered at
// 44.1 to 192 kHz measures, against 48 kHz, the same loudness, balance across octave bands, pitch
// track and pitch movement, and loudness over time, within the tolerances below. The latency a
// host compensates is the same number of samples at every rate.
#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "render/SoundFingerprint.h"

namespace
{
    constexpr double referenceRate = 48000.0;
    constexpr double otherRates[] = { 44100.0, 96000.0, 192000.0 };
    constexpr int chainLatency = 38;

    // Counted from the fingerprints, which the fingerprint test keeps in step with the library:
    // a processor made while the tests are listed would start the message thread's machinery
    // before the test program sets it up.
    int numFactoryPresets()
    {
        std::vector<render::FactoryFingerprint> fingerprints;
        render::readFingerprintFile (juce::File (ZORVANE_TESTS_SOURCE_DIR "/presets/data/factory-fingerprints.json"), fingerprints);
        return (int) fingerprints.size();
    }


    // What a listener would call the same sound, a little looser than the fingerprints' own: for
    // what the rates cannot share (filters near the top of the band, a spring's sharp resonances)
    // and for noise, whose every render is another one. Pitch is compared where most of the sound
    // has one clear pitch. Onsets counted in a whole mix of notes, echoes and noise jump by a few
    // where a rise crosses the counting threshold, so the random events' times are checked apart,
    // on each source and effect alone (the tests of the atmosphere, the bleeps and the film).
    render::FingerprintTolerances sameSound()
    {
        render::FingerprintTolerances t;
        t.loudnessDb = 1.0;
        t.bandDb = 2.5;
        t.bandFloorDb = -35.0; // a band this far under the whole is masked by the rest

        t.pitchedShare = 0.2;
        t.pitchedShareForPitch = 0.5;
        t.pitchSpreadShare = 0.2;
        t.compareOnsets = false;
        t.envelopeDb = 2.0;
        return t;
    }
}

class FactoryRates : public ::testing::TestWithParam<int> {};

TEST_P (FactoryRates, soundTheSameAtEveryRate)
{
    const int program = GetParam();
    const auto atReference = render::fingerprintFactoryPreset (program, referenceRate);

    for (const double rate : otherRates)
    {
        SCOPED_TRACE (juce::String (rate / 1000.0, 1) + " kHz");
        const auto moved = render::differences (atReference, render::fingerprintFactoryPreset (program, rate), sameSound());
        EXPECT_TRUE (moved.isEmpty()) << moved.joinIntoString ("\n");
    }
}

TEST (FactoryRates, latencyIsTheSameNumberOfSamplesAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        ZorvaneAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (rate, 512);
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), chainLatency) << rate << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Presets, FactoryRates, ::testing::Range (0, numFactoryPresets()),
                          [] (const auto& info) { return "program" + std::to_string (info.param); });
