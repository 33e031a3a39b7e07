/*
 * Scrubs the piano roll with Alt and the right button and checks which notes sound, how they
 * follow the pointer and what is painted meanwhile. The fixture turns beats and pitches into
 * points, the pointer driver sends them through the roll's handlers, and the resulting MIDI
 * collects in host.guiMidi. The counting helpers read that list from its start, so after a test
 * clears it they see only what came later. The painting test compares pixels from before, during
 * and after the scrub instead.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

#include <map>

using namespace quirkstave;
using test::noteOf;

namespace
{
using Mods = juce::ModifierKeys;
const Mods altRight = Mods (Mods::rightButtonModifier | Mods::altModifier);

/** A roll on a fake host, scrubbed with Alt and the right button through its own handlers. */
struct ScrubFixture : test::RollFixture
{
    test::FakeRollHost host;
    test::PointerDriver pointer{roll};

    ScrubFixture ()
    {
        roll.setHost (&host);
        // The 55 counts rows down from pitch 127, so the top row is 127 - 55 = 72.
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f); // beats 0..32, pitch 72 on top
    }
    // The host is a member here while the roll comes from the base, so the host is destroyed
    // first. The roll has to let go of it before that.
    ~ScrubFixture () override { roll.setHost (nullptr); }

    int add (const NoteData& n)
    {
        const int id = sequence.addNote (n);
        roll.syncFromModel ();
        return id;
    }
    juce::Point<float> at (double beat, double pitch) const
    {
        // pitchToY gives the top edge of a row; half a row more puts the point on the row's
        // middle.
        const auto& g = roll.getGeometry ();
        return {g.beatToX (beat), g.pitchToY (pitch) + g.pixelsPerRow () * 0.5f};
    }

    /** What the interface ring carries, note by note: (channel, note) -> ons minus offs. */
    std::map<std::pair<int, int>, int> stillSounding () const
    {
        std::map<std::pair<int, int>, int> held;
        for (const auto& m : host.guiMidi)
            if (m.isNoteOn ())
                ++held[{m.getChannel (), m.getNoteNumber ()}];
            else if (m.isNoteOff ())
                --held[{m.getChannel (), m.getNoteNumber ()}];
        // Only balanced notes are dropped. A negative count stays, since it shows an off whose on
        // was cleared from the list earlier. erase returns the next iterator, which keeps the loop
        // valid.
        for (auto it = held.begin (); it != held.end ();)
            it = it->second == 0 ? held.erase (it) : std::next (it);
        return held;
    }
    int count (bool on) const
    {
        int n = 0;
        for (const auto& m : host.guiMidi)
            n += (on ? m.isNoteOn () : m.isNoteOff ()) ? 1 : 0;
        return n;
    }
    /** The pitch wheel sent last on a channel before the first note-on of a note there. */
    int bendBeforeNoteOn (int channel, int note) const
    {
        // -1 means the note came on with no wheel before it, -2 that it never came on. Wheel
        // values run from 0 to 16383, so neither can be mistaken for one.
        int wheel = -1;
        for (const auto& m : host.guiMidi)
        {
            if (m.getChannel () != channel)
                continue;
            if (m.isPitchWheel ())
                wheel = m.getPitchWheelValue ();
            if (m.isNoteOn () && m.getNoteNumber () == note)
                return wheel;
        }
        return -2;
    }
};
} // namespace

// The notes cover beats 0..4 and 1..3, so both lie under beat 2.0 and beat 2.5, and row 70 holds
// neither. Two ons and two offs in all mean that the drag restarts nothing and the release ends
// each note once.
TEST_F (ScrubFixture, TheReleaseEndsEveryNoteTheScrubStarted)
{
    add (noteOf (60, 0.0, 4.0));
    add (noteOf (64, 1.0, 2.0));

    pointer.press (at (2.0, 70.0), altRight);
    pointer.dragAlong (at (2.5, 70.0), 5);
    EXPECT_EQ (count (true), 2) << "the two notes under the beat sound once; the drag keeps them";
    EXPECT_EQ (stillSounding ().size (), 2u);
    pointer.release ();

    EXPECT_EQ (count (true), 2);
    EXPECT_EQ (count (false), 2);
    EXPECT_TRUE (stillSounding ().empty ()) << "the stopped transport leaves nothing on";
    EXPECT_TRUE (roll.dragAudition.dragAuditionNotes.empty ());
}

// MIDI keys run from 0 to 127. Clamping would make 130 sound as 127, and keeping its low seven
// bits as 2, so the whole list of keys is compared.
TEST_F (ScrubFixture, NotesWhoseKeysMidiCannotCarrySoundNothingAndNoOtherKeyStandsIn)
{
    add (noteOf (130, 0.0, 4.0));
    add (noteOf (128, 0.0, 4.0));
    add (noteOf (-3, 0.0, 4.0));
    add (noteOf (60, 0.0, 4.0));

    pointer.press (at (2.0, 70.0), altRight);
    pointer.dragAlong (at (2.5, 70.0), 5);
    std::vector<int> keys;
    for (const auto& m : host.guiMidi)
        if (m.isNoteOn ())
            keys.push_back (m.getNoteNumber ());
    EXPECT_EQ (keys, std::vector<int> ({60})) << "neither 127 nor a wrapped key for 130, 128 or -3";
    pointer.release ();
    EXPECT_TRUE (stillSounding ().empty ());
}

