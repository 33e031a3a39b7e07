/*
 * Links processors with each other in two independent ways and checks that each can be undone: a
 * note link loads another instance's notes for editing and writes them back, and a borrowed synth
 * replaces the own instrument and its parameter mappings. In both cases the borrower's own
 * material is set aside first and returned when the link ends, whether by request, by the other
 * instance closing or by a failure on the way. Links that would lead back to their starting
 * instance are refused. Fake plug-ins stand in for real ones, with switches that make single steps
 * throw. The later tests drive the same links through the roll's interface and its result codes.
 */
#include "hosting/SynthHost.h"
#include "processor/InstanceRegistry.h"
#include "processor/ProcessorParameters.h"
#include "processor/ProcessorParts.h"
#include "processor/RollHost.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/FakePluginInstance.h"
#include "tests/support/NoteBuilder.h"

#include <stdexcept>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
NoteData noteAt (int pitch, double start)
{
    return test::noteOf (pitch, start, 1.0);
}

std::vector<int> pitchesOf (const std::vector<NoteData>& notes)
{
    std::vector<int> out;
    for (const auto& n : notes)
        out.push_back (n.nn);
    return out;
}

std::vector<int> pitchesOf (NoteSequence& s)
{
    return pitchesOf (s.getNotesCopy ());
}

/** Makes the fakes a "HostedPlugin" element names; a name listed in `refused` throws instead. */
void teachLoading (QuirkstaveAudioProcessor& p, juce::String refused = {})
{
    // Borrowing and restoring build a plug-in from its description, so an instance that does
    // either needs this hook. The refused name is captured by value because the function stays in
    // the synth host long after this call returns.
    p.getParts ().getSynthHost ().makeInstance =
        [refused] (const juce::PluginDescription& d) -> std::unique_ptr<juce::AudioPluginInstance>
    {
        if (d.name == refused)
            throw std::runtime_error ("the plug-in failed to load");
        return std::make_unique<FakePluginInstance> (8, d.name);
    };
}

// Hands a ready fake to the synth host without going through makeInstance, so it also works where
// that function would refuse the name. The returned pointer is not owned: the synth host holds the
// fake after the move, and the pointer must not be used once that plug-in has been unloaded.
FakePluginInstance* host (QuirkstaveAudioProcessor& p, const juce::String& name)
{
    p.setInstrumentMode (InstrumentMode::hostedPlugin); // what plays is the plug-in it hosts
    auto fake = std::make_unique<FakePluginInstance> (8, name);
    auto* raw = fake.get ();
    EXPECT_TRUE (p.getParts ().getSynthHost ().adoptInstance (std::move (fake)));
    return raw;
}

// Returns an empty name when nothing is hosted, so a missing plug-in shows up as a failed
// comparison and not as a null access.
juce::String hostedName (QuirkstaveAudioProcessor& p)
{
    auto node = p.getParts ().getSynthHost ().getNode ();
    return node != nullptr ? node->getProcessor ()->getName () : juce::String ();
}

// One parameter's complete target, so that a single comparison catches a partly restored mapping.
// A slot of -1 means the instrument itself, a slot from 0 an effect; a hosted value of -2
// addresses that effect's mix, and -1 in both with no name is an unmapped parameter.
struct Mapping
{
    int hosted, slot;
    juce::String name;
    bool operator== (const Mapping& o) const { return hosted == o.hosted && slot == o.slot && name == o.name; }
};

// The index must belong to a mappable parameter, because the pointer is used without a null check.
Mapping mappingOf (QuirkstaveAudioProcessor& p, int i)
{
    auto* m = p.getMappableParameter (i);
    return {m->getHostedParam (), m->getFxSlot (), m->getMappedName ()};
}
} // namespace

