#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quirkstave::test
{

/** Holds the machine-wide turn of the tests that drive the one X server's pointer with xdotool:
    two of them at once (ctest runs cases in parallel) would move each other's clicks. */
struct XdotoolTurn
{
    XdotoolTurn () : fd (::open ("/tmp/quirkstave-test-xdotool.lock", O_CREAT | O_RDWR, 0666))
    {
        if (fd >= 0)
            ::flock (fd, LOCK_EX);
    }
    ~XdotoolTurn ()
    {
        if (fd >= 0)
            ::close (fd);
    }
    XdotoolTurn (const XdotoolTurn&) = delete;
    XdotoolTurn& operator= (const XdotoolTurn&) = delete;
    int fd;
};

} // namespace quirkstave::test
