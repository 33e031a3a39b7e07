#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

namespace quirkstave
{

/** What the Extensions Library asks of the roll beyond its narrow context and the extension
    controller that owns it: the roll's menus, the extension state of its tool windows, the
    Extensions button's mark, a review, a shortcut's capture and the online index's refresh.
    Each forwards to the roll. Message thread. */
class ExtensionLibraryCalls
{
public:
    virtual ~ExtensionLibraryCalls () = default;

    /** A menu of the extensions' kind at the screen area (empty: at the pointer). */
    virtual void showMenu (const juce::PopupMenu& menu, std::function<void (int)> onResult,
                           juce::Rectangle<int> screenArea) = 0;
    /** The tool windows hold their extension state (false while the roll goes away). */
    virtual bool extensionStateReady () const noexcept = 0;
    /** The keys bound to extension entries: "<extension id>/<entry id>" -> key. */
    virtual const std::map<juce::String, juce::String>& extensionShortcuts () const = 0;
    /** The Extensions button shows, marked as checked, and the roll repaints. */
    virtual void markExtensionsChanged () = 0;
    virtual void startExtensionReview (int reviewIndex, bool openAfterTurnOn) = 0;
    virtual void captureToolShortcut (const juce::String& extensionId, const juce::String& entryId,
                                      const juce::String& title) = 0;
    virtual void refreshExtensionIndexIfDue (bool force) = 0;
};

} // namespace quirkstave
