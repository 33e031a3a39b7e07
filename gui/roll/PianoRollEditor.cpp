#include "gui/roll/PianoRollEditor.h"
#include "appearance/SavedThemes.h"
#include "appearance/Theme.h"
#include "gui/paint/TextRaster.h"
#include "gui/roll/RollEquation.h"
#include "gui/roll/RollFreeTransform.h"
#include "gui/roll/RollScanDialog.h"
#include "gui/roll/RollScanPanel.h"
#include "gui/roll/TimelineLength.h"
#include "gui/roll/pointer/ExportOverlayPaint.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/timing/AdjustTimingPanel.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"
#include "settings/SettingsLocation.h"
#include "tools/ChordNaming.h"

#include <cstdint>
#include <utility>

namespace quirkstave
{

// The roll's own modals at one place among the painter's dialogs.
class PianoRollEditor::ModalsPass final : public RollPass
{
public:
    ModalsPass (PianoRollEditor& r, RollPainter::ModalPlace p) noexcept : roll (r), place (p) {}
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override { roll.paintModalsAt (g, place); }

private:
    PianoRollEditor& roll;
    RollPainter::ModalPlace place;
};

/** The IMAGE panel's stage of the frame, painted through the roll's own entry point. */
class PianoRollEditor::ImagePanelStage final : public RollPass
{
public:
    explicit ImagePanelStage (PianoRollEditor& r) noexcept : roll (r) {}
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override { roll.paintImagePanel (g); }

private:
    PianoRollEditor& roll;
};

PianoRollEditor::PianoRollEditor (NoteSequence& s) : RollControllers (*this, *this), sequence (&s)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    rollView.sequence = sequence;
    for (int place = 0; place <= (int) RollPainter::ModalPlace::settings; ++place)
    {
        modalPasses.push_back (std::make_unique<ModalsPass> (*this, (RollPainter::ModalPlace) place));
        painter.registerPass (RollPainter::modalSlot ((RollPainter::ModalPlace) place), *modalPasses.back ());
    }
    imagePanelStage = std::make_unique<ImagePanelStage> (*this);
    painter.registerPass (RollPainter::OwnerSlot::imagePanel, *imagePanelStage);
    const auto& settings = AppSettings::instance ();
    tick.hiResClock = [] { return juce::Time::getMillisecondCounterHiRes (); };
    restorePlayheadImage ();
    setWantsKeyboardFocus (true);
    lfoWindow.refreshNoteAfterEdit = [this] (int id) { pitchOps.refreshNoteAfterEdit (id); };
    addMouseListener (&foldReleaseWatcher, true);
    scanAnchorSnap = settings.scanAnchorSnap;
    setOpaque (true); // the pipeline covers every pixel
    buildRollIcons ();
    // The theme the roll starts in is the one its notes follow until a theme change.
    design.syncThemeNoteGradient ();
    loadCustomChords ();
    loadSavedThemes (savedThemeList ());
    rollView.gradientPresets = buildGradientPresets ();
    quickStartPending = settings.showQuickStartOnOpen && ! quickStartShownThisProcess;
    quickBarCollapsed = settings.quickBarCollapsed;
    geometry.keysWidth = RollGeometry::keysWidthDefault;
    geometry.navBarShown = settings.navBarVisible;
    geometry.viewBeforeBarOne = settings.viewBeforeBarOne;
    geometry.uiScale = currentUiScale ();
    geometry.updateHeaderLayout ();
    profile.stepTimes.reserve (PaintProfile::maxStepLabels);
    applyPerThemeOpacity (*this);
    lanePanel.recordArms = {[this] (int tab, int ccLaneId) { return recordArm.flipLane (tab, ccLaneId); },
                            [this] (LanePanelView& view) { recordArm.showIn (view); }};
    // A point menu's delete lets the lane's selection go, as the Delete key does.
    laneMenus.onExpressionSelectionCleared = [this]
    {
        auto& marks = lanePanel.state ().expressionMarks;
        marks.selectedOwner = -1;
        marks.selected.clear ();
    };
    laneMenus.onCcSelectionCleared = [this]
    {
        auto& marks = lanePanel.state ().ccMarks;
        marks.selectedOwner = -1;
        marks.selected.clear ();
    };
    startTimer (RollTick::intervalMs);
}

