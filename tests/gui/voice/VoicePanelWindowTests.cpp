#include "FakeVoicePanelHost.h"
#include "gui/voice/VoicePanelScroller.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{

// A real window on the X server: xdotool's clicks switch tabs through the tab buttons, MONITOR
// through the painted source strip, and a press-drag-release moves the Gate On handle.
TEST (VoicePanelWindow, XdotoolClicksSwitchTabsMonitorAndDragTheGate)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::FakeVoicePanelHost host;
    host.engine.gateOn = 0.1f;
    VoiceSettingsComponent panel (host);
    const auto shown = screen.show (panel, {60, 40, 480, 850});
    screen.setPace (100, 250);
    const auto click = [&] (juce::Point<int> local)
    {
        ASSERT_TRUE (screen.click (panel, local.toFloat ()));
        screen.turn (400); // apart from the next click by more than a double-click
    };

    // A first click on an inert spot of the page (its left margin, beside no control; its foot holds
    // the round-trip button) brings the window to the pointer.
    click ({panel.getLayout ().page.getX () + 4, panel.getLayout ().page.getCentreY ()});
    click (panel.tabButtons[VoiceSettingsComponent::tuneTab].getBounds ().getCentre ());
    EXPECT_EQ (panel.getCurrentTab (), VoiceSettingsComponent::tuneTab);
    click (panel.tabButtons[VoiceSettingsComponent::inputTab].getBounds ().getCentre ());
    EXPECT_EQ (panel.getCurrentTab (), VoiceSettingsComponent::inputTab);
    click (panel.getLayout ().monitorSegment.getCentre ());
    EXPECT_TRUE (host.monitor);

    const auto handle = panel.gateHandleBounds[0].getCentre ();
    const auto bar = panel.getLayout ().levelBar;
    const juce::Point<int> target (bar.getX () + 2 + (bar.getWidth () - 52 - 4) * 3 / 4, bar.getCentreY ());
    ASSERT_TRUE (screen.at (panel, handle.toFloat (),
                            test::Steps ()
                                .press (1)
                                .wait (100)
                                .to (test::XScreen::screenPixel (panel, target.toFloat ()))
                                .wait (100)
                                .release (1)));
    EXPECT_NEAR (panel.controls.gateOnKnob.getValue (), -15.0, 1.5) << "three quarters along the -60..0 dB bar";
    EXPECT_NEAR (host.engine.gateOn.load (), std::pow (10.0, panel.controls.gateOnKnob.getValue () / 20.0), 1e-4);
}

// With the spectrum shown, the pointer above it (on the Audio card's header) and to the left of it
// picks the band of its column, as painting highlights it.
TEST (VoicePanelWindow, ThePointerPicksTheFreqBandOfItsColumnAboveAndBesideTheSpectrum)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::FakeVoicePanelHost host;
    VoiceSettingsComponent panel (host);
    const auto shown = screen.show (panel, {60, 40, 480, 850});
    screen.setPace (100, 250);
    screen.turn (300);
    ASSERT_TRUE (screen.click (panel, panel.controls.freqButton.getBounds ().getCentre ().toFloat ()));
    ASSERT_TRUE (test::pumpUntil ([&] { return ! panel.spectrumBounds.isEmpty (); })) << "painting shows the spectrum";
    const auto area = panel.spectrumBounds;
    const float middle = area.getX () + area.getWidth () * 20.5f / 40.0f;
    ASSERT_TRUE (screen.moveTo (panel, {middle, area.getY () - 8.0f}));
    EXPECT_TRUE (test::pumpUntil ([&] { return panel.pointer.hoverBand == 20; }))
        << "above the spectrum, band " << panel.pointer.hoverBand;
    ASSERT_TRUE (screen.moveTo (panel, {area.getX () - 2.0f, area.getCentreY ()}));
    EXPECT_TRUE (test::pumpUntil ([&] { return panel.pointer.hoverBand == 0; }))
        << "left of the spectrum, band " << panel.pointer.hoverBand;
}

