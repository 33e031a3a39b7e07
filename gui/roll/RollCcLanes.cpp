/*
 * Builds the popup menus of the roll's controller lanes and turns the picked ids into edits of the
 * note sequence. The ids set by a menu's builder are read back by an apply or decode method, so
 * both sides have to change together. Lane edits go to the sequence first; the view's lanes are
 * then synced from it and the surface is repainted. Learning spans several calls: startLearn
 * records the lane and the host's counter, and completeLearn writes the controller once that
 * counter has moved.
 */
#include "gui/roll/RollCcLanes.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollLanePanel.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/CCAutomationLane.h"
#include "model/NoteSequence.h"
#include "model/NoteSequenceEdit.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"

namespace quirkstave
{

namespace
{
// A bullseye: the faces and their fallback have no emoji.
const juce::String directHit = juce::String::charToString ((juce::juce_wchar) 0x25CE);
// The position of a name is the index given to laneColourForIndex, so the order here has to follow
// that palette, and the count has to match the 8 in laneMenu.
constexpr const char* colourNames[] = {"Green", "Amber", "Violet", "Pink", "Cyan", "Red", "Blue", "Lime"};
// Lies outside controller numbers 0 to 127 and the negative values for bend, pressure and
// parameters, so a single int can carry any choice.
constexpr int learnChoice = -99;

// A name beginning with CC counts as no name: if controller 3 came back as CC3, the item would
// read "3: -".
juce::String controllerItem (int cc)
{
    const auto name = ccControllerName (cc);
    return juce::String (cc) + ": " + (name.startsWith ("CC") ? juce::String ("-") : name);
}
} // namespace

// Shows a menu whose result arrives later, possibly after this object is gone. The result is
// wrapped so that done runs only while the object lives; done may therefore capture this.
void RollCcLanes::launch (const juce::PopupMenu& menu, std::function<void (int)> done)
{
    // Held weakly, so a pending menu does not keep the flag itself alive.
    std::weak_ptr<bool> living = alive;
    auto guarded = [living, done = std::move (done)] (int result)
    {
        if (const auto a = living.lock (); a != nullptr && *a)
            done (result);
    };
    if (menuLauncher)
    {
        menuLauncher (menu, std::move (guarded));
        return;
    }
    // The menu comes in as const, so a temporary copy is shown. The one-pixel target area opens it
    // at the mouse.
    juce::PopupMenu (menu).showMenuAsync (
        juce::PopupMenu::Options ()
            .withTargetComponent (&ctx.surface)
            .withTargetScreenArea ({juce::Desktop::getMousePosition (), juce::Point<int> (1, 1)}),
        std::move (guarded));
}

// Runs change on one lane inside a sequence edit, republishes the lanes and refreshes the view.
// Returns false, with no republish and no repaint, when the id is unknown.
template <typename Change>
bool RollCcLanes::editLane (int laneId, Change&& change)
{
    {
        // The inner braces end this edit before the view syncs from the model below.
        NoteSequence::ScopedEdit edit (ctx.edits.sequence ());
        auto* lane = edit.editCCLane (laneId);
        // A lane may have been deleted while its menu or colour picker was still open.
        if (lane == nullptr)
            return false;
        change (*lane);
        edit.republishCCLanes ();
    }
    ctx.edits.syncLanesFromModel ();
    ctx.surface.repaint ();
    return true;
}

void RollCcLanes::selectLane (int laneId)
{
    auto& s = lanePanel.state ();
    // A negative id clears the active lane but leaves the current tab alone.
    s.activeLaneTab = laneId >= 0 ? (int) LanePanelTab::ccTab : s.activeLaneTab;
    s.activeCcLaneId = laneId;
}

//============================================================================== the lane chip menu
juce::PopupMenu RollCcLanes::laneMenu (int laneId) const
{
    juce::PopupMenu menu;
    const CCAutomationLane* lane = nullptr;
    for (const auto& l : ctx.view.lanes)
        if (l.id == laneId)
            lane = &l;
    // An empty menu means the lane does not exist; showCcLaneMenu then opens nothing.
    if (lane == nullptr)
        return menu;
    // One id serves both texts, because applyCcLaneMenuChoice toggles learning for this lane.
    menu.addItem (3, learnLaneId == laneId ? juce::String ("Cancel Learn") : directHit + " Learn");
    menu.addSeparator ();
    menu.addItem (1, "Change CC Number...");
    juce::PopupMenu channels;
    // Ids 101 to 116 carry the channel: channel 5 is id 105, and the apply method subtracts 100
    // again.
    for (int ch = 1; ch <= 16; ++ch)
        channels.addItem (100 + ch, "Channel " + juce::String (ch), true, lane->ch == ch);
    menu.addSubMenu ("MIDI Channel", channels);
    juce::PopupMenu colours;
    for (int i = 0; i < 8; ++i)
    {
        juce::PopupMenu::Item item (colourNames[i]);
        item.itemID = 200 + i;
        item.colour = juce::Colour (laneColourForIndex (i));
        item.isTicked = lane->color == laneColourForIndex (i);
        colours.addItem (item);
    }
    colours.addSeparator ();
    // Kept outside 200 to 207, so the palette range test does not catch it.
    colours.addItem (299, "Custom...");
    menu.addSubMenu ("Colour", colours);
    menu.addSeparator ();
    menu.addItem (2, "Delete Lane");
    return menu;
}

void RollCcLanes::showCcLaneMenu (int laneId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto menu = laneMenu (laneId);
    if (menu.getNumItems () == 0)
        return;
    launch (menu, [this, laneId] (int result) { applyCcLaneMenuChoice (laneId, result); });
}

void RollCcLanes::setLearning (int laneId)
{
    learnLaneId = laneId;
    lanePanel.state ().ccLearnLaneId = laneId; // the chip shows it
}

// The counter is stored as it stands now, so a controller received before this call does not
// complete the learning.
void RollCcLanes::startLearn (int laneId)
{
    setLearning (laneId);
    if (const RollInputHost* host = ctx.host ())
        learnStamp = host->ccLearnCounter ();
}

// Ids without a branch change nothing, among them the 0 that JUCE reports when a menu is
// dismissed.
void RollCcLanes::applyCcLaneMenuChoice (int laneId, int result)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (result == 3)
    {
        if (learnLaneId == laneId)
            setLearning (-1);
        else
            startLearn (laneId);
        ctx.surface.repaint ();
    }
    else if (result == 1)
    {
        // Opens a second menu, so the lane may be gone by the time its choice arrives; editLane
        // then finds nothing to change.
        showLaneSourceMenu ([this, laneId] (int value) { applyLaneSourceChoice (laneId, value); });
    }
    else if (result == 2)
    {
        auto lanes = ctx.edits.sequence ().getCCLanesCopy ();
        // The size tells whether the lane was found; the lanes are written back only if one was
        // removed.
        const auto before = lanes.size ();
        lanes.erase (std::remove_if (lanes.begin (), lanes.end (), [laneId] (const auto& l) { return l.id == laneId; }),
                     lanes.end ());
        if (lanes.size () != before)
            ctx.edits.sequence ().setCCLanes (std::move (lanes));
        auto& s = lanePanel.state ();
        // The panel must not keep pointing at the removed lane. If the controller tab was showing,
        // it falls back to tab 0.
        if (s.activeCcLaneId == laneId)
        {
            s.activeCcLaneId = -1;
            if (s.activeLaneTab == (int) LanePanelTab::ccTab)
                s.activeLaneTab = 0;
        }
        // Otherwise completeLearn would go on waiting on behalf of a lane that no longer exists.
        if (learnLaneId == laneId)
            setLearning (-1);
        ctx.edits.syncLanesFromModel ();
        ctx.surface.repaint ();
    }
    else if (result >= 101 && result <= 116)
        editLane (laneId, [result] (CCAutomationLane& l) { l.ch = result - 100; });
    else if (result >= 200 && result <= 207)
        editLane (laneId, [result] (CCAutomationLane& l) { l.color = laneColourForIndex (result - 200); });
    else if (result == 299)
    {
        juce::Colour current;
        for (const auto& l : ctx.view.lanes)
            if (l.id == laneId)
                current = juce::Colour (l.color);
        // Listens to its own change messages, so each colour change in the open picker is written
        // to the lane at once, without a confirming step.
        struct LaneColourPick final : juce::ColourSelector, juce::ChangeListener
        {
            std::function<void (juce::Colour)> onPick;
            LaneColourPick () { addChangeListener (this); }
            ~LaneColourPick () override { removeChangeListener (this); }
            void changeListenerCallback (juce::ChangeBroadcaster*) override
            {
                if (onPick)
                    onPick (getCurrentColour ());
            }
        };
        auto pick = std::make_unique<LaneColourPick> ();
        pick->setSize (260, 320);
        // Setting the starting colour sends no notification, so merely opening the picker does not
        // edit the lane.
        pick->setCurrentColour (current, juce::dontSendNotification);
        std::weak_ptr<bool> living = alive;
        // The call-out owns the picker and can outlive this object, hence the same liveness test
        // as in launch.
        pick->onPick = [this, living, laneId] (juce::Colour c)
        {
            if (const auto a = living.lock (); a != nullptr && *a)
                editLane (laneId, [c] (CCAutomationLane& l) { l.color = c.getARGB (); });
        };
        const auto at = juce::Desktop::getMousePosition ();
        juce::CallOutBox::launchAsynchronously (std::move (pick), {at.x, at.y, 1, 1}, nullptr);
    }
}

