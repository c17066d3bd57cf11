#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

// The sound's inner loops (a voice's chunk, each source, each effect) are built twice: for the
// x86-64 baseline and for processors with AVX2 and FMA, which run them 10 to 20 % faster. The
// loader picks one when the program or plug-in loads, so no machine is left out. It goes on the
// definition only; per-sample helpers stay inline and are built into both.
#if defined(__x86_64__) && ! defined(ZORVANE_NO_CPU_CLONES) \
    && (defined(__clang__) ? __clang_major__ >= 16 : defined(__GNUC__))
 #define DSP_HOT_LOOP __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
 #define DSP_HOT_LOOP
#endif

// For function templates called from a DSP_HOT_LOOP function: templates are not cloned (one
// compiler crashes on it), so each is built whole into the clones that call it.
#if defined(__GNUC__) || defined(__clang__)
 #define DSP_INSIDE_HOT_LOOP inline __attribute__ ((always_inline))
#else
 #define DSP_INSIDE_HOT_LOOP inline
#endif

// Small DSP helpers shared by the voices, the sound sources and the effects.
namespace dsp
{
    inline constexpr float pi = 3.14159265358979323846f;
    inline constexpr float twoPi = 2.0f * pi;

    //==============================================================================
    // Sine over one cycle in 2048 steps, with two guard entries for interpolation.
    inline constexpr int sineTableSize = 2048;

    // One cycle of a periodic wave in sineTableSize steps, with two guard entries for interpolation.
    using CycleTable = std::array<float, sineTableSize + 2>;

    // A cycle table of a sum of harmonics, each a multiple of the fundamental with its level.
    struct Harmonic
    {
        float multiple, level;
    };
    CycleTable makeCycleTable (std::initializer_list<Harmonic> harmonics);

    // Built when the program loads: a lookup never waits for it, nor checks whether it is there
    // (a first-use check inside the hot loops would keep their state out of registers).
    extern const CycleTable sineTableValues;

    // The part of x above its floor, in 0..1.
    inline float fraction (float x) noexcept
    {
        return x - std::floor (x);
    }

    // A cycle table read at a phase in cycles (any real value; only the fraction counts), with
    // linear interpolation.
    inline float cycleLookup (const CycleTable& table, float phase) noexcept
    {
        float q = fraction (phase) * static_cast<float> (sineTableSize);

        // A NaN or infinite phase must not index outside the table.
        if (! (q >= 0.0f && q <= static_cast<float> (sineTableSize)))
            q = 0.0f;

        const int i = static_cast<int> (q);
        return table[(size_t) i] + (table[(size_t) i + 1] - table[(size_t) i]) * (q - static_cast<float> (i));
    }

    // Sine of a phase in cycles.
    inline float sineLookup (float phase) noexcept
    {
        return cycleLookup (sineTableValues, phase);
    }

    // Sine of a phase in cycles from a polynomial, within 2.5e-7 of the exact sine (the table
    // lookup is within about 1.2e-6). Branch-free and without table reads, so a loop of them
    // vectorises: the oscillators gather their phases first and take the sines in one pass.
    // Phases are meant to be small (a few cycles); a NaN phase gives 0. Value is a float, or
    // lanes (below), which take the same steps.
    template <typename Value>
    DSP_INSIDE_HOT_LOOP void fastSineInto (const Value& phase, Value& sine) noexcept
    {
        constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23: adding it rounds to a whole number
        const Value nearest = (phase + roundingShift) - roundingShift;
        const Value r = phase - nearest;               // -0.5..0.5 cycles
        constexpr bool scalar = std::is_same_v<Value, float>;
        Value a;
        if constexpr (scalar)
            a = std::abs (r);
        else
            a = r < 0.0f ? -r : r;
        const Value rest = 0.5f - a;
        Value b = rest < a ? rest : a;                 // folded onto 0..0.25
        b = b > 0.0f ? b : Value {};                   // and a NaN onto 0
        const Value b2 = b * b;
        const Value s = b * (6.283185005187988f + b2 * (-41.34165573120117f + b2 * (81.60100555419922f
                                                 + b2 * (-76.54985809326172f + b2 * 39.53731918334961f))));
        if constexpr (scalar)
            sine = std::copysign (s, r);
        else
            sine = r < 0.0f ? -s : s;
    }

