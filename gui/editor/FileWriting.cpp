/*
 * Appends host messages to the breadcrumb log, building each line in memory first and opening the
 * file only for the write.
 */
#include "gui/editor/FileWriting.h"
#include "settings/Folders.h"

namespace quirkstave
{
juce::File hostBreadcrumbFile ()
{
    const auto folder = usesMakerFolders () ? appDataFolder () : oldAppDataFolder ();
    return folder.getChildFile ("plugin_load_breadcrumbs.log");
}

void appendHostBreadcrumb (const juce::String& text)
{
    const auto file = hostBreadcrumbFile ();
    if (! file.getParentDirectory ().isDirectory ())
        return;

    const auto stamp = juce::Time::getCurrentTime ().formatted ("%H:%M:%S");
    const auto line = stamp + "  [host] " + text + "\n";
    juce::String crlf;
    crlf.preallocateBytes ((size_t) line.getNumBytesAsUTF8 () + 16);
    juce::juce_wchar previous = 0;
    for (auto p = line.getCharPointer (); ! p.isEmpty ();)
    {
        const auto c = p.getAndAdvance ();
        // Only a bare line feed gains a carriage return, so text that already holds CR LF is not
        // doubled.
        if (c == '\n' && previous != '\r')
            crlf << '\r';
        crlf << juce::String::charToString (c);
        previous = c;
    }

    juce::FileOutputStream out (file, 16384);
    if (! out.openedOk ())
        return;
    // Starts at the file's present end, which keeps the earlier lines.
    out.setPosition (out.getFile ().getSize ());
    // The null line ending leaves the breaks built above as they are.
    out.writeText (crlf, false, false, nullptr);
    out.flush ();
}

} // namespace quirkstave
