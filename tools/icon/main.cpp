// Paints the application icon for the desktop into the output folder, in the icon theme's own
// layout: <size>x<size>/zorvane-zaderav.png for each size given, and scalable/zorvane-zaderav.svg.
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

    const auto svg = folder.getChildFile ("scalable").getChildFile ("zorvane-zaderav.svg");

    if (! svg.getParentDirectory().createDirectory().wasOk() || ! svg.replaceWithText (ui::appIconSvg()))
    {
        std::cerr << "zorvane-icon: could not write " << svg.getFullPathName() << std::endl;
        return 1;
    }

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
