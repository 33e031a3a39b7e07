/*
 * Checks how LFOs, chops, shapes, CC lanes and expression layers written as script JSON reach the
 * notes and lanes of a sequence. Small helpers turn text into a juce::var, put a note into a
 * NoteSequence and apply an entry to it; the tests then read the note back and look at its fields.
 * An apply call answers with a message, empty for success, so tables of refused entries compare
 * the whole text. The budget, the lane list and the list of changed ids are filled or reduced by
 * the calls, and later steps of a test build on what earlier ones left there.
 */
#include "extensions/script/ScriptCarried.h"
#include "extensions/script/ScriptNoteJson.h"
#include "extensions/script/ScriptResult.h"
#include "settings/SafeJson.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Text made of digits alone skips the parser: "5" becomes the int 5, and an empty text would
// become 0. Text that can't be parsed fails the running test but doesn't end it, so the caller
// still gets a var to go on with.
juce::var json (const juce::String& text)
{
    if (text.containsOnly ("0123456789"))
        return text.getIntValue ();
    juce::var v;
    EXPECT_TRUE (parseJsonSafely (text, v).wasOk ()) << text;
    return v;
}

int oneNote (NoteSequence& sequence, double length = 2.0)
{
    NoteData note;
    note.nn = 60;
    note.len = length;
    return sequence.addNote (note);
}

// Each call starts with a fresh budget and throws away what is left, so the cost of one entry
// never counts against the next. A test of the shared budget has to call applyScriptLfos itself.
juce::String applyOn (NoteSequence& sequence, int id, const juce::String& entryText)
{
    double budget = 2000000.0;
    return applyScriptLfos (sequence, id, json (entryText), budget);
}
} // namespace

TEST (ScriptCarried, ShapesReadNamesAndPointsOrSayWhy)
{
    struct Case
    {
        juce::String value, message;
        size_t points;
    };
    // The fallback curve, sine, has 5 points, so a count of 5 means the fallback came back. That
    // happens with a message for a bad value and without one for null. The name in the first case
    // shows that outer spaces, letter case and the hyphen don't matter: " Fade-In " finds fade_in,
    // which has 2 points.
    const Case cases[] = {
        {"\" Fade-In \"", "", 2},
        {"\"wobble\"",
         "s: no shape called \"wobble\" (sine, triangle, saw, square, pluck, dome, pulse, flat, fade_in, fade_out, "
         "decay, swell, tent - or points)",
         5},
        {"[[0, 1]]", "s needs at least two points", 5},
        {"[{\"x\": 0, \"y\": 0}, {\"x\": 1, \"y\": 20}]", "", 2},
        {"[[1, 0], [\"0\", 1]]", "", 2},
        {"5", "s must be a shape name or points", 5},
        {"null", "", 5},
    };
    AutomationCurve sine;
    ASSERT_TRUE (scriptNamedShape ("sine", sine));
    for (const auto& c : cases)
    {
        juce::String message;
        // The value is wrapped in an object and taken out again, so that bare values such as null
        // or a quoted name can go through the JSON parser like the rest.
        const auto points = parseScriptShape (json ("{\"v\": " + c.value + "}")["v"], sine, message, "s");
        EXPECT_EQ (message, c.message) << c.value;
        EXPECT_EQ (points.size (), c.points) << c.value;
    }
    juce::String message;
    const auto pair = parseScriptShape (json ("[{\"x\": 0, \"y\": 0}, {\"x\": 1, \"y\": 20}]"), sine, message, "s");
    EXPECT_EQ (pair[1].v, 8.0) << "values clamp to 8";
    // The points are given as t = 1, then t = "0". The text counts as the number 0, and the result
    // is ordered by t, so that point comes first.
    const auto sorted = parseScriptShape (json ("[[1, 0], [\"0\", 1]]"), sine, message, "s");
    EXPECT_EQ (sorted[0].t, 0.0);
    juce::String many = "[";
    // 600 points with t from 0 up to just under 1; the curve is cut to 512 of them without being
    // refused.
    for (int i = 0; i < 600; ++i)
        many << (i > 0 ? "," : "") << "[" << i / 600.0 << ", 0]";
    EXPECT_EQ (parseScriptShape (json (many + "]"), sine, message, "s").size (), 512u);
}

