#pragma once

#include <juce_core/juce_core.h>

namespace jsontext
{
    // A number with at most decimalPlaces decimals (halves away from zero) and no trailing
    // zeros, always with a decimal point, so it reads back as a number with a fraction.
    juce::String numberText (double value, int decimalPlaces);

    // A value as JSON in the framework's multi-line layout (objects one member a line, indented
    // by two spaces, CR LF line ends; plain arrays on one line), except that doubles keep at most
    // decimalPlaces decimals: the framework's writer ignores that setting for doubles.
    juce::String write (const juce::var& value, int decimalPlaces);
}
