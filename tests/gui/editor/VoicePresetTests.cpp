/*
 * Exercises the files behind the voice panel: the preset loaded when an editor opens, presets
 * saved and loaded by hand, the kept voice profile, and the route texts a sketch carries. Each
 * test builds a processor and one or more editors on it, writes small XML files into the real
 * preset and profile folders, then compares engine routes, panel rows and notices with what the
 * file said. The voice engine and the sketch lists belong to the processor, so they outlast an
 * editor, while the rows are asked from each editor's voice setup. Files must be in place before
 * the editor that is to read them is built.
 */
#include "gui/editor/EditorVoiceSetup.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/VoicePresets.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchLists.h"
#include "processor/VoiceInput.h"
#include "tests/gui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
/** Removes a file of the voice presets folder before and after a test. */
struct ScopedPresetFile
{
    // The deletion on entry covers a run that ended before its destructor, which would otherwise
    // leave a file for the next run to load. A test can then start from a missing file, as the
    // kept profile test does, or write its own.
    explicit ScopedPresetFile (const char* name) : file (voicePresetsFolder ().getChildFile (name))
    {
        file.deleteRecursively ();
    }
    ~ScopedPresetFile () { file.deleteRecursively (); }
    juce::File file;
};

// Wraps the given attributes in the Engine element of an otherwise empty preset, with the Layout,
// Recorder and UI elements present but bare. The text goes in unescaped, so a caller must pass
// well-formed name="value" pairs.
juce::String presetText (const juce::String& engineAttributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QVVoicePreset version=\"1\">\r\n  <Layout/>\r\n  <Engine "
           + engineAttributes + "/>\r\n  <Recorder/>\r\n  <UI/>\r\n</QVVoicePreset>\r\n";
}

// Puts every route into a known state, so that a route found on, or a target found set, can only
// come from what the test did afterwards.
void setRoutesOff (VoiceEngine& engine)
{
    for (auto& r : engine.routes)
        r.on = false, r.target = 0, r.smoothing = 0.0f;
}
} // namespace

TEST (VoicePresets, TheFirstEditorLoadsDefaultQuietlyAndALaterOneRebuildsTheRowsFromTheSwitches)
{
    ScopedPresetFile preset ("Default.qvp");
    // The attributes mix spellings on purpose: "1", "yes" and " T" must all switch a route on, and
    // "0" must switch one off. In routeSlots the second 3 is a repeat and 12 and -1 are no valid
    // indices, so "3,3,12,-1,0" leaves the rows 3 and 0, in that order.
    ASSERT_TRUE (preset.file.replaceWithText (presetText (
        "pressureEnabled=\"1\" loudSmooth=\"0.25\" loudTarget=\"-1\" tongueRouteOn=\"yes\" tongueTarget=\"74\" "
        "noiseRouteOn=\"0\" noiseCC=\"2\" punchRouteOn=\" T\" routeSlots=\"3,3,12,-1,0\"")));
    QuirkstaveAudioProcessor processor;
    // Must come before the editor is built, because the constructor loads the preset. Route 1,
    // which the preset does not mention, is then expected to stay off.
    setRoutesOff (processor.getParts ().getVoiceEngine ());
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        const auto& routes = processor.getParts ().getVoiceEngine ().routes;
        EXPECT_TRUE (routes[0].on.load ());
        EXPECT_FLOAT_EQ (routes[0].smoothing.load (), 0.25f);
        EXPECT_EQ (routes[0].target.load (), -1);
        EXPECT_TRUE (routes[3].on.load ()) << "\"yes\" is true";
        EXPECT_EQ (routes[3].target.load (), 74);
        EXPECT_FALSE (routes[4].on.load ());
        EXPECT_EQ (routes[4].target.load (), 2);
        EXPECT_TRUE (routes[10].on.load ()) << "leading blanks are skipped";
        EXPECT_FALSE (routes[1].on.load ()) << "a missing attribute changes nothing";
        EXPECT_EQ (editor.getVoiceSetup ().getActiveVoiceRoutes (), (std::vector<int>{3, 0}))
            << "repeats and out-of-range indices skipped";
        EXPECT_FALSE (editor.getPianoRoll ().notices.isVisible ()) << "quiet";
    }
    // The new text contradicts the state left by the first editor. Were it loaded, route 0 would
    // go off and the only row would be 5, so both checks below would fail.
    ASSERT_TRUE (preset.file.replaceWithText (presetText ("pressureEnabled=\"0\" routeSlots=\"5\"")));
    QuirkstaveAudioProcessorEditor reopened (processor);
    EXPECT_TRUE (processor.getParts ().getVoiceEngine ().routes[0].on.load ())
        << "a later editor does not reload the preset";
    // Routes 0, 3 and 10 were left on by the first preset and 4 was switched off. The rows come
    // back in index order, so the earlier order 3, 0 is not remembered across editors.
    EXPECT_EQ (reopened.getVoiceSetup ().getActiveVoiceRoutes (), (std::vector<int>{0, 3, 10}))
        << "the rows of the switches that are on";
}

