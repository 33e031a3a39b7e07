/*
 * Lands a script's JSON result on a note sequence and turns its select and save parts into ids,
 * bytes and a file name. Updates and adds go in first, then removes when applying, and both leave
 * work behind as note ids: LFO jobs, colour resets and new designs. Most of that work runs later
 * and looks each note up again by id, since a remove may have taken it. The ids of new notes leave
 * through addedIds, which expressions and scriptSelectionIds use.
 */
#include "extensions/script/ScriptResult.h"

#include "extensions/script/ScriptCarried.h"
#include "extensions/script/ScriptNoteJson.h"
#include "model/NoteIdRemapper.h"
#include "model/NoteSequenceEdit.h"
#include "model/ThreadContract.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

namespace quirkstave
{

namespace
{
// Applies to update, add and remove separately. Entries past it are dropped without a problem
// text.
constexpr int entryLimit = 20000;

int idOf (const juce::var& entry)
{
    return scriptInt (entry.getProperty ("id", {}), INT_MIN, INT_MAX);
}
} // namespace

int applyScriptNoteUpdates (NoteSequence& sequence, const juce::var& result, bool applying, std::set<int>* changedIds,
                            std::vector<int>& addedIds, juce::StringArray& problems, const ScriptResultHooks& hooks)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    int changes = 0;
    // The limit counts texts the caller already had in the list: with 3 there, at most 2 more are
    // added.
    auto problem = [&problems] (const juce::String& text)
    {
        if (problems.size () < 5)
            problems.add (text);
    };
    std::vector<std::pair<int, juce::var>> jobs; // carried fields still to write, by note id
    std::vector<juce::var> addedJobs;
    std::vector<int> colourResets;
    // Lives until the return, so the separate edits and publishes below all fall inside one batch.
    NoteSequence::BatchScope batch (sequence);

    if (const auto* updates = result.getProperty ("update", {}).getArray ())
    {
        // One edit for the whole list, notes found through an index built once.
        NoteSequence::ScopedEdit edit (sequence);
        // If an id occurred twice, emplace would keep the first index.
        std::unordered_map<int, int> indexOf;
        indexOf.reserve ((size_t) edit.getNoteCount ());
        for (int k = 0; k < edit.getNoteCount (); ++k)
            indexOf.emplace (edit.getNote (k).id, k);
        // Stays false when no entry names an existing note, and then nothing is published.
        bool any = false;
        for (int i = 0; i < std::min (entryLimit, updates->size ()); ++i)
        {
            const auto& entry = updates->getReference (i);
            const int id = idOf (entry);
            const auto found = indexOf.find (id);
            if (found == indexOf.end ())
                continue;
            auto& note = edit.editNote (found->second);
            // The entry is compared with the note as it stood, so this must come before
            // scriptJsonToNote writes the entry into it.
            if (hasCarriedFields (entry))
                if (auto reduced = stripUnchangedCarriedFields (entry, note); hasCarriedFields (reduced))
                    jobs.emplace_back (id, reduced);
            scriptJsonToNote (note, entry);
            // Puts the id back whatever the entry did to it, which keeps indexOf right for later
            // entries.
            note.id = id;
            any = true;
            // getProperty gives void both for a missing key and for null, so the key test is what
            // tells "color": null from no color at all.
            if (scriptHasKey (entry, "color") && entry.getProperty ("color", {}).isVoid ())
                colourResets.push_back (id);
            if (changedIds != nullptr)
                changedIds->insert (id);
            // Counts applied entries: two entries for one note add 2, while changedIds holds the
            // id once.
            ++changes;
        }
        if (any)
            edit.publish ();
    }

