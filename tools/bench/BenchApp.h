#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

#include "bench/BenchCases.h"
#include "bench/BenchOptions.h"

namespace bench
{
    // Every case of the benchmark, in the order the table shows them.
    std::vector<Case> allCases();

    // True when the case passes the filters (no filter passes everything).
    bool isSelected (const Case& c, const juce::StringArray& filters);

    // The whole program: parses the arguments, runs the selected cases, prints the table and
    // writes the JSON. Returns the exit code.
    int runBenchApp (const juce::StringArray& args, std::ostream& out, std::ostream& err);
}
