/*
 * Streams float samples between processes through a ring in a shared segment. The sender moves
 * writePos and the reader moves readPos; both run on freely as 32-bit counts and are masked only
 * to index the ring. The sender never waits for the reader, so a reader that falls behind loses
 * the oldest samples. After open has found a foreign magic, reclaimIfStale has to be called
 * repeatedly until the segment proves idle and is set up afresh.
 */
#include "voice/bus/VoiceBus.h"

#include "voice/bus/BusSegments.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

namespace quirkstave
{

namespace
{
// Masking equals modulo only while ringSize is a power of two: with a ring of 8, position 10 & 7
// gives slot 2.
constexpr std::uint32_t ringMask = (std::uint32_t) VoiceBusHeader::ringSize - 1;

std::string& namePrefix ()
{
    static std::string prefix = "QuirkstaveVoiceBus_";
    return prefix;
}

std::uint32_t randomWord ()
{
    thread_local std::mt19937 generator (
        (std::uint32_t) std::chrono::high_resolution_clock::now ().time_since_epoch ().count ()
        ^ (std::uint32_t) std::hash<std::thread::id> () (std::this_thread::get_id ()));
    return generator ();
}

template <typename T>
T loadAcquire (const T& field) noexcept
{
    // Pairs with storeRelease: whoever loads a position also sees everything written before it was
    // stored.
    return __atomic_load_n (&field, __ATOMIC_ACQUIRE);
}

// By the bits, so that no optimisation of floating point can take the test away.
void silenceNonFinite (float* samples, std::uint32_t count) noexcept
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        // An exponent of all ones is infinity or NaN: 0x7fc00000 is caught, while 1.0f
        // (0x3f800000) passes.
        if ((bits & 0x7f800000u) == 0x7f800000u)
            samples[i] = 0.0f;
    }
}

template <typename T>
void storeRelease (T& field, T value) noexcept
{
    __atomic_store_n (&field, value, __ATOMIC_RELEASE);
}
} // namespace

double VoiceBusHeader::sampleRate () const noexcept
{
    const auto bits = loadAcquire (sampleRateBits);
    double rate;
    std::memcpy (&rate, &bits, sizeof (rate));
    return rate;
}

std::string voiceBusLetter (int index)
{
    return std::string (1, (char) ('A' + std::clamp (index, 0, 7)));
}

VoiceBus::VoiceBus ()
{
    const std::uint64_t high = randomWord ();
    const std::uint64_t low = randomWord ();
    // The set low bit keeps the id from being 0, which read and write take to mean nobody yet.
    id = (high << 32) | low | 1u;
}

VoiceBus::~VoiceBus ()
{
    close ();
}

void VoiceBus::useNamePrefix (const std::string& prefix)
{
    namePrefix () = prefix;
}

std::string VoiceBus::nameOf (int index)
{
    return namePrefix () + voiceBusLetter (index);
}

bool VoiceBus::open (int index)
{
    close ();
    // Each bus answers for itself: a foreign one opened before says nothing about this one.
    versionMismatch = false;

    bool created = false;
    segment = bus_segments::acquire (nameOf (index), VoiceBusHeader::totalBytes, created);
    if (segment == nullptr)
        return false;

    header = static_cast<VoiceBusHeader*> (bus_segments::view (segment));
    const auto magic = loadAcquire (header->magic);
    // New segments are all zeros, so a zero magic means that nobody has stamped this one yet, even
    // if a peer handed it out.
    if (created || magic == 0)
        initialise ();
    else if (magic != VoiceBusHeader::currentMagic)
    {
        versionMismatch = true;
        // No ordinary counter sum matches -1, so the first reclaimIfStale call starts the clock.
        staleCounterSum = -1;
        staleSinceMs = 0.0;
    }
    bus = index;
    return true;
}

void VoiceBus::close () noexcept
{
    // Cleared before the release, which may unmap the memory it points into.
    header = nullptr;
    bus_segments::release (segment);
    segment = nullptr;
    bus = -1;
}

void VoiceBus::initialise () noexcept
{
    std::memset (static_cast<void*> (header), 0, VoiceBusHeader::totalBytes);
    // Stamped last, so a process that loads the magic with acquire finds the header already
    // cleared.
    __atomic_exchange_n (&header->magic, VoiceBusHeader::currentMagic, __ATOMIC_SEQ_CST);
}

int VoiceBus::available () const noexcept
{
    if (! isConnected ())
        return 0;
    // Unsigned subtraction survives the wrap of the counts: writePos 5 less readPos 0xFFFFFFFE is
    // 7.
    const std::uint32_t waiting = loadAcquire (header->writePos) - loadAcquire (header->readPos);
    return (int) std::min<std::uint32_t> (waiting, (std::uint32_t) VoiceBusHeader::ringSize);
}

