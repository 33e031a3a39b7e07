/*
 * Sets up the roll editor, keeps its copy of the note sequence current and handles the view, file
 * drops and the closing of tool windows. The sequence stays the source: syncFromModel compares
 * version numbers and copies only what changed into notes and lanes, which painting then reads.
 * Switching sequences therefore has to reset that bookkeeping as well as everything that refers to
 * notes by id. The editor and rollView both keep a pointer to the shown sequence, and the two must
 * change together.
 */
#include "roll/PianoRollEditor.h"
#include "appearance/SavedThemes.h"
#include "appearance/Theme.h"
#include "roll/TimelineLength.h"
#include "settings/AppSettings.h"
#include "settings/SettingsLocation.h"
#include "tools/ChordNaming.h"

#include <cstdint>

namespace quirkstave
{

PianoRollEditor::PianoRollEditor (NoteSequence& s) : sequence (&s)
{
    rollView.sequence = sequence;
    const auto& settings = AppSettings::instance ();
    hiResClock = [] { return juce::Time::getMillisecondCounterHiRes (); };
    restorePlayheadImage ();
    setWantsKeyboardFocus (true);
    // Listens to the children too, so a mouse release over one of them is also seen. The
    // destructor removes the listener again.
    addMouseListener (&foldReleaseWatcher, true);
    scanAnchorSnap = settings.scanAnchorSnap;
    setOpaque (true); // the pipeline covers every pixel
    iconArt.build (Theme::get ());
    setMouseCursor (iconArt.cursorFor (rollView.currentTool));
    loadCustomChords ();
    loadSavedThemes (savedThemeList ());
    rollView.gradientPresets = buildGradientPresets ();
    helpBarOpen = false;
    quickStartPending = settings.showQuickStartOnOpen && ! quickStartShownThisProcess;
    quickBarCollapsed = settings.quickBarCollapsed;
    geometry.keysWidth = keysWidthDefault;
    geometry.navBarShown = settings.navBarVisible;
    geometry.uiScale = uiScaleFactor ();
    geometry.updateHeaderLayout ();
    // Reserved up front, so that adding step times while painting need not allocate until that
    // many are stored.
    profile.stepTimes.reserve (PaintProfile::maxStepLabels);
    applyPerThemeOpacity (*this);
    startTimer (tickIntervalMs);
}

PianoRollEditor::~PianoRollEditor ()
{
    // The timer stops first, so no tick can reach an editor that is partly taken down.
    stopTimer ();
    closeFloatingTools ();
    closeRowSettings ();
    closeToolDialog (jiRatioDialog);
    closeToolDialog (confirmDialog);
    removeMouseListener (&foldReleaseWatcher);
    // The spelling in use is shared outside this editor. It is cleared only if it still points
    // into this editor's naming, which is about to go; one set by another editor stays.
    if (namingKeySpelling () == &naming.noteNaming ())
        setNamingKeySpelling (nullptr);
    closeHexColourEntry (false);
    releasePendingOccluders ();
}

// Keeps the scale as given in scaleView, while the grid gets a root limited to 0..11. The folded
// rows follow at the next paint, when preparePaint passes naming.grid on.
void PianoRollEditor::setScale (const Scale& s)
{
    scaleView = s;
    naming.grid.scaleHighlight = s.highlight;
    naming.grid.scaleRoot = juce::jlimit (0, 11, s.root);
    naming.grid.scaleMode = s.mode;
    naming.grid.scaleFlats = s.flats;
    naming.grid.scaleFold = s.fold;
}

// The host is not owned: it must stay alive until another one, or null, is set here. Null also
// removes the callback, so later spellings go nowhere.
void PianoRollEditor::setHost (RollHost* h) noexcept
{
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

// Showing the same sequence at the same offset changes nothing. A new offset alone still drops
// selection, hover and open tools, but leaves playing notes and a state name edit alone.
void PianoRollEditor::showSequence (NoteSequence& s, double timeOffsetBeats)
{
    if (&s == sequence && timeOffsetBeats == timeOffset)
        return;
    // The running tools are ended while sequence still points to the old one, since it is their
    // notes they refer to.
    cancelFreeTransform ();
    removeDetunePreviewVoices ();
    closeFloatingTools ();
    closeHexColourEntry (false);
    rollView.selectedNoteIds.clear ();
    rollView.selectedPoints.clear ();
    rollView.focusedNoteId = -1;
    hoverPointNoteId = hoverPointIndex = -1;
    rollView.hoveredSegmentNoteId = rollView.hoveredSegmentIndex = -1;
    cancelExtraction ();
    closeJiRatioDialog ();
    if (&s != sequence)
    {
        sequence->stopPlayingState ();
        endStateNameEdit ();
    }
    sequence = &s;
    rollView.sequence = sequence;
    timeOffset = timeOffsetBeats;
    // The new sequence may carry the same version number as the old one. Without these resets the
    // sync below could take the old notes or lanes for current.
    syncedVersion = -1;
    lanesSynced = false;
    notePieces = {};
    clearDeletePops ();
    syncFromModel ();
}

// Passes each child through childBoundsChanged, then positions the view once. Later resizes leave
// the scroll position alone.
void PianoRollEditor::resized ()
{
    geometry.width = getWidth ();
    geometry.height = getHeight ();
    for (auto* child : getChildren ())
        childBoundsChanged (child);
    if (jiRatioDialog != nullptr)
        jiRatioDialog->setBounds (getLocalBounds ());

    // The first usable layout centres the view on pitch 72, unless something scrolled already.
    if (initialLayoutDone || getHeight () <= 0)
        return;
    // The number of rows in view: at zoomY 5.12 it is 25. The negated test below also turns away a
    // NaN.
    const float v = 128.0f / geometry.zoomY;
    if (! (v > 1.0f))
        return;
    initialLayoutDone = true;
    // Any value other than 55 means the view was already placed, by setView for example, and it is
    // kept.
    if (geometry.scrollY != 55.0f)
        return;
    const float r = (float) geometry.pitchToRowPosition (72.0);
    const float n = (float) geometry.rowCount ();
    // Allows a quarter view of empty space at either end: 128 rows with 25 visible give -6.25 to
    // 109.25. With few rows the limits cross: 5 rows give -6.25 and -13.75, and the middle, -10,
    // leaves 10 empty rows on each side.
    float lo = -v / 4.0f, hi = n - v + v / 4.0f;
    if (lo > hi)
        lo = hi = (lo + hi) / 2.0f;
    geometry.scrollY = juce::jlimit (lo, hi, r - v / 2.0f + 0.5f);
}

void PianoRollEditor::syncFromModel ()
{
    // Read before the list, so an edit landing in between leaves an older number here and the next
    // call syncs again.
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
    const auto& old = notePieces.pieces ();
    notes.resize (fresh.size ());
    rollView.noteStamps.resize (fresh.size ());

    // Pieces are compared by position, so a note that moved to another index is copied even if it
    // did not change.
    for (size_t i = 0; i < fresh.size (); ++i)
        if (i >= old.size () || old[i] != fresh[i])
        {
            rollView.noteStamps[i] = 0; // first: a copy cut short by memory leaves no note its old stamp
            notes[i] = *fresh[i];
            // Each copy gets a new number, so a changed stamp shows that the note at this index
            // was replaced.
            rollView.noteStamps[i] = ++noteCopies;
        }

    // The next sync compares against this list. The version is stored only after the copies
    // succeeded, so an interrupted sync is repeated.
    notePieces = std::move (latest);
    syncLanesFromModel ();
    syncedVersion = version;
    usedPitches = usedPitchMask (notes);
    // Refreshes the snapshot while its note exists. If the note is gone, the last copy stays.
    if (designSourceId >= 0 && designSourceSequence == sequence)
        for (const auto& n : notes)
            if (n.id == designSourceId)
            {
                designSourceSnapshot = n;
                designSourceValid = true;
                break;
            }
    repaint ();
}

void PianoRollEditor::syncLanesFromModel ()
{
    // Lanes have a version of their own, so a lane edit does not copy notes, and they are checked
    // even when the notes are unchanged.
    const auto version = sequence->getCCLanesVersion ();
    if (lanesSynced && version == syncedLanesVersion)
        return;
    lanes = sequence->getCCLanesCopy ();
    syncedLanesVersion = version;
    lanesSynced = true;
    repaint ();
}

void clampHandleHeights (AutomationPoint& point) noexcept
{
    // The handle heights are offsets from the point's value, so this keeps value plus offset
    // within 0..1. At v 0.75 an offset of 0.5 becomes 0.25, and one of -1 becomes -0.75.
    point.hiy = juce::jlimit (-point.v, 1.0 - point.v, point.hiy);
    point.hoy = juce::jlimit (-point.v, 1.0 - point.v, point.hoy);
}

void PianoRollEditor::setView (float scrollX, float scrollY, float zoomX, float zoomY)
{
    // Limiting alone does not remove a NaN, so values that are not finite are replaced first. The
    // scroll limits are wide; preparePaint narrows scrollX to the timeline when no camera is
    // running.
    auto finiteOr = [] (float v, float fallback) { return std::isfinite (v) ? v : fallback; };
    geometry.zoomX = juce::jlimit (1.0f, (float) juce::jmax (geometry.timelineBeats, 128), finiteOr (zoomX, 2.0f));
    geometry.zoomY = juce::jlimit (RollGeometry::minZoomY, RollGeometry::maxZoomY, finiteOr (zoomY, 5.12f));
    geometry.scrollX = juce::jlimit (-1.0e6f, 1.0e6f, finiteOr (scrollX, 0.0f));
    geometry.scrollY = juce::jlimit (-1000.0f, 1000.0f, finiteOr (scrollY, 55.0f));
}

PianoRollEditor::View PianoRollEditor::getView () const noexcept
{
    return {geometry.scrollX, geometry.scrollY, geometry.zoomX, geometry.zoomY};
}

void PianoRollEditor::setActiveGesture (int kind)
{
    activeGesture = kind;
    // Gesture 12 remembers the scroll position and whether the camera was off when it began.
    if (kind == 12)
    {
        gestureStartedWithoutCamera = rollView.followMode == 0;
        gestureStartScrollX = geometry.scrollX;
        gestureStartScrollY = geometry.scrollY;
    }
    // Other kinds report false, so changing the gesture also ends the host's dragging state.
    if (host != nullptr)
        host->setNotesBeingDragged (kind == 3 || kind == 4);
}

void applyPerThemeOpacity (PianoRollEditor& roll)
{
    auto& theme = Theme::get ();
    const auto& skin = theme.currentSkin ();
    const auto& settings = AppSettings::instance ();
    const auto found = settings.themeGridOpacity.find (skin.name);
    const float fallback = skin.isLight () ? skin.gridOpacityLight : skin.gridOpacityDark;
    // A value stored under the skin's name wins over the skin's own default for light or dark.
    // Both are limited to 0..1.
    roll.rollView.perThemeOpacity =
        juce::jlimit (0.0f, 1.0f, found != settings.themeGridOpacity.end () ? found->second : fallback);
    theme.gridTone = 0.0f;
}

//============================================================================== drops, dialogs, pictures
bool PianoRollEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return designPanel.open && PlayheadPicture::firstPictureFile (files) != juce::File ();
}

void PianoRollEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    fileDragOver = true;
}

