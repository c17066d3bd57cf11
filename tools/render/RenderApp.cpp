/*
 * Runs the command-line tool: it parses and validates the arguments, then does one of help, the
 * preset listing, an editor snapshot, the fingerprint file or an audio render, and returns an
 * ExitCode. For a render, a fresh processor gets the preset, the tuning files and the --set values
 * in that order. A NoteSchedule is then built from notes, a phrase or a MIDI file, and its total
 * length is checked against maxRenderSeconds. renderOffline streams blocks into a WavFileOutput,
 * which is committed only after the render completes. Each failure writes one line, prefixed with
 * the program name, to err.
 */
#include "render/RenderApp.h"

#include <cmath>
#include <memory>

#include "plugin/PluginProcessor.h"
#include "render/NoteSchedule.h"
#include "render/OfflineRender.h"
#include "render/ParameterText.h"
#include "render/PresetChoice.h"
#include "render/RenderOptions.h"
#include "render/WavFileOutput.h"
#include "platform/SafeFileWrite.h"
#include "render/SoundFingerprint.h"
#include "ui/EditorSnapshot.h"

namespace render
{
    namespace
    {
        constexpr const char* programName = "zorvane-render";
        // Renders no longer than this many seconds show no progress.
        constexpr double progressAboveSeconds = 5.0;

        // Writes "program: message" and returns the code, so callers can return it directly.
        int fail (std::ostream& err, const juce::String& message, int code)
        {
            err << programName << ": " << message << std::endl;
            return code;
        }

        bool isMono (juce::AudioProcessorValueTreeState& state)
        {
            // A raw voiceMode value of 0.5 or more counts as mono when a phrase is chosen.
            return state.getRawParameterValue ("voiceMode")->load() >= 0.5f;
        }

        // The named phrase; auto means the factory preset's own phrase, or for any other sound
        // the one that suits its voice mode.
        const phrases::Phrase& choosePhrase (const juce::String& name, int factoryIndex, ZorvaneAudioProcessor& processor)
        {
            // parsePhrase already refused names that find cannot look up, so any name other than
            // auto finds a phrase here.
            if (! name.equalsIgnoreCase (automaticPhrase))
                return *phrases::find (name);
            // A factory preset with a phrase of its own uses it; file presets arrive here as -1.
            if (const auto* own = phrases::forFactoryPreset (factoryIndex))
                return *own;
            return phrases::forVoiceMode (isMono (processor.getState()));
        }

        juce::Result buildSchedule (const RenderOptions& options, int factoryIndex, ZorvaneAudioProcessor& processor, NoteSchedule& schedule)
        {
            // validate lets only one source through, so the first matching branch is the only one
            // given.
            if (options.usesMidiFile())
                return loadMidiFile (options.midiFile, options.sampleRate, schedule);

            // The processor is passed because auto reads voiceMode, after the preset and the --set
            // values have been applied.
            if (options.usesPhrase())
                schedule = schedulePhrase (choosePhrase (options.phraseName, factoryIndex, processor), options.sampleRate);
            else
                schedule = scheduleNotes (options.notes, options.velocity, options.lengthSeconds, options.sampleRate);
            return juce::Result::ok();
        }

        // The preset first, then the --set values on top of it. Gives the factory program
        // number of the preset, or -1.
        juce::Result applyParameters (ZorvaneAudioProcessor& processor, const RenderOptions& options, int& factoryIndex)
        {
            // Starts at -1, so a run without --preset, or one whose preset fails, reports no
            // factory program.
            factoryIndex = -1;
            if (options.usesPreset())
            {
                ChosenPreset chosen;
                if (auto found = findPreset (processor.getPresetManager(), options.presetText, chosen); found.failed())
                    return found;
                applyPreset (processor.getPresetManager(), chosen);
                factoryIndex = chosen.factoryIndex;
            }

            // A loaded tuning plays as the "Tuning" choice's last entry; --set may still choose another.
            for (const auto& file : { options.tuningFile, options.mappingFile })
            {
                // An option that was not given leaves a default File, which is skipped. The scale
                // is loaded before the mapping.
                if (file == juce::File())
                    continue;
                if (auto loaded = processor.getTuningStore().loadFile (file); loaded.failed())
                    return loaded;
            }
            // The loaded tuning is selected before the --set loop, so a later --set tuning=...
            // overrides it.
            if (options.usesTuning())
                if (auto chosen = applyParameterText (processor, "tuning", juce::String (tuning::loadedChoice)); chosen.failed())
                    return chosen;

            // Assignments apply in command-line order, so the last --set of an ID wins; the first
            // failure stops the rest.
            for (const auto& assignment : options.parameters)
            {
                const auto result = applyParameterText (processor, assignment.id, assignment.valueText);
                if (result.failed())
                    return result;
            }
            return juce::Result::ok();
        }

        // Percentages on one line, rewritten in place.
        ProgressCallback terminalProgress (std::ostream& err)
        {
            // last starts at -1, so the first call always prints. After that, a line is printed
            // only when the whole percent changes: 0.123 and 0.129 both show 12, printed once.
            return [&err, last = -1] (double fraction) mutable
            {
                const int percent = (int) std::floor (fraction * 100.0);
                if (percent == last)
                    return;
                last = percent;
                // "\r" returns to the start of the line to overwrite it; at 100 % a newline leaves
                // the finished line in place.
                err << "\r" << programName << ": rendering " << percent << "%" << (percent >= 100 ? "\n" : "") << std::flush;
            };
        }