//============================================================================== the controller chooser
juce::PopupMenu RollCcLanes::laneSourceMenu () const
{
    const auto* host = ctx.host ();
    const bool midiEffect = host != nullptr && host->isMidiEffectEdition ();
    juce::PopupMenu menu;
    menu.addItem (3, directHit + (midiEffect ? " Learn from a controller (move a knob)..." : " Learn..."));
    if (! midiEffect)
    {
        juce::PopupMenu parameters;
        // Only parameters that have a label are listed, but the id keeps the index k. With labels
        // at 0 and 7 alone, the ids are 5000 and 5007.
        if (host != nullptr)
            for (int k = 0; k < 128; ++k)
                if (const auto label = host->parameterLaneName (k); label.isNotEmpty ())
                    parameters.addItem (5000 + k, label);
        if (parameters.getNumItems () > 0)
            menu.addSubMenu ("Plugin Parameters", parameters);
        else
            menu.addItem (4, "Plugin Parameters (learn one first)", false);
    }
    menu.addSeparator ();
    // Shortcuts to the named controllers below 20. They share their ids with the entries in the
    // range submenus, so both routes decode alike.
    for (int cc = 0; cc < 20; ++cc)
        if (! ccControllerName (cc).startsWith ("CC"))
            menu.addItem (100 + cc, juce::String (cc) + ": " + ccControllerName (cc));
    static const char* const ranges[] = {"0-31 (All Controllers)", "32-63 (LSB Controllers)",
                                         "64-95 (Switches & Effects)", "96-127 (Data/Misc)"};
    for (int r = 0; r < 4; ++r)
    {
        menu.addSeparator ();
        juce::PopupMenu sub;
        // Each submenu covers 32 controllers: r = 2 gives 64 to 95, with ids 164 to 195.
        for (int cc = r * 32; cc < r * 32 + 32; ++cc)
            sub.addItem (100 + cc, controllerItem (cc));
        menu.addSubMenu (ranges[r], sub);
    }
    menu.addSeparator ();
    menu.addItem (1, "Pitch Bend");
    menu.addItem (2, "Channel Pressure (Aftertouch)");
    return menu;
}

