/*
 * Appends time-stamped lines to a log file, opening and closing the file for each line so that
 * nothing waits in memory between calls.
 */
#include "hosting/PluginLoadBreadcrumbs.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"

#include <mutex>

namespace quirkstave
{

juce::File pluginLoadBreadcrumbFile ()
{
    return checkedChild (currentAppDataFolder (), "plugin_load_breadcrumbs.log");
}

juce::String breadcrumbLine (const juce::Time& when, const juce::String& text)
{
    juce::String out;
    out.preallocateBytes ((size_t) text.getNumBytesAsUTF8 () + 16);
    out << when.formatted ("%H:%M:%S") << ' ';
    auto p = text.getCharPointer ();
    juce::juce_wchar previous = 0;
    while (! p.isEmpty ())
    {
        const auto c = p.getAndAdvance ();
        // "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is because the previous character is
        // looked at.
        if (c == '\n' && previous != '\r')
            out << '\r';
        out << juce::String::charToString (c);
        previous = c;
    }
    return out + "\r\n";
}

void appendPluginLoadBreadcrumb (const juce::String& text)
{
    static std::mutex writing; // lines from two threads never interleave
    const std::lock_guard<std::mutex> lock (writing);
    const auto file = pluginLoadBreadcrumbFile ();
    if (! file.getParentDirectory ().createDirectory ())
        return;
    // An existing file is opened at its end. The stream is destroyed, and so flushed, before the
    // lock is released.
    juce::FileOutputStream out (file, 16384);
    if (out.openedOk ())
        out.writeText (breadcrumbLine (juce::Time::getCurrentTime (), text), false, false, nullptr);
}

} // namespace quirkstave
