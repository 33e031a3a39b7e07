/*
 * Helpers for interface tests: two guards that change a global setting and put the old value back
 * when they go out of scope, a message pump and a ready-made mouse event. Nested guards must end
 * in reverse order, as locals do, or an older value comes back last.
 */
#include "tests/ui/UiTestSupport.h"

#include "tests/support/Waits.h"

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

void pumpMessages (int milliseconds)
{
    pumpMessagesFor (milliseconds);
}

// Only builds the event; the caller passes it to a component. Press and current position and time
// are equal, so it reads as a single click without a drag.
juce::MouseEvent leftClickAt (juce::Component& c, juce::Point<float> at)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, at, now, 1, false);
}
} // namespace quirkstave::test
