// What hosts do beyond playing notes in steady blocks, through the built VST3 and LV2 bundles:
// bypassing the synth, resetting it, and cutting its blocks at any size.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "HostPaths.h"
#include "HostSupport.h"
#include "Lv2MiniHost.h"
#include "common/Takes.h"
#include "common/TestHelpers.h"
#include "plugin/PluginProcessor.h"

namespace
{
    constexpr double sampleRate = host::defaultSampleRate;
    constexpr int largestBlock = 4096;

    int samples (double seconds) { return (int) std::lround (seconds * sampleRate); }

    using Changes = std::vector<std::pair<const char*, float>>;

    // A factory preset with some parameters changed (in their own units), as the synth saves it.
    juce::MemoryBlock soundState (const juce::String& preset, const Changes& changes)
    {
        ZorvaneAudioProcessor own;
        auto& presets = own.getPresetManager();
        presets.loadPreset (presets.findPreset (preset, false));

        for (const auto& [id, value] : changes)
        {
            auto* parameter = own.getState().getParameter (id);
            EXPECT_NE (parameter, nullptr) << id;
            if (parameter != nullptr)
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        juce::MemoryBlock state;
        own.getStateInformation (state);
        return state;
    }

    // The sound loaded into the hosted plug-in the way a host restores a project.
    void loadSound (const std::string& format, juce::AudioPluginInstance& plugin, const juce::MemoryBlock& ownState)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        const auto restored = host::hostStateCarrying (format, hostState, ownState);
        plugin.setStateInformation (restored.getData(), (int) restored.getSize());
    }

    // Plays a take from a sound through the hosted plug-in, prepared afresh.
    std::vector<float> play (const std::string& format, juce::AudioPluginInstance& plugin, const juce::MemoryBlock& sound,
                             const test::Take& take, const std::vector<int>& blockLengths)
    {
        loadSound (format, plugin, sound);
        host::prepare (plugin, sampleRate, largestBlock);
        auto out = test::playTake (plugin, take, blockLengths, largestBlock);
        plugin.releaseResources();
        return out;
    }

    double rmsOf (const std::vector<float>& audio, int from, int to)
    {
        return test::rms (audio.data() + from, to - from);
    }

    // The largest jump in the signal (its second difference, in which the slopes of steady tones
    // hardly show) between two samples.
    float largestJump (const std::vector<float>& audio, int from, int to)
    {
        float largest = 0.0f;
        for (int i = std::max (2, from); i < to; ++i)
            largest = std::max (largest, std::abs (audio[(size_t) i] - 2.0f * audio[(size_t) i - 1] + audio[(size_t) i - 2]));
        return largest;
    }
}

class HostGrade : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        plugin = host::load (GetParam());
        ASSERT_NE (plugin.instance, nullptr) << GetParam() << ": " << plugin.error;
    }

    juce::AudioPluginInstance& instance() { return *plugin.instance; }

    host::LoadedPlugin plugin;
};

// Held note, bypass on, the note released during the bypass, bypass off: the note has ended by
// then and nothing comes back, the bypassed output is silent, and the output fades out and in
// without a click.
TEST_P (HostGrade, aBypassedSynthStillHearsItsNoteOffsAndFadesInAndOut)
{
    auto& p = instance();
    loadSound (GetParam(), p, soundState ("Theremin of Doom", { { "ampRelease", 200.0f }, { "echoOn", 0.0f }, { "springOn", 0.0f } }));

    auto* bypass = p.getBypassParameter();
    ASSERT_NE (bypass, nullptr) << "the host has no bypass to offer";

    constexpr int block = 256;
    host::prepare (p, sampleRate, block);
    const int bypassOn = samples (0.5), noteOff = samples (0.8), bypassOff = samples (1.4), total = samples (2.0);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumOutputChannels()), block);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += block)
    {
        bypass->setValueNotifyingHost (start >= bypassOn && start < bypassOff ? 1.0f : 0.0f);
        midi.clear();
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        if (start <= noteOff && noteOff < start + block)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), noteOff - start);

        buffer.clear();
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }

    // The bypass starts on a block edge; its fade is over within 20 ms.
    const int silentFrom = ((bypassOn + block - 1) / block) * block + samples (0.025);
    const int bypassEnd = ((bypassOff + block - 1) / block) * block;
    ASSERT_GT (rmsOf (out, samples (0.2), bypassOn), 0.01) << "the note sounds before the bypass";
    EXPECT_EQ (rmsOf (out, silentFrom, bypassEnd), 0.0) << "the bypassed output is silent";
    EXPECT_LT (rmsOf (out, bypassEnd, total), 1.0e-6) << "the note released in the bypass has ended";

    const float steady = largestJump (out, samples (0.2), bypassOn - block);
    EXPECT_LT (largestJump (out, bypassOn - block, silentFrom), 2.0f * steady) << "no click going into the bypass";
}

