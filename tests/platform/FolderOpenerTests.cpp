#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>

#include "common/TestHelpers.h"
#include "platform/FolderOpener.h"

namespace
{
    struct Outcome
    {
        const char* program;
        bool fails;
    };

    // A stand-in opener that outlives its owner: it is still reaped.
    juce::File slowOpener()
    {
        const auto script = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("slow-opener.sh");
        script.replaceWithText ("#!/bin/sh\nsleep 0.3\n", false, false, "\n"); // a shell reads no CR
        script.setExecutePermission (true);
        return script;
    }
}

TEST (FolderOpener, reapsTheOpenerAndReportsWhenNothingOpenedTheFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    const Outcome outcomes[] = {
        { "true", false },                        // an opener that showed it
        { "false", true },                        // one that found no file browser
        { "zorvane-no-such-opener", true },       // none installed
    };

    for (const auto& outcome : outcomes)
    {
        SCOPED_TRACE (outcome.program);
        platform::FolderOpener opener (outcome.program);
        juce::Array<juce::File> unopened;
        opener.onFailure = [&unopened] (const juce::File& f) { unopened.add (f); };

        opener.open (folder);
        EXPECT_TRUE (test::pumpUntil ([&opener] { return ! opener.isWaiting(); }));

        EXPECT_EQ (unopened.size(), outcome.fails ? 1 : 0);
        if (outcome.fails)
            EXPECT_EQ (unopened[0], folder);

        // No child is left over, not even a zombie.
        int status = 0;
        EXPECT_EQ (::waitpid (-1, &status, WNOHANG), -1);
        EXPECT_EQ (errno, ECHILD);
    }
}

TEST (FolderOpener, anOpenerStillRunningWhenItsOwnerGoesIsReapedLater)
{
    const auto script = slowOpener();

    {
        platform::FolderOpener opener (script.getFullPathName());
        opener.open (script.getParentDirectory());
        EXPECT_TRUE (opener.isWaiting());
    }

    juce::Thread::sleep (500);
    platform::FolderOpener next ("true");
    next.open (script.getParentDirectory()); // reaps what the first one left
    EXPECT_TRUE (test::pumpUntil ([&next] { return ! next.isWaiting(); }));

    int status = 0;
    EXPECT_EQ (::waitpid (-1, &status, WNOHANG), -1);
    script.deleteFile();
}
