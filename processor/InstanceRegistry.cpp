/*
 * Keeps instance entries and link views in two maps keyed by processor address, both guarded by
 * one non-recursive mutex. Notes are read through refresh, which calls a processor's own providers
 * only when its version has moved, and callers get copies rather than references into the maps. A
 * link view records whose notes an instance hides, and newly met instances start out hidden.
 * Removal takes the mutex twice, with the other listeners called unlocked in between.
 */
#include "processor/InstanceRegistry.h"

#include <algorithm>

namespace quirkstave
{

void InstanceRegistry::registerInstance (Processor* p, VersionProvider version, NotesProvider notes)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // A second registration keeps the first name, colour and providers, and uses up no serial
    // number.
    if (entries.count (p) != 0)
        return;

    InstanceEntry entry;
    entry.name = "Quirkstave " + juce::String (++serial);
    // The colour goes by how many entries exist now, while the serial in the name only rises. With
    // 8 entries present the index is 8 % 8 = 0, so the palette starts over.
    entry.colour = palette[entries.size () % palette.size ()];
    entry.versionProvider = std::move (version);
    entry.notesProvider = std::move (notes);
    entries.emplace (p, std::move (entry));

    // Views not yet initialised are passed over: their first syncLinkInfo hides every instance
    // they have not seen, this one included.
    for (auto& [owner, record] : viewRecords)
        if (record.initialised && owner != p)
            record.hidden.insert (p);
}

void InstanceRegistry::addRemovalListener (Processor* p, RemovalListener listener)
{
    const std::lock_guard<std::mutex> lock (mutex);
    listeners.emplace_back (p, std::move (listener));
}

void InstanceRegistry::unregisterInstance (Processor* p)
{
    // The callbacks are copied so that they can run after the lock is released; calling them under
    // it would deadlock as soon as one used the registry.
    std::vector<RemovalListener> others;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        listeners.erase (
            std::remove_if (listeners.begin (), listeners.end (), [p] (const auto& l) { return l.first == p; }),
            listeners.end ());
        others.reserve (listeners.size ());
        for (const auto& l : listeners)
            others.push_back (l.second);
    }

    // A listener may end a link, which reads from and pushes into the removed processor and
    // may ask the registry about it.
    for (auto& listener : others)
        listener (p);

    // The entry goes only after the listeners have run, so contains, nameOf and getInstanceNotes
    // still answer for p while links are being ended.
    const std::lock_guard<std::mutex> lock (mutex);
    entries.erase (p);
    viewRecords.erase (p);
}

void InstanceRegistry::setInstanceName (Processor* p, const juce::String& name)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (auto it = entries.find (p); it != entries.end ())
        it->second.name = name.isEmpty () ? juce::String ("Quirkstave") : name;
}

bool InstanceRegistry::contains (const Processor* p) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return entries.count (p) != 0;
}

int InstanceRegistry::countOthers (const Processor* p) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // With three entries this gives 3 - 1 = 2 for a registered p and 3 - 0 = 3 for an unregistered
    // one.
    return (int) entries.size () - (int) entries.count (p);
}

juce::String InstanceRegistry::nameOf (const Processor* p) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto it = entries.find (p);
    return it != entries.end () ? it->second.name : juce::String ();
}

juce::uint32 InstanceRegistry::getInstanceColour (const Processor* p) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto it = entries.find (p);
    // 0 is not in the palette, so it can only mean that p is not registered.
    return it != entries.end () ? it->second.colour : 0u;
}

bool InstanceRegistry::hasRemovalListener (const Processor* p) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return std::any_of (listeners.begin (), listeners.end (), [p] (const auto& l) { return l.first == p; });
}

std::vector<quirkstave::NoteData> InstanceRegistry::getInstanceNotes (const Processor* p)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto it = entries.find (p);
    if (it == entries.end ())
        return {};
    refresh (it->second);
    return it->second.notesCache;
}

// The providers run here with the mutex held, so they must not call back into the registry.
// Without a version provider the version stays -1, equal to the initial cachedVersion, and the
// notes are never fetched.
void InstanceRegistry::refresh (InstanceEntry& entry)
{
    // The version is read before the notes. An edit landing between the two calls leaves an older
    // version beside newer notes, which costs one extra fetch next time instead of hiding the
    // edit.
    const auto version = entry.versionProvider != nullptr ? (juce::int64) entry.versionProvider () : -1;
    if (version != entry.cachedVersion && entry.notesProvider != nullptr)
    {
        entry.notesCache = entry.notesProvider ();
        entry.cachedVersion = version;
    }
}

std::vector<InstanceRegistry::InstanceInfo> InstanceRegistry::listInstances (const Processor* caller)
{
    const std::lock_guard<std::mutex> lock (mutex);
    std::vector<InstanceInfo> rows;
    rows.reserve (entries.size ());
    for (auto& [p, entry] : entries)
    {
        // Must come before the row is built, since both the note count and the version are taken
        // from the cache.
        refresh (entry);
        rows.push_back (
            {p, entry.name, entry.colour, (int) entry.notesCache.size (), p == caller, entry.cachedVersion});
    }
    return rows;
}

std::vector<InstanceRegistry::LinkedNote>
InstanceRegistry::collectLinkedNotes (const Processor* caller, const std::set<const Processor*>& excluded)
{
    const std::lock_guard<std::mutex> lock (mutex);
    std::vector<LinkedNote> out;
    for (auto& [p, entry] : entries)
    {
        if (p == caller || excluded.count (p) != 0)
            continue;
        refresh (entry);
        out.reserve (out.size () + entry.notesCache.size ());
        for (const auto& n : entry.notesCache)
            out.push_back ({n, entry.colour, entry.name, p});
    }
    return out;
}

std::set<InstanceRegistry::Processor*> InstanceRegistry::syncLinkInfo (Processor* p)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto& record = viewRecords[p];
    record.initialised = true;
    for (const auto& [other, entry] : entries)
    {
        juce::ignoreUnused (entry);
        auto* o = const_cast<Processor*> (other);
        // The insert succeeds only the first time p meets an instance, so one that p has since
        // chosen to show is not hidden again by later calls.
        if (o != p && record.seen.insert (o).second)
            record.hidden.insert (o);
    }
    return record.hidden;
}

InstanceRegistry::LinkInfo InstanceRegistry::getLinkInfo (const Processor* p) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto it = viewRecords.find (p);
    return it != viewRecords.end () ? it->second : LinkInfo{};
}

void InstanceRegistry::editLinkInfo (Processor* p, const std::function<void (LinkInfo&)>& edit)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // The callback gets the stored record itself, not a copy, and would deadlock if it called the
    // registry.
    edit (viewRecords[p]);
}

InstanceRegistry& instanceRegistry ()
{
    // Deliberately leaked: processors destroyed during static teardown still unregister here.
    static auto* registry = new InstanceRegistry ();
    return *registry;
}

} // namespace quirkstave
