/*
 * Paints the scrolling content of the Note Design card and answers the presses on it. The paint
 * methods take a vertical position, draw downwards, record each control's rectangle in layout and
 * return the position below what they drew. pressContent tests a press against those recorded
 * rectangles, so what can be hit is what the last paint showed, and list rectangles must keep the
 * order of the lists they were painted from. Changes to notes pass through editNotes, which
 * applies one change to the target and the selected notes, while the working design, picker and
 * saved lists are changed directly.
 */
#include "appearance/DesignHelpers.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/design/NoteDesignCalls.h"
#include "gui/roll/design/NoteDesignPanel.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "settings/UiScale.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// The source kinds the pills offer, in their order.
constexpr int sourceKinds[6] = {1, 3, 4, 5, 6, 7};
// Both label arrays run parallel to sourceKinds: label i names the kind sourceKinds[i], so a
// change to one needs the same change to the others. Kind 2 is not offered, which is why index and
// kind differ: index 1 is kind 3, index 5 is kind 7.
const char* const colourSourceLabels[6] = {"Vel", "Pitch", "Press", "Slide", "Pan", "CC"};
// Kind 3 is labelled by pitch for colours but by bend for widths; widthHasNothingToFollow tests
// the same kind for pitch points that are not zero.
const char* const widthSourceLabels[6] = {"Vel", "Bend", "Press", "Slide", "Pan", "CC"};

// Needs at least one stop, since front and back are read unchecked; the callers here ask for two
// and fill with a plain colour otherwise. The first and last colours are pinned to the rectangle's
// edges whatever their positions, and only the inner stops are placed by position.
juce::ColourGradient horizontalStops (const std::vector<ColourStop>& stops, juce::Rectangle<float> r)
{
    juce::ColourGradient gradient (juce::Colour (stops.front ().colour), r.getX (), 0.0f,
                                   juce::Colour (stops.back ().colour), r.getRight (), 0.0f, false);
    // The condition is written i + 1 < size rather than i < size - 1, because size is unsigned.
    // The position is clamped because addColour takes a proportion from 0 to 1.
    for (size_t i = 1; i + 1 < stops.size (); ++i)
        gradient.addColour (juce::jlimit (0.0, 1.0, (double) stops[i].position), juce::Colour (stops[i].colour));
    return gradient;
}

// The result points into the given vector, so it must not be kept across anything that changes the
// lanes. An id that matches no lane, such as -1 for "not chosen", gives null.
const CCAutomationLane* findLane (const std::vector<CCAutomationLane>& lanes, int id)
{
    for (const auto& lane : lanes)
        if (lane.id == id)
            return &lane;
    return nullptr;
}

// Tells three situations apart: there are no lanes at all, the id matches a lane, or lanes exist
// but none is chosen. An unnamed lane falls back to the name of its controller.
juce::String laneButtonText (const std::vector<CCAutomationLane>& lanes, int id)
{
    juce::String name;
    if (lanes.empty ())
        name = "(no lanes)";
    else if (const auto* lane = findLane (lanes, id))
        name = lane->name.isNotEmpty () ? lane->name : ccControllerName (lane->cc);
    else
        name = "(none)";
    // The escaped bytes go through CharPointer_UTF8 because juce::String expects plain ASCII from
    // a bare character pointer.
    return "CC Lane: " + name + "  " + juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xbe"));
}

// The width a note is drawn with while its own lineW is negative; the slider knob and the switch
// from "Global" to "Custom" both start from it.
float globalNoteWidth (const RollView& view)
{
    return view.curveThickness;
}
} // namespace

// Kinds without a case, among them 0 for a fixed width and 1 for velocity, return false, so no
// hint is shown for them.
bool widthHasNothingToFollow (const NoteData& note, const std::vector<CCAutomationLane>& lanes)
{
    switch (note.wSrc)
    {
        // A note with no points and a note whose points all sit at exactly 0.0 count alike as not
        // bending, since none_of is true for an empty list.
        case 3:
            return std::none_of (note.PP.begin (), note.PP.end (), [] (const PitchPoint& p) { return p.p != 0.0; });
        // For this and the next two sources both parts matter: the flag must be set and the curve
        // must hold points. Points left behind with the flag off still count as nothing to follow.
        case 4:
            return ! note.prEd || note.PressP.empty ();
        case 5:
            return ! note.slEd || note.SlideP.empty ();
        case 6:
            return ! note.paEd || note.PanP.empty ();
        case 7:
        {
            // A lane that was never chosen, one that no longer exists and one that has no points
            // all give the same answer.
            const auto* lane = findLane (lanes, note.wCC);
            return lane == nullptr || lane->CCP.empty ();
        }
        default:
            return false;
    }
}

//==================================================================== painting

