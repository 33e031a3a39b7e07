/*
 * Tests the send's editor against a real processor and real voice buses. Most tests call
 * timerCallback by hand, so a tick happens exactly where the test wants one and the status line
 * can be checked step by step. Other VoiceBus objects in the same process play the listening
 * instrument or a competing sender. The meter is checked by reading pixels from a snapshot, and
 * the last test drives a visible window with the X pointer and keyboard.
 */
#include "audiosend/VoiceSendEditor.h"
#include "audiosend/VoiceSendProcessor.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Owns a prepared processor and its editor. The editor refers to the processor and has to go
// first, which the destructor does explicitly and the member order would do as well. Some tests
// replace the editor to see how a fresh one starts.
struct EditorRig
{
    EditorRig ()
    {
        processor = std::make_unique<VoiceSendProcessor> ();
        // The rate given here is the one the status line later shows as 48000 Hz.
        processor->prepareToPlay (48000.0, 512);
        editor.reset (static_cast<VoiceSendEditor*> (processor->createEditor ()));
    }
    ~EditorRig () { editor.reset (); }

    // Paints the editor at scale 1, so that a pixel in the image has the same coordinates as in
    // the component, and also stores the picture as a PNG in the build directory.
    juce::Image snapshot (const char* name)
    {
        auto image = editor->createComponentSnapshot (editor->getLocalBounds (), true, 1.0f);
        const auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("snapshots/audiosend").getChildFile (name);
        file.getParentDirectory ().createDirectory ();
        // FileOutputStream appends to an existing file, so a picture from an earlier run has to be
        // removed first.
        file.deleteFile ();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat ().writeImageToStream (image, out);
        return image;
    }

    // Sends 64 samples of one constant value on both channels through processBlock, as a host
    // would.
    void sendBlock (float value)
    {
        juce::AudioBuffer<float> audio (2, 64);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (audio.getWritePointer (c), value, 64);
        juce::MidiBuffer midi;
        processor->processBlock (audio, midi);
    }

    std::unique_ptr<VoiceSendProcessor> processor;
    std::unique_ptr<VoiceSendEditor> editor;
};
} // namespace

TEST (VoiceSendEditor, LaysOutItsControlsAtThreeHundredTwentyByTwoHundred)
{
    EditorRig rig;
    auto& e = *rig.editor;
    EXPECT_EQ (e.getWidth (), 320);
    EXPECT_EQ (e.getHeight (), 200);
    EXPECT_EQ (e.getBusSelector ().getBounds (), juce::Rectangle<int> (20, 50, 104, 24));
    EXPECT_EQ (e.getSendButton ().getBounds (), juce::Rectangle<int> (132, 50, 84, 24));
    EXPECT_EQ (e.getTrimKnob ().getBounds (), juce::Rectangle<int> (20, 86, 52, 50));
    EXPECT_EQ (e.getMeterBounds (), juce::Rectangle<float> (84, 105, 158, 12));
    EXPECT_EQ (e.getReadoutBounds (), juce::Rectangle<int> (248, 86, 52, 50));
    EXPECT_EQ (e.getBusSelector ().getNumItems (), 8);
    EXPECT_EQ (e.getBusSelector ().getItemText (7), "Bus H");
    // Item ids are the bus index plus 1, because a ComboBox keeps id 0 for no selection: id 1 is
    // bus A, index 0.
    EXPECT_EQ (e.getBusSelector ().getSelectedId (), 1);
    EXPECT_EQ (e.getSendButton ().getButtonText (), "SENDING");
    EXPECT_TRUE (e.getSendButton ().getToggleState ());
    EXPECT_EQ (e.getTrimKnob ().getMinimum (), -12.0);
    EXPECT_EQ (e.getTrimKnob ().getMaximum (), 24.0);
    // This text stands only until the first tick.
    EXPECT_EQ (e.getStatusText (), "Starting...");
}

