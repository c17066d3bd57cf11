#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

#include "presets/PresetPhrases.h"

namespace render
{
    struct TimedMidi
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    // What to play: MIDI events at sample positions, in time order, and the length of the
    // music (the last event included) before any tail.
    struct NoteSchedule
    {
        std::vector<TimedMidi> events;
        juce::int64 lengthSamples = 0;
    };

    // Notes struck together at the start and released after lengthSeconds.
    NoteSchedule scheduleNotes (const std::vector<int>& notes, int velocity, double lengthSeconds, double sampleRate);

    // A phrase at its own velocity; its tail counts as part of the music.
    NoteSchedule schedulePhrase (const phrases::Phrase& phrase, double sampleRate);

    // Every channel event of every track of a Standard MIDI File. Fails when the file cannot be
    // read or is not a MIDI file.
    juce::Result loadMidiFile (const juce::File& file, double sampleRate, NoteSchedule& schedule);
}
