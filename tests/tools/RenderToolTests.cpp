/*
 * Tests the offline render command end to end and in parts: turning arguments into
 * render::RenderOptions and checking them, turning parameter text into values on a live processor,
 * loading a MIDI file into a schedule timed in samples, writing WAVs through an output that
 * appears only on commit, and painting the editor into a PNG. Full runs go through
 * rendertest::run, which captures the exit code and both text streams. Their files land in a
 * ScratchFolder, so a test can count what was left behind. pureToneSettings turns off modulation
 * and effects, so pitch and silence checks can read the signal directly.
 */
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <sstream>
#include <tuple>

#include "common/TestHelpers.h"
#include "plugin/PluginProcessor.h"
#include "render/NoteSchedule.h"
#include "render/ParameterText.h"
#include "render/RenderApp.h"
#include "render/RenderOptions.h"
#include "render/WavFileOutput.h"
#include "tools/RenderTestSupport.h"

namespace
{
    using namespace rendertest;

    // Dry, steady settings so the file holds a clean sine at the note.
    juce::StringArray pureToneSettings()
    {
        // Each setting becomes its own "--set" and "ID=VALUE" pair, and callers append their
        // input, length and output options after these.
        juce::StringArray args;
        // Zero vibrato depth and pitch drift keep the pitch steady, and the three effects are
        // switched off, so the 440 Hz crossing count and the exact-zero silence check below see
        // the bare tone.
        for (const char* s : { "vibratoDepth=0", "pitchDrift=0", "thereminTone=0", "satOn=Off", "springOn=Off", "wowOn=Off", "masterLevel=0" })
            args.addArray ({ "--set", s });
        return args;
    }
}

//==============================================================================
TEST (RenderOptions, readsEveryOptionInBothSpellings)
{
    render::RenderOptions o;
    // This mixes separate values ("--notes 60,64,67") with attached ones ("--length=4") and uses
    // the short "-o" for the output. "voiceMode = Poly" has spaces around '=' that the checks
    // below expect to be trimmed away.
    const auto result = render::parseArguments ({ "--notes", "60,64,67", "--length=4", "--velocity", "90", "--set", "filterCutoff=1.5k",
                                                  "--set", "voiceMode = Poly", "--sample-rate", "44100", "--block-size=128", "--tail", "1.5",
                                                  "--bits", "32", "-o", "/tmp/out.wav" },
                                                o);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (o.notes, (std::vector<int> { 60, 64, 67 }));
    EXPECT_EQ (o.lengthSeconds, 4.0);
    EXPECT_EQ (o.velocity, 90);
    // The two --set pairs are kept in command-line order, so index 1 is voiceMode. Its value stays
    // as text in valueText, and applyParameterText turns it into a number later.
    ASSERT_EQ (o.parameters.size(), 2u);
    EXPECT_EQ (o.parameters[1].id, "voiceMode");
    EXPECT_EQ (o.parameters[1].valueText, "Poly");
    EXPECT_EQ (o.sampleRate, 44100.0);
    EXPECT_EQ (o.blockSize, 128);
    EXPECT_EQ (o.tailSeconds, 1.5);
    EXPECT_EQ (o.bits, 32);
    EXPECT_EQ (o.output.getFullPathName(), "/tmp/out.wav");
    // validate passes because there is exactly one input (--notes) and the output's folder exists.
    EXPECT_TRUE (render::validate (o).wasOk());
}

