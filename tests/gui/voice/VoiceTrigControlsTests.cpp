/*
 * Tests the trigger tab of the voice settings panel by driving the real component against a fake
 * host. A fixture puts the panel on that tab with triggers switched on; the tests then click
 * controls, load kit files or write into the fake engine's fields, and read the outcome from the
 * pads, labels, engine flags and host notices. Engine reports reach the panel through tick (), so
 * engine fields are written first and tick () follows. Clicks made with triggerClick () are
 * queued, so the message loop must run before their effect is checked.
 */
#include "FakeVoicePanelHost.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "settings/Folders.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/gui/voice/OpenedMenuLook.h"
#include "tests/support/TempHome.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quirkstave
{
namespace
{
// The member order matters: the panel is built on the host, so it is declared last and destroyed
// first, and the temporary home outlives both.
struct TrigPanel
{
    test::TempHome home;
    test::FakeVoicePanelHost host;
    std::unique_ptr<VoiceSettingsComponent> panel;

    TrigPanel ()
    {
        panel = std::make_unique<VoiceSettingsComponent> (host);
        panel->setSize (480, 850);
        panel->setTab (VoiceSettingsComponent::trigTab);
        // The synchronous notification runs the switch's handler before the constructor returns,
        // so a test starts with the pad editor already shown.
        panel->trigKit.triggersActive.setToggleState (true, juce::sendNotificationSync);
    }
    // Lets a test write p-> for the panel while p.host and p.home still reach the fixture's own
    // members.
    VoiceSettingsComponent* operator->() { return panel.get (); }
};

// Writes the body unescaped between the root tags, so the caller passes finished XML. The file
// name is fixed: a second call on the same folder replaces the first kit, and the panel's kit
// label then reads "Test".
juce::File writeKit (const juce::File& folder, const juce::String& body)
{
    auto file = folder.getChildFile ("Test.qvkit");
    file.replaceWithText ("<QVKit>" + body + "</QVKit>");
    return file;
}

// Builds the XML of a pad that already has two takes, which is what lets a loaded kit arm the
// engine. The text lives in a static string, so the returned pointer holds only until the next
// call; two calls in one expression would clash.
const char* taughtTrig (const char* name)
{
    static juce::String text;
    text = juce::String ("<Trig name=\"") + name
           + "\" note=\"40\" tmplN=\"2\" takeCount=\"2\" takeDb=\"-10,-14,\" bank0=\"1,0,1,\" bank1=\"1,0,0.9,\"/>";
    return text.toRawUTF8 ();
}

// Plays the engine's part in handing over one recorded hit. The counter goes odd before the record
// is written and even after it, for example 0 to 1 to 2, and the panel's tick () takes the record
// when it finds a new even value. The two peaks differ so that a test can tell which one a take's
// level comes from.
void hit (VoiceEngine& engine, float brightness)
{
    engine.teachSequence.fetch_add (1);
    engine.teachRecord.means.fill (0.2f);
    engine.teachRecord.means[0] = 0.9f;
    engine.teachRecord.onsetPeak = 0.5f;
    engine.teachRecord.frozenPeak = 0.25f;
    engine.teachRecord.brightness = brightness;
    engine.teachSequence.fetch_add (1);
}
} // namespace

TEST (VoiceTrigControls, ThePadEditorShowsOnlyWithTriggersOnAndStartsWithAKick)
{
    TrigPanel p;
    EXPECT_TRUE (p->trigKit.addTriggerButton.isVisible ());
    EXPECT_TRUE (p->trigKit.saveKitButton.isVisible ());
    EXPECT_EQ (p->trigKit.trigName.getText (), "Kick");
    // Item ids are the note numbers themselves, while getItemText () below takes an index: note 36
    // sits at index 36 - 24 = 12.
    EXPECT_EQ (p->trigKit.noteBox.getSelectedId (), 36);
    EXPECT_EQ (p->trigKit.noteBox.getItemText (36 - 24), "C3   36");
    EXPECT_EQ (p->trigKit.kitLabel.getText (), "Unsaved kit");
    EXPECT_FALSE (p->trigKit.deleteTriggerButton.isEnabled ()) << "one pad is never deleted";
    // The switch and the engine's flag are separate: the switch says what the user wants, the flag
    // also needs a pad with takes.
    EXPECT_FALSE (p.host.engine.triggersActive.load ()) << "switched on, but nothing taught to match";
    p->trigKit.triggersActive.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (p->trigKit.addTriggerButton.isVisible ());
}

TEST (VoiceTrigControls, AddingAndDeletingAPadRepublishesTheBank)
{
    TrigPanel p;
    // The first pad has no takes and the second has two, so whether the engine is armed hangs on
    // "Snap" alone. The deletion below relies on that.
    const auto kit = writeKit (p.home.path (), juce::String ("<Trig name=\"Kick\"/>") + taughtTrig ("Snap"));
    ASSERT_TRUE (p->readKit (kit));
    EXPECT_EQ (p->trigKit.kitLabel.getText (), "Test");
    EXPECT_TRUE (p.host.engine.triggersActive.load ()) << "a taught pad arms the triggers";

    // The engine must hear of a new pad at once.
    p.host.engine.triggersActive = false;
    // The engine flag was just cleared by hand, so finding it true again after this click proves
    // that the bank was published anew, and not merely left as it was.
    p->trigKit.addTriggerButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    ASSERT_EQ (p->trigKit.pads.size (), 3u);
    EXPECT_EQ (p->trigKit.pads[2].name, "Trigger 3");
    // The new pad gets a note different from the 40 that the kit gives to "Snap".
    EXPECT_EQ (p->trigKit.pads[2].note, 38);
    EXPECT_EQ (p->trigKit.trigName.getText (), "Trigger 3") << "the new pad is selected";
    EXPECT_TRUE (p.host.engine.triggersActive.load ()) << "republished";

    // Deleting the only taught pad leaves nothing to fire.
    p->trigKit.selectPad (1);
    p->trigKit.deleteTriggerButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    ASSERT_EQ (p->trigKit.pads.size (), 2u);
    // Deleting index 1 moves the later pad down from index 2 to 1.
    EXPECT_EQ (p->trigKit.pads[1].name, "Trigger 3");
    // Both pads that remain have no takes, so publishing them has to clear the flag that adding a
    // pad had set.
    EXPECT_FALSE (p.host.engine.triggersActive.load ()) << "a deleted pad stops firing";
}

TEST (VoiceTrigControls, TypeGuardAndClear)
{
    TrigPanel p;
    // Written straight to the pad, so the knob does not hear of it. The value differs from the
    // expected 40, which shows that choosing the type overwrites it.
    p->trigKit.pads[0].guardMs = 120.0f;
    // Chooser ids are the pad's type plus one, because a ComboBox keeps id 0 for "nothing
    // selected". Id 3 therefore stores type 2, and id 1 further down stores type 0.
    p->trigKit.typeBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (p->trigKit.pads[0].type, 2);
    EXPECT_EQ (p->trigKit.pads[0].guardMs, 40.0f) << "Snare's default guard";
    EXPECT_EQ (p->trigKit.guardKnob.getValue (), 40.0);
    // Moved away from 40 first, so that the check after choosing Auto can tell a kept guard from
    // one reset to a default.
    p->trigKit.guardKnob.setValue (100.0, juce::sendNotificationSync);
    p->trigKit.typeBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (p->trigKit.pads[0].guardMs, 100.0f) << "Auto keeps the guard";

    // The counts are set without teaching real takes; clearing has to bring both back to 0 and
    // simLo back to 1.
    p->trigKit.pads[0].takeCount = 4;
    p->trigKit.pads[0].tmplN = 4;
    p->trigKit.clearTriggerButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_EQ (p->trigKit.pads[0].takeCount, 0);
    EXPECT_EQ (p->trigKit.pads[0].tmplN, 0);
    EXPECT_EQ (p->trigKit.pads[0].simLo, 1.0f);
}

TEST (VoiceTrigControls, KitsSaveUnderTheirOwnExtensionAndForeignFilesAreIgnored)
{
    TrigPanel p;
    p->trigKit.pads[0].name = "Mouth pop";
    // The name deliberately carries another extension: saving has to swap it for the kit's own,
    // not append to it or write the .txt as well.
    const auto chosen = p.home.path ().getChildFile ("Pops.txt");
    ASSERT_TRUE (p->saveKit (chosen));
    const auto saved = p.home.path ().getChildFile ("Pops.qvkit");
    EXPECT_TRUE (saved.existsAsFile ());
    EXPECT_FALSE (chosen.existsAsFile ());
    EXPECT_EQ (p.host.notices.back ().first, "Kit saved");
    EXPECT_EQ (p.host.notices.back ().second, "Pops.qvkit");
    EXPECT_EQ (p->trigKit.kitLabel.getText (), "Pops");

    const auto foreign = p.home.path ().getChildFile ("Other.qvkit");
    // Well-formed XML with the wrong root element, which has to be refused by its root and not by
    // a parse error.
    foreign.replaceWithText ("<VoicePreset/>");
    EXPECT_FALSE (p->readKit (foreign));
    // The right root but cut off inside a tag, so this one fails in the parser. In both cases the
    // pads must not be touched before the file is known to be a kit.
    foreign.replaceWithText ("<QVKit><Trig name=\"x\"");
    EXPECT_FALSE (p->readKit (foreign));
    EXPECT_EQ (p->trigKit.pads[0].name, "Mouth pop") << "the pads stay";

    p->trigKit.pads[0].name = "Changed";
    // The two refused files must not have become the open kit either: this click has to write to
    // Pops.qvkit, the last kit that was saved.
    p->trigKit.saveKitButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_TRUE (saved.loadFileAsString ().contains ("Changed")) << "SAVE KIT overwrites the open kit";
}

TEST (VoiceTrigControls, ARightClickOnSaveKitSavesANewKitAndLeavesTheOpenOneAlone)
{
    TrigPanel p;
    const auto open = p.home.path ().getChildFile ("Pops.qvkit");
    // Saving makes this the open kit, which gives the right click below a file that it could
    // wrongly overwrite.
    ASSERT_TRUE (p->saveKit (open));
    test::makeXErrorsLenient ();
    p->setTopLeftPosition (60, 40);
    // The panel becomes a window of its own because mouse events are fed through its peer, and a
    // component that is not on the desktop has none.
    p->addToDesktop (0);
    p->setVisible (true);
    auto* peer = p->getPeer ();
    ASSERT_NE (peer, nullptr);
    // Through JUCE's own input path: the button learns of the release only after the buttons clear.
    const auto clickSaveKit = [&] (juce::ModifierKeys button)
    {
        // The button's bounds are used directly as a position in the window, which holds as long
        // as the button is a direct child of the panel and the window has no frame offset.
        const auto at = p->trigKit.saveKitButton.getBounds ().getCentre ().toFloat ();
        // Two events make one click: the first carries the button and is the press, the second
        // carries no modifiers and is the release.
        for (const auto mods : {button, juce::ModifierKeys ()})
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis ());
        test::pumpMessages (50);
    };
    // Polls up to ten seconds for the text to appear, pumping messages between reads because the
    // save finishes on this same thread. The file is read once more at the end, so the result is
    // right whether the loop ended by success or by time.
    const auto waitFor = [] (const juce::File& file, const juce::String& text)
    {
        const auto until = juce::Time::getMillisecondCounter () + 10000;
        while (! file.loadFileAsString ().contains (text) && juce::Time::getMillisecondCounter () < until)
            test::pumpMessages (20);
        return file.loadFileAsString ().contains (text);
    };

    // Changed in memory only. The file that holds this text afterwards is the one the click wrote
    // to.
    p->trigKit.pads[0].name = "Changed";
    clickSaveKit (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (open.loadFileAsString ().contains ("Changed")) << "the open kit is not overwritten";
    // The name is given without an extension, so the file checked next also shows that the
    // chooser's answer goes through the same extension rule.
    ASSERT_TRUE (test::answerSaveChooser (p.home.path (), "Other")) << "a right click asks for a new kit";
    const auto other = p.home.path ().getChildFile ("Other.qvkit");
    EXPECT_TRUE (waitFor (other, "Changed"));
    EXPECT_EQ (p->trigKit.kitLabel.getText (), "Other");
    EXPECT_FALSE (open.loadFileAsString ().contains ("Changed"));

    // A left click saves over the kit now open, asking nothing.
    p->trigKit.pads[0].name = "Again";
    clickSaveKit (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    // A chooser would be the modal component, so a null here means the save went ahead without a
    // question.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent (), nullptr);
    EXPECT_TRUE (waitFor (other, "Again"));
    p->removeFromDesktop ();
}

TEST (VoiceTrigControls, ArmedCaptureTeachesEachHitAsATake)
{
    TrigPanel p;
    p->trigKit.captureButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_TRUE (p->captureArmed);
    EXPECT_EQ (p->trigKit.captureButton.getTooltip (), "Stop capturing");
    // Arming had to turn monitoring on here, so the panel owes it to the user to turn it off again
    // when capture ends.
    EXPECT_TRUE (p.host.monitor) << "arming switches the voice input on";
    // The engine is told to capture on the tick after arming, which is why a tick comes before the
    // first hit.
    p->tick ();
    EXPECT_TRUE (p.host.engine.teachCapture.load ());

    hit (p.host.engine, 0.5f);
    p->tick ();
    EXPECT_EQ (p->trigKit.pads[0].takeCount, 1);
    // The level comes from the onset peak: 20 * log10 (0.5) = -6.02 dB. The frozen peak of 0.25
    // would have given about -12.04.
    EXPECT_NEAR (p->trigKit.pads[0].takeDb[0], -6.02f, 0.01f);
    EXPECT_TRUE (p->trigKit.pads[0].takeHasAudio[0]);
    EXPECT_TRUE (p.host.engine.triggersActive.load ()) << "a taught pad is published";
    // The counter has not moved since the last tick, so the same record must not be taken twice.
    p->tick ();
    EXPECT_EQ (p->trigKit.pads[0].takeCount, 1) << "one hit, one take";

    // A torn record (odd counter) waits for a later tick.
    p.host.engine.teachSequence.fetch_add (1);
    // The counter is odd, as if the engine were still writing, so this tick has to leave the
    // record alone without forgetting that one is due.
    p->tick ();
    EXPECT_EQ (p->trigKit.pads[0].takeCount, 1);
    // Even again and different from the last value taken: that alone makes a new hit, even though
    // the record's contents are unchanged.
    p.host.engine.teachSequence.fetch_add (1);
    p->tick ();
    EXPECT_EQ (p->trigKit.pads[0].takeCount, 2);

    p->trigKit.captureButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_FALSE (p.host.monitor) << "disarming switches off what arming switched on";
}

TEST (VoiceTrigControls, TheTrigPagePaintsItsPadCells)
{
    TrigPanel p;
    p->trigKit.addTriggerButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    juce::Image image (juce::Image::ARGB, 480, 850, true);
    {
        // The Graphics object lives in its own block, so its drawing is finished before the pixels
        // are saved and read.
        juce::Graphics g (image);
        p->paintEntireComponent (g, true);
    }
    const auto folder = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots");
    folder.createDirectory ();
    juce::FileOutputStream out (folder.getChildFile ("voice-panel-TRIG-pads.png"));
    // An existing file is opened for writing at its end. Going back to the start and then
    // truncating drops the old picture; without this the new one would be appended behind it.
    out.setPosition (0);
    out.truncate ();
    juce::PNGImageFormat ().writeImageToStream (image, out);
    const auto cells = p->getLayout ().trigPadCells;
    ASSERT_FALSE (cells[1].isEmpty ());
    // Read on the left edge at half height, away from the text in the cell. The pad just added is
    // the selected one, so cell 1 should differ from cell 0.
    const auto selected = image.getPixelAt (cells[1].getX (), cells[1].getCentreY ());
    const auto other = image.getPixelAt (cells[0].getX (), cells[0].getCentreY ());
    EXPECT_NE (selected.getARGB (), other.getARGB ()) << "the selected pad's cell is lit";

    // A click on the first cell selects it.
    const auto at = cells[0].getCentre ().toFloat ();
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    p->mouseDown (juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0,
                                    p.panel.get (), p.panel.get (), juce::Time::getCurrentTime (), at,
                                    juce::Time::getCurrentTime (), 1, false));
    EXPECT_EQ (p->trigKit.trigName.getText (), "Kick");
}

} // namespace quirkstave

