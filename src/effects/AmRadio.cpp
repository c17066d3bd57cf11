/*
 * Builds an AM radio sound from two high-pass and two low-pass state-variable filters with
 * Butterworth damping, which form a steep band between the smoothed low and high cuts. A resonant
 * band pass at the band's geometric mean adds honk, and the result goes through softClip, is
 * scaled back and is crossfaded with the dry signal by mix times the on fade. setTargets clamps
 * the settings into the smoothers, and process retunes the filters at control-grid ticks while the
 * cuts move, handing each piece to processPiece. Both channels share each filter step as lanes of
 * one SIMD register. A tuned cut of -1 marks filters not yet tuned, so the next process tunes them
 * at once.
 */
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
        // Every clamped pair gives a high cut from 1000 to 8000 Hz. For example, a low cut of 1200
        // and a high cut of 1000 give max (1800, 1000) = 1800.
        return std::max (minimumBandRatio * lowCutHz, highCutHz);
    }

    void AmRadio::StereoFilter::reset() noexcept
    {
        ic1 = ic2 = Lanes::expand (0.0f);
    }

    bool AmRadio::StereoFilter::isSilent() const noexcept
    {
        const auto zero = Lanes::expand (0.0f);
        // The comparison is exact, so only states flushed to zero count as silent.
        return ic1 == zero && ic2 == zero;
    }

    // The filter states settle on tiny values instead of reaching 0; far below hearing they are
    // ended, so a silent radio can go quiet.
    void AmRadio::StereoFilter::flushTinyStates() noexcept
    {
        for (auto* state : { &ic1, &ic2 })
        {
            for (size_t lane = 0; lane < Lanes::size(); ++lane)
            {
                float value = (*state)[lane];
                // Each lane is flushed on its own because the helper takes a scalar.
                dsp::flushTinyToZero (value);
                (*state)[lane] = value;
            }
        }
    }

    void AmRadio::Filters::tune (float lo, float hi, float sr) noexcept
    {
        for (auto& f : highPasses)
            f.tuning.setCutoff (lo, sr, butterworthK);
        for (auto& f : lowPasses)
            f.tuning.setCutoff (hi, sr, butterworthK);
        // The honk centres between the cuts on a log scale. For example, cuts of 300 and 3000 Hz
        // put it at sqrt (900000), about 949 Hz.
        honk.tuning.setCutoff (std::sqrt (lo * hi), sr, honkK);
    }

    void AmRadio::Filters::reset() noexcept
    {
        forEach (*this, [] (StereoFilter& f) { f.reset(); });
    }

    bool AmRadio::isQuiet() const noexcept
    {
        if (! isRunning())
            return true;
        // The filter states are checked last, since they are the dearest. Filters tuned behind the
        // smoothers would still retune, so they count as moving too.
        return ! onSwitch.isFading() && ! lowCut.isRamping() && ! highCut.isRamping() && ! honk.isRamping() && ! mix.isRamping()
            && tunedLowCut == lowCut.getCurrent() && tunedHighCut == highCut.getCurrent() && filters.isSilent();

    }

    bool AmRadio::Filters::isSilent() const noexcept

    {
        bool silent = true;
        forEach (*this, [&silent] (const StereoFilter& f) { silent = silent && f.isSilent(); });
        return silent;
    }

    void AmRadio::Filters::flushTinyStates() noexcept
    {
        forEach (*this, [] (StereoFilter& f) { f.flushTinyStates(); });
    }

    void AmRadio::prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        onSwitch.prepare (sampleRate);
        for (auto* smoother : { &lowCut, &highCut, &honk, &mix })
            smoother->prepare (sampleRate, parameterRampSeconds, true);
        filters.reset();
        // Marks the filters as untuned, so the first process tunes them to the smoothers' first
        // values.
        tunedLowCut = tunedHighCut = -1.0f;
    }

    void AmRadio::setTargets (const FxSettings& s) noexcept
    {
        onSwitch.set (s.amOn);
        const float lo = clampSetting (s.amLowCut, lowCutRange[0], lowCutRange[1]);
        lowCut.setTarget (lo);
        // The high cut is derived from the clamped low cut, so the band is never narrower than
        // minimumBandRatio.
        highCut.setTarget (effectiveHighCut (lo, clampSetting (s.amHighCut, highCutRange[0], highCutRange[1])));
        honk.setTarget (clampSetting (s.amHonk, 0.0f, 1.0f));
        mix.setTarget (clampSetting (s.amMix, 0.0f, 1.0f));
    }

    void AmRadio::tuneFilters() noexcept
    {
        tunedLowCut = lowCut.getCurrent();
        tunedHighCut = highCut.getCurrent();
        filters.tune (tunedLowCut, tunedHighCut, (float) sampleRate);
    }

    DSP_HOT_LOOP void AmRadio::processPiece (StereoBlock block) noexcept
    {
        // The cuts are read only at ticks through getCurrent, so they are advanced a whole piece
        // at a time. The honk, mix and fade are read per sample below.
        lowCut.skip (block.numSamples);
        highCut.skip (block.numSamples);

        // Silent filters fed silence give exact silence (the clipper maps 0 to 0): with no voice
        // sounding there is nothing to do but move the smoothers along.
        if (isSilent (block) && filters.isSilent())
        {
            // Advances the per-sample smoothers exactly as the full loop would, so a later sound
            // does not depend on where silence fell.
            for (int i = 0; i < block.numSamples; ++i)
            {
                honk.next();
                mix.next();
                onSwitch.next();
            }
            return;
        }

        auto f = filters; // a local copy stays in registers while the block is written
        // Zero-initialised so that the spare lanes, which are never written, carry silence through
        // the filters.
        alignas (16) float lanes[Lanes::size()] {};

        for (int i = 0; i < block.numSamples; ++i)
        {
            const float honkAmount = honk.next();
            // The wet share is the mix faded by the on switch, so switching off crossfades back to
            // dry.
            const float wetAmount = mix.next() * onSwitch.next();
            // Honk raises the drive into the clipper: a honk of 0.5 gives a drive of 2.
            const float drive = 1.0f + honkDrive * honkAmount;

            for (int ch = 0; ch < numWorkChannels; ++ch)
                lanes[ch] = block.channel (ch)[i];

            auto b = Lanes::fromRawArray (lanes);

            for (auto& hp : f.highPasses)
                b = hp.tuning.step (b, hp.ic1, hp.ic2).high;

            for (auto& lp : f.lowPasses)
                b = lp.tuning.step (b, lp.ic1, lp.ic2).low;

            const auto h = f.honk.tuning.step (b, f.honk.ic1, f.honk.ic2).band * honkK;
            const auto pre = (b + h * honkBoost * honkAmount) * drive;
            alignas (16) float driven[Lanes::size()];
            pre.copyToRawArray (driven);

            for (int ch = 0; ch < numWorkChannels; ++ch)
            {
                const float x = lanes[ch];
                // Dividing by the drive keeps the level roughly steady as the honk rises. For
                // example, a driven 0.5 at drive 2 gives softClip 0.4658, then 0.2329, then 0.326
                // after the output gain.
                const float wet = softClip (driven[ch]) / drive * outputGain;
                // This is a linear crossfade: a wet amount of 0 returns the input unchanged.
                block.channel (ch)[i] = x + wetAmount * (wet - x);
            }
        }

        filters = f;
        // Flushing after the write-back lets isSilent reach exact zero once the input stops.
        filters.flushTinyStates();
    }

    // After the piece it runs: clang wants a function built for several processors declared so
    // before its first use.
    void AmRadio::process (StereoBlock block, int samplesToTick) noexcept
    {
        // Waking, the radio tunes at once; while the cuts move, at every tick.
        if (tunedLowCut < 0.0f)
            tuneFilters();

        // Also counts as moving when a ramp ended between ticks and the filters still hold an
        // older tuning.
        const bool moving = lowCut.isRamping() || highCut.isRamping()
                         || tunedLowCut != lowCut.getCurrent() || tunedHighCut != highCut.getCurrent();
        runOnControlGrid (block, samplesToTick, moving, [this] { tuneFilters(); }, [this] (StereoBlock piece) { processPiece (piece); });
    }

    void AmRadio::reset() noexcept
    {
        onSwitch.snapToTarget();
        for (auto* smoother : { &lowCut, &highCut, &honk, &mix })
            smoother->snapToTarget();
        filters.reset();
        tunedLowCut = tunedHighCut = -1.0f;
    }

    void AmRadio::processIdle (StereoBlock block) noexcept
    {
        for (auto* smoother : { &lowCut, &highCut, &honk, &mix })
            smoother->skip (block.numSamples);
        // The filters are not run while the radio sleeps, so waking retunes them at once to
        // wherever the cuts have moved.
        tunedLowCut = tunedHighCut = -1.0f;
    }

}