TEST (ScriptCarried, LfoAndChopChecksRefuseWithTheirMessages)
{
    struct Case
    {
        juce::String entry, message;
    };
    // These checks are stricter than those for shapes. A number given as text is refused for
    // cycles, though a point pair takes one, and "Pressure" with a capital is no lane, though
    // shape names ignore case. A span from 0.5 to 0.505 is refused as well, although t1 lies after
    // t0.
    const Case cases[] = {
        {R"({"lfos": [{"depth": 0}]})", "an LFO: depth is in semitones, 0..48"},
        {R"({"lfos": [{"cycles": "4"}]})", "an LFO: cycles must be 0.05..2000"},
        {R"({"lfos": [{"t0": 0.5, "t1": 0.505}]})", "an LFO: t0 / t1 must be 0..1 across the note, t1 after t0"},
        {R"({"lfos": [5]})", "an LFO must be an object"},
        {R"({"laneLfos": [{"lane": "Pressure"}]})", "a lane LFO's lane is pressure, slide or pan"},
        {R"({"laneLfos": [{"depth": 1.5}]})", "a lane LFO: depth is 0..1 of the lane"},
        {R"({"chop": true})", "chop must be an object, or null to remove it"},
        {R"({"chop": {"mode": "rhythm"}})",
         "a Rhythm chop (made in the Chop dialog) can't be written - leave chop out to keep it"},
        {R"({"chop": {"slices": 1}})", "chop: slices must be 2..256"},
        {R"({"chop": {"gap": 2}})", "chop: gap is 0..1 of each slice"},
        {R"({"lfos": [{"cycles": 2000, "shape": )" + juce::String ("[") +
             []
             {
                 juce::String s;
                 // 51 points at 0/50 to 50/50. With 2000 cycles the work is 2000 x 51 = 102,000,
                 // just over the limit of 100,000, while cycles and shape would each pass alone.
                 for (int i = 0; i < 51; ++i)
                     s << (i > 0 ? "," : "") << "[" << i / 50.0 << ", 0]";
                 return s;
             }()
             + "]}]}",
         "an LFO is too dense (cycles x shape points over 100,000)"},
    };
    for (const auto& c : cases)
    {
        // A new sequence for each case, so that a note changed by one entry can't make the check
        // after another one fail or pass.
        NoteSequence sequence;
        const int id = oneNote (sequence);
        EXPECT_EQ (applyOn (sequence, id, c.entry), c.message) << c.entry;
        NoteData note;
        ASSERT_TRUE (sequence.getNote (id, note));
        EXPECT_TRUE (note.LFO.empty () && note.ExprLFO.empty () && ! note.hasChop) << "nothing written";
    }
    NoteSequence sequence;
    const int id = oneNote (sequence);
    juce::String many = R"({"lfos": [)";
    // 33 entries, one over the limit, and each is empty so that no field of its own can be the
    // reason for the refusal.
    for (int i = 0; i < 33; ++i)
        many << (i > 0 ? "," : "") << "{}";
    EXPECT_EQ (applyOn (sequence, id, many + "]}"), "more than 32 LFOs on one note");
}

