/*
 * Connects the voice settings panel to the editor and processor, and shows that panel in its own
 * window. The panel calls the host, which forwards each read or write to where the value lives:
 * take settings, print spacing, the processor's shared atomics or the application settings. The
 * window owns a scroller that holds the panel, and the panel is built on the window's host, so the
 * host must outlive it. Replacing the panel keeps the window, while closing goes back through the
 * editor.
 */
#include "gui/editor/VoiceSettingsWindow.h"
#include "gui/editor/AudioSettingsPopup.h"
#include "gui/editor/EditorVoiceSetup.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/RenderEstimate.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/voice/VoicePanelScroller.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/VoiceInput.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

VoiceEngine& EditorVoicePanelHost::voiceEngine ()
{
    return editor.getProcessor ().getParts ().getVoiceEngine ();
}
InputRecorder& EditorVoicePanelHost::inputRecorder ()
{
    return editor.getProcessor ().getParts ().getInputRecorder ();
}
VoiceCalibrator& EditorVoicePanelHost::voiceCalibrator ()
{
    return editor.getVoiceCalibrator ();
}
VoicePanelOptions& EditorVoicePanelHost::voiceOptions ()
{
    return editor.getVoiceSetup ().getVoicePanelOptions ();
}
void EditorVoicePanelHost::showNotice (const juce::String& title, const juce::String& detail)
{
    editor.showVoiceNotice (title, detail);
}
bool EditorVoicePanelHost::isStandalone () const
{
    return editor.isStandaloneWrapper ();
}
bool EditorVoicePanelHost::isMidiEffect () const
{
    return editor.isMidiEffectEdition ();
}
float EditorVoicePanelHost::uiScale () const
{
    return currentUiScale ();
}
// The buttons are refreshed here because the change comes from the panel, and the editor's own
// voice buttons would otherwise still show the earlier state.
void EditorVoicePanelHost::setVoiceInputActive (bool on)
{
    editor.setVoiceInputActive (on);
    editor.refreshVoiceButtons ();
}
bool EditorVoicePanelHost::isPreviewMonitorOn () const
{
    return editor.isVoicePreviewOn ();
}
// Returns false when the editor has no standalone device manager. Otherwise the recorder first
// tries the device as it is; only if that fails are input channels requested, and the second
// attempt is made only when that request succeeds.
bool EditorVoicePanelHost::attachDeviceInput ()
{
    auto* devices = editor.getStandaloneDevices ();
    if (devices == nullptr)
        return false;
    auto& recorder = inputRecorder ();
    return recorder.startDeviceInput (*devices, false)
           || (ensureStandaloneInputChannels (devices) && recorder.startDeviceInput (*devices, false));
}
bool EditorVoicePanelHost::isLiveMonitoringOn () const
{
    return editor.getVoiceTakes ().settings.previewPlayback;
}
void EditorVoicePanelHost::setLiveMonitoring (bool on)
{
    editor.getVoiceTakes ().settings.previewPlayback = on;
}
bool EditorVoicePanelHost::isRecordArmed () const
{
    return editor.isRecordingTakesOnPlay ();
}
// Arming while the voice input is off runs the input check first. Disarming skips it, and so does
// arming with the input already on.
void EditorVoicePanelHost::setRecordArmed (bool on)
{
    if (on && ! editor.isVoiceInputOn ())
        editor.checkVoiceInput (true, false);
    editor.setRecordTakesOnPlay (on);
}
// Selects by number: 0 notes, 1 expression, 2 triggers, and any other value the scan setting.
// setRecordsCapture uses the same order, and the two must stay in step.
bool EditorVoicePanelHost::recordsCapture (int which) const
{
    const auto& s = editor.getVoiceTakes ().settings;
    return which == 0 ? s.recNotes : which == 1 ? s.recExpr : which == 2 ? s.recTrigs : s.scan;
}
void EditorVoicePanelHost::setRecordsCapture (int which, bool on)
{
    // The conditional picks one of four bool members as an assignable reference, so exactly one
    // flag changes: with which = 1 only recExpr is written, with which = 3 only scan.
    auto& s = editor.getVoiceTakes ().settings;
    (which == 0 ? s.recNotes : which == 1 ? s.recExpr : which == 2 ? s.recTrigs : s.scan) = on;
}
bool EditorVoicePanelHost::flatNotes () const
{
    return editor.getVoiceTakes ().settings.flatNotes;
}
void EditorVoicePanelHost::setFlatNotes (bool on)
{
    editor.getVoiceTakes ().settings.flatNotes = on;
}
// This is the spacing for expression; each route has a spacing of its own, reached through
// routeSpacingMs.
int EditorVoicePanelHost::printSpacingMs () const
{
    return editor.voicePrintSpacing.exprSpacingMs;
}
void EditorVoicePanelHost::setPrintSpacingMs (int ms)
{
    editor.voicePrintSpacing.exprSpacingMs = ms;
}
bool EditorVoicePanelHost::polishPrintedNotes () const
{
    return AppSettings::instance ().voicePolishPass;
}
// This option belongs to the application settings and not to the editor, so it is shared by
// everything that reads them and is saved at once.
void EditorVoicePanelHost::setPolishPrintedNotes (bool on)
{
    auto& settings = AppSettings::instance ();
    settings.voicePolishPass = on;
    settings.save ();
}
// Switching the trace off also drops the trail collected so far, so old points do not reappear
// when it is switched on again. The repaint is needed in both cases.
void EditorVoicePanelHost::refreshVoiceTrace ()
{
    auto& roll = editor.getPianoRoll ();
    if (! voiceOptions ().voiceTrace)
        roll.resetVoiceTrail ();
    roll.repaint ();
}
int EditorVoicePanelHost::scaleSelection () const
{
    return editor.getVoiceTakes ().settings.scaleSel;
}
void EditorVoicePanelHost::setScaleSelection (int selection)
{
    editor.getVoiceTakes ().settings.scaleSel = selection;
}
int EditorVoicePanelHost::keyRoot () const
{
    return editor.getVoiceTakes ().settings.scaleRoot;
}
// Unlike the scale selection, the root is not among the values that applyVoicePanelState writes,
// so loading a voice preset leaves it as set here.
void EditorVoicePanelHost::setKeyRoot (int root)
{
    editor.getVoiceTakes ().settings.scaleRoot = root;
}
// A value of -1 means that no key is bound, as clearTuneBindKey leaves it.
int EditorVoicePanelHost::tuneBindKey () const
{
    return editor.getProcessor ().getParts ().getObservation ().gateKey.note.load ();
}
bool EditorVoicePanelHost::isTuneBindLearning () const
{
    return editor.getProcessor ().getParts ().getObservation ().gateKey.learn.load ();
}
void EditorVoicePanelHost::setTuneBindLearning (bool armed)
{
    editor.getProcessor ().getParts ().getObservation ().gateKey.learn = armed;
}
void EditorVoicePanelHost::clearTuneBindKey ()
{
    auto& key = editor.getProcessor ().getParts ().getObservation ().gateKey;
    // Learning is switched off before the key is reset. In the opposite order, a key stored
    // between the two writes would survive the clear.
    key.learn = false;
    key.note = -1;
}
void EditorVoicePanelHost::setTuneBindToggle (bool toggle)
{
    editor.getVoiceTakes ().settings.tuneGateToggle = toggle;
}
void EditorVoicePanelHost::setTuneBindSource (int mode, bool hold)
{
    auto& s = editor.getVoiceTakes ().settings;
    s.tuneGateSource = mode;
    s.tuneGateHold = hold;
}
int EditorVoicePanelHost::selectedVoiceBus () const
{
    return editor.selectedVoiceBus ();
}
void EditorVoicePanelHost::selectVoiceBus (int bus)
{
    editor.selectVoiceBus (bus);
}
juce::String EditorVoicePanelHost::hostRoutingHint (int bus) const
{
    // The host program cannot change while the process runs, so its type is detected at the first
    // call and reused.
    static const juce::PluginHostType hostType;
    return audioSendRoutingHint (bus, hostType);
}
// Collects a fresh snapshot at each call. The atomics are loaded one by one, so neighbouring
// fields can come from different audio blocks and should not be treated as one consistent moment.
// Without a standalone device manager the device fields keep their defaults, and deviceOpen tells
// whether the rate, block size and channel count were filled in.
VoicePanelLiveStatus EditorVoicePanelHost::liveStatus () const
{
    auto& p = editor.getProcessor ();
    VoicePanelLiveStatus s;
    s.hostSampleRate = editor.hostSampleRate ();
    s.hostBlockSize = editor.hostBlockSize ();
    s.inputSource = p.getParts ().getObservation ().voiceSource.load ();
    // The value is the observation's lastBlockMs, not a count of blocks, so differences between
    // two snapshots are not a number of blocks.
    s.blockCounter = p.getParts ().getObservation ().lastBlockMs.load ();
    s.hostInputConnected = p.getParts ().getObservation ().sidechainSeen.load ();
    s.busIndex = editor.selectedVoiceBus ();
    s.busMapped = p.getParts ().getVoiceBus ().isMapped ();
    s.senderCounter = editor.voiceBusSenderCounter ();
    s.senderSampleRate = editor.voiceBusSenderSampleRate ();
    s.readerConflicts = (std::uint32_t) editor.voiceBusConflictCount ();
    s.busVersionMismatch = p.getParts ().getVoiceBus ().isVersionMismatched ();
    s.queueAgeMs = p.getVoiceQueueAgeMs ();
    s.hostedSynthLatency = editor.hostedInstrumentLatency ();
    if (auto* devices = editor.getStandaloneDevices ())
    {
        // Set from the manager first so that the type is known even when no device is open; an
        // open device replaces it below with its own type name.
        s.deviceType = devices->getCurrentAudioDeviceType ();
        if (auto* device = devices->getCurrentAudioDevice ())
        {
            s.deviceOpen = true;
            s.deviceRate = device->getCurrentSampleRate ();
            s.deviceBlock = device->getCurrentBufferSizeSamples ();
            // The active channels are a bit set, so the count is the number of enabled inputs:
            // channels 0 and 2 enabled give 2, not 3.
            s.deviceInputChannels = device->getActiveInputChannels ().countNumberOfSetBits ();
            juce::AudioDeviceManager::AudioDeviceSetup setup;
            devices->getAudioDeviceSetup (setup);
            // The input's name is preferred because input and output can be different devices; the
            // open device's own name serves when the setup names no input.
            s.deviceName = setup.inputDeviceName.isNotEmpty () ? setup.inputDeviceName : device->getName ();
            s.deviceType = device->getTypeName ();
        }
    }
    return s;
}
bool EditorVoicePanelHost::checkVoiceBusMismatch ()
{
    return editor.checkVoiceBusMismatch ();
}
// Both notes are stored as given, without ordering or limiting them, so the caller must pass the
// lower one first.
void EditorVoicePanelHost::setProfileRange (float low, float high)
{
    auto& profile = editor.getVoiceSetup ().editVoiceProfile ();
    profile.pitchLoNote = low;
    profile.pitchHiNote = high;
}
void EditorVoicePanelHost::showAudioSettings ()
{
    showAudioSettingsDialog (editor.getStandaloneDevices ());
}
// Stores the new length and returns the one it replaces in a single atomic step. Negative lengths
// count as 0: with 4800 stored, a call with -5 returns 4800 and leaves 0.
int EditorVoicePanelHost::armLatencyTestWindow (int samples)
{
    return editor.getProcessor ().getParts ().getObservation ().testToneSamples.exchange (std::max (0, samples));
}
void EditorVoicePanelHost::sendGuiMidi (const juce::MidiMessage& message)
{
    editor.getProcessor ().pushGuiMidiMessage (message);
}
void EditorVoicePanelHost::sendTimedMidi (const juce::MidiMessage& message)
{
    // The time-stamped queue has one producer, the analysis thread; the panel's sweep goes through
    // the message thread's own queue rather than racing it.
    editor.getProcessor ().pushGuiMidiMessage (message);
}
juce::String EditorVoicePanelHost::lastTakeFile () const
{
    return editor.getVoiceTakes ().getLastTakeFile ();
}
void EditorVoicePanelHost::forgetLastTakeFile ()
{
    editor.getVoiceTakes ().forgetLastTakeFile ();
}
std::vector<int> EditorVoicePanelHost::routeSlots () const
{
    return editor.getVoiceSetup ().getActiveVoiceRoutes ();
}
void EditorVoicePanelHost::setRouteSlots (std::vector<int> slots)
{
    editor.getVoiceSetup ().setActiveVoiceRoutes (std::move (slots));
}
// The route is limited to the valid slots before it is used as an index, so -1 reads route 0 and
// numRoutes reads the last route.
int EditorVoicePanelHost::routeSpacingMs (int route) const
{
    return editor.voicePrintSpacing.routeSpacingMs[(size_t) juce::jlimit (0, VoiceEngine::numRoutes - 1, route)];
}
// Uses the same limits as the getter, so an out-of-range route writes the slot that the getter
// would read. Only the editor's value changes here; storeRoutePrintRates is the step that copies
// it into the sketch lists.
void EditorVoicePanelHost::setRouteSpacingMs (int route, int ms)
{
    editor.voicePrintSpacing.routeSpacingMs[(size_t) juce::jlimit (0, VoiceEngine::numRoutes - 1, route)] = ms;
}
void EditorVoicePanelHost::storeRoutePrintRates ()
{
    editor.storeRoutePrintRates ();
}
void EditorVoicePanelHost::releaseVoiceNote ()
{
    editor.releaseVoiceNote ();
}

