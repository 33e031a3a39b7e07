#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
// The kit's components post messages and take focus: a message manager exists, as in any window.
class UiTestEnvironment : public ::testing::Environment
{
public:
    void SetUp () override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI> (); }
    void TearDown () override { gui.reset (); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new UiTestEnvironment ());
} // namespace
