/*
 * Sounds the chord the Stamp tool would place, by three routes that keep separate state. A host
 * preview plays the laid-out notes over a beat span, a plain-MIDI audition sends notes itself when
 * that preview is refused or passed over, and an armed play-along sounds the chord while the song
 * passes under it. The repeating step() drives the previews and the play-along, and a delayed
 * callback ends the brief auditions. Notes started here as MIDI are kept in parallel note and
 * channel lists, because a note-off has to go out on the channel its note-on used. The play-along
 * also remembers what it last voiced, so each step sends only the differences.
 */
#include "gui/roll/StampSound.h"
#include "base/BendRange.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/StampSoundCalls.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/CurveMath.h"
#include "processor/RollHost.h"
#include "tools/harmony/ChordTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace quirkstave
{

namespace
{
// The 14-bit wheel's middle. It goes out low seven bits first: 8192 & 127 = 0, then 8192 >> 7 =
// 64.
constexpr int centreBend = 8192;
// Play-along chords share this range, filled downward by startBlockChord and playAlongChordOnNote
// and upward by voiceChordUpward.
constexpr int highestChannel = 15, lowestChannel = 2;
// An audition sounds at most eight notes, on channels 2 to 9.
constexpr int lowestAuditionChannelLimit = 9;

/** The row of the last pointer y; above the note area the middle between its top and the roll's bottom. */
int pointerRoot (const ChordBuildParts& chordBuild, float mouseY)
{
    // With the note area's top at 40 and a surface 640 high, a y of 10 reads the row at (40 + 640)
    // / 2 = 340. The row is not clamped here, so callers check 0 to 127 before voicing it.
    const auto& geo = chordBuild.ctx.view.geometry;
    const auto area = geo.noteArea ();
    return geo.yToNoteNumber (
        mouseY >= area.getY () ? mouseY : (area.getY () + (float) chordBuild.ctx.surface.getHeight ()) / 2.0f);
}

/** Which chord a held audition plays: the palette and the pointer's row. */
std::int64_t auditionFingerprint (const ChordBuildParts& chordBuild, int root)
{
    // The row is added after the multiplication, so for one palette state two different rows give
    // two different values.
    return (std::int64_t) (chordPaletteStateHash (chordBuild) * 0x100000001B3ull + (std::uint64_t) (root + 1));
}
} // namespace

// The fallback reads the mouse relative to the surface in whole pixels; a supplied pointerOnRoll
// replaces it entirely.
float StampSound::pointerYNow () const
{
    return pointerOnRoll ? pointerOnRoll ().y : (float) chordBuild.ctx.surface.getMouseXYRelative ().y;
}

// Tries the stored y, then the live pointer if it is between the note area's top and the surface's
// bottom, and last the middle row. A chord asked for from the keyboard therefore still gets a root
// when the pointer is elsewhere.
int StampSound::placementRoot () const
{
    // A last y above the note area (or none yet) asks where the pointer is now.
    const auto& geo = chordBuild.ctx.view.geometry;
    const float top = geo.noteArea ().getY ();
    if (chordMouseY >= top && chordMouseY >= 0.0f)
        return geo.yToNoteNumber (chordMouseY);
    const float now = pointerYNow ();
    if (now >= top && now >= 0.0f && now <= (float) chordBuild.ctx.surface.getHeight ())
        return geo.yToNoteNumber (now);
    // A y of -1 lies above the note area, which is what makes pointerRoot choose the middle.
    return pointerRoot (chordBuild, -1.0f);
}

// Kept in chordPreviewHoverHash when a held audition starts; chordPreviewTick compares against it
// to notice a new row or palette. Unlike placementRoot it has no middle-row fallback, so it
// follows the pointer even above the note area.
std::int64_t StampSound::chordAuditionHash () const
{
    const auto& geo = chordBuild.ctx.view.geometry;
    const float y = chordMouseY >= geo.noteArea ().getY () ? chordMouseY : pointerYNow ();
    return auditionFingerprint (chordBuild, geo.yToNoteNumber (y));
}

// Tells playAlongChordOnNote whether the ghost it voiced is still the same one. Pitch, start,
// length and mp count. Velocity and the pitch curve do not, so a change in those alone leaves the
// sounding notes in place.
std::uint64_t StampSound::ghostHash (const std::vector<NoteData>& ghost) noexcept
{
    std::uint64_t h = 0x14650FB0739D0383ull;
    auto fold = [&h] (double v)
    {
        // Hostile values fold in as one fixed word instead of an undefined conversion.
        const double scaled = v * 4096.0;
        // Values are compared in steps of 1/4096, so beat 1.5 becomes 6144. The 9.0e18 limit stays
        // below the largest 64-bit integer, about 9.22e18, which keeps the rounding defined.
        const auto word = std::isfinite (scaled) && std::abs (scaled) < 9.0e18 ? (std::int64_t) std::llround (scaled)
                                                                               : std::int64_t (0x7ff0);
        h ^= (std::uint64_t) word;
        h *= 0x100000001B3ull;
    };
    for (const auto& n : ghost)
    {
        fold ((double) n.nn);
        fold (n.start);
        fold (n.len);
        fold (n.mp);
    }
    return h;
}

// Channels are 1 to 16 here and 0 to 15 on the wire, so a note-on for channel 3 goes out as 0x92.
// Out-of-range values are clamped rather than dropped, and without a host nothing is sent.
void StampSound::send (int status, int channel, int data1, int data2)
{
    if (RollSoundHost* host = chordBuild.ctx.host ())
        host->pushGuiMidiMessage (juce::MidiMessage (status | (juce::jlimit (1, 16, channel) - 1),
                                                     juce::jlimit (0, 127, data1), juce::jlimit (0, 127, data2)));
}

void StampSound::releaseAuditionNote (int note, int channel)
{
    // A channel or note that was never sent is not ended on a neighbour.
    if (channel < 1 || channel > 16 || note < 0 || note > 127)
        return;
    // The note-off goes first: recentring the wheel while the note is still held would slide its
    // pitch. The recentring leaves the channel in tune for its next note.
    send (0x80, channel, note, 0);
    send (0xE0, channel, centreBend & 127, centreBend >> 7);
}

// Called between the wheel message and the note-on, so a note starts with its pan, slide and
// pressure already set. Mode 1 takes the manual values; any other mode takes the last used ones.
void StampSound::sendExpressionDefaults (int channel)
{
    const auto& d = chordBuild.design.expressionDefaults;
    const bool manual = d.mode == 1;
    // Maps 0..1 to 0..127, so 0.5 gives 63.5 and rounds to 64. A non-finite level becomes 0.
    auto level = [] (double v)
    { return (int) std::lround (juce::jlimit (0.0, 1.0, std::isfinite (v) ? v : 0.0) * 127.0); };
    send (0xB0, channel, 10, level (manual ? d.manualPan : d.lastPan));
    send (0xB0, channel, 74, level (manual ? d.manualSlide : d.lastSlide));
    // Channel pressure has one data byte.
    if (RollSoundHost* host = chordBuild.ctx.host ())
        host->pushGuiMidiMessage (juce::MidiMessage::channelPressureChange (
            juce::jlimit (1, 16, channel), level (manual ? d.manualPressure : d.lastPressure)));
}

// Turns an offset in semitones into a wheel position. With a range of 48, one semitone is 8192 /
// 48 = 170.67 steps, giving 8192 + 171 = 8363. A full upward bend computes 16384 and is held at
// 16383. Without a host the range is taken as 48.
int StampSound::bendFor (double semitones, bool playAlong) const noexcept
{
    auto* host = chordBuild.ctx.host ();
    // One pitch wheel for the whole output: the play-along's notes would bend one another.
    if (! std::isfinite (semitones) || (playAlong && host != nullptr && host->outputMode () == OutputMode::monoBend))
        return centreBend;
    const double range = host != nullptr ? clampBendRange (host->mpeBendRange ()) : 48.0;
    return juce::jlimit (0, 16383,
                         centreBend + (int) std::lround (juce::jlimit (-1.0e6, 1.0e6, semitones) * 8192.0 / range));
}

// Gives the chord's pitches and, separately, its bass, with -1 meaning no bass. An empty interval
// list or a root outside 0 to 127 gives no notes and no bass.
std::vector<int> StampSound::chordNotes (int root, int& bass) const
{
    const auto& chords = chordBuild.chords;
    // Set before the early return, so a caller that reads bass after an empty result sees -1 and
    // not an old note.
    bass = -1;
    std::vector<int> notes;
    if (chordIntervals.empty () || root < 0 || root > 127)
        return notes;
    const auto intervals = invertChordIntervals (chordIntervals, chords.chordInversion);
    // A lone note takes no bass.
    std::tie (root, bass) = calls.chordOctavePair (root, (int) intervals.size ());
    // Pitches past the keyboard's ends stay on its last key, so the chord keeps its note count.
    for (const int i : intervals)
        notes.push_back (calls.snapPitchToScale (juce::jlimit (0, 127, root + i)));
    return notes;
}

// Lays the chord out as pitch, start and length. A block chord shares one start and length; an
// arpeggio goes through arpeggiateChordNotes and takes its times from there. With fewer than two
// intervals the arpeggio switch has no effect.
std::vector<StampSound::Placed> StampSound::chordPlacement (int root, double start, double length) const
{
    const auto& chords = chordBuild.chords;
    int bass = -1;
    const auto pitches = chordNotes (root, bass);
    std::vector<Placed> out;

    if (! chords.chordArpOn || chordIntervals.size () < 2)
    {
        for (const int p : pitches)
            out.push_back ({p, start, length});
        if (bass >= 0)
            out.push_back ({bass, start, length});
        return out;
    }

    std::vector<NoteData> source;
    const auto add = [&source, start, length] (int pitch)
    {
        NoteData n;
        n.nn = pitch;
        n.start = start;
        n.len = length;
        n.vel = 100;
        source.push_back (n);
    };

    // A bass that takes part in the arpeggio is put in front of the chord notes, so it is the
    // first source note handed over.
    if (bass >= 0 && chords.chordBassInArp)
        add (bass);
    for (const int p : pitches)
        add (p);

    for (const auto& n : arpeggiateChordNotes (chordBuild, source, 0))
        out.push_back ({n.nn, n.start, n.len});

    // A bass outside the arpeggio holds under the whole chord.
    if (bass >= 0 && ! chords.chordBassInArp)
        out.push_back ({bass, start, length});

    return out;
}

// Replays the chord after a change, taking the first way that applies: restart the key-held
// audition, swap notes inside a mouse-held preview, start a new host preview, or send a brief MIDI
// audition. Does nothing without a host or outside tool 5.
void StampSound::reauditionChord ()
{
    RollSoundHost* host = chordBuild.ctx.host ();
    if (host == nullptr || chordBuild.ctx.view.currentTool != 5)
        return;
    // A held audition key hears the changed chord at once, with the preview switch on or off.
    if (auditionByKey)
        return auditionCurrentChord (true);
    if (! chordBuild.chords.chordPreviewOn)
        return;

    // A preview held by the mouse swaps in the new chord where it plays and keeps going.
    if (chordPreviewPlaying && chordPreviewMouseHeld && mouseButtonHeld && mouseButtonHeld ()
        && host->isChordPreviewPlaying () && ! chordPreviewSpans.empty ())
    {
        auto notes = chordPlacementNotes ();
        if (! notes.empty ())
        {
            // The new notes are shifted to begin where the old ones did, since the pointer may
            // have moved to another beat. If the old spans begin at 8 and the new notes at 12 and
            // 12.5, both move by -4 and land on 8 and 8.5.
            double from = chordPreviewSpans.front ().start, earliest = notes.front ().start, end = 0.0;
            for (const auto& span : chordPreviewSpans)
                from = std::min (from, span.start);
            for (const auto& n : notes)
                earliest = std::min (earliest, n.start);
            for (auto& n : notes)
            {
                n.start += from - earliest;
                end = std::max (end, n.endBeat ());
            }
            // The spans are renewed only once the host accepts the swap, as chordPreviewTick reads
            // the sounding notes from them. On refusal control falls through to a fresh preview.
            if (host->replaceChordPreview (notes, from, end - from))
            {
                chordPreviewSpans.clear ();
                for (const auto& n : notes)
                    chordPreviewSpans.push_back ({n.nn, n.start, n.len});
                return;
            }
        }
    }
    // Neither from a key nor forced, so the roll's own song keeps playing and the brief audition
    // below is tried instead.
    if (startChordPreview (false, false))
        return;

    // A brief plain-MIDI audition beside whatever the play-along holds; it ends only its own notes.
    if (! gestures.canPreviewNow ())
        return;
    const auto notes = chordPlacementNotes ();
    if (notes.empty ())
        return;
    // Releasing first lets a repeated chord strike again, because sendChordAuditionMidi skips
    // pitches still in previewMidiNotes.
    releasePreviewNotes ();
    sendChordAuditionMidi (notes);
    // The new number makes the release timer of an earlier audition do nothing, so it cannot cut
    // this one short.
    ++auditionGeneration;
    scheduleAuditionRelease (auditionGeneration, 450);
}

// Watches the chord built on the target note and replays it when it changes. The result is true
// only when a replay was asked for; a target seen for the first time is just recorded, unless the
// palette has changed too.
bool StampSound::updateChordGhost ()
{
    auto& chords = chordBuild.chords;
    const auto* target = chordBuildTarget (chordBuild);
    if (target == nullptr)
    {
        targetFingerprint = 0;
        chords.chordPaletteChanged = false;
        return false;
    }

    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h] (auto v)
    {
        std::uint64_t bits = 0;
        // Copies the value's raw bits, so the smallest difference in a double counts. Mixed values
        // must not be larger than the eight bytes of bits.
        std::memcpy (&bits, &v, sizeof (v));
        h ^= bits;
        h *= 0x100000001b3ull;
    };
    for (const auto& n : buildChordGhost (chordBuild, *target))
    {
        mix ((std::int64_t) n.nn + 1);
        // Starts are taken relative to the target, so dragging the note from beat 4 to 6 with its
        // chord does not replay it. Pitches are absolute, so transposing it does.
        mix (n.start - target->start);
        mix (n.len);
    }
    // When the chord does not arpeggiate, the target's own pitch is part of what is heard and has
    // to count as well.
    if (! chordOnNoteArpeggiates (chordBuild))
        mix ((std::int64_t) target->nn + 1);
    mix (target->len);
    if (h == 0)
        h = 1; // 0 means "no target yet"

    if (h == targetFingerprint && ! chords.chordPaletteChanged)
        return false;

    // Must be worked out before the next two lines overwrite the fingerprint and clear the flag it
    // reads.
    const bool replay = targetFingerprint != 0 || chords.chordPaletteChanged;
    targetFingerprint = h;
    chords.chordPaletteChanged = false;
    if (! replay)
        return false;
    reauditionChord ();
    return true;
}

