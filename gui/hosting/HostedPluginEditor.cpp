/*
 * Shows a hosted plug-in's editor either docked below a row of buttons or in a floating window,
 * with a plug-in browser in its place when there is none. The view owns the editor throughout;
 * docking and floating only change its parent, and that parent is what tells the two states apart.
 * The remembered editor size feeds the docked layout, the floating window and the saved settings.
 * Work leaves through callbacks that may be unset. The editor has to be cleared here before its
 * plug-in instance is unloaded.
 */
#include "gui/hosting/HostedPluginEditor.h"

#include "gui/hosting/DetachedSynthWindow.h"
#include "gui/hosting/HostedEditorWindows.h"
#include "settings/AppSettings.h"

#include <utility>

namespace quirkstave
{
namespace
{
#if JUCE_LINUX
/** JUCE leaves X requests in its connection's buffer until the next event or paint, which may
    not come once the pointer has left our windows; a round trip (the pointer query) sends them. */
void sendPendingWindowRequests ()
{
    (void) juce::Desktop::getMousePosition ();
}
#endif

/** The floating window's content: the bar over the plug-in's editor, sized around the editor and
    following it when the plug-in resizes itself. */
class FloatingPluginHost : public FloatContentHost
{
public:
    // Passes a plug-in's own resize outwards: an editor that becomes 900x600 makes this host 900
    // wide and 600 plus the bar high, and the window, told to follow its content, takes that size
    // in turn. Other children are ignored, and a size that already matches sets nothing.
    void childBoundsChanged (juce::Component* child) override
    {
        if (child != nullptr && child == getContent ())
            if (const int h = child->getHeight () + barHeight; child->getWidth () != getWidth () || h != getHeight ())
                setSize (child->getWidth (), h);
    }
};

/** Stores a float-or-dock choice for the plug-in and as the one for plug-ins without their own. */
void storeWindowChoice (const juce::String& pluginName, bool floating, juce::Point<int> size)
{
    // The shared default changes even when no entry for the plug-in can be had. An empty size
    // leaves the entry's stored width and height as they were.
    auto& settings = AppSettings::instance ();
    settings.synthOpensDetached = floating;
    if (auto* entry = settings.pluginWindowEntry (pluginName, true))
    {
        entry->setProperty ("docked", ! floating);
        if (size.x > 0 && size.y > 0)
        {
            entry->setProperty ("w", size.x);
            entry->setProperty ("h", size.y);
        }
    }
    settings.save ();
}
} // namespace

HostedPluginEditor::HostedPluginEditor ()
{
    // Each button looks at its callback when clicked, not here, so the owner may set or replace
    // the callbacks after construction.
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
    // Added without being shown: the button appears once there is an editor to fit the window to.
    addChildComponent (fitButton);
    browser.onColumnMenu = [this] (const PluginScanner::PluginEntry& e)
    {
        if (onSynthColumnMenu)
            onSynthColumnMenu (e.name);
    };
    browser.onChooseOwnSynth = [this]
    {
        if (onUnload)
            onUnload ();
    };
    browser.onChoose = [this] (const PluginScanner::PluginEntry& e)
    {
        // An entry without a file path is ignored, so choosing it loads nothing.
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

// Takes ownership of the editor; null is allowed and leaves the browser showing. The old editor is
// torn down first, and the name is set before the breadcrumb that quotes it.
void HostedPluginEditor::setPluginEditor (std::unique_ptr<juce::Component> editor, const juce::String& name)
{
    clearPluginEditor ();
    pluginEditor = std::move (editor);
    pluginEditorName = name;
    hasPluginEditor = pluginEditor != nullptr;
    // Marks a new editor, so that a delayed float scheduled for an earlier one finds another
    // number and does nothing.
    ++editorSerial;
    if (pluginEditor != nullptr)
    {
        // Taken before the layout below, which may squeeze the editor into the room and would lose
        // the size it came with.
        pluginEditorSize = {pluginEditor->getWidth (), pluginEditor->getHeight ()};
        leaveBreadcrumb ("docking");
        addAndMakeVisible (*pluginEditor);
        // The component's address serves as the handle. It stays registered while the editor
        // floats, and the floating window adds its own, so a floating editor counts as two.
        hostededitors::registerHostedEditorWindow (pluginEditor.get ());
    }
    browser.setVisible (pluginEditor == nullptr);
    fitButton.setVisible (pluginEditor != nullptr);
    resized ();
    repaint ();
}

// May be called with no editor, and then just resets the name, size and buttons. With one,
// destroying the floating window docks the editor here for a moment, which is why the parent is
// looked up only after that.
void HostedPluginEditor::clearPluginEditor ()
{
    hasPluginEditor = false;
    if (pluginEditor != nullptr)
    {
        // The window that shows it goes first, then the editor itself: the instance it belongs
        // to may be unloaded as soon as this returns.
        destroyFloatingWindow ();
        hostededitors::unregisterHostedEditorWindow (pluginEditor.get ());
        if (auto* parent = pluginEditor->getParentComponent ())
            parent->removeChildComponent (pluginEditor.get ());
        pluginEditor.reset ();
        ++editorSerial;
    }
    pluginEditorName.clear ();
    pluginEditorSize = {};
    browser.setVisible (true);
    fitButton.setVisible (false);
    repaint ();
}

void HostedPluginEditor::setBrowserVisible (bool shouldShow)
{
    if (browser.isVisible () == shouldShow)
        return;
    browser.setVisible (shouldShow);
    repaint ();
}

// A repeated call with the same value returns early, so the counter counts real changes only.
void HostedPluginEditor::setStripShown (bool shown)
{
    if (shown == stripShown)
        return;
    stripShown = shown;
    ++stripChanges;
    resized ();
    repaint ();
}

// Holds a single notice: a second one left before the first is taken replaces it.
void HostedPluginEditor::leaveNotice (const juce::String& title, const juce::String& detail)
{
    pendingNoticeTitle = title;
    pendingNoticeDetail = detail;
}

std::pair<juce::String, juce::String> HostedPluginEditor::takePendingNotice ()
{
    // Taking empties both strings, so the same notice is handed out once and a further call gets
    // an empty pair.
    return {std::exchange (pendingNoticeTitle, {}), std::exchange (pendingNoticeDetail, {})};
}

void HostedPluginEditor::mouseDown (const juce::MouseEvent& e)
{
    // Only a left press on the view's own background starts a window drag; one that began on a
    // child component does not.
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
    // The flag is cleared before the callback runs, and the end is reported only for a press that
    // started a drag, even if the mouse never moved.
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
    // A floating editor is laid out by its own window, so it must be left alone here.
    if (pluginEditor != nullptr && pluginEditor->getParentComponent () == this)
    {
        // Centred below the buttons, never larger than the room left inside the chrome.
        auto room = getLocalBounds ().withTrimmedTop (44).reduced (chromeWidth / 2, chromeHeight / 2);
        // With room for 700x400, a 900x600 editor is shown at 700x400 and a 500x300 one keeps its
        // size. The remembered size is not touched, so more room later brings the larger size
        // back. The floor of 1 covers a view smaller than its chrome.
        const int w = std::min (pluginEditorSize.x, room.getWidth ());
        const int h = std::min (pluginEditorSize.y, room.getHeight ());
        pluginEditor->setBounds (room.withSizeKeepingCentre (std::max (w, 1), std::max (h, 1)));
    }
}

HostedPluginEditor::~HostedPluginEditor ()
{
    stopTimer ();
    // Destroying the window below would otherwise report the end of floating to it.
    onMappingValue = nullptr; // whoever listens may be going too
    // Called here as well because clearing the editor destroys the window only when there is an
    // editor; when it has already gone, the second call returns at once.
    destroyFloatingWindow ();
    clearPluginEditor ();
}

void HostedPluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0c1120));
    g.setColour (juce::Colour (0xff8a96a8));
    g.setFont (14.0f);
    // A scan runs on the scanner's threads: the line follows it while it does.
    if (scanRunning && scanRunning () && ! isTimerRunning ())
        startTimer (250);
    g.drawText (statusLine (), getLocalBounds ().reduced (12, 8).removeFromTop (28).withTrimmedLeft (256),
                juce::Justification::centredLeft, true);
    if (pluginEditor != nullptr && pluginEditor->getParentComponent () != this)
    {
        g.setColour (juce::Colour (0xff6f7c8f));
        g.drawFittedText (pluginEditorName + " is open in its own window. Re-dock brings it back here.",
                          getLocalBounds ().withTrimmedTop (44).reduced (24), juce::Justification::centred, 2);
    }
}

