/*
 * Checks how a sequence's States are written as XML, read back and installed in a NoteSequence.
 * The written form is compared as exact text. Loading is checked on the result of readStatesXml,
 * on the sequence after setStates, or on both. After a load, the sequence's current and next ids
 * can differ from the stored ones, because they have to fit the States that were kept.
 */
#include "sketch/CCLaneXml.h"
#include "sketch/NoteXml.h"
#include "sketch/StatesXml.h"
#include "tests/sketch/SketchTestHelpers.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace quirkstave
{
using test::text;
using test::xml;

namespace
{
// The notes pointer is set even for an empty vector, so a State made here has a list to write.
NoteSequence::SequenceState makeState (int id, const char* name, std::vector<NoteData> notes,
                                       std::vector<CCAutomationLane> lanes = {})
{
    NoteSequence::SequenceState state;
    state.id = id;
    state.name = name;
    state.notes = std::make_shared<const std::vector<NoteData>> (std::move (notes));

    // Without lanes the pointer stays null instead of pointing at an empty list, which is also
    // what the reader gives for a State with no CCLanes element.
    if (! lanes.empty ())
        state.ccLanes = std::make_shared<const std::vector<CCAutomationLane>> (std::move (lanes));

    return state;
}

// What a save writes of a sequence's States, and what a load installs of them.
std::unique_ptr<juce::XmlElement> statesOf (const NoteSequence& sequence)
{
    const auto states = sequence.getStates ();
    // A sequence without a list gives a null element, so callers test the pointer before they use
    // it.
    return states != nullptr ? writeStatesXml (*states, sequence.getCurrentStateId (), sequence.getNextStateId ())
                             : nullptr;
}

int installStates (NoteSequence& sequence, const juce::XmlElement* element)
{
    auto stored = readStatesXml (element);
    // The move takes the list alone, so refusedNotes can still be read for the return value.
    sequence.setStates (std::move (stored.states), stored.currentId, stored.nextId);
    return stored.refusedNotes;
}
} // namespace

TEST (StatesXml, NoStatesMeansNoElement)
{
    NoteSequence sequence;
    EXPECT_EQ (statesOf (sequence), nullptr);

    // A null element is valid input and must leave current at 0 and next at 1.
    installStates (sequence, nullptr);
    EXPECT_TRUE (sequence.getStates () == nullptr || sequence.getStates ()->empty ());
    EXPECT_EQ (sequence.getCurrentStateId (), 0);
    EXPECT_EQ (sequence.getNextStateId (), 1);
}

TEST (StatesXml, WrittenFormAndRoundTrip)
{
    NoteData note;
    note.nn = 64;
    CCAutomationLane lane;
    lane.id = 2;
    lane.cc = 1;
    NoteSequence::StateList states{makeState (3, "A", {note}, {lane}), makeState (7, "B & C", {})};

    // Next is passed as 9 although the highest id is 7, so the expected text shows that the value
    // is written as given and not worked out as 8.
    const auto written = writeStatesXml (states, 7, 9);
    ASSERT_NE (written, nullptr);
    // The text is compared whole, so attribute order and number form count. The second State has
    // an empty Notes element but no CCLanes, because its lanes pointer is null.
    EXPECT_EQ (text (written), R"(<States current="7" next="9"><State id="3" name="A"><Notes>)"
                               R"(<Note nn="64" start="0.0" len="1.0" vel="100" relVel="64"/></Notes><CCLanes>)"
                               R"(<CCLane id="2" cc="1" ch="1" name="" color="0" defVal="0.5"/></CCLanes></State>)"
                               R"(<State id="7" name="B &amp; C"><Notes/></State></States>)");

    const auto read = readStatesXml (written.get ());
    EXPECT_EQ (read.currentId, 7);
    EXPECT_EQ (read.nextId, 9);
    ASSERT_EQ (read.states.size (), 2u);
    EXPECT_EQ (read.states[1].name, "B & C");
    ASSERT_NE (read.states[1].notes, nullptr);
    EXPECT_TRUE (read.states[1].notes->empty ());
    EXPECT_EQ (read.states[1].ccLanes, nullptr);
    ASSERT_NE (read.states[0].ccLanes, nullptr);
    EXPECT_EQ (read.states[0].ccLanes->size (), 1u);
    // The XML has no attribute for this flag, yet a State that was read has it set.
    EXPECT_TRUE (read.states[0].logged);
    // Writing what was read must give the first text again, which catches a stored value lost on
    // the way in.
    EXPECT_EQ (text (writeStatesXml (read.states, read.currentId, read.nextId)), text (written));
}

TEST (StatesXml, BadIdsAreDroppedRepeatedIdsAndEveryOtherStateKept)
{
    // Ids 0 and -2 are dropped because they are not positive. Other is skipped for its tag: taken
    // as a State, it would put a 9 between the second 3 and the 4.
    const auto element = xml ("<States current='5' next='2'>"
                              "<State id='0'/><State id='-2'/><State id='3' name='first'/>"
                              "<State id='3' name='again'/><Other id='9'/>"
                              "<State id='4'/><State id='5'/><State id='6'/><State id='7'/>"
                              "<State id='8'/><State id='9'/><State id='10'/><State id='11'/>"
                              "</States>");

    // The read list keeps the repeated id as it stands, and more than eight States.
    const auto read = readStatesXml (element.get ());
    std::vector<int> readIds;

    for (const auto& state : read.states)
        readIds.push_back (state.id);

    EXPECT_EQ (readIds, (std::vector<int>{3, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ (read.states[1].name, "again");

    // Installing keeps every State with its own id.
    NoteSequence sequence;
    installStates (sequence, element.get ());
    const auto states = sequence.getStates ();
    ASSERT_NE (states, nullptr);
    ASSERT_EQ (states->size (), 10u);
    EXPECT_EQ ((*states)[0].name, "first");
    EXPECT_EQ ((*states)[0].id, 3);
    EXPECT_EQ ((*states)[1].name, "again");
    EXPECT_EQ ((*states)[1].id, 3);
    EXPECT_EQ (sequence.getCurrentStateId (), 5);
    // The stored next of 2 lies below ids in use, so it is raised to the highest id plus one: 11 +
    // 1 = 12.
    EXPECT_EQ (sequence.getNextStateId (), 12);
}

TEST (StatesXml, StateWithoutNotesHasAnEmptyListAndCanBeUsed)
{
    NoteSequence sequence;
    // The live note makes the sequence differ from the State's empty list before that State is
    // played and switched to.
    sequence.addNote (NoteData ());
    const auto element = xml ("<States current='0' next='5'><State id='4' name='bare'/></States>");

    const auto read = readStatesXml (element.get ());
    ASSERT_EQ (read.states.size (), 1u);
    ASSERT_NE (read.states[0].notes, nullptr);
    EXPECT_TRUE (read.states[0].notes->empty ());
    EXPECT_EQ (read.states[0].ccLanes, nullptr);

    installStates (sequence, element.get ());
    // An empty list still makes a usable State, so playing it and switching to it must both report
    // success.
    EXPECT_TRUE (sequence.playStateNotes (4));
    sequence.stopPlayingState ();
    EXPECT_TRUE (sequence.switchToState (4));
    EXPECT_EQ (sequence.getCurrentStateId (), 4);
}

TEST (StatesXml, RefusedNotesAreCounted)
{
    // The first State loses the note with len 1e9, the second those with start nan and mp inf. The
    // count covers the whole element, 1 + 2 = 3, and one note stays in each State.
    const auto element = xml ("<States><State id='1'><Notes><Note/><Note len='1e9'/></Notes></State>"
                              "<State id='2'><Notes><Note start='nan'/><Note mp='inf'/><Note/></Notes></State>"
                              "</States>");
    const auto read = readStatesXml (element.get ());
    EXPECT_EQ (read.refusedNotes, 3);
    ASSERT_EQ (read.states.size (), 2u);
    EXPECT_EQ (read.states[0].notes->size (), 1u);
    EXPECT_EQ (read.states[1].notes->size (), 1u);

    NoteSequence sequence;
    EXPECT_EQ (installStates (sequence, element.get ()), 3);
}

TEST (StatesXml, InstallingGivesFreshIdsAndRaisesNext)
{
    NoteSequence sequence;
    // Installed notes must not share an id with this live note, nor with each other.
    const int liveId = sequence.addNote (NoteData ());

    // The element is a temporary that lives until the end of this full statement, so the raw
    // pointer stays valid for the whole call.
    installStates (sequence,
                   xml ("<States current='4' next='2'>"
                        "<State id='3'><Notes><Note nn='61'/><Bogus nn='62'/><Note start='nan'/></Notes></State>"
                        "<State id='7'><Notes/></State><State id='0'/></States>")
                       .get ());

    const auto states = sequence.getStates ();
    ASSERT_NE (states, nullptr);
    ASSERT_EQ (states->size (), 2u);
    EXPECT_EQ (sequence.getCurrentStateId (), 0); // no state 4
    // The State with id 0 is dropped and 7 is the highest id left, so the stored 2 becomes 8.
    EXPECT_EQ (sequence.getNextStateId (), 8);

    const auto& notes = *(*states)[0].notes;
    ASSERT_EQ (notes.size (), 2u); // any tag is a note; the refused one is left out
    EXPECT_EQ (notes[1].nn, 62);
    EXPECT_NE (notes[0].id, liveId);
    EXPECT_NE (notes[1].id, liveId);
    EXPECT_NE (notes[0].id, notes[1].id);

    const auto written = statesOf (sequence);
    ASSERT_NE (written, nullptr);
    // A save after the load carries the raised value, not the 2 that came in.
    EXPECT_EQ (written->getIntAttribute ("next"), 8);
}

} // namespace quirkstave