// Reports a change once: the selection is remembered, so asking again with the same set gives
// false.
bool StampSound::selectionChanged (const std::set<int>& selection)
{
    if (selection == selectionSeen)
        return false;
    selectionSeen = selection;
    return true;
}

void StampSound::selectionChangeAudition ()
{
    // When no preview on the target is due, the fingerprint is still brought up to date, or reset
    // if the target is gone. Otherwise a later change would be compared with an old chord.
    if (! previewChordOnTarget ())
        updateChordGhost ();
}

// True means there was a target to preview with the switch on, not that a sound was made.
bool StampSound::previewChordOnTarget ()
{
    if (chordBuild.ctx.view.currentTool != 5 || chordBuildTarget (chordBuild) == nullptr
        || ! chordBuild.chords.chordPreviewOn)
        return false;
    // updateChordGhost replays by itself when it returns true, so the explicit call covers only
    // the other case and the chord is not struck twice.
    if (! updateChordGhost ())
        reauditionChord ();
    return true;
}

void StampSound::scheduleAuditionRelease (int generation, int delayMs)
{
    // The callback holds a plain this and uses the surface to learn whether the roll still exists,
    // so this object must not be destroyed before that component.
    juce::Component::SafePointer<juce::Component> safe (&chordBuild.ctx.surface);
    juce::Timer::callAfterDelay (delayMs,
                                 [this, safe, generation]
                                 {
                                     if (safe == nullptr)
                                         return;

                                     auto& sound = *this;

                                     // A newer audition has taken over and has its own way to end;
                                     // releasing here would silence its notes.
                                     if (sound.auditionGeneration != generation)
                                         return;

                                     const bool held = sound.mouseHeldOnRoll ? sound.mouseHeldOnRoll ()
                                                                             : safe->isMouseButtonDown (true);

                                     // While the mouse is held the chord keeps sounding and the
                                     // check repeats every 100 ms under the same generation.
                                     if (held)
                                         return sound.scheduleAuditionRelease (generation, 100);

                                     sound.releasePreviewNotes ();
                                     sound.chordAuditionManual = false;
                                 });
}

