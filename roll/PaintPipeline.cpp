/*
 * Paints the piano roll back to front, handing large fills to worker threads. paint settles
 * pending state, preparePaint then copies the model and fixes fold, timeline length and camera in
 * the shared geometry, and runStages draws with the result. On large frames the background and
 * grid lines are not written when their stage is reached: clipFill and gridFill hold them until
 * the notes' blend or settleBackground writes them, and a held row written late covers what was
 * drawn there before. Timing and the pixel probe both hang on profile, which markPaintStage feeds
 * as the stages pass.
 */
#include "appearance/Theme.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "roll/PianoRollEditor.h"
#include "roll/TimelineLength.h"
#include "settings/AppSettings.h"

#include <limits>

namespace quirkstave
{

bool PianoRollEditor::timingOn () const noexcept
{
    // An override takes precedence even when it holds false. Relaxed order is enough because the
    // flag only gates measuring and publishes no other data.
    if (timingFlagOverride != nullptr)
        return timingFlagOverride->load (std::memory_order_relaxed);
    return processor != nullptr && processor->performanceTrace.load (std::memory_order_relaxed);
}

double PianoRollEditor::nowMs () const
{
    // The replaceable clock drives the camera shake; the paint timings read the system counter
    // directly, so replacing it does not distort them.
    return hiResClock ? hiResClock () : juce::Time::getMillisecondCounterHiRes ();
}

void PianoRollEditor::markPaintStage (const char* label)
{
    // The probe needs the label but no time, so a probe without timing gets 0.0 and saves the
    // clock read.
    if (profile.active || profile.probe.active)
        profile.mark (label, profile.active ? juce::Time::getMillisecondCounterHiRes () : 0.0);
}

// Runs the ordinary paint into an offscreen image and returns what the probe noted about pixel (x,
// y) at the stage marks. While the probe is active, held fills are written at once, so the
// background and the grid show up at their own marks instead of at the notes.
juce::StringArray PianoRollEditor::runPaintProbe (int x, int y)
{
    profile.probe.lines.clear ();
    profile.probe.lastColour = 0;
    // An image needs at least one pixel each way, so a component without a size still gets 1 x 1.
    // The software type keeps the pixels in memory, where they can be read between stages.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, getWidth ()), juce::jmax (1, getHeight ()), true,
                       juce::SoftwareImageType ());
    profile.probe.target = &image;
    profile.probe.x = x;
    profile.probe.y = y;
    profile.probe.active = true;
    {
        juce::Graphics g (image);
        paint (g);
    }
    // Switched off before the target is dropped, because the image is local and the pointer would
    // outlive it.
    profile.probe.active = false;
    profile.probe.target = nullptr;

    juce::StringArray report;
    report.add ("[1] roll paint passes, in order (* = this pass CHANGED the pixel)");
    report.addArray (profile.probe.lines);
    return report;
}

