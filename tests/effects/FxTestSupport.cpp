/*
 * Shared inputs and measurements for the effects tests. run copies the input and drives a chain
 * over the copy in host-sized slices, asking a SettingsAt callback for each slice's settings by
 * its start sample. render does the same on a freshly prepared chain at the fixed sampleRate and
 * blockSize, and the FxSettings overloads wrap one fixed value in such a callback. The generators
 * make silence, sines, impulses and seeded noise; the measurements read one channel over [start,
 * end).
 */
#include "FxTestSupport.h"

#include "common/TestHelpers.h"

#include <cmath>

namespace fxtest
{
    // Starts from FxSettings defaults and changes only the six on flags, so every other value
    // stays at its default.
    FxSettings allOff()
    {
        FxSettings s;
        s.satOn = s.amOn = s.echoOn = s.springOn = s.wowOn = s.filmOn = false;
        return s;
    }

    FxSettings allOn()
    {
        FxSettings s;
        s.satOn = s.amOn = s.echoOn = s.springOn = s.wowOn = s.filmOn = true;
        return s;
    }

    int samples (double seconds)
    {
        // Truncates: at 48 kHz, samples(0.02) is 960 and samples(0.021) is 1008.
        return static_cast<int> (seconds * sampleRate);
    }

    juce::AudioBuffer<float> run (FxChain& chain, const juce::AudioBuffer<float>& input, const SettingsAt& settingsAt,
                                  int hostBlockSize)
    {
        // The copy is processed in place, so the caller's input stays unchanged for comparisons.
        juce::AudioBuffer<float> out (input);
        const int numSamples = out.getNumSamples();

        for (int start = 0; start < numSamples; start += hostBlockSize)
        {
            // The last slice is shorter: 4000 samples in blocks of 256 give 15 full slices and one
            // of 160.
            const int n = std::min (hostBlockSize, numSamples - start);
            // This buffer refers to out's channel memory from start, so the chain writes straight
            // into out and nothing is copied back.
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), out.getNumChannels(), start, n);
            chain.process (block, settingsAt (start));
        }

        return out;
    }

    juce::AudioBuffer<float> run (FxChain& chain, const juce::AudioBuffer<float>& input, const FxSettings& settings,
                                  int hostBlockSize)
    {
        // The lambda holds its own copy of settings, so it does not depend on the caller's object.
        return run (chain, input, [settings] (int) { return settings; }, hostBlockSize);
    }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const SettingsAt& settingsAt)
    {
        FxChain chain;
        // Each render uses a new chain, so no state carries from one render into another.
        chain.prepare (sampleRate, blockSize);
        return run (chain, input, settingsAt);
    }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const FxSettings& settings)
    {
        return render (input, [settings] (int) { return settings; });
    }

    juce::AudioBuffer<float> silence (int numSamples, int numChannels)
    {
        juce::AudioBuffer<float> b (numChannels, numSamples);
        // Cleared so that every sample starts at zero before anything is written.
        b.clear();
        return b;
    }

    juce::AudioBuffer<float> sine (double frequency, float amplitude, int numSamples, int numChannels)
    {
        auto b = silence (numSamples, numChannels);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));
        return b;
    }

    juce::AudioBuffer<float> impulse (int position, int numSamples, int numChannels)
    {
        auto b = silence (numSamples, numChannels);
        for (int ch = 0; ch < numChannels; ++ch)
            b.setSample (ch, position, 1.0f);
        return b;
    }

    juce::AudioBuffer<float> noise (float amplitude, int numSamples, int numChannels)
    {
        auto b = silence (numSamples, numChannels);
        // The fixed seed gives the same sequence on every call. Each value is written to all
        // channels, so channels match each other and match a mono call of the same length.
        juce::Random random (1234);
        for (int i = 0; i < numSamples; ++i)
        {
            const float v = amplitude * (2.0f * random.nextFloat() - 1.0f);
            for (int ch = 0; ch < numChannels; ++ch)
                b.setSample (ch, i, v);
        }
        return b;
    }

    double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
    {
        return test::rms (buffer.getReadPointer (channel, start), end - start);
    }

    double mean (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
    {
        double sum = 0.0;
        for (int i = start; i < end; ++i)
            sum += buffer.getSample (channel, i);
        // max(1, …) makes an empty range return 0 instead of dividing by zero.
        return sum / std::max (1, end - start);
    }

    float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
    {
        return buffer.getMagnitude (channel, start, end - start);
    }

    int indexOfPeak (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
    {
        int best = start;
        for (int i = start; i < end; ++i)
            if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
                best = i;
        return best;
    }

    double amplitudeAt (const juce::AudioBuffer<float>& buffer, int channel, int start, int end, double frequency)
    {
        double re = 0.0, im = 0.0;
        for (int i = start; i < end; ++i)
        {
            const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * (i - start) / sampleRate;
            re += buffer.getSample (channel, i) * std::cos (phase);
            im += buffer.getSample (channel, i) * std::sin (phase);
        }
        // The factor 2 turns the single-bin sum into a sine amplitude. For example, 0.5 at 1 kHz
        // over 480 samples (10 whole cycles) sums to magnitude 120, and 2 x 120 / 480 = 0.5.
        return 2.0 * std::sqrt (re * re + im * im) / std::max (1, end - start);
    }

    float maxDifference (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB,
                         int start, int end, int delayOfA)
    {
        float worst = 0.0f;
        for (int i = start; i < end; ++i)
            worst = std::max (worst, std::abs (a.getSample (channelA, i + delayOfA) - b.getSample (channelB, i)));
        return worst;
    }
}
