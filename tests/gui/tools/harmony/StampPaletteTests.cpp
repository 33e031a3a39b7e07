/*
 * Tests the stamp palette, a floating panel with a Chords tab and a Patterns tab, through the same
 * mouse handlers a user reaches. The usual path is to ask layOut for the current rectangles, press
 * one, and read the palette state or a callback counter. A press can move or remove other
 * rectangles, so tests ask for the layout again after a change. Menus, text prompts and folder
 * opening are replaced by callbacks that record or answer at once. The pattern tests also check
 * stamp files on disk, the painted pixels and loading on helper threads.
 */
#include "gui/tools/harmony/StampPalette.h"
#include "settings/AppSettings.h"
#include "tests/gui/tools/timing/TimingWindowSupport.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
// The palette is built on chords, so chords has to be declared first: members are initialised in
// the order of declaration.
struct Palette : ::testing::Test
{
    test::ScopedUiScale scale{100};
    ChordPaletteState chords;
    StampPalette palette{chords};
    StampLibrary library;
    int chordChanges = 0, patternChanges = 0;

    Palette ()
    {
        // The collapsed flag lives in the one AppSettings instance all tests share. It is cleared
        // here and again in the destructor, so a test that folds the palette cannot affect the
        // next one.
        AppSettings::instance ().set (&AppSettings::stampPanelCollapsed, false);
        palette.onChordChange = [this] { ++chordChanges; };
        palette.onPatternChange = [this] { ++patternChanges; };
        // The palette gets a 1200 by 800 parent, a top limit of 40 and a right limit of 1160.
        // Tests repeat the call after changing the tab or the drag offset by hand, so that the
        // bounds follow.
        palette.place (1200, 800, 40.0f, 1160.0f);
    }
    ~Palette () override { AppSettings::instance ().set (&AppSettings::stampPanelCollapsed, false); }
    void press (juce::Rectangle<float> r) { palette.mouseDown (test::pressAtLogical (palette, r.getCentre (), 1.0f)); }
    // Builds the event by hand because the modifiers matter here: Shift, or the right button. The
    // point is used as it is, without scaling, which suits the fixture's 100 percent.
    void pressWith (juce::Point<float> p, juce::ModifierKeys mods)
    {
        auto source = juce::Desktop::getInstance ().getMainMouseSource ();
        const auto now = juce::Time::getCurrentTime ();
        palette.mouseDown (juce::MouseEvent (source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &palette, &palette, now, p,
                                             now, 1, false));
    }
    // Sends one wheel step at a fixed point inside the palette. The braces zero the details, so
    // only the vertical delta carries a value.
    void wheel (float dy, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails w{};
        w.deltaY = dy;
        auto source = juce::Desktop::getInstance ().getMainMouseSource ();
        const auto now = juce::Time::getCurrentTime ();
        const juce::Point<float> p (100.0f, 100.0f);
        palette.mouseWheelMove (
            juce::MouseEvent (source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &palette, &palette, now, p, now, 0, false),
            w);
    }
};

// The limits apply to the docked position plus the drag offset. Undragged, the right edge is 1200
// - 52 = 1148; an offset of 500 would give 1648 and is held at 1160.
TEST_F (Palette, DocksFiftyTwoFromTheRightAndStopsAtTheLeftEdge)
{
    EXPECT_EQ (palette.getBounds ().getRight (), 1200 - 52);
    EXPECT_EQ (palette.getY (), 46);
    palette.dragOffset = {500.0f, 0.0f};
    palette.place (1200, 800, 40.0f, 1160.0f);
    EXPECT_EQ (palette.getBounds ().getRight (), 1160) << "no further right than the area";
    // Far past both limits at once: the left edge stops at 0 and the top at 40, the area's upper
    // limit.
    palette.dragOffset = {-5000.0f, -5000.0f};
    palette.place (1200, 800, 40.0f, 1160.0f);
    EXPECT_EQ (palette.getPosition (), juce::Point<int> (0, 40));
}

TEST_F (Palette, FamilyChordAndInversionLimitEachOther)
{
    auto layout = palette.layOut ();
    press (layout.families[3]); // 7ths
    EXPECT_EQ (palette.state.chordFamilyIndex, 3);
    EXPECT_TRUE (palette.state.chordPaletteChanged);
    // The family decides how many inversion pills exist, so the layout fetched before the press is
    // out of date.
    layout = palette.layOut ();
    EXPECT_EQ (layout.inversions.size (), 4u) << "a seventh offers Root to 3rd";
    press (layout.inversions[3]);
    EXPECT_EQ (palette.state.chordInversion, 3);
    press (layout.families[2]); // back to triads
    // A triad has only inversions 0 to 2, so going back to triads lowers the chosen 3 to 2 rather
    // than resetting it to the root.
    EXPECT_EQ (palette.state.chordInversion, 2) << "third inversion of a triad is the 2nd";
    layout = palette.layOut ();
    press (layout.chords[1]);
    EXPECT_EQ (palette.state.chordTypeIndex, 1);
    // One change for each press so far: 7ths, third inversion, triads and the second chord. The
    // lowered inversion is part of the family press and adds no call of its own.
    EXPECT_EQ (chordChanges, 4);

    // The fixture has no custom chords, so this family is empty and no chord index is valid; -1
    // stands for none.
    press (palette.layOut ().families[customChordFamily]);
    EXPECT_EQ (palette.state.chordTypeIndex, -1) << "an empty custom family lights no chord";
    EXPECT_TRUE (palette.layOut ().chords.empty ());
}

