/*
 * Works out where playback wraps, changes that on a Loop click and tells the processor, the ruler
 * and the Loop button. The functions in loops decide from two plain records: Loop, the window's
 * own settings, and Facts, a snapshot of notes, meter and playback. A click runs clickLoopButton
 * on the window's loop, then publishLoop sends the range to the processor and showLoop updates the
 * display. resetLoopState changes the record but sends nothing itself.
 */
#include "gui/editor/EditorTransport.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/TimelineLength.h"
#include "model/Arrangement.h"
#include "model/ThreadContract.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/SketchDocumentState.h"
#include "processor/TransportAndPreview.h"

#include <cmath>

namespace quirkstave
{
namespace loops
{
namespace
{
// Rounds up to full bars: 17 beats in bars of 4 give 20. The 1e-9 absorbs rounding noise, so an
// end a hair past 16 does not gain an empty bar.
double wholeBars (double beats, double bar) noexcept
{
    return std::ceil (beats / bar - 1e-9) * bar;
}
juce::String oneDecimal (double v)
{
    return juce::String (v, 1);
}
bool sectionMarked (const Loop& l) noexcept
{
    return l.sectionEnd > l.sectionStart + tolerance;
}
} // namespace

// The first rule that fits wins, so an end set by hand holds even while recording.
double timelineLengthBeats (const Loop& l, const Facts& f) noexcept
{
    if (l.markerGhosted)
        return unboundedBeats;
    if (l.endManual && l.endBeat > 0.0)
        return l.endBeat;
    // Held so that the loop does not grow under the take: with 16 held, a note recorded up to beat
    // 18 leaves the end at 16, not 20.
    if (f.playingWhileRecording && f.playStartLength > 0.0)
        return f.playStartLength;
    const double bar = f.beatsPerBar > 0.0 ? f.beatsPerBar : 4.0;
    if (! f.hasNotes)
        return 4.0 * bar;
    return wholeBars (juce::jlimit (0.0, unboundedBeats, f.contentEnd), bar);
}

// Looks at the content alone, past any end set by hand or held for a recording, and gives at least
// one bar.
double songLengthBeats (const Facts& f) noexcept
{
    const double bar = f.beatsPerBar > 0.0 ? f.beatsPerBar : 4.0;
    if (! f.hasNotes)
        return 4.0 * bar;
    return juce::jmax (bar, wholeBars (juce::jlimit (0.0, unboundedBeats, f.contentEnd), bar));
}

// False once the loop equals the section, so a second click can switch it off: section 4 to 8,
// applied, leaves wrapStart 4 and endBeat 8.
bool hasLoopSectionToApply (const Loop& l) noexcept
{
    if (! sectionMarked (l))
        return false;
    return l.markerGhosted || std::abs (l.wrapStart - l.sectionStart) >= tolerance
           || std::abs (l.endBeat - l.sectionEnd) >= tolerance;
}

juce::String loopButtonTooltip (const Loop& l, const Facts& f)
{
    if (f.hostLoopInCharge)
        return "Loop: your DAW's loop is in charge while it plays";
    if (hasLoopSectionToApply (l))
        return "Loop the selection (" + oneDecimal (l.sectionStart) + " - " + oneDecimal (l.sectionEnd) + " b)";
    if (! l.endManual && l.markerGhosted)
        return "Make a loop (to the last bar - then drag the ruler flags)";
    if (l.markerGhosted)
        return "Loop on";
    return "Loop off  (" + oneDecimal (l.wrapStart) + " - " + oneDecimal (timelineLengthBeats (l, f)) + " b)";
}

Toast applyLoopRange (Loop& l, double start, double end)
{
    // Must come before the limits: a NaN fails their comparisons and would pass through jlimit.
    if (! std::isfinite (start))
        start = 0.0;
    if (! std::isfinite (end))
        end = start + 1.0;
    start = juce::jlimit (0.0, unboundedBeats, start);
    // Counted from the limited start, so a loop is at least one beat long: 6 to 6.25 becomes 6 to
    // 7. The extra beat on top keeps the limits in order when start is at its maximum.
    end = juce::jlimit (start + 1.0, unboundedBeats + 1.0, end);
    l.wrapStart = start;
    l.endBeat = end;
    l.endManual = true;
    l.markerGhosted = false;
    return {"Loop " + juce::String (start, 2) + " - " + juce::String (end, 2) + " b", 4000};
}

Toast clickLoopButton (Loop& l, const Facts& f)
{
    if (hasLoopSectionToApply (l))
        return applyLoopRange (l, l.sectionStart, l.sectionEnd);
    // A plain toggle that keeps the range while the loop is off. Only a loop that is off and has
    // no end set by hand is built anew below.
    if (l.endManual || ! l.markerGhosted)
    {
        l.markerGhosted = ! l.markerGhosted;
        if (l.markerGhosted)
            return {"Loop off", 1500};
        return {"Loop on  " + oneDecimal (l.wrapStart) + " - " + oneDecimal (timelineLengthBeats (l, f)) + " b", 1500};
    }
    return applyLoopRange (l, l.wrapStart, songLengthBeats (f));
}
} // namespace loops

namespace
{
/** The end of the song's last clip that sounds; 0 without one, or while a host thread loading a
    sketch holds the arrangement. */
double latestClipEnd (QuirkstaveAudioProcessor& p)
{
    const juce::ScopedTryLock sl (p.sketchDoc.arrangementLock);
    if (! sl.isLocked ())
        return 0.0;
    double end = 0.0;
    for (const auto& track : p.getParts ().getArrangement ().tracks ())
        if (! track.mute)
            for (const auto& clip : track.clips)
                if (! clip.muted)
                    end = juce::jmax (end, clip.start + clip.len);
    return end;
}
} // namespace

loops::Facts EditorTransport::facts () const
{
    auto& w = window;
    auto& p = w.getProcessor ();
    loops::Facts f;
    const auto ts = p.getTimeSignature ();
    // Beats are quarter notes here: 6/8 gives 6 x 4 / 8 = 3 per bar.
    f.beatsPerBar = ts.first > 0 && ts.second > 0 ? ts.first * 4.0 / ts.second : 4.0;
    const auto& notes = w.getPianoRoll ().getNotes ();
    f.hasNotes = ! notes.empty ();
    f.contentEnd = latestNoteEnd (notes);
    if (w.isSongMode () && w.isPlaylistShown ())
    {
        // The song plays: its loop runs to the end of its last clip, not to the shown pattern's.
        const double songEnd = latestClipEnd (p);
        f.hasNotes = f.hasNotes || songEnd > 0.0;
        // If the arrangement was locked, songEnd is 0 and the shown pattern's end stands for this
        // call.
        f.contentEnd = juce::jmax (f.contentEnd, songEnd);
    }
    const bool playing = p.getTransportAndPreview ().isPlaying () || p.getParts ().getRollHost ().isHostPlaying ();
    f.playingWhileRecording = playing && (p.recordArmed.load () || w.isRecordingTakesOnPlay ());
    f.playStartLength = playStartLength;
    f.hostLoopInCharge = p.wrapperType != juce::AudioProcessor::wrapperType_Standalone
                         && p.getTransportAndPreview ().isHostLoopInCharge ();
    return f;
}

void EditorTransport::togglePlayback ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // One path for the header, Space and the overlays: the roll's, which owns the count-in.
    window.getPianoRoll ().togglePlayback ();
}

