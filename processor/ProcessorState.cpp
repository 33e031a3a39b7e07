#include "processor/ProcessorState.h"
#include "appearance/Theme.h"
#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"
#include "model/WorkerPool.h"
#include "processor/EditorHandOver.h"
#include "processor/FxChain.h"
#include "processor/HardwareMidiInput.h"
#include "processor/InstanceRegistry.h"
#include "processor/MidiBridgeOut.h"
#include "processor/ProcessorCore.h"
#include "processor/ProcessorParameters.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RestorePart.h"
#include "processor/SavedStateWatch.h"
#include "processor/SketchLists.h"
#include "processor/TriggerLearnMailbox.h"
#include "processor/TriggerPart.h"
#include "settings/Folders.h"
#include "sketch/NoteXml.h"
#include "sketch/NotesDocument.h"
#include "sketch/Sha256.h"
#include "sketch/SketchContainer.h"
#include "sketch/SketchPartialLoad.h"

#include "model/NoteIdRemapper.h"
#include "processor/ProcessorParts.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <string_view>

namespace quirkstave
{

namespace
{
// The stored route and the live one carry the same fields under the same names.
template <typename From, typename To>
To copyRouteFields (const From& r)
{
    To out;
    out.enabled = r.enabled;
    out.source = r.source;
    out.sourceCC = r.sourceCC;
    out.target = r.target;
    out.targetCC = r.targetCC;
    out.override = r.override;
    out.anchor = r.anchor;
    out.outMin = r.outMin;
    out.outMax = r.outMax;
    out.bind = r.bind;
    out.boundCue = r.boundCue;
    out.curve = r.curve;
    return out;
}

// The editor's remembered state lives in its own record; the sketch carries what it holds.
void viewStateToRecord (const EditorViewState& vs, SketchSettingsRecord& v)
{
    v.editorW = vs.editorW;
    v.editorH = vs.editorH;
    v.loopEndBeat = vs.loop.endBeat;
    v.loopEndManual = vs.loop.endManual;
    v.loopMarkerGhosted = vs.loop.markerGhosted;
    // The live groove: the roll's, whichever pattern it edits, not the main pattern's.
    v.grooveOn = vs.groove.on;
    v.grooveSwing = vs.groove.swing;
    v.grooveAmount = vs.groove.amount;
    v.grooveTighten = vs.groove.tighten;
    v.grooveAccent = vs.groove.accent;
    v.grooveDiv = vs.groove.division;
    v.triggerNote = vs.triggerNote;
    v.scaleHighlight = vs.scale.highlight;
    v.scaleRoot = vs.scale.root;
    v.scaleMode = vs.scale.mode;
    v.scaleFlats = vs.scale.flats;
    v.scaleLock = vs.scale.lock;
    v.scaleKeyChosen = vs.scale.keyChosen;
    v.scaleFold = vs.scale.fold;
    v.scalePredictor = vs.scale.predictor;
    v.viewScrollX = vs.view.scrollX;
    v.viewScrollY = vs.view.scrollY;
    v.viewZoomX = vs.view.zoomX;
    v.viewZoomY = vs.view.zoomY;
    v.exprPanelOpen = vs.exprPanelOpen;
    v.joinLen = vs.join.length;
    v.joinRand = vs.join.random;
    v.joinSmart = vs.join.smart;
    v.joinRMin = vs.join.randomMin;
    v.joinRMax = vs.join.randomMax;
    v.noteWidthFactor = vs.look.noteWidthFactor;
    v.pitchPointSize = vs.look.pitchPointSize;
    v.playheadColor = (int) vs.look.playheadColour;
    v.playheadOpacity = vs.look.playheadOpacity;
    v.playheadThickness = vs.look.playheadThickness;
    v.spaceBarDAW = vs.spaceBarDAW;
    v.uiTool = vs.uiTool;
    v.uiTriplet = vs.grid.triplet;
    v.uiGridFixed = vs.grid.fixed;
    v.uiGridDotted = vs.grid.dotted;
    v.uiGridVis = vs.grid.visible;
    v.uiGridOp = vs.grid.opacity;
    v.uiClean = vs.uiClean;
    v.uiLinkPanel = vs.uiLinkPanel;
    v.uiReveal = vs.uiReveal;
    v.uiFollow = vs.uiFollow;
    v.uiMarker = vs.uiMarker;
    v.uiExprH = vs.uiExprH;
    v.uiEDO = vs.uiEDO;
    v.uiTab = vs.uiTab;
    v.uiRampD = vs.ramp.d;
    v.uiRampT = vs.ramp.t;
    v.uiRampExt = vs.ramp.ext;
    v.uiRampEnd = vs.ramp.end;
    v.uiStrumAmt = vs.strum.amount;
    v.uiStrumDir = vs.strum.direction;
    v.uiStrumKeep = vs.strum.keep;
    v.uiNoteLen = vs.uiNoteLen;
    v.uiKbOctave = vs.uiKbOctave;
    v.autoColor = vs.autoColor;
    v.exprPitchGlobal = vs.exprPitch.global;
    v.exprPitchMin = vs.exprPitch.min;
    v.exprPitchMax = vs.exprPitch.max;
    v.exprPitchHz = vs.exprPitch.hz;
    v.tuneSnapOn = vs.tuneSnap.on;
    v.tuneSnapIdx = vs.tuneSnap.index;
    v.tuneSnapHz = vs.tuneSnap.hz;
    v.tuneRootSrc = vs.tuneSnap.rootSource;
}

void recordToViewState (const SketchSettingsRecord& v, EditorViewState& vs)
{
    vs.editorW = v.editorW;
    vs.editorH = v.editorH;
    // The window's playhead wraps by what the audio thread plays.
    vs.loop.startBar = playableStartBar (v.loopStartBar);
    vs.loop.endBeat = v.loopEndBeat;
    vs.loop.endManual = v.loopEndManual;
    vs.loop.markerGhosted = v.loopMarkerGhosted;
    vs.loop.wrapStart = v.loopWrapStart;
    vs.loop.count = playableLoopCount (v.loopCount);
    vs.playbackMode = v.playbackMode;
    vs.triggerNote = v.triggerNote;
    vs.groove = {v.grooveOn, v.grooveSwing, v.grooveAmount, v.grooveTighten, v.grooveAccent, v.grooveDiv};
    vs.scale = {v.scaleHighlight, v.scaleRoot, v.scaleMode, v.scaleFlats,
                v.scaleKeyChosen, v.scaleLock, v.scaleFold, v.scalePredictor};
    vs.view = {v.viewScrollX, v.viewScrollY, v.viewZoomX, v.viewZoomY};
    vs.exprPanelOpen = v.exprPanelOpen;
    vs.join = {v.joinLen, v.joinRand, v.joinSmart, v.joinRMin, v.joinRMax};
    vs.look = {v.noteWidthFactor, v.pitchPointSize, (juce::uint32) v.playheadColor, v.playheadOpacity,
               v.playheadThickness};
    vs.spaceBarDAW = v.spaceBarDAW;
    vs.uiTool = v.uiTool;
    vs.grid = {v.uiTriplet, v.uiGridFixed, v.uiGridDotted, v.uiGridVis, v.uiGridOp};
    vs.uiClean = v.uiClean;
    vs.uiLinkPanel = v.uiLinkPanel;
    vs.uiReveal = v.uiReveal;
    vs.uiFollow = v.uiFollow;
    vs.uiMarker = v.uiMarker;
    vs.uiExprH = v.uiExprH;
    vs.uiEDO = v.uiEDO;
    vs.uiTab = v.uiTab;
    vs.ramp = {v.uiRampD, v.uiRampT, v.uiRampExt, v.uiRampEnd};
    vs.strum = {v.uiStrumAmt, v.uiStrumDir, v.uiStrumKeep};
    vs.uiNoteLen = v.uiNoteLen;
    vs.uiKbOctave = v.uiKbOctave;
    vs.autoColor = v.autoColor;
    vs.exprPitch = {v.exprPitchGlobal, v.exprPitchMin, v.exprPitchMax, v.exprPitchHz};
    vs.tuneSnap = {v.tuneSnapOn, v.tuneSnapIdx, v.tuneSnapHz, v.tuneRootSrc};
}

bool isStoredAbsolutePath (const juce::String& path)
{
    // Older sketches were written on Windows: a drive letter or a network path.
    return path.startsWithChar ('\\') || path.substring (1, 2) == ":" || juce::File::isAbsolutePath (path);
}
} // namespace

TriggerRouteRecord triggerRouteRecordOf (const TriggerModRoute& r)
{
    return copyRouteFields<TriggerModRoute, TriggerRouteRecord> (r);
}

TriggerModRoute triggerRouteOf (const TriggerRouteRecord& r)
{
    auto out = copyRouteFields<TriggerRouteRecord, TriggerModRoute> (r);
    out.ensureDefaultCurve ();
    return out;
}

//============================================================================== capture
SketchDocument ProcessorState::capture (QuirkstaveAudioProcessor& p, DeferredNotesHash& deferred)
{
    deferred = {};
    return capture (p, &deferred);
}

void ProcessorState::captureSettings (QuirkstaveAudioProcessor& p, SketchDocument& d,
                                      const std::shared_ptr<const RestoreSteps>& steps)
{
    auto& doc = p.sketchDoc;
    {
        const juce::ScopedLock sl (doc.valuesLock);
        d.settings = doc.values;
        d.settings.instanceName = doc.instanceName;
        d.settings.sketchPath = doc.sketchPath;
        d.videoMarkers = doc.videoMarkers;
    }
    {
        // An editor that closes writes all three while a host thread may be saving.
        const juce::ScopedLock sl (doc.viewStateLock);
        viewStateToRecord (p.getParts ().getEditorHandOver ().editorViewState, d.settings);
        d.savedDesigns = steps != nullptr ? steps->designs : p.getParts ().getSketchLists ().savedDesigns;
        d.savedExprGrads = steps != nullptr ? steps->gradients : p.getParts ().getSketchLists ().savedExprGradients;
    }
    // The theme is the process's, as the last change left it (or as a load not yet applied asks).
    d.theme = steps != nullptr && steps->theme != nullptr ? steps->theme : Theme::get ().savedElement ();
    {
        const juce::ScopedLock sl (p.getParts ().getSketchLists ().customNoteLock);
        d.customNotes = p.getParts ().getSketchLists ().customNoteSettings;
    }

    auto& v = d.settings;
    auto& s = p.core->sketch;
    v.voiceBus = p.core->voiceBusIndex.load ();
    const auto [num, den] = p.getTimeSignature ();
    v.timeSigNum = num;
    v.timeSigDen = den;
    v.timeSigFollowHost = false;
    v.loopStartBar = s.loopStartBar.load ();
    v.tempoBpm = s.tempoBpm.load ();
    const auto loop = p.core->ownTransport.getLoop ().readCurrent ();
    v.loopWrapStart = loop.loopStart;
    v.loopEndEffective = loop.loopEnd;
    v.loopCount = s.loopCount.load ();

    v.outputEnabled = s.outputEnabled.load ();
    v.midiOutputEnabled = s.midiOutputEnabled.load ();
    v.internalAudioEnabled = s.internalAudioEnabled.load ();
    v.bitwigPerNote = p.core->bitwigPerNote.load ();
    v.iaOffBitwig = s.iaOffBitwig.load ();
    v.mpePitchBendRange = s.mpePitchBendRange.load ();
    v.mpeManagerBendRange = s.mpeManagerBendRange.load ();
    v.mpeWheelEnabled = s.mpeWheelEnabled.load ();
    v.midiOutputMode = s.midiOutputMode.load ();
    v.multiChannelOut = s.multiChannelOut.load ();
    v.multiChLo = s.multiChLo.load ();
    v.multiChHi = s.multiChHi.load ();
    v.monoBendRange = s.monoBendRange.load ();
    v.pwPressureMode = s.pwPressureMode.load ();

    v.playbackMode = s.playbackMode.load ();
    v.triggerEnabled = s.triggerEnabled.load ();
    v.triggerLoopWhileHeld = s.triggerLoopWhileHeld.load ();
    v.triggerTieAtLoop = s.triggerTieAtLoop.load ();
    v.stateAutoTiming = s.stateAutoTiming.load ();
    // What the trigger keys play by, as the audio thread reads it.
    v.triggerNote = p.core->triggerPart->player.triggerNote.load ();
    v.triggerPolyMode = p.core->triggerPart->player.polyMode.load ();

    v.setInstrumentMode (p.getInstrumentMode ());
    v.metroVol = s.metroVol.load ();
    v.metroSound = s.metroSound.load ();
    v.playOffsetMs = s.playOffsetMs.load ();
    v.midiClickCh = s.midiClickCh.load ();
    v.midiClickNote = s.midiClickNote.load ();
    v.midiInDev =
        (steps != nullptr ? p.core->restores->midiInputsAfter (*steps) : p.core->hardwareInput->getEnabledIds ())
            .joinIntoString ("|");
    v.midiOutDev =
        steps != nullptr ? p.core->restores->midiOutputAfter (*steps) : p.core->midiBridge->currentOutputId ();
    v.midiOutRate = p.core->midiBridge->getMaxRate ();
    v.midiInIgnoreHost = s.midiInIgnoreHost.load ();
}

void ProcessorState::captureTriggers (QuirkstaveAudioProcessor& p, SketchDocument& d)
{
    const juce::ScopedLock sl (p.sketchDoc.triggerLock);
    for (const auto& r : p.getParts ().getSketchLists ().triggerModRoutes)
        d.routes.push_back (triggerRouteRecordOf (r));
    d.cues = p.sketchDoc.cues;
}

std::int64_t ProcessorState::settingsFingerprint (QuirkstaveAudioProcessor& p)
{
    std::shared_ptr<const RestoreSteps> steps;
    p.core->restores->pendingSteps.inspect ([&steps] (bool active, const std::shared_ptr<const RestoreSteps>& r)
                                            { steps = active ? r : nullptr; });
    SketchDocument d;
    captureSettings (p, d, steps);
    captureInstruments (p, d);
    captureTriggers (p, d);
    d.voiceRoutes = std::shared_ptr<const juce::XmlElement> (writeVoiceRoutes (p).release ());
    const auto xml = writeSketchDocument (d);
    return xml->toString (juce::XmlElement::TextFormat ().singleLine ().withoutHeader ()).hashCode64 ();
}

SketchDocument ProcessorState::capture (QuirkstaveAudioProcessor& p, DeferredNotesHash* deferred)
{
    auto& doc = p.sketchDoc;
    SketchDocument d;

    {
        const juce::ScopedLock sl (doc.identityLock);
        d.identity = doc.identity;
        d.identity.sketchId = p.getSketchId (); // made on first use; the lock is re-entrant
        if (doc.pending.kind.isNotEmpty ())
        {
            // A saved file already carries the identity it will have once the save succeeds.
            d.identity.parentRevisionId = doc.identity.revisionId;
            d.identity.revisionId = doc.pending.id;
            d.identity.revisionKind = doc.pending.kind;
            d.identity.createdAt = doc.pending.createdAt;
        }
    }

    // Until a host thread's restore has had its message-thread steps, the sketch is what was restored.
    std::shared_ptr<const RestoreSteps> steps;
    p.core->restores->pendingSteps.inspect ([&steps] (bool active, const std::shared_ptr<const RestoreSteps>& r)
                                            { steps = active ? r : nullptr; });
    captureSettings (p, d, steps);

    if (p.edition == QuirkstaveAudioProcessor::Edition::midiEffect && doc.keptHostedPlugin != nullptr)
        d.hostedPlugin = doc.keptHostedPlugin;
    else if (steps != nullptr && steps->hostedPlugin != nullptr)
        d.hostedPlugin = steps->hostedPlugin;
    else if (auto hosted = p.core->synthHost->getStateXml ())
        d.hostedPlugin = std::shared_ptr<const juce::XmlElement> (hosted.release ());

    std::vector<ParamMapping> mappings;
    for (int i = 0; i < 128; ++i)
        if (auto* mp = p.core->mappable[(size_t) i]; mp != nullptr && mp->isMapped ())
        {
            const auto [hosted, slot] = mp->getTarget ();
            mappings.push_back ({i, hosted, slot, mp->getMappedName (), (double) mp->get ()});
        }
    d.paramMappings = std::move (mappings);

    d.fxChain = steps != nullptr && steps->fxChain != nullptr
                    ? steps->fxChain
                    : std::shared_ptr<const juce::XmlElement> (p.core->fxChain->writeXml ().release ());
    d.midiGenerator = steps != nullptr && steps->generator != nullptr
                          ? steps->generator
                          : std::shared_ptr<const juce::XmlElement> (p.core->fxChain->writeGeneratorXml ().release ());
    d.voiceRoutes = std::shared_ptr<const juce::XmlElement> (writeVoiceRoutes (p).release ());

    d.notes = p.getOwnNotes ();
    if (auto states = p.core->mainSequence.getStates (); states != nullptr && ! states->empty ())
        d.states =
            StoredStates{*states, p.core->mainSequence.getCurrentStateId (), p.core->mainSequence.getNextStateId (), 0};

    captureTriggers (p, d);

    d.lanes = p.core->mainSequence.getCCLanesCopy ();
    {
        const juce::ScopedLock sl (doc.arrangementLock);
        d.arrangement = captureArrangement (p.core->arrangement);
    }

    {
        const juce::ScopedLock sl (doc.extensionLock);
        d.extensionData = doc.extensionData;
    }
    {
        const juce::ScopedLock sl (doc.mobileLock);
        d.mobile = doc.keptMobile;
    }

    captureInstruments (p, d);
    captureInfo (p, d, deferred);
    return d;
}

namespace
{
// As long as a SHA-256 in hex, so that the hash can be written over it in place.
const juce::String hashPlaceholder = juce::String::repeatedString ("0", 64);

} // namespace

NotesDocumentHeader ProcessorState::notesHashHeader (QuirkstaveAudioProcessor& p, const juce::String& patternName)
{
    NotesDocumentHeader header;
    header.appVersion = sketchAppVersion;
    header.patternName = patternName;
    header.bpm = p.core->sketch.tempoBpm.load ();
    const auto [num, den] = p.getTimeSignature ();
    header.timeSigNum = num;
    header.timeSigDen = den;
    return header;
}

void ProcessorState::captureInfo (QuirkstaveAudioProcessor& p, SketchDocument& d, DeferredNotesHash* deferred)
{
    auto& doc = p.sketchDoc;
    auto& info = d.info;

    if (d.settings.sketchPath.isNotEmpty ())
        info.displayName = juce::File (d.settings.sketchPath).getFileNameWithoutExtension ();
    else if (d.settings.instanceName.isNotEmpty ())
        info.displayName = d.settings.instanceName;
    else
        info.displayName = "Untitled";

    bool pending = false;
    {
        const juce::ScopedLock sl (doc.identityLock);
        pending = doc.pending.kind.isNotEmpty ();
    }
    info.dirty = ! pending && p.core->mainSequence.getVersion () != p.core->savedNotesVersion;

    const juce::ScopedLock arrangementSl (doc.arrangementLock); // the bound pattern is read below
    const int edited = doc.editedPatternId.load ();
    const auto* bound = p.core->arrangement.findPattern (edited);
    info.boundPattern = bound != nullptr ? edited : 0;
    info.patternCount = (int) p.core->arrangement.getPatterns ().size ();

    const bool countsMain = bound == nullptr || bound->isLive ();
    const auto& counted = countsMain ? p.core->mainSequence : bound->getSequence ();
    std::vector<NoteData> boundNotes;
    if (! countsMain)
        boundNotes = counted.getNotesWithoutPreview ();
    const auto& countedNotes = countsMain ? *d.notes : boundNotes; // no copy of the live notes
    info.liveState = counted.getCurrentStateId ();
    info.noteCount = (int) countedNotes.size ();

    if (info.noteCount > 20000)
        return;

    const auto patternName = bound != nullptr ? bound->name : juce::String ();

    const auto version = counted.getVersion ();
    {
        const auto& cache = p.sketchDoc.hash;
        const juce::ScopedLock sl (p.sketchDoc.hashLock);
        if (cache.text.isNotEmpty () && cache.version == version && cache.patternId == info.boundPattern)
        {
            info.nativeSha256 = cache.text;
            return;
        }
    }

    deferred->pending = true;
    deferred->fromDocument = countsMain;
    deferred->boundNotes = std::move (boundNotes);
    deferred->header = notesHashHeader (p, patternName);
    deferred->version = version;
    deferred->patternId = info.boundPattern;
    info.nativeSha256 = hashPlaceholder;
}

juce::String ProcessorState::computeNotesHash (const SketchDocument& d, const DeferredNotesHash& deferred)
{
    static const std::vector<NoteData> none;
    const auto& notes = deferred.fromDocument ? (d.notes ? *d.notes : none) : deferred.boundNotes;
    return notesDocumentSha256 (notes, deferred.header);
}

bool ProcessorState::finishNotesHash (QuirkstaveAudioProcessor& p, const DeferredNotesHash& deferred,
                                      const juce::String& hash, juce::MemoryBlock& container)
{
    // The root's attributes come first, and a value cannot hold a bare quote: the first match is
    // the attribute itself.
    const std::string_view written (static_cast<const char*> (container.getData ()), container.getSize ());
    const auto marker = "nativeSha256=\"" + hashPlaceholder.toStdString () + "\"";
    const auto at = written.find (marker);
    const auto text = hash.toStdString ();

    if (at == std::string_view::npos || text.size () != (size_t) hashPlaceholder.length ())
        return false;

    std::memcpy (static_cast<char*> (container.getData ()) + at + 14, text.data (), text.size ());

    const juce::ScopedLock sl (p.sketchDoc.hashLock);
    p.sketchDoc.hash = {hash, deferred.version, deferred.patternId};
    return true;
}

//============================================================================== processor entry points
// The sketch's id, made on first use. Any thread: hosts may save on their own thread.
juce::String QuirkstaveAudioProcessor::getSketchId ()
{
    const juce::ScopedLock sl (sketchDoc.identityLock);
    if (sketchDoc.identity.sketchId.isEmpty ())
        sketchDoc.identity.sketchId = juce::Uuid ().toDashedString ();
    return sketchDoc.identity.sketchId;
}

// Starts a revision of the given kind ("save", "saveas", "autosave"): the next documents carry its identity until
// commitRevision promotes it (success) or drops it. Any thread.
void QuirkstaveAudioProcessor::beginRevision (const juce::String& kind)
{
    const juce::ScopedLock sl (sketchDoc.identityLock);
    sketchDoc.pending = {juce::Uuid ().toDashedString (), kind, juce::Time::getCurrentTime ().toISO8601 (true)};
}

// A written save or Save As also makes the notes count as saved; an autosave moves the chain on but leaves the
// saved mark where the last save put it, since the sketch's own file is as stale as before. Message thread.
void QuirkstaveAudioProcessor::commitRevision (bool succeeded)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (sketchDoc.identityLock);
    if (succeeded && sketchDoc.pending.kind.isNotEmpty ())
    {
        if (sketchDoc.pending.kind != "autosave")
            markNotesSaved ();
        auto& id = sketchDoc.identity;
        id.parentRevisionId = id.revisionId;
        id.revisionId = sketchDoc.pending.id;
        id.revisionKind = sketchDoc.pending.kind;
        id.createdAt = sketchDoc.pending.createdAt;
    }
    sketchDoc.pending = {};
}

