/*
 * Opens, replaces and closes the extension pages that lie over the piano roll. Apart from the
 * library, which keeps its own panel, a page is owned by a slot in the session and is a child
 * component of the roll, so it is detached from the roll before its slot is emptied. showPage
 * fills a slot at once, while closePage queues the removal. Callbacks that need the roll reach it
 * through a SafePointer and do nothing once it is gone. Turning on a reviewed extension reloads
 * the extensions and can open the new one; a captured shortcut is saved to the library state and
 * then loaded back into memory.
 */
#include "extensions/files/ExtensionFiles.h"
#include "extensions/library/AboutExtensionsPanel.h"
#include "extensions/library/ExtensionsLibraryPanel.h"
#include "extensions/library/ReviewExtensionPanel.h"
#include "extensions/library/ShortcutCapture.h"
#include "extensions/panels/ExtensionPanel.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"
#include "roll/RollExtensionSession.h"
#include "sketch/SketchDocument.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
/** The Extensions Library's calls, each forwarded to the roll. */
class LibrarySeams final : public ExtensionLibraryCalls
{
public:
    explicit LibrarySeams (PianoRollEditor& r) noexcept : roll (r) {}

    void showMenu (const juce::PopupMenu& menu, std::function<void (int)> onResult,
                   juce::Rectangle<int> screenArea) override
    {
        roll.menus.showMenu (menu, RollMenus::Kind::extensions, std::move (onResult), screenArea);
    }
    bool extensionStateReady () const noexcept override { return roll.toolWindows.extState != nullptr; }
    const std::map<juce::String, juce::String>& extensionShortcuts () const override
    {
        // Needs extState to exist; extensionStateReady is the test to make before this call.
        return roll.toolWindows.extState->shortcuts;
    }
    void markExtensionsChanged () override { roll.markExtensionsChanged (); }

private:
    PianoRollEditor& roll;
};
} // namespace

RollExtensions::RollExtensions (PianoRollEditor& r)
    : roll (r), session (std::make_unique<Session> (r.pointerContext, *this, std::make_unique<LibrarySeams> (r)))
{
}

RollExtensions::~RollExtensions ()
{
    // The roll holds the pages as children without owning them, so they are detached while the
    // session still keeps them alive.
    for (auto& page : session->pages)
        if (page != nullptr)
            roll.removeChildComponent (page.get ());
}

RollExtensionLibrary& RollExtensions::library ()
{
    return session->library;
}

// Null when the page is not open.
juce::Component* RollExtensions::getPage (Page page) const
{
    if (page == Page::library)
        return (juce::Component*) session->library.getPanel ();
    return session->pages[(size_t) page].get ();
}

void RollExtensions::showPage (Page page, std::unique_ptr<juce::Component> component, juce::Rectangle<int> bounds)
{
    ensureState ();
    auto& slot = session->pages[(size_t) page];
    // The old page is detached first, because the assignment below destroys it at once. For that
    // reason a page must not call showPage for its own slot from one of its handlers.
    if (slot != nullptr)
        roll.removeChildComponent (slot.get ());
    slot = std::move (component);
    slot->setBounds (bounds);
    roll.addAndMakeVisible (*slot);
    slot->toFront (true);
}

void RollExtensions::closePage (Page page)
{
    // Pages ask for their own close from their buttons and keys: the deletion comes afterwards.
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    juce::MessageManager::callAsync (
        [safe, page]
        {
            if (safe == nullptr)
                return;
            // The slot is looked up again when the message runs, so a second close of the same
            // page finds it empty and does nothing.
            auto& slot = safe->extensions.session->pages[(size_t) page];
            if (slot != nullptr)
            {
                safe->removeChildComponent (slot.get ());
                slot.reset ();
                safe->repaint ();
            }
        });
}

