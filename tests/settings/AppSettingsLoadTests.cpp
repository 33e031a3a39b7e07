/*
 * Feeds small JSON files to AppSettings and checks what each rule makes of missing, odd or
 * oversized values. Most rules are rows of one table: openWith writes the row's members to the
 * fixture's file and loads it, then the row's check looks at the record. The later tests cover
 * what a row cannot: no file, a file that is not an object, fields that must stay out of the file,
 * and the making of the session id. Fresh values and load defaults differ for some keys, so it
 * matters whether a file was there.
 */
#include "tests/settings/AppSettingsFixture.h"

#include <functional>

using namespace quirkstave;

namespace
{
// One load: the inside of a JSON object without its braces, and the check to run on the result. An
// empty string means a file holding nothing but the session id.
struct LoadCase
{
    const char* members;
    std::function<void (const AppSettings&)> check;
};

// Makes a check for a single field. A comma outside parentheses would split the macro's arguments,
// so checks with several values are written out as lambdas.
#define CHECK_FIELD(field, expected) [] (const AppSettings& s) { EXPECT_EQ (s.field, expected); }
#define CHECK_FLOAT(field, expected) [] (const AppSettings& s) { EXPECT_FLOAT_EQ (s.field, expected); }
} // namespace

using SettingsLoad = SettingsFixture;

