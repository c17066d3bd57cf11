#include "engine/sources/AtmosphereSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr float droneSweepHz = 0.07f;
    constexpr float droneCutoffMinRatio = 2.0f;   // times the note frequency
    constexpr float droneCutoffSpanRatio = 6.0f;  // up to 8 times the note frequency
    constexpr float droneSawGain = 0.33f;
    constexpr float droneDetune = 0.004f;

    constexpr float gustHoldSeconds = 0.4f;
    constexpr float gustSmoothingSeconds = 0.6f;
    constexpr float windLowestHz = 250.0f;
    constexpr float windOctaves = 3.0f;

    constexpr float geigerDecaySeconds = 0.0007f;
    constexpr float crackleDecaySeconds = 0.002f;
    constexpr float staticLowPassHz = 2000.0f;
    constexpr float staticSwitchesPerSecond = 25.0f;
    constexpr float cracklesPerSecond = 4.0f;

    constexpr float radarDecaySeconds = 0.18f;
    constexpr float radarEchoSeconds = 0.12f;

    constexpr float droneGain = 0.9f;
    constexpr float windGain = 1.5f;
    constexpr float geigerGain = 1.2f;
    constexpr float radarGain = 0.6f;

    // Whole samples between radar pings. A rate of zero or below (or not a number) means as
    // seldom as the counter allows, rather than an overflowing conversion.
    std::int32_t radarPeriodSamples (float sampleRate, float pingsPerSecond) noexcept
    {
        constexpr auto longest = std::numeric_limits<std::int32_t>::max();
        const double period = static_cast<double> (sampleRate) / static_cast<double> (pingsPerSecond);
        if (! (period > 0.0 && period < static_cast<double> (longest)))
            return longest;
        return std::max (1, static_cast<std::int32_t> (period));
    }
}

void AtmosphereSource::seed (std::uint32_t generatorSeed) noexcept
{
    generator = generatorSeed;
    gustCutoff = gustCutoffTarget = 0.0f;
    windLevel = windLevelTarget = 0.0f;
    radarPhase = 0.0f;
}

void AtmosphereSource::start() noexcept
{
    dronePhase1 = 0.0f;
    dronePhase2 = 0.33f;
    dronePhase3 = 0.66f;
    droneFilter.reset();
    droneSweepPhase = dsp::unipolarNoise (generator);
    windFilter.reset();
    gustHold = 0;
    staticLow = 0.0f;
    staticSwitch = 0.0f;
    crackleLevel = 0.0f;
    geigerLevel = 0.0f;
    restart();
}

void AtmosphereSource::restart() noexcept
{
    radarCountdown = 0;
    echoCountdown = 0;
    radarLevel = 0.0f;
    echoLevel = 0.0f;
}

float AtmosphereSource::geigerRate (float setRate, float sweep, bool followsVelocity, float velocity) noexcept
{
    const float rate = (2.0f * sweep + 1.0f) * setRate;
    return followsVelocity ? rate * (2.9f * velocity * velocity + 0.1f) : rate;
}

