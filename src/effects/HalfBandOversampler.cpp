#include "effects/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include "effects/FxHelpers.h"

#include <algorithm>
#include <cmath>

namespace fx
{
    namespace
    {
        // The framework's normal-quality equiripple stages: transition widths and stop bands of
        // the up and down filters of the first (2x) and second (4x) stage.
        struct StageDesign
        {
            float upWidth, upStopDb, downWidth, downStopDb;
        };

        constexpr StageDesign stageDesigns[2] = { { 0.06f, -70.0f, 0.075f, -60.0f },
                                                  { 0.12f, -62.0f, 0.15f, -52.0f } };

        // sums[i] += (h[i + m] + h[i + span - m]) * taps[m] for every pair m in order. Up to four
        // pairs share one pass over the block, so the running sums are loaded and stored once
        // for four products instead of once for each; the sums are taken in the same order.
        void addTapPairs (const float* h, int span, const std::vector<float>& taps, float* sums, int n) noexcept
        {
            const int numTaps = (int) taps.size();
            int m = 0;

            for (; m + 4 <= numTaps; m += 4)
            {
                const float t0 = taps[(size_t) m], t1 = taps[(size_t) m + 1], t2 = taps[(size_t) m + 2], t3 = taps[(size_t) m + 3];
                const float* o = h + m;
                const float* w = h + span - m;

                for (int i = 0; i < n; ++i)
                {
                    float s = sums[i];
                    s += (o[i] + w[i]) * t0;
                    s += (o[i + 1] + w[i - 1]) * t1;
                    s += (o[i + 2] + w[i - 2]) * t2;
                    s += (o[i + 3] + w[i - 3]) * t3;
                    sums[i] = s;
                }
            }

            for (; m < numTaps; ++m)
            {
                const float tap = taps[(size_t) m];
                const float* o = h + m;
                const float* w = h + span - m;
                for (int i = 0; i < n; ++i)
                    sums[i] += (o[i] + w[i]) * tap;
            }
        }
    }

    void HalfBandOversampler::HalfBandFilter::design (float transitionWidth, float stopbandDb)
    {
        const auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
        const auto* taps = coefficients->getRawCoefficients();
        span = (int) coefficients->getFilterOrder() / 2;

        pairTaps.clear();
        for (int k = 0; k < span; k += 2)
            pairTaps.push_back (taps[k]);

        centreTap = taps[span];
    }

    void HalfBandOversampler::History::prepare (int historyLength, int maximumBlockSize)
    {
        length = historyLength;
        samples.assign ((size_t) (historyLength + maximumBlockSize), 0.0f);
    }

    void HalfBandOversampler::History::clear() noexcept
    {
        std::fill (samples.begin(), samples.end(), 0.0f);
    }

    void HalfBandOversampler::History::keepNewest (int n) noexcept
    {
        std::copy_n (samples.data() + n, length, samples.data());
    }

    void HalfBandOversampler::prepare (int maximumBlockSize)
    {
        maximumBlock = std::max (1, maximumBlockSize);

        for (size_t s = 0; s < stages.size(); ++s)
        {
            stages[s].up.design (stageDesigns[s].upWidth, stageDesigns[s].upStopDb);
            stages[s].down.design (stageDesigns[s].downWidth, stageDesigns[s].downStopDb);
        }

        // Each stage delays by half its two filter orders at its own rate.
        double latency = 0.0;
        for (size_t s = 0; s < stages.size(); ++s)
            latency += 0.5 * (stages[s].up.order() + stages[s].down.order()) / std::pow (2.0, (double) s + 1.0);
        latencySamples = (int) std::lround (latency);

        for (auto& c : channels)
        {
            for (size_t s = 0; s < stages.size(); ++s)
            {
                const int inputsPerBlock = maximumBlock << s;            // at the stage's input rate, upwards
                const int outputsPerBlock = maximumBlock << s;           // at the stage's output rate, downwards
                const auto& down = stages[s].down;
                c.upHistory[s].prepare (stages[s].up.span, inputsPerBlock);
                c.downEven[s].prepare (down.span, outputsPerBlock);
                c.downOdd[s].prepare ((down.span + 1) / 2, outputsPerBlock);
            }

            c.middle.assign ((size_t) (2 * maximumBlock), 0.0f);
            c.fast.assign ((size_t) (4 * maximumBlock), 0.0f);
            c.sums.assign ((size_t) (2 * maximumBlock), 0.0f);
        }

        reset();
    }

