/*
 * Tests the roll's Link panel, the card that lists other plug-in instances, by sending it mouse
 * events and reading back its state, the calls its host recorded and the painted pixels. A fake
 * host stands in for the other instances and answers the roll from plain fields, so a test sets a
 * field, paints, clicks and then looks at both sides. Painting comes before most clicks because
 * the tests take their click positions from the areas the last paint left behind. Most tests call
 * the roll's mouse handlers directly through a fixture. Two open a real window on an X screen and
 * are skipped when there is none.
 */
#include "gui/roll/PianoRollEditor.h"

#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/TempHome.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using namespace quirkstave;

namespace
{
using Mods = juce::ModifierKeys;
using Id = RollHost::InstanceId;
using Result = RollHost::LinkResult;

/** A host with other instances of its own: their names, colours and notes are fields, and the
    Link calls the roll makes are recorded. */
struct LinkHost : test::FakeRollHost
{
    struct Other
    {
        juce::String name;
        juce::uint32 colour;
        std::vector<NoteData> notes;
        // Left at -1 by the shorter initialisers in this code. The thumbnail test sets it by hand,
        // since there a change of version is what stands for a change of notes.
        std::int64_t version = -1;
    };
    std::vector<Other> others;
    // hiddenSet is the current answer to the roll. seen remembers which ids have had their first
    // sync, and published keeps the last set the roll sent, so a test can tell what the roll sent
    // from what the host began with.
    std::set<Id> hiddenSet, seen, published;
    int publishes = 0;
    // Null means that no other instance is being edited, or that the own synth is playing. Tests
    // also set editTarget directly to put the roll into the editing state without a click.
    Id editTarget = nullptr, synthSource = nullptr;
    // What the host answers to the next edit or synth request. A test changes these before a click
    // to reach the roll's refused and failed paths.
    Result editAnswer = Result::done, synthAnswer = Result::done;
    juce::StringArray calls;
    std::vector<NoteData> savedOwn;
    juce::String ownName{"Quirkstave 1"};

    // Makes a distinct non-null id from the position in others: index 0 gives 0x1000, index 1
    // gives 0x1010. These ids point at no object, so they may be compared but never dereferenced.
    // They follow the position, so removing an entry from the middle would hand its id to the one
    // after it; removing the last leaves the rest as they were.
    static Id idOf (size_t i) { return reinterpret_cast<Id> ((std::uintptr_t) (0x1000 + 16 * i)); }
    int countOthers () const override { return (int) others.size (); }
    Id linkSelf () const override { return this; }
    std::vector<InstanceInfo> listInstances () override
    {
        // The own row comes first and is the one flagged true. Its note count is a fixed 3,
        // unrelated to what the sequence holds.
        std::vector<InstanceInfo> rows{{this, ownName, 0xff6366f1, 3, true}};
        for (size_t i = 0; i < others.size (); ++i)
            rows.push_back (
                {idOf (i), others[i].name, others[i].colour, (int) others[i].notes.size (), false, others[i].version});
        return rows;
    }
    // Flattens the notes of the instances that are not excluded into one list, in row order, each
    // note carrying its instance's colour, name and id. An empty exclusion set yields every other
    // instance's notes.
    std::vector<RollHost::LinkedNote> collectLinkedNotes (const std::set<Id>& excluded) override
    {
        std::vector<RollHost::LinkedNote> out;
        for (size_t i = 0; i < others.size (); ++i)
            if (excluded.count (idOf (i)) == 0)
                for (const auto& n : others[i].notes)
                    out.push_back ({n, others[i].colour, others[i].name, idOf (i)});
        return out;
    }
    // Hides an instance the first time it is met and never again by itself. With one instance, the
    // first call puts its id in both sets; after the roll publishes an empty set, the next call
    // finds the id already in seen and leaves it shown. Without seen, each sync would undo the
    // user's choice.
    std::set<Id> syncLinkHidden () override
    {
        for (size_t i = 0; i < others.size (); ++i)
            if (seen.insert (idOf (i)).second)
                hiddenSet.insert (idOf (i));
        return hiddenSet;
    }
    void publishLinkHidden (const std::set<Id>& h) override
    {
        // The published set replaces the hidden one whole and is not merged into it, so the roll
        // has to send every id that should stay hidden.
        hiddenSet = published = h;
        ++publishes;
    }
    Id linkEditTarget () const override { return editTarget; }
    Id linkSynthSource () const override { return synthSource; }
    bool isLinkInstanceAlive (Id id) const override
    {
        for (size_t i = 0; i < others.size (); ++i)
            if (idOf (i) == id)
                return true;
        return false;
    }
    // Turns an id into the name used in the recorded calls. An id that matches neither this host
    // nor a current entry gives an empty string.
    juce::String nameOf (Id id) const override
    {
        if (id == this)
            return ownName;
        for (size_t i = 0; i < others.size (); ++i)
            if (idOf (i) == id)
                return others[i].name;
        return {};
    }
    // Records the request before answering, so a refused one still appears in calls. The target
    // moves only when the answer is done, which keeps an earlier target in place after a refusal.
    Result startLinkEdit (Id id) override
    {
        calls.add ("edit " + nameOf (id));
        if (editAnswer == Result::done)
            editTarget = id;
        return editAnswer;
    }
    void stopLinkEdit () override
    {
        calls.add ("stop edit");
        editTarget = nullptr;
    }
    Result useSynthOf (Id id) override
    {
        calls.add ("synth " + nameOf (id));
        // As with editing, a refused or failed swap leaves synthSource as it was, so the row goes
        // on offering the swap and not the way back.
        if (synthAnswer == Result::done)
            synthSource = id;
        return synthAnswer;
    }
    void restoreOwnSynth () override
    {
        calls.add ("restore synth");
        synthSource = nullptr;
    }
    std::vector<NoteData> linkSavedOwnNotes () const override
    {
        // Saved notes exist only during an edit of another instance. Without a target the list is
        // empty, whatever savedOwn holds.
        return editTarget != nullptr ? savedOwn : std::vector<NoteData>{};
    }
    void renameLinkInstance (const juce::String& name) override { calls.add ("rename " + name); }
};

// Joins the roll of the base fixture to a LinkHost and adds the pointer gestures the tests are
// written in. Its tests fill the host with addOther, paint so that the panel has a layout, and
// then click at positions taken from that layout.
struct LinkFixture : test::RollFixture
{
    test::TempHome home;
    LinkHost host;