int VoiceBus::read (float* destination, int count) noexcept
{
    if (! isConnected () || destination == nullptr || count < 1)
        return 0;

    const auto other = loadAcquire (header->readerId);
    // Two readers taking turns each find the other's id and keep counting; a single change of
    // reader counts once.
    if (other != 0 && other != id)
        conflictCount.fetch_add (1);
    storeRelease (header->readerId, id);
    // Counted even when no samples wait, as a sign of life.
    __atomic_fetch_add (&header->readerCounter, (std::uint64_t) 1, __ATOMIC_ACQ_REL);

    const std::uint32_t w = loadAcquire (header->writePos);
    std::uint32_t r = loadAcquire (header->readPos);
    std::uint32_t waiting = w - r;
    if (waiting > (std::uint32_t) VoiceBusHeader::ringSize)
    {
        // Overrun: jump to the oldest sample still held. With a ring of 8, writePos 20 and readPos
        // 5, reading resumes at 12.
        r = w - (std::uint32_t) VoiceBusHeader::ringSize;
        waiting = (std::uint32_t) VoiceBusHeader::ringSize;
    }

    const auto n = std::min<std::uint32_t> ((std::uint32_t) count, waiting);
    const float* ring = header->ring ();
    const std::uint32_t start = r & ringMask;
    const std::uint32_t first = std::min<std::uint32_t> (n, (std::uint32_t) VoiceBusHeader::ringSize - start);
    // Two copies cover the wrap: with a ring of 8, 5 samples from slot 6 are 2 at the end and 3
    // from slot 0.
    std::memcpy (destination, ring + start, sizeof (float) * first);
    std::memcpy (destination + first, ring, sizeof (float) * (n - first));
    storeRelease (header->readPos, r + n);
    // Filtered in the caller's copy, since another process can still write to the ring.
    silenceNonFinite (destination, n);
    return (int) n;
}

void VoiceBus::resync () noexcept
{
    // Drops the backlog by moving the reader up to the sender's position.
    if (isConnected ())
        storeRelease (header->readPos, loadAcquire (header->writePos));
}

std::uint64_t VoiceBus::senderCounter () const noexcept
{
    // Asks only for a mapped header, so it answers during a version mismatch too.
    return header != nullptr ? loadAcquire (header->senderCounter) : 0;
}

void VoiceBus::write (const float* samples, int count, double sampleRate) noexcept
{
    if (! isConnected () || samples == nullptr || count < 1)
        return;

    const auto other = loadAcquire (header->senderId);
    if (other != 0 && other != id)
        conflictCount.fetch_add (1);
    storeRelease (header->senderId, id);
    std::uint64_t rateBits;
    std::memcpy (&rateBits, &sampleRate, sizeof (rateBits));
    // Published before the samples, so a reader that sees the new writePos sees this rate or a
    // later one.
    storeRelease (header->sampleRateBits, rateBits);
    __atomic_fetch_add (&header->senderCounter, (std::uint64_t) 1, __ATOMIC_ACQ_REL);
    writeSamples (samples, count);
}

void VoiceBus::writeSamples (const float* samples, int count) noexcept
{
    if (! isConnected () || samples == nullptr || count < 1)
        return;

    // One sender per bus: the position is read plainly and published after the samples.
    const std::uint32_t w = __atomic_load_n (&header->writePos, __ATOMIC_RELAXED);
    float* ring = header->ring ();
    for (std::uint32_t i = 0; i < (std::uint32_t) count; ++i)
        ring[(w + i) & ringMask] = samples[i];
    storeRelease (header->writePos, w + (std::uint32_t) count);
}

bool VoiceBus::reclaimIfStale (double nowMs) noexcept
{
    if (header == nullptr || ! versionMismatch.load ())
        return false;

    // The counters sit at the same bytes whatever the foreign layout, so they are read from there.
    const auto sum = (std::int64_t) (loadAcquire (header->readerCounter) + loadAcquire (header->senderCounter));
    if (sum != staleCounterSum)
    {
        staleCounterSum = sum;
        staleSinceMs = nowMs;
        return false;
    }
    // A sum first seen at 1000 ms and unchanged since is refused at 2999 ms and reclaimed at 3000
    // ms; any movement restarts the wait.
    if (nowMs - staleSinceMs < 2000.0)
        return false;

    initialise ();
    versionMismatch = false;
    return true;
}

} // namespace quirkstave
