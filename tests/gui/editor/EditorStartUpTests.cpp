/*
 * Builds editors over fresh processors and checks what opening, running and closing one does to
 * the sketch, the window, files on disk and objects shared by the process. Most cases prepare the
 * processor or the settings first, because the editor reads them while it is constructed, and then
 * look at the result. Work that the editor posts or delays shows up only after messages are
 * pumped. Settings, the game controller, the wheel hook, the standalone holder and the template
 * folder outlive each test, so values left there reach the next one. Whether an editor counts as
 * standalone depends on the wrapper type set just before its processor is constructed.
 */
#include "gui/app/GamepadManager.h"
#include "gui/editor/EditorWindowFit.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/StandaloneHolder.h"
#include "gui/editor/TemplateFiles.h"
#include "gui/editor/WheelRedirectHook.h"
#include "gui/editor/WindowReport.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchDocumentState.h"
#include "services/online/OnlineServices.h"
#include "settings/Folders.h"
#include "sketch/SketchContainer.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <chrono>
#include <thread>

using namespace quirkstave;

namespace
{
// Only builds the path. Neither the file nor the Templates folder has to exist, and one test
// deletes both on purpose.
juce::File defaultTemplate ()
{
    return documentsDataFolder ().getChildFile ("Templates").getChildFile ("Default.qvt");
}

/** A template as a user saves one: a sketch document as XML text with its own bend range and notes. */
void writeTemplate (const juce::File& file, int bendRange, int notes)
{
    // A throwaway processor produces the template, so the file has the format that the program
    // itself saves. Note i has pitch 60 + i and starts at i: three notes are 60, 61 and 62 at 0, 1
    // and 2.
    QuirkstaveAudioProcessor source;
    source.getParts ().getSketchSettings ().mpePitchBendRange = bendRange;
    for (int i = 0; i < notes; ++i)
        source.getParts ().getMainSequence ().addNoteAt (60 + i, i, 1.0);
    // The state is saved as a host would save it, then unpacked to its XML tree so that it can be
    // marked as a template and written as plain text.
    juce::MemoryBlock state;
    source.getStateInformation (state);
    auto tree = readSketchContainer (state.getData (), state.getSize ());
    // A failed ASSERT returns from this helper only. The calling test carries on and then fails at
    // its own checks as well.
    ASSERT_NE (tree, nullptr);
    tree->setAttribute ("isTemplate", 1);
    // The folder may be missing, for instance after the test that deletes it, and the write needs
    // it.
    file.getParentDirectory ().createDirectory ();
    ASSERT_TRUE (file.replaceWithText (tree->toString ()));
}
} // namespace

TEST (EditorStartUp, TheFirstEditorOfAnEmptySketchAppliesTheDefaultTemplateOnce)
{
    // 24 differs from the 48 that an untouched sketch has, so reading 24 later proves that the
    // template was applied.
    writeTemplate (defaultTemplate (), 24, 3);
    QuirkstaveAudioProcessor processor;
    {
        // No messages are pumped before the checks, so the template has to be applied within the
        // constructor.
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_EQ (processor.getParts ().getSketchSettings ().mpePitchBendRange.load (), 24);
        EXPECT_EQ (processor.getParts ().getMainSequence ().getNoteCount (), 0)
            << "a template brings settings, not notes";
        EXPECT_TRUE (editor.getPianoRoll ().notices.title ().isEmpty ()) << "quiet";
    }
    // The file now says 12. If the second editor applied the template again, the range would drop
    // from 24 to 12; with an unchanged file a repeat would go unnoticed.
    writeTemplate (defaultTemplate (), 12, 0);
    QuirkstaveAudioProcessorEditor reopened (processor);
    EXPECT_EQ (processor.getParts ().getSketchSettings ().mpePitchBendRange.load (), 24)
        << "a later editor leaves the sketch alone";
}

