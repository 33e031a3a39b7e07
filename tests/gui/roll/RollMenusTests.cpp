/*
 * Exercises the roll's context menus through their two halves: the builders, whose items are
 * looked up by id, and the handlers, which take the id a user would have picked. A typical test
 * adds notes to the model, syncs the roll, selects, sends an id, and then checks the notes, the
 * selection, the toast and the number of undo steps. Menus are snapshots of the state at build
 * time, so a test builds a new one after a change. Prompts are answered by a made-up mouse press
 * on the dialog's confirm button. Settings are shared by the whole process, so the fixture puts
 * back those that tests alter.
 */
#include "gui/kit/ConfirmDialog.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quirkstave;
using test::noteOf;

namespace
{
// A copy of the fields the tests read, so a result does not depend on the menu it was found in,
// which is often a temporary.
struct Item
{
    juce::String text;
    bool enabled = false, ticked = false;
};

/** The item of a menu (or of its submenus) with the id. */
std::optional<Item> itemOf (const juce::PopupMenu& menu, int id)
{
    // The true makes the iterator descend into submenus; the first item with the id wins.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next ();)
        if (const auto& item = it.getItem (); item.itemID == id)
            return Item{item.text, item.isEnabled, item.isTicked};
    // Lets a test tell an absent item from a disabled one.
    return std::nullopt;
}

/** The name of a submenu holding an item with the id. */
juce::String submenuNameHolding (const juce::PopupMenu& menu, int id)
{
    // This loop stays on the top level while itemOf searches deeper, so the name is that of the
    // outermost submenu even for a nested item.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        if (const auto& item = it.getItem (); item.subMenu != nullptr && itemOf (*item.subMenu, id))
            return item.text;
    return {};
}

// Members are initialised in the order they stand: the home comes before the settings are reached,
// and the kept values are read before a test body can change them.
struct MenuFixture : test::RollFixture
{
    test::TempHome home;
    AppSettings& settings = AppSettings::instance ();
    const bool keptFreeTransform = settings.freeTransformShortcut;
    const int keptDensity = settings.autoGridDensity;
    const float keptDetail = settings.gridDetail;

    // The settings object outlives each test, so a changed shortcut or grid density would
    // otherwise leak into the next one.
    ~MenuFixture () override
    {
        settings.freeTransformShortcut = keptFreeTransform;
        settings.autoGridDensity = keptDensity;
        settings.gridDetail = keptDetail;
    }

    // Notes go into the model first; the sync then brings the roll up to date with them before a
    // menu or handler looks.
    int add (const NoteData& n)
    {
        const int id = sequence.addNote (n);
        roll.syncFromModel ();
        return id;
    }
    // Returns a copy, so call it again after an edit. An unknown id fails the test and yields a
    // default note.
    NoteData note (int id) const
    {
        NoteData n;
        EXPECT_TRUE (sequence.getNote (id, n)) << id;
        return n;
    }
    // The set must not be empty, because its first element is read for the focus. Sets are
    // ordered, so the focus lands on the lowest id.
    void select (std::set<int> ids)
    {
        roll.rollView.selectedNoteIds = ids;
        roll.rollView.focusedNoteId = *ids.begin ();
    }
};
} // namespace

//============================================================================== ghost and selection
TEST_F (MenuFixture, TheGhostMenuUnghostsOrDeletesItsNoteInOneUndoStep)
{
    const auto ghost = [] (NoteData& n) { n.ghosted = true; };
    const int a = add (noteOf (60, 0.0, 1.0).with (ghost));
    const int b = add (noteOf (62, 1.0, 1.0).with (ghost));
    auto& menus = roll.menus;
    EXPECT_EQ (itemOf (menus.buildGhostNoteMenu (), 1)->text, "Unghost Note");
    EXPECT_EQ (itemOf (menus.buildGhostNoteMenu (), 2)->text, "Delete Note");

    const auto undos = sequence.getUndoPushCount ();
    menus.handleGhostNoteMenuResult (0, a);
    EXPECT_EQ (sequence.getUndoPushCount (), undos) << "dismissed: nothing";
    menus.handleGhostNoteMenuResult (1, a);
    EXPECT_FALSE (note (a).ghosted);
    // Bringing a ghost back also selects it.
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int> ({a}));
    // Focus is put on the note about to be deleted, to show that the deletion clears it to -1 and
    // leaves no id of a missing note behind.
    roll.rollView.focusedNoteId = b;
    menus.handleGhostNoteMenuResult (2, b);
    EXPECT_EQ (sequence.getNoteCount (), 1);
    EXPECT_EQ (roll.rollView.focusedNoteId, -1);
    // One step for the unghosting, one for the deletion, none for the dismissal.
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 2);
}