void PianoRollEditor::fileDragMove (const juce::StringArray&, int, int) {}

void PianoRollEditor::fileDragExit (const juce::StringArray&)
{
    fileDragOver = false;
}

void PianoRollEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    fileDragOver = false;
    const auto picture = PlayheadPicture::firstPictureFile (files);
    // A drag is accepted over the whole roll, but the drop counts only inside the panel, so panel,
    // position and file are checked again.
    if (designPanel.open && designPanel.areas.bounds.contains ((float) x, (float) y) && picture != juce::File ())
    {
        playheadPicture.load (picture);
        repaint ();
    }
}

void PianoRollEditor::choosePlayheadImage ()
{
    // The chooser answers later, when the editor may be gone; the pointer then reads null and the
    // answer is ignored. A cancelled choice yields no existing file and is ignored too.
    juce::Component::SafePointer<PianoRollEditor> alive (this);
    auto take = [alive] (const juce::File& file)
    {
        if (alive == nullptr || ! file.existsAsFile ())
            return;
        alive->playheadPicture.load (file);
        alive->repaint ();
    };
    if (pictureChooserOverride)
    {
        pictureChooserOverride (take);
        return;
    }
    // Kept in a member because the chooser must outlive this call while its window is open.
    playheadChooser = std::make_unique<juce::FileChooser> ("Choose a playhead picture", juce::File (),
                                                           "*.png;*.jpg;*.jpeg;*.gif;*.svg", true);
    playheadChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [take] (const juce::FileChooser& chooser) { take (chooser.getResult ()); });
}

