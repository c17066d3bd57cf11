// Every factory preset must go on sounding as it did when its fingerprint was taken: an
// optimisation that changes a factory sound fails here. A change that is meant to alter factory
// sounds refreshes the file with `make fingerprints`, and the diff shows which presets moved.
#include <gtest/gtest.h>

#include <cmath>

#include "common/TestHelpers.h"
#include "render/SoundFingerprint.h"

namespace
{
    const juce::File fingerprintFile { ZORVANE_TESTS_SOURCE_DIR "/presets/data/factory-fingerprints.json" };
    constexpr double sampleRate = 48000.0;

    juce::AudioBuffer<float> tone (double hz, float gain, double seconds = 1.0)
    {
        juce::AudioBuffer<float> audio (2, (int) (seconds * sampleRate));
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, i, gain * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
        return audio;
    }

    juce::AudioBuffer<float> noise (float gain)
    {
        juce::AudioBuffer<float> audio (2, (int) sampleRate);
        juce::Random random (3);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, i, gain * (2.0f * random.nextFloat() - 1.0f));
        return audio;
    }
}

TEST (FactoryFingerprints, everyFactoryPresetSoundsAsItsFingerprintSays)
{
    std::vector<render::FactoryFingerprint> expected;
    const auto read = render::readFingerprintFile (fingerprintFile, expected);
    ASSERT_TRUE (read.wasOk()) << read.getErrorMessage();

    const auto actual = render::fingerprintFactoryLibrary();
    ASSERT_EQ (expected.size(), actual.size()) << "the library has another number of presets: run `make fingerprints`";

    for (size_t i = 0; i < actual.size(); ++i)
    {
        SCOPED_TRACE (juce::String (actual[i].programNumber) + " " + actual[i].name);
        EXPECT_EQ (expected[i].name, actual[i].name);

        const auto moved = render::differences (expected[i].fingerprint, actual[i].fingerprint);
        EXPECT_TRUE (moved.isEmpty()) << moved.joinIntoString ("\n")
                                      << "\nIf this change is meant to alter the sound, run `make fingerprints` and review the diff.";
    }
}

TEST (FactoryFingerprints, measureLoudnessBandsAndPitch)
{
    const auto a440 = render::fingerprintOf (tone (440.0, 0.5f), sampleRate);
    EXPECT_NEAR (a440.loudnessDb, 20.0 * std::log10 (0.5 / std::sqrt (2.0)), 0.05);
    EXPECT_NEAR (a440.pitch, 69.0, 0.05);
    EXPECT_GT (a440.pitchedShare, 0.95);
    EXPECT_GT (a440.bandsDb[2], -0.5); // 250 to 500 Hz holds it all
    EXPECT_LT (a440.bandsDb[5], -40.0);

    // A low note is not taken for its octave or its fifth.
    EXPECT_NEAR (render::fingerprintOf (tone (55.0, 0.5f), sampleRate).pitch, 33.0, 0.1);

    const auto hiss = render::fingerprintOf (noise (0.3f), sampleRate);
    EXPECT_LT (hiss.pitchedShare, 0.1);
    EXPECT_GT (hiss.bandsDb[7], hiss.bandsDb[0] + 15.0); // white noise: most energy in the top octave

    // Changes past the tolerances are named; the same sound matches itself.
    EXPECT_TRUE (render::differences (a440, a440).isEmpty());
    const auto louder = render::fingerprintOf (tone (440.0, 0.6f), sampleRate);
    const auto higher = render::fingerprintOf (tone (466.16, 0.5f), sampleRate);
    EXPECT_TRUE (render::differences (a440, louder).joinIntoString ("\n").contains ("loudness dB was"));
    EXPECT_FALSE (render::differences (a440, louder).joinIntoString ("\n").contains ("pitch"));
    EXPECT_TRUE (render::differences (a440, higher).joinIntoString ("\n").contains ("pitch track (median semitones apart) was 0.00, now 1.00"));
    EXPECT_FALSE (render::differences (a440, hiss).isEmpty());
}

// How far the pitch moves, and how often a sound strikes.
TEST (FactoryFingerprints, measurePitchSpreadAndOnsets)
{
    // An octave's trill, a quarter second each: the middle half of the pitches spans the octave.
    juce::AudioBuffer<float> trill (2, (int) (2.0 * sampleRate));
    for (int i = 0; i < trill.getNumSamples(); ++i)
    {
        const double hz = (i / (int) (0.25 * sampleRate)) % 2 == 0 ? 440.0 : 880.0;
        for (int ch = 0; ch < 2; ++ch)
            trill.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
    }
    EXPECT_NEAR (render::fingerprintOf (trill, sampleRate).pitchSpread, 12.0, 0.2);
    EXPECT_NEAR (render::fingerprintOf (tone (440.0, 0.5f), sampleRate).pitchSpread, 0.0, 0.05);

    // Five short bursts a second for two seconds, and a steady tone that strikes once.
    juce::AudioBuffer<float> bursts (2, (int) (2.0 * sampleRate));
    bursts.clear();
    juce::Random random (5);
    for (int burst = 0; burst < 10; ++burst)
        for (int i = 0; i < (int) (0.03 * sampleRate); ++i)
            for (int ch = 0; ch < 2; ++ch)
                bursts.setSample (ch, (int) ((0.05 + 0.2 * burst) * sampleRate) + i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    EXPECT_NEAR (render::fingerprintOf (bursts, sampleRate).onsetsPerSecond, 5.0, 0.01);
    EXPECT_LE (render::fingerprintOf (tone (440.0, 0.5f), sampleRate).onsetsPerSecond, 1.0);
}

TEST (FactoryFingerprints, theFileReadsBackWhatWasWritten)
{
    const std::vector<render::FactoryFingerprint> written {
        { 0, "One", render::fingerprintOf (tone (440.0, 0.5f), sampleRate) },
        { 1, "Two \"quoted\"", render::fingerprintOf (noise (0.1f), sampleRate) },
    };

    const auto file = juce::File::createTempFile (".json");
    ASSERT_TRUE (file.replaceWithText (render::fingerprintFileText (written)));

    std::vector<render::FactoryFingerprint> read;
    ASSERT_TRUE (render::readFingerprintFile (file, read).wasOk());
    ASSERT_EQ (read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i)
    {
        EXPECT_EQ (read[i].programNumber, written[i].programNumber);
        EXPECT_EQ (read[i].name, written[i].name);
        EXPECT_TRUE (render::differences (written[i].fingerprint, read[i].fingerprint).isEmpty());
    }

    ASSERT_TRUE (file.replaceWithText ("{\"presets\": [{\"program\": 0, \"bandsDb\": [1, 2]}]}"));
    EXPECT_TRUE (render::readFingerprintFile (file, read).failed());
    file.deleteFile();
}
