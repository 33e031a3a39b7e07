/*
 * Opens the colour selector for one gradient stop of a scan layer and checks which picked colours
 * reach that layer. The fixture replaces the roll's callout launcher, so the selector lands in a
 * member instead of on screen and can outlive the layer's entry or the roll. Picks arrive through
 * the message loop, so each one runs the loop before the layer is read.
 */
#include "roll/PianoRollEditor.h"
#include "tests/roll/RollPainting.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct StopSelectorFixture : ::testing::Test
{
    // Declared first, so JUCE starts before the roll is built and shuts down after the roll and
    // the opened selector are destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    std::unique_ptr<PianoRollEditor> roll = std::make_unique<PianoRollEditor> (sequence);
    std::shared_ptr<ScanLayer> layer = std::make_shared<ScanLayer> ();
    std::unique_ptr<juce::Component> opened;
    juce::Rectangle<int> openedAt;

    StopSelectorFixture ()
    {
        roll->setBounds (0, 0, 800, 500);
        roll->scanLayers.push_back ({7, layer});
        roll->launchers.calloutLauncher = [this] (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area)
        {
            // The fixture now owns the selector; opening another one destroys the one before.
            opened = std::move (content);
            openedAt = area;
        };
    }
    GradientStopSelector& selector ()
    {
        auto* s = dynamic_cast<GradientStopSelector*> (opened.get ());
        EXPECT_NE (s, nullptr);
        return *s;
    }
    // A colour picked in the selector as a user would: the selector broadcasts, later.
    void pick (juce::Colour colour)
    {
        selector ().setCurrentColour (colour);
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
    }
};
} // namespace

TEST_F (StopSelectorFixture, TheHighColourOfATwoStopGradientIsItsSecondStop)
{
    layer->customGradient = {{0.0f, 0xff000000}, {1.0f, 0xffffffff}};
    layer->useCustomGradient = true;
    // Index 2 is one past the last of two stops, so it is clamped to 1.
    roll->showGradientStopSelector (7, 2);
    ASSERT_NE (opened, nullptr);
    EXPECT_EQ (opened->getWidth (), 260);
    EXPECT_EQ (opened->getHeight (), 300);
    EXPECT_EQ (openedAt.getWidth (), 1);
    EXPECT_EQ (selector ().getCurrentColour (), juce::Colours::white) << "it starts from the clamped stop";

    pick (juce::Colour (0xff336699));
    EXPECT_EQ (layer->customGradient[1].colour, 0xff336699u);
    EXPECT_EQ (layer->customGradient[0].colour, 0xff000000u);
    EXPECT_EQ (layer->overlayRenders, 1) << "a layer drawn with its gradient is rebuilt";

    roll->showGradientStopSelector (7, -3);
    EXPECT_EQ (selector ().getCurrentColour (), juce::Colours::black) << "a negative index is the low stop";
}

TEST_F (StopSelectorFixture, ALayerNotUsingItsGradientStoresTheColourOnly)
{
    // No gradient is set here: the layer's own default stops are used, with useCustomGradient left
    // as constructed.
    roll->showGradientStopSelector (7, 1);
    pick (juce::Colour (0xff884422));
    EXPECT_EQ (layer->customGradient[1].colour, 0xff884422u);
    EXPECT_EQ (layer->overlayRenders, 0);
}

TEST_F (StopSelectorFixture, NothingOpensOrChangesForAMissingLayerOrRoll)
{
    roll->showGradientStopSelector (8, 0);
    EXPECT_EQ (opened, nullptr) << "no such layer";
    layer->customGradient.clear ();
    roll->showGradientStopSelector (7, 0);
    EXPECT_EQ (opened, nullptr) << "no stops";

    layer->customGradient = {{0.0f, 0xff000000}, {0.5f, 0xff111111}, {1.0f, 0xffffffff}};
    roll->showGradientStopSelector (7, 0);
    ASSERT_NE (opened, nullptr);
    // The fixture's own shared pointer keeps the layer alive, so its colours can still be read
    // once the roll has dropped it.
    roll->scanLayers.clear ();
    pick (juce::Colour (0xffabcdef));
    EXPECT_EQ (layer->customGradient[0].colour, 0xff000000u) << "a deleted layer is left alone";

    roll->scanLayers.push_back ({7, layer});
    // The selector stays open in the fixture, so its next change arrives with no roll behind it.
    roll.reset ();
    pick (juce::Colour (0xffabcdef));
    EXPECT_EQ (layer->customGradient[0].colour, 0xff000000u) << "after the roll is gone nothing happens";
}
