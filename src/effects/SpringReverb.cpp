#include "effects/SpringReverb.h"

namespace fx
{
    namespace
    {
        constexpr int delayHeadroom = 6;
        constexpr double inputHighPassHz = 200.0;
        constexpr double inputLowPassHz = 5000.0;
        constexpr double springHighPassHz = 80.0;
        constexpr float inputDrive = 1.5f;
        constexpr float shortestDecaySeconds = 0.1f;
        constexpr float longestDecaySeconds = 6.0f;
        constexpr double decayDecades = 3.0; // 60 dB
        constexpr double toneLowestHz = 1500.0;
        constexpr double toneRatio = 6.0;    // up to 9 kHz
        constexpr float leastDispersion = 0.15f;
        constexpr float dispersionRange = 0.6f;
        constexpr float springsOutputGain = 0.5f;

        constexpr int channelOf (int spring) noexcept { return spring / SpringReverb::springsPerChannel; }

        // The delay in samples of a first-order all-pass stage with coefficient a, at w radians
        // per sample.
        double allPassDelay (double a, double w) noexcept
        {
            return (1.0 - a * a) / (1.0 + 2.0 * a * std::cos (w) + a * a);
        }

        // How far apart the delays in seconds of coefficient a at a rate and of `wanted` at the
        // reference rate are, summed over the audible band (as far as both rates reach).
        double dispersionMismatch (double a, double sampleRate, double wanted) noexcept
        {
            constexpr int points = 32;
            constexpr double lowestHz = 100.0, highestHz = 16000.0;
            const double top = std::min (highestHz, 0.45 * std::min (sampleRate, dsp::referenceRate));
            double sum = 0.0;
            for (int k = 0; k < points; ++k)
            {
                const double w = 2.0 * dsp::pi * (lowestHz + (top - lowestHz) * k / (points - 1));
                const double difference = allPassDelay (a, w / sampleRate) / sampleRate - allPassDelay (wanted, w / dsp::referenceRate) / dsp::referenceRate;
                sum += difference * difference;
            }
            return sum;
        }
    }

    float SpringReverb::dispersionAtRate (float coefficient, double sampleRate) noexcept
    {
        if (sampleRate == dsp::referenceRate || ! (sampleRate > 0.0))
            return coefficient;

        // The mismatch has one lowest point over the stable coefficients: a golden-section search.
        const double ratio = 0.5 * (std::sqrt (5.0) - 1.0);
        double low = -0.95, high = 0.98;
        double a = high - ratio * (high - low), b = low + ratio * (high - low);
        double errorA = dispersionMismatch (a, sampleRate, coefficient), errorB = dispersionMismatch (b, sampleRate, coefficient);
        for (int step = 0; step < 60; ++step)
        {
            if (errorA < errorB)
            {
                high = b;
                b = a;
                errorB = errorA;
                a = high - ratio * (high - low);
                errorA = dispersionMismatch (a, sampleRate, coefficient);
            }
            else
            {
                low = a;
                a = b;
                errorA = errorB;
                b = low + ratio * (high - low);
                errorB = dispersionMismatch (b, sampleRate, coefficient);
            }
        }
        return static_cast<float> (0.5 * (low + high));
    }

    const SpringReverb::PerSpring& SpringReverb::AllPassWavefront::step (const PerSpring& input, float a) noexcept
    {
        // From the last stage down, so each stage still reads its neighbour's previous output.
        for (int k = numAllPasses - 1; k > 0; --k)
        {
            auto& s = states[(size_t) k].v;
            auto& out = outputs[(size_t) k].v;
            const auto& in = outputs[(size_t) k - 1].v;

            for (int l = 0; l < numSprings; ++l)
            {
                const float y = a * in[l] + s[l];
                s[l] = in[l] - a * y;
                out[l] = y;
            }
        }

        auto& s = states[0].v;
        auto& out = outputs[0].v;
        for (int l = 0; l < numSprings; ++l)
        {
            const float y = a * input.v[l] + s[l];
            s[l] = input.v[l] - a * y;
            out[l] = y;
        }

        return outputs[(size_t) numAllPasses - 1];
    }

    DSP_HOT_LOOP void SpringReverb::AllPassWavefront::stepTwice (const PerSpring& first, const PerSpring& second, float a,
                                                    PerSpring& firstOut, PerSpring& secondOut) noexcept
    {
        // From the first stage up: stage k takes the output stage k - 1 kept from the last step
        // and the first of the two it makes now.
        PerSpring in0 = first, in1 = second;

        for (int k = 0; k < numAllPasses; ++k)
        {
            auto& s = states[(size_t) k].v;
            auto& kept = outputs[(size_t) k].v;
            PerSpring next0, next1;

            for (int l = 0; l < numSprings; ++l)
            {
                const float y0 = a * in0.v[l] + s[l];
                const float s0 = in0.v[l] - a * y0;
                const float y1 = a * in1.v[l] + s0;
                s[l] = in1.v[l] - a * y1;

                next0.v[l] = kept[l];
                next1.v[l] = y0;
                kept[l] = y1;
            }

            in0 = next0;
            in1 = next1;
        }

        // The last stage's first output is now; it keeps its second, the next sample's.
        firstOut = in1;
        secondOut = outputs[(size_t) numAllPasses - 1];
    }

