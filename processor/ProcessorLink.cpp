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

QuirkstaveAudioProcessor* QuirkstaveAudioProcessor::getEditTarget () const
{
    return core->link->getEditTarget ();
}

QuirkstaveAudioProcessor* QuirkstaveAudioProcessor::getSynthSource () const
{
    return core->link->getSynthSource ();
}

// A link was refused because the other instance is linked to this one; taken once. Any thread.
bool QuirkstaveAudioProcessor::takeLinkRefused () noexcept
{
    return core->link->takeLinkRefused ();
}

// Link (see ProcessorLink.cpp), message thread: edit another instance's notes, or play its synth with its mappings;
// this instance's own notes, synth and mappings are set aside and come back when the link ends, also when the other
// instance goes away.
void QuirkstaveAudioProcessor::startLinkEdit (QuirkstaveAudioProcessor* target)
{
    core->link->startLinkEdit (target);
}

void QuirkstaveAudioProcessor::writeBackLinkEdit ()
{
    core->link->writeBackLinkEdit ();
}

void QuirkstaveAudioProcessor::stopLinkEdit ()
{
    core->link->stopLinkEdit ();
}

// A state load replaces the notes: the link ends without giving the own notes back. The loading thread.
void QuirkstaveAudioProcessor::endLinkEdit ()
{
    core->link->endLinkEdit ();
}

// False when refused or abandoned (the other's synth could not be taken over).
bool QuirkstaveAudioProcessor::useSynthOf (QuirkstaveAudioProcessor* target)
{
    return core->link->useSynthOf (target);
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