    LinkFixture ()
    {
        // Set before the host is handed over, so the roll finds itself in a plug-in from the
        // start. With this flag false the panel and its button get no area at all.
        host.plugin = true;
        roll.setHost (&host);
    }
    // The host is a member of this class and the roll belongs to the base, so the host is
    // destroyed first. Detaching it here keeps the roll from holding a pointer to a dead host
    // while the base is torn down.
    ~LinkFixture () override { roll.setHost (nullptr); }

    void addOther (const juce::String& name, juce::uint32 colour, std::vector<NoteData> notes)
    {
        host.others.push_back ({name, colour, std::move (notes)});
    }
    // Builds an event on the roll with p as both the current and the mouse-down position, and one
    // time for both. Even a drag event therefore reports no distance from its start and says the
    // mouse was not dragged, so the handlers under test must keep the start of a gesture from
    // mouseDown themselves.
    juce::MouseEvent event (juce::Point<float> p, Mods mods, int clicks = 1)
    {
        const auto time = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, time, p,
                                 time, clicks, false);
    }
    void click (juce::Point<float> p)
    {
        roll.mouseDown (event (p, Mods (Mods::leftButtonModifier)));
        roll.mouseUp (event (p, {}));
    }
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        const Mods left (Mods::leftButtonModifier);
        roll.mouseDown (event (from, left));
        // Six equal steps from 1/6 to 6/6 of the way, so the last move already lies on the end
        // point and the release adds no movement.
        for (int i = 1; i <= 6; ++i)
            roll.mouseDrag (event (from + (to - from) * ((float) i / 6.0f), left));
        roll.mouseUp (event (to, {}));
    }
    juce::Image openPanel ()
    {
        // Setting the flag alone gives the panel no bounds or row areas to click on; the paint
        // that follows makes them current.
        roll.panels.linkPanelOpen = true;
        return paintOnce ();
    }
    juce::Point<float> inCard (float x, float y) const
    {
        // Turns a position measured from the card's top-left corner into one on the roll. It reads
        // the bounds at the time of the call, so it follows a card that was dragged, and it needs
        // a paint with the panel open first.
        return roll.link.linkPanelBounds.getPosition () + juce::Point<float> (x, y);
    }
    void save (const juce::Image& image, const juce::String& name)
    {
        auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots").getChildFile (name + ".png");
        file.getParentDirectory ().createDirectory ();
        // A FileOutputStream on an existing file starts writing at its end, so without the delete
        // a second run would append its picture to the old one.
        file.deleteFile ();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat ().writeImageToStream (image, out);
    }
};
/** The swap card as it is drawn: lighter at its top-left than at its bottom-right along both
    a row and a column, and each button rounded at its top-left and bottom-right corners and cut at
    the other two (the card shows where a corner is cut). Pixels are in the image's own units. */
void checkSwapCard (const std::function<juce::Colour (float x, float y)>& at, const PaintedAreas& painted)
{
    // Two colours count as equal when each channel differs by at most 2 of 255. That leaves room
    // for the card's shading between two points a few pixels apart.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed () - b.getRed ()) <= 2 && std::abs (a.getGreen () - b.getGreen ()) <= 2
               && std::abs (a.getBlue () - b.getBlue ()) <= 2;
    };
    const auto card = painted.synthSwapBounds;
    // One row 58 below the top edge serves both brightness checks. The right sample sits at the
    // right edge minus 9 because that edge is exclusive: the last column is at minus 1, and 8
    // further in matches the 8 on the left.
    const float row = card.getY () + 58.0f;
    EXPECT_GT (at (card.getX () + 8.0f, row).getBrightness (), at (card.getRight () - 9.0f, row).getBrightness ())
        << "darker toward the right along one row";
    EXPECT_GT (at (card.getX () + 8.0f, row).getBrightness (),
               at (card.getX () + 8.0f, card.getBottom () - 70.0f).getBrightness ())
        << "darker toward the bottom";
    for (const auto& b : {painted.synthSwapCancelBounds, painted.synthSwapConfirmBounds})
    {
        // The right and bottom edges are exclusive, so one is taken off to reach the last column
        // and row inside the button. For a button from x 100 to 180, r is 179.
        const float x = b.getX (), y = b.getY (), r = b.getRight () - 1.0f, bottom = b.getBottom () - 1.0f;
        // The cut corners show the card beside the button; the rounded ones are the button's own.
        EXPECT_TRUE (near (at (r - 1.0f, y + 1.0f), at (b.getRight () + 3.0f, y + 1.0f))) << "top right is cut";
        // Each corner is compared with a point beside the button on the same row, so only the
        // shading along that row can come between them. Both points outside lie three pixels
        // beyond the first column that is not the button's.
        EXPECT_TRUE (near (at (x + 1.0f, bottom - 1.0f), at (x - 4.0f, bottom - 1.0f))) << "bottom left is cut";
        EXPECT_FALSE (near (at (x + 2.0f, y + 2.0f), at (x - 4.0f, y + 2.0f))) << "top left is the button's";
        EXPECT_FALSE (near (at (r - 2.0f, bottom - 2.0f), at (b.getRight () + 3.0f, bottom - 2.0f)))
            << "bottom right is the button's";
    }
}
} // namespace

