#pragma once

#include "presets/PresetManager.h"

namespace render
{
    // The preset a --preset text names: a factory program number, a factory preset name
    // (ignoring case) or a preset file.
    struct ChosenPreset
    {
        PresetManager::Preset preset;
        int factoryIndex = -1; // -1 for a file
    };

    // Fails with one line for an unknown name or number, or a file that cannot be read as a preset.
    juce::Result findPreset (const PresetManager& manager, const juce::String& text, ChosenPreset& chosen);

    // Sets every parameter as the preset says; a factory preset also becomes the current one.
    void applyPreset (PresetManager& manager, const ChosenPreset& chosen);

    // The factory library, one preset a line: program number, name and category, tab-separated.
    juce::String presetListing (const PresetManager& manager);
}
