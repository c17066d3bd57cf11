/*
 * Runs the synth and its effects chain for the host, and holds the plugin state. Parameter values
 * are read through atomic pointers cached at construction. Each block pushes settings into the
 * synth, renders between MIDI events, runs the effects, applies the master and bypass gain ramps,
 * and writes the scope and meter feeds. When a block ends with everything silent and at rest, the
 * processor sleeps and skips rendering until MIDI, a parameter, the bypass or the tempo changes.
 * The state is saved as the value tree's XML; a restored block is checked and cleaned before it
 * replaces the tree. Notes from the editor reach the audio thread through a lock-free FIFO.
 */
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "plugin/Parameters.h"
#include "ui/PluginEditor.h"

namespace
{
    // The value tree's type and the root XML tag. setStateInformation rejects any other tag,
    // compared without regard to letter case.
    const juce::Identifier stateType { "ZorvaneRideraz" };
    const juce::Identifier uiNode { "UI" };
    const juce::Identifier paramType { "PARAM" }, idProperty { "id" }, valueProperty { "value" };

    // At or below -60 dB the master gain is exactly zero rather than a tiny factor.
    constexpr float masterLevelFloorDb = -60.0f;
    constexpr double masterRampSeconds = 0.05;
    constexpr double bypassFadeSeconds = 0.02;



    // The framework's XML block: "VC2!", the text length, the text.
    constexpr juce::uint32 xmlBlockMagic = 0x21324356;
    // The header is four bytes of magic followed by four bytes of text length.
    constexpr int xmlBlockHeaderSize = 8;

    // The framework's XML reader goes wrong on two kinds of damaged text: it steps through UTF-8 by
    // lead bytes, so invalid UTF-8 can carry it past the end of the block, and it loops forever on
    // a processing instruction followed by text inside an element. A state this processor wrote
    // holds neither (its one processing instruction is the leading XML declaration), so a block
    // that does is damaged, and is turned away before the reader sees it.
    bool isSafeForXmlReader (const void* data, int sizeInBytes)
    {
        // The size check comes first, so the four-byte read at the start of the block always has
        // the bytes it needs.
        if (sizeInBytes <= xmlBlockHeaderSize || juce::ByteOrder::littleEndianInt (data) != xmlBlockMagic)
            return true; // the framework refuses these without reading them

        const auto* bytes = static_cast<const char*> (data);
        // The declared length is clamped to the bytes present: a 108-byte block that declares 500
        // is checked over 100 bytes.
        const int declared = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
        const int length = juce::jmin (sizeInBytes - xmlBlockHeaderSize, declared);

        if (length <= 0)
            return true;

        const char* text = bytes + xmlBlockHeaderSize;

        if (! juce::CharPointer_UTF8::isValidString (text, length))
            return false;

        // strnlen stops at the first zero byte, so the view covers only the text before its
        // terminator.
        const std::string_view view (text, ::strnlen (text, (size_t) length));
        auto instruction = view.find ("<?");

        // When the first non-space text is "<?" (the XML declaration), the search resumes after
        // its "?>". Any other "<?" rejects the block, so "<?xml ...?><a/>" passes and
        // "<a><?p?>text</a>" does not.
        if (instruction != std::string_view::npos && view.find_first_not_of (" \t\r\n") == instruction)
        {
            const auto declarationEnd = view.find ("?>", instruction);
            instruction = declarationEnd == std::string_view::npos ? declarationEnd : view.find ("<?", declarationEnd + 2);
        }

        return instruction == std::string_view::npos;
    }

    // The last processor built on each thread. The destructor clears it only while it still points
    // at the object being destroyed.
    thread_local ZorvaneAudioProcessor* madeLastOnThisThread = nullptr;

    // Control change 120 is All Sound Off and 123 is All Notes Off in the MIDI standard; both
    // clear the held-note mask.
    constexpr std::uint8_t controllerAllSoundOff = 120;
    constexpr std::uint8_t controllerAllNotesOff = 123;

    // The same 0.5 threshold that SwitchParameter uses for its text.
    bool isOn (const std::atomic<float>* p) noexcept { return p->load (std::memory_order_relaxed) >= 0.5f; }
    float valueOf (const std::atomic<float>* p) noexcept { return p->load (std::memory_order_relaxed); }

