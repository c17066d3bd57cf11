#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "effects/AmRadio.h"
#include "effects/FilmAging.h"
#include "effects/FxSettings.h"
#include "effects/Saturation.h"
#include "effects/SpringReverb.h"
#include "effects/TapeEcho.h"
#include "effects/WowFlutter.h"

// The master effects rack: saturation, AM radio, tape echo, spring reverb, wow and flutter,
// film aging, always in this order.
class FxChain
{
public:
    FxChain() = default;

    // Sizes and clears everything; the only place the chain allocates.
    void prepare (double sampleRate, int maximumBlockSize);

    // Silence at once, allocating nothing: every device's memory cleared, its streams restarted
    // and its ramps ended at the settings given. For a host's reset; does nothing before
    // preparation.
    void reset (const FxSettings& settings) noexcept;


    // Processes the buffer in place on the audio thread.
    void process (juce::AudioBuffer<float>& buffer, const FxSettings& settings);

    // True when silence in would give only silence out (below the quiet floor) for as long as the
    // settings hold: every device's memory quiet and no ramp under way. Film aging on is never
    // quiet: its hiss, hum and crackle sound on silence.
    bool isQuiet() const noexcept;
    // While quiet: what processing numSamples of silence would do to the chain, without the work.
    void skipSilence (int numSamples) noexcept;

    // The saturation oversampler's latency, which the whole chain carries.
    int getLatencySamples() const noexcept { return latencySamples; }

private:
    void processSubBlock (fx::StereoBlock block, const FxSettings& settings) noexcept;
    void moveGrid (int numSamples) noexcept;


    int latencySamples = 0;
    int internalBlockSize = 0;
    // Samples from the next sub-block's start to the next tick of the control grid.
    int samplesToTick = 0;

    juce::AudioBuffer<float> work;

    fx::Saturation saturation;
    fx::AmRadio amRadio;
    fx::TapeEcho tapeEcho;
    fx::SpringReverb springReverb;
    fx::WowFlutter wowFlutter;
    fx::FilmAging filmAging;
};
