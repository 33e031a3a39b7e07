#pragma once

namespace quirkstave::test
{

/** What a test holds still that no caller may: the parts that befriend this open it, and only
    here. Each getter is for the test thread while the part's other threads are idle. */
struct PrivateAccess
{
    /** TransportSnapshot's sequence counter: odd while a write is under way. */
    template <typename Snapshot>
    static auto& sequenceCounter (Snapshot& snapshot) noexcept
    {
        return snapshot.counter;
    }

    /** TriggerPads' spin flag, which the message thread takes to replace a sample. */
    template <typename Pads>
    static auto& sampleLock (Pads& pads) noexcept
    {
        return pads.flag;
    }

    /** The interval of a part's own timer, which it keeps private. */
    template <typename Part>
    static int timerIntervalOf (Part& part) noexcept
    {
        return part.getTimerInterval ();
    }

    /** When the window grip's drag last resized the window, on the high-resolution millisecond
        counter. */
    template <typename Flush>
    static double lastResizeOf (const Flush& flush) noexcept
    {
        return flush.lastResizeMs;
    }

    /** The synth quick-start card's once-per-process mark. */
    template <typename Card>
    static bool& quickStartShown () noexcept
    {
        return Card::shownInProcess;
    }
};

} // namespace quirkstave::test
