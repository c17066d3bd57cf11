#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

#include "render/NoteSchedule.h"

namespace render
{
    struct RenderSettings
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        int numChannels = 2;
        juce::int64 tailSamples = 0;
    };

    // Receives the rendered audio block by block: numSamples samples of every channel from
    // startSample on. Returns false to stop the render (the output failed).
    using BlockSink = std::function<bool (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)>;
    // Fraction done, 0..1, after every block.
    using ProgressCallback = std::function<void (double fractionDone)>;

    // The number of samples a render of this schedule delivers.
    juce::int64 renderLength (const NoteSchedule& schedule, const RenderSettings& settings);

    // Prepares the processor as a host would and plays the schedule through processBlock, with
    // every MIDI event at its sample position. The processor's reported latency is rendered
    // past and dropped, so output sample t is the sound at input time t. Returns false when the
    // sink stopped the render.
    bool renderOffline (juce::AudioProcessor& processor, const NoteSchedule& schedule, const RenderSettings& settings,
                        const BlockSink& sink, const ProgressCallback& progress = {});
}
