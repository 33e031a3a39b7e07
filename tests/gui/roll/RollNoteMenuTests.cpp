/*
 * Drives the piano roll's note menu and the tool windows it launches against a real note sequence,
 * and checks what reaches the notes, the selection and the undo history. A test puts notes in the
 * sequence, syncs the roll, builds a click context and runs a menu command, launcher or key press
 * on it. Windows are then read back from their slots, changed through fields, callbacks or
 * synthetic mouse events, and cancelled or applied. The recurring check compares a text snapshot
 * of the notes and the undo depth with those taken before opening. Closing a window can finish on
 * the message loop, so tests pump it before they inspect a slot or open the next window. Settings,
 * shortcuts and the theme are shared by the whole process, so values changed there are put back
 * within the test.
 */
#include "appearance/Theme.h"
#include "gui/kit/ConfirmDialog.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/tools/generators/ArpDialog.h"
#include "gui/tools/generators/ChopDialog.h"
#include "gui/tools/generators/RampDialog.h"
#include "gui/tools/generators/StrumDialog.h"
#include "gui/tools/generators/UnisonDialog.h"
#include "gui/tools/harmony/ScaleHighlightDialog.h"
#include "gui/tools/harmony/StampPalette.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/timing/AdjustTimingPanel.h"
#include "gui/tools/timing/GrooveDialog.h"
#include "gui/tools/timing/JoinSettingsDialog.h"
#include "gui/tools/timing/QuantizeDialog.h"
#include "gui/visualizer/OscilloscopeState.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"
#include "sketch/NoteXml.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/gui/tools/timing/TimingWindowSupport.h"
#include "tests/support/StoredForms.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h" // lenient X errors: the alert's window meets atoms the test display lacks

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace quirkstave;

namespace
{
// A menu entry copied into plain values. The menus are usually temporaries passed straight to
// walk(), so a test must not hold on to the iterator's own item, which belongs to the menu.
struct MenuItemRecord
{
    // The command id as runNoteMenuCommand() takes it, or -1 for the heading of a sub-menu.
    int id;
    juce::String text;
    // For a sub-menu heading, ticked is stored as false whatever the menu shows.
    bool enabled, ticked;
};

// Flattens a menu into one list, in the order the iterator visits it. Separators are dropped, and
// a sub-menu heading is kept under id -1, so findItem() cannot mistake it for a command and a test
// reaches it by its text.
std::vector<MenuItemRecord> walk (const juce::PopupMenu& menu)
{
    std::vector<MenuItemRecord> items;

    // The second argument makes the iterator descend into sub-menus, so nested entries can be
    // looked up just like top-level ones.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next ();)
    {
        const auto& item = it.getItem ();

        if (! item.isSeparator && item.subMenu == nullptr)
            items.push_back ({item.itemID, item.text, item.isEnabled, item.isTicked});
        else if (item.subMenu != nullptr)
            items.push_back ({-1, item.text, item.isEnabled, false});
    }

    return items;
}

// Returns the first entry with the id, or null when the menu does not offer it; tests use null to
// prove an entry absent. The pointer aims into the given list, so it may be dereferenced only
// while that list lives.
const MenuItemRecord* findItem (const std::vector<MenuItemRecord>& items, int id)
{
    for (const auto& item : items)
        if (item.id == id)
            return &item;

    return nullptr;
}

// Matches the whole label exactly, double spaces included: "Channel  (4)" is found, "Channel (4)"
// is not. The returned pointer lives as long as the list, as with findItem().
const MenuItemRecord* findText (const std::vector<MenuItemRecord>& items, const juce::String& text)
{
    for (const auto& item : items)
        if (item.text == text)
            return &item;

    return nullptr;
}

// Turns the sequence into one comparable text, a block for each note in list order. Equal texts
// therefore mean the same notes in the same places; a Cancel that put a note back at the end of
// the list would show as a difference. Use notesById() where order must not count.
juce::String notesXml (const NoteSequence& sequence)
{
    juce::String text;

    // The id is written beside the XML, so a note restored with the same content but under a new
    // id still counts as changed.
    for (const auto& note : sequence.getNotesCopy ())
        text << test::storedNoteXml (note)->toString () << "|" << note.id << "\n";

    return text;
}

// The shared set-up: the base fixture supplies the sequence and the roll, and the helpers here add
// notes, build click contexts, read the undo depth and open a window's slot as its class.
struct NoteMenuFixture : test::RollFixture
{
    // Both references are bound to parts of the base fixture's roll, which is built before the
    // members of this struct.
    RollNoteMenu& menu = roll.noteMenu;
    RollView& view = roll.rollView;

    // Adds a note and syncs the roll at once, so the next menu or window sees it. Tests that write
    // to the sequence directly call syncFromModel() themselves. The undo depth does not grow from
    // it, which lets tests count only the steps of the tool they drive.
    int add (int nn, double start, double len)
    {
        const int id = sequence.addNoteAt (nn, start, len);
        roll.syncFromModel ();
        return id;
    }

    // A context with just the clicked note and the roll filled in. Where the click's position
    // matters, for the segment, the LFO or a note lying underneath, tests call makeContext() with
    // coordinates instead.
    NoteMenuContext contextFor (int id)
    {
        NoteMenuContext context;
        context.noteId = id;
        context.roll = &roll;
        return context;
    }

    std::size_t undoDepth ()
    {
        // The count is reached through an edit scope. Nothing is edited or published in it, and it
        // ends with this function, so the caller is free to open its own scope afterwards.
        NoteSequence::ScopedEdit edit (sequence);
        return edit.getUndoStepCount ();
    }

    /** The open tool window in a slot, as its class (null when closed or another class). */
    template <typename Dialog, typename Window>
    static Dialog* shown (const std::unique_ptr<Window>& slot)
    {
        // A null slot gives null as well. The pointer is good only while its window is in the
        // slot: a relaunch puts a new window there, so tests call this again after each one.
        return dynamic_cast<Dialog*> (slot.get ());
    }

    /** Shows the CC lane on the open panel and presses its header's LOCK, as a user does. */
    void pressLock (int laneId)
    {
        // The order matters: the panel is opened and synced before the lane is chosen, and painted
        // before the lock's rectangle is read, so the press is aimed at a header laid out for this
        // lane.
        roll.setExpressionPanelOpen (true);
        roll.syncLanesFromModel ();
        roll.lanePanel.showCcLane (laneId);
        paintOnce ();
        const auto lock = roll.lanePanel.state ().layout.lock.getCentre ();
        test::PointerDriver pointer (roll);
        pointer.press (lock);
        pointer.release (lock);
        paintOnce ();
    }

    std::vector<double> laneTimes ()
    {
        // Times of the first lane's points only. It indexes lane 0 without a check, so a caller
        // must have added a lane first.
        std::vector<double> times;
        const auto lanes = sequence.getCCLanesCopy ();
        for (const auto& point : lanes[0].CCP)
            times.push_back (point.t);
        return times;
    }

    /** The notes as they were and no undo step more: what every Cancel must leave. */
    testing::AssertionResult asBefore (const juce::String& before, std::size_t depth)
    {
        // The notes are checked first, so when both the notes and the history differ the message
        // speaks of the notes alone.
        if (notesXml (sequence) != before)
            return testing::AssertionFailure () << "the notes changed";
        if (undoDepth () != depth)
            return testing::AssertionFailure () << "undo depth " << undoDepth () << ", was " << depth;
        return testing::AssertionSuccess ();
    }
};
} // namespace

TEST_F (NoteMenuFixture, CountsAndLabelsFollowTheSelection)
{
    struct Case
    {
        int selected;
        const char* deleteText;
        const char* designText;
        bool tuneItem;
    };

    // The notes of the first round stay in the sequence, so in the second there are four notes and
    // three selected ones. "Delete 3 notes" thus proves that the count comes from the selection
    // and not from the pattern.
    for (const auto& c : {Case{1, "Delete 1 note", "Change Design...", false},
                          Case{3, "Delete 3 notes", "Change Design (3 notes)...", true}})
    {
        view.selectedNoteIds.clear ();
        // The clicked note is the first one added in the round and belongs to the selection. A
        // negative value marks that none has been stored yet.
        int first = -1;

        for (int i = 0; i < c.selected; ++i)
        {
            const int id = add (60 + i, i, 1);
            view.selectedNoteIds.insert (id);
            first = first < 0 ? id : first;
        }

        const auto items = walk (menu.buildMenu (contextFor (first)));
        // Fatal, because the next line dereferences the result; a menu without its delete entry
        // would otherwise crash the run instead of failing this test.
        ASSERT_NE (findItem (items, 1), nullptr);
        EXPECT_EQ (findItem (items, 1)->text, c.deleteText);
        EXPECT_EQ (findItem (items, 6)->text, c.designText);
        EXPECT_EQ (findItem (items, 2)->text, juce::String ("Arpeggiate ") + (c.selected == 1 ? "1 note" : "3 notes"));
        // Checks presence, not the enabled flag: with one note selected the entry is missing from
        // the menu altogether.
        EXPECT_EQ (findItem (items, 3) != nullptr, c.tuneItem);
        EXPECT_FALSE (findItem (items, 18)->enabled); // empty clipboard
        EXPECT_FALSE (findItem (items, 15)->enabled); // nothing copied
        // No pitch points anywhere: the entries after Simplify are disabled, the sub-menu is not.
        EXPECT_TRUE (findItem (items, 9)->enabled);

        for (const int id : {49, 48, 25, 55, 26})
            EXPECT_FALSE (findItem (items, id)->enabled) << id;

        // A sub-menu heading carries id -1 in the list, so it has to be found by its label.
        EXPECT_TRUE (findText (items, "Pitch Points")->enabled);
    }
}

TEST_F (NoteMenuFixture, ShortcutItemsNameTheirKeyOrShowEmptyParentheses)
{
    auto& shortcuts = ShortcutRegistry::instance ();
    const int a = add (60, 0, 1), b = add (62, 2, 1);
    view.selectedNoteIds = {a};
    // A selected point is a pair of note id and point index. The labels below are dereferenced
    // unchecked, so the selection has to be one for which the menu offers all three entries.
    view.selectedPoints = {{a, 0}, {b, 0}};
    // Builds the menu afresh on each call, so a key binding changed between two calls shows in the
    // second result.
    const auto labels = [&]
    {
        const auto items = walk (menu.buildMenu (contextFor (a)));
        return std::array<juce::String, 3>{findItem (items, 60)->text, findItem (items, 23)->text,
                                           findItem (items, 13)->text};
    };
    const auto bound = labels ();
    EXPECT_EQ (bound[0], "Join Points  (J)");
    EXPECT_EQ (bound[1], "Chop...  (Ctrl+K)");
    EXPECT_EQ (bound[2], "Detuned Unison...  (U)");
    // The registry is a singleton, so clearing these three actions affects the whole process until
    // they are reset below.
    for (const int action : {7, 11, 12})
        shortcuts.clearKeys (action);
    const auto unbound = labels ();
    // The defaults come back before the expectations on the unbound labels, so a wrong label
    // cannot leave later tests without their keys.
    shortcuts.resetToDefaults ();
    EXPECT_EQ (unbound[0], "Join Points  ()");
    EXPECT_EQ (unbound[1], "Chop...  ()");
    EXPECT_EQ (unbound[2], "Detuned Unison...  ()");
}

TEST_F (NoteMenuFixture, OpacityTicksAndChannelTitle)
{
    // One note opacity with the preset that should be ticked for it. The values probe the
    // tolerances: 0.755 still ticks 31, the 0.75 preset, and 0.6 ticks none. Reset is still
    // offered at 0.995 but no longer at 0.9995, so it uses a finer tolerance than the tick on 30.
    struct Case
    {
        float opacity;
        int tickedId; // 0: none
        bool resetEnabled;
    };

    for (const auto& c :
         {Case{0.755f, 31, true}, Case{0.995f, 30, true}, Case{0.9995f, 30, false}, Case{0.6f, 0, true}})
    {
        // Each case gets a sequence and an editor of its own, so the note added by one case is not
        // in the next case's menu.
        NoteSequence s;
        PianoRollEditor r (s);
        NoteData n;
        n.opac = c.opacity;
        n.och = 4;
        const int id = s.addNote (n);
        r.syncFromModel ();
        // Only the note id is set; unlike running a command, building the menu here is done
        // without giving the context a roll.
        NoteMenuContext context;
        context.noteId = id;
        const auto items = walk (r.noteMenu.buildMenu (context));

        // All five presets are checked, so a second tick beside the right one fails too. The value
        // 0 for "none" lies outside 30 to 34 and matches no entry.
        for (int itemId = 30; itemId <= 34; ++itemId)
            EXPECT_EQ (findItem (items, itemId)->ticked, itemId == c.tickedId) << c.opacity << " " << itemId;

        EXPECT_EQ (findItem (items, 35)->enabled, c.resetEnabled) << c.opacity;
        EXPECT_NE (findText (items, "Channel  (4)"), nullptr);
        // Channel entries are numbered 9100 plus the channel, so channel 4 is 9104, and 9100
        // itself is "Auto".
        EXPECT_TRUE (findItem (items, 9104)->ticked);
        EXPECT_FALSE (findItem (items, 9100)->ticked);
    }
}

TEST_F (NoteMenuFixture, SegmentsAndLfoUnderTheClick)
{
    NoteData n;
    n.start = 0.0;
    n.len = 4.0;
    // Point and LFO times are fractions of the note's length. A click at 0.3 falls between the
    // points at 0.2 and 0.4, which are indices 1 and 2, and inside the second LFO's span from 0.25
    // to 0.35.
    n.PP = {{0.0, 0}, {0.2, 0}, {0.4, 0}, {0.6, 0}, {0.8, 0}};
    PitchLfo first, second;
    first.t0 = 0.0;
    first.t1 = 0.1;
    second.t0 = 0.25;
    second.t1 = 0.35;
    n.LFO = {first, second};
    const int id = sequence.addNote (n);
    roll.syncFromModel ();
    const auto& g = view.geometry;
    // Takes a fraction of the note and gives the x to click: with the note starting at 0 and 4
    // beats long, 0.3 is beat 1.2.
    auto xAt = [&] (double r) { return g.beatToX (4.0 * r); };

    const auto inside = menu.makeContext (id, xAt (0.3), 100.0f);
    EXPECT_EQ (inside.segmentStart, 1);
    EXPECT_EQ (inside.segmentEnd, 2);
    EXPECT_EQ (inside.clickSegmentStart, 1);
    EXPECT_EQ (inside.lfoIndex, 1);
    // For a note with points the menu has entry 11 and not 8; the plain note at the end of the
    // test gets entry 8.
    const auto items = walk (menu.buildMenu (inside));
    EXPECT_NE (findItem (items, 11), nullptr);
    EXPECT_EQ (findItem (items, 8), nullptr);

    // At 0.9 the click lies past the last point at 0.8. No segment is under it, so the clicked
    // segment is -1 while the range widens to the whole curve, points 0 to 4.
    const auto outside = menu.makeContext (id, xAt (0.9), 100.0f);
    EXPECT_EQ (outside.segmentStart, 0);
    EXPECT_EQ (outside.segmentEnd, 4);
    EXPECT_EQ (outside.clickSegmentStart, -1);
    EXPECT_EQ (outside.lfoIndex, -1);

    // A note without points is treated as one segment from 0 to 1, flagged as the whole note.
    const int plain = add (50, 8, 1);
    const auto whole = menu.makeContext (plain, g.beatToX (8.5), 100.0f);
    EXPECT_TRUE (whole.wholeNoteSegment);
    EXPECT_EQ (whole.segmentEnd, 1);
    EXPECT_NE (findItem (walk (menu.buildMenu (whole)), 8), nullptr);
}