TEST (EditorStartUp, NoDefaultTemplateOverARestoredOrNonEmptySketch)
{
    writeTemplate (defaultTemplate (), 24, 0);
    {
        QuirkstaveAudioProcessor processor;
        // A single note is enough to make the sketch count as non-empty.
        processor.getParts ().getMainSequence ().addNoteAt (60, 0.0, 1.0);
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_EQ (processor.getParts ().getSketchSettings ().mpePitchBendRange.load (), 48) << "notes in the sketch";
    }
    {
        QuirkstaveAudioProcessor processor;
        // This sketch has no notes, so the flag alone must hold the template back. It has to be
        // set before the editor exists, since the constructor reads it.
        processor.getParts ().getEditorHandOver ().sketchStateRestored = true;
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_EQ (processor.getParts ().getSketchSettings ().mpePitchBendRange.load (), 48) << "a restored sketch";
    }
    defaultTemplate ().deleteFile ();
    // Takes the whole folder with everything in it, so later tests must write the templates they
    // need.
    defaultTemplate ().getParentDirectory ().deleteRecursively ();
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    EXPECT_TRUE (defaultTemplate ().getParentDirectory ().isDirectory ())
        << "the Templates folder is made when missing";
}

TEST (EditorStartUp, ApplyingATemplateKeepsTheNotesAndSaysSo)
{
    const auto file = documentsDataFolder ().getChildFile ("Templates").getChildFile ("Bright keys.qvt");
    // The template carries five notes and the sketch has two. A count of 2 afterwards rules out
    // both adding (7) and replacing (5).
    writeTemplate (file, 36, 5);
    QuirkstaveAudioProcessor processor;
    processor.getParts ().getMainSequence ().addNoteAt (60, 0.0, 1.0);
    processor.getParts ().getMainSequence ().addNoteAt (62, 1.0, 1.0);
    QuirkstaveAudioProcessorEditor editor (processor);
    ASSERT_TRUE (applyTemplate (editor, file, false));
    EXPECT_EQ (processor.getParts ().getSketchSettings ().mpePitchBendRange.load (), 36);
    EXPECT_EQ (processor.getParts ().getMainSequence ().getNoteCount (), 2);
    // The title uses the file's name without its extension.
    EXPECT_EQ (editor.getPianoRoll ().notices.title (), "Template applied: Bright keys");
    EXPECT_EQ (editor.getPianoRoll ().notices.detail (), "2 existing note(s) kept - only settings changed");

    // With no notes to keep, the detail line has a different wording, so the message depends on
    // the sketch and not on the template's five notes.
    QuirkstaveAudioProcessor empty;
    QuirkstaveAudioProcessorEditor second (empty);
    ASSERT_TRUE (applyTemplate (second, file, false));
    EXPECT_EQ (second.getPianoRoll ().notices.detail (), "Settings loaded");
}

TEST (EditorStartUp, ADamagedTemplateChangesNothing)
{
    const auto folder = documentsDataFolder ().getChildFile ("Templates");
    // Lets this test run by itself, with no earlier test having made the folder.
    folder.createDirectory ();
    juce::String deep;
    // Five thousand elements opened inside one another and never closed. A parser that calls
    // itself for each level would go that deep before it noticed the missing end tags.
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";
    // The rows that carry a bend range use 12, so even a partly applied file would show as a
    // change from 48. Two rows differ from a valid template only in the root element's name, one
    // of them just in its case.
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
    // One sketch and one editor serve all the rows, so damage done by one file would still be
    // there for the next. That is why the values are checked after each row, with its name in the
    // message.
    QuirkstaveAudioProcessor processor;
    processor.getParts ().getMainSequence ().addNoteAt (60, 0.0, 1.0);
    QuirkstaveAudioProcessorEditor editor (processor);
    for (const auto& row : table)
    {
        const auto file = folder.getChildFile (row.name);
        ASSERT_TRUE (file.replaceWithText (row.text));
        EXPECT_FALSE (applyTemplate (editor, file, false)) << row.name;
        EXPECT_EQ (processor.getParts ().getSketchSettings ().mpePitchBendRange.load (), 48) << row.name;
        EXPECT_EQ (processor.getParts ().getMainSequence ().getNoteCount (), 1) << row.name;
    }
    EXPECT_FALSE (applyTemplate (editor, folder.getChildFile ("missing.qvt"), false));
    EXPECT_FALSE (applyTemplate (editor, folder, false)) << "a folder";
    // Checked once, after all eight refused attempts: a refusal raises no notice, whatever the
    // reason for it.
    EXPECT_TRUE (editor.getPianoRoll ().notices.title ().isEmpty ());
}