void PianoRollEditor::paint (juce::Graphics& g)
{
    dropStaleHoverPoint ();
    if (! paintingBenchSnapshot)
        keyboardBannerHitArea = playbackOffsetChipRect = {};
    if (handOverPending)
    {
        startOverlayHandOver ();
        handOverPending = false;
        repaintPlayhead ();
    }
    // Occluders are rebuilt here, before anything is drawn, and the flag is cleared afterwards so
    // that the work is done once per change. The nested bench paint leaves it to the outer one.
    if (occludersDirty && ! paintingBenchSnapshot)
    {
        rebuildPlayheadOccluders ();
        occludersDirty = false;
        repaintPlayhead ();
    }
    // Bench mode paints the same clip a second time into an offscreen image. The nested call sees
    // paintingBenchSnapshot set and skips this block, so the recursion stops after one level. It
    // comes before paintStart, which keeps its cost out of the outer paint's time.
    if (benchSnapshotMode && ! paintingBenchSnapshot && benchSnapshotImage.isValid ())
    {
        const auto area = g.getClipBounds ().getIntersection (benchSnapshotImage.getBounds ());
        // The image keeps its pixels between paints, so the area is emptied first; otherwise
        // translucent drawing would blend with the previous frame.
        benchSnapshotImage.clear (area);
        {
            juce::Graphics bench (benchSnapshotImage);
            bench.reduceClipRegion (area);
            const juce::ScopedValueSetter<bool> recursion (paintingBenchSnapshot, true);
            paint (bench);
        }
        // One playhead column is recorded per bench frame during playback, read after the nested
        // paint has updated geometry.
        if (isPlaying.load ())
            benchPlayheadXs.push_back (geometry.beatToXInt (playheadBeat.load ()));
    }

    // The profile's scopes open before anything is drawn.
    const bool timed = timingOn ();
    const double paintStart = juce::Time::getMillisecondCounterHiRes ();
    PaintStageTimer prepTimer (&profile.groupMs[PaintProfile::prep], timed);

    const auto clip = g.getClipBounds ();
    // At least 1, so an empty component does not divide by zero. A 400 x 300 clip on a 1200 x 800
    // roll gives 120000 / 960000 = 0.125 as the redraw fraction.
    const double area = juce::jmax (1.0, (double) getWidth () * (double) getHeight ());
    const float redrawFraction = (float) juce::jlimit (0.0, 1.0, (double) clip.getWidth () * clip.getHeight () / area);
    ++profile.paintCount;

    geometry.width = getWidth ();
    geometry.height = getHeight ();
    const auto noteAreaNow = geometry.noteArea ();
    // The timeline row at the bottom of the header counts as part of the roll, so a full frame has
    // to include it.
    const int rollTop = geometry.headerHeight - geometry.headerTimelineRowHeight;
    // The grown area is cut to the component: a paint's clip never reaches outside it, so a
    // whole-roll repaint would otherwise never count.
    const auto rollArea =
        juce::Rectangle<int> ((int) noteAreaNow.getX (), rollTop, (int) noteAreaNow.getWidth (), getHeight () - rollTop)
            .expanded (1)
            .getIntersection (getLocalBounds ());
    const bool fullFrame = clip.contains (rollArea);
    if (fullFrame)
        ++profile.fullFrameCount;
    const double fullFrameStart = juce::Time::getMillisecondCounterHiRes ();

    // Set only now, because a nested bench paint ends by clearing it. lastMarkMs is set before the
    // first mark, which then measures from here and not from the previous paint.
    profile.active = timed;
    profile.lastMarkMs = juce::Time::getMillisecondCounterHiRes ();
    markPaintStage ("start");

    preparePaint (g);
    prepTimer.close ();
    markPaintStage ("prep (background, scroll clamp)");

    runStages (g);

    // End of paint.
    if (fullFrame)
    {
        // Running average with a weight of 0.1, seeded by the first full frame: at an average of
        // 10 ms, a 20 ms frame moves it to 11 ms. It is kept even when timing is off.
        const double d = juce::Time::getMillisecondCounterHiRes () - fullFrameStart;
        profile.fullFrameMsAverage =
            profile.fullFrameMsAverage <= 0.0 ? d : profile.fullFrameMsAverage + 0.1 * (d - profile.fullFrameMsAverage);
    }
    const double end = juce::Time::getMillisecondCounterHiRes ();
    // The log stops growing at its limit instead of dropping old entries, and bench paints are
    // left out so they do not appear as extra frames.
    if (timed && ! paintingBenchSnapshot && (int) profile.frameLog.size () < PaintProfile::maxFrameLogEntries)
        profile.frameLog.push_back ({paintStart, (float) (end - paintStart), redrawFraction});
    if (timed)
    {
        const auto d = (float) (end - paintStart);
        // A peak that fades by 0.5% per timed paint: after 20 ms, a 5 ms paint leaves 19.9 ms.
        // worstMs does not fade.
        profile.totalMs = juce::jmax (profile.totalMs * 0.995f, d);
        profile.worstMs = juce::jmax (profile.worstMs, d);
    }
    profile.active = false;
}

