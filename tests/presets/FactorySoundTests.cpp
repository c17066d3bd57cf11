// The factory presets as heard: each plays its phrase through the processor within the level
// policy, and the presets whose descriptions promise a playing response deliver it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <juce_dsp/juce_dsp.h>

#include "common/TestHelpers.h"
#include "presets/PresetPhrases.h"

namespace
{
    // Shared by play, energyAboveDb's bin arithmetic and the crossing-based pitch measures, so all
    // three agree on the time scale.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // Level policy of the library: clear of clipping, never silent, and no preset much louder
    // than another when each plays its own phrase.
    constexpr float peakCeiling = 0.891f; // -1 dBFS
    // A preset fails as silent when the RMS of its whole render, over both channels, is at or
    // below this.
    constexpr double silenceFloorDb = -50.0;
    // Largest allowed gap between the quietest and the loudest preset's RMS across the library.
    constexpr double maximumRmsSpreadDb = 12.0;

    // A fresh processor per call, so no parameter or voice state carries over from an earlier
    // render; the caller owns it.
    std::unique_ptr<ZorvaneAudioProcessor> processorWithPreset (int index)
    {
        auto processor = std::make_unique<ZorvaneAudioProcessor>();
        processor->getPresetManager().loadPreset (index);
        return processor;
    }

    // A factory preset by name: a name the library no longer holds fails the test, rather than
    // leaving it to measure the default sound.
    std::unique_ptr<ZorvaneAudioProcessor> processorWithPreset (const char* name)
    {
        // A separate processor used only to find the index; an index below zero means no preset
        // has that name.
        ZorvaneAudioProcessor lister;
        const int index = lister.getPresetManager().findPreset (name, false);
        if (index < 0)
            ADD_FAILURE() << "no factory preset named \"" << name << "\"";
        // ADD_FAILURE is non-fatal, so the caller still gets a processor and goes on measuring,
        // but the test is already marked as failed.
        return processorWithPreset (index);
    }

    // Prepares the processor as a host would and plays the sequence (time stamps in seconds)
    // with every event at its sample.
    juce::AudioBuffer<float> play (ZorvaneAudioProcessor& processor, const juce::MidiMessageSequence& sequence, double seconds)
    {
        // The rate and block size are set before prepareToPlay, in the order a host calls them.
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        // For example, 1.5 s gives 72000 samples: 140 full blocks of 512 and a final block of 320.
        const int total = (int) std::lround (seconds * sampleRate);
        juce::AudioBuffer<float> out (2, total);
        juce::AudioBuffer<float> block (2, blockSize);
        // nextEvent carries across blocks, and the scan stops at the first event past the block,
        // so the sequence must be sorted by time.
        int nextEvent = 0;

        for (int start = 0; start < total; start += blockSize)
        {
            const int n = juce::jmin (blockSize, total - start);
            juce::MidiBuffer midi;
            for (; nextEvent < sequence.getNumEvents(); ++nextEvent)
            {
                const auto& message = sequence.getEventPointer (nextEvent)->message;
                // Time stamps are in seconds and are rounded to the nearest sample, so 0.25 s
                // lands on sample 12000.
                const int at = (int) std::lround (message.getTimeStamp() * sampleRate);
                if (at >= start + n)
                    break;
                // The event is placed at its offset within the block; jmax keeps that offset from
                // going below zero.
                midi.addEvent (message, juce::jmax (0, at - start));
            }

            // The last block is shortened to n samples without reallocating, so processBlock sees
            // exactly the samples still to render.
            block.setSize (2, n, false, false, true);
            processor.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, start, block, ch, 0, n);
        }