void RollExtensions::closeExtensionUi ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // showPage calls ensureState before it fills a slot, so without this state there is no page to
    // close.
    if (roll.toolWindows.extState == nullptr)
        return;
    closeToolPanel (false);
    // Whatever else sits in the slot goes too.
    if (auto& slot = roll.toolWindows.extState->toolPanel; slot != nullptr)
    {
        roll.removeChildComponent (slot.get ());
        slot.reset ();
    }
    library ().close ();
    // These pages are destroyed at once, not through the queue as in closePage, so this must not
    // be called from a handler of one of them.
    for (auto page : {Page::about, Page::review, Page::shortcut})
        if (auto& slot = session->pages[(size_t) page]; slot != nullptr)
        {
            roll.removeChildComponent (slot.get ());
            slot.reset ();
        }
    roll.repaint ();
}

void RollExtensions::openAboutExtensions ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto page = std::make_unique<AboutExtensionsPanel> (sketchAppVersion);
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    page->onClose = [safe]
    {
        if (safe != nullptr)
            safe->extensions.closePage (Page::about);
    };
    // The page shrinks to fit a small roll and is centred, but its top stays at least 8 pixels
    // below the header. In a roll of 1000 by 800 it lies at x 220 and y 180, if the header ends
    // above 172.
    const int w = std::min (560, roll.getWidth ()), h = std::min (440, roll.getHeight ());
    const int top = roll.getGeometry ().headerHeight + 8;
    showPage (Page::about, std::move (page),
              {(roll.getWidth () - w) / 2, std::max (top, (roll.getHeight () - h) / 2), w, h});
}

void RollExtensions::startExtensionReview (int reviewIndex, bool openAfterTurnOn)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* reg = registry ();
    if (reg == nullptr || reviewIndex < 0 || reviewIndex >= (int) reg->review.size ())
        return;
    // A copy, because the callbacks below outlive this call and a reload can change the review
    // list in the meantime.
    const auto info = reg->review[(size_t) reviewIndex];
    auto page = std::make_unique<ReviewExtensionPanel> (info);
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    page->onShowFiles = [info] { juce::File (info.folder).revealToUser (); };
    page->onNotNow = [safe]
    {
        if (safe != nullptr)
            safe->extensions.closePage (Page::review);
    };
    page->onCopyPrompt = [info] { juce::SystemClipboard::copyTextToClipboard (buildReviewPrompt (info)); };
    page->onTurnOn = [safe, info, openAfterTurnOn]
    {
        if (safe == nullptr || safe->extensions.registry () == nullptr)
            return;
        auto& self = safe->extensions;
        // The fingerprint is taken again at the moment of turning on and compared with the one in
        // the reviewed info. If the files differ, or trustCurrent refuses, the extension is not
        // turned on and the user is asked to review it again.
        const bool same = computeExtensionFingerprint (juce::File (info.folder)) == info.fingerprint;
        self.closePage (Page::review);
        if (! same || ! self.registry ()->trustCurrent (info))
        {
            safe->showNotice (info.name + " changed while you were reviewing it",
                              "Its files are different now - review it again.", 6.0f);
            safe->reloadExtensions (true);
            return;
        }
        // The forced reload comes before the toast and before opening, so that the extension's
        // tools can be found in the registry.
        safe->reloadExtensions (true);
        safe->markExtensionsChanged ();
        safe->showToast (info.name + " is on - its tools are in File > Extensions", 3000);
        if (openAfterTurnOn)
        {
            const auto id = info.id;
            // Queued after the removal that closePage posted above, so the review page is gone
            // before a tool panel or menu opens.
            juce::MessageManager::callAsync (
                [safe, id]
                {
                    if (safe != nullptr)
                        safe->extensions.openExtensionById (id);
                });
        }
    };
    const int top = roll.getGeometry ().headerHeight + 8;
    showPage (Page::review, std::move (page),
              {(roll.getWidth () - 560) / 2, std::max ((roll.getHeight () - 480) / 2, top), 560, 480});
}

