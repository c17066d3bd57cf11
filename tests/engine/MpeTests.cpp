// Per-note expression: notes on MPE member channels bend, press and shape on their own, while
// the master channel's controllers act on all of them.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

#include <cmath>
#include <complex>

using namespace enginetest;

namespace
{
    constexpr int lowerMaster = 1;
    constexpr int bendCentre = 8192;

    struct StreamEvent
    {
        int sample;
        juce::MidiMessage message;
    };
    using Stream = std::vector<StreamEvent>;

    // A recorded-style stream: each note's channel gets its starting bend and pressure just
    // before its note-on, then each note moves on its own a tenth of a second in.
    //   channel 2, note 48: left alone;
    //   channel 3, note 60: bent up 12 semitones (a quarter of the 48-semitone member range);
    //   channel 4, note 67: pressed fully.
    Stream threeNoteStream()
    {
        Stream s;
        for (int channel : { 2, 3, 4 })
        {
            s.push_back ({ 0, juce::MidiMessage::pitchWheel (channel, bendCentre) });
            s.push_back ({ 0, juce::MidiMessage::channelPressureChange (channel, 0) });
        }
        s.push_back ({ 0, juce::MidiMessage::noteOn (2, 48, (juce::uint8) 100) });
        s.push_back ({ 0, juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100) });
        s.push_back ({ 0, juce::MidiMessage::noteOn (4, 67, (juce::uint8) 100) });
        s.push_back ({ 4800, juce::MidiMessage::pitchWheel (3, bendCentre + bendCentre / 4) });
        s.push_back ({ 4800, juce::MidiMessage::channelPressureChange (4, 127) });
        return s;
    }

    Stream onChannel (Stream s, int channel)
    {
        for (auto& e : s)
            e.message.setChannel (channel);
        return s;
    }

    // Renders the stream in blocks of blockSize, each event at its own sample; channel 0.
    std::vector<float> renderStream (ZorvaneAudioProcessor& p, const Stream& stream, int numSamples, int blockSize)
    {
        std::vector<float> out;
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = std::min (blockSize, numSamples - start);
            std::vector<TimedEvent> events;
            for (const auto& e : stream)
                if (e.sample >= start && e.sample < start + n)
                    events.push_back ({ e.sample - start, e.message });
            const auto block = processBlock (p, n, events);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
        }
        return out;
    }

    std::unique_ptr<ZorvaneAudioProcessor> makeMpe (bool mpeOn, const ParamList& extra = {})
    {
        auto params = pureTone ({ { "voiceMode", 0.0f }, { "aftertouchTarget", 4.0f }, { "mpe", mpeOn ? 1.0f : 0.0f } });
        params.insert (params.end(), extra.begin(), extra.end());
        return makeDryProcessor (params);
    }

    struct Peak
    {
        double hz = 0.0, amplitude = 0.0;
    };

    // The strongest sine within a semitone of a frequency: a Hann-windowed transform scanned in
    // steps of half a cent.
    Peak peakNear (const std::vector<float>& x, int from, int length, double expectedHz)
    {
        Peak best;
        for (double cents = -100.0; cents <= 100.0; cents += 0.5)
        {
            const double hz = expectedHz * std::pow (2.0, cents / 1200.0);
            std::complex<double> sum;
            double windowSum = 0.0;
            const auto turn = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / sampleRate);
            std::complex<double> phasor (1.0, 0.0);
            for (int n = 0; n < length; ++n)
            {
                const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / (length - 1));
                sum += w * (double) x[(size_t) (from + n)] * phasor;
                phasor *= turn;
                windowSum += w;
            }
            const double amplitude = 2.0 * std::abs (sum) / windowSum;
            if (amplitude > best.amplitude)
                best = { hz, amplitude };
        }
        return best;
    }

    // A registered parameter set the usual way: number high and low, then the value.
    void rpn (int channel, int number, int value, std::vector<juce::MidiMessage>& out)
    {
        out.push_back (juce::MidiMessage::controllerEvent (channel, 101, number >> 7));
        out.push_back (juce::MidiMessage::controllerEvent (channel, 100, number & 0x7f));
        out.push_back (juce::MidiMessage::controllerEvent (channel, 6, value));
    }

    void sendAll (ZorvaneAudioProcessor& p, const std::vector<juce::MidiMessage>& messages)
    {
        std::vector<TimedEvent> events;
        for (const auto& m : messages)
            events.push_back ({ 0, m });
        processBlock (p, blockSize, events);
    }
}

