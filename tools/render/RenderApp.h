#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace render
{
    enum ExitCode
    {
        exitOk = 0,
        exitWriteFailed = 1,
        exitBadArguments = 2
    };

    // The whole command: parses the arguments, renders and writes the file. Help goes to out,
    // errors (one line each) and progress to err. Progress is shown when showProgress is set
    // and the render is longer than a few seconds.
    int runRenderApp (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool showProgress);
}
