#pragma once

#include "appearance/PictureSlot.h"
#include "gui/paint/GridRules.h"
#include "gui/paint/RollQueries.h"
#include "model/CurvePoints.h"
#include "model/NoteData.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

/** The time grid and the ruler's counting: the time signature, the bar the roll starts at, the
    division chosen and how the grid fades in with the zoom. */
struct TimeGridState
{
    BarCounting counting;
    GridDivisionChoice division;
    float lineAlpha = 0.65f;     // the per-theme grid opacity
    bool flatBackground = false; // black-key rows look like white-key rows
    bool scalePredictor = false; // rows tinted by their interval to the focused note
    /** The groove's warp of the subdivision lines, while a groove is active. */
    bool grooveActive = false, grooveDialogOpen = false;
    int grooveDivision = 4;
    std::uint64_t grooveHash = 0; // every groove field, for the grid's cache key
    std::function<double (double)> grooveWarp;

    double warp (double beat) const { return grooveActive && grooveWarp ? grooveWarp (beat) : beat; }
};

/** A MIDI trigger cue as the roll shows it. */
struct TriggerCueMark
{
    double beat = 0.0, endBeat = 0.0; // endBeat 0 or less: none
    bool enabled = true, anyKey = false;
    int colorIndex = 0, note = 60;
    double loopBack = -1.0; // negative: none
    juce::String name;
};

/** What the timeline bar and the navigation dock show of playing and looping besides the roll's
    play cursor and loop range. */
struct TimelineState
{
    bool dragAuditionActive = false;
    float dragAuditionX = 0.0f;
    bool playStartDragging = false;
    int hoveredLoopFlag = -1; // 0 start, 1 end
    bool loopFlagDragActive = false;
    double loopFlagDragAnchor = 0.0;
    /** Where a selected trigger cue's span ends when it has no end of its own. */
    double loopOrContentLengthBeats = 16.0;
    bool triggerPlayback = false;
    /** The cues shown: the trigger dialog's working list while it is open (with its selected
        cue), else the processor's. */
    std::vector<TriggerCueMark> cues;
    bool cuesFromDialog = false;
    int selectedCue = -1;
    /** The ruler's time selection, drawn while it spans time, and its hovered edge handle (-1
        none, 0 start, 1 end). */
    bool timeSelection = false;
    double timeSelectionStart = 0.0, timeSelectionEnd = 0.0;
    int hoveredTimeSelectionHandle = -1;
};

/** What the playback cursor and the marks at playing positions read. */
struct CursorState
{
    bool plugin = false;
    bool hostPlaying = false;
    double hostQuarterNotes = 0.0;
    std::optional<double> hostPositionMarker; // the host's last reported position, in beats
    bool ownTransportFlag = false;
    double playStartBeat = -1.0;
    SongPlayback song;
    /** The user's playhead picture, when one is loaded (its renderings are cached in it). */
    PictureSlot* playheadPicture = nullptr;
};

/** The docked navigation strip and its floating form. */
struct NavDockState
{
    juce::Rectangle<float> popupBounds{100.0f, 100.0f, 360.0f, 240.0f};
    int hoverButton = 0; // -1 left arrow, 1 right arrow
};

/** The LFO controls the pointer works on. */
struct LfoEditState
{
    /** The edited LFO (-1 none): its curve points, speed panel and buttons take the presses. */
    int lfoEditNoteId = -1, lfoEditIndex = -1;
    /** The LFO the last press on an LFO picked (-1 none): its handle and line come first. */
    int activeLfoNoteId = -1, activeLfoIndex = -1;
    int grabbedNoteId = -1, grabbedIndex = -1, grabMode = 0; // 0 pressed, 1 depth, 2 cycles
    int speedPanelNoteId = -1, speedPanelIndex = -1;
    int hoveredDepthHandleNoteId = -1, hoveredRateHandleNoteId = -1;
    int draggedDepthPointIndex = -1, depthPointDragPart = 0, draggedSpeedPointIndex = -1;
    int hoveredGenesisBracket = -1;
    bool chopDialogOpen = false;
    /** The LFO Generator's preview of the base curve of the note it edits. */
    std::vector<PitchPoint> generatorBaseCurve;
    /** The span the LFO Generator edits: the note's points as they were when it opened, the
        anchors' indices in them (-1 none), the span's times (0..1) and the interior point being
        dragged (-1 none). */
    std::vector<PitchPoint> generatorCapturedPoints;
    int generatorFirstIndex = -1, generatorLastIndex = -1, generatorDraggedIndex = -1;
    double generatorSpanStart = 0.0, generatorSpanEnd = 0.0;

