/*
 * Measures the effect chain's CPU cost two ways: each device switched on alone in a bare FxChain
 * fed a looping stereo test signal, and the whole processor with all effects off and all six on
 * while no note plays. The first path builds FxSettings from a device list and times a
 * block-stepping lambda through medianRealTimeFactor; the second drives an AudioRig and uses its
 * measure. Every figure is a multiple of real time, and only the chain with all six effects on
 * carries a target.
 */
#include "bench/AudioRig.h"
#include "bench/BenchCases.h"

#include "effects/FxChain.h"
#include "engine/Dsp.h"

namespace bench
{
    namespace
    {
        constexpr double rate = standard::rate;
        constexpr int blockSize = standard::blockSize;
        constexpr double signalSeconds = 1.0;

        const juce::String devicesSection = "Effects: each device alone on a test signal" + standard::conditions();
        const juce::String chainSection = "Effects: the whole processor with no voice sounding" + standard::conditions();

        enum class Device
        {
            saturation, amRadio, tapeEcho, springReverb, wowFlutter, filmAging
        };

        struct DeviceCase
        {
            const char* name;
            std::vector<Device> devices;
        };

        const std::vector<DeviceCase> deviceCases {
            { "all off (the chain's frame and latency delay)", {} },
            { "saturation", { Device::saturation } },
            { "AM radio", { Device::amRadio } },
            { "tape echo", { Device::tapeEcho } },
            { "spring reverb", { Device::springReverb } },
            { "wow and flutter", { Device::wowFlutter } },
            { "film aging", { Device::filmAging } },
            { "all six", { Device::saturation, Device::amRadio, Device::tapeEcho, Device::springReverb,
                           Device::wowFlutter, Device::filmAging } },
        };

        FxSettings settingsWith (const std::vector<Device>& devices)
        {
            FxSettings s;
            // Every switch is cleared first, so each case turns on only its listed devices; the
            // other FxSettings fields keep their defaults.
            s.satOn = s.amOn = s.echoOn = s.springOn = s.wowOn = s.filmOn = false;

            for (const auto device : devices)
            {
                switch (device)
                {
                    case Device::saturation:   s.satOn = true; break;
                    case Device::amRadio:      s.amOn = true; break;
                    case Device::tapeEcho:     s.echoOn = true; break;
                    case Device::springReverb: s.springOn = true; break;
                    case Device::wowFlutter:   s.wowOn = true; break;
                    case Device::filmAging:    s.filmOn = true; break;
                }
            }

            return s;
        }

        // A second of music-like input: a chord of sines with a little noise, at a moderate level.
        juce::AudioBuffer<float> testSignal()
        {
            const int length = (int) (signalSeconds * rate);
            juce::AudioBuffer<float> signal (2, length);
            std::uint32_t noise = 0x5EED;

            for (int i = 0; i < length; ++i)
            {
                const float t = (float) i / (float) rate;
                const float x = 0.15f * (dsp::sineLookup (110.0f * t) + dsp::sineLookup (164.8f * t) + dsp::sineLookup (261.6f * t))
                              + 0.02f * dsp::bipolarNoise (noise);
                signal.setSample (0, i, x);
                signal.setSample (1, i, 0.9f * x);
            }

            return signal;
        }

        std::vector<Figure> devicesAlone (const RunPlan& plan)
        {
            const auto signal = testSignal();
            juce::AudioBuffer<float> block (2, blockSize);
            std::vector<Figure> figures;

            for (const auto& deviceCase : deviceCases)
            {
                // A fresh chain for each case, so no state or tail from the previous device
                // carries into the next figure.
                FxChain chain;
                chain.prepare (rate, blockSize);
                const auto settings = settingsWith (deviceCase.devices);
                int position = 0;

                auto step = [&]
                {
                    // The signal restarts when a whole block no longer fits: 48000 samples hold
                    // 187 blocks of 256, the last ending at 47872, so the final 128 samples are
                    // never played.
                    if (position + blockSize > signal.getNumSamples())
                        position = 0;

                    // Each block is copied anew from the signal, so the chain is always fed test
                    // signal rather than its own earlier output.
                    for (int ch = 0; ch < 2; ++ch)
                        block.copyFrom (ch, 0, signal, ch, position, blockSize);

                    chain.process (block, settings);
                    position += blockSize;
                    // One step is one block of audio, 256 / 48000 ≈ 5.33 ms, which the warm-up
                    // loop and medianRealTimeFactor add up.
                    return (double) blockSize / rate;
                };

                // Warm-up ends with the first block that reaches warmUpSeconds; a plan with no
                // warm-up time skips it.
                for (double warm = 0.0; warm < plan.warmUpSeconds;)
                    warm += step();

                figures.push_back ({ devicesSection, deviceCase.name, medianRealTimeFactor (plan, step), realTimeUnit, {}, {} });
            }

            return figures;
        }

        std::vector<Figure> processorWithoutVoices (const RunPlan& plan)
        {
            std::vector<Figure> figures;

            for (const bool effectsOn : { false, true })
            {
                AudioRig rig (rate, blockSize);
                // The switches are set before prepare, and no note is ever sent, so the figure
                // covers the processor with no voice sounding.
                setAllEffects (rig, effectsOn);
                rig.prepare();

                Figure figure { chainSection, effectsOn ? "all six effects on" : "all effects off", rig.measure (plan), realTimeUnit, {}, {} };
                if (effectsOn)
                    figure.target = Target::atLeast (targets::chainWithoutVoices);
                figures.push_back (figure);
            }

            return figures;
        }
    }

    std::vector<Case> effectCases()
    {
        return { { devicesSection, "devices", devicesAlone },
                 { chainSection, "no voice", processorWithoutVoices } };
    }
}
