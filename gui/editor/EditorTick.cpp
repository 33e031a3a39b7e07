#include "gui/editor/EditorTick.h"
#include "engine/EngineDebugLog.h"
#include "gui/app/OpenFiles.h"
#include "gui/editor/BeatFlash.h"
#include "gui/editor/EditorFileCommands.h"
#include "gui/editor/EditorPerfTrace.h"
#include "gui/editor/EditorVideo.h"
#include "gui/editor/EditorWindowFit.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/SketchOpenDialog.h"
#include "gui/editor/SynthQuickStartCard.h"
#include "gui/kit/WindowEvents.h"
#include "gui/online/WhatsNewDialog.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/TransportAndPreview.h"
#include "processor/VoiceInput.h"
#include "settings/AppSettings.h"
#include "settings/Folders.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace quirkstave
{

namespace
{
RecordingDrain::Window recordingWindow (QuirkstaveAudioProcessorEditor& w)
{
    RecordingDrain::Window r;
    r.toast = [&w] (const juce::String& text, int ms) { w.getPianoRoll ().showToast (text, ms); };
    r.repaintRoll = [&w] { w.getPianoRoll ().repaint (); };
    r.giveDesign = [&w] (NoteSequence& sequence, int id)
    {
        if (&sequence == &w.getPianoRoll ().getSequence ())
            w.getPianoRoll ().copySourceDesignToNote (id);
    };
    r.pitchDivision = [&w] { return w.getPianoRoll ().snapEdoDivisions (); };
    r.polishReferenceOffset = [&w] (const NoteData& note) { return w.getPianoRoll ().polishReferenceOffset (note); };
    return r;
}
} // namespace

EditorTick::EditorTick (QuirkstaveAudioProcessorEditor& w)
    : window (w), recording (w.getProcessor (), recordingWindow (w)),
      viewStateLoadsSeen (w.getProcessor ().getParts ().getEditorHandOver ().sketchStateLoads.load ())
{
    rollRepaintsSeen = w.getProcessor ().getRollRepaintCount ();
    openedMs = juce::Time::getMillisecondCounter ();
    const auto& settings = AppSettings::instance ();
    lastTimeSnapping = settings.timeSnapping;
    lastPitchSnapping = settings.pitchSnapping;
}

int EditorTick::run ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    wakeQueuedWindowEvents ();
    const bool tracing = window.getProcessor ().getParts ().getObservation ().performanceTrace.load ();
    const auto now = juce::Time::getMillisecondCounter ();
    int next = normalMs;
    {
        const UiTickMaxTimer maxTimer (tracing ? &window.getPerfTrace () : nullptr);
        if (tracing && window.getPerfTrace ().isOn ())
            window.perfTraceTick ();
        const UiTickPeakTimer peakTimer (tickMs);
        const bool first = firstTick;
        tick ();
        // The first tick keeps the rate the window started its timer at.
        if (! first)
            next = targetInterval ();
    }
    if (! tracing)
        return next;
    const auto overlay = window.getPerfTrace ().getOverlayBounds ();
    if (! overlay.isEmpty () && now - lastOverlayRepaintMs >= 200)
    {
        lastOverlayRepaintMs = now;
        window.repaint (overlay.expanded (2));
    }
    return next;
}

void EditorTick::openQuickStartOnce (juce::uint32 nowMs)
{
    auto& roll = window.getPianoRoll ();
    if (! roll.quickStartPending || nowMs - openedMs < 1400 || window.getModeChooser () != nullptr
        || window.getWhatsNewDialog () != nullptr)
        return;
    roll.quickStartPending = false;
    PianoRollEditor::quickStartShownThisProcess = true;
    roll.panels.helpBarOpen = true;
    roll.repaint ();
}

void EditorTick::focusRollOnOpen ()
{
    // JUCE hands a window that gains the system's focus with nothing focused inside to the window
    // itself, where no key is heard; that happens at every start, after our own grab. JUCE's own
    // focus record is read first: asking the window system is a round trip, which on every tick
    // at rest also read its events into a queue that nothing emptied until more came.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent ();
    if (focused != nullptr && focused != &window && focused != window.getTopLevelComponent ())
        return;
    if (! juce::Process::isForegroundProcess ())
        return;
    auto* peer = window.getPeer ();
    if (peer == nullptr || ! peer->isFocused () || ! window.isShowing ())
        return;
    if (auto* question = window.getFileCommands ().getSketchOpenDialog ())
        question->grabKeyboardFocus ();
    else
        window.getPianoRoll ().grabKeyboardFocus ();
}

int EditorTick::targetInterval () const
{
    auto& p = window.getProcessor ();
    const bool playing = p.getTransportAndPreview ().isPlaying () || p.getParts ().getRollHost ().isHostPlaying ();
    const bool held =
        juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown () && window.getPianoRoll ().isMouseButtonDown (true);
    return (playing || held) && window.getActiveTab () == QuirkstaveAudioProcessorEditor::pianoRoll ? fastMs : normalMs;
}

