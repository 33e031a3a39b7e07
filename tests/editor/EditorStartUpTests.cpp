/*
 * Opens editors on fresh processors and checks what start-up does to the sketch, the roll, the
 * shared settings and the files on disk. Most effects are there as soon as the constructor
 * returns; the host tip and the window report come seconds later and need the message loop pumped.
 * The settings, the gamepad manager, the standalone holder and the Templates folder are shared by
 * the whole process, so tests set what they depend on before they open an editor, and some put it
 * back afterwards. Each processor is declared before its editor, which refers to it and is
 * destroyed first.
 */
#include "app/GamepadManager.h"
#include "editor/PanelStandIns.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "editor/TemplateFiles.h"
#include "editor/WindowReport.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "services/online/OnlineServices.h"
#include "settings/Folders.h"
#include "sketch/SketchContainer.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <juce_audio_devices/juce_audio_devices.h>

using namespace quirkstave;

namespace
{
juce::File defaultTemplate ()
{
    return documentsDataFolder ().getChildFile ("Templates").getChildFile ("Default.qvt");
}

/** A template as a user saves one: a sketch document as XML text with its own bend range and notes. */
void writeTemplate (const juce::File& file, int bendRange, int notes)
{
    // A throwaway processor supplies the document, so the template has the form of a real saved
    // sketch.
    QuirkstaveAudioProcessor source;
    source.getSketchSettings ().mpePitchBendRange = bendRange;
    // Three notes become 60, 61 and 62, starting at 0, 1 and 2.
    for (int i = 0; i < notes; ++i)
        source.getMainSequence ().addNoteAt (60 + i, i, 1.0);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    // The saved state is a container, while a template is plain XML text, so the tree is unpacked
    // first.
    auto tree = readSketchContainer (state.getData (), state.getSize ());
    // A failed ASSERT leaves only this helper; the calling test carries on without a new file.
    ASSERT_NE (tree, nullptr);
    tree->setAttribute ("isTemplate", 1);
    file.getParentDirectory ().createDirectory ();
    ASSERT_TRUE (file.replaceWithText (tree->toString ()));
}
} // namespace

TEST (EditorStartUp, TheFirstEditorOfAnEmptySketchAppliesTheDefaultTemplateOnce)
{
    // A fresh sketch has a bend range of 48, so 24 can only come from this file.
    writeTemplate (defaultTemplate (), 24, 3);
    QuirkstaveAudioProcessor processor;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        // Nothing pumps messages in between: the template is applied before the constructor
        // returns.
        EXPECT_EQ (processor.getSketchSettings ().mpePitchBendRange.load (), 24);
        EXPECT_EQ (processor.getMainSequence ().getNoteCount (), 0) << "a template brings settings, not notes";
        EXPECT_TRUE (editor.getRoll ().getNoticeTitle ().isEmpty ()) << "quiet";
    }
    // The file now says 12, and the sketch still has no notes. If the second editor applied the
    // template again, the range would change from 24 to 12.
    writeTemplate (defaultTemplate (), 12, 0);
    QuirkstaveAudioProcessorEditor reopened (processor);
    EXPECT_EQ (processor.getSketchSettings ().mpePitchBendRange.load (), 24)
        << "a later editor leaves the sketch alone";
}

TEST (EditorStartUp, NoDefaultTemplateOverARestoredOrNonEmptySketch)
{
    // The template is there to be taken, so the 48 in both blocks below means it was passed over.
    writeTemplate (defaultTemplate (), 24, 0);
    {
        QuirkstaveAudioProcessor processor;
        processor.getMainSequence ().addNoteAt (60, 0.0, 1.0);
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_EQ (processor.getSketchSettings ().mpePitchBendRange.load (), 48) << "notes in the sketch";
    }
    {
        QuirkstaveAudioProcessor processor;
        // The flag alone is enough: this sketch is as empty as one that would get the template.
        processor.sketchStateRestored = true;
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_EQ (processor.getSketchSettings ().mpePitchBendRange.load (), 48) << "a restored sketch";
    }
    defaultTemplate ().deleteFile ();
    // Removes the whole folder, so the editor has to make it again.
    defaultTemplate ().getParentDirectory ().deleteRecursively ();
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    EXPECT_TRUE (defaultTemplate ().getParentDirectory ().isDirectory ())
        << "the Templates folder is made when missing";
}

