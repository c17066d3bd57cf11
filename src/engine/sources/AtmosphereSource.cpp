#include "engine/sources/AtmosphereSource.h"
#include "engine/sources/SourceBank.h"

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

void AtmosphereSource::seed (std::uint32_t noiseSeed, std::uint32_t eventSeed) noexcept
{
    generator = noiseSeed;
    eventGenerator = eventSeed;
    // Streams of their own for the switches, crackles and clicks, apart from the gusts'.
    switchClock.seed (eventSeed ^ 0x5EA5u);
    crackleClock.seed (eventSeed ^ 0xC4AC0000u);
    clickClock.seed (eventSeed ^ 0x00C11C00u);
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
    droneSweepPhase = dsp::unipolarNoise (eventGenerator);
    windFilter.reset();
    gustHold = 0;
    staticLow = 0.0f;
    staticSwitch = 0.0f;
    crackleLevel = 0.0f;
    geigerLevel = 0.0f;
    untilSwitch = switchClock.start();
    untilCrackle = crackleClock.start();
    untilClick = clickClock.start();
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

AtmosphereSource::Cutoffs AtmosphereSource::beginCell (float firstFrequency, int cellSamples, float sampleRate) noexcept
{
    const float n = static_cast<float> (cellSamples);
    // The drone's low pass sweeps slowly between 2 and 8 times the note frequency.
    droneSweepPhase += droneSweepHz * n / sampleRate;
    droneSweepPhase -= std::floor (droneSweepPhase);
    const float droneRatio = (dsp::sineLookup (droneSweepPhase) * 0.5f + 0.5f) * droneCutoffSpanRatio + droneCutoffMinRatio;
    // Gusts: a new random brightness and strength about every 0.4 s, glided over 0.6 s.
    if (gustHold <= 0)
    {
        gustCutoffTarget = dsp::unipolarNoise (eventGenerator);
        windLevelTarget = dsp::unipolarNoise (eventGenerator) * 0.8f + 0.2f;
        gustHold = std::max (1, static_cast<std::int32_t> (gustHoldSeconds * sampleRate));
    }
    gustHold -= cellSamples;
    const float gustCoefficient = 1.0f - gustDecay.get (gustSmoothingSeconds, sampleRate / n);
    gustCutoff += (gustCutoffTarget - gustCutoff) * gustCoefficient;
    windLevel += (windLevelTarget - windLevel) * gustCoefficient;

    return { droneRatio * firstFrequency, windLowestHz * dsp::fastExp2 (windOctaves * gustCutoff) };
}

AtmosphereSource::ChunkSettings AtmosphereSource::chunkSettings (const SourceInputs& inputs) noexcept
{
    const auto& params = *inputs.params;
    const float sr = static_cast<float> (inputs.sampleRate);

    ChunkSettings c;
    c.radarPeriod = radarPeriodSamples (sr, params[SmoothedParam::atmoRadarRate]);
    c.echoDelay = static_cast<std::int32_t> (radarEchoSeconds * sr);

    c.geigerFactor = geigerDecay.get (geigerDecaySeconds, sr);
    c.crackleFactor = crackleDecay.get (crackleDecaySeconds, sr);
    c.radarFactor = radarDecay.get (radarDecaySeconds, sr);
    // A one-pole low pass at staticLowPassHz: its time constant is 1 / (2 pi f).
    c.staticSmoothing = 1.0f - staticDecay.get (1.0f / (dsp::twoPi * staticLowPassHz), sr);

    c.noiseScale = dsp::whiteNoiseScale (inputs.sampleRate);

    c.samplePeriod = 1.0f / sr;

    c.drone = droneGain * params[SmoothedParam::atmoDrone];
    c.wind = windGain * params[SmoothedParam::atmoWind];
    c.radioStatic = params[SmoothedParam::atmoStatic];
    c.geiger = geigerGain * params[SmoothedParam::atmoGeiger];
    c.radar = radarGain * params[SmoothedParam::atmoRadar];
    return c;
}

DSP_HOT_LOOP void AtmosphereSource::renderBank (AtmosphereSource* const* sources, const float* const* frequencies, float* const* outs,
                                                const float* velocities, const ControlCell* cells, int count, int numSamples,
                                                const SourceInputs& inputs) noexcept
{
    using namespace dsp::lanes;

    if (! sourcebank::shape (count, numSamples))
        return;

    // The settings every voice shares, then each voice's chunk and state into its lane; lanes
    // without a voice run on zeros.
    const auto& params = *inputs.params;
    const float sr = static_cast<float> (inputs.sampleRate);
    const ChunkSettings c = sources[0]->chunkSettings (inputs);
    Floats windScales {}, phase1 {}, phase2 {}, phase3 {};
    Floats droneIc1 {}, droneIc2 {}, windIc1 {}, windIc2 {};
    Floats low {}, switched {}, crackle {}, click {}, radarAt {}, ping {}, echo {};
    // Lanes without a voice never come due for an event.
    const Ints never = Ints {} + std::numeric_limits<std::int32_t>::max();
    Ints untilSwitch = never, untilCrackle = never, untilClick = never;
    Ints untilPing {}, untilEcho {};
    Uints noise {};
    const auto state = [&] (auto move)
    {
        move (noise, &AtmosphereSource::generator);

        move (untilSwitch, &AtmosphereSource::untilSwitch);
        move (untilCrackle, &AtmosphereSource::untilCrackle);
        move (untilClick, &AtmosphereSource::untilClick);
        move (phase1, &AtmosphereSource::dronePhase1);
        move (phase2, &AtmosphereSource::dronePhase2);
        move (phase3, &AtmosphereSource::dronePhase3);
        move (droneIc1, droneIc2, &AtmosphereSource::droneFilter);
        move (windIc1, windIc2, &AtmosphereSource::windFilter);
        move (low, &AtmosphereSource::staticLow);
        move (switched, &AtmosphereSource::staticSwitch);
        move (crackle, &AtmosphereSource::crackleLevel);
        move (click, &AtmosphereSource::geigerLevel);
        move (radarAt, &AtmosphereSource::radarPhase);
        move (ping, &AtmosphereSource::radarLevel);
        move (echo, &AtmosphereSource::echoLevel);
        move (untilPing, &AtmosphereSource::radarCountdown);
        move (untilEcho, &AtmosphereSource::echoCountdown);
    };
    SvfCoefficients droneTuning, windTuning;
    Floats droneCutoffs {}, windCutoffs {};
    Floats laneFrequencies[maxRenderChunk] {};

    for (int v = 0; v < count; ++v)
    {
        auto& source = *sources[v];
        // The drone's sweep and the gusts move once per control cell; a voice inside a cell keeps
        // its filters' tunings.
        Cutoffs cutoffs { source.droneFilter.tunedCutoff, source.windFilter.tunedCutoff };
        if (source.cell.begins (cells[v]))
            cutoffs = source.beginCell (frequencies[v][0], source.cell.length, sr);
        droneCutoffs[v] = cutoffs.drone;
        windCutoffs[v] = cutoffs.wind;

        // The events' clocks at this chunk's rates.
        const float clicksPerSecond = geigerRate (params[SmoothedParam::atmoGeigerRate], inputs.sweep,
                                                  inputs.settings->geigerFollowsVelocity, velocities[v]);
        source.untilSwitch = source.switchClock.rescale (source.untilSwitch, staticSwitchesPerSecond, sr);
        source.untilCrackle = source.crackleClock.rescale (source.untilCrackle, cracklesPerSecond, sr);
        source.untilClick = source.clickClock.rescale (source.untilClick, clicksPerSecond, sr);
        // The band output at unity gain, then the gust, of noise as loud per hertz at every rate.
        windScales[v] = windFilterK * source.windLevel * c.noiseScale;
    }
    state (sourcebank::Gather<AtmosphereSource> { sources, count });
    sourcebank::loadFrequencies (frequencies, count, laneFrequencies, numSamples);

    // The filters of every voice tuned at once.
    sourcebank::tune (droneTuning, droneCutoffs, sr, droneFilterK, sources, count, &AtmosphereSource::droneFilter);
    sourcebank::tune (windTuning, windCutoffs, sr, windFilterK, sources, count, &AtmosphereSource::windFilter);

    // Everything but the radar's sine, one sample after another, every voice at once: two noise
    // draws per sample, and an event draw per event, always in this order, so every render is
    // reproducible.
    Floats chunk[maxRenderChunk], radarPhases[maxRenderChunk], pingLevels[maxRenderChunk];
    const Floats one = Floats {} + 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // The note's cycles per sample, for the drone and (doubled, exactly) for the radar.
        const Floats cycles = laneFrequencies[i] * c.samplePeriod;

        Floats dt, saws {};
        limitIncrement (cycles, dt);
        const Floats perDt = 1.0f / dt;
        addDetunedSaws (phase1, phase2, dt, perDt, droneDetune, saws);
        addBlepSaw (phase3, 0.5f * dt, perDt * 2.0f, saws);
        const Floats droneOut = dsp::Svf::stepWith (droneTuning, droneSawGain * saws, droneIc1, droneIc2).low;

        Floats windNoise, w;
        bipolarNoise (noise, windNoise);
        const Floats windOut = dsp::Svf::stepWith (windTuning, windNoise, windIc1, windIc2).band * windScales;

        bipolarNoise (noise, w);
        w *= c.noiseScale;
        low += (w - low) * c.staticSmoothing;

        // The static's switches, the crackles and the clicks, each when its countdown runs out.
        untilSwitch -= 1;
        untilCrackle -= 1;
        untilClick -= 1;
        const Ints switching = untilSwitch <= 0, crackling = untilCrackle <= 0, clicking = untilClick <= 0;
        if (anyLane (switching | crackling | clicking))
        {
            for (int v = 0; v < count; ++v)
            {
                auto& source = *sources[v];
                if (switching[v] != 0)
                    untilSwitch[v] = source.switchClock.next (untilSwitch[v]);
                if (crackling[v] != 0)
                    untilCrackle[v] = source.crackleClock.next (untilCrackle[v]);
                if (clicking[v] != 0)
                    untilClick[v] = source.clickClock.next (untilClick[v]);
            }

        }


        switched = switching ? one - switched : switched;
        crackle = crackling ? one : crackle;
        crackle *= c.crackleFactor;
        const Floats g = clicking ? one : click;
        click = g * c.geigerFactor;


        // High-passed noise jumping between full and quarter level, plus crackles.
        const Floats staticOut = (w - low) * (0.75f * switched + 0.25f) * 0.5f + crackle * w;

        // A ping when the countdown runs out, its echo when the echo's does.
        const Ints pinging = untilPing <= 1;
        untilPing = pinging ? Ints {} + c.radarPeriod : untilPing - 1;
        radarAt = pinging ? Floats {} : radarAt;
        ping = pinging ? one : ping;
        untilEcho = pinging ? Ints {} + c.echoDelay : untilEcho;

        const Ints echoing = untilEcho > 0;
        untilEcho = echoing ? untilEcho - 1 : untilEcho;
        echo = (echoing & (untilEcho == 0)) ? Floats {} + echoStartLevel : echo;

        Floats radarStep;
        limitIncrement (2.0f * cycles, radarStep);
        advancePhase (radarAt, radarStep);
        radarPhases[i] = radarAt;
        pingLevels[i] = ping + echo;
        ping *= c.radarFactor;
        echo *= c.radarFactor;

        chunk[i] = c.drone * droneOut + c.wind * windOut + c.radioStatic * staticOut + c.geiger * (g * w);
    }

    // The ping, an octave above the note (not heard at all at radar level 0).
    if (c.radar != 0.0f)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            Floats sine;
            fastSine (radarPhases[i], sine);
            chunk[i] += c.radar * (pingLevels[i] * sine);
        }
    }

    // Each voice's state and samples back.
    state (sourcebank::Scatter<AtmosphereSource> { sources, count });
    for (int v = 0; v < count; ++v)
    {
        auto& source = *sources[v];
        for (float* level : { &source.crackleLevel, &source.geigerLevel, &source.radarLevel, &source.echoLevel })
            dsp::flushTinyToZero (*level);
    }
    sourcebank::storeOutputs (chunk, outs, count, numSamples);
}

void AtmosphereSource::render (const float* frequencies, float* out, int numSamples, const SourceInputs& inputs) noexcept
{
    sourcebank::renderAlone (*this, frequencies, out, numSamples, inputs);
}
