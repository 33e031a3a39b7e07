/*
 * Drives the editor's audio export from end to end: a request starts a render off the message
 * thread, the progress modal follows it, and the result comes back as a card, a notice or a new
 * scan layer. Most tests build a processor with a short sketch, put an editor on it, set the
 * options and then pump messages, because results are delivered on the message thread. The
 * processor's mute and hold-off flags are checked afterwards, since live playing depends on them
 * being given back. The later tests cover the Scan Audio card, which leads to the same render or
 * to a file's dialog. Theme, settings and modal alerts are shared by the whole test program, so
 * several tests put them back or close them.
 */
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/RenderStart.h"
#include "gui/editor/RenderedAudio.h"
#include "gui/editor/ScanEntryCard.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollScanDialog.h"
#include "gui/roll/RollScanPanel.h"
#include "hosting/SynthHost.h"
#include "instruments/BuiltInInstruments.h"
#include "model/ModuleThreads.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/TransportAndPreview.h"
#include "scan/AudioLayerSet.h"
#include "scan/OfflineRender.h"
#include "settings/AppSettings.h"
#include "settings/Folders.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Snapshots.h"
#include "tests/support/SoundFontFixtures.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>

using namespace quirkstave;

namespace
{
// Pumps the message loop rather than sleeping, because the end of a render is handled on this
// thread. It waits for both the render and its progress modal to be gone, at most 2000 rounds of
// 10 ms, about 20 s. The result reports only the render, so callers pump a little more before they
// look for the card.
bool waitForRender (QuirkstaveAudioProcessorEditor& editor)
{
    for (int i = 0; i < 2000 && (editor.isRenderRunning () || editor.getAudioExportState ().renderProgressModal); ++i)
        test::pumpMessages (10);
    return ! editor.isRenderRunning ();
}

// Asks the soxi tool for one property of an audio file, so that the checks do not rest on the code
// that wrote it. -V1 keeps warnings out of the output, which is read until the program ends and
// comes back as trimmed text: numbers are compared as strings.
juce::String soxi (const juce::String& flag, const juce::File& f)
{
    juce::ChildProcess p;
    p.start (juce::StringArray{"soxi", "-V1", flag, f.getFullPathName ()});
    return p.readAllProcessOutput ().trim ();
}
} // namespace

// Follows one export from the overlay's options to the painted card. The options are chosen so
// that one has to be corrected (the bit depth) and the others can be measured in the file or read
// on the card.
TEST (AudioExport, TheOverlaysRenderWritesTheSketchThroughTheBuiltInSynthAndShowsTheCard)
{
    // The processor is declared before the editor, so it is destroyed after it: the editor holds a
    // reference to it.
    QuirkstaveAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    processor.setInstrumentMode (InstrumentMode::synth);
    // The arguments are pitch, start and length in beats: the second note starts at beat 1, lasts
    // 2 and ends the sketch at beat 3.
    processor.getParts ().getMainSequence ().setNotes ({test::noteOf (60, 0.0, 1.0), test::noteOf (64, 1.0, 2.0)});
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    auto& options = editor.getPianoRoll ().exportOverlay.audioOptions;
    EXPECT_EQ (options.sampleRate, 48000) << "a new editor renders at 48 kHz";
    EXPECT_EQ (options.range, 1) << "over the loop";
    options.format = 1;
    options.bitDepth = 32; // FLAC takes 24 bits at most
    options.sampleRate = 48000;
    options.range = 0;
    options.tailSeconds = 1.0;
    options.normalize = true;

    auto& view = editor.getSynthView ();
    // A plain component plays the part of a plug-in's window, so the hiding can be seen without
    // loading a plug-in.
    auto window = std::make_unique<juce::Component> ();
    window->setVisible (true);
    view.openFloatingWindow (std::move (window));
    // The render itself runs on after this call, but the floating window is already hidden and the
    // progress modal already in place when it returns, which is why both are checked before any
    // message is pumped.
    editor.getPianoRoll ().onExportAudio ();
    EXPECT_TRUE (view.floatingHidden) << "the plug-in's window steps aside for the render";
    auto& state = editor.getAudioExportState ();
    ASSERT_NE (state.renderProgressModal, nullptr);
    EXPECT_EQ (state.renderProgressModal->getTitle (), "Exporting Audio");
    ASSERT_TRUE (waitForRender (editor));
    test::pumpMessages (50);
    ASSERT_NE (state.renderResultModal, nullptr);
    EXPECT_EQ (state.renderResultModal->getTitle (), "Audio rendered");
    auto* card = dynamic_cast<AudioExportResultComp*> (state.renderResultModal->getContent ());
    ASSERT_NE (card, nullptr);
    const auto file = state.lastOutput;
    ASSERT_TRUE (file.existsAsFile ());
    EXPECT_TRUE (file.getFileName ().startsWith ("Quirkstave_render_"));
    EXPECT_EQ (file.getParentDirectory (), scan::audioExportTempFolder ());
    EXPECT_EQ (card->description, "24-bit 48kHz FLAC, normalized");
    // Notes end at beat 3: the whole track is 4 bars (16 beats, 8 s at 120 BPM) and the tail 1 s.
    EXPECT_EQ (card->durationText, "9.0s");
    // The length is checked to the sample: 8 s of music and 1 s of tail at 48 kHz give 432000. A
    // render that stopped at the last note or left out the tail would fail here.
    EXPECT_EQ (soxi ("-s", file), juce::String (9 * 48000));
    // 32 bits were asked for and 24 are found, so the limit of the format reached the file and not
    // just the card's text.
    EXPECT_EQ (soxi ("-b", file), "24");
    EXPECT_GT (state.renderEventCount, 0);
    EXPECT_TRUE (card->infoLine.contains ("MIDI events   peak -"));
    // Both flags have to be down again once the render is over, or the processor would stay silent
    // for live playing.
    EXPECT_FALSE (processor.renderHoldOff.load ());
    EXPECT_FALSE (processor.getParts ().getObservation ().audioMuted.load ());
    EXPECT_FALSE (view.floatingHidden) << "and comes back";
    view.destroyFloatingWindow ();

    juce::Image shot (juce::Image::ARGB, card->getWidth (), card->getHeight (), true);
    juce::Graphics g (shot);
    card->paint (g);
    test::writePng (shot, "audio-export-card");
    // The image starts out transparent, so an alpha above 0 near the bottom edge shows that the
    // card painted something there.
    EXPECT_NE (shot.getPixelAt (card->getWidth () / 4, card->getHeight () - 14).getAlpha (), 0) << "SAVE AS...";
    file.deleteFile ();
}

