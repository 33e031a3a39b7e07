#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollEdgeControls.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/gui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
juce::Image paint (QuirkstaveAudioProcessorEditor& editor, const juce::String& name)
{
    auto image = editor.createComponentSnapshot (editor.getLocalBounds (), true, 1.0f);
    test::writePng (image, name);
    return image;
}
} // namespace

// A fresh editor at its default size: the grid and keys reach down to the lane tab row at the
// window's bottom; with the lane panel open the whole velocity lane is on screen and the PLAYBACK
// strip rises above the tab row instead of lying over the lane's low band.
TEST (EditorRollLayout, GridReachesTheBottomAndTheStripLeavesTheVelocityLaneClear)
{
    test::ScopedStatusHints hints (false); // the hint line lies over the lane's foot
    QuirkstaveAudioProcessor processor;
    processor.getParts ().getEditorHandOver ().outputModeChosen = true;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    (void) editor.createComponentSnapshot (editor.getLocalBounds ());
    test::pumpMessages (50);
    const auto closed = paint (editor, "roll-layout-fresh");

    auto& roll = editor.getPianoRoll ();
    const auto& g = roll.getGeometry ();
    const int rollTop = roll.getY ();
    EXPECT_EQ (roll.getBottom (), editor.getHeight ());
    EXPECT_EQ (g.height, roll.getHeight ());
    EXPECT_EQ ((int) g.noteArea ().getBottom () + g.expressionTabStripHeight, roll.getHeight ());
    // The keys column still shows key colours a few pixels above the tab row.
    const int keysProbeY = rollTop + (int) g.noteArea ().getBottom () - 3;
    EXPECT_NE (closed.getPixelAt (g.keysWidth / 2, keysProbeY), closed.getPixelAt (g.keysWidth / 2, 2));
    // Closed panel: the strip keeps its place 30 px above the roll's bottom.
    EXPECT_EQ (edgeControls (roll).boxFrame.getY (), (float) (roll.getHeight () - 30));

    roll.toggleExpressionPanel ();
    test::pumpMessages (600);
    const auto open = paint (editor, "roll-layout-lane-open");
    ASSERT_GT (g.expressionPanelReveal, 0.99f);
    const int laneTop = (int) g.noteArea ().getBottom () + g.expressionTabStripHeight + 18;
    EXPECT_EQ (laneTop + g.expressionLaneHeight, roll.getHeight ()) << "the lane ends at the window's edge";

    const auto frame = edgeControls (roll).boxFrame;
    EXPECT_LE (frame.getBottom (), (float) laneTop);
    EXPECT_EQ (frame.getY (), (float) (laneTop - 18 - g.expressionTabStripHeight - 30));
    // The lane's 0-25 % band looks the same under the strip's column as beside it.
    const int bandY = rollTop + roll.getHeight () - g.expressionLaneHeight / 8;
    const int under = (int) frame.getCentreX (), beside = (int) frame.getX () - 150;
    EXPECT_EQ (open.getPixelAt (under, bandY), open.getPixelAt (beside, bandY));
    // And the strip is drawn where it now rests.
    const int stripY = rollTop + (int) frame.getCentreY ();
    EXPECT_NE (open.getPixelAt ((int) frame.getX () + 140, stripY), open.getPixelAt (beside, stripY));
}
