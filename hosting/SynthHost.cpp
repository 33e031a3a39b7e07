#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"

#include <thread>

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
    // Announced before the node is read, so an unload that cleared it first sees this block.
    blocksInside.fetch_add (1);
    auto* current = node.load ();
    juce::ignoreUnused (current); // Stand-in: rendering through the graph waits for plug-in hosting
    audio.clear ();
    blocksInside.fetch_sub (1);
}

bool SynthHost::waitForAudioIdle (int milliseconds)
{
    for (int waited = 0; blocksInside.load () > 0; ++waited)
    {
        if (waited >= milliseconds)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

juce::AudioProcessorGraph::Node::Ptr SynthHost::getNode () const
{
    const juce::ScopedLock sl (lock);
    return ownedNode;
}

bool SynthHost::adoptInstance (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (instance == nullptr || isPluginLoaded ())
        return false;
    auto* raw = instance.get ();
    const juce::ScopedLock sl (lock);
    ownedNode = graph.addNode (std::move (instance));
    if (ownedNode == nullptr)
        return false;
    pushTarget = raw;
    node = ownedNode.get ();
    return true;
}

bool SynthHost::setHostedParameter (int index, float value) noexcept
{
    ++pushesInside;
    bool done = false;
    if (auto* instance = pushTarget.load ())
    {
        const auto& params = instance->getParameters ();
        if (juce::isPositiveAndBelow (index, params.size ()))
        {
            params[index]->setValue (value);
            done = true;
        }
    }
    --pushesInside;
    return done;
}

int SynthHost::getHostedParameterCount () const noexcept
{
    auto* instance = pushTarget.load ();
    return instance != nullptr ? instance->getParameters ().size () : 0;
}

void SynthHost::releaseInstance ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    node = nullptr;
    pushTarget = nullptr;
    // A push that saw the instance before it was cleared finishes first; pushes only set a value.
    while (pushesInside.load () > 0)
        std::this_thread::yield ();
    const bool audioLeft = waitForAudioIdle (500);
    const juce::ScopedLock sl (lock); // a host thread may be reading its state
    if (ownedNode != nullptr)
    {
        if (! audioLeft)
            keptAlive.push_back (ownedNode); // deleting it under a running block would crash
        graph.removeNode (ownedNode->nodeID);
    }
    ownedNode = nullptr;
    latencySamples = 0;
}

void SynthHost::unloadPlugin ()
{
    pendingLoadName.clear ();
    loading = false;
    if (const auto current = getNode (); current != nullptr)
        current->getProcessor ()->releaseResources ();
    releaseInstance ();
}

std::unique_ptr<juce::XmlElement> SynthHost::getStateXml () const
{
    const juce::ScopedLock sl (lock);
    auto element = std::make_unique<juce::XmlElement> ("HostedPlugin");
    if (auto* instance =
            ownedNode != nullptr ? dynamic_cast<juce::AudioPluginInstance*> (ownedNode->getProcessor ()) : nullptr)
    {
        element->addChildElement (instance->getPluginDescription ().createXml ().release ());
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        element->createNewChildElement ("PluginState")->addTextElement (state.toBase64Encoding ());
    }
    return element;
}

void SynthHost::restoreStateXml (const juce::XmlElement& element)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    unloadPlugin ();
    juce::PluginDescription description;
    const auto* described = element.getChildByName ("PLUGIN");
    if (described == nullptr || ! description.loadFromXml (*described) || makeInstance == nullptr)
        return; // a sketch may name a plug-in; without hosting it stays unloaded
    loading = true;
    struct LoadingEnds
    {
        std::atomic<bool>& flag;
        ~LoadingEnds () { flag = false; }
    } ends{loading};
    auto instance = makeInstance (description);
    if (instance != nullptr)
    {
        juce::MemoryBlock state;
        if (const auto* s = element.getChildByName ("PluginState");
            s != nullptr && state.fromBase64Encoding (s->getAllSubText ()))
            instance->setStateInformation (state.getData (), (int) state.getSize ());
        adoptInstance (std::move (instance));
    }
}

void SynthHost::setWindowCallbacks (std::function<void ()> closeEditorWindows,
                                    std::function<void (const juce::String&)> crashed)
{
    const std::lock_guard<std::mutex> guard (windowCallbackLock);
    onCloseEditorWindows = std::move (closeEditorWindows);
    onPluginCrashed = std::move (crashed);
}

void SynthHost::notifyCloseEditorWindows ()
{
    std::function<void ()> call;
    {
        const std::lock_guard<std::mutex> guard (windowCallbackLock);
        call = onCloseEditorWindows;
    }
    if (call)
        call ();
}

void SynthHost::notifyPluginCrashed (const juce::String& name)
{
    std::function<void (const juce::String&)> call;
    {
        const std::lock_guard<std::mutex> guard (windowCallbackLock);
        call = onPluginCrashed;
    }
    if (call)
        call (name);
}

} // namespace quirkstave
