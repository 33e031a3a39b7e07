/*
 * Drives whole voice takes, the voice settings window, full screen mode and the first MIDI set-up
 * through a real processor and editor. Audio is pushed in by hand, through a fake sound card for
 * the standalone application or straight into the recorder for a plug-in, while the recorder
 * analyses it on a thread of its own. The editor's tick, run by hand, notices transport and switch
 * changes and opens or closes takes. Tests therefore wait for the analysis, run a tick, and only
 * then read notes, files and notices. Some tests also change application-wide state, such as the
 * standalone holder or the settings, and put it back before they end.
 */
#include "engine/EngineDebugLog.h"
#include "gui/editor/EditorVoiceSetup.h"
#include "gui/editor/EditorWindowFit.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/StandaloneHolder.h"
#include "gui/editor/VoiceSettingsWindow.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "model/NoteSequence.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchLists.h"
#include "processor/TransportAndPreview.h"
#include "processor/VoiceInput.h"
#include "settings/AppSettings.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/Waits.h"
#include "tests/voice/FakeAudioDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>

using namespace quirkstave;

namespace
{
// JUCE hands the wrapper type to the next processor constructed, so it is set just before and
// reset just after. Without the reset, a later test that builds a plain processor would get a
// standalone one too.
std::unique_ptr<QuirkstaveAudioProcessor> makeStandaloneProcessor ()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<QuirkstaveAudioProcessor> ();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

/** The standalone application's device holder, pointing at a fake sound card, for one test. */
struct ScopedStandaloneDevice
{
    // The body runs once both members exist, so the holder can be given the manager's address and
    // then be published. Tests declare this object before the processor and the editor, so that
    // the device is still there while those two shut down.
    ScopedStandaloneDevice ()
    {
        holder.deviceManager = &audio.manager;
        StandaloneHolder::set (&holder);
    }
    ~ScopedStandaloneDevice () { StandaloneHolder::set (nullptr); }
    // Declared before the holder and so destroyed after it, since the holder keeps a bare pointer
    // to this manager.
    test::FakeAudioSetup audio{2};
    StandaloneHolder holder;
};

/** Waits until the analysis has taken every sample the device delivered, so that a slow machine
    never overruns its queue. */
void waitForAnalysis (InputRecorder& recorder)
{
    // Done when one more hop from the newest frame's end would need samples not yet delivered.
    // With a hop of 128 and a newest end of 48000, a count of 48100 is enough, while 48128 means a
    // frame is still to come.
    const auto hop = (std::int64_t) recorder.hopSize.load ();
    test::waitUntil ([&] { return recorder.newestFrameEnd.load () + hop > recorder.inputSampleCount.load (); });
}

/** Feeds the fake input in device blocks, letting the analysis take each fifth of a second of it. */
void sing (test::FakeAudioDevice& device, InputRecorder& recorder, double seconds, double hz, float level,
           EditorTick& tick)
{
    // A block of 480 samples is 10 ms at 48 kHz, so 0.3 s makes 30 blocks. Rounding matters, as a
    // product just below 30 would lose a block if it were cut.
    const int blocks = (int) std::lround (seconds * 48000.0 / 480.0);
    // Kept between calls, so a tone continues without a click when two calls follow each other. It
    // also advances while the level is 0.
    static double phase = 0.0;
    std::vector<float> block (480);
    for (int b = 0; b < blocks; ++b)
    {
        for (auto& x : block)
        {
            x = level * (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * hz / 48000.0;
        }
        device.pump (block);
        // Every twentieth block is 200 ms of audio. Blocks after the last full group get neither a
        // wait nor a tick here: for 0.3 s the last ten are left to the next call or to
        // waitForFrames.
        if (b % 20 == 19)
        {
            waitForAnalysis (recorder);
            tick.run ();
        }
    }
}

void waitForFrames (InputRecorder& recorder)
{
    waitForAnalysis (recorder); // a busy machine may pause the analysis longer than the settling below
    // No count is ever -1, so the first pass always runs.
    std::int64_t last = -1;
    // Takes the analysis for settled when two readings of the frame count, 30 ms apart, agree. The
    // limit of 200 rounds ends the wait after about six seconds even if frames keep coming.
    for (int i = 0; i < 200 && recorder.getCapturedFrameCount () != last; ++i)
    {
        last = recorder.getCapturedFrameCount ();
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
    }
}

/** The voice settings panel of an editor put on the screen, opened as its menu item opens it;
    nullptr when no window opened. */
VoiceSettingsComponent* openVoicePanel (QuirkstaveAudioProcessorEditor& editor)
{
    editor.setSize (1200, 800);
    editor.addToDesktop (0);
    editor.showVoiceSettingsDialog ();
    // The pointer belongs to the window. It must be looked up again after the panel is rebuilt,
    // and not be used once the window has closed.
    return test::findInTree<VoiceSettingsComponent> (editor.getVoiceSettingsWindow ());
}

/** The fake sound card with every input switched off, as a user may leave it. */
void switchInputsOff (juce::AudioDeviceManager& manager)
{
    auto setup = manager.getAudioDeviceSetup ();
    // With the default channels still in use, the manager would ignore the empty channel set and
    // open the inputs again.
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear ();
    manager.setAudioDeviceSetup (setup, true);
}
} // namespace

TEST (VoiceTakes, ASungTakeClosesIntoNotesWhenPlaybackStops)
{
    ScopedStandaloneDevice standalone;
    // The random number gives each run a folder of its own, so files counted or named there cannot
    // come from an earlier or parallel run.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quirkstave-takes-" + juce::String (juce::Random ().nextInt64 ()));
    // Built outside the inner block, so that the editor, which holds a reference to it, is
    // destroyed first.
    auto processor = makeStandaloneProcessor ();
    {
        QuirkstaveAudioProcessorEditor editor (*processor);
        auto& takes = editor.getVoiceTakes ();
        // Redirects the WAV files from the usual recordings folder to the temporary one. It has to
        // be set before the take starts, as the file is created then.
        takes.recordingsFolder = [folder] { return folder; };
        auto& recorder = processor->getParts ().getInputRecorder ();
        auto& tick = editor.getTick ();
        editor.checkVoiceInput (true, false);
        editor.setRecordTakesOnPlay (true);
        tick.run ();
        tick.run ();
        EXPECT_FALSE (recorder.isRecordingTake ()) << "nothing records while stopped";

        // Starting and stopping the transport does not touch the recorder directly. The tick
        // compares states and acts, so each change here is followed by a tick before the recorder
        // is asked.
        processor->getTransportAndPreview ().start (0.0);
        tick.run ();
        ASSERT_TRUE (recorder.isRecordingTake ());
        auto& device = standalone.audio.device ();
        // Three stretches make a take of 2.0 s: 0.3 s of silence, 1.2 s of 220 Hz and 0.5 s of
        // silence. At 120 BPM a second is 2 beats, hence a note 57 at about beat 0.6 with a length
        // of about 2.4. The silence at the end gives the phrase its quiet frames to close on.
        sing (device, recorder, 0.3, 220.0, 0.0f, tick);
        sing (device, recorder, 1.2, 220.0, 0.5f, tick); // A3
        sing (device, recorder, 0.5, 220.0, 0.0f, tick);
        waitForFrames (recorder);
        // The bound is loose: at a hop of 128, two seconds are about 750 frames. It only makes
        // sure that a good part of the singing was captured before the notes are judged.
        ASSERT_GT (recorder.getCapturedFrameCount (), 300);
        EXPECT_EQ (recorder.droppedSinceStart.load (), 0);
        auto& trace = editor.getPianoRoll ().voiceTrace;
        ASSERT_FALSE (trace.samples ().empty ()) << "the take traced what it heard";

        processor->getTransportAndPreview ().stop ();
        tick.run ();
        EXPECT_FALSE (recorder.isRecordingTake ()) << "stopping closes the take";
        // What was sung is on the roll as notes now: none of its trace stays.
        EXPECT_TRUE (trace.samples ().empty ()) << "the closed take's trace stays on the roll";
        // The live preview was never switched on: the closed take leaves it off and the mic is not drawn red.
        EXPECT_FALSE (editor.isVoicePreviewOn ());
        EXPECT_FALSE (editor.getHeader ().micButton.monitoring);
        EXPECT_TRUE (editor.getHeader ().micButton.voiceOn) << "voice input and takes on Play stay on";

        const auto notes = editor.getPianoRoll ().getSequence ().getNotesWithoutPreview ();
        // An assertion and not an expectation, since the following lines read the first note.
        ASSERT_GE (notes.size (), 1u);
        EXPECT_EQ (notes[0].nn, 57);
        EXPECT_NEAR (notes[0].start, 0.6, 0.15) << "0.3 s in at 120 BPM";
        EXPECT_NEAR (notes[0].len, 2.4, 0.3);
        EXPECT_GE (takes.getNotesPlaced (), 1);
        const juce::File file (takes.getLastTakeFile ());
        EXPECT_TRUE (file.existsAsFile ());
        EXPECT_EQ (file.getParentDirectory (), folder);
        EXPECT_TRUE (file.getFileName ().startsWith ("take_"));
        const auto title = editor.getPianoRoll ().notices.title ();
        EXPECT_TRUE (title.contains (" placed from voice  (2.0s take)")) << title;

        // The next take within the same second gets a name of its own.
        EXPECT_NE (takes.nextTakeFile (), file);
    }
    // Runs after the editor's block has ended, so that nothing in the editor still holds a file in
    // the folder open.
    folder.deleteRecursively ();
}

TEST (VoiceTakes, SingingAlongToPlaybackSoundsOnlyWhenThePreviewIsKeptForPlayback)
{
    ScopedStandaloneDevice standalone;
    auto processor = makeStandaloneProcessor ();
    // Needed because this test calls processBlock itself, with the same 480 samples per block as
    // the fake device. It is matched by releaseResources after the editor is gone.
    processor->prepareToPlay (48000.0, 480);
    {
        QuirkstaveAudioProcessorEditor editor (*processor);
        auto& recorder = processor->getParts ().getInputRecorder ();
        auto& tick = editor.getTick ();
        auto& device = standalone.audio.device ();
        editor.getVoiceTakes ().settings.previewPlayback = false; // "Preview during playback" off
        editor.setVoiceInputActive (true);                        // the live preview
        // What the MIDI output gets of the voice: the note-ons and note-offs on its own channel.
        std::vector<int> ons, offs;
        // Lets the analysis finish, then runs one silent block and sorts what the processor sends
        // on channel 16 into note-ons and note-offs. The two lists grow over the whole test, so a
        // later expectation names earlier notes as well: {57, 64} means that only 64 was added.
        auto drain = [&]
        {
            waitForFrames (recorder);
            juce::AudioBuffer<float> audio (2, 480);
            juce::MidiBuffer midi;
            processor->processBlock (audio, midi);
            for (const auto m : midi)
            {
                const auto msg = m.getMessage ();
                if (msg.getChannel () != 16)
                    continue;
                if (msg.isNoteOn ())
                    ons.push_back (msg.getNoteNumber ());
                else if (msg.isNoteOff ())
                    offs.push_back (msg.getNoteNumber ());
            }
        };
        // Whatever the opening of the preview sends is drained and thrown away, so that the lists
        // start with the first sung note.
        tick.run ();
        drain ();
        ons.clear (), offs.clear ();

        sing (device, recorder, 0.2, 220.0, 0.0f, tick);
        sing (device, recorder, 0.6, 220.0, 0.5f, tick); // A3
        drain ();
        EXPECT_EQ (ons, std::vector<int> ({57})) << "stopped, the preview plays the voice";

        processor->getTransportAndPreview ().start (0.0);
        tick.run ();
        // The voice sings on without a break as playback starts. The preview must then let go of
        // the note it was holding, or it would hang for as long as the song plays.
        sing (device, recorder, 0.3, 220.0, 0.5f, tick);
        drain ();
        EXPECT_EQ (offs, std::vector<int> ({57})) << "playback releases the sung note";
        EXPECT_EQ (processor->getParts ().getVoiceEngine ().getCurrentNote (), -1);
        // The silence ends the old phrase, so the 330 Hz tone after it is a new note. Its absence
        // from the list is then due to playback and not to a note that merely went on.
        sing (device, recorder, 0.3, 330.0, 0.0f, tick);
        sing (device, recorder, 0.6, 330.0, 0.5f, tick); // E4
        drain ();
        EXPECT_EQ (ons, std::vector<int> ({57})) << "a note sung during playback is not sent";

        editor.getVoiceTakes ().settings.previewPlayback = true; // the panel's MONITOR segment
        sing (device, recorder, 0.3, 330.0, 0.0f, tick);
        sing (device, recorder, 0.6, 330.0, 0.5f, tick);
        drain ();
        // The same tone as before is sent this time, so the changed setting takes effect during
        // playback, without a restart of the transport or of the input.
        EXPECT_EQ (ons, std::vector<int> ({57, 64})) << "kept for playback, the preview sounds again";

        editor.getVoiceTakes ().settings.previewPlayback = false;
        processor->getTransportAndPreview ().stop ();
        drain (); // the audio thread takes the stop
        tick.run ();
        sing (device, recorder, 0.3, 220.0, 0.0f, tick);
        sing (device, recorder, 0.6, 220.0, 0.5f, tick);
        drain ();
        EXPECT_EQ (ons.back (), 57) << "stopped again, the voice sounds without the playback switch";
        // The preview is switched off while the editor still exists, and the processor is released
        // only after the editor's block has ended.
        editor.setVoiceInputActive (false);
    }
    processor->releaseResources ();
}

TEST (VoiceTakes, APreviewNeverStartsATakeAndSwitchingTakesOffClosesOne)
{
    ScopedStandaloneDevice standalone;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quirkstave-takes-" + juce::String (juce::Random ().nextInt64 ()));
    auto processor = makeStandaloneProcessor ();
    {
        QuirkstaveAudioProcessorEditor editor (*processor);
        editor.getVoiceTakes ().recordingsFolder = [folder] { return folder; };
        auto& recorder = processor->getParts ().getInputRecorder ();
        auto& tick = editor.getTick ();
        editor.checkVoiceInput (true, false);
        editor.setRecordTakesOnPlay (true);
        tick.run ();
        auto& transport = processor->getTransportAndPreview ();
        // The transport now runs, but on behalf of an audition. A take that looked only at whether
        // something is playing would start here.
        transport.startPreviewRun (0.0, 4.0, false, (int) PreviewId::chordAudition);
        tick.run ();
        EXPECT_FALSE (recorder.isRecordingTake ()) << "a chord audition plays";
        // Ending the preview is all that changes: the next tick starts the take without any new
        // call to start, so it was the preview alone that held it back.
        transport.endPreview ();
        tick.run ();
        ASSERT_TRUE (recorder.isRecordingTake ());
        // Only silence is recorded, so no note can be placed and the notice falls back to the name
        // of the saved file.
        sing (standalone.audio.device (), recorder, 0.5, 330.0, 0.0f, tick);
        // The transport is still running, so it is this switch that closes the take on the next
        // tick.
        editor.setRecordTakesOnPlay (false);
        tick.run ();
        EXPECT_FALSE (recorder.isRecordingTake ());
        EXPECT_TRUE (editor.getPianoRoll ().notices.title ().startsWith ("Take saved: take_"))
            << editor.getPianoRoll ().notices.title ();
        processor->getTransportAndPreview ().stop ();
    }
    folder.deleteRecursively ();
}

TEST (VoiceSettingsWindow, OneWindowWithinItsLimitsWhoseCloseWaitsAndOutlivesNothing)
{
    QuirkstaveAudioProcessor processor;
    auto editor = std::make_unique<QuirkstaveAudioProcessorEditor> (processor);
    editor->setSize (1200, 800);
    editor->addToDesktop (0);
    editor->showVoiceSettingsDialog ();
    auto* window = editor->getVoiceSettingsWindow ();
    ASSERT_NE (window, nullptr);
    // The second request must find the open window. A second window would have its own panel
    // editing the same settings.
    editor->showVoiceSettingsDialog ();
    EXPECT_EQ (editor->getVoiceSettingsWindow (), window) << "the open one comes to the front";
    EXPECT_EQ (window->getName (), "Voice / Input Settings");
    EXPECT_TRUE (window->isOnDesktop ());
    EXPECT_TRUE (window->isResizable ());
    // A resize as the window's frame asks for it goes through its constrainer.
    window->setBoundsConstrained ({10, 10, 100, 100});
    // The minimum is 440 by 520 and the maximum 1000 by 1600. A request of 100 by 100 is raised to
    // the first and one of 5000 by 5000 is cut to the second.
    EXPECT_EQ (window->getWidth (), 440);
    EXPECT_EQ (window->getHeight (), 520);
    window->setBoundsConstrained ({10, 10, 5000, 5000});
    EXPECT_EQ (window->getWidth (), 1000);
    EXPECT_EQ (window->getHeight (), 1600);

    // The panel edits the take settings the next take reads.
    auto* panel = test::findInTree<VoiceSettingsComponent> (window);
    ASSERT_NE (panel, nullptr);
    // The notes cell steps from record and monitor to off.
    ASSERT_TRUE (editor->getVoiceTakes ().settings.recNotes);
    panel->controls.cycleCaptureCell (0);
    EXPECT_FALSE (editor->getVoiceTakes ().settings.recNotes);
    // Synchronous notification runs the box's change handler before the call returns. With the
    // default notification the setting read two lines below could still be the old one.
    panel->controls.keyBox.setSelectedId (1, juce::sendNotificationSync);
    panel->controls.scaleBox.setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (editor->getVoiceTakes ().settings.scaleSel, 8);

    window->closeButtonPressed ();
    EXPECT_NE (editor->getVoiceSettingsWindow (), nullptr) << "not inside its own button";
    // The close button only posts a message, because deleting the window inside its own button's
    // handler would destroy objects still in use. The message runs here, and from then on the
    // pointers window and panel must not be used.
    test::pumpMessages (50);
    EXPECT_EQ (editor->getVoiceSettingsWindow (), nullptr);

    editor->showVoiceSettingsDialog ();
    editor->getVoiceSettingsWindow ()->closeButtonPressed ();
    // The close posted one line earlier is still pending when the editor goes. The following pump
    // delivers it, and it must cope with a window that no longer exists.
    editor.reset (); // the window goes with the editor; the pending close finds nothing
    test::pumpMessages (50);
}

// A window no preset has touched starts from the voice panel state's first values.
TEST (VoiceSettingsWindow, AFreshWindowTunesToTheRollsKeyAndLinksNoteOffToNoteOn)
{
    QuirkstaveAudioProcessor processor;
    auto editor = std::make_unique<QuirkstaveAudioProcessorEditor> (processor);
    auto& engine = processor.getParts ().getVoiceEngine ();
    auto& roll = editor->getPianoRoll ();
    auto scale = roll.getScale ();
    // The key is chosen and highlighted before the first tick, so that the roll has a scale for
    // the engine to take over.
    scale.keyChosen = scale.highlight = true;
    scale.root = 2; // D major
    scale.mode = 0;
    roll.setScale (scale);
    editor->getTick ().run ();
    editor->getTick ().run (); // the first tick only brings the window up to date
    EXPECT_EQ (engine.tuneScaleRoot.load (), 2) << "auto-tune follows the roll's key";
    EXPECT_EQ (engine.tuneScaleMask.load (), roll.getNaming ().grid.currentScaleMask ());
    // A mask of all twelve notes would also be found if no key had been taken over at all, so this
    // check makes the one before it meaningful.
    EXPECT_NE (engine.tuneScaleMask.load (), 0xfff);

    auto* panel = openVoicePanel (*editor);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->controls.keyBox.getSelectedId (), 100) << "Roll";
    EXPECT_EQ (panel->controls.scaleBox.getText (), "Chromatic");
    EXPECT_TRUE (panel->controls.linkToggle.getToggleState ());
    // The knob is greyed out because the link toggle makes its value follow NOTE ON. The engine
    // must agree at once, which the next line checks.
    EXPECT_FALSE (panel->controls.gateOffKnob.isEnabled ());
    EXPECT_FLOAT_EQ (engine.gateOff.load (), engine.gateOn.load ()) << "NOTE OFF takes NOTE ON at once";
    EXPECT_TRUE (panel->controls.anchorToggle.getToggleState ());
    EXPECT_FALSE (panel->controls.quietKnob.isEnabled ()) << "QUIET follows the note gate";
    editor.reset ();
    test::pumpMessages (50);
}