// Every bad argument must make parseArguments fail with a message that names the problem and has
// no newline, so it fits on one line of stderr.
TEST (RenderOptions, badArgumentsGiveOneClearMessage)
{
    struct Case
    {
        juce::StringArray args;
        const char* messagePart;
    };

    // The cases cover: an unknown option, a missing value, a wrong list separator, a note above
    // MIDI's 0–127 range, a velocity outside 1–127, a fractional velocity, an unsupported bit
    // depth, a non-numeric rate, a zero block size, a negative tail, a NaN length, a --set without
    // '=', a value on a flag, and a stray positional argument.
    const std::vector<Case> cases {
        { { "--notes", "60", "--frobnicate" }, "unknown option '--frobnicate'" },
        { { "--notes" }, "--notes needs a value" },
        { { "--notes", "60;64" }, "--notes needs MIDI note numbers" },
        { { "--notes", "128" }, "--notes needs MIDI note numbers" },
        { { "--velocity", "0" }, "--velocity needs a whole number from 1 to 127" },
        { { "--velocity", "64.5" }, "--velocity needs a whole number" },
        { { "--bits", "8" }, "--bits needs 16, 24 or 32" },
        { { "--sample-rate", "fast" }, "--sample-rate needs a number" },
        { { "--block-size", "0" }, "--block-size needs a whole number" },
        { { "--tail", "-2" }, "--tail needs a number" },
        { { "--length", "nan" }, "--length needs a number" },
        { { "--set", "filterCutoff" }, "--set needs ID=VALUE" },
        { { "--help=yes" }, "--help takes no value" },
        { { "stray" }, "unexpected argument 'stray'" },
    };

    for (const auto& c : cases)
    {
        // Fresh options for each case, so nothing parsed by an earlier case carries over.
        render::RenderOptions o;
        const auto result = render::parseArguments (c.args, o);
        ASSERT_TRUE (result.failed()) << c.args.joinIntoString (" ");
        EXPECT_TRUE (result.getErrorMessage().contains (c.messagePart)) << result.getErrorMessage();
        EXPECT_FALSE (result.getErrorMessage().containsChar ('\n'));
    }
}

// These arguments all parse. The failures come from validate, which checks what parsing alone
// cannot: that there is an output, that its folder exists, that it is not a folder, that there is
// exactly one input, and that a --midi file exists.
TEST (RenderOptions, validationNeedsOneInputAndAWritableOutput)
{
    struct Case
    {
        juce::StringArray args;
        const char* messagePart;
    };

    for (const auto& c : std::vector<Case> { { { "--notes", "60" }, "no output file" },
                                             { { "--notes", "60", "-o", "/no/such/folder/x.wav" }, "does not exist" },
                                             { { "--notes", "60", "-o", "/tmp" }, "is a folder" },
                                             { { "-o", "/tmp/x.wav" }, "one of --notes LIST, --midi FILE or --phrase NAME" },
                                             { { "--notes", "60", "--midi", "/tmp/x.mid", "-o", "/tmp/x.wav" }, "one of --notes LIST, --midi FILE or --phrase NAME" },
                                             { { "--midi", "/no/such.mid", "-o", "/tmp/x.wav" }, "no such file" } })
    {
        render::RenderOptions o;
        // Parsing must succeed first, so each failure below is known to come from validate.
        ASSERT_TRUE (render::parseArguments (c.args, o).wasOk()) << c.args.joinIntoString (" ");
        const auto result = render::validate (o);
        ASSERT_TRUE (result.failed()) << c.args.joinIntoString (" ");
        EXPECT_TRUE (result.getErrorMessage().contains (c.messagePart)) << result.getErrorMessage();
    }
}

// Every option must appear in the help text, and each one needs a line starting "e.g. " that uses
// it. --output is the exception, because its example is written with -o. Running --help must print
// exactly helpText to stdout.
TEST (RenderOptions, helpExplainsEveryOptionWithAnExample)
{
    const auto text = render::helpText();
    const auto lines = juce::StringArray::fromLines (text);

    for (const char* option : { "--midi", "--notes", "--phrase", "--length", "--velocity", "--preset", "--list-presets", "--set", "--sample-rate",
                                "--block-size", "--tail", "--bits", "--output", "--snapshot", "--width", "--page", "--help" })
    {
        EXPECT_TRUE (text.contains (option)) << option;
        const bool hasExample = std::any_of (lines.begin(), lines.end(), [option] (const juce::String& line)
        {
            // The option counts only when a space or the end of the line follows it, so it is not
            // matched as the start of a longer word.
            return line.trim().startsWith ("e.g. ") && (line.contains (juce::String (option) + " ") || line.trim().endsWith (option));
        });
        EXPECT_TRUE (hasExample || juce::String (option) == "--output") << option; // -o is its example
    }

    // --help goes through the whole command, so this also checks the exit code and that the text
    // goes to the out stream.
    const auto result = run ({ "--help" });
    EXPECT_EQ (result.code, render::exitOk);
    EXPECT_EQ (juce::String (result.out), text);
}