namespace
{
/** A drag on the card from one point to another, as the pointer makes it. */
juce::MouseEvent dragFrom (juce::Component& c, juce::Point<float> down, juce::Point<float> now)
{
    // The event's position is where the pointer is now, and the press position is passed
    // separately, so the card can work out the distance dragged. The last argument marks the mouse
    // as moved. The same builder serves for mouseUp, with both points equal.
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto time = juce::Time::getCurrentTime ();
    return juce::MouseEvent (source, now, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, time, down, time, 1, true);
}

// Calls paint directly on a transparent image. Nothing lies behind the card there, so a pixel's
// alpha tells whether the card itself covered it, which the corner checks rely on.
juce::Image paintCard (juce::Component& card)
{
    juce::Image shot (juce::Image::ARGB, card.getWidth (), card.getHeight (), true);
    juce::Graphics g (shot);
    card.paint (g);
    return shot;
}
} // namespace

// The card a finished export shows: its buttons wear the skin's button colours and outline, a drag
// from its drop area hands over a copy in "Renders", and SAVE AS... writes the render where the
// user names it.
TEST (AudioExport, TheResultCardsButtonsFollowTheSkinAndItsDragAndSaveAsDeliverTheRender)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setInstrumentMode (InstrumentMode::synth);
    processor.getParts ().getMainSequence ().setNotes ({test::noteOf (69, 0.0, 1.0)});
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    auto& options = editor.getPianoRoll ().exportOverlay.audioOptions;
    options.format = 0;
    options.range = 0;
    editor.getPianoRoll ().onExportAudio ();
    ASSERT_TRUE (waitForRender (editor));
    test::pumpMessages (50);
    auto& state = editor.getAudioExportState ();
    ASSERT_NE (state.renderResultModal, nullptr);
    auto* card = dynamic_cast<AudioExportResultComp*> (state.renderResultModal->getContent ());
    ASSERT_NE (card, nullptr);
    // Kept as a copy: it is compared with the dragged and the saved file below, and deleted at the
    // end.
    const auto rendered = card->file;
    ASSERT_TRUE (rendered.existsAsFile ());

    // A skin with a green button colour: SAVE AS... is filled with it, and its top-right corner is
    // cut straight (a rounded corner would cover the pixel just inside it).
    auto& theme = Theme::get ();
    // The theme is one object for the whole program. Its skin index and custom skin are kept here
    // and put back before the drags, so that later tests see the skin they expect.
    const int savedSkin = theme.skinIndex ();
    const auto savedCustom = theme.customSkin ();
    theme.copySkinToCustom (0);
    // Entry 8 is the colour the button fill is read from. The value has red 27, green 138 and blue
    // 58, so green leads red by 111 and blue by 80, well over the margins of 60 and 40 asked for
    // below.
    theme.setCustomColour (8, 0xff1b8a3a);
    theme.setSkinIndex (Theme::customSkinIndex ());
    const auto button = card->saveAsButtonBounds ();
    auto shot = paintCard (*card);
    test::writePng (shot, "audio-export-card-custom-buttons");
    const auto fill = shot.getPixelAt (button.getX () + 12, button.getY () + 4);
    EXPECT_GT ((int) fill.getGreen (), (int) fill.getRed () + 60) << fill.toDisplayString (true);
    EXPECT_GT ((int) fill.getGreen (), (int) fill.getBlue () + 40) << fill.toDisplayString (true);
    // The two corners are sampled almost alike, a few pixels in and down, and differ in shape
    // alone: the cut one must be nearly clear, the rounded one nearly solid. The limits of 40 and
    // 200 out of 255 leave room for smoothed edges.
    EXPECT_LT (shot.getPixelAt (button.getRight () - 4, button.getY () + 2).getAlpha (), 40) << "the cut corner";
    EXPECT_GT (shot.getPixelAt (button.getX () + 3, button.getY () + 3).getAlpha (), 200) << "the rounded corner";
    theme.setCustomSkin (savedCustom);
    theme.setSkinIndex (savedSkin);
    shot = paintCard (*card);
    // The same pixel with the first skin back. Red and green nearly equal means a grey, so the
    // green came from the custom skin and did not stay behind in the card.
    const auto plain = shot.getPixelAt (button.getX () + 12, button.getY () + 4);
    EXPECT_LT (std::abs ((int) plain.getGreen () - (int) plain.getRed ()), 20) << "the card's own dark button";

    // Drags: one from a button, one of 4 pixels, then a real one from the drop area.
    juce::Array<juce::File> dragged;
    // Replaces the system's own file drag, which would need a real pointer and a drop target, with
    // a list of the files handed over.
    card->startFileDrag = [&dragged] (const juce::File& f) { dragged.add (f); };
    const auto saveAt = button.getCentre ().toFloat ();
    // 40 pixels would be far enough for a drag, so what stops this one is that it began on a
    // button. The mouseUp ends the gesture, so nothing of it carries over into the next.
    card->mouseDrag (dragFrom (*card, saveAt, saveAt.translated (0.0f, -40.0f)));
    card->mouseUp (dragFrom (*card, saveAt, saveAt));
    const auto drop = card->dragAreaBounds ().getCentre ().toFloat ();
    // The right place this time but only 4 pixels, which still counts as an unsteady click.
    card->mouseDrag (dragFrom (*card, drop, drop.translated (4.0f, 0.0f)));
    EXPECT_TRUE (dragged.isEmpty ()) << "neither is a file drag";
    // About 22 pixels from the press point (20 across, 10 down), so the file is handed over here.
    // The next event is a further move of the same gesture and must not hand it over again.
    card->mouseDrag (dragFrom (*card, drop, drop.translated (20.0f, 10.0f)));
    card->mouseDrag (dragFrom (*card, drop, drop.translated (40.0f, 10.0f)));
    card->mouseUp (dragFrom (*card, drop, drop));
    ASSERT_EQ (dragged.size (), 1) << "one drag per gesture";
    const auto renders = documentsDataFolder ().getChildFile ("Renders");
    EXPECT_EQ (dragged[0].getParentDirectory (), renders);
    EXPECT_EQ (dragged[0].getFileName (), rendered.getFileName ());
    // Equal sizes show that the whole render was copied, not just a file of that name made.
    EXPECT_EQ (dragged[0].getSize (), rendered.getSize ());
    // The mouseUp above armed the card again, so this new gesture starts a second drag.
    card->mouseDrag (dragFrom (*card, drop, drop.translated (30.0f, 0.0f)));
    ASSERT_EQ (dragged.size (), 2);
    EXPECT_EQ (dragged[1], dragged[0]) << "the second drag reuses the copy";
    // A second copy under another name would make this 2. The count takes it that the folder held
    // no other files when the test began, and the test removes the folder at its end.
    EXPECT_EQ (renders.getNumberOfChildFiles (juce::File::findFiles), 1);
    card->mouseUp (dragFrom (*card, drop, drop));

    // SAVE AS...: a name without extension gets the render's own.
    const auto out = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("quirkstave-card-save-" + juce::String (juce::Random ().nextInt64 ()));
    ASSERT_TRUE (out.createDirectory ());
    // The press alone opens the chooser, which appears only after messages have been pumped. The
    // answer then names a folder and a bare file name, as a user would type it.
    card->mouseDown (test::leftClickAt (*card, saveAt));
    test::pumpMessages (50);
    ASSERT_TRUE (test::answerSaveChooser (out, "take"));
    const auto saved = out.getChildFile ("take.wav");
    // The copy is made some time after the chooser is answered, so the file is polled for, at most
    // 200 rounds of 20 ms, or 4 s.
    for (int i = 0; i < 200 && ! saved.existsAsFile (); ++i)
        test::pumpMessages (20);
    ASSERT_TRUE (saved.existsAsFile ());
    EXPECT_EQ (saved.getSize (), rendered.getSize ());
    // No sample rate was set in this test, so this is also the default of a new editor, found in
    // the file itself.
    EXPECT_EQ (soxi ("-r", saved), "48000");
    EXPECT_EQ (editor.getPianoRoll ().notices.title (), "Saved take.wav");
    out.deleteRecursively ();
    renders.deleteRecursively ();
    rendered.deleteFile ();
}

