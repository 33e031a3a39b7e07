#pragma once

#include "appearance/PlayheadPicture.h"
#include "appearance/ThemeColourEditor.h"
#include "gui/paint/PitchRows.h"
#include "gui/paint/RollPainter.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollHostSlot.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/CustomNoteSettingsDialog.h"
#include "gui/roll/Eyedropper.h"
#include "gui/roll/FreeTransformCalls.h"
#include "gui/roll/GamepadInput.h"
#include "gui/roll/PaintToolCalls.h"
#include "gui/roll/PlayheadHandOver.h"
#include "gui/roll/ProfileScope.h"
#include "gui/roll/RollAdjustTiming.h"
#include "gui/roll/RollAudition.h"
#include "gui/roll/RollBench.h"
#include "gui/roll/RollBenchCalls.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/RollCcLanes.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/roll/RollChrome.h"
#include "gui/roll/RollCursors.h"
#include "gui/roll/RollDetune.h"
#include "gui/roll/RollDragAudition.h"
#include "gui/roll/RollDragCursor.h"
#include "gui/roll/RollEditCommands.h"
#include "gui/roll/RollExpressionPanel.h"
#include "gui/roll/RollExtensions.h"
#include "gui/roll/RollFileDrops.h"
#include "gui/roll/RollGamepad.h"
#include "gui/roll/RollHeldPresses.h"
#include "gui/roll/RollIconArt.h"
#include "gui/roll/RollKeyPanelCalls.h"
#include "gui/roll/RollKeyViewCalls.h"
#include "gui/roll/RollKeyboardNotes.h"
#include "gui/roll/RollKeys.h"
#include "gui/roll/RollLaneLfos.h"
#include "gui/roll/RollLanePanel.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/RollLink.h"
#include "gui/roll/RollLoopMenu.h"
#include "gui/roll/RollModals.h"
#include "gui/roll/RollNavigator.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollNoteMenu.h"
#include "gui/roll/RollNotices.h"
#include "gui/roll/RollPaintTools.h"
#include "gui/roll/RollPanelSeams.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollPerform.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/RollPlaybackHeader.h"
#include "gui/roll/RollPointEditing.h"
#include "gui/roll/RollReadouts.h"
#include "gui/roll/RollRecordPanels.h"
#include "gui/roll/RollRowCard.h"
#include "gui/roll/RollScanLayers.h"
#include "gui/roll/RollSimplify.h"
#include "gui/roll/RollSoundCalls.h"
#include "gui/roll/RollStampPalette.h"
#include "gui/roll/RollStates.h"
#include "gui/roll/RollStrikeLabels.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/RollToolState.h"
#include "gui/roll/RollTriggerPanel.h"
#include "gui/roll/RollTuningCalls.h"
#include "gui/roll/RollTuningSnap.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/RollVoiceTrace.h"
#include "gui/roll/ScanLayerCalls.h"
#include "gui/roll/ScanPanelParts.h"
#include "gui/roll/StampPaletteCalls.h"
#include "gui/roll/StampSound.h"
#include "gui/roll/StampSoundCalls.h"
#include "gui/roll/TickCalls.h"
#include "gui/roll/TuningSnapCalls.h"
#include "gui/roll/design/BackgroundImagePanel.h"
#include "gui/roll/design/DesignCalls.h"
#include "gui/roll/design/DesignPanel.h"
#include "gui/roll/design/GradientStopSelector.h"
#include "gui/roll/design/NoteDesignPanel.h"
#include "gui/roll/pointer/CcLaneClicks.h"
#include "gui/roll/pointer/ChromeClicks.h"
#include "gui/roll/pointer/ClickCalls.h"
#include "gui/roll/pointer/ExportOverlay.h"
#include "gui/roll/pointer/GestureCalls.h"
#include "gui/roll/pointer/GestureToolCalls.h"
#include "gui/roll/pointer/HelpBarClicks.h"
#include "gui/roll/pointer/KeysColumnClicks.h"
#include "gui/roll/pointer/LaneMenus.h"
#include "gui/roll/pointer/MenuCalls.h"
#include "gui/roll/pointer/NoteLaneClicks.h"
#include "gui/roll/pointer/PreferencesClicks.h"
#include "gui/roll/pointer/QuickBarClicks.h"
#include "gui/roll/pointer/RecordArmClicks.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollDragOut.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollLfoGestures.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RulerClicks.h"
#include "gui/roll/pointer/SaveAsPatternPanel.h"
#include "gui/roll/pointer/ScrubCalls.h"
#include "gui/roll/pointer/SettingsModalClicks.h"
#include "gui/roll/pointer/ShortcutEditorClicks.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLauncherCalls.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindowCalls.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"
#include "processor/EditorViewState.h"
#include "processor/RollHost.h"
#include "processor/SketchRecords.h"
#include "tools/equation/EquationGen.h"
#include "tools/harmony/ChordTypes.h"
#include "tools/tuning/TuningPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quirkstave
{

class PianoRollEditor;

/** What the piano roll owns: the view a frame paints, its painter, and the controllers that act on
    the roll, each in its own room (gui/roll/, gui/roll/pointer, gui/roll/design). PianoRollEditor derives from
    it, so its code and its callers reach them by name (roll.gestures, roll.tick, ...). They are
    made in the order written here, before the component's own state, and given the roll, which is
    not yet built: a controller keeps the reference and uses it only later. A part that needs less
    than the roll is given only that: the host slot, the view, the component it repaints.

    Message thread, unless a member says otherwise. */
class RollControllers
{
public:
    /** surface is the roll as the component its parts repaint and point at. */
    RollControllers (PianoRollEditor& roll, juce::Component& surface) noexcept
        : controllersOwner (roll), controllersSurface (surface)
    {
    }

private:
    PianoRollEditor& controllersOwner;
    juce::Component& controllersSurface;

protected:
    /** The host in force; only the roll's setHost writes it. */
    RollHostSlot hostSlot;

private:
    /** The roll as the edit sink and the few calls of its own its controllers are given; each
        forwards to the roll (gui/roll/RollControllerSeams.cpp). */
    class OwnerSeams final : public RollEditSink, public RollPointerCalls
    {
    public:
        explicit OwnerSeams (PianoRollEditor& r) noexcept : roll (r) {}
        NoteSequence& sequence () noexcept override;
        void syncFromModel () override;
        void syncLanesFromModel () override;
        const NoteData* findCachedNote (int id) const noexcept override;
        void setActiveGesture (int kind) override;
        void clearActiveGesture () override;
        double snapBeatToGrid (double beat, bool bypass) const noexcept override;
        double snapBeatToGridNonNegative (double beat, bool bypass) const noexcept override;
        void showToast (const juce::String& text, int milliseconds) override;
        void showNotice (const juce::String& title, const juce::String& detail, float hold) override;
        void openRowSettings (int n, float y) override;
        void updateKeysWidth () override;
        int tuningBendForKey (int n) override;
        void clearHoverGhosts () override;
        RollCallbacks& windowCallbacks () noexcept override;
        RollViewSettings& viewSettings () noexcept override;
        double beatsPerBar () const noexcept override;
        bool isLoopOn () const noexcept override;
        void stopDragAudition () override;
        bool handleStatesPanelClick (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount) override;
        void repeatLastStrum () override;
        void showExpressionPanel () override;
        void closeChordsPalette () override;
        void moveHeldPatternGhost (float x, float y) override;
        bool rulerSoundPress (juce::Point<float> p, const juce::ModifierKeys& mods) override;
        bool repeatLastLfo () override;
        bool ensureWholeNoteSpan (int id, NoteData& note) override;
        ExportRangeFacts exportRangeFacts () const override;
        ExportOverlayLayout exportOverlayTables () const override;
        int exportOverlayChannelMode () const override;
        bool audioRangeAvailable (int kind) const override;
        void syncThemeNoteGradient () override;

    private:
        PianoRollEditor& roll;
    };
    OwnerSeams ownerSeams{controllersOwner};
    /** The roll as the extensions', the Note Design card's, the Expression panel's and the note
        menu's calls. */
    RollPanelSeams panelSeams{controllersOwner};

    /** The roll as the keys' own calls (gui/roll/RollKeySeams.cpp). */
    class KeySeams final : public RollKeyPanelCalls, public RollKeyViewCalls
    {
    public:
        explicit KeySeams (PianoRollEditor& r) noexcept : roll (r) {}
        bool overlayStopsHoldErase () const noexcept override;
        bool isExpressionPanelVisible () const override;
        void cancelExpressionPanel () override;
        void closeHexColourEntry (bool apply) override;
        void startEyedropper (bool on) override;
        bool freeTransformKeyPressed (const juce::KeyPress& key) override;
        void startFreeTransform () override;
        void showOscilloscope () override;
        void closeAllOscilloscopes () override;
        bool undoRedo (bool redo) override;
        void syncViewAfterUndo () override;
        void clearHoverTip () override;
        void scrollBy (float beats) override;
        void scrollRowsByKey (int direction) override;
        void updateToolHint () override;
        const RollIconArt& iconArt () const noexcept override;

    private:
        PianoRollEditor& roll;
    };
    KeySeams keySeams{controllersOwner};

    /** The roll's own entry points the click chain and the menus are given; each forwards to the
        roll (gui/roll/RollClickSeams.cpp). */
    class ClickSeams final : public ClickCalls, public MenuCalls, public ScrubCalls
    {
    public:
        explicit ClickSeams (PianoRollEditor& r) noexcept : roll (r) {}
        bool scanDialogPress (juce::Point<float> p) override;
        bool scanPanelPress (juce::Point<float> p, const juce::ModifierKeys& mods) override;
        bool scanPanelHolds (juce::Point<float> p, const juce::ModifierKeys& mods) override;
        bool scanGripPress (juce::Point<float> p, const juce::ModifierKeys& mods) override;
        bool scanCancelPress (juce::Point<float> p) override;
        BoxPress playbackBoxPress (juce::Point<float> p) override;
        bool playbackBoxHolds (juce::Point<float> p) const override;
        bool scanTraceActive () override;
        bool startScanTrace (juce::Point<float> p, const juce::ModifierKeys& mods) override;
        void applyRazorCut (juce::Point<float> from, juce::Point<float> to, int mode) override;
        void setTool (int tool, int secondTool) override;
        ToolButtonLayout toolIconLayout () const override;
        void showPitchModeNotice () override;
        double pitchBendUnitsPerSemitone () const noexcept override;
        int snapPitchToScale (int pitch) const noexcept override;
        void retuneForRootChange (int noteId) override;
        void retunePointAt (int noteId, double time) override;
        void retuneNoteSet (const std::set<int>& ids) override;
        bool hasChordBuildTarget () const override;
        void setChordBuildTarget (int noteId) override;
        bool turnSelectedNoteIntoChord () override;
        std::uint64_t chordPaletteStateHash () const override;
        void spawnDeletePop (const std::vector<int>& noteIds) override;
        void showPitchDivisionDialog () override;
        void postNoteMenuOpen () override;
        bool freeTransformMouseDown (const juce::MouseEvent& e) override;
        bool navigatorMouseDown (const juce::MouseEvent& e) override;
        bool navigatorHolds (juce::Point<float> p) const override;
        void applyRowColourToNote (int noteId, int noteNumber) override;
        int noteAt (float x, float y) const override;
        void auditionDraggedNotes (double beat) override;
        void auditionChordPlacement () override;
        juce::MouseCursor themedCursor (bool sounding) override;

    private:
        PianoRollEditor& roll;
    };

    /** The roll as the gestures' own calls and their tools' (gui/roll/RollGestureSeams.cpp). */
    class GestureSeams final : public GestureCalls, public GestureToolCalls
    {
    public:
        explicit GestureSeams (PianoRollEditor& r) noexcept : roll (r) {}
        double pitchBendUnitsPerSemitone () const noexcept override;
        double bendRangeSemitones () const noexcept override;
        int snapPitchToScale (int pitch) const noexcept override;
        double snapTimeToGrid (double beats) const noexcept override;
        double gridStepBeats () const noexcept override;
        bool usesTwelveToneNames () const override;
        bool anyOverlayOpen () const noexcept override;
        bool overlayTakesHover (juce::Point<float> p) const noexcept override;
        void selectNotesInBox (float x1, float y1, float x2, float y2, bool additive) override;
        void zoomXAt (float x, float factor) override;
        void zoomYAt (float y, float factor) override;
        void holdDragCursor (bool horizontal, juce::Point<int> screenPosition) override;
        void setTooltip (const juce::String& text) override;
        const RollIconArt& iconArt () const noexcept override;
        ToolButtonLayout toolIconLayout () const override;
        juce::Rectangle<int> noteDesignPanelBounds () const noexcept override;
        void spawnDeletePop (const std::vector<int>& noteIds) override;
        void postNoteMenuLongPress () override;
        bool captureLfoDialogBase (bool push) override;
        void rescaleLfoEditRange (int noteId, double newLength) override;
        void copySourceDesignToNote (int noteId) override;
        void applyExpressionDefaults (int noteId) override;
        bool retuneSelectedPoints () override;
        void retuneNoteSet (const std::set<int>& ids) override;
        void retuneForRootChange (int noteId) override;
        void retunePointAt (int noteId, double time) override;
        void retunePitchPoints (const std::set<std::pair<int, int>>& points) override;
        bool scanDialogDoubleClick (juce::Point<float> p) override;
        bool scanPanelHover (juce::Point<float> p) override;
        bool dragScanTrace (juce::Point<float> p) override;
        bool finishScanTrace () override;
        const RollEdgeControls& edgeControls () override;
        juce::Rectangle<int> hoverTipBounds () const override;
        int noteAt (float x, float y) const override;
        std::pair<int, int> pitchPointAt (float x, float y) const override;

    private:
        PianoRollEditor& roll;
    };

    /** The roll as the sound, view and tuning calls its controllers are given; each forwards to
        the roll (gui/roll/RollControllerCalls.cpp). */
    class ControllerSeams final : public RollSoundCalls,
                                  public RollViewCalls,
                                  public RollTuningCalls,
                                  public RollBenchCalls
    {
    public:
        explicit ControllerSeams (PianoRollEditor& r) noexcept : roll (r) {}
        int previewPitchBendValue (const NoteData& note, double position) const noexcept override;
        double pitchBendUnitsPerSemitone () const noexcept override;
        int snapPitchToScale (int pitch) const noexcept override;
        int finishRecordedNote (int noteId, bool fromAudio, bool captureVibrato) override;
        double polishReferenceOffset (const NoteData& note) const noexcept override;
        void setGrooveSettings (const GrooveSettings& groove) override;
        void closeRowCardLater () override;
        double gridStepBeats () const noexcept override;
        void syncGrooveFromModel () override;
        void setTooltip (const juce::String& text) override;
        void openScanDialogForFile (const juce::File& file) override;
        juce::String modalBlockReason () const override;
        juce::StringArray runPaintProbe (int x, int y) override;
        int timelineViewBeats () override;
        void scrollBy (float beats) override;
        void spawnDeletePopForIds (const std::set<int>& noteIds) override;
        void startExpressionPanelFold () override;
        void markUserActivity () noexcept override;
        void repaintPlayhead () override;
        juce::Rectangle<float> playheadStripArea () const noexcept override;
        void startOverlayHandOver () override;
        void releasePendingOccluders () override;
        void rebuildPlayheadOccluders () override;
        void repaintViewArea () override;
        void zoomXAt (float x, float factor) override;
        void zoomYAt (float y, float factor) override;
        void spawnDeletePop (const std::vector<int>& noteIds) override;
        void clearDeletePops () override;
        int noteAt (float x, float y, bool curveBandOnly, bool includeGhosts) const override;
        void retuneNoteSet (const std::set<int>& ids) override;
        void retuneNotesInSpan (double from, double to, const std::set<int>& leaveOut) override;
        void retunePitchPoints (const std::set<std::pair<int, int>>& points) override;
        int findVelocityStalkAt (float x) const override;
        int findVelocityHandleAt (float x, float y) const override;
        void showGamepadQuickMenu () override;
        void applyPickedThemeColour (juce::Colour colour) override;
        bool hoverBesideOverlays (juce::Point<float> p) override;

    private:
        PianoRollEditor& roll;
    };
    /** The roll as the calls of the scan layers, the Design panel, the painting tools' panels,
        Free Transform and the Stamp palette; each forwards to the roll (gui/roll/RollToolPanelSeams.cpp). */
    class ToolPanelSeams final : public ScanLayerCalls,
                                 public DesignCalls,
                                 public PaintToolCalls,
                                 public FreeTransformCalls,
                                 public StampPaletteCalls
    {
    public:
        explicit ToolPanelSeams (PianoRollEditor& r) noexcept : roll (r) {}
        void cancelExtraction () override;
        void paintScanPanel (juce::Graphics& g) override;
        void paintExtractionPreview (juce::Graphics& g) override;
        void showGradientStopSelector (int layerId, int stopIndex) override;
        int finishRecordedNote (int noteId, bool fromAudio, bool captureVibrato) override;
        void closeHexColourEntry (bool apply) override;
        void startEyedropper (bool on) override;
        void selectDesignTab (int tab) override;
        float gridSliderPosition (int index) const override;
        void setGridAppearanceSlider (int index, float fraction) override;
        void applyPlayheadShape (int shape) override;
        void removePlayheadImage () override;
        void applyAppearancePad (float x, float y, bool save) override;
        void applyAppearanceSlider (float x, bool save) override;
        void selectThemeColourSlot (int row) override;
        std::vector<ColourStop> editedThemeGradient () const override;
        void syncThemeNoteGradient () override;
        void applyPerThemeOpacity () override;
        void openBrushColourPicker () override;
        void attach (RollPass& overlay) override;
        bool blockIfExpressionOpen (const juce::String& tool) override;
        bool lfoGeneratorShowing () const override;
        void setTransformPending (bool pending) override;
        void refreshNoteAfterEdit (int id) override;
        juce::MouseCursor toolCursor (int tool) const override;
        void startViewPan (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount) override;
        void applyFreeTransform () override;
        void reapplyFreeTransform () override;
        bool removeSlicesAt (int column, int row, int verticalLine, int horizontalLine) override;
        juce::Point<float> beatPitchToScreen (double beat, double pitch) const override;
        juce::Point<double> screenToBeatPitch (juce::Point<float> p) const override;
        void updateChordBuildTarget () override;
        bool turnSelectedNoteIntoChord () override;
        bool dismissChordBuildTarget () override;
        void paintStampGhosts (StampPalette& palette, juce::Graphics& g, juce::Point<float> pointer) override;
        void saveCustomChords () override;
        int keyboardMidiNoteForKey (int keyCode) const override;
        bool handleHeldPatternKey (const juce::KeyPress& key) override;
        void transposeHeldPattern (int step) override;

    private:
        PianoRollEditor& roll;
    };
    ClickSeams clickSeams{controllersOwner};
    GestureSeams gestureSeams{controllersOwner};
    ControllerSeams controllerSeams{controllersOwner};
    ToolPanelSeams toolPanelSeams{controllersOwner};

    /** The roll as the Tuning Snap's, the Stamp sound's and the tick's own calls
        (gui/roll/RollTuningStampTickSeams.cpp). */
    class TuningStampTickSeams final : public TuningSnapCalls, public StampSoundCalls, public TickCalls
    {
    public:
        explicit TuningStampTickSeams (PianoRollEditor& r) noexcept : roll (r) {}
        void syncTuning () override;
        MtsEspClient* ensureMtsClient () override;
        void setPitchDivision (int divisions) override;
        void conformNotesToDivision () override;
        double pitchBendUnitsPerSemitone () const noexcept override;
        int snapPitchToScale (int pitch) const noexcept override;
        void spawnDeletePop (const std::vector<int>& noteIds) override;
        std::pair<int, int> chordOctavePair (int root, int chordNotes) const override;
        void updateStrikeLabels () override;
        void pollMtsTuning () override;
        bool followsMtsMaster () const override;
        void repaintNoteAreaColumn (float x) override;
        RollIconArt& iconArt () noexcept override;
        void rebuildPencilCursor () override;
        bool isPointerDragActive () const noexcept override;
        bool bottomPanelSettled () const noexcept override;
        bool isTimerRunning () const noexcept override;
        void startTimer (int intervalMs) override;

    private:
        PianoRollEditor& roll;
    };
    TuningStampTickSeams tuningStampTickSeams{controllersOwner};

    /** The roll as the tool-window launchers' and the windows' holder's calls
        (gui/roll/RollLauncherSeams.cpp). */
    class LauncherSeams final : public RollLauncherCalls, public RollToolWindowCalls
    {
    public:
        explicit LauncherSeams (PianoRollEditor& r) noexcept : roll (r) {}
        void setGrooveSettings (const GrooveSettings& groove) override;
        void setScale (const EditorViewState::Scale& scale) override;
        int snapEdoDivisions () const noexcept override;
        int countOutOfScaleNotes (int root, int scaleIndex, bool& ofSelection) override;
        std::vector<std::pair<int, int>> selectedPointRuns (int noteId) const override;
        std::vector<double> stampChordPitches () const override;
        std::vector<SoundingPitch> soundingPitchesAtPlayhead () const override;
        RollViewSettings& viewSettings () noexcept override;
        void hideHelpBar () override;
        void refreshNoteAfterEdit (int noteId) override;
        int lockedCcLane () const noexcept override;
        void snapNotesToScale (bool remove) override;
        void updateTuningFollowHint () override;
        void dropSimplifyPanels () override;
        void refreshCursorIfHovered () override;
        const bool& computerKeyboardMidiOn () const noexcept override;
        const int& computerKeyboardOctave () const noexcept override;
        const std::map<int, int>& heldKeyboardNotes () const noexcept override;
        void setComputerKeyboardMidiOn (bool on) override;
        void setComputerKeyboardOctave (int octave) override;
        void releaseAllPreviewNotes () override;

        bool expressionPanelOpen () const noexcept override;
        void cancelExpressionPanel () override;
        bool expressionPanelHasUnappliedChanges () const noexcept override;
        void undoRedoExpression (bool redo) override;
        void closeExtensionTool () override;
        void closeExtensionUi () override;
        void dismissAdjustTiming () override;
        bool detuneArmed () const noexcept override;
        void cancelDetune () override;

    private:
        PianoRollEditor& roll;
    };
    LauncherSeams launcherSeams{controllersOwner};

public:
    //==================================================================== what a frame shows
    RollView rollView;
    PaintProfile profile;
    RollPainter painter{rollView, profile};
    RollGestures gestures{
        pointerContext,
        gestureSeams,
        gestureSeams,
        {clicks,         menus,       tick,        painter,         cursors,        dragCursor,   keyDispatch,
         heldPresses,    toolWindows, toolState,   paintTools,      perform,        stampPalette, chordPaletteState,
         pitchOps,       lfoWindow,   lfoGestures, lanePanel,       noteLane,       ccLane,       tuningSnap,
         pointEditing,   noteMenu,    design,      noteDesignPanel, states,         link,         ruler,
         playbackHeader, quickBar,    helpBar,     preferences,     settingsModals, recordArm,    saveAsPattern,
         dragOut}};
    /** The view drag's held arrow cursor. */
    RollDragCursor dragCursor{controllersSurface};
    RollMenus menus{pointerContext,
                    {noteMenu, pointEditing, launchers, adjustTiming, simplify, pitchOps, tuningSnap, toolWindows,
                     painter, paintTools, editCommands, gestures, keyboardNotes, design, designPanel, noteDesignPanel,
                     saveAsPattern, scans},
                    clickSeams};
    RollClicks clicks{pointerContext,
                      {notices,       link,        paintTools,     detuneTool,
                       chromeClicks,  recordArm,   quickBar,       saveAsPattern,
                       helpBar,       preferences, settingsModals, shortcutEditor,
                       exportOverlay, designPanel, imagePanel,     noteDesignPanel,
                       lanePanel,     ccLane,      noteLane,       playbackHeader,
                       ruler,         keysColumn,  tuningSnap,     pointEditing,
                       stampPalette,  gestures,    lfoGestures,    menus,
                       noteMenu,      perform,     pitchOps,       design,
                       launchers,     lfoWindow,   toolWindows,    dragOut,
                       dragAudition,  audition,    stampSound,     chordPaletteState,
                       cursors,       tick},
                      clickSeams,
                      clickSeams};
    RollTick tick{hostSlot,
                  {pointerContext, audition, expression, states, toolWindows, gestures, cursors, menus, lanePanel,
                   laneLfos, lfoWindow, clicks, stampSound, perform, scans, strikeLabels, noteDesignPanel, preferences,
                   chordBuild},
                  tuningStampTickSeams};
    RollToolWindows toolWindows{launchContext, launcherSeams};
    /** The extensions: loading, menus, commands, review, shortcuts. */
    RollExtensions extensions{pointerContext,
                              controllersSurface,
                              {toolWindows, menus, design, ruler, rowCard, loopMenu, pitchOps},
                              panelSeams,
                              controllerSeams};
    RollNoteMenu noteMenu{pointerContext,
                          {ruler, painter, editCommands, pitchOps, gestures, launchers, lfoWindow, menus, extensions,
                           design, noteDesignPanel, pointEditing, toolWindows},
                          panelSeams,
                          controllerSeams};
    RollLaunchers launchers{launchContext, {toolWindows, playheadPicture}, launcherSeams};
    RollSimplify simplify{pointerContext, toolWindows, lanePanel, menus, pitchOps};
    RollTuningSnap tuningSnap{painter, {pointerContext, toolWindows, menus, tick, tuningStampTickSeams}};
    /** The Detune tool on one selected note's box (its state is toolState.detune). */
    RollDetune detuneTool{painter, pointerContext, toolState, toolWindows, controllerSeams};
    /** The note menus' pitch-curve and LFO operations. */
    RollPitchOps pitchOps{pointerContext, lfoWindow, controllerSeams};
    /** The painters of the record modal and the record-arm panel. */
    RollRecordPanels recordPanels{painter, pointerContext, settingsModals, recordArm};
    /** The held pattern's audition and the paint probe's report. */
    RollAudition audition{pointerContext, tick, controllerSeams};
    RollPanels panels{hostSlot, controllersSurface};
    /** What the pointer handlers below are given instead of the roll. */
    RollPointerContext pointerContext{rollView, hostSlot,        controllersSurface, ownerSeams,
                                      panels,   painter.painted, ownerSeams};
    /** What the tool-window launchers and the windows' holder are given instead of the roll. */
    RollLaunchContext launchContext{rollView, hostSlot, controllersSurface, ownerSeams};
    /** The stored States: logging, switching, the STATES panel and its button. */
    RollStates states{painter, pointerContext, controllerSeams};
    /** The other instances: Link panel, their ghost notes, merge, edit and synth swap. */
    RollLink link{painter, pointerContext, tick};
    /** The performance bench's steps: synthetic view moves, drags, pops and the hover sweep. */
    RollBench benchSteps{pointerContext, painter, benchSnapshot, controllerSeams};
    RollChrome chrome;
    RollNavigator navigator{pointerContext, chrome, controllerSeams};
    /** The Stamp tool's chord settings for the roll's life: the palette edits them. */
    ChordPaletteState chordPaletteState;
    StampSound stampSound{chordBuild, tick, gestures, tuningStampTickSeams};
    /** What the Stamp's chord functions (gui/roll/RollChordBuild.h) and ghosts are given. */
    ChordBuildParts chordBuild{pointerContext, tuningSnap, stampPalette, chordPaletteState, stampSound,
                               clicks,         design,     audition,     gestures};
    RollNoteDesign design{pointerContext, toolWindows, controllerSeams};
    PlayheadHandOver handOver{painter, controllersSurface, controllerSeams};
    RollRowCard rowCard{pointerContext, controllerSeams};
    /** The pitch-point menu and the Set Pitch panel. */
    RollPointEditing pointEditing{pointerContext, menus, pitchOps, launchers, lfoWindow, adjustTiming, tuningSnap};
    /** The Design panel: its state, its rectangles of the last paint and what its controls do. */
    DesignPanel designPanel{pointerContext, design, preferences, launchers, menus, playheadPicture, toolPanelSeams};
    /** The Note Design card: the working note design, its rectangles and what its controls do. */
    NoteDesignPanel noteDesignPanel{pointerContext, design, panelSeams};
    /** The picture behind the notes and its IMAGE panel. */
    BackgroundImagePanel imagePanel{pointerContext};
    /** The export overlay's state and presses. */
    ExportOverlay exportOverlay{pointerContext};
    /** The expression lane panel under the note grid. */
    RollLanePanel lanePanel{pointerContext, toolWindows, simplify, menus,
                            expression,     ccLaneMenus, gestures, controllerSeams};
    /** The LFOs of the note lanes and the CC lanes: their edit and their menu. */
    RollLaneLfos laneLfos{pointerContext, lfoWindow, menus};
    /** The LFO Generator window over a note's pitch points or a lane edit. */
    RollLfoWindow lfoWindow{pointerContext, toolWindows, laneLfos};
    /** The Expression tool: its panel, session, chips and group operations. */
    RollExpressionPanel expression{pointerContext,
                                   {toolWindows, lanePanel, tick, stampSound, gestures, editCommands, pitchOps, menus},
                                   panelSeams,
                                   controllerSeams};
    /** The "Save as Pattern" panel. */
    SaveAsPatternPanel saveAsPattern{pointerContext, toolWindows};
    /** Adjust Timing: its panel, preview, apply and repeat. */
    RollAdjustTiming adjustTiming{pointerContext, pitchOps, tick, controllerSeams};
    /** The Stamp tool's Chords and Patterns palette. */
    RollStampPalette stampPalette{
        pointerContext,
        painter,
        {chordPaletteState, stampSound, toolWindows, gestures, toolState, saveAsPattern, audition},
        toolPanelSeams};
    /** The shortcut editor's presses. */
    ShortcutEditorClicks shortcutEditor{pointerContext};
    /** The User Preferences modal's presses and the small settings modals'. */
    PreferencesClicks preferences{pointerContext, clicks, gamepad, shortcutEditor, tick, toolState};
    SettingsModalClicks settingsModals{pointerContext, design, menus, modals, recordArm, tick};
    /** What recording is armed for, and the REC chip's and record-arm panel's presses. */
    RecordArmClicks recordArm{pointerContext, lanePanel};
    /** The quick help bar's presses. */
    HelpBarClicks helpBar{pointerContext, menus, preferences, shortcutEditor};
    /** The keys column's audition and resize presses. */
    KeysColumnClicks keysColumn{pointerContext};
    /** The quick action bar's presses. */
    QuickBarClicks quickBar{pointerContext, extensions, launchers, lfoWindow, menus, toolWindows};
    /** The presses on the corner buttons, the mode pills, the keyboard banner and the warp hint. */
    ChromeClicks chromeClicks{pointerContext, chrome, clicks, exportOverlay, gestures, keyboardNotes, launchers, menus};
    /** The ruler's playhead, time selection, loop flag and trigger cue presses. */
    RulerClicks ruler{pointerContext, clicks, dragAudition, loopMenu};
    /** The ruler's right-click loop and trigger menu and its operations. */
    RollLoopMenu loopMenu{pointerContext, menus, ruler, triggerPanel};
    /** The header row's playback mode controls. */
    RollPlaybackHeader playbackHeader{painter, pointerContext, tuningSnap, triggerPanel, modals, menus, launchers};
    /** The MIDI drag-out of the DRAG MIDI button and the export overlay. */
    RollDragOut dragOut{pointerContext};
    /** The point presses and drags of the CC lane the expression panel shows. */
    CcLaneClicks ccLane{pointerContext, clicks, gestures, laneLfos, laneMenus, lanePanel};
    /** The presses, drags and double clicks on the notes' pitch LFOs. */
    RollLfoGestures lfoGestures{pointerContext, gestures, lfoWindow, painter, pitchOps, menus};
    /** The point presses and drags of the note lane the expression panel shows. */
    NoteLaneClicks noteLane{pointerContext, clicks, design, gestures, laneLfos, laneMenus, lanePanel, pitchOps};
    /** The point menus of the expression and CC lanes. */
    LaneMenus laneMenus{pointerContext, adjustTiming, laneLfos, menus};
    /** The CC lane chips' menus, the controller chooser and controller learn. */
    RollCcLanes ccLaneMenus{pointerContext, lanePanel};
    /** Dragged and dropped files: sketches, notes, pictures and audio (gui/roll/RollFileDrops.h). */
    RollFileDrops fileDrops{pointerContext, designPanel, imagePanel, playheadPicture, tick, toolState, controllerSeams};
    RollKeys keyDispatch{
        pointerContext,
        {adjustTiming,      extensions,     toolWindows,  detuneTool,     stampPalette, noteDesignPanel,
         designPanel,       exportOverlay,  pointEditing, lfoWindow,      launchers,    expression,
         keyboardNotes,     editCommands,   simplify,     lanePanel,      painter,      pitchOps,
         gestures,          scanPanelParts, perform,      chrome,         states,       stampSound,
         chordPaletteState, tick,           notices,      playbackHeader, readouts,     cursors},
        keySeams,
        keySeams};
    RollKeyboardNotes keyboardNotes{pointerContext, gestures, readouts, toolWindows, stampSound};
    /** The notes under a scrubbed beat and the Stamp's chord being placed, sounding. */
    RollDragAudition dragAudition{pointerContext, gestures, keyboardNotes, stampPalette, stampSound, controllerSeams};
    RollEditCommands editCommands{pointerContext, lanePanel,       pitchOps,       keyboardNotes,
                                  gestures,       controllerSeams, controllerSeams};
    /** The modals' number fields and the Stretch MIDI to BPM and Playback Settings painters. */
    RollModals modals{pointerContext, menus, settingsModals, design, tick};
    /** The notice card and the status-line toast (gui/roll/RollNotices.h). */
    RollNotices notices{pointerContext};
    /** The held presses the editor's tick finishes after the notice (gui/roll/RollHeldPresses.h). */
    RollHeldPresses heldPresses{pointerContext, controllerSeams};
    /** The readouts of what sounds and the live input they read (gui/roll/RollReadouts.h). */
    RollReadouts readouts{rollView, hostSlot};
    RollGamepad gamepad{pointerContext, toolState, menus, design, toolWindows, controllerSeams, controllerSeams};
    /** The roll's side of the processor's audio scan layers (gui/roll/RollScanLayers.h). */
    RollScanLayers scans{pointerContext, painter, tick, toolPanelSeams};
    /** What the Scan panel's and the extraction's functions are given (gui/roll/RollScanPanel.h). */
    ScanPanelParts scanPanelParts{pointerContext, scans,       menus, painter,       tick,
                                  gestures,       toolWindows, ruler, toolPanelSeams};
    /** The Perform tool's painting at the playhead (gui/roll/RollPerform.h). */
    RollPerform perform{pointerContext, controllerSeams};
    /** The BRUSH panel, the live Brush stroke and the Perform tool's panel (gui/roll/RollPaintTools.h). */
    RollPaintTools paintTools{pointerContext, painter, gestures, perform, toolPanelSeams, toolPanelSeams};
    /** The labels over struck notes (gui/roll/RollStrikeLabels.h). */
    RollStrikeLabels strikeLabels{rollView, controllersSurface};
    /** The MIDI trigger setup window, docked or popped out (gui/roll/RollTriggerPanel.h). */
    RollTriggerPanel triggerPanel{pointerContext, ruler};
    /** The live voice trace over the grid (gui/roll/RollVoiceTrace.h). */
    RollVoiceTrace voiceTrace{painter, rollView, controllersSurface, lanePanel};
    /** The tools' state: pictures, the user's chords, the equation, the controller cursor, Detune. */
    RollToolState toolState;
    /** The user's playhead picture from the "Playhead" folder (empty without one), whether the last
        attempt to take one into use failed, and the eight shape presets. */
    PlayheadPicture playheadPicture;
    /** The cursors drawn at run time in the theme's and the skin's colours (the pointer code
        picks them). */
    RollCursors cursors;
    /** The benchmark's second image of each frame. */
    RollBenchSnapshot benchSnapshot;
    /** The playing clips of the shown pattern, while the window's song plays (its tick sets them;
        off otherwise). Message thread. */
    SongPlayback songCursors;

private:
    JUCE_DECLARE_NON_COPYABLE (RollControllers)
};

} // namespace quirkstave