// reset() silences at once: a note's release, the echo and the spring, which would otherwise ring
// on for seconds. (The echo's hiss is off: it is the echo's own sound, which comes back a repeat
// after the reset.) JUCE 7's LV2 host has no reset to send; LV2 hosts deactivate and activate,
// which the next test sends.
TEST_P (HostGrade, resetSilencesTailsAtOnce)
{
    if (GetParam() != "VST3")
        GTEST_SKIP() << "JUCE 7's LV2 host sends no reset";

    auto& p = instance();
    loadSound (GetParam(), p, soundState ("Theremin of Doom", { { "ampRelease", 3000.0f }, { "echoOn", 1.0f }, { "echoFeedback", 0.9f },
                                                                { "echoDegrade", 0.0f }, { "springOn", 1.0f }, { "springDecay", 6.0f } }));

    constexpr int block = 256;
    host::prepare (p, sampleRate, block);
    std::vector<float> before, after;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumOutputChannels()), block);
    juce::MidiBuffer midi;

    const auto run = [&] (std::vector<float>& out, double seconds, bool withNote)
    {
        for (int start = 0; start < samples (seconds); start += block)
        {
            midi.clear();
            if (withNote && start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            if (withNote && start == samples (0.4) / block * block)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            buffer.clear();
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
    };

    run (before, 0.6, true);
    ASSERT_GT (rmsOf (before, (int) before.size() - block, (int) before.size()), 1.0e-3) << "the tails ring before the reset";

    p.reset();
    run (after, 1.0, false);
    EXPECT_EQ (rmsOf (after, 0, (int) after.size()), 0.0);
}

// An LV2 host stops an instance by deactivating it and starts it again by activating it, which the
// LV2 standard makes a reset: what rang before (the default sound's release and spring) is gone.
TEST (Lv2Lifecycle, deactivatingAndActivatingSilencesTheSynth)
{
    constexpr int block = 256;
    host::Lv2MiniHost lv2 (ZORVANE_LV2_BUNDLE, ZORVANE_LV2_URI, sampleRate, block);
    ASSERT_TRUE (lv2.valid()) << lv2.error();
    lv2.activate();

    std::vector<float> before;
    for (int start = 0; start < samples (0.5); start += block)
    {
        juce::MidiBuffer midi;
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        if (start == samples (0.4) / block * block)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        const auto out = lv2.run (block, midi);
        before.insert (before.end(), out.begin(), out.end());
    }
    ASSERT_GT (rmsOf (before, (int) before.size() - block, (int) before.size()), 1.0e-3) << "the release and the spring ring on";

    lv2.deactivate();
    lv2.activate();

    std::vector<float> after;
    for (int start = 0; start < samples (0.5); start += block)
    {
        const auto out = lv2.run (block);
        after.insert (after.end(), out.begin(), out.end());
    }
    EXPECT_EQ (rmsOf (after, 0, (int) after.size()), 0.0);
}

// The same take at any block size or split gives the same audio: a note bent, moved by the wheel
// and by pressure, a second note, and host automation of the filter, the echo and the radio, all
// through the effects. Sample by sample, every block size stays within 1e-4 of 512-sample blocks
// and within -90 dB of them in RMS (what is left is rounding in the effects' vectorised loops).
// JUCE 7's VST3 host turns a MIDI controller into a parameter change at the start of the next
// block (juce_VST3PluginFormat.cpp, hostToPluginEventList), which real VST3 hosts do not: through
// it the take has notes and automation only.
TEST_P (HostGrade, theSameTakeSoundsTheSameAtAnyBlockSize)
{
    auto& p = instance();
    const auto sound = soundState ("Theremin of Doom", { { "echoOn", 1.0f }, { "springOn", 1.0f }, { "wowOn", 1.0f },
                                                         { "satOn", 1.0f }, { "amOn", 1.0f }, { "aftertouchTarget", 2.0f } });
    const auto take = test::expressiveTake (sampleRate, GetParam() != "VST3");

    const auto reference = play (GetParam(), p, sound, take, { 512 });
    ASSERT_EQ ((int) reference.size(), take.length);
    ASSERT_GT (rmsOf (reference, 0, take.length), 0.01);

    for (const auto& lengths : test::blockCuttings())
    {
        const auto difference = test::differenceBetween (play (GetParam(), p, sound, take, lengths), reference);
        SCOPED_TRACE ("blocks of " + std::to_string (lengths.front()) + (lengths.size() > 1 ? " and on, at random" : ""));
        EXPECT_LT (difference.largest, 1.0e-4);
        EXPECT_LT (difference.relativeDb, -90.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostGrade, ::testing::ValuesIn (host::formats()),
                          [] (const auto& info) { return info.param; });