float NoteDesignPanel::paintSavedList (juce::Graphics& g, float y, bool designs)
{
    // Row heights here are the larger of a scaled size and the font's height plus padding, so that
    // text still fits when the font grows faster than the scale. Use the same heights for drawing,
    // for hit rectangles and for advancing y, or the controls drift apart.
    const float s = currentUiScale ();
    const float thin = juce::jmax (0.8f, 0.8f * s);
    const auto accent = Theme::get ().accent ();
    const auto card = layout.card;
    const float left = card.getX () + 18.0f * s, cw = card.getWidth () - 36.0f * s;
    const auto bold12 = appBoldFont (12.0f), body = appFont (11.0f), small = appFont (10.0f),
               bold10 = appBoldFont (10.0f);
    const float section = juce::jmax (18.0f * s, bold12.getHeight () + 5.0f * s);
    const float compact = juce::jmax (20.0f * s, bold10.getHeight () + 6.0f * s);
    const float hintRow = juce::jmax (14.0f * s, small.getHeight () + 4.0f * s);

    const bool naming = designs ? design.designNamingDesign : design.designNamingGradient;
    g.setFont (bold12);
    g.setColour (accent);
    g.drawText (designs ? "SAVED DESIGNS" : "SAVED GRADIENTS", juce::Rectangle<float> (left, y, cw, section),
                juce::Justification::centredLeft, false);
    // The button is centred in the header row and ends at the right edge of the content. Its
    // rectangle is recorded whether or not a name is being typed, because a second press on it
    // closes the entry.
    const juce::Rectangle<float> save (left + cw - 64.0f * s, y + (section - compact) / 2.0f, 64.0f * s, compact);
    paintPill (g, save, "+ Save", naming, bold10);
    (designs ? layout.saveDesignButton : layout.saveGradientButton) = save;
    y += section + 6.0f * s;

    // The OK rectangle is recorded only in this branch. While no name is being typed it stays
    // empty, and an empty rectangle contains no point.
    if (naming)
    {
        const float h = compact + 4.0f * s;
        const juce::Rectangle<float> box (left, y, cw - 48.0f * s, h);
        g.setColour (juce::Colour (0xff1e293b));
        g.fillRoundedRectangle (box, 3.0f * s);
        g.setColour (accent);
        g.drawRoundedRectangle (box, 3.0f * s, thin);
        const auto& typed = designs ? design.designDesignName : design.designGradientName;
        // With nothing typed, the box proposes a numbered name one above the list's size: with two
        // saved designs it shows "Design 3". The number is counted, not searched for, so after a
        // deletion it can repeat a name already in the list.
        const int count = designs ? (int) noteDesign.savedDesigns.size () : (int) noteDesign.savedExprGradients.size ();
        const auto shown =
            typed.isNotEmpty () ? typed : juce::String (designs ? "Design " : "Gradient ") + juce::String (count + 1);
        g.setFont (body);
        g.setColour (juce::Colours::white);
        g.drawText (shown + "_", box.reduced (6.0f * s, 0.0f), juce::Justification::centredLeft, true);
        const juce::Rectangle<float> ok (box.getRight () + 4.0f * s, y, 44.0f * s, h);
        paintPill (g, ok, "OK", true, bold10);
        (designs ? layout.saveDesignOk : layout.saveGradientOk) = ok;
        y += h + 6.0f * s;
    }

    const auto& designList = noteDesign.savedDesigns;
    const auto& gradientList = noteDesign.savedExprGradients;
    const size_t count = designs ? designList.size () : gradientList.size ();
    // The empty notice is left out while a name is being typed. The code then runs on through a
    // loop of no rows and only adds the closing gap.
    if (count == 0 && ! naming)
    {
        g.setFont (small);
        g.setColour (juce::Colour (0xff4a5568));
        g.drawText (designs ? "No saved designs yet" : "No saved gradients yet",
                    juce::Rectangle<float> (left, y, cw, hintRow), juce::Justification::centred, false);
        return y + hintRow + 6.0f * s;
    }
    const float rowH = designs ? juce::jmax (28.0f * s, bold12.getHeight () + 12.0f * s)
                               : juce::jmax (24.0f * s, small.getHeight () + 12.0f * s);
    const float gap = (designs ? 3.0f : 2.0f) * s, del = (designs ? 18.0f : 16.0f) * s;
    // Rows and delete boxes are appended in pairs, one pair per list entry, so index i in either
    // vector is index i in the saved list. pressContent relies on this; skipping an entry here
    // would make presses load or delete the wrong one.
    auto& rows = designs ? layout.savedDesignRows : layout.savedGradientRows;
    auto& deletes = designs ? layout.savedDesignDeletes : layout.savedGradientDeletes;
    for (size_t i = 0; i < count; ++i)
    {
        const juce::Rectangle<float> row (left, y, cw, rowH);
        const bool hot = hovered (row);
        bool selected = false;
        // Only the two end colours are compared, so saved designs that share both ends but differ
        // in their inner stops are highlighted together. Gradient rows are never marked as
        // selected.
        if (designs)
            selected = designList[i].colourA == design.designColourA && designList[i].colourB == design.designColourB;
        g.setColour (selected ? accent.withAlpha (0.15f) : juce::Colour (hot ? 0xff222a38 : 0xff1a2030));
        g.fillRoundedRectangle (row, 3.0f * s);
        g.setColour (selected ? accent.withAlpha (0.6f) : juce::Colour (hot ? 0xff3d4a5e : 0xff2a3345));
        g.drawRoundedRectangle (row, 3.0f * s, thin);

        juce::Rectangle<float> strip;
        juce::String name;
        if (designs)
        {
            const auto& d = designList[i];
            // The strip is a summary: a gradient design shows only its two end colours, without
            // the inner stops, and a solid one shows colour A.
            strip = {row.getX () + 4.0f * s, row.getY () + 5.0f * s, 36.0f * s, rowH - 10.0f * s};
            if (d.gradient)
                g.setGradientFill (juce::ColourGradient::horizontal (juce::Colour (d.colourA), strip.getX (),
                                                                     juce::Colour (d.colourB), strip.getRight ()));
            else
                g.setColour (juce::Colour (d.colourA));
            g.fillRoundedRectangle (strip, 2.0f * s);
            name = d.name;
        }
        else
        {
            const auto& stops = gradientList[i].stops;
            strip = {row.getX () + 4.0f * s, row.getY () + 4.0f * s, 0.4f * cw, rowH - 8.0f * s};
            // A saved gradient with fewer than two stops gets a neutral fill, because
            // horizontalStops would have no pair of ends to draw between.
            if (stops.size () >= 2)
                g.setGradientFill (horizontalStops (stops, strip));
            else
                g.setColour (juce::Colour (0xff64748b));
            g.fillRoundedRectangle (strip, 2.0f * s);
            name = gradientList[i].name;
        }
        // The delete box lies inside the row's own rectangle, so a point on it is inside both. The
        // press code must therefore test the delete boxes before the rows.
        const juce::Rectangle<float> remove (row.getRight () - 4.0f * s - del, row.getCentreY () - del / 2.0f, del,
                                             del);
        g.setFont (designs && selected ? bold12 : designs ? body : small);
        g.setColour (designs && selected ? accent : juce::Colour (0xffc0c8d8));
        // The name starts 10 units after the strip and stops 4 units before the delete box, which
        // is where the 14 in the width comes from. Longer names are cut with an ellipsis.
        g.drawText (name,
                    juce::Rectangle<float> (strip.getRight () + 10.0f * s, row.getY (),
                                            remove.getX () - strip.getRight () - 14.0f * s, rowH),
                    juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (hovered (remove) ? 0x80ef4444 : 0x44ef4444));
        g.fillRoundedRectangle (remove, 2.0f * s);
        g.setColour (juce::Colour (0xffef4444));
        g.setFont (bold10);
        g.drawText (juce::String (juce::CharPointer_UTF8 ("\xc3\x97")), remove, juce::Justification::centred, false);
        rows.push_back (row);
        deletes.push_back (remove);
        y += rowH + gap;
    }
    return y + 6.0f * s;
}