TEST_F (NoteMenuFixture, DeleteGhostAndAGoneRoll)
{
    const int a = add (60, 0, 1);
    const int b = add (62, 1, 1);

    // Nothing selected: the clicked note is the one deleted.
    menu.runNoteMenuCommand (contextFor (a), 1);
    EXPECT_EQ (sequence.getNoteCount (), 1);
    EXPECT_EQ (undoDepth (), 1u);

    // The selection is still empty, so the ghost command too falls on the clicked note.
    menu.runNoteMenuCommand (contextFor (b), 4);
    NoteData out;
    ASSERT_TRUE (sequence.getNote (b, out));
    EXPECT_TRUE (out.ghosted);

    // A context whose roll is null stands for a menu answered after its roll went away: the
    // command must return without touching the sequence, so the count stays at 1.
    NoteMenuContext gone = contextFor (b);
    gone.roll = nullptr;
    menu.runNoteMenuCommand (gone, 1);
    EXPECT_EQ (sequence.getNoteCount (), 1);
    // A JUCE popup menu reports 0 when it is dismissed without a choice. The depth stays at 2, one
    // step from the delete and one from the ghosting.
    menu.runNoteMenuCommand (contextFor (b), 0);
    EXPECT_EQ (undoDepth (), 2u);
}

// Right-clicked outside the selection, a note tuned by a ratio offers Remove Ratio Tuning, and
// the item frees that note too, not only the selected ones.
TEST_F (NoteMenuFixture, RemoveRatioTuningReachesTheClickedNote)
{
    const int root = add (60, 0, 1);
    const int tuned = add (64, 1, 1);
    {
        NoteSequence::ScopedEdit edit (sequence);
        // The tuned note's jif holds the same number as the root's jik, which ties it to the root.
        // After the command jif is 0, the value of a note without such a tie.
        edit.findNoteForEdit (root)->jik = 1;
        edit.findNoteForEdit (tuned)->jif = 1;
        edit.publish ();
    }
    roll.syncFromModel ();
    // Only the root is selected, so the clicked note is reached through the context and not
    // through the selection.
    view.selectedNoteIds = {root};
    view.focusedNoteId = root;

    const auto items = walk (menu.buildMenu (contextFor (tuned)));
    ASSERT_NE (findItem (items, 81), nullptr);
    EXPECT_EQ (findItem (items, 81)->text, "Remove Ratio Tuning");
    const auto depth = undoDepth ();
    menu.runNoteMenuCommand (contextFor (tuned), 81);

    NoteData out;
    ASSERT_TRUE (sequence.getNote (tuned, out));
    EXPECT_EQ (out.jif, 0);
    EXPECT_EQ (undoDepth (), depth + 1);
    // Two notes are in the command's reach, but the root was not tuned by a ratio, so the toast
    // counts one.
    EXPECT_EQ (roll.notices.toastText (), "1 note back to plain tuning (they keep their pitch)");
}

TEST_F (NoteMenuFixture, CopyPasteDuplicateOpacityChannel)
{
    const int a = add (60, 4, 1);
    const int b = add (64, 6.5, 1);
    view.selectedNoteIds = {a, b};
    // Copy stores starts relative to the earliest copied note: beats 4 and 6.5 become 0 and 2.5.
    // This is what lets a paste put the group down anywhere.
    menu.runNoteMenuCommand (contextFor (a), 16);
    ASSERT_EQ (roll.editCommands.noteClipboard.size (), 2u);
    EXPECT_DOUBLE_EQ (roll.editCommands.noteClipboard[0].start, 0.0);
    EXPECT_DOUBLE_EQ (roll.editCommands.noteClipboard[1].start, 2.5);

    // The paste adds the playhead to the stored starts, so the notes land at 8 and 10.5. The
    // pasted pair becomes the selection and the earlier of the two the focused note.
    roll.ruler.setPlayhead (8.0);
    menu.runNoteMenuCommand (contextFor (a), 18);
    EXPECT_EQ (sequence.getNoteCount (), 4);
    EXPECT_EQ (view.selectedNoteIds.size (), 2u);
    NoteData pasted;
    ASSERT_TRUE (sequence.getNote (view.focusedNoteId, pasted));
    EXPECT_DOUBLE_EQ (pasted.start, 8.0);

    view.selectedNoteIds = {a};
    view.focusedNoteId = a;
    menu.runNoteMenuCommand (contextFor (a), 52); // smart-linked duplicate
    NoteData source, copy;
    ASSERT_TRUE (sequence.getNote (a, source));
    ASSERT_TRUE (sequence.getNote (view.focusedNoteId, copy));
    // Without a range on the ruler the copy begins where its source ends, 4 + 1 = 5.
    EXPECT_DOUBLE_EQ (copy.start, 5.0);
    // The source had no group of its own making before, so the command has to write a positive
    // sgrp to the source as well as to the copy; equal values are what links them.
    EXPECT_GT (source.sgrp, 0);
    EXPECT_EQ (copy.sgrp, source.sgrp);

    // The clicked note b is not the focused one at this point; the command still reaches it
    // through the context.
    menu.runNoteMenuCommand (contextFor (b), 31);
    ASSERT_TRUE (sequence.getNote (b, copy));
    EXPECT_FLOAT_EQ (copy.opac, 0.75f);

    menu.runNoteMenuCommand (contextFor (b), 9107);
    ASSERT_TRUE (sequence.getNote (b, copy));
    EXPECT_EQ (copy.och, 7);
}

// A channel chosen while the output is one-channel is kept, and a toast says why it is not heard
// yet; the design carries the channel on to the notes it is applied to.
TEST_F (NoteMenuFixture, AChannelChosenWithoutMultiChannelIsKeptAndExplained)
{
    test::FakeRollHost host;
    roll.setHost (&host);
    const int a = add (60, 0, 1);
    const int b = add (64, 1, 1);

    struct Case
    {
        bool multiChannel;
        int id;
        const char* toast;
    };
    const Case cases[] = {
        {false, 9104, "Channel 4 set  -  it plays once Multi-channel is on (click the MPE pill in the header)"},
        {true, 9105, ""},
        {false, 9100, ""}, // "Auto" needs no multi-channel output
    };
    for (const auto& c : cases)
    {
        // Clears the toast left by the case before, so an empty text afterwards means that this
        // command raised none.
        roll.notices.showToast ({}, 0);
        host.multiChannel = c.multiChannel;
        menu.runNoteMenuCommand (contextFor (a), c.id);
        NoteData out;
        ASSERT_TRUE (sequence.getNote (a, out));
        EXPECT_EQ (out.och, c.id - 9100);
        EXPECT_EQ (roll.notices.toastText (), c.toast) << c.id;
    }

    // Choosing a channel writes it to the note and also into the current design; the last check of
    // this test reads it back from there.
    menu.runNoteMenuCommand (contextFor (a), 9103);
    roll.design.currentNoteDesign.inUse = true; // a design chosen in the Note Design panel
    // The batch call and the single call differ on purpose: applied to a list, the design leaves
    // the channel at 0, while applied to one note it hands over channel 3.
    roll.applyCurrentDesignToNotes ({b});
    NoteData other;
    ASSERT_TRUE (sequence.getNote (b, other));
    EXPECT_EQ (other.och, 0) << "a design applied to a batch of notes keeps their channels";
    roll.applyCurrentDesignToNote (b);
    ASSERT_TRUE (sequence.getNote (b, other));
    EXPECT_EQ (other.och, 3);
    // The host is a local of this test while the roll belongs to the fixture and lives longer, so
    // the roll has to let go of it before it is destroyed.
    roll.setHost (nullptr);
}

// "Use Default Design" with no default design saved takes the notes back to the theme's look;
// with one saved it gives them its look. Either way each note keeps its own output channel.
TEST_F (NoteMenuFixture, UseDefaultDesignGivesTheThemesLookOrTheSavedDesignAndKeepsChannels)
{
    const int a = add (60, 0, 1);
    const int b = add (64, 1, 1);
    {
        NoteSequence::ScopedEdit edit (sequence);
        // Gives the first note a look that differs from the theme in colour, point colour, line
        // width and width source, so a value that is not reset shows up. The second note differs
        // only in its channel.
        auto* n = edit.findNoteForEdit (a);
        n->hasCustomColours = true;
        n->colA = n->colB = 0xFFFF0000u;
        n->hasPointColour = true;
        n->lineW = 0.6f;
        n->wSrc = 2;
        n->och = 5;
        edit.findNoteForEdit (b)->och = 9;
        edit.publish ();
    }
    roll.syncFromModel ();
    view.selectedNoteIds = {a, b};
    // The current design carries channel 3, which must reach neither note: they are to keep 5 and
    // 9.
    roll.design.currentNoteDesign.outputChannel = 3;

    // Counts pushes onto the undo history, so one more means the command took exactly one step for
    // both notes.
    const auto undo = sequence.getUndoPushCount ();
    menu.runNoteMenuCommand (contextFor (a), 7); // Use Default Design
    EXPECT_EQ (sequence.getUndoPushCount (), undo + 1);
    NoteData n;
    ASSERT_TRUE (sequence.getNote (a, n));
    const auto themeStops = themeNoteGradientStops ();
    ASSERT_GE (themeStops.size (), 2u);
    EXPECT_TRUE (n.hasCustomColours);
    EXPECT_EQ (n.colA, themeStops.front ().colour) << "painted in the theme's note colours again";
    // A gradient of two stops fits into colA and colB. With three or more stops the whole list
    // goes into colStops, so there the test compares its length.
    if (themeStops.size () < 3)
    {
        EXPECT_EQ (n.colB, themeStops.back ().colour);
    }
    else
    {
        EXPECT_EQ (n.colStops.size (), themeStops.size ());
    }
    EXPECT_FALSE (n.hasPointColour);
    EXPECT_EQ (n.lineW, -1.0f);
    EXPECT_EQ (n.wSrc, 0);
    EXPECT_TRUE (n.desDef);
    EXPECT_EQ (n.och, 5);
    sequence.undo ();
    ASSERT_TRUE (sequence.getNote (a, n));
    EXPECT_TRUE (n.hasCustomColours && n.colA == 0xFFFF0000u) << "one undo step brings the colours back";

    // From here on a design is in use, so the same command now writes that design instead of the
    // theme's look.
    auto& design = roll.design.currentNoteDesign;
    design.inUse = design.hasCustomColours = true;
    design.colA = 0xFF0000FFu, design.colB = 0xFF000080u;
    // Deliberately out of range: it has to arrive on the notes as 2, the upper limit.
    design.wRng = 7;
    // The undo above changed the sequence behind the roll's back, so the roll is synced before the
    // command runs again.
    roll.syncFromModel ();
    menu.runNoteMenuCommand (contextFor (a), 7);
    for (const auto& [id, channel] : {std::pair{a, 5}, std::pair{b, 9}})
    {
        ASSERT_TRUE (sequence.getNote (id, n));
        EXPECT_EQ (n.colA, 0xFF0000FFu);
        EXPECT_EQ (n.colB, 0xFF000080u);
        EXPECT_TRUE (n.desDef) << "the notes follow the default design";
        EXPECT_EQ (n.wRng, 2) << "the width range stays within 0..2";
        EXPECT_EQ (n.och, channel);
    }
}

TEST_F (NoteMenuFixture, BakeChopThinsLongCurves)
{
    NoteData n;
    n.len = 2.0;
    n.opac = 0.25f; // the pieces start opaque

    // 61 points on a curve that keeps turning, so the thinning cannot get down to few points
    // merely by dropping those on a straight line.
    for (int i = 0; i <= 60; ++i)
        n.PP.push_back ({i / 60.0, std::sin (i * 0.7) * 3.0});

    n.hasChop = true;
    // Three slice edges make two pieces, each covering 31 of the 61 points. Baking has to bring
    // each piece down to 10.
    n.Chop.CSlice = {0.0, 0.5, 1.0};
    n.Chop.gap = 0.0;
    const int id = sequence.addNote (n);
    roll.syncFromModel ();
    menu.runNoteMenuCommand (contextFor (id), 21);
    // Baking replaces the note by its pieces and selects them, which is how the loop finds their
    // ids.
    ASSERT_EQ (view.selectedNoteIds.size (), 2u);

    for (const int piece : view.selectedNoteIds)
    {
        NoteData out;
        ASSERT_TRUE (sequence.getNote (piece, out));
        EXPECT_EQ (out.PP.size (), 10u);
        EXPECT_FLOAT_EQ (out.opac, 1.0f) << piece;
    }
}

TEST_F (NoteMenuFixture, RequestsShowOneMenuEach)
{
    const int id = add (60, 0, 1);
    int shown = 0;
    // Stands in for the popup: the menu calls this instead of showing itself, and it answers at
    // once with a chosen id, so no real window or user is needed.
    menu.menuShownOverride = [&] (const juce::PopupMenu&, std::function<void (int)> onResult)
    {
        ++shown;
        onResult (5); // Follow Note
    };
    // A request is only remembered here; the next showNoteContextMenu() uses it up. The second of
    // the two calls below finds nothing waiting and must show no menu.
    menu.request (id, 10.0f, 10.0f);
    roll.menus.showNoteContextMenu ();
    roll.menus.showNoteContextMenu ();
    EXPECT_EQ (shown, 1);
    EXPECT_EQ (roll.followNoteId, id);
    EXPECT_EQ (view.followMode, 3);
}

TEST_F (NoteMenuFixture, StrumPreviewCancelAndApply)
{
    const int a = add (60, 0, 1);
    const int b = add (64, 0, 1);
    const int c = add (67, 0, 1);
    view.selectedNoteIds = {a, b, c};
    const auto before = notesXml (sequence);
    const auto depth = undoDepth ();
    auto& launchers = roll.launchers;

    launchers.showStrumDialog ();
    // Held in a plain pointer for the calls below; the window itself is owned by its slot.
    auto* dialog = shown<StrumDialog> (roll.toolWindows.strumDialog);
    ASSERT_NE (dialog, nullptr);

    // Three previews in a row with no reset between them. If one built on the last, the high note
    // would end at 0.1 + 0.2 + 0.3 = 0.6.
    for (const double amount : {0.1, 0.2, 0.3})
    {
        dialog->amountBeats = amount;
        dialog->preview ();
    }

    NoteData high;
    ASSERT_TRUE (sequence.getNote (c, high));
    // The amount is the spread from the first to the last note, not the gap between neighbours:
    // with three notes and 0.3, the last one starts at 0.3.
    EXPECT_NEAR (high.start, 0.3, 1e-12);

    // Opening again while open gives the notes back first.
    launchers.showStrumDialog ();
    // Fetched again, because the relaunch may have replaced the window the old pointer aimed at.
    dialog = shown<StrumDialog> (roll.toolWindows.strumDialog);
    dialog->cancel ();
    EXPECT_TRUE (asBefore (before, depth));

    launchers.showStrumDialog ();
    dialog = shown<StrumDialog> (roll.toolWindows.strumDialog);
    dialog->amountBeats = 0.2;
    dialog->preview ();
    // The preview wrote to the notes without an undo step; Apply turns it into exactly one, so a
    // single undo leads back to the notes before the window.
    dialog->apply ();
    EXPECT_EQ (undoDepth (), depth + 1);
    // The applied settings are remembered for repeating the strum without the window.
    EXPECT_TRUE (launchers.lastStrum.valid);
    sequence.undo ();
    EXPECT_EQ (notesXml (sequence), before);
}

TEST_F (NoteMenuFixture, ChopPreviewCancelAndBake)
{
    const int a = add (60, 0, 2);
    NoteData chopped;
    chopped.start = 4.0;
    chopped.hasChop = true;
    // One note comes with a chop of its own and the other without, so the test can tell the first
    // preview from a real change of the slice count.
    chopped.Chop.slices = 3;
    const int b = sequence.addNote (chopped);
    roll.syncFromModel ();
    view.selectedNoteIds = {a, b};
    const auto before = notesXml (sequence);
    auto& launchers = roll.launchers;

    launchers.showChopDialog (-1, -1);
    auto* dialog = shown<ChopDialog> (roll.toolWindows.chopDialog);
    ASSERT_NE (dialog, nullptr);
    NoteData out;
    ASSERT_TRUE (sequence.getNote (b, out));
    EXPECT_EQ (out.Chop.slices, 3); // the first preview leaves an existing chop alone
    dialog->setSlices (8);
    dialog->refreshChop ();
    ASSERT_TRUE (sequence.getNote (b, out));
    EXPECT_EQ (out.Chop.slices, 8);
    dialog->cancel ();
    EXPECT_EQ (notesXml (sequence), before);
    // The notes are back as soon as cancel() returns, but the slot is checked only after the
    // message loop has had time to finish closing the window.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
    EXPECT_EQ (roll.toolWindows.chopDialog, nullptr);

    view.selectedNoteIds = {a};
    launchers.showChopDialog (-1, -1);
    dialog = shown<ChopDialog> (roll.toolWindows.chopDialog);
    // Four slices without a gap, so baking the one selected note leaves four pieces, and they
    // become the selection.
    dialog->setSlices (4);
    dialog->setGap (0.0);
    dialog->refreshChop ();
    dialog->onBake ();
    EXPECT_EQ (view.selectedNoteIds.size (), 4u);
    EXPECT_TRUE (launchers.hasLastChop);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);

    // The Chop command repeats the remembered settings and bakes, as one undo step.
    const int c = add (72, 10, 1);
    view.selectedNoteIds = {c};
    // Runs without a window on the settings remembered from the bake above, hence four pieces
    // again. The source note is replaced by them and its id no longer resolves.
    launchers.quickChop ();
    EXPECT_EQ (view.selectedNoteIds.size (), 4u);
    EXPECT_FALSE (sequence.getNote (c, out));
}

