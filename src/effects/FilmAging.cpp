/*
 * Adds a noise bed of dust pops, thumps, mains hum and shutter-fluttered hiss, which is the same
 * on both channels, to the dry signal. The smoothed crackle, hum and hiss settings scale it, and
 * the on-switch fade scales all of it. Three generator states serve different draws: one for the
 * per-sample noise, one for the pops' times and levels, and one for the thumps' times. Each event
 * counts down a double by its rate per sample and adds a freshly drawn interval when the count
 * reaches zero. restartStreams reseeds the generators and zeroes the filters and phases, so every
 * render after prepare or reset is identical.
 */
#include "effects/FilmAging.h"

namespace fx
{
    namespace
    {
        constexpr double popDecaySeconds = 0.0004;
        constexpr double thumpDecaySeconds = 0.004;
        constexpr double popFilterHz = 1500.0;
        constexpr double thumpFilterHz = 900.0;
        constexpr double hissTopHz = 7000.0;
        constexpr double hissBottomHz = 400.0;

        // At a crackle of 1 this gives 155 pops per second, and at 0.5 it gives 37.5 + 2.5 = 40.
        constexpr float popsPerSecondSquared = 150.0f; // pops per second: 150 c^2 + 5 c
        constexpr float popsPerSecondLinear = 5.0f;
        constexpr float quietestPop = 0.15f;
        constexpr float thumpsPerSecond = 0.8f;

        constexpr float flickerHz = 0.3f;
        constexpr float framesPerSecond = 24.0f;
        constexpr float humLevel = 0.04f;
        constexpr float humFlickerDepth = 0.15f;
        constexpr float hissLevel = 0.05f;
        constexpr float hissShutterDepth = 0.08f;
        constexpr float popLevelScale = 0.5f;
        constexpr float thumpLevelScale = 1.2f;

        // Mains buzz: odd-heavy harmonics with a second one.
        const dsp::CycleTable humTable = dsp::makeCycleTable ({ { 1.0f, 1.0f }, { 2.0f, 0.5f }, { 3.0f, 0.3f }, { 5.0f, 0.15f }, { 7.0f, 0.08f } });
    }

    float FilmAging::humWave (float phase) noexcept
    {
        return dsp::cycleLookup (humTable, phase);
    }

    void FilmAging::prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        inverseSampleRate = static_cast<float> (1.0 / sampleRate);

        onSwitch.prepare (sampleRate);
        for (auto* smoother : { &crackle, &hum, &hiss })
            smoother->prepare (sampleRate, parameterRampSeconds, true);

        // This is a per-sample multiplier, so the bursts' length in seconds holds at every sample
        // rate.
        popDecay = static_cast<float> (dsp::decayPerStepInDouble (popDecaySeconds, sampleRate));
        thumpDecay = static_cast<float> (dsp::decayPerStepInDouble (thumpDecaySeconds, sampleRate));
        popFilter.setCutoff (popFilterHz, sampleRate);
        thumpFilter.setCutoff (thumpFilterHz, sampleRate);
        hissLowPass.setCutoff (hissTopHz, sampleRate);
        hissHighPass.setCutoff (hissBottomHz, sampleRate);

