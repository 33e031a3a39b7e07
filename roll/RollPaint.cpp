/*
 * Paints a frame of the piano roll and measures it. paint() brings the geometry, rollView and the
 * scroll up to date through preparePaint(), then lets the painter and the open design panels draw.
 * The same paint() serves the pixel probe, which hands it an off-screen image, and the bench
 * snapshot, which it draws by calling itself. Timings, frame counts and probe results gather in
 * profile.
 */
#include "appearance/Theme.h"
#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"
#include "roll/TimelineLength.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

bool PianoRollEditor::timingOn () const noexcept
{
    // A set override wins outright, even when it holds false; otherwise the host decides, and no
    // host means off. The relaxed load vouches for the flag alone, not for other memory written
    // before it.
    if (timingFlagOverride != nullptr)
        return timingFlagOverride->load (std::memory_order_relaxed);
    return host != nullptr && host->isTimingOn ();
}

juce::StringArray PianoRollEditor::runPaintProbe (int x, int y)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    profile.probe.lines.clear ();
    profile.probe.lastColour = 0;
    // At least 1 x 1, because an editor without a size yet would otherwise ask for an empty image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, getWidth ()), juce::jmax (1, getHeight ()), true,
                       juce::SoftwareImageType ());
    profile.probe.target = &image;
    profile.probe.x = x;
    profile.probe.y = y;
    profile.probe.active = true;
    {
        // The scope ends the Graphics before the probe is switched off. The probe's pointer to the
        // local image must be cleared before this method returns.
        juce::Graphics g (image);
        paint (g);
    }
    profile.probe.active = false;
    profile.probe.target = nullptr;

    juce::StringArray report;
    report.add ("[1] roll paint passes, in order (* = this pass CHANGED the pixel)");
    report.addArray (profile.probe.lines);
    return report;
}

void PianoRollEditor::paint (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    dropStaleHoverPoint ();
    if (! paintingBenchSnapshot)
        painter.clearPaintedAreas ();
    handOver.beforeFrame (! paintingBenchSnapshot);
    // The nested paint runs with paintingBenchSnapshot set, which keeps it out of this block, so
    // it cannot recurse again, and out of the frame log. Only the part of the snapshot under the
    // clip is cleared and redrawn; the rest keeps its earlier pixels.
    if (benchSnapshotMode && ! paintingBenchSnapshot && benchSnapshotImage.isValid ())
    {
        const auto area = g.getClipBounds ().getIntersection (benchSnapshotImage.getBounds ());
        benchSnapshotImage.clear (area);
        {
            juce::Graphics bench (benchSnapshotImage);
            bench.reduceClipRegion (area);
            const juce::ScopedValueSetter<bool> recursion (paintingBenchSnapshot, true);
            paint (bench);
        }
        // Read after the nested paint, whose preparePaint() has already moved the scroll for this
        // frame.
        if (rollView.isPlaying.load ())
            benchPlayheadXs.push_back (geometry.beatToXInt (rollView.playheadBeat.load ()));
    }

    // The profile's scopes open before anything is drawn.
    const bool timed = timingOn ();
    const double paintStart = juce::Time::getMillisecondCounterHiRes ();
    PaintStageTimer prepTimer (&profile.groupMs[PaintProfile::prep], timed);

    const auto clip = g.getClipBounds ();
    const double area = juce::jmax (1.0, (double) getWidth () * (double) getHeight ());
    // Measured on the clip's bounding box: 400 x 300 in an 800 x 600 roll gives 0.25. Holding the
    // area at 1 or more avoids a division by zero.
    const float redrawFraction = (float) juce::jlimit (0.0, 1.0, (double) clip.getWidth () * clip.getHeight () / area);
    ++profile.paintCount;

    geometry.width = getWidth ();
    geometry.height = getHeight ();
    const auto noteAreaNow = geometry.noteArea ();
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

    profile.active = timed;
    profile.lastMarkMs = juce::Time::getMillisecondCounterHiRes ();
    painter.markPaintStage ("start");

    preparePaint (g);
    prepTimer.close ();
    painter.markPaintStage ("prep (background, scroll clamp)");

    painter.paintStages (g);
    // A closed panel's layout is emptied, so areas from the last frame it was open in do not
    // linger.
    if (noteDesignPanel.open)
    {
        noteDesignPanel.paint (g);
        painter.markPaintStage ("drawColorPicker");
    }
    else
        noteDesignPanel.layout = {};
    if (designPanel.open)
    {
        designPanel.paint (g);
        painter.markPaintStage ("drawDesignModal");
    }
    else
        designPanel.areas = {};
    panels.clearClosedPanelAreas ();

    // End of paint.
    if (fullFrame)
    {
        const double d = juce::Time::getMillisecondCounterHiRes () - fullFrameStart;
        // The first full frame sets the average and later ones pull it a tenth of the way: 10 ms
        // followed by 20 ms gives 11.
        profile.fullFrameMsAverage =
            profile.fullFrameMsAverage <= 0.0 ? d : profile.fullFrameMsAverage + 0.1 * (d - profile.fullFrameMsAverage);
    }
    const double end = juce::Time::getMillisecondCounterHiRes ();
    if (timed && ! paintingBenchSnapshot && (int) profile.frameLog.size () < PaintProfile::maxFrameLogEntries)
        profile.frameLog.push_back ({paintStart, (float) (end - paintStart), redrawFraction});
    if (timed)
    {
        const auto d = (float) (end - paintStart);
        // A slowly falling peak: after a 20 ms frame, one quick frame leaves 19.9, and about 140
        // of them halve it. worstMs does not fall here.
        profile.totalMs = juce::jmax (profile.totalMs * 0.995f, d);
        profile.worstMs = juce::jmax (profile.worstMs, d);
    }
    profile.active = false;
}