TEST (EditorStartUp, ApplyingATemplateKeepsTheNotesAndSaysSo)
{
    const auto file = documentsDataFolder ().getChildFile ("Templates").getChildFile ("Bright keys.qvt");
    // The file holds five notes and the sketch two. A count of two afterwards rules out both
    // replacing (5) and adding (7).
    writeTemplate (file, 36, 5);
    QuirkstaveAudioProcessor processor;
    processor.getMainSequence ().addNoteAt (60, 0.0, 1.0);
    processor.getMainSequence ().addNoteAt (62, 1.0, 1.0);
    QuirkstaveAudioProcessorEditor editor (processor);
    // Existing notes block the template at start-up, but not one that is applied by request.
    ASSERT_TRUE (applyTemplate (editor, file, false));
    EXPECT_EQ (processor.getSketchSettings ().mpePitchBendRange.load (), 36);
    EXPECT_EQ (processor.getMainSequence ().getNoteCount (), 2);
    EXPECT_EQ (editor.getRoll ().getNoticeTitle (), "Template applied: Bright keys");
    EXPECT_EQ (editor.getRoll ().getNoticeDetail (), "2 existing note(s) kept - only settings changed");

    QuirkstaveAudioProcessor empty;
    QuirkstaveAudioProcessorEditor second (empty);
    ASSERT_TRUE (applyTemplate (second, file, false));
    // Without notes in the sketch there is nothing to report as kept, so the detail text is a
    // different one.
    EXPECT_EQ (second.getRoll ().getNoticeDetail (), "Settings loaded");
}

TEST (EditorStartUp, ADamagedTemplateChangesNothing)
{
    const auto folder = documentsDataFolder ().getChildFile ("Templates");
    folder.createDirectory ();
    juce::String deep;
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";
    // Every row with a bend range says 12, so a refused file that still got through would show
    // against the 48. The root's name must match in case too, and the entity row has the right
    // root: its document type declaration is what sets it apart.
    const struct
    {
        const char* name;
        juce::String text;
    } table[] = {
        {"empty.qvt", ""},
        {"not-xml.qvt", "this is not a sketch"},
        {"other-root.qvt", "<Sketch mpePitchBendRange=\"12\"/>"},
        {"wrong-case.qvt", "<quirkstave mpePitchBendRange=\"12\"/>"},
        {"deep.qvt", "<Quirkstave mpePitchBendRange=\"12\">" + deep},
        {"entity.qvt", "<!DOCTYPE q [<!ENTITY x \"y\">]><Quirkstave mpePitchBendRange=\"12\"/>"},
    };
    QuirkstaveAudioProcessor processor;
    // The note has two uses: it must survive each refusal, and it keeps a default template left in
    // the folder from changing the starting range of 48.
    processor.getMainSequence ().addNoteAt (60, 0.0, 1.0);
    QuirkstaveAudioProcessorEditor editor (processor);
    for (const auto& row : table)
    {
        const auto file = folder.getChildFile (row.name);
        ASSERT_TRUE (file.replaceWithText (row.text));
        EXPECT_FALSE (applyTemplate (editor, file, false)) << row.name;
        EXPECT_EQ (processor.getSketchSettings ().mpePitchBendRange.load (), 48) << row.name;
        EXPECT_EQ (processor.getMainSequence ().getNoteCount (), 1) << row.name;
    }
    EXPECT_FALSE (applyTemplate (editor, folder.getChildFile ("missing.qvt"), false));
    EXPECT_FALSE (applyTemplate (editor, folder, false)) << "a folder";
    // A refusal is told by the return value alone; the roll shows no notice.
    EXPECT_TRUE (editor.getRoll ().getNoticeTitle ().isEmpty ());
}

