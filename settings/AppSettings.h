#pragma once

#include "settings/UiScale.h"

#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <memory>
#include <set>

namespace quirkstave
{

class ShortcutRegistry;

/** The application-wide settings record: preferences, panel and window state, remembered folders
    and lists, one-time hints and the per-plug-in window entries, stored as one line of JSON in
    "settings.json" and written back whole after each change.

    One record per loaded module (program or plug-in file), created and loaded on first use of
    instance(). Fields are plain values without a lock: after the first use they are changed and
    saved on the message thread only; the audio thread never touches the record. */
class AppSettings
{
public:
    /** A fresh record (defaults, nothing read) bound to a settings file and a shortcut registry. */
    explicit AppSettings (const juce::File& settingsFile, ShortcutRegistry& shortcuts);

    /** The process's record: settingsFilePath() and the process-wide shortcut registry. The first
        call creates, loads and, without a session id, saves it; any thread, concurrent first
        callers wait. */
    static AppSettings& instance ();

    /** The first-use rule on a given file: load, then make a session id and save when it has none. */
    static std::unique_ptr<AppSettings> openAt (const juce::File& settingsFile, ShortcutRegistry& shortcuts);

    /** Fills the record from the file. An unreadable or invalid file leaves the fresh values and is
        kept as "settings.json.bak-" + date beside it at the next save. */
    void load ();

    /** Writes the record under the file's lock, merged with what the file holds now: the fields
        this record changed since it was read (or last saved) are its own, every other field keeps
        what another instance may have saved meanwhile. False, with the reason in lastSaveError(),
        when it could not be written; the file on disk then keeps its previous contents. Message
        thread. */
    bool save ();

    /** The single-line JSON text that save writes. */
    juce::String toJsonText () const;

    juce::File getSettingsFile () const { return settingsFile; }
    juce::String lastSaveError () const { return saveError; }
    ShortcutRegistry& shortcutRegistry () const { return shortcuts; }

    //==============================================================================================
    // Setters: store with the key's load rule, then save. Message thread.
    void set (bool AppSettings::*field, bool value);
    void set (int AppSettings::*field, int value);
    void set (float AppSettings::*field, float value, bool saveNow = true);
    void set (double AppSettings::*field, double value);
    void set (juce::String AppSettings::*field, const juce::String& value);

    void setPianoKeyUserWidth (int width);       // 0 or 28..240
    void setRightClickMode (int mode);           // 0..1
    void setGridSubPct (int level, float value); // level 0..4
    void setGridAppear (int level, float value);
    void setBrushColour (juce::uint32 argb); // also moves it to the front of the recent colours
    void setGridOpacity (float value, const juce::String& themeName); // also stored for the theme
    void resetGrid ();
    void setLastSketchDirectory (const juce::String& path);
    /** Stores the folder of a file (or the folder itself) the import and export choosers open in,
        then saves. Message thread. */
    void setLastBrowseDirectory (const juce::File& fileOrFolder);
    /** Puts a path at the front of recentSketches (an equal entry moves there, exact case), keeps
        at most maxRecentSketches and saves; an empty path changes nothing. Message thread. */
    void addRecentSketch (const juce::String& path);
    static constexpr int maxRecentSketches = 8;
    bool isUsageTelemetryEnabled () const { return usageTelemetryEnabled; }

    //==============================================================================================
    // UI scale and per-plug-in window entries.

    /** The effective UI scale in percent, 75..200 (settings/UiScale.h holds the ranges). Message thread. */
    int uiScalePercent () const;

    /** Stores a scale chosen by the user, held to 75..200 (in uiScalePlugin inside a plug-in, else
        uiScale), and saves; false when it equals the current scale and nothing was stored. Message thread. */
    bool setUiScalePercent (int percent);

    /** The UI-scale decision on one line, for the window report. Message thread. */
    juce::String uiScaleReport () const;

    /** The window entry of a hosted plug-in (name trimmed, lower case) inside synthViews, made when
        missing and create is set; nullptr when there is none. Not saved here. Message thread. */
    juce::DynamicObject* pluginWindowEntry (const juce::String& pluginName, bool create);

