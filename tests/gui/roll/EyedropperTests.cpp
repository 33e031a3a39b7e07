/*
 * Runs the colour picker through hand-made mouse and key events, then checks screen reading
 * against a real X display. The picker tests share a fixture that places a roll in a plain window
 * and puts the global theme back afterwards. Each starts the picker first, because the fake pixel
 * source and the events both reach through the overlay pointer. The last test needs no fixture: it
 * compares several readings of one pixel.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/ScreenPixel.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Member order matters: JUCE starts before the components and shuts down after them, and the roll
// is destroyed before the window and the sequence it was built on.
struct EyedropperFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    juce::Component window;
    PianoRollEditor roll{sequence};
    // A snapshot of the shared theme, taken before any test body can change the skin or its
    // colours.
    std::unique_ptr<juce::XmlElement> savedTheme = Theme::get ().toXml ();

    EyedropperFixture ()
    {
        window.setBounds (0, 0, 800, 500);
        window.addAndMakeVisible (roll);
        roll.setBounds (0, 0, 800, 500);
    }
    ~EyedropperFixture () override
    {
        roll.startEyedropper (false);
        // Lets deferred messages run for 20 ms while the window and roll still exist.
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
        Theme::get ().fromXml (*savedTheme);
    }

    // Call this after startEyedropper (true), since it dereferences the overlay. The colour is
    // captured by value because the lambda outlives this call; returning true reports a successful
    // read.
    void fakeScreen (juce::Colour colour)
    {
        roll.design.eyedropper->sampleAt = [colour] (juce::Point<int>, juce::Colour& out)
        {
            out = colour;
            return true;
        };
    }

    // Positions are relative to the overlay, which must exist. The same point serves as the press
    // position, so the event is a single click without a drag.
    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods)
    {
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, roll.design.eyedropper.get (), roll.design.eyedropper.get (),
                                 juce::Time::getCurrentTime (), at, juce::Time::getCurrentTime (), 1, false);
    }
};
} // namespace

TEST_F (EyedropperFixture, OneOverlayCoversTheWindowUntilAPick)
{
    roll.startEyedropper (true);
    auto* overlay = roll.design.eyedropper.get ();
    ASSERT_NE (overlay, nullptr);
    roll.startEyedropper (true);
    EXPECT_EQ (roll.design.eyedropper.get (), overlay) << "starting twice keeps one overlay";
    EXPECT_EQ (overlay->getParentComponent (), &window);
    EXPECT_EQ (overlay->getBounds (), window.getLocalBounds ());
    EXPECT_TRUE (roll.design.eyedropperActive);

    // A built-in skin is copied into Custom before the picked colour lands in the edited slot.
    Theme::get ().setSkinIndex (1);
    roll.design.themeColours.selectThemeColourSlot (4); // "Accent"
    fakeScreen (juce::Colour (0xff123456));
    overlay->mouseUp (event ({40.0f, 40.0f}, juce::ModifierKeys::leftButtonModifier));
    // The pick moves the selection from skin 1 to 12, where Custom sits.
    EXPECT_EQ (Theme::get ().skinIndex (), 12);
    EXPECT_EQ (Theme::get ().customSkin ().accent, 0xff123456u);
    EXPECT_EQ (Theme::get ().customSkin ().background, 0xffffffffu) << "Verdant's, as the user saw it";
    EXPECT_FALSE (roll.design.eyedropperActive);
    EXPECT_EQ (roll.design.eyedropper, nullptr);
    // The one child left is the roll. The local overlay pointer must not be used from here on.
    EXPECT_EQ (window.getNumChildComponents (), 1) << "the overlay left at once and goes later";
}

TEST_F (EyedropperFixture, WithoutATargetAPickOnlyCloses)
{
    roll.startEyedropper (true);
    roll.design.themeColours.target = -1;
    // Comparing the whole serialised theme catches a change to the skin index or another slot too,
    // beyond the accent.
    const auto before = Theme::get ().toXml ()->toString ();
    fakeScreen (juce::Colour (0xff00ff00));
    roll.design.eyedropper->mouseUp (event ({10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (Theme::get ().toXml ()->toString (), before);
    EXPECT_FALSE (roll.design.eyedropperActive);
}

TEST_F (EyedropperFixture, RightClicksAndEscapeGiveUpAndThePreviewFollowsThePointer)
{
    roll.startEyedropper (true);
    roll.design.themeColours.selectThemeColourSlot (4);
    const auto accent = Theme::get ().currentSkin ().accent;
    fakeScreen (juce::Colour (0xffabcdef));
    auto* overlay = roll.design.eyedropper.get ();
    overlay->mouseMove (event ({100.0f, 60.0f}, {}));
    EXPECT_TRUE (overlay->hasHoverColour);
    EXPECT_EQ (overlay->lastMouse, juce::Point<int> (100, 60));

    // The image starts fully transparent, so any alpha found later was painted by the overlay.
    juce::Image image (juce::Image::ARGB, 800, 500, true);
    {
        juce::Graphics g (image);
        overlay->paint (g);
    }
    // The sampled point lies 28 pixels right of and below the pointer: 100 + 28 and 60 + 28.
    EXPECT_EQ (image.getPixelAt (128, 88), juce::Colour (0xffabcdef)) << "the swatch";
    EXPECT_EQ (image.getPixelAt (50, 50).getAlpha (), 0) << "the window stays visible";

    overlay->mouseExit (event ({0.0f, 0.0f}, {}));
    EXPECT_FALSE (overlay->hasHoverColour);
    // The release is sent before the press to show that the press alone cancels.
    overlay->mouseUp (event ({10.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (roll.design.eyedropperActive) << "a right-button release takes nothing";
    overlay->mouseDown (event ({10.0f, 10.0f}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (roll.design.eyedropperActive);
    EXPECT_EQ (Theme::get ().currentSkin ().accent, accent);

    roll.startEyedropper (true);
    EXPECT_TRUE (roll.design.eyedropper->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (roll.design.eyedropperActive);
}

// On a real X server: a window of one known colour, read back through the root window and compared
// with ImageMagick's reading of the same pixel.
TEST (ScreenPixel, MatchesWhatImageMagickReadsOffTheScreen)
{
    // Declared before the JUCE initialiser, so it is destroyed after JUCE has shut down.
    test::XScreen screen (test::XScreen::lookOnly);
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    struct Solid : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2a7fd4)); }
    } solid;
    solid.setOpaque (true);
    const auto shown = screen.show (solid, {120, 140, 200, 160});

    // The middle of the shown window: 120 + 200 / 2 and 140 + 160 / 2.
    const juce::Point<int> centre (220, 220);
    const auto ours = readScreenPixel (centre);
    ASSERT_TRUE (ours.has_value ());

    // The crop given to import counts physical pixels, which differ from logical ones on a scaled
    // display.
    const auto physical = juce::Desktop::getInstance ().getDisplays ().logicalToPhysical (centre);
    juce::ChildProcess import;
    ASSERT_TRUE (
        import.start ({"/usr/bin/import", "-window", "root", "-crop",
                       "1x1+" + juce::String (physical.x) + "+" + juce::String (physical.y), "-depth", "8", "txt:-"}));
    // The txt format opens with a header line, so the pixel is at index 1. Missing output gives an
    // empty string, and the comparison below fails.
    const auto line = juce::StringArray::fromLines (import.readAllProcessOutput ())[1];
    // Six digits keep red, green and blue and drop any alpha that follows: 2A7FD4 for this fill.
    const auto hex = line.fromFirstOccurrenceOf ("#", false, false).substring (0, 6);
    EXPECT_EQ (ours->toDisplayString (false).toUpperCase (), hex.toUpperCase ()) << line;
    EXPECT_EQ (*ours, juce::Colour (0xff2a7fd4));
    EXPECT_EQ (screen.pixel (physical), ours) << "the test screen's own reading";
}
