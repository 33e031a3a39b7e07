// The editor's window on the X server, driven with the pointer and keys a user gives it.
#include "appearance/Theme.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollEdgeControls.h"
#include "gui/roll/ScreenPixel.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/Contrast.h"
#include "tests/support/Waits.h"
#include "tests/support/XdotoolRun.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
/** An editor in a window of its own, the first-run question answered, at a size a user has. */
struct ShownEditor
{
    struct Standalone
    {
        Standalone () { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone); }
    } standalone;
    QuirkstaveAudioProcessor processor;
    std::unique_ptr<QuirkstaveAudioProcessorEditor> editor;

    explicit ShownEditor (int width = 1200, int height = 800)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.getParts ().getEditorHandOver ().outputModeChosen = true;
        editor = std::make_unique<QuirkstaveAudioProcessorEditor> (processor);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        test::pumpMessagesFor (200);
        editor->setBounds (40, 40, width, height);
        editor->toFront (true); // a desktop gives a new window the focus, and the program is active
        test::pumpMessagesFor (400);
    }
};

/** The shown desktop component other than the editor that came last: an open menu. */
juce::Component* topPopup (juce::Component& editor)
{
    auto& desktop = juce::Desktop::getInstance ();
    for (int i = desktop.getNumComponents (); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != &editor && c->isShowing ())
            return c;
    return nullptr;
}
/** How many sampled pixels of a screen area are light (brightness above 0.6). */
int lightPixels (juce::Component& c, juce::Rectangle<float> local, int step = 2)
{
    int light = 0;
    const auto area = local.getSmallestIntegerContainer ();
    for (int y = area.getY (); y < area.getBottom (); y += step)
        for (int x = area.getX (); x < area.getRight (); x += step)
            if (const auto colour = readScreenPixel (c.localPointToGlobal (juce::Point<int> (x, y)));
                colour && colour->getBrightness () > 0.6f)
                ++light;
    return light;
}
} // namespace

// "Type BPM..." opens its field while the menu's window still holds the system's focus: typed
// digits and Return reach it, and Escape closes it without a change.
TEST (EditorScreen, TypeBpmFromTheTempoMenuTakesTypedDigits)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    auto& tempo = editor.getHeader ().bpmDisplay;
    ASSERT_TRUE (tempo.isShowing ());
    const auto typeBpm = [&]
    {
        const auto centre = tempo.getLocalBounds ().getCentre ().toFloat ();
        ASSERT_TRUE (test::xdotoolAt (tempo, centre, {"click", "3"}));
        juce::Component* menu = nullptr;
        ASSERT_TRUE (test::pumpUntil ([&] { return (menu = topPopup (editor)) != nullptr; }, 5000));
        const auto first = menu->getLocalBounds ().getCentre ().withY (14).toFloat ();
        ASSERT_TRUE (test::xdotoolAt (*menu, first, {"click", "1"}));
        test::pumpMessagesFor (500); // the window takes the system's focus back from the menu
    };
    struct Case
    {
        const char *typed, *ending;
        double tempoAfter;
    };
    for (const auto& c : {Case{"96", "Return", 96.0}, Case{"150", "Escape", 96.0}})
    {
        typeBpm ();
        ASSERT_TRUE (tempo.isEditing ()) << "before " << c.typed;
        ASSERT_TRUE (test::runXdotool ({"type", c.typed}));
        EXPECT_EQ (tempo.getTextField ().getText (), juce::String (c.typed)) << "the digits reached the field";
        ASSERT_TRUE (test::runXdotool ({"key", c.ending}));
        EXPECT_FALSE (tempo.isEditing ()) << c.ending << " closes the field";
        EXPECT_DOUBLE_EQ (tempo.shownBpm (), c.tempoAfter) << c.typed << " then " << c.ending;
    }
}

