#include "effects/TapeEcho.h"

namespace fx
{
    namespace
    {
        constexpr double maximumDelaySeconds = 2.123; // 2 s x 1.06 plus the modulation
        constexpr int delayHeadroom = 12;
        constexpr float maximumFeedback = 0.95f;
        constexpr double feedbackHighPassHz = 120.0;
        constexpr double delayGlideSeconds = 0.25;
        constexpr float wowHz = 0.55f;
        constexpr double driftHoldSeconds = 0.3;
        constexpr double driftGlideAtReference = 0.0002; // per sample at the reference rate
        constexpr float modulationSeconds = 0.0015f;
        constexpr float wowShare = 0.7f;
        constexpr float driftShare = 0.3f;
        constexpr float tapOffsetSeconds = 0.0015f;
        constexpr float rightDelayRatio = 1.06f;
        // A synced echo keeps both sides on the beat: the right side's lag would add up, repeat
        // after repeat, against the tempo.
        constexpr float syncedRightRatio = 1.0f;
        constexpr float ratioSnap = 1.0e-6f;
        constexpr float minimumDelay = 2.0f;
        constexpr double brightestDegradeHz = 12000.0;
        constexpr double degradeOctaves = 2.6;
        constexpr float degradeDrive = 1.5f;
        constexpr float hissLevelAtReference = 0.002f;
        // The hiss gate falls by the quiet floor over the time the repeats take to fall as far:
        // the tape's passes until the feedback has taken 120 dB off.
        constexpr double floorDecades = 6.0;
        constexpr double mostPasses = 1000.0;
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

        delayGlide = dsp::smoothingPerStep (delayGlideSeconds, sampleRate);
        driftHold = static_cast<int> (driftHoldSeconds * sampleRate);
        driftGlide = static_cast<float> (1.0 - dsp::decayAtRate (1.0 - driftGlideAtReference, sampleRate));
        hissLevel = hissLevelAtReference * dsp::whiteNoiseScale (sampleRate);
        hissGate = 0.0f;
        gateTime = gateFeedback = -1.0f;
        writtenAge.forget();

        onSwitch.prepare (sampleRate);
        for (auto* smoother : { &time, &feedback, &degrade, &mix })
            smoother->prepare (sampleRate, parameterRampSeconds, true);

        smoothedDelay = 0.0;
        rightRatio = rightRatioTarget = rightDelayRatio;
        wowPhase = 0.0f;
        drift.reset();
        generator = seed;
        hissGenerator = hissSeed;
        idle = true;
        tunedDegrade = -1.0f;
    }

    void TapeEcho::setTargets (const FxSettings& s) noexcept
    {
        onSwitch.set (s.echoOn);
        const float timeMs = s.echoSync ? setTimeForRepeatAfter (s.echoSyncedTime) : s.echoTime;
        time.setTarget (clampSetting (timeMs, shortestTimeMs, longestTimeMs));
        rightRatioTarget = s.echoSync ? syncedRightRatio : rightDelayRatio;
        feedback.setTarget (clampSetting (s.echoFeedback, 0.0f, maximumFeedback));
        degrade.setTarget (clampSetting (s.echoDegrade, 0.0f, 1.0f));
        mix.setTarget (clampSetting (s.echoMix, 0.0f, 1.0f));
        // The tape is heard through the mix, and again in the springs after it: half the floor.
        tapeFloor = floorThrough (0.5f * s.silenceFloor, mix.getTarget());

        tuneHissGate();
    }

    void TapeEcho::tuneHissGate() noexcept
    {
        if (time.getTarget() == gateTime && feedback.getTarget() == gateFeedback)
            return;

        gateTime = time.getTarget();
        gateFeedback = feedback.getTarget();
        const double fallPerPass = -std::log10 (std::max ((double) gateFeedback, 1.0e-3));
        const double passes = 1.0 + std::min (mostPasses, floorDecades / fallPerPass);
        const double fadeSamples = std::max (1.0, passes * rightDelayRatio * samplesFor (gateTime));
        hissGateRelease = static_cast<float> (std::pow (10.0, -floorDecades / fadeSamples));
    }

    bool TapeEcho::controlsSettled() const noexcept
    {
        return ! onSwitch.isFading() && ! time.isRamping() && ! feedback.isRamping() && ! degrade.isRamping() && ! mix.isRamping();
    }