TEST (VoicePresets, ADamagedOrForeignPresetChangesNothing)
{
    ScopedPresetFile preset ("Broken.qvp");
    juce::String deep;
    // Five thousand opening tags without a closing one, so the text is both far too deep and not
    // well formed.
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";
    // Each entry pairs a name for the failure message with the text of a file that must be
    // refused. Those which carry pressureEnabled would switch route 0 on if they were accepted by
    // mistake, which the loop checks. The backslash in the processing instruction keeps the
    // compiler from reading the two question marks and the bracket as a trigraph for a closing
    // brace.
    const std::vector<std::pair<const char*, juce::String>> table{
        {"not XML", "this is not a preset"},
        {"a voice profile", "<VoiceProfile name=\"x\"/>"},
        {"wrong case", "<qvVoicePreset><Engine pressureEnabled=\"1\"/></qvVoicePreset>"},
        {"entities", "<!DOCTYPE QVVoicePreset [<!ENTITY e \"1\">]><QVVoicePreset><Engine "
                     "pressureEnabled=\"&e;\"/></QVVoicePreset>"},
        {"deep nesting", "<QVVoicePreset>" + deep + "</QVVoicePreset>"},
        // JUCE's reader goes round forever on a processing instruction before text.
        {"an instruction before text", "<QVVoicePreset><?\?>r"},
        {"empty", ""},
    };
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    setRoutesOff (processor.getParts ().getVoiceEngine ());
    // Row 2 is a marker set after the editor's own start-up work. It has to survive every refused
    // load.
    editor.getVoiceSetup ().setActiveVoiceRoutes ({2});
    for (const auto& [name, text] : table)
    {
        ASSERT_TRUE (preset.file.replaceWithText (text));
        // Set again for each entry, since the loud load further down replaces the title and the
        // quiet check needs a known one to find unchanged.
        editor.getPianoRoll ().showNotice ("before", {}, 0.0f);
        EXPECT_FALSE (loadVoicePreset (editor, preset.file, true)) << name;
        EXPECT_EQ (editor.getPianoRoll ().notices.title (), "before") << name << ": quiet shows nothing";
        EXPECT_FALSE (loadVoicePreset (editor, preset.file, false)) << name;
        EXPECT_EQ (editor.getPianoRoll ().notices.title (), "Could not read preset") << name;
        EXPECT_EQ (editor.getPianoRoll ().notices.detail (), "Broken.qvp") << name;
        EXPECT_FALSE (processor.getParts ().getVoiceEngine ().routes[0].on.load ()) << name;
        EXPECT_EQ (editor.getVoiceSetup ().getActiveVoiceRoutes (), (std::vector<int>{2})) << name;
    }
    // Far larger than any preset: refused before it is read.
    {
        // A JUCE file stream opens an existing file at its end, so without the rewind and the
        // truncation the preset would be appended to the last table text. The block closes the
        // stream, and so flushes it, before the load.
        juce::FileOutputStream out (preset.file);
        ASSERT_TRUE (out.openedOk ());
        out.setPosition (0);
        out.truncate ();
        ASSERT_TRUE (out.writeText (presetText ("pressureEnabled=\"1\""), false, false, nullptr));
        // The 5 MiB of zero bytes follow a preset that would switch route 0 on, so the check of
        // that route after the block also shows that the valid head of the file had no effect.
        juce::MemoryBlock pad (5 * 1024 * 1024, true);
        ASSERT_TRUE (out.write (pad.getData (), pad.getSize ()));
    }
    EXPECT_FALSE (loadVoicePreset (editor, preset.file, true)) << "oversize";
    EXPECT_FALSE (loadVoicePreset (editor, voicePresetsFolder (), true)) << "a folder";
    EXPECT_FALSE (processor.getParts ().getVoiceEngine ().routes[0].on.load ());

    // The same preset text without the padding loads, which shows that the refusals above left the
    // editor able to load.
    ASSERT_TRUE (preset.file.replaceWithText (presetText ("pressureEnabled=\"1\"")));
    EXPECT_TRUE (loadVoicePreset (editor, preset.file, false));
    EXPECT_EQ (editor.getPianoRoll ().notices.title (), "Preset loaded: Broken");
    EXPECT_EQ (editor.getPianoRoll ().notices.detail (), "All tabs applied.");
    EXPECT_TRUE (editor.getVoiceSetup ().getActiveVoiceRoutes ().empty ())
        << "an Engine without routeSlots leaves no rows";
}