TEST_F (Palette, TheChordAreaKeepsItsHeightForEveryFamily)
{
    std::vector<float> inversionRows;
    for (int family = 0; family < chordFamilyCount; ++family)
    {
        // Set directly instead of by a press, so only the layout's own arithmetic is tested. The
        // row below the chords must not jump when the family changes.
        palette.state.chordFamilyIndex = family;
        inversionRows.push_back (palette.layOut ().inversionLabelY);
    }
    for (const float y : inversionRows)
        EXPECT_EQ (y, inversionRows.front ());
}

TEST_F (Palette, TheWheelOnTheChordsTabGoesToTheRollAndThePatternsTabScrolls)
{
    std::vector<std::pair<juce::ModifierKeys, float>> handed;
    palette.onChordWheel = [&handed] (const juce::ModifierKeys& mods, const juce::MouseWheelDetails& w)
    { handed.emplace_back (mods, w.deltaY); };
    // A copy of the state from before the wheel steps, to show that the palette hands them on
    // without changing its own chord.
    const auto before = palette.state;
    wheel (1.0f);
    wheel (-1.0f, juce::ModifierKeys::ctrlModifier);
    wheel (1.0f, juce::ModifierKeys::altModifier);
    ASSERT_EQ (handed.size (), 2u) << "Alt over the palette steps nothing";
    EXPECT_FALSE (handed[0].first.isAnyModifierKeyDown ());
    EXPECT_TRUE (handed[1].first.isCtrlDown ());
    EXPECT_EQ (handed[1].second, -1.0f);
    EXPECT_EQ (palette.state.chordTypeIndex, before.chordTypeIndex) << "the roll does the stepping";

    palette.library = &library;
    // Nine cards in two columns make five rows, which is enough content for the list to scroll by
    // a full step.
    library.stamps.assign (9, Stamp{});
    palette.stampPaletteTab = 1;
    palette.place (1200, 800, 40.0f, 1160.0f);
    // Emptied so that the last check covers only the wheel steps made on the Patterns tab.
    handed.clear ();
    wheel (-1.0f);
    EXPECT_FLOAT_EQ (palette.stampScroll, 60.0f) << "the list scrolls by 60 a unit";
    // The first step takes the scroll from 60 back to 0; the second would make it -60 and is held
    // at 0.
    wheel (1.0f);
    wheel (1.0f);
    EXPECT_FLOAT_EQ (palette.stampScroll, 0.0f) << "never above the top";
    EXPECT_TRUE (handed.empty ());
}

TEST_F (Palette, BassPillsAndThePatternsTab)
{
    press (palette.layOut ().bassPill);
    EXPECT_TRUE (palette.state.chordBassOn);
    press (palette.layOut ().bassPositionPill);
    // The position pill flips from below, the starting value, to not below.
    EXPECT_FALSE (palette.state.chordBassBelow);

    palette.library = &library;
    Stamp a, b;
    a.name = "Riff";
    b.name = "Fill";
    // Three cards are the fewest that show both spacings: the second sits beside the first and the
    // third starts a new row. Two of them share a name, which must not matter to the pick by
    // index.
    library.stamps = {a, b, a};
    palette.stampPaletteTab = 1;
    palette.place (1200, 800, 40.0f, 1160.0f);
    auto layout = palette.layOut ();
    const auto cards = palette.cardRects (layout);
    ASSERT_EQ (cards.size (), 3u);
    EXPECT_EQ (cards[1].getX (), cards[0].getRight () + 8.0f);
    // 128 is the distance from one row's top to the next, not the height of a card.
    EXPECT_EQ (cards[2].getY (), cards[0].getY () + 128.0f);
    press (cards[1]);
    EXPECT_EQ (palette.selectedPatternIndex, 1);
    EXPECT_EQ (patternChanges, 1);
    juce::File revealed;
    palette.revealFolder = [&revealed] (const juce::File& f) { revealed = f; };
    press (layout.openFolder);
    EXPECT_EQ (revealed, StampLibrary::stampsFolder ());
}

