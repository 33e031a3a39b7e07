#include "FakeVoicePanelHost.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "tests/support/Waits.h"
#include "tests/support/XdotoolRun.h"
#include "tests/support/XdotoolTurn.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace test
{
void makeXErrorsLenient (); // X11's names clash with JUCE's here
}
namespace
{

// A real window on the X server: xdotool's clicks switch tabs through the tab buttons, MONITOR
// through the painted source strip, and a press-drag-release moves the Gate On handle.
TEST (VoicePanelWindow, XdotoolClicksSwitchTabsMonitorAndDragTheGate)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty ())
        GTEST_SKIP () << "needs an X display";
    const test::XdotoolTurn turn;
    test::makeXErrorsLenient ();
    test::FakeVoicePanelHost host;
    host.engine.gateOn = 0.1f;
    VoiceSettingsComponent panel (host);
    panel.setBounds (60, 40, 480, 850);
    panel.addToDesktop (0);
    panel.setVisible (true);
    panel.toFront (true);
    const auto pump = [] (int ms) { juce::MessageManager::getInstance ()->runDispatchLoopUntil (ms); };
    pump (400);
    const auto xdotool = [] (const juce::StringArray& actions) { ASSERT_TRUE (test::runXdotool (actions, 250)); };
    const auto screen = [&] (juce::Point<int> local)
    {
        const auto p =
            juce::Desktop::getInstance ().getDisplays ().logicalToPhysical (panel.localPointToGlobal (local));
        return juce::StringArray{"mousemove", juce::String (p.x), juce::String (p.y)};
    };
    const auto click = [&] (juce::Point<int> local)
    {
        auto actions = screen (local);
        actions.addArray ({"click", "1"});
        xdotool (actions);
        pump (400); // apart from the next click by more than a double-click
    };

    // A first click on an inert spot of the page (its left margin, beside no control; its foot holds
    // the round-trip button) brings the window to the pointer.
    click ({panel.getLayout ().page.getX () + 4, panel.getLayout ().page.getCentreY ()});
    click (panel.tabButtons[VoiceSettingsComponent::tuneTab].getBounds ().getCentre ());
    EXPECT_EQ (panel.getCurrentTab (), VoiceSettingsComponent::tuneTab);
    click (panel.tabButtons[VoiceSettingsComponent::inputTab].getBounds ().getCentre ());
    EXPECT_EQ (panel.getCurrentTab (), VoiceSettingsComponent::inputTab);
    click (panel.getLayout ().monitorSegment.getCentre ());
    EXPECT_TRUE (host.monitor);

    const auto handle = panel.gateHandleBounds[0].getCentre ();
    const auto bar = panel.getLayout ().levelBar;
    const juce::Point<int> target (bar.getX () + 2 + (bar.getWidth () - 52 - 4) * 3 / 4, bar.getCentreY ());
    auto drag = screen (handle);
    drag.addArray ({"mousedown", "1", "sleep", "0.1"});
    drag.addArray (screen (target));
    drag.addArray ({"sleep", "0.1", "mouseup", "1"});
    xdotool (drag);
    EXPECT_NEAR (panel.controls.gateOnKnob.getValue (), -15.0, 1.5) << "three quarters along the -60..0 dB bar";
    EXPECT_NEAR (host.engine.gateOn.load (), std::pow (10.0, panel.controls.gateOnKnob.getValue () / 20.0), 1e-4);
    panel.removeFromDesktop ();
}

// The guided setup in a real window: xdotool opens the PITCH group by its block, starts its first
// take with RECORD and closes the group by its header once the take is stopped.
TEST (VoicePanelWindow, XdotoolClicksOpenASetupGroupAndRecordItsStep)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty ())
        GTEST_SKIP () << "needs an X display";
    const test::XdotoolTurn turn;
    test::makeXErrorsLenient ();
    test::FakeVoicePanelHost host;
    VoiceSettingsComponent panel (host);
    panel.setBounds (60, 40, 480, 850);
    panel.addToDesktop (0);
    panel.setVisible (true);
    panel.toFront (true);
    const auto pump = [] (int ms) { juce::MessageManager::getInstance ()->runDispatchLoopUntil (ms); };
    pump (400);
    // Each target is looked up once the last click's layout and window fit have settled.
    const auto click = [&] (std::function<juce::Point<int> ()> target)
    {
        pump (300);
        const auto p =
            juce::Desktop::getInstance ().getDisplays ().logicalToPhysical (panel.localPointToGlobal (target ()));
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (
            juce::StringArray{"/usr/bin/xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", "1"}));
        test::pumpUntil ([&] { return ! process.isRunning (); });
        pump (450);
    };
    click ([&]
           { return juce::Point<int> (panel.getLayout ().page.getX () + 4, panel.getLayout ().page.getCentreY ()); });
    ASSERT_EQ (panel.guide.guidedSetup.setupGroup, GuidedSetup::volume);
    click ([&] { return panel.getLayout ().setupGroups[GuidedSetup::pitch].getCentre (); });
    EXPECT_EQ (panel.guide.guidedSetup.setupGroup, GuidedSetup::pitch);
    click ([&] { return panel.guide.recordStepButtons[0].getBounds ().getCentre (); });
    EXPECT_TRUE (panel.guide.guidedSetup.isCapturing (GuidedSetup::pitch, 0));
    EXPECT_TRUE (host.monitor) << "the take switched the input on";
    click ([&] { return panel.guide.recordStepButtons[0].getBounds ().getCentre (); });
    EXPECT_FALSE (panel.guide.guidedSetup.isCapturing ());
    EXPECT_FALSE (host.monitor);
    click ([&] { return panel.getLayout ().setupGroupHeaders[GuidedSetup::pitch].getCentre (); });
    EXPECT_EQ (panel.guide.guidedSetup.setupGroup, -1);
    panel.removeFromDesktop ();
}

} // namespace
} // namespace quirkstave
