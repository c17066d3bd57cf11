// The synth sleeps through silence and wakes as if it had never slept: every factory preset plays
// its phrase, falls quiet, sleeps (all but those with film aging on, which hisses and hums on
// silence), and plays the phrase again from the middle of a block; the whole render matches one
// made with sleeping turned off, sample by sample, to within the quiet floor.
#include <gtest/gtest.h>

#include "effects/FxHelpers.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetPhrases.h"

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    constexpr double longestTailSeconds = 30.0;

    constexpr int wakeOffsetInBlock = 101; // the second phrase starts inside a block
    constexpr float allowedDifference = fx::quietFloor;

    int numFactoryPresets()
    {
        int count = 0;
        while (phrases::forFactoryPreset (count) != nullptr)
            ++count;
        return count;
    }

    // Two processors, one that may sleep and one that may not, played in lockstep.
    struct SleepRig
    {
        explicit SleepRig (int program)
        {
            awake.setSleepAllowed (false);
            for (auto* p : { &awake, &sleeper })
            {
                p->setCurrentProgram (program);
                p->prepareToPlay (sampleRate, blockSize);
            }
        }

        // Renders one block into both, with these MIDI events; returns the largest difference.
        float block (const juce::MidiBuffer& events)
        {
            float largest = 0.0f;
            juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
            juce::MidiBuffer midiA (events), midiB (events);
            awake.processBlock (a, midiA);
            sleeper.processBlock (b, midiB);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
                    loudestAwake = std::max (loudestAwake, std::abs (a.getSample (ch, i)));
                }
            ++blocksRendered;
            return largest;
        }

        ZorvaneAudioProcessor awake, sleeper;
        int blocksRendered = 0;
        float loudestAwake = 0.0f;
    };

    // The phrase's MIDI as (sample, message) pairs from a starting sample.
    std::vector<std::pair<int, juce::MidiMessage>> phraseEvents (int program, int startSample)
    {
        std::vector<std::pair<int, juce::MidiMessage>> events;
        const auto sequence = phrases::toSequence (*phrases::forFactoryPreset (program));
        for (const auto* holder : sequence)
            events.emplace_back (startSample + (int) std::lround (holder->message.getTimeStamp() * sampleRate), holder->message);
        return events;
    }

    juce::MidiBuffer eventsInBlock (const std::vector<std::pair<int, juce::MidiMessage>>& events, int blockStart)
    {
        juce::MidiBuffer buffer;
        for (const auto& [sample, message] : events)
            if (sample >= blockStart && sample < blockStart + blockSize)
                buffer.addEvent (message, sample - blockStart);
        return buffer;
    }

    bool hasFilmAging (juce::AudioProcessor& processor)
    {
        auto* p = dynamic_cast<ZorvaneAudioProcessor&> (processor).getState().getRawParameterValue ("filmOn");
        return p->load() > 0.5f;
    }
}

class FactorySleep : public ::testing::TestWithParam<int>
{
};

TEST_P (FactorySleep, sleepsAfterItsTailAndWakesAsIfAwake)
{
    const int program = GetParam();
    SleepRig rig (program);
    const bool film = hasFilmAging (rig.awake);

    // The phrase, then blocks until the sleeper sleeps (or the longest tail has passed).
    const auto first = phraseEvents (program, 0);
    const int firstEnd = first.back().first;
    float largest = 0.0f;
    int lastLoudBlock = 0;
    int sleptAtBlock = -1;
    const int lastBlock = (int) (longestTailSeconds * sampleRate) / blockSize;
    for (int b = 0; b <= lastBlock && sleptAtBlock < 0; ++b)
    {
        rig.loudestAwake = 0.0f;
        largest = std::max (largest, rig.block (eventsInBlock (first, b * blockSize)));
        if (rig.loudestAwake > fx::quietFloor)
            lastLoudBlock = b;
        if (rig.sleeper.isAsleep() && b * blockSize > firstEnd)
            sleptAtBlock = b;
    }

    if (film)


    {
        EXPECT_LT (sleptAtBlock, 0) << "film aging sounds on silence; the synth must stay awake";
    }
    else
    {
        ASSERT_GE (sleptAtBlock, 0) << "never slept";
        // Asleep within a second of the last block an awake synth made anything audible.
        EXPECT_LE ((sleptAtBlock - lastLoudBlock) * blockSize, (int) sampleRate);
    }

    // A second of sleep, then the phrase again from inside a block, and its tail.
    const int secondStart = (rig.blocksRendered + (int) sampleRate / blockSize) * blockSize + wakeOffsetInBlock;
    const auto second = phraseEvents (program, secondStart);
    const int end = second.back().first + (int) (phrases::forFactoryPreset (program)->tailSeconds * sampleRate);
    for (int start = rig.blocksRendered * blockSize; start < end; start += blockSize)
        largest = std::max (largest, rig.block (eventsInBlock (second, start)));

    EXPECT_LE (largest, allowedDifference);

}

INSTANTIATE_TEST_SUITE_P (Presets, FactorySleep, ::testing::Range (0, numFactoryPresets()),
                          [] (const auto& info) { return "program" + std::to_string (info.param); });

// What wakes the synth: a note from the host or the editor, a changed parameter, the bypass, a
// new tempo (which a synced echo follows).
TEST (Sleep, wakesForNotesParametersAndTheBypass)
{
    struct HostTempo final : juce::AudioPlayHead
    {
        double bpm = 120.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            return info;
        }
    } playHead;

    ZorvaneAudioProcessor processor;
    processor.setPlayHead (&playHead);
    // A synced echo, silent while nothing plays into it: a new tempo sets its tape moving.
    processor.getState().getParameter ("echoOn")->setValueNotifyingHost (1.0f);
    processor.getState().getParameter ("echoSync")->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer none;

    const auto sleepNow = [&]
    {
        for (int b = 0; b < 4000 && ! processor.isAsleep(); ++b)
            processor.processBlock (buffer, none);
        ASSERT_TRUE (processor.isAsleep());
        processor.processBlock (buffer, none);
        ASSERT_TRUE (processor.isAsleep());
    };

    const std::vector<std::pair<const char*, std::function<void()>>> wakers {
        { "a host note", [&] { juce::MidiBuffer m; m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 200); processor.processBlock (buffer, m); } },
        { "an editor note", [&] { processor.postUiMidi (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100)); processor.processBlock (buffer, none); } },
        { "a controller", [&] { juce::MidiBuffer m; m.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 0); processor.processBlock (buffer, m); } },
        { "a parameter", [&] { processor.getState().getParameter ("filterCutoff")->setValueNotifyingHost (0.3f); processor.processBlock (buffer, none); } },
        { "the bypass", [&] { processor.processBlockBypassed (buffer, none); } },
        { "a new tempo", [&] { playHead.bpm += 30.0; processor.processBlock (buffer, none); } },
    };

    for (const auto& [name, wake] : wakers)
    {
        SCOPED_TRACE (name);
        sleepNow();
        wake();
        EXPECT_FALSE (processor.isAsleep());
        // Notes end so the next round can sleep again.
        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        processor.processBlock (buffer, off);
    }

    // A host's clock is no reason to wake.
    sleepNow();
    juce::MidiBuffer clock;
    clock.addEvent (juce::MidiMessage::midiClock(), 10);
    processor.processBlock (buffer, clock);
    EXPECT_TRUE (processor.isAsleep());
    processor.setPlayHead (nullptr);
}
