#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

#include "effects/FxChain.h"
#include "effects/NoteValues.h"
#include "engine/VozavivSynth.h"
#include "plugin/AbCompare.h"
#include "plugin/EditHistory.h"
#include "plugin/TuningStore.h"
#include "presets/PresetManager.h"

// One slot of the editor's note queue: a raw MIDI message of at most four bytes.
struct UiMidiEvent
{
    std::uint8_t bytes[4] {};
    std::int32_t numBytes = 0;
};

class ZorvaneAudioProcessor final : public juce::AudioProcessor
{
public:
    static constexpr int scopeSize = 4096;
    static constexpr int uiMidiFifoSize = 512;

    ZorvaneAudioProcessor();
    ~ZorvaneAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    double getTailLengthSeconds() const override { return 10.0; }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // While a host bypasses the synth, MIDI still reaches the voices (a note released in the
    // bypass ends) and the synth plays on unheard: the output fades out, stays silent and fades
    // back in when the bypass ends.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    // Silence at once (voices, echoes, springs, the wow's and the film's memories, every ramp at
    // its target), allocating nothing; hosts call it when they stop.
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    // The processor made last on the calling thread: a plug-in format's entry point that makes
    // processors through the framework finds its own this way.
    static ZorvaneAudioProcessor* lastMadeOnThisThread() noexcept;

    // Editor settings stored in the "UI" child of the state tree.

    juce::var getUiSetting (const juce::Identifier& key, const juce::var& fallback) const;
    void setUiSetting (const juce::Identifier& key, const juce::var& value);

    //==============================================================================
    // Queues a note from the editor's keyboard for the start of the next block; message thread
    // only. Dropped silently when the queue is full.
    void postUiMidi (const juce::MidiMessage& message);
    int numPendingUiEvents() const noexcept { return uiMidiFifo.getNumReady(); }

    // Copies the parameter values into the engine records.
    void pushParametersToEngine();
    // Hands the engine the chosen tuning's table when it changed.
    void pushTuningToEngine() noexcept;

    juce::AudioProcessorValueTreeState& getState() noexcept { return apvts; }

    // When no voice sounds and every effect's tail has fallen below -120 dBFS, the synth stops
    // computing and writes silence until a note, a controller, a new setting or the host's bypass
    // wakes it; what it then plays is what it would have played awake. Tests turn this off to
    // compare against the full render.
    void setSleepAllowed (bool allowed) noexcept { sleepAllowed.store (allowed); }
    // Audio thread (or a test driving it): whether the last block was slept through.
    bool isAsleep() const noexcept { return asleep; }
    PresetManager& getPresetManager() noexcept { return presetManager; }
    EditHistory& getEditHistory() noexcept { return editHistory; }
    AbCompare& getAbCompare() noexcept { return abCompare; }
    TuningStore& getTuningStore() noexcept { return tuningStore; }
    VozavivSynth& getSynth() noexcept { return synth; }

    //==============================================================================
    // Feeds from the audio thread to the editor; read without locks.
    juce::AudioProcessorValueTreeState apvts;
    std::array<std::atomic<float>, scopeSize> scopeBuffer {};
    std::atomic<std::int32_t> scopeWritePos { 0 };
    std::atomic<float> outputRms { 0.0f };
    std::atomic<float> outputPeak { 0.0f };
    std::array<std::atomic<std::uint64_t>, 2> heldNoteMask {};

