/*
 * Builds the editor's pop-up menus, flattens them to text rows and hands item ids straight to the
 * menu handlers, so choices are tested without a mouse click on a menu. Tests create a processor
 * first and an editor on top of it, then check the roll, its panels, the recorder or the saved
 * state for the effect. Recording tests push MIDI through processBlock and then run the recording
 * tick by hand, because the sequence is read only after that tick. AppSettings is one instance
 * shared by the tests in the process, so tests that rewrite its lists or modes save the old values
 * and put them back.
 */
#include "gui/editor/EditorMenus.h"
#include "gui/editor/EditorMidiSettings.h"
#include "gui/editor/EditorSynthLoads.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "hosting/PluginScanner.h"
#include "model/Arrangement.h"
#include "model/NoteSequence.h"
#include "model/PlaybackModes.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/Recorder.h"
#include "processor/SketchDocumentState.h"
#include "processor/SketchRecords.h"
#include "processor/TransportAndPreview.h"
#include "settings/AppSettings.h"
#include "sketch/SketchContainer.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/processor/ProcessorBlockSupport.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quirkstave;

namespace
{
/** Every item of a menu and its sub-menus as "id label" ("-" for a separator, "[name]" opening a
    sub-menu, "#" a section header, "~" a disabled item). */
juce::StringArray walk (const juce::PopupMenu& menu)
{
    // Rows come out in menu order, depth first: the rows of a sub-menu stand between its "[name]"
    // row and a closing "[/]".
    juce::StringArray out;
    // The iterator is left in its non-recursive default, since the call below descends into
    // sub-menus itself. Letting both descend would list nested items twice.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
    {
        const auto& item = it.getItem ();
        // A separator is tested first and a plain item last, so only rows that can be chosen get
        // an id and the "~" test.
        if (item.isSeparator)
            out.add ("-");
        else if (item.isSectionHeader)
            out.add ("# " + item.text);
        else if (item.subMenu != nullptr)
        {
            // The closing "[/]" lets a comparison tell an item inside the sub-menu from one that
            // follows it. The opening row carries neither id nor "~", so a disabled sub-menu reads
            // like an enabled one.
            out.add ("[" + item.text + "]");
            out.addArray (walk (*item.subMenu));
            out.add ("[/]");
        }
        else
            out.add ((item.isEnabled ? "" : "~") + juce::String (item.itemID) + " " + item.text);
    }
    return out;
}

/** Keeps the recent sketches, and puts them back. */
struct ScopedRecent
{
    // The list is copied here, before the test touches it. The destructor writes it back even when
    // a failed ASSERT leaves the test early.
    ScopedRecent () : saved (AppSettings::instance ().recentSketches) {}
    ~ScopedRecent ()
    {
        AppSettings::instance ().recentSketches = saved;
        // Saving again makes the stored settings agree with the restored list, whatever was stored
        // while the test ran.
        AppSettings::instance ().save ();
    }
    juce::StringArray saved;
};

// The characters are not ASCII, which is all that juce::String's plain char constructor accepts,
// so the bytes go through fromUTF8.
juce::String dot ()
{
    return juce::String::fromUTF8 ("\xc2\xb7");
}
// The mark ends with a space, so it can be joined directly to the label it stands before.
juce::String check ()
{
    return juce::String::fromUTF8 ("\xe2\x9c\x93 ");
}
} // namespace

TEST (EditorMenus, TheFileMenuInItsOrderWithNoRecentSketchesNoScansAndNoImage)
{
    // Declared before the processor and editor so that it is destroyed after them: the list goes
    // back only when neither exists any more.
    ScopedRecent keep;
    // An empty list makes Open Recent hold a single disabled placeholder with id -1 instead of
    // paths and the Clear Recent row.
    AppSettings::instance ().recentSketches.clear ();
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    const auto items = walk (editor.getMenus ().buildFileMenu ());
    const juce::StringArray want{"16 New Workspace",
                                 "20 Open Sketch...",
                                 "[Open Recent]",
                                 "~-1 No recent sketches",
                                 "[/]",
                                 "21 Save Sketch  (Ctrl+S)",
                                 "31 Save Sketch As...",
                                 "[Templates]",
                                 "26 Open Template...",
                                 "27 Save as Template...",
                                 "[/]",
                                 "47 Show Quirkstave Folder",
                                 "[Extensions]",
                                 "30995 Extension Library...",
                                 "30998 Open Extensions Folder",
                                 "30999 Reload Extensions",
                                 "30996 Extension Errors and Messages...",
                                 "30994 Developer Mode (my edits stay on)",
                                 "-",
                                 "30997 About Extensions...",
                                 "[/]",
                                 "-",
                                 "[Import]",
                                 "1 MIDI / MPE...",
                                 "13 Merge MIDI / MPE into the roll...",
                                 "-",
                                 "7 Scan Audio (Spectrogram)...",
                                 "10 Image...",
                                 "41 Video...",
                                 "[/]",
                                 "23 Export...",
                                 "24 Export MPE File...",
                                 "-",
                                 "17 Visualizer  (O)",
                                 "45 Equation to MIDI...  (Y)",
                                 "-",
                                 "[Help]",
                                 "14 Help...",
                                 "28 What's New",
                                 "29 Report a Problem...",
                                 "46 Copy Window Report",
                                 "[/]"};
    // Joining the rows compares order, count, ids and labels in one step, and a mismatch is
    // printed as readable multi-line text rather than as two array objects.
    EXPECT_EQ (items.joinIntoString ("\n"), want.joinIntoString ("\n"));
}

TEST (EditorMenus, RecentSketchLabelsNameTheFileAndItsFolder)
{
    struct Case
    {
        const char* path;
        juce::String label;
    };
    // The label is the file name without its last extension, then the dot, then the parent folder.
    // "loop.v2.qv" loses only ".qv", and backslashes split on every platform. A bare "plain"
    // serves as its own folder name, while "\\noext" has an empty folder part.
    for (const auto& c : {Case{"/home/u/Songs/tune.qv", "tune   " + dot () + "  Songs"},
                          Case{"C:\\Music\\Beats\\loop.v2.qv", "loop.v2   " + dot () + "  Beats"},
                          Case{"plain", "plain   " + dot () + "  plain"}, Case{"\\noext", "noext   " + dot () + "  "}})
        EXPECT_EQ (EditorMenus::recentSketchLabel (c.path), c.label) << c.path;
}

