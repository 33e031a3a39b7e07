#pragma once

#include "tools/tuning/MtsEspClient.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace quirkstave
{

class NoteDesignPanel;
class PreferencesClicks;
class RollAudition;
class RollClicks;
class RollCursors;
class RollExpressionPanel;
class RollGestures;
class RollLaneLfos;
class RollLanePanel;
class RollLfoWindow;
class RollMenus;
class RollPerform;
class RollScanLayers;
class RollStates;
class RollStrikeLabels;
class RollToolWindows;
class StampSound;
class TickCalls;
struct ChordBuildParts;
struct RollHostSlot;
struct RollPointerContext;

/** What the tick is given instead of the roll: the pointer context and the controllers it steps
    or asks whether something still moves. Message thread. */
struct TickParts
{
    RollPointerContext& ctx;
    RollAudition& audition;
    RollExpressionPanel& expression;
    RollStates& states;
    RollToolWindows& toolWindows;
    RollGestures& gestures;
    RollCursors& cursors;
    RollMenus& menus;
    RollLanePanel& lanePanel;
    RollLaneLfos& laneLfos;
    RollLfoWindow& lfoWindow;
    RollClicks& clicks;
    StampSound& stampSound;
    RollPerform& perform;
    RollScanLayers& scans;
    const RollStrikeLabels& strikeLabels;
    const NoteDesignPanel& noteDesignPanel;
    const PreferencesClicks& preferences;
    ChordBuildParts& chordBuild;
};

/** The roll's tick: every 33 ms while something on the roll moves it keeps the copies in step with
    the model and the host, runs the roll's animations, completes press-and-hold gestures, and lets
    the roll's timer stop once nothing moves. Its clocks are injectable, so a test steps time
    exactly. Message thread. */
class RollTick
{
public:
    /** The host slot is read at once (the timing flag); the parts only from the first step. */
    RollTick (const RollHostSlot& host, const TickParts& p, TickCalls& c) noexcept
        : hostSlot (host), parts (p), calls (c)
    {
    }

    static constexpr int intervalMs = 33;
    /** One tick; false once the roll is idle (its timer then stops). */
    bool step ();
    /** Starts the roll's timer again when it stopped; whatever makes the roll move calls it. */
    void restart ();
    /** Starts the roll's timer at another interval, also when it runs. Message thread. */
    void restartAt (int ms);

    /** The millisecond counter (holds, the panel slide) and the high-resolution clock (ms). */
    std::function<juce::uint32 ()> msCounter = [] { return juce::Time::getMillisecondCounter (); };
    std::function<double ()> hiResMs = [] { return juce::Time::getMillisecondCounterHiRes (); };

    std::uint64_t seenModelVersion = 0;
    int linkPollCounter = 0;
    juce::String linkNotice, statusText, linkStatusText{"Not connected"};
    float linkNoticeAlpha = 0.0f; // fades by 0.025 a tick
    juce::uint32 bottomPanelAnimMs = 0;
    bool recArmSeen = false;
    double hostMarkerBeat = -1.0e9;
    /** The transport's beat whose playhead column the tick last repainted; below 0 before any. */
    double drawnPlayheadBeat = -1.0;
    /** Sees each playhead column the tick asks the roll to repaint (tests). */
    std::function<void (juce::Rectangle<int>)> columnRepaintProbe;
    double playbackStartBar = 1.0;
    double beatsPerBarCache = 4.0;
    /** The MTS-ESP master is asked every 8th tick while it is the tuning's source; the client is
        made on first use, and without the master's library nothing answers. */
    int mtsPollCounter = 0;
    double mtsSignature = 0.0;
    std::unique_ptr<MtsEspClient> mtsClient;
    /** Makes the MTS-ESP client (tests give one of their own). */
    std::function<std::unique_ptr<MtsEspClient> ()> makeMtsClient = [] { return std::make_unique<MtsEspClient> (); };
    /** The keys held on the MIDI input as the host last told them. */
    std::array<juce::uint64, 2> heldInputNotes{};

    /** The clock of the pops, the hover tip and the profile (ms); tests step it. */
    std::function<double ()> hiResClock;
    double clockMs () const { return hiResClock ? hiResClock () : juce::Time::getMillisecondCounterHiRes (); }
    /** Stands in for the host's timing flag in tests and benchmarks; null asks the host. */
    const std::atomic<bool>* timingFlagOverride = nullptr;
    /** The host's timing flag (or the override): profile scopes and stage timers measure. */
    bool timingOn () const noexcept;
    /** Stands in for "the roll is showing on screen" in tests and benchmarks. */
    bool assumeShowing = false;
    /** When the user last acted (ms counter); idle work waits for quiet. */
    juce::uint32 lastUserActivityMs = 0;

private:
    const RollHostSlot& hostSlot;
    const TickParts parts;
    TickCalls& calls;
    JUCE_DECLARE_NON_COPYABLE (RollTick)
};

} // namespace quirkstave