        // Paints the editor, with the --set parameters applied, into a PNG file.
        int writeSnapshot (const RenderOptions& options, std::ostream& err)
        {
            // A processor of its own, set up by the same applyParameters as a render, so the
            // preset and --set values appear in the picture.
            auto processor = std::make_unique<ZorvaneAudioProcessor>();
            int factoryIndex = -1;
            if (auto applied = applyParameters (*processor, options, factoryIndex); applied.failed())
                return fail (err, applied.getErrorMessage(), exitBadArguments);

            const auto image = ui::renderEditorSnapshot (*processor, options.snapshotWidth, options.snapshotPage);
            // A null image from the painter and a failed PNG write give the same message.
            if (image.isNull() || ! ui::writePng (image, options.snapshot))
                return fail (err, "cannot write '" + options.snapshot.getFullPathName() + "'", exitWriteFailed);

            return exitOk;
        }
    }

    namespace
    {
        // Measures every factory preset and replaces the fingerprint file in one step.
        int writeFingerprints (const RenderOptions& options, std::ostream& out, std::ostream& err)
        {
            // No processor or render options are involved here; the options supply only the
            // destination file.
            const auto fingerprints = fingerprintFactoryLibrary();
            const auto text = fingerprintFileText (fingerprints);
            // The UTF-8 bytes of the text, without a terminating zero.
            const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

            if (auto written = platform::replaceFileContents (options.fingerprints, bytes); written.failed())
                return fail (err, written.getErrorMessage(), exitWriteFailed);

            out << "wrote the fingerprints of " << fingerprints.size() << " factory presets to " << options.fingerprints.getFullPathName() << std::endl;
            return exitOk;
        }
    }

    int runRenderApp (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool showProgress)
    {
        RenderOptions options;

        // An empty command line gets its own message before parsing.
        if (args.isEmpty())
            return fail (err, "nothing to do: see --help for the options", exitBadArguments);

        if (auto parsed = parseArguments (args, options); parsed.failed())
            return fail (err, parsed.getErrorMessage(), exitBadArguments);

        // Help and the listing come before validate, so they need neither -o nor a note source.
        if (options.showHelp)
        {
            out << helpText();
            return exitOk;
        }

        if (options.listPresets)
        {
            // The processor is built only to reach its preset manager's factory list.
            ZorvaneAudioProcessor processor;
            out << presetListing (processor.getPresetManager());
            return exitOk;
        }

        if (auto valid = validate (options); valid.failed())
            return fail (err, valid.getErrorMessage(), exitBadArguments);

        // validate has already refused render options alongside a snapshot or fingerprints, so
        // these return before any render processor exists.
        if (options.wantsSnapshot())
            return writeSnapshot (options, err);

        if (options.wantsFingerprints())
            return writeFingerprints (options, out, err);

        // Lives until the function returns, after renderOffline has released its resources.
        auto processor = std::make_unique<ZorvaneAudioProcessor>();
        int factoryIndex = -1;
        if (auto applied = applyParameters (*processor, options, factoryIndex); applied.failed())
            return fail (err, applied.getErrorMessage(), exitBadArguments);

        NoteSchedule schedule;
        if (auto loaded = buildSchedule (options, factoryIndex, *processor, schedule); loaded.failed())
            return fail (err, loaded.getErrorMessage(), exitBadArguments);

        RenderSettings settings;
        settings.sampleRate = options.sampleRate;
        settings.blockSize = options.blockSize;
        settings.tempo = options.tempo;
        // The tail is rounded to samples like every other time: 1.5 s at 44100 Hz gives 66150.
        settings.tailSamples = (juce::int64) std::llround (options.tailSeconds * options.sampleRate);

        // The length is known only now, because a MIDI file or phrase sets its own length.
        const double seconds = (double) renderLength (schedule, settings) / settings.sampleRate;
        if (seconds > maxRenderSeconds)
            return fail (err, "the render would last " + juce::String (seconds, 1) + " s; the limit is " + juce::String ((int) maxRenderSeconds) + " s",
                         exitBadArguments);

        WavFileOutput file (options.output);
        if (auto opened = file.open (settings.sampleRate, settings.numChannels, options.bits); opened.failed())
            return fail (err, opened.getErrorMessage(), exitWriteFailed);

        const auto sink = [&file] (const juce::AudioBuffer<float>& buffer, int start, int n) { return file.write (buffer, start, n); };
        // Progress is shown only when the caller asks for it and the render lasts longer than
        // progressAboveSeconds; renderOffline skips an empty callback.
        const auto progress = showProgress && seconds > progressAboveSeconds ? terminalProgress (err) : ProgressCallback {};

        // The sink returns false when a write fails, which ends the render early, and the file is
        // then not committed.
        if (! renderOffline (*processor, schedule, settings, sink, progress))
            return fail (err, "cannot write '" + options.output.getFullPathName() + "'", exitWriteFailed);

        // The output file appears only through this commit.
        if (auto committed = file.commit(); committed.failed())
            return fail (err, committed.getErrorMessage(), exitWriteFailed);

        return exitOk;
    }
}