    void SpringReverb::AllPassWavefront::clear() noexcept
    {
        states.fill ({});
        outputs.fill ({});
    }

    void SpringReverb::prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;

        for (int ch = 0; ch < numWorkChannels; ++ch)
        {
            lowPass200[(size_t) ch].setCutoff (inputHighPassHz, sampleRate);
            lowPass5k[(size_t) ch].setCutoff (inputLowPassHz, sampleRate);
        }

        for (int spring = 0; spring < numSprings; ++spring)
        {
            const double ms = springLengthsMs[channelOf (spring)][spring % springsPerChannel];
            // The wavefront reads ahead through the all-passes, which only sample rates below
            // about 800 Hz could make longer than a spring.
            auto& length = lengths[(size_t) spring];
            length = std::max (AllPassWavefront::lookahead + 2, static_cast<int> (ms * 0.001 * sampleRate));
            lines[(size_t) spring].prepare (length + delayHeadroom);
        }

        highPassShape.setCutoff (springHighPassHz, sampleRate);

        for (int k = 0; k <= dispersionSteps; ++k)
            dispersions[(size_t) k] = dispersionAtRate (leastDispersion + dispersionRange * (float) k / dispersionSteps, sampleRate);
        tunedDecay = tunedTone = tunedBoing = -1.0f;

        onSwitch.prepare (sampleRate);
        for (auto* smoother : { &decay, &tone, &boing, &mix })
            smoother->prepare (sampleRate, parameterRampSeconds, true);

