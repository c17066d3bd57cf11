/*
 * These tests cover how the processor saves and restores its state. The saved block wraps
 * single-line XML in a four-byte tag, a little-endian length and a trailing zero byte. The tests
 * check a full round trip, the exact block layout, and blocks that must change nothing: malformed,
 * foreign or reader-trapping ones. They also check partial and damaged XML, unknown preset names,
 * programs that map onto the factory presets, and editor settings kept in a UI child. The helpers
 * wrap getStateInformation and setStateInformation and convert between blocks and XML text.
 * "Changed nothing" is checked byte for byte by comparing a fresh save with the save taken before.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/TestHelpers.h"
#include "plugin/Parameters.h"

namespace
{
    juce::MemoryBlock stateOf (juce::AudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // The values are normalised and follow the order of getParameters(), so two instances compare
    // element by element.
    std::vector<float> parameterValues (juce::AudioProcessor& p)
    {
        std::vector<float> values;
        for (auto* param : p.getParameters())
            values.push_back (param->getValue());
        return values;
    }

    // Goes through copyXmlToBinary, so hand-written XML arrives in the same wrapped form that the
    // processor writes.
    juce::MemoryBlock blockFromXml (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
        return block;
    }

    void restore (juce::AudioProcessor& p, const juce::String& xmlText)
    {
        const auto block = blockFromXml (xmlText);
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Unwraps a fresh save back to text so that tests can search the tags and attributes that were
    // written.
    juce::String xmlOf (juce::AudioProcessor& p)
    {
        const auto block = stateOf (p);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize())->toString();
    }
}

// Every value set here differs from its default (cutoff 1234, voice mode 0, echo on, five voices,
// width 1250, animation off), so a restore that drops any of them fails.
TEST (PluginState, roundTripRestoresParametersPresetAndEditorSettings)
{
    ZorvaneAudioProcessor source;
    test::setParameter (source, "filterCutoff", 1234.0f);
    test::setParameter (source, "voiceMode", 0.0f);
    test::setParameter (source, "echoOn", 1.0f);
    test::setParameter (source, "polyphony", 5.0f);
    source.setUiSetting ("editorWidth", 1250);
    source.setUiSetting ("animation", false);

    const auto block = stateOf (source);

    ZorvaneAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (parameterValues (restored), parameterValues (source));
    EXPECT_EQ ((int) restored.getUiSetting ("editorWidth", 1000), 1250);
    EXPECT_FALSE ((bool) restored.getUiSetting ("animation", true));
    EXPECT_EQ (restored.getPresetManager().getCurrentIndex(), source.getPresetManager().getCurrentIndex());

    // Saved again, the restored instance writes the same bytes.
    EXPECT_EQ (stateOf (restored), block);
}

TEST (PluginState, blockHasTheXmlWrapperForm)
{
    ZorvaneAudioProcessor p;
    const auto block = stateOf (p);
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());

    // The minimum of nine bytes is four for the tag, four for the length and one terminating zero.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The block is the 8 header bytes, the text and one zero byte: for example, a 300-byte text
    // gives a 309-byte block.
    EXPECT_EQ (length + 9u, block.getSize());
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text starts at offset 8 and runs exactly length bytes; the terminating zero is not part
    // of it.
    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.contains ("<ZorvaneRideraz "));
    // A fresh processor holds the first factory preset, and masterLevel is written with one
    // decimal at its default of -6.0.
    EXPECT_TRUE (text.contains ("presetName=\"Init: Blank Reel\""));
    EXPECT_TRUE (text.contains ("presetIsUser=\"0\""));
    EXPECT_TRUE (text.contains ("<PARAM id=\"masterLevel\" value=\"-6.0\"/>"));
    EXPECT_FALSE (text.contains ("<UI")); // no editor setting stored yet
}

TEST (PluginState, malformedBlocksChangeNothing)
{
    ZorvaneAudioProcessor p;
    test::setParameter (p, "filterCutoff", 500.0f);
    const auto before = stateOf (p);

    // Each case copies the good block and damages it in one way, so any change the processor makes
    // shows as a difference from before.
    juce::MemoryBlock wrongMagic (before);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    juce::MemoryBlock zeroLength (before);
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);

    juce::MemoryBlock hugeLength (before);
    // These three lines set the length field to the bytes ff ff ff 7f, read little-endian as
    // 0x7fffffff, the largest positive 32-bit int.
    std::memset (static_cast<char*> (hugeLength.getData()) + 4, 0xff, 4);
    static_cast<char*> (hugeLength.getData())[7] = 0x7f;

    juce::MemoryBlock truncated (before.getData(), before.getSize() / 2);

    // The first case is the 8-byte header alone with no text. The XML case has another root tag.
    // The 27 bytes of plain text carry no tag at all.
    const juce::MemoryBlock cases[] = {
        juce::MemoryBlock (before.getData(), 8),
        wrongMagic,
        zeroLength,
        truncated,
        blockFromXml ("<OtherPlugin><PARAM id=\"filterCutoff\" value=\"20\"/></OtherPlugin>"),
        juce::MemoryBlock ("garbage that is long enough", 27),
    };

    for (const auto& block : cases)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
        // Comparing whole saved blocks shows that parameters, preset and editor settings all
        // stayed as they were.
        EXPECT_EQ (stateOf (p), before);
    }

    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (p), before);

    // A block that declares more text than it holds reads only what is there: broken XML.
    p.setStateInformation (hugeLength.getData(), (int) hugeLength.getSize());
    EXPECT_EQ (stateOf (p), before);
}

TEST (PluginState, partialStatesRestoreWhatTheyHold)
{
    // The cutoff of 500 and echoTime of 1000 are off their defaults, so each of the three rules
    // shows in the values read back.
    ZorvaneAudioProcessor p;
    test::setParameter (p, "filterCutoff", 500.0f);
    test::setParameter (p, "echoTime", 1000.0f);

    // The root tag in other letter case is accepted; a PARAM without value resets to the default;
    // a parameter without a PARAM child keeps its value.
    restore (p, "<zorvanerideraz><PARAM id=\"echoTime\"/><PARAM id=\"morph\" value=\"0.5\"/>"
                "<PARAM id=\"noSuchParameter\" value=\"3\"/></zorvanerideraz>");

    auto plain = [&p] (const char* id) { return p.getState().getRawParameterValue (id)->load(); };
    EXPECT_FLOAT_EQ (plain ("morph"), 0.5f);
    // 380 is echoTime's default, which it reaches because its PARAM carries no value.
    EXPECT_FLOAT_EQ (plain ("echoTime"), 380.0f);
    EXPECT_NEAR (plain ("filterCutoff"), 500.0f, 0.01f);
    EXPECT_TRUE (xmlOf (p).contains ("<ZorvaneRideraz")); // the tree keeps its own type
}

TEST (PluginState, unusableValuesInADamagedStateKeepTheSoundSound)
{
    // The processor is prepared so that it can render after the damaged restore.
    auto p = test::makePreparedProcessor();
    test::setParameter (*p, "filterCutoff", 500.0f);
    test::setParameter (*p, "masterLevel", 0.0f);

    // Values that are no finite number leave their parameter alone; numbers out of range are clamped;
    // a PARAM under a damaged tag name is dropped, so saving again writes only PARAM children.
    restore (*p, "<ZorvaneRideraz><PARAM id=\"filterCutoff\" value=\"nan\"/><PARAM id=\"filterResonance\" value=\"-nan\"/>"
                 "<PARAM id=\"vibratoDepth\" value=\"inf\"/><PARAM id=\"polyphony\" value=\"0\"/>"
                 "<PARAO id=\"morph\" value=\"0.5\"/></ZorvaneRideraz>");

    auto plain = [&p] (const char* id) { return p->getState().getRawParameterValue (id)->load(); };
    EXPECT_NEAR (plain ("filterCutoff"), 500.0f, 0.01f);
    EXPECT_TRUE (std::isfinite (plain ("filterResonance")));
    // The inf is clamped to vibratoDepth's top value of 30, and polyphony 0 is clamped up to 1.
    // Morph stays 0 because its only element is misspelt and so dropped.
    EXPECT_NEAR (plain ("vibratoDepth"), 30.0f, 0.001f);
    EXPECT_FLOAT_EQ (plain ("polyphony"), 1.0f);
    EXPECT_FLOAT_EQ (plain ("morph"), 0.0f);

    const auto xml = xmlOf (*p);
    EXPECT_FALSE (xml.contains ("PARAO"));
    EXPECT_FALSE (xml.containsIgnoreCase ("value=\"nan"));
    EXPECT_FALSE (xml.containsIgnoreCase ("value=\"inf"));

    // A three-note chord at sample 0 must render finite and above 0.001 in magnitude, showing that
    // the damaged values neither produced non-numbers nor silenced the synth.
    juce::MidiBuffer chord;
    for (int note : { 48, 55, 60 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    const auto out = test::render (*p, 48000, 512, chord);
    EXPECT_TRUE (test::allFinite (out));
    EXPECT_GT (out.getMagnitude (0, out.getNumSamples()), 0.001f);
}

TEST (PluginState, textThatWouldTrapTheXmlReaderIsIgnored)
{
    ZorvaneAudioProcessor p;
    test::setParameter (p, "filterCutoff", 500.0f);
    const auto before = stateOf (p);

    // The block is built by hand because blockFromXml would hand these texts to parseXML first.
    // The length is made little-endian on any host, and the +1 copies the string's terminating
    // zero, as in the layout checked above.
    auto rawBlock = [] (const std::string& text)
    {
        juce::MemoryBlock block;
        block.append ("VC2!", 4);
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
        block.append (&length, 4);
        block.append (text.data(), text.size() + 1);
        return block;
    };

    // The framework's reader never returns from a processing instruction followed by text inside
    // an element, and walks off the end of text that is not valid UTF-8.
    const std::string cases[] = {
        "<ZorvaneRideraz><?x?>b<PARAM id=\"filterCutoff\" value=\"20\"/></ZorvaneRideraz>",
        "<?xml version=\"1.0\"?><ZorvaneRideraz><PARAM id=\"filterCutoff\" value=\"20\"/></ZorvaneRideraz>\xe2",
        "<ZorvaneRideraz presetName=\"caf\xe9\"><PARAM id=\"filterCutoff\" value=\"20\"/></ZorvaneRideraz>",
    };

    for (const auto& text : cases)
    {
        const auto block = rawBlock (text);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (stateOf (p), before) << text;
    }

    // The state's own declaration is no trap.
    const auto own = rawBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZorvaneRideraz><PARAM id=\"filterCutoff\" value=\"20\"/></ZorvaneRideraz>");
    // With the standard declaration the same PARAM is applied, and the cutoff moves from 500 to
    // 20.
    p.setStateInformation (own.getData(), (int) own.getSize());
    EXPECT_NEAR (p.getState().getRawParameterValue ("filterCutoff")->load(), 20.0f, 0.01f);
}

TEST (PluginState, unknownPresetNameKeepsTheCurrentIndex)
{
    ZorvaneAudioProcessor p;
    // This root has attributes only and no PARAM children, so no parameter is touched, and no
    // preset matches the name.
    restore (p, "<ZorvaneRideraz presetName=\"Nothing Like It\" presetIsUser=\"1\"/>");
    EXPECT_EQ (p.getPresetManager().getCurrentIndex(), 0);
}

TEST (Programs, areTheFactoryLibrary)
{
    ZorvaneAudioProcessor p;
    auto& presets = p.getPresetManager();

    EXPECT_EQ (p.getNumPrograms(), presets.getNumFactoryPresets());
    EXPECT_EQ (p.getProgramName (0), "Init: Blank Reel");
    // Program names out of range, below zero or at the preset count, come back empty.
    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getProgramName ((int) presets.getPresets().size()), "");
    EXPECT_EQ (p.getCurrentProgram(), 0);

    test::setParameter (p, "morph", 0.7f);
    // Out-of-range program numbers load nothing, so morph keeps its 0.7.
    p.setCurrentProgram (-1);
    p.setCurrentProgram (p.getNumPrograms());
    EXPECT_FLOAT_EQ (p.getState().getRawParameterValue ("morph")->load(), 0.7f);

    // On the message thread a program change loads at once.
    p.setCurrentProgram (0);
    // 0.0 is the morph value that program 0 sets.
    EXPECT_FLOAT_EQ (p.getState().getRawParameterValue ("morph")->load(), 0.0f);
}

TEST (EditorSettings, fallBackUntilStored)
{
    ZorvaneAudioProcessor p;
    // The fallback argument is returned until a setting is stored.
    EXPECT_EQ ((int) p.getUiSetting ("editorWidth", 1000), 1000);
    EXPECT_TRUE ((bool) p.getUiSetting ("animation", true));

    p.setUiSetting ("editorWidth", 800);
    p.setUiSetting ("animation", false);
    EXPECT_EQ ((int) p.getUiSetting ("editorWidth", 1000), 800);
    // Both settings share a single UI child, next to one PARAM child per parameter.
    EXPECT_EQ (p.getState().state.getNumChildren(), Parameters::numParameters + 1); // a PARAM child each and one UI child
    EXPECT_TRUE (xmlOf (p).contains ("<UI editorWidth=\"800\" animation=\"0\"/>"));
}
