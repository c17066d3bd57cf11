#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

#include "engine/EngineRecords.h"
#include "engine/SynthVoice.h"
#include "engine/Tuning.h"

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
    static constexpr int numMidiChannels = 16;
    // A key is a note on a channel: under MPE two fingers on one note are two keys. Without MPE
    // every channel counts as channel 0, as the channel means nothing then.
    static constexpr int numKeys = numMidiNotes * numMidiChannels;
    // Member channels bend this far until an RPN 0 on one of them says otherwise.
    static constexpr float defaultMemberBendRange = 48.0f;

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

    // The pitch of every key from the next note on; notes already sounding keep theirs.
    void setTuning (const TuningTable& newTuning) noexcept { tuning = newTuning; }
    const TuningTable& getTuning() const noexcept { return tuning; }

    // The MPE zones in force: member channels of the lower zone (2 up, 0 for none) and of the
    // upper zone (15 down). Set by the "MPE" switch (a lower zone of 15) or by an MPE
    // configuration message, which holds until the switch moves or the synth is reset.
    struct MpeZones
    {
        std::int32_t lowerMembers = 0;
        std::int32_t upperMembers = 0;
        bool fromMessage = false;
        std::array<float, 2> memberBendRange { defaultMemberBendRange, defaultMemberBendRange }; // semitones
    };
    const MpeZones& getMpeZones() const noexcept { return zones; }
    bool isMpeActive() const noexcept { return zones.lowerMembers > 0 || zones.upperMembers > 0; }

    // Read access for the editor's diagnostics and the tests.
    const SynthVoice& getVoice (int index) const noexcept { return voices[(size_t) index]; }

    // Written by the processor after every block, read by the editor.
    std::atomic<std::int32_t> activeVoiceCount { 0 };

private:
    // The last bend, pressure and timbre each channel sent: a note starts from its channel's.
    struct NoteExpressionValues
    {
        float bend = 0.0f, pressure = 0.0f, timbre = 0.0f;
    };

    static constexpr int noZone = -1;
    static int noteOf (int key) noexcept { return key % numMidiNotes; }
    static int channelOf (int key) noexcept { return key / numMidiNotes; }
    static bool plays (const SynthVoice& voice, int key) noexcept { return voice.note == noteOf (key) && voice.channel == channelOf (key); }

    void noteOn (int note, int channel, float velocity);
    void noteOff (int note, int channel);
    void handleController (int controller, int value);

    // MPE: the zone a channel is a member channel of, or noZone; messages on member channels.
    int zoneOfMember (int channel) const noexcept;
    void handleMemberMessage (int status, int channel, int data1, int data2);
    void setChannelExpression (int channel, float NoteExpressionValues::* field, float value) noexcept;
    // The registered parameter numbers (RPN) a channel's controllers 101, 100 and 6 select and set.
    bool trackParameterNumber (int channel, int controller, int value);
    void setZone (int zone, int members);
    void applySwitchZones() noexcept;

    void polyNoteOn (int key, float velocity);
    void polyNoteOff (int key);
    void monoNoteOn (int key, float velocity);
    void monoNoteOff (int key);
    // Voice 0 moves to the stack's new top: a legato glide, or a restart with the last velocity.
    void monoFollowStack (int previousTop);
    void monoMoveTo (int key);
    void startVoice (SynthVoice& voice, int key, float velocity);
    void glideVoice (SynthVoice& voice, int key);
    // The voice takes the key's channel and, on a member channel, follows its expression from now.
    void assignChannel (SynthVoice& voice, int key, bool snapExpression) noexcept;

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
    // What the controllers do: the master's (every note) and, for a note on a member channel,
    // its own added to them.
    static VoiceModulation modulationFrom (float bendSemitones, float wheel, float pressure, const VoiceSettings& settings) noexcept;
    VoiceModulation modulationFor (const SynthVoice& voice) const noexcept;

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



    // The stack and the key-down map hold keys (note and channel).
    std::array<std::int32_t, monoStackSize> monoStack {};
    std::int32_t monoStackCount = 0;
    std::array<std::uint8_t, numKeys> keyDown {};
    bool sustainPedal = false;
    float lastVelocity = 1.0f;

    SmoothedController pitchBend;
    SmoothedController modWheel;
    SmoothedController pressure;
    float bendCoefficient = 1.0f;
    float controllerCoefficient = 1.0f;

    TuningTable tuning = TuningTable::standard();

    MpeZones zones;
    std::array<NoteExpressionValues, numMidiChannels> channelExpression {};
    // Per channel, the RPN selected by controllers 101 and 100 (none: 0x3fff).
    std::array<std::int32_t, numMidiChannels> selectedParameter {};
};