TEST (EditorStartUp, AReopenedEditorShowsThePatternLastEdited)
{
    QuirkstaveAudioProcessor processor;
    auto& arrangement = processor.getParts ().getArrangement ();
    // The live pattern is made first, so that the one added next is a second pattern with its own
    // id and sequence.
    processor.ensurePatternExists ();
    auto& verse = arrangement.addPattern ("Verse", 16.0);
    verse.trig = true;
    arrangement.addTrack ("One");
    arrangement.addTrack ("Two"); // tracks live in a vector: take references only once both exist
    // A clip's time offset is its start less its offset into the pattern. This one gives 8 - 2 =
    // 6, the next 32 - 4 = 28, and the roll is expected to take 28.
    auto& early = arrangement.addClip (arrangement.tracks ()[0], 1, verse.id);
    early.start = 8.0, early.patOff = 2.0;
    auto& later = arrangement.addClip (arrangement.tracks ()[1], 2, verse.id);
    later.start = 32.0, later.patOff = 4.0;
    // Has to be set before the editor is constructed, which is when the roll picks its pattern.
    processor.sketchDoc.editedPatternId = verse.id;

    QuirkstaveAudioProcessorEditor editor (processor);
    EXPECT_EQ (editor.rollPatternId, verse.id);
    // Compares addresses: the roll must edit the pattern's own sequence, and an equal copy would
    // not do.
    EXPECT_EQ (&editor.getPianoRoll ().getSequence (), &verse.getSequence ());
    EXPECT_DOUBLE_EQ (editor.getPianoRoll ().getTimeOffset (), 28.0) << "the last track that plays it decides";
    EXPECT_TRUE (editor.isRollPatternTrigger ());
    EXPECT_EQ (editor.getPianoRoll ().notices.toastText (), "Editing Verse");
    EXPECT_EQ (editor.currentPatternName (), "Verse");

    // A pattern since deleted: the roll stays on the live pattern.
    QuirkstaveAudioProcessor other;
    // No pattern has this id. The editor must fall back to pattern 1, whose notes are the main
    // sequence.
    other.sketchDoc.editedPatternId = 999;
    QuirkstaveAudioProcessorEditor second (other);
    EXPECT_EQ (second.rollPatternId, 1);
    EXPECT_EQ (&second.getPianoRoll ().getSequence (), &other.getParts ().getMainSequence ());
}

TEST (EditorStartUp, SongModeFollowsTheRememberedValue)
{
    // A remembered 1 or 0 wins even where the playlist setting says the opposite, as the first two
    // rows show. With -1 nothing is remembered and song mode follows whether the playlist is open.
    const struct
    {
        int remembered;
        bool playlistOpen;
        bool songMode;
    } table[] = {{1, false, true}, {0, true, false}, {-1, true, true}, {-1, false, false}};
    auto& settings = AppSettings::instance ();
    for (const auto& row : table)
    {
        settings.playlistOpen = row.playlistOpen;
        QuirkstaveAudioProcessor processor;
        processor.getParts ().getEditorHandOver ().rememberedSongMode = row.remembered;
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_EQ (editor.isSongMode (), row.songMode) << row.remembered << " " << row.playlistOpen;
    }
    // The settings are shared by the whole process, so the value is put back for the tests that
    // follow.
    settings.playlistOpen = false;
}