// The guided setup in a real window: xdotool opens the PITCH group by its block, starts its first
// take with RECORD and closes the group by its header once the take is stopped.
TEST (VoicePanelWindow, XdotoolClicksOpenASetupGroupAndRecordItsStep)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::FakeVoicePanelHost host;
    VoiceSettingsComponent panel (host);
    const auto shown = screen.show (panel, {60, 40, 480, 850});
    screen.setPace (100, 450);
    // Each target is looked up once the last click's layout and window fit have settled.
    const auto click = [&] (std::function<juce::Point<int> ()> target)
    {
        screen.turn (300);
        ASSERT_TRUE (screen.click (panel, target ().toFloat ()));
    };
    click ([&]
           { return juce::Point<int> (panel.getLayout ().page.getX () + 4, panel.getLayout ().page.getCentreY ()); });
    ASSERT_EQ (panel.guide.guidedSetup.setupGroup, GuidedSetup::volume);
    click ([&] { return panel.getLayout ().setupGroups[GuidedSetup::pitch].getCentre (); });
    EXPECT_EQ (panel.guide.guidedSetup.setupGroup, GuidedSetup::pitch);
    click ([&] { return panel.guide.recordStepButtons[0].getBounds ().getCentre (); });
    EXPECT_TRUE (panel.guide.guidedSetup.isCapturing (GuidedSetup::pitch, 0));
    EXPECT_TRUE (host.monitor) << "the take switched the input on";
    click ([&] { return panel.guide.recordStepButtons[0].getBounds ().getCentre (); });
    EXPECT_FALSE (panel.guide.guidedSetup.isCapturing ());
    EXPECT_FALSE (host.monitor);
    click ([&] { return panel.getLayout ().setupGroupHeaders[GuidedSetup::pitch].getCentre (); });
    EXPECT_EQ (panel.guide.guidedSetup.setupGroup, -1);
}

// While the calibrator runs its card lies under the CAL page's controls: on the screen the button
// that started the run shows over the card, and xdotool's click on it stops the run.
TEST (VoicePanelWindow, TheCalibrationCardKeepsItsButtonInSightToStopTheRun)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::FakeVoicePanelHost host;
    VoiceSettingsComponent panel (host);
    const auto shown = screen.show (panel, {60, 40, 480, 850});
    screen.setPace (100, 300);
    auto& button = panel.controls.calibrateButton;
    ASSERT_TRUE (screen.click (
        panel, {(float) panel.getLayout ().page.getX () + 4.0f, (float) panel.getLayout ().page.getCentreY ()}));
    screen.turn (400);
    ASSERT_TRUE (screen.click (button, button.getLocalBounds ().getCentre ().toFloat ()));
    screen.turn (500);
    ASSERT_TRUE (host.calibrator.isRunning ());
    const auto card = panel.getLayout ().page.reduced (panel.px (10));
    ASSERT_TRUE (card.intersects (button.getBounds ()));

    juce::Image alone (juce::Image::ARGB, button.getWidth (), button.getHeight (), true);
    {
        juce::Graphics g (alone);
        button.paintEntireComponent (g, true);
    }
    const auto topLeft = test::XScreen::screenPixel (button, {});
    const auto onScreen =
        screen.screenshot ("calibration-card-button", {topLeft.x, topLeft.y, button.getWidth (), button.getHeight ()})
            .image;
    ASSERT_TRUE (onScreen.isValid ());
    int same = 0, counted = 0;
    for (int y = 0; y < std::min (alone.getHeight (), onScreen.getHeight ()); ++y)
        for (int x = 0; x < std::min (alone.getWidth (), onScreen.getWidth ()); ++x)
            if (const auto want = alone.getPixelAt (x, y); want.getAlpha () == 255)
            {
                const auto got = onScreen.getPixelAt (x, y);
                ++counted;
                same += std::abs (got.getRed () - want.getRed ()) + std::abs (got.getGreen () - want.getGreen ())
                                    + std::abs (got.getBlue () - want.getBlue ())
                                < 12
                            ? 1
                            : 0;
            }
    ASSERT_GT (counted, 0);
    EXPECT_GT (same, counted * 9 / 10) << same << " of " << counted << " of the button's pixels on the screen";

    ASSERT_TRUE (screen.click (button, button.getLocalBounds ().getCentre ().toFloat ()));
    screen.turn (500);
    EXPECT_FALSE (host.calibrator.isRunning ()) << "the click in sight stops the run";
}

