#pragma once

#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/RollControllers.h"
#include "gui/roll/RollFrameState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace quirkstave
{

struct TimelineInputs;

/** The piano roll: one custom-painted component showing the notes of one NoteSequence on a grid
    of beats and pitch rows, with the keys column on the left and the header on top. It owns what
    a frame shows (its RollView, kept current from the model and the host), the painter that draws
    it (gui/paint), and the controllers that act on it: the pointer gestures and menus
    (gui/roll/pointer), the tick, the tool windows, the panels, the note design and the playhead's
    hand-over. Its named entry points forward to them (gui/roll/PianoRollForwards.cpp). It reaches the
    processor only through its RollHost.

    Everything here is for the message thread, and every entry point asserts it; the plain
    accessors of the roll's own state are the owner's to call. */
class PianoRollEditor : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        public juce::SettableTooltipClient,
                        public juce::Timer,
                        public RollCallbacks,    // what it asks of the window that holds it
                        public RollViewSettings, // what it keeps of the window's view state
                        public RollControllers   // what it owns (gui/roll/RollControllers.h)
{
public:
    explicit PianoRollEditor (NoteSequence& sequence);
    ~PianoRollEditor () override;
    void paint (juce::Graphics&) override;
    void resized () override;
    /** Pulls a floating tool dialog back inside the floating area, drawn smaller while it is larger
        than the area; other children are left alone. Message thread. */
    void childBoundsChanged (juce::Component* child) override;
    void childrenChanged () override;

    /** The paint probe: paints once into a cleared image of the roll's size and records the
        pixel at (x, y) after every stage. Returns the report's heading and lines. */
    juce::StringArray runPaintProbe (int x, int y);

    void toggleExpressionPanel ();
    /** Opens or closes the bottom lane panel at once, without its animation (a restored view).
        Message thread. */
    void setExpressionLanesOpen (bool open);
    void setExpressionPanelOpen (bool open);
    bool isExpressionPanelOpen () const noexcept;
    int findVelocityStalkAt (float x) const;
    int findVelocityHandleAt (float x, float y) const;
    /** Strums the selected notes again with the last applied Strum settings. Message thread. */
    void repeatLastStrum ();
    /** Opens "Save as Pattern" for the selected notes; nothing happens when none is selected.
        Message thread. */
    void saveSelectionAsPattern ();
    /** The note's selected curve segments as point runs (first, last), ascending. Message thread. */
    std::vector<std::pair<int, int>> selectedPointRuns (int noteId) const;
    /** A drag of the roll or its lane panel is under way (the tick holds back refresh work). */
    bool isPointerDragActive () const noexcept;
    juce::Rectangle<int> noteDesignPanelBounds () const noexcept;

    //==================================================================== the host and the model
    /** The processor the roll edits for, through all the roll may ask of it; may be null. */
    void setHost (RollHost* h) noexcept;
    RollHost* getHost () const noexcept { return host; }
    NoteSequence& getSequence () noexcept { return *sequence; }
    /** Makes another pattern's sequence the edited one: selection and hover are cleared, the old
        sequence stops playing a State, the new one is copied. Nothing happens for the same
        sequence at the same start. */
    void showSequence (NoteSequence& s, double timeOffsetBeats);
    void setSequence (NoteSequence& s, double timeOffsetBeats);
    double getTimeOffset () const noexcept { return timeOffset; }
    /** Refreshes the roll's copies of the notes and CC lanes when the sequence's version moved,
        rebuilds the used-pitch mask, and repaints. Cheap when nothing changed. */
    void syncFromModel ();
    /** Copies the sequence's CC lanes when their version moved since the last copy. */
    void syncLanesFromModel ();
    /** Finishes a freshly recorded note (TakeFinisher.h) with the Record settings. */
    int finishRecordedNote (int noteId, bool fromAudio, bool captureVibrato);
    const std::vector<NoteData>& getNotes () const noexcept { return notes; }
    const std::vector<CCAutomationLane>& getLanes () const noexcept { return lanes; }
    const PitchMask& getUsedPitchMask () const noexcept { return frameState.usedPitches; }
    std::int64_t getSyncedVersion () const noexcept { return syncedVersion; }
    /** The roll's coordinate system, sized to the component. */
    const RollGeometry& getGeometry () const noexcept { return geometry; }
    RollGeometry& getGeometry () noexcept { return geometry; }
    RollNaming& getNaming () noexcept { return naming; }
    void syncTuning ();
    /** Message thread: ends every note the computer keyboard still holds (note-off, centred bend). */
    void releaseAllPreviewNotes ();
    int getTuningSyncCount () const noexcept { return frameState.tuningSyncs; }
    bool isNoteSelected (int id) const;
    bool isPointHighlighted (int noteId, int point) const;
    juce::Rectangle<float> noteAreaToBottom () const noexcept;
    double ledPlayheadBeat (double beat) const noexcept;
    double displayedPlayheadBeat () const noexcept;
    /** The playheads of their own that play the shown notes: the song's clips (songCursors) or
        the voices of poly trigger playback; off when neither plays. */
    SongPlayback playingSlots () const;

    //==================================================================== the tick and the playhead
    void timerCallback () override;
    /** The note area's columns from the ruler's top to the component's bottom. */
    juce::Rectangle<float> playheadStripArea () const noexcept;
    /** Half the width of the strip repainted around the playhead. */
    int playheadHalfWidth () const noexcept;
    /** Repaints the strip around the displayed playhead, the full height of the roll. */
    void repaintPlayhead ();
    void startOverlayHandOver ();
    void releasePendingOccluders ();
    void rebuildPlayheadOccluders ();
    /** The open LFO window's copy of a pitch curve takes the note's edits outside the LFO's own
        points; push: the window is told (and previews) at once, else at the next refresh. True
        when something changed. Message thread. */
    bool captureLfoDialogBase (bool push);
    /** The editor tick's check: an edited note re-captures; a pending change is handed over.
        Message thread. */
    void refreshLfoDialogFromNote ();

    //==================================================================== gestures, hover and menus
    void setActiveGesture (int kind);
    void clearActiveGesture ();
    void dropStaleHoverPoint ();
    void clearHoverTip ();
    juce::Rectangle<int> hoverTipBounds () const;
    void updateToolHint ();
    void postNoteMenuLongPress ();
    void showNoteContextMenu ();
    bool anyOverlayOpen () const noexcept;
    /** Whether an open overlay keeps the pointer at p from the roll's hover: any overlay, but the
        MPE record settings modal and the Set Pitch panel only over their own frames. Message thread. */
    bool overlayTakesHover (juce::Point<float> p) const noexcept;
    /** A move beside the open overlays that come late in the hover: the quick bar (and beside
        preferences or camera settings the header) answers it; true when one took it. Under an
        overlay the quick bar lets go. Message thread. */
    bool hoverBesideOverlays (juce::Point<float> p);
    /** An in-canvas panel or modal is open, or a tool window or panel floats over the roll and
        shows: the editor keeps its status line and its synth set-up offer back meanwhile. Message
        thread. */
    bool hasOpenOverlay () const;

    //==================================================================== pointer queries
    /** What lies under the pointer in the roll's copy of the notes (see RollHitTests.h). */
    int noteAt (float x, float y, bool curveBandOnly = false, bool includeGhosts = false) const;
    std::pair<int, int> pitchPointAt (float x, float y) const;
    /** Without the additive flag the note, point and segment selections empty first; the notes
        the rectangle touches join, and the lowest selected id becomes the current note. */
    void selectNotesInBox (float x1, float y1, float x2, float y2, bool additive);
    int primaryNoteId () const noexcept { return rollView.focusedNoteId; }
    /** The time grid's step in beats: the dotted level, else 1 / lines per beat, else a bar. */
    double gridStepBeats () const noexcept;
    /** A value rounded to the nearest grid step (always). */
    double snapTimeToGrid (double beats) const noexcept;
    /** The beat on the grid unless bypassed (Alt) or time snapping is off. */
    double snapBeatToGrid (double beat, bool bypass) const noexcept;
    double snapBeatToGridNonNegative (double beat, bool bypass) const noexcept;
    /** Whether the window the component sits in (a resizable top-level window) is full screen:
        on the desktop its native window says so, off it the window's own flag. */
    static bool isTopLevelFullScreen (const juce::Component& component);
    /** 8192 / the host's bend range (48 without a host, at most 96). */
    double pitchBendUnitsPerSemitone () const noexcept;
    /** The bend range R that point offsets are kept within: the output mode's range, 48 without a
        host. */
    double bendRangeSemitones () const noexcept;
    bool isEdoGrid () const noexcept { return naming.grid.isEdoGrid (); }
    /** The note in the roll's copy, or null. */
    const NoteData* findCachedNote (int id) const noexcept;

    //==================================================================== pointer and file drops
    /** Every press goes through the click chain (clicks); drags and releases carry on what it
        armed, or the control of the open Design panel, Note Design card or IMAGE panel. The wheel
        reaches only those panels. */
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    /** The hover handler under mouseMove's profile scope: cursors, hints and hover marks. */
    void handleMouseMove (const juce::MouseEvent& e);
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;
    /** Re-folds the pitch rows on a mouse release anywhere on the roll or its children. */
    struct FoldReleaseWatcher : juce::MouseListener
    {
        explicit FoldReleaseWatcher (PianoRollEditor& r) noexcept : roll (r) {}
        void mouseUp (const juce::MouseEvent&) override;
        PianoRollEditor& roll;
    };
    FoldReleaseWatcher foldReleaseWatcher{*this};
    /** Horizontal zoom keeping the beat under x where it is; the caller repaints. Message thread. */
    void zoomXAt (float x, float factor);
    /** Vertical zoom keeping the row under y where it is; the caller repaints. Message thread. */
    void zoomYAt (float y, float factor);
    void updateEraserHint (juce::String& text, const juce::Drawable*& icon) const;
    bool playheadCrossedNoteEdge ();
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray&, int x, int y) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void openScanDialogForFile (const juce::File& file);
    /** One step of an animated picture behind the notes (the editor's tick calls it): the next
        frame once the shown one has had its time, at most one frame a step. */
    void advanceOverlayAnimation ();

    //==================================================================== keys (gui/roll/RollKeys.h)
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void modifierKeysChanged (const juce::ModifierKeys& mods) override;
    void focusLost (FocusChangeType) override;
    void visibilityChanged () override;
    void resetOverlayState ();
    /** The window's playhead overlay opened over these of its components, and ended (see
        PlayheadHandOver). Message thread. */
    void playheadOverlayOpened (const std::vector<juce::Component*>& occluders);
    void playheadOverlayClosed ();
    bool playComputerKeyboardNote (const juce::KeyPress& key);
    void togglePlayback ();

    //==================================================================== the drag audition
    void auditionDraggedNotes (double beat);
    void stopDragAudition ();
    void auditionChordPlacement ();
    /** A note's bend (0..16383) at a position (0..1) of it in the host's output bend range, 48
        without a host. */
    int previewPitchBendValue (const NoteData& note, double position) const noexcept;

    //==================================================================== notices and toasts
    void showNotice (const juce::String& title, const juce::String& detail, float hold);
    /** Message thread: the notice of a press that would place a note while the Pencil works on a
        lane under the notes. */
    void showPitchModeNotice ();
    /** Message thread: one tick of the centred notice's fade (the editor's tick calls it). */
    void tickNoticeFade ();
    void showToast (const juce::String& text, int milliseconds);
    /** Message thread: the stretch of the collapsed Expression panel's header row the roll offers
        the window's hint line (roll coordinates; empty while the panel is open). Tells
        `onStatusBarAreaChanged` when it changes. */
    void setStatusBarArea (juce::Rectangle<int> area);
    /** Message thread: the fixed notices the window raises when 15 voices sound, and when voices
        sound on with both transports stopped. */
    void showPolyphonyNotice ();
    void showStuckNotesNotice ();
    /** Message thread: the notices of a Space the window cannot play: the output is off, or the
        host plays (Space goes to the host). */
    void showOutputDisabledNotice ();
    void showStoppedDawNotice ();
    void cancelStuckSegmentPress ();
    void openHeldContextMenus ();

    //==================================================================== the navigator's pointer
    /** The docked strip's and the floating window's handlers, asked before the roll's own; true
        when the navigator took the event. Message thread. */
    bool navigatorMouseDown (const juce::MouseEvent& e);
    bool navigatorMouseMove (const juce::MouseEvent& e);
    bool navigatorMouseDrag (const juce::MouseEvent& e);
    /** Ends any navigator drag; true when one was active. */
    bool navigatorMouseUp ();
    /** A drag that an overlay over the roll started (the Link panel, the navigator) goes back to
        it; true when one took it. Message thread. */
    bool handOverlayDrag (const juce::MouseEvent& e);

    //==================================================================== tool windows and panels
    void closeJiRatioDialog ();
    bool undoRedo (bool redo);
    void closeExtensionUi ();
    void reloadExtensions (bool force);
    bool handleExtensionMenuCommand (int itemId);
    void addExtensionsSubmenu (juce::PopupMenu& menu);
    void runExtensionEntry (int extension, int entry);
    /** The Extensions Library over the roll. Message thread. */
    void openExtensionsLibrary ();
    /** The review of a folder waiting to run; Turn On opens it when asked. Message thread. */
    void startExtensionReview (int reviewIndex, bool openAfterTurnOn);
    /** The key capture for an entry's shortcut. Message thread. */
    void captureToolShortcut (const juce::String& extensionId, const juce::String& entryId, const juce::String& title);
    /** Fetches the online index when it is due (every 15 minutes, or forced). Message thread. */
    void refreshExtensionIndexIfDue (bool force);
    /** The context a script call gets. Message thread. */
    juce::var buildScriptContext () const;
    /** A command's or an applied tool's result, as one undo step for the notes. Message thread. */
    void applyScriptResult (const juce::String& extensionName, const juce::var& result);
    /** The note part of a result (preview when not applying); no undo step. Message thread. */
    int applyScriptNoteUpdates (const juce::var& result, bool applying, std::set<int>* changedIds,
                                std::vector<int>& addedIds);
    /** Shows and logs one script problem. Message thread. */
    void reportScriptError (const juce::String& extensionName, const juce::String& message);
    /** The extensions changed: the quick bar's button and badge are drawn again. */
    void markExtensionsChanged ();
    void closeExpressionPanel ();
    void showExpressionPanel ();
    /** One more Visualizer over the note area (up to six, and only with a processor to feed it);
        the other closes every one at once and stops the capture. */
    void showOscilloscope ();
    void closeAllOscilloscopes ();
    /** The pitches of the chord the Stamp tool would place now (empty without one). */
    std::vector<double> stampChordPitches () const;
    /** The held pattern's ghost follows the pointer at (x, y): its beat on the grid, whole octaves
        from the row. Nothing without a held pattern or outside the note area. Message thread. */
    void moveHeldPatternGhost (float x, float y);
    /** Ctrl+Shift+Up/Down move the held pattern a semitone while nothing is selected; true when
        the key was taken. Message thread. */
    bool handleHeldPatternKey (const juce::KeyPress& key);
    /** The held pattern one semitone up (+1) or down (-1), at most four octaves, and heard again.
        Message thread. */
    void transposeHeldPattern (int step);
    /** Hides the Stamp palette for the STATES panel, ending a held pattern's audition. Message thread. */
    void closeChordsPalette ();
    void cancelExpressionPanel ();
    bool isExpressionPanelVisible () const;
    /** Free Transform of the selected notes or points; applies the running one. Message thread. */
    void startFreeTransform ();
    void applyFreeTransform ();
    void cancelFreeTransform ();
    /** Rewrites every note under Free Transform from its saved copy through the mesh. Message thread. */
    void reapplyFreeTransform ();
    /** Free Transform's pointer handlers, offered every event first; true when they take it. Message thread. */
    bool freeTransformMouseMove (const juce::MouseEvent& e);
    bool freeTransformMouseDown (const juce::MouseEvent& e);
    bool freeTransformMouseDrag (const juce::MouseEvent& e);
    bool freeTransformMouseUp (const juce::MouseEvent& e);
    /** Free Transform's keys; false when it is not running or leaves the key to the roll. Message thread. */
    bool freeTransformKeyPressed (const juce::KeyPress& key);
    /** One step of Free Transform's own history (redo false: back). Message thread. */
    void freeTransformUndoStep (bool redo);
    /** Removes the interior slices through a node, or the given lines when the node is -1. Message thread. */
    bool removeSlicesAt (int column, int row, int verticalLine, int horizontalLine);
    /** Screen point of (beat, pitch) at the centre of the pitch's row, and its exact inverse. Message thread. */
    juce::Point<float> beatPitchToScreen (double beat, double pitch) const;
    juce::Point<double> screenToBeatPitch (juce::Point<float> p) const;
    /** Removes one note of each duplicate pair among the restriction (every note when it is
        empty) as one undo step; the number removed (no step when none). */
    int removeDuplicateNotes (const std::set<int>& restriction);
    /** The notes outside the key of root and scale: the selected ones when any are selected
        (ofSelection then set), else all. */
    int countOutOfScaleNotes (int root, int scaleIndex, bool& ofSelection);
    /** The loaded extensions' entries of the note menu. */
    void addExtensionNoteMenuItems (juce::PopupMenu& menu);
    void removeDetunePreviewVoices ();
    /** Stops every extraction of the scan under way: its preview goes and a late result lands
        nowhere. */
    void cancelExtraction ();
    void rescaleLfoEditRange (int noteId, double newLength);
    void showMpeRecordModal ();
    /** The bottom panel's animation has reached its target. */
    bool bottomPanelSettled () const noexcept;

    //==================================================================== note design
    void applyCurrentDesignToNotes (const std::set<int>& ids);
    void applyCurrentDesignToNote (int noteId);
    void copySourceDesignToNote (int noteId);
    void applyRowColourToNote (int noteId, int noteNumber);
    void applyExpressionDefaults (int noteId);
    void closeHexColourEntry (bool apply);
    void applyPickedThemeColour (juce::Colour colour);
    void syncThemeNoteGradient ();
    void startEyedropper (bool on);
    void paintDesignPanel (juce::Graphics& g);
    /** The IMAGE panel, painted at its stage of the frame; its width, 0 when it is not shown. Message thread. */
    float paintImagePanel (juce::Graphics& g);
    /** The playback strip's rectangle at the roll's bottom, as its clicks and its paint take it. Message thread. */
    juce::Rectangle<int> playbackStripBounds () const;
    void selectDesignTab (int tab);
    /** One of the Design panel's fourteen grid sliders at a fraction of its track: writes its
        setting (saved at the release) and repaints. */
    void setGridAppearanceSlider (int index, float fraction);
    /** Where that slider sits (0..1) for the current settings, the inverse of the above. Message thread. */
    float gridSliderPosition (int index) const;
    /** Where the seven tool icons sit in the header (the playback header keeps clear of them). Message thread. */
    ToolButtonLayout toolIconLayout () const;
    /** The tick's first step: the labels of the notes the playhead struck. Message thread. */
    void updateStrikeLabels ();
    /** A press on the STATES panel; true when it lay inside and is taken. Message thread. */
    bool handleStatesPanelClick (juce::Point<float> position, const juce::ModifierKeys& mods, int clickCount);
    /** One sample of the live voice trace (dropped once the trace is full). Message thread. */
    void appendVoiceTraceSample (const RollVoiceTrace::Sample& sample, int laneCode);
    void resetVoiceTrail ();
    /** The live voice's sung and played pitches (fractional note numbers, -1 none) that the keys
        column marks; the column is repainted only when either moved. Message thread. */
    void setVoiceCursor (float sungPitch, float playedPitch);
    void setLiveVoiceReadout (float playedPitch, float sungPitch);
    /** Whether the transport plays, as the roll draws it (the playhead, the playing notes). Message thread. */
    void setPlaying (bool playing) noexcept;
    /** The playhead position the roll draws, in beats (an exchange: the tick and the display
        refresh both write it). Any thread. */
    void setPlayheadBeat (double beat) noexcept;
    /** Opens the Note Design card on the Brush colour. Message thread. */
    void openBrushColourPicker ();
    /** The card's working design shown live on the notes it edits, and those notes put back. Message thread. */
    void previewNoteDesign ();
    void restorePreviewedNoteDesigns ();
    /** The picker's colour given to what the Note Design card edits, after a step in its square or
        hue strip. Message thread. */
    void applyDesignColour ();
    void closeNoteDesignPanel ();
    void paintNoteDesignPanel (juce::Graphics& g);
    std::vector<ColourStop> designGradientStops () const;
    /** The earliest start and the latest end of the selected notes in the sequence; false, with
        start and end untouched, when none of them is there. Message thread. */
    bool selectedNotesRange (double& start, double& end) const;
    /** The MIDI export's options from the settings, the host and the roll. Message thread. */
    MidiExportOptions makeMidiExportOptions () const;
    /** The selected notes the DRAG MIDI button would export; 0 when it exports by the range setting.
        Message thread. */
    int dragOutSelectionCount () const;
    /** The DRAG MIDI button's hover text. Message thread. */
    juce::String dragMidiHoverText () const;
    /** The pitch colour range guides of the Note Design card ("Global" mapping). */
    bool isPitchRangeShown () const;
    void paintPitchRangeGuides (juce::Graphics& g);
    int hitPitchRangeHandle (float x, float y) const;
    float pitchRowCentreY (double pitch) const;
    void openPitchRangeEditor (int which);
    void commitPitchRangeEditor (int which, bool commit);

    //==================================================================== readouts and rows
    std::vector<SoundingPitch> soundingPitchesAtPlayhead () const;
    /** One poll of the game controller with its button edges: the roll keeps the latest poll,
        counts them and hands each to its controller editing. */
    void handleGamepad (const GamepadState& state, const ButtonEdges& edges);
    /** The controller's quick menu for the selection, at the controller's cursor (nothing without
        a selection). Message thread. */
    void showGamepadQuickMenu ();
    /** The speaker cursor of an audition, with its sound arcs while notes sound; drawn again when
        the theme's accent changed. Message thread. */
    juce::MouseCursor themedCursor (bool sounding);
    /** The keys column's width: wide enough for the custom row names, or the width the user
        dragged. */
    void updateKeysWidth ();
    int getKeysWidth () const noexcept { return geometry.keysWidth; }
    bool isInitialLayoutDone () const noexcept { return frameState.initialLayoutDone; }
    void openRowSettings (int n, float y);

    //==================================================================== lanes, timeline, blocks
    /** Selects the automation lane of a mapped parameter (made when missing, named after the
        mapping or "Param N") and opens the expression panel on it. */
    void showParameterLane (int parameterIndex, const juce::String& name);
    void markUserActivity () noexcept;
    /** The timeline length the roll should have now (it also grows the high-water mark). */
    int timelineViewBeats ();
    /** Forgets how far the timeline grew: a new workspace starts at 64 beats again. Message thread. */
    void resetTimelineLength () noexcept;
    /** What the timeline must reach: the latest note end, the analysed scan layers, and the
        playhead or the host's position. */
    double timelineContentBeats () const;
    /** What timelineViewBeats reads, as the roll has it now. */
    TimelineInputs timelineInputs () const;
    void showGradientStopSelector (int layerId, int stopIndex);
    void refreshActiveScanLayer ();
    /** Why an action that changes the whole sketch may not run now; empty when nothing blocks. */
    juce::String modalBlockReason () const;

    //==================================================================== view queries and settings
    /** Scrolls the view by a number of beats within the scroll extent; nothing while the view
        follows the playing transport. */
    void scrollBy (float beats);
    float maxVisibleBeats () const noexcept { return (float) juce::jmax (128, geometry.timelineBeats); }
    int pitchRowCount () const noexcept { return geometry.rowCount (); }
    /** numerator x 4 / denominator of the roll's time signature. */
    double beatsPerBar () const noexcept;
    /** (first bar number - 1) x beats per bar: where the pattern's beat 0 sits on the host's time. */
    double barOffsetBeats () const noexcept { return (firstBarNumber - 1.0) * beatsPerBar (); }
    /** The root and the extra note of a placed palette chord: extra -1 unless the palette's bass
        is on and the chord has more than one note; "Bass below" puts it an octave under the root,
        "Root is bass" makes the root the bass and moves the chord up an octave. */
    std::pair<int, int> chordOctavePair (int root, int chordNotes) const;
    /** The nearest pitch of the highlighted scale while Scale Lock is on; the pitch otherwise. */
    int snapPitchToScale (int pitch) const noexcept;
    /** Tuning Snap is on and its tuning fits the grid (RollTuningSnap::tuningFitsPitchDivision). */
    bool usesTwelveToneNames () const;
    /** The path's value at a beat: held before the first and after the last point, straight
        between points without handles, else a cubic in the handles' heights. */
    double cameraPathValueAt (double beat) const noexcept;
    /** The key and scale, also handed to the pitch grid and the naming. */
    void setScale (const Scale& s);
    /** The highlighted key (root 0..11, scale index, flat spelling) and the folded rows; each
        repaints. Message thread. */
    void setScaleHighlight (bool on, int root, int scaleIndex, bool flats);
    void setFoldToScale (bool folded);
    /** The loop plays: its marker is not ghosted. Message thread. */
    bool isLoopOn () const noexcept;
    /** Scroll and zoom in one call, into the roll's geometry; the zooms are kept inside their
        limits, non-finite values fall back to the defaults. The paint clamps the scroll. */
    void setView (float scrollX, float scrollY, float zoomX, float zoomY);
    View getView () const noexcept;
    /** A sketch's stored view (gui/roll/RollViewRestore.cpp): the notes synced first, then the zooms
        and scrolls kept inside the limits the timeline gives; the default row scroll centres
        pitch 72. The horizontal zoom is of the notes' timeline (notesTimelineBeats), and the
        timeline starts again from what this view needs. Message thread. */
    void restoreView (float scrollX, float scrollY, float zoomX, float zoomY);
    /** The view as a sketch stores it: getView, with the horizontal zoom of the notes' timeline
        rather than of the timeline this session grew to, so that restoreView shows the
        same beats again. Message thread. */
    View storedView () const;
    /** The timeline the notes alone ask for (contentTimelineBeats): what a stored horizontal zoom
        is of. Message thread. */
    int notesTimelineBeats () const;
    /** Message thread. The grid's groove (its switch, swing, tighten and division) takes the values
        an undo step stored with the model again: the undo and redo keys call it. */
    void syncViewAfterUndo ();
    /** Message thread. The same after an undo or redo from elsewhere (the header, the controller, a
        tool window, a state switch), ending the delete pops first. */
    void syncGrooveFromModel ();
    void setPitchDivision (int edo);
    /** The divisions of the octave of the tuning-snap grid; below 2 or 12 is the plain grid. */
    int snapEdoDivisions () const noexcept { return naming.grid.pitchDivision; }
    /** Where a polished take's pitch levels sit for one note, in semitones: on an EDO grid the
        note's pitch with its micro-offset less 60, else 0. Message thread. */
    double polishReferenceOffset (const NoteData& note) const noexcept;
    void setTool (int tool, int secondTool);
    int getTool () const noexcept { return rollView.currentTool; }
    // The settings the window hands over that the roll applies (RollViewSettings keeps the rest).
    void setGrid (const Grid& g);
    void setNoteLook (const NoteLook& l);
    /** Makes the groove live: the grid swings with it and the sequence keeps its four values (no
        publication). */
    void setGrooveSettings (const GrooveSettings& g);
    /** Set once the quick-start guide has been shown in this process (by the editor's tick). */
    static bool quickStartShownThisProcess;
    void restorePlayheadImage ();
    /** Message thread: the custom chords from the settings folder's file, and back after every change. */
    void loadCustomChords ();
    void saveCustomChords ();
    const RollIconArt& getIconArt () const noexcept { return iconArt; }
    /** Message thread: draws the Pencil's cursor again in the skin's note colour; the pointer
        takes it at once when it showed the old one. */
    void rebuildPencilCursor ();
    /** Message thread: the pointer guides follow the pointer while the Cut tool is over the
        note area (inside false: the pointer left the roll). */
    void updatePointerGuides (juce::Point<float> position, bool inside);
    /** Message thread, once from the constructor: the tool icons and cursors for the current
        skin, and the current tool's cursor as the roll's own. */
    void buildRollIcons ();

    //==================================================================== delete pops
    /** Pictures of notes about to be deleted (still in the roll's copy) that fade out. */
    void spawnDeletePop (const std::vector<int>& noteIds);
    void spawnDeletePopForIds (const std::set<int>& noteIds);
    /** Repaints everything below the header's first row (and the floating navigator): what a
        view move changes (the wheel, a pinch, the bench). Message thread. */
    void repaintViewArea ();

    //==================================================================== the bench's entry points
    // Forwards to the bench hooks (benchSteps), which bench/ drives. Message thread.
    void runBenchStep (int step, int benchTick);
    void finishBenchRun (int step);
    int benchTargetNote (int n, juce::Point<float>& at) const;
    juce::MouseEvent makeBenchMouseEvent (juce::Point<float> p, bool moved, bool leftButton) const;
    void runScriptedHover ();
    void addHoverStep (const juce::String& label, juce::Point<float> p);
    void sendSyntheticMouse (juce::Point<float> p, int kind);
    void runLfoSweepAction (int noteId, int code);
    void writeBenchSnapshot ();
    void clearDeletePops ();
    /** Throws the running delete pops away at once (an undo, a redo, the animation turned off). */
    void clearHoverGhosts ();
    /** The painter's sets of notes drawn under a duplicate and of those over them, brought up to
        date when the notes, the selection or the primary note changed. Message thread. */
    void updateOverlapSets ();
    void stepDeletePops ();
    /** Where a delete pop lies in the current view: it follows scrolling and zooming. */
    juce::Rectangle<float> deletePopBounds (const DeletePop& pop) const noexcept;

    /** The roll's MTS-ESP client, made and registered with the master on first use; null when no
        client can be made. Message thread. */
    MtsEspClient* ensureMtsClient ();
    /** While the tuning follows the MTS-ESP master and Tuning Snap is on: when the master's tuning
        moved, the tuning is loaded again, the keys column resized and the tuning hint refreshed.
        The tick asks every 8th step. Message thread. */
    void pollMtsTuning ();
    /** Every note onto the nearest step of the pitch grid, one undo step. Message thread. */
    void conformNotesToDivision ();
    /** Repaints a column 10 px wide around x over the note area (the tick's playhead). Message thread. */
    void repaintNoteAreaColumn (float x);
    /** The view drag's left-right or up-down cursor, held 450 ms past the last call, with the
        pointer's screen position then. Message thread. */
    void holdDragCursor (bool horizontal, juce::Point<int> screenPosition);
    /** The Up (-1) and Down (+1) arrows' scroll: a tenth of the visible rows. Message thread. */
    void scrollRowsByKey (int direction);
    /** The Camera Settings and MPE Expression Defaults modals, each painted only while open. Message
        thread. */
    void drawCameraSettings (juce::Graphics& g);
    void drawExpressionDefaults (juce::Graphics& g);
    /** The Design panel's colour rows: selects one and loads its colour into the picker. Message thread. */
    void selectThemeColourSlot (int row);
    /** The gradient the colour editor edits: the roll's for row 0, else the notes'. Message thread. */
    std::vector<ColourStop> editedThemeGradient () const;
    /** A playhead shape tile of the Design panel. Message thread. */
    void applyPlayheadShape (int shape);
    /** The Design panel's playhead picture: Remove, the anchor from a pointer on the shown picture
        and the size from a pointer along its Size slider (saved when save is set). Message thread. */
    void removePlayheadImage ();
    void applyAppearancePad (float x, float y, bool save);
    void applyAppearanceSlider (float x, bool save);

private:
    juce::Rectangle<int> statusBarArea;
    friend struct RollPaintAccess;
    // Its tick's seam redraws the icon art in the skin's colours.
    friend class RollControllers;

    /** The open modal the hover reaches without a region of its own: the MPE defaults and Stretch
        modals, the Design panel and the playback settings set their cursors. */
    void hoverOpenModal (juce::Point<float> p);
    /** With the pointer beside every open overlay that comes late in the hover: 1 when the quick
        bar still answers it (beside the export overlay, Adjust Timing or the playback settings), 2
        when the header does too (beside the preferences or camera settings alone); 0 otherwise. */
    int stepsBesideOverlays (juce::Point<float> p) const;

    NoteSequence* sequence;
    RollHost*& host = hostSlot.host;
    double timeOffset = 0.0;
    // The view's parts the roll's own code names directly.
    std::vector<NoteData>& notes = rollView.notes;
    std::vector<CCAutomationLane>& lanes = rollView.lanes;
    RollGeometry& geometry = rollView.geometry;
    RollNaming& naming = rollView.naming;
    // The notes' sequence version (-1 forces the next sync to copy).
    std::int64_t& syncedVersion = rollView.notesVersion;
    RollFrameState frameState;

    // The frame's preparation (RollPaint.cpp): the copies, the folded rows, the timeline length,
    // the follow camera, and the view brought up to date.
    void preparePaint (juce::Graphics& g);
    /** Copies into the view what the frame paints that the roll keeps elsewhere: the host's facts,
        the settings, the fonts and the overlays' state. */
    void refreshView ();
    /** The roll's own modals at their place in the painter's stack of dialogs. */
    void paintModalsAt (juce::Graphics& g, RollPainter::ModalPlace place);
    class ModalsPass;
    std::vector<std::unique_ptr<RollPass>> modalPasses; // one at each ModalPlace
    class ImagePanelStage;
    std::unique_ptr<RollPass> imagePanelStage;
    void refoldRows (bool mouseButtonDown);
    RollIconArt iconArt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollEditor)
};

/** Applies the roll's per-theme grid opacity: the saved value for the skin, else the skin's
    light or dark default. Message thread. */
void applyPerThemeOpacity (PianoRollEditor& roll);

} // namespace quirkstave
