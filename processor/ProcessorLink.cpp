#include "model/ThreadContract.h"
#include "processor/InstanceLink.h"
#include "processor/InstanceRegistry.h"
#include "processor/QuirkstaveAudioProcessor.h"

#include <set>

namespace quirkstave
{

// The link's work is InstanceLink's; these are the processor's entry points to it.
std::vector<NoteData> QuirkstaveAudioProcessor::getOwnNotes () const
{
    return link->ownNotes ();
}

QuirkstaveAudioProcessor* QuirkstaveAudioProcessor::getNoteLinkedInstance () const
{
    return link->noteLinked ();
}

QuirkstaveAudioProcessor* QuirkstaveAudioProcessor::getSynthLinkedInstance () const
{
    return link->synthLinked ();
}

bool QuirkstaveAudioProcessor::takeLinkRefused () noexcept
{
    return link->takeRefused ();
}

std::uint64_t QuirkstaveAudioProcessor::getLastPushedVersion () const
{
    return link->lastPushedVersion ();
}

void QuirkstaveAudioProcessor::startNoteLink (QuirkstaveAudioProcessor* target)
{
    link->startNoteLink (target);
}

void QuirkstaveAudioProcessor::pushLinkedEdits ()
{
    link->pushLinkedEdits ();
}

void QuirkstaveAudioProcessor::endNoteLink ()
{
    link->endNoteLink ();
}

void QuirkstaveAudioProcessor::dropLinkForStateLoad ()
{
    link->dropForStateLoad ();
}

bool QuirkstaveAudioProcessor::borrowSynth (QuirkstaveAudioProcessor* target)
{
    return link->borrowSynth (target);
}

void QuirkstaveAudioProcessor::restoreOwnSynth ()
{
    link->restoreOwnSynth ();
}

void QuirkstaveAudioProcessor::onInstanceRemoved (QuirkstaveAudioProcessor* removed)
{
    link->instanceRemoved (removed);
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
    return link->savedOwnNotes ();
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

} // namespace quirkstave
