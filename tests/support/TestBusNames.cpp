#include "tests/support/TestBusNames.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quirkstave::test
{

std::string claimBusNamePrefix ()
{
    const auto base = "QuirkstaveTestBus" + std::to_string (getpid ()) + "_";
    // Closed on exec: a program started from here claims names of its own.
    const int claim = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    for (int number = 0; claim >= 0; ++number)
    {
        const auto name = base + std::to_string (number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy (address.sun_path + 1, name.data (), name.size ());
        const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + name.size ());
        if (::bind (claim, reinterpret_cast<const sockaddr*> (&address), length) == 0)
            return name + "_"; // the socket stays open, unclosed, for the rest of the process
        if (errno != EADDRINUSE)
            break;
    }
    std::fprintf (stderr, "no voice bus names of this process's own could be claimed: %s\n", std::strerror (errno));
    return base;
}

} // namespace quirkstave::test
