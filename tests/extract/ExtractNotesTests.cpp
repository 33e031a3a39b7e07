/*
 * Checks what the extract command writes and refuses, by building sketches, running the tool on
 * them and reading back its reply and the clip file. The fixture writes sketches under numbered
 * names and derives the clip path from the sketch's name, so a test can find the output again. A
 * sketch must be on disk before it is extracted, since the call passes the hash of the file. The
 * tables cover count limits and single values, and further tests cover the choice of pattern or
 * state and what a clip leaves out.
 */
#include "tests/extract/ExtractToolSupport.h"

#include "sketch/NoteXml.h"
#include "sketch/NotesDocument.h"
#include "sketch/SketchDocument.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/StoredForms.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
class Extract : public ::testing::Test
{
protected:
    juce::File folder = freshFolder ("extract");
    // Counts the sketches written by one test, so names run s1.qv, s2.qv and do not collide; a
    // path below depends on this numbering.
    int files = 0;

    ~Extract () override { folder.deleteRecursively (); }

    juce::File write (const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile ("s" + juce::String (++files) + ".qv");
        writeBytes (file, bytes);
        return file;
    }

    /** Extracts into a fresh --out file; extra arguments go after the sketch's hash. */
    ToolCall extract (const juce::File& sketch, std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments{"extract", sketch.getFullPathName ().toStdString (), "--source-sha256",
                                           fileSha256 (sketch).toStdString ()};
        arguments.insert (arguments.end (), extra.begin (), extra.end ());
        arguments.push_back ("--out");
        arguments.push_back (clipFor (sketch).getFullPathName ().toStdString ());
        return callTool (arguments);
    }

    // Maps s1.qv to clips/s1.qvnotes. The fixture does not create the clips folder itself, which
    // lets a test take its absence as a sign that a refused call wrote no clip.
    juce::File clipFor (const juce::File& sketch) const
    {
        return folder.getChildFile ("clips").getChildFile (sketch.getFileNameWithoutExtension () + ".qvnotes");
    }

    ToolCall extractNotes (const std::vector<NoteData>& notes)
    {
        return extract (write (sketchContainer (*sketchRoot (notes))));
    }
};

std::string fileText (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString ().toStdString ();
}

TEST_F (Extract, WritesTheNotesDocumentOfTheNotesWithoutTheirLinks)
{
    std::vector<NoteData> notes;

    for (int i = 0; i < 40; ++i)
    {
        auto note = richNote (i);
        note.sgrp = i % 3 == 0 ? 7 : 0; // a smart-link group shared by several notes
        note.solo = i == 5;
        note.exprCol = 2;
        note.exprGrad = 1;
        note.exprCCLane = 3;
        note.wSrc = 2;
        note.wCC = 11;
        notes.push_back (note);
    }

    const auto call = extractNotes (notes);
    ASSERT_EQ (call.run.exitCode, 0) << call.run.out;

    auto expected = notes;

    // These four fields are reset in the expected notes, to 0, false or -1, because a clip must
    // not carry them over. exprCol, exprGrad and wSrc keep the values set above.
    for (auto& note : expected)
    {
        note.sgrp = 0;
        note.solo = false;
        note.exprCCLane = -1;
        note.wCC = -1;
    }

    NotesDocumentHeader header;
    header.appVersion = "quirkstave-extract";
    // With no Arrangement in the sketch, the tool names its single pattern Sketch, and the reply
    // repeats that name.
    header.patternName = "Sketch";
    header.bpm = 120.0; // the sketch gives no tempo

    const auto document = test::notesDocumentText (expected, header);
    const auto clip = clipFor (folder.getChildFile ("s1.qv"));
    // The clip is compared as whole text, so a change in attribute order, number format or header
    // breaks the test as much as a wrong note does. The name s1.qv holds because this is the first
    // sketch the fixture writes.
    EXPECT_EQ (fileText (clip), document.toStdString ());
    EXPECT_EQ (call.text ("clip_sha256"), test::sha256OfText (document));
    EXPECT_EQ (static_cast<int> (call.reply["notes"]), 40);
    EXPECT_EQ (call.text ("pattern_name"), "Sketch");
}

