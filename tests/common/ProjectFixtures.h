#pragma once

// The corpus of saved projects and user presets made by an earlier build (tests/fixtures): what
// users have on disk. Later builds must restore every one of them as it was saved.
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace fixtures
{
    // Parameter ID -> value in the parameter's own units.
    using ParameterValues = std::map<juce::String, double>;

    struct SavedPreset
    {
        juce::File file;
        juce::String name;
        ParameterValues parameters;
    };

    struct SavedProject
    {
        juce::String name;
        juce::String presetName;
        bool presetIsUser = false;
        int editorWidth = 0;
        bool animation = true;
        ParameterValues parameters;
        std::map<juce::String, juce::File> blocks; // "processor", "VST3" or "LV2" -> the saved state
    };

    struct Corpus
    {
        std::vector<SavedPreset> presets;
        std::vector<SavedProject> projects;
    };

    juce::File folder();
    juce::File manifestFile();

    Corpus read();

    // Puts the corpus's user presets into the user preset folder, as the user had them.
    void installPresets (const Corpus& corpus, const juce::File& userFolder);

    juce::MemoryBlock bytesOf (const juce::File& file);

    // A file directly inside a folder, whatever its name (getChildFile takes a leading "~" for home).
    juce::File childOf (const juce::File& folder, const juce::String& fileName);

    // The values of every ranged parameter of a processor, in their own units.
    ParameterValues valuesOf (juce::AudioProcessor& processor);

    // Every parameter of the expected set, at its value: mismatches are listed, one a line.
    juce::StringArray mismatches (const ParameterValues& expected, const ParameterValues& actual);

    // Parameters added after the save: each must come back at its default. Those that do not
    // are listed, one a line.
    juce::StringArray unsavedOffDefault (const ParameterValues& saved, juce::AudioProcessor& processor);

    // The manifest's JSON form of a set of values.
    juce::var toVar (const ParameterValues& values);
    ParameterValues fromVar (const juce::var& object);
}
