// User presets saved with an earlier build must load back to every value they were saved with.
#include <gtest/gtest.h>

#include "common/ProjectFixtures.h"
#include "plugin/PluginProcessor.h"

// Installs the saved-preset corpus into a freshly emptied user folder. For each preset it checks
// that the preset is listed under its own file, loads it, and compares every parameter with its
// saved value.
TEST (UserPresetFixtures, everySavedPresetLoadsAsItWasSaved)
{
    const auto corpus = fixtures::read();
    ASSERT_FALSE (corpus.presets.empty()) << fixtures::manifestFile().getFullPathName();

    // A throwaway processor only supplies the folder path. The folder is emptied so that only
    // corpus presets are found.
    const auto userFolder = ZorvaneAudioProcessor().getPresetManager().getUserPresetFolder();
    userFolder.deleteRecursively();
    fixtures::installPresets (corpus, userFolder);

    ZorvaneAudioProcessor processor;
    auto& manager = processor.getPresetManager();

    for (const auto& preset : corpus.presets)
    {
        SCOPED_TRACE (preset.name);
        const int index = manager.findPreset (preset.name, true);
        ASSERT_GE (index, 0);
        EXPECT_EQ (manager.getPresets()[(size_t) index].file.getFileName(), preset.file.getFileName());

        // Loading preset 0 first resets every parameter, so a value the fixture leaves out shows
        // up as off its default instead of carrying over.
        manager.loadPreset (0);
        manager.loadPreset (index);
        const auto wrong = fixtures::mismatches (preset.parameters, fixtures::valuesOf (processor));
        EXPECT_TRUE (wrong.isEmpty()) << wrong.joinIntoString ("\n");
        const auto unsaved = fixtures::unsavedOffDefault (preset.parameters, processor);
        EXPECT_TRUE (unsaved.isEmpty()) << unsaved.joinIntoString ("\n");
    }

    userFolder.deleteRecursively();
}
