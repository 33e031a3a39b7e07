#include "model/ThreadContract.h"
#include "processor/QuirkstaveAudioProcessor.h"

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

/** What one build reads, copied out of the arrangement on the message thread. */
struct QuirkstaveAudioProcessor::SongBuildInput
{
    bool clearOnly = false; // song playback went off: only the trigger clips' notes go
    int patternId = -1;     // a bound pattern plays: its notes and lanes, nothing flattened
    std::vector<NoteData> patternNotes;
    SongSource source;
    std::vector<CCAutomationLane> lanes;
};

void QuirkstaveAudioProcessor::rebuildSongSequence ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A host thread may be loading a sketch into the arrangement right now.
    const juce::ScopedLock sl (sketchDoc.arrangementLock);

    const bool trivial = song::isTrivial (arrangement);
    const int bound = getBoundPattern ();
    ArrangementPattern* pattern = nullptr;
    int b = -1;
    bool off = false;
    if (! songMode)
    {
        pattern = arrangement.findPattern (bound);
        off = pattern == nullptr || pattern->isLive () || &pattern->getSequence () == &mainSequence;
        b = bound;
    }
    else
    {
        off = trivial;
    }

    if (off)
    {
        {
            const std::lock_guard<std::mutex> l (songFlagLock);
            ++songGeneration; // a build still running must not turn playback back on
            songPlayback = false;
        }
        lastBuiltPattern = -2;
        if (hasSongTriggerNotes.exchange (false))
        {
            auto input = std::make_shared<SongBuildInput> ();
            input->clearOnly = true;
            songBuilder.request ([this, input] (const std::atomic<bool>& c) { runSongBuild (*input, 0, c); });
        }
        else
        {
            songBuilder.cancel ();
        }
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
        // The build that made what is there raises the flag itself when it is still running.
        if (! songBuilder.isBusy ())
            songPlayback = true;
        return;
    }
    lastBuiltPattern = b;
    if (pattern != nullptr)
        hasSongTriggerNotes = false; // a bound pattern has no trigger clips

    // The versions are read before the copies: an edit in between makes the next call build again.
    songVersionCache.clear ();
    for (const auto& p : patterns)
        songVersionCache[p->id] = {p->getSequence ().getVersion (), p->getSequence ().getCCLanesVersion ()};
    arrangement.songDirty = false;

    auto input = std::make_shared<SongBuildInput> ();
    if (pattern != nullptr)
    {
        input->patternId = pattern->id;
        input->patternNotes = pattern->getSequence ().getNotesCopy ();
        input->lanes = pattern->getSequence ().getCCLanesCopy ();
    }
    else
    {
        input->source = SongSource::capture (arrangement);
        input->lanes = song::songLanes (arrangement);
    }
    std::uint64_t generation;
    {
        const std::lock_guard<std::mutex> l (songFlagLock);
        generation = ++songGeneration;
    }
    songBuilder.request ([this, input, generation] (const std::atomic<bool>& c)
                         { runSongBuild (*input, generation, c); });
}

void QuirkstaveAudioProcessor::runSongBuild (const SongBuildInput& input, std::uint64_t generation,
                                             const std::atomic<bool>& cancelled)
{
    if (input.clearOnly)
    {
        triggerClipSequence.setNotes ({});
        return;
    }

    SongNoteBudget budget;
    songIdMap.beginBuild ();
    std::vector<NoteData> notes, triggers;
    if (input.patternId >= 0)
    {
        notes = input.patternNotes;
        for (auto& n : notes)
            n.id = songIdMap.idFor (-1, input.patternId, n.id);
        if ((std::int64_t) notes.size () > budget.remaining)
        {
            budget.dropped = (std::int64_t) notes.size () - budget.remaining;
            notes.resize ((std::size_t) budget.remaining);
        }
    }
    else
    {
        notes = song::flattenClips (songIdMap, input.source, false, budget, &cancelled);
        triggers = song::flattenClips (songIdMap, input.source, true, budget, &cancelled);
    }
    songIdMap.endBuild ();
    if (cancelled.load ())
        return; // a newer request builds again

    // With an empty first track the song has no lanes: those of an earlier build must not go on.
    songSequence.setCCLanes (input.lanes);
    songSequence.setResolveOnPublish (false);
    songSequence.setNotes (notes);
    triggerClipSequence.setResolveOnPublish (false);
    triggerClipSequence.setNotes (triggers);
    // Chopped notes play as parts and slices from the first block of the song.
    songExpandedNotes.refresh (songSequence);

    if (budget.dropped > 0)
    {
        DBG ("Song build: " << budget.dropped << " notes over the cap of " << SongNoteBudget::defaultLimit
                            << " left out");
    }
    const std::lock_guard<std::mutex> l (songFlagLock);
    if (generation != songGeneration)
        return;
    songNotesDropped = budget.dropped;
    hasSongTriggerNotes = ! triggers.empty ();
    songPlayback = true;
}

std::vector<NoteData> QuirkstaveAudioProcessor::collectExportNotes ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (sketchDoc.arrangementLock);
    if (! songMode || song::isTrivial (arrangement))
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