void EditorTransport::clickLoop ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& w = window;
    const auto toast = loops::clickLoopButton (w.loop, facts ());
    if (toast.text.isNotEmpty ())
        w.getPianoRoll ().showToast (toast.text, toast.ms);
    publishLoop ();
    w.getPianoRoll ().repaint ();
}

// Leaves the loop off with an automatic end, so the next Loop click makes a new one from beat 0.
void EditorTransport::resetLoopState ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The window's own record is what the tick hands the processor, so it is reset, not only the
    // processor.
    auto& loop = window.loop;
    loop.wrapStart = 0.0;
    loop.endBeat = -1.0;
    loop.endManual = false;
    loop.markerGhosted = true;
    loop.count = 0.0;
    loop.sectionOn = false;
    loop.sectionStart = loop.sectionEnd = 0.0;
    window.getPianoRoll ().ruler.selection = {};
    playStartLength = 0.0; // the recording's end mark
}

void EditorTransport::publishLoop ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& l = window.loop;
    // With the loop off, the kept wrapStart is not sent: the processor gets 0 to unboundedBeats,
    // the same pair the tick's pushViewState works out.
    window.getProcessor ().setLoopRange (l.markerGhosted ? 0.0 : l.wrapStart, loops::timelineLengthBeats (l, facts ()));
    showLoop ();
}

void EditorTransport::showLoop ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& w = window;
    const auto& l = w.loop;
    const auto f = facts ();
    auto& view = w.getPianoRoll ().rollView;
    view.loopRangeOn = ! l.markerGhosted;
    view.loopRangeStart = l.wrapStart;
    // With the loop off the range is empty at wrapStart; timelineLengthBeats would give
    // unboundedBeats here.
    view.loopRangeEnd = l.markerGhosted ? l.wrapStart : loops::timelineLengthBeats (l, f);
    view.loopEndBeat = l.endManual ? l.endBeat : -1.0;
    view.loopSectionDiffers = loops::hasLoopSectionToApply (l);
    view.loopSectionStart = l.sectionStart;
    view.loopSectionEnd = l.sectionEnd;
    view.hostLoopInCharge = f.hostLoopInCharge;

    auto& button = w.getHeader ().loopButton;
    button.loopOn = ! l.markerGhosted;
    button.hasLoopRange = loops::hasLoopSectionToApply (l);
    button.setTooltip (loops::loopButtonTooltip (l, f));
    button.repaint ();
}

} // namespace quirkstave
