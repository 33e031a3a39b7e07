// The editor's window on the X server, driven with the pointer and keys a user gives it.
#include "appearance/Theme.h"
#include "gui/editor/EditorMenus.h"
#include "gui/editor/ModeOnboardingDialog.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/extensions/library/ExtensionsLibraryPanel.h"
#include "gui/kit/UiFonts.h"
#include "gui/online/WhatsNewDialog.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollEdgeControls.h"
#include "gui/tools/harmony/StampPalette.h"
#include "gui/tools/kit/GeneratorWidgets.h"
#include "model/NoteSequence.h"
#include "processor/BlockObservation.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/UiScale.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/Contrast.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quirkstave;

namespace
{
/** An editor in a window of its own, the first-run question answered, at a size a user has. */
struct ShownEditor
{
    test::XScreen screen;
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
        shownWindow.emplace (screen.show (*editor, editor->getPosition (), juce::ComponentPeer::windowHasTitleBar));
        // After the start-up size step, at the size a user has.
        editor->setBounds (40, 40, width, height);
        editor->toFront (true); // a desktop gives a new window the focus, and the program is active
        test::pumpMessagesFor (400);
    }
    std::optional<test::ShownWindow> shownWindow;
};

/** Where the pointer rests off every window. */
const juce::Point<int> offTheWindows (1270, 1010);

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
int lightPixels (test::XScreen& screen, juce::Component& c, juce::Rectangle<float> local, int step = 2)
{
    int light = 0;
    const auto area = local.getSmallestIntegerContainer ();
    for (int y = area.getY (); y < area.getBottom (); y += step)
        for (int x = area.getX (); x < area.getRight (); x += step)
            if (const auto colour = screen.pixel (c, {(float) x, (float) y}); colour && colour->getBrightness () > 0.6f)
                ++light;
    return light;
}
std::atomic<bool>& processorTrace (QuirkstaveAudioProcessorEditor& editor)
{
    return editor.getProcessor ().getParts ().getObservation ().performanceTrace;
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
        ASSERT_TRUE (shown.screen.click (tempo, centre, 3));
        juce::Component* menu = nullptr;
        ASSERT_TRUE (test::pumpUntil ([&] { return (menu = topPopup (editor)) != nullptr; }, 5000));
        const auto first = menu->getLocalBounds ().getCentre ().withY (14).toFloat ();
        ASSERT_TRUE (shown.screen.click (*menu, first));
        // On a busy machine the click reaches the menu late: wait for the field it opens, then
        // for the window to take the system's focus back from the menu.
        test::pumpUntil ([&] { return tempo.isEditing (); }, 10000);
        test::pumpMessagesFor (500);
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
        ASSERT_TRUE (shown.screen.type (c.typed));
        EXPECT_EQ (tempo.getTextField ().getText (), juce::String (c.typed)) << "the digits reached the field";
        ASSERT_TRUE (shown.screen.key (c.ending));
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
        ASSERT_TRUE (shown.screen.at (roll, over, test::Steps ().wheel (3)));
    const auto done = record.closeBoxes[1];
    ASSERT_LE (done.getBottom (), (float) roll.getHeight ()) << "the wheel brought Done into the roll";
    EXPECT_LE (record.frame.getBottom (), (float) roll.getHeight ()) << "and no further than the panel's end";
    ASSERT_TRUE (shown.screen.click (roll, done.getCentre ()));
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
        EXPECT_GE (lightPixels (shown.screen, roll, button), 6) << "tool " << i << " shows its icon";
    }
    const auto strip = edgeControls (roll).boxStrip;
    ASSERT_FALSE (strip.isEmpty ());
    const auto label = strip.withWidth (70.0f).reduced (0.0f, 5.0f);
    EXPECT_GE (lightPixels (shown.screen, roll, label, 1), 6) << "PLAYBACK reads on its strip";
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
    ASSERT_TRUE (shown.screen.at (mic, mic.getLocalBounds ().getCentre ().toFloat (), test::Steps ().by (1, 0)));
    juce::TooltipWindow* tip = nullptr;
    ASSERT_TRUE (test::pumpUntil ([&] { return (tip = shownTip ()) != nullptr; }, 4000)) << "a tip shows";
    const auto micArea = editor.getLocalArea (&mic, mic.getLocalBounds ());
    EXPECT_LT (std::abs (tip->getY () - micArea.getBottom ()), 60) << "under the button";
    EXPECT_TRUE (tip->getX () <= micArea.getRight () + 20 && tip->getRight () >= micArea.getX () - 20) << "beside it";
    EXPECT_TRUE (test::pumpUntil ([&] { return editor.statusBar.isVisible (); }, 3000))
        << "the status line shows while \"Status Hints\" is on";
    EXPECT_TRUE (editor.statusBar.getShownMessage ().startsWith ("Mic")) << editor.statusBar.getShownMessage ();
    EXPECT_TRUE (editor.getLocalBounds ().contains (editor.statusBar.getBounds ()))
        << "the line shows inside the window: " << editor.statusBar.getBounds ().toString ();

    // The pointer gone from the window, so is the tip's window: an idle window stays asleep.
    ASSERT_TRUE (shown.screen.run (test::Steps ().to (offTheWindows)));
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
// Light theme (dark buttons on a white roll) the faces are the skin's dark buttons, faint at rest,
// and the icons read with a selection and under the pointer.
TEST (EditorScreen, LightThemeQuickBarIconsReadOnTheirFadedButtons)
{
    test::ScopedSkin light (1);
    ASSERT_TRUE (Theme::get ().isLight ());
    ShownEditor shown;
    auto& roll = shown.editor->getPianoRoll ();
    const auto& rects = roll.painter.painted.quickBarButtonRects;
    const auto read = [&] (juce::Point<float> p)
    { return shown.screen.pixel (roll, p.roundToInt ().toFloat ()).value_or (juce::Colour ()); };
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

    // The Quick Start help opens by itself soon after the window shows and narrows the bar: the
    // faces are read once it has, or they are read where the buttons were.
    ASSERT_TRUE (test::pumpUntil ([&] { return roll.panels.helpBarOpen; }, 4000));

    // At rest with nothing selected every button is dimmed: its face is the skin's dark button,
    // faint over the white roll beside the bar.
    ASSERT_TRUE (shown.screen.run (test::Steps ().to (offTheWindows)));
    roll.repaint ();
    test::pumpMessagesFor (300);
    for (int i = 0; i < 9; ++i)
    {
        const auto r = rects[(size_t) i];
        const auto face = read ({r.getX () + 4.0f, r.getCentreY ()});
        const auto beside = read ({r.getX () - 14.0f, r.getCentreY ()});
        EXPECT_LT (face.getPerceivedBrightness (), beside.getPerceivedBrightness () - 0.04f)
            << "button " << i << " at rest: " << face.toDisplayString (true) << " beside "
            << beside.toDisplayString (true);
    }
    test::writePng (roll.createComponentSnapshot (rects[0].getUnion (rects[8]).expanded (12.0f).toNearestInt ()),
                    "quick-bar-light-rest");

    // Under the pointer, nothing selected: the button's face is faded, its icon whole.
    ASSERT_FALSE (rects[2].isEmpty ());
    ASSERT_TRUE (shown.screen.at (roll, rects[2].getCentre (), test::Steps ().by (1, 0)));
    test::pumpMessagesFor (300);
    const int hovered = roll.rollView.quickBar.hoveredButton;
    ASSERT_TRUE (hovered >= 0 && hovered < 9) << hovered;
    test::writePng (roll.createComponentSnapshot (rects[0].getUnion (rects[8]).expanded (12.0f).toNearestInt ()),
                    "quick-bar-light-hover");
    EXPECT_GE (iconContrast (hovered), 4.5f) << "the button under the pointer";

    // A selection lights every button's icon at rest.
    roll.getSequence ().addNoteAt (60, 2.0, 1.0);
    test::pumpMessagesFor (200);
    ASSERT_TRUE (shown.screen.run (test::Steps ().to (offTheWindows)));
    roll.selectNotesInBox (0.0f, 0.0f, (float) roll.getWidth (), (float) roll.getHeight (), false);
    roll.repaint ();
    test::pumpMessagesFor (400);
    test::writePng (roll.createComponentSnapshot (rects[0].getUnion (rects[8]).expanded (12.0f).toNearestInt ()),
                    "quick-bar-light-selection");
    for (int i = 0; i < 9; ++i)
        EXPECT_GE (iconContrast (i), 3.0f) << "button " << i << " with a selection";
}

