#include "gui/tools/triggers/MidiTriggerDialog.h"

#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/XScreen.h"
#include "tests/support/XdotoolRun.h"
#include "tests/support/XdotoolTurn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace quirkstave;

namespace
{
void pump (int ms)
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (ms);
}

void xdotool (juce::Component& c, juce::Point<float> local, juce::StringArray actions)
{
    ASSERT_TRUE (test::xdotoolAt (c, local, actions));
}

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
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty ())
        GTEST_SKIP () << "needs an X display";
    const test::XdotoolTurn turn;
    test::makeXErrorsLenient ();
    const test::ScopedUiScale scale (100);
    Processor processor;
    MidiTriggerDialog dialog;
    dialog.processor = &processor;
    dialog.isPoppedOut = true; // no drag zone: the header is the desktop's
    dialog.cues.push_back (triggersetup::firstCue ());
    triggersetup::addTrigger (dialog.state, {-1.0, -1.0});
    dialog.routes.push_back (triggerroutes::newRoute ());
    int changes = 0;
    dialog.onChange = [&] { ++changes; };
    dialog.updateSize ();
    dialog.setTopLeftPosition (60, 60);
    dialog.addToDesktop (0);
    dialog.setVisible (true);
    dialog.toFront (true);
    pump (400);
    xdotool (dialog, {250.0f, 20.0f}, {"click", "1"}); // brings the window to the pointer
    changes = 0;

    xdotool (dialog, dialog.areas ().loopWhileHeld.getCentre (), {"click", "1"});
    EXPECT_FALSE (dialog.state.loopWhileHeld);
    xdotool (dialog, dialog.areas ().rows[1].sync.getCentre (), {"click", "1"});
    EXPECT_EQ (dialog.cues[1].sync, 1);
    xdotool (dialog, dialog.areas ().rows[1].key.getCentre (), {"click", "3"});
    EXPECT_EQ (processor.learn, 1) << "a right click on the key box listens";

    const auto slider = dialog.areas ().routes[0].anchor;
    ASSERT_FALSE (slider.isEmpty ());
    xdotool (dialog, {slider.getX () + 2.0f, slider.getCentreY ()},
             {"mousedown", "1", "sleep", "0.1", "mousemove_relative", "--", "40", "0", "sleep", "0.1", "mouseup", "1"});
    EXPECT_DOUBLE_EQ (dialog.routes[0].anchor, 1.0) << "dragged past the right end";
    EXPECT_GE (changes, 5);
    dialog.removeFromDesktop ();
}
