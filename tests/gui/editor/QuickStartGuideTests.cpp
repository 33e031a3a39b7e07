/*
 * Checks when the quick start card appears over the synth view, what a click on it does and how it
 * is painted. Two things outside the editor decide whether it may appear: a flag that lasts for
 * the whole process and a saved setting. Tests that need the card reset both before they open the
 * synth tab, and tests that may leave the setting off turn it on again at the end. Clicks go
 * either to the overlay's mouseDown or to the editor's own handler, at points taken from the same
 * layout function for the editor's current size and scale.
 */
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/SynthQuickStartCard.h"
#include "gui/editor/WindowPlacement.h"
#include "gui/kit/UiFonts.h"
#include "hosting/SynthHost.h"
#include "instruments/BuiltInInstruments.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/UiScale.h"
#include "tests/gui/editor/EditorTestSupport.h"

#include "processor/ProcessorParts.h"
#include "tests/support/PrivateAccess.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
/** An editor that opens the synth view with nothing chosen, so the card comes up. */
struct CardFixture
{
    // The members are already built when this body runs, so the editor exists but has not visited
    // the synth tab. The shown flag must be cleared and the setting switched on before
    // setActiveTab, because that visit is what brings the card up.
    CardFixture ()
    {
        test::PrivateAccess::quickStartShown<SynthQuickStartCard> () = false;
        AppSettings::instance ().showSynthQuickStart = true;
        editor.setSize (1400, 1000);
        editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    }
    juce::Point<float> centreOf (juce::Rectangle<float> r) const { return r.getCentre (); }
    // Worked out again from the current size and scale on each call, so the points fit the card
    // only while neither changes after it is laid out.
    QuickStartLayout layout () const
    {
        return quickStartLayout (editor.getWidth (), editor.getHeight (), currentUiScale ());
    }

    // The order of these members matters, as they are built from top to bottom: first the scale,
    // then the processor, then its instrument mode, then the editor.
    test::ScopedUiScale scale{100};
    QuirkstaveAudioProcessor processor;
    // A new instance plays the built-in synth: the card is for one that has no instrument.
    bool nothingChosen = (processor.setInstrumentMode (InstrumentMode::hostedPlugin), true);
    // Built last, so it finds the instrument mode already set, and destroyed first, while its
    // processor still exists.
    QuirkstaveAudioProcessorEditor editor{processor};
};

// The event carries no button and no modifier keys, only a position relative to the component
// given.
juce::MouseEvent guideMouseAt (juce::Component& c, juce::Point<float> p)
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

// Compares red, green and blue one by one and ignores alpha. With a tolerance of 4, a red of 10
// accepts 6 to 14.
bool guideNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed () - b.getRed ()) <= tolerance && std::abs (a.getGreen () - b.getGreen ()) <= tolerance
           && std::abs (a.getBlue () - b.getBlue ()) <= tolerance;
}
} // namespace

TEST (QuickStartGuide, OpensOnTheFirstSynthVisitWithNothingChosen)
{
    CardFixture f;
    ASSERT_TRUE (f.editor.getQuickStart ().isShown ());
    // The fade starts at 0.3, not at 0, so the card is faintly visible from its first paint.
    EXPECT_FLOAT_EQ (f.editor.getQuickStart ().progress, 0.3f);
    EXPECT_FALSE (f.editor.getQuickStart ().dontShowAgain);
    auto* overlay = f.editor.getQuickStart ().getOverlay ();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getParentComponent (), &f.editor);
    // As the overlay fills the editor from its top left corner, a point in the editor is the same
    // point in the overlay.
    EXPECT_EQ (overlay->getBounds (), f.editor.getLocalBounds ());
    EXPECT_TRUE (overlay->isAlwaysOnTop ());

    // Once per process: a second editor, or going back and forth, does not bring it back.
    f.editor.handleQuickStartClick (f.centreOf (f.layout ().button));
    f.editor.setActiveTab (QuirkstaveAudioProcessorEditor::pianoRoll);
    f.editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    EXPECT_FALSE (f.editor.getQuickStart ().isShown ());
    QuirkstaveAudioProcessor other;
    QuirkstaveAudioProcessorEditor second (other);
    second.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    EXPECT_FALSE (second.getQuickStart ().isShown ());
}