        noiseScale = dsp::whiteNoiseScale (sampleRate);
        restartStreams();
    }

    void FilmAging::restartStreams() noexcept
    {
        generator = seed;
        eventGenerator = eventSeed;
        thumpGenerator = thumpSeed;
        // Each count starts from its own stream's first draw, so the first event times are fixed
        // by the seeds alone.
        untilPop = dsp::eventsUntilNext (eventGenerator);
        untilThump = dsp::eventsUntilNext (thumpGenerator);
        popLevel = thumpLevel = 0.0f;
        for (auto* filter : { &popFilter, &thumpFilter, &hissLowPass, &hissHighPass })
            filter->reset();
        // Restart the hum and the shutter too, so a render after every preparation is identical.
        humPhase = flickerPhase = shutterPhase = 0.0f;
    }

    void FilmAging::reset() noexcept
    {
        onSwitch.snapToTarget();
        for (auto* smoother : { &crackle, &hum, &hiss })
            smoother->snapToTarget();
        restartStreams();
    }

    void FilmAging::setTargets (const FxSettings& s) noexcept
    {
        onSwitch.set (s.filmOn);
        crackle.setTarget (clampSetting (s.filmCrackle, 0.0f, 1.0f));
        hum.setTarget (clampSetting (s.filmHum, 0.0f, 1.0f));
        hiss.setTarget (clampSetting (s.filmHiss, 0.0f, 1.0f));
        // The hum frequency changes without a ramp; its phase simply continues at the new speed.
        humHz = s.humIs60Hz ? 60.0f : 50.0f;
    }

    // A short noise burst above 1500 Hz, started at random; mostly quiet ones.
    DSP_HOT_LOOP float FilmAging::nextPop (float c) noexcept
    {
        // At 44100 Hz and a crackle of 1, the count falls by about 0.0035 per sample.
        untilPop -= static_cast<double> ((popsPerSecondSquared * c * c + popsPerSecondLinear * c) * inverseSampleRate);
        if (untilPop <= 0.0)
        {
            // Adding to the count instead of setting it keeps the overshoot, so event times do not
            // drift with the sample rate.
            untilPop += dsp::eventsUntilNext (eventGenerator);
            const float v = dsp::unipolarNoise (eventGenerator);
            // Cubing skews the pops towards quiet ones. For example, v = 0.5 gives 0.85 * 0.125 +
            // 0.15, about 0.256, and v running from 0 to 1 spans 0.15 to 1.
            popLevel = (1.0f - quietestPop) * v * v * v + quietestPop;
        }
        // The noise is drawn every sample, even with the level at 0, so the stream stays in step
        // regardless of when events occur.
        const float pop = popFilter.highPass (dsp::bipolarNoise (generator) * noiseScale * popLevel);
        popLevel *= popDecay;
        return pop;
    }

    // A rarer, longer burst below 900 Hz.
    float FilmAging::nextThump (float c) noexcept
    {
        // At a crackle of 1, thumps come at 0.8 per second on average, and they stop entirely at
        // 0.
        untilThump -= static_cast<double> (thumpsPerSecond * c * inverseSampleRate);
        if (untilThump <= 0.0)

        {
            untilThump += dsp::eventsUntilNext (thumpGenerator);

            // Every thump starts at full level. Only the pops draw a random level.
            thumpLevel = 1.0f;
        }
        const float thump = thumpFilter.lowPass (dsp::bipolarNoise (generator) * noiseScale * thumpLevel);
        thumpLevel *= thumpDecay;
        return thump;
    }

    float FilmAging::nextHum (float h) noexcept
    {
        dsp::advancePhase (humPhase, humHz * inverseSampleRate);
        // The flicker wavers the hum level between 0.85 and 1.15 of its peak, at 0.3 Hz.
        dsp::advancePhase (flickerPhase, flickerHz * inverseSampleRate);

        // The hum level wavers slowly.
        return humLevel * h * humWave (humPhase) * (1.0f - humFlickerDepth + humFlickerDepth * dsp::sineLookup (flickerPhase));
    }

    // Noise band-limited to about 400 Hz .. 7 kHz, fluttering with the 24 fps shutter.
    DSP_HOT_LOOP float FilmAging::nextHiss (float s) noexcept
    {
        dsp::advancePhase (shutterPhase, framesPerSecond * inverseSampleRate);
        // The noise is low-passed at 7 kHz, then high-passed at 400 Hz, leaving the band between
        // them.
        const float band = hissHighPass.highPass (hissLowPass.lowPass (dsp::bipolarNoise (generator) * noiseScale));
        // The 24 Hz shutter moves the hiss level by plus or minus 8 percent.
        return hissLevel * s * band * (1.0f + hissShutterDepth * dsp::sineLookup (shutterPhase));
    }

    DSP_HOT_LOOP void FilmAging::process (StereoBlock block) noexcept
    {
        for (int i = 0; i < block.numSamples; ++i)
        {
            // All four smoothers advance every sample, whatever parts are audible.
            const float on = onSwitch.next();
            const float c = crackle.next();
            const float h = hum.next();
            const float s = hiss.next();

            // Draw order matters for reproducible streams: pops, thumps, then hiss.

            const float pop = nextPop (c);
            const float thump = nextThump (c);
            const float humSignal = nextHum (h);
            const float hissSignal = nextHiss (s);

            // The crackle scales the pops and thumps once more here, on top of their rates, so
            // lowering it both thins them and quietens them.
            const float noise = on * (hissSignal + popLevelScale * c * pop + thumpLevelScale * c * thump + humSignal);
            block.left[i] += noise;
            block.right[i] += noise;
        }
    }

    void FilmAging::processIdle (StereoBlock block) noexcept
    {
        // Only the settings' smoothers move while idle. The generators, phases and filters keep
        // their state until the bed runs again.
        for (auto* smoother : { &crackle, &hum, &hiss })
            smoother->skip (block.numSamples);
    }
}
