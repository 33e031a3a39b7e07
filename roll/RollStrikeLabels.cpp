/*
 * Each update starts fades, drops labels that have finished, moves the rest along their notes'
 * curves, then adds labels for newly struck notes and repaints. The labels live in roll.rollView,
 * while seenIds and previousBeat remember the last tick for comparison. Ageing comes before the
 * playing check, so fades go on after playback stops.
 */
#include "roll/RollStrikeLabels.h"

#include "model/CurveMath.h"
#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"

#include <cmath>

namespace quirkstave
{
namespace
{
// Beats outside the note take the value at the nearer end of the curve. For a note at 4 with
// length 2, beat 5 gives p = 0.5. The length test keeps the division away from zero.
double curveOffsetAt (const NoteData& n, double beat) noexcept
{
    if (n.PP.empty () || ! (n.len > 1e-9))
        return 0.0;
    double p = (beat - n.start) / n.len;
    p = p < 0.0 ? 0.0 : juce::jmin (p, 1.0);
    return evaluatePitchCurve (n.PP, p);
}
} // namespace

bool RollStrikeLabels::active () const noexcept
{
    // RollTick::step keeps the timer running while this is true, which gives fading labels their
    // last ticks.
    return ! roll.rollView.strikeLabels.empty ();
}

void RollStrikeLabels::repaintLabels (double now, juce::Rectangle<float> area)
{
    for (auto& label : roll.rollView.strikeLabels)
    {
        float opacity;
        const auto bounds = strikeLabelBounds (label, now, roll.rollView.geometry, opacity);
        // The previous bounds must join the area before lastBounds is overwritten, or a moved
        // label would leave its old picture behind.
        area =
            area.isEmpty () ? label.lastBounds.getUnion (bounds) : area.getUnion (label.lastBounds).getUnion (bounds);
        label.lastBounds = bounds;
    }
    if (! area.isEmpty ())
        roll.repaint (area.expanded (4.0f).getSmallestIntegerContainer ());
}

void RollStrikeLabels::update (double now, bool enabled)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = roll.rollView;
    auto& labels = view.strikeLabels;
    const bool playing = view.isPlaying.load ();
    const double transportBeat = view.playheadBeat.load ();
    juce::Rectangle<float> gone;
    // fadeStartMs at or below 0 means not yet fading, so a fade that has begun is not restarted. A
    // label for beats 4 to 5 starts to fade at beat 5, or when the transport goes back to 3.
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
        seenIds.clear ();
        previousBeat = -1.0;
        if (! gone.isEmpty ())
            roll.repaint (gone.expanded (4.0f).getSmallestIntegerContainer ());
        return;
    }

    const double b = view.displayedPlayheadBeat ();
    const auto& notes = roll.getNotes ();
    for (auto& label : labels)
        if (label.fadeStartMs <= 0.0)
            for (const auto& n : notes)
                if (n.id == label.noteId)
                {
                    label.currentPitch = n.nn + curveOffsetAt (n, b);
                    break;
                }

    // Forgetting the last beat makes the next playing tick count as a jump.
    if (! playing || b < 0.0)
    {
        previousBeat = -1.0;
        seenIds.clear ();
        if (! labels.empty () || ! gone.isEmpty ())
            repaintLabels (now, gone);
        return;
    }

    double d = previousBeat;
    previousBeat = b;
    // From 4.00 to 4.02, notes starting after 4.00 and up to 4.02 are struck. After a jump from 8
    // to 0 with a step of 0.02, d lies just below -0.02, so a note at 0 still gets its label.
    if (d >= 0.0 && b > d && b - d < 2.0)
        typicalStep = juce::jlimit (0.01, 0.5, b - d);
    else
        d = b - typicalStep - 0.000001; // a jump labels only what starts just before it

    std::set<int> seen;
    const auto& spelling = roll.getNaming ().noteNaming ();
    for (const auto& n : notes)
    {
        seen.insert (n.id);
        const bool crossed = d < n.start && n.start <= b;
        // Catches a note added close to the playhead. An empty seenIds rules this out, since on
        // the first tick every note would look new.
        const bool appeared = ! seenIds.empty () && seenIds.count (n.id) == 0 && std::abs (n.start - b) < 0.5;
        if (! crossed && ! appeared)
            continue;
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
    seenIds = std::move (seen);
    while ((int) labels.size () > maxLabels)
    {
        // The oldest label goes first, and its area is kept because repaintLabels no longer visits
        // it.
        gone = gone.getUnion (labels.front ().lastBounds);
        labels.erase (labels.begin ());
    }
    repaintLabels (now, gone);
}

} // namespace quirkstave
