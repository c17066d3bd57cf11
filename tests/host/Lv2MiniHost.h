#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <string>
#include <vector>

// A small LV2 host written against the plug-in standard itself: it loads a bundle, instantiates
// the plug-in, feeds it MIDI and reads its audio, and calls the lifecycle functions a host calls
// (activate, deactivate) that the framework's own LV2 host never does.
namespace host
{
    class Lv2MiniHost
    {
    public:
        // Loads the plug-in with this URI from the bundle folder and instantiates it; error() says
        // what went wrong when valid() is false.
        Lv2MiniHost (const std::string& bundlePath, const std::string& pluginUri, double sampleRate, int maxBlockSize);
        ~Lv2MiniHost();

        bool valid() const noexcept;
        const std::string& error() const noexcept;

        void activate();
        void deactivate();

        // Runs one block of numSamples (at most the maximum block size) with the MIDI messages at
        // their sample positions; returns the first output channel.
        std::vector<float> run (int numSamples, const juce::MidiBuffer& midi = {});

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;
    };
}
