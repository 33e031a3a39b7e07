#pragma once

namespace quirkstave
{

/** The value written lag + 1 writes before the write position of a ring of n floats (n above 0,
    lag 0 or more): index ((write - lag - 1) mod n + n) mod n. Any thread, on a ring it may read. */
inline float ringSampleBefore (const float* ring, int n, int write, int lag) noexcept
{
    return ring[(((write - lag - 1) % n + n) % n)];
}

} // namespace quirkstave
