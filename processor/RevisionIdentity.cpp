/*
 * Keeps a document's revision chain through a two-stage save: begin() fills the pending fields,
 * forWriting() reads them for the file, and commit() either moves them into the current values or
 * drops them. One non-recursive mutex guards both sets, so a method holding it must not call
 * another that locks. The free functions at the end name temporary render files and share no state
 * with the chain.
 */
#include "processor/RevisionIdentity.h"

namespace quirkstave
{

bool RevisionIdentity::isKnownKind (const juce::String& kind)
{
    return kind == "save" || kind == "saveas" || kind == "autosave";
}

bool RevisionIdentity::begin (const juce::String& kind)
{
    const std::lock_guard<std::mutex> l (lock);
    // Cleared before the kind is checked, so a refused kind also drops an earlier pending revision
    // and the next commit() returns false.
    pendingKind = {};
    pendingRevisionId = {};
    pendingCreatedAt = {};
    if (! isKnownKind (kind))
    {
        DBG ("Quirkstave: unknown revision kind \"" << kind << "\", the save makes no revision");
        return false;
    }
    pendingKind = kind;
    pendingRevisionId = juce::Uuid ().toDashedString ();
    pendingCreatedAt = juce::Time::getCurrentTime ().toISO8601 (true);
    return true;
}

bool RevisionIdentity::commit (bool saved, std::uint64_t noteVersion)
{
    const std::lock_guard<std::mutex> l (lock);
    const bool moves = saved && pendingKind.isNotEmpty ();
    if (moves)
    {
        // The parent must take the old id before the next line overwrites it: with A current and B
        // pending, this ends as B with parent A.
        values.parentRevisionId = values.revisionId;
        values.revisionId = pendingRevisionId;
        values.revisionKind = pendingKind;
        values.createdAt = pendingCreatedAt;
        savedNoteVersion = noteVersion;
    }
    pendingKind = {};
    pendingRevisionId = {};
    pendingCreatedAt = {};
    return moves;
}

RevisionIdentity::Values RevisionIdentity::forWriting () const
{
    const std::lock_guard<std::mutex> l (lock);
    if (pendingKind.isEmpty ())
        return values;
    // The same four values commit() will store, so the written file and the chain agree after a
    // successful save.
    return {pendingRevisionId, values.revisionId, pendingKind, pendingCreatedAt};
}

RevisionIdentity::Values RevisionIdentity::current () const
{
    const std::lock_guard<std::mutex> l (lock);
    return values;
}

bool RevisionIdentity::isPending () const
{
    const std::lock_guard<std::mutex> l (lock);
    return pendingKind.isNotEmpty ();
}

std::uint64_t RevisionIdentity::getSavedNoteVersion () const
{
    const std::lock_guard<std::mutex> l (lock);
    return savedNoteVersion;
}

void RevisionIdentity::restore (const Values& loaded)
{
    const std::lock_guard<std::mutex> l (lock);
    values = loaded;
    pendingKind = {};
    pendingRevisionId = {};
    pendingCreatedAt = {};
}

juce::File scanRenderFolder ()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Quirkstave");
}

juce::File makeScanRenderFile ()
{
    const auto folder = scanRenderFolder ();
    if (! folder.isDirectory ())
        folder.createDirectory (); // a failure shows where the render opens the file
    // Keeps apart names made within the same second, which the stamp alone cannot.
    const auto random = juce::Uuid ().toString ().substring (0, 8);
    const auto stamp = juce::Time::getCurrentTime ().formatted ("%Y%m%d-%H%M%S-");
    return folder.getChildFile ("scan-render-" + stamp + random + ".wav");
}

} // namespace quirkstave