// Ctrl+K on a note with selected curve segments chops the first run of them, anchored to its
// points; a second run is named in a notice, and the help bar gives the window its place.
TEST_F (NoteMenuFixture, ChopOpensOnTheFirstRunOfSelectedSegments)
{
    NoteData curved;
    curved.start = 0.0;
    curved.len = 4.0;
    // Segment i runs from point i to point i + 1. Segments 1 and 2 therefore span 0.2 to 0.7 and
    // are anchored at points 1 and 3.
    for (const double t : {0.0, 0.2, 0.5, 0.7, 1.0})
    {
        PitchPoint point;
        point.t = t;
        curved.PP.push_back (point);
    }
    const int id = sequence.addNote (curved);
    roll.syncFromModel ();
    view.selectedNoteIds = {id};
    roll.panels.helpBarOpen = true;

    struct Case
    {
        // Pairs of note id and segment index. In the second case segment 1 is missing, which
        // splits the selection into the runs {0} and {2, 3}; the chop takes the first, 0.0 to 0.2
        // between points 0 and 1.
        std::set<std::pair<int, int>> segments;
        double rs, re;
        int ra0, ra1;
        const char* notice;
    };
    const Case cases[] = {
        {{{id, 1}, {id, 2}}, 0.2, 0.7, 1, 3, ""},
        {{{id, 0}, {id, 2}, {id, 3}}, 0.0, 0.2, 0, 1, "Chop applies to the first selected segment"},
    };
    const auto ctrlK = juce::KeyPress ('k', juce::ModifierKeys::ctrlModifier, 0);
    for (const auto& c : cases)
    {
        // Empties the notice, so the title read further down belongs to this case.
        roll.notices.show ({}, {}, 0.0f);
        view.selectedSegments = c.segments;
        // Goes through the roll's key handling, which also covers the way from the shortcut to the
        // launcher and its choice of segments.
        ASSERT_TRUE (roll.keyPressed (ctrlK));
        auto* dialog = shown<ChopDialog> (roll.toolWindows.chopDialog);
        ASSERT_NE (dialog, nullptr);
        EXPECT_FALSE (roll.panels.helpBarOpen);
        EXPECT_EQ (roll.notices.title (), c.notice);
        if (juce::String (c.notice).isNotEmpty ())
        {
            EXPECT_EQ (roll.notices.detail (), "Select a single segment range for full control");
        }
        NoteData out;
        ASSERT_TRUE (sequence.getNote (id, out));
        EXPECT_TRUE (out.hasChop);
        EXPECT_DOUBLE_EQ (out.Chop.rs, c.rs);
        EXPECT_DOUBLE_EQ (out.Chop.re, c.re);
        EXPECT_EQ (out.Chop.ra0, c.ra0);
        EXPECT_EQ (out.Chop.ra1, c.ra1);
        // Cancelling takes the previewed chop off the note, so the next case opens on an unchopped
        // note again.
        dialog->onCancel ();
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    }
}

TEST_F (NoteMenuFixture, ChopPreviewReachesTheSmartLinkMatesAndCancelTakesItBack)
{
    NoteData chopped;
    chopped.hasChop = true;
    chopped.Chop.slices = 3;
    // Equal sgrp values make notes mates. One note of each pair is selected, so whatever happens
    // to the other must come through the link.
    chopped.sgrp = 5;
    const int a = sequence.addNote (chopped);
    chopped.start = 2.0;
    const int aMate = sequence.addNote (chopped);
    NoteData plain;
    plain.start = 4.0;
    plain.sgrp = 6;
    const int b = sequence.addNote (plain);
    plain.start = 6.0;
    const int bMate = sequence.addNote (plain);
    roll.syncFromModel ();
    view.selectedNoteIds = {a, b};
    const auto before = notesXml (sequence);

    roll.launchers.showChopDialog (-1, -1);
    auto* dialog = shown<ChopDialog> (roll.toolWindows.chopDialog);
    ASSERT_NE (dialog, nullptr);
    dialog->setSlices (8);
    dialog->refreshChop ();
    NoteData out;

    // The two mates start differently: one had a chop of 3 slices, the other none at all. Both
    // have to end with the previewed 8.
    for (const int mate : {aMate, bMate})
    {
        ASSERT_TRUE (sequence.getNote (mate, out));
        EXPECT_TRUE (out.hasChop) << mate;
        EXPECT_EQ (out.Chop.slices, 8) << "the mate follows the preview";
    }

    dialog->cancel ();
    EXPECT_EQ (notesXml (sequence), before) << "the mates lose the preview's chop too";
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
}

TEST_F (NoteMenuFixture, JoinFromTheMenu)
{
    // Plain bridges the two points and keeps the bridge selected; Smart voices (the default) joins
    // the two notes and leaves no point selected.
    EXPECT_TRUE (roll.getJoin ().smart);
    // Both modes run on the same pattern, rebuilt in each round, so the differing count of
    // selected points comes from the mode alone.
    for (const bool smart : {false, true})
    {
        SCOPED_TRACE (smart ? "smart" : "plain");
        sequence.clear ();
        view.selectedNoteIds.clear ();
        auto join = roll.getJoin ();
        join.smart = smart;
        roll.setJoin (join);
        NoteData first, second;
        first.start = 0.0;
        first.PP = {{0.0, 0.0}, {1.0, 0.0}};
        second.nn = 62;
        second.start = 2.0;
        second.PP = {{0.0, 0.0}, {1.0, 0.0}};
        const int a = sequence.addNote (first);
        const int b = sequence.addNote (second);
        roll.syncFromModel ();
        // The last point of the first note and the first point of the second: the two ends that a
        // join bridges.
        view.selectedPoints = {{a, 1}, {b, 0}};
        menu.runNoteMenuCommand (contextFor (a), 60);
        EXPECT_EQ (sequence.getNoteCount (), 1);
        EXPECT_EQ (view.selectedNoteIds.size (), 1u);
        EXPECT_EQ (view.selectedPoints.size (), smart ? 0u : 1u);
    }
}

// Destroying the editor while a window still previews has to act like Cancel. The sequence is
// declared outside the inner block so that it outlives the editor and can be inspected.
TEST_F (NoteMenuFixture, TheRollsTeardownCancelsPreviews)
{
    NoteSequence s;
    const int id = s.addNoteAt (60, 0, 1);
    s.addNoteAt (64, 0, 1);
    const auto before = notesXml (s);
    {
        PianoRollEditor r (s);
        r.syncFromModel ();
        // Names the second note as id + 1, which relies on a fresh sequence handing out
        // consecutive ids.
        r.rollView.selectedNoteIds = {id, id + 1};
        r.launchers.showStrumDialog ();
        auto* dialog = dynamic_cast<StrumDialog*> (r.toolWindows.strumDialog.get ());
        ASSERT_NE (dialog, nullptr);
        dialog->amountBeats = 0.5;
        dialog->preview ();
        // Makes sure the preview really changed the notes; otherwise the comparison after the
        // block would hold without any teardown work.
        EXPECT_NE (notesXml (s), before);
    }
    EXPECT_EQ (notesXml (s), before);
}

TEST_F (NoteMenuFixture, GroovePreviewCancelAndBake)
{
    const int a = add (60, 0.5, 0.25);
    // Left out of the selection, so the window's label has to say one note although the pattern
    // holds two.
    const int b = add (62, 1.5, 0.25);
    view.selectedNoteIds = {a};
    const auto before = notesXml (sequence);
    const auto depth = undoDepth ();
    auto& launchers = roll.launchers;

    launchers.showGrooveDialog ();
    auto* dialog = shown<GrooveDialog> (roll.toolWindows.grooveDialog);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->selectionLabel, "Selection - 1 note");
    EXPECT_TRUE (dialog->settings.on);
    GrooveSettings swung = dialog->settings;
    swung.division = 2;
    swung.swing = 0.6f;
    // A change in the window consists of both steps, the stored settings and the callback. Setting
    // only the field would leave the sequence as it was.
    dialog->settings = swung;
    dialog->onChange (swung);
    EXPECT_NE (notesXml (sequence), before);
    // The preview works in two places, the notes and the sequence's own groove, so Cancel has to
    // take back both.
    EXPECT_TRUE (sequence.getGroove ().grooveActive);

    dialog->cancel ();
    EXPECT_TRUE (asBefore (before, depth));
    EXPECT_FALSE (sequence.getGroove ().grooveActive);

    launchers.showGrooveDialog ();
    dialog = shown<GrooveDialog> (roll.toolWindows.grooveDialog);
    dialog->settings = swung;
    dialog->onChange (swung);
    // Taken before the bake, to prove that baking keeps the previewed positions exactly and does
    // not groove the notes a second time.
    const auto grooved = notesXml (sequence);
    dialog->onBake ();
    EXPECT_EQ (notesXml (sequence), grooved); // the notes keep the feel
    EXPECT_FALSE (roll.grooveSettings ().on); // the grid springs back
    // Baking adds one step for the whole gesture, and undoing it returns to the notes before the
    // window opened.
    EXPECT_EQ (undoDepth (), depth + 1);
    sequence.undo ();
    EXPECT_EQ (notesXml (sequence), before);
    juce::ignoreUnused (b);
}

TEST_F (NoteMenuFixture, FlipsAndStretchAreOneUndoStepEach)
{
    const int a = add (60, 0, 1);
    const int b = add (64, 2, 2);
    view.selectedNoteIds = {a, b};
    auto& launchers = roll.launchers;
    // Read before the test's own direct edits. The final count of three steps shows that they
    // added none and that both flips and the stretch added one each.
    const auto depth = undoDepth ();

    {
        // A layer on the pressure lane: the flip bakes it and mirrors what it made.
        NoteSequence::ScopedEdit edit (sequence);
        ExpressionLayer rise;
        rise.ln = 0;
        rise.cb = 2;
        rise.XG = {{0.0, 0.2}, {1.0, 0.8}};
        edit.findNoteForEdit (b)->ExprLayer.push_back (rise);
        edit.publish ();
    }
    roll.syncFromModel ();
    // Mirrors within the selection's span, beats 0 to 4: the note at 0 to 1 lands at 3 to 4 and
    // the one at 2 to 4 at 0 to 2. The baked layer turns from 0.2 rising to 0.8 into 0.8 falling
    // to 0.2.
    launchers.flipHorizontal ();
    NoteData out;
    ASSERT_TRUE (sequence.getNote (a, out));
    EXPECT_DOUBLE_EQ (out.start, 3.0);
    ASSERT_TRUE (sequence.getNote (b, out));
    EXPECT_TRUE (out.ExprLayer.empty ());
    ASSERT_EQ (out.PressP.size (), 2u);
    EXPECT_DOUBLE_EQ (out.PressP[0].v, 0.8);
    EXPECT_DOUBLE_EQ (out.PressP[1].v, 0.2);
    // Pitches are mirrored within the selection as well, so of 60 and 64 the lower note takes 64.
    launchers.flipVertical ();
    ASSERT_TRUE (sequence.getNote (a, out));
    EXPECT_EQ (out.nn, 64);

    const int lane = sequence.addCCLane (1, "Mod", 0);
    sequence.appendCCLanePoints (lane, {{4.0, 0.5}, {4.1, 0.5}});
    // Lane points follow their notes only while the lane panel is locked, so the lock is pressed
    // before the stretch.
    pressLock (lane);
    // A factor of 0.5 measured from the selection's start at beat 0: the note at 3 to 4 goes to
    // 1.5 to 2, and the lane point on its end goes from 4.0 to 2.0.
    launchers.timeStretchSelection (60.0 / 120.0);
    ASSERT_TRUE (sequence.getNote (a, out));
    EXPECT_DOUBLE_EQ (out.start, 1.5);
    EXPECT_DOUBLE_EQ (out.len, 0.5);
    const auto points = sequence.getCCLanesCopy ()[0].CCP;
    EXPECT_DOUBLE_EQ (points[0].t, 2.0); // at a note's end: moves with it
    EXPECT_DOUBLE_EQ (points[1].t, 4.1); // just after: stays
    EXPECT_EQ (undoDepth (), depth + 3);
    // A factor of zero would squeeze the notes to nothing; the call has to refuse it without
    // adding an undo step.
    launchers.timeStretchSelection (0.0);
    EXPECT_EQ (undoDepth (), depth + 3);
}

TEST_F (NoteMenuFixture, TheTimeStretchWindowsStretchPressStretchesTheSelectionBySourceOverTarget)
{
    test::makeXErrorsLenient ();
    const int a = add (60, 2.0, 1.0);
    const int b = add (64, 3.0, 1.0);
    const int c = add (67, 8.0, 1.0);
    view.selectedNoteIds = {a, b};
    const auto depth = undoDepth ();

    // Fills in the open alert and presses one of its buttons. The fatal checks inside leave only
    // this lambda, not the test that called it.
    const auto answer = [] (const juce::String& source, const juce::String& target, const juce::String& press)
    {
        auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent ());
        ASSERT_NE (window, nullptr) << "the command opens the window";
        window->getTextEditor ("src")->setText (source);
        window->getTextEditor ("dst")->setText (target);
        juce::Button* button = nullptr;
        // The button is looked up among the window's children by its label, so the test does not
        // depend on their order.
        for (auto* child : window->getChildren ())
            if (auto* each = dynamic_cast<juce::Button*> (child); each != nullptr && each->getButtonText () == press)
                button = each;
        ASSERT_NE (button, nullptr) << press;
        // JUCE delivers a triggered click later, through the message loop, which is why the loop
        // is pumped until no modal window is left.
        button->triggerClick ();
        ASSERT_TRUE (test::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent () == nullptr; }));
        test::pumpMessagesFor (20); // the answer is posted after the window closes
    };

    roll.launchers.showTimeStretchDialog ();
    answer ("120", "60", "Cancel");
    EXPECT_EQ (undoDepth (), depth) << "Cancel changes nothing";

    roll.launchers.showTimeStretchDialog ();
    // 120 over 60 is a factor of 2 around the selection's start at beat 2: the first note stays
    // there and doubles its length, and the second goes to 2 + (3 - 2) * 2 = 4.
    answer ("120", "60", "Stretch");
    NoteData out;
    ASSERT_TRUE (sequence.getNote (a, out));
    EXPECT_DOUBLE_EQ (out.start, 2.0); // the selection's start stays
    EXPECT_DOUBLE_EQ (out.len, 2.0);
    ASSERT_TRUE (sequence.getNote (b, out));
    EXPECT_DOUBLE_EQ (out.start, 4.0);
    EXPECT_DOUBLE_EQ (out.len, 2.0);
    ASSERT_TRUE (sequence.getNote (c, out));
    EXPECT_DOUBLE_EQ (out.start, 8.0); // not selected
    EXPECT_EQ (undoDepth (), depth + 1);
}

