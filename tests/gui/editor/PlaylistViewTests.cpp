/*
 * Drives a PlaylistView the way a user would, with hand-made mouse events, and then reads back the
 * arrangement, the view's own fields and the callback counts. A Fixture owns the arrangement and
 * the view that points at it, places clips through the model and turns a drag into press, moves
 * and release. The tests paint the view into an image before they use its hit areas, so a direct
 * change to the model is followed by a paint before the next press. Menus are not opened: the
 * tests build them to look at what is enabled, and pass result numbers straight to the handlers.
 */
#include "gui/editor/PlaylistView.h"
#include "model/Arrangement.h"
#include "tests/gui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// The event's own position also serves as its press position, with one click and no drag flag. A
// drag distance asked of such an event is therefore zero, and a handler has to remember where the
// press was from its own mouseDown.
juce::MouseEvent at (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, position,
                             now, 1, false);
}

const juce::ModifierKeys leftClick (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightClick (juce::ModifierKeys::rightButtonModifier);

juce::Image paintView (PlaylistView& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth (), view.getHeight (), true);
    juce::Graphics g (image);
    view.paint (g);
    return image;
}

/** An arrangement of two 4-beat patterns and one track, in a 900 x 200 view. */
struct Fixture
{
    // Declared before the view, which holds a pointer to it, so the view is destroyed first.
    Arrangement arrangement;
    PlaylistView view;
    // Taken as the patterns are added and used for the whole test, even after further patterns are
    // added, so the tests rely on a pattern keeping its address.
    ArrangementPattern* a = nullptr;
    ArrangementPattern* b = nullptr;
    int changes = 0, patternChanges = 0, opened = -1;
    std::vector<double> seeks;

    // The callbacks capture this, so a Fixture must stay where it was built. They only count or
    // store what the view reports; opened stays -1 until a pattern row is pressed.
    Fixture ()
    {
        a = &arrangement.addPattern ("Verse", 4.0);
        b = &arrangement.addPattern ("Chorus", 4.0);
        arrangement.addTrack ("Track 1");
        view.setArrangement (&arrangement);
        view.setSize (900, 200);
        view.onArrangementChanged = [this] { ++changes; };
        view.onPatternsChanged = [this] { ++patternChanges; };
        view.onPatternClicked = [this] (int id) { opened = id; };
        view.onSeek = [this] (double beat) { seeks.push_back (beat); };
    }
    // Paints after placing, so the new clip can be pressed at once. The returned reference holds
    // only until another clip is placed on the track.
    ArrangementClip& clip (int pattern, double start, double length)
    {
        auto& c = arrangement.placeClip (arrangement.tracks ().front (), pattern, start, length);
        paintView (view);
        return c;
    }
    // Looks the clip up afresh on each call, which keeps it valid after the list has changed. The
    // track must hold at least one clip.
    ArrangementClip& first () { return arrangement.tracks ().front ().clips.front (); }
    /** A press, moves and a release, through the view's own handlers. */
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = leftClick)
    {
        // The move goes through the halfway point before it reaches the target, so a result that
        // added up the moves instead of measuring from the press would come out wrong.
        view.mouseDown (at (view, from, mods));
        view.mouseDrag (at (view, (from + to) * 0.5f, mods));
        view.mouseDrag (at (view, to, mods));
        view.mouseUp (at (view, to, mods));
        paintView (view);
    }
};
} // namespace