TEST_F (Extract, ReadsASketchTheProgramItselfSaved)
{
    SketchDocument document;
    document.notes = std::vector<NoteData>{richNote (0), richNote (1)};

    PatternRecord live;
    live.id = 1;
    live.name = "Live";
    // An adopting pattern gets no notes of its own here; it stands for those at the root, which is
    // why extracting pattern 1 further down gives 2 notes, the size of document.notes.
    live.adopt = true;
    PatternRecord verse;
    verse.id = 3;
    verse.name = "Verse";
    verse.len = 8.0;
    verse.notes = std::vector<NoteData>{richNote (4), richNote (5), richNote (6)};
    document.arrangement = ArrangementRecord{};
    document.arrangement->nextPat = 4;
    document.arrangement->patterns = {live, verse};

    juce::MemoryBlock saved;
    // The container comes from the program's own writer instead of the test helpers, so the test
    // fails if that writer and the tool disagree on the format.
    writeSketchContainer (document, saved);
    const auto sketch = write (saved);

    const auto call = extract (sketch, {"--pattern", "3"});
    ASSERT_EQ (call.run.exitCode, 0) << call.run.out;
    EXPECT_EQ (call.text ("pattern_name"), "Verse");
    EXPECT_EQ (static_cast<int> (call.reply["notes"]), 3);

    NotesDocumentHeader header;
    header.appVersion = "quirkstave-extract";
    header.patternName = "Verse";
    header.bpm = 120.0;
    const auto expected = test::notesDocumentText (*verse.notes, header);
    EXPECT_EQ (fileText (clipFor (sketch)), expected.toStdString ());

    const auto adopted = extract (write (saved), {"--pattern", "1"});
    ASSERT_EQ (adopted.run.exitCode, 0) << adopted.run.out;
    EXPECT_EQ (static_cast<int> (adopted.reply["notes"]), 2);
}

NoteData noteWithPitchPoints (int count)
{
    PitchCurve pitch;

    // Times rise evenly from 0 and stay below 1: a count of 4 gives 0, 0.25, 0.5 and 0.75. A count
    // of 0 skips the loop, so nothing is divided by zero.
    for (int i = 0; i < count; ++i)
        pitch.push_back (PitchPoint{i / static_cast<double> (count), 0.25});

    return noteOf (60, 0.0, 1.0).withPitch (std::move (pitch));
}

struct LimitCase
{
    const char* name;
    // A function instead of a ready list, so that the big note vectors are built when their case
    // runs and not for the whole table at start-up.
    std::function<std::vector<NoteData> ()> notes;
    const char* error; // empty: accepted
};

// Limits are tried at the highest accepted count and at one more. lfos32 fills both LFO lists, so
// 32 holds for each list and not for their sum. gradientStops65 puts a good note first, which
// shows that messages count notes from 1. The budget cases add up points over the whole sketch: 61
// notes of 4096 make 249856 and pass, while note 62 brings the sum to 253952 and is refused,
// though it is within its own limit.
const LimitCase limitCases[] = {
    {"notes20000", [] { return std::vector<NoteData> (20000, richNote (1)); }, ""},
    {"notes20001", [] { return std::vector<NoteData> (20001, richNote (1)); }, "more than 20000 notes"},
    {"points4096", [] { return std::vector<NoteData>{noteWithPitchPoints (4096)}; }, ""},
    {"points4097", [] { return std::vector<NoteData>{noteWithPitchPoints (4097)}; },
     "note 1: more pitch points than allowed"},
    {"gradientStops64",
     []
     {
         NoteData n;
         n.exprCol = 1;
         n.ExprGS.assign (64, ColourStop{0.5f, 0xff00ff00u});
         return std::vector<NoteData>{n};
     },
     ""},
    {"gradientStops65",
     []
     {
         NoteData n;
         n.exprCol = 1;
         n.ExprGS.assign (65, ColourStop{0.5f, 0xff00ff00u});
         return std::vector<NoteData>{richNote (0), n};
     },
     "note 2: too many gradient stops"},
    {"lfos32",
     []
     {
         NoteData n;
         n.LFO.resize (32);
         n.ExprLFO.resize (32);
         return std::vector<NoteData>{n};
     },
     ""},
    {"lfos33",
     []
     {
         NoteData n;
         n.LFO.resize (33);
         return std::vector<NoteData>{n};
     },
     "note 1: too many LFOs"},
    {"expressionLfos33",
     []
     {
         NoteData n;
         n.ExprLFO.resize (33);
         return std::vector<NoteData>{n};
     },
     "note 1: too many LFOs"},
    {"layers16",
     []
     {
         NoteData n;
         n.ExprLayer.resize (16);
         return std::vector<NoteData>{n};
     },
     ""},
    {"layers17",
     []
     {
         NoteData n;
         n.ExprLayer.resize (17);
         return std::vector<NoteData>{n};
     },
     "note 1: too many expression layers"},
    {"budget61", [] { return std::vector<NoteData> (61, noteWithPitchPoints (4096)); }, ""},
    {"budget62", [] { return std::vector<NoteData> (62, noteWithPitchPoints (4096)); },
     "note 62: pitch points out of bounds"},
};

