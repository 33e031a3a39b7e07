#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace quirkstave
{

/** What a sketch restore asked of an instrument whose loading waits for the message thread.
    Until that job has run, state saving writes this instead of the instrument's own state, so a
    save straight after a restore names what was restored. Each restore replaces the record, so it
    always belongs to the newest one. Never touched by the audio thread. */
template <typename Request>
class PendingRestore
{
public:
    /** Any thread: moves the load token on and records the request; returns the new token. */
    int begin (std::atomic<int>& loadToken, bool active, const Request& r)
    {
        const juce::ScopedLock sl (lock);
        token = ++loadToken;
        isActive = active;
        request = r;
        return token;
    }

    /** The job of that token has run, or never will. */
    void settle (int jobToken)
    {
        const juce::ScopedLock sl (lock);
        if (token == jobToken)
            isActive = false;
    }

    /** Calls fn (active, request) under the record's lock, so that what fn reads beside it cannot
        change between the two looks. */
    template <typename Fn>
    void inspect (Fn&& fn) const
    {
        const juce::ScopedLock sl (lock);
        fn (isActive, request);
    }

private:
    juce::CriticalSection lock;
    int token = 0;
    bool isActive = false;
    Request request;
};

} // namespace quirkstave
