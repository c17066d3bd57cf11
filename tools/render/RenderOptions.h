#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace render
{
    // One --set ID=VALUE: the value is the text a host user would type.
    struct ParameterAssignment
    {
        juce::String id;
        juce::String valueText;
    };

    struct RenderOptions
    {
        bool showHelp = false;

        juce::File midiFile;       // --midi
        juce::String phraseName;   // --phrase: a named phrase, or "auto"
        std::vector<int> notes;    // --notes
        double lengthSeconds = 2.0;
        bool lengthGiven = false;
        int velocity = 100;

        juce::String presetText;   // --preset: a factory name or number, or a preset file
        bool presetGiven = false;
        bool listPresets = false;  // --list-presets
        std::vector<ParameterAssignment> parameters;
        juce::File tuningFile;     // --tuning: a Scala scale (.scl)
        juce::File mappingFile;    // --mapping: a Scala keyboard mapping (.kbm)

        double sampleRate = 48000.0;
        int blockSize = 512;
        double tailSeconds = 0.0;
        double tempo = 120.0;      // --tempo: what the play head tells a synced echo
        int bits = 24;
        juce::File output;

        juce::File snapshot;       // --snapshot: paint the editor instead of rendering audio
        int snapshotWidth = 0;     // --width; 0 keeps the editor's own width
        int snapshotPage = 0;      // --page: 0 SOUNDS, 1 SHAPE, 2 EFFECTS, 3 THE BOOTH

        juce::File fingerprints;   // --fingerprints: measure every factory preset into this file

        bool usesMidiFile() const { return midiFile != juce::File(); }
        bool usesPhrase() const { return phraseName.isNotEmpty(); }
        bool usesPreset() const { return presetGiven; }
        bool wantsSnapshot() const { return snapshot != juce::File(); }
        bool wantsFingerprints() const { return fingerprints != juce::File(); }
        bool usesTuning() const { return tuningFile != juce::File() || mappingFile != juce::File(); }
    };

    // Parses the arguments (without the program name). On failure the result's message is the
    // one line to show the user.
    juce::Result parseArguments (const juce::StringArray& args, RenderOptions& options);

    // Checks that the parsed options describe one complete render.
    juce::Result validate (const RenderOptions& options);

    // The --help text: every option with an example.
    juce::String helpText();

    // --phrase auto: the phrase the factory library uses for the chosen preset.
    inline constexpr const char* automaticPhrase = "auto";

    inline constexpr double maxRenderSeconds = 3600.0;
    inline constexpr int minSnapshotWidth = 100;
    inline constexpr int maxSnapshotWidth = 4000;
}
