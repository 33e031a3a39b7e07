#pragma once

#include "gui/roll/pointer/RollPointerContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace quirkstave
{

class RollClicks;
class RollGamepad;
class RollTick;
struct RollToolState;
class ShortcutEditorClicks;

/** The User Preferences modal's presses. Its painter fills `layout` on every paint (a rectangle
    per row or button, empty when not on the current tab); each hit writes its setting through the
    settings' setters (saved at once) or runs what the editor handed over. Message thread. */
class PreferencesClicks
{
public:
    PreferencesClicks (const RollPointerContext& c, RollClicks& clicks_, RollGamepad& gamepad_,
                       ShortcutEditorClicks& shortcutEditor_, RollTick& tick_, RollToolState& toolState_) noexcept
        : ctx (c), clicks (clicks_), gamepad (gamepad_), shortcutEditor (shortcutEditor_), tick (tick_),
          toolState (toolState_)
    {
    }

    enum Slider
    {
        trackpadScroll,
        wheelSpeed,
        middleDragZoom,
        metronomeVolume,
        numSliders
    };
    enum Toggle
    {
        autoExpandTimeline,
        hideGhostsDuringPlayback,
        stoppedPlayheadLine,
        chordReadout,
        lfoPullUpRail,
        deleteAnimation,
        playbackStartLine,
        statusHints,
        headerWaveform,
        noteStrikeAnimation,
        navigationBar,
        freeTransformShortcut,
        holdEraseHover,
        gameController,
        viewBeforeBarOne,
        compatibilityRenderer,
        usageData,
        previewOnDraw,
        previewOnMove,
        previewOnPoints,
        previewOnArrows,
        previewOnPianoKeys,
        autosave,
        numToggles
    };
    enum Choice
    {
        duringPlayback,
        loudness,
        movingANote,
        toMidiOut,
        metronomeSound,
        transposeFollow,
        pitchLabels,
        smoothPlayhead,
        autosaveEvery,
        autosaveKeep,
        autosaveWhere,
        numChoices
    };
    enum Folder
    {
        documents,
        sketches,
        templates,
        recordings,
        renders,
        extensions,
        settingsFolder,
        autosaves,
        numFolders
    };

    /** What the painter leaves: the frame, the content viewport, the close box, the scroll bar
        and every row's rectangle. */
    struct Layout
    {
        juce::Rectangle<float> frame, viewport, closeBox, scrollTrack, scrollThumb;
        float maxScroll = 0.0f;
        std::array<juce::Rectangle<float>, 7> tabs;
        std::array<juce::Rectangle<float>, 2> rightClickNotes, rightClickPoints; // MENU, QUICK DELETE
        std::array<juce::Rectangle<float>, 6> uiScalePills;
        std::array<int, 6> uiScalePercents{75, 100, 125, 150, 175, 200};
        std::array<juce::Rectangle<float>, numSliders> sliders;      // the tracks' hit areas
        std::array<juce::Rectangle<float>, numSliders> sliderValues; // where the knob's centre travels
        std::array<juce::Rectangle<float>, numToggles> toggles;
        std::array<std::vector<juce::Rectangle<float>>, numChoices> choices; // one per option
        juce::Rectangle<float> bitwigPerNote, viewAllShortcuts, editKeys, fullscreen, privacyLink, moveThemIn;
        std::array<juce::Rectangle<float>, numFolders> folders;
        struct OldFolderRow
        {
            juce::Rectangle<float> area;
            juce::File folder;
        };
        std::vector<OldFolderRow> oldFolders; // at most three
    };
    Layout layout;

    int tab = 0; // the settings' prefsTab2 mirrors it
    float scroll = 0.0f, thumbGrab = 0.0f;
    bool thumbDragging = false;
    int heldSlider = -1;
    /** When "Move them in" was first pressed (ms counter), 0 when not waiting for the second. */
    juce::uint32 moveConfirmMs = 0;

    /** The old-layout folders that still hold files, as the last listing found them. */
    struct OldFolderEntry
    {
        juce::File folder;
        int fileCount = 0;
    };
    std::vector<OldFolderEntry> oldFolderEntries;
    /** When the FILES tab was last painted (hi-res ms), 0 to list again at the next paint. */
    double filesTabPaintedAt = 0.0;
    /** Set while a listing runs on a worker. */
    bool listingOldFolders = false;

    /** What the preferences reach outside the roll, set by the editor; an empty function is
        skipped (the processor's rows do nothing without a processor). */
    struct Outside
    {
        std::function<void (float)> metronomeVolume;
        std::function<void (int)> metronomeSound, previewsToMidiOut;
        std::function<void (bool)> gamepadEnabled, rendererChanged;
        std::function<void ()> usagePing, headerLayoutChanged, uiScaleChanged;
        /** The processor's per-note mode, and the call that applies a new one (true when the
            output mode changed with it). */
        std::function<bool ()> bitwigPerNoteMode;
        std::function<bool (bool)> applyBitwigPerNote;
        /** Opens a folder or a web page for the user; tests record instead. */
        std::function<void (const juce::String&)> reveal;
        /** The processor's metronome sound and volume and the notes sent with per-note
            expressions; empty without a processor. */
        std::function<int ()> metronomeSoundValue, perNoteNotesSent;
        std::function<float ()> metronomeVolumeValue;
        /** The version line's format name ("VST3", "Standalone", ...; empty without a processor)
            and the MIDI-effect edition. */
        juce::String formatName;
        bool midiEffectEdition = false;
    };
    Outside outside;

    bool isOpen () const noexcept;
    void open ();
    void close ();
    /** Takes every press while the modal is open (true). */
    bool press (juce::Point<float> p);
    /** Carries a held slider or the scroll thumb to the pointer; false when neither is held. */
    bool drag (juce::Point<float> p);
    void release ();

    /** Applies a UI scale chosen by the user (the help bar's pills too); the scale in effect
        changes nothing. */
    void applyUiScale (int percent);

    /** The value a slider takes at a fraction of its track. */
    static float sliderValue (int slider, float fraction);
    /** Where a slider's knob sits (0..1) for a value. */
    static float sliderPosition (int slider, float value);

    /** Paints the open modal over the roll and refreshes `layout`; closed, it leaves the layout
        empty. */
    void paint (juce::Graphics& g);
    /** Lays out the current tab's rows from top in a column (x, width), storing each control's
        rectangle, and returns the content height; measuring paints nothing visible. */
    float drawPreferenceRows (juce::Graphics& g, float x, float width, float top, bool measureOnly);
    /** The pointer moved over the open modal without a button: a held slider follows, the cursor
        shows what would act, hovers repaint. False when the modal is closed. */
    bool hover (juce::Point<float> p);

    /** Lists the old-layout folders on a worker; the result replaces oldFolderEntries and
        repaints. */
    void listOldFoldersSoon ();

    static constexpr const char* privacyPage = "https://corvantis.com/quirkstave/privacy";

private:
    const RollPointerContext ctx;
    // The other controllers it calls.
    RollClicks& clicks;
    RollGamepad& gamepad;
    ShortcutEditorClicks& shortcutEditor;
    RollTick& tick;
    RollToolState& toolState;

    bool hit (juce::Rectangle<float> r, juce::Point<float> p) const;
    void setPreferenceSliderValue (int slider, float fraction);
    void flip (int toggle);
    void choose (int choice, int option);
    void pressBitwig ();
    void openShortcuts (bool editing);
    void revealFolder (const juce::File& folder);
    void moveOldFolders ();

    JUCE_DECLARE_NON_COPYABLE (PreferencesClicks)
};

} // namespace quirkstave