void PianoRollEditor::mouseDown (const juce::MouseEvent& e)
{
    designPanel.press (e.position, e.mods);
}

void PianoRollEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (designPanel.open)
        designPanel.drag (e.position);
}

void PianoRollEditor::mouseUp (const juce::MouseEvent&)
{
    if (designPanel.open)
        designPanel.release ();
}

void PianoRollEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A wheel move the panel does not use goes to the base class, which passes it on to the
    // parent.
    if (! designPanel.wheel (wheel.deltaY))
        juce::Component::mouseWheelMove (e, wheel);
}

bool PianoRollEditor::keyPressed (const juce::KeyPress& key)
{
    return designPanel.key (key);
}

void PianoRollEditor::closeToolDialog (std::unique_ptr<juce::Component>& dialog)
{
    if (dialog == nullptr)
        return;
    // Taken out of the component before it is destroyed. The caller's pointer is null afterwards,
    // so closing twice does nothing.
    removeChildComponent (dialog.get ());
    dialog.reset ();
    repaint ();
}

void PianoRollEditor::closeExpressionPanel ()
{
    expressionPanelDirty = false;
    // The panel is hidden, not destroyed, and forgets which notes it was editing.
    if (expressionPanel != nullptr)
        expressionPanel->setVisible (false);
    rollView.expressionPanelNoteIds.clear ();
}

