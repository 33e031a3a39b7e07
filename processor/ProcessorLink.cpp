#include "model/ThreadContract.h"
#include "processor/InstanceLink.h"
#include "processor/InstanceRegistry.h"
#include "processor/ProcessorCore.h"
#include "processor/QuirkstaveAudioProcessor.h"

#include <set>

namespace quirkstave
{

// The link's work is InstanceLink's; these are the processor's entry points to it.
// This instance's notes as other instances list them and the state writer saves them. Any thread.
std::vector<NoteData> QuirkstaveAudioProcessor::getOwnNotes () const
{
    return core->link->getOwnNotes ();
}

QuirkstaveAudioProcessor* QuirkstaveAudioProcessor::getNoteLinkedInstance () const
{
    return core->link->getNoteLinkedInstance ();
}

QuirkstaveAudioProcessor* QuirkstaveAudioProcessor::getSynthLinkedInstance () const
{
    return core->link->getSynthLinkedInstance ();
}

// A link was refused because the other instance is linked to this one; taken once. Any thread.
bool QuirkstaveAudioProcessor::takeLinkRefused () noexcept
{
    return core->link->takeLinkRefused ();
}

// Link (see ProcessorLink.cpp), message thread: edit another instance's notes, or play its synth with its mappings;
// this instance's own notes, synth and mappings are set aside and come back when the link ends, also when the other
// instance goes away.
void QuirkstaveAudioProcessor::startNoteLink (QuirkstaveAudioProcessor* target)
{
    core->link->startNoteLink (target);
}

void QuirkstaveAudioProcessor::pushLinkedEdits ()
{
    core->link->pushLinkedEdits ();
}

void QuirkstaveAudioProcessor::endNoteLink ()
{
    core->link->endNoteLink ();
}

// A state load replaces the notes: the link ends without giving the own notes back. The loading thread.
void QuirkstaveAudioProcessor::dropLinkForStateLoad ()
{
    core->link->dropLinkForStateLoad ();
}

// False when refused or abandoned (the other's synth could not be taken over).
bool QuirkstaveAudioProcessor::borrowSynth (QuirkstaveAudioProcessor* target)
{
    return core->link->borrowSynth (target);
}

void QuirkstaveAudioProcessor::restoreOwnSynth ()
{
    core->link->restoreOwnSynth ();
}

void QuirkstaveAudioProcessor::onInstanceRemoved (QuirkstaveAudioProcessor* removed)
{
    core->onInstanceRemoved (removed);
}

void ProcessorCore::onInstanceRemoved (QuirkstaveAudioProcessor* removed)
{
    link->onInstanceRemoved (removed);
}

} // namespace quirkstave
