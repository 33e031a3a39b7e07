#pragma once

#include "model/KeySpelling.h"
#include "model/LiveTake.h"
#include "model/NoteData.h"
#include "model/PlaybackModes.h"
#include "sketch/SketchDocument.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace juce
{
class MidiMessage;
}

namespace quirkstave
{

class Arrangement;
class AudioLayerSet;

/** One voice of poly trigger playback as the roll draws its playhead: it started at origin (the
    own transport's beats) on the cue at cueBeat, whose region of length beats loops back to
    loopBack beats after its start while held. */
struct CuePlayhead
{
    bool active = false;
    double origin = 0.0, cueBeat = 0.0, length = 0.0, loopBack = 0.0;
    int colour = 0;
};

/** What the piano roll asks of the processor it edits for, and all it may ask: the roll includes
    this header, never the processor's. The processor implements it; tests give the roll a small
    fake. Each function says the thread it may be called on. */
class RollHost
{
public:
    virtual ~RollHost () = default;

    //==================================================================== transport and host
    /** True inside a plug-in host, false in the standalone program. Any thread. */
    virtual bool isPlugin () const noexcept = 0;
    /** The host's transport position in beats at the last block, when the host told one. Any thread. */
    virtual std::optional<double> hostPositionBeats () const noexcept = 0;
    /** The live tempo in beats per minute. Any thread. */
    virtual double tempoBpm () const noexcept = 0;
    /** The highest LFO rate the engine follows, in Hz (sample rate x 16 / block size / 6), 0 when
        not known. Any thread. */
    virtual double engineRateCapHz () const noexcept { return 0.0; }
    /** Set while the processor's own transport runs. Any thread. */
    virtual bool isTransportRunning () const noexcept = 0;
    /** The sketch's time signature {numerator, denominator}. Any thread. */
    virtual std::pair<int, int> sketchTimeSignature () const noexcept { return {4, 4}; }
    /** Stores the sketch's time signature (each part 1..32). Any thread. */
    virtual void setTimeSignature (int /*numerator*/, int /*denominator*/) noexcept {}
    /** Sets the program's own tempo (beats per minute, the caller keeps it in 20..999). Any thread. */
    virtual void setOwnTempoBpm (double /*bpm*/) noexcept {}
    /** Whether a plug-in is loaded as the instrument. Any thread. */
    virtual bool isSynthHosted () const noexcept { return false; }
    /** The loaded plug-in's name; empty for the built-in instruments. Message thread. */
    virtual juce::String hostedSynthName () const { return {}; }
    /** The song's patterns, or null where there is no song. Message thread. */
    virtual Arrangement* songArrangement () noexcept { return nullptr; }
    /** The id of the pattern open in the roll, 0 none. Any thread. */
    virtual int editedPatternId () const noexcept { return 0; }
    /** An extension's stored text in the sketch, empty when it has none. Any thread. */
    virtual juce::String extensionSketchData (const juce::String& /*extensionId*/) { return {}; }
    /** Replaces an extension's stored text in the sketch when, with every other extension's text, it
        keeps the sketch's extension data within totalLimitBytes of UTF-8; false (nothing changed)
        otherwise. The check and the store are one step. Any thread. */
    virtual bool setExtensionSketchData (const juce::String& /*extensionId*/, const juce::String& /*text*/,
                                         std::size_t /*totalLimitBytes*/)
    {
        return false;
    }
    /** Set while the host bypasses the processor or has suspended it. Any thread. */
    virtual bool isHostBypassed () const noexcept = 0;
    /** What plays the notes: the pattern, or the trigger cues. Any thread. */
    virtual PlaybackMode playbackMode () const noexcept = 0;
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
    /** The file the sketch was last saved to or opened from; empty for a new sketch. Any thread. */
    virtual juce::String sketchFilePath () const { return {}; }
    /** The MIDI-effect edition, which hosts no plug-in. Any thread. */
    virtual bool isMidiEffectEdition () const noexcept { return false; }
    /** The last controller, pitch-wheel or channel-pressure message on the input: its encoded
        number (-1 bend, -2 pressure), its channel 1..16, and a counter raised after each. Any
        thread. */
    virtual int ccLearnCounter () const noexcept { return 0; }
    virtual int ccLearnNumber () const noexcept { return 0; }
    virtual int ccLearnChannel () const noexcept { return 1; }
    /** Whether the roll's paint stages and input handlers time themselves. Any thread. */
    virtual bool isTimingOn () const noexcept = 0;
    /** Whether the host's transport played at the last block. Any thread. */
    virtual bool isHostPlaying () const noexcept = 0;
    /** Where the own transport last started playing, in beats. Any thread. */
    virtual double playStartBeat () const noexcept = 0;
    /** The sketch's playback offset in milliseconds (any sign). Any thread. */
    virtual int playbackOffsetMs () const noexcept = 0;
    /** A copy of the trigger cues as the message thread edits them. Message thread. */
    virtual std::vector<TriggerCueRecord> triggerCues () const = 0;
    /** Replaces the trigger cues with the roll's edited list and hands them to the audio thread.
        Message thread. */
    virtual void setTriggerCues (const std::vector<TriggerCueRecord>& cues) = 0;
    /** Switches trigger playback on or off. Message thread. */
    virtual void setTriggersEnabled (bool) noexcept {}
    /** The trigger switches as the setup window edits them. Any thread. */
    virtual bool triggersEnabled () const noexcept { return false; }
    virtual bool triggerLoopWhileHeld () const noexcept { return true; }
    virtual void setTriggerLoopWhileHeld (bool) noexcept {}
    virtual bool triggerTieAtLoop () const noexcept { return false; }
    virtual void setTriggerTieAtLoop (bool) noexcept {}
    /** 1 when cues overlap (POLY), else one at a time (MONO). Any thread. */
    virtual int triggerPolyMode () const noexcept { return 1; }
    virtual void setTriggerPolyMode (int) noexcept {}
    /** The cue whose key the next played note becomes, -1 none. The setter changes it between two
        raises of the learn counter, so a key noted under the old cue is dropped. Message thread. */
    virtual int triggerLearnCue () const noexcept { return -1; }
    virtual void setTriggerLearnCue (int) noexcept {}
    /** Forgets a key the audio thread noted that the tick has not applied yet. Message thread. */
    virtual void dropPendingTriggerLearn () noexcept {}
    /** Whether one of the trigger playheads plays the cue. Any thread. */
    virtual bool isTriggerCuePlaying (int) const noexcept { return false; }
    /** The trigger modulation routes as the setup window edits them. Message thread. */
    virtual std::vector<TriggerRouteRecord> triggerRouteRecords () const { return {}; }
    /** Replaces the routes; they reach the audio thread with the next publication of the cues
        (setTriggerCues). Message thread. */
    virtual void setTriggerRouteRecords (const std::vector<TriggerRouteRecord>&) {}
    /** Whether the setup window's MOD MATRIX section is open: kept per instance across windows.
        Message thread. */
    virtual bool modMatrixExpanded () const noexcept { return false; }
    virtual void setModMatrixExpanded (bool) noexcept {}
    /** Whether the notes reach the output at all (OFF in the header turns it off). Any thread. */
    virtual bool isOutputEnabled () const noexcept { return true; }
    virtual void setOutputEnabled (bool) noexcept {}
    /** What plays the notes, for a roll without a window that keeps the mode. Message thread. */
    virtual void setPlaybackMode (PlaybackMode) noexcept {}