    bool isNoteHeldByHost (int note) const noexcept;

private:
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);
    void updateHeldNoteMask (const juce::MidiBuffer& midi) noexcept;
    void drainUiMidi();
    void renderWithMidi (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);
    void fillFxSettings() noexcept;
    // The host's tempo now, or the fallback when it gives none; reads the play head without
    // allocating.
    double readHostTempo() const noexcept;
    float masterGainTarget() const noexcept;
    void writeFeeds (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void cacheParameterPointers();
    void dropUnusableParameterValues (juce::ValueTree& restored) const;

    bool mayStayAsleep (const juce::MidiBuffer& midi, bool bypassed) const noexcept;
    void sleepThrough (juce::AudioBuffer<float>& buffer) noexcept;
    void fallAsleepWhenSilent (bool bypassed) noexcept;
    void writeSilentFeeds (int numSamples) noexcept;
    void keepParametersMissingFrom (juce::ValueTree& restored) const;

    VozavivSynth synth;
    FxChain fxChain;
    FxSettings fxSettings;

    juce::AbstractFifo uiMidiFifo { uiMidiFifoSize };
    std::array<UiMidiEvent, uiMidiFifoSize> uiMidiEvents {};

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> masterGain { 0.0f };
    // 1 while the host lets the synth be heard, 0 while it bypasses it, with a fade between.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassGain { 1.0f };


    // Pointers to the parameters' atomic raw values, looked up once by ID.
    struct CachedParams
    {
        std::array<std::atomic<float>*, numSmoothedParams> smoothed {};

        std::atomic<float>* masterLevel = nullptr;
        std::atomic<float>* voiceMode = nullptr;
        std::atomic<float>* polyphony = nullptr;
        std::atomic<float>* legato = nullptr;
        std::atomic<float>* glideTime = nullptr;
        std::atomic<float>* pitchBendRange = nullptr;
        std::atomic<float>* modWheelTarget = nullptr;
        std::atomic<float>* aftertouchTarget = nullptr;
        std::atomic<float>* sourceA = nullptr;
        std::atomic<float>* sourceB = nullptr;
        std::atomic<float>* vibratoDelay = nullptr;
        std::atomic<float>* pitchEnvTime = nullptr;
        std::atomic<float>* vozavivDropTime = nullptr;
        std::atomic<float>* atmoGeigerVel = nullptr;
        std::atomic<float>* filterMode = nullptr;
        std::atomic<float>* ampAttack = nullptr;
        std::atomic<float>* ampDecay = nullptr;
        std::atomic<float>* ampSustain = nullptr;
        std::atomic<float>* ampRelease = nullptr;
        std::atomic<float>* filtAttack = nullptr;
        std::atomic<float>* filtDecay = nullptr;
        std::atomic<float>* filtSustain = nullptr;
        std::atomic<float>* filtRelease = nullptr;

        std::atomic<float>* satOn = nullptr;
        std::atomic<float>* satType = nullptr;
        std::atomic<float>* satDrive = nullptr;
        std::atomic<float>* satTone = nullptr;
        std::atomic<float>* satMix = nullptr;
        std::atomic<float>* amOn = nullptr;
        std::atomic<float>* amLowCut = nullptr;
        std::atomic<float>* amHighCut = nullptr;
        std::atomic<float>* amHonk = nullptr;
        std::atomic<float>* amMix = nullptr;
        std::atomic<float>* echoOn = nullptr;
        std::atomic<float>* echoTime = nullptr;
        std::atomic<float>* echoFeedback = nullptr;
        std::atomic<float>* echoDegrade = nullptr;
        std::atomic<float>* echoMix = nullptr;
        std::atomic<float>* springOn = nullptr;
        std::atomic<float>* springDecay = nullptr;
        std::atomic<float>* springTone = nullptr;
        std::atomic<float>* springBoing = nullptr;
        std::atomic<float>* springMix = nullptr;
        std::atomic<float>* wowOn = nullptr;
        std::atomic<float>* wowAmount = nullptr;
        std::atomic<float>* wowSpeed = nullptr;
        std::atomic<float>* filmOn = nullptr;
        std::atomic<float>* filmCrackle = nullptr;
        std::atomic<float>* filmHum = nullptr;
        std::atomic<float>* filmHumFreq = nullptr;
        std::atomic<float>* filmHiss = nullptr;
        std::atomic<float>* echoSync = nullptr;
        std::atomic<float>* echoNote = nullptr;
        std::atomic<float>* mpe = nullptr;
        std::atomic<float>* tuning = nullptr;
    };

    CachedParams cachedParams;
    // Beats per minute the synced echo follows: the host's, as of the last block.
    double hostTempo = fx::notes::fallbackBpm;

    // Every parameter's value, and what they were when the synth fell asleep: any change wakes it.
    std::vector<std::atomic<float>*> allParameterValues;
    std::vector<float> valuesAtSleep;
    std::atomic<bool> sleepAllowed { true };
    bool asleep = false;
    bool bypassedAtSleep = false;
    // A synced echo follows the tempo, so a new one wakes the synth as a setting does.
    double tempoAtSleep = fx::notes::fallbackBpm;
    int scopeSamplesSilent = 0; // how much of the scope already shows the silence


    TuningStore tuningStore { apvts };
    // The tuning choice the engine plays, or -1 before the first block.
    int engineTuningChoice = -1;

    PresetManager presetManager;
    EditHistory editHistory { *this, presetManager };
    AbCompare abCompare { apvts, presetManager, editHistory };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorvaneAudioProcessor)
};
