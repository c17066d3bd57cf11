#include <juce_events/juce_events.h>

#include <iostream>

#include "bench/BenchApp.h"

int main (int argc, char** argv)
{
    // The processor and the editor expect the framework's message system; nothing here opens a
    // window or an audio device.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return bench::runBenchApp (args, std::cout, std::cerr);
}
