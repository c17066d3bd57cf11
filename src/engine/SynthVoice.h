#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>

#include "engine/Dsp.h"
#include "engine/EngineRecords.h"
#include "engine/sources/AtmosphereSource.h"
#include "engine/sources/BleepSource.h"
#include "engine/sources/OrganSource.h"
#include "engine/sources/SaucerSource.h"
#include "engine/sources/ThereminSource.h"
#include "engine/sources/VozavivSource.h"

// The four noise generator seeds of one voice. Every voice gets its own streams, and every
// preparation restarts them from the same values.
struct VoiceNoiseSeeds
{
    std::uint32_t drift, bleep, monster, atmosphere;
    // Streams drawn once per event (a bleep's step, a growl's step, the atmosphere's gusts and
    // crackles), apart from the noise drawn every sample, so that they run the same at every rate.
    std::uint32_t bleepSteps, monsterGrowl, atmosphereEvents;
};

VoiceNoiseSeeds voiceNoiseSeeds (int voiceIndex) noexcept;

// One note: pitch movement, one source or a morph of two, a filter with its envelope and an
// amplitude envelope. The pool reads and writes the public flags directly.
class SynthVoice
{
public:
    static constexpr int maxChunk = maxRenderChunk;

    // Sample rate, coefficients and noise seeds; leaves the voice silent with fresh source states.
    void prepare (double newSampleRate, const VoiceNoiseSeeds& seeds) noexcept;

    // Envelope times, glide, vibrato delay and pitch envelope from the block's settings.
    void updateSettings (const VoiceSettings& settings) noexcept;

    // Begins a note at a pitch (in MIDI note units; the tuning's pitch for the key); on a voice
    // that is still sounding it restarts from the current levels.
    void start (int newNote, float pitch, float newVelocity, std::uint32_t newStartOrder) noexcept;
    // The same at the key's equal-tempered pitch.
    void start (int newNote, float newVelocity, std::uint32_t newStartOrder) noexcept
    {
        start (newNote, static_cast<float> (newNote), newVelocity, newStartOrder);
    }
    // Sends both envelopes into release (note off); does nothing to a voice already released.
    void release() noexcept;
    // Marks the voice for a fast fade: it leaves the polyphony count at once.
    void steal() noexcept;
    // Instant silence: every flag cleared, both envelopes idle at level 0.
    void cut() noexcept;
    // A legato move: the voice glides to another note without restarting anything.
    void glideTo (int newNote, float pitch) noexcept;
    void glideTo (int newNote) noexcept { glideTo (newNote, static_cast<float> (newNote)); }

    // Adds up to 16 samples to out; does nothing when the voice is not active.
    void render (float* out, int numSamples, const SmoothedParamSet& params,
                 const VoiceSettings& settings, const VoiceModulation& modulation) noexcept;

    // Starts a control cell of cellSamples samples: what the voice works out once for them (the
    // filter's tuning, from the filter envelope at the cell's start), under the controllers'
    // modulation of this voice for the cell. The pool starts a cell for every voice at each tick
    // of its grid, and for a voice that starts between ticks, up to the next tick.
    void beginCell (int cellSamples, const SmoothedParamSet& params, const VoiceModulation& modulation) noexcept;
    // A voice started since the last tick, whose first cell is still to begin.
    bool awaitsCell() const noexcept { return cellPending; }

    // render() in stages, so the pool can take several voices through each stage at once. First
    // the pitch of an active voice's chunk, which lies inside one cell and is followed by
    // cellSamplesLeft - numSamples more samples of it...
    void beginChunk (int numSamples, int cellSamplesLeft, const SmoothedParamSet& params, const VoiceSettings& settings) noexcept;
    // ...then the sources of all the begun voices, eight voices at a time in the lanes of SIMD
    // registers, which completes their source signal...
    static void renderBanks (SynthVoice* const* voices, int count, const SmoothedParamSet& params,
                             const VoiceSettings& settings) noexcept;
    // ...then the filter and the amplifier of one or two voices, adding into out in the order
    // given (the same sums as rendering them one after the other), in one loop, where the two
    // filters' sample-to-sample chains overlap.
    static void finishChunk (SynthVoice* first, SynthVoice* second, float* out, int numSamples,
                             const VoiceSettings& settings) noexcept;

