/*
 * Checks the menus of the roll's controller lanes by feeding choice ids straight to the code that
 * applies them, then reading the result from the roll's lanes, the model and the host. No menu is
 * shown: a replacement launcher keeps the callback, and a test calls it with an id as if the user
 * had chosen. Learning is driven by moving the fake host's counter and values between calls to
 * completeLearn.
 */
#include "gui/roll/PianoRollEditor.h"

#include "model/CCAutomationLane.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
/** A host whose learn values the test moves, as the audio thread would. */
struct LearnHost : test::FakeRollHost
{
    // A change in counter is what tells the roll that a controller arrived; number and channel
    // describe the latest one.
    int counter = 0, number = 0, channel = 1;
    bool poly = false;
    int ccLearnCounter () const noexcept override { return counter; }
    int ccLearnNumber () const noexcept override { return number; }
    int ccLearnChannel () const noexcept override { return channel; }
    bool pressureAsPolyAftertouch () const noexcept override { return poly; }
    void setPressureAsPolyAftertouch (bool p) noexcept override { poly = p; }
};

// A plain copy of the fields the tests look at, so the results outlive the menu they came from.
struct LaneMenuItem
{
    juce::String text;
    int id;
    bool enabled, ticked, sub;
};
std::vector<LaneMenuItem> laneMenuItems (const juce::PopupMenu& menu)
{
    std::vector<LaneMenuItem> out;
    // The true makes the iterator enter submenus, so nested entries such as the channels land in
    // the same flat list. An entry that opens a submenu is listed too, with sub set.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next ();)
    {
        const auto& item = it.getItem ();
        if (! item.isSeparator && ! item.isSectionHeader)
            out.push_back ({item.text, item.itemID, item.isEnabled, item.isTicked, item.subMenu != nullptr});
    }
    return out;
}
// Returns the first entry with that text, or nullptr. The pointer reaches into the vector passed
// in, so it is good only as long as that vector; with a temporary, that means within the same
// expression.
const LaneMenuItem* findLaneItem (const std::vector<LaneMenuItem>& items, const juce::String& text)
{
    for (const auto& i : items)
        if (i.text == text)
            return &i;
    return nullptr;
}

struct CcFixture : test::RollFixture
{
    LearnHost host;
    std::function<void (int)> done;
    int laneId = 0;
    CcFixture ()
    {
        roll.setHost (&host);
        // Keeps the callback instead of opening a menu, which would wait for a user.
        roll.ccLaneMenus.menuLauncher = [this] (const juce::PopupMenu&, std::function<void (int)> d) { done = d; };
        laneId = sequence.addCCLane (7, "Volume", 0);
        // The lane was added to the model only; the roll lists it after this sync.
        roll.syncLanesFromModel ();
    }
    // Looks the lane up afresh on each call, since a choice may change the roll's list. If the id
    // is gone, a default lane comes back, so a check fails on its values instead of reading a dead
    // reference.
    const CCAutomationLane& lane () const
    {
        for (const auto& l : roll.getLanes ())
            if (l.id == laneId)
                return l;
        static const CCAutomationLane none;
        return none;
    }
};
} // namespace

TEST_F (CcFixture, LearningTakesTheLastControllerSinceItStartedAndCancelLeavesTheLane)
{
    auto& cc = roll.ccLaneMenus;
    // Learning remembers the counter at its start, here 5. While it still reads 5, completeLearn
    // has nothing to take.
    host.counter = 5;
    cc.applyCcLaneMenuChoice (laneId, 3);
    EXPECT_EQ (cc.learnLaneId, laneId);
    EXPECT_EQ (laneMenuItems (cc.laneMenu (laneId)).front ().text, "Cancel Learn");
    EXPECT_FALSE (cc.completeLearn ()) << "nothing arrived yet";
    // The counter jumps by two, so more than one controller has passed; only the latest number and
    // channel are used.
    host.counter = 7, host.number = 11, host.channel = 3;
    EXPECT_TRUE (cc.completeLearn ());
    EXPECT_EQ (lane ().cc, 11);
    EXPECT_EQ (lane ().ch, 3);
    EXPECT_EQ (lane ().name, ccControllerName (11));
    EXPECT_EQ (cc.learnLaneId, -1);
    EXPECT_EQ (sequence.getCCLanesCopy ().front ().cc, 11) << "the model has it";

    // -99 is the source choice that starts learning, a second way in besides menu id 3. Id 3
    // starts or cancels depending on whether this lane is learning.
    cc.applyLaneSourceChoice (laneId, -99);
    EXPECT_EQ (lane ().name, "Learning...");
    cc.applyCcLaneMenuChoice (laneId, 3); // Cancel Learn
    // The counter moves on after the cancel, which would complete a learn still in progress.
    host.counter = 9, host.number = -1;
    EXPECT_FALSE (cc.completeLearn ());
    EXPECT_EQ (lane ().cc, 11);

    cc.applyLaneSourceChoice (laneId, -99);
    // A number of -1 is taken as a source like any other, not as "nothing arrived": the lane ends
    // up with cc -1.
    host.counter = 10, host.number = -1, host.channel = 5;
    cc.completeLearn ();
    EXPECT_EQ (lane ().cc, -1);
    EXPECT_EQ (lane ().name, "CC-1");
}