TEST_F (Palette, TheArpeggioRowsSetTheArpeggioAndGrowThePalette)
{
    // The plain height is measured, not written as a number, so the checks below test only what
    // the extra rows add.
    const int plain = palette.getHeight ();
    press (palette.layOut ().arpPill);
    EXPECT_TRUE (palette.state.chordArpOn);
    EXPECT_EQ (palette.getHeight (), plain + 104) << "three rows of arpeggio settings";
    EXPECT_TRUE (palette.layOut ().bassInArpPill.isEmpty ()) << "only with the bass on";
    press (palette.layOut ().bassPill);
    // Bass and arpeggio together need one more row, for the pill that puts the bass in the
    // arpeggio: 104 + 28 = 132 over the plain height.
    EXPECT_EQ (palette.getHeight (), plain + 104 + 28);
    auto layout = palette.layOut ();
    ASSERT_FALSE (layout.bassInArpPill.isEmpty ());
    EXPECT_GE (layout.rates.front ().getY (), layout.bassInArpPill.getBottom ()) << "the rows start lower";
    press (layout.bassInArpPill);
    EXPECT_TRUE (palette.state.chordBassInArp);

    // One pill and the setting it should change. The pill is given as a function of the layout, so
    // the loop can look it up in a fresh layout for each case.
    struct Case
    {
        const char* what;
        std::function<juce::Rectangle<float> (const StampPalette::Layout&)> pill;
        std::function<int ()> value;
        int expected;
    };
    // Pill position and stored value differ for two of the groups. Rates are stored as position +
    // 2, so the third pill gives 4, and octaves as position + 1, so the fourth gives 4. Feels and
    // orders store the position itself. Two cases for the same setting show that a later press
    // replaces the earlier one.
    const Case cases[] = {
        {"1/16", [] (auto& l) { return l.rates[2]; }, [this] { return palette.state.chordArpRate; }, 4},
        {"1/4", [] (auto& l) { return l.rates[0]; }, [this] { return palette.state.chordArpRate; }, 2},
        {"octave 4", [] (auto& l) { return l.octaves[3]; }, [this] { return palette.state.chordArpOctaves; }, 4},
        {"Trip", [] (auto& l) { return l.feels[2]; }, [this] { return palette.state.chordArpFeel; }, 2},
        {"Rnd", [] (auto& l) { return l.orders[5]; }, [this] { return palette.state.chordArpPattern; }, 5},
        {"UD", [] (auto& l) { return l.orders[2]; }, [this] { return palette.state.chordArpPattern; }, 2},
    };
    for (const auto& c : cases)
    {
        press (c.pill (palette.layOut ()));
        EXPECT_EQ (c.value (), c.expected) << c.what;
    }
    EXPECT_FALSE (palette.state.chordPaletteChanged) << "arpeggio settings do not mark the ghost";

    layout = palette.layOut ();
    const auto track = layout.gateTrack;
    // The gate is the fraction of the track's width under the pointer, so a press a quarter of the
    // way along gives 0.25.
    palette.mouseDown (
        test::pressAtLogical (palette, {track.getX () + track.getWidth () * 0.25f, track.getCentreY ()}, 1.0f));
    EXPECT_NEAR (palette.state.chordArpGate, 0.25, 1.0e-3);
    // Left of the track the fraction would be negative. It stops at 0.05, so the gate never
    // reaches zero by dragging.
    palette.mouseDrag (test::pressAtLogical (palette, {track.getX () - 50.0f, track.getCentreY ()}, 1.0f));
    EXPECT_DOUBLE_EQ (palette.state.chordArpGate, 0.05) << "a drag keeps the lower limit";
    palette.mouseDrag (test::pressAtLogical (palette, {track.getRight () + 50.0f, track.getCentreY ()}, 1.0f));
    EXPECT_DOUBLE_EQ (palette.state.chordArpGate, 1.0);
    palette.mouseUp (test::pressAtLogical (palette, track.getCentre (), 1.0f));
    // Rate 2 is the 1/4 pill and rate 4 the 1/16 pill, so rate 3 between them is an eighth, half a
    // beat. An index past the end, such as 99, still gives a usable step of 0.0625 beats.
    EXPECT_DOUBLE_EQ (ChordPaletteState::chordArpStepBeats (3), 0.5);
    EXPECT_DOUBLE_EQ (ChordPaletteState::chordArpStepBeats (99), 0.0625);
}