TEST_F (MenuFixture, TheSelectionMenuNamesItsItemsAfterTheSelectionAndTheKeys)
{
    const int a = add (noteOf (60, 0.0, 1.0));
    const int b = add (noteOf (64, 1.0, 1.0));
    select ({a, b});
    auto& menus = roll.menus;
    // This setting decides who owns Ctrl+T, and the labels of both Tune and Free Transform follow
    // it.
    settings.freeTransformShortcut = true;
    auto menu = menus.buildSelectionMenu (a);
    EXPECT_EQ (itemOf (menu, 1)->text, "Delete 2 notes");
    EXPECT_EQ (itemOf (menu, 4)->text, "Tune 2 notes  (T)") << "Ctrl+T is Free Transform's";
    EXPECT_FALSE (itemOf (menu, 16)->enabled) << "nothing to paste";
    EXPECT_FALSE (itemOf (menu, 81)) << "no ratio link, no Remove Ratio Tuning";
    EXPECT_FALSE (itemOf (menu, 41)->enabled) << "no pitch points";
    EXPECT_EQ (itemOf (menu, 5)->text, "Ghost 2 notes");
    EXPECT_EQ (itemOf (menu, 70)->text, "Solo 2 notes") << "the clicked note with the selection";
    EXPECT_EQ (itemOf (menu, 28)->text, "Free Transform...  (Ctrl+T)");
    EXPECT_EQ (submenuNameHolding (menu, 27), "Pitch Points");

    settings.freeTransformShortcut = false;
    {
        // The edit goes to the model behind the roll's back, so it must be published and synced
        // before the menu is rebuilt.
        NoteSequence::ScopedEdit edit (sequence);
        edit.findNoteForEdit (b)->jik = 3;
        edit.findNoteForEdit (b)->ghosted = true;
        edit.publish ();
    }
    roll.syncFromModel ();
    menu = menus.buildSelectionMenu (a);
    EXPECT_EQ (itemOf (menu, 4)->text, "Tune 2 notes  (T / Ctrl+T)");
    EXPECT_EQ (itemOf (menu, 28)->text, "Free Transform...");
    EXPECT_TRUE (itemOf (menu, 81)) << "a ratio link lists Remove Ratio Tuning";
    // Only b is ghosted, yet the item already offers to unghost both: one ghost in the selection
    // is enough.
    EXPECT_EQ (itemOf (menu, 5)->text, "Unghost 2 notes");
}