    // Writes (not adds) one source's signal.
    void renderSource (SourceType type, const float* frequencies, float* out, int numSamples,
                       const SourceInputs& inputs) noexcept;

    bool isInUse() const noexcept { return active && ! stolen; }

    // Flags and note data shared with the voice pool.
    bool held = false;
    bool sustained = false;
    bool active = false;
    bool released = false;
    bool stolen = false;
    int note = 60;
    float targetPitch = 60.0f;
    std::uint32_t startOrder = 0;
    // The note's MIDI channel where channels tell notes apart (MPE), else 0; and the MPE zone
    // whose member channel it came on (-1: none, the note has no expression of its own).
    std::int32_t channel = 0;
    std::int32_t zone = -1;
    NoteExpression expression;

    // Read access for the pool's diagnostics and the tests.
    float getCurrentPitch() const noexcept { return currentPitch; }
    float getVelocity() const noexcept { return velocity; }
    // 1 until the voice is stolen, then falling to 0 over the steal fade.
    float getStealFade() const noexcept { return stealFade; }

    const juce::ADSR& getAmpEnvelope() const noexcept { return ampEnvelope; }

    // Slow random pitch wander: a random target held for 1/6 s to 1/2 s at a time, glided to.
    struct PitchDrift
    {
        std::uint32_t generator = 1;
        float value = 0.0f;       // -1..1
        float coefficient = 0.0f;
        float target = 0.0f;
        std::int32_t hold = 0;    // samples left before a new target
        // The value the glide is taken from in closed form, and the samples glided since: set at
        // the start of every control cell and at every new target.
        float anchor = 0.0f;
        std::int32_t sinceAnchor = 0;

        // (1 - coefficient)^k for k = 0..maxChunk, from preparation.
        std::array<float, maxChunk + 1> retainPowers {};

        void prepare (float newCoefficient) noexcept;
        // At the start of a control cell: the glide's closed form runs from here.
        void beginCell() noexcept;

        // The next numSamples values (no more than are left of the cell). Per sample a new target
        // is drawn when the hold runs out and the value glides one step towards it; between new
        // targets the glide is taken in closed form, target + (anchor - target) (1 - c)^k, so the
        // samples need not wait on each other.
        void fill (float* values, int numSamples, float sampleRate) noexcept;
    };

private:
    DSP_INSIDE_HOT_LOOP void renderPitch (float* frequencies, int numSamples, const SmoothedParamSet& params) noexcept;
    // The two sources of a chunk, their gains and which are heard: the same for every voice.
    struct MorphSides
    {
        SourceType a = SourceType::Theremin, b = SourceType::Theremin;
        bool single = true;                 // a and b are the same source, heard at unity gain
        bool renderA = true, renderB = false;
        float gainA = 1.0f, gainB = 0.0f;
    };
    static MorphSides morphSides (const SmoothedParamSet& params, const VoiceSettings& settings) noexcept;

    // The chunk's sides and where each is to be written.
    void planSources (const SmoothedParamSet& params, const VoiceSettings& settings) noexcept;
    // The heard sides summed with their gains into chunkSource, once both are rendered.
    DSP_INSIDE_HOT_LOOP void mixSides() noexcept;
    // Calls visit with the member that holds the source of this type; false for an unknown type.
    template <typename Visit>
    DSP_INSIDE_HOT_LOOP static bool visitSource (SourceType type, Visit&& visit)
    {
        switch (type)
        {
            case SourceType::Theremin:     visit (&SynthVoice::theremin); return true;
            case SourceType::FlyingSaucer: visit (&SynthVoice::saucer); return true;
            case SourceType::Bleeps:       visit (&SynthVoice::bleeps); return true;
            case SourceType::VozavivRoar:  visit (&SynthVoice::vozaviv); return true;
            case SourceType::HorrorOrgan:  visit (&SynthVoice::organ); return true;
            case SourceType::Atmosphere:   visit (&SynthVoice::atmosphere); return true;
        }
        return false;
    }

