/*
 * Runs the MIDI trigger window, docked on the roll's surface or inside a separate popout. Opening
 * copies cues, routes and switches from the host into the window; a change, and closing, write
 * them back and choose the playback mode. The panel owns the window throughout and the popout only
 * borrows it, so the popout must let go of it before either is deleted. A small link object
 * answers the window's questions from the host and the view.
 */
#include "gui/roll/RollTriggerPanel.h"

#include "gui/kit/UiFonts.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RulerClicks.h"
#include "gui/tools/triggers/MidiTriggerDialog.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"

#include <limits>

namespace quirkstave
{

namespace
{
// The roll's host and view as the window's processor.
struct RollTriggerLink final : TriggerDialogProcessor
{
    explicit RollTriggerLink (const RollPointerContext& c) noexcept : ctx (c) {}
    std::pair<int, int> timeSignature () const override
    {
        const auto& settings = ctx.calls.viewSettings ();
        return {settings.timeSigNumerator, settings.timeSigDenominator};
    }
    double loopStartBar () const override { return ctx.calls.viewSettings ().firstBarNumber; }
    KeySpelling keySpelling () const override { return ctx.view.naming.noteNaming (); }
    // The host may be absent, so each host query has a fallback: -1 for no learn slot or live
    // input, 1 for the poly mode, an empty list or false for the rest. Setters then do nothing.
    int triggerLearnSlot () const override { return host () != nullptr ? host ()->triggerLearnCue () : -1; }
    void setTriggerLearnSlot (int cue) override
    {
        if (host () != nullptr)
            host ()->setTriggerLearnCue (cue);
    }
    std::vector<TriggerCueRecord> triggerCues () const override
    {
        return host () != nullptr ? host ()->triggerCues () : std::vector<TriggerCueRecord>{};
    }
    int triggerPolyMode () const override { return host () != nullptr ? host ()->triggerPolyMode () : 1; }
    void setTriggerPolyMode (int mode) override
    {
        if (host () != nullptr)
            host ()->setTriggerPolyMode (mode);
    }
    bool isCuePlaying (int cue) const override { return host () != nullptr && host ()->isTriggerCuePlaying (cue); }
    // Copies the whole note list on each call, so the window can keep the result while the roll's
    // notes change.
    std::vector<NoteData> notesCopy () const override { return ctx.view.notes; }
    bool modMatrixExpanded () const override { return host () != nullptr && host ()->modMatrixExpanded (); }
    void setModMatrixExpanded (bool open) override
    {
        if (host () != nullptr)
            host ()->setModMatrixExpanded (open);
    }
    bool modSourceLearnArmed () const override { return host () != nullptr && host ()->isModSourceLearnArmed (); }
    void setModSourceLearnArmed (bool armed) override
    {
        if (host () != nullptr)
            host ()->setModSourceLearnArmed (armed);
    }
    bool takeLearnedModSource (int& source, int& cc) override
    {
        return host () != nullptr && host ()->takeLearnedModSource (source, cc);
    }
    int liveModInput (int source, int cc) const override
    {
        return host () != nullptr ? host ()->liveModInput (source, cc) : -1;
    }
    // Asked afresh on each use and not stored, so the link follows the context when its host
    // changes.
    RollTriggerHost* host () const { return ctx.host (); }

