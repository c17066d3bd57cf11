/*
 * Moves a file to the trash. On Linux and BSD it uses the freedesktop.org home trash: it makes the
 * trash, files and info folders private, reserves a free name by creating its .trashinfo file
 * exclusively, then moves the file under that name. Elsewhere JUCE's own moveToTrash is used.
 */
#include "platform/Trash.h"

#include "platform/UserFolders.h"

#include <cerrno>

#if JUCE_LINUX || JUCE_BSD
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace platform
{
namespace
{
   #if JUCE_LINUX || JUCE_BSD
    // The freedesktop.org home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
    juce::File homeTrashFolder()
    {
        return dataHome().getChildFile ("Trash");
    }

    // Trashed files are private to their owner.
    bool makePrivateFolder (const juce::File& folder)
    {
        if (! folder.isDirectory())
            ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);

        return folder.isDirectory();
    }

    // The info file's Path: percent-encoded except for the separators.
    juce::String trashInfoPath (const juce::File& file)
    {
        // Each path segment is escaped on its own and the segments are rejoined with /, so the
        // separators stay literal.
        auto parts = juce::StringArray::fromTokens (file.getFullPathName(), "/", {});

        for (auto& part : parts)
            part = juce::URL::addEscapeChars (part, true, false);

        return parts.joinIntoString ("/");
    }

    enum class Reservation
    {
        made,
        nameTaken,
        failed
    };

    // Creating the info file exclusively reserves the name, so two programs trashing at once
    // never pick the same one.
    Reservation reserveTrashName (const juce::File& info, const juce::String& text)
    {
        const int fd = ::open (info.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

        if (fd < 0)
            return errno == EEXIST ? Reservation::nameTaken : Reservation::failed;

        const auto utf8 = text.toStdString();
        const bool written = ::write (fd, utf8.data(), utf8.size()) == (ssize_t) utf8.size();
        const bool closed = ::close (fd) == 0;

        if (written && closed)
            return Reservation::made;

        // A partly written info file is removed, so the name is not left reserved.
        info.deleteFile();
        return Reservation::failed;
    }

    bool moveToHomeTrash (const juce::File& file)
    {
        constexpr int maximumNameAttempts = 1000;

        const auto trash = homeTrashFolder();
        const auto files = trash.getChildFile ("files");
        const auto infos = trash.getChildFile ("info");

        // The data folder may not exist yet, and mkdir does not create parents.
        trash.getParentDirectory().createDirectory();

        if (! (makePrivateFolder (trash) && makePrivateFolder (files) && makePrivateFolder (infos)))
            return false;

        const auto infoText = "[Trash Info]\nPath=" + trashInfoPath (file)
                            + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

        for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt)
        {
            // Attempt 1 uses the file's own name, attempt 2 gives "Name 2.ext", and so on up to
            // 1000 tries.
            const auto name = numberedFileName (file, attempt);
            const auto target = files.getChildFile (name);
            const auto info = infos.getChildFile (name + ".trashinfo");

            if (target.exists())
                continue;

            const auto reservation = reserveTrashName (info, infoText);

            if (reservation == Reservation::nameTaken)
                continue;

            if (reservation == Reservation::failed)
                return false;

            // The info file is written before the move; if the move fails, the info file is
            // deleted so no entry describes a file that is not there.
            if (file.moveFileTo (target))
                return true;

            info.deleteFile();
            return false;
        }

        return false;
    }

   #endif
}

bool moveFileToTrash (const juce::File& file)
{
    // A file that is already gone counts as trashed.
    if (! file.exists())
        return true;

   #if JUCE_LINUX || JUCE_BSD
    return moveToHomeTrash (file);
   #else
    return file.moveToTrash();
   #endif
}
}
