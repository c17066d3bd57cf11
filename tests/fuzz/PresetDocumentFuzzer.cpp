// Preset documents of any shape through the reader and the value mapping: never a crash, and every
// value a preset gives a parameter is a legal normalised value.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    PresetManager::Preset preset;
    if (PresetManager::parsePreset (text, preset).failed())
        return 0;

    auto& p = fuzz::processor();
    for (auto* parameter : p.getParameters())
    {
        auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const float value = p.getPresetManager().targetValueFor (preset, ranged);
        fuzz::require (value >= 0.0f && value <= 1.0f, "a preset value outside 0..1");
    }

    return 0;
}