TEST (PlaylistView, GeometryZoomAndScrollLimits)
{
    Fixture f;
    auto& v = f.view;
    // The time line starts at x 128, right of the pattern list, and the zoom starts at 24 pixels
    // per beat: 128 + 4 * 24 = 224.
    EXPECT_EQ (v.beatToX (4.0), 224.0f);
    // At 24 pixels per beat a length of 0.1 is 2.4 pixels, well under the minimum. The clip was
    // painted at 0.25 when placed, so it needs another paint to refresh its bounds.
    f.clip (f.a->id, 0.0, 0.25).len = 0.1;
    paintView (v);
    ASSERT_EQ (v.clipHits.size (), 1u);
    EXPECT_EQ (v.clipHits[0].bounds.getWidth (), 6.0f) << "a short clip is drawn 6 pixels wide";

    // Ctrl+wheel zooms about the mouse, between 2 and 400 pixels per beat.
    v.mouseWheelMove (at (v, {500.0f, 100.0f}, juce::ModifierKeys::commandModifier),
                      juce::MouseWheelDetails{0.0f, 0.5f, false, false, false});
    // A wheel step of 0.5 multiplies the zoom by 1.25, from 24 to 30.
    EXPECT_DOUBLE_EQ (v.pixelsPerBeat, 30.0);
    v.pixelsPerBeat = 400.0;
    // A scroll position other than 0 lets the check below notice a shift made to keep the beat
    // under the mouse in place.
    v.scrollBeat = 1.0;
    v.mouseWheelMove (at (v, {500.0f, 100.0f}, juce::ModifierKeys::commandModifier),
                      juce::MouseWheelDetails{0.0f, 0.5f, false, false, false});
    EXPECT_EQ (v.pixelsPerBeat, 400.0);
    EXPECT_EQ (v.scrollBeat, 1.0) << "at the limit nothing moves";
    v.pixelsPerBeat = 2.0;
    // A pinch factor of 0.5 would take the zoom from 2 to 1, below the lower limit.
    v.mouseMagnify (at (v, {500.0f, 100.0f}), 0.5f);
    EXPECT_EQ (v.pixelsPerBeat, 2.0);

    // Scrolling stops when the content end (at least 16 beats) plus 8 sits mid-line.
    v.pixelsPerBeat = 24.0;
    // The clip now ends at beat 10, so the minimum of 16 beats decides the content end.
    f.first ().len = 10.0;
    v.scrollBeat = 1000.0;
    v.clampScroll ();
    // The line is 772 pixels, or 32.17 beats, wide. Half of that is 16.08, so the furthest scroll
    // is 24 - 16.08 = 7.92 beats.
    EXPECT_NEAR (v.scrollBeat, 16.0 + 8.0 - (900.0 - 128.0) / 24.0 * 0.5, 1e-9);
    v.scrollBeat = -3.0;
    v.clampScroll ();
    EXPECT_EQ (v.scrollBeat, 0.0);
    v.mouseWheelMove (at (v, {500.0f, 100.0f}), juce::MouseWheelDetails{0.0f, -1.0f, false, false, false});
    // 15 percent of 32.17 beats is 4.83, which is below the 7.92 limit, so the clamp does not cut
    // it.
    EXPECT_NEAR (v.scrollBeat, (900.0 - 128.0) / 24.0 * 0.15, 1e-9) << "the wheel scrolls by a share of the view";
}

