#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include <juce_dsp/juce_dsp.h>

#include "common/TestHelpers.h"
#include "engine/Dsp.h"
#include "engine/EngineRecords.h"

namespace sourcetest
{
    inline constexpr int chunkSize = 16; // the voice renders its sources in chunks of this size

    // Parameters, settings and inputs for driving one source directly, at the parameter defaults.
    struct SourceRig
    {
        SmoothedParamSet params {};
        VoiceSettings settings;
        SourceInputs inputs;

        explicit SourceRig (double sampleRate = 48000.0)
        {
            using P = SmoothedParam::Index;
            params[P::vozavivVowel] = 0.3f;
            params[P::vozavivGrit] = 0.5f;
            params[P::vozavivSub] = 0.6f;
            params[P::vozavivDrop] = 5.0f;
            params[P::organ16] = 0.6f;
            params[P::organ8] = 1.0f;
            params[P::organ4] = 0.5f;
            params[P::organ2] = 0.3f;
            params[P::organBrass] = 0.0f;
            params[P::organTremRate] = 6.0f;
            params[P::organTremDepth] = 0.3f;
            params[P::atmoDrone] = 0.6f;
            params[P::atmoWind] = 0.4f;
            params[P::atmoStatic] = 0.15f;
            params[P::atmoGeiger] = 0.3f;
            params[P::atmoGeigerRate] = 4.0f;
            params[P::atmoRadar] = 0.3f;
            params[P::atmoRadarRate] = 0.5f;
            settings.vozavivDropTimeMs = 800.0f;
            settings.geigerFollowsVelocity = false;

            inputs.params = &params;
            inputs.settings = &settings;
            inputs.sampleRate = sampleRate;
            inputs.velocity = 0.8f;
            inputs.sweep = 0.0f;
        }

        SourceRig (const SourceRig&) = delete;
        SourceRig& operator= (const SourceRig&) = delete;

        float& operator[] (SmoothedParam::Index index) { return params[(size_t) index]; }
        float sampleRate() const { return static_cast<float> (inputs.sampleRate); }
        int samples (double seconds) const { return static_cast<int> (seconds * inputs.sampleRate); }

        // Renders at a constant frequency in chunks, calling afterChunk (with the index of the
        // chunk's first sample) after each one; returns the new samples.
        template <typename Source, typename AfterChunk>
        std::vector<float> render (Source& source, float frequency, int numSamples, AfterChunk&& afterChunk)
        {
            std::vector<float> out ((size_t) numSamples);
            float frequencies[chunkSize];
            std::fill (std::begin (frequencies), std::end (frequencies), frequency);

            for (int done = 0; done < numSamples; done += chunkSize)
            {
                const int n = std::min (chunkSize, numSamples - done);
                source.render (frequencies, out.data() + done, n, inputs);
                afterChunk (done);
            }
            return out;
        }

        template <typename Source>
        std::vector<float> render (Source& source, float frequency, int numSamples)
        {
            return render (source, frequency, numSamples, [] (int) {});
        }
    };

    // Seeds a source, whichever generators it has: a second stream (drawn per event) gets a seed
    // of its own made from the first.
    template <typename Source>
    auto seedSource (Source& source, std::uint32_t seed, int) -> decltype (source.seed (seed, seed), void())
    {
        source.seed (seed, seed * 3u + 1u);
    }

    template <typename Source>
    void seedSource (Source& source, std::uint32_t seed, long)
    {
        source.seed (seed);
    }

    // A freshly seeded and started source.
    template <typename Source>
    Source startedSource (std::uint32_t seed = 0x05B05B05u)
    {
        Source source;
        seedSource (source, seed, 0);
        source.start();
        return source;
    }

