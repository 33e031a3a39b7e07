#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave
{

//============================================================================== other instances
std::vector<quirkstave::NoteData> QuirkstaveAudioProcessor::getOwnNotes () const
{
    // Lock order: registry, link, sequence. While a note link lasts the own notes are set aside
    // and the main sequence holds the borrowed ones; setting aside comes with the link operations.
    const std::lock_guard<std::mutex> lock (linkMutex);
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

void QuirkstaveAudioProcessor::setLinksForTest (QuirkstaveAudioProcessor* notes, QuirkstaveAudioProcessor* synth)
{
    const std::lock_guard<std::mutex> lock (linkMutex);
    noteLinkedInstance = notes;
    synthLinkedInstance = synth;
}

void QuirkstaveAudioProcessor::onInstanceRemoved (QuirkstaveAudioProcessor* removed)
{
    // Ending a link also gives back this instance's own synth and notes; until the link
    // operations exist nothing is set aside, so a vanished instance only stops being linked.
    const std::lock_guard<std::mutex> lock (linkMutex);
    if (synthLinkedInstance == removed)
        synthLinkedInstance = nullptr;
    if (noteLinkedInstance == removed)
        noteLinkedInstance = nullptr;
}

//============================================================================== plug-in scanner
PluginScanner& QuirkstaveAudioProcessor::getPluginScanner ()
{
    if (pluginScanner == nullptr)
        pluginScanner = std::make_unique<PluginScanner> ();
    return *pluginScanner;
}

//============================================================================== trigger snapshots
void QuirkstaveAudioProcessor::publishTriggerCues ()
{
    // The cue list is not held yet, so every cue snapshot is an empty one.
    auto& s = *triggerSnapshots;

    auto cues = std::make_shared<PublishedTriggerCues> ();
    cues->version = ++s.cueCounter;
    s.cues.publish (std::move (cues));

    auto routes = std::make_shared<PublishedTriggerModRoutes> ();
    routes->version = ++s.routeCounter;
    routes->routes = triggerModRoutes;
    s.routes.publish (std::move (routes));
}

} // namespace quirkstave