// SHOW IN FOLDER asks the file manager on a thread of its own: the click returns while the program
// it started still runs, and when that program fails the folder opens instead.
TEST (AudioExport, ShowInFolderReturnsWhileTheFileManagerIsStillAsked)
{
    // Nothing is created at this path: the card only passes it on. The name has a comma and a
    // space because both need care on the way to the file manager.
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("reveal-me/take, one.wav");
    AudioExportResultComp card (file, "0:01", "1 KB", "24-bit 48kHz WAV", "");
    // The mutex guards the list and the three flags below, which this thread and the one that runs
    // the programs both use. The condition variable announces a change in either direction: a
    // program was started, or the first one may go on.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<juce::StringArray, int>> calls;
    bool returned = false, released = false, heldUntilReleased = false;
    card.runProgram = [&] (const juce::StringArray& command, int waitMs)
    {
        std::unique_lock<std::mutex> l (lock);
        calls.push_back ({command, waitMs});
        changed.notify_all ();
        // Only the first call is held. The second, which opens the folder, has to go straight
        // through, or the wait for two calls below would not end in time.
        if (calls.size () == 1)
        {
            // Held like a file manager that does not answer; only the test, after the click, releases it.
            changed.wait_for (l, std::chrono::milliseconds (test::waitLimitMs), [&] { return released; });
            // Stays false when the wait ran out instead of being released. Had the click run the
            // program on the test's own thread, release would come too late and this flag would
            // tell, with no endless hang.
            heldUntilReleased = released;
        }
        // False means that the program failed, which is what makes the card go on to open the
        // folder.
        return false;
    };
    card.mouseDown (test::leftClickAt (card, card.showInFolderButtonBounds ().getCentre ().toFloat ()));
    {
        // A scope of its own, because the mutex is locked again just below and a std::mutex must
        // not be locked twice by one thread.
        const std::lock_guard<std::mutex> l (lock);
        returned = true;
    }
    std::unique_lock<std::mutex> l (lock);
    // The wait gives the lock up while it sleeps, so the other thread can add its call. Release
    // comes only after the first call was seen, so that call is known to have been running when
    // the click returned.
    ASSERT_TRUE (changed.wait_for (l, std::chrono::milliseconds (test::waitLimitMs), [&] { return ! calls.empty (); }));
    released = true;
    changed.notify_all ();
    ASSERT_TRUE (
        changed.wait_for (l, std::chrono::milliseconds (test::waitLimitMs), [&] { return calls.size () == 2; }));
    EXPECT_TRUE (returned);
    EXPECT_TRUE (heldUntilReleased) << "the click came back while the first program still ran";
    // The lock is still held here, so the list can be read without a race.
    EXPECT_EQ (calls[0].first[0], "dbus-send");
    EXPECT_EQ (calls[0].first[5], "org.freedesktop.FileManager1.ShowItems");
    // The comma in "take, one.wav" has to travel as %2C, because dbus-send separates the elements
    // of an array argument with commas and would see two files.
    EXPECT_EQ (calls[0].first[6], "array:string:" + juce::URL (file).toString (false).replace (",", "%2C"));
    EXPECT_FALSE (calls[0].first[6].containsChar (',')) << "dbus-send would split the name at a comma";
    EXPECT_EQ (calls[0].second, 2000) << "the file manager is given 2 s";
    EXPECT_EQ (calls[1].first, (juce::StringArray{"xdg-open", file.getParentDirectory ().getFullPathName ()}));
    EXPECT_EQ (calls[1].second, 0) << "the folder opens, waited for by no one";
}

// The thread that waits on the file manager is one the module joins before a host unloads it
// (model/ModuleThreads.h): once that has returned, nothing of the click runs any more.
TEST (AudioExport, ShowInFoldersWaitIsJoinedBeforeTheModuleGoes)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("reveal-me/take.wav");
    AudioExportResultComp card (file, "0:01", "1 KB", "24-bit 48kHz WAV", "");
    // Atomic, because the waiting thread counts and the test reads.
    std::atomic<int> calls{0};
    card.runProgram = [&calls] (const juce::StringArray&, int waitMs)
    {
        // The waiting time tells the two calls apart: the file manager is asked with one, the
        // folder is opened with 0. The sleep also keeps the thread alive long enough to be counted
        // as running right after the click.
        if (waitMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (200)); // a file manager slow to answer
        ++calls;
        return false;
    };
    card.mouseDown (test::leftClickAt (card, card.showInFolderButtonBounds ().getCentre ().toFloat ()));
    EXPECT_EQ (modulethreads::running (), 1);
    // No messages are pumped between the click and the checks, so both programs must have been
    // started by the joined thread itself. A fallback posted to the message thread would leave the
    // count at 1.
    modulethreads::endAll ();
    EXPECT_EQ (calls.load (), 2) << "the file manager asked, then the folder opened";
    EXPECT_EQ (modulethreads::running (), 0);
}

