#pragma once

#include "processor/EditorViewState.h"
#include "tools/timing/Groove.h"

#include <map>
#include <utility>
#include <vector>

namespace quirkstave
{

struct RollViewSettings;
struct SoundingPitch;

/** The roll's entry points and parts the tool-window launchers end in, so that the roll's own
    forwards stay the one way in: the live groove, the key, the pitch grid's division, the notes
    outside a scale, a note's selected point runs, the pitches an oscilloscope follows, the view
    settings, the help bar, the notes refreshed after an edit, the locked CC lane, the Tuning Snap,
    the simplify panels and the computer keyboard's notes. Each forwards to the roll where it has
    an entry point of its own, else to the part. Message thread. */
class RollLauncherCalls
{
public:
    virtual ~RollLauncherCalls () = default;

    /** The groove the roll plays and writes into the pattern. */
    virtual void setGrooveSettings (const GrooveSettings& groove) = 0;
    /** The roll's key and scale highlight. */
    virtual void setScale (const EditorViewState::Scale& scale) = 0;
    /** The pitch grid's divisions of the octave (below 2: the 12-note grid). */
    virtual int snapEdoDivisions () const noexcept = 0;
    /** The notes outside the key of root and scale: the selected ones when any are selected
        (ofSelection then set), else all. */
    virtual int countOutOfScaleNotes (int root, int scaleIndex, bool& ofSelection) = 0;
    /** The note's selected curve segments as point runs (first, last), ascending. */
    virtual std::vector<std::pair<int, int>> selectedPointRuns (int noteId) const = 0;
    /** The pitches of the chord the Stamp tool would place now (empty without one). */
    virtual std::vector<double> stampChordPitches () const = 0;
    /** What sounds at the playhead, or the selected notes' pitches while stopped. */
    virtual std::vector<SoundingPitch> soundingPitchesAtPlayhead () const = 0;

    /** What the roll keeps of the window's view: the join, the key, the groove, the metre. */
    virtual RollViewSettings& viewSettings () noexcept = 0;
    /** A tool window takes the help bar's place. */
    virtual void hideHelpBar () = 0;
    /** The note's copies and readouts catch up after a tool changed it. */
    virtual void refreshNoteAfterEdit (int noteId) = 0;
    /** The CC lane whose points follow note edits, or -1. */
    virtual int lockedCcLane () const noexcept = 0;
    /** Snap to scale (remove false) or Delete (true) for the notes outside the highlighted scale. */
    virtual void snapNotesToScale (bool remove) = 0;
    virtual void updateTuningFollowHint () = 0;
    /** The simplify panels go without Apply or Cancel: their previews stay. */
    virtual void dropSimplifyPanels () = 0;
    /** The roll's cursor is asked for again while the pointer rests on it. */
    virtual void refreshCursorIfHovered () = 0;

    /** The computer keyboard's notes: on, the octave (0..8) and the held keys (key code to note);
        the Keyboard MIDI window reads them where they live. */
    virtual const bool& computerKeyboardMidiOn () const noexcept = 0;
    virtual const int& computerKeyboardOctave () const noexcept = 0;
    virtual const std::map<int, int>& heldKeyboardNotes () const noexcept = 0;
    virtual void setComputerKeyboardMidiOn (bool on) = 0;
    virtual void setComputerKeyboardOctave (int octave) = 0;
    /** Every note the computer keyboard and the keys column hold is released. */
    virtual void releaseAllPreviewNotes () = 0;
};

} // namespace quirkstave