TEST_F (LinkFixture, TheCardGrowsWithEachOtherInstanceAndStaysInsideTheRoll)
{
    openPanel ();
    const auto& link = roll.link;
    const auto& g = roll.getGeometry ();
    // Without other instances the card has a fixed 136. With them it is 96 plus 60 for each row,
    // so two rows give 216.
    EXPECT_EQ (link.linkPanelBounds.getHeight (), 136.0f) << "only this instance";
    EXPECT_EQ (link.linkPanelBounds.getWidth (), 300.0f);
    // The 316 is the card's width of 300 and a gap of 16. The other 52 grows with the interface
    // scale, while the card itself does not.
    EXPECT_FLOAT_EQ (link.linkPanelBounds.getX (), 1200.0f - 316.0f - 52.0f * g.uiScale);
    EXPECT_FLOAT_EQ (link.linkPanelBounds.getY (), (float) g.headerHeight + 8.0f);
    EXPECT_TRUE (link.linkRowHits.empty ());
    save (paintOnce (), "link-panel-alone");

    addOther ("Bass", 0xffec4899, {test::noteOf (40, 0.0, 2.0), test::noteOf (43, 2.0, 1.0)});
    addOther ("Pad", 0xff14b8a6, {test::noteOf (60, 0.0, 4.0).withPitch ({{0.0, 0.0}, {1.0, 2.0}})});
    const auto image = paintOnce ();
    save (image, "link-panel-two-others");
    EXPECT_EQ (link.linkPanelBounds.getHeight (), 96.0f + 120.0f);
    ASSERT_EQ (link.linkRowHits.size (), 2u);
    // Row i starts at 80 + 60 * i inside the card and its buttons sit 36 lower. That puts the
    // first row's EDIT at y 116 and the second row's SYNTH at y 176. EDIT ends at x 94, six short
    // of SYNTH.
    EXPECT_EQ (link.linkRowHits[0].edit, juce::Rectangle<float> (52.0f, 18.0f).withPosition (inCard (42, 80 + 36)));
    EXPECT_EQ (link.linkRowHits[1].synth, juce::Rectangle<float> (58.0f, 18.0f).withPosition (inCard (100, 140 + 36)));
    // The roll takes this set from the host's first sync, which hides instances it has not met
    // before.
    EXPECT_EQ (link.linkHiddenInstances, (std::set<Id>{LinkHost::idOf (0), LinkHost::idOf (1)}))
        << "the others start hidden";

    // Dragged by the title past the right and the top: it stays in the floating area, under the header.
    drag (inCard (100, 20), inCard (100, 20) + juce::Point<float> (900, -400));
    paintOnce ();
    // The drag asks for 900 to the right and 400 up, far more than there is room for, so these two
    // checks read the limits and not the pointer. Half a pixel is allowed on the right for
    // rounding.
    EXPECT_LE (link.linkPanelBounds.getRight (), (float) g.floatingPanelArea ().getRight () + 0.5f);
    EXPECT_EQ (link.linkPanelBounds.getY (), (float) g.headerHeight);
}

TEST_F (LinkFixture, TheEyeShowsAnInstancesNotesAsGhostsUnderTheRollsOwn)
{
    const auto& g = roll.getGeometry ();
    // The pitch is taken from the middle of the visible notes, so the ghost is on screen whatever
    // range the roll opens at.
    const int pitch = g.yToNoteNumber (g.noteArea ().getCentreY ());
    addOther ("Bass", 0xffec4899, {test::noteOf (pitch, 1.0, 2.0)});
    // The note starts at beat 1 and lasts 2, so beat 2 is its middle; half a row is added to reach
    // the middle of its height. Away from the edges the sample is plain note colour.
    const auto at = juce::Point<int> ((int) g.beatToX (2.0), (int) (g.pitchToY (pitch) + g.pixelsPerRow () / 2.0f));
    auto image = openPanel ();
    // Taken with the panel open and compared at the end with a paint where it is closed. That
    // works only because the sampled point is not under the card.
    const auto hiddenPixel = image.getPixelAt (at.x, at.y);

    click (inCard (40, 80 + 12)); // the row's eye and name
    EXPECT_TRUE (roll.link.linkHiddenInstances.empty ());
    // The count matters here: published is empty before any call as well, so without it the next
    // check would pass even if the roll had sent nothing.
    EXPECT_EQ (host.publishes, 1);
    EXPECT_TRUE (host.published.empty ()) << "the registry keeps what this roll shows";
    roll.panels.linkPanelOpen = false;
    image = paintOnce ();
    save (image, "link-ghost-notes");
    const auto shown = image.getPixelAt (at.x, at.y);
    EXPECT_NE (shown.getARGB (), hiddenPixel.getARGB ());
    // The instance's colour has red 236 and green 72, so a ghost tinted with it must lean to red.
    EXPECT_GT (shown.getRed (), shown.getGreen ()) << "tinted by the instance's pink";

    roll.link.toggleHidden (LinkHost::idOf (0));
    EXPECT_EQ (paintOnce ().getPixelAt (at.x, at.y).getARGB (), hiddenPixel.getARGB ()) << "hidden again";
}

TEST_F (LinkFixture, EditAndSynthGoToTheHostAndARefusalFadesInUnderThePanel)
{
    addOther ("Bass", 0xffec4899, {test::noteOf (40, 0.0, 2.0)});
    openPanel ();
    ASSERT_EQ (roll.link.linkRowHits.size (), 1u);
    // A copy, because later paints rebuild the row list. The positions stay good through the whole
    // test, as there is still one row and the card does not move.
    const auto hit = roll.link.linkRowHits[0];

    host.editAnswer = Result::refused;
    click (hit.edit.getCentre ());
    EXPECT_EQ (host.calls.joinIntoString ("|"), "edit Bass");
    // The refusal left editTarget null, so the next click on EDIT asks to start again and does not
    // stop an edit.
    EXPECT_EQ (roll.tick.linkNotice, "Bass is already editing your notes");
    EXPECT_FLOAT_EQ (roll.tick.linkNoticeAlpha, 1.0f);
    save (paintOnce (), "link-panel-refused");

    host.editAnswer = Result::done;
    click (hit.edit.getCentre ());
    EXPECT_EQ (host.editTarget, LinkHost::idOf (0));
    // The eye for the own notes gets its area from a paint, so the new target has to be painted
    // before that area can be checked.
    paintOnce ();
    EXPECT_FALSE (roll.link.linkOriginalToggleBounds.isEmpty ()) << "the own notes' eye shows while editing";
    click (hit.edit.getCentre ());
    // Index 2 because the refused and the accepted request were both recorded before it.
    EXPECT_EQ (host.calls[2], "stop edit") << "EDIT again switches back";

    // SYNTH opens the card over the panel; a click on the dimmed area closes it and does nothing.
    click (hit.synth.getCentre ());
    EXPECT_TRUE (roll.panels.synthSwapOpen);
    EXPECT_FALSE (roll.panels.synthSwapRestore);
    EXPECT_EQ (roll.panels.synthSwapTargetName, "Bass");
    auto image = paintOnce ();
    save (image, "link-synth-card");
    EXPECT_EQ (roll.painter.painted.synthSwapBounds.getHeight (), 240.0f);
    click ({5.0f, 690.0f});
    EXPECT_FALSE (roll.panels.synthSwapOpen);
    // Still the three edit calls: neither opening the card nor dismissing it reached the host.
    EXPECT_EQ (host.calls.size (), 3);

    int beforeSwaps = 0;
    roll.link.onBeforeSynthSwap = [&beforeSwaps] { ++beforeSwaps; };
    click (hit.synth.getCentre ());
    // The confirm button's area comes from the paint of the open card, so each press on it below
    // has a paint between it and the click that opened the card. The restore card is 190 high and
    // the swap card 240, so an area left from one need not fit the other.
    paintOnce ();
    click (roll.painter.painted.synthSwapConfirmBounds.getCentre ());
    EXPECT_EQ (host.calls[3], "synth Bass");
    EXPECT_EQ (host.synthSource, LinkHost::idOf (0));
    EXPECT_FALSE (roll.panels.synthSwapOpen);

    // The row whose synth plays here offers the own one back.
    paintOnce ();
    click (hit.synth.getCentre ());
    // The same button opens the other kind of card, because the host now names this row's instance
    // as the synth source.
    EXPECT_TRUE (roll.panels.synthSwapRestore);
    paintOnce ();
    EXPECT_EQ (roll.painter.painted.synthSwapBounds.getHeight (), 190.0f);
    click (roll.painter.painted.synthSwapConfirmBounds.getCentre ());
    EXPECT_EQ (host.calls[4], "restore synth");
    // One for taking Bass's synth and one for going back to the own one. The card that was
    // dismissed came before the callback was set.
    EXPECT_EQ (beforeSwaps, 2);

    // The restore cleared synthSource, so the button offers the swap again. The refusal below
    // leaves it cleared, which lets the last case start from the same state.
    host.synthAnswer = Result::refused;
    paintOnce ();
    click (hit.synth.getCentre ());
    paintOnce ();
    click (roll.painter.painted.synthSwapConfirmBounds.getCentre ());
    EXPECT_EQ (roll.tick.linkNotice, "Bass is already using your synth");

    // A swap whose synth fails to load here says so; the processor has put the own synth back.
    host.synthAnswer = Result::failed;
    paintOnce ();
    click (hit.synth.getCentre ());
    paintOnce ();
    click (roll.painter.painted.synthSwapConfirmBounds.getCentre ());
    EXPECT_EQ (roll.tick.linkNotice, "Bass's synth did not load here - yours is back");
    EXPECT_FALSE (roll.panels.synthSwapOpen);
}

