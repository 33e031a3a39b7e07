/*
 * Carries a request to commit the playing state or to switch to another one over to the message
 * thread. triggerAsyncUpdate raises a flag and, on Linux and BSD, writes to an eventfd that JUCE's
 * event loop watches; the loop's callback then runs handleUpdateNowIfNeeded. Elsewhere the flag
 * waits until that method is called directly. What to do is read from the core's commitPending and
 * pendingStateNumber, so these must be set before the trigger.
 */
#include "processor/StateSwitchAsync.h"

#include "model/ThreadContract.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorCore.h"
#include "processor/ProcessorParts.h"
#include "processor/SavedStateWatch.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#    include <sys/eventfd.h>
#    include <unistd.h>
#endif

namespace quirkstave
{

// Shared by the owner and the loop's callback, so the descriptor is closed only when the last of
// them lets go and its number cannot be reused under a running callback.
struct QuirkstaveAudioProcessor::StateSwitchAsync::Wake
{
    int fd = -1;
    bool registered = false;
    // Cleared before the owner goes: a callback the loop already took up this turn finds nobody.
    std::atomic<StateSwitchAsync*> target{nullptr};

    ~Wake ()
    {
#if JUCE_LINUX || JUCE_BSD
        if (fd >= 0)
            ::close (fd);
#endif
    }
};

QuirkstaveAudioProcessor::StateSwitchAsync::StateSwitchAsync (QuirkstaveAudioProcessor& p)
    : owner (p), wake (std::make_shared<Wake> ())
{
#if JUCE_LINUX || JUCE_BSD
    wake->fd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    wake->target = this;
    // Without a message manager nothing is registered, and requests wait for a direct
    // handleUpdateNowIfNeeded.
    if (wake->fd >= 0 && juce::MessageManager::getInstanceWithoutCreating () != nullptr)
    {
        juce::LinuxEventLoop::registerFdCallback (wake->fd,
                                                  [shared = wake] (int fd)
                                                  {
                                                      // Reading resets the eventfd's counter; otherwise it
                                                      // would stay readable and the loop would call back
                                                      // without end.
                                                      eventfd_t count = 0;
                                                      [[maybe_unused]] const auto got = ::eventfd_read (fd, &count);
                                                      if (auto* self = shared->target.load ())
                                                          self->handleUpdateNowIfNeeded ();
                                                  });
        wake->registered = true;
    }
#endif
}

QuirkstaveAudioProcessor::StateSwitchAsync::~StateSwitchAsync ()
{
    wake->target = nullptr;
    pending = false;
#if JUCE_LINUX || JUCE_BSD
    if (wake->registered)
        juce::LinuxEventLoop::unregisterFdCallback (wake->fd);
#endif
}

void QuirkstaveAudioProcessor::StateSwitchAsync::triggerAsyncUpdate () noexcept
{
    // Only the first trigger since the last handling writes; later ones ride on that wake.
    if (pending.exchange (true, std::memory_order_acq_rel))
        return;
#if JUCE_LINUX || JUCE_BSD
    if (wake->fd >= 0)
    {
        [[maybe_unused]] const auto wrote = ::eventfd_write (wake->fd, 1); // non-blocking: never waits
    }
#endif
}

void QuirkstaveAudioProcessor::StateSwitchAsync::handleUpdateNowIfNeeded ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Cleared before the work, so a trigger arriving during it raises the flag again and is not
    // lost.
    if (pending.exchange (false, std::memory_order_acq_rel))
        handleAsyncUpdate ();
}

void QuirkstaveAudioProcessor::StateSwitchAsync::handleAsyncUpdate ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& p = owner;
    if (p.core->commitPending.exchange (false))
    {
        bool noEditor;
        {
            // Held just for the query, so the commit below does not run under the callback lock.
            const juce::ScopedLock sl (p.getCallbackLock ());
            noEditor = p.getActiveEditor () == nullptr;
        }
        // With an editor open the exchange is not reached and statePlaying keeps its value.
        if (noEditor && p.core->statePlaying.exchange (false))
            p.core->mainSequence.commitPlayingState ();
    }

    // Taken before the checks, so a request they refuse is dropped, not retried later. Numbers
    // count from 1, and 0 means none.
    const int n = p.core->pendingStateNumber.exchange (0);
    // The song arrangement plays its own patterns: a state of the live one has nothing to land on.
    // An open window answers whether a modal of its own blocks the switch.
    const auto& editorBusy = p.getParts ().getEditorHandOver ().modalQuery;
    if (n <= 0 || p.recordArmed.load () || (editorBusy && editorBusy ()) || p.isPreviewPlaying ()
        || p.songPlaybackActive ())
        return;
    const auto states = p.core->mainSequence.getStates ();
    if (states == nullptr || n > (int) states->size ())
        return;
    const auto& s = (*states)[(size_t) (n - 1)];
    // The current state needs no switch unless another one is playing over it, which a nonzero
    // playing id shows.
    if (s.id == p.core->mainSequence.getCurrentStateId () && p.core->mainSequence.getPlayingStateId () == 0)
        return;
    // Only the address is kept, as a number without ownership, and it is in place before
    // playStateNotes runs.
    p.core->requestedStateNotes = (juce::int64) reinterpret_cast<std::uintptr_t> (s.notes.get ());
    p.core->savedStateWatch->noteParameterMove ();
    p.core->mainSequence.playStateNotes (s.id);
}

} // namespace quirkstave
