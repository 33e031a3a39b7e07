/*
 * Tests what the roll does to notes under the pointer: preview sound, erasing, solo, theme
 * colours, and the editing of pitch points, segments, the points box and expression lanes. A
 * typical test adds notes to the sequence, syncs the roll, aims with the roll's geometry and sends
 * a press, drags and a release through the pointer driver. Results are read back from the
 * sequence, while the fake host collects the MIDI messages and the solo count. Many tests also
 * compare the undo push count from before and after, so that one gesture stays one undo step.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "model/NoteSequence.h"
#include "model/NoteSequenceEdit.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/gui/roll/TuningChoice.h"
#include "tests/support/NoteBuilder.h"
#include "tools/generators/CurveShapes.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
// A point's t is a fraction of the note's length and p an offset in semitones from the note's
// pitch. The other members keep their defaults.
PitchPoint actionPoint (double t, double p)
{
    PitchPoint point;
    point.t = t, point.p = p;
    return point;
}

struct ActionFixture : test::RollFixture
{
    // The host has to outlive the roll's use of it. As a member of the derived struct it is
    // destroyed before the base's roll, which is why the destructor detaches it first.
    test::FakeRollHost host;
    test::PointerDriver pointer{roll};

    ActionFixture ()
    {
        roll.setHost (&host);
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    }
    ~ActionFixture () override { roll.setHost (nullptr); }
    const RollGeometry& g () { return roll.getGeometry (); }
    /** One pixel in beats and in semitones: presses land on whole pixels. */
    double px () { return 1.0 / g ().pixelsPerBeat (); }
    double row () { return 1.0 / g ().pixelsPerRow (); }
    // pitchToY gives the top of a pitch's row, and y grows downwards, so half a row is added to
    // reach the middle. Moving up by one row is therefore a negative y and a higher pitch.
    float rowCentre (double pitch) { return g ().pitchToY (pitch) + g ().pixelsPerRow () * 0.5f; }
    int add (const NoteData& n)
    {
        // Without the sync the roll would not yet know the note when a press looks for it.
        const int id = sequence.addNote (n);
        roll.syncFromModel ();
        return id;
    }
    NoteData note (int id)
    {
        // Reads from the sequence, not from the roll's copy. A missing id fails the test through
        // EXPECT and returns a default note, since ASSERT cannot be used in a function that
        // returns a value.
        NoteData n;
        EXPECT_TRUE (sequence.getNote (id, n));
        return n;
    }
    /** The bytes sent since the last call, one message a line, as "90 3c 50". */
    std::vector<std::string> sent ()
    {
        std::vector<std::string> out;
        for (const auto& m : host.guiMidi)
            out.push_back (juce::String::toHexString (m.getRawData (), m.getRawDataSize ()).toStdString ());
        // Clearing here is what makes each call report just the messages that came after the
        // previous one.
        host.guiMidi.clear ();
        return out;
    }
};
} // namespace

TEST_F (ActionFixture, AGrabbedNoteSoundsOnChannel16AndBendsWithTheMove)
{
    const int id = add (noteOf (60, 2.0, 2.0).withVelocity (100));
    const juce::Point<float> at{g ().beatToX (3.0), rowCentre (60.0)};
    pointer.press (at);
    // The low digit f of each status byte is channel 16. 00 40 is the wheel at 8192, 0a and 4a are
    // controllers 10 and 74 at 64, df 7f is full channel pressure, and 9f 3c 50 starts note 60 at
    // velocity 80, not at the note's own 100.
    EXPECT_EQ (sent (), std::vector<std::string> ({"ef 00 40", "bf 0a 40", "bf 4a 40", "df 7f", "9f 3c 50"}))
        << "centred wheel, the expression defaults, then the note at the preview velocity 80";
    // Half a semitone up with Ctrl (fine): the wheel moves by half a semitone of the 48 range.
    pointer.setModifiers (juce::ModifierKeys::commandModifier);
    pointer.dragTo (at + juce::Point<float> (0.0f, -g ().pixelsPerRow () * 0.5f));
    const auto bend = sent ();
    ASSERT_FALSE (bend.empty ());
    // 8192 / 48 * 0.5 is 85.3, rounded to 85, so the wheel is expected at 8277, which goes out as
    // "ef 55 40". Just the last message is compared, because a drag may send more than one.
    const int wheel = 8192 + (int) std::lround (8192.0 / 48.0 * 0.5);
    const auto expected = juce::String::toHexString (juce::MidiMessage::pitchWheel (16, wheel).getRawData (), 3);
    EXPECT_EQ (bend.back (), expected.toStdString ()) << bend.size () << " " << bend.front ();
    pointer.release ();
    EXPECT_EQ (sent (), std::vector<std::string> ({"8f 3c 00", "ef 00 40"})) << "note-off and a centred wheel";
    // Beat 3 is halfway through a note that runs from 2 to 4, so the bend is read at 0.5.
    EXPECT_NEAR (note (id).pitchOffsetAt (0.5), 0.5, 0.05) << "Ctrl bends the note by its curve";
}

TEST_F (ActionFixture, AGrabbedGroupSoundsAtMostEightNotesOnChannelsTwoToNine)
{
    // All ten notes sound at beat 3, so the cap of eight is reached with two notes to spare.
    std::set<int> ids;
    for (int i = 0; i < 10; ++i)
        ids.insert (add (noteOf (50 + i, 2.0, 2.0)));
    roll.rollView.selectedNoteIds = ids;
    roll.gestures.previewSelectionAt (g ().beatToX (3.0));
    int noteOns = 0;
    std::set<int> channels;
    for (const auto& m : host.guiMidi)
        if (m.isNoteOn ())
            ++noteOns, channels.insert (m.getChannel ());
    EXPECT_EQ (noteOns, 8);
    EXPECT_EQ (channels, std::set<int> ({2, 3, 4, 5, 6, 7, 8, 9}));
    // The note-ons are dropped so that the count below covers the release alone: 8 notes with 2
    // messages each make 16.
    host.guiMidi.clear ();
    EXPECT_TRUE (roll.gestures.releasePreviewNotes ());
    EXPECT_EQ (host.guiMidi.size (), 16u) << "a note-off and a centred wheel each";
}

