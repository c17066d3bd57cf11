#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <sys/types.h>

namespace platform
{
    // Shows a folder in the desktop's file browser through an opener program (xdg-open). The
    // program runs as a child process that is waited for without blocking the message thread,
    // so it never lingers as a zombie; when it cannot be started or reports failure, onFailure
    // is called on the message thread with the folder.
    class FolderOpener : private juce::Timer
    {
    public:
        explicit FolderOpener (juce::String openerProgram = "xdg-open");
        ~FolderOpener() override;

        std::function<void (const juce::File& folder)> onFailure;

        // Starts the opener for the folder; an opener still running is left to finish first.
        void open (const juce::File& folder);

        // True while a started opener has not been waited for.
        bool isWaiting() const noexcept { return child > 0; }

        static constexpr int pollIntervalMs = 50;

    private:
        void timerCallback() override;
        void finished (int status);
        void failed();

        juce::String program;
        juce::File folder;
        pid_t child = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderOpener)
    };
}