TEST (ProcessorLink, ANoteLinkEditsTheOtherInstanceAndGivesTheOwnNotesBack)
{
    QuirkstaveAudioProcessor a, b;
    a.getParts ().getMainSequence ().setNotes ({noteAt (40, 0.0)});
    b.getParts ().getMainSequence ().setNotes ({noteAt (70, 0.0), noteAt (72, 1.0)});

    a.startNoteLink (&b);
    EXPECT_EQ (a.getNoteLinkedInstance (), &b);
    EXPECT_EQ (pitchesOf (a.getParts ().getMainSequence ()), (std::vector<int>{70, 72}));
    EXPECT_EQ (pitchesOf (a.getOwnNotes ()), std::vector<int>{40}) << "a save during the link keeps a's own notes";
    // Saving must also work in the middle of a link, while the main sequence holds the other
    // instance's notes.
    const auto saved = xmlOf (a);
    ASSERT_NE (saved, nullptr);

    a.getParts ().getMainSequence ().addNote (noteAt (74, 2.0));
    a.pushLinkedEdits ();
    EXPECT_EQ (pitchesOf (b.getParts ().getMainSequence ()), (std::vector<int>{70, 72, 74}));
    EXPECT_TRUE (b.getParts ().getMainSequence ().canUndo ()) << "each push is an undo step of the other instance";
    b.getParts ().getMainSequence ().undo ();
    EXPECT_EQ (pitchesOf (b.getParts ().getMainSequence ()), (std::vector<int>{70, 72}));

    // The undo changed b alone, so a still holds 74. The closing push therefore sends 74 along
    // with the new 76, and b ends with all four notes.
    a.getParts ().getMainSequence ().addNote (noteAt (76, 3.0));
    a.endNoteLink ();
    EXPECT_EQ (a.getNoteLinkedInstance (), nullptr);
    EXPECT_EQ (pitchesOf (a.getParts ().getMainSequence ()), std::vector<int>{40});
    EXPECT_EQ (pitchesOf (b.getParts ().getMainSequence ()), (std::vector<int>{70, 72, 74, 76}))
        << "the end pushes what is left";
}

TEST (ProcessorLink, ClosingTheLinkedInstanceEndsTheLinkAfterAFinalPush)
{
    QuirkstaveAudioProcessor a, spy;
    // The 40 is a's own note; it disappears from the main sequence during the link and has to be
    // back once b is gone.
    a.getParts ().getMainSequence ().setNotes ({noteAt (40, 0.0)});
    std::vector<int> heardByB;
    const QuirkstaveAudioProcessor* closing = nullptr;
    // Listeners run in the order they came: a's own first, then this one, while b still lives.
    instanceRegistry ().addRemovalListener (&spy,
                                            [&] (QuirkstaveAudioProcessor* removed)
                                            {
                                                // The spy is told about removals in general, so the
                                                // pointer comparison limits the recording to b.
                                                if (removed == closing)
                                                    heardByB = pitchesOf (removed->getParts ().getMainSequence ());
                                            });
    {
        QuirkstaveAudioProcessor b;
        closing = &b;
        b.getParts ().getMainSequence ().setNotes ({noteAt (70, 0.0)});
        a.startNoteLink (&b);
        // This edit is not pushed explicitly. It can reach b only through a's removal listener,
        // which has to run while b's sequence is still alive.
        a.getParts ().getMainSequence ().addNote (noteAt (71, 1.0));
    }
    EXPECT_EQ (heardByB, (std::vector<int>{70, 71})) << "b got the edits up to its removal";
    EXPECT_EQ (a.getNoteLinkedInstance (), nullptr);
    EXPECT_EQ (pitchesOf (a.getParts ().getMainSequence ()), std::vector<int>{40});
}

TEST (ProcessorLink, MutualLinksAreRefused)
{
    QuirkstaveAudioProcessor a, b;
    a.startNoteLink (&b);
    // The link would make each instance edit the other, so the second request leaves b unlinked
    // and raises a flag that is cleared by reading it.
    b.startNoteLink (&a);
    EXPECT_EQ (b.getNoteLinkedInstance (), nullptr);
    EXPECT_TRUE (b.takeLinkRefused ());
    EXPECT_FALSE (b.takeLinkRefused ()) << "taken once";

    // New instances keep the synth case apart from the note link that still exists between a and
    // b.
    QuirkstaveAudioProcessor c, d;
    EXPECT_TRUE (c.borrowSynth (&d));
    EXPECT_FALSE (d.borrowSynth (&c));
    EXPECT_TRUE (d.takeLinkRefused ());
}

TEST (ProcessorLink, AStateLoadDropsTheLinkWithoutGivingTheOwnNotesBack)
{
    QuirkstaveAudioProcessor a, b, other;
    a.getParts ().getMainSequence ().setNotes ({noteAt (40, 0.0)});
    b.getParts ().getMainSequence ().setNotes ({noteAt (70, 0.0)});
    other.getParts ().getMainSequence ().setNotes ({noteAt (55, 0.0)});
    const auto sketch = stateOf (other);

    a.startNoteLink (&b);
    a.getParts ().getMainSequence ().addNote (noteAt (71, 1.0));
    // A load ends the link differently from endNoteLink: the new state supplies the note 55, and
    // putting the set-aside 40 back afterwards would overwrite what was just loaded.
    a.setStateInformation (sketch.getData (), (int) sketch.getSize ());
    EXPECT_EQ (a.getNoteLinkedInstance (), nullptr);
    EXPECT_EQ (pitchesOf (a.getParts ().getMainSequence ()), std::vector<int>{55});
    EXPECT_EQ (pitchesOf (b.getParts ().getMainSequence ()), (std::vector<int>{70, 71})) << "unpushed edits went first";
}

