// Loads the built VST3 and LV2 bundles the way a host does and checks what a host sees.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

#include "HostSupport.h"
#include "common/ExpectedParameters.h"
#include "common/TestHelpers.h"
#include "plugin/Parameters.h"

namespace
{
    using host::findByName;
    using host::load;
    using host::synthParameters;

    constexpr double sampleRate = host::defaultSampleRate;
    constexpr int blockSize = host::defaultBlockSize;

    juce::AudioBuffer<float> renderNotes (juce::AudioPluginInstance& plugin, int numBlocks)
    {
        plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
        plugin.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> all (2, numBlocks * blockSize);
        juce::AudioBuffer<float> block (juce::jmax (2, plugin.getTotalNumOutputChannels()), blockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                for (int note : { 48, 55, 60, 64, 67 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), note - 48);
            if (b == numBlocks / 2)
                for (int note : { 48, 55, 60, 64, 67 })
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 3);

            block.clear();
            plugin.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                all.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
        }

        plugin.releaseResources();
        return all;
    }

    juce::String groupNameOf (const juce::AudioProcessorParameterGroup& tree, const juce::AudioProcessorParameter* parameter)
    {
        for (const auto* group : tree.getSubgroups (true))
            for (const auto* p : group->getParameters (false))
                if (p == parameter)
                    return group->getName();
        return {};
    }
}

class HostedPlugin : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        plugin = load (GetParam());
        ASSERT_NE (plugin.instance, nullptr) << GetParam() << ": " << plugin.error;
    }

    host::LoadedPlugin plugin;
};

TEST_P (HostedPlugin, identifiesItselfAsAMidiDrivenStereoSynth)
{
    auto& p = *plugin.instance;
    EXPECT_EQ (p.getName(), "Zorvane Zaderav");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (p.getPluginDescription().isInstrument);
}

TEST_P (HostedPlugin, publishesTheParametersWithTheirNamesAndDefaults)
{
    auto& p = *plugin.instance;
    const auto params = synthParameters (p);
    ASSERT_EQ (params.size(), (int) std::size (test::expectedParameters));

    // VST3 hosts see the host order, groups and value texts; LV2 hosts order parameters themselves
    // and have no value texts, so there the names, labels and defaults are matched by name.
    const bool vst3 = GetParam() == "VST3";
    ZorvaneAudioProcessor reference;

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& expected = test::expectedParameters[i];
        const auto& own = test::parameter (reference, expected.id);
        SCOPED_TRACE (expected.id);

        const auto* param = vst3 ? params[i] : findByName (params, expected.name);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getName (100), expected.name);
        EXPECT_NEAR (param->getValue(), param->getDefaultValue(), 1.0e-6f); // a new instance sits at its defaults

        if (vst3)
        {
            EXPECT_NEAR (param->getDefaultValue(), own.getDefaultValue(), 1.0e-6f);
            EXPECT_EQ (param->getLabel(), expected.label);
            EXPECT_EQ (param->getText (param->getDefaultValue(), 100), own.getText (own.getDefaultValue(), 100));
            EXPECT_EQ (groupNameOf (p.getParameterTree(), param), expected.group);
        }
        else
        {
            // LV2 hosts map the plain range linearly.
            const auto& range = own.getNormalisableRange();
            EXPECT_NEAR (param->getDefaultValue(), (expected.defaultValue - range.start) / (range.end - range.start), 1.0e-5f);
        }
    }

    if (vst3)
        EXPECT_EQ (p.getParameterTree().getSubgroups (false).size(), Parameters::numGroups);
}

TEST_P (HostedPlugin, parsesTextTypedByTheHost)
{
    if (GetParam() != "VST3")
        GTEST_SKIP() << "LV2 carries no value texts";

    const auto params = synthParameters (*plugin.instance);

    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "Cutoff", "1.5 kHz", "1.50k" },
        { "Glide Time", "3k", "2.00k" },
        { "Master Level", " -12 dB ", "-12.0" },
        { "Echo On", "YES", "On" },
        { "Legato", "off", "Off" },
        { "Voice Mode", "Poly", "Poly" },
    };

    for (const auto& [name, typed, shown] : cases)
    {
        auto* found = findByName (params, name);
        ASSERT_NE (found, nullptr) << name;
        auto& param = *found;
        const float value = param.getValueForText (typed);
        EXPECT_EQ (param.getText (value, 100), shown) << name << " typed as '" << typed << "'";
    }
}

TEST_P (HostedPlugin, stateRestoresIntoAFreshInstance)
{
    auto& source = *plugin.instance;
    const auto params = synthParameters (source);
    juce::Random random (1957);

    for (auto* p : params)
        p->setValueNotifyingHost (random.nextFloat());

    juce::MemoryBlock state;
    source.getStateInformation (state);

    auto fresh = load (GetParam());
    ASSERT_NE (fresh.instance, nullptr);
    fresh.instance->setStateInformation (state.getData(), (int) state.getSize());
    renderNotes (*fresh.instance, 2); // lets a plug-in report restored values to its host

    // JUCE's LV2 hosting keeps its own copy of the parameter values and does not refresh it after
    // a state restore, so there the re-saved state alone tells what the plug-in holds.
    const auto restored = synthParameters (*fresh.instance);
    ASSERT_EQ (restored.size(), params.size());
    for (int i = 0; i < params.size() && GetParam() == "VST3"; ++i)
    {
        auto* r = findByName (restored, params[i]->getName (100));
        ASSERT_NE (r, nullptr);
        EXPECT_EQ (r->getText (r->getValue(), 100), params[i]->getText (params[i]->getValue(), 100)) << params[i]->getName (100);
    }

    juce::MemoryBlock again;
    fresh.instance->getStateInformation (again);
    EXPECT_EQ (again, state);
}

TEST_P (HostedPlugin, rendersNotesWithFiniteOutputAndReportsTheChainLatency)
{
    auto& p = *plugin.instance;
    const auto out = renderNotes (p, 200);
    EXPECT_TRUE (test::allFinite (out));

    // A VST3 plug-in announces a new latency through an asynchronous restart request.
    test::pumpMessages (100);

    auto reference = test::makePreparedProcessor (sampleRate, blockSize);
    EXPECT_EQ (p.getLatencySamples(), reference->getLatencySamples());
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::ValuesIn (host::formats()),
                          [] (const auto& info) { return info.param; });

// Of two LV2 bundles with one URI the host keeps the first it finds, and it always looks in the
// usual folders first: with a copy installed there, the bundle asked for is never what is tested.
TEST (HostedPluginLoading, refusesToTestAnLv2BundleThatAnInstalledCopyWouldShadow)
{
    const auto installed = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                               .getChildFile (".lv2").getChildFile (host::bundleUnderTest ("LV2").getFileName());
    ASSERT_TRUE (installed.createDirectory().wasOk());

    const auto shadowed = load ("LV2");
    installed.getParentDirectory().deleteRecursively();

    EXPECT_EQ (shadowed.instance, nullptr);
    EXPECT_TRUE (shadowed.error.contains (installed.getFullPathName())) << shadowed.error;
    EXPECT_NE (load ("LV2").instance, nullptr);
}
