#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
    // Tests never touch the real home folder: each run gets a fresh one, removed at the end.
    class PrivateHome
    {
    public:
        PrivateHome()
        {
            char pattern[] = "/tmp/zorvane-test-home-XXXXXX";
            if (const char* made = mkdtemp (pattern))
            {
                path = made;
                setenv ("HOME", made, 1);
                // The user presets and the trash go below the data folder, which would otherwise
                // be the real one wherever XDG_DATA_HOME is set.
                unsetenv ("XDG_DATA_HOME");
            }
        }

        ~PrivateHome()
        {
            if (! path.empty())
                juce::File (path).deleteRecursively();
        }

    private:
        std::string path;
    };
}

int main (int argc, char** argv)
{
    PrivateHome home;
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