// Starts the play-along's chord on channels 15 downward, one per note, so at most 14 chord notes
// sound. It appends to the audition lists, so they must be empty, as runPlaybackAudition checks.
void StampSound::startBlockChord (int root)
{
    int bass = -1;
    const auto notes = chordNotes (root, bass);
    int channel = highestChannel;
    for (const int note : notes)
    {
        if (channel < lowestChannel)
            break;
        // Wheel and expression precede the note-on, or the note would begin with whatever the
        // channel last held.
        send (0xE0, channel, centreBend & 127, centreBend >> 7);
        sendExpressionDefaults (channel);
        send (0x90, channel, note, 100);
        auditionNotes.push_back (note);
        auditionChannels.push_back (channel);
        --channel;
    }
    chordBassNote = chordBassChannel = -1;
    // One channel is left out between the chord and its bass.
    if (bass >= 0)
    {
        // A triad uses 15, 14 and 13, which leaves channel at 12 and puts the bass on 11. When the
        // chord has used the whole range, the bass shares channel 2.
        const int bassChannel = juce::jmax (lowestChannel, channel - 1);
        send (0xE0, bassChannel, centreBend & 127, centreBend >> 7);
        sendExpressionDefaults (bassChannel);
        send (0x90, bassChannel, bass, 100);
        auditionNotes.push_back (bass);
        auditionChannels.push_back (bassChannel);
        chordBassNote = bass;
        chordBassChannel = bassChannel;
    }
    auditionRootNote = root;
    auditionSounding = ! auditionNotes.empty ();
}

