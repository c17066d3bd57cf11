#include "platform/SafeFileWrite.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
    constexpr mode_t newFileMode = 0644;

    juce::String systemError (int code)
    {
        return juce::String (std::strerror (code));
    }

    juce::Result writeFailure (const juce::File& target, const juce::String& reason)
    {
        return juce::Result::fail ("Couldn't write " + target.getFullPathName() + ": " + reason);
    }

    bool writeAll (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (fd, data, size);

            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }

            data += written;
            size -= (size_t) written;
        }

        return true;
    }

    // A replaced file keeps its permissions; a new one gets the usual ones for documents.
    mode_t modeFor (const juce::File& target)
    {
        struct stat info {};
        if (::stat (target.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
            return info.st_mode & 07777;
        return newFileMode;
    }

    // Removes the temporary file on every way out that did not rename it.
    struct TemporaryFile
    {
        std::string path;
        bool kept = false;

        ~TemporaryFile()
        {
            if (! kept && ! path.empty())
                ::unlink (path.c_str());
        }
    };
}

juce::Result replaceFileContents (const juce::File& target, const juce::MemoryBlock& contents, const WrittenCheck& check)
{
    // Beside the target, so the final rename never crosses file systems; hidden, and not named
    // like a preset, so a scan of the folder never takes it for one.
    std::string pattern = (target.getParentDirectory().getFullPathName() + "/.zorvane-save-XXXXXX").toStdString();

    TemporaryFile temporary;
    const int fd = ::mkstemp (pattern.data());

    if (fd < 0)
        return writeFailure (target, systemError (errno));

    temporary.path = pattern;

    const bool written = writeAll (fd, static_cast<const char*> (contents.getData()), contents.getSize());
    int error = written ? 0 : errno;

    if (error == 0 && ::fchmod (fd, modeFor (target)) != 0)
        error = errno;

    if (error == 0 && ::fsync (fd) != 0)
        error = errno;

    if (::close (fd) != 0 && error == 0)
        error = errno;

    if (error != 0)
        return writeFailure (target, systemError (error));

    juce::MemoryBlock readBack;
    if (! juce::File (juce::String (temporary.path)).loadFileAsData (readBack) || readBack != contents)
        return writeFailure (target, "the written file does not read back the same");

    if (check)
        if (const auto checked = check (readBack); checked.failed())
            return writeFailure (target, checked.getErrorMessage());

    if (::rename (temporary.path.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        return writeFailure (target, systemError (errno));

    temporary.kept = true;
    return juce::Result::ok();
}
}
