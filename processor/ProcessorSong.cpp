#include "model/ThreadContract.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SongPlayback.h"

namespace quirkstave
{

bool QuirkstaveAudioProcessor::isArrangementTrivial ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (sketchDoc.arrangementLock);
    return song::isTrivial (arrangement);
}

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

void QuirkstaveAudioProcessor::rebuildSongSequence ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    songPlayback->rebuild ();
}

void QuirkstaveAudioProcessor::setSongMode (bool on) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    songPlayback->setSongMode (on);
}

bool QuirkstaveAudioProcessor::getSongMode () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return songPlayback->getSongMode ();
}

bool QuirkstaveAudioProcessor::songPlaybackActive () const noexcept
{
    return songPlayback->isPlaying ();
}

bool QuirkstaveAudioProcessor::songHasTriggerNotes () const noexcept
{
    return songPlayback->hasTriggerNotes ();
}

juce::int64 QuirkstaveAudioProcessor::getSongNotesDropped () const noexcept
{
    return songPlayback->notesDropped ();
}

const SongIdMap& QuirkstaveAudioProcessor::getSongIdMap () const noexcept
{
    return songPlayback->idMap ();
}

std::vector<NoteData> QuirkstaveAudioProcessor::collectExportNotes ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (sketchDoc.arrangementLock);
    if (! songPlayback->getSongMode () || song::isTrivial (arrangement))
        return mainSequence.getNotesCopy ();

    // Flattened as the song is, with ids of its own: the song's sequences and map stay as they are.
    SongIdMap freshIds;
    SongNoteBudget budget;
    freshIds.beginBuild ();
    NoteSequence flattened;
    flattenArrangement (freshIds, arrangement, flattened, false, budget);
    return flattened.getNotesCopy ();
}

} // namespace quirkstave
