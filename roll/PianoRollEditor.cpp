#include "roll/PianoRollEditor.h"
#include "appearance/PictureFiles.h"
#include "appearance/SavedThemes.h"
#include "appearance/Theme.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "roll/TimelineLength.h"
#include "roll/paint/TextRaster.h"
#include "settings/AppSettings.h"
#include "settings/SettingsLocation.h"
#include "tools/ChordNaming.h"

#include <cstdint>

namespace quirkstave
{

PianoRollEditor::PianoRollEditor (NoteSequence& s) : sequence (&s)
{
    const auto& settings = AppSettings::instance ();
    hiResClock = [] { return juce::Time::getMillisecondCounterHiRes (); };
    reloadPlayheadImage ();
    setWantsKeyboardFocus (true);
    addMouseListener (&foldReleaseWatcher, true);
    scanAnchorSnap = settings.scanAnchorSnap;
    setOpaque (true); // the pipeline covers every pixel
    iconArt.build (Theme::get ());
    setMouseCursor (iconArt.cursorFor (currentTool));
    loadCustomChords ();
    loadSavedThemes (savedThemeList ());
    gradientPresets = buildGradientPresets ();
    helpBarOpen = false;
    quickStartPending = settings.showQuickStartOnOpen && ! quickStartShownThisProcess;
    quickBarCollapsed = settings.quickBarCollapsed;
    geometry.keysWidth = keysWidthDefault;
    geometry.navBarShown = settings.navBarVisible;
    geometry.uiScale = uiScaleFactor ();
    geometry.updateHeaderLayout ();
    profile.stepTimes.reserve (PaintProfile::maxStepLabels);
    applyPerThemeOpacity (*this);
    startTimer (tickIntervalMs);
}

PianoRollEditor::~PianoRollEditor ()
{
    stopTimer ();
    closeFloatingTools ();
    closeRowSettings ();
    closeToolDialog (jiRatioDialog);
    closeToolDialog (confirmDialog);
    removeMouseListener (&foldReleaseWatcher);
    if (namingKeySpelling () == &naming.noteNaming ())
        setNamingKeySpelling (nullptr);
    closeHexColourEntry (false);
    releasePendingOccluders ();
}

void PianoRollEditor::setScale (const Scale& s)
{
    scaleView = s;
    naming.grid.scaleHighlight = s.highlight;
    naming.grid.scaleRoot = juce::jlimit (0, 11, s.root);
    naming.grid.scaleMode = s.mode;
    naming.grid.scaleFlats = s.flats;
    naming.grid.scaleFold = s.fold;
}

void PianoRollEditor::setProcessor (QuirkstaveAudioProcessor* p) noexcept
{
    processor = p;
    if (processor == nullptr)
    {
        naming.onSpellingRebuilt = nullptr;
        return;
    }
    // The processor names notes the way the roll spells them: it gets every new spelling, and the
    // current one now.
    naming.onSpellingRebuilt = [this] (const KeySpelling& spelling, int key)
    {
        if (processor != nullptr)
        {
            processor->processorNaming = spelling;
            processor->processorNamingKey = key;
        }
    };
    processor->processorNaming = naming.noteNaming ();
    processor->processorNamingKey = naming.spellingKey ();
}

void PianoRollEditor::showSequence (NoteSequence& s, double timeOffsetBeats)
{
    if (&s == sequence && timeOffsetBeats == timeOffset)
        return;
    cancelFreeTransform ();
    removeDetunePreviewVoices ();
    closeFloatingTools ();
    closeHexColourEntry (false);
    selectedNoteIds.clear ();
    selectedPoints.clear ();
    focusedNoteId = -1;
    hoverPointNoteId = hoverPointIndex = -1;
    hoveredSegmentNoteId = hoveredSegmentIndex = -1;
    cancelExtraction ();
    closeJiRatioDialog ();
    if (&s != sequence)
    {
        sequence->stopPlayingState ();
        endStateNameEdit ();
    }
    sequence = &s;
    timeOffset = timeOffsetBeats;
    syncedVersion = -1;
    lanesSynced = false;
    notePieces = {};
    clearDeletePops ();
    syncFromModel ();
}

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
    const float v = 128.0f / geometry.zoomY;
    if (! (v > 1.0f))
        return;
    initialLayoutDone = true;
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
    noteTables.resize (fresh.size ());
    noteTablesReady.resize (fresh.size ());

