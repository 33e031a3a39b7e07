/*
 * Feeds synthetic tones through a processor's input recorder and checks what voice input makes of
 * them. Samples go to the recorder, its analysis yields pitch frames, and while voice input is on
 * the editor's listener hands them to the voice engine, which plays and logs notes. The analysis
 * runs behind the input, so a test waits for the newest frame before it reads a result. File
 * prints take another path: a decoded file is analysed in the background and lands in the piano
 * roll, with progress told by the roll's notices. In each test the processor is built before the
 * editor that refers to it.
 */
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/VoiceSettingsWindow.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/VoiceInput.h"
#include "scan/AudioLayerSet.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace quirkstave;

namespace
{
// Sings a tone (A4 unless told) into a plug-in's recorder as the block would, and waits for the analysis.
void sing (QuirkstaveAudioProcessor& p, double seconds, double hz = 440.0)
{
    // 0.3 s makes 14400 samples, of which 28 whole blocks, or 14336 samples, are fed. The
    // remainder that does not fill a block of 512 is left out.
    std::vector<float> x ((size_t) (seconds * 48000.0));
    for (size_t i = 0; i < x.size (); ++i)
        x[i] = 0.4f * (float) std::sin (2.0 * M_PI * hz * (double) i / 48000.0);
    for (size_t i = 0; i + 512 <= x.size (); i += 512)
    {
        const float* channels[] = {x.data () + i};
        p.getParts ().getInputRecorder ().processPluginInput (channels, 1, 512);
    }
    // Every sample fed is analysed: wait for the frame that ends within the last hop.
    auto& recorder = p.getParts ().getInputRecorder ();
    // Frames end a hop apart, so the newest may stop just short of the last sample. With a hop of
    // 128 and 14336 samples in, a frame ending at 14208 or later is enough; waiting for the full
    // count could wait for a frame that never comes.
    const auto target = recorder.inputSampleCount.load () - recorder.tracker.getHop ();
    test::waitUntil ([&] { return recorder.newestFrameEnd.load () >= target; });
}
// Writes a sung A3 of tone samples, then silence up to total samples, as a 48 kHz 24-bit WAV.
bool writeA3 (const juce::File& file, int tone, int total)
{
    // JUCE's FileOutputStream opens an existing file at its end, so a file left by an earlier run
    // would be appended to.
    file.deleteFile ();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get (), 48000.0, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;
    // Once created, the writer owns the stream, so the unique_ptr lets go of it to prevent a
    // second delete. When creation fails, the pointer still owns the stream and frees it.
    stream.release ();
    std::vector<float> x ((size_t) total, 0.0f);
    for (int i = 0; i < tone; ++i)
        x[(size_t) i] = 0.4f * (float) std::sin (2.0 * M_PI * 220.0 * i / 48000.0);
    const float* channels[] = {x.data ()};
    // The writer is destroyed on return, which completes and closes the file, so a caller can
    // decode it or delete it straight away.
    return writer->writeFromFloatArrays (channels, 1, (int) x.size ());
}
} // namespace

