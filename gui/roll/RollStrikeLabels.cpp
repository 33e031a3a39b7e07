/*
 * Turns playhead movement into short-lived note labels in the view and ages them until they have
 * faded. A tick first retires labels, then refreshes the lookup tables, lets labels that are not
 * fading follow their notes' pitch, and adds labels for notes crossed since the previous tick. The
 * areas of removed labels are gathered along the way and repainted together with those of the
 * remaining ones. The tables hold positions into the view's note list, so they must match it
 * before a lookup.
 */
#include "gui/roll/RollStrikeLabels.h"

#include "gui/paint/RollView.h"
#include "model/CurveMath.h"
#include "model/ThreadContract.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace
{
// A length of 1e-9 or less gives 0, which keeps the division from blowing up. The beat is clamped
// to the note: with start 4 and length 2, beat 5 reads the curve at 0.5 and beat 3.9 at 0.
double curveOffsetAt (const NoteData& n, double beat) noexcept
{
    if (n.PP.empty () || ! (n.len > 1e-9))
        return 0.0;
    double p = (beat - n.start) / n.len;
    p = p < 0.0 ? 0.0 : juce::jmin (p, 1.0);
    return evaluatePitchCurve (n.PP, p);
}
} // namespace

void RollStrikeLabels::reindex ()
{
    const auto& notes = view.notes;
    // The count is compared too, so a list that changed size under the same version is indexed
    // again.
    if (view.notesVersion == indexedVersion && notes.size () == indexedCount)
        return;
    indexedVersion = view.notesVersion;
    indexedCount = notes.size ();
    byStart.resize (notes.size ());
    byId.resize (notes.size ());
    for (size_t i = 0; i < notes.size (); ++i)
    {
        byStart[i] = (int) i;
        byId[i] = {notes[i].id, (int) i};
    }
    std::stable_sort (byStart.begin (), byStart.end (),
                      [&notes] (int a, int b) { return notes[(size_t) a].start < notes[(size_t) b].start; });
    std::sort (byId.begin (), byId.end ());
}

// Positions start at 0, so searching with -1 lands on an id's first entry: ids 7, 3, 7 are stored
// as (3,1), (7,0), (7,2), and 7 finds position 0. The pointer is into the view's list and lasts
// only until that list changes.
const NoteData* RollStrikeLabels::noteById (int id) const noexcept
{
    const auto it = std::lower_bound (byId.begin (), byId.end (), std::pair<int, int> (id, -1));
    return it != byId.end () && it->first == id ? &view.notes[(size_t) it->second] : nullptr;
}

bool RollStrikeLabels::active () const noexcept
{
    return ! view.strikeLabels.empty ();
}

void RollStrikeLabels::repaintStrikeLabels (double now, juce::Rectangle<float> area)
{
    for (auto& label : view.strikeLabels)
    {
        float opacity;
        const auto bounds = strikeLabelBounds (label, now, view.geometry, opacity);
        area =
            area.isEmpty () ? label.lastBounds.getUnion (bounds) : area.getUnion (label.lastBounds).getUnion (bounds);
        label.lastBounds = bounds;
    }
    if (! area.isEmpty ())
        surface.repaint (area.expanded (4.0f).getSmallestIntegerContainer ());
}