TEST (VoiceSettingsWindow, LiveTraceOffEmptiesTheRollsTrace)
{
    QuirkstaveAudioProcessor processor;
    auto editor = std::make_unique<QuirkstaveAudioProcessorEditor> (processor);
    auto* panel = openVoicePanel (*editor);
    ASSERT_NE (panel, nullptr);
    auto* window = editor->getVoiceSettingsWindow ();
    auto& roll = editor->getPianoRoll ();
    RollVoiceTrace::Sample sample;
    sample.beat = 1.0f;
    // One sample is enough, as the test is about whether the list is emptied and not about what is
    // drawn.
    sample.tracked = sample.output = 60.0f;
    roll.appendVoiceTraceSample (sample, -1);
    ASSERT_EQ (roll.voiceTrace.samples ().size (), 1u);

    panel->setTab (VoiceSettingsComponent::outTab);
    ASSERT_TRUE (panel->controls.liveTrace.getToggleState ());
    auto& toggle = static_cast<juce::Component&> (panel->controls.liveTrace); // the button's handlers are protected
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto at = panel->controls.liveTrace.getLocalBounds ().getCentre ().toFloat ();
    const auto now = juce::Time::getCurrentTime ();
    // A press followed by a release over the button makes a click in JUCE. Both events are built
    // by hand at the centre of the toggle and handed over directly, so no real mouse or focus is
    // needed. The release carries no modifier keys, as the left button is up by then.
    toggle.mouseDown (juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f,
                                        0.0f, &toggle, &toggle, now, at, now, 1, false));
    toggle.mouseUp (
        juce::MouseEvent (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &toggle, &toggle, now, at, now, 1, false));
    EXPECT_FALSE (editor->getVoiceSetup ().getVoicePanelOptions ().voiceTrace);
    EXPECT_TRUE (roll.voiceTrace.samples ().empty ()) << "the partial trace leaves the roll at once";

    window->closeButtonPressed ();
    test::pumpMessages (50);
}

