#include "effects/FxChain.h"

namespace
{
    constexpr int smallestBlockSize = 16;

    // A device that works out slow controls on the control grid learns where its next tick is.
    template <typename Device>
    auto processOnGrid (Device& device, fx::StereoBlock block, int samplesToTick, int) noexcept -> decltype (device.process (block, samplesToTick))
    {
        device.process (block, samplesToTick);
    }

    template <typename Device>
    void processOnGrid (Device& device, fx::StereoBlock block, int, long) noexcept
    {
        device.process (block);
    }

    // The rule every device follows: it gets its targets each sub-block, and runs while switched on
    // or fading; otherwise it sleeps and the audio passes.
    template <typename Device>
    void runDevice (Device& device, const FxSettings& settings, fx::StereoBlock block, int samplesToTick) noexcept
    {
        device.setTargets (settings);

        if (device.isRunning())
            processOnGrid (device, block, samplesToTick, 0);
        else
            device.processIdle (block);
    }
}

void FxChain::prepare (double sampleRate, int maximumBlockSize)
{
    // Without a usable rate nothing can be tuned: stay unprepared and let the audio pass.
    if (! (sampleRate > 0.0 && std::isfinite (sampleRate)))
    {
        internalBlockSize = 0;
        latencySamples = 0;
        return;
    }

    internalBlockSize = std::max (smallestBlockSize, maximumBlockSize);
    work.setSize (fx::numWorkChannels, internalBlockSize);
    work.clear();

    saturation.prepare (sampleRate, internalBlockSize);
    amRadio.prepare (sampleRate);
    tapeEcho.prepare (sampleRate);
    springReverb.prepare (sampleRate);
    wowFlutter.prepare (sampleRate);
    filmAging.prepare (sampleRate);

    latencySamples = saturation.getLatencySamples();
    samplesToTick = 0;
}

void FxChain::reset (const FxSettings& settings) noexcept
{
    if (internalBlockSize <= 0)
        return;

    const auto resetDevice = [&settings] (auto& device)
    {
        device.setTargets (settings);
        device.reset();
    };

    resetDevice (saturation);
    resetDevice (amRadio);
    resetDevice (tapeEcho);
    resetDevice (springReverb);
    resetDevice (wowFlutter);
    resetDevice (filmAging);
    samplesToTick = 0;
}


void FxChain::processSubBlock (fx::StereoBlock block, const FxSettings& settings) noexcept
{
    runDevice (saturation, settings, block, samplesToTick);
    runDevice (amRadio, settings, block, samplesToTick);
    runDevice (tapeEcho, settings, block, samplesToTick);
    runDevice (springReverb, settings, block, samplesToTick);
    runDevice (wowFlutter, settings, block, samplesToTick);
    runDevice (filmAging, settings, block, samplesToTick);

    moveGrid (block.numSamples);
}

// The grid moves on with the samples.
void FxChain::moveGrid (int numSamples) noexcept
{
    samplesToTick = (samplesToTick - numSamples) % fx::controlPeriod;
    if (samplesToTick < 0)
        samplesToTick += fx::controlPeriod;
}

bool FxChain::isQuiet() const noexcept
{
    if (internalBlockSize <= 0)
        return true;
    // The cheapest looks first; the springs scan their delay lines.
    return ! filmAging.isRunning() && saturation.isQuiet() && amRadio.isQuiet() && wowFlutter.isQuiet()
        && tapeEcho.isQuiet() && springReverb.isQuiet();
}

void FxChain::skipSilence (int numSamples) noexcept
{
    if (internalBlockSize <= 0)
        return;
    // Only the echo and the wow move on their own; a device switched off holds nothing.
    if (tapeEcho.isRunning())
        tapeEcho.skipSilence (numSamples);
    if (wowFlutter.isRunning())
        wowFlutter.skipSilence (numSamples);
    moveGrid (numSamples);
}



void FxChain::process (juce::AudioBuffer<float>& buffer, const FxSettings& settings)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0 || internalBlockSize <= 0)
        return;

    juce::ScopedNoDenormals noDenormals;
    const bool mono = numChannels == 1;
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (mono ? 0 : 1);

    for (int start = 0; start < numSamples; start += internalBlockSize)
    {
        const int n = std::min (internalBlockSize, numSamples - start);
        fx::StereoBlock block { work.getWritePointer (0), work.getWritePointer (1), n };

        std::copy_n (left + start, n, block.left);
        std::copy_n (right + start, n, block.right);

        processSubBlock (block, settings);

        if (mono)
        {
            for (int i = 0; i < n; ++i)
                left[start + i] = (block.left[i] + block.right[i]) * 0.5f;
        }
        else
        {
            std::copy_n (block.left, n, left + start);
            std::copy_n (block.right, n, right + start);
        }
    }
}