// Both requests go through the same editor: the second must leave the first render and its modal
// alone, and cancelling must then end without a file and without a card.
TEST (AudioExport, ASecondRequestWhileOneRunsIsRefusedAndCancelWritesNothing)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setInstrumentMode (InstrumentMode::synth);
    std::vector<NoteData> notes;
    // 64 notes of 4 beats make 256 beats, 128 s at 120 BPM. That is long enough for the render
    // still to be running when the second request and the cancel arrive. The pitches go round from
    // 48 to 71.
    for (int i = 0; i < 64; ++i)
        notes.push_back (test::noteOf (48 + i % 24, i * 4.0, 4.0));
    processor.getParts ().getMainSequence ().setNotes (notes);
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    editor.getPianoRoll ().exportOverlay.audioOptions.range = 0;
    editor.exportAudio ();
    ASSERT_TRUE (editor.isRenderRunning ());
    editor.exportAudio ();
    EXPECT_EQ (editor.getPianoRoll ().notices.title (), "A render is already running");
    editor.getAudioExportState ().renderProgressModal->finish (false); // Cancel
    ASSERT_TRUE (waitForRender (editor));
    test::pumpMessages (50);
    EXPECT_EQ (editor.getPianoRoll ().notices.title (), "Export cancelled");
    EXPECT_EQ (editor.getPianoRoll ().notices.detail (), "Nothing was written.");
    // The state's output path must lead to nothing on disk, so a half-written file would be caught
    // too.
    EXPECT_FALSE (editor.getAudioExportState ().lastOutput.exists ());
    EXPECT_EQ (editor.getAudioExportState ().renderResultModal, nullptr);
}

// A render that ends as its window closes leaves no file behind: its card, the only way to keep
// it, never shows.
TEST (AudioExport, ARenderFinishedAsTheWindowClosesLeavesNoFile)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setInstrumentMode (InstrumentMode::synth);
    processor.getParts ().getMainSequence ().setNotes ({test::noteOf (60, 0.0, 1.0)});
    // On the heap, so that the test can destroy the editor at a chosen moment while the processor
    // lives on.
    auto editor = std::make_unique<QuirkstaveAudioProcessorEditor> (processor);
    editor->setSize (1200, 800);
    editor->getPianoRoll ().exportOverlay.audioOptions.range = 0;
    editor->exportAudio ();
    ASSERT_TRUE (editor->isRenderRunning ());
    auto& state = editor->getAudioExportState ();
    // Sleeps instead of pumping, on purpose: the render can reach its end, but its result cannot
    // be handled while this thread is blocked. Pumping would show the card and miss the case. The
    // limit is 2000 rounds of 5 ms, or 10 s.
    for (int i = 0; i < 2000 && state.renderProgress.load () < 1.0f; ++i)
        juce::Thread::sleep (5);
    ASSERT_GE (state.renderProgress.load (), 1.0f) << "the render ran to its end";
    // Copied now, because the state belongs to the editor and the reference is dead after the
    // reset.
    const auto file = state.lastOutput;
    editor.reset (); // before the result reaches the message thread
    // Gives a result still on its way the chance to arrive with the editor gone. It must neither
    // touch the editor nor bring the file back.
    test::pumpMessages (50);
    EXPECT_FALSE (file.exists ());
    EXPECT_FALSE (processor.getParts ().getObservation ().audioMuted.load ());
}

// The kit renders with the sketch's bend ranges even when no live block has passed them on yet
// (no audio device runs, or the range changed while nothing played).
TEST (AudioExport, TheKitRendersWithTheSketchsBendRange)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setInstrumentMode (InstrumentMode::kit);
    processor.getParts ().getMainSequence ().setNotes ({test::noteOf (36, 0.0, 1.0)});
    const double live = processor.getParts ().getBuiltInKit ().getPitchBendRange ();
    // Picks a range that surely differs from the live one: 48 gives 24, and 2 gives 48. Otherwise
    // the comparison at the end could hold without the render having passed anything on. No block
    // is processed in between, so only the render can have carried it over.
    processor.getParts ().getSketchSettings ().mpePitchBendRange = live > 30.0 ? 24 : 48;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    editor.getPianoRoll ().exportOverlay.audioOptions.range = 0;
    editor.exportAudio ();
    ASSERT_TRUE (waitForRender (editor));
    test::pumpMessages (50);
    EXPECT_EQ (processor.getParts ().getBuiltInKit ().getPitchBendRange (),
               (double) processor.getParts ().getSketchSettings ().mpePitchBendRange.load ());
    editor.getAudioExportState ().lastOutput.deleteFile ();
    // A kit without sounds renders silence, which its own alert tells: close it for later tests.
    while (auto* modal = juce::ModalComponentManager::getInstance ()->getModalComponent (0))
        modal->exitModalState (0);
    test::pumpMessages (20);
}

