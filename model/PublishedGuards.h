#pragma once

// Included by NoteSequence.h.

namespace quirkstave
{

/** What the audio thread holds while it reads a notes snapshot: the snapshot stays alive until
    release() (or destruction) withdraws the announcement. Audio thread; never locks or allocates. */
class PublishedNotesGuard
{
public:
    PublishedNotesGuard() noexcept = default;
    PublishedNotesGuard (NoteSequence* s, const NoteSequence::PublishedNotes* p) noexcept : seq (s), snapshot (p) {}
    ~PublishedNotesGuard() { release(); }

    PublishedNotesGuard (PublishedNotesGuard&& other) noexcept : seq (other.seq), snapshot (other.snapshot)
    {
        other.seq = nullptr;
        other.snapshot = nullptr;
    }

    PublishedNotesGuard& operator= (PublishedNotesGuard&& other) noexcept;
    PublishedNotesGuard (const PublishedNotesGuard&) = delete;
    PublishedNotesGuard& operator= (const PublishedNotesGuard&) = delete;

    explicit operator bool() const noexcept { return snapshot != nullptr; }
    const NoteSequence::PublishedNotes* get() const noexcept { return snapshot; }
    const NoteList& notes() const noexcept { return snapshot->notes; }
    std::uint64_t version() const noexcept { return snapshot->version; }
    const NoteSequence::StateNotes& playingStateNotes() const noexcept { return snapshot->playingStateNotes; }

    void release() noexcept;

private:
    NoteSequence* seq = nullptr;
    const NoteSequence::PublishedNotes* snapshot = nullptr;
};

/** The same for a lanes snapshot (the CC lane playback holds it for one block). */
class PublishedCCLanesGuard
{
public:
    PublishedCCLanesGuard() noexcept = default;
    PublishedCCLanesGuard (NoteSequence* s, const NoteSequence::PublishedCCLanes* p) noexcept : seq (s), snapshot (p) {}
    ~PublishedCCLanesGuard() { release(); }

    PublishedCCLanesGuard (PublishedCCLanesGuard&& other) noexcept : seq (other.seq), snapshot (other.snapshot)
    {
        other.seq = nullptr;
        other.snapshot = nullptr;
    }

    PublishedCCLanesGuard& operator= (PublishedCCLanesGuard&& other) noexcept;
    PublishedCCLanesGuard (const PublishedCCLanesGuard&) = delete;
    PublishedCCLanesGuard& operator= (const PublishedCCLanesGuard&) = delete;

    explicit operator bool() const noexcept { return snapshot != nullptr; }
    const NoteSequence::PublishedCCLanes* get() const noexcept { return snapshot; }
    const std::vector<CCAutomationLane>& lanes() const noexcept { return snapshot->lanes; }
    std::uint64_t version() const noexcept { return snapshot->version; }

    void release() noexcept;

private:
    NoteSequence* seq = nullptr;
    const NoteSequence::PublishedCCLanes* snapshot = nullptr;
};

} // namespace quirkstave