// A vowel pass begun by RECORD in a real window, sung through without a circle clicked: once the
// walk has moved on, xdotool opens VOWELS again and reaches REDO, which sings the last hold again.
TEST (VoicePanelWindow, XdotoolReachesRedoAfterAVowelPassBegunByRecord)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::FakeVoicePanelHost host;
    VoiceSettingsComponent panel (host);
    const auto shown = screen.show (panel, {60, 40, 480, 850});
    screen.setPace (100, 450);
    const auto click = [&] (std::function<juce::Point<int> ()> target)
    {
        screen.turn (300);
        ASSERT_TRUE (screen.click (panel, target ().toFloat ()));
    };
    auto& setup = panel.guide.guidedSetup;
    click ([&]
           { return juce::Point<int> (panel.getLayout ().page.getX () + 4, panel.getLayout ().page.getCentreY ()); });
    click ([&] { return panel.getLayout ().setupGroups[GuidedSetup::vowels].getCentre (); });
    ASSERT_EQ (setup.setupGroup, GuidedSetup::vowels);
    click ([&] { return panel.guide.recordStepButtons[0].getBounds ().getCentre (); });
    ASSERT_TRUE (setup.vowelRunning);
    screen.turn (200);

    // The voice the analysis hears, one hold after the other, ticked without a pause.
    auto& engine = host.engine;
    for (int h = 0; h < GuidedSetup::numHolds && setup.vowelRunning; ++h)
    {
        const auto vowel = (float) (h / 2);
        engine.displayF1 = 300.0f + 100.0f * vowel, engine.displayF2 = 900.0f + 300.0f * vowel;
        engine.displayJaw = 0.2f + 0.1f * vowel, engine.displayTongue = 0.3f + 0.1f * vowel;
        engine.displayTracked = h % 2 == 0 ? 48.0f : 60.0f;
        host.recorder.peakHold = 0.3f;
        for (int i = 0; i < 8; ++i)
            panel.tick ();
        engine.displayF1 = engine.displayF2 = engine.displayTracked = -1.0f;
        host.recorder.peakHold = 0.0f;
        for (int i = 0; i < 9; ++i)
            panel.tick ();
    }
    ASSERT_EQ (setup.doneHolds (), GuidedSetup::numHolds);
    ASSERT_NE (setup.setupGroup, GuidedSetup::vowels) << "the walk moved on";

    click ([&] { return panel.getLayout ().setupGroups[GuidedSetup::vowels].getCentre (); });
    ASSERT_EQ (setup.setupGroup, GuidedSetup::vowels);
    ASSERT_TRUE (panel.guide.redoStepButtons[0].isShowing ());
    click ([&] { return panel.guide.redoStepButtons[0].getBounds ().getCentre (); });
    EXPECT_TRUE (setup.vowelRunning);
    EXPECT_EQ (setup.currentHold, GuidedSetup::numHolds - 1);
    EXPECT_EQ (setup.doneHolds (), GuidedSetup::numHolds - 1);
}

