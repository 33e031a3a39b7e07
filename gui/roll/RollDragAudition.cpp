/*
 * Keeps two lists of sounding voices, the drag's and the Stamp chord's, in step with the roll by
 * sending only the note, bend and controller messages that a change calls for. Both lists draw on
 * the same channels, so each search for a channel looks at the other list as well as its own. A
 * voice has to stay in its list for as long as it sounds, because the lists are the only record of
 * what to end.
 */
#include "gui/roll/RollDragAudition.h"
#include "processor/RollHost.h"

#include "gui/paint/RollView.h"
#include "gui/roll/RollKeyboardNotes.h"
#include "gui/roll/RollSoundCalls.h"
#include "gui/roll/RollStampPalette.h"
#include "gui/roll/StampSound.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/harmony/StampPalette.h"
#include "model/ThreadContract.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// The middle of the 14-bit pitch wheel range 0..16383, which means no bend.
constexpr int centredBend = 8192;
constexpr int lowestChannel = 2, highestChannel = 15;
constexpr int maxDraggedNotes = 12;
constexpr int stampTool = 5;
} // namespace

// The wheel returns to the centre after the note off, so that the next voice on this channel does
// not inherit the bend.
void RollDragAudition::end (int note, int channel)
{
    if (RollSoundHost* host = ctx.host ())
    {
        host->pushGuiMidiMessage (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0));
        host->pushGuiMidiMessage (juce::MidiMessage::pitchWheel (channel, centredBend));
    }
}

// The bend and the expression defaults go ahead of the note on, so the note begins at its pitch
// instead of sliding there. The host is not checked here: callers return early without one.
void RollDragAudition::start (int note, int channel, int bend, int velocity)
{
    RollSoundHost* host = ctx.host ();
    host->pushGuiMidiMessage (juce::MidiMessage::pitchWheel (channel, bend));
    gestures.sendExpressionDefaults (channel);
    host->pushGuiMidiMessage (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity));
}

void RollDragAudition::auditionDraggedNotes (double beat)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    RollSoundHost* host = ctx.host ();
    if (host == nullptr)
        return;
    if (! keyboardNotes.arrowAuditionNotes.empty ())
        keyboardNotes.stopArrowAudition ();

    // Voices that match are moved out of dragAuditionNotes into kept, so what remains there after
    // the loop is just the voices to end. They end before the fresh ones start, which frees their
    // channels for this same call.
    std::vector<Voice> kept, fresh;
    for (const auto& n : ctx.view.notes)
    {
        if ((int) (kept.size () + fresh.size ()) >= maxDraggedNotes)
            break;
        // The end is exclusive: a note at 4 with length 2 sounds at beat 5.9 but not at 6, where a
        // following note takes over.
        if (! (n.start <= beat && beat < n.start + n.len) || ! n.hasPlayableKey ())
            continue;
        const int note = n.nn;
        const int bend = sound.previewPitchBendValue (n, (beat - n.start) / juce::jmax (n.len, 1.0e-9));
        // The key has to match as well as the id. A note dragged to another key therefore leaves
        // its old voice behind to be ended and starts a new one.
        const auto same = std::find_if (dragAuditionNotes.begin (), dragAuditionNotes.end (),
                                        [&] (const Voice& v) { return v.noteId == n.id && v.noteNumber == note; });
        if (same == dragAuditionNotes.end ())
        {
            fresh.push_back ({n.id, 0, note, bend});
            continue;
        }
        if (same->bend != bend)
            host->pushGuiMidiMessage (juce::MidiMessage::pitchWheel (same->channel, bend));
        kept.push_back ({n.id, same->channel, note, bend});
        dragAuditionNotes.erase (same);
    }
    for (const auto& gone : dragAuditionNotes)
        end (gone.noteNumber, gone.channel);

    const auto taken = [&] (int c)
    {
        const auto uses = [c] (const auto& list, auto channelOf)
        { return std::any_of (list.begin (), list.end (), [&] (const auto& v) { return channelOf (v) == c; }); };
        return uses (kept, [] (const Voice& v) { return v.channel; })
               || uses (chordAuditionNotes, [] (const std::pair<int, int>& v) { return v.second; });
    };
    for (auto& v : fresh)
    {
        // Channel 0 marks a voice without a channel. With 2 and 4 in use the first fresh voice
        // gets 3 and the next 5, since each started voice joins kept before the next search.
        for (int c = lowestChannel; c <= highestChannel && v.channel == 0; ++c)
            if (! taken (c))
                v.channel = c;
        // No channel free: the note stays silent and is tried again at the next beat.
        if (v.channel == 0)
            continue;
        start (v.noteNumber, v.channel, v.bend, 90);
        kept.push_back (v);
    }
    dragAuditionNotes = std::move (kept);
    dragAuditionBeat = beat;
}

void RollDragAudition::stopDragAudition ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    stopChordPlacementAudition ();
    dragAuditionBeat = -1.0;
    for (const auto& v : dragAuditionNotes)
        end (v.noteNumber, v.channel);
    dragAuditionNotes.clear ();
}

void RollDragAudition::auditionChordPlacement ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto* palette = stampPalette.get ();
    if (ctx.view.currentTool != stampTool || palette == nullptr || palette->stampPaletteTab != 0
        || ctx.host () == nullptr)
        return;
    const auto notes = stampSound.chordPlacementNotes ();
    if (notes.empty ())
        return stopChordPlacementAudition ();

    std::vector<std::pair<int, int>> chord; // (note, bend), the first of each note number
    for (const auto& n : notes)
    {
        // Limiting can bring two notes onto one key; the first then sounds with its bend and the
        // other is left out.
        const int note = juce::jlimit (0, 127, n.nn);
        if (std::none_of (chord.begin (), chord.end (), [note] (const auto& c) { return c.first == note; }))
            chord.emplace_back (note, sound.previewPitchBendValue (n, 0.0));
    }
    std::uint64_t h = 1469598103934665603ull;
    for (const auto& [note, bend] : chord)
        h = (h ^ (std::uint64_t) ((note + 1) * 131 + bend)) * 1099511628211ull;
    // An empty list is tried again even with an equal hash: the drag may have held all the
    // channels last time.
    if (h == chordAuditionHash && ! chordAuditionNotes.empty ())
        return;

    stopChordPlacementAudition ();
    chordAuditionHash = h;
    const auto dragUses = [this] (int c)
    {
        return std::any_of (dragAuditionNotes.begin (), dragAuditionNotes.end (),
                            [c] (const Voice& v) { return v.channel == c; });
    };
    // Each note takes the next lower channel that no drag voice holds. With a drag voice on 14,
    // three notes get 15, 13 and 12; once the channels run out, the remaining notes stay silent.
    int channel = highestChannel + 1;
    for (const auto& [note, bend] : chord)
    {
        do
            --channel;
        while (channel >= lowestChannel && dragUses (channel));
        if (channel < lowestChannel)
            break;
        start (note, channel, bend, 80);
        chordAuditionNotes.emplace_back (note, channel);
    }
}

void RollDragAudition::stopChordPlacementAudition ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    for (const auto& [note, channel] : chordAuditionNotes)
        end (note, channel);
    chordAuditionNotes.clear ();
    chordAuditionHash = 0;
}

} // namespace quirkstave