TEST (ScriptCarried, LfosLaneLfosAndChopLandOnTheNoteAndReadBackUnchanged)
{
    NoteSequence sequence;
    const int id = oneNote (sequence);
    // Everything is applied in one entry, so the fields must not overwrite each other on the note.
    ASSERT_EQ (applyOn (sequence, id,
                        R"({"lfos": [{"t0": 0.25, "t1": 0.75, "cycles": 4, "depth": 2, "shape": "triangle"}],
                            "laneLfos": [{"lane": "slide", "depth": 1}], "chop": {"slices": 2.5, "gap": 0.2}})"),
               "");
    NoteData note;
    ASSERT_TRUE (sequence.getNote (id, note));
    ASSERT_EQ (note.LFO.size (), 1u);
    EXPECT_NEAR (note.LFO[0].t0, 0.25, 1e-9) << "a pitch point was made at the span's start";
    // The triangle shape has 4 points, and the LFO holds its own list of them.
    EXPECT_EQ (note.LFO[0].SP.size (), 4u);
    EXPECT_FALSE (note.LFO[0].GP.empty ());
    ASSERT_EQ (note.ExprLFO.size (), 1u);
    // Type 1 is the slide lane.
    EXPECT_EQ (note.ExprLFO[0].type, 1);
    EXPECT_EQ (note.ExprLFO[0].dp, 12.0) << "a lane depth of 1 is stored as 12";
    EXPECT_TRUE (note.hasChop);
    EXPECT_EQ (note.Chop.slices, 3) << "2.5 rounds half away from zero";
    // The slice list has one entry more than there are slices: 4 for 3 slices.
    EXPECT_EQ (note.Chop.CSlice.size (), 4u);

    // Handing back what was read writes nothing again; a changed cycles count rewrites.
    const auto own = noteToScriptJson (note, false);
    // The entry shares its LFO object with own, because a juce::var holds objects by reference.
    // The edits below therefore change both, which does no harm here since the comparison is made
    // against note, and note stays as it was read.
    auto entry = json ("{}");
    entry.getDynamicObject ()->setProperty ("lfos", own["lfos"]);
    EXPECT_FALSE (hasCarriedFields (stripUnchangedCarriedFields (entry, note)));
    // 4 cycles become 4.0000000004, a change too small to count as an edit. Without this
    // tolerance, a number that lost its last digits on the way through a script would cause a
    // rewrite.
    entry["lfos"][0].getDynamicObject ()->setProperty ("cycles", (double) own["lfos"][0]["cycles"] * (1 + 1e-10));
    EXPECT_FALSE (hasCarriedFields (stripUnchangedCarriedFields (entry, note))) << "within one part in a billion";
    entry["lfos"][0].getDynamicObject ()->setProperty ("cycles", 5);
    EXPECT_TRUE (hasCarriedFields (stripUnchangedCarriedFields (entry, note)));

    // Null, an empty array and false each clear their field, and none of them gives a message.
    // True is refused for chop, so the two booleans are not treated alike.
    EXPECT_EQ (applyOn (sequence, id, R"({"lfos": null, "laneLfos": [], "chop": false})"), "");
    ASSERT_TRUE (sequence.getNote (id, note));
    EXPECT_TRUE (note.LFO.empty ());
    EXPECT_TRUE (note.ExprLFO.empty ());
    EXPECT_FALSE (note.hasChop);
}

TEST (ScriptCarried, TheLfoBudgetRefusesTheNoteThatCrossesIt)
{
    NoteSequence sequence;
    const int a = oneNote (sequence), b = oneNote (sequence);
    double budget = 2000000.0;
    const auto heavy = json (R"({"lfos": [{"cycles": 1000, "shape": "sine"}]})"); // 5,000
    // 399 x 5,000 = 1,995,000 is taken off by hand, which leaves room for exactly one more LFO of
    // 1000 cycles x 5 sine points. All the numbers are whole, so the doubles can be compared
    // exactly.
    for (int i = 0; i < 399; ++i)
        budget -= 5000.0;
    // This one costs 2000 x 5 = 10,000 against the 5,000 left. It stays under the limit for a
    // single LFO, so the shared budget is what refuses it.
    EXPECT_EQ (applyScriptLfos (sequence, a, json (R"({"lfos": [{"cycles": 2000, "shape": "sine"}]})"), budget),
               "too much LFO work in one result (cycles x shape points over 2,000,000 in all) - skipped");
    EXPECT_EQ (budget, 5000.0) << "a refusal spends nothing";
    // The heavy LFO costs exactly what is left and is accepted: a budget may be used down to zero.
    EXPECT_EQ (applyScriptLfos (sequence, b, heavy, budget), "");
    EXPECT_EQ (budget, 0.0);
}