// Gathers settings, host state and open windows into rollView during preparePaint(), so a change
// to one of them shows at the next paint. Without a host, the fields taken from it become false or
// 0.
void PianoRollEditor::refreshView ()
{
    auto& v = rollView;
    const auto& settings = AppSettings::instance ();
    v.settings.bentGradient = settings.bentGradient;
    v.settings.bentNoteShading = settings.bentNoteShading;
    v.settings.noteShadingDepth = settings.noteShadingDepth;
    v.settings.hideGhostsDuringPlayback = settings.hideGhostsDuringPlayback;
    v.settings.deleteAnimation = settings.deleteAnimation;
    v.settings.scanGhostNotes = settings.scanGhostNotes;
    v.settings.scanOverlayOnTop = settings.scanOverlayOnTop;
    v.fonts = RollFonts::installed (uiScaleFactor ());
    v.imageBaseBeats = baseBeats;
    v.frameMs = clockMs ();

    v.soloInForce = host != nullptr && host->getSoloCount () > 0;
    v.monoBendOutput = host != nullptr && host->outputMode () == OutputMode::monoBend;
    v.linkTint = host != nullptr ? host->linkedInstanceColour () : 0;
    // A take being written while the roll reads it is drawn at the next frame.
    v.liveTakesShown = host != nullptr && host->isRecordArmed () && host->readLiveTakes (v.liveTakes);

    const auto& windows = toolWindows;
    v.lfoDialogShown = windows.lfoDialog != nullptr && windows.lfoDialog->isVisible ();
    v.quantizeDialogOpen = windows.quantizeDialog != nullptr;
    v.expressionPanelShown = windows.isExpressionPanelVisible ();
    // An open help bar makes the states panel count as hidden, though the panel's own flag stays
    // set.
    v.statesPanelShown = panels.statesPanelOpen && ! panels.helpBarOpen;
    v.linkPanelShown = panels.linkPanelShown ();
    v.mpeRecordModalOpen = panels.mpeRecordModalOpen;
    v.tuningSnapModalOpen = panels.tuningSnapModalOpen;
    v.playbackSettingsOpen = panels.playbackSettingsOpen;
}

