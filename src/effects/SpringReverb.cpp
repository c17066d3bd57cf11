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
    }

    float SpringReverb::Spring::process (float excitation, float a) noexcept
    {
        float r = line.ago (length);

        for (auto& s : allPassStates)
        {
            const float y = a * r + s;
            s = r - a * y;
            r = y;
        }

        const float out = highPass.highPass (tone.lowPass (r));
        line.push (out * feedbackGain + excitation);
        return out;
    }

    void SpringReverb::Spring::reset() noexcept
    {
        line.clear();
        allPassStates.fill (0.0f);
        tone.reset();
        highPass.reset();
    }

    void SpringReverb::prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;

        for (size_t ch = 0; ch < channels.size(); ++ch)
        {
            auto& c = channels[ch];
            c.lowPass200.setCutoff (inputHighPassHz, sampleRate);
            c.lowPass5k.setCutoff (inputLowPassHz, sampleRate);

            for (size_t k = 0; k < c.springs.size(); ++k)
            {
                auto& spring = c.springs[k];
                spring.length = std::max (1, static_cast<int> (springLengthsMs[ch][k] * 0.001 * sampleRate));
                spring.line.prepare (spring.length + delayHeadroom);
                spring.highPass.setCutoff (springHighPassHz, sampleRate);
            }
        }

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
    }

    void SpringReverb::process (StereoBlock block) noexcept
    {
        idle = false;

        for (auto* smoother : { &decay, &tone, &boing })
            smoother->skip (block.numSamples);

        const double decaySeconds = std::max (decay.getCurrent(), shortestDecaySeconds);
        const double toneHz = toneLowestHz * std::pow (toneRatio, (double) tone.getCurrent());
        const float allPassCoefficient = leastDispersion + dispersionRange * boing.getCurrent();

        for (auto& c : channels)
        {
            for (auto& spring : c.springs)
            {
                // The loop loses 60 dB in the decay time.
                spring.feedbackGain = static_cast<float> (std::pow (10.0, -decayDecades * spring.length / (decaySeconds * sampleRate)));
                spring.tone.setCutoff (toneHz, sampleRate);
            }
        }

        for (int i = 0; i < block.numSamples; ++i)
        {
            const float on = onSwitch.next();
            const float wet = mix.next() * on * springsOutputGain;

            for (int ch = 0; ch < numWorkChannels; ++ch)
            {
                auto& c = channels[(size_t) ch];
                float& x = block.channel (ch)[i];

                // Band-limit the drive into the springs to 200 Hz .. 5 kHz, then overdrive it a little.
                const float band = c.lowPass5k.lowPass (c.lowPass200.highPass (on * x));
                const float excitation = softClip (inputDrive * band);

                float springsOut = 0.0f;
                for (auto& spring : c.springs)
                    springsOut += spring.process (excitation, allPassCoefficient);

                x += springsOut * wet;
            }
        }
    }

    void SpringReverb::eraseMemory() noexcept
    {
        for (auto& c : channels)
        {
            c.lowPass200.reset();
            c.lowPass5k.reset();
            for (auto& spring : c.springs)
                spring.reset();
        }
        idle = true;
    }

    void SpringReverb::processIdle (StereoBlock block) noexcept
    {
        for (auto* smoother : { &decay, &tone, &boing, &mix })
            smoother->skip (block.numSamples);

        if (! idle)
            eraseMemory();
    }
}
