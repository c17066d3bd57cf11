// Projects saved by hosts with an earlier build (the VST3 and LV2 wrappers' state as a host keeps
// it) must come back with every parameter and the current preset. The corpus's writer is kept
// here too; the corpus itself is never rewritten, so old projects stay old.
#include <gtest/gtest.h>

#include "HostSupport.h"
#include "common/ProjectFixtures.h"
#include "common/TestHelpers.h"
#include "plugin/PluginProcessor.h"

namespace
{
    // Keys of the UI settings a project saves next to its parameters.
    const juce::Identifier editorWidth { "editorWidth" };
    const juce::Identifier animation { "animation" };

    // A fresh processor is built only to ask where user presets live. SetUp and TearDown wipe that
    // folder, so presets installed from the corpus cannot leak into other tests.
    juce::File userFolder()
    {
        return ZorvaneAudioProcessor().getPresetManager().getUserPresetFolder();
    }

    // The current preset's name, as the plug-in inside the wrapper saves it now.
    juce::String presetNameSavedBy (const std::string& format, juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        // Takes the processor's own block out of the wrapper's state and reads it as XML; a block
        // that does not parse gives "(no state)", which fails the comparison with the project.
        const auto own = host::ownStateWithin (format, hostState);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
        return xml != nullptr ? xml->getStringAttribute ("presetName") : juce::String ("(no state)");
    }

    class ProjectFixtures : public ::testing::Test
    {
    protected:
        void SetUp() override { userFolder().deleteRecursively(); }
        void TearDown() override { userFolder().deleteRecursively(); }
    };
}

// Loads each saved project into a fresh instance of each format and compares its parameters and
// preset name with those recorded in the manifest.
TEST_F (ProjectFixtures, hostsRestoreEverySavedProject)
{
    const auto corpus = fixtures::read();
    ASSERT_FALSE (corpus.projects.empty()) << fixtures::manifestFile().getFullPathName();
    // User presets go in before any project loads, so a project whose current preset is a user one
    // can find it by name.
    fixtures::installPresets (corpus, userFolder());

    for (const auto& project : corpus.projects)
    {
        for (const auto& format : host::formats())
        {
            SCOPED_TRACE (project.name + " in " + format);
            // Each project carries exactly one saved block per format.
            ASSERT_EQ (project.blocks.count (format), 1u);
            const auto saved = fixtures::bytesOf (project.blocks.at (format));
            ASSERT_GT (saved.getSize(), 0u);

            auto loaded = host::load (format);
            ASSERT_NE (loaded.instance, nullptr) << loaded.error;
            auto& plugin = *loaded.instance;
            plugin.setStateInformation (saved.getData(), (int) saved.getSize());
            // Lets work queued for the message thread land before the state is read back.
            test::pumpMessages (20);

            // What the plug-in holds (the host's own parameter copy may lag behind it).
            const auto restored = host::savedParameterValues (format, plugin);
            // Copied into the fixtures' own value type so that mismatches can compare it.
            const fixtures::ParameterValues restoredValues (restored.begin(), restored.end());
            const auto wrong = fixtures::mismatches (project.parameters, restoredValues);
            EXPECT_TRUE (wrong.isEmpty()) << wrong.joinIntoString ("\n");

            EXPECT_EQ (presetNameSavedBy (format, plugin), project.presetName);
        }
    }
}

//==============================================================================
// Writes the corpus with the build of the day. Run once, by hand, when a new kind of project is
// to be kept; never to "fix" a failing restore:
//   build/tests/zorvane_host_tests --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_writeTheCorpus*'
namespace
{
    struct ProjectRecipe
    {
        const char* name;
        std::function<void (ZorvaneAudioProcessor&)> make;
    };

    // The seed fixes the values, so a given seed moves every parameter the same way each time.
    void setRandomValues (juce::AudioProcessor& processor, int seed)
    {
        juce::Random random (seed);
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (random.nextFloat());
    }

    // The rescan picks up presets saved since the processor was built, such as the corpus presets
    // installed by SetUp's caller.
    int userPreset (ZorvaneAudioProcessor& processor, const juce::String& name)
    {
        auto& manager = processor.getPresetManager();
        manager.rescanUserPresets();
        return manager.findPreset (name, true);
    }

    const juce::String nightShift { "Night Shift" };
    // A user preset name holding a non-ASCII character, written as UTF-8 bytes.
    const juce::String ghost = juce::String::fromUTF8 ("~Geist \xc3\xbc" "ber Mars");

    // One recipe per kind of project kept: a factory preset, an edited factory preset with UI
    // settings changed, a user preset, and a user preset with every parameter moved.
    const ProjectRecipe recipes[] = {
        { "factory-preset", [] (ZorvaneAudioProcessor& p) { p.getPresetManager().loadPreset (1); } },
        { "edited-double-feature", [] (ZorvaneAudioProcessor& p)
          {
              // The edits after loading make the parameters differ from factory preset 48.
              p.getPresetManager().loadPreset (48);
              test::setParameter (p, "morph", 0.8f);
              test::setParameter (p, "filterCutoff", 1234.5f);
              test::setParameter (p, "voiceMode", 1.0f);
              test::setParameter (p, "echoOn", 1.0f);
              p.setUiSetting (editorWidth, 1500);
              p.setUiSetting (animation, false);
          } },
        { "user-preset", [] (ZorvaneAudioProcessor& p)
          {
              p.getPresetManager().loadPreset (userPreset (p, nightShift));
              p.setUiSetting (editorWidth, 800);
          } },
        { "every-parameter-moved", [] (ZorvaneAudioProcessor& p)
          {
              p.getPresetManager().loadPreset (userPreset (p, ghost));
              setRandomValues (p, 99);
          } },
    };

