/*
 * Drives the piano roll's navigator with hand-made mouse events, both as a strip docked in the
 * header and as a floating window. The fixture lays out a rising row of notes, shows the strip and
 * paints once, because the presses aim at rectangles the painter recorded in its last paint.
 * Results are then read from the geometry's scroll and zoom, the chrome's window bounds and the
 * navigator's drag state. After a change that moves the strip or the window, a test has to paint
 * again before it aims, or it would press where things used to be.
 */
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/RollPainting.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct NavFixture : test::RollFixture
{
    NavFixture ()
    {
        // Pitches 48 to 63 start at beats 0, 8, 16 and so on up to 120, so the last note ends at
        // beat 124. The map's expected pitch limits further down follow from this range.
        for (int i = 0; i < 16; ++i)
            sequence.addNoteAt (48 + i, i * 8.0, 4.0);
        roll.syncFromModel ();
        roll.getGeometry ().navBarShown = true;
        roll.getGeometry ().updateHeaderLayout ();
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
        paintOnce ();
    }
    juce::MouseEvent event (juce::Point<float> p) const
    {
        // The press position handed to the event equals its current position, so the event's own
        // drag offset is zero even in a drag. The navigator has to remember by itself where a
        // press began. The const_casts are needed because MouseEvent takes non-const components
        // while this helper is const.
        const auto time = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, {},
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 const_cast<PianoRollEditor*> (&roll), const_cast<PianoRollEditor*> (&roll), time, p,
                                 time, 1, false);
    }
    void press (juce::Point<float> p) { roll.mouseDown (event (p)); }
    void drag (juce::Point<float> p) { roll.mouseDrag (event (p)); }
    void release (juce::Point<float> p) { roll.mouseUp (event (p)); }
    const PaintedAreas& painted () const { return roll.painter.painted; }
    RollGeometry& geo () { return roll.getGeometry (); }
    void floatIt ()
    {
        // The press alone pops the strip out. The release ends the gesture, and the paint fills in
        // the window's rectangles, which callers read next.
        press (painted ().navBarPopOutButton.getCentre ());
        release ({});
        paintOnce ();
    }
};
} // namespace

TEST_F (NavFixture, TheDockedStripScrollsByItsButtonsAndItsTrack)
{
    const auto track = painted ().navBarBounds;
    ASSERT_FALSE (track.isEmpty ());
    press (painted ().navBarRightButton.getCentre ());
    EXPECT_FLOAT_EQ (geo ().scrollX, 4.0f);
    press (painted ().navBarLeftButton.getCentre ());
    EXPECT_FLOAT_EQ (geo ().scrollX, 0.0f);

    // Three quarters along the track, between the buttons, centres the view there.
    const float T = (float) roll.timelineViewBeats ();
    // The 18 px at either end belong to the two buttons, so 36 px come off the width before the
    // fraction is taken.
    const float x = track.getX () + 18.0f + 0.75f * (track.getWidth () - 36.0f);
    press ({x, track.getCentreY ()});
    // Centring a beat means scrolling to half a view before it. The scroll may stop earlier at its
    // limit, so this is an upper bound and not an exact value.
    const float wanted = 0.75f * T - geo ().visibleBeats () / 2.0f;
    EXPECT_GT (geo ().scrollX, 0.0f);
    EXPECT_LE (geo ().scrollX, wanted + 0.001f) << "centred there, or as far as the scroll reaches";
    EXPECT_FALSE (roll.navigator.mouseUp ()) << "a track click starts no drag";

    // While the view follows the playing transport the click is taken and changes nothing.
    const float before = geo ().scrollX;
    roll.rollView.followMode = 1;
    roll.rollView.isPlaying = true;
    // 30 px lies past the 18 px left button, so this is a track click.
    press ({track.getX () + 30.0f, track.getCentreY ()});
    EXPECT_FLOAT_EQ (geo ().scrollX, before);
    roll.rollView.isPlaying = false;
}

