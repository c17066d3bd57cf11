#pragma once

#include <cstdint>

#include "engine/EngineRecords.h"

// The horror organ: four sine drawbars crossfaded with a swelling, detuned brass pair, under a tremolo.
struct OrganSource
{
    // Sets the noise generator (prepareToPlay); the stream then runs on across notes.
    void seed (std::uint32_t generatorSeed) noexcept;
    // A fresh note on a silent voice.
    void start() noexcept;
    // A new note on a voice that is still sounding (mono restart).
    void restart() noexcept;
    // Writes numSamples (at most 16) samples of raw signal for the given per-sample frequencies.
    void render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept;
};
