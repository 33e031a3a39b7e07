/*
 * Runs the stages of a frame from back to front and puts off the large solid layers so that
 * painting threads can write them by rows. The background fill and the grid lines may be held in
 * clipFill and gridFill, with backgroundHeld and gridHeld telling which are still missing from the
 * frame. The notes' blend can then write them together with the notes. Anything else that draws
 * straight to the frame must settle them first, because rows written late would cover it. Settling
 * writes the held rows and then releases both fills.
 */
#include "appearance/Theme.h"
#include "roll/paint/RollPainter.h"

#include <limits>

namespace quirkstave
{

void RollPainter::fillBackground (juce::Graphics& g, juce::Colour colour)
{
    // Cleared first, so only the path that really holds the fill sets it again. Holding starts at
    // 200000 pixels, such as 500 by 400; a smaller, transparent or single-strip fill goes through
    // the renderer at once.
    backgroundHeld = false;
    // A large frame is filled by the painting threads, each pixel as the renderer fills it.
    if (! colour.isTransparent () && paintStripCount != 1 && clipFill.prepare (g, colour)
        && clipFill.pixels () >= 200000)
    {
        // Nothing is drawn before the grid, which then writes its rows in the same hand-out; the
        // probe looks at the frame after each stage, so it gets the fill at once.
        backgroundHeld = true;
        if (profile.probe.active)
            settleBackground ();
        return;
    }
    clipFill.release ();
    g.fillAll (colour);
}

void RollPainter::settleBackground ()
{
    // An empty range excludes nothing, so all held rows are written. The release must come second,
    // as the strips read the fills while they write.
    settleBackgroundOutside (0, 0);
    releaseHeldFrame ();
}

// Writes the held rows except top to bottom and keeps the fills held, so a caller can write the
// rows between itself. Until releaseHeldFrame is called, a further settle would write everything
// again, over whatever was drawn since.
void RollPainter::settleBackgroundOutside (int top, int bottom)
{
    auto write = [] (const void* roll, int from, int to)
    { static_cast<const RollPainter*> (roll)->writeHeldFrameRows (from, to); };
    for (const auto& [from, to] : heldRowsOutside (top, bottom))
        if (to > from)
            writeRowsInStrips (from, to, this, write);
}

// Returns the held rows above and below the excluded range; a range of {0, 0} is empty. With rows
// 0 to 1000 held and 300 to 700 excluded, the result is 0 to 300 and 700 to 1000.
RollPainter::RowRanges RollPainter::heldRowsOutside (int top, int bottom) const
{
    RowRanges ranges{};
    if (! backgroundHeld && ! gridHeld)
        return ranges;
    // The span is the union of both fills' rows. If neither has any, the starting extremes remain
    // and both tests below fail, leaving the ranges empty.
    int heldTop = std::numeric_limits<int>::max (), heldBottom = std::numeric_limits<int>::min ();
    for (const FrameRows* rows :
         {backgroundHeld ? (const FrameRows*) &clipFill : nullptr, gridHeld ? (const FrameRows*) &gridFill : nullptr})
        if (rows != nullptr && rows->bottom () > rows->top ())
        {
            heldTop = juce::jmin (heldTop, rows->top ());
            heldBottom = juce::jmax (heldBottom, rows->bottom ());
        }
    // An empty exclusion moves to the end so that the first range takes everything: 500 to 500
    // would otherwise split the rows into two hand-outs.
    if (bottom <= top)
        top = bottom = heldBottom;
    if (juce::jmin (top, heldBottom) > heldTop)
        ranges[0] = {heldTop, juce::jmin (top, heldBottom)};
    if (heldBottom > juce::jmax (bottom, heldTop))
        ranges[1] = {juce::jmax (bottom, heldTop), heldBottom};
    return ranges;
}

// Called from several threads at once, each with its own rows, so it must not change the painter.
// A strip may include rows that only one of the two fills has.
void RollPainter::writeHeldFrameRows (int top, int bottom) const noexcept
{
    // A row's background before its lines, as they were drawn.
    if (backgroundHeld)
        clipFill.fillRows (top, bottom);
    if (gridHeld)
        gridFill.fillRows (top, bottom);
}

// Drops the held layers without writing them, so rows not yet in the frame are lost; call it only
// after they are written.
void RollPainter::releaseHeldFrame ()
{
    backgroundHeld = gridHeld = false;
    clipFill.release ();
    gridFill.release ();
}

// Splits the rows into strips and has the workers call write for each. The job lives on this stack
// frame and callers release the fills right afterwards, so this relies on run returning only when
// the last strip is done. A positive paintStripCount fixes the number of strips; otherwise there
// are two per thread.
void RollPainter::writeRowsInStrips (int top, int bottom, const void* target, void (*write) (const void*, int, int))
{
    if (paintWorkers == nullptr)
        paintWorkers = std::make_unique<PaintWorkers> ();
    struct Job
    {
        int top, bottom, strips;
        const void* target;
        void (*write) (const void*, int, int);
    } job{top, bottom, paintStripCount > 0 ? paintStripCount : 2 * paintWorkers->threadCount (), target, write};
    paintWorkers->run (
        job.strips,
        [] (void* context, int index)
        {
            const auto& j = *static_cast<const Job*> (context);
            // Neighbouring strips share an edge, so no row is missed or written twice: 10 rows in
            // 3 strips give 0 to 3, 3 to 6 and 6 to 10. The 64-bit product keeps a large row count
            // from overflowing.
            const auto rows = (std::int64_t) j.bottom - j.top;
            j.write (j.target, j.top + (int) (rows * index / j.strips), j.top + (int) (rows * (index + 1) / j.strips));
        },
        &job);
}

// The order of calls is the stacking order: moving a stage changes what covers what. Marks are
// plain labels that may differ from the function just called, and some follow one another with no
// drawing between.
void RollPainter::paintStages (juce::Graphics& g)
{
    const bool timed = profile.active;
    auto& slots = profile.groupMs;
    sizeNoteTables ();

    {
        juce::Graphics::ScopedSaveState state (g);
        drawGrid (g);
        markPaintStage ("drawGrid");
        drawScrollApron (g);
        markPaintStage ("drawScrollApron");
    }

    {
        PaintStageTimer t (&slots[PaintProfile::ghosts], timed);
        drawLinkedGhostNotes (g);
    }
    markPaintStage ("drawLinkedGhostNotes");

    if (! settings.scanOverlayOnTop)
    {
        PaintStageTimer t (&slots[PaintProfile::spectro], timed);
        drawSpectrogramLayer (g);
        markPaintStage ("drawSpectrogramLayer (under notes)");
    }
    drawBackgroundImage (g);

    // Times everything up to its close call; the object itself lives until the function returns,
    // so the close is what keeps the notes out of this slot.
    PaintStageTimer headnav (&slots[PaintProfile::headnav], timed);
    drawBeatNumbers (g);
    markPaintStage ("drawBeatNumbers");
    drawPlaybackHeader (g);
    markPaintStage ("drawPlaybackBar");
    drawTimelineBar (g);
    markPaintStage ("drawTimelineBar");
    if (geometry.navBarShown && ! geometry.navBarPoppedOut)
        drawNavBar (g);
    markPaintStage ("drawNavBar");
    drawHostChip (g);
    markPaintStage ("drawLoopMarker");
    drawToolIcons (g);
    markPaintStage ("drawToolIcons");
    drawCameraPath (g);
    markPaintStage ("drawCameraPath");
    headnav.close ();

    // Underlays lie on top of the background and grid, so those must be in the frame first.
    // Without underlays the rows stay held for drawNotes.
    if (drawsNotesUnderlays ())
        settleBackground ();
    drawNotesUnderlays (g);
    drawNotes (g);
    settleBackground (); // written with the notes' blend, if there was one
    drawNotesOverlays (g);
    lastPaintPixelScale = g.getInternalContext ().getPhysicalPixelScaleFactor ();
    markPaintStage ("drawNotes");
    drawDeletePops (g);

    if (settings.scanOverlayOnTop)
    {
        PaintStageTimer t (&slots[PaintProfile::spectro], timed);
        drawSpectrogramLayer (g);
        markPaintStage ("drawSpectrogramLayer (over notes)");
    }
    drawExtractPreview (g);
    markPaintStage ("drawExtractPreview");

    drawOutputChannelBadges (g);
    {
        PaintStageTimer t (&slots[PaintProfile::lfo], timed);
        drawLfoOverlay (g);
    }
    markPaintStage ("drawLFODepthHandles");

    PaintStageTimer control (&slots[PaintProfile::control], timed);
    markPaintStage ("drawSegmentButtonBar");
    drawQuickActionBar (g);
    markPaintStage ("drawQuickActionBar");
    drawHighlightRect (g);
    markPaintStage ("drawHighlightRect");
    drawSelectionBoundingBox (g);
    markPaintStage ("drawSelectionBoundingBox");
    drawRepeatSpan (g);
    markPaintStage ("drawRepeatSpan");
    drawPointSelectionBoundingBox (g);
    markPaintStage ("drawPointSelectionBoundingBox");
    drawFreeTransformPanel (g);
    markPaintStage ("drawFreeTransform");
    drawDetunePanel (g);
    markPaintStage ("drawQuickDetune");
    drawRazorLine (g);
    markPaintStage ("drawRazorLine");
    drawBrushPreview (g);
    markPaintStage ("drawBrushPreview");
    drawTracePreview (g);
    markPaintStage ("drawTracePreview");
    updateStampHoverTarget ();
    placeChordDrag (g);
    markPaintStage ("drawStampPreview");
    drawStampChordPreview (g);
    drawCustomStampGhost (g);
    markPaintStage ("drawCustomStampGhost");
    drawChordsPalette (g);
    markPaintStage ("drawStampPanel");
    drawBrushPanel (g);
    markPaintStage ("drawBrushPanel");
    drawPlaybackCursor (g);
    markPaintStage ("drawPlaybackCursor");
    drawNoteStrikes (g);
    markPaintStage ("drawNoteStrikes");
    drawPitchPointLabels (g);
    markPaintStage ("drawPitchPointLabels");
    markPaintStage ("drawSaveStampDialog");
    drawPitchPaintPanel (g);
    markPaintStage ("drawPerformOverlay");
    drawRunner (g);
    markPaintStage ("drawRunner");
    paintScanPanel (g);
    markPaintStage ("drawScanPanel");
    // Comes after the roll's content, so the strip paints over whatever earlier stages left in the
    // keys column.
    drawPianoKeys (g);
    markPaintStage ("drawPianoKeys");
    markPaintStage ("exprShadowRetired");
    control.close ();

    {
        PaintStageTimer t (&slots[PaintProfile::expr], timed);
        drawExpressionPanel (g);
        markPaintStage ("drawVelocityPanel");
    }

    PaintStageTimer dialogs (&slots[PaintProfile::dialogs], timed);
    markPaintStage ("drawVoiceTrace");
    drawModePills (g);
    markPaintStage ("drawModePills");
    paintImagePanel (g);
    markPaintStage ("drawImageOverlayPanel");
    drawCornerButtons (g);
    drawHeaderTip (g);
    markPaintStage ("drawHeaderTip");
    drawTimedHint (g);
    drawGradientRangeHandles (g);
    drawNoticeCard (g);
    if (geometry.navBarShown && geometry.navBarPoppedOut)
        markPaintStage ("drawNavPopup");
    if (view.statesPanelShown)
        markPaintStage ("drawStatesPanel");
    if (view.linkPanelShown)
        markPaintStage ("drawLinkPanel");
    markPaintStage ("drawRecArmPanel");
    if (view.mpeRecordModalOpen)
        markPaintStage ("drawMpeRecordModal");
    if (view.tuningSnapModalOpen)
        markPaintStage ("drawTuningSnapModal");
    markPaintStage ("drawStretchBpmModal");
    if (view.playbackSettingsOpen)
        markPaintStage ("drawPlaybackSettingsModal");
    dialogs.close ();
}

// Draws a vertical line per beat and a horizontal one per twelve notes, either into gridFill for
// the threads or straight through the renderer. Every way out leaves the background settled or
// deliberately held along with the grid.
void RollPainter::drawGrid (juce::Graphics& g)
{
    PaintStageTimer t (&profile.groupMs[PaintProfile::grid], profile.active);
    // Stand-in: the cached grid waits for the paint passes; a plain grid of beats and octaves.
    const auto& theme = Theme::get ();
    const auto area = geometry.noteArea ();
    const float ppb = geometry.pixelsPerBeat ();
    if (ppb <= 0.0f || area.isEmpty ())
    {
        settleBackground ();
        return;
    }
    const auto colour = theme.textColour ().withAlpha (0.06f * view.perThemeOpacity);
    g.setColour (colour);
    // On a large frame the lines are written by the painting threads, row by row: one by one
    // the renderer walks each line's columns down the whole roll, a cache miss at every pixel.
    const bool threads = paintStripCount != 1 && gridFill.prepare (g, colour) && gridFill.pixels () >= 200000;
    // The renderer is about to draw lines directly, and a background written after them would wipe
    // them out.
    if (! threads)
        settleBackground ();
    auto line = [&] (juce::Rectangle<float> r) { threads ? gridFill.add (r) : g.fillRect (r); };
    // A scrollX of 12.6 starts at beat 12; the test against the area's left edge drops its line if
    // it falls outside. The loop stops at the first line past the right edge, so it relies on x
    // growing with the beat.
    const int first = juce::jmax (0, (int) std::floor (geometry.scrollX));
    for (int beat = first; beat < geometry.timelineBeats; ++beat)
    {
        const float x = geometry.beatToX (beat);
        if (x > area.getRight ())
            break;
        if (x >= area.getX ())
            line ({x, area.getY (), 1.0f, (float) getHeight () - area.getY ()});
    }
    for (int note = 0; note < 128; note += 12)
    {
        const float y = geometry.noteNumberToY (note) + geometry.pixelsPerRow ();
        if (y >= area.getY () && y <= (float) getHeight ())
            line ({area.getX (), y, area.getWidth (), 1.0f});
    }
    if (threads)
    {
        // Held with the background: the notes' blend writes each row's background and lines
        // just before the row's notes, one pass over the frame instead of two.
        gridHeld = true;
        // With no background pending there is no shared pass to wait for, so the lines are written
        // now. An active probe also needs them in the frame when this stage ends.
        if (! backgroundHeld || profile.probe.active)
            settleBackground ();
        return;
    }
    gridFill.release ();
}

void RollPainter::drawPianoKeys (juce::Graphics& g)
{
    // Stand-in: the keys column waits for the paint passes; a plain strip.
    const auto colour = Theme::get ().surfaceColour ();
    const juce::Rectangle<int> keys (0, geometry.headerHeight, geometry.keysWidth,
                                     juce::jmax (0, getHeight () - geometry.headerHeight));
    // This borrows clipFill, the same object that holds the frame's background, so the background
    // must be settled before the keys are drawn; paintStages does that right after the notes.
    g.setColour (colour);
    // A tall column is filled by the painting threads: alone, this thread would wait on memory
    // for every row.
    if (paintStripCount != 1 && ! keys.isEmpty () && clipFill.prepare (g, colour, keys)
        && clipFill.bottom () - clipFill.top () >= 256)
    {
        // Written at once rather than held, because later stages draw on top. Shorter strips,
        // under 256 rows, are left to the renderer.
        writeRowsInStrips (clipFill.top (), clipFill.bottom (), &clipFill,
                           [] (const void* fill, int top, int bottom)
                           { static_cast<const ClipFill*> (fill)->fillRows (top, bottom); });
        clipFill.release ();
        return;
    }
    clipFill.release ();
    g.fillRect (keys);
}

} // namespace quirkstave