namespace quirkstave
{
TEST (VoiceTrigControls, AClickOnATakeSlotArmsARedoOfJustThatTake)
{
    TrigPanel p;
    // Five takes by count alone. The layout is then recomputed, since the slots are read from it
    // and it does not follow a field written directly.
    p->trigKit.pads[0].takeCount = 5;
    p->resized ();
    const auto slot = p->getLayout ().trigTakeSlots[2];
    ASSERT_FALSE (slot.isEmpty ());
    EXPECT_TRUE (p->trigKit.handleTrigPress (slot.getCentre ()));
    // Takes are counted from 0 inside and from 1 in the notices, so index 2 is announced as take
    // 3.
    EXPECT_EQ (p->trigKit.teachState.replaceTake, 2);
    EXPECT_TRUE (p->captureArmed);
    EXPECT_EQ (p.host.notices.back ().first, "Redo take 3");
    // Slot 7 lies beyond the five takes, so the press is not accepted, and the redo armed above
    // stays in force for the hit that follows.
    EXPECT_FALSE (p->trigKit.handleTrigPress (p->getLayout ().trigTakeSlots[7].getCentre ())) << "no take there yet";

    hit (p.host.engine, 0.5f);
    p->tick ();
    EXPECT_EQ (p->trigKit.pads[0].takeCount, 5) << "replaced, not added";
    // The first mean of the simulated hit, 0.9, lands unscaled in the template of take index 2,
    // which shows that the hit went to the chosen slot.
    EXPECT_EQ (p->trigKit.pads[0].templates[2][0], 0.9f);
    EXPECT_FALSE (p->captureArmed) << "a redo disarms";
    EXPECT_EQ (p.host.notices.back ().first, "Take 3 redone");
}
} // namespace quirkstave

