#pragma once

#include <juce_core/juce_core.h>

// Where a user's files go on this system, and how a second file of one name is named there.
namespace platform
{
    // The per-user data folder of the freedesktop.org base directories: $XDG_DATA_HOME when it is
    // an absolute path, else ~/.local/share. The user presets and the home trash live below it.
    juce::File dataHome();

    // How a second file of one name is named, by the trash and by the move of user presets: the
    // number before the extension, "Name 2.json"; number 1 is the name itself.
    juce::String numberedFileName (const juce::File& file, int number);
}
