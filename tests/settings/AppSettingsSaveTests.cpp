/*
 * Runs AppSettings against a real settings file and judges it by what lands on disk. The usual
 * path is to open a record, which may itself write the file, change fields, save, and then read
 * the file's text or open it again with another ShortcutRegistry. Fields assigned directly stay in
 * memory until save() is called, while set() saves at once. The later tests make the save fail, by
 * a size limit, a small tmpfs or a lock held elsewhere, and expect the old file to remain whole.
 * The fixture's file and folder are shared by the steps of a test, so their order matters.
 */
#include "tests/settings/AppSettingsFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace quirkstave;

using quirkstave::test::allNames;
using quirkstave::test::FileSizeLimit;
using quirkstave::test::TmpfsMount;

using SettingsSave = SettingsFixture;

namespace
{
// Every key a fresh record writes (the session id included), in no particular order.
const char* const allKeys[] = {
    "showQuickStartOnOpen",
    "showSynthQuickStart",
    "showModeOnboarding",
    "showWhatsNewOnStartup",
    "lastSeenWhatsNewVersion",
    "seenNewsIds",
    "mpeTipsShown",
    "pillCalloutDismissed",
    "shiftScaleHintDismissed2",
    "warpHintDismissed",
    "viewTipArmed",
    "viewTipDismissed",
    "bitwigTipShown",
    "showStatusHints",
    "showLfoGenesis",
    "uiScale",
    "uiScaleChosen",
    "uiScalePlugin",
    "useSoftwareRenderer",
    "settingsSchemaVersion",
    "macFastRedraw",
    "nativePlayback",
    "noteSpriteCache",
    "loopDimPrepaint",
    "realisticPianoKeys",
    "pianoKeyUserWidth",
    "noteShading",
    "bentNoteShading",
    "noteShadingDepth",
    "bentGradient",
    "barGroupShading",
    "pitchLabelsCents",
    "showPitchPoints",
    "showStopLine3",
    "showStartLine",
    "showChordReadout",
    "deleteAnimation",
    "noteStrikeAnim",
    "hideGhostsDuringPlayback",
    "viewBeforeBarOne",
    "navBarVisible",
    "scaleWashBrightness",
    "keyAnalysisBars",
    "keyboardLayout",
    "autoGridDensity",
    "gridDetail",
    "gridBeatPct",
    "gridRowPct",
    "gridSubPct0",
    "gridSubPct1",
    "gridSubPct2",
    "gridSubPct3",
    "gridSubPct4",
    "gridAppear0",
    "gridAppear1",
    "gridAppear2",
    "gridAppear3",
    "gridAppear4",
    "gridOpacity",
    "themeGridOpacity",
    "themeGridTone",
    "playheadImageFile",
    "playheadImageSize",
    "playheadImageAnchorX",
    "playheadImageAnchorY",
    "playheadImageTint",
    "mouseWheelSpeed",
    "trackpadScrollSpeed",
    "middleDragZoomSpeed",
    "followOffset",
    "cameraFollowSmoothing",
    "cameraRightClickFollow",
    "transposeFollow",
    "rightClickMode",
    "rightClickPointsMode",
    "holdEraseHover",
    "gamepadEnabled",
    "freeTransformShortcut",
    "freeTransformSnapX2",
    "freeTransformSnapY2",
    "autoExpandTimeline",
    "timeSnapping",
    "pitchSnapping",
    "resizeStretchCurves",
    "previewOnDraw",
    "previewOnMove",
    "previewOnPoints",
    "previewOnArrows",
    "previewOnPianoKeys",
    "previewNoteVelocity",
    "previewMoveReplay",
    "previewsToMidiOut",
    "auditionWhilePlaying",
    "rulerSound",
    "stampAuditionKey",
    "headerScopeShown",
    "headerScopeRangeMs",
    "headerScopeGain",
    "headerScopeStyle",
    "headerScopeVolumeColour",
    "headerScopeLock",
    "headerScopeLockNote",
    "headerScopeCycles",
    "recordCountIn",
    "recordOffsetMs",
    "recordSimplifyMode",
    "recordSimplifyStrength",
    "recordSimplifyStrengthExpr",
    "recordDefaultsV2",
    "recordCaptureLFOs",
    "mpeHighSampleRecording",
    "voicePolishPass",
    "midiInputsChosen",
    "preserveFineTuning",
    "pitchBendRange",
    "clapNoteExpressions",
    "jiRootSource",
    "exportMidiFormat",
    "exportMidiRange",
    "exportBendRange",
    "exportIncludePressure",
    "exportIncludeSlide",
    "exportIncludePan",
    "exportOneTrackPerChannel",
    "prefsTab2",
    "automationPanelOpen",
    "mixerPanelOpen",
    "mixerPanelX",
    "mixerPanelY",
    "playlistOpen",
    "playlistHeight",
    "stampPanelCollapsed",
    "quickBarCollapsed",
    "scanPanelSections2",
    "scanPanelTab",
    "scanOverlayOnTop",
    "scanGhostNotes",
    "scanAnchorSnap",
    "synthOpensDetached",
    "detachedSynthOnTop",
    "synthSpaceLock",
    "pluginHostingMode",
    "customScanPaths",
    "synthTierOverrides",
    "synthViews",
    "brushSimplify",
    "brushSnapStart2",
    "brushColour",
    "brushRecentColours",
    "lfoMatchSpeed",
    "quickDetuneVoices",
    "quickDetuneSpread",
    "adjustTimingLast",
    "autosaveEnabled",
    "autosaveIntervalMin",
    "autosaveKeep",
    "autosaveNextToSketch",
    "recentSketches",
    "sessionId",
    "usageTelemetryEnabled",
};

// One row of the table of expected defaults. The value is a juce::var so that ints, doubles and
// bools can sit in one array and be compared directly with what the JSON parser returns.
struct Default
{
    const char* key;
    juce::var value;
};
} // namespace

