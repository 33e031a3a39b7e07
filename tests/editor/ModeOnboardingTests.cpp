/*
 * These tests drive a real processor and editor through the question about the output mode that a
 * new instance puts to the user. The chooser appears some time after the editor opens, so they
 * pump the message loop until it turns up or a time limit runs out. A snapshot has to be painted
 * next, because painting fills in the card areas that the synthetic mouse events aim at. A click
 * stores its answer in the processor, which is why later editors on that processor, or on one
 * restored from its saved state, stay quiet.
 */
#include "editor/ModeOnboardingDialog.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Builds a left-to-default event with one click and no drag. The component is both target and
// originator, so p is in its own local coordinates, and p is also the mouse-down position, which
// leaves a drag distance of zero.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p)
{
    return {juce::Desktop::getInstance ().getMainMouseSource (),
            p,
            {},
            1.0f,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            &c,
            &c,
            juce::Time::getCurrentTime (),
            p,
            juce::Time::getCurrentTime (),
            1,
            false};
}

// Pumps in steps of 25 ms and looks again after each, so a chooser that appears early ends the
// wait early. On a timeout the result is null, which lets the same helper prove absence; that case
// costs the full time.
ModeOnboardingDialog* waitForChooser (QuirkstaveAudioProcessorEditor& editor, int ms)
{
    for (int waited = 0; waited < ms && editor.getModeChooser () == nullptr; waited += 25)
        test::pumpMessages (25);
    return editor.getModeChooser ();
}
} // namespace

TEST (ModeOnboarding, PanelGeometry)
{
    // At scale 1 the small window limits the panel: 16 px are kept on each side, so 600 x 400
    // leaves 568 x 368.
    const auto small = ModeOnboardingDialog::panelBounds (600, 400, 1.0f);
    EXPECT_EQ (small, juce::Rectangle<float> (16, 16, 568, 368));
    // Here the window has room to spare, so the panel gets its full size: 1080 x 780 is 720 x 520
    // times the scale of 1.5, centred in the width of 1400.
    const auto large = ModeOnboardingDialog::panelBounds (1400, 900, 1.5f);
    EXPECT_FLOAT_EQ (large.getWidth (), 1080.0f);
    EXPECT_FLOAT_EQ (large.getHeight (), 780.0f);
    EXPECT_FLOAT_EQ (large.getCentreX (), 700.0f);
    const auto cards = ModeOnboardingDialog::cardAreas (small);
    // The small panel starts at 16, so the cards begin 30 px in from its left edge and 124 px
    // below its top.
    EXPECT_FLOAT_EQ (cards.first.getX (), 46.0f);
    EXPECT_FLOAT_EQ (cards.second.getX () - cards.first.getRight (), 16.0f);
    EXPECT_FLOAT_EQ (cards.first.getY (), 140.0f);
    EXPECT_FLOAT_EQ (cards.first.getBottom (), small.getBottom () - 20.0f);
}

TEST (ModeOnboarding, AFreshInstanceAsksOnceAndTheChoiceSetsTheOutputMode)
{
    test::ScopedUiScale scale (100);
    QuirkstaveAudioProcessor processor;
    {
        // The inner scope destroys this editor before the second one opens, so the answer can
        // survive in the processor alone.
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200, 800);
        auto* chooser = waitForChooser (editor, test::waitLimitMs);
        ASSERT_NE (chooser, nullptr) << "600 ms after the editor opens";
        EXPECT_EQ (chooser->getBounds (), editor.getLocalBounds ());
        (void) editor.createComponentSnapshot (editor.getLocalBounds ()); // paint writes the card areas
        // Empty areas would put the clicks below at meaningless points, so the test stops here if
        // the paint did not fill them.
        ASSERT_FALSE (chooser->pitchWheelCardArea.isEmpty ());

        // Between the cards and outside the panel nothing happens.
        const auto gap = juce::Point<float> (chooser->mpeCardArea.getRight () + 8, chooser->mpeCardArea.getCentreY ());
        // The gap between the cards is 16 px in the geometry test, so 8 px past the right edge of
        // the MPE card hits neither card.
        chooser->mouseDown (mouseAt (*chooser, gap));
        chooser->mouseDown (mouseAt (*chooser, {3, 3}));
        EXPECT_FALSE (processor.outputModeChosen.load ());
        EXPECT_EQ (editor.getModeChooser (), chooser);

        // The hover has to come before the snapshot, because the footer colour tested below is
        // that of the hovered card.
        chooser->mouseMove (mouseAt (*chooser, chooser->pitchWheelCardArea.getCentre ()));
        EXPECT_TRUE (chooser->pitchWheelCardHovered);
        EXPECT_FALSE (chooser->mpeCardHovered);
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds (), true, 1.0f);
        test::writePng (image, "mode-chooser-100");
        // The dim over the header, the hovered footer in its slate base colour.
        EXPECT_LT (image.getPixelAt (5, 5).getBrightness (), 0.12f);
        // The chooser covers the editor from its origin and the image is taken at scale 1, so card
        // coordinates serve directly as pixel positions. The tolerance of 12 steps per channel
        // leaves room for blending.
        const auto footer = image.getPixelAt ((int) chooser->pitchWheelCardArea.getX () + 26,
                                              (int) chooser->pitchWheelCardArea.getBottom () - 46);
        EXPECT_NEAR (footer.getRed (), 0x4a, 12);
        EXPECT_NEAR (footer.getBlue (), 0x70, 12);

        // Mode, flag and header pill are checked before any message is pumped, so the click itself
        // has to set them. The chooser goes away during the pump that follows, and its pointer
        // must not be used after that.
        chooser->mouseDown (mouseAt (*chooser, chooser->pitchWheelCardArea.getCentre ()));
        EXPECT_EQ (processor.getSketchSettings ().midiOutputMode.load (), 1);
        EXPECT_TRUE (processor.outputModeChosen.load ());
        EXPECT_TRUE (editor.getHeader ().outputModePill.state.singleChannel);
        test::pumpMessages (50);
        EXPECT_EQ (editor.getModeChooser (), nullptr) << "removed after the choice";
    }
    QuirkstaveAudioProcessorEditor reopened (processor);
    // Absence can't be polled for, so this waits 1200 ms, twice the 600 ms after which the chooser
    // is expected.
    EXPECT_EQ (waitForChooser (reopened, 1200), nullptr) << "answered for this processor";
}

