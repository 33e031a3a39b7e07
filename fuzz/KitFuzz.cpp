// Kit files (".qvkit") and kit packages (".qvkitz") as the drum kit loads them. A package unpacks
// into the Kits folder of a temporary home, emptied after every input.

#include "fuzz/FuzzSupport.h"
#include "instruments/BuiltInKit.h"
#include "instruments/KitFiles.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto home = quirkstave::fuzz::scratchFolder ().getChildFile ("home");
    home.createDirectory ();
    ::setenv ("HOME", home.getFullPathName ().toRawUTF8 (), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName ().toRawUTF8 (), 1);
    ::setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName ().toRawUTF8 (), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace quirkstave;

    static BuiltInKit kit;

    for (const char* name : {"Fuzzed.qvkit", "Fuzzed.qvkitz"})
    {
        loadKitOrPackage (kit, fuzz::inputFile (data, size, name).getFullPathName ());
        kit.clearToNewKit ();
    }

    for (const auto& unpacked : getKitsFolder ().findChildFiles (juce::File::findFilesAndDirectories, false))
        unpacked.deleteRecursively ();

    return 0;
}