TEST (VoiceSendEditor, ControlsWriteStraightIntoTheProcessor)
{
    EditorRig rig;
    auto& e = *rig.editor;
    e.getBusSelector ().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (rig.processor->getBusIndex (), 3);
    // triggerClick posts a message and returns before the click is handled, so the message loop
    // has to run before the flag is read.
    e.getSendButton ().triggerClick ();
    test::pumpMessages (50);
    EXPECT_FALSE (rig.processor->enabled.load ());
    e.getTrimKnob ().setValue (6.5, juce::sendNotificationSync);
    EXPECT_EQ (rig.processor->gainDb.load (), 6.5f);
    // No item selected: bus A.
    e.getBusSelector ().setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (rig.processor->getBusIndex (), 0);
}

// Walks one editor through its states in sequence. Each step relies on the tick counts left by the
// one before, so an extra tick or block in the middle shifts what follows.
TEST (VoiceSendEditor, TheStatusLineTellsWhoListens)
{
    EditorRig rig;
    auto& e = *rig.editor;
    // No reader has touched the bus: nobody listens, from the first tick on (sending or not).
    e.timerCallback ();
    EXPECT_EQ (e.getStatusText (), "No Quirkstave on bus A");
    EXPECT_EQ (e.getStatusColour (), juce::Colour (0xffeab308));
    rig.sendBlock (0.1f);
    e.timerCallback ();
    EXPECT_EQ (e.getStatusText (), "No Quirkstave on bus A");

    // A reader reads: connected again until three ticks pass without a read.
    VoiceBus reader;
    ASSERT_TRUE (reader.open (0));
    std::vector<float> sink (64);
    // The read itself is what marks the bus as listened to; opening it is not enough.
    reader.read (sink.data (), 64);
    e.timerCallback ();
    EXPECT_EQ (e.getStatusText (), "Connected  -  48000 Hz");
    EXPECT_EQ (e.getStatusColour (), juce::Colour (0xff22c55e));
    // The tick above saw the read. These two see none and the status holds; the third one without
    // a read, below, drops it.
    e.timerCallback ();
    e.timerCallback ();
    EXPECT_EQ (e.getStatusText (), "Connected  -  48000 Hz");
    e.timerCallback ();
    EXPECT_EQ (e.getStatusText (), "No Quirkstave on bus A");

    // A second sender on the bus: the conflict shows on the tick that sees it.
    VoiceBus other;
    ASSERT_TRUE (other.open (0));
    // The other sender writes between two blocks of the rig's processor, and the tick after the
    // second block reports the conflict.
    other.write (sink.data (), 64, 44100.0);
    rig.sendBlock (0.1f);
    e.timerCallback ();
    EXPECT_EQ (e.getStatusText (), "Another Quirkstave Audio Send is sending on bus A - pick different buses");
    EXPECT_EQ (e.getStatusColour (), juce::Colour (0xffef4444));
    // No further write from the other sender came in, so the conflict lasts for this one tick only
    // and the listener status returns.
    e.timerCallback ();
    EXPECT_EQ (e.getStatusText (), "No Quirkstave on bus A");

    // Paused wins over a conflict, and the conflict does not show later.
    other.write (sink.data (), 64, 44100.0);
    rig.sendBlock (0.1f);
    // The conflict is pending when sending is switched off. The paused tick uses it up, so nothing
    // of it is left once sending resumes.
    rig.processor->enabled = false;
    e.timerCallback ();
    EXPECT_EQ (e.getStatusText (), "Send paused");
    rig.processor->enabled = true;
    e.timerCallback ();
    EXPECT_EQ (e.getStatusText (), "No Quirkstave on bus A");
}

TEST (VoiceSendEditor, AForeignBusShowsTheMismatchUntilItIsTakenOver)
{
    // Another party holds the bus and has written another layout's magic.
    VoiceBus maker;
    ASSERT_TRUE (maker.open (0));
    // The header is only offered as const, hence the cast. The value has to be in place before the
    // processor is constructed, because the mismatch is expected straight after that, without a
    // tick.
    const_cast<VoiceBusHeader*> (maker.getHeader ())->magic = 0x12345678;
    VoiceSendProcessor processor;
    std::unique_ptr<VoiceSendEditor> editor (static_cast<VoiceSendEditor*> (processor.createEditor ()));
    ASSERT_TRUE (processor.getVoiceBus ().isVersionMismatched ());
    editor->timerCallback ();
    EXPECT_EQ (editor->getStatusText (),
               "Reinstall Quirkstave - version mismatch\n(the installer updates both plugins)");
    // The bus stands still: after two seconds of ticks it becomes this layout's.
    for (int i = 0; i < 45 && processor.getVoiceBus ().isVersionMismatched (); ++i)
    {
        // 45 rounds of 50 ms allow 2.25 s, a little more than the two seconds needed, and the loop
        // ends as soon as the mismatch is gone.
        juce::Thread::sleep (50);
        editor->timerCallback ();
    }
    EXPECT_FALSE (processor.getVoiceBus ().isVersionMismatched ());
    EXPECT_EQ (processor.getVoiceBus ().getHeader ()->magic, VoiceBusHeader::currentMagic);
}

