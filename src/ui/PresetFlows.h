#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "presets/PresetManager.h"
#include "ui/PromptOverlay.h"

namespace ui
{
    // The save and delete questions and what their answers do to the user presets folder.
    // The poster owns one next to its prompt and calls it from the SAVE button and from a
    // vault card's delete menu.
    class PresetFlows
    {
    public:
        // returnFocus gives the keyboard focus back to the on-screen keyboard after an answer.
        PresetFlows (PromptOverlay& prompt, PresetManager& presets, std::function<void()> returnFocus);

        // Asks for a name and saves the current sound under it as a user preset.
        void savePresetPrompt();

        // Asks whether to move a user preset's file to the trash; factory presets are not asked about.
        void deletePresetPrompt (int presetIndex);

        // Tells the user where the presets folder is, when no file browser could show it.
        void showFolderPrompt (const juce::File& folder);

        // The name the save question suggests for the current preset.
        juce::String suggestedName() const;

    private:
        void answerSave (bool ok, const juce::String& typedName);
        void askToReplace (const juce::String& typedName, const juce::String& replacedName);
        void save (const juce::String& typedName);
        void answerDelete (bool ok, const juce::File& file);
        int findUserPreset (const juce::File& file) const;
        juce::Result deleteUserPreset (const juce::File& file);
        void showFailureLater (const juce::String& title, const juce::String& message);
        void giveFocusBack();

        PromptOverlay& prompt;
        PresetManager& presets;
        std::function<void()> returnFocus;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetFlows)
    };
}
