#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

class ZorvaneAudioProcessor;

namespace render
{
    // A few figures that tell how a sound sounds: its loudness, the balance of its energy across
    // octave bands, the pitch it plays and how far that pitch moves, its loudness over time and how
    // often it strikes. Small changes of rounding (another processor's SIMD path, another compiler)
    // leave them within the tolerances below; a changed sound does not. Everything is measured on
    // what can be heard, 20 Hz to 20 kHz, taken to the reference rate of 48 kHz first, so renders
    // at any sample rate compare.
    struct SoundFingerprint
    {
        static constexpr int numBands = 8;

        double loudnessDb = 0.0;                  // RMS over both channels, dBFS
        std::array<double, numBands> bandsDb {};  // each band's share of the energy, dB (floor -60)
        double pitchedShare = 0.0;                // share of the sounding windows with a clear pitch
        double pitch = 0.0;                       // their median pitch as a MIDI note number; 0 when unpitched
        double pitchSpread = 0.0;                 // how far their pitch moves: the interquartile range, semitones
        double onsetsPerSecond = 0.0;             // how often the sound strikes: sudden rises of its level

        // The level of each 50 ms window, dB: how the loudness moves over time, and the pitch of
        // each pitch window (a MIDI note number; 0 where none is clear). Not kept in the file.
        std::vector<double> envelopeDb, pitchTrack;
    };

    // The upper edges of the bands in Hz; the last band runs to 20 kHz.
    const std::array<double, SoundFingerprint::numBands - 1>& bandEdgesHz();

    // What can be heard of a render at the reference rate: 20 kHz and below, resampled to 48 kHz.
    juce::AudioBuffer<float> audibleAtReferenceRate (const juce::AudioBuffer<float>& audio, double sampleRate);

    struct FingerprintTolerances
    {
        double loudnessDb = 0.5;
        double bandDb = 1.5;
        double bandFloorDb = -40.0;  // bands quieter than this count as equally quiet
        double pitchedShare = 0.1;
        double pitchSemitones = 0.35;
        double pitchedShareForPitch = 0.25; // the pitch is compared when both sides have this much
        double pitchSpreadSemitones = 0.35; // of the spread, or of the depth of the pitch's movement
        double pitchSpreadShare = 0.0;      // or this share of either, if more

        bool compareOnsets = true;
        double onsetShare = 0.15;           // of the onsets per second...
        double onsetsPerSecond = 0.35;      // ...or this many, if more (two over a phrase)


        double envelopeDb = 1.5;            // the median difference of the windows' levels
        double envelopeFloorDb = -40.0;     // below the loudest window: windows quieter than this are left out
    };

    SoundFingerprint fingerprintOf (const juce::AudioBuffer<float>& audio, double sampleRate);

    // What differs beyond the tolerances, one readable line each; empty when they match.
    juce::StringArray differences (const SoundFingerprint& expected, const SoundFingerprint& actual,
                                   const FingerprintTolerances& tolerances = {});

    // A factory preset's fingerprint: a fresh processor plays the preset's own phrase (at 48 kHz
    // unless said otherwise).
    SoundFingerprint fingerprintFactoryPreset (int programNumber, double sampleRate = 48000.0);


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