PianoRollEditor::~PianoRollEditor ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    keyboardNotes.stopAllAuditions (true); // no note the roll started sounds on without it
    stopTimer ();
    // A window going with the roll must not leave its preview behind.
    simplify.cancelPanels ();
    launchers.cancelAllPreviews ();
    if (host != nullptr && toolWindows.equationDialog != nullptr)
        host->setPreviewOverlay ({}); // nor the equation's notes in playback
    expression.discardExpressionSession ();
    toolWindows.closeFloatingTools ();
    rowCard.close ();
    toolWindows.closeToolDialog (toolWindows.jiRatioDialog);
    toolWindows.closeToolDialog (toolWindows.confirmDialog);
    removeMouseListener (&foldReleaseWatcher);
    if (namingKeySpelling () == &naming.noteNaming ())
        setNamingKeySpelling (nullptr);
    closeHexColourEntry (false);
    if (noteDesignPanel.open)
        closeNoteDesignPanel ();          // the previewed colours are not the notes' own
    toolWindows.deleteReleasedWindows (); // while every part their callbacks knew is still here
}

void PianoRollEditor::closeJiRatioDialog ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    toolWindows.closeToolDialog (toolWindows.jiRatioDialog);
}

void PianoRollEditor::setScale (const Scale& s)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    scaleView = s;
    setScaleHighlight (s.highlight, s.root, s.mode, s.flats);
    setFoldToScale (s.fold);
}

void PianoRollEditor::setScaleHighlight (bool on, int root, int scaleIndex, bool flats)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    scaleView.highlight = on;
    scaleView.root = root;
    scaleView.mode = scaleIndex;
    scaleView.flats = flats;
    naming.grid.scaleHighlight = on;
    naming.grid.scaleRoot = juce::jlimit (0, 11, root);
    naming.grid.scaleMode = scaleIndex;
    naming.grid.scaleFlats = flats;
    repaint ();
}

void PianoRollEditor::setFoldToScale (bool folded)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    scaleView.fold = folded;
    naming.grid.scaleFold = folded;
    repaint ();
}

bool PianoRollEditor::isLoopOn () const noexcept
{
    return rollView.loopRangeOn;
}

void PianoRollEditor::setHost (RollHost* h) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    host = h;
    if (host == nullptr)
    {
        naming.onSpellingRebuilt = nullptr;
        return;
    }
    // The processor names notes the way the roll spells them: it gets every new spelling, and the
    // current one now.
    naming.onSpellingRebuilt = [this] (const KeySpelling& spelling, int key)
    {
        if (host != nullptr)
            host->setNoteNaming (spelling, key);
    };
    const auto& spelling = naming.noteNaming (); // builds the spelling, and with it the key
    host->setNoteNaming (spelling, naming.spellingKey ());
}

void PianoRollEditor::showSequence (NoteSequence& s, double timeOffsetBeats)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (&s == sequence && timeOffsetBeats == timeOffset)
        return;
    cancelFreeTransform ();
    states.commitStateRename (false);
    removeDetunePreviewVoices ();
    // A tool previewing on the old pattern gives its notes back before its window goes: dropping
    // the saved notes would leave the preview there for good.
    launchers.cancelAllPreviews ();
    // The equation panel's notes play mixed into the pattern being left, in place of the next one.
    equationtool::closeEquationDialog (pointerContext, toolWindows, painter);
    toolWindows.closeFloatingTools ();
    closeHexColourEntry (false);
    // Before the sequence goes: the card puts back the colours it previewed on its notes.
    if (&s != sequence && noteDesignPanel.open)
        closeNoteDesignPanel ();
    rollView.selectedNoteIds.clear ();
    rollView.selectedPoints.clear ();
    rollView.focusedNoteId = -1;
    gestures.forgetHover ();
    cancelExtraction (); // a preview of another pattern's layer must not land here
    closeJiRatioDialog ();
    if (&s != sequence)
    {
        sequence->stopPlayingState ();
        toolWindows.stateNameEditing = false;
        // The cut chip's pieces are notes of this sequence: a choice made after the switch would
        // write their layers over the other sequence's notes of the same ids.
        if (expression.exprCutChip != nullptr)
            removeChildComponent (expression.exprCutChip.get ());
        expression.exprCutChip.reset ();
        expression.exprCutPieces.clear ();
    }
    const bool otherPattern = &s != sequence;
    sequence = &s;
    rollView.sequence = sequence;
    lfoGestures.noteListChanged ();
    // Each pattern holds its own groove: the grid takes the new one's, not the one just left.
    if (otherPattern)
        syncViewAfterUndo ();
    timeOffset = timeOffsetBeats;
    syncedVersion = -1;
    frameState.lanesSynced = false;
    frameState.notePieces = {};
    clearDeletePops ();
    syncFromModel ();
}