//==============================================================================
TEST (Mpe, eachNoteTakesItsOwnBendAndPressureAndTheOthersStayAsTheyWere)
{
    const int length = (int) sampleRate;
    const int from = (int) (0.3 * sampleRate), window = (int) (0.6 * sampleRate);

    auto played = makeMpe (true);
    const auto out = renderStream (*played, threeNoteStream(), length, blockSize);

    // The same notes with no expression at all: what the untouched note must still sound like.
    Stream plain;
    for (const auto& e : threeNoteStream())
        if (e.message.isNoteOn())
            plain.push_back (e);
    auto reference = makeMpe (true);
    const auto still = renderStream (*reference, plain, length, blockSize);

    const auto untouched = peakNear (out, from, window, noteToHz (48));
    const auto untouchedBefore = peakNear (still, from, window, noteToHz (48));
    EXPECT_NEAR (untouched.hz, noteToHz (48), 0.1);
    EXPECT_NEAR (untouched.amplitude, untouchedBefore.amplitude, 1.0e-3 * untouchedBefore.amplitude);

    // Bent: the note sounds an octave up, and nothing is left at its own pitch.
    const auto bent = peakNear (out, from, window, noteToHz (72));
    EXPECT_NEAR (bent.hz, noteToHz (72), 0.3);
    EXPECT_NEAR (bent.amplitude, untouched.amplitude, 0.05 * untouched.amplitude);
    EXPECT_LT (peakNear (out, from, window, noteToHz (60)).amplitude, 0.01 * untouched.amplitude);

    // Pressed, with aftertouch on volume: from the floor of a quarter to full level, at its pitch.
    const auto pressed = peakNear (out, from, window, noteToHz (67));
    const auto pressedBefore = peakNear (still, from, window, noteToHz (67));
    EXPECT_NEAR (pressed.hz, noteToHz (67), 0.2);
    EXPECT_NEAR (pressed.amplitude / pressedBefore.amplitude, 4.0, 0.04);
}

TEST (Mpe, withTheSwitchOffTheStreamPlaysAsChannelsAlwaysDid)
{
    // Without MPE the channel means nothing: the stream sounds exactly as it does all on channel 1,
    // every bend and pressure acting on every note.
    const int length = (int) (0.5 * sampleRate);
    auto mpeOff = makeMpe (false);
    auto allOnOne = makeMpe (false);
    const auto out = renderStream (*mpeOff, threeNoteStream(), length, blockSize);
    const auto expected = renderStream (*allOnOne, onChannel (threeNoteStream(), lowerMaster), length, blockSize);

    ASSERT_EQ (out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], expected[i]) << "sample " << i;
    EXPECT_FALSE (mpeOff->getSynth().isMpeActive());
}

TEST (Mpe, perNoteControlsSoundTheSameAtAnyBlockSize)
{
    const int length = (int) (0.3 * sampleRate);
    auto whole = makeMpe (true);
    const auto expected = renderStream (*whole, threeNoteStream(), length, blockSize);

    for (int split : { 1, 7, 61, 1000 })
    {
        auto p = makeMpe (true);
        const auto out = renderStream (*p, threeNoteStream(), length, split);
        float worst = 0.0f;
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max (worst, std::abs (out[i] - expected[i]));
        EXPECT_LT (worst, 1.0e-6f) << "blocks of " << split;
    }
}

TEST (Mpe, theMasterChannelBendsEveryNoteOnTopOfItsOwn)
{
    auto p = makeMpe (true, { { "pitchBendRange", 2.0f } });
    const int length = (int) (0.8 * sampleRate);
    Stream s { { 0, juce::MidiMessage::pitchWheel (2, bendCentre + bendCentre / 4) }, // +12 on the note
               { 0, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100) },
               { 0, juce::MidiMessage::pitchWheel (lowerMaster, 16383) } };          // +2 (a hair less) for all
    const auto out = renderStream (*p, s, length, blockSize);
    EXPECT_NEAR (peakNear (out, (int) (0.2 * sampleRate), (int) (0.5 * sampleRate), noteToHz (74)).hz,
                 noteToHz (72 + 2.0 * 8191.0 / 8192.0), 0.3);
}

