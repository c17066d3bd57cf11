#include "effects/WowFlutter.h"

namespace fx
{
    namespace
    {
        constexpr double ramp200ms = 0.200;
        constexpr double maximumDelaySeconds = 0.02;
        constexpr int delayHeadroom = 12;
        constexpr float wowHz = 0.5f;
        constexpr float flutterHz = 7.0f;
        constexpr float wowPitchDeviation = 0.008f;     // at full amount
        constexpr float flutterPitchDeviation = 0.0015f;
        constexpr float deepestWowSeconds = 0.006f;
        constexpr float baseDelayDepths = 1.25f;        // keeps the swing clear of the minimum
        constexpr float minimumDelay = 2.0f;
        constexpr float wowSineShare = 0.75f;
        constexpr float wowDriftShare = 0.25f;
        constexpr float driftGlidePerSpeed = 0.0005f;
        constexpr float speedRange[] = { 0.25f, 4.0f };
    }

    WowFlutter::Depths WowFlutter::depthsFor (float amountValue, float speedValue) noexcept
    {
        // A sine delay of depth D at rate f bends the pitch by 2 pi f D at most.
        return { std::min (deepestWowSeconds, amountValue * wowPitchDeviation / (dsp::twoPi * wowHz * speedValue)),
                 amountValue * flutterPitchDeviation / (dsp::twoPi * flutterHz * speedValue) };
    }

    void WowFlutter::prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;

        for (auto& line : lines)
            line.prepare (static_cast<int> (maximumDelaySeconds * sampleRate) + delayHeadroom);

        onSwitch.prepare (sampleRate);
        amount.prepare (sampleRate, ramp200ms, true);
        speed.prepare (sampleRate, ramp200ms, true);

        wowPhase = flutterPhase = 0.0f;
        drift.reset();
        generator = seed;
    }

    void WowFlutter::setTargets (const FxSettings& s) noexcept
    {
        onSwitch.set (s.wowOn);
        amount.setTarget (clampSetting (s.wowAmount, 0.0f, 1.0f));
        speed.setTarget (clampSetting (s.wowSpeed, speedRange[0], speedRange[1]));
    }

    // The modulated delay in samples, never below the two-sample minimum.
    float WowFlutter::nextDelay() noexcept
    {
        const float a = amount.next();
        const float v = speed.next();
        const auto sr = static_cast<float> (sampleRate);

        dsp::advancePhase (wowPhase, wowHz * v / sr);
        dsp::advancePhase (flutterPhase, flutterHz * v / sr);
        const float d = drift.next (generator, static_cast<int> (sampleRate / (2.0 * v)), v * driftGlidePerSpeed);

        const auto depths = depthsFor (a, v);
        const float swing = (wowSineShare * dsp::sineLookup (wowPhase) + wowDriftShare * d) * depths.wow
                          + dsp::sineLookup (flutterPhase) * depths.flutter;
        return (depths.wow + depths.flutter) * baseDelayDepths * sr + minimumDelay + swing * sr;
    }

    void WowFlutter::process (StereoBlock block) noexcept
    {
        for (int i = 0; i < block.numSamples; ++i)
        {
            const float on = onSwitch.next();
            const float delay = nextDelay();

            for (int ch = 0; ch < numWorkChannels; ++ch)
            {
                auto& line = lines[(size_t) ch];
                float& x = block.channel (ch)[i];

                line.push (x);
                x += on * (line.readCubic (delay) - x);
            }
        }
    }

    void WowFlutter::processIdle (StereoBlock block) noexcept
    {
        amount.skip (block.numSamples);
        speed.skip (block.numSamples);

        // Keep recording, so the delay holds recent audio when the device is switched on.
        for (int ch = 0; ch < numWorkChannels; ++ch)
            for (int i = 0; i < block.numSamples; ++i)
                lines[(size_t) ch].push (block.channel (ch)[i]);
    }
}