TEST (EditorMenus, ARecentSketchThatIsGoneLeavesTheListWithAToastAndTheNinthIsNotServed)
{
    ScopedRecent keep;
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& recent = AppSettings::instance ().recentSketches;
    const auto gone = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("gone-sketch.qv");
    // Deleted in case the temp folder already holds such a file; the test depends on the path
    // being absent.
    gone.deleteFile ();
    recent.clear ();
    // Indices 0, 2, 4, 6 and 8 get the same missing path and the odd ones get other1 to other9, so
    // the ten entries hold five copies of one file.
    for (int i = 0; i < 10; ++i)
        recent.add (i % 2 == 0 ? gone.getFullPathName () : "/nowhere/other" + juce::String (i) + ".qv");
    auto items = walk (editor.getMenus ().buildFileMenu ());
    // An entry's id is 1000 plus its index, so other9 at index 9 is item 1009.
    EXPECT_TRUE (items.contains ("~1009 other9   " + dot () + "  nowhere")) << "every path is shown, disabled";
    EXPECT_TRUE (items.contains ("999 Clear Recent"));

    // Index 8 is also one of the missing copies. Had the handler served it, the list would have
    // shrunk, so an unchanged size of 10 proves the id was ignored.
    editor.getMenus ().handleFileMenuResult (1008); // the ninth: not served
    EXPECT_EQ (recent.size (), 10);
    // Item 1000 is index 0, the missing path. Removing all five of its copies takes the list from
    // 10 to 5 and leaves only the odd entries.
    editor.getMenus ().handleFileMenuResult (1000);
    EXPECT_EQ (recent.size (), 5) << "every copy of the missing path goes";
    EXPECT_FALSE (recent.contains (gone.getFullPathName ()));
    EXPECT_EQ (editor.getPianoRoll ().notices.toastText (),
               "gone-sketch.qv is no longer there - removed from Open Recent");
    editor.getMenus ().handleFileMenuResult (999);
    EXPECT_TRUE (recent.isEmpty ());
}

TEST (EditorMenus, AnImportedOverlayPictureIsPlacedAndADamagedOneChangesNothing)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& menus = editor.getMenus ();
    auto& view = editor.getPianoRoll ().rollView;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto damaged = folder.getChildFile ("damaged.png");
    // The name and the first letters look like a PNG but no picture data follows, so the import
    // has to fail on decoding and not on the extension.
    damaged.replaceWithText ("\x89PNG not really");
    const auto good = folder.getChildFile ("overlay.png");
    {
        juce::Image image (juce::Image::ARGB, 8, 4, true);
        juce::PNGImageFormat png;
        // FileOutputStream appends to a file that already exists, so an old picture has to go
        // first. The stream is closed at the end of this block, which puts the bytes on disk
        // before the menu reads them.
        good.deleteFile ();
        juce::FileOutputStream out (good);
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }
    juce::File chosen = damaged;
    // Stands in for the file dialog and answers at once, so the import is finished when the
    // handler returns. The file is captured by reference: assigning to chosen is enough to change
    // the next answer.
    menus.imageChooserOverride = [&chosen] (std::function<void (const juce::File&)> done) { done (chosen); };
    menus.handleFileMenuResult (10);
    EXPECT_FALSE (view.backgroundImageShown);
    chosen = good;
    // Set before the import, because the picture is expected to land at the scroll position: beat
    // 12 here. Left at its default, the check could not tell a placed picture from a fixed beat.
    editor.getPianoRoll ().getGeometry ().scrollX = 12.0f;
    menus.handleFileMenuResult (10);
    ASSERT_TRUE (view.backgroundImageShown);
    EXPECT_EQ (view.backgroundImage.getWidth (), 8);
    EXPECT_FLOAT_EQ (view.backgroundImageBeat, 12.0f);
    EXPECT_FLOAT_EQ (view.backgroundImagePitch, 60.0f);
    EXPECT_FLOAT_EQ (view.backgroundImageOpacity, 0.5f);
    // This row exists only while a picture is shown; the full menu listed in the first test has no
    // item 11.
    EXPECT_TRUE (walk (menus.buildFileMenu ()).contains ("11 Clear Image"));
    menus.handleFileMenuResult (11);
    EXPECT_FALSE (view.backgroundImageShown);
    EXPECT_FALSE (view.backgroundImage.isValid ());
}

TEST (EditorMenus, TheOptionsMenuOfAPlugInHasSixItems)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    // The ids do not follow the order on screen, so handlers must go by id and never by row. The
    // two separators are not counted among the six items.
    const auto items = walk (editor.getMenus ().buildOptionsMenu ());
    const juce::StringArray want{"3 User Preferences...",
                                 "6 MIDI Settings...",
                                 "4 Recording Settings...",
                                 "-",
                                 "2 Change Design",
                                 "1 Customize Shortcuts",
                                 "-",
                                 "5 Camera Settings..."};
    EXPECT_EQ (items.joinIntoString ("\n"), want.joinIntoString ("\n"));
    editor.getMenus ().handleOptionsMenuResult (3);
    EXPECT_TRUE (editor.getPianoRoll ().panels.preferencesOpen);
    editor.getMenus ().handleOptionsMenuResult (6);
    ASSERT_NE (editor.getMidiSettings ().getDialog (), nullptr) << "MIDI Settings... opens the window";

    // Customize Shortcuts opens the key list as it first opens: nothing left of a last visit.
    auto& panels = editor.getPianoRoll ().panels;
    // These four values imitate what an earlier visit leaves behind. Each differs from its cleared
    // state, so the checks below fail for any that the menu item forgets to reset.
    panels.shortcutEditorStatus = "Bound Ctrl+J";
    panels.shortcutSearchText = "loop";
    panels.shortcutCaptureArmed = true;
    panels.shortcutListScroll = 80.0f;
    // Leaving the roll first makes the visibility check meaningful: the item has to bring the roll
    // back, since the key list is shown there.
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    editor.getMenus ().handleOptionsMenuResult (1);
    EXPECT_TRUE (editor.getPianoRoll ().isVisible ());
    EXPECT_TRUE (panels.shortcutsOverlayOpen);
    EXPECT_TRUE (panels.shortcutEditorOpen);
    EXPECT_FALSE (panels.shortcutCaptureArmed);
    EXPECT_TRUE (panels.shortcutEditorStatus.isEmpty ());
    EXPECT_TRUE (panels.shortcutSearchText.isEmpty ());
    EXPECT_EQ (panels.shortcutListScroll, 0.0f);
}

TEST (EditorMenus, TheRecordMenuArmsNotesAndLanesAgainstTheListItWasBuiltFrom)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& menus = editor.getMenus ();
    auto& sequence = editor.getPianoRoll ().getSequence ();
    // Without lanes the menu stops after the settings row; the CC Automation header appears only
    // when there is at least one lane to list.
    EXPECT_EQ (walk (menus.buildRecordMenu (sequence.getCCLanesCopy ())).joinIntoString ("|"),
               "1 Notes|-|20 Recording Settings...");

    // An empty lane name makes the menu fall back on a name for the controller, such as
    // "Modulation Wheel" for controller 1. A given name such as "Cutoff" is shown as it is.
    sequence.addCCLane (1, "", 0, 1);
    sequence.addCCLane (CCAutomationLane::pitchBend, "", 1, 1);
    sequence.addCCLane (CCAutomationLane::channelPressure, "", 2, 1);
    sequence.addCCLane (74, "Cutoff", 3, 2);
    // The menu and its handler get the same copy of the lanes. A lane's item id is 100 plus its
    // index in that copy, so 103 means lanes[3] and 104 lies past the four entries.
    const auto lanes = sequence.getCCLanesCopy ();
    menus.handleRecordMenuResult (1, lanes);
    EXPECT_TRUE (processor.recordArmed.load ());
    EXPECT_TRUE (editor.getHeader ().recordButton.armed);
    menus.handleRecordMenuResult (103, lanes);
    menus.handleRecordMenuResult (104, lanes); // beyond the list: ignored
    EXPECT_EQ (walk (menus.buildRecordMenu (lanes)).joinIntoString ("|"),
               "1 " + check ()
                   + "Notes|-|20 Recording Settings...|-|# CC Automation|100 Modulation Wheel|101 Pitch "
                     "Bend|102 Aftertouch|103 "
                   + check () + "Cutoff");

    // A lane deleted while the menu was open is still toggled by the id it had.
    sequence.setCCLanes ({});
    menus.handleRecordMenuResult (103, lanes);
    // The second 103 switches the lane off again. Its entry stays in the map with the value false;
    // at() would throw if the lane had no entry, so the line also proves that the arm was kept by
    // lane id.
    EXPECT_FALSE (editor.getTick ().getRecording ().armedLanes.at (lanes[3].id));

    // "Recording Settings..." is the Options menu's item: the settings modal, not the arm panel.
    auto& panels = editor.getPianoRoll ().panels;
    // As with the shortcuts item, starting from the synth view shows that the handler itself
    // switches back to the roll.
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    menus.handleRecordMenuResult (20, lanes);
    EXPECT_TRUE (editor.getPianoRoll ().isVisible ());
    EXPECT_TRUE (panels.mpeRecordModalOpen);
    EXPECT_FALSE (panels.recArmPanelOpen);
}

