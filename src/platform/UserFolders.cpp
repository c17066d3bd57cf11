/*
 * Locates the per-user data folder from the environment and names duplicate files by number.
 */
#include "platform/UserFolders.h"

namespace platform
{
    juce::File dataHome()
    {
        const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

        // A relative XDG_DATA_HOME is ignored.
        return juce::File::isAbsolutePath (configured)
                   ? juce::File (configured)
                   : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    }

    juce::String numberedFileName (const juce::File& file, int number)
    {
        if (number <= 1)
            return file.getFileName();

        // For "Lead.json" and 3, this gives "Lead 3.json".
        return file.getFileNameWithoutExtension() + " " + juce::String (number) + file.getFileExtension();
    }
}