TEST (PlaylistView, ClipsMoveSnapAndTrimWithinThePattern)
{
    Fixture f;
    auto& v = f.view;
    auto& c = f.clip (f.a->id, 2.0, 4.0); // x 176..272
    const float y = 18.0f + 20.0f;
    // The drag covers 3.4 beats, which would put the start at 5.4; it lands on 5.
    f.drag ({220.0f, y}, {220.0f + 24.0f * 3.4f, y});
    EXPECT_EQ (f.first ().start, 5.0) << "whole beats without ctrl";
    EXPECT_EQ (f.changes, 1) << "one report, on the release";
    // The clip now covers beats 5 to 9, so beat 6 is in its body. Twelve pixels are half a beat,
    // giving 5.5.
    f.drag ({v.beatToX (6.0), y}, {v.beatToX (6.0) + 24.0f * 0.5f, y},
            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier));
    EXPECT_NEAR (f.first ().start, 5.5, 1e-6) << "ctrl drags by fractions";
    // From x 296 to 150 is about 6.1 beats to the left, which would take the start from 5.5 to
    // roughly -0.6.
    f.drag ({v.beatToX (7.0), y}, {150.0f, y});
    EXPECT_EQ (f.first ().start, 0.0) << "never before beat 0";

    // The end of a clip that plays once stops at the pattern's rounded length less the offset.
    f.first ().patOff = 1.0;
    paintView (v);
    // Two pixels inside the right edge takes hold of the end instead of the body. The pattern has
    // 4 beats and the offset skips 1, so the length falls from 4 to 3 although the mouse moves
    // right.
    f.drag ({v.beatToX (4.0) - 2.0f, y}, {v.beatToX (12.0), y});
    EXPECT_EQ (f.first ().len, 3.0);
    // A loop count of 0 means repeating without end, while 1 means playing once.
    f.first ().loop = 0;
    paintView (v);
    f.drag ({v.beatToX (3.0) - 2.0f, y}, {v.beatToX (20.0), y});
    EXPECT_EQ (f.first ().len, 20.0) << "a looping clip stretches without limit";

    // Its start: left until the offset reaches 0, right until 0.25 before the end.
    f.first () = c;
    auto& clip = f.first ();
    // The clip covers beats 4 to 8 and skips the first beat of its pattern. Pulling the start left
    // can reveal only that one beat, so it stops at 3 with length 5, and the end is still 8.
    clip.start = 4.0, clip.len = 4.0, clip.patOff = 1.0, clip.loop = 1;
    paintView (v);
    f.drag ({v.beatToX (4.0) + 2.0f, y}, {v.beatToX (0.0), y});
    EXPECT_EQ (clip.start, 3.0);
    EXPECT_EQ (clip.patOff, 0.0);
    EXPECT_EQ (clip.len, 5.0) << "the end stays put";
    // The end stays at 8, so the start stops at 8 - 0.25 = 7.75.
    f.drag ({v.beatToX (3.0) + 2.0f, y}, {v.beatToX (30.0), y});
    EXPECT_EQ (clip.start, 7.75);
    EXPECT_EQ (clip.len, 0.25);

    // Shift drags a copy.
    clip.start = 0.0, clip.len = 4.0, clip.patOff = 0.0, clip.name = "own";
    paintView (v);
    f.drag ({v.beatToX (2.0), y}, {v.beatToX (10.0), y},
            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    // Adding the copy can move the clips in memory, so the checks go through the track again and
    // leave the earlier reference alone. The original keeps its place in the list and the copy,
    // moved by 8 beats, follows it.
    ASSERT_EQ (f.arrangement.tracks ().front ().clips.size (), 2u);
    EXPECT_EQ (f.arrangement.tracks ().front ().clips[0].start, 0.0);
    EXPECT_EQ (f.arrangement.tracks ().front ().clips[1].start, 8.0);
    EXPECT_EQ (f.arrangement.tracks ().front ().clips[1].name, "own");
}

TEST (PlaylistView, PatternsDropOnTheFirstTrackAndTheRulerSeeks)
{
    Fixture f;
    auto& v = f.view;
    paintView (v);
    // The rows begin at y 20 and are 24 high, so the middle of the second one is y 56.
    const float row = 20.0f + 24.0f * 1.5f; // the second pattern
    // x 129 is one pixel into the time line, which makes the drop land on beat 0.
    f.drag ({40.0f, row}, {129.0f, 60.0f});
    EXPECT_EQ (f.opened, f.b->id) << "a press on a row opens it";
    ASSERT_EQ (f.arrangement.tracks ().front ().clips.size (), 1u);
    EXPECT_EQ (f.first ().start, 0.0);
    EXPECT_EQ (f.first ().pat, f.b->id);
    EXPECT_EQ (v.selectedClip, f.first ().id);
    f.drag ({40.0f, row}, {100.0f, 60.0f});
    EXPECT_EQ (f.arrangement.tracks ().front ().clips.size (), 1u) << "dropped over the list: nothing";

    // y 8 lies in the ruler. The press and release together must report one seek, and beat 3.4
    // becomes 3.
    v.mouseDown (at (v, {v.beatToX (3.4f), 8.0f}, leftClick));
    v.mouseUp (at (v, {v.beatToX (3.4f), 8.0f}, leftClick));
    ASSERT_EQ (f.seeks.size (), 1u);
    EXPECT_EQ (f.seeks[0], 3.0);
    EXPECT_EQ (v.getPlayheadBeat (), 3.0);

    // The arm buttons toggle the armed pattern.
    paintView (v);
    ASSERT_EQ (v.armButtons.size (), 2u);
    v.mouseDown (at (v, v.armButtons[0].bounds.getCentre (), leftClick));
    EXPECT_EQ (f.arrangement.armed, f.a->id);
    // Pressing the same button again disarms; an armed value of 0 stands for no pattern.
    v.mouseDown (at (v, v.armButtons[0].bounds.getCentre (), leftClick));
    EXPECT_EQ (f.arrangement.armed, 0);
}

