#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
// Every plug-in wrapper and the standalone app set up JUCE's message manager before they build a
// processor, and the processor's poll timer needs it: the first timer of a process fixes JUCE's
// timer thread, which never starts when no message manager took its start message. So this
// program sets one up before any case, as a host would.
class MessageManagerEnvironment : public ::testing::Environment
{
public:
    void SetUp () override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI> (); }
    void TearDown () override { gui.reset (); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new MessageManagerEnvironment ());
} // namespace