namespace
{
/** The standalone's interface scale, as a user chose it, for the life of the object. */
struct ScopedStandaloneScale
{
    int savedScale, savedContext, savedChosen;
    explicit ScopedStandaloneScale (int percent)
    {
        auto& s = AppSettings::instance ();
        savedScale = s.uiScale, savedContext = s.pluginContext, savedChosen = s.uiScaleChosen;
        s.pluginContext = false;
        s.uiScale = percent;
        s.uiScaleChosen = true;
    }
    ~ScopedStandaloneScale ()
    {
        auto& s = AppSettings::instance ();
        s.uiScale = savedScale;
        s.pluginContext = savedContext != 0;
        s.uiScaleChosen = savedChosen != 0;
    }
};

/** The first shown button of a tool window with that caption. */
GlowButton* glowButton (juce::Component& parent, const juce::String& caption)
{
    for (auto* child : parent.getChildren ())
    {
        if (auto* b = dynamic_cast<GlowButton*> (child); b != nullptr && b->isShowing () && b->text == caption)
            return b;
        if (auto* found = glowButton (*child, caption))
            return found;
    }
    return nullptr;
}

bool inside (juce::Component& outer, juce::Component& inner)
{
    return outer.getScreenBounds ().contains (inner.getScreenBounds ());
}
} // namespace

// At 200 % in the smallest window the quick bar shrinks no further than 0.55 of the scale and runs
// on under the Export, STATES and help buttons drawn over it: the pointer there is the buttons', and
// so are the clicks.
TEST (EditorScreen, AtTwiceTheScaleTheQuickBarLeavesTheCornerButtonsTheirClicks)
{
    test::ScopedSkin dark (0);
    ScopedStandaloneScale scale (200);
    ShownEditor shown (1200, 800);
    auto& roll = shown.editor->getPianoRoll ();
    // The first window of the program opens the help by itself, over the corner: it goes first.
    ASSERT_TRUE (test::pumpUntil ([&] { return ! roll.quickStartPending; }, 5000));
    roll.panels.helpBarOpen = false;
    roll.repaint ();
    test::pumpMessagesFor (300);
    const auto& painted = roll.painter.painted;
    ASSERT_TRUE (test::pumpUntil ([&] { return ! painted.statesButtonRect.isEmpty (); }));
    EXPECT_NEAR (painted.quickBarButtonRects[0].getHeight (), 33.0f * 0.55f * 2.0f, 0.01f);
    // A spot of a corner button with a part of the bar under it.
    const auto spotOver = [&] (juce::Rectangle<float> corner)
    {
        std::vector<juce::Rectangle<float>> bar (painted.quickBarButtonRects.begin (),
                                                 painted.quickBarButtonRects.end ());
        bar.push_back (painted.flipButtonRect);
        bar.push_back (painted.quickBarChevronRect);
        for (const auto& r : bar)
            if (const auto both = r.getIntersection (corner); ! both.isEmpty ())
                return std::optional<juce::Point<float>> (both.getCentre ());
        return std::optional<juce::Point<float>> ();
    };
    const auto& q = roll.rollView.quickBar;
    for (const auto corner : {painted.exportButtonRect, painted.statesButtonRect, painted.helpButtonRect})
    {
        const auto spot = spotOver (corner);
        ASSERT_TRUE (spot.has_value ()) << "the case: the bar runs under " << corner.toString ();
        ASSERT_TRUE (shown.screen.moveTo (roll, *spot));
        test::pumpMessagesFor (200);
        EXPECT_EQ (q.hoveredButton, -1) << corner.toString ();
        EXPECT_FALSE (q.chevronHovered) << corner.toString ();
        EXPECT_FALSE (q.flipPairOpen) << corner.toString ();
    }

    ASSERT_TRUE (shown.screen.click (roll, *spotOver (painted.statesButtonRect)));
    EXPECT_TRUE (test::pumpUntil ([&] { return roll.panels.statesPanelOpen; }, 5000)) << "STATES took its click";
    ASSERT_TRUE (shown.screen.click (roll, *spotOver (painted.helpButtonRect)));
    EXPECT_TRUE (test::pumpUntil ([&] { return roll.panels.helpBarOpen; }, 5000)) << "help took its click";
    EXPECT_FALSE (roll.quickBarCollapsed) << "the chevron under it was not pressed";
}