    // A message for the voices: up to three bytes, not a system message.
    bool isChannelMessage (const juce::MidiMessageMetadata& metadata) noexcept
    {
        // MIDI status bytes from 0xF0 up are system messages; the three-byte limit also excludes
        // longer messages such as sysex.
        return metadata.numBytes > 0 && metadata.numBytes <= 3 && metadata.data[0] < 0xf0;
    }


    int roundedClamped (const std::atomic<float>* p, int low, int high) noexcept
    {
        // Rounds first and clamps second: a choice value of 2.6 becomes 3, and 7 becomes 4 when
        // the range is 0..4.
        return juce::jlimit (low, high, juce::roundToInt (valueOf (p)));
    }

    EnvelopeSettings envelopeFrom (const std::atomic<float>* attackMs,
                                   const std::atomic<float>* decayMs,
                                   const std::atomic<float>* sustain,
                                   const std::atomic<float>* releaseMs) noexcept
    {
        // Milliseconds to seconds: an attack of 40 ms becomes 0.04, while sustain is passed
        // through as a level.
        return { valueOf (attackMs) * 0.001f, valueOf (decayMs) * 0.001f, valueOf (sustain), valueOf (releaseMs) * 0.001f };
    }
}

//==============================================================================
ZorvaneAudioProcessor::ZorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, stateType, Parameters::createLayout()),
      presetManager (apvts)
{
    for (auto& s : scopeBuffer)
        s.store (0.0f, std::memory_order_relaxed);
    for (auto& word : heldNoteMask)
        word.store (0, std::memory_order_relaxed);

    // The pointers are cached before any block runs, so the audio thread never looks a parameter
    // up by name.
    cacheParameterPointers();
    madeLastOnThisThread = this;
}

ZorvaneAudioProcessor::~ZorvaneAudioProcessor()
{
    if (madeLastOnThisThread == this)
        madeLastOnThisThread = nullptr;
}

ZorvaneAudioProcessor* ZorvaneAudioProcessor::lastMadeOnThisThread() noexcept
{
    return madeLastOnThisThread;
}


void ZorvaneAudioProcessor::cacheParameterPointers()
{
    auto lookUp = [this] (const char* id)
    {
        // A misspelt ID returns null, and the assertion only stops debug builds.
        auto* p = apvts.getRawParameterValue (id);
        jassert (p != nullptr);
        return p;
    };

    for (const auto& entry : smoothedParamMap)
        cachedParams.smoothed[(size_t) entry.index] = lookUp (entry.parameterID);

    // Every parameter with an ID, in getParameters() order. The sleep check compares these values
    // with valuesAtSleep, which is sized to match so the indexes line up.
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            allParameterValues.push_back (lookUp (withId->getParameterID().toRawUTF8()));
    valuesAtSleep.resize (allParameterValues.size());

    auto& c = cachedParams;
    c.masterLevel = lookUp ("masterLevel");
    c.voiceMode = lookUp ("voiceMode");
    c.polyphony = lookUp ("polyphony");
    c.legato = lookUp ("legato");
    c.glideTime = lookUp ("glideTime");
    c.pitchBendRange = lookUp ("pitchBendRange");
    c.modWheelTarget = lookUp ("modWheelTarget");
    c.aftertouchTarget = lookUp ("aftertouchTarget");
    c.sourceA = lookUp ("sourceA");
    c.sourceB = lookUp ("sourceB");
    c.vibratoDelay = lookUp ("vibratoDelay");
    c.pitchEnvTime = lookUp ("pitchEnvTime");
    c.vozavivDropTime = lookUp ("vozavivDropTime");
    c.atmoGeigerVel = lookUp ("atmoGeigerVel");
    c.filterMode = lookUp ("filterMode");
    c.ampAttack = lookUp ("ampAttack");
    c.ampDecay = lookUp ("ampDecay");
    c.ampSustain = lookUp ("ampSustain");
    c.ampRelease = lookUp ("ampRelease");
    c.filtAttack = lookUp ("filtAttack");
    c.filtDecay = lookUp ("filtDecay");
    c.filtSustain = lookUp ("filtSustain");
    c.filtRelease = lookUp ("filtRelease");

    c.satOn = lookUp ("satOn");
    c.satType = lookUp ("satType");
    c.satDrive = lookUp ("satDrive");
    c.satTone = lookUp ("satTone");
    c.satMix = lookUp ("satMix");
    c.amOn = lookUp ("amOn");
    c.amLowCut = lookUp ("amLowCut");
    c.amHighCut = lookUp ("amHighCut");
    c.amHonk = lookUp ("amHonk");
    c.amMix = lookUp ("amMix");
    c.echoOn = lookUp ("echoOn");
    c.echoTime = lookUp ("echoTime");
    c.echoFeedback = lookUp ("echoFeedback");
    c.echoDegrade = lookUp ("echoDegrade");
    c.echoMix = lookUp ("echoMix");
    c.springOn = lookUp ("springOn");
    c.springDecay = lookUp ("springDecay");
    c.springTone = lookUp ("springTone");
    c.springBoing = lookUp ("springBoing");
    c.springMix = lookUp ("springMix");
    c.wowOn = lookUp ("wowOn");
    c.wowAmount = lookUp ("wowAmount");
    c.wowSpeed = lookUp ("wowSpeed");
    c.filmOn = lookUp ("filmOn");
    c.filmCrackle = lookUp ("filmCrackle");
    c.filmHum = lookUp ("filmHum");
    c.filmHumFreq = lookUp ("filmHumFreq");
    c.filmHiss = lookUp ("filmHiss");
    c.echoSync = lookUp ("echoSync");
    c.echoNote = lookUp ("echoNote");
    c.mpe = lookUp ("mpe");
    c.tuning = lookUp ("tuning");
}