// Voices the chord from channel 2 upward, used when a sounding play-along chord is replaced. Four
// notes take 2 to 5 and a bass takes 6. The audition lists are appended to, so callers release the
// old chord first.
void StampSound::voiceChordUpward (int root)
{
    // The held chord takes channels 2 up: a brief audition still sounding there gives way.
    releasePreviewNotes ();
    int bass = -1;
    const auto notes = chordNotes (root, bass);
    int channel = lowestChannel;
    auto start = [this, &channel] (int note)
    {
        send (0xE0, channel, centreBend & 127, centreBend >> 7);
        sendExpressionDefaults (channel);
        send (0x90, channel, note, 100);
        auditionNotes.push_back (note);
        auditionChannels.push_back (channel);
    };
    // Past the last channel the notes share it.
    for (const int note : notes)
    {
        start (note);
        channel = juce::jmin (highestChannel, channel + 1);
    }
    chordBassNote = chordBassChannel = -1;
    if (bass >= 0)
    {
        start (bass);
        chordBassNote = bass;
        // start() leaves channel unchanged, so it still names the bass's channel here.
        chordBassChannel = channel;
    }
    auditionRootNote = root;
    auditionSounding = ! auditionNotes.empty ();
}

void StampSound::followPointerRow (float mouseY)
{
    // Only the play-along's block chord: the held key's chord, a build target's notes and an
    // arpeggio keep their own ways.
    if (! auditionArmed || chordAuditionManual || auditionByKey || auditionNotes.empty () || auditionRootNote < 0
        || ! auditionGhostIndices.empty () || ! stampArpNotes.empty () || chordBuild.ctx.host () == nullptr
        || chordBuildTarget (chordBuild) != nullptr)
        return;
    // Clamped so that a pointer beyond either end of the keyboard keeps the chord on the last row.
    const int row = juce::jlimit (0, 127, chordBuild.ctx.view.geometry.yToNoteNumber (mouseY));
    if (row == auditionRootNote)
        return;
    // The release also resets auditionRootNote to -1; voiceChordUpward then records the new row,
    // which the comparison above relies on at the next move.
    releaseAuditionNotes ();
    voiceChordUpward (row);
    chordBuild.ctx.surface.repaint ();
}

// Ends everything the play-along sounds, whether block chord, chord on a target or arpeggio step,
// and resets what describes it. auditionArmed stays as it is, so an armed play-along can start
// again at the next step.
void StampSound::releaseAuditionNotes ()
{
    for (size_t i = 0; i < auditionNotes.size (); ++i)
        releaseAuditionNote (auditionNotes[i], i < auditionChannels.size () ? auditionChannels[i] : 16);
    auditionNotes.clear ();
    auditionChannels.clear ();
    auditionGhostIndices.clear ();
    auditionBends.clear ();
    auditionSounding = false;
    auditionRootNote = -1;
    chordBassNote = chordBassChannel = -1;
    stampArpNotes.clear ();
    stampArpIndex = stampArpChannel = -1;
}