void RollStrikeLabels::update (double now, bool enabled)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& labels = view.strikeLabels;
    const bool playing = view.isPlaying.load ();
    const double transportBeat = view.playheadBeat.load ();
    juce::Rectangle<float> gone;
    // A fadeStartMs above 0 marks a label as fading, so its fade is not restarted. The small
    // tolerance keeps rounding from ending a label right at its start.
    for (auto& label : labels)
        if (label.fadeStartMs <= 0.0
            && (! playing || transportBeat >= label.endBeat || transportBeat < label.startBeat - 0.000001
                || now - label.birthMs > 6000.0))
            label.fadeStartMs = now;
    labels.erase (std::remove_if (labels.begin (), labels.end (),
                                  [&] (const StrikeLabel& l)
                                  {
                                      const bool over = l.fadeStartMs > 0.0 && now - l.fadeStartMs > 550.0;
                                      if (over)
                                          gone = gone.getUnion (l.lastBounds);
                                      return over;
                                  }),
                  labels.end ());

    if (! enabled)
    {
        for (const auto& l : labels)
            gone = gone.getUnion (l.lastBounds);
        labels.clear ();
        seenValid = false;
        previousBeat = -1.0;
        if (! gone.isEmpty ())
            surface.repaint (gone.expanded (4.0f).getSmallestIntegerContainer ());
        return;
    }

    const double b = view.displayedPlayheadBeat ();
    const auto& notes = view.notes;
    reindex ();
    for (auto& label : labels)
        if (label.fadeStartMs <= 0.0)
            if (const auto* n = noteById (label.noteId))
                label.currentPitch = n->nn + curveOffsetAt (*n, b);

    if (! playing || b < 0.0)
    {
        previousBeat = -1.0;
        seenValid = false;
        if (! labels.empty () || ! gone.isEmpty ())
            repaintStrikeLabels (now, gone);
        return;
    }

    double d = previousBeat;
    previousBeat = b;
    // Only a forward step under 2 beats counts as continuous: 4.00 to 4.05 searches from 4.00 and
    // stores a step of 0.05. A jump from there to 1.00 then searches from just below 0.95.
    if (d >= 0.0 && b > d && b - d < 2.0)
        typicalStep = juce::jlimit (0.01, 0.5, b - d);
    else
        d = b - typicalStep - 0.000001; // a jump labels only what starts just before it

    // The notes the playhead crossed, from the start index; the notes that appeared since the
    // last tick only when the notes changed (else every id was seen then).
    std::vector<int> struck;
    // The range excludes d and includes b, so consecutive steps meet without striking a note on
    // their shared beat twice.
    auto first = std::upper_bound (byStart.begin (), byStart.end (), d,
                                   [&notes] (double beat, int i) { return beat < notes[(size_t) i].start; });
    for (; first != byStart.end () && notes[(size_t) *first].start <= b; ++first)
        struck.push_back (*first);
    if (! seenValid || seenVersion != indexedVersion)
    {
        // After a stop the ids are only recorded, since there is no earlier set to tell new notes
        // from old.
        if (seenValid && ! seenIds.empty ())
            for (size_t i = 0; i < notes.size (); ++i)
                if (std::abs (notes[i].start - b) < 0.5
                    && ! std::binary_search (seenIds.begin (), seenIds.end (), notes[i].id))
                    struck.push_back ((int) i);
        seenIds.resize (byId.size ());
        for (size_t i = 0; i < byId.size (); ++i)
            seenIds[i] = byId[i].first;
        seenVersion = indexedVersion;
        seenValid = true;
    }
    // In the notes' own order, as a walk of them would find them.
    std::sort (struck.begin (), struck.end ());
    // A new note may also have been crossed in this tick; sorting put its two entries side by
    // side, as unique needs.
    struck.erase (std::unique (struck.begin (), struck.end ()), struck.end ());

    const auto& spelling = view.naming.noteNaming ();
    for (const int i : struck)
    {
        const auto& n = notes[(size_t) i];
        StrikeLabel label;
        label.noteId = n.id;
        label.startBeat = n.start;
        label.endBeat = n.start + n.len;
        label.noteNumber = n.nn;
        label.name = spellNoteName (spelling, n.nn, 0);
        label.birthMs = now;
        label.currentPitch = label.strikePitch = n.nn + (n.PP.empty () ? 0.0 : evaluatePitchCurve (n.PP, 0.0));
        labels.push_back (label);
    }
    // New labels go to the back, so the oldest leave first: 60 labels plus 10 struck drops the
    // first 6.
    while ((int) labels.size () > maxLabels)
    {
        gone = gone.getUnion (labels.front ().lastBounds);
        labels.erase (labels.begin ());
    }
    repaintStrikeLabels (now, gone);
}

} // namespace quirkstave
