#include "gui/tools/generators/ArpDialog.h"
#include "tests/gui/tools/generators/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
NoteData noteAt (int pitch, double start, double length)
{
    NoteData n;
    n.nn = pitch;
    n.start = start;
    n.len = length;
    return n;
}

struct ArpWindow : ::testing::Test
{
    test::ScopedUiScale scale{100};
    ArpDialog dialog;
    std::vector<NoteData> arpeggio;
    int previews = 0;

    ArpWindow ()
    {
        dialog.history.anyMouseButtonDown = [] { return false; };
        dialog.setSize (460, 420);
        dialog.sourceNotes = {noteAt (60, 0, 2), noteAt (64, 0, 2), noteAt (67, 0, 2), noteAt (71, 0, 2)};
        dialog.onPreviewNotes = [this] (std::vector<NoteData> notes)
        {
            arpeggio = std::move (notes);
            ++previews;
        };
    }
    void press (int group, int index)
    {
        dialog.mouseDown (test::pressAt (dialog, dialog.segments[(size_t) group][(size_t) index].getCentre ()));
    }
};

TEST_F (ArpWindow, OpensOnAnUpArpeggioInEighthsAndSettlesAtItsHeight)
{
    EXPECT_EQ (dialog.getHeight (), 342);
    dialog.updatePreview ();
    const auto settings = dialog.currentSettings ();
    EXPECT_EQ (settings.stepBeats, 0.5);
    EXPECT_EQ (settings.gate, 0.8);
    EXPECT_EQ (settings.exprMode, 1);
    EXPECT_EQ (settings.octaves, 1);
    EXPECT_EQ (settings.seed, 42);
    ASSERT_EQ (arpeggio.size (), 4u);
    EXPECT_EQ (arpeggio[1].nn, 64);
    EXPECT_EQ (arpeggio[1].start, 0.5);
    EXPECT_EQ (dialog.knobValues[0].getText (), "1/8");

    dialog.barBeats = 3.0;
    dialog.knobs[ArpDialog::rateKnob].setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (dialog.currentSettings ().stepBeats, 3.0) << "one bar of 3/4";
    EXPECT_EQ (dialog.knobValues[0].getText (), "1 Bar");
}

TEST_F (ArpWindow, SegmentsPreviewOnceEachAndRandReseedsEveryPress)
{
    previews = 0;
    press (ArpDialog::octGroup, 1);
    EXPECT_EQ (dialog.octaves, 2);
    EXPECT_EQ (previews, 1);
    press (ArpDialog::patternGroup, 5);
    const int first = dialog.seed;
    press (ArpDialog::patternGroup, 5);
    EXPECT_NE (dialog.seed, first);
    const int last = dialog.seed;
    press (ArpDialog::patternGroup, 0);
    EXPECT_EQ (dialog.seed, last) << "Up keeps the last seed";
    EXPECT_EQ (previews, 4);
}

TEST_F (ArpWindow, UndoRestoresAllTenSettingsAtOnce)
{
    dialog.history.commit ();
    press (ArpDialog::typeGroup, 2);
    press (ArpDialog::velGroup, 2);
    dialog.knobs[ArpDialog::gateKnob].setValue (50.0, juce::sendNotificationSync);
    dialog.history.commit ();
    EXPECT_TRUE (dialog.stepHistory (false));
    EXPECT_EQ (dialog.noteType, 0);
    EXPECT_EQ (dialog.velocityMode, 0);
    EXPECT_EQ (dialog.knobs[ArpDialog::gateKnob].getValue (), 80.0);
    dialog.history.commit ();
    EXPECT_TRUE (dialog.history.undoStack.empty ()) << "the restore adds no step";
}

TEST_F (ArpWindow, PaintsAtBothScales)
{
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        dialog.setSize (460 * percent / 100, 420 * percent / 100);
        dialog.resized ();
        EXPECT_EQ (dialog.getHeight (), 342 * percent / 100);
        const auto image = test::paintWindow (dialog, "arp-window-" + juce::String (percent) + ".png");
        const auto up = dialog.segments[ArpDialog::patternGroup][0], down = dialog.segments[ArpDialog::patternGroup][1];
        EXPECT_GT (image.getPixelAt (up.getX () + 4, up.getCentreY ()).getBrightness (),
                   image.getPixelAt (down.getX () + 4, down.getCentreY ()).getBrightness () + 0.2f);
    }
}
} // namespace
} // namespace quirkstave
