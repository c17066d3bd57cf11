// Scala scales and keyboard mappings of any shape: never a crash, and whatever reads as a tuning
// gives every key a finite pitch inside the table's range. The input is a scale, then (after a
// zero byte, when there is one) a keyboard mapping.
#include "FuzzSupport.h"

#include <cmath>
#include <string_view>

#include "engine/Tuning.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view input (reinterpret_cast<const char*> (data), size);
    const auto split = input.find ('\0');
    const auto scaleText = input.substr (0, split);
    const auto mappingText = split == std::string_view::npos ? std::string_view() : input.substr (split + 1);

    tuning::Scale scale;
    tuning::Mapping mapping;
    if (! tuning::parseScale (scaleText, scale).empty())
        return 0;
    fuzz::require (! scale.cents.empty(), "a scale read without notes");

    if (! mappingText.empty() && ! tuning::parseMapping (mappingText, mapping).empty())
        return 0;
    fuzz::require ((int) mapping.degrees.size() == mapping.size, "a mapping read with a pattern of the wrong length");

    TuningTable table;
    if (! tuning::buildTable (scale, mapping, table).empty())
        return 0;

    for (int key = 0; key < TuningTable::numKeys; ++key)
    {
        const float pitch = table.pitches[(size_t) key];
        fuzz::require (std::isfinite (pitch) && pitch >= tuning::lowestPitch && pitch <= tuning::highestPitch,
                       "a key's pitch outside the table's range");
    }

    // The store reads the same texts as a state would bring them, and the synth plays them.
    if (! juce::CharPointer_UTF8::isValidString (scaleText.data(), (int) scaleText.size()))
        return 0;
    auto description = std::make_unique<juce::DynamicObject>();
    description->setProperty ("name", "fuzz");
    description->setProperty ("scl", juce::String::fromUTF8 (scaleText.data(), (int) scaleText.size())); // bytes counted: the input has no terminating zero
    auto& p = fuzz::processor();
    fuzz::require (TuningStore::install (p.getState().state, juce::var (description.release())).wasOk(),
                   "the store refused a scale the reader took");
    p.getState().getParameter ("tuning")->setValueNotifyingHost (1.0f); // the loaded tuning, last of the choices
    fuzz::requireFiniteOutput (p, 1);
    return 0;
}
