/*
 * Helpers that build a prepared synth processor and drive it with MIDI for the engine tests.
 * makeDryProcessor turns the listed effect switches off, sets masterLevel to 0, applies the
 * caller's parameters, and only then prepares the processor; pureTone builds a parameter list for
 * it. processBlock, send and renderMono all push fresh buffers through the processor's own
 * processBlock, so voice and parameter state carries over from one call to the next on the same
 * processor.
 */
#include "EngineTestSupport.h"

#include <cmath>

#include "common/TestHelpers.h"

namespace enginetest
{
    std::unique_ptr<ZorvaneAudioProcessor> makeDryProcessor (const ParamList& params, double rate)
    {
        auto processor = std::make_unique<ZorvaneAudioProcessor>();

        // Each switch is cleared before the caller's list is applied, so a caller can turn one
        // effect back on by naming it in params.
        for (const char* fx : { "satOn", "amOn", "echoOn", "springOn", "wowOn", "filmOn" })
            test::setParameter (*processor, fx, 0.0f);
        test::setParameter (*processor, "masterLevel", 0.0f);

        // Pairs are set in list order, so a later entry for the same id overrides an earlier one.
        for (const auto& [id, value] : params)
            test::setParameter (*processor, id, value);

        // Both calls get the same rate and blockSize, so no block that the helpers below send is
        // larger than the prepared size.
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
        return processor;
    }

    ParamList pureTone (const ParamList& extra)
    {
        ParamList list { { "vibratoDepth", 0.0f }, { "pitchDrift", 0.0f }, { "thereminTone", 0.0f },
                         { "filterCutoff", 20000.0f }, { "filterResonance", 0.0f } };
        // The extras go after the tone settings, so an extra such as filterCutoff overrides the
        // open-filter value when makeDryProcessor applies the list in order.
        list.insert (list.end(), extra.begin(), extra.end());
        return list;
    }

    juce::MidiMessage noteOn (int note, int velocity)
    {
        // Every helper message goes on MIDI channel 1; the cast picks the byte-velocity overload.
        return juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity));
    }

    juce::MidiMessage noteOff (int note)
    {
        return juce::MidiMessage::noteOff (1, note);
    }

    juce::MidiMessage controller (int number, int value)
    {
        return juce::MidiMessage::controllerEvent (1, number, value);
    }

    juce::AudioBuffer<float> processBlock (ZorvaneAudioProcessor& processor, int numSamples, const std::vector<TimedEvent>& events)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        juce::MidiBuffer midi;
        // Offsets are positions within this one block, so they belong in 0 to numSamples - 1.
        for (const auto& e : events)
            midi.addEvent (e.message, e.sample);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    juce::AudioBuffer<float> send (ZorvaneAudioProcessor& processor, std::initializer_list<juce::MidiMessage> messages)
    {
        std::vector<TimedEvent> events;
        for (const auto& m : messages)
            events.push_back ({ 0, m });
        return processBlock (processor, blockSize, events);
    }

    std::vector<float> renderMono (ZorvaneAudioProcessor& processor, int numSamples)
    {
        std::vector<float> out;
        out.reserve ((size_t) numSamples);

        while ((int) out.size() < numSamples)
        {
            // Whole blocks until the remainder: 600 samples render as 256, 256 and then 88.
            const int n = juce::jmin (blockSize, numSamples - (int) out.size());
            const auto block = processBlock (processor, n);
            // Only channel 0 of each block is kept.
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
        }

        return out;
    }

    double noteToHz (double note)
    {
        // Equal temperament with note 69 at 440 Hz: note 81 gives 880 Hz, note 57 gives 220 Hz,
        // and fractional notes give pitches in between.
        return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
    }
}
