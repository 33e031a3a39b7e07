#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

/** The process-wide, time-stamped trace of what the MIDI engine, the block and the trigger cues
    send. Off by default; marker files on the desktop switch it on and off.

    Writers on any thread, the audio thread included, test isEnabled() first and only then build
    their text, so a disabled log costs one atomic load. A line written in the instant the log is
    closed is either written before the close or dropped. */
class EngineDebugLog
{
public:
    // any thread
    bool isEnabled() const noexcept { return enabled.load (std::memory_order_acquire); }

    /** Any thread: appends "<elapsed ms>ms  <text>" and a line feed while enabled and open. */
    void write (const char* text);

    // any thread
    void log (const juce::String& text);

    /** Message thread: deletes and recreates the file, starts the clock and writes the first line.
        A file that cannot be opened still sets the enabled flag; writes then do nothing. */
    void open (const juce::File& logFile);

    /** Message thread: clears the enabled flag, writes the closing line and closes the file. */
    void close();

    /** The file that open() was last given (empty before the first open). */
    juce::File getFile() const;

private:
    std::atomic<bool> enabled { false };
    mutable std::mutex mutex;
    std::unique_ptr<juce::FileOutputStream> stream;
    juce::File file;
    int64_t startNanos = 0;

    void writeLocked (const char* text);
};

/** The one instance, created thread-safely on first use. */
EngineDebugLog& engineDebugLogStream();

/** Message thread: opens "mpe_record.log" in the given application-data folder (created when
    missing), replacing an older file. */
void openEngineDebugLog (const juce::File& appDataFolder);

/** Message thread, every tick of the editor's timer: a file "MPE_RECORD_LOG" on the desktop while
    the log is off is deleted and opens the log; a file "MPE_RECORD_STOP" while it is on is deleted
    and closes it. */
void pollEngineDebugLogMarkers (const juce::File& desktopFolder, const juce::File& appDataFolder);

/** The user's desktop folder: $XDG_DESKTOP_DIR when it names an absolute path, else the desktop
    entry of the user's XDG folder list, else ~/Desktop. */
juce::File engineDebugLogDesktopFolder();
