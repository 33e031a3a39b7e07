#pragma once

#include <cmath>

namespace quirkstave
{

/** 20·log10 (gain), not below floorDb; floorDb itself for a gain of 0 or less. Any thread. */
inline float gainToDecibels (float gain, float floorDb) noexcept
{
    if (! (gain > 0.0f))
        return floorDb;
    const float db = 20.0f * std::log10 (gain);
    return db > floorDb ? db : floorDb;
}

} // namespace quirkstave
