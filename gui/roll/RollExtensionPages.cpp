/*
 * Shows, replaces and closes the roll's extension pages, such as about, review and shortcut
 * capture, and carries out what they ask for. The pages are children of the roll surface but are
 * owned by slots in the extension state, so pageSlot is the way to them. Their callbacks check
 * that the surface still exists before they use the controller. A page's own close is posted to
 * the message loop, while closeExtensionUi deletes at once. Turning an extension on goes from the
 * review page through a fingerprint check and a reload to, if asked for, opening the extension.
 */
#include "extensions/files/ExtensionFiles.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "gui/extensions/library/AboutExtensionsPanel.h"
#include "gui/extensions/library/ExtensionsLibraryPanel.h"
#include "gui/extensions/library/ReviewExtensionPanel.h"
#include "gui/extensions/library/ShortcutCapture.h"
#include "gui/extensions/panels/ExtensionPanel.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/ExtensionCalls.h"
#include "gui/roll/RollExtensionSession.h"
#include "gui/roll/RollPanelHelpers.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "settings/DesktopOpen.h"
#include "sketch/SketchDocument.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
/** The Extensions Library's calls: the roll's menus and tool windows, and the roll's own mark,
    review, shortcut capture and index refresh through the extension calls. */
class LibrarySeams final : public ExtensionLibraryCalls
{
public:
    LibrarySeams (RollMenus& m, RollToolWindows& w, ExtensionCalls& c) noexcept : menus (m), toolWindows (w), calls (c)
    {
    }

    void showMenu (const juce::PopupMenu& menu, std::function<void (int)> onResult,
                   juce::Rectangle<int> screenArea) override
    {
        menus.showMenu (menu, RollMenus::Kind::extensions, std::move (onResult), screenArea);
    }
    bool extensionStateReady () const noexcept override { return toolWindows.extState != nullptr; }
    // Dereferences the extension state without a check, so a caller must first see
    // extensionStateReady return true. The map is handed out by reference and lives only as long
    // as that state.
    const std::map<juce::String, juce::String>& extensionShortcuts () const override
    {
        return toolWindows.extState->shortcuts;
    }
    void markExtensionsChanged () override { calls.markExtensionsChanged (); }
    void startExtensionReview (int reviewIndex, bool openAfterTurnOn) override
    {
        calls.startExtensionReview (reviewIndex, openAfterTurnOn);
    }
    void captureToolShortcut (const juce::String& extensionId, const juce::String& entryId,
                              const juce::String& title) override
    {
        calls.captureToolShortcut (extensionId, entryId, title);
    }
    void refreshExtensionIndexIfDue (bool force) override { calls.refreshExtensionIndexIfDue (force); }

private:
    RollMenus& menus;
    RollToolWindows& toolWindows;
    ExtensionCalls& calls;
};
} // namespace

// The session takes ownership of a LibrarySeams built on the same menus, tool windows and calls.
// It also receives *this while construction is still under way, so its constructor may keep the
// reference but must not rely on the controller being complete.
RollExtensions::RollExtensions (RollPointerContext& context, juce::Component& rollSurface, RollExtensionParts p,
                                ExtensionCalls& c, RollViewCalls& v)
    : ctx (context), surface (rollSurface), parts (p), calls (c), viewCalls (v),
      session (std::make_unique<Session> (context, *this, p.toolWindows,
                                          std::make_unique<LibrarySeams> (p.menus, p.toolWindows, c)))
{
}

RollExtensions::~RollExtensions ()
{
    // The pages' callbacks know this controller, so they go with it rather than with the
    // extension state; the library takes its own.
    for (const auto page : {Page::about, Page::review, Page::shortcut})
        if (auto* slot = pageSlot (page); slot != nullptr && *slot != nullptr)
        {
            surface.removeChildComponent (slot->get ());
            slot->reset ();
        }
}

RollExtensionLibrary& RollExtensions::library ()
{
    return session->library;
}

// Returns the address of the owning pointer, not the page, so that a caller can test it and also
// reset it. A null result means there is no extension state; a null *slot means the state exists
// but that page is not open. Callers that may run without the state test both, in that order.
std::unique_ptr<juce::Component>* RollExtensions::pageSlot (Page page) const
{
    auto& state = parts.toolWindows.extState;
    if (state == nullptr)
        return nullptr;
    switch (page)
    {
        case Page::about:
            return &state->aboutPanel;
        case Page::review:
            return &state->reviewPanel;
        case Page::library:
            return &state->libraryPanel;
        case Page::shortcut:
            return &state->shortcutCapture;
    }
    return nullptr;
}