    /** True when the plug-in's editor opens in a floating window. */
    bool opensPluginDetached (const juce::String& pluginName) const;

    //==============================================================================================
    // Start-up, tips and news
    bool showQuickStartOnOpen = true;
    bool showSynthQuickStart = true;
    bool showModeOnboarding = true;
    bool showWhatsNewOnStartup = true;
    juce::String lastSeenWhatsNewVersion;
    juce::StringArray seenNewsIds;
    juce::String mpeTipsShown;
    bool pillCalloutDismissed = false;
    bool shiftScaleHintDismissed2 = false;
    bool warpHintDismissed = false;
    bool viewTipArmed = false;
    bool viewTipDismissed = false;
    bool bitwigTipShown = false;
    bool showStatusHints = true;
    bool showLfoGenesis = true;

    // Display and rendering
    int uiScale = 100;
    bool uiScaleChosen = false;
    int uiScalePlugin = -1;
    bool useSoftwareRenderer = false;
    int settingsSchemaVersion = 0;
    int macFastRedraw = -1;
    int nativePlayback = -1;
    bool noteSpriteCache = true;
    bool loopDimPrepaint = true;
    bool realisticPianoKeys = true;
    int pianoKeyUserWidth = 0;
    int noteShading = 0;
    int bentNoteShading = 0;
    float noteShadingDepth = 1.0f;
    int bentGradient = 0;
    bool barGroupShading = false;
    bool pitchLabelsCents = true;
    bool showPitchPoints = true;
    bool showStopLine3 = true;
    bool showStartLine = false;
    bool showChordReadout = true;
    bool deleteAnimation = true;
    bool noteStrikeAnim = false;
    bool hideGhostsDuringPlayback = false;
    bool viewBeforeBarOne = true;
    bool navBarVisible = true;
    float scaleWashBrightness = 1.0f;
    int keyAnalysisBars = 4;
    int keyboardLayout = 0;

    // Grid
    int autoGridDensity = 1;
    float gridDetail = 1.0f;
    float gridBeatPct = 0.65f;
    float gridRowPct = 0.125f;
    std::array<float, 5> gridSubPct{0.39f, 0.37f, 0.27f, 0.22f, 0.17f};
    std::array<float, 5> gridAppear{56.0f, 130.0f, 220.0f, 500.0f, 1100.0f};
    float gridOpacity = 0.65f;
    std::map<juce::String, float> themeGridOpacity;
    std::map<juce::String, float> themeGridTone;

    // Playhead picture
    juce::String playheadImageFile;
    float playheadImageSize = 28.0f;
    float playheadImageAnchorX = 0.5f;
    float playheadImageAnchorY = 0.0f;
    bool playheadImageTint = true;

    // Navigation and input
    float mouseWheelSpeed = 1.0f;
    float trackpadScrollSpeed = 4.0f;
    float middleDragZoomSpeed = 1.0f;
    double followOffset = 0.0;
    float cameraFollowSmoothing = 0.5f;
    bool cameraRightClickFollow = true;
    int transposeFollow = 1;
    int rightClickMode = 0;
    int rightClickPointsMode = 1;
    bool holdEraseHover = false;
    bool gamepadEnabled = false;
    bool freeTransformShortcut = true;
    bool freeTransformSnapX2 = true;
    bool freeTransformSnapY2 = true;
    bool autoExpandTimeline = false;
    bool timeSnapping = true;
    bool pitchSnapping = true;
    bool resizeStretchCurves = false;

    // Previews and audition
    bool previewOnDraw = true;
    bool previewOnMove = true;
    bool previewOnPoints = true;
    bool previewOnArrows = true;
    bool previewOnPianoKeys = true;
    bool previewNoteVelocity = false;
    bool previewMoveReplay = false;
    int previewsToMidiOut = 0;
    bool auditionWhilePlaying = true;
    bool rulerSound = true;
    juce::String stampAuditionKey;

    // Header oscilloscope
    bool headerScopeShown = true;
    int headerScopeRangeMs = 60;
    int headerScopeGain = 0;
    int headerScopeStyle = 0;
    bool headerScopeVolumeColour = false;
    bool headerScopeLock = true;
    int headerScopeLockNote = 0;
    int headerScopeCycles = 0;

