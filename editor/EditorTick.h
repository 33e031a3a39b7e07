#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The window's 30 Hz tick: what follows the processor and the roll between user actions (the
    header's tempo and state label, the pitch division and song mode handed back, the roll's
    notice and wake-up, the view-switch hint under modals, the quick-start card's appearance, the
    timed notices). The window's timer runs it; each theme of the tick lives in its own function
    here. Message thread. */
class EditorTick
{
public:
    explicit EditorTick (QuirkstaveAudioProcessorEditor& window);

    /** One tick; while the performance trace is on it also times itself and repaints the overlay
        at most every 200 ms. */
    void run ();
    /** The "Your files moved" notice, shown by the first tick at or after the given time. */
    void scheduleFolderMovedNotice (juce::uint32 dueMs) noexcept;
    /** A decaying maximum of the tick's duration while the trace is on (ms). */
    float getTickMs () const noexcept { return tickMs; }

private:
    void tick ();
    /** Restarts the roll's tick when the processor or the notes start to move. */
    void wakeRollTick ();
    void followHeader ();
    void raiseDueNotices ();

    QuirkstaveAudioProcessorEditor& window;
    bool rollWakeArmed = false;
    juce::uint64 rollWakeVersion = 0;
    bool viewTipModalSeen = false; // whether a modal was up at the last tick
    juce::String lastStateText;
    bool folderMovedNotice = false;
    juce::uint32 folderMovedNoticeDue = 0;
    float tickMs = 0.0f;
    juce::uint32 lastOverlayRepaintMs = 0;
};

} // namespace quirkstave
