#pragma once

#include "model/NoteData.h"
#include "model/PlaybackModes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <utility>
#include <vector>

namespace quirkstave
{

/** What the roll makes sound and how it leaves: the output's channels and bend range, the MIDI the
    roll hands to the audio thread, the auditions and previews, and the instrument that plays them.
    The rings and previews are the message thread's; reads of the output are for any thread. */
class RollSoundHost
{
public:
    virtual ~RollSoundHost () = default;

    /** How the notes leave as MIDI. Any thread. */
    virtual OutputMode outputMode () const noexcept = 0;
    /** One-channel output sends pressure as polyphonic aftertouch (else channel pressure). Any
        thread. */
    virtual bool pressureAsPolyAftertouch () const noexcept { return false; }
    /** One-channel output's pressure: polyphonic aftertouch (true) or channel pressure. Message
        thread. */
    virtual void setPressureAsPolyAftertouch (bool) noexcept {}
    /** Multi-channel output is switched on: only then do notes keep the channel they name. Any
        thread. */
    virtual bool multiChannelOutputOn () const noexcept { return false; }
    /** The first and last channel multi-channel output rotates notes over. Any thread. */
    virtual std::pair<int, int> multiChannelRange () const noexcept { return {1, 8}; }
    /** The notes are spread over that channel range (else MPE or one channel). Any thread. */
    virtual bool multiChannelOutput () const noexcept { return false; }
    /** The bend range (semitones) of the output mode in force: the pitch wheel's in one-channel
        output, else the MPE notes'. Any thread. */
    virtual int pitchBendRange () const noexcept = 0;
    /** The MPE notes' bend range (semitones), whichever output mode is in force. Any thread. */
    virtual int mpeBendRange () const noexcept { return pitchBendRange (); }
    /** Whether a plug-in is loaded as the instrument. Any thread. */
    virtual bool isSynthHosted () const noexcept { return false; }
    /** The loaded plug-in's name; empty for the built-in instruments. Message thread. */
    virtual juce::String hostedSynthName () const { return {}; }
    /** The keys a built-in instrument plays now, as heldInputNotes words; none while a plug-in
        is the instrument. Any thread. */
    virtual std::array<juce::uint64, 2> instrumentKeys () const noexcept { return {}; }

    /** Hands a message to the processor's interface MIDI ring (auditions on channel 16, the
        Stamp tool's chords on 15 down to 2; a full ring drops it). Message thread. */
    virtual void pushGuiMidiMessage (const juce::MidiMessage& message) noexcept = 0;
    /** Hands a message to the processor's injected-input ring: the next block takes it as incoming
        MIDI at sample 0 (a full ring drops it, never a note-off). Message thread. */
    virtual void pushInjectedMidiMessage (const juce::MidiMessage& message) noexcept = 0;
    /** Asks the audio thread to end every sounding note at its next block. Any thread. */
    virtual void requestAllNotesOff () noexcept = 0;
    /** Plays one count-in click from its start at the next block. Message thread. */
    virtual void playCountInClick () noexcept {}

    /** Whether the note preview plays (a chord preview among them). Any thread. */
    virtual bool isNotePreviewPlaying () const noexcept = 0;
    /** Plays notes through the current instrument as a chord audition, with their curves, from
        startBeat for at least a quarter beat, once or looping; any running preview gives way.
        The notes reach the audio thread as one publication. False when nothing started (no
        notes, the host's transport plays, recording is armed). Message thread. */
    virtual bool startChordPreview (const std::vector<NoteData>& /*notes*/, double /*startBeat*/, double /*spanBeats*/,
                                    bool /*loop*/)
    {
        return false;
    }
    /** Swaps the notes and span of the running chord audition, which keeps playing; false when
        no chord audition runs. Message thread. */
    virtual bool replaceChordPreview (const std::vector<NoteData>& /*notes*/, double /*startBeat*/,
                                      double /*spanBeats*/)
    {
        return false;
    }
    /** Ends the chord audition (no other preview). Message thread. */
    virtual void stopChordPreview () {}
    /** Whether the chord audition still plays. Any thread. */
    virtual bool isChordPreviewPlaying () const noexcept { return false; }
    /** Plays these notes mixed into the current pattern whenever the transport plays, until an
        empty list takes them out (a tool's audible preview). Message thread. */
    virtual void setPreviewOverlay (const std::vector<NoteData>&) {}
    /** Mixes the preview notes into the pattern again when the pattern changed. Message thread. */
    virtual void refreshPreviewOverlay () {}
};

} // namespace quirkstave