juce::Component* RollExtensions::getPage (Page page) const
{
    const auto* slot = pageSlot (page);
    return slot != nullptr ? slot->get () : nullptr;
}

// Takes ownership of the component and replaces a page of the same kind that is still open.
// ensureState comes first because the slot lives in the extension state and pageSlot's result is
// dereferenced here without a check.
void RollExtensions::showPage (Page page, std::unique_ptr<juce::Component> component, juce::Rectangle<int> bounds)
{
    ensureState ();
    auto& slot = *pageSlot (page);
    if (slot != nullptr)
        ctx.surface.removeChildComponent (slot.get ());
    slot = std::move (component);
    slot->setBounds (bounds);
    ctx.surface.addAndMakeVisible (*slot);
    slot->toFront (true);
}

void RollExtensions::closePage (Page page)
{
    // Pages ask for their own close from their buttons and keys: the deletion comes afterwards.
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    juce::MessageManager::callAsync (
        [this, safe, page]
        {
            // The surface may be gone by the time this runs, so it is tested before the controller
            // is used. The slot is looked up here rather than captured, because the state or the
            // page may have gone since the close was posted; a second close then finds an empty
            // slot and does nothing.
            if (safe == nullptr)
                return;
            if (auto* slot = pageSlot (page); slot != nullptr && *slot != nullptr)
            {
                safe->removeChildComponent (slot->get ());
                slot->reset ();
                safe->repaint ();
            }
        });
}

// Deletes the tool panel and the pages before it returns, unlike closePage. It must therefore not
// be called from a callback of one of those components, which would be destroyed while its own
// code is still running.
void RollExtensions::closeExtensionUi ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (parts.toolWindows.extState == nullptr)
        return;
    closeToolPanel (false);
    // Whatever else sits in the slot goes too.
    if (auto& slot = parts.toolWindows.extState->openToolPanel; slot != nullptr)
    {
        ctx.surface.removeChildComponent (slot.get ());
        slot.reset ();
    }
    const auto closePageNow = [this] (Page page)
    {
        if (auto* slot = pageSlot (page); slot != nullptr && *slot != nullptr)
        {
            ctx.surface.removeChildComponent (slot->get ());
            slot->reset ();
        }
    };
    closePageNow (Page::about);
    closePageNow (Page::review);
    library ().close ();
    closePageNow (Page::shortcut);
    ctx.surface.repaint ();
}

void RollExtensions::openAboutExtensions ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int top = ctx.view.geometry.headerHeight + 8;
    // Centres the panel but keeps its top at least 8 px below the header. With a surface 1000 wide
    // and 700 high and a 60 px header, x is (1000 - 560) / 2 = 220 and y is max (68, 130) = 130.
    // At a height of 500 the centred y would be 30, so 68 is used.
    const juce::Rectangle<int> bounds{(ctx.surface.getWidth () - 560) / 2,
                                      std::max (top, (ctx.surface.getHeight () - 440) / 2), 560, 440};
    // Inside the floating-panel area, drawn smaller where the roll is too small for it, and never
    // higher than 8 px below the header.
    const auto aboutArea = ctx.view.geometry.floatingPanelArea ().withTrimmedTop (8);
    // Opened again while it shows, the panel keeps its state and only comes back to the centre.
    if (auto* shown = getPage (Page::about))
    {
        shown->setBounds (bounds);
        fitInsideFloatingArea (*shown, aboutArea);
        shown->toFront (true);
        return;
    }
    auto page = std::make_unique<AboutExtensionsPanel> (sketchAppVersion);
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    page->onClose = [this, safe]
    {
        if (safe != nullptr)
            closePage (Page::about);
    };
    auto& shown = *page;
    showPage (Page::about, std::move (page), bounds);
    fitInsideFloatingArea (shown, aboutArea);
}