// Extract is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Limits : public Extract, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P (Limits, HoldAtTheirEdges)
{
    const auto& c = GetParam ();
    const auto notes = c.notes ();
    const auto call = extractNotes (notes);

    ASSERT_EQ (call.run.signal, 0);
    ASSERT_TRUE (call.replyIsValid ()) << call.replyProblem;

    if (*c.error == 0)
    {
        ASSERT_EQ (call.run.exitCode, 0) << call.run.out;
        EXPECT_EQ (static_cast<int> (call.reply["notes"]), static_cast<int> (notes.size ()));
    }
    else
    {
        EXPECT_EQ (call.run.exitCode, 2) << call.run.out;
        EXPECT_EQ (call.code (), "refused");
        EXPECT_EQ (call.error (), juce::String (c.error));
        // A refusal over the notes still names its source: 64 is the length of a SHA-256 written
        // in hex.
        EXPECT_EQ (call.text ("source_sha256").length (), 64);
        EXPECT_FALSE (folder.getChildFile ("clips").exists ());
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, Limits, ::testing::ValuesIn (limitCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

/** A sketch whose one note is written by hand. */
std::string sketchWithNote (const std::string& note)
{
    return "<Quirkstave schema=\"quirkstave-sketch/1\"><Notes>" + note + "</Notes></Quirkstave>";
}

struct NoteCase
{
    const char* name;
    std::string note;
    const char* error;     // empty: accepted
    const char* attribute; // of the clip's note, when accepted
    const char* value;
};

// Whole numbers outside their range are pulled back to it: key 200 becomes 127, velocity 0 becomes
// 1, release velocity -5 becomes 0. Impossible timing and values that are infinite or not a number
// are refused instead. Text such as abc is not treated as NaN, so textMicroTuning passes, and its
// key 60 is what a note without nn gets. hugeChildCount repeats an element named x, so the number
// of children is enough for a refusal.
const NoteCase noteCases[] = {
    {"zeroLength", "<Note start=\"0\" len=\"0\"/>", "note 1: impossible timing", "", ""},
    {"negativeStart", "<Note start=\"-0.0001\"/>", "note 1: impossible timing", "", ""},
    {"infiniteStart", "<Note start=\"inf\"/>", "note 1: impossible timing", "", ""},
    {"latestStart", "<Note start=\"1000000\" len=\"100000\"/>", "", "len", "100000.0"},
    {"nanMicroTuning", "<Note mp=\"NaN\"/>", "note 1: non-finite micro tuning", "", ""},
    {"infiniteMicroTuning", "<Note mp=\"-INF\"/>", "note 1: non-finite micro tuning", "", ""},
    {"textMicroTuning", "<Note mp=\"abc\"/>", "", "nn", "60"},
    {"keyClamped", "<Note nn=\"200\"/>", "", "nn", "127"},
    {"velocityRaised", "<Note vel=\"0\"/>", "", "vel", "1"},
    {"releaseVelocityClamped", "<Note relVel=\"-5\"/>", "", "relVel", "0"},
    {"infiniteHandle", "<Note><PP t=\"0.5\" p=\"1\" hix=\"0\" hiy=\"0\" hox=\"inf\" hoy=\"0\"/></Note>",
     "note 1: pitch points out of bounds", "", ""},
    {"nanPressure", "<Note><PressP t=\"0.5\" v=\"nan\"/></Note>", "note 1: expression points out of bounds", "", ""},
    {"nanLfo", "<Note><LFO t0=\"0\" t1=\"1\" cy=\"nan\"/></Note>", "note 1: LFO settings out of bounds", "", ""},
    {"nanChop", "<Note><Chop gap=\"nan\"/></Note>", "note 1: chop settings out of bounds", "", ""},
    {"hugeChildCount",
     "<Note>" +
         []
         {
             std::string s;
             for (int i = 0; i < 16513; ++i)
                 s += "<x/>";
             return s;
         }()
         + "</Note>",
     "note 1 carries more elements than a note can", "", ""},
};

class NoteChecks : public Extract, public ::testing::WithParamInterface<NoteCase>
{
};

TEST_P (NoteChecks, ClampOrRefuseValueByValue)
{
    const auto& c = GetParam ();
    const auto sketch = write (sketchContainerBytes (sketchWithNote (c.note)));
    const auto call = extract (sketch);

    ASSERT_EQ (call.run.signal, 0);
    ASSERT_TRUE (call.replyIsValid ()) << call.replyProblem;

    if (*c.error != 0)
    {
        EXPECT_EQ (call.run.exitCode, 2) << call.run.out;
        EXPECT_EQ (call.error (), juce::String (c.error));
        return;
    }

    ASSERT_EQ (call.run.exitCode, 0) << call.run.out;
    const auto clip = juce::parseXML (clipFor (sketch));
    ASSERT_NE (clip, nullptr);
    // The pointer belongs to clip, which has to stay alive until the last check.
    const auto* note = clip->getChildByName ("Notes")->getChildByName ("Note");
    ASSERT_NE (note, nullptr);
    // Compared as text, so latestStart also fixes the written form 100000.0 and not just the
    // number.
    EXPECT_EQ (note->getStringAttribute (c.attribute), juce::String (c.value));
}

INSTANTIATE_TEST_SUITE_P (Cases, NoteChecks, ::testing::ValuesIn (noteCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (Extract, SelectsPatternsAndStatesAsTheSketchStoresThem)
{
    // Pattern 1 adopts, and its own key 99 is a decoy: extraction without options must give the
    // root's keys 60 and 61. Id 2 appears twice, and its second element also holds a state without
    // notes, so one sketch covers both the choice between duplicates and the missing block.
    const std::string xml =
        "<Quirkstave schema=\"quirkstave-sketch/1\" bpm=\"140\">"
        "<Notes><Note nn=\"60\"/><Note nn=\"61\"/></Notes>"
        "<States current=\"1\"><State id=\"1\" name=\"A\"><Notes><Note nn=\"62\"/></Notes></State></States>"
        "<Arrangement>"
        "<Pattern id=\"1\" name=\"Adopted\" adopt=\"yes\"><Notes><Note nn=\"99\"/></Notes></Pattern>"
        "<Pattern id=\"2\" name=\"First\"><Notes><Note nn=\"70\"/></Notes></Pattern>"
        "<Pattern id=\"2\" name=\"Second\"><Notes><Note nn=\"71\"/><Note nn=\"72\"/></Notes>"
        "<States><State id=\"3\" name=\"no notes\"/></States></Pattern>"
        "<Pattern id=\"4\" name=\"Empty\"/>"
        "</Arrangement></Quirkstave>";
    const auto sketch = write (sketchContainerBytes (xml));

    struct Case
    {
        std::vector<std::string> options;
        // 4 means that the chosen pattern, state or notes block is not in the sketch; a sketch
        // refused for its content gives 2 in the tests above.
        int exitCode;
        int notes;
        const char* firstKey; // or the error
    };

    // A missing Notes element is read in two ways: pattern 4 gives an empty clip and exit code 0,
    // while state 3 without one is an error.
    const Case cases[] = {
        {{}, 0, 2, "60"},                 // the bound pattern: the first live one, the root's notes
        {{"--state", "1"}, 0, 1, "62"},   // the root's states belong to the live pattern
        {{"--pattern", "2"}, 0, 2, "71"}, // the last element with a repeated id supplies the notes
        {{"--pattern", "4"}, 0, 0, ""},   // no Notes element: an empty clip
        {{"--pattern", "2", "--state", "3"}, 4, 0, "state 3 has no notes block"},
        {{"--pattern", "2", "--state", "5"}, 4, 0, "pattern 2 has no state 5"},
        {{"--pattern", "8"}, 4, 0, "no pattern with id 8"},
    };

    for (const auto& c : cases)
    {
        const auto clip = clipFor (sketch);
        // Every case uses the same sketch and so the same clip path; a clip left by an earlier
        // case would spoil the check that a failing one writes nothing.
        clip.deleteFile ();
        const auto call = extract (sketch, c.options);
        ASSERT_EQ (call.run.exitCode, c.exitCode) << call.run.out;

        if (c.exitCode != 0)
        {
            EXPECT_EQ (call.error (), juce::String (c.firstKey));
            EXPECT_FALSE (clip.exists ());
            continue;
        }

        EXPECT_EQ (static_cast<int> (call.reply["notes"]), c.notes);
        const auto document = juce::parseXML (clip);
        ASSERT_NE (document, nullptr);
        // The tempo comes from the root's bpm of 140; the sketch gives no meter, and the clip then
        // says 4/4.
        EXPECT_EQ (document->getStringAttribute ("bpm"), "140.0");
        EXPECT_EQ (document->getStringAttribute ("meter"), "4/4");
        EXPECT_EQ (document->getIntAttribute ("note_count"), c.notes);

        if (c.notes > 0)
        {
            EXPECT_EQ (document->getChildByName ("Notes")->getChildElement (0)->getStringAttribute ("nn"),
                       juce::String (c.firstKey));
        }
    }
}

TEST_F (Extract, ALayerLeavesWithoutItsGeneratedCurve)
{
    const auto sketch = write (sketchContainerBytes (sketchWithNote (
        "<Note><ExprLayer ln=\"pressure\" lb=\"0\" ov=\"200\"><XS t=\"0\" v=\"0\"/><XS t=\"1\" v=\"1\"/>"
        "<XG t=\"0\" p=\"0.5\"/><XG t=\"1\" p=\"0.5\"/></ExprLayer></Note>")));
    const auto call = extract (sketch);
    ASSERT_EQ (call.run.exitCode, 0) << call.run.out;

    const auto clip = juce::parseXML (clipFor (sketch));
    const auto* layer = clip->getChildByName ("Notes")->getChildByName ("Note")->getChildByName ("ExprLayer");
    ASSERT_NE (layer, nullptr);
    // The layer goes in with two XS and two XG children. No XG and a count of 2 together show that
    // the XG elements were dropped and both XS points stayed.
    EXPECT_EQ (layer->getChildByName ("XG"), nullptr);
    EXPECT_EQ (layer->getNumChildElements (), 2);
}

TEST_F (Extract, AClipHoldsAnExpressionLfoTargetAndAChopModeWithinTheirRanges)
{
    struct Case
    {
        const char *stored, *type, *mode;
    };
    // Each range is tried above, below and inside: type 9 comes out as 7 and -2 as 0, mode 100 as
    // 64 and -5 as 0, while 5 and 12 pass unchanged.
    for (const auto& c : {Case{"type=\"9\"|mode=\"100\"", "7", "64"}, Case{"type=\"-2\"|mode=\"-5\"", "0", "0"},
                          Case{"type=\"5\"|mode=\"12\"", "5", "12"}})
    {
        // Splits the stored text at the bar: the first part becomes the attribute of ExprLFO, the
        // second that of Chop.
        const auto parts = juce::StringArray::fromTokens (c.stored, "|", "");
        const auto sketch = write (sketchContainerBytes (sketchWithNote (
            ("<Note><ExprLFO " + parts[0] + " t0=\"0\" t1=\"1\"/><Chop " + parts[1] + "/></Note>").toStdString ())));
        const auto call = extract (sketch);
        ASSERT_EQ (call.run.exitCode, 0) << call.run.out;
        const auto clip = juce::parseXML (clipFor (sketch));
        ASSERT_NE (clip, nullptr);
        const auto* note = clip->getChildByName ("Notes")->getChildByName ("Note");
        ASSERT_NE (note, nullptr);
        ASSERT_NE (note->getChildByName ("ExprLFO"), nullptr) << c.stored;
        ASSERT_NE (note->getChildByName ("Chop"), nullptr) << c.stored;
        EXPECT_EQ (note->getChildByName ("ExprLFO")->getStringAttribute ("type"), c.type) << c.stored;
        EXPECT_EQ (note->getChildByName ("Chop")->getStringAttribute ("mode"), c.mode) << c.stored;
    }
}
} // namespace