TEST (ProcessorLink, EndingANoteLinkThatIsNotThereKeepsTheNotes)
{
    QuirkstaveAudioProcessor a, b;
    a.getParts ().getMainSequence ().setNotes ({noteAt (40, 0.0)});
    ASSERT_TRUE (a.borrowSynth (&b)); // a backup exists, for the synth only
    // The backup made for the synth must not be taken for set-aside notes, or ending a link that
    // does not exist would replace the 40.
    a.endNoteLink ();
    EXPECT_EQ (pitchesOf (a.getParts ().getMainSequence ()), std::vector<int>{40});
}

TEST (ProcessorLink, BorrowingASynthAndGivingItBackRestoresEveryMapping)
{
    QuirkstaveAudioProcessor a, b;
    teachLoading (a);
    host (a, "Own");
    a.setParamMapping (0, 3, "Own 4", -1);
    a.setParamMapping (1, 2, "Delay Time", 1); // an effect parameter of FX slot 1
    a.setParamMapping (2, -2, "Reverb Mix", 3);
    host (b, "Theirs");
    // Parameter 0 is mapped on both sides, so it must change to b's target and back. Parameter 4
    // is mapped in b alone, to an effect in slot 0, and has to stay empty in a throughout.
    b.setParamMapping (0, 5, "Theirs 6", -1);
    b.setParamMapping (4, 1, "Their Effect", 0);

    ASSERT_TRUE (a.borrowSynth (&b));
    EXPECT_EQ (a.getSynthLinkedInstance (), &b);
    EXPECT_EQ (hostedName (a), "Theirs");
    EXPECT_EQ (mappingOf (a, 0), (Mapping{5, -1, "Theirs 6"}));
    EXPECT_EQ (mappingOf (a, 4), (Mapping{-1, -1, ""})) << "b's effects are not borrowed";
    // The name a host would show follows the borrowed mapping, not just the stored target.
    EXPECT_EQ (a.getMappableParameter (0)->getName (100), "Theirs 6");

    a.restoreOwnSynth ();
    EXPECT_EQ (a.getSynthLinkedInstance (), nullptr);
    EXPECT_EQ (hostedName (a), "Own");
    EXPECT_EQ (mappingOf (a, 0), (Mapping{3, -1, "Own 4"}));
    EXPECT_EQ (mappingOf (a, 1), (Mapping{2, 1, "Delay Time"})) << "an FX-slot mapping stays on its slot";
    EXPECT_EQ (mappingOf (a, 2), (Mapping{-2, 3, "Reverb Mix"})) << "an FX mix mapping comes back";
    EXPECT_EQ (mappingOf (a, 4), (Mapping{-1, -1, ""}));
}

TEST (ProcessorLink, BorrowingABuiltInInstrumentSwitchesToItAndUnloadsThePlugIn)
{
    QuirkstaveAudioProcessor a, b;
    teachLoading (a);
    host (a, "Own");
    b.setInstrumentMode (InstrumentMode::soundFont);
    ASSERT_TRUE (a.borrowSynth (&b));
    // Modes are compared as numbers: 3 is the soundFont mode just set on b, and 0 the hostedPlugin
    // mode that host gave a.
    EXPECT_EQ ((int) a.getInstrumentMode (), 3);
    EXPECT_FALSE (a.getParts ().getSynthHost ().isPluginLoaded ());
    a.restoreOwnSynth ();
    EXPECT_EQ ((int) a.getInstrumentMode (), 0);
    EXPECT_EQ (hostedName (a), "Own");
}

