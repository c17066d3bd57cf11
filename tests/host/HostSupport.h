#pragma once

// Loads the built VST3 and LV2 bundles the way a host does, and the checks the host tests share.
#include <juce_audio_processors/juce_audio_processors.h>

#include "common/HostChecks.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace host
{
    constexpr double defaultSampleRate = 48000.0;
    constexpr int defaultBlockSize = 256;

    struct LoadedPlugin
    {
        std::unique_ptr<juce::AudioPluginFormat> format;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String error;
    };

    // The bundle a format's tests load: the one the build made, or the one the environment
    // variable ZORVANE_TEST_VST3_BUNDLE or ZORVANE_TEST_LV2_BUNDLE names (the package test points
    // them at the copies it unpacked).
    juce::File bundleUnderTest (const std::string& formatName);

    // formatName is "VST3" or "LV2".
    LoadedPlugin load (const std::string& formatName, double sampleRate = defaultSampleRate, int blockSize = defaultBlockSize);

    // The formats every host test runs against, and a readable test-name suffix for each.
    const std::vector<std::string>& formats();

    // The parameters the synth itself publishes: without the wrapper's bypass switch and the VST3
    // wrapper's program selector and MIDI controller stand-ins.
    juce::Array<juce::AudioProcessorParameter*> synthParameters (juce::AudioPluginInstance& plugin);

    juce::AudioProcessorParameter* findByName (const juce::Array<juce::AudioProcessorParameter*>& params, const juce::String& name);

    // The synth's own parameter of the same name, looked up on a processor made in the test.
    juce::RangedAudioParameter* ownParameterNamed (juce::AudioProcessor& processor, const juce::String& name);

    void prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);

    // The synth's own state block inside a state the host saved, and a copy of the host's state
    // that carries another block in its place (how a damaged block reaches the plug-in).
    juce::MemoryBlock ownStateWithin (const std::string& formatName, const juce::MemoryBlock& hostState);
    juce::MemoryBlock hostStateCarrying (const std::string& formatName, const juce::MemoryBlock& hostState, const juce::MemoryBlock& ownState);

    // The parameter values (ID -> value in the parameter's units) the plug-in itself saves; read
    // through its state, so it holds where a host's parameter copy lags behind.
    std::map<juce::String, double> savedParameterValues (const std::string& formatName, juce::AudioPluginInstance& plugin);

    using test::OutputCheck;
    using test::addRandomMidi;

    // Notes off on every channel, then all notes off.
    void addAllNotesOff (juce::MidiBuffer& midi);

    // Calls processBlock over and over on a thread of its own, as a host's audio thread does, until
    // stopped. beforeBlock runs on that thread before each block and may fill the block's MIDI.
    class AudioThread
    {
    public:
        using BeforeBlock = std::function<void (int blockIndex, juce::MidiBuffer&)>;

        AudioThread (juce::AudioPluginInstance& plugin, int blockSize, BeforeBlock beforeBlock = {});
        ~AudioThread();

        void stop();
        int blocksProcessed() const noexcept { return blocks.load(); }
        const OutputCheck& output() const noexcept { return check; }

    private:
        void run();

        juce::AudioPluginInstance& plugin;
        const int blockSize;
        BeforeBlock beforeBlock;
        OutputCheck check;
        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };
}
