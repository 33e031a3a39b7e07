#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace quirkstave
{

class RollGestures;
class RollKeyboardNotes;
class RollSoundCalls;
class RollStampPalette;
class StampSound;
struct RollPointerContext;

/** The drag audition: every note under a dragged beat sounds with its bend there, each on a
    channel of its own from 2 up, and the Stamp tool's chord being placed sounds beside it from
    channel 15 down. Both go to the host's interface ring. Message thread. */
class RollDragAudition
{
public:
    RollDragAudition (const RollPointerContext& c, RollGestures& g, RollKeyboardNotes& k, RollStampPalette& p,
                      StampSound& st, RollSoundCalls& sc) noexcept
        : ctx (c), gestures (g), keyboardNotes (k), stampPalette (p), stampSound (st), sound (sc)
    {
    }

    struct Voice
    {
        int noteId = -1, channel = 0, noteNumber = 60, bend = 8192;
    };

    /** Sounds the notes under the beat (at most 12, in the roll's note order): a note already
        sounding keeps its channel and only bends, notes no longer under the beat end. */
    void auditionDraggedNotes (double beat);
    /** Ends the drag audition and the chord placement's. */
    void stopDragAudition ();
    /** With the Stamp tool on its Chords tab: the chord the Stamp would place now sounds, again
        only when its notes or bends changed. */
    void auditionChordPlacement ();
    void stopChordPlacementAudition ();
    bool sounding () const noexcept { return ! dragAuditionNotes.empty () || ! chordAuditionNotes.empty (); }

    std::vector<Voice> dragAuditionNotes;
    double dragAuditionBeat = -1.0;                      // negative while nothing is auditioned
    std::vector<std::pair<int, int>> chordAuditionNotes; // (note, channel)
    std::uint64_t chordAuditionHash = 0;

private:
    const RollPointerContext& ctx;
    RollGestures& gestures;
    RollKeyboardNotes& keyboardNotes;
    RollStampPalette& stampPalette;
    StampSound& stampSound;
    RollSoundCalls& sound;
    void end (int note, int channel);
    void start (int note, int channel, int bend, int velocity);
};

} // namespace quirkstave
