// A validation battery run against the built VST3 and LV2 bundles: what a strict host checks
// before it trusts a plug-in with a session.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "HostSupport.h"
#include "common/AllocationCounter.h"
#include "common/TestHelpers.h"
#include "plugin/PluginProcessor.h"

namespace
{
    constexpr double sampleRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    constexpr int blockSizes[] = { 1, 32, 64, 256, 1024, 4096 };
    constexpr const char* effectSwitches[] = { "Saturation On", "AM Radio On", "Echo On", "Spring On", "Wow & Flutter On", "Film Aging On" };

    bool isVst3 (const std::string& format) { return format == "VST3"; }

    // Parameter values a host reaches on its way across a parameter's range.
    std::vector<float> probeValues (const juce::AudioProcessorParameter& p)
    {
        return { 0.0f, 0.1f, 0.37f, 0.5f, 0.83f, 1.0f, p.getDefaultValue() };
    }

    // Renders `seconds` of audio at one rate and block size: a chord struck at the start, released
    // half way, with the output scanned as it comes.
    host::OutputCheck renderChord (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, double seconds)
    {
        host::prepare (plugin, sampleRate, blockSize);

        const int channels = juce::jmax (2, plugin.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        host::OutputCheck check;

        const auto total = (std::int64_t) (seconds * sampleRate);
        for (std::int64_t start = 0; start < total; start += blockSize)
        {
            midi.clear();
            if (start == 0)
                for (int note : { 45, 52, 57, 61, 64 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
            if (start <= total / 2 && total / 2 < start + blockSize)
                for (int note : { 45, 52, 57, 61, 64 })
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), (int) (total / 2 - start));

            buffer.clear();
            plugin.processBlock (buffer, midi);
            check.scan (buffer, 2, blockSize);
        }

        return check;
    }

    // All six effects on, so every device's code runs.
    void switchEffectsOn (juce::AudioPluginInstance& plugin)
    {
        const auto params = host::synthParameters (plugin);
        for (const auto* name : effectSwitches)
        {
            auto* p = host::findByName (params, name);
            ASSERT_NE (p, nullptr) << name;
            p->setValueNotifyingHost (1.0f);
        }
    }
}

class HostValidation : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        plugin = host::load (GetParam());
        ASSERT_NE (plugin.instance, nullptr) << GetParam() << ": " << plugin.error;
    }

    juce::AudioPluginInstance& instance() { return *plugin.instance; }

    host::LoadedPlugin plugin;
    ZorvaneAudioProcessor reference; // the synth as the test knows it, for names and preset values
};

TEST_P (HostValidation, listsAndSwitchesEveryProgram)
{
    auto& p = instance();
    const auto& manager = reference.getPresetManager();
    const auto& presets = manager.getPresets();
    const int numPrograms = manager.getNumFactoryPresets();

    // JUCE's VST3 wrapper publishes a program list only when there is more than one program.
    ASSERT_EQ (p.getNumPrograms(), isVst3 (GetParam()) && numPrograms < 2 ? 0 : numPrograms);
    host::prepare (p, host::defaultSampleRate, host::defaultBlockSize);

    juce::AudioBuffer<float> buffer (2, host::defaultBlockSize);
    juce::MidiBuffer midi;
    std::set<juce::String> namesSeen;

    // Walk the list backwards so that every switch changes something.
    for (int program = p.getNumPrograms() - 1; program >= 0; --program)
    {
        // VST3 keeps the synth's order; LV2 hosts list presets in an order of their own.
        const auto name = p.getProgramName (program);
        const int index = isVst3 (GetParam()) ? program : manager.findPreset (name, false);
        ASSERT_GE (index, 0) << name;
        SCOPED_TRACE (name.toStdString());
        EXPECT_EQ (name, presets[(size_t) index].name);
        namesSeen.insert (name);

        // The change lands on one of the message thread's next 10 ms polls.
        p.setCurrentProgram (program);
        test::pumpMessages (60);
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.getCurrentProgram(), program);

        const auto saved = host::savedParameterValues (GetParam(), p);
        ASSERT_EQ (saved.size(), reference.getParameters().size());
        for (auto* param : reference.getParameters())
        {
            auto& own = *dynamic_cast<juce::RangedAudioParameter*> (param);
            const auto& range = own.getNormalisableRange();
            const float expected = own.convertFrom0to1 (manager.targetValueFor (presets[(size_t) index], own));
            EXPECT_NEAR (saved.at (own.getParameterID()), expected, 1.0e-5 * (range.end - range.start)) << own.getParameterID();
        }
    }

    EXPECT_EQ ((int) namesSeen.size(), p.getNumPrograms()) << "every program has its own name";
}

