/*
 * Tests the trigger tab of the voice panel: the output row menus, the take slots, the pad cells
 * and the capture button. TrigPage opens the component on that tab with triggers switched on.
 * Clicks are built by hand and passed straight to mouseDown at points taken from getLayout(), and
 * drawing is checked by painting the panel into an image and reading single pixels. Menus are
 * mostly read as text or applied by item id, but one test opens a real menu window and has to
 * close it again.
 */
#include "FakeVoiceSetupHost.h"
#include "appearance/Theme.h"
#include "voice/panel/VoiceSettingsComponent.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace test
{
void makeXErrorsLenient (); // X11's names clash with JUCE's here
}
namespace
{
// `c` is both the event's component and its originator, so `at` must be in c's own coordinates.
// Press position and current position are the same, which makes it a single click without a drag.
juce::MouseEvent pressAt (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto p = at.toFloat ();
    return juce::MouseEvent (source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime (), p,
                             juce::Time::getCurrentTime (), 1, false);
}

const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

// Paints child components too, not just c itself. The image starts cleared, so whatever nothing
// draws on stays transparent.
juce::Image paintPanel (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth (), c.getHeight (), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

struct TrigPage
{
    test::SetupHost host;
    std::unique_ptr<VoiceSettingsComponent> panel;
    TrigPage ()
    {
        panel = std::make_unique<VoiceSettingsComponent> (host);
        panel->setSize (480, 850);
        panel->setTab (VoiceSettingsComponent::trigTab);
        // Sent synchronously, so the toggle's handler has run before a test reads the layout.
        panel->triggersActive.setToggleState (true, juce::sendNotificationSync);
    }
    VoiceSettingsComponent* operator->() { return panel.get (); }
};

// Turns each item into "id text", plus " ticked" where it applies, so a whole menu compares as one
// list, for example "1 Notes ticked". The menu needn't be opened for this.
juce::StringArray menuItems (const juce::PopupMenu& menu)
{
    juce::StringArray items;
    // The iterator starts ahead of the first item, so next() has to be called before getItem(); it
    // returns false past the end.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        items.add (juce::String (it.getItem ().itemID) + " " + it.getItem ().text
                   + (it.getItem ().isTicked ? " ticked" : ""));
    return items;
}
} // namespace

TEST (VoiceTrigPage, TheOutputRowMenusTickAndToggleTheirRowsFlags)
{
    TrigPage p;
    auto& o = p.host.options;
    o.monNotes = true, o.monExpr = false, o.monTrigs = true;
    // Row 0 shows these flags with item id = index + 1, so {false, true, true, false} ticks ids 2
    // and 3. Row 1 shows the three mon options above.
    p.host.capture = {false, true, true, false};
    EXPECT_EQ (menuItems (p->buildTriggerOutputMenu (1)),
               juce::StringArray ({"1 Notes ticked", "2 Expression", "3 Trigger hits ticked"}));
    EXPECT_EQ (menuItems (p->buildTriggerOutputMenu (0)),
               juce::StringArray ({"1 Notes", "2 Expression ticked", "3 Trigger hits ticked"}));

    // Monitoring is on from here, so the right click further down can be seen to leave it on.
    p.host.monitor = true;
    p->applyOutputMenuChoice (1, 1);
    EXPECT_FALSE (o.monNotes);
    // The engine holds mutes, the inverse of the options: monNotes going off sets notesMuted, and
    // monExpr going on leaves expressionMuted false.
    EXPECT_TRUE (p.host.engine.notesMuted.load ()) << "the monitor row reaches the engine's mutes";
    p->applyOutputMenuChoice (1, 2);
    EXPECT_TRUE (o.monExpr);
    EXPECT_FALSE (p.host.engine.expressionMuted.load ());
    p->applyOutputMenuChoice (0, 1);
    EXPECT_TRUE (p.host.capture[0]);
    // Id 4 would fall on capture[3] and id 0 before the array if they were used as id - 1. JUCE
    // also reports 0 for a menu closed without a choice.
    p->applyOutputMenuChoice (0, 4);
    p->applyOutputMenuChoice (0, 0);
    EXPECT_EQ (p.host.capture, (std::array<bool, 4>{true, true, true, false})) << "ids outside 1..3 change nothing";

    // A right click on MONITOR opens its menu instead of switching monitoring.
    test::makeXErrorsLenient ();
    // An open menu is a desktop window of its own, so a higher count afterwards shows that it
    // opened.
    const int before = juce::Desktop::getInstance ().getNumComponents ();
    p->mouseDown (pressAt (*p.panel, p->getLayout ().monitorSegment.getCentre (), rightButton));
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_TRUE (p.host.monitor);
    EXPECT_GT (juce::Desktop::getInstance ().getNumComponents (), before);
    // A menu left open would still be counted among the desktop windows in later tests; the loop
    // run lets the closing finish.
    juce::PopupMenu::dismissAllActiveMenus ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
}

