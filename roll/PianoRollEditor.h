#pragma once

#include "appearance/CustomNoteSettingsDialog.h"
#include "base/StandIn.h"
#include "model/CurveCursor.h"
#include "model/NoteSequence.h"
#include "processor/AudioLayerSet.h"
#include "processor/EditorViewState.h"
#include "processor/Recorder.h"
#include "processor/SketchRecords.h"
#include "roll/GamepadInput.h"
#include "roll/NoteDesign.h"
#include "roll/NoteNaming.h"
#include "roll/PaintProfile.h"
#include "roll/PitchRows.h"
#include "roll/RollGeometry.h"
#include "roll/RollIconArt.h"
#include "roll/paint/LayerBlend.h"
#include "roll/paint/LayerRows.h"
#include "roll/paint/NoteGeometry.h"
#include "roll/paint/Occlusion.h"
#include "roll/paint/PaintWorkers.h"
#include "roll/paint/RibbonRaster.h"
#include "roll/paint/StripPieces.h"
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

class QuirkstaveAudioProcessor;
struct RibbonScratch;
class TextRaster;

/** Groove settings handed from the groove tool to the roll and its sequence. */
struct GrooveSettings
{
    bool on = false;
    int divisionSteps = 4;
    float swing = 0.0f, amount = 1.0f, tighten = 0.0f, accent = 0.0f;
};

/** A deleted note's picture that swells, fades and flashes a rim for 240 ms. */
struct DeletePop
{
    juce::Image snapshot, rimMask;
    double startBeat = 0.0, pitch = 0.0;
    float offsetX = 0.0f, offsetY = 0.0f, boxWidth = 0.0f, boxHeight = 0.0f;
    float captureBeatWidth = 1.0f, captureRowHeight = 1.0f;
    float alpha = 1.0f;
    double startMs = 0.0;
    juce::Rectangle<int> lastRect;
};

/** Everything the drawn notes depend on besides the notes themselves: the notes layer is drawn
    again only when one of these changed. */
struct NotesLayerKey
{
    const void* sequence = nullptr;
    std::int64_t version = -1;
    int width = 0, height = 0;
    float pixelScale = 1.0f;
    std::array<float, 9> view{};
    std::uint64_t foldHash = 0, selectionHash = 0;
    int flags = 0;
    std::array<float, 8> look{};
    int theme = 0;
    juce::uint32 linkTint = 0;
    bool operator== (const NotesLayerKey& o) const noexcept
    {
        return sequence == o.sequence && version == o.version && width == o.width && height == o.height
               && pixelScale == o.pixelScale && view == o.view && foldHash == o.foldHash
               && selectionHash == o.selectionHash && flags == o.flags && look == o.look && theme == o.theme
               && linkTint == o.linkTint;
    }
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
    /** Whether the ribbons' envelopes are built with the AVX2 code: where the processor has it,
        unless a test turns it off to compare the SSE2 code with it (both give the same pixels).
        Set: message thread, while nothing paints; read: the painting threads. */
    static std::atomic<bool> wideEnvelopes;
    /** Set by a test: the envelopes' discs are taken one column at a time, the slow form the
        SSE2 and AVX2 code are checked against (the same pixels). Set: message thread, while
        nothing paints; read: the painting threads. */
    static std::atomic<bool> discsOneByOne;
    /** Cleared by a test: the notes' curves are read from their points, not their tables, the
        form the tables are checked against (the same pixels). Set: message thread, while
        nothing paints; read: the painting threads. */
    static std::atomic<bool> curveTablesRead;

    void paint (juce::Graphics&) override;
    void resized () override;
    /** Pulls a floating tool dialog back inside the floating area; other children are left alone. */
    void childBoundsChanged (juce::Component* child) override;

    //==================================================================== file drops
    /** Stand-in: file drops wait for sketch and MIDI files from the editor. The roll shows no drop
        target and refuses every drag. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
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

    /** The press-and-hold record: armed by the pointer handlers, completed by the tick after
        400 ms, drawn as a ring meanwhile. Kind 1 is a pitch point's handle in the roll, 3 a lane
        point's, 5 a CC-lane point's. */
    int holdAction = 0, holdTargetId = -1, holdPointIndex = -1;
    juce::uint8 holdHandleSide = 0; // non-zero: the in-handle
    bool holdArmed = false;
    float holdMouseX = 0.0f, holdMouseY = 0.0f;
    juce::uint32 holdStartMs = 0;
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

    /** The processor whose flags the roll reads (timing, solo count, output mode); may be null. */
    void setProcessor (QuirkstaveAudioProcessor* p) noexcept;
    QuirkstaveAudioProcessor* getProcessor () const noexcept { return processor; }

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
    bool isNoticeVisible () const noexcept { return noticeVisible; }
    juce::String getNoticeTitle () const { return noticeTitle; }
    juce::String getNoticeDetail () const { return noticeDetail; }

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
    juce::Rectangle<float> noteAreaToBottom () const noexcept;
    /** The point is selected, or is an end of the hovered curve segment. */
    bool isPointHighlighted (int noteId, int pointIndex) const;
    int hoveredSegmentNoteId = -1, hoveredSegmentIndex = -1; // written by the pointer gestures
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
    void setTool (int tool, int secondTool) { currentTool = tool, secondaryTool = secondTool; }
    int getTool () const noexcept { return currentTool; }
    int getSecondaryTool () const noexcept { return secondaryTool; }
    void setNoteLook (const NoteLook& l) { look = l; }
    const NoteLook& getNoteLook () const noexcept { return look; }
    void setExprPitch (const ExprPitch& e) { exprPitch = e; }
    const ExprPitch& getExprPitch () const noexcept { return exprPitch; }
    void setTuneSnap (const TuneSnap& t) { tuneSnap = t; }
    const TuneSnap& getTuneSnap () const noexcept { return tuneSnap; }

    // Panel and mode flags the window hands over.
    bool exprPanelOpen = false, cleanMode = false, revealMode = false, autoColour = false;
    bool timeSnapping = true, pitchSnapping = true;
    int followMode = 0;        // 0..3
    double playheadMarker = 0; // beats
    int exprAreaHeight = 200;  // pixels, at least 150
    float perThemeOpacity = 1.0f;
    /** The note-naming record (key, accidentals, flags) that the window copies whole. */
    std::array<juce::uint8, 116> noteNaming{};