TEST_F (ActionFixture, PreviewVelocities)
{
    auto& settings = AppSettings::instance ();
    // The settings object is shared with every other test, so the old value is put back at the
    // end. The checks use EXPECT, which carries on after a failure, so that line is reached either
    // way.
    const bool keep = settings.previewNoteVelocity;
    settings.previewNoteVelocity = true;
    // With the setting on, a velocity of 0 falls back to 80, 200 is capped at the MIDI maximum of
    // 127 and 64 passes through. With it off, 64 gives the fixed 80.
    EXPECT_EQ (roll.gestures.previewVelocity (0), 80);
    EXPECT_EQ (roll.gestures.previewVelocity (200), 127);
    EXPECT_EQ (roll.gestures.previewVelocity (64), 64);
    settings.previewNoteVelocity = false;
    EXPECT_EQ (roll.gestures.previewVelocity (64), 80);
    settings.previewNoteVelocity = keep;
}

TEST_F (ActionFixture, PointDeleteKeepsEndPointsAndLfosFollowTheirAnchors)
{
    PitchLfo onTwo, later;
    // ai0 and ai1 are the indexes of the points an LFO hangs between. Deleting point 2 removes the
    // LFO on 2 and 3, and the one on 3 and 4 has to become 2 and 3 to stay on the same points.
    onTwo.ai0 = 2, onTwo.ai1 = 3;
    later.ai0 = 3, later.ai1 = 4;
    const int a = add (noteOf (60, 0.0, 4.0)
                           .withPitch ({actionPoint (0.0, 0), actionPoint (0.2, 1), actionPoint (0.4, 2),
                                        actionPoint (0.6, 1), actionPoint (0.8, 0), actionPoint (1.0, 0)})
                           .withLfo (onTwo)
                           .withLfo (later));
    const int b =
        add (noteOf (64, 0.0, 4.0).withPitch ({actionPoint (0.0, 0), actionPoint (0.5, 1), actionPoint (1.0, 0)}));

    // Index 0 is an end point. The delete is refused with a notice and the curve keeps its six
    // points.
    roll.gestures.deletePitchPoints (a, 0);
    EXPECT_EQ (roll.notices.toastText (), "End points define the note - delete the note instead");
    EXPECT_EQ (note (a).PP.size (), 6u);

    roll.gestures.deletePitchPoints (a, 2);
    auto n = note (a);
    ASSERT_EQ (n.PP.size (), 5u);
    ASSERT_EQ (n.LFO.size (), 1u) << "the LFO anchored on the point goes";
    EXPECT_EQ (n.LFO[0].ai0, 2) << "anchors after the point move down";

    const auto pushes = sequence.getUndoPushCount ();
    // The clicked point is part of the selection, so the whole selection is deleted. Points 0 and
    // 4 are the ends of the first note's five remaining points and stay, while its point 1 and the
    // second note's point 1 go, leaving 4 and 2 points.
    roll.rollView.selectedPoints = {{a, 0}, {a, 1}, {a, 4}, {b, 1}};
    roll.gestures.deletePitchPoints (a, 1);
    EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u) << "two notes, one undo step";
    EXPECT_EQ (note (a).PP.size (), 4u);
    EXPECT_EQ (note (b).PP.size (), 2u);
    EXPECT_EQ (roll.notices.toastText (), "End points stay - they are the note's start and end");
    EXPECT_TRUE (roll.rollView.selectedPoints.empty ());
}

TEST_F (ActionFixture, APointDeleteReachesTheSmartLinkedNotes)
{
    // The three notes share one curve, so the link alone can explain why one follows and the other
    // does not.
    const PitchCurve shape{actionPoint (0.0, 0), actionPoint (0.5, 2), actionPoint (1.0, 0)};
    const int a = add (noteOf (60, 0.0, 2.0).withPitch (shape));
    const int linked = add (noteOf (67, 4.0, 2.0).withPitch (shape));
    const int apart = add (noteOf (64, 8.0, 2.0).withPitch (shape));
    {
        // Two notes with the same sgrp count as linked. The braces end the edit before the roll
        // syncs, and the undo count is taken after that, so setting up the link does not enter
        // into it.
        NoteSequence::ScopedEdit edit (sequence);
        edit.findNoteForEdit (a)->sgrp = 3;
        edit.findNoteForEdit (linked)->sgrp = 3;
        edit.publish ();
    }
    roll.syncFromModel ();
    const auto pushes = sequence.getUndoPushCount ();
    roll.gestures.deletePitchPoints (a, 1);
    EXPECT_EQ (note (a).PP.size (), 2u);
    EXPECT_EQ (note (linked).PP.size (), 2u) << "the linked note loses the point too";
    EXPECT_EQ (note (linked).nn, 67) << "and keeps its own pitch";
    EXPECT_EQ (note (apart).PP.size (), 3u);
    EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u);
    // A single undo has to restore the linked note as well, which shows that both deletes share
    // one step.
    sequence.undo ();
    EXPECT_EQ (note (linked).PP.size (), 3u);
}

TEST_F (ActionFixture, SoloReplacesTheSoloSetAndClearsItWhenAllAreSolo)
{
    const int a = add (noteOf (60, 0.0, 1.0));
    const int b = add (noteOf (62, 1.0, 1.0));
    // This note starts out solo but stays outside the selection, so it can show that a new solo
    // set replaces the old one instead of adding to it.
    const int c = add (noteOf (64, 2.0, 1.0).soloed ());
    EXPECT_EQ (roll.gestures.soloMenuLabel (a), "Solo Note");
    roll.rollView.selectedNoteIds = {a, b};
    EXPECT_EQ (roll.gestures.soloMenuLabel (a), "Solo 2 notes");
    EXPECT_EQ (roll.gestures.soloMenuLabel (c), "Unsolo Note") << "an unselected note alone";
    roll.gestures.toggleSolo (a);
    EXPECT_TRUE (note (a).solo && note (b).solo);
    EXPECT_FALSE (note (c).solo) << "the solo set is replaced";
    EXPECT_EQ (host.soloCount, 2);
    EXPECT_EQ (roll.gestures.soloMenuLabel (a), "Unsolo 2 notes");
    // Both selected notes are solo by now, so the same call switches solo off instead of setting
    // it again.
    roll.gestures.toggleSolo (a);
    EXPECT_FALSE (note (a).solo || note (b).solo || note (c).solo);
    EXPECT_EQ (roll.notices.toastText (), "Solo off");
    EXPECT_EQ (host.soloCount, 0);
}