TEST_F (NoteMenuFixture, SaveAsChopRhythmAsksBeforeReplacing)
{
    // Gives an unused path and does not create anything there, so the first save has to make the
    // folder itself.
    const auto folder = juce::File::createTempFile ("rhythms");
    auto& launchers = roll.launchers;
    launchers.rhythmsFolder = folder;
    const int a = add (60, 5.5, 0.5);
    view.selectedNoteIds = {a};

    // Answers a prompt as its buttons would. An empty text leaves the field alone, which suits the
    // replace question; the pump afterwards gives a follow-up prompt time to appear.
    auto answer = [&] (std::unique_ptr<juce::Component>& slot, bool yes, const juce::String& text)
    {
        auto* prompt = dynamic_cast<ConfirmDialog*> (slot.get ());
        ASSERT_NE (prompt, nullptr);

        if (text.isNotEmpty ())
            prompt->getTextField ()->setText (text);

        prompt->onResult (yes);
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    };

    launchers.saveAsChopRhythm ();
    // The slash would split the name into a folder and a file, so it is dropped: "My/Rhythm" is
    // saved as MyRhythm.mid.
    answer (launchers.rhythmNamePrompt, true, "My/Rhythm");
    const auto file = folder.getChildFile ("MyRhythm.mid");
    ASSERT_TRUE (file.existsAsFile ());
    const auto size = file.getSize ();

    launchers.saveAsChopRhythm ();
    // This spelling leads to the same file as the first one, so the question has to come up now.
    answer (launchers.rhythmNamePrompt, true, "MyRhythm");
    auto* ask = dynamic_cast<ConfirmDialog*> (launchers.rhythmReplacePrompt.get ());
    ASSERT_NE (ask, nullptr);
    EXPECT_EQ (ask->getMessage (), "A rhythm called \"MyRhythm\" already exists. Replace it?");
    answer (launchers.rhythmReplacePrompt, false, {});
    // An unchanged size is taken as the sign that answering no left the existing file alone.
    EXPECT_EQ (file.getSize (), size);

    launchers.saveAsChopRhythm ();
    // A name of blanks only counts as no name: nothing is written and the folder still holds one
    // file.
    answer (launchers.rhythmNamePrompt, true, "   ");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
    folder.deleteRecursively ();
}

TEST_F (NoteMenuFixture, JoinSettingsPreviewCancelAndApply)
{
    const int a = add (60, 0, 1);
    const int b = add (62, 1, 1);
    const int c = add (64, 2, 1);
    view.selectedNoteIds = {a, b, c};
    auto join = roll.getJoin ();
    // Two values that the window does not offer as they stand. It opens with 0.25 in place of 0.3
    // and 0.5 in place of 0.7.
    join.randomMin = 0.3;
    join.randomMax = 0.7;
    join.smart = false;
    roll.setJoin (join);
    const auto before = notesXml (sequence);
    const auto depth = undoDepth ();
    auto& launchers = roll.launchers;

    launchers.showJoinSettingsDialog ();
    auto* dialog = shown<JoinSettingsDialog> (roll.toolWindows.joinSettingsDialog);
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->applyEnabled);
    EXPECT_EQ (sequence.getNoteCount (), 1); // the preview joined them
    EXPECT_DOUBLE_EQ (dialog->randomMin, 0.25);
    EXPECT_DOUBLE_EQ (dialog->randomMax, 0.5);

    // Each step joins the three saved notes again. The count stays at one note whichever length is
    // chosen, so the previews do not pile up.
    for (const double length : {0.25, 1.0})
    {
        dialog->transitionLength = length;
        dialog->preview ();
        EXPECT_EQ (sequence.getNoteCount (), 1);
    }

    dialog->cancel ();
    EXPECT_EQ (sequence.getNoteCount (), 3);
    // The join replaced the selected notes, so Cancel has to bring back their ids in the selection
    // as well as the notes themselves.
    EXPECT_EQ (view.selectedNoteIds, (std::set<int>{a, b, c}));
    EXPECT_EQ (undoDepth (), depth);
    // Cancel takes back the notes but not the adjusted range: the roll goes on with 0.25 and not
    // the 0.3 it had before.
    EXPECT_DOUBLE_EQ (roll.getJoin ().randomMin, 0.25);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
    EXPECT_EQ (roll.toolWindows.joinSettingsDialog, nullptr);
    juce::ignoreUnused (before);

    launchers.showJoinSettingsDialog ();
    dialog = shown<JoinSettingsDialog> (roll.toolWindows.joinSettingsDialog);
    dialog->apply ();
    EXPECT_EQ (sequence.getNoteCount (), 1);
    EXPECT_EQ (undoDepth (), depth + 1);
    sequence.undo ();
    EXPECT_EQ (sequence.getNoteCount (), 3);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);

    // One note: the window opens without a preview.
    view.selectedNoteIds = {a};
    // The undo changed the notes outside the roll, so it is synced before the window looks at the
    // selection again.
    roll.syncFromModel ();
    launchers.showJoinSettingsDialog ();
    dialog = shown<JoinSettingsDialog> (roll.toolWindows.joinSettingsDialog);
    ASSERT_NE (dialog, nullptr);
    // A join needs two notes. With one, Apply is disabled and no preview is marked as running, so
    // there is nothing for a close to take back.
    EXPECT_FALSE (dialog->applyEnabled);
    EXPECT_FALSE (launchers.joinPreviewActive);
}

TEST_F (NoteMenuFixture, QuantizePreviewCancelApplyAndRepeat)
{
    // Both notes lie off the grid, so the first preview is bound to change the text.
    const int a = add (60, 0.07, 0.5);
    const int b = add (62, 1.2, 0.5);
    view.selectedNoteIds = {a, b};
    const auto before = notesXml (sequence);
    const auto depth = undoDepth ();
    auto& launchers = roll.launchers;

    launchers.showQuantizeDialog ();
    auto* dialog = shown<QuantizeDialog> (roll.toolWindows.quantizeDialog);
    ASSERT_NE (dialog, nullptr);
    // Kept for the second half of the test, where Apply has to arrive at the same text from a new
    // window.
    const auto previewed = notesXml (sequence);
    EXPECT_NE (previewed, before); // the selection shows quantized at once
    dialog->cancel ();
    EXPECT_TRUE (asBefore (before, depth));

    launchers.showQuantizeDialog ();
    dialog = shown<QuantizeDialog> (roll.toolWindows.quantizeDialog);
    dialog->apply ();
    EXPECT_EQ (notesXml (sequence), previewed); // Apply gives the preview's positions
    EXPECT_EQ (undoDepth (), depth + 1);
    EXPECT_TRUE (launchers.hasLastQuantize);
    // Repeating counts as a step of its own, even right after an Apply with the same settings on
    // the same notes.
    launchers.repeatQuantize ();
    EXPECT_EQ (undoDepth (), depth + 2);
}

// The LOCK on the lane panel's CC tab carries the lane's points under each quantized note by
// that note's start shift, its LFO span anchored on them with it; unlocked they stay.
// Shift+Q opens the window and previews; Q then presses its Apply (the preview's positions, one
// undo step), and with the window closed Q repeats the applied quantize.
TEST_F (NoteMenuFixture, QAppliesTheOpenQuantizeWindowAndRepeatsItOtherwise)
{
    const int a = add (60, 0.07, 0.5);
    const int b = add (62, 1.2, 0.5);
    view.selectedNoteIds = {a, b};
    const auto depth = undoDepth ();
    const auto q = juce::KeyPress ('q', {}, 'q');

    // Upper case with the shift modifier opens the window, while the plain q below applies or
    // repeats; the difference is made in the roll's key handling.
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('q', juce::ModifierKeys::shiftModifier, 'Q')));
    ASSERT_NE (shown<QuantizeDialog> (roll.toolWindows.quantizeDialog), nullptr);
    const auto previewed = notesXml (sequence);

    ASSERT_TRUE (roll.keyPressed (q));
    // No message loop runs between the key press and this check, so applying by key has to empty
    // the slot at once.
    EXPECT_EQ (roll.toolWindows.quantizeDialog, nullptr);
    EXPECT_EQ (notesXml (sequence), previewed);
    EXPECT_EQ (undoDepth (), depth + 1);
    EXPECT_TRUE (roll.launchers.hasLastQuantize);

    ASSERT_TRUE (roll.keyPressed (q));
    EXPECT_EQ (undoDepth (), depth + 2);
}

TEST_F (NoteMenuFixture, TheLanePanelsLockCarriesCcPointsThroughAQuantize)
{
    const int a = add (60, 1.1, 0.5);
    const int b = add (62, 3.0, 0.5); // on the grid: its start does not move
    const int lane = sequence.addCCLane (1, "Mod", 0);
    // The points lie at the first note's start, exactly at its end, just past its end, and under
    // the second note. With the lane locked, only the first two may move.
    sequence.appendCCLanePoints (lane, {{1.1, 0.2}, {1.6, 0.8}, {1.7, 0.5}, {3.0, 0.4}});
    auto lanes = sequence.getCCLanesCopy ();
    LaneLfo lfo;
    lfo.t0 = 1.1;
    lfo.t1 = 1.6;
    // The LFO is anchored to points 0 and 1 by index and holds their times as well. When those
    // points move, t0 and t1 have to move with them or the span comes loose.
    lfo.ai0 = 0;
    lfo.ai1 = 1;
    lanes[0].CCLFO.push_back (lfo);
    sequence.setCCLanes (lanes);
    const std::vector<double> unmoved{1.1, 1.6, 1.7, 3.0};

    // One complete quantize by keys: select both notes, open with Shift+Q, accept with Return. It
    // runs once unlocked and once locked on the same starting notes.
    auto quantize = [&]
    {
        view.selectedNoteIds = {a, b};
        EXPECT_TRUE (roll.keyPressed (juce::KeyPress ('Q', juce::ModifierKeys::shiftModifier, 0)));
        auto* dialog = shown<QuantizeDialog> (roll.toolWindows.quantizeDialog);
        ASSERT_NE (dialog, nullptr);
        EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    };
    NoteData out;

    quantize ();
    ASSERT_TRUE (sequence.getNote (a, out));
    // Without a real shift, the check that the unlocked lane stays would prove nothing.
    ASSERT_GT (std::abs (out.start - 1.1), 1e-6) << "the off-grid note moves";
    EXPECT_EQ (laneTimes (), unmoved) << "unlocked: the lane stays";
    // Takes the first quantize back, so the locked run starts from the note at 1.1 again and its
    // shift can be measured from there.
    sequence.undo ();
    roll.syncFromModel ();

    pressLock (lane);
    quantize ();
    ASSERT_TRUE (sequence.getNote (a, out));
    // The shift is measured instead of written down, so the test holds for whatever grid the
    // window opens with.
    const double d = out.start - 1.1;
    const auto times = laneTimes ();
    ASSERT_EQ (times.size (), 4u);
    EXPECT_NEAR (times[0], 1.1 + d, 1e-9);
    EXPECT_NEAR (times[1], 1.6 + d, 1e-9) << "the point at the note's end goes with it";
    EXPECT_DOUBLE_EQ (times[2], 1.7) << "past the note's end: stays";
    EXPECT_DOUBLE_EQ (times[3], 3.0) << "under a note whose start did not move: stays";
    const auto moved = sequence.getCCLanesCopy ()[0].CCLFO[0];
    EXPECT_NEAR (moved.t0, 1.1 + d, 1e-9);
    EXPECT_NEAR (moved.t1, 1.6 + d, 1e-9);
}

// Every preview step starts again from the notes as they were when the dialog opened.
TEST_F (NoteMenuFixture, AQuantizePreviewStepStartsFromTheSavedNotes)
{
    const int a = add (60, 0.07, 0.5);
    const int b = add (62, 1.2, 0.5);
    const int c = add (64, 2.13, 0.5);
    view.selectedNoteIds = {a, b, c};
    roll.launchers.showQuantizeDialog ();
    auto* dialog = shown<QuantizeDialog> (roll.toolWindows.quantizeDialog);
    ASSERT_NE (dialog, nullptr);
    auto settings = dialog->settings;
    settings.startStrength = 1.0f;
    dialog->onChange (settings);
    const auto full = notesXml (sequence);
    // Shows that previews do not build on each other: from notes already on the grid, a
    // half-strength quantize would move nothing and the text would still equal the full one.
    settings.startStrength = 0.5f;
    dialog->onChange (settings);
    EXPECT_NE (notesXml (sequence), full) << "half way";
    settings.startStrength = 1.0f;
    dialog->onChange (settings);
    EXPECT_EQ (notesXml (sequence), full) << "a setting changed back gives the earlier preview exactly";
    dialog->onChange (settings);
    EXPECT_EQ (notesXml (sequence), full) << "the same settings, the same result";

    // The window still holds this note among those it saved when it opened. The next preview has
    // to skip it and not write it back.
    sequence.removeNote (b);
    settings.startStrength = 0.5f;
    dialog->onChange (settings);
    EXPECT_EQ (sequence.getNoteCount (), 2) << "a note deleted meanwhile is not recreated";
    NoteData n;
    EXPECT_FALSE (sequence.getNote (b, n));
    dialog->cancel ();
}