TEST (ScriptCarried, CcEntriesMakeWriteAndRefuseLanes)
{
    struct Case
    {
        juce::String entry, message;
    };
    // The pitchBend entry names a valid controller, but it can't create a lane, since new lanes
    // need cc 0..119. A range whose end equals its start is empty and is refused too.
    const Case refusals[] = {
        {"5", "each cc entry must be an object"},
        {R"({"cc": 200})", "cc: 0..127, \"pitchBend\" or \"aftertouch\""},
        {R"({"lane": 77, "cc": 1})", "no lane 77"},
        {R"({"name": "x"})", "a cc entry names its lane (lane: id) or its cc"},
        {R"({"cc": "pitchBend", "points": []})", "a new lane needs cc 0..119"},
        {R"({"cc": 1, "points": 3})", "points must be an array of {beat, v}"},
        {R"({"cc": 1, "points": [], "range": {"start": 4, "end": 4}})", "range: {start, end} with end after start"},
    };
    for (const auto& c : refusals)
    {
        std::vector<CCAutomationLane> lanes;
        int next = 1;
        EXPECT_EQ (applyScriptCcLanes (lanes, json (c.entry), next), c.message) << c.entry;
    }

    std::vector<CCAutomationLane> lanes;
    int next = 1;
    // The last two points are a bare 7 and an object without a beat. Both are skipped without a
    // message, so 3 of the 5 remain.
    ASSERT_EQ (applyScriptCcLanes (lanes, json (R"({"cc": 1, "points": [{"beat": 0, "v": 2}, {"beat": 6, "v": 0.5},
                                                    {"beat": 10, "v": 0.2}, 7, {"v": 1}]})"),
                                   next),
               "");
    ASSERT_EQ (lanes.size (), 1u);
    EXPECT_EQ (lanes[0].name, ccControllerName (1));
    EXPECT_EQ (lanes[0].ch, 1);
    ASSERT_EQ (lanes[0].CCP.size (), 3u);
    EXPECT_EQ (lanes[0].CCP[0].v, 1.0) << "values clamp to 0..1";
    // The points lie at beats 0, 6 and 10, and ai0 and ai1 are indexes into them. The first LFO
    // spans beats 5 to 7 and overlaps the range 4..8 written next; the second ends at beat 1,
    // before that range.
    LaneLfo inside, outside;
    inside.t0 = 5.0;
    inside.t1 = 7.0;
    inside.ai0 = 0;
    inside.ai1 = 1;
    outside.t0 = 0.0;
    outside.t1 = 1.0;
    outside.ai0 = 0;
    outside.ai1 = 2;
    lanes[0].CCLFO = {inside, outside};
    // A second entry with the same cc edits the existing lane and makes no new one. With a range,
    // the old points inside it are replaced and the rest are kept.
    ASSERT_EQ (applyScriptCcLanes (lanes, json (R"({"cc": 1, "range": {"start": 4, "end": 8},
                                                    "points": [{"beat": 3, "v": 0}, {"beat": 5, "v": 0.9}]})"),
                                   next),
               "");
    ASSERT_EQ (lanes[0].CCP.size (), 3u) << "0 and 10 stay, 6 goes, 5 comes, 3 is outside the range";
    EXPECT_EQ (lanes[0].CCP[1].t, 5.0);
    ASSERT_EQ (lanes[0].CCLFO.size (), 1u) << "the LFO reaching into the range is dropped";
    // The points are now at 0, 5 and 10. The LFO was tied to the point at beat 10, which is at
    // index 2 again after one point went and one came.
    EXPECT_EQ (lanes[0].CCLFO[0].ai1, 2) << "the other one's anchors are found again";
    EXPECT_EQ (applyScriptCcLanes (lanes, json (R"({"cc": 1, "remove": true})"), next), "");
    EXPECT_TRUE (lanes.empty ());
    // cc 0 to 63 fill the list with 64 lanes, none of which has points. The next entry has a valid
    // cc, so only the count can refuse it.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (applyScriptCcLanes (lanes, json ("{\"cc\": " + juce::String (i) + "}"), next), "");
    EXPECT_EQ (applyScriptCcLanes (lanes, json (R"({"cc": 100})"), next), "at most 64 CC lanes");
}