// Pending text comes before scan progress, and both come before the plug-in's name. A count past
// the total is capped, so 7 of 5 reads "5 of 5", and a total of zero leaves the count out.
juce::String HostedPluginEditor::statusLine () const
{
    if (pendingText.isNotEmpty ())
        return pendingText;
    if (scanRunning && scanRunning ())
    {
        auto line = juce::String::fromUTF8 ("Scanning plug-ins\xe2\x80\xa6");
        if (const auto progress = scanProgress ? scanProgress () : std::pair<int, int> (0, 0); progress.second > 0)
            line << " " << juce::jmin (progress.first, progress.second) << " of " << progress.second;
        return line;
    }
    return pluginEditor != nullptr ? pluginEditorName : juce::String ("No plug-in loaded");
}

void HostedPluginEditor::timerCallback ()
{
    if (! scanRunning || ! scanRunning ())
        stopTimer ();
    // Also repaints on the tick that stops the timer, so that the scanning text gives way to the
    // normal line.
    repaint ();
}

// Takes ownership of the window and closes the one before it, if any, so at most one is open.
void HostedPluginEditor::openFloatingWindow (std::unique_ptr<juce::Component> window)
{
    destroyFloatingWindow ();
    floatingWindow = std::move (window);
    hostededitors::registerHostedEditorWindow (floatingWindow.get ());
}