TEST (VoiceInput, APluginsVoiceInputPlaysNotesUntilSwitchedOff)
{
    QuirkstaveAudioProcessor p; // a plug-in: its prepare arms the recorder
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    QuirkstaveAudioProcessorEditor editor (p);
    auto& engine = p.getParts ().getVoiceEngine ();

    sing (p, 0.3);
    // sing has already waited for the analysis, so -1, no note, means that frames were made but
    // did not reach the engine, not that they were late.
    EXPECT_EQ (engine.getCurrentNote (), -1) << "voice input off: frames reach no engine";

    editor.checkVoiceInput (true, false);
    EXPECT_TRUE (editor.isVoiceInputOn ());
    EXPECT_TRUE (editor.isVoicePreviewOn ());
    // 128 samples at 48 kHz last 2.667 ms. The engine has to be told when the hop changes, as its
    // period is given in time and not in samples.
    EXPECT_DOUBLE_EQ (engine.getFramePeriodMs (), 128 * 1000.0 / 48000.0)
        << "the host prepared the analysis at its own hop; live voice runs it at 128";
    sing (p, 0.5);
    EXPECT_EQ (engine.getCurrentNote (), 69) << "A4 sung, A4 played";

    editor.checkVoiceInput (false, false);
    // Nothing is sung between the switch and this check, so the release comes from switching off
    // and not from a silent frame.
    EXPECT_EQ (engine.getCurrentNote (), -1) << "switching off releases the note";
    sing (p, 0.3);
    EXPECT_EQ (engine.getCurrentNote (), -1);

    editor.setVoiceInputActive (true);
    editor.setVoiceInputActive (true); // twice: the listener is replaced, nothing dangles
    sing (p, 0.5);
    EXPECT_EQ (engine.getCurrentNote (), 69);
    editor.releaseVoiceNote ();
    EXPECT_EQ (engine.getCurrentNote (), -1);
    // The note went with the call before, so this one covers a release with nothing held.
    editor.releaseVoiceNote (); // nothing sounds: nothing is sent
}

TEST (VoiceInput, APluginsVoiceInputAnalysesEvery128Samples)
{
    QuirkstaveAudioProcessor p; // its prepare arms the recorder with the default hop
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    QuirkstaveAudioProcessorEditor editor (p);
    auto& recorder = p.getParts ().getInputRecorder ();
    editor.checkVoiceInput (true, false);
    // Hop and frame period are checked together because the tracker and the engine each hold their
    // own value, and both must describe the same 128 samples.
    EXPECT_EQ (recorder.tracker.getHop (), 128);
    EXPECT_DOUBLE_EQ (p.getParts ().getVoiceEngine ().getFramePeriodMs (), 128 * 1000.0 / 48000.0);
    editor.checkVoiceInput (false, false);
}

TEST (VoiceInput, WithVoiceInputOffAPluginsFramesGoNowhere)
{
    QuirkstaveAudioProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    QuirkstaveAudioProcessorEditor editor (p);
    sing (p, 0.3);
    // A negative pitch means that no frame has been heard yet; a sung A4 reads as 69.
    EXPECT_LT (editor.getLastVoicePitch (), 0.0f) << "no listener at the editor's opening";
    editor.checkVoiceInput (true, false);
    sing (p, 0.3);
    ASSERT_NEAR (editor.getLastVoicePitch (), 69.0f, 0.05f) << "switched on, the live voice hears it";
    editor.checkVoiceInput (false, false);
    // The frame count is taken before the A3 is sung. Without proof that new frames were made, an
    // unchanged pitch would say nothing about the listener.
    const auto heard = p.getParts ().getInputRecorder ().frameCounter.load ();
    // An octave lower on purpose: a frame that still got through would pull the pitch from 69
    // towards 57, far outside the tolerance of 0.05.
    sing (p, 0.3, 220.0);
    ASSERT_GT (p.getParts ().getInputRecorder ().frameCounter.load (), heard) << "the analysis runs on";
    EXPECT_NEAR (editor.getLastVoicePitch (), 69.0f, 0.05f) << "switched off, the A3's frames reach no listener";
}

