#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

#include "render/RenderApp.h"

int main (int argc, char** argv)
{
    // The processor's parameter tree and preset manager expect the framework's message system;
    // nothing here opens a window.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return render::runRenderApp (args, std::cout, std::cerr, isatty (STDERR_FILENO) != 0);
}
