/*
 * Test helpers for checking a processor's output and feeding it input. OutputCheck::scan adds the
 * samples of one buffer to running totals: samples that are not finite, denormal samples, and the
 * peak of the remaining ones. operator<< prints those totals. addRandomMidi fills a block with a
 * random number of mixed channel messages at random positions, drawn from a juce::Random that the
 * caller supplies.
 */
#include "common/HostChecks.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace test
{
    namespace
    {
        bool isDenormal (float x) noexcept
        {
            // Zero is excluded. A denormal is any other value smaller in magnitude than the
            // smallest normal float.
            return x != 0.0f && std::abs (x) < std::numeric_limits<float>::min();
        }
    }

    void OutputCheck::scan (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* data = buffer.getReadPointer (ch);
            for (int i = 0; i < numSamples; ++i)
            {
                const float x = data[i];
                // NaN and infinity are checked first. Like denormals, they are tallied but never
                // counted toward the peak.
                if (! std::isfinite (x))
                    ++nonFinite;
                else if (isDenormal (x))
                    ++denormals;
                else
                    peak = juce::jmax (peak, std::abs (x));
            }
        }
        // The product is taken in 64 bits, so long runs of many channels do not overflow. Totals
        // add up over repeated calls.
        samples += (std::int64_t) numSamples * numChannels;
    }

    std::ostream& operator<< (std::ostream& os, const OutputCheck& c)
    {
        return os << c.samples << " samples, " << c.nonFinite << " not finite, " << c.denormals
                  << " denormal, peak " << c.peak;
    }

    void addRandomMidi (juce::Random& random, juce::MidiBuffer& midi, int blockSize, int maxEvents)
    {
        // Between 0 and maxEvents events, both ends included.
        const int count = random.nextInt (maxEvents + 1);

        for (int e = 0; e < count; ++e)
        {
            const int channel = 1 + random.nextInt (16);
            const int position = random.nextInt (blockSize);
            // Notes run from 24 to 107, and positions from 0 to blockSize - 1, so blockSize must
            // be positive.
            const int note = 24 + random.nextInt (84);

            switch (random.nextInt (10))
            {
                case 0: case 1: case 2:
                    // Out of ten cases, note-ons come three times, note-offs twice and every other
                    // message once. The velocity is 1 to 127 and never 0, so a note-on is never
                    // read as a note-off.
                    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random.nextInt (127))), position);
                    break;
                case 3: case 4:
                    midi.addEvent (juce::MidiMessage::noteOff (channel, note), position);
                    break;
                case 5:
                    // Covers the full 14-bit pitch-wheel range, 0 to 16383.
                    midi.addEvent (juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)), position);
                    break;
                case 6:
                    midi.addEvent (juce::MidiMessage::controllerEvent (channel, random.nextBool() ? 1 : 64, random.nextInt (128)), position);
                    break;
                case 7:
                    midi.addEvent (juce::MidiMessage::channelPressureChange (channel, random.nextInt (128)), position);
                    break;
                case 8:
                    midi.addEvent (juce::MidiMessage::aftertouchChange (channel, note, random.nextInt (128)), position);
                    break;
                default:
                    midi.addEvent (juce::MidiMessage::programChange (channel, random.nextInt (128)), position);
                    break;
            }
        }
    }
}
