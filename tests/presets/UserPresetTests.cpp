#include <gtest/gtest.h>

#include <thread>

#include "common/TestHelpers.h"

namespace
{
    // Every test starts with an empty user folder inside the private test home.
    class UserPresets : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder().deleteRecursively();
            processor = std::make_unique<ZorvaneAudioProcessor>();
        }

        void TearDown() override
        {
            processor.reset();
            folder().deleteRecursively();
        }

        static juce::File folder()
        {
            return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                .getChildFile ("Library/Audio/Presets/Zorvane Audio/Zorvane Zaderav");
        }

        PresetManager& manager() { return processor->getPresetManager(); }

        juce::File writePreset (const juce::String& fileName, const juce::String& name, const juce::String& extra = {})
        {
            return test::writeFile (folder().getChildFile (fileName), "{\"name\": \"" + name + "\"" + extra + "}");
        }

        std::unique_ptr<ZorvaneAudioProcessor> processor;
    };
}

TEST_F (UserPresets, folderLivesUnderTheHomeDirectory)
{
    EXPECT_EQ (manager().getUserPresetFolder(), folder());
    EXPECT_TRUE (folder().getFullPathName().startsWith ("/tmp/zorvane-test-home-"));
    EXPECT_EQ ((int) manager().getPresets().size(), manager().getNumFactoryPresets());
    EXPECT_EQ (manager().getCurrentIndex(), 0);
}

TEST_F (UserPresets, savedPresetReloadsEveryParameter)
{
    juce::Random random (42);
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (random.nextFloat());

    std::vector<float> saved;
    for (auto* p : processor->getParameters())
        saved.push_back (dynamic_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getValue()));

    ASSERT_TRUE (manager().saveUserPreset ("  Night Shift  ").wasOk());
    const auto file = folder().getChildFile ("Night Shift.json");
    ASSERT_TRUE (file.existsAsFile());

    const int index = manager().getCurrentIndex();
    ASSERT_GE (index, manager().getNumFactoryPresets());
    EXPECT_EQ (manager().getPresets()[(size_t) index].name, "Night Shift");
    EXPECT_EQ (processor->getState().state.getProperty ("presetIsUser"), juce::var (true));

    // A fresh instance loads it back to within 0.0001 of every value.
    processor = std::make_unique<ZorvaneAudioProcessor>();
    const int reloaded = manager().findPreset ("Night Shift", true);
    ASSERT_GE (reloaded, 0);
    manager().loadPreset (reloaded);

    int i = 0;
    for (auto* p : processor->getParameters())
    {
        const float now = dynamic_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getValue());
        const float before = saved[(size_t) i];
        if (p->isBoolean()) // a switch is saved as on or off
            EXPECT_EQ (now, before >= 0.5f ? 1.0f : 0.0f) << p->getName (100);
        else
            EXPECT_NEAR (now, before, 1.0e-4f * juce::jmax (1.0f, std::abs (before))) << p->getName (100);
        ++i;
    }
}

TEST_F (UserPresets, documentHasTheWriterLayout)
{
    test::setParameter (*processor, "filterMode", 2.0f);
    test::setParameter (*processor, "echoOn", 1.0f);
    test::setParameter (*processor, "morph", 0.123456f);
    ASSERT_TRUE (manager().saveUserPreset ("Layout").wasOk());

    const auto text = folder().getChildFile ("Layout.json").loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.startsWithChar ((juce::juce_wchar) 0xfeff));

    const auto json = juce::JSON::parse (text);
    const auto keys = json.getDynamicObject()->getProperties();
    const char* order[] = { "name", "category", "author", "description", "format", "version", "parameters" };
    ASSERT_EQ (keys.size(), 7);
    for (int k = 0; k < keys.size(); ++k)
        EXPECT_EQ (keys.getName (k).toString(), order[k]);

    EXPECT_EQ (json["category"], juce::var ("User"));
    EXPECT_EQ (json["format"], juce::var ("Zorvane Zaderav preset"));
    EXPECT_EQ ((int) json["version"], 1);
    EXPECT_EQ (json["author"].toString(), juce::SystemStats::getFullUserName());

    const auto params = json["parameters"];
    EXPECT_EQ (params.getDynamicObject()->getProperties().size(), 89);
    EXPECT_EQ (params.getDynamicObject()->getProperties().getName (0).toString(), "masterLevel");
    EXPECT_EQ (params["filterMode"], juce::var ("High Pass"));
    EXPECT_TRUE (params["echoOn"].isBool());
    EXPECT_TRUE ((bool) params["echoOn"]);
    EXPECT_TRUE (params["polyphony"].isInt());
    EXPECT_DOUBLE_EQ ((double) params["morph"], 0.1235);
}