TEST (PlaylistView, MenusEnableOnlyWhatIsSafe)
{
    Fixture f;
    auto& v = f.view;
    // An id that is not in the menu counts as disabled too. Submenus are not searched.
    auto enabled = [] (const juce::PopupMenu& menu, int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
            if (it.getItem ().itemID == id)
                return it.getItem ().isEnabled;
        return false;
    };
    // In the pattern menu result 3 is Delete; in the clip menu further down the same number is
    // Make Unique.
    EXPECT_TRUE (enabled (v.buildPatternMenu (f.b->id), 3));
    v.getOpenPatternId = [&f] { return f.b->id; };
    EXPECT_FALSE (enabled (v.buildPatternMenu (f.b->id), 3)) << "the pattern open in the roll";
    // Cleared so that the next refusal can come only from the clip that plays the pattern.
    v.getOpenPatternId = nullptr;
    const int clipId = f.clip (f.b->id, 0.0, 4.0).id; // placing more clips moves them in memory
    EXPECT_FALSE (enabled (v.buildPatternMenu (f.b->id), 3)) << "a pattern a clip plays";
    EXPECT_FALSE (enabled (v.buildClipMenu (clipId), 3)) << "the only user cannot be made unique";
    // With a second clip on the same pattern there is something to separate, so Make Unique
    // becomes available.
    f.clip (f.b->id, 4.0, 4.0);
    EXPECT_TRUE (enabled (v.buildClipMenu (clipId), 3));

    NoteSequence live;
    // No clip plays this pattern and it is not open, which leaves the binding as the only reason
    // to refuse.
    f.a->bindSequence (live);
    EXPECT_FALSE (enabled (v.buildPatternMenu (f.a->id), 3)) << "the live pattern";

    // Delete destroys the pattern; a result for a pattern gone meanwhile does nothing.
    auto& spare = f.arrangement.addPattern ("Spare", 4.0);
    // The id is copied because the reference dies with the pattern in the next call.
    const int spareId = spare.id;
    v.handlePatternResult (spareId, 3);
    EXPECT_EQ (f.arrangement.findPattern (spareId), nullptr);
    EXPECT_EQ (f.arrangement.getRetiredPatternCount (), 0u);
    const int reports = f.patternChanges;
    v.handlePatternResult (spareId, 2);
    EXPECT_EQ (f.patternChanges, reports);

    // Make Unique gives the clip a copy of its pattern, notes and colour included.
    f.b->getSequence ().addNoteAt (64, 0.0, 1.0);
    f.b->col = (std::int32_t) 0xff336699;
    const auto patterns = f.arrangement.getPatterns ().size ();
    v.handleClipResult (clipId, 3);
    ASSERT_EQ (f.arrangement.getPatterns ().size (), patterns + 1);
    // The copy is appended, so it is the last pattern.
    auto& copy = *f.arrangement.getPatterns ().back ();
    EXPECT_EQ (copy.name, "Chorus copy");
    EXPECT_EQ (copy.col, f.b->col);
    EXPECT_EQ (copy.getSequence ().getNoteCount (), 1);
    EXPECT_EQ (f.first ().pat, copy.id);
    // Result 4 mutes the clip and 5 removes it, leaving only the clip placed at beat 4.
    v.handleClipResult (clipId, 4);
    EXPECT_TRUE (f.first ().muted);
    v.handleClipResult (clipId, 5);
    EXPECT_EQ (f.arrangement.tracks ().front ().clips.size (), 1u);
}

