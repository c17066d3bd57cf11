// The renderer's preset options: --preset, --list-presets and --phrase.
#include <gtest/gtest.h>

#include <BinaryData.h>

#include "presets/PresetPhrases.h"
#include "render/RenderOptions.h"
#include "tools/RenderTestSupport.h"

namespace
{
    using namespace rendertest;

    // The tests below compare whole WAV files byte for byte, so both the headers and the samples
    // must match.
    juce::MemoryBlock fileBytes (const juce::String& path)
    {
        juce::MemoryBlock bytes;
        juce::File (path).loadFileAsData (bytes);
        return bytes;
    }

    // Searches the embedded resources linearly by original file name, using the same index for the
    // lookup name. It returns an empty string when no resource matches.
    juce::String embeddedDocument (const char* resourceFileName)
    {
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
            if (juce::String (BinaryData::originalFilenames[i]) == resourceFileName)
            {
                int size = 0;
                const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
                return juce::String::fromUTF8 (data, size);
            }
        return {};
    }
}

TEST (RenderPresets, listsTheFactoryLibraryOnePresetALine)
{
    const auto result = run ({ "--list-presets" });
    ASSERT_EQ (result.code, render::exitOk) << result.err;
    EXPECT_TRUE (result.err.empty());

    // trimEnd drops the final newline, so no empty last line is counted.
    const auto lines = juce::StringArray::fromLines (juce::String (result.out).trimEnd());
    ASSERT_EQ (lines.size(), 49);

    for (int i = 0; i < lines.size(); ++i)
    {
        // Tabs are the only separators and no quote characters are used, so names containing
        // spaces or apostrophes stay as one field.
        const auto fields = juce::StringArray::fromTokens (lines[i], "\t", "");
        ASSERT_EQ (fields.size(), 3) << lines[i];
        EXPECT_EQ (fields[0], juce::String (i));
        EXPECT_TRUE (fields[1].isNotEmpty() && fields[2].isNotEmpty()) << lines[i];
    }

    EXPECT_EQ (lines[0], "0\tInit: Blank Reel\tInit");
    EXPECT_EQ (lines[17], "17\tThe Brain That Wouldn't Beep\tRadiophonic Lab");
    EXPECT_EQ (lines[48], "48\tProjector Breakdown\tDouble Features");
}

TEST (RenderPresets, aNameANumberAndAFileGiveTheSameSound)
{
    ScratchFolder scratch;
    const auto document = scratch.path ("brain.json");
    // The embedded document for number 17 is written out as a file, so the third route reads it
    // from disk.
    juce::File (document).replaceWithText (embeddedDocument ("17 The Brain That Wouldn t Beep.json"));

    const juce::StringArray notes { "--notes", "60", "--length", "0.5", "--tail", "0.5" };
    const std::pair<const char*, juce::String> choices[] = {
        { "number.wav", "17" },
        { "name.wav", "the brain that wouldn't beep" },
        { "file.wav", document },
        { "default.wav", {} },
    };

    for (const auto& [output, preset] : choices)
    {
        auto args = notes;
        // An empty choice omits --preset, which makes the default sound. The lower-case name also
        // shows that name lookup ignores case.
        if (preset.isNotEmpty())
            args.addArray ({ "--preset", preset });
        args.addArray ({ "-o", scratch.path (output) });
        const auto result = run (args);
        ASSERT_EQ (result.code, render::exitOk) << result.err;
    }

    const auto byNumber = fileBytes (scratch.path ("number.wav"));
    EXPECT_TRUE (byNumber == fileBytes (scratch.path ("name.wav")));
    EXPECT_TRUE (byNumber == fileBytes (scratch.path ("file.wav")));
    EXPECT_FALSE (byNumber == fileBytes (scratch.path ("default.wav")));
}

TEST (RenderPresets, setChangesThePresetFurther)
{
    ScratchFolder scratch;
    const auto out = scratch.path ("muted.wav");

    // The preset sets its own master level; --set comes after it and wins.
    const auto result = run ({ "--preset", "Theremin of Doom", "--set", "masterLevel=-60", "--notes", "69", "--length", "0.5", "-o", out });
    ASSERT_EQ (result.code, render::exitOk) << result.err;
    const auto audio = readWav (out);
    EXPECT_EQ (audio.getMagnitude (0, audio.getNumSamples()), 0.0f);
}

