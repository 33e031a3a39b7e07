#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quirkstave::test
{

/** A named pipe that a test puts where a file is expected. A reader that opens it blocks until a
    writer comes, so runWithin releases one that is still stuck when time is up. */
class NamedPipe
{
public:
    explicit NamedPipe (const juce::File& where) : file (where)
    {
        made = ::mkfifo (file.getFullPathName ().toRawUTF8 (), 0600) == 0;
    }
    ~NamedPipe () { file.deleteFile (); }

    bool exists () const { return made; }
    juce::String path () const { return file.getFullPathName (); }

    /** Runs the call on a thread of its own; false when it had not returned within the time, after
        the pipe was opened and closed for writing so that a blocked open or read ends. */
    bool runWithin (std::chrono::milliseconds limit, const std::function<void ()>& call) const
    {
        std::atomic<bool> done{false};
        std::thread worker (
            [&]
            {
                call ();
                done = true;
            });
        const auto deadline = std::chrono::steady_clock::now () + limit;
        while (! done.load () && std::chrono::steady_clock::now () < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        const bool inTime = done.load ();
        while (! done.load ())
        {
            release ();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        worker.join ();
        return inTime;
    }

    /** As runWithin, but the call runs on the calling thread (a message-thread entry point) and a
        watchdog thread releases it when time is up. */
    bool returnsWithin (std::chrono::milliseconds limit, const std::function<void ()>& call) const
    {
        std::atomic<bool> done{false}, late{false};
        std::thread watchdog (
            [&]
            {
                const auto deadline = std::chrono::steady_clock::now () + limit;
                while (! done.load () && std::chrono::steady_clock::now () < deadline)
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                while (! done.load ())
                {
                    late = true;
                    release ();
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                }
            });
        call ();
        done = true;
        watchdog.join ();
        return ! late.load ();
    }

private:
    void release () const
    {
        const int fd = ::open (file.getFullPathName ().toRawUTF8 (), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
    }

    juce::File file;
    bool made = false;
};

} // namespace quirkstave::test