    //==================================================================== stored states
    /** The host's "State" parameter value, 0..1 (0 without one). Any thread. */
    virtual float stateParameterValue () const noexcept { return 0.0f; }
    /** When a host's State switch lands: 0 at once, 1 at the next bar, 2 at the next loop. Any
        thread. */
    virtual int stateAutoTiming () const noexcept { return 0; }
    virtual void setStateAutoTiming (int) noexcept {}
    /** The next pending State is the roll's, not the host's: it lands at the loop wrap or when the
        transport stops, whatever the timing. Message thread. */
    virtual void aimStateSwitchAtLoop () noexcept {}
    /** Takes the audio thread's report that a pending State has started to play. Any thread. */
    virtual bool takeStateSwitchLanded () noexcept { return false; }
    /** Set while the song arrangement plays in place of the pattern. Any thread. */
    virtual bool isSongPlaying () const noexcept { return false; }

    //==================================================================== notes and playing
    /** How many notes are soloed, as the roll last told it. Any thread. */
    virtual int getSoloCount () const noexcept = 0;
    /** Tells the processor the solo count; resync refreshes the engine's note view too. Any thread. */
    virtual void setSoloCount (int count, bool resync) noexcept = 0;
    /** Set while a gesture moves or resizes notes. Message thread. */
    virtual void setNotesBeingDragged (bool dragging) noexcept = 0;
    /** The 128 keys held on the MIDI input, bit n of the first word for note n < 64, bit n - 64 of
        the second for the rest. Any thread. */
    virtual std::array<juce::uint64, 2> heldInputNotes () const noexcept = 0;
    /** The channels that hold a key on the MIDI input (bit n for channel n + 1), each with its
        first held key moved by the channel's bend, in semitones. Any thread. */
    struct HeldInputChannels
    {
        std::uint16_t mask = 0;
        std::array<float, 16> pitches{};
        std::array<int, 16> firstNotes{}; // the held key each pitch is bent from
    };
    virtual HeldInputChannels heldInputPitches () const noexcept { return {}; }
    /** Whether MIDI input is coming in: a key is held on it, or a note came in lately. Any thread. */
    virtual bool hasMidiInput () const noexcept { return false; }
    /** A trigger route source's live value on the input (sources as the routes number them: 14-bit
        bends, 7-bit for the rest; source 5 reads controller cc); -1 for no source. Any thread. */
    virtual int liveModInput (int /*source*/, int /*cc*/) const noexcept { return -1; }
    /** Route source learn: armed, the next control moved on the input becomes the learned source,
        which the window takes once. Arming forgets an earlier one. Message thread. */
    virtual void setModSourceLearnArmed (bool) noexcept {}
    virtual bool isModSourceLearnArmed () const noexcept { return false; }
    virtual bool takeLearnedModSource (int& /*source*/, int& /*cc*/) noexcept { return false; }
    /** The keys a built-in instrument plays now, as heldInputNotes words; none while a plug-in
        is the instrument. Any thread. */
    virtual std::array<juce::uint64, 2> instrumentKeys () const noexcept { return {}; }
    /** The voices of poly trigger playback, each with its playhead inside its cue: false, leaving
        the list alone, outside poly trigger playback. Any thread. */
    virtual bool triggerPlayheads (std::array<CuePlayhead, 8>&) const noexcept { return false; }
    /** The bend range (semitones) that recorded input bends are read with. Any thread. */
    virtual int inputBendRange () const noexcept = 0;
    /** The bend range (semitones) of the output mode in force: the pitch wheel's in one-channel
        output, else the MPE notes'. Any thread. */
    virtual int pitchBendRange () const noexcept = 0;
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
    /** Where the own transport (or the preview it plays) is, in beats. Any thread. */
    virtual double ownTransportBeat () const noexcept = 0;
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

