// A plug-in module that takes its host down the moment it is asked for its plug-ins, as a broken
// plug-in would: the VST3 factory and the CLAP entry's init both crash.

#include <csignal>

extern "C"
{
    __attribute__ ((visibility ("default"))) void* GetPluginFactory ()
    {
        std::raise (SIGSEGV);
        return nullptr;
    }
}
