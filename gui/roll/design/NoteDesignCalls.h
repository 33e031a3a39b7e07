#pragma once

#include "model/CurvePoints.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quirkstave
{

/** The roll's Note Design entry points the card calls back through, so that the roll's own
    forwards stay the one way in: the live preview and its undoing, the working gradient, the
    card's place, the pitch rows' centres, the Range field and the design applied to a note. Each
    forwards to the roll. Message thread. */
class NoteDesignCalls
{
public:
    virtual ~NoteDesignCalls () = default;

    /** Shows the working design on the target and the selected notes. */
    virtual void previewNoteDesign () = 0;
    /** Puts the previewed notes back as they were. */
    virtual void restorePreviewedNoteDesigns () = 0;
    /** The picker's colour given to what the card edits, after a step in its square or hue strip. */
    virtual void applyDesignColour () = 0;
    /** The working design's full gradient stops. */
    virtual std::vector<ColourStop> designGradientStops () const = 0;
    /** Where the card lies in the roll: centred plus the user's offset. */
    virtual juce::Rectangle<int> noteDesignPanelBounds () const noexcept = 0;
    /** The vertical centre of a pitch's row in the roll. */
    virtual float pitchRowCentreY (double pitch) const = 0;
    /** The Range box's in-place field (0 MIN, 1 MAX): opened, then committed or dropped. */
    virtual void openPitchRangeEditor (int which) = 0;
    virtual void commitPitchRangeEditor (int which, bool commit) = 0;
    /** The current note design lands on the note. */
    virtual void applyCurrentDesignToNote (int noteId) = 0;
};

} // namespace quirkstave