// Ends the plain-MIDI audition only; the play-along's lists and the state flags are untouched.
void StampSound::releasePreviewNotes ()
{
    for (size_t i = 0; i < previewMidiNotes.size (); ++i)
        releaseAuditionNote (previewMidiNotes[i], i < previewMidiChannels.size () ? previewMidiChannels[i] : 16);
    previewMidiNotes.clear ();
    previewMidiChannels.clear ();
}

// Ends the host preview and the plain-MIDI audition together and clears their flags, including the
// held key's. The play-along's notes go on sounding, so callers that want silence also call
// releaseAuditionNotes.
void StampSound::stopChordPreview ()
{
    if (RollSoundHost* host = chordBuild.ctx.host (); chordPreviewPlaying && host != nullptr)
        host->stopChordPreview ();
    // Whatever a plain-MIDI audition still sounds ends with the preview: no note is left hanging.
    releasePreviewNotes ();
    chordPreviewPlaying = chordAuditionManual = chordPreviewMouseHeld = auditionByKey = false;
    chordPreviewSpans.clear ();
    if (! chordPreviewNotes.empty ())
    {
        chordPreviewNotes.clear ();
        const auto& geo = chordBuild.ctx.view.geometry;
        // Only the strip from the left edge to 24 pixels past the keys, below the header, is
        // redrawn.
        chordBuild.ctx.surface.repaint (0, geo.headerHeight, geo.keysWidth + 24,
                                        juce::jmax (0, chordBuild.ctx.surface.getHeight () - geo.headerHeight));
    }
}

// The one source of notes for previews and plain-MIDI auditions, so both sound the same chord. A
// build target takes precedence over the pointer's position.
std::vector<NoteData> StampSound::chordPlacementNotes () const
{
    if (const auto* target = chordBuildTarget (chordBuild))
        return chordOnNoteNotes (chordBuild, *target, buildChordGhost (chordBuild, *target));
    const int root = placementRoot ();
    // Positions before the song's start move to beat 0.
    const double start = juce::jmax (0.0, snapBeat (chordBuild.ctx.view.geometry.xToBeat (chordMouseX)));
    return tuneChordNotes (
        chordBuild,
        buildChordNotes (chordBuild, root, std::isfinite (start) ? start : 0.0, chordBuild.chords.chordLength),
        nullptr);
}

// Tries to play the chord through the host. A false result lets the caller fall back to MIDI; by
// then the plain-MIDI notes may already have been released, since that happens before the host is
// asked.
bool StampSound::startChordPreview (bool fromKey, bool force)
{
    auto* host = chordBuild.ctx.host ();
    if (host == nullptr || host->isHostPlaying ())
        return false;
    // The own transport playing the song is left alone unless the caller stops it anyway.
    if (host->isTransportRunning () && ! host->isNotePreviewPlaying () && ! force)
        return false;
    const auto notes = chordPlacementNotes ();
    if (notes.empty ())
        return false;
    double start = notes.front ().start, end = notes.front ().endBeat ();
    // Finds the span that covers all the notes: arpeggio steps at 4 to 4.5 and 4.5 to 5 over a
    // bass at 4 to 8 give start 4 and length 4.
    for (const auto& n : notes)
        start = std::min (start, n.start), end = std::max (end, n.endBeat ());

    releasePreviewNotes ();
    chordAuditionManual = false;
    const bool held = ! fromKey && mouseButtonHeld && mouseButtonHeld ();
    if (! host->startChordPreview (notes, start, end - start, fromKey || held))
        return false;

    chordPreviewPlaying = true;
    chordPreviewMouseHeld = held;
    auditionByKey = fromKey;
    chordPreviewStartMs = hiResMs ();
    // Only a key-held preview compares this hash, so other previews store 0.
    chordPreviewHoverHash = fromKey ? chordAuditionHash () : 0;
    chordPreviewSpans.clear ();
    for (const auto& n : notes)
        chordPreviewSpans.push_back ({n.nn, n.start, n.len});
    // step() has to run for the preview to notice a released key or button and to end.
    tick.restart ();
    return true;
}

// Auditions the chord for a key or another caller. A key press tries the host preview first;
// otherwise the chord goes out as plain MIDI and stays until something releases it, with no timer
// set here.
void StampSound::auditionCurrentChord (bool byKey, bool stopSong)
{
    if (byKey && startChordPreview (true, stopSong))
        return;
    // The preview was refused (recording armed, say): the song it was to replace stops all the same.
    if (auto* host = chordBuild.ctx.host (); stopSong && host != nullptr && host->isTransportRunning ())
        if (const auto& playFrom = chordBuild.ctx.calls.windowCallbacks ().onPlayFrom)
            playFrom (host->ownTransportBeat ());
    // Has to come before the flags are set below, because it clears chordAuditionManual and
    // auditionByKey. It also empties the preview lists, so all pitches can be struck anew.
    stopChordPreview ();
    if (chordBuild.ctx.host () == nullptr || ! gestures.canPreviewNow ())
        return;

    // The chord built on the target, else the chord at the pointer, as the roll's tuning lays them.
    // A new generation: a release still pending for an earlier audition leaves this one alone.
    ++auditionGeneration;
    sendChordAuditionMidi (chordPlacementNotes ());
    chordAuditionManual = true;
    auditionByKey = byKey;
    chordPreviewStartMs = hiResMs ();
    chordPreviewHoverHash = chordAuditionHash ();
    tick.restart ();
}