TEST (EditorStartUp, RecordingRateFlagAndUpdateCheck)
{
    auto& settings = AppSettings::instance ();
    for (const bool high : {true, false})
    {
        settings.mpeHighSampleRecording = high;
        QuirkstaveAudioProcessor processor;
        // Starts as the opposite of the setting, so the check passes only if the editor really
        // copies the setting across.
        processor.getParts ().getEditorHandOver ().highSampleRateRecording = ! high;
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_EQ (processor.getParts ().getEditorHandOver ().highSampleRateRecording.load (), high);
        // Only a lower bound: the counter belongs to the shared services object, and editors
        // opened earlier may have raised it too.
        EXPECT_GE (onlineServices ().checksStarted.load (), 1);
    }
}

TEST (EditorStartUp, TheBitwigTipComesOnceUnderBitwigsClapHost)
{
    auto& settings = AppSettings::instance ();
    // The order of the rows matters. The fourth shows the tip and sets bitwigTipShown, and the
    // fifth has the same inputs but must stay quiet because of that.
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
        // Stops short of the 2.5 seconds after which the tip is due, so a tip that came too early
        // would be caught here.
        test::pumpMessages (2000);
        EXPECT_TRUE (editor.getPianoRoll ().notices.title ().isEmpty ()) << row.why << ": not before 2.5 s";
        // Where the tip is expected, the wait ends as soon as it appears. Where it is not, there
        // is nothing to wait for, so a fixed time must pass: 2000 + 1000 = 3000, beyond 2500.
        if (row.shown)
            test::pumpUntil ([&] { return ! editor.getPianoRoll ().notices.title ().isEmpty (); });
        else
            test::pumpMessages (1000); // well past the tip's time
        EXPECT_EQ (editor.getPianoRoll ().notices.title () == "Driving Polymer or another Bitwig synth?", row.shown)
            << row.why;
        if (row.shown)
        {
            EXPECT_EQ (editor.getPianoRoll ().notices.detail (),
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
    // Longer than the tip's delay, so a timer that had survived the editor would have fired by now
    // and set the flag.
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
        // The type is read by the next processor's constructor, so it is set just before and put
        // back just after. Left in place, it would make later processors standalone as well.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        QuirkstaveAudioProcessor standalone;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (standalone.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
        {
            QuirkstaveAudioProcessorEditor editor (standalone);
            // The receiver is installed whether or not the controller is enabled; only the polling
            // follows the setting.
            EXPECT_TRUE (gamepad.onUpdate != nullptr);
            EXPECT_EQ (gamepad.isStarted (), enabled);
        }
        EXPECT_TRUE (gamepad.onUpdate == nullptr) << "the closed editor leaves no receiver behind";
        EXPECT_FALSE (gamepad.isStarted ());
    }
    // With the setting on, a controller that stays stopped shows that being a plug-in is what
    // holds it back.
    settings.gamepadEnabled = true;
    QuirkstaveAudioProcessor plugin;
    {
        QuirkstaveAudioProcessorEditor editor (plugin);
        EXPECT_TRUE (gamepad.onUpdate == nullptr) << "plug-ins leave the controller alone";
        EXPECT_FALSE (gamepad.isStarted ());
        // The preferences' switch starts it in a plug-in too; the closing window stops it.
        editor.getPianoRoll ().preferences.outside.gamepadEnabled (true);
        EXPECT_TRUE (gamepad.isStarted ());
    }
    EXPECT_FALSE (gamepad.isStarted ()) << "a closed plug-in window leaves no controller polling";
    settings.gamepadEnabled = false;
}

TEST (WindowReport, FileTextEndsWithTheHostLogsInCrLf)
{
    // A bare line feed becomes CR LF, a missing final line end is added, and an empty log reads
    // "none".
    EXPECT_EQ (windowReportFileText ("a\nb", "", ""), "a\r\nb\r\nhost_fit none\r\nhost_scale_calls none\r\n");
    // A CR LF already in the text is not doubled, and the logs keep their trailing space.
    EXPECT_EQ (windowReportFileText ("a\r\nb", "fit 10x10 ", "1.250 2.000 "),
               "a\r\nb\r\nhost_fit fit 10x10 \r\nhost_scale_calls 1.250 2.000 \r\n");
}

TEST (WindowReport, APlugInEditorWritesItFourSecondsAfterOpening)
{
    const auto file = windowReportFile ();
    // A report left by an earlier editor would make both halves of this test meaningless.
    file.deleteFile ();
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor early (processor);
        test::pumpMessages (200);
    }
    // Together with the 200 before the editor closed, this passes the four seconds at which the
    // report would have been written.
    test::pumpMessages (4200);
    EXPECT_FALSE (file.exists ()) << "an editor closed within four seconds writes nothing";

    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    // Both calls come before the report is due, so they appear in its last line, in call order and
    // with three decimals.
    editor.setScaleFactor (1.5f);
    editor.setScaleFactor (1.0f);
    test::pumpUntil ([&] { return file.existsAsFile (); });
    ASSERT_TRUE (file.existsAsFile ());
    const auto text = file.loadFileAsString ();
    EXPECT_TRUE (text.startsWith ("== Quirkstave window report ==\r\n"));
    EXPECT_TRUE (text.endsWith ("\r\nhost_fit none\r\nhost_scale_calls 1.500 1.000 \r\n")) << text;
    // Once the CR LF pairs are taken out, any line feed that remains must have stood alone.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    // Together with the next check: the finished report is the only thing that may stay in the
    // folder, with no temporary file beside it.
    EXPECT_EQ (file.getParentDirectory ().findChildFiles (juce::File::findFiles, false, "*.tmp").size (), 0);
    EXPECT_EQ (file.getParentDirectory ().findChildFiles (juce::File::findFiles, false, ".window-report*").size (), 0);
}

