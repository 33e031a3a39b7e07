#include "engine/EngineDebugLog.h"
#include "base/UsableHome.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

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

/** "<elapsed ms>ms  " into stamp; returns its length. */
int stampOf (char (&stamp)[32], int64_t startNanos) noexcept
{
    const auto elapsedMs = (steadyNanos () - startNanos) / 1000000;
    return std::clamp (std::snprintf (stamp, sizeof (stamp), "%lldms  ", (long long) elapsedMs), 0,
                       (int) sizeof (stamp) - 1);
}

thread_local int audioThreadDepth = 0;
const char* const started = "=== MPE Record Log Started ===";
const char* const stopped = "=== STOPPED ===";
} // namespace

//==============================================================================
/** A multi-producer, single-consumer ring of whole lines, each contiguous behind an 8-byte header
    (session, length + 1). A producer reserves its bytes with one compare-and-swap on the write
    position, fills them and commits with a release store of the length; the consumer writes out
    the committed lines in order, stops at the first one still being filled, and zeroes what it
    read before handing it back. A line that would cross the ring's end leaves a skip record
    there and starts at the beginning. */
class EngineDebugLog::LineQueue
{
public:
    LineQueue () : bytes (new (std::align_val_t (8)) char[(size_t) queueBytes]()) {}

    /** Producer: room for textBytes of a line, or nullptr when the ring has none. */
    char* reserve (size_t textBytes, uint64_t& at) noexcept
    {
        const uint64_t need = roundUp (sizeof (Header) + textBytes);
        if (need > (uint64_t) queueBytes / 2)
            return nullptr;
        uint64_t w = writePos.load (std::memory_order_relaxed);
        uint64_t tail = 0;
        for (;;)
        {
            const uint64_t r = readPos.load (std::memory_order_acquire);
            tail = (uint64_t) queueBytes - (w & mask);
            const uint64_t total = need <= tail ? need : tail + need;
            if (total > (uint64_t) queueBytes - (w - r))
                return nullptr;
            if (writePos.compare_exchange_weak (w, w + total, std::memory_order_relaxed))
                break;
        }
        if (need > tail)
        {
            commitHeader (w, 0, skipMark);
            w += tail;
        }
        at = w;
        return bytes.get () + (w & mask) + sizeof (Header);
    }

    /** Producer: the reserved line at is complete. */
    void commit (uint64_t at, uint32_t session, size_t textBytes) noexcept
    {
        commitHeader (at, session, (uint32_t) textBytes + 1);
    }

    /** Consumer: visit (session, text, length) for every committed line, then frees them. */
    template <typename Visit>
    void drain (Visit&& visit)
    {
        uint64_t r = readPos.load (std::memory_order_relaxed);
        const uint64_t w = writePos.load (std::memory_order_acquire);
        while (r < w)
        {
            char* const record = bytes.get () + (r & mask);
            const uint32_t mark = __atomic_load_n (lengthWord (record), __ATOMIC_ACQUIRE);
            if (mark == 0)
                break;
            uint64_t size = (uint64_t) queueBytes - (r & mask);
            if (mark != skipMark)
            {
                uint32_t session = 0;
                std::memcpy (&session, record, sizeof (session));
                visit (session, record + sizeof (Header), (int) (mark - 1));
                size = roundUp (sizeof (Header) + mark - 1);
            }
            std::memset (record, 0, (size_t) size);
            r += size;
        }
        readPos.store (r, std::memory_order_release);
    }

private:
    struct Header
    {
        uint32_t session, length;
    };
    static constexpr uint32_t skipMark = 0xffffffffu;
    static constexpr uint64_t mask = (uint64_t) queueBytes - 1;
    static_assert ((queueBytes & (queueBytes - 1)) == 0, "the queue size must be a power of two");

    static uint64_t roundUp (uint64_t n) noexcept { return (n + 7) & ~(uint64_t) 7; }
    static uint32_t* lengthWord (char* record) noexcept
    {
        return reinterpret_cast<uint32_t*> (record + sizeof (uint32_t));
    }
    void commitHeader (uint64_t at, uint32_t session, uint32_t mark) noexcept
    {
        char* const record = bytes.get () + (at & mask);
        std::memcpy (record, &session, sizeof (session));
        __atomic_store_n (lengthWord (record), mark, __ATOMIC_RELEASE);
    }

