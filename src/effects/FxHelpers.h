#pragma once

#include "engine/Dsp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Building blocks shared by the effect devices.
namespace fx
{
    inline constexpr double onFadeSeconds = 0.020;
    inline constexpr double parameterRampSeconds = 0.050;

    // The two work channels of one sub-block, processed in place.
    struct StereoBlock
    {
        float* left = nullptr;
        float* right = nullptr;
        int numSamples = 0;

        float* channel (int index) const noexcept { return index == 0 ? left : right; }
    };

    inline constexpr int numWorkChannels = 2;

    // Devices that work out per-sample controls first take the block in pieces of at most this
    // many samples, with the controls on the stack.
    inline constexpr int maxPiece = 64;

    // Samples [start, start + n) of a block.
    inline StereoBlock slice (const StereoBlock& block, int start, int n) noexcept
    {
        return { block.left + start, block.right + start, n };
    }

    //==============================================================================
    // The effects' control grid. What a device works out once for many samples from a slow,
    // ramping setting (a filter's tuning) it works out at the ticks of a grid that runs with the
    // sample count, never at the edges of the host's blocks, so the sound does not depend on how
    // a host cuts its blocks.
    inline constexpr int controlPeriod = 32;

    // Runs a block through a device whose slow controls are worked out at the grid's ticks;
    // samplesToTick is the distance from the block's start to the next tick (0: one is due at the
    // start). While the controls move the block is cut at every tick, where tick() runs; otherwise
    // it goes through in one piece. render() takes each piece.
    template <typename Tick, typename Render>
    void runOnControlGrid (const StereoBlock& block, int samplesToTick, bool moving, Tick&& tick, Render&& render)
    {
        if (! moving)
        {
            render (block);
            return;
        }

        for (int start = 0; start < block.numSamples;)
        {
            if (samplesToTick <= 0)
            {
                tick();
                samplesToTick = controlPeriod;
            }

            const int n = std::min (samplesToTick, block.numSamples - start);
            render (slice (block, start, n));
            start += n;
            samplesToTick -= n;
        }
    }