//==============================================================================
const juce::String ZorvaneAudioProcessor::getName() const
{
    return "Zorvane Zaderav";
}

bool ZorvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    // Only mono and stereo main outputs are accepted.
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

//==============================================================================
void ZorvaneAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    asleep = false;
    synth.prepare (sampleRate);
    fxChain.prepare (sampleRate, maximumBlockSize);

    // The latency is reported after the chain is prepared, because the chain reports it for the
    // new sample rate and block size.
    setLatencySamples (fxChain.getLatencySamples());

    pushParametersToEngine();
    // The current parameters are pushed first, then the smoothed values snap to them, so the first
    // block does not glide from stale values.
    synth.snapSmoothedToTargets();

    masterGain.reset (sampleRate, masterRampSeconds);
    // The master gain starts at its target, with no ramp up from zero.
    masterGain.setCurrentAndTargetValue (masterGainTarget());

    // A bypass in force stays in force across a preparation.
    const float bypassTarget = bypassGain.getTargetValue();
    bypassGain.reset (sampleRate, bypassFadeSeconds);
    bypassGain.setCurrentAndTargetValue (bypassTarget);
}

void ZorvaneAudioProcessor::reset()
{
    asleep = false;
    // The parameters as they are now, where every ramp ends.
    pushParametersToEngine();
    synth.reset();
    fillFxSettings();
    fxChain.reset (fxSettings);

    masterGain.setCurrentAndTargetValue (masterGainTarget());
    bypassGain.setCurrentAndTargetValue (bypassGain.getTargetValue());

    // Notes held before a reset are forgotten, so the editor shows none as held by the host.
    for (auto& word : heldNoteMask)
        word.store (0, std::memory_order_relaxed);
}