TEST_F (ActionFixture, AThemeChangeRecoloursTheNotesThatFollowedTheTheme)
{
    // The theme is shared by all tests, so the skin is set to a known one here and set back to it
    // at the end.
    Theme::get ().setSkinIndex (0);
    const int plain = add (noteOf (60, 0.0, 1.0));
    NoteData custom = noteOf (62, 1.0, 1.0);
    custom.hasCustomColours = true;
    custom.colA = custom.colB = 0xFF123456u;
    const int own = add (custom);
    const auto first = juce::String::toHexString ((juce::int64) note (plain).colA);
    roll.syncThemeNoteGradient ();
    EXPECT_EQ (juce::String::toHexString ((juce::int64) note (plain).colA), first)
        << "the first call only records the theme";
    roll.syncThemeNoteGradient ();
    // desDef is still false after two calls under the same skin. It turns true further down, when
    // the note really takes the new theme's colour.
    EXPECT_FALSE (note (plain).desDef) << "the same theme changes nothing";

    Theme::get ().setSkinIndex (3);
    roll.syncThemeNoteGradient ();
    const auto stops = themeNoteGradientStops ();
    ASSERT_FALSE (stops.empty ());
    // The note takes the first stop of the new gradient as its colA.
    EXPECT_EQ (note (plain).colA, stops.front ().colour);
    EXPECT_TRUE (note (plain).desDef);
    EXPECT_EQ (note (own).colA, 0xFF123456u) << "a colour of its own stays";
    Theme::get ().setSkinIndex (0);
}

TEST_F (ActionFixture, ARightStrokeErasesWhatItCrossesAsOneUndoStep)
{
    // The notes start at beats 2, 4, 6, 8 and 10, and the stroke runs from beat 1 to beat 12, so
    // it begins and ends on empty space.
    for (int i = 0; i < 5; ++i)
        add (noteOf (60, 2.0 + i * 2.0, 1.0));
    const auto before = sequence.getNoteCount ();
    const juce::Point<float> from{g ().beatToX (1.0), rowCentre (60.0)}, to{g ().beatToX (12.0), rowCentre (60.0)};
    const auto pushes = sequence.getUndoPushCount ();
    pointer.press (from, juce::ModifierKeys::rightButtonModifier);
    // A single drag event covers the whole way. The eraser has to check points between the press
    // and this position, or it would miss the notes in the middle.
    pointer.dragTo (to);
    pointer.release (to);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "one fast event still crosses every note";
    EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u);
    sequence.undo ();
    EXPECT_EQ (sequence.getNoteCount (), before);
}

TEST_F (ActionFixture, TheEraserStepsAtMostThreePixelsAndAtMost400Times)
{
    bool erased = false;
    // The start of the stroke is planted by hand. With lastValid set, the next call erases along
    // the line from there instead of starting afresh.
    roll.gestures.eraser.last = {50.0f, 300.0f};
    roll.gestures.eraser.lastValid = true;
    // 0.6 and 0.8 form a unit direction, so the stroke is 1300 px long. At 3 px a step that would
    // take 434 steps, which the cap cuts to 400 slightly longer ones of 3.25 px.
    roll.gestures.eraseAlong (50.0f + 1300.0f * 0.6f, 300.0f + 1300.0f * 0.8f, erased);
    EXPECT_EQ (roll.gestures.eraser.lastSteps, 400);
    // 30 px at 3 px a step is 10 steps, well below the cap.
    roll.gestures.eraseAlong (roll.gestures.eraser.last.x + 30.0f, roll.gestures.eraser.last.y, erased);
    EXPECT_EQ (roll.gestures.eraser.lastSteps, 10);
    EXPECT_FALSE (erased);
}

TEST_F (ActionFixture, AThinNoteIsErasedWithin4PxButAGhostIsNot)
{
    const double px = 1.0 / g ().pixelsPerBeat ();
    // Both notes are 3 px wide, and the probe sits 3.5 px to the left of their start. It misses
    // the drawn note but is inside the 4 px reach.
    const int thin = add (noteOf (60, 4.0, 3.0 * px));
    const int ghost = add (noteOf (62, 4.0, 3.0 * px));
    sequence.setNoteGhost (ghost, true);
    roll.syncFromModel ();
    const float x = g ().beatToX (4.0) - 3.5f;
    EXPECT_EQ (roll.gestures.eraserNoteAt (x, rowCentre (60.0)), thin);
    EXPECT_EQ (roll.gestures.eraserNoteAt (x, rowCentre (62.0)), -1);
}

TEST_F (ActionFixture, SmartLinkedNotesTakeAPointDragWhileItRuns)
{
    const PitchCurve shape{actionPoint (0.0, 0), actionPoint (0.5, 0), actionPoint (1.0, 0)};
    const int a = add (noteOf (60, 2.0, 2.0).withPitch (shape));
    const int linked = add (noteOf (67, 8.0, 2.0).withPitch (shape));
    {
        NoteSequence::ScopedEdit edit (sequence);
        edit.findNoteForEdit (a)->sgrp = 3;
        edit.findNoteForEdit (linked)->sgrp = 3;
        edit.publish ();
    }
    roll.syncFromModel ();
    const juce::Point<float> at{g ().beatToX (3.0), rowCentre (60.0)};
    // Beat 3 is the middle of a note from 2 to 4, so the press has to land on point 1. The hit is
    // asserted first, because a miss would grab something else and make the later checks
    // meaningless.
    ASSERT_EQ (roll.pitchPointAt (at.x, at.y), std::make_pair (a, 1));
    const auto pushes = sequence.getUndoPushCount ();
    pointer.press (at);
    pointer.dragTo (at + juce::Point<float> (0.0f, -2.0f * g ().pixelsPerRow ()));
    // Two rows up are two semitones. The check comes before the release, so it sees the linked
    // note change during the drag and not just when the edit is finished.
    EXPECT_DOUBLE_EQ (note (a).PP[1].p, 2.0);
    EXPECT_DOUBLE_EQ (note (linked).PP[1].p, 2.0) << "the linked note follows before the release";
    EXPECT_EQ (note (linked).nn, 67);
    pointer.release ();
    EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u);
    sequence.undo ();
    EXPECT_DOUBLE_EQ (note (a).PP[1].p, 0.0);
    EXPECT_DOUBLE_EQ (note (linked).PP[1].p, 0.0) << "one undo step takes both back";
}

