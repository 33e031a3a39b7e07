#pragma once

#include "gui/paint/RollQueries.h"
#include "gui/roll/pointer/PerformHover.h"
#include "model/NoteData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

class CcLaneClicks;
class GestureCalls;
class GestureToolCalls;
class HelpBarClicks;
class NoteDesignPanel;
class NoteLaneClicks;
class NoteSequence;
class PreferencesClicks;
class QuickBarClicks;
class RecordArmClicks;
class RollClicks;
class RollCursors;
class RollDragCursor;
class RollDragOut;
class RollHeldPresses;
class RollKeys;
class RollLanePanel;
class RollLfoGestures;
class RollLfoWindow;
class RollLink;
class RollMenus;
class RollNoteDesign;
class RollNoteMenu;
class RollPaintTools;
class RollPainter;
class RollPerform;
class RollPitchOps;
class RollPlaybackHeader;
class RollPointEditing;
class RollStampPalette;
class RollStates;
class RollTick;
class RollToolWindows;
class RollTuningSnap;
class RulerClicks;
class SaveAsPatternPanel;
class SettingsModalClicks;
struct ChordPaletteState;
struct RollPointerContext;
struct RollToolState;
struct RollViewSettings;

/** The kind of pointer gesture under way, as the roll stores it in activeGesture. The values are
    the stored ints. */
enum class GestureKind : int
{
    none = 0,
    rulerScrub = 1,
    pointEdit = 2,
    noteResize = 3,
    noteMove = 4,
    curveHandle = 5,
    rulerRange = 6,
    laneValue = 7,
    pressurePoint = 8,
    slidePoint = 9,
    panPoint = 10,
    loopMarker = 11,
    boxSelect = 12,
    ghostSweep = 13,
    brushStroke = 14,
    panelResize = 15,
    scanMove = 16
};

/** The roll's other controllers the gestures read and call. Message thread. */
struct GesturePeers
{
    RollClicks& clicks;
    RollMenus& menus;
    RollTick& tick;
    RollPainter& painter;
    RollCursors& cursors;
    RollDragCursor& dragCursor;
    RollKeys& keyDispatch;
    RollHeldPresses& heldPresses;
    RollToolWindows& toolWindows;
    RollToolState& toolState;
    RollPaintTools& paintTools;
    RollPerform& perform;
    RollStampPalette& stampPalette;
    ChordPaletteState& chordPaletteState;
    RollPitchOps& pitchOps;
    RollLfoWindow& lfoWindow;
    RollLfoGestures& lfoGestures;
    RollLanePanel& lanePanel;
    NoteLaneClicks& noteLane;
    CcLaneClicks& ccLane;
    RollTuningSnap& tuningSnap;
    RollPointEditing& pointEditing;
    RollNoteMenu& noteMenu;
    RollNoteDesign& design;
    NoteDesignPanel& noteDesignPanel;
    RollStates& states;
    RollLink& link;
    RulerClicks& ruler;
    RollPlaybackHeader& playbackHeader;
    QuickBarClicks& quickBar;
    HelpBarClicks& helpBar;
    PreferencesClicks& preferences;
    SettingsModalClicks& settingsModals;
    RecordArmClicks& recordArm;
    SaveAsPatternPanel& saveAsPattern;
    RollDragOut& dragOut;
};

/** The roll's pointer gestures: the gesture under way, the presses held for a long-press action,
    the hovered point and the hover tip. The press and drag chains keep their per-gesture state
    here, and the roll's mouse handlers forward to them; what a frame shows of a gesture (the
    selection, the hovered segment, the hold ring) is the view's. Message thread. */
class RollGestures
{
public:
    /** c is the roll's context, made after the gestures (so it is held, not copied). */
    RollGestures (const RollPointerContext& c, GestureCalls& calls_, GestureToolCalls& tools_,
                  const GesturePeers& peers_) noexcept
        : modTipPoll (*this), ctx (c), calls (calls_), tools (tools_), peers (peers_)
    {
    }

    //==================================================================== the gesture kind
    int activeGesture = 0; // a GestureKind
    bool is (GestureKind kind) const noexcept { return activeGesture == (int) kind; }
    /** Whether the gesture moves or resizes notes. */
    bool movesNotes () const noexcept { return is (GestureKind::noteMove) || is (GestureKind::noteResize); }
    /** Stores the kind and tells the host whether notes are being dragged; a box selection also
        records whether the camera followed and the scroll it started from. */
    void setActiveGesture (int kind);
    void clearActiveGesture () { setActiveGesture ((int) GestureKind::none); }
    bool gestureStartedWithoutCamera = false;
    float gestureStartScrollX = 0.0f, gestureStartScrollY = 0.0f;