TEST (ProcessorLink, AFailingPlugInAbandonsTheBorrowAndTheOwnSynthComesBack)
{
    // The two rows stop the borrow at different points: while b's plug-in state is being read, and
    // later when a tries to create its own copy of that plug-in. Either way a must end up with its
    // own synth loaded.
    struct Case
    {
        const char* name;
        bool theirStateFails, theirLoadFails;
        bool ownStillLoaded;
    };
    const Case cases[] = {
        {"their state cannot be read", true, false, true},
        {"their plug-in fails to load here", false, true, true},
    };
    for (const auto& c : cases)
    {
        QuirkstaveAudioProcessor a, b;
        teachLoading (a, c.theirLoadFails ? "Theirs" : "");
        host (a, "Own");
        a.setParamMapping (1, 2, "Delay Time", 1);
        auto* theirs = host (b, "Theirs");
        theirs->throwOnGetState = c.theirStateFails;
        // The same parameter is mapped in both instances, so a borrow that was abandoned halfway
        // would show here as 4, -1, "Theirs 5".
        b.setParamMapping (1, 4, "Theirs 5", -1);

        EXPECT_FALSE (a.borrowSynth (&b)) << c.name;
        EXPECT_EQ (a.getSynthLinkedInstance (), nullptr) << c.name;
        EXPECT_EQ (mappingOf (a, 1), (Mapping{2, 1, "Delay Time"})) << c.name << ": no mapping changed";
        EXPECT_EQ (a.getParts ().getSynthHost ().isPluginLoaded (), c.ownStillLoaded) << c.name;
        EXPECT_EQ (hostedName (a), "Own") << c.name << ": never left without a synth";

        // No borrow is active any more, so a restore at this point must leave synth and mappings
        // as they are.
        a.restoreOwnSynth ();
        EXPECT_EQ (hostedName (a), "Own") << c.name;
        EXPECT_EQ (mappingOf (a, 1), (Mapping{2, 1, "Delay Time"})) << c.name;
    }
}

TEST (ProcessorLink, AnUnloadThatFailsAbandonsTheBorrow)
{
    QuirkstaveAudioProcessor a, b;
    teachLoading (a);
    auto* own = host (a, "Own");
    host (b, "Theirs");
    // The own plug-in has to go before b's can take its place, so a throwing release stops the
    // borrow at that step.
    own->throwOnRelease = true;
    EXPECT_FALSE (a.borrowSynth (&b));
    EXPECT_EQ (a.getSynthLinkedInstance (), nullptr);
    EXPECT_EQ (hostedName (a), "Own");
    // The own fake is still hosted, so this pointer is valid; the switch is turned off so that it
    // can be released normally when a is destroyed.
    own->throwOnRelease = false;
}

TEST (ProcessorLink, ClosingTheSynthsOwnerGivesTheOwnSynthBack)
{
    QuirkstaveAudioProcessor a;
    teachLoading (a);
    host (a, "Own");
    {
        // The inner scope destroys b while a still borrows from it, so the restore has to come
        // from b's removal.
        QuirkstaveAudioProcessor b;
        host (b, "Theirs");
        ASSERT_TRUE (a.borrowSynth (&b));
        EXPECT_EQ (hostedName (a), "Theirs");
    }
    EXPECT_EQ (a.getSynthLinkedInstance (), nullptr);
    EXPECT_EQ (hostedName (a), "Own");
}

TEST (ProcessorLink, AnyChainBackToThisInstanceIsRefused)
{
    QuirkstaveAudioProcessor a, b, c;
    a.getParts ().getMainSequence ().setNotes ({noteAt (40, 0.0)});
    a.startNoteLink (&b); // a edits b
    b.startNoteLink (&c); // b edits c
    // No pair here is mutual, so comparing the two ends alone would let this through; the check
    // has to follow the links from a over b to c.
    c.startNoteLink (&a); // c would edit a, which edits b, which edits c
    EXPECT_EQ (c.getNoteLinkedInstance (), nullptr);
    EXPECT_TRUE (c.takeLinkRefused ());
    EXPECT_EQ (c.getParts ().getRollHost ().startLinkEdit (&a), RollHost::LinkResult::refused)
        << "the roll's call says so too";

    QuirkstaveAudioProcessor d, e, f;
    // The same ring of three for synths: d uses e, e uses f, and f asking for d would close it.
    ASSERT_TRUE (d.borrowSynth (&e));
    ASSERT_TRUE (e.borrowSynth (&f));
    EXPECT_FALSE (f.borrowSynth (&d));
    EXPECT_TRUE (f.takeLinkRefused ());
    EXPECT_EQ (f.getParts ().getRollHost ().useSynthOf (&d), RollHost::LinkResult::refused);
    EXPECT_EQ (f.getSynthLinkedInstance (), nullptr);
}