TEST_F (NoteMenuFixture, TimingPanelsDrivenByTheirOwnPressesAndKeys)
{
    const int a = add (60, 0.5, 0.25);
    const int b = add (62, 1.07, 0.5);
    // Neither a selection nor a focused note: the groove still moves the note at 0.5, so with
    // nothing chosen the window works on the whole pattern.
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;
    const auto before = notesXml (sequence);
    const auto depth = undoDepth ();
    auto& launchers = roll.launchers;
    // The factor between the windows' logical layout and pixels, never less than 0.5.
    const float s = std::max ((float) AppSettings::instance ().uiScalePercent () / 100.0f, 0.5f);
    // Makes a left-button event at a logical position scaled to pixels. dy is added after the
    // scaling, so a caller passes it in pixels already.
    auto at = [s] (juce::Component& c, juce::Point<float> logical, int dy = 0)
    {
        auto source = juce::Desktop::getInstance ().getMainMouseSource ();
        const auto p = logical * s + juce::Point<float> (0.0f, (float) dy);
        const auto now = juce::Time::getCurrentTime ();
        return juce::MouseEvent (source, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
    };

    // Groove: 1/8 pairs, SWING dragged to +100 %, Return keeps it live as one undo step.
    launchers.showGrooveDialog ();
    auto* groove = shown<GrooveDialog> (roll.toolWindows.grooveDialog);
    ASSERT_NE (groove, nullptr);
    // The rectangles are worked out here, because no paint has happened that could have done so
    // before they are read.
    groove->layOut ();
    groove->mouseDown (at (*groove, {groove->pairsPill.getX () + 10.0f, groove->pairsPill.getCentreY ()}));
    const auto knob = groove->knobRects[GrooveDialog::swingKnob].getCentre ();
    groove->mouseDown (at (*groove, knob));
    // Upwards is negative, and 50 logical pixels are enough to bring the swing to 1.0, which is
    // +100 %.
    groove->mouseDrag (at (*groove, knob, (int) (-50 * s)));
    groove->mouseUp (at (*groove, knob, (int) (-50 * s)));
    EXPECT_NEAR (roll.grooveSettings ().swing, 1.0f, 1e-5) << "the grid swings with the knob";
    NoteData moved;
    ASSERT_TRUE (sequence.getNote (a, moved));
    // Beat 0.5 is the second of a pair of eighths, the one that swing delays; a note on the beat
    // would not show the effect.
    EXPECT_GT (moved.start, 0.5) << "the offbeat eighth moves late in the preview";
    EXPECT_EQ (undoDepth (), depth);
    EXPECT_TRUE (groove->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (undoDepth (), depth + 1);
    // Return keeps the groove switched on as a live setting, unlike the Bake button, which leaves
    // the notes moved and turns the groove off.
    EXPECT_TRUE (roll.grooveSettings ().on);
    sequence.undo ();
    EXPECT_EQ (notesXml (sequence), before);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
    // The undo brings the notes back, but the groove setting is reset by hand so that the quantize
    // part runs on a straight grid.
    roll.setGrooveSettings (GrooveSettings{});
    roll.syncFromModel ();

    // Quantize: a pill and a knob preview, Escape puts every note back.
    view.selectedNoteIds = {a, b};
    launchers.showQuantizeDialog ();
    auto* quantize = shown<QuantizeDialog> (roll.toolWindows.quantizeDialog);
    ASSERT_NE (quantize, nullptr);
    quantize->layOut ();
    // The fourth pill stands for a start division of 4, and pressing it previews at once.
    quantize->mouseDown (at (*quantize, quantize->startPills[3].getCentre ()));
    EXPECT_EQ (quantize->settings.startDivision, 4);
    EXPECT_NE (notesXml (sequence), before);
    EXPECT_TRUE (quantize->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (asBefore (before, depth));
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
    EXPECT_EQ (roll.toolWindows.quantizeDialog, nullptr);
}

TEST_F (NoteMenuFixture, ScaleHighlightSnapsOrDeletesTheNotesOutsideTheKey)
{
    const int a = add (61, 0, 1); // C#: outside C major
    const int b = add (64, 1, 1);
    const int c = add (66, 2, 1); // F#
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;
    // The roll's current scale is taken and changed, so the fields this test does not care about
    // keep their values.
    auto scale = roll.getScale ();
    scale.keyChosen = true;
    scale.highlight = true;
    scale.root = 0;
    scale.mode = 0;
    roll.setScale (scale);
    auto& launchers = roll.launchers;
    const auto depth = undoDepth ();

    launchers.showScaleHighlightDialog ();
    auto* dialog = shown<ScaleHighlightDialog> (roll.toolWindows.scaleHighlightDialog);
    ASSERT_NE (dialog, nullptr);
    // The pair is the number of notes outside the key and whether the count was made on the
    // selection. With nothing selected both outsiders are counted, over the whole pattern.
    EXPECT_EQ (dialog->countOutOfScale (0, 0), std::make_pair (2, false)) << "the whole pattern";
    // False moves the notes into the key, true deletes them. 61 lies between 60 and 62, and 66
    // between 65 and 67; both ties go down, so no third note is touched.
    dialog->fixOutOfScale (false);
    NoteData out;
    ASSERT_TRUE (sequence.getNote (a, out));
    EXPECT_EQ (out.nn, 60) << "a tie goes to the root";
    ASSERT_TRUE (sequence.getNote (c, out));
    EXPECT_EQ (out.nn, 65) << "so does a tie between F and G: down, the note does not rise";
    EXPECT_EQ (roll.notices.toastText (), "Snapped 2 notes to C major");
    EXPECT_EQ (undoDepth (), depth + 1);

    view.selectedNoteIds = {b};
    EXPECT_EQ (dialog->countOutOfScale (1, 0), std::make_pair (1, true)) << "E is outside C# major";
    // E, 64, belongs to C major but not to C# major, so shifting the root by one makes the single
    // selected note an outsider, and it is deleted.
    dialog->root = 1;
    dialog->fixOutOfScale (true);
    EXPECT_FALSE (sequence.getNote (b, out));
    EXPECT_EQ (sequence.getNoteCount (), 2);
    EXPECT_EQ (undoDepth (), depth + 2);
}

TEST_F (NoteMenuFixture, AdjustTimingPreviewsLiveAppliesAsOneStepAndRepeats)
{
    const int a = add (60, 1.0, 1.0);
    const int b = add (62, 2.0, 1.0);
    view.selectedNoteIds = {a, b};
    // Empty remembered settings make the panel open on its own first values. The setting is shared
    // by the process, so it is emptied again at the end.
    AppSettings::instance ().adjustTimingLast = {};
    const auto before = notesXml (sequence);
    const auto depth = undoDepth ();
    auto& adjust = roll.adjustTiming;
    const double tempo = adjust.context ().tempoBpm;

    roll.menus.requestLauncher ("Adjust Timing");
    auto* panel = adjust.getPanel ();
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (view.adjustTimingOpen);
    EXPECT_EQ (panel->count, 2);
    NoteData out;
    ASSERT_TRUE (sequence.getNote (b, out));
    // Milliseconds become beats through the tempo: 10 ms at 120 BPM would be 0.01 * 120 / 60 =
    // 0.02 beats.
    EXPECT_NEAR (out.start, 2.0 - 0.01 * tempo / 60.0, 1e-9) << "-10 ms shows at once";
    EXPECT_EQ (undoDepth (), depth);

    // Only the unit changes; the amount stays at -10. Ten sixteenths are 2.5 beats, which would
    // take the note at beat 1 to -1.5, so the preview is refused as a whole.
    panel->handleAdjustTimingClick (panel->unitPills[3].getCentre ()); // -10 sixteenths: before beat 0
    EXPECT_EQ (adjust.adjustTimingError, "That would move notes before the start of the sketch.");
    EXPECT_EQ (notesXml (sequence), before) << "a refusal shows the notes as they were";
    // The amount is set in the controller, so the panel's text field is refreshed by hand before
    // the preview is run. Two sixteenths are half a beat, which moves the note from 1.0 to 1.5.
    adjust.adjustTimingSettings.amount = 2;
    panel->refreshAdjustTimingField ();
    adjust.previewAdjustTiming ();
    EXPECT_TRUE (adjust.adjustTimingError.isEmpty ());
    panel->handleAdjustTimingClick (panel->applyButton.getCentre ());
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
    EXPECT_FALSE (adjust.isOpen ());
    EXPECT_FALSE (view.adjustTimingOpen);
    EXPECT_EQ (undoDepth (), depth + 1);
    ASSERT_TRUE (sequence.getNote (a, out));
    EXPECT_DOUBLE_EQ (out.start, 1.5);
    // The stored text contains the amount, 2, followed by the index of the unit pill, 3. The
    // repeat below and the next opening of the panel start from it.
    EXPECT_EQ (AppSettings::instance ().adjustTimingLast, "0,2.000000,3,0,0");
    sequence.undo ();
    EXPECT_EQ (notesXml (sequence), before);
    roll.syncFromModel ();

    view.selectedNoteIds = {a};
    view.focusedNoteId = -1;
    // Runs without opening the panel, on the current selection. The undo before it removed the
    // applied step, so the depth is one above the start again.
    EXPECT_TRUE (adjust.repeatAdjustTiming ());
    ASSERT_TRUE (sequence.getNote (a, out));
    EXPECT_DOUBLE_EQ (out.start, 1.5);
    EXPECT_EQ (undoDepth (), depth + 1);

    // Ctrl+Shift+T opens it; Escape puts the notes back and records nothing.
    const auto repeated = notesXml (sequence);
    EXPECT_TRUE (roll.keyPressed (
        juce::KeyPress ('t', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    panel = adjust.getPanel ();
    ASSERT_NE (panel, nullptr);
    // The panel opens with the remembered two sixteenths and previews them at once, so the text
    // differs before anything is pressed.
    EXPECT_NE (notesXml (sequence), repeated);
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
    EXPECT_FALSE (adjust.isOpen ());
    EXPECT_EQ (notesXml (sequence), repeated);
    EXPECT_EQ (undoDepth (), depth + 1);

    view.selectedNoteIds.clear ();
    EXPECT_FALSE (adjust.repeatAdjustTiming ()) << "nothing selected: nothing opens";
    AppSettings::instance ().adjustTimingLast = {};
}

TEST_F (NoteMenuFixture, NoteMenuOpensAdjustTimingAndSaveAsPattern)
{
    const int a = add (60, 1.0, 1.0);
    view.selectedNoteIds = {a};
    // Panels opened from the menu are closed again one at a time, so the second command is tested
    // with the first panel gone.
    menu.runNoteMenuCommand (contextFor (a), 54); // "Adjust Timing..."
    ASSERT_TRUE (roll.adjustTiming.isOpen ());
    roll.adjustTiming.closeAdjustTimingPanel (false);
    EXPECT_FALSE (roll.adjustTiming.isOpen ());
    menu.runNoteMenuCommand (contextFor (a), 27); // "Save as Pattern..."
    EXPECT_TRUE (roll.saveAsPattern.isOpen ());
    roll.saveAsPattern.closeSaveAsPatternPanel ();
}

TEST_F (NoteMenuFixture, TheStampPaletteFollowsTheToolAndFeedsTheStamp)
{
    // A press at a position inside the component, with no scaling: the palette's rectangles are
    // used as they are.
    auto pressAt = [] (juce::Component& c, juce::Point<float> p)
    {
        auto source = juce::Desktop::getInstance ().getMainMouseSource ();
        const auto now = juce::Time::getCurrentTime ();
        return juce::MouseEvent (source, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
    };
    // Kept and passed back each time, so the test changes just the first tool.
    const int secondary = roll.getSecondaryTool ();
    roll.setTool (5, secondary);
    // The palette follows the tool through sync(); the test calls it by hand after each change of
    // tool.
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    EXPECT_TRUE (palette->isVisible ());
    EXPECT_EQ (roll.stampSound.chordIntervals, (std::vector<int>{0, 4, 7})) << "a major triad first";

    // The layout is asked for anew before each press, because a press can change what the palette
    // shows and where. The fourth family holds chords of four notes.
    palette->mouseDown (pressAt (*palette, palette->layOut ().families[3].getCentre ())); // 7ths
    EXPECT_EQ (roll.stampSound.chordIntervals.size (), 4u);
    palette->mouseDown (pressAt (*palette, palette->layOut ().inversions[1].getCentre ()));
    EXPECT_EQ (roll.chordPaletteState.chordInversion, 1);
    palette->mouseDown (pressAt (*palette, palette->layOut ().bassPill.getCentre ()));
    EXPECT_TRUE (roll.chordPaletteState.bassBelowRoot ());
    palette->mouseDown (pressAt (*palette, palette->layOut ().patternsTab.getCentre ()));
    EXPECT_TRUE (roll.saveAsPattern.patternsViewShown);
    palette->mouseDown (pressAt (*palette, palette->layOut ().chordsTab.getCentre ()));
    EXPECT_FALSE (roll.saveAsPattern.patternsViewShown);

    roll.setTool (0, secondary);
    roll.stampPalette.sync ();
    // Leaving the tool hides the palette and keeps the object, which is why the same pointer may
    // be used on the lines below.
    EXPECT_FALSE (palette->isVisible ());
    roll.setTool (5, secondary);
    roll.stampPalette.sync ();
    EXPECT_EQ (palette->state.chordFamilyIndex, 3) << "the choices wait for the tool";
    roll.setTool (0, secondary);
}

TEST_F (NoteMenuFixture, ScaleHighlightGuessesTheKeyUntilOneIsChosen)
{
    // E, G and C together form a C major triad, so the guess has to be root 0 with the first
    // scale.
    add (64, 0, 1);
    add (67, 1, 1);
    add (72, 2, 1);
    // The roll is given another key, root 2 and mode 4, without marking it as chosen. The window
    // may therefore guess instead of showing that key.
    auto scale = roll.getScale ();
    scale.root = 2;
    scale.mode = 4;
    roll.setScale (scale);
    auto& launchers = roll.launchers;

    launchers.showScaleHighlightDialog ();
    auto* dialog = shown<ScaleHighlightDialog> (roll.toolWindows.scaleHighlightDialog);
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->predicted);
    EXPECT_EQ (dialog->root, 0);
    EXPECT_EQ (dialog->scaleIndex, 0);
    EXPECT_EQ (roll.getScale ().root, 2); // the roll's key stays until the user takes it

    // Above the limit on purpose: the stored value has to come out as 3.
    dialog->brightness = 5.0f;
    dialog->highlightOn = true;
    // The first change in the window writes the guessed key to the roll and marks it as chosen,
    // which ends the guessing.
    dialog->onChange ();
    EXPECT_EQ (roll.getScale ().root, 0);
    EXPECT_EQ (roll.getScale ().mode, 0);
    EXPECT_TRUE (roll.getScale ().keyChosen);
    EXPECT_TRUE (roll.getScale ().highlight);
    EXPECT_FLOAT_EQ (AppSettings::instance ().scaleWashBrightness, 3.0f);
    AppSettings::instance ().scaleWashBrightness = 1.0f;

    // Chosen once, the key is no longer guessed.
    launchers.showScaleHighlightDialog ();
    dialog = shown<ScaleHighlightDialog> (roll.toolWindows.scaleHighlightDialog);
    EXPECT_FALSE (dialog->predicted);
}

// "Name rows 1-7" pressed in the window: the keyboard's rows read their degree and name.
TEST_F (NoteMenuFixture, NameRowsInTheScaleWindowNamesTheRowsByDegree)
{
    roll.launchers.showScaleHighlightDialog ();
    auto* dialog = shown<ScaleHighlightDialog> (roll.toolWindows.scaleHighlightDialog);
    ASSERT_NE (dialog, nullptr);
    const float s = (float) AppSettings::instance ().uiScalePercent () / 100.0f;
    const auto press = [&] (juce::Rectangle<float> r)
    { dialog->mouseDown (test::pressAtLogical (*dialog, r.getCentre (), s)); };
    // The highlight is switched on first; the row for naming is pressed with the key and scale
    // rows showing.
    press (dialog->scaleSwitch);
    ASSERT_TRUE (dialog->highlightOn);
    // The plain label is read from the roll instead of being written down, so the test holds for
    // whichever naming style is set.
    const auto plain = roll.getNaming ().rowLabel (64);
    press (dialog->nameRow);
    ASSERT_TRUE (dialog->nameRowsByDegree);
    // The bytes c2 b7 are the UTF-8 form of the middle dot. E is the third degree of C major, so
    // its label starts with 3 and the dot.
    EXPECT_EQ (roll.getNaming ().rowLabel (64), juce::String::fromUTF8 ("3\xc2\xb7") + plain) << "E in C major";
    press (dialog->nameRow);
    EXPECT_EQ (roll.getNaming ().rowLabel (64), plain);

    // Opened again, the window shows the choice the roll keeps.
    press (dialog->nameRow);
    roll.launchers.showScaleHighlightDialog ();
    dialog = shown<ScaleHighlightDialog> (roll.toolWindows.scaleHighlightDialog);
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->nameRowsByDegree);
}

TEST_F (NoteMenuFixture, TheScaleWindowTakesTheHeightOfItsStateWhenTheSwitchFlips)
{
    // Tall enough that the expanded window fits into the roll and its height is not cut short.
    roll.setSize (1200, 900);
    roll.launchers.showScaleHighlightDialog ();
    auto* dialog = shown<ScaleHighlightDialog> (roll.toolWindows.scaleHighlightDialog);
    ASSERT_NE (dialog, nullptr);
    const float s = (float) AppSettings::instance ().uiScalePercent () / 100.0f;
    // Converts a logical height to whole pixels, cutting off the fraction: 176 at 150 % gives 264.
    const auto scaled = [s] (int logical) { return (int) ((float) logical * s); };
    // The expected heights hold for this starting state, a twelve-tone grid with the highlight
    // off, so it is asserted before anything is measured.
    ASSERT_TRUE (dialog->twelveToneGrid);
    ASSERT_FALSE (dialog->highlightOn);
    EXPECT_EQ (dialog->getHeight (), scaled (176));

    // The switch, pressed as a user does: the window grows to show the key and scale rows and
    // shrinks back when it is switched off.
    const auto pressSwitch = [&]
    { dialog->mouseDown (test::pressAtLogical (*dialog, dialog->scaleSwitch.getCentre (), s)); };
    pressSwitch ();
    ASSERT_TRUE (dialog->highlightOn);
    EXPECT_EQ (dialog->getHeight (), scaled (456));
    EXPECT_LE (dialog->getBottom (), roll.getHeight ());
    pressSwitch ();
    ASSERT_FALSE (dialog->highlightOn);
    EXPECT_EQ (dialog->getHeight (), scaled (176));
}

TEST_F (NoteMenuFixture, UnisonAddsNoVoicesBeforeItsFirstChangeAndCancelTakesOnlyItsOwnStep)
{
    const int a = add (60, 0, 1);
    view.selectedNoteIds = {a};
    const auto before = notesXml (sequence);
    const auto depth = undoDepth ();
    auto& launchers = roll.launchers;

    // "Unison" from the note menu takes the note out and adds no voice before the window's first
    // change: an untouched Apply leaves the note out, and one undo brings it back.
    menu.runNoteMenuCommand (contextFor (a), 13);
    ASSERT_NE (roll.toolWindows.unisonDialog, nullptr);
    EXPECT_EQ (sequence.getNoteCount (), 0);
    shown<UnisonDialog> (roll.toolWindows.unisonDialog)->apply ();
    EXPECT_EQ (sequence.getNoteCount (), 0);
    EXPECT_TRUE (view.selectedNoteIds.empty ());
    // The one step was taken when the window opened and removed the note. Apply adds none, so the
    // single undo below brings the note back.
    EXPECT_EQ (undoDepth (), depth + 1);
    sequence.undo ();
    EXPECT_EQ (notesXml (sequence), before);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);

    // Left open, no voice comes by itself; the first change brings the three voices.
    roll.syncFromModel ();
    view.selectedNoteIds = {a};
    menu.runNoteMenuCommand (contextFor (a), 13);
    // Half a second leaves room for delayed notifications. The sliders' first values must not
    // count as a change and bring up voices.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (500);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "the window's own first values are no change";
    auto* unison = shown<UnisonDialog> (roll.toolWindows.unisonDialog);
    ASSERT_NE (unison, nullptr);
    // The synchronous notification runs the window's handler inside this call, so the voices can
    // be counted on the next line.
    unison->detuneSlider.setValue (1.5, juce::sendNotificationSync);
    EXPECT_EQ (sequence.getNoteCount (), 3);
    unison->cancel ();
    EXPECT_EQ (notesXml (sequence), before);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);

    // Cancel with another tool's step pushed since: that step survives, the note comes back.
    roll.syncFromModel ();
    view.selectedNoteIds = {a};
    view.focusedNoteId = a;
    launchers.showUnisonDialog ();
    // These two lines put a foreign note and a foreign undo step on top of the step that opening
    // the window took.
    const int other = sequence.addNoteAt (72, 4, 1);
    sequence.pushUndoSnapshot (); // another open tool's preview step
    const auto steps = undoDepth ();
    shown<UnisonDialog> (roll.toolWindows.unisonDialog)->cancel ();
    // The window's own step now lies beneath another, so it cannot simply be dropped; the depth
    // stays and the note is put back directly.
    EXPECT_EQ (undoDepth (), steps);
    NoteData back;
    EXPECT_TRUE (sequence.getNote (a, back));
    EXPECT_TRUE (sequence.getNote (other, back));
    EXPECT_EQ (sequence.getNoteCount (), 2);
    EXPECT_EQ (view.selectedNoteIds, (std::set<int>{a}));
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);

    // Cancel on its own: the launch step goes, the history is as before opening.
    const auto plain = undoDepth ();
    launchers.showUnisonDialog ();
    // Here nothing was pushed on top, so the step taken on opening can be removed and the depth
    // returns to what it was.
    shown<UnisonDialog> (roll.toolWindows.unisonDialog)->cancel ();
    EXPECT_EQ (undoDepth (), plain);
    EXPECT_EQ (sequence.getNoteCount (), 2);
}

TEST_F (NoteMenuFixture, ArpApplyUntouchedAndCancelAcrossAnotherTool)
{
    const int a = add (60, 0, 1);
    const int b = add (64, 0, 1);
    const int c = add (67, 0, 1);
    view.selectedNoteIds = {a, b, c};
    const auto before = notesXml (sequence);
    const auto depth = undoDepth ();
    auto& launchers = roll.launchers;

    // "Arpeggiate" from the note menu takes the chord out and adds nothing before the window's
    // first change: an untouched Apply leaves the chord out, and one undo brings it back.
    menu.runNoteMenuCommand (contextFor (a), 2);
    ASSERT_NE (roll.toolWindows.arpDialog, nullptr);
    EXPECT_EQ (sequence.getNoteCount (), 0);
    // Opening the window already took the step that removes the chord.
    EXPECT_EQ (undoDepth (), depth + 1);
    shown<ArpDialog> (roll.toolWindows.arpDialog)->apply ();
    EXPECT_EQ (sequence.getNoteCount (), 0);
    EXPECT_TRUE (view.selectedNoteIds.empty ());
    EXPECT_EQ (undoDepth (), depth + 1);
    sequence.undo ();
    EXPECT_EQ (notesXml (sequence), before);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);

    // Left open, the arpeggio follows the window's first change.
    roll.syncFromModel ();
    view.selectedNoteIds = {a, b, c};
    menu.runNoteMenuCommand (contextFor (a), 2);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (100);
    EXPECT_EQ (sequence.getNoteCount (), 0);
    // The second knob. Any change of value will do; it is moved synchronously so that the arpeggio
    // exists on the next line.
    auto& gate = shown<ArpDialog> (roll.toolWindows.arpDialog)->knobs[1];
    gate.setValue (gate.getValue () - 10.0, juce::sendNotificationSync);
    EXPECT_GT (sequence.getNoteCount (), 0);
    // The generated notes become the selection, and nothing else is in the pattern, so both counts
    // agree.
    EXPECT_EQ (view.selectedNoteIds.size (), (size_t) sequence.getNoteCount ());
    shown<ArpDialog> (roll.toolWindows.arpDialog)->cancel ();
    EXPECT_EQ (notesXml (sequence), before);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);

    // A step another tool pushes on top while the Arp window is open (a Ramp applied to another
    // note: the Ramp waits only for Expression) survives the Arp's Cancel.
    roll.syncFromModel ();
    const int lone = add (72, 8, 1);
    view.selectedNoteIds = {a, b, c};
    launchers.showArpDialog ();
    // The Arp window stays open while the selection moves to another note, which the Ramp then
    // takes as its target.
    view.selectedNoteIds = {lone};
    view.focusedNoteId = lone;
    launchers.showRampDialog ();
    shown<RampDialog> (roll.toolWindows.rampDialog)->apply ();
    NoteData out, ramped;
    ASSERT_TRUE (sequence.getNote (lone, ramped));
    ASSERT_FALSE (ramped.PP.empty ()) << "the ramp is on the note";
    const auto steps = undoDepth ();
    // The Arp gives its chord back without an undo, since an undo would take the Ramp's step off
    // first and lose its curve.
    shown<ArpDialog> (roll.toolWindows.arpDialog)->cancel ();
    EXPECT_EQ (undoDepth (), steps);

    for (const int id : {a, b, c})
        EXPECT_TRUE (sequence.getNote (id, out)) << id;

    EXPECT_EQ (view.selectedNoteIds, (std::set<int>{a, b, c}));
    ASSERT_TRUE (sequence.getNote (lone, out));
    EXPECT_EQ (out.PP.size (), ramped.PP.size ()) << "the Ramp's work stays";
    // The three chord notes and the separate one, with nothing left of an arpeggio.
    EXPECT_EQ (sequence.getNoteCount (), 4);
    // The Arp's launch step could not go while the Ramp's lay on top; it stays.
    EXPECT_EQ (undoDepth (), depth + 2);
}

