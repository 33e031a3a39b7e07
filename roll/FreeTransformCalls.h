#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

class RollPass;

/** What Free Transform asks of the roll beyond its narrow context: its overlay's place in the
    painter, the tool windows it waits for and tells, the pitch caches of a rewritten note, the
    tools' cursors and the view pan of a middle press. Each forwards to the roll. Message thread. */
class FreeTransformCalls
{
public:
    virtual ~FreeTransformCalls () = default;

    /** The overlay is painted in Free Transform's slot, and the tool windows' undo keys step the
        mesh through undoStep while it runs. */
    virtual void attach (RollPass& overlay, std::function<void (bool redo)> undoStep) = 0;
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
};

} // namespace quirkstave
