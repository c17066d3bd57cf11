#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
    // The per-user data folder of the freedesktop.org base directories: $XDG_DATA_HOME when it is
    // an absolute path, else ~/.local/share. The user presets and the home trash live below it.
    juce::File dataHome();
}
