/*
 * Keeps a pretend host's state in plain public fields, so a test sets them before acting on the
 * roll and reads stored arguments or counters afterwards. Many setters write the field that a
 * getter returns, so a change made by the roll shows up in its next query; other calls only append
 * to a list or raise a counter. The chord preview has a small playing state with rules for start,
 * replace and stop, and two of the calls hand their result over once and then clear it.
 */
#pragma once

#include "model/Arrangement.h"
#include "processor/RollHost.h"
#include "scan/AudioLayerSet.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <utility>
#include <vector>

namespace quirkstave::test
{

/** A host for the roll with no processor behind it: each answer is a field the test sets, and
    each call the roll makes is recorded. Message thread. */
struct FakeRollHost : RollHost
{
    bool plugin = true;
    std::optional<double> hostBeats;
    double tempo = 120.0;
    bool transportRunning = false, bypassed = false;
    std::pair<int, int> hostMeter{0, 0};
    bool followMeter = false;
    std::pair<int, int> hostTimeSignature () const noexcept override { return hostMeter; }
    bool followsHostTimeSignature () const noexcept override { return followMeter; }
    void setFollowHostTimeSignature (bool on) noexcept override { followMeter = on; }
    PlaybackMode playback = PlaybackMode::pattern;
    OutputMode output = OutputMode::mpe;
    bool timing = false;
    int soloCount = 0;
    // Keeps each value in call order, repeats included, while soloCount holds just the latest.
    std::vector<int> soloCountsSet;
    // Has no getter behind it: a drag that begins and ends once leaves true, then false.
    std::vector<bool> draggingSet;
    // Two 64-bit words give 128 bits, room for one per MIDI note number.
    std::array<juce::uint64, 2> heldNotes{};
    HeldInputChannels heldChannels{};
    bool midiInput = false;
    HeldInputChannels heldInputPitches () const noexcept override { return heldChannels; }
    bool hasMidiInput () const noexcept override { return midiInput; }
    int bendRange = 48;
    bool armed = false, recordingTake = false;
    bool takesReadable = true;
    LiveTakes takes{};
    // Mutable because readLiveTakes is const yet counts its calls.
    mutable int takeReads = 0;
    bool linked = false;
    juce::uint32 linkColour = 0;
    int linkFollows = 0, otherInstances = 0;
    KeySpelling naming{};
    int namingKey = -1, namingCopies = 0;
    std::map<int, CustomNoteSetting> customNotes;
    std::map<int, juce::String> parameterNames;
    AudioLayerSet layers;
    bool layerAudioOnly = false; // the processor's "layer audio alone"

