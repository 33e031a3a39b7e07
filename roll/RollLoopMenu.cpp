/*
 * Builds the ruler's menu for loop markers and MIDI triggers and carries out the choice. The bar
 * and trigger note are worked out when the menu is built and handed to the callback, while the
 * selection is read again when the choice arrives. Menu choices that set a range go through one
 * method that sanitizes it. Loop requests from elsewhere use the same method after stricter checks
 * of their own, and a new trigger is sent to the host, the ruler and the trigger panel.
 */
#include "roll/RollLoopMenu.h"

#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"
#include "roll/TimelineLength.h"
#include "roll/paint/NoteNaming.h"

#include <cmath>

namespace quirkstave
{

// Finds the lowest note from 48 up that no cue claims, or -1 when the cue list is full or no note
// is left. A cue claims its own note even while disabled; an enabled all-octaves cue claims that
// pitch class everywhere. With such a cue on 60, note 48 is taken too and the result is 49.
int freeTriggerNote (const std::vector<TriggerCueRecord>& cues) noexcept
{
    if ((int) cues.size () >= RollLoopMenu::maxCues)
        return -1;
    for (int note = 48; note <= 127; ++note)
    {
        bool claimed = false;
        for (const auto& c : cues)
            claimed =
                claimed || c.note == note || (c.enabled && c.allOctaves && ((c.note % 12) + 12) % 12 == note % 12);
        if (! claimed)
            return note;
    }
    return -1;
}

// Turns a beat into a bar number counted from 1. In 4/4, beat 6 gives "2.50" and then "2.5", and
// beat 4 gives "2.00" and then "2". Zeros are trimmed only after a point is found, so "10" could
// not shrink to "1". A bar length of zero or less counts as 4.
juce::String barLabel (double beat, double beatsPerBar)
{
    auto text = juce::String (beat / (beatsPerBar > 0.0 ? beatsPerBar : 4.0) + 1.0, 2);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

bool RollLoopMenu::selectionActive () const noexcept
{
    const auto& s = roll.ruler.selection;
    // The small threshold treats a selection of practically no length as none.
    return s.exists && s.end - s.start > 0.000001;
}

juce::PopupMenu RollLoopMenu::buildMenu (float x, int& bar, int& note) const
{
    const double barBeats = roll.beatsPerBar ();
    // Bars count from 0 here and from 1 in the menu text: beat 9.5 in 4/4 is bar 2, shown as "bar
    // 3". Positions left of the start count as beat 0.
    bar = (int) std::floor (juce::jmax (0.0, roll.getGeometry ().xToBeat (x)) / barBeats);
    const auto& sel = roll.ruler.selection;
    const bool active = selectionActive ();
    juce::PopupMenu menu;
    if (active)
        menu.addItem (loopSelection, "Set loop markers to the selection (" + juce::String (sel.start, 1) + " - "
                                         + juce::String (sel.end, 1) + " b)");
    menu.addItem (loopBar, "Set loop markers on bar " + juce::String (bar + 1));
    menu.addItem (loopBarToEnd, "Loop from bar " + juce::String (bar + 1) + " to the end");
    menu.addSeparator ();
    const bool markers = roll.ruler.loopMarkersActive ();
    menu.addItem (toggleLoop, roll.ruler.loopDisabled () ? "Enable loop" : "Disable loop", markers);
    menu.addItem (clearLoop, "Clear loop markers", markers);
    // Stays -1 unless a trigger can be offered, and makeTriggerFromSelection refuses that value.
    note = -1;
    if (active && roll.getHost () != nullptr)
    {
        menu.addSeparator ();
        note = freeTriggerNote (roll.getHost ()->triggerCues ());
        if (note < 0)
            menu.addItem (makeTrigger, "Make MIDI trigger (all " + juce::String (maxCues) + " in use)", false);
        else
            menu.addItem (makeTrigger, "Make MIDI trigger from the selection ("
                                           + spellNoteName (roll.getNaming ().noteNaming (), note, 0) + ")");
    }
    return menu;
}

void RollLoopMenu::showLoopTriggerMenu (juce::Point<float> position)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    int bar = 0, note = -1;
    auto menu = buildMenu (position.x, bar, note);
    // The menu may outlive this object. The callback holds only a weak reference to the flag and
    // does nothing once it has gone or turned false.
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
    roll.menus.showMenu (menu, RollMenus::Kind::grid, std::move (done));
}

void RollLoopMenu::applyLoopMenuChoice (int result, int bar, int note)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const double barBeats = roll.beatsPerBar ();
    const auto& sel = roll.ruler.selection;
    switch (result)
    {
        case loopSelection:
            applyLoopRange (sel.start, sel.end);
            break;
        case loopBar:
            applyLoopRange (bar * barBeats, (bar + 1) * barBeats);
            break;
        case loopBarToEnd:
            // If the clicked bar lies past the end, the range is reversed and applyLoopRange turns
            // it into one beat: start 40 with end 16 becomes 40 to 41.
            applyLoopRange (bar * barBeats,
                            loopOrContentLengthBeats (roll.rollView.loopEndBeat, barBeats, roll.getNotes ()));
            break;
        case toggleLoop:
            roll.ruler.setLoop (roll.ruler.loopStart (), -1.0, ! roll.ruler.loopDisabled ());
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
    // Non-finite values count as 0, the start cannot be negative and the loop lasts at least one
    // beat, so 3 to 3.5 becomes 3 to 4.
    start = juce::jmax (0.0, std::isfinite (start) ? start : 0.0);
    end = juce::jmax (start + 1.0, std::isfinite (end) ? end : 0.0);
    roll.ruler.setLoop (start, end, false);
    roll.showToast ("Loop " + juce::String (start, 2) + " - " + juce::String (end, 2) + " b", 4000);
}

void RollLoopMenu::clearLoopMarkers ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    roll.ruler.clearLoop ();
    roll.showToast ("Loop markers cleared", 4000);
}

