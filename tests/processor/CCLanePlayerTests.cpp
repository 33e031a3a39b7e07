/*
 * Checks how CCLanePlayer turns the automation lanes of a NoteSequence into MIDI events and
 * parameter pushes, one block at a time. Small helpers build the lanes, setCCLanes publishes them,
 * and the Player fixture renders a span of beats into a fresh buffer and returns what came out.
 * The player remembers between calls what it has sent, so the order and number of render calls
 * matter within a test. Two limits shape the later tests: 128 changes per call and 1024 lanes in
 * total.
 */
#include "processor/CCLanePlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

using namespace quirkstave;

namespace
{
CCAutomationLane laneOf (int id, int cc, int ch, std::vector<AutomationPoint> points, double def = 0.5)
{
    CCAutomationLane lane;
    lane.id = id;
    lane.cc = cc;
    lane.ch = ch;
    lane.CCP = std::move (points);
    lane.defVal = def;
    return lane;
}

// With no points the lane holds its default value at every beat, so a second render finds nothing
// new to send.
CCAutomationLane constantLane (int id, int cc, int ch, double value)
{
    return laneOf (id, cc, ch, {}, value);
}

struct Parameters final : CCLanePlayer::ParameterTarget
{
    // Keeps the pushes in call order, repeats included, so a test can tell one push from sixteen.
    void applyMappedParameter (int index, float value) noexcept override { pushes.push_back ({index, value}); }
    std::vector<std::pair<int, float>> pushes;
};

struct Player
{
    std::vector<juce::MidiMessage> render (double start, double length, int samples)
    {
        juce::MidiBuffer out;
        // The count includes parameter pushes, which leave no trace in the returned messages.
        lastCount = player.render (sequence, start, length, samples, out, parameters);
        std::vector<juce::MidiMessage> messages;
        for (const auto m : out)
            messages.push_back (m.getMessage ());
        return messages;
    }

    NoteSequence sequence;
    CCLanePlayer player;
    Parameters parameters;
    int lastCount = 0;
};
} // namespace

