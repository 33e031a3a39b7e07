#include "tests/gui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
// Hosts and the standalone frame set up JUCE's message manager before any editor exists.
class EditorTestEnvironment : public ::testing::Environment
{
public:
    void SetUp () override
    {
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI> ();
        // As a host does: without a window manager (Xvfb) some window properties fail with
        // BadAtom, which Xlib's default handler turns into an exit. JUCE installs a lenient
        // handler only in standalone applications.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    }
    void TearDown () override { gui.reset (); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new EditorTestEnvironment ());
} // namespace

namespace quirkstave::test
{
juce::File buildFolder ()
{
    return juce::File (QUIRKSTAVE_BUILD_DIR);
}

} // namespace quirkstave::test