TEST_F (LinkFixture, WhileAModalIsOpenAPressOnThePanelUnderItReachesOnlyTheModal)
{
    // The same point is pressed twice, first with the preferences open and then without, so a
    // silent host in the first half can't come from a missed button.
    addOther ("Bass", 0xffec4899, {test::noteOf (40, 0.0, 2.0)});
    openPanel ();
    ASSERT_EQ (roll.link.linkRowHits.size (), 1u);
    const auto edit = roll.link.linkRowHits[0].edit.getCentre ();
    roll.panels.preferencesOpen = true;
    paintOnce ();
    click (edit);
    EXPECT_TRUE (host.calls.isEmpty ()) << "the Link panel under the preferences gets nothing";
    roll.panels.preferencesOpen = false;
    paintOnce ();
    click (edit);
    EXPECT_EQ (host.calls.joinIntoString ("|"), "edit Bass") << "with the modal gone the panel answers";
}

// While an LFO is edited, the first press on the panel ends the edit and nothing else; the next
// one is the panel's.
TEST_F (LinkFixture, WhileAnLfoIsEditedThePanelsFirstPressOnlyEndsTheEdit)
{
    addOther ("Bass", 0xffec4899, {test::noteOf (40, 0.0, 2.0)});
    test::addEditedLfoNote (sequence, roll);
    openPanel ();
    ASSERT_EQ (roll.link.linkRowHits.size (), 1u);
    const auto edit = roll.link.linkRowHits[0].edit.getCentre ();
    // The press must land on the note area as well as on the button, so that the LFO edit and the
    // panel both have a claim to it. Outside that area the test would not show which of them goes
    // first.
    ASSERT_TRUE (roll.getGeometry ().noteArea ().contains (edit));
    click (edit);
    // An id of -1 means that no note's LFO is being edited.
    EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, -1) << "the press ends the LFO edit";
    EXPECT_TRUE (host.calls.isEmpty ()) << "and goes no further";
    paintOnce ();
    click (edit);
    EXPECT_EQ (host.calls.joinIntoString ("|"), "edit Bass") << "the next press is the row's";
}

TEST_F (LinkFixture, TheNoticesCloseBoxAndThePaintProbeComeBeforeThePanelUnderThem)
{
    addOther ("Bass", 0xffec4899, {test::noteOf (40, 0.0, 2.0)});
    openPanel ();
    ASSERT_EQ (roll.link.linkRowHits.size (), 1u);
    const auto edit = roll.link.linkRowHits[0].edit.getCentre ();

    roll.showNotice ("Heads up", "detail", 2.0f);
    // Puts the close box by hand over the EDIT button, 10 by 10 around its centre, so one press
    // falls on both. No paint may come between this and the click, since a paint records areas of
    // its own.
    roll.painter.painted.noticeClose = juce::Rectangle<float> (edit.x - 5.0f, edit.y - 5.0f, 10.0f, 10.0f);
    click (edit);
    EXPECT_FALSE (roll.notices.isVisible ()) << "the close box over the row closes the notice";
    EXPECT_TRUE (host.calls.isEmpty ()) << "and the row under it gets nothing";

    paintOnce ();
    // The probe is a left press with Ctrl, Shift and Alt all held. Only the start of its message
    // is compared below, as the rest is not fixed by this test.
    const Mods probe (Mods::leftButtonModifier | Mods::ctrlModifier | Mods::shiftModifier | Mods::altModifier);
    roll.mouseDown (event (edit, probe));
    roll.mouseUp (event (edit, {}));
    EXPECT_TRUE (roll.notices.toastText ().startsWith ("Paint probe: copied to clipboard + "));
    EXPECT_TRUE (host.calls.isEmpty ()) << "the probe edits nothing";

    paintOnce ();
    click (edit);
    EXPECT_EQ (host.calls.joinIntoString ("|"), "edit Bass") << "a plain press still reaches the row";
}

