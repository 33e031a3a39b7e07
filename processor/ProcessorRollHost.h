/*
 * Lets the roll work with the audio processor through the RollHost interface alone, without
 * depending on the processor class. The overrides are grouped by role: transport, sound, input,
 * triggers, sketch and link. An exception that leaves a noexcept override ends the program; the
 * overrides without noexcept, many of which pass lists or strings, may throw. Apart from one flag
 * for the mod matrix, the object holds only a reference to the processor.
 */
#pragma once

#include "processor/RollHost.h"

namespace quirkstave
{

// A forward declaration is enough, since the class only stores a reference; whoever includes this
// header does not pull in the whole processor.
class QuirkstaveAudioProcessor;

/** The processor as the roll sees it: each role the roll asks of it, answered from the processor's
    parts. The processor holds one and hands the roll a pointer to it; each function runs on the
    thread its role states. */
class ProcessorRollHost final : public RollHost
{
public:
    // Only binds the reference and calls nothing on the owner, so it may run while the processor
    // is still being constructed.
    explicit ProcessorRollHost (QuirkstaveAudioProcessor& owner) noexcept : processor (owner) {}

    // RollTransportHost
    void setTimeSignature (int numerator, int denominator) noexcept override;
    bool isPlugin () const noexcept override;
    // The optional tells a missing position apart from beat 0.0, so test it before reading the
    // value.
    std::optional<double> hostPositionBeats () const noexcept override;
    double tempoBpm () const noexcept override;
    double engineRateCapHz () const noexcept override;
    bool isTransportRunning () const noexcept override;
    std::pair<int, int> sketchTimeSignature () const noexcept override;
    // A sketch load takes over the stored tempo only in the standalone program; in a plugin the
    // processor's own tempo stays as it was.
    void setOwnTempoBpm (double bpm) noexcept override;
    bool isHostBypassed () const noexcept override;
    PlaybackMode playbackMode () const noexcept override;
    bool isTimingOn () const noexcept override;
    bool isHostPlaying () const noexcept override;
    double playStartBeat () const noexcept override;
    int playbackOffsetMs () const noexcept override;
    void setPlaybackMode (PlaybackMode mode) noexcept override;
    // For this edition a sketch load forces MIDI output on and internal audio off, whatever the
    // sketch says, and keeps a stored hosted plugin without opening it.
    bool isMidiEffectEdition () const noexcept override;
    bool isOutputEnabled () const noexcept override;
    void setOutputEnabled (bool on) noexcept override;
    double ownTransportBeat () const noexcept override;
    std::pair<int, int> hostTimeSignature () const noexcept override;
    bool followsHostTimeSignature () const noexcept override;
    void setFollowHostTimeSignature (bool on) noexcept override;

    // RollSoundHost
    void pushInjectedMidiMessage (const juce::MidiMessage& message) noexcept override;
    void requestAllNotesOff () noexcept override;
    void playCountInClick () noexcept override;
    void pushGuiMidiMessage (const juce::MidiMessage& message) noexcept override;
    bool isSynthHosted () const noexcept override;
    juce::String hostedSynthName () const override;
    OutputMode outputMode () const noexcept override;
    bool pressureAsPolyAftertouch () const noexcept override;
    bool multiChannelOutputOn () const noexcept override;
    std::pair<int, int> multiChannelRange () const noexcept override;
    bool multiChannelOutput () const noexcept override;
    void setPressureAsPolyAftertouch (bool poly) noexcept override;
    // Two 64-bit words make 128 bits, as many as MIDI has note numbers.
    std::array<juce::uint64, 2> instrumentKeys () const noexcept override;
    int pitchBendRange () const noexcept override;
    int mpeBendRange () const noexcept override;
    bool isNotePreviewPlaying () const noexcept override;
    // Looping is chosen here only: replaceChordPreview takes new notes, start and span, but no
    // loop flag.
    bool startChordPreview (const std::vector<NoteData>& notes, double startBeat, double spanBeats, bool loop) override;
    bool replaceChordPreview (const std::vector<NoteData>& notes, double startBeat, double spanBeats) override;
    void stopChordPreview () override;
    bool isChordPreviewPlaying () const noexcept override;
    void setPreviewOverlay (const std::vector<NoteData>& notes) override;
    void refreshPreviewOverlay () override;

    // RollInputHost
    bool pushKeyboardRecordedNote (NoteData&& note) override;
    // Counter, number and channel come from three separate calls, so together they are not one
    // atomic snapshot.
    int ccLearnCounter () const noexcept override;
    int ccLearnNumber () const noexcept override;
    int ccLearnChannel () const noexcept override;
    std::array<juce::uint64, 2> heldInputNotes () const noexcept override;
    HeldInputChannels heldInputPitches () const noexcept override;
    bool hasMidiInput () const noexcept override;
    int inputBendRange () const noexcept override;
    bool isRecordArmed () const noexcept override;
    bool isRecordingTake () const noexcept override;
    // The takes arrive through out, so a caller can reuse one object between calls; check the
    // result before reading it.
    bool readLiveTakes (LiveTakes& out) const noexcept override;