// The tests run from the largest range down, since a parameter id would also pass the test for
// 100. Id 5003 gives -1003 (parameter 3), and id 174 gives controller 74. On false, value is left
// untouched.
bool RollCcLanes::decodeSourceChoice (int id, int& value) noexcept
{
    if (id >= 5000)
        value = 4000 - id;
    else if (id >= 100)
        value = id - 100;
    else if (id == 1)
        value = CCAutomationLane::pitchBend;
    else if (id == 2)
        value = CCAutomationLane::channelPressure;
    else if (id == 3)
        value = learnChoice;
    else
        return false;
    return true;
}

// done is not called when the menu is dismissed or the id stands for no choice.
void RollCcLanes::showLaneSourceMenu (std::function<void (int)> done)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    launch (laneSourceMenu (),
            [done = std::move (done)] (int id)
            {
                int value = 0;
                if (decodeSourceChoice (id, value))
                    done (value);
            });
}

void RollCcLanes::applyLaneSourceChoice (int laneId, int value)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (value == learnChoice)
    {
        startLearn (laneId);
        // Only the name changes for now; the lane keeps its controller until completeLearn
        // replaces it.
        editLane (laneId, [] (CCAutomationLane& l) { l.name = "Learning..."; });
        return;
    }
    editLane (laneId, [value] (CCAutomationLane& l) { l.cc = value, l.name = ccControllerName (value); });
}

