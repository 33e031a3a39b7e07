#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace quirkstave
{

/** Decides when the host hears that the saved state changed: edits of the notes and of the saved
    settings are seen by looking at their version and fingerprint, the rest is asked for, and a
    restore's own changes (and the host's own parameter moves) are no news to the host. */
class SavedStateWatch
{
public:
    /** Tells the host at the next look, with every other change seen until then. Any thread. */
    void ask () noexcept { asked = true; }
    /** A host parameter moved the saved state (a mapped synth knob, a state switch): the host owns
        that change. Any thread, never waits. */
    void noteParameterMove () noexcept { ++parameterMoves; }

    /** Held by a state load for its length; a look waits until no load runs. Any thread. */
    struct Restoring
    {
        explicit Restoring (SavedStateWatch& w) noexcept : watch (w) { ++watch.restoresRunning; }
        ~Restoring ()
        {
            if (taken)
                watch.changedAfterRestore = false;
            watch.settlingNow = true;
            watch.restoreFinished = true;
            --watch.restoresRunning;
        }
        SavedStateWatch& watch;
        bool taken = false; // the load replaced the state: what changed before it is gone
        JUCE_DECLARE_NON_COPYABLE (Restoring)
    };
    bool isRestoring () const noexcept { return restoresRunning.load () > 0; } // any thread

    /** What a look reads of the saved state. */
    struct Reading
    {
        std::uint64_t notesVersion = 0;
        std::int64_t settings = 0;
    };
    /** One look at now (milliseconds): read () is called only when the look is due, tell () when
        the host is to hear of a change. Message thread. */
    template <typename Read, typename Tell>
    void look (juce::uint32 now, Read&& read, Tell&& tell)
    {
        const bool wasAsked = asked.load ();
        if (! due (now, wasAsked) || ! settled (now, read ()))
            return;
        if (wasAsked || seen.changePending)
            tell ();
        asked = false;
        seen.changePending = false;
    }
    int getLooks () const noexcept { return looks; } // message thread

    /** Whether the saved state may hold more than the last restore taken and its own settling gave
        it: a change a look saw since, or now (what a look would read at this moment) apart from
        the last look once the restore has settled. Any thread. */
    bool changedSinceRestore (const Reading& now) const noexcept;

private:
    bool due (juce::uint32 now, bool wasAsked);
    /** False while a restore settles or a change is still going on. */
    bool settled (juce::uint32 now, const Reading& reading);

    // What the host was last told or restored: the notes' version and the rest's fingerprint.
    struct Seen
    {
        std::uint64_t notesVersion = 0;
        std::int64_t settings = 0;
        juce::uint32 checkedMs = 0;
        juce::uint32 settlesUntilMs = 0; // until then every change is the restore's own
        juce::uint32 parameterMoves = 0;
        bool changePending = false; // seen changed, not yet told
        juce::uint32 pendingSinceMs = 0;
    };
    Seen seen;                                   // message thread
    int looks = 0;                               // message thread
    std::atomic<bool> asked{false};              // any thread
    std::atomic<int> restoresRunning{0};         // any thread
    std::atomic<bool> restoreFinished{true};     // any thread: the first look starts from what it sees
    std::atomic<juce::uint32> parameterMoves{0}; // any thread
    // What the looks publish for changedSinceRestore. Any thread.
    std::atomic<bool> changedAfterRestore{false}, settlingNow{true};
    std::atomic<std::uint64_t> lookedNotesVersion{0};
    std::atomic<std::int64_t> lookedSettings{0};
};

} // namespace quirkstave