namespace quirkstave
{
TEST (VoiceTrigControls, ShowingTheTrigPageAgainRefreshesTheSampleSlotsLabel)
{
    TrigPanel p;
    const auto wav = p.home.path ().getChildFile ("gone-later.wav");
    // The sample is made with the sox command, which must be on the path: 0.2 seconds of a 100 Hz
    // sine, mono, 16 bit. A failure stops the test here, because what follows would fail for the
    // wrong reason.
    ASSERT_EQ (
        std::system (("sox -n -r 48000 -c 1 -b 16 '" + wav.getFullPathName () + "' synth 0.2 sine 100").toRawUTF8 ()),
        0);
    ASSERT_TRUE (
        p->readKit (writeKit (p.home.path (), "<Trig name=\"A\" sample=\"" + wav.getFullPathName () + "\"/>")));
    ASSERT_EQ (p->trigKit.sampleButton.getButtonText (), "gone-later.wav");
    p->setTab (VoiceSettingsComponent::calTab);
    // Removed while another tab is showing, so the label can only notice when the trigger tab is
    // shown again.
    ASSERT_TRUE (wav.deleteFile ());
    p->setTab (VoiceSettingsComponent::trigTab);
    EXPECT_EQ (p->trigKit.sampleButton.getButtonText (), "SMP - drop or click to load");
}

TEST (VoiceTrigControls, AKitsPadSamplesLoadAndAMissingOneSaysSo)
{
    TrigPanel p;
    const auto wav = p.home.path ().getChildFile ("hit.wav");
    ASSERT_EQ (
        std::system (("sox -n -r 48000 -c 1 -b 16 '" + wav.getFullPathName () + "' synth 0.2 sine 100").toRawUTF8 ()),
        0);
    const auto kit = writeKit (p.home.path (), "<Trig name=\"A\" sample=\"" + wav.getFullPathName ()
                                                   + "\"/><Trig name=\"B\" sample=\"/nowhere/gone.wav\"/>");
    // One missing sample does not make the kit unreadable: the call still succeeds and both pads
    // are there.
    ASSERT_TRUE (p->readKit (kit));
    EXPECT_TRUE (p->trigKit.pads[0].hasSample);
    EXPECT_EQ (p->trigKit.sampleButton.getButtonText (), "hit.wav");
    // The tone runs for 20 full cycles at an even level, so an early entry of the stored wave is
    // already well above silence.
    EXPECT_GT (p->trigKit.pads[0].sampleWave[5], 0.5f);
    p->trigKit.selectPad (1);
    EXPECT_FALSE (p->trigKit.pads[1].hasSample);
    EXPECT_EQ (p->trigKit.sampleButton.getButtonText (), "SMP - drop or click to load");
    // hasSample is false but the path is kept, so saving the kit does not lose the reference to a
    // file that may come back.
    EXPECT_EQ (p->trigKit.pads[1].sample, "/nowhere/gone.wav") << "the path stays for the next save";
}

TEST (VoiceTrigControls, AKitsSampleInTheOldFolderLayoutIsFoundWhereItMoved)
{
    TrigPanel p;
    const auto docs = p.home.path ().getChildFile ("Documents");
    const auto moved = docs.getChildFile ("Corvantis/Quirkstave/Samples/hit.wav");
    ASSERT_TRUE (moved.getParentDirectory ().createDirectory ());
    ASSERT_EQ (
        std::system (("sox -n -r 48000 -c 1 -b 16 '" + moved.getFullPathName () + "' synth 0.2 sine 100").toRawUTF8 ()),
        0);
    // The same file under its former path, one folder level shorter. Nothing is created there, so
    // the sample can load only if the path is mapped to the new layout.
    const auto old = docs.getChildFile ("Quirkstave/Samples/hit.wav").getFullPathName ();
    ASSERT_TRUE (p->readKit (writeKit (p.home.path (), "<Trig name=\"A\" sample=\"" + old + "\"/>")));
    EXPECT_TRUE (p->trigKit.pads[0].hasSample);
    // The pad stores the place where the file was found, not the path read from the kit.
    EXPECT_EQ (p->trigKit.pads[0].sample, moved.getFullPathName ()) << "the next save writes where it is now";
    EXPECT_EQ (p->trigKit.sampleButton.getButtonText (), "hit.wav");
}

TEST (VoiceTrigControls, TheSampleButtonAsksForAnAudioFileToAssign)
{
    TrigPanel p;
    test::makeXErrorsLenient (); // the chooser is a window of its own, as in the window cases above
    p->trigKit.sampleButton.triggerClick ();
    test::pumpMessages (100);
    // The cast gives null both when no window is modal and when the modal one is something else,
    // so the next check covers both.
    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent ());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName (), "Assign sample");
    // A depth-first search for the browser inside the dialog. It is a std::function and not auto
    // because the lambda calls itself through this name.
    std::function<juce::FileBrowserComponent*(juce::Component&)> browserIn =
        [&] (juce::Component& c) -> juce::FileBrowserComponent*
    {
        if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (&c))
            return b;
        for (auto* child : c.getChildren ())
            if (auto* found = browserIn (*child))
                return found;
        return nullptr;
    };
    auto* browser = browserIn (*box);
    ASSERT_NE (browser, nullptr);
    for (const auto& [name, shown] :
         {std::pair{"hit.wav", true}, std::pair{"hit.aiff", true}, std::pair{"hit.mp3", true},
          std::pair{"hit.flac", true}, std::pair{"hit.ogg", false}, std::pair{"notes.txt", false}})
    {
        const auto file = p.home.path ().getChildFile (name);
        // The contents are a single letter in each case, so what the browser accepts is decided by
        // the file name.
        file.replaceWithText ("x");
        EXPECT_EQ (browser->isFileSuitable (file), shown) << name;
    }
    // The chooser is closed and its messages handled here, while the panel that opened it still
    // exists.
    box->exitModalState (0);
    test::pumpMessages (50);
}

