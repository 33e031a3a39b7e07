// The tick's marks: what the key column and the roll's marker strips show of the input, the
// built-in instrument and the playheads of their own, repainted only where they moved.
#include "gui/editor/EditorTick.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/paint/RollQueries.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/VoiceInput.h"

#include <cmath>

namespace quirkstave
{

void EditorTick::repaintRollArea (juce::Rectangle<int> area)
{
    if (rollRepaintProbe)
        rollRepaintProbe (area);
    else
        window.getPianoRoll ().repaint (area);
}

juce::Rectangle<int> EditorTick::keyColumnStrip (int extra) const
{
    auto& roll = window.getPianoRoll ();
    return {0, 0, roll.getGeometry ().keysWidth + extra, roll.getHeight ()};
}

bool EditorTick::followInputMarks ()
{
    auto& p = window.getProcessor ();
    // Trigger matching compares the newer half of each frame's window with its pads.
    auto& engine = p.getParts ().getVoiceEngine ();
    p.getParts ().getInputRecorder ().tracker.lateShapeEnabled =
        engine.triggersActive.load () || engine.teachCapture.load ();

    // The input's held keys and bends: a bend moves the held pitch's mark without changing the keys.
    const auto& held = p.getParts ().getObservation ().heldNoteView;
    const InputMarks input{held.lo.load (), held.hi.load (), held.bendMask.load (), held.bendSum.load ()};
    if (input.lo != inputSeen.lo || input.hi != inputSeen.hi || input.bendMask != inputSeen.bendMask
        || std::abs (input.bendSum - inputSeen.bendSum) > 0.002f)
    {
        inputSeen = input;
        repaintRollArea (keyColumnStrip (24));
    }

    const auto played = p.getParts ().getRollHost ().instrumentKeys ();
    if (played != instrumentKeysSeen)
    {
        instrumentKeysSeen = played;
        repaintRollArea (keyColumnStrip (4));
    }
    return input.lo != 0 || input.hi != 0 || played[0] != 0 || played[1] != 0;
}

void EditorTick::followRollRepaints ()
{
    // Another thread asked for the roll to be drawn again.
    if (const auto count = window.getProcessor ().getRollRepaintCount (); count != rollRepaintsSeen)
    {
        rollRepaintsSeen = count;
        repaintRollArea (window.getPianoRoll ().getLocalBounds ());
    }
}

void EditorTick::repaintPlayingMarks (bool playing, bool triggers)
{
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& roll = w.getPianoRoll ();
    const auto& g = roll.getGeometry ();
    const int width = roll.getWidth (), height = roll.getHeight ();
    const bool shown = w.getActiveTab () == QuirkstaveAudioProcessorEditor::pianoRoll;
    const auto slots = roll.playingSlots ();

    // The keys the playhead lights: repainted when some pitch there moved.
    std::uint64_t keysHash = 0;
    if (playing && shown)
    {
        const double beat = slots.on && slots.beat >= 0.0 ? slots.beat : roll.displayedPlayheadBeat ();
        collectSoundingPitches (roll.getNotes (), true, beat, slots, soundingScratch);
        keysHash = soundingScratch.empty () ? 0 : soundingPitchesHash (soundingScratch);
    }
    if (keysHash != playheadKeysHash)
    {
        playheadKeysHash = keysHash;
        if (shown)
            repaintRollArea (keyColumnStrip (24));
    }

    // Each clip's or cue voice's playhead: the strip it left and the one it reached.
    const int half = roll.playheadHalfWidth ();
    const double at = slots.beat >= 0.0 ? slots.beat : roll.displayedPlayheadBeat ();
    for (size_t i = 0; i < slotX.size (); ++i)
    {
        std::optional<double> local;
        if (playing && shown && slots.on)
            local = clipLocalBeat (slots.slots[i], at, slots.clipLoop);
        const int x = local ? juce::jlimit (-10000, width + 10000, g.beatToXInt (*local)) : noX;
        if (x == slotX[i])
            continue;
        if (slotX[i] != noX)
            repaintRollArea ({slotX[i] - 2 * half, 0, 4 * half, height});
        if (x != noX)
            repaintRollArea ({x - 2 * half, 0, 4 * half, height});
        slotX[i] = x;
    }

    // The host's cursor while the roll does not play its own: a plug-in's stop line.
    int hostX = noX;
    if ((! playing || triggers) && shown && p.getParts ().getRollHost ().isPlugin ())
        if (const auto beats = p.getParts ().getRollHost ().hostPositionBeats ())
        {
            const auto ts = p.getTimeSignature ();
            const double beatsPerBar = ts.second > 0 ? ts.first * 4.0 / ts.second : 4.0;
            const double beat = *beats - (w.loop.startBar - 1.0) * beatsPerBar;
            hostX = juce::jlimit (-10000, width + 10000, g.beatToXInt (beat));
        }
    if (hostX != hostCursorX)
    {
        const int k = (int) (2.0f * roll.rollView.playheadWidth);
        for (const int x : {hostCursorX, hostX})
            if (x != noX)
                repaintRollArea ({x - 6 - k, 0, 12 + 2 * k, height});
        hostCursorX = hostX;
    }
}

} // namespace quirkstave