TEST (ScriptCarried, ExpressionEntriesLayAGroupAndTakeItOff)
{
    NoteSequence sequence;
    const int a = oneNote (sequence, 1.0);
    NoteData second;
    second.nn = 64;
    second.start = 1.0;
    second.len = 1.0;
    second.vel = 80;
    const int b = sequence.addNote (second);
    struct Case
    {
        juce::String entry, message;
    };
    // Each capital A is replaced by the id of the first note, so an entry must not use that letter
    // for anything else. The last case is no refusal: it asks for the added notes, the list passed
    // in is empty, and so nothing changes and no message is given.
    const Case refusals[] = {
        {"3", "each expression must be an object"},
        {R"({"notes": [A], "target": "Pressure"})", "expression: target is pressure, slide, pan or velocity"},
        {R"({"notes": [A], "depth": 1.5})", "expression: depth is 0..1"},
        {R"({"notes": [A], "cycles": 0.1})", "expression: cycles is 0.25..128"},
        {R"({"notes": [A], "fit": "time", "length": 100})", "expression: length is 1/64..64 beats"},
        {R"({"notes": [A], "shape": "wobble"})",
         "expression's shape: no shape called \"wobble\" (sine, triangle, saw, square, pluck, dome, pulse, flat, "
         "fade_in, fade_out, decay, swell, tent - or points)"},
        {R"({"notes": "added"})", ""},
    };
    for (const auto& c : refusals)
    {
        std::vector<int> changed;
        EXPECT_EQ (parseScriptExpression (sequence, json (c.entry.replace ("A", juce::String (a))), {}, changed),
                   c.message)
            << c.entry;
        EXPECT_TRUE (changed.empty ());
    }

    std::vector<int> changed;
    // The second note comes first and the first one is named twice. The changed list keeps the
    // order given and drops the repeat, so it reads b, a. The shape name in capitals is accepted.
    const auto entry = json ("{\"notes\": [" + juce::String (b) + ", " + juce::String (a) + ", " + juce::String (a)
                             + "], \"target\": \"velocity\", \"spread\": \"same\", \"shape\": \"PLUCK\"}");
    ASSERT_EQ (parseScriptExpression (sequence, entry, {}, changed), "");
    EXPECT_EQ (changed, (std::vector<int>{b, a}));
    NoteData na, nb;
    ASSERT_TRUE (sequence.getNote (a, na));
    ASSERT_TRUE (sequence.getNote (b, nb));
    ASSERT_EQ (na.ExprLayer.size (), 1u);
    ASSERT_EQ (nb.ExprLayer.size (), 1u);
    // Notes shaped by one entry share a group number.
    EXPECT_EQ (na.ExprLayer[0].g, nb.ExprLayer[0].g);
    EXPECT_EQ (na.ExprLayer[0].sp, 1) << "velocity with same spreads as a phrase";
    // The notes lie at beats 0..1 and 1..2, so the phrase is 2 beats long and each note covers
    // half of it: 0 to 0.5 and 0.5 to 1. Their place in time decides this, not their order in the
    // entry.
    EXPECT_DOUBLE_EQ (na.ExprLayer[0].u0, 0.0);
    EXPECT_DOUBLE_EQ (na.ExprLayer[0].u1, 0.5);
    EXPECT_DOUBLE_EQ (nb.ExprLayer[0].u0, 0.5);
    // The layer keeps the velocity the note had before, so that removing the layer can put it
    // back.
    EXPECT_EQ (nb.ExprLayer[0].ov, 80);

    changed.clear ();
    ASSERT_EQ (parseScriptExpression (sequence,
                                      json ("{\"notes\": [" + juce::String (b)
                                            + "], \"target\": \"velocity\", "
                                              "\"remove\": true}"),
                                      {}, changed),
               "");
    ASSERT_TRUE (sequence.getNote (b, nb));
    EXPECT_TRUE (nb.ExprLayer.empty ());
    EXPECT_EQ (nb.vel, 80) << "the velocity from before the shape";
    std::vector<int> stretched;
    EXPECT_EQ (parseScriptExpression (sequence, json ("{\"notes\": [" + juce::String (a) + "], \"length\": 100}"), {},
                                      stretched),
               "")
        << "length is read only with fit time";
}

