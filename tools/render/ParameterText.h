#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace render
{
    // Sets one parameter from the text a host user would type: a number in the parameter's
    // unit (with k for thousands), a choice by name or index, or a switch as On/Off. Fails for
    // an unknown ID, an unknown choice or a text that holds no value.
    juce::Result applyParameterText (juce::AudioProcessor& processor, const juce::String& id, const juce::String& text);
}
