#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

class RollPass;

/** What Free Transform asks of the roll beyond its narrow context: its overlay's place in the
    painter, the tool windows it waits for and tells, the pitch caches of a rewritten note, the
    tools' cursors, the view pan of a middle press, the roll's own apply, re-apply and slice
    removal steps that keys and panel buttons start, and the roll's projection between beats and
    pitches and the screen. Each forwards to the roll. Message thread. */
class FreeTransformCalls
{
public:
    virtual ~FreeTransformCalls () = default;

    /** The overlay is painted in Free Transform's slot, and the tool windows' undo keys step the
        mesh through the roll while it runs. */
    virtual void attach (RollPass& overlay) = 0;
    /** True (with a notice) while the Expression panel is open, which the tool waits for. */
    virtual bool blockIfExpressionOpen (const juce::String& tool) = 0;
    virtual bool lfoGeneratorShowing () const = 0;
    /** The tool holds moved notes not yet applied. */
    virtual void setTransformPending (bool pending) = 0;
    /** A rewritten note's pitch caches follow its new curve. */
    virtual void refreshNoteAfterEdit (int id) = 0;
    /** The roll's cursor of a tool (RollIconArt's numbering). */
    virtual juce::MouseCursor toolCursor (int tool) const = 0;
    /** A press that pans the view as it does off the mesh. */
    virtual void startViewPan (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount) = 0;
    /** The roll's Free Transform steps a key or a panel button starts: apply, write the notes again
        after a mode change, and remove the slices through a node or lines (true when some went). */
    virtual void applyFreeTransform () = 0;
    virtual void reapplyFreeTransform () = 0;
    virtual bool removeSlicesAt (int column, int row, int verticalLine, int horizontalLine) = 0;
    /** The roll's projection between (beat, pitch) and the screen: a row's pitch at its middle. */
    virtual juce::Point<float> beatPitchToScreen (double beat, double pitch) const = 0;
    virtual juce::Point<double> screenToBeatPitch (juce::Point<float> p) const = 0;
};

} // namespace quirkstave