/** The green of the vowel map's OUT toggle dot (0xff22c55e when on, a quarter of it when off) as
    the map paints it at 160 x 110. */
static int vowelMapOutDotGreen (VowelMap& map)
{
    // The size is fixed here because the position of the toggle box goes with it. The inner block
    // ends the Graphics object, so the painting is complete before the pixel is read. The sample
    // is taken two pixels inside the left edge of the first box, at half height, where the dot
    // lies. The full colour has a green of 0xc5 = 197 and a quarter of it is about 49, so the
    // callers' limits of 180 and 100 fall clearly between the two.
    map.setSize (160, 110);
    juce::Image image (juce::Image::ARGB, 160, 110, true);
    {
        juce::Graphics g (image);
        map.paint (g);
    }
    const auto box = map.getToggleBoxes ()[0];
    return image.getPixelAt (box.getX () + 2, box.getCentreY ()).getGreen ();
}

// The body size and the vowel map's layers live with the voice input, not with one editor:
// closing the plug-in's window and opening a new one shows what was typed and switched.
TEST (VoiceSettingsWindow, TheBodySizeAndTheVowelMapLayersOutliveTheEditor)
{
    QuirkstaveAudioProcessor processor;
    {
        auto editor = std::make_unique<QuirkstaveAudioProcessorEditor> (processor);
        auto* panel = openVoicePanel (*editor);
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->controls.formantScaleField.getText (), "1.00");
        // Setting the text sends no change message, and calling the return key handler is what
        // commits it. The field then shows the value as it was read, with two decimals.
        panel->controls.formantScaleField.setText ("1.8", false);
        panel->controls.formantScaleField.onReturnKey ();
        EXPECT_EQ (panel->controls.formantScaleField.getText (), "1.80");
        EXPECT_GT (vowelMapOutDotGreen (panel->vowelMap), 180) << "OUT starts on";
        // Read after the helper has sized and painted the map, so the point belongs to the layout
        // that receives the click.
        const auto out = panel->vowelMap.getToggleBoxes ()[0].getCentre ().toFloat ();
        auto source = juce::Desktop::getInstance ().getMainMouseSource ();
        const auto now = juce::Time::getCurrentTime ();
        // A press alone is enough, because the map switches its layer on mouse down.
        panel->vowelMap.mouseDown (juce::MouseEvent (source, out, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f,
                                                     0.0f, 0.0f, 0.0f, &panel->vowelMap, &panel->vowelMap, now, out,
                                                     now, 1, false));
        EXPECT_LT (vowelMapOutDotGreen (panel->vowelMap), 100) << "a click switches OUT off";
        // Replaces the panel inside the same window. The old pointer is dead after this, so the
        // panel is looked up again.
        editor->rebuildVoicePanel ();
        panel = test::findInTree<VoiceSettingsComponent> (editor->getVoiceSettingsWindow ());
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->controls.formantScaleField.getText (), "1.80") << "a rebuilt panel";
        // The window is closed and its message pumped while the first editor still lives, so the
        // second editor below meets nothing left over from it.
        editor->getVoiceSettingsWindow ()->closeButtonPressed ();
        test::pumpMessages (50);
    }
    // Only the processor is shared with the first editor. The body size and the OUT switch must
    // therefore have been kept on the processor's side.
    auto editor = std::make_unique<QuirkstaveAudioProcessorEditor> (processor);
    auto* panel = openVoicePanel (*editor);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->controls.formantScaleField.getText (), "1.80") << "a new editor of the same instance";
    EXPECT_LT (vowelMapOutDotGreen (panel->vowelMap), 100) << "OUT stays off in a new editor";
    editor->getVoiceSettingsWindow ()->closeButtonPressed ();
    test::pumpMessages (50);
}