void EditorVoicePanelHost::printFileInBackground ()
{
    editor.printFileInBackground ();
}

VoiceSettingsWindow::VoiceSettingsWindow (QuirkstaveAudioProcessorEditor& editor)
    : juce::DocumentWindow ("Voice / Input Settings", juce::Colour (0xff050508), juce::DocumentWindow::closeButton,
                            true),
      owner (&editor), host (editor)
{
    setUsingNativeTitleBar (true);
    // The window takes ownership of the scroller and sizes itself to fit it, which gives the
    // centring below a real width and height to work with.
    setContentOwned (new VoicePanelScroller (std::make_unique<VoiceSettingsComponent> (host)), true);
    setResizable (true, false);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    // Comes after the resize limits because applying them can change the window's size, and
    // centring needs the final one.
    centreAroundComponent (&editor, getWidth (), getHeight ());
    setVisible (true);
    toFront (true);
}

// The content must go first: the panel uses the host, a member that is destroyed before the base
// window would get round to deleting its content.
VoiceSettingsWindow::~VoiceSettingsWindow ()
{
    clearContentComponent ();
    owner = nullptr;
}

// Only the panel inside the scroller is replaced, so the window keeps its place and size. The new
// panel reads its values through the same host, which is how a loaded preset becomes visible.
void VoiceSettingsWindow::rebuildPanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (auto* scroller = dynamic_cast<VoicePanelScroller*> (getContentComponent ()))
        scroller->setPanel (std::make_unique<VoiceSettingsComponent> (host));
}

void VoiceSettingsWindow::closeButtonPressed ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Closing is posted to the message queue so that the button's own callback has returned before
    // the editor takes the window down. The lambda captures a copy of the owner pointer and not
    // the window, so it stays valid if the window is already gone, and it does nothing if the
    // editor is.
    juce::MessageManager::callAsync (
        [editor = owner]
        {
            if (auto* e = editor.getComponent ())
                e->closeVoiceSettingsDialog ();
        });
}

} // namespace quirkstave
