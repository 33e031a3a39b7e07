#pragma once

// Included by NoteSequence.h.

namespace quirkstave
{

class PublishedNotesGuard : public PublishedGuard<NoteSequence::PublishedNotes>
{
public:
    using PublishedGuard::PublishedGuard;

    const NoteList& notes () const noexcept { return snapshot->notes; }
    const NoteSequence::StateNotes& playingStateNotes () const noexcept { return snapshot->playingStateNotes; }
    /** The notes, or the playing State's, with chopped notes in pieces; null when none is chopped. */
    const NoteSequence::StateNotes& choppedNotes () const noexcept { return snapshot->choppedNotes; }
    const NoteSequence::StateNotes& choppedStateNotes () const noexcept { return snapshot->choppedStateNotes; }
};

/** The same for a lanes snapshot (the CC lane playback holds it for one block). */
class PublishedCCLanesGuard : public PublishedGuard<NoteSequence::PublishedCCLanes>
{
public:
    using PublishedGuard::PublishedGuard;

    const std::vector<CCAutomationLane>& lanes () const noexcept { return snapshot->lanes; }
};

} // namespace quirkstave