TEST (ProcessorLink, SwitchingToAnotherTargetWritesTheEditsBackFirst)
{
    QuirkstaveAudioProcessor a, b, c;
    a.getParts ().getMainSequence ().setNotes ({noteAt (40, 0.0)});
    b.getParts ().getMainSequence ().setNotes ({noteAt (70, 0.0)});
    c.getParts ().getMainSequence ().setNotes ({noteAt (80, 0.0)});
    EXPECT_EQ (a.getParts ().getRollHost ().startLinkEdit (&b), RollHost::LinkResult::done);
    a.getParts ().getMainSequence ().addNote (noteAt (72, 1.0)); // not yet written back
    // Moving on without ending the first link must do three things: send 70 and 72 to b, load c's
    // 80, and keep 40 as the saved notes. Backing up the main sequence again at this point would
    // save b's notes in place of a's.
    EXPECT_EQ (a.getParts ().getRollHost ().startLinkEdit (&c), RollHost::LinkResult::done);
    EXPECT_EQ (pitchesOf (b.getParts ().getMainSequence ()), (std::vector<int>{70, 72})) << "b keeps the edit";
    EXPECT_EQ (pitchesOf (a.getParts ().getMainSequence ()), std::vector<int>{80});
    EXPECT_EQ (pitchesOf (a.getParts ().getRollHost ().linkSavedOwnNotes ()), std::vector<int>{40})
        << "the own notes stay set aside";
    a.getParts ().getRollHost ().stopLinkEdit ();
    EXPECT_EQ (pitchesOf (a.getParts ().getMainSequence ()), std::vector<int>{40});
    EXPECT_TRUE (a.getParts ().getRollHost ().linkSavedOwnNotes ().empty ());
}

// Left unloaded, the own synth could come back through no control (no source is recorded, so
// SYNTH offers a swap, not a restore) and a save would drop it: it is reloaded at once.
TEST (ProcessorLink, AFailedReloadReportsItselfAndGivesTheOwnSynthBack)
{
    QuirkstaveAudioProcessor a, b;
    teachLoading (a, "Theirs");
    host (a, "Own");
    a.setParamMapping (0, 3, "Own 4", -1);
    host (b, "Theirs");
    // The refused name makes b's plug-in fail inside a, while b's own copy was handed over
    // directly and stays loaded. The roll sees failed here, unlike refused for a ring and gone for
    // a source that does not exist.
    EXPECT_EQ (a.getParts ().getRollHost ().useSynthOf (&b), RollHost::LinkResult::failed);
    EXPECT_EQ (hostedName (a), "Own");
    EXPECT_EQ ((int) a.getInstrumentMode (), 0);
    EXPECT_EQ (mappingOf (a, 0), (Mapping{3, -1, "Own 4"}));
    EXPECT_EQ (a.getParts ().getRollHost ().linkSynthSource (), nullptr);
    EXPECT_EQ (a.getParts ().getRollHost ().useSynthOf (nullptr), RollHost::LinkResult::gone);
}

TEST (ProcessorLink, TheRollsViewListsTheInstancesAndRenamesThisOne)
{
    QuirkstaveAudioProcessor a, b;
    b.getParts ().getMainSequence ().setNotes ({noteAt (70, 0.0), noteAt (71, 1.0)});
    const auto rows = a.getParts ().getRollHost ().listInstances ();
    ASSERT_EQ (rows.size (), 2u);
    // Counts the rows marked as self, so that neither a missing mark nor a second one passes.
    int self = 0;
    for (const auto& r : rows)
        if (r.self)
        {
            ++self;
            EXPECT_EQ (r.instance, a.getParts ().getRollHost ().linkSelf ());
        }
        else
            EXPECT_EQ (r.noteCount, 2);
    EXPECT_EQ (self, 1);
    EXPECT_EQ (a.getParts ().getRollHost ().syncLinkHidden (),
               (std::set<RollHost::InstanceId>{b.getParts ().getRollHost ().linkSelf ()}))
        << "b starts hidden";
    // The argument of collectLinkedNotes names the instances to leave out: with an empty set b's
    // two notes arrive, with b in the set none do.
    a.getParts ().getRollHost ().publishLinkHidden ({});
    EXPECT_EQ (a.getParts ().getRollHost ().collectLinkedNotes ({}).size (), 2u);
    EXPECT_EQ (a.getParts ().getRollHost ().collectLinkedNotes ({b.getParts ().getRollHost ().linkSelf ()}).size (),
               0u);

    // A name made of spaces falls back to the default, and spaces around a real name are trimmed.
    a.getParts ().getRollHost ().renameLinkInstance ("   ");
    EXPECT_EQ (a.getParts ().getRollHost ().nameOf (a.getParts ().getRollHost ().linkSelf ()), "Quirkstave");
    a.getParts ().getRollHost ().renameLinkInstance ("  Lead ");
    EXPECT_EQ (a.getParts ().getRollHost ().nameOf (a.getParts ().getRollHost ().linkSelf ()), "Lead");
    EXPECT_EQ (a.getInstanceName (), "Lead") << "saved with the sketch";
}