    //==================================================================== press and hold
    /** The handle of a pitch point being dragged, which a hold there links or breaks. */
    bool handleDragActive = false;
    int handleDragNoteId = -1, handleDragPointIndex = -1;
    /** A long press on a note opens its menu; one on a curve segment selects all the note's
        points (both timed on the ms counter). */
    bool noteMenuHoldArmed = false, pointSelectHoldArmed = false;
    int noteMenuHoldNoteId = -1, pointSelectHoldNoteId = -1;
    float noteMenuHoldX = 0.0f, noteMenuHoldY = 0.0f, pointSelectHoldX = 0.0f, pointSelectHoldY = 0.0f;
    juce::uint32 noteMenuHoldStartMs = 0;
    juce::uint32 pointSelectHoldStartMs = 0;
    /** Whether a press waits for its hold to complete (the tick keeps running meanwhile). */
    bool holdPending () const noexcept;
    /** Completes the holds whose time has come: a handle hold links or breaks the handles, a note
        hold opens the note's menu, a segment hold selects the note's points. The tick's step. */
    void completeHolds (juce::uint32 nowMsCounter);

    //==================================================================== hover
    /** The hovered pitch point (note id, index) with the sequence and id generation it was
        taken in. */
    int hoverPointNoteId = -1, hoverPointIndex = -1;
    const NoteSequence* hoverPointSequence = nullptr;
    std::int32_t hoverPointGeneration = 0;
    /** Forgets the hovered point when its note is gone, the roll shows another sequence or the
        sequence handed out new ids. */
    void dropStaleHoverPoint ();
    /** Forgets everything hovered (another pattern is shown). */
    void forgetHover () noexcept;
    /** The hover tip the poll shows after its delay. */
    juce::String hoverTipText, hoverTipDetail;
    bool hoverTipRed = false, hoverTipPainted = false;
    double hoverTipShowMs = 0.0; // high-resolution clock
    juce::Rectangle<int> hoverTipPaintedBounds;
    void clearHoverTip ();
    juce::Rectangle<int> hoverTipBounds () const { return hoverTipPaintedBounds; }
    /** Proposes the modifier tip for the pointer and the modifiers held now: with the Pencil or
        Point tool, the "Highlight Select" modifier (a Ctrl binding) held alone over empty grid.
        The tip shows 450 ms after it is set. */
    void updateToolHint ();
    void updateToolHint (juce::ModifierKeys mods, juce::Point<float> pointer);
    int toolHintBuilds = 0;
    juce::Point<float> hoverTipAnchor;
    bool hoverTipImmediate = false;
    /** Where the tip is drawn for its texts at its anchor, inside the roll. */
    juce::Rectangle<int> tipBoundsFor (const juce::String& title, const juce::String& detail) const;

