#pragma once

namespace quirkstave
{

class RollIconArt;

/** The roll's own entry points the keys use for undo steps, scrolling, the hover tip, the tool
    hint and the cursors' art. Each forwards to the roll. Message thread. */
class RollKeyViewCalls
{
public:
    virtual ~RollKeyViewCalls () = default;

    /** Undo or redo inside a tool window that keeps its own steps; false when none took it. */
    virtual bool undoRedo (bool redo) = 0;
    /** The grid's groove takes the values the undo step stored again. */
    virtual void syncViewAfterUndo () = 0;
    virtual void clearHoverTip () = 0;
    virtual void scrollBy (float beats) = 0;
    /** Up (-1) or down (+1) by a tenth of the visible rows. */
    virtual void scrollRowsByKey (int direction) = 0;
    virtual void updateToolHint () = 0;
    virtual const RollIconArt& iconArt () const noexcept = 0;
};

} // namespace quirkstave
