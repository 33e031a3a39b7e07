#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quirkstave
{
class RollSoundCalls;
struct RollPointerContext;

/** One painted sample: where the playhead was, the pitch under the pointer and the expression level. */
struct PitchPaintSample
{
    double beat = 0.0, pitch = 60.0, exprLevel = 0.0;
};

/** The Perform tool's pitch painting at the playhead: while the transport plays, a press starts a
    stroke that samples the pitch under the pointer at the playhead (sounding it on the preview
    channel); when the playhead jumps back (a loop), the stroke so far becomes a bent note. The
    press asks for a stroke (strokeStartRequest), the roll tick records it, the release ends it.
    Message thread. */
class RollPerform
{
public:
    RollPerform (const RollPointerContext& c, RollSoundCalls& s);

    bool strokeStartRequest = false, strokeActive = false;
    std::vector<PitchPaintSample> stroke;
    /** The expression the stroke carries (0..1) and where it is sent: 1 channel pressure, 2 CC 74,
        3 CC 10, anything else nothing. */
    double expressionValue = 0.0;
    int expressionTarget = 0;

    /** The tick's step: starts a requested stroke, samples it, turns it into a note at a wrap.
        True while a stroke is painted (the tick ends there). */
    bool step ();
    /** The release: the stroke ends without a note. */
    void endStroke () noexcept;
    /** The release of a take: the pointer's pitch at the playhead closes it and what was painted
        becomes a note; then the stroke ends. */
    void finishStroke ();
    /** The pitch under a roll y: the row's note and the offset from its centre; snapped to the
        scale while Scale Lock holds (12 divisions or fewer than 2, Ctrl not held); rounded when
        asked. */
    double pitchAtY (float y, bool rounded) const;
    /** The pitch under a roll y without snapping or rounding: the take's last sample. */
    double rawPitchAtY (float y) const;

    /** Where the pointer is and which keys and buttons are held (replaced by tests). */
    std::function<juce::Point<float> ()> pointer;
    std::function<juce::ModifierKeys ()> modifiers = [] { return juce::ModifierKeys::currentModifiers; };

private:
    const RollPointerContext& ctx;
    RollSoundCalls& soundCalls;
    /** What was painted becomes a note (one undo step); at a release (not at a loop wrap) it also
        carries the expression lane and becomes the selection. */
    void makeNote (bool atRelease);
    void sound (double pitch);
};

} // namespace quirkstave