void PianoRollEditor::resized ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    geometry.width = getWidth ();
    geometry.height = getHeight ();
    for (auto* child : getChildren ())
        childBoundsChanged (child);
    if (toolWindows.jiRatioDialog != nullptr)
        toolWindows.jiRatioDialog->setBounds (getLocalBounds ());

    // The first usable layout centres the view on pitch 72, unless something scrolled already.
    if (frameState.initialLayoutDone || getHeight () <= 0)
        return;
    const float v = 128.0f / geometry.zoomY;
    if (! (v > 1.0f))
        return;
    frameState.initialLayoutDone = true;
    if (geometry.scrollY != 55.0f)
        return;
    const float r = (float) geometry.pitchToRowPosition (72.0);
    const float n = (float) geometry.rowCount ();
    float lo = -v / 4.0f, hi = n - v + v / 4.0f;
    if (lo > hi)
        lo = hi = (lo + hi) / 2.0f;
    geometry.scrollY = juce::jlimit (lo, hi, r - v / 2.0f + 0.5f);
}

void PianoRollEditor::syncFromModel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto version = (std::int64_t) sequence->getVersion ();
    if (version == syncedVersion)
    {
        syncLanesFromModel ();
        return;
    }

    // Notes that are still the same piece at the same place keep their copy, so one edit costs
    // one note.
    auto latest = sequence->getNoteList ();
    const auto& fresh = latest.pieces ();
    const auto& old = frameState.notePieces.pieces ();
    // The used pitches count the roll's copies: a copy replaced or dropped is taken back, a new
    // one added. After a sync cut short by memory they are counted over again.
    auto& use = frameState.pitchUse;
    const bool counted = frameState.pitchUseComplete;
    frameState.pitchUseComplete = false;
    const size_t copies = notes.size ();
    if (counted)
        for (size_t i = fresh.size (); i < copies; ++i)
            use.remove (notes[i]);
    if (fresh.size () != copies)
        lfoGestures.noteListChanged ();
    notes.resize (fresh.size ());
    rollView.noteStamps.resize (fresh.size ());

    for (size_t i = 0; i < fresh.size (); ++i)
        if (i >= old.size () || old[i] != fresh[i])
        {
            rollView.noteStamps[i] = 0; // first: a copy cut short by memory leaves no note its old stamp
            if (counted && i < copies)
                use.remove (notes[i]);
            notes[i] = *fresh[i];
            rollView.noteStamps[i] = ++frameState.noteCopies;
            if (counted)
                use.add (notes[i]);
        }

    frameState.notePieces = std::move (latest);
    if (! counted)
    {
        use.clear ();
        for (const auto& n : notes)
            use.add (n);
    }
    frameState.pitchUseComplete = true;
    syncLanesFromModel ();
    syncedVersion = version;
    frameState.usedPitches = use.usedPitchMask ();
    if (design.designSourceId >= 0)
        for (const auto& n : notes)
            if (n.id == design.designSourceId)
            {
                design.sourceCopied (n);
                break;
            }
    // The chord built on a Stamp target follows its edits on the next tick (which sleeps at rest).
    if (rollView.currentTool == 5)
        tick.restart ();
    repaint ();
}

void PianoRollEditor::syncLanesFromModel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto version = sequence->getCCLanesVersion ();
    if (frameState.lanesSynced && version == frameState.syncedLanesVersion)
        return;
    lanes = sequence->getCCLanesCopy ();
    frameState.syncedLanesVersion = version;
    frameState.lanesSynced = true;
    repaint ();
}

void PianoRollEditor::setView (float scrollX, float scrollY, float zoomX, float zoomY)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto finiteOr = [] (float v, float fallback) { return std::isfinite (v) ? v : fallback; };
    geometry.zoomX = juce::jlimit (1.0f, (float) juce::jmax (geometry.timelineBeats, 128), finiteOr (zoomX, 2.0f));
    geometry.zoomY = juce::jlimit (RollGeometry::minZoomY, RollGeometry::maxZoomY, finiteOr (zoomY, 5.12f));
    geometry.scrollX = juce::jlimit (-1.0e6f, 1.0e6f, finiteOr (scrollX, 0.0f));
    geometry.scrollY = juce::jlimit (-1000.0f, 1000.0f, finiteOr (scrollY, 55.0f));
}

