#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

class ZorvaneAudioProcessor;

namespace render
{
    // A few figures that tell how a sound sounds: its loudness, the balance of its energy across
    // octave bands and the pitch it plays. Small changes of rounding (another processor's SIMD
    // path, another compiler) leave them within the tolerances below; a changed sound does not.
    struct SoundFingerprint
    {
        static constexpr int numBands = 8;

        double loudnessDb = 0.0;                  // RMS over both channels, dBFS
        std::array<double, numBands> bandsDb {};  // each band's share of the energy, dB (floor -60)
        double pitchedShare = 0.0;                // share of the sounding windows with a clear pitch
        double pitch = 0.0;                       // their median pitch as a MIDI note number; 0 when unpitched
    };

    // The upper edges of the bands in Hz; the last band runs to half the sample rate.
    const std::array<double, SoundFingerprint::numBands - 1>& bandEdgesHz();

    struct FingerprintTolerances
    {
        double loudnessDb = 0.5;
        double bandDb = 1.5;
        double bandFloorDb = -40.0;  // bands quieter than this count as equally quiet
        double pitchedShare = 0.1;
        double pitchSemitones = 0.35;
        double pitchedShareForPitch = 0.25; // the pitch is compared when both sides have this much
    };

    SoundFingerprint fingerprintOf (const juce::AudioBuffer<float>& audio, double sampleRate);

    // What differs beyond the tolerances, one readable line each; empty when they match.
    juce::StringArray differences (const SoundFingerprint& expected, const SoundFingerprint& actual,
                                   const FingerprintTolerances& tolerances = {});

    // A factory preset's fingerprint: a fresh processor plays the preset's own phrase.
    SoundFingerprint fingerprintFactoryPreset (int programNumber);

    struct FactoryFingerprint
    {
        int programNumber = 0;
        juce::String name;
        SoundFingerprint fingerprint;
    };

    // Every factory preset's fingerprint, in program order.
    std::vector<FactoryFingerprint> fingerprintFactoryLibrary();

    // The fingerprint file: JSON, one entry per preset.
    juce::String fingerprintFileText (const std::vector<FactoryFingerprint>& fingerprints);
    juce::Result readFingerprintFile (const juce::File& file, std::vector<FactoryFingerprint>& fingerprints);
}