    const RollPointerContext& ctx;
};

// Deletes a component on the message loop: the request may come from the component's own callback.
template <typename C>
void deleteLater (std::unique_ptr<C> c)
{
    if (c == nullptr)
        return;
    // Ownership passes to a raw pointer because the message queue takes a copyable function, which
    // a lambda holding a unique_ptr is not.
    auto* raw = c.release ();
    juce::MessageManager::callAsync ([raw] { delete raw; });
}
} // namespace

// The link is made once and lent to each window the panel opens.
RollTriggerPanel::RollTriggerPanel (const RollPointerContext& c, RulerClicks& r)
    : ctx (c), ruler (r), link (std::make_unique<RollTriggerLink> (c))
{
}

// Only detaches the components, popout first, so neither parent keeps a pointer to the window;
// unlike closeTriggerWindow it writes nothing to the host.
RollTriggerPanel::~RollTriggerPanel ()
{
    if (triggerPopoutWindow != nullptr)
        triggerPopoutWindow->clearContentComponent ();
    if (triggerWindow != nullptr)
        ctx.surface.removeChildComponent (triggerWindow.get ());
}

void RollTriggerPanel::showTriggerList ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A second call while the window is open closes it, so one command serves as a toggle.
    if (triggerWindow != nullptr)
        return closeTriggerWindow ();
    triggerWindow = std::make_unique<MidiTriggerDialog> ();
    auto& w = *triggerWindow;
    if (RollTriggerHost* host = ctx.host ())
    {
        w.cues = host->triggerCues ();
        w.routes = host->triggerRouteRecords ();
        w.state.triggerEnabled = host->triggersEnabled ();
        w.state.loopWhileHeld = host->triggerLoopWhileHeld ();
        w.state.tieAtLoop = host->triggerTieAtLoop ();
        // Beats before the first bar shown: with 4 beats a bar and first bar number 3 this is 4 *
        // (3 - 1) = 8, and with number 1 it is 0.
        w.barOffsetBeats = ctx.calls.beatsPerBar () * (ctx.calls.viewSettings ().firstBarNumber - 1.0);
        w.processor = link.get ();
    }
    // The window starts with at least one cue. This one exists only in the window until a change
    // or the close writes it to the host.
    if (w.cues.empty ())
        w.cues.push_back (triggersetup::firstCue ());
    w.rangeProvider = [this] { return triggerRangeForSelection (); };
    w.onClose = [this] { closeTriggerWindow (); };
    w.onPopOut = [this] { toggleTriggerPopout (); };
    w.onChange = [this] { commitTriggerWindow (); };
    ctx.surface.addAndMakeVisible (w);
    // The size must be settled before placing, since placeDocked centres by the window's height.
    w.updateSize ();
    placeDocked ();
    w.toFront (true);
    ctx.surface.repaint ();
}

// Keeps the window 52 pixels from the right edge and centred vertically. At scale 1 on a 1200 by
// 800 surface, a window 300 high gets width 492, x 656 and y 250. The caller must make sure the
// window exists.
void RollTriggerPanel::placeDocked ()
{
    auto& w = *triggerWindow;
    const int width = (int) (492.0f * currentUiScale ());
    w.setBounds (ctx.surface.getWidth () - width - 52, (ctx.surface.getHeight () - w.getHeight ()) / 2, width,
                 w.getHeight ());
}

void RollTriggerPanel::commitTriggerWindow ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* host = ctx.host ();
    if (host == nullptr || triggerWindow == nullptr)
        return;
    const auto& w = *triggerWindow;
    host->setTriggersEnabled (w.state.triggerEnabled);
    host->setTriggerLoopWhileHeld (w.state.loopWhileHeld);
    host->setTriggerTieAtLoop (w.state.tieAtLoop);
    host->setTriggerLearnCue (w.state.learnSlot);
    // Routes go in before the cues, because setting the cues publishes both; the other way round
    // would publish the old routes.
    host->setTriggerRouteRecords (w.routes);
    host->setTriggerCues (w.cues); // publishes the cues and the routes
    // Learning needs trigger mode even with triggers switched off: learn slot 0 gives trigger
    // mode, slot -1 with triggers off gives pattern mode.
    const auto mode =
        (w.state.triggerEnabled || w.state.learnSlot >= 0) ? PlaybackMode::trigger : PlaybackMode::pattern;
    // A set callback takes the choice over and the host is not told here; only without one is the
    // mode set directly.
    if (ctx.calls.windowCallbacks ().onPlaybackModeChosen)
        ctx.calls.windowCallbacks ().onPlaybackModeChosen ((int) mode);
    else
        host->setPlaybackMode (mode);
    ruler.cues = w.cues;
    ctx.surface.repaint ();
}

void RollTriggerPanel::closeTriggerWindow ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (triggerWindow == nullptr)
        return;
    if (triggerPopoutWindow != nullptr)
    {
        // The popout drops its content before both are queued for deletion, so it holds no pointer
        // to the window whichever goes first.
        triggerPopoutWindow->clearContentComponent ();
        triggerPopoutWindow->setVisible (false);
        deleteLater (std::move (triggerPopoutWindow));
    }
    auto& w = *triggerWindow;
    if (auto* host = ctx.host ())
    {
        host->setTriggersEnabled (w.state.triggerEnabled);
        host->setTriggerLoopWhileHeld (w.state.loopWhileHeld);
        host->setTriggerTieAtLoop (w.state.tieAtLoop);
        // Closing ends a cue learn as well, which is why the mode below depends on the trigger
        // switch alone.
        host->setTriggerLearnCue (-1);
        host->dropPendingTriggerLearn ();
        // A source learn dies with its window: the next window must not find a source it never asked for.
        host->setModSourceLearnArmed (false);
        host->setTriggerRouteRecords (w.routes);
        host->setTriggerCues (w.cues);
        const auto mode = w.state.triggerEnabled ? PlaybackMode::trigger : PlaybackMode::pattern;
        if (ctx.calls.windowCallbacks ().onPlaybackModeChosen)
            ctx.calls.windowCallbacks ().onPlaybackModeChosen ((int) mode);
        else
            host->setPlaybackMode (mode);
        ruler.cues = w.cues;
    }
    // The callbacks stay (one of them may be running): a window out of every parent and without
    // a processor calls none of them before it goes.
    w.processor = nullptr;
    ctx.surface.removeChildComponent (&w);
    // The move leaves triggerWindow null at once, so a repeated close returns early and a new
    // window can open, while the old object lives on until the message loop deletes it.
    deleteLater (std::move (triggerWindow));
    ctx.surface.repaint ();
}