// The open help bar lies over the quick bar; at 200 % the bar reaches under the help's cross, and
// the cross still closes the help.
TEST (EditorScreen, AtTwiceTheScaleTheHelpCrossOverTheQuickBarClosesTheHelp)
{
    test::ScopedSkin dark (0);
    ScopedStandaloneScale scale (200);
    ShownEditor shown (1200, 850); // tall enough that the quick bar keeps its full size under the help
    auto& roll = shown.editor->getPianoRoll ();
    // The first window of the program opens the help by itself a moment after it shows.
    ASSERT_TRUE (test::pumpUntil ([&] { return ! roll.quickStartPending; }, 5000));
    shown.editor->getMenus ().handleFileMenuResult (14); // File > Help
    test::pumpMessagesFor (300);
    ASSERT_TRUE (roll.panels.helpBarOpen);
    const auto& painted = roll.painter.painted;
    const auto cross = painted.helpBar.close;
    ASSERT_TRUE (roll.getLocalBounds ().toFloat ().contains (cross)) << cross.toString ();
    ASSERT_TRUE (painted.quickBarButtonRects[0].intersects (cross)) << "the case: the quick bar lies under the cross";
    ASSERT_TRUE (shown.screen.click (roll, cross.getCentre ()));
    EXPECT_FALSE (roll.panels.helpBarOpen) << "the cross closed the help";
}

