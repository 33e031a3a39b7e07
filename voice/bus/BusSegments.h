#pragma once

#include <cstddef>
#include <string>

namespace quirkstave
{

struct BusSegment;

/** The memory behind the voice buses of this process. A bus is a sealed anonymous segment that
    one holder hands out, by descriptor over a local socket of the bus's name, to every other
    process of the same user that opens it. The seal forbids shrinking: no program, not even one
    holding the segment, can cut the bytes from under a mapping, so touching them never faults.
    When the holder that hands the segment out goes, another holder takes over at once.

    acquire and release: any thread but the audio thread; they may wait up to a second for a peer
    that is slow to answer. The mapping stays valid from acquire to release. */
namespace bus_segments
{
/** Maps the segment of a bus name: the one this process already holds, the one a peer hands out,
    or a new one of size bytes that this process then hands out (created true, its bytes zero).
    Null when none can be had: the name is taken by another user, or the peer hands out something
    that is not a sealed segment of at least size bytes. */
BusSegment* acquire (const std::string& name, std::size_t size, bool& created);
void release (BusSegment*) noexcept;
/** The start of the mapped bytes. */
void* view (const BusSegment*) noexcept;
} // namespace bus_segments

} // namespace quirkstave
