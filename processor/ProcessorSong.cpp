#include "model/ThreadContract.h"
#include "processor/ProcessorCore.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SongPlayback.h"

namespace quirkstave
{

// True when the arrangement plays exactly like the live pattern alone. Message thread.
bool QuirkstaveAudioProcessor::isArrangementTrivial ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (sketchDoc.arrangementLock);
    return song::isTrivial (core->arrangement);
}

// Fills target with the flattened notes of the clips whose kind matches and returns their number; stops adding once
// the budget is spent. Message thread.
int QuirkstaveAudioProcessor::flattenArrangement (SongIdMap& ids, Arrangement& source, NoteSequence& target,
                                                  bool triggerClips, SongNoteBudget& budget)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto notes = song::flattenClips (ids, source, triggerClips, budget);
    // With an empty first track the song has no lanes: those of an earlier build must not go on.
    target.setCCLanes (song::songLanes (source));
    target.setResolveOnPublish (false);
    target.setNotes (notes);
    return (int) notes.size ();
}

// Brings the song sequences up to the arrangement, the song mode and the bound pattern. Message thread; cheap when
// nothing changed. Turning song playback off takes effect at once; a build copies what it reads of the arrangement
// and runs on the song worker, and song playback starts (or goes on with the new notes) once it has published them.
void QuirkstaveAudioProcessor::rebuildSongSequence ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    core->songPlayback->rebuild ();
}

void QuirkstaveAudioProcessor::setSongMode (bool on) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    core->songPlayback->setSongMode (on);
}

bool QuirkstaveAudioProcessor::getSongMode () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return core->songPlayback->getSongMode ();
}

bool QuirkstaveAudioProcessor::songPlaybackActive () const noexcept
{
    return core->songPlayback->isPlaying ();
}

bool QuirkstaveAudioProcessor::songHasTriggerNotes () const noexcept
{
    return core->songPlayback->hasTriggerNotes ();
}

// Notes the last song build left out because it reached the cap of SongNoteBudget. Any thread.
juce::int64 QuirkstaveAudioProcessor::getSongNotesDropped () const noexcept
{
    return core->songPlayback->notesDropped ();
}

// The notes to export: the main pattern's, or the flattened song. Message thread.
std::vector<NoteData> QuirkstaveAudioProcessor::collectExportNotes ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (sketchDoc.arrangementLock);
    if (! core->songPlayback->getSongMode ())
        return core->mainSequence.getNotesCopy ();
    return collectSongNotes ();
}

// The flattened song whether or not it plays (the pattern's notes for a trivial arrangement): a MIDI export of the
// song range names the song even while the playlist is hidden. Message thread.
std::vector<NoteData> QuirkstaveAudioProcessor::collectSongNotes ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (sketchDoc.arrangementLock);
    if (song::isTrivial (core->arrangement))
        return core->mainSequence.getNotesCopy ();

    // Flattened as the song is, with ids of its own: the song's sequences and map stay as they are.
    SongIdMap freshIds;
    SongNoteBudget budget;
    freshIds.beginBuild ();
    NoteSequence flattened;
    flattenArrangement (freshIds, core->arrangement, flattened, false, budget);
    return flattened.getNotesCopy ();
}

} // namespace quirkstave
