/*
 * Drives the routes page, and a few neighbouring controls of the same panel, against a fake host
 * whose slot list and engine hold the state. A test either works a control or menu and reads the
 * host back, or writes to the host and calls a refresh method so that the panel catches up. The
 * slot list gives the order of the rows, and two kinds of index follow from it: source choosers
 * and the layout's row rectangles go by row, while toggles, targets, smoothing knobs and pads go
 * by route number. Menu and chooser ids are the route number plus one, which leaves 0 for no
 * choice.
 */
#include "FakeVoicePanelHost.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "tests/gui/voice/OpenedMenuLook.h"
#include "tests/support/XScreen.h"
#include "voice/print/VoicePrint.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
using test::FakeVoicePanelHost;

// Use p.host for the fake host and p-> for the panel, which operator-> hands out.
struct RoutesPanel
{
    // Declared before the panel, which is built on a reference to it: members die in reverse
    // order, so the host outlives the panel.
    FakeVoicePanelHost host;
    std::unique_ptr<VoiceSettingsComponent> panel;

    explicit RoutesPanel (std::vector<int> slots)
    {
        // The list has to be in place before the panel is built, so that its first layout already
        // has these rows.
        host.slots = std::move (slots);
        panel = std::make_unique<VoiceSettingsComponent> (host);
        panel->setSize (480, 850);
        panel->setTab (VoiceSettingsComponent::routesTab);
    }
    VoiceSettingsComponent* operator->() { return panel.get (); }
};

// Gives each item as its id and text, such as "2 OPEN" for route 1, so one comparison covers both.
juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        texts.add (juce::String (it.getItem ().itemID) + " " + it.getItem ().text);
    return texts;
}
} // namespace

// The row menu is a window of its own: it is drawn in the panel's look, not the default one.
TEST (VoiceRouteSlots, TheRowMenuOpensInThePanelsLook)
{
    test::makeXErrorsLenient ();
    RoutesPanel p ({0, 4});
    auto& desktop = juce::Desktop::getInstance ();
    // Counted before the press, so the menu's new window can be told from the windows already
    // there.
    const int before = desktop.getNumComponents ();
    const auto at = p->getLayout ().routeMenuButtons[1].getCentre ().toFloat ();
    const auto now = juce::Time::getCurrentTime ();
    // The row's menu button is a rectangle in the panel's layout, so the press goes to the panel
    // itself, in the panel's coordinates.
    p->mouseDown (juce::MouseEvent (desktop.getMainMouseSource (), at, juce::ModifierKeys::leftButtonModifier, 1.0f,
                                    0.0f, 0.0f, 0.0f, 0.0f, p.panel.get (), p.panel.get (), now, at, now, 1, false));
    test::expectOpenedMenuInLook (p->getLookAndFeel (), before);
}

TEST (VoiceRouteSlots, RowsShowTheSlotListInOrderAndOnlyItsRoutes)
{
    RoutesPanel p ({4, 1, 2});
    const auto& l = p->getLayout ();
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_FALSE (l.routeRows[(size_t) row].isEmpty ()) << row;
        EXPECT_TRUE (p->routing.routeSources[(size_t) row].isVisible ()) << row;
    }
    // Index 3 is the first row past a list of three: it gets no rectangle and its chooser is
    // hidden.
    EXPECT_TRUE (l.routeRows[3].isEmpty ());
    EXPECT_FALSE (p->routing.routeSources[3].isVisible ());
    EXPECT_EQ (p->routing.routeSources[0].getText (), "NOISE");
    EXPECT_EQ (p->routing.routeSources[1].getText (), "OPEN");
    EXPECT_EQ (p->routing.routeSources[2].getText (), "JAW");
    EXPECT_TRUE (p->routing.routeSources[0].getTooltip ().startsWith ("NOISE - how much of the sound is air"));
    EXPECT_TRUE (
        p->routing.routeSources[0].getTooltip ().endsWith ("The dropdown swaps which signal drives this row."));
    // Each route's switch and target sit in its own row.
    EXPECT_TRUE (l.routeRows[1].contains (p->routing.routeToggles[1].getBounds ().getCentre ()));
    // Indexed by route: route 4 stands first in the list, so its target chooser lies in row 0.
    EXPECT_TRUE (l.routeRows[0].contains (p->routing.routeTargets[4].getBounds ().getCentre ()));
    EXPECT_FALSE (p->routing.routeToggles[0].isVisible ()) << "a route not in the list has no row";
    EXPECT_EQ (p->routing.selectedRoute, 4) << "the selection moves to the first listed route";
}

