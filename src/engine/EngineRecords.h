#pragma once

#include <array>
#include <cstdint>

// Plain records the processor fills from the parameters once per block. The engine never reads
// the parameter tree itself.

enum class SourceType : std::int32_t
{
    Theremin = 0,
    FlyingSaucer = 1,
    Bleeps = 2,
    VozavivRoar = 3,
    HorrorOrgan = 4,
    Atmosphere = 5
};

inline constexpr int numSourceTypes = 6;

// The voices and their sources render in chunks of at most this many samples.
inline constexpr int maxRenderChunk = 16;

// A chunk length made safe for a stack buffer of maxRenderChunk samples.
//
// Sources render into such a local buffer and copy it out at the end: a store through the
// caller's pointer could alias the source's own state, and the compiler would then reload every
// phase and filter state at every sample instead of keeping them in registers.
inline int chunkLength (int numSamples) noexcept
{
    return numSamples < 0 ? 0 : (numSamples > maxRenderChunk ? maxRenderChunk : numSamples);
}

// Where a voice stands in the engine's control grid. Work done once for many samples (a filter
// tuned from a slow setting, a slow random step) happens once per cell of a grid that runs with
// the sample count, never once per render call: the calls follow the host's blocks and the MIDI
// events, and the sound must not depend on them.
struct ControlCell
{
    std::uint32_t stamp = 0; // a new value for every cell of the voice
    std::int32_t samplesLeft = maxRenderChunk; // from the start of the samples rendered now to the cell's end
};

// A sound source's hold on its voice's control cells: the cell it last began, and how long that
// cell is. A source does its work for a cell when the cell is new to it, and runs its closed
// forms from the cell's start, so a cell sounds the same however the renders split it.
struct CellFollower
{
    std::uint32_t stamp = 0;
    std::int32_t length = 0;

    // True, once, for a cell new to the source.
    bool begins (const ControlCell& cell) noexcept
    {
        if (cell.stamp == stamp)
            return false;
        stamp = cell.stamp;
        length = cell.samplesLeft;
        return true;
    }

    // The samples of the cell before the ones rendered now.
    int done (const ControlCell& cell) const noexcept { return length - cell.samplesLeft; }
};

struct EnvelopeSettings
{
    float attack = 0.0f;  // seconds
    float decay = 0.0f;   // seconds
    float sustain = 1.0f; // level 0..1
    float release = 0.0f; // seconds

    bool operator== (const EnvelopeSettings& other) const noexcept
    {
        return attack == other.attack && decay == other.decay && sustain == other.sustain && release == other.release;
    }
    bool operator!= (const EnvelopeSettings& other) const noexcept { return ! operator== (other); }
};

// Discrete and slowly used settings, rebuilt every block.
struct VoiceSettings
{
    std::int32_t sourceA = 0;
    std::int32_t sourceB = 1;
    bool mono = true;
    bool legato = true;
    float glideTimeMs = 120.0f;
    std::int32_t polyphony = 8;
    float vibratoDelayMs = 300.0f;
    float pitchEnvTimeMs = 200.0f;
    float vozavivDropTimeMs = 800.0f;
    bool geigerFollowsVelocity = false;
    std::int32_t filterMode = 0; // 0 low pass, 1 band pass, 2 high pass
    EnvelopeSettings ampEnvelope;
    EnvelopeSettings filterEnvelope;
    std::int32_t modWheelTarget = 0;   // 0 vibrato depth, 1 sweep amount
    std::int32_t aftertouchTarget = 1; // off, vibrato depth, filter cutoff, sweep amount, volume
    float pitchBendRange = 2.0f;       // semitones
    bool mpe = false;                  // per-note expression on member channels 2-16
};

// Indexes of the continuous parameters in a SmoothedParamSet.
namespace SmoothedParam
{
    enum Index : int
    {
        morph, vibratoRate, vibratoDepth, pitchDrift, pitchEnvAmount, thereminTone,
        saucerRatio, saucerFm, saucerRing, saucerSweepRate, saucerSweepDepth,
        bleepRate, bleepRange, bleepGate, bleepNoise,
        vozavivVowel, vozavivGrit, vozavivSub, vozavivDrop,
        organ16, organ8, organ4, organ2, organBrass, organTremRate, organTremDepth,
        atmoDrone, atmoWind, atmoStatic, atmoGeiger, atmoGeigerRate, atmoRadar, atmoRadarRate,
        filterCutoff, filterResonance, filterKeyTrack, filterEnvAmount, filterVelocity,
        count
    };
}