TEST_F (ActionFixture, APitchPointStopsAtTheBendRangeAndSaysSo)
{
    roll.setView (0.0f, 0.0f, 2.0f, 0.5f); // small rows: 60 semitones fit the roll
    const int id =
        add (noteOf (40, 2.0, 2.0).withPitch ({actionPoint (0.0, 0), actionPoint (0.5, 0), actionPoint (1.0, 0)}));
    const juce::Point<float> at{g ().beatToX (3.0), rowCentre (40.0)};
    ASSERT_EQ (roll.pitchPointAt (at.x, at.y), std::make_pair (id, 1));
    const auto pushes = sequence.getUndoPushCount ();
    pointer.press (at);
    // The pointer asks for 60 semitones, and the point stops at 48. The limit applies to the
    // offset from the note's own pitch 40, not to the pitch reached.
    pointer.dragTo (at + juce::Point<float> (0.0f, -60.0f * g ().pixelsPerRow ()));
    EXPECT_DOUBLE_EQ (note (id).PP[1].p, 48.0);
    // The middle of the hint is left unchecked, so just its fixed beginning and end are compared.
    EXPECT_TRUE (roll.gestures.contextHint.startsWith ("Max bend reached: +/-48 st from "))
        << roll.gestures.contextHint;
    EXPECT_TRUE (roll.gestures.contextHint.endsWith (" - drag the note's body to move the whole note"));
    pointer.release ();
    EXPECT_EQ (sequence.getUndoPushCount () - pushes, 1u);
    sequence.undo ();
    EXPECT_DOUBLE_EQ (note (id).PP[1].p, 0.0);
}

TEST_F (ActionFixture, APitchPointOnFoldedRowsSnapsToTheGridAsOnPlainRows)
{
    const int id =
        add (noteOf (60, 2.0, 2.0).withPitch ({actionPoint (0.0, 0), actionPoint (0.5, 0), actionPoint (1.0, 0)}));
    auto scale = roll.getScale ();
    scale.highlight = scale.fold = true;
    roll.setScale (scale);
    // The rows fold at the next release.
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    // Changing the scale does not fold the rows at once, so a mouse release is sent straight to
    // the watcher. The position below is worked out after that, because folding changes the
    // geometry.
    const juce::MouseEvent up (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll,
                               juce::Time::getCurrentTime (), {}, juce::Time::getCurrentTime (), 1, false);
    roll.foldReleaseWatcher.mouseUp (up);
    ASSERT_TRUE (g ().rowsFolded);
    const juce::Point<float> at{g ().beatToX (3.0), rowCentre (60.0)};
    ASSERT_EQ (roll.pitchPointAt (at.x, at.y), std::make_pair (id, 1));
    pointer.press (at);
    // 1.4 rows up snap to 1 semitone, while 1.5 rows with Ctrl stay at about 1.5.
    pointer.dragTo (at + juce::Point<float> (0.0f, -1.4f * g ().pixelsPerRow ()));
    EXPECT_DOUBLE_EQ (note (id).PP[1].p, 1.0) << "snapped while it drags";
    pointer.setModifiers (juce::ModifierKeys::ctrlModifier);
    pointer.dragTo (at + juce::Point<float> (0.0f, -1.5f * g ().pixelsPerRow ()));
    EXPECT_NEAR (note (id).PP[1].p, 1.5, 0.05) << "Ctrl leaves it fine";
    pointer.release ();
}

TEST_F (ActionFixture, TheLastPointCarriesTheNotesEndAndTheOthersKeepTheirBeats)
{
    const int id =
        add (noteOf (60, 2.0, 1.0).withPitch ({actionPoint (0.0, 0), actionPoint (0.5, 0), actionPoint (1.0, 0)}));
    const juce::Point<float> at{g ().beatToX (3.0), rowCentre (60.0)};
    pointer.press (at);
    pointer.setModifiers (juce::ModifierKeys::altModifier); // off the grid
    pointer.dragTo ({g ().beatToX (3.5), at.y});
    pointer.release ();
    const auto n = note (id);
    // The end moves from beat 3 to 3.5, so the length grows from 1 to 1.5. To stay on beat 2.5,
    // the middle point's t has to fall from 0.5 to 0.5 / 1.5, about 0.333, while the last point's
    // t remains 1.
    EXPECT_NEAR (n.len, 1.5, 1e-6);
    EXPECT_NEAR (n.start + n.len * n.PP[1].t, 2.5, 1e-9) << "the middle point stays on its beat";
    EXPECT_DOUBLE_EQ (n.PP.back ().t, 1.0);
}

TEST_F (ActionFixture, AMiddlePointStopsAtItsNeighbourUnlessAltLetsItPass)
{
    // Over four beats the points lie on beats 0, 1, 2 and 4. Dragging point 1 to beat 3 would
    // carry it past its neighbour on beat 2.
    const int id = add (
        noteOf (60, 0.0, 4.0)
            .withPitch ({actionPoint (0.0, 0), actionPoint (0.25, 0), actionPoint (0.5, 0), actionPoint (1.0, 0)}));
    const juce::Point<float> at{g ().beatToX (1.0), rowCentre (60.0)};
    pointer.press (at);
    pointer.dragTo ({g ().beatToX (3.0), at.y});
    EXPECT_LT (note (id).PP[1].t, 0.5);
    pointer.release ();
    // The first drag is undone and the roll synced again, so the second one starts from the same
    // curve and the same press position.
    sequence.undo ();
    roll.syncFromModel ();
    pointer.press (at);
    pointer.setModifiers (juce::ModifierKeys::altModifier);
    pointer.dragTo ({g ().beatToX (3.0), at.y});
    // Points are kept in time order, so passing the neighbour turns index 1 into 2. The drag has
    // to follow that change, or it would go on moving the wrong point. Beat 3 of 4 gives t 0.75.
    EXPECT_EQ (roll.gestures.pointDrag.index, 2) << "the dragged point keeps being the dragged one";
    EXPECT_NEAR (note (id).PP[2].t, 0.75, 0.01);
    pointer.release ();
}

