/*
 * Drives a ZorvaneAudioProcessor offline for benchmarking. It sets parameters by plain value,
 * queues MIDI for the next block, and renders stereo blocks while tracking the peak level. measure
 * warms up, throws away that peak, and then has medianRealTimeFactor time repeated short renders.
 * prepare must run before any rendering.
 */
#include "bench/AudioRig.h"

#include <algorithm>
#include <cmath>

namespace bench
{
    namespace
    {
        // Output only: prepare configures no input channels.
        constexpr int numChannels = 2;
        constexpr int midiChannel = 1;

        // A dark voicing: root, fifths, minor thirds and sevenths, octaves. Wide enough that 16
        // notes stay in a playable range around the centre.
        constexpr int chordOffsets[] = { -24, -17, -12, -9, -5, 0, 3, 7, 10, 12, 15, 19, 22, 24, 27, 31 };

        const char* const effectSwitches[] = { "satOn", "amOn", "echoOn", "springOn", "wowOn", "filmOn" };
    }

    AudioRig::AudioRig (double rate, int block)
        : processor (std::make_unique<ZorvaneAudioProcessor>()),
          sampleRate (rate),
          blockSize (block),
          buffer (numChannels, block)
    {
    }

    // Converts the plain value to the normalised range. An unknown ID asserts in debug builds and
    // is otherwise ignored.
    void AudioRig::set (const juce::String& id, float plainValue)
    {
        if (auto* p = processor->getState().getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
        else
            jassertfalse; // the bench names a parameter that does not exist
    }

    void AudioRig::setChoice (const juce::String& id, const juce::String& choiceText)
    {
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor->getState().getParameter (id)))
        {
            // Matches the choice text ignoring case. A missing choice asserts, and in release
            // builds falls back to index 0.
            const int index = choice->choices.indexOf (choiceText, true);
            jassert (index >= 0);
            set (id, (float) juce::jmax (0, index));
        }
        else
        {
            jassertfalse;
        }
    }

    void AudioRig::prepare()
    {
        processor->setPlayConfigDetails (0, numChannels, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    void AudioRig::noteOn (int note, int velocity)
    {
        // Offset 0 places every queued event at the start of the next rendered block.
        pendingMidi.addEvent (juce::MidiMessage::noteOn (midiChannel, note, (juce::uint8) velocity), 0);
    }

    void AudioRig::noteOff (int note)
    {
        pendingMidi.addEvent (juce::MidiMessage::noteOff (midiChannel, note), 0);
    }

    void AudioRig::holdNotes (const std::vector<int>& notes, int velocity)
    {
        for (const int note : notes)
            noteOn (note, velocity);
    }

    double AudioRig::renderBlock()
    {
        // Reuses the existing allocation rather than reallocating.
        buffer.setSize (numChannels, blockSize, false, false, true);

        if (pendingMidi.isEmpty())
        {
            processor->processBlock (buffer, noMidi);
        }
        else
        {
            processor->processBlock (buffer, pendingMidi);
            // Clearing after the block makes each queued note fire only once.
            pendingMidi.clear();
        }

        // A running maximum across blocks until takePeak resets it.
        peak = std::max (peak, buffer.getMagnitude (0, blockSize));
        // Seconds per block. For example, 512 samples at 48000 Hz is about 0.0107 s.
        return (double) blockSize / sampleRate;
    }

    double AudioRig::render (double seconds)
    {
        double rendered = 0.0;
        // Rounds up to whole blocks. With 512 samples at 48000 Hz, 0.05 s renders 5 blocks, which
        // is 0.0533 s.
        while (rendered < seconds)
            rendered += renderBlock();
        return rendered;
    }

    float AudioRig::takePeak() noexcept
    {
        return std::exchange (peak, 0.0f);
    }

    double AudioRig::measure (const RunPlan& plan)
    {
        render (plan.warmUpSeconds);
        takePeak();
        // Steps of about 50 ms keep the clock reads rare next to the work.
        const double stepSeconds = 0.05;
        return medianRealTimeFactor (plan, [this, stepSeconds] { return render (stepSeconds); });
    }

    std::vector<int> heldChord (int centreNote, int numNotes)
    {
        std::vector<int> notes;
        // Takes the first numNotes offsets in table order, clamped to 0 to 127, with at most 16
        // notes. A centre of 60 with 3 notes gives 36, 43 and 48.
        for (const int offset : chordOffsets)
            if ((int) notes.size() < numNotes)
                notes.push_back (juce::jlimit (0, 127, centreNote + offset));
        return notes;
    }

    void setAllEffects (AudioRig& rig, bool on)
    {
        // Applies the same state to each of the six effect switches.
        for (const auto* id : effectSwitches)
            rig.setSwitch (id, on);
    }
}
