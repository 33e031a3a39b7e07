#pragma once

#include "appearance/GradientPresets.h"
#include "gui/paint/LanePanelState.h"
#include "gui/paint/NoteNaming.h"
#include "gui/paint/PassState.h"
#include "gui/paint/RollFonts.h"
#include "gui/paint/RollGeometry.h"
#include "gui/paint/ScanLayerPaint.h"
#include "gui/paint/StrikeLabels.h"
#include "model/CCAutomationLane.h"
#include "model/LiveTake.h"
#include "model/NoteData.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace quirkstave
{

/** The user settings a frame paints with, copied from the settings record when the frame starts
    so that the painting threads never read the record. */
struct PaintSettings
{
    int bentGradient = 0, bentNoteShading = 0;
    int noteShading = 0; // of flat bodies: 0 Crisp, 1 Edges, 2 Outline, 3 Soft
    float noteShadingDepth = 1.0f;
    bool hideGhostsDuringPlayback = false, deleteAnimation = true;
    bool scanGhostNotes = false, scanOverlayOnTop = false;
    // The grid's density and strength.
    float gridDetail = 1.0f, gridBeatPct = 0.65f, gridRowPct = 0.125f;
    std::array<float, 5> gridSubPct{0.39f, 0.37f, 0.27f, 0.22f, 0.17f};
    GridAppearWidths gridAppear = defaultGridAppearWidths;
    float scaleWashBrightness = 1.0f;
    bool useSoftwareRenderer = false;
    // The passes around the notes.
    bool showStopLine3 = true, showStartLine = false, realisticPianoKeys = true, pitchLabelsCents = true,
         showLfoGenesis = true, showPitchPoints = true, warpHintDismissed = false;
    float playheadImageSize = 28.0f, playheadImageAnchorX = 0.5f, playheadImageAnchorY = 0.0f;
    bool playheadImageTint = true;
    int exportMidiRange = 0;
};

/** The press-and-hold record as the ring shows it: armed by the pointer gestures, completed by the
    tick after 400 ms. */
struct HoldRing
{
    /** What the hold completes; the values are those the gestures store. */
    enum Kind : int
    {
        none = 0,
        pitchPointHandle = 1, // a pitch point's handle in the roll
        lanePoint = 3,        // a point of an expression lane
        ccLanePoint = 5       // a point of a CC lane
    };
    int action = none, targetId = -1, pointIndex = -1;
    juce::uint8 handleSide = 0; // non-zero: the in-handle
    bool armed = false;
    float mouseX = 0.0f, mouseY = 0.0f;
    juce::uint32 startMs = 0; // millisecond counter
};

/** The centred notice card: shown over the roll until its life runs out. */
struct NoticeCard
{
    juce::String title, detail;
    bool visible = false, hasCloseBox = false;
    float life = 0.0f, rise = 0.0f;
};

/** A deleted note's picture that swells, fades and flashes a rim for 240 ms; the rim mask is
    opaque white on the picture's outline, clear elsewhere. */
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

/** Where a pop is drawn at the geometry: its captured box, scaled with the zoom since. Any thread. */
juce::Rectangle<float> deletePopArea (const DeletePop& pop, const RollGeometry& geometry) noexcept;
/** A picture's rim mask: opaque white where a pixel of alpha 128 or more has, within reach
    pixels left, right, up or down, one that is clearer or outside the picture. Any thread. */
juce::Image deletePopRimMask (const juce::Image& snapshot, int reach);
/** A pop's box grown by what its swell and glow reach past it (7 % of each side and 2 px), in
    whole pixels: what its frames draw into. Any thread. */
juce::Rectangle<int> deletePopReach (juce::Rectangle<float> box) noexcept;

/** Everything a frame of the roll paints: its notes and lanes, the geometry and naming of the grid,
    the selection and hover, the modes, what plays, the overlays open over the notes, and the
    facts of the host and the settings the frame depends on. The roll owns one and keeps it
    current; the painters read it and nothing else of the roll (the skin is the process-wide
    Theme). Written on the message thread only, while nothing paints; read by the painting
    threads during a frame. */
struct RollView
{
    //==================================================================== notes
    /** The roll's copy of its sequence's notes and CC lanes. */
    std::vector<NoteData> notes;
    std::vector<CCAutomationLane> lanes;
    /** Per note, a number that changes whenever the note is copied anew (caches of a note key
        on it). */
    std::vector<std::uint64_t> noteStamps;
    /** The sequence's version the notes were copied at (-1: not yet), and the sequence itself,
        only as an identity. */
    std::int64_t notesVersion = -1;
    const void* sequence = nullptr;

    //==================================================================== grid
    /** The painters move its scroll for a moment while they draw what a scroll uncovered at the
        scroll it was drawn at, and put it back. */
    mutable RollGeometry geometry;
    /** Names and spelling of the pitch rows; its spelling is built when first asked for, so the
        painters may rebuild it (message thread). */
    mutable RollNaming naming;
    /** Changes whenever the folded rows change. */
    std::uint64_t foldedRowsHash = 0;
    float perThemeOpacity = 1.0f; // the grid's opacity in this skin
    TimeGridState timeGrid;
    TimelineState timeline;
    CursorState cursor;
    OverlayState overlays;
    KeysState keys;
    GestureMarks gestures;
    ChromeState chrome;
    PanelFlags panels;
    ModeState modes;
    QuickBarState quickBar;
    LfoEditState lfo;
    RunnerState runner;
    NavDockState navDock;
    ShortcutsOverlayState shortcuts;
    ToolIconArt toolIcons;
    TipState tips;
    /** The expression lane panel under the note grid. */
    LanePanelView lanePanel;
    /** A processor is attached (the roll runs in an editor); its facts are in the states above. */
    bool hostAttached = false;
    /** The song arrangement plays something other than the pattern alone. */
    bool songArrangementPlays = false;
    /** Where the pointer was when the frame started (far away when it is not over the roll). */
    juce::Point<float> mouse{-1.0e6f, -1.0e6f};

    //==================================================================== selection and hover
    int focusedNoteId = -1;
    std::set<int> selectedNoteIds;
    std::set<std::pair<int, int>> selectedPoints;   // (note id, point index)
    std::set<std::pair<int, int>> selectedSegments; // (note id, segment index): points i and i + 1
    int hoveredSegmentNoteId = -1, hoveredSegmentIndex = -1;
    int hoveredPointNoteId = -1, hoveredPointIndex = -1;
    HoldRing hold;
    bool isNoteSelected (int id) const { return id == focusedNoteId || selectedNoteIds.count (id) > 0; }
    /** The point is selected, or is an end of the hovered curve segment. */
    bool isPointHighlighted (int noteId, int pointIndex) const;

    //==================================================================== modes
    bool cleanMode = false, revealMode = false, editingTriggerPattern = false, pitchPointsHidden = false;
    float curveThickness = 0.35f; // the global note width, a fraction of the row height
    /** What the Design panel sets for the painters: the pitch-point marker size in px (below 0.5
        no markers), uniform row colours, the playhead's opacity and size (1..5). */
    float pointSize = 10.0f;
    bool flatBackground = false;
    float playheadOpacity = 1.0f, playheadSize = 2.0f;
    int currentTool = 0;
    juce::uint32 linkEditTint = 0; // the linked instance's colour, 0 when not linked

    //==================================================================== what plays
    std::atomic<double> playheadBeat{0.0};
    std::atomic<bool> isPlaying{false};
    int followMode = 0; // 0..3
    double playheadLeadBeats = 0.0;
    bool playheadLeadActive = false;
    double playheadWrapEndBeat = -1.0, playheadWrapStartBeat = -1.0;
    double displayPlayheadBeat = -1.0;
    /** The transport beat with the display lead and the loop wrap applied. */
    double ledPlayheadBeat (double transportBeat) const noexcept;
    /** Where the playback cursor is drawn. */
    double displayedPlayheadBeat () const noexcept;

    //==================================================================== overlays over the notes
    /** The LFOs the LFO Generator previews, by note id, while its window shows. */
    std::map<int, std::vector<PitchLfo>> lfoPreviewLfos;
    bool lfoDialogShown = false;
    int lfoDialogNoteId = -1;
    /** The pitch LFO of lfoDialogNoteId the Generator edits; -1 while it makes a new one. */
    int lfoDialogLfoIndex = -1;
    /** The notes as they were before Quantize or ADJUST TIMING moved them. */
    std::vector<NoteData> quantizeSnapshot, adjustTimingBaseNotes;
    bool quantizeDialogOpen = false, adjustTimingOpen = false;
    int adjustTimingMode = 0; // 0 notes
    /** The notes the Expression panel was opened on, and its lane (0 pressure, 1 slide, 2 pan,
        3 velocity), while it shows: they are tinted under the notes. */
    std::set<int> expressionPanelNoteIds;
    int expressionPanelLane = 0;
    bool expressionPanelShown = false;
    NoticeCard notice;
    std::vector<DeletePop> deletePops;
    /** The labels of the notes the playhead struck, oldest first (at most 64). */
    std::vector<StrikeLabel> strikeLabels;
    /** The repeat span of the selection, as the pointer code keeps it in step with the selection:
        shown or not, the ids it was built from (sorted), the span that repeats and the selection's
        extent (beats) and pitch range, the part dragged and the part hovered (0 none, 1 left
        handle, 2 right handle, 3 badge) and the copies the badge drag asks for (negative: before). */
    struct RepeatSpan
    {
        bool shown = false;
        std::vector<int> noteIds;
        double start = 0.0, end = 0.0, selectionStart = 0.0, selectionEnd = 0.0;
        double lowestPitch = 60.0, highestPitch = 60.0;
        int activePart = 0, hoveredPart = 0, count = 0;
    };
    RepeatSpan repeatSpan;
    /** The picture behind the notes: its left edge's beat, its top edge's note number (-20..147),
        its opacity and its size factors (1 shows its pixels at the reference zoom), and whether the
        IMAGE panel that edits them shows. */
    juce::Image backgroundImage;
    bool backgroundImageShown = false, imagePanelOpen = false, imageScaleLocked = true;
    float backgroundImageOpacity = 0.5f;
    float backgroundImageBeat = 0.0f, backgroundImagePitch = 127.0f;
    float backgroundImageScaleW = 1.0f, backgroundImageScaleH = 1.0f;
    /** Panels and modals whose stages are marks for now. */
    bool statesPanelShown = false, linkPanelShown = false, mpeRecordModalOpen = false, tuningSnapModalOpen = false,
         playbackSettingsOpen = false;

    //==================================================================== the roll's own marks and records
    double playCursorBeat = 0.0; // where playback starts without a range
    bool loopRangeOn = false;
    double loopRangeStart = 0.0, loopRangeEnd = 0.0, loopEndBeat = -1.0; // the loop markers' explicit end
    /** The marked section, when it differs from the loop (its flags show), and a host loop that
        governs playback (the loop's "HOST" chip). */
    bool loopSectionDiffers = false, hostLoopInCharge = false;
    double loopSectionStart = 0.0, loopSectionEnd = 0.0;
    /** The timeline's length in beats: the loop range's end as the editor pushes it while the loop
        marker is live, unboundedTimelineBeats while it is ghosted. Message thread. */
    double timelineLengthBeats () const noexcept;
    static constexpr double unboundedTimelineBeats = 999999.0;
    juce::uint32 playheadColour = 0xFFFBBF24u;
    float playheadWidth = 2.0f; // px
    int gridDivision = -1;      // -1 Auto, 0 "Bar", 1.. fixed divisions (the grid menu writes them)
    bool gridTriplet = false, gridDotted = false;
    float imageRefZoomX = 2.0f, imageRefZoomY = 5.12f; // the zoom the background picture was placed at
    int imageBaseBeats = 64;                           // the roll's base beats, which those zooms divide
    int soundingPreviewNote = -1;                      // the preview note held on channel 16 while a note is dragged
    /** Colour by pitch in "Global" mapping runs across this one range (MIDI notes, either order);
        otherwise across the notes' own range. */
    bool pitchColourGlobal = false;
    double pitchColourMin = 0.0, pitchColourMax = 127.0;
    /** The just ratio or tuned degree name each labelled pitch point shows, by (note id, point
        index); empty while no gesture labels points or no tuning names them. */
    std::map<std::pair<int, int>, juce::String> pointRatioNames;
    int tuningSourceId = 0;  // 900000: a running MTS-ESP master
    int bottomPanelLane = 0; // 1 pressure, 2 slide, 3 pan
    int activeScanLayerId = -1;
    /** The scan layers in list order, the Scan panel's frequency band (Hz, 0 unset) and the
        active layer's drag in time (beats). */
    std::vector<ScanLayerPaint> scanLayerPaint;
    double scanBandLowHz = 0.0, scanBandHighHz = 0.0;
    bool scanLayerDragging = false;
    double scanLayerDragBeats = 0.0;
    bool scanAnalysing = false, scanWasRunning = false, scanCentrePending = false;

    /** This frame's place: the list of children over the playhead waits to be rebuilt (only a
        frame the roll did not start itself sees it so), the frame renders the benchmark's image,
        and the cursor's strip reaches this far each side of it. */
    bool occludersDirty = false, paintingBenchSnapshot = false;
    int playheadHalfWidth = 8;

    //==================================================================== the host and the settings
    bool soloInForce = false, monoBendOutput = false;
    /** The takes being recorded, while the host is armed. */
    bool liveTakesShown = false;
    LiveTakes liveTakes{};
    PaintSettings settings;
    RollFonts fonts;
    /** The Note Design panel's gradient presets. */
    std::vector<GradientPreset> gradientPresets;
    /** The time of the frame in ms (the roll's high-resolution clock). */
    double frameMs = 0.0;
    /** The note area with its bottom moved to the bottom of the roll. */
    juce::Rectangle<float> noteAreaToBottom () const noexcept;
};

} // namespace quirkstave