        idle = false;
        eraseMemory();
    }

    void SpringReverb::setTargets (const FxSettings& s) noexcept
    {
        onSwitch.set (s.springOn);
        decay.setTarget (clampSetting (s.springDecay, 0.0f, longestDecaySeconds));
        tone.setTarget (clampSetting (s.springTone, 0.0f, 1.0f));
        boing.setTarget (clampSetting (s.springBoing, 0.0f, 1.0f));
        mix.setTarget (clampSetting (s.springMix, 0.0f, 1.0f));
        // The springs are heard through the mix, two to a channel.
        springFloor = floorThrough (s.silenceFloor, mix.getTarget() * springsOutputGain * springsPerChannel);
    }

    void SpringReverb::tuneSprings() noexcept
    {
        tunedDecay = decay.getCurrent();
        tunedTone = tone.getCurrent();
        tunedBoing = boing.getCurrent();

        const double decaySeconds = std::max (tunedDecay, shortestDecaySeconds);
        toneShape.setCutoff (toneLowestHz * std::pow (toneRatio, (double) tunedTone), sampleRate);

        // The loop loses 60 dB in the decay time.
        for (int spring = 0; spring < numSprings; ++spring)
            feedbackGains.v[spring] = static_cast<float> (std::pow (10.0, -decayDecades * lengths[(size_t) spring] / (decaySeconds * sampleRate)));

        // The dispersion the boing asks for, as it sounds at the reference rate.
        const float position = std::clamp (tunedBoing, 0.0f, 1.0f) * dispersionSteps;
        const int below = std::min (static_cast<int> (position), dispersionSteps - 1);
        const float fractionAbove = position - static_cast<float> (below);
        allPassCoefficient = dispersions[(size_t) below] + (dispersions[(size_t) below + 1] - dispersions[(size_t) below]) * fractionAbove;
    }

    DSP_HOT_LOOP void SpringReverb::processPiece (StereoBlock block) noexcept
    {
        idle = false;

        for (auto* smoother : { &decay, &tone, &boing })
            smoother->skip (block.numSamples);

        // Two samples per wavefront step while there are two; the chain inputs are read ahead of
        // both samples' writes, which only land a spring's length later.
        const int ahead = AllPassWavefront::lookahead;
        int i = 0;

        for (; i + 1 < block.numSamples; i += 2)
        {
            PerSpring first, second, firstOut, secondOut;
            for (int spring = 0; spring < numSprings; ++spring)
            {
                first.v[spring] = lines[(size_t) spring].ago (lengths[(size_t) spring] - ahead);
                second.v[spring] = lines[(size_t) spring].ago (lengths[(size_t) spring] - ahead - 1);
            }

            allPasses.stepTwice (first, second, allPassCoefficient, firstOut, secondOut);
            finishSample (block, i, firstOut);
            finishSample (block, i + 1, secondOut);
        }

        if (i < block.numSamples)
        {
            PerSpring input;
            for (int spring = 0; spring < numSprings; ++spring)
                input.v[spring] = lines[(size_t) spring].ago (lengths[(size_t) spring] - ahead);

            finishSample (block, i, allPasses.step (input, allPassCoefficient));
        }
    }

    // After the piece it runs: clang wants a function built for several processors declared so
    // before its first use.
    void SpringReverb::process (StereoBlock block, int samplesToTick) noexcept
    {
        // Waking, the springs tune at once; while their settings move, at every tick.
        if (tunedDecay < 0.0f)
            tuneSprings();

        const bool moving = decay.isRamping() || tone.isRamping() || boing.isRamping()
                         || tunedDecay != decay.getCurrent() || tunedTone != tone.getCurrent() || tunedBoing != boing.getCurrent();
        runOnControlGrid (block, samplesToTick, moving, [this] { tuneSprings(); }, [this] (StereoBlock piece) { processPiece (piece); });
    }

    // Everything of a sample around the all-passes: the drive into the springs, their tone and
    // high pass, the writes into their delay lines and the mix into the block.
    void SpringReverb::finishSample (StereoBlock block, int i, const PerSpring& dispersed) noexcept
    {
        const float on = onSwitch.next();
        const float wet = mix.next() * on * springsOutputGain;

        // Band-limit the drive into the springs to 200 Hz .. 5 kHz, then overdrive it a little.
        float excitation[numWorkChannels];
        for (int ch = 0; ch < numWorkChannels; ++ch)
        {
            const float band = lowPass5k[(size_t) ch].lowPass (lowPass200[(size_t) ch].highPass (on * block.channel (ch)[i]));
            excitation[ch] = softClip (inputDrive * band);
        }

        PerSpring out;
        for (int spring = 0; spring < numSprings; ++spring)
        {
            // The one-pole steps of OnePole, on the springs' states side by side.
            float& toneState = toneStates.v[spring];
            float& highPassState = highPassStates.v[spring];
            toneState = toneState * toneShape.retain + dispersed.v[spring] * toneShape.coefficient;
            highPassState = highPassState * highPassShape.retain + toneState * highPassShape.coefficient;
            out.v[spring] = toneState - highPassState;
        }

        for (int spring = 0; spring < numSprings; ++spring)
            lines[(size_t) spring].push (out.v[spring] * feedbackGains.v[spring] + excitation[channelOf (spring)]);

        for (int ch = 0; ch < numWorkChannels; ++ch)
        {
            const float springsOut = out.v[ch * springsPerChannel] + out.v[ch * springsPerChannel + 1];
            block.channel (ch)[i] += springsOut * wet;
        }
    }

    bool SpringReverb::isQuiet() const noexcept
    {
        if (! isRunning())
            return true;
        if (onSwitch.isFading() || decay.isRamping() || tone.isRamping() || boing.isRamping() || mix.isRamping())
            return false;
        if (tunedDecay != decay.getCurrent() || tunedTone != tone.getCurrent() || tunedBoing != boing.getCurrent())
            return false;


        const float floor = springFloor;
        const auto quiet = [floor] (const PerSpring& values) { return loudest (values.v, numSprings) <= floor; };
        for (int ch = 0; ch < numWorkChannels; ++ch)
            if (std::abs (lowPass200[(size_t) ch].state) > floor || std::abs (lowPass5k[(size_t) ch].state) > floor)
                return false;
        if (! quiet (toneStates) || ! quiet (highPassStates))
            return false;
        for (int stage = 0; stage < numAllPasses; ++stage)
            if (! quiet (allPasses.states[(size_t) stage]) || ! quiet (allPasses.outputs[(size_t) stage]))
                return false;

        // Last, the longest look: the springs' delay lines.
        for (const auto& line : lines)
            if (line.loudest() > floor)

                return false;
        return true;
    }

    void SpringReverb::eraseMemory() noexcept

    {
        for (int ch = 0; ch < numWorkChannels; ++ch)
        {
            lowPass200[(size_t) ch].reset();
            lowPass5k[(size_t) ch].reset();
        }

        for (auto& line : lines)
            line.clear();

        allPasses.clear();
        toneStates = {};
        highPassStates = {};
        idle = true;
        tunedDecay = tunedTone = tunedBoing = -1.0f;
    }

    void SpringReverb::reset() noexcept
    {
        onSwitch.snapToTarget();
        for (auto* smoother : { &decay, &tone, &boing, &mix })
            smoother->snapToTarget();
        eraseMemory();
    }

    void SpringReverb::processIdle (StereoBlock block) noexcept
    {
        for (auto* smoother : { &decay, &tone, &boing, &mix })
            smoother->skip (block.numSamples);

        if (! idle)
            eraseMemory();
    }
}