void RollTriggerPanel::toggleTriggerPopout ()
{
    // The popout pointer itself tells the state: set means popped out, null means docked.
    if (triggerPopoutWindow != nullptr)
        dockTriggerWindow ();
    else
        popOutTriggerWindow ();
}

void RollTriggerPanel::popOutTriggerWindow ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (triggerWindow == nullptr || triggerPopoutWindow != nullptr)
        return;
    auto& w = *triggerWindow;
    ctx.surface.removeChildComponent (&w);
    w.isPoppedOut = true;
    auto window = std::make_unique<TriggerPopoutWindow> ();
    window->onCloseButton = [this] { dockTriggerWindow (); };
    window->setUsingNativeTitleBar (true);
    window->setResizable (false, false);
    window->setAlwaysOnTop (AppSettings::instance ().detachedSynthOnTop);
    window->setWantsKeyboardFocus (false);
    // The content is not owned, as triggerWindow keeps it. The true makes the popout take the
    // content's size, which the centring on the next line then uses.
    window->setContentNonOwned (&w, true);
    window->centreWithSize (window->getWidth (), window->getHeight ());
    triggerPopoutWindow = std::move (window);
    triggerPopoutWindow->setVisible (true);
    triggerPopoutWindow->toFront (true);
    // Comes after the popout is visible, since a component has to be showing to take keyboard
    // focus.
    w.grabKeyboardFocus ();
    ctx.surface.repaint ();
}

void RollTriggerPanel::dockTriggerWindow ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (triggerPopoutWindow == nullptr)
        return;
    // The window is released here before it gets the surface as its parent again.
    triggerPopoutWindow->clearContentComponent ();
    triggerPopoutWindow->setVisible (false);
    if (triggerWindow != nullptr)
    {
        triggerWindow->isPoppedOut = false;
        ctx.surface.addAndMakeVisible (*triggerWindow);
        placeDocked ();
        triggerWindow->toFront (true);
    }
    deleteLater (std::move (triggerPopoutWindow));
    ctx.surface.repaint ();
}

// Takes the ruler selection first, else the span of the selected notes, else {-1, -1} for no
// range. Notes at 2 with length 1 and at 4 with length 2 give {2, 6}.
std::pair<double, double> RollTriggerPanel::triggerRangeForSelection () const
{
    const auto& sel = ruler.selection;
    if (sel.exists && sel.start < sel.end)
        return {sel.start, sel.end};
    const auto& ids = ctx.view.selectedNoteIds;
    if (! ids.empty () && ctx.host () != nullptr)
    {
        double lo = std::numeric_limits<double>::max (), hi = -std::numeric_limits<double>::max ();
        for (const auto& n : ctx.view.notes)
            if (ids.count (n.id) > 0)
            {
                lo = juce::jmin (lo, n.start);
                hi = juce::jmax (hi, n.start + n.len);
            }
        // If no note matched the ids, lo is still the largest double and fails the first test;
        // notes that span no length fail the second.
        if (lo < 1e9 && hi > lo)
            return {lo, hi};
    }
    return {-1.0, -1.0};
}

void RollTriggerPanel::cueAddedElsewhere ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    RollTriggerHost* host = ctx.host ();
    if (triggerWindow == nullptr || host == nullptr)
        return;
    auto& w = *triggerWindow;
    // The host's list replaces the window's own cues, and the last one is selected: with 3 cues
    // that is row 2. The trigger switch is set in the window only and reaches the host at the next
    // commit or close.
    w.cues = host->triggerCues ();
    w.state.triggerEnabled = true;
    w.state.selectedRow = (int) w.cues.size () - 1;
    w.updateSize ();
    // A popped-out window is left where it is, because placeDocked works in the surface's
    // coordinates.
    if (triggerPopoutWindow == nullptr)
        placeDocked ();
    w.repaint ();
}

} // namespace quirkstave