TEST_F (MenuFixture, EachSelectionMenuItemActsOnTheSelectionInOneUndoStep)
{
    const int a = add (noteOf (60, 2.0, 1.0));
    const int b = add (noteOf (64, 3.0, 1.0).withPitch ({{0.0, 0.0}, {1.0, 1.0}}));
    auto& menus = roll.menus;

    // Copy, then Paste at the playhead: the block keeps its shape from the earliest start.
    select ({a, b});
    // The undo count is taken again before each part, so each check measures its own commands.
    auto undos = sequence.getUndoPushCount ();
    menus.handleNoteMenuResult (14, a);
    EXPECT_EQ (roll.editCommands.noteClipboard.size (), 2u);
    EXPECT_EQ (sequence.getUndoPushCount (), undos) << "copy edits nothing";
    // The earliest copied start, 2, moves to the playhead at 8. The note at 3 keeps its distance
    // of one beat and lands on 9.
    roll.ruler.setPlayhead (8.0);
    menus.handleNoteMenuResult (16, a);
    EXPECT_EQ (sequence.getNoteCount (), 4);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    EXPECT_EQ (roll.rollView.selectedNoteIds.size (), 2u) << "the pasted notes are the selection";
    std::vector<double> starts;
    for (int id : roll.rollView.selectedNoteIds)
        starts.push_back (note (id).start);
    std::sort (starts.begin (), starts.end ());
    EXPECT_EQ (starts, std::vector<double> ({8.0, 9.0}));

    // Ghost, then Delete of the pasted pair.
    undos = sequence.getUndoPushCount ();
    // The clicked note is the original a, while the pasted pair is what is selected. The commands
    // follow the selection, so a and b survive the delete below.
    menus.handleNoteMenuResult (5, a);
    for (int id : roll.rollView.selectedNoteIds)
        EXPECT_TRUE (note (id).ghosted);
    menus.handleNoteMenuResult (1, a);
    EXPECT_EQ (sequence.getNoteCount (), 2);
    EXPECT_TRUE (roll.rollView.selectedNoteIds.empty ());
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 2);

    // Remove Pitch Points (the pitch LFOs riding on them go too) and Delete LFOs.
    {
        // Gives b an LFO on top of its pitch curve, so that flattening has both to remove in a
        // single undo step.
        NoteSequence::ScopedEdit edit (sequence);
        edit.findNoteForEdit (b)->LFO.push_back ({});
        edit.publish ();
    }
    roll.syncFromModel ();
    select ({a, b});
    undos = sequence.getUndoPushCount ();
    menus.handleNoteMenuResult (41, a);
    EXPECT_TRUE (note (b).PP.empty ());
    EXPECT_TRUE (note (b).LFO.empty ()) << "no LFO is left without its curve";
    // Both notes are selected, but a has no pitch points and is not counted.
    EXPECT_EQ (roll.notices.toastText (), "Flattened 1 note");
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    {
        // This time a gets the LFO. It has no pitch points, so this shows that Delete LFOs works
        // without a curve.
        NoteSequence::ScopedEdit edit (sequence);
        edit.findNoteForEdit (a)->LFO.push_back ({});
        edit.publish ();
    }
    roll.syncFromModel ();
    auto lfoUndos = sequence.getUndoPushCount ();
    menus.handleNoteMenuResult (42, a);
    EXPECT_TRUE (note (a).LFO.empty ());
    EXPECT_EQ (sequence.getUndoPushCount (), lfoUndos + 1);
    EXPECT_EQ (roll.notices.toastText (), "Deleted LFOs from 1 note");
    // A second run finds nothing left. It must report that without pushing an undo step that would
    // change nothing.
    lfoUndos = sequence.getUndoPushCount ();
    menus.handleNoteMenuResult (42, a);
    EXPECT_EQ (sequence.getUndoPushCount (), lfoUndos) << "nothing to delete, no undo step";
    EXPECT_EQ (roll.notices.toastText (), "No LFOs on these notes");

    // Cut: copied and gone.
    undos = sequence.getUndoPushCount ();
    // Both a and b are still selected, so the cut empties the sequence but fills the clipboard
    // with two notes.
    menus.handleNoteMenuResult (15, a);
    EXPECT_EQ (sequence.getNoteCount (), 0);
    EXPECT_EQ (roll.editCommands.noteClipboard.size (), 2u);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);

    // Change Design opens the Note Design card on the clicked note.
    const int kept = add (noteOf (70, 0.0, 1.0));
    // The cut removed a and b, so the panel needs a new note to open on.
    select ({kept});
    menus.handleNoteMenuResult (7, kept);
    EXPECT_TRUE (roll.noteDesignPanel.open);
    roll.noteDesignPanel.close ();

    // Launchers that wait for their owners are asked for by name; a dismissed menu does nothing.
    menus.handleNoteMenuResult (13, a);
    // Neither 0, a dismissed menu, nor the unknown id 999 may add to the launcher requests.
    menus.handleNoteMenuResult (0, a);
    menus.handleNoteMenuResult (999, a);
    EXPECT_EQ (menus.launcherRequests, juce::StringArray ({"Strum"}));
}

TEST_F (MenuFixture, ConvertToStandardMidiSplitsABendIntoItsSemitones)
{
    // The curve climbs from 0 to 2 semitones, so the note passes through keys 60, 61 and 62 and
    // should become one flat note for each.
    const int bent = add (noteOf (60, 0.0, 3.0).withPitch ({{0.0, 0.0}, {1.0, 2.0}}));
    const int plain = add (noteOf (67, 0.0, 1.0));
    select ({bent, plain});
    const auto undos = sequence.getUndoPushCount ();
    roll.menus.handleNoteMenuResult (27, bent);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    std::vector<int> keys;
    double covered = 0.0;
    // Key 67 is the plain note; each other note is a run of the split one.
    for (const auto& n : sequence.getNotesCopy ())
        if (n.nn != 67)
        {
            keys.push_back (n.nn);
            // A run must have a real length and carry no curve of its own, or the result would not
            // be plain MIDI notes.
            EXPECT_GT (n.len, 0.01);
            EXPECT_TRUE (n.PP.empty ());
            covered += n.len;
        }
    EXPECT_EQ (keys, std::vector<int> ({60, 61, 62}));
    EXPECT_NEAR (covered, 3.0, 1e-9) << "the runs cover the whole note";
    // Three runs plus the plain note.
    EXPECT_EQ (sequence.getNoteCount (), 4) << "the plain note is left alone";
    EXPECT_EQ (roll.rollView.selectedNoteIds.size (), 3u);
}

