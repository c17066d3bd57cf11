#include "engine/VozavivSynth.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double defaultSampleRate = 44100.0;

    constexpr double parameterSmoothingSeconds = 0.03;
    constexpr double bendSmoothingSeconds = 0.005;
    constexpr double controllerSmoothingSeconds = 0.02;

    constexpr int maxDataByte = 127;
    constexpr int pitchBendCentre = 8192;

    constexpr int ccModWheel = 1;
    constexpr int ccTimbre = 74;
    constexpr int ccDataEntry = 6;
    constexpr int ccNonRegisteredLow = 98;
    constexpr int ccNonRegisteredHigh = 99;
    constexpr int ccParameterNumberLow = 100;
    constexpr int ccParameterNumberHigh = 101;
    constexpr std::int32_t noParameter = 0x3fff; // the null RPN, 127/127
    constexpr std::int32_t rpnPitchBendRange = 0;
    constexpr std::int32_t rpnMpeConfiguration = 6;
    constexpr int maxMemberBendRange = 96;
    constexpr int ccSustain = 64;
    constexpr int ccAllSoundOff = 120;
    constexpr int ccResetAllControllers = 121;
    constexpr int ccAllNotesOff = 123;
    constexpr int sustainThreshold = 64;

    constexpr float controllerVibratoCents = 100.0f;
    constexpr float pressureFilterOctaves = 3.0f;
    constexpr float pressureLevelFloor = 0.25f;

    enum ModWheelTarget
    {
        modWheelVibrato = 0,
        modWheelSweep = 1
    };

    enum AftertouchTarget
    {
        aftertouchOff = 0,
        aftertouchVibrato = 1,
        aftertouchFilter = 2,
        aftertouchSweep = 3,
        aftertouchVolume = 4
    };

    // One-pole coefficient for a smoother that steps once per chunk.
    float chunkRateCoefficient (double seconds, double sampleRate) noexcept
    {
        return static_cast<float> (dsp::smoothingPerStep (seconds, sampleRate / VozavivSynth::chunkSize));
    }

    // A data byte as a 0..1 value; malformed bytes above 127 count as full scale.
    float unitFromDataByte (int value) noexcept
    {
        return static_cast<float> (std::min (value, maxDataByte)) / static_cast<float> (maxDataByte);
    }
}

VozavivSynth::VozavivSynth()
{
    prepare (defaultSampleRate);

    for (auto& voice : voices)
        voice.updateSettings (settings);
}

//==============================================================================
void VozavivSynth::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : defaultSampleRate;

    for (int v = 0; v < numVoices; ++v)
        voices[(size_t) v].prepare (sampleRate, voiceNoiseSeeds (v));

    parameterCoefficient = chunkRateCoefficient (parameterSmoothingSeconds, sampleRate);
    bendCoefficient = chunkRateCoefficient (bendSmoothingSeconds, sampleRate);
    controllerCoefficient = chunkRateCoefficient (controllerSmoothingSeconds, sampleRate);

    monoStackCount = 0;
    keyDown.fill (0);
    sustainPedal = false;
    pitchBend.snap (0.0f);
    modWheel.snap (0.0f);
    pressure.snap (0.0f);

    // MPE as the switch has it, every channel's expression at rest, no parameter selected.
    zones = {};
    applySwitchZones();
    channelExpression.fill ({});
    selectedParameter.fill (noParameter);
    samplesToTick = 0;
    controlsMoving = true;
    activeVoiceCount.store (0);

}

void VozavivSynth::reset() noexcept
{
    prepare (sampleRate);
    snapSmoothedToTargets();
}

void VozavivSynth::updateSettings (const VoiceSettings& newSettings)

{
    // A switch between poly and mono, or of MPE, releases everything and forgets the stack and
    // the pedal. The MPE switch takes over from any configuration message.
    if (settingsReceived && (newSettings.mono != settings.mono || newSettings.mpe != settings.mpe))
        allNotesOff (false);
    if (newSettings.mpe != settings.mpe)
        zones.fromMessage = false;

    settings = newSettings;
    settingsReceived = true;
    applySwitchZones();

    for (auto& voice : voices)
        voice.updateSettings (settings);

    // A lowered voice count fades the surplus out instead of cutting it.
    if (! settings.mono)
    {
        while (countVoicesInUse() > polyphonyLimit())
        {
            const int victim = findStealVictim();
            if (victim < 0)
                break;
            voices[(size_t) victim].steal();
        }
    }
}

