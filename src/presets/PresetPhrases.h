#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Short musical phrases that show a preset off: a held chord for poly pads, a melody for mono
// leads, low notes for the monsters. The factory library is voiced and level-matched with them,
// and the renderer and the benchmark play them, so every preset is heard the same way everywhere.
namespace phrases
{
    struct PhraseNote
    {
        int note;
        double startSeconds;
        double lengthSeconds;
    };

    struct Phrase
    {
        juce::String name;
        std::vector<PhraseNote> notes;
        double tailSeconds; // after the last note-off, for releases and echoes
    };

    // Every phrase note is struck at this velocity.
    inline constexpr int velocity = 100;

    const std::vector<Phrase>& all();

    // The phrase with this name (ignoring case), or nullptr.
    const Phrase* find (const juce::String& name);

    // The phrase a factory preset is heard with, by program number; nullptr outside the library.
    const Phrase* forFactoryPreset (int programNumber);

    // The phrase for any other preset: a melody for mono sounds, a chord for poly ones.
    const Phrase& forVoiceMode (bool mono);

    // The last note-off plus the tail.
    double lengthSeconds (const Phrase&);

    // Note-ons and note-offs with time stamps in seconds, in time order; at equal times the
    // note-offs come first, so a repeated chord restarts cleanly.
    juce::MidiMessageSequence toSequence (const Phrase&);
}
