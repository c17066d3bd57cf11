/*
 * Plays a NoteSchedule through an AudioProcessor the way a host would, block by block, and hands
 * each finished block to a sink. A RenderPlayHead owned by renderOffline is attached to the
 * processor for the whole render. It is moved to each block's start before processBlock, so the
 * processor can ask for tempo and position. The render runs past the music by the processor's
 * reported latency and drops that many leading samples, so the sink receives renderLength samples
 * unless it stops early.
 */
#include "render/OfflineRender.h"

#include <algorithm>

namespace render
{
    juce::int64 renderLength (const NoteSchedule& schedule, const RenderSettings& settings)
    {
        // Latency is left out here because renderOffline renders past it and drops it.
        return schedule.lengthSamples + settings.tailSamples;
    }

    juce::Optional<juce::AudioPlayHead::PositionInfo> RenderPlayHead::getPosition() const
    {
        PositionInfo info;
        const double seconds = (double) position / sampleRate;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature {});
        info.setTimeInSamples (position);
        info.setTimeInSeconds (seconds);
        // Counts quarter notes since the start: at 120 bpm, 1.5 s gives 1.5 * 120 / 60 = 3.0.
        info.setPpqPosition (seconds * bpm / 60.0);
        info.setIsPlaying (true);
        return info;
    }

    bool renderOffline (juce::AudioProcessor& processor, const NoteSchedule& schedule, const RenderSettings& settings,
                        const BlockSink& sink, const ProgressCallback& progress)
    {
        RenderPlayHead playHead (settings.sampleRate, settings.tempo);
        processor.setPlayHead (&playHead);
        processor.setPlayConfigDetails (0, settings.numChannels, settings.sampleRate, settings.blockSize);
        processor.prepareToPlay (settings.sampleRate, settings.blockSize);

        // A negative reported latency counts as none.
        const juce::int64 latency = std::max (0, processor.getLatencySamples());
        const juce::int64 outputLength = renderLength (schedule, settings);
        const juce::int64 total = outputLength + latency;

        juce::AudioBuffer<float> buffer (settings.numChannels, settings.blockSize);
        juce::MidiBuffer midi;
        size_t nextEvent = 0;
        bool completed = true;

        for (juce::int64 position = 0; position < total; position += settings.blockSize)
        {
            // The last block may be short: a total of 1000 with blocks of 512 gives blocks of 512
            // and 488.
            const int n = (int) std::min<juce::int64> (settings.blockSize, total - position);

            midi.clear();
            // nextEvent carries over from block to block, and this depends on the events being
            // sorted by sample. Each event lands at its offset within the block: sample 700 in the
            // block starting at 512 goes at offset 188.
            for (; nextEvent < schedule.events.size() && schedule.events[nextEvent].sample < position + n; ++nextEvent)
                midi.addEvent (schedule.events[nextEvent].message, (int) (schedule.events[nextEvent].sample - position));

            // Keeps the existing allocation when the last block shrinks to n samples.
            buffer.setSize (settings.numChannels, n, false, false, true);
            playHead.moveTo (position);
            processor.processBlock (buffer, midi);

            // The first latency samples are the processor's delay, not music.
            const int skip = (int) std::clamp<juce::int64> (latency - position, 0, n);
            // A block that lies wholly inside the latency is not passed on. With a latency of 700
            // and blocks of 512, the first block passes nothing and the second skips 188 and
            // passes 324.
            if (skip < n && ! sink (buffer, skip, n - skip))
            {
                completed = false;
                break;
            }

            if (progress)
                progress ((double) (position + n) / (double) total);
        }

        // Releases the processor and detaches the play head whether the render finished or the
        // sink stopped it; the play head is a local about to go out of scope.
        processor.releaseResources();
        processor.setPlayHead (nullptr);
        return completed;
    }
}