    bool isPlugin () const noexcept override { return plugin; }
    bool multiChannel = false;
    bool multiChannelOutputOn () const noexcept override { return multiChannel; }
    std::optional<double> hostPositionBeats () const noexcept override { return hostBeats; }
    double tempoBpm () const noexcept override { return tempo; }
    double rateCap = 0.0;
    double engineRateCapHz () const noexcept override { return rateCap; }
    bool isTransportRunning () const noexcept override { return transportRunning; }
    bool isHostBypassed () const noexcept override { return bypassed; }
    PlaybackMode playbackMode () const noexcept override { return playback; }
    OutputMode outputMode () const noexcept override { return output; }
    std::pair<int, int> channels{1, 8};
    std::pair<int, int> multiChannelRange () const noexcept override { return channels; }
    bool isTimingOn () const noexcept override { return timing; }
    bool hostPlaying = false;
    double playStart = -1.0;
    int playOffset = 0;
    std::vector<TriggerCueRecord> cues;
    bool isHostPlaying () const noexcept override { return hostPlaying; }
    double playStartBeat () const noexcept override { return playStart; }
    int playbackOffsetMs () const noexcept override { return playOffset; }
    std::vector<TriggerCueRecord> triggerCues () const override { return cues; }
    int cuePublishes = 0;
    // The count rises even when the new list equals the old one, so a test can detect a needless
    // publish.
    void setTriggerCues (const std::vector<TriggerCueRecord>& c) override
    {
        cues = c;
        ++cuePublishes;
    }
    int getSoloCount () const noexcept override { return soloCount; }
    // The second argument is dropped, so a test can't tell which value the caller passed.
    void setSoloCount (int count, bool) noexcept override
    {
        soloCount = count;
        soloCountsSet.push_back (count);
    }
    void setNotesBeingDragged (bool dragging) noexcept override { draggingSet.push_back (dragging); }
    std::array<juce::uint64, 2> heldInputNotes () const noexcept override { return heldNotes; }
    int inputBendRange () const noexcept override { return bendRange; }
    // Separate from bendRange, though both start at 48. A test that must tell input range from
    // output range has to give them different values.
    int outputBendRange = 48;
    int pitchBendRange () const noexcept override { return outputBendRange; }
    std::vector<juce::MidiMessage> guiMidi;
    void pushGuiMidiMessage (const juce::MidiMessage& m) noexcept override { guiMidi.push_back (m); }
    // Kept apart from guiMidi so that a test can tell which of the two routes a message took.
    std::vector<juce::MidiMessage> injectedMidi;
    int allNotesOffRequests = 0;
    void pushInjectedMidiMessage (const juce::MidiMessage& m) noexcept override { injectedMidi.push_back (m); }
    void requestAllNotesOff () noexcept override { ++allNotesOffRequests; }
    int countInClicks = 0;
    void playCountInClick () noexcept override { ++countInClicks; }
    // Shared with the chord preview: a successful start sets it and a stop clears it, even if the
    // test had set it by hand.
    bool notePreviewPlaying = false;
    double ownBeat = 0.0;
    bool isNotePreviewPlaying () const noexcept override { return notePreviewPlaying; }
    double ownTransportBeat () const noexcept override { return ownBeat; }
    /** Chord auditions: refused unless a test accepts them (then the roll falls back to MIDI). */
    bool chordPreviewAccepted = false, chordPreviewPlaying = false, chordPreviewLoops = false;
    std::vector<NoteData> chordPreviewNotes;
    double chordPreviewStart = 0.0, chordPreviewSpan = 0.0;
    int chordPreviewStarts = 0, chordPreviewReplacements = 0, chordPreviewStops = 0;
    // A refusal, by flag or for an empty list, changes nothing, so a preview already playing goes
    // on. An accepted start during playback overwrites the stored preview and counts as another
    // start, with no stop recorded.
    bool startChordPreview (const std::vector<NoteData>& notes, double start, double span, bool loop) override
    {
        if (! chordPreviewAccepted || notes.empty ())
            return false;
        chordPreviewNotes = notes, chordPreviewStart = start, chordPreviewSpan = span, chordPreviewLoops = loop;
        chordPreviewPlaying = notePreviewPlaying = true;
        ++chordPreviewStarts;
        return true;
    }
    // Needs a playing preview but doesn't consult chordPreviewAccepted. Unlike a start, it takes
    // an empty list, and it leaves the loop flag as the start set it.
    bool replaceChordPreview (const std::vector<NoteData>& notes, double start, double span) override
    {
        if (! chordPreviewPlaying)
            return false;
        chordPreviewNotes = notes, chordPreviewStart = start, chordPreviewSpan = span;
        ++chordPreviewReplacements;
        return true;
    }
    // Counts only stops that end a playing preview, so a redundant call leaves the counter alone.
    // The notes and span stay readable afterwards.
    void stopChordPreview () override
    {
        if (chordPreviewPlaying)
            ++chordPreviewStops;
        chordPreviewPlaying = notePreviewPlaying = false;
    }
    bool isChordPreviewPlaying () const noexcept override { return chordPreviewPlaying; }
    std::vector<NoteData> previewOverlay;
    int previewOverlaySets = 0, previewOverlayRefreshes = 0;
    // An empty list also counts as a set, so clearing the overlay is visible in the counter.
    void setPreviewOverlay (const std::vector<NoteData>& notes) override
    {
        previewOverlay = notes;
        ++previewOverlaySets;
    }
    void refreshPreviewOverlay () override { ++previewOverlayRefreshes; }
    bool isRecordArmed () const noexcept override { return armed; }
    bool isRecordingTake () const noexcept override { return recordingTake; }
    // Counts the attempt before deciding its outcome. On failure the caller's takes are left
    // untouched.
    bool readLiveTakes (LiveTakes& out) const noexcept override
    {
        ++takeReads;
        if (takesReadable)
            out = takes;
        return takesReadable;
    }
    bool isNoteLinked () const override { return linked; }
    // Returns 0 while unlinked, even if the test has given linkColour a value; both fields must be
    // set to see a colour.
    juce::uint32 linkedInstanceColour () const override { return linked ? linkColour : 0; }
    void followNoteLink () override { ++linkFollows; }
    int countOthers () const override { return otherInstances; }
    // The counter tells a repeated copy of the same naming from no call at all.
    void setNoteNaming (const KeySpelling& spelling, int key) override
    {
        naming = spelling;
        namingKey = key;
        ++namingCopies;
    }
    void setCustomNoteSettings (const std::map<int, CustomNoteSetting>& settings) override { customNotes = settings; }
    // An index without an entry gives an empty name. The lookup uses find because operator[] would
    // insert and can't be used in a const method.
    juce::String parameterLaneName (int parameterIndex) const override
    {
        const auto found = parameterNames.find (parameterIndex);
        return found != parameterNames.end () ? found->second : juce::String ();
    }
    // Hands out the fake's own set, so edits made through the reference show up in layers. The
    // fake must outlive whoever keeps that reference.
    AudioLayerSet& getAudioLayers () noexcept override { return layers; }
    bool isLayerAudioOnly () const noexcept override { return layerAudioOnly; }

