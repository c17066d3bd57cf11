#include "platform/UserFolders.h"

namespace platform
{
    juce::File dataHome()
    {
        const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

        return juce::File::isAbsolutePath (configured)
                   ? juce::File (configured)
                   : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    }
}