bool RollLoopMenu::applyLoopRequest (bool hasOnOff, bool on, double start, double end)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A plug-in plays along with its DAW, whose own loop then decides what repeats.
    if (RollTransportHost* host = roll.getHost (); host != nullptr && host->isPlugin () && host->isHostPlaying ())
        return false;
    if (! std::isfinite (start) || ! std::isfinite (end))
        return false;
    auto& ruler = roll.ruler;
    const double pinnedEnd = roll.rollView.loopEndBeat;
    const double songEnd = songLengthBeats (roll.beatsPerBar (), roll.getNotes ());
    // A negative start together with an end of zero or less means that no range was asked for,
    // only on or off. If just one of them is absent, it is filled in from the current loop or the
    // song's length.
    if (! (start < 0.0 && end <= 0.0))
    {
        if (start < 0.0)
            start = ruler.loopStart ();
        if (end <= 0.0)
            end = pinnedEnd > 0.0 ? pinnedEnd : songEnd;
        // Too short a range is refused here, where applyLoopRange would stretch it. The tiny
        // margin lets a one-beat loop through despite rounding.
        if (end <= start + 1.0 - 1.0e-9)
            return false;
        applyLoopRange (start, end);
    }
    // This must follow the range, since applyLoopRange enables the loop: a request with a range
    // and "off" sets the markers and then disables them.
    if (hasOnOff)
    {
        if (on && ! ruler.loopMarkersActive ())
            applyLoopRange (ruler.loopStart (), songEnd);
        // Equal values mean the state is the opposite of the one wanted, so the loop is switched
        // only when needed.
        if (on == ruler.loopDisabled ())
            ruler.setLoop (ruler.loopStart (), -1.0, ! on);
    }
    roll.repaint ();
    return true;
}

bool RollLoopMenu::makeTriggerFromSelection (int note)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* host = roll.getHost ();
    if (host == nullptr || note < 0 || note > 127 || ! selectionActive ())
        return false;
    // Works on a copy of the host's cues, which is extended and then given back whole.
    auto cues = host->triggerCues ();
    if ((int) cues.size () >= maxCues)
        return false;
    const auto& sel = roll.ruler.selection;
    TriggerCueRecord cue;
    cue.note = note;
    cue.beat = sel.start;
    cue.endBeat = sel.end;
    cue.allOctaves = cue.anyKey = false;
    cue.enabled = true;
    // Colours repeat after eight: the tenth cue finds nine in the list, gets colour 1 and is named
    // "Trigger 10".
    cue.colorIndex = (int) cues.size () % 8;
    cue.loopDur = sel.end - sel.start;
    cue.loopBack = -1.0;
    cue.sync = 0;
    cue.name = "Trigger " + juce::String ((int) cues.size () + 1);
    cues.push_back (cue);
    // Read before the mode changes below, since the notice depends on whether playback was already
    // in trigger mode.
    const bool wasTrigger = host->playbackMode () == PlaybackMode::trigger;
    host->setTriggersEnabled (true);
    host->setTriggerCues (cues);
    // A listener, if set, takes over the mode change; the host is set directly only without one.
    if (roll.onPlaybackModeChosen)
        roll.onPlaybackModeChosen ((int) PlaybackMode::trigger);
    else
        host->setPlaybackMode (PlaybackMode::trigger);
    roll.ruler.cues = cues;
    roll.triggerPanel.cueAddedElsewhere ();
    const auto name = spellNoteName (roll.getNaming ().noteNaming (), note, 0);
    const double bar = roll.beatsPerBar ();
    roll.showNotice ("Trigger on " + name + ": bars " + barLabel (sel.start, bar) + " - " + barLabel (sel.end, bar),
                     wasTrigger ? "Play " + name + " to start it."
                                : juce::String ("Playback switched to TRIGGER - click AUTO to go back."),
                     4.0f);
    roll.repaint ();
    return true;
}

} // namespace quirkstave
