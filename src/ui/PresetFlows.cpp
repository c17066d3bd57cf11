#include "ui/PresetFlows.h"

#include "platform/Trash.h"
#include "ui/Controls.h"

namespace ui
{
namespace
{
    const juce::String& noPresetName = PresetManager::noPresetName;
}

PresetFlows::PresetFlows (PromptOverlay& promptToUse, PresetManager& presetsToUse, std::function<void()> focusKeyboard)
    : prompt (promptToUse), presets (presetsToUse), returnFocus (std::move (focusKeyboard))
{
}

juce::String PresetFlows::suggestedName() const
{
    const int current = presets.getCurrentIndex();
    auto name = presets.isValidIndex (current) ? presets.getPresets()[(size_t) current].name : noPresetName;

    // A user preset keeps its own name, so saving it again overwrites it.
    if (current < presets.getNumFactoryPresets())
        name << " (My Cut)";

    return name;
}

void PresetFlows::savePresetPrompt()
{
    prompt.show ("SAVE THIS FEATURE!", "Name your preset. It's saved to your presets folder (Film Vault > YOURS).",
                 true, suggestedName(), "SAVE",
                 [this] (bool ok, const juce::String& typedName) { answerSave (ok, typedName); });
}

void PresetFlows::answerSave (bool ok, const juce::String& typedName)
{
    if (ok)
    {
        // Another preset in the file this name goes to is replaced only when the user says so.
        if (const auto replaced = presets.presetReplacedBySaving (typedName))
        {
            askToReplace (typedName, *replaced);
            return;
        }

        save (typedName);
    }

    giveFocusBack();
}

void PresetFlows::askToReplace (const juce::String& typedName, const juce::String& replacedName)
{
    prompt.show ("REPLACE " + replacedName.toUpperCase() + "?",
                 "\"" + replacedName + "\" is saved under that name. Saving replaces it.", false, {}, "REPLACE",
                 [this, typedName] (bool ok, const juce::String&)
                 {
                     if (ok)
                         save (typedName);
                     giveFocusBack();
                 });
}

void PresetFlows::save (const juce::String& typedName)
{
    const auto saved = presets.saveUserPreset (typedName);

    if (saved.failed())
        showFailureLater ("COULDN'T SAVE!", saved.getErrorMessage());
}

void PresetFlows::deletePresetPrompt (int presetIndex)
{
    // Factory presets live inside the program; there is no file to move to the trash.
    if (! presets.isValidIndex (presetIndex) || presets.getPresets()[(size_t) presetIndex].isFactory)
        return;

    const auto& preset = presets.getPresets()[(size_t) presetIndex];

    prompt.show ("DELETE THIS FEATURE?", "\"" + preset.name + "\" will be moved to the Trash.", false, {}, "DELETE",
                 [this, file = preset.file] (bool ok, const juce::String&) { answerDelete (ok, file); });
}

void PresetFlows::answerDelete (bool ok, const juce::File& file)
{
    if (ok)
    {
        const auto deleted = deleteUserPreset (file);

        if (deleted.failed())
            showFailureLater ("COULDN'T DELETE!", deleted.getErrorMessage());
    }

    giveFocusBack();
}

int PresetFlows::findUserPreset (const juce::File& file) const
{
    const auto& list = presets.getPresets();

    for (int i = presets.getNumFactoryPresets(); i < (int) list.size(); ++i)
        if (list[(size_t) i].file == file)
            return i;

    return -1;
}

juce::Result PresetFlows::deleteUserPreset (const juce::File& file)
{
    // The question names a file rather than a place in the list: a rescan while it was open
    // may have moved another preset to that place.
    const int index = findUserPreset (file);

    if (index < 0)
        return juce::Result::ok(); // gone already; the vault no longer shows it

    // The question promised the Trash: without one the file stays where it is.
    if (! platform::moveFileToTrash (file))
        return juce::Result::fail ("Couldn't move " + file.getFullPathName() + " to the Trash. The file is kept.");

    // The sound stays as it is; it is simply no longer a saved preset.
    if (index == presets.getCurrentIndex())
        presets.setCurrentIndexDirectly (0);

    presets.rescanUserPresets();
    presets.setCurrent (juce::jmin (presets.getCurrentIndex(), (int) presets.getPresets().size() - 1));

    return juce::Result::ok();
}

void PresetFlows::showFolderPrompt (const juce::File& folder)
{
    prompt.showNotice ("YOUR PRESETS ARE HERE!", folder.getFullPathName(),
                       [this] (bool, const juce::String&) { giveFocusBack(); });
}

void PresetFlows::showFailureLater (const juce::String& failureTitle, const juce::String& failureMessage)
{
    // Opens once the current question has closed; the poster may be gone by then.
    juce::MessageManager::callAsync ([safePrompt = juce::Component::SafePointer<PromptOverlay> (&prompt),
                                      failureTitle, failureMessage, focusKeyboard = returnFocus]
    {
        if (safePrompt != nullptr)
            safePrompt->showNotice (failureTitle, failureMessage,
                                    [focusKeyboard] (bool, const juce::String&) { callIfSet (focusKeyboard); });
    });
}

void PresetFlows::giveFocusBack()
{
    callIfSet (returnFocus);
}
}
