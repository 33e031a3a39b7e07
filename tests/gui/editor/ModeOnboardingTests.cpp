/*
 * Tests the chooser for the MIDI output mode at three levels: its geometry functions, the dialog
 * painted on its own, and the dialog inside a real editor and processor. Painting stores the card
 * areas that presses and hovering are tested against, so each test paints before it uses the
 * mouse. A press reports 0 for MPE or 1 for Pitch Wheel; in the editor this sets the processor's
 * output mode and marks the question as answered. The chooser comes and goes through the message
 * loop, so the tests pump messages before they look for it.
 */
#include "gui/editor/ModeOnboardingDialog.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchRecords.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Builds an event for a direct call of a mouse handler, bypassing the desktop. It carries no
// modifiers, so no button counts as held, and the press position equals the current one.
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

// Looks every 25 ms and returns as soon as the chooser exists, or null once the time is up. A test
// that expects no chooser therefore waits the whole time, which has to be longer than the delay
// before the chooser appears.
ModeOnboardingDialog* waitForChooser (QuirkstaveAudioProcessorEditor& editor, int ms)
{
    for (int waited = 0; waited < ms && editor.getModeChooser () == nullptr; waited += 25)
        test::pumpMessages (25);
    return editor.getModeChooser ();
}
} // namespace

TEST (ModeOnboarding, PanelGeometry)
{
    // A small window limits the panel to its own size less 16 on each side: 600 - 32 = 568 and 400
    // - 32 = 368.
    const auto small = ModeOnboardingDialog::panelBounds (600, 400, 1.0f);
    EXPECT_EQ (small, juce::Rectangle<float> (16, 16, 568, 368));
    // With enough room the panel has its full size times the scale: 720 by 520 at 1.5 gives 1080
    // by 780.
    const auto large = ModeOnboardingDialog::panelBounds (1400, 900, 1.5f);
    EXPECT_FLOAT_EQ (large.getWidth (), 1080.0f);
    EXPECT_FLOAT_EQ (large.getHeight (), 780.0f);
    EXPECT_FLOAT_EQ (large.getCentreX (), 700.0f);
    // The cards start 30 in from the panel's left edge and 124 below its top, hence 16 + 30 = 46
    // and 16 + 124 = 140.
    const auto cards = ModeOnboardingDialog::cardAreas (small, 1.0f);
    EXPECT_FLOAT_EQ (cards.first.getX (), 46.0f);
    EXPECT_FLOAT_EQ (cards.second.getX () - cards.first.getRight (), 16.0f);
    EXPECT_FLOAT_EQ (cards.first.getY (), 140.0f);
    EXPECT_FLOAT_EQ (cards.first.getBottom (), small.getBottom () - 20.0f);
}

