#pragma once

#include "appearance/PlayheadPicture.h"
#include "appearance/ThemeColourEditor.h"
#include "model/NoteSequence.h"
#include "processor/EditorViewState.h"
#include "processor/RollHost.h"
#include "processor/SketchRecords.h"
#include "roll/CustomNoteSettingsDialog.h"
#include "roll/Eyedropper.h"
#include "roll/GamepadInput.h"
#include "roll/RollIconArt.h"
#include "roll/design/DesignPanel.h"
#include "roll/paint/PitchRows.h"
#include "roll/paint/RollPainter.h"
#include "tools/EquationGen.h"
#include "tools/TuningPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quirkstave
{

/** Groove settings handed from the groove tool to the roll and its sequence. */
struct GrooveSettings
{
    bool on = false;
    int divisionSteps = 4;
    float swing = 0.0f, amount = 1.0f, tighten = 0.0f, accent = 0.0f;
};

/** A component that lies over the roll's playhead column (the editor's status bar is one). The
    roll waits for every occluder to repaint once before it lets go of them after a playhead
    overlay. Message thread. */
class NativePlayheadOccluder
{
public:
    virtual ~NativePlayheadOccluder () = default;
    /** The area the occluder reports; empty when it has none. */
    virtual juce::Rectangle<int> occluderArea () const { return {}; }
    /** A hash of what the occluder shows now. */
    virtual std::uint64_t occluderContentHash () const { return 0; }
    /** Incremented by the occluder at the start of every paint of its own. */
    virtual int occluderPaintCount () const = 0;
};

/** A tool dialog that floats over the roll: the roll keeps it inside its floating area whenever
    the dialog or the roll moves. Message thread. */
class FloatingToolDialog
{
public:
    virtual ~FloatingToolDialog () = default;
};

/** The Note Design panels' current design, which new and picked notes take. Message thread. */
struct CurrentNoteDesign
{
    bool inUse = false;
    bool hasCustomColours = false;
    juce::uint32 colA = 0xFF22C55Eu, colB = 0xFF16A34Au;
    std::vector<ColourStop> colStops;
    float lineW = -1.0f;
    bool hasPointColour = false;
    juce::uint32 ptCol = 0xFFFBBF24u;
    int exprCol = 0, exprGrad = 0;
    int exprCCLane = -1, wCC = -1;
    int wSrc = 0, wRng = 0;
    bool wInv = false;
    int outputChannel = 0;
};

/** Pressure, slide and pan that new notes start with as flat curves. */
struct ExpressionDefaults
{
    int mode = 0; // 0 Auto: the last edited values; 1 Manual: the fixed values
    double manualPressure = 1.0, manualSlide = 0.5, manualPan = 0.5;
    double lastPressure = 1.0, lastSlide = 0.5, lastPan = 0.5;
};

/** The piano roll: one custom-painted component showing the notes of one NoteSequence on a grid
    of beats and pitch rows, with the keys column on the left and the header on top. paint runs a
    fixed pipeline of named stages (see PaintPipeline.cpp); the painters of notes live in
    roll/paint/. The roll paints from its own copy of the notes, refreshed by syncFromModel.

    Everything here is for the message thread unless a comment says otherwise. */
class PianoRollEditor : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        public juce::SettableTooltipClient,
                        public juce::Timer
{
public:
    explicit PianoRollEditor (NoteSequence& sequence);
    ~PianoRollEditor () override;
    void paint (juce::Graphics&) override;
    void resized () override;
    /** Pulls a floating tool dialog back inside the floating area; other children are left alone. */
    void childBoundsChanged (juce::Component* child) override;

    //==================================================================== file drops
    /** Stand-in: file drops wait for sketch and MIDI files from the editor. The roll takes only a
        picture dropped on the open Design panel (the playhead picture) and refuses other drags. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    // Stand-in: the click dispatcher and the gestures wait for their owners; the roll's presses,
    // drags and wheel reach only the Design panel while it is open.
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool fileDragOver = false;

    //==================================================================== the roll tick
    /** Every 33 ms while something on the roll moves: keeps the copies in step with the model and
        the processor, runs the roll's animations, completes press-and-hold gestures, and stops
        itself once the roll is idle. */
    void timerCallback () override;
    /** Starts the tick again when it stopped; whatever makes the roll move calls it. */
    void restartTick ();
    static constexpr int tickIntervalMs = 33;
    std::uint64_t seenModelVersion = 0;
    int linkPollCounter = 0;
    juce::String linkMessage, statusText, linkStatusText{"Not connected"};
    float linkMessageAlpha = 0.0f; // fades by 0.025 a tick
    juce::uint32 bottomPanelAnimMs = 0;
    int bottomPanelHeaderHeight = 40;
    bool recArmSeen = false, recArmPanelOpen = false;
    double hostMarkerBeat = -1.0e9;
    double playbackStartBar = 1.0;
    double beatsPerBarCache = 4.0;
    std::array<juce::uint64, 2> heldInputNotes{};

    bool handleDragActive = false;
    int handleDragNoteId = -1, handleDragPointIndex = -1;
    /** A long press on a note opens its menu (system clock); one on a curve segment selects all
        the note's points (ms counter). */
    bool noteMenuHoldArmed = false, pointSelectHoldArmed = false;
    int noteMenuHoldNoteId = -1, pointSelectHoldNoteId = -1;
    float noteMenuHoldX = 0.0f, noteMenuHoldY = 0.0f, pointSelectHoldX = 0.0f, pointSelectHoldY = 0.0f;
    juce::int64 noteMenuHoldStartMs = 0;
    juce::uint32 pointSelectHoldStartMs = 0;

    //==================================================================== nested helpers
    /** Re-folds the pitch rows on a mouse release anywhere on the roll or its children (the rows
        never change while a button is down). */
    struct FoldReleaseWatcher : juce::MouseListener
    {
        explicit FoldReleaseWatcher (PianoRollEditor& r) noexcept : roll (r) {}
        void mouseUp (const juce::MouseEvent&) override;
        PianoRollEditor& roll;
    };

    /** While the pointer is over the roll: rebuilds the tool hint when the modifier keys change
        and shows the hover tip once its delay has passed; stops when the pointer has left. */
    struct ModTipPoll : juce::Timer
    {
        explicit ModTipPoll (PianoRollEditor& r) noexcept : roll (r) {}
        void timerCallback () override;
        PianoRollEditor& roll;
        int lastModifiers = -1; // shift, ctrl, alt in the low three bits
    };

    /** Calls its one function on every tick; destroying it drops the function before it stops. */
    struct DeleteFxTimer : juce::Timer
    {
        ~DeleteFxTimer () override
        {
            onTick = nullptr;
            stopTimer ();
        }
        void timerCallback () override
        {
            if (onTick)
                onTick ();
        }
        std::function<void ()> onTick;
    };

    /** Waits after a playhead overlay until every watched occluder has repainted (or 24 ticks
        passed), then stops 3 ticks later and forgets them. */
    struct OverlayHandOver : juce::Timer
    {
        ~OverlayHandOver () override
        {
            watched.clear ();
            stopTimer ();
        }
        void timerCallback () override;
        struct Watched
        {
            juce::Component::SafePointer<juce::Component> component;
            int paintCount = 0;
        };
        std::vector<Watched> watched;
        int tick = 0, readyTick = -1;
        static constexpr int intervalMs = 8, giveUpTicks = 24, settleTicks = 3;
    };

    FoldReleaseWatcher foldReleaseWatcher{*this};
    ModTipPoll modTipPoll{*this};
    DeleteFxTimer deleteFxTimer;
    OverlayHandOver overlayHandOver;

    /** Components registered for the hand-over by the playhead overlay. */
    std::vector<juce::Component::SafePointer<juce::Component>> pendingOccluders;
    bool handOverPending = false;
    /** Watches the pending occluders until each has repainted, and restores their opacity. */
    void startOverlayHandOver ();
    void releasePendingOccluders ();
    /** The visible child occluders that meet the playhead column, rebuilt when occludersDirty. */
    std::vector<juce::Component::SafePointer<juce::Component>> playheadOccluders;
    bool occludersDirty = false;
    void rebuildPlayheadOccluders ();
    /** The note area's columns from the ruler's top to the component's bottom. */
    juce::Rectangle<float> playheadStripArea () const noexcept;
    /** Half the width of the strip repainted around the playhead. */
    int playheadHalfWidth () const noexcept;
    /** Repaints the strip around the displayed playhead, the full height of the roll. */
    void repaintPlayhead ();

    NoteSequence& getSequence () noexcept { return *sequence; }
    /** Makes another pattern's sequence the edited one: selection and hover are cleared, the old
        sequence stops playing a State, the new one is copied. Nothing happens for the same
        sequence at the same start. */
    void showSequence (NoteSequence& s, double timeOffsetBeats);
    void setSequence (NoteSequence& s, double timeOffsetBeats) { showSequence (s, timeOffsetBeats); }
    double getTimeOffset () const noexcept { return timeOffset; }

    /** The processor the roll edits for, through all the roll may ask of it; may be null. */
    void setHost (RollHost* h) noexcept;
    RollHost* getHost () const noexcept { return host; }

    //==================================================================== notices and toasts
    /** The centred notice card; hold > 0 keeps it opaque for 60 x hold editor ticks and gives it
        a close box. Replaces any notice at once. */
    void showNotice (const juce::String& title, const juce::String& detail, float hold);
    void showStuckNotesNotice ();
    void showPolyphonyNotice ();
    void showOutputDisabledNotice ();
    void showStoppedDawNotice ();
    /** One step of the notice's life, called once per main-editor tick. */
    void ageNotice ();
    /** A click at a roll position: true (and the notice hidden) when it hit the close box. */
    bool handleNoticeClick (juce::Point<float> position);
    bool isNoticeVisible () const noexcept { return rollView.notice.visible; }
    juce::String getNoticeTitle () const { return rollView.notice.title; }
    juce::String getNoticeDetail () const { return rollView.notice.detail; }

    /** A timed status-line message; a new one replaces the current one. */
    void showToast (const juce::String& text, int milliseconds);
    /** The toast while it lasts; the first call after it ended empties it. */
    juce::String currentToast ();
    juce::String getToastText () const { return toastText; }

    //==================================================================== model and tuning
    /** Refreshes the roll's copies of the notes and CC lanes when the sequence's version moved,
        rebuilds the used-pitch mask, and repaints. Cheap when nothing changed. */
    void syncFromModel ();
    const std::vector<NoteData>& getNotes () const noexcept { return notes; }
    const std::vector<CCAutomationLane>& getLanes () const noexcept { return lanes; }
    const PitchMask& getUsedPitchMask () const noexcept { return usedPitches; }
    /** The roll's coordinate system, sized to the component. */
    const RollGeometry& getGeometry () const noexcept { return geometry; }
    RollGeometry& getGeometry () noexcept { return geometry; }
    RollNaming& getNaming () noexcept { return naming; }
    std::int64_t getSyncedVersion () const noexcept { return syncedVersion; }
    void syncTuning () { ++tuningSyncs; }
    int getTuningSyncCount () const noexcept { return tuningSyncs; }
    /** The keys column's width: wide enough for the custom row names, or the width the user
        dragged. */
    void updateKeysWidth ();
    bool isInitialLayoutDone () const noexcept { return initialLayoutDone; }
    int getKeysWidth () const noexcept { return geometry.keysWidth; }
    void setGrooveSettings (const GrooveSettings& g) { groove = g; }
    const GrooveSettings& getGrooveSettings () const noexcept { return groove; }
    void refreshActiveScanLayer () {}
    bool hasOpenOverlay () const noexcept { return false; }

    /** Copies the sequence's CC lanes when their version moved since the last copy. */
    void syncLanesFromModel ();

    //==================================================================== readouts and row settings
    /** The "Notes:" readout of what sounds from live input: the processor's held MIDI keys, the
        held preview notes and the live input voices moved by their bend. Empty without a
        processor, in trigger playback and while nothing sounds. */
    juce::String soundingChordText ();
    /** Stand-in: controller editing waits for the game controller. One poll of the controller
        with its button edges: the roll keeps the latest poll and counts them. Message thread. */
    void handleGamepad (const GamepadState& state, const ButtonEdges& edges);
    GamepadState lastGamepadState;
    ButtonEdges lastGamepadEdges;
    juce::int64 gamepadPolls = 0;
    /** The "Key:" readout at the playhead while the transport plays; empty otherwise. */
    juce::String playheadKeyText ();
    /** One pitch sounding at the playhead (or, while stopped, a selected note shown at its end). */
    struct SoundingPitch
    {
        double pitch = 0.0; // semitones: note number + micro-offset + curve offset
        int noteId = -1;    // -1 for a note held on the processor's input
        double beat = 0.0;
        bool fromSelection = false;
    };
    // Stand-in: held input pitches wait for the processor's per-channel input record; input adds
    // nothing until then.
    /** What sounds at the playhead while playing, else the selected (or focused) notes; lowest
        first, at most 8. Message thread. */
    std::vector<SoundingPitch> soundingPitchesAtPlayhead () const;
    /** Preview notes held on the keys column or the computer keyboard (the key handling writes it). */
    std::vector<int> heldPreviewNotes;
    /** A voice of live MIDI input: its note and its 14-bit bend (8192 is none). */
    struct LiveInputVoice
    {
        int note = 60, bend = 8192;
    };
    std::vector<LiveInputVoice> liveInputVoices;

    /** The user's names and colours per row, as the sketch stores them; the naming's row table
        follows it at every updateKeysWidth. */
    std::map<int, CustomNoteSetting> customNoteSettings;
    /** Opens the row settings card for row n beside the keys column, centred on y (a right-click
        on a key); an open card is closed first. */
    void openRowSettings (int n, float y);
    /** Removes and deletes the open card, if any. */
    void closeRowSettings ();
    std::unique_ptr<CustomNoteSettingsDialog> rowSettingsDialog;
    /** The card's result for row n: the row entry, the keys width, the processor's copy and, with
        the automatic colour on, the row's notes recoloured as one undo step. */
    void applyRowSettings (int n, const CustomNoteSettingsDialog::Result& result);
    /** The card grows or shrinks with its colour section, staying below the header. */
    void resizeRowSettings (bool colourShown);
    /** Tuning Snap's loaded tuning, if any; with Tuning Snap on and a root-dependent tuning the
        keys column reserves room for ratio labels. */
    std::optional<TuningPreset> tuningSnapPreset;

    //==================================================================== lanes, timeline, blocks
    /** Selects the automation lane of a mapped parameter (made when missing, named after the
        mapping or "Param N") and opens the expression panel on it. */
    void showParameterLane (int parameterIndex, const juce::String& name);
    int expressionTab = 0; // 4 is the CC lane tab
    int selectedLaneId = -1;
    /** Stamps the time of the user's last action (ms counter); idle work waits for quiet. */
    void markUserActivity () noexcept { lastUserActivityMs = juce::Time::getMillisecondCounter (); }
    juce::uint32 lastUserActivityMs = 0;
    /** The timeline length the roll should have now (it also grows the high-water mark). */
    int timelineViewBeats ();
    /** What the timeline must reach: the latest note end, the analysed scan layers, and the
        playhead or the host's position. */
    double timelineContentBeats () const;
    /** The latest end of a visible, analysed scan layer in beats; 0 while no layer is analysed. */
    double scanLayerContentBeats () const noexcept { return 0.0; }
    /** Why an action that changes the whole sketch may not run now; empty when nothing blocks. */
    juce::String modalBlockReason () const;
    bool freeTransformPending = false; // Free Transform holds moved notes not yet applied
    bool expressionPanelDirty = false; // the Expression panel holds unapplied edits
    bool performTakeRecording = false; // a Perform-tool take is being recorded in the roll

    //==================================================================== tool dialogs
    // Stand-in: the dialogs' classes wait for their tools.
    /** Each is null while its dialog is closed; an open one is a child of the roll, which made it
        and deletes it when it closes. */
    std::unique_ptr<juce::Component> lfoDialog, rampDialog, joinSettingsDialog, scaleHighlightDialog, strumDialog,
        keyboardMidiDialog, chopDialog, rhythmDialog, grooveDialog, quantizeDialog, simplifyDialog, pitchSimplifyDialog,
        arpDialog, unisonDialog, tuneDialog, equationDialog, midiTriggerDialog, jiRatioDialog, confirmDialog;
    int lfoDialogNoteId = -1;
    /** Removes the dialog from the roll and deletes it; nothing when it is closed. */
    void closeToolDialog (std::unique_ptr<juce::Component>& dialog);
    /** The "Tune from..." window. */
    void closeJiRatioDialog () { closeToolDialog (jiRatioDialog); }
    /** Everything that hangs off the roll for one pattern: tool windows, panels, previews. */
    void closeFloatingTools ();

    /** The extension state of this roll, made when extensions are first used. */
    struct ExtState
    {
        std::unique_ptr<juce::Component> toolPanel; // the open extension tool panel
    };
    std::shared_ptr<ExtState> extState;
    /** Closes an open extension tool panel without applying it. */
    void closeExtensionUi ();

    /** The state the other pattern-wide tools keep while they run. */
    bool brushStrokeActive = false, extractionRunning = false, stateNameEditing = false;
    /** Free Transform's pending change is dropped and the notes go back. */
    void cancelFreeTransform () { freeTransformPending = false; }
    /** The Detune tool's preview voices leave the sequence. */
    void removeDetunePreviewVoices () {}
    /** Hides the Expression panel and forgets the notes it was opened on. Nothing is written
        back: the panel shown today edits nothing, so its unapplied-edits flag is only cleared. */
    void closeExpressionPanel ();
    void endBrushStroke () { brushStrokeActive = false; }
    void cancelExtraction () { extractionRunning = false; }
    void endStateNameEdit () { stateNameEditing = false; }

    //==================================================================== hover and long press
    /** The hovered pitch point (note id, index) with the sequence and id generation it was
        taken in; the pointer gestures write it. */
    int hoverPointNoteId = -1, hoverPointIndex = -1;
    const NoteSequence* hoverPointSequence = nullptr;
    std::int32_t hoverPointGeneration = 0;
    /** Forgets the hovered point when its note is gone, the roll shows another sequence or the
        sequence handed out new ids. */
    void dropStaleHoverPoint ();
    /** The hover tip the poll shows after its delay. */
    juce::String hoverTipText, hoverTipDetail;
    bool hoverTipRed = false, hoverTipPainted = false;
    double hoverTipShowMs = 0.0; // high-resolution clock
    juce::Rectangle<int> hoverTipPaintedBounds;
    void clearHoverTip ();
    juce::Rectangle<int> hoverTipBounds () const;
    /** The tool hint of the status line, rebuilt when the modifier keys change. */
    void updateToolHint ();
    int toolHintBuilds = 0;
    /** Opens the note menu later, when the roll still exists (a press held on a note). */
    void postNoteMenuLongPress ();
    void showNoteContextMenu ();
    int noteMenuRequests = 0;

    //==================================================================== view queries
    /** The widest beat span the horizontal zoom may show: max(128, the timeline length). */
    float maxVisibleBeats () const noexcept { return (float) juce::jmax (128, geometry.timelineBeats); }
    /** 128, or the folded row count while rows are folded. */
    int pitchRowCount () const noexcept { return geometry.rowCount (); }
    /** The note area with its bottom moved to the component's bottom. */
    juce::Rectangle<float> noteAreaToBottom () const noexcept { return rollView.noteAreaToBottom (); }
    /** The point is selected, or is an end of the hovered curve segment. */
    bool isPointHighlighted (int noteId, int pointIndex) const
    {
        return rollView.isPointHighlighted (noteId, pointIndex);
    }
    /** The explicit loop end when it is set, else the latest note end rounded up to whole bars,
        or 4 bars without notes. */
    double loopOrContentLengthBeats () const noexcept;
    /** numerator x 4 / denominator of the roll's time signature. */
    double beatsPerBar () const noexcept;
    /** (first bar number - 1) x beats per bar: where the pattern's beat 0 sits on the host's time. */
    double barOffsetBeats () const noexcept { return (firstBarNumber - 1.0) * beatsPerBar (); }
    int timeSigNumerator = 4, timeSigDenominator = 4;
    double firstBarNumber = 1.0;
    /** The root and the extra note of a placed palette chord: extra -1 unless octave doubling is
        on and the chord has more than one note. */
    std::pair<int, int> chordOctavePair (int root, int chordNotes) const;
    bool chordOctaveDoubling = false, chordOctaveBelow = false;
    /** The nearest pitch of the highlighted scale while Scale Lock is on; the pitch otherwise. */
    int snapPitchToScale (int pitch) const noexcept;
    /** The Expression panel still exists and shows. */
    bool isExpressionPanelVisible () const;
    juce::Component::SafePointer<juce::Component> expressionPanel;
    /** The bottom panel's animation has reached its target. */
    bool bottomPanelSettled () const noexcept;

    //==================================================================== view accessors
    using Scale = EditorViewState::Scale;
    using View = EditorViewState::View;
    using Grid = EditorViewState::Grid;
    using Join = EditorViewState::Join;
    using Ramp = EditorViewState::Ramp;
    using Strum = EditorViewState::Strum;
    using NoteLook = EditorViewState::NoteLook;
    using ExprPitch = EditorViewState::ExprPitch;
    using TuneSnap = EditorViewState::TuneSnap;

    /** The key and scale, also handed to the pitch grid and the naming. */
    void setScale (const Scale& s);
    const Scale& getScale () const noexcept { return scaleView; }
    /** Scroll and zoom in one call, into the roll's geometry; the zooms are kept inside their
        limits, non-finite values fall back to the defaults. The paint clamps the scroll. */
    void setView (float scrollX, float scrollY, float zoomX, float zoomY);
    View getView () const noexcept;
    void setGrid (const Grid& g) { gridView = g; }
    const Grid& getGrid () const noexcept { return gridView; }
    void setPitchDivision (int edo) { naming.grid.pitchDivision = juce::jlimit (1, 128, edo); }
    int getPitchDivision () const noexcept { return naming.grid.pitchDivision; }
    void setJoin (const Join& j) { join = j; }
    const Join& getJoin () const noexcept { return join; }
    void setRamp (const Ramp& r) { ramp = r; }
    const Ramp& getRamp () const noexcept { return ramp; }
    void setStrum (const Strum& s) { strum = s; }
    const Strum& getStrum () const noexcept { return strum; }
    void setNoteLength (double beats) { noteLength = beats; }
    double getNoteLength () const noexcept { return noteLength; }
    void setKeyboardOctave (int octave) { keyboardOctave = octave; }
    int getKeyboardOctave () const noexcept { return keyboardOctave; }
    void setTool (int tool, int secondTool) { rollView.currentTool = tool, secondaryTool = secondTool; }
    int getTool () const noexcept { return rollView.currentTool; }
    int getSecondaryTool () const noexcept { return secondaryTool; }
    void setNoteLook (const NoteLook& l) { look = l; }
    const NoteLook& getNoteLook () const noexcept { return look; }
    void setExprPitch (const ExprPitch& e) { exprPitch = e; }
    const ExprPitch& getExprPitch () const noexcept { return exprPitch; }
    void setTuneSnap (const TuneSnap& t) { tuneSnap = t; }
    const TuneSnap& getTuneSnap () const noexcept { return tuneSnap; }

    // Panel and mode flags the window hands over (the view holds those the frame paints).
    bool exprPanelOpen = false, autoColour = false;
    bool timeSnapping = true, pitchSnapping = true;
    double playheadMarker = 0; // beats
    int exprAreaHeight = 200;  // pixels, at least 150
    /** The note-naming record (key, accidentals, flags) that the window copies whole. */
    std::array<juce::uint8, 116> noteNaming{};

    std::vector<SavedDesign> savedDesigns;
    std::vector<SavedExprGradient> savedExprGradients;

    //==================================================================== selection and transport
    bool isNoteSelected (int id) const { return rollView.isNoteSelected (id); }

    int activeScanLayerId = -1;
    bool scanAnalysing = false, scanWasRunning = false, scanCentrePending = false;
    double playCursorBeat = 0.0; // where playback starts without a range
    bool loopRangeOn = false;
    double loopRangeStart = 0.0, loopRangeEnd = 0.0;
    double loopEndBeat = -1.0; // the loop markers' explicit end
    juce::uint32 playheadColour = 0xFFFBBF24u;
    float playheadWidth = 2.0f;
    int gridDivision = -1;
    bool gridTriplet = false, gridDotted = false;
    float imageRefZoomX = 2.0f, imageRefZoomY = 5.12f; // the zoom the background picture was placed at
    int soundingPreviewNote = -1;                      // the preview note held on channel 16 while a note is dragged
    double referencePitchHz = 440.0;
    int tuningSourceId = 0;  // 900000: a running MTS-ESP master
    int bottomPanelLane = 0; // 1 pressure, 2 slide, 3 pan
    /** The transport beat with the display lead and the loop wrap applied. */
    double ledPlayheadBeat (double transportBeat) const noexcept { return rollView.ledPlayheadBeat (transportBeat); }
    /** Where the playback cursor is drawn. */
    double displayedPlayheadBeat () const noexcept { return rollView.displayedPlayheadBeat (); }

    //==================================================================== gestures
    int activeGesture = 0;
    /** Stores the gesture kind and tells the processor whether notes are being dragged; kind 12
        also records whether the camera followed and the scroll it started from. */
    void setActiveGesture (int kind);
    bool gestureStartedWithoutCamera = false;
    float gestureStartScrollX = 0.0f, gestureStartScrollY = 0.0f;

    //==================================================================== follow camera
    int followNoteId = -1;                   // the note mode 3 follows
    std::vector<AutomationPoint> cameraPath; // mode 2: t in beats, v in rows
    /** The path's value at a beat: held before the first and after the last point, straight
        between points without handles, else a cubic in the handles' heights. */
    double cameraPathValueAt (double beat) const noexcept;

    //==================================================================== construction state
    bool scanAnchorSnap = true, helpBarOpen = false, quickStartPending = false, quickBarCollapsed = false;
    /** The user's playhead picture from the "Playhead" folder (empty without one), whether the last
        attempt to take one into use failed, and the eight shape presets. */
    PlayheadPicture playheadPicture;
    /** Clears the picture and loads the stored one again when there is one. Message thread. */
    void restorePlayheadImage () { playheadPicture.restore (); }
    /** The user's own chords ("custom_chords.json" in the settings folder), read when the roll is
        built: a chord type of its own with its intervals above the root as stored. */
    struct CustomChord
    {
        juce::String name{"Custom"};
        std::vector<int> intervals{0};
        juce::String family{"Custom"};
        bool allowInversions = true;
    };
    std::vector<CustomChord> customChords;
    /** A missing or malformed file, or one that is no list, leaves the chords as they are. */
    void loadCustomChords ();
    EquationGen::Settings equationSettings;

    /** The game controller's cursor: where controller edits act. */
    struct GamepadCursor
    {
        double beatPos = 0.0, pitchPos = 60.0;
        bool visible = false;
        juce::int64 lastActivityMs = 0;
        double beat = 0.0;
        int pitch = 60;
        double length = 1.0;
        float pulsePhase = 0.0f;
    };
    GamepadCursor gamepadCursor;
    /** The Detune tool's state: the note it detunes, its voices and the depth rail. */
    struct DetuneToolState
    {
        bool armed = false, pulling = false, pullUp = true;
        NoteData sourceNote;
        int sourceNoteId = -1;
        std::vector<int> previewIds;
        int voices = 3;
        double spread = 0.0;
        std::vector<AutomationPoint> depthRail;
        int draggedPoint = -1, hoveredPoint = -1;
        double builtSpread = -1.0;
        int builtVoices = -1;
        juce::Rectangle<float> railRect, panelRect, minusRect, plusRect, applyRect, cancelRect;
        std::vector<juce::Point<float>> railPoints;
    };
    DetuneToolState detune;
    /** The "Save as Pattern" panel: the name and tags typed so far, and its name field while open. */
    bool saveAsPatternOpen = false;
    juce::String pendingStampName;
    juce::StringArray pendingStampTags;
    std::unique_ptr<juce::TextEditor> stampNameField;
    /** The header's explanation bubble. */
    struct HeaderTip
    {
        juce::String heading, body, note;
        juce::Rectangle<float> anchor;
        float explicitX = 0.0f, explicitY = 0.0f, explicitWidth = 0.0f, explicitHeight = 0.0f;
        double showAt = 0.0;
        bool visible = false;
    };
    HeaderTip headerTip;
    /** The picture behind the notes (the IMAGE panel's). */
    PictureSlot backgroundPicture;

    //==================================================================== chrome the passes draw
    // Open flags of the in-canvas panels and the states of the chrome around the grid; the
    // pointer and key handlers set them, the passes draw from them.
    bool designPanelOpen = false, preferencesOpen = false, cameraSettingsOpen = false, shortcutsOverlayOpen = false,
         exportModalOpen = false, exportButtonPressed = false, exportButtonHover = false;
    bool computerKeyboardMode = false;
    bool synthSwapDialogOpen = false, synthSwapRestore = false;
    juce::String synthSwapOtherName;
    /** The floating navigation window; paint keeps it inside the roll. */
    juce::Rectangle<float> navPopupBounds{100.0f, 100.0f, 360.0f, 240.0f};
    int navBarHoverButton = 0;
    /** What the last paint drew where a click may land. */
    const PaintedAreas& paintedAreas () const noexcept { return painter.painted; }

    //==================================================================== hit areas of the last paint
    /** Cleared by every paint, set again by the stages that draw them. */
    bool statesPanelOpen = false, linkPanelOpen = false, recArmPanelDrawn = false;
    bool tuningSnapModalOpen = false, tuningModalSeeded = false, playbackSettingsOpen = false;
    int tuningSnapOpenCount = 0;
    float modalSlide = 0.0f; // shared by the Tuning Snap and Playback Settings modals
    std::array<juce::Rectangle<float>, 2> statesPanelHitRects, recArmPanelRects;
    std::vector<juce::Rectangle<float>> statesRowRects, statesChipRects, linkRowRects, recArmRowRects;
    juce::Rectangle<float> linkPanelRect, linkButtonRect, linkMergeButtonRect;
    /** The notes Tuning Snap would retune, counted when its modal opens. */
    int countTuningSnapChanges () const { return 0; }
    /** Clears what closed panels would leave for the mouse handlers, and seeds the Tuning Snap
        modal when it opens. */
    void clearClosedPanelAreas ();
    /** Set once the quick-start guide has been shown in this process (by the editor's tick).
        Message thread. */
    static bool quickStartShownThisProcess;
    const RollIconArt& getIconArt () const noexcept { return iconArt; }

    //==================================================================== note design
    CurrentNoteDesign currentNoteDesign;
    bool designBatchActive = false;
    ExpressionDefaults expressionDefaults;
    int designSourceId = -1;
    const NoteSequence* designSourceSequence = nullptr;
    std::int32_t designSourceStamp = 0;
    NoteData designSourceSnapshot;
    bool designSourceValid = false;
    /** The Note Design panel's gradient presets, built with the roll. */
    const std::vector<GradientPreset>& getGradientPresets () const noexcept { return rollView.gradientPresets; }
    /** Picks the note whose design new notes copy (-1 forgets it). */
    void setDesignSource (int noteId);
    /** The current design written to each note, as one undo step. */
    void applyCurrentDesignToNotes (const std::set<int>& noteIds);
    /** The current design written to one note (no undo step of its own). */
    void applyCurrentDesignToNote (int noteId);
    /** A new note takes the current design, then the design source's. */
    void copySourceDesignToNote (int noteId);
    /** A new note on a row with an automatic custom colour takes that colour. */
    void applyRowColourToNote (int noteId, int noteNumber);
    /** Flat pressure, slide and pan curves from the expression defaults. */
    void applyExpressionDefaults (int noteId);
    /** The "designHex" entry field while it is open. */
    std::unique_ptr<juce::TextEditor> hexColourEntry;
    /** The Design panel's colour editor: the selected row, what the picker writes, the picker. */
    ThemeColourEditor themeColours;
    /** The Design panel: its state, its rectangles of the last paint and what its controls do. */
    DesignPanel designPanel{*this};
    void paintDesignPanel (juce::Graphics& g) { designPanel.paint (g); }
    void selectDesignTab (int tab) { designPanel.selectTab (tab); }
    /** Opens the file chooser for the playhead picture (replacing one that is open). */
    void choosePlayheadImage ();
    std::unique_ptr<juce::FileChooser> playheadChooser;
    /** Replaces the chooser in tests: called with the chosen file or nothing. */
    std::function<void (std::function<void (const juce::File&)>)> pictureChooserOverride;
    /** Takes a screen colour for the edited Custom colour: on lays the eyedropper over the whole
        window (once), off takes it away. Message thread. */
    void startEyedropper (bool on);
    bool eyedropperActive = false;
    std::unique_ptr<EyedropperOverlay> eyedropper;
    void openHexColourEntry (juce::Rectangle<int> bounds);
    /** Closes the entry; with apply a valid colour goes to the picker and the edited theme colour. */
    void closeHexColourEntry (bool apply);
    /** Writes a colour from the picker, the hex entry or the eyedropper into the edited Custom
        colour or gradient stop; the playhead's own colour follows its slot at once. */
    void applyPickedThemeColour (juce::Colour colour);
    /** Rebuilds the theme's default note gradient. */
    void syncThemeNoteGradient ();
    bool mpeRecordModalOpen = false;
    void showMpeRecordModal ();

    //==================================================================== benchmark image
    bool benchSnapshotMode = false, paintingBenchSnapshot = false;
    juce::Image benchSnapshotImage;
    std::vector<int> benchPlayheadXs;

    //==================================================================== paint
    /** What a frame paints, kept current by the roll and read by its painters. */
    RollView rollView;
    PaintProfile profile;
    /** Paints the roll's frames from its view. */
    RollPainter painter{rollView, profile};
    /** The paint probe: paints once into a cleared image of the roll's size and records the
        pixel at (x, y) after every stage. Returns the report's heading and lines. */
    juce::StringArray runPaintProbe (int x, int y);
    /** The processor's timing flag (or the override): profile scopes and stage timers measure. */
    bool isTimingOn () const noexcept { return timingOn (); }
    /** Stands in for the processor's timing flag in tests and benchmarks; null reads the
        processor's performance trace flag. */
    const std::atomic<bool>* timingFlagOverride = nullptr;

    //==================================================================== delete pops
    /** Pictures of notes about to be deleted (still in the roll's copy) that fade out. */
    void spawnDeletePop (const std::vector<int>& noteIds);
    void clearDeletePops ();
    /** spawnDeletePop for a set of ids. */
    void spawnDeletePopForIds (const std::set<int>& noteIds);
    void stepDeletePops ();
    const std::vector<DeletePop>& getDeletePops () const noexcept { return rollView.deletePops; }
    /** Stands in for "the roll is showing on screen" in tests and benchmarks. */
    bool assumeShowing = false;
    /** The clock of the pops and the profile (ms); tests step it. */
    std::function<double ()> hiResClock;

    //==================================================================== callbacks
    // Set by the editor that holds the roll; each may be empty and is then skipped.
    std::function<void (double)> onPlayFrom;
    std::function<void (juce::Rectangle<int>)> onStatusAnchor;
    std::function<void ()> onSave, onSaveAs, onExportMidi, onExportAudio;
    std::function<void (const juce::File&)> onSketchFileDropped, onNotesFileDropped;
    /** Note preview through the processor's preview player: the notes, the start beat and the
        pattern's length; false when nothing started. */
    std::function<bool (const std::vector<NoteData>&, double, double)> onStartPreview;
    std::function<void ()> onStopPreview;
    std::function<bool ()> onIsPreviewPlaying;
    std::function<void ()> onClosePluginWindows, onArrangementChanged, onOpenMidiSettings, onLayoutChanged;
    std::function<void (int)> onOpenPattern;
    /** The length and size a render of the current export settings would have. */
    std::function<juce::String ()> renderEstimateText;
    /** The standalone program's full-screen switch and state; empty in a plug-in. */
    std::function<void ()> onToggleFullScreen;
    std::function<bool ()> isFullScreenQuery;

    // Sizes the roll starts with.
    static constexpr int keysWidthDefault = 46;
    // The widest row names may make the keys column: as wide as the user may drag it. A longer name
    // (from a damaged sketch, or typed in) is cut off rather than pushing the grid out of the window.
    static constexpr int keysWidthForNamesMax = 240;

private:
    friend struct RollPaintAccess;

    NoteSequence* sequence;
    RollHost* host = nullptr;
    double timeOffset = 0.0;
    // The view's parts the roll's own code names directly.
    std::vector<NoteData>& notes = rollView.notes;
    std::vector<CCAutomationLane>& lanes = rollView.lanes;
    RollGeometry& geometry = rollView.geometry;
    RollNaming& naming = rollView.naming;
    // The notes' sequence version (-1 forces the next sync to copy), and what they were copied
    // from, to copy only the changed ones.
    std::int64_t& syncedVersion = rollView.notesVersion;
    NoteList notePieces;
    std::uint64_t noteCopies = 0; // the last stamp given to a copied note
    std::uint64_t syncedLanesVersion = 0;
    bool lanesSynced = false;
    PitchMask usedPitches;
    bool initialLayoutDone = false;
    int baseBeats = 64;

    // The toast (the notice card is the view's).
    juce::String toastText;
    juce::uint32 toastExpiry = 0;
    void setFixedNotice (const char* title, const char* detail);

    int tuningSyncs = 0;
    GrooveSettings groove;

    Scale scaleView;
    Grid gridView;
    Join join;
    Ramp ramp;
    Strum strum;
    NoteLook look;
    ExprPitch exprPitch;
    TuneSnap tuneSnap;
    double noteLength = 1.0;
    int keyboardOctave = 4;
    int secondaryTool = 0;

    // The frame's preparation (RollPaint.cpp): the copies, the folded rows, the timeline length,
    // the follow camera, and the view brought up to date.
    void preparePaint (juce::Graphics& g);
    /** Copies into the view what the frame paints that the roll keeps elsewhere: the host's facts,
        the settings, the fonts and the overlays' state. */
    void refreshView ();
    bool timingOn () const noexcept;
    double nowMs () const;
    float savedScrollX = 0.0f, savedScrollY = 0.0f;
    bool cameraScrollRestored = true;

    void completeHolds (juce::uint32 nowMsCounter);

    std::unique_ptr<juce::VBlankAttachment> deletePopVBlank;

    void refoldRows (bool mouseButtonDown);
    bool insideChildBoundsChanged = false;
    RollIconArt iconArt;
    const NoteSequence* designSourceSequenceSeen = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollEditor)
};

/** Times a piece of the roll's work outside paint (its timers, input handlers) into the same
    per-label list as the paint stages; does nothing unless the roll's timing flag is on. The
    label must be a string literal: the list keys on its address. Message thread. */
class ProfileScope
{
public:
    ProfileScope (PianoRollEditor& roll, const char* label) noexcept;
    ~ProfileScope ();
    bool isActive () const noexcept { return active; }

private:
    PianoRollEditor& owner;
    const char* label;
    bool active = false;
    double startMs = 0.0;
    JUCE_DECLARE_NON_COPYABLE (ProfileScope)
};

/** Keeps both handle heights of a 0..1 curve point inside the range: each within
    [-value, 1 - value]. Any thread. */
void clampHandleHeights (AutomationPoint& point) noexcept;

/** Applies the roll's per-theme grid opacity: the saved value for the skin, else the skin's
    light or dark default. Message thread. */
void applyPerThemeOpacity (PianoRollEditor& roll);

} // namespace quirkstave
