#pragma once

#include <array>
#include <cstdint>

#include "engine/Dsp.h"
#include "engine/EngineRecords.h"

// The monster roar: a band-limited saw and noise through three vowel formants, with a sub octave, a pitch drop and a growl.
struct VozavivSource
{
    static constexpr int numFormants = 3;
    static constexpr float formantK = 0.15f;

    // Mouth shapes from closed to open, three formant frequencies each (Hz).
    static constexpr std::array<std::array<float, numFormants>, 3> vowels { {
        { 300.0f, 870.0f, 2240.0f },
        { 570.0f, 840.0f, 2410.0f },
        { 730.0f, 1090.0f, 2440.0f },
    } };

    std::uint32_t generator = 0;      // the noise, a draw per sample
    std::uint32_t growlGenerator = 0; // the growl's steps, two draws per step, so they are the same at every rate
    float sawPhase = 0.0f;
    std::array<dsp::Svf, numFormants> formants;
    float subPhase = 0.0f;
    // 0 at the attack, rises to 1 as the pitch falls. Double, because a float stalls a few tenths
    // of a percent short of 1 with the slow coefficients of long drop times.
    double dropLevel = 0.0;
    float gritLevel = 0.0f;
    float gritTarget = 0.0f;
    std::int32_t gritHold = 0; // samples

    // Coefficients of the drop time (this voice's) and of the rate (a bank reads its first
    // voice's), kept from chunk to chunk.
    dsp::CachedDecay dropDecay, gritDecay;
    // The drop coefficient's powers 0..maxRenderChunk, kept while it holds, so a chunk's drop
    // levels come in closed form, 1 - (1 - level) c^k, rather than one step after another.
    std::array<double, maxRenderChunk + 1> dropPowers {};
    double dropPowersOf = -1.0;
    // The drop runs in closed form from its level at the start of the control cell (or where its
    // coefficient changed inside the cell), and that place in the cell.
    CellFollower cell;
    double dropAnchor = 0.0;
    int dropAnchorAt = 0;

    // Sets the generators (prepareToPlay); the streams then run on across notes.
    void seed (std::uint32_t noiseSeed, std::uint32_t growlSeed) noexcept;
    // A fresh note on a silent voice.
    void start() noexcept;
    // A new note on a voice that is still sounding (mono restart).
    void restart() noexcept;
    // Writes numSamples (at most 16) samples of raw signal for the given per-sample frequencies.
    void render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept;

    // render() for up to bankSize voices' roars at once, one in each SIMD lane: the same samples
    // as rendering them one after another. Each voice has its frequencies, output and control
    // cell; the velocities are not used; the other inputs are shared.
    static constexpr int bankSize = dsp::lanes::width;
    static void renderBank (VozavivSource* const* sources, const float* const* frequencies, float* const* outs,
                            const float* velocities, const ControlCell* cells, int count, int numSamples,
                            const SourceInputs& inputs) noexcept;

    // Formant frequencies (Hz) for a mouth position of 0 (closed) to 1 (open).
    static std::array<float, numFormants> formantsForMouth (float mouth) noexcept;

private:
    // The chunk's frequencies lowered by the pitch drop, which moves on; the chunk starts `done`
    // samples into the control cell.
    DSP_INSIDE_HOT_LOOP void dropFrequencies (const float* frequencies, float* dropped, int numSamples, int done,
                                              const SourceInputs& inputs) noexcept;

};
