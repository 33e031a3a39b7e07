#pragma once

namespace quirkstave
{

struct NoteData;

/** The roll's entry points for how a note sounds that the controllers which sound or record
    notes call: bends in the host's range, the scale's pitch and a recorded note's finish. Each
    forwards to the roll. Message thread. */
class RollSoundCalls
{
public:
    virtual ~RollSoundCalls () = default;

    /** A note's bend (0..16383) at a position (0..1) of it in the host's output bend range. */
    virtual int previewPitchBendValue (const NoteData& note, double position) const noexcept = 0;
    /** 8192 / the host's bend range (48 without a host, at most 96). */
    virtual double pitchBendUnitsPerSemitone () const noexcept = 0;
    /** The nearest pitch of the highlighted scale while Scale Lock is on; the pitch otherwise. */
    virtual int snapPitchToScale (int pitch) const noexcept = 0;
    /** Finishes a freshly recorded note with the Record settings; the note's id. */
    virtual int finishRecordedNote (int noteId, bool fromAudio, bool captureVibrato) = 0;
    /** Where a polished take's pitch levels sit for one note, in semitones. */
    virtual double polishReferenceOffset (const NoteData& note) const noexcept = 0;
};

} // namespace quirkstave
