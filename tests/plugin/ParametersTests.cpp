/*
 * Tests the parameter layer: the formatValue and parseValue text helpers, SwitchParameter's on and
 * off texts and, through a fresh processor, skewed ranges, step snapping, limits, the defaults,
 * and the order and grouping hosts see. Each parameter is also checked against the
 * test::expectedParameters table for id, name, label, version hint, default and default text. The
 * table-driven cases pair a value with its expected text, or a text with its expected value, and
 * each failure prints the case that broke.
 */
#include <gtest/gtest.h>

#include "common/ExpectedParameters.h"
#include "common/TestHelpers.h"
#include "plugin/Parameters.h"

namespace
{
    struct FormatCase
    {
        float value;
        const char* text;
    };

    // Read together, the cases give the rules: the bracket is picked by magnitude before rounding.
    // At 10000 and up the text is one decimal with k, from 1000 two decimals with k, from 100 a
    // whole number, from 10 one decimal, and below that two decimals. So 9999 shows as 10.00k,
    // 999.6 as 1000 and 99.97 as 100.0. Ties go to the even digit, so 100.5 gives 100 and 101.5
    // gives 102.
    const FormatCase formatCases[] = {
        { 18000.0f, "18.0k" }, { 2000.0f, "2.00k" },  { -1500.0f, "-1.50k" }, { 9999.0f, "10.00k" },
        { 10000.0f, "10.0k" }, { 380.0f, "380" },     { 999.6f, "1000" },     { 100.0f, "100" },
        { 100.5f, "100" },     { 101.5f, "102" },     { 99.97f, "100.0" },    { 30.0f, "30.0" },
        { -60.0f, "-60.0" },   { 5.5f, "5.50" },      { -6.0f, "-6.00" },     { 0.25f, "0.25" },
        { 0.0f, "0.00" },
    };

    struct ParseCase
    {
        const char* text;
        float value;
    };

    // Surrounding spaces are skipped, the leading number is read and the rest ignored, except a k
    // or K after it (even past a space), which multiplies by 1000. Exponent notation is accepted,
    // and text with no leading number gives 0, as "kHz" shows.
    const ParseCase parseCases[] = {
        { "18.0k", 18000.0f }, { "1.5 kHz", 1500.0f }, { "300 ms", 300.0f }, { "  -6 dB  ", -6.0f },
        { "2k", 2000.0f },     { "2K", 2000.0f },      { "kHz", 0.0f },      { "", 0.0f },
        { "abc", 0.0f },       { "1e3", 1000.0f },
    };
}

TEST (ValueText, formatsByMagnitude)
{
    for (const auto& c : formatCases)
        EXPECT_EQ (formatValue (c.value, 0), juce::String (c.text)) << "value " << c.value;
}

TEST (ValueText, parsesLeadingNumberWithKiloSuffix)
{
    for (const auto& c : parseCases)
        EXPECT_FLOAT_EQ (parseValue (c.text), c.value) << "text '" << c.text << "'";
}

TEST (SwitchParameter, textsInBothDirections)
{
    SwitchParameter switchParameter ({ "s", 1 }, "S", false);
    juce::AudioProcessorParameter& p = switchParameter;

    EXPECT_TRUE (p.isBoolean());
    // Normalised values from 0.5 up read On and anything below reads Off.
    EXPECT_EQ (p.getText (0.5f, 0), "On");
    EXPECT_EQ (p.getText (0.49f, 0), "Off");

    // Typed words match regardless of case and surrounding spaces; numbers use the same 0.5
    // threshold, so 0.7 is on and 0.2 off, and empty text is off.
    const std::pair<const char*, float> typed[] = { { "YES", 1.0f }, { " on ", 1.0f }, { "True", 1.0f }, { "1", 1.0f },
                                                    { "0.7", 1.0f }, { "Off", 0.0f },  { "no", 0.0f },   { "false", 0.0f },
                                                    { "", 0.0f },    { "0.2", 0.0f } };
    for (const auto& [text, value] : typed)
        EXPECT_EQ (p.getValueForText (text), value) << "text '" << text << "'";
}

// Each test gets a new processor, so the values read here are a fresh instance's defaults.
class ParameterRanges : public ::testing::Test
{
protected:
    ZorvaneAudioProcessor processor;

    float plainAt (const char* id, float normalised)
    {
        auto& p = test::parameter (processor, id);
        return p.convertFrom0to1 (normalised);
    }