TEST (VoiceRouteSlots, ARowReadsSwitchSourceTargetArrowBarAndTheListSizesThePage)
{
    RoutesPanel p ({0, 4});
    p.host.engine.routes[0].target = -1; // nothing to learn: no Learn button in the row
    // The target was written straight into the engine, so the rows are refreshed by hand.
    p->refreshRouteRows ();
    const auto& l = p->getLayout ();
    const auto row = l.routeRows[0];
    const auto toggle = p->routing.routeToggles[0].getBounds (), source = p->routing.routeSources[0].getBounds ();
    const auto target = p->routing.routeTargets[0].getBounds (), arrow = l.routeInvertBoxes[0],
               bar = l.routeValueBars[0];
    // The row is measured from both ends: the menu button sits 4 from the right edge, the other
    // parts follow one another from the left, and the bar takes the width between.
    EXPECT_EQ (l.routeMenuButtons[0].getRight (), row.getRight () - 4);
    EXPECT_EQ (toggle.getX (), row.getX () + 4 + 3);
    EXPECT_EQ (source.getX (), toggle.getRight ());
    EXPECT_EQ (target.getX (), source.getRight () + 4);
    EXPECT_EQ (arrow.getX (), target.getRight () + 4) << "the direction arrow follows the target";
    EXPECT_EQ (arrow.getWidth (), 20);
    EXPECT_EQ (arrow.getHeight (), row.getHeight () - 2 - 6);
    EXPECT_EQ (bar.getX (), arrow.getRight () + 3);
    EXPECT_EQ (bar.getRight (), l.routeMenuButtons[0].getX () - 4);

    // The page asks for the rows it has, up to six, and "+ ADD ROUTE" goes once all eleven are listed.
    const auto heightWith = [] (std::vector<int> slots)
    {
        RoutesPanel q (std::move (slots));
        // Lets messages already queued run before the height is read, so a resize posted by the
        // panel counts.
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
        return std::make_pair (q->getHeight (), q->routing.addRouteButton.isVisible ());
    };
    const auto two = heightWith ({0, 4}), six = heightWith ({0, 1, 2, 3, 4, 5});
    const auto eight = heightWith ({0, 1, 2, 3, 4, 5, 6, 7});
    const auto all = heightWith ({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Going from two rows to six adds four rows of 26 each, 104 in all.
    EXPECT_EQ (six.first - two.first, 4 * 26);
    EXPECT_EQ (eight.first, six.first) << "more than six rows scroll";
    EXPECT_TRUE (two.second);
    EXPECT_FALSE (all.second);
}

TEST (VoiceRouteSlots, ChoosingARouteAnotherRowShowsSwapsTheTwoRows)
{
    RoutesPanel p ({0, 1, 2});
    // Id 3 is route 2, which row 2 already shows. Row 0 takes it and row 2 gets route 0 in
    // exchange, so {0, 1, 2} becomes {2, 1, 0} and no route is listed twice.
    p->routing.routeSources[0].setSelectedId (2 + 1, juce::sendNotificationSync);
    EXPECT_EQ (p.host.slots, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ (p->routing.selectedRoute, 2);
    EXPECT_EQ (p->routing.routeSources[2].getText (), "LOUD");

    // A route no row shows simply replaces the row's route.
    p->routing.routeSources[1].setSelectedId (9 + 1, juce::sendNotificationSync);
    // Id 10 is route 9, which had no row, so only the middle entry changes, from 1 to 9.
    EXPECT_EQ (p.host.slots, (std::vector<int>{2, 9, 0}));
    // The list has three rows, so row 5 does not exist. The second number is an id: the 0 below
    // means no choice, not route 0.
    p->routing.chooseRowSource (5, 4);
    p->routing.chooseRowSource (0, 0);
    EXPECT_EQ (p.host.slots, (std::vector<int>{2, 9, 0})) << "a missing row or no route changes nothing";
}

TEST (VoiceRouteSlots, AddRouteOffersTheRoutesNotShown)
{
    struct Case
    {
        std::vector<int> slots;
        int items;
        const char* first;
    };
    // There are eleven routes, and the menu offers those not listed: with 0 and 4 taken, nine
    // remain and the first is route 1 under id 2.
    const Case cases[] = {{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, ""}, {{0, 4}, 9, "2 OPEN"}, {{}, 11, "1 LOUD"}};
    for (const auto& c : cases)
    {
        RoutesPanel p (c.slots);
        const auto texts = menuTexts (p->routing.buildAddRouteMenu ());
        ASSERT_EQ (texts.size (), c.items);
        if (c.items > 0)
        {
            EXPECT_EQ (texts[0], c.first);
        }
    }

    RoutesPanel p ({0, 4});
    // Switched off beforehand, so that finding it on later proves the adding did it.
    p.host.engine.routes[2].on = false;
    // Id 3 is route 2; it is appended, so it also lands in row 2, and the toggle (by route) and
    // the source (by row) below happen to share that index.
    p->routing.addRouteFromMenu (3);
    EXPECT_EQ (p.host.slots, (std::vector<int>{0, 4, 2}));
    EXPECT_TRUE (p.host.engine.routes[2].on.load ()) << "an added route is switched on";
    EXPECT_TRUE (p->routing.routeToggles[2].getToggleState ());
    EXPECT_EQ (p->routing.selectedRoute, 2);
    EXPECT_EQ (p->routing.routeSources[2].getText (), "JAW");
    EXPECT_FALSE (p->getLayout ().routeRows[2].isEmpty ());
    // A dismissed popup menu reports 0, which must add nothing; the second pick of id 3 must not
    // list route 2 again.
    p->routing.addRouteFromMenu (0);
    p->routing.addRouteFromMenu (3);
    EXPECT_EQ (p.host.slots.size (), 3u) << "dismissed, or a route already shown";
    EXPECT_TRUE (p->routing.addRouteButton.isVisible ());
}

// "+ ADD ROUTE" opens its menu aimed at the whole panel (its left edge), not at the button, and the
// route picked there gets a row.
TEST (VoiceRouteSlots, AddRouteOpensItsMenuAimedAtThePanel)
{
    test::makeXErrorsLenient ();
    RoutesPanel p ({0, 4});
    // Away from the origin, so a menu that merely opened at x = 0 would not pass for one aimed at
    // the panel.
    p->setTopLeftPosition (37, 20);
    auto& button = p->routing.addRouteButton;
    ASSERT_TRUE (button.isVisible ());
    // Without this gap the check of the menu's left edge could not tell the panel from the button.
    ASSERT_GT (button.getScreenX (), p->getScreenX () + 8) << "the button stands apart from the panel's edge";
    auto& desktop = juce::Desktop::getInstance ();
    const int before = desktop.getNumComponents ();
    const auto at = button.getLocalBounds ().getCentre ().toFloat ();
    const auto click = [&] (juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime ();
        return juce::MouseEvent (desktop.getMainMouseSource (), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button,
                                 &button, now, at, now, 1, false);
    };
    // Through the component's own handlers, as a press and release on the button arrive.
    juce::Component& face = button;
    // Called through the Component base, where the handlers are public; a button's own are
    // protected.
    face.mouseDown (click (juce::ModifierKeys::leftButtonModifier));
    face.mouseUp (click ({}));
    ASSERT_GT (desktop.getNumComponents (), before) << "the menu opened";
    // The window opened last is the last one in the desktop's list, so this is the menu.
    auto* menu = desktop.getComponent (desktop.getNumComponents () - 1);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getScreenX (), p->getScreenX ()) << "aimed at the panel";
    ASSERT_TRUE (test::pickOpenedMenuItem ("OPEN"));
    EXPECT_EQ (p.host.slots, (std::vector<int>{0, 4, 1}));
    // Closing a menu finishes on the message loop, so the loop runs briefly before the panel goes
    // away.
    juce::PopupMenu::dismissAllActiveMenus ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
}

TEST (VoiceRouteSlots, TheRowMenuTogglesTheSweepOfItsRoute)
{
    RoutesPanel p ({0, 4});
    p.host.engine.routes[0].target = -1; // pressure: nothing to learn
    p.host.engine.routes[4].target = 2;
    p->updateLearnButtons ();
    EXPECT_FALSE (p->routing.learnButtons[0].isVisible ());
    EXPECT_FALSE (p->routing.learnButtons[1].isVisible ()) << "the row menu carries the sweep";
    // The first number is the route, not the row; the second is the menu item, where 1 toggles the
    // sweep.
    p->handleRouteMenu (4, 1);
    EXPECT_EQ (p->routing.learnRoute, 4);
    EXPECT_EQ (p->routing.selectedRoute, 4);
    p->handleRouteMenu (4, 1);
    // A learnRoute of -1 means that no route is being swept.
    EXPECT_EQ (p->routing.learnRoute, -1) << "a second pick stops the sweep";
}

TEST (VoiceRouteSlots, SwitchingARouteSelectsItAndKeepsItsSettings)
{
    RoutesPanel p ({0, 1, 4});
    p.host.engine.routes[1].smoothing = 0.4f;
    p.host.engine.routes[1].target = 11;
    // Setting a toggle to the state it already has notifies nobody, so the current state is
    // inverted to be sure of a change whichever way the route began.
    p->routing.routeToggles[1].setToggleState (! p->routing.routeToggles[1].getToggleState (),
                                               juce::sendNotificationSync);
    EXPECT_EQ (p->routing.selectedRoute, 1);
    // Ends switched off from either start: if the flip above already gave off, this changes
    // nothing.
    p->routing.routeToggles[1].setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (p.host.engine.routes[1].on.load ());
    EXPECT_FLOAT_EQ (p.host.engine.routes[1].smoothing.load (), 0.4f);
    EXPECT_EQ (p.host.engine.routes[1].target.load (), 11);
    EXPECT_TRUE (p->routing.routeSmoothing[1]->isVisible ());
    // Only the selected route's smoothing knob shows, although route 0 is listed as well.
    EXPECT_FALSE (p->routing.routeSmoothing[0]->isVisible ());
}

TEST (VoiceRouteSlots, RemovingTheLastRouteHidesTheDetail)
{
    RoutesPanel p ({3});
    EXPECT_TRUE (p->routing.routePads[3].isVisible ());
    // The two threes differ in meaning: route 3, and the menu item that removes it.
    p->handleRouteMenu (3, 3);
    EXPECT_TRUE (p.host.slots.empty ());
    EXPECT_FALSE (p.host.engine.routes[3].on.load ());
    EXPECT_FALSE (p->routing.routePads[3].isVisible ());
    EXPECT_FALSE (p->routing.routeSmoothing[3]->isVisible ());
    EXPECT_FALSE (p->controls.lockKnob.isVisible ());
    // With no rows left, the layout reserves a place for the empty list instead.
    EXPECT_FALSE (p->getLayout ().emptyRoutes.isEmpty ());
    p->handleRouteMenu (3, 3);
    EXPECT_TRUE (p.host.slots.empty ()) << "a route no longer listed erases nothing";
}

// The menu is opened on row 1 (route 4); the list may change before "Remove this route" is chosen.
TEST (VoiceRouteSlots, RemoveThisRouteTakesTheMenusRouteWhereverTheListMovedIt)
{
    test::makeXErrorsLenient ();
    // A case gives the list put in place while the menu is open, and the list expected after the
    // removal.
    struct Case
    {
        const char* what;
        std::vector<int> meanwhile, after;
    };
    // The second case tells removal by route from removal by row: the menu was opened on row 1,
    // which by then holds route 0, so removing by row would leave {4, 2} instead of {0, 2}.
    const Case cases[] = {{"unchanged", {0, 4, 2}, {0, 2}},
                          {"moved to the top", {4, 0, 2}, {0, 2}},
                          {"no longer listed", {0, 2}, {0, 2}}};
    for (const auto& c : cases)
    {
        RoutesPanel p ({0, 4, 2});
        // All three are switched on first, so the checks below can tell the removed route from the
        // others.
        for (const int r : {0, 2, 4})
            p->setRouteEnabled (r, true);
        const auto at = p->getLayout ().routeMenuButtons[1].getCentre ().toFloat ();
        const auto now = juce::Time::getCurrentTime ();
        p->mouseDown (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at,
                                        juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                        p.panel.get (), p.panel.get (), now, at, now, 1, false));
        // Replaces the list behind the open menu, then refreshes the rows as they would be after
        // such a change.
        p.host.slots = c.meanwhile;
        p->refreshRouteRows ();
        ASSERT_TRUE (test::pickOpenedMenuItem ("Remove this route")) << c.what;
        EXPECT_EQ (p.host.slots, c.after) << c.what;
        EXPECT_FALSE (p.host.engine.routes[4].on.load ()) << c.what << ": the menu's route is switched off";
        EXPECT_TRUE (p.host.engine.routes[0].on.load ()) << c.what << ": the others keep sounding";
        EXPECT_TRUE (p.host.engine.routes[2].on.load ()) << c.what;
        EXPECT_FALSE (p->routing.routeToggles[4].isVisible ()) << c.what << ": its row is gone";
        juce::PopupMenu::dismissAllActiveMenus ();
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    }
}

TEST (VoiceRouteSlots, DetailKnobsFollowTheSelectedRoute)
{
    // The flags say which extra controls the route's detail shows; vowel covers both the vowel
    // knob and the lock knob.
    struct Case
    {
        int route;
        bool dynamics, vowel, invert;
    };
    const Case cases[] = {{0, true, false, false},
                          {2, false, true, false},
                          {3, false, true, false},
                          {4, false, false, true},
                          {8, false, false, false}};
    for (const auto& c : cases)
    {
        RoutesPanel p ({0, 2, 3, 4, 8});
        // Setting the field alone does not update the page, so the detail is refreshed explicitly.
        p->routing.selectedRoute = c.route;
        p->refreshRouteDetail ();
        EXPECT_EQ (p->controls.dynamicsKnob.isVisible (), c.dynamics) << c.route;
        EXPECT_EQ (p->controls.vowelKnob.isVisible (), c.vowel) << c.route;
        EXPECT_EQ (p->controls.lockKnob.isVisible (), c.vowel) << c.route;
        EXPECT_EQ (p->routing.invertCc.isVisible (), c.invert) << c.route;
        EXPECT_TRUE (p->routing.routePads[(size_t) c.route].isVisible ()) << "every route has its pad: " << c.route;
        if (c.vowel)
        {
            // Checked first because an empty rectangle intersects nothing and would pass the
            // overlap check below.
            EXPECT_FALSE (p->controls.vowelKnob.getBounds ().isEmpty ());
            EXPECT_FALSE (p->controls.lockKnob.getBounds ().intersects (p->controls.vowelKnob.getBounds ()));
        }
    }
}

TEST (VoiceRouteSlots, DynamicsLockAndVowelWriteTheirSettings)
{
    RoutesPanel p ({0, 2});
    // The knobs run in percent while the settings are fractions: 35 is stored as 0.35.
    p->controls.lockKnob.setValue (35.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.host.recorder.tracker.vowelBlend.load (), 0.35f);
    // The blend is kept in the running tracker and in the recorder's settings, and the two must
    // agree.
    EXPECT_FLOAT_EQ (p.host.recorder.trackerSettings.vowelBlend, 0.35f) << "both copies";
    p->controls.dynamicsKnob.setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.host.engine.loudPeakMix.load (), 0.0f);
    p->controls.dynamicsKnob.setValue (100.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.host.engine.loudPeakMix.load (), 1.0f);
    p->controls.vowelKnob.setValue (60.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.host.engine.vowelTune.load (), 0.6f);
    EXPECT_EQ (p->controls.dynamicsKnob.getTextValueSuffix (), " % peak");
}