TEST (VoiceSettingsWindow, PrintRatesChosenInThePanelAreKeptWithTheSketch)
{
    QuirkstaveAudioProcessor processor;
    auto editor = std::make_unique<QuirkstaveAudioProcessorEditor> (processor);
    auto* panel = openVoicePanel (*editor);
    ASSERT_NE (panel, nullptr);
    panel->setTab (VoiceSettingsComponent::routesTab);
    // The route row menu's "125 x/s" for JAW, as its result arrives.
    panel->handleRouteMenu (2, 13);
    // 125 values a second are one every 1000 / 125 = 8 ms, and that 8 appears at index 2, the
    // route of the menu call. The other entries stay 0 and go on using the common spacing.
    EXPECT_EQ (processor.getParts ().getSketchLists ().voiceRouteTexts.spacing, "0,0,8,0,0,0,0,0,0,0,0");
    EXPECT_EQ (processor.getParts ().getSketchLists ().voiceRouteTexts.slots, editor->routeSlotsText ());
    // OUT's "Print detail" sets every route back to the common rate.
    panel->setTab (VoiceSettingsComponent::outTab);
    // Entry 4 sets the common spacing to 4 ms. It also clears the 8 chosen above, since a route's
    // own value would otherwise go on overriding the common one.
    panel->controls.printDetailBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (editor->voicePrintSpacing.exprSpacingMs, 4);
    EXPECT_EQ (processor.getParts ().getSketchLists ().voiceRouteTexts.spacing, "0,0,0,0,0,0,0,0,0,0,0");

    editor->getVoiceSettingsWindow ()->closeButtonPressed ();
    test::pumpMessages (50);
}

TEST (WindowFitMode, F11FillsTheDisplayWithoutAFrameAndComesBackWhereItWas)
{
    auto processor = makeStandaloneProcessor ();
    QuirkstaveAudioProcessorEditor editor (*processor);
    juce::DocumentWindow window ("Quirkstave", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (true);
    window.setResizable (true, false);
    // The editor lives on the stack, so the window may show it but must not own it. The second
    // argument lets the window take its size from the content, which the explicit bounds below
    // then replace.
    window.setContentNonOwned (&editor, true);
    window.setBounds (120, 90, 1000, 700);
    window.addToDesktop ();
    window.setVisible (true);
    // Gives the window system time to place and decorate the window, as the bounds read next are
    // what leaving the mode is compared with.
    test::pumpMessages (100);
    const auto before = window.getBounds ();
    const auto area = juce::Desktop::getInstance ().getDisplays ().getDisplayForRect (before)->totalArea;

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F11Key)));
    EXPECT_TRUE (editor.isFullscreen ());
    EXPECT_TRUE (editor.getHeader ().fullscreenButton.isFullscreen ());
    // One pixel more on every side than the whole display: on a screen of 1920 by 1080 the window
    // starts at -1, -1 and measures 1922 by 1082.
    EXPECT_EQ (window.getBounds (), area.expanded (1));
    EXPECT_FALSE (window.isUsingNativeTitleBar ());
    EXPECT_FALSE (window.isResizable ());
    EXPECT_EQ (window.getTitleBarHeight (), 0);

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The native frame is put back by the window system, so the size is read only after its
    // messages have been handled.
    test::pumpMessages (100);
    EXPECT_FALSE (editor.isFullscreen ());
    EXPECT_TRUE (window.isUsingNativeTitleBar ());
    EXPECT_TRUE (window.isResizable ());
    EXPECT_EQ (window.getBounds ().getWidth (), before.getWidth ());
    EXPECT_EQ (window.getBounds ().getHeight (), before.getHeight ());
    // An Escape that has nothing to leave must report itself as unused, so that other handlers can
    // still have the key.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "Escape only leaves fit mode";
    // Detaches the editor before both objects go out of scope, so that the window no longer refers
    // to it.
    window.setContentNonOwned (nullptr, false);
}

TEST (WindowFitMode, APlugInsWindowNeverChangesMode)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    // The processor was built without the standalone type, so its window belongs to a host and the
    // request must have no effect.
    editor.getWindowFit ().toggleFitMode ();
    EXPECT_FALSE (editor.isFullscreen ());
}

namespace
{
// Stands in for the computer's MIDI inputs with two fixed devices. It works by identifier, "k1"
// and "p1", while the processor reports names, so a test can tell whether the one was turned into
// the other.
struct TwoControllers : MidiInputAccess
{
    juce::StringArray on;
    juce::Array<juce::MidiDeviceInfo> availableInputs () override
    {
        juce::Array<juce::MidiDeviceInfo> a;
        a.add ({"Keys", "k1"});
        a.add ({"Pads", "p1"});
        return a;
    }
    bool isEnabled (const juce::String& id) override { return on.contains (id); }
    void enable (const juce::String& id) override { on.addIfNotAlreadyThere (id); }
};
} // namespace

TEST (MidiFirstRun, TheFirstStandaloneTickSwitchesTheControllersOnOnce)
{
    auto& settings = AppSettings::instance ();
    // The settings object is shared by the whole process and written to disk. The old value is
    // kept here and saved again at the end, so that the test does not use up the user's own first
    // run.
    const bool chosenBefore = settings.midiInputsChosen;
    settings.midiInputsChosen = false;
    auto processor = makeStandaloneProcessor ();
    {
        QuirkstaveAudioProcessorEditor editor (*processor);
        auto access = std::make_unique<TwoControllers> ();
        // Ownership moves into the tick two lines below. This bare pointer stays valid for as long
        // as the editor does, hence its use inside the block only.
        auto* controllers = access.get ();
        editor.getTick ().setMidiInputs (std::move (access));
        editor.getTick ().run ();
        EXPECT_EQ (controllers->on, juce::StringArray ({"k1", "p1"}));
        EXPECT_EQ (processor->getOpenMidiInputs (), juce::StringArray ({"Keys", "Pads"})) << "by name";
        EXPECT_TRUE (settings.midiInputsChosen);
        EXPECT_EQ (editor.getPianoRoll ().notices.title (), "2 MIDI inputs enabled");
        // The list is emptied by hand to see whether the tick fills it again. A second pass would
        // also override a user who had just switched a controller off.
        controllers->on.clear ();
        editor.getTick ().run ();
        EXPECT_TRUE (controllers->on.isEmpty ()) << "once per window";
    }
    settings.midiInputsChosen = chosenBefore;
    settings.save ();
}

TEST (MidiFirstRun, TheEngineLogGetsTheDevicesAndTheMpeRecordWindowTheInputsSwitchedOn)
{
    auto& settings = AppSettings::instance ();
    const bool chosenBefore = settings.midiInputsChosen;
    // Marks the choice as already made, so that the first tick leaves the inputs as they are and
    // the log shows one device on and one off.
    settings.midiInputsChosen = true;
    auto processor = makeStandaloneProcessor ();
    auto& log = engineDebugLogStream ();
    const auto file = juce::File::createTempFile (".log");
    {
        QuirkstaveAudioProcessorEditor editor (*processor);
        auto access = std::make_unique<TwoControllers> ();
        auto* controllers = access.get ();
        controllers->on = {"k1"};
        editor.getTick ().setMidiInputs (std::move (access));
        // The log is open for a single tick. It is closed before the file is read, so that all
        // buffered lines are on disk.
        log.open (file);
        editor.getTick ().run ();
        log.close ();
        const auto text = file.loadFileAsString ();
        EXPECT_TRUE (text.contains ("MIDI-IN [ON ] Keys")) << text;
        EXPECT_TRUE (text.contains ("MIDI-IN [off] Pads"));
        EXPECT_TRUE (text.contains ("MIDI-OUT (none)"));

        // With the MPE record window marked as open, a tick looks at the enabled inputs again. The
        // change from Keys to Pads must therefore reach the processor without a new editor. The
        // mark is taken back before the editor closes.
        editor.getPianoRoll ().panels.mpeRecordModalOpen = true;
        controllers->on = {"p1"};
        editor.getTick ().run ();
        EXPECT_EQ (processor->getOpenMidiInputs (), juce::StringArray ({"Pads"}));
        editor.getPianoRoll ().panels.mpeRecordModalOpen = false;
    }
    file.deleteFile ();
    settings.midiInputsChosen = chosenBefore;
    settings.save ();
}

