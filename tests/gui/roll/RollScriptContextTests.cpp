/*
 * Checks both halves of the exchange between an extension script and the piano roll: the context
 * object handed to the script, and the result object that comes back and is applied. The context
 * tests put known values into the roll, the fake host and its song, then read them back by key.
 * The result tests hand over JSON or built objects, then look at the toast and at what changed. A
 * host has to be attached with setHost before the song's patterns or the meter take part, and a
 * new pattern is opened only once the message loop runs.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollScriptExtras.h"
#include "model/Arrangement.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
struct ScriptContextTest : test::RollFixture
{
    test::FakeRollHost host;
    ScriptContextTest () { host.plugin = false; }
    // The roll belongs to the base fixture and host to this one, so host is destroyed first.
    // Detaching it here, while both still exist, keeps the roll from holding a pointer to a dead
    // host.
    ~ScriptContextTest () override { roll.setHost (nullptr); }

    // Property names come back in the order they were set, so comparing them as one joined string
    // checks order as well as presence. The argument must hold an object: a var of another kind
    // has no DynamicObject to read.
    juce::StringArray keysOf (const juce::var& object) const
    {
        juce::StringArray keys;
        for (const auto& property : object.getDynamicObject ()->getProperties ())
            keys.add (property.name.toString ());
        return keys;
    }
    // Returns the toast a result leaves. The empty toast shown first wipes the message of the
    // previous call, so a result that says nothing gives back an empty string and not old text.
    juce::String apply (const char* json)
    {
        roll.showToast ({}, 1);
        roll.extensions.applyScriptResult ("ext", juce::JSON::parse (json));
        return roll.notices.toastText ();
    }
};
} // namespace

TEST_F (ScriptContextTest, WithAProcessorEveryKeyComesInItsOrderFromTheRollAndTheSong)
{
    roll.setHost (&host);
    host.meter = {6, 8};
    host.synthName = "Pads";
    host.synthHosted = true;
    host.output = OutputMode::monoBend;
    host.song.addPattern ("Verse", 8.0);
    const int chorus = host.song.addPattern ("Chorus", 16.0).id;
    host.editedPattern = chorus;
    // Pitch 60 from beat 2 for one beat. The roll learns of it in syncFromModel, so the selection
    // by id follows that call.
    const int a = sequence.addNote (noteOf (60, 2.0, 1.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a};
    roll.playheadMarker = 5.0;
    roll.ruler.selection = {true, 2.0, 6.0};
    roll.loopMenu.applyLoopRange (4.0, 12.0);

    const auto ctx = roll.extensions.buildScriptContext ();
    EXPECT_EQ (keysOf (ctx).joinIntoString (" "),
               "api notes selection tempo synth playhead playing playPosition range meter grid scale tuning loop rows "
               "ccLanes patterns pattern view bendRange selectionRange");
    EXPECT_EQ (ctx["synth"]["name"].toString (), "Pads");
    EXPECT_TRUE ((bool) ctx["synth"]["hosted"]);
    // Scripts see their own word for the output mode: monoBend is told as pitchWheel, so renaming
    // the enumerator must not change this string.
    EXPECT_EQ (ctx["synth"]["output"].toString (), "pitchWheel");
    EXPECT_EQ ((double) ctx["playhead"], 5.0);
    EXPECT_TRUE ((bool) ctx["range"]["on"]);
    EXPECT_EQ ((double) ctx["range"]["end"], 6.0);
    EXPECT_EQ ((int) ctx["meter"]["num"], 6);
    EXPECT_EQ ((int) ctx["meter"]["den"], 8);
    EXPECT_DOUBLE_EQ ((double) ctx["grid"]["step"], roll.gridStepBeats ());
    EXPECT_TRUE ((bool) ctx["loop"]["on"]);
    EXPECT_EQ ((double) ctx["loop"]["start"], 4.0);
    EXPECT_EQ ((double) ctx["loop"]["end"], 12.0);
    ASSERT_EQ (ctx["patterns"].size (), 2);
    EXPECT_EQ (ctx["patterns"][1]["name"].toString (), "Chorus");
    EXPECT_EQ ((double) ctx["patterns"][1]["length"], 16.0);
    // The mark follows host.editedPattern, which holds the id of Chorus, the second pattern added.
    EXPECT_TRUE ((bool) ctx["patterns"][1]["current"]);
    EXPECT_FALSE ((bool) ctx["patterns"][0]["current"]);
    EXPECT_EQ ((int) ctx["pattern"], chorus);
}

// The grid's step is one over its lines per beat, the straight lines under a dotted division
// included, or a whole bar when the grid draws only bar lines.
TEST_F (ScriptContextTest, TheGridStepIsOneOverTheLinesPerBeat)
{
    struct Case
    {
        const char* name;
        int division;
        bool triplet, dotted;
        double step;
    };
    // In these rows a division n above 0 gives 2^(n-1) straight lines per beat: 3 gives 4 lines
    // and a step of 0.25. A triplet has half as many lines again, so 1/8T goes from 2 lines to 3
    // and a step of 1/3. A dotted division lies over lines twice as fine, so 1/4D gives 0.5 where
    // 1/4 gives 1. Division 0 is the whole bar, 4 beats in 4/4.
    const Case cases[] = {{"1/4", 1, false, false, 1.0},       {"1/16", 3, false, false, 0.25},
                          {"1/8T", 2, true, false, 1.0 / 3.0}, {"1/4D", 1, false, true, 0.5},
                          {"1/8D", 2, false, true, 0.25},      {"Bar", 0, false, false, 4.0}};
    for (const auto& c : cases)
    {
        roll.rollView.gridDivision = c.division;
        roll.rollView.gridTriplet = c.triplet;
        roll.rollView.gridDotted = c.dotted;
        EXPECT_DOUBLE_EQ ((double) roll.extensions.buildScriptContext ()["grid"]["step"], c.step) << c.name;
    }
}

// Auto takes its lines at the widths the grid is drawn with: lowered widths give the script, the
// snapping and the drawn grid the same finer step.
TEST_F (ScriptContextTest, AnAutoGridStepFollowsTheWidthsTheGridAppearsAt)
{
    auto& settings = AppSettings::instance ();
    const auto kept = settings.gridAppear;
    roll.rollView.gridDivision = -1;
    roll.rollView.gridTriplet = false;
    roll.rollView.gridDotted = false;
    const double before = (double) roll.extensions.buildScriptContext ()["grid"]["step"];
    for (int level = 0; level < 5; ++level)
        settings.setGridAppear (level, 8.0f);
    const double step = (double) roll.extensions.buildScriptContext ()["grid"]["step"];
    const double snapped = roll.gridStepBeats ();
    // The settings object is shared by the whole process. Putting the copied widths back before
    // the checks lets the last one see the original state, and later tests are not left with the
    // lowered widths.
    for (int level = 0; level < 5; ++level)
        settings.setGridAppear (level, kept[(size_t) level]);
    EXPECT_GT (before, 1.0 / 32.0) << "the default widths draw fewer lines at this zoom";
    EXPECT_DOUBLE_EQ (step, 1.0 / 32.0);
    EXPECT_DOUBLE_EQ (snapped, step) << "snapping takes the step the script is told";
    // Getting the first step back shows that it is worked out from the current widths and not held
    // over from the lowered ones.
    EXPECT_DOUBLE_EQ (roll.gridStepBeats (), before);
}

TEST_F (ScriptContextTest, WithoutAProcessorTheSongKeysAreAbsentAndTheDefaultsStand)
{
    const auto ctx = roll.extensions.buildScriptContext ();
    // The host's keys are left out altogether and not set to null, since keysOf would still list a
    // null property. A script has to test for meter or patterns before reading them.
    EXPECT_EQ (keysOf (ctx).joinIntoString (" "),
               "api notes selection tempo playhead playing playPosition range grid scale tuning loop rows ccLanes view "
               "bendRange");
    EXPECT_FALSE ((bool) ctx["range"]["on"]);
    EXPECT_EQ ((double) ctx["range"]["start"], 0.0);
    EXPECT_FALSE ((bool) ctx["loop"]["on"]);
    EXPECT_EQ ((double) ctx["loop"]["end"], 16.0) << "four bars of 4/4 without notes or a loop end";
    EXPECT_EQ ((double) ctx["tempo"], 120.0);
}

// Each row: the host's state, the result, the toast it shows, and a check of what it changed.
TEST_F (ScriptContextTest, ResultKeysBeyondTheNotesTakeEffectOrSayWhyNot)
{
    struct Case
    {
        const char* name;
        bool plugin, playing;
        const char* result;
        const char* toast;
        // Left null where the toast alone is the expected outcome. The rows pass generic lambdas,
        // which get the fixture itself and so can reach roll, host and sequence.
        std::function<void (ScriptContextTest&)> check;
        bool hostLoop = false; // the DAW's own loop governs playback
    };
    // A result can be taken, refused with a reason, or dropped in silence, as a playhead of -1 and
    // a tempo of 1000 are: both expect an empty toast. When one result is partly taken, the toast
    // names the changes first and the refusals after a semicolon, so 97.5 BPM and key come before
    // the meter refused during playback.
    const std::vector<Case> cases = {
        {"playhead", false, false, R"({"playhead": 3})", "ext: playhead",
         [] (auto& t) { EXPECT_EQ (t.roll.playheadMarker, 3.0); }},
        {"negative playhead", false, false, R"({"playhead": -1})", "", nullptr},
        {"range cleared", false, false, R"({"range": null})", "ext: red range cleared",
         [] (auto& t) { EXPECT_FALSE (t.roll.ruler.selection.exists); }},
        {"empty range", false, false, R"({"range": {"start": 3, "end": 3}})",
         "ext: not changed: red range (its end must come after its start)",
         [] (auto& t) { EXPECT_TRUE (t.roll.ruler.selection.exists) << "the range is left as it was"; }},
        {"range to 8", false, false, R"({"range": {"end": 8}})", "ext: red range",
         [] (auto& t)
         {
             // The reset gave the range 1..2, so a range that names only its end starts at 0 and
             // does not keep the old start. A loop differs: it keeps the bound that was left out.
             EXPECT_EQ (t.roll.ruler.selection.start, 0.0);
             EXPECT_EQ (t.roll.ruler.selection.end, 8.0);
         }},
        {"tempo too fast", false, false, R"({"tempo": 1000})", "", [] (auto& t) { EXPECT_EQ (t.host.tempo, 120.0); }},
        {"tempo", false, false, R"({"tempo": 97.5})", "ext: 97.5 BPM",
         [] (auto& t) { EXPECT_EQ (t.host.tempo, 97.5); }},
        {"whole tempo", false, false, R"({"tempo": 120})", "ext: 120 BPM", nullptr},
        {"tempo in a plug-in", true, false, R"({"tempo": 100})", "ext: not changed: tempo (the DAW sets it)",
         [] (auto& t) { EXPECT_EQ (t.host.tempo, 120.0); }},
        {"meter", false, false, R"({"meter": {"num": 40, "den": 3}})", "ext: 32/4",
         [] (auto& t)
         {
             // The numerator 40 comes down to 32 and the denominator 3 becomes 4. The toast tells
             // the meter that was set, not the one asked for.
             EXPECT_EQ (t.host.meter, std::make_pair (32, 4));
             EXPECT_EQ (t.roll.timeSigNumerator, 32);
         }},
        {"meter while playing", false, true, R"({"meter": {"num": 3}})", "ext: not changed: meter (not while playing)",
         [] (auto& t) { EXPECT_EQ (t.host.meter, std::make_pair (4, 4)); }},
        {"loop under a beat", false, false, R"({"loop": {"start": 2, "end": 2.5}})",
         "ext: not changed: loop (the DAW's loop is in charge, or it's under a beat)",
         [] (auto& t) { EXPECT_FALSE (t.roll.ruler.loopMarkersActive ()); }},
        {"loop", false, false, R"({"loop": {"start": 2, "end": 6}})", "ext: loop",
         [] (auto& t)
         {
             EXPECT_EQ (t.roll.ruler.loopStart (), 2.0);
             EXPECT_EQ (t.roll.ruler.loopEndFlagBeat (), 6.0);
             EXPECT_FALSE (t.roll.ruler.loopDisabled ());
         }},
        {"empty loop", false, false, R"({"loop": {}})", "ext: loop",
         [] (auto& t) { EXPECT_FALSE (t.roll.ruler.loopMarkersActive ()) << "nothing to change"; }},
        {"loop while the DAW's loop is in charge", true, true, R"({"loop": {"on": true}})",
         "ext: not changed: loop (the DAW's loop is in charge, or it's under a beat)",
         [] (auto& t) { EXPECT_FALSE (t.roll.ruler.loopMarkersActive ()); }, true},
        {"loop refused in a DAW playing without its loop", true, true, R"({"loop": {"on": true}})",
         "ext: not changed: loop (the DAW's loop is in charge, or it's under a beat)",
         [] (auto& t) { EXPECT_FALSE (t.roll.ruler.loopMarkersActive ()); }},
        {"one empty pattern", false, false, R"({"patterns": [{}]})", "ext: 1 new pattern",
         [] (auto& t)
         {
             ASSERT_EQ (t.host.song.getPatterns ().size (), 1u);
             const auto& p = *t.host.song.getPatterns ()[0];
             // A pattern without notes gets 4 beats, one bar of 4/4, and a missing name becomes a
             // numbered one.
             EXPECT_EQ (p.len, 4.0);
             EXPECT_EQ (p.name, "Pattern 1");
         }},
        {"pattern length from its notes", false, false,
         R"({"patterns": [{"name": " Hook ", "notes": [{"pitch": 62, "start": 8, "length": 1}]}]})",
         "ext: 1 new pattern",
         [] (auto& t)
         {
             const auto& p = *t.host.song.getPatterns ().at (0);
             // The length goes up to whole bars: 8 + 1 = 9 beats, and the next multiple of 4 is
             // 12.
             EXPECT_EQ (p.len, 12.0) << "the latest note ends at 9";
             EXPECT_EQ (p.name, "Hook");
             const auto notes = p.getSequence ().getNotesCopy ();
             ASSERT_EQ (notes.size (), 1u);
             EXPECT_EQ (notes[0].nn, 62);
             EXPECT_EQ (t.sequence.getNoteCount (), 0) << "the open pattern is untouched";
         }},
        {"refused and changed", false, true, R"({"tempo": 97.5, "meter": {"num": 3}, "scale": {"root": 2}})",
         "ext: 97.5 BPM, key; not changed: meter (not while playing)", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Rows share one roll and one host, so what the checks rely on is set again before a
        // result is applied. The playhead and the scale are not put back; a new row must not count
        // on their starting values.
        host.plugin = c.plugin;
        host.hostPlaying = c.playing;
        roll.rollView.hostLoopInCharge = c.hostLoop;
        host.tempo = 120.0;
        host.meter = {4, 4};
        // An empty song makes the new pattern the first one, which at (0) and the name Pattern 1
        // depend on.
        host.song.clear ();
        roll.setHost (&host);
        roll.timeSigNumerator = roll.timeSigDenominator = 4;
        roll.ruler.selection = {true, 1.0, 2.0};
        roll.loopMenu.clearLoopMarkers ();
        EXPECT_EQ (apply (c.result), c.toast);
        if (c.check)
            c.check (*this);
    }
}

TEST_F (ScriptContextTest, ALoopResultKeepsWhatItLeavesOutAndRefusesRangesUnderABeat)
{
    roll.setHost (&host);
    sequence.addNote (noteOf (60, 8.0, 1.0)); // notes to beat 9 in 4/4: the song is 12 beats
    roll.syncFromModel ();
    // The loop field holds only the inner object of the result. Missing bounds are filled from the
    // pinned 4..12 before the length is tested, so a start of 11.5 alone leaves half a beat and is
    // refused, while 2..3 is exactly one beat and passes.
    struct Case
    {
        const char* loop;
        bool accepted;
        double wantStart, wantEnd;
        bool wantOff;
    };
    // From a pinned loop 4..12 that is on.
    for (const auto& c :
         {Case{R"({"start": 2, "end": 2.9})", false, 4.0, 12.0, false},
          Case{R"({"start": 2, "end": 3})", true, 2.0, 3.0, false}, Case{R"({})", true, 4.0, 12.0, false},
          Case{R"({"end": 20})", true, 4.0, 20.0, false}, Case{R"({"start": 6})", true, 6.0, 12.0, false},
          Case{R"({"on": false})", true, 4.0, 12.0, true}, Case{R"({"start": 11.5})", false, 4.0, 12.0, false}})
    {
        SCOPED_TRACE (c.loop);
        roll.loopMenu.applyLoopRange (4.0, 12.0);
        // The joined string is a temporary that lives until the end of this statement, so the raw
        // pointer stays valid while apply reads it.
        const auto toast = apply ((juce::String (R"({"loop": )") + c.loop + "}").toRawUTF8 ());
        EXPECT_EQ (toast, c.accepted ? "ext: loop"
                                     : "ext: not changed: loop (the DAW's loop is in charge, or it's under a beat)");
        EXPECT_DOUBLE_EQ (roll.ruler.loopStart (), c.wantStart);
        EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, c.wantEnd);
        EXPECT_EQ (roll.ruler.loopDisabled (), c.wantOff);
    }

    // Turning on a loop without an end pins one at the song's end.
    roll.loopMenu.clearLoopMarkers ();
    EXPECT_EQ (apply (R"({"loop": {"on": true}})"), "ext: loop");
    EXPECT_FALSE (roll.ruler.loopDisabled ());
    EXPECT_DOUBLE_EQ (roll.rollView.loopEndBeat, 12.0);
    EXPECT_DOUBLE_EQ (roll.ruler.loopEndFlagBeat (), 12.0);
}

TEST_F (ScriptContextTest, SeventyPatternEntriesMakeSixtyFourAndTheMarkedOneOpensLater)
{
    roll.setHost (&host);
    int opened = 0;
    // The callback writes to a local, so the message loop has to run it before this test returns.
    roll.onOpenPattern = [&opened] (int id) { opened = id; };
    juce::Array<juce::var> entries;
    for (int i = 0; i < 70; ++i)
    {
        auto* entry = new juce::DynamicObject ();
        // Each entry carries the key, true for index 2 alone: its value counts and not its
        // presence.
        entry->setProperty ("open", i == 2);
        entries.add (juce::var (entry));
    }
    auto* result = new juce::DynamicObject ();
    result->setProperty ("patterns", entries);
    roll.extensions.applyScriptResult ("ext", juce::var (result));
    EXPECT_EQ (host.song.getPatterns ().size (), 64u);
    EXPECT_EQ (roll.notices.toastText (), "ext: 64 new patterns");
    EXPECT_EQ (opened, 0) << "the open request runs after the result";
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_EQ (opened, host.song.getPatterns ()[2]->id);
}

// The grid menu's meter reaches the sketch, and waits while something plays.
TEST_F (ScriptContextTest, AMeterFromTheGridMenuIsTheSketchsAndNotWhilePlaying)
{
    roll.setHost (&host);
    host.transportRunning = true;
    EXPECT_FALSE (roll.menus.showHostTimeChangeNotice (3, 4, false));
    EXPECT_EQ (roll.notices.toastText (), "Time signature applies when playback stops.");
    EXPECT_EQ (host.meter, std::make_pair (4, 4));
    host.transportRunning = false;
    EXPECT_TRUE (roll.menus.showHostTimeChangeNotice (3, 4, false));
    EXPECT_EQ (host.meter, std::make_pair (3, 4));
    EXPECT_EQ (roll.beatsPerBar (), 3.0);
    EXPECT_FALSE (roll.menus.showHostTimeChangeNotice (3, 5, false)) << "a denominator no meter has";

    // The meter that holds already is no change: no toast while playing, and following goes on.
    host.followMeter = true;
    host.transportRunning = true;
    // A marker text: it would be replaced if the call below showed a toast of its own.
    roll.showToast ("before", 1000);
    EXPECT_TRUE (roll.menus.showHostTimeChangeNotice (3, 4, false));
    EXPECT_EQ (roll.notices.toastText (), "before");
    EXPECT_TRUE (host.followMeter);
    host.transportRunning = false;
    roll.setHost (nullptr);
    EXPECT_FALSE (roll.menus.showHostTimeChangeNotice (5, 4, false)) << "no processor, no meter";
    // The roll holds on to its last meter after the host is gone: still 3/4, not the refused 5/4.
    EXPECT_EQ (roll.beatsPerBar (), 3.0);
}

// In a plug-in, a script's loop request waits while the DAW plays, its own loop on or not.
TEST_F (ScriptContextTest, ALoopRequestInAPlugInIsRefusedWhileTheDawPlays)
{
    host.plugin = true;
    host.hostPlaying = true;
    // With the DAW's own loop not in charge, playback alone must cause the refusal. The toast has
    // one wording for all the reasons, so it cannot tell them apart.
    roll.rollView.hostLoopInCharge = false;
    roll.setHost (&host);
    roll.loopMenu.clearLoopMarkers ();
    EXPECT_EQ (apply (R"({"loop": {"on": true}})"),
               "ext: not changed: loop (the DAW's loop is in charge, or it's under a beat)");
    EXPECT_FALSE (roll.ruler.loopMarkersActive ());
}

// A row key is any run of digits with a value up to 127, leading zeros included.
TEST_F (ScriptContextTest, ARowKeyWithLeadingZerosNamesItsPitch)
{
    roll.setHost (&host);
    EXPECT_EQ (apply (R"({"rows": {"0036": {"name": "Kick"}}})"), "ext: 1 row");
    EXPECT_EQ (roll.rowCard.customNoteSettings[36].name, "Kick");
    // The value decides and not the length: fifteen digits still give row 127, and a key of zeros
    // gives row 0.
    EXPECT_EQ (apply (R"({"rows": {"000": {"name": "Low"}, "000000000000127": {"name": "Top"}}})"), "ext: 2 rows");
    EXPECT_EQ (roll.rowCard.customNoteSettings[0].name, "Low");
    EXPECT_EQ (roll.rowCard.customNoteSettings[127].name, "Top");
    // Past 127, however it is written, or no digits only: no row.
    const auto before = roll.rowCard.customNoteSettings.size ();
    // 4294967332 is 2^32 + 36, which would wrap to row 36 in 32 bits. That row exists already, so
    // the number of rows could not show it, but the toast would.
    EXPECT_NE (apply (R"({"rows": {"0128": {"name": "x"}, "4294967332": {"name": "x"}, "3 6": {"name": "x"}}})"),
               "ext: 1 row");
    EXPECT_EQ (roll.rowCard.customNoteSettings.size (), before);
}
