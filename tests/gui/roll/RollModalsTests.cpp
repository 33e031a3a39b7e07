/*
 * Exercises the roll's settings modals, shortcut lists and hex colour field the way a user would,
 * with synthetic pointer, wheel and key events against an offscreen roll. The usual path is to
 * open a panel by a call or an overlay flag, paint so that its rectangles are laid out, click or
 * drag inside those rectangles, then check callbacks, toasts, model values or pixels. A change to
 * size, scale, mode or scroll needs another paint before the rectangles are read again. Two
 * registries of state, the application settings and the shortcut bindings, are shared instances,
 * so tests that change them put values back at the end.
 */
#include "gui/roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
// Adds to the roll fixture a host, a pointer aimed at the roll and a record of accepted stretches,
// so a test can tell an action that ran from one that was refused or cancelled.
struct ModalFixture : test::RollFixture
{
    test::FakeRollHost host;
    test::PointerDriver pointer{roll};
    // One entry per call of the stretch callback, in the order from tempo, to tempo, then the
    // callback's flag. The plain stretch button delivers false. An empty vector means that the
    // action was not reached.
    std::vector<std::tuple<double, double, bool>> stretches;

    ModalFixture () { roll.setHost (&host); }
    // The roll belongs to the base class and outlives the host, which is a member here and is
    // destroyed first. Detaching in the destructor body keeps the roll from holding a dangling
    // pointer while the base is torn down.
    ~ModalFixture () override { roll.setHost (nullptr); }

    void openStretch (double tempo)
    {
        roll.modals.showStretchToBpm (tempo, [this] (double a, double b, bool t) { stretches.emplace_back (a, b, t); });
    }
    // Takes the rectangle by value, so press and release land on the same point even if the press
    // changes the layout the rectangle came from. The fatal assertion returns from this helper
    // only: after an empty rectangle the calling test carries on without a click having been sent.
    void click (juce::Rectangle<float> r)
    {
        ASSERT_FALSE (r.isEmpty ());
        pointer.press (r.getCentre ());
        pointer.release (r.getCentre ());
    }
    void savePng (const juce::Image& image, const juce::String& name)
    {
        const auto file =
            juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots").getChildFile (name + ".png");
        file.getParentDirectory ().createDirectory ();
        // A JUCE file output stream appends to an existing file, so an image from an earlier run
        // has to go first or the new PNG would be written behind the old one.
        file.deleteFile ();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat ().writeImageToStream (image, out);
    }
};
} // namespace

TEST_F (ModalFixture, StretchOpensWithBothTemposAndItsButtonHandsThemOver)
{
    openStretch (120.0);
    ASSERT_NE (roll.modals.fromField, nullptr);
    EXPECT_EQ (roll.modals.fromField->getText (), "120.00");
    EXPECT_EQ (roll.modals.toField->getName (), "to");
    const auto image = paintOnce ();
    savePng (image, "stretch-modal");
    const auto& r = roll.settingsModals.stretch;
    // Centred on a 1200 by 700 roll: (1200 - 360) / 2 = 420 and (700 - 300) / 2 = 200. The field
    // below sits 24 px inside the frame on both sides, which gives x = 444 and width 360 - 48 =
    // 312.
    EXPECT_EQ (r.frame, juce::Rectangle<float> (420.0f, 200.0f, 360.0f, 300.0f));
    EXPECT_EQ (roll.modals.toField->getBounds (), juce::Rectangle<int> (444, 384, 312, 30));
    roll.modals.toField->setText ("90", true);
    roll.modals.toField->insertTextAtCaret ("x"); // refused: digits and points only
    EXPECT_EQ (roll.modals.toField->getText (), "90");
    click (r.stretch);
    ASSERT_EQ (stretches.size (), 1u);
    EXPECT_EQ (stretches[0], std::make_tuple (120.0, 90.0, false));
    EXPECT_FALSE (roll.menus.overlays.stretchToBpm);
    EXPECT_EQ (roll.modals.fromField, nullptr) << "the fields go with the modal";
    EXPECT_EQ (roll.getNumChildComponents (), 0);
}