TEST_F (MenuFixture, SetPitchTakesANoteNameAndRefusesWhatNoNoteCanSound)
{
    struct Case
    {
        const char* text;
        std::optional<double> pitch;
    };
    // C5 is 60, so a C lies at 12 times its octave and cents add hundredths: Eb3 -20 is 36 + 3 -
    // 0.2 = 38.8. Without an octave, G# is taken in octave 5, giving 68. A-1 parses to -3 although
    // no key can play it, because range is not the parser's concern. An unknown letter, trailing
    // text and an empty string give no value.
    const Case names[] = {{"C5", 60.0}, {"c5 +40", 60.4}, {"Eb3 -20", 38.8},
                          {"G#", 68.0}, {"A-1", -3.0},    {"C4 +40\xc2\xa2", 48.4},
                          {"H2", {}},   {"C5 x", {}},     {"", {}}};
    for (const auto& c : names)
    {
        // The explicit UTF-8 wrapper is needed for the cent sign, which takes two bytes.
        const auto parsed = RollMenus::parseNoteName (juce::CharPointer_UTF8 (c.text));
        // An ASSERT, because the value is dereferenced below whenever one is expected.
        ASSERT_EQ (parsed.has_value (), c.pitch.has_value ()) << c.text;
        if (c.pitch)
        {
            EXPECT_NEAR (*parsed, *c.pitch, 1e-9) << c.text;
        }
    }

    const int plain = add (noteOf (50, 0.0, 1.0));
    // Combines a key, a micro-offset and a curve, so that each of them has to be taken into
    // account when the target is set.
    const int curved = add (noteOf (64, 1.0, 1.0).withMicroPitch (0.25).withPitch ({{0.0, 0.0}, {1.0, 3.0}}));
    select ({plain, curved});
    auto& menus = roll.menus;
    const auto undos = sequence.getUndoPushCount ();
    // Each of these parses but falls outside what a note can sound: B9 is 119 and 9000 cents add
    // 90, which makes 209; C11 is 132; A-1 is -3.
    EXPECT_FALSE (menus.applySetPitchText ("B9 +9000")) << "far above the keyboard";
    EXPECT_FALSE (menus.applySetPitchText ("C11")) << "132 is no MIDI pitch";
    EXPECT_FALSE (menus.applySetPitchText ("A-1"));
    EXPECT_EQ (sequence.getUndoPushCount (), undos) << "refused texts change nothing";

    EXPECT_TRUE (menus.applySetPitchText ("C5 +40"));
    // Without a curve, the note itself moves: key 60 plus a micro-offset of 0.4.
    EXPECT_EQ (note (plain).nn, 60);
    EXPECT_NEAR (note (plain).mp, 0.4, 1e-9);
    // With a curve, the points move. They are offsets from the key plus its micro-offset, so each
    // becomes -3.85, and 64 + 0.25 - 3.85 is 60.4.
    for (const auto& p : note (curved).PP)
        EXPECT_NEAR (p.p, 60.4 - 64 - 0.25, 1e-9) << "every point sounds the target";
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
}

TEST_F (MenuFixture, SetPitchFromTheSelectionMenuAsksInTheRollsOwnPrompt)
{
    const int a = add (noteOf (50, 0.0, 1.0)), b = add (noteOf (52, 1.0, 1.0));
    select ({a, b});
    // The handler returns with the prompt open and the notes untouched; they change once the
    // dialog is confirmed.
    roll.menus.handleNoteMenuResult (9, a);
    // The cast gives null if no dialog is open or if it is of another type; the assertion after it
    // covers both.
    auto* dialog = dynamic_cast<ConfirmDialog*> (roll.toolWindows.confirmDialog.get ());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle (), "Set Pitch");
    EXPECT_EQ (dialog->getMessage (), "Target pitch for all points in 2 notes (e.g. G#5, C4 +40, Eb3 -20).");
    ASSERT_NE (dialog->getTextField (), nullptr);
    // Key 50 is D4, since 4 * 12 + 2 = 50. The selection's second note, 52, has no say.
    EXPECT_EQ (dialog->getText (), "D4") << "the first note's pitch";
    dialog->getTextField ()->setText ("C5 +40");
    const auto p = dialog->getConfirmBounds ().getCentre ();
    const auto time = juce::Time::getCurrentTime ();
    // A left press in the middle of the confirm button is enough; no release is sent.
    dialog->mouseDown (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p,
                                         juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                         juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, dialog,
                                         dialog, time, p, time, 1, false));
    // Neither note has a curve, so both take the target as key and micro-offset.
    for (const int id : {a, b})
    {
        EXPECT_EQ (note (id).nn, 60);
        EXPECT_NEAR (note (id).mp, 0.4, 1e-9);
    }
}

