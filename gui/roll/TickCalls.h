#pragma once

namespace quirkstave
{

class RollIconArt;

/** The roll's own entry points its tick calls: the struck notes' labels, the MTS-ESP poll, the
    playhead's column, the skin's art and the Pencil's cursor, whether a drag is under way or the
    bottom panel has settled, and the roll's timer. Each forwards to the roll. Message thread. */
class TickCalls
{
public:
    virtual ~TickCalls () = default;

    /** The labels over struck notes follow the notes and the view. */
    virtual void updateStrikeLabels () = 0;
    /** The MTS-ESP master's tuning is loaded again when it moved. */
    virtual void pollMtsTuning () = 0;
    /** Tuning Snap is on and its tuning follows the MTS-ESP master: the tick keeps asking it. */
    virtual bool followsMtsMaster () const = 0;
    /** Repaints a column 10 px wide around x over the note area. */
    virtual void repaintNoteAreaColumn (float x) = 0;
    /** The tool icons and cursors drawn in the skin's colours. */
    virtual RollIconArt& iconArt () noexcept = 0;
    /** Draws the Pencil's cursor again in the skin's note colour. */
    virtual void rebuildPencilCursor () = 0;
    virtual bool isPointerDragActive () const noexcept = 0;
    /** The expression panel's fold has reached its open flag. */
    virtual bool bottomPanelSettled () const noexcept = 0;
    /** The roll's timer, which runs the tick. */
    virtual bool isTimerRunning () const noexcept = 0;
    virtual void startTimer (int intervalMs) = 0;
};

} // namespace quirkstave