// A modal taller than the roll opens with its top showing; the wheel lifts it until "Done" can be
// clicked.
TEST (EditorScreen, RecordingSettingsTallerThanTheRollReachItsDoneButton)
{
    ShownEditor shown (1200, 440);
    auto& roll = shown.editor->getPianoRoll ();
    roll.panels.showMpeRecordModal ();
    test::pumpMessagesFor (400); // the first paint measures it, the second fits it
    const auto& record = roll.settingsModals.record;
    ASSERT_GT (roll.recordPanels.mpeRecordPanelHeight, (float) roll.getHeight ()) << "the case: taller than the roll";
    EXPECT_GE (record.frame.getY (), 0.0f) << "its title and close cross show";
    EXPECT_GT (record.closeBoxes[1].getBottom (), (float) roll.getHeight ()) << "Done starts below the roll";

    const auto over = record.frame.getCentre ().withY (record.frame.getY () + 120.0f);
    for (int turn = 0; turn < 15 && record.closeBoxes[1].getBottom () > (float) roll.getHeight (); ++turn)
        ASSERT_TRUE (test::xdotoolAt (roll, over, {"click", "--repeat", "3", "5"}));
    const auto done = record.closeBoxes[1];
    ASSERT_LE (done.getBottom (), (float) roll.getHeight ()) << "the wheel brought Done into the roll";
    EXPECT_LE (record.frame.getBottom (), (float) roll.getHeight ()) << "and no further than the panel's end";
    ASSERT_TRUE (test::xdotoolAt (roll, done.getCentre (), {"click", "1"}));
    EXPECT_FALSE (roll.panels.mpeRecordModalOpen) << "Done closed it";
}

// In the Light theme the tool buttons stay dark, so their icons are drawn light; the PLAYBACK
// strip's panel stays dark, so its label does too.
TEST (EditorScreen, LightThemeToolIconsAndPlaybackLabelShowOnTheirDarkButtons)
{
    test::ScopedSkin light (1);
    ASSERT_TRUE (Theme::get ().isLight ());
    ShownEditor shown;
    auto& roll = shown.editor->getPianoRoll ();
    roll.repaint ();
    test::pumpMessagesFor (300);
    const auto layout = roll.toolIconLayout ();
    for (int i = 0; i < ToolButtonLayout::count; ++i)
    {
        const auto button = layout.button (i).reduced (4.0f);
        EXPECT_GE (lightPixels (roll, button), 6) << "tool " << i << " shows its icon";
    }
    const auto strip = edgeControls (roll).boxStrip;
    ASSERT_FALSE (strip.isEmpty ());
    const auto label = strip.withWidth (70.0f).reduced (0.0f, 5.0f);
    EXPECT_GE (lightPixels (roll, label, 1), 6) << "PLAYBACK reads on its strip";
}

// The header's icon-only buttons say what they are: the pointer held over one shows its tip,
// and the status line shows a hint while "Status Hints" is on.
TEST (EditorScreen, APointerHeldOverAHeaderButtonShowsItsTooltip)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    auto& mic = editor.getHeader ().micButton;
    ASSERT_TRUE (mic.isShowing ());
    const auto shownTip = [&editor] () -> juce::TooltipWindow*
    {
        for (auto* child : editor.getChildren ())
            if (auto* tip = dynamic_cast<juce::TooltipWindow*> (child); tip != nullptr && tip->isVisible ())
                return tip;
        return nullptr;
    };
    ASSERT_TRUE (
        test::xdotoolAt (mic, mic.getLocalBounds ().getCentre ().toFloat (), {"mousemove_relative", "1", "0"}));
    juce::TooltipWindow* tip = nullptr;
    ASSERT_TRUE (test::pumpUntil ([&] { return (tip = shownTip ()) != nullptr; }, 4000)) << "a tip shows";
    const auto micArea = editor.getLocalArea (&mic, mic.getLocalBounds ());
    EXPECT_LT (std::abs (tip->getY () - micArea.getBottom ()), 60) << "under the button";
    EXPECT_TRUE (tip->getX () <= micArea.getRight () + 20 && tip->getRight () >= micArea.getX () - 20) << "beside it";
    EXPECT_TRUE (test::pumpUntil ([&] { return editor.statusBar.isVisible (); }, 3000))
        << "the status line shows while \"Status Hints\" is on";
    EXPECT_TRUE (editor.statusBar.getShownMessage ().startsWith ("Mic")) << editor.statusBar.getShownMessage ();

    // The pointer gone from the window, so is the tip's window: an idle window stays asleep.
    ASSERT_TRUE (test::runXdotool ({"mousemove", "1270", "1010"}));
    EXPECT_TRUE (test::pumpUntil (
        [&]
        {
            for (auto* child : editor.getChildren ())
                if (dynamic_cast<juce::TooltipWindow*> (child) != nullptr)
                    return false;
            return true;
        },
        3000));
}

