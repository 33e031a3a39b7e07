#pragma once

#include "plugin/clap/ClapExtensionIds.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <clap/ext/timer-support.h>

#include <atomic>
#include <vector>

namespace quirkstave::clap
{
/** Runs JUCE's message loop inside a CLAP host on Linux.

    JUCE's messages, timers and X11 events all arrive through file descriptors of its own event
    loop. They are handed to the host's fd support, so the host's main thread dispatches them; a
    host timer also polls them, for hosts that offer timers but no fd support. A descriptor is only
    dispatched once poll() says it is readable, because JUCE's own callbacks read without waiting
    for data and would block the host otherwise; the X connection's callback is the exception, also
    called while events wait in its queue.

    Main thread only (the host's main thread, which is JUCE's message thread while an instance
    lives). */
class HostMessageLoop final : private juce::LinuxEventLoopInternal::Listener
{
public:
    HostMessageLoop (const clap_host_t& host, const clap_plugin_t& plugin);
    ~HostMessageLoop () override;

    /** The host's fd callback. */
    void onFd (int fd);
    /** The host's timer callback. */
    void onTimer (clap_id timer);

    /** Dispatches whatever JUCE has ready now. */
    void dispatchReady ();

    /** From now on nothing is asked of the host, whose struct may be gone (an instance it
        destroyed on a thread where it could not go). Any thread. */
    void forgetHost () noexcept { hostGone.store (true); }

    bool hostDrivesDescriptors () const noexcept { return fdSupport != nullptr; }
    bool hostDrivesTimer () const noexcept { return timerId != CLAP_INVALID_ID; }

private:
    void fdCallbacksChanged () override;
    void syncDescriptors ();
    void dispatchQueuedWindowEvents ();
    static bool isReadable (int fd) noexcept;

    const clap_host_t& host;
    const clap_host_posix_fd_support_t* fdSupport = nullptr;
    const clap_host_timer_support_t* timerSupport = nullptr;
    clap_id timerId = CLAP_INVALID_ID;
    std::vector<int> registered;
    std::atomic<bool> hostGone{false};
};
} // namespace quirkstave::clap
