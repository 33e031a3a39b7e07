/*
 * Paints the playback cursor and the dashed lines that mark where playback started and stopped. A
 * stopped roll gets only the dashed lines; a playing one gets either a cursor for each sounding
 * song slot or a single playhead. The last playhead beat, the stop beat and the last playhead x
 * live on between frames, so what one frame draws depends on what earlier frames recorded.
 */
#include "appearance/Theme.h"
#include "gui/paint/OverlayPasses.h"
#include "gui/paint/PaintHelpers.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// The limit must come before the cast, since a value outside 0..255 would wrap in eight bits. An
// alpha of 0.15 becomes 38.
juce::Colour atAlpha (juce::Colour c, float a) noexcept
{
    return c.withAlpha ((juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, a) * 255.0f));
}
} // namespace

void PlaybackCursorPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& c = view.cursor;
    const auto& geo = geometry;
    const auto area = geo.noteArea ();
    const float height = (float) getHeight (), top = area.getY ();
    const int timelineBeats = geo.timelineBeats;
    const auto colour = juce::Colour (view.playheadColour);
    const float o = view.playheadWidth;
    const double bpb = view.timeGrid.counting.beatsPerBar ();
    settleBackground ();

    // Restores the clip on each of the returns below, so the panels cut out here stay drawable for
    // whatever paints next.
    juce::Graphics::ScopedSaveState state (g);
    for (const auto& panel : {view.gestures.stampPanelBounds, view.gestures.brushPanelBounds})
        if (panel.getWidth () > 0.0f && panel.getHeight () > 0.0f)
            g.excludeClipRegion (panel.toNearestInt ());

    auto inArea = [&] (float x) { return x >= area.getX () && x <= area.getRight (); };
    auto stopLine = [&] (double beat)
    {
        const float x = geo.beatToX (beat);
        const float dashes[] = {5.0f, 4.0f};
        g.setColour (colour.withAlpha ((juce::uint8) 76));
        g.drawDashedLine ({x, top, x, height}, dashes, 2, juce::jmax (0.75f * o, 1.0f));
    };
    auto hostStopLine = [&]
    {
        if (! settings.showStopLine3 || ! c.plugin || ! c.hostPlaying)
            return;
        // Shifts the host position so that beat 0 is the start bar: with four beats a bar and
        // start bar 3, host quarter note 10 becomes beat 2.
        const double hostBeat = c.hostQuarterNotes - bpb * (view.timeGrid.counting.startBar - 1.0);
        if (hostBeat >= 0.0 && hostBeat <= timelineBeats && inArea (geo.beatToX (hostBeat)))
            stopLine (hostBeat);
    };

    if (! isPlaying.load ())
    {
        hostStopLine ();
        if (! c.plugin)
        {
            // The first stopped frame after playing turns the last playhead beat into the stop
            // line. Resetting it to -1 makes this happen once, so later stopped frames keep the
            // same line.
            if (lastPlayheadBeat >= 0.0)
            {
                stopLineBeat = lastPlayheadBeat;
                lastPlayheadBeat = -1.0;
            }
            if (settings.showStopLine3 && stopLineBeat >= 0.0 && stopLineBeat <= timelineBeats
                && inArea (geo.beatToX (stopLineBeat)))
                stopLine (stopLineBeat);
        }
        // -1 means there is no playhead, which turns off the check that hides the start line
        // beneath it.
        drawStartLine (g, -1.0, o);
        return;
    }

    lastPlayheadBeat = view.playheadBeat.load ();
    stopLineBeat = -1.0;
    const double m = view.ledPlayheadBeat (lastPlayheadBeat);
    // In song mode a beat past the timeline is still useful, because each slot maps it to a beat
    // inside its own clip.
    if (m < 0.0 || (! c.song.on && m > timelineBeats))
        return;
    if (view.timeline.triggerPlayback)
        hostStopLine ();
    drawStartLine (g, m, o);

    const float opacity = view.playheadOpacity;
    if (c.song.on)
    {
        bool drawn = false;
        const double at = c.song.beat >= 0.0 ? c.song.beat : m;
        for (const auto& slot : c.song.slots)
        {
            const auto local = clipLocalBeat (slot, at, c.song.clipLoop);
            if (! local.has_value () || *local < 0.0 || *local > timelineBeats)
                continue;
            const auto C = juce::Colour (cuePalette[paletteIndex (slot.colorIndex)]);
            const float x = geo.beatToX (*local);
            g.setColour (atAlpha (C, 0.12f * opacity));
            g.fillRect (juce::Rectangle<float> (x - 1.5f * o, top, 3.0f * o, height - top));
            g.setColour (atAlpha (C, 0.7f * opacity));
            g.fillRect (juce::Rectangle<float> (x - 0.5f * o, top, o, height - top));
            drawPlayheadHead (g, x, C, 0.5f * o + 3.2f, 0.4f * o + 5.2f, 0.85f * opacity);
            drawn = true;
        }
        // Slot cursors replace the single playhead; it is drawn in song mode only if no slot was
        // visible and the trigger condition does not hold.
        if (drawn || (view.timeline.triggerPlayback && c.ownTransportFlag))
            return;
    }

    // Children over the playhead not yet known (a frame the roll did not start, the bench's):
    // the cursor is left out and its old strip painted again.
    if (view.occludersDirty)
    {
        if (lastPlayheadX >= 0)
        {
            // The strip reaches one half width to each side: x 200 with half width 12 repaints 188
            // to 212. Setting x to -1 then keeps the next such frame from asking again.
            const int hw = view.playheadHalfWidth;
            painted.playheadStripAgain = {lastPlayheadX - hw, 0, 2 * hw, getHeight ()};
            lastPlayheadX = -1;
        }
        return;
    }
    const float x = geo.beatToX (m);
    // A bench snapshot must not overwrite the x that a later strip repaint relies on.
    if (! view.paintingBenchSnapshot)
        lastPlayheadX = (int) x;
    // A faint band three times the line width goes down first, then the line itself on top: a
    // width of 2 gives 6 pixels of glow around 2.
    g.setColour (atAlpha (colour, 0.15f * opacity));
    g.fillRect (juce::Rectangle<float> (x - 1.5f * o, top, 3.0f * o, height - top));
    g.setColour (atAlpha (colour, 0.9f * opacity));
    g.fillRect (juce::Rectangle<float> (x - 0.5f * o, top, o, height - top));
    drawPlayheadHead (g, x, colour, 0.6f * o + 4.0f, 0.6f * o + 6.5f, opacity);
}