    void HalfBandOversampler::reset() noexcept
    {
        for (auto& c : channels)
        {
            for (auto* histories : { &c.upHistory, &c.downEven, &c.downOdd })
                for (auto& h : *histories)
                    h.clear();
        }
    }

    bool HalfBandOversampler::isSilent() const noexcept
    {
        for (const auto& c : channels)
            for (const auto* histories : { &c.upHistory, &c.downEven, &c.downOdd })
                for (const auto& h : *histories)
                    if (! fx::isSilent (h.samples.data(), h.length))
                        return false;
        return true;
    }

    bool HalfBandOversampler::channelsMatch() const noexcept
    {
        const auto& a = channels[0];
        const auto& b = channels[1];

        auto same = [] (const History& x, const History& y)
        {
            return std::equal (x.samples.begin(), x.samples.begin() + x.length, y.samples.begin());
        };

        for (size_t s = 0; s < stages.size(); ++s)
            if (! same (a.upHistory[s], b.upHistory[s]) || ! same (a.downEven[s], b.downEven[s]) || ! same (a.downOdd[s], b.downOdd[s]))
                return false;

        return true;
    }

    void HalfBandOversampler::copyFirstChannelToSecond() noexcept
    {
        const auto& a = channels[0];
        auto& b = channels[1];

        auto copy = [] (const History& from, History& to)
        {
            std::copy_n (from.samples.begin(), from.length, to.samples.begin());
        };

        for (size_t s = 0; s < stages.size(); ++s)
        {
            copy (a.upHistory[s], b.upHistory[s]);
            copy (a.downEven[s], b.downEven[s]);
            copy (a.downOdd[s], b.downOdd[s]);
        }
    }

    void HalfBandOversampler::upsampleStage (const HalfBandFilter& filter, History& history, const float* input, int n,
                                             float* output, float* sums) noexcept
    {
        const int span = filter.span;
        float* h = history.samples.data(); // h[span + i] is input i, doubled; before it, the past

        for (int i = 0; i < n; ++i)
            h[span + i] = 2.0f * input[i];

        // Pair m joins the input span - m samples ago with the one m samples ago.
        std::fill_n (sums, n, 0.0f);
        addTapPairs (h, span, filter.pairTaps, sums, n);

        // The odd outputs are the centre tap alone, on the input (span - 1) / 2 samples ago.
        const float* centre = h + (span + 1) / 2;
        for (int i = 0; i < n; ++i)
        {
            output[2 * i] = sums[i];
            output[2 * i + 1] = centre[i] * filter.centreTap;
        }

        history.keepNewest (n);
    }

    void HalfBandOversampler::downsampleStage (const HalfBandFilter& filter, History& even, History& odd, const float* input,
                                               int n, float* output) noexcept
    {
        const int span = filter.span;
        float* e = even.samples.data(); // e[span + i] is input 2i
        float* o = odd.samples.data();  // o[odd.length + i] is input 2i + 1

        for (int i = 0; i < n; ++i)
        {
            e[span + i] = input[2 * i];
            o[odd.length + i] = input[2 * i + 1];
        }

        std::fill_n (output, n, 0.0f);
        addTapPairs (e, span, filter.pairTaps, output, n);

        // The centre tap falls on the odd input span samples (at the fast rate) before input 2i.
        for (int i = 0; i < n; ++i)
            output[i] += o[i] * filter.centreTap;

        even.keepNewest (n);
        odd.keepNewest (n);
    }

    void HalfBandOversampler::upsample (int channel, const float* input, int n) noexcept
    {
        auto& c = channels[(size_t) channel];
        n = std::clamp (n, 0, maximumBlock);
        upsampleStage (stages[0].up, c.upHistory[0], input, n, c.middle.data(), c.sums.data());
        upsampleStage (stages[1].up, c.upHistory[1], c.middle.data(), 2 * n, c.fast.data(), c.sums.data());
    }

    void HalfBandOversampler::downsample (int channel, float* output, int n) noexcept
    {
        auto& c = channels[(size_t) channel];
        n = std::clamp (n, 0, maximumBlock);
        downsampleStage (stages[1].down, c.downEven[1], c.downOdd[1], c.fast.data(), 2 * n, c.middle.data());
        downsampleStage (stages[0].down, c.downEven[0], c.downOdd[0], c.middle.data(), n, output);
    }
}