    // RollTriggerHost
    std::vector<TriggerCueRecord> triggerCues () const override;
    void setTriggerCues (const std::vector<TriggerCueRecord>& cues) override;
    void setTriggersEnabled (bool on) noexcept override;
    bool triggersEnabled () const noexcept override;
    bool triggerLoopWhileHeld () const noexcept override;
    void setTriggerLoopWhileHeld (bool on) noexcept override;
    bool triggerTieAtLoop () const noexcept override;
    void setTriggerTieAtLoop (bool on) noexcept override;
    int triggerPolyMode () const noexcept override;
    void setTriggerPolyMode (int mode) noexcept override;
    int triggerLearnCue () const noexcept override;
    void setTriggerLearnCue (int cue) noexcept override;
    void dropPendingTriggerLearn () noexcept override;
    bool isTriggerCuePlaying (int cue) const noexcept override;
    std::vector<TriggerRouteRecord> triggerRouteRecords () const override;
    // Routes exist in two forms with the same fields: this record, which the sketch document also
    // stores, and the live TriggerModRoute. triggerRouteOf makes the live form and also calls
    // ensureDefaultCurve, so the two need not match in their curve.
    void setTriggerRouteRecords (const std::vector<TriggerRouteRecord>& routes) override;
    bool modMatrixExpanded () const noexcept override;
    void setModMatrixExpanded (bool open) noexcept override;
    int liveModInput (int source, int cc) const noexcept override;
    void setModSourceLearnArmed (bool armed) noexcept override;
    bool isModSourceLearnArmed () const noexcept override;
    // Not const, unlike isModSourceLearnArmed: treat a call as one that may change state, and read
    // source and cc only after it returns true.
    bool takeLearnedModSource (int& source, int& cc) noexcept override;
    // The caller supplies the fixed array of eight, so the result needs no vector.
    bool triggerPlayheads (std::array<CuePlayhead, 8>& voices) const noexcept override;

    // RollSketchHost
    void setSoloCount (int count, bool resync) noexcept override;
    int getSoloCount () const noexcept override;
    AudioLayerSet& getAudioLayers () noexcept override;
    bool isLayerAudioOnly () const noexcept override;
    // The pointer brings no lock of its own, while the processor's song and save code reads its
    // arrangement under sketchDoc.arrangementLock.
    Arrangement* songArrangement () noexcept override;
    // The processor's function of this name asserts the message thread and takes the arrangement
    // lock, so this is no call for the audio thread.
    bool isArrangementTrivial () override;
    std::vector<NoteData> songExportNotes () override;
    int editedPatternId () const noexcept override;
    // The processor keeps extension data as a map from id to text. Each sketch load replaces the
    // whole map, and a sketch without such data empties it.
    juce::String extensionSketchData (const juce::String& extensionId) override;
    bool setExtensionSketchData (const juce::String& extensionId, const juce::String& text,
                                 std::size_t totalLimitBytes) override;
    // The processor's stored path is empty for a new sketch, and also after a load that had to
    // refuse notes.
    juce::String sketchFilePath () const override;
    void setNotesBeingDragged (bool dragging) noexcept override;
    void setNoteNaming (const KeySpelling& spelling, int key) override;
    void setCustomNoteSettings (const std::map<int, CustomNoteSetting>& settings) override;
    juce::String parameterLaneName (int parameterIndex) const override;
    float stateParameterValue () const noexcept override;
    int stateAutoTiming () const noexcept override;
    void setStateAutoTiming (int timing) noexcept override;
    void aimStateSwitchAtLoop () noexcept override;
    bool takeStateSwitchLanded () noexcept override;
    bool isSongPlaying () const noexcept override;

    // RollLinkHost
    bool isNoteLinked () const override;
    juce::uint32 linkedInstanceColour () const override;
    void followNoteLink () override;
    int countOthers () const override;
    std::vector<InstanceInfo> listInstances () override;
    std::vector<LinkedNote> collectLinkedNotes (const std::set<InstanceId>& excluded) override;
    std::set<InstanceId> syncLinkHidden () override;
    void publishLinkHidden (const std::set<InstanceId>& hidden) override;
    InstanceId linkSelf () const override;
    InstanceId linkEditTarget () const override;
    InstanceId linkSynthSource () const override;
    // Other instances are named by id, not by pointer, because one may go away between being
    // listed and being used.
    bool isLinkInstanceAlive (InstanceId id) const override;
    juce::String nameOf (InstanceId id) const override;
    LinkResult startLinkEdit (InstanceId id) override;
    // A sketch load that brings notes calls dropLinkForStateLoad before it replaces them, so a
    // link can also end without this call.
    void stopLinkEdit () override;
    LinkResult useSynthOf (InstanceId id) override;
    void restoreOwnSynth () override;
    std::vector<NoteData> linkSavedOwnNotes () const override;
    void renameLinkInstance (const juce::String& name) override;

private:
    // Must outlive this object, which holds as long as the processor owns it. The reference member
    // also rules out copy assignment.
    QuirkstaveAudioProcessor& processor;
    // Starts closed with each new host object, and the sketch writer does not store it. It is a
    // plain bool, not an atomic, so reads and writes must stay on that one thread.
    bool modMatrixOpen = false; // message thread
};

} // namespace quirkstave
