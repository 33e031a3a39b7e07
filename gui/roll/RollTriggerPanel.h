#pragma once

#include <memory>
#include <utility>

namespace quirkstave
{

class RulerClicks;
struct RollPointerContext;
class MidiTriggerDialog;
class TriggerPopoutWindow;
struct TriggerDialogProcessor;

/** The roll's side of the MIDI trigger setup window: opens it docked over the roll's right-hand
    side, hands it the processor's cues and switches, applies each change it reports, pops it out
    into a desktop window of its own and docks it back, and answers its question for the range of
    the current selection. The window and the desktop window are deleted on the message loop,
    because the requests to delete them come from their own callbacks. Message thread. */
class RollTriggerPanel
{
public:
    RollTriggerPanel (const RollPointerContext& c, RulerClicks& r);
    ~RollTriggerPanel ();

    /** Closes the window when it is open, else opens it docked. */
    void showTriggerList ();
    /** The window's change report: cues, switches and learn cue to the processor, the mode set. */
    void commitTriggerWindow ();
    /** Commits with the learn cleared and a noted key dropped, then removes the window. */
    void closeTriggerWindow ();
    /** Docks a popped-out window back, or pops a docked one out. */
    void toggleTriggerPopout ();
    void popOutTriggerWindow ();
    void dockTriggerWindow ();
    /** The ruler selection, else the selected notes' span, else (-1, -1). */
    std::pair<double, double> triggerRangeForSelection () const;
    /** A cue was added to the processor's list elsewhere (the ruler menu): an open window takes a
        copy of the list with triggers on and the new row selected. */
    void cueAddedElsewhere ();

    MidiTriggerDialog* window () const noexcept { return triggerWindow.get (); }
    TriggerPopoutWindow* popoutWindow () const noexcept { return triggerPopoutWindow.get (); }

private:
    void placeDocked ();

    const RollPointerContext& ctx;
    RulerClicks& ruler;
    std::unique_ptr<TriggerDialogProcessor> link;
    std::unique_ptr<MidiTriggerDialog> triggerWindow;
    std::unique_ptr<TriggerPopoutWindow> triggerPopoutWindow;
};

} // namespace quirkstave