TEST (VoiceRouteSlots, AllRoutesPrintRateResetsEveryRoute)
{
    RoutesPanel p ({0, 1});
    // Routes 3 and 10 have no row here, so the reset has to reach unlisted routes too.
    p.host.routeSpacing[3] = 8;
    p.host.routeSpacing[10] = 30;
    p->controls.printDetailBox.setSelectedId (4, juce::sendNotificationSync);
    // A spacing of 4 ms gives 1000 / 4 = 250 values a second, the figure in the item's text.
    EXPECT_EQ (p.host.printSpacingMs (), 4);
    for (int r = 0; r < VoiceEngine::numRoutes; ++r)
        EXPECT_EQ (p.host.routeSpacing[(size_t) r], 0) << r;
    EXPECT_EQ (p->controls.printDetailBox.getText (), "Everything - 250/s");
    // Id 9 is clamped to 4, so the spacing stays at 4 ms.
    p->routing.applyAllRoutesPrintRate (9);
    EXPECT_EQ (p.host.printSpacingMs (), 4) << "ids clamp to 1..4";
    p->routing.applyAllRoutesPrintRate (1);
    EXPECT_EQ (p.host.printSpacingMs (), 30);
    // The box follows a rate applied by a direct call, not only one picked in it.
    EXPECT_EQ (p->controls.printDetailBox.getSelectedId (), 1);
}