TEST (EditorStartUp, AReopenedEditorShowsThePatternLastEdited)
{
    QuirkstaveAudioProcessor processor;
    auto& arrangement = processor.getArrangement ();
    processor.ensurePatternExists ();
    // This reference is used to the end of the test, so no further pattern is added after it.
    auto& verse = arrangement.addPattern ("Verse", 16.0);
    verse.trig = true;
    arrangement.addTrack ("One");
    arrangement.addTrack ("Two"); // tracks live in a vector: take references only once both exist
    auto& early = arrangement.addClip (arrangement.tracks ()[0], 1, verse.id);
    // The roll's time offset is the clip's start less its pattern offset: 8 - 2 = 6 on the first
    // track, 32 - 4 = 28 on the second. The two differ so that the result tells which track was
    // used.
    early.start = 8.0, early.patOff = 2.0;
    auto& later = arrangement.addClip (arrangement.tracks ()[1], 2, verse.id);
    later.start = 32.0, later.patOff = 4.0;
    // Must be set before the editor opens, because the constructor reads it.
    processor.sketchDoc.editedPatternId = verse.id;

    QuirkstaveAudioProcessorEditor editor (processor);
    EXPECT_EQ (editor.rollPatternId, verse.id);
    // Compares addresses: the roll edits the pattern's own sequence, not a copy.
    EXPECT_EQ (&editor.getRoll ().getSequence (), &verse.getSequence ());
    EXPECT_DOUBLE_EQ (editor.getRoll ().getTimeOffset (), 28.0) << "the last track that plays it decides";
    EXPECT_TRUE (editor.isRollPatternTrigger ());
    EXPECT_EQ (editor.getRoll ().getToastText (), "Editing Verse");

    // A pattern since deleted: the roll stays on the live pattern.
    QuirkstaveAudioProcessor other;
    other.sketchDoc.editedPatternId = 999;
    QuirkstaveAudioProcessorEditor second (other);
    EXPECT_EQ (second.rollPatternId, 1);
    EXPECT_EQ (&second.getRoll ().getSequence (), &other.getMainSequence ());
}

TEST (EditorStartUp, SongModeFollowsTheRememberedValue)
{
    const struct
    {
        int remembered;
        bool playlistOpen;
        // A remembered 1 or 0 wins, and the first two rows set the playlist against it to prove
        // that. With -1 nothing is remembered and the open playlist decides.
        bool songMode;
    } table[] = {{1, false, true}, {0, true, false}, {-1, true, true}, {-1, false, false}};
    auto& settings = AppSettings::instance ();
    for (const auto& row : table)
    {
        settings.playlistOpen = row.playlistOpen;
        QuirkstaveAudioProcessor processor;
        processor.rememberedSongMode = row.remembered;
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_EQ (editor.isSongMode (), row.songMode) << row.remembered << " " << row.playlistOpen;
    }
    // The settings outlive this test, so the playlist is closed again for those that follow.
    settings.playlistOpen = false;
}

TEST (EditorStartUp, RecordingRateFlagAndUpdateCheck)
{
    auto& settings = AppSettings::instance ();
    for (const bool high : {true, false})
    {
        settings.mpeHighSampleRecording = high;
        QuirkstaveAudioProcessor processor;
        // Starts as the opposite of the setting, so agreement afterwards must be the editor's
        // doing.
        processor.highSampleRateRecording = ! high;
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_EQ (processor.highSampleRateRecording.load (), high);
        // The counter belongs to the whole process and may already have been raised by earlier
        // editors, hence at least one and not exactly one.
        EXPECT_GE (onlineServices ().checksStarted.load (), 1);
    }
}

