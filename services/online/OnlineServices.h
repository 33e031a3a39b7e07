#pragma once

#include "services/online/BackgroundTasks.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quirkstave
{

/** The program's own version as the services see it: compared with the update check's answer,
    sent by the usage ping, remembered by What's New. */
inline constexpr const char* programVersionText = "0.9.10.6";

/** The process-wide state of the online services: the update check's result for the interface,
    the threads of the background tasks (its BackgroundTasks; `stopping` is set at exit: no task
    starts afterwards, running requests end at their next read). Created on first use by
    onlineServices; its destruction at process exit stops and joins every task. */
class OnlineServices : public BackgroundTasks
{
public:
    OnlineServices () = default;
    ~OnlineServices () { joinBackgroundTasks (); }

    /** Guards latestVersion and downloadUrl; held only to copy one text in or out. */
    mutable std::mutex updateMutex;
    juce::String latestVersion, downloadUrl;
    /** Set once by the update check when the answer names a newer version. Any thread. */
    std::atomic<bool> updateAvailable{false};

    /** The once flags of the update check and the usage ping. */
    std::once_flag updateCheckOnce, usagePingOnce;
    /** The usage-data setting as last copied on the message thread: the ping's thread reads this,
        never the settings record. */
    std::atomic<bool> telemetryEnabled{false};
    /** The usage ping's body, written once before its task starts and read only by that task. */
    juce::String usagePingText;

    /** How many update checks were handed to a thread (at most one per process). Any thread. */
    std::atomic<int> checksStarted{0};
    /** Set when the update check's task has ended. Any thread. */
    std::atomic<bool> checkDone{false};

    /** latestVersion / downloadUrl under the lock. Any thread. */
    juce::String copyLatestVersion () const;
    juce::String copyDownloadUrl () const;

    /** Stops and joins every task thread, in start order. Called once, at process exit. */
    void joinBackgroundTasks () { stopAndJoinTasks (); }
};

/** The process's instance, created on first use. Any thread. */
OnlineServices& onlineServices ();

/** Starts a task on a thread of its own, unless the services are stopping or no thread can be
    made (the task is then dropped; false). Any thread. */
bool runInBackground (OnlineServices& services, std::function<void ()> task);

/** The first call in the process hands checkForUpdates to the background; later calls do
    nothing. Any thread. */
void startUpdateCheckOnce (OnlineServices& services);

/** The update check itself (a background task): asks the service and publishes the result. */
void checkForUpdates (OnlineServices& services);

/** Orders two dotted version texts by their first four numbers (atoi rules, missing parts 0):
    negative, 0 or positive. */
int compareVersions (const juce::String& a, const juce::String& b);

/** The four numbers of a dotted version text, as compareVersions reads them. */
std::array<int, 4> versionValue (const juce::String& text);

/** Whether an address from the services may be opened: https, no control characters, and a host
    that is one of the maker's domains or a subdomain of one. */
bool isAllowedLinkUrl (const juce::String& address);

/** The host part of an address as the link rules read it (lower case, user and port removed). */
juce::String linkHostOf (const juce::String& lowerCaseAddress);

/** What every update action opens: the checked download address, else the maker's download
    page. Any thread. */
juce::String downloadPageUrl (OnlineServices& services);

/** Starts the usage ping once per process, ten seconds later, when usage data is switched on;
    while it is off nothing is started and a later call may still send. Copies what the ping
    sends here, on the caller's thread. */
void sendUsagePingOnce (OnlineServices& services);

/** The usage ping's task: waits ten seconds (ending early at exit), then posts usagePingText
    unless usage data was switched off meanwhile. A background thread. */
void sendUsagePing (OnlineServices& services);

/** Posts the usage ping's body to the usage endpoint and closes the stream unread. */
void postUsagePing (const juce::String& body, const std::atomic<bool>* stopping);

/** The one-line JSON body of the usage ping. */
juce::String usagePingBody (const juce::String& sessionId, const juce::String& hostDescription);

/** The self-test's network probe: one request to the update endpoint, its outcome in message
    (the answer's characters counted however many). True for status 200 and an answer holding
    "latest". Blocks the caller up to its time-outs. */
bool probeNetwork (juce::String& message);
/** The probe reads an answer up to this many characters; a longer one is only counted. */
inline constexpr int maxProbeChars = 1'200'000;

} // namespace quirkstave
