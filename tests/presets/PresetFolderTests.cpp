// Where user presets live, and the move out of the folder earlier versions kept them in.
#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>

#include <map>
#include <thread>

#include "common/TestHelpers.h"
#include "platform/UserFolders.h"
#include "presets/PresetFolder.h"

namespace
{
    using Files = std::map<juce::String, juce::String>; // path inside a folder -> contents

    juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }
    juce::File formerFolder() { return home().getChildFile ("Library/Audio/Presets/Zorvane Audio/Zorvane Zaderav"); }
    juce::File defaultFolder() { return home().getChildFile (".local/share/Zorvane Audio/Zorvane Zaderav/Presets"); }
    juce::File scratch() { return home().getChildFile ("scratch"); }

    void writeAll (const juce::File& folder, const Files& files)
    {
        for (const auto& [path, text] : files)
            test::writeFile (folder.getChildFile (path), text);
    }

    // Every file below a folder with its contents; empty for a missing folder.
    Files readAll (const juce::File& folder)
    {
        Files found;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
            found[f.getRelativePathFrom (folder)] = f.loadFileAsString();
        return found;
    }

    // The private test home holds no old, new or scratch folders between tests, and
    // XDG_DATA_HOME is unset, as it is for most users.
    class PresetFolderMove : public ::testing::Test
    {
    protected:
        void SetUp() override { clean(); }
        void TearDown() override { clean(); }

        static void clean()
        {
            unsetenv ("XDG_DATA_HOME");
            for (const auto* name : { "Library", ".local", "scratch" })
                home().getChildFile (name).deleteRecursively();
        }
    };
}

TEST_F (PresetFolderMove, theFolderFollowsTheXdgDataHome)
{
    const auto absolute = scratch().getChildFile ("data");

    const std::pair<const char*, juce::File> cases[] = {
        { nullptr, defaultFolder() },
        { "", defaultFolder() },
        { "relative/data", defaultFolder() }, // not absolute, so not a data home
        { absolute.getFullPathName().toRawUTF8(), absolute.getChildFile ("Zorvane Audio/Zorvane Zaderav/Presets") },
    };

    for (const auto& [value, expected] : cases)
    {
        SCOPED_TRACE (value == nullptr ? "unset" : value);
        if (value == nullptr)
            unsetenv ("XDG_DATA_HOME");
        else
            setenv ("XDG_DATA_HOME", value, 1);

        EXPECT_EQ (presetfolder::location(), expected);
        // The user's presets and the trash go below the same data folder.
        EXPECT_EQ (presetfolder::location().getParentDirectory().getParentDirectory().getParentDirectory(), platform::dataHome());

        auto processor = std::make_unique<ZorvaneAudioProcessor>();
        EXPECT_EQ (processor->getPresetManager().getUserPresetFolder(), expected);
    }
}