// Brings geometry up to date before any stage reads it. The order matters: the notes come first
// because fold and camera use them, then the timeline length, because zoom and scroll depend on
// it.
void PianoRollEditor::preparePaint (juce::Graphics& g)
{
    syncFromModel ();
    {
        FoldInputs fold;
        fold.usedPitches = usedPitches;
        fold.mouseButtonDown = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown ();
        rebuildFoldedRows (geometry, naming.grid, fold, foldedRowsHash);
    }

    // Timeline length: a longer timeline keeps the visible beats by zooming in with it, unless
    // the user asked for the view to grow.
    const auto& settings = AppSettings::instance ();
    const int n = timelineViewBeats ();
    const int old = geometry.timelineBeats;
    // Gestures 3 and 4 are the ones setActiveGesture reports to the host as dragging notes.
    // Meanwhile the timeline may grow but not shrink, so the view does not jump back under the
    // mouse; a shorter length is taken up once the gesture is over.
    const bool dragging = activeGesture == 3 || activeGesture == 4;
    if (dragging)
    {
        if (n > old && old >= 1)
        {
            geometry.zoomX *= (float) n / (float) old;
            geometry.timelineBeats = n;
        }
    }
    else
    {
        // Growing from 64 to 80 beats multiplies zoomX by 1.25, so 2 becomes 2.5. A shrinking
        // timeline leaves zoomX to the clamp below, and a length of 0 is never divided by.
        if (! settings.autoExpandTimeline && n > old && old > 0)
            geometry.zoomX *= (float) n / (float) old;
        geometry.timelineBeats = n;
    }
    geometry.clampZoomX ();

    fillBackground (g, Theme::get ().background ());
    markPaintStage ("prep: fillAll(background)");

    // Follow camera.
    const float visible = geometry.visibleBeats ();
    // Zero when the view is longer than the timeline. It limits the scroll only in the branch
    // without a running camera.
    const float maxScroll = juce::jmax (0.0f, (float) geometry.timelineBeats - visible);
    if (followMode != 0 && isPlaying.load ())
    {
        // Puts the playhead in the middle: at beat 40 with 32 beats visible, the view starts at
        // 24. This is deliberately not clamped to the timeline here, so at beat 0 it starts at
        // -16, which is why drawGrid begins at beat 0 at the earliest.
        geometry.scrollX = (float) displayedPlayheadBeat () - visible / 2.0f;
        // The path's value is an offset from 55, the scroll position setView also falls back to.
        // With fewer than two points there is no path, and scrollY stays as it was.
        if (followMode == 2 && cameraPath.size () >= 2)
            geometry.scrollY = geometry.clampScrollY ((float) cameraPathValueAt (displayedPlayheadBeat ()) + 55.0f);
        if (followMode == 3 && followNoteId >= 0)
        {
            const double p = playheadBeat.load ();
            for (const auto& note : notes)
                if (note.id == followNoteId)
                {
                    // The note is followed from one beat before its start to one beat after its
                    // end: a note from 4 to 6 holds the camera from 3 to 7. Outside that span
                    // scrollY rests.
                    if (p >= note.start - 1.0 && p <= note.start + note.len + 1.0)
                    {
                        const double pitch = note.nn + note.pitchOffsetAtBeat (p);
                        const float rows = geometry.visibleRows ();
                        const float total = (float) geometry.rowCount ();
                        const float target = juce::jlimit (0.0f, juce::jmax (0.0f, total - rows),
                                                           (float) geometry.pitchToRowPosition (pitch) - rows / 2.0f);
                        // Covers a share of the remaining distance per paint: all of it at
                        // smoothing 0, 2% at smoothing 1. The share stays above zero, so the
                        // camera keeps closing in even at full smoothing.
                        geometry.scrollY +=
                            (1.0f - 0.98f * settings.cameraFollowSmoothing) * (target - geometry.scrollY);
                    }
                    break;
                }
        }
        const float k = settings.cameraShake;
        if (k > 0.0f)
        {
            const double t = nowMs () * 0.001;
            constexpr double tau = 6.2832;
            // The three weights add up to 1, so the shake stays within 1.5 * k rows here and 0.8 *
            // k beats below. The rates are in cycles per second, because t is in seconds.
            geometry.scrollY +=
                (float) (1.5 * k
                         * (0.3 * std::sin (tau * 1.41 * t + 2.3) + 0.5 * std::sin (tau * 0.37 * t + 1.7)
                            + 0.2 * std::sin (tau * 4.13 * t + 0.9)));
            geometry.scrollX += (float) (0.8 * k
                                         * (0.3 * std::sin (tau * 1.17 * t) + 0.5 * std::sin (tau * 0.31 * t)
                                            + 0.2 * std::sin (tau * 3.73 * t)));
        }
        // Remembers where the camera stood, so that the first paint after playback stops can
        // return there once. After that cameraScrollRestored leaves the user's own scrolling
        // alone.
        savedScrollX = geometry.scrollX;
        savedScrollY = geometry.scrollY;
        cameraScrollRestored = false;
    }
    else
    {
        // With following off the remembered position counts as used, so it is not applied when a
        // follow mode is chosen later while stopped.
        if (followMode == 0)
            cameraScrollRestored = true;
        else if (! cameraScrollRestored)
        {
            geometry.scrollX = savedScrollX;
            geometry.scrollY = savedScrollY;
            cameraScrollRestored = true;
        }
        geometry.scrollX = geometry.clampScrollX (geometry.scrollX, maxScroll);
    }
}