// The order of drawing is the order on screen: the expression controls when the target is coloured
// by expression, then the named pairs, the saved designs and, except for the Brush, the point
// colour.
float NoteDesignPanel::paintColourSections (juce::Graphics& g, float y)
{
    const float s = currentUiScale ();
    const float thin = juce::jmax (0.8f, 0.8f * s), line = juce::jmax (1.0f, s);
    const auto accent = Theme::get ().accent ();
    const auto card = layout.card;
    const float left = card.getX () + 18.0f * s, cw = card.getWidth () - 36.0f * s, right = left + cw;
    const auto bold12 = appBoldFont (12.0f), body = appFont (11.0f), small = appFont (10.0f),
               bold10 = appBoldFont (10.0f), bold9 = appBoldFont (9.0f);
    const float section = juce::jmax (18.0f * s, bold12.getHeight () + 5.0f * s);
    const float compact = juce::jmax (20.0f * s, bold10.getHeight () + 6.0f * s);
    const float hintRow = juce::jmax (14.0f * s, small.getHeight () + 4.0f * s);
    // Captures y by reference and draws at its present value without moving it, so that pills can
    // share the header's row. Each caller advances y itself.
    auto header = [&] (const juce::String& text)
    {
        g.setFont (bold12);
        g.setColour (accent);
        g.drawText (text, juce::Rectangle<float> (left, y, cw, section), juce::Justification::centredLeft, false);
    };
    // Unlike header, this one moves y past the line and the gap asked for.
    auto separator = [&] (float after)
    {
        g.setColour (juce::Colour (0xff334155));
        g.fillRect (left, y, cw, line);
        y += line + after;
    };

    const auto* target = targetNote ();
    // The target is dereferenced without a check of its own, so this branch relies on
    // targetColouredByExpression being true only when targetNote gives a note.
    if (targetColouredByExpression ())
    {
        const auto& note = *target;
        header ("COLOUR BY EXPRESSION");
        y += section + 6.0f * s;
        for (int i = 0; i < 6; ++i)
        {
            const juce::Rectangle<float> r (left + (float) i * cw / 6.0f, y, cw / 6.0f, compact + 4.0f * s);
            paintPill (g, r, colourSourceLabels[i], note.exprCol == sourceKinds[i], bold10, i == 0, i == 5);
            layout.exprSources[(size_t) i] = r;
        }
        y += compact + 4.0f * s + 6.0f * s;

        // The mapping pills and range boxes belong to the pitch source alone. For other sources
        // their rectangles stay empty, so pressContent cannot match them.
        if (note.exprCol == 3)
        {
            g.setFont (small);
            g.setColour (juce::Colour (0xff94a3b8));
            g.drawText ("Pitch mapping", juce::Rectangle<float> (left, y, cw, compact),
                        juce::Justification::centredLeft, false);
            layout.pitchRelative = {right - 124.0f * s, y, 62.0f * s, compact};
            layout.pitchGlobal = {right - 62.0f * s, y, 62.0f * s, compact};
            paintPill (g, layout.pitchRelative, "Relative", ! design.designPitchGlobal, bold10, true, false);
            paintPill (g, layout.pitchGlobal, "Global", design.designPitchGlobal, bold10, false, true);
            y += compact + 6.0f * s;
            // With "Relative" mapping the bounds and the unit pills are not drawn, and so cannot
            // be pressed either; the bounds themselves stay in the working design.
            if (design.designPitchGlobal)
            {
                g.setFont (small);
                g.setColour (juce::Colour (0xff94a3b8));
                const float labelW = small.getStringWidthFloat ("Range") + 8.0f * s;
                g.drawText ("Range", juce::Rectangle<float> (left, y, labelW, compact),
                            juce::Justification::centredLeft, false);
                float bx = left + labelW;
                // The bounds are held as pitches in both cases. The "Hz" choice changes only the
                // text, as a frequency worked out from the tuning reference in the view settings,
                // so switching units does not alter the range.
                auto rangeText = [&] (double pitch)
                {
                    if (design.designRangeInHz)
                        return frequencyLabel (pitch, ctx.calls.viewSettings ().getTuneSnap ().hz);
                    return ctx.view.naming.pitchLabel (pitch);
                };
                for (int i = 0; i < 2; ++i)
                {
                    const juce::Rectangle<float> box (bx, y, 66.0f * s, compact);
                    g.setColour (juce::Colour (0xff0a0e18));
                    g.fillRoundedRectangle (box, 3.0f * s);
                    g.setColour (juce::Colour (hovered (box) ? 0xff5b6b82 : 0xff475569));
                    g.drawRoundedRectangle (box, 3.0f * s, thin);
                    g.setColour (juce::Colour (0xffe2e8f0));
                    g.setFont (bold10);
                    g.drawText (rangeText (i == 0 ? design.designPitchLow : design.designPitchHigh), box,
                                juce::Justification::centred, true);
                    (i == 0 ? layout.rangeLow : layout.rangeHigh) = box;
                    bx = box.getRight () + 3.0f * s;
                }
                bx += 3.0f * s;
                layout.rangeNote = {bx, y, 34.0f * s, compact};
                layout.rangeHz = {bx + 34.0f * s, y, 34.0f * s, compact};
                paintPill (g, layout.rangeNote, "Note", ! design.designRangeInHz, bold10, true, false);
                paintPill (g, layout.rangeHz, "Hz", design.designRangeInHz, bold10, false, true);
                y += compact + 6.0f * s;
            }
        }
        // The lane button appears only for the CC source, and its text comes from the target's
        // lane even when the selected notes use others.
        if (note.exprCol == 7)
        {
            layout.exprLaneButton = {left, y, cw, compact + 2.0f * s};
            paintPill (g, layout.exprLaneButton, laneButtonText (ctx.view.lanes, note.exprCCLane), false, bold10);
            y += compact + 2.0f * s + 6.0f * s;
        }

        header ("GRADIENT PRESETS");
        y += section + 6.0f * s;
        const auto& presets = ctx.view.gradientPresets;
        const float tw = (cw - 9.0f * s) / 4.0f, th = compact + 4.0f * s;
        // Four tiles to a row with three gaps of 3 units between them, hence the 9 taken off the
        // width. Tile 5 lands in column 1 of row 1. One rectangle is recorded per preset, in
        // order, so the tile index is the preset index.
        for (size_t i = 0; i < presets.size (); ++i)
        {
            const juce::Rectangle<float> r (left + (float) (i % 4) * (tw + 3.0f * s),
                                            y + (float) (i / 4) * (th + 3.0f * s), tw, th);
            const auto& stops = presets[i].stops;
            if (stops.size () >= 2)
                g.setGradientFill (horizontalStops (stops, r));
            else
                g.setColour (juce::Colour (0xff64748b));
            g.fillRoundedRectangle (r, 3.0f * s);
            // Marks the preset by its index on the note; the stops themselves are not compared.
            const bool chosen = (int) i == note.exprGrad;
            g.setColour (chosen ? juce::Colours::white : juce::Colour (0x50ffffff));
            g.drawRoundedRectangle (r, 3.0f * s, chosen ? juce::jmax (1.5f, 1.5f * s) : thin);
            g.setFont (bold9);
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            // The name is drawn twice, dark and one pixel lower first, then light on top, so that
            // it can be read over pale and dark gradients alike.
            g.drawText (presets[i].name, r.translated (0.0f, 1.0f), juce::Justification::centred, true);
            g.setColour (juce::Colours::white.withAlpha (0.95f));
            g.drawText (presets[i].name, r, juce::Justification::centred, true);
            layout.presetGradientTiles.push_back (r);
        }
        // Rounds up to whole rows: 6 presets give (6 + 3) / 4 = 2 rows, 4 give 1, and none gives
        // 0, so an empty list takes no row height.
        const size_t rows = (presets.size () + 3) / 4;
        y += (float) rows * (th + 3.0f * s) + 6.0f * s;

        // These are the target's own stops or, if it has none, those of its preset, so the editor
        // has something to show before the gradient was ever edited.
        const auto stops = effectiveExprGradient ();
        if (! stops.empty ())
        {
            g.setFont (small);
            g.setColour (juce::Colour (0xff94a3b8));
            g.drawText ("Gradient editor", juce::Rectangle<float> (left, y, cw, compact),
                        juce::Justification::centredLeft, false);
            const juce::Rectangle<float> reset (right - 52.0f * s, y, 52.0f * s, compact);
            g.setColour (juce::Colour (hovered (reset) ? 0x80ef4444 : 0x44ef4444));
            g.fillRoundedRectangle (reset, 3.0f * s);
            g.setColour (juce::Colour (0xffef4444));
            g.drawRoundedRectangle (reset, 3.0f * s, thin);
            g.setFont (bold10);
            g.drawText ("Reset", reset, juce::Justification::centred, false);
            layout.exprReset = reset;
            y += compact + 4.0f * s;

            const juce::Rectangle<float> bar (left, y, cw, 22.0f * s);
            if (stops.size () >= 2)
                g.setGradientFill (horizontalStops (stops, bar));
            else
                g.setColour (juce::Colour (stops.front ().colour));
            g.fillRoundedRectangle (bar, 3.0f * s);
            g.setColour (juce::Colour (0xff334155));
            g.drawRoundedRectangle (bar, 3.0f * s, thin);
            layout.exprBar = bar;
            for (size_t i = 0; i < stops.size (); ++i)
            {
                // A marker sits at its stop's position along the bar: on a bar 200 wide, position
                // 0.25 lies 50 from the left edge. The pointer handlers divide by the same width
                // to turn a place back into a position.
                const float mx = bar.getX () + juce::jlimit (0.0f, 1.0f, stops[i].position) * bar.getWidth ();
                const float apex = bar.getBottom ();
                juce::Path tri;
                tri.addTriangle (mx, apex, mx - 7.0f * s, apex + 10.0f * s, mx + 7.0f * s, apex + 10.0f * s);
                g.setColour (juce::Colour (stops[i].colour));
                g.fillPath (tri);
                const bool selected = (int) i == design.designSelectedExprStop;
                g.setColour (selected ? juce::Colours::white : juce::Colour (0xff475569));
                g.strokePath (tri, juce::PathStrokeType (selected ? juce::jmax (1.5f, 1.5f * s) : thin));
                // The hit box is 2 units larger than the triangle on each side and so reaches
                // slightly into the bar above it; pressContent tests the markers before the bar
                // for that reason. Marker i must stay stop i.
                layout.exprStopMarkers.push_back (tri.getBounds ().expanded (2.0f));
            }
            y = bar.getBottom () + 10.0f * s + 4.0f * s;
            g.setFont (small);
            g.setColour (juce::Colour (0xff64748b));
            g.drawFittedText (
                "Click the bar to add a stop.  Right-click a stop to remove it.  Select a stop, then pick "
                "its colour above.",
                juce::Rectangle<float> (left, y, cw, 2.0f * hintRow).toNearestInt (), juce::Justification::topLeft, 2,
                1.0f);
            y += 2.0f * hintRow + 6.0f * s;
        }

        y = paintSavedList (g, y, false);
        separator (10.0f * s);
    }

    // The six named pairs.
    {
        // Three tiles to a row with two gaps of 4 units. At scale 1 and a content width of 308
        // each tile is 100 wide, and the columns start at 0, 104 and 208, ending exactly at 308.
        const float tw = (cw - 8.0f * s) / 3.0f, th = juce::jmax (34.0f * s, bold12.getHeight () + 16.0f * s);
        for (size_t i = 0; i < namedColourPairs.size (); ++i)
        {
            const auto& pair = namedColourPairs[i];
            const juce::Rectangle<float> r (left + (float) (i % 3) * (tw + 4.0f * s),
                                            y + (float) (i / 3) * (th + 4.0f * s), tw, th);
            // Compares both ends with the working design, so changing either colour in the picker
            // removes the mark. Inner stops play no part.
            const bool selected = design.designColourA == pair.a && design.designColourB == pair.b;
            const bool hot = hovered (r);
            g.setColour (selected ? accent.withAlpha (0.2f) : juce::Colour (hot ? 0xff222a38 : 0xff1a2030));
            g.fillRoundedRectangle (r, 3.0f * s);
            g.setColour (selected ? accent : juce::Colour (hot ? 0xff3d4a5e : 0xff2a3345));
            g.drawRoundedRectangle (r, 3.0f * s, selected ? juce::jmax (1.2f, 1.2f * s) : thin);
            g.setFont (selected ? bold12 : body);
            g.setColour (selected ? accent : juce::Colour (0xffb0b8c8));
            g.drawText (pair.name, r.withTrimmedBottom (9.0f * s), juce::Justification::centred, false);
            const juce::Rectangle<float> strip (r.getX () + 3.0f * s, r.getBottom () - 9.0f * s,
                                                r.getWidth () - 6.0f * s, 6.0f * s);
            g.setGradientFill (juce::ColourGradient::horizontal (juce::Colour (pair.a), strip.getX (),
                                                                 juce::Colour (pair.b), strip.getRight ()));
            g.fillRoundedRectangle (strip, 2.0f * s);
            layout.presetTiles[i] = r;
        }
        // The two rows are written out because namedColourPairs has a fixed size of six; more
        // pairs would need this height and the layout array changed as well.
        y += 2.0f * (th + 4.0f * s) + 6.0f * s;
    }

    y = paintSavedList (g, y, true);

    if (! design.designForBrush)
    {
        separator (8.0f * s);
        header ("POINT COLOUR");
        // True only with a target present; the read of target->ptCol in the swatch loop depends on
        // that.
        const bool custom = target != nullptr && target->hasPointColour;
        // The pills share the header's row, so their height is held to the smaller of the two and
        // they are then centred in it.
        const float ph = juce::jmin (section, compact);
        layout.pointAuto = {right - 116.0f * s, y + (section - ph) / 2.0f, 58.0f * s, ph};
        layout.pointCustom = {right - 58.0f * s, y + (section - ph) / 2.0f, 58.0f * s, ph};
        paintPill (g, layout.pointAuto, "Auto", ! custom, bold10, true, false);
        paintPill (g, layout.pointCustom, "Custom", custom, bold10, false, true);
        y += section + 6.0f * s;
        if (custom)
        {
            // Eight equal cells, one for each entry of pointColours. The swatch is 2 units
            // narrower than its cell on both sides, so a press in the gap between two swatches
            // hits neither.
            const float sw = cw / 8.0f;
            for (size_t i = 0; i < pointColours.size (); ++i)
            {
                const juce::Rectangle<float> r (left + (float) i * sw + 2.0f * s, y, sw - 4.0f * s, 24.0f * s);
                g.setColour (juce::Colour (pointColours[i]));
                g.fillRoundedRectangle (r, 3.0f * s);
                const bool selected = target->ptCol == pointColours[i];
                g.setColour (selected ? juce::Colours::white : juce::Colour (0x40ffffff));
                g.drawRoundedRectangle (r, 3.0f * s, selected ? juce::jmax (1.5f, 1.5f * s) : thin);
                layout.pointSwatches[i] = r;
            }
            y += 24.0f * s + 6.0f * s;
        }
        else
        {
            g.setFont (small);
            g.setColour (juce::Colour (0xff64748b));
            g.drawText ("Pitch points use the selection colour.", juce::Rectangle<float> (left, y, cw, hintRow),
                        juce::Justification::centredLeft, false);
            y += hintRow + 6.0f * s;
        }
    }
    return y;
}