    std::vector<SavedDesign> savedDesigns;
    std::vector<SavedExprGradient> savedExprGradients;

    //==================================================================== selection and transport
    int focusedNoteId = -1;
    std::set<int> selectedNoteIds;
    std::set<std::pair<int, int>> selectedPoints; // (note id, point index)
    bool isNoteSelected (int id) const { return id == focusedNoteId || selectedNoteIds.count (id) > 0; }

    std::atomic<double> playheadBeat{0.0}; // written by the editor tick
    /** Links into the processor that the editor sets after construction; null until then. */
    // Atomics: the audio thread writes what they point at while the roll reads it.
    const std::atomic<double>* tempoSource = nullptr;        // the live tempo in BPM
    const std::atomic<bool>* transportRunningFlag = nullptr; // set while the processor's transport runs
    const std::atomic<bool>* bypassFlagSource = nullptr;     // the host's bypass
    AudioLayerSet* scanLayers = nullptr;                     // the processor's scan layers, never owned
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
    std::atomic<bool> isPlaying{false};
    double playheadLeadBeats = 0.0;
    bool playheadLeadActive = false;
    double playheadWrapEndBeat = -1.0, playheadWrapStartBeat = -1.0;
    double displayPlayheadBeat = -1.0;
    /** The transport beat with the display lead and the loop wrap applied. */
    double ledPlayheadBeat (double transportBeat) const noexcept;
    /** Where the playback cursor is drawn. */
    double displayedPlayheadBeat () const noexcept;

    //==================================================================== note look
    float curveThickness = 0.35f; // global note width, fraction of the row height
    bool pitchPointsHidden = false;
    juce::uint32 linkTint = 0; // the linked instance's colour, 0 when not linked
    bool editingTriggerPattern = false;
    int activeGesture = 0;
    /** Stores the gesture kind and tells the processor whether notes are being dragged; kind 12
        also records whether the camera followed and the scroll it started from. */
    void setActiveGesture (int kind);
    bool gestureStartedWithoutCamera = false;
    float gestureStartScrollX = 0.0f, gestureStartScrollY = 0.0f;

    //==================================================================== notes layer state
    /** The notes the Expression panel was opened on, and its lane (0 pressure, 1 slide, 2 pan,
        3 velocity): they are tinted under the notes. */
    std::set<int> expressionPanelNoteIds;
    int expressionPanelLane = 0;
    /** The LFOs the LFO Generator previews, by note id. */
    std::map<int, std::vector<PitchLfo>> lfoPreviewLfos;
    /** Notes under another note that sounds the same, and the notes over them. */
    std::set<int> stackedHiddenNoteIds, stackedCoveringNoteIds;
    /** Recomputes both sets when the notes, the selection or the focus changed. */
    void updateStackedNoteSets ();
    std::uint64_t stackedSetsHash = 0;
    bool stackedSetsValid = false;
    /** The notes as they were before Quantize or ADJUST TIMING moved them. */
    std::vector<NoteData> quantizeSnapshot, adjustTimingSnapshot;
    bool adjustTimingOpen = false;
    int adjustTimingMode = 0; // 0 notes
    void drawEquationPreview (juce::Graphics& g);
    /** The press-and-hold ring of layer 0 (notes), 1 (expression lanes) or 2 (CC lanes). */
    void drawPointHoldRing (juce::Graphics& g, int layer);
    /** Paints the LFO Generator's preview copy in place of the note; false when it has none. */
    bool paintLfoPreview (juce::Graphics& g, const NoteData& note, bool selected);

    //==================================================================== follow camera
    int followNoteId = -1;                   // the note mode 3 follows
    std::vector<AutomationPoint> cameraPath; // mode 2: t in beats, v in rows
    /** The path's value at a beat: held before the first and after the last point, straight
        between points without handles, else a cubic in the handles' heights. */
    double cameraPathValueAt (double beat) const noexcept;

    //==================================================================== construction state
    bool scanAnchorSnap = true, helpBarOpen = false, quickStartPending = false, quickBarCollapsed = false;
    /** The user's playhead picture from the "Playhead" folder, empty without one. */
    struct CustomPlayheadPicture
    {
        juce::String file;
        juce::Image image;
    };
    CustomPlayheadPicture customPlayhead;
    /** Clears the picture and loads "playheadImageFile" again when it is set. */
    void reloadPlayheadImage ();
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
    /** A user picture: a drawable for SVG files, else a bitmap, with its aspect ratio. */
    struct LoadedPicture
    {
        std::unique_ptr<juce::Drawable> drawable;
        juce::Image image;
        float aspect = 1.0f;
    };
    LoadedPicture backgroundPicture;
    std::array<LoadedPicture, 8> playheadShapePictures;

    //==================================================================== hit areas of the last paint
    /** Cleared by every paint, set again by the stages that draw them. */
    juce::Rectangle<float> keyboardBannerHitArea, playbackOffsetChipRect;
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
    const std::vector<GradientPreset>& getGradientPresets () const noexcept { return gradientPresets; }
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
    float pickerHue = 0.0f, pickerSaturation = 0.0f, pickerBrightness = 0.0f;
    int colourPickerTarget = 0; // 6 = the marker colour
    juce::uint32 markerColour = 0xFFFBBF24u;
    void openHexColourEntry (juce::Rectangle<int> bounds);
    /** Closes the entry; with apply a valid colour goes to the edited theme slot. */
    void closeHexColourEntry (bool apply);
    /** Writes a picked colour into the edited theme colour slot. */
    void applyPickedThemeColour (juce::Colour colour);
    juce::uint32 pickedThemeColour = 0;
    /** Rebuilds the theme's default note gradient. */
    void syncThemeNoteGradient ();
    bool mpeRecordModalOpen = false;
    void showMpeRecordModal ();

    //==================================================================== benchmark image
    bool benchSnapshotMode = false, paintingBenchSnapshot = false;
    juce::Image benchSnapshotImage;
    std::vector<int> benchPlayheadXs;

    //==================================================================== paint pipeline
    PaintProfile profile;
    /** The paint probe: paints once into a cleared image of the roll's size and records the
        pixel at (x, y) after every stage. Returns the report's heading and lines. */
    juce::StringArray runPaintProbe (int x, int y);
    /** After each stage: the time since the previous mark, and a probe line while probing. */
    void markPaintStage (const char* label);
    float lastPaintPixelScale = 1.0f;
    /** The processor's timing flag (or the override): profile scopes and stage timers measure. */
    bool isTimingOn () const noexcept { return timingOn (); }
    /** Stands in for the processor's timing flag in tests and benchmarks; null reads the
        processor's performance trace flag. */
    const std::atomic<bool>* timingFlagOverride = nullptr;