    for (size_t i = 0; i < fresh.size (); ++i)
        if (i >= old.size () || old[i] != fresh[i])
        {
            noteTablesReady[i] = 0; // first: a copy cut short by memory leaves no tables marked made
            notes[i] = *fresh[i];
        }

    notePieces = std::move (latest);
    syncLanesFromModel ();
    syncedVersion = version;
    usedPitches = usedPitchMask (notes);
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

size_t PianoRollEditor::indexInNotes (const NoteData& note) const noexcept
{
    // Compared as addresses: a note of notes has tables, a copy (a preview, a part) has none.
    const auto at = reinterpret_cast<std::uintptr_t> (&note), from = reinterpret_cast<std::uintptr_t> (notes.data ());
    if (noteTables.size () != notes.size () || noteTablesReady.size () != notes.size () || at < from
        || at >= from + notes.size () * sizeof (NoteData) || (at - from) % sizeof (NoteData) != 0)
        return notes.size ();
    return (at - from) / sizeof (NoteData);
}

const NotePitchTables* PianoRollEditor::tablesOf (const NoteData& note) const noexcept
{
    const size_t i = indexInNotes (note);
    return i < notes.size () && noteTablesReady[i] != 0 && curveTablesRead.load (std::memory_order_relaxed)
               ? noteTables[i].get ()
               : nullptr;
}

void PianoRollEditor::makeTablesOf (const NoteData& note)
{
    const size_t i = indexInNotes (note);
    if (i >= notes.size () || noteTablesReady[i] != 0)
        return;
    if (noteTables[i] == nullptr)
        noteTables[i] = std::make_unique<NotePitchTables> ();
    noteTables[i]->build (notes[i]);
    noteTablesReady[i] = 1;
}

void PianoRollEditor::syncLanesFromModel ()
{
    const auto version = sequence->getCCLanesVersion ();
    if (lanesSynced && version == syncedLanesVersion)
        return;
    lanes = sequence->getCCLanesCopy ();
    syncedLanesVersion = version;
    lanesSynced = true;
    repaint ();
}

juce::Rectangle<float> PianoRollEditor::noteAreaToBottom () const noexcept
{
    const auto area = geometry.noteArea ();
    const float y = juce::jmin (area.getY (), (float) getHeight ());
    return {area.getX (), y, area.getWidth (), (float) getHeight () - y};
}

bool PianoRollEditor::isPointHighlighted (int noteId, int pointIndex) const
{
    if (selectedPoints.count ({noteId, pointIndex}) > 0)
        return true;
    return hoveredSegmentIndex >= 0 && noteId == hoveredSegmentNoteId
           && (pointIndex == hoveredSegmentIndex || pointIndex == hoveredSegmentIndex + 1);
}

void clampHandleHeights (AutomationPoint& point) noexcept
{
    point.hiy = juce::jlimit (-point.v, 1.0 - point.v, point.hiy);
    point.hoy = juce::jlimit (-point.v, 1.0 - point.v, point.hoy);
}

void PianoRollEditor::setView (float scrollX, float scrollY, float zoomX, float zoomY)
{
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

double PianoRollEditor::ledPlayheadBeat (double t) const noexcept
{
    if (playheadLeadBeats <= 0.0 || (followMode == 0 && ! (playheadLeadActive && revealMode)))
        return t;
    const double u = t + playheadLeadBeats;
    if (playheadWrapEndBeat > 0.0 && u >= playheadWrapEndBeat)
    {
        if (playheadWrapStartBeat >= 0.0 && playheadWrapStartBeat < playheadWrapEndBeat)
            return u - playheadWrapEndBeat + playheadWrapStartBeat;
        return playheadWrapEndBeat - 0.000001;
    }
    return u;
}

double PianoRollEditor::displayedPlayheadBeat () const noexcept
{
    return displayPlayheadBeat >= 0.0 ? displayPlayheadBeat : ledPlayheadBeat (playheadBeat.load ());
}

void PianoRollEditor::setActiveGesture (int kind)
{
    activeGesture = kind;
    if (kind == 12)
    {
        gestureStartedWithoutCamera = followMode == 0;
        gestureStartScrollX = geometry.scrollX;
        gestureStartScrollY = geometry.scrollY;
    }
    if (processor != nullptr)
        processor->notesBeingDragged.store (kind == 3 || kind == 4, std::memory_order_relaxed);
}

void applyPerThemeOpacity (PianoRollEditor& roll)
{
    auto& theme = Theme::get ();
    const auto& skin = theme.currentSkin ();
    const auto& settings = AppSettings::instance ();
    const auto found = settings.themeGridOpacity.find (skin.name);
    const float fallback = skin.isLight () ? skin.gridOpacityLight : skin.gridOpacityDark;
    roll.perThemeOpacity =
        juce::jlimit (0.0f, 1.0f, found != settings.themeGridOpacity.end () ? found->second : fallback);
    theme.gridTone = 0.0f;
}

//============================================================================== drops, dialogs, pictures
bool PianoRollEditor::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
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

void PianoRollEditor::filesDropped (const juce::StringArray&, int, int)
{
    fileDragOver = false;
}

void PianoRollEditor::closeToolDialog (std::unique_ptr<juce::Component>& dialog)
{
    if (dialog == nullptr)
        return;
    removeChildComponent (dialog.get ());
    dialog.reset ();
    repaint ();
}

void PianoRollEditor::closeExpressionPanel ()
{
    expressionPanelDirty = false;
    if (expressionPanel != nullptr)
        expressionPanel->setVisible (false);
    expressionPanelNoteIds.clear ();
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

void PianoRollEditor::closeFloatingTools ()
{
    // Every tool window closes without applying, Join Settings and the Expression panel too.
    for (auto* dialog :
         {&lfoDialog, &rampDialog, &joinSettingsDialog, &scaleHighlightDialog, &strumDialog, &keyboardMidiDialog,
          &chopDialog, &rhythmDialog, &grooveDialog, &quantizeDialog, &simplifyDialog, &pitchSimplifyDialog, &arpDialog,
          &unisonDialog, &tuneDialog, &equationDialog, &midiTriggerDialog})
        closeToolDialog (*dialog);
    lfoDialogNoteId = -1;
    lfoPreviewLfos.clear ();
    quantizeSnapshot.clear ();
    adjustTimingSnapshot.clear ();
    closeExpressionPanel ();
    closeExtensionUi ();
    endBrushStroke ();
}

void PianoRollEditor::reloadPlayheadImage ()
{
    customPlayhead = {};
    const auto name = AppSettings::instance ().playheadImageFile;
    if (name.isEmpty ())
        return;
    // Only a file of the "Playhead" folder: a stored name cannot point elsewhere.
    const auto file = settingsFolder ().getChildFile ("Playhead").getChildFile (juce::File::createLegalFileName (name));
    if (! file.existsAsFile () || file.getSize () > 10 * 1024 * 1024)
        return;
    customPlayhead.file = file.getFullPathName ();
    customPlayhead.image = loadPictureWithin (file);
}

void PianoRollEditor::clearClosedPanelAreas ()
{
    if (! statesPanelOpen || helpBarOpen)
    {
        statesPanelHitRects = {};
        statesRowRects.clear ();
        statesChipRects.clear ();
    }
    const bool linkShown =
        linkPanelOpen && processor != nullptr && processor->wrapperType != juce::AudioProcessor::wrapperType_Standalone;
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
        if (! playbackSettingsOpen)
            modalSlide = 0.0f;
    }
    else if (! tuningModalSeeded)
    {
        tuningSnapOpenCount = countTuningSnapChanges ();
        tuningModalSeeded = true;
    }
}

} // namespace quirkstave
