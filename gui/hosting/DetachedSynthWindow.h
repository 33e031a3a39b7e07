#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** A synth panel floating in a window of its own. Its close button asks the owner to take the
    panel back (posted, so the owner may delete the window from the answer). Message thread. */
class DetachedSynthWindow : public juce::DocumentWindow
{
public:
    DetachedSynthWindow (const juce::String& title, std::function<void ()> onCloseRequested);
    ~DetachedSynthWindow () override;

    void closeButtonPressed () override;

private:
    std::function<void ()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetachedSynthWindow)
};

/** The content of a floating synth window: a slim bar with "Re-dock" and "Keep on top" over the
    panel it is given, which it shows but does not own. Message thread. */
class FloatContentHost : public juce::Component
{
public:
    static constexpr int barHeight = 28;

    explicit FloatContentHost (juce::Component* content = nullptr);
    ~FloatContentHost () override;

    /** Shows the component below the bar (made visible, added as a child); null shows nothing. */
    void setContent (juce::Component* content);
    juce::Component* getContent () const noexcept { return shown.getComponent (); }
    /** The tick of the stay-on-top button, set from the setting the owner keeps. */
    void setKeepOnTop (bool on);
    /** The panel inside changed the parameters the mapping strip lists. */
    void notifyParametersChanged ();

    void resized () override;
    void paint (juce::Graphics&) override;

    std::function<void ()> onRedock, onMappingRefresh, onToggleKeepOnTop;

    juce::TextButton redockButton{"Re-dock"}, keepOnTopButton{"Keep on top"};

private:
    juce::Component::SafePointer<juce::Component> shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatContentHost)
};

} // namespace quirkstave
