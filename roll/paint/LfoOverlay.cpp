/*
 * Paints link icons beside notes whose sgrp is at least 1, and amber brackets above note stretches
 * that no LFO covers. The entry point empties painted.lfoGenesisBrackets, and each bracket drawn
 * appends its note, point indices and hit rectangle, so the list mirrors what the last pass put on
 * screen. The stretches come from the selected segments or, without any, from the focused note.
 * Icons and brackets settle the held background before their first stroke, since rows written
 * later would cover them.
 */
#include "model/CurveMath.h"
#include "roll/paint/RollPainter.h"

#include <cmath>

namespace quirkstave
{

void RollPainter::drawLfoOverlay (juce::Graphics& g)
{
    painted.lfoGenesisBrackets.clear ();
    if (geometry.pixelsPerBeat () >= 8.0f)
        drawLinkIcons (g);
    juce::Graphics::ScopedSaveState state (g);
    clipToRevealedBeats (g);
    drawLfoGenesisBrackets (g);
    // Stand-in: the LFO's band, speed panel, buttons and handles wait for the LFO geometry of the
    // pointer gestures, which places them and reads their rectangles.
}

void RollPainter::drawLinkIcons (juce::Graphics& g)
{
    const auto& icon = view.toolIcons.linkIcon;
    if (icon.isEmpty ())
        return;
    const auto& geo = geometry;
    const float keys = (float) geo.keysWidth, width = (float) getWidth (), header = (float) geo.headerHeight;
    const bool fading = revealMode && isPlaying.load () && view.displayedPlayheadBeat () >= 0.0;
    bool settled = false;
    for (const auto& note : notes)
    {
        if (note.sgrp < 1 || note.ghosted)
            continue;
        const double base = note.exactPitch ();
        float y = geo.pitchToY (base) + geo.pixelsPerRow () / 2.0f;
        if (! note.PP.empty ())
            y += geo.pitchOffsetToDeltaY (base, note.PP.front ().p);
        // A 14 pixel box that ends 7 pixels left of the note's start; an icon that would cross the
        // keys, the header or the right edge is left out whole.
        const juce::Rectangle<float> r (geo.beatToX (note.start) - 21.0f, y - 7.0f, 14.0f, 14.0f);
        if (r.getX () < keys || r.getRight () > width || r.getY () < header)
            continue;
        float a = 1.0f;
        if (fading)
        {
            // Fades in over 0.35 beats once the playhead passes the note's start: 0.14 beats past
            // gives 0.4. Before the start the value clamps to 0 and the icon is skipped.
            a = (float) juce::jlimit (0.0, 1.0, (view.displayedPlayheadBeat () - note.start) / 0.35);
            if (a <= 0.001f)
                continue;
        }
        if (! std::exchange (settled, true))
            settleBackground ();
        auto stroke = [&] (juce::Rectangle<float> b, juce::Colour colour)
        {
            auto path = icon;
            // Path units 0 to 24 span the box, so 14 pixels give k = 0.58 and a stroke about 1.2
            // pixels wide.
            const float m = juce::jmin (b.getWidth (), b.getHeight ()), k = m / 24.0f;
            path.applyTransform (
                juce::AffineTransform (k, 0.0f, b.getCentreX () - m * 0.5f, 0.0f, k, b.getCentreY () - m * 0.5f));
            g.setColour (colour);
            g.strokePath (path,
                          juce::PathStrokeType (2.0f * k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        };
        stroke (r.translated (0.6f, 0.9f), juce::Colours::black.withAlpha (0.45f * a));
        stroke (r, juce::Colours::white.withAlpha (0.75f * a));
    }
}

void RollPainter::drawLfoGenesisBrackets (juce::Graphics& g)
{
    const auto& lfo = view.lfo;
    // Returning here leaves the list empty, so no bracket can be hit either.
    if (! settings.showLfoGenesis || lfo.pendingBracketLfo >= 0 || lfo.activeNoteId >= 0 || view.lfoDialogShown
        || lfo.chopDialogOpen)
        return;
    auto find = [this] (int id) -> const NoteData*
    {
        for (const auto& n : notes)
            if (n.id == id)
                return &n;
        return nullptr;
    };
    if (! lfo.selectedSegments.empty ())
    {
        // The set is ordered by note id, then segment: runs of consecutive segments per note.
        auto it = lfo.selectedSegments.begin ();
        while (it != lfo.selectedSegments.end ())
        {
            const int id = it->first;
            const auto* note = find (id);
            int first = it->second, last = first;
            // Segment i lies between points i and i + 1, hence last + 1 as the end point. Segments
            // 2, 3 and 5 give the brackets 2 to 4 and 5 to 6. This loop also advances the outer
            // one.
            for (++it; it != lfo.selectedSegments.end () && it->first == id; ++it)
            {
                if (it->second == last + 1)
                {
                    last = it->second;
                    continue;
                }
                if (note != nullptr && ! note->ghosted)
                    drawLfoGenesisBracket (g, *note, first, last + 1);
                first = last = it->second;
            }
            if (note != nullptr && ! note->ghosted)
                drawLfoGenesisBracket (g, *note, first, last + 1);
        }
        return;
    }
    // A note without points gets a bracket over its whole length (e = -1), and one with two points
    // gets it between them. A single point gives an empty stretch, which draws nothing.
    if (focusedNoteId >= 0 && selectedNoteIds.size () < 2)
        if (const auto* note = find (focusedNoteId); note != nullptr && ! note->ghosted && note->PP.size () <= 2)
            drawLfoGenesisBracket (g, *note, 0, note->PP.empty () ? -1 : (int) note->PP.size () - 1);
}

void RollPainter::drawLfoGenesisBracket (juce::Graphics& g, const NoteData& note, int k, int e)
{
    const auto& points = note.PP;
    const double a = k >= 0 && k < (int) points.size () ? points[(size_t) k].t : 0.0;
    const double b = e >= 0 && e < (int) points.size () ? points[(size_t) e].t : 1.0;
    if (! (a < b))
        return;
    // Stretches that only touch do not count as overlapping: an LFO over 0.25 to 0.5 leaves 0.5 to
    // 0.75 free.
    for (const auto& l : note.LFO)
        if (b > l.t0 && a < l.t1)
            return;
    const auto& geo = geometry;
    const float rowHeight = geo.pixelsPerRow ();
    const double base = note.exactPitch ();
    const float centre = geo.pitchToY (base) + rowHeight / 2.0f;
    float top = std::numeric_limits<float>::max ();
    for (int i = 0; i <= 16; ++i)
    {
        const double t = a + (b - a) * i / 16.0;
        top = juce::jmin (top, centre + geo.pitchOffsetToDeltaY (base, evaluatePitchCurve (points, t)));
    }
    float half, lift;
    if (points.empty ())
    {
        half = juce::jmax (rowHeight - 4.0f, 0.0f) / 2.0f;
        lift = juce::jlimit (10.0f, 18.0f, 0.3f * rowHeight);
    }
    else
    {
        const float w = note.lineW >= 0.0f ? note.lineW : 0.35f;
        half = juce::jmax (w, 0.3f) * rowHeight / 2.0f;
        lift = juce::jmax (0.35f * rowHeight, 9.0f);
    }
    // Stays at least 16 pixels above the curve's highest sample. Without points, a row of 20 gives
    // 8 + 10 = 18, while a row of 10 gives 3 + 10 and is raised to 16.
    const float y = top - juce::jmax (half + lift, 16.0f);
    const float noteX = geo.beatToX (note.start), noteW = geo.pixelsPerBeat () * (float) note.len;
    const float left = noteX + noteW * (float) a, right = noteX + noteW * (float) b;
    const float keys = (float) geo.keysWidth, width = (float) getWidth ();
    if (right - left < 14.0f || y < (float) geo.headerHeight || right < keys || left > width)
        return;
    // The list's size so far is the index this bracket is about to get, so skipped brackets take
    // no number and the drawing order must match the order used for hovering.
    const bool hovered = (int) painted.lfoGenesisBrackets.size () == view.lfo.hoveredGenesisBracket;
    painted.lfoGenesisBrackets.push_back ({note.id, k, e, {left, y - 4.0f, right - left, 8.0f}});

    settleBackground ();
    const float lx = juce::jmax (keys, left), rx = juce::jmin (width, right), E = hovered ? 2.2f : 1.4f;
    if (hovered)
    {
        g.setColour (juce::Colour (0x33fbbf24));
        g.drawLine (lx, y, rx, y, 6.0f);
    }
    g.setColour (juce::Colours::black.withAlpha (hovered ? 0.4f : 0.25f));
    g.drawLine (lx, y + 1.0f, rx, y + 1.0f, E);
    g.setColour (juce::Colour (0xfffbbf24).withAlpha (hovered ? 0.95f : 0.4f));
    g.drawLine (lx, y, rx, y, E);
    g.drawLine (lx + E / 2.0f, y, lx + E / 2.0f, y + 5.0f, E);
    g.drawLine (rx - E / 2.0f, y, rx - E / 2.0f, y + 5.0f, E);
}

} // namespace quirkstave