    //==================================================================== notes layer and painter
    void drawNotes (juce::Graphics& g);
    /** One note as the notes layer draws it. */
    void paintNote (juce::Graphics& g, const NoteData& note, bool selected);
    /** The note's outline at the current geometry. */
    juce::Path noteOutlinePath (const NoteData& note) const;
    /** The centre line (x rising) and half thickness that a bent note's outline surrounds, in
        pixels at the current geometry; false for a plain bar, whose outline is its rounded body. */
    bool noteOutlineCentre (const NoteData& note, std::vector<float>& xs, std::vector<float>& ys, float& radius) const;
    /** In Reveal mode while playing, clips to the beats left of the playhead; false otherwise. */
    bool clipToRevealedBeats (juce::Graphics& g) const;
    /** Top y of the drawn ribbon along each pitch LFO, by (note id, LFO index). */
    std::map<std::pair<int, int>, float> lfoBandTops;
    /** Past this many places lfoBandTops forgets them all (notes scrolled by do not pile up);
        at least twice what the last frame showed. Written and read where lfoBandTops is. */
    size_t lfoBandTopsBound = 4096;

    /** Off draws the notes straight into every paint (benchmarks of the uncached path). */
    bool notesLayerCacheEnabled = true;
    /** Off draws every note afresh instead of placing its picture from an earlier paint. */
    bool noteSpritesEnabled = true;
    /** Off draws every part of every note, also where notes drawn later hide it (tests compare). */
    bool occlusionCullingEnabled = true;
    /** Off draws the marks of stacked notes through paths also into the notes layer (tests compare). */
    bool stackMarksRasterEnabled = true;
    /** How many strips of rows a fresh notes layer is written in, by a few threads at once: 0 as
        many as this machine has threads for, 1 all on the message thread (tests compare). */
    int paintStripCount = 0;
    /** On, the notes' fills are written one column at a time: the plain kernel the four-column
        one must equal (tests compare). Message thread. */
    bool oneColumnFills = false;
    /** How many times the notes layer's last strips blended themselves onto the frame as they
        were written (tests look). Message thread. */
    int layerBlendsInStrips = 0;
    /** How many times the notes' blend wrote the frame's held background and grid with its rows
        (tests look). Message thread. */
    int backgroundsWrittenWithBlend = 0;
    /** How many times the painting threads gathered and sorted the visible notes (tests look).
        Message thread. */
    int visibleNotesFromThreads = 0;

    //==================================================================== delete pops
    /** Pictures of notes about to be deleted (still in the roll's copy) that fade out. */
    void spawnDeletePop (const std::vector<int>& noteIds);
    void clearDeletePops ();
    /** spawnDeletePop for a set of ids. */
    void spawnDeletePopForIds (const std::set<int>& noteIds);
    void stepDeletePops ();
    void drawDeletePops (juce::Graphics& g);
    const std::vector<DeletePop>& getDeletePops () const noexcept { return deletePops; }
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
    QuirkstaveAudioProcessor* processor = nullptr;
    double timeOffset = 0.0;
    // -1 forces the next sync to copy.
    std::int64_t syncedVersion = -1;
    std::vector<NoteData> notes;
    NoteList notePieces; // what notes was copied from, to copy only the changed ones
    // notes[i]'s curve tables, made by the painting thread that first builds the note's ribbon
    // after notes[i] was copied (noteTablesReady[i] says they are made). The message thread
    // sizes both lists and marks a copied note's tables unmade; a prebuild task makes only its
    // own notes', and the message thread reads them only between runs.
    std::vector<std::unique_ptr<NotePitchTables>> noteTables; // made for notes that are drawn only
    std::vector<std::uint8_t> noteTablesReady;
    /** The made tables of a note of notes, else null. Any thread that may read notes. */
    const NotePitchTables* tablesOf (const NoteData& note) const noexcept;
    /** Makes a note's tables if it is one of notes and they are not made (allocates only where
        they grow; throws std::bad_alloc, leaving them unmade). A prebuild task, for its notes. */
    void makeTablesOf (const NoteData& note);
    /** Where a note lies in notes, or notes.size () for a note that is not one of them. Any
        thread that may read notes. */
    size_t indexInNotes (const NoteData& note) const noexcept;
    std::vector<CCAutomationLane> lanes;
    std::uint64_t syncedLanesVersion = 0;
    bool lanesSynced = false;
    PitchMask usedPitches;
    RollGeometry geometry;
    RollNaming naming;
    std::uint64_t foldedRowsHash = 0;
    bool initialLayoutDone = false;
    int baseBeats = 64;

    // Notice card and toast.
    juce::String noticeTitle, noticeDetail, toastText;
    bool noticeVisible = false, noticeHasCloseBox = false;
    float noticeLife = 0.0f, noticeRise = 0.0f;
    juce::Rectangle<float> noticeCloseHitArea;
    juce::uint32 toastExpiry = 0;
    void setFixedNotice (const char* title, const char* detail);
    void drawNoticeCard (juce::Graphics& g);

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
    int currentTool = 0, secondaryTool = 0;