void ZorvaneAudioProcessor::pushParametersToEngine()
{
    auto& targets = synth.getTargets();
    // The synth's targets are indexed the same way as cachedParams.smoothed.
    for (size_t i = 0; i < targets.size(); ++i)
        targets[i] = valueOf (cachedParams.smoothed[i]);

    const auto& c = cachedParams;
    VoiceSettings s;
    s.sourceA = roundedClamped (c.sourceA, 0, numSourceTypes - 1);
    s.sourceB = roundedClamped (c.sourceB, 0, numSourceTypes - 1);
    // Voice mode index 1 is Mono.
    s.mono = juce::roundToInt (valueOf (c.voiceMode)) == 1;
    s.legato = isOn (c.legato);
    s.glideTimeMs = valueOf (c.glideTime);
    s.polyphony = roundedClamped (c.polyphony, 1, 16);
    s.vibratoDelayMs = valueOf (c.vibratoDelay);
    s.pitchEnvTimeMs = valueOf (c.pitchEnvTime);
    s.vozavivDropTimeMs = valueOf (c.vozavivDropTime);
    s.geigerFollowsVelocity = isOn (c.atmoGeigerVel);
    s.filterMode = roundedClamped (c.filterMode, 0, 2);
    s.ampEnvelope = envelopeFrom (c.ampAttack, c.ampDecay, c.ampSustain, c.ampRelease);
    s.filterEnvelope = envelopeFrom (c.filtAttack, c.filtDecay, c.filtSustain, c.filtRelease);
    // Any mod wheel choice above index 0 maps to target 1.
    s.modWheelTarget = juce::roundToInt (valueOf (c.modWheelTarget)) > 0 ? 1 : 0;
    s.aftertouchTarget = roundedClamped (c.aftertouchTarget, 0, 4);
    s.pitchBendRange = valueOf (c.pitchBendRange);
    s.mpe = isOn (c.mpe);

    synth.updateSettings (s);
    pushTuningToEngine();
}

void ZorvaneAudioProcessor::pushTuningToEngine() noexcept
{
    // A table is copied only when the choice moves, or a new file arrives for the loaded choice.
    const int choice = roundedClamped (cachedParams.tuning, 0, tuning::numChoices - 1);
    const bool newlyLoaded = tuningStore.acquireLoaded();

    // The table is copied only on a change. For example, the choice stays at 0 until the tuning
    // parameter moves; a newly loaded file triggers a copy only while the loaded choice is
    // selected.
    if (choice != engineTuningChoice || (newlyLoaded && choice == tuning::loadedChoice))
    {
        synth.setTuning (tuningStore.table (choice));
        engineTuningChoice = choice;
    }
}

void ZorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    render (buffer, midi, false);
}

void ZorvaneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    render (buffer, midi, true);
}

void ZorvaneAudioProcessor::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    // Both paths need a silent buffer, because the sleeping path returns it unchanged as the
    // output.
    if (! buffer.hasBeenCleared())
        buffer.clear();

    // Sleep continues only while mayStayAsleep finds nothing that could make sound in this block.
    if (asleep && mayStayAsleep (midi, bypassed))
    {
        sleepThrough (buffer);
        return;
    }
    asleep = false;

    // Settings are pushed before any MIDI is handled, so notes in this block use this block's
    // parameters; notes from the editor are handled before the host's events are rendered.
    pushParametersToEngine();
    updateHeldNoteMask (midi);
    drainUiMidi();
    renderWithMidi (buffer, midi);

    // The voice count is published for the editor with a relaxed store.
    synth.activeVoiceCount.store (synth.countActiveVoices(), std::memory_order_relaxed);

    // The tempo is read before fillFxSettings, which needs it for the synced echo time.
    hostTempo = readHostTempo();
    fillFxSettings();
    fxChain.process (buffer, fxSettings);

    masterGain.setTargetValue (masterGainTarget());
    masterGain.applyGain (buffer, numSamples);

    // The bypass gain ramps toward 0 when bypassed and toward 1 otherwise. It is applied only
    // while it ramps or while bypassed, so steady unbypassed blocks skip the multiply by 1.
    bypassGain.setTargetValue (bypassed ? 0.0f : 1.0f);
    if (bypassGain.isSmoothing() || bypassed)
        bypassGain.applyGain (buffer, numSamples);


    writeFeeds (buffer, numSamples);
    // Resetting this count makes the next sleep write one full lap of silence into the scope
    // again.
    scopeSamplesSilent = 0;
    fallAsleepWhenSilent (bypassed);

    // The synth produces no MIDI; JUCE's LV2 wrapper would send whatever is left here back out to
    // the host. Clearing keeps the buffer's storage.
    midi.clear();
}