TEST_F (SettingsSave, FreshFileHoldsEveryKeyOnOneLine)
{
    // The returned record is dropped at once: opening a missing file is enough to write one, so no
    // save() is needed before the text is read.
    open ();
    const auto text = file.loadFileAsString ();

    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << "one line without a line end";
    EXPECT_TRUE (text.startsWithChar ('{') && text.endsWithChar ('}'));

    const auto json = juce::JSON::parse (text);
    auto* object = json.getDynamicObject ();
    // Must stop the test on failure, since the pointer is dereferenced from here on.
    ASSERT_NE (object, nullptr);

    juce::StringArray expected, written;

    for (const auto* key : allKeys)
        expected.add (key);

    for (const auto& member : object->getProperties ())
        written.add (member.name.toString ());

    // Both lists are sorted because neither allKeys nor this test fixes an order for the file.
    // Joining them into one string makes a failure show the two complete lists.
    expected.sort (false);
    written.sort (false);
    EXPECT_EQ (written.joinIntoString (" "), expected.joinIntoString (" "));
    // Pins the size as well as the names: a key added to both the record and allKeys passes the
    // comparison above but still fails here until this number is changed.
    EXPECT_EQ (written.size (), 160);

    // The fractions used here, 0.5 and 0.75, are exact in binary, so they come back from the text
    // unchanged even from a float field. A default such as 0.39 is not exact and needs the
    // tolerance used further down.
    const Default defaults[] = {
        {"uiScale", 100},
        {"uiScalePlugin", -1},
        {"uiScaleChosen", false},
        {"settingsSchemaVersion", 1},
        {"macFastRedraw", -1},
        {"trackpadScrollSpeed", 4.0},
        {"gridDetail", 1.0},
        {"keyAnalysisBars", 4},
        {"gridAppear0", 56.0},
        {"gridAppear4", 1100.0},
        {"playheadImageSize", 28.0},
        {"pitchBendRange", 48},
        {"exportMidiFormat", -1},
        {"exportBendRange", 48},
        {"headerScopeRangeMs", 60},
        {"autosaveKeep", 10},
        {"autosaveIntervalMin", 2},
        {"mixerPanelX", -1},
        {"playlistHeight", 150},
        {"scanPanelSections2", 33},
        {"scanPanelTab", 1},
        {"quickDetuneVoices", 3},
        {"quickDetuneSpread", 0.5},
        {"recordDefaultsV2", true},
        {"recordSimplifyStrengthExpr", 0.75},
        {"synthOpensDetached", true},
        {"brushColour", 0},
        {"transposeFollow", 1},
        {"rightClickPointsMode", 1},
        {"autoGridDensity", 1},
        {"noteShadingDepth", 1.0},
    };

    for (const auto& d : defaults)
        EXPECT_EQ (object->getProperty (d.key), d.value) << d.key;

    // Floats are written as the double value of the float, at most 15 decimals.
    EXPECT_TRUE (text.contains ("\"gridBeatPct\": 0.649999976158142")) << text;
    // The float nearest to 0.39 differs from the double 0.39 by less than 1.5e-8, so 1e-7 allows
    // for the rounding but would still notice a different default.
    EXPECT_NEAR ((double) object->getProperty ("gridSubPct0"), 0.39, 1e-7);

    // These members are left out of a fresh file altogether, not written as empty ones. Other
    // tests here show that lastSketchDirectory, shortcuts and modifiers do appear once they have
    // something to hold.
    for (const char* omitted :
         {"defaultMidiDirectory", "lastBrowseDirectory", "lastSketchDirectory", "shortcuts", "modifiers"})
        EXPECT_FALSE (object->hasProperty (omitted)) << omitted;
}

