#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace quirkstave
{

/** One process at a time owns the opening of files: it holds a lock and listens on a pipe, and a
    later start that names files writes them to that pipe and quits. The lock and the pipe live in
    a folder only the user can enter, so no other account can take the lock or feed the listener.
    A message is a 4-byte mark, a 4-byte length and "QuirkstaveOpenFiles/" followed by the paths
    separated by NUL characters; a malformed or oversized message is dropped and the listener goes
    on. */
class InstanceHandOff
{
public:
    static constexpr const char* lockName = "QuirkstaveStandaloneOpen";
    static constexpr const char* messagePrefix = "QuirkstaveOpenFiles/";
    static constexpr int sendTimeoutMs = 2000;
    static constexpr juce::uint32 maxMessageBytes = 1u << 20;

    /** The per-user folder: $XDG_RUNTIME_DIR/Quirkstave, else the application-data folder. Any thread. */
    static juce::File defaultFolder ();

    /** The folder holding the lock and the pipe; it is made with mode 0700 and refused when it
        belongs to someone else or others may enter it. Message thread. */
    explicit InstanceHandOff (const juce::File& folder);
    ~InstanceHandOff ();

    /** Tries the lock once without waiting. True when this process now owns the opening of files.
        Message thread. */
    bool tryToOwn ();
    bool ownsLock () const noexcept { return lock != nullptr; }

    /** Starts listening (only while owning the lock); each received list of files is handed, on
        the message thread, to onFilesReceived. Message thread. */
    bool startListening (std::function<void (const juce::StringArray& paths)> onFilesReceived);

    /** Hands the paths to the process that owns the lock; false when nobody listens or the write
        did not finish within the time-out. Message thread (blocks up to sendTimeoutMs). */
    bool sendPaths (const juce::StringArray& paths) const;

    /** The message for these paths, and its paths back (empty for anything malformed). Any thread. */
    static juce::MemoryBlock encode (const juce::StringArray& paths);
    static bool decode (const void* data, size_t size, juce::StringArray& paths);

    /** How many messages the listener dropped as malformed. Any thread. */
    int getRejectedMessages () const noexcept { return rejected.load (); }

    juce::File getPipeFile () const { return folder.getChildFile ("QuirkstaveOpenFiles.fifo"); }
    bool isFolderUsable () const noexcept { return folderUsable; }

private:
    class Listener;
    const juce::File folder;
    bool folderUsable = false;
    std::unique_ptr<juce::InterProcessLock> lock;
    std::unique_ptr<Listener> listener;
    std::atomic<int> rejected{0};
};

} // namespace quirkstave