TEST (RampDepth, FactorsOfTheJoinHash)
{
    EXPECT_DOUBLE_EQ (rampDepthFactor (0), 0.0);
    // Each factor is a 16-bit number over 65535 and so lies between 0 and 1. Fixed values catch a
    // changed calculation, which would alter the depths given to the same notes.
    const double expected[] = {57720.0 / 65535.0, 40792.0 / 65535.0, 28568.0 / 65535.0};

    // The product is meant to wrap in 32-bit unsigned arithmetic: for i = 2 it is 0x3C6EF362, not
    // 0x13C6EF362.
    for (std::uint32_t i = 1; i <= 3; ++i)
        EXPECT_DOUBLE_EQ (rampDepthFactor (i * 0x9E3779B1u), expected[i - 1]) << i;
}

TEST_F (NoteMenuFixture, RampPreviewRelaunchCancelAndApply)
{
    const int a = add (60, 0, 1);
    const int b = add (64, 2, 1);
    view.selectedNoteIds = {a, b};
    const auto before = notesXml (sequence);
    const auto depth = undoDepth ();
    auto& launchers = roll.launchers;

    launchers.showRampDialog ();
    auto* dialog = shown<RampDialog> (roll.toolWindows.rampDialog);
    ASSERT_NE (dialog, nullptr);
    // Set silently, with the preview run by hand on the next line, so it is plain which call
    // changes the notes.
    dialog->depthSlider.setValue (5.0, juce::dontSendNotification);
    dialog->updatePreview ();
    const auto ramped = notesXml (sequence);
    EXPECT_NE (ramped, before);

    // Relaunching while open starts from the notes as they were, not from the preview.
    launchers.showRampDialog ();
    dialog = shown<RampDialog> (roll.toolWindows.rampDialog);
    // The second window has to hold the original notes and not the first one's ramp; otherwise its
    // Cancel would bring the ramp back.
    dialog->cancel ();
    EXPECT_TRUE (asBefore (before, depth));

    launchers.showRampDialog ();
    dialog = shown<RampDialog> (roll.toolWindows.rampDialog);
    dialog->depthSlider.setValue (5.0, juce::dontSendNotification);
    dialog->updatePreview ();
    dialog->apply ();
    EXPECT_EQ (notesXml (sequence), ramped);
    EXPECT_EQ (undoDepth (), depth + 1);
    sequence.undo ();
    EXPECT_EQ (notesXml (sequence), before);

    // The undo restored the notes and the selection is unchanged, so the remembered settings have
    // to give exactly the applied result again.
    launchers.quickRamp ();
    EXPECT_EQ (notesXml (sequence), ramped);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
}

TEST_F (NoteMenuFixture, OscilloscopesCascadeAnswerAndClose)
{
    auto& launchers = roll.launchers;
    launchers.showOscilloscope ();
    EXPECT_TRUE (roll.toolWindows.oscilloscopes.empty ()); // nothing would feed it

    std::vector<bool> capture;
    // Records each call that switches the capture. With this function set, the launcher agrees to
    // open windows.
    roll.toolWindows.setScopeCapture = [&] (bool on) { capture.push_back (on); };
    const int a = add (69, 0, 1);
    const int b = add (60, 2, 1);
    add (62, 1, 1);
    view.selectedNoteIds = {b, a};

    // Seven attempts for six windows: the last one is refused and does not switch the capture on
    // either, as the list of six calls shows.
    for (int i = 0; i < 7; ++i)
        launchers.showOscilloscope ();

    auto& scopes = roll.toolWindows.oscilloscopes;
    ASSERT_EQ (scopes.size (), 6u);
    // Each window opens 26 logical pixels further right and down than the one before, cut to whole
    // pixels after scaling.
    const int step = (int) (26.0f * (float) AppSettings::instance ().uiScalePercent () / 100.0f);
    EXPECT_EQ (scopes[1]->getX () - scopes[0]->getX (), step);
    EXPECT_EQ (scopes[1]->getY () - scopes[0]->getY (), step);
    EXPECT_EQ (capture, std::vector<bool> (6, true));

    const auto& scope = *scopes[0];
    EXPECT_EQ (scope.focusNote (), (std::pair<int, int> (a, 69))); // the smallest selected id
    // Note 69 is the A tuned to 440 Hz. An id that belongs to no note gives 0 rather than an
    // error.
    EXPECT_FLOAT_EQ (scope.getNoteFrequency (a), 440.0f);
    EXPECT_FLOAT_EQ (scope.getNoteFrequency (4242), 0.0f);
    EXPECT_FLOAT_EQ (scope.levelNow (), 0.5f); // the transport is stopped
    // The span leaves out its beginning and includes its end. With spans placed one after another,
    // a note start on the border is therefore counted once.
    const auto hits = scope.getGrooveHits (1.0, 2.0);
    ASSERT_EQ (hits.size (), 1u); // the start at 2 counts, the one at 1 does not
    EXPECT_DOUBLE_EQ (hits[0].start, 2.0);

    launchers.closeAllOscilloscopes ();
    EXPECT_TRUE (scopes.empty ());
    EXPECT_EQ (capture.back (), false);
}

// Two selected notes on one pitch give the Chord mode that pitch once.
TEST_F (NoteMenuFixture, TheScopesChordHoldsEachPitchOnce)
{
    // A capture function has to be set or no oscilloscope opens; what it does is of no interest
    // here.
    roll.toolWindows.setScopeCapture = [] (bool) {};
    const int a = add (60, 0, 1);
    const int b = add (60, 2, 1);
    const int c = add (67, 1, 1);
    view.selectedNoteIds = {c, b, a};
    roll.launchers.showOscilloscope ();
    ASSERT_EQ (roll.toolWindows.oscilloscopes.size (), 1u);
    EXPECT_EQ (roll.toolWindows.oscilloscopes[0]->getChordPitches (), (std::vector<double>{60.0, 67.0}));
    roll.launchers.closeAllOscilloscopes ();
}

TEST_F (NoteMenuFixture, TheScopeKeyWithNotesSelectedFollowsTheFirstOfThem)
{
    roll.toolWindows.setScopeCapture = [] (bool) {};
    const int low = add (57, 0, 1);
    const int high = add (81, 2, 1);
    // The selection is an ordered set, so the order written here does not matter: the lower id,
    // the note added first, comes first.
    view.selectedNoteIds = {high, low};

    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('o', juce::ModifierKeys (), 0)));
    auto& scopes = roll.toolWindows.oscilloscopes;
    ASSERT_EQ (scopes.size (), 1u);
    const auto& state = scopes.back ()->state ();
    EXPECT_EQ (state.lockedNoteId, low) << "the first selected id";
    // 57 is twelve semitones below 69, half of 440 Hz.
    EXPECT_FLOAT_EQ (state.noteFrequency, 220.0f);

    // Nothing selected: the next window follows no note.
    view.selectedNoteIds.clear ();
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('o', juce::ModifierKeys (), 0)));
    ASSERT_EQ (scopes.size (), 2u);
    // A negative id stands for no note. The first window keeps its own state, so the new one is
    // read from the back of the list.
    EXPECT_LT (scopes.back ()->state ().lockedNoteId, 0);
    EXPECT_FLOAT_EQ (scopes.back ()->state ().noteFrequency, 0.0f);

    roll.launchers.closeAllOscilloscopes ();
}

TEST_F (NoteMenuFixture, ThePrimaryNoteWinsItsTwinAsThePainterDrawsIt)
{
    const int a = add (60, 0.0, 2.0), b = add (60, 0.0, 2.0);
    view.selectedNoteIds.clear ();
    view.focusedNoteId = a; // drawn last, so its later twin lies under it
    const auto& g = view.geometry;
    // Half a row is added to the pitch's y, which puts the click in the middle of the row instead
    // of on its edge.
    const float x = g.beatToX (1.0), y = g.pitchToY (60.0) + g.pixelsPerRow () / 2.0f;
    EXPECT_EQ (menu.makeContext (a, x, y).underneathId, b);
    // Of two notes at the same place the removal keeps the one drawn on top. The focused note is
    // drawn last, so the earlier note survives here.
    menu.runNoteMenuCommand (menu.makeContext (a, x, y), 62);
    ASSERT_EQ (roll.getNotes ().size (), 1u);
    EXPECT_EQ (roll.getNotes ()[0].id, a);
}

TEST_F (NoteMenuFixture, DuplicatesSoloAndDesignItems)
{
    const int a = add (60, 0.0, 2.0), b = add (60, 0.0, 2.0), c = add (64, 4.0, 1.0);
    const auto& g = view.geometry;
    const float x = g.beatToX (1.0), y = g.pitchToY (60.0) + g.pixelsPerRow () / 2.0f;
    // With nothing focused, the later note is on top. This is the opposite of the case where the
    // earlier twin has the focus.
    auto context = menu.makeContext (b, x, y);
    EXPECT_EQ (context.underneathId, a) << "the earlier twin lies under the other";
    auto items = walk (menu.buildMenu (context));
    ASSERT_NE (findItem (items, 61), nullptr);
    ASSERT_NE (findText (items, "Remove duplicate notes"), nullptr);
    EXPECT_NE (findText (items, "Solo Note"), nullptr);

    const auto depth = undoDepth ();
    menu.runNoteMenuCommand (context, 62);
    EXPECT_EQ (undoDepth (), depth + 1);
    // Three notes less the one hidden twin; the third, at another place, is no duplicate.
    EXPECT_EQ (roll.getNotes ().size (), 2u);
    EXPECT_EQ (roll.notices.toastText (), "Removed 1 duplicate note");
    // The context is a snapshot of the moment of the click, so a new one is made to see that no
    // hidden twin is left.
    context = menu.makeContext (b, x, y);
    EXPECT_FALSE (context.hiddenDuplicates);
    EXPECT_EQ (findText (walk (menu.buildMenu (context)), "Remove duplicate notes"), nullptr);

    // Solo goes to the roll's solo toggle, labelled as it says (soloing needs a host).
    sequence.setSoloNotes ({b});
    // The solo state was set in the sequence directly, so the roll is synced before its label is
    // read.
    roll.syncFromModel ();
    EXPECT_NE (findText (walk (menu.buildMenu (menu.makeContext (b, x, y))), "Unsolo Note"), nullptr);

    // Use Default Design writes the current design to the targets as one undo step.
    view.selectedNoteIds = {b, c};
    const auto before = undoDepth ();
    menu.runNoteMenuCommand (contextFor (b), 7);
    EXPECT_EQ (undoDepth (), before + 1);
}

