#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

class QuirkstaveAudioProcessor;

/** The processors living in this process: each has a display name and colour and offers its
    notes and their version to the others. Every operation takes the registry's mutex; removal
    listeners are called with it released. */
class InstanceRegistry
{
public:
    using Processor = QuirkstaveAudioProcessor;
    using VersionProvider = std::function<std::uint64_t ()>;
    using NotesProvider = std::function<std::vector<quirkstave::NoteData> ()>;
    using RemovalListener = std::function<void (Processor* removed)>;

    struct InstanceEntry
    {
        juce::String name;
        juce::uint32 colour = 0;
        VersionProvider versionProvider;
        NotesProvider notesProvider;
        std::vector<quirkstave::NoteData> notesCache; // refreshed by the listing when the version moved
        juce::int64 cachedVersion = -1;
    };

    /** One instance's view of the others in its Link panel; under the registry's mutex. */
    struct LinkInfo
    {
        bool initialised = false;
        std::set<Processor*> hidden; // whose notes it does not show as ghosts
        std::set<Processor*> seen;   // whom it has been told about
    };

    /** One row of a listing. */
    struct InstanceInfo
    {
        const Processor* instance = nullptr;
        juce::String name;
        juce::uint32 colour = 0;
        int noteCount = 0;
        bool self = false;
        juce::int64 version = -1; // of the cached notes: a reader's copy is current while it holds
    };

    /** One note of another instance, with where it came from. */
    struct LinkedNote
    {
        quirkstave::NoteData note;
        juce::uint32 colour = 0;
        juce::String name;
        const Processor* instance = nullptr;
    };

    static constexpr std::array<juce::uint32, 8> palette{0xff6366f1, 0xffec4899, 0xff14b8a6, 0xfff97316,
                                                         0xff8b5cf6, 0xff22d3ee, 0xffa3e635, 0xfffbbf24};

    /** Does nothing for a processor that is already registered. */
    void registerInstance (Processor* p, VersionProvider version, NotesProvider notes);
    void addRemovalListener (Processor* p, RemovalListener listener);
    /** Drops the processor's listener, tells every other listener (the processor is still
        registered meanwhile), then drops its entry and link info. */
    void unregisterInstance (Processor* p);

    /** An empty name gives "Quirkstave"; an unregistered processor is ignored. */
    void setInstanceName (Processor* p, const juce::String& name);
    bool contains (const Processor* p) const;
    /** How many registered instances there are besides p (p itself need not be registered). Any thread. */
    int countOthers (const Processor* p) const;
    juce::String nameOf (const Processor* p) const; // empty when not registered
    juce::uint32 getInstanceColour (const Processor* p) const;
    bool hasRemovalListener (const Processor* p) const;
    /** A registered instance's notes from its entry's cache, refilled through its providers when
        its version moved since the cache was filled; empty when not registered. */
    std::vector<quirkstave::NoteData> getInstanceNotes (const Processor* p);

    /** Every registered instance in key order, caches refreshed; the caller's row is flagged.
        Message thread (the providers run under the registry's mutex). */
    std::vector<InstanceInfo> listInstances (const Processor* caller);
    /** The cached notes of every other instance not in excluded, in key order, caches refreshed.
        Message thread. */
    std::vector<LinkedNote> collectLinkedNotes (const Processor* caller, const std::set<const Processor*>& excluded);
    /** Marks p's link info initialised and adds every instance it has not seen yet to its seen
        and hidden sets; returns the hidden set. Message thread. */
    std::set<Processor*> syncLinkInfo (Processor* p);

    LinkInfo getLinkInfo (const Processor* p) const;
    /** Creates the link info when there is none. The edit runs under the registry's mutex. */
    void editLinkInfo (Processor* p, const std::function<void (LinkInfo&)>& edit);

private:
    static void refresh (InstanceEntry& entry); // under the mutex
    mutable std::mutex mutex;
    std::map<const Processor*, InstanceEntry> entries;
    juce::uint32 serial = 0;
    std::vector<std::pair<const Processor*, RemovalListener>> listeners;
    std::map<const Processor*, LinkInfo> viewRecords;
};

/** The registry of this process: created on first use (from any thread), never destroyed before
    the process ends, so an instance torn down at exit still finds it. */
InstanceRegistry& instanceRegistry ();

} // namespace quirkstave