TEST (VoiceSendEditor, TheMeterLightsItsSegmentsUpToTheLevel)
{
    EditorRig rig;
    const auto m = rig.editor->getMeterBounds ();
    // Maps -60..0 dB onto the meter's width less 2 pixels at each end. With the meter at x 84 and
    // 158 wide, -12 dB gives 86 + 154 * 0.8 = 209 and -1.5 dB gives 86 + 154 * 0.975 = 236.
    auto px = [&m] (float db) { return (int) (m.getX () + 2.0f + (m.getWidth () - 4.0f) * (db + 60.0f) / 60.0f); };
    const int y = (int) m.getCentreY ();

    struct Case
    {
        const char* file;
        float peak;
        const char* readout;
    };
    for (const auto& c : {Case{"meter-full.png", 1.0f, "0 dB"}, Case{"meter-half.png", 0.5f, "-6 dB"},
                          Case{"meter-silent.png", 0.0f, "--"}})
    {
        // The peak is set directly and painted without a block or a tick in between, so nothing
        // can change it before the snapshot.
        rig.processor->peakLevel = c.peak;
        const auto image = rig.snapshot (c.file);
        const float level = VoiceSendEditor::levelDb (c.peak);
        // Lit green at -12 dB when the level reaches it, dim otherwise; red at -1.5 dB only at full.
        const auto green = image.getPixelAt (px (-12.0f), y);
        const auto red = image.getPixelAt (px (-1.5f), y);
        // Both sides are booleans, so a segment that is lit when it should be dim fails as well. A
        // peak of 0.5 is about -6 dB: the green one lights and the red one stays dark.
        EXPECT_EQ (green.getGreen () > 150, level >= -12.0f) << c.file;
        EXPECT_EQ (red.getRed () > 150, level >= -1.5f) << c.file;
        juce::ignoreUnused (c.readout);
    }
    EXPECT_NEAR (VoiceSendEditor::levelDb (0.5f), -6.02f, 0.01f);
    // 20 * log10 (0.00001) is -100.
    EXPECT_EQ (VoiceSendEditor::levelDb (0.00001f), -100.0f);
}

TEST (VoiceSendEditor, AReaderThatIsReadingShowsConnectedOnTheFirstTick)
{
    EditorRig rig;
    // A block goes out before the reader starts, so the bus already carries a sample rate for the
    // status line.
    rig.sendBlock (0.1f);
    VoiceBus reader;
    ASSERT_TRUE (reader.open (0));
    std::vector<float> sink (64);
    reader.read (sink.data (), 64);
    // A fresh editor: its first reading of the reader's counter differs from 0.
    rig.editor.reset (static_cast<VoiceSendEditor*> (rig.processor->createEditor ()));
    rig.editor->timerCallback ();
    EXPECT_EQ (rig.editor->getStatusText (), "Connected  -  48000 Hz");
    // The reader stops: gone on the third tick that sees no read.
    rig.editor->timerCallback ();
    // Second tick without a read: still within the grace period.
    rig.editor->timerCallback ();
    EXPECT_EQ (rig.editor->getStatusText (), "Connected  -  48000 Hz");
    rig.editor->timerCallback ();
    EXPECT_EQ (rig.editor->getStatusText (), "No Quirkstave on bus A");

    // Switched to a bus a reader reads, and to one nobody ever read: each is told on its first tick.
    VoiceBus readerOnC;
    ASSERT_TRUE (readerOnC.open (2));
    readerOnC.read (sink.data (), 64);
    // The bus is changed on the processor and not through the selector, so the editor has to
    // notice it by itself on its next tick.
    rig.processor->setBus (2);
    rig.sendBlock (0.1f);
    rig.editor->timerCallback ();
    EXPECT_EQ (rig.editor->getStatusText (), "Connected  -  48000 Hz");
    // Bus C was connected one tick ago, but its grace period does not carry over to bus B, which
    // is reported as empty at once.
    rig.processor->setBus (1);
    rig.editor->timerCallback ();
    EXPECT_EQ (rig.editor->getStatusText (), "No Quirkstave on bus B");
}

