#pragma once

// What every fuzz target shares: the framework started once, a private home folder (user presets
// are scanned from it), a processor made once and reused, and the rule that a finding stops the
// run at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "plugin/PluginProcessor.h"

namespace fuzz
{
    constexpr double sampleRate = 48000.0;
    constexpr int maximumBlockSize = 512;

    // Starts the framework with HOME in a fresh temporary folder; call from LLVMFuzzerInitialize.
    void initialise();

    // One processor for the whole run, prepared for playback.
    ZorvaneAudioProcessor& processor();

    // Stops the run with a message when a check fails: libFuzzer records the input.
    void require (bool condition, const char* what);

    // Renders a few blocks with a chord and requires every sample to be finite.
    void requireFiniteOutput (ZorvaneAudioProcessor& p, int numBlocks = 4);

    // Reads the input from the front, a byte or a value at a time; past the end it gives zeros.
    class InputReader
    {
    public:
        InputReader (const std::uint8_t* data, std::size_t size) noexcept : data (data), size (size) {}

        std::uint8_t byte() noexcept { return position < size ? data[position++] : 0; }
        float unit() noexcept { return (float) byte() / 255.0f; }
        bool atEnd() const noexcept { return position >= size; }

    private:
        const std::uint8_t* data;
        std::size_t size;
        std::size_t position = 0;
    };
}
