#include "model/ThreadContract.h"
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

// Lock order: registry, link, sequence. The link mutex is never held across a call into
// another instance, so two instances linking at once cannot deadlock on each other's link mutex.

std::vector<NoteData> QuirkstaveAudioProcessor::getOwnNotes () const
{
    const std::lock_guard<std::mutex> lock (linkMutex);
    if (noteLinkedInstance != nullptr && linkStash != nullptr)
        return linkStash->notes;
    return mainSequence.getNotesWithoutPreview ();
}

QuirkstaveAudioProcessor* QuirkstaveAudioProcessor::getNoteLinkedInstance () const
{
    const std::lock_guard<std::mutex> lock (linkMutex);
    return noteLinkedInstance;
}

QuirkstaveAudioProcessor* QuirkstaveAudioProcessor::getSynthLinkedInstance () const
{
    const std::lock_guard<std::mutex> lock (linkMutex);
    return synthLinkedInstance;
}

bool QuirkstaveAudioProcessor::takeLinkRefused () noexcept
{
    return linkRefused.exchange (false);
}

std::uint64_t QuirkstaveAudioProcessor::getLastPushedVersion () const
{
    const std::lock_guard<std::mutex> lock (linkMutex);
    return lastPushedVersion;
}

//============================================================================== notes
void QuirkstaveAudioProcessor::startNoteLink (QuirkstaveAudioProcessor* target)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (target == nullptr || target == this || ! instanceRegistry ().contains (target))
        return;
    // Editing an instance that edits this one (also through others) would feed edits round in a loop.
    if (chainReaches (target->getNoteLinkedInstance (), this,
                      [] (QuirkstaveAudioProcessor* p) { return p->getNoteLinkedInstance (); }))
    {
        linkRefused = true;
        return;
    }
    // The instance edited so far keeps every edit made here.
    if (auto* previous = getNoteLinkedInstance (); previous != nullptr && previous != target)
        pushLinkedEdits ();
    const auto borrowed = target->mainSequence.getNotesCopy ();

    const std::lock_guard<std::mutex> lock (linkMutex);
    if (linkStash == nullptr)
        linkStash = std::make_unique<LinkStash> ();
    if (linkStash->notes.empty () && noteLinkedInstance == nullptr)
        linkStash->notes = mainSequence.getNotesWithoutPreview ();
    mainSequence.stopPlayingState ();
    mainSequence.pushUndoSnapshot ();
    mainSequence.replaceNotesWithNewIds (borrowed);
    lastPushedVersion = mainSequence.getVersion ();
    noteLinkedInstance = target;
}

void QuirkstaveAudioProcessor::pushLinkedEdits ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    QuirkstaveAudioProcessor* target = nullptr;
    {
        const std::lock_guard<std::mutex> lock (linkMutex);
        target = noteLinkedInstance;
    }
    if (target == nullptr || ! instanceRegistry ().contains (target))
        return;
    const auto edited = mainSequence.getNotesWithoutPreview ();
    const auto version = mainSequence.getVersion ();
    target->mainSequence.pushUndoSnapshot ();
    target->mainSequence.replaceNotesWithNewIds (edited);
    const std::lock_guard<std::mutex> lock (linkMutex);
    lastPushedVersion = version;
}

void QuirkstaveAudioProcessor::endNoteLink ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    {
        const std::lock_guard<std::mutex> lock (linkMutex);
        if (linkStash == nullptr)
            return;
    }
    pushLinkedEdits ();

    const std::lock_guard<std::mutex> lock (linkMutex);
    if (linkStash == nullptr)
        return;
    if (noteLinkedInstance != nullptr)
    {
        mainSequence.pushUndoSnapshot ();
        mainSequence.replaceNotesWithNewIds (linkStash->notes);
    }
    linkStash->notes.clear ();
    noteLinkedInstance = nullptr;
    lastPushedVersion = 0;
    if (synthLinkedInstance == nullptr)
        linkStash.reset ();
}

void QuirkstaveAudioProcessor::dropLinkForStateLoad ()
{
    bool pushFirst = false;
    {
        const std::lock_guard<std::mutex> lock (linkMutex);
        if (noteLinkedInstance == nullptr)
            return;
        pushFirst = mainSequence.getVersion () != lastPushedVersion;
    }
    if (pushFirst)
        pushLinkedEdits ();

    const std::lock_guard<std::mutex> lock (linkMutex);
    if (linkStash != nullptr)
        linkStash->notes.clear ();
    noteLinkedInstance = nullptr;
    lastPushedVersion = 0;
    if (synthLinkedInstance == nullptr)
        linkStash.reset ();
}