        // Releasing resources mirrors a host stopping playback once the render is complete.
        processor.releaseResources();
        return out;
    }

    // Every note starts at 0 and ends together at `seconds`; sort puts the events in time order,
    // as play requires.
    juce::MidiMessageSequence heldNotes (std::initializer_list<int> notes, double seconds, int velocity = phrases::velocity)
    {
        juce::MidiMessageSequence sequence;
        for (int note : notes)
        {
            sequence.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity).withTimeStamp (0.0));
            sequence.addEvent (juce::MidiMessage::noteOff (1, note).withTimeStamp (seconds));
        }
        sequence.sort();
        return sequence;
    }

    // The controller is stamped at 0, so its value is in place from the first block that holds the
    // note.
    juce::MidiMessageSequence withController (juce::MidiMessageSequence sequence, const juce::MidiMessage& message)
    {
        sequence.addEvent (message.withTimeStamp (0.0));
        sequence.sort();
        return sequence;
    }

    // The 1e-12 floor turns silence into -240 dB instead of minus infinity.
    double toDb (double gain) { return 20.0 * std::log10 (juce::jmax (gain, 1.0e-12)); }

    double rmsOf (const juce::AudioBuffer<float>& audio)
    {
        double sum = 0.0;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
        // Mean square over every sample of every channel, so both channels weigh equally.
        return std::sqrt (sum / ((double) audio.getNumChannels() * audio.getNumSamples()));
    }

    // The share of channel 0's energy above a frequency, in dB: rises as the sound opens up,
    // whatever its level.
    double energyAboveDb (const juce::AudioBuffer<float>& audio, double hz)
    {
        // Frames of 4096 samples with a Hann window, hopping half a frame. At 48 kHz each bin
        // spans about 11.7 Hz.
        constexpr int order = 12;
        constexpr int size = 1 << order;
        juce::dsp::FFT fft (order);
        juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
        // The frequency-only transform works in place and needs a buffer twice the frame size.
        std::vector<float> frame (2 * size);

        // The first bin counted as high. For example, 1000 Hz gives ceil(1000 * 4096 / 48000) =
        // ceil(85.3) = 86.
        const int firstHighBin = (int) std::ceil (hz * size / sampleRate);
        double above = 0.0, total = 0.0;
        // Only whole frames are analysed. Audio shorter than 4096 samples leaves total at 0, and
        // the result is floored to -240 dB.
        for (int start = 0; start + size <= audio.getNumSamples(); start += size / 2)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            std::copy_n (audio.getReadPointer (0, start), size, frame.begin());
            window.multiplyWithWindowingTable (frame.data(), size);
            fft.performFrequencyOnlyForwardTransform (frame.data(), true);
            // Bin 0 (DC) and the Nyquist bin are left out of both sums.
            for (int bin = 1; bin < size / 2; ++bin)
            {
                const double power = (double) frame[(size_t) bin] * frame[(size_t) bin];
                total += power;
                above += bin >= firstHighBin ? power : 0.0;
            }
        }
        // The square root turns the power ratio into an amplitude ratio before toDb. Half the
        // energy above the cut gives about -3 dB.
        return toDb (std::sqrt (above / juce::jmax (total, 1.0e-30)));
    }

    // Pitch from upward crossings of channel 0 in a window. A crossing counts only once the
    // wave has been below a small negative threshold, so filter ringing around zero before a
    // note does not count.
    double crossingFrequency (const juce::AudioBuffer<float>& audio, double fromSeconds, double toSeconds)
    {
        const int from = (int) (fromSeconds * sampleRate);
        const int to = juce::jmin (audio.getNumSamples(), (int) (toSeconds * sampleRate));
        // Threshold is 5% of the window's peak, so a crossing only counts after a real negative
        // swing.
        const float threshold = 0.05f * audio.getMagnitude (0, from, to - from);
        const auto* x = audio.getReadPointer (0);

        // For example, 5 crossings with the first at sample 100 and the last at 1100 give 4
        // periods in 1000 samples, or 4 * 48000 / 1000 = 192 Hz.
        int crossings = 0, first = 0, last = 0;
        bool below = false;
        for (int i = from; i < to; ++i)
        {
            if (x[i] < -threshold)
                below = true;
            else if (below && x[i] >= 0.0f)
            {
                // Only the first crossing is kept as the start; last moves on with each crossing.
                first = crossings == 0 ? i : first;
                last = i;
                ++crossings;
                below = false;
            }
        }
        // Whole periods between the first and the last crossing.
        return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
    }

    // The widest pitch movement in semitones, from the crossing rate of 40 ms windows.
    double pitchSpanSemitones (const juce::AudioBuffer<float>& audio, double fromSeconds, double toSeconds)
    {
        double lowest = 1.0e9, highest = 0.0;
        // Windows of 40 ms that step by 20 ms, so each overlaps the next by half. Lowest 110 Hz
        // and highest 440 Hz give a span of 24 semitones.
        for (double t = fromSeconds; t + 0.04 <= toSeconds; t += 0.02)
        {
            const double f = crossingFrequency (audio, t, t + 0.04);
            lowest = juce::jmin (lowest, f);
            highest = juce::jmax (highest, f);
        }
        // A window with fewer than two crossings measures 0 Hz; jmax lifts the lowest to 1 Hz
        // before the logarithm.
        return 12.0 * std::log2 (highest / juce::jmax (lowest, 1.0));
    }

    // Short bursts: a sample above a third of the peak after at least 5 ms below it.
    int countClicks (const juce::AudioBuffer<float>& audio)
    {
        const auto* x = audio.getReadPointer (0);
        // The threshold is a third of channel 0's peak over the whole render.
        const float threshold = audio.getMagnitude (0, 0, audio.getNumSamples()) / 3.0f;
        const int quiet = (int) (0.005 * sampleRate);
        // sinceLoud starts at the quiet length, so the first loud sample counts as a click.
        int clicks = 0, sinceLoud = quiet;
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            if (std::abs (x[i]) >= threshold)
            {
                // A loud sample counts only after at least 240 samples (5 ms) below the threshold.
                // Every loud sample resets that gap, so one burst counts once.
                clicks += sinceLoud >= quiet ? 1 : 0;
                sinceLoud = 0;
            }
            else
            {
                ++sinceLoud;
            }
        }
        return clicks;
    }

}

