/*
 * Picks the notes a repaint has to draw and defines the order to draw them in. Cheap tests in
 * floats drop most far notes first, then a whole-pixel extent is checked against the real clip.
 */
#include "gui/paint/VisibleNotes.h"

#include <functional>

namespace quirkstave
{

void VisibleNotes::collectVisibleNotes (juce::Rectangle<int> clip, std::vector<VisibleNote>& into, size_t from,
                                        size_t to) const
{
    // Culled against the clip widened by 24 px, so glows and handles that stick out of a note
    // still draw.
    into.clear ();
    const auto area = geometry.noteArea ();
    const auto wide = clip.toFloat ().expanded (24.0f);
    const float rowH = geometry.pixelsPerRow ();
    to = juce::jmin (to, notes.size ());
    for (size_t i = from; i < to; ++i)
    {
        const auto& n = notes[i];
        const auto ng = noteGeometry (n);
        if (area.getX () > ng.x + ng.w || ng.x > area.getRight () || wide.getX () > ng.x + ng.w
            || ng.x > wide.getRight ())
            continue;
        float top = wide.getY (), height = wide.getHeight ();
        // A note with PP or LFO entries is not culled by its pitch: its extent keeps the full
        // height of the widened clip.
        if (n.PP.empty () && n.LFO.empty ())
        {
            if (wide.getY () > ng.pitchY + 8.0f * rowH || ng.pitchY - 8.0f * rowH > wide.getBottom ())
                continue;
            // The extent runs from 8 rows above pitchY to 9 below, plus 24 px each way. With rows
            // of 10 px and pitchY 200 it spans 96 to 314.
            top = ng.pitchY - 8.0f * rowH - 24.0f;
            height = 17.0f * rowH + 48.0f;
        }
        const auto extent =
            juce::Rectangle<float> (ng.x - 24.0f, top, ng.w + 48.0f, height).getSmallestIntegerContainer ();
        if (! extent.intersects (clip))
            continue;
        into.push_back ({n.start, n.nn, n.len, &n, isNoteSelected (n.id)});
    }
}

bool VisibleNotes::drawingOrder (const VisibleNote& a, const VisibleNote& b) noexcept
{
    if (a.selected != b.selected)
        return b.selected;
    if (a.start != b.start)
        return a.start < b.start;
    if (a.nn != b.nn)
        return a.nn < b.nn;
    // Longer notes come first so that a shorter one at the same start and pitch is painted over
    // them and stays visible.
    if (a.len != b.len)
        return a.len > b.len;
    return std::less<const NoteData*> () (a.note, b.note);
}

} // namespace quirkstave
