#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace quirkstave
{

/** What the audio thread holds while it reads a snapshot: the snapshot stays alive until release()
    (or destruction) withdraws its announcement from the sequence's in-use slot. Audio thread;
    never locks or allocates. */
template <typename Snapshot>
class PublishedGuard
{
public:
    PublishedGuard () noexcept = default;
    PublishedGuard (std::atomic<const Snapshot*>& inUseSlot, const Snapshot* p) noexcept
        : slot (&inUseSlot), snapshot (p)
    {
    }
    ~PublishedGuard () { release (); }

    PublishedGuard (PublishedGuard&& other) noexcept : slot (other.slot), snapshot (other.snapshot)
    {
        other.slot = nullptr;
        other.snapshot = nullptr;
    }

    PublishedGuard& operator= (PublishedGuard&& other) noexcept
    {
        if (this != &other)
        {
            // A guard refreshed from the same sequence (guard = seq.acquire...()) must not clear
            // the slot that the new acquisition has just announced in.
            if (slot != other.slot)
                release ();

            slot = other.slot;
            snapshot = other.snapshot;
            other.slot = nullptr;
            other.snapshot = nullptr;
        }

        return *this;
    }

    PublishedGuard (const PublishedGuard&) = delete;
    PublishedGuard& operator= (const PublishedGuard&) = delete;

    explicit operator bool () const noexcept { return snapshot != nullptr; }
    const Snapshot* get () const noexcept { return snapshot; }
    std::uint64_t version () const noexcept { return snapshot->version; }

    void release () noexcept
    {
        if (slot != nullptr)
            slot->store (nullptr, std::memory_order_release);

        slot = nullptr;
        snapshot = nullptr;
    }

protected:
    std::atomic<const Snapshot*>* slot = nullptr;
    const Snapshot* snapshot = nullptr;
};

/** The hand-off behind every published snapshot: the message thread publishes immutable
    snapshots and frees the ones it replaced once no reader announces them; the audio thread
    announces the one it reads in a single in-use slot. Only the message thread ever drops a
    reference, so the audio thread never frees, locks or allocates. One reader at a time. */
template <typename Snapshot>
class SnapshotExchange
{
public:
    SnapshotExchange () = default;
    ~SnapshotExchange () { jassert (inUse.load () == nullptr); }

    SnapshotExchange (const SnapshotExchange&) = delete;
    SnapshotExchange& operator= (const SnapshotExchange&) = delete;

    /** Message thread. */
    void publish (std::shared_ptr<const Snapshot> next)
    {
        retired.reserve (retired.size () + 1);

        if (current != nullptr)
            retired.push_back (std::move (current));

        current = std::move (next);
        published.exchange (current.get ());
        releaseRetired ();
    }

    /** Frees every retired snapshot but the one a reader announces. Message thread. The
        exchange of the published pointer comes before this load, so an announcement that this
        load misses is re-checked by the reader against the new pointer and retried. */
    void releaseRetired ()
    {
        const auto* used = inUse.load ();
        retired.erase (
            std::remove_if (retired.begin (), retired.end (), [used] (const auto& s) { return s.get () != used; }),
            retired.end ());
    }

    /** The latest published snapshot (null before the first). Message thread. */
    const Snapshot* latest () const noexcept { return current.get (); }
    std::size_t retiredCount () const noexcept { return retired.size (); }

    /** Announces the published snapshot as in use and re-checks that it is still the published
        one, so a release step that missed the announcement cannot have freed it. Audio thread. */
    template <typename Guard = PublishedGuard<Snapshot>>
    Guard acquire () noexcept
    {
        // A second guard held at once would clear the first's announcement when released.
        jassert (inUse.load (std::memory_order_relaxed) == nullptr);

        for (;;)
        {
            const auto* p = published.load ();
            inUse.exchange (p);

            if (published.load () == p)
                return Guard (inUse, p);
        }
    }

private:
    std::shared_ptr<const Snapshot> current;
    std::vector<std::shared_ptr<const Snapshot>> retired;
    std::atomic<const Snapshot*> published{nullptr};
    std::atomic<const Snapshot*> inUse{nullptr};
};

} // namespace quirkstave