// Reads its values from the target note, not from the working design, because these controls write
// the notes at once. Selected notes with other values are not shown, though an edit reaches them
// too.
float NoteDesignPanel::paintShapeSections (juce::Graphics& g, float y)
{
    const float s = currentUiScale ();
    const float line = juce::jmax (1.0f, s);
    const auto accent = Theme::get ().accent ();
    const auto card = layout.card;
    const float left = card.getX () + 18.0f * s, cw = card.getWidth () - 36.0f * s, right = left + cw;
    const auto bold12 = appBoldFont (12.0f), small = appFont (10.0f), bold10 = appBoldFont (10.0f);
    const float section = juce::jmax (18.0f * s, bold12.getHeight () + 5.0f * s);
    const float compact = juce::jmax (20.0f * s, bold10.getHeight () + 6.0f * s);
    const float hintRow = juce::jmax (14.0f * s, small.getHeight () + 4.0f * s);
    const float knob = juce::jmax (7.0f * s, 0.6f * small.getHeight ());
    // Stands in when there is no target, so that the sections can be drawn from a note's default
    // values without a null check at every read.
    const NoteData fallback;
    const auto* found = targetNote ();
    const auto& note = found != nullptr ? *found : fallback;

    // LINE THICKNESS.
    g.setFont (bold12);
    g.setColour (accent);
    g.drawText ("LINE THICKNESS", juce::Rectangle<float> (left, y, cw, section), juce::Justification::centredLeft,
                false);
    // A negative lineW means the note has no width of its own and follows the global one; zero and
    // above is its own width.
    const juce::String value = note.lineW >= 0.0f ? thicknessLabel (note.lineW) : juce::String ("Global");
    g.drawText (value, juce::Rectangle<float> (left, y, cw, section), juce::Justification::centredRight, false);
    y += section + 6.0f * s;

    const float shown = note.lineW >= 0.0f ? note.lineW : globalNoteWidth (ctx.view);
    // The inverse of the curve in setThicknessAt, and the two must change together or the knob
    // jumps when pressed. A width of 0.515 gives (0.515 - 0.02) / 1.98 = 0.25, whose root 0.5 puts
    // the knob in the middle. The inner limit keeps a width below 0.02 from reaching the square
    // root as a negative number.
    const float t = juce::jlimit (0.0f, 1.0f, std::sqrt (juce::jmax (0.0f, (shown - 0.02f) / 1.98f)));
    const float trackH = juce::jmax (4.0f, 4.0f * s);
    const float rowH = 2.0f * knob + 4.0f * s;
    // The track is shortened by the knob's radius at both ends, so that the knob stays within the
    // content's width at its extremes.
    const juce::Rectangle<float> track (left + knob, y + (rowH - trackH) / 2.0f, cw - 2.0f * knob, trackH);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1a2030), track.getY (),
                                                       juce::Colour (0xff0e1220), track.getBottom ()));
    g.fillRoundedRectangle (track, trackH / 2.0f);
    const float kx = track.getX () + t * track.getWidth ();
    // Scales each channel down and keeps the alpha: 100 becomes 83, since the fraction is dropped.
    auto darken = [] (juce::Colour c)
    {
        auto down = [] (juce::uint8 v) { return (juce::uint8) ((float) v * 0.8333333f); };
        return juce::Colour (down (c.getRed ()), down (c.getGreen ()), down (c.getBlue ()), c.getAlpha ());
    };
    g.setGradientFill (juce::ColourGradient::vertical (darken (accent), track.getY (), accent, track.getBottom ()));
    g.fillRoundedRectangle (track.withWidth (kx - track.getX ()), trackH / 2.0f);
    const juce::Rectangle<float> knobBox (kx - knob, track.getCentreY () - knob, 2.0f * knob, 2.0f * knob);
    {
        juce::Path disc;
        disc.addEllipse (knobBox);
        // JUCE masks the shadow's picture over the whole clip: keep the clip to the shadow.
        const juce::Graphics::ScopedSaveState state (g);
        // The margin of 4 scaled units plus 2 is wider than the shadow's blur, and the region is
        // moved down with the shadow's offset: at scale 2 the blur is 6 and the margin 10. It
        // still covers the disc, which is drawn under the same clip; the saved state ends with the
        // block and gives the full clip back.
        g.reduceClipRegion (knobBox.expanded (4.0f * s + 2.0f).translated (0.0f, juce::jmax (1.0f, s)).toNearestInt ());
        juce::DropShadow (juce::Colour (0x60000000), (int) juce::jmax (1.0f, 3.0f * s), {0, (int) juce::jmax (1.0f, s)})
            .drawForPath (g, disc);
        // Shrinks each channel's distance from 255, so light colours move little and white stays
        // white: 155 is 100 away, keeps 86 of that and becomes 169.
        auto lighten = [] (juce::Colour c)
        {
            auto up = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((float) (255 - v) * 0.8695652f)); };
            return juce::Colour (up (c.getRed ()), up (c.getGreen ()), up (c.getBlue ()), c.getAlpha ());
        };
        g.setGradientFill (
            juce::ColourGradient::vertical (lighten (accent), knobBox.getY (), darken (accent), knobBox.getBottom ()));
        g.fillPath (disc);
        // The cast picks the overload that takes alpha as a byte; the other one expects a fraction
        // from 0 to 1.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
        const float dot = juce::jmax (2.0f, 2.0f * s);
        g.fillEllipse (juce::Rectangle<float> (2.0f * dot, 2.0f * dot).withCentre (knobBox.getCentre ()));
    }
    layout.thicknessTrack = track;
    // The area that takes a press is the whole row, taller and wider than the track. Points beyond
    // the track's ends are clamped by setThicknessAt to the smallest and largest width.
    layout.thicknessHit = {left, y, cw, rowH};
    y += rowH + 6.0f * s;

    const bool followsGlobal = note.lineW < 0.0f;
    layout.thicknessGlobal = {right - 76.0f * s, y, 76.0f * s, compact};
    // The pill names the present state, not what a press would do; a press switches to the other
    // one.
    paintPill (g, layout.thicknessGlobal, followsGlobal ? "Global" : "Custom", followsGlobal, bold10);
    g.setFont (small);
    g.setColour (juce::Colour (0xff64748b));
    g.drawText (followsGlobal ? "Follows the global note width." : "This note keeps its own width.",
                juce::Rectangle<float> (left, y, cw - 84.0f * s, compact), juce::Justification::centredLeft, true);
    y += compact + 8.0f * s;

    // WIDTH.
    g.setColour (juce::Colour (0xff334155));
    g.fillRect (left, y, cw, line);
    y += line + 8.0f * s;
    g.setFont (bold12);
    g.setColour (accent);
    g.drawText ("WIDTH", juce::Rectangle<float> (left, y, cw, section), juce::Justification::centredLeft, false);
    const bool byExpression = note.wSrc != 0;
    const float ph = juce::jmin (section, compact);
    layout.widthFixed = {right - 150.0f * s, y + (section - ph) / 2.0f, 52.0f * s, ph};
    layout.widthByExpression = {right - 98.0f * s, y + (section - ph) / 2.0f, 98.0f * s, ph};
    paintPill (g, layout.widthFixed, "Fixed", ! byExpression, bold10, true, false);
    paintPill (g, layout.widthByExpression, "By expression", byExpression, bold10, false, true);
    y += section + 6.0f * s;

    g.setFont (small);
    // Returning here leaves the rectangles of the sources, lane, range and invert controls empty,
    // so none of them can be pressed while the width is fixed.
    if (! byExpression)
    {
        g.setColour (juce::Colour (0xff64748b));
        g.drawFittedText ("The note keeps its thickness. By expression: thicker or thinner with a value.",
                          juce::Rectangle<float> (left, y, cw, 2.0f * hintRow).toNearestInt (),
                          juce::Justification::topLeft, 2, 1.0f);
        return y + 2.0f * hintRow + 6.0f * s;
    }
    for (int i = 0; i < 6; ++i)
    {
        const juce::Rectangle<float> r (left + (float) i * cw / 6.0f, y, cw / 6.0f, compact + 4.0f * s);
        paintPill (g, r, widthSourceLabels[i], note.wSrc == sourceKinds[i], bold10, i == 0, i == 5);
        layout.widthSources[(size_t) i] = r;
    }
    y += compact + 4.0f * s + 6.0f * s;
    if (note.wSrc == 7)
    {
        layout.widthLaneButton = {left, y, cw, compact + 2.0f * s};
        paintPill (g, layout.widthLaneButton, laneButtonText (ctx.view.lanes, note.wCC), false, bold10);
        y += compact + 2.0f * s + 6.0f * s;
    }
    g.setFont (small);
    g.setColour (juce::Colour (0xff94a3b8));
    const float labelW = small.getStringWidthFloat ("Range") + 8.0f * s;
    g.drawText ("Range", juce::Rectangle<float> (left, y, labelW, compact), juce::Justification::centredLeft, false);
    // The order is the meaning of wRng: 0, 1 and 2. pressContent stores the index of the pressed
    // pill, so reordering the texts would change what existing notes show.
    const char* amounts[] = {"Full", "Half", "Subtle"};
    for (int i = 0; i < 3; ++i)
    {
        const juce::Rectangle<float> r (left + labelW + (float) i * 50.0f * s, y, 50.0f * s, compact);
        paintPill (g, r, amounts[i], note.wRng == i, bold10, i == 0, i == 2);
        layout.widthAmounts[(size_t) i] = r;
    }
    layout.widthInvert = {right - 56.0f * s, y, 56.0f * s, compact};
    paintPill (g, layout.widthInvert, "Invert", note.wInv, bold10);
    y += compact + 6.0f * s;

    if (found != nullptr && widthHasNothingToFollow (note, ctx.view.lanes))
    {
        const char* hint = note.wSrc == 3   ? "This note doesn't bend yet, so it keeps its thickness."
                           : note.wSrc == 7 ? "Pick a CC lane that has points."
                           : note.wSrc == 4 ? "Draw Pressure on this note to shape its width."
                           : note.wSrc == 5 ? "Draw Slide on this note to shape its width."
                                            : "Draw Pan on this note to shape its width.";
        g.setFont (small);
        g.setColour (juce::Colour (0xff64748b));
        g.drawText (hint, juce::Rectangle<float> (left, y, cw, hintRow), juce::Justification::centredLeft, true);
        y += hintRow + 6.0f * s;
    }
    return y;
}