//============================================================================== synth
std::array<QuirkstaveAudioProcessor::StashedMapping, 128> QuirkstaveAudioProcessor::currentMappings () const
{
    std::array<StashedMapping, 128> out;
    for (int i = 0; i < 128; ++i)
        if (auto* mp = mappable[(std::size_t) i])
        {
            const auto [hosted, slot] = mp->getTarget ();
            out[(std::size_t) i] = {hosted, slot, mp->getMappedName ()};
        }
    return out;
}

bool QuirkstaveAudioProcessor::borrowSynth (QuirkstaveAudioProcessor* target)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (target == nullptr || target == this || ! instanceRegistry ().contains (target))
        return false;
    if (chainReaches (target->getSynthLinkedInstance (), this,
                      [] (QuirkstaveAudioProcessor* p) { return p->getSynthLinkedInstance (); }))
    {
        linkRefused = true;
        return false;
    }

    {
        const std::lock_guard<std::mutex> lock (linkMutex);
        if (linkStash == nullptr)
            linkStash = std::make_unique<LinkStash> ();
        if (linkStash->synthState == nullptr)
        {
            // Every field of every mapping, FX slots and mixes included: they all come back.
            std::unique_ptr<juce::XmlElement> own;
            try
            {
                own = synthHost.getStateXml ();
            }
            catch (...)
            {
                own = nullptr;
            }
            if (own == nullptr)
            {
                DBG ("Link: this instance's own synth could not be set aside; nothing borrowed");
                if (noteLinkedInstance == nullptr)
                    linkStash.reset ();
                return false;
            }
            linkStash->synthState = std::move (own);
            linkStash->instrumentMode = instrumentMode.load ();
            linkStash->mappings = currentMappings ();
        }
    }

    std::unique_ptr<juce::XmlElement> theirs;
    bool ownUnloaded = false;
    try
    {
        theirs = target->synthHost.getStateXml ();
        if (theirs == nullptr)
            return false;
        const auto mode = target->getInstrumentMode ();
        synthHost.unloadPlugin ();
        ownUnloaded = true;
        setInstrumentMode (mode);
        if (mode == InstrumentMode::hostedPlugin)
        {
            synthHost.loading = true;
            synthHost.restoreStateXml (*theirs);
            if (synthHost.getLastRestoreProblem ().isNotEmpty ())
                throw std::runtime_error (synthHost.getLastRestoreProblem ().toStdString ());
        }
    }
    catch (...)
    {
        DBG ("Link: the other instance's synth could not be taken over");
        // Nothing may be left silent: once the own synth went, it comes back at once.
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
            setParamMapping (i, hosted, theirsParam->getMappedName (), -1);
        else
            clearParamMapping (i);
    }

    const std::lock_guard<std::mutex> lock (linkMutex);
    synthLinkedInstance = target;
    return true;
}

void QuirkstaveAudioProcessor::restoreOwnSynth ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    std::unique_ptr<juce::XmlElement> state;
    std::array<StashedMapping, 128> mappings;
    auto mode = InstrumentMode::hostedPlugin;
    {
        const std::lock_guard<std::mutex> lock (linkMutex);
        if (linkStash == nullptr || linkStash->synthState == nullptr)
            return;
        state = std::move (linkStash->synthState);
        mappings = linkStash->mappings;
        mode = linkStash->instrumentMode;
        linkStash->mappings = {};
        synthLinkedInstance = nullptr;
        if (noteLinkedInstance == nullptr)
            linkStash.reset ();
    }

    setInstrumentMode (mode);
    try
    {
        synthHost.unloadPlugin ();
        if (mode == InstrumentMode::hostedPlugin)
        {
            synthHost.loading = true;
            synthHost.restoreStateXml (*state);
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
            clearParamMapping (i);
        else
            setParamMapping (i, m.hostedParam, m.name, m.fxSlot);
    }
}

//============================================================================== the roll's view
std::vector<RollHost::LinkRow> QuirkstaveAudioProcessor::linkInstances ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    std::vector<LinkRow> rows;
    for (const auto& r : instanceRegistry ().listInstances (this))
        rows.push_back ({r.instance, r.name, r.colour, r.noteCount, r.self, r.version});
    return rows;
}