TEST (VoiceTrigPage, ARightClickOnATakeSlotAuditionsItsAudio)
{
    TrigPage p;
    auto& pad = p->pads[0];
    pad.takeCount = 2;
    pad.takeAudio[1].setSize (1, 480);
    // The pad was changed directly, so the page is laid out again before the slot rectangles are
    // read.
    p->resized ();
    const auto slot = p->getLayout ().trigTakeSlots;
    p->mouseDown (pressAt (*p.panel, slot[1].getCentre (), rightButton));
    EXPECT_EQ (p.host.auditions, 1);
    EXPECT_EQ (p.host.auditionLength, 480);
    EXPECT_EQ (p->teachState.replaceTake, -1) << "auditioning arms no redo";
    EXPECT_FALSE (p->captureArmed);
    p->mouseDown (pressAt (*p.panel, slot[0].getCentre (), rightButton));
    // The count stays at 1 from the click on the other slot, because take 0 was given no audio.
    EXPECT_EQ (p.host.auditions, 1) << "a take without audio plays nothing";
}

TEST (VoiceTrigPage, PadCellsShowTheirSampleAndTheCaptureButtonPulses)
{
    TrigPage p;
    auto& panel = *p.panel;
    const auto cell = panel.getLayout ().trigPadCells[0];
    ASSERT_FALSE (cell.isEmpty ());
    const juce::Point<int> band (cell.getX () + 9, cell.getBottom () - 11);
    // Painted before the sample is set, so the same pixel can be compared with and without it.
    const auto without = paintPanel (panel).getPixelAt (band.x, band.y);
    panel.pads[0].hasSample = true;
    // Full level throughout, so the chosen pixel doesn't depend on the shape of a wave.
    panel.pads[0].sampleWave.fill (1.0f);
    const auto with = paintPanel (panel).getPixelAt (band.x, band.y);
    EXPECT_NE (with.getARGB (), without.getARGB ()) << "the sample's bars";

    // The untaught pad invites arming: a green ring around the capture button that breathes.
    const auto button = panel.captureButton.getBounds ();
    // Two pixels left of the button's bounds, so the pixel shows the ring and not the button's
    // face.
    const juce::Point<int> ring (button.getX () - 2, button.getCentreY ());
    // A sine is 1 at this angle and -1 at the negative one below, so the two paints catch the
    // pulse at its extremes.
    panel.trigPulseAngle = juce::MathConstants<float>::halfPi;
    const auto bright = paintPanel (panel).getPixelAt (ring.x, ring.y);
    panel.trigPulseAngle = -juce::MathConstants<float>::halfPi;
    const auto dim = paintPanel (panel).getPixelAt (ring.x, ring.y);
    EXPECT_GT (bright.getGreen (), dim.getGreen () + 30)
        << bright.toDisplayString (true) << " " << dim.toDisplayString (true);
    // Green has to exceed red as well, or a merely lighter grey would pass.
    EXPECT_GT (bright.getGreen (), bright.getRed () + 40);
    const float angle = panel.trigPulseAngle;
    panel.tick ();
    // remainder() makes the step hold even if the angle wraps: -1.571 moving on to 4.922 differs
    // by 6.493, which folds to 0.21.
    EXPECT_NEAR (std::remainder (panel.trigPulseAngle - angle, juce::MathConstants<float>::twoPi), 0.21f, 1e-4f);

    // Armed: a red glow instead.
    panel.toggleTriggerCapture ();
    ASSERT_TRUE (panel.captureArmed);
    // Set to the peak again, since the tick above moved the angle on from its low point.
    panel.trigPulseAngle = juce::MathConstants<float>::halfPi;
    const auto armed = paintPanel (panel).getPixelAt (button.getX () - 2, button.getCentreY ());
    EXPECT_GT (armed.getRed (), armed.getGreen () + 20) << armed.toDisplayString (true);
    panel.toggleTriggerCapture ();
}

} // namespace quirkstave
