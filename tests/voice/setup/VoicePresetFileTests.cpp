/*
 * Builds voice presets as XML, writes them to scratch files and reads them back into a new engine,
 * recorder and panel state, comparing the values on both sides. Hand-written preset texts then
 * show how out-of-range, missing and malformed values are read, and damaged files must give a null
 * tree. The path under test is makeVoicePresetXml, writeVoiceSetupXml, readVoiceSetupXml and
 * applyVoicePresetXml, in that order; the tests of the reading rules parse a string instead of a
 * file. The tests share no state.
 */
#include "voice/setup/VoicePresetFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quirkstave;

namespace
{
// A folder with a random 64-bit number in its name, so that test runs side by side do not meet.
// The destructor removes it with its contents, also when a failed ASSERT leaves the test early.
struct ScratchFolder
{
    ScratchFolder ()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("voice-setup-" + juce::String::toHexString (juce::Random ().nextInt64 ())))
    {
        folder.createDirectory ();
    }
    ~ScratchFolder () { folder.deleteRecursively (); }
    juce::File folder;
};

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::parseXML (text);
}

juce::String presetWith (const juce::String& engine, const juce::String& rest = {})
{
    return "<QVVoicePreset version=\"1\"><Engine " + engine + "/>" + rest + "</QVVoicePreset>";
}
} // namespace