//==============================================================================
TEST (FactorySound, everyPresetPlaysItsPhraseWithinTheLevelPolicy)
{
    // A temporary processor, used only to read the factory count.
    const int count = ZorvaneAudioProcessor().getPresetManager().getNumFactoryPresets();
    ASSERT_EQ (count, 49);

    // The peak ceiling is below 0 dBFS and RMS never exceeds peak, so the first preset's RMS
    // always replaces the starting 0; -200 is likewise replaced at once.
    double quietest = 0.0, loudest = -200.0;

    for (int i = 0; i < count; ++i)
    {
        const auto* phrase = phrases::forFactoryPreset (i);
        ASSERT_NE (phrase, nullptr) << i;

        // Each preset gets its own processor, so tails and state cannot leak between presets.
        auto processor = processorWithPreset (i);
        const auto audio = play (*processor, phrases::toSequence (*phrase), phrases::lengthSeconds (*phrase));
        const auto& name = processor->getPresetManager().getPresets()[(size_t) i].name;
        SCOPED_TRACE (juce::String (i) + " " + name);

        // Fatal if any sample is NaN or infinite, since peak and RMS would be meaningless.
        ASSERT_TRUE (test::allFinite (audio));
        // getMagnitude over both channels, so either channel reaching the ceiling fails the
        // preset.
        const float peak = audio.getMagnitude (0, audio.getNumSamples());
        const double rmsDb = toDb (rmsOf (audio));
        std::printf ("%2d  peak %6.1f dBFS  RMS %6.1f dBFS  %-12s %s\n", i, toDb (peak), rmsDb, phrase->name.toRawUTF8(), name.toRawUTF8());

        EXPECT_LT (peak, peakCeiling);
        EXPECT_GT (rmsDb, silenceFloorDb);
        quietest = juce::jmin (quietest, rmsDb);
        loudest = juce::jmax (loudest, rmsDb);
    }

    std::printf ("RMS from %.1f to %.1f dBFS\n", quietest, loudest);
    // For example, quietest -30 dBFS and loudest -17 dBFS give a 13 dB spread and fail.
    EXPECT_LE (loudest - quietest, maximumRmsSpreadDb);
}