TEST (ModeOnboarding, ChoosingMpeSetsModeZero)
{
    QuirkstaveAudioProcessor processor;
    // Starting from mode 1 makes sure that the 0 expected below comes from the click.
    processor.getSketchSettings ().midiOutputMode = 1;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    auto* chooser = waitForChooser (editor, test::waitLimitMs);
    ASSERT_NE (chooser, nullptr);
    (void) editor.createComponentSnapshot (editor.getLocalBounds ());
    chooser->mouseDown (mouseAt (*chooser, chooser->mpeCardArea.getCentre ()));
    EXPECT_EQ (processor.getSketchSettings ().midiOutputMode.load (), 0);
    EXPECT_FALSE (editor.getHeader ().outputModePill.state.singleChannel);
    test::pumpMessages (50);
}

TEST (ModeOnboarding, ARestoredInstanceOrAClosedEditorShowsNothing)
{
    {
        QuirkstaveAudioProcessor restored;
        // The flag has to be set before the editor exists, as on a real restore.
        restored.sketchStateRestored = true;
        QuirkstaveAudioProcessorEditor editor (restored);
        EXPECT_EQ (waitForChooser (editor, 1200), nullptr);
    }
    {
        QuirkstaveAudioProcessor processor;
        {
            // This editor is destroyed at once, while its chooser is still pending. Closing it
            // must neither crash the delayed step nor count as an answer.
            QuirkstaveAudioProcessorEditor early (processor);
        }
        test::pumpMessages (900); // the delayed step finds no editor
        EXPECT_FALSE (processor.outputModeChosen.load ());
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_NE (waitForChooser (editor, test::waitLimitMs), nullptr)
            << "an editor reopened before any choice asks again";
    }
}

// A standalone restart and a reopened host project restore the saved state into a new processor:
// the choice made before is in it, and the chooser does not ask again.
TEST (ModeOnboarding, ARestoredStateKeepsTheChoiceAndAsksNoMore)
{
    test::ScopedUiScale scale (100);
    juce::MemoryBlock saved;
    {
        QuirkstaveAudioProcessor first;
        {
            QuirkstaveAudioProcessorEditor editor (first);
            editor.setSize (1200, 800);
            auto* chooser = waitForChooser (editor, test::waitLimitMs);
            ASSERT_NE (chooser, nullptr);
            (void) editor.createComponentSnapshot (editor.getLocalBounds ());
            chooser->mouseDown (mouseAt (*chooser, chooser->pitchWheelCardArea.getCentre ()));
            test::pumpMessages (50);
        }
        // The editor is already gone, so what is saved comes from the processor's own state.
        first.getStateInformation (saved);
    }

    // A new processor knows nothing of the first one, so the saved bytes are the one way the
    // choice can get here.
    QuirkstaveAudioProcessor reopened;
    reopened.setStateInformation (saved.getData (), (int) saved.getSize ());
    EXPECT_TRUE (reopened.sketchStateRestored.load ());
    EXPECT_EQ (reopened.getSketchSettings ().midiOutputMode.load (), 1) << "Pitch Wheel";
    QuirkstaveAudioProcessorEditor editor (reopened);
    editor.setSize (1200, 800);
    EXPECT_EQ (waitForChooser (editor, 1200), nullptr);
    // No card was clicked in this editor, so the pill has to take its state from the restored
    // mode.
    EXPECT_TRUE (editor.getHeader ().outputModePill.state.singleChannel);

    // A document that is not a sketch restores nothing and leaves the flag as it was.
    QuirkstaveAudioProcessor fresh;
    // This is well-formed XML with a foreign root tag, so it is the tag that gets it rejected and
    // not a parse error. The size passed on leaves out the terminating zero.
    const juce::String notASketch ("<Other/>");
    fresh.setStateInformation (notASketch.toRawUTF8 (), (int) notASketch.getNumBytesAsUTF8 ());
    EXPECT_FALSE (fresh.sketchStateRestored.load ());
}
