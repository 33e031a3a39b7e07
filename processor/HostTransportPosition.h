#pragma once

namespace quirkstave
{

/** The host's position in beats at the last block, valid only when the host gave one. */
struct HostTransportPosition
{
    bool valid = false;
    double beats = 0.0;
};

} // namespace quirkstave