TEST_F (ActionFixture, SelectedPointsMoveTogetherByTheDragsTimeAndWholeSemitones)
{
    const int id = add (noteOf (60, 0.0, 4.0)
                            .withPitch ({actionPoint (0.0, 0), actionPoint (0.25, 0), actionPoint (0.5, 0),
                                         actionPoint (0.75, 0), actionPoint (1.0, 0)}));
    const auto before = note (id);
    roll.setTool (0, 2);
    roll.rollView.selectedPoints = {{id, 1}, {id, 2}, {id, 3}};
    // Point 1: the middle one lies under the points box's centre handle, which moves the box.
    const juce::Point<float> at{g ().beatToX (1.0), rowCentre (60.0)};
    const auto pushes = sequence.getUndoPushCount ();
    pointer.press (at);
    pointer.setModifiers (juce::ModifierKeys::altModifier); // off the grid
    // The drag covers half a beat and 2.3 rows, spread over several events. The rise becomes 2
    // whole semitones.
    pointer.dragAlong (at + juce::Point<float> (0.5f * g ().pixelsPerBeat (), -2.3f * g ().pixelsPerRow ()), 3);
    pointer.release ();
    const auto n = note (id);
    // Half a beat is 0.125 of a four-beat note, so the times 0.25, 0.5 and 0.75 become 0.375,
    // 0.625 and 0.875. The end points are not selected, so they stay and the note's start does
    // too.
    const double times[] = {0.0, 0.375, 0.625, 0.875, 1.0}, offsets[] = {0, 2, 2, 2, 0};
    for (int k = 0; k < 5; ++k)
    {
        // One pixel in beats, divided by the note's four beats, is the allowance for the press
        // being placed on a whole pixel.
        EXPECT_NEAR (n.PP[(size_t) k].t, times[k], px () / 4.0) << k;
        EXPECT_EQ (n.PP[(size_t) k].p, offsets[k]) << k;
    }
    EXPECT_EQ (n.start, 0.0);
    EXPECT_EQ (sequence.getUndoPushCount (), pushes + 1);
    sequence.undo ();
    EXPECT_EQ (note (id).PP[2].t, before.PP[2].t);
    EXPECT_EQ (note (id).PP[2].p, 0.0);
}

TEST_F (ActionFixture, APitchPointDraggedOnTheTuningLandsOnItAloneOrWithASelection)
{
    // Dragged to E over a C bass in 5-Limit Major, the point sounds the just third 5/4.
    for (const bool three : {false, true})
    {
        SCOPED_TRACE (three ? "three points selected" : "one point");
        sequence.clear ();
        roll.rollView.selectedPoints.clear ();
        add (noteOf (48, 0.0, 4.0));
        const int id = add (noteOf (60, 0.0, 4.0)
                                .withPitch ({actionPoint (0.0, 0), actionPoint (0.25, 0), actionPoint (0.5, 0),
                                             actionPoint (0.75, 0), actionPoint (1.0, 0)}));
        test::chooseTuning (roll, "5-Limit Major");
        roll.setTool (0, 0);
        if (three)
            roll.rollView.selectedPoints = {{id, 1}, {id, 2}, {id, 4}}; // the grabbed point off the box's handles
        const juce::Point<float> at{g ().beatToX (2.0), rowCentre (60.0)};
        ASSERT_EQ (roll.pitchPointAt (at.x, at.y), std::make_pair (id, 2));
        pointer.press (at);
        // The pointer aims at the middle of row 64, which is the tempered E. The tuning then has
        // to pull the point to its own E.
        pointer.dragAlong ({at.x, rowCentre (64.0)}, 3);
        pointer.release ();
        const auto n = note (id);
        // A 5/4 third is 386.31 cents, 13.69 less than the 400 of equal temperament, so the point
        // should sound at 64 - 0.1369.
        EXPECT_NEAR (n.exactPitch () + n.PP[2].p, 64.0 - 0.1369, 0.002);
    }
}

TEST_F (ActionFixture, AnLfoOverADraggedPointABentSegmentOrAMovedPointBoxRidesOnTheNewCurve)
{
    struct Case
    {
        const char* name;
        // Beat 2 is on point 2 and also at the centre of the box around points 1 to 3. Beat 0.5
        // lies between points 0 and 1, so that press meets the segment.
        double beat;
        juce::ModifierKeys mods;
        int tool;
        std::set<std::pair<int, int>> selected; // point indexes, of the note
    } cases[] = {
        {"the middle point dragged up", 2.0, {}, 0, {}},
        {"the first segment bent up with Alt", 0.5, juce::ModifierKeys::altModifier, 0, {}},
        {"the box of three points moved up", 2.0, {}, 1, {{0, 1}, {0, 2}, {0, 3}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        sequence.clear ();
        PitchLfo lfo;
        // The LFO hangs from the first point to the last, so each of the three edits changes the
        // curve beneath it.
        lfo.ai0 = 0, lfo.ai1 = 4, lfo.t0 = 0.0, lfo.t1 = 1.0, lfo.cy = 4.0, lfo.dp = 0.25;
        lfo.SP = sineShapePoints ();
        lfo.DP = {{0.0, 1.0}, {1.0, 1.0}};
        const int id = add (noteOf (60, 0.0, 4.0)
                                .withPitch ({actionPoint (0.0, 0), actionPoint (0.25, 0), actionPoint (0.5, 0),
                                             actionPoint (0.75, 0), actionPoint (1.0, 0)})
                                .withLfo (lfo));
        // Renders the LFO once, so that GP holds a wave made from the flat curve. The gesture has
        // to replace it.
        roll.pitchOps.refreshNoteAfterEdit (id);
        roll.setTool (c.tool, 0);
        roll.rollView.selectedPoints.clear ();
        // The table is built before the note exists, so its pairs carry a placeholder first value.
        // Just the point index is used, together with the real id.
        for (const auto& [unused, k] : c.selected)
            roll.rollView.selectedPoints.insert ({id, k});
        ASSERT_FALSE (note (id).LFO.front ().GP.empty ());
        const juce::Point<float> at{g ().beatToX (c.beat), rowCentre (60.0)};
        pointer.press (at, c.mods);
        pointer.dragAlong ({at.x, rowCentre (62.0)}, 3);
        pointer.release ();
        const auto rendered = note (id).LFO.front ().GP;
        ASSERT_FALSE (rendered.empty ());
        double highest = -1e9;
        for (const auto& point : rendered)
            highest = std::max (highest, point.p);
        // The drag goes up two semitones, and 1.0 is half of that.
        EXPECT_GT (highest, 1.0) << "the wave follows the raised curve";
        // The note is rendered afresh and compared with what the gesture left behind. A GP that
        // was only shifted, or not updated at the last step, would differ from it.
        roll.pitchOps.refreshNoteAfterEdit (id);
        const auto fresh = note (id).LFO.front ().GP;
        ASSERT_EQ (fresh.size (), rendered.size ());
        for (size_t i = 0; i < fresh.size (); ++i)
            EXPECT_NEAR (fresh[i].p, rendered[i].p, 1e-9) << i;
    }
    roll.setTool (0, 0);
    roll.rollView.selectedPoints.clear ();
}

TEST_F (ActionFixture, ErasingALanePointTakesItsLfoAlongAndKeepsTheOthersOnTheirPoints)
{
    AutomationCurve lane;
    for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0})
    {
        AutomationPoint point;
        point.t = t, point.v = 0.5;
        lane.push_back (point);
    }
    // The lane is chosen by type, 0 for pressure and 1 for slide. The third LFO uses the same
    // indexes as the second but on the slide lane, so it shows that indexes are shifted for the
    // edited lane alone.
    ExpressionLfo tiedToErased, after, otherLane;
    tiedToErased.type = 0, tiedToErased.ai0 = 1, tiedToErased.ai1 = 2;
    after.type = 0, after.ai0 = 3, after.ai1 = 4;
    otherLane.type = 1, otherLane.ai0 = 3, otherLane.ai1 = 4;
    const int id = add (noteOf (60, 0.0, 4.0)
                            .withPressure (lane)
                            .withSlide (lane)
                            .withExpressionLfo (tiedToErased)
                            .withExpressionLfo (after)
                            .withExpressionLfo (otherLane));
    roll.setTool (0, 0);
    roll.clicks.pencilSubMode = 2; // the Pencil on the pressure lane
    // Values 0 to 1 span five rows upwards from the middle of the note's row. A value of 0.5 is
    // therefore 2.5 rows up, and beat 2 is t 0.5, which is point 2.
    const juce::Point<float> at{g ().beatToX (2.0), rowCentre (60.0) - 5.0f * g ().pixelsPerRow () * 0.5f};
    pointer.press (at, juce::ModifierKeys::rightButtonModifier);
    pointer.release ();
    roll.clicks.pencilSubMode = 0;
    const auto n = note (id);
    ASSERT_EQ (n.PressP.size (), 4u) << "the point under the press is erased";
    EXPECT_EQ (n.SlideP.size (), 5u);
    ASSERT_EQ (n.ExprLFO.size (), 2u) << "the LFO tied to the erased point goes";
    EXPECT_EQ (n.ExprLFO[0].type, 0);
    // The LFO on 3 and 4 now reads 2 and 3, since point 2 in front of it is gone.
    EXPECT_EQ (std::make_pair (n.ExprLFO[0].ai0, n.ExprLFO[0].ai1), std::make_pair (2, 3))
        << "still on the points it was tied to";
    EXPECT_EQ (std::make_pair (n.ExprLFO[1].ai0, n.ExprLFO[1].ai1), std::make_pair (3, 4)) << "another lane's";
}