// Runs through three ways a stretch can end without the action being called: a tempo that is too
// low, a result that is too far out and a cancel. The modal closes in all three, so it is opened
// afresh for each.
TEST_F (ModalFixture, StretchRefusesSlowTemposAndStretchesPastTheTimeline)
{
    sequence.addNote (noteOf (60, 8.0, 2.0));
    roll.syncFromModel ();
    openStretch (120.0);
    roll.modals.fromField->setText ("0.5", true);
    paintOnce ();
    click (roll.settingsModals.stretch.stretchAndSetTempo);
    EXPECT_TRUE (stretches.empty ());
    EXPECT_EQ (roll.notices.toastText (), "Stretch needs two tempos above 1 BPM");
    EXPECT_FALSE (roll.menus.overlays.stretchToBpm) << "a rejected entry also closes";

    // Notes scale by the to tempo over the from tempo. Here that is 9999999 / 1, which would move
    // the note at beat 8 to beat 79,999,992.
    openStretch (1.0);
    roll.modals.toField->setText ("9999999", true);
    paintOnce ();
    click (roll.settingsModals.stretch.stretch);
    EXPECT_TRUE (stretches.empty ()) << "beat 8 ten million times over is past what a sketch keeps";
    EXPECT_EQ (roll.notices.toastText (), "That stretch would move notes past what a saved sketch keeps");

    openStretch (120.0);
    paintOnce ();
    // The centre of this rectangle is (3, 3), far from the centred frame, so the press lands on
    // the roll behind the modal.
    click ({1.0f, 1.0f, 4.0f, 4.0f});
    EXPECT_FALSE (roll.menus.overlays.stretchToBpm) << "a press outside cancels";
    EXPECT_TRUE (stretches.empty ());
}

// The refusal's bound is what a sketch read back keeps, so a stretch just inside it survives a
// reload and one just past it is refused rather than lost; a note already past it, which no
// stretch loses, refuses nothing.
TEST_F (ModalFixture, StretchIsRefusedExactlyWhereAReloadWouldDropANote)
{
    // The recorded tempo goes in the from field and the performed tempo in the to field, so start
    // and length are multiplied by performed / recorded.
    struct Case
    {
        const char* name;
        double start, length, recorded, performed;
        bool refused;
    };
    // Start and length are judged separately, on the scaled values. 1000 x 1001 = 1,001,000 is
    // refused for its start, and 100 x 1001 = 100,100 for its length, while 100 x 1000 = 100,000
    // still passes. With equal tempos the factor is 1, so a note ending at 1,060,000 goes through;
    // at 100 / 120 the same note shrinks to a start of about 833,333 and a length of 50,000.
    const Case cases[] = {
        {"start reaches the kept million", 999.0, 1.0, 1.0, 1000.0, false},
        {"start just past it, end inside the timeline", 1000.0, 1.0, 1.0, 1001.0, true},
        {"length reaches the kept hundred thousand", 0.0, 100.0, 1.0, 1000.0, false},
        {"length just past it", 0.0, 100.0, 1.0, 1001.0, true},
        {"an end past the timeline, kept by a reload", 1000000.0, 60000.0, 120.0, 120.0, false},
        {"brought back within reach", 1000000.0, 60000.0, 120.0, 100.0, false},
    };
    for (const auto& c : cases)
    {
        sequence.setNotes ({noteOf (60, c.start, c.length)});
        roll.syncFromModel ();
        stretches.clear ();
        // Clears the toast of the previous case. Without this, a refusal message left over from
        // the case before would be taken for a refusal of this one.
        roll.notices.showToast ({}, 0);
        openStretch (c.recorded);
        roll.modals.toField->setText (juce::String (c.performed, 2), true);
        paintOnce ();
        click (roll.settingsModals.stretch.stretch);
        // Checked together with the toast: a refusal must both withhold the action and say why,
        // and an accepted stretch must not show the message.
        EXPECT_EQ (stretches.empty (), c.refused) << c.name;
        EXPECT_EQ (roll.notices.toastText () == "That stretch would move notes past what a saved sketch keeps",
                   c.refused)
            << c.name;
    }
}