TEST (VoiceTrigControls, AFileDroppedOnAPadBecomesItsSampleAndElsewhereTheFileInput)
{
    TrigPanel p;
    // The extension is in capitals on purpose, to show that it is matched without regard to case.
    // The explicit "-t wav" keeps sox from depending on it.
    const auto wav = p.home.path ().getChildFile ("snap.WAV");
    ASSERT_EQ (
        std::system (
            ("sox -n -r 48000 -c 1 -b 16 -t wav '" + wav.getFullPathName () + "' synth 0.2 sine 100").toRawUTF8 ()),
        0);
    p->trigKit.addTriggerPad ();
    ASSERT_EQ (p->trigKit.pads.size (), 2u);
    // Pad 0 is selected so that the drop onto cell 1 has to move the selection as well as assign
    // the sample.
    p->trigKit.selectPad (0);
    const auto cell = p->getLayout ().trigPadCells[1];
    ASSERT_FALSE (cell.isEmpty ());
    // The text file comes first in the list, so the drop has to pass over it and pick the audio
    // file.
    p->filesDropped ({"/tmp/readme.txt", wav.getFullPathName ()}, cell.getCentreX (), cell.getCentreY ());
    EXPECT_EQ (p->trigKit.selectedPadIndex, 1);
    EXPECT_EQ (p->trigKit.pads[1].sample, wav.getFullPathName ());
    EXPECT_TRUE (p->trigKit.pads[1].hasSample);
    EXPECT_FALSE (p->trigKit.pads[0].hasSample);
    EXPECT_EQ (p->trigKit.sampleButton.getButtonText (), "snap.WAV");
    EXPECT_TRUE (p.host.notices.empty ()) << "a pad's sample is not the FILE input";

    const auto outside = p->getLayout ().tabRow.getCentre ();
    p->filesDropped ({wav.getFullPathName ()}, outside.x, outside.y);
    ASSERT_FALSE (p.host.notices.empty ());
    // The list was empty until this drop, so its first entry is the message about loading,
    // whatever is reported after it.
    EXPECT_EQ (p.host.notices.front ().first, "Loading snap.WAV...");
}
} // namespace quirkstave