// An unknown id, or an extension without entries, does nothing. A single entry runs directly; with
// several the user picks from a menu.
void RollExtensions::openExtensionById (const juce::String& extensionId)
{
    reloadExtensions (false);
    auto* reg = registry ();
    if (reg == nullptr)
        return;
    for (size_t i = 0; i < reg->loaded.size (); ++i)
    {
        const auto& extension = *reg->loaded[i];
        if (extension.id != extensionId || extension.entries.empty ())
            continue;
        if (extension.entries.size () == 1)
            return runExtensionEntry ((int) i, 0);
        juce::PopupMenu menu;
        menu.addSectionHeader (extension.name);
        // Item ids start at 1 because a dismissed menu reports 0, so picking id 3 runs entry 2. At
        // most 99 entries are listed.
        for (size_t k = 0; k < std::min<size_t> (extension.entries.size (), 99); ++k)
            menu.addItem ((int) k + 1, extension.entries[k].title + (extension.entries[k].isTool ? "..." : ""));
        juce::Component::SafePointer<PianoRollEditor> safe (&roll);
        roll.menus.showMenu (menu, RollMenus::Kind::extensions,
                             [safe, extensionId] (int picked)
                             {
                                 if (safe == nullptr || picked <= 0)
                                     return;
                                 // A reload while the menu was up may have moved the extension.
                                 auto* r = safe->extensions.registry ();
                                 // The extension is searched for by id again, and its entry count
                                 // checked, because the index from before the menu may now belong
                                 // to another extension.
                                 for (size_t n = 0; r != nullptr && n < r->loaded.size (); ++n)
                                     if (r->loaded[n]->id == extensionId
                                         && (int) r->loaded[n]->entries.size () >= picked)
                                         return safe->runExtensionEntry ((int) n, picked - 1);
                             });
        return;
    }
}

void RollExtensions::captureToolShortcut (const juce::String& extensionId, const juce::String& entryId,
                                          const juce::String& title)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    reloadExtensions (false);
    const auto bindingKey = extensionId + "/" + entryId;
    juce::String current;
    const auto& shortcuts = roll.toolWindows.extState->shortcuts;
    // The stored description is parsed and turned back into text, so the page shows the key in the
    // form JUCE gives it. Without a binding the text stays empty.
    if (auto it = shortcuts.find (bindingKey); it != shortcuts.end ())
        current = juce::KeyPress::createFromDescription (it->second).getTextDescription ();
    auto page = std::make_unique<ShortcutCapture> (title, current);
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    page->onShortcut = [safe, bindingKey] (const juce::String& description)
    {
        if (safe != nullptr)
            safe->extensions.setToolShortcut (bindingKey, description);
    };
    page->onDismiss = [safe]
    {
        if (safe != nullptr)
            safe->extensions.closePage (Page::shortcut);
    };
    showPage (Page::shortcut, std::move (page), roll.getLocalBounds ());
}

void RollExtensions::setToolShortcut (const juce::String& bindingKey, const juce::String& description)
{
    if (roll.toolWindows.extState == nullptr)
        return;
    auto library = loadLibraryState ();
    auto shortcuts = childObject (library, "shortcuts");
    auto* object = shortcuts.getDynamicObject ();
    if (description.isNotEmpty ())
    {
        // A shortcut belongs to one tool at a time: if a/x holds a key and b/y is given the same
        // one, a/x loses it. The names are collected first, because removing properties while
        // looping over them would upset the loop.
        juce::StringArray taken;
        for (const auto& property : object->getProperties ())
            if (property.value.toString () == description)
                taken.add (property.name.toString ());
        for (const auto& name : taken)
            object->removeProperty (name);
        object->setProperty (bindingKey, description);
    }
    else
        object->removeProperty (bindingKey);
    // Saved first and loaded afterwards, so that the map in extState follows the stored state.
    saveLibraryState (library);
    loadToolShortcuts (roll.toolWindows.extState->shortcuts);
    roll.showToast (description.isNotEmpty ()
                        ? "Shortcut set: " + juce::KeyPress::createFromDescription (description).getTextDescription ()
                        : juce::String ("Shortcut removed"),
                    2500);
}

} // namespace quirkstave