// Asleep, the synth stays so while nothing could make a sound: no MIDI, no note from the editor,
// the bypass, every parameter and the host's tempo as they were.
bool ZorvaneAudioProcessor::mayStayAsleep (const juce::MidiBuffer& midi, bool bypassed) const noexcept
{
    // Editor notes waiting in the FIFO, a bypass change, sleep being disallowed or a new tempo
    // each wake the synth before the buffer's MIDI is examined.
    if (uiMidiFifo.getNumReady() > 0 || bypassed != bypassedAtSleep || ! sleepAllowed.load (std::memory_order_relaxed)
        || readHostTempo() != tempoAtSleep)
        return false;

    // System messages (a host's clock, active sensing) are ignored by the synth, so they let it sleep.
    for (const auto metadata : midi)
        if (isChannelMessage (metadata))
            return false;

    // The comparison is exact, so any move of any parameter, however small, wakes the synth.
    for (size_t i = 0; i < allParameterValues.size(); ++i)
        if (valueOf (allParameterValues[i]) != valuesAtSleep[i])
            return false;
    return true;
}

// The buffer stays silent; what moves on its own in silence (the control grids, the echo's and
// the wow's wander) moves on as if it had been rendered, so waking plays what an awake synth would.
void ZorvaneAudioProcessor::sleepThrough (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    synth.skipSilence (numSamples);
    fxChain.skipSilence (numSamples);
    writeSilentFeeds (numSamples);
}

// After a block: asleep when no voice sounds, every control and ramp is at rest and every effect
// holds only what is below the quiet floor.
void ZorvaneAudioProcessor::fallAsleepWhenSilent (bool bypassed) noexcept
{
    // Sleep needs every ramp finished, the synth at rest and the effects below the quiet floor;
    // otherwise this block changes nothing.
    if (! sleepAllowed.load (std::memory_order_relaxed) || masterGain.isSmoothing() || bypassGain.isSmoothing()
        || ! synth.isAtRest() || ! fxChain.isQuiet())
        return;

    // The values that mayStayAsleep will compare against are taken at the moment of falling
    // asleep.
    for (size_t i = 0; i < allParameterValues.size(); ++i)
        valuesAtSleep[i] = valueOf (allParameterValues[i]);
    bypassedAtSleep = bypassed;
    tempoAtSleep = hostTempo;
    asleep = true;
}

// The meters fall to nothing and the scope fills with the silence once; after that only its
// write position moves.
void ZorvaneAudioProcessor::writeSilentFeeds (int numSamples) noexcept
{
    int writePos = scopeWritePos.load (std::memory_order_relaxed);
    // At most scopeSize zeros are written in total across sleeping blocks; after one full lap only
    // the write position advances.
    for (int i = 0; i < numSamples && scopeSamplesSilent < scopeSize; ++i, ++scopeSamplesSilent)
        scopeBuffer[(size_t) ((writePos + i) % scopeSize)].store (0.0f, std::memory_order_relaxed);
    scopeWritePos.store ((writePos + numSamples) % scopeSize, std::memory_order_relaxed);
    outputRms.store (0.0f, std::memory_order_relaxed);
}


float ZorvaneAudioProcessor::masterGainTarget() const noexcept
{
    const float db = valueOf (cachedParams.masterLevel);
    // Decibels to linear gain: -6 dB gives 10^(-0.3), about 0.501, and anything at or below -60 dB
    // gives 0.
    return db > masterLevelFloorDb ? std::pow (10.0f, 0.05f * db) : 0.0f;
}

void ZorvaneAudioProcessor::updateHeldNoteMask (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        // Note and controller messages have three bytes; shorter ones are skipped.
        if (metadata.numBytes < 3)
            continue;

        // The channel nibble is dropped, so notes on every channel share one mask.
        const auto status = metadata.data[0] & 0xf0;
        const auto data1 = metadata.data[1];
        const auto data2 = metadata.data[2];

        if (status == 0xb0)
        {
            if (data1 == controllerAllNotesOff || data1 == controllerAllSoundOff)
                for (auto& word : heldNoteMask)
                    word.store (0, std::memory_order_relaxed);
            continue;
        }

        const bool noteOn = status == 0x90 && data2 > 0;
        // A note on with velocity 0 is a note off in the MIDI standard.
        const bool noteOff = status == 0x80 || (status == 0x90 && data2 == 0);

        if ((! noteOn && ! noteOff) || data1 > 127) // malformed note numbers never touch the mask
            continue;

        // Two 64-bit words cover notes 0..127: note 70 goes to word 1, bit 6.
        auto& word = heldNoteMask[(size_t) (data1 / 64)];
        const auto bit = std::uint64_t { 1 } << (data1 % 64);

        // Atomic read-modify-write updates keep each word whole for a reader on another thread.
        if (noteOn)
            word.fetch_or (bit, std::memory_order_relaxed);
        else
            word.fetch_and (~bit, std::memory_order_relaxed);
    }
}

