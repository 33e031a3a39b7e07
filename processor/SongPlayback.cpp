#include "processor/SongPlayback.h"
#include "model/Arrangement.h"
#include "model/NoteSequence.h"

namespace quirkstave
{

/** What one build reads, copied out of the arrangement on the message thread. */
struct SongPlayback::BuildInput
{
    bool clearOnly = false; // song playback went off: only the trigger clips' notes go
    int patternId = -1;     // a bound pattern plays: its notes and lanes, nothing flattened
    std::vector<NoteData> patternNotes;
    SongSource source;
    std::vector<CCAutomationLane> lanes;
};

void SongPlayback::rebuild ()
{
    // A host thread may be loading a sketch into the arrangement right now.
    const juce::ScopedLock sl (to.arrangementLock);

    const bool trivial = song::isTrivial (to.arrangement);
    const int bound = to.boundPattern.load ();
    ArrangementPattern* pattern = nullptr;
    int b = -1;
    bool off = false;
    if (! songMode)
    {
        pattern = to.arrangement.findPattern (bound);
        off = pattern == nullptr || pattern->isLive () || &pattern->getSequence () == &to.mainSequence;
        b = bound;
    }
    else
    {
        off = trivial;
    }

    if (off)
    {
        {
            const std::lock_guard<std::mutex> l (flagLock);
            ++latestGeneration; // a build still running must not turn playback back on
            playing = false;
        }
        lastBuiltPattern = -2;
        if (triggerNotes.exchange (false))
        {
            auto input = std::make_shared<BuildInput> ();
            input->clearOnly = true;
            const std::atomic<bool> notCancelled{false};
            runBuild (*input, 0, notCancelled);
        }
        return;
    }

    const auto& patterns = to.arrangement.getPatterns ();
    bool unchanged = b == lastBuiltPattern && ! to.arrangement.songDirty && versionCache.size () == patterns.size ();
    for (std::size_t i = 0; unchanged && i < patterns.size (); ++i)
    {
        const auto& seq = patterns[i]->getSequence ();
        const auto cached = versionCache.find (patterns[i]->id);
        unchanged = cached != versionCache.end ()
                    && cached->second == std::make_pair (seq.getVersion (), seq.getCCLanesVersion ());
    }
    if (unchanged)
    {
        playing = true;
        return;
    }
    lastBuiltPattern = b;
    if (pattern != nullptr)
        triggerNotes = false; // a bound pattern has no trigger clips

    // The versions are read before the copies: an edit in between makes the next call build again.
    versionCache.clear ();
    for (const auto& p : patterns)
        versionCache[p->id] = {p->getSequence ().getVersion (), p->getSequence ().getCCLanesVersion ()};
    to.arrangement.songDirty = false;

    auto input = std::make_shared<BuildInput> ();
    if (pattern != nullptr)
    {
        input->patternId = pattern->id;
        input->patternNotes = pattern->getSequence ().getNotesCopy ();
        input->lanes = pattern->getSequence ().getCCLanesCopy ();
    }
    else
    {
        input->source = SongSource::capture (to.arrangement);
        input->lanes = song::songLanes (to.arrangement);
    }
    std::uint64_t generation;
    {
        const std::lock_guard<std::mutex> l (flagLock);
        generation = ++latestGeneration;
    }
    // Built here, not on a worker: the first block after the change plays the song it asked for.
    const std::atomic<bool> notCancelled{false};
    runBuild (*input, generation, notCancelled);
}

void SongPlayback::runBuild (const BuildInput& input, std::uint64_t generation, const std::atomic<bool>& cancelled)
{
    if (input.clearOnly)
    {
        to.triggerClipSequence.setNotes ({});
        return;
    }

    SongNoteBudget budget;
    ids.beginBuild ();
    std::vector<NoteData> notes, triggers;
    if (input.patternId >= 0)
    {
        notes = input.patternNotes;
        for (auto& n : notes)
            n.id = ids.idFor (-1, input.patternId, n.id);
        if ((std::int64_t) notes.size () > budget.remaining)
        {
            budget.dropped = (std::int64_t) notes.size () - budget.remaining;
            notes.resize ((std::size_t) budget.remaining);
        }
    }
    else
    {
        notes = song::flattenClips (ids, input.source, false, budget, &cancelled);
        triggers = song::flattenClips (ids, input.source, true, budget, &cancelled);
    }
    ids.endBuild ();
    if (cancelled.load ())
        return; // a newer request builds again

    // With an empty first track the song has no lanes: those of an earlier build must not go on.
    to.songSequence.setCCLanes (input.lanes);
    to.songSequence.setResolveOnPublish (false);
    to.songSequence.setNotes (notes);
    to.triggerClipSequence.setResolveOnPublish (false);
    to.triggerClipSequence.setNotes (triggers);

    if (budget.dropped > 0)
    {
        DBG ("Song build: " << budget.dropped << " notes over the cap of " << SongNoteBudget::defaultLimit
                            << " left out");
    }
    const std::lock_guard<std::mutex> l (flagLock);
    if (generation != latestGeneration)
        return;
    dropped = budget.dropped;
    triggerNotes = ! triggers.empty ();
    playing = true;
}

} // namespace quirkstave