    /** The meter the host last reported, {0, 0} while it has reported none. Any thread. */
    virtual std::pair<int, int> hostTimeSignature () const noexcept { return {0, 0}; }
    /** Whether the roll's time signature follows the host's ("Auto (follow host)"). Any thread
        reads; the message thread sets. */
    virtual bool followsHostTimeSignature () const noexcept { return false; }
    virtual void setFollowHostTimeSignature (bool) noexcept {}

    //==================================================================== recording
    virtual bool isRecordArmed () const noexcept = 0; // any thread
    /** Armed, with the own transport or the host's playing. Any thread. */
    virtual bool isRecordingTake () const noexcept = 0;
    /** A copy of the takes being recorded; false when none could be read. Message thread. */
    virtual bool readLiveTakes (LiveTakes& out) const noexcept = 0;
    /** Hands a note played on the computer keyboard during a take to the recorded notes, which the
        window drains with the audio thread's; false when no take records or nobody drains.
        Message thread. */
    virtual bool pushKeyboardRecordedNote (NoteData&&) { return false; }

    //==================================================================== instances and Link
    /** Whether this instance's notes are linked to another instance's. Message thread. */
    virtual bool isNoteLinked () const = 0;
    /** The linked instance's colour, 0 when not linked. Message thread. */
    virtual juce::uint32 linkedInstanceColour () const = 0;
    /** Pushes this roll's edits to the linked instance when they have not reached it. Message thread. */
    virtual void followNoteLink () = 0;
    /** How many other instances run in this process. Message thread. */
    virtual int otherInstanceCount () const = 0;