TEST_P (HostValidation, everyParameterDescribesItselfAndRoundTripsItsText)
{
    const auto params = host::synthParameters (instance());
    ASSERT_FALSE (params.isEmpty());

    for (auto* param : params)
    {
        const auto name = param->getName (100);
        SCOPED_TRACE (name.toStdString());
        auto* own = host::ownParameterNamed (reference, name);
        ASSERT_NE (own, nullptr);

        EXPECT_GE (param->getDefaultValue(), 0.0f);
        EXPECT_LE (param->getDefaultValue(), 1.0f);
        EXPECT_EQ (param->isDiscrete(), own->isDiscrete());
        // The switches are continuous 0..1 parameters; neither format carries an on/off flag for
        // those, so isBoolean is not compared.
        if (own->isDiscrete())
            EXPECT_EQ (param->getNumSteps(), own->getNumSteps());
        if (isVst3 (GetParam()))
            EXPECT_EQ (param->getLabel(), own->getLabel());

        for (const float value : probeValues (*param))
        {
            const auto text = param->getText (value, 100);
            EXPECT_FALSE (text.isEmpty()) << "at " << value;

            // Text typed back gives a value that shows the same text.
            const float parsed = param->getValueForText (text);
            EXPECT_GE (parsed, 0.0f);
            EXPECT_LE (parsed, 1.0f);
            EXPECT_EQ (param->getText (parsed, 100), text) << "at " << value;

            if (isVst3 (GetParam()))
                EXPECT_EQ (text, own->getText (value, 100)) << "at " << value;
        }
    }
}

TEST_P (HostValidation, rendersCleanlyAtEverySampleRateAndBlockSize)
{
    auto& p = instance();
    switchEffectsOn (p);

    for (const double rate : sampleRates)
    {
        for (const int size : blockSizes)
        {
            const auto check = renderChord (p, rate, size, 0.25);
            EXPECT_TRUE (check.clean()) << rate << " Hz, " << size << " samples: " << check;
            EXPECT_GT (check.peak, 0.01f) << rate << " Hz, " << size << " samples: the chord must sound";
        }
    }
}

TEST_P (HostValidation, survivesRandomAutomationOfEveryParameterWhileNotesPlay)
{
    auto& p = instance();
    constexpr int automationInterval = 32;
    host::prepare (p, host::defaultSampleRate, automationInterval);

    const auto params = host::synthParameters (p);
    juce::Random random (31337);
    juce::AudioBuffer<float> buffer (2, automationInterval);
    juce::MidiBuffer midi;
    host::OutputCheck check;

    const int numBlocks = (int) (3.0 * host::defaultSampleRate) / automationInterval;
    for (int block = 0; block < numBlocks; ++block)
    {
        for (auto* param : params)
            param->setValueNotifyingHost (random.nextFloat());

        midi.clear();
        if (block % 50 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + random.nextInt (48), (juce::uint8) 100), 0);
        host::addRandomMidi (random, midi, automationInterval, 1);

        buffer.clear();
        p.processBlock (buffer, midi);
        check.scan (buffer, 2, automationInterval);
    }

    EXPECT_TRUE (check.clean()) << check;
}

TEST_P (HostValidation, processBlockAllocatesNothing)
{
    auto& p = instance();
    switchEffectsOn (p);
    host::prepare (p, host::defaultSampleRate, host::defaultBlockSize);

    juce::Random random (4242);
    juce::AudioBuffer<float> buffer (2, host::defaultBlockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    const auto params = host::synthParameters (p);

    // JUCE's LV2 hosting copies every event the plug-in sends out into a queue for an editor that
    // is not open, and that queue only grows; JUCE's LV2 wrapper sends one for every parameter
    // change, so on LV2 the counted blocks carry MIDI alone.
    const bool automate = isVst3 (GetParam());

    auto runBlocks = [&] (int count)
    {
        std::size_t allocations = 0;
        for (int block = 0; block < count; ++block)
        {
            midi.clear();
            host::addRandomMidi (random, midi, host::defaultBlockSize, 6);
            if (automate)
                params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());

            buffer.clear();
            test::ScopedAllocationCounter counter;
            p.processBlock (buffer, midi);
            allocations += counter.count();
        }
        return allocations;
    };

    runBlocks (200); // the host side sizes its own queues
    EXPECT_EQ (runBlocks (2000), 0u);
}

TEST_P (HostValidation, sendsNoMidiBack)
{
    // The synth produces no MIDI: what it was given must not come back out to the host.
    auto& p = instance();
    host::prepare (p, host::defaultSampleRate, host::defaultBlockSize);
    juce::AudioBuffer<float> buffer (2, host::defaultBlockSize);
    juce::Random random (7);

    for (int block = 0; block < 20; ++block)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block, (juce::uint8) 90), 0);
        host::addRandomMidi (random, midi, host::defaultBlockSize);
        p.processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty()) << "block " << block << " returned " << midi.getNumEvents() << " events";
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostValidation, ::testing::ValuesIn (host::formats()),
                          [] (const auto& info) { return info.param; });