void StampSound::sendChordAuditionMidi (const std::vector<NoteData>& notes)
{
    if (chordBuild.ctx.host () == nullptr)
        return;
    // Each pitch once, one channel a note from 2 up to 9, with its bend at its start. A channel the
    // play-along holds is passed over: this audition's bend and note-off would land on its note.
    const auto heldThere = [this] (int c)
    { return std::find (auditionChannels.begin (), auditionChannels.end (), c) != auditionChannels.end (); };
    int channel = lowestChannel;
    for (const auto& n : notes)
    {
        // If the play-along holds channels 2 and 3, the first note here goes to 4 and six notes
        // fit.
        while (channel <= lowestAuditionChannelLimit && heldThere (channel))
            ++channel;
        if (channel > lowestAuditionChannelLimit)
            break;
        // Checked before a channel is used up, so a doubled pitch costs none. The list also holds
        // pitches from an earlier call, which is why callers release first.
        if (std::find (previewMidiNotes.begin (), previewMidiNotes.end (), n.nn) != previewMidiNotes.end ())
            continue;
        // The bend joins the note's pitch curve at its start with its finite mp. It is not held
        // for the whole note: later points of the curve are not followed here.
        const int bend = bendFor (n.pitchOffsetAtBeat (n.start) + (std::isfinite (n.mp) ? n.mp : 0.0), false);
        send (0xE0, channel, bend & 127, bend >> 7);
        sendExpressionDefaults (channel);
        send (0x90, channel, n.nn, 80);
        previewMidiNotes.push_back (n.nn);
        previewMidiChannels.push_back (channel);
        ++channel;
    }
}

// Keeps the preview in line with the host, the tool, the key and the mouse, and ends it when one
// of them no longer supports it.
void StampSound::chordPreviewTick ()
{
    auto* host = chordBuild.ctx.host ();
    if (! chordPreviewPlaying && ! chordAuditionManual)
        return;
    // The host ended the preview by itself, so the flags and spans here have to follow.
    if (chordPreviewPlaying && (host == nullptr || ! host->isChordPreviewPlaying ()))
        return stopChordPreview ();
    if (chordBuild.ctx.view.currentTool != 5)
        return stopChordPreview ();
    if (auditionByKey)
    {
        // Without a keyHeld callback the key counts as released.
        if (! keyHeld || ! keyHeld (auditionKeyCode))
            return stopChordPreview ();
        // The held chord follows the pointer's row and the palette.
        if (chordBuildTarget (chordBuild) == nullptr && chordAuditionHash () != chordPreviewHoverHash)
            return auditionCurrentChord (true);
        if (! chordPreviewPlaying)
            return;
    }
    if (chordPreviewPlaying)
    {
        if (chordPreviewMouseHeld && ! (mouseButtonHeld && mouseButtonHeld ()))
            chordPreviewMouseHeld = false;
        // The time runs from the preview's start, not from the mouse release: a 100 ms click is
        // heard for 600 ms, while a two-second hold ends as soon as the button is let go.
        if (! auditionByKey && ! chordPreviewMouseHeld && hiResMs () - chordPreviewStartMs >= 600.0)
            return stopChordPreview ();
        const double at = host->ownTransportBeat ();
        std::vector<int> sounding;
        // Ends are exclusive, so of two steps meeting at beat 5 only the later one counts at 5. A
        // pitch sounding twice is listed once.
        for (const auto& s : chordPreviewSpans)
            if (at >= s.start && at < s.start + s.length
                && std::find (sounding.begin (), sounding.end (), s.note) == sounding.end ())
                sounding.push_back (s.note);
        if (sounding != chordPreviewNotes)
        {
            chordPreviewNotes = std::move (sounding);
            const auto& geo = chordBuild.ctx.view.geometry;
            chordBuild.ctx.surface.repaint (0, geo.headerHeight, geo.keysWidth + 24,
                                            juce::jmax (0, chordBuild.ctx.surface.getHeight () - geo.headerHeight));
        }
    }
}

