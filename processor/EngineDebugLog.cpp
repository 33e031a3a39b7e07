/*
 * Writes time-stamped lines to one process-wide log file, switched by marker files that a timer
 * tick polls for. The atomic flag is the cheap gate that writers test without a lock; the mutex
 * guards the stream, the file name and the start time. Opening raises the flag only after the
 * stream is in place, and closing lowers it before the stream goes, so a writer that slips through
 * in between finds a null stream under the lock and writes nothing.
 */
#include "processor/EngineDebugLog.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace
{
int64_t steadyNanos() noexcept
{
    return (int64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void EngineDebugLog::write (const char* text)
{
    if (! isEnabled())
        return;

    const std::lock_guard<std::mutex> lock (mutex);
    writeLocked (text);
}

void EngineDebugLog::log (const juce::String& text)
{
    if (isEnabled())
        write (text.toRawUTF8());
}

void EngineDebugLog::writeLocked (const char* text)
{
    if (stream == nullptr || stream->failedToOpen())
        return;

    // Whole milliseconds, cut off rather than rounded: 1,999,999 ns after the start gives "1ms".
    const auto elapsedMs = (steadyNanos() - startNanos) / 1000000;
    char stamp[32];
    const int stampLength = std::snprintf (stamp, sizeof (stamp), "%lldms  ", (long long) elapsedMs);

    stream->write (stamp, (size_t) stampLength);
    stream->write (text, std::strlen (text));
    stream->writeByte ('\n');
    // A crash should leave its last line on disk.
    stream->flush();
}

void EngineDebugLog::open (const juce::File& logFile)
{
    const std::lock_guard<std::mutex> lock (mutex);

    stream.reset();
    file = logFile;
    logFile.getParentDirectory().createDirectory();
    logFile.deleteFile();

    stream = std::make_unique<juce::FileOutputStream> (logFile);
    startNanos = steadyNanos();
    enabled.store (true, std::memory_order_release);
    // Not write(): the mutex is already held here, and one thread must not lock a std::mutex
    // twice.
    writeLocked ("=== MPE Record Log Started ===");
}

void EngineDebugLog::close()
{
    enabled.store (false, std::memory_order_release);

    const std::lock_guard<std::mutex> lock (mutex);
    // The flag is already down, so write() would drop this line.
    writeLocked ("=== STOPPED ===");
    stream.reset();
}

juce::File EngineDebugLog::getFile() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return file;
}

EngineDebugLog& engineDebugLogStream()
{
    static EngineDebugLog instance;
    return instance;
}

void openEngineDebugLog (const juce::File& appDataFolder)
{
    appDataFolder.createDirectory();
    engineDebugLogStream().open (appDataFolder.getChildFile ("mpe_record.log"));
}

void pollEngineDebugLogMarkers (const juce::File& desktopFolder, const juce::File& appDataFolder)
{
    if (desktopFolder == juce::File())
        return;

    auto& log = engineDebugLogStream();
    const auto startMarker = desktopFolder.getChildFile ("MPE_RECORD_LOG");
    const auto stopMarker = desktopFolder.getChildFile ("MPE_RECORD_STOP");

    if (startMarker.existsAsFile() && ! log.isEnabled())
    {
        // With both markers present and the log off, this call opens the log and the test below
        // closes it again.
        startMarker.deleteFile();
        openEngineDebugLog (appDataFolder);
    }

    if (stopMarker.existsAsFile() && log.isEnabled())
    {
        stopMarker.deleteFile();
        log.close();
    }
}

juce::File engineDebugLogDesktopFolder()
{
    if (const char* fromEnvironment = std::getenv ("XDG_DESKTOP_DIR"))
    {
        const auto path = juce::String::fromUTF8 (fromEnvironment);

        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }

    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}