    //==================================================================== hover and the status line
    /** What every move does first, whatever lies over the roll: the modifier tip's poll and
        text, the time selection's handle and the DRAG MIDI button's hover and tooltip. */
    void hoverPreamble (const juce::MouseEvent& e);
    /** One move of the pointer that is no drag: cursor, hovered things and hints (after the
        preamble). */
    void hover (const juce::MouseEvent& e);
    /** The pointer left the roll: every hover mark goes. Leaving bare grid with the Perform tool
        repaints only its marks; anywhere else the whole roll. */
    void exit ();
    /** The Perform tool's highlighted row and pitch tag, which the exit clears. Message thread. */
    PerformHoverMarks performHover;
    /** The tool's own cursor (Pencil: the normal one). */
    void restoreToolCursor ();
    /** The status line's text and its icon (null for none), most urgent first: the hover hint,
        the context hint, MIDI input, then the tool's own text. */
    juce::String statusLineText (const juce::Drawable** icon) const;
    /** The tool's default status text and its tool hint of the header icons. */
    juce::String toolStatusText (int tool) const;
    juce::String toolIconHint (int tool) const;
    juce::String hoverHint, contextHint;
    /** The hover of the quick action bar (its buttons, flip pair and gear) and of its toggle. */
    bool hoverQuickBar (juce::Point<float> p);
    /** The header's tool icons, then the curve legend under them (which never ends the move). */
    bool hoverToolIcons (juce::Point<float> p);
    /** The header row's widgets, the time selection, trigger cues, DRAG MIDI, the corner buttons,
        the STATES panel, the shortcut overlay's Customize button and the keyboard banner. */
    bool hoverHeaderButtons (juce::Point<float> p);
    /** A move beside every open overlay that comes late in the hover: the quick bar and its
        toggle, and with header the header's steps and the help bar. True when one took the move.
        Message thread. */
    bool hoverBesideOverlay (juce::Point<float> p, bool header);
    /** The quick bar and its toggle lose their hover and the flip pair folds (the pointer went
        under an overlay). Message thread. */
    void quickBarLetGo ();
    /** The hints of the header row's widgets (grid, playback, tuning, snapping, groove, scale). */
    bool hoverHeaderWidgets (juce::Point<float> p);
    /** The loop end flag just under the ruler: its hint by the loop's state. */
    bool hoverLoopFlag (juce::Point<float> p);
    /** The ruler's time selection: which of its edge handles the pointer is on (-1 none, 0
        start, 1 end; every move records it), and the hints of its band and handles. */
    void trackTimeSelectionHandle (juce::Point<float> p);
    bool hoverTimeSelection (juce::Point<float> p);
    int hoveredTimeSelectionHandle = -1;
    /** The DRAG MIDI button: its tooltip while hovered (no overlay open), and the hint last shown. */
    void hoverDragMidiTooltip (juce::Point<float> p);
    bool hoverDragMidi (juce::Point<float> p);
    /** The shortcut list's scroll thumb (grown by 4) while the overlay shows it. */
    bool hoverShortcutThumb (juce::Point<float> p);
    /** The invisible legend of the curves under the tool icons, into an empty hover hint. */
    void hoverCurveLegend (juce::Point<float> p);
    /** A trigger cue on the timeline strip in TRIGGER playback. */
    bool hoverTriggerCue (juce::Point<float> p);
    /** The open STATES panel: its controls and the hints of its DAW switch row. */
    bool hoverStatesPanel (juce::Point<float> p);
    /** The Expression panel under the grid and the mode pills of the bottom strip (the Pencil's
        and the camera path tool's rules). */
    bool hoverExpressionPanel (juce::Point<float> p);
    /** The header tip of a control: shown 500 ms after it is set, cleared when the pointer leaves
        its anchor. */
    void setHeaderTip (juce::Rectangle<float> anchor, const juce::String& title, const juce::String& description,
                       const juce::String& tip);
    void clearHeaderTip ();
    bool dragMidiHovered = false, loopFlagHovered = false;
    juce::String lastDragMidiHint;
    int hoveredChevronNoteId = -1;
    bool resizeEndHovered = false, resizeJunction = false;
    /** The Point and Cut tools' ghost of where a point or a cut lands. */
    bool ghostPointShown = false;
    juce::Point<float> ghostPoint;
    /** The playhead beat at the last edge test (negative before the first). */
    double lastPlayheadBeat = -1.0;
    /** Whether the playhead crossed a note's start or end since the last call (first call,
        a jump back). */
    bool playheadCrossedNoteEdge (double playheadBeat);

    /** While the pointer is over the roll: rebuilds the tool hint when the modifier keys change
        and shows the hover tip once its delay has passed; stops when the pointer has left. */
    struct ModTipPoll : juce::Timer
    {
        explicit ModTipPoll (RollGestures& g) noexcept : gestures (g) {}
        void timerCallback () override;
        RollGestures& gestures;
        int lastModifiers = -1; // shift, ctrl, alt in the low three bits
    };
    ModTipPoll modTipPoll;

    //==================================================================== the press
    /** Where the current press went down, and the farthest the pointer got from it (px). */
    juce::Point<float> pressPosition;
    int maxDragDistance = 0;
    juce::ModifierKeys pressMods;
    /** A release counts as a click when the pointer never got 4 px from the press. */
    bool releaseIsClick (juce::Point<float> releasePosition) const noexcept;
    /** Starts a press: remembers it and forgets what the last gesture left. */
    void beginPress (juce::Point<float> position, juce::ModifierKeys mods, int clicks = 1);
    /** The first press of the last double click landed on a note that was not selected. */
    bool pressSelectedNewNote = false;
    /** A double click adds a pitch point off a point and deletes the point under it; a point
        added less than 500 ms before stays. Alt straightens the nearest segment. */
    void doubleClick (const juce::MouseEvent& e);
    double lastPointAddTime = -1.0e9;
    /** One undo step per gesture, taken before its first change. */
    void takeUndoStep ();
    bool undoTaken = false;
    /** During a point, resize or curve drag that has changed the focused note, that note's
        smart-linked notes take its shape at once. Message thread. */
    void followSmartLinks ();