// Makes the sounding notes match the part of hoverGhost under the beat: it ends notes the beat has
// left, updates the bends of those still in it, then starts the new ones. The four audition lists
// stay parallel throughout.
void StampSound::playAlongChordOnNote (double beat)
{
    const auto hash = ghostHash (hoverGhost);
    // auditionGhostIndices point into hoverGhost, so a changed ghost makes them meaningless and
    // the notes start over. Differing sizes mean notes from another voicing: a triad from
    // startBlockChord has three notes and no indices.
    if (hash != auditionGhostHash || auditionGhostIndices.size () != auditionNotes.size ())
    {
        releaseAuditionNotes ();
        auditionGhostHash = hash;
    }
    auto contains = [beat] (const NoteData& n) { return beat >= n.start && beat < n.start + n.len; };
    auto bendAt = [&] (const NoteData& n)
    { return bendFor (n.pitchOffsetAtBeat (beat) + (std::isfinite (n.mp) ? n.mp : 0.0), true); };
    // Runs from the back so that erasing entry k does not move the entries still to be visited.
    for (size_t k = auditionNotes.size (); k-- > 0;)
    {
        const int index = auditionGhostIndices[k];
        if (index >= 0 && index < (int) hoverGhost.size () && contains (hoverGhost[(size_t) index]))
        {
            const int bend = bendAt (hoverGhost[(size_t) index]);
            // The bend is recomputed at each step to follow the note's pitch curve, but sent only
            // when its wheel value changes.
            if (bend != auditionBends[k])
            {
                auditionBends[k] = bend;
                send (0xE0, auditionChannels[k], bend & 127, bend >> 7);
            }
            continue;
        }
        releaseAuditionNote (auditionNotes[k], auditionChannels[k]);
        for (auto* list : {&auditionNotes, &auditionChannels, &auditionGhostIndices, &auditionBends})
            list->erase (list->begin () + (std::ptrdiff_t) k);
    }
    for (size_t i = 0; i < hoverGhost.size (); ++i)
    {
        const auto& n = hoverGhost[i];
        if (! contains (n)
            || std::find (auditionGhostIndices.begin (), auditionGhostIndices.end (), (int) i)
                   != auditionGhostIndices.end ())
            continue;
        int channel = -1;
        // Searches down from 15 for a channel free of both the play-along and the plain-MIDI
        // audition, since a shared wheel would bend the other's note.
        for (int c = highestChannel; c >= lowestChannel && channel < 0; --c)
            if (std::find (auditionChannels.begin (), auditionChannels.end (), c) == auditionChannels.end ()
                && std::find (previewMidiChannels.begin (), previewMidiChannels.end (), c)
                       == previewMidiChannels.end ())
                channel = c;
        // With all 14 channels taken the remaining notes are left out for now; a later step tries
        // them again if they are still under the beat.
        if (channel < 0)
            break;
        const int bend = bendAt (n);
        send (0xE0, channel, bend & 127, bend >> 7);
        sendExpressionDefaults (channel);
        const int note = juce::jlimit (0, 127, n.nn);
        // Velocity is at least 1, because a note-on with velocity 0 is read as a note-off.
        send (0x90, channel, note, juce::jlimit (1, 127, n.vel));
        auditionNotes.push_back (note);
        auditionChannels.push_back (channel);
        auditionGhostIndices.push_back ((int) i);
        auditionBends.push_back (bend);
    }
    auditionSounding = ! auditionNotes.empty ();
}

// Compares the play position with the chord's place and picks the voicing: the chord on a target,
// an arpeggio or a block chord. When nothing is playing it returns without releasing notes.
void StampSound::runPlaybackAudition ()
{
    auto* host = chordBuild.ctx.host ();
    if (! auditionArmed || host == nullptr)
        return;
    // A note preview also runs the own transport, but it is not the song and must not set off the
    // play-along.
    const bool own = host->isTransportRunning () && ! host->isNotePreviewPlaying ();
    // Armed, it waits for the song however long it takes and through every stop: only the next
    // Space, the audition key or a Space hold let it go.
    if (! (chordBuild.ctx.view.isPlaying.load () || own || host->isHostPlaying ()))
        return;
    const double beat =
        host->isTransportRunning () ? host->ownTransportBeat () : chordBuild.ctx.view.playheadBeat.load ();
    // With a build target the chord built on it plays along as the tuning lays it (not the target).
    if (const auto* target = chordBuildTarget (chordBuild))
    {
        // Laid out afresh at each step, so edits to the target or palette are heard while the song
        // plays; the ghost hash keeps an unchanged chord from being struck again.
        hoverGhost = tuneChordNotes (chordBuild, buildChordGhost (chordBuild, *target), target);
        return playAlongChordOnNote (beat);
    }

    const auto& geo = chordBuild.ctx.view.geometry;
    const double start = juce::jmax (0.0, snapBeat (geo.xToBeat (chordMouseX)));
    // With a start of 4 and a chord length of 2, the chord sounds from beat 4 up to but not
    // including 6.
    const bool inside = beat >= start && beat < start + chordBuild.chords.chordLength;
    const int root = pointerRoot (chordBuild, chordMouseY);
    if (chordBuild.chords.chordArpOn && chordIntervals.size () >= 2)
        return runArpAudition (beat, start, inside, root);
    // The empty list makes the chord start once per pass. Moving the row or changing the palette
    // meanwhile is left to followPointerRow and revoicePlayAlong.
    if (inside && auditionNotes.empty () && root >= 0 && root <= 127)
        startBlockChord (root);
    else if (! inside && ! auditionNotes.empty ())
        releaseAuditionNotes ();
}

