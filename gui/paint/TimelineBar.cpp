/*
 * Paints the timeline bar at the bottom of the header, along with the washes and lines that hang
 * from it over the note area. Layers go down in a fixed order, from the ruler through the play
 * start, loop range and time selection to the trigger cues, so later ones cover earlier ones.
 * Shapes inside the bar are drawn at once, while rectangles reaching into the note area go through
 * a helper that may hold them. On the way it stores in the shared painted state the rectangles of
 * the loop flags, selection handles and buttons, empty where one is not shown.
 */
#include "appearance/Theme.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RulerPasses.h"

#include <cmath>

namespace quirkstave
{

void TimelineBarPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    // These refer to state that outlives the paint, so every path has to set or empty them, or a
    // rectangle from an earlier frame would remain.
    auto& loopFlags = painted.loopFlagRects;
    auto& loopDelete = painted.loopDeleteRect;
    const auto& geo = geometry;
    const auto& t = view.timeline;
    const float width = (float) getWidth (), height = (float) getHeight ();
    const float keys = (float) geo.keysWidth, header = (float) geo.headerHeight;
    // With a header of 60 and a row of 20 the bar runs from y 40 to 60. The examples below use
    // these numbers and a ui scale of 1.
    const float barHeight = (float) geo.headerTimelineRowHeight, barTop = header - barHeight;
    const float u = geo.uiScale;
    const auto& theme = Theme::get ();
    const auto accent = theme.accent ();
    const auto playhead = juce::Colour (view.playheadColour);
    const float playheadWidth = view.playheadWidth;
    // The bar's own rows are drawn into directly; what reaches down the note area is held with
    // the frame's rows while they wait for the notes.
    settleRowsOf (g, {0.0f, barTop, width, barHeight + 2.0f});
    auto fill = [&] (juce::Rectangle<float> r, juce::Colour c) { fillHeldOrNow (g, r, c); };
    // Cutting x to a whole number keeps the line in one pixel column: 100.7 fills 100 to 101. An
    // empty or reversed span draws nothing.
    auto vertical = [&] (float x, float top, float bottom, juce::Colour c)
    {
        if (top < bottom)
            fill ({(float) (int) x, top, 1.0f, bottom - top}, c);
    };

    // 1. The strip along the note area's top edge, and 2. the ruler's ticks on it.
    g.setColour (theme.currentSkin ().rulerBackground ());
    g.fillRect (juce::Rectangle<float> (keys, header - 6.0f, width - keys, 6.0f));
    g.setColour (juce::Colour (0xff1e293b).withAlpha (0.6f));
    g.drawHorizontalLine ((int) (header - 6.0f), keys, width);
    for (const auto& tick : rulerTicks)
    {
        g.setColour (juce::Colour (tick.colour));
        g.fillRect (juce::Rectangle<float> (tick.x, tick.top, 1.0f, tick.bottom - tick.top));
    }

    // 3. The line of a drag audition.
    if (t.dragAuditionActive && t.dragAuditionX >= keys)
    {
        fill ({t.dragAuditionX - 0.75f, header, 1.5f, height - header}, accent.withAlpha (0.7f));
    }

    // 4. Where playback starts.
    {
        const float x = geo.beatToX (view.playCursorBeat);
        if (x >= keys && x <= width)
        {
            // Scales the marker with the playhead: widths 1, 2 and 3 give 0.85, 1 and 1.15. Its
            // tip stays on the header's lower edge at x.
            const float s = (playheadWidth - 1.0f) * 0.15f + 0.85f;
            juce::Path triangle;
            triangle.addTriangle (x - 4.0f * s, header - 7.0f * s, x + 4.0f * s, header - 7.0f * s, x, header);
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillPath (triangle, juce::AffineTransform::translation (1.0f, 1.0f));
            g.setColour (t.playStartDragging ? brighterBy (playhead, 0.3f) : playhead);
            g.fillPath (triangle);
            // Half the playhead's width but at least one pixel, centred on x.
            const float F = juce::jmax (1.0f, playheadWidth * 0.5f);
            fill ({x - F / 2.0f, header, F, height - header}, playhead.withAlpha (t.playStartDragging ? 0.3f : 0.1f));
        }
    }