TEST (QuickStartGuide, StaysAwayWhenAnInstrumentIsChosenOrTheUserSaidSo)
{
    // Each row has a single reason for the card to stay away. The last two use mode 0, where no
    // instrument is chosen, so the setting or the loading flag has to do the work alone.
    const struct
    {
        int instrumentMode;
        bool setting;
        bool loading;
        const char* why;
    } table[] = {
        {1, true, false, "built-in synth chosen"},
        {3, true, false, "SoundFont player chosen"},
        {0, false, false, "\"Don't show again\" was ticked"},
        {0, true, true, "a plug-in is being reloaded"},
    };
    for (const auto& row : table)
    {
        // Without this reset the flag left by an earlier card could hide this one, and the row
        // would pass for the wrong reason.
        test::PrivateAccess::quickStartShown<SynthQuickStartCard> () = false;
        AppSettings::instance ().showSynthQuickStart = row.setting;
        QuirkstaveAudioProcessor processor;
        processor.setInstrumentMode (instrumentModeFromInt (row.instrumentMode));
        // Set before the editor exists, so the first synth visit already sees a plug-in on its
        // way.
        processor.getParts ().getSynthHost ().loading = row.loading;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
        EXPECT_FALSE (editor.getQuickStart ().isShown ()) << row.why;
        EXPECT_EQ (editor.getQuickStart ().getOverlay (), nullptr) << row.why;
        processor.getParts ().getSynthHost ().loading = false;
    }
    // The settings object is shared by the whole process, so later tests would see the value of
    // the last row.
    AppSettings::instance ().showSynthQuickStart = true;
}

TEST (QuickStartGuide, ClicksCloseToggleOrAreIgnored)
{
    enum Where
    {
        button,
        tick,
        cardText,
        backdrop
    };
    const struct
    {
        std::vector<Where> clicks;
        bool shownAfter;
        bool tickedAfter;
        // The setting changes only when the card closes: a tick on its own leaves it true, while a
        // tick followed by a closing click makes it false.
        bool settingAfter;
        const char* why;
    } table[] = {
        {{cardText}, true, false, true, "the card's text keeps it open"},
        {{backdrop}, false, false, true, "the dimmed backdrop closes it"},
        {{button}, false, false, true, "Got it closes it"},
        {{tick}, true, true, true, "the box toggles"},
        {{tick, tick}, true, false, true, "and toggles back"},
        {{tick, backdrop}, false, true, false, "ticked, then closed outside: never again"},
        {{tick, button}, false, true, false, "ticked, then Got it: never again"},
    };
    for (const auto& row : table)
    {
        // A new fixture per row clears the shown flag and turns the setting on again, so a row
        // that ended in "never again" does not affect the next.
        CardFixture f;
        ASSERT_TRUE (f.editor.getQuickStart ().isShown ()) << row.why;
        const auto q = f.layout ();
        for (const auto where : row.clicks)
        {
            // The text point is 100 pixels below the top of the card, on its centre line. The
            // backdrop point is 5 pixels from the window's left edge, outside the card.
            const juce::Point<float> at = where == button ? f.centreOf (q.button)
                                          : where == tick ? f.centreOf (q.tickBox)
                                          : where == cardText
                                              ? juce::Point<float> (q.card.getCentreX (), q.card.getY () + 100)
                                              : juce::Point<float> (5, 500);
            // The overlay catches the pointer while the card is up; the editor's own handler agrees.
            auto* overlay = f.editor.getQuickStart ().getOverlay ();
            // Fetched again for each click, because a closing click takes the overlay away. A
            // click that closes the card can therefore only be the last in its row.
            ASSERT_NE (overlay, nullptr) << row.why;
            overlay->mouseDown (guideMouseAt (*overlay, at));
        }
        EXPECT_EQ (f.editor.getQuickStart ().isShown (), row.shownAfter) << row.why;
        EXPECT_EQ (f.editor.getQuickStart ().dontShowAgain, row.tickedAfter) << row.why;
        EXPECT_EQ (AppSettings::instance ().showSynthQuickStart, row.settingAfter) << row.why;
        if (! row.shownAfter)
        {
            // The card lets go of its overlay at once, although the component itself is deleted
            // later from the message loop.
            EXPECT_EQ (f.editor.getQuickStart ().getOverlay (), nullptr) << row.why;
        }
        test::pumpMessages (10); // the overlay's later deletion
    }
    AppSettings::instance ().showSynthQuickStart = true;
}

TEST (QuickStartGuide, HotspotsAreTheButtonAndTheTickBoxWithItsLabel)
{
    CardFixture f;
    const auto q = f.layout ();
    EXPECT_TRUE (f.editor.getQuickStart ().isHotspot (q.button.getCentre ()));
    EXPECT_TRUE (f.editor.getQuickStart ().isHotspot (q.tickBox.getCentre ()));
    // One pixel inside the right edge of the hot area, beyond the box itself, so the label has to
    // respond too.
    EXPECT_TRUE (f.editor.getQuickStart ().isHotspot ({q.tickHotArea.getRight () - 1, q.tickHotArea.getCentreY ()}));
    EXPECT_FALSE (f.editor.getQuickStart ().isHotspot (q.card.getCentre ()));
    // The right edge does not belong to the rectangle: a button from x 100 to 200 would take 199
    // but not 200.
    EXPECT_FALSE (f.editor.getQuickStart ().isHotspot ({q.button.getRight (), q.button.getCentreY ()}));
}