void EditorTick::pollDebugLogMarkers ()
{
    // The folders are looked up once: the desktop's takes a read of the user's folder list.
    if (debugLogDesktop == juce::File ())
    {
        debugLogDesktop = engineDebugLogDesktopFolder ();
        debugLogFolder = currentAppDataFolder ();
    }
    pollDebugLogTriggers (debugLogDesktop, debugLogFolder);
}

void EditorTick::scheduleFolderMovedNotice (juce::uint32 dueMs) noexcept
{
    folderMovedNotice = true;
    folderMovedNoticeDue = dueMs;
}

void EditorTick::tick ()
{
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& roll = w.getPianoRoll ();
    // The first tick only brings the window up to date and hands it the hosted synth: what
    // follows the playhead, the view state and the playlist starts with the second (the window
    // opened on the sketch's view state).
    const bool later = ! firstTick;
    if (later)
        followViewState ();
    // A video follows the playhead at the tick's full rate while its window exists; the host's
    // cursor was first read when the window was made.
    if (later)
        videoTick (w);
    if (w.pulsing)
        w.pulsePhase = std::fmod (w.pulsePhase + 0.2f, juce::MathConstants<float>::twoPi);
    roll.tickNoticeFade ();
    roll.advanceOverlayAnimation ();
    roll.cancelStuckSegmentPress ();
    roll.openHeldContextMenus ();
    // The hint hides under a modal and comes back once none is up (or once it may show again):
    // asked whenever what shows disagrees with that.
    if (const auto& tip = w.getHeader ().viewSwitchTip;
        w.isModalOverlayShowing () == tip.isVisible () && ! AppSettings::instance ().viewTipDismissed)
    {
        w.updateViewSwitchTip ();
    }
    useNativeTitleBarOnce ();
    if (++feedbackTicks >= feedbackCheckTicks)
    {
        feedbackTicks = 0;
        checkFeedbackLoop ();
    }
    releaseLostKeyboardNotes ();
    followInputMarks ();
    if (later)
        followRollRepaints ();
    p.flushGuiMidi ();
    wakeRollTick ();
    followOtherInstances ();
    w.positionStatusBar ();
    followStatusBar ();
    followHeader ();
    followTheme ();
    w.getQuickStart ().advanceAppear ();
    followMidiInputs ();
    followMidiDevices (juce::Time::getMillisecondCounter ());
    if (later)
        watchMpeRecordInputs (juce::Time::getMillisecondCounter ());
    followHostedSynth ();
    w.checkVitalSetup ();
    {
        // The view lays itself out again only when this changes.
        auto& strip = w.getMappingStrip ();
        w.getSynthView ().setStripShown (strip.isVisible () && strip.getStatus ().isEmpty ());
    }
    if (later)
    {
        handOverSpace ();
        w.getWindowFit ().keepFullscreenBounds ();
        w.syncPlaylistPanel ();
    }
    raiseDueNotices (juce::Time::getMillisecondCounter ());
    followVoices ();
    w.takes.pollVoiceTake ();
    followVoiceInput ();
    w.pollRestoredVoiceRoutes ();
    // The host delays the other tracks by what it is told: a hosted synth or an effect loaded,
    // bypassed or heard no more changes that.
    p.refreshReportedLatency ();
    w.autosaveTick ();
    pollDebugLogMarkers ();
    openHandedOverFiles ();
    focusRollOnOpen ();
    openQuickStartOnce (juce::Time::getMillisecondCounter ());
    w.tickOnlineServices ();
    pollDeviceLatency (w.getStandaloneDevices (), latencyPollTicks);
    pollBeatFlash (p, w.getHeader ().metronomeButton, w.getHeader ().bpmDisplay);
    if (std::exchange (firstTick, false))
        return;
    followPlayhead ();
    recording.tick (juce::Time::getMillisecondCounter ());
    // A lane learning its controller takes the last one that arrived since learning started.
    roll.ccLaneMenus.completeLearn ();
}

void EditorTick::checkFeedbackLoop ()
{
    if (feedbackCooldown > 0)
        --feedbackCooldown;
    if (window.getProcessor ().getParts ().getObservation ().feedbackWatch.bestCorrelation () > feedbackThreshold
        && feedbackCooldown == 0)
    {
        feedbackCooldown = feedbackCooldownChecks;
        window.getPianoRoll ().showNotice (
            "Audio feedback loop detected",
            "The audio reaching Quirkstave is its OWN output. Quirkstave FX is probably on the "
            "master bus - move it to the mic track only.",
            0.0f);
    }
}

void EditorTick::useNativeTitleBarOnce ()
{
    if (nativeTitleBarDone || ! window.isStandaloneWrapper ())
        return;
    auto* top = window.getTopLevelComponent ();
    if (top == nullptr || top == &window)
        return;
    nativeTitleBarDone = true;
    // The standalone window comes with a drawn title bar and its own Options button; the window
    // system's frame is what the user's other programs have, and the Options menu holds the
    // audio settings.
    auto* frame = dynamic_cast<juce::DocumentWindow*> (top);
    if (frame == nullptr || window.isFullscreen ())
        return;
    // The switch keeps the window's outer bounds: the drawn title bar and border would go to the
    // editor, which would grow by them at every start.
    const auto* content = frame->getContentComponent ();
    const auto inside = content != nullptr ? frame->getBounds ().withSize (content->getWidth (), content->getHeight ())
                                           : frame->getBounds ();
    frame->setUsingNativeTitleBar (true);
    frame->setBounds (inside);
}