TEST (VoicePresets, TheKeptVoiceProfileIsReadAtStartUpAndABrokenOneIsIgnored)
{
    // The kept profile lives in the presets folder under a fixed name, so the same guard can
    // remove it.
    ScopedPresetFile kept ("VoiceProfile.xml");
    // One processor serves three editors in turn. The last one must show the constructed name
    // again, so "Alto" from the editor before it may not linger in the processor.
    QuirkstaveAudioProcessor processor;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_EQ (editor.getVoiceSetup ().getVoiceProfile ().name, VoiceProfile ().name)
            << "no file: the profile as constructed";
    }
    ASSERT_TRUE (kept.file.replaceWithText ("<VoiceProfile name=\"Alto\"/>"));
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_EQ (editor.getVoiceSetup ().getVoiceProfile ().name, "Alto");
    }
    ASSERT_TRUE (kept.file.replaceWithText ("VoiceProfile name=Alto"));
    QuirkstaveAudioProcessorEditor editor (processor);
    EXPECT_EQ (editor.getVoiceSetup ().getVoiceProfile ().name, VoiceProfile ().name) << "unreadable: nothing applied";
}

TEST (VoicePresets, TheWholePanelIsSavedAndLoadedBackThroughTheEditor)
{
    ScopedPresetFile preset ("Whole.qvp");
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& engine = processor.getParts ().getVoiceEngine ();
    // A reference into the editor's own options. The assignment of a fresh VoicePanelOptions
    // further down overwrites that object in place, so this reference still sees what the load
    // puts there.
    auto& options = editor.getVoiceSetup ().getVoicePanelOptions ();
    engine.retuneMs = 37.5f;
    processor.getParts ().getInputRecorder ().conditioning.inputGainDb = 7.0f;
    options.style = 3;
    options.cardVowel = 1.5f;
    options.padPoints[3] = {{0.0f, 0.2f, 0.0f}, {1.0f, 0.8f, 0.5f}};
    editor.getVoiceTakes ().settings.recTrigs = false;
    editor.voicePrintSpacing.exprSpacingMs = 4;
    editor.getVoiceSetup ().setActiveVoiceRoutes ({5, 1});
    ASSERT_TRUE (writeVoicePreset (editor, preset.file));
    EXPECT_EQ (editor.getPianoRoll ().notices.title (), "Preset saved: Whole");
    EXPECT_EQ (editor.getPianoRoll ().notices.detail (), "Everything in the voice panel, one file.");

    // Every saved value is replaced by a different one, so a value that matches the saved state
    // again must have come from the file. The mic gain is the exception: it was 7 when saved and
    // must stay at the -3 set here.
    engine.retuneMs = 10.0f;
    processor.getParts ().getInputRecorder ().conditioning.inputGainDb = -3.0f;
    options = VoicePanelOptions ();
    editor.getVoiceTakes ().settings.recTrigs = true;
    editor.voicePrintSpacing.exprSpacingMs = 15;
    editor.getVoiceSetup ().setActiveVoiceRoutes ({});
    ASSERT_TRUE (loadVoicePreset (editor, preset.file, false));
    EXPECT_EQ (engine.retuneMs.load (), 37.5f);
    EXPECT_EQ (processor.getParts ().getInputRecorder ().conditioning.inputGainDb.load (), -3.0f)
        << "the mic gain is left alone";
    EXPECT_EQ (options.style, 3);
    EXPECT_EQ (options.cardVowel, 1.5f);
    // Stops the test here if the curve did not come back, since the next line indexes its second
    // point.
    ASSERT_EQ (options.padPoints[3].size (), 2u);
    EXPECT_EQ (options.padPoints[3][1].bend, 0.5f);
    EXPECT_FALSE (editor.getVoiceTakes ().settings.recTrigs);
    EXPECT_EQ (editor.voicePrintSpacing.exprSpacingMs, 4);
    EXPECT_EQ (editor.getVoiceSetup ().getActiveVoiceRoutes (), (std::vector<int>{5, 1}));
    EXPECT_EQ (processor.getParts ().getSketchLists ().voiceRouteTexts.slots, "5,1")
        << "the rows are mirrored into the sketch";
    // One entry per route, eleven in all. A zero stands for a route without a spacing of its own,
    // so only the common spacing of 4 was saved.
    EXPECT_EQ (processor.getParts ().getSketchLists ().voiceRouteTexts.spacing, "0,0,0,0,0,0,0,0,0,0,0");

    // The chooser's list: sorted by name ignoring case.
    ScopedPresetFile b ("b.qvp"), a ("A.qvp"), c ("c.qvp");
    for (auto* f : {&b, &a, &c})
        f->file.replaceWithText ("<QVVoicePreset/>");
    juce::StringArray names;
    // The folder may hold other presets, among them the "Whole" saved above, so only names of one
    // letter are compared.
    for (const auto& f : listVoicePresetFiles ())
        if (f.getFileNameWithoutExtension ().length () == 1)
            names.add (f.getFileNameWithoutExtension ());
    EXPECT_EQ (names, (juce::StringArray{"A", "b", "c"}));
}

