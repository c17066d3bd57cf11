#include "render/RenderApp.h"

#include <cmath>
#include <memory>

#include "plugin/PluginProcessor.h"
#include "render/NoteSchedule.h"
#include "render/OfflineRender.h"
#include "render/ParameterText.h"
#include "render/RenderOptions.h"
#include "render/WavFileOutput.h"
#include "ui/EditorSnapshot.h"

namespace render
{
    namespace
    {
        constexpr const char* programName = "zorvane-render";
        constexpr double progressAboveSeconds = 5.0;

        int fail (std::ostream& err, const juce::String& message, int code)
        {
            err << programName << ": " << message << std::endl;
            return code;
        }

        juce::Result buildSchedule (const RenderOptions& options, NoteSchedule& schedule)
        {
            if (options.usesMidiFile())
                return loadMidiFile (options.midiFile, options.sampleRate, schedule);

            schedule = scheduleNotes (options.notes, options.velocity, options.lengthSeconds, options.sampleRate);
            return juce::Result::ok();
        }

        juce::Result applyParameters (juce::AudioProcessor& processor, const RenderOptions& options)
        {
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
            return [&err, last = -1] (double fraction) mutable
            {
                const int percent = (int) std::floor (fraction * 100.0);
                if (percent == last)
                    return;
                last = percent;
                err << "\r" << programName << ": rendering " << percent << "%" << (percent >= 100 ? "\n" : "") << std::flush;
            };
        }

        // Paints the editor, with the --set parameters applied, into a PNG file.
        int writeSnapshot (const RenderOptions& options, std::ostream& err)
        {
            auto processor = std::make_unique<ZorvaneAudioProcessor>();
            if (auto applied = applyParameters (*processor, options); applied.failed())
                return fail (err, applied.getErrorMessage(), exitBadArguments);

            const auto image = ui::renderEditorSnapshot (*processor, options.snapshotWidth, options.snapshotPage);
            if (image.isNull() || ! ui::writePng (image, options.snapshot))
                return fail (err, "cannot write '" + options.snapshot.getFullPathName() + "'", exitWriteFailed);

            return exitOk;
        }
    }

    int runRenderApp (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool showProgress)
    {
        RenderOptions options;

        if (args.isEmpty())
            return fail (err, "nothing to do: see --help for the options", exitBadArguments);

        if (auto parsed = parseArguments (args, options); parsed.failed())
            return fail (err, parsed.getErrorMessage(), exitBadArguments);

        if (options.showHelp)
        {
            out << helpText();
            return exitOk;
        }

        if (auto valid = validate (options); valid.failed())
            return fail (err, valid.getErrorMessage(), exitBadArguments);

        if (options.wantsSnapshot())
            return writeSnapshot (options, err);

        NoteSchedule schedule;
        if (auto loaded = buildSchedule (options, schedule); loaded.failed())
            return fail (err, loaded.getErrorMessage(), exitBadArguments);

        auto processor = std::make_unique<ZorvaneAudioProcessor>();
        if (auto applied = applyParameters (*processor, options); applied.failed())
            return fail (err, applied.getErrorMessage(), exitBadArguments);

        RenderSettings settings;
        settings.sampleRate = options.sampleRate;
        settings.blockSize = options.blockSize;
        settings.tailSamples = (juce::int64) std::llround (options.tailSeconds * options.sampleRate);

        const double seconds = (double) renderLength (schedule, settings) / settings.sampleRate;
        if (seconds > maxRenderSeconds)
            return fail (err, "the render would last " + juce::String (seconds, 1) + " s; the limit is " + juce::String ((int) maxRenderSeconds) + " s",
                         exitBadArguments);

        WavFileOutput file (options.output);
        if (auto opened = file.open (settings.sampleRate, settings.numChannels, options.bits); opened.failed())
            return fail (err, opened.getErrorMessage(), exitWriteFailed);

        const auto sink = [&file] (const juce::AudioBuffer<float>& buffer, int start, int n) { return file.write (buffer, start, n); };
        const auto progress = showProgress && seconds > progressAboveSeconds ? terminalProgress (err) : ProgressCallback {};

        if (! renderOffline (*processor, schedule, settings, sink, progress))
            return fail (err, "cannot write '" + options.output.getFullPathName() + "'", exitWriteFailed);

        if (auto committed = file.commit(); committed.failed())
            return fail (err, committed.getErrorMessage(), exitWriteFailed);

        return exitOk;
    }
}