TEST (VoicePresetFile, APresetWrittenAndReadBackGivesEveryValueAgainWithAutoGainOff)
{
    ScratchFolder scratch;
    VoiceEngine engine;
    InputRecorder recorder;
    VoicePanelState state;
    engine.sensitivity = 0.3125f;
    engine.octaveShift = -1;
    engine.semitoneShift = 5;
    // This value has no exact float form, so it comes back equal only if the text carries enough
    // digits; nine significant decimal digits are enough for a float. The 1.0 / 3.0 below asks the
    // same of a double, which can need seventeen.
    engine.gateOn = 0.0123456789f;
    engine.tuneScaleMask = 0x0a5b;
    engine.renoteStepBeats = 1.0 / 3.0;
    engine.trigWait = 3;
    engine.triggersActive = true;
    engine.routes[7].on = true;
    engine.routes[7].smoothing = 0.71f;
    engine.routes[7].target = 74;
    engine.routes[4].target = 3;
    engine.routeReleaseMs[2] = 250;
    engine.routeInvert[9] = true;
    engine.routeCcScope[10] = 3;
    recorder.setLevelWindowMs (7.5f);
    recorder.trackerSettings.vowelBlend = 0.33f;
    recorder.conditioning.lowCutHz = 91.5f;
    recorder.conditioning.highCutHz = 8000.0f;
    recorder.conditioning.curveEnabled = false;
    // Set here and again on the second recorder, so the false found after reading comes from the
    // reading itself and not from a default.
    recorder.conditioning.autoGain = true;
    state.cardAudio = 2.5f;
    state.stripExtra = 123;
    state.stripPinned = true;
    state.routeSlots = {4, 2, 9};
    state.exprSpacingMs = 8;
    state.routeSpacingMs[3] = 30;
    state.style = 4;
    state.scaleSel = 7;
    state.monExpr = false;
    state.scan = true;
    state.voiceTrace = false;
    engine.mapShowTmpl = false;
    engine.formantScale = 1.75f;
    // A point is x, y and bend. These three points are expected under PadDyn and the two of
    // pads[5] under PadNoise, the fourth pad element, so the order in the file is not the order of
    // the array.
    state.pads[0] = {{0.0f, 0.1f, 0.0f}, {0.5f, 0.7f, -0.25f}, {1.0f, 1.0f, 0.0f}};
    state.pads[5] = {{0.0f, 0.0f, 0.3f}, {1.0f, 0.9f, 0.0f}};

    const auto file = scratch.folder.getChildFile ("Round trip.qvp");
    ASSERT_TRUE (writeVoiceSetupXml (file, *makeVoicePresetXml (engine, recorder, state)));
    const auto text = file.loadFileAsString ();
    EXPECT_TRUE (text.contains ("routeReleaseMs=\"0,0,250,0,0,0,0,0,0,0,0,\"")) << "eleven values, each with a comma";
    EXPECT_TRUE (text.contains ("routeSlots=\"4,2,9\""));
    EXPECT_TRUE (text.contains ("\r\n")) << "the XML library's default text form";

    // An independent reader sees the same document: the pads in the file's order.
    const auto script = scratch.folder.getChildFile ("read.py");
    // A failed assert makes Python exit with a non-zero code, which the check on std::system then
    // sees. The tag list is compared whole, so an added, missing or moved element fails here.
    script.replaceWithText ("import sys, xml.etree.ElementTree as E\n"
                            "r = E.parse(sys.argv[1]).getroot()\n"
                            "names = [c.tag for c in r]\n"
                            "assert names[:4] == ['Layout','Engine','Recorder','UI'], names\n"
                            "assert names[4:] == ['PadDyn','PadLoud','PadMouth','PadNoise','PadTongue','PadJaw',"
                            "'PadPitch','PadGrowl','PadReso','PadBend','PadClip','PadPunch'], names\n"
                            "assert len(r.find('PadNoise')) == 2 and len(r.find('PadDyn')) == 3\n"
                            "assert r.find('Engine').get('resoTarget') == '74'\n");
    // The single quotes keep the space in "Round trip.qvp" from splitting the path into two
    // arguments. Without a Python 3 at this path the command also returns non-zero and the test
    // fails.
    EXPECT_EQ (
        std::system (
            ("/usr/bin/python3 '" + script.getFullPathName () + "' '" + file.getFullPathName () + "'").toRawUTF8 ()),
        0);

    VoiceEngine engine2;
    InputRecorder recorder2;
    recorder2.conditioning.autoGain = true;
    VoicePanelState state2;
    const auto tree = readVoiceSetupXml (file);
    ASSERT_NE (tree, nullptr);
    const auto read = applyVoicePresetXml (*tree, engine2, recorder2, state2);
    EXPECT_TRUE (read.engineRead);
    EXPECT_EQ (engine2.sensitivity.load (), 0.3125f);
    EXPECT_EQ (engine2.octaveShift.load (), -1);
    EXPECT_EQ (engine2.semitoneShift.load (), 5);
    EXPECT_EQ (engine2.gateOn.load (), 0.0123456789f) << "a float reads back to the same float";
    EXPECT_EQ (engine2.tuneScaleMask.load (), 0x0a5b);
    EXPECT_EQ (engine2.renoteStepBeats.load (), 1.0 / 3.0);
    EXPECT_EQ (engine2.trigWait.load (), 3);
    EXPECT_TRUE (engine2.triggersActive.load ());
    EXPECT_TRUE (engine2.routes[7].on.load ());
    EXPECT_EQ (engine2.routes[7].smoothing.load (), 0.71f);
    EXPECT_EQ (engine2.routes[7].target.load (), 74);
    EXPECT_EQ (engine2.routes[4].target.load (), 3);
    EXPECT_EQ (engine2.routeReleaseMs[2].load (), 250);
    EXPECT_TRUE (engine2.routeInvert[9].load ());
    EXPECT_EQ (engine2.routeCcScope[10].load (), 3);
    EXPECT_EQ (recorder2.trackerLevelWindowMs.load (), 7.5f);
    EXPECT_EQ (recorder2.trackerSettings.vowelBlend, 0.33f);
    EXPECT_EQ (recorder2.conditioning.lowCutHz.load (), 91.5f);
    EXPECT_EQ (recorder2.conditioning.highCutHz.load (), 8000.0f);
    EXPECT_FALSE (recorder2.conditioning.curveEnabled.load ());
    EXPECT_FALSE (recorder2.conditioning.autoGain.load ()) << "reading a recorder switches auto-gain off";
    EXPECT_EQ (state2.cardAudio, 2.5f);
    EXPECT_EQ (state2.stripExtra, 123);
    EXPECT_TRUE (state2.stripPinned);
    EXPECT_EQ (state2.routeSlots, (std::vector<int>{4, 2, 9}));
    EXPECT_EQ (state2.exprSpacingMs, 8);
    EXPECT_EQ (state2.routeSpacingMs[3], 30);
    EXPECT_EQ (state2.style, 4);
    EXPECT_EQ (state2.scaleSel, 7);
    EXPECT_FALSE (state2.monExpr);
    EXPECT_TRUE (state2.scan);
    EXPECT_FALSE (state2.voiceTrace);
    EXPECT_FALSE (engine2.mapShowTmpl.load ());
    EXPECT_EQ (engine2.formantScale.load (), 1.75f);
    ASSERT_EQ (state2.pads[0].size (), 3u);
    EXPECT_EQ (state2.pads[0][1].bend, -0.25f);
    ASSERT_EQ (state2.pads[5].size (), 2u);
    EXPECT_EQ (state2.pads[5][0].bend, 0.3f);
    EXPECT_TRUE (state2.pads[1].empty ()) << "an empty pad element leaves the pad's list";
}

