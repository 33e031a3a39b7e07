#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/roll/RollStampPalette.h"
#include "gui/tools/harmony/StampPalette.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Snapshots.h"
#include "tools/harmony/Stamps.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
juce::MouseEvent paletteClick (juce::Component& c, juce::Point<float> p)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (source, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

/** The Stamp tool on the roll, its ghosts painted as the ghost layer shows them. */
struct GhostFixture : test::RollFixture
{
    test::FakeRollHost host;

    GhostFixture ()
    {
        roll.setHost (&host);
        roll.setTool (5, 0);
        paintOnce ();
        roll.stampPalette.sync ();
    }
    ~GhostFixture () override { roll.setHost (nullptr); }

    juce::Image paintGhosts ()
    {
        auto* layer = roll.stampPalette.ghostLayer ();
        juce::Image image (juce::Image::ARGB, std::max (1, layer->getWidth ()), std::max (1, layer->getHeight ()),
                           true);
        juce::Graphics g (image);
        layer->paintEntireComponent (g, true);
        return image;
    }
    /** A pixel of the painted ghosts at a point of the roll. */
    juce::Colour at (const juce::Image& image, juce::Point<float> p)
    {
        const auto origin = roll.stampPalette.ghostLayer ()->getPosition ().toFloat ();
        return image.getPixelAt ((int) std::floor (p.x - origin.x), (int) std::floor (p.y - origin.y));
    }
    /** Makes a single selected note the build target. */
    const NoteData& target (const NoteData& note)
    {
        const int id = sequence.addNote (note);
        roll.syncFromModel ();
        roll.rollView.selectedNoteIds = {id};
        roll.rollView.focusedNoteId = id;
        roll.stampPalette.sync ();
        const auto* t = chordBuildTarget (roll.chordBuild);
        EXPECT_NE (t, nullptr);
        return *t;
    }
};
} // namespace

// A note of a pattern with a pitch curve shows that curve from its first point to the note's end:
// a band filled in the ghost's colour with the centre line stroked over it; before the first point
// nothing is drawn.
TEST_F (GhostFixture, ABentPatternNoteIsABandWithItsCentreLineFromItsFirstPoint)
{
    auto& library = stampLibrary ();
    const auto kept = library.stamps;
    Stamp bend;
    bend.name = "Bend";
    bend.notes.resize (1);
    bend.notes[0].lengthBeats = 4.0;
    bend.notes[0].pitchPoints = {PitchPoint{0.5, 0.0}, PitchPoint{1.0, 0.0}};
    bend.recomputeExtent ();
    library.stamps = {bend};
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    palette->stampPaletteTab = 1;
    palette->selectedPatternIndex = 0;

    const auto& g = roll.getGeometry ();
    const int row = g.yToNoteNumber (g.noteArea ().getCentreY ());
    const juce::Point<float> pointer (g.beatToX (2.0) + 3.0f, g.noteNumberToY (row) + g.pixelsPerRow () / 2.0f);
    roll.stampPalette.pointerMoved (pointer);
    const int pitch = RollStampPalette::anchorAtRow (row, 0);
    const float centre = g.pitchToY (pitch) + g.pixelsPerRow () / 2.0f;
    const auto image = paintGhosts ();
    test::writePng (image, "stamp-ghost-bent-pattern-note");

    // The note runs from beat 2 to 6; its curve starts half way, at beat 4.
    EXPECT_EQ (at (image, {g.beatToX (3.0), centre}).getAlpha (), 0) << "nothing before the first point";
    const auto line = at (image, {g.beatToX (5.0), centre});
    const float band = std::max (g.pixelsPerRow () * roll.rollView.curveThickness, 1.5f);
    ASSERT_GE (band, 3.0f) << "room for the band beside its line";
    const auto beside = at (image, {g.beatToX (5.0), centre - band / 2.0f + 0.75f});
    EXPECT_GT (beside.getAlpha (), 30) << "the band";
    EXPECT_GT (line.getAlpha (), beside.getAlpha () + 20) << "the centre line over it";
    EXPECT_EQ (at (image, {g.beatToX (5.0), centre - band}).getAlpha (), 0) << "the band is no wider";

    library.stamps = kept;
    palette->stampPaletteTab = 0;
}

// The "Add chord" button's top is measured from the ghosts as drawn: a chord on a note bent up five
// semitones keeps its button above the bent ghosts, not above their rows.
TEST_F (GhostFixture, TheAddChordButtonSitsAboveTheHighestGhostAsDrawn)
{
    const auto& g = roll.getGeometry ();
    const int base = g.yToNoteNumber (g.noteArea ().getCentreY ()) - 4;
    target (noteOf (base, 4.0, 2.0).withPitch ({{0.0, 5.0}, {1.0, 5.0}}));
    roll.stampPalette.pointerMoved ({g.beatToX (12.0), g.noteNumberToY (base - 8)});
    const auto image = paintGhosts ();
    test::writePng (image, "stamp-add-chord-over-bent-ghosts");
    const auto* palette = roll.stampPalette.get ();
    const auto button = palette->addChordButton;
    ASSERT_FALSE (button.isEmpty ());

    // The fifth is the highest ghost; bent, its body lies around the centre of the row five above.
    const float bentCentre = g.pitchToY (base + 12.0) + g.pixelsPerRow () / 2.0f;
    EXPECT_LT (button.getBottom (), bentCentre - 1.0f) << "above the bent fifth";
    EXPECT_GT (at (image, {g.beatToX (5.0), bentCentre}).getAlpha (), 20) << "the bent fifth, clear of the button";
}

// The build preview's paths are laid once and kept while nothing they are made from changes: a
// pointer move repaints from the kept paths, a zoom or a palette choice lays them again.
TEST_F (GhostFixture, TheBuildPreviewPathsAreKeptUntilWhatTheyAreMadeFromChanges)
{
    target (noteOf (60, 4.0, 2.0));
    const auto& g = roll.getGeometry ();
    auto* palette = roll.stampPalette.get ();
    roll.stampPalette.pointerMoved ({g.beatToX (12.0), g.noteNumberToY (40)});
    paintGhosts ();
    ASSERT_EQ (palette->buildPreviewBodies.size (), 2u);
    ASSERT_FALSE (palette->buildPreviewBodies.front ().isEmpty ());

    // Marked: a kept path stays marked; a laid one is whole again.
    const auto mark = [palette] { palette->buildPreviewBodies.front ().clear (); };
    const auto laidAgain = [palette] { return ! palette->buildPreviewBodies.front ().isEmpty (); };
    mark ();
    roll.stampPalette.pointerMoved ({g.beatToX (14.0), g.noteNumberToY (42)});
    paintGhosts ();
    paintGhosts ();
    EXPECT_FALSE (laidAgain ()) << "nothing changed but the pointer";

    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    paintGhosts ();
    EXPECT_TRUE (laidAgain ()) << "the zoom changed";

    mark ();
    palette->mouseDown (paletteClick (*palette, palette->layOut ().chords[1].getCentre ()));
    paintGhosts ();
    EXPECT_TRUE (laidAgain ()) << "the chord changed";
    palette->mouseDown (paletteClick (*palette, palette->layOut ().chords[0].getCentre ()));
}