TEST (EditorMenus, ArmedLanesReachTheRecorderAndItsMovesBecomeLanePoints)
{
    QuirkstaveAudioProcessor processor;
    // The processor gets its sample rate and block size before any block is run; the 256 matches
    // the length of the buffer used below.
    processor.prepareToPlay (48000.0, 256);
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& sequence = processor.getParts ().getMainSequence ();
    // The lane listens to controller 74 on channel 2; the last argument is the channel, which the
    // event on channel 3 below depends on.
    const int lane = sequence.addCCLane (74, "Cutoff", 0, 2);
    editor.getMenus ().handleRecordMenuResult (100, sequence.getCCLanesCopy ());
    // Arming a lane and arming the take are separate switches: the menu item set the first, this
    // sets the second, and the transport must also run for the moves to be recorded.
    processor.recordArmed = true;
    processor.getTransportAndPreview ().start (0.0);
    juce::AudioBuffer<float> audio (2, 256);
    for (int b = 0; b < 8; ++b)
    {
        juce::MidiBuffer midi;
        // One move per block with the values 10, 20 and so on to 80, so eight blocks give eight
        // points and the last one is 80 / 127, about 0.63.
        midi.addEvent (juce::MidiMessage::controllerEvent (2, 74, 10 + b * 10), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, 100), 1); // another channel
        // The same buffer serves every block and the processor writes its output into it, so it is
        // cleared before each call.
        audio.clear ();
        processor.processBlock (audio, midi);
    }
    // This tick carries the recorded moves over into the lane as points. Reading the sequence
    // before it would find the lane empty.
    editor.getTick ().getRecording ().tick (juce::Time::getMillisecondCounter ());
    std::vector<AutomationPoint> points;
    // The lane is found by id and its points are copied out, because the lanes are a temporary
    // copy that is gone after the loop.
    for (const auto& l : sequence.getCCLanesCopy ())
        if (l.id == lane)
            points.assign (l.CCP.begin (), l.CCP.end ());
    // Recording the events of channel 3 as well would give 16 points here instead of 8.
    ASSERT_EQ (points.size (), 8u);
    EXPECT_NEAR (points.front ().v, 10.0 / 127.0, 1e-9);
    EXPECT_NEAR (points.back ().v, 80.0 / 127.0, 1e-9);
    processor.releaseResources ();
}

TEST (EditorMenus, ALaneTheRecPanelAddsAndArmsIsRecorded)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& sequence = processor.getParts ().getMainSequence ();
    auto& roll = editor.getPianoRoll ();
    // Taken before the lane is added, so the later comparison is against a starting count and does
    // not assume that it is zero.
    const auto undoSteps = sequence.getUndoPushCount ();
    roll.recordArm.addAndArmLane (74); // the panel's "add a lane for this controller" row
    const auto lanes = sequence.getCCLanesCopy ();
    ASSERT_EQ (lanes.size (), 1u);
    const int lane = lanes.front ().id;
    EXPECT_EQ (lanes.front ().cc, 74);
    EXPECT_EQ (sequence.getUndoPushCount (), undoSteps) << "added and armed without an undo step";
    EXPECT_TRUE (roll.recordArm.isLaneArmed (lane));
    // The panel and the recording side each hold an arm state, and a take reads the recording
    // side. This check shows that the panel passed its switch on rather than only showing it.
    EXPECT_TRUE (editor.getTick ().getRecording ().armedLanes.at (lane));

    processor.recordArmed = true;
    processor.getTransportAndPreview ().start (0.0);
    juce::AudioBuffer<float> audio (2, 256);
    for (int b = 0; b < 6; ++b)
    {
        juce::MidiBuffer midi;
        // Six moves from 20 to 120, this time on channel 1, where the lane added by the panel has
        // to pick them up.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 20 + b * 20), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 75, 100), 1); // a controller without a lane
        audio.clear ();
        processor.processBlock (audio, midi);
    }
    editor.getTick ().getRecording ().tick (juce::Time::getMillisecondCounter ());
    std::vector<AutomationPoint> points;
    for (const auto& l : sequence.getCCLanesCopy ())
        if (l.id == lane)
            points.assign (l.CCP.begin (), l.CCP.end ());
    ASSERT_EQ (points.size (), 6u);
    EXPECT_NEAR (points.front ().v, 20.0 / 127.0, 1e-9);
    EXPECT_NEAR (points.back ().v, 120.0 / 127.0, 1e-9);
    // Controller 75 came in during the whole take; recording must neither mix it into the lane of
    // controller 74 nor create a lane for it.
    EXPECT_EQ (sequence.getCCLanesCopy ().size (), 1u);
    processor.releaseResources ();
}

TEST (EditorMenus, WithTheRecPanelsNotesOffATakeWritesNoNotes)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    {
        // The editor lives in its own block so that it is destroyed before the second one opens.
        // What the second shows can then only come from the processor.
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_TRUE (editor.getPianoRoll ().recordArm.armed[RecordArmClicks::notes]);
        // A flip toggles, and notes start armed, so one call switches them off. The change has to
        // reach the recorder at once because the blocks below run without a further step.
        editor.getPianoRoll ().recordArm.flip (RecordArmClicks::notes);
        EXPECT_FALSE (processor.getParts ().getRecorder ().recordNotes.load ());
        processor.recordArmed = true;
        processor.getTransportAndPreview ().start (0.0);
        juce::AudioBuffer<float> audio (2, 256);
        // The buffer is taken by value because processBlock needs one that it may change. The
        // prepared messages stay intact, and an empty block can be written as {}.
        auto run = [&] (juce::MidiBuffer midi)
        {
            audio.clear ();
            processor.processBlock (audio, midi);
        };
        juce::MidiBuffer on, off;
        on.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        off.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        run (on);
        // Ten empty blocks hold the note for 11 blocks in all, 2816 samples or about 59 ms, so
        // there is a real note that a take could have written.
        for (int b = 0; b < 10; ++b)
            run ({});
        run (off);
        run ({});
        editor.getTick ().getRecording ().tick (juce::Time::getMillisecondCounter ());
        EXPECT_TRUE (processor.getParts ().getMainSequence ().getNotesCopy ().empty ()) << "an overdub writes no notes";
        processor.recordArmed = false;
    }
    QuirkstaveAudioProcessorEditor again (processor);
    EXPECT_FALSE (again.getPianoRoll ().recordArm.armed[RecordArmClicks::notes]) << "the next window shows it off";
    processor.releaseResources ();
}