TEST (VoiceInput, ANoteIsLoggedWhereItWasSungHoweverFarTheAnalysisLagsBehindTheInput)
{
    QuirkstaveAudioProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    QuirkstaveAudioProcessorEditor editor (p);
    editor.checkVoiceInput (true, false);
    auto& engine = p.getParts ().getVoiceEngine ();
    auto& recorder = p.getParts ().getInputRecorder ();

    // Half a second of silence, then the tone, handed over far faster than the analysis reads it.
    std::vector<float> x (48000, 0.0f);
    for (size_t i = 24000; i < x.size (); ++i)
        x[i] = 0.4f * (float) std::sin (2.0 * M_PI * 440.0 * (double) i / 48000.0);
    // The recorder has been counting since it was armed, so the onset is its present count plus
    // the 24000 samples of silence. This must be read before the blocks are fed.
    const auto sungAt = (std::int64_t) recorder.inputSampleCount.load () + 24000;
    // The count before feeding is also the running number of the next event, which is how the
    // note-on is found in the ring below.
    const auto loggedBefore = engine.eventCount.load ();
    // 93 whole blocks, or 47616 samples, go in without a pause. By the end the input stands 23616
    // samples past the onset, so a note stamped with the input's position could land far from
    // where it was sung.
    for (size_t i = 0; i + 512 <= x.size (); i += 512)
    {
        const float* channels[] = {x.data () + i};
        recorder.processPluginInput (channels, 1, 512);
    }
    const auto target = recorder.inputSampleCount.load () - recorder.tracker.getHop ();
    ASSERT_TRUE (test::waitUntil ([&] { return recorder.newestFrameEnd.load () >= target; }));
    ASSERT_EQ (engine.getCurrentNote (), 69);

    const auto logged = engine.eventCount.load ();
    ASSERT_GT (logged, loggedBefore);
    // The event count keeps growing while the ring has a fixed size, so the remainder gives the
    // slot. The slot still holds this event only if fewer than a whole ring of events followed it.
    const auto on = engine.events[(size_t) (loggedBefore % (std::uint32_t) VoiceEngine::eventRingSize)];
    ASSERT_NE (on.kind, 0) << "the first event is the note coming on";
    // The waveform card marks the note at this position of the input it draws.
    EXPECT_GE ((std::int64_t) on.position, sungAt - PitchTracker::windowSize);
    // The note may be marked up to one analysis window before the onset and up to 6000 samples,
    // 125 ms, after it.
    EXPECT_LE ((std::int64_t) on.position, sungAt + 6000) << "not where the input had got to meanwhile";
}