PianoRollEditor::View PianoRollEditor::getView () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return {geometry.scrollX, geometry.scrollY, geometry.zoomX, geometry.zoomY};
}

void applyPerThemeOpacity (PianoRollEditor& roll)
{
    auto& theme = Theme::get ();
    const auto& skin = theme.currentSkin ();
    const auto& settings = AppSettings::instance ();
    const auto found = settings.themeGridOpacity.find (skin.name);
    const float fallback = skin.isLight () ? skin.gridOpacityLight : skin.gridOpacityDark;
    roll.rollView.perThemeOpacity =
        juce::jlimit (0.0f, 1.0f, found != settings.themeGridOpacity.end () ? found->second : fallback);
    theme.gridTone = 0.0f;
}

//============================================================================== the pointer and the keys
void PianoRollEditor::mouseDown (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const ProfileScope scope (tick, profile, "input: mouseDown");
    const ShowChangedCursor shownCursor (*this);
    // A press after the edited LFO's note went, or after the roll's notes changed under the edit,
    // is a press with no LFO edited.
    lfoGestures.dropStaleEdit (true);
    gestures.beginPress (e.position, e.mods, e.getNumberOfClicks ());
    clicks.handleMouseDown (e);
}

void PianoRollEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    gestures.clearPressAndHold ();
    gestures.doubleClick (e);
}

void PianoRollEditor::mouseDrag (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const ProfileScope scope (tick, profile, "input: mouseDrag");
    const ShowChangedCursor shownCursor (*this);
    // Whichever handler takes the event, the linked notes follow what it did.
    struct FollowLinks
    {
        RollGestures& gestures;
        ~FollowLinks () { gestures.followSmartLinks (); }
    } const followLinks{gestures};
    updatePointerGuides (e.position, true);
    if (clicks.dragScrub (e.position))
        return;
    // A press waiting for its hold ignores the first few pixels, wherever it was armed.
    if (gestures.pressAndHoldDragCheck (e.position))
        return;
    if (scanDialogMouseDrag (pointerContext, scans, e.position) || freeTransformMouseDrag (e)
        || scanPanelDrag (scanPanelParts, e.position) || gestures.dragScanMove (e))
        return;
    if (handOverlayDrag (e) || detuneTool.detuneMouseDrag (e))
        return;
    if (designPanel.open)
    {
        designPanel.drag (e.position);
        return;
    }
    if (lanePanel.drag (e.position, e.mods) || ccLane.drag (e.position, e.mods) || noteLane.drag (e.position, e.mods)
        || lfoGestures.drag (e))
        return;
    if (! noteDesignPanel.drag (e.position, e.mods) && ! imagePanel.drag (e.position))
    {
        clicks.handleMouseDrag (e);
        gestures.drag (e);
    }
}

void PianoRollEditor::mouseUp (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const ProfileScope scope (tick, profile, "input: mouseUp");
    if (clicks.releaseScrub ())
    {
        mouseMove (e);
        return;
    }
    if (scanDialogMouseUp (scans) || freeTransformMouseUp (e) || scanPanelRelease (scanPanelParts)
        || gestures.releaseScanMove ())
        return;
    if (link.mouseUp (e))
        return;
    if (detuneTool.detuneMouseUp ())
    {
        gestures.clearActiveGesture ();
        return;
    }
    if (navigatorMouseUp ())
        return;
    if (designPanel.open)
    {
        designPanel.release ();
        return;
    }
    noteDesignPanel.release ();
    imagePanel.release ();
    lanePanel.release ();
    ccLane.release ();
    noteLane.release ();
    if (lfoGestures.release (e))
        return;
    juce::Component::SafePointer<PianoRollEditor> alive (this);
    const bool refresh = e.mods.isRightButtonDown () || gestures.releaseRefreshesHover ();
    clicks.handleMouseUp (e);
    if (alive == nullptr)
        return;
    gestures.release (e);
    if (alive != nullptr && refresh && ! juce::Desktop::getInstance ().getMainMouseSource ().isDragging ()
        && getLocalBounds ().toFloat ().contains (e.position))
        mouseMove (e);
}