namespace
{
/** Plays samples into the fake input in device blocks, letting the analysis keep up. */
void play (test::FakeAudioDevice& device, InputRecorder& recorder, const std::vector<float>& samples, EditorTick& tick)
{
    // Only whole blocks are played, so up to 479 samples at the end of the list would be left out.
    // The callers pass multiples of 480: 96000 samples are 200 blocks.
    for (size_t i = 0; i + 480 <= samples.size (); i += 480)
    {
        device.pump (std::vector<float> (samples.begin () + (long) i, samples.begin () + (long) i + 480));
        if ((i / 480) % 20 == 19)
        {
            waitForAnalysis (recorder);
            tick.run ();
        }
    }
}

/** Silence of count samples with a decaying noise burst of 40 ms at each onset. */
std::vector<float> bursts (int count, std::initializer_list<int> onsets)
{
    std::vector<float> x ((size_t) count, 0.0f);
    // A fixed seed makes the noise the same in every run, so that the number of onsets found does
    // not vary.
    juce::Random random (11);
    // A burst lasts 1920 samples, 40 ms at 48 kHz, and fades in a straight line from 0.5 to
    // nothing. The second condition of the inner loop stops a burst at the end of the buffer.
    for (const int onset : onsets)
        for (int i = 0; i < 1920 && onset + i < count; ++i)
            x[(size_t) (onset + i)] = 0.5f * (1.0f - (float) i / 1920.0f) * (random.nextFloat () * 2.0f - 1.0f);
    return x;
}
} // namespace

TEST (VoiceTakes, TriggerHitsLandWhereTheirOnsetsWereHeardInTheTake)
{
    ScopedStandaloneDevice standalone;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quirkstave-takes-" + juce::String (juce::Random ().nextInt64 ()));
    auto processor = makeStandaloneProcessor ();
    {
        QuirkstaveAudioProcessorEditor editor (*processor);
        auto& takes = editor.getVoiceTakes ();
        takes.recordingsFolder = [folder] { return folder; };
        takes.settings.recNotes = false; // hits only
        auto& recorder = processor->getParts ().getInputRecorder ();
        auto& engine = processor->getParts ().getVoiceEngine ();
        // A pad every onset matches: where a hit lands is what this test is about.
        VoiceEngine::TriggerPad pad;
        pad.armed = true;
        pad.note = 38;
        pad.levelDb = -20.0f;
        pad.levelTolDb = 80.0f;
        pad.simThreshold = -2.0f;
        pad.maxClarity = 2.0f;
        pad.brightLo = -10.0f;
        pad.brightHi = 10.0f;
        pad.tiltLo = -100.0f;
        pad.tiltHi = 100.0f;
        pad.legacyShape.fill (0.25f);
        // The pad is handed over before the triggers are made active, so that the first onset
        // already finds it.
        engine.setTriggerPads (&pad, 1);
        engine.triggersActive = true;
        auto& tick = editor.getTick ();
        editor.checkVoiceInput (true, false);
        editor.setRecordTakesOnPlay (true);
        tick.run ();
        // A hit of the live input before the take stays out of it.
        editor.setVoiceInputActive (true);
        // A baseline, since the engine's counter is not reset by a take. One early hit makes it
        // +1, and the three of the take bring it to +4.
        const auto firedBefore = engine.firedHits.load ();
        // Half a second of live input with one burst after 0.1 s. It is played before the
        // transport starts, so the engine fires but no take is there to keep the hit.
        play (standalone.audio.device (), recorder, bursts (24000, {4800}), tick);
        waitForAnalysis (recorder);
        EXPECT_EQ (engine.firedHits.load (), firedBefore + 1);
        processor->getTransportAndPreview ().start (0.0);
        tick.run ();
        ASSERT_TRUE (recorder.isRecordingTake ());

        // Bursts at 0.5, 1.0 and 1.5 s: beats 1, 2 and 3 at 120 BPM.
        play (standalone.audio.device (), recorder, bursts (96000, {24000, 48000, 72000}), tick);
        waitForFrames (recorder);
        EXPECT_EQ (engine.firedHits.load (), firedBefore + 4);
        processor->getTransportAndPreview ().stop ();
        tick.run ();
        ASSERT_FALSE (recorder.isRecordingTake ());

        std::vector<double> starts;
        for (const auto& n : processor->getParts ().getMainSequence ().getNotesWithoutPreview ())
            if (n.nn == 38)
                starts.push_back (n.start);
        // Sorted so that the comparison does not depend on the order in which the sequence holds
        // its notes.
        std::sort (starts.begin (), starts.end ());
        ASSERT_EQ (starts.size (), 3u);
        // Expected at beats 1, 2 and 3. The tolerance of 0.012 beats is 6 ms at 120 BPM, or 288
        // samples. The early hit must not appear, which the count of three has already checked.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR (starts[i], 1.0 + (double) i, 0.012) << "hit " << i << ": within a hop of its onset";
        EXPECT_EQ (editor.getPianoRoll ().notices.title (), "3 trigger hits placed");
    }
    folder.deleteRecursively ();
}

TEST (VoiceTakes, ATakeWhoseDiskFellBehindSaysHowMuchItsFileLost)
{
    ScopedStandaloneDevice standalone;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quirkstave-takes-" + juce::String (juce::Random ().nextInt64 ()));
    auto processor = makeStandaloneProcessor ();
    {
        QuirkstaveAudioProcessorEditor editor (*processor);
        editor.getVoiceTakes ().recordingsFolder = [folder] { return folder; };
        auto& recorder = processor->getParts ().getInputRecorder ();
        auto& tick = editor.getTick ();
        editor.checkVoiceInput (true, false);
        editor.setRecordTakesOnPlay (true);
        tick.run ();
        processor->getTransportAndPreview ().start (0.0);
        tick.run ();
        ASSERT_TRUE (recorder.isRecordingTake ());
        test::ThreadStall stall;
        // The stall occupies the thread that writes the take to disk. Waiting until it has been
        // entered matters: a writer still at work would empty the buffer meanwhile and fewer
        // blocks would be lost.
        recorder.getTakeWriterThread ().addTimeSliceClient (&stall);
        ASSERT_TRUE (stall.entered.wait (10000));
        // 600 blocks of 480 into a writer buffer that holds 546 of them.
        play (standalone.audio.device (), recorder, std::vector<float> (600 * 480, 0.0f), tick);
        // The stall is let go before it is removed, because the removal waits for a client that is
        // being called. In the other order the test would hang.
        stall.release.signal ();
        recorder.getTakeWriterThread ().removeTimeSliceClient (&stall);
        processor->getTransportAndPreview ().stop ();
        tick.run ();
        ASSERT_FALSE (recorder.isRecordingTake ());
        // Of 600 blocks 546 fit, so 54 are lost. That is 54 * 480 = 25920 samples, or 540 ms at 48
        // kHz. The number is exact because nothing was written while the thread was held.
        EXPECT_EQ (editor.getPianoRoll ().notices.title (), voicetakes::fileDroppedNoticeTitle (54 * 480, 48000.0));
        EXPECT_TRUE (editor.getPianoRoll ().notices.title ().startsWith ("Take file dropped 540"))
            << editor.getPianoRoll ().notices.title ();
        EXPECT_TRUE (editor.getPianoRoll ().notices.detail ().startsWith ("The disk could not keep up"));
    }
    folder.deleteRecursively ();
}

TEST (VoiceTakes, ClosingTheWindowDuringATakeFinishesItsFile)
{
    ScopedStandaloneDevice standalone;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quirkstave-takes-" + juce::String (juce::Random ().nextInt64 ()));
    auto processor = makeStandaloneProcessor ();
    // Taken from the processor outside the block, as it is read again after the editor has gone.
    auto& recorder = processor->getParts ().getInputRecorder ();
    {
        QuirkstaveAudioProcessorEditor editor (*processor);
        editor.getVoiceTakes ().recordingsFolder = [folder] { return folder; };
        editor.checkVoiceInput (true, false);
        editor.setRecordTakesOnPlay (true);
        auto& tick = editor.getTick ();
        tick.run ();
        processor->getTransportAndPreview ().start (0.0);
        tick.run ();
        ASSERT_TRUE (recorder.isRecordingTake ());
        // The block ends right after the singing, with the transport still running and no further
        // tick. Whatever finishes the file must therefore happen while the editor is destroyed.
        sing (standalone.audio.device (), recorder, 0.5, 440.0, 0.4f, tick);
    }
    EXPECT_FALSE (recorder.isRecordingTake ());
    const auto takes = folder.findChildFiles (juce::File::findFiles, false, "take_*.wav");
    ASSERT_EQ (takes.size (), 1);
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the last argument has the stream deleted if
    // no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (takes[0].createInputStream ().release (), true));
    ASSERT_NE (reader, nullptr) << "a finished, readable WAV";
    // Half a second is 24000 samples. The margin of 960 is two device blocks, or 20 ms.
    EXPECT_NEAR ((double) reader->lengthInSamples, 24000.0, 960.0);
    // Closes the file, which could otherwise keep the folder from being deleted on some systems.
    reader.reset ();
    processor->getTransportAndPreview ().stop ();
    folder.deleteRecursively ();
}

