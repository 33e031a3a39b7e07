#pragma once

#include <cstdlib>

namespace quirkstave
{

/** Whether the effects' hot loops may take their AVX2 builds: the processor has AVX2 and the
    environment does not set QUIRKSTAVE_PLAIN_KERNELS (the tests set it to run the plain builds
    too, which a machine with AVX2 would never choose). Read once per kernel at load time, before
    any audio thread runs. Any thread. */
inline bool effectKernelsUseAvx2 () noexcept
{
#if defined(__GNUC__) && defined(__x86_64__)
    if (std::getenv ("QUIRKSTAVE_PLAIN_KERNELS") != nullptr)
        return false;
    __builtin_cpu_init ();
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

} // namespace quirkstave