TEST_F (NoteMenuFixture, DuplicateGoesToTheRulerSelectionAndSetPitchOpensOnTheTargets)
{
    const int a = add (60, 2.0, 3.0), b = add (62, 3.0, 1.0);
    view.selectedNoteIds = {a};
    view.focusedNoteId = a;
    auto items = walk (menu.buildMenu (contextFor (a)));
    EXPECT_NE (findText (items, "Duplicate After"), nullptr);

    // A range on the ruler ending at beat 12: the copies start there.
    roll.ruler.selection = {true, 9.0, 12.0};
    items = walk (menu.buildMenu (contextFor (a)));
    ASSERT_NE (findText (items, "Duplicate to Ruler Selection"), nullptr);
    EXPECT_NE (findText (items, "Duplicate to Ruler Selection  (Smart-Linked)"), nullptr);
    // The copy starts at the end of the range, beat 12. Placed after its source it would have
    // started at 2 + 3 = 5.
    menu.runNoteMenuCommand (contextFor (a), 51);
    NoteData copy;
    ASSERT_TRUE (sequence.getNote (view.focusedNoteId, copy));
    EXPECT_DOUBLE_EQ (copy.start, 12.0);
    EXPECT_DOUBLE_EQ (copy.len, 3.0);

    // An empty range is none: the copy follows the source.
    roll.ruler.selection = {true, 12.0, 12.0};
    EXPECT_NE (findText (walk (menu.buildMenu (contextFor (a))), "Duplicate After"), nullptr);

    // Set Pitch opens the panel on the selection and the clicked note; C5 +40 on notes without
    // points gives note 60 with 0.4 of a semitone.
    roll.ruler.selection = {};
    view.selectedNoteIds = {a};
    // The clicked note is outside the selection, and both are targets: the new pitch has to reach
    // a and b.
    menu.runNoteMenuCommand (contextFor (b), 10);
    ASSERT_TRUE (roll.pointEditing.isSetPitchOpen ());
    roll.pointEditing.pitchField->setText ("C5 +40");
    roll.pointEditing.applySetPitch ();
    // C5 is note 60 in this naming, and the 40 cents become 0.4 of a semitone, kept apart from the
    // whole note number.
    for (const int id : {a, b})
    {
        NoteData n;
        ASSERT_TRUE (sequence.getNote (id, n));
        EXPECT_EQ (n.nn, 60);
        EXPECT_NEAR (n.exactPitch (), 60.4, 1e-9);
    }
}

TEST_F (NoteMenuFixture, TheJoinStrumRampAndScaleWindowsTakeTheHelpBarsPlace)
{
    const int a = add (60, 0, 1), b = add (64, 2, 1);
    auto& launchers = roll.launchers;
    // Each entry opens one window; the name only labels a failed check.
    const std::pair<const char*, std::function<void ()>> windows[] = {
        {"Join Settings", [&] { launchers.showJoinSettingsDialog (); }},
        {"Strum", [&] { launchers.showStrumDialog (); }},
        {"Ramp", [&] { launchers.showRampDialog (); }},
        {"Scale Highlight", [&] { launchers.showScaleHighlightDialog (); }},
    };
    for (const auto& [name, open] : windows)
    {
        view.selectedNoteIds = {a, b};
        roll.panels.helpBarOpen = true;
        open ();
        EXPECT_FALSE (roll.panels.helpBarOpen) << name;
        // Previews are cancelled and windows closed before the next round. An open Join Settings
        // window would make the Strum and Ramp windows wait, and their rounds would fail.
        launchers.cancelAllPreviews ();
        roll.toolWindows.closeFloatingTools ();
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    }
}

TEST_F (NoteMenuFixture, AQuickJoinOfPointsForgetsTheSegmentsItSelected)
{
    const int a = add (60, 0, 1);
    sequence.setPitchPoints (a, {{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}});
    roll.syncFromModel ();
    view.selectedPoints = {{a, 0}, {a, 1}};
    // A segment is named by its note and the index of its first point, so any change to the points
    // can make the pair mean another stretch of the curve.
    view.selectedSegments = {{a, 0}, {a, 1}};
    roll.launchers.quickJoin ();
    EXPECT_TRUE (view.selectedSegments.empty ()) << "segment indices of the old points would name other points";
}

// Cut empties the point and segment selections with the notes it takes, as Delete does; Copy
// leaves them.
TEST_F (NoteMenuFixture, CutTakesTheSelectedSegmentsWithTheNotes)
{
    const int a = add (60, 0, 1);
    const int b = add (64, 2, 1);
    // Both notes get a curve, so the note that stays behind has segments too and a wrongly kept
    // index would have something to select.
    for (const int id : {a, b})
        sequence.setPitchPoints (id, {{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}});
    roll.syncFromModel ();
    view.selectedNoteIds = {a};
    view.focusedNoteId = a;
    view.selectedPoints = {{a, 1}};
    view.selectedSegments = {{a, 0}, {a, 1}};

    menu.runNoteMenuCommand (contextFor (a), 16); // Copy
    EXPECT_EQ (view.selectedSegments.size (), 2u) << "a copy keeps the selection";

    menu.runNoteMenuCommand (contextFor (a), 17); // Cut
    EXPECT_EQ (sequence.getNoteCount (), 1);
    ASSERT_EQ (roll.editCommands.noteClipboard.size (), 1u);
    EXPECT_TRUE (view.selectedNoteIds.empty ());
    EXPECT_EQ (view.focusedNoteId, -1);
    EXPECT_TRUE (view.selectedPoints.empty ());
    EXPECT_TRUE (view.selectedSegments.empty ()) << "segments of a note that is gone";

    // Pasted back, the note comes with nothing of its curve selected.
    menu.runNoteMenuCommand (contextFor (b), 18);
    EXPECT_EQ (sequence.getNoteCount (), 2);
    EXPECT_TRUE (view.selectedSegments.empty ());
    // Draws the roll once in its final state, so the painter also runs over the selections as the
    // cut and the paste left them.
    paintOnce ();
}

TEST_F (NoteMenuFixture, AQuickRampBeforeAnyRampWasAppliedBendsSevenSemitones)
{
    const int a = add (60, 0, 2);
    view.selectedNoteIds = {a};
    roll.launchers.quickRamp ();
    NoteData note;
    ASSERT_TRUE (sequence.getNote (a, note));
    ASSERT_FALSE (note.PP.empty ());
    // Starts at 0, the note's own pitch, so only points below it lower the value. A depth of 7
    // split around the pitch gives -3.5 at the bottom.
    double lowest = 0.0;
    for (const auto& p : note.PP)
        lowest = std::min (lowest, p.p);
    EXPECT_NEAR (lowest, -3.5, 1e-9) << "a straight rise from half the depth below";
}

namespace
{
/** Each note's XML by its id: a Cancel must give every note back, wherever the list holds it. */
std::map<int, juce::String> notesById (const NoteSequence& sequence)
{
    std::map<int, juce::String> byId;
    for (const auto& note : sequence.getNotesCopy ())
        byId[note.id] = test::storedNoteXml (note)->toString ();
    return byId;
}
} // namespace

TEST_F (NoteMenuFixture, WithSmartVoicesTheFollowedNoteStaysOnItsOwnVoice)
{
    std::array<int, 3> first{}, second{};
    for (int i = 0; i < 3; ++i)
    {
        // Makes three lines of two notes each: 60 to 62, 64 to 66 and 68 to 70. The middle one is
        // the line to be followed.
        first[(size_t) i] = add (60 + 4 * i, 0, 1);
        second[(size_t) i] = add (62 + 4 * i, 1, 1);
    }
    view.selectedNoteIds = {first.begin (), first.end ()};
    view.selectedNoteIds.insert (second.begin (), second.end ());
    auto join = roll.getJoin ();
    join.smart = true;
    roll.setJoin (join);
    // This note is merged into its voice, so the join has to point followNoteId at the note that
    // takes its place. That is the one with the pitch of the voice's first note, 64.
    roll.followNoteId = second[1]; // the middle line

    roll.launchers.joinSelection ();
    ASSERT_EQ (sequence.getNoteCount (), 3);
    NoteData followed;
    ASSERT_TRUE (sequence.getNote (roll.followNoteId, followed));
    EXPECT_EQ (followed.nn, 64) << "the middle voice's joined note, not the first result";
}

TEST_F (NoteMenuFixture, WhileJoinSettingsPreviewsTheOtherToolsWaitAndItsApplyJoins)
{
    const int a = add (60, 0, 1);
    const int b = add (64, 0, 1);
    const int c = add (67, 1, 1);
    // Stays out of the selection, so the joined pattern counts two notes, and Cancel is also
    // tested on a note that the tool never touched.
    const int outside = add (48, 4, 1);
    view.selectedNoteIds = {a, b, c};
    auto join = roll.getJoin ();
    join.smart = false;
    // With smart voices off, the three selected notes become one, even though two of them sound
    // together.
    roll.setJoin (join);
    const auto before = notesById (sequence);
    const auto depth = undoDepth ();
    auto& launchers = roll.launchers;

    launchers.showJoinSettingsDialog ();
    ASSERT_EQ (sequence.getNoteCount (), 2) << "the preview joined the three";
    using Launch = void (RollLaunchers::*) ();
    const std::pair<Launch, const char*> tools[] = {{&RollLaunchers::showRampDialog, "Ramp"},
                                                    {&RollLaunchers::showArpDialog, "Arp"},
                                                    {&RollLaunchers::showStrumDialog, "Strum"}};
    // Each launcher has to refuse with a notice while Join holds its preview; the empty slots
    // below confirm that no window was created behind the notice.
    for (const auto& [launch, name] : tools)
    {
        (launchers.*launch) ();
        EXPECT_EQ (roll.notices.title (), juce::String (name) + " waits while Join is open");
    }
    EXPECT_EQ (roll.toolWindows.rampDialog, nullptr);
    EXPECT_EQ (roll.toolWindows.arpDialog, nullptr);
    EXPECT_EQ (roll.toolWindows.strumDialog, nullptr);

    // Reopening keeps one window, and the preview is taken back before the new one.
    launchers.showJoinSettingsDialog ();
    EXPECT_EQ (sequence.getNoteCount (), 2);
    auto* dialog = shown<JoinSettingsDialog> (roll.toolWindows.joinSettingsDialog);
    ASSERT_NE (dialog, nullptr);
    // Counts the windows among the roll's children, since the slot alone could not show an old one
    // left on screen.
    int windows = 0;
    for (auto* child : roll.getChildren ())
        windows += dynamic_cast<JoinSettingsDialog*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (windows, 1);

    dialog->cancel ();
    // Compared by id, because Join may put its notes back at another place in the list.
    EXPECT_EQ (notesById (sequence), before) << "every note as it was, the one outside too";
    EXPECT_EQ (undoDepth (), depth);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);

    view.selectedNoteIds = {a, b, c};
    launchers.showJoinSettingsDialog ();
    shown<JoinSettingsDialog> (roll.toolWindows.joinSettingsDialog)->apply ();
    EXPECT_EQ (sequence.getNoteCount (), 2) << "Apply joined";
    NoteData kept;
    EXPECT_TRUE (sequence.getNote (outside, kept));
    EXPECT_EQ (undoDepth (), depth + 1);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
}

TEST_F (NoteMenuFixture, ArpCancelPutsTheChordBackInItsPlaceAndARelaunchStartsFromIt)
{
    // A note before the chord in the list and one after it, so chord notes put back at the wrong
    // end of the list would be noticed.
    add (48, 0, 4);
    const int a = add (60, 0, 1);
    const int b = add (64, 0, 1);
    const int c = add (67, 0, 1);
    add (72, 4, 1);
    view.selectedNoteIds = {a, b, c};
    const auto before = notesXml (sequence);
    const auto depth = undoDepth ();
    auto& launchers = roll.launchers;

    // Several previews, then Cancel: the list, order and all, and the history as before.
    launchers.showArpDialog ();
    auto* dialog = shown<ArpDialog> (roll.toolWindows.arpDialog);
    ASSERT_NE (dialog, nullptr);
    // Two previews with different patterns: Cancel has to remove the second arpeggio and must not
    // leave anything of the first.
    for (const int pattern : {1, 2})
    {
        dialog->pattern = pattern;
        dialog->updatePreview ();
    }
    dialog->cancel ();
    EXPECT_TRUE (asBefore (before, depth));
    EXPECT_FALSE (sequence.canRedo ()) << "no redo entry left by the launch";
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);

    // A relaunch while open arpeggiates the chord, not the first window's preview, with one step.
    view.selectedNoteIds = {a, b, c};
    launchers.showArpDialog ();
    launchers.showArpDialog ();
    // The second launch takes back the first one's step before it takes its own, so two launches
    // cost one step.
    EXPECT_EQ (undoDepth (), depth + 1);
    shown<ArpDialog> (roll.toolWindows.arpDialog)->cancel ();
    EXPECT_TRUE (asBefore (before, depth));
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
}

TEST_F (NoteMenuFixture, ArpBarsFollowTheMeterAndApplySelectsThePreviewedNotes)
{
    roll.timeSigNumerator = 6;
    roll.timeSigDenominator = 8;
    const int a = add (60, 0, 2);
    const int b = add (64, 0, 2);
    view.selectedNoteIds = {a, b};
    roll.launchers.showArpDialog ();
    auto* dialog = shown<ArpDialog> (roll.toolWindows.arpDialog);
    ASSERT_NE (dialog, nullptr);
    // Six eighths are 6 * 4 / 8 = 3 quarter-note beats in a bar.
    EXPECT_DOUBLE_EQ (dialog->barBeats, 3.0);
    dialog->pattern = 1;
    dialog->updatePreview ();
    dialog->apply ();
    std::set<int> arpeggio;
    for (const auto& n : sequence.getNotesCopy ())
        arpeggio.insert (n.id);
    // The chord notes are replaced by new ones, so neither of their ids may be left in the
    // pattern.
    EXPECT_EQ (arpeggio.count (a) + arpeggio.count (b), 0u);
    EXPECT_FALSE (arpeggio.empty ());
    EXPECT_EQ (view.selectedNoteIds, arpeggio);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
}

TEST_F (NoteMenuFixture, StrumRepeatUsesTheAppliedSettingsAndQuickRampSkipsTinyNotes)
{
    const int a = add (60, 0, 1);
    const int b = add (64, 0, 1);
    const int c = add (67, 0, 1);
    view.selectedNoteIds = {a, b, c};
    auto& launchers = roll.launchers;
    launchers.showStrumDialog ();
    auto* dialog = shown<StrumDialog> (roll.toolWindows.strumDialog);
    ASSERT_NE (dialog, nullptr);
    dialog->amountBeats = 0.2;
    dialog->preview ();
    dialog->apply ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_DOUBLE_EQ (roll.getStrum ().amount, 0.2) << "saved with the sketch as uiStrumAmt";
    // The strum is undone, but its settings stay remembered; the repeat therefore starts from the
    // unstrummed chord.
    sequence.undo ();
    roll.syncFromModel ();

    const auto depth = undoDepth ();
    launchers.repeatLastStrum ();
    EXPECT_EQ (undoDepth (), depth + 1);
    NoteData high;
    ASSERT_TRUE (sequence.getNote (c, high));
    EXPECT_NEAR (high.start, 0.2, 1e-12) << "the applied amount, without the window";
    // A kept Strum (as a sketch load hands it over) is what the repeat strums with.
    auto kept = roll.getStrum ();
    // Changing the kept settings must be enough: the repeat reads them and not a copy stored when
    // the strum was applied.
    kept.amount = 0.4;
    roll.setStrum (kept);
    sequence.undo ();
    roll.syncFromModel ();
    launchers.repeatLastStrum ();
    ASSERT_TRUE (sequence.getNote (c, high));
    EXPECT_NEAR (high.start, 0.4, 1e-12) << "the kept amount";

    // A note too short to ramp is left alone, and the quick ramp still takes its one step.
    const int tiny = add (72, 2, 0.0005);
    view.selectedNoteIds = {tiny};
    const auto beforeRamp = notesXml (sequence);
    launchers.quickRamp ();
    EXPECT_EQ (notesXml (sequence), beforeRamp);
    // One step from the strum repeat and one from the quick ramp, which counts although it changed
    // no note.
    EXPECT_EQ (undoDepth (), depth + 2);
}

