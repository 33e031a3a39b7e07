#pragma once

namespace quirkstave
{
/** A processor that can refuse a host's state and say so, for the plug-in wrappers to tell the
    host: juce::AudioProcessor::setStateInformation returns nothing. */
struct HostStateRestore
{
    virtual ~HostStateRestore () = default;

    /** Restores a host's state as setStateInformation does, and says whether it was taken, so
        that a host is told of a state refused. Any thread but the audio thread; restores that a
        host starts on two threads at once run one after the other. */
    virtual bool restoreHostState (const void* data, int sizeInBytes) = 0;
};
} // namespace quirkstave