int VozavivSynth::polyphonyLimit() const noexcept
{
    return std::clamp (static_cast<int> (settings.polyphony), 1, maxPolyphony);
}

//==============================================================================
void VozavivSynth::handleMidiMessage (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    if (data == nullptr || size < 2)
        return;

    const int status = data[0] & 0xf0;
    const int channel = data[0] & 0x0f;
    const int data1 = data[1];
    const int data2 = size >= 3 ? data[2] : -1;

    // Channel messages only (system messages mean nothing here).
    if (status < 0x80 || status > 0xe0)
        return;

    // Registered parameters on any channel: an MPE configuration turns MPE on by itself.
    if (status == 0xb0 && data2 >= 0 && trackParameterNumber (channel, data1, data2))
        return;

    if (zoneOfMember (channel) != noZone)
    {
        handleMemberMessage (status, channel, data1, data2);
        return;
    }

    // Without MPE all channels act alike; with it, a note on a master channel (or on a channel
    // outside the zones) is told apart by its channel but has no expression of its own.
    const int keyChannel = isMpeActive() ? channel : 0;

    if (status == 0xd0)
    {
        pressure.target = unitFromDataByte (data1);
        return;
    }

    if (data2 < 0)
        return; // every other message we use has two data bytes

    switch (status)
    {
        case 0x90:
            if (data2 > 0)
                noteOn (data1, keyChannel, unitFromDataByte (data2));
            else
                noteOff (data1, keyChannel);
            return;

        case 0x80:
            noteOff (data1, keyChannel);
            return;

        case 0xe0:
            pitchBend.target = pitchBendFromData (data1, data2);
            return;

        case 0xb0:
            handleController (data1, data2);
            return;

        default:
            return; // key pressure and program change mean nothing here
    }
}

float VozavivSynth::pitchBendFromData (int data1, int data2) noexcept
{
    const int value = data2 * 128 + data1;
    return std::clamp (static_cast<float> (value - pitchBendCentre) / static_cast<float> (pitchBendCentre), -1.0f, 1.0f);
}

void VozavivSynth::handleController (int controller, int value)
{
    switch (controller)
    {
        case ccSustain:
            setSustain (value >= sustainThreshold);
            return;

        case ccModWheel:
            modWheel.target = unitFromDataByte (value);
            return;

        case ccAllSoundOff:
            allNotesOff (true);
            return;

        case ccAllNotesOff:
            allNotesOff (false);
            return;

        case ccResetAllControllers:
            pressure.target = 0.0f;
            pitchBend.target = 0.0f;
            modWheel.target = 0.0f;
            setSustain (false);
            return;

        default:
            return;
    }
}

//==============================================================================
int VozavivSynth::zoneOfMember (int channel) const noexcept
{
    // The lower zone's master is channel 1 (index 0), its members follow it; the upper zone's
    // master is channel 16 (index 15), its members lie below it.
    if (channel >= 1 && channel <= zones.lowerMembers)
        return 0;
    if (channel <= numMidiChannels - 2 && channel >= numMidiChannels - 1 - zones.upperMembers)
        return 1;
    return noZone;
}

void VozavivSynth::handleMemberMessage (int status, int channel, int data1, int data2)
{
    switch (status)
    {
        case 0x90:
            if (data2 > 0)
                noteOn (data1, channel, unitFromDataByte (data2));
            else if (data2 == 0)
                noteOff (data1, channel);
            return;

        case 0x80:
            if (data2 >= 0)
                noteOff (data1, channel);
            return;

        case 0xd0:
            setChannelExpression (channel, &NoteExpressionValues::pressure, unitFromDataByte (data1));
            return;

        case 0xe0:
            if (data2 >= 0)
                setChannelExpression (channel, &NoteExpressionValues::bend, pitchBendFromData (data1, data2));
            return;

        case 0xb0:
            if (data1 == ccTimbre)
                setChannelExpression (channel, &NoteExpressionValues::timbre, unitFromDataByte (data2));
            else if (data1 == ccResetAllControllers)
                for (auto field : { &NoteExpressionValues::bend, &NoteExpressionValues::pressure, &NoteExpressionValues::timbre })
                    setChannelExpression (channel, field, 0.0f);
            else if (data1 == ccAllSoundOff || data1 == ccAllNotesOff)
                handleController (data1, data2);
            return; // the pedal and the wheel belong to the master channel

        default:
            return;
    }
}

