#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The automatable parameters: their groups, ranges, defaults and value texts.
namespace Parameters
{
    // Builds the complete layout in host order: the first release's 89 parameters in 17 groups,
    // then those added since, each group tagged with the version that brought it.
    juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // The six sound-source names, in SourceType order.
    const juce::StringArray& sourceNames();
    // The "Tuning" choices: Standard, the built-in scales, and the loaded scale last.
    const juce::StringArray& tuningNames();

    inline constexpr int versionHint = 1;
    inline constexpr int tempoSyncVersion = 2; // echoSync, echoNote
    inline constexpr int expressionVersion = 3; // mpe, tuning

    inline constexpr int numParameters = 89 + 2 + 2;
    inline constexpr int numGroups = 17 + 1 + 1;
}

// Value text shared by every float parameter; the unit is never part of it.
juce::String formatValue (float value, int maximumStringLength);
// Reads what a host user typed: a leading number, times 1000 when the text holds a "k".
float parseValue (const juce::String& text);

// An on/off parameter: a continuous 0..1 float that reads as on from 0.5 up.
class SwitchParameter final : public juce::AudioParameterFloat
{
public:
    SwitchParameter (const juce::ParameterID& parameterID, const juce::String& name, bool defaultOn);

    bool isBoolean() const override { return true; }

    static juce::String toText (float value);
    static float fromText (const juce::String& text);
};
