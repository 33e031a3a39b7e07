/*
 * Creates the behaviour of the window's top bar: its buttons, tempo display, output pill, scope
 * and view tip are children of the window, not of the header. Widgets are added, given the
 * processor's current values and wired to callbacks that write to the sketch settings, the roll or
 * the app settings. Most toggles also set their own button's look by hand, since nothing here
 * watches those values. layout collects the inputs, has layoutHeader compute a placement and
 * applies it, while followOutputMode compares the pill with the settings to catch changes made
 * elsewhere.
 */
#include "gui/editor/EditorHeader.h"
#include "appearance/Theme.h"
#include "gui/editor/EditorMark.h"
#include "gui/editor/EditorWindowFit.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/kit/UiFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/TransportAndPreview.h"
#include "settings/AppSettings.h"

#include <cmath>
#include <tuple>
#include <vector>

namespace quirkstave
{
namespace
{

// Each setting is loaded on its own, so a change made midway can give a mix of old and new values.
// The next followOutputMode call sees the difference and picks up the rest.
OutputPillState outputPillStateOf (const SketchSettings& sk)
{
    OutputPillState pill;
    pill.singleChannel = isMonoBend (sk.midiOutputMode.load ());
    // The mono and MPE bend ranges are separate settings; the pill shows the one that belongs to
    // the current mode.
    pill.bendRange = pill.singleChannel ? sk.monoBendRange.load () : sk.mpePitchBendRange.load ();
    // Zero stands for the wheel being off, whatever range is stored.
    pill.managerRange = sk.mpeWheelEnabled.load () ? sk.mpeManagerBendRange.load () : 0;
    pill.multiChannel = sk.multiChannelOut.load ();
    pill.firstChannel = sk.multiChLo.load ();
    // Both ends count: channels 2 to 5 give 5 - 2 + 1 = 4. A high end below the low one, such as 5
    // to 3, would give -1 and is raised to 1.
    pill.channelCount = juce::jmax (1, sk.multiChHi.load () - pill.firstChannel + 1);
    return pill;
}
} // namespace

EditorHeader::EditorHeader (QuirkstaveAudioProcessorEditor& w) : window (w), mark (std::make_unique<MarkCache> ()) {}

EditorHeader::~EditorHeader ()
{
    // The box can close and delete itself at any time, so the safe pointer is null when there is
    // nothing left to detach.
    if (auto* box = metronomeBox.getComponent ())
    {
        // dismiss only posts a message, so the box can live on after the header. It has to let go
        // of the header's look-and-feel first, or it would draw with a destroyed object.
        box->setLookAndFeel (nullptr);
        box->dismiss ();
    }
}

void EditorHeader::showMetronomePopup ()
{
    auto& sketch = window.getProcessor ().getParts ().getSketchSettings ();
    auto popup = std::make_unique<MetronomeVolumePopup> (
        sketch.metroVol.load (), sketch.metroSound.load (),
        MetronomeVolumePopup::MidiClick{sketch.midiClickCh.load (), sketch.midiClickNote.load ()},
        window.isMidiEffectEdition ());
    // The callbacks refer to the sketch settings, not to the header. Those belong to the
    // processor, which outlives its editor and so the popup too.
    popup->onVolumeChanged = [&sketch] (float v) { sketch.metroVol.store (v); };
    popup->onModeChanged = [&sketch] (int m) { sketch.metroSound.store (m); };
    popup->onMidiClickChanged = [&sketch] (const MetronomeVolumePopup::MidiClick& c)
    {
        sketch.midiClickCh.store (c.channel);
        sketch.midiClickNote.store (c.note);
    };
    // The box takes the popup and deletes itself when dismissed, which is why only a safe pointer
    // is kept. The button's bounds fit as the target area because the button and the box share the
    // window as parent.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (popup), metronomeButton.getBounds (), &window);
    box.setLookAndFeel (&glassLookAndFeel);
    metronomeBox = &box;
}

// The tip and the scope are added hidden; updateViewSwitchTip and layout decide when they show.
// Widgets that an edition leaves out get no parent, and layout and currentInputs test for that on
// the fullscreen button.
void EditorHeader::addWidgets (bool standalone, bool fx)
{
    window.addChildComponent (viewSwitchTip);
    if (! fx)
        window.addAndMakeVisible (synthTabButton);
    window.addAndMakeVisible (fileButton);
    window.addAndMakeVisible (undoButton);
    window.addAndMakeVisible (redoButton);
    window.addAndMakeVisible (settingsButton);
    if (standalone)
        window.addAndMakeVisible (fullscreenButton);
    window.addAndMakeVisible (followButton);
    window.addAndMakeVisible (revealButton);
    // layout starts capturing only when the scope has a processor, so this has to come before the
    // first layout.
    headerScope.setProcessor (&window.getProcessor ());
    window.addChildComponent (headerScope);
    window.addAndMakeVisible (micButton);
    window.addAndMakeVisible (recordButton);
    window.addAndMakeVisible (playButton);
    window.addAndMakeVisible (loopButton);
    if (! fx)
        window.addAndMakeVisible (soundButton);
    window.addAndMakeVisible (bpmDisplay);
    window.addAndMakeVisible (outputModePill);
    window.addAndMakeVisible (metronomeButton);
}

void EditorHeader::addNavigationButtons (bool fx)
{
    if (! fx)
        window.addAndMakeVisible (mixerNavButton);
    window.addAndMakeVisible (playlistNavButton);
}

void EditorHeader::initialiseState ()
{
    auto& p = window.getProcessor ();
    undoButton.setRedo (false);
    redoButton.setRedo (true);
    soundButton.soundOn = ! p.getParts ().getObservation ().audioMuted.load ();
    // Both flags are set together whenever the editor runs inside a host.
    bpmDisplay.lockedToHost = bpmDisplay.highlightOwnTempo = ! window.isStandaloneWrapper ();
    bpmDisplay.followedBpm = p.getParts ().getSketchSettings ().tempoBpm.load ();
    outputModePill.state = outputPillStateOf (p.getParts ().getSketchSettings ());
}

// Returns whether the pill changed. The comparison comes first so that an unchanged state costs no
// repaint and no new window layout.
bool EditorHeader::followOutputMode ()
{
    const auto fresh = outputPillStateOf (window.getProcessor ().getParts ().getSketchSettings ());
    auto& shown = outputModePill.state;
    // The tuple holds references, so nothing is copied for the comparison. A field added to
    // OutputPillState must be listed here too, or a change in that field alone goes unnoticed.
    const auto fields = [] (const OutputPillState& o)
    { return std::tie (o.singleChannel, o.bendRange, o.managerRange, o.multiChannel, o.firstChannel, o.channelCount); };
    if (fields (fresh) == fields (shown))
        return false;
    shown = fresh;
    outputModePill.repaint ();
    window.resized (); // the pill's text, and so its width, may have changed
    return true;
}

void EditorHeader::wire ()
{
    // These locals are references, so lambdas capturing them by reference reach the real objects
    // and stay valid after wire returns. The window, processor and roll must outlive the widgets'
    // callbacks.
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& roll = w.getPianoRoll ();
    const bool standalone = w.isStandaloneWrapper ();

    // Any tab other than the piano roll leads to the piano roll; the piano roll leads to the synth
    // view.
    auto toggleView = [&w]
    {
        w.setActiveTab (w.getActiveTab () == QuirkstaveAudioProcessorEditor::pianoRoll
                            ? QuirkstaveAudioProcessorEditor::synthView
                            : QuirkstaveAudioProcessorEditor::pianoRoll);
    };
    viewSwitchTip.onClick = toggleView;
    viewSwitchTip.onClose = [this]
    {
        auto& s = AppSettings::instance ();
        // The flag is set before updateViewSwitchTip runs, because that function reads it to hide
        // the tip. Saving it keeps the tip away in later sessions.
        s.viewTipDismissed = true;
        s.save ();
        updateViewSwitchTip ();
    };
    synthTabButton.onClick = toggleView;
    synthTabButton.onRightClick = [&w] { w.showSynthTabMenu (); };
    fileButton.onClick = [&w] { w.showFileMenu (); };
    settingsButton.onClick = [&w] { w.showOptionsMenu (); };
    fullscreenButton.onClick = [this, &w]
    {
        w.toggleFitMode ();
        fullscreenButton.repaint ();
    };

    auto undoOrRedo = [&roll] (bool redo)
    {
        // An open tool window's own history comes first.
        if (roll.undoRedo (redo))
            return;
        auto& sequence = roll.getSequence ();
        // With nothing to undo or redo, the roll is neither synced nor repainted.
        if (redo ? ! sequence.canRedo () : ! sequence.canUndo ())
            return;
        if (redo)
            sequence.redo ();
        else
            sequence.undo ();
        // The history step above changes the sequence; the roll's groove and notes are then read
        // again from it, before the repaint shows them.
        roll.syncGrooveFromModel ();
        roll.syncFromModel ();
        roll.repaint ();
    };
    // The helper is captured by copy because it is a local of wire and is gone by the time of a
    // click.
    undoButton.onClick = [undoOrRedo] { undoOrRedo (false); };
    redoButton.onClick = [undoOrRedo] { undoOrRedo (true); };
    undoButton.setTooltip ("Undo (Ctrl+Z)");
    redoButton.setTooltip ("Redo (Ctrl+Shift+Z)");

    fullscreenButton.isFullscreen = [&w] { return w.isFullscreen (); };

    // The old mode is tested before it flips, so the followed note is cleared on switching off and
    // kept on switching on. Any non-zero mode counts as on: 2 goes to 0, and 0 goes to 1.
    followButton.onClick = [this, &roll]
    {
        if (roll.rollView.followMode != 0)
            roll.followNoteId = -1; // off forgets the note it followed
        roll.rollView.followMode = roll.rollView.followMode != 0 ? 0 : 1;
        followButton.on = roll.rollView.followMode != 0;
        followButton.repaint ();
    };
    revealButton.onClick = [this, &roll]
    {
        roll.rollView.revealMode = ! roll.rollView.revealMode;
        revealButton.on = roll.rollView.revealMode;
        revealButton.repaint ();
        roll.repaint ();
    };

    headerScope.onLayoutChanged = [&w] { w.resized (); };
    headerScope.soundingPitches = [&roll]
    {
        std::vector<double> pitches;
        for (const auto& sounding : roll.soundingPitchesAtPlayhead ())
            pitches.push_back (sounding.pitch);
        return pitches;
    };
    headerScope.onOpenVisualizer = [&w, &roll]
    {
        w.openNoteVisualiser ();
        roll.repaint ();
    };
    headerScope.onOpenTuningSnap = [&w, &roll]
    {
        w.openTuningSnap ();
        roll.repaint ();
    };

    recordButton.onClick = [this, &p, &roll]
    {
        // Arming stops a running preview first; disarming leaves playback alone.
        const bool arming = ! p.recordArmed.load ();
        if (arming && p.isPreviewPlaying ())
            p.stopPreview (-1);
        p.recordArmed.exchange (arming);
        recordButton.armed = arming;
        recordButton.on = arming;
        recordButton.repaint ();
        // The click may have moved the keyboard focus to the button, so the roll takes it back.
        // JUCE asserts when a hidden component asks for focus, hence the test.
        if (roll.isShowing ())
            roll.grabKeyboardFocus ();
    };
    // The dash is three UTF-8 bytes, and juce::String expects plain ASCII from an ordinary
    // literal.
    recordButton.setTooltip (juce::String::fromUTF8 ("Arm MIDI recording \xe2\x80\x94 right-click for record options"));
    recordButton.onRightClick = [&w] { w.showRecordMenu (); };
    micButton.setTooltip ("Voice input on/off - right-click for voice settings");
    // Asks for the opposite of what the button shows but leaves voiceOn untouched here, unlike the
    // record and sound buttons, which set their own state.
    micButton.onClick = [this, &w] { w.checkVoiceInput (! micButton.voiceOn, true); };
    micButton.onRightClick = [&w] { w.showVoiceSettingsDialog (); };
    playButton.onClick = [&w] { w.togglePlayback (); };
    loopButton.onClick = [&w] { w.toggleLoopPlayback (); };
    outputModePill.onClick = [&w] { w.showMidiSettingsDialog (0); };
    bpmDisplay.onStretchMidi = [&w] { w.openStretchPanel (); };

    soundButton.onClick = [this, &p, &roll]
    {
        // The setting stores muted while the button shows sound, so the two are inverses: a click
        // with audioMuted false stores true and sets soundOn to false.
        const bool muted = ! p.getParts ().getObservation ().audioMuted.load ();
        p.getParts ().getObservation ().audioMuted.exchange (muted);
        soundButton.soundOn = ! muted;
        soundButton.repaint ();
        roll.repaint ();
    };

    bpmDisplay.onBpmChanged = [&w, &p] (double bpm)
    {
        p.getParts ().getSketchSettings ().tempoBpm.store (bpm);
        // The shown tempo is one of the layout's inputs, so a new value can move the widgets
        // around it.
        w.resized ();
    };
    bpmDisplay.onLockedClick = [&roll] { roll.showToast ("Tempo follows your DAW - change it there", 4000); };
    if (! standalone)
        bpmDisplay.setTooltip ("Tempo - follows your DAW");

    metronomeButton.onClick = [this, &p]
    {
        auto& flag = p.getParts ().getSketchSettings ().metronomeOn;
        const bool on = ! flag.load ();
        flag.exchange (on);
        metronomeButton.on = on;
        metronomeButton.repaint ();
    };
    metronomeButton.on = p.getParts ().getSketchSettings ().metronomeOn.load ();
    metronomeButton.onRightClick = [&w] { w.showMetronomePopup (); };

    // The navigation buttons ask for their state through a callback and keep no copy, so a panel
    // opened elsewhere needs no update of a flag here.
    mixerNavButton.isActive = [] { return AppSettings::instance ().mixerPanelOpen; };
    mixerNavButton.onClick = [&w] { w.setMixerPanelOpen (! AppSettings::instance ().mixerPanelOpen); };
    playlistNavButton.isActive = [&w] { return w.isPlaylistOpen (); };
    playlistNavButton.onClick = [&w] { w.setPlaylistOpen (! w.isPlaylistOpen ()); };
}

// Gathers what the placement depends on into one value, so layoutHeader need not reach into the
// widgets. A new influence on the layout has to be added here.
HeaderInputs EditorHeader::currentInputs () const
{
    HeaderInputs in;
    in.width = window.getWidth ();
    in.height = window.getHeight ();
    in.scale = currentUiScale ();
    in.midiEffectEdition = window.isMidiEffectEdition ();
    // The parent test keeps room from being reserved for a button that addWidgets left out.
    in.fullscreenVisible = fullscreenButton.isVisible () && fullscreenButton.getParentComponent () == &window;
    in.scopeSetting = AppSettings::instance ().headerScopeShown;
    in.playlistVisible = window.isPlaylistShown ();
    in.arrangementTrivial = window.getProcessor ().isArrangementTrivial ();
    in.tempo = bpmDisplay.shownBpm ();
    in.pill = outputModePill.state;
    in.followOn = followButton.on;
    in.revealOn = revealButton.on;
    in.logoFullWidth = logoFullWidth;
    in.logoCompactWidth = logoCompactWidth;
    return in;
}

const HeaderPlacement& EditorHeader::layout ()
{
    HeaderTextMeasure measure;
    const auto pillFont = makeUiFont (15.0f);
    const auto labelFont = appBoldFont (9.0f);
    // The measuring callbacks refer to the local fonts, so they are good only during this call and
    // must not be stored.
    measure.pillWidth = [&pillFont] (const juce::String& t) { return pillFont.getStringWidthFloat (t); };
    measure.labelWidth = [&labelFont] (const juce::String& t) { return labelFont.getStringWidthFloat (t); };
    headerPlacement = layoutHeader (currentInputs (), measure);
    cache->valid = false;
    headerLayout = headerPlacement.layout;
    const auto& hp = headerPlacement;

    // Right group.
    if (fullscreenButton.getParentComponent () == &window)
        fullscreenButton.setBounds (hp.fullscreen);
    settingsButton.setBounds (hp.settings);
    synthTabButton.setBounds (hp.synthTab);
    // The tip hangs from the synth tab, so the tab's bounds must be set first.
    updateViewSwitchTip ();
    fileButton.setBounds (hp.file);
    undoButton.setBounds (hp.undo);
    redoButton.setBounds (hp.redo);
    undoButton.setVisible (headerLayout.showUndoRedo);
    redoButton.setVisible (headerLayout.showUndoRedo);
    mixerNavButton.setBounds (hp.mixer);
    playlistNavButton.setBounds (hp.playlist);

    // Centre group.
    outputModePill.compact = headerLayout.compactPill;
    outputModePill.setBounds (hp.pill);
    for (auto* b : std::initializer_list<HeaderButtonBase*>{&soundButton, &playButton, &micButton, &recordButton,
                                                            &metronomeButton, &loopButton})
        b->flat = true;
    soundButton.setBounds (hp.sound);
    playButton.setBounds (hp.play);
    micButton.setBounds (hp.mic);
    recordButton.setBounds (hp.record);
    metronomeButton.setBounds (hp.metronome);
    loopButton.setBounds (hp.loop);
    transportGroupBounds = hp.transportGroup;
    bpmDisplay.setBounds (hp.bpm);
    followButton.setBounds (hp.follow);
    revealButton.setBounds (hp.reveal);
    followButton.setVisible (hp.followVisible);
    revealButton.setVisible (hp.revealVisible);

    // The state strip.
    if (headerLayout.showScope && std::abs (headerLayout.labelEnd - headerScope.labelWidth) > 0.5f)
    {
        // Shifts of up to half a pixel are ignored: from 80.0, a label end of 80.3 changes
        // nothing, while 80.6 is stored and repainted.
        headerScope.labelWidth = headerLayout.labelEnd;
        headerScope.repaint ();
    }
    headerScope.setBounds (hp.scope);
    headerScope.setVisible (headerLayout.showScope);
    // Capture starts or stops only when the visibility changes, not on every layout. Without a
    // processor, shown keeps its old value, so a later layout can still start the capture.
    if (headerLayout.showScope != headerScope.shown && headerScope.getProcessor () != nullptr)
    {
        headerScope.shown = headerLayout.showScope;
        if (headerScope.shown)
            headerScope.startCapture ();
        else
            headerScope.stopCapture ();
    }
    // The reference is to a member that the next layout overwrites.
    return headerPlacement;
}

// The tab names the view a click leads to: "Piano Roll" while the synth view is open, otherwise
// the given name.
void EditorHeader::updateSynthTabLabel (const juce::String& name)
{
    synthTabButton.setText (
        window.getActiveTab () == QuirkstaveAudioProcessorEditor::synthView ? juce::String ("Piano Roll") : name);
}

void EditorHeader::updateViewSwitchTip ()
{
    const auto tab = synthTabButton.getBounds ();
    // The tip needs a tab to point at, so it stays hidden before the tab has bounds or a label,
    // and also while a modal overlay is up.
    if (AppSettings::instance ().viewTipDismissed || ! synthTabButton.isVisible () || tab.isEmpty ()
        || synthTabButton.label.isEmpty () || window.isModalOverlayShowing ())
    {
        viewSwitchTip.setVisible (false);
        return;
    }
    // The bubble fits its text and hangs from the tab's centre on a short stem.
    constexpr float stem = 6.0f, body = 28.0f;
    const float textWidth = makeUiFont (13.0f).getStringWidthFloat (ViewSwitchTip::text);
    // With text 150 wide, the width is 12 + 150 + 12 + 28 + 1 = 203 and the height is 6 + 9 + 28 =
    // 43.
    const int w = (int) std::ceil (12.0f + textWidth + 12.0f + body + 1.0f), h = (int) (stem + 9.0f + body);
    // Centres the bubble under the tab, at least 4 from the window's edges. In a window 800 wide,
    // a 203-wide bubble under a tab centred at 700 would start at 599 but is held at 593. The
    // inner jmax keeps the upper limit from falling below the lower one in a very narrow window.
    const int x = juce::jlimit (4, juce::jmax (4, window.getWidth () - w - 4), tab.getCentreX () - w / 2);
    viewSwitchTip.setBounds (x, tab.getBottom () + 2, w, h);
    // Measured from the bubble's own left edge, so the stem still meets the tab after clamping:
    // 700 - 593 = 107 in that case.
    viewSwitchTip.anchorX = (float) (tab.getCentreX () - x);
    viewSwitchTip.stemLength = stem;
    viewSwitchTip.setVisible (true);
    viewSwitchTip.toFront (false); // above the roll it hangs over
    viewSwitchTip.repaint ();
}

// The first match wins: own playback, then the host's, then idle. Each path sets colour, so the
// caller need not initialise it.
juce::String EditorHeader::stateWord (juce::Colour& colour) const
{
    const auto& p = window.getProcessor ();
    const bool lightHeader = Theme::get ().currentSkin ().topBarBackground ().getBrightness () > 0.5f;
    // A preview does not count as playing; during one, the host's state decides between "DAW" and
    // "IDLE".
    if (p.getTransportAndPreview ().isPlaying () && ! p.isPreviewPlaying ())
    {
        colour = Theme::get ().playColour ();
        return "PLAYING";
    }
    if (p.getParts ().getObservation ().hostPlayingView.load ())
    {
        colour = juce::Colour (0xffef4444);
        return "DAW";
    }
    colour = juce::Colour (lightHeader ? 0xff555555 : 0xff94a3b8);
    return "IDLE";
}

// Returns whether the hover state changed, so a caller can repaint on that alone. The left and top
// edges count as inside, the right and bottom ones do not, so empty bounds are never hovered.
bool EditorHeader::setLogoLinkHovered (juce::Point<float> p)
{
    const bool over = p.x >= logoLinkBounds.getX () && p.y >= logoLinkBounds.getY () && p.x < logoLinkBounds.getRight ()
                      && p.y < logoLinkBounds.getBottom ();
    if (over == logoLinkHovered)
        return false;
    logoLinkHovered = over;
    return true;
}

} // namespace quirkstave