void VozavivSynth::setChannelExpression (int channel, float NoteExpressionValues::* field, float value) noexcept
{
    channelExpression[(size_t) channel].*field = value;

    // The sounding notes of the channel follow; a released note keeps what it had, since the
    // channel now speaks for the next note on it.
    for (auto& voice : voices)
    {
        if (! voice.active || voice.released || voice.zone == noZone || voice.channel != channel)
            continue;

        auto& e = voice.expression;
        auto& controller = field == &NoteExpressionValues::bend ? e.bend : (field == &NoteExpressionValues::pressure ? e.pressure : e.timbre);
        controller.target = value;
    }
}

bool VozavivSynth::trackParameterNumber (int channel, int controller, int value)
{
    auto& selected = selectedParameter[(size_t) channel];

    switch (controller)
    {
        case ccParameterNumberHigh: selected = (value & 0x7f) << 7 | (selected & 0x7f); return true;
        case ccParameterNumberLow:  selected = (selected & (0x7f << 7)) | (value & 0x7f); return true;
        case ccNonRegisteredHigh:
        case ccNonRegisteredLow:    selected = noParameter; return false;
        case ccDataEntry:           break;
        default:                    return false;
    }

    if (selected == rpnPitchBendRange)
    {
        // Under MPE a member channel sets its zone's per-note range; the master channel's range is
        // the "Pitch Bend Range" parameter, as without MPE.
        const int zone = zoneOfMember (channel);
        if (zone != noZone)
            zones.memberBendRange[(size_t) zone] = static_cast<float> (std::min (value, maxMemberBendRange));
        return true;
    }

    if (selected == rpnMpeConfiguration)
    {
        if (channel == 0 || channel == numMidiChannels - 1)
            setZone (channel == 0 ? 0 : 1, std::min (value, numMidiChannels - 1));
        return true;
    }

    return false;
}

void VozavivSynth::setZone (int zone, int members)
{
    // Notes under the old layout would lose their channels' meaning: they are released.
    allNotesOff (false);

    auto& own = zone == 0 ? zones.lowerMembers : zones.upperMembers;
    auto& other = zone == 0 ? zones.upperMembers : zones.lowerMembers;
    own = members;
    // The zones share the 14 channels between the two masters; the newer one wins.
    other = std::min (other, std::max (0, numMidiChannels - 2 - members));
    zones.memberBendRange[(size_t) zone] = defaultMemberBendRange;
    zones.fromMessage = true;
}

void VozavivSynth::applySwitchZones() noexcept
{
    if (zones.fromMessage)
        return;

    zones.lowerMembers = settings.mpe ? numMidiChannels - 1 : 0;
    zones.upperMembers = 0;
}

//==============================================================================
void VozavivSynth::noteOn (int note, int channel, float velocity)
{
    if (note < 0 || note >= numMidiNotes || tuning.playable[(size_t) note] == 0)
        return; // malformed note numbers, and keys the tuning leaves out, are ignored

    const int key = note + numMidiNotes * channel;
    keyDown[(size_t) key] = 1;
    lastVelocity = velocity;

    if (settings.mono)
        monoNoteOn (key, velocity);
    else
        polyNoteOn (key, velocity);
}

void VozavivSynth::noteOff (int note, int channel)
{
    if (note < 0 || note >= numMidiNotes)
        return;

    const int key = note + numMidiNotes * channel;
    keyDown[(size_t) key] = 0;

    if (settings.mono)
        monoNoteOff (key);
    else
        polyNoteOff (key);
}

void VozavivSynth::assignChannel (SynthVoice& voice, int key, bool snapExpression) noexcept
{
    const int channel = channelOf (key);
    voice.channel = channel;
    voice.zone = isMpeActive() ? zoneOfMember (channel) : noZone;

    const auto values = voice.zone != noZone ? channelExpression[(size_t) channel] : NoteExpressionValues {};
    auto& e = voice.expression;

    if (snapExpression)
    {
        e.bend.snap (values.bend);
        e.pressure.snap (values.pressure);
        e.timbre.snap (values.timbre);
    }
    else
    {
        e.bend.target = values.bend;
        e.pressure.target = values.pressure;
        e.timbre.target = values.timbre;
    }
}