// Sounds a note by hand, then exports a sketch that opens with silence. Anything left of the live
// voice would be heard in that silence, while the sketch's own note proves that the font does play
// in the render.
TEST (AudioExport, ANoteTheFontStillHoldsLiveDoesNotRingIntoTheRender)
{
    const auto font = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("quirkstave-export-" + juce::Uuid ().toString () + ".sf2");
    // The sound font is generated here, so the test needs no file from outside. The random part of
    // the name keeps runs at the same time apart.
    test::SoundFontFixture::single (test::SoundFontFixture::sine (100, 40, 44000, 69)).write (font);
    QuirkstaveAudioProcessor processor;
    processor.setInstrumentMode (InstrumentMode::soundFont);
    processor.prepareToPlay (48000.0, 512);
    juce::String error;
    ASSERT_TRUE (processor.getParts ().getSoundFontPlayer ().loadFont (font, error)) << error;
    // The sketch's only note starts at 4 s (beat 8 at 120 BPM); the first seconds hold nothing.
    processor.getParts ().getMainSequence ().setNotes ({test::noteOf (69, 8.0, 1.0)});
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);

    // A key held live: the player sounds it when the render begins.
    auto& player = processor.getParts ().getSoundFontPlayer ();
    juce::AudioBuffer<float> live (2, 512);
    juce::MidiBuffer on;
    // The same key as the sketch's note, so a voice left over could pass for the right one by
    // pitch. The time at which it sounds is what tells them apart.
    on.addEvent (juce::MidiMessage::noteOn (2, 69, (juce::uint8) 110), 0);
    player.renderBlock (live, on);
    // With the block above that makes 9 blocks of 512, 4608 samples or 96 ms at 48 kHz. The later
    // blocks carry no events, so the note is still held when the export begins.
    for (int i = 0; i < 8; ++i)
        player.renderBlock (live, {});
    ASSERT_GT (live.getMagnitude (0, 0, 512), 0.01f) << "the live note sounds";

    auto& options = editor.getPianoRoll ().exportOverlay.audioOptions;
    options.format = 0;
    options.range = 0;
    editor.getPianoRoll ().onExportAudio ();
    ASSERT_TRUE (waitForRender (editor));
    test::pumpMessages (50);
    const auto file = editor.getAudioExportState ().lastOutput;
    ASSERT_TRUE (file.existsAsFile ());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    // Two windows of the file: the first 3 s, where the sketch is silent, and the second from 4 s
    // to 5 s, which starts at sample 192000 with the note. The second between them is not read.
    juce::AudioBuffer<float> head (2, 3 * 48000), note (2, 48000);
    reader->read (&head, 0, head.getNumSamples (), 0, true, true);
    reader->read (&note, 0, note.getNumSamples (), 4 * 48000, true, true);
    // 1e-4 is -80 dB, practically silence, while the note has to reach at least -40 dB.
    EXPECT_LT (head.getMagnitude (0, head.getNumSamples ()), 1e-4f) << "the held note was not in the sketch";
    EXPECT_GT (note.getMagnitude (0, note.getNumSamples ()), 0.01f) << "the sketch's note is";
    // The reader holds the file open, so it goes first and the delete does not depend on the
    // platform allowing it.
    reader.reset ();
    file.deleteFile ();
    font.deleteFile ();
}

// Plain functions, checked without an editor or a render.
TEST (AudioExport, DescriptionsAndSaveNames)
{
    // The last flag is false for a dry render and the one before it is true for a normalized one.
    // The rate keeps a decimal only where it has one: 44100 reads 44.1kHz, 96000 reads 96kHz.
    EXPECT_EQ (renderDescription (32, 44100.0, false, false, true), "32-bit float 44.1kHz WAV");
    EXPECT_EQ (renderDescription (16, 96000.0, false, true, false), "16-bit 96kHz WAV, normalized, dry (no FX)");
    const juce::File folder ("/tmp/x");
    // Three cases of a typed name: no extension gets the render's, a different one is replaced,
    // and the right one in other letters stays as typed. The file is copied and not converted, so
    // its name must not claim another format.
    EXPECT_EQ (withRenderedExtension (folder.getChildFile ("song"), "flac").getFileName (), "song.flac");
    EXPECT_EQ (withRenderedExtension (folder.getChildFile ("song.mp3"), "wav").getFileName (), "song.wav");
    EXPECT_EQ (withRenderedExtension (folder.getChildFile ("song.WAV"), "wav").getFileName (), "song.WAV");
}

// SAVE AS...'s answer: the render under the chosen name with its own extension, and where it went.
TEST (AudioExport, SaveAsCopiesTheRenderUnderTheChosenNameAndSaysWhere)
{
    QuirkstaveAudioProcessor processor;
    auto editor = std::make_unique<QuirkstaveAudioProcessorEditor> (processor);
    auto& roll = editor->getPianoRoll ();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quirkstave-save-as-" + juce::String (juce::Random ().nextInt64 ()));
    const auto out = folder.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory ());
    const auto rendered = folder.getChildFile ("Quirkstave_render_1.flac");
    // Text is enough for a render here, since the copy does not look at the contents, and text is
    // easy to compare.
    ASSERT_TRUE (rendered.replaceWithText ("the render"));

    copyRenderedAudio (rendered, "flac", editor.get (), out.getChildFile ("take"));
    EXPECT_EQ (out.getChildFile ("take.flac").loadFileAsString (), "the render");
    EXPECT_EQ (roll.notices.title (), "Saved take.flac");
    EXPECT_EQ (roll.notices.detail (), out.getFullPathName ());
    EXPECT_EQ (AppSettings::instance ().lastBrowseDirectory, out) << "the next chooser starts there";

    // Puts a known title up first. Without it the notice of the copy before would still show, and
    // silence could not be told from a repeated message.
    roll.showNotice ("before", {}, 0.0f);
    // An empty File is what a cancelled chooser answers with.
    copyRenderedAudio (rendered, "flac", editor.get (), {});
    EXPECT_EQ (roll.notices.title (), "before") << "a cancelled chooser does nothing";

    // A path below a plain file cannot be created by any user, so the copy fails reliably, without
    // changing permissions or filling a disk.
    const auto blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));
    copyRenderedAudio (rendered, "flac", editor.get (), blocker.getChildFile ("take.flac"));
    EXPECT_EQ (roll.notices.title (), "Could not save the audio");
    EXPECT_EQ (roll.notices.detail (), "Check the folder's permissions and free space");

    // The window closed while the chooser was open: the copy is still made, nothing is said.
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> gone (editor.get ());
    // The SafePointer turns null here, as it would if the window were closed under an open
    // chooser. The name is already in capitals with the right extension, so it has to be kept as
    // it is.
    editor.reset ();
    copyRenderedAudio (rendered, "flac", gone, out.getChildFile ("later.FLAC"));
    EXPECT_TRUE (out.getChildFile ("later.FLAC").existsAsFile ());
    folder.deleteRecursively ();
}

// The same render with another ending: no card appears, and the file becomes a layer that the
// processor owns and makes the active one.
TEST (AudioExport, ARenderForScanBecomesALayerOfItsOwnThatTheProcessorPlays)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setInstrumentMode (InstrumentMode::synth);
    processor.getParts ().getMainSequence ().setNotes ({test::noteOf (69, 0.0, 2.0)});
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    // Range 0 renders the whole track and add mode 0 makes a new layer. Both are fields of the
    // editor's state, not of the export overlay.
    editor.getAudioExportState ().scanRenderRange = 0;
    editor.getAudioExportState ().scanAddMode = 0;
    editor.startAudioExportRender (true);
    EXPECT_EQ (editor.getAudioExportState ().renderProgressModal->getTitle (), "Rendering for Scan");
    ASSERT_TRUE (waitForRender (editor));
    test::pumpMessages (50);
    auto& roll = editor.getPianoRoll ();
    ASSERT_EQ (processor.getParts ().getAudioLayers ().getLayers ().size (), 1u);
    const auto& entry = *processor.getParts ().getAudioLayers ().getLayers ().back ();
    EXPECT_EQ (entry.sourceKind, 1);
    EXPECT_TRUE (entry.ownsFile);
    EXPECT_TRUE (entry.displayName.startsWith ("Synth ")) << entry.displayName;
    EXPECT_TRUE (juce::File (entry.filePath).getFileName ().startsWith ("scan-render-"));
    EXPECT_EQ (soxi ("-b", juce::File (entry.filePath)), "32") << "32-bit float WAV";
    EXPECT_EQ (roll.notices.title (), "Render added to Scan");
    EXPECT_EQ (roll.notices.detail (), "Analyzing " + entry.displayName + "...");
    EXPECT_EQ (processor.getParts ().getAudioLayers ().activeLayerId (), entry.id);
    // A copy of the path, because clearing the scan destroys the layer and with it the entry this
    // reference points to.
    const juce::File rendered (entry.filePath);
    roll.scans.clearActiveScan ();
    EXPECT_FALSE (rendered.exists ()) << "the render goes with its layer";
}