TEST_F (NoteMenuFixture, ScaleHighlightKeepsInsideTheRollWhenItGrows)
{
    add (60, 0, 1);
    roll.launchers.showScaleHighlightDialog ();
    auto* dialog = shown<ScaleHighlightDialog> (roll.toolWindows.scaleHighlightDialog);
    ASSERT_NE (dialog, nullptr);
    const int top = roll.rollView.geometry.headerHeight;
    const float s = (float) AppSettings::instance ().uiScalePercent () / 100.0f;
    // The height with the highlight switched on, 456 logical pixels, cut to whole pixels.
    const int tall = (int) (456.0f * s);

    struct Case
    {
        int y;
        int wantY;
    };
    const Case cases[] = {
        {top - 20, top},                                        // above the notes: down to their top
        {top + 10, top + 10},                                   // room below: stays
        {roll.getHeight () - 50, roll.getHeight () - tall - 4}, // too low: up to the bottom less 4
    };
    for (const auto& c : cases)
    {
        // The window is moved first and grown second, because growing is the moment when it may
        // leave the roll.
        dialog->setTopLeftPosition (37, c.y);
        dialog->onToggle (true);
        // The top limit wins over the bottom one: in a roll too low for the window, moving it up
        // stops at the top of the notes.
        EXPECT_EQ (dialog->getY (), juce::jmax (top, c.wantY)) << c.y;
        EXPECT_EQ (dialog->getX (), 37);
        EXPECT_EQ (dialog->getHeight (), tall);
    }
    // Negative brightness counts as none.
    dialog->brightness = -2.0f;
    dialog->onChange ();
    EXPECT_FLOAT_EQ (AppSettings::instance ().scaleWashBrightness, 0.0f);
    AppSettings::instance ().scaleWashBrightness = 1.0f;
}

TEST (RollTeardown, ClosingTheRollWhileAToolPreviewsPutsTheNotesAndTheGrooveBack)
{
    // These cases build their own editors without the fixture, so JUCE's message system is started
    // here and kept to the end of the test.
    juce::ScopedJuceInitialiser_GUI gui;
    using Preview = std::function<void (PianoRollEditor&)>;
    // A function for each tool that leaves it previewing. Quantize, Join, Arp and Unison change
    // the notes by being opened; Groove, Chop and Ramp are also given a changed value.
    const std::pair<const char*, Preview> tools[] = {
        {"Groove",
         [] (PianoRollEditor& r)
         {
             r.launchers.showGrooveDialog ();
             auto* dialog = dynamic_cast<GrooveDialog*> (r.toolWindows.grooveDialog.get ());
             ASSERT_NE (dialog, nullptr);
             auto swung = dialog->settings;
             swung.division = 2;
             swung.swing = 0.6f;
             dialog->settings = swung;
             dialog->onChange (swung);
         }},
        {"Quantize", [] (PianoRollEditor& r) { r.launchers.showQuantizeDialog (); }},
        {"Join Settings", [] (PianoRollEditor& r) { r.launchers.showJoinSettingsDialog (); }},
        {"Chop",
         [] (PianoRollEditor& r)
         {
             r.launchers.showChopDialog (-1, -1);
             auto* dialog = dynamic_cast<ChopDialog*> (r.toolWindows.chopDialog.get ());
             ASSERT_NE (dialog, nullptr);
             dialog->setSlices (8);
             dialog->refreshChop ();
         }},
        {"Ramp",
         [] (PianoRollEditor& r)
         {
             r.launchers.showRampDialog ();
             auto* dialog = dynamic_cast<RampDialog*> (r.toolWindows.rampDialog.get ());
             ASSERT_NE (dialog, nullptr);
             dialog->depthSlider.setValue (5.0, juce::dontSendNotification);
             dialog->updatePreview ();
         }},
        {"Arp", [] (PianoRollEditor& r) { r.launchers.showArpDialog (); }},
        {"Unison", [] (PianoRollEditor& r) { r.launchers.showUnisonDialog (); }},
    };
    for (const auto& [name, preview] : tools)
    {
        NoteSequence s;
        const int a = s.addNoteAt (60, 0.07, 1.0);
        const int b = s.addNoteAt (64, 1.23, 1.0);
        // A third, unselected note that the tools have to leave alone.
        s.addNoteAt (40, 6.0, 1.0);
        const auto before = notesXml (s);
        const auto beforeById = notesById (s);
        {
            PianoRollEditor r (s);
            r.setBounds (0, 0, 1200, 700);
            r.syncFromModel ();
            r.rollView.selectedNoteIds = {a, b};
            r.rollView.focusedNoteId = a;
            preview (r);
            // Confirms that the tool did change the pattern, since the comparisons after the block
            // would otherwise pass without anything having been put back.
            ASSERT_NE (notesXml (s), before) << name << " previews into the pattern";
        }
        // Join puts its saved notes back after the others, as its Cancel does: compared note by note.
        if (juce::String (name) == "Join Settings")
            EXPECT_EQ (notesById (s), beforeById) << name;
        else
            EXPECT_EQ (notesXml (s), before) << name;
        EXPECT_FALSE (s.getGroove ().grooveActive) << name << ": the groove the window turned on goes too";
        // Delivers what the closing windows posted, now that the roll is gone; such a message must
        // not reach for it any more.
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    }
}

// The Unison window in a real window on the X server: left alone it adds no voice; a real click on
// its Voices slider brings the voices, and a real click on Apply keeps them.
TEST (RollRealWindow, TheUnisonWindowAddsVoicesOnlyAfterARealChange)
{
    // Declared before the JUCE initialiser, so it is destroyed after it and the display outlasts
    // the windows shown on it.
    test::XScreen screen;
    // Without a usable display the test is skipped with the reason, not failed.
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const test::FreshTheme theme;
    NoteSequence sequence;
    const int source = sequence.addNoteAt (60, 1.0, 2.0);
    PianoRollEditor roll (sequence);
    roll.syncFromModel ();
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    roll.rollView.selectedNoteIds = {source};
    roll.launchers.showUnisonDialog ();
    auto* dialog = dynamic_cast<UnisonDialog*> (roll.toolWindows.unisonDialog.get ());
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (dialog->isShowing ());
    // Long enough for late notifications of the real window; none of them may count as a change.
    screen.turn (600);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "the note is out and no voice came by itself";

    // A click at the slider's right end: the most voices.
    auto& slider = dialog->voicesSlider;
    // Two pixels inside the right edge and half way down, which still hits the slider and picks
    // its highest value.
    ASSERT_TRUE (screen.click (slider, {(float) slider.getWidth () - 2.0f, slider.getHeight () * 0.5f}));
    test::pumpUntil ([&] { return sequence.getNoteCount () > 0; });
    EXPECT_EQ (sequence.getNoteCount (), dialog->voiceCount ()) << "the change brought the voices";
    // More than the three voices that the first values give, so the click really changed the
    // slider and did not merely start the preview.
    EXPECT_GT (dialog->voiceCount (), 3);
    const int voices = sequence.getNoteCount ();

    auto& apply = dialog->applyButton;
    ASSERT_TRUE (screen.click (apply, apply.getLocalBounds ().getCentre ().toFloat ()));
    // The click travels through the X server, so the window closes some time later; the wait ends
    // as soon as the slot is empty.
    test::pumpUntil ([&] { return roll.toolWindows.unisonDialog == nullptr; });
    EXPECT_EQ (roll.toolWindows.unisonDialog, nullptr) << "Apply closed the window";
    EXPECT_EQ (sequence.getNoteCount (), voices) << "and kept the voices";
    EXPECT_EQ (roll.rollView.selectedNoteIds.size (), (size_t) voices);
}

// The note menu's clipboard remembers which pattern it came from: pasted into another pattern the
// notes take fresh ratio keys (a link to a note left behind finds nothing there), pasted into
// their own pattern they keep them.
TEST_F (NoteMenuFixture, PasteIntoAnotherPatternGivesFreshRatioKeys)
{
    const int source = add (60, 4.0, 1.0);
    {
        NoteSequence::ScopedEdit edit (sequence);
        edit.findNoteForEdit (source)->jik = 5;
        edit.publish ();
    }
    roll.syncFromModel ();
    view.selectedNoteIds = {source};
    menu.runNoteMenuCommand (contextFor (source), 16); // Copy

    NoteSequence other;
    const int resident = other.addNoteAt (67, 0.0, 1.0);
    {
        NoteSequence::ScopedEdit edit (other);
        // The other pattern's own note has the same key, 5. A paste that kept the key would tie
        // the pasted note to this unrelated one.
        edit.findNoteForEdit (resident)->jik = 5;
        edit.publish ();
    }
    roll.setSequence (other, 0.0);
    roll.syncFromModel ();
    view.selectedNoteIds.clear ();
    menu.runNoteMenuCommand (contextFor (resident), 18); // Paste
    ASSERT_EQ (other.getNoteCount (), 2);
    for (const auto& n : other.getNotesCopy ())
    {
        if (n.id != resident)
        {
            EXPECT_NE (n.jik, 5) << "the pasted note shares a ratio key with a note of the other pattern";
        }
    }

    // Goes back to the fixture's sequence, which the last part needs, and also detaches the roll
    // from the local one before that is destroyed at the end of the test.
    roll.setSequence (sequence, 0.0);
    roll.syncFromModel ();
    // The clipboard is still the one filled at the start; neither the switch of pattern nor the
    // first paste has altered the keys in it.
    menu.runNoteMenuCommand (contextFor (source), 18);
    ASSERT_EQ (sequence.getNoteCount (), 2);
    for (const auto& n : sequence.getNotesCopy ())
        EXPECT_EQ (n.jik, 5) << "pasted into its own pattern a note keeps its key";
}

// Change Design on a note of the default design opens on the skin's note colour, the second
// colour that colour darkened to 10/13 in each channel, and no gradient of its own.
TEST_F (NoteMenuFixture, ChangeDesignOnADefaultNoteOpensOnTheSkinColourAndItsDarkerTwin)
{
    auto& theme = Theme::get ();
    // The theme is shared by the process, so the skin in use is remembered and set again at the
    // end.
    const int kept = theme.skinIndex ();
    theme.setSkinIndex (0);
    const int id = add (62, 1.0, 2.0);
    menu.runNoteMenuCommand (contextFor (id), 6);
    const auto& design = roll.noteDesignPanel.design;
    const juce::Colour skin (theme.currentSkin ().noteDefault);
    // Integer arithmetic that cuts off the fraction: 255 becomes 2550 / 13 = 196. The product is
    // computed as int and so does not overflow the byte.
    const auto darker = [] (juce::uint8 c) { return (juce::uint8) (c * 10 / 13); };
    const juce::Colour expectedB (darker (skin.getRed ()), darker (skin.getGreen ()), darker (skin.getBlue ()),
                                  skin.getAlpha ());
    EXPECT_EQ (juce::Colour (design.designColourA), skin);
    EXPECT_EQ (juce::Colour (design.designColourB), expectedB);
    EXPECT_FALSE (design.designGradient);
    EXPECT_TRUE (design.designMiddleStops.empty ());
    theme.setSkinIndex (kept);
}

// A join of a selection that holds fewer than two notes that still exist takes its undo step and
// changes nothing more: the selection and the primary note stay as they were.
TEST_F (NoteMenuFixture, AJoinOfOneExistingNoteLeavesTheSelectionAlone)
{
    const int a = add (60, 0, 1);
    // 9999 belongs to no note, so the selection has two ids and only one note to join.
    view.selectedNoteIds = {a, 9999};
    view.focusedNoteId = a;
    const auto before = notesXml (sequence);
    roll.launchers.joinSelection ();
    EXPECT_EQ (notesXml (sequence), before);
    EXPECT_EQ (view.selectedNoteIds, (std::set<int>{a, 9999}));
    EXPECT_EQ (view.focusedNoteId, a);
}

// An end point selected with the first point of a note that lies wholly before it spans no
// time: the join leaves both notes and the point selection as they were.
TEST_F (NoteMenuFixture, AJoinOfPointsOverNoSpanKeepsThePointSelection)
{
    auto join = roll.getJoin ();
    // Switches smart voices off, so the points are joined by the plain bridge, the path that needs
    // a span of time between them.
    join.smart = false;
    roll.setJoin (join);
    const int later = add (60, 4, 1);
    const int earlier = add (62, 0, 1);
    for (const int id : {later, earlier})
        sequence.setPitchPoints (id, {{0.0, 0.0}, {1.0, 0.0}});
    roll.syncFromModel ();
    const std::set<std::pair<int, int>> points{{later, 1}, {earlier, 0}};
    // The chosen points are the end of the later note, at or after beat 4, and the start of the
    // earlier one at beat 0, so the bridge would have to run backwards.
    view.selectedPoints = points;
    roll.launchers.quickJoin ();
    EXPECT_EQ (sequence.getNoteCount (), 2);
    EXPECT_EQ (view.selectedPoints, points);
}

// The Arp window takes the chord out at once; the arpeggio shows only after a change in the
// window, so an Apply that touched nothing leaves the chord removed and nothing selected.
TEST_F (NoteMenuFixture, AnArpWindowLeftAloneAddsNoArpeggio)
{
    const int a = add (60, 0, 1);
    const int b = add (64, 0, 1);
    const int c = add (67, 0, 1);
    view.selectedNoteIds = {a, b, c};
    const auto depth = undoDepth ();
    roll.launchers.showArpDialog ();
    auto* dialog = shown<ArpDialog> (roll.toolWindows.arpDialog);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (undoDepth (), depth + 1);
    // Waits with the loop running, so an arpeggio started by a timer or a late notification would
    // be caught.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (300);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "no arpeggio before the first change";
    dialog->apply ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_EQ (sequence.getNoteCount (), 0);
    EXPECT_TRUE (view.selectedNoteIds.empty ());
    // The chord was removed by the step taken on opening, and that step survives the untouched
    // Apply, so one undo returns all three notes.
    sequence.undo ();
    EXPECT_EQ (sequence.getNoteCount (), 3);
}

// The last applied Ramp is what the window's view state keeps, and a kept one is what the quick
// ramp repeats.
TEST_F (NoteMenuFixture, TheRampTheSketchKeepsIsTheOneTheQuickRampRepeats)
{
    const int a = add (60, 0, 2);
    view.selectedNoteIds = {a};
    roll.launchers.showRampDialog ();
    auto* dialog = shown<RampDialog> (roll.toolWindows.rampDialog);
    ASSERT_NE (dialog, nullptr);
    dialog->depthSlider.setValue (5.0, juce::dontSendNotification);
    // Apply is called straight after the silent change, with no preview in between, so it has to
    // read the slider itself for the depth of 5 to be kept.
    dialog->apply ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    EXPECT_DOUBLE_EQ (roll.getRamp ().d, 5.0) << "saved with the sketch as uiRampD";

    auto kept = roll.getRamp ();
    kept.d = 3.0;
    roll.setRamp (kept); // as a sketch load hands it over
    // A new note without points, so the curve measured below comes from the quick ramp alone.
    const int b = add (60, 4, 2);
    view.selectedNoteIds = {b};
    roll.launchers.quickRamp ();
    NoteData note;
    ASSERT_TRUE (sequence.getNote (b, note));
    double lowest = 0.0;
    for (const auto& p : note.PP)
        lowest = std::min (lowest, p.p);
    // A depth of 3 split around the note's pitch starts 1.5 semitones below it; the depth of 5
    // applied earlier would give -2.5.
    EXPECT_NEAR (lowest, -1.5, 1e-9) << "half the kept depth below";
}
