#include "gui/editor/EditorTick.h"
#include "gui/editor/EditorVideo.h"
#include "gui/editor/EditorWindowFit.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/ThreadContract.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

int EditorTick::patternToShowAfterLoad () const
{
    const auto& arrangement = window.getProcessor ().getParts ().getArrangement ();
    // The loaded sketch's own pattern, else the live one, else the first, else pattern 1.
    if (const int bound = window.getProcessor ().getBoundPattern (); arrangement.findPattern (bound) != nullptr)
        return bound;
    if (const auto* live = arrangement.findLivePattern ())
        return live->id;
    if (! arrangement.getPatterns ().empty ())
        return arrangement.getPatterns ().front ()->id;
    return 1;
}

bool EditorTick::followViewState ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& roll = w.getPianoRoll ();
    bool moved = false;
    if (const auto loads = p.getParts ().getEditorHandOver ().sketchStateLoads.load (); loads != viewStateLoadsSeen)
    {
        viewStateLoadsSeen = loads;
        const int id = patternToShowAfterLoad ();
        if (p.getParts ().getArrangement ().findPattern (id) != nullptr)
            w.openPatternInRoll (id, w.patternOffsetInSong (id));
        else if (&roll.getSequence () != &p.getParts ().getMainSequence ())
        {
            // Nothing to show: the roll leaves whatever the purge below may destroy.
            roll.setSequence (p.getParts ().getMainSequence (), 0.0);
            roll.syncFromModel ();
        }
        p.getParts ().getArrangement ().purgeRetiredPatterns ();
        roll.syncFromModel ();
        w.restoreViewStateGroupA ();
        w.restoreViewStateGroupB ();
        // The sketch may play through another instrument than the one the window showed.
        w.showPlayingInstrument ();
        lastTimeSnapping = roll.timeSnapping;
        lastPitchSnapping = roll.pitchSnapping;
        pushedLoopRange = {-1.0, -1.0};
        // The loaded section mark stands until the user changes the ruler's selection.
        const auto& selection = roll.ruler.selection;
        seenTimeSelection = {selection.exists, selection.start, selection.end};
        pollVideoWindow (w);
        roll.repaint ();
        // The restore may have laid the window out again: full screen is applied once more.
        if (w.isFullscreen ())
            w.postFullscreenRefit ();
        moved = true;
    }
    pushViewState ();
    return moved;
}

void EditorTick::pushViewState ()
{
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& roll = w.getPianoRoll ();
    const auto& l = w.loop;

    // The loop's end follows the notes while it is not set by hand.
    const auto facts = w.getTransport ().facts ();
    const std::pair<double, double> range (l.markerGhosted ? 0.0 : l.wrapStart, loops::timelineLengthBeats (l, facts));
    if (range != pushedLoopRange || facts.hostLoopInCharge != shownHostLoopInCharge)
    {
        pushedLoopRange = range;
        shownHostLoopInCharge = facts.hostLoopInCharge;
        p.setLoopRange (range.first, range.second);
        // The ruler's loop and the Loop button's tooltip show the range that now plays.
        w.getTransport ().showLoop ();
    }
    // An open LFO window previews against the note as edited outside its span.
    roll.refreshLfoDialogFromNote ();
    // A range made on the ruler is the section the Loop button offers, unless a section already
    // plays; one loaded with the sketch stays until the ruler's selection changes.
    const auto& selection = roll.ruler.selection;
    const std::tuple<bool, double, double> seen (selection.exists, selection.start, selection.end);
    if (seen != seenTimeSelection)
    {
        seenTimeSelection = seen;
        if (! w.loop.sectionOn)
        {
            const bool marked = selection.exists && selection.end > selection.start;
            w.loop.sectionStart = marked ? selection.start : 0.0;
            w.loop.sectionEnd = marked ? selection.end : 0.0;
            w.getTransport ().showLoop ();
        }
    }

    // While a range is being dragged on the ruler the section waits: what plays changes once, at
    // the release, not at every step of the drag.
    const bool sectionOn = l.sectionOn && l.sectionEnd - l.sectionStart >= minSectionBeats;
    const std::tuple<bool, double, double> section (sectionOn, sectionOn ? l.sectionStart : pushedSectionStart,
                                                    sectionOn ? l.sectionEnd : pushedSectionEnd);
    if (! roll.ruler.rangeDragActive
        && section != std::tuple<bool, double, double> (pushedSectionOn, pushedSectionStart, pushedSectionEnd))
    {
        std::tie (pushedSectionOn, pushedSectionStart, pushedSectionEnd) = section;
        p.setLoopSection (pushedSectionOn, pushedSectionStart, pushedSectionEnd);
    }

    if (roll.timeSnapping != lastTimeSnapping || roll.pitchSnapping != lastPitchSnapping)
    {
        lastTimeSnapping = roll.timeSnapping;
        lastPitchSnapping = roll.pitchSnapping;
        auto& settings = AppSettings::instance ();
        settings.timeSnapping = lastTimeSnapping;
        settings.pitchSnapping = lastPitchSnapping;
        settings.save ();
    }

    // A load between the check above and here wins: its view is taken on the next tick.
    w.saveViewState (viewStateLoadsSeen);
}

} // namespace quirkstave