TEST (EditorStartUp, TheStandaloneEditorListensToTheDeviceManagerOnlyWhileItLives)
{
    juce::AudioDeviceManager devices;
    StandaloneHolder holder;
    holder.deviceManager = &devices;
    // The global pointer now refers to a local object. It has to be cleared before this function
    // ends, or later editors would follow a dangling pointer.
    StandaloneHolder::set (&holder);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    QuirkstaveAudioProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    juce::PropertySet properties;
    holder.properties = &properties;
    holder.shouldMuteInput = [] { return true; };
    {
        QuirkstaveAudioProcessorEditor editor (standalone);
        // Listeners are called before this returns, so the count can be checked without pumping
        // messages.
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
        // The count belongs to the editor and starts afresh. The change sent while none was open
        // is not included, or this would be 2.
        EXPECT_EQ (reopened.getDeviceChangesHeard (), 1);
    }
    StandaloneHolder::set (nullptr);

    QuirkstaveAudioProcessor plugin;
    QuirkstaveAudioProcessorEditor editor (plugin);
    EXPECT_EQ (editor.getDeviceChangesHeard (), -1) << "plug-ins have no device-state saver";
}

TEST (EditorStartUp, PlugInEditorsShareOneWheelHookAndTheStandaloneUsesNone)
{
    // The counts below are absolute, so an editor leaked by an earlier test must stop this one
    // here.
    ASSERT_EQ (wheelRedirectHookUsers (), 0) << "no editor is open";
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        QuirkstaveAudioProcessor standalone;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        QuirkstaveAudioProcessorEditor editor (standalone);
        EXPECT_EQ (wheelRedirectHookUsers (), 0);
        EXPECT_FALSE (isWheelRedirectHookInstalled ());
    }
    QuirkstaveAudioProcessor a, b;
    // Held by pointer so that it can be closed halfway through the test, while its processor is
    // still alive.
    auto first = std::make_unique<QuirkstaveAudioProcessorEditor> (a);
    EXPECT_TRUE (isWheelRedirectHookInstalled ());
    {
        QuirkstaveAudioProcessorEditor second (b);
        EXPECT_EQ (wheelRedirectHookUsers (), 2);
    }
    EXPECT_EQ (wheelRedirectHookUsers (), 1);
    EXPECT_TRUE (isWheelRedirectHookInstalled ()) << "until the last plug-in editor goes";
    first.reset ();
    EXPECT_EQ (wheelRedirectHookUsers (), 0);
    EXPECT_FALSE (isWheelRedirectHookInstalled ());
}

