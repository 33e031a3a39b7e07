#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quirkstave
{

/** A tool window's own undo and redo over its settings: marked changes become one step each at most
    every 100 ms, never while a mouse button is held, so a whole drag is one step. Message thread. */
template <typename Snapshot>
class ToolWindowHistory
{
public:
    static constexpr size_t maxSteps = 200;

    std::function<Snapshot ()> capture;
    std::function<void (const Snapshot&)> restore;
    std::vector<Snapshot> undoStack, redoStack;
    Snapshot baseline{};
    bool started = false, pending = false, restoring = false;
    /** Whether a mouse button is down anywhere in the application; tests replace it. */
    std::function<bool ()> anyMouseButtonDown = []
    { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown (); };

    ToolWindowHistory () { commitTimer.startTimer (100); }

    void markChanged () noexcept
    {
        if (! restoring)
            pending = true;
    }

    void commit ()
    {
        if (! capture)
            return;
        if (! started)
        {
            baseline = capture ();
            started = true;
            pending = false;
            return;
        }
        if (! pending || anyMouseButtonDown ())
            return;
        undoStack.push_back (baseline);
        if (undoStack.size () > maxSteps)
            undoStack.erase (undoStack.begin ());
        redoStack.clear ();
        baseline = capture ();
        pending = false;
    }

    /** One undo (from undoStack to redoStack) or redo; true when a snapshot was put back. */
    bool step (std::vector<Snapshot>& from, std::vector<Snapshot>& to)
    {
        commit ();
        if (from.empty () || ! started || ! restore)
            return false;
        to.push_back (baseline);
        baseline = from.back ();
        from.pop_back ();
        restoring = true;
        restore (baseline);
        pending = false;
        restoring = false;
        baseline = capture ();
        return true;
    }

    bool undo () { return step (undoStack, redoStack); }
    bool redo () { return step (redoStack, undoStack); }

private:
    struct CommitTimer : juce::Timer
    {
        explicit CommitTimer (ToolWindowHistory& h) : history (h) {}
        void timerCallback () override { history.commit (); }
        ToolWindowHistory& history;
    } commitTimer{*this};
};

} // namespace quirkstave