    bool TapeEcho::isQuiet() const noexcept
    {
        if (! isRunning())
            return true;

        for (const auto& c : channels)
            if (std::abs (c.feedbackHighPass.state) > tapeFloor || std::abs (c.degradeLowPass.state) > tapeFloor)
                return false;

        // The taps reach back no further than the longer channel's delay at its deepest wander.
        const double deepest = std::max (smoothedDelay, samplesFor (time.getTarget())) * rightDelayRatio
                             + (modulationSeconds + tapOffsetSeconds) * sampleRate + 4.0;
        return controlsSettled() && tunedDegrade == degrade.getCurrent() && writtenAge.covers ((int) std::ceil (deepest));


    }

    void TapeEcho::skipSilence (int numSamples) noexcept
    {
        const auto sr = static_cast<float> (sampleRate);
        const double targetDelay = samplesFor (time.getCurrent());
        const float wowIncrement = wowHz / sr;

        for (int i = 0; i < numSamples; ++i)
        {
            smoothedDelay += (targetDelay - smoothedDelay) * delayGlide;
            if (rightRatio != rightRatioTarget)
                stepRightRatio();
            dsp::advancePhase (wowPhase, wowIncrement);
            drift.next (generator, driftHold, driftGlide);
            for (int ch = 0; ch < numWorkChannels; ++ch)
                dsp::bipolarNoise (hissGenerator);
        }

        hissGate *= std::pow (hissGateRelease, (float) numSamples);
        writtenAge.note (0.0f, numSamples, tapeFloor);
    }

    // The hiss gate for each sample of a piece: open while anything comes in, fading after.
    void TapeEcho::nextGates (StereoBlock piece, float* gates) noexcept
    {
        for (int i = 0; i < piece.numSamples; ++i)
        {
            const bool recording = std::max (std::abs (piece.left[i]), std::abs (piece.right[i])) > quietFloor;
            hissGate = recording ? 1.0f : hissGate * hissGateRelease;
            gates[i] = hissGate;
        }
        dsp::flushTinyToZero (hissGate);
    }

    double TapeEcho::samplesFor (float milliseconds) const noexcept
    {
        return (double) milliseconds * 0.001 * sampleRate;
    }

    // The tap sits the tape head's gap behind the set time, and the line is read before the new
    // sample goes in, one sample more.
    float TapeEcho::setTimeForRepeatAfter (float milliseconds) const noexcept
    {
        return milliseconds - 1000.0f * tapOffsetSeconds - (float) (1000.0 / sampleRate);
    }

    void TapeEcho::stepRightRatio() noexcept
    {
        rightRatio += (rightRatioTarget - rightRatio) * (float) delayGlide;
        if (std::abs (rightRatioTarget - rightRatio) < ratioSnap)
            rightRatio = rightRatioTarget;
    }

    void TapeEcho::glideRightRatio (float* ratios, int numSamples) noexcept
    {
        if (rightRatio == rightRatioTarget)
        {
            std::fill_n (ratios, numSamples, rightRatio);
            return;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            stepRightRatio();
            ratios[i] = rightRatio;
        }
    }

    void TapeEcho::tuneDegrade() noexcept
    {
        tunedDegrade = degrade.getCurrent();
        const double degradeHz = brightestDegradeHz * std::exp2 (-degradeOctaves * (double) tunedDegrade);
        for (auto& c : channels)
            c.degradeLowPass.setCutoff (degradeHz, sampleRate);
    }

    DSP_HOT_LOOP void TapeEcho::processPiece (StereoBlock block) noexcept
    {
        for (int start = 0; start < block.numSamples; start += maxPiece)
        {
            const int n = std::min (maxPiece, block.numSamples - start);
            float gates[maxPiece];
            nextGates (slice (block, start, n), gates);
            Controls controls;
            nextControls (controls, gates, n);

            float written = 0.0f;
            for (int ch = 0; ch < numWorkChannels; ++ch)
                written = std::max (written, runChannel (ch, block.channel (ch) + start, controls, n));
            writtenAge.note (written, n, tapeFloor);

        }
    }