    /** An instance of this process as the roll knows it: by identity only. */
    using InstanceId = const void*;
    struct LinkRow
    {
        InstanceId instance = nullptr;
        juce::String name;
        juce::uint32 colour = 0;
        int noteCount = 0;
        bool self = false;
        /** Moves whenever the instance's notes change; -1 when the host cannot tell. */
        std::int64_t version = -1;
    };
    struct LinkedNote
    {
        NoteData note;
        juce::uint32 colour = 0;
        juce::String name;
        InstanceId instance = nullptr; // none for this instance's own set-aside notes
    };
    enum class LinkResult
    {
        done,
        refused, // the other instance already uses this one the same way
        failed,  // the other's synth could not be loaded here; the own synth is back
        gone     // the other instance is no longer there
    };
    /** Every instance of the process in a stable order, this one flagged. Message thread. */
    virtual std::vector<LinkRow> linkInstances () { return {}; }
    /** The notes of every other instance not excluded. Message thread. */
    virtual std::vector<LinkedNote> linkedNotes (const std::set<InstanceId>& /*excluded*/) { return {}; }
    /** Records that this instance has now seen every other one (the unseen start hidden) and
        returns the instances whose notes it hides. Message thread. */
    virtual std::set<InstanceId> syncLinkHidden () { return {}; }
    virtual void publishLinkHidden (const std::set<InstanceId>&) {} // message thread
    virtual InstanceId linkSelf () const { return nullptr; }        // any thread
    /** The instance whose notes this one edits, and whose synth it plays. Message thread. */
    virtual InstanceId linkEditTarget () const { return nullptr; }
    virtual InstanceId linkSynthSource () const { return nullptr; }
    virtual bool isLinkInstanceAlive (InstanceId) const { return false; } // message thread
    virtual juce::String linkInstanceName (InstanceId) const { return {}; }
    /** Edits the other instance's notes here (its earlier target gets this roll's edits first). */
    virtual LinkResult startLinkEdit (InstanceId) { return LinkResult::gone; }
    /** Writes the edits back and brings this instance's own notes back. Message thread. */
    virtual void stopLinkEdit () {}
    virtual LinkResult useSynthOf (InstanceId) { return LinkResult::gone; }
    virtual void restoreLinkedSynth () {} // message thread
    /** This instance's own notes, set aside while it edits another one. Message thread. */
    virtual std::vector<NoteData> linkSavedOwnNotes () const { return {}; }
    /** The display name other instances list (blank gives "Quirkstave"); saved with the sketch. */
    virtual void renameLinkInstance (const juce::String&) {}

    //==================================================================== sketch records
    /** The roll's key spelling, copied whole whenever the roll rebuilds it, with the packed key it
        was built from. Message thread. */
    virtual void setNoteNaming (const KeySpelling& spelling, int key) = 0;
    /** The rows' names and colours the sketch keeps. Message thread. */
    virtual void setCustomNoteSettings (const std::map<int, CustomNoteSetting>& settings) = 0;
    /** The name of a mapped parameter, empty when it is not mapped. Message thread. */
    virtual juce::String parameterLaneName (int parameterIndex) const = 0;
    /** The audio scan layers. Message thread. */
    virtual AudioLayerSet& getAudioLayers () noexcept = 0;
};

} // namespace quirkstave
