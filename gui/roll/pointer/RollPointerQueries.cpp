/*
 * Answers the editor's pointer questions about the roll: what lies under a position, which notes a
 * box takes, where a beat lands on the grid and how many wheel units make a semitone. The hit
 * tests hand rollView to the shared hit functions. snapBeatToGrid is the entry for edits: it
 * applies the snapping switch and the groove around snapTimeToGrid, which in turn takes its dotted
 * step from gridStepBeats.
 */
#include "base/BendRange.h"
#include "gui/paint/GridRules.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

int PianoRollEditor::noteAt (float x, float y, bool curveBandOnly, bool includeGhosts) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return hit::noteAt (rollView, x, y, curveBandOnly, includeGhosts);
}

std::pair<int, int> PianoRollEditor::pitchPointAt (float x, float y) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return hit::pitchPointAt (rollView, x, y);
}

// Focus goes to the first id in the set's order, or to -1 when nothing is selected. With additive
// on, that can be a note chosen before this box.
void PianoRollEditor::selectNotesInBox (float x1, float y1, float x2, float y2, bool additive)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! additive)
    {
        rollView.selectedNoteIds.clear ();
        rollView.selectedPoints.clear ();
        rollView.selectedSegments.clear ();
    }
    for (int id : hit::notesInBox (rollView, x1, y1, x2, y2))
        rollView.selectedNoteIds.insert (id);
    rollView.focusedNoteId = rollView.selectedNoteIds.empty () ? -1 : *rollView.selectedNoteIds.begin ();
}

double PianoRollEditor::gridStepBeats () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The grid menu writes the division into the view, as the grid is drawn.
    const int division = rollView.gridDivision;
    // Division 1 dotted gives 1.5 beats, division 3 gives 1.5 / 4 = 0.375.
    if (rollView.gridDotted && division >= 1)
        return 1.5 / std::pow (2.0, division - 1);
    const GridDivisionChoice choice{division, rollView.gridTriplet, rollView.gridDotted};
    const auto& settings = AppSettings::instance ();
    const int lines =
        gridSubdivisionsPerBeat (choice, (double) settings.gridDetail * geometry.pixelsPerBeat (), settings.gridAppear);
    // Without any line inside the beat, the step is a whole bar.
    return lines > 0 ? 1.0 / lines : beatsPerBar ();
}

double PianoRollEditor::snapTimeToGrid (double beats) const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! std::isfinite (beats))
        return beats;
    // Dotted steps start again at every bar line, as the grid draws them; the bar end is a line too.
    if (const double bar = beatsPerBar (); rollView.gridDotted && rollView.gridDivision >= 1 && bar > 0.0)
    {
        const double dotted = gridStepBeats ();
        const double start = std::floor (beats / bar) * bar, next = start + bar;
        // In a 4-beat bar with 1.5-beat steps the lines are 0, 1.5, 3 and 4. Beat 3.8 rounds to
        // 4.5 and is cut back to 4. Beat 3.6 rounds to 3, but the bar end is nearer, so 4 wins
        // below.
        const double candidate = juce::jmin (start + std::round ((beats - start) / dotted) * dotted, next);
        return std::abs (candidate - beats) > std::abs (next - beats) ? next : candidate;
    }
    // Rounded by lines a beat, not by a step of 1 / lines: a third of a beat has no exact step.
    const GridDivisionChoice choice{rollView.gridDivision, rollView.gridTriplet, rollView.gridDotted};
    const auto& settings = AppSettings::instance ();
    const int lines =
        gridSubdivisionsPerBeat (choice, (double) settings.gridDetail * geometry.pixelsPerBeat (), settings.gridAppear);
    // With 3 lines a beat, 0.7 becomes round (2.1) / 3, two thirds of a beat.
    if (lines > 0)
        return std::round (lines * beats) / lines;
    const double bar = beatsPerBar ();
    // The negated test also catches a NaN bar length, which leaves the beat as it was.
    if (! (bar > 0.0))
        return beats;
    return std::round (beats / bar) * bar;
}

bool PianoRollEditor::isTopLevelFullScreen (const juce::Component& component)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A resizable window asks its peer while on the desktop and keeps its own flag otherwise.
    const auto* window = dynamic_cast<const juce::ResizableWindow*> (component.getTopLevelComponent ());
    return window != nullptr && window->isFullScreen ();
}

double PianoRollEditor::snapBeatToGrid (double beat, bool bypass) const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (bypass || ! timeSnapping)
        return beat;
    // Grid lines are evenly spaced only in unwarped time, so the beat is unwarped, snapped there
    // and warped back.
    if (groove.isActive ())
        return grooveWarpBeat (snapTimeToGrid (grooveUnwarpBeat (beat, groove)), groove);
    return snapTimeToGrid (beat);
}

double PianoRollEditor::pitchBendUnitsPerSemitone () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A range of 12 gives about 682.7 units a semitone; no host counts as 48. A range of zero or
    // less falls back to 8192 and so never divides.
    const int range = host != nullptr ? juce::jmin (maxBendRange, host->pitchBendRange ()) : 48;
    return range > 0 ? 8192.0 / range : 8192.0;
}

double PianoRollEditor::bendRangeSemitones () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return host != nullptr ? (double) juce::jmax (1, host->pitchBendRange ()) : 48.0;
}

const NoteData* PianoRollEditor::findCachedNote (int id) const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The result points into notes itself, so it must not be kept across a change to that
    // container.
    for (const auto& n : notes)
        if (n.id == id)
            return &n;
    return nullptr;
}

} // namespace quirkstave