void HostedPluginEditor::destroyFloatingWindow ()
{
    if (floatingWindow == nullptr)
        return;
    // Kept while the window still exists, so that the next floating window can open at the same
    // place.
    floatingBounds = floatingWindow->getBounds ();
    // A plug-in editor inside docks again before its window goes: the window never deletes it.
    const bool hadEditor = pluginEditor != nullptr && pluginEditor->getParentComponent () != this;
    if (hadEditor)
        dockPluginEditor ();
    hostededitors::unregisterHostedEditorWindow (floatingWindow.get ());
    floatingWindow.reset ();
    floatingSentBack = floatingHidden = false;
    // Told last, when the editor is docked and the window is gone, and only if the window had held
    // the editor.
    if (hadEditor && onMappingValue)
        onMappingValue (false);
}

void HostedPluginEditor::dockPluginEditor ()
{
    if (pluginEditor == nullptr || pluginEditor->getParentComponent () == this)
        return;
    leaveBreadcrumb ("re-docking");
    if (auto* parent = pluginEditor->getParentComponent ())
        parent->removeChildComponent (pluginEditor.get ());
    // Floating, the plug-in may have settled on another size of its own: that is the one to dock.
    pluginEditorSize = {pluginEditor->getWidth (), pluginEditor->getHeight ()};
    addAndMakeVisible (*pluginEditor);
    resized ();
    repaint ();
}

// Callers leave the breadcrumb just before they move the editor, so if the plug-in fails during
// the move, the last entry names the step under way.
void HostedPluginEditor::leaveBreadcrumb (const juce::String& step) const
{
    if (onBreadcrumb)
        onBreadcrumb ("synth view: " + step + " the editor of " + pluginEditorName.quoted ());
}

// Moves the editor between the view and a window of its own, and stores the choice only when
// something changes. Without an editor it does nothing.
void HostedPluginEditor::detachEditor (bool shouldFloat)
{
    if (pluginEditor == nullptr)
        return;
    const bool docked = pluginEditor->getParentComponent () == this;
    if (shouldFloat == ! docked)
        return; // already where it was asked to be
    if (! shouldFloat)
    {
        storeWindowChoice (pluginEditorName, false, pluginEditorSize);
        destroyFloatingWindow ();
        return;
    }
    storeWindowChoice (pluginEditorName, true, pluginEditorSize);
    juce::Component::SafePointer<HostedPluginEditor> safe (this);
    const auto redock = [safe]
    {
        // Posted: the window's own button asks, and the window goes in the answer.
        juce::MessageManager::callAsync (
            [safe]
            {
                if (auto* v = safe.getComponent ())
                    v->detachEditor (false);
            });
    };
    auto window = std::make_unique<DetachedSynthWindow> (pluginEditorName,
                                                         [safe]
                                                         {
                                                             if (auto* v = safe.getComponent ())
                                                                 v->detachEditor (false);
                                                         });
    auto host = std::make_unique<FloatingPluginHost> ();
    host->onRedock = redock;
    auto* windowPtr = window.get ();
    auto* hostPtr = host.get ();
    // The raw pointers hold because the window comes to own the host and the host owns this
    // callback, so neither is gone while the button can call it.
    host->onToggleKeepOnTop = [windowPtr, hostPtr]
    {
        auto& settings = AppSettings::instance ();
        settings.detachedSynthOnTop = ! settings.detachedSynthOnTop;
        settings.save ();
        windowPtr->setAlwaysOnTop (settings.detachedSynthOnTop);
        hostPtr->setKeepOnTop (settings.detachedSynthOnTop);
    };
    host->setKeepOnTop (AppSettings::instance ().detachedSynthOnTop);
    leaveBreadcrumb ("floating");
    removeChildComponent (pluginEditor.get ());
    // The editor's own size, not the docked one the view may have squeezed it to.
    pluginEditor->setSize (std::max (1, pluginEditorSize.x), std::max (1, pluginEditorSize.y));
    // Sized to match before the editor goes in, so the host's resize handler finds nothing to
    // correct.
    host->setSize (pluginEditor->getWidth (), pluginEditor->getHeight () + FloatContentHost::barHeight);
    // Passes a plain pointer: the view keeps ownership of the editor while the window shows it.
    host->setContent (pluginEditor.get ());
    window->setResizable (false, false);
    // Sizes the window to its content and keeps it following later changes. It has to come before
    // the placing below, which centres by the window's width and height.
    window->setContentOwned (host.release (), true);
    // Only the position is reused, since the size comes from the editor. The bounds are empty
    // until a first floating window has closed.
    if (! floatingBounds.isEmpty ())
        window->setTopLeftPosition (floatingBounds.getPosition ());
    else
        window->centreAroundComponent (this, window->getWidth (), window->getHeight ());
    window->setAlwaysOnTop (AppSettings::instance ().detachedSynthOnTop);
    window->setVisible (true);
    openFloatingWindow (std::move (window));
    repaint ();
    if (onMappingValue)
        onMappingValue (true);
}