void RollExtensions::startExtensionReview (int reviewIndex, bool openAfterTurnOn)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* reg = registry ();
    if (reg == nullptr || reviewIndex < 0 || reviewIndex >= (int) reg->review.size ())
        return;
    // A copy, because the callbacks below outlive this call and the registry's review list may be
    // a different one by the time a button is pressed.
    const auto info = reg->review[(size_t) reviewIndex];
    auto page = std::make_unique<ReviewExtensionPanel> (info);
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    page->onShowFiles = [info] { openWithDesktop (info.folder); };
    page->onNotNow = [this, safe]
    {
        if (safe != nullptr)
            closePage (Page::review);
    };
    page->onCopyPrompt = [info] { juce::SystemClipboard::copyTextToClipboard (buildReviewPrompt (info)); };
    page->onTurnOn = [this, safe, info, openAfterTurnOn]
    {
        if (safe == nullptr || registry () == nullptr)
            return;
        auto& self = *this;
        // The fingerprint is computed again when the button is pressed, so that edits made to the
        // files during the review are noticed. If it differs, trustCurrent is not called at all;
        // if trustCurrent itself refuses, the same notice and reload follow.
        const bool same = computeExtensionFingerprint (juce::File (info.folder)) == info.fingerprint;
        // closePage only posts the deletion, which matters here: deleting the page at once would
        // destroy this lambda together with the captured info that the lines below still read.
        self.closePage (Page::review);
        if (! same || ! self.registry ()->trustCurrent (info))
        {
            ctx.edits.showNotice (info.name + " changed while you were reviewing it",
                                  "Its files are different now - review it again.", 6.0f);
            calls.reloadExtensions (true);
            return;
        }
        calls.reloadExtensions (true);
        calls.markExtensionsChanged ();
        ctx.edits.showToast (info.name + " is on - its tools are in File > Extensions", 3000);
        if (openAfterTurnOn)
        {
            const auto id = info.id;
            // Posted after the page's own close, so the review slot is cleared before the
            // extension opens. Only the id is carried along, since positions in the loaded list
            // can change with a reload.
            juce::MessageManager::callAsync (
                [this, safe, id]
                {
                    if (safe != nullptr)
                        openExtensionById (id);
                });
        }
    };
    const int top = ctx.view.geometry.headerHeight + 8;
    showPage (Page::review, std::move (page),
              {(ctx.surface.getWidth () - 560) / 2, std::max ((ctx.surface.getHeight () - 480) / 2, top), 560, 480});
}

// Runs the extension directly when it has a single entry and offers a menu when it has several. An
// unknown id, or an extension without entries, ends quietly with nothing opened.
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
        // Item ids start at 1 because a dismissed menu reports 0. The third entry has k = 2 and id
        // 3, and the callback turns it back with picked - 1 = 2.
        for (size_t k = 0; k < std::min<size_t> (extension.entries.size (), 99); ++k)
            menu.addItem ((int) k + 1, extension.entries[k].title + (extension.entries[k].isTool ? "..." : ""));
        juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
        parts.menus.showMenu (menu, RollMenus::Kind::extensions,
                              [this, safe, extensionId] (int picked)
                              {
                                  if (safe == nullptr || picked <= 0)
                                      return;
                                  // A reload while the menu was up may have moved the extension.
                                  auto* r = registry ();
                                  for (size_t n = 0; r != nullptr && n < r->loaded.size (); ++n)
                                      if (r->loaded[n]->id == extensionId
                                          && (int) r->loaded[n]->entries.size () >= picked)
                                          return calls.runExtensionEntry ((int) n, picked - 1);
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
    const auto& shortcuts = parts.toolWindows.extState->shortcuts;
    if (auto it = shortcuts.find (bindingKey); it != shortcuts.end ())
        current = juce::KeyPress::createFromDescription (it->second).getTextDescription ();
    auto page = std::make_unique<ShortcutCapture> (title, current);
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    page->onShortcut = [this, safe, bindingKey] (const juce::String& description)
    {
        if (safe != nullptr)
            setToolShortcut (bindingKey, description);
    };
    page->onDismiss = [this, safe]
    {
        if (safe != nullptr)
            closePage (Page::shortcut);
    };
    showPage (Page::shortcut, std::move (page), ctx.surface.getLocalBounds ());
}

void RollExtensions::setToolShortcut (const juce::String& bindingKey, const juce::String& description)
{
    if (parts.toolWindows.extState == nullptr)
        return;
    auto library = loadLibraryState ();
    auto shortcuts = childObject (library, "shortcuts");
    // A juce::var holds its object by reference, so edits made through this pointer also change
    // library, which is what gets saved below.
    auto* object = shortcuts.getDynamicObject ();
    if (description.isNotEmpty ())
    {
        // A key belongs to one tool, so other bindings with the same description are dropped
        // first. Their names are gathered before the removal, because removing properties while
        // looping over them would disturb the loop. If a/x holds F5 and b/y is now given F5, a/x
        // is removed and b/y is set.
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
    saveLibraryState (library);
    loadToolShortcuts (parts.toolWindows.extState->shortcuts);
    ctx.edits.showToast (description.isNotEmpty ()
                             ? "Shortcut set: "
                                   + juce::KeyPress::createFromDescription (description).getTextDescription ()
                             : juce::String ("Shortcut removed"),
                         2500);
}

} // namespace quirkstave