TEST (VoiceRouteSlots, RowsPaintTheirRouteLiveAndFlipTheirDirection)
{
    const auto paintRows = [] (RoutesPanel& p)
    {
        juce::Image image (juce::Image::ARGB, p->getWidth (), p->getHeight (), true);
        juce::Graphics g (image);
        p->paintEntireComponent (g, true);
        return image;
    };
    RoutesPanel p ({0, 4});
    auto& engine = p.host.engine;
    // This painting at exactly 1 is the reference; the next one uses 5 and 3, which must be
    // clamped to the same picture.
    engine.routeDisplayIn[0] = 1.0f;
    engine.routeDisplayOut[0] = 1.0f;
    const auto full = paintRows (p);
    engine.routeDisplayIn[0] = 5.0f;
    engine.routeDisplayOut[0] = 3.0f;
    const auto over = paintRows (p);
    const auto bar = p->getLayout ().routeValueBars[0];
    // Guards the loop below against a bar too narrow to prove anything.
    ASSERT_GE (bar.getWidth (), 8);
    // Runs three pixels past the bar's right end, to catch a fill that spills over.
    for (int x = bar.getX (); x < bar.getRight () + 3; ++x)
        ASSERT_EQ (full.getPixelAt (x, bar.getBottom () - 3).getARGB (),
                   over.getPixelAt (x, bar.getBottom () - 3).getARGB ())
            << "an amount above 1 fills the whole bar, never more: " << x;
    // The LOUD row's output half is its green.
    const auto lit = full.getPixelAt (bar.getCentreX (), bar.getBottom () - 3);
    EXPECT_GT (lit.getGreen (), lit.getRed ());

    // Boxes go by row, so index 1 is the arrow of route 4.
    const auto box = p->getLayout ().routeInvertBoxes[1];
    ASSERT_FALSE (box.isEmpty ());
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto at = box.getCentre ().toFloat ();
    const juce::MouseEvent press (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  p.panel.get (), p.panel.get (), juce::Time::getCurrentTime (), at,
                                  juce::Time::getCurrentTime (), 1, false);
    // The same event is sent twice: the first press inverts the direction and the second restores
    // it.
    p->mouseDown (press);
    EXPECT_TRUE (engine.routeInvert[4].load ()) << "the arrow box flips the row's route";
    EXPECT_EQ (p->routing.selectedRoute, 0) << "and selects nothing";
    p->mouseDown (press);
    EXPECT_FALSE (engine.routeInvert[4].load ());

    // Twelve entries with route 3 listed twice: painting must cope, and the layout still holds
    // eleven rows.
    RoutesPanel twelve ({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3});
    paintRows (twelve);
    EXPECT_EQ (twelve->getLayout ().routeRows.size (), 11u);
}