    //==================================================================== press helpers
    // The press chain calls these to arm a gesture that the drag then carries.
    /** A press on a note body: the note, with the selection when it is among it, moves; Shift
        duplicates once the pointer has gone 5 px. */
    void armNoteMove (int noteId, juce::Point<float> position, bool duplicate);
    /** A press on a note edge: the note (with the selection when it is among it) resizes. */
    void armResize (int noteId, bool leftEdge, juce::Point<float> position);
    /** A press in a note's end zone: a resize once dragged 4 px, else a new note at the release. */
    void armNewNoteZone (int noteId) noexcept { pendingNewNoteZoneId = noteId; }
    /** A press on the empty grid that starts a selection rectangle (of points when pointsOnly). */
    void armBoxSelect (juce::Point<float> position, bool pointsOnly);
    /** A middle press: the view follows the pointer. */
    void armViewPan (juce::Point<float> position);
    /** A press on a handle (0..7) of the notes box: the selection scales with it. Returns the
        pitch under the pointer. */
    double beginSelectionBoxScale (int handle, juce::Point<float> position);
    /** Offers a press to the hold (see completeHolds): kind is a HoldRing action. Any earlier
        candidate goes first; only a plain left press (no Shift, Ctrl or Alt, a single click) on a
        point-like control is taken, and kinds 2, 4 and 6 never are. */
    void armPressAndHold (int kind, int noteId, int pointIndex, bool inSide, const juce::ModifierKeys& mods, int clicks,
                          juce::Point<float> position, juce::uint32 nowMsCounter);
    /** The first step of every drag: true swallows the event while the pointer stays within 3 px
        of a press waiting for its hold; farther, the candidate goes and the drag proceeds. */
    bool pressAndHoldDragCheck (juce::Point<float> position);
    /** Forgets the hold candidate (release, double click). */
    void clearPressAndHold ();

    //==================================================================== drag and release
    /** One drag event: the first armed gesture handles it. */
    void drag (const juce::MouseEvent& e);
    /** Ends what the press and the drags armed: commits, restores the cursor, clears the kind. */
    void release (const juce::MouseEvent& e);
    /** Forgets every armed note, box and view gesture. */
    void resetNoteGestures ();
    /** The release after a gesture that moved or resized notes, or drew a box, asks for a hover. */
    bool releaseRefreshesHover () const noexcept;

    struct NoteMove
    {
        bool active = false;
        int noteId = -1;
        float pressX = 0.0f, pressY = 0.0f;
        double grabBeat = 0.0, grabPitch = 0.0;
        double origStart = 0.0, origFine = 0.0;
        int origPitch = 60;
        std::map<int, std::pair<int, double>> origins; // id -> (note number, start)
        std::map<int, double> origFines;
        double fineApplied = 0.0;
        bool crossedSemitone = false;
        bool duplicateOnMove = false, duplicated = false;
        std::map<int, int> duplicateIds; // source -> copy
    } move;

    struct Resize
    {
        bool active = false;
        int noteId = -1;
        bool leftEdge = false, stretch = false;
        double grabOffset = 0.0;
        std::map<int, double> origLengths, origStarts;
        std::map<int, NoteData> origNotes;
        std::map<int, double> endPitchBase;
        std::map<int, int> endPointIndex;
        float lastY = 0.0f;
        bool lastCtrl = false;
    } resize;
    int pendingNewNoteZoneId = -1;

    struct BoxSelect
    {
        bool active = false, pointsOnly = false, hasPoints = false;
        double anchorBeat = 0.0;
        float anchorRow = 0.0f;
        bool restoreScrollOnRelease = false;
        std::set<int> notesBefore;
        std::set<std::pair<int, int>> pointsBefore;
    } box;

    struct BoxScale
    {
        bool active = false;
        int handle = -1;
        SelectionBounds start;
        std::map<int, NoteData> origNotes;
        double beatGrab = 0.0, pitchGrab = 0.0;
    } boxScale;

