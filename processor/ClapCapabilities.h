#pragma once

#include "processor/HostStateRestore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <clap/events.h>

namespace quirkstave
{

namespace clap_juce_extensions
{
/** What a CLAP wrapper asks of an audio processor beyond juce::AudioProcessor. The defaults keep a
    plug-in in the MIDI dialect with no outbound events, so a processor overrides only what it uses. */
struct clap_juce_audio_processor_capabilities : public HostStateRestore
{
    virtual ~clap_juce_audio_processor_capabilities () = default;

    // main thread, before the first block: the name a CLAP host gives itself ("Bitwig Studio")
    virtual void setClapHostName (const char* /*name*/) {}

    // main thread
    virtual bool supportsNoteDialectClap (bool /*isInput*/) const noexcept { return false; }
    virtual bool prefersNoteDialectClap (bool /*isInput*/) const noexcept { return false; }

    // audio thread, after each block
    virtual bool supportsOutboundEvents () const noexcept { return false; }
    virtual void addOutboundEventsToQueue (const clap_output_events_t* /*out*/, const juce::MidiBuffer& /*midi*/,
                                           int /*sampleOffset*/)
    {
    }
};
} // namespace clap_juce_extensions

} // namespace quirkstave
