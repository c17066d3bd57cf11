// What careless hosts and busy sessions do to a plug-in: parameters written from several threads
// at once, program changes from the audio thread, random values and MIDI, damaged saved states.
#include <gtest/gtest.h>

#include <thread>

#include "HostSupport.h"
#include "common/TestHelpers.h"
#include "plugin/PluginProcessor.h"

namespace
{
    bool isVst3 (const std::string& format) { return format == "VST3"; }

    // The width of a parameter's plain range, used to scale tolerances so that one check fits
    // parameters of any range.
    float spanOf (const juce::RangedAudioParameter& p)
    {
        return p.getNormalisableRange().end - p.getNormalisableRange().start;
    }

    // Every parameter is saved, with a value inside its range. (A damaged block may leave a PARAM
    // child with an unknown id behind; those are carried along and ignored.)
    void expectSavedValuesInRange (const std::string& format, juce::AudioPluginInstance& plugin, juce::AudioProcessor& reference)
    {
        // The plug-in's saved values keyed by parameter ID. The reference processor supplies the
        // IDs and ranges to check against, so a parameter the plug-in does not save fails the
        // ASSERT and ends this call.
        const auto saved = host::savedParameterValues (format, plugin);

        for (auto* p : reference.getParameters())
        {
            auto& own = *dynamic_cast<juce::RangedAudioParameter*> (p);
            const auto found = saved.find (own.getParameterID());
            ASSERT_NE (found, saved.end()) << own.getParameterID() << " is missing";

            // At the parameter's own precision: a value saved at the end of a range reads back as
            // that end in float, though its decimal text may lie a hair outside it in double.
            const auto& range = own.getNormalisableRange();
            const auto value = (float) found->second;
            EXPECT_TRUE (std::isfinite (found->second)) << own.getParameterID();
            EXPECT_GE (value, range.start) << own.getParameterID();
            EXPECT_LE (value, range.end) << own.getParameterID();
        }
    }

    // Strikes a four-note chord at velocity 120 in the first block only, clearing the buffer
    // before each block, and scans both channels of every block into one check.
    host::OutputCheck playChord (juce::AudioPluginInstance& plugin, int numBlocks)
    {
        juce::AudioBuffer<float> buffer (2, host::defaultBlockSize);
        host::OutputCheck check;

        for (int block = 0; block < numBlocks; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                for (int note : { 40, 47, 52, 56 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 120), 0);
            buffer.clear();
            plugin.processBlock (buffer, midi);
            check.scan (buffer, 2, host::defaultBlockSize);
        }

        return check;
    }