TEST (VoiceSendEditor, AStoredTrimShowsOnTheKnobWithinItsRange)
{
    EditorRig rig;
    struct Case
    {
        float stored, shown;
    };
    // Values outside -12..24 show at the nearer end, and not-a-number shows at the lower one.
    for (const auto& c : {Case{6.5f, 6.5f}, Case{30.0f, 24.0f}, Case{-100.0f, -12.0f},
                          Case{std::numeric_limits<float>::quiet_NaN (), -12.0f}})
    {
        rig.processor->gainDb = c.stored;
        // The trim is read when an editor is created, so each case needs a new one. createEditor
        // runs before reset deletes the old editor, so two exist for a moment.
        rig.editor.reset (static_cast<VoiceSendEditor*> (rig.processor->createEditor ()));
        EXPECT_EQ (rig.editor->getTrimKnob ().getValue (), (double) c.shown) << c.stored;
        // Not-a-number is unequal even to itself, so that case is left out of the comparison. For
        // the others the processor keeps the stored value, 30 for example, although the knob shows
        // 24.
        EXPECT_TRUE (std::isnan (c.stored) || rig.processor->gainDb.load () == c.stored) << "showing stores nothing";
    }
}

// The editor in a window of its own, driven with X pointer events as a user drives it.
TEST (VoiceSendEditorWindow, TheRealPointerSwitchesSendingPicksABusAndResetsTheTrim)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    // Has to outlive the components below, so it is declared before them and destroyed after them.
    const juce::ScopedJuceInitialiser_GUI gui;
    VoiceSendProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // Starts away from 0, so that the reset by double-click can be seen.
    processor.gainDb = 6.0f;
    std::unique_ptr<VoiceSendEditor> editor (static_cast<VoiceSendEditor*> (processor.createEditor ()));
    const auto shown = screen.show (*editor, {60, 60, 320, 200});
    screen.setPace (100, 250);
    // Clicks at a point in the editor's own coordinates, then lets the message loop run so that
    // the effect has arrived when the caller checks it.
    const auto click = [&] (juce::Point<int> local)
    {
        ASSERT_TRUE (screen.click (*editor, local.toFloat ()));
        screen.turn (400);
    };
    // An inert spot first (the title strip), which brings the window to the pointer.
    click ({160, 12});
    screen.screenshot ("audiosend-window");

    click (editor->getSendButton ().getBounds ().getCentre ());
    EXPECT_FALSE (processor.enabled.load ()) << "a click on SENDING pauses the send";
    // A tick by hand updates the status line without waiting for the timer.
    editor->timerCallback ();
    EXPECT_EQ (editor->getStatusText (), "Send paused");

    // Both clicks go out in one sequence. Two calls of the helper above would put its 400 ms turn
    // between them, too far apart for a double-click.
    ASSERT_TRUE (screen.at (*editor, editor->getTrimKnob ().getBounds ().getCentre ().toFloat (),
                            test::Steps ().click (1, 2, 60)));
    screen.turn (400);
    EXPECT_EQ (processor.gainDb.load (), 0.0f) << "a double-click resets the trim";

    // The click opens the menu and the keys move in it. The selector stands at bus A, index 0, so
    // two steps lead to index 2.
    click (editor->getBusSelector ().getBounds ().getCentre ());
    screen.key ("Down");
    screen.key ("Down");
    screen.key ("Return");
    screen.turn (400);
    EXPECT_EQ (processor.getBusIndex (), 2) << "two steps down the menu: bus C";
}