TEST (VoiceTakes, ATakeThatCannotStartDisarmsExplainsAndDoesNotRetry)
{
    ScopedStandaloneDevice standalone;
    const auto notAFolder = juce::File::createTempFile (".txt"); // a file where the folder should be
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    auto processor = makeStandaloneProcessor ();
    {
        QuirkstaveAudioProcessorEditor editor (*processor);
        // The recordings folder is a plain file, so no take can be created inside it and the start
        // has to fail.
        editor.getVoiceTakes ().recordingsFolder = [notAFolder] { return notAFolder; };
        int audioSettingsShown = 0;
        // Counts the requests instead of opening a real audio settings window. The counter is
        // captured by reference and lives in the same block as the editor.
        editor.getVoiceTakes ().showAudioSettings = [&audioSettingsShown] { ++audioSettingsShown; };
        editor.checkVoiceInput (true, false);
        editor.setRecordTakesOnPlay (true);
        processor->recordArmed = true;
        auto& tick = editor.getTick ();
        tick.run ();
        processor->getTransportAndPreview ().start (0.0);
        tick.run ();
        EXPECT_FALSE (processor->getParts ().getInputRecorder ().isRecordingTake ());
        EXPECT_TRUE (editor.getPianoRoll ().notices.title ().startsWith ("Audio record failed: "))
            << editor.getPianoRoll ().notices.title ();
        EXPECT_FALSE (processor->recordArmed.load ());
        EXPECT_FALSE (editor.getHeader ().recordButton.armed);
        // The transport goes on playing after the failure. If takes on Play stayed on, each
        // following tick would try again and show the same notice and the settings once more.
        EXPECT_FALSE (editor.isRecordingTakesOnPlay ()) << "no second attempt on the next tick";
        EXPECT_EQ (audioSettingsShown, 1) << "the audio settings open to choose an input";
        EXPECT_FALSE (editor.isVoicePreviewOn ()) << "the failed take switches no live preview on";
        EXPECT_FALSE (editor.getHeader ().micButton.monitoring) << "the mic is not drawn red";
        processor->getTransportAndPreview ().stop ();
    }
    notAFolder.deleteFile ();
}

TEST (VoiceTakes, TheOwnOutputHeardAtTheVoiceInputIsAnnouncedThenLeftQuietFor20Checks)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& tick = editor.getTick ();
    auto& roll = editor.getPianoRoll ();
    tick.checkFeedbackLoop ();
    EXPECT_NE (roll.notices.title (), "Audio feedback loop detected") << "no history, no notice";
    juce::Random random (3);
    std::vector<float> block (512);
    // Feeds noise as both input and output, in 200 blocks of 512 samples. Noise does not repeat
    // itself, so a match between the two can only mean that one is heard in the other.
    for (int b = 0; b < 200; ++b)
    {
        for (auto& s : block)
            s = random.nextFloat () - 0.5f;
        processor.getParts ().getObservation ().feedbackWatch.noteInput (block.data (),
                                                                         512); // the input hears the output at once
        processor.getParts ().getObservation ().feedbackWatch.endBlock (block.data (), 512);
    }
    tick.checkFeedbackLoop ();
    EXPECT_EQ (roll.notices.title (), "Audio feedback loop detected");
    EXPECT_EQ (roll.notices.detail (), "The audio reaching Quirkstave is its OWN output. Quirkstave FX is probably on "
                                       "the master bus - move it to the mic track only.");
    roll.showNotice ("Something else", {}, 0.0f);
    // Starting at 1, the loop makes one check fewer than the cooldown, and all of them must stay
    // silent. The call after it completes the count and, as the loop is still heard, announces it
    // again.
    for (int check = 1; check < EditorTick::feedbackCooldownChecks; ++check)
        tick.checkFeedbackLoop ();
    EXPECT_EQ (roll.notices.title (), "Something else") << "quiet for 20 checks";
    tick.checkFeedbackLoop ();
    EXPECT_EQ (roll.notices.title (), "Audio feedback loop detected") << "the loop goes on: again";
}

TEST (VoiceTakes, APluginTakeCapturesWhileTheHostRecordsAndClosesWhenItStops)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& recorder = processor.getParts ().getInputRecorder ();
    auto& tick = editor.getTick ();
    editor.checkVoiceInput (true, false);
    editor.setRecordTakesOnPlay (true);
    tick.run ();
    tick.run ();
    EXPECT_FALSE (recorder.isCapturingFrames ()) << "the host does not record";
    // Plays the host's record button. A plug-in has no sound card of its own, so a take needs this
    // flag as well as a running transport.
    processor.getParts ().getObservation ().hostRecordingView = true;
    // The transport starts at beat 2, which the take must adopt as its own start so that its notes
    // do not land at the beginning of the song.
    processor.getTransportAndPreview ().start (2.0);
    tick.run ();
    EXPECT_TRUE (recorder.isCapturingFrames ());
    EXPECT_DOUBLE_EQ (recorder.getCaptureStartBeat (), 2.0);
    // Only the recording ends, while the transport keeps running. The take has to close on this
    // tick, and the notice may not claim that the transport stopped.
    processor.getParts ().getObservation ().hostRecordingView = false;
    tick.run ();
    EXPECT_FALSE (recorder.isCapturingFrames ()) << "closed at once";
    EXPECT_NE (editor.getPianoRoll ().notices.title (), "Voice take closed - transport stopped");
    processor.getTransportAndPreview ().stop ();
    editor.checkVoiceInput (false, false);
}

TEST (VoiceTakes, APluginTakeWithoutThePreviewRestartsTheHostsAnalysisAtItsOwnHop)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& recorder = processor.getParts ().getInputRecorder ();
    auto& tick = editor.getTick ();
    editor.checkVoiceInput (true, false);
    editor.setVoiceInputActive (false); // the mic stays on, its live preview off
    editor.setRecordTakesOnPlay (true);
    // The host prepares again, at another rate and a hop of its own.
    recorder.hopSize = 256;
    processor.prepareToPlay (44100.0, 512);
    ASSERT_TRUE (recorder.isRunning ());
    // The hop of 256 was set before the second prepare to make the two stages distinguishable: 256
    // is the host's analysis and 128 the take's. Without this assertion the check below could pass
    // without any restart.
    ASSERT_EQ (recorder.tracker.getHop (), 256) << "the host's prepare chose the hop";
    tick.run ();
    // Two ticks pass before the host records, so the restart seen below belongs to the start of
    // the take.
    tick.run ();
    processor.getParts ().getObservation ().hostRecordingView = true;
    processor.getTransportAndPreview ().start (0.0);
    tick.run ();
    ASSERT_TRUE (recorder.isCapturingFrames ());
    EXPECT_EQ (recorder.tracker.getHop (), 128) << "the take's frames are timed at its own hop";
    // The analysis was stopped to change its hop, so it must also be seen to run again.
    EXPECT_TRUE (recorder.isAnalysisThreadRunning ());
    processor.getParts ().getObservation ().hostRecordingView = false;
    tick.run ();
    EXPECT_FALSE (recorder.isCapturingFrames ());
    processor.getTransportAndPreview ().stop ();
    editor.checkVoiceInput (false, false);
}