    struct Free
    {
        void operator() (char* p) const noexcept { ::operator delete[] (p, std::align_val_t (8)); }
    };
    std::unique_ptr<char[], Free> bytes;
    alignas (64) std::atomic<uint64_t> writePos{0};
    alignas (64) std::atomic<uint64_t> readPos{0};
};

//==============================================================================
EngineDebugLog::EngineDebugLog () = default;

EngineDebugLog::~EngineDebugLog () = default;

EngineDebugLog::AudioThreadScope::AudioThreadScope () noexcept
{
    ++audioThreadDepth;
}

EngineDebugLog::AudioThreadScope::~AudioThreadScope ()
{
    --audioThreadDepth;
}

bool EngineDebugLog::onAudioThread () noexcept
{
    return audioThreadDepth > 0;
}

void EngineDebugLog::write (const char* text) noexcept
{
    if (! isEnabled () || text == nullptr)
        return;
    const size_t length = std::strlen (text);
    if (onAudioThread ())
    {
        queueLine (length, [text, length] (char* to) { std::memcpy (to, text, length); });
        return;
    }
    writeDirect (text, length);
}

template <typename Fill>
void EngineDebugLog::queueLine (size_t textLength, Fill&& fill) noexcept
{
    // Taken before the flag, so a line that straddles a close and the next open is never written.
    const auto openedAs = session.load (std::memory_order_acquire);
    auto* const lines = queue.load (std::memory_order_acquire);
    if (! isEnabled () || lines == nullptr)
        return;
    char stamp[32];
    const int stampLength = stampOf (stamp, startNanos.load (std::memory_order_relaxed));
    // One byte more than the line: a formatter may end it with a zero, which the line feed replaces.
    const size_t total = (size_t) stampLength + textLength + 1;
    uint64_t at = 0;
    char* to = lines->reserve (total, at);
    if (to == nullptr)
    {
        droppedLines.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    std::memcpy (to, stamp, (size_t) stampLength);
    fill (to + stampLength);
    to[total - 1] = '\n';
    lines->commit (at, openedAs, total);
}

void EngineDebugLog::writeDirect (const char* text, size_t length)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (! isEnabled ())
        return;
    // Lines the audio threads queued come first.
    drainLocked ();
    writeDirectLocked (text, length);
}

void EngineDebugLog::writeFormatted (const char* format, ...) noexcept
{
    if (! isEnabled () || format == nullptr)
        return;
    va_list args, again;
    va_start (args, format);
    va_copy (again, args);
    const int length = std::vsnprintf (nullptr, 0, format, args);
    va_end (args);
    if (length >= 0)
    {
        if (onAudioThread ())
            queueLine ((size_t) length, [&] (char* to) { std::vsnprintf (to, (size_t) length + 1, format, again); });
        else
        {
            std::vector<char> text ((size_t) length + 1);
            std::vsnprintf (text.data (), text.size (), format, again);
            writeDirect (text.data (), (size_t) length);
        }
    }
    va_end (again);
}

void EngineDebugLog::log (const juce::String& text)
{
    if (isEnabled ())
        write (text.toRawUTF8 ());
}

void EngineDebugLog::writeDirectLocked (const char* text, size_t length)
{
    if (stream == nullptr || stream->failedToOpen ())
        return;

    char stamp[32];
    const int stampLength = stampOf (stamp, startNanos.load (std::memory_order_relaxed));
    stream->write (stamp, (size_t) stampLength);
    stream->write (text, length);
    stream->writeByte ('\n');
}

void EngineDebugLog::writeMarkerLocked (const char* text)
{
    if (stream == nullptr || stream->failedToOpen ())
        return;
    stream->write (text, std::strlen (text));
    stream->writeByte ('\n');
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

    // Unbuffered: every line reaches the file as it is written, so it stays there if the process
    // crashes later, without a sync to the disk for each line (JUCE's flush syncs).
    stream = std::make_unique<juce::FileOutputStream> (logFile, 0);
    startNanos.store (steadyNanos (), std::memory_order_relaxed);
    enabled.store (true, std::memory_order_release);
    writeMarkerLocked (started);
}

void EngineDebugLog::close ()
{
    enabled.store (false, std::memory_order_release);

    const std::lock_guard<std::mutex> lock (mutex);
    drainLocked ();
    writeMarkerLocked (stopped);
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