DSP_HOT_LOOP void AtmosphereSource::render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept
{
    if (numSamples <= 0)
        return;

    const auto& params = *inputs.params;
    const float sr = static_cast<float> (inputs.sampleRate);
    const float n = static_cast<float> (numSamples);

    // The drone's low pass sweeps slowly between 2 and 8 times the note frequency.
    droneSweepPhase += droneSweepHz * n / sr;
    droneSweepPhase -= std::floor (droneSweepPhase);
    const float droneRatio = (dsp::sineLookup (droneSweepPhase) * 0.5f + 0.5f) * droneCutoffSpanRatio + droneCutoffMinRatio;
    droneFilter.setCutoff (droneRatio * frequencies[0], sr, droneFilterK);

    // Gusts: a new random brightness and strength about every 0.4 s, glided over 0.6 s.
    const float callsPerSecond = sr / n;
    if (gustHold-- < 2)
    {
        gustCutoffTarget = dsp::unipolarNoise (generator);
        windLevelTarget = dsp::unipolarNoise (generator) * 0.8f + 0.2f;
        gustHold = std::max (1, static_cast<std::int32_t> (gustHoldSeconds * callsPerSecond));
    }
    const float gustCoefficient = 1.0f - gustDecay.get (gustSmoothingSeconds, callsPerSecond);
    gustCutoff += (gustCutoffTarget - gustCutoff) * gustCoefficient;
    windLevel += (windLevelTarget - windLevel) * gustCoefficient;
    windFilter.setCutoff (windLowestHz * dsp::fastExp2 (windOctaves * gustCutoff), sr, windFilterK);

    const float clickChance = geigerRate (params[SmoothedParam::atmoGeigerRate], inputs.sweep,
                                          inputs.settings->geigerFollowsVelocity, inputs.velocity) / sr;
    const std::int32_t radarPeriod = radarPeriodSamples (sr, params[SmoothedParam::atmoRadarRate]);
    const auto echoDelay = static_cast<std::int32_t> (radarEchoSeconds * sr);

    const float geigerFactor = geigerDecay.get (geigerDecaySeconds, sr);
    const float crackleFactor = crackleDecay.get (crackleDecaySeconds, sr);
    const float radarFactor = radarDecay.get (radarDecaySeconds, sr);
    // A one-pole low pass at staticLowPassHz: its time constant is 1 / (2 pi f).
    const float staticSmoothing = 1.0f - staticDecay.get (1.0f / (dsp::twoPi * staticLowPassHz), sr);
    const float switchChance = staticSwitchesPerSecond / sr;
    const float crackleChance = cracklesPerSecond / sr;

    const float drone = droneGain * params[SmoothedParam::atmoDrone];
    const float wind = windGain * params[SmoothedParam::atmoWind];
    const float radioStatic = params[SmoothedParam::atmoStatic];
    const float geiger = geigerGain * params[SmoothedParam::atmoGeiger];
    const float radar = radarGain * params[SmoothedParam::atmoRadar];
    numSamples = chunkLength (numSamples);

    // Everything but the radar's sine, one sample after another; the filters as local copies,
    // which stay in registers. Five generator draws per sample, always in this order, so every
    // render is reproducible.
    float chunk[maxRenderChunk], radarPhases[maxRenderChunk], pingLevels[maxRenderChunk];
    auto drones = droneFilter;
    auto winds = windFilter;

    for (int i = 0; i < numSamples; ++i)
    {
        // The note's cycles per sample, for the drone and (doubled, exactly) for the radar.
        const float cycles = frequencies[i] * (1.0f / sr);

        const float dt = dsp::limitIncrement (cycles);
        const float saws = dsp::blepSaw (dronePhase1, (1.0f + droneDetune) * dt)
                         + dsp::blepSaw (dronePhase2, (1.0f - droneDetune) * dt)
                         + dsp::blepSaw (dronePhase3, 0.5f * dt);
        const float droneOut = drones.process (droneSawGain * saws).low;

        const float windOut = winds.process (dsp::bipolarNoise (generator)).band * windFilterK * windLevel;

        const float w = dsp::bipolarNoise (generator);
        staticLow += (w - staticLow) * staticSmoothing;

        if (switchChance > dsp::unipolarNoise (generator))
            staticSwitch = 1.0f - staticSwitch;

        if (crackleChance > dsp::unipolarNoise (generator))
            crackleLevel = 1.0f;
        crackleLevel *= crackleFactor;

        const float g = clickChance > dsp::unipolarNoise (generator) ? 1.0f : geigerLevel;
        geigerLevel = g * geigerFactor;
        const float click = g * w;

        // High-passed noise jumping between full and quarter level, plus crackles.
        const float staticOut = (w - staticLow) * (0.75f * staticSwitch + 0.25f) * 0.5f + crackleLevel * w;

        if (radarCountdown > 1)
        {
            --radarCountdown;
        }
        else
        {
            radarPhase = 0.0f;
            radarLevel = 1.0f;
            echoCountdown = echoDelay;
            radarCountdown = radarPeriod;
        }
        if (echoCountdown > 0 && --echoCountdown == 0)
            echoLevel = echoStartLevel;

        dsp::advancePhase (radarPhase, dsp::limitIncrement (2.0f * cycles));
        radarPhases[i] = radarPhase;
        pingLevels[i] = radarLevel + echoLevel;
        radarLevel *= radarFactor;
        echoLevel *= radarFactor;

        chunk[i] = drone * droneOut + wind * windOut + radioStatic * staticOut + geiger * click;
    }

    droneFilter = drones;
    windFilter = winds;

    // The ping, an octave above the note, in one vectorised pass.
    for (int i = 0; i < numSamples; ++i)
        chunk[i] += radar * (pingLevels[i] * dsp::fastSine (radarPhases[i]));

    std::copy_n (chunk, numSamples, out);

    for (float* level : { &crackleLevel, &geigerLevel, &radarLevel, &echoLevel })
        dsp::flushTinyToZero (*level);
}