// The chooser's layout grows with the interface scale as its texts do: at 200 % the cards start
// 248 px below the panel's top (124 at 100 %), where their outline is painted and where a press
// chooses. Unscaled, the doubled texts overflowed their boxes.
TEST (ModeOnboarding, TheLayoutGrowsWithTheInterfaceScale)
{
    for (const int percent : {100, 200})
    {
        SCOPED_TRACE (percent);
        // Declared before the dialog, so it is in force while the dialog is built, painted and
        // pressed, and ends only after the dialog is destroyed.
        const test::ScopedUiScale scale (percent);
        const float s = (float) percent / 100.0f;
        ModeOnboardingDialog dialog;
        dialog.setSize (1600, 1200);
        juce::Image image (juce::Image::ARGB, 1600, 1200, true);
        {
            juce::Graphics g (image);
            dialog.paint (g);
        }
        // The expected positions come from the static geometry with the scale passed in; the
        // dialog has to find the same scale by itself.
        const auto panel = ModeOnboardingDialog::panelBounds (1600.0f, 1200.0f, s);
        const float top = panel.getY () + 124.0f * s;
        EXPECT_FLOAT_EQ (dialog.mpeCardArea.getY (), top);
        EXPECT_FLOAT_EQ (dialog.mpeCardArea.getX (), panel.getX () + 30.0f * s);
        EXPECT_FLOAT_EQ (dialog.pitchWheelCardArea.getX () - dialog.mpeCardArea.getRight (), 16.0f * s);

        // The card's light outline is the brightest row around its top in a column inside it.
        const int x = (int) (dialog.mpeCardArea.getX () + 60.0f * s);
        int brightest = -1;
        float best = -1.0f;
        // Only a strictly brighter row replaces the best one, so among equals the topmost wins.
        // The result may be one row off, which allows for an outline that straddles the edge.
        for (int y = (int) (top - 40.0f); y < (int) (top + 40.0f); ++y)
            if (const float b = image.getPixelAt (x, y).getBrightness (); b > best)
                best = b, brightest = y;
        EXPECT_NEAR ((float) brightest, top, 1.0f);

        int chosen = -1;
        dialog.onModeChosen = [&chosen] (int mode) { chosen = mode; };
        // The press uses the area stored by the paint, so it also shows that the place that
        // answers has grown with the scale.
        dialog.mouseDown (mouseAt (dialog, dialog.pitchWheelCardArea.getCentre ()));
        EXPECT_EQ (chosen, 1);
    }
}

// In the smallest editor (600 by 400 at 100 %) the panel is drawn 568 by 368, centred, at its own
// sizes: the cards overlap their texts there, yet each card, footer included, is drawn and chooses.
TEST (ModeOnboarding, TheSmallestWindowPaintsTheFullSizedPanel)
{
    const test::ScopedUiScale scale (100);
    ModeOnboardingDialog dialog;
    dialog.setSize (600, 400);
    juce::Image image (juce::Image::ARGB, 600, 400, true);
    {
        juce::Graphics g (image);
        dialog.paint (g);
    }
    test::writePng (image, "mode-chooser-600x400");
    // The 568 wide panel less 30 at each side and the gap of 16 leaves 492, so 246 for each card.
    // In height, 368 less 124 above and 20 below leaves 224.
    EXPECT_EQ (dialog.mpeCardArea, juce::Rectangle<float> (46, 140, 246, 224));
    EXPECT_EQ (dialog.pitchWheelCardArea, juce::Rectangle<float> (308, 140, 246, 224));

    // The panel's border runs along x 16 and 583 and y 16 and 383; the dim lies just outside it.
    const auto border = juce::Colour (0xff334155);
    // Allows each channel to be off by less than 24, so blended edge pixels still match. The
    // channels are bytes that are promoted to int before the subtraction, so a negative difference
    // reaches std::abs intact.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed () - b.getRed ()) < 24 && std::abs (a.getGreen () - b.getGreen ()) < 24
               && std::abs (a.getBlue () - b.getBlue ()) < 24;
    };
    // The panel covers 16 up to but not including 584 across and 384 down, so its last pixels are
    // 583 and 383.
    for (const auto p : {juce::Point<int> (300, 16), juce::Point<int> (300, 383), juce::Point<int> (16, 200),
                         juce::Point<int> (583, 200)})
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), border)) << p.toString ();
    for (const auto p : {juce::Point<int> (300, 13), juce::Point<int> (300, 386), juce::Point<int> (13, 200),
                         juce::Point<int> (586, 200)})
        EXPECT_LT (image.getPixelAt (p.x, p.y).getBrightness (), 0.12f) << p.toString ();

    // Each footer sits 14 above its card's bottom, 34 high, in its resting face over the texts.
    for (const auto card : {dialog.mpeCardArea, dialog.pitchWheelCardArea})
    {
        // The footer reaches from 48 to 14 above the card's bottom: a sample at 20 lies inside it,
        // one at 8 in the strip below.
        const auto face = image.getPixelAt ((int) card.getX () + 26, (int) card.getBottom () - 20);
        EXPECT_TRUE (near (face, juce::Colour (0xff121a2b))) << face.toDisplayString (true);
        EXPECT_LT (image.getPixelAt ((int) card.getX () + 26, (int) card.getBottom () - 8).getBrightness (),
                   face.getBrightness () - 0.04f)
            << "below the footer";
    }

    int chosen = -1;
    dialog.onModeChosen = [&chosen] (int mode) { chosen = mode; };
    // 31 above the bottom is the middle of the footer: 14 below it plus half of its 34.
    dialog.mouseDown (mouseAt (dialog, {dialog.mpeCardArea.getCentreX (), dialog.mpeCardArea.getBottom () - 31}));
    EXPECT_EQ (chosen, 0) << "the MPE footer";
    // The dialog does not close itself on a choice, so the same one can be pressed again; taking
    // it away is the editor's part.
    dialog.mouseDown (
        mouseAt (dialog, {dialog.pitchWheelCardArea.getCentreX (), dialog.pitchWheelCardArea.getBottom () - 31}));
    EXPECT_EQ (chosen, 1) << "the Pitch Wheel footer";
}

