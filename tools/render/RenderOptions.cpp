/*
 * Parses the command-line arguments into RenderOptions, checks that they form one coherent
 * command, and builds the help text. Each option is one row of a static table holding its names,
 * value placeholder, help, example and an apply function. parseArguments looks rows up by name and
 * calls apply with the value, and helpText walks the same rows, so the parser and the help list
 * the same options. Numbers go through parseNumber, which demands that the whole text be a finite
 * number. validate runs after parsing because its rules depend on combinations of options.
 */
#include "render/RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "presets/PresetPhrases.h"

namespace render
{
    namespace
    {
        // Inclusive bounds for --sample-rate, checked by numberIn.
        constexpr double minSampleRate = 8000.0;
        constexpr double maxSampleRate = 384000.0;
        // Upper bound of --block-size; the lower bound is 1.
        constexpr int maxBlockSize = 8192;
        // Inclusive bounds of --tempo in beats per minute.
        constexpr double minTempo = 1.0;
        constexpr double maxTempo = 1000.0;

        // A whole-text number: no trailing characters, finite.
        bool parseNumber (const juce::String& text, double& value)
        {
            // Surrounding whitespace is dropped, so " 48000 " parses.
            const auto trimmed = text.trim();
            if (trimmed.isEmpty())
                return false;

            const auto utf8 = trimmed.toStdString();
            char* end = nullptr;
            // errno is cleared because strtod sets it only on a range error; an overflowing
            // "1e999" sets it and is refused.
            errno = 0;
            value = std::strtod (utf8.c_str(), &end);
            // The end pointer must reach the end of the text, so "12abc" stops at 'a' and fails,
            // as does "1.5k". isfinite refuses "inf" and "nan", which strtod accepts.
            return errno == 0 && end == utf8.c_str() + utf8.size() && std::isfinite (value);
        }

        bool parseInteger (const juce::String& text, int& value)
        {
            double d = 0.0;
            // Accepts only whole values within a billion, so the cast to int cannot overflow:
            // "3.0" gives 3, while "3.5" and "2e10" fail.
            if (! parseNumber (text, d) || d != std::floor (d) || std::abs (d) > 1.0e9)
                return false;
            value = (int) d;
            return true;
        }

        juce::Result numberIn (const juce::String& option, const juce::String& text, double low, double high, double& out)
        {
            // Both bounds are inclusive. The message gives the range and the text as typed, e.g.
            // --tempo 0 fails with "from 1 to 1000".
            if (! parseNumber (text, out) || out < low || out > high)
                return juce::Result::fail (option + " needs a number from " + juce::String (low) + " to " + juce::String (high) + ", not '" + text + "'");
            return juce::Result::ok();
        }

        juce::Result integerIn (const juce::String& option, const juce::String& text, int low, int high, int& out)
        {
            // The same check for whole numbers: --velocity 0 or --velocity 64.5 fails with "from 1
            // to 127".
            if (! parseInteger (text, out) || out < low || out > high)
                return juce::Result::fail (option + " needs a whole number from " + juce::String (low) + " to " + juce::String (high) + ", not '" + text + "'");
            return juce::Result::ok();
        }

        juce::Result parseNotes (const juce::String& text, std::vector<int>& notes)
        {
            // Cleared first, so a repeated --notes replaces the earlier list instead of adding to
            // it.
            notes.clear();
            // Splits at commas, so "60,64,67" gives three items. parseNumber trims each item, so
            // "60, 64" works too.
            for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
            {
                int note = 0;
                if (! parseInteger (item, note) || note < 0 || note > 127)
                    return juce::Result::fail ("--notes needs MIDI note numbers 0..127 separated by commas, not '" + text + "'");
                notes.push_back (note);
            }

            // Catches a value that yields no items at all.
            if (notes.empty())
                return juce::Result::fail ("--notes needs at least one note number");
            return juce::Result::ok();
        }

        // Kept in the order of phrases::all, for the error text and the help.
        juce::StringArray phraseNames()
        {
            juce::StringArray names;
            for (const auto& phrase : phrases::all())
                names.add (phrase.name);
            return names;
        }

        juce::Result parsePhrase (const juce::String& text, juce::String& phraseName)
        {
            const auto trimmed = text.trim();
            // auto is accepted in any case; any other name must be found by phrases::find after
            // trimming.
            if (! trimmed.equalsIgnoreCase (automaticPhrase) && phrases::find (trimmed) == nullptr)
                return juce::Result::fail ("--phrase needs auto or one of: " + phraseNames().joinIntoString (", ") + "; not '" + text + "'");
            // The trimmed text is stored, so later lookups see the same name this check accepted.
            phraseName = trimmed;
            return juce::Result::ok();
        }