TEST (VoicePanelOverlays, TheCalibrationCardCoversThePageWhileItRunsAndCountsSilentTicks)
{
    test::FakeVoicePanelHost host;
    VoiceSettingsComponent panel (host);
    panel.setSize (480, 850);
    panel.setTab (VoiceSettingsComponent::calTab);
    // Paints the whole panel afresh and reads one pixel 4 in from the card's lower left corner,
    // where the card's plain fill shows while it is up.
    const auto probe = [&]
    {
        juce::Image image (juce::Image::ARGB, 480, 850, true);
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        const auto card = panel.getLayout ().page.reduced (panel.px (10));
        return image.getPixelAt (card.getX () + 4, card.getBottom () - 4);
    };
    EXPECT_NE (probe ().getARGB (), 0xff0b1322u) << "idle: no card";
    host.calibrator.start ();
    ASSERT_TRUE (host.calibrator.isRunning ());
    // The calibrator's level is set by hand and each tick of the panel reads it once, so the test
    // decides what every tick hears.
    host.calibrator.lastRms = 0.0f;
    for (int i = 0; i < 7; ++i)
        panel.tick ();
    EXPECT_GE (panel.calib.calNoInputTicks, 7) << "silence is counted while it runs";
    EXPECT_EQ (probe ().getARGB (), 0xff0b1322u) << "the card covers the page";
    host.calibrator.lastRms = 0.1f;
    panel.tick ();
    // A single tick with a new level clears the count.
    EXPECT_EQ (panel.calib.calNoInputTicks, 0);
    // A quiet room still moves the level; a loud level that stands still is a stopped input.
    for (int i = 0; i < 8; ++i)
    {
        // The two levels alternate so that each tick differs from the one before, although both
        // are close to silence.
        host.calibrator.lastRms = (i % 2 == 0 ? 2.0e-5f : 3.0e-5f);
        panel.tick ();
    }
    EXPECT_EQ (panel.calib.calNoInputTicks, 0) << "a moving level, however quiet, is input";
    // The loop above ended on 3.0e-5 and nothing changes it now, so seven ticks see the same level
    // and count as no input.
    for (int i = 0; i < 7; ++i)
        panel.tick ();
    EXPECT_GE (panel.calib.calNoInputTicks, 7) << "a level that never changes is no input";
    EXPECT_EQ (panel.controls.calStatus.getText (), "No input - check the mic below");
    host.calibrator.cancel ();
    panel.tick ();
    // After cancelling, a tick and a fresh painting must show the page without the card.
    EXPECT_NE (probe ().getARGB (), 0xff0b1322u);
}

