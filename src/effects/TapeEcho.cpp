#include "effects/TapeEcho.h"

namespace fx
{
    namespace
    {
        constexpr double maximumDelaySeconds = 2.123; // 2 s x 1.06 plus the modulation
        constexpr int delayHeadroom = 12;
        constexpr float timeRangeMs[] = { 10.0f, 2000.0f };
        constexpr float maximumFeedback = 0.95f;
        constexpr double feedbackHighPassHz = 120.0;
        constexpr double delayGlideSeconds = 0.25;
        constexpr float wowHz = 0.55f;
        constexpr double driftHoldSeconds = 0.3;
        constexpr float driftGlide = 0.0002f;
        constexpr float modulationSeconds = 0.0015f;
        constexpr float wowShare = 0.7f;
        constexpr float driftShare = 0.3f;
        constexpr float tapOffsetSeconds = 0.0015f;
        constexpr float rightDelayRatio = 1.06f;
        constexpr float minimumDelay = 2.0f;
        constexpr double brightestDegradeHz = 12000.0;
        constexpr double degradeOctaves = 2.6;
        constexpr float degradeDrive = 1.5f;
        constexpr float hissLevel = 0.002f;
    }

    void TapeEcho::prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;

        for (auto& c : channels)
        {
            c.line.prepare (static_cast<int> (maximumDelaySeconds * sampleRate) + delayHeadroom);
            c.feedbackHighPass.reset();
            c.feedbackHighPass.setCutoff (feedbackHighPassHz, sampleRate);
            c.degradeLowPass.reset();
        }

        delayGlide = 1.0 - std::exp (-1.0 / (delayGlideSeconds * sampleRate));
        driftHold = static_cast<int> (driftHoldSeconds * sampleRate);

        onSwitch.prepare (sampleRate);
        for (auto* smoother : { &time, &feedback, &degrade, &mix })
            smoother->prepare (sampleRate, parameterRampSeconds, true);

        smoothedDelay = 0.0;
        wander = {};
        wander.generator = seed;
        idle = true;
    }

    void TapeEcho::setTargets (const FxSettings& s) noexcept
    {
        onSwitch.set (s.echoOn);
        time.setTarget (clampSetting (s.echoTime, timeRangeMs[0], timeRangeMs[1]));
        feedback.setTarget (clampSetting (s.echoFeedback, 0.0f, maximumFeedback));
        degrade.setTarget (clampSetting (s.echoDegrade, 0.0f, 1.0f));
        mix.setTarget (clampSetting (s.echoMix, 0.0f, 1.0f));
    }

    double TapeEcho::samplesFor (float milliseconds) const noexcept
    {
        return (double) milliseconds * 0.001 * sampleRate;
    }

    // Delay wander in samples: a slow wow plus random drift, deeper with more degrade.
    float TapeEcho::Wander::next (float degradeAmount, float sampleRate, int driftHold) noexcept
    {
        dsp::advancePhase (wowPhase, wowHz / sampleRate);
        const float w = dsp::sineLookup (wowPhase);
        const float d = drift.next (generator, driftHold, driftGlide);
        return degradeAmount * modulationSeconds * sampleRate * (wowShare * w + driftShare * d);
    }

    void TapeEcho::process (StereoBlock block) noexcept
    {
        if (idle)
        {
            // Restart at the set time, with no glide from a stale length.
            smoothedDelay = samplesFor (time.getCurrent());
            idle = false;
        }

        const double degradeHz = brightestDegradeHz * std::exp2 (-degradeOctaves * (double) degrade.getCurrent());
        for (auto& c : channels)
            c.degradeLowPass.setCutoff (degradeHz, sampleRate);

        const auto sr = static_cast<float> (sampleRate);
        const float tapOffset = tapOffsetSeconds * sr;

        // Everything that changes per sample works on local copies: stores to the block and to the
        // delay lines could alias the members and would keep them out of registers.
        auto onFade = onSwitch;
        auto feedbackRamp = feedback, degradeRamp = degrade, mixRamp = mix, timeRamp = time;
        OnePole highPasses[numWorkChannels] = { channels[0].feedbackHighPass, channels[1].feedbackHighPass };
        OnePole lowPasses[numWorkChannels] = { channels[0].degradeLowPass, channels[1].degradeLowPass };
        auto motion = wander;
        double delaySamples = smoothedDelay;

        for (int i = 0; i < block.numSamples; ++i)
        {
            const float on = onFade.next();
            const float fb = feedbackRamp.next();
            const float deg = degradeRamp.next();
            const float wet = mixRamp.next() * on;
            delaySamples += (samplesFor (timeRamp.next()) - delaySamples) * delayGlide;

            const float m = motion.next (deg, sr, driftHold);
            const auto delay = static_cast<float> (delaySamples);
            const float delays[numWorkChannels] = {
                std::max (minimumDelay, delay + m + tapOffset),
                std::max (minimumDelay, rightDelayRatio * delay + m + tapOffset)
            };
            const float drive = 1.0f + degradeDrive * deg;

            for (int ch = 0; ch < numWorkChannels; ++ch)
            {
                auto& line = channels[(size_t) ch].line;
                float& x = block.channel (ch)[i];

                const float tap = line.readCubic (delays[ch]);
                const float darkened = lowPasses[ch].lowPass (highPasses[ch].highPass (tap));
                const float saturated = softClip (darkened * drive) / drive;
                const float hiss = dsp::bipolarNoise (motion.generator) * deg * hissLevel;

                line.push (x * on + fb * (saturated + hiss));
                x += tap * wet;
            }
        }

        onSwitch = onFade;
        feedback = feedbackRamp;
        degrade = degradeRamp;
        mix = mixRamp;
        time = timeRamp;
        for (int ch = 0; ch < numWorkChannels; ++ch)
        {
            channels[(size_t) ch].feedbackHighPass = highPasses[ch];
            channels[(size_t) ch].degradeLowPass = lowPasses[ch];
        }
        wander = motion;
        smoothedDelay = delaySamples;
    }

    void TapeEcho::eraseMemory() noexcept
    {
        for (auto& c : channels)
        {
            c.line.clear();
            c.feedbackHighPass.reset();
            c.degradeLowPass.reset();
        }
        smoothedDelay = samplesFor (time.getTarget());
        idle = true;
    }

    void TapeEcho::processIdle (StereoBlock block) noexcept
    {
        for (auto* smoother : { &time, &feedback, &degrade, &mix })
            smoother->skip (block.numSamples);

        if (! idle)
            eraseMemory();
    }
}
