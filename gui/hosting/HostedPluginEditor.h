#pragma once

#include "gui/hosting/SynthListBox.h"
#include "hosting/PluginScanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quirkstave
{

/** The synth view: the synth browser (the scanned plug-ins by column; a click loads one) while no
    plug-in editor shows, else the hosted plug-in's editor, docked in its middle or floating in a
    window of its own. The view owns the plug-in's editor wherever it shows, so the editor is
    always deleted here, before the instance it belongs to is unloaded. Message thread. */
class HostedPluginEditor : public juce::Component, private juce::Timer
{
public:
    HostedPluginEditor ();
    ~HostedPluginEditor () override;
    void paint (juce::Graphics&) override;
    void resized () override;
    /** A drag on the view's own background moves the window (onDragStart/Move/End). */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** The synth browser's two buttons: the synth menu and the scan settings menu. */
    juce::TextButton browseButton{"Browse..."}, scanSettingsButton{"Scan Settings"}, quickStartButton{"?"},
        fitButton{"Fit window"};
    /** Room kept around the plug-in editor; the layout keeps it at the scaled chrome size. */
    int chromeWidth = 28, chromeHeight = 28;
    juce::String pendingText; // copied from the processor by the window
    bool hasPluginEditor = false;
    /** Docks a plug-in's editor in the view (the browser hides) and remembers its name. */
    void setPluginEditor (std::unique_ptr<juce::Component> editor, const juce::String& name);
    /** Removes and deletes the plug-in's editor (its floating window first) and shows the browser. */
    void clearPluginEditor ();
    juce::Component* getPluginEditor () const noexcept { return pluginEditor.get (); }
    /** Shows or hides the synth browser (hidden while a plug-in loads, so nothing is chosen twice). */
    void setBrowserVisible (bool shouldShow);
    bool isBrowserVisible () const noexcept { return browser.isVisible (); }
    /** Whether the mapping strip shows over the view with no status of its own; the view lays
        itself out again and repaints only when this changes. */
    void setStripShown (bool shown);
    bool isStripShown () const noexcept { return stripShown; }
    int getStripChanges () const noexcept { return stripChanges; }

    /** A notice a synth-view step leaves for the roll, which shows it once the roll is the
        active view again (the window takes it then). */
    void leaveNotice (const juce::String& title, const juce::String& detail);
    /** The pending notice's title and detail, cleared; an empty title when none is pending. */
    std::pair<juce::String, juce::String> takePendingNotice ();
    bool hasPendingNotice () const noexcept { return pendingNoticeTitle.isNotEmpty (); }
    /** The plug-in editor's own size when it was docked (the view may show it smaller). */
    juce::Point<int> getPluginEditorSize () const noexcept { return pluginEditorSize; }
    const juce::String& getPluginEditorName () const noexcept { return pluginEditorName; }

    /** Floats the plug-in's editor in a window of its own, or docks it again, and stores the
        choice for this plug-in (and as the choice for plug-ins not seen yet). Nothing without a
        plug-in editor. */
    void detachEditor (bool shouldFloat);
    /** 500 ms after a new plug-in editor docks: floats it when this plug-in was last used
        floating. Nothing when the view is gone, or holds another editor or none by then. */
    void scheduleDeferredFloat (const juce::String& pluginName);
    static constexpr int deferredFloatDelayMs = 500;

    /** Inside a host, called by the window's tick: every 500 ms from 2.5 s after the view was
        made, shrinks a docked plug-in editor larger than the room the view has for it (to at least
        480 x 320). Returns the log line ("fit ...") when it did, else an empty string. */
    juce::String fitToHostView (juce::uint32 nowMs);
    juce::uint32 createdMs = juce::Time::getMillisecondCounter ();

    /** A window of its own over the view: the plug-in's editor floating (detachEditor), or any
        window given here. The floating window is sent behind the main window while the pointer is
        over it, and raised again when the pointer leaves. */
    void openFloatingWindow (std::unique_ptr<juce::Component> window);
    juce::Component* getFloatingWindow () const noexcept { return floatingWindow.get (); }
    bool isFloating () const noexcept { return floatingWindow != nullptr; }
    /** Remembers the window's bounds and deletes it; a plug-in editor inside docks again. */
    void destroyFloatingWindow ();
    void hideFloatingWindow ();
    void restoreFloatingWindow ();
    /** Puts the floating window directly behind the given window, without activating it. */
    void sendFloatingWindowBehind (juce::Component& mainWindow);
    /** Raises the floating window above the main window again. */
    void raiseFloatingWindow (juce::Component& mainWindow);
    bool floatingSentBack = false, floatingPinned = false, floatingHidden = false;
    /** Where the floating window was last (empty before the first float). */
    juce::Rectangle<int> getFloatingBounds () const noexcept { return floatingBounds; }

    /** The synth browser reads the scanner's list again (through browserEntries). */
    void rebuildBrowserList ();
    std::function<std::vector<PluginScanner::PluginEntry> ()> browserEntries;
    /** While it answers true the view says a scan runs, with the files done and to do when
        scanProgress gives them (a total of 0: not known yet). */
    std::function<bool ()> scanRunning;
    std::function<std::pair<int, int> ()> scanProgress;
    /** The line the view shows beside its buttons. */
    juce::String statusLine () const;
    SynthBrowser browser;
    int getBrowserRebuilds () const noexcept { return browserRebuilds; }
    int viewValue = 0; // the mapping strip's view choice

    // What the view reports.
    std::function<void ()> onShowSynthMenu, onScanMenu, onUnload, onUnloadForward, onQuickStart, onFitWindow;
    std::function<void ()> onDragStart, onDragEnd, onSwitchSynth, onMpeGuide, onCheckMpe, onMappingChanged;
    std::function<void (int dx, int dy)> onDragMove;
    std::function<void (const juce::File&)> onLoadFile;
    /** A right click on a synth in the browser (its name). */
    std::function<void (const juce::String&)> onSynthColumnMenu;
    std::function<std::unique_ptr<juce::Component> ()> onCreateEditor;
    /** The plug-in editor floated (true) or docked again (false). */
    std::function<void (bool floating)> onMappingValue;
    /** One line just before the plug-in's editor docks, floats or docks again, so a crash inside
        it can be traced from the host's log. Message thread. */
    std::function<void (const juce::String& line)> onBreadcrumb;

private:
    void timerCallback () override;
    void restackFloatingWindow (juce::Component& mainWindow, bool behind);
    void dockPluginEditor ();
    void leaveBreadcrumb (const juce::String& step) const;
    std::unique_ptr<juce::Component> floatingWindow, pluginEditor;
    juce::String pluginEditorName;
    juce::Point<int> pluginEditorSize;
    juce::Rectangle<int> floatingBounds;
    juce::uint32 lastFitMs = 0;
    int editorSerial = 0;
    bool draggingWindow = false;
    bool stripShown = false;
    int stripChanges = 0;
    juce::String pendingNoticeTitle, pendingNoticeDetail;
    int browserRebuilds = 0;
};

} // namespace quirkstave
