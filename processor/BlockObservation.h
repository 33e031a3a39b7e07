#pragma once

#include "processor/BlockLoadProbe.h"
#include "processor/FeedbackWatch.h"
#include "processor/MidiInputRecord.h"
#include "processor/ScopeCapture.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace quirkstave
{

/** What the block leaves for the interface to look at: written by the audio thread, read
    lock-free by the message thread, unless a member says otherwise. The processor holds one
    (getParts ().getObservation ()); the block reaches it through one pointer. */
struct BlockObservation
{
    struct HeldNoteView
    {
        std::atomic<juce::uint64> lo{0}, hi{0};
        std::atomic<juce::uint32> channelMask{0};
        std::array<std::atomic<float>, 16> pitch{};   // first held note + bend, per channel in the mask
        std::array<std::atomic<int>, 16> firstNote{}; // that first held note
        std::atomic<juce::uint32> bendMask{0};        // channels whose input bend is off centre
        std::atomic<float> bendSum{0.0f};             // their normalised bends (-1..1) added up
    };
    std::atomic<int> recordBendRange{48}; // written by the message thread, read by the audio thread
    HeldNoteView heldNoteView;
    /** The live route sources, the route source learn and the last input note (audio thread writes). */
    MidiInputRecord inputRecord;
    std::atomic<juce::uint32> lastHostNoteMs{0};
    std::atomic<juce::uint32> lastBlockMs{0};
    std::atomic<float> peakLevel{0.0f}, peakLeft{0.0f}, peakRight{0.0f};

    std::atomic<int> testToneSamples{0}; // the voice panel starts it with 0.2 s; the audio thread counts down
    std::atomic<bool> audioMuted{false}; // written by the message thread
    std::atomic<bool> hostPlayingView{false};
    std::atomic<bool> hostRecordingView{false}; // the host's record state at the last block (audio thread writes)
    /** The meter the host last reported, numerator << 16 | denominator; 0 while none (audio thread writes). */
    std::atomic<int> hostTimeSignatureView{0};
    /** The time signature follows the host's (written by the message thread; not saved). */
    std::atomic<bool> timeSigFollowHost{false};
    /** The voice input against the program's own output (written by the audio thread). */
    FeedbackWatch feedbackWatch;
    std::atomic<int> voiceSource{0}; // 0 none, 1 sidechain, 2 voice bus
    std::atomic<bool> sidechainSeen{false}, voiceBusFresh{false};
    std::atomic<bool> performanceTrace{false};  // written by the message thread
    std::atomic<bool> notesBeingDragged{false}; // written by the roll's gestures (message thread), read by any thread
    BlockProbeState blockProbe;                 // enabled together with the performance trace (see BlockProbeState)
    ScopeCapture scope;                         // see ScopeCapture
    std::array<std::atomic<float>, 5> sectionPeakMs{}; // hosted synth, effects, engine, merged view, first view
    /** Output history: channel 0 averaged over 16 samples, and the voice input level beside it.
        The audio thread publishes each slot by a release store of the write index. */
    std::array<float, 4096> outputHistory{}, inputHistory{};
    std::atomic<juce::uint32> historyWriteIndex{0};

    /** The voice gate's key: the message thread arms the learn, the audio thread writes the rest. */
    struct GateKey
    {
        std::atomic<bool> learn{false};
        std::atomic<int> note{-1};
        std::atomic<bool> held{false}, toggled{false};
    };
    GateKey gateKey;
};

} // namespace quirkstave