//==============================================================================
TEST (ParameterText, hostTextsSetParametersInTheirUnits)
{
    // A real processor supplies the parameters' actual ranges, units and choice lists that the
    // text is read against.
    ZorvaneAudioProcessor processor;

    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };

    // The cases show what text is accepted. A "k" suffix multiplies by 1000, a unit after a space
    // is allowed, and an out-of-range value is clamped (50k becomes 20000). A choice can be given
    // by case-insensitive name ("mono") or by index text ("1"). Booleans take On or Off in any
    // case. Integer and negative decimal values are also accepted.
    for (const auto& c : { Case { "filterCutoff", "1.5k", 1500.0f },
                           Case { "filterCutoff", "300 Hz", 300.0f },
                           Case { "filterCutoff", "50k", 20000.0f }, // clamped by the range, as a host would
                           Case { "voiceMode", "Poly", 0.0f },
                           Case { "voiceMode", "mono", 1.0f },
                           Case { "sourceA", "1", 1.0f },
                           Case { "sourceA", "Vozaviv Roar", 3.0f },
                           Case { "echoOn", "On", 1.0f },
                           Case { "satOn", "off", 0.0f },
                           Case { "polyphony", "12", 12.0f },
                           Case { "masterLevel", "-12.5", -12.5f } })
    {
        const auto result = render::applyParameterText (processor, c.id, c.text);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        // This reads the raw value in plain units, not the 0..1 form, so a choice set to "Vozaviv
        // Roar" must read 3.0 within 0.01.
        EXPECT_NEAR (processor.getState().getRawParameterValue (c.id)->load(), c.expected, 0.01f) << c.id << "=" << c.text;
    }
}

TEST (ParameterText, unknownIdsChoicesAndTextsAreErrors)
{
    ZorvaneAudioProcessor processor;

    struct Case
    {
        const char* id;
        const char* text;
        const char* messagePart;
    };

    // Failures: a misspelt ID, a choice name not in the list (the message lists them), an index
    // one past sourceA's last (0..5), empty text, text with no number or only a unit, and a
    // boolean word that is neither On nor Off.
    for (const auto& c : { Case { "filterCutof", "100", "unknown parameter ID 'filterCutof'" },
                           Case { "voiceMode", "Stereo", "choose one of: Poly, Mono" },
                           Case { "sourceA", "6", "unknown value '6'" },
                           Case { "filterMode", "", "unknown value ''" },
                           Case { "filterCutoff", "bright", "not a value for filterCutoff" },
                           Case { "filterCutoff", "kHz", "not a value for filterCutoff" },
                           Case { "echoOn", "maybe", "use On or Off" } })
    {
        const auto result = render::applyParameterText (processor, c.id, c.text);
        ASSERT_TRUE (result.failed()) << c.id << "=" << c.text;
        EXPECT_TRUE (result.getErrorMessage().contains (c.messagePart)) << result.getErrorMessage();
    }
}

//==============================================================================
TEST (RenderTool, rendersTheNoteAtItsPitchAndLengthIdenticallyEveryTime)
{
    ScratchFolder scratch;
    auto args = pureToneSettings();
    // Note 69 is A4, 440 Hz at standard tuning. One second at 44100 Hz is 44100 samples, rendered
    // as 441 blocks of 100.
    args.addArray ({ "--notes", "69", "--length", "1", "--sample-rate", "44100", "--block-size", "100" });

    // Two identical commands write to two files so that the bytes can be compared.
    auto first = args;
    first.addArray ({ "-o", scratch.path ("a.wav") });
    auto second = args;
    second.addArray ({ "-o", scratch.path ("b.wav") });

    ASSERT_EQ (run (first).code, render::exitOk);
    ASSERT_EQ (run (second).code, render::exitOk);

    const auto audio = readWav (scratch.path ("a.wav"));
    EXPECT_EQ (audio.getNumChannels(), 2);
    // No --tail was given, and the file is exactly the 1 s length, so the default tail adds no
    // samples.
    EXPECT_EQ (audio.getNumSamples(), 44100);
    // The first 4410 samples (0.1 s) around the note's start are skipped. Rising zero crossings
    // are counted over the remaining 39690, which reach the end of the file, and must give 440 Hz
    // within 0.05.
    EXPECT_NEAR (test::risingCrossingFrequency (audio.getReadPointer (0) + 4410, 39690, 44100.0), 440.0, 0.05);

    juce::MemoryBlock a, b;
    juce::File (scratch.path ("a.wav")).loadFileAsData (a);
    juce::File (scratch.path ("b.wav")).loadFileAsData (b);
    // Byte-identical files, header included, show that rendering is deterministic.
    EXPECT_TRUE (a == b);
    // Only a.wav and b.wav remain, so whatever the output wrote while rendering was cleaned up or
    // renamed.
    EXPECT_EQ (scratch.numFiles(), 2) << "no temporary files are left behind";
}

