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
    pitchBend.coefficient = chunkRateCoefficient (bendSmoothingSeconds, sampleRate);
    modWheel.coefficient = chunkRateCoefficient (controllerSmoothingSeconds, sampleRate);
    pressure.coefficient = chunkRateCoefficient (controllerSmoothingSeconds, sampleRate);

    monoStackCount = 0;
    keyDown.fill (0);
    sustainPedal = false;
    pitchBend.reset();
    modWheel.reset();
    pressure.reset();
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
    // A switch between poly and mono releases everything and forgets the stack and the pedal.
    if (settingsReceived && newSettings.mono != settings.mono)
        allNotesOff (false);

    settings = newSettings;
    settingsReceived = true;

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
    const int data1 = data[1];

    if (status == 0xd0)
    {
        pressure.target = unitFromDataByte (data1);
        return;
    }

    if (size < 3)
        return; // every other message we use has two data bytes

    const int data2 = data[2];

    switch (status)
    {
        case 0x90:
            if (data2 > 0)
                noteOn (data1, unitFromDataByte (data2));
            else
                noteOff (data1);
            return;

        case 0x80:
            noteOff (data1);
            return;

        case 0xe0:
            pitchBend.target = pitchBendFromData (data1, data2);
            return;

        case 0xb0:
            handleController (data1, data2);
            return;

        default:
            return; // key pressure, program change and system messages mean nothing here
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

void VozavivSynth::noteOn (int note, float velocity)
{
    if (note < 0 || note >= numMidiNotes)
        return; // malformed note numbers are ignored

    keyDown[(size_t) note] = 1;
    lastVelocity = velocity;

    if (settings.mono)
        monoNoteOn (note, velocity);
    else
        polyNoteOn (note, velocity);
}

void VozavivSynth::noteOff (int note)
{
    if (note < 0 || note >= numMidiNotes)
        return;

    keyDown[(size_t) note] = 0;

    if (settings.mono)
        monoNoteOff (note);
    else
        polyNoteOff (note);
}

void VozavivSynth::startVoice (SynthVoice& voice, int note, float velocity)
{
    ++noteCounter;
    voice.start (note, velocity, noteCounter);
}

//==============================================================================
void VozavivSynth::polyNoteOn (int note, float velocity)
{
    // Striking a sounding key again fades the old voice while the new one starts.
    for (auto& voice : voices)
        if (voice.isInUse() && voice.note == note)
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

    startVoice (voices[(size_t) chosen], note, velocity);
}

void VozavivSynth::polyNoteOff (int note)
{
    for (auto& voice : voices)
    {
        if (! (voice.isInUse() && voice.held && voice.note == note))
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
void VozavivSynth::monoNoteOn (int note, float velocity)
{
    auto& voice = voices[0];

    if (monoStackCount == 0)
    {
        stackPush (note);
        startVoice (voice, note, velocity);
        return;
    }

    const int previousTop = stackTop();
    stackRemove (note);
    stackPush (note);

    if (settings.legato && previousTop != note && voice.active)
    {
        voice.glideTo (note);
        return;
    }

    startVoice (voice, note, velocity);
}

void VozavivSynth::monoNoteOff (int note)
{
    // With the pedal down the stack keeps the note until the pedal comes up.
    if (sustainPedal || ! stackContains (note))
        return;

    const int previousTop = stackTop();
    stackRemove (note);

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

void VozavivSynth::monoMoveTo (int note)
{
    auto& voice = voices[0];

    if (settings.legato && voice.active && ! voice.released)
        voice.glideTo (note);
    else
        startVoice (voice, note, lastVelocity);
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
    const bool bent = pitchBend.step();
    const bool wheeled = modWheel.step();
    const bool pressed = pressure.step();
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


VoiceModulation VozavivSynth::currentModulation() const noexcept
{
    VoiceModulation mod;
    mod.bendSemitones = pitchBend.current * settings.pitchBendRange;

    if (settings.modWheelTarget == modWheelSweep)
        mod.sweep = modWheel.current;
    else
        mod.vibratoCents = modWheel.current * controllerVibratoCents;

    switch (settings.aftertouchTarget)
    {
        case aftertouchVibrato: mod.vibratoCents += pressure.current * controllerVibratoCents; break;
        case aftertouchFilter:  mod.filterOctaves = pressure.current * pressureFilterOctaves; break;
        case aftertouchSweep:   mod.sweep += pressure.current; break;
        case aftertouchVolume:  mod.level = pressure.current * (1.0f - pressureLevelFloor) + pressureLevelFloor; break;
        case aftertouchOff:
        default:                break;
    }

    mod.sweep = std::min (mod.sweep, 1.0f);
    return mod;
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
    modulation = currentModulation();
    samplesToTick = chunkSize;

    for (auto& voice : voices)
        if (voice.active)
            voice.beginCell (chunkSize, smoothed, modulation);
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
            voice.beginCell (samplesToTick, smoothed, modulation);

        voice.beginChunk (n, samplesToTick, smoothed, settings, modulation);
        sounding[numSounding++] = &voice;
    }

    SynthVoice::renderBanks (sounding, numSounding, smoothed, settings, modulation);

    float mix[chunkSize] {};
    for (int k = 0; k < numSounding; k += 2)
        SynthVoice::finishChunk (sounding[k], k + 1 < numSounding ? sounding[k + 1] : nullptr, mix, n, settings, modulation);

    for (int i = 0; i < n; ++i)
        left[i] += mix[i];

    if (right != nullptr)
        for (int i = 0; i < n; ++i)
            right[i] += mix[i];
}