// Either fills at once or only prepares clipFill and sets backgroundHeld. A frame of 640 x 320 has
// 204800 pixels and is held; a transparent colour, a strip count of 1 or a failed prepare takes
// the direct fill.
void PianoRollEditor::fillBackground (juce::Graphics& g, juce::Colour colour)
{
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

// Writes everything still held and drops it. With nothing held both ranges are empty, so an extra
// call changes no pixel.
void PianoRollEditor::settleBackground ()
{
    settleBackgroundOutside (0, 0);
    releaseHeldFrame ();
}

// Writes the held rows above and below the band top..bottom, leaving the band to the caller. It
// does not release the fills: whoever calls it must do so, or a later settle would write these
// rows again over newer drawing.
void PianoRollEditor::settleBackgroundOutside (int top, int bottom)
{
    auto write = [] (const void* roll, int from, int to)
    { static_cast<const PianoRollEditor*> (roll)->writeHeldFrameRows (from, to); };
    for (const auto& [from, to] : heldRowsOutside (top, bottom))
        if (to > from)
            writeRowsInStrips (from, to, this, write);
}

// Returns up to two ranges, bottoms exclusive. With rows 0 to 600 held, the band 200 to 500 gives
// {0, 200} and {500, 600}. Ranges that stay {0, 0} are skipped by the caller.
PianoRollEditor::RowRanges PianoRollEditor::heldRowsOutside (int top, int bottom) const
{
    RowRanges ranges{};
    if (! backgroundHeld && ! gridHeld)
        return ranges;
    // Starting from the opposite extremes makes the first range found win. If neither fill has
    // rows, top stays above bottom and both tests below fail.
    int heldTop = std::numeric_limits<int>::max (), heldBottom = std::numeric_limits<int>::min ();
    for (const FrameRows* rows :
         {backgroundHeld ? (const FrameRows*) &clipFill : nullptr, gridHeld ? (const FrameRows*) &gridFill : nullptr})
        if (rows != nullptr && rows->bottom () > rows->top ())
        {
            heldTop = juce::jmin (heldTop, rows->top ());
            heldBottom = juce::jmax (heldBottom, rows->bottom ());
        }
    // An empty band leaves nothing out: moved to the lower end, it makes the first range the whole
    // held area and the second one empty.
    if (bottom <= top)
        top = bottom = heldBottom;
    if (juce::jmin (top, heldBottom) > heldTop)
        ranges[0] = {heldTop, juce::jmin (top, heldBottom)};
    if (heldBottom > juce::jmax (bottom, heldTop))
        ranges[1] = {juce::jmax (bottom, heldTop), heldBottom};
    return ranges;
}

// Runs on several painting threads at once, over separate rows, so it must only read the editor's
// state.
void PianoRollEditor::writeHeldFrameRows (int top, int bottom) const noexcept
{
    // A row's background before its lines, as they were drawn.
    if (backgroundHeld)
        clipFill.fillRows (top, bottom);
    if (gridHeld)
        gridFill.fillRows (top, bottom);
}

void PianoRollEditor::releaseHeldFrame ()
{
    backgroundHeld = gridHeld = false;
    clipFill.release ();
    gridFill.release ();
}

// Splits the rows into strips and has the workers call write for them. The job lives on this stack
// frame, so run has to finish all strips before it returns. Without a fixed strip count there are
// two strips per thread.
void PianoRollEditor::writeRowsInStrips (int top, int bottom, const void* target, void (*write) (const void*, int, int))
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
            const auto rows = (std::int64_t) j.bottom - j.top;
            // Neighbouring strips share a boundary, so no row is missed or written twice: 10 rows
            // in 4 strips are cut at 0, 2, 5, 7 and 10. The product is 64 bits wide so that it
            // cannot overflow. More strips than rows gives some calls an empty range.
            j.write (j.target, j.top + (int) (rows * index / j.strips), j.top + (int) (rows * (index + 1) / j.strips));
        },
        &job);
}