TEST (EditorMenus, TheRecPanelsStreamArmsDecideWhatATakeWritesIntoItsNotes)
{
    using Arm = RecordArmClicks;
    struct Case
    {
        const char* what;
        std::vector<int> flips; // the panel's rows pressed before the take
        bool bend, pressure, slide, pan;
    };
    // The four flags give the state after the flips, and the same flags are later expected of the
    // recorder, the recorded note and the next window. A new window has bend, pressure and slide
    // on and pan off, so flipping pan and pressure gives true, false, true, true.
    const Case cases[] = {
        {"as a new window shows them", {}, true, true, true, false},
        {"pan armed, pressure not", {Arm::pan, Arm::pressure}, true, false, true, true},
        {"bend and slide off", {Arm::pitchBend, Arm::slide}, false, true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case needs a new processor: the recorder keeps its switches, so a shared one would
        // carry the flips of one case into the next.
        QuirkstaveAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        {
            QuirkstaveAudioProcessorEditor editor (processor);
            auto& arm = editor.getPianoRoll ().recordArm;
            for (const int stream : c.flips)
                arm.flip (stream);
            const auto& recorder = processor.getParts ().getRecorder ();
            EXPECT_EQ (recorder.recordPitch.load (), c.bend);
            EXPECT_EQ (recorder.recordPressure.load (), c.pressure);
            EXPECT_EQ (recorder.recordSlide.load (), c.slide);
            EXPECT_EQ (recorder.recordPan.load (), c.pan);

            processor.recordArmed = true;
            processor.getTransportAndPreview ().start (0.0);
            juce::AudioBuffer<float> audio (2, 256);
            auto run = [&] (juce::MidiBuffer midi)
            {
                audio.clear ();
                processor.processBlock (audio, midi);
            };
            juce::MidiBuffer on, moves, off;
            // The note and its four moves share channel 2, which ties the channel-wide messages to
            // this one note. Controller 74 is expected in the slide lane and controller 10 in the
            // pan lane.
            on.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 0);
            // 8192 is the centre of the pitch wheel, so adding 4096 bends up by half the upward
            // range. The later check only asks for a bend point above 1.0.
            moves.addEvent (juce::MidiMessage::pitchWheel (2, 8192 + 4096), 0);
            moves.addEvent (juce::MidiMessage::channelPressureChange (2, 120), 1);
            moves.addEvent (juce::MidiMessage::controllerEvent (2, 74, 120), 2);
            moves.addEvent (juce::MidiMessage::controllerEvent (2, 10, 120), 3);
            off.addEvent (juce::MidiMessage::noteOff (2, 60), 0);
            run (on);
            // The moves arrive in the eleventh of twenty blocks, well inside the held note, so
            // they cannot be taken for values set before its start or after its end.
            for (int b = 0; b < 20; ++b)
                run (b == 10 ? moves : juce::MidiBuffer ());
            run (off);
            run ({});
            editor.getTick ().getRecording ().tick (juce::Time::getMillisecondCounter ());
            const auto notes = processor.getParts ().getMainSequence ().getNotesCopy ();
            ASSERT_EQ (notes.size (), 1u);
            // What the take moved, not the defaults a new note's lanes hold.
            const auto& n = notes.front ();
            // A lane counts as moved if any point lies within 0.02 of the value sent. For 120 /
            // 127, about 0.945, a point at 0.93 passes and one at 0.92 does not.
            const auto reaches = [] (const AutomationCurve& lane, double v) {
                return std::any_of (lane.begin (), lane.end (),
                                    [v] (const auto& p) { return std::abs (p.v - v) < 0.02; });
            };
            // Comparing the result with the flag tests both directions: an armed stream must have
            // written its move, and a stream that is off must have left none.
            EXPECT_EQ (std::any_of (n.PP.begin (), n.PP.end (), [] (const auto& p) { return p.p > 1.0; }), c.bend);
            EXPECT_EQ (reaches (n.PressP, 120.0 / 127.0), c.pressure);
            EXPECT_EQ (reaches (n.SlideP, 120.0 / 127.0), c.slide);
            EXPECT_EQ (reaches (n.PanP, 120.0 / 127.0), c.pan);
            // The note's own flags have to agree with the lanes: set for a stream that the take
            // wrote, and clear for one that was not armed.
            EXPECT_EQ (n.prEd, c.pressure);
            EXPECT_EQ (n.slEd, c.slide);
            EXPECT_EQ (n.paEd, c.pan);
            processor.recordArmed = false;
        }
        // The recorder keeps them for the next window, which shows them.
        QuirkstaveAudioProcessorEditor again (processor);
        const auto& armed = again.getPianoRoll ().recordArm.armed;
        EXPECT_EQ (armed[Arm::pitchBend], c.bend);
        EXPECT_EQ (armed[Arm::pressure], c.pressure);
        EXPECT_EQ (armed[Arm::slide], c.slide);
        EXPECT_EQ (armed[Arm::pan], c.pan);
        processor.releaseResources ();
    }
}

TEST (EditorMenus, NewWorkspaceLeavesOneEmptyPatternAndAFreshIdentity)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& live = processor.getParts ().getMainSequence ();
    live.addNoteAt (60, 0.0, 1.0);
    live.addCCLane (1, "Mod", 0, 1);
    processor.setSketchPath ("/tmp/some.qv");
    processor.getParts ().getArrangement ().addPattern ("Extra", 8.0);
    // The id is copied inside a lambda so that identityLock is held just for the read and is free
    // again before the workspace is reset.
    const auto oldId = [&]
    {
        const juce::ScopedLock sl (processor.sketchDoc.identityLock);
        return processor.sketchDoc.identity.sketchId;
    }();

    // The argument is the user's answer. With false, the notes and the sketch path must stay as
    // they were, so the same setup can be used for the confirmed reset below.
    editor.resetWorkspace (false);
    EXPECT_EQ (live.getNoteCount (), 1) << "a cancel changes nothing";
    EXPECT_EQ (processor.getSketchPath (), "/tmp/some.qv");

    editor.resetWorkspace (true);
    EXPECT_EQ (live.getNoteCount (), 0);
    EXPECT_EQ (editor.getMappingStrip ().getSynthName (), "Quirkstave Synth");
    EXPECT_TRUE (live.getCCLanesCopy ().empty ());
    EXPECT_TRUE (processor.getSketchPath ().isEmpty ());
    ASSERT_EQ (processor.getParts ().getArrangement ().getPatterns ().size (), 1u);
    EXPECT_TRUE (processor.getParts ().getArrangement ().getPatterns ().front ()->isLive ());
    // Addresses are compared, not contents: the reset empties the main sequence in place, and the
    // roll must still edit that very object rather than the extra pattern.
    EXPECT_EQ (&editor.getPianoRoll ().getSequence (), &live);
    // This large end beat is what the transport holds when no loop is set.
    EXPECT_DOUBLE_EQ (processor.getTransport ().readCurrent ().loopEnd, 999999.0);
    const juce::ScopedLock sl (processor.sketchDoc.identityLock);
    EXPECT_NE (processor.sketchDoc.identity.sketchId, oldId);
    EXPECT_TRUE (processor.sketchDoc.identity.revisionId.isEmpty ());
}