TEST_F (SettingsLoad, RulesOfTheKeyTable)
{
    // The folder has to exist on disk before the load at the end of this test, which drops paths
    // it cannot find.
    const auto scanFolder = home.path ().getChildFile ("Plugins");
    scanFolder.createDirectory ();
    const auto existing = scanFolder.getFullPathName ();

    const LoadCase cases[] = {
        {"\"uiScale\":300",
         [] (const AppSettings& s)
         {
             // The file says nothing about uiScaleChosen here, so it follows from the scale: 300
             // and 50 count as chosen, 100 does not. A stored false wins even at 150.
             EXPECT_EQ (s.uiScale, 200);
             EXPECT_TRUE (s.uiScaleChosen);
         }},
        {"\"uiScale\":100", [] (const AppSettings& s) { EXPECT_FALSE (s.uiScaleChosen); }},
        {"\"uiScale\":150,\"uiScaleChosen\":false", [] (const AppSettings& s) { EXPECT_FALSE (s.uiScaleChosen); }},
        {"\"uiScale\":50",
         [] (const AppSettings& s)
         {
             EXPECT_EQ (s.uiScale, 75);
             EXPECT_TRUE (s.uiScaleChosen);
         }},
        {"\"uiScalePlugin\":-5", CHECK_FIELD (uiScalePlugin, -5)},
        {"\"uiScalePlugin\":50", CHECK_FIELD (uiScalePlugin, 75)},
        {"\"uiScalePlugin\":250", CHECK_FIELD (uiScalePlugin, 200)},
        {"\"keyAnalysisBars\":3", CHECK_FIELD (keyAnalysisBars, 4)},
        {"\"keyAnalysisBars\":16", CHECK_FIELD (keyAnalysisBars, 16)},
        {"\"headerScopeCycles\":3", CHECK_FIELD (headerScopeCycles, 0)},
        {"\"headerScopeCycles\":8", CHECK_FIELD (headerScopeCycles, 8)},
        {"\"exportBendRange\":0", CHECK_FIELD (exportBendRange, 1)},
        {"\"exportBendRange\":200", CHECK_FIELD (exportBendRange, 96)},
        {"\"exportMidiFormat\":-7", CHECK_FIELD (exportMidiFormat, -1)},
        {"\"recordOffsetMs\":999", CHECK_FIELD (recordOffsetMs, 150)},
        {"\"followOffset\":-1", CHECK_FIELD (followOffset, 0.0)},
        {"\"prefsTab2\":9", CHECK_FIELD (prefsTab2, 6)},
        {"\"autosaveKeep\":0", CHECK_FIELD (autosaveKeep, 1)},
        {"", CHECK_FLOAT (trackpadScrollSpeed, 3.0f)},
        {"\"trackpadScrollSpeed\":9", CHECK_FLOAT (trackpadScrollSpeed, 5.0f)},
        {"\"autoGridDensity\":0", CHECK_FLOAT (gridDetail, 0.75f)},
        {"\"autoGridDensity\":2", CHECK_FLOAT (gridDetail, 1.6f)},
        {"\"autoGridDensity\":7",
         [] (const AppSettings& s)
         {
             // The density is limited to 2 first and gridDetail is then derived from it, giving
             // 1.6 as for a stored 2. A gridDetail in the file takes precedence and is just
             // limited, so 0.1 becomes 0.5.
             EXPECT_EQ (s.autoGridDensity, 2);
             EXPECT_FLOAT_EQ (s.gridDetail, 1.6f);
         }},
        {"\"autoGridDensity\":2,\"gridDetail\":0.1", CHECK_FLOAT (gridDetail, 0.5f)},
        {"\"gridAppear0\":5,\"gridSubPct4\":2",
         [] (const AppSettings& s)
         {
             EXPECT_FLOAT_EQ (s.gridAppear[0], 8.0f);
             EXPECT_FLOAT_EQ (s.gridSubPct[4], 1.0f);
         }},
        {"\"recordSimplifyMode\":2,\"recordSimplifyStrength\":0.2,\"recordSimplifyStrengthExpr\":0.1",
         [] (const AppSettings& s)
         {
             // Without recordDefaultsV2 the stored values are replaced by the defaults 0, 1 and
             // 0.75. The next row sets the flag and its values survive.
             EXPECT_EQ (s.recordSimplifyMode, 0);
             EXPECT_FLOAT_EQ (s.recordSimplifyStrength, 1.0f);
             EXPECT_FLOAT_EQ (s.recordSimplifyStrengthExpr, 0.75f);
         }},
        {"\"recordDefaultsV2\":true,\"recordSimplifyMode\":2,\"recordSimplifyStrength\":0.2",
         [] (const AppSettings& s)
         {
             EXPECT_EQ (s.recordSimplifyMode, 2);
             EXPECT_FLOAT_EQ (s.recordSimplifyStrength, 0.2f);
         }},
        {"\"useSoftwareRenderer\":true",
         [] (const AppSettings& s)
         {
             // A file without a schema version loses its stored renderer choice and is raised to
             // version 1. With version 1 already in the file, the choice is kept.
             EXPECT_FALSE (s.useSoftwareRenderer);
             EXPECT_EQ (s.settingsSchemaVersion, 1);
         }},
        {"\"useSoftwareRenderer\":true,\"settingsSchemaVersion\":1", CHECK_FIELD (useSoftwareRenderer, true)},
        {"\"brushRecentColours\":[0,5,6,7,8,9,10,11]",
         [] (const AppSettings& s) {
             // The zero is dropped and the list ends after six colours, so 11 is cut. In the
             // brushColour rows below, the low 32 bits are kept: 4294967303 is 2^32 + 7 and loads
             // as 7.
             EXPECT_EQ (s.brushRecentColours, (juce::Array<juce::uint32>{5, 6, 7, 8, 9, 10}));
         }},
        {"\"brushColour\":4294967295", CHECK_FIELD (brushColour, 0xffffffffu)},
        {"\"brushColour\":4294967303", CHECK_FIELD (brushColour, 7u)},
        {"\"synthViews\":5",
         [] (const AppSettings& s)
         {
             // A value of the wrong kind becomes an empty object, not a null. The assertion leaves
             // just this lambda, so the remaining rows still run.
             ASSERT_NE (s.synthViews.getDynamicObject (), nullptr);
             EXPECT_TRUE (s.synthViews.getDynamicObject ()->getProperties ().isEmpty ());
         }},
        {"\"themeGridOpacity\":{\"Dark\":3,\"Light\":0.5},\"themeGridTone\":{\"Dark\":-4}",
         [] (const AppSettings& s)
         {
             EXPECT_FLOAT_EQ (s.themeGridOpacity.at ("Dark"), 1.0f);
             EXPECT_FLOAT_EQ (s.themeGridOpacity.at ("Light"), 0.5f);
             EXPECT_FLOAT_EQ (s.themeGridTone.at ("Dark"), -1.0f);
         }},
        {"\"themeGridOpacity\":[1,2]", [] (const AppSettings& s) { EXPECT_TRUE (s.themeGridOpacity.empty ()); }},
        {"\"synthTierOverrides\":{\"A\":5,\"B\":0,\"C\":\"x\"}",
         [] (const AppSettings& s) {
             // The result is 0 or 1 for these inputs: 5 becomes 1, and text that is no number
             // becomes 0. The extra parentheses keep the commas of the list inside one macro
             // argument.
             EXPECT_EQ (s.synthTierOverrides, (std::map<juce::String, int>{{"A", 1}, {"B", 0}, {"C", 0}}));
         }},
        {"\"seenNewsIds\":[\"a\",7,\"b\"],\"recentSketches\":\"not a list\"",
         [] (const AppSettings& s)
         {
             // A number inside the list is kept as its text, while a value that is no list at all
             // gives an empty one.
             EXPECT_EQ (s.seenNewsIds.joinIntoString ("|"), "a|7|b");
             EXPECT_TRUE (s.recentSketches.isEmpty ());
         }},
        // Numbers that do not fit an int saturate instead of wrapping through an undefined cast.
        {"\"pitchBendRange\":1e300,\"mixerPanelX\":-1e300",
         [] (const AppSettings& s)
         {
             // 1e300 is first held to the int range and then to the key's limit of 96. mixerPanelX
             // has no limit, so the smallest int itself shows.
             EXPECT_EQ (s.pitchBendRange, 96);
             EXPECT_EQ (s.mixerPanelX, std::numeric_limits<int>::min ());
         }},
        {"\"noteShadingDepth\":1e400", CHECK_FLOAT (noteShadingDepth, 2.0f)},
        {"\"pitchBendRange\":\"40\"", CHECK_FIELD (pitchBendRange, 40)},
        {"\"pitchBendRange\":null,\"showQuickStartOnOpen\":null",
         [] (const AppSettings& s)
         {
             // A null counts as a missing key, so the defaults stay instead of 0 and false.
             EXPECT_EQ (s.pitchBendRange, 48);
             EXPECT_TRUE (s.showQuickStartOnOpen);
         }},
        {"\"lastSeenWhatsNewVersion\":{\"a\":1}", CHECK_FIELD (lastSeenWhatsNewVersion, juce::String ())},
        {"\"defaultMidiDirectory\":\"relative/folder\",\"lastBrowseDirectory\":\"/abs/folder\"",
         [] (const AppSettings& s)
         {
             // A relative path is not resolved against the working directory but loads as an empty
             // file.
             EXPECT_EQ (s.defaultMidiDirectory, juce::File ());
             EXPECT_EQ (s.lastBrowseDirectory, juce::File ("/abs/folder"));
         }},
        {"\"sessionId\":\"keep-me\"", CHECK_FIELD (sessionId, juce::String ("keep-me"))},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.members);
        // openWith puts its own sessionId first, so the last row holds that key twice and the
        // later value has to win.
        c.check (*openWith (c.members));
    }

    // Scan folders are kept only while they exist.
    const auto settings =
        openWith ("\"customScanPaths\":[\"" + existing + "\",\"" + existing + "/missing\",\"relative\"]");
    // Of the three paths, the missing subfolder and the relative one are dropped, and the save
    // below writes the shortened list.
    ASSERT_EQ (settings->customScanPaths.size (), 1);
    EXPECT_EQ (settings->customScanPaths[0], scanFolder);
    ASSERT_TRUE (settings->save ());
    EXPECT_EQ (savedJson ()["customScanPaths"].size (), 1);
}