// Each of the three lanes under a note: a right press erases the point under it and takes the
// lane's LFOs tied to it along (a pan LFO's type is 2 or more); a drag of a point marks only its
// own lane edited and keeps the point inside its neighbours and its value within 0..1.
TEST_F (ActionFixture, EachExpressionLaneErasesAndDragsItsOwnPoints)
{
    struct Case
    {
        const char* lane;
        int subMode, lfoType;
        // Pointers to members let one loop body check three lanes. Each row names the lane's
        // points and the flag that marks it as edited.
        AutomationCurve NoteData::*points;
        bool NoteData::*edited;
    };
    const Case cases[] = {
        {"pan", 1, 3, &NoteData::PanP, &NoteData::paEd},
        {"pressure", 2, 0, &NoteData::PressP, &NoteData::prEd},
        {"slide", 3, 1, &NoteData::SlideP, &NoteData::slEd},
    };
    AutomationCurve lane;
    for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0})
    {
        AutomationPoint point;
        point.t = t, point.v = 0.5;
        lane.push_back (point);
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lane);
        ExpressionLfo tied, later;
        tied.type = later.type = c.lfoType;
        tied.ai0 = 1, tied.ai1 = 2;
        later.ai0 = 3, later.ai1 = 4;
        const int id = add (noteOf (60, 0.0, 4.0)
                                .withPressure (lane)
                                .withSlide (lane)
                                .withPan (lane)
                                .withExpressionLfo (tied)
                                .withExpressionLfo (later));
        roll.setTool (0, 0);
        roll.clicks.pencilSubMode = c.subMode;
        // The erasing press has to work with no note selected or focused, unlike the drag further
        // down, which needs a current note.
        roll.rollView.selectedNoteIds.clear ();
        roll.rollView.focusedNoteId = -1;
        const float r = g ().pixelsPerRow ();
        // Turns a lane point into pixels: t counts along the note's four beats, and v climbs five
        // rows from the middle of the note's row. A v of 1.6 is thus eight rows up, above the
        // band.
        const auto at = [&] (double t, double v)
        { return juce::Point<float> (g ().beatToX (4.0 * t), rowCentre (60.0) - 5.0f * r * (float) v); };

        pointer.press (at (0.5, 0.5), juce::ModifierKeys::rightButtonModifier);
        pointer.release ();
        auto n = note (id);
        ASSERT_EQ ((n.*c.points).size (), 4u) << "the point under the press is erased";
        EXPECT_TRUE (n.*c.edited);
        ASSERT_EQ (n.ExprLFO.size (), 1u) << "the LFO tied to the erased point goes";
        EXPECT_EQ (std::make_pair (n.ExprLFO[0].ai0, n.ExprLFO[0].ai1), std::make_pair (2, 3));
        for (const auto other : {&NoteData::PressP, &NoteData::SlideP, &NoteData::PanP})
            if (other != c.points)
            {
                EXPECT_EQ ((n.*other).size (), 5u) << "the other lanes keep their points";
            }

        // A lane point is grabbed on the current note; a press on another note's makes it current.
        roll.rollView.selectedNoteIds = {id};
        roll.rollView.focusedNoteId = id;
        // Point 1 (t 0.25) dragged past point 2 (now t 0.75) and above the band.
        pointer.gesture (at (0.25, 0.5), at (0.95, 1.6));
        n = note (id);
        // After the erase the points lie at 0, 0.25, 0.75 and 1. The drag aims at 0.95 but stops
        // 0.001 before the neighbour at 0.75, and the value 1.6 is held at 1.
        EXPECT_NEAR ((n.*c.points)[1].t, 0.749, 1e-9) << "0.001 short of its neighbour";
        EXPECT_DOUBLE_EQ ((n.*c.points)[1].v, 1.0);
        roll.clicks.pencilSubMode = 0;
        // The next lane's note takes the same place, so this one is removed or a press could meet
        // either.
        sequence.removeNote (id);
        roll.syncFromModel ();
    }
}