TEST (PlaylistView, RenamingAPatternRenamesItsUnnamedClipsOnly)
{
    Fixture f;
    auto& v = f.view;
    auto& plain = f.clip (f.a->id, 0.0, 4.0);
    plain.name = "Verse";
    // Each clip is named before the next is placed, because placing can move the earlier ones. The
    // three names cover the cases: equal to the pattern's name, its own, and empty. The first and
    // last follow a rename of the pattern.
    auto& own = f.clip (f.a->id, 4.0, 4.0);
    own.name = "Mine";
    auto& blank = f.clip (f.a->id, 8.0, 4.0);
    blank.name = {};
    paintView (v);
    v.startRename (f.a->id, -1);
    ASSERT_NE (v.getRenameEditor (), nullptr);
    EXPECT_EQ (v.getRenameEditor ()->getName (), "playlistRename");
    // The first row covers y 20 to 44, so the editor sits 2 pixels inside it at top and bottom.
    EXPECT_EQ (v.getRenameEditor ()->getBounds (), juce::Rectangle<int> (6, 22, 99, 20));
    v.getRenameEditor ()->setText ("   ", false);
    v.finishRename (true);
    EXPECT_EQ (f.a->name, "Verse") << "spaces only change nothing";
    v.startRename (f.a->id, -1);
    v.getRenameEditor ()->setText ("Intro", false);
    v.finishRename (false);
    EXPECT_EQ (f.a->name, "Verse") << "Escape keeps it";
    v.startRename (f.a->id, -1);
    v.getRenameEditor ()->setText ("  Intro ", false);
    v.finishRename (true);
    EXPECT_EQ (f.a->name, "Intro");
    const auto& clips = f.arrangement.tracks ().front ().clips;
    EXPECT_EQ (clips[0].name, "Intro");
    EXPECT_EQ (clips[1].name, "Mine");
    EXPECT_EQ (clips[2].name, "Intro");
    // Three renames were begun, but only the accepted one with real text is reported.
    EXPECT_EQ (f.patternChanges, 1);
    // Lets messages still queued run while the view exists.
    test::pumpMessages (20);
}

TEST (PlaylistView, PreviewsRepeatByTheLoopCountAndReadNotesOncePerVersion)
{
    test::ScopedSkin skin (0);
    Fixture f;
    auto& v = f.view;
    f.a->getSequence ().addNoteAt (60, 0.0, 1.0);
    auto& c = f.clip (f.a->id, 0.0, 12.0);
    // Two repeats of a 4-beat pattern fill beats 0 to 8 of the 12-beat clip, and the rest stays
    // empty.
    c.loop = 2;
    const auto image = paintView (v);
    const int yMid = (int) (18 + 4 + 3 + 11 + (35 - 6 - 11) / 2.0f);
    // Looks at five pixels in one column, y 43 to 47, since yMid works out as 36 + 9 = 45. One
    // bright pixel is enough, so the note's exact row may differ by two pixels.
    auto lit = [&image, yMid] (float x)
    {
        int n = 0;
        for (int dy = -2; dy <= 2; ++dy)
            n += image.getPixelAt ((int) x, yMid + dy).getBrightness () > 0.6f ? 1 : 0;
        return n > 0;
    };
    EXPECT_TRUE (lit (v.beatToX (0.5)));
    EXPECT_TRUE (lit (v.beatToX (4.5)));
    EXPECT_FALSE (lit (v.beatToX (8.5))) << "two repeats only";
    const int reads = v.previewReads;
    paintView (v);
    EXPECT_EQ (v.previewReads, reads) << "an unchanged sequence is not read again";
    f.a->getSequence ().addNoteAt (62, 2.0, 1.0);
    paintView (v);
    // One paint after an edit costs one read, for the one pattern that changed.
    EXPECT_EQ (v.previewReads, reads + 1);

    // This part only writes a picture per skin for viewing by eye and checks nothing. Both passes
    // add to the same fixture, so the second has one more note and one more clip.
    for (int skinIndex : {0, 1})
    {
        test::ScopedSkin s (skinIndex);
        f.b->getSequence ().addNoteAt (67, 1.0, 2.0);
        f.clip (f.b->id, 13.0, 8.0).loop = 0;
        f.arrangement.armed = f.b->id;
        v.getOpenPatternId = [&f] { return f.a->id; };
        test::writePng (paintView (v), skinIndex == 0 ? "playlist-dark" : "playlist-light");
    }
}

// Delete in a pattern's menu destroys the pattern with its sequence at once; nothing of it is
// kept for a later purge.
TEST (PlaylistView, DeletingAPatternFromItsMenuDestroysItAtOnce)
{
    Fixture f;
    // Only the id is kept, since the pattern itself is about to go.
    const int id = f.arrangement.addPattern ("Spare", 4.0).id;
    paintView (f.view);
    f.view.handlePatternResult (id, 3);
    EXPECT_EQ (f.arrangement.findPattern (id), nullptr);
    EXPECT_EQ (f.arrangement.getRetiredPatternCount (), 0u) << "the deleted pattern is still alive, retired";
}
