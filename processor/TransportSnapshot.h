#pragma once

#include <atomic>
#include <mutex>

namespace quirkstave
{
namespace test
{
struct PrivateAccess;
}

/** Loop values written under a sequence counter (odd while a write is under way) and read by the
    audio thread without a lock. The writers are the message thread and state loads on a host's
    thread; they take turns, so that the counter is odd for the whole of each write. */
class TransportSnapshot
{
public:
    struct Values
    {
        double loopStart = 0.0, loopEnd = 16.0;
        bool sectionOn = false;
        double sectionStart = 0.0, sectionEnd = 0.0;
    };

    void setLoopRange (double start, double end) noexcept;            // any thread but the audio thread
    void setLoopSection (bool on, double start, double end) noexcept; // any thread but the audio thread
    Values read () noexcept;                                          // audio thread; never waits
    Values readCache () const noexcept { return cache; }
    /** The writers' view; leaves the audio thread's cache alone. Any thread but the audio thread. */
    Values readCurrent () const noexcept
    {
        return {loopStart.load (), loopEnd.load (), sectionOn.load (), sectionStart.load (), sectionEnd.load ()};
    }
    int getCounter () const noexcept { return counter.load (); }

private:
    friend struct test::PrivateAccess; // holds the counter odd, as a writer between its stores would
    std::mutex writers;
    std::atomic<int> counter{0};
    std::atomic<double> loopStart{0.0}, loopEnd{16.0};
    std::atomic<bool> sectionOn{false};
    std::atomic<double> sectionStart{0.0}, sectionEnd{0.0};
    Values cache;
};

inline void TransportSnapshot::setLoopRange (double start, double end) noexcept
{
    const std::lock_guard<std::mutex> turn (writers);
    if (loopStart.load () == start && loopEnd.load () == end)
        return;
    const int c = counter.load ();
    counter.store (c + 1);
    loopStart.store (start);
    loopEnd.store (end);
    counter.store (c + 2);
}

inline void TransportSnapshot::setLoopSection (bool on, double start, double end) noexcept
{
    const std::lock_guard<std::mutex> turn (writers);
    if (sectionOn.load () == on && sectionStart.load () == start && sectionEnd.load () == end)
        return;
    const int c = counter.load ();
    counter.store (c + 1);
    sectionOn.store (on);
    sectionStart.store (start);
    sectionEnd.store (end);
    counter.store (c + 2);
}

inline TransportSnapshot::Values TransportSnapshot::read () noexcept
{
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const int c = counter.load ();
        if ((c & 1) != 0)
            continue;
        Values v{loopStart.load (), loopEnd.load (), sectionOn.load (), sectionStart.load (), sectionEnd.load ()};
        if (counter.load () != c)
            continue;
        cache = v;
        break;
    }
    return cache;
}

} // namespace quirkstave
