/*
 * Turns the collected figures into output: a fixed-width text table grouped by section with an ok
 * or MISSED verdict for each targeted figure, a closing list of missed targets, and a JSON
 * document. Figure::meetsTarget is the one place that judges a figure, and the table verdicts,
 * missedTargets and the JSON count all go through it, while formatValue gives every printed number
 * its precision.
 */
#include "bench/BenchReport.h"

#include <cmath>

namespace bench
{
    namespace
    {
        // Widths in characters; padded and paddedLeft add one separating space after each, and
        // longer text is not cut, so it pushes the later columns right.
        constexpr int nameWidth = 56;
        constexpr int valueWidth = 10;
        constexpr int unitWidth = 13;
        constexpr int targetWidth = 12;

        juce::String targetText (const Target& target)
        {
            switch (target.kind)
            {
                case TargetKind::atLeast: return ">= " + formatValue (target.value);
                case TargetKind::below:   return "< " + formatValue (target.value);
                case TargetKind::none:    break;
            }
            return {};
        }

        juce::String verdictText (const Figure& figure)
        {
            if (! figure.hasTarget())
                return {};
            return figure.meetsTarget() ? "ok" : "MISSED";
        }

        juce::String padded (const juce::String& text, int width)
        {
            return text.paddedRight (' ', width) + " ";
        }

        juce::String paddedLeft (const juce::String& text, int width)
        {
            return text.paddedLeft (' ', width) + " ";
        }

        juce::var numberOrNull (double value)
        {
            // JSON has no NaN or infinity, so a non-finite value is written as null.
            return std::isfinite (value) ? juce::var (value) : juce::var();
        }

        juce::var figureToJson (const Figure& figure)
        {
            auto* object = new juce::DynamicObject();
            object->setProperty ("section", figure.section);
            object->setProperty ("name", figure.name);
            object->setProperty ("value", numberOrNull (figure.value));
            object->setProperty ("unit", figure.unit);

            if (figure.hasTarget())
            {
                object->setProperty ("target", figure.target.value);
                // Only atLeast or below can reach here, since hasTarget excludes none.
                object->setProperty ("targetKind", figure.target.kind == TargetKind::atLeast ? "atLeast" : "below");
                object->setProperty ("meetsTarget", figure.meetsTarget());
            }

            if (figure.detail.isNotEmpty())
                object->setProperty ("detail", figure.detail);

            return juce::var (object);
        }
    }

    bool Figure::meetsTarget() const noexcept
    {
        switch (target.kind)
        {
            // A NaN value compares false either way, so it misses both kinds of target; the return
            // after the switch covers values outside the enum.
            case TargetKind::atLeast: return value >= target.value;
            case TargetKind::below:   return value < target.value;
            case TargetKind::none:    return true;
        }
        return true;
    }

    juce::String formatValue (double value)
    {
        if (! std::isfinite (value))
            return "n/a";

        const double magnitude = std::abs (value);
        // For example 1234.5 prints "1235", 42.37 "42.4", 3.14159 "3.14" and 0.01234 "0.012";
        // decimals follow the magnitude, so -250 prints "-250".
        if (magnitude >= 100.0)
            return juce::String (juce::roundToInt (value)); // a precision of 0 would print every digit

        const int decimals = magnitude >= 10.0 ? 1 : magnitude >= 1.0 ? 2 : 3;
        return juce::String (value, decimals);
    }

    std::vector<const Figure*> Report::missedTargets() const
    {
        std::vector<const Figure*> missed;
        for (const auto& figure : figures)
            if (figure.hasTarget() && ! figure.meetsTarget())
                missed.push_back (&figure);
        return missed;
    }

    void Report::printTable (std::ostream& out) const
    {
        juce::String currentSection;
        bool first = true;

        for (const auto& figure : figures)
        {
            // A header is printed whenever the section differs from the previous row, so a section
            // whose figures were added apart gets two blocks.
            if (first || figure.section != currentSection)
            {
                currentSection = figure.section;
                out << (first ? "" : "\n") << figure.section << "\n";
                out << padded ("", 2) << padded ("case", nameWidth - 3) << paddedLeft ("figure", valueWidth)
                    << padded ("unit", unitWidth) << padded ("target", targetWidth) << padded ("", 6) << "note\n";
                first = false;
            }

            out << "  " << padded (figure.name, nameWidth - 3) << paddedLeft (formatValue (figure.value), valueWidth)
                << padded (figure.unit, unitWidth) << padded (targetText (figure.target), targetWidth)
                << padded (verdictText (figure), 6) << figure.detail << "\n";
        }

        const auto missed = missedTargets();
        out << "\n";

        if (missed.empty())
        {
            out << "Every target holds.\n";
            return;
        }

        out << missed.size() << " target(s) missed:\n";
        for (const auto* figure : missed)
            out << "  " << figure->section.upToFirstOccurrenceOf (":", false, false) << ": " << figure->name << " = " << formatValue (figure->value) << " "
                << figure->unit << " (" << targetText (figure->target) << ")\n";
    }

    juce::var Report::toJson (const juce::var& runFacts) const
    {
        juce::Array<juce::var> list;
        for (const auto& figure : figures)
            list.add (figureToJson (figure));

        auto* root = new juce::DynamicObject();
        root->setProperty ("run", runFacts);
        root->setProperty ("figures", list);
        // Both this count and the table's closing lines come from missedTargets, so they agree.
        root->setProperty ("targetsMissed", (int) missedTargets().size());
        return juce::var (root);
    }
}