    /** The selected LFO as note id and index: while an edit is open, the edited one (an edit is
        made on the LFO it selects), else the picked one; (-1, -1) when none. Any thread. */
    std::pair<int, int> selected () const noexcept
    {
        return lfoEditNoteId >= 0 ? std::pair<int, int> (lfoEditNoteId, lfoEditIndex)
                                  : std::pair<int, int> (activeLfoNoteId, activeLfoIndex);
    }
};

/** The short-lived marks of editing gestures over the notes. */
struct GestureMarks
{
    bool razorActive = false;
    juce::Point<float> razorStart, razorEnd;
    std::vector<AutomationPoint> cameraPath;
    int cameraHoverIndex = -1, cameraDragIndex = -1;
    bool marqueeActive = false, marqueeSelectsPoints = false;
    juce::Point<float> marqueeStart, marqueeEnd;
    bool pointGroupSelected = false, pencilBoxSelected = false;
    bool freeTransformActive = false;
    bool repeatSpanVisible = false;
    float pointSize = 10.0f;
    /** Pitch-point labels: which points are being dragged. */
    bool pitchPointDragActive = false, segmentDragActive = false, noteMoveActive = false;
    int pitchPointDragIndex = -1, segmentStartIndex = -1, segmentEndIndex = -1, movedNoteId = -1;
    int pointSelectHoldNoteId = -1;
    /** The drag audition: the beat heard and the notes sounding there. */
    double dragAuditionBeat = -1.0;
    std::vector<int> dragAuditionNoteIds, dragAuditionNoteNumbers;
    juce::Rectangle<float> stampPanelBounds, brushPanelBounds;
    /** The LFO and Chop buttons beside the selected pitch points where they were last painted;
        empty while not shown. */
    juce::Rectangle<float> pointLfoButton, pointChopButton;
    /** The note whose end handle is hovered, or whose end is being dragged (-1 none). */
    int endHandleHotNoteId = -1;
};

/** The tool buttons' line art, one path per tool on a 24-unit grid, and its colour. */
struct ToolIconArt
{
    std::array<juce::Path, 8> paths;
    juce::Colour colour{0xffdbe4f0};
    /** The quick action bar's gear, on the same grid. */
    juce::Path gearIcon;
    /** The chain link of smart-linked notes, on the same grid. */
    juce::Path linkIcon;
    /** The LFO speed panel's padlocks, closed and open, on the same grid. */
    juce::Path lockClosedIcon, lockOpenIcon;
    float playbackHeaderRight = 0.0f; // the playback header's right edge, which the buttons keep clear of
};

/** The runner figure. */
struct RunnerState
{
    bool enabled = false;
    double tempoBpm = 120.0;
};

/** The quick action bar's open and hovered parts (the pointer keeps them). */
struct QuickBarState
{
    bool collapsed = false;
    int hoveredButton = -1;
    float opacity = 0.5f;
    bool chevronHovered = false;
    bool extensionsButtonShown = false, extensionsChecked = false;
    int flipMode = 0;
    bool flipPairOpen = false, flipPairClosePending = false;
    double flipPairPendingSince = 0.0;
    bool gearFlyoutOpen = false, gearFlyoutClosePending = false;
    double gearFlyoutPendingSince = 0.0;
    int gearFlyoutButton = -1;
    bool expressionPanelActive = false, extensionPanelOpen = false;
    float helpBarTop = -1.0f; // the help bar's top edge while it shows
};

/** The in-canvas panels and modals whose open state the chrome around them reads. */
struct PanelFlags
{
    bool helpBarOpen = false, designPanelOpen = false, preferencesOpen = false, cameraSettingsOpen = false,
         shortcutsOverlayOpen = false, exportModalOpen = false, linkPanelOpen = false;
    bool exportButtonPressed = false, exportButtonHover = false;
    float expressionPanelRight = 0.0f;
    /** The help bar: its tab, rows (built from the shortcut bindings, empty after the last),
        hovered header button (1 ASK THE DOCS, 2 ALL SHORTCUTS), the renderer row and the two
        switches it shows. */
    int helpBarTab = 0, helpHoverButton = 0;
    float helpBarScale = 1.0f; // the interface scale, read at every paint
    std::array<juce::String, 9> helpRows;
    bool helpRendererRowOpen = false, showQuickStartOnOpen = false, softwareRenderer = false;
};

/** The mode pills' modes. */
struct ModeState
{
    bool timeSnapOn = true, pitchSnapOn = true;
    bool tuningEnabled = false, tuningLoaded = false;
    juce::String tuningName;
    bool scaleLockOn = false;
    bool altDown = false, ctrlDown = false; // the modifier keys when the frame started
};