TEST_F (SettingsSave, RoundTripKeepsValuesAndDropsUnknownMembers)
{
    // The members are given without the outer braces. One of them is a name that no field has, so
    // the save below has something to drop.
    const auto settings =
        openWith ("\"fromAnotherVersion\":1,\"uiScale\":150,\"recentSketches\":[\"/a.qv\",\"/b.qv\"],"
                  "\"lastSketchDirectory\":\"/music/sketches\",\"synthViews\":{\"serum\":{\"docked\":true,\"w\":800}}");
    // These two are assigned directly, past the setters, so nothing reaches the disk before the
    // save() that follows.
    settings->brushRecentColours = {0xff112233u, 0xffabcdefu};
    settings->themeGridTone["Night"] = -0.5f;
    ASSERT_TRUE (settings->save ());
    const auto first = file.loadFileAsString ();
    EXPECT_FALSE (first.contains ("fromAnotherVersion"));

    // A second registry keeps the two records apart: what the reread one loads can come from the
    // file alone, not from bindings the first one left in a shared registry.
    ShortcutRegistry otherRegistry;
    const auto reread = AppSettings::openAt (file, otherRegistry);
    EXPECT_EQ (reread->uiScale, 150);
    EXPECT_EQ (reread->recentSketches.joinIntoString (","), "/a.qv,/b.qv");
    EXPECT_EQ (reread->lastSketchDirectory, juce::File ("/music/sketches"));
    EXPECT_EQ (reread->brushRecentColours[1], 0xffabcdefu);
    // Comparing the whole text also covers what is not checked by name, such as synthViews and
    // themeGridTone. Anything lost or rounded differently on loading would show up as a changed
    // byte.
    EXPECT_EQ (reread->toJsonText (), first) << "nothing changes on a second round";
}

TEST_F (SettingsSave, NewRecordKeepsTheRendererChoiceAcrossStarts)
{
    {
        // The inner scope destroys the first record before the file is opened again, as when the
        // application is closed and started once more. The choice must therefore have been saved
        // by set() itself.
        const auto settings = open ();
        settings->set (&AppSettings::useSoftwareRenderer, true);
    }

    ShortcutRegistry again;
    EXPECT_TRUE (AppSettings::openAt (file, again)->useSoftwareRenderer);
}