//==================================================================== presses on the content

void NoteDesignPanel::setThicknessAt (float x)
{
    // Called for the press and for each later step of the drag. It asks editNotes for no undo
    // step, because the press has already taken one for the whole gesture.
    const auto track = layout.thicknessTrack;
    const float t = juce::jlimit (0.0f, 1.0f, (x - track.getX ()) / juce::jmax (1.0f, track.getWidth ()));
    // Squaring gives fine control over thin lines: the middle of the track is 0.02 + 1.98 * 0.25 =
    // 0.515, not the half-way width of 1.01. The ends give 0.02 and 2.0.
    const float width = 0.02f + 1.98f * t * t;
    editNotes (false, [width] (NoteSequence& s, const NoteData& n) { s.setNoteThickness (n.id, width); });
}

void NoteDesignPanel::dragExprStop (float x)
{
    // Works on a copy of the target's effective stops and writes the whole list to every affected
    // note. A note that followed a preset thereby gets stops of its own, and the selected notes
    // take over the target's gradient.
    auto stops = effectiveExprGradient ();
    // The selection may be -1, or may point past the end when the list became shorter, so it is
    // checked before it is used as an index.
    if (design.designSelectedExprStop < 0 || design.designSelectedExprStop >= (int) stops.size ()
        || layout.exprBar.isEmpty ())
        return;
    const auto bar = layout.exprBar;
    auto& dragged = stops[(size_t) design.designSelectedExprStop];
    dragged.position = juce::jlimit (0.0f, 1.0f, (x - bar.getX ()) / juce::jmax (1.0f, bar.getWidth ()));
    // Past a neighbour the stops are sorted again and the dragged one stays selected.
    const auto moved = dragged;
    // After the sort, the reference taken above names a slot that may hold another stop, hence the
    // copy. With stops at 0.2, 0.5 and 0.8, dragging the middle one to 0.9 gives 0.2, 0.8, 0.9,
    // and the selection must move from 1 to 2.
    std::stable_sort (stops.begin (), stops.end (),
                      [] (const ColourStop& a, const ColourStop& b) { return a.position < b.position; });
    // The stop is found again by position and colour together, as a neighbour may sit at the same
    // place. If two stops agree in both, the first one is taken.
    for (size_t i = 0; i < stops.size (); ++i)
        if (std::abs (stops[i].position - moved.position) <= 0.001f && stops[i].colour == moved.colour)
        {
            design.designSelectedExprStop = (int) i;
            break;
        }
    // The first step of a drag takes its undo step; a press that does not move takes none.
    editNotes (! pickerPressed, [&stops] (NoteSequence& s, const NoteData& n) { s.setNoteDesignVector (n.id, stops); });
    // Later steps of the drag now find the flag set and ask for no further undo step.
    pickerPressed = true;
}