TEST_F (CcFixture, TheLaneMenuSetsChannelColourAndDeletesTheSelectedLane)
{
    auto& cc = roll.ccLaneMenus;
    const auto items = laneMenuItems (cc.laneMenu (laneId));
    ASSERT_NE (findLaneItem (items, "Channel 1"), nullptr);
    EXPECT_TRUE (findLaneItem (items, "Channel 1")->ticked);
    // Channel ids are 100 plus the channel and colour ids are 200 plus the colour's index, so 110
    // sets channel 10 and 202 the colour at index 2.
    EXPECT_EQ (findLaneItem (items, "Channel 16")->id, 116);
    EXPECT_EQ (findLaneItem (items, "Violet")->id, 202);
    EXPECT_NE (findLaneItem (items, "Custom..."), nullptr);
    EXPECT_EQ (findLaneItem (items, "Delete Lane")->id, 2);
    EXPECT_TRUE (laneMenuItems (cc.laneMenu (999)).empty ()) << "no such lane";

    cc.applyCcLaneMenuChoice (laneId, 110);
    EXPECT_EQ (lane ().ch, 10);
    cc.applyCcLaneMenuChoice (laneId, 202);
    EXPECT_EQ (lane ().color, laneColourForIndex (2));
    EXPECT_TRUE (findLaneItem (laneMenuItems (cc.laneMenu (laneId)), "Violet")->ticked);

    // Makes the lane both the selected one and the one being learnt, so that deleting it has to
    // clear both references.
    roll.lanePanel.state ().activeLaneTab = 4;
    roll.lanePanel.state ().activeCcLaneId = laneId;
    cc.startLearn (laneId);
    cc.applyCcLaneMenuChoice (laneId, 2);
    EXPECT_TRUE (sequence.getCCLanesCopy ().empty ());
    EXPECT_EQ (roll.lanePanel.state ().activeCcLaneId, -1);
    EXPECT_EQ (cc.learnLaneId, -1);
    EXPECT_FALSE (sequence.canUndo ()) << "no undo step";
}

TEST_F (CcFixture, TheChooserDecodesItsChoicesAndOffersMappedParameters)
{
    auto& cc = roll.ccLaneMenus;
    auto items = laneMenuItems (cc.laneSourceMenu ());
    ASSERT_NE (findLaneItem (items, "Plugin Parameters (learn one first)"), nullptr);
    EXPECT_FALSE (findLaneItem (items, "Plugin Parameters (learn one first)")->enabled);
    // Controller ids are 100 plus the number: 101 is controller 1 and 111 controller 11.
    EXPECT_EQ (findLaneItem (items, "1: Modulation Wheel")->id, 101);
    EXPECT_NE (findLaneItem (items, "Pitch Bend"), nullptr);
    host.parameterNames[3] = "Param 4";
    // The menu is built from the host's names at the time of the call, so it has to be fetched
    // again after a name is added.
    items = laneMenuItems (cc.laneSourceMenu ());
    ASSERT_NE (findLaneItem (items, "Param 4"), nullptr);
    EXPECT_EQ (findLaneItem (items, "Param 4")->id, 5003);

    struct Case
    {
        int id;
        bool decoded;
        int value;
    };
    // A parameter's id is 5000 plus its index and decodes to -1000 minus the index: 5003 gives
    // index 3, then -1003. Id 0, which JUCE reports for a dismissed menu, is refused, and so is 4.
    for (const auto& c : {Case{5003, true, -1003}, Case{111, true, 11}, Case{1, true, -1}, Case{2, true, -2},
                          Case{3, true, -99}, Case{4, false, 0}, Case{0, false, 0}})
    {
        int value = 0;
        EXPECT_EQ (RollCcLanes::decodeSourceChoice (c.id, value), c.decoded) << c.id;
        if (c.decoded)
        {
            EXPECT_EQ (value, c.value) << c.id;
        }
    }

    cc.applyLaneSourceChoice (laneId, 74);
    EXPECT_EQ (lane ().cc, 74);
    // Adding with the learn choice makes the lane first and then learns on it, so learnLaneId has
    // to be the new lane's id and not the fixture's.
    cc.addLaneFromChoice (-99);
    EXPECT_EQ (roll.getLanes ().size (), 2u);
    EXPECT_EQ (roll.getLanes ().back ().name, "Learning...");
    EXPECT_EQ (cc.learnLaneId, roll.getLanes ().back ().id);
}