TEST (RenderPresets, unknownOrUnreadablePresetsAreOneLineErrors)
{
    ScratchFolder scratch;
    // The cut-off JSON, the file without "name" and the directory with a .json name each need
    // their own message.
    juce::File (scratch.path ("broken.json")).replaceWithText ("{\"name\": \"Half a");
    juce::File (scratch.path ("nameless.json")).replaceWithText ("{\"category\": \"Monsters\"}");
    juce::File (scratch.path ("folder.json")).createDirectory();
    const auto out = scratch.path ("out.wav");

    struct Case
    {
        juce::String preset;
        const char* messagePart;
    };

    // 49 is one past the last number. -1 is treated as a name, not a number, while a number too
    // big for an int still reports as a missing number. An empty string is an unknown name.
    for (const auto& c : { Case { "49", "no factory preset number 49 (the numbers run from 0 to 48)" },
                           Case { "-1", "unknown preset '-1'" },
                           Case { "99999999999", "no factory preset number 99999999999" },
                           Case { "Plan 9 from Outer Space", "unknown preset 'Plan 9 from Outer Space' (see --list-presets)" },
                           Case { "", "unknown preset ''" },
                           Case { scratch.path ("missing.json"), "no such file" },
                           Case { scratch.path ("folder.json"), "it is a folder" },
                           Case { scratch.path ("broken.json"), "cannot read preset file" },
                           Case { scratch.path ("nameless.json"), "A preset needs a \"name\"" } })
    {
        const auto result = run ({ "--preset", c.preset, "--notes", "60", "-o", out });
        EXPECT_EQ (result.code, render::exitBadArguments) << c.preset;
        EXPECT_NE (result.err.find (c.messagePart), std::string::npos) << result.err;
        // Exactly one newline means the whole message is one line, and the next check requires
        // that no output file was created.
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE (juce::File (out).exists());
    }
}

TEST (RenderPresets, phrasesPlayForTheirOwnLength)
{
    ScratchFolder scratch;
    const auto out = scratch.path ("phrase.wav");

    struct Case
    {
        juce::StringArray args;
        const phrases::Phrase* phrase;
    };

    // auto picks the factory preset's own phrase, or for other sounds one that suits the voice mode.
    for (const auto& c : { Case { { "--preset", "23", "--phrase", "auto" }, phrases::forFactoryPreset (23) },
                           Case { { "--phrase", "AUTO" }, &phrases::forVoiceMode (true) },
                           Case { { "--set", "voiceMode=Poly", "--phrase", "auto" }, &phrases::forVoiceMode (false) },
                           Case { { "--preset", "23", "--phrase", "stabs", "--tail", "1" }, phrases::find ("stabs") } })
    {
        auto args = c.args;
        args.addArray ({ "--block-size", "1000", "-o", out });
        const auto result = run (args);
        ASSERT_EQ (result.code, render::exitOk) << result.err;

        // Only the case that passes --tail 1 expects a tail, so a phrase adds none by default. The
        // length is the phrase's own length plus that tail at 48 kHz.
        const double tail = args.contains ("--tail") ? 1.0 : 0.0;
        auto reader = openWav (out);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, std::llround ((phrases::lengthSeconds (*c.phrase) + tail) * 48000.0)) << args.joinIntoString (" ");
    }

    // An unknown phrase is an error, and a phrase cannot be combined with --notes, --length or
    // --snapshot.
    for (const auto& args : { juce::StringArray { "--phrase", "kazoo solo", "-o", out },
                              juce::StringArray { "--phrase", "chord", "--notes", "60", "-o", out },
                              juce::StringArray { "--phrase", "chord", "--length", "3", "-o", out },
                              juce::StringArray { "--phrase", "chord", "--snapshot", scratch.path ("x.png") } })
    {
        const auto result = run (args);
        EXPECT_EQ (result.code, render::exitBadArguments) << args.joinIntoString (" ");
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}