void PianoRollEditor::mouseMove (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    {
        const ProfileScope scope (tick, profile, "input: mouseMove");
        handleMouseMove (e);
    }
    juce::Desktop::getInstance ().getMainMouseSource ().forceMouseCursorUpdate ();
}

void PianoRollEditor::updatePointerGuides (juce::Point<float> position, bool inside)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& o = rollView.overlays;
    // The Cut tool aims along a crosshair through the pointer over the note area.
    const bool shown = inside && rollView.currentTool == 3 && rollView.geometry.noteArea ().contains (position);
    if (shown == o.guidesVisible && (! shown || (o.guideX == position.x && o.guideY == position.y)))
        return;
    const auto repaintLines = [this, &o]
    {
        repaint ((int) o.guideX - 2, 0, 5, getHeight ());
        repaint (0, (int) o.guideY - 2, getWidth (), 5);
    };
    if (o.guidesVisible)
        repaintLines ();
    o.guidesVisible = shown;
    o.guideX = position.x;
    o.guideY = position.y;
    if (shown)
        repaintLines ();
}

void PianoRollEditor::handleMouseMove (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    updatePointerGuides (e.position, true);
    gestures.hoverPreamble (e);
    // Beside the overlays that come late in the hover, the quick bar (and beside the preferences or
    // camera settings the header too) still answers the pointer.
    if (hoverBesideOverlays (e.position))
        return;
    // The open export overlay takes every press, so the roll under it shows no hover either.
    if (exportOverlay.isOpen ())
        if (const auto shown = exportOverlayHover ({pointerContext, exportOverlay, dragOut}, e.position))
            setMouseCursor (*shown);
    // The Scan Audio dialog, a running Free Transform, the Link panel or the synth card under the
    // pointer sets the cursor itself.
    // A pending mesh and the Detune panel under an open overlay take no hover, as they take no press.
    const bool overlay = overlayTakesHover (e.position);
    const bool linkHover = exportOverlay.isOpen () || scanDialogHover (pointerContext, scans, e.position)
                           || (! overlay && freeTransformMouseMove (e)) || link.mouseMove (e, menus.overlays.setPitch);
    if (! linkHover && panels.tuningSnapModalOpen)
        tuningSnap.mouseMove (e.position);
    else if (! linkHover && ! overlay && detuneTool.detuneMouseMove (e))
    {
    }
    // An open overlay takes the hover before the navigation bar beside it, as it takes its presses;
    // beside the Set Pitch panel the hover ends before the bar's turn.
    else if (! linkHover && (overlay || menus.overlays.setPitch || ! navigatorMouseMove (e)))
    {
        noteDesignPanel.hover (e.position);
        // A colour range guide away from the card drags up and down.
        if (noteDesignPanel.open && ! noteDesignPanel.layout.card.contains (e.position)
            && hitPitchRangeHandle (e.position.x, e.position.y) != 0)
            setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        else
        {
            gestures.hover (e);
            hoverOpenModal (e.position);
            if (noteDesignPanel.open && noteDesignPanel.layout.card.contains (e.position))
                setMouseCursor (noteDesignPanel.cursorAt (e.position));
        }
    }
}

bool PianoRollEditor::hoverBesideOverlays (juce::Point<float> p)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (const int steps = stepsBesideOverlays (p); steps > 0)
        return gestures.hoverBesideOverlay (p, steps > 1);
    if (overlayTakesHover (p) || menus.overlays.setPitch)
        gestures.quickBarLetGo ();
    return false;
}

int PianoRollEditor::stepsBesideOverlays (juce::Point<float> p) const
{
    const auto& open = menus.overlays;
    // The modals whose hover comes before the quick bar's keep it, as do the record modal and Set
    // Pitch, whose hover ends early.
    if (! anyOverlayOpen () || designPanel.open || open.mpeDefaults || open.stretchToBpm || open.setPitch
        || panels.mpeRecordModalOpen || panels.tuningSnapModalOpen || scans.dialogOpen)
        return 0;
    // A frame not painted yet covers everything.
    const auto covers = [p] (bool shown, juce::Rectangle<float> frame)
    { return shown && (frame.isEmpty () || frame.contains (p)); };
    // Adjust Timing's panel is drawn by a child as wide as the roll, which hands on the moves.
    const auto* timing = adjustTiming.getPanel ();
    const bool exportOpen = exportOverlay.isOpen (), timingOpen = rollView.adjustTimingOpen;
    if (covers (exportOpen, exportOverlay.layout ().frame)
        || covers (timingOpen, timing != nullptr ? timing->panel : juce::Rectangle<float> ())
        || covers (panels.playbackSettingsOpen, settingsModals.playback.frame)
        || covers (panels.preferencesOpen, preferences.layout.frame)
        || covers (panels.cameraSettingsOpen, settingsModals.camera.frame))
        return 0;
    return exportOpen || timingOpen || panels.playbackSettingsOpen ? 1 : 2;
}