    // The text goes to a normalised value and back to plain, so the result shows both the parsing
    // and the range's snapping and clamping.
    float plainForText (const char* id, const char* text)
    {
        auto& p = test::parameter (processor, id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }
};

TEST_F (ParameterRanges, skewCentresSitAtMidTravel)
{
    // Each skewed range puts the named value at the middle of the 0..1 travel; the tolerance is
    // 0.1% of that value.
    EXPECT_NEAR (plainAt ("filterCutoff", 0.5f), 1000.0f, 0.001f * 1000.0f);
    EXPECT_NEAR (plainAt ("glideTime", 0.5f), 200.0f, 0.001f * 200.0f);
    EXPECT_NEAR (plainAt ("echoTime", 0.5f), 400.0f, 0.001f * 400.0f);
}

TEST_F (ParameterRanges, stepsSnapAndLimitsHold)
{
    // ampAttack and masterLevel snap to 0.1 steps, filtAttack keeps 12.34 within 0.001, and
    // bleepGate snaps to 0.001. A typed 2 clamps to echoFeedback's top of 0.95, and 2k and 3k both
    // clamp to glideTime's top of 2000.
    EXPECT_FLOAT_EQ (plainForText ("ampAttack", "12.34"), 12.3f);
    EXPECT_FLOAT_EQ (plainForText ("masterLevel", "-7.06"), -7.1f);
    EXPECT_NEAR (plainForText ("filtAttack", "12.34"), 12.34f, 1.0e-3f);
    EXPECT_NEAR (plainForText ("bleepGate", "0.1234"), 0.123f, 1.0e-6f);
    EXPECT_FLOAT_EQ (plainForText ("echoFeedback", "2"), 0.95f);
    EXPECT_FLOAT_EQ (plainForText ("glideTime", "2k"), 2000.0f);
    EXPECT_FLOAT_EQ (plainForText ("glideTime", "3k"), 2000.0f);
}

TEST_F (ParameterRanges, freshInstanceIsAMonoGlidingTheremin)
{
    auto& s = processor.getState();
    EXPECT_EQ (test::parameter (processor, "voiceMode").getCurrentValueAsText(), "Mono");
    // A raw value of 0.5 or more means the switch is on.
    EXPECT_GE (s.getRawParameterValue ("legato")->load(), 0.5f);
    EXPECT_EQ (test::parameter (processor, "sourceA").getCurrentValueAsText(), "Theremin");
}

TEST_F (ParameterRanges, hostSeesTheFirstReleasesParametersThenTheLaterOnesInTheirGroups)
{
    const auto& params = processor.getParameters();
    // The order is pinned at three points: the first parameter, index 88 and the last.
    ASSERT_EQ (params.size(), Parameters::numParameters);
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params.getFirst())->getParameterID(), "masterLevel");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[88])->getParameterID(), "filmHiss");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params.getLast())->getParameterID(), "tuning");

    const auto& groups = processor.getParameterTree().getSubgroups (false);
    // Only direct subgroups are counted, because getSubgroups is called with false; each must
    // carry the listed name in this order and " | " as its separator.
    ASSERT_EQ (groups.size(), Parameters::numGroups);

    const char* expectedNames[] = { "Global", "Sound Type", "Pitch", "Theremin", "Flying Saucer", "Bleeps & Radiophonics",
                                    "Vozaviv", "Horror Organ & Brass", "Atmosphere", "Filter", "Amp Envelope", "Saturation",
                                    "AM Radio", "Tape Echo", "Spring Reverb", "Wow & Flutter", "Film Aging", "Tape Echo Sync",
                                    "MPE & Tuning" };
    for (int i = 0; i < groups.size(); ++i)
    {
        EXPECT_EQ (groups[i]->getName(), expectedNames[i]);
        EXPECT_EQ (groups[i]->getSeparator(), " | ");
    }

    // Kinds are tested most specific first: any boolean counts as a switch before its class is
    // looked at, and whatever is neither choice nor int counts as float. The four expected counts
    // total 93 parameters.
    int kinds[4] = {}; // float, choice, int, switch
    for (auto* p : params)
    {
        if (p->isBoolean())
            ++kinds[3];
        else if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr)
            ++kinds[1];
        else if (dynamic_cast<juce::AudioParameterInt*> (p) != nullptr)
            ++kinds[2];
        else
            ++kinds[0];
    }
    EXPECT_EQ (kinds[0], 71);
    EXPECT_EQ (kinds[1], 10);
    EXPECT_EQ (kinds[2], 2);
    EXPECT_EQ (kinds[3], 10);
}

TEST_F (ParameterRanges, everyParameterHasItsIdNameGroupLabelAndDefault)
{
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), (int) std::size (test::expectedParameters));

    // Entry i of the host's list must match entry i of the table, so reordering either one fails
    // here.
    for (int i = 0; i < params.size(); ++i)
    {
        const auto& expected = test::expectedParameters[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (p->getParameterID(), expected.id);
        EXPECT_EQ (p->getName (100), expected.name);
        EXPECT_EQ (p->getLabel(), expected.label);
        // Hosts tell a parameter added later from the first release's by its version.
        EXPECT_EQ (p->getVersionHint(), expected.version);

        const float plainDefault = p->convertFrom0to1 (p->getDefaultValue());
        // The tolerance is 1e-4 relative but never below 1e-4 absolute: a default of 2000 allows
        // 0.2, and a default of 0 allows 1e-4.
        EXPECT_NEAR (plainDefault, expected.defaultValue, 1.0e-4f * juce::jmax (1.0f, std::abs (expected.defaultValue)));

        // The exact default shows its text (the round trip through 0..1 may land a hair below it).
        const bool isFloat = dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr && ! p->isBoolean();
        // Parameters that are not floats give the text of their live value, which in a fresh
        // processor is the default.
        EXPECT_EQ (isFloat ? formatValue (expected.defaultValue, 100) : p->getCurrentValueAsText(), expected.defaultText);

        // Only the first group returned for the parameter is compared with the table.
        const auto* group = processor.getParameterTree().getGroupsForParameter (p).getFirst();
        ASSERT_NE (group, nullptr);
        EXPECT_EQ (group->getName(), expected.group);
    }
}
