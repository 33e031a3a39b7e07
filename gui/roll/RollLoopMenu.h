#pragma once

#include "sketch/SketchDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

class RollMenus;
class RollTriggerPanel;
class RulerClicks;
struct RollPointerContext;

/** The first key from 48 up that no cue claims (a cue claims its own key; an enabled cue set to
    all octaves claims its pitch class); -1 when 16 cues exist or no key is free. Any thread. */
int freeTriggerNote (const std::vector<TriggerCueRecord>& cues) noexcept;
/** beat / bar + 1 with two decimals, trailing zeros and point dropped: "2", "2.5". Any thread. */
juce::String barLabel (double beat, double beatsPerBar);

/** The ruler's right-click menu of loop and trigger actions, and the operations behind it: the
    loop from the selection, a bar or a bar to the end, on and off, cleared, and a MIDI trigger cue
    made from the time selection. Message thread. */
class RollLoopMenu
{
public:
    RollLoopMenu (const RollPointerContext& c, RollMenus& m, RulerClicks& r, RollTriggerPanel& t) noexcept
        : ctx (c), menus (m), ruler (r), triggerPanel (t)
    {
    }
    ~RollLoopMenu () { *alive = false; }

    static constexpr int maxCues = 16;
    enum ItemId
    {
        loopSelection = 1,
        loopBar,
        loopBarToEnd,
        toggleLoop,
        clearLoop,
        makeTrigger
    };
    /** The menu for a right click at x, and the bar and the free key it acts on. */
    juce::PopupMenu buildMenu (float x, int& bar, int& note) const;
    void showLoopTriggerMenu (juce::Point<float> position);
    void applyLoopMenuChoice (int result, int bar, int note);

    /** Start at least 0, end at least a beat after it, pinned, loop on; with its toast. */
    void applyLoopRange (double start, double end);
    void clearLoopMarkers ();
    /** A script's loop request: a start below 0 keeps the loop's start, an end of 0 or less the
        pinned end (the song's length when none is pinned); both so leave the range alone. A range
        under a beat is refused, as is any change in a plug-in while its DAW plays. hasOnOff
        also turns the loop on (pinning it to the song's length when it has no end yet) or off. */
    bool applyLoopRequest (bool hasOnOff, bool on, double start, double end);
    /** A cue over the time selection on that key; false (nothing changed) without a host, a
        selection, or room. */
    bool makeTriggerFromSelection (int note);

    /** Replaces the asynchronous menu in tests: given the menu and what to do with its result. */
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> menuLauncher;

private:
    const RollPointerContext& ctx;
    RollMenus& menus;
    RulerClicks& ruler;
    RollTriggerPanel& triggerPanel;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    bool selectionActive () const noexcept;

    JUCE_DECLARE_NON_COPYABLE (RollLoopMenu)
};

} // namespace quirkstave
