#pragma once

#include "model/NoteData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace quirkstave
{

class RollGestures;
class RollTick;
class StampSoundCalls;
struct ChordBuildParts;

/** What the Stamp tool makes audible, advanced by the roll's tick: a chord preview through the
    host's note preview (stopped after its time, its sounding notes lit on the keys), the chord
    auditioned while Space is held, and the chord under the pointer sounding while the transport
    plays through it, one MIDI channel per note from 15 down to 2. Message thread. */
class StampSound
{
public:
    /** chordBuild gives the pointer context, the palette's chord settings and the note design;
        the tick is restarted while something sounds; the gestures say whether a preview may
        sound now. */
    StampSound (ChordBuildParts& chord, RollTick& t, const RollGestures& g, StampSoundCalls& c) noexcept
        : chordBuild (chord), tick (t), gestures (g), calls (c)
    {
    }

    /** One tick's share (after the press-and-hold completions, before the count-in). */
    void step ();
    /** Something of the preview or audition still needs the tick. */
    bool keepsTickRunning () const noexcept;

    /** Ends the chord preview: the host's preview stops, the lit keys go out. */
    void stopChordPreview ();
    /** Every held note of the play-along (and of the wheel's voicing) gets its note-off and a centre
        bend on its channel; a plain-MIDI audition's notes are left to their own release. Message thread. */
    void releaseAuditionNotes ();
    /** Every note a plain-MIDI audition sent gets its note-off and a centre bend. Message thread. */
    void releasePreviewNotes ();
    /** Sounds the chord under the pointer now (a held key, or the palette): through the host's
        note preview when it can start (a held key; stopSong lets it stop the own transport's
        song), else as plain MIDI when a preview may sound now. */
    void auditionCurrentChord (bool byKey, bool stopSong = false);
    /** The play-along's block chord follows the pointer's row (clamped to the keys) on the move: the old notes let go,
        the chord at the new row voiced from channel 2 up (velocity 100, bass on the next channel).
        The key-held audition follows on the tick instead. Message thread. */
    void followPointerRow (float mouseY);
    /** Sounds notes as plain MIDI: each pitch once, the k-th on channel k + 2 up to 9 (passing over a
        channel the play-along holds), with its bend at its start and velocity 80; they join the
        preview notes, apart from the play-along's. Nothing without a host. Message thread. */
    void sendChordAuditionMidi (const std::vector<NoteData>& notes);
    /** Plays the chord through the host's note preview with its curves, looping while the key
        (fromKey) or a mouse button on the roll holds it; force lets it interrupt the own
        transport. False when it could not start. */
    bool startChordPreview (bool fromKey, bool force);
    /** The chord as the Stamp would write it now: built on the target (with the target unless
        the arpeggio replaces it), else at the pointer's row and snapped beat. */
    std::vector<NoteData> chordPlacementNotes () const;

    /** The chord's notes at a root: inverted, with the bass note (-1 for none) below. */
    std::vector<int> chordNotes (int root, int& bass) const;

    /** The hash of a list of ghost notes: pitch, start, length and micro-offset at 1/4096. */
    static std::uint64_t ghostHash (const std::vector<NoteData>& ghost) noexcept;

    bool chordPreviewPlaying = false, chordAuditionManual = false, chordPreviewMouseHeld = false;
    double chordPreviewStartMs = 0.0; // high-resolution clock
    std::int64_t chordPreviewHoverHash = 0;
    struct Span
    {
        int note = 60;
        double start = 0.0, length = 0.0;
    };
    std::vector<Span> chordPreviewSpans;
    /** The preview notes sounding at the preview's position: the keys column lights them. */
    std::vector<int> chordPreviewNotes;

    bool auditionArmed = false, auditionSounding = false, auditionByKey = false;
    int auditionKeyCode = 32;
    int auditionRootNote = -1;
    /** Index-aligned: note numbers and channels of the play-along's held notes; for a ghost audition
        also the ghost note's index and the bend sent last. */
    std::vector<int> auditionNotes, auditionChannels, auditionGhostIndices, auditionBends;
    /** Index-aligned: note numbers and channels of a plain-MIDI audition's notes (brief or key-held),
        kept apart so that neither ends the other's. */
    std::vector<int> previewMidiNotes, previewMidiChannels;
    std::uint64_t auditionGhostHash = 0;
    int chordBassNote = -1, chordBassChannel = -1;
    /** The arpeggiated play-along: the chord's notes in time, the one sounding (-1 none) and its
        channel. */
    struct ArpNote
    {
        int note = 60;
        double start = 0.0, end = 0.0;
    };
    std::vector<ArpNote> stampArpNotes;
    int stampArpIndex = -1, stampArpChannel = -1;
    /** Space with the Stamp tool arms the play-along: the chord under the pointer sounds whenever
        the transport reaches it, until the next Space, the audition key or a Space hold. */
    void armPlayAlong ();
    /** The play-along's block chord at the pointer sounds (not an arpeggio, not on a target). */
    bool playAlongChordSounds () const noexcept;
    /** A wheel step under a sounding play-along chord: its notes end and the palette's chord at
        the pointer's row sounds at once, held on channels 2 up, the bass after it. */
    void revoicePlayAlong ();

    float chordMouseX = -1.0f, chordMouseY = -1.0f;
    /** Space pressed with the Stamp tool, waiting to see whether it is held (ms counter). */
    bool spaceAuditionArmed = false;
    juce::uint32 spaceAuditionStartMs = 0;

    // The palette sets the chord's intervals, inversion, bass and arpeggio.
    // With a build target the play-along sounds the chord built on it (hoverGhost, tuned).
    std::vector<int> chordIntervals{0, 4, 7};

    /** One note of a chord the Stamp places. */
    struct Placed
    {
        int pitch = 60;
        double start = 0.0, length = 0.0;
    };
    /** The chord at a root from start for length: the chord notes then the bass, or with the
        arpeggio on its steps, the bass held under them (or taking part when it is in the arp). */
    std::vector<Placed> chordPlacement (int root, double start, double length) const;

    /** After a palette change, with the preview switch on: the chord at the pointer sounds for a
        moment (a held audition key restarts its own audition instead). */
    void reauditionChord ();
    /** Follows the chord built on the build target (every tick with the Stamp tool, and before a
        selection change or a palette change plays it): when that chord changed since it was last
        seen, or the palette asked for it, it sounds again. A target that just appeared is only
        noted. True when it played the chord. */
    bool updateChordGhost ();
    /** A selection change with the Stamp tool sounds the chord on the build target it leads to,
        also one that just appeared (a Stamp press plays its own and marks the selection seen). */
    void selectionChangeAudition ();
    /** With the Stamp tool, a chord on the build target and the preview switch on: the chord
        follows the target (a moved note) and sounds, once. False, doing nothing, otherwise. */
    bool previewChordOnTarget ();
    /** Notes the roll's selection; true when it differs from the one seen last. */
    bool selectionChanged (const std::set<int>& selection);
    /** The chord on the build target as last seen (0: no target). */
    std::uint64_t targetFingerprint = 0;
    std::set<int> selectionSeen;
    /** Raised by every timed audition; a pending release acts only on its own generation. */
    int auditionGeneration = 0;
    /** Releases the audition after delayMs unless a newer one started; while a mouse button is
        down on the roll it looks again every 100 ms. */
    void scheduleAuditionRelease (int generation, int delayMs);
    /** A mouse button is down on the roll (null: asks the roll); tests replace it. */
    std::function<bool ()> mouseHeldOnRoll;
    /** Where the pointer is now over the roll (null: asks the roll), for a last pointer y that lies
        above the note area; tests replace it. */
    std::function<juce::Point<float> ()> pointerOnRoll;
    /** Which chord a held audition plays: the palette and the row of the last pointer y (of the
        pointer's place now when that lies above the note area). */
    std::int64_t chordAuditionHash () const;
    std::vector<NoteData> hoverGhost;

    /** The clocks and the key state; tests step them. */
    std::function<juce::uint32 ()> msCounter = [] { return juce::Time::getMillisecondCounter (); };
    std::function<double ()> hiResMs = [] { return juce::Time::getMillisecondCounterHiRes (); };
    std::function<bool (int keyCode)> keyHeld = [] (int keyCode)
    { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };
    std::function<bool ()> mouseButtonHeld = []
    { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown (); };

private:
    ChordBuildParts& chordBuild;
    RollTick& tick;
    const RollGestures& gestures;
    StampSoundCalls& calls;

    void send (int status, int channel, int data1, int data2);
    void releaseAuditionNote (int note, int channel);
    float pointerYNow () const;
    /** The row a chord at the pointer is built on. */
    int placementRoot () const;
    void sendExpressionDefaults (int channel);
    /** A note's bend on the MPE range; the play-along's stays centred on a single pitch wheel. */
    int bendFor (double semitones, bool playAlong) const noexcept;
    void chordPreviewTick ();
    void runPlaybackAudition ();
    void startBlockChord (int root);
    void playAlongChordOnNote (double beat);
    void voiceChordUpward (int root);
    void runArpAudition (double beat, double start, bool inside, int root);
    void endArpNote ();
    bool anyActive () const noexcept;
    /** The beat on the roll's time grid (swung by an active groove) when time snapping is on. */
    double snapBeat (double beat) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (StampSound)
};

} // namespace quirkstave
