#include "gui/kit/UiFonts.h"
#include "gui/paint/RollFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

#include <functional>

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
    int pixels = 0;              // that stand out from the box's ground
    int central = 0;             // of those, in the box's middle third
    juce::Rectangle<int> extent; // around them
    float outlineShare = 0.0f;   // of the extent's outline that they cover
};

// The pixels inside the box's own border that stand out from its ground (its pixel just inside the
// top left corner).
Ink inkIn (const juce::Image& image, juce::Rectangle<float> box)
{
    Ink ink;
    const auto outer = box.getSmallestIntegerContainer ().getIntersection (image.getBounds ());
    const auto area = outer.reduced (2);
    const auto middle = box.reduced (box.getWidth () / 3.0f, box.getHeight () / 3.0f);
    const float ground = image.getPixelAt (outer.getX () + 3, outer.getY () + 3).getPerceivedBrightness ();
    const auto inked = [&] (int x, int y)
    { return std::abs (image.getPixelAt (x, y).getPerceivedBrightness () - ground) > 0.1f; };
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            if (inked (x, y))
            {
                ++ink.pixels;
                ink.central += middle.contains ((float) x + 0.5f, (float) y + 0.5f) ? 1 : 0;
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                ink.extent = ink.extent.isEmpty () ? pixel : ink.extent.getUnion (pixel);
            }
    if (ink.extent.getWidth () < 3 || ink.extent.getHeight () < 3)
        return ink;
    int outline = 0, covered = 0;
    const auto& e = ink.extent;
    for (int y = e.getY (); y < e.getBottom (); ++y)
        for (int x = e.getX (); x < e.getRight (); ++x)
            if (x == e.getX () || y == e.getY () || x == e.getRight () - 1 || y == e.getBottom () - 1)
            {
                ++outline;
                covered += inked (x, y) ? 1 : 0;
            }
    ink.outlineShare = (float) covered / (float) outline;
    return ink;
}

// A cross or a tick: ink through the middle of the box, in a shape that leaves much of its extent's
// outline bare. The face's empty box covers its whole outline; nothing has no ink.
bool showsMark (const Ink& ink)
{
    return ink.pixels >= 8 && ink.central >= 2 && ink.extent.getWidth () >= 4 && ink.extent.getHeight () >= 4
           && ink.outlineShare < 0.75f;
}

void expectMark (const juce::Image& image, juce::Rectangle<float> box, const juce::String& name)
{
    ASSERT_FALSE (box.isEmpty ()) << name;
    test::writePng (image.getClippedImage (box.expanded (24.0f).getSmallestIntegerContainer ()), name);
    const auto ink = inkIn (image, box);
    EXPECT_TRUE (showsMark (ink)) << name << ": " << ink.pixels << " pixels stand out, " << ink.central
                                  << " in the middle third, " << ink.extent.toString () << " around them, "
                                  << ink.outlineShare << " of its outline covered";
}
} // namespace