TEST (ScriptCarried, AResultAppliesCarriedFieldsExpressionAndCcInOneGo)
{
    NoteSequence sequence;
    const int a = oneNote (sequence);
    // Two updates name the same note: the first is good, the second is refused. The added note
    // gets its chop from an empty object, which means default values, and the expression then
    // refers to it as "added", so notes have to be added before expressions are laid.
    const auto result = json ("{\"update\": [{\"id\": " + juce::String (a)
                              + ", \"lfos\": [{\"cycles\": 3}]}, {\"id\": " + juce::String (a)
                              + ", \"chop\": {\"mode\": \"rhythm\"}}], \"add\": [{\"pitch\": 50, \"chop\": {}}],"
                                " \"expression\": [{\"notes\": \"added\", \"target\": \"pan\"}],"
                                " \"cc\": [{\"cc\": 7, \"points\": [{\"beat\": 1, \"v\": 0.3}]}, {\"cc\": 500}]}");
    std::vector<int> added;
    juce::StringArray problems;
    applyScriptNoteUpdates (sequence, result, true, nullptr, added, problems);
    // A refused part is reported and the rest of the result still goes in. The update's message is
    // prefixed with its note's id, and the cc message stands by itself.
    ASSERT_EQ (problems.size (), 2);
    EXPECT_EQ (problems[0],
               "note " + juce::String (a)
                   + ": a Rhythm chop (made in the Chop dialog) can't be written - leave chop out to keep it");
    EXPECT_EQ (problems[1], "cc: 0..127, \"pitchBend\" or \"aftertouch\"");
    NoteData note;
    ASSERT_TRUE (sequence.getNote (a, note));
    // The LFO from the first update is still there after the second one was refused.
    EXPECT_EQ (note.LFO.size (), 1u);
    ASSERT_EQ (added.size (), 1u);
    ASSERT_TRUE (sequence.getNote (added[0], note));
    EXPECT_TRUE (note.hasChop);
    ASSERT_EQ (note.ExprLayer.size (), 1u);
    // Lane 2 is pan, the target named in the expression.
    EXPECT_EQ (note.ExprLayer[0].ln, 2);
    const auto lanes = sequence.getCCLanesCopy ();
    ASSERT_EQ (lanes.size (), 1u);
    EXPECT_EQ (lanes[0].cc, 7);
}

// Only a text that reads as a number counts as one in a point pair; "e", "-" or "." name nothing.
TEST (ScriptCarried, APointPairWhoseTextIsNoNumberIsSkipped)
{
    AutomationCurve sine;
    ASSERT_TRUE (scriptNamedShape ("sine", sine));
    // The bad text stands in the first place of the pair in three cases and in the second place in
    // the last one. Skipping the pair leaves just [1, 1], one point too few, so the message
    // appears and the sine curve is returned.
    for (const auto* first : {"[\"e\", 0]", "[\"-\", 0]", "[\".\", 0]", "[0, \"+\"]"})
    {
        juce::String message;
        const auto points = parseScriptShape (json (juce::String ("[") + first + ", [1, 1]]"), sine, message, "s");
        EXPECT_EQ (message, "s needs at least two points") << first;
        EXPECT_EQ (points.size (), sine.size ()) << first;
    }
}