/** What the keys column lights besides the notes at the playhead. */
struct KeysState
{
    int keyboardAuditionNote = -1, dragPreviewNote = -1;
    bool computerKeyboardMode = false;
    std::set<int> computerKeyboardHeld;
    std::vector<int> chordPreviewNotes, auditionNotes;
    std::array<juce::uint64, 2> heldInputNotes{};
    HeldInputPitches heldInputPitches;
    /** The keys the built-in instrument plays, as heldInputNotes. */
    std::array<juce::uint64, 2> instrumentKeys{};
    /** Per note number, the degree text a root-dependent tuning gives the row (empty: none), and
        the tuning's root while it is active (-1: no tuning mode). */
    std::array<juce::String, 128> degreeTexts;
    int tuningRoot = -1;
    /** Per note number, the user's row colour (0: none). */
    std::array<juce::uint32, 128> rowColours{};
    float voiceDetectedPitch = -1.0f, voiceOutputPitch = -1.0f;
};

/** What the pipeline draws itself between its stages: the game controller's marks, the scan
    boxes, the pointer guides, the press-and-hold ring and the file drop. */
struct OverlayState
{
    bool gamepadActive = false, gamepadCursorShown = false;
    double gamepadBeat = 0.0, gamepadLength = 1.0;
    int gamepadNote = 60;
    float gamepadPulse = 0.0f; // 0..1, one pulse
    int gamepadDpadMode = 0;   // 1 length, 2 move
    bool gamepadBoxSelect = false;
    double gamepadBoxAnchorBeat = 0.0, gamepadBoxAnchorNote = 60.0;

    bool scanAnalysing = false, scanOutOfMemory = false;
    float scanProgress = 0.0f;

    bool guidesVisible = false;
    float guideX = 0.0f, guideY = 0.0f;

    bool pointSelectHoldArmed = false;
    int pointSelectHoldNoteId = -1;
    juce::uint32 pointSelectHoldStartMs = 0;
    float pointSelectHoldX = 0.0f, pointSelectHoldY = 0.0f;

    bool fileDragOver = false, dropPreviewReady = false;
    std::vector<NoteData> dropPreviewNotes;
    double dropPreviewBeat = 0.0;
    int dropPreviewTranspose = 0, dropMouseX = 0, dropMouseY = 0;
};

/** A row of the shortcuts overlay's list: the key text, what it does, its tab (1..7). */
struct ShortcutRow
{
    juce::String key, action;
    int category = 1;
};

/** A rebindable action of the customize view, with its keys as text ("" for none). */
struct ShortcutKeyRow
{
    int id = 0;
    juce::String key, altKey, name, category;
    bool isDefault = true;
};

/** A mouse modifier of the customize view. */
struct ShortcutModifierRow
{
    juce::String modifierName, name, hint, conflictWith;
    bool isDefault = true, conflict = false;
};

/** The shortcuts overlay: its list and its customize view, as the key handlers leave them. */
struct ShortcutsOverlayState
{
    juce::String search;
    int category = 0; // 0 all, 1..7 one tab
    float scroll = 0.0f;
    bool customize = false;
    int customizeTab = 0; // 0 keys, 1 modifiers
    bool rebindActive = false, rebindSecond = false;
    int rebindAction = -1;
    bool thumbDragging = false; // the list's scroll thumb is held
    bool thumbHovered = false;  // ... or under the pointer
    juce::String status;
    std::vector<ShortcutRow> rows;
    std::vector<ShortcutKeyRow> keyRows;
    std::vector<ShortcutModifierRow> modifierRows;
};

/** The roll's two floating explanations as their owners left them: the header tip (heading,
    body, optional second paragraph, pointing at its anchor or placed explicitly) and the hover tip
    near the pointer. Each shows from its time on the high-resolution clock (ms). */
struct TipState
{
    juce::String heading, body, note;
    juce::Rectangle<float> anchor;
    float explicitX = 0.0f, explicitY = 0.0f, explicitWidth = 0.0f, explicitHeight = 0.0f;
    double showAt = 0.0;

    juce::String hoverText, hoverDetail;
    bool hoverWarning = false;
    juce::Point<float> hoverAnchor;
    double hoverShowAt = 0.0;
};

/** The chrome of the dialogs group: corner buttons, banners and chips. */
struct ChromeState
{
    bool hostBypassed = false;
    bool computerKeyboardMode = false;
    bool recordArmed = false, recArmPanelOpen = false;
    int playbackOffsetMs = 0;
    int otherInstances = 0;
    bool synthSwapOpen = false, synthSwapRestore = false;
    juce::String synthSwapTargetName;
    juce::uint32 helpBarFadeStartMs = 0;
    bool helpBarFadeStarted = false;
};

} // namespace quirkstave