TEST (ModeOnboarding, AFreshInstanceAsksOnceAndTheChoiceSetsTheOutputMode)
{
    test::ScopedUiScale scale (100);
    QuirkstaveAudioProcessor processor;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200, 800);
        auto* chooser = waitForChooser (editor, test::waitLimitMs);
        ASSERT_NE (chooser, nullptr) << "600 ms after the editor opens";
        EXPECT_EQ (chooser->getBounds (), editor.getLocalBounds ());
        (void) editor.createComponentSnapshot (editor.getLocalBounds ()); // paint writes the card areas
        ASSERT_FALSE (chooser->pitchWheelCardArea.isEmpty ());

        // Between the cards and outside the panel nothing happens.
        const auto gap = juce::Point<float> (chooser->mpeCardArea.getRight () + 8, chooser->mpeCardArea.getCentreY ());
        // The gap is 16 wide at 100 %, so 8 past the first card is its middle; the point (3, 3)
        // lies on the dim outside the panel.
        chooser->mouseDown (mouseAt (*chooser, gap));
        chooser->mouseDown (mouseAt (*chooser, {3, 3}));
        EXPECT_FALSE (processor.getParts ().getEditorHandOver ().outputModeChosen.load ());
        EXPECT_EQ (editor.getModeChooser (), chooser);

        // The move comes before the snapshot because the hover flag it sets decides which footer
        // colour is painted.
        chooser->mouseMove (mouseAt (*chooser, chooser->pitchWheelCardArea.getCentre ()));
        EXPECT_TRUE (chooser->pitchWheelCardHovered);
        EXPECT_FALSE (chooser->mpeCardHovered);
        // At scale 1 an image pixel is one component unit, so the card's coordinates can be used
        // on the image as they are. The chooser fills the editor, so both share one origin.
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds (), true, 1.0f);
        test::writePng (image, "mode-chooser-100");
        // The dim over the header, the hovered footer in its slate base colour.
        EXPECT_LT (image.getPixelAt (5, 5).getBrightness (), 0.12f);
        // 46 above the card's bottom is 2 below the footer's top edge, which lies at 48.
        const auto footer = image.getPixelAt ((int) chooser->pitchWheelCardArea.getX () + 26,
                                              (int) chooser->pitchWheelCardArea.getBottom () - 46);
        EXPECT_NEAR (footer.getRed (), 0x4a, 12);
        EXPECT_NEAR (footer.getBlue (), 0x70, 12);

        // The mode, the flag and the header pill change during the press itself. The chooser is
        // removed only when messages run, as its own mouseDown is still on the stack until then;
        // its pointer must not be used after the pump.
        chooser->mouseDown (mouseAt (*chooser, chooser->pitchWheelCardArea.getCentre ()));
        EXPECT_EQ (processor.getParts ().getSketchSettings ().midiOutputMode.load (), 1);
        EXPECT_TRUE (processor.getParts ().getEditorHandOver ().outputModeChosen.load ());
        EXPECT_TRUE (editor.getHeader ().outputModePill.state.singleChannel);
        test::pumpMessages (50);
        EXPECT_EQ (editor.getModeChooser (), nullptr) << "removed after the choice";
    }
    // The first editor is gone, so the answer has to be kept by the processor.
    QuirkstaveAudioProcessorEditor reopened (processor);
    EXPECT_EQ (waitForChooser (reopened, 1200), nullptr) << "answered for this processor";
}