TEST_F (SettingsSave, UnreadableFileIsKeptAsABackup)
{
    // The bytes are a std::string and not a C string because one case contains a zero byte.
    struct Case
    {
        const char* what;
        std::string bytes;
    };

    // Four ways to be unreadable. The run of 200000 brackets must end in the same recovery as
    // plain garbage, not in exhausted stack. The array is valid JSON but no object, so it counts
    // as unreadable too. The binary case states its length, 7, because a plain C string would end
    // at the zero byte after five.
    const Case cases[] = {{"garbage", "{\"uiScale\": 150, broken"},
                          {"nested too deeply", std::string (200000, '[')},
                          {"an array", "[{\"uiScale\":150}]"},
                          {"binary", std::string ("\x01\x02{\xff\xfe\x00\x80", 7)}};

    // Lists the folder anew on each call, so the counts before and after a second save are both
    // current.
    const auto backups = [this] { return folder.findChildFiles (juce::File::findFiles, false, "settings.json.bak-*"); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starts each case with an empty folder; otherwise the backup of the case before would be
        // counted as well.
        folder.deleteRecursively ();
        folder.createDirectory ();
        // Written as raw data so that the invalid UTF-8 and the zero byte reach the disk
        // unchanged.
        ASSERT_TRUE (file.replaceWithData (c.bytes.data (), c.bytes.size ()));

        // Opening does the whole recovery: it sets the bad file aside, falls back to defaults and
        // writes a valid file, all before this test calls any setter.
        const auto settings = open ();
        // The broken texts name 150, but nothing is salvaged from them: the default of 100 holds.
        EXPECT_EQ (settings->uiScale, 100);
        EXPECT_TRUE (juce::JSON::parse (file.loadFileAsString ()).isObject ()) << "a valid file replaced it";

        ASSERT_EQ (backups ().size (), 1);
        juce::MemoryBlock kept;
        backups ()[0].loadFileAsData (kept);
        // Compared byte for byte, so a backup that had passed through a string conversion would
        // fail on the binary case.
        EXPECT_EQ (kept, juce::MemoryBlock (c.bytes.data (), c.bytes.size ()));

        // Only the first save keeps a backup.
        settings->set (&AppSettings::uiScale, 125);
        EXPECT_EQ (backups ().size (), 1);
    }

    folder.deleteRecursively ();
    // An empty file is replaced like an unreadable one, but there are no bytes in it worth a
    // backup.
    writeFile ("");
    open ();
    EXPECT_TRUE (backups ().isEmpty ()) << "an empty file holds nothing to keep";
}

// A name already taken, even by a link that points nowhere (which a plain existence test does not
// see), is never replaced: the backup takes the next free name.
TEST_F (SettingsSave, BackupNeverReplacesAnExistingBackup)
{
    writeFile ("{\"uiScale\": 150, broken");
    // Taken before the file is opened, so the blocked names run from the present second to four
    // seconds later. Whichever of these seconds the backup is made in, its plain dated name is
    // already in use.
    const auto start = juce::Time::getCurrentTime ();
    juce::StringArray taken;

    // The dated names of this second and the next few, in case the clock moves on meanwhile.
    for (int second = 0; second < 5; ++second)
    {
        const auto name =
            "settings.json.bak-" + (start + juce::RelativeTime::seconds (second)).formatted ("%Y%m%d-%H%M%S");
        const auto taker = folder.getChildFile (name);
        // symlink() does not look at its target, so a link to a path that does not exist is made
        // without complaint.
        ASSERT_EQ (::symlink ("/nowhere/at/all", taker.getFullPathName ().toRawUTF8 ()), 0);
        taken.add (name);
    }

    const auto settings = open ();
    ASSERT_TRUE (juce::JSON::parse (file.loadFileAsString ()).isObject ()) << settings->lastSaveError ();

    for (const auto& name : taken)
    {
        // readlink() adds no terminator. The zeroed buffer and the size less one guarantee it, so
        // the 15 characters of the target can be compared as a C string. If a regular file had
        // taken the link's place, readlink() would return -1 and the check on the count would
        // fail.
        char target[64]{};
        EXPECT_GT (::readlink (folder.getChildFile (name).getFullPathName ().toRawUTF8 (), target, sizeof (target) - 1),
                   0)
            << name;
        EXPECT_STREQ (target, "/nowhere/at/all") << name;
    }

    // The planted names end in a six-digit time, so the "-2" at the end of the pattern cannot
    // match them. What it finds is the numbered name chosen because the plain one was taken.
    const auto backups = folder.findChildFiles (juce::File::findFiles, false, "settings.json.bak-*-2");
    ASSERT_EQ (backups.size (), 1);
    EXPECT_EQ (backups[0].loadFileAsString (), "{\"uiScale\": 150, broken");
}