    // The largest magnitude among the samples (a max reduction, which vectorises).
    inline float loudest (const float* samples, int numSamples) noexcept
    {
        float peak = 0.0f;
        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, std::abs (samples[i]));
        return peak;
    }

    // True when every sample is exactly zero.
    inline bool isSilent (const float* samples, int numSamples) noexcept
    {
        return loudest (samples, numSamples) == 0.0f;
    }

    inline bool isSilent (const StereoBlock& block) noexcept
    {
        return isSilent (block.left, block.numSamples) && isSilent (block.right, block.numSamples);
    }

    //==============================================================================
    // Below this a sample is inaudible: -120 dBFS, under the quietest converter's noise. A device
    // whose memory holds nothing louder makes nothing louder out of silence, so the synth may stop
    // computing it.
    inline constexpr float quietFloor = 1.0e-6f;

    // The floor for a memory heard through a gain (a mix, the master level): raised by as much as
    // the gain lowers what is heard, but never above -80 dBFS, so a gain turned up later (which
    // wakes the synth) brings back nothing near hearing.
    inline float floorThrough (float floor, float gain) noexcept
    {
        constexpr float highestFloor = 100.0f * quietFloor;
        return std::min (highestFloor, floor / std::max (gain, 1.0e-2f));
    }

    // How many samples have passed since something louder than the quiet floor went into a
    // memory: once that covers the memory's length, all of it is quiet.
    struct QuietAge
    {
        int samples = 0;

        void note (float peak, int numSamples, float floor) noexcept
        {
            samples = peak > floor ? 0 : std::min (samples + numSamples, 1 << 30);
        }

        bool covers (int length) const noexcept { return samples >= length; }
        void forget() noexcept { samples = 0; }
    };

    //==============================================================================
    // Holds a setting inside the range the device is built for (NaN lands on the lower end), so bad
    // input can never reach a delay index or a division.
    inline float clampSetting (float value, float lowest, float highest) noexcept
    {
        if (! std::isfinite (value))
            return value > 0.0f ? highest : lowest;
        return std::clamp (value, lowest, highest);
    }

    // Rational tanh-like soft clipper, flat at +-1 beyond +-3.
    inline float softClip (float u) noexcept
    {
        u = std::clamp (u, -3.0f, 3.0f);
        const float u2 = u * u;
        return u * (27.0f + u2) / (27.0f + 9.0f * u2);
    }

    // Coefficient of a one-pole smoothing filter with the given cutoff.
    inline float onePoleCoefficient (double cutoffHz, double sampleRate) noexcept
    {
        return static_cast<float> (1.0 - std::exp (-2.0 * 3.14159265358979323846 * cutoffHz / sampleRate));
    }

    struct OnePole
    {
        float state = 0.0f;
        float coefficient = 0.0f;
        float retain = 1.0f; // 1 - coefficient

        void setCutoff (double cutoffHz, double sampleRate) noexcept
        {
            coefficient = onePoleCoefficient (cutoffHz, sampleRate);
            retain = 1.0f - coefficient;
        }

        void reset() noexcept { state = 0.0f; }

        // state + (x - state) c, arranged as state (1 - c) + x c: each sample waits for one
        // multiply and one add of the previous one instead of a subtract, a multiply and an add.
        float lowPass (float x) noexcept
        {
            state = state * retain + x * coefficient;
            return state;
        }

        // The input minus the low-pass state after its update.
        float highPass (float x) noexcept { return x - lowPass (x); }
    };

    // Four-point cubic interpolation at fraction t between p1 and p2; p0 is the newest sample.
    inline float cubicInterpolate (float p0, float p1, float p2, float p3, float t) noexcept
    {
        const float c1 = 0.5f * (p2 - p0);
        const float c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        const float c3 = 0.5f * (p3 - p0) + 1.5f * (p1 - p2);
        return p1 + t * (c1 + t * (c2 + t * c3));
    }

    //==============================================================================
    // A power-of-two ring of samples. Sized in prepare; push and reads never allocate.
    class DelayLine
    {
    public:
        void prepare (int minimumSize)
        {
            int size = 1;
            while (size < minimumSize)
                size <<= 1;
            data.assign ((size_t) size, 0.0f);
            mask = size - 1;
            writeIndex = 0;
        }

        void clear() noexcept
        {
            std::fill (data.begin(), data.end(), 0.0f);
        }

        void push (float x) noexcept
        {
            data[(size_t) writeIndex] = x;
            writeIndex = (writeIndex + 1) & mask;
        }

        // Pushes a block: the same as pushing each sample, in two copies around the ring's end.
        void pushBlock (const float* in, int n) noexcept
        {
            while (n > 0)
            {
                const int run = std::min (n, size() - writeIndex);
                std::copy_n (in, run, data.data() + writeIndex);
                writeIndex = (writeIndex + run) & mask;
                in += run;
                n -= run;
            }
        }


        // The sample pushed `samplesAgo` pushes back; 1 is the newest.

        float ago (int samplesAgo) const noexcept
        {
            return data[(size_t) ((writeIndex - samplesAgo) & mask)];
        }

        // Cubic tap whose middle points are `delay` and `delay` + 1 pushes back (delay >= 1).
        float readCubic (float delay) const noexcept
        {
            const int i = static_cast<int> (delay);
            const float t = delay - static_cast<float> (i);
            return cubicInterpolate (ago (i), ago (i + 1), ago (i + 2), ago (i + 3), t);
        }

        int size() const noexcept { return mask + 1; }

        float loudest() const noexcept { return fx::loudest (data.data(), size()); }

    private:
        std::vector<float> data;

        int mask = 0;
        int writeIndex = 0;
    };

    //==============================================================================
    // A fixed whole-sample delay for blocks: the last `delay` inputs wait in front of the block,
    // so a block costs three copies instead of a ring access per sample.
    class BlockDelay
    {
    public:
        void prepare (int delaySamples, int maximumBlockSize)
        {
            delay = std::max (0, delaySamples);
            maximumBlock = std::max (0, maximumBlockSize);
            buffer.assign ((size_t) (delay + maximumBlock), 0.0f);
        }

        void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

        // Nothing but silence waits in the delay.
        bool isSilent() const noexcept { return fx::isSilent (buffer.data(), delay); }

        // The same samples wait in both delays (of the same length).
        bool holdsTheSameAs (const BlockDelay& other) const noexcept
        {
            return delay == other.delay && std::equal (buffer.begin(), buffer.begin() + delay, other.buffer.begin());
        }

        // Takes over another delay's waiting samples (same length; no allocation).
        void copyFrom (const BlockDelay& other) noexcept
        {
            if (delay == other.delay)
                std::copy_n (other.buffer.begin(), delay, buffer.begin());
        }

        // Writes the input delayed to out (which may be the input itself).
        void process (const float* in, float* out, int n) noexcept
        {
            n = std::clamp (n, 0, maximumBlock);
            std::copy_n (in, n, buffer.data() + delay);
            std::copy_n (buffer.data(), n, out);
            std::copy_n (buffer.data() + n, delay, buffer.data()); // forwards, so an overlap is safe
        }

    private:
        std::vector<float> buffer;
        int delay = 0;
        int maximumBlock = 0;
    };

    //==============================================================================
    // Linear ramp towards a target over a fixed number of samples. Every value is worked out from
    // the ramp's start, so it is the same whether the ramp was read sample by sample or skipped
    // through in pieces of any length.
    class LinearSmoother
    {
    public:
        // jumpToFirstValue: the first target after preparation is taken at once.
        void prepare (double sampleRate, double rampSeconds, bool jumpToFirstValue) noexcept
        {
            rampLength = std::max (0, static_cast<int> (rampSeconds * sampleRate));
            takeNextTargetAtOnce = jumpToFirstValue;
            samplesLeft = 0;
        }

        void setCurrentAndTarget (float value) noexcept
        {
            current = target = value;
            samplesLeft = 0;
        }

        void setTarget (float newTarget) noexcept
        {
            if (takeNextTargetAtOnce || rampLength == 0)
            {
                takeNextTargetAtOnce = false;
                setCurrentAndTarget (newTarget);
                return;
            }

            const float tolerance = 4.0f * std::numeric_limits<float>::epsilon() * std::max (std::abs (newTarget), std::abs (target));
            if (std::abs (newTarget - target) <= tolerance)
                return;

            target = newTarget;
            rampStart = current;
            samplesLeft = rampLength;
            step = (target - current) / static_cast<float> (rampLength);
        }

        float next() noexcept
        {
            if (samplesLeft > 0)
                current = --samplesLeft == 0 ? target : valueAfterRampSamples (rampLength - samplesLeft);
            return current;
        }

        void skip (int numSamples) noexcept
        {
            if (numSamples <= 0 || samplesLeft == 0)
                return;

            if (numSamples >= samplesLeft)
            {
                setCurrentAndTarget (target);
                return;
            }

            samplesLeft -= numSamples;
            current = valueAfterRampSamples (rampLength - samplesLeft);
        }

        float getCurrent() const noexcept { return current; }
        float getTarget() const noexcept { return target; }
        bool isRamping() const noexcept { return samplesLeft > 0; }

        // Ends any ramp at its target.
        void snapToTarget() noexcept { setCurrentAndTarget (target); }

    private:
        float valueAfterRampSamples (int samples) const noexcept { return rampStart + step * static_cast<float> (samples); }

        float current = 0.0f;
        float target = 0.0f;
        float rampStart = 0.0f;
        float step = 0.0f;
        int samplesLeft = 0;

        int rampLength = 0;
        bool takeNextTargetAtOnce = false;
    };

    // A device's on switch: fades the device in and out, and says when it may sleep.
    class OnSwitch
    {
    public:
        void prepare (double sampleRate) noexcept
        {
            fade.prepare (sampleRate, onFadeSeconds, false);
            fade.setCurrentAndTarget (0.0f);
        }

        void set (bool on) noexcept { fade.setTarget (on ? 1.0f : 0.0f); }

        // Switched on, or still fading out.
        bool isRunning() const noexcept { return fade.getTarget() > 0.5f || fade.isRamping(); }
        bool isFading() const noexcept { return fade.isRamping(); }


        float next() noexcept { return fade.next(); }

        // Ends a fade: fully on or fully off at once.
        void snapToTarget() noexcept { fade.snapToTarget(); }


    private:
        LinearSmoother fade;
    };

    //==============================================================================
    // Slow random wander: holds a random target for a while and glides towards it.
    struct RandomDrift
    {
        float value = 0.0f;
        float target = 0.0f;
        int holdSamples = 0;

        void reset() noexcept
        {
            value = target = 0.0f;
            holdSamples = 0;
        }

        float next (std::uint32_t& generator, int holdLength, float glide) noexcept
        {
            if (holdSamples < 2)
            {
                target = dsp::bipolarNoise (generator);
                holdSamples = holdLength;
            }
            else
            {
                --holdSamples;
            }

            value += (target - value) * glide;
            return value;
        }
    };
}
