/*
 * Checks how the roll names and tunes pitches under Tuning Snap: which grids keep twelve-tone
 * names, when a pitch point is labelled with a ratio such as 3/2, and that a chord made from one
 * note lands on the tuning's degrees. The fixture selects a built-in tuning by name; the tests
 * then add notes and query the roll, paint it or run the chord build. Pitches are key numbers with
 * a fraction, so 0.01 is one cent.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/roll/RollPointRatios.h"
#include "gui/tools/harmony/StampPalette.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/RollNotesFixture.h"
#include "tests/support/Snapshots.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
/** 1200 log2 of a ratio, as python3's math gives it. */
double cents (double ratio)
{
    // For example, 1.5 gives 701.955 and 1.25 gives 386.314: 1.955 cents above and 13.686 below
    // the equal-tempered 700 and 400.
    return 1200.0 * std::log2 (ratio);
}

struct PointRatioFixture : test::RollNotesFixture
{
    test::TempHome home;

    // The settings are one shared instance, so the root source is reset before and after a test to
    // keep it from leaking between tests.
    PointRatioFixture () { AppSettings::instance ().jiRootSource = 0; }
    ~PointRatioFixture () override { AppSettings::instance ().jiRootSource = 0; }

    void choose (const juce::String& name, bool on = true, int rootSource = 0)
    {
        const auto list = builtInTuningPresets ();
        auto state = roll.getTuneSnap ();
        // -1 stands for a name that is not in the list. The ASSERT below then leaves this helper
        // before the state is applied, but it does not end the calling test.
        state.index = -1;
        for (int i = 0; i < (int) list.size (); ++i)
            if (list[(size_t) i].name == name)
                state.index = i;
        ASSERT_GE (state.index, 0) << name;
        state.on = on;
        state.rootSource = rootSource;
        roll.setTuneSnap (state);
        roll.syncTuning ();
    }
    void setScaleRoot (int root)
    {
        auto scale = roll.getScale ();
        scale.root = root;
        roll.setScale (scale);
    }
};
} // namespace

TEST_F (PointRatioFixture, TwelveToneNamesHoldWhileTheTuningAppliesToTheGrid)
{
    struct Case
    {
        bool on;
        int division;
        const char* tuning; // empty: none loaded
        bool expected;
    };
    // With the snap on, a loaded tuning has to fit the division: 19-EDO passes on 19 rows and
    // fails on 31. With none loaded, divisions 12 and 1 pass and 19 fails. Switched off, even a
    // fitting tuning fails.
    const Case cases[] = {
        {false, 12, "5-Limit Major", false}, {true, 12, "", true},       {true, 1, "", true},
        {true, 12, "5-Limit Major", true},   {true, 19, "", false},      {true, 19, "5-Limit Major", false},
        {true, 19, "19-EDO", true},          {true, 31, "31-EDO", true}, {true, 31, "19-EDO", false},
    };
    for (const auto& c : cases)
    {
        roll.setPitchDivision (c.division);
        if (juce::String (c.tuning).isEmpty ())
        {
            // The state may still hold the index of the case before, so the loaded preset is
            // dropped by hand to get the case of no tuning.
            auto state = roll.getTuneSnap ();
            state.on = c.on;
            roll.setTuneSnap (state);
            roll.tuningSnap.loadedPreset.reset ();
        }
        else
            choose (c.tuning, c.on);
        EXPECT_EQ (roll.usesTwelveToneNames (), c.expected) << c.on << " " << c.division << " " << c.tuning;
    }
}

TEST_F (PointRatioFixture, APointIsNamedByItsJustRatioOverTheBassOrTheScaleKey)
{
    // A D bass under a C note whose point bends to the just fifth above D.
    const double fifthAboveD = 69.0 + (cents (1.5) - 700.0) / 100.0;
    const int bass = add (62, 0.0, 4.0);
    // The second point is 9.01955 above key 60, so it sounds at 69.01955, which is 701.955 cents
    // over the bass on 62. Both notes start at beat 0 and the bass lasts longer, so it is still
    // sounding at this point.
    const int bent = add (60, 0.0, 2.0, PitchCurve{{0.0, 0.0}, {1.0, fifthAboveD - 60.0}});
    const auto named = [&]
    { return pitchPointRatioText (roll.pointerContext, roll.tuningSnap, note (bent), 1, fifthAboveD); };

    EXPECT_EQ (named (), "") << "Tuning Snap off";
    choose ("5-Limit Major");
    EXPECT_EQ (named (), "3/2") << "the bass sounding at the point is the root";
    EXPECT_EQ (pitchPointRatioText (roll.pointerContext, roll.tuningSnap, note (bent), 1, fifthAboveD + 0.02), "")
        << "2 cents off the degree";

    sequence.removeNote (bass);
    roll.syncFromModel ();
    EXPECT_EQ (named (), "") << "alone, neither C nor A names it";
    choose ("5-Limit Major", true, 1);
    // Root 2 is D, the same pitch class as the removed bass, so the point is a just fifth above
    // the root again.
    setScaleRoot (2);
    EXPECT_EQ (named (), "3/2") << "the scale key as the root";
    roll.setPitchDivision (19);
    EXPECT_EQ (named (), "") << "an equal division is named by its own rule";
    EXPECT_EQ (edoPointRatioText (roll.pointerContext, roll.tuningSnap, note (bent), 1, fifthAboveD), "")
        << "a 12-note tuning does not fit 19 rows";
}

