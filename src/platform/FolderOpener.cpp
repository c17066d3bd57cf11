/*
 * Runs an opener program on a folder as a child process and polls it with a timer until it is
 * reaped, reporting a failed start or a non-zero exit through onFailure. A child still running
 * when its FolderOpener is destroyed moves to a shared list, which later opens, polls and
 * destructors reap without blocking.
 */
#include "platform/FolderOpener.h"

#include <algorithm>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace platform
{
namespace
{
    // Openers still running when their owner went: each later poll or owner reaps what has ended.
    std::vector<pid_t>& unfinishedOpeners()
    {
        static std::vector<pid_t> pids;
        return pids;
    }

    void reapUnfinished()
    {
        auto& pids = unfinishedOpeners();
        pids.erase (std::remove_if (pids.begin(), pids.end(), [] (pid_t pid)
        {
            int status = 0;
            // Non-zero means reaped or no longer waitable, so the pid leaves the list; 0 means it
            // is still running.
            return ::waitpid (pid, &status, WNOHANG) != 0;
        }), pids.end());
    }
}

FolderOpener::FolderOpener (juce::String openerProgram)
    : program (std::move (openerProgram))
{
}

FolderOpener::~FolderOpener()
{
    stopTimer();
    reapUnfinished();

    int status = 0;
    // The timer is already stopped, so a child that is still running goes to the shared list,
    // while one that has ended is reaped right here.
    if (child > 0 && ::waitpid (child, &status, WNOHANG) == 0)
        unfinishedOpeners().push_back (child);
}

void FolderOpener::open (const juce::File& folderToShow)
{
    reapUnfinished();

    // Only one opener runs at a time; an open while one is running does nothing.
    if (child > 0)
        return;

    folder = folderToShow;

    // The path travels as a plain argument: no shell sees it.
    const auto programText = program.toStdString();
    const auto pathText = folder.getFullPathName().toStdString();
    char* argv[] = { const_cast<char*> (programText.c_str()), const_cast<char*> (pathText.c_str()), nullptr };

    pid_t pid = 0;
    if (::posix_spawnp (&pid, programText.c_str(), nullptr, nullptr, argv, environ) != 0)
    {
        failed();
        return;
    }

    child = pid;
    startTimer (pollIntervalMs);
}

void FolderOpener::timerCallback()
{
    reapUnfinished();

    int status = 0;
    const auto result = ::waitpid (child, &status, WNOHANG);

    if (result == 0 || (result < 0 && errno == EINTR))
        return;

    stopTimer();
    child = 0;

    if (result < 0)
        return; // someone else waited for it; nothing more is known

    finished (status);
}

void FolderOpener::finished (int status)
{
    if (! (WIFEXITED (status) && WEXITSTATUS (status) == 0))
        failed();
}

void FolderOpener::failed()
{
    if (onFailure)
        onFailure (folder);
}
}
