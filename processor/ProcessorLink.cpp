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

} // namespace quirkstave
