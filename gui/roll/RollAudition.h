#pragma once

#include "model/NoteData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

class RollTick;
class RollViewCalls;
struct RollPointerContext;

/** A pattern held for placing: what it plays when auditioned. */
struct HeldPreviewPattern
{
    juce::String caption;
    std::vector<NoteData> notes;
    double length = 0.0; // handed to the preview player
};

/** The held pattern's audition, restarted when it moves or is transposed and stopped a moment
    after it was let go, and the paint probe's report. Message thread. */
class RollAudition
{
public:
    RollAudition (const RollPointerContext& c, RollTick& t, RollViewCalls& vc) noexcept
        : ctx (c), tick (t), viewCalls (vc)
    {
    }

    std::shared_ptr<HeldPreviewPattern> heldPreview;
    double heldPreviewBeat = 0.0;
    int heldPreviewShift = 0;     // -48..48, the arrow keys' transposition
    int heldPreviewSemitones = 0; // what the audition transposes by: the shift
    double heldReleaseTime = 0.0; // ms; 0 while no clearing is pending
    juce::String heldPreviewCaption, rememberedPreviewCaption;
    /** Where the trace lines go (the editor points it at the plug-in load log); empty drops them. */
    std::function<void (const juce::String&)> trace;

    /** Plays the held pattern again from its beat, transposed, when a preview plays now. */
    void restartAudition ();
    /** A pattern is held and the roll's preview plays it now. */
    bool heldAuditionPlaying () const;
    /** Stops the held pattern's audition; the pattern stays held. */
    void stopHeldAudition ();
    /** The held pattern was let go: its audition and ghost last until the tick clears them. */
    void releaseHeldPreview ();
    /** On every tick: 450 ms after the release, stops the preview and lets the pattern go once. */
    void clearHeldPreviewAfterNull ();

    /** The paint probe's report for a point of the roll: the paint stages that touched the pixel,
        the components over the point in paint order, and the composite pixel. */
    juce::String buildPaintProbeReport (juce::Point<int> p);

private:
    const RollPointerContext& ctx;
    RollTick& tick;
    RollViewCalls& viewCalls;
    void log (const juce::String& line) const
    {
        if (trace)
            trace (line);
    }
};

} // namespace quirkstave
