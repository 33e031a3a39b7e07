#pragma once

#include "gui/paint/RollPass.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quirkstave
{

class RollAudition;
class RollGestures;
class RollPainter;
class RollToolWindows;
class SaveAsPatternPanel;
class StampPalette;
class StampPaletteCalls;
class StampSound;
struct ChordPaletteState;
struct RollPointerContext;
struct RollToolState;
class CustomChordEditor;
struct CustomChord;

/** The Stamp tool's palette over the roll: shown while the Stamp tool is active (its choices kept
    while another tool is), its chord and arpeggio handed to the Stamp's chord building and sound,
    its picked pattern to the pattern placement; the custom chord editor over it, the preview
    switch and the audition key. Message thread. */
class RollStampPalette
{
public:
    /** The controllers the palette hands its choices to and reads. */
    struct Parts
    {
        ChordPaletteState& chords;
        StampSound& sound;
        RollToolWindows& toolWindows;
        RollGestures& gestures;
        RollToolState& toolState;
        SaveAsPatternPanel& saveAsPattern;
        RollAudition& audition;
    };

    /** Puts the ghosts and the palette at their stages of the roll's frame. */
    RollStampPalette (RollPointerContext& context, RollPainter& painter, Parts parts,
                      StampPaletteCalls& calls) noexcept;
    ~RollStampPalette ();

    /** Shows or hides the palette for the current tool and places it; the roll's tick calls it. */
    void sync ();
    StampPalette* get () const noexcept { return palette.get (); }
    CustomChordEditor* editor () const noexcept { return chordEditor.get (); }

    /** The pointer over the roll (or -1, -1 when it left): the Stamp's ghost and audition follow it
        (the play-along's chord only to rows of the note area). Message thread. */
    void pointerMoved (juce::Point<float> position);
    /** The hover's turn for the Stamp: the ghost follows the pointer and the play-along's chord
        its row, clamped to the keys wherever the pointer is. Message thread. */
    void hoverMoved (juce::Point<float> position);
    /** The pointer (hover, drag and release) puts a held pattern's ghost under it inside the note
        area: its beat snapped to the grid (through the groove while one is active) and never below
        0, whole octaves from the row, the keyboard steps dropped. Outside the note area, or with no pattern held, the
       ghost stays as it was. Message thread. */
    void moveHeldPatternGhost (float x, float y);
    /** A press that places the held pattern: the ghost goes there first unless it already stands there. */
    void followPress (juce::Point<float> p);
    /** The held pattern's beat where its ghost stands. */
    double heldPatternBeat () const noexcept { return ghostBeat; }
    /** The layer the Stamp's ghosts are painted on (null before the Stamp tool was first used). */
    juce::Component* ghostLayer () const noexcept { return ghosts.get (); }

    /** The Stamp tool's wheel, over the roll or over the palette's Chords tab: plain the chord,
        Shift the inversion, Ctrl the family; a trackpad's turns gather until they make a step and
        its momentum only repaints. Message thread. */
    void chordWheel (const juce::ModifierKeys& mods, const juce::MouseWheelDetails& wheel);

    // The keys below: each true when taken, only with the Stamp tool and its palette shown; the
    // roll's key chain calls them at their own places. Message thread.
    /** The key chip waiting for a new audition key takes the key. */
    bool captureKey (const juce::KeyPress& key);
    /** The custom chord editor holds the keyboard; then the held pattern's transposition. */
    bool handleKey (const juce::KeyPress& key);
    /** Enter writes the chord on the build target, Escape drops the target. */
    bool chordTargetKey (const juce::KeyPress& key);
    /** The audition key plays the chosen chord while it is held. */
    bool auditionKey (const juce::KeyPress& key);
    /** Whether a key is the stored audition key: the same modifiers (mouse buttons aside) and the
        same key code, letters in either case. Message thread. */
    static bool isStampAuditionKey (const juce::KeyPress& key);

    /** Whether the Patterns tab holds a pattern under the pointer (the Stamp tool, the tab shown,
        a pattern picked). */
    bool holdsPattern () const;
    /** The held pattern's transposition from the base note: whole octaves to the row under the
        pointer, plus the keyboard steps (within -48..48) until the pointer moves again. */
    int heldPatternShift () const noexcept { return patternShift; }
    /** What the ghost, the placement and the audition use: a saved pattern carries no
        transposition of its own, so it is the shift. */
    int heldPatternTransposition () const noexcept { return patternShift; }
    /** The pitch the held pattern's lowest note stands on before it is transposed. */
    static constexpr int heldPatternBaseNote = 60;
    /** The pitch the held pattern's offset 0 is placed on. */
    int heldPatternAnchor () const;
    /** Whole octaves from the base note to a row. */
    static int octavesFromRow (int row);
    /** Where offset 0 of a pattern with that lowest offset lands, held over a row, before any steps. */
    static int anchorAtRow (int row, int lowestOffset);
    /** Ctrl+Shift+Up or Down while a pattern is held and nothing is selected: one semitone up or
        down. True when taken. */
    bool handleHeldPatternKey (const juce::KeyPress& key);
    void transposeHeldPattern (int step);
    /** The held pattern's audition, when it plays, again from the ghost's beat and transposition. */
    void restartHeldAudition ();

    /** The custom chord editor on a new chord (-1) or on a custom chord. */
    void openCustomChordEditor (int index);
    /** Removes a custom chord and writes the file. */
    void deleteCustomChord (int index);
    /** Drops the custom chord editor without saving. */
    void closeEditor ();

    /** The audition key from the settings: Shift+Space when none or unreadable. */
    static juce::KeyPress stampAuditionKeyPress ();
    /** A key as the key chip names it ("Shift+Space", "Alt+F5", "Q"). */
    static juce::String stampAuditionKeyText (const juce::KeyPress& key);

private:
    /** Records the pointer for the ghosts; false when it has not moved. */
    bool moveGhosts (juce::Point<float> position);
    // The frame's stages: the components take the pointer and keys, the roll paints them in
    // their place so that later stages (banners, notices, modals) lie over them.
    void paintGhosts (juce::Graphics& g);
    void paintPanel (juce::Graphics& g);

    void takeChord (bool audition = true);
    void takePattern ();
    void saveChord (const CustomChord& chord, int index);
    void previewSwitched ();
    void resetKey ();
    bool captureAuditionKey (const juce::KeyPress& key);
    bool shown () const;
    int heldPatternLowestOffset () const;
    /** The roll's held pattern follows the picked card. */
    void holdPickedPattern ();
    void syncHeldAudition ();
    void letHeldPatternGo ();

    RollPointerContext& ctx;
    Parts parts;
    StampPaletteCalls& calls;
    std::unique_ptr<StampPalette> palette;
    std::unique_ptr<CustomChordEditor> chordEditor;
    std::unique_ptr<juce::Component> ghosts;
    juce::String soundedChord;
    int patternShift = 0;
    double ghostBeat = 0.0;
    int heldIndex = -1;
    RollPainter& painter;
    OwnerPass<RollStampPalette, &RollStampPalette::paintGhosts> ghostsPass{*this};
    OwnerPass<RollStampPalette, &RollStampPalette::paintPanel> panelPass{*this};

    JUCE_DECLARE_NON_COPYABLE (RollStampPalette)
};

} // namespace quirkstave
