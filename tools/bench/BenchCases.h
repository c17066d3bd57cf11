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

    // How the audio figures are taken unless a case says otherwise: a host at 48 kHz with
    // 256-sample blocks, 16 voices held at velocity 100 around middle C.
    namespace standard
    {
        inline constexpr double rate = 48000.0;
        inline constexpr int blockSize = 256;
        inline constexpr int voices = 16;
        inline constexpr int velocity = 100;
        inline constexpr int centreNote = 60;

        // ", 48 kHz, 256-sample blocks": the end of the section titles taken so.
        inline juce::String conditions()
        {
            return ", " + juce::String (juce::roundToInt (rate / 1000.0)) + " kHz, " + juce::String (blockSize) + "-sample blocks";
        }
    }

    inline const juce::String realTimeUnit { "x real time" };

    // The slowest of the figures again, under a summary name, its detail naming the figure.
    inline Figure slowestOf (const std::vector<Figure>& figures, const juce::String& summaryName)
    {
        const Figure* slowest = &figures.front();
        for (const auto& figure : figures)
            if (figure.value < slowest->value)
                slowest = &figure;

        Figure summary = *slowest;
        summary.name = summaryName;
        summary.detail = slowest->name;
        return summary;
    }

    // The figures' targets on a two-core machine, one core.
    namespace targets
    {
        inline constexpr double fullLoadSingleSource = 40.0;
        inline constexpr double fullLoadMorphPair = 25.0;
        inline constexpr double factoryPreset = 60.0;
        inline constexpr double chainWithoutVoices = 150.0;
        inline constexpr double idleDefaultSound = 3000.0;
        inline constexpr double idleFrameMs = 1.0;
        inline constexpr double playingFrameMs = 3.0;
    }

    // Full load per source and per morph pair, scaling over voices, block sizes and sample rates.
    std::vector<Case> synthCases();
    // Each effect device alone, and the whole chain with no voice sounding.
    std::vector<Case> effectCases();
    // Every preset the preset manager holds, with 16 held notes.
    std::vector<Case> presetCases();
    // Each factory preset and the default sound asleep after their tails, and what idle instances
    // cost the message thread.
    std::vector<Case> idleCases();
    // Heap and resident memory of one instance.

    std::vector<Case> memoryCases();
    // Frames of the poster at two zoom levels, idle and playing, and its first paint.
    std::vector<Case> editorCases();
}
