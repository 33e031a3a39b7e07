/*
 * Drives the trigger dialog in a real X window and checks that pointer input ends up in its cues,
 * its routes and the processor. A stub processor stands in for the host and keeps what the dialog
 * sets. Cues and a route are added before the window is shown, and each click position is taken
 * from the dialog's own layout. The test is skipped when the X tools are not ready.
 */
#include "gui/tools/triggers/MidiTriggerDialog.h"

#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Answers the dialog with fixed values, except for the learn slot, poly mode and matrix state,
// which are stored so that a test can read back what the dialog set.
struct Processor : TriggerDialogProcessor
{
    int learn = -1, poly = 1;
    bool open = true;
    std::pair<int, int> timeSignature () const override { return {4, 4}; }
    double loopStartBar () const override { return 1.0; }
    KeySpelling keySpelling () const override { return makeKeySpelling ({}); }
    int triggerLearnSlot () const override { return learn; }
    void setTriggerLearnSlot (int cue) override { learn = cue; }
    std::vector<TriggerCueRecord> triggerCues () const override { return {}; }
    int triggerPolyMode () const override { return poly; }
    void setTriggerPolyMode (int mode) override { poly = mode; }
    bool isCuePlaying (int) const override { return false; }
    std::vector<NoteData> notesCopy () const override { return {}; }
    bool modMatrixExpanded () const override { return open; }
    void setModMatrixExpanded (bool o) override { open = o; }
};
} // namespace

// The window on the desktop, driven by the real X pointer: pills, the key learn, the SYNC chip and
// an anchor drag.
TEST (TriggerWindowScreen, RealClicksAndAnAnchorDragReachTheCuesAndRoutes)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    const test::ScopedUiScale scale (100);
    Processor processor;
    MidiTriggerDialog dialog;
    dialog.processor = &processor;
    dialog.isPoppedOut = true; // no drag zone: the header is the desktop's
    // Together with the trigger added next, this gives the dialog a cue at index 1, which the SYNC
    // and key clicks below rely on.
    dialog.cues.push_back (triggersetup::firstCue ());
    triggersetup::addTrigger (dialog.state, {-1.0, -1.0});
    dialog.routes.push_back (triggerroutes::newRoute ());
    int changes = 0;
    dialog.onChange = [&] { ++changes; };
    dialog.updateSize ();
    const auto shown = screen.show (dialog, juce::Point<int> (60, 60));
    ASSERT_TRUE (screen.click (dialog, {250.0f, 20.0f})); // brings the window to the pointer
    // Discards whatever the activating click reported, so only the input below is counted.
    changes = 0;

    // The layout is asked for anew before each click, so a target that moved after an earlier
    // click is still hit.
    ASSERT_TRUE (screen.click (dialog, dialog.areas ().loopWhileHeld.getCentre ()));
    EXPECT_FALSE (dialog.state.loopWhileHeld);
    ASSERT_TRUE (screen.click (dialog, dialog.areas ().rows[1].sync.getCentre ()));
    EXPECT_EQ (dialog.cues[1].sync, 1);
    ASSERT_TRUE (screen.click (dialog, dialog.areas ().rows[1].key.getCentre (), 3));
    EXPECT_EQ (processor.learn, 1) << "a right click on the key box listens";

    const auto slider = dialog.areas ().routes[0].anchor;
    ASSERT_FALSE (slider.isEmpty ());
    // Presses 2 px inside the left end and moves 40 px right with the button held. That passes the
    // right end, and the anchor must stop at exactly 1.0.
    ASSERT_TRUE (screen.at (dialog, {slider.getX () + 2.0f, slider.getCentreY ()},
                            test::Steps ().press (1).wait (100).by (40, 0).wait (100).release (1)));
    EXPECT_DOUBLE_EQ (dialog.routes[0].anchor, 1.0) << "dragged past the right end";
    // A lower bound, because the number of motion events a real drag delivers is not fixed.
    EXPECT_GE (changes, 5);
}
