// Paints the application icon into PNG files for the desktop: one per size given, named
// <size>x<size>/zorvane-zaderav.png inside the output folder (the icon theme's own layout).
#include <juce_events/juce_events.h>

#include <iostream>

#include "ui/AppIcon.h"
#include "ui/EditorSnapshot.h"

namespace
{
    constexpr int smallestSize = 16;
    constexpr int largestSize = 1024;

    int usage()
    {
        std::cerr << "usage: zorvane-icon OUTPUT-FOLDER SIZE..." << std::endl;
        return 2;
    }
}

int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();

    // The poster's fonts come from the framework's font machinery; nothing here opens a window.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    for (int i = 2; i < argc; ++i)
    {
        const juce::String text (argv[i]);
        const int size = text.getIntValue();

        if (! text.containsOnly ("0123456789") || size < smallestSize || size > largestSize)
            return usage();

        const auto file = folder.getChildFile (text + "x" + text).getChildFile ("zorvane-zaderav.png");

        if (! file.getParentDirectory().createDirectory().wasOk() || ! ui::writePng (ui::renderAppIcon (size), file))
        {
            std::cerr << "zorvane-icon: could not write " << file.getFullPathName() << std::endl;
            return 1;
        }
    }

    return 0;
}
