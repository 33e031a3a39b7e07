#pragma once

#include "sketch/SketchDocument.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <vector>

namespace quirkstave
{

/** What the processor keeps for the sketch document besides its engine values: the identity and
    revision, the remembered editor and instrument settings, the lists the document owns, the
    elements it carries for parts of the program that are not built yet, and the load flags.
    Every member says who may touch it; a host may save or restore on its own thread while the
    interface edits, so the editable parts sit behind locks the editors share. */
struct SketchDocumentState
{
    //======================================================================== identity (any thread, under identityLock)
    struct Revision
    {
        juce::String id, kind, createdAt; // kind empty: none pending
    };
    juce::CriticalSection identityLock;
    quirkstave::SketchIdentity identity; // sketchId empty until first needed
    Revision pending;

    //================================================================= hash cache (the writer's thread, under hashLock)
    struct HashCache
    {
        juce::String text;
        std::uint64_t version = 0;
        int patternId = 0;
    };
    juce::CriticalSection hashLock;
    HashCache hash;

    //================================================================= remembered values (any thread, under valuesLock)
    /** The settings the processor has no live member for (the SoundFont's sound settings, the
        video alignment, the tuning grid), as the last load left them. */
    juce::CriticalSection valuesLock;
    quirkstave::SketchSettingsRecord values;
    juce::String sketchPath, instanceName;
    std::vector<quirkstave::VideoMarker> videoMarkers;
    /** Carried for an owner the edition lacks (the hosted plug-in in the MIDI-effect edition): written
     * back exactly as the last load gave it. */
    quirkstave::SharedElement keptHostedPlugin;

    //================================================================= extension data (any thread, under extensionLock)
    juce::CriticalSection extensionLock;
    std::map<juce::String, juce::String> extensionData;

    //============================================================== kept Mobile elements (any thread, under mobileLock)
    juce::CriticalSection mobileLock;
    std::vector<quirkstave::SharedElement> keptMobile;

    //==================================== the arrangement while a host thread saves (message thread and saving threads)
    /** Held while a load replaces the arrangement and while a save reads it: hosts save on their
        own thread while a restore runs on the message thread. */
    juce::CriticalSection arrangementLock;
    /** Held by every access to the editor's view state and the saved designs and gradients, for
        the same reason: the editor writes them when it closes. */
    juce::CriticalSection viewStateLock;

    //========================================= trigger lists (message thread and the loading thread, under triggerLock)
    mutable juce::CriticalSection triggerLock;
    std::vector<quirkstave::TriggerCueRecord> cues;

    //============================================================================== load flags (any thread)
    std::atomic<bool> stateLoadedPending{false}; // the editor's tick exchanges it with false
    std::atomic<int> editedPatternId{0};         // the pattern open in the roll, 0 none
    /** Notes the last load that replaced the notes could not take (past the cap or damaged): such a
        sketch is no longer its file, so the load leaves it without a path and unsaved. The editor
        exchanges notesLeftOutUntold with false and tells the user. */
    std::atomic<int> notesLeftOut{0};
    std::atomic<bool> notesLeftOutUntold{false};

    //=========================================== a host's state cut on load (any thread, under keptHostStateLock)
    /** The bytes of the last host state whose notes could not all be loaded, and the notes' version
        its load left: the host's saves get them back as they came until the sketch is edited, so
        that a project saved again keeps the notes this instance could not take. Empty: none. */
    juce::CriticalSection keptHostStateLock;
    juce::MemoryBlock keptHostState;
    std::uint64_t keptHostStateVersion = 0;
};

} // namespace quirkstave
