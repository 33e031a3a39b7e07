#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave
{

bool QuirkstaveAudioProcessor::isArrangementTrivial ()
{
    const juce::ScopedLock sl (sketchDoc.arrangementLock);
    return song::isTrivial (arrangement);
}

int QuirkstaveAudioProcessor::flattenArrangement (SongIdMap& ids, Arrangement& source, NoteSequence& target,
                                                  bool triggerClips, SongNoteBudget& budget)
{
    const auto notes = song::flattenClips (ids, source, triggerClips, budget);
    // With an empty first track the song has no lanes: those of an earlier build must not go on.
    target.setCCLanes (song::songLanes (source));
    target.setResolveOnPublish (false);
    target.setNotes (notes);
    return (int) notes.size ();
}

void QuirkstaveAudioProcessor::rebuildSongSequence ()
{
    // A host thread may be loading a sketch into the arrangement right now.
    const juce::ScopedLock sl (sketchDoc.arrangementLock);

    const bool trivial = song::isTrivial (arrangement);
    if ((! songMode || trivial) && hasSongTriggerNotes.exchange (false))
        triggerClipSequence.setNotes ({});

    const int bound = getBoundPattern ();
    ArrangementPattern* pattern = nullptr;
    int b = -1;
    if (! songMode)
    {
        pattern = arrangement.findPattern (bound);
        if (pattern == nullptr || pattern->isLive () || &pattern->getSequence () == &mainSequence)
        {
            songPlayback = false;
            lastBuiltPattern = -2;
            return;
        }
        b = bound;
    }
    else if (trivial)
    {
        songPlayback = false;
        lastBuiltPattern = -2;
        return;
    }

    const auto& patterns = arrangement.getPatterns ();
    bool unchanged = b == lastBuiltPattern && ! arrangement.songDirty && songVersionCache.size () == patterns.size ();
    for (std::size_t i = 0; unchanged && i < patterns.size (); ++i)
    {
        const auto& seq = patterns[i]->getSequence ();
        const auto cached = songVersionCache.find (patterns[i]->id);
        unchanged = cached != songVersionCache.end ()
                    && cached->second == std::make_pair (seq.getVersion (), seq.getCCLanesVersion ());
    }
    if (unchanged)
    {
        songPlayback = true;
        return;
    }
    lastBuiltPattern = b;

    SongNoteBudget budget;
    songIdMap.beginBuild ();
    int triggerCount = 0;
    if (pattern != nullptr)
    {
        auto notes = pattern->getSequence ().getNotesCopy ();
        for (auto& n : notes)
            n.id = songIdMap.idFor (-1, pattern->id, n.id);
        if ((std::int64_t) notes.size () > budget.remaining)
        {
            budget.dropped = (std::int64_t) notes.size () - budget.remaining;
            notes.resize ((std::size_t) budget.remaining);
        }
        songSequence.setResolveOnPublish (false);
        songSequence.setNotes (notes);
        songSequence.setCCLanes (pattern->getSequence ().getCCLanesCopy ());
        triggerClipSequence.setNotes ({});
    }
    else
    {
        flattenArrangement (songIdMap, arrangement, songSequence, false, budget);
        triggerCount = flattenArrangement (songIdMap, arrangement, triggerClipSequence, true, budget);
    }
    songIdMap.endBuild ();
    // Chopped notes play as parts and slices from the first block of the song, not whole until the poll.
    songExpandedNotes.refresh (songSequence);
    songPlayback = true;
    hasSongTriggerNotes = triggerCount > 0;

    songNotesDropped = budget.dropped;
    if (budget.dropped > 0)
    {
        DBG ("Song build: " << budget.dropped << " notes over the cap of " << SongNoteBudget::defaultLimit
                            << " left out");
    }

    songVersionCache.clear ();
    for (const auto& p : patterns)
        songVersionCache[p->id] = { p->getSequence ().getVersion (), p->getSequence ().getCCLanesVersion () };
    arrangement.songDirty = false;
}

std::vector<NoteData> QuirkstaveAudioProcessor::collectExportNotes ()
{
    const juce::ScopedLock sl (sketchDoc.arrangementLock);
    if (! songMode || song::isTrivial (arrangement))
        return mainSequence.getNotesCopy ();

    SongIdMap freshIds;
    SongNoteBudget budget;
    freshIds.beginBuild ();
    return song::flattenClips (freshIds, arrangement, false, budget);
}

} // namespace quirkstave