// Call it after the editor is set, since it remembers the current serial. If that is 5 and another
// plug-in replaces this one, clearing makes it 6 and setting 7, so the delayed call does nothing.
// The setting is read when the delay ends, so a choice changed meanwhile counts.
void HostedPluginEditor::scheduleDeferredFloat (const juce::String& pluginName)
{
    juce::Component::SafePointer<HostedPluginEditor> safe (this);
    juce::Timer::callAfterDelay (deferredFloatDelayMs,
                                 [safe, pluginName, serial = editorSerial]
                                 {
                                     auto* v = safe.getComponent ();
                                     if (v == nullptr || v->editorSerial != serial || v->pluginEditor == nullptr)
                                         return;
                                     if (AppSettings::instance ().opensPluginDetached (pluginName))
                                         v->detachEditor (true);
                                 });
}

// Shrinks the remembered size of a docked editor that is too large for the view and returns a line
// for the log, or an empty string when nothing changed.
juce::String HostedPluginEditor::fitToHostView (juce::uint32 nowMs)
{
    if (pluginEditor == nullptr || pluginEditor->getParentComponent () != this)
        return {};
    // Waits 2.5 seconds after creation and half a second between attempts. Unsigned subtraction
    // keeps both intervals right when the millisecond counter wraps round.
    if (nowMs - createdMs < 2500 || nowMs - lastFitMs < 500)
        return {};
    // Counts the attempt even if the editor turns out to fit.
    lastFitMs = nowMs;
    const auto room = getLocalBounds ().withTrimmedTop (44).reduced (chromeWidth / 2, chromeHeight / 2);
    const auto was = pluginEditorSize;
    if (room.isEmpty () || (was.x <= room.getWidth () && was.y <= room.getHeight ()))
        return {};
    // For a 900x600 editor in a 700x400 room this gives 700x400. In a room 400 wide the width
    // stops at 480, and the layout then shows it at 400; on the next call 480 comes out again,
    // equals the stored size, and ends the fitting.
    const juce::Point<int> fitted (std::max (480, std::min (was.x, room.getWidth ())),
                                   std::max (320, std::min (was.y, room.getHeight ())));
    if (fitted == was)
        return {};
    pluginEditorSize = fitted;
    pluginEditor->setSize (fitted.x, fitted.y);
    resized ();
    return "fit " + pluginEditorName + " " + juce::String (was.x) + "x" + juce::String (was.y) + " -> "
           + juce::String (fitted.x) + "x" + juce::String (fitted.y) + "; ";
}

// The flag is set only when this call did the hiding, so restoring does not show a window that was
// already invisible. A second call leaves the flag as it is.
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

// Does nothing without a floating window. Native restacking needs both windows on the desktop with
// peers, but the requested order is recorded either way.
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
                // Here the window that is to go underneath makes the call. Raising passes false,
                // so the floating window comes forward without taking the keyboard focus.
                if (behind)
                    own->toBehind (main);
                else
                    own->toFront (false);
#endif
            }
    floatingSentBack = behind;
}

} // namespace quirkstave