// Draws the layers in order, later ones over earlier ones. A mark follows the drawing it names,
// and drawing without a mark of its own counts towards the next one. The labels are report names
// and need not match the method called before them; some follow no drawing at all.
void PianoRollEditor::runStages (juce::Graphics& g)
{
    const bool timed = profile.active;
    auto& slots = profile.groupMs;
    const auto& settings = AppSettings::instance ();

    {
        // The saved state keeps clip or colour changes made by the grid and apron from reaching
        // the later stages.
        juce::Graphics::ScopedSaveState state (g);
        drawGrid (g);
        markPaintStage ("drawGrid");
        drawScrollApron (g);
        markPaintStage ("drawScrollApron");
    }

    linkTint = 0;
    if (processor != nullptr)
        if (auto* linked = processor->getNoteLinkedInstance ())
            linkTint = instanceRegistry ().getInstanceColour (linked);

    {
        PaintStageTimer t (&slots[PaintProfile::ghosts], timed);
        drawLinkedGhostNotes (g);
    }
    markPaintStage ("drawLinkedGhostNotes");

    // The scan layer is drawn either here, under the notes, or after them further down; the same
    // setting decides both places, so it is drawn once.
    if (! settings.scanOverlayOnTop)
    {
        PaintStageTimer t (&slots[PaintProfile::spectro], timed);
        drawSpectrogramLayer (g);
        markPaintStage ("drawSpectrogramLayer (under notes)");
    }
    // The background image step joins here with the image panel (its slot stays 0).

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

    // Underlays belong between background and notes. Rows still held would be written over them,
    // so they are settled first; without underlays they stay held for the notes' blend.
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
    // Comes after notes, cursor and previews, so the keys cover whatever ran into their column.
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
    // A notice that is not shown gives up its close area, so a click there cannot hit an invisible
    // button.
    if (noticeVisible)
        drawNoticeCard (g);
    else
        noticeCloseHitArea = {};
    if (geometry.navBarShown && geometry.navBarPoppedOut)
        markPaintStage ("drawNavPopup");
    // Runs once per paint, so areas of panels that have closed since the last one are dropped
    // here.
    clearClosedPanelAreas ();
    if (statesPanelOpen && ! helpBarOpen)
        markPaintStage ("drawStatesPanel");
    if (linkPanelOpen && processor != nullptr && processor->wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        markPaintStage ("drawLinkPanel");
    markPaintStage ("drawRecArmPanel");
    if (mpeRecordModalOpen)
        markPaintStage ("drawMpeRecordModal");
    if (tuningSnapModalOpen)
        markPaintStage ("drawTuningSnapModal");
    markPaintStage ("drawStretchBpmModal");
    if (playbackSettingsOpen)
        markPaintStage ("drawPlaybackSettingsModal");
    dialogs.close ();
}

void PianoRollEditor::drawGrid (juce::Graphics& g)
{
    PaintStageTimer t (&profile.groupMs[PaintProfile::grid], profile.active);
    // Stand-in: the cached grid waits for the paint passes; a plain grid of beats and octaves.
    const auto& theme = Theme::get ();
    const auto area = geometry.noteArea ();
    const float ppb = geometry.pixelsPerBeat ();
    // Nothing can be drawn without width or scale, but the held background still has to reach the
    // frame.
    if (ppb <= 0.0f || area.isEmpty ())
    {
        settleBackground ();
        return;
    }
    const auto colour = theme.textColour ().withAlpha (0.06f * perThemeOpacity);
    g.setColour (colour);
    // On a large frame the lines are written by the painting threads, row by row: one by one
    // the renderer walks each line's columns down the whole roll, a cache miss at every pixel.
    const bool threads = paintStripCount != 1 && gridFill.prepare (g, colour) && gridFill.pixels () >= 200000;
    // The renderer draws the lines straight into the frame, so a background still held must be
    // written first or it would cover them.
    if (! threads)
        settleBackground ();
    auto line = [&] (juce::Rectangle<float> r) { threads ? gridFill.add (r) : g.fillRect (r); };
    // Rounded down, so scrollX 3.6 starts at beat 3, whose line may lie left of the area and is
    // then skipped below. Since x grows with the beat, the loop can stop at the first line past
    // the right edge.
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
        // Adding one row height moves the line from the top to the lower edge of the note's row.
        // Notes 0, 12 and so on up to 120 get one.
        const float y = geometry.noteNumberToY (note) + geometry.pixelsPerRow ();
        if (y >= area.getY () && y <= (float) getHeight ())
            line ({area.getX (), y, area.getWidth (), 1.0f});
    }
    if (threads)
    {
        // Held with the background: the notes' blend writes each row's background and lines
        // just before the row's notes, one pass over the frame instead of two.
        gridHeld = true;
        if (! backgroundHeld || profile.probe.active)
            settleBackground ();
        return;
    }
    gridFill.release ();
}

void PianoRollEditor::drawPianoKeys (juce::Graphics& g)
{
    // Stand-in: the keys column waits for the paint passes; a plain strip.
    const auto colour = Theme::get ().surfaceColour ();
    const juce::Rectangle<int> keys (0, geometry.headerHeight, geometry.keysWidth,
                                     juce::jmax (0, getHeight () - geometry.headerHeight));
    g.setColour (colour);
    // A tall column is filled by the painting threads: alone, this thread would wait on memory
    // for every row.
    if (paintStripCount != 1 && ! keys.isEmpty () && clipFill.prepare (g, colour, keys)
        && clipFill.bottom () - clipFill.top () >= 256)
    {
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
