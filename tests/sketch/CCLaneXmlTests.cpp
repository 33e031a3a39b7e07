/*
 * Checks how controller lanes, with their points and LFOs, are read from XML and written back.
 * Missing and non-finite attributes fall back to defaults, while odd but finite controller and
 * channel numbers pass through unchanged. The exact text of the output is pinned, because saving a
 * lane that was just read must not alter it.
 */
#include "sketch/CCLaneXml.h"
#include "tests/sketch/SketchTestHelpers.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace quirkstave
{
using test::text;
using test::xml;

TEST (CCLaneXml, EmptyElementsReadAsTheDefaults)
{
    const auto lane = readCCLaneXml (*xml ("<CCLane><CCLFO/></CCLane>"));
    EXPECT_EQ (lane.id, 1);
    EXPECT_EQ (lane.cc, 11);
    EXPECT_EQ (lane.ch, 1);
    EXPECT_TRUE (lane.name.isEmpty ());
    EXPECT_EQ (lane.color, 0xFF22C55Eu);
    EXPECT_EQ (lane.defVal, 0.5);
    EXPECT_TRUE (lane.CCP.empty ());

    ASSERT_EQ (lane.CCLFO.size (), 1u);
    const auto& lfo = lane.CCLFO[0];
    EXPECT_EQ (lfo.ai0, 0);
    EXPECT_EQ (lfo.ai1, 1);
    EXPECT_EQ (lfo.t0, 0.0);
    EXPECT_EQ (lfo.t1, 0.0);
    EXPECT_EQ (lfo.v0, 0.5);
    EXPECT_EQ (lfo.v1, 0.5);
    EXPECT_EQ (lfo.cy, 2.0);
    // This is the reader's value for a missing attribute. A LaneLfo made in code starts with 2.0,
    // as the output of the next test shows, so the writer cannot leave dp out without changing it
    // on reading.
    EXPECT_EQ (lfo.dp, 1.0);
    EXPECT_TRUE (lfo.tied);
    EXPECT_FALSE (lfo.perp);
}

TEST (CCLaneXml, RoundTripGivesTheSameBytes)
{
    CCAutomationLane lane;
    lane.id = 4;
    lane.cc = CCAutomationLane::pitchBend;
    lane.ch = 3;
    lane.name = "Bend & <more>";
    // Written as a signed 32-bit number: 0xFFF59E0B is 680437 below 2^32 and appears as -680437.
    lane.color = 0xFFF59E0Bu;
    lane.defVal = 0.25;
    // The members are t, v, the incoming handle, the outgoing handle and the broken flag. The last
    // point sets the flag without any handle, so neither is written for it.
    lane.CCP = {{0.0, 0.1}, {4.0, 0.9, -0.5, 0.0, 0.5, 0.1, true}, {8.0, 0.0, 0, 0, 0, 0, true}};
    LaneLfo lfo;
    lfo.ai0 = 0;
    lfo.ai1 = 1;
    lfo.t1 = 4.0;
    lfo.perp = true;
    lfo.tied = false;
    lfo.CSP = {{0.0, 1.0, 0, 0, 0.1, 0, true}};
    // The flag is set here as for the other lists, but the expected text has no broken attribute
    // on CDP.
    lfo.CDP = {{0.5, 0.5, 0, 0, 0.1, 0, true}};
    lfo.CEP = {{0.5, 2.0}};
    lfo.CGP = {{1.0, 0.3, 0, 0, 0.2, 0, true}};
    lane.CCLFO = {lfo};

    const auto first = writeCCLaneXml (lane);
    EXPECT_EQ (text (first),
               R"(<CCLane id="4" cc="-1" ch="3" name="Bend &amp; &lt;more&gt;" color="-680437" defVal="0.25">)"
               R"(<CCP t="0.0" v="0.1"/><CCP t="4.0" v="0.9" hix="-0.5" hiy="0.0" hox="0.5" hoy="0.1" broken="1"/>)"
               R"(<CCP t="8.0" v="0.0"/>)"
               R"(<CCLFO ai0="0" ai1="1" t0="0.0" t1="4.0" v0="0.5" v1="0.5" cy="2.0" dp="2.0" tied="0" perp="1">)"
               R"(<CSP t="0.0" p="1.0" hix="0.0" hiy="0.0" hox="0.1" hoy="0.0" broken="1"/>)"
               R"(<CDP t="0.5" p="0.5" hix="0.0" hiy="0.0" hox="0.1" hoy="0.0"/><CEP t="0.5" p="2.0"/>)"
               R"(<CGP t="1.0" v="0.3" hix="0.0" hiy="0.0" hox="0.2" hoy="0.0" broken="1"/></CCLFO></CCLane>)");
    // Comparing text rather than fields shows that a second save gives the same bytes as the
    // first.
    EXPECT_EQ (text (first), text (writeCCLaneXml (readCCLaneXml (*first))));
}

TEST (CCLaneXml, LfoChildrenInMixedOrderLandInTheirLists)
{
    // The children are sorted into lists by tag while keeping their order within each list, and
    // the unknown tag is skipped. CSP carries its value in the attribute p, CGP in v; both end up
    // in the member v.
    const auto lane = readCCLaneXml (*xml ("<CCLane><CCLFO><CGP v='0.4'/><CSP/><CEP/><CDP/><CSP p='1'/><Other/></CCLFO>"
                                           "<CCP t='1'/><CCP t='0.5'/></CCLane>"));
    const auto& lfo = lane.CCLFO.at (0);
    EXPECT_EQ (lfo.CSP.size (), 2u);
    EXPECT_EQ (lfo.CSP[1].v, 1.0);
    EXPECT_EQ (lfo.CDP.size (), 1u);
    EXPECT_EQ (lfo.CEP.size (), 1u);
    ASSERT_EQ (lfo.CGP.size (), 1u);
    EXPECT_EQ (lfo.CGP[0].v, 0.4);
    ASSERT_EQ (lane.CCP.size (), 2u);
    EXPECT_EQ (lane.CCP[0].t, 1.0); // document order
}

// Several rows lie outside MIDI's controllers 0 to 127 and channels 1 to 16. They are neither
// clamped nor replaced by defaults, on reading or on writing; only a missing attribute gives 11 or
// 1.
TEST (CCLaneXml, ControllerAndChannelAreKeptAsStored)
{
    const struct
    {
        const char* lane;
        int cc, ch;
    } cases[] = {
        {"<CCLane cc='200' ch='0'/>", 200, 0}, {"<CCLane cc='-1' ch='17'/>", -1, 17},
        {"<CCLane cc='-2' ch='-4'/>", -2, -4}, {"<CCLane cc='-1000'/>", -1000, 1},
        {"<CCLane cc='-1128'/>", -1128, 1},    {"<CCLane cc='-3'/>", -3, 1},
        {"<CCLane cc='0' ch='16'/>", 0, 16},   {"<CCLane/>", 11, 1},
    };

    for (const auto& c : cases)
    {
        const auto lane = readCCLaneXml (*xml (c.lane));
        EXPECT_EQ (lane.cc, c.cc) << c.lane;
        EXPECT_EQ (lane.ch, c.ch) << c.lane;
        const auto again = readCCLaneXml (*writeCCLaneXml (lane));
        EXPECT_EQ (again.cc, c.cc) << "saved as read: " << c.lane;
        EXPECT_EQ (again.ch, c.ch) << "saved as read: " << c.lane;
    }
}

TEST (CCLaneXml, NonFiniteNumbersReadAsDefaults)
{
    // Each field falls back to its own default and not to a common zero: cy to 2.0, v0 and defVal
    // to 0.5, the members of a point to 0.
    const auto lane = readCCLaneXml (*xml ("<CCLane defVal='nan'><CCP t='inf' v='nan' hox='-inf'/>"
                                           "<CCLFO cy='nan' v0='inf'><CGP v='nan'/></CCLFO></CCLane>"));
    EXPECT_EQ (lane.defVal, 0.5);
    EXPECT_EQ (lane.CCP.at (0).t, 0.0);
    EXPECT_EQ (lane.CCP.at (0).v, 0.0);
    EXPECT_EQ (lane.CCP.at (0).hox, 0.0);
    EXPECT_EQ (lane.CCLFO.at (0).cy, 2.0);
    EXPECT_EQ (lane.CCLFO.at (0).v0, 0.5);
    EXPECT_EQ (lane.CCLFO.at (0).CGP.at (0).v, 0.0);
}

// The flag is written only along with handle attributes, and a point whose four handle offsets are
// all zero gets none of them.
TEST (CCLaneXml, BrokenWithoutHandlesIsNotWritten)
{
    CCAutomationLane lane;
    lane.CCP = {{1.0, 0.5, 0, 0, 0, 0, true}};
    const auto e = writeCCLaneXml (lane);
    EXPECT_EQ (text (*e->getFirstChildElement ()), R"(<CCP t="1.0" v="0.5"/>)");
}

} // namespace quirkstave
