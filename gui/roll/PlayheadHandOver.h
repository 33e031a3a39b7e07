#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace quirkstave
{

class RollPainter;
class RollViewCalls;

/** A component that lies over the roll's playhead column (the editor's status bar is one). The
    roll waits for every occluder to repaint once before it lets go of them after a playhead
    overlay. Message thread. */
class NativePlayheadOccluder
{
public:
    virtual ~NativePlayheadOccluder () = default;
    /** The area the occluder reports; empty when it has none. */
    virtual juce::Rectangle<int> occluderArea () const { return {}; }
    /** A hash of what the occluder shows now. */
    virtual std::uint64_t occluderContentHash () const { return 0; }
    /** Incremented by the occluder at the start of every paint of its own. */
    virtual int occluderPaintCount () const = 0;
};

/** The roll's children that lie over its playhead column, and the hand-over after a playhead
    overlay: the roll lets go of the occluders only once each has repainted. Message thread. */
class PlayheadHandOver
{
public:
    /** surface is the roll, whose children are the occluders. */
    PlayheadHandOver (RollPainter& p, juce::Component& surface, RollViewCalls& c) noexcept
        : painter (p), roll (surface), calls (c)
    {
    }
    ~PlayheadHandOver ();

    /** Components registered for the hand-over by the playhead overlay. */
    std::vector<juce::Component::SafePointer<juce::Component>> pendingOccluders;
    bool handOverPending = false;
    /** Watches the pending occluders until each has repainted, and restores their opacity. */
    void startOverlayHandOver ();
    void releasePendingOccluders ();
    /** Ends the playhead overlay: the cursor forgets where it was last drawn (the next frame
        draws it afresh) and the roll repaints when it had drawn one. */
    void resetOverlayState ();
    /** Hidden, the roll ends its overlay and lets go of its occluders at once. */
    void rollHidden ();
    /** The playhead overlay opened over these components of the window (each is kept once). */
    void overlayOpened (const std::vector<juce::Component*>& occluders);
    /** The playhead overlay ended: its state is reset, and the roll's next paint takes the
        playhead back from the occluders it had. */
    void overlayClosed ();
    /** The visible child occluders that meet the playhead column, rebuilt when occludersDirty. */
    std::vector<juce::Component::SafePointer<juce::Component>> playheadOccluders;
    bool occludersDirty = false;
    void rebuildPlayheadOccluders ();
    /** Before a frame: a pending hand-over starts and the occluders are found again when they
        changed, each repainting the playhead's strip. A frame into another picture finds none. */
    void beforeFrame (bool ownFrame);

    /** Waits after a playhead overlay until every watched occluder has repainted (or 24 ticks
        passed), then stops 3 ticks later and forgets them. */
    struct OverlayHandOver : juce::Timer
    {
        ~OverlayHandOver () override
        {
            watched.clear ();
            stopTimer ();
        }
        void timerCallback () override;
        struct Watched
        {
            juce::Component::SafePointer<juce::Component> component;
            int paintCount = 0;
        };
        std::vector<Watched> watched;
        int tick = 0, readyTick = -1;
        static constexpr int intervalMs = 8, giveUpTicks = 24, settleTicks = 3;
    };
    OverlayHandOver overlayHandOver;

private:
    RollPainter& painter;
    juce::Component& roll;
    RollViewCalls& calls;
    JUCE_DECLARE_NON_COPYABLE (PlayheadHandOver)
};

} // namespace quirkstave