TEST (EditorMenus, NewWorkspaceStartsTheLoopTimelineInstrumentAndSketchDataAfresh)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& live = processor.getParts ().getMainSequence ();

    // A hand-set loop with a section, a timeline grown by a far note, a kit, kept Mobile data and
    // a pattern that a load retired.
    auto& loop = editor.loop;
    // Each of these differs from what a new workspace should have, so a field that the reset
    // overlooks shows up in the checks further down.
    loop.markerGhosted = false, loop.endManual = true, loop.wrapStart = 4.0, loop.endBeat = 12.0, loop.count = 3.0;
    loop.sectionOn = true, loop.sectionStart = 4.0, loop.sectionEnd = 8.0;
    editor.getTransport ().publishLoop ();
    roll.settingsModals.outside.loopCountChanged (3.0); // the Playback panel's APPLY
    roll.settingsModals.playback.loopCount = 3.0;
    ASSERT_DOUBLE_EQ (processor.getParts ().getSketchSettings ().loopCount.load (), 3.0);
    live.addNoteAt (60, 600.0, 1.0);
    // The roll works out its timeline length from its own view of the notes, so it has to be
    // synced before the far note can stretch it.
    roll.syncFromModel ();
    ASSERT_GT (roll.timelineViewBeats (), 600);
    editor.selectBuiltInInstrument (3, false);
    ASSERT_EQ (processor.getInstrumentMode (), InstrumentMode::kit);
    ASSERT_EQ (editor.getSynthShell ().getCurrentTab (), 3) << "choosing the kit shows its panel";
    {
        // The two kept items have separate locks, mobileLock and valuesLock. Each is taken in a
        // small block, so both are free again before the reset.
        const juce::ScopedLock sl (processor.sketchDoc.mobileLock);
        processor.sketchDoc.keptMobile.push_back (std::make_shared<const juce::XmlElement> ("Mobile"));
    }
    {
        const juce::ScopedLock sl (processor.sketchDoc.valuesLock);
        processor.sketchDoc.keptHostedPlugin = std::make_shared<const juce::XmlElement> ("HostedPlugin");
    }
    auto& arrangement = processor.getParts ().getArrangement ();
    arrangement.addPattern ("Extra", 8.0);
    arrangement.retirePatterns (); // as a load does
    ASSERT_GE (arrangement.getRetiredPatternCount (), 2u);
    roll.ruler.selection = {true, 2.0, 6.0};
    editor.getTransport ().playStartLength = 640.0; // a take that started with the far note

    editor.resetWorkspace (true);
    EXPECT_EQ (arrangement.getRetiredPatternCount (), 0u);
    EXPECT_FALSE (roll.ruler.selection.exists) << "no time selection in the new sketch";
    EXPECT_DOUBLE_EQ (roll.ruler.selection.end, 0.0);
    EXPECT_DOUBLE_EQ (editor.getTransport ().playStartLength, 0.0) << "no recording end mark";
    EXPECT_LE (roll.timelineViewBeats (), 128) << "the old far note no longer stretches the view";
    EXPECT_TRUE (loop.markerGhosted);
    EXPECT_FALSE (loop.endManual);
    EXPECT_FALSE (loop.sectionOn);
    EXPECT_DOUBLE_EQ (loop.wrapStart, 0.0);
    // The loop count is held in three places: the window's loop record, the sketch settings and
    // the Playback panel. All three were set to 3 above and are checked one by one, since clearing
    // one does not clear the others.
    EXPECT_DOUBLE_EQ (loop.count, 0.0);
    EXPECT_DOUBLE_EQ (processor.getParts ().getSketchSettings ().loopCount.load (), 0.0)
        << "the count the audio thread plays";
    EXPECT_DOUBLE_EQ (roll.settingsModals.playback.loopCount, 0.0) << "and the Playback panel shows";
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto root = readSketchContainer (state.getData (), state.getSize ());
        ASSERT_NE (root, nullptr);
        // The default of -1 tells a written 0 from a missing attribute, which a default of 0 would
        // hide.
        EXPECT_EQ (root->getIntAttribute ("loopCount", -1), 0) << "and the next save writes";
    }
    EXPECT_FALSE (editor.getHeader ().loopButton.loopOn);
    EXPECT_FALSE (roll.rollView.loopRangeOn);
    EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::synth);
    EXPECT_EQ (editor.getSynthShell ().getCurrentTab (), 0);
    {
        const juce::ScopedLock sl (processor.sketchDoc.mobileLock);
        EXPECT_TRUE (processor.sketchDoc.keptMobile.empty ()) << "the next save writes no old Mobile data";
    }
    {
        const juce::ScopedLock sl (processor.sketchDoc.valuesLock);
        EXPECT_EQ (processor.sketchDoc.keptHostedPlugin, nullptr) << "nor the unloaded plug-in's state";
    }

    // The tick hands the processor the loop the window holds: still the unbounded one.
    live.addNoteAt (60, 0.0, 3.0);
    roll.syncFromModel ();
    editor.getTick ().run ();
    const auto transport = processor.getTransport ().readCurrent ();
    // The new note ends at beat 3. The loop end staying at the unbounded value shows that the tick
    // neither fitted the loop to the note nor brought back the old range of 4 to 12.
    EXPECT_DOUBLE_EQ (transport.loopStart, 0.0);
    EXPECT_DOUBLE_EQ (transport.loopEnd, 999999.0);
}

TEST (EditorMenus, TheSynthMenuCapturesEachDetectedPluginsFileWhenItIsBuilt)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    // Makes the sampler the current instrument, so the check mark is expected on item 51, and
    // gives the failed load below a mode that it must leave alone.
    processor.setInstrumentMode (InstrumentMode::sampler);
    auto& scanner = processor.getPluginScanner ();
    PluginScanner::PluginEntry a, b;
    a.name = "Alpha", a.file = "/plugins/Alpha.vst3";
    b.name = "Beta", b.file = "/plugins/Beta.vst3";
    scanner.setEntries ({a, b});

    std::vector<juce::String> files;
    // Building the menu also fills files, one per detected plug-in in menu order. Item 100 stands
    // for files[0], so the caller has to keep this list until the answer comes.
    const auto menu = editor.getMenus ().buildSynthMenu (files);
    EXPECT_EQ (walk (menu).joinIntoString ("|"),
               juce::String::fromUTF8 ("50 Quirkstave Synth|51 \xe2\x9c\x93 Quirkstave Sampler|52 Quirkstave SF "
                                       "Loader|-|1 Browse for VST3...|-|# Detected Synths|100 Alpha|101 "
                                       "Beta|-|3 Scan for all VSTs..."));
    ASSERT_EQ (files.size (), 2u);

    // The list changes before the answer: the answer still names the plug-in that was shown.
    scanner.setEntries ({b});
    // The scanner now holds only Beta, at index 0. Looking up item 100 there would load Beta,
    // while the captured list still gives Alpha.
    editor.getMenus ().handleSynthMenuResult (100, files);
    // The load goes on after the handler returns, so the state in between can be checked here
    // before any messages are pumped.
    EXPECT_TRUE (editor.getSynthLoads ().isLoading ());
    EXPECT_EQ (editor.getSynthLoads ().getLoadingName (), "Alpha");
    EXPECT_EQ (editor.getActiveTab (), QuirkstaveAudioProcessorEditor::synthView);
    EXPECT_TRUE (editor.getSynthView ().isVisible ()) << "the hosted page shows it loading";
    EXPECT_FALSE (editor.getSynthView ().isBrowserVisible ()) << "and no second synth can be picked meanwhile";

    // The file is no plug-in: the load fails, says so, and the sampler plays on.
    test::pumpUntil ([&] { return ! editor.getSynthLoads ().isLoading (); });
    // The result of the wait is not used, so the end of the load is asserted here before the
    // checks that depend on it.
    EXPECT_FALSE (editor.getSynthLoads ().isLoading ());
    EXPECT_TRUE (editor.getSynthView ().isBrowserVisible ());
    EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::sampler);
    EXPECT_TRUE (editor.getSynthShell ().isVisible ());
    // The synth view shows: the roll tells why once it is shown again, and only then.
    EXPECT_TRUE (editor.getSynthView ().hasPendingNotice ());
    EXPECT_NE (editor.getPianoRoll ().notices.title (), "Could not load Alpha");
    // Switching tabs is what hands the waiting notice to the roll. After that it is no longer
    // pending, so it is not held for a later switch.
    editor.setActiveTab (QuirkstaveAudioProcessorEditor::pianoRoll);
    EXPECT_EQ (editor.getPianoRoll ().notices.title (), "Could not load Alpha");
    EXPECT_FALSE (editor.getSynthView ().hasPendingNotice ());
}

