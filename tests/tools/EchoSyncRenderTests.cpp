// A synced echo measured on renders: its repeats must land on the note value at the host's tempo.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "common/TestHelpers.h"
#include "plugin/PluginProcessor.h"
#include "render/OfflineRender.h"

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double burstSeconds = 0.03;
    constexpr double referenceSeconds = 0.03;
    constexpr double searchSeconds = 0.02;

    int samples (double seconds) { return (int) std::lround (seconds * sampleRate); }

    // A short burst of static into an echo with nothing else coloured: broadband, so each repeat
    // correlates with the dry burst at one sharp lag.
    std::unique_ptr<ZorvaneAudioProcessor> staticBurstIntoSyncedEcho()
    {
        auto p = std::make_unique<ZorvaneAudioProcessor>();
        const std::pair<const char*, float> settings[] = {
            { "voiceMode", 0.0f }, { "sourceA", 5.0f }, { "atmoDrone", 0.0f }, { "atmoWind", 0.0f }, { "atmoStatic", 1.0f },
            { "atmoGeiger", 0.0f }, { "atmoRadar", 0.0f }, { "filterCutoff", 20000.0f }, { "ampAttack", 1.0f },
            { "ampRelease", 5.0f }, { "springOn", 0.0f }, { "wowOn", 0.0f }, { "echoOn", 1.0f }, { "echoMix", 1.0f },
            { "echoFeedback", 0.6f }, { "echoSync", 1.0f },
        };
        for (const auto& [id, value] : settings)
            test::setParameter (*p, id, value);
        return p;
    }

    // Where, in ms after the dry burst, the burst comes round again near an expected time.
    double repeatAfter (const juce::AudioBuffer<float>& out, int channel, int dry, double expectedMs)
    {
        const float* x = out.getReadPointer (channel);
        const int length = samples (referenceSeconds);
        const int centre = dry + samples (expectedMs * 0.001);
        const int from = centre - samples (searchSeconds), to = centre + samples (searchSeconds);

        std::vector<double> correlation;
        for (int lag = from; lag < to && lag + length <= out.getNumSamples(); ++lag)
        {
            double sum = 0.0;
            for (int i = 0; i < length; ++i)
                sum += (double) x[dry + i] * x[lag + i];
            correlation.push_back (sum);
        }

        if (correlation.size() < 3)
            return -1.0;

        const auto best = (int) (std::max_element (correlation.begin(), correlation.end()) - correlation.begin());
        double fraction = 0.0;
        if (best > 0 && best + 1 < (int) correlation.size())
        {
            const double a = correlation[(size_t) best - 1], b = correlation[(size_t) best], c = correlation[(size_t) best + 1];
            fraction = 0.5 * (a - c) / (a - 2.0 * b + c);
        }
        return (from + best + fraction - dry) * 1000.0 / sampleRate;
    }

    int onsetOf (const juce::AudioBuffer<float>& out, int from)
    {
        for (int i = from; i < out.getNumSamples(); ++i)
            if (std::abs (out.getSample (0, i)) > 1.0e-3f)
                return i;
        return -1;
    }

    void expectRepeatsOnTheBeat (const juce::AudioBuffer<float>& out, int dry, double noteMs, int numRepeats)
    {
        for (int channel = 0; channel < out.getNumChannels(); ++channel)
            for (int k = 1; k <= numRepeats; ++k)
                EXPECT_NEAR (repeatAfter (out, channel, dry, k * noteMs), k * noteMs, 1.0) << "channel " << channel << ", repeat " << k;
    }

    // A play head whose tempo the test changes between blocks.
    struct TempoPlayHead final : juce::AudioPlayHead
    {
        double bpm = 120.0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setIsPlaying (true);
            return info;
        }
    };
}

TEST (EchoSyncRender, RepeatsLandOnTheQuarterNoteAtNinetyOneTwentyAndOneFifty)
{
    for (const double bpm : { 90.0, 120.0, 150.0 })
    {
        SCOPED_TRACE (juce::String (bpm) + " BPM");
        auto processor = staticBurstIntoSyncedEcho();

        // The burst comes after the echo's fade-in, so every repeat is a whole copy of it.
        render::NoteSchedule schedule;
        schedule.events.push_back ({ samples (0.5), juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100) });
        schedule.events.push_back ({ samples (0.5 + burstSeconds), juce::MidiMessage::noteOff (1, 72) });
        schedule.lengthSamples = samples (0.5 + burstSeconds);

        render::RenderSettings settings;
        settings.sampleRate = sampleRate;
        settings.tempo = bpm;
        settings.tailSamples = samples (2.3);

        juce::AudioBuffer<float> out (2, (int) render::renderLength (schedule, settings));
        ASSERT_TRUE (render::renderOffline (*processor, schedule, settings, [&out, written = 0] (const auto& block, int start, int n) mutable
        {
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, written, block, ch, start, n);
            written += n;
            return true;
        }));

        const int dry = onsetOf (out, 0);
        ASSERT_NEAR (dry, samples (0.5), samples (0.005));
        expectRepeatsOnTheBeat (out, dry, 60000.0 / bpm, 3);
    }
}

TEST (EchoSyncRender, RepeatsFollowATempoChange)
{
    auto processor = staticBurstIntoSyncedEcho();
    TempoPlayHead playHead;
    processor->setPlayHead (&playHead);
    processor->setPlayConfigDetails (0, 2, sampleRate, 512);
    processor->prepareToPlay (sampleRate, 512);

    // 120 BPM, a burst at 0.5 s; the host goes to 150 at 1.4 s, and a second burst follows at 3 s,
    // once the tape has glided to the new time.
    const int firstBurst = samples (0.5), tempoChange = samples (1.4), secondBurst = samples (3.0);
    const int length = samples (4.0);
    juce::AudioBuffer<float> out (2, length);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    for (int position = 0; position < length; position += 512)
    {
        const int n = std::min (512, length - position);
        midi.clear();
        for (const int burst : { firstBurst, secondBurst })
        {
            if (burst >= position && burst < position + n)
                midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), burst - position);
            const int end = burst + samples (burstSeconds);
            if (end >= position && end < position + n)
                midi.addEvent (juce::MidiMessage::noteOff (1, 72), end - position);
        }

        playHead.bpm = position >= tempoChange ? 150.0 : 120.0;
        block.setSize (2, n, false, false, true);
        processor->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, position, block, ch, 0, n);
    }
    processor->setPlayHead (nullptr);

    // The dry bursts come out after the chain's latency (the first repeats' tail still rings
    // when the second comes, so it is not found by its onset).
    const int latency = processor->getLatencySamples();
    const int first = firstBurst + latency;
    const int second = secondBurst + latency;
    ASSERT_NEAR (onsetOf (out, 0), first, samples (0.002));

    {
        SCOPED_TRACE ("before the change");
        expectRepeatsOnTheBeat (out, first, 500.0, 1);
    }
    {
        SCOPED_TRACE ("after the change");
        expectRepeatsOnTheBeat (out, second, 400.0, 2);
    }
}