// Starts an audition of one pitch over a sketch that has another, renders, and then presses Play.
// The note-ons that come out tell which of the two the processor plays.
TEST (AudioExport, AnAuditionCutShortByARenderLeavesPlayToThePattern)
{
    QuirkstaveAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    processor.setInstrumentMode (InstrumentMode::synth);
    processor.getParts ().getMainSequence ().setNotes ({test::noteOf (60, 0.0, 1.0)});
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    // The audition lasts 4 beats, 2 s at 120 BPM, so it has not simply run out by the time of the
    // export.
    ASSERT_TRUE (processor.startPreview ({test::noteOf (72, 0.0, 4.0)}, 0.0, 4.0, 1, 0));
    editor.getPianoRoll ().exportOverlay.audioOptions.range = 0;
    editor.exportAudio ();
    ASSERT_TRUE (waitForRender (editor));
    test::pumpMessages (50);
    EXPECT_FALSE (processor.getTransportAndPreview ().isPreviewActive ()) << "the render ended the audition";

    // Play: the pattern's note sounds, not the audition's.
    editor.togglePlayback ();
    ASSERT_TRUE (processor.getTransportAndPreview ().isPlaying ());
    juce::AudioBuffer<float> audio (2, 512);
    std::set<int> started;
    // 40 blocks of 512 are 20480 samples, about 0.43 s, and a beat is 0.5 s. The sketch's note
    // must have started within that time, and an audition still alive would have shown itself as
    // well.
    for (int block = 0; block < 40; ++block) // under the note's beat at 120 BPM
    {
        juce::MidiBuffer midi;
        audio.clear ();
        processor.processBlock (audio, midi);
        // Reads what processBlock left in the MIDI buffer, so the test sees the notes played
        // without having to analyse sound.
        for (const auto m : midi)
            if (m.getMessage ().isNoteOn ())
                started.insert (m.getMessage ().getNoteNumber ());
    }
    EXPECT_EQ (started.count (72), 0u);
    EXPECT_EQ (started.count (60), 1u);
    editor.togglePlayback ();
    if (auto* card = editor.getAudioExportState ().renderResultModal.get ())
        card->onResult (false);
}

// Opens the card twice in one editor, first over a sketch with a usable loop and then without one,
// and checks which choices are offered and which stored choices are corrected on opening.
TEST (AudioExport, TheScanAudioCardOffersWhatCanBeDone)
{
    QuirkstaveAudioProcessor processor;
    processor.setInstrumentMode (InstrumentMode::hostedPlugin); // nothing loaded: nothing renders
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    // Both stored choices are 1 to begin with. The range may stay, because there is a loop, but
    // the add mode has to fall back to 0, because without layers there is nothing to replace.
    editor.getAudioExportState ().scanRenderRange = 1;
    editor.getAudioExportState ().scanAddMode = 1;
    editor.loop.markerGhosted = false; // a fresh sketch's loop is off
    // Another tab than the roll, so that the switch made by the dialog can be seen.
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    // A result card of the last export still showing: the entry opens over it and leaves it.
    auto& result = editor.getAudioExportState ().renderResultModal;
    result =
        std::make_unique<HouseModal> ("Audio rendered", std::make_unique<juce::Component> (), juce::String (), "Close");
    editor.addAndMakeVisible (*result);
    result->setBounds (editor.getLocalBounds ());
    showScanAudioDialog (editor);
    EXPECT_EQ (editor.getActiveTab (), QuirkstaveAudioProcessorEditor::pianoRoll) << "the scan lands on the roll";
    // A reference to the editor's slot, not to the modal in it, so the later checks see the slot
    // emptied and filled again.
    auto& slot = editor.getAudioExportState ().scanEntryModal;
    ASSERT_NE (slot, nullptr);
    ASSERT_NE (result, nullptr) << "the result card stays";
    // Among siblings in JUCE, the child with the higher index is drawn in front.
    EXPECT_GT (editor.getIndexOfChildComponent (slot.get ()), editor.getIndexOfChildComponent (result.get ()))
        << "the entry is in front";
    EXPECT_EQ (slot->getTitle (), "Scan Audio");
    auto* card = dynamic_cast<ScanEntryComp*> (slot->getContent ());
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (card->loop.isEnabled ()) << "the loop of an empty sketch is four bars long";
    EXPECT_TRUE (card->loop.getToggleState ());
    EXPECT_EQ (editor.getAudioExportState ().scanRenderRange, 1);
    EXPECT_FALSE (card->render.isEnabled ());
    EXPECT_TRUE (card->load.isEnabled ());
    EXPECT_FALSE (card->replace.isEnabled ()) << "no layers";
    EXPECT_EQ (editor.getAudioExportState ().scanAddMode, 0);
    EXPECT_TRUE (card->newLayer.getToggleState ());
    juce::Image shot (juce::Image::ARGB, card->getWidth (), card->getHeight (), true);
    {
        juce::Graphics g (shot);
        card->paintEntireComponent (g, true);
    }
    test::writePng (shot, "scan-audio-card");

    juce::File dropped;
    card->onFileDropped = [&] (const juce::File& f) { dropped = f; };
    // The text file is passed over and the first audio file taken, whatever the case of its
    // extension. The two numbers are the drop position inside the card.
    card->filesDropped ({"/tmp/notes.txt", "/tmp/TAKE.WAV"}, 10, 200);
    EXPECT_EQ (dropped.getFileName (), "TAKE.WAV");
    dropped = juce::File ();
    card->filesDropped ({"/tmp/notes.txt"}, 10, 200);
    EXPECT_EQ (dropped, juce::File ()) << "nothing it takes";
    for (const auto* name : {"a.wav", "b.MP3", "c.ogg", "d.flac", "e.aiff", "f.AIF"})
        EXPECT_TRUE (ScanEntryComp::isScanAudioFile (name)) << name;
    // A name that merely reads "wav" has no extension, and in the last one ".wav" belongs to a
    // folder, so looking for the text anywhere in the path would be wrong.
    for (const auto* name : {"a.txt", "wav", "C:\\take.wav\\notes"})
        EXPECT_FALSE (ScanEntryComp::isScanAudioFile (name)) << name;

    slot->finish (false);
    // The slot is checked only after messages have been pumped, as the modal may not be destroyed
    // inside its own finish call.
    test::pumpMessages (20);
    EXPECT_EQ (slot, nullptr);
    ASSERT_NE (result, nullptr) << "closing the entry leaves the result card";
    EXPECT_EQ (result->getParentComponent (), &editor);
    result.reset ();

    // A timeline without an end has no loop to render: Whole track it is.
    editor.loop.markerGhosted = true;
    showScanAudioDialog (editor);
    ASSERT_NE (slot, nullptr);
    // The first card went with its modal, so the pointer has to be fetched again before it is
    // used.
    card = dynamic_cast<ScanEntryComp*> (slot->getContent ());
    ASSERT_NE (card, nullptr);
    EXPECT_FALSE (card->loop.isEnabled ());
    EXPECT_TRUE (card->whole.getToggleState ());
    EXPECT_EQ (editor.getAudioExportState ().scanRenderRange, 0);
    slot->finish (false);
    test::pumpMessages (20);
}