    float stateValue = 0.0f;
    int stateTiming = 0, loopAims = 0;
    bool stateLanded = false, songPlaying = false, triggersOn = false;
    float stateParameterValue () const noexcept override { return stateValue; }
    int stateAutoTiming () const noexcept override { return stateTiming; }
    void setStateAutoTiming (int t) noexcept override { stateTiming = t; }
    void aimStateSwitchAtLoop () noexcept override { ++loopAims; }
    // Reports a landing once: with stateLanded true, the first call returns true and resets it,
    // and the next returns false.
    bool takeStateSwitchLanded () noexcept override { return std::exchange (stateLanded, false); }
    bool isSongPlaying () const noexcept override { return songPlaying; }
    void setTriggersEnabled (bool on) noexcept override { triggersOn = on; }
    void setPlaybackMode (PlaybackMode mode) noexcept override { playback = mode; }
    bool triggersEnabled () const noexcept override { return triggersOn; }
    bool loopWhileHeld = true, tieAtLoop = false;
    int polyMode = 1, learnCue = -1, learnWrites = 0, droppedLearns = 0, playingCue = -1;
    bool triggerLoopWhileHeld () const noexcept override { return loopWhileHeld; }
    void setTriggerLoopWhileHeld (bool on) noexcept override { loopWhileHeld = on; }
    bool triggerTieAtLoop () const noexcept override { return tieAtLoop; }
    void setTriggerTieAtLoop (bool on) noexcept override { tieAtLoop = on; }
    int triggerPolyMode () const noexcept override { return polyMode; }
    void setTriggerPolyMode (int mode) noexcept override { polyMode = mode; }
    int triggerLearnCue () const noexcept override { return learnCue; }
    // Counts each write, including one that repeats the current cue.
    void setTriggerLearnCue (int cue) noexcept override
    {
        learnCue = cue;
        ++learnWrites;
    }
    // Only counted: learnCue keeps its value, so a test checks the request and not its effect.
    void dropPendingTriggerLearn () noexcept override { ++droppedLearns; }
    bool modLearnArmed = false;
    int modLearnedSource = -1, modLearnedCc = 1;
    std::map<std::pair<int, int>, int> liveInputs; // (source, cc) -> raw value
    // Arming and disarming both discard a source not yet collected. A test must therefore set
    // modLearnedSource after the roll arms: a 2 set beforehand becomes -1, and the next take
    // returns false.
    void setModSourceLearnArmed (bool arm) noexcept override
    {
        modLearnArmed = arm;
        modLearnedSource = -1;
    }
    bool isModSourceLearnArmed () const noexcept override { return modLearnArmed; }
    // Hands the source over once and resets it to -1. The controller number stays stored, the
    // armed flag isn't touched, and on false neither output is written.
    bool takeLearnedModSource (int& source, int& cc) noexcept override
    {
        if (modLearnedSource < 0)
            return false;
        source = std::exchange (modLearnedSource, -1);
        cc = modLearnedCc;
        return true;
    }
    // Returns -1 for a pair the test never set, which keeps it distinct from a raw value of 0.
    int liveModInput (int source, int cc) const noexcept override
    {
        const auto it = liveInputs.find ({source, cc});
        return it != liveInputs.end () ? it->second : -1;
    }
    // The lower bound matters because playingCue starts at -1: without it, asking about cue -1
    // would report a playing cue.
    bool isTriggerCuePlaying (int cue) const noexcept override { return cue >= 0 && cue == playingCue; }
    std::vector<TriggerRouteRecord> routes;
    bool matrixOpen = false;
    std::vector<TriggerRouteRecord> triggerRouteRecords () const override { return routes; }
    void setTriggerRouteRecords (const std::vector<TriggerRouteRecord>& r) override { routes = r; }
    bool modMatrixExpanded () const noexcept override { return matrixOpen; }
    void setModMatrixExpanded (bool open) noexcept override { matrixOpen = open; }
    bool outputOn = true;
    bool isOutputEnabled () const noexcept override { return outputOn; }
    void setOutputEnabled (bool on) noexcept override { outputOn = on; }

    // Independent of hostMeter: setTimeSignature changes this pair and leaves the host's alone.
    std::pair<int, int> meter{4, 4};
    juce::String synthName;
    bool synthHosted = false;
    Arrangement song;
    int editedPattern = 0;
    std::pair<int, int> sketchTimeSignature () const noexcept override { return meter; }
    void setTimeSignature (int numerator, int denominator) noexcept override { meter = {numerator, denominator}; }
    // Writes the same field that tempoBpm returns, so this fake keeps no separate host tempo.
    void setOwnTempoBpm (double bpm) noexcept override { tempo = bpm; }
    bool isSynthHosted () const noexcept override { return synthHosted; }
    juce::String hostedSynthName () const override { return synthName; }
    // Never null here, as it points at a member; edits through it land directly in song.
    Arrangement* songArrangement () noexcept override { return &song; }
    int editedPatternId () const noexcept override { return editedPattern; }

    std::map<juce::String, juce::String> extensionData;
    // Reading an unknown id inserts an empty entry, so the map's size also reflects reads.
    juce::String extensionSketchData (const juce::String& id) override { return extensionData[id]; }
    // The size argument is ignored and the call always succeeds, so a refused write can't be
    // simulated with this fake.
    bool setExtensionSketchData (const juce::String& id, const juce::String& text, std::size_t) override
    {
        extensionData[id] = text;
        return true;
    }
};

} // namespace quirkstave::test