    juce::MemoryBlock blockOf (const juce::String& xml)
    {
        juce::MemoryBlock block;
        // Text that parses as XML is wrapped with the header that copyXmlToBinary writes. Text
        // that does not parse goes in as its raw UTF-8 bytes, with no header.
        if (auto parsed = juce::parseXML (xml))
            juce::AudioProcessor::copyXmlToBinary (*parsed, block);
        else
            block.replaceAll (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
        return block;
    }

    // Saved states a damaged disk, an old session or a hostile file could hand over.
    std::vector<std::pair<std::string, juce::MemoryBlock>> malformedStates (const juce::MemoryBlock& good)
    {
        std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
        // A fixed seed, so the noise lengths, noise bytes and flipped bits are the same on every
        // run and a failing case can be found again by its name.
        juce::Random random (2024);

        cases.push_back ({ "empty", {} });
        cases.push_back ({ "one byte", juce::MemoryBlock (1, true) });
        // The first 8 bytes of a valid state: its header with no text after it. This needs the
        // good block to be longer than 8 bytes, which the test asserts.
        cases.push_back ({ "header only", juce::MemoryBlock (good.getData(), 8) });

        // jmin stops the 16 and 1000 cases from reading past a good block shorter than that.
        for (const size_t size : { size_t (16), size_t (1000), good.getSize() / 2 })
            cases.push_back ({ "truncated to " + std::to_string (size), juce::MemoryBlock (good.getData(), juce::jmin (size, good.getSize())) });

        {
            juce::MemoryBlock huge = good; // declares far more text than there is
            // Byte 7 is the top byte of the little-endian 32-bit length that follows the 4-byte
            // tag. Setting it to 0x7f makes the declared length at least 0x7f000000, about 2.1
            // billion bytes.
            static_cast<juce::uint8*> (huge.getData())[7] = 0x7f;
            cases.push_back ({ "length beyond the end", huge });
        }

        for (int i = 0; i < 24; ++i)
        {
            // Between 1 and 4000 random bytes each: nextInt (4000) gives 0 to 3999, hence the 1 +.
            juce::MemoryBlock noise ((size_t) (1 + random.nextInt (4000)));
            random.fillBitsRandomly (noise.getData(), noise.getSize());
            cases.push_back ({ "noise " + std::to_string (i), noise });
        }

        for (int i = 0; i < 48; ++i)
        {
            juce::MemoryBlock flipped = good;
            // The number of flips grows with the case: 1 + i / 8 gives one flip for cases 0 to 7
            // and six for cases 40 to 47. Each flip toggles one random bit of one random byte, and
            // the same byte may be hit twice.
            for (int k = 0; k < 1 + i / 8; ++k)
            {
                auto* bytes = static_cast<juce::uint8*> (flipped.getData());
                bytes[random.nextInt ((int) flipped.getSize())] ^= (juce::uint8) (1 << random.nextInt (8));
            }
            cases.push_back ({ "bit flips " + std::to_string (i), flipped });
        }

        cases.push_back ({ "other root", blockOf ("<SomethingElse><PARAM id=\"masterLevel\" value=\"6\"/></SomethingElse>") });
        // Well-formed XML under the synth's root, carrying values that cannot be used: nan and
        // both infinities, ±1e39 (beyond float's range), text and empty values, 99 for voiceMode,
        // an unknown ID, a PARAM with no id, a repeated filterResonance, and two UI elements, one
        // with nonsense attributes.
        cases.push_back ({ "unusable values", blockOf ("<ZorvaneRideraz presetName=\"\" presetIsUser=\"1\">"
                                                       "<PARAM id=\"masterLevel\" value=\"nan\"/><PARAM id=\"filterCutoff\" value=\"nan\"/>"
                                                       "<PARAM id=\"filterResonance\" value=\"nan\"/><PARAM id=\"vibratoDepth\" value=\"inf\"/>"
                                                       "<PARAM id=\"filterResonance\" value=\"-inf\"/><PARAM id=\"morph\" value=\"1e39\"/>"
                                                       "<PARAM id=\"echoFeedback\" value=\"-1e39\"/><PARAM id=\"glideTime\" value=\"abc\"/>"
                                                       "<PARAM id=\"polyphony\" value=\"\"/><PARAM id=\"voiceMode\" value=\"99\"/>"
                                                       "<PARAM id=\"noSuchParameter\" value=\"1\"/><PARAM value=\"3\"/>"
                                                       "<UI editorWidth=\"-5\" animation=\"maybe\"/><UI/></ZorvaneRideraz>") });
        // Five thousand levels of nested elements inside the synth's root element.
        cases.push_back ({ "deep nesting", blockOf ("<ZorvaneRideraz>" + juce::String::repeatedString ("<a>", 5000)
                                                    + juce::String::repeatedString ("</a>", 5000) + "</ZorvaneRideraz>") });
        // This does not parse, so blockOf passes the bytes through unwrapped.
        cases.push_back ({ "not xml", blockOf ("VC2!this is no xml at all") });

        return cases;
    }
}

// Each test loads the plug-in in the format given as the parameter and prepares it before the body
// runs. A failed load fails SetUp, and then the body does not run.
class HostStress : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        plugin = host::load (GetParam());
        ASSERT_NE (plugin.instance, nullptr) << GetParam() << ": " << plugin.error;
        host::prepare (*plugin.instance, host::defaultSampleRate, host::defaultBlockSize);
    }

    juce::AudioPluginInstance& instance() { return *plugin.instance; }

    host::LoadedPlugin plugin;
    // An in-process instance of the synth that is never played. It supplies parameter IDs, ranges
    // and presets to compare against what the hosted plug-in saves.
    ZorvaneAudioProcessor reference;
};