TEST_F (ActionFixture, SelectedEndPointsCarryTheirNotesEdges)
{
    struct Case
    {
        const char* name;
        std::set<int> selected;
        double dragBeats, start, length;
        std::vector<double> times;
    } cases[] = {
        {"both ends: the note moves", {0, 1, 2, 3}, 1.0, 3.0, 2.0, {0.0, 0.25, 0.75, 1.0}},
        {"first: the start moves, the end stays", {0, 1, 2}, -1.0, 1.0, 3.0, {0.0, 1.0 / 6.0, 0.5, 1.0}},
        {"last: the end moves", {1, 2, 3}, 1.0, 2.0, 3.0, {0.0, 0.5, 2.5 / 3.0, 1.0}},
    };
    for (const auto& c : cases)
    {
        sequence.clear ();
        const int id = add (noteOf (60, 2.0, 2.0)
                                .withPitch ({actionPoint (0.0, 0), actionPoint (0.25, 0), actionPoint (0.75, 0),
                                             actionPoint (1.0, 0)}));
        roll.setTool (0, 2);
        roll.rollView.selectedPoints.clear ();
        for (int k : c.selected)
            roll.rollView.selectedPoints.insert ({id, k});
        // Beat 2.5 is point 1, which is selected in each case. The drag therefore moves the
        // selection, not a single point.
        const juce::Point<float> at{g ().beatToX (2.5), rowCentre (60.0)};
        pointer.press (at);
        pointer.setModifiers (juce::ModifierKeys::altModifier);
        pointer.dragAlong (at + juce::Point<float> ((float) c.dragBeats * g ().pixelsPerBeat (), 0.0f), 2);
        pointer.release ();
        const auto n = note (id);
        EXPECT_NEAR (n.start, c.start, px ()) << c.name;
        EXPECT_NEAR (n.len, c.length, px ()) << c.name;
        ASSERT_EQ (n.PP.size (), c.times.size ()) << c.name;
        for (size_t k = 0; k < c.times.size (); ++k)
            EXPECT_NEAR (n.PP[k].t, c.times[k], px ()) << c.name << " point " << k;
    }
}

TEST_F (ActionFixture, ThePointsBoxMovesFromItsCentreAndScalesFromAnEdge)
{
    const int id = add (noteOf (60, 0.0, 4.0)
                            .withPitch ({actionPoint (0.0, 0), actionPoint (0.25, 0), actionPoint (0.5, 2),
                                         actionPoint (0.75, 4), actionPoint (1.0, 0)}));
    roll.setTool (1, 2);
    roll.rollView.selectedPoints = {{id, 1}, {id, 2}, {id, 3}};
    // The selected offsets run from 0 to 4, so the box reaches from the middle of row 60 to the
    // middle of row 64, and from beat 1 to beat 3.
    const float top = g ().pitchToY (64.0) + g ().pixelsPerRow () * 0.5f;
    const float bottom = g ().pitchToY (60.0) + g ().pixelsPerRow () * 0.5f;
    const juce::Point<float> centre{g ().beatToX (2.0), (top + bottom) * 0.5f};
    // Handle 8 is the centre and 3, further down, the right edge. Each is asserted before its
    // press, so a change in the handle layout shows up here and not as odd point positions.
    ASSERT_EQ (hit::pointBoxHandleAt (roll.rollView, centre.x, centre.y, false, {}), 8);

    // The move takes the box's centre to the pointer (Alt: no time snap): grabbed 3 px right of and
    // 2 px below the centre, the points land that much further on.
    const auto pushes = sequence.getUndoPushCount ();
    pointer.press (centre + juce::Point<float> (3.0f, 2.0f));
    pointer.setModifiers (juce::ModifierKeys::altModifier);
    pointer.dragAlong (centre + juce::Point<float> (3.0f + 0.5f * g ().pixelsPerBeat (), 2.0f - g ().pixelsPerRow ()),
                       3);
    pointer.release ();
    auto n = note (id);
    EXPECT_EQ (sequence.getUndoPushCount (), pushes + 1);
    // Point 1 goes from beat 1 to 1.5, which is 0.375 of the note. The 3 px grab offset adds its
    // length in beats divided by 4. Vertically, one row up less 2 px turns the offset 2 into 3 - 2
    // * row ().
    EXPECT_NEAR (n.PP[1].t, 0.375 + 3.0 * px () / 4.0, px () / 8.0);
    EXPECT_NEAR (n.PP[2].p, 3.0 - 2.0 * row (), row () / 4.0);
    EXPECT_NEAR (n.PP[3].t, 0.875 + 3.0 * px () / 4.0, px () / 8.0);
    EXPECT_NEAR (n.PP[3].p, 5.0 - 2.0 * row (), row () / 4.0);
    EXPECT_EQ (n.PP[4].p, 0.0) << "unselected points stay";
    // The move is undone and the roll synced, so the scaling below starts from the original box.
    sequence.undo ();
    roll.syncFromModel ();

    // The right edge's handle, grabbed m px outside the box, takes the edge to the pointer: two
    // beats further on the box is 4 beats and m px wide; the left edge stays at beat 1.
    const float m = roll.rollView.pointSize * 0.5f + 4.0f;
    const juce::Point<float> right{g ().beatToX (3.0) + m, (top + bottom) * 0.5f};
    ASSERT_EQ (hit::pointBoxHandleAt (roll.rollView, right.x, right.y, false, {}), 3);
    pointer.press (right);
    pointer.dragAlong (right + juce::Point<float> (2.0f * g ().pixelsPerBeat (), 0.0f), 2);
    pointer.release ();
    n = note (id);
    EXPECT_NEAR (n.start + n.len * n.PP[1].t, 1.0, 1e-6);
    // Point 2 sits halfway across the box, so it takes half of the growth. Its distance from the
    // left edge goes from 1 beat to half of 4 beats and m px.
    EXPECT_NEAR (n.start + n.len * n.PP[2].t, 3.0 + 0.5 * m * px (), px () / 4.0);
    // Past the old end the note grows, and the points sort by time.
    EXPECT_NEAR (n.len, 5.0 + m * px (), px () / 4.0);
    EXPECT_EQ (n.PP.back ().t, 1.0);
    // The point that was index 3 has overtaken the old end point and is now last. Its offset of 4
    // came along unchanged, as an edge drag to the side scales time alone.
    EXPECT_NEAR (n.PP.back ().p, 4.0, 1e-9);
    EXPECT_NEAR (n.start + n.len * n.PP[3].t, 4.0, 1e-6) << "the old end point keeps its beat";
}