namespace quirkstave
{
TEST (VoiceTrigControls, TheTickShowsEachDecisionAndFlashesAFiredPad)
{
    TrigPanel p;
    auto& engine = p.host.engine;
    engine.diagnosis.verdict = 4;
    engine.diagnosis.pad = 0;
    // A decision is guarded by two counters. Both advance by 2, so they agree and stay even, which
    // marks a finished record; the verdict and pad are written before that.
    engine.diagnosisSequence.fetch_add (2);
    engine.diagnosisSequenceEnd.fetch_add (2);
    p->tick ();
    EXPECT_TRUE (p->trigKit.trigStatusLabel.getText ().startsWith ("too quiet"))
        << p->trigKit.trigStatusLabel.getText ();
    EXPECT_TRUE (p->trigKit.trigStatusLabel.getText ().contains ("Too quiet for Kick"));
    const auto log = currentAppDataFolder ().getChildFile ("trig_diag.log");
    EXPECT_TRUE (log.loadFileAsString ().contains ("too quiet")) << "the decision is logged";

    // The tick notices a hit by the change in this counter; the matched pad is set before the tick
    // that reads it.
    engine.firedHits.fetch_add (1);
    engine.lastMatchedPad = 0;
    p->tick ();
    EXPECT_EQ (p->trigKit.firedFlashTicks, 5);
    EXPECT_EQ (p->trigKit.firedPad, 0);
    // The tick that sees the hit sets the flash to 5 without using one up, so five more ticks take
    // it 5, 4, 3, 2, 1, 0.
    for (int i = 0; i < 5; ++i)
        p->tick ();
    EXPECT_EQ (p->trigKit.firedFlashTicks, 0);
}
} // namespace quirkstave