TEST_F (Palette, TheCollapsedBarKeepsTheRightEdgeAndStepsItsCrumbs)
{
    // Taken before folding, because the bar must shrink towards its right edge instead of its
    // left. One pixel of difference is allowed.
    const int right = palette.getRight ();
    press (palette.layOut ().collapseButton);
    ASSERT_TRUE (StampPalette::collapsed ());
    EXPECT_EQ (palette.getHeight (), 30);
    EXPECT_NEAR (palette.getRight (), right, 1);
    auto layout = palette.layOut ();
    // In order: the family, the chord and the inversion. Pressing one steps that value on by one.
    ASSERT_EQ (layout.crumbTexts.size (), 3u);
    EXPECT_EQ (layout.crumbTexts[0], "Triads");
    EXPECT_EQ (layout.crumbTexts[2], "Root");
    press (layout.crumbs[1]);
    EXPECT_EQ (palette.state.chordTypeIndex, 1);
    EXPECT_TRUE (palette.state.chordPaletteChanged);
    // The left button is given along with Shift, so this is an ordinary press with a modifier and
    // takes the chord from 1 back to 0.
    pressWith (layout.crumbs[1].getCentre (),
               juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (palette.state.chordTypeIndex, 0) << "Shift steps back";
    press (palette.layOut ().crumbs[2]);
    EXPECT_EQ (palette.state.chordInversion, 1);
    EXPECT_EQ (palette.layOut ().crumbTexts[2], "1st Inv");

    // Counts the callback, to show that one press on the bar's speaker both flips the setting and
    // reports it once.
    int switched = 0;
    palette.onPreviewSwitch = [&switched] { ++switched; };
    press (palette.layOut ().previewSwitch);
    EXPECT_FALSE (palette.state.chordPreviewOn);
    EXPECT_EQ (switched, 1) << "the bar's speaker is the switch";

    palette.stampPaletteTab = 1;
    palette.place (1200, 800, 40.0f, 1160.0f);
    // The Patterns tab has no family, chord or inversion to step, so a single crumb is left.
    EXPECT_EQ (palette.layOut ().crumbTexts, std::vector<juce::String>{"Patterns"});
    test::paintWindow (palette, "stamp-palette-collapsed.png");
    press (palette.layOut ().collapseButton);
    EXPECT_FALSE (StampPalette::collapsed ());
    // The setting and the bounds must change together: clearing the flag is not enough if the
    // palette keeps its 30 pixel height.
    EXPECT_GT (palette.getHeight (), 180);
}

TEST_F (Palette, TheFooterHoldsTheKeyChipResetAndThePreviewSwitch)
{
    int switched = 0, chips = 0, resets = 0;
    palette.onPreviewSwitch = [&switched] { ++switched; };
    palette.onKeyChip = [&chips] { ++chips; };
    palette.onResetKey = [&resets] { ++resets; };
    auto layout = palette.layOut ();
    // The footer is measured from the bottom, so it moves along when rows above it make the
    // palette taller.
    EXPECT_EQ (layout.footerY, (float) palette.getHeight () - 40.0f);
    EXPECT_TRUE (layout.resetButton.isEmpty ()) << "the default key offers no Reset";
    ASSERT_FALSE (layout.previewLabel.isEmpty ());
    EXPECT_EQ (layout.speaker.getRight (), 18.0f + 344.0f);
    // The label and the speaker act as one switch. The first press turns the preview off, the
    // second turns it on again, and each reports once.
    press (layout.previewLabel);
    EXPECT_FALSE (palette.state.chordPreviewOn);
    press (palette.layOut ().speaker);
    EXPECT_TRUE (palette.state.chordPreviewOn);
    EXPECT_EQ (switched, 2);
    EXPECT_TRUE (palette.previewSwitchHint ().startsWith ("Chord preview ON"));

    press (layout.keyChip);
    EXPECT_TRUE (palette.capturingKey);
    EXPECT_EQ (chips, 1);
    // A custom key alone does not bring the Reset button. It appears only when the key is custom
    // and the chip is not waiting for a key press.
    palette.auditionKeyCustom = true;
    EXPECT_TRUE (palette.layOut ().resetButton.isEmpty ()) << "no Reset while the chip waits";
    press (palette.layOut ().keyChip);
    EXPECT_FALSE (palette.capturingKey) << "a second click ends the wait";
    press (palette.layOut ().resetButton);
    EXPECT_EQ (resets, 1);

    // A long key name leaves no room for the label: the speaker alone is the switch.
    palette.auditionKeyText = "Alt+Shift+Some Very Long Key Name Indeed";
    layout = palette.layOut ();
    EXPECT_TRUE (layout.previewLabel.isEmpty ());
    // With the label gone, the pressable area has to shrink to the speaker, or a press on the long
    // key name could flip the preview.
    EXPECT_EQ (layout.previewSwitch, layout.speaker);
    press (layout.speaker);
    EXPECT_EQ (switched, 3);
}

TEST_F (Palette, CreateAndTheCustomChordsMenu)
{
    // Starts at -2 because -1 is a real answer here: it asks the editor for a new chord. -2
    // therefore means that no call was made.
    int edited = -2, deleted = -2;
    palette.onEditCustomChord = [&edited] (int i) { edited = i; };
    palette.onDeleteCustomChord = [&deleted] (int i) { deleted = i; };
    press (palette.layOut ().createPill);
    EXPECT_EQ (edited, -1) << "+ Create makes a new chord";

    palette.custom = {{"Mine", {0, 3, 7}}, {"Wide", {0, 7, 14}}};
    palette.state.chordFamilyIndex = customChordFamily;
    palette.place (1200, 800, 40.0f, 1160.0f);
    juce::StringArray items;
    std::function<void (int)> answer;
    // Records the item texts and keeps the answer callback instead of opening a menu. The test can
    // then choose an item later by its number, as a user would.
    palette.showMenu = [&] (const juce::PopupMenu& menu, std::function<void (int)> done)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
            items.add (it.getItem ().text);
        answer = std::move (done);
    };
    const auto pill = palette.layOut ().chords[1];
    pressWith (pill.getCentre (), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (items, juce::StringArray ({"Edit \"Wide\"", "Delete \"Wide\""}));
    ASSERT_TRUE (answer);
    // Item 2 deletes and item 1 edits, both with the index of the pressed chord. The delete
    // callback only records the index, so the chord is still there for the second answer.
    answer (2);
    EXPECT_EQ (deleted, 1);
    answer (1);
    EXPECT_EQ (edited, 1);

    // Anywhere else in the palette a right press ends there: no menu, no fold, no other family, no editor.
    items.clear ();
    // Back to the value for no call, since the edit above left 1 here.
    edited = -2;
    const auto layout = palette.layOut ();
    // One target for each effect that must not happen: folding, changing family and opening the
    // editor.
    for (const auto& r : {layout.collapseButton, layout.families[2], layout.createPill})
    {
        // An empty rectangle would put the press somewhere else and let the checks pass without
        // testing anything.
        ASSERT_FALSE (r.isEmpty ());
        pressWith (r.getCentre (), juce::ModifierKeys::rightButtonModifier);
    }
    EXPECT_TRUE (items.isEmpty ());
    EXPECT_FALSE (AppSettings::instance ().stampPanelCollapsed) << "the collapse button stays as it was";
    EXPECT_EQ (palette.state.chordFamilyIndex, customChordFamily);
    EXPECT_EQ (edited, -2);

    // A built-in family's chords have no menu: a right click picks like a left one.
    items.clear ();
    // Triads again, set directly, so the pill pressed next belongs to a built-in family.
    palette.state.chordFamilyIndex = 2;
    pressWith (palette.layOut ().chords[1].getCentre (), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (items.isEmpty ());
    EXPECT_EQ (palette.state.chordTypeIndex, 1);
}

TEST_F (Palette, ThePatternBrowserSearchesFiltersAndEditsItsCards)
{
    // Supplies a unique temporary path, which is then made into a directory, so the stamps in this
    // test stay out of the user's own folder.
    const juce::TemporaryFile folder;
    folder.getFile ().createDirectory ();
    palette.library = &library;
    // Only builds the stamp and its path. Nothing is on disk until writeStampJson runs in the loop
    // below.
    const auto stampOf = [&folder] (const char* name, juce::StringArray tags, bool factory = false)
    {
        Stamp stamp;
        stamp.name = name;
        stamp.tags = tags;
        stamp.isFactory = factory;
        stamp.file = folder.getFile ().getChildFile (juce::String (name) + ".qvzstamp");
        return stamp;
    };
    library.stamps = {stampOf ("Riff", {"bass"}), stampOf ("Fill", {"drums", "lead"}), stampOf ("Groove", {}),
                      stampOf ("Factory", {}, true)};
    for (const auto& stamp : library.stamps)
        ASSERT_TRUE (writeStampJson (stamp).wasOk ());
    // The stamps were put in the list by hand, so the tag list has to be rebuilt before the chips
    // can show their tags.
    library.rebuildTagList ();
    palette.setVisible (true);
    palette.stampPaletteTab = 1;
    palette.place (1200, 800, 40.0f, 1160.0f);
    ASSERT_NE (palette.searchField (), nullptr);
    EXPECT_EQ (palette.searchField ()->getName (), "stampSearch");

    auto layout = palette.layOut ();
    EXPECT_EQ (layout.tagTexts, juce::StringArray ({"All", "bass", "drums", "lead"}));
    // The list starts 8 below the last chip, not at a fixed height, so it keeps clear of the
    // chips.
    EXPECT_EQ (layout.list.getY (), layout.tagChips.back ().getBottom () + 8.0f);
    press (layout.tagChips[1]);
    EXPECT_EQ (palette.stampTagFilter, "bass");
    // Results hold indices into the library, not copies of stamps. Only Riff, at index 0, carries
    // the bass tag.
    EXPECT_EQ (palette.layOut ().results, std::vector<int>{0});
    press (palette.layOut ().tagChips[1]);
    EXPECT_TRUE (palette.stampTagFilter.isEmpty ()) << "the chosen chip again is All";
    // Typing, as the palette sees it. setText is told to send no change message, so the handler is
    // called directly and the new results are there at once.
    const auto type = [this] (const juce::String& text)
    {
        palette.searchField ()->setText (text, false);
        palette.searchField ()->onTextChange ();
    };
    // Capitals on purpose: the query finds the tag lead on Fill whatever the case, and no stamp
    // name contains it.
    type ("LEA");
    EXPECT_EQ (palette.stampQuery, "LEA");
    EXPECT_EQ (palette.layOut ().results, std::vector<int>{1}) << "tags match the query too";
    // The first card on screen is stamp 1 of the library while the filter is on. The pick must
    // store the library index, not the card's position.
    press (palette.cardRects (palette.layOut ())[0]);
    EXPECT_EQ (palette.selectedPatternIndex, 1) << "a card picks its stamp";
    type ("nothing like it");
    EXPECT_TRUE (palette.layOut ().results.empty ());
    // Clears the query, so all four cards are back and cards[3] below is the factory stamp.
    type ({});

    // The card menu: factory stamps cannot be edited.
    std::vector<bool> enabled;
    std::function<void (int)> answer;
    // Separators are skipped, so the list has one flag for each item that can be chosen.
    palette.showMenu = [&] (const juce::PopupMenu& menu, std::function<void (int)> done)
    {
        enabled.clear ();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
            if (! it.getItem ().isSeparator)
                enabled.push_back (it.getItem ().isEnabled);
        answer = std::move (done);
    };
    const auto cards = palette.cardRects (palette.layOut ());
    pressWith (cards[3].getCentre (), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (enabled, (std::vector<bool>{false, false, false}));
    // This menu is opened last on purpose: answer now belongs to Riff, and the edits below all go
    // through it.
    pressWith (cards[0].getCentre (), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (enabled, (std::vector<bool>{true, true, true}));

    juce::String reply;
    // Answers the prompt at once with whatever reply holds at that moment, so each edit below only
    // sets reply first.
    palette.askText = [&reply] (const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                                const juce::String&, std::function<void (const juce::String&)> done) { done (reply); };
    // The text is split at commas, each part is trimmed and put in lower case, and the empty part
    // in the middle is dropped.
    reply = " Bass, , LEAD ";
    answer (2);
    EXPECT_EQ (library.stamps[0].tags, juce::StringArray ({"bass", "lead"}));
    EXPECT_EQ (readStampJson (library.stamps[0].file, false).tags, juce::StringArray ({"bass", "lead"})) << "written";
    reply = "   ";
    answer (1);
    EXPECT_EQ (library.stamps[0].name, "Riff") << "a blank name keeps the old one";
    reply = " Walk ";
    answer (1);
    // Read back from the file, not from the list, to show that the trimmed name was saved as well.
    EXPECT_EQ (readStampJson (library.stamps[0].file, false).name, "Walk");

    palette.selectedPatternIndex = 2;
    // Kept before the delete, because stamps[0] is a different pattern afterwards.
    const auto removed = library.stamps[0].file;
    answer (3);
    EXPECT_FALSE (removed.existsAsFile ());
    ASSERT_EQ (library.size (), 3);
    EXPECT_EQ (library.stamps[0].name, "Fill");
    EXPECT_EQ (palette.selectedPatternIndex, -1) << "any delete clears the pick";
    // Calls the action directly with item 3, delete. After the removal the list is Fill, Groove,
    // Factory, so index 2 is the factory stamp.
    palette.patternMenuAction (2, 3);
    EXPECT_EQ (library.size (), 3) << "a factory stamp stays";

    // Seven patterns: the scroll stops at the content less the viewport.
    library.stamps.assign (7, stampOf ("Same", {}));
    library.rebuildTagList ();
    palette.stampScroll = 5000.0f;
    test::paintWindow (palette, "stamp-browser.png");
    layout = palette.layOut ();
    EXPECT_FLOAT_EQ (palette.stampScroll, 4.0f * 128.0f - layout.list.getHeight ());

    palette.stampPaletteTab = 0;
    palette.place (1200, 800, 40.0f, 1160.0f);
    EXPECT_EQ (palette.searchField (), nullptr) << "the field goes with the tab";
}

// The library list can change while a menu is open. The answer must find its pattern again instead
// of trusting the index it had when the menu opened.
TEST_F (Palette, ACardMenuAnsweredAfterARescanActsOnItsOwnPatternOrOnNothing)
{
    const juce::TemporaryFile folder;
    folder.getFile ().createDirectory ();
    const auto stampOf = [&folder] (const char* name)
    {
        Stamp stamp;
        stamp.name = name;
        stamp.file = folder.getFile ().getChildFile (juce::String (name) + ".qvzstamp");
        return stamp;
    };
    // Joins the names in list order, so one comparison checks both what is left and where it sits.
    const auto names = [this]
    {
        juce::StringArray out;
        for (const auto& stamp : library.stamps)
            out.add (stamp.name);
        return out.joinIntoString (",");
    };
    library.stamps = {stampOf ("Riff"), stampOf ("Fill"), stampOf ("Groove"), stampOf ("Walk")};
    for (const auto& stamp : library.stamps)
        ASSERT_TRUE (writeStampJson (stamp).wasOk ());
    palette.library = &library;
    palette.setVisible (true);
    palette.stampPaletteTab = 1;
    palette.place (1200, 800, 40.0f, 1160.0f);

    std::function<void (int)> answer;
    palette.showMenu = [&answer] (const juce::PopupMenu&, std::function<void (int)> done)
    { answer = std::move (done); };
    juce::String reply;
    palette.askText = [&reply] (const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                                const juce::String&, std::function<void (const juce::String&)> done) { done (reply); };
    // Opens the menu for a library index. The card's position is looked up in the results, since
    // the two need not agree. Clearing answer first makes sure that the assertion sees a callback
    // from this press and not from an earlier one.
    const auto openMenuOn = [&] (int stampIndex)
    {
        answer = nullptr;
        const auto layout = palette.layOut ();
        for (size_t i = 0; i < layout.results.size (); ++i)
            if (layout.results[i] == stampIndex)
                pressWith (palette.cardRects (layout)[i].getCentre (), juce::ModifierKeys::rightButtonModifier);
        ASSERT_TRUE (answer != nullptr);
    };

    // A rescan that no longer finds "Riff" moves "Fill" to the first place and "Groove" to the second.
    openMenuOn (1);
    // The paths are copied before the erase, which shifts every later element down by one.
    const auto fill = library.stamps[1].file, groove = library.stamps[2].file;
    library.stamps.erase (library.stamps.begin ());
    // Delete. Fill was at 1 and is now at 0, so going by the old index would remove Groove.
    answer (3);
    EXPECT_FALSE (fill.existsAsFile ()) << "the pattern the menu was opened on";
    EXPECT_TRUE (groove.existsAsFile ()) << "not the one that now sits where it was";
    EXPECT_EQ (names (), "Groove,Walk");

    // A rename answered after such a move reaches its own pattern too.
    openMenuOn (1);
    // The list was Groove, Walk and the menu is open on Walk. Dropping Groove moves Walk to 0, and
    // the old index 1 is past the end.
    library.stamps.erase (library.stamps.begin ());
    reply = "Stroll";
    answer (1);
    EXPECT_EQ (names (), "Stroll");
    EXPECT_EQ (readStampJson (library.stamps[0].file, false).name, "Stroll");
    EXPECT_EQ (readStampJson (groove, false).name, "Groove") << "untouched";

    // The pattern is gone after the rescan: the answer does nothing, whatever sits at its place.
    library.stamps.insert (library.stamps.begin (), readStampJson (groove, false));
    openMenuOn (1);
    // Takes out Stroll, the pattern the menu was opened on, and puts Riff at the same index 1.
    library.stamps.erase (library.stamps.begin () + 1);
    library.stamps.push_back (stampOf ("Riff"));
    // Riff needs a real file, or a wrong delete or rename would leave nothing to notice.
    ASSERT_TRUE (writeStampJson (library.stamps[1]).wasOk ());
    // Every item is tried. The reply is still Stroll, so a rename or a tag edit that reached Riff
    // would show in its name or its file.
    for (const int item : {1, 2, 3})
        answer (item);
    EXPECT_EQ (names (), "Groove,Riff");
    EXPECT_TRUE (groove.existsAsFile ());
    EXPECT_TRUE (library.stamps[1].file.existsAsFile ());
    EXPECT_EQ (readStampJson (library.stamps[1].file, false).name, "Riff");
}

TEST_F (Palette, PaintsBothTabsAtBothScales)
{
    for (const int percent : {100, 200})
    {
        // Made inside the loop, so each scale ends before the next one begins.
        test::ScopedUiScale scaled (percent);
        palette.stampPaletteTab = 0;
        palette.state.chordArpOn = palette.state.chordBassOn = true;
        // The same large parent serves both scales: at 200 percent the palette needs twice the
        // room.
        palette.place (2400, 1600, 40.0f, 2360.0f);
        const auto image = test::paintWindow (palette, "stamp-palette-" + juce::String (percent) + ".png");
        const auto layout = palette.layOut ();
        const auto triads = layout.families[2], single = layout.families[0];
        // Samples a point 3 pixels in from the pill's left edge, at half its height. The layout's
        // rectangles are used as image pixels without a scale factor. Triads is the default
        // family, so its pill must be brighter than the unchosen one.
        const auto lit = image.getPixelAt ((int) triads.getX () + 3, (int) triads.getCentreY ());
        const auto dark = image.getPixelAt ((int) single.getX () + 3, (int) single.getCentreY ());
        EXPECT_GT (lit.getBrightness (), dark.getBrightness () + 0.1f) << percent;
        const auto arp = layout.arpPill;
        const auto green = image.getPixelAt ((int) arp.getX () + 3, (int) arp.getCentreY ());
        EXPECT_GT (green.getGreen (), green.getRed () + 10) << "the Arp pill is lit green at " << percent;
        const auto speaker = layout.speaker;
        // The sample sits 5/18 of the way across the icon, in the speaker's body, since the centre
        // of the rectangle need not be painted.
        const auto body = image.getPixelAt ((int) (speaker.getX () + speaker.getWidth () * 5.0f / 18.0f),
                                            (int) speaker.getCentreY ());
        EXPECT_GT (body.getBrightness (), 0.3f) << "the speaker's body at " << percent;
        palette.stampPaletteTab = 1;
        palette.place (2400, 1600, 40.0f, 2360.0f);
        test::paintWindow (palette, "stamp-palette-patterns-" + juce::String (percent) + ".png");
    }
}
TEST_F (Palette, ACachedThumbnailIsDrawnAtItsOwnSizeWhenTheCardsGrow)
{
    palette.library = &library;
    Stamp stamp;
    stamp.name = "Riff";
    stamp.notes.resize (1);
    // The notes were changed by hand, so the extent has to be worked out again before the stamp is
    // drawn.
    stamp.recomputeExtent ();
    library.stamps = {stamp};
    library.rebuildTagList ();
    palette.setVisible (true);
    palette.stampPaletteTab = 1;
    palette.place (1200, 800, 40.0f, 1160.0f);
    // The first paint fills the thumbnail cache and clears the dirty flag, which the assertions
    // below rely on.
    test::paintWindow (palette, "stamp-thumbnail-100.png");
    auto& cached = library.stamps[0];
    ASSERT_FALSE (cached.thumbnailDirty);
    ASSERT_TRUE (cached.thumbnail.isValid ());
    const int w = cached.thumbnail.getWidth (), h = cached.thumbnail.getHeight ();
    // A colour nothing else paints, so the drawn image can be counted pixel by pixel.
    cached.thumbnail = juce::Image (juce::Image::ARGB, w, h, false);
    // The new image was created without being cleared, so its pixels are undefined until this
    // fills all of them.
    cached.thumbnail.clear (cached.thumbnail.getBounds (), juce::Colour (0xFFFF00FF));

    test::ScopedUiScale larger (200);
    // Twice the scale gives larger cards, while the cached image keeps the size it was rendered
    // at.
    palette.place (2400, 1600, 40.0f, 2360.0f);
    const auto image = test::paintWindow (palette, "stamp-thumbnail-200.png");
    EXPECT_EQ (library.stamps[0].thumbnail.getWidth (), w) << "a new card size alone does not render it again";
    int drawn = 0; // the panel's own alpha dims the magenta, but it stays magenta
    for (int y = 0; y < image.getHeight (); ++y)
        for (int x = 0; x < image.getWidth (); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Counts pixels with clear red and blue and almost no green. The limits are loose
            // because the magenta arrives dimmed.
            drawn += c.getRed () > 60 && c.getBlue () > 60 && c.getGreen () < 30 ? 1 : 0;
        }
    // Stretching would give more magenta pixels than w * h, and cropping or a fresh render would
    // give fewer.
    EXPECT_EQ (drawn, w * h) << "drawn at its own size, not stretched into the larger card";
}

TEST_F (Palette, ThePatternsTabSaysItIsLoadingUntilTheHelpersHandTheListBack)
{
    // The loaded list comes back through the message loop, so JUCE's message manager must exist
    // for the whole test.
    juce::ScopedJuceInitialiser_GUI gui;
    for (int i = 0; i < 3; ++i)
    {
        Stamp stamp;
        stamp.name = "Loaded " + juce::String (i);
        stamp.notes.resize (1);
        // Saved through the library, so the files are where its loader will look for them.
        ASSERT_TRUE (library.saveStamp (stamp).wasOk ());
    }
    palette.library = &library;
    palette.setVisible (true);
    // Paints straight into an image without running the message loop, so the load cannot finish in
    // the middle of the loading picture.
    const auto paint = [this]
    {
        juce::Image image (juce::Image::ARGB, palette.getWidth (), palette.getHeight (), true);
        juce::Graphics g (image);
        palette.paintEntireComponent (g, false);
        return image;
    };
    // Opening the tab is what starts the load; nothing in the test asks the library for it.
    press (palette.layOut ().patternsTab);
    ASSERT_EQ (palette.stampPaletteTab, 1);
    EXPECT_TRUE (library.isLoading ()) << "the files are read on the helpers";
    EXPECT_TRUE (palette.layOut ().results.empty ());
    const auto loading = paint ();
    test::writePng (loading, "stamp-palette-loading");

    // Gives up after ten seconds, so a load that never finishes fails the assertion below instead
    // of hanging the run.
    const auto until = juce::Time::getMillisecondCounter () + 10000;
    while (library.isLoading () && juce::Time::getMillisecondCounter () < until)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    ASSERT_FALSE (library.isLoading ());
    // At least three, not exactly three: the folder may hold other stamps besides the ones saved
    // here.
    EXPECT_GE (library.size (), 3);
    EXPECT_EQ (palette.layOut ().results.size (), (size_t) library.size ()) << "the cards are back";
    EXPECT_EQ (palette.selectedPatternIndex, -1);
    const auto shown = paint ();
    // The two pictures are compared pixel by pixel. A hundred changed pixels is a low bar, so the
    // check does not depend on how the cards look.
    int differing = 0;
    for (int y = 0; y < shown.getHeight (); ++y)
        for (int x = 0; x < shown.getWidth (); ++x)
            differing += shown.getPixelAt (x, y) != loading.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 100) << "cards instead of the loading line";
}
} // namespace
} // namespace quirkstave