TEST_F (ActionFixture, ThePointsBoxCarriesANotesFirstPointBeforeItsStart)
{
    const int id = add (noteOf (60, 2.0, 2.0).withPitch ({actionPoint (0.0, 0), actionPoint (1.0, 0)}));
    roll.setTool (1, 2);
    roll.rollView.selectedPoints = {{id, 0}};
    const juce::Point<float> at{g ().beatToX (2.0), rowCentre (60.0)};
    pointer.press (at); // grabs the point; the box takes over below
    // With a single selected point the box has no extent, so the transform is armed directly with
    // the centre handle.
    roll.gestures.armPointTransform (8);
    pointer.setModifiers (juce::ModifierKeys::altModifier);
    pointer.dragTo (at - juce::Point<float> (g ().pixelsPerBeat (), 0.0f));
    const auto n = note (id);
    // The first point moves from beat 2 to 1. The end stays on beat 4, so the length grows from 2
    // to 3, and the first point's t is 0 again, measured from the new start.
    EXPECT_NEAR (n.start, 1.0, px ());
    EXPECT_NEAR (n.len, 3.0, px ());
    EXPECT_EQ (n.PP[0].t, 0.0);
    EXPECT_NEAR (n.PP[1].t, 1.0, 1e-9);
    pointer.release ();
}

TEST_F (ActionFixture, TheLastPointOfOneSelectedNoteGrabsTheLastPointsOfAll)
{
    const auto curved = [] (double start) {
        return noteOf (60, start, 1.0).withPitch ({actionPoint (0.0, 0), actionPoint (0.5, 0), actionPoint (1.0, 0)});
    };
    // The four notes cover the kinds the gesture has to handle: two with a three-point curve, one
    // without any points and one whose last point has index 1 instead of 2.
    const int a = add (curved (2.0)), b = add (curved (4.0)), bare = add (noteOf (64, 6.0, 1.0));
    const int odd = add (noteOf (67, 8.0, 1.0).withPitch ({actionPoint (0.0, 0), actionPoint (1.0, 0)}));
    roll.setTool (0, 2);

    struct Case
    {
        const char* name;
        juce::ModifierKeys held;
        // The middle point of the first note is on beat 2.5. When just the end moves it stays
        // there, and when the note stretches from 1 beat to 2 it keeps t 0.5 and lands on beat 3.
        double lastOffset, middleBeatOfA; // after one beat right and two rows up
    } cases[] = {
        {"the last points move, their ends with them", juce::ModifierKeys::altModifier, 2.0, 2.5},
        {"Shift: the notes stretch",
         juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier), 2.0, 3.0},
    };
    for (const auto& c : cases)
    {
        roll.rollView.selectedNoteIds = {a, b, bare, odd};
        roll.rollView.selectedPoints.clear ();
        // One pixel before beat 5 is still inside the second note, on its last point. The
        // tolerances of two pixels below leave room for this.
        const juce::Point<float> last{g ().beatToX (5.0) - 1.0f, rowCentre (60.0)};
        ASSERT_EQ (roll.pitchPointAt (last.x, last.y), std::make_pair (b, 2)) << c.name;
        const auto pushes = sequence.getUndoPushCount ();
        pointer.press (last);
        EXPECT_EQ (roll.rollView.selectedPoints, (std::set<std::pair<int, int>>{{a, 2}, {b, 2}, {odd, 1}})) << c.name;
        EXPECT_EQ (roll.notices.toastText (),
                   "Moving the last point of every selected note  -  Shift: stretch the notes");
        pointer.setModifiers (c.held);
        pointer.dragAlong (last + juce::Point<float> (g ().pixelsPerBeat (), -2.0f * g ().pixelsPerRow ()), 3);
        pointer.release ();
        for (int id : {a, b})
        {
            EXPECT_NEAR (note (id).len, 2.0, 2.0 * px ()) << c.name;
            EXPECT_DOUBLE_EQ (note (id).PP.back ().p, c.lastOffset) << c.name;
        }
        EXPECT_NEAR (note (a).start + note (a).len * note (a).PP[1].t, c.middleBeatOfA, 2.0 * px ()) << c.name;
        // The note without points cannot appear in the point selection, yet its end follows by the
        // same beat. Its pitch stays, since the vertical drag acts on curve points.
        EXPECT_NEAR (note (bare).len, 2.0, 2.0 * px ()) << c.name << ": a note without points follows";
        EXPECT_EQ (note (bare).nn, 64) << c.name;
        EXPECT_EQ (sequence.getUndoPushCount (), pushes + 1) << c.name;
        sequence.undo ();
        roll.syncFromModel ();
        EXPECT_EQ (note (a).len, 1.0) << c.name;
    }
}

TEST_F (ActionFixture, APencilPressOnASelectedSegmentMovesBothOfItsPoints)
{
    const int id =
        add (noteOf (60, 2.0, 2.0).withPitch ({actionPoint (0.0, 0), actionPoint (0.5, 0), actionPoint (1.0, 0)}));
    roll.setTool (0, 2);
    roll.rollView.selectedSegments = {{id, 1}};
    roll.rollView.selectedPoints = {{id, 1}, {id, 2}};
    const juce::Point<float> at{g ().beatToX (3.5), rowCentre (60.0)};
    // A segment is named by the index of its left point, so segment 1 runs from point 1 on beat 3
    // to point 2 on beat 4. The press at 3.5 is clear of both.
    ASSERT_EQ (hit::curveSegmentAt (roll.rollView, at.x, at.y), std::make_pair (id, 1));
    const auto pushes = sequence.getUndoPushCount ();
    pointer.press (at);
    EXPECT_TRUE (roll.gestures.pointDrag.segmentFlag);
    pointer.dragAlong (at + juce::Point<float> (0.0f, -2.0f * g ().pixelsPerRow ()), 3);
    pointer.release ();
    const auto n = note (id);
    // The segment's two points rise by the two rows dragged and the first point stays at 0. The
    // drag has no sideways part, so the length is unchanged even though the last point is among
    // those moved.
    EXPECT_EQ (n.PP[0].p, 0.0);
    EXPECT_EQ (n.PP[1].p, 2.0);
    EXPECT_EQ (n.PP[2].p, 2.0);
    EXPECT_EQ (n.len, 2.0);
    EXPECT_EQ (sequence.getUndoPushCount (), pushes + 1);
}