// Keys of just-ratio links belong to their pattern: the copies laid into another one take fresh
// keys, so they do not tie onto that pattern's own links.
TEST_F (MenuFixture, PastingIntoAnotherPatternGivesTheCopiesFreshRatioKeys)
{
    // The other pattern already uses ratio key 1, the same key the copied pair is linked by, so
    // pasting the pair unchanged would collide.
    NoteSequence other;
    NoteData own = noteOf (48, 0.0, 1.0);
    own.jik = 1;
    other.addNote (own);

    NoteData from = noteOf (60, 0.0, 1.0), tuned = noteOf (67, 1.0, 1.0);
    // jik is the key a note offers and jif the key it refers to: the note on 67 is tuned from the
    // one on 60.
    from.jik = 1;
    tuned.jif = 1;
    const int a = add (from), b = add (tuned);
    select ({a, b});
    roll.menus.handleNoteMenuResult (14, a); // Copy
    // The clipboard has to survive the change of pattern for the paste to find the pair.
    roll.setSequence (other, 0.0);
    roll.syncFromModel ();
    // No clicked note: -1 will do, since pasting works from the clipboard and the playhead.
    roll.menus.handleNoteMenuResult (16, -1); // Paste

    // The copies are recognised by their pitch. The pattern's own note on 48 matches neither
    // branch.
    int pastedKey = -1, pastedFrom = -1;
    for (const auto& n : other.getNotesCopy ())
    {
        if (n.nn == 60)
            pastedKey = n.jik;
        else if (n.nn == 67)
            pastedFrom = n.jif;
    }
    // Still -1 would mean that no copy on 60 with a key was found, and the comparisons below would
    // prove nothing.
    ASSERT_NE (pastedKey, -1) << "the copies were laid";
    EXPECT_NE (pastedKey, 1) << "the other pattern's own note keeps key 1 to itself";
    EXPECT_EQ (pastedFrom, pastedKey) << "the pasted pair stays linked to each other";
    // The local sequence ends with this test body while the roll lives on in the fixture, so the
    // roll has to return to the fixture's sequence first.
    roll.setSequence (sequence, 0.0);
}

// A target up to 127.99 is a pitch the top key can sound with its micro-offset.
TEST_F (MenuFixture, SetPitchFromTheSelectionMenuTakesATargetAboveTheTopKeysCentre)
{
    const int a = add (noteOf (50, 0.0, 1.0)), b = add (noteOf (52, 1.0, 1.0));
    select ({a, b});
    roll.menus.handleNoteMenuResult (9, a);
    auto* dialog = dynamic_cast<ConfirmDialog*> (roll.toolWindows.confirmDialog.get ());
    ASSERT_NE (dialog, nullptr);
    ASSERT_NE (dialog->getTextField (), nullptr);
    // G10 is 10 * 12 + 7 = 127, and 50 cents make it 127.5. Rounding that up to the nearest key
    // would give 128, which does not exist, so the key must stay at 127 and the rest go into the
    // micro-offset.
    dialog->getTextField ()->setText ("G10 +50");
    const auto p = dialog->getConfirmBounds ().getCentre ();
    const auto time = juce::Time::getCurrentTime ();
    dialog->mouseDown (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p,
                                         juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                         juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, dialog,
                                         dialog, time, p, time, 1, false));
    for (const int id : {a, b})
    {
        EXPECT_EQ (note (id).nn, 127) << id;
        EXPECT_NEAR (note (id).mp, 0.5, 1e-9) << id;
    }
}