bool ZorvaneAudioProcessor::isNoteHeldByHost (int note) const noexcept
{
    if (note < 0 || note > 127)
        return false;

    return (heldNoteMask[(size_t) (note / 64)].load (std::memory_order_relaxed) >> (note % 64)) & 1u;
}

void ZorvaneAudioProcessor::postUiMidi (const juce::MidiMessage& message)
{
    // At most four bytes are copied; longer messages are cut to four.
    const int size = juce::jmin (message.getRawDataSize(), 4);

    if (size <= 0)
        return;

    // write (1) reserves one slot, and the scope publishes it to the reader when it is destroyed
    // at the end of this function, after the bytes are in place.
    const auto scope = uiMidiFifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
        return; // queue full: the note is dropped

    auto& slot = uiMidiEvents[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    // The slot is cleared first, so bytes from an earlier longer message do not remain.
    slot = {};
    std::memcpy (slot.bytes, message.getRawData(), (size_t) size);
    slot.numBytes = size;
}

void ZorvaneAudioProcessor::drainUiMidi()
{
    // Every ready event is taken, and the read scope frees those slots when the function returns.
    const auto scope = uiMidiFifo.read (uiMidiFifo.getNumReady());

    scope.forEach ([this] (int index)
    {
        const auto& event = uiMidiEvents[(size_t) index];

        if (event.numBytes > 0 && event.numBytes <= 4)
            synth.handleMidiMessage (juce::MidiMessage (event.bytes, event.numBytes, 0.0));
    });
}

void ZorvaneAudioProcessor::renderWithMidi (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    int position = 0;

    for (const auto metadata : midi)
    {
        // Event positions are clamped to the buffer, so an event stamped at -3 acts at sample 0
        // and one past the end acts at numSamples.
        const int eventPosition = juce::jlimit (0, numSamples, metadata.samplePosition);

        if (eventPosition > position)
        {
            // Rendering up to the event's position makes the event take effect at its own sample.
            synth.renderRange (buffer, position, eventPosition - position);
            position = eventPosition;
        }

        // System messages (sysex above all) mean nothing to the synth; skipping them also keeps
        // long messages from allocating on the audio thread.
        if (! isChannelMessage (metadata))
            continue;

        synth.handleMidiMessage (juce::MidiMessage (metadata.data, metadata.numBytes, (double) metadata.samplePosition));
    }

    // After the last event, the rest of the block is rendered.
    if (position < numSamples)
        synth.renderRange (buffer, position, numSamples - position);
}

void ZorvaneAudioProcessor::fillFxSettings() noexcept
{
    const auto& c = cachedParams;
    auto& f = fxSettings;

    f.satOn = isOn (c.satOn);
    f.satType = juce::roundToInt (valueOf (c.satType));
    f.satDrive = valueOf (c.satDrive);
    f.satTone = valueOf (c.satTone);
    f.satMix = valueOf (c.satMix);
    f.amOn = isOn (c.amOn);
    f.amLowCut = valueOf (c.amLowCut);
    f.amHighCut = valueOf (c.amHighCut);
    f.amHonk = valueOf (c.amHonk);
    f.amMix = valueOf (c.amMix);
    f.echoOn = isOn (c.echoOn);
    f.echoTime = valueOf (c.echoTime);
    f.echoFeedback = valueOf (c.echoFeedback);
    f.echoDegrade = valueOf (c.echoDegrade);
    f.echoMix = valueOf (c.echoMix);
    f.echoSync = isOn (c.echoSync);
    // The note index is clamped into the table, and the resulting time is computed from the host
    // tempo and limited to the echo's shortest and longest times.
    f.echoSyncedTime = fx::notes::echoTimeMs (roundedClamped (c.echoNote, 0, (int) fx::notes::values.size() - 1), hostTempo,
                                              fx::TapeEcho::shortestTimeMs, fx::TapeEcho::longestTimeMs);
    f.springOn = isOn (c.springOn);
    f.springDecay = valueOf (c.springDecay);
    f.springTone = valueOf (c.springTone);
    f.springBoing = valueOf (c.springBoing);
    f.springMix = valueOf (c.springMix);
    f.wowOn = isOn (c.wowOn);
    f.wowAmount = valueOf (c.wowAmount);
    f.wowSpeed = valueOf (c.wowSpeed);
    f.filmOn = isOn (c.filmOn);
    f.filmCrackle = valueOf (c.filmCrackle);
    f.filmHum = valueOf (c.filmHum);
    f.filmHiss = valueOf (c.filmHiss);
    f.humIs60Hz = juce::roundToInt (valueOf (c.filmHumFreq)) == 1;
    // The effects' silence floor is scaled by the master gain target.
    f.silenceFloor = fx::floorThrough (fx::quietFloor, masterGainTarget());


}

double ZorvaneAudioProcessor::readHostTempo() const noexcept
{
    // If there is no play head, no position or no bpm, the fallback tempo is used.
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                return fx::notes::usableTempo (*bpm);

    return fx::notes::fallbackBpm;
}

void ZorvaneAudioProcessor::writeFeeds (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int numChannels = buffer.getNumChannels();

    if (numSamples <= 0 || numChannels <= 0)
        return;

    const float* left = buffer.getReadPointer (0);
    const float* right = numChannels >= 2 ? buffer.getReadPointer (1) : nullptr;

    int writePos = scopeWritePos.load (std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        // The scope shows the mean of left and right, or the left channel alone in mono.
        const float value = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        scopeBuffer[(size_t) writePos].store (value, std::memory_order_relaxed);
        writePos = (writePos + 1) % scopeSize;
    }
    scopeWritePos.store (writePos, std::memory_order_relaxed);

    double sumOfSquares = 0.0;
    float peak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* data = buffer.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            sumOfSquares += (double) data[i] * data[i];
            peak = juce::jmax (peak, std::abs (data[i]));
        }
    }

    // The RMS covers every channel and sample: two channels of 512 samples divide the sum by 1024.
    outputRms.store ((float) std::sqrt (sumOfSquares / (double) (numChannels * numSamples)), std::memory_order_relaxed);

    float stored = outputPeak.load (std::memory_order_relaxed);
    // Only ever raises the stored peak. compare_exchange_weak reloads stored when it fails and may
    // fail spuriously, so the loop repeats until the store succeeds or the stored value is already
    // higher.
    while (peak > stored && ! outputPeak.compare_exchange_weak (stored, peak, std::memory_order_relaxed))
    {
    }
}