TEST_F (NavFixture, DraggingTheViewsRightEdgeZoomsWithinItsLimits)
{
    const auto viewRect = painted ().navViewportBounds;
    ASSERT_FALSE (viewRect.isEmpty ());
    const float zoom = geo ().zoomX;
    const float y = viewRect.getCentreY ();
    // One pixel inside the rectangle is close enough to grab its right edge.
    press ({viewRect.getRight () - 1.0f, y});
    ASSERT_EQ (roll.navigator.edgeDrag, RollNavigator::right);
    // To within 2 beats of the left edge: nothing changes.
    const auto track = painted ().navBarBounds;
    const float T = (float) roll.timelineViewBeats ();
    const auto xOfBeat = [&] (float b) { return track.getX () + b / T * track.getWidth (); };
    // A view 1.5 beats wide would be under the minimum of 2, so the zoom has to stay as it was.
    drag ({xOfBeat (geo ().scrollX + 1.5f), y});
    EXPECT_FLOAT_EQ (geo ().zoomX, zoom);
    // The zoom is the timeline's length divided by the beats in view, so an edge 8 beats from the
    // scroll position gives timelineBeats / 8.
    drag ({xOfBeat (geo ().scrollX + 8.0f), y});
    EXPECT_NEAR (geo ().zoomX, (float) geo ().timelineBeats / 8.0f, 0.1f);
    drag ({track.getRight () + 500.0f, y});
    EXPECT_GE (geo ().zoomX, 1.0f);
    EXPECT_LE (geo ().zoomX, juce::jmax ((float) geo ().timelineBeats, 128.0f));
    EXPECT_TRUE (roll.navigator.mouseUp ());
    EXPECT_EQ (roll.navigator.edgeDrag, RollNavigator::none);
}

TEST_F (NavFixture, TheStripFloatsAsAWindowThatMovesResizesAndDocks)
{
    const int header = geo ().headerHeight;
    press (painted ().navBarPopOutButton.getCentre ());
    ASSERT_TRUE (geo ().navBarPoppedOut);
    EXPECT_EQ (geo ().headerHeight, header - 22) << "the header gives up the strip's row";
    const auto area = geo ().noteArea ();
    auto window = roll.chrome.navPopupBounds;
    EXPECT_FLOAT_EQ (window.getRight (), area.getRight () - 8.0f) << "placed at the note area's top right";
    EXPECT_FLOAT_EQ (window.getY (), area.getY () + 8.0f);
    release ({});
    paintOnce ();

    // Resized from its corner: never below 200 x 120 nor above 800 x 500.
    window = painted ().navPopupBounds;
    const juce::Point<float> corner (window.getRight () - 3.0f, window.getBottom () - 3.0f);
    press (corner);
    ASSERT_TRUE (roll.navigator.windowResize);
    // The pointer goes far past both limits, first towards a negative size and then beyond the
    // largest one, so each side is clamped separately.
    drag (corner - juce::Point<float> (1000.0f, 1000.0f));
    EXPECT_EQ (roll.chrome.navPopupBounds.getWidth (), 200.0f);
    EXPECT_EQ (roll.chrome.navPopupBounds.getHeight (), 120.0f);
    drag (corner + juce::Point<float> (2000.0f, 2000.0f));
    EXPECT_EQ (roll.chrome.navPopupBounds.getWidth (), 800.0f);
    EXPECT_EQ (roll.chrome.navPopupBounds.getHeight (), 500.0f);
    release ({});
    // The size is set directly on the chrome, so the paint below is needed before painted ()
    // agrees with it again.
    roll.chrome.navPopupBounds.setSize (360.0f, 240.0f);
    paintOnce ();

    // Moved by its title bar.
    window = painted ().navPopupBounds;
    const juce::Point<float> title (window.getX () + 40.0f, window.getY () + 6.0f);
    press (title);
    ASSERT_TRUE (roll.navigator.windowMove);
    drag (title + juce::Point<float> (-100.0f, 50.0f));
    EXPECT_FLOAT_EQ (roll.chrome.navPopupBounds.getX (), window.getX () - 100.0f);
    EXPECT_FLOAT_EQ (roll.chrome.navPopupBounds.getY (), window.getY () + 50.0f);
    release ({});
    paintOnce ();

    press (painted ().navPopupDockButton.getCentre ());
    EXPECT_FALSE (geo ().navBarPoppedOut);
    EXPECT_EQ (geo ().headerHeight, header);
}