// On an equal division the prompt offers the grid's own name of the pitch; confirming it sets it.
TEST_F (MenuFixture, SetPitchOnAnEqualDivisionTakesTheGridsOwnNames)
{
    // With 24 steps to the octave a step is half a semitone, so the first note's 60.5 lies exactly
    // on the grid.
    roll.setPitchDivision (24);
    const int a = add (noteOf (60, 0.0, 1.0).withMicroPitch (0.5)), b = add (noteOf (52, 1.0, 1.0));
    select ({a, b});
    roll.menus.handleNoteMenuResult (9, a);
    auto* dialog = dynamic_cast<ConfirmDialog*> (roll.toolWindows.confirmDialog.get ());
    ASSERT_NE (dialog, nullptr);
    // The text is confirmed as offered. Since the plain parser rejects it, the prompt has to
    // understand the grid's names as well.
    const auto offered = dialog->getText ();
    EXPECT_FALSE (RollMenus::parseNoteName (offered).has_value ()) << offered << " is the grid's name, not C5's";
    const auto p = dialog->getConfirmBounds ().getCentre ();
    const auto time = juce::Time::getCurrentTime ();
    dialog->mouseDown (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p,
                                         juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                         juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, dialog,
                                         dialog, time, p, time, 1, false));
    // Compares the sum, because 60.5 can be stored as 60 + 0.5 or as 61 - 0.5. The second note,
    // which started at 52, has to arrive there too.
    for (const int id : {a, b})
        EXPECT_NEAR (note (id).nn + note (id).mp, 60.5, 1e-9) << offered;
    roll.setPitchDivision (12);
}

// The menu's Simplify Pitch Points is the pitch simplify itself, not the Ctrl+Q key's choice of case:
// with nothing to simplify it says so.
TEST_F (MenuFixture, SimplifyPitchPointsFromTheSelectionMenuSimplifiesThePitchOrSaysWhyNot)
{
    // Neither note has pitch points, so the selection falls short of the three that simplifying
    // needs.
    const int a = add (noteOf (50, 0.0, 1.0)), b = add (noteOf (52, 1.0, 1.0));
    select ({a, b});
    roll.menus.handleNoteMenuResult (6, a);
    // Gives the message loop 20 ms, so that work posted to it can run before the toast is read.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_EQ (roll.notices.toastText (), "Nothing to simplify: selection has fewer than 3 pitch points");
}

//============================================================================== snap and grid
TEST_F (MenuFixture, TheSnapMenuTogglesEachSnap)
{
    auto& menus = roll.menus;
    // Both snaps start from a known state, since the handler toggles them and does not set them.
    roll.timeSnapping = roll.pitchSnapping = true;
    EXPECT_EQ (itemOf (menus.buildSnapMenu (), 1)->text, "Time Snapping  (On)");
    menus.handleSnapMenuResult (1);
    EXPECT_FALSE (roll.timeSnapping);
    EXPECT_EQ (itemOf (menus.buildSnapMenu (), 1)->text, "Time Snapping  (Off)");
    menus.handleSnapMenuResult (2);
    EXPECT_FALSE (roll.pitchSnapping);
    EXPECT_EQ (itemOf (menus.buildSnapMenu (), 2)->text, "Pitch Snapping  (Off)");
    // Both are off by now, so a dismissal that toggled either one would show up as true.
    menus.handleSnapMenuResult (0);
    EXPECT_FALSE (roll.timeSnapping || roll.pitchSnapping);
}