void RollCcLanes::addLaneFromChoice (int value)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& seq = ctx.edits.sequence ();
    // Parameter values run downwards from firstParameter, so the comparison is "less than or
    // equal".
    const bool parameter = value <= CCAutomationLane::firstParameter;
    if (parameter)
    {
        // A parameter drives one lane: choosing it again goes back to that lane.
        ctx.edits.syncLanesFromModel ();
        for (const auto& l : ctx.view.lanes)
            if (l.cc == value)
            {
                selectLane (l.id);
                ctx.surface.repaint ();
                return;
            }
    }
    const int count = (int) seq.getCCLanesCopy ().size ();
    juce::String name = value == learnChoice ? juce::String ("Learning...") : ccControllerName (value);
    if (parameter)
    {
        // Turns the value back into the parameter index: -1003 is index 3, named "Param 4" unless
        // the host has a label for it.
        const int index = CCAutomationLane::firstParameter - value;
        name = "Param " + juce::String (index + 1);
        if (const RollSketchHost* host = ctx.host ())
            if (const auto label = host->parameterLaneName (index); label.isNotEmpty ())
                name = label;
    }
    // A learning lane starts on controller 1 as a placeholder until one is learned.
    const int id = seq.addCCLane (value == learnChoice ? 1 : value, name, count);
    ctx.edits.syncLanesFromModel ();
    selectLane (id);
    if (value == learnChoice)
        startLearn (id);
    ctx.surface.repaint ();
}

//============================================================================== pressure output
juce::PopupMenu RollCcLanes::pressureOutputMenu () const
{
    const RollSoundHost* host = ctx.host ();
    juce::PopupMenu menu;
    if (host == nullptr)
        return menu;
    // Poly or channel can be chosen only in this mode. Otherwise both items are disabled and
    // unticked, and a disabled MPE line states what happens instead.
    const bool pw = host->outputMode () == OutputMode::monoBend;
    const bool poly = host->pressureAsPolyAftertouch ();
    menu.addSectionHeader (pw ? "Pitch Wheel output: send Pressure as" : "Pressure (MPE output)");
    menu.addItem (1, "Poly Aftertouch (each note, on its own key)", pw, pw && poly);
    menu.addItem (2, "Channel Aftertouch (the lead note, for every note)", pw, pw && ! poly);
    if (! pw)
        menu.addItem (3, "MPE: each note sends pressure on its own channel", false, false);
    menu.addSeparator ();
    menu.addItem (4, "Add a Channel Pressure lane (song-level aftertouch)");
    return menu;
}

void RollCcLanes::showPressureOutputMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto menu = pressureOutputMenu ();
    if (menu.getNumItems () == 0)
        return;
    launch (menu, [this] (int result) { applyPressureOutputChoice (result); });
}

void RollCcLanes::applyPressureOutputChoice (int result)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    RollSoundHost* host = ctx.host ();
    if (host == nullptr)
        return;
    if (result == 1 || result == 2)
    {
        host->setPressureAsPolyAftertouch (result == 1);
        ctx.surface.repaint ();
        return;
    }
    if (result != 4)
        return;
    // Synced first so that the search sees the current lanes; an existing pressure lane is
    // selected rather than a second one added.
    ctx.edits.syncLanesFromModel ();
    for (const auto& l : ctx.view.lanes)
        if (l.cc == CCAutomationLane::channelPressure)
        {
            selectLane (l.id);
            ctx.surface.repaint ();
            return;
        }
    auto& seq = ctx.edits.sequence ();
    const int count = (int) seq.getCCLanesCopy ().size ();
    seq.addCCLane (CCAutomationLane::channelPressure, ccControllerName (CCAutomationLane::channelPressure), count);
    ctx.edits.syncLanesFromModel ();
    if (! ctx.view.lanes.empty ())
        selectLane (ctx.view.lanes.back ().id);
    ctx.surface.repaint ();
}

//============================================================================== learn
bool RollCcLanes::completeLearn ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const RollInputHost* host = ctx.host ();
    // Any difference from the stored counter counts as an arrival, so the test does not depend on
    // its direction.
    if (learnLaneId < 0 || host == nullptr || host->ccLearnCounter () == learnStamp)
        return false;
    const int number = host->ccLearnNumber (), channel = juce::jlimit (1, 16, host->ccLearnChannel ());
    // Copied because setLearning (-1) overwrites learnLaneId before the edit.
    const int id = learnLaneId;
    setLearning (-1);
    editLane (id, [number, channel] (CCAutomationLane& l)
              { l.cc = number, l.ch = channel, l.name = ccControllerName (number); });
    ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
