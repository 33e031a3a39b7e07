/*
 * Keeps the host's set of watched descriptors equal to JUCE's and turns the host's calls back into
 * JUCE callbacks. Construction looks up the host's extensions, then listens to JUCE's loop, whose
 * changes each lead to a new sync. An fd call serves one descriptor, a timer call sweeps all of
 * them, and both finish with X events already queued.
 */
#include "plugin/clap/ClapMessageLoop.h"
#include "gui/kit/WindowEvents.h"

#include <algorithm>
#include <poll.h>

namespace quirkstave::clap
{
namespace
{
// Often enough for JUCE's 60 Hz repaints when a host offers only timers.
constexpr uint32_t pollPeriodMs = 10;
} // namespace

HostMessageLoop::HostMessageLoop (const clap_host_t& h, const clap_plugin_t&) : host (h)
{
    fdSupport =
        static_cast<const clap_host_posix_fd_support_t*> (host.get_extension (&host, CLAP_EXT_POSIX_FD_SUPPORT));
    // An extension lacking either function counts as absent, so later code need only test
    // fdSupport. modify_fd is not called, so it is not required.
    if (fdSupport != nullptr && (fdSupport->register_fd == nullptr || fdSupport->unregister_fd == nullptr))
        fdSupport = nullptr;
    timerSupport = static_cast<const clap_host_timer_support_t*> (host.get_extension (&host, CLAP_EXT_TIMER_SUPPORT));
    // A refused timer leaves the id invalid whatever the host wrote there; a valid id therefore
    // also means timerSupport is not null.
    if (timerSupport != nullptr && timerSupport->register_timer != nullptr)
        if (! timerSupport->register_timer (&host, pollPeriodMs, &timerId))
            timerId = CLAP_INVALID_ID;

    // The listener hears only of later changes, so descriptors JUCE already has need the explicit
    // first sync.
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    syncDescriptors ();
}

HostMessageLoop::~HostMessageLoop ()
{
    // Stops listening first, so that no change callback registers a descriptor while they are
    // being handed back.
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    if (hostGone.load ())
        return;
    if (fdSupport != nullptr)
        for (int fd : registered)
            fdSupport->unregister_fd (&host, fd);
    if (timerId != CLAP_INVALID_ID && timerSupport->unregister_timer != nullptr)
        timerSupport->unregister_timer (&host, timerId);
}

void HostMessageLoop::onFd (int fd)
{
    // An earlier callback may have drained the descriptor since the host saw it ready.
    if (isReadable (fd))
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    dispatchQueuedWindowEvents ();
}

void HostMessageLoop::onTimer (clap_id timer)
{
    if (timer == timerId)
        dispatchReady ();
}

void HostMessageLoop::dispatchReady ()
{
    // A bounded number of rounds: a callback that keeps posting must not hold the host's thread.
    for (int round = 0; round < 16; ++round)
    {
        bool any = false;
        // Asked anew each round, as a callback may add or remove descriptors.
        for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds ())
            if (isReadable (fd))
            {
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
                any = true;
            }
        if (! any)
            break;
    }
    dispatchQueuedWindowEvents ();
}

void HostMessageLoop::dispatchQueuedWindowEvents ()
{
    // JUCE's paints and property reads take events into the X queue while they wait for their
    // replies; the connection is then not readable, and a click would wait for the next event.
    for (int round = 0; round < 4; ++round)
    {
        const int fd = windowConnectionWithQueuedEvents ();
        if (fd < 0)
            return;
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }
}

void HostMessageLoop::fdCallbacksChanged ()
{
    syncDescriptors ();
}

void HostMessageLoop::syncDescriptors ()
{
    if (fdSupport == nullptr || hostGone.load ())
        return;
    // Sorted for the binary search below. With 5 and 7 registered and JUCE now holding 7 and 9, 5
    // is unregistered, 7 stays untouched and 9 is registered.
    auto now = juce::LinuxEventLoopInternal::getRegisteredFds ();
    std::sort (now.begin (), now.end ());
    for (int fd : registered)
        if (! std::binary_search (now.begin (), now.end (), fd))
            fdSupport->unregister_fd (&host, fd);
    std::vector<int> kept;
    for (int fd : now)
    {
        // A descriptor the host refuses is not kept, so the next sync tries it again and nothing
        // unregisters it.
        if (std::find (registered.begin (), registered.end (), fd) != registered.end ()
            || fdSupport->register_fd (&host, fd, CLAP_POSIX_FD_READ))
            kept.push_back (fd);
    }
    registered = std::move (kept);
}

bool HostMessageLoop::isReadable (int fd) noexcept
{
    // The zero timeout makes poll() return at once. Hang-ups and errors count as readable, so that
    // the callback gets to meet them.
    pollfd p{fd, POLLIN, 0};
    return ::poll (&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}
} // namespace quirkstave::clap