inline constexpr int numSmoothedParams = SmoothedParam::count;
static_assert (numSmoothedParams == 38);

// The continuous parameters, each in its own unit, indexed by SmoothedParam.
using SmoothedParamSet = std::array<float, numSmoothedParams>;

struct SmoothedParamMapEntry
{
    const char* parameterID;
    int index;
};

// Parameter ID to SmoothedParamSet index, in index order.
inline constexpr std::array<SmoothedParamMapEntry, numSmoothedParams> smoothedParamMap { {
    { "morph", SmoothedParam::morph },
    { "vibratoRate", SmoothedParam::vibratoRate },
    { "vibratoDepth", SmoothedParam::vibratoDepth },
    { "pitchDrift", SmoothedParam::pitchDrift },
    { "pitchEnvAmount", SmoothedParam::pitchEnvAmount },
    { "thereminTone", SmoothedParam::thereminTone },
    { "saucerRatio", SmoothedParam::saucerRatio },
    { "saucerFm", SmoothedParam::saucerFm },
    { "saucerRing", SmoothedParam::saucerRing },
    { "saucerSweepRate", SmoothedParam::saucerSweepRate },
    { "saucerSweepDepth", SmoothedParam::saucerSweepDepth },
    { "bleepRate", SmoothedParam::bleepRate },
    { "bleepRange", SmoothedParam::bleepRange },
    { "bleepGate", SmoothedParam::bleepGate },
    { "bleepNoise", SmoothedParam::bleepNoise },
    { "vozavivVowel", SmoothedParam::vozavivVowel },
    { "vozavivGrit", SmoothedParam::vozavivGrit },
    { "vozavivSub", SmoothedParam::vozavivSub },
    { "vozavivDrop", SmoothedParam::vozavivDrop },
    { "organ16", SmoothedParam::organ16 },
    { "organ8", SmoothedParam::organ8 },
    { "organ4", SmoothedParam::organ4 },
    { "organ2", SmoothedParam::organ2 },
    { "organBrass", SmoothedParam::organBrass },
    { "organTremRate", SmoothedParam::organTremRate },
    { "organTremDepth", SmoothedParam::organTremDepth },
    { "atmoDrone", SmoothedParam::atmoDrone },
    { "atmoWind", SmoothedParam::atmoWind },
    { "atmoStatic", SmoothedParam::atmoStatic },
    { "atmoGeiger", SmoothedParam::atmoGeiger },
    { "atmoGeigerRate", SmoothedParam::atmoGeigerRate },
    { "atmoRadar", SmoothedParam::atmoRadar },
    { "atmoRadarRate", SmoothedParam::atmoRadarRate },
    { "filterCutoff", SmoothedParam::filterCutoff },
    { "filterResonance", SmoothedParam::filterResonance },
    { "filterKeyTrack", SmoothedParam::filterKeyTrack },
    { "filterEnvAmount", SmoothedParam::filterEnvAmount },
    { "filterVelocity", SmoothedParam::filterVelocity },
} };

// What the MIDI controllers contribute, recomputed for every 16-sample chunk.
struct VoiceModulation
{
    float bendSemitones = 0.0f;
    float vibratoCents = 0.0f;
    float sweep = 0.0f;         // 0..1
    float filterOctaves = 0.0f;
    float level = 1.0f;
};

// A controller value and its smoothed follower, which steps once per control cell.
struct SmoothedController
{
    float target = 0.0f;
    float current = 0.0f;

    // True when the step moved the value.
    bool step (float coefficient) noexcept
    {
        const float before = current;
        current += (target - current) * coefficient;
        return current != before;
    }
    void snap (float value) noexcept { target = current = value; }
};

// One note's own controllers under MPE: its channel's bend (-1..1), pressure and timbre (0..1).
struct NoteExpression
{
    SmoothedController bend, pressure, timbre;
};

// What a sound source receives besides its frequency buffer.
struct SourceInputs
{
    const SmoothedParamSet* params = nullptr;
    const VoiceSettings* settings = nullptr;
    double sampleRate = 44100.0;
    float velocity = 0.0f; // 0..1, for one voice (a bank takes each voice's velocity beside these)
    float sweep = 0.0f;    // 0..1
};