TEST (EditorStartUp, TheOutputPillNamesTheFirstChannelAndHowManyThereAre)
{
    QuirkstaveAudioProcessor processor;
    auto& sketch = processor.getParts ().getSketchSettings ();
    // The output settings are in place before the editor is built, so the pill has to be right
    // from the start.
    sketch.multiChannelOut = true;
    sketch.multiChLo = 2;
    sketch.multiChHi = 9;
    QuirkstaveAudioProcessorEditor editor (processor);
    const auto& pill = editor.getHeader ().outputModePill.state;
    EXPECT_EQ (pill.firstChannel, 2);
    // Both ends count: 9 - 2 + 1 = 8. In the text "2-8" the second number is this count and not
    // the last channel.
    EXPECT_EQ (pill.channelCount, 8) << "channels 2 to 9";
    EXPECT_TRUE (outputPillText (pill).startsWith ("MULTI 2-8: "));
}

namespace
{
/** A standalone window as the application makes one: a frame with its own "Options" button. */
struct StandaloneFrame : juce::DocumentWindow
{
    explicit StandaloneFrame (juce::Component& content)
        : juce::DocumentWindow ("Quirkstave", juce::Colours::black, juce::DocumentWindow::allButtons)
    {
        options.setButtonText ("Options");
        // JUCE's ResizableWindow has its own addAndMakeVisible in debug builds, to warn against
        // adding children beside the content component. Naming the base class gets past that.
        juce::Component::addAndMakeVisible (options);
        // The editor remains a local of the test, so the window must not delete it. The flag fits
        // the window to the content, and the fixed bounds below then replace that size.
        setContentNonOwned (&content, true);
        setBounds (40, 40, 900, 600);
        addToDesktop (0);
        setVisible (true);
    }
    // Detaches the editor without deleting it. Tests declare the frame after the editor, so the
    // frame goes first and the editor is still alive here.
    ~StandaloneFrame () override { clearContentComponent (); }
    juce::TextButton options;
};
} // namespace

TEST (EditorStartUp, TheStandaloneFrameLosesItsOptionsButtonAndAPlugInsKeepsIt)
{
    for (const bool standaloneWrapper : {true, false})
    {
        if (standaloneWrapper)
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        QuirkstaveAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        QuirkstaveAudioProcessorEditor editor (processor);
        // The editor gets its window only now, after its constructor has finished, so it cannot
        // have found the button while it was being built.
        StandaloneFrame frame (editor);
        // Only a later message hides it. (Its delay is JUCE's timer, which a loaded machine stretches
        // and which may fire early by one of its thread's waits: no bound on the time holds.)
        EXPECT_TRUE (frame.options.isVisible ()) << "not at once";
        // Hiding can be waited for, but staying visible cannot, so the plug-in case simply lets a
        // fixed time pass.
        if (standaloneWrapper)
            test::pumpUntil ([&] { return ! frame.options.isVisible (); });
        else
            test::pumpMessages (650);
        EXPECT_EQ (frame.options.isVisible (), ! standaloneWrapper);
    }
}