    struct ViewPan
    {
        bool active = false;
        float pressScrollX = 0.0f, pressScrollY = 0.0f;
        juce::Point<float> press;
    } pan;

    //==================================================================== auditions
    /** Whether a preview may sound now (not while a song plays, unless the setting allows it),
        and whether previews of a kind (0 draw, 1 move, 2 points, 3 arrows, 4 piano keys) are on. */
    bool canPreviewNow () const;
    bool isPreviewKindOn (int kind) const;
    /** The preview velocity: the note's own when the setting asks for it, else 80. */
    int previewVelocity (int velocity) const noexcept;
    /** Controller 10, 74 and channel pressure from the expression defaults, on one channel. */
    void sendExpressionDefaults (int channel);
    /** While a key sounds: the note's pan (CC10), slide (CC74) and pressure at a time of it
        (0..1) on channel 16. */
    void sendExpressionPreview (const NoteData& note, double t);
    void previewNoteOn (int note, int kind, int velocity);
    /** Bends the sounding note to a pitch (or strikes the new key when the setting asks). */
    void auditionMovedPitch (double pitch, int velocity);
    /** A grabbed group sounds: the selected notes at the beat, at most 8 on channels 2 to 9. */
    void previewSelectionAt (float x);
    /** True when it released held previews. */
    bool releasePreviewNotes ();
    void releaseDragAudition ();
    /** The release: every audition ends; while playing, channel 16 is silenced. */
    void endAuditions (bool pointDragUnderway);
    int auditionKey = -1, soundingPitch = -1;
    struct HeldPreview
    {
        int note = 0, channel = 16, wheel = 8192;
    };
    std::vector<HeldPreview> heldPreviews;

    //==================================================================== note actions
    /** Deletes the point, or the whole point selection when it is selected; end points stay. */
    void deletePitchPoints (int noteId, int index);
    /** The note, or the selection with it when it is selected. */
    std::set<int> soloTargets (int noteId) const;
    juce::String soloMenuLabel (int noteId) const;
    void toggleSolo (int noteId);
    void soloNotes (const std::set<int>& targets);

    //==================================================================== the eraser
    /** In the note area (the erasable area). */
    bool isErasable (juce::Point<float> p) const;
    /** The note under a point, or a note thinner than 8 px within 4 px of it. */
    int eraserNoteAt (float x, float y) const;
    /** Erases from the last eraser position in steps of at most 3 px (at most 400). */
    bool eraseAlong (float x, float y, bool& erasedFlag);
    bool eraseAt (float x, float y, bool& erasedFlag);
    /** A right press: on a note it deletes it once dragged 4 px and sweeps on; elsewhere it sweeps. */
    void armRightPress (int noteId, juce::Point<float> position);
    struct Eraser
    {
        bool strokeActive = false, deletedAny = false, lastValid = false;
        juce::Point<float> last;
        int pendingNoteId = -1, lastSteps = 0;
    } eraser;
    /** A left press while the hold-to-erase key is down starts an eraser stroke (true: taken). */
    bool startHoldErase (juce::Point<float> position, const juce::ModifierKeys& mods);
    /** The pointer moves while the key is down: the eraser cursor, and with the hover setting on
        the notes under it go; true while over the erasable area. */
    bool continueHoldEraseHover (juce::Point<float> position);
    /** The hover eraser has deleted a note since the key went down (its undo step stands); the
        stroke under way is a hold-to-erase one. */
    bool eraseHoverErased = false, holdEraseStrokeActive = false;

