#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

class NoteSequence;
struct NoteData;

/** Where a controller of the roll sends what it changes: the sequence it edits (its changes and
    undo steps), the roll's copies taken again after a change, the gesture under way, and the short
    notices that tell the user. The roll forwards each call to its own entry point. Message thread. */
class RollEditSink
{
public:
    virtual ~RollEditSink () = default;

    /** The sequence shown now (another pattern may be shown later: ask each time). */
    virtual NoteSequence& sequence () noexcept = 0;
    /** The roll's copies of the notes and lanes catch up with the sequence, and it repaints. */
    virtual void syncFromModel () = 0;
    /** Only the CC lanes' copy catches up. */
    virtual void syncLanesFromModel () = 0;
    /** The note in the roll's copy, or null. */
    virtual const NoteData* findCachedNote (int id) const noexcept = 0;
    /** The drag that is under way (a GestureKind), for the cursor and the tick. */
    virtual void setActiveGesture (int kind) = 0;
    virtual void clearActiveGesture () = 0;
    /** The beat on the grid unless bypassed (Alt) or time snapping is off. */
    virtual double snapBeatToGrid (double beat, bool bypass) const noexcept = 0;
    virtual double snapBeatToGridNonNegative (double beat, bool bypass) const noexcept = 0;
    virtual void showToast (const juce::String& text, int milliseconds) = 0;
    virtual void showNotice (const juce::String& title, const juce::String& detail, float hold) = 0;
};

} // namespace quirkstave