    inline float fastSine (float phase) noexcept
    {
        float sine;
        fastSineInto (phase, sine);
        return sine;
    }

    //==============================================================================
    // 2^x within 2.5e-7 of the exact value (relative; a float holds about 6e-8), for the pitch
    // and sweep exponentials that run per sample: a pitch from it is off by less than 0.001 cent.
    // A near-minimax polynomial on the fraction, scaled by the power of two of the whole part.
    // Branch-free, so loops over it vectorise. x is held to -126..126 (NaN gives 2^-126).
    inline float fastExp2 (float x) noexcept
    {
        constexpr float lowest = -126.0f, highest = 126.0f;
        x = x > lowest ? x : lowest;
        x = x < highest ? x : highest;

        const int truncated = static_cast<int> (x);
        const int whole = truncated - (x < static_cast<float> (truncated) ? 1 : 0);
        const float f = x - static_cast<float> (whole);

        const float p = 1.0f + f * (0.69315129518508911f + f * (0.24016451835632324f + f * (0.055799644440412521f
                                   + f * (0.0090174162760376930f + f * 0.0018669454148039222f))));

        const std::int32_t exponentBits = (whole + 127) << 23;
        float scale;
        std::memcpy (&scale, &exponentBits, sizeof (scale));
        return p * scale;
    }

    // tan(x) for x in 0..pi/2 within 2e-6 (relative), for filter tunings: an odd polynomial up to
    // pi/4 and the reciprocal of the complement above, so no library call. For a float or lanes.
    template <typename Value>
    DSP_INSIDE_HOT_LOOP void fastTanInto (const Value& x, Value& tangent) noexcept
    {
        constexpr float quarterPi = 0.78539816339744831f;
        constexpr float halfPi = 1.5707963267948966f;
        const Value r = x > quarterPi ? halfPi - x : x;
        const Value r2 = r * r;
        const Value p = r * (1.0f + r2 * (0.33333078026771545f + r2 * (0.13339878618717194f + r2 * (0.05335000902414322f
                              + r2 * (0.02459791861474514f + r2 * (0.002900294493883848f + r2 * 0.0094956886023283f))))));
        tangent = x > quarterPi ? 1.0f / p : p;
    }

    inline float fastTan (float x) noexcept
    {
        float tangent;
        fastTanInto (x, tangent);
        return tangent;
    }

    //==============================================================================
    // A generator state read as a signed number, scaled into -1..1.
    inline constexpr float noiseScale = 4.656612873077392578125e-10f; // 2^-31