TEST_F (SettingsLoad, NoFileKeepsTheFreshValues)
{
    // The fixture's home is new for each test, so there is no file to load and trackpadScrollSpeed
    // keeps its fresh 4 instead of the load default 3.
    const auto settings = open ();
    EXPECT_FLOAT_EQ (settings->trackpadScrollSpeed, 4.0f);
    EXPECT_FLOAT_EQ (settings->gridDetail, 1.0f);
    EXPECT_FALSE (settings->uiScaleChosen);
    EXPECT_TRUE (file.existsAsFile ()) << "a new session id is saved at once";
}

TEST_F (SettingsLoad, ValidJsonThatIsNotAnObjectTakesTheLoadDefaults)
{
    // The text parses, so this counts as a load in which every key is missing: 3 instead of 4 for
    // the scroll speed, and schema version 1 instead of the fresh 0.
    writeFile ("[1,2,3]");
    const auto settings = open ();
    EXPECT_FLOAT_EQ (settings->trackpadScrollSpeed, 3.0f);
    EXPECT_FLOAT_EQ (settings->gridDetail, 1.0f);
    EXPECT_EQ (settings->settingsSchemaVersion, 1);
}

TEST_F (SettingsLoad, RunTimeFieldsAreResetAndNeverStored)
{
    const auto settings = openWith ("\"cameraShake\":0.7,\"recordDrainBreadcrumbs\":true,\"pluginContext\":true");
    EXPECT_FLOAT_EQ (settings->cameraShake, 0.0f);
    EXPECT_FALSE (settings->recordDrainBreadcrumbs);
    EXPECT_FALSE (settings->pluginContext);

    // Given values other than the defaults, so a save that leaves out just unchanged fields would
    // still be caught.
    settings->cameraShake = 0.5f;
    settings->uiScaleFit = 150;
    ASSERT_TRUE (settings->save ());

    for (const char* name : {"cameraShake", "recordDrainBreadcrumbs", "pluginContext", "uiScaleFit", "uiScaleDefault"})
        EXPECT_FALSE (savedJson ().hasProperty (name)) << name;
}

TEST_F (SettingsLoad, SessionIdIsMadeOnceAndSavedAtOnce)
{
    // A missing id and an empty one are treated alike.
    for (const char* text : {"{}", "{\"sessionId\":\"\"}"})
    {
        writeFile (text);
        const auto settings = open ();
        EXPECT_EQ (settings->sessionId.length (), 32) << text;
        EXPECT_TRUE (settings->sessionId.containsOnly ("0123456789abcdef")) << text;
        // The test makes no save call, so an id found in the file was written by open itself.
        EXPECT_EQ (savedJson ()["sessionId"].toString (), settings->sessionId) << text;
    }

    // The last pass left a file with an id in it. Replacing a file by a new one changes its inode
    // number, so an equal number after the next open shows that the file was not swapped for
    // another.
    const auto before = inode ();
    const auto again = open ();
    EXPECT_EQ (inode (), before) << "a record with a session id is not saved by its first use";
}
