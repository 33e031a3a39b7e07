#include "engine/EngineDebugLog.h"
#include "base/UsableHome.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quirkstave
{

namespace
{
int64_t steadyNanos () noexcept
{
    return (int64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::steady_clock::now ().time_since_epoch ())
        .count ();
}

/** "<elapsed ms>ms  <text>\n" into line, cut to its size; returns the length. */
int stampLine (char (&line)[EngineDebugLog::maxLineBytes], int64_t startNanos, const char* text) noexcept
{
    const auto elapsedMs = (steadyNanos () - startNanos) / 1000000;
    const int stamp = std::snprintf (line, sizeof (line), "%lldms  ", (long long) elapsedMs);
    int length = std::clamp (stamp, 0, EngineDebugLog::maxLineBytes - 1);
    const auto textLength = strnlen (text, (size_t) (EngineDebugLog::maxLineBytes - 1 - length));
    std::memcpy (line + length, text, textLength);
    length += (int) textLength;
    line[length++] = '\n';
    return length;
}
} // namespace

//==============================================================================
/** A single-producer, single-consumer ring of variable-length lines, each behind a small header.
    The producer publishes a whole line with one release store; the consumer frees what it read
    with another. */
class EngineDebugLog::LineQueue
{
public:
    LineQueue () : bytes (new char[(size_t) queueBytes]) {}

    // the one producer at a time
    bool push (uint32_t session, const char* text, int length) noexcept
    {
        const uint64_t w = writePos.load (std::memory_order_relaxed);
        const uint64_t r = readPos.load (std::memory_order_acquire);
        const uint64_t needed = sizeof (Header) + (uint64_t) length;

        if (needed > (uint64_t) queueBytes - (w - r))
            return false;

        const Header header{session, (uint32_t) length};
        copyIn (w, &header, sizeof (header));
        copyIn (w + sizeof (header), text, (size_t) length);
        writePos.store (w + needed, std::memory_order_release);
        return true;
    }

    /** Consumer: visit (session, text, length) for every queued line, then frees them. */
    template <typename Visit>
    void drain (Visit&& visit)
    {
        uint64_t r = readPos.load (std::memory_order_relaxed);
        const uint64_t w = writePos.load (std::memory_order_acquire);
        char line[maxLineBytes];

        while (r < w)
        {
            Header header;
            copyOut (r, &header, sizeof (header));
            const auto length = std::min<uint32_t> (header.length, (uint32_t) maxLineBytes);
            copyOut (r + sizeof (header), line, length);
            visit (header.session, line, (int) length);
            r += sizeof (header) + header.length;
        }

        readPos.store (r, std::memory_order_release);
    }

private:
    struct Header
    {
        uint32_t session, length;
    };

    static constexpr uint64_t mask = (uint64_t) queueBytes - 1;
    static_assert ((queueBytes & (queueBytes - 1)) == 0, "the queue size must be a power of two");

    std::unique_ptr<char[]> bytes;
    alignas (64) std::atomic<uint64_t> writePos{0};
    alignas (64) std::atomic<uint64_t> readPos{0};

    void copyIn (uint64_t at, const void* from, size_t size) noexcept
    {
        const auto offset = (size_t) (at & mask);
        const auto first = std::min (size, (size_t) queueBytes - offset);
        std::memcpy (bytes.get () + offset, from, first);
        std::memcpy (bytes.get (), static_cast<const char*> (from) + first, size - first);
    }

    void copyOut (uint64_t at, void* to, size_t size) const noexcept
    {
        const auto offset = (size_t) (at & mask);
        const auto first = std::min (size, (size_t) queueBytes - offset);
        std::memcpy (to, bytes.get () + offset, first);
        std::memcpy (static_cast<char*> (to) + first, bytes.get (), size - first);
    }
};

//==============================================================================
EngineDebugLog::EngineDebugLog () = default;

EngineDebugLog::~EngineDebugLog () = default;

void EngineDebugLog::write (const char* text) noexcept
{
    // Taken before the flag, so a line that straddles a close and the next open is never written.
    const auto openedAs = session.load (std::memory_order_acquire);

    if (! isEnabled () || text == nullptr)
        return;

    auto* const lines = queue.load (std::memory_order_acquire);

    if (lines == nullptr)
        return;

    char line[maxLineBytes];
    const int length = stampLine (line, startNanos.load (std::memory_order_relaxed), text);

    // Two threads writing at once (two instances, an export): the later one gives up its line
    // rather than wait.
    if (writerBusy.exchange (true, std::memory_order_acquire))
    {
        droppedLines.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    const bool queued = lines->push (openedAs, line, length);
    writerBusy.store (false, std::memory_order_release);

    if (! queued)
        droppedLines.fetch_add (1, std::memory_order_relaxed);
}

void EngineDebugLog::writeFormatted (const char* format, ...) noexcept
{
    if (! isEnabled ())
        return;

    char text[maxLineBytes];
    va_list args;
    va_start (args, format);
    const int length = std::vsnprintf (text, sizeof (text), format, args);
    va_end (args);

    if (length >= 0)
        write (text);
}

void EngineDebugLog::log (const juce::String& text)
{
    if (isEnabled ())
        write (text.toRawUTF8 ());
}

void EngineDebugLog::writeDirectLocked (const char* text)
{
    if (stream == nullptr || stream->failedToOpen ())
        return;

    char line[maxLineBytes];
    const int length = stampLine (line, startNanos.load (std::memory_order_relaxed), text);
    stream->write (line, (size_t) length);
    stream->flush ();
}

void EngineDebugLog::drainLocked ()
{
    if (queueStorage == nullptr)
        return;

    const auto current = session.load (std::memory_order_acquire);
    const bool writable = stream != nullptr && ! stream->failedToOpen ();

    queueStorage->drain (
        [&] (uint32_t lineSession, const char* text, int length)
        {
            if (writable && lineSession == current)
                stream->write (text, (size_t) length);
        });

    // What reached the file stays there if the process crashes later.
    if (writable)
        stream->flush ();
}

void EngineDebugLog::drain ()
{
    const std::lock_guard<std::mutex> lock (mutex);
    drainLocked ();
}

void EngineDebugLog::open (const juce::File& logFile)
{
    const std::lock_guard<std::mutex> lock (mutex);

    // The lines still queued belong to the file that is being replaced.
    drainLocked ();
    stream.reset ();
    session.fetch_add (1, std::memory_order_acq_rel);

    // Made on the first opening, so that a process that never logs never holds the queue.
    if (queueStorage == nullptr)
    {
        queueStorage = std::make_unique<LineQueue> ();
        queue.store (queueStorage.get (), std::memory_order_release);
    }

    logFile.getParentDirectory ().createDirectory ();
    logFile.deleteFile ();

    stream = std::make_unique<juce::FileOutputStream> (logFile);
    startNanos.store (steadyNanos (), std::memory_order_relaxed);
    enabled.store (true, std::memory_order_release);
    writeDirectLocked ("=== MPE Record Log Started ===");
}

void EngineDebugLog::close ()
{
    enabled.store (false, std::memory_order_release);

    const std::lock_guard<std::mutex> lock (mutex);
    drainLocked ();
    writeDirectLocked ("=== STOPPED ===");
    stream.reset ();
    session.fetch_add (1, std::memory_order_acq_rel);
}

EngineDebugLog& engineDebugLogStream ()
{
    static EngineDebugLog instance;
    return instance;
}

void openEngineDebugLog (const juce::File& appDataFolder)
{
    appDataFolder.createDirectory ();
    engineDebugLogStream ().open (appDataFolder.getChildFile ("mpe_record.log"));
}

void pollDebugLogTriggers (const juce::File& desktopFolder, const juce::File& appDataFolder)
{
    auto& log = engineDebugLogStream ();
    log.drain ();

    if (desktopFolder == juce::File ())
        return;

    const auto startMarker = desktopFolder.getChildFile ("MPE_RECORD_LOG");
    const auto stopMarker = desktopFolder.getChildFile ("MPE_RECORD_STOP");

    if (startMarker.existsAsFile () && ! log.isEnabled ())
    {
        startMarker.deleteFile ();
        openEngineDebugLog (appDataFolder);
    }

    if (stopMarker.existsAsFile () && log.isEnabled ())
    {
        stopMarker.deleteFile ();
        log.close ();
    }
}

juce::File engineDebugLogDesktopFolder ()
{
    if (const char* fromEnvironment = std::getenv ("XDG_DESKTOP_DIR"))
    {
        const auto path = juce::String::fromUTF8 (fromEnvironment);

        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }

    if (usableHomePath ().empty ())
        return {};
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

} // namespace quirkstave