void NoteDesignPanel::dragFillStop (float x)
{
    auto& inner = design.designMiddleStops;
    const int i = design.designSelectedStop;
    if (i < 0 || i >= (int) inner.size () || layout.stopBar.isEmpty ())
        return;
    // Held 0.01 inside its neighbours and off the ends, so the stops keep their order.
    const float lo = i > 0 ? inner[(size_t) i - 1].position + 0.01f : 0.01f;
    // With neighbours at 0.3 and 0.6 the stop can move from 0.31 to 0.59. The first and last inner
    // stops are held by 0.01 and 0.99, because the design's two end colours lie outside this list.
    const float hi = i + 1 < (int) inner.size () ? inner[(size_t) i + 1].position - 0.01f : 0.99f;
    // Neighbours less than 0.02 apart leave no room: at 0.50 and 0.51 the limits would be 0.51 and
    // 0.50. jlimit needs its lower limit not to exceed the upper one, so the stop stays where it
    // is.
    if (lo > hi)
        return;
    const auto bar = layout.stopBar;
    leaveDefaultDesign ();
    inner[(size_t) i].position = juce::jlimit (lo, hi, (x - bar.getX ()) / juce::jmax (1.0f, bar.getWidth ()));
    // Only the working design has changed; this method writes no note and asks for no undo step of
    // its own.
    ctx.surface.repaint ();
}

void NoteDesignPanel::showLaneMenu (bool forWidth, juce::Rectangle<float> anchor)
{
    const auto& lanes = ctx.view.lanes;
    const auto* target = targetNote ();
    const int current = target == nullptr ? -1 : forWidth ? target->wCC : target->exprCCLane;
    juce::PopupMenu menu;
    // A disabled entry explains why the menu has nothing to choose.
    if (lanes.empty ())
        menu.addItem (-1, "(No CC lanes)", false);
    // Item ids are lane ids plus one, because a menu result of 0 means it was dismissed. Lane 0 is
    // therefore item 1, and the callback takes the one off again.
    for (const auto& lane : lanes)
        menu.addItem (lane.id + 1, lane.name.isNotEmpty () ? lane.name : ccControllerName (lane.cc), true,
                      lane.id == current);
    // The menu answers later, when the roll or the card may be gone. The component pointer covers
    // the surface and the weak pointer covers this panel; both are checked before any member is
    // touched.
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    auto stillAlive = std::weak_ptr<bool> (alive);
    menu.showMenuAsync (juce::PopupMenu::Options ()
                            .withTargetComponent (&ctx.surface)
                            .withTargetScreenArea (ctx.surface.localAreaToGlobal (anchor.toNearestInt ())),
                        [this, safe, stillAlive, forWidth] (int result)
                        {
                            const auto alivePtr = stillAlive.lock ();
                            if (safe != nullptr && alivePtr != nullptr && *alivePtr && result > 0)
                                chooseLane (forWidth, result - 1);
                        });
}

