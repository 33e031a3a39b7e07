/*
 * Draws the small text boxes that name pitch points while a point, a curve segment or a whole note
 * is being dragged. Painting ends early when none of these gestures is active, and otherwise clips
 * to the note area and handles the visible notes one at a time. For each note it first gathers a
 * label per affected point, merging labels with the same text, and then measures, places and draws
 * them. Merging and dimming therefore work within one note and do not see the boxes of another.
 */
#include "appearance/Theme.h"
#include "gui/paint/OverlayPasses.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/PointLabelTexts.h"
#include "model/CurveMath.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// One box to draw, which may stand for several points of a note.
struct PointLabel
{
    float x = 0.0f, y = 0.0f;
    PointLabelTexts texts;
    juce::String key;
    // How many points were merged into this label; it weights the mean of x, and two or more raise
    // the box.
    int count = 1;
};

juce::uint8 alphaOf (float a) noexcept
{
    // Rounds before limiting, so a dimmed 68 * 0.35 = 23.8 becomes 24, and nothing outside 0 to
    // 255 reaches the narrowing cast.
    return (juce::uint8) juce::jlimit (0, 255, (int) std::nearbyint (a));
}

bool insideRenderedLfo (const NoteData& note, double t) noexcept
{
    // The small tolerance counts a point lying on an LFO's edge as inside despite rounding. An LFO
    // without points covers nothing.
    for (const auto& lfo : note.LFO)
        if (! lfo.GP.empty () && t >= lfo.t0 - 0.000001 && t <= lfo.t1 + 0.000001)
            return true;
    return false;
}
} // namespace

void PitchPointLabelsPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& m = view.gestures;
    const auto& lfo = view.lfo;
    if (pitchPointsHidden
        || hasPointGroupSelection (currentTool, selectedPoints.size (), m.pointGroupSelected,
                                   view.selectedSegments.empty ()))
        return;
    const bool anyGesture =
        m.pitchPointDragActive || m.segmentDragActive || (m.noteMoveActive && ! m.segmentDragActive);
    if (! anyGesture)
        return;

    const auto& geo = geometry;
    const auto area = geo.noteArea ();
    const float height = (float) getHeight ();
    const int areaLeft = juce::roundToInt (area.getX ()), areaRight = areaLeft + juce::roundToInt (area.getWidth ());
    settleBackground ();
    juce::Graphics::ScopedSaveState state (g);
    // Capped at the component's height so the clip's height cannot go negative: with height 300
    // and an area starting at 320, top is 300 and the clip is empty.
    const float top = juce::jmin (height, area.getY ());
    g.reduceClipRegion (juce::Rectangle<float> (area.getX (), top, area.getWidth (), height - top).toNearestInt ());
    if (revealMode && isPlaying.load () && view.playheadBeat.load () >= 0.0 && ! clipToRevealedBeats (g))
        if ((int) (geo.beatToX (view.displayedPlayheadBeat ()) - (float) areaLeft) <= 0)
            return;

    PointLabelNaming labelNaming;
    labelNaming.cents = settings.pitchLabelsCents;
    labelNaming.pitchDivision = naming.grid.pitchDivision;
    labelNaming.edoRootDegree = naming.grid.edoRootDegree ();
    labelNaming.rowLabel = [this] (int n) { return naming.rowLabel (n); };
    labelNaming.edoNoteName = [this] (double p) { return naming.edoNoteName (p); };
    const auto ratioOf = [this] (const NoteData& note, int index, double)
    {
        const auto found = view.pointRatioNames.find ({note.id, index});
        return found != view.pointRatioNames.end () ? found->second : juce::String ();
    };
    // Replaced only when there are ratio names to look up; a point missing from the map then gets
    // an empty string.
    if (! view.pointRatioNames.empty ())
        labelNaming.twelveToneRatio = labelNaming.edoRatio = ratioOf;

    const float s = geo.uiScale, ppb = geo.pixelsPerBeat (), rowHeight = geo.pixelsPerRow ();
    const auto boldFont = fonts.get (RollFonts::appBold, 16.0f), font = fonts.get (RollFonts::app, 13.0f);
    const auto accent = lightened (Theme::get ().accent (), 0.7692308f);
    std::vector<PointLabel> labels;

    for (const auto& note : notes)
    {
        if (note.ghosted || note.PP.empty ())
            continue;
        const float noteX = geo.beatToX (note.start), noteW = ppb * (float) note.len;
        if ((float) areaLeft > noteX + noteW || noteX > (float) areaRight)
            continue;
        const double base = note.exactPitch ();
        const float centre = geo.pitchToY (base) + rowHeight / 2.0f;
        labels.clear ();
        for (int i = 0; i < (int) note.PP.size (); ++i)
        {
            // The three cases exclude each other, in this order: a dragged point (the one held, or
            // any selected one on any note), an end of the dragged segment, then a point of the
            // moved note. The last applies only to notes of exactly two points with at most one
            // note selected.
            const bool dragged = m.pitchPointDragActive
                                 && ((i == m.pitchPointDragIndex && note.id == focusedNoteId)
                                     || selectedPoints.count ({note.id, i}) > 0);
            const bool segment = ! dragged && m.segmentDragActive && note.id == m.pointSelectHoldNoteId
                                 && (i == m.segmentStartIndex || i == m.segmentEndIndex);
            const bool moved = ! dragged && ! segment && m.noteMoveActive && ! m.segmentDragActive
                               && note.id == m.movedNoteId && note.PP.size () == 2 && selectedNoteIds.size () <= 1;
            if (! (dragged || segment || moved))
                continue;
            const auto& point = note.PP[(size_t) i];
            if (note.id == lfo.grabbedNoteId || note.id == lfo.selected ().first || insideRenderedLfo (note, point.t))
                continue;
            // A point with org set is labelled with the curve's value at its time, not with its
            // stored p.
            const double value = point.org ? evaluatePitchCurve (note.PP, point.t) : point.p;
            PointLabel label;
            label.x = noteX + noteW * (float) point.t;
            label.y = centre + geo.pitchOffsetToDeltaY (base, value);
            label.texts = pitchPointLabelTexts (note, i, value, labelNaming);
            // Labels merge on their full visible text, so points differing in name, offset or
            // detail keep separate boxes.
            label.key = label.texts.name + "  " + label.texts.offset;
            if (label.texts.detail.isNotEmpty ())
                label.key << "  " << label.texts.detail;
            bool merged = false;
            for (auto& earlier : labels)
                if (earlier.key == label.key)
                {
                    // Running mean, which needs the count from before the increment: two points
                    // averaging 110 and a new one at 140 give (2 * 110 + 140) / 3 = 120.
                    earlier.x = ((float) earlier.count * earlier.x + label.x) / (float) (earlier.count + 1);
                    // Smaller y is higher on screen, so the merged box clears the highest of its
                    // points.
                    earlier.y = juce::jmin (earlier.y, label.y);
                    ++earlier.count;
                    merged = true;
                    break;
                }
            if (! merged)
                labels.push_back (std::move (label));
        }

        juce::Rectangle<float> previous;
        for (const auto& label : labels)
        {
            const auto& t = label.texts;
            // The two trailing spaces are measured too, as they form the gap before the offset
            // text.
            const float nameWidth = std::ceil (boldFont.getStringWidthFloat (t.name + "  "));
            const float offsetWidth = t.offset.isEmpty () ? 0.0f : std::ceil (font.getStringWidthFloat (t.offset));
            const float gapWidth = t.detail.isEmpty () ? 0.0f : font.getStringWidthFloat ("  ");
            const float detailWidth = t.detail.isEmpty () ? 0.0f : std::ceil (font.getStringWidthFloat (t.detail));
            // The 14 is 7 of padding on each side, matching the 7 * s where the text starts below.
            const float W = nameWidth + offsetWidth + gapWidth + detailWidth + 14.0f * s + 2.0f, H = 26.0f * s;
            // The left limit is applied last, so it wins when the box is too wide to meet both.
            const float x = juce::jmax ((float) geo.keysWidth + 4.0f * s,
                                        juce::jmin ((float) areaRight - W - 4.0f * s, label.x - W / 2.0f));
            // At scale 1, a point of size 10 at y 200 puts the box at 200 - 5 - 26 - 11 = 158, or
            // 149 for a merged label.
            float y = label.y - m.pointSize / 2.0f - H - 11.0f * s - (label.count >= 2 ? 9.0f * s : 0.0f);
            // Holds the smallest y among the LFO points, starting from a huge value that the test
            // below reads as none found.
            float lowest = 1.0e9f;
            for (const auto& l : note.LFO)
            {
                if (l.GP.empty ())
                    continue;
                const float left = noteX + noteW * (float) l.t0 - 10.0f, right = noteX + noteW * (float) l.t1 + 10.0f;
                if (left > x + W || x > right)
                    continue;
                // One overlap in x is enough for all of this LFO's points to count, even those not
                // under the box.
                for (const auto& p : l.GP)
                    lowest = juce::jmin (lowest, centre + geo.pitchOffsetToDeltaY (base, p.p));
            }
            // Can only move the box up: with lowest at 120 and scale 1, a y of 158 becomes 120 -
            // 26 - 14 = 80.
            if (lowest < 1.0e8f)
                y = juce::jmin (y, lowest - H - 14.0f * s);
            const juce::Rectangle<float> box (x, y, W, H);
            // Dims a box that really overlaps the one drawn just before it; the first box of a
            // note has an empty previous one and keeps full strength.
            const float k = ! previous.isEmpty () && box.intersects (previous)
                                    && box.getIntersection (previous).getWidth () > 0.0f
                                    && box.getIntersection (previous).getHeight () > 0.0f
                                ? 0.35f
                                : 1.0f;
            previous = box;

            g.setColour (juce::Colour (0xff0a0f1a).withAlpha (alphaOf (221.0f * k)));
            g.fillRoundedRectangle (box, 5.0f * s);
            g.setColour (juce::Colours::white.withAlpha (alphaOf (68.0f * k)));
            g.drawRoundedRectangle (box, 5.0f * s, 0.7f);
            const int textY = (int) y, textH = (int) (26.0f * s);
            g.setFont (boldFont);
            g.setColour (juce::Colours::white.withAlpha (alphaOf (255.0f * k)));
            g.drawText (t.name, (int) (x + 7.0f * s), textY, (int) boldFont.getStringWidthFloat (t.name + "  "), textH,
                        juce::Justification::centredLeft, true);
            g.setFont (font);
            if (t.offset.isNotEmpty ())
            {
                // Scales the accent's own alpha, so a translucent accent stays translucent.
                g.setColour (accent.withAlpha (alphaOf (juce::jmin (255.0f, (float) accent.getAlpha () * k))));
                g.drawText (t.offset, (int) (x + 7.0f * s + nameWidth), textY, (int) offsetWidth + 2, textH,
                            juce::Justification::centredLeft, true);
            }
            if (t.detail.isNotEmpty ())
            {
                g.setColour (juce::Colours::white.withAlpha (alphaOf (115.0f * k)));
                // The start must add up the same widths as W above, or the text would leave its
                // box.
                g.drawText (t.detail, (int) (x + 7.0f * s + nameWidth + offsetWidth + gapWidth), textY,
                            (int) detailWidth + 2, textH, juce::Justification::centredLeft, true);
            }
        }
    }
}

} // namespace quirkstave