TEST_F (MenuFixture, TheGridMenuSetsTheMeterTheGhostsAndThePitchDivision)
{
    auto& menus = roll.menus;
    auto menu = menus.buildGridMenu ();
    EXPECT_FALSE (itemOf (menu, 28)->enabled);
    EXPECT_EQ (itemOf (menu, 28)->text, "Delete All Ghost Notes") << "no count without ghosts";
    // The roll has no host at this point, so the item cannot name a meter to follow.
    EXPECT_EQ (itemOf (menu, 700)->text, "Auto (follow host)  -  no host meter");
    EXPECT_TRUE (itemOf (menu, 701)->ticked);
    EXPECT_EQ (submenuNameHolding (menu, 701), "Time Signature  (4/4)");
    EXPECT_EQ (submenuNameHolding (menu, 40), "Pitch Division  (12-TET)");
    GrooveSettings groove;
    // Swing is set but the amount is 0, so the label shows no percentage. Raising the amount to 1
    // below brings out the swing of 0.6 as 60%.
    groove.on = true, groove.amount = 0.0f, groove.swing = 0.6f;
    roll.setGrooveSettings (groove);
    EXPECT_EQ (itemOf (menus.buildGridMenu (), 27)->text, "Groove        Shift+G") << "on, but it does nothing";
    groove.amount = 1.0f;
    roll.setGrooveSettings (groove);
    EXPECT_EQ (itemOf (menus.buildGridMenu (), 27)->text, "Groove  (60%)        Shift+G");
    roll.setGrooveSettings ({});

    test::FakeRollHost host; // the meter is the processor's
    roll.setHost (&host);
    host.followMeter = true;
    menus.handleGridMenuResult (709);
    EXPECT_FALSE (host.followMeter) << "a chosen meter stops following the host";
    EXPECT_EQ (roll.timeSigNumerator, 6);
    EXPECT_EQ (roll.timeSigDenominator, 8);
    // The host is local to this test and the roll is not, so it is detached before it goes out of
    // scope.
    roll.setHost (nullptr);

    const auto ghost = [] (NoteData& n) { n.ghosted = true; };
    add (noteOf (60, 0.0, 1.0).with (ghost));
    // Two ghosts and one normal note: the count in the label must leave out the third.
    const int keep = add (noteOf (62, 0.0, 1.0).with (ghost));
    add (noteOf (64, 0.0, 1.0));
    menu = menus.buildGridMenu ();
    EXPECT_EQ (itemOf (menu, 28)->text, "Delete All Ghost Notes (2)");
    auto undos = sequence.getUndoPushCount ();
    menus.handleGridMenuResult (19);
    EXPECT_FALSE (note (keep).ghosted);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    {
        // Makes one note a ghost again. If the previous command had missed the other ghost, the
        // deletion below would leave one note instead of two.
        NoteSequence::ScopedEdit edit (sequence);
        edit.findNoteForEdit (keep)->ghosted = true;
        edit.publish ();
    }
    roll.syncFromModel ();
    // Focus and a selected segment both point at the note about to go, so the test can see the
    // roll drop them.
    roll.rollView.focusedNoteId = keep;
    roll.rollView.selectedSegments = {{keep, 0}};
    undos = sequence.getUndoPushCount ();
    menus.handleGridMenuResult (28);
    EXPECT_EQ (sequence.getNoteCount (), 2);
    EXPECT_EQ (roll.rollView.focusedNoteId, -1);
    EXPECT_TRUE (roll.rollView.selectedSegments.empty ()) << "no segment of a deleted note stays selected";
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);

    menus.handleGridMenuResult (42);
    EXPECT_EQ (roll.snapEdoDivisions (), 19);
    menu = menus.buildGridMenu ();
    EXPECT_EQ (submenuNameHolding (menu, 42), "Pitch Division  (19-EDO)");
    // The check mark is part of the item's text here, unlike the meter item above, which uses the
    // menu's own tick.
    EXPECT_EQ (itemOf (menu, 42)->text, juce::String (juce::CharPointer_UTF8 ("19-EDO  \xe2\x9c\x93")));
    // The values 1 and 129 are outside the accepted range. They leave the division at 19 and are
    // not pulled to the nearest limit.
    for (int division : {1, 129})
    {
        menus.applyCustomPitchDivision (division);
        EXPECT_EQ (roll.snapEdoDivisions (), 19) << division << " is ignored";
    }
    // Clears any dialog left from earlier steps, so that the one found below must come from the
    // custom division.
    roll.toolWindows.confirmDialog.reset ();
    menus.applyCustomPitchDivision (31);
    EXPECT_EQ (roll.snapEdoDivisions (), 31);
    EXPECT_NE (roll.toolWindows.confirmDialog, nullptr) << "a custom division offers to conform the notes too";

    // The command toggles, so the check compares with the earlier value and does not assume a
    // default.
    const auto points = roll.rollView.pitchPointsHidden;
    menus.handleGridMenuResult (23);
    EXPECT_NE (roll.rollView.pitchPointsHidden, points);
    menus.handleGridMenuResult (21);
    EXPECT_TRUE (menus.overlays.mpeDefaults);
}