TEST_F (LinkFixture, AThumbnailDraggedIntoTheGridMergesTheNotesAsOneUndoStep)
{
    auto linked = test::noteOf (50, 1.0, 1.0);
    NoteData a = linked, b = test::noteOf (52, 2.0, 1.0);
    // Both notes share a group of 7, so the check for 0 after the merge shows that the group was
    // cleared and was not merely unset to begin with.
    a.sgrp = b.sgrp = 7;
    addOther ("Keys", 0xff14b8a6, {a, b});
    addOther ("Keys", 0xfff97316, {test::noteOf (55, 3.0, 1.0)}); // same name, another instance
    addOther ("Drums", 0xff8b5cf6, {test::noteOf (36, 0.0, 1.0)});
    sequence.setNotes ({test::noteOf (70, 0.0, 1.0)});
    roll.syncFromModel ();
    openPanel ();

    const auto grid = roll.getGeometry ().noteArea ().getCentre ();
    // Pressed at 20 below the top of the first row, on its thumbnail. The gesture is sent step by
    // step and not through drag, because the state is checked between the press and the release.
    roll.mouseDown (event (inCard (240, 80 + 20), Mods (Mods::leftButtonModifier)));
    EXPECT_TRUE (roll.link.linkMergePending);
    EXPECT_FALSE (roll.panels.linkPanelOpen) << "the panel closes as the drag starts";
    // Two notes from the first Keys and one from the second. Rows are matched by name here and not
    // by id.
    EXPECT_EQ (roll.link.linkMergeNotes.size (), 3u) << "the notes of every instance of the pressed row's name";
    roll.mouseDrag (event (grid, Mods (Mods::leftButtonModifier)));
    save (paintOnce (), "link-merge-drag");
    roll.mouseUp (event (grid, {}));
    EXPECT_FALSE (roll.link.linkMergePending);

    auto notes = sequence.getNotesCopy ();
    // The roll's own note and the three merged ones. The loop below checks the group of all four.
    ASSERT_EQ (notes.size (), 4u);
    std::multiset<int> pitches;
    for (const auto& n : notes)
    {
        EXPECT_EQ (n.sgrp, 0) << "merged notes are not smart-linked";
        pitches.insert (n.nn);
    }
    // The pitches are the ones the notes had in their own instances, although the drop was in the
    // middle of the grid: the height of the release does not transpose them. A multiset would also
    // show a note that was added twice.
    EXPECT_EQ (pitches, (std::multiset<int>{50, 52, 55, 70})) << "both Keys instances, not Drums";
    sequence.undo ();
    EXPECT_EQ (sequence.getNotesCopy ().size (), 1u) << "one undo step";

    // The second "Keys" row picks by the same name.
    openPanel ();
    // 60 further down is the same place in the second row.
    roll.mouseDown (event (inCard (240, 80 + 20 + 60), Mods (Mods::leftButtonModifier)));
    ASSERT_TRUE (roll.link.linkMergePending);
    EXPECT_EQ (roll.link.linkMergeNotes.size (), 3u);
    roll.mouseDrag (event (grid, Mods (Mods::leftButtonModifier)));
    roll.mouseUp (event (grid, {}));
    notes = sequence.getNotesCopy ();
    EXPECT_EQ (notes.size (), 4u);
    sequence.undo ();

    // Released over the keys: nothing is added and the panel stays closed.
    openPanel ();
    drag (inCard (240, 80 + 20), {10.0f, 400.0f});
    // The earlier undo left the single own note, so a count of 1 means that this release added
    // nothing.
    EXPECT_EQ (sequence.getNotesCopy ().size (), 1u);
    EXPECT_FALSE (roll.panels.linkPanelOpen);
}

TEST_F (LinkFixture, ADoubleClickOnTheOwnRowRenamesThisInstance)
{
    openPanel ();
    roll.mouseDoubleClick (event (roll.link.linkOwnRowBounds.getCentre (), Mods (Mods::leftButtonModifier), 2));
    ASSERT_NE (roll.link.linkRenameEditor, nullptr);
    // Refers to the editor that commitLinkRename lets go of, so field must not be used after that
    // call.
    auto& field = *roll.link.linkRenameEditor;
    EXPECT_EQ (field.getName (), "linkRename");
    EXPECT_EQ (field.getText (), "Quirkstave 1");
    EXPECT_EQ (field.getWidth (), 222);
    field.setText ("Lead");
    roll.link.commitLinkRename (true);
    EXPECT_EQ (roll.link.linkRenameEditor, nullptr);
    EXPECT_EQ (host.calls.joinIntoString ("|"), "rename Lead");

    roll.link.startLinkRename ();
    // With false the typed text is dropped: the editor closes and the host's record stays at the
    // one rename from before.
    roll.link.commitLinkRename (false);
    EXPECT_EQ (host.calls.size (), 1) << "Escape renames nothing";

    // Under an open modal the row is out of reach.
    roll.panels.preferencesOpen = true;
    // The row's area is still the one from the first paint, so the double click lands where it did
    // before and only the open modal can stop it.
    roll.mouseDoubleClick (event (roll.link.linkOwnRowBounds.getCentre (), Mods (Mods::leftButtonModifier), 2));
    EXPECT_EQ (roll.link.linkRenameEditor, nullptr);
    roll.panels.preferencesOpen = false;
}

TEST_F (LinkFixture, OutsideAPlugInThereIsNoPanelAndClicksReachTheRoll)
{
    host.plugin = false;
    addOther ("Bass", 0xffec4899, {});
    roll.panels.linkPanelOpen = true;
    paintOnce ();
    // The open flag is still true here; outside a plug-in it is overruled and the areas come out
    // empty, which leaves nothing for a click to hit.
    EXPECT_TRUE (roll.link.linkPanelBounds.isEmpty ());
    EXPECT_TRUE (roll.painter.painted.linkButtonBounds.isEmpty ());

    host.plugin = true;
    paintOnce ();
    const auto card = roll.link.linkPanelBounds;
    ASSERT_FALSE (card.isEmpty ());
    // A press beside the card is the roll's: the panel stays open.
    const juce::Point<float> beside (card.getX () - 200.0f, card.getBottom () + 100.0f);
    // Asks the panel's own handler directly. False means it did not take the press, so the roll
    // may go on to use it.
    EXPECT_FALSE (roll.link.mouseDown (event (beside, Mods (Mods::leftButtonModifier))));
    EXPECT_TRUE (roll.panels.linkPanelOpen);
}