TEST_P (HostStress, parametersSetFromTwoThreadsWhileAudioRuns)
{
    auto& p = instance();
    const auto params = host::synthParameters (p);
    juce::Random midiRandom (5);

    host::AudioThread audio (p, host::defaultBlockSize, [&] (int, juce::MidiBuffer& midi)
    {
        host::addRandomMidi (midiRandom, midi, host::defaultBlockSize);
    });

    // Each writer has its own seed, so the two threads write different sequences of parameters and
    // values while the audio thread keeps processing.
    auto writer = [&params] (juce::int64 seed)
    {
        juce::Random random (seed);
        for (int i = 0; i < 20000; ++i)
            params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());
    };

    std::thread first (writer, 1), second (writer, 2);
    first.join();
    second.join();
    // Both writers have finished by now; audio keeps running for another 100 ms while messages are
    // pumped, and only then stops.
    test::pumpMessages (100);
    audio.stop();

    EXPECT_GT (audio.blocksProcessed(), 0);
    EXPECT_TRUE (audio.output().clean()) << audio.output();

    // Still wired up: a value set afterwards is what the plug-in saves.
    auto* cutoff = host::findByName (params, "Cutoff");
    ASSERT_NE (cutoff, nullptr);
    cutoff->setValueNotifyingHost (0.25f);
    playChord (p, 2);
    auto* own = host::ownParameterNamed (reference, "Cutoff");
    // For VST3 the expected value is the parameter's own plain value for a normalised 0.25,
    // through its mapping. For the other format the saved value is expected to be linear across
    // the range, so a range of 0 to 100 would give 25 whatever the mapping.
    const auto expected = isVst3 (GetParam()) ? own->convertFrom0to1 (0.25f)
                                              : own->getNormalisableRange().start + 0.25f * spanOf (*own);
    EXPECT_NEAR (host::savedParameterValues (GetParam(), p).at ("filterCutoff"), expected, 0.01);
}

TEST_P (HostStress, programChangesFromTheAudioThreadEndOnTheLastOne)
{
    auto& p = instance();
    const int numPrograms = p.getNumPrograms();
    if (! isVst3 (GetParam()))
        GTEST_SKIP() << "JUCE's LV2 hosting applies presets on the message thread only";
    if (numPrograms < 2)
        GTEST_SKIP() << "the VST3 wrapper lists programs only when there are several";

    const int last = numPrograms - 1;
    // Written by the audio-thread callback and read by the pump loop on the message thread, hence
    // atomic. -1 means the final switch has not been requested yet.
    std::atomic<int> requested { -1 };

    {
        host::AudioThread audio (p, host::defaultBlockSize, [&] (int block, juce::MidiBuffer& midi)
        {
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            if (block < 200)
            {
                // Blocks 0 to 198 cycle through every program in turn, and block 199 switches to
                // the last one, so that is the final change.
                p.setCurrentProgram (block == 199 ? last : block % numPrograms);
                if (block == 199)
                    requested = last;
            }
        });

        // The message thread keeps running, as in a host, while the audio thread switches.
        ASSERT_TRUE (test::pumpUntil ([&] { return requested == last && audio.blocksProcessed() > 210; }, 10000));
        audio.stop();
        EXPECT_TRUE (audio.output().clean()) << audio.output();
    }

    // The plug-in ends on the last program: what it saves is that preset's sound.
    const auto& manager = reference.getPresetManager();
    // The program index is used as an index into the reference's preset list, so the last program
    // is matched with the last listed preset.
    const auto& preset = manager.getPresets()[(size_t) last];
    auto savesThePreset = [&]
    {
        playChord (p, 1);
        const auto saved = host::savedParameterValues (GetParam(), p);
        for (auto* param : reference.getParameters())
        {
            auto& own = *dynamic_cast<juce::RangedAudioParameter*> (param);
            const float expected = own.convertFrom0to1 (manager.targetValueFor (preset, own));
            const auto found = saved.find (own.getParameterID());
            // Each saved value must lie within 1e-5 of the parameter's span from the preset's
            // target, converted from normalised to plain units. A missing ID also counts as not
            // yet matching, so pumpUntil keeps trying.
            if (found == saved.end() || std::abs (found->second - expected) > 1.0e-5 * spanOf (own))
                return false;
        }
        return true;
    };

    // Polled with messages pumped between tries; each try plays one chord block before reading the
    // saved values.
    EXPECT_TRUE (test::pumpUntil ([&] { return p.getCurrentProgram() == last && savesThePreset(); }));
}

