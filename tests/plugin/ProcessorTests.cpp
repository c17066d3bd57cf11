/*
 * Drives the processor directly with raw MIDI bytes and new audio buffers. It checks the bus
 * layouts and basic properties, the held-note mask that follows host notes, robustness against
 * malformed MIDI and odd block sizes, the bounded queue for editor MIDI, allocation-free
 * processing, the master gain ramp and its silence floor, and the scope, RMS and peak feeds the
 * processor publishes through atomics. The helpers build messages byte by byte, so bytes outside
 * the MIDI data range can be sent. process() renders one block into a buffer that is then
 * discarded, so the tests observe only the processor's own state.
 */
#include <gtest/gtest.h>

#include "common/AllocationCounter.h"
#include "common/TestHelpers.h"

namespace
{
    // The message is built straight from bytes, not through the typed factory functions, so any
    // byte pattern can be queued.
    juce::MidiMessage rawMessage (std::initializer_list<std::uint8_t> bytes)
    {
        std::vector<std::uint8_t> data (bytes);
        return juce::MidiMessage (data.data(), (int) data.size(), 0.0);
    }

    // The position is passed on unchanged, so negative and far-off times reach the MIDI buffer as
    // written.
    void addRaw (juce::MidiBuffer& midi, std::initializer_list<std::uint8_t> bytes, int position)
    {
        std::vector<std::uint8_t> data (bytes);
        midi.addEvent (data.data(), (int) data.size(), position);
    }

    // The buffer is never read back; only the processor's side effects matter to the callers.
    void process (ZorvaneAudioProcessor& p, juce::MidiBuffer& midi, int numSamples = 256, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        p.processBlock (buffer, midi);
    }
}

TEST (ProcessorBuses, acceptsMonoOrStereoOutputOnly)
{
    ZorvaneAudioProcessor p;
    using Set = juce::AudioChannelSet;

    auto layoutWith = [] (const Set& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (out);
        return layout;
    };

    EXPECT_TRUE (p.isBusesLayoutSupported (layoutWith (Set::stereo())));
    EXPECT_TRUE (p.isBusesLayoutSupported (layoutWith (Set::mono())));
    // Only a single output bus of one or two channels is accepted; 5.1 and a disabled bus are
    // refused.
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWith (Set::create5point1())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layoutWith (Set::disabled())));

    EXPECT_EQ (p.getName(), "Zorvane Zaderav");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 10.0);
    // With no inputs, all sound comes from MIDI.
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (HeldNoteMask, followsHostNotesOnly)
{
    auto p = test::makePreparedProcessor();

    juce::MidiBuffer midi;
    addRaw (midi, { 0x90, 60, 100 }, 0);
    addRaw (midi, { 0x93, 100, 1 }, 5);  // any channel
    // Note 64 is pressed and released within one block, so the mask follows the last event for
    // each note.
    addRaw (midi, { 0x90, 64, 100 }, 10);
    addRaw (midi, { 0x90, 64, 0 }, 20); // velocity 0 is a note-off
    process (*p, midi);
    EXPECT_TRUE (p->isNoteHeldByHost (60));
    EXPECT_TRUE (p->isNoteHeldByHost (100));
    EXPECT_FALSE (p->isNoteHeldByHost (64));

    p->postUiMidi (juce::MidiMessage::noteOn (1, 72, 1.0f)); // the editor's notes never light the mask
    midi.clear();
    // A note-off with a nonzero release velocity clears 60, while 100 stays held from the earlier
    // block: the mask carries across blocks.
    addRaw (midi, { 0x80, 60, 64 }, 0);
    process (*p, midi);
    EXPECT_FALSE (p->isNoteHeldByHost (60));
    EXPECT_FALSE (p->isNoteHeldByHost (72));
    EXPECT_TRUE (p->isNoteHeldByHost (100));

    midi.clear();
    addRaw (midi, { 0x90, 5, 100 }, 0);
    addRaw (midi, { 0xbf, 123, 0 }, 1); // all notes off on any channel clears everything
    process (*p, midi);
    // All 128 notes are checked, including 5, which was pressed one sample before the
    // all-notes-off in the same block.
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (p->isNoteHeldByHost (note)) << note;
}

