/*
 * Turns three sources of music into a NoteSchedule: a chord held from the start, a preset phrase,
 * or the channel events of a Standard MIDI File. Each becomes a list of MIDI messages stamped with
 * sample positions, plus the length of the music in samples. Every conversion from seconds goes
 * through toSamples, so all three round the same way. The renderer reads the events in vector
 * order, so each builder appends them in time order.
 */
#include "render/NoteSchedule.h"

#include <algorithm>
#include <cmath>

#include "render/RenderOptions.h"

namespace render
{
    namespace
    {
        juce::int64 toSamples (double seconds, double sampleRate)
        {
            // Rounds to the nearest sample: 0.5 s at 44100 Hz gives 22050, and 1.00001 s at 48000
            // Hz gives 48000.48, which rounds to 48000.
            return (juce::int64) std::llround (seconds * sampleRate);
        }
    }

    NoteSchedule scheduleNotes (const std::vector<int>& notes, int velocity, double lengthSeconds, double sampleRate)
    {
        NoteSchedule schedule;
        schedule.lengthSamples = toSamples (lengthSeconds, sampleRate);

        // All note-ons go on channel 1 at sample 0, ahead of every note-off, so the list stays in
        // time order.
        for (int note : notes)
            schedule.events.push_back ({ 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) });
        // The note-offs sit at lengthSamples, the end of the music before any tail.
        for (int note : notes)
            schedule.events.push_back ({ schedule.lengthSamples, juce::MidiMessage::noteOff (1, note) });

        return schedule;
    }

    NoteSchedule schedulePhrase (const phrases::Phrase& phrase, double sampleRate)
    {
        NoteSchedule schedule;
        // The length is taken from the phrase itself, which counts the phrase's tail as music.
        schedule.lengthSamples = toSamples (phrases::lengthSeconds (phrase), sampleRate);

        // Phrase messages carry timestamps in seconds; each message is copied with its time
        // converted to a sample position.
        for (const auto* holder : phrases::toSequence (phrase))
            schedule.events.push_back ({ toSamples (holder->message.getTimeStamp(), sampleRate), holder->message });

        return schedule;
    }

    juce::Result loadMidiFile (const juce::File& file, double sampleRate, NoteSchedule& schedule)
    {
        const auto fail = [&file] (const juce::String& why)
        {
            return juce::Result::fail ("cannot read MIDI file '" + file.getFullPathName() + "': " + why);
        };

        juce::FileInputStream stream (file);
        if (! stream.openedOk())
            return fail (stream.getStatus().getErrorMessage().isNotEmpty() ? stream.getStatus().getErrorMessage() : "cannot open it");

        // The events as stored, as a host plays them: the reader is not to pair the notes, which
        // would make up a note-off before every note-on of a key already down.
        juce::MidiFile midiFile;
        if (! midiFile.readFrom (stream, false))
            return fail ("not a Standard MIDI File");


        // From here on, timestamps are seconds taken through the file's tempo changes, so they can
        // be compared with maxRenderSeconds directly.
        midiFile.convertTimestampTicksToSeconds();

        juce::MidiMessageSequence merged;
        // Every track is merged at offset 0 and then sorted, so events from different tracks
        // interleave by time.
        for (int t = 0; t < midiFile.getNumTracks(); ++t)
            merged.addSequence (*midiFile.getTrack (t), 0.0);
        merged.sort();

        // The schedule is cleared before filling. lengthSamples starts at 0 and only grows.
        schedule = {};
        for (const auto* holder : merged)
        {
            const auto& message = holder->message;

            // Only channel messages reach the synth; meta events and sysex are left out.
            if (message.getRawDataSize() > 3 || message.isMetaEvent() || message.isSysEx() || message.getRawData()[0] < 0x80
                || message.getRawData()[0] >= 0xf0)
                continue;

            const double seconds = message.getTimeStamp();
            // A single event past maxRenderSeconds, or one with a non-finite or negative time,
            // fails the whole file instead of being dropped.
            if (! std::isfinite (seconds) || seconds < 0.0 || seconds > maxRenderSeconds)
                return fail ("it lasts longer than " + juce::String ((int) maxRenderSeconds) + " seconds");

            const auto sample = toSamples (seconds, sampleRate);
            schedule.events.push_back ({ sample, message });
            // The length is one past the latest event, so an event at sample 9 makes the length 10
            // and the render reaches it.
            schedule.lengthSamples = std::max (schedule.lengthSamples, sample + 1);
        }

        return juce::Result::ok();
    }
}
