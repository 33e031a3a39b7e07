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
    Message thread, but for the getters (any thread, under the link mutex) and endLinkEdit (the
    loading thread). */
class InstanceLink
{
public:
    explicit InstanceLink (QuirkstaveAudioProcessor& owner) noexcept : self (owner) {}

    std::vector<quirkstave::NoteData> getOwnNotes () const;   // any thread
    std::vector<quirkstave::NoteData> savedOwnNotes () const; // message thread: empty while no note link
    QuirkstaveAudioProcessor* getEditTarget () const;         // any thread
    QuirkstaveAudioProcessor* getSynthSource () const;        // any thread
    std::uint64_t getLastWrittenVersion () const;             // any thread
    bool takeLinkRefused () noexcept { return linkRefused.exchange (false); } // any thread

    void startLinkEdit (QuirkstaveAudioProcessor* target);
    void writeBackLinkEdit ();
    void stopLinkEdit ();
    void endLinkEdit (); // the loading thread
    bool useSynthOf (QuirkstaveAudioProcessor* target);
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
    struct LinkBackup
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
    QuirkstaveAudioProcessor* editTarget = nullptr;  // under mutex
    QuirkstaveAudioProcessor* synthSource = nullptr; // under mutex
    std::unique_ptr<LinkBackup> backup;              // under mutex
    std::uint64_t lastWrittenVersion = 0;            // under mutex
    std::atomic<bool> linkRefused{false};

    JUCE_DECLARE_NON_COPYABLE (InstanceLink)
};

} // namespace quirkstave