// At 200 % in the smallest window a tool window taller than the roll is drawn smaller until it
// fits, and its buttons take their clicks; the Chords palette fits the same way.
TEST (EditorScreen, AtTwiceTheScaleToolWindowsFitTheRollAndTheirButtonsWork)
{
    test::ScopedSkin dark (0);
    ScopedStandaloneScale scale (200);
    ShownEditor shown (1200, 800);
    auto& roll = shown.editor->getPianoRoll ();
    auto& live = shown.processor.getParts ().getMainSequence ();
    for (int i = 0; i < 4; ++i)
        live.addNoteAt (60 + 2 * i, 0.5 + i, 0.75);
    roll.syncFromModel ();
    test::pumpMessagesFor (100);
    struct Case
    {
        const char* name;
        std::function<void ()> open;
        std::function<juce::Component*()> window;
    };
    auto& tools = roll.toolWindows;
    const Case cases[] = {
        {"Chop", [&] { roll.launchers.showChopDialog (-1, -1); },
         [&] { return (juce::Component*) tools.chopDialog.get (); }},
        {"Tune", [&] { roll.launchers.showTuneDialog (); }, [&] { return (juce::Component*) tools.tuneDialog.get (); }},
        {"Expression", [&] { roll.showExpressionPanel (); }, [&] { return tools.expressionPanel.getComponent (); }},
        {"Equation", [&] { shown.editor->getMenus ().handleFileMenuResult (45); },
         [&] { return (juce::Component*) tools.equationDialog.get (); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a')));
        c.open ();
        test::pumpMessagesFor (300);
        auto* window = c.window ();
        ASSERT_NE (window, nullptr);
        ASSERT_TRUE (window->isShowing ());
        EXPECT_GT (window->getHeight (), roll.getHeight () - roll.getGeometry ().headerHeight) << "the case: taller";
        EXPECT_TRUE (inside (roll, *window))
            << window->getScreenBounds ().toString () << " in " << roll.getScreenBounds ().toString ();
        auto* cancel = glowButton (*window, "Cancel");
        ASSERT_NE (cancel, nullptr);
        ASSERT_TRUE (inside (roll, *cancel));
        juce::Component::SafePointer<juce::Component> safe (window);
        ASSERT_TRUE (shown.screen.click (*cancel, cancel->getLocalBounds ().getCentre ().toFloat ()));
        EXPECT_TRUE (safe == nullptr || ! safe->isShowing ()) << "Cancel closed it";
    }

    const auto stamp = roll.toolIconLayout ().button (5).getCentre ();
    ASSERT_TRUE (shown.screen.click (roll, stamp));
    ASSERT_EQ (roll.getTool (), 5);
    juce::Component* palette = nullptr;
    for (auto* child : roll.getChildren ())
        if (child->isShowing () && child->getWidth () > 300 && dynamic_cast<StampPalette*> (child) != nullptr)
            palette = child;
    ASSERT_NE (palette, nullptr);
    EXPECT_TRUE (inside (roll, *palette))
        << palette->getScreenBounds ().toString () << " in " << roll.getScreenBounds ().toString ();

    // Drawn smaller, the palette is placed once: left alone, it stays put and the roll stops
    // painting (a palette moved by each paint asks for the next one).
    struct Moves : juce::ComponentListener
    {
        int count = 0;
        void componentMovedOrResized (juce::Component&, bool, bool) override { ++count; }
    } moves;
    ASSERT_TRUE (shown.screen.run (test::Steps ().to (offTheWindows)));
    test::pumpMessagesFor (500);
    palette->addComponentListener (&moves);
    const int paintsBefore = roll.profile.paintCount;
    test::pumpMessagesFor (1000);
    palette->removeComponentListener (&moves);
    EXPECT_EQ (moves.count, 0) << "the palette moved by itself";
    EXPECT_LE (roll.profile.paintCount - paintsBefore, 3) << "the roll kept painting";
}

// At 200 % the Recording settings are wider than the smallest window: Shift and the wheel move them
// sideways until their cross can be clicked.
TEST (EditorScreen, AtTwiceTheScaleTheWideRecordingSettingsReachTheirCross)
{
    test::ScopedSkin dark (0);
    ScopedStandaloneScale scale (200);
    ShownEditor shown (1200, 800);
    auto& roll = shown.editor->getPianoRoll ();
    shown.editor->getMenus ().handleOptionsMenuResult (4); // Options > Recording Settings...
    test::pumpMessagesFor (400);
    const auto& record = roll.settingsModals.record;
    ASSERT_TRUE (roll.panels.mpeRecordModalOpen);
    ASSERT_GT (record.frame.getWidth (), (float) roll.getWidth ()) << "the case: wider than the roll";
    EXPECT_GE (record.frame.getX (), 0.0f) << "its left edge shows";
    const auto over = record.frame.getTopLeft ().translated (200.0f, 200.0f);
    for (int turn = 0; turn < 15 && record.closeBoxes[0].getRight () > (float) roll.getWidth (); ++turn)
        ASSERT_TRUE (shown.screen.at (roll, over, test::Steps ().keyDown ("shift").wheel (3).keyUp ("shift")));
    const auto cross = record.closeBoxes[0];
    ASSERT_LE (cross.getRight (), (float) roll.getWidth ()) << "the wheel brought the cross into the roll";
    EXPECT_GE (record.frame.getRight (), (float) roll.getWidth () - 8.0f) << "and no further than the panel's end";
    ASSERT_TRUE (shown.screen.click (roll, cross.getCentre ()));
    EXPECT_FALSE (roll.panels.mpeRecordModalOpen) << "the cross closed them";
}

// In the Light theme the chosen export format's row stays light: its name reads in dark ink, as the
// other rows' names do.
TEST (EditorScreen, LightThemeTheChosenExportFormatsNameReadsOnItsRow)
{
    test::ScopedSkin light (1);
    ShownEditor shown;
    auto& roll = shown.editor->getPianoRoll ();
    shown.editor->getMenus ().handleFileMenuResult (23); // File > Export...
    test::pumpMessagesFor (400);
    ASSERT_TRUE (roll.panels.exportModalOpen);
    const auto picture = roll.createComponentSnapshot (roll.getLocalBounds (), false, 1.0f);
    const auto layout = roll.exportOverlay.layout ();
    const float s = currentUiScale ();
    int rowsSeen = 0;
    for (const auto& row : layout.formats)
    {
        if (row.isEmpty ())
            continue;
        ++rowsSeen;
        int ink = 0;
        const auto name = juce::Rectangle<float> (row.getX () + 27.0f * s, row.getY () + 7.0f * s, 22.0f * s, 16.0f * s)
                              .getSmallestIntegerContainer ();
        for (int y = name.getY (); y < name.getBottom (); ++y)
            for (int x = name.getX (); x < name.getRight (); ++x)
                ink += picture.getPixelAt (x, y).getBrightness () < 0.35f ? 1 : 0;
        EXPECT_GE (ink, 8) << "the name on the row at " << row.toString () << " reads";
    }
    EXPECT_EQ (rowsSeen, 5);
}

namespace
{
/** Pointer presses that reached a component or its children. */
struct Presses : juce::MouseListener
{
    int count = 0;
    void mouseDown (const juce::MouseEvent&) override { ++count; }
};

/** The screen's pixels over a component's area, sampled on a grid. */
std::vector<juce::Colour> screenOver (test::XScreen& screen, juce::Component& c, int step = 6)
{
    std::vector<juce::Colour> out;
    const auto area = c.getLocalBounds ().reduced (2);
    for (int y = area.getY (); y < area.getBottom (); y += step)
        for (int x = area.getX (); x < area.getRight (); x += step)
            out.push_back (screen.pixel (c, {(float) x, (float) y}).value_or (juce::Colour ()));
    return out;
}

int differing (const std::vector<juce::Colour>& a, const std::vector<juce::Colour>& b)
{
    int n = 0;
    for (size_t i = 0; i < std::min (a.size (), b.size ()); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}
} // namespace

// At 200 % the Extensions panel's title reads whole and each of its buttons is as wide as its
// caption; the buttons lie inside the panel, apart, and take their clicks.
TEST (EditorScreen, AtTwiceTheScaleTheExtensionsPanelsTitleAndButtonsReadWhole)
{
    test::ScopedSkin dark (0);
    ScopedStandaloneScale scale (200);
    ShownEditor shown (1200, 800);
    auto& roll = shown.editor->getPianoRoll ();
    roll.openExtensionsLibrary ();
    test::pumpMessagesFor (400);
    ExtensionsLibraryPanel* panel = nullptr;
    for (auto* child : roll.getChildren ())
        if (auto* p = dynamic_cast<ExtensionsLibraryPanel*> (child); p != nullptr && p->isShowing ())
            panel = p;
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (inside (roll, *panel));

    const auto captionFont = appFont (12.5f);
    for (int i = 0; i < 6; ++i)
    {
        auto& button = panel->getButton (i);
        SCOPED_TRACE (button.text);
        EXPECT_TRUE (inside (*panel, button)) << button.getBounds ().toString ();
        EXPECT_GE ((float) button.getWidth (), captionFont.getStringWidthFloat (button.text)) << "no ellipsis";
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE (button.getBounds ().intersects (panel->getButton (j).getBounds ()))
                << "apart from " << panel->getButton (j).text;
    }

    // The title's light ink reaches as far as the whole word does.
    const auto picture = panel->createComponentSnapshot (panel->getLocalBounds (), false, 1.0f);
    int rightmost = -1;
    for (int y = 8; y < 34; ++y)
        for (int x = 18; x < panel->getSourcePills ().getX (); ++x)
            if (const auto c = picture.getPixelAt (x, y); c.getBrightness () > 0.7f && c.getSaturation () < 0.25f)
                rightmost = std::max (rightmost, x);
    const float word = appBoldFont (15.0f).getStringWidthFloat ("Extensions");
    EXPECT_GE ((float) rightmost, 18.0f + word - 6.0f) << "the title is cut";

    auto& close = panel->getButton (5);
    ASSERT_TRUE (shown.screen.click (close, close.getLocalBounds ().getCentre ().toFloat ()));
    EXPECT_TRUE (
        test::pumpUntil ([&] { return roll.extensions.getPage (RollExtensions::Page::library) == nullptr; }, 2000))
        << "Close took its click";
}

// The hint line sits at the roll's bottom inside the window, at each scale, after the window has
// changed its size.
TEST (EditorScreen, TheStatusHintLineStaysInTheWindowAfterTheRollResizes)
{
    test::ScopedSkin dark (0);
    struct Case
    {
        int percent, width, height, thenWidth, thenHeight;
    };
    for (const auto& c :
         {Case{100, 1200, 850, 1100, 760}, Case{100, 1024, 700, 1230, 940}, Case{200, 1200, 800, 1230, 900}})
    {
        SCOPED_TRACE (juce::String (c.percent) + "% " + juce::String (c.thenWidth) + "x" + juce::String (c.thenHeight));
        ScopedStandaloneScale scale (c.percent);
        ShownEditor shown (c.width, c.height);
        auto& editor = *shown.editor;
        editor.setBounds (40, 40, c.thenWidth, c.thenHeight);
        test::pumpMessagesFor (300);
        auto& mic = editor.getHeader ().micButton;
        ASSERT_TRUE (shown.screen.at (mic, mic.getLocalBounds ().getCentre ().toFloat (), test::Steps ().by (1, 0)));
        ASSERT_TRUE (test::pumpUntil (
            [&] { return editor.statusBar.isVisible () && editor.statusBar.getShownMessage ().isNotEmpty (); }, 3000));
        test::pumpMessagesFor (400); // the hint fades in
        const auto bar = editor.statusBar.getBounds ();
        EXPECT_TRUE (editor.getLocalBounds ().contains (bar)) << bar.toString ();
        EXPECT_TRUE (editor.getPianoRoll ().getBounds ().contains (bar)) << bar.toString ();
        EXPECT_GE (lightPixels (shown.screen, editor, bar.toFloat (), 1), 10) << "its text shows";
        ASSERT_TRUE (shown.screen.run (test::Steps ().to (offTheWindows)));
    }
}

// A dimmed modal holds the panels that close by hiding: the Expression panel and the Stamp
// palette draw nothing over it and a press there does not reach them; once it closes they show
// and take presses again.
TEST (EditorScreen, ADimmedModalHoldsThePanelsThatCloseByHiding)
{
    test::ScopedSkin dark (0);
    // The view switch's first-run tip hangs over the tool buttons; a user who knows it has closed it.
    const juce::ScopedValueSetter<bool> tipGone (AppSettings::instance ().viewTipDismissed, true);
    ShownEditor shown;
    auto& editor = *shown.editor;
    auto& roll = editor.getPianoRoll ();
    auto& live = shown.processor.getParts ().getMainSequence ();
    for (int i = 0; i < 4; ++i)
        live.addNoteAt (60 + 2 * i, 0.5 + i, 0.75);
    roll.syncFromModel ();
    // The first window of the program opens the help by itself a moment after it shows; it goes
    // first, as a user would close it.
    ASSERT_TRUE (test::pumpUntil ([&] { return ! roll.quickStartPending; }, 5000));
    test::pumpMessagesFor (100);
    if (roll.panels.helpBarOpen)
    {
        ASSERT_TRUE (shown.screen.click (roll, roll.painter.painted.helpBar.close.getCentre ()));
        test::pumpMessagesFor (200);
    }
    ASSERT_FALSE (roll.panels.helpBarOpen);
    struct Case
    {
        const char* name;
        std::function<juce::Component*()> open;
    };
    const Case cases[] = {
        {"Expression",
         [&]
         {
             roll.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 'a'));
             roll.showExpressionPanel ();
             test::pumpMessagesFor (300);
             return roll.toolWindows.expressionPanel.getComponent ();
         }},
        {"Stamp palette",
         [&] () -> juce::Component*
         {
             const auto stamp = roll.toolIconLayout ().button (5).getCentre ();
             if (! shown.screen.click (roll, stamp))
                 return nullptr;
             test::pumpMessagesFor (300);
             EXPECT_EQ (roll.getTool (), 5) << "the Stamp tool took its click";
             for (auto* child : roll.getChildren ())
                 if (child->isShowing () && dynamic_cast<StampPalette*> (child) != nullptr)
                     return child;
             return nullptr;
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* panel = c.open ();
        ASSERT_NE (panel, nullptr);
        // The Expression panel's Cancel closes and deletes it at the last press.
        const juce::Component::SafePointer<juce::Component> kept (panel);
        ASSERT_TRUE (panel->isShowing ());
        ASSERT_TRUE (shown.screen.run (test::Steps ().to (offTheWindows)));
        editor.getMenus ().handleOptionsMenuResult (3); // Options > Preferences
        test::pumpMessagesFor (600);
        ASSERT_TRUE (roll.panels.preferencesOpen);

        // What shows over the panel's place is the modal's alone.
        const auto held = screenOver (shown.screen, *panel);
        panel->setVisible (false);
        test::pumpMessagesFor (200);
        const auto without = screenOver (shown.screen, *panel);
        panel->setVisible (true);
        test::pumpMessagesFor (200);
        EXPECT_LE (differing (held, without), (int) held.size () / 50) << "the panel shows over the modal";

        // The Expression panel's Cancel, which would close it; the palette's middle.
        Presses presses;
        panel->addMouseListener (&presses, true);
        auto* cancel = glowButton (*panel, "Cancel");
        const auto centre = cancel != nullptr
                                ? panel->getLocalArea (cancel, cancel->getLocalBounds ()).getCentre ().toFloat ()
                                : panel->getLocalBounds ().getCentre ().toFloat ();
        ASSERT_TRUE (shown.screen.click (*panel, centre));
        test::pumpMessagesFor (200);
        EXPECT_EQ (presses.count, 0) << "a press under the modal reached the panel";
        EXPECT_TRUE (panel->isVisible ()) << "the panel stays open under the modal";

        // The press went to the modal (outside its frame it closes it); its cross closes it otherwise.
        if (roll.panels.preferencesOpen)
        {
            const auto cross = roll.preferences.layout.closeBox;
            ASSERT_TRUE (shown.screen.click (roll, cross.getCentre ()));
            test::pumpMessagesFor (300);
        }
        ASSERT_FALSE (roll.panels.preferencesOpen);
        ASSERT_TRUE (shown.screen.run (test::Steps ().to (offTheWindows)));
        test::pumpMessagesFor (200);
        const auto back = screenOver (shown.screen, *panel);
        EXPECT_GT (differing (back, without), (int) back.size () / 10) << "the panel shows again";
        ASSERT_TRUE (shown.screen.click (*panel, centre));
        test::pumpMessagesFor (200);
        EXPECT_GE (presses.count, 1) << "and takes presses";
        if (kept != nullptr)
            kept->removeMouseListener (&presses);
        juce::PopupMenu::dismissAllActiveMenus ();
        roll.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        roll.toolWindows.closeFloatingTools ();
        test::pumpMessagesFor (200);
    }
}

// At 200 % in the smallest window (shorter still on a 768-high screen) the output-mode chooser keeps
// its own sizes: each card's button is drawn in full where its card puts it, over the end of the tip
// above it, and takes its click.
TEST (EditorScreen, AtTwiceTheScaleInAShortWindowTheOutputModeButtonsShowAndChoose)
{
    test::ScopedSkin dark (0);
    ScopedStandaloneScale scale (200);
    ShownEditor shown (1200, 800);
    auto& editor = *shown.editor;
    shown.processor.getParts ().getEditorHandOver ().outputModeChosen = false;
    editor.showOutputModeChooser ();
    ModeOnboardingDialog* chooser = nullptr;
    ASSERT_TRUE (test::pumpUntil ([&] { return (chooser = editor.getModeChooser ()) != nullptr; }, 3000));
    // The pointer over the dimmed edge: neither card is hovered.
    ASSERT_TRUE (shown.screen.at (*chooser, {(float) chooser->getWidth () / 2.0f, 6.0f}, test::Steps ().by (1, 0)));
    test::pumpMessagesFor (100);
    chooser->repaint ();
    test::pumpMessagesFor (300);
    const auto picture = chooser->createComponentSnapshot (chooser->getLocalBounds (), false, 1.0f);
    const auto amber = [] (juce::Colour c)
    { return c.getRed () > 110 && c.getRed () >= c.getGreen () && c.getGreen () > c.getBlue () + 30; };
    // The button's face: a dark blue, lighter than the card around it.
    const auto face = [] (juce::Colour c)
    { return c.getBlue () >= 38 && c.getBlue () <= 64 && c.getRed () <= 34 && c.getGreen () >= 22; };
    for (const auto& card : {chooser->mpeCardArea, chooser->pitchWheelCardArea})
    {
        SCOPED_TRACE (card.toString ());
        ASSERT_TRUE (chooser->getLocalBounds ().toFloat ().contains (card));
        const int left = (int) card.getX () + 30, right = (int) card.getRight () - 30;
        int lowestTip = -1, buttonTop = -1, faceRun = 0;
        for (int y = (int) card.getY (); y < (int) card.getBottom (); ++y)
        {
            int tipInk = 0, faces = 0;
            for (int x = left; x < right; ++x)
            {
                const auto colour = picture.getPixelAt (x, y);
                tipInk += amber (colour) ? 1 : 0;
                faces += face (colour) ? 1 : 0;
            }
            if (tipInk > 0)
                lowestTip = y;
            // The face is a band of such rows; the card's one-pixel outline is not.
            faceRun = faces > (right - left) / 2 ? faceRun + 1 : 0;
            if (buttonTop < 0 && faceRun == 8)
                buttonTop = y - 7;
        }
        ASSERT_GE (lowestTip, 0) << "the tip shows";
        ASSERT_GE (buttonTop, 0) << "the button shows";
        EXPECT_NEAR ((float) buttonTop, card.getBottom () - 48.0f * 2.0f, 2.0f) << "14 + 34 above the card's bottom";
    }
    const auto panel =
        ModeOnboardingDialog::panelBounds ((float) chooser->getWidth (), (float) chooser->getHeight (), 2.0f);
    EXPECT_EQ (chooser->mpeCardArea, ModeOnboardingDialog::cardAreas (panel, 2.0f).first) << "drawn at its own size";
    const auto button = chooser->mpeCardArea.getBottomLeft ().translated (chooser->mpeCardArea.getWidth () / 2.0f,
                                                                          -chooser->mpeCardArea.getHeight () / 10.0f);
    ASSERT_TRUE (shown.screen.click (*chooser, button));
    EXPECT_TRUE (test::pumpUntil ([&] { return editor.getModeChooser () == nullptr; }, 2000)) << "the click chose";
}

// At 200 % in the smallest window the synth tab is narrower than "Piano Roll" and its arrow: the
// text, arrow included, is shortened with an ellipsis in the tab's own letters, never narrowed.
TEST (EditorScreen, AtTwiceTheScaleTheSynthTabShortensPianoRollWithAnEllipsis)
{
    test::ScopedSkin dark (0);
    ScopedStandaloneScale scale (200);
    ShownEditor shown (1200, 800);
    auto& editor = *shown.editor;
    auto& tab = editor.getHeader ().synthTabButton;
    ASSERT_TRUE (tab.isShowing ());
    ASSERT_TRUE (shown.screen.click (tab, tab.getLocalBounds ().getCentre ().toFloat ()));
    ASSERT_TRUE (
        test::pumpUntil ([&] { return editor.getActiveTab () == QuirkstaveAudioProcessorEditor::synthView; }, 3000));
    ASSERT_TRUE (shown.screen.run (test::Steps ().to (offTheWindows)));
    test::pumpMessagesFor (200);
    ASSERT_EQ (tab.label, "Piano Roll");
    const auto withArrow = juce::String ("Piano Roll  ") + juce::String::fromUTF8 ("\xe2\x96\xbe");
    ASSERT_LT ((float) tab.getWidth () - 12.0f, displayFont (15.0f).getStringWidthFloat (withArrow))
        << "the case: narrower than its text and arrow";

    const auto picture = tab.createComponentSnapshot (tab.getLocalBounds (), false, 1.0f);
    const auto accent = Theme::get ().accent ();
    const auto ink = [&] (int x, int y)
    {
        const auto c = picture.getPixelAt (x, y);
        return std::abs (c.getHue () - accent.getHue ()) < 0.08f && c.getBrightness () > 0.45f;
    };
    int top = picture.getHeight (), bottom = -1, rightmost = -1;
    for (int x = 8; x < picture.getWidth () - 8; ++x)
        for (int y = 4; y < picture.getHeight () - 4; ++y)
            if (ink (x, y))
                top = std::min (top, y), bottom = std::max (bottom, y), rightmost = x;
    ASSERT_GE (rightmost, 0) << "the tab shows its text";
    int columnTop = picture.getHeight (), columnBottom = -1;
    for (int x = rightmost - 1; x <= rightmost; ++x)
        for (int y = 4; y < picture.getHeight () - 4; ++y)
            if (ink (x, y))
                columnTop = std::min (columnTop, y), columnBottom = std::max (columnBottom, y);
    EXPECT_LT (columnBottom - columnTop, (bottom - top) / 2) << "the text ends in a full letter, not an ellipsis";
    EXPECT_GE (rightmost - 8, tab.getWidth () / 2) << "the text spans the tab";

    // Pixel for pixel the chrome and the text with the arrow, centred and cut with an ellipsis.
    juce::Image expected (juce::Image::ARGB, tab.getWidth (), tab.getHeight (), true);
    {
        juce::Graphics g (expected);
        const auto shape = paintHeaderChrome (g, tab.getWidth (), tab.getHeight (), false);
        strokeHeaderChrome (g, shape, accent.withAlpha ((juce::uint8) 178), 1.0f);
        g.setColour (accent);
        g.setFont (displayFont (15.0f));
        g.drawText (withArrow, juce::Rectangle<int> (6, 0, tab.getWidth () - 12, tab.getHeight ()),
                    juce::Justification::centred, true);
    }
    int differing = 0;
    for (int y = 0; y < tab.getHeight (); ++y)
        for (int x = 0; x < tab.getWidth (); ++x)
            differing += picture.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0) << "the tab's letters keep their width";
}

TEST (EditorScreen, TheSynthBrowsersFirstEntryBringsBackTheOwnSynth)
{
    // The quick-start card would cover the browser at the synth view's first showing.
    struct QuickStartOff
    {
        bool was = AppSettings::instance ().showSynthQuickStart;
        QuickStartOff () { AppSettings::instance ().showSynthQuickStart = false; }
        ~QuickStartOff () { AppSettings::instance ().showSynthQuickStart = was; }
    } quickStartOff;
    ShownEditor shown (1200, 800);
    auto& editor = *shown.editor;
    auto& processor = shown.processor;
    processor.setInstrumentMode (InstrumentMode::sampler); // what played before the browser showed
    processor.setInstrumentMode (InstrumentMode::hostedPlugin);
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    test::pumpMessagesFor (200);
    auto& view = editor.getSynthView ();
    ASSERT_TRUE (view.isShowing ());
    auto& mpe = view.browser.getColumn (0);
    ASSERT_TRUE (mpe.isShowing ());
    ASSERT_FALSE (mpe.getEntries ().empty ());
    EXPECT_EQ (mpe.getEntries ()[0].name, "Quirkstave Synth") << "the first entry, with no scanned synth";

    ASSERT_TRUE (shown.screen.click (mpe, mpe.getRowBounds (0).getCentre ()));
    ASSERT_TRUE (test::pumpUntil ([&] { return editor.getSynthShell ().isShowing (); }, 3000));
    EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::synth);
    EXPECT_FALSE (view.isVisible ());
    EXPECT_FALSE (editor.getMappingStrip ().isVisible ());
    EXPECT_EQ (editor.getSynthShell ().getCurrentTab (), 0);
    EXPECT_EQ (editor.getHeader ().synthTabButton.label, "Piano Roll");
    EXPECT_EQ (editor.getMappingStrip ().getSynthName (), "Quirkstave Synth");
    EXPECT_EQ (editor.getActiveTab (), QuirkstaveAudioProcessorEditor::synthView);
}

// A new window plays the built-in synth and offers the plug-in browser on the synth view; once the
// synth's page is chosen it comes back on every visit, until the page's browse leaves it.
TEST (EditorScreen, TheSynthTabOpensTheBrowserUntilABuiltInPageIsChosen)
{
    ShownEditor shown (1200, 800);
    auto& editor = *shown.editor;
    auto& tab = editor.getHeader ().synthTabButton;
    auto& browser = editor.getSynthView ();
    auto& shell = editor.getSynthShell ();
    ASSERT_TRUE (tab.isShowing ());
    const auto clickTab = [&] (QuirkstaveAudioProcessorEditor::Tab wanted)
    {
        EXPECT_TRUE (shown.screen.click (tab, tab.getLocalBounds ().getCentre ().toFloat ()));
        return test::pumpUntil ([&] { return editor.getActiveTab () == wanted; }, 3000);
    };
    const auto page = [&]
    {
        EXPECT_TRUE (shown.screen.run (test::Steps ().to (offTheWindows)));
        test::pumpMessagesFor (200);
        const auto area = (browser.isShowing () ? browser.getScreenBounds () : shell.getScreenBounds ());
        return shown.screen.grab (area.reduced (40));
    };
    const auto differing = [] (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < std::min (a.getHeight (), b.getHeight ()); y += 4)
            for (int x = 0; x < std::min (a.getWidth (), b.getWidth ()); x += 4)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    };

    ASSERT_TRUE (clickTab (QuirkstaveAudioProcessorEditor::synthView));
    EXPECT_TRUE (browser.isShowing ()) << "the browser";
    EXPECT_FALSE (shell.isShowing ());
    const auto browserPicture = page ();

    std::vector<juce::String> files;
    editor.getMenus ().handleSynthMenuResult (50, files); // the synth menu's "Quirkstave Synth"
    EXPECT_TRUE (shell.isShowing ()) << "the synth's page in the browser's place";
    ASSERT_TRUE (clickTab (QuirkstaveAudioProcessorEditor::pianoRoll));
    ASSERT_TRUE (clickTab (QuirkstaveAudioProcessorEditor::synthView));
    EXPECT_TRUE (shell.isShowing ()) << "the page comes back";
    EXPECT_FALSE (browser.isShowing ());
    EXPECT_GT (differing (browserPicture, page ()), 100) << "the screen shows another page";

    shell.onBrowse ();
    ASSERT_TRUE (clickTab (QuirkstaveAudioProcessorEditor::pianoRoll));
    ASSERT_TRUE (clickTab (QuirkstaveAudioProcessorEditor::synthView));
    EXPECT_TRUE (browser.isShowing ()) << "the browser once more";
    EXPECT_FALSE (shell.isShowing ());
}

