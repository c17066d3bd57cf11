#pragma once

#include <functional>
#include <vector>

#include "bench/BenchReport.h"
#include "bench/Measure.h"

namespace bench
{
    // One measurement of the benchmark: it may give several figures (a sweep over pairs or
    // presets), which all land in its section.
    struct Case
    {
        juce::String section;
        juce::String name;
        std::function<std::vector<Figure> (const RunPlan&)> run;

        // "section: name", what --filter matches against.
        juce::String fullName() const { return section + ": " + name; }
    };

    // The figures' targets on a two-core machine, one core.
    namespace targets
    {
        inline constexpr double fullLoadSingleSource = 40.0;
        inline constexpr double fullLoadMorphPair = 25.0;
        inline constexpr double factoryPreset = 60.0;
        inline constexpr double chainWithoutVoices = 150.0;
        inline constexpr double idleFrameMs = 1.0;
        inline constexpr double playingFrameMs = 3.0;
    }

    // Full load per source and per morph pair, scaling over voices, block sizes and sample rates.
    std::vector<Case> synthCases();
    // Each effect device alone, and the whole chain with no voice sounding.
    std::vector<Case> effectCases();
    // Every preset the preset manager holds, with 16 held notes.
    std::vector<Case> presetCases();
    // Heap and resident memory of one instance.
    std::vector<Case> memoryCases();
    // Frames of the poster at two zoom levels, idle and playing, and its first paint.
    std::vector<Case> editorCases();
}
