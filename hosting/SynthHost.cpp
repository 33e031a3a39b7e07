#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"

namespace quirkstave
{

SynthHost::SynthHost ()
{
    formatManager.addFormat (new juce::VST3PluginFormat ());
}

SynthHost::~SynthHost () = default;

void SynthHost::setOutputPointers (const std::atomic<int>* outputMode, const void* multiChannelRecord) noexcept
{
    midiOutputMode = outputMode;
    multiChannelOut = multiChannelRecord;
}

void SynthHost::prepareToPlay (double sampleRate, int blockSize)
{
    waitForAudioIdle (500);
    const juce::ScopedLock sl (lock);
    rate = sampleRate;
    block = blockSize;
    prepared = true;
}

void SynthHost::releaseResources ()
{
    prepared = false;
}

void SynthHost::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer&)
{
    audio.clear ();
}

void SynthHost::waitForAudioIdle (int)
{
    // Nothing is ever hosted yet, so the audio thread never holds an instance.
}

void SynthHost::releaseInstance ()
{
    node = nullptr;
    latencySamples = 0;
}

void SynthHost::unloadPlugin ()
{
    pendingLoadName.clear ();
    loading = false;
    releaseInstance ();
}

std::unique_ptr<juce::XmlElement> SynthHost::getStateXml () const
{
    const juce::ScopedLock sl (lock);
    return std::make_unique<juce::XmlElement> ("HostedPlugin");
}

void SynthHost::restoreStateXml (const juce::XmlElement&)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A sketch may name a plug-in; without hosting it stays unloaded.
}

} // namespace quirkstave
