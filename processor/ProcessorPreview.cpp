#include "hosting/PluginLoadBreadcrumbs.h"
#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorCore.h"
#include "processor/QuirkstaveAudioProcessor.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace quirkstave
{

namespace
{
NoteData audible (NoteData n)
{
    n.sgrp = 0;
    n.ghosted = false;
    n.solo = true;
    return n;
}

juce::String flag (bool b)
{
    return b ? "1" : "0";
}

std::uint64_t combine (std::uint64_t h, std::uint64_t x) noexcept
{
    return h ^ (x + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

std::uint64_t bitsOf (double d) noexcept
{
    std::uint64_t u = 0;
    static_assert (sizeof (u) == sizeof (d));
    std::memcpy (&u, &d, sizeof (u));
    return u;
}

/** A hash of what makes a generated note sound different: equal notes give equal hashes. */
std::uint64_t noteHash (const NoteData& n) noexcept
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    h = combine (h, (std::uint64_t) (std::uint32_t) n.nn);
    h = combine (h, bitsOf (n.mp));
    h = combine (h, bitsOf (n.start));
    h = combine (h, bitsOf (n.len));
    h = combine (h, (std::uint64_t) (std::uint32_t) n.vel);
    for (const auto& p : n.PP)
    {
        h = combine (h, bitsOf (p.t));
        h = combine (h, bitsOf (p.p));
    }
    return h;
}
} // namespace

//============================================================================== previews
// Plays the notes on the own transport from startBeat for at least a quarter beat, once or looping; id 0 tool and
// editor Hear, 1 chord auditions, 3 an extension's Hear. False, with the running preview untouched, for no notes, a
// playing host or armed recording with no preview running. Message thread.
bool QuirkstaveAudioProcessor::startPreview (const std::vector<NoteData>& notes, double startBeat, double lengthBeats,
                                             int loop, int id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (id == 0)
        appendPluginLoadBreadcrumb ("startPreview: notes=" + juce::String ((int) notes.size ()) + " first="
                                    + (notes.empty () ? juce::String ("-") : juce::String (notes.front ().nn))
                                    + " start=" + juce::String (startBeat, 2) + " len=" + juce::String (lengthBeats, 2)
                                    + " | before: active=" + flag (core->ownTransport.isPreviewActive ())
                                    + " local=" + flag (core->ownTransport.isPlaying ())
                                    + " host=" + flag (core->observation->hostPlayingView.load ())
                                    + " beat=" + juce::String (core->ownTransport.getPosition (), 2)
                                    + " pendingStop=" + flag (core->ownTransport.isStopRequested ()));

    if (notes.empty () || core->observation->hostPlayingView.load ()
        || (recordArmed.load () && ! core->ownTransport.isPreviewActive ()))
        return false;
    if (! std::isfinite (startBeat) || ! std::isfinite (lengthBeats))
        return false;

    if (core->ownTransport.isPreviewActive ())
        stopPreview (-1);
    else if (core->ownTransport.isPlaying ())
        core->ownTransport.stop ();

    core->previewSequenceVersion = 0;
    std::vector<NoteData> copies;
    copies.reserve (notes.size ());
    for (const auto& n : notes)
        copies.push_back (audible (n));
    core->previewSequence.replaceNotesWithNewIds (copies); // one publication

    core->ownTransport.startPreviewRun (startBeat, startBeat + juce::jmax (lengthBeats, 0.25), loop != 0, id);

    if (id == 0)
        appendPluginLoadBreadcrumb ("startPreview: STARTED, previewSeq notes="
                                    + juce::String (core->previewSequence.getNoteCount ())
                                    + " gen=" + juce::String ((juce::int64) core->previewSequence.getVersion ()));
    return true;
}

// Replaces the running preview's notes and span when it has the id. Message thread.
bool QuirkstaveAudioProcessor::updatePreview (const std::vector<NoteData>& notes, double startBeat, double lengthBeats,
                                              int id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (notes.empty () || ! core->ownTransport.isPreviewActive () || id != core->ownTransport.getPreviewId ()
        || ! std::isfinite (startBeat) || ! std::isfinite (lengthBeats))
        return false;
    std::vector<NoteData> copies;
    copies.reserve (notes.size ());
    for (const auto& n : notes)
        copies.push_back (audible (n));
    core->previewSequence.replaceNotesWithNewIds (copies);
    core->ownTransport.setPreviewSpan (startBeat, startBeat + juce::jmax (lengthBeats, 0.25));
    core->previewSequenceVersion = core->previewSequence.getVersion ();
    // The voices of the old notes must follow the new ones (a chord changed under a held mouse).
    if (core->ownTransport.isPlaying ())
        core->previewResyncMarker = core->previewSequenceVersion;
    return true;
}

// Stops the running preview when id is negative or its own. Message thread.
void QuirkstaveAudioProcessor::stopPreview (int id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! core->ownTransport.isPreviewActive () || (id >= 0 && id != core->ownTransport.getPreviewId ()))
        return;
    if (core->ownTransport.getPreviewId () == 0)
        appendPluginLoadBreadcrumb ("stopPreview: active=1 local=" + flag (core->ownTransport.isPlaying ()));
    if (core->ownTransport.isPlaying ())
        core->ownTransport.stop ();
    core->ownTransport.endPreview ();
}

// Starts the own transport at beat, or stops it and any preview. Message thread.
void QuirkstaveAudioProcessor::toggleOwnTransport (double beat)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (core->ownTransport.isPlaying ())
    {
        // Stopped before the preview ends: a block between the two would otherwise play the
        // pattern's notes from the preview's position.
        core->ownTransport.stop ();
        core->ownTransport.endPreview ();
        return;
    }
    core->ownTransport.start (beat);
}

