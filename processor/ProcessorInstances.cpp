#include "hosting/PluginScanner.h"
#include "model/ThreadContract.h"
#include "processor/ProcessorCore.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchLists.h"
#include "processor/TriggerPart.h"
#include "settings/AppSettings.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"

namespace quirkstave
{

//============================================================================== plug-in scanner
PluginScanner& QuirkstaveAudioProcessor::getPluginScanner ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (core->pluginScanner == nullptr)
    {
        core->pluginScanner = std::make_unique<PluginScanner> ();
        // The user's column choices and the downloaded guides, as the last session left them.
        core->pluginScanner->loadRemoteGuides (checkedChild (currentAppDataFolder (), "synth_guides_remote.json"));
        const std::lock_guard<std::mutex> lock (core->pluginScanner->getMutex ());
        for (const auto& [name, column] : AppSettings::instance ().synthTierOverrides)
            core->pluginScanner->tierOverrides[name.trim ().toLowerCase ()] = column;
    }
    return *core->pluginScanner;
}

//============================================================================== trigger snapshots
// Any thread but the audio thread, under sketchDoc.triggerLock (the message thread and state loads publish).
void QuirkstaveAudioProcessor::publishTriggerCues ()
{
    // The loading thread and the editors change the lists and publish under this lock: never a
    // torn copy, and never two publications at once.
    const juce::ScopedLock sl (sketchDoc.triggerLock);
    if (sketchDoc.cues.size () > (size_t) PublishedTriggerCues::maxCues)
        sketchDoc.cues.erase (sketchDoc.cues.begin () + PublishedTriggerCues::maxCues, sketchDoc.cues.end ());
    auto& s = *core->triggerPart->snapshots;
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
    routes->routes = core->sketchLists->triggerModRoutes;
    cues->version = ++s.cueCounter;
    s.cues.publish (std::move (cues));
    routes->version = ++s.routeCounter;
    s.routes.publish (std::move (routes));
}

} // namespace quirkstave
