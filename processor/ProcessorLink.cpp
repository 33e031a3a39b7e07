#include "model/ThreadContract.h"
#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave
{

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
    if (target->getNoteLinkedInstance () == this)
    {
        linkRefused = true;
        return;
    }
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
    if (target->getSynthLinkedInstance () == this)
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
    try
    {
        theirs = target->synthHost.getStateXml ();
        if (theirs == nullptr)
            return false;
        const auto mode = target->getInstrumentMode ();
        synthHost.unloadPlugin ();
        setInstrumentMode (mode);
        if (mode == InstrumentMode::hostedPlugin)
        {
            synthHost.loading = true;
            synthHost.restoreStateXml (*theirs);
        }
    }
    catch (...)
    {
        // The own synth stays set aside: restoreOwnSynth brings it back.
        DBG ("Link: the other instance's synth could not be taken over");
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