TEST_F (LinkFixture, ThumbnailsAreDrawnAgainOnlyWhenTheirInstancesNotesChange)
{
    addOther ("Bass", 0xffec4899, {test::noteOf (40, 0.0, 2.0)});
    addOther ("Pad", 0xff14b8a6, {test::noteOf (60, 0.0, 4.0)});
    // Gives both instances a known version, so later paints can tell an unchanged thumbnail from
    // an outdated one.
    host.others[0].version = host.others[1].version = 1;
    openPanel ();
    EXPECT_EQ (roll.link.thumbnailRenders, 2);
    paintOnce ();
    EXPECT_EQ (roll.link.thumbnailRenders, 2) << "nothing changed";
    // The notes themselves stay the same; raising the version alone must cause a new drawing, and
    // only of this one, so the count goes from 2 to 3.
    host.others[1].version = 2;
    paintOnce ();
    EXPECT_EQ (roll.link.thumbnailRenders, 3);
    roll.link.toggleHidden (LinkHost::idOf (0));
    paintOnce ();
    EXPECT_EQ (roll.link.thumbnailRenders, 4) << "shown: drawn brighter";
    // A thumbnail is made for one scale. Painting at 2 makes both outdated at once, which takes
    // the count from 4 to 6.
    test::paintRoll (roll, 2.0f);
    EXPECT_EQ (roll.link.thumbnailRenders, 6) << "another scale";
    // Takes out the last entry, so the id of the one that remains still belongs to Bass. The next
    // paint must also drop the removed instance's thumbnail, or the store would grow with each
    // instance that goes away.
    host.others.pop_back ();
    paintOnce ();
    EXPECT_EQ (roll.link.thumbnails.size (), 1u);
}

TEST_F (LinkFixture, OverAnEditButtonATipSaysWhatEditDoesAfterHalfASecond)
{
    // A clock in milliseconds that moves only when the test adds to it, so the half second is
    // exact and nothing has to wait.
    double clock = 10000.0;
    roll.tick.hiResClock = [&clock] { return clock; };
    addOther ("Bass", 0xffec4899, {test::noteOf (40, 0.0, 2.0)});
    openPanel ();
    ASSERT_EQ (roll.link.linkRowHits.size (), 1u);
    const auto edit = roll.link.linkRowHits[0].edit;
    // A reference, so each check below sees the tip as the last move left it.
    const auto& tip = roll.panels.headerTip;

    roll.mouseMove (event (edit.getCentre (), {}));
    EXPECT_EQ (tip.heading, "Edit this instance");
    EXPECT_EQ (tip.body, "Edit this instance's notes here. While editing, they play through this instance.");
    EXPECT_EQ (tip.note, "TIP: Click again to switch back.");
    paintOnce ();
    EXPECT_FALSE (roll.painter.painted.headerTipVisible) << "not before its half second";
    clock += 499.0;
    // This move comes 499 after the first one and the paint after it at 501. If moving inside the
    // button started the wait again, only 2 would have passed and the tip would still be hidden.
    roll.mouseMove (event (edit.getCentre () + juce::Point<float> (1.0f, 0.0f), {}));
    clock += 2.0;
    paintOnce ();
    EXPECT_TRUE (roll.painter.painted.headerTipVisible) << "moving on the button keeps the tip's time";
    // The tip goes above its button and must not cover it, or it would hide the thing it explains.
    EXPECT_TRUE (roll.painter.painted.headerTipRect.getBottom () <= edit.getY ());

    host.editTarget = LinkHost::idOf (0);
    roll.mouseMove (event (edit.getCentre (), {}));
    EXPECT_EQ (tip.heading, "Editing this instance");

    // On the card's title, where no button is: the tip's text is cleared by the move itself and
    // the next paint then shows nothing.
    roll.mouseMove (event (inCard (150.0f, 20.0f), {}));
    EXPECT_TRUE (tip.heading.isEmpty ());
    paintOnce ();
    EXPECT_FALSE (roll.painter.painted.headerTipVisible);
    // The clock function refers to a local variable, so it has to go before the test body ends and
    // the roll lives on in the fixture.
    roll.tick.hiResClock = nullptr;
}

TEST_F (LinkFixture, TheSwapCardShadesCornerToCornerAndItsButtonsHaveCutCorners)
{
    addOther ("Bass", 0xffec4899, {test::noteOf (40, 0.0, 2.0)});
    openPanel ();
    ASSERT_EQ (roll.link.linkRowHits.size (), 1u);
    click (roll.link.linkRowHits[0].synth.getCentre ());
    ASSERT_TRUE (roll.panels.synthSwapOpen);
    const auto image = paintOnce ();
    save (image, "synth-swap-dialog");
    // The image has one pixel for each unit of the roll, so the painted areas can be used as pixel
    // positions directly.
    checkSwapCard ([&image] (float x, float y) { return image.getPixelAt ((int) x, (int) y); }, roll.painter.painted);
}

// The swap card in a real window on the X server, opened by a real click on an instance's SYNTH
// button: the screen shows its corner-to-corner shading and its cut-corner buttons.
TEST (RollRealWindow, TheSwapCardOnTheScreenShadesCornerToCornerWithCutCornerButtons)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    // Declared before the roll, so it is destroyed after it: JUCE has to stay up for as long as
    // components exist.
    juce::ScopedJuceInitialiser_GUI juce;
    const test::FreshTheme theme;
    test::TempHome home;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    // Declared after the roll and so destroyed before it. That is why the roll is detached from it
    // at the end of the test.
    LinkHost host;
    host.plugin = true;
    host.others.push_back ({"Bass", 0xffec4899, {test::noteOf (40, 0.0, 2.0)}});
    roll.setHost (&host);
    {
        const auto shown = screen.show (roll, {40, 40, 1100, 800});
        roll.panels.linkPanelOpen = true;
        roll.repaint ();
        // repaint only asks for a paint, which comes once the message loop runs. Without this wait
        // the row list would still be empty.
        screen.turn (200);
        ASSERT_EQ (roll.link.linkRowHits.size (), 1u);
        ASSERT_TRUE (screen.click (roll, roll.link.linkRowHits[0].synth.getCentre ()));
        ASSERT_TRUE (roll.panels.synthSwapOpen) << "the real click opened the card";
        // The pointer rests away from the buttons, so neither shows its hover look.
        ASSERT_TRUE (screen.moveTo (roll, {30.0f, 30.0f}));
        roll.repaint ();
        screen.turn (200);
        screen.screenshot ("synth-swap-dialog-window");
        checkSwapCard (
            [&screen, &roll] (float x, float y) {
                // A pixel that could not be read becomes transparent black. Should that happen for
                // all of them, the two brightnesses are equal and the check for a brighter left
                // side fails, so an unreadable screen can't pass.
                return screen.pixel (roll, {std::floor (x), std::floor (y)}).value_or (juce::Colour ());
            },
            roll.painter.painted);
    }
    roll.setHost (nullptr);
}