TEST_F (MenuFixture, TheGridDivisionMenuSetsTheDivisionAndTurnsSnapOn)
{
    struct Case
    {
        int id, division;
        bool triplet, dotted;
        const char* label;
    };
    // Plain items count from 61 and triplets from 71, so 64 and 74 both give division 3; dotted
    // ones are the id minus 80, so 82 gives 2. Ids 60 and 59 are Auto, stored as -1, without and
    // with triplets.
    const Case cases[] = {{61, 0, false, false, "Bar"},  {62, 1, false, false, "1/4"},  {64, 3, false, false, "1/16"},
                          {66, 5, false, false, "1/64"}, {74, 3, true, false, "1/16T"}, {76, 5, true, false, "1/64T"},
                          {82, 2, false, true, "1/8D"},  {84, 4, false, true, "1/32D"}, {60, -1, false, false, nullptr},
                          {59, -1, true, false, nullptr}};
    auto& menus = roll.menus;
    auto& view = roll.rollView;
    for (const auto& c : cases)
    {
        // Switched off for each case, or the first pick would hide a later one that failed to turn
        // it on.
        roll.timeSnapping = false;
        EXPECT_TRUE (menus.applyGridDivisionMenuResult (c.id)) << c.id;
        EXPECT_EQ (view.gridDivision, c.division) << c.id;
        EXPECT_EQ (view.gridTriplet, c.triplet) << c.id;
        EXPECT_EQ (view.gridDotted, c.dotted) << c.id;
        EXPECT_TRUE (roll.timeSnapping) << c.id;
        const auto label = menus.gridDivisionLabel ();
        // An Auto label goes on after its prefix, so just the beginning is compared.
        EXPECT_TRUE (c.label != nullptr ? label == c.label : label.startsWith ("Auto ")) << c.id << ": " << label;
        const auto menu = menus.showGridDivisionMenu ();
        int ticked = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next ();)
            if (it.getItem ().isTicked && it.getItem ().itemID < 90)
            {
                ++ticked;
                EXPECT_EQ (it.getItem ().itemID, c.id);
            }
        EXPECT_EQ (ticked, 1) << c.id << ": its item alone is ticked";
    }

    // A density changes neither the division nor the snap, and is saved.
    roll.timeSnapping = false;
    // The division is still -1 from the last case, so the density choice can be seen to leave it
    // alone.
    EXPECT_TRUE (menus.applyGridDivisionMenuResult (93));
    EXPECT_FALSE (roll.timeSnapping);
    EXPECT_EQ (view.gridDivision, -1);
    EXPECT_EQ (settings.autoGridDensity, 2);
    EXPECT_FLOAT_EQ (settings.gridDetail, 1.6f);
    EXPECT_TRUE (itemOf (menus.showGridDivisionMenu (), 93)->ticked);
    // Reads the file and not the settings object, which would hold the new value even if nothing
    // had been saved. The fallback of -1 makes a missing entry fail.
    const auto stored = juce::JSON::parse (settings.getSettingsFile ().loadFileAsString ());
    EXPECT_EQ ((int) stored.getProperty ("autoGridDensity", -1), 2) << "written to settings.json";

    // An id that belongs to no division is reported as not handled, so the caller can tell.
    EXPECT_FALSE (menus.applyGridDivisionMenuResult (77));
    EXPECT_TRUE (menus.applyGridDivisionMenuResult (2));
    EXPECT_TRUE (view.gridTriplet) << "callers outside the menu switch triplets";
}

TEST_F (MenuFixture, PolishTakeAndTheKeyboardBannerReachTheirTools)
{
    const int a = add (noteOf (60, 0.0, 2.0).withPitch ({{0.0, 0.0}, {0.2, 0.3}, {0.5, 1.2}, {1.0, 0.9}}));
    select ({a});
    const auto undos = sequence.getUndoPushCount ();
    roll.menus.handleNoteMenuResult (40, a);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1) << "the selection's Polish Take is one step";
    // Only the start of the toast is compared, which leaves its details free to change.
    EXPECT_TRUE (roll.notices.toastText ().startsWith ("Polished")) << roll.notices.toastText ();

    // Strum was merely noted by name in an earlier test; this name has an owner, so the request
    // opens a dialog at once.
    roll.menus.requestLauncher ("Computer Keyboard MIDI");
    EXPECT_NE (roll.toolWindows.keyboardMidiDialog, nullptr) << "the banner opens the Keyboard MIDI dialog";
    roll.toolWindows.closeToolDialog (roll.toolWindows.keyboardMidiDialog);
}

// Set Pitch puts every point where it sounds the target, however far that lies from the note.
TEST_F (MenuFixture, SetPitchSetsEveryPointToSoundTheTargetHoweverFarFromTheNote)
{
    // The keys lie near opposite ends of the range, so each target forces a large offset on one of
    // them: 120 - 10 = 110 and 0 - 120 = -120.
    const int low = add (noteOf (10, 0.0, 1.0).withPitch ({{0.0, 0.0}, {1.0, 2.0}}));
    const int high = add (noteOf (120, 1.0, 1.0).withPitch ({{0.0, 0.0}, {1.0, -2.0}}));
    select ({low, high});
    ASSERT_TRUE (roll.menus.applySetPitchText ("C10")); // 120
    for (const auto& p : note (low).PP)
        EXPECT_NEAR (p.p, 110.0, 1e-9) << "note 10 reaches 120";
    // Offsets are worked out from the key again and not added to the last ones. The high note's
    // points stood at 0 after the first target and now go to -120.
    ASSERT_TRUE (roll.menus.applySetPitchText ("C0")); // 0
    for (const auto& p : note (high).PP)
        EXPECT_NEAR (p.p, -120.0, 1e-9) << "note 120 reaches 0";
}
