#pragma once

#include "processor/SketchRecords.h"
#include "processor/TriggerModRoute.h"
#include "sketch/SketchDocument.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <vector>

namespace quirkstave
{

/** The lists of the sketch the editor shows and the sketch keeps, beside the processor's own
    document state. The processor holds one (getParts ().getSketchLists ()); each member names its lock. */
struct SketchLists
{
    VoiceRouteTexts voiceRouteTexts;            // the sketch reader writes, the sketch writer reads
    std::atomic<bool> voiceRoutesLoaded{false}; // any thread
    /** The designs and gradients sit under sketchDoc.viewStateLock with the editor's view state,
        the per-note-number settings under customNoteLock. */
    std::map<int, CustomNoteSetting> customNoteSettings; // any thread, under customNoteLock
    juce::CriticalSection customNoteLock;
    std::vector<SavedDesign> savedDesigns;             // any thread, under sketchDoc.viewStateLock
    std::vector<SavedExprGradient> savedExprGradients; // any thread, under sketchDoc.viewStateLock
    std::vector<TriggerModRoute> triggerModRoutes;     // under sketchDoc.triggerLock
};

} // namespace quirkstave