TEST_F (ScrubFixture, TheDragFollowsThePointerNoteByNoteEachOnItsOwnChannelWithItsBend)
{
    host.outputBendRange = 48;
    add (noteOf (60, 0.0, 4.0).withMicroPitch (0.5));
    add (noteOf (64, 1.0, 2.0).withPitch ({{0.0, 0.0}, {1.0, 2.0}}));
    add (noteOf (67, 5.0, 2.0));

    pointer.press (at (2.0, 70.0), altRight);
    // Each note-on comes after the bend of its note at the beat, on channels from 2 up.
    EXPECT_EQ (bendBeforeNoteOn (2, 60), 8192 + 85) << "half a semitone over 48";
    // Note 64 runs from beat 1 to 3, so beat 2.0 is its middle, where the curve from 0 to 2 stands
    // at 1. That is 8192 / 48 = 170.67 steps above the centre.
    EXPECT_NEAR (bendBeforeNoteOn (3, 64), 8192 + 171, 1) << "the curve's 1 semitone halfway along";
    for (const auto& m : host.guiMidi)
        EXPECT_TRUE (! m.isNoteOn () || m.getVelocity () == 90) << "velocity 90";

    // From here the list holds only what the drag adds. The bend of 60 is constant and needs no
    // message; the curve of 64 moves from 1 to 1.5 semitones, which is the single wheel on channel
    // 3.
    host.guiMidi.clear ();
    pointer.dragTo (at (2.5, 70.0));
    ASSERT_EQ (count (true) + count (false), 0) << "still under the beat: the notes only bend";
    EXPECT_EQ (host.guiMidi.size (), 1u);
    EXPECT_TRUE (host.guiMidi[0].isPitchWheel () && host.guiMidi[0].getChannel () == 3);

    // Beat 3.5 is past the end of 64 at beat 3 but not past the end of 60 at beat 4. The on of 64
    // was cleared, so its off alone counts -1.
    pointer.dragTo (at (3.5, 70.0));
    EXPECT_EQ (stillSounding (), (std::map<std::pair<int, int>, int>{{{3, 64}, -1}})) << "64 ended at its end";
    // Channel 2 was last bent to 8277 for note 60, so the centre must be sent again before 67
    // starts there.
    pointer.dragTo (at (6.0, 70.0));
    EXPECT_EQ (bendBeforeNoteOn (2, 67), 8192) << "60's channel is free again";

    // Past the note area's right edge the scrub stays at its edge.
    pointer.dragTo ({(float) roll.getWidth () + 200.0f, at (6.0, 70.0).y});
    EXPECT_FLOAT_EQ (roll.clicks.records.auditionScrubX, roll.getGeometry ().noteArea ().getRight ());

    // Note 67 both started and ended since the clear, so it balances to zero and is missing from
    // the map.
    pointer.release ();
    EXPECT_EQ (stillSounding (), (std::map<std::pair<int, int>, int>{{{3, 64}, -1}, {{2, 60}, -1}}))
        << "everything started since the clear has ended";
    EXPECT_FALSE (roll.clicks.records.auditionScrubActive);
    EXPECT_EQ (roll.clicks.records.auditionScrubX, -1.0f);
}

TEST_F (ScrubFixture, WhatSoundsIsMarkedOnTheNotesTheKeysAndTheTimeline)
{
    add (noteOf (60, 0.0, 8.0));
    add (noteOf (62, 0.0, 8.0).withPitch ({{0.0, 0.0}, {1.0, 3.0}}));
    const auto& g = roll.getGeometry ();
    // The scrub's x on a pixel's middle, so its 1.5 px line covers that pixel whole.
    const float x = std::floor (g.beatToX (4.0)) + 0.5f;
    const float emptyRowY = at (0.0, 68.0).y;

    const auto before = paintOnce ();
    pointer.press ({x, emptyRowY}, altRight);
    const auto during = paintOnce ();
    pointer.release ();
    const auto after = paintOnce ();

    const auto accent = Theme::get ().accent ();
    const auto distance = [&accent] (juce::Colour c)
    {
        // The distance is the sum of the three channel differences: 0 for the accent itself, at
        // most 765.
        return std::abs (c.getRed () - accent.getRed ()) + std::abs (c.getGreen () - accent.getGreen ())
               + std::abs (c.getBlue () - accent.getBlue ());
    };
    const auto closerToAccent = [&] (int px, int py, const char* what)
    {
        const auto lit = during.getPixelAt (px, py), plain = before.getPixelAt (px, py);
        EXPECT_LT (distance (lit) + 40, distance (plain)) << what << " at " << px << "," << py;
        EXPECT_EQ (after.getPixelAt (px, py), plain) << what << " goes with the release";
    };

    closerToAccent ((int) x, (int) emptyRowY, "the timeline's audition line");
    // One pixel above the row's top edge is where the outline shows. It is sampled at beat 2.0,
    // away from the audition line at beat 4.0.
    const float flatTop = g.pitchToY (60.0) - 1.0f;
    closerToAccent ((int) g.beatToX (2.0), (int) std::floor (flatTop), "the flat note's outline");
    closerToAccent (g.keysWidth - 2, (int) at (0.0, 60.0).y, "the sounding key's bar");
    // The curved note's value halfway along is 1.5 semitones: its tick sits that far above its row's middle.
    closerToAccent (g.keysWidth - 4, (int) (at (0.0, 62.0).y - g.pixelsPerRow () * 1.5f),
                    "the curved note's tick on the keys");
}