    // Renders a full bank and a part-filled one of a source that renders voices in SIMD lanes,
    // each voice made by makeVoice (v) and with its own gliding note and velocity, and the same
    // voices one at a time; expects the same samples from both, and voices that sound and differ.
    template <typename Source, typename MakeVoice>
    void expectBanksSoundAsVoicesAlone (SourceRig& rig, MakeVoice&& makeVoice)
    {
        constexpr int numVoices = Source::bankSize + 3;
        std::vector<Source> banked, alone;
        std::vector<float> notes, velocities;
        for (int v = 0; v < numVoices; ++v)
        {
            banked.push_back (makeVoice (v));
            notes.push_back (55.0f * std::pow (1.26f, (float) v));
            velocities.push_back (0.1f + 0.08f * (float) v);
        }
        alone = banked;

        const int numSamples = rig.samples (1.0) + 7; // the last chunk a short one
        std::vector<std::vector<float>> bankOut ((size_t) numVoices, std::vector<float> ((size_t) numSamples));
        auto aloneOut = bankOut;

        for (int done = 0; done < numSamples; done += chunkSize)
        {
            // Every chunk a control cell of its own, as each call of a voice rendered alone is.
            const int n = std::min (chunkSize, numSamples - done);
            const ControlCell cell { static_cast<std::uint32_t> (done / chunkSize + 1), n };
            const ControlCell cells[Source::bankSize] { cell, cell, cell, cell, cell, cell, cell, cell };
            float frequencies[numVoices][chunkSize];
            for (int v = 0; v < numVoices; ++v)
                for (int i = 0; i < chunkSize; ++i)
                    frequencies[v][i] = notes[(size_t) v] * (1.0f + 0.0001f * (float) ((done + i) % 1600));

            for (int first = 0; first < numVoices; first += Source::bankSize)
            {
                const int count = std::min (Source::bankSize, numVoices - first);
                Source* sources[Source::bankSize];
                const float* laneFrequencies[Source::bankSize];
                float* outs[Source::bankSize];
                for (int k = 0; k < count; ++k)
                {
                    const auto v = (size_t) (first + k);
                    sources[k] = &banked[v];
                    laneFrequencies[k] = frequencies[v];
                    outs[k] = bankOut[v].data() + done;
                }
                Source::renderBank (sources, laneFrequencies, outs, velocities.data() + first, cells, count, n, rig.inputs);

            }

            for (size_t v = 0; v < (size_t) numVoices; ++v)
            {
                rig.inputs.velocity = velocities[v];
                alone[v].render (frequencies[v], aloneOut[v].data() + done, n, rig.inputs);
            }
        }

        for (size_t v = 0; v < (size_t) numVoices; ++v)
        {
            EXPECT_EQ (bankOut[v], aloneOut[v]) << "voice " << v;
            EXPECT_GT (test::rms (bankOut[v].data(), numSamples), 0.01) << "voice " << v;
        }
        EXPECT_NE (bankOut[0], bankOut[1]);
    }

    // The same, each voice with a generator seed of its own.
    template <typename Source>
    void expectBanksSoundAsVoicesAlone (SourceRig& rig)
    {
        expectBanksSoundAsVoicesAlone<Source> (rig, [] (int v) { return startedSource<Source> (0x07F6E5D4u + 977u * (std::uint32_t) v); });
    }

    // The cutoff a state-variable filter is tuned to, read back from its coefficient.
    inline float tunedCutoffHz (const dsp::Svf& filter, float sampleRate)
    {
        return std::atan (filter.g) * sampleRate / dsp::pi;
    }

    // Amplitude of the component at frequency hz (best-fitting sine and cosine).
    inline double amplitudeAt (const std::vector<float>& x, double hz, double sampleRate, size_t from = 0)
    {
        std::complex<double> sum;
        for (size_t i = from; i < x.size(); ++i)
            sum += static_cast<double> (x[i]) * std::polar (1.0, -2.0 * 3.14159265358979323846 * hz * static_cast<double> (i - from) / sampleRate);
        return 2.0 * std::abs (sum) / static_cast<double> (x.size() - from);
    }

    inline double rms (const std::vector<float>& x, size_t from = 0, size_t to = 0)
    {
        to = to == 0 ? x.size() : to;
        return test::rms (x.data() + from, static_cast<int> (to - from));
    }

    // Peak magnitude of each consecutive window of the given length.
    inline std::vector<float> windowPeaks (const std::vector<float>& x, size_t window)
    {
        std::vector<float> peaks;
        for (size_t start = 0; start + window <= x.size(); start += window)
        {
            float peak = 0.0f;
            for (size_t i = start; i < start + window; ++i)
                peak = std::max (peak, std::abs (x[i]));
            peaks.push_back (peak);
        }
        return peaks;
    }

    // Frequency (Hz) an oscillator ran at over one chunk, from its phase before and after.
    inline float chunkFrequency (float phaseBefore, float phaseAfter, float sampleRate)
    {
        float advance = phaseAfter - phaseBefore;
        if (advance < 0.0f)
            advance += 1.0f;
        return advance * sampleRate / static_cast<float> (chunkSize);
    }

    // Average power spectrum of x (Hann-windowed frames); bin width sampleRate / 4096.
    inline std::vector<double> powerSpectrum (const std::vector<float>& x)
    {
        constexpr int order = 12;
        constexpr size_t size = 1u << order;
        juce::dsp::FFT fft (order);
        juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);

        std::vector<double> power (size / 2, 0.0);
        std::vector<float> frame (size * 2);
        for (size_t start = 0; start + size <= x.size(); start += size / 2)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            std::copy (x.begin() + (long) start, x.begin() + (long) (start + size), frame.begin());
            window.multiplyWithWindowingTable (frame.data(), size);
            fft.performFrequencyOnlyForwardTransform (frame.data());
            for (size_t b = 0; b < power.size(); ++b)
                power[b] += static_cast<double> (frame[b]) * frame[b];
        }
        return power;
    }

    inline double bandPower (const std::vector<double>& spectrum, double sampleRate, double lowHz, double highHz)
    {
        const double binHz = sampleRate / static_cast<double> (spectrum.size() * 2);
        double sum = 0.0;
        for (auto b = (size_t) std::ceil (lowHz / binHz); b <= (size_t) (highHz / binHz); ++b)
            sum += spectrum[b];
        return sum;
    }

    inline float semitonesBetween (float from, float to)
    {
        return 12.0f * std::log2 (to / from);
    }
}