void PianoRollEditor::hoverOpenModal (juce::Point<float> p)
{
    const auto& open = menus.overlays;
    if (open.mpeDefaults || open.stretchToBpm)
        setMouseCursor (juce::MouseCursor::NormalCursor);
    else if (designPanel.open)
        setMouseCursor (designPanel.cursorAt (p));
    else if (panels.playbackSettingsOpen)
    {
        const auto& modal = settingsModals.playback;
        const bool over = modal.closeBox.contains (p) || modal.cancel.contains (p) || modal.apply.contains (p);
        setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint (modal.frame.expanded (4.0f).getSmallestIntegerContainer ());
    }
}

void PianoRollEditor::mouseExit (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    updatePointerGuides (e.position, false);
    gestures.exit ();
}

bool PianoRollEditor::keyPressed (const juce::KeyPress& key)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    markUserActivity ();
    return keyDispatch.keyPressed (key);
}

void PianoRollEditor::focusLost (FocusChangeType)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The focus stayed in the window when the newly focused component shares its top level.
    const auto* now = juce::Component::getCurrentlyFocusedComponent ();
    keyDispatch.focusLost (now == nullptr || now->getTopLevelComponent () != getTopLevelComponent ());
}

void PianoRollEditor::syncTuning ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    ++frameState.tuningSyncs;
    tuningSnap.syncTuning ();
}

double PianoRollEditor::snapBeatToGridNonNegative (double beat, bool bypass) const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return juce::jmax (0.0, snapBeatToGrid (beat, bypass));
}

void PianoRollEditor::updateEraserHint (juce::String& text, const juce::Drawable*& icon) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A toast takes the line while it lasts.
    if (const auto toast = notices.currentToast (); toast.isNotEmpty ())
    {
        text = toast;
        icon = nullptr;
        return;
    }
    text = gestures.statusLineText (&icon);
}

void PianoRollEditor::visibilityChanged ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    keyDispatch.visibilityChanged (isVisible ());
    if (! isVisible ())
        handOver.rollHidden ();
}

void PianoRollEditor::buildRollIcons ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    iconArt.build (Theme::get ());
    // The Brush cursor is tinted inside the Brush tool's own picture.
    cursors.setBrushTemplate (iconArt.cursorImage (RollIconArt::brush));
    setMouseCursor (cursors.forTool (rollView.currentTool, iconArt));
}

void PianoRollEditor::rebuildPencilCursor ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const bool shown = cursors.isPencil (getMouseCursor ());
    const auto pencil = cursors.pencilCursor (Theme::get ().currentSkin ().noteColour ());
    if (shown)
        setMouseCursor (pencil);
}

void PianoRollEditor::showPitchModeNotice ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    showNotice ("Switch to Pitch mode to place notes", "Press Alt+1 or click the Pitch lane button", 0.0f);
    repaint ();
}

void PianoRollEditor::showNotice (const juce::String& title, const juce::String& detail, float hold)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    notices.show (title, detail, hold);
}

void PianoRollEditor::markExtensionsChanged ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    chrome.extensionsNoticed = true;
    if (chrome.extensionsButtonShown)
        return;
    chrome.extensionsButtonShown = true;
    repaint ();
}

void PianoRollEditor::setGridAppearanceSlider (int index, float fraction)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    setGridParamFromSlider (index, fraction);
    repaint ();
}

float PianoRollEditor::gridSliderPosition (int index) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return gridParamSliderPosition (index);
}

void PianoRollEditor::showGradientStopSelector (int layerId, int stopIndex)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    quirkstave::showGradientStopSelector (*this, scans, launchers, layerId, stopIndex);
}

void PianoRollEditor::setGrid (const Grid& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    gridView = g;
    rollView.gridDivision = g.fixed, rollView.gridTriplet = g.triplet, rollView.gridDotted = g.dotted;
}

} // namespace quirkstave