TEST (ProcessorRobustness, malformedMidiAndOddBlocksNeverCrash)
{
    auto p = test::makePreparedProcessor (44100.0, 512);

    juce::MidiBuffer midi;
    addRaw (midi, { 0x90, 200, 255 }, -20);   // note and velocity bytes above 127, negative time
    addRaw (midi, { 0x90, 128, 100 }, 3);
    addRaw (midi, { 0x80, 255, 255 }, 4);
    addRaw (midi, { 0xe0, 0xff, 0xff }, 7);
    addRaw (midi, { 0xb0, 200, 200 }, 8);
    addRaw (midi, { 0xd0, 0xff }, 9);
    addRaw (midi, { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 }, 11); // sysex
    addRaw (midi, { 0x90, 60, 100 }, 100000);                 // far past the end
    process (*p, midi, 256);
    // Malformed note numbers leave the mask alone; the event past the end still counts.
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (p->isNoteHeldByHost (note), note == 60) << note;

    juce::MidiBuffer none;
    // Read before a zero-length block, so any change that block made to the feed would show.
    const float rmsBefore = p->outputRms.load();
    process (*p, none, 0); // a block of zero samples changes no feed
    EXPECT_EQ (p->outputRms.load(), rmsBefore);

    // Reuses the malformed buffer, first with one output channel and then with more samples than
    // prepareToPlay announced; neither may crash, and the RMS feed must stay finite.
    process (*p, midi, 128, 1); // a mono output bus
    process (*p, midi, 4096);   // larger than announced
    EXPECT_TRUE (std::isfinite (p->outputRms.load()));
}

TEST (UiMidiQueue, holdsAtMost511PendingEvents)
{
    auto p = test::makePreparedProcessor();

    // 600 posts into a queue that holds 511, so the extra 89 are dropped rather than growing it.
    for (int i = 0; i < 600; ++i)
        p->postUiMidi (juce::MidiMessage::noteOn (1, i % 128, 0.5f));

    EXPECT_EQ (p->numPendingUiEvents(), 511);

    juce::MidiBuffer none;
    process (*p, none);
    // A single block drains the whole queue.
    EXPECT_EQ (p->numPendingUiEvents(), 0);

    p->postUiMidi (rawMessage ({ 0x90, 61, 90 }));
    EXPECT_EQ (p->numPendingUiEvents(), 1);
}

TEST (ProcessorRealtime, processingBlocksWithMidiAllocatesNothing)
{
    auto p = test::makePreparedProcessor (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);

    juce::MidiBuffer midi;
    // Room is reserved before the loop so the MIDI buffer need not grow while the counter runs;
    // only processBlock is counted.
    midi.ensureSize (1024);
    for (int block = 0; block < 50; ++block)
    {
        midi.clear();
        // Each block mixes a note-on at a moving position, a pitch bend, mod wheel CC 1 and a
        // note-off, plus one queued editor note, so every MIDI path runs under the counter.
        addRaw (midi, { 0x90, (std::uint8_t) (48 + block % 24), 100 }, block % 256);
        addRaw (midi, { 0xe0, 0x00, (std::uint8_t) (block % 128) }, 17);
        addRaw (midi, { 0xb0, 1, (std::uint8_t) (block % 128) }, 40);
        addRaw (midi, { 0x80, (std::uint8_t) (48 + (block + 12) % 24), 0 }, 200);
        p->postUiMidi (juce::MidiMessage::noteOn (1, 60 + block % 12, 0.8f));

        test::ScopedAllocationCounter counter;
        p->processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0u) << "block " << block;
    }
}

namespace
{
    // Two processors playing the same chord; only their master level differs when asked.
    struct GainPair
    {
        // 441 samples is 10 ms at 44.1 kHz, so the 2205-sample ramp below spans exactly five
        // blocks.
        std::unique_ptr<ZorvaneAudioProcessor> reference = test::makePreparedProcessor (44100.0, 441);
        std::unique_ptr<ZorvaneAudioProcessor> changed = test::makePreparedProcessor (44100.0, 441);

        GainPair()
        {
            for (auto* p : { reference.get(), changed.get() })
            {
                test::setParameter (*p, "voiceMode", 0.0f);
                // prepareToPlay runs again after the change so both processors restart from the
                // same prepared state; the silence test below notes that this starts the level
                // with no ramp.
                p->prepareToPlay (44100.0, 441);
            }
        }

        // Plays a held chord; returns changed / reference per sample where the reference is audible.
        std::vector<float> renderRatio (int numBlocks, bool startChord)
        {
            // Only channel 0 is compared. Where the reference is below 1e-3 the ratio is NaN
            // instead, so quiet samples near zero crossings cannot blow up the division; callers
            // skip NaNs.
            std::vector<float> ratios;
            for (int b = 0; b < numBlocks; ++b)
            {
                juce::AudioBuffer<float> a (2, 441), c (2, 441);
                juce::MidiBuffer midiA, midiC;
                // Both get the same notes at the same sample in the first block only, so the two
                // stay identical apart from any parameter changed later.
                if (startChord && b == 0)
                    for (int note : { 48, 55, 60, 64 })
                    {
                        midiA.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
                        midiC.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
                    }
                reference->processBlock (a, midiA);
                changed->processBlock (c, midiC);
                for (int i = 0; i < 441; ++i)
                    ratios.push_back (std::abs (a.getSample (0, i)) > 1.0e-3f ? c.getSample (0, i) / a.getSample (0, i) : NAN);
            }
            return ratios;
        }
    };
}

