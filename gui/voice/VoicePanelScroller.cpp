#include "gui/voice/VoicePanelScroller.h"

#include <climits>

namespace quirkstave
{

namespace
{
// Below this the window would be too short to use, wherever it stands.
constexpr int smallestRoom = 320;

// While the page scrolls, a wheel turned over it would set whichever knob or slider the scroll
// brought under the pointer; the knobs are dragged then.
void letSlidersTakeTheWheel (juce::Component& c, bool take)
{
    for (auto* child : c.getChildren ())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            slider->setScrollWheelEnabled (take);
        letSlidersTakeTheWheel (*child, take);
    }
}
} // namespace

VoicePanelScroller::VoicePanelScroller (std::unique_ptr<VoiceSettingsComponent> p)
{
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
    setPanel (std::move (p));
}

VoicePanelScroller::~VoicePanelScroller ()
{
    if (window != nullptr)
        window->removeComponentListener (this);
    if (panel != nullptr)
        panel->removeComponentListener (this);
    viewport.setViewedComponent (nullptr, false);
}

void VoicePanelScroller::setPanel (std::unique_ptr<VoiceSettingsComponent> p)
{
    if (panel != nullptr)
        panel->removeComponentListener (this);
    viewport.setViewedComponent (nullptr, false);
    panel = std::move (p);
    if (panel == nullptr)
        return;
    viewport.setViewedComponent (panel.get (), false);
    viewport.setViewPosition (0, 0);
    panel->addComponentListener (this);
    followPanel ();
}

int VoicePanelScroller::panelNeed () const
{
    const int need = panel->layouter.neededHeight;
    return need > 0 ? need : panel->getHeight ();
}

int VoicePanelScroller::roomBelowTop () const
{
    if (! isShowing ())
        return INT_MAX;
    const auto bounds = getScreenBounds ();
    const auto* display = juce::Desktop::getInstance ().getDisplays ().getDisplayForRect (bounds);
    if (display == nullptr)
        return INT_MAX;
    // The window manager's frame below the window counts too: a frame past the foot is pushed up,
    // and the window would creep up a little at every tab that fills the room.
    int frameFoot = 0;
    if (auto* peer = getPeer ())
        if (const auto frame = peer->getFrameSizeIfPresent ())
            frameFoot = frame->getBottom ();
    return std::max (smallestRoom, display->userArea.getBottom () - bounds.getY () - frameFoot);
}

void VoicePanelScroller::followPanel ()
{
    if (adjusting || panel == nullptr)
        return;
    const int height = std::min (panel->getHeight (), roomBelowTop ());
    const bool scrolls = panel->getHeight () > height;
    const int width = panel->getWidth () + (scrolls ? viewport.getScrollBarThickness () : 0);
    if (width != getWidth () || height != getHeight ())
        setSize (width, height);
}

void VoicePanelScroller::keepToTheRoom ()
{
    if (adjusting || panel == nullptr)
        return;
    const int room = roomBelowTop ();
    if (getHeight () <= room)
        return;
    const bool scrolled = panel->getHeight () > getHeight ();
    setSize (getWidth () + (scrolled ? 0 : viewport.getScrollBarThickness ()), room);
}

void VoicePanelScroller::resized ()
{
    viewport.setBounds (getLocalBounds ());
    if (panel == nullptr)
        return;
    const juce::ScopedValueSetter<bool> busy (adjusting, true);
    // The panel is never shorter than its page needs: a shorter window scrolls it.
    const int need = panelNeed ();
    const bool scrolls = need > getHeight ();
    letSlidersTakeTheWheel (*panel, ! scrolls);
    panel->setSize (std::max (1, getWidth () - (scrolls ? viewport.getScrollBarThickness () : 0)),
                    std::max (need, getHeight ()));
}

void VoicePanelScroller::parentHierarchyChanged ()
{
    auto* top = getTopLevelComponent ();
    if (top == this)
        top = nullptr;
    if (top == window)
        return;
    if (window != nullptr)
        window->removeComponentListener (this);
    window = top;
    if (window != nullptr)
        window->addComponentListener (this);
}

void VoicePanelScroller::componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized)
{
    if (&c == panel.get () && wasResized)
        followPanel ();
    else if (&c == window && wasMoved)
        keepToTheRoom ();
}

void VoicePanelScroller::componentVisibilityChanged (juce::Component& c)
{
    if (&c == window)
        keepToTheRoom ();
}

void VoicePanelScroller::componentBeingDeleted (juce::Component& c)
{
    if (&c == window)
        window = nullptr;
}

} // namespace quirkstave
