/*
 * Gathers every benchmark case, keeps those the command-line filters select and runs each with the
 * parsed run plan, collecting the figures in one Report that is printed as a table and can be
 * saved as JSON with facts about the run. runBenchApp settles the exit code: 2 for bad arguments
 * or an empty selection, 1 for an unwritable JSON file or, under --strict, a missed target,
 * otherwise 0.
 */
#include "bench/BenchApp.h"

#include "bench/MemoryProbe.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace bench
{
    namespace
    {
        juce::var runFacts (const BenchOptions& options)
        {
            auto* facts = new juce::DynamicObject();
            facts->setProperty ("time", juce::Time::getCurrentTime().toISO8601 (true));
            facts->setProperty ("cpu", juce::SystemStats::getCpuModel());
            facts->setProperty ("cores", juce::SystemStats::getNumCpus());
            facts->setProperty ("runsPerFigure", options.plan.runs);
            facts->setProperty ("audioSecondsPerRun", options.plan.audioSeconds);
            facts->setProperty ("fixedAudio", options.plan.fixedAudio);
            facts->setProperty ("clock", "CLOCK_THREAD_CPUTIME_ID");
            return juce::var (facts);
        }

        bool writeJson (const juce::var& json, const juce::File& file)
        {
            // Creating the folder first lets --json name a path whose folders don't exist yet;
            // replaceWithText then overwrites any earlier file whole.
            if (! file.getParentDirectory().createDirectory())
                return false;
            return file.replaceWithText (juce::JSON::toString (json) + "\n");
        }
    }

    std::vector<Case> allCases()
    {
        std::vector<Case> cases;
        // Groups are appended in this order, which selection, --list and the table all follow.
        for (auto&& group : { synthCases(), effectCases(), presetCases(), idleCases(), memoryCases(), editorCases() })
            cases.insert (cases.end(), group.begin(), group.end());
        return cases;
    }

    bool isSelected (const Case& c, const juce::StringArray& filters)
    {
        if (filters.isEmpty())
            return true;

        // Filters are alternatives: a case stays if any one is a case-insensitive substring of
        // "section: name", so "--filter effects" keeps both effect cases, whose sections begin
        // "Effects:".
        for (const auto& filter : filters)
            if (c.fullName().containsIgnoreCase (filter))
                return true;

        return false;
    }

    int runBenchApp (const juce::StringArray& args, std::ostream& out, std::ostream& err)
    {
        const auto parsed = parseOptions (args);

        if (parsed.error.isNotEmpty())
        {
            err << "zorvane-bench: " << parsed.error << "\n\n" << usageText();
            return 2;
        }

        const auto& options = parsed.options;

        // Help is checked before the memory probe and --list, so it wins over every other option.
        if (options.help)
        {
            out << usageText();
            return 0;
        }

        if (options.memoryProbeRate > 0.0)
            return runMemoryProbe (options.memoryProbeRate, out);

        std::vector<Case> selected;
        for (auto& c : allCases())
            if (isSelected (c, options.filters))
                selected.push_back (std::move (c));

        // Listing comes before the emptiness check, so --list with a filter that matches nothing
        // prints nothing and still exits 0.
        if (options.listOnly)
        {
            for (const auto& c : selected)
                out << c.fullName() << "\n";
            return 0;
        }

        if (selected.empty())
        {
            err << "zorvane-bench: no case matches the filter\n";
            return 2;
        }

        // The audio thread runs with denormals flushed (the processor sets this per block); the
        // bench's own helpers should not pay for them either.
        juce::ScopedNoDenormals noDenormals;
        Report report;

        for (const auto& c : selected)
        {
            // Progress goes to err so that out carries only the table and the closing lines.
            err << "  measuring " << c.fullName() << "...\n";
            for (auto& figure : c.run (options.plan))
                report.add (std::move (figure));
        }

        out << "\n";
        report.printTable (out);

        if (options.jsonFile != juce::File())
        {
            // A write failure returns 1 before the strict check, after the table has already been
            // printed.
            if (! writeJson (report.toJson (runFacts (options)), options.jsonFile))
            {
                err << "zorvane-bench: couldn't write " << options.jsonFile.getFullPathName() << "\n";
                return 1;
            }
            out << "Figures written to " << options.jsonFile.getFullPathName() << "\n";
        }

        return options.strict && ! report.missedTargets().empty() ? 1 : 0;
    }
}