    //==================================================================== pitch point drag
    /** Which points that trail the curve take the value they show when a point is grabbed. */
    enum class TrailFix
    {
        everySelected,
        grabbedOnly,
        none
    };
    /** A press on a pitch point: the point follows the pointer (the end points move the note's
        ends); the note sounds while it moves. */
    void armPointDrag (int noteId, int index, juce::Point<float> position, TrailFix fix = TrailFix::everySelected);
    struct PointDrag
    {
        bool active = false, valueLock = false;
        bool segmentFlag = false; // the grab was of a selected segment
        bool moved = false;       // a drag step moved the point(s) since the press
        int noteId = -1, index = -1;
        float pressX = 0.0f, pressY = 0.0f;
        double origT = 0.0, origOffset = 0.0;
        /** For every note owning a selected point: (start, length), and each selected point's
            (time, offset), at the press. */
        std::map<int, std::pair<double, double>> noteSpans;
        std::map<std::pair<int, int>, std::pair<double, double>> origPoints;
    } pointDrag;
    /** A plain Pencil press on the first or last point of one of several selected notes grabs the
        first (or last) points of them all; with Shift the drag moves the notes' edges. False when
        the press is on no point of a current or selected note. */
    bool dragFirstOrLastPoints (juce::Point<float> position);
    struct EdgePoints
    {
        int mode = 0;                  // 1 first points, 2 last points, 3 another index
        std::map<int, NoteData> notes; // before the drag
        std::set<int> bareNotes;       // selected notes without points, taken along in modes 1 and 2
    } edgePoints;
    /** Every note's start (mode 1) or end (mode 2) moves by the time change, its first or last
        point by the offset change; the notes without points (or all, with moveAll) only. */
    void moveEdgePointNoteEdges (bool moveAll, double beatDelta, double offsetDelta, bool noScaleSnap);
    /** Whether the drag moves the whole point selection rather than the grabbed point alone. */
    bool pointDragMovesSelection () const;
    /** The point drag ends: with Tuning Snap on the dragged point (or the dragged selection) lands
        on the loaded tuning. Message thread. */
    void retuneEditedPoints ();
    /** A pitch offset moved into the locked scale: rounded onto an in-scale note when pitch
        snapping is on, else just inside the rounding range of the nearest in-scale note. */
    double snapOffsetToScale (int baseNote, double offset) const;

    //==================================================================== CC points that follow notes
    /** The CC lane shown under the roll (the expression panel's CC tab), -1 none. */
    int shownCcLane () const noexcept;
    /** Moves the shown lane's points that lay under the moved notes before the drag (collected at
        the first time change) by the drag's time change, never before beat 0. */
    void carryCcPoints (const std::map<int, std::pair<int, double>>& origins, const std::vector<int>& ids,
                        double shift);
    std::vector<std::pair<int, double>> ccCarriedPoints; // (point index, beat before the move)
    double ccCarriedShift = 0.0;

    //==================================================================== the repeat span
    // Its state is the view's repeatSpan (what the painter draws); the painter records the
    // handles' rectangles.
    /** Shown with a selection under the Select tool (or the Pencil's selection frame) while no
        other note gesture is under way. */
    bool isRepeatSpanShown () const;
    /** The start of the ruler's time selection while one is made and not empty. */
    std::optional<double> rulerRangeStart () const;
    /** Its length in beats, under the same condition. Message thread. */
    std::optional<double> rulerRangeLength () const;
    /** Keeps the span in step with the selection: snapped to the grid around it until the user
        drags a span handle, then moved with it. Before each paint. */
    void syncRepeatSpan ();
    /** 0 none, 1 the start handle, 2 the end handle, 3 Duplicate. */
    int repeatSpanHandleAt (float x, float y) const;
    bool repeatSpanHover (juce::Point<float> position);
    bool repeatSpanPress (juce::Point<float> position, juce::ModifierKeys mods);
    bool repeatSpanDrag (const juce::MouseEvent& e);
    bool repeatSpanRelease (const juce::MouseEvent& e);
    /** Copies the span's notes after the span (or before it, negative), at most the room before
        beat 0; the last copy becomes the selection and the span moves onto it. One undo step. */
    void repeatSelection (int copies);
    /** Whole spans between beat 0 and the selection (0..64). */
    int repeatSpanRoomBefore () const;
    bool repeatSpanAuto = true;
    float repeatSpanPressX = 0.0f;

    //==================================================================== point transform box
    /** A press on a handle of the points box (0..7 scale, 8 moves): the selected points follow
        the pointer, the box's centre (a move) or the grabbed border (a scale) going to it. */
    void armPointTransform (int handle);
    struct PointTransform
    {
        bool active = false;
        int handle = -1;
        double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
        struct Note
        {
            double start = 0.0, length = 0.0, pitch = 0.0;
            PitchCurve points;
            std::vector<bool> selected;
        };
        std::map<int, Note> notes;
    } pointTransform;