void VozavivSynth::startVoice (SynthVoice& voice, int key, float velocity)
{
    // A new note takes its channel's bend, pressure and timbre as they stand, with no slide.
    assignChannel (voice, key, true);

    const int note = noteOf (key);
    ++noteCounter;
    voice.start (note, tuning.pitches[(size_t) note], velocity, noteCounter);
}

void VozavivSynth::glideVoice (SynthVoice& voice, int key)
{
    // A legato move follows the new note's expression, sliding there as the controls do.
    assignChannel (voice, key, false);

    const int note = noteOf (key);
    voice.glideTo (note, tuning.pitches[(size_t) note]);
}

//==============================================================================
void VozavivSynth::polyNoteOn (int key, float velocity)
{
    // Striking a sounding key again fades the old voice while the new one starts.
    for (auto& voice : voices)
        if (voice.isInUse() && plays (voice, key))
            voice.steal();

    while (countVoicesInUse() >= polyphonyLimit())
    {
        const int victim = findStealVictim();
        if (victim < 0)
            break;
        voices[(size_t) victim].steal();
    }

    const int chosen = pickVoiceForNewNote();
    if (chosen < 0)
        return;

    startVoice (voices[(size_t) chosen], key, velocity);
}

void VozavivSynth::polyNoteOff (int key)
{
    for (auto& voice : voices)
    {
        if (! (voice.isInUse() && voice.held && plays (voice, key)))
            continue;

        voice.held = false;

        if (sustainPedal)
            voice.sustained = true;
        else
            voice.release();
    }
}

int VozavivSynth::findStealVictim() const noexcept
{
    auto rankOf = [] (const SynthVoice& voice) { return voice.held ? 2 : (voice.sustained ? 1 : 0); };

    int victim = -1;

    for (int v = 0; v < numVoices; ++v)
    {
        const auto& voice = voices[(size_t) v];
        if (! voice.isInUse())
            continue;

        if (victim < 0)
        {
            victim = v;
            continue;
        }

        const auto& best = voices[(size_t) victim];
        const int rank = rankOf (voice);
        const int bestRank = rankOf (best);

        // Ties on both keep the lower index, which was found first.
        if (rank < bestRank || (rank == bestRank && voice.startOrder < best.startOrder))
            victim = v;
    }

    return victim;
}

int VozavivSynth::pickVoiceForNewNote() noexcept
{
    for (int v = 0; v < numVoices; ++v)
        if (! voices[(size_t) v].active)
            return v;

    // Only a flood of notes within one fade gets here: the fading voice that is quietest by now
    // (the oldest of equals) is cut short, the smallest jump there is.
    int quietest = -1;

    for (int v = 0; v < numVoices; ++v)
    {
        const auto& voice = voices[(size_t) v];
        if (! voice.stolen)
            continue;

        if (quietest < 0)
        {
            quietest = v;
            continue;
        }

        const auto& best = voices[(size_t) quietest];
        if (voice.getStealFade() < best.getStealFade()
            || (voice.getStealFade() == best.getStealFade() && voice.startOrder < best.startOrder))
            quietest = v;
    }

    if (quietest >= 0)
        voices[(size_t) quietest].cut();

    return quietest;

}

//==============================================================================
void VozavivSynth::monoNoteOn (int key, float velocity)
{
    auto& voice = voices[0];

    if (monoStackCount == 0)
    {
        stackPush (key);
        startVoice (voice, key, velocity);
        return;
    }

    const int previousTop = stackTop();
    stackRemove (key);
    stackPush (key);

    if (settings.legato && previousTop != key && voice.active)
    {
        glideVoice (voice, key);
        return;
    }

    startVoice (voice, key, velocity);
}

void VozavivSynth::monoNoteOff (int key)
{
    // With the pedal down the stack keeps the note until the pedal comes up.
    if (sustainPedal || ! stackContains (key))
        return;

    const int previousTop = stackTop();
    stackRemove (key);

    monoFollowStack (previousTop);
}