    // One side's source, for every voice whose side waits for it, a bank at a time.
    template <typename Source>
    DSP_INSIDE_HOT_LOOP static void renderBanksOf (Source SynthVoice::* source, SynthVoice* const* voices, int count, int side,
                                                   const SourceInputs& inputs) noexcept;
    DSP_INSIDE_HOT_LOOP void tuneFilter (const SmoothedParamSet& params) noexcept;
    template <int numVoices, typename PickOutput>
    DSP_INSIDE_HOT_LOOP static void filterAndAmplify (SynthVoice* const* voices, float* out, int numSamples, PickOutput pick) noexcept;
    template <int numVoices>
    DSP_INSIDE_HOT_LOOP static void filterAndAmplify (SynthVoice* const* voices, float* out, int numSamples, int filterMode) noexcept;
    void startSources() noexcept;
    void restartSources() noexcept;
    void endIfFinished() noexcept;

    double sampleRate = 44100.0;
    float velocity = 0.0f;
    float velocityGain = 0.3f;
    float currentPitch = 60.0f;
    // The played key's pitch under the tuning, which key tracking follows (not the glide).
    float keyPitch = 60.0f;
    float glideCoefficient = 1.0f;
    float vibratoPhase = 0.0f;
    float vibratoDelayRamp = 0.0f;
    float vibratoDelayStep = 1.0f;
    float pitchEnvelopeLevel = 0.0f;
    float pitchEnvelopeCoefficient = 0.0f;
    // (1 - glide coefficient)^k and (pitch envelope coefficient)^k for k = 0..maxChunk.
    std::array<float, maxChunk + 1> glideRetainPowers {}, pitchEnvelopePowers {};
    PitchDrift drift;
    juce::ADSR ampEnvelope;
    juce::ADSR filterEnvelope;
    dsp::Svf filter;
    float stealFade = 1.0f;
    float stealFadeStep = 1.0f;

    // The filter's cutoff and the offset and base it was worked out from.
    float cutoffOctaves = 0.0f, cutoffBase = -1.0f, cutoffHz = 0.0f;

    // The control cell the voice is in, and the filter envelope's samples of it already taken
    // (its value at the cell's start tunes the filter for the whole cell).
    ControlCell cell;
    bool cellPending = false;
    // What the controllers do to this voice in the current cell.
    VoiceModulation cellModulation;
    int filterEnvelopeTaken = 0;
    float filterEnvelopeAtCell = 0.0f;

    // The closed forms of the pitch run from the values at the start of the cell, never from where
    // a render call began, so a cell sounds the same however the host and the MIDI split it: the
    // samples of the cell done, the vibrato's phase and delay ramp and the pitch envelope there,
    // and the glide's start (also set when a legato move changes its target) with its samples done.
    int cellDone = 0;
    float vibratoPhaseAnchor = 0.0f, delayRampAnchor = 0.0f, pitchEnvelopeAnchor = 0.0f;
    float pitchAnchor = 60.0f;
    int sincePitchAnchor = 0;




    // The settings and rate the glide, vibrato delay and pitch envelope coefficients were made for.
    VoiceSettings tunedFor;
    double tunedForRate = 0.0;

    // The chunk between beginChunk and finishChunk: the frequencies, then the source signal before
    // the filter (side A, later the mix) and side B of a morph; for each side, where a bank is
    // still to write it.
    static constexpr int numSides = 2;
    float chunkFrequencies[maxChunk] {};
    float chunkSource[maxChunk] {};
    float chunkSideB[maxChunk] {};
    int chunkSamples = 0;
    MorphSides chunkSides;
    std::array<float*, numSides> pendingSides {};

    ThereminSource theremin;
    SaucerSource saucer;
    BleepSource bleeps;
    VozavivSource vozaviv;
    OrganSource organ;
    AtmosphereSource atmosphere;
};