    // Paint pipeline (PaintPipeline.cpp).
    void preparePaint (juce::Graphics& g);
    // g.fillAll (colour), by the painting threads when the frame is large. Message thread.
    void fillBackground (juce::Graphics& g, juce::Colour colour);
    // Written by the message thread; read by the painting threads during its run.
    ClipFill clipFill;
    // clipFill, gridFill are prepared but not yet written: the grid holds both for the notes'
    // blend, which writes each row's background and lines just before the row's blend. Whatever
    // else draws into the frame before settles them first. Message thread; read by the painting
    // threads during a run.
    bool backgroundHeld = false, gridHeld = false;
    // Writes the held background and grid now. Message thread.
    void settleBackground ();
    // Writes now the held rows outside the frame's device rows top..bottom, which the caller
    // writes with its own. Message thread.
    void settleBackgroundOutside (int top, int bottom);
    // The held rows outside the frame's device rows top..bottom, as two ranges (either perhaps
    // empty). Message thread.
    using RowRanges = std::array<std::pair<int, int>, 2>;
    RowRanges heldRowsOutside (int top, int bottom) const;
    // Held rows the strips' hand-out that blends the layer writes beside its strips (by the
    // first strip's thread, before its strip): rows the blend does not reach. Written by the
    // message thread before the run, read by the painting threads during it.
    RowRanges outsideRowsWithStrips{};
    // The held background, then the held lines, of frame device rows top..bottom. Any thread
    // while they are held (the painting threads during a run), one writer per row.
    void writeHeldFrameRows (int top, int bottom) const noexcept;
    // Lets go of what is held, written. Message thread.
    void releaseHeldFrame ();
    // Has the painting threads call write (target, rows) for strips of the rows top..bottom
    // (paintStripCount of them when set), and waits for them. Message thread.
    void writeRowsInStrips (int top, int bottom, const void* target,
                            void (*write) (const void* target, int top, int bottom));
    void runStages (juce::Graphics& g);
    bool timingOn () const noexcept;
    double nowMs () const;
    float savedScrollX = 0.0f, savedScrollY = 0.0f;
    bool cameraScrollRestored = true;

