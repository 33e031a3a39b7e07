/*
 * Lets one instance edit another's notes or play through another's synth, and brings its own back
 * afterwards. Borrowing sets the own notes or synth aside in linkStash and loads a copy of the
 * target's; note edits go back through pushLinkedEdits, while a borrowed synth is not written
 * back. Both links share one stash, which is freed when neither needs it. The mutex guards the
 * stash, the two target pointers and pushedVersion, and the getters lock it themselves, so they
 * must not be called while it is held.
 */
#include "processor/InstanceLink.h"
#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"
#include "processor/InstanceRegistry.h"
#include "processor/ProcessorParameters.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"

#include <set>
#include <stdexcept>

namespace quirkstave
{

namespace
{
/** Whether following next () from start comes back to self (a loop that misses self ends). */
template <typename Next>
bool chainReaches (QuirkstaveAudioProcessor* start, const QuirkstaveAudioProcessor* self, Next next)
{
    // With A linked to nothing, B to C and C to A, a link from A to B starts at C, reaches A and
    // is refused. The set stops the walk at the first instance met twice.
    std::set<const QuirkstaveAudioProcessor*> seen;
    for (auto* p = start; p != nullptr && seen.insert (p).second; p = next (p))
        if (p == self)
            return true;
    return false;
}
} // namespace

NoteSequence& InstanceLink::ownSequence () const
{
    return self.getParts ().getMainSequence ();
}

SynthHost& InstanceLink::ownSynth () const
{
    return self.getParts ().getSynthHost ();
}

// During a note link the own sequence holds the borrowed notes, so the own ones come from the
// stash.
std::vector<NoteData> InstanceLink::getOwnNotes () const
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (noteLinkedInstance != nullptr && linkStash != nullptr)
        return linkStash->notes;
    return ownSequence ().getNotesWithoutPreview ();
}

QuirkstaveAudioProcessor* InstanceLink::getNoteLinkedInstance () const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return noteLinkedInstance;
}

QuirkstaveAudioProcessor* InstanceLink::getSynthLinkedInstance () const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return synthLinkedInstance;
}

std::uint64_t InstanceLink::lastPushedVersion () const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return pushedVersion;
}

//============================================================================== notes
void InstanceLink::startNoteLink (QuirkstaveAudioProcessor* target)
{
    // Also switches from one target to another without ending the link in between: edits are
    // pushed to the previous target first, then the new target's notes replace them here.
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (target == nullptr || target == &self || ! instanceRegistry ().contains (target))
        return;
    // Editing an instance that edits this one (also through others) would feed edits round in a loop.
    if (chainReaches (target->getNoteLinkedInstance (), &self,
                      [] (QuirkstaveAudioProcessor* p) { return p->getNoteLinkedInstance (); }))
    {
        linkRefused = true;
        return;
    }
    // The instance edited so far keeps every edit made here.
    if (auto* previous = getNoteLinkedInstance (); previous != nullptr && previous != target)
        pushLinkedEdits ();
    // Copied before the mutex is taken, so the other instance's sequence is not read while this
    // lock is held.
    const auto borrowed = target->getParts ().getMainSequence ().getNotesCopy ();

    const std::lock_guard<std::mutex> lock (mutex);
    if (linkStash == nullptr)
        linkStash = std::make_unique<LinkStash> ();
    // Skipped when switching targets: the sequence then holds the previous target's notes, and
    // saving those would lose the own ones.
    if (linkStash->notes.empty () && noteLinkedInstance == nullptr)
        linkStash->notes = ownSequence ().getNotesWithoutPreview ();
    ownSequence ().stopPlayingState ();
    ownSequence ().pushUndoSnapshot ();
    ownSequence ().replaceNotesWithNewIds (borrowed);
    // Marks the sequence version at which both sides agree. If it is 12 here and still 12 later,
    // dropLinkForStateLoad has nothing to push; at 13 it pushes first.
    pushedVersion = ownSequence ().getVersion ();
    noteLinkedInstance = target;
}

