/*
 * Opens the colour selector for one stop of a layer's gradient and follows a picked colour into
 * that layer's analyzer. The fixture swaps the roll's callout launcher for one that keeps the
 * component, so the tests can set colours on it directly. A pick arrives through the message loop
 * and is stored by layer and stop, so the layer or even the roll may be gone by then, and the
 * tests cover both.
 */
#include "gui/roll/PianoRollEditor.h"
#include "scan/AudioLayerSet.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct StopSelectorFixture : ::testing::Test
{
    // Declared first, so JUCE is running before the roll is built and until the other members are
    // destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    test::FakeRollHost host;
    NoteSequence sequence;
    std::unique_ptr<PianoRollEditor> roll = std::make_unique<PianoRollEditor> (sequence);
    std::shared_ptr<scan::SpectralAnalyzer> analyzer;
    std::unique_ptr<juce::Component> opened;
    juce::Rectangle<int> openedAt;

    StopSelectorFixture ()
    {
        roll->setBounds (0, 0, 800, 500);
        roll->setHost (&host);
        // Set before the layer is added, so that it gets the number 7 the tests ask for.
        host.layers.nextLayerId = 7;
        // A share of the analyzer is held here, so its stops can still be read after the layer has
        // been removed.
        analyzer = host.layers.addLayer ("/tmp/none.wav", {}, 0, false)->analyzer;
        // Takes ownership of the content, which then lives until the next selector replaces it or
        // the fixture ends.
        roll->launchers.calloutLauncher = [this] (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area)
        {
            opened = std::move (content);
            openedAt = area;
        };
    }
    ~StopSelectorFixture () override
    {
        // Detaches the host while both still exist; the roll is already null in the test that
        // destroys it early.
        if (roll != nullptr)
            roll->setHost (nullptr);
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
        // Change messages are delivered by the message loop, so without this run the stops would
        // still hold their old colours.
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
    }
};
} // namespace

TEST_F (StopSelectorFixture, TheHighColourOfATwoStopGradientIsItsSecondStop)
{
    analyzer->gradientStops = {{0.0f, 0xff000000}, {1.0f, 0xffffffff}};
    analyzer->applyGradient ();
    // Two stops have the indices 0 and 1, so 2 is clamped to 1, the white one.
    roll->showGradientStopSelector (7, 2);
    ASSERT_NE (opened, nullptr);
    EXPECT_EQ (opened->getWidth (), 260);
    EXPECT_EQ (opened->getHeight (), 300);
    EXPECT_EQ (openedAt.getWidth (), 1);
    EXPECT_EQ (selector ().getCurrentColour (), juce::Colours::white) << "it starts from the clamped stop";

    pick (juce::Colour (0xff336699));
    EXPECT_EQ (analyzer->gradientStops[1].argb, 0xff336699u);
    EXPECT_EQ (analyzer->gradientStops[0].argb, 0xff000000u);
    // The size is asserted first because back() needs a table that is not empty.
    ASSERT_EQ (analyzer->look.colourTable.size (), 1024u);
    EXPECT_EQ (analyzer->look.colourTable.back (), 0xff336699u) << "a layer drawn with its gradient is recoloured";

    roll->showGradientStopSelector (7, -3);
    EXPECT_EQ (selector ().getCurrentColour (), juce::Colours::black) << "a negative index is the low stop";
}

TEST_F (StopSelectorFixture, ALayerNotUsingItsGradientStoresTheColourOnly)
{
    ASSERT_FALSE (analyzer->gradientActive);
    // No gradient was applied here, so the pick has to reach the stop without switching the
    // gradient on or filling a table.
    roll->showGradientStopSelector (7, 1);
    pick (juce::Colour (0xff884422));
    EXPECT_EQ (analyzer->gradientStops[1].argb, 0xff884422u);
    EXPECT_FALSE (analyzer->gradientActive);
    EXPECT_TRUE (analyzer->look.colourTable.empty ());
}

TEST_F (StopSelectorFixture, NothingOpensOrChangesForAMissingLayerOrRoll)
{
    // Only layer 7 exists.
    roll->showGradientStopSelector (8, 0);
    EXPECT_EQ (opened, nullptr) << "no such layer";
    analyzer->gradientStops.clear ();
    roll->showGradientStopSelector (7, 0);
    EXPECT_EQ (opened, nullptr) << "no stops";

    analyzer->gradientStops = {{0.0f, 0xff000000}, {0.5f, 0xff111111}, {1.0f, 0xffffffff}};
    roll->showGradientStopSelector (7, 0);
    ASSERT_NE (opened, nullptr);
    // The selector stays open while its layer goes, so the pick below finds no layer to write to.
    host.layers.removeLayer (7);
    pick (juce::Colour (0xffabcdef));
    EXPECT_EQ (analyzer->gradientStops[0].argb, 0xff000000u) << "a deleted layer is left alone";

    // A fresh layer under the same number, since the first part removed the old one.
    host.layers.nextLayerId = 7;
    analyzer = host.layers.addLayer ("/tmp/none.wav", {}, 0, false)->analyzer;
    roll->showGradientStopSelector (7, 0);
    roll->setHost (nullptr);
    // The selector belongs to the fixture and outlives the roll, so its late message must not
    // reach back into it.
    roll.reset ();
    pick (juce::Colour (0xffabcdef));
    // This is the colour the new layer's first stop came with, not the one picked.
    EXPECT_EQ (analyzer->gradientStops[0].argb, 0xff0b1020u) << "after the roll is gone nothing happens";
}