// The panel at 125 % in its own window, as the editor makes it, its top 700 px above the screen's
// foot: CAL and OUT need more than that. The window never reaches past the foot; xdotool's tab
// clicks in turn land on the tabs, which keep their place on the screen, and change no setting;
// on OUT the wheel scrolls the page to its last row, whose checkbox a click then reaches.
TEST (VoicePanelWindow, TabClicksKeepTheFrameOnTheScreenAndTheWheelReachesTheLastRow)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    const test::ScopedUiScale uiScale (125);
    test::FakeVoicePanelHost host;
    host.scale = 1.25f;
    const auto* display = juce::Desktop::getInstance ().getDisplays ().getPrimaryDisplay ();
    ASSERT_NE (display, nullptr);
    const auto room = display->userArea;
    juce::DocumentWindow window ("Voice / Input Settings", juce::Colour (0xff050508), juce::DocumentWindow::closeButton,
                                 true);
    window.setUsingNativeTitleBar (true);
    auto shown = std::make_unique<VoiceSettingsComponent> (host);
    auto& panel = *shown;
    auto* scroller = new VoicePanelScroller (std::move (shown));
    window.setContentOwned (scroller, true);
    window.setResizable (true, false);
    window.setTopLeftPosition (room.getX () + 60, room.getBottom () - 700);
    window.setVisible (true);
    window.toFront (true);
    screen.turn (500);
    const auto top = scroller->getScreenY ();
    const auto withinTheScreen = [&] (const char* when)
    {
        EXPECT_EQ (scroller->getScreenY (), top) << when;
        EXPECT_LE (scroller->getScreenBounds ().getBottom (), room.getBottom ()) << when;
        EXPECT_GE (panel.getHeight () + 2, panel.layouter.neededHeight) << "the page keeps its rows: " << when;
    };
    withinTheScreen ("CAL");
    EXPECT_GT (panel.layouter.neededHeight, 700) << "CAL needs more than the room at 125 %";

    std::array<juce::Rectangle<int>, VoiceSettingsComponent::tabCount> tabs;
    for (int t = 0; t < VoiceSettingsComponent::tabCount; ++t)
        tabs[(size_t) t] = panel.tabButtons[(size_t) t].getScreenBounds ().withHeight (
            panel.tabButtons[(size_t) (t == 0 ? 1 : 0)].getHeight ());
    const bool cc14 = host.engine.cc14bit.load (), recNotes = host.capture[0];
    const int policy = host.engine.bendPolicy.load ();
    const double octave = panel.controls.octaveSlider.getValue (),
                 semitones = panel.controls.semitoneSlider.getValue ();
    // A first click on an inert spot of the page brings the window to the pointer.
    ASSERT_TRUE (screen.click (panel, {(float) panel.getLayout ().page.getX () + 4.0f, 460.0f}));
    for (const int t : {6, 1, 4, 0, 6, 2, 5, 3, 6})
    {
        ASSERT_TRUE (screen.click (
            juce::Desktop::getInstance ().getDisplays ().logicalToPhysical (tabs[(size_t) t].getCentre ())));
        test::pumpUntil ([&] { return panel.getCurrentTab () == t; });
        screen.turn (200);
        EXPECT_EQ (panel.getCurrentTab (), t) << "the click reached tab " << t;
        const auto here = panel.tabButtons[(size_t) t].getScreenBounds ();
        EXPECT_EQ (here.getTopLeft (), tabs[(size_t) t].getTopLeft ()) << "tab " << t << " kept its place";
        withinTheScreen (VoiceSettingsComponent::tabName (t));
    }
    EXPECT_EQ (host.engine.cc14bit.load (), cc14) << "no setting changed on the way";
    EXPECT_EQ (host.capture[0], recNotes);
    EXPECT_EQ (host.engine.bendPolicy.load (), policy);
    EXPECT_FALSE (host.monitor);

    // OUT: the four sections keep their heights, one under the other, and the last row is below the
    // window's foot until the wheel brings it up.
    const auto& sections = panel.getLayout ().sections;
    ASSERT_EQ (sections.size (), 4u);
    for (size_t i = 1; i < sections.size (); ++i)
        EXPECT_GE (sections[i].first.getY (), sections[i - 1].first.getBottom ()) << "section " << i << " overlaps";
    for (const auto& section : sections)
        EXPECT_GT (section.first.getHeight (), panel.px (15) + panel.px (20)) << section.second;
    auto& box = panel.controls.cc14;
    ASSERT_GT (box.getScreenBounds ().getBottom (), scroller->getScreenBounds ().getBottom ())
        << "out of view at first";
    for (int wheel = 0; wheel < 16 && box.getScreenBounds ().getBottom () > scroller->getScreenBounds ().getBottom ();
         ++wheel)
    {
        // Over the sliders' column, which the scroll carries under the pointer.
        const auto& slider = panel.controls.octaveSlider;
        const auto over =
            scroller->getLocalPoint (&panel, slider.getBounds ().getCentre ()).withY (scroller->getHeight () / 2);
        ASSERT_TRUE (screen.at (*scroller, over.toFloat (), test::Steps ().wheel (1)));
    }
    ASSERT_LE (box.getScreenBounds ().getBottom (), scroller->getScreenBounds ().getBottom ()) << "the wheel scrolled";
    // Turned on over a slider of the scrolling page, the wheel still scrolls and sets nothing.
    ASSERT_TRUE (screen.at (panel.controls.semitoneSlider,
                            panel.controls.semitoneSlider.getLocalBounds ().getCentre ().toFloat (),
                            test::Steps ().wheel (1).wheel (1)));
    EXPECT_EQ (panel.controls.octaveSlider.getValue (), octave) << "the wheel set no slider it passed over";
    EXPECT_EQ (panel.controls.semitoneSlider.getValue (), semitones);
    test::writePng (window.createComponentSnapshot (window.getLocalBounds ()), "voice-window-out-scrolled-125");
    ASSERT_TRUE (screen.click (box, {9.0f, (float) box.getHeight () / 2.0f}));
    EXPECT_NE (host.engine.cc14bit.load (), cc14) << "the click reached the last row's checkbox";

    // A window the user makes shorter scrolls too: the page keeps its rows.
    window.setSize (window.getWidth (), 560);
    screen.turn (300);
    EXPECT_GE (panel.getHeight () + 2, panel.layouter.neededHeight);
    for (size_t i = 1; i < sections.size (); ++i)
        EXPECT_GE (sections[i].first.getY (), sections[i - 1].first.getBottom ()) << "section " << i << " overlaps";
    window.setVisible (false);
}

} // namespace
} // namespace quirkstave