// The card's add mode is its editor's: a second window of the program keeps its own.
TEST (AudioExport, EachEditorKeepsItsOwnScanAddMode)
{
    QuirkstaveAudioProcessor first, second;
    // Each processor gets a layer first, because Replace is disabled without one. The file need
    // not exist, as nothing here reads it.
    for (auto* p : {&first, &second})
        p->getParts ().getAudioLayers ().addLayer ("/tmp/none.wav", "Take", 0, false);
    QuirkstaveAudioProcessorEditor a (first), b (second);
    a.setSize (1200, 800);
    b.setSize (1200, 800);
    // Opens the card of one editor and returns null when there is none, which the ASSERTs after
    // each call turn into a clear failure.
    const auto cardOf = [] (QuirkstaveAudioProcessorEditor& e)
    {
        showScanAudioDialog (e);
        auto& slot = e.getAudioExportState ().scanEntryModal;
        return slot != nullptr ? dynamic_cast<ScanEntryComp*> (slot->getContent ()) : nullptr;
    };
    auto* card = cardOf (a);
    ASSERT_NE (card, nullptr);
    ASSERT_TRUE (card->replace.isEnabled ());
    // triggerClick posts the click rather than running it, so the messages have to be pumped
    // before the toggle state can be read.
    card->replace.triggerClick ();
    test::pumpMessages (20);
    EXPECT_TRUE (card->replace.getToggleState ());
    a.getAudioExportState ().scanEntryModal->finish (false);
    test::pumpMessages (20);

    card = cardOf (b);
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (card->newLayer.getToggleState ()) << "the other window's card starts on New layer";
    EXPECT_FALSE (card->replace.getToggleState ());
    b.getAudioExportState ().scanEntryModal->finish (false);
    test::pumpMessages (20);

    // A newly opened card, whose buttons can only have been set from what the editor's state
    // remembered.
    card = cardOf (a);
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (card->replace.getToggleState ()) << "the first window remembers its choice";
    EXPECT_EQ (a.getAudioExportState ().scanAddMode, 1);
    a.getAudioExportState ().scanEntryModal->finish (false);
    test::pumpMessages (20);
}

// Makes the start itself fail, after the export has already taken over the output. Everything
// taken has to be given back at once, because no render will follow whose end could do it.
TEST (AudioExport, ARenderThreadThatCannotStartGivesTheOutputBack)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setInstrumentMode (InstrumentMode::synth);
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    // renderStarter gives a reference to a replaceable function that the whole program shares. The
    // old one goes back straight after the single call, before any check, so a failing ASSERT
    // cannot leave the broken one in place.
    const auto saved = renderStarter ();
    renderStarter () = [] (JobQueue&, std::function<void ()>) { return false; };
    editor.exportAudio ();
    renderStarter () = saved;
    EXPECT_FALSE (editor.isRenderRunning ());
    EXPECT_FALSE (processor.getParts ().getObservation ().audioMuted.load ()) << "the output is on again";
    EXPECT_FALSE (processor.renderHoldOff.load ());
    EXPECT_EQ (editor.getAudioExportState ().renderProgressModal, nullptr);
    test::pumpMessages (20);
    // The failure is told in an alert of its own, which outlives the editor: close it, or it stays
    // modal over every later test of this program.
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance ()->getModalComponent (0));
    ASSERT_NE (alert, nullptr) << "the failure is told";
    EXPECT_EQ (alert->getName (), "Export Audio");
    alert->exitModalState (0);
    test::pumpMessages (20);
    // Shows that no second alert is waiting behind the first, which would block the tests after
    // this one.
    EXPECT_EQ (juce::ModalComponentManager::getInstance ()->getNumModalComponents (), 0);
    // The next render starts as usual.
    editor.exportAudio ();
    // Proves that the failed attempt did not leave the editor believing that a render still runs.
    // The render is then cancelled, as its sound does not matter here.
    EXPECT_TRUE (editor.isRenderRunning ());
    editor.getAudioExportState ().renderProgressModal->finish (false);
    ASSERT_TRUE (waitForRender (editor));
    test::pumpMessages (20);
}

// Sets the host's loading flag by hand and asks for a render twice, once with the flag up and once
// with it down. The first request has to be turned down before it mutes anything.
TEST (AudioExport, ARenderWaitsForAHostedSynthStillLoading)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setInstrumentMode (InstrumentMode::synth);
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    editor.getPianoRoll ().exportOverlay.audioOptions.range = 0;
    processor.getParts ().getSynthHost ().loading = true; // a sketch's plug-in on its way back
    editor.startAudioExportRender (false);
    EXPECT_FALSE (editor.isRenderRunning ());
    EXPECT_EQ (editor.getAudioExportState ().renderProgressModal, nullptr);
    EXPECT_FALSE (processor.getParts ().getObservation ().audioMuted.load ()) << "nothing was touched";
    test::pumpMessages (20);
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance ()->getModalComponent (0));
    ASSERT_NE (alert, nullptr) << "the wait is asked for";
    EXPECT_EQ (alert->getName (), "Export Audio");
    alert->exitModalState (0);
    test::pumpMessages (20);
    processor.getParts ().getSynthHost ().loading = false;
    editor.startAudioExportRender (false);
    EXPECT_TRUE (editor.isRenderRunning ()) << "once it has loaded the render starts";
    editor.getAudioExportState ().renderProgressModal->finish (false);
    ASSERT_TRUE (waitForRender (editor));
    test::pumpMessages (20);
}