        juce::Result parseAssignment (const juce::String& text, std::vector<ParameterAssignment>& list)
        {
            // Splits at the first '=', so the value may itself hold '=': "a=b=c" sets a to "b=c".
            const int equals = text.indexOfChar ('=');
            const auto id = text.substring (0, equals).trim();

            // equals <= 0 catches both a missing '=' (index -1) and a leading one like "=5" (index
            // 0); isEmpty catches an ID of only spaces.
            if (equals <= 0 || id.isEmpty())
                return juce::Result::fail ("--set needs ID=VALUE, not '" + text + "'");

            // The value is only trimmed here. Whether it fits the parameter is checked when it is
            // applied to the processor.
            list.push_back ({ id, text.substring (equals + 1).trim() });
            return juce::Result::ok();
        }

        //==============================================================================
        // One command-line option. New options are one more row of the table below.
        struct OptionEntry
        {
            // The long name, matched exactly and case-sensitively.
            const char* name;
            const char* shortName; // or nullptr
            // Used both for the help column and as the sign that the option takes a value.
            const char* valueName; // nullptr for a flag
            const char* help;
            // Shown under the help line after "e.g.".
            const char* example;
            // Writes the value into the options; a failed Result stops parsing.
            std::function<juce::Result (RenderOptions&, const juce::String&)> apply;
        };

