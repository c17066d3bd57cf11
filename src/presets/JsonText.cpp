/*
 * Writes a juce::var as indented JSON by walking it recursively. Finite doubles go through
 * numberText. Arrays and objects are laid out here, with the indent growing two spaces per level.
 * Everything else (strings, ints, bools, void and non-finite doubles) goes to the framework's JSON
 * writer in its one-line form.
 */
#include "presets/JsonText.h"

#include <algorithm>
#include <cmath>

namespace jsontext
{
namespace
{
    constexpr int indentStep = 2;

    void writeValue (juce::String& out, const juce::var& value, int indent, int decimalPlaces)
    {
        if (value.isDouble() && std::isfinite ((double) value))
        {
            out << numberText (value, decimalPlaces);
            return;
        }

        if (const auto* array = value.getArray())
        {
            // Plain values on one line; objects one under another.
            const bool ofObjects = std::any_of (array->begin(), array->end(), [] (const juce::var& v) { return v.getDynamicObject() != nullptr; });
            const auto itemIndent = juce::String::repeatedString (" ", indent + indentStep);

            out << "[";
            for (int i = 0; i < array->size(); ++i)
            {
                out << (i > 0 ? "," : "");
                if (ofObjects)
                    out << juce::newLine << itemIndent;
                else if (i > 0)
                    out << " ";
                writeValue (out, array->getReference (i), indent + indentStep, decimalPlaces);
            }
            if (ofObjects)
                out << juce::newLine << juce::String::repeatedString (" ", indent);
            out << "]";
            return;
        }

        auto* object = value.getDynamicObject();

        if (object == nullptr)
        {
            out << juce::JSON::toString (value, true);
            return;
        }

        const auto& properties = object->getProperties();
        out << "{" << juce::newLine;

        for (int i = 0; i < properties.size(); ++i)
        {
            out << juce::String::repeatedString (" ", indent + indentStep)
                << juce::JSON::toString (properties.getName (i).toString(), true) << ": ";
            writeValue (out, properties.getValueAt (i), indent + indentStep, decimalPlaces);
            out << (i < properties.size() - 1 ? "," : "") << juce::newLine;
        }

        out << juce::String::repeatedString (" ", indent) << "}";
    }
}

juce::String numberText (double value, int decimalPlaces)
{
    // Rounds here, before formatting. For 2.5 at three places, 2500 rounds to 2500, giving
    // "2.500", which is trimmed to "2.5". For 3 at two places, "3.00" is trimmed to "3.", and a 0
    // is then added back to give "3.0".
    const double scale = std::pow (10.0, decimalPlaces);
    auto text = juce::String (std::round (value * scale) / scale, decimalPlaces);

    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0");
    if (text.endsWithChar ('.'))
        text << "0";

    // A small negative such as -0.001 at two places rounds to negative zero, which would otherwise
    // come out as "-0.0".
    return text == "-0.0" ? juce::String ("0.0") : text;
}

juce::String write (const juce::var& value, int decimalPlaces)
{
    juce::String text;
    writeValue (text, value, 0, decimalPlaces);
    return text;
}
}
