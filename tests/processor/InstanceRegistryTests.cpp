/*
 * Exercises one registry through its public calls: numbering and colours, names, removal
 * listeners, link info, the note cache and the listings. Each case builds a registry of its own,
 * so numbering starts at 1 again. Keys hands out plain addresses as instance pointers, and add
 * registers one with a fixed version and no notes; the cases about notes pass their own callbacks
 * and count the fetches. The order of calls within a case matters, because numbers, colours and
 * hidden sets depend on what was registered before.
 */
#include "processor/InstanceRegistry.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
/** Distinct keys for a registry of its own; the registry never looks behind them. */
struct Keys
{
    // Neighbouring bytes give sixteen distinct addresses that rise with the index, which the case
    // about key order relies on. An index must stay within 0 to 15.
    std::array<char, 16> tokens{};
    QuirkstaveAudioProcessor* operator[] (int i) noexcept
    {
        // No processor lives at this address, so the pointer may be stored and compared but not
        // dereferenced.
        return reinterpret_cast<QuirkstaveAudioProcessor*> (&tokens[(size_t) i]);
    }
};

void add (InstanceRegistry& r, QuirkstaveAudioProcessor* p)
{
    // The version stays 0 and the note list stays empty, so an instance added this way contributes
    // no notes to a listing.
    r.registerInstance (
        p, [] { return std::uint64_t{0}; }, [] { return std::vector<quirkstave::NoteData>{}; });
}
} // namespace

TEST (InstanceRegistry, NamesAndColoursFollowRegistrationOrder)
{
    InstanceRegistry r;
    Keys k;
    add (r, k[0]);
    add (r, k[1]);
    EXPECT_EQ (r.nameOf (k[0]), "Quirkstave 1");
    EXPECT_EQ (r.getInstanceColour (k[0]), 0xff6366f1u);
    EXPECT_EQ (r.nameOf (k[1]), "Quirkstave 2");
    EXPECT_EQ (r.getInstanceColour (k[1]), 0xffec4899u);

    add (r, k[1]); // twice: nothing changes and no number is used up
    EXPECT_EQ (r.nameOf (k[1]), "Quirkstave 2");

    // The name counter does not go back when an entry leaves: the next instance is number 3
    // although only one is registered. The colour goes by the number of entries instead.
    r.unregisterInstance (k[0]);
    add (r, k[2]);
    EXPECT_EQ (r.nameOf (k[2]), "Quirkstave 3");
    EXPECT_EQ (r.getInstanceColour (k[2]), 0xffec4899u) << "one entry was left, so palette entry 1";

    // The palette repeats every eight entries.
    for (int i = 3; i < 12; ++i)
    {
        // Just before this call the registry holds k[1] to k[i - 1], which is i - 1 entries. So i
        // = 3 takes palette entry 2, and i = 9 takes 8 % 8 = 0, the first colour again. The name
        // uses i + 1 because k[0] to k[i - 1] each used up one number.
        add (r, k[i]);
        EXPECT_EQ (r.getInstanceColour (k[i]), InstanceRegistry::palette[(size_t) (i - 1) % 8]) << i;
        EXPECT_EQ (r.nameOf (k[i]), "Quirkstave " + juce::String (i + 1));
    }
}

TEST (InstanceRegistry, RenamingAndMembership)
{
    InstanceRegistry r;
    Keys k;
    add (r, k[0]);
    EXPECT_TRUE (r.contains (k[0]));
    EXPECT_FALSE (r.contains (k[1]));

    r.setInstanceName (k[0], "Bass");
    EXPECT_EQ (r.nameOf (k[0]), "Bass");
    // An empty name falls back to the bare default, without the number the instance was given at
    // registration.
    r.setInstanceName (k[0], "");
    EXPECT_EQ (r.nameOf (k[0]), "Quirkstave");

    r.setInstanceName (k[1], "Lead");
    EXPECT_FALSE (r.contains (k[1])) << "naming an unknown instance does not register it";
    // An unknown key reads as an empty string, which tells it apart from a registered instance
    // whose name was emptied.
    EXPECT_EQ (r.nameOf (k[1]), "");
}

