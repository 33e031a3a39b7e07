#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quirkstave
{

struct BusSegment;

/** The shared memory of one voice bus: this header, then the ring. Both sides map the same bytes,
    so the layout is fixed: little-endian, offsets as below, 131192 bytes in all. */
struct VoiceBusHeader
{
    static constexpr std::uint32_t currentMagic = 0x53564232;
    static constexpr int ringSize = 32768; // samples
    static constexpr std::size_t headerBytes = 120;
    static constexpr std::size_t totalBytes = headerBytes + sizeof (float) * (std::size_t) ringSize;

    std::uint32_t magic;    // 0 until initialised
    std::uint32_t writePos; // samples written since initialisation (sender)
    std::uint32_t readPos;  // samples consumed (reader)
    std::uint32_t reserved0;
    std::uint64_t sampleRateBits; // the sender's rate, an IEEE double, stored every block
    std::uint64_t senderCounter;  // one per written block
    std::uint64_t readerCounter;  // one per read call
    std::uint64_t senderId;       // the last sender that wrote; 0 none
    std::uint64_t readerId;       // the last reader that read; 0 none
    std::uint8_t reserved1[64];

    float* ring () noexcept { return reinterpret_cast<float*> (reinterpret_cast<std::uint8_t*> (this) + headerBytes); }
    /** The sender's rate as last stored. Any thread. */
    double sampleRate () const noexcept;
};
static_assert (offsetof (VoiceBusHeader, writePos) == 4 && offsetof (VoiceBusHeader, readPos) == 8);
static_assert (offsetof (VoiceBusHeader, sampleRateBits) == 16 && offsetof (VoiceBusHeader, senderCounter) == 24);
static_assert (offsetof (VoiceBusHeader, readerCounter) == 32 && offsetof (VoiceBusHeader, senderId) == 40);
static_assert (offsetof (VoiceBusHeader, readerId) == 48 && sizeof (VoiceBusHeader) == VoiceBusHeader::headerBytes);
static_assert (VoiceBusHeader::totalBytes == 131192);

/** "A" + index for 0..7, "A" below, "H" above. Any thread. */
std::string voiceBusLetter (int index);

/** One party's handle on one of the eight voice buses, shared memory through which the Audio
    Send plug-in hands a track's mono audio to a running instance. The sender writes blocks, the
    reader reads them; neither ever waits for the other. Positions are free-running 32-bit
    counters, so every distance is an unsigned difference and wrapping needs no special case.
    Another process writes these bytes: every position read from them is bounded and masked, and
    a sample that is no finite number reads as silence. The memory is a segment sealed against
    shrinking and handed over by descriptor under the bus's name, so no program can cut it from
    under a mapping.

    open and close: message thread, while no block uses the handle. read, available, resync and
    write: the one thread that runs the party's blocks (the audio thread). The rest: any thread. */
class VoiceBus
{
public:
    VoiceBus ();
    ~VoiceBus ();
    VoiceBus (const VoiceBus&) = delete;
    VoiceBus& operator= (const VoiceBus&) = delete;

    /** Maps the bus of that index, creating it when no party has; a fresh or zeroed bus is
        initialised, one with a foreign magic is kept but marked mismatched. False, with nothing
        mapped, when the shared memory cannot be had. */
    bool open (int index);
    /** Unmaps; the shared header is left as it is. */
    void close () noexcept;

    bool isMapped () const noexcept { return header != nullptr; }
    /** Mapped and of this layout: blocks may be read and written. */
    bool isConnected () const noexcept { return header != nullptr && ! versionMismatch.load (); }
    int getOpenIndex () const noexcept { return bus; }
    std::uint64_t getId () const noexcept { return id; }
    std::uint32_t getConflictCount () const noexcept { return conflictCount.load (); }
    bool isVersionMismatched () const noexcept { return versionMismatch.load (); }
    /** The mapped header (null when none), for status displays. */
    const VoiceBusHeader* getHeader () const noexcept { return header; }

    //============================================================================== reader
    /** Samples waiting, at most the ring's size. */
    int available () const noexcept;
    /** Copies up to count waiting samples (skipping to the newest ring's worth when overrun) and
        counts the call; returns how many were copied. Not-a-number and infinities come out as 0. */
    int read (float* destination, int count) noexcept;
    /** Drops everything unread. */
    void resync () noexcept;
    /** The sender's block counter, 0 when nothing is mapped: it moves while a sender is alive. */
    std::uint64_t senderCounter () const noexcept;

    //============================================================================== sender
    /** One block: claims the sender slot, stores the rate, counts the block and appends the
        samples. Nothing when not connected. */
    void write (const float* samples, int count, double sampleRate) noexcept;
    /** Appends samples and publishes the new write position, without counting a block. */
    void writeSamples (const float* samples, int count) noexcept;

    //============================================================================== foreign buses
    /** For a mismatched bus, called at each refresh of a party's interface with the time in
        milliseconds: once the counters at bytes 24 and 32 have stood still for two seconds, the
        bus is taken over as this layout's. True when it was. Message thread. */
    bool reclaimIfStale (double nowMs) noexcept;

    /** Test programs give their buses names of their own, so that runs never meet another's or a
        user's. Before any bus opens; message thread. */
    static void useNamePrefix (const std::string& prefix);
    /** The name of a bus under the current prefix: a peer asks for the bus's segment at the local
        socket of this name in the abstract namespace. Any thread. */
    static std::string nameOf (int index);

private:
    void initialise () noexcept;

    VoiceBusHeader* header = nullptr;
    int bus = -1;
    BusSegment* segment = nullptr;
    std::uint64_t id;
    std::atomic<std::uint32_t> conflictCount{0};
    std::atomic<bool> versionMismatch{false};
    std::int64_t staleCounterSum = -1;
    double staleSinceMs = 0.0;
};

} // namespace quirkstave
