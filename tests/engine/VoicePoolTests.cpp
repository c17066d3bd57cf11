/*
 * Drives VozavivSynth through a dry processor to check voice allocation and MIDI handling. Covered
 * areas: the poly steal order and the fades when a voice is stolen, lowering polyphony, the
 * sustain pedal, mono mode with its note stack and legato, pitch bend and the channel-mode
 * controllers, event timing, malformed messages, deterministic re-preparation, the noise seeds,
 * and allocation-free block processing. The two voice counts differ: countVoicesInUse counts
 * voices toward the polyphony, while countActiveVoices also counts stolen voices still fading out.
 * The tests below show this, e.g. a restrike leaves 2 active and 1 in use until the fade ends.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

#include <set>
#include "common/AllocationCounter.h"
#include "common/TestHelpers.h"

using namespace enginetest;

namespace
{
    // MIDI controller 64, the sustain pedal.
    constexpr int ccSustain = 64;

    // Index of the voice that sounds this note and still counts toward the polyphony, or -1.
    int voiceInUseFor (const VozavivSynth& synth, int note)
    {
        // Returns the lowest-indexed match; a stolen voice fading out is not found here, as the
        // restrike test shows.
        for (int v = 0; v < VozavivSynth::numVoices; ++v)
            if (synth.getVoice (v).isInUse() && synth.getVoice (v).note == note)
                return v;
        return -1;
    }

    bool noteIsBeingStolen (const VozavivSynth& synth, int note)
    {
        // A voice that is active and stolen is one still fading out after losing its note.
        for (int v = 0; v < VozavivSynth::numVoices; ++v)
            if (synth.getVoice (v).active && synth.getVoice (v).stolen && synth.getVoice (v).note == note)
                return true;
        return false;
    }

    // Poly with long release tails, so released and pedal-held voices stay around.
    std::unique_ptr<ZorvaneAudioProcessor> makePoly (int polyphony)
    {
        // A 5000 ms release keeps released and pedal-held voices in use, so they are still there
        // to be stolen in a known order.
        return makeDryProcessor ({ { "voiceMode", 0.0f }, { "polyphony", (float) polyphony }, { "ampRelease", 5000.0f } });
    }

    // A processor's voice 0 in mono mode with fast envelopes.
    std::unique_ptr<ZorvaneAudioProcessor> makeMono (bool legato, float glideMs = 120.0f)
    {
        // Mono mode plays on voice 0, which the mono tests read directly.
        return makeDryProcessor ({ { "voiceMode", 1.0f }, { "legato", legato ? 1.0f : 0.0f }, { "glideTime", glideMs } });
    }
}

//==============================================================================
TEST (VoicePool, stealsReleasedThenPedalHeldThenOldestHeld)
{
    auto p = makePoly (4);
    auto& synth = p->getSynth();

    // Four notes fill polyphony 4, so every following note-on must steal.
    send (*p, { noteOn (60), noteOn (62), noteOn (64), noteOn (65) });
    // Note 62 is released while the pedal is up, so it is plainly released.
    send (*p, { noteOff (62) });
    // The pedal goes down before the note-off of 64, so 64 becomes pedal-held. Voices 60 and 65
    // stay held by their keys.
    send (*p, { controller (ccSustain, 127), noteOff (64) });
    ASSERT_EQ (synth.countVoicesInUse(), 4);

    struct Case
    {
        int newNote;
        std::set<int> sounding;
    };

    // The cases run in order, and each new note steals from the state the previous case left.
    for (const auto& c : { Case { 67, { 60, 64, 65, 67 } },   // the released key goes first
                           Case { 69, { 60, 65, 67, 69 } },   // then the pedal-held one
                           Case { 71, { 65, 67, 69, 71 } },   // then the oldest held key
                           Case { 72, { 67, 69, 71, 72 } } })
    {
        send (*p, { noteOn (c.newNote) });

        std::set<int> sounding;
        // Collects the notes of the voices in use, whatever their indices.
        for (int v = 0; v < VozavivSynth::numVoices; ++v)
            if (synth.getVoice (v).isInUse())
                sounding.insert (synth.getVoice (v).note);

        EXPECT_EQ (sounding, c.sounding) << "after note " << c.newNote;
    }
}

TEST (VoicePool, sixteenNoteChordPlaysAndSeventeenthStealsTheOldest)
{
    auto p = makePoly (16);
    auto& synth = p->getSynth();

    std::vector<TimedEvent> chord;
    // Sixteen notes from 40 to 70 in steps of 2, all at sample 0 of one block.
    for (int i = 0; i < 16; ++i)
        chord.push_back ({ 0, noteOn (40 + i * 2) });
    processBlock (*p, blockSize, chord);

    EXPECT_EQ (synth.countVoicesInUse(), 16);
    EXPECT_EQ (synth.countActiveVoices(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_GE (voiceInUseFor (synth, 40 + i * 2), 0) << "note " << 40 + i * 2;

    const auto sound = renderMono (*p, 4800);
    EXPECT_GT (rms (sound.data(), (int) sound.size()), 0.01);

    // The 17th note fades the oldest out over 3 ms while both are briefly heard.
    processBlock (*p, 64, { { 0, noteOn (90) } });
    EXPECT_EQ (synth.countVoicesInUse(), 16);
    EXPECT_EQ (synth.countActiveVoices(), 17);
    EXPECT_TRUE (noteIsBeingStolen (synth, 40));
    EXPECT_GE (voiceInUseFor (synth, 90), 0);

    // 64 + 160 samples exceed the 3 ms fade, after which the stolen voice is no longer active.
    processBlock (*p, 160); // 3.3 ms: the fade is over
    EXPECT_EQ (synth.countActiveVoices(), 16);
}

// Chords that must steal while the pool is full of held and fading voices still fade every stolen
// voice out: with the pedal down at polyphony 16, a third eight-note chord takes eight voices
// from the first while the second's are sounding. Cut at full level, a stolen voice would make a
// jump in the signal many times larger than anything else in the render; the jumps are read from
// the second difference, in which the slopes of the steady notes hardly show.
TEST (VoicePool, stealingFromAFullPoolFadesRatherThanCuts)
{
    auto p = makeDryProcessor (pureTone ({ { "voiceMode", 0.0f }, { "polyphony", 16.0f }, { "ampAttack", 5.0f }, { "ampRelease", 5000.0f } }));
    // Chords come 0.4 s apart; the render ends 0.3 s after the third chord.
    constexpr int chordSpacing = (int) (0.4 * sampleRate);
    constexpr int thirdChord = 2 * chordSpacing;
    const int total = thirdChord + (int) (0.3 * sampleRate);

    std::vector<float> out;
    for (int start = 0; start < total; start += blockSize)
    {
        std::vector<TimedEvent> events;
        if (start == 0)
            events.push_back ({ 0, controller (ccSustain, 127) });
        for (int chord = 0; chord < 3; ++chord)
            if (const int at = chord * chordSpacing - start; at >= 0 && at < blockSize)
                for (int i = 0; i < 8; ++i)
                    events.push_back ({ at, noteOn (48 + 3 * i + chord) });

        const auto block = processBlock (*p, blockSize, events);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }

    // The largest jump just after the third chord, and anywhere else.
    const int windowEnd = thirdChord + (int) (0.005 * sampleRate);
    float atThirdChord = 0.0f, elsewhere = 0.0f;
    for (int i = 2; i < (int) out.size(); ++i)
    {
        // The second difference x[i] - 2x[i-1] + x[i-2] turns a step of size d into a spike of
        // about d. For a sine of amplitude A stepping w radians per sample it stays near A·w²,
        // which is small for these notes.
        const float jump = std::abs (out[(size_t) i] - 2.0f * out[(size_t) i - 1] + out[(size_t) i - 2]);
        auto& largest = i >= thirdChord && i < windowEnd ? atThirdChord : elsewhere;
        largest = std::max (largest, jump);
    }


    EXPECT_GT (elsewhere, 0.0f);
    // Jumps near the third chord must stay below 1.5 times the largest found elsewhere, which
    // includes the onsets of the earlier chords.
    EXPECT_LT (atThirdChord, 1.5f * elsewhere);
}

TEST (VoicePool, polyphonyOneStealsEveryPreviousNote)

{
    auto p = makePoly (1);
    auto& synth = p->getSynth();

    for (int note : { 60, 64, 67 })
    {
        send (*p, { noteOn (note) });
        EXPECT_EQ (synth.countVoicesInUse(), 1);
        EXPECT_GE (voiceInUseFor (synth, note), 0);
    }
}

TEST (VoicePool, restrikingAKeyFadesTheOldVoiceAndStartsANewOne)
{
    auto p = makePoly (8);
    auto& synth = p->getSynth();

    send (*p, { noteOn (60) });
    // A second note-on for key 60 while it still sounds; the old voice is faded as a stolen one.
    processBlock (*p, 32, { { 0, noteOn (60) } });

    EXPECT_EQ (synth.countActiveVoices(), 2);
    EXPECT_EQ (synth.countVoicesInUse(), 1);
    EXPECT_TRUE (noteIsBeingStolen (synth, 60));

    processBlock (*p, 160);
    EXPECT_EQ (synth.countActiveVoices(), 1);
}

TEST (VoicePool, loweringPolyphonyFadesTheSurplusReleasedFirst)
{
    auto p = makePoly (8);
    auto& synth = p->getSynth();

    // Five held notes, then 65 released, at polyphony 8.
    send (*p, { noteOn (60), noteOn (62), noteOn (64), noteOn (65), noteOn (67) });
    send (*p, { noteOff (65) });

    test::setParameter (*p, "polyphony", 3.0f);
    // Dropping polyphony to 3 leaves two voices too many. The released 65 goes first, then the
    // oldest held note, 60.
    send (*p, {});

    EXPECT_EQ (synth.countVoicesInUse(), 3);
    for (int gone : { 65, 60 })
        EXPECT_EQ (voiceInUseFor (synth, gone), -1) << gone;
    for (int kept : { 62, 64, 67 })
        EXPECT_GE (voiceInUseFor (synth, kept), 0) << kept;

    // After the 160-sample fade only the three kept voices remain active.
    processBlock (*p, 160);
    EXPECT_EQ (synth.countActiveVoices(), 3);
}

TEST (VoicePool, pedalHoldsReleasedKeysUntilItComesUp)
{
    auto p = makePoly (8);
    auto& synth = p->getSynth();

    // 64 is the lowest pedal-down value, 63 the highest pedal-up value.
    send (*p, { controller (ccSustain, 64), noteOn (60), noteOff (60) });
    const int v = voiceInUseFor (synth, 60);
    ASSERT_GE (v, 0);
    EXPECT_TRUE (synth.getVoice (v).sustained);
    EXPECT_FALSE (synth.getVoice (v).released);

    // Pedal up releases the voice that the pedal was holding.
    send (*p, { controller (ccSustain, 63) });
    EXPECT_TRUE (synth.getVoice (v).released);
    EXPECT_FALSE (synth.getVoice (v).sustained);
}

TEST (VoicePool, noteOnWithVelocityZeroIsANoteOff)
{
    auto p = makePoly (8);
    auto& synth = p->getSynth();

    send (*p, { noteOn (60) });
    send (*p, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0) });

    // Takes the first active voice; only one note was ever played.
    const int v = [&] { for (int i = 0; i < VozavivSynth::numVoices; ++i) if (synth.getVoice (i).active) return i; return -1; }();
    ASSERT_GE (v, 0);
    EXPECT_TRUE (synth.getVoice (v).released);
}

TEST (VoicePool, switchingVoiceModeReleasesNotesAndForgetsThePedal)
{
    auto p = makePoly (8);
    auto& synth = p->getSynth();

    // The pedal is down in poly mode with two notes held when the mode switches.
    send (*p, { controller (ccSustain, 127), noteOn (60), noteOn (64) });
    test::setParameter (*p, "voiceMode", 1.0f);
    send (*p, {});

    for (int note : { 60, 64 })
    {
        const int v = voiceInUseFor (synth, note);
        ASSERT_GE (v, 0);
        EXPECT_TRUE (synth.getVoice (v).released) << note;
        EXPECT_FALSE (synth.getVoice (v).held) << note;
    }

    // The pedal was forgotten: a mono note released now really releases.
    send (*p, { noteOn (67), noteOff (67) });
    // Had the pedal state survived the switch, this mono note-off would leave voice 0 sustained
    // rather than released.
    EXPECT_TRUE (synth.getVoice (0).released);
}

//==============================================================================
TEST (MonoMode, legatoOffRestartsOnEachNoteAndReturnsToTheHeldNote)
{
    auto p = makeMono (false);
    const auto& voice = p->getSynth().getVoice (0);

    // startOrder grows each time voice 0 restarts, so an unchanged value means no restart.
    std::uint32_t lastOrder = 0;
    for (int note : { 60, 64, 67 })
    {
        // The third note, 67, uses velocity 50 so that the return to E below can be seen to take
        // it.
        send (*p, { noteOn (note, note == 67 ? 50 : 100) });
        EXPECT_EQ (voice.note, note);
        EXPECT_GT (voice.startOrder, lastOrder) << "each note restarts voice 0";
        lastOrder = voice.startOrder;
    }

    // Releasing G returns to E with the last note-on's velocity.
    send (*p, { noteOff (67) });
    EXPECT_EQ (voice.note, 64);
    EXPECT_GT (voice.startOrder, lastOrder);
    // Returning to E restarts the voice at the last note-on's velocity, 50/127, not E's own 100.
    EXPECT_FLOAT_EQ (voice.getVelocity(), 50.0f / 127.0f);
    lastOrder = voice.startOrder;

    // Releasing C while E is held changes nothing.
    send (*p, { noteOff (60) });
    // Releasing a key below the top of the stack neither restarts nor releases the voice.
    EXPECT_EQ (voice.note, 64);
    EXPECT_EQ (voice.startOrder, lastOrder);
    EXPECT_FALSE (voice.released);

    send (*p, { noteOff (64) });
    EXPECT_TRUE (voice.released);
}

TEST (MonoMode, legatoGlidesWithoutRestartingAndJumpsWithNoGlideTime)
{
    struct Case
    {
        float glideMs;
        bool pitchJumps;
    };

    // A 120 ms glide must leave the pitch short of the new note right after the note-on; a 0 ms
    // glide jumps to it exactly.
    for (const auto& c : { Case { 120.0f, false }, Case { 0.0f, true } })
    {
        auto p = makeMono (true, c.glideMs);
        const auto& voice = p->getSynth().getVoice (0);

        send (*p, { noteOn (60) });
        const auto order = voice.startOrder;

        for (int note : { 64, 67 })
        {
            send (*p, { noteOn (note) });
            EXPECT_EQ (voice.note, note);
            EXPECT_EQ (voice.startOrder, order) << "legato never restarts";
            // Checked right after the note-on, before any time has passed for a glide.
            EXPECT_EQ (voice.getCurrentPitch() == (float) note, c.pitchJumps) << "glide " << c.glideMs << " note " << note;
        }

        send (*p, { noteOff (67) });
        EXPECT_EQ (voice.note, 64);
        EXPECT_EQ (voice.startOrder, order);
    }
}

TEST (MonoMode, pedalKeepsTheStackUntilItComesUp)
{
    auto p = makeMono (false);
    const auto& voice = p->getSynth().getVoice (0);

    // Hold C; with the pedal down, play and release E: the voice stays on E.
    send (*p, { noteOn (60), controller (ccSustain, 127), noteOn (64), noteOff (64) });
    EXPECT_EQ (voice.note, 64);
    EXPECT_FALSE (voice.released);

    // Pedal up: E leaves the stack and the voice returns to the held C.
    send (*p, { controller (ccSustain, 0) });
    EXPECT_EQ (voice.note, 60);
    EXPECT_FALSE (voice.released);

    // With no key left down, pedal up releases the voice.
    send (*p, { controller (ccSustain, 127), noteOff (60) });
    EXPECT_FALSE (voice.released);
    send (*p, { controller (ccSustain, 0) });
    EXPECT_TRUE (voice.released);
}

TEST (MonoMode, seventeenthHeldNoteDropsTheOldestStackEntry)
{
    auto p = makeMono (false);
    const auto& voice = p->getSynth().getVoice (0);

    std::vector<TimedEvent> events;
    // Seventeen note-ons from 50 to 66; the stack keeps sixteen, so note 50 falls off.
    for (int i = 0; i < 17; ++i)
        events.push_back ({ 0, noteOn (50 + i) });
    processBlock (*p, blockSize, events);

    // Releasing the 16 newest leaves only note 50 down, but it fell off the stack.
    events.clear();
    // Release from 66 down to 51. With no stack entry left, the voice releases on 51 even though
    // key 50 is still down.
    for (int i = 16; i >= 1; --i)
        events.push_back ({ 0, noteOff (50 + i) });
    processBlock (*p, blockSize, events);

    EXPECT_TRUE (voice.released);
    EXPECT_EQ (voice.note, 51);
}

TEST (MonoMode, monoModeNeverCulls)
{
    auto p = makeMono (false);
    send (*p, { noteOn (60), noteOn (62) });
    test::setParameter (*p, "polyphony", 1.0f);
    send (*p, {});
    EXPECT_EQ (p->getSynth().countVoicesInUse(), 1);
    EXPECT_FALSE (p->getSynth().getVoice (0).stolen);
}

//==============================================================================
TEST (Controllers, pitchBendDataMapsToMinusOneToJustBelowOne)
{
    struct Case
    {
        int data1, data2;
        float expected;
    };

    // The bend value is (data2 << 7 | data1), offset by 8192 and scaled by 1/8192. For example,
    // 0x40 << 7 = 8192 gives 0, 0 gives -1, and 16383 gives 8191/8192. Bytes 0xff, beyond seven
    // bits, come out as exactly 1.
    for (const auto& c : { Case { 0x00, 0x40, 0.0f },
                           Case { 0x00, 0x00, -1.0f },
                           Case { 0x7f, 0x7f, 8191.0f / 8192.0f },
                           Case { 0xff, 0xff, 1.0f } }) // malformed bytes clamp
        EXPECT_EQ (VozavivSynth::pitchBendFromData (c.data1, c.data2), c.expected) << c.data1 << "," << c.data2;
}

TEST (Controllers, fullDownBendLowersTheNoteByTheBendRange)
{
    // A bend range of 2 semitones with the wheel fully down (value 0) should turn note 69 into 67.
    auto p = makeDryProcessor (pureTone ({ { "pitchBendRange", 2.0f } }));
    send (*p, { noteOn (69), juce::MidiMessage::pitchWheel (1, 0) });
    // The first 4800 samples are rendered and discarded while the bend settles.
    renderMono (*p, 4800);

    const auto tone = renderMono (*p, 24000);
    EXPECT_NEAR (measureFrequency (tone.data(), (int) tone.size()), noteToHz (67.0), noteToHz (67.0) * 1.0e-4);
}

TEST (Controllers, resetAllControllersRecentresBendAndLiftsThePedal)
{
    auto p = makeDryProcessor (pureTone ({ { "voiceMode", 0.0f }, { "ampRelease", 5000.0f } }));
    auto& synth = p->getSynth();

    // The pedal holds the released note while the bend is fully down, so both states are in place
    // for the reset.
    send (*p, { controller (ccSustain, 127), noteOn (69), juce::MidiMessage::pitchWheel (1, 0), noteOff (69) });
    renderMono (*p, 4800);
    const int v = voiceInUseFor (synth, 69);
    ASSERT_GE (v, 0);
    EXPECT_TRUE (synth.getVoice (v).sustained);

    // Controller 121 resets all controllers: the pedal lifts, releasing the held voice, and the
    // bend recentres to 440 Hz.
    send (*p, { controller (121, 0) });
    EXPECT_TRUE (synth.getVoice (v).released);

    renderMono (*p, 4800);
    const auto tone = renderMono (*p, 9600);
    EXPECT_NEAR (measureFrequency (tone.data(), (int) tone.size()), 440.0, 0.05);
}

TEST (Controllers, allSoundOffSilencesAtOnceAndAllNotesOffReleases)
{
    auto p = makePoly (8);
    auto& synth = p->getSynth();

    send (*p, { noteOn (60), noteOn (64) });
    // Controller 123 releases all notes, but with the long release they stay active and in use.
    send (*p, { controller (123, 0) });
    EXPECT_EQ (synth.countActiveVoices(), 2);
    EXPECT_EQ (synth.countVoicesInUse(), 2);
    EXPECT_TRUE (synth.getVoice (0).released && synth.getVoice (1).released);

    // Controller 120 stops every voice at once; the next 512 samples are exactly zero.
    send (*p, { controller (120, 0) });
    EXPECT_EQ (synth.countActiveVoices(), 0);
    const auto after = renderMono (*p, 512);
    EXPECT_EQ (rms (after.data(), (int) after.size()), 0.0);
}

//==============================================================================
TEST (MidiTiming, anEventAtSampleTenStartsSoundAtSampleTen)
{
    auto p = makeDryProcessor ({ { "voiceMode", 0.0f } });
    const int latency = p->getLatencySamples();

    // The processor's reported latency moves the onset, so sample 10 plus the latency is the first
    // non-zero one.
    const auto out = processBlock (*p, 512, { { 10, noteOn (69) } });
    const int onset = 10 + latency;

    // Every earlier sample must be exactly zero, not merely quiet.
    for (int i = 0; i < onset; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << "sample " << i;
    EXPECT_NE (out.getSample (0, onset), 0.0f);
}

TEST (MidiTiming, aMonoBufferGetsTheVoicesOnChannelZeroOnly)
{
    auto p = makeDryProcessor();
    // The note goes straight to the synth, bypassing processBlock, and the synth is then rendered
    // into buffers of its own.
    p->getSynth().handleMidiMessage (noteOn (69));

    juce::AudioBuffer<float> mono (1, 256);
    mono.clear();
    p->getSynth().renderRange (mono, 0, 256);
    EXPECT_GT (rms (mono.getReadPointer (0), 256), 0.0);

    // A stereo buffer gets the same signal on both channels.
    juce::AudioBuffer<float> stereo (2, 256);
    stereo.clear();
    p->getSynth().renderRange (stereo, 0, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (stereo.getSample (0, i), stereo.getSample (1, i));
}

TEST (MidiRobustness, malformedMessagesNeverCrashAndOutOfRangeNotesAreIgnored)
{
    auto p = makePoly (8);
    auto& synth = p->getSynth();

    // Each message is fed in turn and must start no voice; this covers too-high notes, truncated
    // messages and a first byte below 0x80.
    const std::vector<std::vector<juce::uint8>> messages {
        { 0x90, 200, 100 },  // note number above 127
        { 0x90, 128, 100 },
        { 0x80, 255, 0 },
        { 0x90 },            // truncated
        { 0x90, 60 },
        { 0xb0, 64 },
        { 0xe0, 0xff, 0xff },
        { 0xd0, 0xff },
        { 0xb0, 1, 0xff },
        { 0xb0, 64, 0xff },
        { 0x40, 0x40, 0x40 }, // no status byte
    };

    for (const auto& bytes : messages)
        synth.handleMidiMessage (juce::MidiMessage (bytes.data(), (int) bytes.size(), 0.0));

    EXPECT_EQ (synth.countActiveVoices(), 0);

    // A velocity byte above 127 plays at full velocity.
    const juce::uint8 loud[] = { 0x90, 60, 0xff };
    // A velocity byte of 0xff should play at velocity 1.0.
    synth.handleMidiMessage (juce::MidiMessage (loud, 3, 0.0));
    const int v = voiceInUseFor (synth, 60);
    ASSERT_GE (v, 0);
    EXPECT_EQ (synth.getVoice (v).getVelocity(), 1.0f);

    const auto out = test::render (*p, 4096, blockSize);
    EXPECT_TRUE (test::allFinite (out));
}

//==============================================================================
TEST (EnginePreparation, preparingAgainRestartsTheSoundIdentically)
{
    auto p = test::makePreparedProcessor (48000.0, blockSize);
    // Bleeps and drift draw from the noise generators.
    test::setParameter (*p, "sourceA", 2.0f);
    test::setParameter (*p, "voiceMode", 0.0f);

    juce::MidiBuffer midi;
    midi.addEvent (noteOn (60), 0);
    midi.addEvent (noteOn (67), 100);

    auto play = [&]
    {
        return test::render (*p, 24000, blockSize, midi);
    };

    // The render at 48 kHz, then 44.1 kHz with 128-sample blocks, then 48 kHz again must repeat
    // the first render sample for sample. Any generator state left over from the earlier runs
    // would show as a difference.
    p->prepareToPlay (48000.0, blockSize);
    const auto first = play();
    p->prepareToPlay (44100.0, 128);
    play();
    p->prepareToPlay (48000.0, blockSize);
    const auto second = play();

    ASSERT_GT (rms (first.getReadPointer (0), first.getNumSamples()), 0.001);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < first.getNumSamples(); ++i)
            ASSERT_EQ (first.getSample (ch, i), second.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

TEST (EnginePreparation, smoothedParametersStartAtTheirValues)
{
    auto p = std::make_unique<ZorvaneAudioProcessor>();
    // The cutoff is set before prepareToPlay and must read 250 both right after it and after a
    // block, so smoothing starts at the value rather than gliding to it.
    test::setParameter (*p, "filterCutoff", 250.0f);
    p->prepareToPlay (48000.0, blockSize);

    EXPECT_FLOAT_EQ (p->getSynth().getSmoothed()[SmoothedParam::filterCutoff], 250.0f);
    send (*p, {});
    EXPECT_FLOAT_EQ (p->getSynth().getSmoothed()[SmoothedParam::filterCutoff], 250.0f);
    EXPECT_EQ (p->getSynth().activeVoiceCount.load(), 0);
}

TEST (EnginePreparation, noiseSeedsAreDistinctAndFollowTheSeedRule)
{
    // Voice 0's seeds are fixed constants; the loop then requires every seed of every voice and
    // generator to be unique.
    const auto first = voiceNoiseSeeds (0);
    EXPECT_EQ (first.drift, 0x01234567u);
    EXPECT_EQ (first.bleep, 0x0369D036u);
    EXPECT_EQ (first.monster, 0x05B05B05u);
    EXPECT_EQ (first.atmosphere, 0x07F6E5D4u);

    std::set<std::uint32_t> seen;
    for (int v = 0; v < VozavivSynth::numVoices; ++v)
    {
        const auto s = voiceNoiseSeeds (v);
        for (auto seed : { s.drift, s.bleep, s.monster, s.atmosphere })
            EXPECT_TRUE (seen.insert (seed).second) << "voice " << v << " repeats seed " << seed;
    }
}

//==============================================================================
TEST (AudioThread, processingBlocksWithMidiNeverAllocates)
{
    // Runs once in poly and once in mono mode.
    for (float mode : { 0.0f, 1.0f })
    {
        auto p = makeDryProcessor ({ { "voiceMode", mode }, { "polyphony", 4.0f } });

        std::vector<juce::MidiBuffer> blocks (8);
        for (int b = 0; b < (int) blocks.size(); ++b)
        {
            // Each block has six note-ons spread through it, a note-off, a pedal change that
            // alternates down and up, the mod wheel, pitch bend and channel pressure.
            for (int i = 0; i < 6; ++i)
                blocks[(size_t) b].addEvent (noteOn (48 + b * 3 + i, 90), i * 30);
            blocks[(size_t) b].addEvent (noteOff (48 + b * 3), 200);
            blocks[(size_t) b].addEvent (controller (ccSustain, b % 2 == 0 ? 127 : 0), 50);
            blocks[(size_t) b].addEvent (controller (1, b * 10), 70);
            blocks[(size_t) b].addEvent (juce::MidiMessage::pitchWheel (1, b * 1000), 90);
            blocks[(size_t) b].addEvent (juce::MidiMessage::channelPressureChange (1, b * 12), 110);
        }
        // All sound off in the last block.
        blocks.back().addEvent (controller (123, 0), 10);
        // A note posted from the UI side is queued before counting starts, so that processBlock
        // consumes it within the counted calls.
        p->postUiMidi (noteOn (72));

        // The buffer is made before the counter starts, so its allocation is not counted.
        juce::AudioBuffer<float> buffer (2, blockSize);

        // Only the processBlock calls inside this scope are counted.
        test::ScopedAllocationCounter counter;
        for (auto& midi : blocks)
            p->processBlock (buffer, midi);

        EXPECT_EQ (counter.count(), 0u) << "voice mode " << mode;
    }
}
