#pragma once

#include <algorithm>

#include "engine/Dsp.h"
#include "engine/EngineRecords.h"

// What the sources' banks share: the shape of a bank, the voices' state moved into SIMD lanes
// and back, their filters tuned together, and a source rendered alone as a bank of one.
namespace sourcebank
{
    using dsp::lanes::Floats;

    // The chunk length and the number of voices made safe; false when there is nothing to render.
    inline bool shape (int& count, int& numSamples) noexcept
    {
        numSamples = chunkLength (numSamples);
        count = std::clamp (count, 0, dsp::lanes::width);
        return numSamples > 0 && count > 0;
    }

    // Moves a bank's state from its voices into lanes: called with each lane variable and the
    // field it holds (a filter's two states go into two lanes). Lanes without a voice keep what
    // they hold. A bank lists its fields once and moves them in with Gather and out with Scatter.
    template <typename Source>
    struct Gather
    {
        Source* const* sources;
        int count;

        template <typename Lanes, typename Field>
        DSP_INSIDE_HOT_LOOP void operator() (Lanes& lanes, Field Source::* field) const noexcept
        {
            for (int v = 0; v < count; ++v)
                lanes[v] = sources[v]->*field;
        }

        DSP_INSIDE_HOT_LOOP void operator() (Floats& ic1, Floats& ic2, dsp::Svf Source::* filter) const noexcept
        {
            for (int v = 0; v < count; ++v)
            {
                ic1[v] = (sources[v]->*filter).ic1eq;
                ic2[v] = (sources[v]->*filter).ic2eq;
            }
        }
    };

    // ...and back from the lanes into the voices.
    template <typename Source>
    struct Scatter
    {
        Source* const* sources;
        int count;

        template <typename Lanes, typename Field>
        DSP_INSIDE_HOT_LOOP void operator() (const Lanes& lanes, Field Source::* field) const noexcept
        {
            for (int v = 0; v < count; ++v)
                sources[v]->*field = lanes[v];
        }

        DSP_INSIDE_HOT_LOOP void operator() (const Floats& ic1, const Floats& ic2, dsp::Svf Source::* filter) const noexcept
        {
            for (int v = 0; v < count; ++v)
            {
                (sources[v]->*filter).ic1eq = ic1[v];
                (sources[v]->*filter).ic2eq = ic2[v];
            }
        }
    };

    // Every voice's filter tuned at once, each to its own cutoff, and each tuning kept in the
    // voice's filter as if tuned there.
    template <typename Source>
    DSP_INSIDE_HOT_LOOP void tune (dsp::lanes::SvfCoefficients& tuning, const Floats& cutoffs, float sampleRate, float k,
                                   Source* const* sources, int count, dsp::Svf Source::* filter) noexcept
    {
        tuning.tune (cutoffs, sampleRate, k);
        for (int v = 0; v < count; ++v)
            tuning.copyLaneTo (v, sources[v]->*filter, cutoffs[v], sampleRate);
    }

    // Each voice's frequencies into its lane.
    DSP_INSIDE_HOT_LOOP void loadFrequencies (const float* const* frequencies, int count, Floats* lanes, int numSamples) noexcept
    {
        for (int v = 0; v < count; ++v)
            dsp::lanes::loadLane (frequencies[v], v, lanes, numSamples);
    }

    // Each voice's samples out of its lane.
    DSP_INSIDE_HOT_LOOP void storeOutputs (const Floats* chunk, float* const* outs, int count, int numSamples) noexcept
    {
        for (int v = 0; v < count; ++v)
            dsp::lanes::storeLane (chunk, v, outs[v], numSamples);
    }

    // A cell stamp the source has not seen: its own last one moved on, for sources that keep one.
    template <typename Source>
    auto unseenStamp (const Source& source, int) noexcept -> decltype (source.cell.stamp + 1u) { return source.cell.stamp + 1u; }
    template <typename Source>
    std::uint32_t unseenStamp (const Source&, long) noexcept { return 0; }

    // A source's render() of one voice: a bank of one, whose every call is a control cell of its own.
    template <typename Source>
    void renderAlone (Source& source, const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept
    {
        Source* const self = &source;
        const ControlCell cells[] { { unseenStamp (source, 0), numSamples } };
#if defined(__GNUC__) && ! defined(__clang__)
 // GCC 12 drops the cell as a dead store when the source never reads it, then warns it is unset.
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
        Source::renderBank (&self, &frequencies, &out, &inputs.velocity, cells, 1, numSamples, inputs);
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic pop
#endif
    }
}