// The file the sketch was last saved to or opened from; empty for a new sketch. Any thread.
juce::String QuirkstaveAudioProcessor::getSketchPath () const
{
    const juce::ScopedLock sl (sketchDoc.valuesLock);
    return sketchDoc.sketchPath;
}

void QuirkstaveAudioProcessor::setSketchPath (const juce::String& fullPath)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (sketchDoc.valuesLock);
    sketchDoc.sketchPath = fullPath;
}

juce::String QuirkstaveAudioProcessor::getInstanceName () const
{
    const juce::ScopedLock sl (sketchDoc.valuesLock);
    return sketchDoc.instanceName;
}

// Any thread but the audio thread: hosts save and restore on their own threads. A restore hands its message-thread
// steps to the message thread (see RestoreSteps).
void QuirkstaveAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (! ProcessorState::copyKeptHostState (*this, destData))
        writeCurrentState (destData);
}

void QuirkstaveAudioProcessor::writeCurrentState (juce::MemoryBlock& destData)
{
    ProcessorState::DeferredNotesHash deferred;
    auto document = ProcessorState::capture (*this, deferred);

    if (! deferred.pending)
    {
        writeSketchContainer (document, destData);
        return;
    }

    // The notes document behind the hash is written and hashed beside the sketch's writing, on
    // the process's helpers and this thread: both only read the captured notes.
    juce::String hash;
    std::exception_ptr failure, writeFailure;
    shareOut (2,
              [&] (int task)
              {
                  try
                  {
                      if (task == 0)
                          writeSketchContainer (document, destData);
                      else
                          hash = ProcessorState::computeNotesHash (document, deferred);
                  }
                  catch (...)
                  {
                      (task == 0 ? writeFailure : failure) = std::current_exception ();
                  }
              });
    if (writeFailure != nullptr)
        std::rethrow_exception (writeFailure);
    if (failure != nullptr)
        std::rethrow_exception (failure);

    if (! ProcessorState::finishNotesHash (*this, deferred, hash, destData))
    {
        jassertfalse; // the writer always writes the placeholder it was given
        document.info.nativeSha256 = hash;
        writeSketchContainer (document, destData);
    }
}

