#pragma once

#include "processor/EditorViewState.h"
#include "tools/timing/Groove.h"

#include <utility>
#include <vector>

namespace quirkstave
{

struct SoundingPitch;

/** The roll's entry points the tool-window launchers end in, so that the roll's own forwards
    stay the one way in: the live groove, the key, the pitch grid's division, the notes outside a
    scale, a note's selected point runs, and the pitches an oscilloscope follows. Each forwards to
    the roll. Message thread. */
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
    virtual int countNotesOutsideScale (int root, int scaleIndex, bool& ofSelection) = 0;
    /** The note's selected curve segments as point runs (first, last), ascending. */
    virtual std::vector<std::pair<int, int>> selectedPointRuns (int noteId) const = 0;
    /** The pitches of the chord the Stamp tool would place now (empty without one). */
    virtual std::vector<double> stampChordPitches () const = 0;
    /** What sounds at the playhead, or the selected notes' pitches while stopped. */
    virtual std::vector<SoundingPitch> soundingPitchesAtPlayhead () const = 0;
};

} // namespace quirkstave