TEST (VoiceTakes, APluginTakesNotesLandAtTheHostBeatsTheirAudioCameWith)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& recorder = processor.getParts ().getInputRecorder ();
    auto& tick = editor.getTick ();
    editor.checkVoiceInput (true, false);
    editor.setRecordTakesOnPlay (true);
    tick.run ();
    // The block as the processor runs it: the input, then the transport's mark at the block's end.
    double hostBeat = 8.0;
    double phase = 0.0;
    std::vector<float> block (480);
    // Feeds blocks of 10 ms and keeps the host's beat in step: 480 samples at 120 BPM are 0.02
    // beats. The mark follows its block, as it names the beat at the block's end. Marking first
    // would shift every note by one block.
    const auto blocks = [&] (double seconds, float level)
    {
        for (int b = 0; b < (int) std::lround (seconds * 100.0); ++b)
        {
            for (auto& x : block)
            {
                x = level * (float) std::sin (phase);
                phase += juce::MathConstants<double>::twoPi * 220.0 / 48000.0;
            }
            const float* channels[] = {block.data ()};
            recorder.processPluginInput (channels, 1, 480);
            hostBeat += 480 * 2.0 / 48000.0;
            recorder.markTimeline (hostBeat);
            if (b % 20 == 19)
            {
                // The processor prepared the analysis at its own hop; the take does not change it.
                test::waitUntil (
                    [&] { return recorder.newestFrameEnd.load () + 1024 > recorder.inputSampleCount.load (); });
                tick.run ();
            }
        }
    };
    // Moves the host from beat 8 to beat 9 with analysed silence. A take that counted its frames
    // from the start of the analysis would put its notes a beat too late.
    blocks (0.5, 0.0f); // analysis ran before the take: its frames count from then
    processor.getParts ().getObservation ().hostRecordingView = true;
    processor.getTransportAndPreview ().start (hostBeat);
    tick.run ();
    ASSERT_TRUE (recorder.isCapturingFrames ());
    blocks (0.3, 0.0f);
    // The take starts at beat 9 and 0.3 s of silence adds 0.6, so the singing begins at about 9.6.
    // Reading it from the running beat keeps the expectation tied to the marks.
    const double sungFrom = hostBeat;
    blocks (1.2, 0.5f); // A3
    blocks (0.5, 0.0f);
    processor.getParts ().getObservation ().hostRecordingView = false;
    tick.run ();
    EXPECT_FALSE (recorder.isCapturingFrames ());
    const auto notes = editor.getPianoRoll ().getSequence ().getNotesWithoutPreview ();
    ASSERT_GE (notes.size (), 1u);
    EXPECT_EQ (notes[0].nn, 57);
    EXPECT_NEAR (notes[0].start, sungFrom, 0.15) << "at the host beat the sung audio came with";
    EXPECT_NEAR (notes[0].len, 2.4, 0.3);
    processor.getTransportAndPreview ().stop ();
    editor.checkVoiceInput (false, false);
}

// A3 then C4 without a break: one note, or two where the voice splits at pitch changes.
TEST (VoiceTakes, AFilePrintedAfterATakeSplitsAtPitchChangesAsTheTakeDid)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& recorder = processor.getParts ().getInputRecorder ();
    auto& tick = editor.getTick ();
    auto& roll = editor.getPianoRoll ();
    processor.getParts ().getVoiceEngine ().bendPolicy = 1; // the voice panel's plain notes: re-note

    double phase = 0.0;
    // Writes a sine into part of a buffer. The phase is shared by all calls, so the step from A3
    // to C4 changes the pitch without a click that could pass for a new onset.
    const auto tone = [&phase] (std::vector<float>& x, size_t from, size_t count, double hz, float level)
    {
        for (size_t i = from; i < from + count; ++i)
        {
            x[i] = level * (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * hz / 48000.0;
        }
    };
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("print-a3-c4.wav");
    {
        // A stream on an existing file would append to it, so a file left by an earlier run is
        // removed first.
        file.deleteFile ();
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get (), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream once it has been created. The release comes after the check,
        // because without a writer the stream still belongs to this block.
        stream.release ();
        std::vector<float> x (48000 * 3 / 2, 0.0f);
        // The 72000 samples hold 0.6 s of A3, 0.6 s of C4 and, untouched, 0.3 s of silence to end
        // the phrase.
        tone (x, 0, 28800, 220.0, 0.4f);
        tone (x, 28800, 28800, 261.63, 0.4f);
        const float* channels[] = {x.data ()};
        writer->writeFromFloatArrays (channels, 1, (int) x.size ());
    }
    juce::String message;
    ASSERT_TRUE (recorder.decodeFile (file, 48000.0, message)) << message;
    // Prints the decoded file and returns the pitches it left. The roll is cleared first, so only
    // this print is counted. The result arrives through the message loop, which is run for at most
    // 30 s until the notice mentions the print. A title left by an earlier print would end that
    // wait at once, so another notice has to come in between.
    const auto print = [&]
    {
        recorder.fileMode = true;
        roll.getSequence ().clear ();
        editor.printFileInBackground ();
        const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (30);
        while (! roll.notices.title ().contains ("printed from") && std::chrono::steady_clock::now () < until)
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
        // The recorder goes back to its live input, which the take after the first print needs.
        recorder.fileMode = false;
        std::multiset<int> pitches;
        for (const auto& n : roll.getSequence ().getNotesWithoutPreview ())
            pitches.insert (n.nn);
        return pitches;
    };
    EXPECT_EQ (print ().size (), 1u) << "before any take the print keeps one bending note";

    editor.checkVoiceInput (true, false);
    editor.setRecordTakesOnPlay (true);
    tick.run ();
    double hostBeat = 0.0;
    std::vector<float> block (480);
    // The same feeding as a host does it, block first and mark second, with a choice of pitch. The
    // wait for the analysis has a limit of ten seconds, so a stuck thread makes the test fail and
    // not hang.
    const auto blocks = [&] (double seconds, double hz, float level)
    {
        for (int b = 0; b < (int) std::lround (seconds * 100.0); ++b)
        {
            tone (block, 0, block.size (), hz, level);
            const float* channels[] = {block.data ()};
            recorder.processPluginInput (channels, 1, 480);
            hostBeat += 480 * 2.0 / 48000.0;
            recorder.markTimeline (hostBeat);
            if (b % 20 == 19)
            {
                const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (10);
                while (recorder.newestFrameEnd.load () + 1024 <= recorder.inputSampleCount.load ()
                       && std::chrono::steady_clock::now () < until)
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                tick.run ();
            }
        }
    };
    processor.getParts ().getObservation ().hostRecordingView = true;
    processor.getTransportAndPreview ().start (hostBeat);
    tick.run ();
    ASSERT_TRUE (recorder.isCapturingFrames ());
    blocks (0.2, 220.0, 0.0f);
    blocks (0.6, 220.0, 0.5f);
    blocks (0.6, 261.63, 0.5f);
    blocks (0.4, 220.0, 0.0f);
    processor.getParts ().getObservation ().hostRecordingView = false;
    tick.run ();
    processor.getTransportAndPreview ().stop ();
    editor.checkVoiceInput (false, false);
    std::multiset<int> sung;
    for (const auto& n : roll.getSequence ().getNotesWithoutPreview ())
        sung.insert (n.nn);
    EXPECT_TRUE (sung.count (57) > 0 && sung.count (60) > 0) << "the take split where the pitch moved";

    // The print clears the take's notes before it starts, so 57 and 60 found here come from the
    // file. It is the same file that gave a single note before the take.
    const auto printed = print ();
    EXPECT_GE (printed.size (), 2u) << "and the print after it splits too";
    EXPECT_TRUE (printed.count (57) > 0 && printed.count (60) > 0);
    file.deleteFile ();
}

TEST (VoiceTakes, TheBoundMidiKeyHoldsOrTogglesLiveTuning)
{
    auto processor = makeStandaloneProcessor ();
    QuirkstaveAudioProcessorEditor editor (*processor);
    EditorVoicePanelHost host (editor);
    auto& engine = processor->getParts ().getVoiceEngine ();
    auto& key = processor->getParts ().getObservation ().gateKey;
    auto& tick = editor.getTick ();
    // Source 0 binds the live tuning to a MIDI key, while -1, used at the end, means that it is
    // always on.
    host.setTuneBindSource (0, true);
    host.setTuneBindToggle (false);
    // A note of -1 stands for no key bound. Were the gate to follow the key's held state even
    // then, tuning would be silent until a key had been chosen.
    key.note = -1;
    key.held = false;
    tick.run ();
    EXPECT_TRUE (engine.tuneGate.load ()) << "no key bound yet: tuning stays on";

    struct Case
    {
        bool toggle, held, toggled, open;
    };
    // In each row held and toggled are opposites, so the result shows which of them was read.
    // Without toggle mode the gate equals held, and with it the gate equals toggled.
    const Case cases[] = {
        {false, false, true, false}, {false, true, false, true}, {true, true, false, false}, {true, false, true, true}};
    key.note = 60;
    for (const auto& c : cases)
    {
        host.setTuneBindToggle (c.toggle);
        key.held = c.held;
        key.toggled = c.toggled;
        tick.run ();
        EXPECT_EQ (engine.tuneGate.load (), c.open) << c.toggle << c.held << c.toggled;
    }
    // Both key flags are cleared afterwards, so the open gate can only be due to the source.
    host.setTuneBindSource (-1, true);
    key.held = false;
    key.toggled = false;
    tick.run ();
    EXPECT_TRUE (engine.tuneGate.load ()) << "Always on";
}