    // 5. The loop range with its flags and delete button.
    const juce::Colour loopColour (0xffef4444);
    // Both stay 0 when the loop is off or its end is not after its start, which takes the same
    // branch as a range out of view.
    float x0 = 0.0f, x1 = 0.0f;
    if (view.loopRangeOn && view.loopRangeEnd > view.loopRangeStart)
    {
        // Clamped to the visible part. A range wholly left of the keys' edge gets x0 = keys and a
        // smaller x1, one past the right edge gets x1 = width and a larger x0, so x1 <= x0 catches
        // both.
        x0 = juce::jmax (keys, geo.beatToX (view.loopRangeStart));
        x1 = juce::jmin (width, geo.beatToX (view.loopRangeEnd));
    }
    if (x1 <= x0)
    {
        loopDelete = {};
        loopFlags = {};
    }
    else
    {
        g.setColour (loopColour.withAlpha (0.35f));
        g.fillRect (juce::Rectangle<float> (x0, barTop, x1 - x0, barHeight));
        fill ({x0, header, x1 - x0, height - header}, loopColour.withAlpha (0.06f));
        vertical (x0, barTop, height, loopColour.withAlpha (0.5f));
        vertical (x1, barTop, height, loopColour.withAlpha (0.5f));

        // In the example h is 11, so the flag runs from T = 48 to P = 59 with its point at M =
        // 53.5. A low bar shrinks it to the bar's height less 4.
        const float h = juce::jmin (barHeight - 4.0f, 11.0f * u), R = 7.0f * u;
        const float P = header - 1.0f, T = P - h, M = T + h / 2.0f;
        const double beats[2] = {view.loopRangeStart, view.loopRangeEnd};
        for (int i = 0; i < 2; ++i)
        {
            // Emptied first, so a flag skipped below leaves no rectangle.
            loopFlags[(size_t) i] = {};
            // Uses the unclamped position: an end scrolled out of view gets no flag, where x0 or
            // x1 would put one at the edge.
            const float x = geo.beatToX (beats[i]);
            if (x < keys || x > width)
                continue;
            // The start flag points left and the end flag right, so both lie outside the range.
            const float direction = i == 0 ? -1.0f : 1.0f;
            // Reaches to both sides of the line, whichever way the flag points: for x = 200 and R
            // = 7 it spans 190 to 210.
            loopFlags[(size_t) i] = {x - R - 3.0f, T - 2.0f, 2.0f * R + 6.0f, h + 4.0f};
            // During a drag the lit flag is the one away from the anchor, and hovering does not
            // count. With the anchor at beat 4, a range of 4 to 7 lights the end flag and one of 2
            // to 4 the start flag.
            const bool lit =
                t.loopFlagDragActive ? std::abs (beats[i] - t.loopFlagDragAnchor) > 1e-9 : t.hoveredLoopFlag == i;
            juce::Path flag;
            flag.addTriangle (x, T, x + direction * R, M, x, P);
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillPath (flag, juce::AffineTransform::translation (0.0f, 1.0f));
            g.setColour (juce::Colour (lit ? 0xfff87171 : 0xe0ef4444));
            g.fillPath (flag);
            g.setColour (juce::Colours::white.withAlpha (lit ? 0.7f : 0.4f));
            g.drawLine (x, T, x + direction * R, M, 1.0f);
        }

        const float w = juce::jmin (barHeight - 4.0f, 12.0f * u);
        // A button 12 wide needs more than 30 pixels of visible range, so it cannot fill a short
        // loop.
        if (x1 - x0 > 2.5f * w)
        {
            loopDelete = {x1 - w - 2.0f, barTop + 2.0f, w, w};
            // Tested against the rectangle just set, so the highlight matches where the button is
            // in this frame.
            const bool hovered = loopDelete.contains (view.mouse);
            // The cast picks the withAlpha that takes 0 to 255; the float one takes 0 to 1.
            g.setColour (loopColour.withAlpha ((juce::uint8) (hovered ? 0xff : 0xb0)));
            g.fillRoundedRectangle (loopDelete, 2.0f);
            const float d = 0.3f * w, x = loopDelete.getX (), y = loopDelete.getY ();
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (hovered ? 255 : 230)));
            g.drawLine (x + d, y + d, x + w - d, y + w - d, 1.4f);
            g.drawLine (x + d, y + w - d, x + w - d, y + d, 1.4f);
        }
        else
            loopDelete = {};
    }

    // The ruler's time selection: its band, an edge handle at each end and the clear button
    // inside the band's right end.
    {
        auto& clear = painted.timeSelectionClear;
        auto& handles = painted.timeSelectionHandles;
        // Emptied before any test, so a selection that is off or out of view leaves nothing
        // behind.
        clear = {};
        handles = {};
        const float xs = geo.beatToX (t.timeSelectionStart), xe = geo.beatToX (t.timeSelectionEnd);
        // The band is clamped to the view, while the handles below use xs and xe as they are and
        // are skipped when outside it.
        const float a = juce::jmax (keys, xs), b = juce::jmin (width, xe);
        if (t.timeSelection && b > a)
        {
            g.setColour (accent.withAlpha (0.28f));
            g.fillRect (juce::Rectangle<float> (a, barTop, b - a, barHeight));
            fill ({a, header, b - a, height - header}, accent.withAlpha (0.05f));
            const float half = 4.0f * u;
            const float edges[2] = {xs, xe};
            for (int i = 0; i < 2; ++i)
            {
                const float x = edges[i];
                if (x < keys || x > width)
                    continue;
                vertical (x, barTop, height, accent.withAlpha (0.6f));
                // The stored rectangle is 8 wide, but the handle is drawn reduced to 4, which
                // leaves 2 spare pixels on each side.
                handles[(size_t) i] = {x - half, barTop + 1.0f, 2.0f * half, barHeight - 2.0f};
                const bool lit = t.hoveredTimeSelectionHandle == i;
                g.setColour (accent.withAlpha (lit ? 1.0f : 0.75f));
                g.fillRoundedRectangle (handles[(size_t) i].reduced (half * 0.5f, 1.0f), 1.5f * u);
            }
            const float w = juce::jmin (barHeight - 4.0f, 12.0f * u);
            // The extra two halves allow for the handles: in the example the band must be wider
            // than 30 + 8 = 38.
            if (b - a > 2.5f * w + 2.0f * half)
            {
                // Set in by half a handle: for b = 300 the button spans 282 to 294, and the end
                // handle begins at 296.
                clear = {b - half - w - 2.0f, barTop + (barHeight - w) / 2.0f, w, w};
                const bool hovered = clear.contains (view.mouse);
                g.setColour (accent.darker (0.4f).withAlpha ((juce::uint8) (hovered ? 0xff : 0xc8)));
                g.fillRoundedRectangle (clear, 2.0f);
                const float d = 0.3f * w, x = clear.getX (), y = clear.getY ();
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (hovered ? 255 : 230)));
                g.drawLine (x + d, y + d, x + w - d, y + w - d, 1.4f);
                g.drawLine (x + d, y + w - d, x + w - d, y + d, 1.4f);
            }
        }
    }

    // 6. The trigger strip.
    if (! t.triggerPlayback)
        return;
    // Cues that do not come from the dialog are shown more faintly, without the disabled ones and
    // without a selection.
    const bool fromProcessor = ! t.cuesFromDialog;
    if (fromProcessor && t.cues.empty ())
        return;
    // -1 matches no cue index, so neither the range nor the larger diamond is drawn.
    const int sel = fromProcessor ? -1 : t.selectedCue;
    // The upper bound guards against a selection index past the end of the cue list.
    if (sel >= 0 && sel < (int) t.cues.size ())
    {
        const auto& cue = t.cues[(size_t) sel];
        const auto C = juce::Colour (cuePalette[paletteIndex (cue.colorIndex)]);
        const float c0 = juce::jmax (keys, geo.beatToX (cue.beat));
        // A cue with no end above beat 0 runs to the end of the loop or content.
        const double end = cue.endBeat > 0.0 ? cue.endBeat : t.loopOrContentLengthBeats;
        const float c1 = juce::jmin (width, geo.beatToX (end));
        if (c1 > c0)
        {
            g.setColour (C.withAlpha (0.18f));
            g.fillRect (juce::Rectangle<float> (c0, barTop, c1 - c0, barHeight));
            fill ({c0, header, c1 - c0, height - header}, C.withAlpha (0.04f));
            vertical (c0, barTop, height, C.withAlpha (0.6f));
            vertical (c1, barTop, height, C.withAlpha (0.6f));

            // The loop-back line needs a beat after the cue's own start, and the test below also
            // requires it to be strictly inside the view.
            if (cue.loopBack >= 0.0 && cue.loopBack > cue.beat)
            {
                const float x = geo.beatToX (cue.loopBack);
                if (keys < x && x < width)
                {
                    // Dashes of 4 with gaps of 4, starting at the bar's top. The last is cut at
                    // the component's lower edge.
                    for (float y = barTop; y < height; y += 8.0f)
                        vertical (x, y, juce::jmin (height, y + 4.0f), C.withAlpha (0.45f));
                    const float h = juce::jmin (barHeight - 4.0f, 11.0f * u);
                    // h is in scaled pixels, so dividing by u gives the size without the ui scale:
                    // (11 - 3) / 1 = 8, which is also the limit.
                    const auto font = fonts.get (RollFonts::appBold, juce::jmin (8.0f, (h - 3.0f) / u));
                    const auto text = juce::String (juce::CharPointer_UTF8 ("\xe2\x86\xa9"));
                    const float W = juce::jmax (font.getStringWidthFloat (text) + 6.0f * u, 14.0f * u);
                    const juce::Rectangle<float> pill (x - W / 2.0f, header - h - 1.0f, W, h);
                    g.setColour (C.withAlpha (0.6f));
                    g.fillRoundedRectangle (pill, 2.5f);
                    g.setColour (juce::Colours::black.withAlpha (0.85f));
                    g.setFont (font);
                    g.drawText (text, truncated (pill), juce::Justification::centred, true);
                }
            }

            const float h = juce::jmin (barHeight - 4.0f, 13.0f * u);
            const auto font = fonts.get (RollFonts::appBold, juce::jmin (9.0f, (h - 4.0f) / u));
            // Counted from 1, like the numbers above the diamonds.
            const auto name = cue.name.isNotEmpty () ? cue.name : "Trigger " + juce::String (sel + 1);
            const float W = font.getStringWidthFloat (name) + 8.0f * u;
            // Centred on the clamped range, so the name moves with the visible part: for c0 = 100,
            // c1 = 300 and W = 60 it spans 170 to 230.
            const juce::Rectangle<float> box ((c0 + c1) / 2.0f - W / 2.0f, barTop + 2.0f, W, h);
            g.setColour (C.withAlpha (0.7f));
            g.fillRoundedRectangle (box, 3.0f * u);
            g.setColour (juce::Colours::black.withAlpha (0.85f));
            g.setFont (font);
            g.drawText (name, truncated (box), juce::Justification::centred, true);
        }
    }

    // Drawn after the range so that the markers lie on top of it. Skipped cues still use up their
    // index, so the others keep their numbers.
    for (size_t i = 0; i < t.cues.size (); ++i)
    {
        const auto& cue = t.cues[i];
        if (fromProcessor && ! cue.enabled)
            continue;
        const float x = geo.beatToX (cue.beat);
        if (x < keys || x > width)
            continue;
        const bool selected = (int) i == sel;
        // Disabled cues, which get this far only from the dialog, are grey, and selecting one
        // makes it larger but not brighter.
        auto colour =
            cue.enabled ? juce::Colour (cuePalette[paletteIndex (cue.colorIndex)]) : juce::Colour (0xff475569);
        if (selected && cue.enabled)
            colour = brighterBy (colour, 0.3f);
        const float s = selected ? 7.0f : 5.0f, a = fromProcessor ? 0.35f : 1.0f;
        // The centre is set so that the lower tip ends one pixel above the header's edge: with s =
        // 5, H is 54 and the diamond spans 49 to 59.
        const float H = header - s - 1.0f;
        juce::Path diamond;
        diamond.startNewSubPath (x, H - s);
        diamond.lineTo (x - s, H);
        diamond.lineTo (x, H + s);
        diamond.lineTo (x + s, H);
        diamond.closeSubPath ();
        g.setColour (colour.withAlpha (0.9f * a));
        g.fillPath (diamond);
        g.setColour (darkerBy (colour, 0.3f).withAlpha (0.7f * a));
        g.strokePath (diamond, juce::PathStrokeType (0.8f));
        // The selected cue gets no dashes, as its range draws a solid line at its start.
        if (! selected)
        {
            for (float y = header; y < height; y += 10.0f)
                fill ({(float) (int) x, y, 1.0f, juce::jmin (height, y + 5.0f) - y},
                      colour.withAlpha (fromProcessor ? 0.07f : 0.15f));
        }
        // The number takes the room above the diamond, held between 8 and 10 units: 54 - 5 - 1 -
        // 40 = 8 in the example, which puts its top at the bar's top, y 40.
        const float h = juce::jmin (juce::jmax (H - s - 1.0f - barTop, 8.0f), 10.0f * u);
        const auto font = fonts.get (RollFonts::appBold, juce::jmin (8.0f, h / u));
        const auto number = juce::String ((int) i + 1);
        const float W = juce::jmax (font.getStringWidthFloat (number) + 6.0f, 12.0f);
        g.setColour (colour.withAlpha (a));
        g.setFont (font);
        g.drawText (number, juce::Rectangle<int> ((int) (x - W / 2.0f), (int) (H - s - h - 1.0f), (int) W, (int) h),
                    juce::Justification::centred, true);
    }
}

} // namespace quirkstave