TEST (Mpe, twoFingersOnOneNoteAreTwoNotes)
{
    auto p = makeMpe (true);
    auto& synth = p->getSynth();
    send (*p, { juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100) });
    EXPECT_EQ (synth.countVoicesInUse(), 2);

    send (*p, { juce::MidiMessage::noteOff (2, 60) });
    int held = 0;
    for (int v = 0; v < VozavivSynth::numVoices; ++v)
        if (synth.getVoice (v).active && synth.getVoice (v).held)
        {
            ++held;
            EXPECT_EQ (synth.getVoice (v).channel, 2); // index of MIDI channel 3
        }
    EXPECT_EQ (held, 1);
}

TEST (Mpe, monoLegatoFollowsTheNoteOnTopWithItsExpression)
{
    auto p = makeMpe (true, { { "voiceMode", 1.0f }, { "legato", 1.0f }, { "glideTime", 0.0f } });
    const int segment = (int) (0.25 * sampleRate);
    // Note 60 on channel 2 is bent up an octave before it starts; note 64 on channel 3 is not.
    Stream s { { 0, juce::MidiMessage::pitchWheel (2, bendCentre + bendCentre / 4) },
               { 0, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100) },
               { segment, juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100) },
               { 2 * segment, juce::MidiMessage::noteOff (3, 64) } };
    const auto out = renderStream (*p, s, 3 * segment, blockSize);

    const auto pitchOf = [&] (int k) { return measureFrequency (out.data() + k * segment + segment / 3, segment / 2); };
    EXPECT_NEAR (pitchOf (0), noteToHz (72), 0.5); // bent from its very start
    EXPECT_NEAR (pitchOf (1), noteToHz (64), 0.5); // the new top note, without the other's bend
    EXPECT_NEAR (pitchOf (2), noteToHz (72), 0.5); // back to the held note, bent again
}

TEST (Mpe, configurationMessagesSetTheZonesAndTheMemberBendRange)
{
    auto p = makeMpe (false);
    auto& synth = p->getSynth();
    std::vector<juce::MidiMessage> messages;

    rpn (1, 6, 15, messages);        // lower zone, 15 member channels
    rpn (2, 0, 12, messages);        // member bend range 12 semitones
    sendAll (*p, messages);
    ASSERT_TRUE (synth.isMpeActive());
    EXPECT_EQ (synth.getMpeZones().lowerMembers, 15);
    EXPECT_EQ (synth.getMpeZones().memberBendRange[0], 12.0f);

    messages.clear();
    rpn (16, 6, 7, messages);        // an upper zone of 7 leaves the lower zone 7 channels
    sendAll (*p, messages);
    EXPECT_EQ (synth.getMpeZones().upperMembers, 7);
    EXPECT_EQ (synth.getMpeZones().lowerMembers, 7);
    EXPECT_EQ (synth.getMpeZones().memberBendRange[0], 12.0f);

    // A note on a member channel of the lower zone bends by the range it was given.
    const Stream s { { 0, juce::MidiMessage::pitchWheel (3, 16383) }, { 0, juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100) } };
    const auto out = renderStream (*p, s, (int) (0.4 * sampleRate), blockSize);
    EXPECT_NEAR (measureFrequency (out.data() + 4800, 9600), noteToHz (60 + 12.0 * 8191.0 / 8192.0), 0.5);

    // Moving the switch hands the zones back to it.
    test::setParameter (*p, "mpe", 1.0f);
    processBlock (*p, blockSize);
    EXPECT_EQ (synth.getMpeZones().lowerMembers, 15);
    EXPECT_EQ (synth.getMpeZones().upperMembers, 0);
    test::setParameter (*p, "mpe", 0.0f);
    processBlock (*p, blockSize);
    EXPECT_FALSE (synth.isMpeActive());
}