// Tells the host, once, that the saved state changed, together with every other change seen until the message
// thread gets to it. Edits of the notes and of the saved settings are seen without being told; this is for the
// rest. Any thread.
void QuirkstaveAudioProcessor::tellHostStateChanged () noexcept
{
    core->savedStateWatch->ask ();
}

// How often the saved state was looked at. Message thread.
int QuirkstaveAudioProcessor::getSavedStateLooks () const noexcept
{
    return core->savedStateWatch->getLooks ();
}

// Looks for changes of the saved state since the last look and tells the host of them with one notice; a restore's
// own changes are taken as the new starting point, without a notice. Message thread (the state poll calls it).
void QuirkstaveAudioProcessor::checkSavedStateChanged ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A restore on a host thread is not looked at half done, nor before its message-thread steps.
    bool stepsPending = false;
    core->restores->pendingSteps.inspect ([&stepsPending] (bool active, const auto&) { stepsPending = active; });
    if (core->savedStateWatch->isRestoring () || stepsPending)
        return;
    core->savedStateWatch->look (
        juce::Time::getMillisecondCounter (),
        [this] {
            return SavedStateWatch::Reading{core->mainSequence.getVersion (),
                                            ProcessorState::settingsFingerprint (*this)};
        },
        [this] { updateHostDisplay (ChangeDetails ().withNonParameterStateChanged (true)); });
}

void QuirkstaveAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreHostState (data, sizeInBytes);
}

bool QuirkstaveAudioProcessor::restoreHostState (const void* data, int sizeInBytes)
{
    const std::lock_guard<std::recursive_mutex> oneAtATime (core->restores->restoring);
    clearRequestedStateNotes (); // a pending automatic state switch is forgotten, even for bad data
    if (data == nullptr || sizeInBytes <= 0)
        return false;
    NoteListSource lists; // the notes are read from the text, without a tree of their own
    auto root = readSketchContainer (data, (std::size_t) sizeInBytes, lists);
    if (root == nullptr)
        return false;
    // The host gave this state: it has nothing new to hear of.
    SavedStateWatch::Restoring restoring (*core->savedStateWatch);
    int notesLeftOut = -1;
    if (! ProcessorState::load (*this, *root, &lists, &notesLeftOut))
        return false;
    restoring.taken = true;
    ProcessorState::keepHostStateIfCut (*this, data, sizeInBytes, notesLeftOut);
    return true;
}

// A host saves a project whole: a state cut on load and saved as this instance holds it would lose
// the notes it could not take. Until the sketch is edited, the state is still the one the host gave.
void ProcessorState::keepHostStateIfCut (QuirkstaveAudioProcessor& p, const void* data, int sizeInBytes,
                                         int notesLeftOut)
{
    auto& doc = p.sketchDoc;
    const juce::ScopedLock sl (doc.keptHostStateLock);
    if (notesLeftOut > 0)
    {
        doc.keptHostState.replaceAll (data, (size_t) sizeInBytes);
        doc.keptHostStateVersion = p.core->mainSequence.getVersion ();
    }
    else
        doc.keptHostState.reset ();
}

