/*
 * Turns a right click on the ruler into a loop change or a trigger cue, and serves the same loop
 * changes to scripts. buildMenu works out the bar and the free key under the click, and
 * showLoopTriggerMenu hands both to the menu's callback, so the choice acts on what the labels
 * said; the time selection is read again when the choice arrives. Ranges from the menu and from
 * scripts go through applyLoopRange, which forces them into a valid shape before the ruler takes
 * them. A trigger cue goes to the host first, then to the ruler's copy of the cue list.
 */
#include "gui/roll/RollLoopMenu.h"

#include "gui/paint/NoteNaming.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/RollTriggerPanel.h"
#include "gui/roll/TimelineLength.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RulerClicks.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"

#include <cmath>

namespace quirkstave
{

int freeTriggerNote (const std::vector<TriggerCueRecord>& cues) noexcept
{
    // Tested before the search, so a full list gives -1 even when keys are still free.
    if ((int) cues.size () >= RollLoopMenu::maxCues)
        return -1;
    for (int note = 48; note <= 127; ++note)
    {
        bool claimed = false;
        // A disabled cue still claims its own key, but not its octaves. An enabled all-octaves cue
        // on 60 claims 48, 60, 72 and so on, so the search then gives 49. Adding 12 before the
        // second modulo keeps the pitch class within 0 to 11 for a negative note: -1 gives 11.
        for (const auto& c : cues)
            claimed =
                claimed || c.note == note || (c.enabled && c.allOctaves && ((c.note % 12) + 12) % 12 == note % 12);
        if (! claimed)
            return note;
    }
    return -1;
}

juce::String barLabel (double beat, double beatsPerBar)
{
    // A bar length of zero or less counts as 4 beats. Beat 6 in 4-beat bars is 6 / 4 + 1, "2.50",
    // shown as "2.5".
    auto text = juce::String (beat / (beatsPerBar > 0.0 ? beatsPerBar : 4.0) + 1.0, 2);
    // The zeros go first and stop at the point, so "10.00" becomes "10." and then "10", its own
    // zero kept.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

bool RollLoopMenu::selectionActive () const noexcept
{
    // A selection that exists but has practically no length counts as none.
    const auto& s = ruler.selection;
    return s.exists && s.end - s.start > 0.000001;
}

juce::PopupMenu RollLoopMenu::buildMenu (float x, int& bar, int& note) const
{
    const double barBeats = ctx.calls.beatsPerBar ();
    // Positions left of beat 0 count as bar 0. The bar is counted from 0 and the labels add 1:
    // beat 9 in 4-beat bars gives 2, shown as bar 3.
    bar = (int) std::floor (juce::jmax (0.0, ctx.view.geometry.xToBeat (x)) / barBeats);
    const auto& sel = ruler.selection;
    const bool active = selectionActive ();
    juce::PopupMenu menu;
    if (active)
        menu.addItem (loopSelection, "Set loop markers to the selection (" + juce::String (sel.start, 1) + " - "
                                         + juce::String (sel.end, 1) + " b)");
    menu.addItem (loopBar, "Set loop markers on bar " + juce::String (bar + 1));
    menu.addItem (loopBarToEnd, "Loop from bar " + juce::String (bar + 1) + " to the end");
    menu.addSeparator ();
    const bool markers = ruler.loopMarkersActive ();
    menu.addItem (toggleLoop, ruler.loopDisabled () ? "Enable loop" : "Disable loop", markers);
    menu.addItem (clearLoop, "Clear loop markers", markers);
    // Stays -1 without a selection or a host, and makeTriggerFromSelection refuses that value.
    note = -1;
    if (active && ctx.host () != nullptr)
    {
        menu.addSeparator ();
        note = freeTriggerNote (ctx.host ()->triggerCues ());
        if (note < 0)
            menu.addItem (makeTrigger, "Make MIDI trigger (all " + juce::String (maxCues) + " in use)", false);
        else
            menu.addItem (makeTrigger, "Make MIDI trigger from the selection ("
                                           + spellNoteName (ctx.view.naming.noteNaming (), note, 0) + ")");
    }
    return menu;
}

void RollLoopMenu::showLoopTriggerMenu (juce::Point<float> position)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    int bar = 0, note = -1;
    auto menu = buildMenu (position.x, bar, note);
    // The menu may answer after this object is gone. The destructor clears the flag and releases
    // it, so the callback then returns without touching `this`.
    std::weak_ptr<bool> living = alive;
    auto done = [this, living, bar, note] (int result)
    {
        if (const auto a = living.lock (); a != nullptr && *a)
            applyLoopMenuChoice (result, bar, note);
    };
    if (menuLauncher)
    {
        menuLauncher (menu, std::move (done));
        return;
    }
    // The roll's one way of showing a menu, which a test without windows replaces.
    menus.showMenu (menu, RollMenus::Kind::grid, std::move (done));
}

void RollLoopMenu::applyLoopMenuChoice (int result, int bar, int note)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const double barBeats = ctx.calls.beatsPerBar ();
    const auto& sel = ruler.selection;
    switch (result)
    {
        case loopSelection:
            applyLoopRange (sel.start, sel.end);
            break;
        case loopBar:
            // Bar 2 in 4-beat bars runs from beat 8 to beat 12.
            applyLoopRange (bar * barBeats, (bar + 1) * barBeats);
            break;
        case loopBarToEnd:
            // When the loop or content ends before the clicked bar, applyLoopRange moves the end
            // to one beat after the bar's start.
            applyLoopRange (bar * barBeats, loopOrContentLengthBeats (ctx.view.loopEndBeat, barBeats, ctx.view.notes));
            break;
        case toggleLoop:
            // The last argument is the disabled flag, so the opposite of the present state flips
            // it.
            ruler.setLoop (ruler.loopStart (), -1.0, ! ruler.loopDisabled ());
            break;
        case clearLoop:
            clearLoopMarkers ();
            break;
        case makeTrigger:
            makeTriggerFromSelection (note);
            break;
        default:
            break;
    }
}

