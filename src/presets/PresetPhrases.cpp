#include "presets/PresetPhrases.h"

#include <algorithm>
#include <array>

namespace phrases
{
    namespace
    {
        // Mono lines overlap each next note by this much, so legato presets glide.
        constexpr double legatoOverlap = 0.05;

        // A line of notes, each (note, seconds held before the next one starts); the last one
        // is held for its own length.
        std::vector<PhraseNote> line (std::initializer_list<std::pair<int, double>> steps)
        {
            std::vector<PhraseNote> notes;
            double start = 0.0;
            for (const auto& [note, length] : steps)
            {
                notes.push_back ({ note, start, length + legatoOverlap });
                start += length;
            }
            notes.back().lengthSeconds -= legatoOverlap;
            return notes;
        }

        std::vector<PhraseNote> chord (std::initializer_list<int> notes, double start, double length)
        {
            std::vector<PhraseNote> result;
            for (int note : notes)
                result.push_back ({ note, start, length });
            return result;
        }

        std::vector<PhraseNote> joined (std::initializer_list<std::vector<PhraseNote>> parts)
        {
            std::vector<PhraseNote> result;
            for (const auto& part : parts)
                result.insert (result.end(), part.begin(), part.end());
            return result;
        }

        // The theremin's home register, around A4.
        constexpr const char* highMelody = "high melody";
        // Leads an octave lower.
        constexpr const char* melody = "melody";
        // Monster growls around A2, low enough to rumble, high enough for the sub-octave to be heard.
        constexpr const char* lowMelody = "low melody";
        // One long note, for sounds that move by themselves.
        constexpr const char* longNote = "long note";
        // Pads, organs and atmospheres, held long enough for them to move.
        constexpr const char* heldChord = "chord";
        // An open fifth low down, for drones and the biggest monsters.
        constexpr const char* lowChord = "low chord";
        // Two short chords and a long one.
        constexpr const char* stabs = "stabs";

        // One row per factory preset, in program order.
        constexpr std::array<const char*, 49> factoryPhrases {
            highMelody,                                                          // 0 init
            highMelody, highMelody, highMelody, highMelody,                      // 1-4 theremins
            highMelody, highMelody, highMelody, highMelody,                      // 5-8
            heldChord, longNote, heldChord, melody, lowChord, melody, heldChord, // 9-15 saucers
            heldChord, melody, heldChord, melody, heldChord, longNote, heldChord, // 16-22 lab
            lowChord, lowMelody, lowChord, lowMelody, heldChord, lowMelody, lowChord, // 23-29 monsters
            stabs, heldChord, heldChord, heldChord, stabs, heldChord, heldChord, // 30-36 organ and brass
            lowChord, heldChord, heldChord, heldChord, heldChord, heldChord, heldChord, lowChord, // 37-44 atmospheres
            highMelody, melody, heldChord, heldChord,                            // 45-48 double features
        };
    }

    const std::vector<Phrase>& all()
    {
        static const std::vector<Phrase> list {
            { highMelody, line ({ { 69, 1.2 }, { 72, 0.55 }, { 71, 0.55 }, { 67, 1.0 }, { 64, 0.45 }, { 69, 1.6 } }), 2.0 },
            { melody, line ({ { 57, 1.0 }, { 60, 0.5 }, { 59, 0.5 }, { 55, 0.9 }, { 52, 0.45 }, { 57, 1.5 } }), 2.0 },
            { lowMelody, line ({ { 45, 1.0 }, { 48, 0.6 }, { 43, 1.1 }, { 41, 1.6 } }), 2.0 },
            { longNote, { { 69, 0.0, 5.0 } }, 2.0 },
            { heldChord, chord ({ 48, 55, 60, 64 }, 0.0, 4.0), 2.0 },
            { lowChord, chord ({ 40, 47, 52 }, 0.0, 5.0), 2.0 },
            { stabs, joined ({ chord ({ 43, 50, 55, 58 }, 0.0, 0.3), chord ({ 43, 50, 55, 58 }, 0.55, 0.3),
                               chord ({ 43, 50, 55, 58 }, 1.1, 1.8) }), 2.0 },
        };
        return list;
    }

    const Phrase* find (const juce::String& name)
    {
        const auto& list = all();
        const auto found = std::find_if (list.begin(), list.end(), [&name] (const Phrase& p) { return p.name.equalsIgnoreCase (name.trim()); });
        return found != list.end() ? &*found : nullptr;
    }

    const Phrase* forFactoryPreset (int programNumber)
    {
        if (programNumber < 0 || programNumber >= (int) factoryPhrases.size())
            return nullptr;
        return find (factoryPhrases[(size_t) programNumber]);
    }

    const Phrase& forVoiceMode (bool mono)
    {
        return *find (mono ? melody : heldChord);
    }

    double lengthSeconds (const Phrase& phrase)
    {
        double end = 0.0;
        for (const auto& n : phrase.notes)
            end = std::max (end, n.startSeconds + n.lengthSeconds);
        return end + phrase.tailSeconds;
    }

    juce::MidiMessageSequence toSequence (const Phrase& phrase)
    {
        juce::MidiMessageSequence sequence;
        for (const auto& n : phrase.notes)
        {
            sequence.addEvent (juce::MidiMessage::noteOn (1, n.note, (juce::uint8) velocity).withTimeStamp (n.startSeconds));
            sequence.addEvent (juce::MidiMessage::noteOff (1, n.note).withTimeStamp (n.startSeconds + n.lengthSeconds));
        }

        // A note-off must not end the note struck again at the same moment.
        std::stable_sort (sequence.begin(), sequence.end(), [] (const auto* a, const auto* b)
        {
            if (a->message.getTimeStamp() != b->message.getTimeStamp())
                return a->message.getTimeStamp() < b->message.getTimeStamp();
            return a->message.isNoteOff() && ! b->message.isNoteOff();
        });
        return sequence;
    }
}
