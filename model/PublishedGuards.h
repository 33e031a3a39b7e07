#pragma once

// Included by NoteSequence.h.

namespace quirkstave
{

/** What the audio thread holds while it reads a snapshot: the snapshot stays alive until release()
    (or destruction) withdraws its announcement from the sequence's in-use slot. Audio thread;
    never locks or allocates. */
template <typename Snapshot>
class PublishedGuard
{
public:
    PublishedGuard() noexcept = default;
    PublishedGuard (std::atomic<const Snapshot*>& inUseSlot, const Snapshot* p) noexcept : slot (&inUseSlot), snapshot (p) {}
    ~PublishedGuard() { release(); }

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
                release();

            slot = other.slot;
            snapshot = other.snapshot;
            other.slot = nullptr;
            other.snapshot = nullptr;
        }

        return *this;
    }

    PublishedGuard (const PublishedGuard&) = delete;
    PublishedGuard& operator= (const PublishedGuard&) = delete;

    explicit operator bool() const noexcept { return snapshot != nullptr; }
    const Snapshot* get() const noexcept { return snapshot; }
    std::uint64_t version() const noexcept { return snapshot->version; }

    void release() noexcept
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

class PublishedNotesGuard : public PublishedGuard<NoteSequence::PublishedNotes>
{
public:
    using PublishedGuard::PublishedGuard;

    const NoteList& notes() const noexcept { return snapshot->notes; }
    const NoteSequence::StateNotes& playingStateNotes() const noexcept { return snapshot->playingStateNotes; }
};

/** The same for a lanes snapshot (the CC lane playback holds it for one block). */
class PublishedCCLanesGuard : public PublishedGuard<NoteSequence::PublishedCCLanes>
{
public:
    using PublishedGuard::PublishedGuard;

    const std::vector<CCAutomationLane>& lanes() const noexcept { return snapshot->lanes; }
};

} // namespace quirkstave