// What's New, opened as a user opens it (File, Help, What's New) or by the start-up rule, takes
// the keys: Escape closes it; a click on the backdrop closes it too.
TEST (EditorScreen, WhatsNewTakesEscapeWhereverItWasOpenedFrom)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    ASSERT_TRUE (test::pumpUntil ([&] { return editor.getPianoRoll ().hasKeyboardFocus (true); }, 3000))
        << "the roll has the keys, as at every start";

    // The start-up rule's way: from the tick, while the roll has the keys.
    editor.showWhatsNew (false);
    ASSERT_NE (editor.getWhatsNewDialog (), nullptr);
    test::pumpMessagesFor (400);
    ASSERT_TRUE (shown.screen.key ("Escape"));
    test::pumpMessagesFor (200);
    EXPECT_EQ (editor.getWhatsNewDialog (), nullptr) << "Escape closes the dialog the tick opened";
    if (auto* left = editor.getWhatsNewDialog ())
        left->closeDialog ();
    test::pumpMessagesFor (200);

    // The File menu's way: the menu's window has the system's focus when the entry is chosen.
    auto& file = editor.getHeader ().fileButton;
    ASSERT_TRUE (shown.screen.click (file, file.getLocalBounds ().getCentre ().toFloat ()));
    ASSERT_TRUE (test::pumpUntil ([&] { return topPopup (editor) != nullptr; }, 5000));
    test::pumpMessagesFor (300);
    // Up wraps to the last entry (Help), Right opens it on its first entry, Down reaches What's New.
    ASSERT_TRUE (shown.screen.key ("Up"));
    ASSERT_TRUE (shown.screen.key ("Right"));
    test::pumpMessagesFor (300);
    ASSERT_TRUE (shown.screen.key ("Down"));
    ASSERT_TRUE (shown.screen.key ("Return"));
    ASSERT_TRUE (test::pumpUntil ([&] { return editor.getWhatsNewDialog () != nullptr; }, 5000))
        << "File, Help, What's New opens it";
    test::pumpMessagesFor (500); // the window takes the system's focus back from the menu
    ASSERT_TRUE (shown.screen.key ("Escape"));
    test::pumpMessagesFor (200);
    EXPECT_EQ (editor.getWhatsNewDialog (), nullptr) << "Escape closes the dialog the menu opened";
    if (auto* left = editor.getWhatsNewDialog ())
        left->closeDialog ();
    test::pumpMessagesFor (200);
}

// F10 typed into the window while the roll has the keys switches the trace and its overlay.
TEST (EditorScreen, F10TypedWhileTheRollHasTheKeysSwitchesTheTrace)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    ASSERT_TRUE (test::pumpUntil ([&] { return editor.getPianoRoll ().hasKeyboardFocus (true); }, 3000));
    auto& trace = processorTrace (editor);
    ASSERT_FALSE (trace.load ());
    ASSERT_TRUE (shown.screen.key ("F10"));
    test::pumpMessagesFor (300);
    EXPECT_TRUE (trace.load ());
    ASSERT_TRUE (shown.screen.key ("F10"));
    test::pumpMessagesFor (300);
    EXPECT_FALSE (trace.load ());
}
