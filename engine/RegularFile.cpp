/*
 * Loads a regular file within a size limit, using POSIX calls on the open descriptor where
 * available and juce::File elsewhere, where the size is checked again after loading.
 */
#include "engine/RegularFile.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

bool readRegularFile (const juce::String& path, std::int64_t maxBytes, juce::MemoryBlock& data)
{
    data.reset();

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;

    struct stat info {};
    const bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (std::int64_t) info.st_size <= maxBytes;

    if (ok)
    {
        data.setSize ((size_t) info.st_size);
        size_t done = 0;

        // A read may deliver fewer bytes than asked for, so the loop continues from done. If the
        // file has shrunk since fstat, the buffer is trimmed to what arrived.
        while (done < data.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (data.getData()) + done, data.getSize() - done);
            if (n <= 0)
                break;
            done += (size_t) n;
        }

        data.setSize (done);
    }

    ::close (fd);
    return ok;
#else
    const juce::File file (path);
    return file.existsAsFile() && file.getSize() <= maxBytes
        && file.loadFileAsData (data) && (std::int64_t) data.getSize() <= maxBytes;
#endif
}
