#pragma once

#include <cstdint>

#include "engine/Dsp.h"
#include "engine/EngineRecords.h"

// The atmosphere: drone, gusting wind, radio static with crackles, Geiger clicks and a radar ping.
struct AtmosphereSource
{
    static constexpr float droneFilterK = 1.2f;
    static constexpr float windFilterK = 0.6f;
    static constexpr float echoStartLevel = 0.35f; // of the ping's starting level

    std::uint32_t generator = 0;      // the wind and the static, two draws per sample
    std::uint32_t eventGenerator = 0; // the drone's sweep and the gusts: a draw per event
    float dronePhase1 = 0.0f;
    float dronePhase2 = 0.33f;
    float dronePhase3 = 0.66f;
    dsp::Svf droneFilter;
    float droneSweepPhase = 0.0f;
    dsp::Svf windFilter;
    float gustCutoff = 0.0f;        // 0..1, mapped to 250..2000 Hz
    float gustCutoffTarget = 0.0f;
    float windLevel = 0.0f;
    float windLevelTarget = 0.0f;
    std::int32_t gustHold = 0;      // samples
    float staticLow = 0.0f;
    float staticSwitch = 0.0f;      // 0 or 1
    float crackleLevel = 0.0f;
    float geigerLevel = 0.0f;
    // Samples to the next switch of the static, crackle and Geiger click, and their clocks: each
    // waits a random time at its rate per second, the same time at every sample rate.
    std::int32_t untilSwitch = 0, untilCrackle = 0, untilClick = 0;
    dsp::EventClock switchClock, crackleClock, clickClock;
    std::int32_t radarCountdown = 0; // samples
    std::int32_t echoCountdown = 0;  // samples
    float radarPhase = 0.0f;
    float radarLevel = 0.0f;
    float echoLevel = 0.0f;
    CellFollower cell; // the drone's sweep and the gusts move once per control cell

    // Coefficients of the rate, kept from cell to cell: the gusts' for this voice, the others
    // for its bank (read from the bank's first voice).
    dsp::CachedDecay gustDecay, geigerDecay, crackleDecay, radarDecay, staticDecay;

    // Sets the generators (prepareToPlay) and clears the weather carried across notes, so
    // playback after every preparation sounds the same; the streams then run on across notes.
    void seed (std::uint32_t noiseSeed, std::uint32_t eventSeed) noexcept;
    // A fresh note on a silent voice.
    void start() noexcept;
    // A new note on a voice that is still sounding (mono restart).
    void restart() noexcept;
    // Writes numSamples (at most 16) samples of raw signal for the given per-sample frequencies.
    void render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept;

    // render() for up to bankSize voices' atmospheres at once, one in each SIMD lane: the same
    // samples as rendering them one after another, at little more than the cost of one. Each
    // voice has its frequencies, output, velocity and control cell; the other inputs are shared.
    static constexpr int bankSize = dsp::lanes::width;
    static void renderBank (AtmosphereSource* const* sources, const float* const* frequencies, float* const* outs,
                            const float* velocities, const ControlCell* cells, int count, int numSamples,
                            const SourceInputs& inputs) noexcept;

    // Geiger clicks per second for the set rate, the controller sweep and the note velocity.
    static float geigerRate (float setRate, float sweep, bool followsVelocity, float velocity) noexcept;

private:
    // What every sample of a chunk reads but the Geiger rate, which follows each voice's velocity.
    struct ChunkSettings
    {
        float noiseScale = 1.0f;


        std::int32_t radarPeriod = 1, echoDelay = 0;
        float geigerFactor = 0.0f, crackleFactor = 0.0f, radarFactor = 0.0f, staticSmoothing = 0.0f;
        float samplePeriod = 0.0f;
        float drone = 0.0f, wind = 0.0f, radioStatic = 0.0f, geiger = 0.0f, radar = 0.0f;
    };

    // The chunk settings every voice shares (from this source's kept coefficients).
    ChunkSettings chunkSettings (const SourceInputs& inputs) noexcept;

    // The work of one voice at the start of a control cell of cellSamples samples, the drone's
    // sweep and the gusts, and the cutoffs they set its filters to (the bank tunes all voices'
    // filters together).
    struct Cutoffs
    {
        float drone, wind;
    };
    DSP_INSIDE_HOT_LOOP Cutoffs beginCell (float firstFrequency, int cellSamples, float sampleRate) noexcept;

};