TEST (EditorStartUp, TheBitwigTipComesOnceUnderBitwigsClapHost)
{
    auto& settings = AppSettings::instance ();
    const struct
    {
        const char* host;
        bool noteExpressions;
        bool shown;
        const char* why;
    } table[] = {
        {nullptr, false, false, "not a CLAP host"},
        {"REAPER", false, false, "another CLAP host"},
        {"Bitwig Studio", true, false, "per-note bends already on"},
        {"Bitwig Studio", false, true, "the tip"},
        {"Bitwig Studio", false, false, "only once"},
    };
    for (const auto& row : table)
    {
        settings.clapNoteExpressions = row.noteExpressions;
        QuirkstaveAudioProcessor processor;
        if (row.host != nullptr)
            processor.setClapHostName (row.host);
        QuirkstaveAudioProcessorEditor editor (processor);
        test::pumpMessages (2000);
        EXPECT_TRUE (editor.getRoll ().getNoticeTitle ().isEmpty ()) << row.why << ": not before 2.5 s";
        // Up to 40 rounds of 25 ms add one second to the two already pumped, which passes the 2.5
        // s mark. Rows without a tip use up the whole second.
        for (int i = 0; i < 40 && editor.getRoll ().getNoticeTitle ().isEmpty (); ++i)
            test::pumpMessages (25);
        EXPECT_EQ (editor.getRoll ().getNoticeTitle () == "Driving Polymer or another Bitwig synth?", row.shown)
            << row.why;
        if (row.shown)
        {
            EXPECT_EQ (editor.getRoll ().getNoticeDetail (),
                       "Turn on Per-note bends in MIDI Settings > MIDI OUT so each note bends there.");
            EXPECT_TRUE (settings.bitwigTipShown);
        }
    }
    settings.clapNoteExpressions = false;
    // An editor closed before the tip is due leaves nothing behind.
    settings.bitwigTipShown = false;
    {
        QuirkstaveAudioProcessor processor;
        processor.setClapHostName ("Bitwig Studio");
        QuirkstaveAudioProcessorEditor editor (processor);
    }
    // Longer than the tip's delay, so a timer that outlived its editor would have fired by now.
    test::pumpMessages (2700);
    EXPECT_FALSE (settings.bitwigTipShown);
}

TEST (EditorStartUp, TheStandaloneEditorHoldsTheGameControllerWhileItLives)
{
    auto& gamepad = gamepadManager ();
    auto& settings = AppSettings::instance ();
    for (const bool enabled : {true, false})
    {
        settings.gamepadEnabled = enabled;
        // The type applies to the next processor constructed, so it is set just before and reset
        // right after; the plug-in further down must not be created as a standalone.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        QuirkstaveAudioProcessor standalone;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (standalone.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
        {
            QuirkstaveAudioProcessorEditor editor (standalone);
            // The receiver is installed even when the controller is switched off; the setting
            // decides only whether the manager starts.
            EXPECT_TRUE (gamepad.onUpdate != nullptr);
            EXPECT_EQ (gamepad.isStarted (), enabled);
        }
        EXPECT_TRUE (gamepad.onUpdate == nullptr) << "the closed editor leaves no receiver behind";
        EXPECT_FALSE (gamepad.isStarted ());
    }
    // Switched on again, so that the manager staying idle below is due to the plug-in type and not
    // to the setting.
    settings.gamepadEnabled = true;
    QuirkstaveAudioProcessor plugin;
    QuirkstaveAudioProcessorEditor editor (plugin);
    EXPECT_TRUE (gamepad.onUpdate == nullptr) << "plug-ins leave the controller alone";
    EXPECT_FALSE (gamepad.isStarted ());
    settings.gamepadEnabled = false;
}

