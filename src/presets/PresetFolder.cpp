#include "presets/PresetFolder.h"

#include "platform/UserFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace presetfolder
{
    namespace
    {
        constexpr const char* formerPath = "Library/Audio/Presets/Zorvane Audio/Zorvane Zaderav";
        constexpr const char* linuxPath = "Zorvane Audio/Zorvane Zaderav/Presets";
        constexpr int maximumNameAttempts = 1000;

        juce::File home()
        {
            return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        }

        enum class Outcome
        {
            moved,
            nameTaken,
            failed
        };

        // Writes all of `source` into a file that must not exist yet, flushed to the disk before
        // the caller lets go of the original. A partly written copy is removed again.
        Outcome copyToNewFile (const juce::File& source, const juce::File& target)
        {
            const int in = ::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

            if (in < 0)
                return Outcome::failed;

            const int out = ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

            if (out < 0)
            {
                const bool taken = errno == EEXIST;
                ::close (in);
                return taken ? Outcome::nameTaken : Outcome::failed;
            }

            bool ok = true;
            char buffer[16384];

            for (;;)
            {
                const auto got = ::read (in, buffer, sizeof (buffer));

                if (got == 0)
                    break;

                if (got < 0)
                {
                    if (errno == EINTR)
                        continue;

                    ok = false;
                    break;
                }

                for (ssize_t done = 0; ok && done < got;)
                {
                    const auto written = ::write (out, buffer + done, (size_t) (got - done));

                    if (written > 0)
                        done += written;
                    else if (written < 0 && errno == EINTR)
                        continue;
                    else
                        ok = false;
                }

                if (! ok)
                    break;
            }

            ok = ::fsync (out) == 0 && ok;
            ok = ::close (out) == 0 && ok;
            ::close (in);

            if (! ok)
                ::unlink (target.getFullPathName().toRawUTF8());

            return ok ? Outcome::moved : Outcome::failed;
        }

        // A hard link claims the new name atomically and fails when it is taken, so no file is
        // ever replaced, even by another process moving at the same moment. Where links cannot
        // be made (another file system, or one without them), the file is copied instead.
        Outcome placeAt (const juce::File& source, const juce::File& target)
        {
            if (::link (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
                return Outcome::moved;

            if (errno == EEXIST)
                return Outcome::nameTaken;

            return copyToNewFile (source, target);
        }

        // Once the file is safely in the new folder. Should the old name stay (gone already means
        // another process moved it), the preset is in both folders and nothing is lost; the next
        // start finds the same bytes in the new folder and tries again.
        void removeOriginal (const juce::File& source)
        {
            ::unlink (source.getFullPathName().toRawUTF8());
        }

        void moveOne (const juce::File& source, const juce::File& to)
        {
            for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt)
            {
                const auto target = to.getChildFile (platform::numberedFileName (source, attempt));

                switch (placeAt (source, target))
                {
                    case Outcome::moved:
                        removeOriginal (source);
                        return;

                    case Outcome::nameTaken:
                        // The same preset is already there: the old copy adds nothing.
                        if (target.hasIdenticalContentTo (source))
                        {
                            removeOriginal (source);
                            return;
                        }
                        break;

                    case Outcome::failed:
                        return;
                }
            }
        }

        bool sameFolderOnDisk (const juce::File& a, const juce::File& b)
        {
            struct stat sa {}, sb {};

            return ::stat (a.getFullPathName().toRawUTF8(), &sa) == 0
                && ::stat (b.getFullPathName().toRawUTF8(), &sb) == 0
                && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
        }

        bool removeIfEmpty (const juce::File& folder)
        {
            return ::rmdir (folder.getFullPathName().toRawUTF8()) == 0;
        }

        // Removing a folder fails while anything is left in it, which is exactly when it must stay.
        void removeEmptyFolders (const juce::File& folder)
        {
            if (! removeIfEmpty (folder))
                return;

            for (auto parent = folder.getParentDirectory(); parent.isAChildOf (home()) && removeIfEmpty (parent);)
                parent = parent.getParentDirectory();
        }
    }

    //==============================================================================
    juce::File location()
    {
       #if JUCE_LINUX || JUCE_BSD
        return platform::dataHome().getChildFile (linuxPath);
       #else
        return formerLocation();
       #endif
    }

    juce::File formerLocation()
    {
        return home().getChildFile (formerPath);
    }

    void movePresets (const juce::File& from, const juce::File& to)
    {
        // One folder under two names: moving would only drop "duplicates" of themselves.
        if (! from.isDirectory() || from == to || sameFolderOnDisk (from, to))
            return;

        const auto files = from.findChildFiles (juce::File::findFiles, false, "*.json");

        if (! files.isEmpty())
        {
            if (! to.createDirectory().wasOk())
                return;

            for (const auto& file : files)
                moveOne (file, to);
        }

        removeEmptyFolders (from);
    }

    void moveFromFormerLocation()
    {
        movePresets (formerLocation(), location());
    }
}