        // A function-local static built once on first use and shared by findOption and helpText.
        // The row order is the order of the help.
        const std::vector<OptionEntry>& optionTable()
        {
            // Every file option resolves its path against the working directory at parse time.
            static const std::vector<OptionEntry> table {
                { "--midi", nullptr, "FILE", "Plays a Standard MIDI File (all tracks, all channels).",
                  "--midi song.mid",
                  [] (RenderOptions& o, const juce::String& v) { o.midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (v); return juce::Result::ok(); } },
                { "--notes", nullptr, "LIST", "Plays these MIDI notes together from the start (instead of --midi).",
                  "--notes 60,64,67",
                  [] (RenderOptions& o, const juce::String& v) { return parseNotes (v, o.notes); } },
                { "--phrase", nullptr, "NAME", "Plays a phrase that shows a preset off (instead of --notes); see Phrases below.",
                  "--phrase auto --preset 23",
                  [] (RenderOptions& o, const juce::String& v) { return parsePhrase (v, o.phraseName); } },
                { "--length", nullptr, "SECONDS", "How long --notes are held (default 2).",
                  "--length 4",
                  [] (RenderOptions& o, const juce::String& v) { o.lengthGiven = true; return numberIn ("--length", v, 0.001, maxRenderSeconds, o.lengthSeconds); } },
                { "--velocity", nullptr, "1..127", "Note-on velocity of --notes (default 100).",
                  "--velocity 127",
                  [] (RenderOptions& o, const juce::String& v) { return integerIn ("--velocity", v, 1, 127, o.velocity); } },
                { "--preset", nullptr, "NAME|NUMBER|FILE", "Starts from a factory preset (by name or program number) or a preset file; --set changes it further.",
                  "--preset \"Haunted Cathedral\"",
                  [] (RenderOptions& o, const juce::String& v) { o.presetText = v; o.presetGiven = true; return juce::Result::ok(); } },
                { "--list-presets", nullptr, nullptr, "Lists the factory presets: program number, name and category, one a line.",
                  "--list-presets",
                  [] (RenderOptions& o, const juce::String&) { o.listPresets = true; return juce::Result::ok(); } },
                { "--set", nullptr, "ID=VALUE", "Sets a parameter before playing, in its own units or as a host shows it; repeatable.",
                  "--set filterCutoff=1.5k --set voiceMode=Poly --set echoOn=On --set sourceA=1",
                  [] (RenderOptions& o, const juce::String& v) { return parseAssignment (v, o.parameters); } },
                { "--tuning", nullptr, "FILE.scl", "Plays a Scala scale (degree 0 on middle C unless --mapping says otherwise).",
                  "--tuning bohlen-pierce.scl",
                  [] (RenderOptions& o, const juce::String& v) { o.tuningFile = juce::File::getCurrentWorkingDirectory().getChildFile (v); return juce::Result::ok(); } },
                { "--mapping", nullptr, "FILE.kbm", "Maps the keys to the scale's degrees and tunes the reference key, as a Scala keyboard mapping says.",
                  "--mapping a432.kbm",
                  [] (RenderOptions& o, const juce::String& v) { o.mappingFile = juce::File::getCurrentWorkingDirectory().getChildFile (v); return juce::Result::ok(); } },
                { "--sample-rate", nullptr, "HZ", "Sample rate of the render and the file (default 48000).",
                  "--sample-rate 44100",
                  [] (RenderOptions& o, const juce::String& v) { return numberIn ("--sample-rate", v, minSampleRate, maxSampleRate, o.sampleRate); } },
                { "--block-size", nullptr, "SAMPLES", "Samples per processing block, as an audio device would use (default 512).",
                  "--block-size 128",
                  [] (RenderOptions& o, const juce::String& v) { return integerIn ("--block-size", v, 1, maxBlockSize, o.blockSize); } },
                { "--tail", nullptr, "SECONDS", "Extra time after the last note or MIDI event, for release and echoes (default 0).",
                  "--tail 3",
                  [] (RenderOptions& o, const juce::String& v) { return numberIn ("--tail", v, 0.0, maxRenderSeconds, o.tailSeconds); } },
                { "--tempo", nullptr, "BPM", "The host tempo the render's play head reports, which a synced echo follows (default 120).",
                  "--tempo 90 --set echoOn=On --set echoSync=On --set echoNote=1/8D",
                  [] (RenderOptions& o, const juce::String& v) { return numberIn ("--tempo", v, minTempo, maxTempo, o.tempo); } },
                { "--bits", nullptr, "16|24|32", "Sample format of the WAV file; 32 writes floating point (default 24).",
                  "--bits 32",
                  [] (RenderOptions& o, const juce::String& v)
                  {
                      // parseInteger already refuses fractions such as 24.5; the rest of the check
                      // allows only the three listed widths.
                      if (! parseInteger (v, o.bits) || (o.bits != 16 && o.bits != 24 && o.bits != 32))
                          return juce::Result::fail ("--bits needs 16, 24 or 32, not '" + v + "'");
                      return juce::Result::ok();
                  } },
                { "--output", "-o", "FILE", "The WAV file to write; it appears only once it is complete.",
                  "-o monster.wav",
                  [] (RenderOptions& o, const juce::String& v) { o.output = juce::File::getCurrentWorkingDirectory().getChildFile (v); return juce::Result::ok(); } },
                { "--snapshot", nullptr, "FILE.png", "Paints the editor into a PNG file instead of rendering audio (no display needed).",
                  "--snapshot poster.png",
                  [] (RenderOptions& o, const juce::String& v) { o.snapshot = juce::File::getCurrentWorkingDirectory().getChildFile (v); return juce::Result::ok(); } },
                { "--width", nullptr, "PIXELS", "Width of the --snapshot picture (default: the editor's own width).",
                  "--width 1500",
                  [] (RenderOptions& o, const juce::String& v) { return integerIn ("--width", v, minSnapshotWidth, maxSnapshotWidth, o.snapshotWidth); } },
                { "--page", nullptr, "0..3", "The poster page of the --snapshot: 0 SOUNDS, 1 SHAPE, 2 EFFECTS, 3 THE BOOTH (default 0).",
                  "--page 2",
                  [] (RenderOptions& o, const juce::String& v) { return integerIn ("--page", v, 0, 3, o.snapshotPage); } },
                { "--fingerprints", nullptr, "FILE.json", "Measures every factory preset playing its phrase (loudness, octave bands, pitch) into a file; the tests compare the sound with it.",
                  "--fingerprints tests/presets/data/factory-fingerprints.json",
                  [] (RenderOptions& o, const juce::String& v) { o.fingerprints = juce::File::getCurrentWorkingDirectory().getChildFile (v); return juce::Result::ok(); } },
                { "--help", "-h", nullptr, "Shows this help.",
                  "--help",
                  [] (RenderOptions& o, const juce::String&) { o.showHelp = true; return juce::Result::ok(); } },
            };
            return table;
        }

        const OptionEntry* findOption (const juce::String& name)
        {
            // A linear search comparing long and short names exactly, so "-O" or "--Midi" count as
            // unknown.
            for (const auto& entry : optionTable())
                if (name == entry.name || (entry.shortName != nullptr && name == entry.shortName))
                    return &entry;
            return nullptr;
        }
    }