TEST (QuickStartGuide, TheCardFadesInAndPaintsOverEverything)
{
    test::ScopedSkin dark (0);
    CardFixture f;
    const auto q = f.layout ();
    // Taken before messages are pumped, so the timer has not run and the card is still at its
    // opening progress of 0.3.
    const auto early = f.editor.createComponentSnapshot (f.editor.getLocalBounds (), true, 1.0f);
    f.editor.setVisible (true);
    // The 30 Hz tick raises the progress by 0.08 a tick (a loaded machine may need longer).
    test::pumpUntil ([&] { return f.editor.getQuickStart ().progress >= 1.0f; });
    // From 0.3 in steps of 0.08 it takes nine ticks, about a third of a second, and the ninth
    // would reach 1.02. The exact value shows that the progress is capped at 1.
    EXPECT_FLOAT_EQ (f.editor.getQuickStart ().progress, 1.0f);
    const auto full = f.editor.createComponentSnapshot (f.editor.getLocalBounds (), true, 1.0f);
    test::writePng (full, "quickstart-dark-100");
    test::writePng (early, "quickstart-dark-100-opening");

    // Backdrop: black at 0.82 over the window (the roll's background below is dark, so it is near black).
    const auto backdrop = full.getPixelAt (5, 600);
    EXPECT_LT (backdrop.getBrightness (), 0.06f);
    // The backdrop fades in with the card, so the early picture is no darker here. The small
    // margin allows for two equal values.
    EXPECT_GT (early.getPixelAt (5, 600).getBrightness (), backdrop.getBrightness () - 0.001f);
    // The card body in its gradient's colours, its border, and the accent button.
    EXPECT_TRUE (guideNear (full.getPixelAt ((int) q.card.getX () + 10, (int) q.card.getBottom () - 8),
                            juce::Colour (0xff0a0a10), 4));
    // Sampled on the left edge itself, halfway down, where the border is drawn.
    EXPECT_TRUE (
        guideNear (full.getPixelAt ((int) q.card.getX (), (int) q.card.getCentreY ()), juce::Colour (0xff3a3a48), 12));
    const auto accent = Theme::get ().accent ();
    EXPECT_TRUE (guideNear (full.getPixelAt ((int) q.button.getX () + 4, (int) q.button.getY () + 4), accent, 30));
    // The unticked box, then the ticked one.
    EXPECT_TRUE (guideNear (full.getPixelAt ((int) q.tickBox.getX () + 3, (int) q.tickBox.getY () + 3),
                            juce::Colour (0xff1a1a22), 10));
    // Goes through the editor's handler instead of the overlay; both must lead to the same toggle.
    f.editor.handleQuickStartClick (q.tickBox.getCentre ());
    const auto ticked = f.editor.createComponentSnapshot (f.editor.getLocalBounds (), true, 1.0f);
    test::writePng (ticked, "quickstart-dark-100-ticked");
    EXPECT_TRUE (guideNear (ticked.getPixelAt ((int) q.tickBox.getX () + 2, (int) q.tickBox.getY () + 2), accent, 30));
    // The check mark inside the ticked box, dark on the accent, in the 12-point bold face: it
    // spans well under the box's 16 pixels.
    int markPixels = 0, top = 1 << 20, bottom = -1;
    // Leaves out two pixels on each side, so a 16-pixel box is searched over 12 by 12 and its edge
    // is not taken for the mark.
    for (int y = (int) q.tickBox.getY () + 2; y < (int) q.tickBox.getBottom () - 2; ++y)
        for (int x = (int) q.tickBox.getX () + 2; x < (int) q.tickBox.getRight () - 2; ++x)
            if (ticked.getPixelAt (x, y).getBrightness () < accent.getBrightness () * 0.5f)
            {
                ++markPixels;
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    EXPECT_GT (markPixels, 6);
    // Both rows count, hence the + 1: a mark from row 5 to row 11 is 7 high.
    EXPECT_LE (bottom - top + 1, 7) << "the mark is drawn larger than its 12-point face";
    // The accent bar under the title sits at half alpha: somewhere between card and accent.
    const auto bar = ticked.getPixelAt ((int) q.card.getCentreX (), (int) (q.card.getY () + 28 + 30));
    // The card body sampled earlier has a green value of 0x0a, or 10, so anything above 40 must
    // come from the bar.
    EXPECT_GT (bar.getGreen (), 40);

    // This closes the card while the box is ticked, which switches the saved setting off; the last
    // line of the test turns it on again.
    f.editor.handleQuickStartClick ({5, 600});
    const auto closed = f.editor.createComponentSnapshot (f.editor.getLocalBounds (), true, 1.0f);
    // With the overlay gone the same pixel shows the editor undimmed.
    EXPECT_GT (closed.getPixelAt (5, 600).getBrightness (), backdrop.getBrightness ());
    test::pumpMessages (10);
    AppSettings::instance ().showSynthQuickStart = true;
}

TEST (QuickStartGuide, TheAmberRowNamesTheCurrentBendRange)
{
    // The range is passed in and ends up in the text, so two different values show that the number
    // is not fixed.
    EXPECT_EQ (quickStartBendRow (48), "Set MPE pitch bend range to 48 semitones");
    EXPECT_EQ (quickStartBendRow (24), "Set MPE pitch bend range to 24 semitones");
}