//============================================================================== the edit overlay
// Plays the current pattern (the song during song playback) with the generated notes mixed in, until cleared; an
// unchanged list republishes nothing. Message thread.
void QuirkstaveAudioProcessor::setEditOverlay (const std::vector<NoteData>& notes)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    core->overlayNotes = notes;
    core->overlaySongMode = songPlaybackActive ();
    auto& source = core->overlaySongMode ? core->songSequence : core->mainSequence;
    core->overlaySourceVersion = source.getVersion ();

    auto combined = source.getNotesCopy ();
    int largest = 0;
    bool soloUsed = false;
    for (const auto& n : combined)
    {
        largest = juce::jmax (largest, n.id);
        soloUsed = soloUsed || n.solo;
    }
    // Generated ids sit above every pattern id; near the top of the range they wrap to the lowest
    // ids neither the pattern nor an earlier generated note holds.
    const std::int64_t base = juce::jmax<std::int64_t> (0x10000000, (std::int64_t) largest + 1);
    const auto limit = (std::int64_t) std::numeric_limits<int>::max ();

    std::uint64_t hash = 0x14650FB0739D0383ull;
    std::unordered_set<int> taken;
    taken.reserve ((combined.size () + notes.size ()) * 2);
    for (const auto& n : combined)
        taken.insert (n.id);
    combined.reserve (combined.size () + notes.size ());
    for (const auto& n : notes)
    {
        std::int64_t id = base + (std::int64_t) (noteHash (n) & 0x7FFFFFFull);
        while (id > limit || id < 1 || taken.count ((int) id) != 0)
            id = id >= limit ? 1 : id + 1;
        taken.insert ((int) id);
        auto copy = n;
        copy.id = (int) id;
        copy.ghosted = false;
        copy.solo = soloUsed;
        combined.push_back (std::move (copy));
        hash = combine (hash, (std::uint64_t) id);
    }
    hash = combine (hash, core->overlaySourceVersion);
    hash = combine (hash, core->overlaySongMode ? 1u : 0u);

    if (! core->overlayActive.load () || hash != core->overlayHash)
    {
        const bool replacing = core->overlayActive.load ();
        core->overlayHash = hash;
        core->overlaySequence.setNotes (combined);
        core->overlayActive = true;
        if (replacing && (core->ownTransport.isPlaying () || core->observation->hostPlayingView.load ()))
            core->overlayResyncMarker = core->overlaySequence.getVersion ();
    }
}

// Rebuilds the overlay when its source changed since it was built. Message thread (the tick).
void QuirkstaveAudioProcessor::refreshEditOverlay ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! core->overlayActive.load ())
        return;
    const bool song = songPlaybackActive ();
    const auto& source = song ? core->songSequence : core->mainSequence;
    if (song != core->overlaySongMode || source.getVersion () != core->overlaySourceVersion)
    {
        const auto notes = core->overlayNotes; // setEditOverlay stores its argument anew
        setEditOverlay (notes);
    }
}

void QuirkstaveAudioProcessor::clearEditOverlay ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! core->overlayActive.load ())
        return;
    core->overlayActive = false;
    core->overlayNotes = {};
    core->overlayHash = 0;
}

} // namespace quirkstave