TEST (RenderTool, writesTheRequestedSampleFormat)
{
    ScratchFolder scratch;

    // 16 and 24 bits must give integer samples and 32 bits floating point, as the
    // usesFloatingPointData check shows.
    for (int bits : { 16, 24, 32 })
    {
        const auto path = scratch.path (("out" + std::to_string (bits) + ".wav").c_str());
        ASSERT_EQ (run ({ "--notes", "60", "--length", "0.1", "--bits", juce::String (bits), "-o", path }).code, render::exitOk);

        auto reader = openWav (path);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->bitsPerSample, bits);
        EXPECT_EQ (reader->usesFloatingPointData, bits == 32);
        // No --sample-rate was given, so the default of 48000 applies, and 0.1 s becomes 4800
        // samples.
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->lengthInSamples, 4800);
    }
}

TEST (RenderTool, playsMidiFileEventsAtTheirSamplesPlusTheTail)
{
    ScratchFolder scratch;

    // 120 beats a minute at 480 ticks a beat: the note starts at 0.25 s and ends at 0.5 s.
    juce::MidiMessageSequence track;
    // A tempo of 500000 µs per quarter note is 120 bpm. At 480 ticks a beat, tick 240 is 0.25 s,
    // which is sample 12000 at the default 48000 Hz, and tick 480 is 0.5 s, sample 24000.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 240);
    track.addEvent (juce::MidiMessage::noteOff (1, 69), 480);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    {
        juce::FileOutputStream stream (juce::File (scratch.path ("tune.mid")));
        ASSERT_TRUE (midi.writeTo (stream));
    }

    // The default theremin tone, whose first sample is not 0.
    auto args = pureToneSettings();
    args.addArray ({ "--set", "thereminTone=0.25", "--midi", scratch.path ("tune.mid"), "--tail", "0.5", "-o", scratch.path ("tune.wav") });
    // The existing comment explains thereminTone=0.25. A zero first sample could not be told apart
    // from the silence before the note.
    const auto result = run (args);
    ASSERT_EQ (result.code, render::exitOk) << result.err;

    const auto audio = readWav (scratch.path ("tune.wav"));
    // The file runs through the note-off at sample 24000, which is 24001 samples, then adds 0.5 s
    // of tail, which is 24000 samples at 48000 Hz.
    EXPECT_EQ (audio.getNumSamples(), 24000 + 1 + 24000);

    const int onset = 12000;
    // Everything before the note-on must be exactly zero, so no sound starts early.
    for (int i = 0; i < onset; ++i)
        ASSERT_EQ (audio.getSample (0, i), 0.0f) << "sample " << i;
    // The note must sound on its exact sample, not at the start of a later block.
    EXPECT_NE (audio.getSample (0, onset), 0.0f);
}

// A file's events reach the synth as a host sends them: a key struck again before its note-off
// is two note-ons, with no note-off made up between them.
TEST (RenderTool, scheduleHoldsAFilesEventsAsStored)
{
    ScratchFolder scratch;

    // At 120 beats a minute and 480 ticks a beat: A4 struck at 0 s and again at 0.25 s, let go at
    // 0.5 s; C5 pressed and let go around it.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 90), 120);
    track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 80), 240);
    track.addEvent (juce::MidiMessage::noteOff (1, 72), 360);
    track.addEvent (juce::MidiMessage::noteOff (1, 69), 480);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    const juce::File file (scratch.path ("again.mid"));
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (midi.writeTo (stream));
    }

    render::NoteSchedule schedule;
    // Converted at 48000 Hz and 120 bpm, each 120 ticks is 0.125 s, or 6000 samples. So the events
    // land at 0, 6000, 12000, 18000 and 24000.
    ASSERT_TRUE (render::loadMidiFile (file, 48000.0, schedule).wasOk());

    // A4's second note-on at 12000 follows its first with no note-off between them, and the events
    // stay in file order.
    const std::vector<std::tuple<juce::int64, int, int>> expected { // sample, note, velocity (0: a note-off)
        { 0, 69, 100 }, { 6000, 72, 90 }, { 12000, 69, 80 }, { 18000, 72, 0 }, { 24000, 69, 0 } };
    ASSERT_EQ (schedule.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& [sample, note, velocity] = expected[i];
        const auto& event = schedule.events[i];
        EXPECT_EQ (event.sample, sample) << "event " << i;
        EXPECT_EQ (event.message.getNoteNumber(), note) << "event " << i;
        // Note-offs compare as velocity 0 whatever release velocity they carry.
        EXPECT_EQ (event.message.isNoteOn() ? (int) event.message.getVelocity() : 0, velocity) << "event " << i;
    }
}

