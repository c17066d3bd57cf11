#include "effects/Saturation.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace fx
{
    namespace
    {
        constexpr int oversamplingFactor = HalfBandOversampler::factor;
        constexpr float referenceLevel = 0.25f;
        constexpr float tubeBias = 0.25f;
        const float tubeBiasOffset = softClip (tubeBias); // 0.245464846
        constexpr float minimumShapedLevel = 0.001f;
        constexpr float transistorInputScale = 0.8f;
        constexpr double dcBlockerHz = 10.0;
        constexpr double toneLowestHz = 2000.0;
        constexpr double toneStartHz = 20000.0;
        constexpr float maximumDriveDb = 36.0f;
        constexpr float minimumDriveDb = -120.0f; // below the -100 dB floor where the drive is silent

        // Flat at +-1 from u = +-1 on, where the cubic meets it (the clamp makes that exact).
        inline float transistorShape (float x, float g) noexcept
        {
            const float u = std::clamp (transistorInputScale * g * x, -1.0f, 1.0f);
            return u * (1.5f - 0.5f * u * u);
        }

        // A biased, asymmetric clip with the bias's static offset removed.
        inline float tubeShape (float x, float g) noexcept
        {
            return softClip (g * x + tubeBias) - tubeBiasOffset;
        }

        // Shapes the oversampled block in place with the gain and makeup of each input sample.
        // Branch-free, so it vectorises.
        template <typename Shape>
        void applyShape (float* samples, int numInputSamples, const float* gains, const float* makeups, Shape shape) noexcept
        {
            for (int i = 0; i < numInputSamples; ++i)
            {
                const float g = gains[i];
                const float makeup = makeups[i];
                float* group = samples + oversamplingFactor * i;

                for (int k = 0; k < oversamplingFactor; ++k)
                    group[k] = shape (group[k], g) * makeup;
            }
        }
    }

    float Saturation::shape (std::int32_t shapeType, float x, float g) noexcept
    {
        return shapeType == transistor ? transistorShape (x, g) : tubeShape (x, g);
    }

    float Saturation::makeupFor (std::int32_t shapeType, float g) noexcept
    {
        return referenceLevel / std::max (std::abs (shape (shapeType, referenceLevel, g)), minimumShapedLevel);
    }

    void Saturation::prepare (double newSampleRate, int blockSize)
    {
        sampleRate = newSampleRate;

        oversampler.prepare (blockSize);
        latencySamples = oversampler.getLatencySamples();

        for (auto* buffer : { &gains, &makeups, &mixes, &ons, &dry[0], &dry[1] })
            buffer->assign ((size_t) blockSize, 0.0f);

        for (auto& delay : dryDelays)
            delay.prepare (latencySamples, blockSize);

        for (auto& filter : toneFilters)
        {
            filter.reset();
            filter.setCutoff (toneStartHz, oversamplingFactor * sampleRate);
        }

        for (auto& filter : dcBlockers)
        {
            filter.reset();
            filter.setCutoff (dcBlockerHz, sampleRate);
        }

        onSwitch.prepare (sampleRate);
        for (auto* smoother : { &drive, &tone, &mix })
            smoother->prepare (sampleRate, parameterRampSeconds, true);

        cachedType = -1;
        memoryCleared = true;
        tunedTone = -1.0f;
    }

    void Saturation::setTargets (const FxSettings& s) noexcept
    {
        onSwitch.set (s.satOn);
        type = s.satType >= transistor ? transistor : tube;
        drive.setTarget (clampSetting (s.satDrive, minimumDriveDb, maximumDriveDb));
        tone.setTarget (clampSetting (s.satTone, 0.0f, 1.0f));
        mix.setTarget (clampSetting (s.satMix, 0.0f, 1.0f));
    }

    DSP_HOT_LOOP void Saturation::computeGains (int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float driveDb = drive.next();
            if (driveDb != cachedDrive || type != cachedType)
            {
                cachedDrive = driveDb;
                cachedType = type;
                cachedGain = juce::Decibels::decibelsToGain (driveDb); // 0 at or below -100 dB
                cachedMakeup = makeupFor (type, cachedGain);
            }

            gains[(size_t) i] = cachedGain;
            makeups[(size_t) i] = cachedMakeup;
            mixes[(size_t) i] = mix.next();
            ons[(size_t) i] = onSwitch.next();
        }
    }

    DSP_HOT_LOOP void Saturation::shapeOversampled (float* samples, int numInputSamples) noexcept
    {
        if (type == transistor)
            applyShape (samples, numInputSamples, gains.data(), makeups.data(), transistorShape);
        else
            applyShape (samples, numInputSamples, gains.data(), makeups.data(), tubeShape);
    }

    // The first numChannels work channels through the dry delay and the wet path. The filters of
    // the channels run in shared loops on local copies: their chains of one-pole steps overlap.
    template <int numChannels>
    void Saturation::processChannels (StereoBlock block) noexcept
    {
        const int n = block.numSamples;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            dryDelays[(size_t) ch].process (block.channel (ch), dry[(size_t) ch].data(), n);
            oversampler.upsample (ch, block.channel (ch), n);
            shapeOversampled (oversampler.oversampled (ch), n);
        }

        OnePole tones[numChannels], blockers[numChannels];
        float* fast[numChannels];
        for (int ch = 0; ch < numChannels; ++ch)
        {
            tones[ch] = toneFilters[(size_t) ch];
            blockers[ch] = dcBlockers[(size_t) ch];
            fast[ch] = oversampler.oversampled (ch);
        }

        for (int k = 0; k < oversamplingFactor * n; ++k)
            for (int ch = 0; ch < numChannels; ++ch)
                fast[ch][k] = tones[ch].lowPass (fast[ch][k]);

        for (int ch = 0; ch < numChannels; ++ch)
            oversampler.downsample (ch, block.channel (ch), n);

        for (int i = 0; i < n; ++i)
        {
            const float amount = ons[(size_t) i] * mixes[(size_t) i];
            for (int ch = 0; ch < numChannels; ++ch)
            {
                float& x = block.channel (ch)[i];
                const float dryIn = dry[(size_t) ch][(size_t) i];
                x = dryIn + amount * (blockers[ch].highPass (x) - dryIn);
            }
        }

        for (int ch = 0; ch < numChannels; ++ch)
        {
            toneFilters[(size_t) ch] = tones[ch];
            dcBlockers[(size_t) ch] = blockers[ch];
        }
    }

    // The synth's mix reaches the saturation as the same signal on both channels; while the
    // channels' memories match too, the right channel would only repeat the left's work.
    bool Saturation::channelsMatch (StereoBlock block) const noexcept
    {
        return std::equal (block.left, block.left + block.numSamples, block.right)
            && toneFilters[0].state == toneFilters[1].state && dcBlockers[0].state == dcBlockers[1].state
            && dryDelays[1].holdsTheSameAs (dryDelays[0]) && oversampler.channelsMatch();
    }

    void Saturation::copyLeftToRight (StereoBlock block) noexcept
    {
        std::copy_n (block.left, block.numSamples, block.right);
        dryDelays[1].copyFrom (dryDelays[0]);
        oversampler.copyFirstChannelToSecond();
        toneFilters[1] = toneFilters[0];
        dcBlockers[1] = dcBlockers[0];
    }

    // Silence in every filter memory and in the dry delay: silence in gives exact silence out
    // (both shapes map 0 to 0).
    bool Saturation::isQuiet() const noexcept
    {
        if (! isRunning())
            return true;
        return ! onSwitch.isFading() && ! drive.isRamping() && ! tone.isRamping() && ! mix.isRamping()
            && tunedTone == tone.getCurrent() && holdsOnlySilence();

    }

    bool Saturation::holdsOnlySilence() const noexcept

    {
        for (int ch = 0; ch < numWorkChannels; ++ch)
            if (toneFilters[(size_t) ch].state != 0.0f || dcBlockers[(size_t) ch].state != 0.0f || ! dryDelays[(size_t) ch].isSilent())
                return false;

        return oversampler.isSilent();
    }

    // The one-pole states settle on tiny values instead of reaching 0; far below hearing they are
    // ended, so a silent device can go quiet.
    void Saturation::flushTinyStates() noexcept
    {
        for (int ch = 0; ch < numWorkChannels; ++ch)
        {
            dsp::flushTinyToZero (toneFilters[(size_t) ch].state);
            dsp::flushTinyToZero (dcBlockers[(size_t) ch].state);
        }
    }

    void Saturation::tuneTone() noexcept
    {
        tunedTone = tone.getCurrent();
        const double toneHz = toneLowestHz * std::pow (10.0, (double) tunedTone);
        for (auto& filter : toneFilters)
            filter.setCutoff (toneHz, oversamplingFactor * sampleRate);
    }

    DSP_HOT_LOOP void Saturation::processPiece (StereoBlock block) noexcept
    {
        const int n = block.numSamples;
        computeGains (n);
        tone.skip (n);

        // With no voice sounding the device would only turn silence into silence.
        if (isSilent (block) && holdsOnlySilence())
            return;

        memoryCleared = false;

        if (channelsMatch (block))
        {
            processChannels<1> (block);
            flushTinyStates();
            copyLeftToRight (block);
        }
        else
        {
            processChannels<2> (block);
            flushTinyStates();
        }
    }

    // After the piece it runs: clang wants a function built for several processors declared so
    // before its first use.
    void Saturation::process (StereoBlock block, int samplesToTick) noexcept
    {
        // Waking, the device tunes at once; while the tone moves, at every tick.
        if (tunedTone < 0.0f)
            tuneTone();

        const bool moving = tone.isRamping() || tunedTone != tone.getCurrent();
        runOnControlGrid (block, samplesToTick, moving, [this] { tuneTone(); }, [this] (StereoBlock piece) { processPiece (piece); });
    }

    void Saturation::reset() noexcept
    {
        onSwitch.snapToTarget();
        for (auto* smoother : { &drive, &tone, &mix })
            smoother->snapToTarget();
        oversampler.reset();
        for (auto& delay : dryDelays)
            delay.clear();
        for (auto* filters : { &toneFilters, &dcBlockers })
            for (auto& filter : *filters)
                filter.reset();
        memoryCleared = true;
        tunedTone = -1.0f;
    }

    void Saturation::processIdle (StereoBlock block) noexcept
    {
        for (auto* smoother : { &drive, &tone, &mix })
            smoother->skip (block.numSamples);
        tunedTone = -1.0f;

        // A sleeping oversampler must not replay its old contents when the device wakes.

        if (! memoryCleared)
        {
            oversampler.reset();
            memoryCleared = true;
        }

        for (int ch = 0; ch < numWorkChannels; ++ch)
            dryDelays[(size_t) ch].process (block.channel (ch), block.channel (ch), block.numSamples);
    }
}