void InstanceLink::pushLinkedEdits ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    QuirkstaveAudioProcessor* target = nullptr;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        target = noteLinkedInstance;
    }
    // The target is a plain pointer, so the registry is asked whether it still exists before it is
    // used.
    if (target == nullptr || ! instanceRegistry ().contains (target))
        return;
    const auto edited = ownSequence ().getNotesWithoutPreview ();
    const auto version = ownSequence ().getVersion ();
    target->getParts ().getMainSequence ().pushUndoSnapshot ();
    target->getParts ().getMainSequence ().replaceNotesWithNewIds (edited);
    const std::lock_guard<std::mutex> lock (mutex);
    pushedVersion = version;
}

void InstanceLink::endNoteLink ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (linkStash == nullptr)
            return;
    }
    pushLinkedEdits ();

    const std::lock_guard<std::mutex> lock (mutex);
    // Checked again because the lock was released for the push. The stash may also exist for a
    // synth link alone, and then the sequence is left as it is.
    if (linkStash == nullptr)
        return;
    if (noteLinkedInstance != nullptr)
    {
        ownSequence ().pushUndoSnapshot ();
        ownSequence ().replaceNotesWithNewIds (linkStash->notes);
    }
    linkStash->notes.clear ();
    noteLinkedInstance = nullptr;
    pushedVersion = 0;
    // A synth link still needs the stash, which holds the own synth's state.
    if (synthLinkedInstance == nullptr)
        linkStash.reset ();
}

// Ends the note link without putting the own notes back, unlike endNoteLink: the stashed notes are
// discarded and the sequence keeps its present content. Unpushed edits still reach the target
// first, and a synth link stays.
void InstanceLink::dropLinkForStateLoad ()
{
    bool pushFirst = false;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (noteLinkedInstance == nullptr)
            return;
        pushFirst = ownSequence ().getVersion () != pushedVersion;
    }
    if (pushFirst)
        pushLinkedEdits ();

    const std::lock_guard<std::mutex> lock (mutex);
    if (linkStash != nullptr)
        linkStash->notes.clear ();
    noteLinkedInstance = nullptr;
    pushedVersion = 0;
    if (synthLinkedInstance == nullptr)
        linkStash.reset ();
}

//============================================================================== synth
std::array<InstanceLink::SavedMapping, 128> InstanceLink::currentMappings () const
{
    std::array<SavedMapping, 128> out;
    for (int i = 0; i < 128; ++i)
        if (auto* mp = self.getMappableParameter (i))
        {
            const auto [hosted, slot] = mp->getTarget ();
            out[(std::size_t) i] = {hosted, slot, mp->getMappedName ()};
        }
    return out;
}

bool InstanceLink::borrowSynth (QuirkstaveAudioProcessor* target)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (target == nullptr || target == &self || ! instanceRegistry ().contains (target))
        return false;
    if (chainReaches (target->getSynthLinkedInstance (), &self,
                      [] (QuirkstaveAudioProcessor* p) { return p->getSynthLinkedInstance (); }))
    {
        linkRefused = true;
        return false;
    }

    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (linkStash == nullptr)
            linkStash = std::make_unique<LinkStash> ();
        // Filled on the first borrow alone. When moving from one borrowed synth to another, the
        // loaded synth is not the own one, and saving it would overwrite the state to come back
        // to.
        if (linkStash->synthState == nullptr)
        {
            // Every field of every mapping, FX slots and mixes included: they all come back.
            std::unique_ptr<juce::XmlElement> own;
            try
            {
                own = ownSynth ().getStateXml ();
            }
            catch (...)
            {
                own = nullptr;
            }
            if (own == nullptr)
            {
                DBG ("Link: this instance's own synth could not be set aside; nothing borrowed");
                // A stash made just above would serve nothing, but a note link may already keep
                // its notes there.
                if (noteLinkedInstance == nullptr)
                    linkStash.reset ();
                return false;
            }
            linkStash->synthState = std::move (own);
            linkStash->instrumentMode = self.getInstrumentMode ();
            linkStash->mappings = currentMappings ();
        }
    }

    std::unique_ptr<juce::XmlElement> theirs;
    bool ownUnloaded = false;
    try
    {
        // Fetched before the own synth is unloaded, so a failure up to here leaves that synth
        // playing.
        theirs = target->getParts ().getSynthHost ().getStateXml ();
        if (theirs == nullptr)
            return false;
        const auto mode = target->getInstrumentMode ();
        ownSynth ().unloadPlugin ();
        ownUnloaded = true;
        self.setInstrumentMode (mode);
        if (mode == InstrumentMode::hostedPlugin)
        {
            ownSynth ().loading = true;
            ownSynth ().restoreStateXml (*theirs);
            // A failed restore can be reported as text rather than thrown; throwing it sends both
            // kinds through the same recovery below.
            if (ownSynth ().getLastRestoreProblem ().isNotEmpty ())
                throw std::runtime_error (ownSynth ().getLastRestoreProblem ().toStdString ());
        }
    }
    catch (...)
    {
        DBG ("Link: the other instance's synth could not be taken over");
        // Once the own synth went it comes back at once: with no source recorded, nothing in the
        // Link panel offers it back (SYNTH on that row offers another swap), so the instance
        // would stay silent and its next save would hold no instrument.
        if (ownUnloaded)
            restoreOwnSynth ();
        return false;
    }

    // The other instance's effects are not borrowed, so only its instrument mappings come over.
    for (int i = 0; i < 128; ++i)
    {
        auto* theirsParam = target->getMappableParameter (i);
        const auto [hosted, slot] = theirsParam != nullptr ? theirsParam->getTarget () : std::pair<int, int>{-1, -1};
        // A target of {5, -1} is hosted parameter 5 of the instrument and is copied; {5, 2}
        // belongs to an effect slot and is cleared, as is a parameter with no mapping.
        if (hosted >= 0 && slot < 0)
            self.setParamMapping (i, hosted, theirsParam->getMappedName (), -1);
        else
            self.clearParamMapping (i);
    }

    const std::lock_guard<std::mutex> lock (mutex);
    // Recorded last, so a failed takeover is not shown as a link.
    synthLinkedInstance = target;
    return true;
}