namespace quirkstave
{
// A right press on the GUARD knob opens its menu, a window of its own, in the panel's look.
TEST (VoiceTrigControls, TheGuardMenuOpensInThePanelsLook)
{
    test::makeXErrorsLenient ();
    TrigPanel p;
    auto& desktop = juce::Desktop::getInstance ();
    // Counted before the press, so that the check at the end can pick out the menu as the desktop
    // window that was added.
    const int before = desktop.getNumComponents ();
    auto& knob = p->trigKit.guardKnob;
    const auto at = knob.getLocalBounds ().getCentre ().toFloat ();
    const auto now = juce::Time::getCurrentTime ();
    // The listener is called directly with the knob as the event's component, and the position is
    // in the knob's own coordinates.
    p->trigKit.rightPresses.mouseDown (juce::MouseEvent (desktop.getMainMouseSource (), at,
                                                         juce::ModifierKeys::rightButtonModifier, 1.0f, 0.0f, 0.0f,
                                                         0.0f, 0.0f, &knob, &knob, now, at, now, 1, false));
    test::expectOpenedMenuInLook (p->getLookAndFeel (), before);
}

TEST (VoiceTrigControls, TheGuardIsSetFromTwoFastHits)
{
    TrigPanel p;
    auto& engine = p.host.engine;
    juce::StringArray items;
    const auto menu = p->trigKit.buildGuardMenu ();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        items.add (it.getItem ().text);
    EXPECT_EQ (items, juce::StringArray ("Set from your two fastest hits..."));
    // A leftover from an earlier measurement. If it were not cleared, the next tick would apply it
    // as though the user had just played it.
    engine.guardResultMs = 55.0f;
    p->trigKit.handleGuardMenu (1);
    EXPECT_TRUE (engine.guardMeasuring.load ());
    EXPECT_EQ (engine.guardResultMs.load (), -1.0f) << "the last interval is cleared";
    EXPECT_EQ (p.host.notices.back ().first, "GUARD: play it");

    struct Case
    {
        float interval;
        float guard;
        const char* detail;
    };
    // The guard is 0.8 of the interval, held between 30 and 250 ms: 100 gives 80, 20 would give 16
    // and is raised to 30, 400 would give 320 and is cut to 250.
    for (const auto& c : {Case{100.0f, 80.0f, "100 ms between hits -> 80 ms guard."},
                          Case{20.0f, 30.0f, "20 ms between hits -> 30 ms guard."},
                          Case{400.0f, 250.0f, "400 ms between hits -> 250 ms guard."}})
    {
        engine.guardResultMs = c.interval;
        p->tick ();
        EXPECT_EQ (p->trigKit.pads[0].guardMs, c.guard);
        EXPECT_EQ (p->trigKit.guardKnob.getValue (), (double) c.guard);
        EXPECT_EQ (p.host.notices.back ().first, "GUARD set from your hands");
        EXPECT_EQ (p.host.notices.back ().second, c.detail);
        // The result is used up by the tick, so one measurement is not applied again on the next
        // one.
        EXPECT_EQ (engine.guardResultMs.load (), -1.0f);
    }
    // Unlike -1, which means nothing is waiting, this value is reported to the user, but it leaves
    // the guard at the 250 from the last case.
    engine.guardResultMs = -2.0f;
    p->tick ();
    EXPECT_EQ (p.host.notices.back ().first, "GUARD unchanged");
    EXPECT_EQ (p->trigKit.pads[0].guardMs, 250.0f);
}
} // namespace quirkstave