TEST (VoiceRouteSlots, TheBodySizeFieldClampsWhatItIsGivenAndReadsNonsenseAsTheSmallest)
{
    RoutesPanel p ({0});
    p.host.engine.formantScale = 1.0f;
    // The field is hidden here; the test calls its callbacks directly, so it need not be on show.
    EXPECT_FALSE (p->controls.formantScaleField.isVisible ());
    struct Case
    {
        const char* text;
        float stored;
        const char* shown;
    };
    // The stored scale stays within 0.25 to 4. Text that is not a number, and empty text, give
    // 0.25, and 1e400, too large for a double, ends at 4.
    const Case cases[] = {{"2", 2.0f, "2.00"},    {"abc", 0.25f, "0.25"},  {"10", 4.0f, "4.00"},
                          {"0.1", 0.25f, "0.25"}, {" 1.5 ", 1.5f, "1.50"}, {"1e400", 4.0f, "4.00"},
                          {"-3", 0.25f, "0.25"},  {"3", 3.0f, "3.00"},     {"", 0.25f, "0.25"},
                          {"nan", 0.25f, "0.25"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Set without a change message, so the return key callback alone commits the text.
        p->controls.formantScaleField.setText (c.text, false);
        p->controls.formantScaleField.onReturnKey ();
        EXPECT_FLOAT_EQ (p.host.engine.formantScale.load (), c.stored);
        // The field is rewritten with the value really stored, to two decimals, so a clamped entry
        // is visible to the user.
        EXPECT_EQ (p->controls.formantScaleField.getText (), c.shown);
    }
    // Losing focus commits too.
    p->controls.formantScaleField.setText ("3.333", false);
    p->controls.formantScaleField.onFocusLost ();
    // Only the display is rounded: the engine keeps 3.333 while the field shows 3.33.
    EXPECT_FLOAT_EQ (p.host.engine.formantScale.load (), 3.333f);
    EXPECT_EQ (p->controls.formantScaleField.getText (), "3.33");
}

TEST (VoiceRouteSlots, EachRouteSaysWhatItsSwitchAndItsSmoothingDo)
{
    RoutesPanel p ({0, 4, 10});
    struct Case
    {
        int route;
        const char *switchStarts, *smoothStarts;
    };
    // Only the openings of the tooltips are compared, so the rest of their text may change freely.
    for (const auto& c : {Case{0, "Loudness (dB-mapped) drives MPE", "Lag on the Pressure output"},
                          Case{4, "Voicelessness - breath", "Lag on the Noise output"},
                          Case{10, "Plosive bursts", "How long each punch rings"}})
    {
        EXPECT_TRUE (p->routing.routeToggles[(size_t) c.route].getTooltip ().startsWith (c.switchStarts)) << c.route;
        EXPECT_TRUE (p->routing.routeSmoothing[(size_t) c.route]->getTooltip ().startsWith (c.smoothStarts)) << c.route;
    }
    EXPECT_TRUE (p->routing.routeToggles[10].getTooltip ().contains ("sing \"puh puh puh\" for percussion"));
    // Compares each route's tooltip with the next one's, the last with the first, to catch a text
    // repeated for a neighbour; the toggles exist for all eleven routes, listed or not.
    for (size_t r = 0; r < 11; ++r)
        EXPECT_NE (p->routing.routeToggles[r].getTooltip (), p->routing.routeToggles[(r + 1) % 11].getTooltip ());
}

TEST (VoiceRouteSlots, TargetChoosersListTheDestinationsAndStoreTheChoice)
{
    RoutesPanel p ({4, 0});
    // NOISE is selected while the chooser of LOUD is worked, so the test can see whether the
    // selection moves.
    p->routing.selectedRoute = 4;
    p->refreshRouteDetail ();
    // Indexed by route: this is the chooser of LOUD, which stands in the second row.
    auto& box = p->routing.routeTargets[0];
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems (); ++i)
        items.add (juce::String (box.getItemId (i)) + " " + box.getItemText (i));
    EXPECT_EQ (
        items.joinIntoString ("|"),
        "1 Pressure (Z)|2 Slide CC74 (Y)|3 CC1 Mod|4 CC2 Breath|5 CC3|6 CC11 Expr|7 CC16|8 CC10 Pan|9 CC75|10 CC76");
    EXPECT_EQ (box.getSelectedId (), 1) << "LOUD starts on pressure";
    EXPECT_TRUE (box.getTooltip ().startsWith ("Where this route's value goes"));

    box.setSelectedId (9, juce::sendNotificationSync);
    // The engine stores the controller number and not the item's id: id 9 is CC75 and is stored as
    // 75.
    EXPECT_EQ (p.host.engine.routes[0].target.load (), 75);
    box.setSelectedId (10, juce::sendNotificationSync);
    EXPECT_EQ (p.host.engine.routes[0].target.load (), 76);
    EXPECT_EQ (p->routing.selectedRoute, 4) << "the detail below keeps showing the selected route";
    // This switch belongs to the detail of NOISE, so its being visible confirms which route is
    // shown.
    EXPECT_TRUE (p->routing.invertCc.isVisible ());
}

