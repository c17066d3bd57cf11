/*
 * Builds a fixed test take, plays any take into an AudioProcessor block by block the way a host
 * would, and measures how far two renders differ. playTake sets each automation point at the start
 * of a block, cutting blocks short so that every point lands on a block start. It gives the take's
 * MIDI at block-relative offsets and collects channel 0. blockCuttings supplies the block-length
 * patterns it is run with.
 */
#include "common/Takes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace test
{
    Take expressiveTake (double sampleRate, bool withControllers)
    {
        // Seconds are rounded to the nearest sample: at 48 kHz, at (1.6) is 76800 and at (0.2) is
        // 9600.
        const auto at = [sampleRate] (double seconds) { return (int) std::lround (seconds * sampleRate); };

        Take take;
        take.length = at (1.6);
        take.midi.push_back ({ 0, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) });
        if (withControllers)
        {
            for (int step = 0; step < 16; ++step)
            {
                // At 48 kHz the bend steps run from sample 2400 to 8235 and end at 8192 + 15 * 500
                // = 15692, inside the 14-bit wheel range. The mod wheel climbs from 0 to 120 and
                // pressure falls from 127 to 7, all before the first note's off at sample 48000.
                take.midi.push_back ({ at (0.05) + step * 389, juce::MidiMessage::pitchWheel (1, 8192 + step * 500) });
                take.midi.push_back ({ at (0.35) + step * 211, juce::MidiMessage::controllerEvent (1, 1, step * 8) });
                take.midi.push_back ({ at (0.55) + step * 157, juce::MidiMessage::channelPressureChange (1, 127 - step * 8) });
            }
        }
        take.midi.push_back ({ at (0.7), juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) });
        take.midi.push_back ({ at (1.0), juce::MidiMessage::noteOff (1, 57) });
        take.midi.push_back ({ at (1.1), juce::MidiMessage::noteOff (1, 64) });
        take.automation = { { at (0.2), "Cutoff", 0.3f }, { at (0.45), "Cutoff", 0.8f }, { at (0.6), "Echo Mix", 0.7f },
                            { at (0.9), "Radio Low Cut", 0.6f } };
        return take;
    }

    std::vector<float> playTake (juce::AudioProcessor& processor, const Take& take, const std::vector<int>& blockLengths,
                                 int maxBlockSize)
    {
        const auto parameterNamed = [&processor] (const juce::String& name) -> juce::AudioProcessorParameter*
        {
            for (auto* parameter : processor.getParameters())
                if (parameter->getName (100) == name)
                    return parameter;
            return nullptr;
        };

        std::vector<float> out;
        juce::AudioBuffer<float> buffer (juce::jmax (2, processor.getTotalNumOutputChannels()), maxBlockSize);
        juce::MidiBuffer midi;
        size_t nextBlock = 0;

        for (int start = 0; start < take.length;)
        {
            // blockLengths needs at least one entry. Its index advances on every block, cut ones
            // included, and no block runs past maxBlockSize (the buffer's capacity) or past the
            // end of the take.
            int length = std::min ({ blockLengths[nextBlock++ % blockLengths.size()], maxBlockSize, take.length - start });
            for (const auto& a : take.automation)
            {
                if (a.sample == start)
                {
                    if (auto* parameter = parameterNamed (a.parameter))
                        parameter->setValueNotifyingHost (a.value);
                    else
                        ADD_FAILURE_AT (__FILE__, __LINE__) << "no parameter " << a.parameter;
                }
                else if (a.sample > start && a.sample < start + length)
                {
                    // With blocks of 512 at 48 kHz, the block starting at 9216 would span the
                    // Cutoff point at 9600. It is cut to 384 samples, so the next block starts at
                    // 9600 and the value is set there before processing.
                    length = a.sample - start;
                }
            }

            midi.clear();
            for (const auto& [sample, message] : take.midi)
                if (sample >= start && sample < start + length)
                    midi.addEvent (message, sample - start);

            // The block shrinks while the allocation for maxBlockSize is kept, and clearing it
            // means the processor hears silence as input.
            buffer.setSize (buffer.getNumChannels(), length, false, false, true);
            buffer.clear();
            processor.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
            start += length;
        }

        return out;
    }

    std::vector<std::vector<int>> blockCuttings()
    {
        juce::Random random (1234);
        std::vector<int> randomLengths;
        for (int i = 0; i < 400; ++i)
            randomLengths.push_back (1 + random.nextInt (700));

        return { { 1 }, { 7 }, { 17 }, { 64 }, { 512 }, { 4096 }, randomLengths };
    }

    Difference differenceBetween (const std::vector<float>& audio, const std::vector<float>& reference)
    {
        Difference d;
        const auto n = std::min (audio.size(), reference.size());
        double differenceEnergy = 0.0, referenceEnergy = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double difference = (double) audio[i] - reference[i];
            d.largest = std::max (d.largest, std::abs (difference));
            differenceEnergy += difference * difference;
            referenceEnergy += (double) reference[i] * reference[i];
        }
        // Both sums cover the same samples, so 10 log10 of the energy ratio equals 20 log10 of the
        // RMS ratio: a difference of 1 % of the reference gives -40 dB. The 1e-30 terms keep the
        // log finite when a sum is zero. Samples beyond the shorter length are ignored.
        d.relativeDb = 10.0 * std::log10 ((differenceEnergy + 1.0e-30) / (referenceEnergy + 1.0e-30));
        return d;
    }
}
