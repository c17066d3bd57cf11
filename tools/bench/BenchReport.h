#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

namespace bench
{
    // What a figure must reach to meet its target.
    enum class TargetKind
    {
        none,
        atLeast, // the figure is a speed: higher is better
        below    // the figure is a cost: lower is better
    };

    struct Target
    {
        TargetKind kind = TargetKind::none;
        double value = 0.0;

        static Target atLeast (double v) { return { TargetKind::atLeast, v }; }
        static Target below (double v) { return { TargetKind::below, v }; }
    };

    // One measured figure: a row of the table and an entry of the JSON file.
    struct Figure
    {
        juce::String section;
        juce::String name;
        double value = 0.0;
        juce::String unit;
        Target target;
        juce::String detail; // a short note: derived costs, what was heaviest, warnings

        bool hasTarget() const noexcept { return target.kind != TargetKind::none; }
        // True when there is no target, or the figure meets it. A figure that is not a number
        // never meets a target.
        bool meetsTarget() const noexcept;
    };

    class Report
    {
    public:
        void add (Figure figure) { figures.push_back (std::move (figure)); }
        const std::vector<Figure>& getFigures() const noexcept { return figures; }

        // The figures that have a target and miss it.
        std::vector<const Figure*> missedTargets() const;

        // The table, one block per section, and a closing line about the targets.
        void printTable (std::ostream& out) const;

        // The same figures as a JSON document, with a few facts about the run.
        juce::var toJson (const juce::var& runFacts) const;

    private:
        std::vector<Figure> figures;
    };

    // A figure as text with a precision that suits its size (3 significant digits, at least).
    juce::String formatValue (double value);
}