TEST_F (ModalFixture, PlaybackSettingsShowTheValuesAndApplyStoresThem)
{
    // Starts at a value that is not entered in this test, so a callback that did not run can be
    // told from one that delivered a number.
    double storedCount = -1.0;
    double storedBar = -1.0;
    roll.settingsModals.outside.loopCountChanged = [&storedCount] (double n) { storedCount = n; };
    roll.settingsModals.outside.startBarChanged = [&storedBar] (double b) { storedBar = b; };
    // Zero stands for endless looping, which the count field shows as a symbol instead of a digit.
    roll.settingsModals.playback.loopCount = 0;
    // Sampled before the modal opens, at a point left of the centred panel, as the reference for
    // the dimming check in the loop.
    const auto before = paintOnce ().getPixelAt (5, 300);
    roll.modals.showLoopNumberEntry ();
    EXPECT_EQ (roll.modals.startBarField->getText (), "1.00");
    EXPECT_EQ (roll.modals.loopCountField->getText (), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")));
    for (const int percent : {100, 200})
    {
        const test::UiScale scale (percent);
        const auto image = paintOnce ();
        savePng (image, "playback-settings-" + juce::String (percent));
        const float s = (float) percent / 100.0f;
        const auto frame = roll.settingsModals.playback.frame;
        // At 100 percent the panel is 400 px wide and at 200 percent 800 px, both below the 1160
        // px limit that leaves 20 px on either side of a 1200 px roll.
        EXPECT_EQ (frame.getWidth (), juce::jmin (1160.0f, 400.0f * s));
        EXPECT_EQ (frame.getHeight (), 268.0f * s);
        EXPECT_LT (image.getPixelAt (5, 300).getBrightness (), before.getBrightness () + 1.0e-6f)
            << "the roll is dimmed";
        EXPECT_NE (image.getPixelAt ((int) frame.getCentreX (), (int) frame.getY () + 2), image.getPixelAt (5, 300));
    }
    // The last layout was painted at 200 percent. Painting again once the scale object has left
    // its scope refreshes the rectangles that the click on the apply button relies on.
    paintOnce ();
    roll.modals.startBarField->setText ("1.25", true);
    roll.modals.loopCountField->setText ("3", true);
    click (roll.settingsModals.playback.apply);
    EXPECT_EQ (roll.tick.playbackStartBar, 1.25);
    EXPECT_EQ (storedBar, 1.25);
    EXPECT_EQ (storedCount, 3) << "APPLY reaches the processor at once";
    EXPECT_EQ (roll.modals.startBarField, nullptr);
    // Reopening builds the fields from the stored values, so this checks that the applied count
    // was kept and not merely passed to the callback.
    roll.modals.showLoopNumberEntry ();
    EXPECT_EQ (roll.modals.loopCountField->getText (), "3");
    paintOnce ();
    roll.modals.loopCountField->setText ("2.5", true);
    click (roll.settingsModals.playback.apply);
    EXPECT_EQ (storedCount, 2.5);
    roll.modals.showLoopNumberEntry ();
    EXPECT_EQ (roll.modals.loopCountField->getText (), "2.50") << "a fraction stays, shown with two decimals";
}

// A start bar and a loop count are taken as typed, however large: no cap of the roll's own.
TEST_F (ModalFixture, PlaybackSettingsTakeALargeStartBarAndLoopCountAsTyped)
{
    double storedCount = -1.0, storedBar = -1.0;
    roll.settingsModals.outside.loopCountChanged = [&storedCount] (double n) { storedCount = n; };
    roll.settingsModals.outside.startBarChanged = [&storedBar] (double b) { storedBar = b; };
    roll.modals.showLoopNumberEntry ();
    paintOnce ();
    roll.modals.startBarField->setText ("250000", true);
    roll.modals.loopCountField->setText ("2000000", true);
    click (roll.settingsModals.playback.apply);
    EXPECT_EQ (roll.tick.playbackStartBar, 250000.0);
    EXPECT_EQ (storedBar, 250000.0);
    EXPECT_EQ (roll.settingsModals.playback.loopCount, 2000000.0);
    EXPECT_EQ (storedCount, 2000000.0);
    // The round trip back into text matters as much as the stored number: the start bar gets two
    // decimals, while a whole loop count is written in plain digits.
    roll.modals.showLoopNumberEntry ();
    EXPECT_EQ (roll.modals.startBarField->getText (), "250000.00");
    EXPECT_EQ (roll.modals.loopCountField->getText (), "2000000");
}

// The loop count field's text: endless, whole counts in their digits however large, fractions with
// two decimals.
TEST (LoopCountText, EndlessWholeCountsAndFractions)
{
    // The explicit UTF-8 pointer is needed because a JUCE string built from a plain char pointer
    // expects ASCII.
    const juce::String endless (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));
    // The large counts guard the formatting against integer conversion: 9999999999 does not fit in
    // 32 bits and 1.0e20 does not fit in 64, yet both must come out digit for digit. Negative
    // counts read as endless, just like zero.
    const std::pair<double, juce::String> cases[] = {
        {0.0, endless},
        {-1.0, endless},
        {3.0, "3"},
        {2.5, "2.50"},
        {1.0e9, "1000000000"},
        {9999999999.0, "9999999999"},
        {1.0e20, "100000000000000000000"},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ (loopCountText (count), text) << count;
}

// On a roll lower than the panel, the wheel moves the Playback Settings panel, never past its ends.
TEST_F (ModalFixture, TheWheelScrollsPlaybackSettingsOnALowRoll)
{
    // The panel is 268 px high, so a 200 px roll cannot show it whole and scrolling comes into
    // play.
    roll.setBounds (0, 0, 1200, 200);
    roll.modals.showLoopNumberEntry ();
    paintOnce ();
    // Kept as a reference so that the checks below see the frame as the latest paint placed it.
    const auto& frame = roll.settingsModals.playback.frame;
    ASSERT_EQ (frame.getY (), 10.0f) << "a panel taller than the roll starts at its top";
    // Sends one wheel event over the panel and repaints, since the frame and the fields are read
    // after the new offset has been laid out.
    const auto wheel = [this] (float dy)
    {
        juce::MouseWheelDetails w{0.0f, dy, false, false, false};
        roll.mouseWheelMove (pointer.event ({600.0f, 100.0f}, {}, false), w);
        paintOnce ();
    };
    // Half a notch is 0.5 x 60 = 30 px, which takes the top from 10 to -20.
    wheel (-0.5f);
    EXPECT_EQ (frame.getY (), 10.0f - 30.0f) << "60 px for a whole notch";
    // Five notches ask for 300 px more, but the travel ends at the panel height plus 10 px of
    // margin at both ends, less the roll: 268 + 20 - 200 = 88. The top therefore stops at 10 - 88
    // = -78.
    wheel (-5.0f);
    EXPECT_EQ (frame.getY (), 10.0f - (268.0f + 20.0f - 200.0f)) << "no further than its bottom";
    // The offsets of the rows above the count box add up to 170, plus 1 px inside its border, so
    // the field is expected at -78 + 171 = 93. The field is a child component and has to be moved
    // along with the painted panel.
    EXPECT_EQ (roll.modals.loopCountField->getY (),
               juce::roundToInt (frame.getY () + (20.0f + 22.0f + 14.0f + 65.0f + 14.0f + 35.0f) + 1.0f))
        << "the field moves with its box";
    wheel (5.0f);
    EXPECT_EQ (frame.getY (), 10.0f) << "no further than its top";
}

// Two tempos of at least 1 BPM go to the stretch action, however far apart, while the notes stay
// inside the timeline.
TEST_F (ModalFixture, StretchHandsAnyTwoTemposOfOneBpmOrMoreToTheAction)
{
    // A hundred thousand times over, this note still starts and lasts within what a reload keeps.
    sequence.addNote (noteOf (60, 8.0, 0.5));
    roll.syncFromModel ();
    openStretch (1.0);
    // A factor of 100,000 turns the start of 8 into 800,000 and the length of 0.5 into 50,000,
    // below the limits of a million and a hundred thousand.
    roll.modals.toField->setText ("100000", true);
    paintOnce ();
    click (roll.settingsModals.stretch.stretch);
    ASSERT_EQ (stretches.size (), 1u);
    EXPECT_EQ (stretches[0], std::make_tuple (1.0, 100000.0, false));
    EXPECT_FALSE (roll.menus.overlays.stretchToBpm);
}

TEST (ShortcutRegistryQueries, KeysWithAlternativesAndModifierConflicts)
{
    // A registry of its own, so the modifier changes below do not reach the shared instance the
    // roll uses.
    ShortcutRegistry registry;
    // Key and alternative are joined by a slash. The help key is itself a slash, hence two of them
    // before the question mark; an action without an alternative shows its key alone, and an
    // unknown action number gives empty text.
    EXPECT_EQ (registry.bindingKeyTextWithAlt (ShortcutAction::toggleHelp), "//?");
    EXPECT_EQ (registry.bindingKeyTextWithAlt (ShortcutAction::toolPencil), "V/M");
    EXPECT_EQ (registry.bindingKeyTextWithAlt (ShortcutAction::toolSelect), "E/H");
    EXPECT_EQ (registry.bindingKeyTextWithAlt (ShortcutAction::quickJoin), "J");
    EXPECT_EQ (registry.bindingKeyTextWithAlt (99), "");
    EXPECT_FALSE (registry.hasKey (ShortcutAction::toolPerform));
    EXPECT_EQ (registry.alternativeKeyText (ShortcutAction::toolPencil), "M");
    EXPECT_FALSE (registry.anyModifierConflict ());
    // Gives action 1 the modifier that action 0 already has. The conflict query for action 0 then
    // answers with the name of the other action, and goes back to empty once action 1 moves to a
    // free modifier.
    registry.setModifier (1, 0);
    EXPECT_TRUE (registry.anyModifierConflict ());
    EXPECT_EQ (registry.conflictingModifierName (0), "Add Pitch Points");
    EXPECT_FALSE (registry.isDefaultModifier (1));
    registry.setModifier (1, 2);
    EXPECT_FALSE (registry.anyModifierConflict ());
    EXPECT_EQ (registry.conflictingModifierName (0), "");
    registry.setModifier (0, 3);
    EXPECT_TRUE (registry.isModifierHeld (0, juce::ModifierKeys::ctrlModifier)) << "raw Ctrl answers from Ctrl";
    EXPECT_FALSE (registry.isModifierHeld (0, juce::ModifierKeys::altModifier));
    EXPECT_EQ (shortcutDisplayOrder ().size (), 23u);
    // Display order differs from action numbering: position 14 of the list holds action 22, so a
    // list position must not be used as an action number.
    EXPECT_EQ (shortcutDisplayOrder ()[14], 22);
}

TEST_F (ModalFixture, TheShortcutListsScrollBarIsAWideTrackOrNothing)
{
    roll.panels.shortcutsOverlayOpen = true;
    paintOnce ();
    const auto& painted = roll.painter.painted;
    // The bar has a size to check only when the unfiltered list overflows. The search below
    // shortens the list until it fits, where both rectangles must be empty so that no press can
    // hit them.
    if (painted.shortcutScrollMax > 0.0f)
    {
        EXPECT_EQ (painted.shortcutScrollTrack.getWidth (), 8.0f);
        EXPECT_GE (painted.shortcutScrollThumb.getHeight (), 28.0f);
    }
    roll.panels.shortcutSearchText = "zoom";
    paintOnce ();
    EXPECT_TRUE (painted.shortcutScrollTrack.isEmpty ()) << "a list that fits has no bar to hit";
    EXPECT_TRUE (painted.shortcutScrollThumb.isEmpty ());
}

// A scroll kept from a shorter view (the window grew since) shows the list as scrolled to its end:
// the last rows sit at the bottom and the thumb at the track's end, with no empty gap under them.
TEST_F (ModalFixture, AScrollPastTheListsEndShowsItsEnd)
{
    roll.setSize (roll.getWidth (), 480); // short enough for both lists to overflow
    // The read-only listing and the key list of the editor share one scroll value and one set of
    // painted bar rectangles, so both go through the same steps.
    for (const bool customize : {false, true})
    {
        SCOPED_TRACE (customize ? "the editor's key list" : "the listing");
        roll.panels.shortcutsOverlayOpen = true;
        roll.panels.shortcutEditorOpen = customize;
        roll.panels.shortcutCustomizeTab = 0;
        roll.panels.shortcutListScroll = 0.0f;
        paintOnce ();
        const auto& painted = roll.painter.painted;
        ASSERT_GT (painted.shortcutScrollMax, 0.0f) << "the list overflows a 480 px roll";
        // The largest useful scroll is known only after a paint has measured the list, which is
        // why the first paint is made at offset zero.
        roll.panels.shortcutListScroll = painted.shortcutScrollMax;
        const auto atEnd = paintOnce ();
        // Copied, not referenced, because the next paint overwrites the painted state it is
        // compared with.
        const auto thumb = painted.shortcutScrollThumb;
        roll.panels.shortcutListScroll = painted.shortcutScrollMax + 5000.0f;
        const auto past = paintOnce ();
        EXPECT_EQ (painted.shortcutScrollThumb, thumb);
        // The list's band, the height of the bar's track.
        const auto band = painted.shortcutScrollTrack.getSmallestIntegerContainer ();
        // Compares whole pixel rows across the roll's width and counts the differences, so a
        // mismatch is reported as one number and not as a failure per pixel.
        int differing = 0;
        for (int y = band.getY (); y < band.getBottom (); ++y)
            for (int x = 0; x < atEnd.getWidth (); ++x)
                differing += atEnd.getPixelAt (x, y) != past.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}

TEST_F (ModalFixture, TheModifiersTabLeavesNoScrollBarOfTheKeysListBehind)
{
    auto& registry = ShortcutRegistry::instance ();
    // The binding is changed in the shared registry, which other tests use too, so the old
    // modifier is remembered here and written back at the end.
    const int before = registry.modifierBinding (1).modifier;
    roll.panels.shortcutsOverlayOpen = roll.panels.shortcutEditorOpen = true;
    roll.panels.shortcutCustomizeTab = 0;
    paintOnce ();
    const auto& painted = roll.painter.painted;
    // A copy of where the thumb was on the keys tab. It is used after the tab switch to aim at the
    // place where a stale bar would still react.
    const auto thumb = painted.shortcutScrollThumb;
    ASSERT_FALSE (thumb.isEmpty ()) << "23 key rows overflow a 700 px roll";

    // Done with two modifier actions on the same key sends the user to the Modifiers tab.
    registry.setModifierBinding (1, registry.modifierBinding (0).modifier);
    click (painted.shortcutDoneRect);
    ASSERT_EQ (roll.panels.shortcutCustomizeTab, 1);
    paintOnce ();
    EXPECT_TRUE (painted.shortcutScrollTrack.isEmpty ());
    EXPECT_TRUE (painted.shortcutScrollThumb.isEmpty ());

    // Both ways to scroll are tried at the old position of the thumb: first a full notch of the
    // wheel, then a drag 200 px down. Either would move the shared scroll value if rectangles of
    // the keys list were still live.
    juce::MouseWheelDetails w{};
    w.deltaY = -1.0f;
    roll.mouseWheelMove (pointer.event (thumb.getCentre (), {}, false), w);
    pointer.press (thumb.getCentre ());
    pointer.dragTo (thumb.getCentre ().translated (0.0f, 200.0f));
    pointer.release (thumb.getCentre ().translated (0.0f, 200.0f));
    EXPECT_EQ (roll.panels.shortcutListScroll, 0.0f) << "the unscrolled Modifiers view has nothing to scroll";
    registry.setModifierBinding (1, before);
}

TEST_F (ModalFixture, ExpressionDefaultsSlidersSetExactEndsInManualModeOnly)
{
    auto& d = roll.design.expressionDefaults;
    roll.menus.overlays.mpeDefaults = true;
    // Mode 0 is Auto and mode 1 is Manual; the button clicked further down switches from one to
    // the other.
    d.mode = 0;
    d.lastPressure = 0.3;
    paintOnce ();
    const auto& r = roll.settingsModals.expressionDefaults;
    ASSERT_FALSE (r.frame.isEmpty ());
    EXPECT_GE (r.frame.getWidth (), 340.0f);
    // A strip 2 px wide near the left end of the pressure slider. In Manual mode a click there
    // would set a value close to 0, so the unchanged 1.0 shows that the click was ignored.
    click ({r.sliders[0].getX () + 1.0f, r.sliders[0].getY (), 2.0f, r.sliders[0].getHeight ()});
    EXPECT_EQ (d.manualPressure, 1.0) << "Auto mode's sliders only show the inherited values";
    EXPECT_TRUE (roll.menus.overlays.mpeDefaults);
    click (r.modeManual);
    EXPECT_EQ (d.mode, 1);
    paintOnce ();
    const auto track = r.sliders[1];
    // Pressing on the very edge of the track must give exactly 0, not merely something near it;
    // the drag 40 px past the right edge tests the other end in the same way.
    pointer.press ({track.getX (), track.getCentreY ()});
    pointer.release ({track.getX (), track.getCentreY ()});
    EXPECT_EQ (d.manualSlide, 0.0);
    pointer.press ({track.getRight () - 1.0f, track.getCentreY ()});
    pointer.dragTo ({track.getRight () + 40.0f, track.getCentreY ()});
    pointer.release ({track.getRight () + 40.0f, track.getCentreY ()});
    EXPECT_EQ (d.manualSlide, 1.0) << "dragged past the end, the value stays at 100 %";
    savePng (paintOnce (), "expression-defaults");
    click (r.closeBox);
    EXPECT_FALSE (roll.menus.overlays.mpeDefaults);

    // The roll is now narrower than the 340 px or more the panel took before, so centring would
    // push its left edge out of view.
    roll.setBounds (0, 0, 200, 150);
    roll.menus.overlays.mpeDefaults = true;
    paintOnce ();
    EXPECT_EQ (r.frame.getX (), 4.0f) << "a narrow roll keeps the panel 4 px in";
    EXPECT_EQ (r.frame.getY (), 4.0f);
}

// The Amount slider shakes the view that follows playback, and at Off it stands still. The slider
// once set a value of the modal's own that the camera never read.
TEST_F (ModalFixture, TheShakeAmountShakesTheFollowingViewAndOffStopsIt)
{
    auto& settings = AppSettings::instance ();
    auto& c = roll.settingsModals.camera;
    double clock = 10000.0;
    // Replaces the roll's clock with a local variable, so the test decides how much time passes
    // between paints. The lambda refers to that local, which is why the clock is reset before the
    // test returns.
    roll.tick.hiResClock = [&clock] { return clock; };
    struct Case
    {
        float at;
        bool shakes;
    };
    for (const auto& step : {Case{1.0f, true}, Case{0.0f, false}})
    {
        SCOPED_TRACE (step.at);
        roll.panels.cameraSettingsOpen = true;
        roll.rollView.isPlaying = false;
        paintOnce ();
        const auto track = c.shakeTrack;
        ASSERT_FALSE (track.isEmpty ());
        // Aims 3 px beyond either end of the track. The slider still takes such a press and clamps
        // it, so the setting lands on exactly 1 or 0.
        const juce::Point<float> at (step.at > 0.5f ? track.getRight () + 3.0f : track.getX () - 3.0f,
                                     track.getCentreY ());
        pointer.press (at);
        pointer.release ();
        EXPECT_FLOAT_EQ (settings.cameraShake, step.at);
        roll.panels.cameraSettingsOpen = false;

        // The shake shows only in a view that follows playback, so following and playing are both
        // switched on after the panel has been closed.
        roll.rollView.followMode = 1;
        roll.rollView.isPlaying = true;
        std::vector<float> rows;
        // Samples the vertical scroll at three moments. A movement between either neighbouring
        // pair counts, so one pair that happens to agree does not hide the shake.
        for (const double t : {10000.0, 10130.0, 10270.0})
        {
            clock = t;
            paintOnce ();
            rows.push_back (roll.getGeometry ().scrollY);
        }
        const bool moved = rows[0] != rows[1] || rows[1] != rows[2];
        EXPECT_EQ (moved, step.shakes);
        roll.rollView.followMode = 0;
    }
    roll.rollView.isPlaying = false;
    roll.tick.hiResClock = nullptr;
    settings.set (&AppSettings::cameraShake, 0.0f, false);
}

TEST_F (ModalFixture, CameraSettingsPaintTheirValuesAndTheSlidersFollowTheirTracks)
{
    auto& settings = AppSettings::instance ();
    auto& c = roll.settingsModals.camera;
    settings.set (&AppSettings::cameraFollowSmoothing, 0.5f);
    settings.set (&AppSettings::cameraShake, 0.0f, false);
    roll.panels.cameraSettingsOpen = true;
    for (const int percent : {100, 200})
    {
        const test::UiScale scale (percent);
        savePng (paintOnce (), "camera-settings-" + juce::String (percent));
        const float s = (float) percent / 100.0f;
        // The wanted width is 380 px times the scale, limited to the roll less 32 px of scaled
        // margin but not under 240. At 200 percent that is min(max(1200 - 64, 240), 760) = 760.
        EXPECT_NEAR (c.frame.getWidth (), juce::jmin (juce::jmax (1200.0f - 32.0f * s, 240.0f), 380.0f * s), 1e-3f);
        if (percent == 100)
        {
            EXPECT_NEAR (c.frame.getHeight (), 298.0f, 1e-3f);
        }
    }
    paintOnce ();
    const auto track = c.smoothnessTrack;
    ASSERT_FALSE (track.isEmpty ());
    pointer.press ({track.getX () - 3.0f, track.getCentreY ()});
    EXPECT_FLOAT_EQ (settings.cameraFollowSmoothing, 0.0f);
    const auto file = settings.getSettingsFile ();
    // Deleted while the button is still down, so a save during the six drag steps would show up as
    // the file coming back. It must reappear at the release only.
    file.deleteFile ();
    pointer.dragAlong ({track.getRight () + 40.0f, track.getCentreY () + 30.0f}, 6);
    EXPECT_FLOAT_EQ (settings.cameraFollowSmoothing, 1.0f) << "past the end stops at 100 %";
    EXPECT_FALSE (file.exists ());
    pointer.release ();
    EXPECT_TRUE (file.existsAsFile ()) << "saved once, at the release";

    paintOnce ();
    pointer.press (c.shakeTrack.getRelativePoint (0.5f, 0.5f));
    pointer.release ();
    EXPECT_NEAR (settings.cameraShake, 0.5f, 0.02f);
    settings.set (&AppSettings::cameraShake, 0.0f, false);

    // The click toggles whatever the shared setting holds at the time, so the check is made
    // against this value and the value is then restored.
    const bool follow = settings.cameraRightClickFollow;
    paintOnce ();
    click (c.rightClickFollow);
    EXPECT_EQ (settings.cameraRightClickFollow, ! follow);
    settings.set (&AppSettings::cameraRightClickFollow, follow);
    settings.set (&AppSettings::cameraFollowSmoothing, 0.5f);

    paintOnce ();
    click ({2.0f, 2.0f, 2.0f, 2.0f});
    EXPECT_FALSE (roll.panels.cameraSettingsOpen) << "a press on the dimmed roll closes";
}

TEST_F (ModalFixture, TheHexFieldTakesNineHexCharactersWithOneHashAndClosesOnEnterOrEscape)
{
    auto& design = roll.design;
    design.showDesignHexEntry ({100, 100, 120, 24});
    ASSERT_NE (design.hexColourEntry, nullptr);
    // Kept to compare identity: a repeated request must leave the open field in place, along with
    // anything typed into it.
    auto* field = design.hexColourEntry.get ();
    design.showDesignHexEntry ({100, 100, 120, 24});
    EXPECT_EQ (design.hexColourEntry.get (), field) << "a second click makes no second field";
    struct Case
    {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"#12345678", "#12345678"},
        {"#123456789", "#12345678"}, // a tenth character
        {"#1G2g3h", "#123"},         // letters beyond F
        {"##12#34", "#1234"},        // a second hash sign
        {"12#ab", "12#ab"},          // one hash anywhere
        {"0x1F", "01F"},
        {" #aB ", "#aB"},
    };
    for (const auto& k : cases)
    {
        field->setText ({}, false);
        // Feeds the text one key at a time, with key code 0 and only the character set, so the
        // filter judges each character against what the field already holds.
        for (const auto c : juce::String (k.typed))
            field->keyPressed (juce::KeyPress (0, juce::ModifierKeys (), c));
        EXPECT_EQ (field->getText (), k.kept) << k.typed;
    }
    field->setText ("#12345678", false);
    // Selects the characters at 3 and 4, the digits 34, in a field that is already full. The
    // selected text must not count towards the nine characters, or the two pasted digits would be
    // refused; the pasted hash is dropped because one is already there.
    field->setHighlightedRegion ({3, 5});
    field->insertTextAtCaret ("#ab");
    EXPECT_EQ (field->getText (), "#12ab5678") << "a paste over a selection keeps one hash and nine characters";
    field->setText ("#12345", false);
    ASSERT_TRUE (field->onReturnKey != nullptr);
    field->onReturnKey ();
    EXPECT_EQ (design.hexColourEntry, nullptr) << "five digits apply nothing and close";
    // The entry has been released by now, so the old pointer serves only as an address to look up
    // among the children and must not be dereferenced.
    EXPECT_EQ (roll.getIndexOfChildComponent (field), -1);

    // Return has closed the first field, so a new one is opened to check that Escape closes it as
    // well.
    design.showDesignHexEntry ({100, 100, 120, 24});
    ASSERT_TRUE (design.hexColourEntry->onEscapeKey != nullptr);
    design.hexColourEntry->onEscapeKey ();
    EXPECT_EQ (design.hexColourEntry, nullptr);
}