std::vector<RollHost::LinkedNote> QuirkstaveAudioProcessor::linkedNotes (const std::set<InstanceId>& excluded)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    std::set<const QuirkstaveAudioProcessor*> skip;
    for (auto* id : excluded)
        skip.insert (static_cast<const QuirkstaveAudioProcessor*> (id));
    auto collected = instanceRegistry ().collectLinkedNotes (this, skip);
    std::vector<RollHost::LinkedNote> out;
    out.reserve (collected.size ());
    for (auto& n : collected)
        out.push_back ({std::move (n.note), n.colour, n.name, n.instance});
    return out;
}

std::set<RollHost::InstanceId> QuirkstaveAudioProcessor::syncLinkHidden ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    std::set<InstanceId> hidden;
    for (auto* p : instanceRegistry ().syncViewRecord (this))
        hidden.insert (p);
    return hidden;
}

void QuirkstaveAudioProcessor::publishLinkHidden (const std::set<InstanceId>& hidden)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    instanceRegistry ().editViewRecord (this,
                                        [&hidden] (InstanceRegistry::ViewRecord& record)
                                        {
                                            record.flag = true;
                                            record.first.clear ();
                                            for (auto* id : hidden)
                                                record.first.insert (const_cast<QuirkstaveAudioProcessor*> (
                                                    static_cast<const QuirkstaveAudioProcessor*> (id)));
                                        });
}

bool QuirkstaveAudioProcessor::isLinkInstanceAlive (InstanceId id) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return instanceRegistry ().contains (static_cast<const QuirkstaveAudioProcessor*> (id));
}

juce::String QuirkstaveAudioProcessor::linkInstanceName (InstanceId id) const
{
    return instanceRegistry ().getInstanceName (static_cast<const QuirkstaveAudioProcessor*> (id));
}

namespace
{
/** The registered processor an identity names, null when it is gone. Message thread. */
QuirkstaveAudioProcessor* registered (RollHost::InstanceId id)
{
    auto* p = const_cast<QuirkstaveAudioProcessor*> (static_cast<const QuirkstaveAudioProcessor*> (id));
    return p != nullptr && instanceRegistry ().contains (p) ? p : nullptr;
}
} // namespace

RollHost::LinkResult QuirkstaveAudioProcessor::startLinkEdit (InstanceId id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* target = registered (id);
    if (target == nullptr || target == this)
        return LinkResult::gone;
    startNoteLink (target);
    if (takeLinkRefused ())
        return LinkResult::refused;
    return getNoteLinkedInstance () == target ? LinkResult::done : LinkResult::gone;
}

RollHost::LinkResult QuirkstaveAudioProcessor::useSynthOf (InstanceId id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* source = registered (id);
    if (source == nullptr || source == this)
        return LinkResult::gone;
    if (borrowSynth (source))
        return LinkResult::done;
    return takeLinkRefused () ? LinkResult::refused : LinkResult::failed;
}

std::vector<quirkstave::NoteData> QuirkstaveAudioProcessor::linkSavedOwnNotes () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const std::lock_guard<std::mutex> lock (linkMutex);
    if (noteLinkedInstance != nullptr && linkStash != nullptr)
        return linkStash->notes;
    return {};
}

void QuirkstaveAudioProcessor::renameLinkInstance (const juce::String& name)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto trimmed = name.trim ();
    const auto stored = trimmed.isEmpty () ? juce::String ("Quirkstave") : trimmed;
    {
        const juce::ScopedLock sl (sketchDoc.valuesLock);
        sketchDoc.instanceName = stored;
    }
    instanceRegistry ().setInstanceName (this, stored);
}

void QuirkstaveAudioProcessor::onInstanceRemoved (QuirkstaveAudioProcessor* removed)
{
    if (getSynthLinkedInstance () == removed)
        restoreOwnSynth ();
    if (getNoteLinkedInstance () == removed)
        endNoteLink ();
    // Whatever the link operations left, no pointer to the removed instance may stay.
    const std::lock_guard<std::mutex> lock (linkMutex);
    if (synthLinkedInstance == removed)
        synthLinkedInstance = nullptr;
    if (noteLinkedInstance == removed)
        noteLinkedInstance = nullptr;
}

} // namespace quirkstave
