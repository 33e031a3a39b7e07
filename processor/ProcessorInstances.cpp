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
    // The loading thread and the editors change the lists and publish under this lock: never a
    // torn copy, and never two publications at once.
    const juce::ScopedLock sl (sketchDoc.triggerLock);
    if (sketchDoc.cues.size () > (size_t) PublishedTriggerCues::maxCues)
        sketchDoc.cues.erase (sketchDoc.cues.begin () + PublishedTriggerCues::maxCues, sketchDoc.cues.end ());
    auto& s = *triggerSnapshots;
    auto cues = std::make_shared<PublishedTriggerCues> ();
    auto routes = std::make_shared<PublishedTriggerModRoutes> ();
    for (const auto& cue : sketchDoc.cues)
    {
        if (cues->count >= PublishedTriggerCues::maxCues)
            break;
        auto& e = cues->entries[(size_t) cues->count++];
        e.note = cue.note;
        e.beat = cue.beat;
        e.endBeat = cue.endBeat;
        e.allOctaves = cue.allOctaves;
        e.anyKey = cue.anyKey;
        e.enabled = cue.enabled;
        e.colorIndex = cue.colorIndex;
        e.loopDur = cue.loopDur;
        e.loopBack = cue.loopBack;
        e.sync = cue.sync;
    }
    routes->routes = triggerModRoutes;
    cues->version = ++s.cueCounter;
    s.cues.publish (std::move (cues));
    routes->version = ++s.routeCounter;
    s.routes.publish (std::move (routes));
}

} // namespace quirkstave
