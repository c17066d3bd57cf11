#include "effects/AmRadio.h"

namespace fx
{
    namespace
    {
        constexpr float butterworthK = 1.414f;
        constexpr float honkK = 0.7f;
        constexpr float minimumBandRatio = 1.5f; // half an octave
        constexpr float honkBoost = 1.5f;
        constexpr float honkDrive = 2.0f;
        constexpr float outputGain = 1.4f;
        constexpr float lowCutRange[] = { 60.0f, 1200.0f };
        constexpr float highCutRange[] = { 1000.0f, 8000.0f };
    }

    float AmRadio::effectiveHighCut (float lowCutHz, float highCutHz) noexcept
    {
        return std::max (minimumBandRatio * lowCutHz, highCutHz);
    }

    void AmRadio::ChannelFilters::tune (float lo, float hi, float sr) noexcept
    {
        for (auto& f : highPasses)
            f.setCutoff (lo, sr, butterworthK);
        for (auto& f : lowPasses)
            f.setCutoff (hi, sr, butterworthK);
        honk.setCutoff (std::sqrt (lo * hi), sr, honkK);
    }

    void AmRadio::ChannelFilters::reset() noexcept
    {
        for (auto& f : highPasses)
            f.reset();
        for (auto& f : lowPasses)
            f.reset();
        honk.reset();
    }

    void AmRadio::prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        onSwitch.prepare (sampleRate);
        for (auto* smoother : { &lowCut, &highCut, &honk, &mix })
            smoother->prepare (sampleRate, parameterRampSeconds, true);
        for (auto& f : filters)
            f.reset();
    }

    void AmRadio::setTargets (const FxSettings& s) noexcept
    {
        onSwitch.set (s.amOn);
        const float lo = clampSetting (s.amLowCut, lowCutRange[0], lowCutRange[1]);
        lowCut.setTarget (lo);
        highCut.setTarget (effectiveHighCut (lo, clampSetting (s.amHighCut, highCutRange[0], highCutRange[1])));
        honk.setTarget (clampSetting (s.amHonk, 0.0f, 1.0f));
        mix.setTarget (clampSetting (s.amMix, 0.0f, 1.0f));
    }

    void AmRadio::process (StereoBlock block) noexcept
    {
        lowCut.skip (block.numSamples);
        highCut.skip (block.numSamples);
        for (auto& f : filters)
            f.tune (lowCut.getCurrent(), highCut.getCurrent(), (float) sampleRate);

        for (int i = 0; i < block.numSamples; ++i)
        {
            const float honkAmount = honk.next();
            const float wetAmount = mix.next() * onSwitch.next();
            const float drive = 1.0f + honkDrive * honkAmount;

            for (int ch = 0; ch < numWorkChannels; ++ch)
            {
                auto& f = filters[(size_t) ch];
                float& x = block.channel (ch)[i];

                float b = x;
                for (auto& hp : f.highPasses)
                    b = hp.process (b).high;
                for (auto& lp : f.lowPasses)
                    b = lp.process (b).low;

                const float h = f.honk.process (b).band * honkK;
                const float pre = (b + h * honkBoost * honkAmount) * drive;
                const float wet = softClip (pre) / drive * outputGain;
                x += wetAmount * (wet - x);
            }
        }
    }

    void AmRadio::processIdle (StereoBlock block) noexcept
    {
        for (auto* smoother : { &lowCut, &highCut, &honk, &mix })
            smoother->skip (block.numSamples);
    }
}
