/*
 * Checks how PresetManager::parsePreset turns preset JSON text into a Preset, and how the manager
 * maps a preset's values onto the processor's parameters. The helper `parsed` parses a document
 * and expects success. The helper `plainTarget` converts a parameter's target back to plain units,
 * so each case compares values in the units a user would write. Parse tests cover rejection
 * messages, defaults for missing or mistyped keys, deep nesting and invalid UTF-8. Value tests
 * cover conversion and clamping for each parameter kind, and check that loading a preset writes
 * every parameter but notifies listeners only for those that change.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/TestHelpers.h"

namespace
{
    using Preset = PresetManager::Preset;

    // A parse failure is reported as a non-fatal expectation carrying the reader's message, and
    // the partly filled preset is still returned, so one bad document does not stop the rest of a
    // test.
    Preset parsed (const juce::String& json)
    {
        Preset preset;
        const auto result = PresetManager::parsePreset (json, preset);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return preset;
    }

    // targetValueFor gives a 0..1 value and convertFrom0to1 maps it back into the parameter's
    // range, so expectations can be written in units such as Hz or ms.
    float plainTarget (ZorvaneAudioProcessor& p, const Preset& preset, const char* id)
    {
        auto& param = test::parameter (p, id);
        return param.convertFrom0to1 (p.getPresetManager().targetValueFor (preset, param));
    }
}

TEST (PresetDocument, rejectsDocumentsWithoutANameString)
{
    // Each text either parses to something other than an object with a string name, or is empty or
    // blank. Even the empty and blank texts must fail with the name message rather than a reader
    // message.
    const char* rejected[] = { "{\"name\": 3}", "[{\"name\": \"x\"}]", "", "   ", "{\"category\": \"Init\"}", "{\"name\": null}" };

    for (auto* text : rejected)
    {
        Preset preset;
        const auto result = PresetManager::parsePreset (text, preset);
        EXPECT_TRUE (result.failed()) << text;
        EXPECT_EQ (result.getErrorMessage(), "A preset needs a \"name\"") << text;
    }

    // Syntax errors, and top levels that are neither object nor array, fail with the reader's message.
    for (auto* text : { "{\"name\": \"x\",", "\"name\"", "null" })
    {
        Preset preset;
        const auto result = PresetManager::parsePreset (text, preset);
        EXPECT_TRUE (result.failed()) << text;
        EXPECT_NE (result.getErrorMessage(), "A preset needs a \"name\"") << text;
    }
}

TEST (PresetDocument, fillsDefaultsForMissingKeys)
{
    const auto minimal = parsed ("{\"name\": \"Just a Name\"}");
    EXPECT_EQ (minimal.name, "Just a Name");
    // An absent category becomes User, and absent author and description become empty text.
    EXPECT_EQ (minimal.category, "User");
    EXPECT_EQ (minimal.author, "");
    EXPECT_EQ (minimal.description, "");
    ASSERT_NE (minimal.parameters.getDynamicObject(), nullptr);
    EXPECT_TRUE (minimal.parameters.getDynamicObject()->getProperties().isEmpty());

    // Non-string scalars are turned into text (7 becomes "7", true becomes "1"). An empty name
    // still counts as a name. A parameters value that is not an object is replaced by an empty
    // object.
    const auto odd = parsed ("{\"name\": \"\", \"category\": 7, \"author\": true, \"parameters\": [1, 2]}");
    EXPECT_EQ (odd.name, "");
    EXPECT_EQ (odd.category, "7");
    EXPECT_EQ (odd.author, "1");
    ASSERT_NE (odd.parameters.getDynamicObject(), nullptr);
    EXPECT_FALSE (odd.parameters.isArray());
}

TEST (PresetDocument, hostileNestingIsRejectedNotRecursed)
{
    // The text holds 200000 opening brackets and none of their closers, and the parse must fail
    // rather than descend once per level.
    const auto deep = "{\"name\": \"x\", \"parameters\": " + juce::String::repeatedString ("[", 200000) + "}";
    Preset preset;
    EXPECT_TRUE (PresetManager::parsePreset (deep, preset).failed());

    // Brackets inside strings are text, not nesting.
    const auto quoted = parsed ("{\"name\": \"" + juce::String::repeatedString ("[", 1000) + "\"}");
    EXPECT_EQ (quoted.name.length(), 1000);
}

TEST (PresetDocument, textThatIsNotUtf8IsRejectedUnread)
{
    // A lead byte promising more bytes than the file holds once walked the reader off the end.
    const char truncated[] = "{\"name\": \"x\"} \xe2";
    const char stray[] = "{\"name\": \"caf\xe9\"}"; // a Latin-1 editor's e-acute

    for (const auto* bytes : { truncated, stray })
    {
        Preset preset;
        // The explicit byte count hands every byte to fromUTF8, including a trailing lone one.
        const auto result = PresetManager::parsePreset (juce::String::fromUTF8 (bytes, (int) std::strlen (bytes)), preset);
        EXPECT_TRUE (result.failed()) << bytes;
    }

    // The same name written as a valid two-byte UTF-8 sequence parses and comes back unchanged.
    EXPECT_EQ (parsed (juce::String::fromUTF8 ("{\"name\": \"caf\xc3\xa9\"}")).name, juce::String::fromUTF8 ("caf\xc3\xa9"));
}

TEST (PresetValues, convertAndClampByParameterKind)
{
    ZorvaneAudioProcessor p;
    // One document sets values of every JSON type against every parameter kind. bogusParameter
    // names no parameter and must not stop the others from being read.
    const auto preset = parsed (R"({"name": "t", "parameters": {
        "filterMode": "band pass", "voiceMode": "nonsense", "satType": 7, "sourceA": -3, "sourceB": 2.9,
        "echoOn": 1, "satOn": false, "amOn": "true",
        "filterCutoff": 99999, "glideTime": "250", "polyphony": 3.6, "ampAttack": 12.34,
        "morph": null, "bogusParameter": 5 }})");

    // These are the plain values expected after conversion. For example, filterCutoff 99999 clamps
    // to the range top of 20000, sourceA -3 clamps to 0, and satType 7 lands on its highest index,
    // 1.
    const std::pair<const char*, float> cases[] = {
        { "filterMode", 1.0f },   // a choice text, any case
        { "voiceMode", 0.0f },    // no match: the first choice
        { "satType", 1.0f },      // an index, clamped
        { "sourceA", 0.0f },
        { "sourceB", 2.0f },      // truncated toward zero
        { "echoOn", 1.0f },
        { "satOn", 0.0f },
        { "amOn", 1.0f },
        { "filterCutoff", 20000.0f },
        { "glideTime", 250.0f },  // a string read as a number
        { "polyphony", 4.0f },    // snapped to a whole number
        { "ampAttack", 12.3f },   // snapped to its step
        { "morph", 0.0f },        // null means the default
        { "echoTime", 380.0f },   // absent: the default
    };

    for (const auto& [id, expected] : cases)
        EXPECT_NEAR (plainTarget (p, preset, id), expected, 1.0e-3f) << id;

    // An out-of-range index for filterMode clamps to 2, so filterMode has choices 0 to 2 while
    // satType tops out at 1.
    EXPECT_FLOAT_EQ (plainTarget (p, parsed (R"({"name": "t", "parameters": {"filterMode": 7}})"), "filterMode"), 2.0f);
}

TEST (PresetValues, loadingSetsEveryParameterAndNotifiesOnlyChanges)
{
    ZorvaneAudioProcessor p;
    auto& manager = p.getPresetManager();

    // Counts only per-parameter change notifications and ignores processor-wide changes.
    struct Counter : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } counter;
    p.addListener (&counter);

    // Two parameters are moved off their defaults, so loading the blank preset has exactly two
    // values to change.
    test::setParameter (p, "morph", 0.8f);
    test::setParameter (p, "echoTime", 1000.0f);
    counter.changes = 0;

    manager.loadPreset (0); // the blank reel names no parameter: everything returns to its default
    // Every parameter is written, but only the two that differed raise a notification.
    EXPECT_EQ (counter.changes, 2);
    for (auto* param : p.getParameters())
        EXPECT_NEAR (param->getValue(), param->getDefaultValue(), 1.0e-6f) << param->getName (100);

    counter.changes = 0;
    // Loading the same preset again changes no value, so no notification is expected.
    manager.loadPreset (0);
    EXPECT_EQ (counter.changes, 0);

    // Indices out of range on either side are ignored and leave the current index where it was.
    manager.loadPreset (-1);
    manager.loadPreset (100000);
    EXPECT_EQ (manager.getCurrentIndex(), 0);
    p.removeListener (&counter);
}