// Drops a real sound file on the card and follows it into the piano roll's scan dialog, then
// checks the callbacks that the editor hooked up between the dialog and the processor.
TEST (AudioExport, AFileDroppedOnTheScanAudioCardOpensTheRollsDialog)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 800);
    // createTempFile only chooses a free name and creates nothing, so a folder can be made there.
    const auto folder = juce::File::createTempFile ("scan-card");
    folder.createDirectory ();
    // The tempo is in the file's name because that is where the dialog finds it: "96 BPM" becomes
    // 96 in the tempo field below.
    const auto wav = folder.getChildFile ("Drums 96 BPM.wav");
    juce::ChildProcess sox;
    // The sox tool writes a real WAV: one second of a 440 Hz sine, mono at 8 kHz, small and quick
    // to read.
    ASSERT_TRUE (sox.start (
        juce::StringArray{"sox", "-n", "-r", "8000", "-c", "1", wav.getFullPathName (), "synth", "1", "sine", "440"}));
    sox.waitForProcessToFinish (30000);
    ASSERT_TRUE (wav.existsAsFile ());

    showScanAudioDialog (editor);
    auto& slot = editor.getAudioExportState ().scanEntryModal;
    ASSERT_NE (slot, nullptr);
    auto* card = dynamic_cast<ScanEntryComp*> (slot->getContent ());
    ASSERT_NE (card, nullptr);
    card->filesDropped ({wav.getFullPathName ()}, 10, 200);
    test::pumpMessages (20);
    auto& roll = editor.getPianoRoll ();
    EXPECT_EQ (slot, nullptr) << "the card gives way to the dialog";
    EXPECT_TRUE (roll.scans.dialogOpen);
    EXPECT_EQ (roll.scans.dialogPath, wav.getFullPathName ());
    ASSERT_NE (roll.scans.bpmField, nullptr);
    EXPECT_EQ (roll.scans.bpmField->getText (), "96");
    EXPECT_EQ (roll.scans.currentLayer (), nullptr) << "nothing is added before Scan";

    // The editor gives the dialog the transport tempo and the panel the monitor switch.
    ASSERT_TRUE (roll.scans.setTransportTempo != nullptr);
    roll.scans.setTransportTempo (96.0);
    EXPECT_DOUBLE_EQ (processor.getParts ().getSketchSettings ().tempoBpm.load (), 96.0);
    EXPECT_TRUE (scanPanelState (roll.scans).setLayerAudioOnly != nullptr);
    // Closes the dialog without scanning, while the editor and the roll it refers to still exist.
    finishScanAudioDialog (roll.pointerContext, roll.scans, false);
    test::pumpMessages (20);
    folder.deleteRecursively ();
}

// The monitor's AUDIO is the processor's "layer audio alone": an editor made again while the
// layer still plays alone shows AUDIO, not BOTH.
TEST (AudioExport, ANewEditorShowsTheMonitorChoiceTheProcessorStillPlays)
{
    QuirkstaveAudioProcessor processor;
    const auto folder = juce::File::createTempFile ("scan-monitor");
    folder.createDirectory ();
    const auto file = folder.getChildFile ("layer.wav");
    file.replaceWithText ("RIFF"); // the panel needs no decoded audio
    // The panel's tab is a setting of the whole program. It is kept here and put back at the end,
    // so this test does not decide what later ones find.
    const int tabBefore = AppSettings::instance ().scanPanelTab;
    // How brightly a monitor button is filled: the chosen one carries the accent.
    const auto lit = [] (PianoRollEditor& roll, int button)
    {
        // The snapshot comes before the rectangle is read, because painting the roll is what fills
        // in the places of the panel's buttons.
        const auto image = roll.createComponentSnapshot (roll.getLocalBounds (), true, 1.0f);
        const auto r = scanPanelState (roll.scans).hits.monitor[(size_t) button];
        // Three pixels in from the left edge at half height, where the button's fill shows rather
        // than its label.
        return image.getPixelAt ((int) r.getX () + 3, (int) r.getCentreY ()).getPerceivedBrightness ();
    };
    {
        // The block ends this editor's life before the second one is made. The processor is
        // outside it and carries the choice over.
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200, 800);
        auto& roll = editor.getPianoRoll ();
        // The layer is added straight through the roll, since the way through the dialog does not
        // matter here.
        ASSERT_TRUE (roll.scans.addScanLayer (file.getFullPathName (), 120.0, 0.0, {}, 0, false, false, 0.0, 0, 4));
        roll.createComponentSnapshot (roll.getLocalBounds ());
        const auto audio = scanPanelState (roll.scans).hits.monitor[0];
        ASSERT_FALSE (audio.isEmpty ());
        // Press and release at the same point and marked as not dragged, so the roll sees a plain
        // click on the button.
        const juce::MouseEvent e (juce::Desktop::getInstance ().getMainMouseSource (), audio.getCentre (),
                                  juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll,
                                  juce::Time::getCurrentTime (), audio.getCentre (), juce::Time::getCurrentTime (), 1,
                                  false);
        roll.mouseDown (e);
        roll.mouseUp (e);
        // Compares two buttons with each other instead of with a fixed brightness, so the check
        // does not depend on the exact colours of the skin.
        ASSERT_GT (lit (roll, 0), lit (roll, 2)) << "AUDIO chosen";
    }
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200, 800);
        auto& roll = editor.getPianoRoll ();
        // Without a layer there would be no monitor to show, and the check below would say nothing
        // about the choice.
        ASSERT_FALSE (processor.getParts ().getAudioLayers ().getLayers ().empty ()) << "the layer outlives the editor";
        roll.createComponentSnapshot (roll.getLocalBounds ());
        EXPECT_GT (lit (roll, 0), lit (roll, 2)) << "the layer still plays alone: AUDIO shows";
        // Removes the layer from the processor while an editor is still there to do it.
        roll.scans.clearActiveScan ();
    }
    AppSettings::instance ().scanPanelTab = tabBefore;
    folder.deleteRecursively ();
}