TEST (EditorMenus, TheLoadingNameIsTheFileNameWithoutItsExtension)
{
    // The name starts after the last slash or backslash and ends at the last dot within it. In
    // "/plugins/a.b/Synth" the dot belongs to a folder, so nothing is cut off.
    EXPECT_EQ (pluginLoadingName ("/home/u/.vst3/Cool Synth.vst3"), "Cool Synth");
    EXPECT_EQ (pluginLoadingName ("C:\\Plugins\\Cool Synth.vst3"), "Cool Synth");
    EXPECT_EQ (pluginLoadingName ("/plugins/NoDot"), "NoDot");
    EXPECT_EQ (pluginLoadingName ("/plugins/a.b/Synth"), "Synth");
}

TEST (EditorMenus, TheScanMenuListsTheFoldersAndStoresTheDisplayMode)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& settings = AppSettings::instance ();
    // Both settings are copied, not referenced, because the lines below overwrite the shared
    // instance.
    const auto pathsWere = settings.customScanPaths;
    const int modeWas = settings.pluginHostingMode;
    settings.customScanPaths.clear ();
    settings.pluginHostingMode = 0;

    auto items = walk (editor.getMenus ().buildPluginScanMenu ());
    const auto defaults = defaultVst3Folders ();
    ASSERT_GE (items.size (), defaults.size () + 2);
    EXPECT_EQ (items[0], "# Plugin Scan Paths");
    // Row 0 is the header, so default folder i stands in row i + 1, followed by the separator and
    // the Add row. With two defaults, the separator is row 3 and Add is row 4.
    for (int i = 0; i < defaults.size (); ++i)
        EXPECT_EQ (items[i + 1], "~-1 " + defaults[i].getFullPathName () + "  (default)");
    EXPECT_EQ (items[defaults.size () + 1], "-");
    EXPECT_EQ (items[defaults.size () + 2], "100 Add scan path...") << "no custom paths: straight to Add";
    EXPECT_TRUE (items.contains ("[Plugin Display Mode:  Auto]"));

    // A folder added once, then removed through its sub-menu.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("scan-here");
    ASSERT_TRUE (folder.createDirectory ());
    // Three calls leave one entry: the second is a duplicate and the third names a folder that
    // does not exist, and both are dropped.
    editor.getMenus ().addScanFolder (folder);
    editor.getMenus ().addScanFolder (folder);
    editor.getMenus ().addScanFolder (folder.getChildFile ("missing"));
    ASSERT_EQ (settings.customScanPaths.size (), 1);
    items = walk (editor.getMenus ().buildPluginScanMenu ());
    EXPECT_TRUE (items.contains ("[" + folder.getFullPathName () + "]"));
    EXPECT_TRUE (items.contains ("200 Remove this path"));
    // Custom folders count from 200 in their stored order, so 200 removes the first; the default
    // folders are disabled rows and have no such item.
    editor.getMenus ().handlePluginScanMenuResult (200);
    EXPECT_TRUE (settings.customScanPaths.isEmpty ());

    // Item 303 stores display mode 2, which the rebuilt menu names "Native Window"; mode 0 was
    // shown as "Auto" above.
    editor.getMenus ().handlePluginScanMenuResult (303);
    EXPECT_EQ (settings.pluginHostingMode, 2);
    EXPECT_TRUE (walk (editor.getMenus ().buildPluginScanMenu ()).contains ("[Plugin Display Mode:  Native Window]"));

    // The scanner is stopped first, so the shared settings change back only when it is no longer
    // at work.
    processor.getPluginScanner ().shutdown ();
    settings.customScanPaths = pathsWere;
    settings.pluginHostingMode = modeWas;
}

TEST (EditorMenus, ReportAProblemOpensTheSupportPageInTheBrowser)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    juce::StringArray opened;
    bool opens = true;
    // Replaces the call that opens a browser: the address is noted and the returned flag says
    // whether opening worked. The flag is captured by reference, so the failing case needs no
    // second function.
    editor.getMenus ().openLink = [&] (const juce::String& address)
    {
        opened.add (address);
        return opens;
    };
    editor.getMenus ().handleFileMenuResult (29);
    ASSERT_EQ (opened.size (), 1);
    EXPECT_TRUE (opened[0].startsWith ("https://")) << opened[0];
    EXPECT_TRUE (opened[0].endsWith ("/support"));
    // Without a browser the entry tries again and tells nothing.
    opens = false;
    // The title is noted first and compared afterwards, so the check holds whatever notice the
    // roll may already show.
    const auto noticeBefore = editor.getPianoRoll ().notices.title ();
    editor.getMenus ().handleFileMenuResult (29);
    EXPECT_EQ (opened.size (), 2);
    EXPECT_EQ (editor.getPianoRoll ().notices.title (), noticeBefore);
}

TEST (EditorMenus, TheVisualizerEntryOpensWindowsOnTheProcessorsCaptureAndCountsThem)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& windows = editor.getPianoRoll ().toolWindows.oscilloscopes;
    EXPECT_TRUE (walk (editor.getMenus ().buildFileMenu ()).contains ("17 Visualizer  (O)"));
    editor.getMenus ().handleFileMenuResult (17);
    ASSERT_EQ (windows.size (), 1u);
    EXPECT_TRUE (windows[0]->active);
    EXPECT_TRUE (windows[0]->isTimerRunning ());
    // Opening a window also switches on the capture in the processor, which gives the window its
    // signal.
    EXPECT_TRUE (processor.getParts ().getObservation ().scope.active.load ());
    EXPECT_TRUE (walk (editor.getMenus ().buildFileMenu ()).contains ("17 New Visualizer  (O)  -  1 open"));
    // The header's scope is a second way in. It opens another window instead of reusing the first,
    // so the menu's count goes to 2.
    editor.getHeader ().headerScope.onOpenVisualizer ();
    ASSERT_EQ (windows.size (), 2u);
    EXPECT_TRUE (walk (editor.getMenus ().buildFileMenu ()).contains ("17 New Visualizer  (O)  -  2 open"));
    editor.getPianoRoll ().launchers.closeAllOscilloscopes ();
    EXPECT_TRUE (windows.empty ());
}