bool ProcessorState::copyKeptHostState (QuirkstaveAudioProcessor& p, juce::MemoryBlock& destData)
{
    auto& doc = p.sketchDoc;
    {
        const juce::ScopedLock sl (doc.keptHostStateLock);
        if (doc.keptHostState.isEmpty ())
            return false;
    }
    const SavedStateWatch::Reading now{p.core->mainSequence.getVersion (), settingsFingerprint (p)};
    const juce::ScopedLock sl (doc.keptHostStateLock);
    if (doc.keptHostState.isEmpty ())
        return false;
    if (now.notesVersion != doc.keptHostStateVersion || p.core->savedStateWatch->changedSinceRestore (now))
    {
        doc.keptHostState.reset (); // edited: from now on the instance's own state is the one to keep
        return false;
    }
    destData = doc.keptHostState;
    return true;
}

// Opens a document taking only the chosen parts (the Open Sketch dialog's choice). Message thread.
int QuirkstaveAudioProcessor::loadSketchPartial (const void* data, int sizeInBytes, bool includeNotes,
                                                 bool includeSynth, bool addToRoll, bool keepLook)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A load of the notes that was accepted says what it left out; a refused one changed nothing.
    const auto loadsBefore = core->handOver->sketchStateLoads.load ();
    const auto leftOutByLoad = [this, loadsBefore]
    { return core->handOver->sketchStateLoads.load () != loadsBefore ? sketchDoc.notesLeftOut.load () : -1; };
    if (includeNotes && addToRoll)
    {
        if (includeSynth)
            loadSketchPartial (data, sizeInBytes, false, true, false, keepLook);

        auto root = sizeInBytes > 0 ? readSketchContainer (data, (std::size_t) sizeInBytes) : nullptr;
        if (root == nullptr)
            return 0;
        migrateAssignWidthSource (*root);
        auto* notes = root->getChildByName ("Notes");
        if (notes == nullptr)
            return 0;
        if (keepLook)
            stripNoteLook (*notes);

        auto document = readSketchDocument (*root);
        if (! document || ! document->notes)
            return 0;
        NoteIdRemapper freshIds (core->mainSequence);
        core->mainSequence.beginBatch ();
        for (auto note : *document->notes)
        {
            note.sgrp = 0;
            freshIds.apply (note);
            core->mainSequence.addNote (std::move (note));
        }
        core->mainSequence.endBatch ();
        core->mainSequence.updateNextSmartLinkGroup ();
        return document->refusedNotes;
    }

    if (includeNotes && includeSynth && ! keepLook)
    {
        setStateInformation (data, sizeInBytes);
        return leftOutByLoad ();
    }

    auto loaded = sizeInBytes > 0 ? readSketchContainer (data, (std::size_t) sizeInBytes) : nullptr;
    if (loaded == nullptr)
    {
        setStateInformation (data, sizeInBytes);
        return leftOutByLoad ();
    }

    juce::MemoryBlock currentBytes;
    getStateInformation (currentBytes);
    auto current = readSketchContainer (currentBytes.getData (), currentBytes.getSize ());
    if (current == nullptr)
        return 0;
    core->handOver->sketchStateRestored = true;

    filterPartialLoad (*loaded, *current, {includeNotes, includeSynth, keepLook});
    juce::MemoryBlock edited;
    writeSketchContainer (*loaded, edited);
    setStateInformation (edited.getData (), (int) edited.getSize ());
    const auto outcome = leftOutByLoad ();
    return includeNotes || outcome < 0 ? outcome : 0;
}

