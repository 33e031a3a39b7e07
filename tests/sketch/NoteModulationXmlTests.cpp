/*
 * Checks how a note's modulators (LFO, ExprLFO, ExprLayer, ExprGS and Chop) are read from XML and
 * written to it. Reading tests wrap a fragment in a Note and look at the resulting fields:
 * defaults, clamping, lane choice and caps on list length. Writing tests fill a NoteData, store it
 * and look at which attributes and children appear. Some values are left out on purpose, so a
 * round trip can bring back a default instead of the value that was set.
 */
#include "sketch/NoteXml.h"
#include "tests/sketch/SketchTestHelpers.h"

#include "model/ModelHooks.h"
#include "tests/support/StoredForms.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace quirkstave
{
using test::attribute;
using test::text;
using test::xml;

namespace
{
// Returns the first direct child with exactly this tag, or null. The pointer belongs to e, so the
// tree must outlive it.
const juce::XmlElement* firstChild (const juce::XmlElement& e, const char* tag)
{
    for (auto* child : e.getChildIterator ())
        if (child->getTagName () == tag)
            return child;

    return nullptr;
}

// The body may hold several siblings, since the Note around it supplies the single root that XML
// requires.
NoteData readBody (const std::string& body)
{
    return readNoteXml (*xml (("<Note>" + body + "</Note>").c_str ()));
}
} // namespace

// An empty element still creates its modulator, so each list gets one entry with defaults and
// hasChop becomes true.
TEST (NoteModulationXml, AbsentAttributesTakeTheirDefaults)
{
    const auto note = readBody ("<LFO/><ExprLFO/><ExprLayer/><Chop/>");

    ASSERT_EQ (note.LFO.size (), 1u);
    const auto& lfo = note.LFO[0];
    EXPECT_EQ (lfo.t0, 0.0);
    EXPECT_EQ (lfo.t1, 1.0);
    EXPECT_EQ (lfo.cy, 2.0);
    EXPECT_EQ (lfo.dp, 2.0);
    EXPECT_TRUE (lfo.tied);
    EXPECT_EQ (lfo.ai0, -1);
    EXPECT_EQ (lfo.ai1, -1);

    ASSERT_EQ (note.ExprLFO.size (), 1u);
    EXPECT_EQ (note.ExprLFO[0].v0, 0.5);
    EXPECT_EQ (note.ExprLFO[0].v1, 0.5);
    EXPECT_TRUE (note.ExprLFO[0].tied);

    ASSERT_EQ (note.ExprLayer.size (), 1u);
    const auto& layer = note.ExprLayer[0];
    EXPECT_EQ (layer.ln, 0);
    EXPECT_EQ (layer.sp, 1);
    EXPECT_EQ (layer.ov, -1);
    EXPECT_EQ (layer.h0, -1e9);
    EXPECT_EQ (layer.kp, -1000.0);
    EXPECT_EQ (layer.lb, 0.25);
    EXPECT_EQ (layer.p1, 1.0);

    EXPECT_TRUE (note.hasChop);
    EXPECT_EQ (note.Chop.slices, 4);
    EXPECT_EQ (note.Chop.gap, 0.1);
    EXPECT_TRUE (note.Chop.curve);
    EXPECT_TRUE (note.Chop.xw);
    EXPECT_EQ (note.Chop.rlen, 4.0);
    EXPECT_EQ (note.Chop.rrate, 1.0);
    EXPECT_EQ (note.Chop.re, 1.0);
}

TEST (NoteModulationXml, LayerLaneByNameOrOlderTarget)
{
    // A name in ln decides first: velocity gives lane 3 although tg says 1, and a name that is not
    // known drops the layer. tg counts only where ln is absent or empty, and 9 is cut to 2.
    const struct
    {
        const char* layer;
        int lane; // -1: dropped
    } cases[] = {
        {"<ExprLayer ln='volume'/>", -1},
        {"<ExprLayer ln='Pan'/>", -1},
        {"<ExprLayer tg='2'/>", 2},
        {"<ExprLayer tg='9'/>", 2},
        {"<ExprLayer/>", 0},
        {"<ExprLayer ln='' tg='1'/>", 1},
        {"<ExprLayer ln='velocity' tg='1'/>", 3},
        {"<ExprLayer ln='slide'/>", 1},
    };

    for (const auto& c : cases)
    {
        const auto note = readBody (c.layer);

        if (c.lane < 0)
            EXPECT_TRUE (note.ExprLayer.empty ()) << c.layer;
        else
            EXPECT_EQ (note.ExprLayer.at (0).ln, c.lane) << c.layer;
    }

    // Writing clamps the lane instead of dropping the layer: -4 is stored as pressure, the name of
    // lane 0, and 9 as velocity, the name of lane 3.
    NoteData note;
    note.ExprLayer.resize (2);
    note.ExprLayer[0].ln = -4;
    note.ExprLayer[1].ln = 9;
    note.ExprLayer[1].ov = 50;
    const auto e = test::storedNoteXml (note);
    EXPECT_EQ (e->getChildElement (0)->getStringAttribute ("ln"), "pressure");
    EXPECT_EQ (e->getChildElement (1)->getStringAttribute ("ln"), "velocity");
    EXPECT_EQ (e->getChildElement (1)->getIntAttribute ("ov"), 50);
}

TEST (NoteModulationXml, LayerCurveIsGeneratedOnRead)
{
    // The generated curve depends on this hook being installed. Checking it first tells a missing
    // hook from a fault in the reader.
    ASSERT_NE (layerRegenerator (), nullptr);
    NoteData note;
    note.len = 2.0;
    note.ExprLayer.resize (2);
    note.ExprLayer[0].XS = {{0.0, -1.0}, {0.5, 1.0}, {1.0, -1.0}};
    // A single point is too little for a curve, so XG of this layer stays empty after reading.
    note.ExprLayer[1].XS = {{0.0, 1.0}};

    const auto written = test::storedNoteXml (note);
    // XG is not stored, so what the reader returns must have been generated from XS.
    EXPECT_EQ (text (written).find ("XG"), std::string::npos);

    const auto read = readNoteXml (*written);
    ASSERT_EQ (read.ExprLayer.size (), 2u);
    EXPECT_FALSE (read.ExprLayer[0].XG.empty ());
    // The curve is generated for the length of the note, 2.0, which the reader must therefore know
    // by the time it generates.
    EXPECT_EQ (read.ExprLayer[0].generatedLength, 2.0);
    EXPECT_TRUE (read.ExprLayer[1].XG.empty ());
}

TEST (NoteModulationXml, LayerOptionalPairs)
{
    NoteData note;
    note.ExprLayer.resize (1);
    auto& layer = note.ExprLayer[0];
    // Each of these values counts as unset. pl, p0 and p1 are within a tiny distance of their
    // defaults, while h0 and kp are far from -1e9 and -1000 but still low enough to be left out.
    layer.pl = 1e-10;
    layer.h0 = -2e8;
    layer.kp = -600.0;
    layer.p0 = 1e-13;
    layer.p1 = 0.9999999999999;
    layer.lb = 3.0; // ft 0: not written
    const auto written = test::storedNoteXml (note);
    const auto* e = written->getChildElement (0);

    for (const char* name : {"pa", "pl", "h0", "h1", "kp", "p0", "p1", "lb", "ds", "ss", "an", "dr", "vo", "pc", "ft"})
        EXPECT_EQ (attribute (*e, name), "<absent>") << name;

    // The exact text fixes the order of the attributes and shows which ones are written even for
    // an otherwise plain layer.
    EXPECT_EQ (text (*e), R"(<ExprLayer g="0" ln="pressure" cb="0" sp="1" dp="1.0" cy="1.0" u0="0.0" u1="1.0"/>)");
}

TEST (NoteModulationXml, ChopWriteRules)
{
    NoteData note;
    note.hasChop = true;
    // Both ends lie 0.0005 from the full range, close enough to be left out, so they come back as
    // exactly 0 and 1 below.
    note.Chop.rs = 0.0005;
    note.Chop.re = 0.9995;
    // The handles and the broken flag of a CSP point are not stored, only its position and value.
    // The CVP point on the next line does keep its handle that is not zero.
    note.Chop.CSP = {{0.25, 0.5, -0.1, 0.2, 0.1, -0.2, true}};
    note.Chop.CVP = {{0.0, 0.7, 0.0, 0.0, 0.1, 0.0}};
    note.Chop.CRG = {{0.0, 1.0}};
    note.Chop.rlen = 8.0;

    const auto written = test::storedNoteXml (note);
    const auto* chop = firstChild (*written, "Chop");
    ASSERT_NE (chop, nullptr);
    EXPECT_EQ (text (*chop), R"(<Chop mode="0" slices="4" gap="0.1" curve="1"><CSP t="0.25" p="0.5"/>)"
                             R"(<CVP t="0.0" p="0.7" hox="0.1"/></Chop>)");

    const auto read = readNoteXml (*written);
    EXPECT_EQ (read.Chop.rs, 0.0);
    // In mode 0 the rhythm settings are not stored. The rlen of 8.0 therefore comes back as the
    // default 4.0, and the CRG list comes back empty.
    EXPECT_EQ (read.Chop.re, 1.0);
    EXPECT_TRUE (read.Chop.xw);
    EXPECT_EQ (read.Chop.rlen, 4.0);
    EXPECT_EQ (read.Chop.rrate, 1.0);
    EXPECT_TRUE (read.Chop.CRG.empty ());
    ASSERT_EQ (read.Chop.CSP.size (), 1u);
    EXPECT_EQ (read.Chop.CSP[0].t, 0.25);
    EXPECT_EQ (read.Chop.CSP[0].v, 0.5);
    EXPECT_FALSE (hasHandles (read.Chop.CSP[0]));
    EXPECT_EQ (read.Chop.CVP.at (0).hox, 0.1);

    // A CVP or CGP point without p reads as 1.0, unlike the 0.5 that an EAP point gets.
    EXPECT_EQ (readBody ("<Chop><CVP t='0.5'/><CGP/></Chop>").Chop.CVP.at (0).v, 1.0);
    EXPECT_EQ (readBody ("<Chop><CVP t='0.5'/><CGP/></Chop>").Chop.CGP.at (0).v, 1.0);

    // Only the mode changes here. The same rlen and CRG data that were left out before must now be
    // written.
    note.Chop.mode = 1;
    const auto rhythm = text (test::storedNoteXml (note));
    EXPECT_NE (rhythm.find (R"(rlen="8.0" rrate="1.0")"), std::string::npos) << rhythm;
    EXPECT_NE (rhythm.find (R"(<CRG s="0.0" e="1.0"/>)"), std::string::npos) << rhythm;
}

TEST (NoteModulationXml, CountsAndCodesAreClampedAndTheTargetAndChopModeKeptAsRead)
{
    const struct
    {
        const char* body;
        // A plain function pointer is enough, as the lambdas below capture nothing. Some of them
        // pack several fields into one int by decimal places, so that a single row can check them
        // together.
        int (*field) (const NoteData&);
        int expected;
    } cases[] = {
        {"<Chop slices='1000000000'/>", [] (const NoteData& n) { return n.Chop.slices; }, 256},
        {"<Chop slices='0'/>", [] (const NoteData& n) { return n.Chop.slices; }, 1},
        {"<Chop slices='-7'/>", [] (const NoteData& n) { return n.Chop.slices; }, 1},
        {"<Chop mode='100'/>", [] (const NoteData& n) { return n.Chop.mode; }, 100},
        {"<Chop mode='-1'/>", [] (const NoteData& n) { return n.Chop.mode; }, -1},
        {"<ExprLFO type='9'/>", [] (const NoteData& n) { return n.ExprLFO.at (0).type; }, 9},
        {"<ExprLFO type='-2'/>", [] (const NoteData& n) { return n.ExprLFO.at (0).type; }, -2},
        {"<LFO sa='7'/>", [] (const NoteData& n) { return n.LFO.at (0).sa; }, 2},
        {"<ExprLayer cb='5' sp='-1'/>",
         [] (const NoteData& n) { return n.ExprLayer.at (0).cb * 10 + n.ExprLayer.at (0).sp; }, 20},
        {"<ExprLayer ft='3' vo='-4' pc='0'/>",
         [] (const NoteData& n)
         { return n.ExprLayer.at (0).ft * 100 + n.ExprLayer.at (0).vo * 10 + n.ExprLayer.at (0).pc; },
         110},
    };

    // Each row is read on its own. at (0) throws if the modulator was not created, which fails the
    // test instead of reading past the end.
    for (const auto& c : cases)
        EXPECT_EQ (c.field (readBody (c.body)), c.expected) << c.body;
}

TEST (NoteModulationXml, CurveListsLandInTheirLists)
{
    // The SP points stand apart and an unknown XX lies between them. Both must land in one list in
    // document order, which the broken flag on the first one shows.
    const auto note = readBody ("<LFO><GP t='0.5' p='1'/><SP t='0.1' p='-1' broken='1'/><EP/><DP/><XX/><SP/></LFO>"
                                "<ExprLFO><EAP t='0.2'/><ESP/><EEP/><EDP/></ExprLFO>");
    const auto& lfo = note.LFO.at (0);
    EXPECT_EQ (lfo.SP.size (), 2u);
    EXPECT_TRUE (lfo.SP[0].broken);
    EXPECT_EQ (lfo.DP.size (), 1u);
    EXPECT_EQ (lfo.EP.size (), 1u);
    ASSERT_EQ (lfo.GP.size (), 1u);
    EXPECT_EQ (lfo.GP[0].p, 1.0);

    const auto& expression = note.ExprLFO.at (0);
    ASSERT_EQ (expression.EAP.size (), 1u);
    EXPECT_EQ (expression.EAP[0].v, 0.5);
    // Only the sum is checked: three points in all across these lists.
    EXPECT_EQ (expression.ESP.size () + expression.EDP.size () + expression.EEP.size (), 3u);
}

TEST (NoteModulationXml, CurvesAreCappedWhenRead)
{
    juce::XmlElement note ("Note");
    auto* lfo = note.createNewChildElement ("LFO");
    sketchxml::ChildListBuilder points (*lfo);

    // Ten points more than the cap, so a reader that ignored it would return a longer list.
    for (size_t i = 0; i < sketchxml::maxCurvePointsRead + 10; ++i)
        points.create ("SP").setAttribute ("t", 0.5);

    // The builder is still in scope, so its destructor cannot have finished the list yet. finish
    // () has to be called before the note is read.
    points.finish ();
    EXPECT_EQ (readNoteXml (note).LFO.at (0).SP.size (), sketchxml::maxCurvePointsRead);
}

TEST (NoteModulationXml, ModulatorsAreCappedWhenRead)
{
    juce::XmlElement note ("Note");
    sketchxml::ChildListBuilder children (note);

    // Each round adds one of each kind, so the kinds are interleaved and each exceeds the cap by
    // 5. The cap applies per kind: a shared one would leave the lists below shorter.
    for (size_t i = 0; i < sketchxml::maxModulatorsRead + 5; ++i)
        for (const char* tag : {"LFO", "ExprLFO", "ExprLayer", "ExprGS"})
            children.create (tag);

    children.finish ();
    const auto read = readNoteXml (note);
    EXPECT_EQ (read.LFO.size (), sketchxml::maxModulatorsRead);
    EXPECT_EQ (read.ExprLFO.size (), sketchxml::maxModulatorsRead);
    EXPECT_EQ (read.ExprLayer.size (), sketchxml::maxModulatorsRead);
    EXPECT_EQ (read.ExprGS.size (), sketchxml::maxModulatorsRead);
}
} // namespace quirkstave