TEST_P (HostStress, randomValuesBlockSizesAndMidiKeepTheOutputClean)
{
    auto& p = instance();
    const auto params = host::synthParameters (p);
    juce::Random random (8086);
    juce::AudioBuffer<float> buffer (2, host::defaultBlockSize);
    host::OutputCheck check;

    // The exact ends, the midpoint, and values a hair inside each end. Half the time one of these
    // is used instead of a uniform random value.
    const float edges[] = { 0.0f, 1.0f, 0.5f, 1.0e-7f, 0.9999999f };

    for (int block = 0; block < 3000; ++block)
    {
        // Zero to seven parameter writes before each block.
        for (int k = random.nextInt (8); --k >= 0;)
        {
            auto* param = params[random.nextInt (params.size())];
            param->setValueNotifyingHost (random.nextBool() ? random.nextFloat() : edges[random.nextInt ((int) std::size (edges))]);
        }

        // Block lengths run from 1 up to host::defaultBlockSize. With avoidReallocating set, the
        // buffer keeps the storage it was made with, which is already that large.
        const int n = 1 + random.nextInt (host::defaultBlockSize);
        buffer.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;
        host::addRandomMidi (random, midi, n, 8);

        // Raw bytes no player would send: stray data bytes, lone status bytes, a system exclusive.
        // A truncated system-exclusive start is left out: JUCE 7's VST3 hosting turns it into a
        // data event of negative size, which the framework's VST3 wrapper then copies, corrupting
        // the heap on both sides of the interface before the synth sees anything.
        if (random.nextInt (4) == 0)
        {
            juce::uint8 bytes[3] = { (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256) };
            if (bytes[0] == 0xf0)
                bytes[0] = 0xf1;
            // One to three bytes at a random position inside the current block, in about one block
            // in four.
            midi.addEvent (bytes, 1 + random.nextInt (3), random.nextInt (n));
        }
        // About one block in 50 also carries a seven-byte system exclusive message at its start.
        if (random.nextInt (50) == 0)
            midi.addEvent (juce::MidiMessage::createSysExMessage ("zorvane", 7), 0);

        buffer.clear();
        p.processBlock (buffer, midi);
        check.scan (buffer, 2, n);
    }

    EXPECT_TRUE (check.clean()) << check;
    // A peak bound of 64 on top of clean(), so output that stays finite but runs away still fails.
    EXPECT_LT (check.peak, 64.0f) << check;
    expectSavedValuesInRange (GetParam(), p, reference);
}

TEST_P (HostStress, damagedStatesAreSurvivedAndForeignOnesIgnored)
{
    auto& p = instance();
    auto* cutoff = host::findByName (host::synthParameters (p), "Cutoff");
    ASSERT_NE (cutoff, nullptr);
    // A cutoff set away from its default, plus a rendered block, so the good state differs from a
    // fresh one and a wrong restore shows in the comparisons below.
    cutoff->setValueNotifyingHost (0.3f);
    playChord (p, 1);

    juce::MemoryBlock hostState;
    p.getStateInformation (hostState);
    // The synth's own block taken out of the host's saved state. hostStateCarrying puts each
    // damaged version of it back into that same host wrapper.
    const auto good = host::ownStateWithin (GetParam(), hostState);
    ASSERT_GT (good.getSize(), 8u);
    const auto before = host::savedParameterValues (GetParam(), p);

    for (const auto& [name, damaged] : malformedStates (good))
    {
        SCOPED_TRACE (name);
        const auto carrying = host::hostStateCarrying (GetParam(), hostState, damaged);
        p.setStateInformation (carrying.getData(), (int) carrying.getSize());
        test::pumpMessages (5);

        const auto check = playChord (p, 4);
        EXPECT_TRUE (check.clean()) << check;
        expectSavedValuesInRange (GetParam(), p, reference);

        // A block that is not this synth's state changes nothing.
        if (name == "other root" || name == "not xml" || name.rfind ("noise", 0) == 0 || name == "empty" || name == "one byte")
            EXPECT_EQ (host::savedParameterValues (GetParam(), p), before);

        // Back to the good state for the next case.
        const auto restore = host::hostStateCarrying (GetParam(), hostState, good);
        // Restoring the good state after every case keeps one case's damage out of the next. The
        // final comparison checks that this restore brings the values back exactly.
        p.setStateInformation (restore.getData(), (int) restore.getSize());
    }

    EXPECT_EQ (host::savedParameterValues (GetParam(), p), before);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostStress, ::testing::ValuesIn (host::formats()),
                          [] (const auto& info) { return info.param; });