void VozavivSynth::monoFollowStack (int previousTop)
{
    // An empty stack releases the voice; a new top note takes it over.
    if (monoStackCount == 0)
    {
        if (voices[0].active)
            voices[0].release();
        return;
    }

    if (stackTop() != previousTop)
        monoMoveTo (stackTop());
}

void VozavivSynth::monoMoveTo (int key)
{
    auto& voice = voices[0];

    if (settings.legato && voice.active && ! voice.released)
        glideVoice (voice, key);
    else
        startVoice (voice, key, lastVelocity);
}

bool VozavivSynth::stackContains (int note) const noexcept
{
    return std::find (monoStack.begin(), monoStack.begin() + monoStackCount, note) != monoStack.begin() + monoStackCount;
}

void VozavivSynth::stackRemove (int note) noexcept
{
    const auto end = monoStack.begin() + monoStackCount;
    const auto newEnd = std::remove (monoStack.begin(), end, note);
    monoStackCount = static_cast<std::int32_t> (newEnd - monoStack.begin());
}

void VozavivSynth::stackPush (int note) noexcept
{
    if (monoStackCount == monoStackSize)
    {
        // A full stack forgets its oldest note.
        std::move (monoStack.begin() + 1, monoStack.end(), monoStack.begin());
        --monoStackCount;
    }

    monoStack[(size_t) monoStackCount++] = note;
}

//==============================================================================
void VozavivSynth::setSustain (bool down)
{
    if (down)
    {
        sustainPedal = true;
        return;
    }

    sustainPedal = false;

    if (! settings.mono)
    {
        for (auto& voice : voices)
        {
            if (voice.active && voice.sustained && ! voice.held)
            {
                voice.sustained = false;
                voice.release();
            }
        }
        return;
    }

    const bool hadNotes = monoStackCount > 0;
    const int previousTop = hadNotes ? stackTop() : -1;

    // Notes whose keys came up while the pedal was down leave the stack now.
    const auto end = monoStack.begin() + monoStackCount;
    const auto newEnd = std::remove_if (monoStack.begin(), end, [this] (std::int32_t n) { return keyDown[(size_t) n] == 0; });
    monoStackCount = static_cast<std::int32_t> (newEnd - monoStack.begin());

    monoFollowStack (previousTop);
}

void VozavivSynth::allNotesOff (bool immediate)
{
    monoStackCount = 0;
    keyDown.fill (0);
    sustainPedal = false;

    for (auto& voice : voices)
    {
        if (immediate)
        {
            voice.cut();
            continue;
        }

        if (voice.active && ! voice.released)
            voice.release();

        voice.held = false;
        voice.sustained = false;
    }
}

//==============================================================================
int VozavivSynth::countVoicesInUse() const noexcept
{
    return static_cast<int> (std::count_if (voices.begin(), voices.end(), [] (const SynthVoice& v) { return v.isInUse(); }));
}

int VozavivSynth::countActiveVoices() const noexcept
{
    return static_cast<int> (std::count_if (voices.begin(), voices.end(), [] (const SynthVoice& v) { return v.active; }));
}

void VozavivSynth::smoothControls() noexcept
{
    bool moved = false;
    for (size_t i = 0; i < smoothed.size(); ++i)
    {
        const float before = smoothed[i];
        smoothed[i] += (targets[i] - smoothed[i]) * parameterCoefficient;
        moved = moved || smoothed[i] != before;
    }

    // Each controller steps whatever the others did.
    const bool bent = pitchBend.step (bendCoefficient);
    const bool wheeled = modWheel.step (controllerCoefficient);
    const bool pressed = pressure.step (controllerCoefficient);
    controlsMoving = moved || bent || wheeled || pressed;
}

bool VozavivSynth::isAtRest() const noexcept
{
    return ! controlsMoving && countActiveVoices() == 0;
}

void VozavivSynth::skipSilence (int numSamples) noexcept
{
    // At rest a tick changes nothing, so only where the next one falls moves on.
    if (numSamples <= samplesToTick)
    {
        samplesToTick -= numSamples;
        return;
    }
    const int afterTick = (numSamples - samplesToTick) % chunkSize;
    samplesToTick = afterTick == 0 ? 0 : chunkSize - afterTick;
}