TEST (VoiceRouteSlots, InvertCcFlipsTheNoiseValueAndNotTheRowsDirection)
{
    RoutesPanel p ({4});
    auto& engine = p.host.engine;
    ASSERT_TRUE (p->routing.invertCc.isVisible ());
    EXPECT_FALSE (p->routing.invertCc.getToggleState ());
    const auto centre = p->routing.invertCc.getLocalBounds ().getCentre ().toFloat ();
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    const juce::MouseEvent down (source, centre, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &p->routing.invertCc, &p->routing.invertCc, now, centre, now, 1, false);
    // The release carries no button modifier, and lies inside the button so that it counts as a
    // click.
    const juce::MouseEvent up (source, centre, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &p->routing.invertCc,
                               &p->routing.invertCc, now, centre, now, 1, false);
    auto& toggle = static_cast<juce::Component&> (p->routing.invertCc); // the button's handlers are protected
    toggle.mouseDown (down);
    toggle.mouseUp (up);
    EXPECT_TRUE (engine.noiseInvert.load ());
    // Two separate flags: this switch sets noiseInvert, while the arrow in the row sets
    // routeInvert.
    EXPECT_FALSE (engine.routeInvert[(size_t) VoiceEngine::noiseRoute].load ()) << "the row's arrow is its own";

    // What a print of the NOISE route writes turns over.
    VoiceFrameIn breath;
    breath.rms = 0.3f;
    breath.peak = 0.4f;
    breath.highBandRatio = 1.0f;
    // Made while the inversion is on; a second function is made after it is switched off, and both
    // get the same frame.
    const float inverted = makeVoiceRouteValueFn (engine, VoiceEngine::noiseRoute, 120.0) (breath);
    engine.noiseInvert = false;
    const float plain = makeVoiceRouteValueFn (engine, VoiceEngine::noiseRoute, 120.0) (breath);
    EXPECT_NEAR (inverted, 1.0f - plain, 1e-6f);
    // A plain value near 0.5 would turn into itself and hide a missing inversion, so the two
    // results must stand apart.
    EXPECT_GT (std::abs (inverted - plain), 0.05f);
}