TEST_F (PresetFolderMove, presetsMoveWithTheirBytesAndNameClashesNeverOverwrite)
{
    struct Case
    {
        const char* name;
        Files before, alreadyThere, after;
        Files left; // in the old folder, which stays only when this is not empty
    };

    const Case cases[] = {
        { "plain move",
          { { "Night Shift.json", "{\"name\": \"Night Shift\"}" }, { ".hidden.json", "h" } },
          {},
          { { "Night Shift.json", "{\"name\": \"Night Shift\"}" }, { ".hidden.json", "h" } },
          {} },
        { "other files keep the old folder",
          { { "a.json", "A" }, { "notes.txt", "mine" }, { "sub/c.json", "C" } },
          {},
          { { "a.json", "A" } },
          { { "notes.txt", "mine" }, { "sub/c.json", "C" } } },
        { "name clash",
          { { "same.json", "S" }, { "clash.json", "old" } },
          { { "same.json", "S" }, { "clash.json", "new" }, { "clash 2.json", "other" } },
          // The copy already there stands for the old one; the different one takes the first free name.
          { { "same.json", "S" }, { "clash.json", "new" }, { "clash 2.json", "other" }, { "clash 3.json", "old" } },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clean();
        writeAll (formerFolder(), c.before);
        writeAll (defaultFolder(), c.alreadyThere);

        presetfolder::moveFromFormerLocation();

        EXPECT_EQ (readAll (defaultFolder()), c.after);
        EXPECT_EQ (readAll (formerFolder()), c.left);
        EXPECT_EQ (formerFolder().isDirectory(), ! c.left.empty());
        // The empty folders above it went with it, up to the home folder.
        EXPECT_EQ (home().getChildFile ("Library").exists(), ! c.left.empty());
        EXPECT_TRUE (home().isDirectory());
    }
}

TEST_F (PresetFolderMove, aFailedMoveLeavesThePresetWholeInTheOldFolder)
{
    const auto longName = juce::String::repeatedString ("x", 220) + ".json";
    const Files before { { "short.json", "S" }, { longName, "L" } };

    // A plain file where the new folder's parent should be: nothing can be moved.
    setenv ("XDG_DATA_HOME", scratch().getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    writeAll (formerFolder(), before);
    ASSERT_EQ (readAll (formerFolder()), before);
    test::writeFile (scratch().getChildFile ("data"), "a file");

    presetfolder::moveFromFormerLocation();
    EXPECT_EQ (readAll (formerFolder()), before);
    EXPECT_FALSE (presetfolder::location().exists());

    // A new folder so deep that the long name no longer fits in a path (root may write anywhere,
    // so a length rather than a permission makes the move fail): the short one moves, the long
    // one stays whole, and the old folder with it.
    auto deep = scratch().getChildFile ("deep");
    while (deep.getFullPathName().length() < PATH_MAX - 200)
        deep = deep.getChildFile (juce::String::repeatedString ("d", 100));
    ASSERT_TRUE (deep.createDirectory().wasOk());

    presetfolder::movePresets (formerFolder(), deep);
    EXPECT_EQ (readAll (deep), (Files { { "short.json", "S" } }));
    EXPECT_EQ (readAll (formerFolder()), (Files { { longName, "L" } }));
}

TEST_F (PresetFolderMove, oneFolderUnderTwoNamesLosesNothing)
{
    const Files before { { "a.json", "A" } };
    writeAll (formerFolder(), before);
    defaultFolder().getParentDirectory().createDirectory();
    ASSERT_TRUE (formerFolder().createSymbolicLink (defaultFolder(), false));

    presetfolder::moveFromFormerLocation();
    EXPECT_EQ (readAll (formerFolder()), before);
}

TEST_F (PresetFolderMove, movesAcrossFileSystemsByCopying)
{
    // Hard links cannot cross file systems, so this takes the copying road.
    const juce::File shared ("/dev/shm");
    struct stat a {}, b {};
    if (::stat (shared.getFullPathName().toRawUTF8(), &a) != 0 || ::stat (home().getFullPathName().toRawUTF8(), &b) != 0
        || a.st_dev == b.st_dev || ! shared.hasWriteAccess())
        GTEST_SKIP() << "no second writable file system at /dev/shm";

    const auto target = shared.getNonexistentChildFile ("zorvane-test-presets", {});
    const Files before { { "a.json", juce::String::repeatedString ("0123456789", 20000) }, { "b.json", "B" } };
    writeAll (formerFolder(), before);

    presetfolder::movePresets (formerFolder(), target);
    EXPECT_EQ (readAll (target), before);
    EXPECT_FALSE (formerFolder().exists());
    target.deleteRecursively();
}

TEST_F (PresetFolderMove, twoInstancesMovingAtOnceKeepEveryPresetOnce)
{
    Files before;
    for (int i = 0; i < 200; ++i)
        before["p" + juce::String (i) + ".json"] = "preset " + juce::String (i);
    writeAll (formerFolder(), before);

    std::thread other ([] { presetfolder::moveFromFormerLocation(); });
    presetfolder::moveFromFormerLocation();
    other.join();

    EXPECT_EQ (readAll (defaultFolder()), before);
    EXPECT_FALSE (formerFolder().exists());
}

TEST_F (PresetFolderMove, aPresetLeftInTheOldFolderIsInTheListAndNewOnesSaveToTheNewFolder)
{
    test::writeFile (formerFolder().getChildFile ("Old Reel.json"), "{\"name\": \"Old Reel\"}");

    auto processor = std::make_unique<ZorvaneAudioProcessor>();
    auto& manager = processor->getPresetManager();

    const int found = manager.findPreset ("Old Reel", true);
    ASSERT_GE (found, 0);
    EXPECT_EQ (manager.getPresets()[(size_t) found].file, defaultFolder().getChildFile ("Old Reel.json"));

    ASSERT_TRUE (manager.saveUserPreset ("New Reel").wasOk());
    EXPECT_TRUE (defaultFolder().getChildFile ("New Reel.json").existsAsFile());
    EXPECT_FALSE (formerFolder().exists());
}