// A row's EDIT and SYNTH buttons point at their click, and so does the rest of the card.
TEST_F (LinkFixture, ARowsEditAndSynthButtonsPointAtTheirClick)
{
    addOther ("Bass", 0xffec4899, {test::noteOf (40, 0.0, 2.0)});
    openPanel ();
    ASSERT_EQ (roll.link.linkRowHits.size (), 1u);
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);
    const auto card = roll.link.linkPanelBounds;
    // A spot of 4 by 4 just inside the card's corner, clear of the row's buttons, which stands for
    // the rest of the card in the loop.
    const juce::Rectangle<float> cardCorner (card.getX () + 2.0f, card.getY () + 2.0f, 4.0f, 4.0f);
    for (const auto button : {roll.link.linkRowHits[0].edit, roll.link.linkRowHits[0].synth, cardCorner})
    {
        ASSERT_FALSE (button.isEmpty ());
        // Set back before each move, or the hand left by the previous spot would pass for an
        // answer from this one.
        roll.setMouseCursor (juce::MouseCursor::NormalCursor);
        roll.mouseMove (event (button.getCentre (), {}));
        EXPECT_TRUE (roll.getMouseCursor () == hand) << button.toString ();
    }
}

// With the Set Pitch panel open the hover ends at that panel's turn, before the Link panel's: the
// card's buttons do not point, and a tip raised before lives on only while the pointer stays on its
// button.
TEST_F (LinkFixture, BehindTheSetPitchPanelTheCardsButtonsDoNotAnswerTheHover)
{
    addOther ("Bass", 0xffec4899, {test::noteOf (40, 0.0, 2.0)});
    sequence.setNotes ({test::noteOf (60, 0.0, 1.0)});
    const auto id = sequence.getNotesCopy ()[0].id;
    openPanel ();
    ASSERT_EQ (roll.link.linkRowHits.size (), 1u);
    const auto edit = roll.link.linkRowHits[0].edit;
    roll.mouseMove (event (edit.getCentre (), {}));
    ASSERT_TRUE (roll.panels.headerTip.heading.isNotEmpty ()) << "the EDIT tip with no panel open";

    roll.pointEditing.showSetPitchPanel ({}, {id});
    ASSERT_TRUE (roll.pointEditing.isSetPitchOpen ());
    roll.setMouseCursor (juce::MouseCursor::NormalCursor);
    // One pixel to the side is still well inside the button, which is 52 wide, so this is a new
    // hover event without leaving EDIT.
    roll.mouseMove (event (edit.getCentre () + juce::Point<float> (1.0f, 0.0f), {}));
    EXPECT_FALSE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (roll.panels.headerTip.heading.isNotEmpty ()) << "the tip stays while the pointer rests on EDIT";
    const auto card = roll.link.linkPanelBounds;
    // Still on the card but off the button, which separates the tip's rule from the card's: the
    // tip asks where the pointer is, not which panel is open.
    roll.mouseMove (event ({card.getX () + 2.0f, card.getY () + 2.0f}, {}));
    EXPECT_FALSE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (roll.panels.headerTip.heading.isEmpty ()) << "the tip goes once the pointer leaves EDIT";
}

// The Link card in a real window with the Set Pitch panel open: under the real pointer its EDIT
// button shows no pointing hand, the tip raised before stays while the pointer rests on the
// button, and goes once it moves on over the card.
TEST (RollRealWindow, BehindTheSetPitchPanelTheRealPointerGetsNoHandFromTheLinkCard)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    LinkHost host;
    host.plugin = true;
    host.others.push_back ({"Bass", 0xffec4899, {test::noteOf (40, 0.0, 2.0)}});
    roll.setHost (&host);
    const int id = sequence.addNote (test::noteOf (60, 0.0, 1.0));
    roll.syncFromModel ();
    {
        const auto shown = screen.show (roll, {40, 40, 1100, 800});
        roll.panels.linkPanelOpen = true;
        roll.repaint ();
        screen.turn (200);
        ASSERT_EQ (roll.link.linkRowHits.size (), 1u);
        const auto edit = roll.link.linkRowHits[0].edit;
        const auto card = roll.link.linkPanelBounds;
        const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);
        ASSERT_TRUE (screen.moveTo (roll, edit.getCentre ()));
        ASSERT_TRUE (roll.getMouseCursor () == hand) << "EDIT points with no panel open";
        ASSERT_TRUE (roll.panels.headerTip.heading.isNotEmpty ()) << "the EDIT tip with no panel open";

        roll.pointEditing.showSetPitchPanel ({}, {id});
        ASSERT_TRUE (roll.pointEditing.isSetPitchOpen ());
        roll.repaint ();
        screen.turn (200);
        const auto panel = roll.menus.frames.setPitch;
        const juce::Point<float> corner (card.getX () + 2.0f, card.getY () + 2.0f);
        // Makes sure that neither point lies under the Set Pitch panel. Otherwise the missing hand
        // could come from the panel covering the card and not from its earlier turn in the hover.
        ASSERT_FALSE (panel.contains (edit.getCentre ()) || panel.contains (corner)) << "the card is not covered";
        ASSERT_TRUE (screen.moveTo (roll, edit.getCentre () + juce::Point<float> (1.0f, 0.0f)));
        // The cursor was a hand before the panel opened and is not reset here, so this move has to
        // take the hand away and not merely leave it unset.
        EXPECT_FALSE (roll.getMouseCursor () == hand) << "EDIT points behind the panel";
        EXPECT_TRUE (roll.panels.headerTip.heading.isNotEmpty ()) << "the tip stays while the pointer rests on EDIT";
        ASSERT_TRUE (screen.moveTo (roll, corner));
        EXPECT_FALSE (roll.getMouseCursor () == hand) << "the card points behind the panel";
        EXPECT_TRUE (roll.panels.headerTip.heading.isEmpty ()) << "the tip goes once the pointer leaves EDIT";
    }
    roll.setHost (nullptr);
}

