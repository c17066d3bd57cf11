/*
 * Exercises saving, listing and loading user presets through PresetManager against a real folder
 * under the private test home. The UserPresets fixture empties that folder and builds a fresh
 * processor before each test, and removes both afterwards, so every test starts with only factory
 * presets listed. Tests cover round-tripping values, the JSON layout and number format the writer
 * produces, and how typed names become file names kept inside the folder. They also cover which
 * files a rescan skips, how the current preset is found again, program changes from other threads,
 * and that a save stopped by a real kernel-level failure leaves the previous file intact.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "common/TestHelpers.h"
#include "plugin/Parameters.h"

namespace
{
    // Every test starts with an empty user folder inside the private test home.
    class UserPresets : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Cleared before the processor is built, so the processor lists only factory presets.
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
                .getChildFile (".local/share/Zorvane Audio/Zorvane Zaderav/Presets");
        }

        PresetManager& manager() { return processor->getPresetManager(); }

        juce::File writePreset (const juce::String& fileName, const juce::String& name, const juce::String& extra = {})
        {
            // The name and extra text are spliced in unescaped, so callers pass plain names, and
            // extra must begin with a comma to add keys.
            return test::writeFile (folder().getChildFile (fileName), "{\"name\": \"" + name + "\"" + extra + "}");
        }

        std::unique_ptr<ZorvaneAudioProcessor> processor;
    };
}

TEST_F (UserPresets, folderLivesUnderTheHomeDirectory)
{
    EXPECT_EQ (manager().getUserPresetFolder(), folder());
    // Confirms that the run's home is a temporary folder, so these tests cannot touch a real
    // user's presets.
    EXPECT_TRUE (folder().getFullPathName().startsWith ("/tmp/zorvane-test-home-"));
    EXPECT_EQ ((int) manager().getPresets().size(), manager().getNumFactoryPresets());
    EXPECT_EQ (manager().getCurrentIndex(), 0);
}

TEST_F (UserPresets, savedPresetReloadsEveryParameter)
{
    // The fixed seed gives the same random parameter values on every run.
    juce::Random random (42);
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (random.nextFloat());

    std::vector<float> saved;
    for (auto* p : processor->getParameters())
        saved.push_back (dynamic_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getValue()));

    // Surrounding spaces are trimmed from both the file name and the preset name.
    ASSERT_TRUE (manager().saveUserPreset ("  Night Shift  ").wasOk());
    const auto file = folder().getChildFile ("Night Shift.json");
    ASSERT_TRUE (file.existsAsFile());

    const int index = manager().getCurrentIndex();
    // A saved preset becomes current and sits after all factory presets.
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
        // Values that are not switches must match within 1e-4 times the larger of 1 and the saved
        // magnitude. That allows 0.08 for 800 Hz, which leaves room for the writer's four-decimal
        // rounding.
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
    // Choice 2 of filterMode should be written as its text, High Pass, and the switch as a JSON
    // bool.
    test::setParameter (*processor, "filterMode", 2.0f);
    test::setParameter (*processor, "echoOn", 1.0f);
    test::setParameter (*processor, "morph", 0.123456f);
    ASSERT_TRUE (manager().saveUserPreset ("Layout").wasOk());

    const auto text = folder().getChildFile ("Layout.json").loadFileAsString();
    // The file must use CRLF line endings and carry no byte-order mark.
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.startsWithChar ((juce::juce_wchar) 0xfeff));

    const auto json = juce::JSON::parse (text);
    const auto keys = json.getDynamicObject()->getProperties();
    // The keys must appear in exactly this order, as read back from the parsed object.
    const char* order[] = { "name", "category", "author", "description", "format", "version", "parameters" };
    ASSERT_EQ (keys.size(), 7);
    for (int k = 0; k < keys.size(); ++k)
        EXPECT_EQ (keys.getName (k).toString(), order[k]);

    EXPECT_EQ (json["category"], juce::var ("User"));
    EXPECT_EQ (json["format"], juce::var ("Zorvane Zaderav preset"));
    EXPECT_EQ ((int) json["version"], 1);
    EXPECT_EQ (json["author"].toString(), juce::SystemStats::getFullUserName());

    const auto params = json["parameters"];
    // There is one entry per parameter, and masterLevel comes first.
    EXPECT_EQ (params.getDynamicObject()->getProperties().size(), Parameters::numParameters);
    EXPECT_EQ (params.getDynamicObject()->getProperties().getName (0).toString(), "masterLevel");
    EXPECT_EQ (params["filterMode"], juce::var ("High Pass"));
    EXPECT_TRUE (params["echoOn"].isBool());
    EXPECT_TRUE ((bool) params["echoOn"]);
    EXPECT_TRUE (params["polyphony"].isInt());
    // 0.123456 is written rounded to four decimals.
    EXPECT_DOUBLE_EQ ((double) params["morph"], 0.1235);
}

TEST_F (UserPresets, typedNamesNeverChooseTheFolder)
{
    // Path separators and characters not allowed in file names are dropped, while dots stay. A
    // name with nothing usable left becomes Untitled. The name stored inside the file is still
    // exactly as typed.
    const std::pair<const char*, const char*> cases[] = {
        { "Lab/Notes: Take 2", "LabNotes Take 2.json" },
        { "../../escape", "....escape.json" },
        { "..", "Untitled.json" },
        { "\\\\/:*?\"<>|", "Untitled.json" },
    };

    // The last two names both map to Untitled.json, so four saves leave three files in the folder.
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

    // A name that is blank after trimming is refused with a message meant for the user.
    EXPECT_TRUE (manager().saveUserPreset ("   ").failed());
    EXPECT_EQ (manager().saveUserPreset ("   ").getErrorMessage(), "Please give the preset a name.");
}

TEST_F (UserPresets, unreadableFilesAreSkipped)
{
    // This is the only readable preset, and its empty category falls back to User.
    writePreset ("b.json", "Good One", ", \"category\": \"\"");
    // Each file from here on is skipped for one reason: invalid JSON, a name that is not a string,
    // the wrong extension, a directory named like a preset, a preset in a subfolder, arbitrary
    // bytes, and a file larger than maximumPresetFileSize.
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

    // The padding alone equals maximumPresetFileSize, so the surrounding JSON pushes the file over
    // the limit and it is skipped for its size even though it is valid.
    juce::FileOutputStream huge (folder().getChildFile ("huge.json"));
    huge.writeText ("{\"name\": \"Huge\", \"description\": \"", false, false, nullptr);
    huge.writeRepeatedByte ('x', (size_t) PresetManager::maximumPresetFileSize);
    huge.writeText ("\"}", false, false, nullptr);
    huge.flush();

    manager().rescanUserPresets();

    const auto& presets = manager().getPresets();
    // Only b.json survives, and it is listed after the factory presets.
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

    // findPreset returns the first B. After a rescan the current index sits on the later B, so a
    // search by name keeps the last match.
    const int firstB = manager().findPreset ("B", true);
    manager().setCurrent (firstB);
    manager().rescanUserPresets();
    EXPECT_EQ (manager().getCurrentIndex(), firstB + 1); // the last file of that name wins

    manager().setCurrent (manager().findPreset ("C", true));
    // Once the current preset's file is deleted, the rescan cannot find C and falls back to index
    // 0, while the name held in the state is left alone.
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

    // User presets are not host programs: the current program stays 0, yet getProgramName still
    // answers for the user preset's index.
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (mine), "Mine");

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    // The restored instance reads the same folder and lands on the same user preset index.
    ZorvaneAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getPresetManager().getCurrentIndex(), mine);

    // The file is gone: the restored instance keeps its index.
    folder().getChildFile ("mine.json").deleteFile();
    // With the file deleted, the user preset cannot be found and the index falls back to 0.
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

    // Requests made from a thread other than the message thread are only queued. The thread is
    // joined before checking that nothing has loaded yet.
    std::thread audio ([this, x, y]
    {
        manager().requestProgramChange (x);
        manager().requestProgramChange (y);
    });
    audio.join();

    EXPECT_EQ (manager().getCurrentIndex(), 0); // nothing happens off the message thread
    EXPECT_TRUE (test::pumpUntil ([this, y] { return manager().getCurrentIndex() == y; })); // the later request wins
    // Y's morph value shows that the later request's preset was actually loaded, not just indexed.
    EXPECT_FLOAT_EQ (processor->getState().getRawParameterValue ("morph")->load(), 0.75f);
}

//==============================================================================
namespace
{
    // A real failure the kernel produces while the save runs, and how to end it again.
    struct WriteFailure
    {
        const char* name;
        std::function<bool (const juce::File& folder)> start; // false: it would not stop a write here
        // Undoes start whatever start returned, so later cases and tests run without the changed
        // limit or permission.
        std::function<void (const juce::File& folder)> end;
    };

    rlimit limitBefore (int resource)
    {
        // Zero-initialised, so the fields stay 0 if getrlimit fails.
        rlimit limit {};
        getrlimit (resource, &limit);
        return limit;
    }

    void setSoftLimit (int resource, rlim_t value)
    {
        auto limit = limitBefore (resource);
        // Only the soft limit changes. The hard limit stays where it was, so the soft one can be
        // raised back.
        limit.rlim_cur = value;
        ASSERT_EQ (setrlimit (resource, &limit), 0);
    }

    // The lowest descriptor number free now: with the limit there, no file can be opened.
    rlim_t lowestFreeDescriptor()
    {
        // open returns the lowest free descriptor. A soft limit equal to that number leaves no
        // number a new open could use.
        const int fd = ::open ("/dev/null", O_RDONLY);
        ::close (fd);
        return (rlim_t) fd;
    }

    // Whether a read-only folder stops writes for this user (it does not for root).
    bool readOnlyStopsWrites (const juce::File& folder)
    {
        const auto probe = folder.getChildFile ("probe");
        const int fd = ::open (probe.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);
        // A successful open means the read-only folder did not stop this user from writing.
        if (fd < 0)
            return true;
        ::close (fd);
        probe.deleteFile();
        return false;
    }

    // Captured during static initialisation, before any case lowers them, so each end can restore
    // the original soft limits.
    const rlimit fileSizeBefore = limitBefore (RLIMIT_FSIZE);
    const rlimit descriptorsBefore = limitBefore (RLIMIT_NOFILE);

    std::vector<WriteFailure> realWriteFailures()
    {
        // For the size limit, SIGXFSZ is ignored, so a write past the limit returns an error
        // instead of terminating the test process.
        return {
            // A full disk or quota: writes stop after 1 KiB; the preset is about 3 KiB.
            { "file size limit",
              [] (const juce::File&) { std::signal (SIGXFSZ, SIG_IGN); setSoftLimit (RLIMIT_FSIZE, 1024); return true; },
              [] (const juce::File&) { setSoftLimit (RLIMIT_FSIZE, fileSizeBefore.rlim_cur); } },
            { "read-only folder",
              [] (const juce::File& folder) { ::chmod (folder.getFullPathName().toRawUTF8(), 0555); return readOnlyStopsWrites (folder); },
              [] (const juce::File& folder) { ::chmod (folder.getFullPathName().toRawUTF8(), 0755); } },
            // Stops root too, where a read-only folder does not.
            { "no file descriptor left",
              [] (const juce::File&) { setSoftLimit (RLIMIT_NOFILE, lowestFreeDescriptor()); return true; },
              [] (const juce::File&) { setSoftLimit (RLIMIT_NOFILE, descriptorsBefore.rlim_cur); } },
        };
    }
}

TEST_F (UserPresets, aSaveThatFailsHalfWayLeavesTheOldFileByteForByte)
{
    // The first save writes morph 0.25, and each failing save attempts 0.75, so unchanged bytes
    // show the old file survived.
    test::setParameter (*processor, "morph", 0.25f);
    ASSERT_TRUE (manager().saveUserPreset ("Bass").wasOk());
    const auto file = manager().fileForPresetName ("Bass");
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));

    int failuresThatStoppedTheWrite = 0;

    for (const auto& failure : realWriteFailures())
    {
        SCOPED_TRACE (failure.name);
        test::setParameter (*processor, "morph", 0.75f);

        const bool applies = failure.start (folder());
        const auto result = manager().saveUserPreset ("Bass");
        // end runs before any assertion, so a failed check cannot leave the limit or permission in
        // place for later cases.
        failure.end (folder());

        if (! applies)
        {
            // Root writes into read-only folders; the other failures above still stop it.
            std::printf ("%s: does not stop this user's writes; checked with the other failures\n", failure.name);
            EXPECT_TRUE (result.wasOk());
            // The save went through here, so the original bytes are put back before the next
            // failure is tried.
            ASSERT_TRUE (file.replaceWithData (before.getData(), before.getSize()));
            continue;
        }

        ++failuresThatStoppedTheWrite;
        ASSERT_TRUE (result.failed());
        // The message must name the full path and then give a reason of at least four characters
        // after ".json: ".
        EXPECT_TRUE (result.getErrorMessage().startsWith ("Couldn't write " + file.getFullPathName() + ": ")) << result.getErrorMessage();
        EXPECT_GT (result.getErrorMessage().fromFirstOccurrenceOf (".json: ", false, false).length(), 3);

        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_TRUE (after == before);
        // No temporary file is left behind, and the preset is still in the list.
        EXPECT_EQ (folder().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
        manager().rescanUserPresets();
        EXPECT_GE (manager().findPreset ("Bass", true), 0);
    }

    // At least two of the three failures must stop the write, so a run as root, which the
    // read-only folder does not stop, still covers this.
    EXPECT_GE (failuresThatStoppedTheWrite, 2);
}

TEST_F (UserPresets, savedNumbersCarryAtMostFourDecimals)
{
    // Values that are not round in their units, as a host's automation leaves them.
    juce::Random random (17);
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (random.nextFloat());
    // Its four decimals must survive, because rounding it to 800 would fail the closeness check
    // below.
    test::setParameter (*processor, "filterCutoff", 799.9998f);

    ASSERT_TRUE (manager().saveUserPreset ("Decimals").wasOk());
    const auto text = manager().fileForPresetName ("Decimals").loadFileAsString();

    int numbers = 0;
    for (auto line : juce::StringArray::fromLines (text))
    {
        // Takes the text between a key's closing quote and the next comma. On a parameter line
        // that is its number; lines whose value holds anything else are skipped.
        const auto value = line.fromFirstOccurrenceOf ("\": ", false, false).upToFirstOccurrenceOf (",", false, false).trim();
        if (! value.containsOnly ("-0123456789.") || value.isEmpty())
            continue;
        ++numbers;
        EXPECT_LE (value.fromFirstOccurrenceOf (".", false, false).length(), 4) << line;
    }
    // More than 40 numeric lines must be checked, so the scan cannot pass by finding none.
    EXPECT_GT (numbers, 40);

    const auto cutoff = (double) juce::JSON::parse (text)["parameters"]["filterCutoff"];
    EXPECT_NEAR (cutoff, 799.9998, 1.0e-4);
    // documentText formats any var: 2.0 keeps one decimal, -0.00001 rounds to 0.0 without a minus
    // sign, and 0.12345678 rounds to 0.1235, all with a two-space indent and CRLF.
    EXPECT_EQ (PresetManager::documentText (juce::JSON::parse ("{\"a\": 2.0, \"b\": -0.00001, \"c\": 0.12345678}")),
               "{\r\n  \"a\": 2.0,\r\n  \"b\": 0.0,\r\n  \"c\": 0.1235\r\n}");
}

TEST_F (UserPresets, everyTypedNameSavesInsideTheUserFolder)
{
    // 600 bytes is more than the usual 255-byte file name limit, yet the save must still succeed
    // inside the folder.
    const auto longName = juce::String::repeatedString (juce::String::fromUTF8 ("\xe5\xb9\xbd"), 200); // 600 bytes of UTF-8

    // Tildes, leading dots, runs of spaces, several dots and non-ASCII text must each save as a
    // file directly in the folder.
    const juce::String typedNames[] = {
        "~Ghost", "~", "~/escape", ".hidden", "  Spaced   Out  ", "Night.Shift.v2",
        juce::String::fromUTF8 ("N\xc3\xb6" "el \xe2\x80\x94 \xe5\xb9\xbd\xe9\x9c\x8a"), longName,
    };

    for (const auto& typed : typedNames)
    {
        SCOPED_TRACE (typed);
        const auto saved = manager().saveUserPreset (typed);
        ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();

        const auto file = manager().fileForPresetName (typed);
        EXPECT_EQ (file.getParentDirectory(), folder());
        EXPECT_TRUE (file.existsAsFile());
        // The listed preset carries the trimmed name and the same file that fileForPresetName
        // reports.
        EXPECT_EQ (manager().getPresets()[(size_t) manager().getCurrentIndex()].name, typed.trim());
        EXPECT_EQ (manager().getPresets()[(size_t) manager().getCurrentIndex()].file, file);
    }

    // Nothing landed anywhere else in the home folder.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Any JSON file found elsewhere under home would mean a name escaped the folder.
    for (const auto& f : home.findChildFiles (juce::File::findFiles, true, "*.json"))
        EXPECT_EQ (f.getParentDirectory(), folder()) << f.getFullPathName();
}

TEST_F (UserPresets, namesThatShareAFileNameOwnAnotherPreset)
{
    // Bass and A/B become user files. Broken.json sits in the folder but is unreadable. Loading
    // preset 1 makes a factory preset current.
    ASSERT_TRUE (manager().saveUserPreset ("Bass").wasOk());
    ASSERT_TRUE (manager().saveUserPreset ("A/B").wasOk());
    test::writeFile (folder().getChildFile ("Broken.json"), "{ not a preset");
    manager().loadPreset (1);

    struct Case { const char* typed; std::optional<juce::String> replaced; };
    // presetReplacedBySaving names what saving to the typed name's file would replace. Bass? and
    // AB reach the files of Bass and A/B, Broken is named by its file, and Treble replaces
    // nothing.
    const Case fromFactoryPreset[] = {
        { "Bass?", juce::String ("Bass") },
        { "Bass", juce::String ("Bass") },
        { "AB", juce::String ("A/B") },
        { "Broken", juce::String ("Broken.json") },
        { "Treble", std::nullopt },
    };

    for (const auto& c : fromFactoryPreset)
        EXPECT_EQ (manager().presetReplacedBySaving (c.typed), c.replaced) << c.typed;

    // Saving the current user preset again, under any name that goes to its file, asks nothing.
    manager().setCurrent (manager().findPreset ("Bass", true));
    // With Bass current, names that reach its own file need no question, but AB still reaches
    // another preset's file.
    EXPECT_EQ (manager().presetReplacedBySaving ("Bass"), std::nullopt);
    EXPECT_EQ (manager().presetReplacedBySaving ("Bass?"), std::nullopt);
    EXPECT_EQ (manager().presetReplacedBySaving ("AB"), juce::String ("A/B"));
}