    //==================================================================== handles and segment bends
    /** A handle of a pitch point follows the pointer; fresh handles are pulled out of the point,
        the side chosen by the first move. */
    void armHandleDrag (int noteId, int index, bool inSide, bool fresh, juce::Point<float> position);
    bool handleDragInSide = false, handleDragFresh = false;
    juce::Point<float> handleDragPress;
    /** A press on a curve segment: the segment bends through the pointer (a pending one after 4 px). */
    void armSegmentBend (int noteId, int segment, juce::Point<float> position, bool pending);
    struct SegmentBend
    {
        bool active = false, pending = false;
        int noteId = -1, index = -1;
        juce::Point<float> press;
    } segmentBend;
    /** A Pencil press on the body of a curved note, the only one selected, holds the segment
        under it: dragged, both of the segment's points follow the pointer and the note refits
        around its points. Held still, the hold selects the note's points and ends, and the same
        press moves the whole note. */
    void armSegmentHold (const NoteData& note, juce::Point<float> position, juce::uint32 nowMsCounter);
    /** True when the segment hold took the drag event. */
    bool dragSegmentHold (const juce::MouseEvent& e);
    struct SegmentHold
    {
        bool active = false, pending = false;
        int noteId = -1, first = -1, second = -1;
        juce::Point<float> press;
        double firstT = 0.0, secondT = 0.0, firstOffset = 0.0, secondOffset = 0.0;
        double start = 0.0, length = 0.0;
        PitchCurve points;  // at the press
        NoteData pressNote; // whole, so every event starts from the press's order and LFO anchors
    } segmentHold;
    /** The hold completed: the note gets back what the hold's drag changed, the move starts from
        where the pointer is. */
    void endSegmentHold (juce::Point<float> position);

    //==================================================================== the LFO Generator's range
    /** While the LFO Generator edits a run of a note's points, the points inside the run (the
        curve the LFO rides on) are shown on the note: the nearest within 12 px, -1 none. */
    int rangePointAt (float x, float y) const;
    /** A left press on one starts its drag (true: taken). */
    bool rangePointPress (juce::Point<float> position);
    /** The dragged point follows the pointer between its neighbours (time snapped unless Alt or
        Shift, pitch snapped unless Ctrl) and the window previews over the new curve; true while
        one is dragged. */
    bool dragRangePoint (const juce::MouseEvent& e);
    int rangePointDragIndex = -1;
    /** The note the run belongs to while the window edits one, else null. */
    const NoteData* rangeNote () const;
    /** Whether a point lies on the run (between its ends, on the note or within 12 px of either
        curve); segment: the run's segment under it; onCurve: near a curve. */
    bool rangeCurveAt (float x, float y, int& segment, bool& onCurve) const;
    /** A press on the run's curve bends its segment (Alt at once, else past 4 px); with Alt off
        the curve it sets a point there. True when taken. */
    bool rangeCurvePress (juce::Point<float> position, juce::ModifierKeys mods);
    /** A point of the run at a time (strictly inside it): one within 0.0001 takes the value,
        else one is inserted and the window's run grows by it. */
    bool setRangePoint (double t, double v);
    /** Takes an inner point out of the run (its ends stay): the window's run and its other runs
        shrink by it and the window previews over the new curve. False for any other index. */
    bool deleteRangePoint (int index);
    /** setRangePoint from the pointer: time snapped unless Shift, pitch snapped unless Ctrl. */
    void setRangePointAt (juce::Point<float> position, juce::ModifierKeys mods);
    /** The run's segment bend; true while one is pending or under way. */
    bool dragRangeBend (const juce::MouseEvent& e);
    struct RangeBend
    {
        bool pending = false, active = false;
        int index = -1;
        juce::Point<float> press;
    } rangeBend;

    //==================================================================== the scan layer move
    /** A press on the active scan layer's grip tab: the layer follows the pointer in time (its
        start on the grid while snap is on, unless Alt), and the release moves it there. */
    void armScanMove (juce::Point<float> position, bool snap);
    /** One drag event of the move (the view scrolls only sideways); false when none is under way. */
    bool dragScanMove (const juce::MouseEvent& e);
    /** The release: the layer takes the offset dragged and is scanned again at it; false when no
        move was under way. */
    bool releaseScanMove ();
    bool scanMoveActive = false, scanMoveSnap = false;
    double scanMoveAnchorBeat = 0.0, scanMoveLayerOffset = 0.0, scanMoveDelta = 0.0;

