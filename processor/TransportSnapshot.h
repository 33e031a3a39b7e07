#pragma once

#include <atomic>

namespace quirkstave
{
namespace test
{
struct PrivateAccess;
}

/** Loop values written by the message thread under a sequence counter (odd while a write is
    under way) and read by the audio thread without a lock. */
class TransportSnapshot
{
public:
    struct Values
    {
        double loopStart = 0.0, loopEnd = 16.0;
        bool sectionOn = false;
        double sectionStart = 0.0, sectionEnd = 0.0;
    };

    void setLoopRange (double start, double end) noexcept;            // message thread
    void setLoopSection (bool on, double start, double end) noexcept; // message thread
    Values read () noexcept;                                          // audio thread; never waits
    Values readCache () const noexcept { return cache; }
    /** The writer's own view; leaves the audio thread's cache alone. Message thread. */
    Values readCurrent () const noexcept
    {
        return {loopStart.load (), loopEnd.load (), sectionOn.load (), sectionStart.load (), sectionEnd.load ()};
    }
    int getCounter () const noexcept { return counter.load (); }

private:
    friend struct test::PrivateAccess; // holds the counter odd, as a writer between its stores would
    std::atomic<int> counter{0};
    std::atomic<double> loopStart{0.0}, loopEnd{16.0};
    std::atomic<bool> sectionOn{false};
    std::atomic<double> sectionStart{0.0}, sectionEnd{0.0};
    Values cache;
};

inline void TransportSnapshot::setLoopRange (double start, double end) noexcept
{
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
