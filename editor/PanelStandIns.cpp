#include "editor/PanelStandIns.h"
#include "appearance/Theme.h"
#include "hosting/views/HostedEditorWindows.h"
#include "ui/UiFonts.h"

#include <utility>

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
    quickStartButton.setTooltip ("Quick start - how to load a synth");
    quickStartButton.onClick = [this]
    {
        if (onQuickStart)
            onQuickStart ();
    };
    fitButton.setTooltip ("Fit the window to the synth's editor");
    fitButton.onClick = [this]
    {
        if (onFitWindow)
            onFitWindow ();
    };
    addAndMakeVisible (browseButton);
    addAndMakeVisible (scanSettingsButton);
    addAndMakeVisible (quickStartButton);
    addChildComponent (fitButton);
    browser.onColumnMenu = [this] (const PluginScanner::PluginEntry& e)
    {
        if (onSynthColumnMenu)
            onSynthColumnMenu (e.name);
    };
    browser.onChoose = [this] (const PluginScanner::PluginEntry& e)
    {
        if (onLoadFile && e.file.isNotEmpty ())
            onLoadFile (juce::File (e.file));
    };
    addAndMakeVisible (browser);
}

void HostedPluginEditor::rebuildBrowserList ()
{
    ++browserRebuilds;
    if (browserEntries)
        browser.setEntries (browserEntries ());
    repaint ();
}

void HostedPluginEditor::setPluginEditor (std::unique_ptr<juce::Component> editor, const juce::String& name)
{
    clearPluginEditor ();
    pluginEditor = std::move (editor);
    pluginEditorName = name;
    hasPluginEditor = pluginEditor != nullptr;
    if (pluginEditor != nullptr)
    {
        pluginEditorSize = {pluginEditor->getWidth (), pluginEditor->getHeight ()};
        addAndMakeVisible (*pluginEditor);
        hostededitors::registerWindow (pluginEditor.get ());
    }
    browser.setVisible (pluginEditor == nullptr);
    fitButton.setVisible (pluginEditor != nullptr);
    resized ();
    repaint ();
}

void HostedPluginEditor::clearPluginEditor ()
{
    hasPluginEditor = false;
    if (pluginEditor != nullptr)
    {
        hostededitors::unregisterWindow (pluginEditor.get ());
        removeChildComponent (pluginEditor.get ());
        pluginEditor.reset ();
    }
    pluginEditorName.clear ();
    pluginEditorSize = {};
    browser.setVisible (true);
    fitButton.setVisible (false);
    repaint ();
}

void HostedPluginEditor::mouseDown (const juce::MouseEvent& e)
{
    draggingWindow = e.mods.isLeftButtonDown () && e.eventComponent == this;
    if (draggingWindow && onDragStart)
        onDragStart ();
}

void HostedPluginEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingWindow && onDragMove)
        onDragMove (e.getScreenX () - e.getMouseDownScreenX (), e.getScreenY () - e.getMouseDownScreenY ());
}

void HostedPluginEditor::mouseUp (const juce::MouseEvent&)
{
    if (std::exchange (draggingWindow, false) && onDragEnd)
        onDragEnd ();
}

void HostedPluginEditor::resized ()
{
    auto area = getLocalBounds ().reduced (12, 8);
    auto row = area.removeFromTop (28);
    browseButton.setBounds (row.removeFromLeft (116));
    row.removeFromLeft (8);
    scanSettingsButton.setBounds (row.removeFromLeft (116));
    row.removeFromLeft (8);
    quickStartButton.setBounds (row.removeFromLeft (28));
    fitButton.setBounds (row.removeFromRight (96));
    area.removeFromTop (8);
    browser.setBounds (area);
    if (pluginEditor != nullptr)
    {
        // Centred below the buttons, never larger than the room left inside the chrome.
        auto room = getLocalBounds ().withTrimmedTop (44).reduced (chromeWidth / 2, chromeHeight / 2);
        const int w = std::min (pluginEditorSize.x, room.getWidth ());
        const int h = std::min (pluginEditorSize.y, room.getHeight ());
        pluginEditor->setBounds (room.withSizeKeepingCentre (std::max (w, 1), std::max (h, 1)));
    }
}

HostedPluginEditor::~HostedPluginEditor ()
{
    destroyFloatingWindow ();
    clearPluginEditor ();
}

void HostedPluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0c1120));
    g.setColour (juce::Colour (0xff8a96a8));
    g.setFont (14.0f);
    const bool scanning = scanRunning && scanRunning ();
    g.drawText (pendingText.isNotEmpty () ? pendingText
                : scanning                ? juce::String::fromUTF8 ("Scanning plug-ins\xe2\x80\xa6")
                                          : juce::String ("No plug-in loaded"),
                getLocalBounds ().reduced (12, 8).removeFromTop (28).withTrimmedLeft (256),
                juce::Justification::centredLeft, true);
}

void HostedPluginEditor::openFloatingWindow (std::unique_ptr<juce::Component> window)
{
    destroyFloatingWindow ();
    floatingWindow = std::move (window);
    hostededitors::registerWindow (floatingWindow.get ());
}

void HostedPluginEditor::destroyFloatingWindow ()
{
    hostededitors::unregisterWindow (floatingWindow.get ());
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

} // namespace quirkstave
