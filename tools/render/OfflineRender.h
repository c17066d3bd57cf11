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
        double tempo = 120.0; // beats per minute the play head reports
    };

    // The play head of an offline render: playing from the start at a fixed tempo in 4/4.
    class RenderPlayHead final : public juce::AudioPlayHead
    {
    public:
        RenderPlayHead (double sampleRate, double bpm) : sampleRate (sampleRate), bpm (bpm) {}

        // Where the next block starts.
        void moveTo (juce::int64 samplePosition) noexcept { position = samplePosition; }

        juce::Optional<PositionInfo> getPosition() const override;

    private:
        double sampleRate;
        double bpm;
        juce::int64 position = 0;
    };

    // Receives the rendered audio block by block: numSamples samples of every channel from
    // startSample on. Returns false to stop the render (the output failed).
    using BlockSink = std::function<bool (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)>;
    // Fraction done, 0..1, after every block.
    using ProgressCallback = std::function<void (double fractionDone)>;

    // The number of samples a render of this schedule delivers.
    juce::int64 renderLength (const NoteSchedule& schedule, const RenderSettings& settings);

    // Prepares the processor as a host would and plays the schedule through processBlock, with
    // every MIDI event at its sample position and a play head at the settings' tempo. The processor's reported latency is rendered
    // past and dropped, so output sample t is the sound at input time t. Returns false when the
    // sink stopped the render.
    bool renderOffline (juce::AudioProcessor& processor, const NoteSchedule& schedule, const RenderSettings& settings,
                        const BlockSink& sink, const ProgressCallback& progress = {});
}
