#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

class DesignPanel;
class ExportOverlay;
class NoteDesignPanel;
class RollAdjustTiming;
class RollCursors;
class RollDetune;
class RollEditCommands;
class RollExpressionPanel;
class RollExtensions;
class RollGestures;
class RollKeyPanelCalls;
class RollKeyViewCalls;
class RollKeyboardNotes;
class RollLanePanel;
class RollLaunchers;
class RollLfoWindow;
class RollNotices;
class RollPainter;
class RollPerform;
class RollPitchOps;
class RollPlaybackHeader;
class RollPointEditing;
class RollReadouts;
class RollSimplify;
class RollStampPalette;
class RollStates;
class RollTick;
class RollToolWindows;
class StampSound;
struct ChordPaletteState;
struct RollChrome;
struct RollPointerContext;
struct ScanPanelParts;

/** The controllers the keys hand their work to or read. */
struct RollKeyParts
{
    RollAdjustTiming& adjustTiming;
    RollExtensions& extensions;
    RollToolWindows& toolWindows;
    RollDetune& detuneTool;
    RollStampPalette& stampPalette;
    NoteDesignPanel& noteDesignPanel;
    DesignPanel& designPanel;
    ExportOverlay& exportOverlay;
    RollPointEditing& pointEditing;
    RollLfoWindow& lfoWindow;
    RollLaunchers& launchers;
    RollExpressionPanel& expression;
    RollKeyboardNotes& keyboardNotes;
    RollEditCommands& editCommands;
    RollSimplify& simplify;
    RollLanePanel& lanePanel;
    RollPainter& painter;
    RollPitchOps& pitchOps;
    RollGestures& gestures;
    ScanPanelParts& scanPanelParts;
    RollPerform& perform;
    RollChrome& chrome;
    RollStates& states;
    StampSound& stampSound;
    ChordPaletteState& chordPaletteState;
    RollTick& tick;
    RollNotices& notices;
    RollPlaybackHeader& playbackHeader;
    RollReadouts& readouts;
    RollCursors& cursors;
};

/** The roll's keyboard: one chain of claimants for every key press (open panels and name fields
    first, then Escape and Enter of panels and tool windows, the computer-keyboard notes, the Ctrl
    commands and the shortcut registry's actions), Space and its count-in, hold-to-erase, and
    what key releases, focus loss and hiding end. Message thread. */
class RollKeys : private juce::Timer
{
public:
    /** All are held: the keys are made before the context and most of the parts. */
    RollKeys (RollPointerContext& context, RollKeyParts p, RollKeyPanelCalls& pc, RollKeyViewCalls& vc) noexcept
        : ctx (context), parts (p), panelCalls (pc), viewCalls (vc)
    {
    }
    ~RollKeys () override { stopTimer (); }

    /** True when the key was used (the window then does not see it). */
    bool keyPressed (const juce::KeyPress& key);
    /** A key-up ends hold-to-erase and the keyboard notes of keys no longer down. */
    bool keyStateChanged (bool isKeyDown);
    void modifierKeysChanged (const juce::ModifierKeys& mods);
    /** Previews end; keyboard notes only when the focus left the window. */
    void focusLost (bool focusLeftWindow);
    void visibilityChanged (bool visible);

    /** Space: play or stop from the play start, through a count-in with the Perform tool or
        while recording with count-in on. */
    void space ();
    /** The transport buttons' play and stop: Space without the Stamp tool's step. */
    void togglePlayback ();
    /** The loop range's start when the playhead is outside the range, else the playhead. */
    double playStartBeat () const;
    /** One step of a running count-in: a click when one is due, at its end the start (or Space
        handed to the host). The 33 ms timer calls it; tests step it with their clock. */
    void countInTick ();
    /** Stops everything that sounds: the processor's all-notes-off and every preview. */
    void stopAll ();

    void startHoldErase (int keyCode);
    void endHoldErase ();
    /** While erasing: the hold key is still down (else the hold ends). */
    bool isHeldShortcutKeyDown ();
    /** In the note area, outside the Stamp panel and the quick help bar. */
    bool isInNoteArea (juce::Point<float> p) const;

    /** The shortcuts overlay's keys: search, rebinding; every key is used while it shows. */
    bool overlayKey (const juce::KeyPress& key);
    /** Opens or closes the overlay, its search and scroll reset. */
    void toggleShortcutsOverlay ();

    bool holdEraseActive = false, holdEraseUndoPushed = false;
    int holdEraseKey = 0;
    bool countInActive = false, countInForHost = false;
    int countInTicksLeft = 0;
    double countInStartBeat = 0.0, countInBeatMs = 0.0;
    juce::int64 countInNextTickMs = 0;
    juce::int64 lastStampSpaceMs = 0;

    /** The clock (ms) and the physical key state; tests replace them. */
    std::function<juce::int64 ()> msCounter = [] { return (juce::int64) juce::Time::getMillisecondCounter (); };
    std::function<bool (int keyCode)> keyHeld = [] (int keyCode)
    { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };
    /** Hands Space to the host's window (false when nothing was sent); tests replace it. */
    std::function<bool ()> forwardSpaceToHost = [this] { return postSpaceToHost (); };
    /** The tool before the last switch to Pencil. */
    int previousTool = 0;
    /** The Perform tool's wheel target (0 pitch, 1 pressure, 2 slide, 3 pan) and what the wheel
        has gathered towards it. */
    int performWheelTarget = 0;
    float performWheelAccumulated = 0.0f;

private:
    RollPointerContext& ctx;
    RollKeyParts parts;
    RollKeyPanelCalls& panelCalls;
    RollKeyViewCalls& viewCalls;

    bool postSpaceToHost () const;

    void timerCallback () override;
    bool stageA (const juce::KeyPress& key);
    bool nameFields (const juce::KeyPress& key);
    bool escapeAndEnter (const juce::KeyPress& key);
    bool heldNotes (const juce::KeyPress& key);
    bool commands (const juce::KeyPress& key);
    bool toolsAndViews (const juce::KeyPress& key);
    bool arrows (const juce::KeyPress& key);
    bool matches (int action, const juce::KeyPress& key) const;
    bool isCtrlMainKey (int action, const juce::KeyPress& key) const;
    bool anythingSelected () const;
    bool notesSelected () const;
    void playOrStop (bool fromSpace);
    void startCountIn (double beat, bool forHost);
    void setTool (int tool);
};

/** The character a key types, lower-cased: X11 gives a control character while Ctrl is held, and
    then the key code stands for it. Any thread. */
juce::juce_wchar typedCharacter (const juce::KeyPress& key) noexcept;

} // namespace quirkstave
