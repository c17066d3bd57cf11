/*
 * Turns the text of a --preset option into a ChosenPreset and applies it. findPreset tries a
 * factory program number first, then a factory preset name ignoring case, then a preset file
 * relative to the working directory. A text made only of digits is therefore always read as a
 * number. A factory choice keeps its index, which applyPreset loads through the manager; a file
 * choice carries the parsed preset with index -1. The factory presets are the first
 * getNumFactoryPresets entries of getPresets.
 */
#include "render/PresetChoice.h"

namespace render
{
    namespace
    {
        bool isProgramNumber (const juce::String& text)
        {
            // Digits only, so "-1" and "+3" are not program numbers and fall through to the name
            // and file checks.
            return text.isNotEmpty() && text.containsOnly ("0123456789");
        }

        int findFactoryName (const PresetManager& manager, const juce::String& name)
        {
            const auto& presets = manager.getPresets();
            // Searches only the factory part of the list, and the first match ignoring case wins.
            for (int i = 0; i < manager.getNumFactoryPresets(); ++i)
                if (presets[(size_t) i].name.equalsIgnoreCase (name))
                    return i;
            return -1;
        }

        bool looksLikeFile (const juce::String& text)
        {
            // Anything ending in .json or holding a slash counts as a file even when it does not
            // exist, so readPresetFile reports why instead of "unknown preset".
            return text.endsWithIgnoreCase (".json") || text.containsChar ('/')
                   || juce::File::getCurrentWorkingDirectory().getChildFile (text).existsAsFile();
        }

        juce::Result readPresetFile (const juce::File& file, ChosenPreset& chosen)
        {
            const auto fail = [&file] (const juce::String& why)
            {
                return juce::Result::fail ("cannot read preset file '" + file.getFullPathName() + "': " + why);
            };

            if (! file.existsAsFile())
                return fail (file.isDirectory() ? "it is a folder" : "no such file");
            // Oversized files are refused before any of their contents is read into a string.
            if (file.getSize() > PresetManager::maximumPresetFileSize)
                return fail ("it is too large to be a preset");

            juce::FileInputStream stream (file);
            if (! stream.openedOk())
                return fail (stream.getStatus().getErrorMessage().isNotEmpty() ? stream.getStatus().getErrorMessage() : "cannot open it");

            // Only the first line of a parse error is kept, so the failure message stays a single
            // line.
            const auto parsed = PresetManager::parsePreset (stream.readEntireStreamAsString(), chosen.preset);
            if (parsed.failed())
                return fail (parsed.getErrorMessage().upToFirstOccurrenceOf ("\n", false, false));

            // Marking the preset as non-factory, tied to its file, with index -1 sends applyPreset
            // to applyParameters.
            chosen.preset.isFactory = false;
            chosen.preset.file = file;
            chosen.factoryIndex = -1;
            return juce::Result::ok();
        }
    }

    juce::Result findPreset (const PresetManager& manager, const juce::String& text, ChosenPreset& chosen)
    {
        const auto trimmed = text.trim();
        const int count = manager.getNumFactoryPresets();

        if (isProgramNumber (trimmed))
        {
            // A number longer than six digits is refused before conversion, so getIntValue never
            // sees a huge value. Leading zeros count toward the six, so "0000005" is refused.
            const int number = trimmed.length() <= 6 ? trimmed.getIntValue() : -1;
            if (number < 0 || number >= count)
                return juce::Result::fail ("no factory preset number " + trimmed + " (the numbers run from 0 to " + juce::String (count - 1) + ")");
            // The preset is copied out of the manager's list together with its program number.
            chosen = { manager.getPresets()[(size_t) number], number };
            return juce::Result::ok();
        }

        if (const int index = findFactoryName (manager, trimmed); index >= 0)
        {
            chosen = { manager.getPresets()[(size_t) index], index };
            return juce::Result::ok();
        }

        if (looksLikeFile (trimmed))
            return readPresetFile (juce::File::getCurrentWorkingDirectory().getChildFile (trimmed), chosen);

        return juce::Result::fail ("unknown preset '" + trimmed + "' (see --list-presets)");
    }

    void applyPreset (PresetManager& manager, const ChosenPreset& chosen)
    {
        // A factory preset is loaded by index, which also makes it the current one; a file preset
        // only sets the parameters.
        if (chosen.factoryIndex >= 0)
            manager.loadPreset (chosen.factoryIndex);
        else
            manager.applyParameters (chosen.preset);
    }

    juce::String presetListing (const PresetManager& manager)
    {
        juce::String text;
        const auto& presets = manager.getPresets();
        for (int i = 0; i < manager.getNumFactoryPresets(); ++i)
            text << i << "\t" << presets[(size_t) i].name << "\t" << presets[(size_t) i].category << "\n";
        return text;
    }
}
