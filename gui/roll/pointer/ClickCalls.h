#pragma once

#include "gui/paint/ToolBarLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <set>
#include <vector>

namespace quirkstave
{

enum class BoxPress;

/** The roll's own entry points the click chain calls that are neither edits nor another
    controller's: the press stages the roll keeps itself (the Scan dialog and panel, the playback
    box, the scan trace, the razor, a running Free Transform, the navigator), the tool switch, the
    tunings, chords and row colours the made notes take, the note under the pointer and the delete
    pops. Each forwards to the roll. Message thread. */
class ClickCalls
{
public:
    virtual ~ClickCalls () = default;

    /** The open Scan Audio dialog takes every press (true). */
    virtual bool scanDialogPress (juce::Point<float> p) = 0;
    /** A press on the Scan panel (true when taken). */
    virtual bool scanPanelPress (juce::Point<float> p, const juce::ModifierKeys& mods) = 0;
    /** Whether the Scan panel would take this press. */
    virtual bool scanPanelHolds (juce::Point<float> p, const juce::ModifierKeys& mods) = 0;
    /** A press on the active scan layer's grip tab starts moving the layer (true when it did). */
    virtual bool scanGripPress (juce::Point<float> p, const juce::ModifierKeys& mods) = 0;
    /** The cross of the analysing box stops the current layer's running scan (true when taken). */
    virtual bool scanCancelPress (juce::Point<float> p) = 0;
    /** The playback box's own controls, the rest of the open box, or neither. */
    virtual BoxPress playbackBoxPress (juce::Point<float> p) = 0;
    /** The open playback box lies under p and keeps the press from the grid. */
    virtual bool playbackBoxHolds (juce::Point<float> p) const = 0;
    /** A scan trace stroke is under way; a press starts one (true when it did). */
    virtual bool scanTraceActive () = 0;
    virtual bool startScanTrace (juce::Point<float> p, const juce::ModifierKeys& mods) = 0;
    /** Cuts the notes the razor line crosses (mode 1 deletes the left pieces, 2 the right ones);
        the caller holds the undo step. */
    virtual void applyRazorCut (juce::Point<float> from, juce::Point<float> to, int mode) = 0;
    virtual void setTool (int tool, int secondTool) = 0;
    /** The tool icons of the header's tool row, as the paint lays them out. */
    virtual ToolButtonLayout toolIconLayout () const = 0;
    /** Says that notes are placed in Pitch mode only. */
    virtual void showPitchModeNotice () = 0;
    /** 8192 / the host's bend range (48 without a host, at most 96). */
    virtual double pitchBendUnitsPerSemitone () const noexcept = 0;
    /** The nearest pitch of the highlighted scale while Scale Lock is on; the pitch otherwise. */
    virtual int snapPitchToScale (int pitch) const noexcept = 0;
    /** Tuning Snap's retuning of a note whose key moved, of a pitch point at a time, of notes. */
    virtual void retuneForRootChange (int noteId) = 0;
    virtual void retunePointAt (int noteId, double time) = 0;
    virtual void retuneNoteSet (const std::set<int>& ids) = 0;
    /** The Stamp palette's chord build: whether a note is its target, making a note the target,
        the target turned into the chord (true when it was), and the palette's state as a hash. */
    virtual bool hasChordBuildTarget () const = 0;
    virtual void setChordBuildTarget (int noteId) = 0;
    virtual bool turnSelectedNoteIntoChord () = 0;
    virtual std::uint64_t chordPaletteStateHash () const = 0;
    /** Pictures of notes about to be deleted that fade out. */
    virtual void spawnDeletePop (const std::vector<int>& noteIds) = 0;
    /** The running Free Transform and the open navigator take a press first (true when taken). */
    virtual bool freeTransformMouseDown (const juce::MouseEvent& e) = 0;
    virtual bool navigatorMouseDown (const juce::MouseEvent& e) = 0;
    /** Whether the open navigator would take a press at p. */
    virtual bool navigatorHolds (juce::Point<float> p) const = 0;
    /** A new note on a row with its own colour takes that colour. */
    virtual void applyRowColourToNote (int noteId, int noteNumber) = 0;
    /** The note under the point (-1 for none). */
    virtual int noteAt (float x, float y) const = 0;
};

} // namespace quirkstave