TEST_F (UserPresets, typedNamesNeverChooseTheFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Lab/Notes: Take 2", "LabNotes Take 2.json" },
        { "../../escape", "....escape.json" },
        { "..", "Untitled.json" },
        { "\\\\/:*?\"<>|", "Untitled.json" },
    };

    for (const auto& [typed, fileName] : cases)
    {
        ASSERT_TRUE (manager().saveUserPreset (typed).wasOk()) << typed;
        const auto file = folder().getChildFile (fileName);
        EXPECT_TRUE (file.existsAsFile()) << typed;
        EXPECT_EQ (file.getParentDirectory(), folder()) << typed;
        EXPECT_EQ (juce::JSON::parse (file.loadFileAsString())["name"], juce::var (typed)) << typed;
    }

    // Nothing was written outside the folder.
    EXPECT_EQ (folder().findChildFiles (juce::File::findFilesAndDirectories, true).size(), 3);

    EXPECT_TRUE (manager().saveUserPreset ("   ").failed());
    EXPECT_EQ (manager().saveUserPreset ("   ").getErrorMessage(), "Please give the preset a name.");
}

TEST_F (UserPresets, unreadableFilesAreSkipped)
{
    writePreset ("b.json", "Good One", ", \"category\": \"\"");
    test::writeFile (folder().getChildFile ("a.json"), "{ not json");
    test::writeFile (folder().getChildFile ("c.json"), "{\"name\": 5}");
    test::writeFile (folder().getChildFile ("notes.txt"), "{\"name\": \"Not a preset file\"}");
    folder().getChildFile ("dir.json").createDirectory();
    writePreset ("sub/deep.json", "Too Deep");

    juce::MemoryBlock binary;
    juce::Random random (7);
    for (int i = 0; i < 4096; ++i)
        binary.append (&i, 1);
    folder().getChildFile ("binary.json").replaceWithData (binary.getData(), binary.getSize());

    juce::FileOutputStream huge (folder().getChildFile ("huge.json"));
    huge.writeText ("{\"name\": \"Huge\", \"description\": \"", false, false, nullptr);
    huge.writeRepeatedByte ('x', (size_t) PresetManager::maximumPresetFileSize);
    huge.writeText ("\"}", false, false, nullptr);
    huge.flush();

    manager().rescanUserPresets();

    const auto& presets = manager().getPresets();
    ASSERT_EQ ((int) presets.size(), manager().getNumFactoryPresets() + 1);
    EXPECT_EQ (presets.back().name, "Good One");
    EXPECT_EQ (presets.back().category, "User");
    EXPECT_FALSE (presets.back().isFactory);
    EXPECT_EQ (presets.back().file, folder().getChildFile ("b.json"));
}

TEST_F (UserPresets, rescanFindsTheCurrentUserPresetAgainByName)
{
    writePreset ("1.json", "B");
    writePreset ("2.json", "B");
    writePreset ("3.json", "C");
    manager().rescanUserPresets();

    const int firstB = manager().findPreset ("B", true);
    manager().setCurrent (firstB);
    manager().rescanUserPresets();
    EXPECT_EQ (manager().getCurrentIndex(), firstB + 1); // the last file of that name wins

    manager().setCurrent (manager().findPreset ("C", true));
    folder().getChildFile ("3.json").deleteFile();
    manager().rescanUserPresets();
    EXPECT_EQ (manager().getCurrentIndex(), 0);
    EXPECT_EQ (processor->getState().state.getProperty ("presetName"), juce::var ("C")); // until the next setCurrent
}

TEST_F (UserPresets, stateNamesUserPresetsAndProgramsStayFactoryOnly)
{
    writePreset ("mine.json", "Mine");
    manager().rescanUserPresets();
    const int mine = manager().findPreset ("Mine", true);
    manager().loadPreset (mine);

    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (mine), "Mine");

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    ZorvaneAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getPresetManager().getCurrentIndex(), mine);

    // The file is gone: the restored instance keeps its index.
    folder().getChildFile ("mine.json").deleteFile();
    ZorvaneAudioProcessor orphan;
    orphan.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (orphan.getPresetManager().getCurrentIndex(), 0);
}

TEST_F (UserPresets, programChangesFromOtherThreadsLoadOnTheMessageThread)
{
    writePreset ("x.json", "X", ", \"parameters\": {\"morph\": 0.25}");
    writePreset ("y.json", "Y", ", \"parameters\": {\"morph\": 0.75}");
    manager().rescanUserPresets();
    const int x = manager().findPreset ("X", true);
    const int y = manager().findPreset ("Y", true);

    std::thread audio ([this, x, y]
    {
        manager().requestProgramChange (x);
        manager().requestProgramChange (y);
    });
    audio.join();

    EXPECT_EQ (manager().getCurrentIndex(), 0); // nothing happens off the message thread
    EXPECT_TRUE (test::pumpUntil ([this, y] { return manager().getCurrentIndex() == y; })); // the later request wins
    EXPECT_FLOAT_EQ (processor->getState().getRawParameterValue ("morph")->load(), 0.75f);
}
