/*
 * Creates prepared processors, reaches and sets their parameters by ID, renders audio block by
 * block, and runs the JUCE message loop so asynchronous work gets delivered on the test thread.
 * The analysis helpers measure level, pitch from rising zero crossings and the start times of
 * clicks in rendered audio. expectSameTimes compares two such lists of times through gtest.
 */
#include "common/TestHelpers.h"

#include <cmath>

#include <gtest/gtest.h>

namespace test
{
    std::unique_ptr<ZorvaneAudioProcessor> makePreparedProcessor (double sampleRate, int blockSize)
    {
        auto processor = std::make_unique<ZorvaneAudioProcessor>();
        // Rate and block size are set before prepareToPlay so that the processor already reports
        // them while it prepares.
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        return processor;
    }

    juce::RangedAudioParameter& parameter (juce::AudioProcessor& processor, const juce::String& id)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (ranged->getParameterID() == id)
                    return *ranged;

        // Only ranged parameters are searched. An unknown ID throws instead of returning, so the
        // calling test stops with the ID in its message.
        throw std::runtime_error ("no parameter " + id.toStdString());
    }

    void setParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
    {
        auto& p = parameter (processor, id);
        // The plain value is mapped through the parameter's range to 0..1 and then set with host
        // notification, so listeners see it as automation.
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    juce::AudioBuffer<float> render (juce::AudioProcessor& processor, int numSamples, int blockSize,
                                     const juce::MidiBuffer& firstBlockMidi, int numChannels)
    {
        juce::AudioBuffer<float> out (numChannels, numSamples);
        juce::AudioBuffer<float> block (numChannels, blockSize);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            // The last block takes whatever is left: 1000 samples in blocks of 512 give 512, then
            // 488.
            const int n = juce::jmin (blockSize, numSamples - start);
            block.setSize (numChannels, n, false, false, true);
            juce::MidiBuffer midi;
            // MIDI goes only into the block at sample 0, and every later block gets an empty
            // buffer.
            if (start == 0)
                midi = firstBlockMidi;
            processor.processBlock (block, midi);
            for (int ch = 0; ch < numChannels; ++ch)
                out.copyFrom (ch, start, block, ch, 0, n);
        }

        return out;
    }

    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
        return true;
    }
}

namespace test
{
    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        // The condition is tested before each 10 ms slice. A condition that already holds returns
        // at once, and a time-out is declared only after a failed check.
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        return true;
    }

    double rms (const float* data, int numSamples)
    {
        double sum = 0.0;
        for (int i = 0; i < numSamples; ++i)
            sum += (double) data[i] * data[i];
        return numSamples > 0 ? std::sqrt (sum / numSamples) : 0.0;
    }

    double risingCrossingFrequency (const float* data, int numSamples, double sampleRate)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;

        for (int i = 1; i < numSamples; ++i)
        {
            if (data[i - 1] < 0.0f && data[i] >= 0.0f)
            {
                // This interpolates linearly between the two samples: with -0.2 then 0.6 the
                // fraction is 0.2 / 0.8 = 0.25, so the crossing sits a quarter sample past i - 1.
                // The strict and non-strict comparisons keep the divisor non-zero.
                const double t = (i - 1) + data[i - 1] / (double) (data[i - 1] - data[i]);
                if (first < 0.0)
                    first = t;
                last = t;
                ++crossings;
            }
        }

        // The crossings minus one whole periods span last - first samples: 11 crossings 100
        // samples apart at 48 kHz give 10 * 48000 / 1000 = 480 Hz.
        return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
    }

    juce::File writeFile (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }
}

namespace test
{
    std::vector<double> burstStartTimes (const std::vector<float>& samples, double sampleRate, float floor, double quietSeconds)
    {
        const auto quietSamples = (size_t) (quietSeconds * sampleRate);
        std::vector<double> times;
        // Starting the count as if already quiet lets a burst at the very first sample count.
        size_t quiet = quietSamples;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            if (std::abs (samples[i]) > floor)
            {
                if (quiet >= quietSamples)
                    times.push_back ((double) i / sampleRate);
                // Any loud sample restarts the count, so neither a burst's later samples nor a new
                // burst within quietSamples is reported. At 48 kHz with 0.1 s, a new burst needs
                // 4800 quiet samples before it.
                quiet = 0;
            }
            else
            {
                ++quiet;
            }
        }
        return times;
    }

    std::vector<float> parameterValues (juce::AudioProcessor& processor)
    {
        std::vector<float> values;
        // Every parameter is included, ranged or not, as its normalised value.
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
        return values;
    }

    void expectSameTimes (const std::vector<double>& expected, const std::vector<double>& actual, double toleranceSeconds)

    {
        const auto list = [] (const std::vector<double>& times)
        {
            std::string s;
            for (const double t : times)
                s += std::to_string (t) + " ";
            return s;
        };
        // ASSERT_EQ leaves the function when the counts differ, so the per-event checks run only
        // on lists of equal length.
        ASSERT_EQ (actual.size(), expected.size()) << "expected " << list (expected) << "\nactual   " << list (actual);

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], toleranceSeconds) << "event " << i;
    }
}
