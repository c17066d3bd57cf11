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
        constexpr int dryDelayHeadroom = 5;
        constexpr float maximumDriveDb = 36.0f;
        constexpr float minimumDriveDb = -120.0f; // below the -100 dB floor where the drive is silent
    }

    float Saturation::shape (std::int32_t shapeType, float x, float g) noexcept
    {
        if (shapeType == transistor)
        {
            const float u = transistorInputScale * g * x;
            if (u >= 1.0f)
                return 1.0f;
            if (u <= -1.0f)
                return -1.0f;
            return u * (1.5f - 0.5f * u * u);
        }

        // A biased, asymmetric clip with the bias's static offset removed.
        return softClip (g * x + tubeBias) - tubeBiasOffset;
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

        for (auto& line : dryDelays)
            line.prepare (latencySamples + dryDelayHeadroom);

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
    }

    void Saturation::setTargets (const FxSettings& s) noexcept
    {
        onSwitch.set (s.satOn);
        type = s.satType >= transistor ? transistor : tube;
        drive.setTarget (clampSetting (s.satDrive, minimumDriveDb, maximumDriveDb));
        tone.setTarget (clampSetting (s.satTone, 0.0f, 1.0f));
        mix.setTarget (clampSetting (s.satMix, 0.0f, 1.0f));
    }

    void Saturation::computeGains (int numSamples) noexcept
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

    void Saturation::delayDry (StereoBlock block) noexcept
    {
        for (int ch = 0; ch < numWorkChannels; ++ch)
        {
            const float* in = block.channel (ch);
            auto& line = dryDelays[(size_t) ch];
            auto& out = dry[(size_t) ch];

            for (int i = 0; i < block.numSamples; ++i)
            {
                line.push (in[i]);
                out[(size_t) i] = line.ago (latencySamples + 1);
            }
        }
    }

    void Saturation::runWet (StereoBlock block) noexcept
    {
        const int n = block.numSamples;

        for (int ch = 0; ch < numWorkChannels; ++ch)
        {
            float* io = block.channel (ch);
            oversampler.upsample (ch, io, n);
            float* samples = oversampler.oversampled (ch);
            auto& toneFilter = toneFilters[(size_t) ch];

            for (int k = 0; k < oversamplingFactor * n; ++k)
            {
                const auto i = (size_t) (k / oversamplingFactor);
                samples[k] = toneFilter.lowPass (shape (type, samples[k], gains[i]) * makeups[i]);
            }

            oversampler.downsample (ch, io, n);
        }
    }

    void Saturation::process (StereoBlock block) noexcept
    {
        memoryCleared = false;
        const int n = block.numSamples;
        computeGains (n);

        tone.skip (n);
        const double toneHz = toneLowestHz * std::pow (10.0, (double) tone.getCurrent());
        for (auto& filter : toneFilters)
            filter.setCutoff (toneHz, oversamplingFactor * sampleRate);

        delayDry (block);
        runWet (block);

        for (int ch = 0; ch < numWorkChannels; ++ch)
        {
            float* io = block.channel (ch);
            const auto& dryIn = dry[(size_t) ch];
            auto& dcBlocker = dcBlockers[(size_t) ch];

            for (int i = 0; i < n; ++i)
            {
                const float wet = dcBlocker.highPass (io[i]);
                io[i] = dryIn[(size_t) i] + ons[(size_t) i] * mixes[(size_t) i] * (wet - dryIn[(size_t) i]);
            }
        }
    }

    void Saturation::processIdle (StereoBlock block) noexcept
    {
        for (auto* smoother : { &drive, &tone, &mix })
            smoother->skip (block.numSamples);

        // A sleeping oversampler must not replay its old contents when the device wakes.
        if (! memoryCleared)
        {
            oversampler.reset();
            memoryCleared = true;
        }

        delayDry (block);
        for (int ch = 0; ch < numWorkChannels; ++ch)
            std::copy_n (dry[(size_t) ch].data(), block.numSamples, block.channel (ch));
    }
}