VoiceModulation VozavivSynth::modulationFrom (float bendSemitones, float wheel, float pressureAmount, const VoiceSettings& s) noexcept
{
    VoiceModulation mod;
    mod.bendSemitones = bendSemitones;

    if (s.modWheelTarget == modWheelSweep)
        mod.sweep = wheel;
    else
        mod.vibratoCents = wheel * controllerVibratoCents;

    switch (s.aftertouchTarget)
    {
        case aftertouchVibrato: mod.vibratoCents += pressureAmount * controllerVibratoCents; break;
        case aftertouchFilter:  mod.filterOctaves = pressureAmount * pressureFilterOctaves; break;
        case aftertouchSweep:   mod.sweep += pressureAmount; break;
        case aftertouchVolume:  mod.level = pressureAmount * (1.0f - pressureLevelFloor) + pressureLevelFloor; break;
        case aftertouchOff:
        default:                break;
    }

    mod.sweep = std::min (mod.sweep, 1.0f);
    return mod;
}

VoiceModulation VozavivSynth::modulationFor (const SynthVoice& voice) const noexcept
{
    if (voice.zone == noZone)
        return modulation;

    // A note's own bend adds to the master's; its timbre adds to the wheel and its pressure to
    // the master's pressure, each then acting where the wheel and aftertouch are routed.
    const auto& e = voice.expression;
    return modulationFrom (pitchBend.current * settings.pitchBendRange + e.bend.current * zones.memberBendRange[(size_t) voice.zone],
                           std::min (1.0f, modWheel.current + e.timbre.current),
                           std::min (1.0f, pressure.current + e.pressure.current),
                           settings);
}

void VozavivSynth::renderRange (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const int numChannels = buffer.getNumChannels();
    startSample = std::max (0, startSample);
    numSamples = std::min (numSamples, buffer.getNumSamples() - startSample);

    if (numChannels <= 0 || numSamples <= 0)
        return;

    float* left = buffer.getWritePointer (0, startSample);
    float* right = numChannels >= 2 ? buffer.getWritePointer (1, startSample) : nullptr;

    // The span in chunks that end at the grid's ticks, so the controls move with the samples
    // rendered, not with how many calls they came in.
    for (int offset = 0; offset < numSamples;)
    {
        if (samplesToTick == 0)
            startCell();

        const int n = std::min (samplesToTick, numSamples - offset);
        renderChunk (left + offset, right != nullptr ? right + offset : nullptr, n);
        samplesToTick -= n;
        offset += n;
    }
}

void VozavivSynth::startCell() noexcept
{
    smoothControls();
    modulation = modulationFrom (pitchBend.current * settings.pitchBendRange, modWheel.current, pressure.current, settings);
    samplesToTick = chunkSize;

    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;

        if (voice.zone != noZone)
        {
            voice.expression.bend.step (bendCoefficient);
            voice.expression.pressure.step (controllerCoefficient);
            voice.expression.timbre.step (controllerCoefficient);
        }

        voice.beginCell (chunkSize, smoothed, modulationFor (voice));
    }
}

void VozavivSynth::renderChunk (float* left, float* right, int n) noexcept
{
    // Every active voice in index order, each adding its output to the mix: each stage for all
    // of them in turn, the sources in banks; the filters and amplifiers run two voices at a time,
    // which adds the same sums in the same order. A voice started since the last tick begins its
    // first cell here, up to the next tick.
    SynthVoice* sounding[numVoices] {};
    int numSounding = 0;

    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;

        if (voice.awaitsCell())
            voice.beginCell (samplesToTick, smoothed, modulationFor (voice));

        voice.beginChunk (n, samplesToTick, smoothed, settings);
        sounding[numSounding++] = &voice;
    }

    SynthVoice::renderBanks (sounding, numSounding, smoothed, settings);

    float mix[chunkSize] {};
    for (int k = 0; k < numSounding; k += 2)
        SynthVoice::finishChunk (sounding[k], k + 1 < numSounding ? sounding[k + 1] : nullptr, mix, n, settings);

    for (int i = 0; i < n; ++i)
        left[i] += mix[i];

    if (right != nullptr)
        for (int i = 0; i < n; ++i)
            right[i] += mix[i];
}