TEST (EditorMenus, TheRecPanelAndTheRecordMenuArmOneSetOfLanes)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& recording = editor.getTick ().getRecording ();
    const int laneId = roll.getSequence ().addCCLane (74, "Cutoff", 0, 1);
    const auto lanes = roll.getSequence ().getCCLanesCopy ();

    // A switch of the REC panel goes out through its mirror: the take records that lane.
    ASSERT_TRUE (roll.recordArm.mirror);
    // The test does by hand the two steps of a panel switch: set the panel's own state, then
    // report it through mirror. The menu's direction, further down, needs one call.
    roll.recordArm.armedCcLanes[laneId] = true;
    // The first argument names a stream and the second a lane, with -1 for the one that does not
    // apply.
    roll.recordArm.mirror (-1, laneId, true);
    EXPECT_TRUE (recording.armedLanes.at (laneId));
    EXPECT_TRUE (walk (editor.getMenus ().buildRecordMenu (lanes)).joinIntoString ("|").contains ("100 " + check ()));
    roll.recordArm.mirror (RecordArmClicks::pressure, -1, false); // a stream's switch changes no lane
    EXPECT_TRUE (recording.armedLanes.at (laneId));

    // The menu's switch shows in the panel.
    editor.getMenus ().handleRecordMenuResult (100, lanes);
    // The lane was armed from the panel, so the menu's toggle switches it off. An arm state kept
    // by the menu alone would have switched it on here.
    EXPECT_FALSE (recording.armedLanes.at (laneId));
    EXPECT_FALSE (roll.recordArm.isLaneArmed (laneId));
}

// APPLY in Playback Settings reaches the processor and the window's own loop record, which the
// playhead wraps by, at once and not at the next load.
TEST (EditorMenus, PlaybackSettingsApplyReachesTheLoopThePlayheadFollows)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& m = roll.settingsModals;
    roll.panels.playbackSettingsOpen = true;
    // Painting the roll is what lays out the modal. The rectangle of APPLY is empty before that,
    // and a click on its centre would miss.
    test::paintRoll (roll);
    ASSERT_FALSE (m.playback.apply.isEmpty ()) << "the modal lays out its APPLY";
    m.playback.startBarText = "3";
    m.playback.loopCountText = "2";
    test::PointerDriver pointer (roll);
    // Press and release at the same point make a click; the modal closing afterwards shows that
    // the button was hit.
    pointer.press (m.playback.apply.getCentre ());
    pointer.release (m.playback.apply.getCentre ());
    EXPECT_FALSE (roll.panels.playbackSettingsOpen);
    const auto& sketch = processor.getParts ().getSketchSettings ();
    EXPECT_DOUBLE_EQ (sketch.loopCount.load (), 2.0);
    EXPECT_DOUBLE_EQ (sketch.loopStartBar.load (), 3.0);
    EXPECT_DOUBLE_EQ (editor.loop.count, 2.0);
    EXPECT_DOUBLE_EQ (editor.loop.startBar, 3.0);
}

// Fractions typed into Playback Settings are what the audio plays and what a reload brings back.
// In 4/4 a start bar of 2.5 puts the sketch's beat 0 six beats into the host's timeline, and a
// count of 2.5 plays the loop [4, 8) two and a half times: host positions fold until the count
// ends at sketch beat 14.
TEST (EditorMenus, PlaybackSettingsFractionsArePlayedSavedAndReloaded)
{
    test::ProcessorRig rig (QuirkstaveAudioProcessor::Edition::instrument, 48000.0, 480);
    // Stands in for the host's transport: setting its ppq before a block decides where in the
    // host's timeline that block starts.
    test::HostHead head;
    rig.processor.setPlayHead (&head);
    test::RenderLog log;
    log.attach (rig.processor);
    // Opens the modal through its chip and returns the two texts it shows. With null texts it
    // changes nothing and leaves the modal open; otherwise it types both values and clicks APPLY.
    const auto openAndApply = [] (PianoRollEditor& roll, const char* bar, const char* count)
    {
        test::paintRoll (roll);
        test::PointerDriver pointer (roll);
        const auto cog = roll.playbackHeader.cogRect.getCentre ();
        pointer.press (cog);
        pointer.release (cog);
        EXPECT_TRUE (roll.panels.playbackSettingsOpen) << "the AUTO chip opens the modal";
        // A lambda that returns a value cannot use ASSERT, which returns nothing, so missing
        // fields are caught by this test and give an empty list. The list is named in full so that
        // both returns have the same type.
        if (roll.modals.startBarField == nullptr || roll.modals.loopCountField == nullptr)
            return juce::StringArray{};
        const juce::StringArray shown{roll.modals.startBarField->getText (), roll.modals.loopCountField->getText ()};
        if (bar != nullptr)
        {
            roll.modals.startBarField->setText (bar, true);
            roll.modals.loopCountField->setText (count, true);
            // Painted again after the typing, so that the position of APPLY is read from the
            // current layout.
            test::paintRoll (roll);
            const auto apply = roll.settingsModals.playback.apply.getCentre ();
            pointer.press (apply);
            pointer.release (apply);
            EXPECT_FALSE (roll.panels.playbackSettingsOpen);
        }
        return shown;
    };
    juce::MemoryBlock saved;
    {
        QuirkstaveAudioProcessorEditor editor (rig.processor);
        openAndApply (editor.getPianoRoll (), "2.5", "2.5");
        const auto& sketch = rig.processor.getParts ().getSketchSettings ();
        EXPECT_DOUBLE_EQ (sketch.loopStartBar.load (), 2.5);
        EXPECT_DOUBLE_EQ (sketch.loopCount.load (), 2.5);
        EXPECT_DOUBLE_EQ (editor.loop.count, 2.5) << "the playhead wraps by the same count";
        EXPECT_DOUBLE_EQ (editor.loop.startBar, 2.5);

        rig.processor.setLoopRange (4.0, 8.0);
        struct Case
        {
            double ppq, start;
        };
        // Host beat 15 is sketch beat 9, five beats past the loop start, and folds to 5. Host beat
        // 19 is sketch beat 13 and folds to 5 as well. Host beat 20.5 is sketch beat 14.5, past
        // the end of the count at 4 + 2.5 x 4 = 14, so it plays on unfolded.
        for (const auto c : {Case{6.0, 0.0}, Case{15.0, 5.0}, Case{19.0, 5.0}, Case{20.5, 14.5}})
        {
            // Emptied for each case, so that the first entry is the start of the block just run
            // and not of an earlier one.
            log.renders.clear ();
            head.ppq = c.ppq;
            rig.run ();
            ASSERT_FALSE (log.renders.empty ()) << c.ppq;
            EXPECT_NEAR (log.renders[0].start, c.start, 1e-9) << "host at " << c.ppq;
        }
        saved = test::stateOf (rig.processor);
    }
    // The play head was declared after the rig and is destroyed before it, so it is detached here
    // to leave the processor no pointer to a dead object.
    rig.processor.setPlayHead (nullptr);

    const auto root = readSketchContainer (saved.getData (), saved.getSize ());
    ASSERT_NE (root, nullptr);
    EXPECT_DOUBLE_EQ (root->getDoubleAttribute ("loopStartBar"), 2.5);
    EXPECT_DOUBLE_EQ (root->getDoubleAttribute ("loopCount"), 2.5);
    QuirkstaveAudioProcessor again;
    again.setStateInformation (saved.getData (), (int) saved.getSize ());
    EXPECT_DOUBLE_EQ (again.getParts ().getSketchSettings ().loopStartBar.load (), 2.5);
    EXPECT_DOUBLE_EQ (again.getParts ().getSketchSettings ().loopCount.load (), 2.5);
    QuirkstaveAudioProcessorEditor editor (again);
    EXPECT_EQ (openAndApply (editor.getPianoRoll (), nullptr, nullptr).joinIntoString ("|"), "2.50|2.50")
        << "the next opening shows both fractions";
    EXPECT_DOUBLE_EQ (editor.loop.count, 2.5);
    EXPECT_DOUBLE_EQ (editor.loop.startBar, 2.5);

    // Another sketch opened into the running window: its values, not the last ones, are shown and kept.
    {
        // The last call passed no texts and so left the modal open. It is cancelled here, because
        // the next call starts by clicking the chip to open it.
        auto& roll = editor.getPianoRoll ();
        test::PointerDriver pointer (roll);
        const auto cancel = roll.settingsModals.playback.cancel.getCentre ();
        pointer.press (cancel);
        pointer.release (cancel);
        ASSERT_FALSE (roll.panels.playbackSettingsOpen);
    }
    editor.getTick ().run (); // the running window's first tick, before the sketch comes
    QuirkstaveAudioProcessor other;
    other.getParts ().getSketchSettings ().loopStartBar = 3.0;
    other.getParts ().getSketchSettings ().loopCount = 4.0;
    const auto otherState = test::stateOf (other);
    again.setStateInformation (otherState.getData (), (int) otherState.getSize ());
    // Loading the state changes the processor; the open window takes the new values over in its
    // tick, so this has to run before the roll is read.
    editor.getTick ().run ();
    auto& roll = editor.getPianoRoll ();
    EXPECT_DOUBLE_EQ (roll.firstBarNumber, 3.0) << "the bars are numbered from the opened sketch's start";
    EXPECT_EQ (openAndApply (roll, nullptr, nullptr).joinIntoString ("|"), "3.00|4")
        << "not the last sketch's 2.50|2.50";
}

