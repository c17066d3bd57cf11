/*
 * Turns the command-line words into BenchOptions, read left to right so that a later option
 * overrides an earlier one for the same setting, and supplies the usage text shown with --help or
 * after an error. Numbers pass through readNumber for form and range; the first bad or unknown
 * argument stops parsing and comes back as the error text.
 */
#include "bench/BenchOptions.h"

#include "bench/MemoryProbe.h"

namespace bench
{
    namespace
    {
        constexpr int maximumRuns = 1000;
        constexpr double maximumSeconds = 600.0;
        constexpr int quickRuns = 3;
        constexpr double quickSeconds = 0.5;

        // Accepts only plain unsigned decimals, so "-1", "+2" and "1e3" fail on form before any
        // range check; ".5" reads as 0.5 and "5." as 5.
        bool readNumber (const juce::String& text, double lowest, double highest, double& value)
        {
            const auto trimmed = text.trim();
            // Digits with at most one point: "1.2.3" is a typing slip, not 1.2.
            if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.") || trimmed.indexOfChar ('.') != trimmed.lastIndexOfChar ('.'))
                return false;

            // A lone "." passes the form check and reads as 0, which each caller's lowest bound
            // (1, 0.01 or 1000) then rejects.
            value = trimmed.getDoubleValue();
            return value >= lowest && value <= highest;
        }
    }

    juce::String usageText()
    {
        return "Usage: zorvane-bench [options]\n"
               "Measures the synth's CPU time (thread CPU time of the rendering thread, as a multiple of\n"
               "real time, median of several runs), the memory of one instance and the editor's frame\n"
               "times, prints a table and checks the targets.\n\n"
               "  --json FILE       also write the figures as JSON to FILE\n"
               "  --runs N          runs per figure (median; default 5)\n"
               "  --seconds S       audio seconds per run (default 1; runs last at least 0.15 s of CPU)\n"
               "  --fixed           render exactly --seconds per run (repeatable instruction counts,\n"
               "                    e.g. under valgrind --tool=callgrind)\n"
               "  --quick           3 runs of 0.5 s\n"
               "  --filter TEXT     only the cases whose \"section: name\" contains TEXT (repeatable,\n"
               "                    case-insensitive)\n"
               "  --list            list the cases and stop\n"
               "  --strict          exit with status 1 when a target is missed\n"
               "  --help            this text\n";
    }

    ParsedOptions parseOptions (const juce::StringArray& args)
    {
        ParsedOptions parsed;
        auto& o = parsed.options;

        // Returns a copy of parsed with the message set; options read before the bad argument stay
        // in it, but the caller exits on a non-empty error without using them.
        auto fail = [&parsed] (const juce::String& message)
        {
            parsed.error = message;
            return parsed;
        };

        for (int i = 0; i < args.size(); ++i)
        {
            const auto& arg = args[i];
            // Options that take a value check this before reading args[i + 1], then step past the
            // value with ++i.
            const bool hasValue = i + 1 < args.size();
            double number = 0.0;

            if (arg == "--help" || arg == "-h")
            {
                o.help = true;
            }
            else if (arg == "--list")
            {
                o.listOnly = true;
            }
            else if (arg == "--strict")
            {
                o.strict = true;
            }
            else if (arg == "--fixed")
            {
                o.plan.fixedAudio = true;
            }
            else if (arg == "--quick")
            {
                // Order matters: "--runs 10 --quick" ends with 3 runs, while "--quick --runs 10"
                // keeps 10 runs of 0.5 s.
                o.plan.runs = quickRuns;
                o.plan.audioSeconds = quickSeconds;
            }
            else if (arg == "--json")
            {
                if (! hasValue || args[i + 1].isEmpty())
                    return fail ("--json needs a file name");
                // A relative name is resolved against the working directory at parse time;
                // repeating --json keeps the last one.
                o.jsonFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
            }
            else if (arg == "--runs")
            {
                // The floor check turns away fractions that readNumber allows, such as "2.5".
                if (! hasValue || ! readNumber (args[i + 1], 1.0, maximumRuns, number) || number != std::floor (number))
                    return fail ("--runs needs a whole number from 1 to " + juce::String (maximumRuns));
                o.plan.runs = (int) number;
                ++i;
            }
            else if (arg == "--seconds")
            {
                if (! hasValue || ! readNumber (args[i + 1], 0.01, maximumSeconds, number))
                    return fail ("--seconds needs a number from 0.01 to " + juce::String (maximumSeconds));
                o.plan.audioSeconds = number;
                ++i;
            }
            else if (arg == "--filter")
            {
                if (! hasValue || args[i + 1].isEmpty())
                    return fail ("--filter needs a text");
                o.filters.add (args[++i]);
            }
            else if (arg == memoryProbeOption)
            {
                // The rate must lie from 1000 to 1e6; any value above zero makes runBenchApp act
                // as the probe instead of running cases.
                if (! hasValue || ! readNumber (args[i + 1], 1000.0, 1.0e6, number))
                    return fail (juce::String (memoryProbeOption) + " needs a sample rate");
                o.memoryProbeRate = number;
                ++i;
            }
            else
            {
                return fail ("unknown option " + arg.quoted());
            }
        }

        return parsed;
    }
}