// The order matters: the model is synced first, the zoom is clamped before visibleBeats() is read,
// and the follow camera then sets the scroll from that figure.
void PianoRollEditor::preparePaint (juce::Graphics& g)
{
    syncFromModel ();
    {
        FoldInputs fold;
        fold.usedPitches = usedPitches;
        fold.mouseButtonDown = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown ();
        rebuildFoldedRows (geometry, naming.grid, fold, rollView.foldedRowsHash);
    }

    // Timeline length: a longer timeline keeps the visible beats by zooming in with it, unless
    // the user asked for the view to grow.
    const auto& settings = AppSettings::instance ();
    const int n = timelineViewBeats ();
    const int old = geometry.timelineBeats;
    const bool dragging = gestures.movesNotes ();
    // While notes are dragged the timeline may grow but not shrink, and growth zooms in whatever
    // the setting says: going from 16 to 32 beats doubles zoomX. The first paint after the drag
    // takes the current length, and a shorter one leaves the zoom factor as it was before
    // clamping.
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
        if (! settings.autoExpandTimeline && n > old && old > 0)
            geometry.zoomX *= (float) n / (float) old;
        geometry.timelineBeats = n;
    }
    geometry.clampZoomX ();
    refreshView ();

    painter.fillBackground (g, Theme::get ().background ());
    painter.markPaintStage ("prep: fillAll(background)");

    // Follow camera.
    const float visible = geometry.visibleBeats ();
    const float maxScroll = juce::jmax (0.0f, (float) geometry.timelineBeats - visible);
    const int followMode = rollView.followMode;
    if (followMode != 0 && rollView.isPlaying.load ())
    {
        // Puts the playhead in the middle: at beat 2 with 16 beats visible this gives -6. It is
        // not clamped here, unlike in the branch below.
        geometry.scrollX = (float) rollView.displayedPlayheadBeat () - visible / 2.0f;
        if (followMode == 2 && cameraPath.size () >= 2)
            geometry.scrollY =
                geometry.clampScrollY ((float) cameraPathValueAt (rollView.displayedPlayheadBeat ()) + 55.0f);
        if (followMode == 3 && followNoteId >= 0)
        {
            const double p = rollView.playheadBeat.load ();
            for (const auto& note : rollView.notes)
                if (note.id == followNoteId)
                {
                    // The note is tracked from one beat before its start to one beat past its end;
                    // outside that, scrollY is left alone.
                    if (p >= note.start - 1.0 && p <= note.start + note.len + 1.0)
                    {
                        const double pitch = note.nn + note.pitchOffsetAtBeat (p);
                        const float rows = geometry.visibleRows ();
                        const float total = (float) geometry.rowCount ();
                        // With 128 rows, 40 of them visible and the note at row 60, the target is
                        // 40. The inner jmax keeps the range valid when more rows fit than exist.
                        const float target = juce::jlimit (0.0f, juce::jmax (0.0f, total - rows),
                                                           (float) geometry.pitchToRowPosition (pitch) - rows / 2.0f);
                        // Smoothing 0 jumps straight to the target, 0.5 covers 51% of the
                        // remaining distance per paint, and 1 covers 2%.
                        geometry.scrollY +=
                            (1.0f - 0.98f * settings.cameraFollowSmoothing) * (target - geometry.scrollY);
                    }
                    break;
                }
        }
        const float k = settings.cameraShake;
        if (k > 0.0f)
        {
            const double t = clockMs () * 0.001;
            constexpr double tau = 6.2832;
            // The sine weights add up to 1, so one paint shifts scrollY by at most 1.5 * k and
            // scrollX by at most 0.8 * k.
            geometry.scrollY +=
                (float) (1.5 * k
                         * (0.3 * std::sin (tau * 1.41 * t + 2.3) + 0.5 * std::sin (tau * 0.37 * t + 1.7)
                            + 0.2 * std::sin (tau * 4.13 * t + 0.9)));
            geometry.scrollX += (float) (0.8 * k
                                         * (0.3 * std::sin (tau * 1.17 * t) + 0.5 * std::sin (tau * 0.31 * t)
                                            + 0.2 * std::sin (tau * 3.73 * t)));
        }
        savedScrollX = geometry.scrollX;
        savedScrollY = geometry.scrollY;
        cameraScrollRestored = false;
    }
    else
    {
        // With follow on, the first paint after playback stops puts the camera's last position
        // back once; from then on the user's own scrolling stands. Follow mode 0 marks the restore
        // as done, so switching follow on later while stopped does not jump to an old position.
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

} // namespace quirkstave