TEST_F (PointRatioFixture, TheDraggedPointsLabelCarriesTheRatioIntoTheView)
{
    add (62, 0.0, 4.0);
    const double fifthAboveD = 69.0 + (cents (1.5) - 700.0) / 100.0;
    const int bent = add (60, 0.0, 2.0, PitchCurve{{0.0, 0.0}, {1.0, fifthAboveD - 60.0}});
    choose ("5-Limit Major");
    roll.rollView.focusedNoteId = bent;
    roll.rollView.selectedNoteIds = {bent};
    // Painting refreshes pointRatioNames, so the checks of the map follow a paint.
    paintOnce ();
    EXPECT_TRUE (roll.rollView.pointRatioNames.empty ()) << "nothing is labelled at rest";

    const auto& g = roll.getGeometry ();
    // Arms the drag without pointer events. The point has t = 1 in a note of 2 beats, hence beat
    // 2, and its pitch lies close to row 69.
    roll.gestures.armPointDrag (bent, 1, {g.beatToX (2.0), g.noteNumberToY (69)});
    const auto labelled = paintOnce ();
    test::writePng (labelled, "point-label-ratio");
    ASSERT_EQ (roll.rollView.pointRatioNames.count ({bent, 1}), 1u);
    EXPECT_EQ (roll.rollView.pointRatioNames.at ({bent, 1}), "3/2");

    // The ratio widens the label: switching the tuning off changes the picture.
    auto state = roll.getTuneSnap ();
    state.on = false;
    roll.setTuneSnap (state);
    const auto plain = paintOnce ();
    EXPECT_TRUE (roll.rollView.pointRatioNames.empty ());
    // The same drag is armed in both pictures, so the tuning is what sets them apart.
    EXPECT_GT (test::differingPixels (labelled, plain), 20);
    // No release is sent, so the armed drag is cleared by hand.
    roll.gestures.pointDrag = {};
}

TEST_F (PointRatioFixture, AChordBuiltOnANoteLandsOnTheTuning)
{
    choose ("5-Limit Major");
    roll.setTool (5, 0);
    const int id = add (60, 0.0, 2.0);
    // The palette is synced once before the note is selected and again after it, so the second
    // call meets a changed selection.
    roll.stampPalette.sync ();
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.focusedNoteId = id;
    roll.stampPalette.sync ();
    ASSERT_NE (chordBuildTarget (roll.chordBuild), nullptr);
    ASSERT_TRUE (turnSelectedNoteIntoChord (roll.chordBuild));

    const auto firstPoint = [this] (int pitch)
    {
        for (const auto& n : sequence.getNotesCopy ())
            if (n.nn == pitch)
                return n.PP.empty () ? 0.0 : n.PP.front ().p;
        // Without this failure a missing key would return 0.0 and pass for an untuned note, which
        // is just what the check of key 60 expects.
        ADD_FAILURE () << pitch;
        return 0.0;
    };
    // Over the C bass the third is 5/4 and the fifth 3/2.
    EXPECT_NEAR (firstPoint (64), (cents (1.25) - 400.0) / 100.0, 1e-6);
    // The fifth is raised by 0.01955 and the third lowered by 0.13686, while the source note on
    // key 60 stays where it was.
    EXPECT_NEAR (firstPoint (67), (cents (1.5) - 700.0) / 100.0, 1e-6);
    EXPECT_NEAR (firstPoint (60), 0.0, 1e-9);

    // A bent source's copies keep its curve, moved by their degree's share.
    sequence.clear ();
    const int bent = add (60, 0.0, 2.0, PitchCurve{{0.0, 0.0}, {1.0, 0.5}});
    roll.rollView.selectedNoteIds = {bent};
    roll.rollView.focusedNoteId = bent;
    roll.stampPalette.sync ();
    ASSERT_TRUE (turnSelectedNoteIntoChord (roll.chordBuild));
    for (const auto& n : sequence.getNotesCopy ())
        if (n.nn == 64)
        {
            ASSERT_EQ (n.PP.size (), 2u);
            const double third = (cents (1.25) - 400.0) / 100.0;
            // The source's points at 0 and 0.5 become about -0.137 and 0.363 in the copy on key
            // 64: one shift for the whole curve.
            EXPECT_NEAR (n.PP[0].p, third, 1e-6);
            EXPECT_NEAR (n.PP[1].p, 0.5 + third, 1e-6);
        }
}