TEST (ModeOnboarding, ChoosingMpeSetsModeZero)
{
    QuirkstaveAudioProcessor processor;
    // Starting from Pitch Wheel makes the 0 checked below a result of the press and not a value
    // that was there already.
    processor.getParts ().getSketchSettings ().midiOutputMode = 1;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    auto* chooser = waitForChooser (editor, test::waitLimitMs);
    ASSERT_NE (chooser, nullptr);
    (void) editor.createComponentSnapshot (editor.getLocalBounds ());
    chooser->mouseDown (mouseAt (*chooser, chooser->mpeCardArea.getCentre ()));
    EXPECT_EQ (processor.getParts ().getSketchSettings ().midiOutputMode.load (), 0);
    EXPECT_FALSE (editor.getHeader ().outputModePill.state.singleChannel);
    // Lets the pending removal of the chooser run while the editor still exists.
    test::pumpMessages (50);
}

TEST (ModeOnboarding, ARestoredInstanceOrAClosedEditorShowsNothing)
{
    {
        QuirkstaveAudioProcessor restored;
        // The flag alone is set, with no state loaded, and before the editor is built, so it is
        // enough to keep the chooser away.
        restored.getParts ().getEditorHandOver ().sketchStateRestored = true;
        QuirkstaveAudioProcessorEditor editor (restored);
        EXPECT_EQ (waitForChooser (editor, 1200), nullptr);
    }
    {
        QuirkstaveAudioProcessor processor;
        {
            // Built and destroyed at once, so its delayed step is still pending when the editor no
            // longer exists.
            QuirkstaveAudioProcessorEditor early (processor);
        }
        test::pumpMessages (900); // the delayed step finds no editor
        EXPECT_FALSE (processor.getParts ().getEditorHandOver ().outputModeChosen.load ());
        // Closing an editor unanswered is not a choice: the flag stays false and the next editor
        // asks.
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
        // Taken after the editor has closed, so the choice must be in the processor's own state.
        first.getStateInformation (saved);
    }

    QuirkstaveAudioProcessor reopened;
    // Restored before the editor is built, as the editor relies on the flag this sets to stay
    // silent.
    reopened.setStateInformation (saved.getData (), (int) saved.getSize ());
    EXPECT_TRUE (reopened.getParts ().getEditorHandOver ().sketchStateRestored.load ());
    EXPECT_EQ (reopened.getParts ().getSketchSettings ().midiOutputMode.load (), 1) << "Pitch Wheel";
    QuirkstaveAudioProcessorEditor editor (reopened);
    editor.setSize (1200, 800);
    EXPECT_EQ (waitForChooser (editor, 1200), nullptr);
    // No press happened in this editor, so the pill shows the restored mode.
    EXPECT_TRUE (editor.getHeader ().outputModePill.state.singleChannel);

    // A document that is not a sketch restores nothing and leaves the flag as it was.
    QuirkstaveAudioProcessor fresh;
    // Needs a new processor, since the flag of the one above is already true. The byte count
    // leaves out the terminating zero.
    const juce::String notASketch ("<Other/>");
    fresh.setStateInformation (notASketch.toRawUTF8 (), (int) notASketch.getNumBytesAsUTF8 ());
    EXPECT_FALSE (fresh.getParts ().getEditorHandOver ().sketchStateRestored.load ());
}