namespace quirkstave
{
TEST (VoiceTrigControls, TheIdentityWaitOffersThreeChoicesAndNeverLeavesThem)
{
    TrigPanel p;
    EXPECT_EQ (p->trigKit.trigWaitBox.getItemText (2), "Accurate - waits when unsure");
    p->trigKit.trigWaitBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (p.host.engine.trigWait.load (), 3);
    // Id 0 deselects the box. The engine must still get a valid choice, so the value is held at 1
    // or above.
    p->trigKit.trigWaitBox.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (p.host.engine.trigWait.load (), 1) << "nothing selected reads as the fastest";
}
} // namespace quirkstave

namespace quirkstave
{
TEST (VoiceTrigControls, TheRejectCellAddsOneRejectPad)
{
    TrigPanel p;
    const auto cell = p->getLayout ().trigRejectCell;
    ASSERT_FALSE (cell.isEmpty ());
    // A true result means the press was used by the page; the pad is added and the layout
    // refreshed within the call, so no message loop is needed.
    EXPECT_TRUE (p->trigKit.handleTrigPress (cell.getCentre ()));
    ASSERT_EQ (p->trigKit.pads.size (), 2u);
    EXPECT_EQ (p->trigKit.pads[1].name, "Reject");
    EXPECT_EQ (p->trigKit.pads[1].type, 5);
    EXPECT_FALSE (p->trigKit.pads[1].vel);
    EXPECT_EQ (p->trigKit.trigName.getText (), "Reject") << "selected";
    EXPECT_EQ (p.host.notices.back ().first, "Reject pad added");
    EXPECT_TRUE (p->getLayout ().trigRejectCell.isEmpty ()) << "one Reject pad at most";
}
TEST (VoiceTrigControls, TheInputAndOutputCaptionsHeadTheirControls)
{
    TrigPanel p;
    auto& panel = *p.panel;
    for (auto* caption : {&panel.trigKit.trigInputCaption, &panel.trigKit.trigOutputCaption})
    {
        EXPECT_TRUE (caption->isVisible ());
        EXPECT_EQ (caption->getHeight (), 14);
    }
    EXPECT_EQ (panel.trigKit.trigInputCaption.getText (), "INPUT - how it hears");
    EXPECT_EQ (panel.trigKit.trigOutputCaption.getText (), "OUTPUT - what it plays");
    // Read from top to bottom: input caption, capture button, output caption, note box. Edges may
    // touch but not overlap.
    EXPECT_LE (panel.trigKit.trigInputCaption.getBottom (), panel.trigKit.captureButton.getY ());
    EXPECT_LE (panel.trigKit.trigOutputCaption.getBottom (), panel.trigKit.noteBox.getY ());
    EXPECT_GE (panel.trigKit.trigOutputCaption.getY (), panel.trigKit.captureButton.getBottom ());
    panel.trigKit.triggersActive.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (panel.trigKit.trigInputCaption.isVisible ());
    // Switched on again first, so that the change of tab is the one reason left for the caption to
    // be hidden.
    panel.trigKit.triggersActive.setToggleState (true, juce::sendNotificationSync);
    panel.setTab (VoiceSettingsComponent::calTab);
    EXPECT_FALSE (panel.trigKit.trigOutputCaption.isVisible ());
}

TEST (VoiceTrigControls, TheMasterSwitchIsOnAgainInARebuiltPanel)
{
    // The shared fixture holds a single panel, while this test needs two in turn on the same host
    // and home.
    test::TempHome home;
    test::FakeVoicePanelHost host;
    {
        VoiceSettingsComponent panel (host);
        panel.setSize (480, 850);
        panel.setTab (VoiceSettingsComponent::trigTab);
        // The starting Kick has no takes yet: nothing can fire, but the user switched triggers on.
        panel.trigKit.triggersActive.setToggleState (true, juce::sendNotificationSync);
        ASSERT_TRUE (panel.trigKit.trigName.isVisible ());
    }
    VoiceSettingsComponent rebuilt (host);
    rebuilt.setSize (480, 850);
    rebuilt.setTab (VoiceSettingsComponent::trigTab);
    // With no takes the engine's flag is false at this point, so the switch has to be restored
    // from the user's own setting and not from that flag.
    EXPECT_TRUE (rebuilt.trigKit.triggersActive.getToggleState ()) << "the switch the user set comes back";
    EXPECT_TRUE (rebuilt.trigKit.trigName.isVisible ()) << "and with it the pad editor";
}

} // namespace quirkstave