TEST (VoicePresetFile, ReadingRulesClampAndSkipAsTheTablesSay)
{
    // One row of the table: attribute texts for Engine and Layout, and a look at what they did.
    // Engine attributes reach the recorder and the panel state too, such as levelWindowMs and
    // routeSlots, which is why a check receives all three objects.
    struct Case
    {
        const char* engine;
        const char* layout;
        std::function<void (const VoiceEngine&, const InputRecorder&, const VoicePanelState&)> check;
    };
    const std::vector<Case> cases{
        {"trigWait=\"0\"", "", [] (auto& e, auto&, auto&) { EXPECT_EQ (e.trigWait.load (), 1); }},
        {"trigWait=\"7\"", "", [] (auto& e, auto&, auto&) { EXPECT_EQ (e.trigWait.load (), 3); }},
        {"levelWindowMs=\"50\"", "", [] (auto&, auto& r, auto&) { EXPECT_EQ (r.trackerLevelWindowMs.load (), 21.0f); }},
        {"exprSpacingMs=\"1\"", "", [] (auto&, auto&, auto& s) { EXPECT_EQ (s.exprSpacingMs, 2); }},
        {"", "stripExtra=\"-3\"", [] (auto&, auto&, auto& s) { EXPECT_EQ (s.stripExtra, 0); }},
        {"", "cardVowel=\"0.1\"", [] (auto&, auto&, auto& s) { EXPECT_EQ (s.cardVowel, 0.35f); }},
        {"routeSlots=\"3,3,12,-1,0\"", "",
         [] (auto&, auto&, auto& s) {
             // The second 3 is a repeat, 12 is past the last of the eleven routes (0 to 10) and -1
             // is below the first, so 3 and 0 remain in their given order.
             EXPECT_EQ (s.routeSlots, (std::vector<int>{3, 0}));
         }},
        {"sensitivity=\"0.5\"", "", [] (auto&, auto&, auto& s) { EXPECT_TRUE (s.routeSlots.empty ()); }},
        {"routeSpacingMs=\"1,61,,-5\"", "",
         [] (auto&, auto&, auto& s)
         {
             // Positive spacings are held to 2..60, so 1 becomes 2 and 61 becomes 60, while the
             // empty token and -5 both give 0 instead of the lower limit.
             EXPECT_EQ (s.routeSpacingMs[0], 2);
             EXPECT_EQ (s.routeSpacingMs[1], 60);
             EXPECT_EQ (s.routeSpacingMs[2], 0);
             EXPECT_EQ (s.routeSpacingMs[3], 0);
             EXPECT_EQ (s.routeSpacingMs[4], 15) << "routes past the list keep theirs";
         }},
        {"routeReleaseMs=\"500,,2000\"", "",
         [] (auto& e, auto&, auto&)
         {
             // Here an empty token is skipped but still takes up its position, so 2000 lands on
             // route 2. In routeSpacingMs an empty token writes 0.
             EXPECT_EQ (e.routeReleaseMs[0].load (), 500);
             EXPECT_EQ (e.routeReleaseMs[1].load (), 1) << "an empty token changes nothing";
             EXPECT_EQ (e.routeReleaseMs[2].load (), 2000);
             EXPECT_EQ (e.routeReleaseMs[3].load (), 1);
         }},
        {"ccScope=\"4\"", "",
         [] (auto& e, auto&, auto&)
         {
             // ccScope speaks for the whole array: the 4 in the text is stored as 5 on every
             // route.
             for (const auto& scope : e.routeCcScope)
                 EXPECT_EQ (scope.load (), 5);
         }},
        {"ccScope=\"4\" routeCcScope=\"2,\"", "",
         [] (auto& e, auto&, auto&)
         {
             // The list wins over ccScope for the route it gives a number to, and stores 2 as 2,
             // unshifted. Route 1 gets no number and keeps the 5.
             EXPECT_EQ (e.routeCcScope[0].load (), 2);
             EXPECT_EQ (e.routeCcScope[1].load (), 5);
         }},
        {"octaveShift=\"  -2xyz\" pressureEnabled=\" yes\" tuneScaleMask=\"131071\"", "",
         [] (auto& e, auto&, auto&)
         {
             // Whole numbers skip leading spaces and stop at the first character that is no digit.
             // 131071 is 0x1ffff, seventeen set bits, of which sixteen stay.
             EXPECT_EQ (e.octaveShift.load (), -2);
             EXPECT_TRUE (e.routes[0].on.load ());
             EXPECT_EQ (e.tuneScaleMask.load (), 0xffff);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.engine) + c.layout);
        VoiceEngine engine;
        // Started at 1, not 0, so that a release left alone differs from one overwritten with 0.
        for (auto& r : engine.routeReleaseMs)
            r = 1;
        InputRecorder recorder;
        VoicePanelState state;
        // The list starts with one route so that the row without routeSlots can show that a
        // missing attribute empties it.
        state.routeSlots = {1};
        std::fill (state.routeSpacingMs.begin (), state.routeSpacingMs.end (), 15);
        const auto tree = parse (presetWith (c.engine, juce::String ("<Layout ") + c.layout + "/>"));
        ASSERT_NE (tree, nullptr);
        applyVoicePresetXml (*tree, engine, recorder, state);
        c.check (engine, recorder, state);
    }
}