void PianoRollEditor::closeExtensionUi ()
{
    if (extState != nullptr && extState->toolPanel != nullptr)
    {
        removeChildComponent (extState->toolPanel.get ());
        extState->toolPanel.reset ();
        repaint ();
    }
}

// The ratio and confirm dialogs are not in this list, so the destructor closes them separately.
// The snapshots are thrown away, not written back.
void PianoRollEditor::closeFloatingTools ()
{
    // Every tool window closes without applying, Join Settings and the Expression panel too.
    for (auto* dialog :
         {&lfoDialog, &rampDialog, &joinSettingsDialog, &scaleHighlightDialog, &strumDialog, &keyboardMidiDialog,
          &chopDialog, &rhythmDialog, &grooveDialog, &quantizeDialog, &simplifyDialog, &pitchSimplifyDialog, &arpDialog,
          &unisonDialog, &tuneDialog, &equationDialog, &midiTriggerDialog})
        closeToolDialog (*dialog);
    rollView.lfoDialogNoteId = -1;
    rollView.lfoPreviewLfos.clear ();
    rollView.quantizeSnapshot.clear ();
    rollView.adjustTimingSnapshot.clear ();
    closeExpressionPanel ();
    closeExtensionUi ();
    endBrushStroke ();
}

// Empties the click areas of panels that are not shown, so a click cannot hit something no longer
// visible.
void PianoRollEditor::clearClosedPanelAreas ()
{
    if (! statesPanelOpen || helpBarOpen)
    {
        statesPanelHitRects = {};
        statesRowRects.clear ();
        statesChipRects.clear ();
    }
    const bool linkShown = linkPanelOpen && host != nullptr && host->isPlugin ();
    if (! linkShown)
    {
        linkPanelRect = linkButtonRect = linkMergeButtonRect = {};
        linkRowRects.clear ();
    }
    if (! recArmPanelDrawn)
    {
        recArmPanelRects = {};
        recArmRowRects.clear ();
    }
    if (! tuningSnapModalOpen)
    {
        tuningModalSeeded = false;
        // Both modals share the slide position, so it returns to 0 only when neither is open.
        if (! playbackSettingsOpen)
            modalSlide = 0.0f;
    }
    else if (! tuningModalSeeded)
    {
        // Counted once per opening, at the first paint that finds the modal open; closing it
        // clears the flag for the next time.
        tuningSnapOpenCount = countTuningSnapChanges ();
        tuningModalSeeded = true;
    }
}

} // namespace quirkstave
