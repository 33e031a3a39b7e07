// A stand-in for native code a sketch must not be able to run: loading this file writes a marker.
#include <cstdio>
#include <cstdlib>

__attribute__ ((constructor)) static void writeMarkerWhenLoaded ()
{
    if (const char* path = std::getenv ("QUIRKSTAVE_PROBE_MARKER"))
        if (std::FILE* f = std::fopen (path, "w"))
        {
            std::fputs ("loaded\n", f);
            std::fclose (f);
        }
}