//============================================================================== load
bool ProcessorState::load (QuirkstaveAudioProcessor& p, juce::XmlElement& root, const NoteListSource* lists,
                           int* notesLeftOut)
{
    migrateAssignWidthSource (root);
    const bool midiEffect = p.edition == QuirkstaveAudioProcessor::Edition::midiEffect;
    auto read = readSketchDocument (root, midiEffect, lists);
    // What is loaded must load again once saved: a text of short forms that would write past the
    // read cap is refused as a whole, and the sketch stays as it was.
    if (! read || ! writesWithin (*read, sketchlimits::maxWrittenBytes))
        return false;
    auto& d = *read;
    auto& doc = p.sketchDoc;
    auto& s = p.core->sketch;
    auto& v = d.settings;

    // A restored instance never asks for its output mode or takes the default template.
    p.getParts ().getEditorHandOver ().sketchStateRestored = true;
    ++p.getParts ().getEditorHandOver ().sketchStateLoads;
    {
        const auto identity = resolveSketchIdentity (d.identity);
        const juce::ScopedLock sl (doc.identityLock);
        doc.identity = identity; // the pending revision is left as it is
    }

    // What only the message thread may apply goes there as one record; until it has run, a save
    // writes what this load asked for.
    auto steps = std::make_shared<RestoreSteps> ();
    if (d.hostedPlugin != nullptr)
    {
        if (midiEffect)
        {
            const juce::ScopedLock sl (doc.valuesLock);
            doc.keptHostedPlugin = d.hostedPlugin;
        }
        else
            steps->hostedPlugin = d.hostedPlugin;
    }
    if (d.voiceRoutes != nullptr)
        readVoiceRoutes (p, *d.voiceRoutes);
    steps->generator = d.midiGenerator;
    steps->fxChain = d.fxChain;
    if (v.voiceBusPresent)
        p.setVoiceBus (v.voiceBus);
    if (v.instanceNamePresent)
    {
        {
            const juce::ScopedLock sl (doc.valuesLock);
            doc.instanceName = v.instanceName;
        }
        instanceRegistry ().setInstanceName (&p, v.instanceName);
    }

    if (d.paramMappings)
    {
        // Only the parameters the sketch names change; the others keep their mapping.
        for (const auto& m : *d.paramMappings)
        {
            auto* mp = p.getMappableParameter (m.index);
            if (mp == nullptr || m.hostedParam < 0)
                continue;
            mp->setMapping (m.hostedParam, m.name, m.fxSlot);
            // The host hears the value; the mapping's own target must not be driven by a load.
            ++mp->pushHold;
            mp->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, (float) m.value));
            --mp->pushHold;
        }
    }
    p.updateHostDisplay (juce::AudioProcessor::ChangeDetails ().withParameterInfoChanged (true));

    const bool hasNotes = d.notes.has_value ();
    if (hasNotes)
    {
        {
            const juce::ScopedLock sl (doc.mobileLock);
            doc.keptMobile = d.mobile;
        }
        p.dropLinkForStateLoad ();
        loadNotes (p, std::move (*d.notes), d.states ? &*d.states : nullptr);
    }

    // Transport, time signature, loop and groove.
    p.setTimeSignature (v.timeSigNum, v.timeSigDen);
    s.loopStartBar = playableStartBar (v.loopStartBar);
    if (p.wrapperType == juce::AudioProcessor::wrapperType_Standalone && v.readTempo)
        s.tempoBpm = *v.readTempo;
    const auto finiteOr = [] (double x, double fallback) { return std::isfinite (x) ? x : fallback; };
    p.setLoopRange (juce::jlimit (0.0, 1.0e6, finiteOr (v.loopWrapStart, 0.0)),
                    juce::jlimit (0.0, 1.0e6, finiteOr (v.loopEndEffective, 16.0)));
    {
        auto groove = p.core->mainSequence.getGroove ();
        groove.grooveActive = v.grooveOn;
        groove.grooveSwing = v.grooveSwing;
        groove.grooveTighten = v.grooveTighten;
        // At least one step: the grid divides the beat by it.
        groove.grooveStepsPerBeat = juce::jmax (1, v.grooveDiv);
        p.core->mainSequence.setGroove (groove);
    }
    s.loopCount = playableLoopCount (v.loopCount);

    // MIDI output.
    s.outputEnabled = v.outputEnabled;
    s.midiOutputEnabled = midiEffect || v.midiOutputEnabled;
    s.internalAudioEnabled = ! midiEffect && v.internalAudioEnabled;
    if (v.bitwigPerNotePresent)
    {
        p.core->bitwigPerNote = v.bitwigPerNote;
        p.setBitwigPerNote (v.bitwigPerNote);
    }
    s.iaOffBitwig = v.iaOffBitwig;
    s.mpePitchBendRange = v.mpePitchBendRange;
    s.mpeManagerBendRange = v.mpeManagerBendRange;
    s.mpeWheelEnabled = v.mpeWheelEnabled;
    s.midiOutputMode = v.midiOutputMode; // only 1 is MonoBend; any other value plays MPE
    s.multiChannelOut = v.multiChannelOut;
    s.multiChLo = v.multiChLo;
    s.multiChHi = v.multiChHi;
    s.monoBendRange = v.monoBendRange;
    s.pwPressureMode = v.pwPressureMode;

    // Triggers.
    s.triggerEnabled = v.triggerEnabled;
    s.triggerLoopWhileHeld = v.triggerLoopWhileHeld;
    s.triggerTieAtLoop = v.triggerTieAtLoop;
    s.stateAutoTiming = v.stateAutoTiming;
    p.core->triggerPart->player.triggerNote = v.triggerNote;
    p.core->triggerPart->player.polyMode = v.triggerPolyMode;
    bool anyCue = false;
    {
        const juce::ScopedLock sl (doc.triggerLock);
        p.getParts ().getSketchLists ().triggerModRoutes.clear ();
        for (const auto& r : d.routes)
            p.getParts ().getSketchLists ().triggerModRoutes.push_back (triggerRouteOf (r));
        if (hasNotes)
        {
            p.getParts ().getTriggerLearn ().triggerLearnSlot =
                -1; // a pending key learn belongs to the cues being replaced
            doc.cues.clear ();
        }
        appendTriggerCues (d.triggerCuesElement.get (), doc.cues);
        anyCue = ! doc.cues.empty ();
    }
    p.publishTriggerCues ();
    s.playbackMode = v.triggerEnabled && anyCue ? 1 : v.playbackMode; // only 1 is trigger playback

    // The remembered values; groups a document leaves out keep what they were.
    {
        const juce::ScopedLock sl (doc.valuesLock);
        doc.values = v;

        // Emptied on every load and taken whenever the document holds them, a video of its own or not.
        doc.videoMarkers = d.videoMarkers;
    }
    {
        const juce::ScopedLock sl (doc.viewStateLock);
        recordToViewState (v, p.getParts ().getEditorHandOver ().editorViewState);
        steps->designs = d.savedDesigns ? *d.savedDesigns : p.getParts ().getSketchLists ().savedDesigns;
        steps->gradients = d.savedExprGrads ? *d.savedExprGrads : p.getParts ().getSketchLists ().savedExprGradients;
    }
    steps->theme = d.theme; // a sketch without one leaves the theme as it is
    steps->naming = makeKeySpelling ({v.scaleRoot, v.scaleFlats, builtInScaleMask (v.scaleMode), v.scaleHighlight});
    steps->namingKey = packedSpellingInputs (v.scaleRoot, v.scaleMode, v.scaleFlats, v.scaleHighlight);
    {
        const juce::ScopedLock sl (p.getParts ().getSketchLists ().customNoteLock);
        p.getParts ().getSketchLists ().customNoteSettings =
            d.customNotes ? *d.customNotes : std::map<int, CustomNoteSetting>{};
    }

    loadInstruments (p, d, root);

    {
        const juce::ScopedLock sl (doc.extensionLock);
        doc.extensionData = d.extensionData ? *d.extensionData : std::map<juce::String, juce::String>{};
    }

    // Metronome, playback offset, MIDI click and devices.
    s.metroVol = juce::jlimit (0.0f, 2.0f, v.metroVol); // the pop-up and Preferences reach 200 %
    s.metroSound = v.metroSound;
    s.playOffsetMs = v.playOffsetMs;
    s.midiClickCh = v.midiClickCh;
    s.midiClickNote = v.midiClickNote;
    s.midiInIgnoreHost = false;
    p.core->midiBridge->setMaxRate (juce::jmax (0, v.midiOutRate));
    steps->midiOutput = v.midiOutDev;
    steps->midiInputs.addTokens (v.midiInDev, "|", "");
    steps->midiInputs.removeEmptyStrings ();
    p.core->restores->runRestoreSteps (std::move (steps));

    p.setSoloCount (p.core->mainSequence.countSoloNotes (), false);

    if (v.sketchPathPresent)
    {
        juce::String path;
        if (isStoredAbsolutePath (v.sketchPath))
            if (const auto mapped = relocateLegacyPath (v.sketchPath);
                juce::File::isAbsolutePath (mapped) && juce::File (mapped).existsAsFile ())
                path = mapped;
        const juce::ScopedLock sl (doc.valuesLock);
        doc.sketchPath = path;
    }

    if (hasNotes)
    {
        // A save to the file a cut sketch came from would lose what could not be loaded.
        doc.notesLeftOut = d.refusedNotes;
        if (notesLeftOut != nullptr)
            *notesLeftOut = d.refusedNotes;
        if (d.refusedNotes > 0)
        {
            {
                const juce::ScopedLock sl (doc.valuesLock);
                doc.sketchPath = {};
            }
            doc.notesLeftOutUntold = true;
        }
    }

    if (d.lanes)
        p.core->mainSequence.setCCLanes (*d.lanes);
    else if (hasNotes)
        p.core->mainSequence.setCCLanes ({});

    if (! v.keepArrangement)
    {
        const juce::ScopedLock sl (doc.arrangementLock);
        applyArrangement (p.core->arrangement, d.arrangement ? &*d.arrangement : nullptr, p.core->mainSequence);
        p.ensurePatternExists ();
    }

    // No undo-guard nudge here: a host may take that gesture as an edit, and its restore is none.
    // The editor's loads, which are the user's, nudge it themselves.
    doc.stateLoadedPending = true;

    if (hasNotes)
    {
        // A loaded sketch cannot be undone into the previous one through the sequence's history.
        NoteSequence::ScopedEdit edit (p.core->mainSequence);
        edit.clearUndoHistory ();
    }
    return true;
}

//============================================================================== arrangement helper
void QuirkstaveAudioProcessor::ensurePatternExists ()
{
    if (core->arrangement.getPatterns ().empty ())
        core->arrangement.resetToDefault (16.0);

    for (const auto& pattern : core->arrangement.getPatterns ())
        if (pattern->isLive ())
        {
            core->arrangement.songDirty = true;
            return;
        }

    auto& first = *core->arrangement.getPatterns ().front ();
    if (first.getOwnSequence () != nullptr && first.getOwnSequence ()->getNoteCount () > 0)
        core->arrangement.addPattern ("Pattern " + juce::String (core->arrangement.nextPatternId ()), 16.0)
            .bindSequence (core->mainSequence);
    else
        first.bindSequence (core->mainSequence);
    core->arrangement.songDirty = true;
}

// A copy of the hand-over's view state, taken under its lock. Any thread.
EditorViewState QuirkstaveAudioProcessor::copyEditorViewState () const
{
    const juce::ScopedLock sl (sketchDoc.viewStateLock);
    return core->handOver->editorViewState;
}

void QuirkstaveAudioProcessor::markNotesSaved () noexcept
{
    core->savedNotesVersion = core->mainSequence.getVersion ();
}

} // namespace quirkstave