// The header tip goes over the Link panel a second time only where the two meet: a tip clear of
// the panel is drawn once, as it is with the panel closed.
TEST_F (LinkFixture, AHeaderTipClearOfTheLinkPanelIsDrawnOnlyOnce)
{
    double clock = 10000.0;
    roll.tick.hiResClock = [&clock] { return clock; };
    addOther ("Bass", 0xffec4899, {test::noteOf (40, 0.0, 2.0)});
    auto& tip = roll.panels.headerTip;
    const auto area = roll.getGeometry ().noteArea ();
    // Paints one of four combinations of panel and tip. The tip is emptied first, so nothing of
    // the previous picture's tip carries over.
    const auto paintWith = [&] (bool panel, bool withTip)
    {
        roll.panels.linkPanelOpen = panel;
        tip = {};
        if (withTip)
        {
            tip.heading = "Snap";
            tip.body = "Expression points land on the beat grid as you draw and drag them.";
            tip.anchor = {area.getX () + 260.0f, area.getBottom () - 40.0f, 20.0f, 20.0f};
            // Due at 0 while the clock stands at 10000, so the tip is past its wait and shows in
            // the very first paint.
            tip.showAt = 0.0;
        }
        return paintOnce ();
    };
    const auto closedBare = paintWith (false, false);
    const auto closedTip = paintWith (false, true);
    // Copied right after the paint that drew the tip, because the paints that follow record their
    // own areas.
    const auto tipRect = roll.painter.painted.headerTipRect;
    ASSERT_FALSE (tipRect.isEmpty ());
    const auto openBare = paintWith (true, false);
    const auto panel = roll.link.linkPanelBounds;
    const auto openTip = paintWith (true, true);
    roll.panels.linkPanelOpen = false;
    tip = {};
    roll.tick.hiResClock = nullptr;

    // The 12 around the tip take in its shadow. Translucent pixels are where a second drawing
    // shows, since they blend twice and come out in another colour, while solid ones would look
    // the same.
    const auto region = tipRect.expanded (12.0f).toNearestInt ().getIntersection (closedBare.getBounds ());
    ASSERT_FALSE (panel.isEmpty ());
    ASSERT_FALSE (panel.intersects (tipRect.expanded (12.0f))) << "the tip lies clear of the panel";
    int sameUnder = 0, differ = 0;
    for (int y = region.getY (); y < region.getBottom (); ++y)
        for (int x = region.getX (); x < region.getRight (); ++x)
        {
            sameUnder += closedBare.getPixelAt (x, y) == openBare.getPixelAt (x, y) ? 1 : 0;
            differ += closedTip.getPixelAt (x, y) != openTip.getPixelAt (x, y) ? 1 : 0;
        }
    // Compares the two pictures without a tip first. If the panel itself changed anything in this
    // region, a difference between the two with a tip would say nothing about the tip.
    ASSERT_EQ (sameUnder, region.getWidth () * region.getHeight ()) << "the panel changes nothing under the tip";
    EXPECT_EQ (differ, 0) << "pixels of the tip and its shadow drawn twice with the panel open";
}

// A header tip that meets the open Link panel lies over it: where the two meet, the tip shows as
// it does with the panel closed.
TEST_F (LinkFixture, AHeaderTipThatMeetsTheLinkPanelIsDrawnOverIt)
{
    double clock = 10000.0;
    roll.tick.hiResClock = [&clock] { return clock; };
    addOther ("Bass", 0xffec4899, {test::noteOf (40, 0.0, 2.0)});
    openPanel ();
    const auto panel = roll.link.linkPanelBounds;
    ASSERT_FALSE (panel.isEmpty ());
    auto& tip = roll.panels.headerTip;
    const auto paintWith = [&] (bool open, bool withTip)
    {
        roll.panels.linkPanelOpen = open;
        tip = {};
        if (withTip)
        {
            tip.heading = "Snap";
            tip.body = "Expression points land on the beat grid as you draw and drag them.";
            // Anchored in the lower middle of the card, so the tip and the panel are sure to be
            // neighbours; whether they overlap enough is checked below.
            tip.anchor = {panel.getCentreX (), panel.getBottom () - 30.0f, 20.0f, 20.0f};
            tip.showAt = 0.0;
        }
        return paintOnce ();
    };
    const auto closedTip = paintWith (false, true);
    const auto tipRect = roll.painter.painted.headerTipRect;
    const auto openBare = paintWith (true, false);
    const auto openTip = paintWith (true, true);
    roll.panels.linkPanelOpen = false;
    tip = {};
    roll.tick.hiResClock = nullptr;

    // Two pixels are taken off each side of the tip to leave out its edge, where the background
    // shows through. The result is also kept inside the image, so each pixel read exists.
    const auto meet =
        tipRect.reduced (2.0f).getIntersection (panel).toNearestInt ().getIntersection (openTip.getBounds ());
    ASSERT_GT (meet.getWidth () * meet.getHeight (), 400) << "the tip meets the panel";
    int asAlone = 0, overCard = 0;
    for (int y = meet.getY (); y < meet.getBottom (); ++y)
        for (int x = meet.getX (); x < meet.getRight (); ++x)
        {
            const auto a = openTip.getPixelAt (x, y), b = closedTip.getPixelAt (x, y);
            // Up to 12 of 255 in each channel still counts as the same, which allows for a little
            // of what lies behind the tip to show through.
            asAlone += std::abs (a.getRed () - b.getRed ()) <= 12 && std::abs (a.getGreen () - b.getGreen ()) <= 12
                               && std::abs (a.getBlue () - b.getBlue ()) <= 12
                           ? 1
                           : 0;
            // Counts pixels where the tip altered the open panel. Were the panel drawn over the
            // tip, the two pictures would be alike here and the count would stay near 0.
            overCard += openTip.getPixelAt (x, y) != openBare.getPixelAt (x, y) ? 1 : 0;
        }
    const int area = meet.getWidth () * meet.getHeight ();
    // For a meeting area of 1000 pixels this needs more than 900 that look as they do with the
    // panel closed, and the next check more than 500 that differ from the bare panel.
    EXPECT_GT (asAlone, area * 9 / 10) << "the tip lies over the panel where they meet";
    EXPECT_GT (overCard, area / 2) << "the tip changes the panel where they meet";
}