TEST_F (NavFixture, AClickOnTheMapCentresTheViewThereUnlessItFollowsPlayback)
{
    floatIt ();
    const auto map = painted ().navPopupMapBounds;
    ASSERT_FALSE (map.isEmpty ());
    // Away from the view rectangle: the map's far right and top.
    const juce::Point<float> target (map.getRight () - 4.0f, map.getY () + 4.0f);
    // The 5 px margin keeps the press off the view rectangle's edges, where it could start a drag
    // instead of centring the view.
    ASSERT_FALSE (painted ().navViewportBounds.expanded (5.0f).contains (target));

    roll.rollView.followMode = 1;
    roll.rollView.isPlaying = true;
    const float x0 = geo ().scrollX, y0 = geo ().scrollY;
    press (target);
    EXPECT_FLOAT_EQ (geo ().scrollX, x0) << "consumed, nothing moves";
    EXPECT_FLOAT_EQ (geo ().scrollY, y0);
    roll.rollView.isPlaying = false;

    press (target);
    EXPECT_GT (geo ().scrollX, x0);
    const int hi = painted ().navMapHigh;
    // Rows count down from pitch 127 at row 0. With the map's top at pitch 68, the middle of the
    // view should come to row 127 - 68 = 59, give or take 1.5 rows.
    EXPECT_NEAR (geo ().scrollY + geo ().visibleRows () / 2.0f, 127.0f - (float) hi, 1.5f)
        << "the highest pitch of the map comes to the view's middle, as far as the scroll goes";
    release ({});
}

TEST_F (NavFixture, TheMapSpansTheNotesPitchesAndEveryPitchWhenAllAreGhosted)
{
    // Pitches 48 to 63: three rows to spare, and two more for the map.
    EXPECT_EQ (painted ().navMapLow, 43);
    EXPECT_EQ (painted ().navMapHigh, 68);

    // The ids are collected first so that no note changes while the list is being walked.
    std::vector<int> ids;
    for (const auto& n : roll.getNotes ())
        ids.push_back (n.id);
    for (const int id : ids)
        sequence.setNoteGhost (id, true);
    // Another vertical scroll makes the visible rows differ from the full range, so a map built
    // from them would not span 0 to 127.
    roll.setView (0.0f, 20.0f, 2.0f, 5.12f);
    paintOnce ();
    EXPECT_EQ (painted ().navMapLow, 0) << "ghosted notes alone are not the visible rows";
    EXPECT_EQ (painted ().navMapHigh, 127);

    // One note of pitch 48 is left, and five rows on either side of it give 43 to 53.
    sequence.setNoteGhost (ids.front (), false);
    paintOnce ();
    EXPECT_EQ (painted ().navMapLow, 43);
    EXPECT_EQ (painted ().navMapHigh, 53);
}

// With an LFO edited, the first press on the strip or the window only ends the edit; the next one
// is the navigator's.
TEST_F (NavFixture, WhileAnLfoIsEditedTheFirstPressOnTheNavigatorOnlyEndsTheEdit)
{
    // The docked pass has to come first, because nothing docks the window again after floatIt ().
    for (const bool floated : {false, true})
    {
        if (floated)
            floatIt ();
        test::addEditedLfoNote (sequence, roll);
        paintOnce ();
        // The map's far right, away from the view rectangle.
        const auto map = painted ().navPopupMapBounds;
        const auto at = floated ? juce::Point<float> (map.getRight () - 4.0f, map.getY () + 4.0f)
                                : painted ().navBarRightButton.getCentre ();
        ASSERT_FALSE (floated && map.isEmpty ());
        const float before = geo ().scrollX;
        press (at);
        release ({});
        EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, -1) << "floated " << floated << ": the press ends the LFO edit";
        EXPECT_FLOAT_EQ (geo ().scrollX, before) << "floated " << floated << ": and scrolls nothing";
        EXPECT_EQ (geo ().navBarPoppedOut, floated);
        press (at);
        release ({});
        EXPECT_NE (geo ().scrollX, before) << "floated " << floated << ": the next press is the navigator's";
    }
}