void EditorTick::releaseLostKeyboardNotes ()
{
    auto& roll = window.getPianoRoll ();
    auto& keys = roll.keyboardNotes;
    if (keys.heldKeyboardNotes.empty ())
        return;
    roll.keyStateChanged (false);
    if (keys.heldKeyboardNotes.empty () || window.getActiveTab () != QuirkstaveAudioProcessorEditor::synthView)
        return;
    // The roll's own focus and hiding releases do not see the synth view lose the keyboard.
    const bool foreground = foregroundProbe ? foregroundProbe () : juce::Process::isForegroundProcess ();
    if (! keys.computerKeyboardMidiOn || ! foreground)
        roll.releaseAllPreviewNotes ();
}

void EditorTick::followVoiceInput ()
{
    auto& w = window;
    auto& recorder = w.getProcessor ().getParts ().getInputRecorder ();
    // A sung note from a file that stopped playing would sound on with no voice behind it.
    if (recorder.fileMode.load () && ! recorder.filePlaying.load ()
        && w.getProcessor ().getParts ().getVoiceEngine ().currentNote.load () >= 0)
        w.releaseVoiceNote ();
    if (w.isStandaloneWrapper () || ! w.isVoicePreviewOn () || recorder.isRecordingTake ()
        || recorder.isCapturingFrames ())
        return;
    if (recorder.isAnalysisActive () && recorder.isRunning () && recorder.isAnalysisThreadRunning ())
        return;
    // The host's prepare or a failed start left the live preview without its analysis.
    w.setVoiceInputActive (true);
}

void EditorTick::openHandedOverFiles ()
{
    auto& w = window;
    auto& queue = pendingOpenFiles ();
    if (queue.isEmpty () || ! w.isStandaloneWrapper () || w.getFileCommands ().getSketchOpenDialog () != nullptr
        || ! w.isShowing ())
        return;
    if (auto* peer = w.getPeer (); peer == nullptr || peer->isMinimised ())
        return;
    juce::Array<juce::File> files;
    files.swapWith (queue);
    // A first start moves the old documents folder into the new one, sketches and all, after it
    // was handed their old paths: they are opened where they went.
    for (auto& file : files)
        file = juce::File (relocateLegacyPath (file.getFullPathName ()));
    // One hand-off opens at most one sketch; other files are dropped.
    if (const auto sketch = firstSketchFile (files); sketch != juce::File ())
        w.openSketchFile (sketch);
}

bool EditorTick::wakeRollTick ()
{
    // The roll's own tick sleeps while nothing in it moves; what starts from outside it (an arm,
    // held input keys, the transport, an edit of its notes) wakes it.
    auto& p = window.getProcessor ();
    auto& roll = window.getPianoRoll ();
    const bool armed = p.recordArmed.load ();
    const auto version = roll.getSequence ().getVersion ();
    const auto [meterNumerator, meterDenominator] = p.getParts ().getRollHost ().hostTimeSignature ();
    const bool meterToFollow =
        p.getParts ().getRollHost ().followsHostTimeSignature () && meterNumerator > 0
        && (meterNumerator != roll.timeSigNumerator || meterDenominator != roll.timeSigDenominator);
    const bool moving = armed != rollWakeArmed || version != rollWakeVersion || p.getTransportAndPreview ().isPlaying ()
                        || p.getParts ().getObservation ().heldNoteView.lo.load () != 0
                        || p.getParts ().getObservation ().heldNoteView.hi.load () != 0 || meterToFollow;
    rollWakeArmed = armed;
    rollWakeVersion = version;
    if (moving)
        roll.tick.restart ();
    return moving;
}

bool EditorTick::followOtherInstances ()
{
    auto& roll = window.getPianoRoll ();
    juce::uint64 seen = 1469598103934665603ull;
    const auto mix = [&seen] (juce::uint64 v) { seen = (seen ^ v) * 1099511628211ull; };
    for (const auto& row : window.getProcessor ().getParts ().getRollHost ().listInstances ())
        if (! row.self)
        {
            mix ((juce::uint64) reinterpret_cast<std::uintptr_t> (row.instance));
            mix ((juce::uint64) row.name.hashCode64 ());
            mix (row.colour);
            mix ((juce::uint64) row.version);
            mix ((juce::uint64) row.noteCount);
        }
    if (seen == otherInstancesSeen)
        return false;
    otherInstancesSeen = seen;
    // A running tick repaints for them itself, and holds back while a drag is under way.
    if (! roll.isTimerRunning ())
        roll.repaint ();
    return true;
}

} // namespace quirkstave