// Plays the arpeggio one note at a time on channel 15, choosing the step under the beat.
void StampSound::runArpAudition (double beat, double start, bool inside, int root)
{
    if (! inside)
    {
        if (! stampArpNotes.empty () || ! auditionNotes.empty ())
            releaseAuditionNotes ();
        return;
    }
    if (root < 0 || root > 127)
        return;
    // The steps are kept while a note sounds and rebuilt when nothing does, so a new root or
    // palette is not taken up in the middle of a note.
    if (stampArpNotes.empty () || auditionNotes.empty ())
    {
        stampArpNotes.clear ();
        for (const auto& n : buildChordNotes (chordBuild, root, start, chordBuild.chords.chordLength))
            stampArpNotes.push_back ({n.nn, n.start, n.endBeat ()});
    }
    int index = -1;
    // The first match wins, so where steps overlap only the earlier one in the list is heard.
    for (int i = 0; i < (int) stampArpNotes.size () && index < 0; ++i)
        if (stampArpNotes[(size_t) i].start <= beat && beat < stampArpNotes[(size_t) i].end)
            index = i;
    // Acts only when the step changes. An index of -1 is a gap: the old note ends and no new one
    // starts.
    if (index != stampArpIndex)
    {
        endArpNote ();
        if (index >= 0)
        {
            // The first step finds the channel as something else left its wheel.
            send (0xE0, highestChannel, centreBend & 127, centreBend >> 7);
            sendExpressionDefaults (highestChannel);
            const int note = juce::jlimit (0, 127, stampArpNotes[(size_t) index].note);
            send (0x90, highestChannel, note, 100);
            auditionNotes.push_back (note);
            auditionChannels.push_back (highestChannel);
            stampArpChannel = highestChannel;
        }
        stampArpIndex = index;
    }
    auditionRootNote = root;
    auditionSounding = ! auditionNotes.empty ();
}

// Removes the notes on the arpeggio's channel, from the back because of the erasing. With
// stampArpChannel at -1 nothing matches, so it can be called when no step is sounding.
void StampSound::endArpNote ()
{
    for (size_t k = auditionChannels.size (); k-- > 0;)
        if (auditionChannels[k] == stampArpChannel && k < auditionNotes.size ())
        {
            releaseAuditionNote (auditionNotes[k], stampArpChannel);
            auditionNotes.erase (auditionNotes.begin () + (std::ptrdiff_t) k);
            auditionChannels.erase (auditionChannels.begin () + (std::ptrdiff_t) k);
        }
    stampArpChannel = -1;
}

// Makes no sound itself; runPlaybackAudition starts the chord once the position reaches it.
void StampSound::armPlayAlong ()
{
    auditionArmed = true;
    tick.restart ();
}

// True only for a sounding block chord: a chord on a target leaves auditionRootNote at -1, and an
// arpeggio fills stampArpNotes.
bool StampSound::playAlongChordSounds () const noexcept
{
    return auditionArmed && auditionSounding && auditionRootNote >= 0 && ! auditionNotes.empty ()
           && stampArpNotes.empty ();
}

// Voices the sounding block chord again with the current palette at the pointer's row. With a row
// outside 0 to 127 the old chord is released and nothing replaces it here.
void StampSound::revoicePlayAlong ()
{
    if (! playAlongChordSounds ())
        return;
    releaseAuditionNotes ();
    const int root = pointerRoot (chordBuild, chordMouseY);
    if (root < 0 || root > 127)
        return;
    voiceChordUpward (root);
}

// A non-finite beat is handed back unsnapped, so a caller that needs a real position checks for
// itself.
double StampSound::snapBeat (double beat) const noexcept
{
    // The roll's own snap, through the groove: a chord heard is the chord a click places.
    return std::isfinite (beat) ? chordBuild.ctx.edits.snapBeatToGrid (beat, false) : beat;
}

// Wider than keepsTickRunning: it also counts notes still listed, so that step() can clear them
// when the tool changes.
bool StampSound::anyActive () const noexcept
{
    return chordPreviewPlaying || chordAuditionManual || auditionArmed || auditionSounding || ! auditionNotes.empty ()
           || ! previewMidiNotes.empty () || spaceAuditionArmed;
}

// One pass of the repeating work. It settles a held Space first, so a chord started by it is
// already checked by chordPreviewTick in the same pass.
void StampSound::step ()
{
    auto* host = chordBuild.ctx.host ();
    // A Space tap shorter than 300 ms does not audition (ms counter: the system clock jumps).
    if (spaceAuditionArmed && host != nullptr)
    {
        const bool down = keyHeld && keyHeld (32);
        if (down && msCounter () - spaceAuditionStartMs > 300u)
        {
            // The play-along is disarmed and its notes released first, or it would sound beside
            // the held chord and block some of its channels.
            spaceAuditionArmed = auditionArmed = false;
            releaseAuditionNotes ();
            // Has to be set before the tick below, which stops a key-held audition whose key is
            // not down.
            auditionKeyCode = 32;
            // The song the tap started gives way to the held chord.
            auditionCurrentChord (true, true);
        }
        else if (! down)
            spaceAuditionArmed = false;
    }

    chordPreviewTick ();
    runPlaybackAudition ();

    if (! auditionNotes.empty () && ! auditionArmed && ! auditionSounding)
        releaseAuditionNotes ();
    // Leaving tool 5 ends all three kinds of sound and disarms the play-along, so returning to the
    // tool does not bring it back.
    if (chordBuild.ctx.view.currentTool != 5 && anyActive ())
    {
        stopChordPreview ();
        releaseAuditionNotes ();
        auditionArmed = false;
    }
}

// A brief plain-MIDI audition is not counted, because scheduleAuditionRelease ends it without the
// tick.
bool StampSound::keepsTickRunning () const noexcept
{
    return auditionArmed || auditionByKey || auditionSounding || chordPreviewPlaying || chordAuditionManual
           || spaceAuditionArmed;
}

} // namespace quirkstave