TEST (VoiceInput, TheHeaderSwitchOpensTheInputsAndSwitchingOffClosesTakeAndWindow)
{
    test::FakeAudioSetup audio{2};
    // The inputs must be off before the editor asks for voice input, or there would be nothing for
    // it to switch on. The assertion below makes sure that they are.
    switchInputsOff (audio.manager);
    StandaloneHolder holder;
    holder.deviceManager = &audio.manager;
    StandaloneHolder::set (&holder);
    ASSERT_TRUE (audio.manager.getCurrentAudioDevice ()->getActiveInputChannels ().isZero ());
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quirkstave-takes-" + juce::String (juce::Random ().nextInt64 ()));
    auto processor = makeStandaloneProcessor ();
    {
        QuirkstaveAudioProcessorEditor editor (*processor);
        editor.getVoiceTakes ().recordingsFolder = [folder] { return folder; };
        auto& recorder = processor->getParts ().getInputRecorder ();
        auto& tick = editor.getTick ();
        // Here the second argument is true and the settings window is expected to open, whereas
        // the take tests pass false.
        editor.checkVoiceInput (true, true);
        EXPECT_EQ (audio.manager.getCurrentAudioDevice ()->getActiveInputChannels ().countNumberOfSetBits (), 2)
            << "the first two inputs are switched on";
        EXPECT_FALSE (editor.getPianoRoll ().notices.title ().startsWith ("No audio inputs"));
        EXPECT_NE (editor.getVoiceSettingsWindow (), nullptr);

        editor.setRecordTakesOnPlay (true);
        tick.run ();
        processor->getTransportAndPreview ().start (0.0);
        tick.run ();
        ASSERT_TRUE (recorder.isRecordingTake ());
        sing (audio.device (), recorder, 0.5, 330.0, 0.0f, tick);

        // The switch goes off in the middle of a take and no tick follows. The take must be closed
        // within this call, while its input still exists, or the end of the file would be lost.
        editor.checkVoiceInput (false, false);
        EXPECT_FALSE (recorder.isRecordingTake ()) << "the take is closed before its input stops";
        EXPECT_TRUE (editor.getPianoRoll ().notices.title ().startsWith ("Take saved: take_"))
            << editor.getPianoRoll ().notices.title ();
        EXPECT_EQ (editor.getVoiceSettingsWindow (), nullptr);
        processor->getTransportAndPreview ().stop ();
    }
    // The global pointer is cleared before the holder and the fake card leave the scope, so that
    // nothing started later finds a dead device.
    StandaloneHolder::set (nullptr);
    folder.deleteRecursively ();
}

TEST (VoiceSettingsWindow, OpeningThePanelSwitchesOnTheInputsOfACardWhoseInputsAreOff)
{
    test::FakeAudioSetup audio{2};
    switchInputsOff (audio.manager);
    StandaloneHolder holder;
    holder.deviceManager = &audio.manager;
    StandaloneHolder::set (&holder);
    auto processor = makeStandaloneProcessor ();
    {
        QuirkstaveAudioProcessorEditor editor (*processor);
        // The preview is off and the card has no inputs, so opening the window is the only thing
        // that can switch them on.
        ASSERT_FALSE (editor.isVoicePreviewOn ());
        ASSERT_TRUE (audio.manager.getCurrentAudioDevice ()->getActiveInputChannels ().isZero ());
        editor.showVoiceSettingsDialog ();
        ASSERT_NE (editor.getVoiceSettingsWindow (), nullptr);
        EXPECT_EQ (audio.manager.getCurrentAudioDevice ()->getActiveInputChannels ().countNumberOfSetBits (), 2);
        // The input runs for the meters alone: neither a take nor the live preview was requested.
        EXPECT_TRUE (processor->getParts ().getInputRecorder ().isRunning ()) << "the meters read the card's input";
    }
    StandaloneHolder::set (nullptr);
}

TEST (VoiceTakes, PolishPrintedNotesFinishesEveryNoteOfATake)
{
    ScopedStandaloneDevice standalone;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quirkstave-takes-" + juce::String (juce::Random ().nextInt64 ()));
    auto& app = AppSettings::instance ();
    const bool polishBefore = app.voicePolishPass;
    // Records the same vibrato with the polish pass on or off and returns the note. Each call
    // builds its own processor and editor, so nothing of the first take can colour the second. The
    // setting is application-wide, hence the copy taken above and put back after both takes.
    const auto takeOfVibrato = [&] (bool polish)
    {
        app.voicePolishPass = polish;
        auto processor = makeStandaloneProcessor ();
        QuirkstaveAudioProcessorEditor editor (*processor);
        editor.getVoiceTakes ().recordingsFolder = [folder] { return folder; };
        auto& recorder = processor->getParts ().getInputRecorder ();
        auto& tick = editor.getTick ();
        editor.checkVoiceInput (true, false);
        editor.setRecordTakesOnPlay (true);
        tick.run ();
        processor->getTransportAndPreview ().start (0.0);
        tick.run ();
        EXPECT_TRUE (recorder.isRecordingTake ());
        auto& device = standalone.audio.device ();
        double phase = 0.0;
        std::vector<float> block (480);
        const int blocks = 250; // 0.5 s quiet, 1.5 s of A3 with a 5.5 Hz vibrato of 60 cents, 0.5 s quiet
        for (int b = 0; b < blocks; ++b)
        {
            for (size_t i = 0; i < block.size (); ++i)
            {
                const double t = (b * 480.0 + (double) i) / 48000.0;
                const bool sung = t >= 0.5 && t < 2.0;
                // The sine moves the pitch by up to 0.6 semitones either way, so the frequency
                // swings between about 212.5 and 227.8 Hz around A3. That is too little to reach a
                // neighbouring note for good, so one note is expected.
                const double hz =
                    220.0 * std::pow (2.0, 0.6 * std::sin (juce::MathConstants<double>::twoPi * 5.5 * t) / 12.0);
                block[i] = sung ? 0.5f * (float) std::sin (phase) : 0.0f;
                // The phase is summed sample by sample with the frequency of the moment. Computing
                // it from the time and a changing frequency would bend the pitch much further than
                // intended.
                phase += juce::MathConstants<double>::twoPi * hz / 48000.0;
            }
            device.pump (block);
            if (b % 20 == 19)
            {
                waitForAnalysis (recorder);
                tick.run ();
            }
        }
        waitForFrames (recorder);
        processor->getTransportAndPreview ().stop ();
        tick.run ();
        const auto notes = editor.getPianoRoll ().getSequence ().getNotesWithoutPreview ();
        EXPECT_EQ (notes.size (), 1u);
        // An empty note is returned when the take placed none, so that the comparisons fail in an
        // orderly way and do not index an empty list.
        return notes.empty () ? NoteData () : notes[0];
    };
    const auto raw = takeOfVibrato (false);
    const auto polished = takeOfVibrato (true);
    app.voicePolishPass = polishBefore;
    folder.deleteRecursively ();

    EXPECT_TRUE (raw.LFO.empty ()) << "off keeps the raw traced curve";
    // The unpolished note must carry a real pitch curve. Without this check, an empty LFO list
    // could also come from a take in which no vibrato was traced.
    EXPECT_GT (raw.PP.size (), 8u);
    EXPECT_EQ (polished.nn, raw.nn);
    EXPECT_FALSE (polished.LFO.empty ()) << "the steady vibrato became an LFO";
}

// A take sung while the selection loop plays wraps where the transport wraps: in that loop.
TEST (VoiceTakes, ATakeUnderTheSelectionLoopWrapsInThatLoop)
{
    ScopedStandaloneDevice standalone;
    auto processor = makeStandaloneProcessor ();
    QuirkstaveAudioProcessorEditor editor (*processor);
    editor.getTick ().run ();
    // The section is set on the editor and on the processor with the same bounds, so that the
    // window and the transport agree on where playback wraps.
    editor.loop.sectionOn = true;
    editor.loop.sectionStart = 4.0;
    editor.loop.sectionEnd = 8.0;
    processor->setLoopSection (true, 4.0, 8.0);
    auto& takes = editor.getVoiceTakes ();
    // Reads the loop as it stands at this moment, so it has to come after the section is set. The
    // take then uses these bounds, 4 to 8, to wrap its beats.
    takes.resetTakeState ();
    const auto& loop = takes.getLoop ();
    EXPECT_TRUE (loop.takeLoopActive);
    EXPECT_DOUBLE_EQ (loop.takeLoopStart, 4.0);
    EXPECT_DOUBLE_EQ (loop.takeLoopEnd, 8.0);
}