TEST (InstanceRegistry, UnregisteringTellsTheOthersWhileTheRemovedIsStillThere)
{
    InstanceRegistry r;
    Keys k;
    struct Call
    {
        QuirkstaveAudioProcessor* listener;
        QuirkstaveAudioProcessor* removed;
        // Sampled inside the callback, because by the time unregisterInstance returns the entry is
        // gone.
        bool stillRegistered;
    };
    std::vector<Call> calls;
    for (int i = 0; i < 3; ++i)
    {
        add (r, k[i]);
        // Captured by value, as this variable ends with each pass of the loop while the listener
        // lives on in the registry.
        auto* self = k[i];
        // Asking the registry from inside the listener proves the mutex is released meanwhile.
        r.addRemovalListener (self,
                              [&, self] (QuirkstaveAudioProcessor* removed) {
                                  calls.push_back ({self, removed, r.contains (removed)});
                              });
    }
    // Set to true first, so that reading false after the removal shows the entry was dropped.
    r.editLinkInfo (k[1], [] (InstanceRegistry::LinkInfo& v) { v.initialised = true; });

    r.unregisterInstance (k[1]);

    // Three listeners were added but two calls are expected. The order in which they come is not
    // checked.
    ASSERT_EQ (calls.size (), 2u);
    for (const auto& c : calls)
    {
        EXPECT_NE (c.listener, k[1]) << "its own listener is removed first";
        EXPECT_EQ (c.removed, k[1]);
        EXPECT_TRUE (c.stillRegistered);
    }
    EXPECT_FALSE (r.contains (k[1]));
    EXPECT_FALSE (r.hasRemovalListener (k[1]));
    EXPECT_FALSE (r.getLinkInfo (k[1]).initialised) << "its link info went with it";
    EXPECT_TRUE (r.hasRemovalListener (k[0]));
    EXPECT_TRUE (r.hasRemovalListener (k[2]));
}

TEST (InstanceRegistry, ANewInstanceStartsHiddenInEveryInitialisedLinkInfoButItsOwn)
{
    InstanceRegistry r;
    Keys k;
    add (r, k[0]);
    add (r, k[1]);
    // Three different states before k[2] arrives: k[0] has initialised link info, k[1] has been
    // edited but not initialised, and k[2] has initialised link info before it is even registered.
    // Only the first may receive the newcomer.
    r.editLinkInfo (k[0], [] (InstanceRegistry::LinkInfo& v) { v.initialised = true; });
    r.editLinkInfo (k[1], [] (InstanceRegistry::LinkInfo&) {});
    r.editLinkInfo (k[2], [] (InstanceRegistry::LinkInfo& v) { v.initialised = true; });

    add (r, k[2]);

    EXPECT_EQ (r.getLinkInfo (k[0]).hidden, std::set<QuirkstaveAudioProcessor*>{k[2]});
    // The arrival is noted as hidden without being counted as seen.
    EXPECT_TRUE (r.getLinkInfo (k[0]).seen.empty ());
    EXPECT_TRUE (r.getLinkInfo (k[1]).hidden.empty ()) << "not initialised";
    EXPECT_TRUE (r.getLinkInfo (k[2]).hidden.empty ()) << "not into its own";
}

TEST (InstanceRegistry, NotesAreFetchedAgainOnlyWhenTheVersionMoved)
{
    InstanceRegistry r;
    Keys k;
    std::uint64_t version = 3;
    int fetches = 0;
    r.registerInstance (
        k[0], [&] { return version; },
        [&]
        {
            ++fetches;
            quirkstave::NoteData n;
            // The note number tells which fetch produced it: 61 from the first, 62 from the
            // second. Reading 61 twice therefore means the second read came from the cache.
            n.nn = 60 + fetches;
            return std::vector<quirkstave::NoteData>{n};
        });

    EXPECT_EQ (r.getInstanceNotes (k[0]).at (0).nn, 61);
    EXPECT_EQ (r.getInstanceNotes (k[0]).at (0).nn, 61);
    version = 4;
    EXPECT_EQ (r.getInstanceNotes (k[0]).at (0).nn, 62);
    EXPECT_EQ (fetches, 2);
    EXPECT_TRUE (r.getInstanceNotes (k[1]).empty ());
}