namespace
{
// Common ending of the failed-save tests: the text is unchanged, the folder lists nothing but
// settings.json, and a new record loads the old scale. Remove helper files before calling it, as
// the full-disk test does with its filler. It is also called while the folder is still read-only,
// so a good file must load there even though nothing can be written.
void expectOldSettingsSurvive (const juce::File& file, const juce::String& before, int uiScale)
{
    EXPECT_EQ (file.loadFileAsString (), before);
    EXPECT_EQ (allNames (file.getParentDirectory ()).joinIntoString (","), "settings.json")
        << "no temporary left behind";

    ShortcutRegistry registry;
    const auto next = AppSettings::openAt (file, registry);
    EXPECT_EQ (next->uiScale, uiScale) << "the next start reads the old settings, not the defaults";
}
} // namespace

TEST_F (SettingsSave, FailedWriteKeepsTheOldFile)
{
    const auto settings = openWith ("\"uiScale\":150");
    // Saves once first, so that the text kept in "before" is what a save writes and not the short
    // text the test started from.
    ASSERT_TRUE (settings->save ());
    const auto before = file.loadFileAsString ();

    settings->uiScale = 175;
    // Starts as true so that the false expected below can come from nothing but save().
    bool saved = true;
    {
        // A record of 160 keys is far longer than 200 bytes, so the write is cut short. The limit
        // lasts for this scope only and must be gone before the checks below run.
        FileSizeLimit limit (200);
        saved = settings->save ();
    }

    EXPECT_FALSE (saved);
    EXPECT_TRUE (settings->lastSaveError ().isNotEmpty ());
    expectOldSettingsSurvive (file, before, 150);
}

TEST_F (SettingsSave, FullOrReadOnlyDiskKeepsTheOldFile)
{
    // Mounted before the file is created, so that settings.json and any temporary beside it lie on
    // the small disk.
    TmpfsMount disk (folder, "64k");

    if (! disk.ok ())
        GTEST_SKIP () << "mounting a tmpfs was refused here; FailedWriteKeepsTheOldFile covers the failure path";

    const auto settings = openWith ("\"uiScale\":150");
    ASSERT_TRUE (settings->save ());
    const auto before = file.loadFileAsString ();

    settings->uiScale = 175;
    // Done after the good save, since that one still has to write.
    ASSERT_TRUE (disk.makeReadOnly ());
    EXPECT_FALSE (settings->save ());
    // The system's own text for this error is "Read-only file system", so the cause must reach
    // lastSaveError() and not be replaced by a general message.
    EXPECT_TRUE (settings->lastSaveError ().contains ("Read-only")) << settings->lastSaveError ();
    expectOldSettingsSurvive (file, before, 150);
}

TEST_F (SettingsSave, FullDiskKeepsTheOldFile)
{
    TmpfsMount disk (folder, "64k");

    if (! disk.ok ())
        GTEST_SKIP () << "mounting a tmpfs was refused here; FailedWriteKeepsTheOldFile covers the failure path";

    const auto settings = openWith ("\"uiScale\":150");
    ASSERT_TRUE (settings->save ());
    const auto before = file.loadFileAsString ();

    disk.fill ();
    settings->uiScale = 175;

    // Makes the new text clearly longer than the old: each path has 41 or 42 characters, so forty
    // of them add more than 1600 before quotes and commas.
    for (int i = 0; i < 40; ++i)
        settings->recentSketches.add ("/a/long/path/to/a/sketch/file/number/" + juce::String (i) + ".qv");

    EXPECT_FALSE (settings->save ());
    // Must come before the shared check, which expects settings.json to be the only name in the
    // folder.
    folder.getChildFile ("filler").deleteFile ();
    expectOldSettingsSurvive (file, before, 150);
}

