#include "engine/VozavivSynth.h"

void VozavivSynth::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    activeVoiceCount.store (0);
}

void VozavivSynth::updateSettings (const VoiceSettings& newSettings)
{
    if (settingsReceived && newSettings.mono != settings.mono)
        allNotesOff (false);

    settings = newSettings;
    settingsReceived = true;
}

void VozavivSynth::handleMidiMessage (const juce::MidiMessage&) {}

void VozavivSynth::renderRange (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    juce::ignoreUnused (buffer, startSample, numSamples);
}

void VozavivSynth::allNotesOff (bool) {}

void VozavivSynth::setSustain (bool) {}

int VozavivSynth::countVoicesInUse() const noexcept { return 0; }

int VozavivSynth::countActiveVoices() const noexcept { return 0; }
