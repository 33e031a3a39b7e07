/*
 * Drives the roll's loop menu without putting a menu on screen. The fixture swaps the menu
 * launcher for a lambda that records the items and holds on to the completion callback, so a test
 * opens the menu at a beat, checks what it offers, then answers with a result id. Effects are read
 * back from the roll's view, its notices and the fake host. The other tests cover free trigger
 * keys, bar labels, a late menu answer and loop requests from scripts.
 */
#include "gui/roll/PianoRollEditor.h"

#include "gui/paint/NoteNaming.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
// Fields not set here keep the record's defaults; the tests count on such a cue being enabled.
TriggerCueRecord cueOn (int note, bool allOctaves = false)
{
    TriggerCueRecord c;
    c.note = note;
    c.allOctaves = allOctaves;
    return c;
}

struct LoopMenuFixture : test::RollFixture
{
    test::FakeRollHost host;
    std::vector<juce::String> items;
    std::vector<bool> enabled;
    std::function<void (int)> done;

    LoopMenuFixture ()
    {
        roll.setHost (&host);
        roll.loopMenu.menuLauncher = [this] (const juce::PopupMenu& menu, std::function<void (int)> d)
        {
            items.clear ();
            enabled.clear ();
            // Separators are left out, so items[i] and enabled[i] describe the same entry and
            // indexes count real items.
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
                if (! it.getItem ().isSeparator)
                {
                    items.push_back (it.getItem ().text);
                    enabled.push_back (it.getItem ().isEnabled);
                }
            // Kept, not called: the menu counts as open until the test calls done with an id, and
            // the next showing replaces it.
            done = std::move (d);
        };
        paintOnce ();
    }
    float xOf (double beat) const { return roll.getGeometry ().beatToX (beat); }
    // Writes the ruler's state directly, so equal beats give a selection that exists but has no
    // length.
    void select (double start, double end)
    {
        roll.ruler.selection.exists = true;
        roll.ruler.selection.start = start;
        roll.ruler.selection.end = end;
    }
};
} // namespace

TEST (LoopMenu, TheFreeKeySkipsClaimedKeysAndPitchClassesAndBarLabelsDropZeros)
{
    EXPECT_EQ (freeTriggerNote ({}), 48);
    // The all-octaves cue on 62 claims its whole pitch class: 62 % 12 and 50 % 12 are both 2, so
    // the search moves on to 51.
    EXPECT_EQ (freeTriggerNote ({cueOn (48), cueOn (49), cueOn (62, true)}), 51) << "50 is a D";
    auto disabled = cueOn (62, true);
    disabled.enabled = false;
    EXPECT_EQ (freeTriggerNote ({cueOn (48), cueOn (49), disabled}), 50);
    // Key 48 is free here; the sixteen cues alone exhaust the supply, even though they share one
    // key.
    EXPECT_EQ (freeTriggerNote (std::vector<TriggerCueRecord> (16, cueOn (100))), -1);
    std::vector<TriggerCueRecord> allClasses;
    // Twelve cues stay below sixteen, but together they claim each pitch class.
    for (int pc = 0; pc < 12; ++pc)
        allClasses.push_back (cueOn (pc, true));
    EXPECT_EQ (freeTriggerNote (allClasses), -1);

    struct Case
    {
        double beat, bar;
        const char* label;
    };
    // The label is beat / bar + 1 with up to two decimals: 6 / 4 + 1 gives 2.5, and 1 / 3 + 1
    // gives 1.33.
    for (const auto& c : {Case{4.0, 4.0, "2"}, Case{6.0, 4.0, "2.5"}, Case{0.0, 4.0, "1"}, Case{1.0, 3.0, "1.33"},
                          Case{12.0, 4.0, "4"}})
        EXPECT_EQ (barLabel (c.beat, c.bar), c.label) << c.beat;
}

TEST_F (LoopMenuFixture, ARightClickOverBeatNineOffersBarThreeAndLoopsIt)
{
    // With four-beat bars, beat 9 falls in the bar from 8 to 12, the third.
    roll.loopMenu.showLoopTriggerMenu ({xOf (9.0), 30.0f});
    EXPECT_EQ (items, (std::vector<juce::String>{"Set loop markers on bar 3", "Loop from bar 3 to the end",
                                                 "Enable loop", "Clear loop markers"}));
    EXPECT_EQ (enabled, (std::vector<bool>{true, true, false, false})) << "no loop to switch or clear yet";
    done (RollLoopMenu::loopBar);
    EXPECT_DOUBLE_EQ (roll.rollView.loopRangeStart, 8.0);
    EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, 12.0);
    EXPECT_TRUE (roll.rollView.loopRangeOn);
    EXPECT_EQ (roll.notices.toastText (), "Loop 8.00 - 12.00 b");

    roll.loopMenu.showLoopTriggerMenu ({xOf (9.0), 30.0f});
    EXPECT_EQ (items[2], "Disable loop");
    done (RollLoopMenu::toggleLoop);
    EXPECT_FALSE (roll.rollView.loopRangeOn);
    EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, 12.0) << "turning it off keeps the flags";
    roll.loopMenu.showLoopTriggerMenu ({xOf (9.0), 30.0f});
    done (RollLoopMenu::clearLoop);
    // A negative end stands for no markers.
    EXPECT_LT (roll.rollView.loopEndBeat, 0.0);
    EXPECT_EQ (roll.notices.toastText (), "Loop markers cleared");

    // The start is clamped to 0, and the end of 0.5 comes out one beat past it.
    roll.loopMenu.applyLoopRange (-3.0, 0.5);
    EXPECT_DOUBLE_EQ (roll.rollView.loopRangeStart, 0.0);
    EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, 1.0);
}

