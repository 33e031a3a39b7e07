#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>
#include <vector>

namespace quirkstave
{

/** The other instances of this process as the roll links to them: whose notes it shows or edits,
    whose synth it plays, and how this one is named. All of it is the message thread's unless a
    function says otherwise. */
class RollLinkHost
{
public:
    virtual ~RollLinkHost () = default;

    /** Whether this instance's notes are linked to another instance's. Message thread. */
    virtual bool isNoteLinked () const = 0;
    /** The linked instance's colour, 0 when not linked. Message thread. */
    virtual juce::uint32 linkedInstanceColour () const = 0;
    /** Pushes this roll's edits to the linked instance when they have not reached it. Message thread. */
    virtual void followNoteLink () = 0;
    /** How many other instances run in this process. Message thread. */
    virtual int countOthers () const = 0;

    /** An instance of this process as the roll knows it: by identity only. */
    using InstanceId = const void*;
    struct InstanceInfo
    {
        InstanceId instance = nullptr;
        juce::String name;
        juce::uint32 colour = 0;
        int noteCount = 0;
        bool self = false;
        /** Moves whenever the instance's notes change; -1 when the host cannot tell. */
        std::int64_t version = -1;
    };
    struct LinkedNote
    {
        NoteData note;
        juce::uint32 colour = 0;
        juce::String name;
        InstanceId instance = nullptr; // none for this instance's own set-aside notes
    };
    enum class LinkResult
    {
        done,
        refused, // the other instance already uses this one the same way
        failed,  // the other's synth could not be loaded here; the own synth is back
        gone     // the other instance is no longer there
    };
    /** Every instance of the process in a stable order, this one flagged. Message thread. */
    virtual std::vector<InstanceInfo> listInstances () { return {}; }
    /** The notes of every other instance not excluded. Message thread. */
    virtual std::vector<LinkedNote> collectLinkedNotes (const std::set<InstanceId>& /*excluded*/) { return {}; }
    /** Records that this instance has now seen every other one (the unseen start hidden) and
        returns the instances whose notes it hides. Message thread. */
    virtual std::set<InstanceId> syncLinkHidden () { return {}; }
    virtual void publishLinkHidden (const std::set<InstanceId>&) {} // message thread
    virtual InstanceId linkSelf () const { return nullptr; }        // any thread
    /** The instance whose notes this one edits, and whose synth it plays. Message thread. */
    virtual InstanceId linkEditTarget () const { return nullptr; }
    virtual InstanceId linkSynthSource () const { return nullptr; }
    virtual bool isLinkInstanceAlive (InstanceId) const { return false; } // message thread
    virtual juce::String nameOf (InstanceId) const { return {}; }
    /** Edits the other instance's notes here (its earlier target gets this roll's edits first). */
    virtual LinkResult startLinkEdit (InstanceId) { return LinkResult::gone; }
    /** Writes the edits back and brings this instance's own notes back. Message thread. */
    virtual void stopLinkEdit () {}
    virtual LinkResult useSynthOf (InstanceId) { return LinkResult::gone; }
    virtual void restoreOwnSynth () {} // message thread
    /** This instance's own notes, set aside while it edits another one. Message thread. */
    virtual std::vector<NoteData> linkSavedOwnNotes () const { return {}; }
    /** The display name other instances list (blank gives "Quirkstave"); saved with the sketch. */
    virtual void renameLinkInstance (const juce::String&) {}
};

} // namespace quirkstave
