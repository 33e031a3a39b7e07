/*
 * Swaps environment variables for a test and puts them back when the object goes. TempHome passes
 * each change through set (), which records the old value for the destructor; TempFolder does the
 * same for TMPDIR alone. The environment belongs to the whole process, so nested objects must end
 * in the reverse order of their making.
 */
#include "tests/support/TempHome.h"

#include <cstdlib>
#include <string>

namespace quirkstave::test
{
TempHome::TempHome ()
{
    // mkdtemp writes the unique ending over the X's, so this must be a writable array.
    char pattern[] = "/tmp/quirkstave-home-XXXXXX";
    const char* made = ::mkdtemp (pattern);
    jassert (made != nullptr);
    root = juce::File (juce::String (made != nullptr ? made : "/tmp/quirkstave-home-fallback"));
    root.createDirectory ();

    const auto sub = [this] (const char* name)
    {
        auto f = root.getChildFile (name);
        f.createDirectory ();
        return f.getFullPathName ();
    };

    set ("HOME", root.getFullPathName ());
    set ("XDG_CONFIG_HOME", sub (".config"));
    set ("XDG_DATA_HOME", sub (".local/share"));
    set ("XDG_CACHE_HOME", sub (".cache"));
    set ("XDG_DOCUMENTS_DIR", sub ("Documents"));
    set ("XDG_DESKTOP_DIR", sub ("Desktop"));
    set ("XDG_MUSIC_DIR", sub ("Music"));
    // A standalone started by a test hands files only to other starts of the same test.
    set ("XDG_RUNTIME_DIR", sub (".cache/run"));
    // No test asks the maker's services; one that needs them points this at a local server.
    set ("QUIRKSTAVE_SERVICES_URL", "off");
}

TempHome::~TempHome ()
{
    // Undone in reverse, so that a name set twice would end with its oldest value. A variable that
    // was unset is removed again, not left empty.
    for (auto it = saved.rbegin (); it != saved.rend (); ++it)
    {
        if (it->second.first)
            ::setenv (it->first.toRawUTF8 (), it->second.second.toRawUTF8 (), 1);
        else
            ::unsetenv (it->first.toRawUTF8 ());
    }

    root.deleteRecursively (false);
}

TempFolder::TempFolder ()
{
    const char* outer = std::getenv ("TMPDIR");
    hadOld = outer != nullptr;
    old = hadOld ? juce::String (outer) : juce::String ();
    // Made before TMPDIR changes, so a nested folder lies inside the outer one.
    root = makeTempFolder ("quirkstave-tmp");
    ::setenv ("TMPDIR", root.getFullPathName ().toRawUTF8 (), 1);
}

TempFolder::~TempFolder ()
{
    if (hadOld)
        ::setenv ("TMPDIR", old.toRawUTF8 (), 1);
    else
        ::unsetenv ("TMPDIR");
    root.deleteRecursively (false);
}

juce::File makeTempFolder (const juce::String& prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (prefix + "-XXXXXX")
                       .getFullPathName ()
                       .toStdString ();
    const char* made = ::mkdtemp (pattern.data ());
    jassert (made != nullptr);
    // `made` points into `pattern`, so the path is copied out here. A failure gives an empty File.
    return made != nullptr ? juce::File (juce::String (made)) : juce::File ();
}

void TempHome::set (const char* name, const juce::String& value)
{
    const char* old = std::getenv (name);
    // The old value is copied before setenv, which may invalidate the pointer from getenv.
    saved.push_back ({name, {old != nullptr, old != nullptr ? juce::String (old) : juce::String ()}});
    ::setenv (name, value.toRawUTF8 (), 1);
}
} // namespace quirkstave::test
