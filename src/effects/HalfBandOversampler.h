#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace fx
{
    // Four-times oversampling in two half-band FIR stages with the framework's normal-quality
    // equiripple design (juce::dsp::Oversampling, filterHalfBandFIREquiripple, integer latency):
    // the same coefficients, the same sums in the same order, so the same samples, bit for bit.
    //
    // The framework's stages shift their whole filter memory at every sample and sum each output
    // on its own. Here each stage keeps a history in front of the block and sums tap pair by tap
    // pair over the whole block, which the compiler vectorises.
    class HalfBandOversampler
    {
    public:
        static constexpr int numChannels = 2;
        static constexpr int factor = 4;

        // Designs the filters and sizes the buffers for blocks of up to maximumBlockSize input
        // samples; clears every filter memory. The only place it allocates.
        void prepare (int maximumBlockSize);
        void reset() noexcept;
        // Every filter memory holds silence, so silence in gives silence out.
        bool isSilent() const noexcept;

        // Both channels' filter memories hold the same samples, so the same input gives the same
        // output; and the second channel taking over the first's memories.
        bool channelsMatch() const noexcept;
        void copyFirstChannelToSecond() noexcept;

        // Whole samples of delay through up- and downsampling, at the input rate.
        int getLatencySamples() const noexcept { return latencySamples; }

        // Upsamples n input samples (n <= the prepared size) of one channel; the 4n results wait
        // in the channel's oversampled buffer.
        void upsample (int channel, const float* input, int n) noexcept;
        // The channel's oversampled buffer: 4n samples after upsample, to be shaped in place.
        float* oversampled (int channel) noexcept { return channels[(std::size_t) channel].fast.data(); }
        // Filters the shaped oversampled buffer back down to n samples.
        void downsample (int channel, float* output, int n) noexcept;

    private:
        // One 2x half-band filter, either direction. The taps of a half-band filter are zero at
        // every other place except the centre, and symmetric: each output needs only the pairs
        // of history samples that share a tap, plus the centre.
        struct HalfBandFilter
        {
            std::vector<float> pairTaps; // taps 0, 2, 4... of the design, each shared by a pair
            float centreTap = 0.0f;
            int span = 0;                // (order / 2): the distance between the outer taps of a pair

            void design (float transitionWidth, float stopbandDb);
            int order() const noexcept { return 2 * span; }
        };

        // The state of one filter for one channel: the last inputs in front of the block.
        struct History
        {
            std::vector<float> samples;
            int length = 0;

            void prepare (int historyLength, int maximumBlock);
            void clear() noexcept;
            // After a block of n new samples: keep the newest `length` in front.
            void keepNewest (int n) noexcept;
        };

        struct Stage
        {
            HalfBandFilter up, down;
        };

        struct Channel
        {
            std::array<History, 2> upHistory;    // per stage: inputs (doubled, as the framework does)
            std::array<History, 2> downEven;     // per stage: the even input samples
            std::array<History, 2> downOdd;      // per stage: the odd input samples
            std::vector<float> middle;           // the 2x signal between the stages
            std::vector<float> fast;             // the 4x signal
            std::vector<float> sums;             // per-output sums while a filter runs
        };

        static void upsampleStage (const HalfBandFilter& filter, History& history, const float* input, int n,
                                   float* output, float* sums) noexcept;
        static void downsampleStage (const HalfBandFilter& filter, History& even, History& odd, const float* input, int n,
                                     float* output) noexcept;

        std::array<Stage, 2> stages;
        std::array<Channel, numChannels> channels;
        int maximumBlock = 0;
        int latencySamples = 0;
    };
}
