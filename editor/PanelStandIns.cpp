#include "editor/PanelStandIns.h"
#include "appearance/Theme.h"
#include "ui/UiFonts.h"

#include <system_error>
#include <thread>

namespace quirkstave
{
namespace
{
void paintPlaceholder (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text)
{
    const auto& theme = Theme::get ();
    g.setColour (theme.currentSkin ().shadedBackground ());
    g.fillRect (area);
    g.setColour (theme.secondaryTextColour ());
    g.setFont (appFont (13.0f));
    g.drawFittedText (text, area.reduced (8), juce::Justification::centred, 2);
}

#if JUCE_LINUX
/** JUCE leaves X requests in its connection's buffer until the next event or paint, which may
    not come once the pointer has left our windows; a round trip (the pointer query) sends them. */
void sendPendingWindowRequests ()
{
    (void) juce::Desktop::getMousePosition ();
}
#endif
} // namespace

namespace
{
StandaloneHolder* standaloneHolder = nullptr;
StandaloneHolder::Provider standaloneProvider = nullptr;
} // namespace

StandaloneHolder* StandaloneHolder::get () noexcept
{
    if (standaloneHolder != nullptr)
        return standaloneHolder;
    return standaloneProvider != nullptr ? standaloneProvider () : nullptr;
}

void StandaloneHolder::set (StandaloneHolder* holder) noexcept
{
    standaloneHolder = holder;
}

void StandaloneHolder::setProvider (Provider provider) noexcept
{
    standaloneProvider = provider;
}

OnlineServices& OnlineServices::instance ()
{
    static OnlineServices services;
    return services;
}

void OnlineServices::checkForUpdates ()
{
    // Stand-in: waits for an update service to ask; the check ends at once and finds nothing newer.
    newerVersion = false;
    checkState = (int) CheckState::done;
}

bool OnlineServices::runInBackground (std::function<void ()> job)
{
    // Not juce::Thread::launch: its thread deletes itself when a short job ends, which may be
    // while the starting thread still unlocks the thread's own lock.
    try
    {
        std::thread (std::move (job)).detach ();
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

void startUpdateCheckOnce (OnlineServices& services)
{
    if (services.asked.exchange (true))
        return; // one check per process, however many windows open
    services.checkState = (int) OnlineServices::CheckState::running;
    ++services.checksStarted;
    if (! OnlineServices::runInBackground ([&services] { services.checkForUpdates (); }))
        services.checkState = (int) OnlineServices::CheckState::done; // no thread: no check, no retry
}

HostedPluginEditor::HostedPluginEditor ()
{
    browseButton.onClick = [this]
    {
        if (onShowSynthMenu)
            onShowSynthMenu ();
    };
    scanSettingsButton.setTooltip ("Settings - manage VST scan paths");
    scanSettingsButton.onClick = [this]
    {
        if (onScanMenu)
            onScanMenu ();
    };
    addAndMakeVisible (browseButton);
    addAndMakeVisible (scanSettingsButton);
}

void HostedPluginEditor::resized ()
{
    // Stand-in: the browser's own layout waits for the real synth view; until then the two buttons sit
    // centred above the placeholder's text.
    auto row = getLocalBounds ().withSizeKeepingCentre (240, 28).translated (0, 40);
    browseButton.setBounds (row.removeFromLeft (116));
    scanSettingsButton.setBounds (row.removeFromRight (116));
}

HostedPluginEditor::~HostedPluginEditor ()
{
    destroyFloatingWindow ();
}

void HostedPluginEditor::paint (juce::Graphics& g)
{
    paintPlaceholder (g, getLocalBounds (),
                      pendingText.isNotEmpty () ? pendingText : juce::String ("No plug-in loaded"));
}

void HostedPluginEditor::openFloatingWindow (std::unique_ptr<juce::Component> window)
{
    destroyFloatingWindow ();
    floatingWindow = std::move (window);
}

void HostedPluginEditor::destroyFloatingWindow ()
{
    floatingWindow.reset ();
    floatingSentBack = floatingHidden = false;
}

void HostedPluginEditor::hideFloatingWindow ()
{
    if (floatingWindow != nullptr && floatingWindow->isVisible ())
    {
        floatingWindow->setVisible (false);
        floatingHidden = true;
    }
}

void HostedPluginEditor::restoreFloatingWindow ()
{
    if (floatingWindow != nullptr && floatingHidden)
        floatingWindow->setVisible (true);
    floatingHidden = false;
}

void HostedPluginEditor::sendFloatingWindowBehind (juce::Component& mainWindow)
{
    restackFloatingWindow (mainWindow, true);
}

void HostedPluginEditor::raiseFloatingWindow (juce::Component& mainWindow)
{
    restackFloatingWindow (mainWindow, false);
}

void HostedPluginEditor::restackFloatingWindow (juce::Component& mainWindow, bool behind)
{
    if (floatingWindow == nullptr)
        return;
    if (floatingWindow->isOnDesktop () && mainWindow.isOnDesktop ())
        if (auto* own = floatingWindow->getPeer ())
            if (auto* main = mainWindow.getPeer ())
            {
#if JUCE_LINUX
                // JUCE 7.0.5's X11 restack keeps the calling window in place and stacks the other one
                // directly beneath it, and raising asks a window manager, which a bare X server lacks:
                // both directions are a restack, called by the window that stays on top.
                if (behind)
                    main->toBehind (own);
                else
                    own->toBehind (main);
                sendPendingWindowRequests ();
#else
                if (behind)
                    own->toBehind (main);
                else
                    own->toFront (false);
#endif
            }
    floatingSentBack = behind;
}

void FxMixerPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, getLocalBounds (), "Mixer");
}

void AutomationSidePanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, getLocalBounds (), {});
}

void BuiltInInstrumentPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, getLocalBounds (), name);
}

BuiltInSynthShell::BuiltInSynthShell (BuiltInSynthPanel& a, BuiltInSamplerPanel& b, BuiltInSoundFontPanel& c,
                                      BuiltInKitPanel& d)
    : panels{&a, &b, &c, &d}, callbacks{&a, &b, &c, &d}
{
    for (auto* p : panels)
        addChildComponent (p);
    showTab (0);
}

void BuiltInSynthShell::resized ()
{
    for (auto* p : panels)
        p->setBounds (getLocalBounds ());
}

void BuiltInSynthShell::showTab (int index)
{
    currentTab = juce::jlimit (0, 3, index);
    if (floating)
    {
        if (onFloatingPanelChanged)
            onFloatingPanelChanged (*panels[(size_t) currentTab], currentTab);
        return;
    }
    for (int i = 0; i < 4; ++i)
        panels[(size_t) i]->setVisible (i == currentTab);
    repaint ();
}

void BuiltInSynthShell::setFloating (bool shouldFloat)
{
    floating = shouldFloat;
    if (floating)
    {
        for (auto* p : panels)
            if (p->getParentComponent () == this)
                removeChildComponent (p);
        return;
    }
    for (auto* p : panels)
        if (p->getParentComponent () != this)
            addChildComponent (p);
    resized ();
    showTab (currentTab);
}

void FxMixerPanel::dropSideControls ()
{
    for (auto*& c : synthSideControls)
    {
        if (c != nullptr && c->getParentComponent () == this)
            removeChildComponent (c);
        c = nullptr;
    }
    repaint ();
}

} // namespace quirkstave