    // Drawers of the roll's passes. One that draws into the frame calls settleBackground first
    // (the grid's rows may still be held).
    void drawGrid (juce::Graphics& g);
    RectanglesFill gridFill;
    void drawScrollApron (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawLinkedGhostNotes (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for Link"); }
    void drawSpectrogramLayer (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the spectrogram"); }
    void drawBeatNumbers (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawPlaybackHeader (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the loop markers"); }
    void drawTimelineBar (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawNavBar (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawHostChip (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the loop markers"); }
    void drawToolIcons (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawCameraPath (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawExtractPreview (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the scan layers"); }
    void drawOutputChannelBadges (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the roll's overlays"); }
    void drawLfoOverlay (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawQuickActionBar (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawHighlightRect (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawSelectionBoundingBox (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawRepeatSpan (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the roll's overlays"); }
    void drawPointSelectionBoundingBox (juce::Graphics&)
    {
        QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes");
    }
    void drawFreeTransformPanel (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for Free Transform"); }
    void drawDetunePanel (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the Detune tool"); }
    void drawRazorLine (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawBrushPreview (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the painting tools"); }
    void drawTracePreview (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the painting tools"); }
    void updateStampHoverTarget () { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the Stamp tool"); }
    void placeChordDrag (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the Stamp tool"); }
    void drawStampChordPreview (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the Stamp tool"); }
    void drawCustomStampGhost (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the Stamp tool"); }
    void drawChordsPalette (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the chords palette"); }
    void drawBrushPanel (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the painting tools"); }
    void drawPlaybackCursor (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawNoteStrikes (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the loop markers"); }
    void drawPitchPointLabels (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawPitchPaintPanel (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the painting tools"); }
    void drawRunner (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void paintScanPanel (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the scan layers"); }
    void drawPianoKeys (juce::Graphics& g);
    void drawExpressionPanel (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the Expression tool"); }
    void drawModePills (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void paintImagePanel (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the pictures panel"); }
    void drawCornerButtons (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawHeaderTip (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the roll's overlays"); }
    void drawTimedHint (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }
    void drawGradientRangeHandles (juce::Graphics&) { QUIRKSTAVE_STAND_IN ("Stand-in: waits for the paint passes"); }

    // Notes layer and painter (roll/paint/).
    void drawNotesDirect (juce::Graphics& g);
    // Moves the notes layer by whole device pixels and draws what the move uncovered.
    void scrollNotesLayer (juce::Rectangle<int> layerClip, float scale, int di, int dj);
    // drawNotesDirect into the notes layer, its ribbons written straight into the pixels of deviceClip.
    // clear: deviceClip is cleared first (the layer's old pixels there are not wanted).
    // blendNext: the layer is blended onto the frame next, which may write its last strips.
    void drawNotesIntoLayer (juce::Graphics& g, juce::Rectangle<int> layerClip, float scale,
                             juce::Rectangle<int> deviceClip, bool clear, bool blendNext = false);
    // Whether drawNotesDirect draws anything after its notes (so after their last strips).
    // Message thread.
    bool drawsOverNotesLayer ();
    // The pixels of the notes layer while it is drawn (and while its last strips wait for the
    // blend). Message thread; the painting threads write through it during their runs.
    std::optional<juce::Image::BitmapData> layerBits;
    // layerRowsMayWait: the layer's rows may be cleared (and the baselines written) by the first
    // strips of fills; layerRowsPending: they are still to be. holdLastStrips: the notes' last
    // strips are left for the blend; layerWorkHeld: they (or the rows) wait for it. Message
    // thread; read by the painting threads during their runs.
    bool layerRowsMayWait = false, layerRowsPending = false, holdLastStrips = false, layerWorkHeld = false;
    // While the layer is drawn: no note has chop marks to draw (drawsOverNotesLayer looked at
    // them all). Message thread.
    bool noChopMarks = false;
    // Writes held strips (and rows) now. Message thread.
    void settleLayerWork ();
    // Called by whatever draws over the notes through the context: should drawsOverNotesLayer
    // have missed it, the last strips are written now, not left for the blend (which would put
    // them over it). Message thread.
    void drawingOverNotes ();
    // Hands out the strips of the recorded fills (the rows still to clear first, and the blend
    // onto the frame after when blend). Message thread.
    void writeLayerStrips (bool blend);
    // Draws the notes layer over what g has drawn so far. Message thread.
    void blendNotesLayer (juce::Graphics& g, juce::Rectangle<int> layerClip, float scale);
    // Blends rows top..bottom of the layer into the frame, the held background and lines of the
    // frame rows they land on first. Any thread during the blend's run, one writer per row.
    void blendLayerSourceRows (int top, int bottom) const noexcept;
    // Written by the message thread; read by the painting threads during its run.
    LayerBlend layerBlend;
    // What a context on the notes layer adds to map the roll's coordinates to the layer's pixels.
    static juce::AffineTransform layerTransform (juce::Rectangle<int> layerClip, float scale);
    // Before the notes are drawn into the layer: its rows cleared (when asked) and the baselines
    // written, strip by strip on the painting threads when the layer is large.
    void prepareLayerRows (juce::Graphics& g, const RibbonCanvas& canvas, juce::Rectangle<int> layerClip, float scale,
                           bool clear);
    // Strip index of prepareLayerRows (any of the painting threads, while the message thread waits).
    void writeLayerRows (int index);
    // The part of prepareLayerRows in device rows top..bottom of the layer (any of the painting
    // threads, one per row).
    void writeLayerRowsBetween (int top, int bottom);
    // Written by the message thread; read by the painting threads during its run (so are
    // layerBaselines).
    struct LayerRowsJob
    {
        juce::Image::BitmapData* bits = nullptr;
        juce::Rectangle<int> clip, baselineClip;
        juce::Rectangle<float> userClip; // the clip the baselines are gathered over
        bool clear = false;
        int strips = 1;
        std::optional<DeviceMapping> mapping;
    } layerRowsJob;
    std::vector<DashedLine> layerBaselines;
    bool baselinesWritten = false; // the baselines are in the layer already
    // The baselines over the clip (user area) as dashed lines, with their device rows when a
    // mapping is given. Message thread.
    // Only notes from..to (indices) when given. Message thread, or the painting threads while the
    // notes and the view stay as they are.
    void collectBaselines (juce::Rectangle<float> clipBounds, const DeviceMapping* mapping,
                           std::vector<DashedLine>& lines, size_t from = 0,
                           size_t to = std::numeric_limits<size_t>::max ()) const;
    // The baselines gathered in parts by the painting threads (baselineParts of them, in the
    // notes' order), for the layer's rows. Written by the painting threads until the next run
    // or finish; read by them after.
    std::vector<std::vector<DashedLine>> baselinePartLines;
    int baselineParts = 0;
    // A visible note with what the drawing order sorts it by.
    struct VisibleNote
    {
        double start;
        int nn;
        double len;
        const NoteData* note;
        bool selected;
    };
    // The notes within clip among notes from..to (indices), in the notes' order: what
    // drawNotesDirect draws. Message thread, or the painting threads while the notes, the view
    // and the selection stay as they are.
    void collectVisibleNotes (juce::Rectangle<int> clip, std::vector<VisibleNote>& into, size_t from, size_t to) const;
    // The visible lists, sorted into drawing order, from the parts the painting threads gathered
    // for clip (it finishes their run); false, with the lists untouched, when none were for
    // clip and these notes. Message thread.
    bool takeVisibleNotes (juce::Rectangle<int> clip);
    // The painting threads gather the visible notes in visibleNoteParts parts (0: not this
    // paint), for visiblePassClip over the notes at visiblePassNotes (visiblePassCount of them),
    // beside the baselines. Message thread; read by the painting threads during the run.
    int visibleNoteParts = 0;
    juce::Rectangle<int> visiblePassClip;
    const NoteData* visiblePassNotes = nullptr;
    size_t visiblePassCount = 0;
    // Each part's notes, sorted into drawing order by the thread that gathered them unless a
    // time is not a number (then visiblePartsUnordered[part], and they stay in the notes' order).
    std::vector<std::vector<VisibleNote>> visiblePartNotes;
    std::vector<char> visiblePartsUnordered;
    std::vector<VisibleNote> visibleSorted, visibleMerged; // message thread
    // The unselected notes first, each kind as a stable sort by start, pitch and longest first
    // leaves them (ties in the notes' order, which is the order of their addresses). An order
    // only while no time is a number that is not. Any thread.
    static bool drawingOrder (const VisibleNote& a, const VisibleNote& b) noexcept;
    const RibbonCanvas* soloCanvas = nullptr;
    NotesLayerKey notesLayerKey (float pixelScale) const;
    juce::Image notesLayerCache;
    NotesLayerKey notesLayerCacheKey;
    void paintNoteThroughSprite (juce::Graphics& g, const NoteData& note);
    // Whether paintNoteThroughSprite places (or takes) the note's picture instead of drawing it.
    // Message thread; eligible: noteSpriteEligible as the painting threads found it.
    bool placesNoteSprite (juce::Graphics& g, const NoteData& note);
    bool placesNoteSprite (juce::Graphics& g, const NoteData& note, bool eligible);
    bool noteSpriteEligible (juce::Graphics& g, const NoteData& note) const;
    // Eligible but for playback in reveal mode, which may start or stop during a paint. Message
    // thread, or the painting threads while it waits in their run.
    bool noteSpriteEligibleWhenStill (const NoteData& note) const;
    // Whether paintNoteThroughSprite places the picture of an unselected note that is eligible
    // when still. The message thread, or the painting threads in the facts' passes.
    bool placesSpriteWhenEligible (const NoteData& note) const;
    // Whether a note's envelope may be built ahead by the painting threads (a ghost hidden while
    // playing aside). Any thread.
    static bool mayBeBuiltAhead (const NoteData& note, bool selected, bool placesSprite) noexcept
    {
        return ! note.PP.empty () && ! note.hasChop && note.exprCol == 0 && (selected || ! placesSprite);
    }
    // What going through the pictures does before a note's own: the pictures of another zoom
    // or look are let go, and one more use is counted. Message thread.
    void useSprites (float scale);
    // While set, paintNote only tells the map what each note covers opaquely and how far it reaches.
    bool surveyingCover = false;
    OcclusionMap occlusion;
    // While set, the notes' fills are recorded into fillQueue, then written by strips of rows at
    // once (flushFills); notes that draw through the context flush first.
    bool stripsWanted = false;
    FillQueue fillQueue;
    // Per entry drawn, whether it is recorded: as drawsOnlyIntoCanvas gives it.
    std::vector<std::uint8_t> deferredEntries;
    // Records the labels of the notes recorded, laid out by this thread.
    std::unique_ptr<TextRaster> textRaster;
    std::vector<int> stripBounds;
    // The bounds learnt from what the strips of earlier hand-outs took, one balance for each kind
    // of hand-out: with or without the rows' clear and baselines (the first of a frame), with or
    // without the blend (its last). Message thread.
    StripBalance stripBalances[4];
    // A hand-out's steps, in order: the rows' clear and baselines when pending, the recorded
    // fills in runs of about fillsPerStep, the blend when asked for; shared out over the strips'
    // rows by stripPieces. Written by the message thread before the run, read by the painting
    // threads during it.
    enum class StripStepKind
    {
        rows,
        fills,
        blend
    };
    struct StripStep
    {
        StripStepKind kind = StripStepKind::fills;
        size_t firstRun = 0, endRun = 0; // into stripRuns
    };
    struct StripRun
    {
        const FillQueue* queue = nullptr;
        size_t from = 0, to = 0;
    };
    std::vector<StripStep> stripSteps;
    std::vector<StripRun> stripRuns;
    StripPieces stripPieces;
    static constexpr size_t fillsPerStep = 32;
    int stripCount = 1;
    juce::Rectangle<int> stripDeviceClip;
    std::unique_ptr<PaintWorkers> paintWorkers;
    void flushFills ();
    // Writes step index of the hand-out over device rows top..bottom (the painting threads).
    void writeStripStep (int index, int top, int bottom);
    // Whether the note draws nothing but fills of the canvas (1), or those and its label (2), so
    // may be recorded; 0 when it draws through the context. labelBox: where its label goes (empty
    // for none, or in clean mode); widthActive: its width profile's sampler is active. Message
    // thread, or the painting threads while the frame's notes, selection and clean mode stay as
    // they are.
    std::uint8_t drawsOnlyIntoCanvas (const NoteData& note, bool selected, juce::Rectangle<int> labelBox,
                                      bool widthActive, bool placesSprite) const;
    // Per unselected entry of the frame: whether paintNoteThroughSprite places its picture.
    std::vector<std::uint8_t> entryPlacesSprite;
    // noteSpriteEligibleWhenStill of each unselected entry; as entryLabelBoxes below.
    std::vector<std::uint8_t> entrySpriteEligible;
    // Per entry of the frame's notes: its label box (empty in clean mode) and whether its width
    // profile is active, and for the unselected whether it may have and places a picture
    // (entrySpriteEligible, entryPlacesSprite), worked out by the painting threads once for the
    // classing and the survey. Message thread (it runs them).
    std::vector<juce::Rectangle<int>> entryLabelBoxes;
    std::vector<std::uint8_t> entryWidthActive;
    void gatherEntryFacts (int unselectedCount, float spriteScale);
    // The pictures' key is this paint's, for gatherEntryFacts and the visible notes' pass:
    // written by the message thread before the run, read by the painting threads in it.
    bool factsSpriteKeyKept = false;
    // What the frame's loops ask of a visible note, worked out by the painting threads as they
    // gather the visible notes: its label box, whether its width profile is active, whether it
    // may have and places a picture (unselected), draws only into the canvas, may have its
    // envelope built ahead (but for a ghost hidden while playing), and is a ghost.
    struct NoteFacts
    {
        juce::Rectangle<int> labelBox;
        std::uint8_t widthActive = 0, spriteEligible = 0, placesSprite = 0, deferred = 0, prebuildable = 0, ghosted = 0;
    };
    // By the note's index, for the visible notes of the last pass. Written by the painting
    // threads in the pass (each its own notes), read by the message thread after.
    std::vector<NoteFacts> visibleNoteFacts;
    // Painting threads, each for its own notes, in the visible notes' pass.
    void gatherNoteFacts (const NoteData& note, bool selected);
    // The facts of the visible notes came with them (takeVisibleNotes); then the frame's entries
    // take theirs from visibleNoteFacts. Message thread.
    bool visibleFactsTaken = false;
    // The entries' facts from the pass: the lists above and whether each is deferred and may be
    // built ahead. Message thread.
    void takeEntryFacts (int unselectedCount);
    std::vector<std::uint8_t> entryDeferredFact, entryPrebuildableFact;
    // Adds a user area to the reach of the entry being surveyed.
    void surveyReach (juce::Rectangle<float> userArea);
    // Ribbon envelopes the survey built, taken again by the drawing in the same order.
    struct SurveyedEnvelope
    {
        int id;
        double start, len;
        size_t offset, count;
    };
    std::vector<SurveyedEnvelope> surveyedEnvelopes;
    std::vector<float> surveyedEnvelopeData;               // x, top and bottom of each, one after the other
    std::vector<std::pair<size_t, size_t>> entryEnvelopes; // each entry's range of surveyedEnvelopes
    size_t envelopeCursor = 0, envelopeEnd = 0;            // the drawn entry's range
    bool takeSurveyedEnvelope (const NoteData& note, size_t& count);
    // Envelopes the painting threads built for the survey, by entry.
    struct PrebuiltEnvelope
    {
        int id = 0;
        double start = 0.0, len = 0.0;
        size_t count = 0;        // 0: none
        std::vector<float> data; // x, top and bottom, one after the other
        // What the survey would gather for the note: its LFO band tops, and, where its ribbon is
        // inside the canvas (inside), how far it reaches and the rows it covers opaquely.
        bool surveyed = false, inside = false;
        juce::Rectangle<int> reach;
        // Its opaque runs: opaqueCount of them from opaqueFrom on in the runs of the chunk that
        // built it, which keeps them until the next prebuild.
        const std::vector<OcclusionMap::Opaque>* opaqueRuns = nullptr;
        size_t opaqueFrom = 0, opaqueCount = 0;
        std::vector<std::pair<int, float>> bandTops;
        // Its LFOs' base lines (x, top and bottom of each, one after the other).
        struct LfoLine
        {
            int k = 0;
            size_t offset = 0, count = 0;
            bool sampled = false; // lfoShapes at its index holds it sampled on prebuildCanvas (perhaps empty)
        };
        bool lfoReady = false;
        std::vector<LfoLine> lfoLines;
        std::vector<float> lfoData;
        std::vector<RibbonRaster> lfoShapes; // by line; only grows, so its arrays are kept

        // The ribbon and its shadow sampled on prebuildCanvas, for the draw.
        bool shapeReady = false, shadowInside = false;
        RibbonRaster shape, shadow;
        // Its fills recorded ahead (recordFrom..recordTo of recordQueue, with no hidden rows yet),
        // for a note recorded into the strips' queue that draws nothing else.
        bool recorded = false;
        FillQueue* recordQueue = nullptr;
        size_t recordFrom = 0, recordTo = 0;
        // Holds nothing built for this frame yet.
        void unmake () noexcept { count = 0, surveyed = lfoReady = shapeReady = recorded = false; }
    };
    RibbonCanvas prebuildCanvas;
    std::vector<PrebuiltEnvelope> prebuiltEnvelopes;
    std::vector<int> prebuiltEntries;
    int drawEntry = -1; // the entry being drawn
    // The survey of entry from what the painting threads gathered; false when they have not.
    bool surveyPrebuilt (int entry, const NoteData& note);
    // The entries whose prebuilt band tops the survey has yet to write into lfoBandTops, in
    // order: they are written by a painting thread while the bands are worked out (the map is
    // the survey's alone meanwhile), and before anything else reads or writes the map. Message
    // thread, or one painting thread while the survey's bands are worked out.
    std::vector<int> bandTopsPending;
    void writePendingBandTops () noexcept;
    // Set while the painting threads work out the survey's bands (and write the band tops) and
    // the message thread splices in the fills recorded ahead: nothing they read changes, and
    // nothing asks what the map hides, until settleBands. Message thread.
    bool bandsMeanwhile = false;
    // The entries spliced in meanwhile, whose recorded fills are told what is hidden of them
    // once the bands are done. Message thread.
    std::vector<int> hiddenLater;
    // Waits for the bands started meanwhile and settles what waited for them; nothing when none
    // were. Message thread.
    void settleBands ();
    // Builds the envelopes of the entries in prebuiltEntries on the painting threads.
    void prebuildEnvelopes (juce::Rectangle<float> clip, int unselectedCount);
    juce::Rectangle<float> prebuildClip;
    int prebuildUnselected = 0;
    // Set: the painting threads also record the fills of the unselected deferred entries they
    // build (into aheadQueues, one per chunk of entries), as the draw would with playing and
    // ghostsHidden as they were when the prebuild began.
    bool recordAhead = false, prebuildPlaying = false, prebuildGhostsHidden = false;
    std::vector<std::unique_ptr<FillQueue>> aheadQueues;
    // The working arrays of each chunk of the prebuild, so what grows follows the chunk's notes
    // and not which thread happened to take them: once warm, a view allocates nothing on any
    // thread. Sized by the message thread before a run; each task uses only its chunk's.
    struct ChunkScratchDeleter
    {
        void operator() (RibbonScratch* s) const noexcept;
    };
    std::vector<std::unique_ptr<RibbonScratch, ChunkScratchDeleter>> chunkScratch;
    // The fills paintNote records for an unselected ribbon built ahead (a deferred entry: no
    // label, handles or picture), into canvas: its shape and shadow sampled on canvas, then its
    // LFOs' base lines over clip. Reads the roll only: any thread while the message thread paints.
    void recordPrebuiltNote (const RibbonCanvas& canvas, const NoteData& note, const RibbonRaster& shape, bool inside,
                             const RibbonRaster& shadow, bool shadowInside, float thick, bool widthActive, bool playing,
                             bool ghostsHidden, juce::Rectangle<float> clip) const;
    void keepSurveyedEnvelope (const NoteData& note, size_t count);
    struct NoteSprite
    {
        juce::Image image;
        float offsetX = 0.0f, offsetY = 0.0f; // the note's x and row top inside the picture
        std::uint64_t lastUse = 0;
        std::vector<std::pair<int, float>> bandTops; // LFO index, band top below the row top
    };
    std::map<std::pair<int, double>, NoteSprite> noteSprites; // by (id, start)
    NotesLayerKey noteSpriteKey;
    std::int64_t noteSpritePixels = 0;
    std::uint64_t noteSpriteUse = 0;
    int noteSpriteKeyPaint = -1; // the paint that last changed the pictures' key
    // The pictures' key for this paint (no scroll, no selection), worked out once a paint: it
    // walks the selection, and is asked for every visible note. Message thread.
    const NotesLayerKey& spriteKeyForPaint (float scale);
    NotesLayerKey spriteKeyOfPaint;
    int spriteKeyOfPaintCount = -1;
    float spriteKeyOfPaintScale = 0.0f;
    static constexpr std::int64_t noteSpriteBudget = 24 * 1024 * 1024; // device pixels, 96 MB
    std::vector<const NoteData*> visibleUnselected, visibleSelected, visibleSolo;
    struct SliceSet
    {
        std::vector<NoteData> slices;
        bool hasSlices = false;
    };
    std::map<std::pair<int, double>, SliceSet> chopSliceCache; // by (id, start)
    std::int64_t chopSliceCacheVersion = -2;
    float chopSliceCacheZoom = -1.0f;
    const SliceSet& chopSlicesFor (const NoteData& note);
    NoteGeometry noteGeometry (const NoteData& note) const noexcept;
    float offsetY (const NoteGeometry& ng, double offset) const noexcept;
    juce::Colour noteColourAt (const NoteData& note, double t) const;
    std::vector<GradientPreset> gradientPresets; // the Note Design panel's presets
    float noteAlpha (const NoteData& note) const;
    bool soloInForce () const noexcept;
    bool monoBendOutput () const noexcept;
    void paintRibbon (juce::Graphics& g, const NoteData& note, bool selected, float u);
    // Where and how a bent note's ribbon is built at the current view, for the clip (user area).
    struct RibbonPlan
    {
        NoteGeometry ng;
        double t0 = 0.0, span = 0.0, Y = 0.0;
        float x0 = 0.0f, W = 0.0f, thick = 0.0f, m = 0.0f, margin = 0.0f, viewLeft = 0.0f, viewRight = 0.0f,
              step = 1.0f;
        size_t P = 0;
        int segments = 0;
        bool widthActive = false, columns = false, valid = false;
    };
    // From planRibbon to ribbonReach these read the roll only: message thread, or a painting
    // thread while the message thread waits for the run.
    RibbonPlan planRibbon (const NoteData& note, juce::Rectangle<float> clip) const;
    // Where each LFO's band peaks (LFO index, top y), for the LFO overlay's icons.
    void ribbonBandTops (const NoteData& note, const RibbonPlan& plan, std::vector<std::pair<int, float>>& tops) const;
    // Reads the settings record: from a painting thread only because the message thread, its
    // only writer, is waiting for the run.
    int ribbonFillMode (float u) const;
    // Whether the banded fill is opaque everywhere (so hides the shadow), and the whole body.
    bool ribbonBandsOpaque (const NoteData& note, bool selected, float u, const std::vector<ColourStop>& stops) const;
    bool ribbonBodyOpaque (const NoteData& note, bool selected, float u, float thick, bool widthActive,
                           const std::vector<ColourStop>& stops) const;
    static juce::Rectangle<int> ribbonReach (const RibbonRaster& shape, float pixelScale);
    // The column ribbon's envelope into the calling thread's scratch; its point count, 0 for
    // none. Reads the roll only: any thread while the message thread paints.
    size_t buildRibbonColumns (const NoteData& note, const RibbonPlan& plan) const;
    // The ribbon's fill gradient for bentGradient modes 1 (its pitch span), 2 (its row) and 3 (along it).
    juce::ColourGradient ribbonGradient (const NoteData& note, int mode, float u, float thick, bool widthActive) const;
    // The column ribbon just built, written straight into ribbonCanvas.
    void rasterRibbon (const NoteData& note, bool selected, float u, size_t envelopeCount, float thick,
                       bool widthActive);
    // The fills of a sampled column ribbon (shadow, body, shading) into canvas. Reads the roll
    // only: any thread while the message thread paints.
    void writeRibbonFills (const RibbonCanvas& canvas, const NoteData& note, bool selected, float u,
                           const RibbonRaster& shape, bool inside, const RibbonRaster& shadow, bool shadowInside,
                           float thick, bool widthActive) const;
    // The fills of the LFO base lines the painting threads built for a note into canvas. Any
    // thread while the message thread paints.
    static void writeLfoLineFills (const RibbonCanvas& canvas, const NoteData& note, const PrebuiltEnvelope& e,
                                   juce::Colour colour);
    // The colour of a note's LFO base lines.
    static juce::Colour lfoBaseColour (const NoteData& note);
    // Set while the notes are drawn into an image of the roll's own; null draws through paths.
    const RibbonCanvas* ribbonCanvas = nullptr;
    void paintFlatBody (juce::Graphics& g, juce::Rectangle<float> body, const NoteData& note, bool selected, float u);
    // The flat body written straight into ribbonCanvas.
    void rasterFlatBody (juce::Rectangle<float> body, const NoteData& note, bool selected, float u);
    void paintWidthProfile (juce::Graphics& g, const NoteData& note, bool selected, float u);
    void fillNoteShape (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> box, const NoteData& note,
                        bool selected, float u);
    void drawNoteLabel (juce::Graphics& g, const NoteData& note);
    // LFO k's base line points over the clip (user area) and a step either side; false when none
    // of it is there. Reads the roll only: any thread while the message thread paints.
    bool lfoBasePoints (const NoteData& note, const NoteGeometry& ng, size_t k, juce::Rectangle<float> clip,
                        std::vector<float>& xs, std::vector<float>& ys) const;
    // LFO k's base line as a column shape over the clip (user area): its points' x and how far
    // up and down it reaches; false when none of it is there. Reads the roll only: any thread
    // while the message thread paints.
    bool lfoBaseShape (const NoteData& note, const NoteGeometry& ng, size_t k, juce::Rectangle<float> clip,
                       std::vector<float>& xs, std::vector<float>& tops, std::vector<float>& bottoms) const;
    // The label's text and font size; an empty text when the rows are too small for labels.
    juce::String noteLabelText (const NoteData& note, float& fontSize);
    float noteLabelWidth (const NoteData& note);
    // Where the label is drawn (empty when it is not), with the note moved right by shiftX.
    juce::Rectangle<int> noteLabelBox (const NoteData& note, float shiftX) const;
    void drawLfoBaseCurves (juce::Graphics& g, const NoteData& note);
    void drawPointHandles (juce::Graphics& g, const NoteData& note, bool selected);
    void drawPitchPointMarkers (juce::Graphics& g, const NoteData& note);
    void drawMonoBendConflict (juce::Graphics& g, const NoteData& note);
    void drawEndHandle (juce::Graphics& g, const NoteData& note);
    void drawChopRangeMarks (juce::Graphics& g, const NoteData& note);
    void drawBaselines (juce::Graphics& g);

    // Drawn with the notes layer (NotesLayerOverlays.cpp).
    void drawNotesUnderlays (juce::Graphics& g);
    // Whether drawNotesUnderlays draws anything now. Message thread.
    bool drawsNotesUnderlays () const;
    void drawNotesOverlays (juce::Graphics& g);
    void drawStackedNotes (juce::Graphics& g);
    juce::Image hatchTile; // the hatching of hidden stacked notes at the last device scale
    // A frame's stacked marks, their shapes worked out and their fills recorded by the painting
    // threads (into a queue a chunk), then written by the strips. Message thread.
    struct StackMarks;
    struct StackMarksDeleter
    {
        void operator() (StackMarks* marks) const noexcept;
    };
    std::unique_ptr<StackMarks, StackMarksDeleter> stackMarks;
    void queueStackMarks ();
    void drawOriginGhosts (juce::Graphics& g);
    void drawLiveTakes (juce::Graphics& g);
    std::array<Recorder::ViewEntry, 16> liveTakes{};
    void completeHolds (juce::uint32 nowMsCounter);

    std::vector<DeletePop> deletePops;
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

/** Notes that lie under another note with the same sound: the covering note's span holds the
    other's within 1/32 beat at both ends, and their pitches stay within 0.35 semitone at seven
    points along it. Of each such pair the note drawn first is hidden, the other covers. Any thread. */
struct StackedNotes
{
    std::set<int> hidden, covering;
};
StackedNotes findStackedNotes (const std::vector<NoteData>& notes, const std::function<bool (int)>& isSelected);

/** The note with a flat two-point pitch curve at its first point's offset when it has fewer than
    two points. Any thread. */
NoteData ensureTwoPitchPoints (NoteData note);

/** Keeps both handle heights of a 0..1 curve point inside the range: each within
    [-value, 1 - value]. Any thread. */
void clampHandleHeights (AutomationPoint& point) noexcept;

/** Applies the roll's per-theme grid opacity: the saved value for the skin, else the skin's
    light or dark default. Message thread. */
void applyPerThemeOpacity (PianoRollEditor& roll);

/** The curve offset of a note at a position 0..1: the first rendered LFO whose span holds it,
    else the pitch points. Any thread. */
double noteCurveOffsetAt (const NoteData& note, double t) noexcept;

/** max(1.5, rowHeight x widthFactor): the thickness of a note's line. Any thread. */
float noteLineThickness (float rowHeight, float widthFactor) noexcept;

/** A plain or dashed ({4, 3} x dashUnit) line in the colour. Message thread. */
void drawLineSolidOrDashed (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour,
                            float thickness, bool dashed, float dashUnit);

/** The offset a single pitch-bend channel follows at a beat: among the sounding notes that are
    not ghosted, a bent note beats a flat one, then the later start, then the higher id. */
double sharedBendOffsetAt (const std::vector<NoteData>& notes, double beat) noexcept;

} // namespace quirkstave