TEST_F (CcFixture, ThePressureMenuFollowsTheOutputModeAndAddsOneChannelPressureLane)
{
    auto& cc = roll.ccLaneMenus;
    auto items = laneMenuItems (cc.pressureOutputMenu ());
    ASSERT_EQ (items.size (), 4u);
    EXPECT_FALSE (items[0].enabled);
    EXPECT_FALSE (items[1].enabled);
    EXPECT_EQ (items[2].text, "MPE: each note sends pressure on its own channel");
    // The entries depend on the host's output mode at the time of building, so the menu is fetched
    // again after the change.
    host.output = OutputMode::monoBend;
    items = laneMenuItems (cc.pressureOutputMenu ());
    ASSERT_EQ (items.size (), 3u);
    EXPECT_TRUE (items[1].ticked) << "channel aftertouch is the default";
    // This 1 is a choice id, not a position: it turns poly aftertouch on, while the entry at index
    // 1 above is channel aftertouch.
    cc.applyPressureOutputChoice (1);
    EXPECT_TRUE (host.poly);

    cc.applyPressureOutputChoice (4);
    cc.applyPressureOutputChoice (4);
    int pressureLanes = 0;
    for (const auto& l : sequence.getCCLanesCopy ())
        pressureLanes += l.cc == CCAutomationLane::channelPressure ? 1 : 0;
    EXPECT_EQ (pressureLanes, 1) << "the second time selects the same lane";
    EXPECT_EQ (roll.lanePanel.state ().activeCcLaneId, roll.getLanes ().back ().id);
}

// Choosing a mapped parameter that already has a lane selects that lane instead of adding another.
TEST_F (CcFixture, ChoosingAParameterTwiceFromThePlusTabKeepsOneLaneForIt)
{
    host.parameterNames[3] = "Cutoff";
    roll.setExpressionPanelOpen (true);
    // The tab rectangles used below come from the panel's layout, so the panel is opened and
    // painted before they are read.
    paintOnce ();
    const auto before = roll.getLanes ().size ();
    // A click: button down and up at the same point, then a paint so that the next layout read
    // reflects what the click changed.
    const auto press = [this] (juce::Point<float> at)
    {
        roll.mouseDown (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at,
                                          juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                          0.0f, 0.0f, &roll, &roll, juce::Time::getCurrentTime (), at,
                                          juce::Time::getCurrentTime (), 1, false));
        roll.mouseUp (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, {}, 1.0f, 0.0f, 0.0f,
                                        0.0f, 0.0f, &roll, &roll, juce::Time::getCurrentTime (), at,
                                        juce::Time::getCurrentTime (), 1, false));
        paintOnce ();
    };
    // The first round adds the parameter's lane; the second has to find it again. From one lane
    // before, the count must end at two, not three.
    for (int i = 0; i < 2; ++i)
    {
        // Each new lane's tab moves the plus tab along.
        const auto plus = roll.lanePanel.state ().layout.plusTab;
        ASSERT_FALSE (plus.isEmpty ());
        // Cleared so that the check below proves this press opened the chooser, rather than
        // finding the callback of the round before.
        done = nullptr;
        press (plus.getCentre ());
        ASSERT_TRUE (done != nullptr) << "the plus tab opens the chooser";
        done (5003);
        paintOnce ();
        EXPECT_EQ (roll.lanePanel.state ().activeCcLaneId, roll.getLanes ().back ().id) << "the chosen lane shows";
        // Away to the Volume lane's tab, so the second choice has to come back.
        ASSERT_FALSE (roll.lanePanel.state ().layout.ccTabs.empty ());
        press (roll.lanePanel.state ().layout.ccTabs.front ().getCentre ());
        EXPECT_EQ (roll.lanePanel.state ().activeCcLaneId, laneId);
    }
    EXPECT_EQ (roll.getLanes ().size (), before + 1);
    EXPECT_EQ (roll.getLanes ().back ().name, "Cutoff");
}