void PlaybackCursorPass::drawStartLine (juce::Graphics& g, double current, float o)
{
    const double start = view.cursor.playStartBeat;
    // A playhead within a millionth of a beat of the start hides this line, so the two are not
    // drawn on top of each other.
    if (! view.hostAttached || ! settings.showStartLine || start < 0.0 || start > geometry.timelineBeats
        || (current >= 0.0 && std::abs (start - current) <= 1e-6))
        return;
    const auto area = geometry.noteArea ();
    const float x = geometry.beatToX (start);
    if (x < area.getX () || x > area.getRight ())
        return;
    const float dashes[] = {3.0f, 5.0f};
    g.setColour (Theme::get ().accent ().withAlpha ((juce::uint8) 115));
    g.drawDashedLine ({x, area.getY (), x, (float) getHeight ()}, dashes, 2, juce::jmax (0.75f * o, 1.0f));
}

void PlaybackCursorPass::drawPlayheadHead (juce::Graphics& g, float x, juce::Colour colour, float hw, float h, float a)
{
    const float header = (float) geometry.headerHeight;
    const auto& c = view.cursor;
    if (c.playheadPicture != nullptr && c.playheadPicture->hasPicture ())
    {
        // The size setting is the longer side: at 24, an aspect of 2 gives 24 x 12 and 0.5 gives
        // 12 x 24. The lower limit on aspect keeps the width from reaching zero. The hw and h
        // arguments are ignored for pictures.
        const float S = settings.playheadImageSize, aspect = juce::jmax (0.01f, c.playheadPicture->aspect);
        const float w = aspect >= 1.0f ? S : S * aspect, ht = aspect >= 1.0f ? S / aspect : S;
        // The anchors are fractions of the picture placed on the line at the header's bottom edge:
        // 0.5 and 1 put its bottom centre there.
        c.playheadPicture->draw (
            g, {x - w * settings.playheadImageAnchorX, header - ht * settings.playheadImageAnchorY, w, ht},
            settings.playheadImageTint, colour, a);
        return;
    }
    juce::Path head;
    // Points downwards, with its tip on the line at the header's bottom edge.
    head.addTriangle (x - hw, header - h, x + hw, header - h, x, header);
    g.setColour (atAlpha (colour, a));
    g.fillPath (head);
}

} // namespace quirkstave
