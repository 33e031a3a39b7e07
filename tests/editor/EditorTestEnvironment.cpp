#include "tests/editor/EditorTestSupport.h"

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
ScopedUiScale::ScopedUiScale (int percent)
{
    auto& s = AppSettings::instance ();
    savedContext = s.pluginContext;
    savedPercent = s.uiScalePlugin;
    s.pluginContext = true;
    s.uiScalePlugin = percent;
}

ScopedUiScale::~ScopedUiScale ()
{
    auto& s = AppSettings::instance ();
    s.pluginContext = savedContext;
    s.uiScalePlugin = savedPercent;
}

ScopedSkin::ScopedSkin (int index) : saved (Theme::get ().skinIndex ())
{
    Theme::get ().setSkinIndex (index);
}

ScopedSkin::~ScopedSkin ()
{
    Theme::get ().setSkinIndex (saved);
}

juce::File buildFolder ()
{
    return juce::File (QUIRKSTAVE_BUILD_DIR);
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (milliseconds);
}
} // namespace quirkstave::test
