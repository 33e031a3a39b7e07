/*
 * Holds one process-wide registry of running threads and of the callbacks that end or release what
 * other parts use. start adds a thread and first joins those that have finished; endAll joins the
 * rest, then runs the enders and after them the releases. The lists are guarded by one lock, which
 * is let go before endAll joins or calls anything.
 */
#include "model/ModuleThreads.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quirkstave::modulethreads
{
namespace
{
// done is set as the thread's last act, so start can tell which threads it may join with next to
// no waiting.
struct Owned
{
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

struct Registry
{
    std::mutex lock;
    std::vector<Owned> threads;        // under lock
    std::vector<void (*) ()> enders;   // under lock
    std::vector<void (*) ()> releases; // under lock
    std::mutex ending;                 // one endAll at a time

    // Joined here too, should a host unload the module without its exit call.
    ~Registry () { joinAll (); }

    void joinAll ()
    {
        // The list is swapped out under the lock and joined without it: a job that calls start or
        // running needs that lock, and would otherwise wait for the joiner while the joiner waits
        // for it.
        std::vector<Owned> all;
        {
            const std::lock_guard<std::mutex> held (lock);
            all.swap (threads);
        }
        for (auto& t : all)
            if (t.thread.joinable ())
                t.thread.join ();
    }
};

Registry& registry ()
{
    static Registry r;
    return r;
}
} // namespace

bool start (std::function<void ()> job)
{
    auto& r = registry ();
    const std::lock_guard<std::mutex> held (r.lock);
    // Those that ended are joined here, so the list holds at most the running ones.
    r.threads.erase (std::remove_if (r.threads.begin (), r.threads.end (),
                                     [] (Owned& t)
                                     {
                                         if (! t.done->load ())
                                             return false;
                                         // Joined before remove_if moves another entry over this
                                         // one, since assigning to a std::thread that is still
                                         // joinable terminates the process.
                                         t.thread.join ();
                                         return true;
                                     }),
                     r.threads.end ());
    auto done = std::make_shared<std::atomic<bool>> (false);
    try
    {
        r.threads.push_back ({std::thread (
                                  [done, body = std::move (job)]
                                  {
                                      // An exception leaving a thread's function would terminate
                                      // the process. Swallowing it also makes sure done is set.
                                      try
                                      {
                                          body ();
                                      }
                                      catch (...)
                                      {
                                      }
                                      done->store (true);
                                  }),
                              done});
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

void onEnd (void (*endThreads) ())
{
    auto& r = registry ();
    const std::lock_guard<std::mutex> held (r.lock);
    // A function given twice is kept once, so a part may register each time it starts its threads.
    if (endThreads != nullptr && std::find (r.enders.begin (), r.enders.end (), endThreads) == r.enders.end ())
        r.enders.push_back (endThreads);
}

void afterEnd (void (*release) ())
{
    auto& r = registry ();
    const std::lock_guard<std::mutex> held (r.lock);
    if (release != nullptr && std::find (r.releases.begin (), r.releases.end (), release) == r.releases.end ())
        r.releases.push_back (release);
}

void endAll ()
{
    auto& r = registry ();
    const std::lock_guard<std::mutex> one (r.ending);
    r.joinAll ();
    // Copies are called with the lock free, so a callback may use start or onEnd. It must not call
    // endAll, whose ending mutex is still held. The lists are kept, so a later endAll calls the
    // same functions again.
    std::vector<void (*) ()> enders, releases;
    {
        const std::lock_guard<std::mutex> held (r.lock);
        enders = r.enders;
        releases = r.releases;
    }
    for (auto it = enders.rbegin (); it != enders.rend (); ++it)
        (*it) ();
    for (auto* release : releases)
        release ();
}

int running ()
{
    auto& r = registry ();
    const std::lock_guard<std::mutex> held (r.lock);
    return (int) std::count_if (r.threads.begin (), r.threads.end (),
                                [] (const Owned& t) { return ! t.done->load (); });
}
} // namespace quirkstave::modulethreads