TEST (FactorySound, phrasesSuitTheVoiceMode)
{
    ZorvaneAudioProcessor processor;
    auto& manager = processor.getPresetManager();

    // The most notes sounding at once; mono lines overlap only for legato.
    const auto densest = [] (const phrases::Phrase& phrase)
    {
        // For each note, counts the notes sounding at its start, itself included. Starts are
        // inclusive and ends exclusive, so a note beginning as another ends does not overlap it.
        int most = 0;
        for (const auto& a : phrase.notes)
        {
            int sounding = 0;
            for (const auto& b : phrase.notes)
                sounding += b.startSeconds <= a.startSeconds && a.startSeconds < b.startSeconds + b.lengthSeconds ? 1 : 0;
            most = juce::jmax (most, sounding);
        }
        return most;
    };

    for (int i = 0; i < manager.getNumFactoryPresets(); ++i)
    {
        manager.loadPreset (i);
        // The test reads a raw voiceMode of 0.5 or more as mono.
        const bool mono = processor.getState().getRawParameterValue ("voiceMode")->load() >= 0.5f;
        const auto* phrase = phrases::forFactoryPreset (i);
        ASSERT_NE (phrase, nullptr);

        // Mono phrases may overlap two notes, enough for legato; poly phrases must stack at least
        // three.
        if (mono)
            EXPECT_LE (densest (*phrase), 2) << i << " plays " << phrase->name;
        else
            EXPECT_GE (densest (*phrase), 3) << i << " plays " << phrase->name;
    }

    // Indices outside 0 to count - 1 give no phrase. find ignores case and surrounding spaces, and
    // an unknown name gives nullptr.
    EXPECT_EQ (phrases::forFactoryPreset (-1), nullptr);
    EXPECT_EQ (phrases::forFactoryPreset (manager.getNumFactoryPresets()), nullptr);
    EXPECT_EQ (phrases::find ("  LOW Chord "), phrases::find ("low chord"));
    EXPECT_EQ (phrases::find ("kazoo solo"), nullptr);
}

TEST (FactorySound, phraseSequencesEndNotesBeforeStrikingThemAgain)
{
    // Two strikes of note 60 back to back at 0.5 s, and note 64 spanning 0.25 to 1.25 s.
    const phrases::Phrase repeated { "test", { { 60, 0.0, 0.5 }, { 60, 0.5, 0.5 }, { 64, 0.25, 1.0 } }, 1.0 };
    const auto sequence = phrases::toSequence (repeated);

    // Three notes give six events: one note-on and one note-off each.
    ASSERT_EQ (sequence.getNumEvents(), 6);
    for (int i = 1; i < sequence.getNumEvents(); ++i)
        EXPECT_LE (sequence.getEventTime (i - 1), sequence.getEventTime (i));

    // At 0.5 s the first C ends before the second begins.
    EXPECT_TRUE (sequence.getEventPointer (2)->message.isNoteOff());
    // At the shared 0.5 s stamp the note-off comes before the second note-on; in the other order,
    // the first C's off would cut the new strike.
    EXPECT_TRUE (sequence.getEventPointer (3)->message.isNoteOn());
    EXPECT_EQ (sequence.getEventPointer (3)->message.getVelocity(), phrases::velocity);
    // 2.25 matches the latest note end, 1.25 s, plus the phrase's last field, 1.0.
    EXPECT_DOUBLE_EQ (phrases::lengthSeconds (repeated), 2.25);
}

//==============================================================================
// Promises the descriptions make to the player.

