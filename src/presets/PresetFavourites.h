#pragma once

#include "presets/PresetManager.h"

#include <set>

// The presets the user has starred in the film vault, kept in a small JSON file in the user
// preset folder. A factory preset is known by its name, a user preset by its file's name, so a
// star stays with its preset when the list is rescanned.
class PresetFavourites
{
public:
    explicit PresetFavourites (juce::File storeFile);

    // The store in the user preset folder; its extension keeps it out of the preset scan.
    static juce::File storeIn (const juce::File& userPresetFolder);

    bool contains (const PresetManager::Preset& preset) const;

    // Stars or unstars a preset and writes the store safely; when the write fails, nothing
    // changes and the result says why.
    juce::Result toggle (const PresetManager::Preset& preset);

    // Reads the store again (a missing or unreadable one holds no favourites).
    void reload();

    const juce::File& getFile() const noexcept { return file; }

private:
    static juce::String keyOf (const PresetManager::Preset& preset);

    juce::File file;
    std::set<juce::String> keys;
};

namespace presetsearch
{
    // Text folded for matching: lower case, accents dropped ("Dôôm" reads "doom").
    juce::String fold (const juce::String& text);

    // True when every word of the query appears in the preset's name, category or description,
    // ignoring case and accents. An empty query matches everything.
    bool matches (const PresetManager::Preset& preset, const juce::String& query);
}