TEST (EditorStartUp, FullScreenCoversTheDisplayOnePixelBeyondEachEdgeAndComesBackToIt)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    QuirkstaveAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    QuirkstaveAudioProcessorEditor editor (processor);
    StandaloneFrame frame (editor);
    const auto* display = juce::Desktop::getInstance ().getDisplays ().getPrimaryDisplay ();
    ASSERT_NE (display, nullptr);
    const auto area = display->totalArea;
    // The full display area, not just the part that taskbars leave free, grown by one pixel on
    // each side. A 1920 x 1080 display at 0, 0 gives -1, -1, 1922 x 1082.
    const juce::Rectangle<int> wanted (area.getX () - 1, area.getY () - 1, area.getWidth () + 2, area.getHeight () + 2);

    // Taken before the switch, because full screen resizes the editor and that size must not end
    // up in the saved state.
    const auto sizeBefore =
        std::pair (processor.copyEditorViewState ().editorW, processor.copyEditorViewState ().editorH);
    editor.getWindowFit ().toggleFitMode ();
    ASSERT_TRUE (editor.isFullscreen ());
    EXPECT_EQ (frame.getBounds (), wanted);
    EXPECT_EQ (std::pair (processor.copyEditorViewState ().editorW, processor.copyEditorViewState ().editorH),
               sizeBefore)
        << "the sketch keeps the window's size, not the display's";

    // Something moved the window (a restored state, the desktop): the posted refit puts it back.
    frame.setBounds (100, 80, 700, 500);
    // Posting only queues the refit, so the frame moves back once messages are pumped.
    editor.getWindowFit ().postFullscreenRefit ();
    test::pumpUntil ([&] { return frame.getBounds () == wanted; });
    EXPECT_EQ (frame.getBounds (), wanted);

    editor.getWindowFit ().toggleFitMode ();
    EXPECT_FALSE (editor.isFullscreen ());
    test::pumpMessagesFor (50); // the window it left takes its old bounds back first
    // Set after the pumping above, since the window's return to its old bounds would otherwise
    // overwrite these. The refit below then has a known position that it must leave alone.
    frame.setBounds (100, 80, 700, 500);
    editor.getWindowFit ().postFullscreenRefit ();
    test::pumpMessagesFor (50); // the posted refit has run
    EXPECT_EQ (frame.getBounds (), juce::Rectangle<int> (100, 80, 700, 500)) << "only in full screen";
}

TEST (WindowReport, ATargetHeldForAMomentIsReplacedOnALaterAttempt)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    const auto file = windowReportFile ();
    // Clears the path whether a report file or a folder stands there.
    file.deleteRecursively ();

    // A folder with something in it stands where the report goes: the move fails until it is gone.
    for (const int heldMs : {150, 1500})
    {
        // Creating the inner file also creates its parent, which turns the report's own path into
        // a folder that is not empty.
        ASSERT_TRUE (file.getChildFile ("held").create ());
        // The folder is removed from a second thread because the write below blocks this one while
        // it retries. After 150 ms an attempt is still to come; after 1500 ms all of them are
        // over. The captures are copies, so the thread shares no locals with the test.
        std::thread release (
            [file, heldMs]
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (heldMs));
                file.deleteRecursively ();
            });
        const bool written = writeWindowReport (editor);
        // Joined before any check: a failed ASSERT would return from the test, and destroying a
        // thread that is still joinable ends the program. It also ensures that the folder is gone
        // before the path is examined.
        release.join ();
        if (heldMs < 400)
        {
            EXPECT_TRUE (written);
            ASSERT_TRUE (file.existsAsFile ()) << "replaced on a later attempt";
            EXPECT_TRUE (file.loadFileAsString ().startsWith ("== Quirkstave window report ==\r\n"));
            // Frees the path, so that the next round can put its folder there.
            file.deleteFile ();
        }
        else
        {
            EXPECT_FALSE (written) << "five attempts, then it gives up";
            // The thread has removed the folder and the write gave up, so nothing at all may stand
            // at the path.
            EXPECT_FALSE (file.exists ());
        }
        EXPECT_EQ (file.getParentDirectory ().findChildFiles (juce::File::findFiles, false, ".window-report*").size (),
                   0)
            << "no temporary file is left behind";
    }
}
