/*
 * Sets a processor parameter, found by its ID, from the text a user typed. A choice parameter
 * accepts a choice name (ignoring case) or a whole-number index. Any other parameter needs text
 * that starts with a number, or for a boolean parameter a switch word, and the text then goes to
 * the parameter's own text parser. Each successful change goes through setValueNotifyingHost as a
 * normalised 0..1 value.
 */
#include "render/ParameterText.h"

namespace render
{
    namespace
    {
        juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
        {
            // Only ranged parameters can be found by ID, and the first match wins.
            for (auto* p : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                    if (ranged->getParameterID() == id)
                        return ranged;
            return nullptr;
        }

        // A leading number, as the value parser reads it: sign, digits and a decimal point.
        bool startsWithNumber (const juce::String& text)
        {
            auto p = text.getCharPointer();
            // Accepts "-3", "+.5" and ".5". Refuses "k5", an empty text and "+-1", whose second
            // sign is neither a point nor a digit.
            if (*p == '+' || *p == '-')
                ++p;
            if (*p == '.')
                ++p;
            return juce::CharacterFunctions::isDigit (*p);
        }

        bool isWholeNumber (const juce::String& text)
        {
            // Any number of leading signs is trimmed, so "-2" passes here and a lone "+" fails;
            // setChoice then requires a non-negative value.
            return text.isNotEmpty() && text.trimCharactersAtStart ("+-").containsOnly ("0123456789")
                   && text.trimCharactersAtStart ("+-").isNotEmpty();
        }

        juce::Result setChoice (juce::AudioParameterChoice& choice, const juce::String& text)
        {
            int index = -1;
            // Scans every choice. When two names are equal ignoring case, the later one is kept.
            for (int i = 0; i < choice.choices.size(); ++i)
                if (choice.choices[i].equalsIgnoreCase (text))
                    index = i;

            // Names are tried before indexes, so a choice literally named "2" wins over index 2.
            if (index < 0 && isWholeNumber (text) && text.getIntValue() >= 0 && text.getIntValue() < choice.choices.size())
                index = text.getIntValue();

            if (index < 0)
                return juce::Result::fail ("unknown value '" + text + "' for " + choice.getParameterID()
                                           + " (choose one of: " + choice.choices.joinIntoString (", ") + ")");

            // convertTo0to1 maps the index into the normalised range the host sees.
            choice.setValueNotifyingHost (choice.convertTo0to1 ((float) index));
            return juce::Result::ok();
        }

        bool isSwitchWord (const juce::String& text)
        {
            for (const char* word : { "on", "off", "true", "false", "yes", "no" })
                if (text.equalsIgnoreCase (word))
                    return true;
            return false;
        }
    }

    juce::Result applyParameterText (juce::AudioProcessor& processor, const juce::String& id, const juce::String& text)
    {
        auto* parameter = findParameter (processor, id);
        if (parameter == nullptr)
            return juce::Result::fail ("unknown parameter ID '" + id + "'");

        const auto trimmed = text.trim();

        // Choices take the trimmed text as it is; neither the number test nor the switch-word test
        // applies to them.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            return setChoice (*choice, trimmed);

        // A boolean parameter also accepts a number such as "1", while switch words are refused
        // for a parameter that is not boolean.
        const bool acceptable = startsWithNumber (trimmed) || (parameter->isBoolean() && isSwitchWord (trimmed));
        if (! acceptable)
            return juce::Result::fail ("'" + text + "' is not a value for " + id
                                       + (parameter->isBoolean() ? " (use On or Off)" : " (give a number, e.g. 1.5k)"));

        // The parameter's own text parser, as a host uses it; its range clamps the value.
        parameter->setValueNotifyingHost (parameter->getValueForText (trimmed));
        return juce::Result::ok();
    }
}