TEST (CCLanePlayer, ConvertsEachTargetToItsOwnRangeAndRefusesControllersThatDriveNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN ();
    struct Case
    {
        int controller;
        double value;
        // Controllers and pressure (-2) scale to 0..127, bend (-1) to 0..16383 and parameters
        // (-1000 down to -1127) to thousandths. Halves round up: 0.5 * 127 = 63.5 gives 64. Finite
        // values outside 0..1 are clamped, while an expected -1 marks a refused controller or a
        // value that is not finite.
        std::int32_t expected;
    } cases[] = {
        {74, 0.5, 64},    {0, 1.0, 127},      {127, 0.0, 0},      {74, 1.7, 127},
        {74, -3.0, 0},    {-1, 0.5, 8192},    {-1, 1.0, 16383},   {-1, 0.0, 0},
        {-2, 0.5, 64},    {-1000, 0.25, 250}, {-1127, 1.0, 1000}, {-1000, 0.0005, 1},
        {128, 0.5, -1},   {251, 0.5, -1},     {-3, 0.5, -1},      {-999, 0.5, -1},
        {-1128, 0.5, -1}, {-100000, 0.5, -1}, {74, nan, -1},      {-1, std::numeric_limits<double>::infinity (), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ (CCLanePlayer::convert (c.controller, c.value), c.expected) << c.controller << " at " << c.value;
}

TEST (CCLanePlayer, EvaluatesOncePerStartedSixtyFourSamplesAndAtMostEightTimes)
{
    struct Case
    {
        int samples;
        // The number of points is samples / 64 rounded up, kept within 1 to 8, and point i lies at
        // i * samples / points, truncated. So 65 samples give two points, at 0 and 32, and 8192
        // samples give eight, 1024 apart. An empty block still evaluates once.
        std::vector<int> offsets;
    } cases[] = {
        {0, {0}},
        {1, {0}},
        {64, {0}},
        {65, {0, 32}},
        {100, {0, 50}},
        {2048, {0, 256, 512, 768, 1024, 1280, 1536, 1792}},
        {8192, {0, 1024, 2048, 3072, 4096, 5120, 6144, 7168}},
    };
    for (const auto& c : cases)
    {
        Player p;
        // A steep ramp: every point of the block lands on a new controller value.
        p.sequence.setCCLanes ({laneOf (1, 74, 1, {{0.0, 0.0}, {8.0, 1.0}})});
        std::vector<int> offsets;
        juce::MidiBuffer out;
        // Calls the player directly because the fixture's render drops the sample positions.
        p.player.render (p.sequence, 0.0, 8.0, c.samples, out, p.parameters);
        for (const auto m : out)
            offsets.push_back (m.samplePosition);
        EXPECT_EQ (offsets, c.offsets) << c.samples << " samples";
    }
}

TEST (CCLanePlayer, SendsBendPressureAndControllersOnTheLaneChannel)
{
    Player p;
    p.sequence.setCCLanes (
        {constantLane (1, -1, 3, 0.5), constantLane (2, -2, 20, 1.0), constantLane (3, 7, 16, 0.25)});
    const auto m = p.render (0.0, 0.1, 128);
    ASSERT_EQ (m.size (), 3u);
    EXPECT_TRUE (m[0].isPitchWheel ());
    EXPECT_EQ (m[0].getChannel (), 3);
    // A bend of 0.5 is 8192, which splits into low seven bits of 0 and high seven bits of 64.
    EXPECT_EQ (m[0].getRawData ()[1], 0);
    EXPECT_EQ (m[0].getRawData ()[2], 64);
    EXPECT_TRUE (m[1].isChannelPressure ());
    EXPECT_EQ (m[1].getRawDataSize (), 2);
    EXPECT_EQ (m[1].getChannel (), 16) << "a channel above 16 plays on 16";
    EXPECT_EQ (m[1].getChannelPressureValue (), 127);
    EXPECT_TRUE (m[2].isController ());
    EXPECT_EQ (m[2].getControllerNumber (), 7);
    // 0.25 * 127 = 31.75, rounded to 32.
    EXPECT_EQ (m[2].getControllerValue (), 32);
}

TEST (CCLanePlayer, ChannelZeroFansOutToAllSixteenChannelsButPushesAParameterOnce)
{
    Player p;
    // -1000 - 6 addresses parameter index 6. A parameter has no channel, so channel 0 must not
    // repeat the push.
    p.sequence.setCCLanes ({constantLane (1, 1, 0, 1.0), constantLane (2, -1000 - 6, 0, 0.5)});
    const auto m = p.render (0.0, 0.1, 128);
    ASSERT_EQ (m.size (), 16u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (m[(size_t) i].getChannel (), i + 1);
        EXPECT_EQ (m[(size_t) i].getControllerValue (), 127);
    }
    ASSERT_EQ (p.parameters.pushes.size (), 1u);
    EXPECT_EQ (p.parameters.pushes[0].first, 6);
    EXPECT_FLOAT_EQ (p.parameters.pushes[0].second, 0.5f);
}

TEST (CCLanePlayer, LanesWhoseControllerDrivesNothingStaySilent)
{
    // 251 & 0x7F would be All Notes Off, 248 & 0x7F All Sound Off.
    Player p;
    // Only lane 6 is valid, and it comes last, so refused lanes must not end the pass early. -500
    // falls in the gap between pressure at -2 and the first parameter at -1000.
    p.sequence.setCCLanes ({constantLane (1, 251, 0, 0.0), constantLane (2, 248, 1, 0.0), constantLane (3, -3, 1, 0.5),
                            constantLane (4, -1128, 1, 0.5), constantLane (5, -500, 1, 0.5),
                            constantLane (6, 1, 1, 0.5)});
    const auto m = p.render (0.0, 0.1, 128);
    ASSERT_EQ (m.size (), 1u);
    EXPECT_EQ (m[0].getControllerNumber (), 1);
    EXPECT_TRUE (p.parameters.pushes.empty ());
}

TEST (CCLanePlayer, SendsOnlyChangesAndEverythingAgainAfterAPublication)
{
    Player p;
    p.sequence.setCCLanes ({constantLane (1, 1, 1, 0.5), laneOf (2, 2, 1, {{0.0, 0.0}, {1.0, 1.0}})});
    // A length of zero holds the position still. The first call sends both lanes, even the one
    // whose value is 0, because nothing has been sent before.
    EXPECT_EQ (p.render (0.0, 0.0, 64).size (), 2u);
    EXPECT_EQ (p.render (0.0, 0.0, 64).size (), 0u) << "nothing changed";
    // At beat 0.5 the ramp has moved from 0 to 64 while the constant lane has not changed.
    const auto later = p.render (0.5, 0.0, 64);
    ASSERT_EQ (later.size (), 1u);
    EXPECT_EQ (later[0].getControllerNumber (), 2);

    auto lanes = p.sequence.getCCLanesCopy ();
    p.sequence.setCCLanes (lanes); // same values, new version
    EXPECT_EQ (p.render (0.5, 0.0, 64).size (), 2u);

    // This takes the sequence and not the player, and acts like a publication: both lanes go out
    // again at an unmoved position.
    CCLanePlayer::resend (p.sequence);
    EXPECT_EQ (p.render (0.5, 0.0, 64).size (), 2u);
}

TEST (CCLanePlayer, CollectsAtMost128ChangesPerCallAndSendsTheRestLater)
{
    Player p;
    std::vector<CCAutomationLane> lanes;
    // Every lane has its own pair of channel and controller: the first 128 use channel 1, the
    // other 72 channel 2.
    for (int i = 0; i < 200; ++i)
        lanes.push_back (constantLane (i + 1, i % 128, 1 + i / 128, (i % 100 + 1) / 101.0));
    p.sequence.setCCLanes (lanes);
    EXPECT_EQ (p.render (0.0, 1.0, 512).size (), 128u);
    EXPECT_EQ (p.lastCount, 128);
    EXPECT_EQ (p.render (0.0, 1.0, 512).size (), 72u) << "the lanes beyond the cap were not marked as sent";
    EXPECT_EQ (p.render (0.0, 1.0, 512).size (), 0u);
}

TEST (CCLanePlayer, PlaysNoMoreThan1024Lanes)
{
    Player p;
    std::vector<CCAutomationLane> lanes;
    // The 1100 lanes share 128 parameters and one value, so a total of 1024 also shows that
    // changes are tracked per lane and not per parameter.
    for (int i = 0; i < 1100; ++i)
        lanes.push_back (constantLane (i + 1, -1000 - (i % 128), 1, 0.5));
    p.sequence.setCCLanes (lanes);
    int total = 0;
    // Twenty calls could carry 2560 changes, more than all 1100 lanes need, so the lane limit
    // alone decides the total.
    for (int block = 0; block < 20; ++block)
    {
        p.render (0.0, 1.0, 128);
        total += p.lastCount;
    }
    EXPECT_EQ (total, 1024);
}

TEST (CCLanePlayer, AnEmptySequenceSendsNothing)
{
    Player p;
    EXPECT_TRUE (p.render (0.0, 1.0, 128).empty ());
    p.sequence.setCCLanes ({});
    EXPECT_TRUE (p.render (0.0, 1.0, 128).empty ());
}

TEST (CCLanePlayer, MessagesGoInTimeOrderAfterWhatTheBufferHeldAtTheSameSample)
{
    Player p;
    p.sequence.setCCLanes ({laneOf (1, 74, 1, {{0.0, 0.0}, {1.0, 1.0}})});
    juce::MidiBuffer out;
    // The velocity is sample + 1 because JUCE does not count a note-on with velocity 0 as a
    // note-on.
    for (const int sample : {0, 50, 99})
        out.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) (sample + 1)), sample);
    p.player.render (p.sequence, 0.0, 1.0, 100, out, p.parameters, 0);
    // The last argument shifts the positions within the buffer. 40 samples give one point, at beat
    // 0.7, and 0.7 * 127 = 88.9 becomes 89 at sample 60.
    p.player.render (p.sequence, 0.7, 0.2, 40, out, p.parameters, 60); // a second piece after a split

    std::vector<std::pair<int, juce::String>> order;
    for (const auto m : out)
        order.emplace_back (m.samplePosition, m.getMessage ().isNoteOn ()
                                                  ? "note"
                                                  : "cc" + juce::String (m.getMessage ().getControllerValue ()));
    const std::vector<std::pair<int, juce::String>> expected{{0, "note"},  {0, "cc0"},   {50, "note"},
                                                             {50, "cc64"}, {60, "cc89"}, {99, "note"}};
    EXPECT_EQ (order, expected);
}

TEST (CCLanePlayer, LanesBeyondTheCapAreNotStarvedByLanesThatChangeEveryBlock)
{
    Player p;
    std::vector<CCAutomationLane> lanes;
    // All lanes have a new value in both blocks: 0, then 0.1 * 127 = 12.7, rounded to 13. A pass
    // that started at the first lane each time would spend both allowances of 128 on the same
    // lanes and leave the last 72 unheard.
    for (int i = 0; i < 200; ++i)
        lanes.push_back (laneOf (i + 1, i % 128, 1 + i / 128, {{0.0, 0.0}, {1.0, 1.0}}));
    p.sequence.setCCLanes (lanes);
    std::set<std::pair<int, int>> heard; // (channel, controller)
    for (int block = 0; block < 2; ++block)
        for (const auto& m : p.render (block * 0.1, 0.1, 64))
            heard.insert ({m.getChannel (), m.getControllerNumber ()});
    EXPECT_EQ (heard.size (), 200u);
}
