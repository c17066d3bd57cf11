#pragma once

#include <juce_core/juce_core.h>

#include "bench/Measure.h"

namespace bench
{
    struct BenchOptions
    {
        RunPlan plan;
        juce::File jsonFile;        // empty: no JSON
        juce::StringArray filters;  // run only cases whose "section: name" contains one of these
        bool listOnly = false;
        bool strict = false;        // exit with 1 when a target is missed
        bool help = false;
        double memoryProbeRate = 0.0; // > 0: act as the memory probe's child process
    };

    struct ParsedOptions
    {
        BenchOptions options;
        juce::String error; // empty when the arguments were understood
    };

    ParsedOptions parseOptions (const juce::StringArray& args);

    juce::String usageText();
}
