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

    WowFlutter::Motion WowFlutter::motionFor (float a, float v) const noexcept
    {
        const auto sr = static_cast<float> (sampleRate);
        return { wowHz * v / sr, flutterHz * v / sr, static_cast<int> (sampleRate / (2.0 * v)), v * driftGlidePerSpeed,
                 depthsFor (a, v) };
    }

    // The modulated delay in samples, never below the two-sample minimum.
    float WowFlutter::nextDelay (const Motion& motion) noexcept
    {
        const auto sr = static_cast<float> (sampleRate);

        dsp::advancePhase (wowPhase, motion.wowIncrement);
        dsp::advancePhase (flutterPhase, motion.flutterIncrement);
        const float d = drift.next (generator, motion.driftHold, motion.driftGlide);

        const auto& depths = motion.depths;
        const float swing = (wowSineShare * dsp::sineLookup (wowPhase) + wowDriftShare * d) * depths.wow
                          + dsp::sineLookup (flutterPhase) * depths.flutter;
        return (depths.wow + depths.flutter) * baseDelayDepths * sr + minimumDelay + swing * sr;
    }

    void WowFlutter::process (StereoBlock block) noexcept
    {
        // While the amount and speed hold still, their motion is worked out once for the block.
        const bool steady = ! amount.isRamping() && ! speed.isRamping();
        const auto steadyMotion = motionFor (amount.getCurrent(), speed.getCurrent());

        for (int i = 0; i < block.numSamples; ++i)
        {
            const float on = onSwitch.next();
            const float a = amount.next();
            const float v = speed.next();
            const float delay = nextDelay (steady ? steadyMotion : motionFor (a, v));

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
            lines[(size_t) ch].pushBlock (block.channel (ch), block.numSamples);
    }
}