TEST (InstanceRegistry, CountsTheOtherInstances)
{
    InstanceRegistry r;
    Keys k;
    // The result is 0 and not -1: a caller is left out of the count only when it is registered.
    EXPECT_EQ (r.countOthers (k[0]), 0);
    add (r, k[0]);
    EXPECT_EQ (r.countOthers (k[0]), 0);
    add (r, k[1]);
    add (r, k[2]);
    EXPECT_EQ (r.countOthers (k[0]), 2);
    EXPECT_EQ (r.countOthers (k[5]), 3); // not registered itself
    r.unregisterInstance (k[1]);
    EXPECT_EQ (r.countOthers (k[0]), 1);
}

TEST (InstanceRegistry, ListingsComeInKeyOrderAndRefreshTheCacheOnlyWhenTheVersionMoves)
{
    InstanceRegistry r;
    Keys k;
    std::uint64_t version = 1;
    int notesCalls = 0;
    const auto notes = [&notesCalls]
    {
        ++notesCalls;
        NoteData n;
        n.nn = 64;
        return std::vector<NoteData>{n, n};
    };
    // The highest key is registered first, so key order and registration order differ: it is named
    // number 1 yet comes last in the rows.
    r.registerInstance (
        k[2], [&version] { return version; }, notes);
    add (r, k[0]);
    add (r, k[1]);

    // The note count of each row needs the notes, so this listing already makes the one fetch for
    // version 1.
    const auto rows = r.listInstances (k[1]);
    ASSERT_EQ (rows.size (), 3u);
    EXPECT_EQ (rows[0].instance, k[0]);
    EXPECT_EQ (rows[2].instance, k[2]);
    EXPECT_TRUE (rows[1].self);
    EXPECT_FALSE (rows[0].self || rows[2].self);
    EXPECT_EQ (rows[2].noteCount, 2);
    EXPECT_EQ (rows[2].name, "Quirkstave 1");

    r.listInstances (k[1]);
    // k[0] is the caller and k[1] has no notes, so both linked notes must come from k[2].
    const auto linked = r.collectLinkedNotes (k[0], {});
    EXPECT_EQ (notesCalls, 1) << "the version did not move";
    ASSERT_EQ (linked.size (), 2u);
    EXPECT_EQ (linked[0].instance, k[2]);
    EXPECT_EQ (linked[0].colour, 0xff6366f1u);
    EXPECT_EQ (linked[0].note.nn, 64);

    version = 2;
    EXPECT_TRUE (r.collectLinkedNotes (k[0], {k[2]}).empty ()) << "excluded";
    EXPECT_EQ (notesCalls, 1) << "an excluded instance is not asked";
    EXPECT_EQ (r.collectLinkedNotes (k[2], {}).size (), 0u) << "the caller's own notes are not its ghosts";
    // Version 2 costs one fetch in total over this call and the one before it.
    r.collectLinkedNotes (k[0], {});
    EXPECT_EQ (notesCalls, 2);
}

TEST (InstanceRegistry, EveryInstanceARollHasNotSeenYetStartsHidden)
{
    InstanceRegistry r;
    Keys k;
    add (r, k[0]);
    add (r, k[1]);
    // k[1] was registered before k[0] had any link info, so it is the sync that hides it here. The
    // caller itself is not in the set.
    auto hidden = r.syncLinkInfo (k[0]);
    EXPECT_EQ (hidden, (std::set<QuirkstaveAudioProcessor*>{k[1]}));

    // Shown by the user, then a third instance arrives: it alone starts hidden.
    r.editLinkInfo (k[0], [] (InstanceRegistry::LinkInfo& v) { v.hidden.clear (); });
    add (r, k[2]);
    // k[1] was seen at the first sync, so it stays shown after the clear and only k[2] is hidden.
    hidden = r.syncLinkInfo (k[0]);
    EXPECT_EQ (hidden, (std::set<QuirkstaveAudioProcessor*>{k[2]}));
    EXPECT_EQ (r.syncLinkInfo (k[0]), hidden) << "a second sync changes nothing";
}