TEST_F (LoopMenuFixture, ASelectionBecomesATriggerCueOnTheFreeKey)
{
    host.cues = {cueOn (48), cueOn (49)};
    select (4.0, 12.0);
    roll.loopMenu.showLoopTriggerMenu ({xOf (5.0), 30.0f});
    const auto name = spellNoteName (roll.getNaming ().noteNaming (), 50, 0);
    ASSERT_EQ (items.size (), 6u);
    EXPECT_EQ (items.front (), "Set loop markers to the selection (4.0 - 12.0 b)");
    EXPECT_EQ (items.back (), "Make MIDI trigger from the selection (" + name + ")");
    done (RollLoopMenu::makeTrigger);
    ASSERT_EQ (host.cues.size (), 3u);
    const auto& cue = host.cues.back ();
    EXPECT_EQ (cue.note, 50);
    // Two cues were there already, so the name counts to 3 while the colour index, counted from 0,
    // is 2.
    EXPECT_EQ (cue.name, "Trigger 3");
    EXPECT_EQ (cue.colorIndex, 2);
    EXPECT_DOUBLE_EQ (cue.beat, 4.0);
    EXPECT_DOUBLE_EQ (cue.endBeat, 12.0);
    EXPECT_DOUBLE_EQ (cue.loopDur, 8.0);
    EXPECT_DOUBLE_EQ (cue.loopBack, -1.0);
    EXPECT_TRUE (cue.enabled);
    EXPECT_TRUE (host.triggersOn);
    EXPECT_EQ (host.playback, PlaybackMode::trigger);
    // Bars come from the beats: 4 / 4 + 1 = 2 and 12 / 4 + 1 = 4.
    EXPECT_EQ (roll.notices.title (), "Trigger on " + name + ": bars 2 - 4");
    EXPECT_EQ (roll.notices.detail (), "Playback switched to TRIGGER - click AUTO to go back.");

    select (4.0, 4.0);
    EXPECT_FALSE (roll.loopMenu.makeTriggerFromSelection (51)) << "an empty selection";
    select (4.0, 12.0);
    // At the limit the item stays listed but disabled, and a direct call is refused too, leaving
    // the cues as they were.
    host.cues.assign (16, cueOn (100));
    roll.loopMenu.showLoopTriggerMenu ({xOf (5.0), 30.0f});
    EXPECT_EQ (items.back (), "Make MIDI trigger (all 16 in use)");
    EXPECT_FALSE (enabled.back ());
    EXPECT_FALSE (roll.loopMenu.makeTriggerFromSelection (51));
    EXPECT_EQ (host.cues.size (), 16u);
}

TEST (LoopMenu, AResultAfterTheRollIsGoneIsIgnored)
{
    // No fixture sets JUCE up here. Declared first, the initialiser outlives the roll.
    juce::ScopedJuceInitialiser_GUI gui;
    NoteSequence sequence;
    std::function<void (int)> late;
    {
        PianoRollEditor roll (sequence);
        roll.setBounds (0, 0, 1200, 700);
        roll.loopMenu.menuLauncher = [&late] (const juce::PopupMenu&, std::function<void (int)> d) { late = d; };
        roll.loopMenu.showLoopTriggerMenu ({300.0f, 30.0f});
    }
    ASSERT_TRUE (late != nullptr);
    late (RollLoopMenu::loopBar); // must not touch the destroyed roll
}

// A plug-in's DAW decides what repeats while it plays, its own loop on or not; stopped, or
// standalone, the request is taken.
TEST_F (LoopMenuFixture, AScriptLoopRequestIsRefusedWhileTheHostPlaysWithoutItsLoop)
{
    host.plugin = true;
    host.hostPlaying = true; // playing, the host's loop switched off
    EXPECT_FALSE (roll.loopMenu.applyLoopRequest (false, false, 2.0, 6.0));
    EXPECT_DOUBLE_EQ (roll.rollView.loopRangeStart, 0.0);
    EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, -1.0);
    // hostPlaying stays true, so being a plug-in is what made the same request fail above.
    host.plugin = false; // standalone, playing
    EXPECT_TRUE (roll.loopMenu.applyLoopRequest (false, false, 2.0, 6.0));
    EXPECT_DOUBLE_EQ (roll.rollView.loopRangeStart, 2.0);
    EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, 6.0);
}

TEST_F (LoopMenuFixture, AScriptLoopRequestIsRefusedWhileTheHostsLoopIsInCharge)
{
    host.plugin = true;
    host.hostPlaying = true;
    roll.rollView.hostLoopInCharge = true;
    EXPECT_FALSE (roll.loopMenu.applyLoopRequest (true, true, 2.0, 6.0));
    EXPECT_DOUBLE_EQ (roll.rollView.loopRangeStart, 0.0);
    EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, -1.0);
}