// Takes the stash's contents out under the lock, then loads the synth without holding it. A second
// call finds no synthState and returns. borrowSynth also uses this to recover from a failed
// takeover.
void InstanceLink::restoreOwnSynth ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    std::unique_ptr<juce::XmlElement> state;
    std::array<SavedMapping, 128> mappings;
    auto mode = InstrumentMode::hostedPlugin;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (linkStash == nullptr || linkStash->synthState == nullptr)
            return;
        // Everything needed is taken out first, because the stash may be freed a few lines below.
        state = std::move (linkStash->synthState);
        mappings = linkStash->mappings;
        mode = linkStash->instrumentMode;
        linkStash->mappings = {};
        synthLinkedInstance = nullptr;
        if (noteLinkedInstance == nullptr)
            linkStash.reset ();
    }

    self.setInstrumentMode (mode);
    try
    {
        ownSynth ().unloadPlugin ();
        if (mode == InstrumentMode::hostedPlugin)
        {
            ownSynth ().loading = true;
            ownSynth ().restoreStateXml (*state);
        }
    }
    catch (...)
    {
        DBG ("Link: this instance's own synth could not be brought back");
    }

    // Runs even when the synth could not be restored, so the own mappings replace the borrowed
    // ones either way. Effect slot targets come back too, as currentMappings saved them.
    for (int i = 0; i < 128; ++i)
    {
        const auto& m = mappings[(std::size_t) i];
        if (m.hostedParam == -1)
            self.clearParamMapping (i);
        else
            self.setParamMapping (i, m.hostedParam, m.name, m.fxSlot);
    }
}

// Unlike getOwnNotes, gives an empty list when no note link is active instead of reading the
// sequence.
std::vector<quirkstave::NoteData> InstanceLink::savedOwnNotes () const
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (noteLinkedInstance != nullptr && linkStash != nullptr)
        return linkStash->notes;
    return {};
}

// Compares the removed pointer without following it. The own synth returns first, then the own
// notes; endNoteLink pushes edits to the instance only if the registry still lists it.
void InstanceLink::onInstanceRemoved (QuirkstaveAudioProcessor* removed)
{
    if (getSynthLinkedInstance () == removed)
        restoreOwnSynth ();
    if (getNoteLinkedInstance () == removed)
        endNoteLink ();
    // Whatever the link operations left, no pointer to the removed instance may stay.
    const std::lock_guard<std::mutex> lock (mutex);
    if (synthLinkedInstance == removed)
        synthLinkedInstance = nullptr;
    if (noteLinkedInstance == removed)
        noteLinkedInstance = nullptr;
}

} // namespace quirkstave