TEST (WindowReport, FileTextEndsWithTheHostLogsInCrLf)
{
    // A lone LF becomes CR LF, and an empty log is written as none.
    EXPECT_EQ (windowReportFileText ("a\nb", "", ""), "a\r\nb\r\nhost_fit none\r\nhost_scale_calls none\r\n");
    // A CR LF already there is not doubled, and the logs keep their trailing blank.
    EXPECT_EQ (windowReportFileText ("a\r\nb", "fit 10x10 ", "1.250 2.000 "),
               "a\r\nb\r\nhost_fit fit 10x10 \r\nhost_scale_calls 1.250 2.000 \r\n");
}

TEST (WindowReport, APlugInEditorWritesItFourSecondsAfterOpening)
{
    const auto file = windowReportFile ();
    // A report from an earlier run would make both existence checks meaningless.
    file.deleteFile ();
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor early (processor);
        test::pumpMessages (200);
    }
    // With the 200 ms before it this passes the four-second mark, counted from when the closed
    // editor opened.
    test::pumpMessages (4200);
    EXPECT_FALSE (file.exists ()) << "an editor closed within four seconds writes nothing";

    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    // Both calls must appear in the report in this order, with three decimals each.
    editor.setScaleFactor (1.5f);
    editor.setScaleFactor (1.0f);
    // Waits up to 120 x 50 ms = 6 s, but stops as soon as the file appears.
    for (int i = 0; i < 120 && ! file.existsAsFile (); ++i)
        test::pumpMessages (50);
    ASSERT_TRUE (file.existsAsFile ());
    const auto text = file.loadFileAsString ();
    EXPECT_TRUE (text.startsWith ("== Quirkstave window report ==\r\n"));
    EXPECT_TRUE (text.endsWith ("\r\nhost_fit none\r\nhost_scale_calls 1.500 1.000 \r\n")) << text;
    // Once each CR LF pair is taken out, any LF that remains stood alone.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    // Writing the report must leave no temporary file beside it.
    EXPECT_EQ (file.getParentDirectory ().findChildFiles (juce::File::findFiles, false, "*.tmp").size (), 0);
    EXPECT_EQ (file.getParentDirectory ().findChildFiles (juce::File::findFiles, false, ".window-report*").size (), 0);
}

TEST (EditorStartUp, TheStandaloneEditorListensToTheDeviceManagerOnlyWhileItLives)
{
    juce::AudioDeviceManager devices;
    StandaloneHolder holder;
    holder.deviceManager = &devices;
    StandaloneHolder::set (&holder);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    QuirkstaveAudioProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    juce::PropertySet properties;
    // The holder's properties and mute callback are filled in before an editor opens; the saver
    // writes its results into this set.
    holder.properties = &properties;
    holder.shouldMuteInput = [] { return true; };
    {
        QuirkstaveAudioProcessorEditor editor (standalone);
        // The synchronous form calls the listeners before it returns, so the count can be checked
        // without pumping messages.
        devices.sendSynchronousChangeMessage ();
        EXPECT_EQ (editor.getDeviceChangesHeard (), 1);
        EXPECT_TRUE (properties.containsKey ("audioSetup")) << "each change writes the device setup";
        EXPECT_TRUE (properties.getBoolValue ("shouldMuteInput"));
    }
    // The closed editor's saver is gone: a device change must not reach it.
    devices.sendSynchronousChangeMessage ();
    {
        QuirkstaveAudioProcessorEditor reopened (standalone);
        devices.sendSynchronousChangeMessage ();
        // The count belongs to each editor and starts afresh, so it is 1 here and not 2.
        EXPECT_EQ (reopened.getDeviceChangesHeard (), 1);
    }
    // The holder is a local object and must not stay registered after the test returns.
    StandaloneHolder::set (nullptr);

    QuirkstaveAudioProcessor plugin;
    QuirkstaveAudioProcessorEditor editor (plugin);
    // -1 means that there is no saver, as distinct from 0 for one that has heard nothing yet.
    EXPECT_EQ (editor.getDeviceChangesHeard (), -1) << "plug-ins have no device-state saver";
}