    // After the piece it runs: clang wants a function built for several processors declared so
    // before its first use.
    void TapeEcho::process (StereoBlock block, int samplesToTick) noexcept
    {
        if (idle)
        {
            // Restart at the set time, with no glide from a stale length.
            smoothedDelay = samplesFor (time.getCurrent());
            rightRatio = rightRatioTarget;
            idle = false;
        }

        // Waking, the echo tunes at once; while the degrade moves, at every tick.
        if (tunedDegrade < 0.0f)
            tuneDegrade();

        const bool moving = degrade.isRamping() || tunedDegrade != degrade.getCurrent();
        runOnControlGrid (block, samplesToTick, moving, [this] { tuneDegrade(); }, [this] (StereoBlock piece) { processPiece (piece); });
    }

    // The per-sample controls of a piece: the smoothers, the gliding delay with its wow and
    // drift, and the hiss draws (left, then right, as they always come). The wow's sines and the
    // delays follow in one vectorised pass.
    void TapeEcho::nextControls (Controls& c, const float* gates, int numSamples) noexcept
    {
        const auto sr = static_cast<float> (sampleRate);
        const float tapOffset = tapOffsetSeconds * sr;
        const float wowIncrement = wowHz / sr;
        float wowPhases[maxPiece], drifts[maxPiece], degrades[maxPiece], delays[maxPiece], rightRatios[maxPiece];
        glideRightRatio (rightRatios, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            c.on[i] = onSwitch.next();
            c.feedback[i] = feedback.next();
            degrades[i] = degrade.next();
            c.wet[i] = mix.next() * c.on[i];
            smoothedDelay += (samplesFor (time.next()) - smoothedDelay) * delayGlide;
            delays[i] = static_cast<float> (smoothedDelay);

            dsp::advancePhase (wowPhase, wowIncrement);
            wowPhases[i] = wowPhase;
            drifts[i] = drift.next (generator, driftHold, driftGlide);

            for (int ch = 0; ch < numWorkChannels; ++ch)
                c.hiss[ch][i] = dsp::bipolarNoise (hissGenerator) * degrades[i] * hissLevel * gates[i];
        }

        for (int i = 0; i < numSamples; ++i)
        {
            // Delay wander in samples: a slow wow plus random drift, deeper with more degrade.
            const float m = degrades[i] * modulationSeconds * sr * (wowShare * dsp::fastSine (wowPhases[i]) + driftShare * drifts[i]);
            c.delay[0][i] = std::max (minimumDelay, delays[i] + m + tapOffset);
            c.delay[1][i] = std::max (minimumDelay, rightRatios[i] * delays[i] + m + tapOffset);
            c.drive[i] = 1.0f + degradeDrive * degrades[i];
            c.inverseDrive[i] = 1.0f / c.drive[i];
        }
    }

    // One channel's repeats for a piece. Its filters work on local copies: stores to the block and
    // to the delay line could alias the members and would keep them out of registers.
    float TapeEcho::runChannel (int ch, float* x, const Controls& c, int numSamples) noexcept
    {
        auto& channel = channels[(size_t) ch];
        auto& line = channel.line;
        auto highPass = channel.feedbackHighPass;
        auto lowPass = channel.degradeLowPass;
        float written = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            const float tap = line.readCubic (c.delay[ch][i]);
            const float darkened = lowPass.lowPass (highPass.highPass (tap));
            const float saturated = softClip (darkened * c.drive[i]) * c.inverseDrive[i];

            const float recorded = x[i] * c.on[i] + c.feedback[i] * (saturated + c.hiss[ch][i]);
            line.push (recorded);
            written = std::max (written, std::abs (recorded));
            x[i] += tap * c.wet[i];
        }

        channel.feedbackHighPass = highPass;

        channel.degradeLowPass = lowPass;
        return written;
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
        rightRatio = rightRatioTarget;
        idle = true;
        tunedDegrade = -1.0f;
        hissGate = 0.0f;
        writtenAge.forget();
    }


    void TapeEcho::reset() noexcept
    {
        onSwitch.snapToTarget();
        for (auto* smoother : { &time, &feedback, &degrade, &mix })
            smoother->snapToTarget();
        eraseMemory();
        wowPhase = 0.0f;
        drift.reset();
        generator = seed;
        hissGenerator = hissSeed;
    }

    void TapeEcho::processIdle (StereoBlock block) noexcept
    {
        for (auto* smoother : { &time, &feedback, &degrade, &mix })
            smoother->skip (block.numSamples);

        if (! idle)
            eraseMemory();
    }
}
