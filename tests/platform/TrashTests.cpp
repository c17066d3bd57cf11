/*
 * Checks platform::moveFileToTrash against the freedesktop trash layout, with XDG_DATA_HOME
 * pointed at a folder under the home directory so that no real trash is touched. Before each test
 * the fixture saves the variable, points it at xdg-data and wipes that folder. After each test it
 * wipes the folder again and restores or unsets the variable. The tests trash files with awkward
 * and colliding names and check each moved file, its .trashinfo record and the folder's
 * permissions. They then cover the default location, a relative data folder that is ignored, and a
 * trash that cannot be created.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "common/TestHelpers.h"
#include "platform/Trash.h"

namespace
{
    // Every path in these tests is built from this, so all of them follow whatever JUCE reports as
    // the user home directory when called.
    juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

    // Where the trash goes in these tests: inside the private test home, never the real one.
    juce::File dataHome() { return home().getChildFile ("xdg-data"); }
    // The trash root: moved files are read back from its files child and their records from its
    // info child.
    juce::File trashFolder() { return dataHome().getChildFile ("Trash"); }

    class Trash : public ::testing::Test
    {
    protected:
        // The old value is saved before setenv overwrites it (last argument 1 replaces any value),
        // so TearDown can put it back. Deleting the folder first makes each test start with no
        // trash, even if an earlier run left one behind.
        void SetUp() override
        {
            previousDataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
            setenv ("XDG_DATA_HOME", dataHome().getFullPathName().toRawUTF8(), 1);
            dataHome().deleteRecursively();
        }

        void TearDown() override
        {
            dataHome().deleteRecursively();
            // An empty saved value is treated as absent, so a variable that was set to an empty
            // string comes back unset rather than empty.
            if (previousDataHome.isEmpty())
                unsetenv ("XDG_DATA_HOME");
            else
                setenv ("XDG_DATA_HOME", previousDataHome.toRawUTF8(), 1);
        }

        juce::String previousDataHome;
    };
}

TEST_F (Trash, trashFollowsTheFreedesktopLayout)
{
    // The name holds two non-ASCII UTF-8 sequences, a space and a percent sign, so the Path line
    // must percent-encode all three kinds; the expected encoded text further down is this same
    // name.
    const auto oddName = juce::String::fromUTF8 ("\xc3\x9c" "n" "\xc3\xaf" "code 100%.json");
    // The two files share a name but live in different folders, so trashing the second collides in
    // files/.
    const auto first = test::writeFile (home().getChildFile ("odd place").getChildFile (oddName), "1");
    const auto second = test::writeFile (home().getChildFile (oddName), "2");

    ASSERT_TRUE (platform::moveFileToTrash (first));
    ASSERT_TRUE (platform::moveFileToTrash (second));
    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (second.exists());

    // The second of the same name gets a name of its own.
    struct Case { juce::File original; juce::String trashedName; const char* content; };
    // The second trashed name puts " 2" before the last extension, so a name ending in "100%.json"
    // becomes one ending in "100% 2.json".
    const Case cases[] = { { first, oddName, "1" }, { second, oddName.upToLastOccurrenceOf (".", false, false) + " 2.json", "2" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.trashedName);
        const auto trashed = trashFolder().getChildFile ("files").getChildFile (c.trashedName);
        ASSERT_TRUE (trashed.existsAsFile());
        EXPECT_EQ (trashed.loadFileAsString(), c.content);

        // The record is named after the trashed file, not the original, so the renamed copy gets a
        // record of its own.
        const auto info = trashFolder().getChildFile ("info").getChildFile (trashed.getFileName() + ".trashinfo");
        ASSERT_TRUE (info.existsAsFile());
        // trimEnd drops the trailing newline, so fromLines yields exactly the three written lines.
        const auto lines = juce::StringArray::fromLines (info.loadFileAsString().trimEnd());
        ASSERT_EQ (lines.size(), 3);
        EXPECT_EQ (lines[0], "[Trash Info]");
        ASSERT_TRUE (lines[1].startsWith ("Path=/"));

        // Percent-encoded: no raw spaces or non-ASCII, and it decodes to where the file was.
        const auto path = lines[1].fromFirstOccurrenceOf ("Path=", false, false);
        EXPECT_FALSE (path.containsChar (' '));
        EXPECT_TRUE (path.contains ("%C3%9Cn%C3%AFcode%20100%25.json")) << path;
        // Decoding must give back the full original path, which checks that the record stores an
        // absolute path and not just the name.
        EXPECT_EQ (juce::URL::removeEscapeChars (path), c.original.getFullPathName());

        // Local time to the second, without a zone.
        ASSERT_TRUE (lines[2].startsWith ("DeletionDate="));
        const auto date = lines[2].fromFirstOccurrenceOf ("=", false, false);
        EXPECT_EQ (date.length(), 19);
        EXPECT_TRUE (date.containsOnly ("0123456789-:T")) << date;
        // The month is read minus one because juce::Time counts months from zero; this constructor
        // builds a local time, which matches a stamp written without a zone.
        const auto when = juce::Time (date.substring (0, 4).getIntValue(), date.substring (5, 7).getIntValue() - 1,
                                      date.substring (8, 10).getIntValue(), date.substring (11, 13).getIntValue(),
                                      date.substring (14, 16).getIntValue(), date.substring (17, 19).getIntValue());
        // A one-minute window allows for a slow run but fails a stamp written in another zone
        // whenever the local offset is a minute or more.
        EXPECT_LT (std::abs ((juce::Time::getCurrentTime() - when).inSeconds()), 60.0) << date;
    }

    // The trash is private to its owner.
    struct stat info {};
    ASSERT_EQ (::stat (trashFolder().getFullPathName().toRawUTF8(), &info), 0);
    // Masking with 0777 drops the file-type bits of st_mode, leaving the permission bits, which
    // must be the owner's alone.
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // Nothing to trash is not a failure.
    EXPECT_TRUE (platform::moveFileToTrash (home().getChildFile ("never there.json")));
}

TEST_F (Trash, trashLivesUnderTheHomeDataFolderByDefault)
{
    // With the variable unset, the trash must go to .local/share/Trash under the home folder;
    // TearDown later sets the variable back as it was.
    unsetenv ("XDG_DATA_HOME");
    const auto file = test::writeFile (home().getChildFile ("plain.json"), "x");
    const auto defaultTrash = home().getChildFile (".local/share/Trash");
    // This folder lies outside dataHome(), so the fixture never removes it; the test clears it
    // before and after each use.
    defaultTrash.deleteRecursively();

    ASSERT_TRUE (platform::moveFileToTrash (file));
    EXPECT_TRUE (defaultTrash.getChildFile ("files/plain.json").existsAsFile());
    EXPECT_TRUE (defaultTrash.getChildFile ("info/plain.json.trashinfo").existsAsFile());
    defaultTrash.deleteRecursively();

    // A relative data folder is not one; the default stands.
    setenv ("XDG_DATA_HOME", "relative/data", 1);
    // The first copy was trashed and the default trash cleared, so writing the file again leaves
    // files/plain.json free for this second move.
    test::writeFile (file, "y");
    ASSERT_TRUE (platform::moveFileToTrash (file));
    EXPECT_TRUE (defaultTrash.getChildFile ("files/plain.json").existsAsFile());
    defaultTrash.deleteRecursively();
}

TEST_F (Trash, aTrashThatCannotBeMadeRefusesAndKeepsTheFile)
{
    const auto file = test::writeFile (home().getChildFile ("keep.json"), "x");
    // A plain file where the data folder should be means no Trash folder can be made beneath it;
    // the call must then fail and leave the source in place.
    test::writeFile (dataHome(), "not a folder");

    EXPECT_FALSE (platform::moveFileToTrash (file));
    EXPECT_TRUE (file.existsAsFile());
}
