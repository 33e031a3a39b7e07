#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace quirkstave
{

/** The process-wide, time-stamped trace of what the MIDI engine, the block and the trigger cues
    send. Off by default; marker files on the desktop switch it on and off.

    Writers on any thread, the audio thread included, test isEnabled() first and only then build
    their text, so a disabled log costs one atomic load. A writer on an audio thread (inside an
    AudioThreadScope) never waits, locks or allocates: it reserves its whole line in a
    multi-producer queue (made by the first open), which the next other writer, the processor's
    timer or the marker poll writes to the file. Every other writer takes the mutex and writes to
    the file itself. Lines are written as long as they are; only a line that finds the queue full
    (or is longer than half of it) is dropped and counted. A line written in the instant the log
    is closed is either written before the close or dropped. */
class EngineDebugLog
{
public:
    /** Bytes of audio-thread lines queued between two drains (some 3000 lines of engine trace). */
    static constexpr int queueBytes = 1 << 18;

    /** Marks the thread as an audio thread while it lives: its writes are queued, never waited
        for. The block makes one first thing. Audio thread (nests). */
    class AudioThreadScope
    {
    public:
        AudioThreadScope () noexcept;
        ~AudioThreadScope ();
        JUCE_DECLARE_NON_COPYABLE (AudioThreadScope)
    };
    /** Inside an AudioThreadScope on this thread. Any thread. */
    static bool onAudioThread () noexcept;

    EngineDebugLog ();
    ~EngineDebugLog ();

    // any thread
    bool isEnabled () const noexcept { return enabled.load (std::memory_order_acquire); }

    /** Any thread: "<elapsed ms>ms  <text>" and a line feed while enabled; never waits on an audio thread. */
    void write (const char* text) noexcept;

    /** Any thread: write() with a printf-style line, formatted in place on an audio thread. */
    void writeFormatted (const char* format, ...) noexcept
#if defined(__GNUC__)
        __attribute__ ((format (printf, 2, 3)))
#endif
        ;

    /** Any thread but the audio thread (the caller's string allocates): write() with its text. */
    void log (const juce::String& text);

    /** Message thread: deletes and recreates the file, starts the clock and writes the first line.
        A file that cannot be opened still sets the enabled flag; writes then do nothing. */
    void open (const juce::File& logFile);

    /** Message thread: clears the enabled flag, writes what is queued and the closing line, and
        closes the file. */
    void close ();

    /** Any thread but an audio thread: appends the queued lines to the file (unbuffered, so they are there at once). */
    void drain ();

    /** Lines dropped because the queue was full, since the process started. Any thread. */
    uint64_t getDroppedLineCount () const noexcept
    {
        return droppedLines.load (std::memory_order_relaxed);
    }

private:
    class LineQueue;

    std::atomic<bool> enabled{false};
    std::atomic<uint32_t> session{0}; // lines of an earlier opening are never written
    std::atomic<int64_t> startNanos{0};
    std::atomic<uint64_t> droppedLines{0};
    std::atomic<LineQueue*> queue{nullptr}; // set once, by the first open()

    mutable std::mutex mutex; // the file and the queue's reading side; never taken on an audio thread
    std::unique_ptr<LineQueue> queueStorage;
    std::unique_ptr<juce::FileOutputStream> stream;

    void writeDirectLocked (const char* text, size_t length);
    /** The start and stop lines: as they read, without a time stamp. */
    void writeMarkerLocked (const char* text);
    void writeDirect (const char* text, size_t length);
    template <typename Fill>
    void queueLine (size_t textLength, Fill&& fill) noexcept;
    void drainLocked ();

    friend struct EngineDebugLogTestAccess;

    JUCE_DECLARE_NON_COPYABLE (EngineDebugLog)
};

/** The one instance, created thread-safely on first use. */
EngineDebugLog& engineDebugLogStream ();

/** Message thread: opens "mpe_record.log" in the given application-data folder (created when
    missing), replacing an older file. */
void openEngineDebugLog (const juce::File& appDataFolder);

/** Message thread, every tick of the editor's timer: writes the queued lines to the open log; a
    file "MPE_RECORD_LOG" on the desktop while the log is off is deleted and opens the log; a file
    "MPE_RECORD_STOP" while it is on is deleted and closes it. */
void pollDebugLogTriggers (const juce::File& desktopFolder, const juce::File& appDataFolder);

/** The user's desktop folder: $XDG_DESKTOP_DIR when it names an absolute path, else the desktop
    entry of the user's XDG folder list, else ~/Desktop. */
juce::File engineDebugLogDesktopFolder ();

} // namespace quirkstave
