#include "gui/kit/UiFonts.h"
#include "gui/paint/RollFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// The roll with the faces the editor installs for it: the embedded faces, not the machine's.
struct MarksFixture : test::RollFixture
{
    MarksFixture ()
    {
        RollFonts::install (RollFonts::app, appFont);
        RollFonts::install (RollFonts::appBold, appBoldFont);
        RollFonts::install (RollFonts::display, displayFont);
        RollFonts::install (RollFonts::ui, makeUiFont);
    }
    ~MarksFixture () override
    {
        for (auto face : {RollFonts::app, RollFonts::appBold, RollFonts::display, RollFonts::ui})
            RollFonts::install (face, nullptr);
    }
};

struct Ink
{
    int pixels = 0;  // of the mark's colour in the box
    int central = 0; // of those, in the box's middle third
};

// Pixels that stand out from the box's ground (its pixel just inside the top left corner): a cross
// or a tick crosses the middle third of its box, an empty box and a missing glyph do not.
Ink inkIn (const juce::Image& image, juce::Rectangle<float> box)
{
    Ink ink;
    const auto area = box.getSmallestIntegerContainer ().getIntersection (image.getBounds ());
    const auto middle = box.reduced (box.getWidth () / 3.0f, box.getHeight () / 3.0f);
    const float ground = image.getPixelAt (area.getX () + 3, area.getY () + 3).getPerceivedBrightness ();
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            if (std::abs (image.getPixelAt (x, y).getPerceivedBrightness () - ground) > 0.2f)
            {
                ++ink.pixels;
                ink.central += middle.contains ((float) x + 0.5f, (float) y + 0.5f) ? 1 : 0;
            }
    return ink;
}

void expectMark (const juce::Image& image, juce::Rectangle<float> box, const juce::String& name)
{
    ASSERT_FALSE (box.isEmpty ()) << name;
    test::writePng (image.getClippedImage (box.expanded (24.0f).getSmallestIntegerContainer ()), name);
    const auto ink = inkIn (image, box);
    EXPECT_GE (ink.pixels, 12) << name << ": the mark is drawn";
    EXPECT_GE (ink.central, 3) << name << ": through the middle of its box, not an empty box";
}
} // namespace

TEST_F (MarksFixture, TheQuickStartHelpShowsItsCloseCrossAndTheStartupTick)
{
    auto& settings = AppSettings::instance ();
    const bool saved = settings.showQuickStartOnOpen;
    settings.showQuickStartOnOpen = true;
    roll.panels.helpBarOpen = true;
    paintOnce ();
    for (const int percent : {100, 200})
    {
        const test::UiScale scale (percent);
        const auto image = paintOnce ();
        const auto& layout = roll.helpBar.layout;
        const auto suffix = "-" + juce::String (percent);
        expectMark (image, layout.close, "quick-start-close" + suffix);
        const float s = (float) percent / 100.0f;
        const juce::Rectangle<float> tickBox (layout.showOnStartup.getX (), layout.showOnStartup.getY () + 2.0f,
                                              14.0f * s, 14.0f * s);
        expectMark (image, tickBox, "quick-start-show-on-startup" + suffix);
    }
    settings.showQuickStartOnOpen = saved;
}

TEST_F (MarksFixture, PreferencesShowTheirCloseCross)
{
    roll.preferences.open ();
    paintOnce ();
    const auto image = paintOnce ();
    const auto box = roll.preferences.layout.closeBox;
    expectMark (image, box, "preferences-close");
}

TEST_F (MarksFixture, ARollModalShowsItsCloseCross)
{
    roll.modals.showStretchToBpm (120.0, [] (double, double, bool) {});
    const auto image = paintOnce ();
    expectMark (image, roll.settingsModals.stretch.closeBox, "stretch-modal-close");
}

TEST_F (MarksFixture, TheDesignPanelShowsItsCloseCross)
{
    roll.setBounds (0, 0, 1200, 800);
    roll.designPanel.show ();
    paintOnce ();
    const auto image = paintOnce ();
    expectMark (image, roll.designPanel.areas.close, "design-panel-close");
}
