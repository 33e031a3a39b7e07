#pragma once

#include "processor/EditorViewState.h"

#include <juce_core/juce_core.h>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The loop's rules over the window's loop state (start "loopWrapStart", end "loopEndBeat" valid
    once pinned "loopEndManual", off "loopMarkerGhosted") and the marked section, which a click can
    make the loop. Plain functions of their inputs; any thread. */
namespace loops
{
using Loop = EditorViewState::Loop;

/** What the rules read besides the loop itself. */
struct Facts
{
    double beatsPerBar = 4.0;
    double contentEnd = 0.0; // the latest note end
    bool hasNotes = false;
    bool playingWhileRecording = false; // the transport plays and something records
    double playStartLength = 0.0;       // the timeline length captured when recording playback started
    bool hostLoopInCharge = false;      // a plug-in whose host loop governs playback
};

constexpr double unboundedBeats = 999999.0, tolerance = 0.000001;

/** 999999 while the loop is off; the pinned end; while recording playback the length it started
    with; else the content rounded up to whole bars (4 bars without notes). */
double timelineLengthBeats (const Loop&, const Facts&) noexcept;
/** The content rounded up to whole bars, at least one bar (4 bars without notes). */
double songLengthBeats (const Facts&) noexcept;
/** A marked section longer than the tolerance that is not already the active loop. */
bool hasLoopSectionToApply (const Loop&) noexcept;
/** What a click on the Loop button would do. */
juce::String loopButtonTooltip (const Loop&, const Facts&);

/** The toast an operation shows and for how long (ms); empty: none. */
struct Toast
{
    juce::String text;
    int ms = 0;
};
/** Start at least 0, end at least a beat after it, pinned, loop on. */
Toast applyLoopRange (Loop&, double start, double end);
/** The Loop button: the section becomes the loop; else a pinned or running loop flips; else a loop
    from the start to the song length. */
Toast clickLoopButton (Loop&, const Facts&);
} // namespace loops

/** The window's transport actions: Play (the header's button and Space) and the Loop button, and
    what the roll and the processor are told of the loop after each. Message thread. */
class EditorTransport
{
public:
    explicit EditorTransport (QuirkstaveAudioProcessorEditor& w) noexcept : window (w) {}

    /** The roll's play and stop: stops the own playback when it runs, cancels a count-in, else
        starts one (recording armed with the count-in on) or plays from the roll's start beat. */
    void togglePlayback ();
    /** The Loop button's click, its toast and the button's look and tooltip. */
    void clickLoop ();
    /** The loop starts over: start 0, no end set by hand, the marker ghosted, no section or ruler
        selection, no recording end mark. Publishes nothing. */
    void resetLoopState ();
    /** Hands the loop to the roll's display, the processor and the Loop button. */
    void publishLoop ();
    /** The same without the processor, which a restored state has told already. */
    void showLoop ();
    loops::Facts facts () const;
    /** The timeline length captured when playback starts while recording (0 otherwise). */
    double playStartLength = 0.0;

private:
    QuirkstaveAudioProcessorEditor& window;
};

} // namespace quirkstave
