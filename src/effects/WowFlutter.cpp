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
        constexpr float driftGlidePerSpeed = 0.0005f;    // per sample at the reference rate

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
        recordedAge.forget();
    }

    void WowFlutter::reset() noexcept
    {
        onSwitch.snapToTarget();
        amount.snapToTarget();
        speed.snapToTarget();
        for (auto& line : lines)
            line.clear();
        wowPhase = flutterPhase = 0.0f;
        drift.reset();
        generator = seed;
        recordedAge.forget();
    }

    bool WowFlutter::isQuiet() const noexcept
    {
        if (! isRunning())
            return true;
        return ! onSwitch.isFading() && ! amount.isRamping() && ! speed.isRamping() && recordedAge.covers (lines[0].size());
    }

    void WowFlutter::skipSilence (int numSamples) noexcept
    {
        const auto motion = motionFor (amount.getCurrent(), speed.getCurrent());
        for (int i = 0; i < numSamples; ++i)
        {
            dsp::advancePhase (wowPhase, motion.wowIncrement);
            dsp::advancePhase (flutterPhase, motion.flutterIncrement);
            drift.next (generator, motion.driftHold, motion.driftGlide);
        }
        // The delay keeps what it holds: all of it below the floor, it is never heard.
        recordedAge.note (0.0f, numSamples, silenceFloor);

    }

    void WowFlutter::setTargets (const FxSettings& s) noexcept
    {
        onSwitch.set (s.wowOn);
        silenceFloor = s.silenceFloor;

        amount.setTarget (clampSetting (s.wowAmount, 0.0f, 1.0f));
        speed.setTarget (clampSetting (s.wowSpeed, speedRange[0], speedRange[1]));
    }

    WowFlutter::Motion WowFlutter::motionFor (float a, float v) const noexcept
    {
        const auto sr = static_cast<float> (sampleRate);
        // The drift's glide is a step per sample at the reference rate, the same in seconds here.
        const auto driftGlide = static_cast<float> (1.0 - dsp::decayAtRate (1.0 - (double) (v * driftGlidePerSpeed), sampleRate));
        return { wowHz * v / sr, flutterHz * v / sr, static_cast<int> (sampleRate / (2.0 * v)), driftGlide, depthsFor (a, v) };
    }

    // The modulated delays in samples (never below the two-sample minimum) and the switch's fade
    // for the next numSamples (at most maxPiece) samples: the phases and the drift one sample
    // after another, then the sines and the delays in one vectorised pass.
    DSP_HOT_LOOP void WowFlutter::nextDelays (float* delays, float* ons, int numSamples) noexcept
    {
        const auto sr = static_cast<float> (sampleRate);

        // While the amount and speed hold still, their motion is worked out once.
        const bool steady = ! amount.isRamping() && ! speed.isRamping();
        const auto steadyMotion = motionFor (amount.getCurrent(), speed.getCurrent());

        float wowPhases[maxPiece], flutterPhases[maxPiece], drifts[maxPiece], wowDepths[maxPiece], flutterDepths[maxPiece];

        for (int i = 0; i < numSamples; ++i)
        {
            ons[i] = onSwitch.next();
            const float a = amount.next();
            const float v = speed.next();
            const auto motion = steady ? steadyMotion : motionFor (a, v);

            dsp::advancePhase (wowPhase, motion.wowIncrement);
            dsp::advancePhase (flutterPhase, motion.flutterIncrement);
            wowPhases[i] = wowPhase;
            flutterPhases[i] = flutterPhase;
            drifts[i] = drift.next (generator, motion.driftHold, motion.driftGlide);
            wowDepths[i] = motion.depths.wow;
            flutterDepths[i] = motion.depths.flutter;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const float swing = (wowSineShare * dsp::fastSine (wowPhases[i]) + wowDriftShare * drifts[i]) * wowDepths[i]
                              + dsp::fastSine (flutterPhases[i]) * flutterDepths[i];
            delays[i] = (wowDepths[i] + flutterDepths[i]) * baseDelayDepths * sr + minimumDelay + swing * sr;
        }
    }

    DSP_HOT_LOOP void WowFlutter::process (StereoBlock block) noexcept
    {
        recordedAge.note (std::max (loudest (block.left, block.numSamples), loudest (block.right, block.numSamples)), block.numSamples, silenceFloor);


        for (int start = 0; start < block.numSamples; start += maxPiece)
        {
            const int n = std::min (maxPiece, block.numSamples - start);
            float delays[maxPiece], ons[maxPiece];
            nextDelays (delays, ons, n);

            for (int ch = 0; ch < numWorkChannels; ++ch)
            {
                auto& line = lines[(size_t) ch];
                float* x = block.channel (ch) + start;

                for (int i = 0; i < n; ++i)
                {
                    line.push (x[i]);
                    x[i] += ons[i] * (line.readCubic (delays[i]) - x[i]);
                }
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