TEST (RenderTool, failuresExitWithCodeTwoAndLeaveNoFile)

{
    ScratchFolder scratch;
    // The file exists, so validate accepts it, and the failure must come from reading it as MIDI.
    juce::File (scratch.path ("not-midi.mid")).replaceWithText ("this is no MIDI file");
    const auto out = scratch.path ("out.wav");

    struct Case
    {
        juce::StringArray args;
        const char* messagePart;
    };

    // No arguments at all must point to --help. An unknown ID and a bad choice are found only when
    // applied to the processor, after parsing. The last case asks for 3000 s plus a 3000 s tail,
    // 6000 s in all, over the 3600 s limit.
    for (const auto& c : std::vector<Case> { { {}, "see --help" },
                                             { { "--notes", "60", "--set", "noSuchParam=1", "-o", out }, "unknown parameter ID 'noSuchParam'" },
                                             { { "--notes", "60", "--set", "sourceB=Kazoo", "-o", out }, "unknown value 'Kazoo'" },
                                             { { "--midi", scratch.path ("not-midi.mid"), "-o", out }, "cannot read MIDI file" },
                                             { { "--notes", "60", "--length", "3000", "--tail", "3000", "-o", out }, "the limit is 3600 s" } })
    {
        const auto result = run (c.args);
        EXPECT_EQ (result.code, render::exitBadArguments) << c.args.joinIntoString (" ");
        EXPECT_NE (result.err.find (c.messagePart), std::string::npos) << result.err;
        // Exactly one newline: each failure prints a single line on stderr.
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // No failure, however late it is found, may create the output file.
        EXPECT_FALSE (juce::File (out).exists());
    }

    // Only not-midi.mid remains.
    EXPECT_EQ (scratch.numFiles(), 1);
}

TEST (RenderTool, anUncommittedOutputLeavesNothingBehind)
{
    ScratchFolder scratch;
    const juce::File target (scratch.path ("partial.wav"));

    {
        // WavFileOutput writes its samples somewhere other than the target until it is committed.
        // It goes out of scope here without a commit.
        render::WavFileOutput output (target);
        ASSERT_TRUE (output.open (48000.0, 2, 24).wasOk());
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        ASSERT_TRUE (output.write (buffer, 0, 512));
        EXPECT_FALSE (target.exists()) << "the target appears only on commit";
    }

    // The folder was empty before, so zero files means whatever the uncommitted output wrote was
    // removed when it was destroyed.
    EXPECT_EQ (scratch.numFiles(), 0);
}

TEST (RenderTool, paintsTheEditorIntoAPngAtTheAskedWidth)
{
    ScratchFolder scratch;
    const auto png = scratch.path ("poster.png");

    // Width 0 means no --width is passed. The expected size is then 1000 × 640, and 1500 and 500
    // wide give 960 and 320 high, keeping the same 0.64 ratio of height to width.
    for (const auto& [width, height] : { std::pair { 0, 640 }, std::pair { 1500, 960 }, std::pair { 500, 320 } })
    {
        juce::StringArray args { "--snapshot", png };
        if (width > 0)
            args.addArray ({ "--width", juce::String (width) });

        const auto result = run (args);
        ASSERT_EQ (result.code, render::exitOk) << result.err;

        const auto image = juce::ImageFileFormat::loadFrom (juce::File (png));
        EXPECT_EQ (image.getWidth(), width > 0 ? width : 1000);
        EXPECT_EQ (image.getHeight(), height);
    }

    // Rejected combinations: a snapshot together with a render input, --width without --snapshot,
    // a PNG in a missing folder, a width of 20, and page 4.
    for (const auto& args : { juce::StringArray { "--snapshot", png, "--notes", "60" },
                              juce::StringArray { "--notes", "60", "--width", "800", "-o", scratch.path ("x.wav") },
                              juce::StringArray { "--snapshot", scratch.path ("missing/poster.png") },
                              juce::StringArray { "--snapshot", png, "--width", "20" },
                              juce::StringArray { "--snapshot", png, "--page", "4" } })
        EXPECT_EQ (run (args).code, render::exitBadArguments) << args.joinIntoString (" ");
}