TEST (VoicePresets, ASketchsRestoredRouteTextsReachTheEditorOnce)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.getVoiceSetup ().setActiveVoiceRoutes ({7});
    // Fifteen marks the spacings the restored list does not reach. The list has five entries, so
    // indices 0 to 4 change and index 5 keeps its 15.
    editor.voicePrintSpacing.routeSpacingMs.fill (15);
    // Plays the part of a sketch load: both texts are written first and the flag is raised last,
    // since the flag is what tells the editor that they are ready. The poll clears it again, so
    // one load is applied once.
    processor.getParts ().getSketchLists ().voiceRouteTexts.slots = "4,2,9";
    processor.getParts ().getSketchLists ().voiceRouteTexts.spacing = "30,500,8,4,2";
    processor.getParts ().getSketchLists ().voiceRoutesLoaded = true;
    editor.pollRestoredVoiceRoutes ();
    EXPECT_EQ (editor.getVoiceSetup ().getActiveVoiceRoutes (), (std::vector<int>{4, 2, 9}));
    EXPECT_EQ (editor.routeSlotsText (), "4,2,9");
    EXPECT_EQ (editor.voicePrintSpacing.routeSpacingMs[1], 500) << "not clamped";
    EXPECT_EQ (editor.voicePrintSpacing.routeSpacingMs[4], 2);
    EXPECT_EQ (editor.voicePrintSpacing.routeSpacingMs[5], 15) << "past the list: unchanged";
    EXPECT_FALSE (processor.getParts ().getSketchLists ().voiceRoutesLoaded.load ());

    processor.getParts ().getSketchLists ().voiceRouteTexts.slots = "";
    processor.getParts ().getSketchLists ().voiceRoutesLoaded = true;
    editor.pollRestoredVoiceRoutes ();
    EXPECT_EQ (editor.getVoiceSetup ().getActiveVoiceRoutes (), (std::vector<int>{4, 2, 9}))
        << "an empty text keeps the rows";

    // The text passes the same filter as a preset's routeSlots and is then written back to the
    // sketch in its filtered form, so the sketch holds "3,0" and not the five entries given.
    editor.setRouteSlotsFromText ("3,3,12,-1,0");
    EXPECT_EQ (processor.getParts ().getSketchLists ().voiceRouteTexts.slots, "3,0");
}

TEST (VoicePresets, TheKeptProfileNamesAListedProfileWhichWinsAndIsApplied)
{
    ScopedPresetFile kept ("VoiceProfile.xml");
    // This file lies in the profiles folder, out of reach of ScopedPresetFile, so it is removed by
    // hand before and after. It shares its name with the kept profile but has another range, 45 to
    // 77 against 50 to 70, and the low note in the engine tells which was applied.
    const auto named = voiceProfilesFolder ().getChildFile ("Editor Alto.qvc");
    named.deleteFile ();
    ASSERT_TRUE (named.replaceWithText ("<VoiceProfile name=\"Editor Alto\" pitchLoNote=\"45\" pitchHiNote=\"77\"/>"));
    ASSERT_TRUE (
        kept.file.replaceWithText ("<VoiceProfile name=\"Editor Alto\" pitchLoNote=\"50\" pitchHiNote=\"70\"/>"));
    QuirkstaveAudioProcessor processor;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        EXPECT_EQ (processor.getParts ().getVoiceEngine ().voiceRangeLow.load (), 45.0f) << "the named file wins";
        EXPECT_TRUE (editor.loadVoiceProfile ("Editor Alto"));
        // A name that walks out of the profiles folder is expected to load nothing.
        EXPECT_FALSE (editor.loadVoiceProfile ("../Voice Presets/VoiceProfile"));
    }
    named.deleteFile ();
}