TEST_F (MarksFixture, TheQuickStartHelpShowsItsCloseCrossAndTheStartupTick)
{
    auto& settings = AppSettings::instance ();
    const bool saved = settings.showQuickStartOnOpen;
    settings.showQuickStartOnOpen = true;
    roll.panels.helpBarOpen = true;
    paintOnce ();
    // The card fades in over 150 ms from its first paint; the marks are judged at full strength.
    juce::Thread::sleep (200);
    for (const int percent : {100, 200})
    {
        const test::UiScale scale (percent);
        const auto image = paintOnce ();
        const auto& layout = roll.helpBar.layout;
        const auto suffix = "-" + juce::String (percent);
        expectMark (image, layout.closeBox, "quick-start-close" + suffix);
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

// Each of the roll's modals with a close box, opened as its menu entry opens it.
TEST_F (MarksFixture, EveryRollModalShowsItsCloseCross)
{
    const struct
    {
        const char* name;
        std::function<void ()> open, close;
        std::function<juce::Rectangle<float> ()> closeBox;
    } modals[] = {
        {"stretch-modal-close", [this] { roll.modals.showStretchToBpm (120.0, [] (double, double, bool) {}); },
         [this] { roll.settingsModals.closeStretchToBpm (); }, [this] { return roll.settingsModals.stretch.closeBox; }},
        {"playback-modal-close", [this] { roll.modals.showLoopNumberEntry (); },
         [this] { roll.settingsModals.closePlayback (); }, [this] { return roll.settingsModals.playback.closeBox; }},
        {"camera-modal-close", [this] { roll.panels.cameraSettingsOpen = true; },
         [this] { roll.panels.cameraSettingsOpen = false; }, [this] { return roll.settingsModals.camera.closeBox; }},
        {"record-modal-close", [this] { roll.showMpeRecordModal (); },
         [this] { roll.panels.mpeRecordModalOpen = false; },
         [this] { return roll.settingsModals.record.closeBoxes[0]; }},
        {"export-overlay-close", [this] { roll.exportOverlay.open (); }, [this] { roll.exportOverlay.close (); },
         [this] { return roll.exportOverlay.layout ().closeBox; }},
    };
    for (const auto& modal : modals)
    {
        SCOPED_TRACE (modal.name);
        modal.open ();
        paintOnce ();
        const auto image = paintOnce ();
        expectMark (image, modal.closeBox (), modal.name);
        modal.close ();
    }
}

TEST_F (MarksFixture, TheDesignPanelShowsItsCloseCross)
{
    roll.setBounds (0, 0, 1200, 800);
    roll.designPanel.show ();
    paintOnce ();
    const auto image = paintOnce ();
    expectMark (image, roll.designPanel.areas.close, "design-panel-close");
}

// The check tells a mark from what the boxes showed before: the face's empty box, or nothing.
TEST (CloseMarks, TheCheckTellsAMarkFromAnEmptyBoxOrNothing)
{
    const auto ownFace = [] (UiFace face)
    {
        const auto bytes = uiFaceBytes (face);
        return juce::Font (juce::Typeface::createSystemTypefaceFor (bytes.data, bytes.size));
    };
    // As the Quick Start help draws its close cross and its ticked "Show on Startup" box.
    const struct
    {
        const char* sign;
        juce::Font withFallback, faceAlone;
        float side;
        juce::Colour ground, ink;
    } marks[] = {
        {"\xe2\x9c\x95", appBoldFont (15.0f), ownFace (UiFace::juraSemiBold).withHeight (15.0f), 24.0f,
         juce::Colour (0xff111827), juce::Colour (0xff64748b)},
        {"\xe2\x9c\x93", makeUiFont (11.0f), ownFace (UiFace::sairaSemiBold).withHeight (11.0f * 1.14f), 14.0f,
         juce::Colour (0xff22c55e), juce::Colours::white},
    };
    for (const auto& mark : marks)
    {
        const juce::Rectangle<float> box (8.0f, 8.0f, mark.side, mark.side);
        const auto drawn = [&] (const juce::Font* font)
        {
            juce::Image image (juce::Image::ARGB, 40, 40, true, juce::SoftwareImageType ());
            juce::Graphics g (image);
            g.fillAll (mark.ground);
            if (font != nullptr)
            {
                g.setColour (mark.ink);
                g.setFont (*font);
                g.drawText (juce::CharPointer_UTF8 (mark.sign), box, juce::Justification::centred, false);
            }
            return inkIn (image, box);
        };
        EXPECT_TRUE (showsMark (drawn (&mark.withFallback))) << mark.sign;
        EXPECT_FALSE (showsMark (drawn (&mark.faceAlone))) << mark.sign << ": the face's empty box";
        EXPECT_FALSE (showsMark (drawn (nullptr))) << mark.sign << ": nothing";
    }
}
