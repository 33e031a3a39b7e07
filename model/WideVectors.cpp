/*
 * Tests the processor's features once, on first call, and keeps the answer; other targets always
 * get false.
 */
#include "model/WideVectors.h"

namespace quirkstave
{

bool wideVectorsPay () noexcept
{
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool pays = []
    {
        // Fills the feature data read below, in case a static initialiser calls this early.
        __builtin_cpu_init ();
        return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512bw")
               && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512vl")
               && __builtin_cpu_supports ("avx512vbmi2");
    }();
    return pays;
#else
    return false;
#endif
}

} // namespace quirkstave