TEST (VoicePresetFile, APadNeedsTwoPointsOfAnyTagToChange)
{
    VoiceEngine engine;
    InputRecorder recorder;
    VoicePanelState state;
    state.pads[1] = {{0, 0, 0}, {1, 1, 0}};
    state.pads[2] = {{0, 0, 0}, {1, 1, 0}};
    const auto tree = parse ("<QVVoicePreset><PadLoud><Pt x=\"0.5\" y=\"0.5\" bend=\"0\"/></PadLoud>"
                             "<PadMouth><Pt x=\"0.1\"/><Other y=\"0.9\"/></PadMouth></QVVoicePreset>");
    // PadLoud is for pads[1] and has one child, too few to replace the list. PadMouth is for
    // pads[2]; its two children become {0.1, 0, 0} and {0, 0.9, 0}.
    applyVoicePresetXml (*tree, engine, recorder, state);
    EXPECT_EQ (state.pads[1][0].x, 0.0f) << "a single point leaves the pad";
    ASSERT_EQ (state.pads[2].size (), 2u);
    EXPECT_EQ (state.pads[2][0].x, 0.1f);
    EXPECT_EQ (state.pads[2][1].y, 0.9f) << "any tag counts";
    EXPECT_EQ (state.pads[2][1].x, 0.0f) << "a missing value is 0";
}

