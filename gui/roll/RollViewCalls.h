#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace quirkstave
{

struct GrooveSettings;

/** The roll's entry points for its view, grid and open panels that the controllers of the roll
    call: the groove and grid, the row card, the tooltip, the scan dialog, what blocks a whole
    sketch action, the paint probe, the timeline and scroll, the delete pops, the Expression
    panel's fold, user activity, the playhead's column and its hand-over, the velocity stalks, the
    gamepad menu and the eyedropper's colour. Each forwards to the roll. Message thread. */
class RollViewCalls
{
public:
    virtual ~RollViewCalls () = default;

    /** Makes the groove live: the grid swings with it and the sequence keeps its four values. */
    virtual void setGrooveSettings (const GrooveSettings& groove) = 0;
    /** The row settings card closes on a later turn of the message loop (never inside its own
        callback), then the roll repaints; nothing once the roll is gone. */
    virtual void closeRowCardLater () = 0;
    /** The time grid's step in beats: the dotted level, else 1 / lines per beat, else a bar. */
    virtual double gridStepBeats () const noexcept = 0;
    /** The groove takes the values the model's undo step stored again, the delete pops ending first. */
    virtual void syncGrooveFromModel () = 0;
    /** The roll's tooltip. */
    virtual void setTooltip (const juce::String& text) = 0;
    /** The scan dialog for a dropped audio file. */
    virtual void openScanDialogForFile (const juce::File& file) = 0;
    /** Why an action that changes the whole sketch may not run now; empty when nothing blocks. */
    virtual juce::String modalBlockReason () const = 0;
    /** The paint probe's stages at (x, y) of a paint into a cleared image: the heading and lines. */
    virtual juce::StringArray runPaintProbe (int x, int y) = 0;
    /** The timeline length the roll should have now (it also grows the high-water mark). */
    virtual int timelineViewBeats () = 0;
    /** Scrolls by a number of beats within the scroll extent; nothing while the view follows the
        playing transport. */
    virtual void scrollBy (float beats) = 0;
    /** Pictures of the notes about to be deleted (still in the roll's copy) fade out. */
    virtual void spawnDeletePopForIds (const std::set<int>& noteIds) = 0;
    /** The Expression panel's fold toward its open flag starts, measured from now. */
    virtual void startExpressionPanelFold () = 0;
    /** The user acted now: idle work waits for quiet. */
    virtual void markUserActivity () noexcept = 0;
    /** Repaints the playhead's column at the beat it shows. */
    virtual void repaintPlayhead () = 0;
    /** The playhead's strip: the note area's width, from the timeline row to the roll's bottom. */
    virtual juce::Rectangle<float> playheadStripArea () const noexcept = 0;
    /** The playhead hand-over's steps, through the roll: a pending hand-over starts watching its
        occluders, the pending occluders turn opaque and are let go, and the occluders over the
        playhead's column are found again. */
    virtual void startOverlayHandOver () = 0;
    virtual void releasePendingOccluders () = 0;
    virtual void rebuildPlayheadOccluders () = 0;
    /** The note whose velocity stalk lies at x, and whose velocity handle lies at (x, y); -1 for none. */
    virtual int findVelocityStalkAt (float x) const = 0;
    virtual int findVelocityHandleAt (float x, float y) const = 0;
    /** The gamepad's quick menu at the cursor. */
    virtual void showGamepadQuickMenu () = 0;
    /** The eyedropper's colour goes to the skin colour being edited. */
    virtual void applyPickedThemeColour (juce::Colour colour) = 0;
    /** A move beside the open overlays that come late in the hover: the quick bar (and beside
        preferences or camera settings the header) answers it; true when one took it and set the
        roll's cursor. */
    virtual bool hoverBesideOverlays (juce::Point<float> p) = 0;
};

} // namespace quirkstave