TEST (MasterGain, rampsLinearlyOverFiftyMilliseconds)
{
    GainPair pair;
    const auto settled = pair.renderRatio (10, true); // both at -6 dB
    for (float r : settled)
        if (! std::isnan (r))
            ASSERT_NEAR (r, 1.0f, 1.0e-5f);

    // 0 dB on the changed processor alone is a 6 dB rise, so its gain ratio to the reference goes
    // from 1 to 10^(6/20), about 1.995.
    test::setParameter (*pair.changed, "masterLevel", 0.0f);
    const auto ramp = pair.renderRatio (10, false);
    const float target = std::pow (10.0f, 6.0f / 20.0f);

    // 2205 steps at 44.1 kHz: halfway the gain ratio is halfway, after the ramp it holds.
    const auto near = [&ramp] (int i) { for (int k = i; k < i + 40; ++k) if (! std::isnan (ramp[(size_t) k])) return ramp[(size_t) k]; return NAN; };
    // 1102 is half of 2205, so a ramp that is linear in gain gives a ratio halfway to the target;
    // the slope of about 0.00045 per sample over the 40-sample search window fits within 0.03.
    EXPECT_NEAR (near (1102), 1.0f + (target - 1.0f) * 0.5f, 0.03f);
    // By sample 2300 the 2205-sample ramp is over, so the full ratio must hold from there on.
    EXPECT_NEAR (near (2300), target, 1.0e-3f);
    EXPECT_NEAR (near (4000), target, 1.0e-3f);

    // Asking for the same target again does not restart the ramp.
    test::setParameter (*pair.changed, "masterLevel", 0.0f);
    // The ratio stays at the target, so repeating the same level does not start a fresh ramp from
    // 1.
    const auto held = pair.renderRatio (2, false);
    for (float r : held)
        if (! std::isnan (r))
            ASSERT_NEAR (r, target, 1.0e-3f);
}

TEST (MasterGain, bottomOfTheRangeIsDigitalSilence)
{
    // The bottom of the range, -60, must give exact zeros while -59.9 must not, so the floor acts
    // as off rather than as a very small gain.
    for (const auto& [level, silent] : { std::pair { -60.0f, true }, std::pair { -59.9f, false } })
    {
        auto p = test::makePreparedProcessor (48000.0, 512);
        test::setParameter (*p, "masterLevel", level);
        p->prepareToPlay (48000.0, 512); // starts at the level with no ramp

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
        // One second at 48 kHz, rendered in 512-sample blocks.
        const auto out = test::render (*p, 48000, 512, midi);

        EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()) == 0.0f, silent) << level;
    }
}

TEST (Feeds, scopeRmsAndPeakFollowTheOutput)
{
    auto p = test::makePreparedProcessor (48000.0, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
    // 8192 samples fill the 4096-sample scope twice, so the write position wraps back to 8192 %
    // 4096 = 0.
    const auto out = test::render (*p, 8192, 512, midi);

    // The scope holds the last 4096 samples of the two channels' average, oldest first.
    const int writePos = p->scopeWritePos.load();
    EXPECT_EQ (writePos, 8192 % ZorvaneAudioProcessor::scopeSize);
    // Reading from the write position onward walks the ring from oldest to newest: ring slot i
    // holds output sample 4096 + i.
    for (int i = 0; i < ZorvaneAudioProcessor::scopeSize; ++i)
        ASSERT_FLOAT_EQ (p->scopeBuffer[(size_t) ((writePos + i) % 4096)].load(),
                         (out.getSample (0, 4096 + i) + out.getSample (1, 4096 + i)) * 0.5f);

    // The RMS feed is the square root of the two channels' mean square over the last 512-sample
    // block only, not over the whole render.
    const float lastBlockRms = std::sqrt ((juce::square (out.getRMSLevel (0, 8192 - 512, 512))
                                           + juce::square (out.getRMSLevel (1, 8192 - 512, 512))) * 0.5f);
    EXPECT_NEAR (p->outputRms.load(), lastBlockRms, 1.0e-4f);

    // exchange reads the peak and clears it in one step; the peak covers both channels across all
    // 8192 samples, so it builds up over blocks until it is read.
    const float peak = p->outputPeak.exchange (0.0f);
    EXPECT_FLOAT_EQ (peak, out.getMagnitude (0, 8192));
    EXPECT_GT (peak, 0.0f);
    EXPECT_EQ (p->outputPeak.load(), 0.0f);
}