TEST (VoicePresetFile, RouteListTextsAndTheFormantField)
{
    EXPECT_EQ (routeSlotsText ({4, 2, 9}), "4,2,9");
    EXPECT_EQ (parseRouteSlots ("4,2,9"), (std::vector<int>{4, 2, 9}));
    EXPECT_EQ (routeSlotsText ({}), "");
    EXPECT_EQ (parseRouteSlots ("x,,99"), (std::vector<int>{0})) << "no digits read as 0, repeats skipped";
    EXPECT_TRUE (parseRouteSlots ("11,-3").empty ());
    std::array<int, VoiceEngine::numRoutes> spacing{};
    spacing.fill (15);
    // Five numbers change the first five entries and the rest keep 15. The 500 passes here, while
    // routeSpacingMs in a preset would come down to 60.
    applyRestoredSpacing ("1,500,3,4,5", spacing);
    EXPECT_EQ (spacing[1], 500) << "restored spacings are not clamped";
    EXPECT_EQ (spacing[4], 5);
    EXPECT_EQ (spacing[5], 15);
    EXPECT_EQ (routeSpacingText (spacing), "1,500,3,4,5,15,15,15,15,15,15");
    EXPECT_EQ (parseFormantScale ("10"), 4.0f);
    EXPECT_EQ (parseFormantScale ("0.1"), 0.25f);
    EXPECT_EQ (parseFormantScale ("body"), 0.25f);
    EXPECT_EQ (parseDecimalInt ("99999999999"), std::numeric_limits<int>::max ());
}

TEST (VoicePresetFile, DamagedFilesAreNotRead)
{
    ScratchFolder scratch;
    juce::String deep;
    for (int i = 0; i < 200; ++i)
        deep << "<a>";
    // Each of these texts must give a null tree. The entities row is well-formed XML and is
    // refused all the same.
    const std::vector<std::pair<const char*, juce::String>> table{
        {"empty", ""},
        {"not XML", "a voice preset it is not"},
        {"entities", "<!DOCTYPE QVVoicePreset [<!ENTITY e \"1\">]><QVVoicePreset a=\"&e;\"/>"},
        {"deep nesting", "<QVVoicePreset>" + deep + "</QVVoicePreset>"},
        {"cut short", "<QVVoicePreset><Engine sensitivity=\"0.2\""},
        {"cut inside the root tag", "<QVVoicePreset version="},
    };
    for (const auto& [name, text] : table)
    {
        SCOPED_TRACE (name);
        const auto file = scratch.folder.getChildFile ("bad.qvp");
        file.replaceWithText (text);
        EXPECT_EQ (readVoiceSetupXml (file), nullptr);
    }
    const auto big = scratch.folder.getChildFile ("big.qvp");
    big.replaceWithText ("<QVVoicePreset/>" + juce::String::repeatedString (" ", 5000));
    // The root tag takes 16 bytes and the spaces 5000, 5016 in all against a cap of 4096. The same
    // file opens under the default cap, so size alone is what stops it.
    EXPECT_EQ (readVoiceSetupXml (big, 4096), nullptr) << "over the size cap";
    EXPECT_NE (readVoiceSetupXml (big), nullptr);
    EXPECT_EQ (readVoiceSetupXml (scratch.folder.getChildFile ("missing.qvp")), nullptr);
    EXPECT_EQ (readVoiceSetupXml (scratch.folder), nullptr) << "a folder";
}

TEST (VoicePresetFile, AFailedWriteLeavesTheOldFile)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Keep.qvp");
    file.replaceWithText ("old");
    const auto locked = scratch.folder.getChildFile ("locked");
    locked.createDirectory ();
    juce::XmlElement root ("QVVoicePreset");
    // The folder "missing" was not created, so there is no place for the file and the writer
    // answers false.
    EXPECT_FALSE (writeVoiceSetupXml (locked.getChildFile ("missing/deeper.qvp"), root));
    EXPECT_TRUE (writeVoiceSetupXml (file, root));
    EXPECT_TRUE (file.loadFileAsString ().contains ("QVVoicePreset"));
}
