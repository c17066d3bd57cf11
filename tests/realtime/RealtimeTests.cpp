// The audio callback under real-time rules, across every factory preset, with MIDI, automation,
// editor notes and program changes arriving as a host and a player deliver them. Built with
// clang's real-time sanitizer, any allocation, lock or system call inside the callback stops the
// program; in every build an allocation counter around the callback must stay at zero.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "common/AllocationCounter.h"
#include "common/HostChecks.h"
#include "common/TestHelpers.h"

#if defined(__has_feature)
 #if __has_feature(realtime_sanitizer)
  #define ZORVANE_NONBLOCKING [[clang::nonblocking]]
 #endif
#endif
#ifndef ZORVANE_NONBLOCKING
 #define ZORVANE_NONBLOCKING
#endif

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int maximumBlockSize = 512;

    // What a host calls on its audio thread, fenced as real-time code.
    void audioCallback (juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) ZORVANE_NONBLOCKING
    {
        p.processBlock (buffer, midi);
    }

    void programChangeFromAudioThread (juce::AudioProcessor& p, int program) ZORVANE_NONBLOCKING
    {
        p.setCurrentProgram (program);
    }

    // Blocks of changing size, as hosts that split blocks at automation points deliver them.
    struct AudioThreadResult
    {
        std::size_t allocations = 0;
        bool finite = true;
        int blocks = 0;
    };

    class RealtimeCallback : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            processor = test::makePreparedProcessor (sampleRate, maximumBlockSize);
            for (auto* p : processor->getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                    parameters.add (ranged);
        }

        // Plays numBlocks blocks on a thread of its own; between blocks the host automates a few
        // parameters, as a host applies automation on its audio thread.
        AudioThreadResult play (int numBlocks, juce::int64 seed, const std::function<void (int)>& beforeBlock = {})
        {
            AudioThreadResult result;

            std::thread audio ([&]
            {
                juce::Random random (seed);
                juce::AudioBuffer<float> buffer (2, maximumBlockSize);
                juce::MidiBuffer midi;
                midi.ensureSize (2048);

                for (int block = 0; block < numBlocks; ++block)
                {
                    const int n = 1 + random.nextInt (maximumBlockSize);
                    buffer.setSize (2, n, false, false, true);
                    midi.clear();
                    test::addRandomMidi (random, midi, n);

                    for (int k = random.nextInt (3); --k >= 0;)
                        parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

                    {
                        // What the host does on its audio thread before the block counts too.
                        test::ScopedAllocationCounter counter;
                        if (beforeBlock)
                            beforeBlock (block);
                        audioCallback (*processor, buffer, midi);
                        result.allocations += counter.count();
                    }

                    result.finite = result.finite && test::allFinite (buffer);
                    ++result.blocks;
                }
            });

            audio.join();
            return result;
        }

        std::unique_ptr<ZorvaneAudioProcessor> processor;
        juce::Array<juce::RangedAudioParameter*> parameters;
    };
}

TEST_F (RealtimeCallback, everyFactoryPresetPlaysWithinRealtimeRules)
{
    auto& manager = processor->getPresetManager();
    ASSERT_GT (manager.getNumFactoryPresets(), 0);

    for (int preset = 0; preset < manager.getNumFactoryPresets(); ++preset)
    {
        manager.loadPreset (preset);
        const auto result = play (150, 1000 + preset);
        EXPECT_EQ (result.allocations, 0u) << manager.getPresets()[(size_t) preset].name;
        EXPECT_TRUE (result.finite) << manager.getPresets()[(size_t) preset].name;
    }
}

TEST_F (RealtimeCallback, editorNotesArriveWhileTheCallbackRuns)
{
    std::atomic<bool> done { false };
    const auto result = [&]
    {
        std::thread player ([&]
        {
            // The editor's keyboard posts from the message thread; this stands in for it.
            for (int i = 0; ! done; ++i)
            {
                const auto note = 48 + i % 24;
                processor->postUiMidi (i % 2 == 0 ? juce::MidiMessage::noteOn (1, note, 0.8f) : juce::MidiMessage::noteOff (1, note));
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });
        const auto r = play (2000, 77);
        done = true;
        player.join();
        return r;
    }();

    EXPECT_EQ (result.allocations, 0u);
    EXPECT_TRUE (result.finite);
}

TEST_F (RealtimeCallback, programChangesFromTheAudioThreadStayRealtimeSafeAndLoadTheLastOne)
{
    auto& manager = processor->getPresetManager();
    const int numPrograms = processor->getNumPrograms();
    const int last = numPrograms - 1;

    // Every block asks for a program; the last request names the last program.
    const auto result = play (300, 99, [&] (int block)
    {
        programChangeFromAudioThread (*processor, block == 299 ? last : block % numPrograms);
    });
    EXPECT_EQ (result.allocations, 0u);

    // The message thread loads the last request: the current program and every parameter show it.
    const auto& preset = manager.getPresets()[(size_t) last];
    auto parametersShowIt = [&]
    {
        for (auto* p : parameters)
            if (std::abs (p->getValue() - manager.targetValueFor (preset, *p)) > 1.0e-6f)
                return false;
        return true;
    };

    EXPECT_TRUE (test::pumpUntil ([&] { return manager.getCurrentIndex() == last && parametersShowIt(); }));
}

TEST_F (RealtimeCallback, tuningsLoadedWhileTheCallbackRunsArriveWithoutLocks)
{
    // MPE notes in a loaded tuning, while another thread (standing in for the message thread)
    // loads one scale after another.
    test::setParameter (*processor, "mpe", 1.0f);
    test::setParameter (*processor, "tuning", (float) tuning::loadedChoice);
    parameters.removeIf ([] (auto* p) { return p->getParameterID() == "tuning"; });

    std::atomic<bool> done { false };
    int loads = 0;
    std::thread loader ([&]
    {
        for (int steps = 5; ! done; steps = steps % 40 + 5, ++loads)
        {
            juce::String text ("Equal\n" + juce::String (steps) + "\n");
            for (int k = 1; k <= steps; ++k)
                text << juce::String (1200.0 * k / steps, 4) << "\n";
            auto description = std::make_unique<juce::DynamicObject>();
            description->setProperty ("name", "equal");
            description->setProperty ("scl", text);
            ASSERT_TRUE (TuningStore::install (processor->getState().state, juce::var (description.release())).wasOk());
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });
    const auto result = play (1500, 2026);
    done = true;
    loader.join();

    EXPECT_GT (loads, 10);
    EXPECT_EQ (result.allocations, 0u);
    EXPECT_TRUE (result.finite);
}
