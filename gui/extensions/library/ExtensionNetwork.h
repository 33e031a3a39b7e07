#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quirkstave
{

/** The background jobs of one roll's extension library (index fetches, downloads, pictures): at
    most six at once, none started once stopping, all joined by stop. A job reports back only by
    posting to the message thread. start and stop: message thread; jobs: their own threads.
    Outside the pool: a job waits on the network for as long as its request may take, six side
    by side; on the pool's few helpers a slow server would hold up every other job. */
class ExtensionJobs
{
public:
    static constexpr int maxJobs = 6;
    ~ExtensionJobs ();

    /** False when six jobs run, the runner is stopping or no thread could be made. The job gets
        the stopping flag to poll. */
    bool startBackgroundJob (std::function<void (const std::atomic<bool>& stopping)> job);
    /** Sets the flag and waits for every job. */
    void stop ();
    int running () const noexcept { return active.load (); }
    const std::atomic<bool>& stoppingFlag () const noexcept { return stopping; }

private:
    std::atomic<bool> stopping{false};
    std::atomic<int> active{0};
    std::mutex jobsLock;
    struct BackgroundJob
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<BackgroundJob> jobs;
};

/** The base address of the extension service: QUIRKSTAVE_EXTENSIONS_URL when set (https, or plain
    http to 127.0.0.1 only, never with user information; "off" or empty: none), else the built-in
    https address. Any thread. */
juce::String extensionServiceAddress ();
/** The online index's address; empty when the service is off. Any thread. */
juce::String extensionIndexAddress ();
/** https, or http to 127.0.0.1 when the service address itself is there; never with user
    information. Any thread. */
bool isAllowedExtensionAddress (const juce::String& address);

struct ExtensionFetch
{
    bool ok = false;     // a 200 answer read to its end within the limits
    bool opened = false; // any answer came
    int status = 0;
    juce::MemoryBlock bytes;
};
/** One bounded GET (redirects only to allowed https addresses, at most 5). Blocking: a job's
    thread, never the message thread. */
ExtensionFetch fetchExtensionAddress (const juce::String& address, size_t maxBytes, int connectTimeoutMs,
                                      int deadlineMs, const std::atomic<bool>& stopping);

/** Opens an https page in the browser (no shell between). Message thread. */
bool openExtensionPage (const juce::String& address);

} // namespace quirkstave