//==============================================================================
juce::AudioProcessorEditor* ZorvaneAudioProcessor::createEditor()
{
    return new ZorvaneAudioProcessorEditor (*this);
}

//==============================================================================
void ZorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();

    if (const auto xml = state.createXml())
    {
        // The block is emptied only once the XML exists; otherwise the host's block is left as it
        // was.
        destData.reset();
        copyXmlToBinary (*xml, destData);
    }
}

void ZorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A null, empty or damaged block leaves the current state untouched.
    if (data == nullptr || sizeInBytes <= 0 || ! isSafeForXmlReader (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    // A root tag in other letter case is accepted; the tree keeps its own type.
    juce::ValueTree restored (stateType);
    // The restored content goes into a tree of this processor's own type.
    restored.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    // The order matters. Unusable entries are dropped first; the parameters they named then get
    // their current values back from keepParametersMissingFrom, and only then is the state
    // replaced.
    dropUnusableParameterValues (restored);
    keepParametersMissingFrom (restored);
    apvts.replaceState (restored);

    // The preset manager and A/B compare read the new tree, so they must run after replaceState.
    presetManager.restoreCurrentFromState();
    abCompare.stateRestored();
}

// A damaged block can name a parameter under another tag, or give it a value that is no finite
// number (the framework would pass NaN on to the parameter and on into the sound). Such entries
// are dropped, so the parameter keeps its value; numbers outside the range are clamped and a
// missing value becomes the default, so what is saved again is well-formed.
void ZorvaneAudioProcessor::dropUnusableParameterValues (juce::ValueTree& restored) const
{
    // Walking backwards means removeChild never shifts a child that is still to be visited.
    for (int i = restored.getNumChildren(); --i >= 0;)
    {
        auto child = restored.getChild (i);

        // Children without an id, such as the UI and A/B nodes, are kept as they are.
        if (! child.hasProperty (idProperty))
            continue;

        if (! child.hasType (paramType))
        {
            restored.removeChild (i, nullptr);
            continue;
        }

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (apvts.getParameter (child[idProperty].toString()));

        // An id that names no parameter is left in the tree.
        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();

        if (! child.hasProperty (valueProperty))
        {
            // Spelled out, so that the state saved next time holds the default it restored to.
            child.setProperty (valueProperty, range.convertFrom0to1 (parameter->getDefaultValue()), nullptr);
            continue;
        }

        const double value = child[valueProperty];

        // Finite values are clamped into the range: a cutoff of 25000 is stored as 20000.
        if (std::isfinite (value))
            child.setProperty (valueProperty, juce::jlimit ((double) range.start, (double) range.end, value), nullptr);
        else
            restored.removeChild (i, nullptr);
    }
}

// The framework would reset a parameter that has no PARAM child to its default; a partial state
// must leave such parameters where they are.
void ZorvaneAudioProcessor::keepParametersMissingFrom (juce::ValueTree& restored) const
{
    for (auto* p : getParameters())
    {
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (p);

        if (parameter == nullptr || restored.getChildWithProperty (idProperty, parameter->getParameterID()).isValid())
            continue;

        juce::ValueTree child (paramType);
        child.setProperty (idProperty, parameter->getParameterID(), nullptr);
        // The parameter's current value, in its own units, so replaceState leaves it unchanged.
        child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        restored.appendChild (child, nullptr);
    }
}

int ZorvaneAudioProcessor::getNumPrograms()
{
    // At least one program is always reported, even when there are no factory presets.
    return juce::jmax (1, presetManager.getNumFactoryPresets());
}

int ZorvaneAudioProcessor::getCurrentProgram()
{
    const int current = presetManager.getCurrentIndex();
    // An index outside the factory presets is reported as program 0.
    return current >= 0 && current < presetManager.getNumFactoryPresets() ? current : 0;
}

void ZorvaneAudioProcessor::setCurrentProgram (int index)
{
    // Indexes outside the factory presets are ignored.
    if (index < 0 || index >= presetManager.getNumFactoryPresets())
        return;

    // Hosts may call this from their audio thread; the check and the hand-over are lock-free.
    if (presetManager.isMessageThread())
        presetManager.loadPreset (index, PresetManager::LoadCause::host);
    else
        presetManager.requestProgramChange (index);
}

const juce::String ZorvaneAudioProcessor::getProgramName (int index)
{
    const auto& presets = presetManager.getPresets();
    // An index outside the preset list returns an empty name.
    return index >= 0 && index < (int) presets.size() ? presets[(size_t) index].name : juce::String();
}

juce::var ZorvaneAudioProcessor::getUiSetting (const juce::Identifier& key, const juce::var& fallback) const
{
    const auto ui = apvts.state.getChildWithName (uiNode);
    // A setting is read from the UI child of the state tree; the fallback is returned when that
    // child or key is missing.
    return ui.isValid() && ui.hasProperty (key) ? ui.getProperty (key) : fallback;
}

void ZorvaneAudioProcessor::setUiSetting (const juce::Identifier& key, const juce::var& value)
{
    auto ui = apvts.state.getChildWithName (uiNode);

    // The UI child is created on the first write. It lives in the state tree, so the settings are
    // saved with the host's project.
    if (! ui.isValid())
    {
        ui = juce::ValueTree (uiNode);
        apvts.state.appendChild (ui, nullptr);
    }

    ui.setProperty (key, value, nullptr);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host takes ownership of the new processor.
    return new ZorvaneAudioProcessor();
}