TEST (FactoryPromises, theThingSwoopsDownFromAnOctaveAbove)
{
    // Echo is turned off so repeats of the swoop do not mix into the pitch windows.
    auto processor = processorWithPreset ("The Thing from Another Octave");
    test::setParameter (*processor, "echoOn", 0.0f);
    const auto audio = play (*processor, heldNotes ({ 57 }, 1.5), 1.5);

    // Over its first 30 ms the swoop has fallen by little more than a semitone.
    const double start = crossingFrequency (audio, 0.0, 0.03);
    // Note 57 is A at 220 Hz. Eleven semitones above that is about 415 Hz, which the first 30 ms
    // must show.
    const double settled = crossingFrequency (audio, 1.0, 1.4);
    EXPECT_NEAR (settled, 220.0, 5.0);
    EXPECT_NEAR (12.0 * std::log2 (start / settled), 11.0, 1.0);
}

TEST (FactoryPromises, velocityOpensTheBrassFilter)
{
    std::vector<double> highs;
    // A fresh render at each velocity. Full velocity must put at least 5 dB more of its energy
    // above 1 kHz.
    for (int velocity : { 40, 127 })
    {
        auto processor = processorWithPreset ("Brass Stab of Doom");
        highs.push_back (energyAboveDb (play (*processor, heldNotes ({ 43, 50, 55, 58 }, 1.0, velocity), 1.0), 1000.0));
    }
    EXPECT_GT (highs[1], highs[0] + 5.0);
}

TEST (FactoryPromises, playingHarderBringsMoreRadiation)
{
    std::vector<int> clicks;
    for (int velocity : { 30, 127 })
    {
        auto processor = processorWithPreset ("Radioactive Fallout Zone");
        // Only the counter, so its clicks can be counted.
        for (const char* layer : { "atmoDrone", "atmoWind", "atmoStatic", "atmoRadar", "springMix" })
            test::setParameter (*processor, layer, 0.0f);
        // The note is held for 4 s, so the counter has time to produce enough clicks to compare.
        clicks.push_back (countClicks (play (*processor, heldNotes ({ 60 }, 4.0, velocity), 4.0)));
    }
    // The soft note must still click. The hard note must click more than three times as often, so
    // 4 soft clicks need 13 or more hard ones.
    EXPECT_GT (clicks[0], 0);
    EXPECT_GT (clicks[1], 3 * clicks[0]);
}

TEST (FactoryPromises, modWheelWidensTheWobblePeoplesSweep)
{
    std::vector<double> spans;
    for (int wheel : { 0, 127 })
    {
        // The mod wheel at 0 and at 127 is sent with the note. The span is measured from 0.2 to
        // 2.4 s, leaving out the onset and the note's end at 2.5 s, and must widen by more than an
        // octave.
        auto processor = processorWithPreset ("Invasion of the Wobble People");
        test::setParameter (*processor, "echoOn", 0.0f);
        const auto notes = withController (heldNotes ({ 57 }, 2.5), juce::MidiMessage::controllerEvent (1, 1, wheel));
        spans.push_back (pitchSpanSemitones (play (*processor, notes, 2.5), 0.2, 2.4));
    }
    EXPECT_GT (spans[1], spans[0] + 12.0);
}

TEST (FactoryPromises, wheelAndPressureOpenTheSwampThingsMouth)
{
    // Renders one held note, with an optional controller stamped at its start. nullptr gives the
    // baseline.
    const auto mouth = [] (const juce::MidiMessage* controller)
    {
        auto processor = processorWithPreset ("Swamp Thing Gargle");
        auto notes = heldNotes ({ 45 }, 2.0);
        if (controller != nullptr)
            notes = withController (notes, *controller);
        return energyAboveDb (play (*processor, notes, 2.0), 600.0);
    };

    const auto wheel = juce::MidiMessage::controllerEvent (1, 1, 127);
    const auto pressure = juce::MidiMessage::channelPressureChange (1, 127);
    // Full wheel and full channel pressure must each raise the share above 600 Hz by more than 3
    // dB over the plain note.
    const double closed = mouth (nullptr);
    EXPECT_GT (mouth (&wheel), closed + 3.0);
    EXPECT_GT (mouth (&pressure), closed + 3.0);
}