    // One xorshift32 step; returns the new state.
    inline std::uint32_t xorshift32 (std::uint32_t& x) noexcept
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }

    // Noise in -1..1 from one generator step.
    inline float bipolarNoise (std::uint32_t& state) noexcept
    {
        return static_cast<float> (static_cast<std::int32_t> (xorshift32 (state))) * noiseScale;
    }

    // Noise in 0..1 from one generator step.
    inline float unipolarNoise (std::uint32_t& state) noexcept
    {
        return bipolarNoise (state) * 0.5f + 0.5f;
    }

    //==============================================================================
    // Phase increments are kept below Nyquist.
    inline constexpr float maxPhaseIncrement = 0.45f;

    // Advances a phase by dt and wraps it into 0..1.
    inline void advancePhase (float& phase, float dt) noexcept
    {
        phase += dt;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }

    // The phases of an oscillator with a constant increment over a chunk, in closed form from an
    // anchor: phases[i] is the phase `done + i + 1` steps after the anchor, left unwrapped (readers
    // that need 0..1 take the fraction); the kept phase is the last one, wrapped.
    inline void rampPhases (float anchor, int done, float increment, float* phases, int n, float& phase) noexcept
    {
        for (int i = 0; i < n; ++i)
            phases[i] = anchor + static_cast<float> (done + i + 1) * increment;
        if (n > 0)
            phase = fraction (phases[n - 1]);
    }


    //==============================================================================
    // The rate the sounds were voiced at. What the sound defines per sample (a leak, a glide's
    // step, the level of white noise) is taken from it, so that every rate sounds the same.
    inline constexpr double referenceRate = 48000.0;

    // The factor per sample, at this rate, of a decay that keeps factorAtReference per sample at
    // the reference rate: the same decay in seconds.
    inline double decayAtRate (double factorAtReference, double sampleRate) noexcept
    {
        return std::pow (factorAtReference, referenceRate / sampleRate);
    }

    // White noise of a fixed level per sample spreads its power up to half the rate, so through a
    // filter it would sound quieter the higher the rate. Scaled by this it keeps its level per
    // hertz, the one it has at the reference rate.
    inline float whiteNoiseScale (double sampleRate) noexcept
    {
        return static_cast<float> (std::sqrt (sampleRate / referenceRate));
    }

    // The time to the next random event, in events: an exponential draw (mean 1) from one
    // generator step. Counted down at the events' rate per second times the seconds that pass,
    // it makes a Poisson process whose events fall at the same times at every sample rate, and
    // that draws from its generator once per event, never per sample.
    inline float eventsUntilNext (std::uint32_t& generator) noexcept
    {
        // The top 24 bits as a uniform in (0, 1], so the logarithm stays finite.
        const float u = (static_cast<float> (xorshift32 (generator) >> 8) + 1.0f) * (1.0f / 16777216.0f);
        return -std::log (u);
    }

    // The time to a random event counted down in whole samples, a decrement per sample that no
    // rounding can drift, with the fraction of a sample the event falls before the count runs out
    // kept here. A count that ran out for an event that was due within the last sample (early = 0.3
    // means 0.3 samples before) moves on by the events to the next one; a change of the mean
    // spacing rescales what is left, so events fall at the same times at every rate. The count is
    // due once it reaches 0 or below. Each clock draws from a generator of its own, so that two
    // kinds of event never trade draws when they fall in one sample at one rate and not another.
    struct EventClock
    {
        float early = 0.0f;   // [0, 1): how far before the count's end the event falls, in samples
        float spacing = 1.0f; // the samples per event the count is in (1 until a rate is known)
        std::uint32_t generator = 1;

        void seed (std::uint32_t s) noexcept { generator = s != 0 ? s : 1u; }

        // The first draw, in events, until the first rescale tells the rate.
        std::int32_t start() noexcept
        {
            spacing = 1.0f;
            return settle (static_cast<double> (eventsUntilNext (generator)));
        }

        // The count after an event fell due with `count` whole samples left.
        std::int32_t next (std::int32_t count) noexcept
        {

            return settle (left (count) + static_cast<double> (eventsUntilNext (generator)) * spacing);
        }

        // The count for events at eventsPerSecond: a rate that rises makes the wait shorter. A rate
        // of zero or below (or not a number) waits as long as the clock allows.
        std::int32_t rescale (std::int32_t count, float eventsPerSecond, float sampleRate) noexcept
        {
            const float newSpacing = eventsPerSecond > 0.0f ? std::clamp (sampleRate / eventsPerSecond, 1.0e-3f, longestSpacing)
                                                            : longestSpacing;
            if (newSpacing == spacing)
                return count;
            const double scaled = left (count) * (static_cast<double> (newSpacing) / spacing);
            spacing = newSpacing;
            return settle (scaled);
        }

    private:
        // Rarer than any audible rate, and far enough inside the counter that a few events' worth fit.
        static constexpr float longestSpacing = 1.0e8f;

        double left (std::int32_t count) const noexcept { return static_cast<double> (count) - early; }

        std::int32_t settle (double samples) noexcept
        {
            const double whole = std::ceil (std::min (samples, 2.0e9));
            early = std::min (static_cast<float> (whole - samples), 0.99999994f);

            return static_cast<std::int32_t> (whole);
        }
    };


    // Ends an exponential decay at exactly 0 once it is far below hearing. Without this a decaying
    // level settles on the smallest denormal (x times a factor above 0.5 rounds back to x) and
    // every later multiply takes the slow path when flush-to-zero is off.
    inline void flushTinyToZero (float& x) noexcept
    {
        if (std::abs (x) < 1.0e-15f)
            x = 0.0f;
    }

    // Factor per step (a sample, or a call at the call rate) of an exponential decay with the given
    // time constant; 0 (instant) when the time is not positive.
    inline float decayPerStep (float seconds, float stepsPerSecond) noexcept
    {
        return seconds > 0.0f ? std::exp (-1.0f / (seconds * stepsPerSecond)) : 0.0f;
    }

    // decayPerStep in double, for the coefficients of slow glides worked out at preparation.
    inline double decayPerStepInDouble (double seconds, double stepsPerSecond) noexcept
    {
        return seconds > 0.0 ? std::exp (-1.0 / (seconds * stepsPerSecond)) : 0.0;
    }

    // The share of the distance to its target a one-pole smoother covers per step.
    inline double smoothingPerStep (double seconds, double stepsPerSecond) noexcept
    {
        return 1.0 - decayPerStepInDouble (seconds, stepsPerSecond);
    }

    // base^k for k = 0, 1, ... into powers: the closed forms of one-pole glides and decays over a
    // chunk read them (a glide's sample k is target + (start - target) (1 - c)^k).
    template <typename Value, std::size_t size>
    void fillPowers (double base, std::array<Value, size>& powers) noexcept
    {
        for (std::size_t k = 0; k < size; ++k)
            powers[k] = static_cast<Value> (std::pow (base, static_cast<double> (k)));
    }

    // The factor of decayPerStep kept until the time or the rate changes: the sources need theirs
    // every chunk, and an exp costs more than the rest of a chunk's setup.
    struct CachedDecay
    {
        float seconds = -1.0f, stepsPerSecond = 0.0f, factor = 0.0f;

        float get (float newSeconds, float newStepsPerSecond) noexcept
        {
            if (newSeconds != seconds || newStepsPerSecond != stepsPerSecond)
            {
                seconds = newSeconds;
                stepsPerSecond = newStepsPerSecond;
                factor = decayPerStep (newSeconds, newStepsPerSecond);
            }
            return factor;
        }
    };

    //==============================================================================
    // Trapezoidal (topology-preserving) state-variable filter.
    struct Svf
    {
        float g = 0.0f, k = 2.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        float twoA1 = 0.0f, twoA2 = 0.0f, twoA3 = 0.0f; // the state updates' doubled coefficients
        float ic1eq = 0.0f, ic2eq = 0.0f;
        // The tuning the coefficients were made for: a filter asked for it again keeps them.
        float tunedCutoff = -1.0f, tunedRate = 0.0f;

        template <typename Value>
        struct OutputsOf
        {
            Value low, band, high;
        };

        using Outputs = OutputsOf<float>;

        void setCutoff (float cutoffHz, float sampleRate, float newK) noexcept
        {
            // Held notes and settled controls ask for the same tuning chunk after chunk.
            if (cutoffHz == tunedCutoff && sampleRate == tunedRate && newK == k)
                return;

            tunedCutoff = cutoffHz;
            tunedRate = sampleRate;
            tuneWith (*this, cutoffHz, sampleRate, newK);
        }

        // The coefficients for a cutoff, into any record that has them: an Svf, or lanes of
        // several filters' tunings (below).
        template <typename Coefficients, typename Value>
        DSP_INSIDE_HOT_LOOP static void tuneWith (Coefficients& c, const Value& cutoffHz, float sampleRate, float newK) noexcept
        {
            Value fc = cutoffHz < 10.0f ? Value {} + 10.0f : cutoffHz;
            const float ceiling = 0.49f * sampleRate;
            fc = fc < ceiling ? fc : Value {} + ceiling; // a NaN cutoff lands on the ceiling
            fastTanInto (pi * fc / sampleRate, c.g);
            c.k = Value {} + newK;
            c.a1 = 1.0f / (1.0f + c.g * (c.g + c.k));
            c.a2 = c.g * c.a1;
            c.a3 = c.g * c.a2;
            c.twoA1 = 2.0f * c.a1;
            c.twoA2 = 2.0f * c.a2;
            c.twoA3 = 2.0f * c.a3;
        }

        void reset() noexcept { ic1eq = ic2eq = 0.0f; }

        Outputs process (float x) noexcept
        {
            return step (x, ic1eq, ic2eq);
        }

        // One step with this tuning on state kept elsewhere: filters that share a tuning (the
        // channels of an effect) keep their states side by side and step together. Value is a
        // float, or a SIMD register of several filters' samples that takes the same steps.
        template <typename Value>
        OutputsOf<Value> step (const Value& x, Value& ic1, Value& ic2) const noexcept
        {
            return stepWith (*this, x, ic1, ic2);
        }

        // The step itself, with the coefficients of any record that has them: an Svf, or a set of
        // SIMD registers holding several filters' own tunings, one in each lane (Lanes below).
        template <typename Coefficients, typename Value>
        DSP_INSIDE_HOT_LOOP static OutputsOf<Value> stepWith (const Coefficients& c, const Value& x, Value& ic1, Value& ic2) noexcept
        {
            const Value t = x - ic2;
            const Value bp = ic1 * c.a1 + t * c.a2;
            const Value lp = (ic2 + ic1 * c.a2) + t * c.a3;

            // The new states are 2 bp - ic1 and 2 lp - ic2, summed in an order that lets the next
            // sample start three operations after this one rather than five (the filters of a
            // voice or an effect run one sample after another, so this chain sets their speed).
            const Value nextIc1 = (ic1 * c.twoA1 - ic1) + t * c.twoA2;
            const Value nextIc2 = (ic2 + ic1 * c.twoA2) + t * c.twoA3;
            ic1 = nextIc1;
            ic2 = nextIc2;
            return { lp, bp, (x - bp * c.k) - lp };
        }
    };

    //==============================================================================
    // Several voices' copies of one sound source computed side by side, one voice in each lane of
    // a SIMD register: every voice takes the same steps each sample, so a bank of eight costs
    // little more than one. Comparisons give lane masks (all bits set where true) that pick
    // between two values with ?:, in place of branches. The helpers take and give their vectors
    // by reference: one of the compilers refuses, in the copy of a loop built for the x86-64
    // baseline, calls that pass or return them by value.
    namespace lanes
    {
        inline constexpr int width = 8;

        using Floats = float __attribute__ ((vector_size (width * sizeof (float))));
        using Ints = std::int32_t __attribute__ ((vector_size (width * sizeof (std::int32_t))));
        using Uints = std::uint32_t __attribute__ ((vector_size (width * sizeof (std::uint32_t))));

        // Whether any lane of a mask is set.
        DSP_INSIDE_HOT_LOOP bool anyLane (const Ints& mask) noexcept
        {
            std::uint64_t words[sizeof (Ints) / sizeof (std::uint64_t)];
            std::memcpy (words, &mask, sizeof (words));
            std::uint64_t any = 0;
            for (const auto w : words)
                any |= w;
            return any != 0;
        }

        // A voice's samples into its lane of a chunk of lanes, and back out.
        DSP_INSIDE_HOT_LOOP void loadLane (const float* samples, int lane, Floats* chunk, int numSamples) noexcept
        {
            for (int i = 0; i < numSamples; ++i)
                chunk[i][lane] = samples[i];
        }

        DSP_INSIDE_HOT_LOOP void storeLane (const Floats* chunk, int lane, float* samples, int numSamples) noexcept
        {
            for (int i = 0; i < numSamples; ++i)
                samples[i] = chunk[i][lane];
        }

        // One xorshift32 step in every lane, and the noise drawn from it (see the scalar versions).
        DSP_INSIDE_HOT_LOOP void xorshift32 (Uints& x) noexcept
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
        }

        DSP_INSIDE_HOT_LOOP void bipolarNoise (Uints& state, Floats& noise) noexcept
        {
            xorshift32 (state);
            noise = __builtin_convertvector ((Ints) state, Floats) * noiseScale;
        }

        DSP_INSIDE_HOT_LOOP void unipolarNoise (Uints& state, Floats& noise) noexcept
        {
            bipolarNoise (state, noise);
            noise = noise * 0.5f + 0.5f;
        }

        // A phase increment kept below Nyquist, and at 0 for a NaN.
        DSP_INSIDE_HOT_LOOP void limitIncrement (const Floats& dt, Floats& limited) noexcept
        {
            limited = dt > 0.0f ? (dt > maxPhaseIncrement ? Floats {} + maxPhaseIncrement : dt) : Floats {};
        }

        DSP_INSIDE_HOT_LOOP void advancePhase (Floats& phase, const Floats& dt) noexcept
        {
            phase += dt;
            phase = phase >= 1.0f ? phase - 1.0f : phase;
        }

        // The correction that removes the aliasing of a step at the phase wrap (t in 0..1, dt the
        // increment), in every lane; both sides are worked out and one is kept. perDt is 1 / dt
        // from the caller: one division serves oscillators whose steps are fixed multiples of
        // one another.
        DSP_INSIDE_HOT_LOOP void polyBlep (const Floats& t, const Floats& dt, const Floats& perDt, Floats& correction) noexcept
        {
            const Floats rising = t * perDt;
            const Floats falling = (t - 1.0f) * perDt;
            correction = t < dt ? rising + rising - rising * rising - 1.0f
                       : t > 1.0f - dt ? falling * falling + falling + falling + 1.0f
                       : Floats {};
        }

        // Adds a band-limited sawtooth (-1..1) read at the phase, which then advances by dt, in
        // every lane to sum.
        DSP_INSIDE_HOT_LOOP void addBlepSaw (Floats& phase, const Floats& dt, const Floats& perDt, Floats& sum) noexcept
        {
            const Floats t = phase;
            advancePhase (phase, dt);

            Floats correction;
            polyBlep (t, dt, perDt, correction);
            sum += t + t - 1.0f - correction;
        }

        DSP_INSIDE_HOT_LOOP void fastSine (const Floats& phase, Floats& sine) noexcept
        {
            fastSineInto (phase, sine);
        }

        // Adds a pair of saws detuned either side of dt (by the fraction detune) to sum.
        DSP_INSIDE_HOT_LOOP void addDetunedSaws (Floats& sharpPhase, Floats& flatPhase, const Floats& dt, const Floats& perDt,
                                                 float detune, Floats& sum) noexcept
        {
            addBlepSaw (sharpPhase, (1.0f + detune) * dt, perDt * (1.0f / (1.0f + detune)), sum);
            addBlepSaw (flatPhase, (1.0f - detune) * dt, perDt * (1.0f / (1.0f - detune)), sum);
        }

        // The coefficients of one Svf per lane, for Svf::stepWith.
        struct SvfCoefficients
        {
            Floats g {}, a1 {}, a2 {}, a3 {}, twoA1 {}, twoA2 {}, twoA3 {}, k {};

            // Every lane tuned at once, each to its own cutoff.
            DSP_INSIDE_HOT_LOOP void tune (const Floats& cutoffHz, float sampleRate, float newK) noexcept
            {
                Svf::tuneWith (*this, cutoffHz, sampleRate, newK);
            }

            // A lane's tuning into the filter it belongs to, as if tuned there.
            DSP_INSIDE_HOT_LOOP void copyLaneTo (int lane, Svf& filter, float cutoffHz, float sampleRate) const noexcept
            {
                filter.tunedCutoff = cutoffHz;
                filter.tunedRate = sampleRate;
                filter.g = g[lane];
                filter.k = k[lane];
                filter.a1 = a1[lane];
                filter.a2 = a2[lane];
                filter.a3 = a3[lane];
                filter.twoA1 = twoA1[lane];
                filter.twoA2 = twoA2[lane];
                filter.twoA3 = twoA3[lane];
            }
        };
    }
}