void NoteDesignPanel::chooseLane (bool forWidth, int laneId)
{
    // The menu can outlive the card's being open, so a choice that arrives after it was closed
    // changes nothing.
    if (! open)
        return;
    leaveDefaultDesign ();
    // Choosing a lane for the width also switches the source to 7, while each note keeps its own
    // range and inversion, the range being forced into 0 to 2. For the colour only the lane is
    // written.
    if (forWidth)
        editNotes (true, [=] (NoteSequence& s, const NoteData& n)
                   { s.setNoteExpressionWidth (n.id, 7, laneId, juce::jlimit (0, 2, n.wRng), n.wInv); });
    else
        editNotes (true, [=] (NoteSequence& s, const NoteData& n) { s.setNoteExpressionCcLane (n.id, laneId); });
    calls.previewNoteDesign ();
}

// Returns at the first control that contains the point, so the order of the tests decides where
// rectangles overlap. The result is true once a control took the press, even if it then changed
// nothing.
bool NoteDesignPanel::pressContent (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    const bool right = mods.isRightButtonDown ();
    const auto* target = targetNote ();
    const NoteData fallback;
    const auto& note = target != nullptr ? *target : fallback;
    // Called before each change to colours, widths or gradients. Naming, deleting saved entries,
    // selecting a stop and the pitch mapping leave the default design in use.
    auto editing = [this] { leaveDefaultDesign (); };
    auto hit = [&p] (const juce::Rectangle<float>& r) { return r.contains (p); };

    // Replaces the two end colours and loads the picker with whichever end is being edited, so the
    // next pick starts from the new colour. The inner stops and the gradient switch are left as
    // they are.
    for (size_t i = 0; i < layout.presetTiles.size (); ++i)
        if (hit (layout.presetTiles[i]))
        {
            editing ();
            design.designColourA = namedColourPairs[i].a;
            design.designColourB = namedColourPairs[i].b;
            design.setPickerColour (
                juce::Colour (design.designEditingEnd ? design.designColourB : design.designColourA));
            return true;
        }
    for (bool designs : {true, false})
    {
        auto& naming = designs ? design.designNamingDesign : design.designNamingGradient;
        if (hit (designs ? layout.saveDesignButton : layout.saveGradientButton))
        {
            // The same button opens and closes the entry, and the typed text is dropped both ways,
            // so an abandoned name does not come back.
            naming = ! naming;
            (designs ? design.designDesignName : design.designGradientName).clear ();
            return true;
        }
        if (hit (designs ? layout.saveDesignOk : layout.saveGradientOk))
        {
            finishNaming (designs, true);
            return true;
        }
    }
    // Tested before the rows, which contain these boxes; the other way round, a press on the cross
    // would load the design. The index is checked against the list because the rectangles date
    // from the last paint. Returning at once matters too: after the erase, later rectangles no
    // longer match their entries.
    for (size_t i = 0; i < layout.savedDesignDeletes.size (); ++i)
        if (hit (layout.savedDesignDeletes[i]) && i < noteDesign.savedDesigns.size ())
        {
            noteDesign.savedDesigns.erase (noteDesign.savedDesigns.begin () + (long) i);
            return true;
        }
    for (size_t i = 0; i < layout.savedDesignRows.size (); ++i)
        if (hit (layout.savedDesignRows[i]) && i < noteDesign.savedDesigns.size ())
        {
            editing ();
            const auto& d = noteDesign.savedDesigns[i];
            design.designColourA = d.colourA;
            design.designColourB = d.colourB;
            // The Brush takes only the two colours. For notes, the inner stops are always
            // replaced, so none from the previous design remain.
            if (! design.designForBrush)
            {
                design.designMiddleStops.clear ();
                design.designSelectedStop = -1;
                // The saved list includes both ends, and the working design holds only what lies
                // between them: five saved stops give three inner ones. With two or fewer there is
                // nothing between, and the list stays cleared.
                if (d.stops.size () > 2)
                    design.designMiddleStops.assign (d.stops.begin () + 1, d.stops.end () - 1);
                // A solid design leaves the switch alone; only a gradient turns it on.
                if (d.gradient)
                    design.designGradient = true;
            }
            design.setPickerColour (
                juce::Colour (design.designEditingEnd ? design.designColourB : design.designColourA));
            return true;
        }
    if (hit (layout.thicknessHit))
    {
        editing ();
        // The notes' own designs go back before the snapshot is taken, so that an undo returns to
        // them and not to previewed colours. The snapshot is taken here, once, and the drag that
        // follows adds none.
        calls.restorePreviewedNoteDesigns ();
        ctx.edits.sequence ().pushUndoSnapshot ();
        dragging = Drag::thickness;
        setThicknessAt (p.x);
        return true;
    }
    if (hit (layout.thicknessGlobal))
    {
        editing ();
        // Going from global to own starts at the present global width, so the target does not
        // change its look at that moment. Going back writes -1, the mark for following the global
        // width. The target decides, and all affected notes get the same value.
        const float width = note.lineW < 0.0f ? globalNoteWidth (ctx.view) : -1.0f;
        editNotes (true, [width] (NoteSequence& s, const NoteData& n) { s.setNoteThickness (n.id, width); });
        return true;
    }
    if (hit (layout.pointAuto) || hit (layout.pointCustom))
    {
        editing ();
        const bool custom = hit (layout.pointCustom);
        editNotes (true,
                   [custom] (NoteSequence& s, const NoteData& n)
                   {
                       // Custom begins with one fixed colour, and pressing it again returns to
                       // that colour whatever swatch was chosen since.
                       if (custom)
                           s.setNotePointColour (n.id, 0xfffbbf24);
                       else
                           s.clearNotePointColour (n.id);
                   });
        return true;
    }
    for (size_t i = 0; i < layout.pointSwatches.size (); ++i)
        if (hit (layout.pointSwatches[i]))
        {
            editing ();
            const auto colour = pointColours[i];
            editNotes (true, [colour] (NoteSequence& s, const NoteData& n) { s.setNotePointColour (n.id, colour); });
            return true;
        }

    // Width by expression.
    auto widthEdit = [&] (std::function<void (NoteData&)> change)
    {
        editing ();
        // Brings the lane list up to date first, because the default lane is taken from it on the
        // next line.
        ctx.edits.syncLanesFromModel ();
        const int firstLane = ctx.view.lanes.empty () ? -1 : ctx.view.lanes.front ().id;
        editNotes (true,
                   [change, firstLane] (NoteSequence& s, const NoteData& n)
                   {
                       auto w = n;
                       change (w);
                       // A note switched to the CC source without a lane gets the first one, and a
                       // lane already chosen is kept. With no lanes at all the value stays -1.
                       if (w.wSrc == 7 && w.wCC < 0)
                           w.wCC = firstLane;
                       s.setNoteExpressionWidth (n.id, w.wSrc, w.wCC, w.wRng, w.wInv);
                   });
        return true;
    };
    if (hit (layout.widthFixed))
        return widthEdit ([] (NoteData& n) { n.wSrc = 0; });
    // Only notes with a fixed width are given a source. In a selection with sources 0 and 4, the
    // first becomes 1 and the second stays 4.
    if (hit (layout.widthByExpression))
        return widthEdit (
            [] (NoteData& n)
            {
                if (n.wSrc == 0)
                    n.wSrc = 1;
            });
    if (hit (layout.widthInvert))
    {
        // Worked out once from the target, so mixed notes all end up alike and are not each
        // flipped.
        const bool invert = ! note.wInv;
        return widthEdit ([invert] (NoteData& n) { n.wInv = invert; });
    }
    for (int i = 0; i < 6; ++i)
        if (hit (layout.widthSources[(size_t) i]))
        {
            const int kind = sourceKinds[i];
            return widthEdit ([kind] (NoteData& n) { n.wSrc = kind; });
        }
    for (int i = 0; i < 3; ++i)
        if (hit (layout.widthAmounts[(size_t) i]))
            return widthEdit ([i] (NoteData& n) { n.wRng = i; });
    if (hit (layout.widthLaneButton) || hit (layout.exprLaneButton))
    {
        showLaneMenu (hit (layout.widthLaneButton),
                      hit (layout.widthLaneButton) ? layout.widthLaneButton : layout.exprLaneButton);
        return true;
    }

    // Colour by expression.
    for (int i = 0; i < 6; ++i)
        if (hit (layout.exprSources[(size_t) i]))
        {
            editing ();
            const int kind = sourceKinds[i];
            // The source is the same for all affected notes, but each keeps its own preset index.
            editNotes (true, [kind] (NoteSequence& s, const NoteData& n)
                       { s.setNoteExpressionColour (n.id, kind, n.exprGrad); });
            return true;
        }
    // The mapping and the unit below are view state, not note data: they go to
    // storePitchColourRange and take no undo step.
    if (hit (layout.pitchRelative) || hit (layout.pitchGlobal))
    {
        design.designPitchGlobal = hit (layout.pitchGlobal);
        storePitchColourRange ();
        return true;
    }
    if (hit (layout.rangeNote) || hit (layout.rangeHz))
    {
        design.designRangeInHz = hit (layout.rangeHz);
        storePitchColourRange ();
        return true;
    }
    if (hit (layout.rangeLow) || hit (layout.rangeHigh))
    {
        calls.openPitchRangeEditor (hit (layout.rangeLow) ? 0 : 1);
        return true;
    }
    const auto& presets = ctx.view.gradientPresets;
    for (size_t i = 0; i < layout.presetGradientTiles.size (); ++i)
        if (hit (layout.presetGradientTiles[i]) && i < presets.size ())
        {
            editing ();
            const auto stops = presets[i].stops;
            // The source is read from the target and written to every affected note, so choosing a
            // preset also brings the selected notes to the target's source. Reset, in contrast,
            // leaves each note its own.
            const int index = (int) i, kind = note.exprCol;
            editNotes (true,
                       [=] (NoteSequence& s, const NoteData& n)
                       {
                           s.setNoteDesignVector (n.id, stops);
                           s.setNoteExpressionColour (n.id, kind, index);
                       });
            // The selection is an index into the old stops and has no meaning for the new list.
            design.designSelectedExprStop = -1;
            return true;
        }
    if (hit (layout.exprReset))
    {
        editing ();
        // Each note keeps the source it is coloured by.
        editNotes (true,
                   [] (NoteSequence& s, const NoteData& n)
                   {
                       // An empty list means the note has no stops of its own, so
                       // effectiveExprGradient falls back to the preset, which the next call sets
                       // to the first one.
                       s.setNoteDesignVector (n.id, {});
                       s.setNoteExpressionColour (n.id, n.exprCol, 0);
                   });
        design.designSelectedExprStop = -1;
        return true;
    }
    // Tested before the bar, which the enlarged marker boxes overlap; otherwise a press near a
    // stop's tip would add a new stop instead of selecting it.
    for (size_t i = 0; i < layout.exprStopMarkers.size (); ++i)
        if (hit (layout.exprStopMarkers[i]))
        {
            auto stops = effectiveExprGradient ();
            if (i >= stops.size ())
                return true;
            if (right)
            {
                // At least two stops must remain, so the third can go but not the second. The
                // press counts as taken even when nothing is removed, and does not fall through to
                // the bar.
                if (stops.size () >= 3)
                {
                    editing ();
                    stops.erase (stops.begin () + (long) i);
                    editNotes (true,
                               [&stops] (NoteSequence& s, const NoteData& n) { s.setNoteDesignVector (n.id, stops); });
                    design.designSelectedExprStop = -1;
                }
                return true;
            }
            // Selecting writes nothing to the notes. It loads the stop's colour into the picker
            // and arms the drag, whose first movement takes the undo step.
            design.designSelectedExprStop = (int) i;
            design.setPickerColour (juce::Colour (stops[i].colour));
            dragging = Drag::exprStop;
            return true;
        }
    if (hit (layout.exprBar))
    {
        editing ();
        auto stops = effectiveExprGradient ();
        const auto bar = layout.exprBar;
        // The limits keep a new stop off the two ends of the bar, even for a press at its very
        // edge.
        const float t = juce::jlimit (0.01f, 0.99f, (p.x - bar.getX ()) / juce::jmax (1.0f, bar.getWidth ()));
        juce::uint32 colour = stops.empty () ? 0xffffffffu : stops.front ().colour;
        // Finds the pair of stops around the press and mixes their colours by distance: between
        // 0.2 and 0.6, a press at 0.3 takes a quarter of the second colour. Stops closer than
        // 0.001 use the first colour, which avoids dividing by almost zero. Before the first stop
        // its colour is used, after the last the last one's, and with no stops white.
        for (size_t i = 0; i + 1 < stops.size (); ++i)
            if (stops[i].position <= t && t <= stops[i + 1].position)
            {
                const float span = stops[i + 1].position - stops[i].position;
                const float weight = span < 0.001f ? 0.0f : (t - stops[i].position) / span;
                colour = juce::Colour (stops[i].colour)
                             .interpolatedWith (juce::Colour (stops[i + 1].colour), weight)
                             .getARGB ();
                break;
            }
        if (! stops.empty () && t > stops.back ().position)
            colour = stops.back ().colour;
        stops.push_back ({t, colour});
        std::stable_sort (stops.begin (), stops.end (),
                          [] (const ColourStop& a, const ColourStop& b) { return a.position < b.position; });
        // The list is captured by reference, which relies on editNotes running the change before
        // it returns; a deferred change would need a copy.
        editNotes (true, [&stops] (NoteSequence& s, const NoteData& n) { s.setNoteDesignVector (n.id, stops); });
        design.designSelectedExprStop = -1;
        // Selects the new stop by its position after sorting. If another stop lies within 0.001 of
        // it, the earlier of the two is selected. No drag is started, so moving the stop takes a
        // new press on its marker.
        for (size_t i = 0; i < stops.size (); ++i)
            if (std::abs (stops[i].position - t) <= 0.001f)
            {
                design.designSelectedExprStop = (int) i;
                break;
            }
        return true;
    }
    // As with the saved designs, the delete boxes come before the rows that contain them, and the
    // method returns before the outdated rectangles could be used again.
    for (size_t i = 0; i < layout.savedGradientDeletes.size (); ++i)
        if (hit (layout.savedGradientDeletes[i]) && i < noteDesign.savedExprGradients.size ())
        {
            noteDesign.savedExprGradients.erase (noteDesign.savedExprGradients.begin () + (long) i);
            return true;
        }
    for (size_t i = 0; i < layout.savedGradientRows.size (); ++i)
        if (hit (layout.savedGradientRows[i]) && i < noteDesign.savedExprGradients.size ())
        {
            editing ();
            const auto stops = noteDesign.savedExprGradients[i].stops;
            // Writes the saved stops as each note's own; neither the source nor the preset index
            // is passed on.
            editNotes (true, [&stops] (NoteSequence& s, const NoteData& n) { s.setNoteDesignVector (n.id, stops); });
            design.designSelectedExprStop = -1;
            return true;
        }
    // The point lay on none of the controls painted in the content.
    return false;
}

} // namespace quirkstave
