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

std::vector<NoteData> InstanceLink::ownNotes () const
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (noteTarget != nullptr && stash != nullptr)
        return stash->notes;
    return ownSequence ().getNotesWithoutPreview ();
}

QuirkstaveAudioProcessor* InstanceLink::noteLinked () const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return noteTarget;
}

QuirkstaveAudioProcessor* InstanceLink::synthLinked () const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return synthSource;
}

std::uint64_t InstanceLink::lastPushedVersion () const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return pushedVersion;
}

//============================================================================== notes
void InstanceLink::startNoteLink (QuirkstaveAudioProcessor* target)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (target == nullptr || target == &self || ! instanceRegistry ().contains (target))
        return;
    // Editing an instance that edits this one (also through others) would feed edits round in a loop.
    if (chainReaches (target->getNoteLinkedInstance (), &self,
                      [] (QuirkstaveAudioProcessor* p) { return p->getNoteLinkedInstance (); }))
    {
        refused = true;
        return;
    }
    // The instance edited so far keeps every edit made here.
    if (auto* previous = noteLinked (); previous != nullptr && previous != target)
        pushLinkedEdits ();
    const auto borrowed = target->getParts ().getMainSequence ().getNotesCopy ();

    const std::lock_guard<std::mutex> lock (mutex);
    if (stash == nullptr)
        stash = std::make_unique<Stash> ();
    if (stash->notes.empty () && noteTarget == nullptr)
        stash->notes = ownSequence ().getNotesWithoutPreview ();
    ownSequence ().stopPlayingState ();
    ownSequence ().pushUndoSnapshot ();
    ownSequence ().replaceNotesWithNewIds (borrowed);
    pushedVersion = ownSequence ().getVersion ();
    noteTarget = target;
}

void InstanceLink::pushLinkedEdits ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    QuirkstaveAudioProcessor* target = nullptr;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        target = noteTarget;
    }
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
        if (stash == nullptr)
            return;
    }
    pushLinkedEdits ();

    const std::lock_guard<std::mutex> lock (mutex);
    if (stash == nullptr)
        return;
    if (noteTarget != nullptr)
    {
        ownSequence ().pushUndoSnapshot ();
        ownSequence ().replaceNotesWithNewIds (stash->notes);
    }
    stash->notes.clear ();
    noteTarget = nullptr;
    pushedVersion = 0;
    if (synthSource == nullptr)
        stash.reset ();
}

void InstanceLink::dropForStateLoad ()
{
    bool pushFirst = false;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (noteTarget == nullptr)
            return;
        pushFirst = ownSequence ().getVersion () != pushedVersion;
    }
    if (pushFirst)
        pushLinkedEdits ();

    const std::lock_guard<std::mutex> lock (mutex);
    if (stash != nullptr)
        stash->notes.clear ();
    noteTarget = nullptr;
    pushedVersion = 0;
    if (synthSource == nullptr)
        stash.reset ();
}

//============================================================================== synth
std::array<InstanceLink::StashedMapping, 128> InstanceLink::currentMappings () const
{
    std::array<StashedMapping, 128> out;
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
        refused = true;
        return false;
    }

    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (stash == nullptr)
            stash = std::make_unique<Stash> ();
        if (stash->synthState == nullptr)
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
                if (noteTarget == nullptr)
                    stash.reset ();
                return false;
            }
            stash->synthState = std::move (own);
            stash->instrumentMode = self.getInstrumentMode ();
            stash->mappings = currentMappings ();
        }
    }

    std::unique_ptr<juce::XmlElement> theirs;
    bool ownUnloaded = false;
    try
    {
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
        if (hosted >= 0 && slot < 0)
            self.setParamMapping (i, hosted, theirsParam->getMappedName (), -1);
        else
            self.clearParamMapping (i);
    }

    const std::lock_guard<std::mutex> lock (mutex);
    synthSource = target;
    return true;
}

void InstanceLink::restoreOwnSynth ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    std::unique_ptr<juce::XmlElement> state;
    std::array<StashedMapping, 128> mappings;
    auto mode = InstrumentMode::hostedPlugin;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (stash == nullptr || stash->synthState == nullptr)
            return;
        state = std::move (stash->synthState);
        mappings = stash->mappings;
        mode = stash->instrumentMode;
        stash->mappings = {};
        synthSource = nullptr;
        if (noteTarget == nullptr)
            stash.reset ();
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

    for (int i = 0; i < 128; ++i)
    {
        const auto& m = mappings[(std::size_t) i];
        if (m.hostedParam == -1)
            self.clearParamMapping (i);
        else
            self.setParamMapping (i, m.hostedParam, m.name, m.fxSlot);
    }
}

std::vector<quirkstave::NoteData> InstanceLink::savedOwnNotes () const
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (noteTarget != nullptr && stash != nullptr)
        return stash->notes;
    return {};
}

void InstanceLink::instanceRemoved (QuirkstaveAudioProcessor* removed)
{
    if (synthLinked () == removed)
        restoreOwnSynth ();
    if (noteLinked () == removed)
        endNoteLink ();
    // Whatever the link operations left, no pointer to the removed instance may stay.
    const std::lock_guard<std::mutex> lock (mutex);
    if (synthSource == removed)
        synthSource = nullptr;
    if (noteTarget == removed)
        noteTarget = nullptr;
}

} // namespace quirkstave