    if (const auto* adds = result.getProperty ("add", {}).getArray ())
    {
        NoteIdRemapper remapper (sequence);
        // fresh, plain, resets and addedJobs each grow by one per entry, so index i means the same
        // entry in all four.
        std::vector<NoteData> fresh;
        std::vector<bool> resets, plain;
        for (int i = 0; i < std::min (entryLimit, adds->size ()); ++i)
        {
            const auto& entry = adds->getReference (i);
            NoteData note;
            // Stays false when "from" names no existing note, and the entry then becomes a plain
            // note on the defaults.
            bool copied = false;
            if (scriptHasKey (entry, "from"))
                copied = sequence.getNote (scriptInt (entry.getProperty ("from", {}), INT_MIN, INT_MAX), note);
            if (copied)
            {
                // The comparison needs the source note untouched, so it runs before the remapper
                // and the entry change the copy.
                addedJobs.push_back (hasCarriedFields (entry) ? stripUnchangedCarriedFields (entry, note) : entry);
                note.sgrp = 0;
                remapper.apply (note);
                // Last, so the entry's fields are laid over the copied and remapped values.
                scriptJsonToNote (note, entry);
            }
            else
            {
                note = defaultScriptNote ();
                scriptJsonToNote (note, entry);
                addedJobs.push_back (entry);
            }
            fresh.push_back (note);
            plain.push_back (! copied);
            // Only copies need this: a plain note is handed to designNewNote anyway.
            resets.push_back (copied && scriptHasKey (entry, "color") && entry.getProperty ("color", {}).isVoid ());
        }
        // The first plain note goes in on its own and leads the added ids; the copies and the
        // later plain notes follow as one batch, in entry order.
        const auto firstPlain = (size_t) (std::find (plain.begin (), plain.end (), true) - plain.begin ());
        // For copy, plain, copy, plain the order is 1, 0, 2, 3. With copies only, firstPlain
        // equals the size and the order stays 0, 1, 2 and so on.
        std::vector<size_t> order;
        if (firstPlain < fresh.size ())
            order.push_back (firstPlain);
        for (size_t i = 0; i < fresh.size (); ++i)
            if (i != firstPlain)
                order.push_back (i);
        std::vector<int> designed;
        if (! fresh.empty ())
        {
            NoteSequence::ScopedEdit edit (sequence);
            for (const size_t i : order)
            {
                // The id exists only from here on, which is why the jobs and resets of new notes
                // waited under their entry index.
                const int id = edit.addNote (fresh[i]);
                addedIds.push_back (id);
                if (hasCarriedFields (addedJobs[i]))
                    jobs.emplace_back (id, addedJobs[i]);
                if (resets[i])
                    colourResets.push_back (id);
                if (plain[i])
                    designed.push_back (id);
                ++changes;
            }
            edit.publish ();
        }
        // Runs once the edit is published and its scope has ended, because the hook gets only an
        // id to find the note by.
        if (hooks.designNewNote)
            for (const int id : designed)
                hooks.designNewNote (id);
    }

    // A preview keeps the notes that the result would remove.
    if (applying)
        if (const auto* removes = result.getProperty ("remove", {}).getArray ())
        {
            // As a set, so an id listed twice is removed and counted once.
            std::set<int> ids;
            for (int i = 0; i < std::min (entryLimit, removes->size ()); ++i)
                ids.insert (scriptInt (removes->getReference (i), INT_MIN, INT_MAX));
            NoteSequence::ScopedEdit edit (sequence);
            changes += edit.removeNotes (ids);
            edit.publish ();
        }

    // Set once before the loop rather than for each job.
    double budget = 2000000.0;
    std::vector<int> carried;
    for (const auto& [id, job] : jobs)
    {
        NoteData note;
        // A note updated or added above may be gone through remove, and its job is then dropped
        // silently.
        if (! sequence.getNote (id, note))
            continue;
        if (const auto message = applyScriptLfos (sequence, id, job, budget); message.isNotEmpty ())
            problem ("note " + juce::String (id) + ": " + message);
        carried.push_back (id);
    }
    // Whatever the outcome: the entry may have moved the curves the note's LFOs ride on.
    if (hooks.refreshCarried && ! carried.empty ())
        hooks.refreshCarried (carried);