// The right-hand column's buttons are faded and their faces let the roll show through: in the
// Light theme (dark buttons on a white roll) their icons are drawn dark where the roll shows, so
// they read with a selection and under the pointer.
TEST (EditorScreen, LightThemeQuickBarIconsReadOnTheirFadedButtons)
{
    test::ScopedSkin light (1);
    ASSERT_TRUE (Theme::get ().isLight ());
    ShownEditor shown;
    auto& roll = shown.editor->getPianoRoll ();
    const auto& rects = roll.painter.painted.quickBarButtonRects;
    const auto read = [&roll] (juce::Point<float> p)
    { return readScreenPixel (roll.localPointToGlobal (p.roundToInt ())).value_or (juce::Colour ()); };
    // The icon's strongest pixel against the face beside it.
    const auto iconContrast = [&] (int i)
    {
        const auto r = rects[(size_t) i];
        const auto face = read ({r.getX () + 4.0f, r.getCentreY ()});
        const auto box = r.withSizeKeepingCentre (17.0f, 17.0f);
        float best = 1.0f;
        for (float y = box.getY (); y < box.getBottom (); y += 1.0f)
            for (float x = box.getX (); x < box.getRight (); x += 1.0f)
                best = juce::jmax (best, test::contrastRatio (read ({x, y}), face));
        return best;
    };

    // At rest with nothing selected every button is dimmed, yet its icon shows.
    ASSERT_TRUE (test::runXdotool ({"mousemove", "1270", "1010"}));
    roll.repaint ();
    test::pumpMessagesFor (300);
    for (int i = 0; i < 9; ++i)
        EXPECT_GE (iconContrast (i), 1.5f) << "button " << i << " at rest";
    test::writePng (roll.createComponentSnapshot (rects[0].getUnion (rects[8]).expanded (12.0f).toNearestInt ()),
                    "quick-bar-light-rest");

    // Under the pointer, nothing selected: the button's face is faded, its icon whole.
    ASSERT_FALSE (rects[2].isEmpty ());
    ASSERT_TRUE (test::xdotoolAt (roll, rects[2].getCentre (), {"mousemove_relative", "1", "0"}));
    test::pumpMessagesFor (300);
    const int hovered = roll.rollView.quickBar.hoveredButton;
    ASSERT_TRUE (hovered >= 0 && hovered < 9) << hovered;
    test::writePng (roll.createComponentSnapshot (rects[0].getUnion (rects[8]).expanded (12.0f).toNearestInt ()),
                    "quick-bar-light-hover");
    EXPECT_GE (iconContrast (hovered), 4.5f) << "the button under the pointer";

    // A selection lights every button's icon at rest.
    roll.getSequence ().addNoteAt (60, 2.0, 1.0);
    test::pumpMessagesFor (200);
    ASSERT_TRUE (test::runXdotool ({"mousemove", "1270", "1010"}));
    roll.selectNotesInBox (0.0f, 0.0f, (float) roll.getWidth (), (float) roll.getHeight (), false);
    roll.repaint ();
    test::pumpMessagesFor (400);
    test::writePng (roll.createComponentSnapshot (rects[0].getUnion (rects[8]).expanded (12.0f).toNearestInt ()),
                    "quick-bar-light-selection");
    for (int i = 0; i < 9; ++i)
        EXPECT_GE (iconContrast (i), 3.0f) << "button " << i << " with a selection";
}
