/*
 * Marks the notes listed in dragAuditionNoteIds at the audition beat, and draws nothing while that
 * beat is negative. The same routine serves the key strip and the note area, with keysMode
 * choosing both the clip and the marks. In the note area a flat note gets a rounded frame, while a
 * curved one gets an outline along its sampled pitch curve and a dot at the beat's pitch. isCurved
 * makes that choice, and curveValueAt supplies each height as an offset from the note's own pitch.
 */
#include "appearance/Theme.h"
#include "gui/paint/OverlayPasses.h"
#include "model/CurveMath.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// One LFO is enough; otherwise some point has to depart from zero by at least 0.0001, so points
// left at rest count as flat.
bool isCurved (const NoteData& note) noexcept
{
    if (! note.LFO.empty ())
        return true;
    for (const auto& p : note.PP)
        if (std::abs (p.p) >= 0.0001)
            return true;
    return false;
}

// The first LFO whose span holds t and whose rendered points are there; else the note's points.
double curveValueAt (const NoteData& note, double t) noexcept
{
    for (const auto& lfo : note.LFO)
        if (lfo.t0 <= t && t <= lfo.t1 && ! lfo.GP.empty ())
            return evaluatePitchCurve (lfo.GP, t);
    return evaluatePitchCurve (note.PP, t);
}
} // namespace

void DragAuditionPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    drawDragAuditionHighlight (g);
}

void DragAuditionPass::drawDragAuditionHighlight (juce::Graphics& g)
{
    const auto& marks = view.gestures;
    if (marks.dragAuditionBeat < 0.0)
        return;
    const auto accent = Theme::get ().accent ();
    const auto& geo = geometry;
    const auto area = geo.noteArea ();
    const float height = (float) getHeight ();
    // Capping top at the height keeps both clip heights below from going negative when the note
    // area would start beneath the bottom edge.
    const float top = juce::jmin (height, area.getY ());
    settleBackground ();

    juce::Graphics::ScopedSaveState state (g);
    if (keysMode)
        g.reduceClipRegion (juce::Rectangle<float> (0.0f, top, (float) geo.keysWidth, height - top).toNearestInt ());
    else
    {
        g.reduceClipRegion (juce::Rectangle<float> (area.getX (), top, area.getWidth (), height - top).toNearestInt ());
        for (const auto& panel : {marks.stampPanelBounds, marks.brushPanelBounds})
            if (panel.getWidth () > 0.0f && panel.getHeight () > 0.0f)
                g.excludeClipRegion (panel.toNearestInt ());
    }

    const float ppb = geo.pixelsPerBeat (), rowHeight = geo.pixelsPerRow ();
    const float keys = (float) geo.keysWidth;
    const float auditionX = geo.beatToX (marks.dragAuditionBeat);
    const int division = naming.grid.pitchDivision;
    // Finer divisions thin the curve along with their steps: 24 to the octave halve the row
    // height, while fewer than 12 stay at the full row.
    const float rowScale =
        naming.grid.isEdoGrid () ? juce::jmin (rowHeight * 12.0f / (float) division, rowHeight) : rowHeight;

    for (const int id : marks.dragAuditionNoteIds)
    {
        const NoteData* found = nullptr;
        for (const auto& n : notes)
            if (n.id == id)
            {
                found = &n;
                break;
            }
        if (found == nullptr)
            continue;
        const auto& note = *found;
        const double base = note.exactPitch ();
        const float noteX = geo.beatToX (note.start), noteW = ppb * (float) note.len;
        const float centre = geo.pitchToY (base) + rowHeight / 2.0f;
        auto yOf = [&] (double v) { return centre + geo.pitchOffsetToDeltaY (base, v); };
        const bool curved = isCurved (note);
        // The audition beat as a fraction of the note, held to its ends: beat 5 on a note from 4
        // with length 4 gives 0.25. Notes of almost no length use 0, which avoids the division.
        const double c =
            note.len > 1.0e-9 ? juce::jlimit (0.0, 1.0, (marks.dragAuditionBeat - note.start) / note.len) : 0.0;

        if (keysMode)
        {
            // The key strip shows only where a bent pitch lies, as a bar 10 wide against the
            // strip's right edge; flat notes get no mark here.
            if (curved)
            {
                g.setColour (accent);
                g.fillRect (juce::Rectangle<float> (keys - 10.0f, yOf (curveValueAt (note, c)) - 1.5f, 10.0f, 3.0f));
            }
            continue;
        }

        const auto contour = accent.withAlpha ((juce::uint8) 0xE6);
        if (! curved)
        {
            g.setColour (contour);
            g.drawRoundedRectangle (noteX - 1.0f, geo.pitchToY (base) - 1.0f, juce::jmax (0.0f, noteW + 2.0f),
                                    juce::jmax (0.0f, rowHeight + 2.0f), 3.0f, 1.5f);
            continue;
        }

        double cycles = 0.0;
        for (const auto& lfo : note.LFO)
            cycles += lfo.cy;
        // Hostile lengths and cycle counts stay inside the sample limits before any conversion.
        const double byWidth = std::isfinite (noteW) ? juce::jlimit (0.0, 2000.0, (double) noteW / 3.0) : 2000.0;
        const double byCycles = std::isfinite (cycles) ? juce::jlimit (0.0, 2000.0, 16.0 * cycles) : 2000.0;
        // A note 300 pixels wide with 2 LFO cycles asks for 100 steps by width and 32 by cycles,
        // so it gets 100, which makes 101 points with both ends included.
        const int n = juce::jlimit (8, 2000, juce::jmax ((int) byWidth, (int) byCycles));
        juce::Path curve;
        for (int i = 0; i <= n; ++i)
        {
            const double t = juce::jlimit (0.0, 1.0, (double) i / n);
            const float x = noteX + noteW * (float) t, y = yOf (curveValueAt (note, t));
            if (i == 0)
                curve.startNewSubPath (x, y);
            else
                curve.lineTo (x, y);
        }
        const float lineFactor = note.lineW >= 0.0f ? note.lineW : curveThickness;
        // The 3 extra pixels put the outline 1.5 pixels outside a line of the curve's own width on
        // either side.
        const float w = juce::jmax (lineFactor * rowScale, 1.5f) + 3.0f;
        juce::Path outline;
        juce::PathStrokeType (w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, curve);
        g.setColour (contour);
        if (! outline.isEmpty ())
            g.strokePath (outline,
                          juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        const float y = yOf (curveValueAt (note, c));
        if (auditionX > keys)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x47));
            g.fillRect (juce::Rectangle<float> (keys, std::floor (y), auditionX - keys, 1.0f));
        }
        g.setColour (juce::Colours::white);
        g.fillEllipse (auditionX - 4.0f, y - 4.0f, 8.0f, 8.0f);
        g.setColour (accent);
        g.drawEllipse (auditionX - 5.5f, y - 5.5f, 11.0f, 11.0f, 1.5f);
    }
}

} // namespace quirkstave
