/*
 * Puts shared settings into a known state for one scope and drives JUCE widgets without a user.
 * Each scoped type reads the old value in its constructor and writes it back in its destructor, so
 * nested ones unwind in reverse order. Both chooser helpers go through one function that works on
 * the component that is modal at that moment, so the chooser has to be open before they are
 * called.
 */
#include "tests/gui/kit/UiTestSupport.h"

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

juce::MouseEvent leftClickAt (juce::Component& c, juce::Point<float> at)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    // Press position and press time equal the event's own, with one click and no drag, so a
    // handler sees a press that has not moved.
    return juce::MouseEvent (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, at, now, 1, false);
}

namespace
{
/** Names a file in the open non-native chooser and presses the button of that text. */
bool answerChooser (const juce::File& folder, const juce::String& name, const juce::String& buttonText)
{
    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent ());
    if (box == nullptr)
        return false;
    std::function<void (juce::Component&)> answer = [&] (juce::Component& c)
    {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
        {
            browser->setRoot (folder);
            browser->setFileName (name);
        }
        for (auto* child : c.getChildren ())
            answer (*child);
    };
    answer (*box);
    // Depth first, and the first exact text match wins. The return type is spelled out because the
    // nullptr branch would otherwise deduce a different type.
    std::function<juce::Button*(juce::Component&)> button = [&] (juce::Component& c) -> juce::Button*
    {
        if (auto* b = dynamic_cast<juce::Button*> (&c); b != nullptr && b->getButtonText () == buttonText)
            return b;
        for (auto* child : c.getChildren ())
            if (auto* found = button (*child))
                return found;
        return nullptr;
    };
    auto* pressed = button (*box);
    if (pressed == nullptr)
        return false;
    // JUCE delivers this click through the message queue: true means the press is queued, and the
    // message loop must run before the chooser reacts.
    pressed->triggerClick ();
    return true;
}
} // namespace

bool answerSaveChooser (const juce::File& folder, const juce::String& name)
{
    return answerChooser (folder, name, "Save");
}

bool answerOpenChooser (const juce::File& file)
{
    return answerChooser (file.getParentDirectory (), file.getFileName (), "Open");
}
} // namespace quirkstave::test
