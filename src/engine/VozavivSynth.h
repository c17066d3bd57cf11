#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

#include "engine/EngineRecords.h"
#include "engine/SynthVoice.h"

// The engine: turns MIDI into voice activity and renders the voices.
class VozavivSynth
{
public:
    static constexpr int chunkSize = maxRenderChunk;
    static constexpr int maxPolyphony = 16;
    // Beside the notes that count toward the polyphony, a spare voice for each, so that a stolen
    // voice can always fade out over its 3 ms even when a whole chord steals at once.
    static constexpr int numVoices = 2 * maxPolyphony;
    static constexpr int monoStackSize = 16;
    static constexpr int numMidiNotes = 128;

    VozavivSynth();

    // Engine side of prepareToPlay: coefficients, noise seeds and a silent pool.
    void prepare (double sampleRate);
    // Silence at once, allocating nothing: the pool as preparation leaves it (streams restarted,
    // controllers centred, no note held) and the smoothed parameters at their targets.
    void reset() noexcept;


    // The continuous parameters the smoothed set moves toward; written once per block.
    SmoothedParamSet& getTargets() noexcept { return targets; }
    const SmoothedParamSet& getSmoothed() const noexcept { return smoothed; }
    // Playback starts at the current settings, with no glide from old values.
    void snapSmoothedToTargets() noexcept { smoothed = targets; }

    // Stores the block's settings: releases all notes on a poly/mono switch, updates the voices
    // and, in poly mode, culls voices above the polyphony limit.
    void updateSettings (const VoiceSettings& newSettings);
    const VoiceSettings& getSettings() const noexcept { return settings; }

    void handleMidiMessage (const juce::MidiMessage& message);
    void renderRange (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void allNotesOff (bool immediate);
    void setSustain (bool down);

    // No voice sounds and the controls have come to rest (their last smoothing step changed
    // nothing): until a note or a new setting, every sample would be silent.
    bool isAtRest() const noexcept;
    // While at rest: what rendering numSamples of silence would do, which is only to move the
    // control grid on.
    void skipSilence (int numSamples) noexcept;

    // Voices that are active and not being stolen.
    int countVoicesInUse() const noexcept;
    // Voices whose active flag is set, stolen ones included.
    int countActiveVoices() const noexcept;

    // A pitch-bend message's two data bytes as -1..1; 0x2000 is the centre.
    static float pitchBendFromData (int data1, int data2) noexcept;

    // Read access for the editor's diagnostics and the tests.
    const SynthVoice& getVoice (int index) const noexcept { return voices[(size_t) index]; }

    // Written by the processor after every block, read by the editor.
    std::atomic<std::int32_t> activeVoiceCount { 0 };

private:
    // A controller value and its smoothed follower.
    struct SmoothedController
    {
        float target = 0.0f;
        float current = 0.0f;
        float coefficient = 1.0f;

        // True when the step moved the value.
        bool step() noexcept
        {
            const float before = current;
            current += (target - current) * coefficient;
            return current != before;
        }
        void reset() noexcept { target = current = 0.0f; }
    };

    void noteOn (int note, float velocity);
    void noteOff (int note);
    void handleController (int controller, int value);

    void polyNoteOn (int note, float velocity);
    void polyNoteOff (int note);
    void monoNoteOn (int note, float velocity);
    void monoNoteOff (int note);
    // Voice 0 moves to the stack's new top: a legato glide, or a restart with the last velocity.
    void monoFollowStack (int previousTop);
    void monoMoveTo (int note);
    void startVoice (SynthVoice& voice, int note, float velocity);

    // The voice to steal: released before pedal-held before held, oldest first; -1 if none.
    int findStealVictim() const noexcept;
    // The lowest free voice, else the stolen one furthest into its fade, cut short; -1 if none.
    int pickVoiceForNewNote() noexcept;

    int polyphonyLimit() const noexcept;

    bool stackContains (int note) const noexcept;
    void stackRemove (int note) noexcept;
    void stackPush (int note) noexcept;
    int stackTop() const noexcept { return monoStack[(size_t) (monoStackCount - 1)]; }

    void smoothControls() noexcept;
    VoiceModulation currentModulation() const noexcept;

    // A tick of the control grid: the controls take a smoothing step, and every sounding voice
    // starts a cell of chunkSize samples.
    void startCell() noexcept;
    // Renders numSamples (inside the current cell) of every active voice, added to the channels.
    void renderChunk (float* left, float* right, int numSamples) noexcept;

    std::array<SynthVoice, numVoices> voices {};
    std::uint32_t noteCounter = 0;

    VoiceSettings settings;
    bool settingsReceived = false;
    SmoothedParamSet targets {};
    SmoothedParamSet smoothed {};
    float parameterCoefficient = 1.0f;
    double sampleRate = 44100.0;

    // The control grid runs with the sample count, whatever spans the host and the MIDI cut it
    // into: samples left until its next tick (0: due before the next sample), and the
    // controllers' contribution worked out at the last tick.
    int samplesToTick = 0;
    VoiceModulation modulation;
    bool controlsMoving = true;



    std::array<std::int32_t, monoStackSize> monoStack {};
    std::int32_t monoStackCount = 0;
    std::array<std::uint8_t, numMidiNotes> keyDown {};
    bool sustainPedal = false;
    float lastVelocity = 1.0f;

    SmoothedController pitchBend;
    SmoothedController modWheel;
    SmoothedController pressure;
};