TEST (VoiceInput, AnAudioFileIsPrintedAsNotesAtThePlayhead)
{
    QuirkstaveAudioProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    QuirkstaveAudioProcessorEditor editor (p);
    auto& recorder = p.getParts ().getInputRecorder ();
    auto& roll = editor.getPianoRoll ();

    editor.printFileInBackground ();
    EXPECT_EQ (roll.notices.title (), "No audio file loaded");
    EXPECT_EQ (roll.notices.detail (), "Drop an audio file on the voice panel first");

    // A sung A3 of a second, written as a real file and decoded as the voice panel would.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("print-a3.wav");
    // One second of tone and 0.2 s of silence, so that the note ends inside the file.
    ASSERT_TRUE (writeA3 (file, 48000, 48000 + 9600));
    juce::String message;
    ASSERT_TRUE (recorder.decodeFile (file, 48000.0, message)) << message;

    // The voice panel's PRINT button, shown with the FILE transport, starts the print.
    editor.showVoiceSettingsDialog ();
    ASSERT_NE (editor.getVoiceSettingsWindow (), nullptr);
    auto* panel = test::findInTree<VoiceSettingsComponent> (editor.getVoiceSettingsWindow ());
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (panel->controls.printButton.isVisible ()) << "no PRINT while the microphone is the input";
    panel->setFileInput (true);
    ASSERT_TRUE (panel->controls.printButton.isVisible ());
    ASSERT_TRUE (panel->controls.printButton.isEnabled ());
    EXPECT_FALSE (panel->controls.printButton.getBounds ().isEmpty ());
    EXPECT_TRUE (panel->getLocalBounds ().contains (panel->controls.printButton.getBounds ()));

    const int before = roll.getSequence ().getNoteCount ();
    panel->controls.printButton.triggerClick ();
    // triggerClick posts a message instead of calling the handler, so the loop has to run before
    // the print begins. It stops as soon as the notice appears, after about two seconds at the
    // latest.
    for (int i = 0; i < 2000 && roll.notices.title () != "Printing print-a3.wav"; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (1);
    EXPECT_EQ (roll.notices.title (), "Printing print-a3.wav");
    // Calling onClick directly runs the handler at once. Another triggerClick would need the
    // message loop, and the first print could finish while it ran.
    panel->controls.printButton.onClick (); // at once, while the first analysis runs
    EXPECT_EQ (roll.notices.title (), "Recorder is busy") << "a second print while the first runs";
    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (30);
    // This test occupies the message thread, so it runs the dispatch loop while it waits; a plain
    // sleep would hold back whatever is posted to that thread. The 30 second limit turns a print
    // that hangs into a failed check.
    while (! roll.notices.title ().contains ("printed from") && std::chrono::steady_clock::now () < until)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_EQ (roll.notices.title (), "1 note(s) printed from print-a3.wav");
    EXPECT_EQ (roll.notices.detail (), "Placed at the playhead with the current settings");
    const auto notes = roll.getSequence ().getNotesCopy ();
    ASSERT_EQ ((int) notes.size (), before + 1);
    // 220 Hz is an octave below A4: 69 - 12 = 57.
    EXPECT_EQ (notes.back ().nn, 57);
    // Length counts in beats: one second at 120 BPM is 2.0, and 0.15 of a beat allows 75 ms of
    // error at the edges.
    EXPECT_NEAR (notes.back ().len, 2.0, 0.15) << "a second at 120 BPM";

    // With the panel's spectrogram overlay and plain notes, the print scans the file too.
    panel->controls.scanOverlay.triggerClick ();
    for (int i = 0; i < 200 && ! editor.getVoiceTakes ().settings.scan; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (1); // a click is delivered as a message
    // The synchronous notification applies the mode before the call returns, so no message loop is
    // needed here, unlike for the click above.
    panel->controls.outputModeBox.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (editor.getVoiceTakes ().settings.scan);
    const auto layersBefore = p.getParts ().getAudioLayers ().getLayers ().size ();
    panel->controls.printButton.triggerClick ();
    const auto again = std::chrono::steady_clock::now () + std::chrono::seconds (30);
    // Waits for the detail and not the title, because the first print's "printed from" title still
    // stands and would end the loop at once.
    while (roll.notices.detail () != "Placed at the playhead + spectrogram scanning..."
           && std::chrono::steady_clock::now () < again)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_EQ (roll.notices.detail (), "Placed at the playhead + spectrogram scanning...");
    EXPECT_EQ (p.getParts ().getAudioLayers ().getLayers ().size (), layersBefore + 1) << "the file's scan layer";
    const auto plain = roll.getSequence ().getNotesCopy ();
    // The first print's note is still in the sequence, so a larger count shows that the second
    // print added to it, and the last note is one of the new ones.
    ASSERT_GT (plain.size (), notes.size ());
    EXPECT_TRUE (plain.back ().PP.empty ()) << "plain notes carry no pitch curve";
    file.deleteFile ();
}

TEST (VoiceInput, APrintWithTheScanOnSaysItDoesNotScanALoadedFileThatHasGoneSince)
{
    QuirkstaveAudioProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    QuirkstaveAudioProcessorEditor editor (p);
    auto& recorder = p.getParts ().getInputRecorder ();
    auto& roll = editor.getPianoRoll ();
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("print-gone.wav");
    // A shorter file will do here: 0.3 s of tone in 0.5 s of sound.
    ASSERT_TRUE (writeA3 (file, 14400, 24000));
    juce::String message;
    ASSERT_TRUE (recorder.decodeFile (file, 48000.0, message)) << message;
    recorder.fileMode = true;
    // Deleted only after decoding: the recorder keeps the decoded samples, so the print still
    // works, while a scan would need the file itself.
    ASSERT_TRUE (file.deleteFile ());
    // Scan and file mode are set directly, without opening the voice panel.
    editor.getVoiceTakes ().settings.scan = true;
    const auto layersBefore = p.getParts ().getAudioLayers ().getLayers ().size ();
    editor.printFileInBackground ();
    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (30);
    while (! roll.notices.title ().contains ("printed from") && std::chrono::steady_clock::now () < until)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    ASSERT_TRUE (roll.notices.title ().contains ("printed from"));
    // The detail must be the one for a print without a scan, so the user is not told of a scan
    // that does not happen.
    EXPECT_EQ (roll.notices.detail (), "Placed at the playhead with the current settings");
    EXPECT_EQ (p.getParts ().getAudioLayers ().getLayers ().size (), layersBefore) << "no layer of a missing file";
}

TEST (VoiceInput, RecordingTakesOnPlaySwitchesVoiceOnButNeverOff)
{
    QuirkstaveAudioProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    QuirkstaveAudioProcessorEditor editor (p);
    editor.setRecordTakesOnPlay (true);
    EXPECT_TRUE (editor.isRecordingTakesOnPlay ());
    EXPECT_TRUE (editor.isVoiceInputOn ());
    editor.setRecordTakesOnPlay (false);
    EXPECT_TRUE (editor.isVoiceInputOn ()) << "switching takes off leaves voice input on";
    EXPECT_FALSE (editor.checkVoiceBusMismatch ()) << "a bus of this layout";
    EXPECT_EQ (editor.hostBlockSize (), 512);
    EXPECT_EQ (editor.hostSampleRate (), 48000.0);
    editor.selectVoiceBus (12);
    // Bus numbers stop at 7, so a request for 12 is held to that instead of being refused or kept
    // as it is.
    EXPECT_EQ (editor.selectedVoiceBus (), 7);
}

TEST (VoiceInput, TheVoicePanelReadsTheHostAndTheBusThroughTheEditor)
{
    QuirkstaveAudioProcessor p; // not prepared yet: no rate, no block size
    QuirkstaveAudioProcessorEditor editor (p);
    EditorVoicePanelHost host (editor);
    auto status = host.liveStatus ();
    EXPECT_EQ (status.hostSampleRate, 44100.0) << "an unprepared host reads as 44.1 kHz";
    EXPECT_EQ (status.hostBlockSize, 512);
    EXPECT_EQ (status.senderSampleRate, 0.0) << "no bus mapped";
    EXPECT_EQ (status.senderCounter, 0u);

    host.selectVoiceBus (12);
    EXPECT_EQ (host.selectedVoiceBus (), 7);
    EXPECT_EQ (host.liveStatus ().busIndex, 7);

    p.setRateAndBufferSizeDetails (48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    // A status is a snapshot, so it has to be fetched again to see the new rate and block size.
    status = host.liveStatus ();
    EXPECT_EQ (status.hostSampleRate, 48000.0);
    EXPECT_EQ (status.hostBlockSize, 256);
    EXPECT_EQ (status.queueAgeMs, 0.0) << "no voice message yet";

    // A voice message that waits 40 ms for its block moves the smoothed age a fifth of the way.
    p.pushTimedMidiMessage (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 90));
    // sleep_for waits at least this long but may take longer, which is why the age below has a
    // lower bound and no upper one.
    std::this_thread::sleep_for (std::chrono::milliseconds (40));
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    p.processBlock (audio, midi);
    const auto age = host.liveStatus ().queueAgeMs;
    // The smoothed age starts at 0 and moves a fifth of the way to the measured one: 0 + 0.2 * 40
    // = 8 ms at the least.
    EXPECT_GE (age, 0.2 * 40.0);
    EXPECT_EQ (age, p.getVoiceQueueAgeMs ());
    // The first block took the message out of the queue. Counting an empty queue as an age of 0
    // would pull the value down here.
    p.processBlock (audio, midi);
    EXPECT_EQ (host.liveStatus ().queueAgeMs, age) << "an empty queue leaves the age";
}

TEST (VoiceInput, TheHeaderMicShowsThePluginsLivePreviewWhoeverSwitchesIt)
{
    QuirkstaveAudioProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    QuirkstaveAudioProcessorEditor editor (p);
    auto& mic = editor.getHeader ().micButton;
    // A button without a size would have no pixels, and the checks for zero red ones would pass
    // without testing anything.
    ASSERT_GT (mic.getWidth (), 0);
    // The mic is drawn red while the preview runs.
    const auto redPixels = [&mic]
    {
        const auto image = mic.createComponentSnapshot (mic.getLocalBounds ());
        int count = 0;
        for (int y = 0; y < image.getHeight (); ++y)
            for (int x = 0; x < image.getWidth (); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Wide limits on each channel let the blended edges of the icon count too, while
                // white, grey and black stay out: their channels are equal, so none has red above
                // 200 with green and blue below 110.
                count += c.getRed () > 200 && c.getGreen () < 110 && c.getBlue () < 110 ? 1 : 0;
            }
        return count;
    };
    const auto click = [&mic]
    {
        const auto at = mic.getLocalBounds ().getCentre ().toFloat ();
        const auto now = juce::Time::getCurrentTime ();
        const juce::MouseEvent e (juce::Desktop::getInstance ().getMainMouseSource (), at,
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &mic, &mic, now, at,
                                  now, 1, false);
        // Press and release go straight to the button, so the click is dealt with before the
        // lambda returns and the checks can follow without a message loop.
        mic.mouseDown (e);
        mic.mouseUp (e);
    };
    EXPECT_EQ (redPixels (), 0);

    click ();
    ASSERT_TRUE (editor.isVoicePreviewOn ()) << "a plug-in's mic starts the analysis";
    EXPECT_GT (redPixels (), 0);
    click ();
    ASSERT_FALSE (editor.isVoicePreviewOn ());
    EXPECT_EQ (redPixels (), 0);

    // The tick's restart and a loaded preset switch the preview without the mic.
    editor.setVoiceInputActive (true);
    EXPECT_GT (redPixels (), 0);
    editor.setVoiceInputActive (false);
    EXPECT_EQ (redPixels (), 0);
}

TEST (VoiceInput, TheSungPitchIsMarkedOnTheKeysWhileVoiceInputRunsAndGoesWithIt)
{
    QuirkstaveAudioProcessor p; // a plug-in: its prepare arms the recorder and starts its analysis
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    QuirkstaveAudioProcessorEditor editor (p);
    // The roll needs a real size, since the marker is looked for in a picture of it at the row of
    // pitch 69.
    editor.setSize (1200, 800);
    auto& roll = editor.getPianoRoll ();
    auto& tick = editor.getTick ();
    const auto markerPixel = [&]
    {
        // The marker's dot sits on the keys' right edge, at the centre of the sung pitch's row.
        const auto& geo = roll.getGeometry ();
        // pitchToY gives one edge of the row, and half a row more leads to its centre.
        const float y = geo.pitchToY (69.0) + geo.pixelsPerRow () / 2.0f;
        // At a scale of 1.0 the picture's pixels match the roll's own coordinates, so the geometry
        // can be used as it is.
        const auto shot = roll.createComponentSnapshot (roll.getLocalBounds (), true, 1.0f);
        return shot.getPixelAt (geo.keysWidth - 6, juce::roundToInt (y));
    };
    const auto isMarkerGreen = [] (juce::Colour c)
    { return c.getGreen () > 150 && c.getRed () < 90 && c.getBlue () < 140; };

    sing (p, 0.3);
    // The marker is brought up to date by the editor's tick. No message loop runs here, so the
    // tick is called by hand after each change and before the picture is taken.
    tick.run ();
    // This also shows that the spot is not green by itself, which the check after the switch
    // depends on.
    EXPECT_FALSE (isMarkerGreen (markerPixel ())) << "voice input off: no marker";

    editor.checkVoiceInput (true, false);
    sing (p, 0.5);
    tick.run ();
    const auto lit = markerPixel ();
    EXPECT_TRUE (isMarkerGreen (lit)) << "A4 sung: its row is marked, " << lit.toDisplayString (true);

    editor.checkVoiceInput (false, false);
    // Nothing new is sung, so the A4 is still the last pitch heard; the marker has to go because
    // voice input is off, not because the pitch moved.
    tick.run ();
    EXPECT_FALSE (isMarkerGreen (markerPixel ())) << "voice input off again: the marker goes";
}
