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
    Message thread, but for the getters (any thread, under the link mutex) and dropLinkForStateLoad (the
    loading thread). */
class InstanceLink
{
public:
    explicit InstanceLink (QuirkstaveAudioProcessor& owner) noexcept : self (owner) {}

    std::vector<quirkstave::NoteData> getOwnNotes () const;    // any thread
    std::vector<quirkstave::NoteData> savedOwnNotes () const;  // message thread: empty while no note link
    QuirkstaveAudioProcessor* getNoteLinkedInstance () const;  // any thread
    QuirkstaveAudioProcessor* getSynthLinkedInstance () const; // any thread
    std::uint64_t lastPushedVersion () const;                  // any thread
    bool takeLinkRefused () noexcept { return linkRefused.exchange (false); } // any thread

    void startNoteLink (QuirkstaveAudioProcessor* target);
    void pushLinkedEdits ();
    void endNoteLink ();
    void dropLinkForStateLoad (); // the loading thread
    bool borrowSynth (QuirkstaveAudioProcessor* target);
    void restoreOwnSynth ();
    /** Registry unlocked: whatever the link held of the removed instance ends. */
    void onInstanceRemoved (QuirkstaveAudioProcessor* removed);

private:
    struct SavedMapping
    {
        int hostedParam = -1, fxSlot = -1;
        juce::String name;
    };
    /** This instance's own things while a link lasts. */
    struct LinkStash
    {
        std::unique_ptr<juce::XmlElement> synthState; // null until a synth link starts
        InstrumentMode instrumentMode = InstrumentMode::hostedPlugin;
        std::array<SavedMapping, 128> mappings;
        std::vector<quirkstave::NoteData> notes; // empty until a note link starts
    };
    std::array<SavedMapping, 128> currentMappings () const;
    NoteSequence& ownSequence () const;
    SynthHost& ownSynth () const;

    QuirkstaveAudioProcessor& self;
    mutable std::mutex mutex;
    QuirkstaveAudioProcessor* noteLinkedInstance = nullptr;  // under mutex
    QuirkstaveAudioProcessor* synthLinkedInstance = nullptr; // under mutex
    std::unique_ptr<LinkStash> linkStash;                    // under mutex
    std::uint64_t pushedVersion = 0;                         // under mutex
    std::atomic<bool> linkRefused{false};

    JUCE_DECLARE_NON_COPYABLE (InstanceLink)
};

} // namespace quirkstave
