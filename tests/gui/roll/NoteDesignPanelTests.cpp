/*
 * Drives the note design card through the roll's mouse and key handlers and checks what reaches
 * the notes, the Brush settings, the saved designs and the roll's pitch range. Painting fills the
 * layout with the rectangles of the controls and the cases press inside those, so a frame has to
 * be painted between a change and the next press. A control that is not painted has an empty
 * rectangle. Colour picks show on the notes before Apply, so cases compare notes, undo push counts
 * and versions to tell a preview, a cancel and an undo step apart.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollEdgeControls.h"
#include "settings/AppSettings.h"
#include "settings/UiScale.h"
#include "tests/appearance/AppearanceTestSupport.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Snapshots.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Sets only pitch, start and a length of 2 and leaves the design fields at their defaults. The id
// that the cases use comes from addNote.
NoteData plainNote (int pitch, double start)
{
    NoteData n;
    n.nn = pitch;
    n.start = start;
    n.len = 2.0;
    return n;
}

// The card is opened on target, while other is merely selected with it. Checking both tells a
// write to the whole selection from a write to the target alone.
struct NoteDesignFixture : test::RollFixture
{
    test::TempHome home;
    // Both are references into the roll, so they show the state after the latest paint. A
    // rectangle that has to outlive another paint must be copied first.
    NoteDesignPanel& panel = roll.noteDesignPanel;
    NoteDesignLayout& layout = roll.noteDesignPanel.layout;
    int target = -1, other = -1;

    NoteDesignFixture ()
    {
        target = sequence.addNote (plainNote (62, 1.0));
        other = sequence.addNote (plainNote (65, 4.0));
        roll.syncFromModel ();
    }

    // Returns a copy of what the sequence holds, so values taken before a press stay unchanged for
    // comparison afterwards.
    NoteData note (int id)
    {
        NoteData n;
        EXPECT_TRUE (sequence.getNote (id, n));
        return n;
    }
    // Changes a note without the card. The edit is closed in its own scope before the roll is
    // synced, so that the sync sees the published notes. The id has to exist, as the found note is
    // dereferenced at once.
    void editNote (int id, const std::function<void (NoteData&)>& change)
    {
        {
            NoteSequence::ScopedEdit edit (sequence);
            change (*edit.findNoteForEdit (id));
            edit.publish ();
        }
        roll.syncFromModel ();
    }
    // Gives one point as both the current and the press position, with a click count of 1 and no
    // drag flag. In a drag the press position therefore moves along too, and the roll has to
    // remember from mouseDown where the drag began.
    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods)
    {
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &roll, &roll, juce::Time::getCurrentTime (), at, juce::Time::getCurrentTime (),
                                 1, false);
    }
    // A real press and release through the roll's handlers, then a fresh frame.
    void click (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        roll.mouseDown (event (at, mods));
        roll.mouseUp (event (at, mods));
        paintOnce ();
    }
    void click (juce::Rectangle<float> r, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // The assertion leaves only this helper, so an empty rectangle is reported and sends no
        // press, but the calling case runs on.
        ASSERT_FALSE (r.isEmpty ());
        click (r.getCentre (), mods);
    }
    // Scrolls the content until what get returns lies wholly inside the viewport; returns it.
    juce::Rectangle<float> reveal (const std::function<juce::Rectangle<float> ()>& get)
    {
        // Cells move with the scroll, so a frame is painted at each step of 8 px before asking
        // again. The check against the limit comes after the look: with a limit of 20 it tries 0,
        // 8, 16 and 24, and the last is painted at the clamped 20, so the very end is covered. The
        // function passed in has to cope with lists that are still empty.
        for (float scroll = 0.0f;; scroll += 8.0f)
        {
            panel.design.designScroll = scroll;
            paintOnce ();
            const auto r = get ();
            if (! r.isEmpty () && layout.contentViewport.contains (r))
                return r;
            if (scroll > layout.scrollLimit)
                break;
        }
        // The failure is recorded and an empty rectangle returned, which click then refuses
        // instead of pressing at a made-up place.
        ADD_FAILURE () << "not shown";
        return {};
    }
    // With custom true, a card that opens on the default design is taken off it by a press on that
    // row. This press can write to the notes, so cases that count undo steps read the counter
    // after this call.
    void openOnTarget (bool custom = true)
    {
        roll.rollView.selectedNoteIds = {target, other};
        roll.noteDesignPanel.openForNote (target);
        paintOnce ();
        if (custom && panel.design.designUseDefault)
            click (layout.useDefaultRow); // leave the default design
    }
};
} // namespace

// The note has no colours of its own but still carries stops from an earlier design. The card must
// show what the note looks like, the skin's note colour with a darker second one, and not those
// stops. The three skins differ in whether the theme has a gradient that could slip in.
TEST_F (NoteDesignFixture, ChangeDesignOnAThemeNoteOpensOnTheSkinColourAndApplyGivesItThoseColours)
{
    auto& theme = Theme::get ();
    const test::ThemeGuard keptTheme; // the cases write the Custom skin's note colours and stops
    struct Case
    {
        const char* name;
        int skin;
        std::vector<ColourStop> customStops;
        bool customGradient;
    };
    const std::vector<Case> cases{
        {"a built-in skin", 0, {}, true},
        {"three theme stops",
         Theme::customSkinIndex (),
         {{0.0f, 0xff203040}, {0.5f, 0xffc04080}, {1.0f, 0xff80c0ff}},
         true},
        {"no theme gradient", Theme::customSkinIndex (), {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Stops and the gradient switch belong to the Custom skin, so a case with a built-in skin
        // leaves them alone.
        if (c.skin == Theme::customSkinIndex ())
        {
            theme.setCustomNoteStops (c.customStops);
            theme.setCustomNoteGradient (c.customGradient);
        }
        theme.setSkinIndex (c.skin);
        editNote (target,
                  [] (NoteData& n)
                  {
                      n.hasCustomColours = n.desDef = false;
                      n.colStops = {{0.0f, 0xff112233}, {0.5f, 0xffaa0000}, {1.0f, 0xff112233}};
                  });
        roll.rollView.selectedNoteIds = {target};
        roll.menus.handleNoteMenuResult (7, target); // Change Design
        ASSERT_TRUE (panel.open);
        const juce::Colour skin (theme.currentSkin ().noteDefault);
        // Divides a channel by 1.3 in whole numbers and drops the fraction: 130 gives 100 and 34
        // gives 26. Alpha is passed on unchanged.
        const auto darker = [] (juce::uint8 v) { return (juce::uint8) (v * 10 / 13); };
        const juce::Colour twin (darker (skin.getRed ()), darker (skin.getGreen ()), darker (skin.getBlue ()),
                                 skin.getAlpha ());
        EXPECT_EQ (panel.design.designColourA, skin.getARGB ());
        EXPECT_EQ (panel.design.designColourB, twin.getARGB ());
        EXPECT_FALSE (panel.design.designGradient) << "a note of the default design has no gradient of its own";
        EXPECT_TRUE (panel.design.designMiddleStops.empty ()) << "stops left on it are not its design";
        EXPECT_EQ (panel.design.designUseDefault, note (target).desDef);

        paintOnce ();
        // Nothing was edited in the card, yet Apply still turns the look borrowed from the skin
        // into colours stored on the note.
        click (layout.applyButton);
        EXPECT_FALSE (panel.open);
        const auto applied = note (target);
        EXPECT_TRUE (applied.hasCustomColours) << "Apply gives the note its own colours";
        EXPECT_EQ (applied.colA, skin.getARGB ());
    }
}

TEST_F (NoteDesignFixture, OpeningFillsTheWorkingDesignFromTheNote)
{
    editNote (target,
              [] (NoteData& n)
              {
                  n.hasCustomColours = true;
                  // Equal ends, so only the stop in the middle can tell this note from a solid
                  // one.
                  n.colA = n.colB = 0xff112233;
                  n.colStops = {{0.0f, 0xff112233}, {0.4f, 0xffaa0000}, {1.0f, 0xff112233}};
                  n.desDef = false;
              });
    roll.noteDesignPanel.openForNote (target);
    EXPECT_TRUE (panel.design.designGradient) << "three stops make a gradient even with equal ends";
    // The stops at 0 and 1 are held as colours A and B, so only the one at 0.4 belongs in the
    // middle list.
    ASSERT_EQ (panel.design.designMiddleStops.size (), 1u);
    EXPECT_EQ (panel.design.designMiddleStops[0].colour, 0xffaa0000u);
    EXPECT_FALSE (panel.design.designUseDefault);
    roll.closeNoteDesignPanel ();

    // Stops left on a note that went back to the theme's colours are not its design.
    editNote (target, [] (NoteData& n) { n.hasCustomColours = false; });
    roll.noteDesignPanel.openForNote (target);
    EXPECT_EQ (panel.design.designColourA, Theme::get ().currentSkin ().noteDefault);
    for (const auto& stop : panel.design.designMiddleStops)
        EXPECT_NE (stop.colour, 0xffaa0000u);
    roll.closeNoteDesignPanel ();
    editNote (target, [] (NoteData& n) { n.hasCustomColours = true; });
    roll.noteDesignPanel.openForNote (target);

    // The tabs are 0 for Colour and 1 for Shape. The value is written directly, and the next paint
    // has to bring it back into range before it lays out the controls.
    panel.design.designTab = 2;
    paintOnce ();
    EXPECT_EQ (panel.design.designTab, 0) << "an unknown tab shows as Colour";
    EXPECT_FALSE (layout.svSquare.isEmpty ());
    EXPECT_TRUE (layout.thicknessTrack.isEmpty ()) << "Shape controls are not painted, so cannot be hit";
}

TEST_F (NoteDesignFixture, SnapshotsOfBothTabsAtTwoScales)
{
    for (int percent : {100, 200})
    {
        const test::UiScale scale (percent);
        // The roll grows with the scale, 2400 by 1600 at 200 %, so the card has the same relative
        // room in both runs.
        roll.setBounds (0, 0, 1200 * percent / 100, 800 * percent / 100);
        openOnTarget ();
        for (int tab : {0, 1})
        {
            panel.design.designTab = tab;
            // The paint also rebuilds the layout, so the rectangles sampled below belong to this
            // tab and this scale.
            const auto image = paintOnce ();
            test::writePng (image,
                            "note-design-" + juce::String (tab == 0 ? "colour-" : "shape-") + juce::String (percent));
            const float s = (float) percent / 100.0f;
            // The card is 420 wide at 100 % and 840 at 200 %.
            EXPECT_FLOAT_EQ (layout.card.getWidth (), 420.0f * s);
            // The card's fill just inside its left edge, below the header.
            const auto fill =
                image.getPixelAt ((int) (layout.card.getX () + 8.0f * s), (int) (layout.card.getY () + 40.0f * s));
            EXPECT_LT (fill.getBrightness (), 0.15f) << fill.toDisplayString (true);
            // The Apply pill in the accent, Cancel not.
            const auto apply =
                image.getPixelAt ((int) layout.applyButton.getX () + 6, (int) layout.applyButton.getCentreY ());
            const auto cancel =
                image.getPixelAt ((int) layout.cancelButton.getX () + 6, (int) layout.cancelButton.getCentreY ());
            EXPECT_GT (apply.getBrightness (), cancel.getBrightness () + 0.2f);
            EXPECT_FALSE ((tab == 0 ? layout.svSquare : layout.thicknessTrack).isEmpty ());
        }
        roll.closeNoteDesignPanel ();
    }
}

TEST_F (NoteDesignFixture, PicksPreviewOnTheNotesCancelRevertsApplyIsOneUndoStep)
{
    openOnTarget ();
    const auto before = note (target), beforeOther = note (other);
    const auto square = layout.svSquare;
    // Saturation grows to the right and brightness falls downwards, so a press 80 % across and 10
    // % down picks 0.8 and 1 - 0.1 = 0.9.
    const auto at = square.getTopLeft () + juce::Point<float> (0.8f * square.getWidth (), 0.1f * square.getHeight ());
    click (at);
    EXPECT_NEAR (panel.design.designSaturation, 0.8f, 0.02f);
    EXPECT_NEAR (panel.design.designBrightness, 0.9f, 0.02f);
    const auto picked = panel.design.designColourA;
    EXPECT_EQ (note (target).colA, picked) << "previewed on the target";
    // The second note is checked as well because the preview covers the selection, not just the
    // note the card was opened on.
    EXPECT_EQ (note (other).colA, picked) << "and on the selected notes";

    click (layout.cancelButton);
    EXPECT_FALSE (panel.open);
    EXPECT_EQ (note (target).colA, before.colA) << "Cancel puts the designs back";
    EXPECT_EQ (note (other).hasCustomColours, beforeOther.hasCustomColours);

    openOnTarget ();
    click (layout.fillSolid); // a theme note opens as the theme's gradient
    click (layout.quickSwatches[1]);
    EXPECT_EQ (panel.design.designColourA, 0xff60a5fau);
    // Read after the swatch has been previewed, so the one step counted is Apply's own. That step
    // has to start from the notes as they were before the preview, or undo would only lead back to
    // the previewed blue.
    const auto pushes = sequence.getUndoPushCount ();
    click (layout.applyButton);
    EXPECT_EQ (sequence.getUndoPushCount (), pushes + 1) << "Apply is one undo step";
    EXPECT_EQ (note (target).colA, 0xff60a5fau);
    EXPECT_EQ (note (target).colB, 0xff60a5fau) << "solid: colour A twice";
    EXPECT_EQ (note (other).colA, 0xff60a5fau);
    sequence.undo ();
    EXPECT_FALSE (note (target).colA == 0xff60a5fau) << "undo goes back past the preview";
}

// A preview of the design the notes already show writes nothing: no new version of the notes.
TEST_F (NoteDesignFixture, APreviewOfTheDesignTheNotesAlreadyShowWritesNothing)
{
    openOnTarget ();
    click (layout.fillSolid);
    click (layout.quickSwatches[1]);
    // Both notes must already match the card, or the preview below would have something to write
    // and the version would rightly change.
    ASSERT_EQ (note (target).colA, panel.design.designColourA);
    ASSERT_EQ (note (other).colA, panel.design.designColourA);
    const auto version = sequence.getVersion ();
    roll.previewNoteDesign ();
    EXPECT_EQ (sequence.getVersion (), version) << "the unchanged design was written again";
    click (layout.cancelButton);
}

TEST_F (NoteDesignFixture, AnUndoWhileThePreviewShowsIsNotUndoneAgainByCancel)
{
    openOnTarget ();
    click (layout.quickSwatches[1]);
    click (layout.applyButton);
    const auto applied = note (target).colA;
    ASSERT_EQ (applied, 0xff60a5fau);

    // A new preview, then Ctrl+Z takes the applied design away under it.
    openOnTarget ();
    click (layout.quickSwatches[2]);
    ASSERT_NE (note (target).colA, applied);
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    // This is the state Cancel has to leave. The card kept the designs from when it opened, which
    // are the applied ones, so writing them back would bring the undone 0xff60a5fa in again.
    const auto undone = note (target), undoneOther = note (other);
    EXPECT_NE (undone.colA, applied);

    click (layout.cancelButton);
    EXPECT_FALSE (panel.open);
    EXPECT_EQ (note (target).colA, undone.colA) << "Cancel leaves the undone notes as they are";
    EXPECT_EQ (note (target).hasCustomColours, undone.hasCustomColours);
    EXPECT_EQ (note (other).colA, undoneOther.colA);
}

TEST_F (NoteDesignFixture, BlueHighlightsItsSwatchAndItsTileAndGradientStopsEdit)
{
    openOnTarget ();
    click (layout.fillGradient);
    ASSERT_TRUE (panel.design.designGradient);
    click (layout.presetTiles[1]);
    EXPECT_EQ (panel.design.designColourA, 0xff60a5fau);
    EXPECT_EQ (panel.design.designColourB, 0xff1d4ed8u);
    const auto image = paintOnce ();
    const auto swatch = layout.quickSwatches[1];
    // The ring runs along the swatch's edge, so the pixel at its top middle is nearly white when
    // it is chosen. The same spot on the green swatch is checked to show that only the match is
    // ringed.
    EXPECT_GT (image.getPixelAt ((int) swatch.getCentreX (), (int) swatch.getY ()).getBrightness (), 0.9f)
        << "the Blue quick swatch is ringed";
    const auto green = layout.quickSwatches[0];
    EXPECT_LT (image.getPixelAt ((int) green.getCentreX (), (int) green.getY ()).getBrightness (), 0.8f);

    // The stop bar: a click adds a middle stop at the click, selected; a right-click removes it.
    ASSERT_FALSE (layout.stopBar.isEmpty ());
    const auto bar = layout.stopBar;
    // Tried while the bar has no middle stop, so any stop found afterwards could only come from
    // this press.
    click (juce::Point<float> (bar.getX () + 0.3f * bar.getWidth (), bar.getCentreY ()),
           juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (panel.design.designMiddleStops.empty ()) << "a right press away from the stops adds none";
    click (juce::Point<float> (bar.getX () + 0.5f * bar.getWidth (), bar.getCentreY ()));
    ASSERT_EQ (panel.design.designMiddleStops.size (), 1u);
    EXPECT_NEAR (panel.design.designMiddleStops[0].position, 0.5f, 0.01f);
    EXPECT_EQ (panel.design.designSelectedStop, 0);
    // Markers run from colour A through the middle stops to colour B. With one middle stop, marker
    // 0 is A, marker 1 is the stop with middle index 0, and marker 2 is B.
    ASSERT_EQ (layout.stopMarkers.size (), 3u);
    click (layout.stopMarkers[2]);
    EXPECT_TRUE (panel.design.designEditingEnd) << "the last marker edits colour B";
    // -1 means no middle stop is selected. Choosing an end has to clear it, so that the next pick
    // goes to the end colour and not to the stop added before.
    EXPECT_EQ (panel.design.designSelectedStop, -1);
    click (layout.stopMarkers[1].getCentre (), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (panel.design.designMiddleStops.empty ());
    click (layout.stopMarkers[0].getCentre (), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (layout.stopMarkers.size (), 2u) << "the end stops stay";
}

// The end marker is last in the list, so it gets the press where it covers the middle stop's
// marker. A right press there is used up by the end stop, which cannot be removed, and must not
// fall through to the stop beneath.
TEST_F (NoteDesignFixture, WhereStopMarkersOverlapTheLastOneTakesThePress)
{
    openOnTarget ();
    click (layout.fillGradient);
    const auto bar = layout.stopBar;
    ASSERT_FALSE (bar.isEmpty ());
    click (juce::Point<float> (bar.getRight () - 1.0f, bar.getCentreY ())); // a stop at 0.98
    ASSERT_EQ (panel.design.designMiddleStops.size (), 1u);
    ASSERT_EQ (layout.stopMarkers.size (), 3u);
    const auto end = layout.stopMarkers[2].getCentre ();
    // Without an overlap the presses below would reach one marker only and say nothing about which
    // of two wins.
    ASSERT_TRUE (layout.stopMarkers[1].contains (end)) << "the markers overlap";

    click (end, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (panel.design.designMiddleStops.size (), 1u) << "a right press on the end stop removes nothing";
    click (end);
    EXPECT_TRUE (panel.design.designEditingEnd) << "the end stop is edited";
    EXPECT_EQ (panel.design.designSelectedStop, -1);
}

// A middle stop of the fill follows the drag, held 0.01 inside its neighbours and off the ends,
// and the notes show it at once.
TEST_F (NoteDesignFixture, ADraggedFillStopStaysBetweenItsNeighboursAndPreviewsOnTheNotes)
{
    openOnTarget ();
    click (layout.fillGradient);
    const auto bar = layout.stopBar;
    ASSERT_FALSE (bar.isEmpty ());
    // Turns a fraction of the bar's length, 0 to 1, into a point at its middle height.
    const auto onBar = [&bar] (float f)
    { return juce::Point<float> (bar.getX () + f * bar.getWidth (), bar.getCentreY ()); };
    click (onBar (0.3f));
    click (onBar (0.6f));
    ASSERT_EQ (panel.design.designMiddleStops.size (), 2u);
    const auto first = panel.design.designMiddleStops[0].colour;
    // Where each drag must stop: 0.01 short of the other middle stop, or 0.01 off an end.
    enum Limit
    {
        lowEnd,
        highEnd,
        otherStop
    };
    // Marker counts the start stop as 0, so 1 and 2 are the two middle stops. To is where the
    // pointer ends up, beyond what the stop may reach.
    struct Case
    {
        int marker;
        float to;
        Limit limit;
    } const cases[] = {{1, 0.0f, lowEnd}, {1, 0.9f, otherStop}, {2, 1.0f, highEnd}, {1, 1.0f, otherStop}};
    const auto mods = juce::ModifierKeys::leftButtonModifier;
    // The cases build on one another. The stops begin near 0.3 and 0.6: the first goes to 0.01,
    // then up to 0.59 just short of its neighbour, the second goes to 0.99, and the first then
    // stops at 0.98.
    for (const auto& c : cases)
    {
        ASSERT_EQ (layout.stopMarkers.size (), 4u);
        // A reference, so after the drag it shows the moved stop. The neighbour's position is
        // copied before the drag, as the limit is measured from there.
        const auto& inner = panel.design.designMiddleStops;
        const float neighbour = inner[c.marker == 1 ? 1 : 0].position;
        const float expected = c.limit == lowEnd    ? 0.01f
                               : c.limit == highEnd ? 0.99f
                                                    : neighbour + (c.marker == 1 ? -0.01f : 0.01f);
        // Press, drag and release are sent separately because click would release where it pressed
        // and never call mouseDrag.
        roll.mouseDown (event (layout.stopMarkers[(size_t) c.marker].getCentre (), mods));
        roll.mouseDrag (event (onBar (c.to), mods));
        roll.mouseUp (event (onBar (c.to), mods));
        paintOnce ();
        ASSERT_EQ (inner.size (), 2u);
        EXPECT_NEAR (inner[(size_t) c.marker - 1].position, expected, 1.0e-4f) << c.marker << " to " << c.to;
        EXPECT_EQ (inner[0].colour, first) << "the stops keep their order";
        const auto shown = note (target).colStops;
        // The note holds the full gradient: two middle stops plus both ends. Its indices therefore
        // match the markers, one higher than in the card's middle list.
        ASSERT_EQ (shown.size (), 4u);
        EXPECT_NEAR (shown[(size_t) c.marker].position, expected, 1.0e-4f) << "previewed on the note";
    }
}

// An expression stop dragged past its neighbour is sorted into its new place and stays the one
// selected, on every note the panel edits.
TEST_F (NoteDesignFixture, AnExpressionStopDraggedPastItsNeighbourIsSortedAndStaysSelected)
{
    const std::vector<ColourStop> stops{
        {0.0f, 0xffff0000u}, {0.4f, 0xff00ff00u}, {0.7f, 0xff0000ffu}, {1.0f, 0xffffffffu}};
    // A preset index of -1 marks a custom gradient, so these stops belong to no preset.
    for (const int id : {target, other})
        editNote (id, [&stops] (NoteData& n) { n.exprCol = 3, n.exprGrad = -1, n.ExprGS = stops; });
    openOnTarget ();
    // The marker list can still be empty in a frame where the section is not laid out, so its size
    // is checked before it is indexed.
    const auto marker = reveal (
        [this] { return layout.exprStopMarkers.size () > 1 ? layout.exprStopMarkers[1] : juce::Rectangle<float> (); });
    const auto bar = layout.exprBar;
    ASSERT_FALSE (bar.isEmpty ());
    const auto mods = juce::ModifierKeys::leftButtonModifier;
    const juce::Point<float> to (bar.getX () + 0.9f * bar.getWidth (), bar.getCentreY ());
    roll.mouseDown (event (marker.getCentre (), mods));
    roll.mouseDrag (event (to, mods));
    roll.mouseUp (event (to, mods));
    // Green starts at 0.4 with index 1 and is dropped at 0.9, past blue at 0.7. The order becomes
    // red, blue, green, white, so the selection has to move on to index 2 to stay with green.
    EXPECT_EQ (panel.design.designSelectedExprStop, 2);
    for (const int id : {target, other})
    {
        const auto shown = note (id).ExprGS;
        ASSERT_EQ (shown.size (), 4u) << id;
        EXPECT_EQ (shown[1].colour, 0xff0000ffu) << id;
        EXPECT_EQ (shown[2].colour, 0xff00ff00u) << id;
        EXPECT_NEAR (shown[2].position, 0.9f, 0.01f) << id;
    }
}

TEST_F (NoteDesignFixture, SolidTurnsColourByExpressionOffForAllInOneUndoStep)
{
    // Set on the note the card is not opened on, so the press has to look at the whole selection
    // and not only at the target.
    editNote (other, [] (NoteData& n) { n.exprCol = 4, n.exprGrad = 2; });
    openOnTarget ();
    const auto pushes = sequence.getUndoPushCount ();
    click (layout.fillSolid);
    EXPECT_EQ (sequence.getUndoPushCount (), pushes + 1);
    EXPECT_EQ (note (other).exprCol, 0);
    EXPECT_EQ (note (other).exprGrad, 0);
    EXPECT_FALSE (panel.design.designGradient);
}

// One long session with the card open, where each step starts from what the one before left: a
// source, a preset gradient, removing and adding stops, a colour pick, the global pitch range and
// a saved gradient.
TEST_F (NoteDesignFixture, ColourByExpressionSections)
{
    openOnTarget ();
    click (layout.fillByExpression);
    EXPECT_EQ (note (target).exprCol, 1);
    EXPECT_EQ (note (other).exprCol, 1);
    ASSERT_FALSE (layout.exprSources[1].isEmpty ());
    // The button's place in the row is not the value stored: button 1 writes source 3.
    click (layout.exprSources[1]);
    EXPECT_EQ (note (target).exprCol, 3) << "Pitch";
    EXPECT_TRUE (layout.stopBar.isEmpty ()) << "no fill gradient bar while coloured by expression";

    ASSERT_GE (layout.presetGradientTiles.size (), 3u);
    click (reveal (
        [this] {
            return layout.presetGradientTiles.size () > 2 ? layout.presetGradientTiles[2] : juce::Rectangle<float> ();
        }));
    EXPECT_EQ (note (target).exprGrad, 2);
    // Choosing a preset copies its stops onto the notes as well as its index, so the other note
    // must have as many stops as the preset.
    const auto presetStops = roll.rollView.gradientPresets[2].stops;
    EXPECT_EQ (note (other).ExprGS.size (), presetStops.size ());
    const auto tile = reveal ([this] { return layout.presetGradientTiles[2]; });
    const auto image = paintOnce ();
    EXPECT_GT (image.getPixelAt ((int) tile.getCentreX (), (int) tile.getY ()).getBrightness (), 0.9f)
        << "chosen: ringed";

    // Removing stops stops at two.
    while (note (target).ExprGS.size () > 2)
    {
        // Counted before the press, because the removal is judged by the difference. The marker is
        // looked up again on each pass, since the list shrinks by one.
        const auto count = note (target).ExprGS.size ();
        click (reveal (
                   [this] {
                       return layout.exprStopMarkers.size () > 1 ? layout.exprStopMarkers[1]
                                                                 : juce::Rectangle<float> ();
                   })
                   .getCentre (),
               juce::ModifierKeys::rightButtonModifier);
        // An assertion, as a press that removed nothing would keep this loop running forever.
        ASSERT_EQ (note (target).ExprGS.size (), count - 1);
        EXPECT_EQ (note (target).exprGrad, -1) << "an edited preset is a custom gradient";
    }
    click (reveal ([this] { return layout.exprStopMarkers[0]; }).getCentre (), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (note (target).ExprGS.size (), 2u) << "two stops are kept";

    // A click on the bar adds a stop with the colour between its neighbours.
    const auto bar = reveal ([this] { return layout.exprBar; });
    click (juce::Point<float> (bar.getX () + 0.5f * bar.getWidth (), bar.getCentreY ()));
    // Two stops were kept and the new one lands between them, so it gets index 1 and is selected
    // for the pick that follows.
    ASSERT_EQ (note (target).ExprGS.size (), 3u);
    EXPECT_EQ (panel.design.designSelectedExprStop, 1);

    // A pick with an expression stop selected goes to that stop of every note, one undo step.
    const auto pushes = sequence.getUndoPushCount ();
    roll.mouseDown (event (layout.svSquare.getTopLeft () + juce::Point<float> (2.0f, 2.0f),
                           juce::ModifierKeys::leftButtonModifier));
    // The press and the drag pick two different colours, but the whole gesture up to the release
    // has to be a single step.
    roll.mouseDrag (event (layout.svSquare.getCentre (), juce::ModifierKeys::leftButtonModifier));
    roll.mouseUp (event (layout.svSquare.getCentre (), juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (sequence.getUndoPushCount (), pushes + 1);
    EXPECT_EQ (note (other).ExprGS[1].colour, panel.design.pickerColour ().getARGB ());

    // Global pitch mapping: the low handle across the note area drags without closing the card.
    click (reveal ([this] { return layout.pitchGlobal; }));
    ASSERT_TRUE (panel.design.designPitchGlobal);
    EXPECT_FALSE (reveal ([this] { return layout.rangeLow; }).isEmpty ());
    const auto& geometry = roll.getGeometry ();
    panel.design.designPitchLow = 60.0;
    // pitchToY gives the upper edge of a row and the guide runs through its middle, hence the half
    // row.
    const float lowY = geometry.pitchToY (60.0) + geometry.pixelsPerRow () * 0.5f;
    const float x = geometry.noteArea ().getX () + 20.0f;
    // 1 stands for the MIN handle and 0 for no handle.
    ASSERT_EQ (roll.hitPitchRangeHandle (x, lowY), 1);
    roll.mouseDown (event ({x, lowY}, juce::ModifierKeys::leftButtonModifier));
    roll.mouseDrag (event ({x, geometry.pitchToY (70.2) + 1.0f}, juce::ModifierKeys::leftButtonModifier));
    roll.mouseUp (event ({x, geometry.pitchToY (70.2) + 1.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (panel.open);
    // A drag leaves the bound on a whole pitch. The expected one is worked out from the drop
    // point: its pitch, shifted by half a row and rounded.
    EXPECT_DOUBLE_EQ (panel.design.designPitchLow,
                      std::round (geometry.yToPitch (geometry.pitchToY (70.2) + 1.0f) + 0.5));

    // Saved gradients: none yet, then one named after the count.
    EXPECT_TRUE (roll.design.savedExprGradients.empty ());
    click (reveal ([this] { return layout.saveGradientButton; }));
    EXPECT_TRUE (panel.design.designNamingGradient);
    click (reveal ([this] { return layout.saveGradientOk; }));
    ASSERT_EQ (roll.design.savedExprGradients.size (), 1u);
    EXPECT_EQ (roll.design.savedExprGradients[0].name, "Gradient 1");
    // The two stops that could not be removed and the one added on the bar.
    EXPECT_EQ (roll.design.savedExprGradients[0].stops.size (), 3u);

    // Outside the card (and off the handles) a press closes it.
    click (juce::Point<float> (5.0f, 5.0f));
    EXPECT_FALSE (panel.open);
}

// The Shape controls have no preview stage: each press is written to the notes as its own undo
// step, without Apply.
TEST_F (NoteDesignFixture, ShapeTabWritesTheNotesAtOnce)
{
    openOnTarget ();
    click (layout.tabs[1]);
    ASSERT_EQ (panel.design.designTab, 1);
    ASSERT_FALSE (layout.thicknessTrack.isEmpty ());
    const auto track = layout.thicknessTrack;
    const auto pushes = sequence.getUndoPushCount ();
    click (juce::Point<float> (track.getX () + 0.5f * track.getWidth (), track.getCentreY ()));
    EXPECT_EQ (sequence.getUndoPushCount (), pushes + 1);
    // Half way along the track does not give half the range. The 0.25 is 0.5 squared, so the width
    // is 0.02 + 0.495 = 0.515 on a range that ends at 2.
    EXPECT_NEAR (note (target).lineW, 0.02f + 1.98f * 0.25f, 0.01f);
    EXPECT_NEAR (note (other).lineW, note (target).lineW, 1e-6f);
    click (layout.thicknessGlobal);
    EXPECT_LT (note (target).lineW, 0.0f) << "back to the global width";

    // Width by expression keeps a source a note already has.
    editNote (other, [] (NoteData& n) { n.wSrc = 5; });
    paintOnce ();
    click (layout.widthByExpression);
    EXPECT_EQ (note (target).wSrc, 1) << "no source yet: velocity";
    EXPECT_EQ (note (other).wSrc, 5) << "a source of its own stays";
    // The third button stores source 4, so the list of buttons and the stored values do not run
    // alike. For the amounts below, button 2 does store 2.
    click (layout.widthSources[2]);
    EXPECT_EQ (note (target).wSrc, 4);
    click (layout.widthAmounts[2]);
    EXPECT_EQ (note (other).wRng, 2);
    click (layout.widthInvert);
    EXPECT_TRUE (note (target).wInv);
    // Fixed width is stored as source 0, the same value that counts as having no source when width
    // by expression is pressed again.
    click (layout.widthFixed);
    EXPECT_EQ (note (other).wSrc, 0);

    // A note without a source takes velocity, whatever the target follows.
    editNote (target, [] (NoteData& n) { n.wSrc = 6; });
    // The edit came from outside the card, so a frame is painted to lay the controls out for it
    // before the next press.
    paintOnce ();
    click (layout.widthByExpression);
    EXPECT_EQ (note (target).wSrc, 6);
    EXPECT_EQ (note (other).wSrc, 1) << "velocity, not the target's Pan";
}

TEST_F (NoteDesignFixture, TheLineThicknessReadsAsTheDesignPanelsThicknessSliderDoes)
{
    openOnTarget ();
    click (layout.tabs[1]);
    // The LINE THICKNESS row holds only its title and the width's text.
    auto headerRow = [this] (float width)
    {
        editNote (target, [width] (NoteData& n) { n.lineW = width; });
        paintOnce ();
        const auto hit = layout.thicknessHit;
        EXPECT_FALSE (hit.isEmpty ());
        return paintOnce ().getClippedImage (
            juce::Rectangle<float> (hit.getX (), hit.getY () - 26.0f, hit.getWidth (), 20.0f).toNearestInt ());
    };
    const auto shown = headerRow (0.057f);
    // Compares the painted text without reading it: 0.057 shows as 5.7%, 0.0561 rounds to 5.6% and
    // must look different, and 0.0567 rounds to 5.7% and must look the same.
    EXPECT_GT (test::differingPixels (headerRow (0.0561f), shown), 0) << "5.6% and 5.7% read apart";
    EXPECT_EQ (test::differingPixels (headerRow (0.0567f), shown), 0)
        << "a width below 0.1 is written with one decimal, rounded (5.7%), as the other slider shows it";
}

TEST_F (NoteDesignFixture, SaveAsDefaultShowsSavedAndScrollIsClamped)
{
    openOnTarget ();
    // Solid is chosen before the colour pair, so the pair's second colour must not end up in the
    // saved design.
    click (layout.fillSolid);
    click (layout.presetTiles[4]);
    click (layout.saveDefaultButton);
    const auto& d = roll.design.currentNoteDesign;
    EXPECT_TRUE (d.inUse);
    EXPECT_EQ (d.colA, 0xfff87171u);
    EXPECT_EQ (d.colB, 0xfff87171u) << "a solid design saves A twice";
    EXPECT_TRUE (designSavedRecently ());
    // The check takes the time as an argument, so the end of the Saved mark can be tested 1600 ms
    // ahead without waiting.
    EXPECT_FALSE (designSavedRecently (juce::Time::getMillisecondCounter () + 1600));
    EXPECT_EQ (roll.notices.toastText (), "Default design updated - notes you place from now on will use it");
    EXPECT_FALSE (roll.notices.isVisible ()) << "a short confirmation, not the centred card";

    // At a height of 420 the content no longer fits in the card, which gives it something to
    // scroll.
    roll.setBounds (0, 0, 1200, 420);
    paintOnce ();
    ASSERT_GT (layout.scrollLimit, 0.0f);
    // Far more than the content can move. The wheel may ask for any position, and after the next
    // paint the scroll stands at the limit.
    EXPECT_TRUE (roll.noteDesignPanel.wheel (layout.card.getCentre (), -100.0f));
    paintOnce ();
    EXPECT_FLOAT_EQ (panel.design.designScroll, layout.scrollLimit) << "no further than the content";
    // False means the card did not take the wheel, as the pointer is beside it.
    EXPECT_FALSE (roll.noteDesignPanel.wheel ({2.0f, 2.0f}, -1.0f)) << "not over the card";
}

// The saved default carries the note's expression gradient, and a note drawn while it is in use
// costs one undo step: the design's writing takes none of its own.
TEST_F (NoteDesignFixture, ANoteDrawnWithTheSavedDefaultIsOneUndoStepAndTakesItsExpressionGradient)
{
    const std::vector<ColourStop> stops{{0.0f, 0xff0000ffu}, {0.5f, 0xff00ff00u}, {1.0f, 0xffff0000u}};
    editNote (target,
              [&stops] (NoteData& n)
              {
                  n.exprCol = 4;
                  n.ExprGS = stops;
              });
    // False leaves the switch for the default design alone, so the design saved next is taken from
    // the card as it opened on the note.
    openOnTarget (false);
    click (layout.saveDefaultButton);
    ASSERT_TRUE (roll.design.currentNoteDesign.inUse);
    panel.close ();
    // With nothing selected and no source note, the default design is the only place the new
    // note's gradient can come from.
    roll.rollView.selectedNoteIds.clear ();
    paintOnce ();
    roll.design.setDesignSource (-1); // only the default design, no note's own

    const auto area = roll.getGeometry ().noteArea ();
    // Right of both notes, so the press draws a new note instead of taking hold of one.
    const juce::Point<float> empty (area.getX () + area.getWidth () * 0.8f, area.getCentreY ());
    const auto before = sequence.getUndoPushCount ();
    const int count = sequence.getNoteCount ();
    click (empty);
    ASSERT_EQ (sequence.getNoteCount (), count + 1) << "the Pencil drew a note";
    EXPECT_EQ (sequence.getUndoPushCount (), before + 1) << "one step for the note and its design";
    NoteData drawn;
    // The press returns no id, so the new note is found as the one that is neither of the
    // fixture's two.
    for (const auto& n : sequence.getNotesCopy ())
        if (n.id != target && n.id != other)
            drawn = n;
    EXPECT_TRUE (drawn.desDef);
    EXPECT_EQ (drawn.exprCol, 4);
    ASSERT_EQ (drawn.ExprGS.size (), stops.size ()) << "the design's expression gradient came with it";
    for (size_t i = 0; i < stops.size (); ++i)
        EXPECT_EQ (drawn.ExprGS[i].colour, stops[i].colour);
    // The design is written after the note is added. Had it taken a step of its own, this undo
    // would remove only the design and leave the note.
    sequence.undo ();
    EXPECT_EQ (sequence.getNoteCount (), count) << "one undo takes the note away";
}

TEST_F (NoteDesignFixture, BrushModeEditsOnlyTheBrushColour)
{
    // The settings are one shared object, so both Brush fields are emptied again at the end of the
    // case.
    auto& settings = AppSettings::instance ();
    settings.brushColour = 0;
    // A full list of six, so applying a new colour has to push out the last one, 0xff060606.
    settings.brushRecentColours = {0xff010101, 0xff020202, 0xff030303, 0xff040404, 0xff050505, 0xff060606};
    roll.openBrushColourPicker ();
    paintOnce ();
    EXPECT_EQ (panel.design.designColourA, 0xff010101u) << "no Brush colour: the first recent one";
    // Controls that make sense only for notes are not laid out in this mode, and an empty
    // rectangle means they cannot be pressed either.
    EXPECT_TRUE (layout.tabs[0].isEmpty ());
    EXPECT_TRUE (layout.useDefaultRow.isEmpty ());
    EXPECT_TRUE (layout.fillSolid.isEmpty ());
    EXPECT_TRUE (layout.pointAuto.isEmpty ());
    EXPECT_FALSE (layout.presetTiles[0].isEmpty ()) << "the named pairs remain";
    EXPECT_FALSE (layout.saveDesignButton.isEmpty ());

    // The sequence's version stands for all its notes: if it is the same after Apply, nothing was
    // written to any of them.
    const auto notesBefore = sequence.getVersion ();
    click (layout.presetTiles[5]);
    click (layout.applyButton);
    EXPECT_EQ (settings.brushColour, 0xff67e8f9u);
    ASSERT_EQ (settings.brushRecentColours.size (), 6);
    EXPECT_EQ (settings.brushRecentColours[0], 0xff67e8f9u);
    EXPECT_EQ (settings.brushRecentColours[5], 0xff050505u) << "at most six";
    EXPECT_EQ (sequence.getVersion (), notesBefore) << "no note changed";
    EXPECT_FALSE (panel.design.designForBrush);
    settings.brushColour = 0;
    settings.brushRecentColours.clear ();
}

TEST_F (NoteDesignFixture, ALaneChosenForWidthMakesEveryNoteFollowThatLane)
{
    const int lane = sequence.addCCLane (74, "Brightness", 0);
    // The roll keeps its own copy of the lanes, so one added to the sequence is passed on by this
    // sync.
    roll.syncLanesFromModel ();
    editNote (target, [] (NoteData& n) { n.wSrc = 1, n.wRng = 2, n.wInv = true; });
    openOnTarget ();
    click (layout.tabs[1]);
    const auto pushes = sequence.getUndoPushCount ();
    // True chooses the lane for the width and false, further down, the lane for colour by
    // expression. The call is made directly, in place of a choice in the lane menu.
    panel.chooseLane (true, lane);
    EXPECT_EQ (sequence.getUndoPushCount (), pushes + 1);
    for (int id : {target, other})
    {
        // 7 is the source that follows a CC lane, and choosing a lane sets it along with the
        // lane's id.
        EXPECT_EQ (note (id).wSrc, 7);
        EXPECT_EQ (note (id).wCC, lane);
    }
    EXPECT_EQ (note (target).wRng, 2) << "each keeps its own amount";
    EXPECT_TRUE (note (target).wInv) << "and its own invert";
    EXPECT_EQ (note (other).wRng, 0);
    EXPECT_FALSE (note (other).wInv);
    paintOnce ();
    EXPECT_FALSE (layout.widthLaneButton.isEmpty ()) << "a CC source shows its lane button";
    panel.chooseLane (false, lane);
    EXPECT_EQ (note (other).exprCCLane, lane);
}

TEST_F (NoteDesignFixture, WhatAWidthSourceHasToFollow)
{
    CCAutomationLane empty, drawn;
    empty.id = 3;
    drawn.id = 4;
    drawn.CCP.push_back ({0.0, 0.5});
    // One lane without points and one with a single point. A width that follows lane 3 has nothing
    // to go by, lane 4 gives it something, and id 9 is in neither, which counts as nothing as
    // well.
    const std::vector<CCAutomationLane> lanes{empty, drawn};
    struct Case
    {
        int source;
        std::function<void (NoteData&)> give;
        bool nothing;
    };
    // Source 1, velocity, needs no curve, so a bare note is enough. The others need points, and
    // for pressure, slide and pan the edited flag too: the Pan case has a point but no flag and so
    // counts as nothing.
    const Case cases[] = {
        {1, [] (NoteData&) {}, false},
        {3, [] (NoteData&) {}, true},
        {3,
         [] (NoteData& n) {
             n.PP.push_back ({0.5, 2.0});
         },
         false},
        {4, [] (NoteData&) {}, true},
        {4,
         [] (NoteData& n) {
             n.prEd = true, n.PressP.push_back ({0.0, 0.7});
         },
         false},
        {5,
         [] (NoteData& n) {
             n.slEd = true, n.SlideP.push_back ({0.0, 0.7});
         },
         false},
        {6,
         [] (NoteData& n) {
             n.PanP.push_back ({0.0, 0.7});
         },
         true}, // points, but never drawn
        {7, [] (NoteData& n) { n.wCC = 3; }, true},
        {7, [] (NoteData& n) { n.wCC = 4; }, false},
        {7, [] (NoteData& n) { n.wCC = 9; }, true},
    };
    for (const auto& c : cases)
    {
        NoteData n;
        n.wSrc = c.source;
        c.give (n);
        EXPECT_EQ (widthHasNothingToFollow (n, lanes), c.nothing) << "source " << c.source;
    }
}

TEST_F (NoteDesignFixture, SavedDesignsAreNamedLoadedAndDeleted)
{
    openOnTarget ();
    click (layout.fillGradient);
    click (layout.presetTiles[2]);
    click (reveal ([this] { return layout.saveDesignButton; }));
    ASSERT_TRUE (panel.design.designNamingDesign);
    // The name goes through the roll's key handler with key code 0, so only the character counts.
    // Each press has to return true, or the roll's shortcuts could act on the letters.
    for (auto c : juce::String ("Dusk"))
        EXPECT_TRUE (roll.keyPressed (juce::KeyPress (0, juce::ModifierKeys (), c)));
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_EQ (roll.design.savedDesigns.size (), 1u);
    EXPECT_EQ (roll.design.savedDesigns[0].name, "Dusk");
    EXPECT_EQ (roll.design.savedDesigns[0].colourA, 0xffa78bfau);
    EXPECT_TRUE (roll.design.savedDesigns[0].gradient);

    click (reveal ([this] { return layout.saveDesignButton; }));
    click (reveal ([this] { return layout.saveDesignOk; }));
    ASSERT_EQ (roll.design.savedDesigns.size (), 2u);
    EXPECT_EQ (roll.design.savedDesigns[1].name, "Design 2") << "an empty name counts the designs";

    // Twenty characters at most; the rest are dropped without a word.
    click (reveal ([this] { return layout.saveDesignButton; }));
    for (auto c : juce::String ("abcdefghijklmnopqrstuvwxy"))
        EXPECT_TRUE (roll.keyPressed (juce::KeyPress (0, juce::ModifierKeys (), c)));
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_EQ (roll.design.savedDesigns.size (), 3u);
    EXPECT_EQ (roll.design.savedDesigns[2].name, "abcdefghijklmnopqrst");
    // Back to two designs, so the deletion further down can be seen as a step from two to one.
    roll.design.savedDesigns.pop_back ();

    // Moves the card off the saved colour first, or loading the design would change nothing that
    // could be checked.
    click (layout.quickSwatches[0]);
    click (reveal (
        [this] { return layout.savedDesignRows.empty () ? juce::Rectangle<float> () : layout.savedDesignRows[0]; }));
    EXPECT_EQ (panel.design.designColourA, 0xffa78bfau) << "a row loads its design";
    EXPECT_EQ (panel.design.designColourB, 0xff7c3aedu);
    click (reveal (
        [this]
        { return layout.savedDesignDeletes.empty () ? juce::Rectangle<float> () : layout.savedDesignDeletes[0]; }));
    // Deleting the first design moves the second to the front, and it keeps the name it was given
    // when there were two.
    ASSERT_EQ (roll.design.savedDesigns.size (), 1u);
    EXPECT_EQ (roll.design.savedDesigns[0].name, "Design 2");
}

TEST_F (NoteDesignFixture, UseTheDefaultDesignAppliesItAndLeavingItIsOneUndoStep)
{
    // A reference, so these lines set the roll's default design directly, without the card's
    // button. The two colours differ so that the card has to show a gradient.
    auto& d = roll.design.currentNoteDesign;
    d.inUse = d.hasCustomColours = true;
    d.colA = 0xff101010;
    d.colB = 0xff202020;
    openOnTarget ();
    ASSERT_FALSE (panel.design.designUseDefault);
    const auto pushes = sequence.getUndoPushCount ();
    // Turning the switch on writes the default to both notes at once, as one step and without
    // Apply.
    click (layout.useDefaultRow);
    EXPECT_EQ (sequence.getUndoPushCount (), pushes + 1);
    EXPECT_TRUE (panel.design.designUseDefault);
    EXPECT_TRUE (note (target).desDef);
    EXPECT_EQ (note (other).colA, 0xff101010u) << "the default design reaches the selection";
    EXPECT_EQ (panel.design.designColourB, 0xff202020u);
    EXPECT_TRUE (panel.design.designGradient) << "two colours make a gradient";

    // One press has to do two things in order: take the note off the default, then preview the
    // swatch on it. The other way round, the note would still be marked as following the default.
    click (layout.quickSwatches[3]); // an edit leaves the default first
    EXPECT_FALSE (panel.design.designUseDefault);
    EXPECT_FALSE (note (target).desDef);
    EXPECT_EQ (note (target).colA, 0xfffbbf24u) << "and previews at once";
}

TEST_F (NoteDesignFixture, TheRangeBoxTakesATypedBound)
{
    openOnTarget ();
    click (layout.fillByExpression);
    click (reveal ([this] { return layout.exprSources[1]; }));
    click (reveal ([this] { return layout.pitchGlobal; }));
    click (reveal ([this] { return layout.rangeHigh; }));
    // The text field exists only while a bound is being edited. The assertion keeps the next lines
    // from using a null pointer.
    ASSERT_NE (panel.pitchRangeEditor, nullptr);
    panel.pitchRangeEditor->setText ("100");
    // Calls the field's handler directly, in place of a real Enter. The field is gone afterwards,
    // so it must not be touched again.
    panel.pitchRangeEditor->onReturnKey ();
    EXPECT_EQ (panel.pitchRangeEditor, nullptr);
    EXPECT_DOUBLE_EQ (panel.design.designPitchHigh, 100.0);

    click (reveal ([this] { return layout.rangeHz; }));
    click (reveal ([this] { return layout.rangeLow; }));
    ASSERT_NE (panel.pitchRangeEditor, nullptr);
    panel.pitchRangeEditor->setText ("880");
    panel.pitchRangeEditor->onReturnKey ();
    // 880 Hz is one octave above 440 Hz, which is pitch 69, so the bound becomes 69 + 12 = 81.
    EXPECT_NEAR (panel.design.designPitchLow, 81.0, 1e-9) << "Hz at the reference pitch";

    click (reveal ([this] { return layout.rangeLow; }));
    panel.pitchRangeEditor->setText ("loud");
    panel.pitchRangeEditor->onReturnKey ();
    EXPECT_NEAR (panel.design.designPitchLow, 81.0, 1e-9) << "what is no number changes nothing";
}

TEST_F (NoteDesignFixture, ShowingAnotherPatternPutsThePreviewBack)
{
    openOnTarget ();
    const auto before = note (target).colA;
    click (layout.quickSwatches[4]);
    ASSERT_EQ (note (target).colA, 0xfff87171u);
    NoteSequence second;
    // The preview was written to the notes of the first sequence, so its colours have to be put
    // back there before the roll turns to the second.
    roll.showSequence (second, 0.0);
    EXPECT_FALSE (panel.open);
    EXPECT_EQ (note (target).colA, before) << "the previewed colours do not stay on the pattern left";
}

// Uses no fixture, because the roll has to be destroyed while the sequence lives on to be read.
// The inner scope ends with the card still open and a preview on the note, so the roll's
// destruction has to take it back.
TEST (NoteDesignLifetime, ARollClosedWithTheCardOpenLeavesTheNotesTheirColours)
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    const int id = sequence.addNote (plainNote (60, 0.0));
    {
        PianoRollEditor roll (sequence);
        roll.setBounds (0, 0, 1200, 700);
        roll.syncFromModel ();
        roll.noteDesignPanel.openForNote (id);
        roll.noteDesignPanel.design.designUseDefault = false;
        // A paint is needed before the swatch has a rectangle to press.
        test::paintRoll (roll);
        const auto swatch = roll.noteDesignPanel.layout.quickSwatches[2];
        ASSERT_TRUE (roll.noteDesignPanel.press (swatch.getCentre (), juce::ModifierKeys::leftButtonModifier));
        NoteData previewed;
        ASSERT_TRUE (sequence.getNote (id, previewed));
        // Makes sure there is a preview to take back, or the last check would pass without the
        // roll having done anything.
        ASSERT_TRUE (previewed.hasCustomColours);
    }
    NoteData after;
    ASSERT_TRUE (sequence.getNote (id, after));
    EXPECT_FALSE (after.hasCustomColours);
}

TEST_F (NoteDesignFixture, TheHeaderMovesTheCardAndEmptyPlacesDoNothing)
{
    openOnTarget ();
    const auto card = layout.card;
    // A point on the title strip, 150 px from the card's left edge and 8 px below its top.
    const juce::Point<float> grab (card.getX () + 150.0f, card.getY () + 8.0f);
    roll.mouseDown (event (grab, juce::ModifierKeys::leftButtonModifier));
    roll.mouseDrag (event (grab + juce::Point<float> (-40.0f, 25.0f), juce::ModifierKeys::leftButtonModifier));
    roll.mouseUp (event (grab + juce::Point<float> (-40.0f, 25.0f), juce::ModifierKeys::leftButtonModifier));
    paintOnce ();
    EXPECT_FLOAT_EQ (layout.card.getX (), card.getX () - 40.0f);
    EXPECT_FLOAT_EQ (layout.card.getY (), card.getY () + 25.0f);

    const auto before = panel.design.designColourA;
    const auto pushes = sequence.getUndoPushCount ();
    // Six pixels inside the lower right corner there is no control. The card still has to keep the
    // press, as one outside it would close the card.
    click (juce::Point<float> (layout.card.getRight () - 6.0f, layout.card.getBottom () - 6.0f));
    EXPECT_TRUE (panel.open) << "a press inside the card on no control keeps it open";
    EXPECT_EQ (panel.design.designColourA, before);
    EXPECT_EQ (sequence.getUndoPushCount (), pushes);

    // The offset itself may hold any value; the next paint keeps the card inside the roll, however
    // far it was moved.
    panel.offset = {5000.0f, 5000.0f};
    paintOnce ();
    EXPECT_LE (layout.card.getRight (), (float) roll.getWidth () - 4.0f) << "kept 4 px inside the roll";
    EXPECT_LE (layout.card.getBottom (), (float) roll.getHeight () - 4.0f);
}

TEST_F (NoteDesignFixture, TheGlobalRangeGuidesAreDashedPlayColourLinesWithMinAndMaxChips)
{
    openOnTarget ();
    click (layout.fillByExpression);
    click (reveal ([this] { return layout.exprSources[1]; }));
    // Taken before Global is switched on, as the background to compare with. Where a pixel of the
    // later frame differs on a guide's row, the guide was drawn there.
    const auto relative = paintOnce ();
    click (reveal ([this] { return layout.pitchGlobal; }));
    panel.design.designPitchLow = 64.0;
    panel.design.designPitchHigh = 72.0;
    const auto guided = paintOnce ();
    test::writePng (guided, "note-design-pitch-guides");
    const auto& geo = roll.getGeometry ();
    const auto area = geo.noteArea ();
    // Middle of a pitch's row, where the guide runs; pitchToY alone gives the row's upper edge.
    auto yOf = [&geo] (double p) { return geo.pitchToY (p) + geo.pixelsPerRow () * 0.5f; };
    for (double pitch : {64.0, 72.0})
    {
        // Dashes of 6 and gaps of 4, in the play colour: along a stretch clear of the card and
        // the chips some pixels are the line's, some are not.
        const int y = (int) yOf (pitch);
        int on = 0, off = 0;
        // 40 columns hold four dashes and four gaps, about 24 drawn and 16 clear pixels. The
        // bounds of 12 and 8 are half of that, which leaves room for soft edges.
        for (int x = (int) area.getX () + 120; x < (int) area.getX () + 160; ++x)
        {
            const auto c = guided.getPixelAt (x, y);
            const bool drawn = c != relative.getPixelAt (x, y);
            (drawn ? on : off) += 1;
            if (drawn)
            {
                EXPECT_GT (c.getGreen (), c.getRed () + 30) << pitch << " at " << x;
            }
        }
        EXPECT_GT (on, 12) << pitch;
        EXPECT_GT (off, 8) << pitch << ": dashed";
    }
    // The chips: MIN below its line, MAX above, left in the note area.
    const int chipX = (int) area.getX () + 12;
    // Looks 12 px into the note area, where the chips sit, and 10 px above or below a line. The
    // other side of each line is checked too, so a chip on the wrong side would fail.
    auto changed = [&] (float y) { return guided.getPixelAt (chipX, (int) y) != relative.getPixelAt (chipX, (int) y); };
    EXPECT_TRUE (changed (yOf (64.0) + 10.0f)) << "the MIN chip under its line";
    EXPECT_FALSE (changed (yOf (64.0) - 10.0f));
    EXPECT_TRUE (changed (yOf (72.0) - 10.0f)) << "the MAX chip over its line";
    EXPECT_FALSE (changed (yOf (72.0) + 10.0f));

    // Over a guide away from the card the pointer drags up and down.
    const juce::Point<float> onMax (area.getX () + 140.0f, yOf (72.0));
    roll.mouseMove (event (onMax, {}));
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    // 30 px below the line is well beyond the handle's reach, so the resize cursor has to go away
    // again.
    roll.mouseMove (event (onMax + juce::Point<float> (0.0f, 30.0f), {}));
    EXPECT_FALSE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    // A typed note name sets a bound; Escape keeps it.
    click (reveal ([this] { return layout.rangeHigh; }));
    ASSERT_NE (panel.pitchRangeEditor, nullptr);
    EXPECT_EQ (panel.pitchRangeEditor->getText (), roll.getNaming ().pitchLabel (72.0)) << "the field shows the name";
    panel.pitchRangeEditor->setText ("C#");
    panel.pitchRangeEditor->onReturnKey ();
    // A name without an octave is accepted and gives 61 here. MAX is now below MIN, which stays at
    // 64, so neither bound is pushed to keep them in order.
    EXPECT_DOUBLE_EQ (panel.design.designPitchHigh, 61.0);
    click (reveal ([this] { return layout.rangeLow; }));
    panel.pitchRangeEditor->setText ("bb4");
    // Escape drops the text, though it would have been a readable note name.
    panel.pitchRangeEditor->onEscapeKey ();
    EXPECT_DOUBLE_EQ (panel.design.designPitchLow, 64.0);
}

TEST_F (NoteDesignFixture, ATypedFrequencyPastTheKeyboardKeepsItsNoteAndTheRollKeepsTheRange)
{
    openOnTarget ();
    click (layout.fillByExpression);
    click (reveal ([this] { return layout.exprSources[1]; }));
    click (reveal ([this] { return layout.pitchGlobal; }));
    EXPECT_TRUE (roll.getExprPitch ().global) << "the mapping is the roll's, kept with the sketch";
    click (reveal ([this] { return layout.rangeHz; }));
    EXPECT_TRUE (roll.getExprPitch ().hz);

    struct Case
    {
        int which;
        const char* text;
        double expected; // what MIN (0) or MAX (1) holds afterwards
    } cases[] = {
        {1, "20000", 12.0 * std::log2 (20000.0 / 440.0) + 69.0}, // past 127: kept
        {1, "4000hz", 12.0 * std::log2 (4000.0 / 440.0) + 69.0},
        {1, "30000", 12.0 * std::log2 (4000.0 / 440.0) + 69.0}, // note 141: refused
        {0, "8.2", 12.0 * std::log2 (8.2 / 440.0) + 69.0},      // 0.05: a note at all
        {0, "7.9", 12.0 * std::log2 (8.2 / 440.0) + 69.0},      // below note 0: refused
    };
    // The entries run in order on one card, so a refused one must leave what the entry before it
    // set: 30000 keeps the 107.2 of 4000hz, and 7.9, at -0.59, keeps the 0.05 of 8.2. 20000 gives
    // 135.1 and is still taken.
    for (const auto& c : cases)
    {
        click (reveal ([this, &c] { return c.which == 0 ? layout.rangeLow : layout.rangeHigh; }));
        ASSERT_NE (panel.pitchRangeEditor, nullptr) << c.text;
        // Opens the field and cancels it first, so each case also shows that the same box can be
        // opened again afterwards.
        roll.commitPitchRangeEditor (c.which, false);
        EXPECT_EQ (panel.pitchRangeEditor, nullptr) << "Escape closes the field";
        click (reveal ([this, &c] { return c.which == 0 ? layout.rangeLow : layout.rangeHigh; }));
        panel.pitchRangeEditor->setText (c.text);
        roll.commitPitchRangeEditor (c.which, true);
        EXPECT_EQ (panel.pitchRangeEditor, nullptr);
        const double held = c.which == 0 ? panel.design.designPitchLow : panel.design.designPitchHigh;
        EXPECT_NEAR (held, c.expected, 1e-9) << c.text;
        // The card and the roll each hold the range, so both are compared after every entry.
        EXPECT_NEAR (c.which == 0 ? roll.getExprPitch ().min : roll.getExprPitch ().max, c.expected, 1e-9) << c.text;
    }

    // A new card reads the roll's range back.
    roll.closeNoteDesignPanel ();
    // Spoils the card's own value while it is closed, so the right number after opening can only
    // have come from the roll.
    panel.design.designPitchHigh = 0.0;
    roll.noteDesignPanel.openForNote (target);
    EXPECT_NEAR (panel.design.designPitchHigh, 12.0 * std::log2 (4000.0 / 440.0) + 69.0, 1e-9);
    EXPECT_TRUE (panel.design.designPitchGlobal);
    EXPECT_TRUE (panel.design.designRangeInHz);
}

// With the range shown in hertz its fields read frequencies as the roll's pitch labels write them:
// from 100 Hz up a whole number of hertz, below it one decimal.
TEST_F (NoteDesignFixture, InHertzTheRangeReadsWholeHertzFromAHundredUp)
{
    openOnTarget ();
    click (layout.fillByExpression);
    click (reveal ([this] { return layout.exprSources[1]; }));
    click (reveal ([this] { return layout.pitchGlobal; }));
    click (reveal ([this] { return layout.rangeHz; }));
    ASSERT_TRUE (roll.getExprPitch ().hz);

    const double a4 = roll.getNaming ().tuneSnapHz;
    // Works out the expected text on its own. Pitch 127 is 58 semitones above 69, so with 440 Hz
    // it gives 12543.85 and reads "12544 Hz"; pitch 40 gives 82.41, which is below 100 and reads
    // "82.4 Hz".
    const auto hertz = [a4] (double pitch)
    {
        const double f = std::pow (2.0, (pitch - 69.0) / 12.0) * a4;
        return (f < 100.0 ? juce::String (f, 1) : juce::String (juce::roundToInt (f))) + " Hz";
    };
    for (const auto& [which, value] : {std::pair{1, 127.0}, std::pair{0, 40.0}})
    {
        (which == 0 ? panel.design.designPitchLow : panel.design.designPitchHigh) = value;
        // The lambda takes which through an initialiser because a C++17 lambda cannot capture a
        // structured binding by its name.
        click (reveal ([this, which = which] { return which == 0 ? layout.rangeLow : layout.rangeHigh; }));
        ASSERT_NE (panel.pitchRangeEditor, nullptr);
        EXPECT_EQ (panel.pitchRangeEditor->getText (), hertz (value)) << which;
        roll.commitPitchRangeEditor (which, false);
    }
    EXPECT_EQ (hertz (127.0), "12544 Hz");
}

TEST_F (NoteDesignFixture, GlobalMappingColoursEveryNoteAcrossTheRollsOneRange)
{
    // Both notes coloured by their pitch through a two-stop gradient.
    for (int id : {target, other})
        editNote (id,
                  [] (NoteData& n)
                  {
                      n.exprCol = 3;
                      n.ExprGS = {{0.0f, 0xff0000ffu}, {1.0f, 0xffff0000u}};
                  });
    const auto& geo = roll.getGeometry ();
    const auto centreOf = [&geo] (double beat, double pitch)
    { return juce::Point<int> ((int) geo.beatToX (beat), (int) (geo.pitchToY (pitch) + geo.pixelsPerRow () * 0.5f)); };
    // The target note lies on pitch 62 from beat 1 to 3, so beat 2 is the middle of its bar.
    const auto at = centreOf (2.0, 62.0);
    const auto relative = paintOnce ().getPixelAt (at.x, at.y);

    // The colour comes from where 62 lies between the bounds. In 62 to 74 that is 0, the blue
    // stop, and in 50 to 62 it is 1, the red one. With 62 and 50 swapped, (62 - 62) / (50 - 62)
    // would be 0 and blue, so the bounds have to be put in order first.
    roll.setExprPitch ({true, 62.0, 74.0, false});
    const auto low = paintOnce ().getPixelAt (at.x, at.y);
    roll.setExprPitch ({true, 50.0, 62.0, false});
    const auto high = paintOnce ().getPixelAt (at.x, at.y);
    roll.setExprPitch ({true, 62.0, 50.0, false});
    const auto swapped = paintOnce ().getPixelAt (at.x, at.y);
    EXPECT_GT (low.getBlue (), low.getRed () + 60) << "62 at the foot of 62..74: " << low.toDisplayString (true);
    EXPECT_GT (high.getRed (), high.getBlue () + 60) << "62 at the top of 50..62: " << high.toDisplayString (true);
    EXPECT_EQ (swapped, high) << "MIN over MAX maps the same";
    // The same bounds as before but with global off, so they must have no effect and the first
    // frame's colour has to come back.
    roll.setExprPitch ({false, 50.0, 62.0, false});
    EXPECT_EQ (paintOnce ().getPixelAt (at.x, at.y), relative) << "Relative: the notes' own range";
}

TEST_F (NoteDesignFixture, AGuideRunsUnderThePlaybackBox)
{
    openOnTarget ();
    click (layout.fillByExpression);
    click (reveal ([this] { return layout.exprSources[1]; }));
    const auto box = playbackBoxFrame (roll.getWidth (), roll.getHeight (), edgeControls (roll).boxExpanded);
    ASSERT_FALSE (box.intersects (layout.card)) << "the card keeps clear of the box";
    // MIN on the row through the middle of the box, MAX far above it.
    double through = 0.0;
    // pitchRowCentreY goes only from pitch to height, so the pitch for a given height is found by
    // trying the keyboard in steps of 0.01 and keeping the nearest.
    for (double p = 0.0; p <= 127.0; p += 0.01)
        if (std::abs (roll.pitchRowCentreY (p) - box.getCentreY ())
            < std::abs (roll.pitchRowCentreY (through) - box.getCentreY ()))
            through = p;
    // The guide has to run within a pixel of the box's middle, or the row sampled below might miss
    // both.
    ASSERT_LT (std::abs (roll.pitchRowCentreY (through) - box.getCentreY ()), 1.0f);
    panel.design.designPitchLow = through;
    panel.design.designPitchHigh = 127.0;
    // The frame without guides. Both frames use the same bounds and the same row, so what differs
    // along it comes from switching Global on.
    const auto plain = paintOnce ();
    click (reveal ([this] { return layout.pitchGlobal; }));
    panel.design.designPitchLow = through;
    panel.design.designPitchHigh = 127.0;
    ASSERT_TRUE (roll.isPitchRangeShown ());
    const auto guided = paintOnce ();
    test::writePng (guided, "note-design-guide-under-playback-box");
    const int y = (int) roll.pitchRowCentreY (through);
    // Returns the largest change of any colour channel between two columns. The guide is dashed
    // and its gaps do not change, so an average would blur what a single dash shows clearly.
    auto biggestChange = [&] (int x0, int x1)
    {
        int most = 0;
        for (int x = x0; x < x1; ++x)
        {
            const auto a = plain.getPixelAt (x, y), b = guided.getPixelAt (x, y);
            most = std::max ({most, std::abs (a.getRed () - b.getRed ()), std::abs (a.getGreen () - b.getGreen ()),
                              std::abs (a.getBlue () - b.getBlue ())});
        }
        return most;
    };
    const int left = (int) roll.getGeometry ().noteArea ().getX ();
    // Beside the box the guide must change a pixel by more than 60 steps, and inside it by less
    // than 24. The 20 px margins keep the box's edges out of the second measurement.
    EXPECT_GT (biggestChange (left + 120, left + 160), 60) << "the guide beside the box";
    EXPECT_LT (biggestChange ((int) box.getX () + 20, (int) box.getRight () - 20), 24)
        << "the box covers the guide; only its own translucency lets a trace through";
}

TEST_F (NoteDesignFixture, TheGuidesAreHitToTheNoteAreasRightEdge)
{
    openOnTarget ();
    click (layout.fillByExpression);
    click (reveal ([this] { return layout.exprSources[1]; }));
    click (reveal ([this] { return layout.pitchGlobal; }));
    panel.design.designPitchLow = 60.0;
    // Both bounds on one row, so the result also shows which handle is asked first.
    panel.design.designPitchHigh = 60.0;
    const auto area = roll.getGeometry ().noteArea ();
    const float y = roll.pitchRowCentreY (60.0);
    EXPECT_FLOAT_EQ (y, roll.getGeometry ().pitchToY (60.0) + roll.getGeometry ().pixelsPerRow () * 0.5f);
    EXPECT_TRUE (roll.isPitchRangeShown ());
    // The guide can be grabbed up to 6 px from its line, and 7 px is too far. Sideways the note
    // area's right edge still counts, and one pixel beyond it does not.
    EXPECT_EQ (roll.hitPitchRangeHandle (area.getRight (), y), 1) << "edges included; on one row MIN wins";
    EXPECT_EQ (roll.hitPitchRangeHandle (area.getX (), y + 6.0f), 1);
    EXPECT_EQ (roll.hitPitchRangeHandle (area.getRight () + 1.0f, y), 0);
    EXPECT_EQ (roll.hitPitchRangeHandle (area.getX (), y + 7.0f), 0);
}

// At 200 % the gradient's stop markers and the hue marker's shadow are twice their 100 % size.
TEST_F (NoteDesignFixture, TheStopAndHueMarkersFollowTheScale)
{
    const test::UiScale scale (200);
    roll.setBounds (0, 0, 2400, 1600);
    openOnTarget ();
    click (layout.fillGradient);
    const auto image = paintOnce ();
    const auto bar = layout.stopBar;
    ASSERT_EQ (layout.stopMarkers.size (), 2u);
    const auto marker = layout.stopMarkers[0];
    // At 200 % the marker is 20 wide and the margin of 2 becomes 4 on each side, 28 in all.
    EXPECT_NEAR (marker.getWidth (), 10.0f * 2.0f + 2.0f * 4.0f, 0.01f) << "10 wide, grown by 2 a side";
    EXPECT_NEAR (marker.getY (), bar.getBottom () + 2.0f - 4.0f, 0.01f) << "the apex 1 below the bar";
    EXPECT_NEAR (marker.getHeight (), 8.0f * 2.0f + 2.0f * 4.0f, 0.01f);

    // The shadow bar under the hue marker is 3 px high at 100 %: 6 px here.
    const auto strip = layout.hueStrip;
    // The strip runs from hue 0 at the top to 1 at the bottom, so this is the height of the
    // marker's middle.
    const float hy = strip.getY () + strip.getHeight () * panel.design.designHue;
    const int x = (int) strip.getX () - 2;
    // Both samples lie 2 px left of the strip, where the marker sticks out. The nearer one falls
    // in the shadow at its doubled height, and the one 7 px down is clear of it.
    const auto inShadow = image.getPixelAt (x, (int) (hy + 2.6f));
    const auto clear = image.getPixelAt (x, (int) (hy + 7.0f));
    EXPECT_LT (inShadow.getBrightness () + 0.01f, clear.getBrightness ())
        << inShadow.toDisplayString (true) << " against " << clear.toDisplayString (true);
}

// The pointer over the open card shows what a press there does: a pointing hand on a control, a
// crosshair on the colour areas, a dragging hand on the title strip, the arrow elsewhere; a cell
// scrolled out of the content's viewport is no control.
TEST_F (NoteDesignFixture, ThePointerOverTheCardShowsWhatAPressThereDoes)
{
    openOnTarget ();
    // The roll chooses its cursor while it handles a move, so the pointer has to be moved there
    // before the cursor is read.
    const auto cursorAt = [this] (juce::Point<float> at)
    {
        roll.mouseMove (event (at, {}));
        return roll.getMouseCursor ();
    };
    using C = juce::MouseCursor;
    struct Case
    {
        const char* what;
        juce::Point<float> at;
        C::StandardCursorType cursor;
    };
    const auto header = layout.header;
    const Case cases[] = {
        {"apply", layout.applyButton.getCentre (), C::PointingHandCursor},
        {"a quick swatch", layout.quickSwatches[2].getCentre (), C::PointingHandCursor},
        {"the colour square", layout.svSquare.getCentre (), C::CrosshairCursor},
        {"the hue strip", layout.hueStrip.getCentre (), C::CrosshairCursor},
        {"the title strip", {header.getX () + 40.0f, header.getCentreY ()}, C::DraggingHandCursor},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (layout.card.contains (c.at)) << c.what;
        EXPECT_TRUE (cursorAt (c.at) == C (c.cursor)) << c.what;
        // Only places with the pointing hand count as controls here. The colour areas and the
        // title strip react to a press as well, but must answer false.
        EXPECT_EQ (panel.isOnDesignPanelControl (c.at), c.cursor == C::PointingHandCursor) << c.what;
    }

    // A preset tile below the viewport's bottom edge is not pressable there.
    panel.design.designScroll = 0.0f;
    paintOnce ();
    const auto view = layout.contentViewport;
    // Looks for tiles that reach below the viewport's bottom edge but begin above the card's. The
    // point tried is 1 px past that edge: inside the tile's rectangle, yet where the tile is cut
    // off.
    for (const auto& tile : layout.presetTiles)
        if (tile.getBottom () > view.getBottom () && tile.getY () < layout.card.getBottom ())
        {
            const juce::Point<float> below (tile.getCentreX (), juce::jmax (tile.getY (), view.getBottom ()) + 1.0f);
            if (tile.contains (below) && ! view.contains (below))
            {
                EXPECT_FALSE (panel.isOnDesignPanelControl (below));
            }
        }
    EXPECT_FALSE (panel.isOnDesignPanelControl ({-10.0f, -10.0f}));
    roll.closeNoteDesignPanel ();
    EXPECT_FALSE (panel.isOnDesignPanelControl (layout.applyButton.getCentre ())) << "a closed card has none";
}

TEST_F (NoteDesignFixture, WidthByExpressionGivesVelocityToANoteWithoutASourceWhateverTheTargetFollows)
{
    // Set before the card opens, so the card itself starts out on source 6 and could pass it on to
    // the other note by mistake.
    editNote (target, [] (NoteData& n) { n.wSrc = 6; });
    openOnTarget ();
    click (layout.tabs[1]);
    ASSERT_FALSE (layout.widthByExpression.isEmpty ());
    click (layout.widthByExpression);
    EXPECT_EQ (note (target).wSrc, 6) << "a source of its own stays";
    EXPECT_EQ (note (other).wSrc, 1) << "a note without one takes velocity";
}

TEST_F (NoteDesignFixture, ALaneChosenForWidthKeepsEachNotesOwnRangeAndInvert)
{
    const int lane = sequence.addCCLane (74, "Brightness", 0);
    roll.syncLanesFromModel ();
    editNote (target, [] (NoteData& n) { n.wSrc = 1, n.wRng = 2, n.wInv = true; });
    // The two notes differ in source, range and invert. The lane has to replace the source on both
    // and leave the other two settings as each note had them.
    editNote (other, [] (NoteData& n) { n.wSrc = 4, n.wRng = 1, n.wInv = false; });
    openOnTarget ();
    click (layout.tabs[1]);
    panel.chooseLane (true, lane); // the lane menu's answer
    EXPECT_EQ (note (other).wSrc, 7);
    EXPECT_EQ (note (other).wCC, lane);
    EXPECT_EQ (note (other).wRng, 1) << "its own range";
    EXPECT_FALSE (note (other).wInv) << "its own invert flag";
    EXPECT_EQ (note (target).wRng, 2);
    EXPECT_TRUE (note (target).wInv);
}

TEST_F (NoteDesignFixture, LoadingASolidSavedDesignLeavesTheGradientSwitchAsItIs)
{
    openOnTarget ();
    click (layout.fillSolid);
    click (reveal ([this] { return layout.saveDesignButton; }));
    click (reveal ([this] { return layout.saveDesignOk; }));
    ASSERT_EQ (roll.design.savedDesigns.size (), 1u);
    ASSERT_FALSE (roll.design.savedDesigns[0].gradient);
    panel.design.designScroll = 0.0f;
    paintOnce ();
    // Turned on after the solid design was saved, so a load that copied the saved false would
    // switch it off again.
    click (layout.fillGradient);
    ASSERT_TRUE (panel.design.designGradient);
    click (reveal (
        [this] { return layout.savedDesignRows.empty () ? juce::Rectangle<float> () : layout.savedDesignRows[0]; }));
    EXPECT_TRUE (panel.design.designGradient) << "only a design saved as a gradient sets the switch";
}

TEST_F (NoteDesignFixture, ColourByExpressionKeepsEachNotesOwnPresetIndex)
{
    // Different presets on the two notes, so writing the target's index to both would show on the
    // other one.
    editNote (target, [] (NoteData& n) { n.exprGrad = 2; });
    editNote (other, [] (NoteData& n) { n.exprGrad = 3; });
    openOnTarget ();
    click (layout.fillByExpression);
    EXPECT_EQ (note (target).exprCol, 1);
    EXPECT_EQ (note (other).exprCol, 1);
    EXPECT_EQ (note (target).exprGrad, 2);
    EXPECT_EQ (note (other).exprGrad, 3) << "its own preset index";
}

TEST_F (NoteDesignFixture, ACcWidthWithoutALaneTakesTheSketchsFirstLaneNotTheTargets)
{
    const int first = sequence.addCCLane (74, "Brightness", 0);
    const int second = sequence.addCCLane (1, "Mod", 0); // not yet in the roll's copy of the lanes
    editNote (target, [second] (NoteData& n) { n.wSrc = 7, n.wCC = second; });
    openOnTarget ();
    click (layout.tabs[1]);
    ASSERT_FALSE (layout.widthSources[5].isEmpty ());
    // The sixth button stores source 7, a CC lane. The target keeps the second lane it already
    // had; the other note has none and takes the first lane of the sequence, not the target's.
    click (layout.widthSources[5]);
    EXPECT_EQ (note (target).wCC, second) << "a lane of its own stays";
    EXPECT_EQ (note (other).wSrc, 7);
    EXPECT_EQ (note (other).wCC, first);
}

// Reset empties the expression gradient and sets the preset index to 0; each note keeps the source it
// is coloured by.
TEST_F (NoteDesignFixture, ResetKeepsEachNotesOwnColourSource)
{
    editNote (target, [] (NoteData& n) { n.exprCol = 1, n.exprGrad = 2; });
    editNote (other, [] (NoteData& n) { n.exprCol = 6, n.exprGrad = 3; });
    openOnTarget ();
    // The notes follow different sources, 1 and 6, so a reset that wrote one design to the whole
    // selection would lose the 6.
    click (reveal ([this] { return layout.exprReset; }));
    EXPECT_EQ (note (target).exprGrad, 0);
    EXPECT_EQ (note (other).exprGrad, 0);
    EXPECT_EQ (note (target).exprCol, 1);
    EXPECT_EQ (note (other).exprCol, 6) << "Pan, its own source";
}

// Turned on with no default saved, the notes take the theme's look and the card shows the colours
// the target now has.
TEST_F (NoteDesignFixture, UseTheDefaultDesignWithNoneSavedShowsTheTargetsNewColours)
{
    // With no default in use there are no saved colours for the card to show, so it has to read
    // them back from the target once the theme's look is on it.
    ASSERT_FALSE (roll.design.currentNoteDesign.inUse);
    openOnTarget ();
    ASSERT_FALSE (panel.design.designUseDefault);
    click (layout.useDefaultRow);
    ASSERT_TRUE (panel.design.designUseDefault);
    EXPECT_EQ (panel.design.designColourA, note (target).colA) << "the target's first colour";
    EXPECT_EQ (panel.design.designColourB, note (target).colB) << "and its second";
}

// Selecting an expression stop takes no undo step, so the pick that colours it takes the one step
// that brings every note's old colour back.
TEST_F (NoteDesignFixture, AnExpressionStopPickIsUndoneInOneStep)
{
    const std::vector<ColourStop> stops{{0.0f, 0xffff0000u}, {0.5f, 0xff00ff00u}, {1.0f, 0xff0000ffu}};
    for (const int id : {target, other})
        editNote (id, [&stops] (NoteData& n) { n.exprCol = 1, n.exprGrad = -1, n.ExprGS = stops; });
    openOnTarget ();
    const auto pushes = sequence.getUndoPushCount ();
    click (reveal (
        [this] { return layout.exprStopMarkers.size () > 1 ? layout.exprStopMarkers[1] : juce::Rectangle<float> (); }));
    ASSERT_EQ (panel.design.designSelectedExprStop, 1);
    EXPECT_EQ (sequence.getUndoPushCount (), pushes) << "the selection is no step";
    // Finding the marker may have left the content scrolled down. Back at the top, the colour
    // square is where it can be pressed.
    panel.design.designScroll = 0.0f;
    paintOnce ();
    const auto square = layout.svSquare;
    ASSERT_FALSE (square.isEmpty ());
    // Two pixels inside the corner, so the pick stays just short of full saturation and brightness
    // and differs from the old pure green.
    click (juce::Point<float> (square.getRight () - 2.0f, square.getY () + 2.0f));
    EXPECT_NE (note (other).ExprGS[1].colour, 0xff00ff00u) << "the pick reached the selected note";
    EXPECT_EQ (sequence.getUndoPushCount (), pushes + 1) << "the pick is one step";
    // A single undo has to restore both notes, so the pick must have written them in the same
    // step.
    sequence.undo ();
    for (const int id : {target, other})
        EXPECT_EQ (note (id).ExprGS[1].colour, 0xff00ff00u) << "undo gives note " << id << " its colour back";
}

// The FILL row's separator follows the row itself, then 8 px, then the content.
TEST_F (NoteDesignFixture, TheSeparatorFollowsTheFillRow)
{
    openOnTarget ();
    // The line is as thick as the UI scale but at least 1 px: 2 px at a scale of 2, and still 1 px
    // below a scale of 1.
    const float line = juce::jmax (1.0f, currentUiScale ());
    ASSERT_FALSE (layout.fillSolid.isEmpty ());
    EXPECT_NEAR (layout.contentViewport.getY (), layout.fillSolid.getBottom () + line + 8.0f, 0.01f);
}