TEST (VoiceRouteSlots, ARowOfALearnableRouteShowsNoLearnButtonItsMenuCarriesTheSweep)
{
    RoutesPanel p ({0, 4});
    p.host.engine.routes[0].target = 1; // CC1: a synth can learn it
    // The new target went straight into the engine, so the row has to be refreshed before its
    // parts are read.
    p->refreshRouteRows ();
    EXPECT_FALSE (p->routing.learnButtons[0].isVisible ());
    EXPECT_TRUE (p->routing.learnButtons[0].getBounds ().isEmpty ());
    const auto& l = p->getLayout ();
    // The same gap of 4 as in a row with nothing to learn, so a learnable target takes no width
    // from the bar.
    EXPECT_EQ (l.routeValueBars[0].getRight (), l.routeMenuButtons[0].getX () - 4)
        << "the value bar runs on to the row menu";
}

TEST (VoiceRouteSlots, ThePunchRoutesDecayKnobIsTheSmoothKnobOfItsSlot)
{
    RoutesPanel p ({10});
    // The knob keeps the common label, although its tooltip speaks of how long a punch rings.
    EXPECT_EQ (p->routing.routeSmoothing[(size_t) VoiceEngine::punchRoute]->label, "SMOOTH");
}

} // namespace quirkstave