// REC on the lane panel's Pressure, Slide, Pan and CC tabs is the switch a take reads, the one the
// REC panel and the Record menu flip.
TEST (EditorMenus, TheLanePanelsRecArmsWhatATakeRecords)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    auto& recorder = processor.getParts ().getRecorder ();
    auto& recording = editor.getTick ().getRecording ();
    const int laneId = roll.getSequence ().addCCLane (74, "Cutoff", 0, 1);
    // The new lane is in the sequence only until the roll syncs. Without this the panel would have
    // no CC tab to click.
    roll.syncLanesFromModel ();
    roll.setExpressionPanelOpen (true);
    const auto& state = roll.lanePanel.state ();
    test::PointerDriver pointer (roll);
    // Each click ends with a paint, so the layout read for the next click already matches the tab
    // that was just chosen.
    auto click = [&] (juce::Rectangle<float> area)
    {
        ASSERT_FALSE (area.isEmpty ());
        pointer.press (area.getCentre ());
        pointer.release (area.getCentre ());
        test::paintRoll (roll);
    };
    test::paintRoll (roll);

    click (state.layout.tabs[pressureTab]);
    // The starting value is read, not assumed, and the checks ask only that a click inverts it. A
    // change of the default would not break the test.
    const bool pressure = recorder.recordPressure.load ();
    EXPECT_EQ (state.isArmed (pressureTab, -1), pressure) << "the button shows the recorder's switch";
    // There is one REC button for all tabs and it acts on the tab in front, so the tab has to be
    // clicked before it.
    click (state.layout.rec);
    EXPECT_EQ (recorder.recordPressure.load (), ! pressure);
    EXPECT_EQ (roll.recordArm.armed[RecordArmClicks::pressure], ! pressure) << "the REC panel shows it";
    EXPECT_EQ (state.isArmed (pressureTab, -1), ! pressure);

    // The REC panel's switch shows on the lane panel's button.
    const bool pan = recorder.recordPan.load ();
    // Pan is flipped once from the REC panel and once with the lane panel's button, so the
    // recorder ends where it began. Two separate switches would leave it changed.
    roll.recordArm.flip (RecordArmClicks::pan);
    click (state.layout.tabs[panTab]);
    EXPECT_EQ (state.isArmed (panTab, -1), ! pan);
    click (state.layout.rec);
    EXPECT_EQ (recorder.recordPan.load (), pan);

    ASSERT_EQ (state.layout.ccTabs.size (), 1u);
    click (state.layout.ccTabs[0]);
    // A CC tab is asked about together with its lane id, while the pressure and pan tabs pass -1
    // because no lane belongs to them.
    EXPECT_FALSE (state.isArmed (ccTab, laneId));
    click (state.layout.rec);
    EXPECT_TRUE (recording.armedLanes.at (laneId)) << "the take records the lane";
    EXPECT_TRUE (roll.recordArm.isLaneArmed (laneId));
    EXPECT_TRUE (state.isArmed (ccTab, laneId));
}

TEST (EditorMenus, NewWorkspaceLeavesNothingUnsavedInTheDocumentTheHostSaves)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    processor.getParts ().getMainSequence ().addNoteAt (60, 0.0, 1.0);
    // Confirms that the added note really counts as unsaved; otherwise the check after the reset
    // would pass without proving anything.
    ASSERT_TRUE (processor.hasUnsavedNotes ());

    editor.resetWorkspace (true);
    EXPECT_FALSE (processor.hasUnsavedNotes ()) << "the new workspace has no unsaved changes";
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto root = readSketchContainer (state.getData (), state.getSize ());
    ASSERT_NE (root, nullptr);
    // Read as text on purpose: a missing attribute gives an empty string and fails, while reading
    // a number would turn it into 0 and pass.
    EXPECT_EQ (root->getStringAttribute ("dirty"), "0");
}

TEST (EditorMenus, HelpFromTheFileMenuWakesTheRollsAnimationTimer)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll ();
    roll.stopTimer (); // the roll's tick sleeps while nothing in it moves
    editor.getMenus ().handleFileMenuResult (14);
    EXPECT_TRUE (roll.panels.helpBarOpen);
    EXPECT_TRUE (roll.isTimerRunning ());
    // The interval is in milliseconds, so 33 means about 30 ticks a second.
    EXPECT_EQ (roll.getTimerInterval (), 33);
}

TEST (EditorMenus, TheSynthMenuListsTheThreeBuiltInInstrumentsAndNoKit)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    // With no detected plug-ins, the rows before the separator can only be the built-in
    // instruments.
    processor.getPluginScanner ().setEntries ({});
    std::vector<juce::String> files;
    const auto items = walk (editor.getMenus ().buildSynthMenu (files));
    EXPECT_FALSE (items.joinIntoString ("|").contains ("Quirkstave Kit"));
    // Makes sure that a fourth row exists before it is looked at; rows 0 to 2 are the instruments.
    ASSERT_GE (items.size (), 4);
    EXPECT_EQ (items[3], "-") << "the separator follows the three built-in instruments";
}