void RollLoopMenu::applyLoopRange (double start, double end)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The start is settled first because the end's lower limit is built on it. Values that are not
    // finite become 0: (3, 3.5) gives 3 to 4, and (-2, infinity) gives 0 to 1.
    start = juce::jmax (0.0, std::isfinite (start) ? start : 0.0);
    end = juce::jmax (start + 1.0, std::isfinite (end) ? end : 0.0);
    ruler.setLoop (start, end, false);
    ctx.edits.showToast ("Loop " + juce::String (start, 2) + " - " + juce::String (end, 2) + " b", 4000);
}

void RollLoopMenu::clearLoopMarkers ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    ruler.clearLoop ();
    ctx.edits.showToast ("Loop markers cleared", 4000);
}

bool RollLoopMenu::applyLoopRequest (bool hasOnOff, bool on, double start, double end)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A plug-in plays along with its DAW, whose transport then decides what repeats.
    if (RollTransportHost* host = ctx.host (); host != nullptr && host->isPlugin () && host->isHostPlaying ())
        return false;
    // NaN fails each comparison below, so it would get as far as applyLoopRange and come out as a
    // loop nobody asked for.
    if (! std::isfinite (start) || ! std::isfinite (end))
        return false;
    const double pinnedEnd = ctx.view.loopEndBeat;
    const double songEnd = songLengthBeats (ctx.calls.beatsPerBar (), ctx.view.notes);
    if (! (start < 0.0 && end <= 0.0))
    {
        if (start < 0.0)
            start = ruler.loopStart ();
        if (end <= 0.0)
            end = pinnedEnd > 0.0 ? pinnedEnd : songEnd;
        // A short range is refused here, where applyLoopRange would stretch it: 4 to 4.5 changes
        // nothing, not even on or off. The small tolerance lets a range of one beat through
        // despite rounding.
        if (end <= start + 1.0 - 1.0e-9)
            return false;
        applyLoopRange (start, end);
    }
    if (hasOnOff)
    {
        // applyLoopRange also turns the loop on, so the comparison below reads the state after it.
        if (on && ! ruler.loopMarkersActive ())
            applyLoopRange (ruler.loopStart (), songEnd);
        // Equal values mean that the present state is the opposite of the request; otherwise there
        // is nothing to switch.
        if (on == ruler.loopDisabled ())
            ruler.setLoop (ruler.loopStart (), -1.0, ! on);
    }
    ctx.surface.repaint ();
    return true;
}

bool RollLoopMenu::makeTriggerFromSelection (int note)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* host = ctx.host ();
    if (host == nullptr || note < 0 || note > 127 || ! selectionActive ())
        return false;
    auto cues = host->triggerCues ();
    // Counted again, since the list may have grown while the menu was open.
    if ((int) cues.size () >= maxCues)
        return false;
    const auto& sel = ruler.selection;
    TriggerCueRecord cue;
    cue.note = note;
    cue.beat = sel.start;
    cue.endBeat = sel.end;
    cue.allOctaves = cue.anyKey = false;
    cue.enabled = true;
    // The index cycles through 0 to 7, so the ninth cue gets 0 again.
    cue.colorIndex = (int) cues.size () % 8;
    cue.loopDur = sel.end - sel.start;
    cue.loopBack = -1.0;
    cue.sync = 0;
    cue.name = "Trigger " + juce::String ((int) cues.size () + 1);
    cues.push_back (cue);
    // Read before the mode changes below, because the notice's wording depends on the mode the
    // user came from.
    const bool wasTrigger = host->playbackMode () == PlaybackMode::trigger;
    host->setTriggersEnabled (true);
    host->setTriggerCues (cues);
    // With a window callback installed the mode change is left to it; the host is set directly
    // only when there is none.
    if (ctx.calls.windowCallbacks ().onPlaybackModeChosen)
        ctx.calls.windowCallbacks ().onPlaybackModeChosen ((int) PlaybackMode::trigger);
    else
        host->setPlaybackMode (PlaybackMode::trigger);
    ruler.cues = cues;
    triggerPanel.cueAddedElsewhere ();
    const auto name = spellNoteName (ctx.view.naming.noteNaming (), note, 0);
    const double bar = ctx.calls.beatsPerBar ();
    // A selection from beat 4 to 10 in 4-beat bars reads "bars 2 - 3.5".
    ctx.edits.showNotice ("Trigger on " + name + ": bars " + barLabel (sel.start, bar) + " - "
                              + barLabel (sel.end, bar),
                          wasTrigger ? "Play " + name + " to start it."
                                     : juce::String ("Playback switched to TRIGGER - click AUTO to go back."),
                          4.0f);
    ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
