#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <mutex>

namespace quirkstave
{

/** The revision chain of a sketch: the current revision and the one being saved. A save begins a
    revision, writes the document with forWriting(), and commits with whether the write
    succeeded, so a failed save leaves the chain as it was.

    Any thread: hosts may save on a thread of their own while the editor reads the values. */
class RevisionIdentity
{
public:
    struct Values
    {
        juce::String revisionId;
        juce::String parentRevisionId;
        juce::String revisionKind; // "save", "saveas" or "autosave"
        juce::String createdAt;    // ISO 8601 local time with milliseconds and UTC offset

        bool operator== (const Values& o) const
        {
            return revisionId == o.revisionId && parentRevisionId == o.parentRevisionId
                   && revisionKind == o.revisionKind && createdAt == o.createdAt;
        }
    };

    static bool isKnownKind (const juce::String& kind);

    /** Makes the pending revision: a fresh id and the current time. Refuses (false, nothing
        pending) a kind other than "save", "saveas" and "autosave". Any thread. */
    bool begin (const juce::String& kind);

    /** Makes the pending revision current when saved is true and one is pending, remembering the
        note version as saved; drops the pending revision in every case. Returns whether the
        chain moved on. Any thread. */
    bool commit (bool saved, std::uint64_t noteVersion);

    /** What the document being written carries: the pending revision over the current one while a
        save runs, else the current values. Any thread. */
    Values forWriting () const;
    Values current () const;
    bool isPending () const;
    std::uint64_t getSavedNoteVersion () const;

    /** The values of a loaded document; a save in progress is forgotten. Any thread. */
    void restore (const Values& loaded);

private:
    mutable std::mutex lock;
    Values values;
    juce::String pendingKind, pendingRevisionId, pendingCreatedAt;
    std::uint64_t savedNoteVersion = 0;
};

/** The folder of the temporary files a sketch is rendered into for scanning. Any thread. */
juce::File scanRenderFolder ();

/** A new render file name in that folder ("scan-render-" date "-" time "-" 8 random hex digits
    ".wav"), creating the folder when it is missing. Any thread. */
juce::File makeScanRenderFile ();

} // namespace quirkstave