    //==================================================================== the Brush stroke
    /** A Brush press: the stroke starts at the pointer's pitch (one undo step for the stroke),
        sounding on channel 16. */
    void startBrushStroke (juce::Point<float> position);
    /** Each drag event extends the stroke; Shift or the right button keep the last pitch. */
    void dragBrushStroke (const juce::MouseEvent& e);
    /** The release: the audition ends and the stroke becomes notes. */
    void finishBrushStroke ();
    /** The pointer's pitch at a roll y: the row's note and the offset from its centre. */
    double brushPitchAtY (float y) const;
    struct BrushStroke
    {
        bool active = false;
        std::vector<std::pair<double, double>> points; // (beat, pitch)
        int previewNote = -1;
    } brush;
    /** Turns the finished stroke into notes and selects them. */
    void strokeToNotes ();

    /** A point just added: dragged 8 px from the press, its handles are pulled out. */
    void armHandlePull (int noteId, int pointIndex, juce::Point<float> position);
    struct HandlePull
    {
        bool armed = false;
        int noteId = -1, index = -1;
        juce::Point<float> press;
    } handlePull;

    //==================================================================== Select-tool move, draw-drag
    /** The Select tool's press on a selected note: the selection follows the pointer by grid steps
        and rows; Shift duplicates it once the pointer has gone 5 px. */
    void armGroupMove (juce::Point<float> position, bool duplicate);
    struct GroupMove
    {
        bool active = false, duplicatePending = false, duplicated = false;
        float pressX = 0.0f, pressY = 0.0f;
        double anchorBeat = 0.0, anchorPitch = 0.0;
        int anchorRow = 0;
        std::map<int, std::pair<int, double>> origins; // id -> (note number, start)
        std::map<int, double> origFines;
        std::map<int, int> duplicateIds; // source -> copy
    } groupMove;
    /** The note the Pencil has just drawn: a drag moves it, a Shift drag lengthens it. */
    void armDrawDrag (int noteId);
    struct DrawDrag
    {
        bool active = false, lengthened = false;
        int noteId = -1;
        double fineApplied = 0.0;
    } drawDrag;
    /** The pitch point a press armed (the add-point candidate) goes in where it was pressed: at
        the release of a click, or at once for the Point tool's press on a selected note. The
        modifiers are those of that release or press. Only the release's point changes the point
        selection (selectAfter). Message thread. */
    void addCandidatePoint (juce::ModifierKeys mods, bool selectAfter);
    /** Set by every wheel zoom, cleared by the next plain wheel turn that is no momentum. */
    bool wheelZoomed = false;
    /** What a smooth wheel has turned towards the next chord of the Stamp tool. */
    float chordWheelTotal = 0.0f;

private:
    void dragPoint (const juce::MouseEvent& e);
    void dragPoints (const juce::MouseEvent& e, double v);
    void dragPointTransform (const juce::MouseEvent& e);
    void dragGroupMove (const juce::MouseEvent& e);
    bool pullHandles (const juce::MouseEvent& e);
    void dragHandle (const juce::MouseEvent& e);
    /** True while a pending bend holds the event (under 4 px, or it turned into a selection). */
    bool promoteSegmentBend (const juce::MouseEvent& e);
    void dragSegmentBend (const juce::MouseEvent& e);
    void duplicateGroup ();
    void dragDrawnNote (const juce::MouseEvent& e);
    void deleteByStroke (int noteId, bool& erasedFlag, bool syncNow = true);
    void dragEraser (const juce::MouseEvent& e);
    void send (const juce::MidiMessage& m);
    void dragNoteMove (const juce::MouseEvent& e);
    void dragResize (const juce::MouseEvent& e);
    void dragBox (const juce::MouseEvent& e);
    void dragBoxScale (const juce::MouseEvent& e);
    void dragPan (const juce::MouseEvent& e);
    void duplicateSelection ();
    void finishResize (const juce::MouseEvent& e);
    void finishBox ();
    /** Ends a pending segment click: a click selects the segment and its two points, with Shift
        toggles them, and Tuning Snap retunes the points then selected; anything else drops it. */
    void finishSegmentClick (bool clicked, bool shift);
    void addNoteAtZoneClick (juce::Point<float> position, bool alt);
    /** The edge auto-scroll; a note move's press anchor follows the scroll. */
    void autoScroll (juce::Point<float> position, bool horizontalOnly);

    /** The settings the window hands the roll (scale, snapping, tuning, groove). */
    RollViewSettings& settings () const noexcept;

    const RollPointerContext& ctx;
    GestureCalls& calls;
    GestureToolCalls& tools;
    const GesturePeers peers;
    JUCE_DECLARE_NON_COPYABLE (RollGestures)
};

} // namespace quirkstave