    //==============================================================================
    juce::Result parseArguments (const juce::StringArray& args, RenderOptions& options)
    {
        // Arguments are handled strictly left to right. A later option overwrites an earlier one
        // for single-value fields, while --set appends. The first failure ends the parse with the
        // options partly filled.
        for (int i = 0; i < args.size(); ++i)
        {
            juce::String name = args[i];
            juce::String value;
            bool valueAttached = false;

            // --option=value is accepted as well as --option value.
            if (name.startsWith ("--") && name.containsChar ('='))
            {
                // Splits at the first '=', so "--set=a=b" gives the option --set and the value
                // "a=b".
                value = name.fromFirstOccurrenceOf ("=", false, false);
                name = name.upToFirstOccurrenceOf ("=", false, false);
                valueAttached = true;
            }

            // A bare word that names no option, such as a file name given without -o, is reported
            // as unexpected.
            const auto* entry = findOption (name);
            if (entry == nullptr)
                return juce::Result::fail (name.startsWith ("-") ? "unknown option '" + name + "' (see --help)"
                                                                 : "unexpected argument '" + name + "' (see --help)");

            // A flag refuses an attached value, such as "--help=yes".
            if (entry->valueName == nullptr)
            {
                if (valueAttached)
                    return juce::Result::fail (name + " takes no value");
            }
            else if (! valueAttached)
            {
                // The next argument is taken as the value even when it starts with '-', so
                // "--tempo -5" hands "-5" to the tempo range check.
                if (i + 1 >= args.size())
                    return juce::Result::fail (name + " needs a value: " + entry->valueName);
                // ++i consumes the value, so the loop does not read it as an option.
                value = args[++i];
            }

            // A flag's apply receives an empty string.
            const auto result = entry->apply (options, value);
            if (result.failed())
                return result;
        }

        return juce::Result::ok();
    }

    // Modes are checked in priority order: fingerprints, then snapshot, then render. Each mode
    // returns as soon as its own rules pass.
    juce::Result validate (const RenderOptions& options)
    {
        // These options would change what is measured or written, so none may join a fingerprint
        // run.
        if (options.wantsFingerprints())
        {
            if (options.output != juce::File() || options.usesMidiFile() || ! options.notes.empty() || options.usesPhrase()
                || options.usesPreset() || ! options.parameters.empty() || options.wantsSnapshot() || options.usesTuning())
                return juce::Result::fail ("--fingerprints measures the factory presets as they are; it takes no other option");
            // Only the folder must exist; the file itself is created or replaced.
            if (! options.fingerprints.getParentDirectory().isDirectory())
                return juce::Result::fail ("the fingerprint folder '" + options.fingerprints.getParentDirectory().getFullPathName() + "' does not exist");
            return juce::Result::ok();
        }

        if (options.wantsSnapshot())
        {
            // A snapshot may still take --preset, --set and tuning files, which shape the painted
            // editor.
            if (options.output != juce::File() || options.usesMidiFile() || ! options.notes.empty() || options.usesPhrase())
                return juce::Result::fail ("--snapshot paints the editor; it takes no notes, MIDI file, phrase or -o");
            if (! options.snapshot.getParentDirectory().isDirectory())
                return juce::Result::fail ("the snapshot folder '" + options.snapshot.getParentDirectory().getFullPathName() + "' does not exist");
            return juce::Result::ok();
        }

        // Outside a snapshot, a width or page above zero is refused.
        if (options.snapshotWidth > 0 || options.snapshotPage > 0)
            return juce::Result::fail ("--width and --page apply to --snapshot only");

        // A default File means -o was never given.
        if (options.output == juce::File())
            return juce::Result::fail ("no output file: give one with -o FILE (see --help)");
        // Folder problems are reported here, before any synth is built or any audio rendered.
        if (options.output.isDirectory())
            return juce::Result::fail ("the output '" + options.output.getFullPathName() + "' is a folder");
        if (! options.output.getParentDirectory().isDirectory())
            return juce::Result::fail ("the output folder '" + options.output.getParentDirectory().getFullPathName() + "' does not exist");

        // The three tests are summed as ints so that exactly one source passes: --notes with
        // --midi gives 2 and fails, and no source gives 0.
        if ((int) options.usesMidiFile() + (int) ! options.notes.empty() + (int) options.usesPhrase() != 1)
            return juce::Result::fail ("give one of --notes LIST, --midi FILE or --phrase NAME (see --help)");
        // lengthGiven records --length even when its value equals the default.
        if (options.lengthGiven && options.notes.empty())
            return juce::Result::fail ("--length applies to --notes only; a MIDI file or a phrase sets its own length");
        // Only existence is checked here; loadMidiFile reports unreadable contents later.
        if (options.usesMidiFile() && ! options.midiFile.existsAsFile())
            return juce::Result::fail ("cannot read MIDI file '" + options.midiFile.getFullPathName() + "': no such file");

        return juce::Result::ok();
    }