    // Recording and voice
    bool recordCountIn = true;
    int recordOffsetMs = 0;
    int recordSimplifyMode = 0;
    float recordSimplifyStrength = 1.0f;
    float recordSimplifyStrengthExpr = 0.75f;
    bool recordDefaultsV2 = false;
    bool recordCaptureLFOs = true;
    bool mpeHighSampleRecording = false;
    bool voicePolishPass = true;
    bool midiInputsChosen = false;
    bool preserveFineTuning = false;

    // MIDI output and export
    int pitchBendRange = 48;
    bool clapNoteExpressions = false;
    int jiRootSource = 0;
    int exportMidiFormat = -1;
    int exportMidiRange = 0;
    int exportBendRange = 48;
    bool exportIncludePressure = true;
    bool exportIncludeSlide = true;
    bool exportIncludePan = true;
    bool exportOneTrackPerChannel = false;
    juce::File defaultMidiDirectory;

    // Panels and windows
    int prefsTab2 = 0;
    bool automationPanelOpen = false;
    bool mixerPanelOpen = false;
    int mixerPanelX = -1;
    int mixerPanelY = -1;
    bool playlistOpen = false;
    int playlistHeight = 150;
    bool stampPanelCollapsed = false;
    bool quickBarCollapsed = false;
    int scanPanelSections2 = 33;
    int scanPanelTab = 1;
    bool scanOverlayOnTop = false;
    bool scanGhostNotes = false;
    bool scanAnchorSnap = true;

    // Plug-in hosting
    bool synthOpensDetached = true;
    bool detachedSynthOnTop = true;
    bool synthSpaceLock = false;
    int pluginHostingMode = 0;
    juce::Array<juce::File> customScanPaths;
    std::map<juce::String, int> synthTierOverrides;
    juce::var synthViews{new juce::DynamicObject ()};

    // Tools
    float brushSimplify = 0.3f;
    bool brushSnapStart2 = false;
    juce::uint32 brushColour = 0;
    juce::Array<juce::uint32> brushRecentColours;
    bool lfoMatchSpeed = false;
    int quickDetuneVoices = 3;
    double quickDetuneSpread = 0.5;
    juce::String adjustTimingLast;

    // Files and autosave
    bool autosaveEnabled = true;
    int autosaveIntervalMin = 2;
    int autosaveKeep = 10;
    bool autosaveNextToSketch = false;
    juce::File lastBrowseDirectory;
    juce::File lastSketchDirectory;
    juce::StringArray recentSketches;

    // Identity and privacy
    juce::String sessionId;
    bool usageTelemetryEnabled = false;

    //==============================================================================================
    // Run-time fields, never stored.
    // The interface's scale start-up (settings/UiScale.h) sets these three for each new instance.
    bool pluginContext = false;
    int uiScaleFit = 100;
    int uiScaleDefault = 100;
    bool recordDrainBreadcrumbs = false;
    float cameraShake = 0.0f;
    /** "Record raw and simplified": a fresh take also keeps its untouched copy. Off at every start. */
    bool recordRawAndSimplified = false;

private:
    void readFrom (const juce::DynamicObject& object);
    void loadFields (juce::var& parsed);
    /** The record as save writes it, one property per field. */
    juce::var toJsonObject () const;
    /** Remembers each field's text as the file holds it and as this record holds it: a save
        finds from them which fields this record changed since, and which another instance did. */
    void agreeWithFile (const juce::var& file, const juce::var& record);

    juce::File settingsFile;
    ShortcutRegistry& shortcuts;
    bool backupPending = false; // the file on disk could not be read: keep it before replacing it
    // Each field's JSON text at the last load or save: in the file, and in this record.
    std::map<juce::String, juce::String> fileFields, ownFields;
    // Fields whose value in the file came from another instance: this record's own is older.
    std::set<juce::String> adoptedFields;
    juce::String saveError;

    JUCE_DECLARE_NON_COPYABLE (AppSettings)
};

} // namespace quirkstave
