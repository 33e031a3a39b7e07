#pragma once

namespace quirkstave
{

/** Whether 512-bit vector code pays on this processor: it has AVX-512 F, BW, DQ and VL, and is one
    recent enough (it has VBMI2 too: Ice Lake, Zen 4 and later) to lower a core's clock little or
    not at all after such code; the older ones slow what else the core runs, a host's audio among it. The
    wide paths are chosen by it, and the tests that force them ask it first. Any thread. */
bool wideVectorsPay () noexcept;

} // namespace quirkstave