TEST_F (SettingsSave, ShortcutMembersAreWrittenOnlyWhenTheyDiffer)
{
    // With no members given, the shortcuts and modifiers stay at their defaults, so neither member
    // has anything to record.
    const auto plain = openWith ("");
    ASSERT_TRUE (plain->save ());
    EXPECT_FALSE (savedJson ().hasProperty ("shortcuts"));
    EXPECT_FALSE (savedJson ().hasProperty ("modifiers"));

    ShortcutRegistry fresh;
    // Three overrides go in and two should come out. The empty key for toolCut and the shift for
    // addPitchPoints differ from the defaults and are kept; ctrl for highlightSelect is what the
    // registry holds anyway, so the save drops it.
    writeFile ("{\"sessionId\":\"x\",\"shortcuts\":{\"toolCut\":{\"key\":\"\"}},\"modifiers\":{\"highlightSelect\":"
               "\"ctrl\",\"addPitchPoints\":\"shift\"}}");
    const auto settings = AppSettings::openAt (file, fresh);
    // An empty key text is a binding of its own: it loads as key code 0, meaning unbound, and does
    // not fall back to the default.
    EXPECT_EQ (fresh.binding (ShortcutAction::toolCut).key, 0);
    ASSERT_TRUE (settings->save ());
    EXPECT_EQ (juce::JSON::toString (savedJson ()["shortcuts"], true), "{\"toolCut\": {\"key\": \"\"}}");
    EXPECT_EQ (juce::JSON::toString (savedJson ()["modifiers"], true), "{\"addPitchPoints\": \"shift\"}");
}

// Two instances, each with its record of the same file: a save writes the fields its record
// changed since it read the file, and keeps every field the other saved meanwhile.
TEST_F (SettingsSave, TwoInstancesKeepEachOthersChanges)
{
    const auto a = openWith ("\"autosaveKeep\":10");
    ShortcutRegistry otherRegistry;
    // Both records must be open before either changes anything, so that each starts from the same
    // file and knows nothing of the other's later saves.
    const auto b = AppSettings::openAt (file, otherRegistry);

    a->addRecentSketch ("/sketches/from a.qv");
    // B read the file before the sketch was added, so its own list is still empty. Writing B's
    // complete record here would wipe A's entry.
    b->set (&AppSettings::showStatusHints, false);
    auto saved = savedJson ();
    EXPECT_EQ (juce::JSON::toString (saved["recentSketches"], true), "[\"/sketches/from a.qv\"]")
        << "B's save keeps A's recent sketch";
    EXPECT_FALSE ((bool) saved["showStatusHints"]);

    // The same the other way round: A still holds showStatusHints as it first read it, and must
    // write autosaveKeep alone.
    a->set (&AppSettings::autosaveKeep, 5);
    saved = savedJson ();
    EXPECT_FALSE ((bool) saved["showStatusHints"]) << "A's save keeps B's change, which A never saw";
    EXPECT_EQ ((int) saved["autosaveKeep"], 5);

    // Both change one field: the later save holds.
    b->set (&AppSettings::autosaveKeep, 20);
    saved = savedJson ();
    EXPECT_EQ ((int) saved["autosaveKeep"], 20);
    EXPECT_EQ (juce::JSON::toString (saved["recentSketches"], true), "[\"/sketches/from a.qv\"]");

    // A third record confirms that the merged file also loads: one sketch, no hints and 20 backups
    // come from two different writers.
    ShortcutRegistry thirdRegistry;
    const auto c = AppSettings::openAt (file, thirdRegistry);
    EXPECT_EQ (c->recentSketches.joinIntoString (","), "/sketches/from a.qv");
    EXPECT_FALSE (c->showStatusHints);
    EXPECT_EQ (c->autosaveKeep, 20);
    EXPECT_EQ (allNames (folder).joinIntoString (","), "settings.json") << "no lock file beside it";
}

// The save reads and writes under a lock on the settings folder: one held elsewhere makes it
// fail after a bounded wait, with the file as it was.
TEST_F (SettingsSave, ASaveWaitsBoundedlyForTheLockAndLeavesTheFile)
{
    const auto settings = open ();
    const auto before = file.loadFileAsString ();
    // flock() belongs to the open file description, not to the process. A descriptor opened here
    // therefore shuts out the one that save() opens, just as another process would.
    const int held = ::open (folder.getFullPathName ().toRawUTF8 (), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX), 0);
    // Assigned directly, so that the first attempt to write it is the save() made while the lock
    // is held.
    settings->showStatusHints = false;
    EXPECT_FALSE (settings->save ());
    EXPECT_EQ (settings->lastSaveError (), "Another Quirkstave is saving its settings; nothing was saved");
    EXPECT_EQ (file.loadFileAsString (), before);
    ::close (held);
    // Closing the only descriptor released the lock. The same record now saves, and the change
    // from before the refusal is still pending and gets written.
    EXPECT_TRUE (settings->save ());
    EXPECT_FALSE ((bool) savedJson ()["showStatusHints"]);
}
