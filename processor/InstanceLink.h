#pragma once

#include "model/NoteData.h"
#include "model/PlaybackModes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quirkstave
{

class NoteSequence;
class QuirkstaveAudioProcessor;
class SynthHost;

/** One instance's link to others: the instance whose notes it edits, the instance whose synth it
    plays, and its own notes, synth and mappings set aside while either lasts. It reaches its own
    processor and the other through their public interfaces only.

    Lock order: registry, link, sequence. The link mutex is never held across a call into another
    instance, so two instances linking at once cannot deadlock on each other's link mutex.
    Message thread, but for the getters (any thread, under the link mutex) and the state load's
    drop (the loading thread). */
class InstanceLink
{
public:
    explicit InstanceLink (QuirkstaveAudioProcessor& owner) noexcept : self (owner) {}

    std::vector<quirkstave::NoteData> ownNotes () const;              // any thread
    std::vector<quirkstave::NoteData> savedOwnNotes () const;         // message thread: empty while no note link
    QuirkstaveAudioProcessor* noteLinked () const;                    // any thread
    QuirkstaveAudioProcessor* synthLinked () const;                   // any thread
    std::uint64_t lastPushedVersion () const;                         // any thread
    bool takeRefused () noexcept { return refused.exchange (false); } // any thread

    void startNoteLink (QuirkstaveAudioProcessor* target);
    void pushLinkedEdits ();
    void endNoteLink ();
    void dropForStateLoad (); // the loading thread
    bool borrowSynth (QuirkstaveAudioProcessor* target);
    void restoreOwnSynth ();
    /** Registry unlocked: whatever the link held of the removed instance ends. */
    void instanceRemoved (QuirkstaveAudioProcessor* removed);

private:
    struct StashedMapping
    {
        int hostedParam = -1, fxSlot = -1;
        juce::String name;
    };
    /** This instance's own things while a link lasts. */
    struct Stash
    {
        std::unique_ptr<juce::XmlElement> synthState; // null until a synth link starts
        InstrumentMode instrumentMode = InstrumentMode::hostedPlugin;
        std::array<StashedMapping, 128> mappings;
        std::vector<quirkstave::NoteData> notes; // empty until a note link starts
    };
    std::array<StashedMapping, 128> currentMappings () const;
    NoteSequence& ownSequence () const;
    SynthHost& ownSynth () const;

    QuirkstaveAudioProcessor& self;
    mutable std::mutex mutex;
    QuirkstaveAudioProcessor* noteTarget = nullptr;  // under mutex
    QuirkstaveAudioProcessor* synthSource = nullptr; // under mutex
    std::unique_ptr<Stash> stash;                    // under mutex
    std::uint64_t pushedVersion = 0;                 // under mutex
    std::atomic<bool> refused{false};

    JUCE_DECLARE_NON_COPYABLE (InstanceLink)
};

} // namespace quirkstave