    // Builds a usage line, an option table drawn from optionTable, and then fixed notes and
    // examples.
    juce::String helpText()
    {
        juce::String text;
        text << "zorvane-render: renders the synth to a WAV file, with no audio device and no display.\n\n"
             // The usual "or:" lines, which help2man turns into the manual page's synopsis.
             << "Usage: zorvane-render (--notes LIST [--length SECONDS] | --midi FILE | --phrase NAME) [options] -o FILE\n"
             << "  or:  zorvane-render --snapshot FILE.png [--width PIXELS] [--page 0..3] [--preset NAME] [--set ID=VALUE ...]\n"
             << "  or:  zorvane-render --list-presets\n"
             << "  or:  zorvane-render --fingerprints FILE.json\n\n"
             << "Options:\n";

        // Gives, for example, "-o, --output FILE" for an option with a short name and a value, or
        // "--list-presets" for a plain flag.
        auto namesOf = [] (const OptionEntry& entry)
        {
            juce::String names = entry.shortName != nullptr ? juce::String (entry.shortName) + ", " + entry.name : juce::String (entry.name);
            if (entry.valueName != nullptr)
                names << " " << entry.valueName;
            return names;
        };

        // At least two spaces between the widest option and its text, so both read as columns.
        int column = 0;
        // The column is the widest names text plus two: "--preset NAME|NUMBER|FILE" has 25
        // characters, which gives 27.
        for (const auto& entry : optionTable())
            column = juce::jmax (column, namesOf (entry).length() + 2);

        // Each option takes two lines. The names are padded to the column and followed by the
        // help; the example is indented two more so it lines up under the help text.
        for (const auto& entry : optionTable())
            text << "  " << namesOf (entry).paddedRight (' ', column) << entry.help << "\n"
                 << juce::String().paddedRight (' ', column + 2) << "e.g. " << entry.example << "\n";

        // The phrase names and velocity come from phrases, so the help follows any change to them.
        text << "\nParameter IDs are the synth's automation IDs (for example filterCutoff, voiceMode, sourceA,\n"
             << "echoOn). Values: numbers in the parameter's unit, with k for thousands (1.5k); choices by\n"
             << "name or index (voiceMode=Poly, sourceA=1); switches On or Off.\n\n"
             << "Phrases: " << phraseNames().joinIntoString (", ") << ";\n"
             << "each at velocity " << phrases::velocity << " and followed by time for releases and echoes. auto plays the one\n"
             << "a factory preset is voiced with; for other sounds a melody in mono or a chord in poly.\n\n"
             // Each example over its own indented line, which help2man keeps apart.
             << "Examples:\n"
             << "  zorvane-render --notes 69 --length 2 -o theremin.wav\n"
             << "      An A held for two seconds in the starting sound.\n"
             << "  zorvane-render --notes 48,52,55,60 --length 3 --tail 2 --set voiceMode=Poly --set sourceA=\"Flying Saucer\" -o chord.wav\n"
             << "      A chord of flying saucers, with two seconds for the release.\n"
             << "  zorvane-render --preset \"Attack of the 50-Foot Synth\" --phrase auto -o roar.wav\n"
             << "      A factory preset playing the phrase it is voiced with.\n"
             << "  zorvane-render --preset 17 --set echoOn=Off --notes 60,67 --length 3 -o blips.wav\n"
             << "      Factory program 17 without its echo.\n"
             << "  zorvane-render --notes 60 --length 0.2 --tail 3 --tempo 90 --set echoOn=On --set echoSync=On -o synced.wav\n"
             << "      A short note whose echoes repeat every quarter note at 90 beats per minute.\n"
             << "  zorvane-render --midi tune.mid --tail 4 --sample-rate 44100 --bits 16 -o tune.wav\n"
             << "      A MIDI file at 44.1 kHz in 16 bits, with four seconds after its end.\n"
             << "  zorvane-render --midi expressive.mid --set mpe=On --tuning 19-tone.scl --set voiceMode=Poly -o alien.wav\n"
             << "      An MPE recording played in a 19-tone scale, each note with its own bend and pressure.\n"
             << "  zorvane-render --snapshot poster.png --width 1500 --page 2\n"
             << "      The EFFECTS page, painted 1500 pixels wide.\n\n"
             << "Exit status: 0 on success, 1 when the file cannot be written, 2 for bad arguments.\n";
        return text;
    }
}
