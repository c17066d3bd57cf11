// Projects saved with an earlier build (the processor's own state block) must come back with
// every parameter, the current preset and the editor settings.
#include <gtest/gtest.h>

#include "common/ProjectFixtures.h"
#include "plugin/PluginProcessor.h"

TEST (ProjectFixtures, everySavedProjectRestoresAsItWasSaved)
{
    const auto corpus = fixtures::read();
    // An empty corpus fails at once and prints the manifest file's full path, so a fixture folder
    // that is missing or unreadable is easy to find.
    ASSERT_FALSE (corpus.projects.empty()) << fixtures::manifestFile().getFullPathName();

    // A throwaway processor only supplies the user preset folder. The folder is emptied first so
    // that presets left by earlier runs cannot answer a saved preset name, and then the corpus's
    // own presets are installed.
    const auto userFolder = ZorvaneAudioProcessor().getPresetManager().getUserPresetFolder();
    userFolder.deleteRecursively();
    fixtures::installPresets (corpus, userFolder);

    for (const auto& project : corpus.projects)
    {
        SCOPED_TRACE (project.name);
        const auto saved = fixtures::bytesOf (project.blocks.at ("processor"));
        ASSERT_GT (saved.getSize(), 0u);

        // Each project gets a fresh processor, so nothing restored for one project carries into
        // the next.
        ZorvaneAudioProcessor processor;
        processor.setStateInformation (saved.getData(), (int) saved.getSize());

        const auto wrong = fixtures::mismatches (project.parameters, fixtures::valuesOf (processor));
        EXPECT_TRUE (wrong.isEmpty()) << wrong.joinIntoString ("\n");
        const auto unsaved = fixtures::unsavedOffDefault (project.parameters, processor);
        EXPECT_TRUE (unsaved.isEmpty()) << unsaved.joinIntoString ("\n");

        const auto& manager = processor.getPresetManager();
        EXPECT_EQ (manager.getPresets()[(size_t) manager.getCurrentIndex()].name, project.presetName);
        // The current preset counts as a user preset when its index is at or past the number of
        // factory presets.
        EXPECT_EQ (manager.getCurrentIndex() >= manager.getNumFactoryPresets(), project.presetIsUser);
        EXPECT_EQ ((int) processor.getUiSetting ("editorWidth", 1000), project.editorWidth);
        EXPECT_EQ ((bool) processor.getUiSetting ("animation", true), project.animation);
    }

    // Emptying the folder again keeps the installed presets out of later tests.
    userFolder.deleteRecursively();
}
