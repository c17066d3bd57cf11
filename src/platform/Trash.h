#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
    // Moves a file to the desktop's trash, so the user can still get it back. On Linux this
    // follows the freedesktop.org layout (files/ plus info/*.trashinfo in the home trash).
    // True when the file is in the trash, or did not exist; false when no trash took it.
    bool moveFileToTrash (const juce::File& file);
}
