#pragma once

#include "sketch/SketchDocument.h"

#include <array>
#include <vector>

namespace quirkstave
{

/** One voice of poly trigger playback as the roll draws its playhead: it started at origin (the
    own transport's beats) on the cue at cueBeat, whose region of length beats loops back to
    loopBack beats after its start while held. */
struct CuePlayhead
{
    bool active = false;
    double origin = 0.0, cueBeat = 0.0, length = 0.0, loopBack = 0.0;
    int colour = 0;
};

/** Trigger playback as the roll and its setup window edit it: the cues and their switches, the
    learn of a cue's key, the modulation routes and their sources on the input, and the playheads
    the roll draws. Edits are the message thread's; each function says its thread. */
class RollTriggerHost
{
public:
    virtual ~RollTriggerHost () = default;

    /** A copy of the trigger cues as the message thread edits them. Message thread. */
    virtual std::vector<TriggerCueRecord> triggerCues () const = 0;
    /** Replaces the trigger cues with the roll's edited list and hands them to the audio thread.
        Message thread. */
    virtual void setTriggerCues (const std::vector<TriggerCueRecord>& cues) = 0;
    /** Switches trigger playback on or off. Message thread. */
    virtual void setTriggersEnabled (bool) noexcept {}
    /** The trigger switches as the setup window edits them. Any thread. */
    virtual bool triggersEnabled () const noexcept { return false; }
    virtual bool triggerLoopWhileHeld () const noexcept { return true; }
    virtual void setTriggerLoopWhileHeld (bool) noexcept {}
    virtual bool triggerTieAtLoop () const noexcept { return false; }
    virtual void setTriggerTieAtLoop (bool) noexcept {}
    /** 1 when cues overlap (POLY), else one at a time (MONO). Any thread. */
    virtual int triggerPolyMode () const noexcept { return 1; }
    virtual void setTriggerPolyMode (int) noexcept {}
    /** The cue whose key the next played note becomes, -1 none. The setter changes it between two
        raises of the learn counter, so a key noted under the old cue is dropped. Message thread. */
    virtual int triggerLearnCue () const noexcept { return -1; }
    virtual void setTriggerLearnCue (int) noexcept {}
    /** Forgets a key the audio thread noted that the tick has not applied yet. Message thread. */
    virtual void dropPendingTriggerLearn () noexcept {}
    /** Whether one of the trigger playheads plays the cue. Any thread. */
    virtual bool isTriggerCuePlaying (int) const noexcept { return false; }
    /** The voices of poly trigger playback, each with its playhead inside its cue: false, leaving
        the list alone, outside poly trigger playback. Any thread. */
    virtual bool triggerPlayheads (std::array<CuePlayhead, 8>&) const noexcept { return false; }

    /** The trigger modulation routes as the setup window edits them. Message thread. */
    virtual std::vector<TriggerRouteRecord> triggerRouteRecords () const { return {}; }
    /** Replaces the routes; they reach the audio thread with the next publication of the cues
        (setTriggerCues). Message thread. */
    virtual void setTriggerRouteRecords (const std::vector<TriggerRouteRecord>&) {}
    /** Whether the setup window's MOD MATRIX section is open: kept per instance across windows.
        Message thread. */
    virtual bool modMatrixExpanded () const noexcept { return false; }
    virtual void setModMatrixExpanded (bool) noexcept {}
    /** A trigger route source's live value on the input (sources as the routes number them: 14-bit
        bends, 7-bit for the rest; source 5 reads controller cc); -1 for no source. Any thread. */
    virtual int liveModInput (int /*source*/, int /*cc*/) const noexcept { return -1; }
    /** Route source learn: armed, the next control moved on the input becomes the learned source,
        which the window takes once. Arming forgets an earlier one. Message thread. */
    virtual void setModSourceLearnArmed (bool) noexcept {}
    virtual bool isModSourceLearnArmed () const noexcept { return false; }
    virtual bool takeLearnedModSource (int& /*source*/, int& /*cc*/) noexcept { return false; }
};

} // namespace quirkstave
