/*
 * Drives the undo history of a tool window with a plain int as its state. Changes only mark the
 * history, and commit turns what has gathered since the last commit into one step, unless a mouse
 * button is held.
 */
#include "gui/tools/dialogs/ToolWindowHistory.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct Window
{
    int value = 0;
    bool mouseDown = false;
    ToolWindowHistory<int> history;

    Window ()
    {
        // The callbacks hold this, so a Window must stay where it was built and not be copied.
        history.capture = [this] { return value; };
        history.restore = [this] (const int& v)
        {
            value = v;
            history.markChanged (); // a window's refresh marks; restoring must not record it
        };
        history.anyMouseButtonDown = [this] { return mouseDown; };
        history.commit (); // the first tick takes the baseline
    }

    void change (int v)
    {
        value = v;
        history.markChanged ();
    }
};
} // namespace

TEST (ToolWindowHistory, DragsAndQuickChangesAreOneStepEach)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Window w;
    w.mouseDown = true;
    for (int i = 1; i <= 20; ++i)
    {
        w.change (i);
        w.history.commit ();
    }
    EXPECT_TRUE (w.history.undoStack.empty ()) << "nothing while the button is held";
    w.mouseDown = false;
    w.history.commit ();
    EXPECT_EQ (w.history.undoStack.size (), 1u);
    w.change (21);
    w.change (22);
    w.change (23);
    w.history.commit ();
    EXPECT_EQ (w.history.undoStack.size (), 2u);

    w.change (30); // not committed yet: undo records it first, then undoes it
    // The pending 30 becomes a step of its own first, so undo lands on 23 and redo can bring 30
    // back.
    ASSERT_TRUE (w.history.undo ());
    EXPECT_EQ (w.value, 23);
    ASSERT_TRUE (w.history.redo ());
    EXPECT_EQ (w.value, 30);
    ASSERT_TRUE (w.history.undo ());
    w.change (40);
    w.history.commit ();
    EXPECT_TRUE (w.history.redoStack.empty ()) << "a new change empties the redo stack";
    EXPECT_FALSE (w.history.pending) << "restore's own mark is not recorded";
}

TEST (ToolWindowHistory, AtMostTwoHundredSteps)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Window w;
    for (int i = 1; i <= 250; ++i)
    {
        w.change (i);
        w.history.commit ();
    }
    int undone = 0;
    while (w.history.undo ())
        ++undone;
    // 250 steps were committed and the oldest 50 dropped, so undoing ends at 250 - 200 = 50 and
    // never reaches the baseline 0.
    EXPECT_EQ (undone, 200);
    EXPECT_EQ (w.value, 50);
    EXPECT_FALSE (w.history.undo ());
}