    // Loads a fresh wrapper, puts the processor's own bytes into the wrapper's state with
    // hostStateCarrying, applies that and saves again, so the stored bytes are what the wrapper
    // itself writes. A wrapper that fails to load gives an empty block, which keep then rejects.
    juce::MemoryBlock wrapperState (const std::string& format, const juce::MemoryBlock& own)
    {
        auto loaded = host::load (format);
        if (loaded.instance == nullptr)
            return {};
        juce::MemoryBlock hostState;
        loaded.instance->getStateInformation (hostState);
        const auto carrying = host::hostStateCarrying (format, hostState, own);
        loaded.instance->setStateInformation (carrying.getData(), (int) carrying.getSize());
        test::pumpMessages (20);

        juce::MemoryBlock saved;
        loaded.instance->getStateInformation (saved);
        return saved;
    }

    juce::String fileSafe (const juce::String& name) { return juce::File::createLegalFileName (name); }
}

// Clears the fixtures folder, then writes two user presets, one project file per recipe and
// format, and the manifest that lists them.
TEST_F (ProjectFixtures, DISABLED_writeTheCorpus)
{
    const auto out = fixtures::folder();
    out.deleteRecursively();
    ASSERT_TRUE (out.getChildFile ("presets").createDirectory().wasOk());
    ASSERT_TRUE (out.getChildFile ("projects").createDirectory().wasOk());

    juce::Array<juce::var> presets;
    // Two user presets, each from its own fixed seed.
    for (const auto& [name, seed] : { std::pair<juce::String, int> { nightShift, 42 }, { ghost, 7 } })
    {
        ZorvaneAudioProcessor processor;
        setRandomValues (processor, seed);
        ASSERT_TRUE (processor.getPresetManager().saveUserPreset (name).wasOk());
        const auto file = processor.getPresetManager().fileForPresetName (name);
        const auto kept = fixtures::childOf (out.getChildFile ("presets"), file.getFileName());
        ASSERT_TRUE (file.copyFileTo (kept));

        // The values as the file brings them back (rounded to its decimals).
        ZorvaneAudioProcessor reader;
        // A second processor reads the preset file back, so the manifest records the values as
        // rounded by the file and not as set.
        reader.getPresetManager().loadPreset (reader.getPresetManager().findPreset (name, true));

        // The var takes ownership of the DynamicObject.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("file", kept.getFileName()); // in presets/
        entry->setProperty ("name", name);
        entry->setProperty ("parameters", fixtures::toVar (fixtures::valuesOf (reader)));
        presets.add (juce::var (entry));
    }

    juce::Array<juce::var> projects;
    for (const auto& recipe : recipes)
    {
        ZorvaneAudioProcessor processor;
        recipe.make (processor);

        juce::MemoryBlock own;
        processor.getStateInformation (own);

        auto* blocks = new juce::DynamicObject();
        const auto keep = [&] (const juce::String& kind, const juce::MemoryBlock& bytes)
        {
            // Files are named after the recipe and kind, e.g. "factory-preset.vst3.state" for VST3
            // and "factory-preset.processor.state" for the processor's own bytes; the manifest
            // keeps the path relative to the fixtures folder.
            const auto file = out.getChildFile ("projects").getChildFile (fileSafe (recipe.name) + "." + kind.toLowerCase() + ".state");
            ASSERT_GT (bytes.getSize(), 0u) << kind;
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
            blocks->setProperty (kind, file.getRelativePathFrom (out));
        };
        keep ("processor", own);
        for (const auto& format : host::formats())
            keep (format, wrapperState (format, own));

        const auto& manager = processor.getPresetManager();
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", recipe.name);
        // The name of the preset current after the recipe ran.
        entry->setProperty ("presetName", manager.getPresets()[(size_t) manager.getCurrentIndex()].name);
        // User presets come after the factory ones in the list, so an index at or past the factory
        // count marks a user preset.
        entry->setProperty ("presetIsUser", manager.getCurrentIndex() >= manager.getNumFactoryPresets());
        // 1000 and true are the values recorded when the recipe set no width or animation.
        entry->setProperty ("editorWidth", processor.getUiSetting (editorWidth, 1000));
        entry->setProperty ("animation", processor.getUiSetting (animation, true));
        entry->setProperty ("parameters", fixtures::toVar (fixtures::valuesOf (processor)));
        entry->setProperty ("blocks", juce::var (blocks));
        projects.add (juce::var (entry));
    }

    auto* manifest = new juce::DynamicObject();
    manifest->setProperty ("note", "Projects and user presets as a build of " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d")
                                       + " saved them. Later builds must restore them; never rewrite them to make a test pass.");
    manifest->setProperty ("userPresets", presets);
    manifest->setProperty ("projects", projects);
    ASSERT_TRUE (fixtures::manifestFile().replaceWithText (juce::JSON::toString (juce::var (manifest))));
}