    if (const auto* expressions = result.getProperty ("expression", {}).getArray ())
        for (int i = 0; i < std::min (64, expressions->size ()); ++i)
        {
            // Handled even when a problem was reported, so notes touched before the failure still
            // count as changed.
            std::vector<int> touched;
            if (const auto message = parseScriptExpression (sequence, expressions->getReference (i), addedIds, touched);
                message.isNotEmpty ())
                problem (message);
            for (int id : touched)
            {
                if (changedIds != nullptr)
                    changedIds->insert (id);
                ++changes;
            }
        }

    if (const auto* entries = result.getProperty ("cc", {}).getArray ())
    {
        // Entries work on this copy. It is written back only if at least one was applied, so a
        // wholly refused list leaves the sequence's lanes alone.
        auto lanes = sequence.getCCLanesCopy ();
        // A deleted lane's id may still be named by notes and undo steps: never hand it out again.
        int nextLaneId = NoteSequence::ScopedEdit (sequence).getNextLaneId ();
        int applied = 0;
        for (int i = 0; i < std::min (64, entries->size ()); ++i)
        {
            if (const auto message = applyScriptCcLanes (lanes, entries->getReference (i), nextLaneId);
                message.isNotEmpty ())
                problem (message);
            else
                ++applied;
        }
        if (applied > 0)
        {
            sequence.setCCLanes (std::move (lanes));
            changes += applied;
        }
    }

    // Comes last, after the entries' other fields have landed. An id that was given a null color
    // and also removed is skipped by the lookup.
    if (hooks.resetToDesign)
        for (const int id : colourResets)
        {
            NoteData note;
            if (sequence.getNote (id, note))
                hooks.resetToDesign (id);
        }
    return changes;
}

std::set<int> scriptSelectionIds (const NoteSequence& sequence, const juce::var& select,
                                  const std::vector<int>& addedIds)
{
    std::set<int> ids;
    // Gives a lone value the shape of a list, so 7 and [7] select the same note. It must outlive
    // the loop, as list may point to it.
    juce::Array<juce::var> single;
    const auto* list = select.getArray ();
    if (list == nullptr)
    {
        single.add (select);
        list = &single;
    }
    for (int i = 0; i < std::min (100000, list->size ()); ++i)
    {
        const auto& e = list->getReference (i);
        // Numbers must name an existing note; other strings, booleans and nulls are passed over.
        if (e.isString () && e.toString () == "added")
            ids.insert (addedIds.begin (), addedIds.end ());
        else if (e.isInt () || e.isInt64 () || e.isDouble ())
        {
            NoteData note;
            const int id = scriptInt (e, INT_MIN, INT_MAX);
            if (sequence.getNote (id, note))
                ids.insert (id);
        }
    }
    return ids;
}

bool scriptSaveBytes (const juce::var& data, juce::MemoryBlock& bytes)
{
    // Cleared first, so a void save succeeds with no bytes and an oversized array leaves none
    // behind.
    bytes.reset ();
    if (const auto* list = data.getArray ())
    {
        if (list->size () > 67108864)
            return false;
        bytes.setSize ((size_t) list->size ());
        // Values wrap instead of being clamped: 256 becomes 0, 300 becomes 44 and -1 becomes 255.
        for (int i = 0; i < list->size (); ++i)
            bytes[(size_t) i] = (char) (uint8_t) (scriptInt (list->getReference (i), INT_MIN, INT_MAX) & 0xFF);
        return true;
    }
    if (! data.isVoid ())
    {
        const auto text = data.toString ();
        // The byte count leaves out the terminating zero, so none ends up in the saved file.
        bytes.append (text.toRawUTF8 (), text.getNumBytesAsUTF8 ());
    }
    return true;
}

juce::String scriptSaveFileName (const juce::var& save)
{
    const auto name = save.getProperty ("name", {});
    // Slashes are among the characters removed, so a name cannot lead into another folder:
    // "a/b.txt" becomes "ab.txt".
    return juce::File::createLegalFileName (name.isVoid () ? juce::String ("export.txt") : name.toString ());
}

} // namespace quirkstave
