#pragma once

namespace quirkstave
{

/** The roll's parts the tool windows' holder closes, steps or asks while it closes the windows and
    routes undo: the Expression panel, the extension tool panel, Adjust Timing and Detune. Each
    forwards to the roll or the part. Message thread. */
class RollToolWindowCalls
{
public:
    virtual ~RollToolWindowCalls () = default;

    /** The Expression panel is open (it may be hidden). */
    virtual bool expressionPanelOpen () const noexcept = 0;
    /** Its notes go back as they were before it opened, and it closes. */
    virtual void cancelExpressionPanel () = 0;
    virtual bool expressionPanelHasUnappliedChanges () const noexcept = 0;
    /** One step of the Expression panel's own history. */
    virtual void undoRedoExpression (bool redo) = 0;
    /** The extension tool panel closes unapplied. */
    virtual void closeExtensionTool () = 0;
    /** The same through the roll's own entry point, with the extension overlays. */
    virtual void closeExtensionUi () = 0;
    virtual void dismissAdjustTiming () = 0;
    /** Detune is armed on a note; cancelling it brings the note back. */
    virtual bool detuneArmed () const noexcept = 0;
    virtual void cancelDetune () = 0;
    /** The roll's cursor is asked for again while the pointer rests on it. */
    virtual void refreshCursorIfHovered () = 0;
};

} // namespace quirkstave
