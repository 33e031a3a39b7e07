/*
 * Puts a file into the desktop Trash with a plain move plus a small description file, following
 * the freedesktop.org layout of "files" and "info" side by side. The Trash folder is found first,
 * then a free name is claimed by creating the description file, and only then is the file itself
 * moved under that name. When the description cannot be written or the move fails, the claim is
 * withdrawn and the caller gets false.
 */
#include "voice/setup/FileTrash.h"
#include "base/UsableHome.h"

#include <fcntl.h>
#include <unistd.h>

namespace quirkstave
{
namespace
{
/** Percent-encodes a path as freedesktop.org's Trash format asks: everything but unreserved characters
    and "/" escaped, byte by byte of its UTF-8. */
juce::String escapedPath (const juce::String& path)
{
    juce::String out;
    for (auto* p = path.toRawUTF8 (); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        // The limit of 128 keeps each byte of a multi-byte UTF-8 character out of the letter test,
        // so "é" becomes "%C3%A9".
        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 128)
            out += (char) c;
        else if (c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out += (char) c;
        else
            out += "%" + juce::String::toHexString ((int) c).toUpperCase ().paddedLeft ('0', 2);
    }
    return out;
}
} // namespace

juce::File userTrashFolder ()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // A relative or unset XDG_DATA_HOME is ignored and the home folder is used instead.
    if (juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");
    const auto home = usableHomePath ();
    // An empty File means that no Trash is known; moveFileToTrash tests for it before building
    // paths.
    return home.empty () ? juce::File () : juce::File (home).getChildFile (".local/share/Trash");
}

bool moveFileToTrash (const juce::File& file)
{
    if (! file.existsAsFile ())
        return false;
    const auto trash = userTrashFolder ();
    if (trash == juce::File ())
        return false;
    const auto files = trash.getChildFile ("files"), info = trash.getChildFile ("info");
    if (! files.createDirectory () || ! info.createDirectory ())
        return false;
    const auto name = file.getFileNameWithoutExtension (), extension = file.getFileExtension ();
    for (int n = 0; n < 1000; ++n)
    {
        // The number goes before the extension, so a second "take.wav" becomes "take.1.wav" and
        // still opens as the same type.
        const auto trashedName = n == 0 ? file.getFileName () : name + "." + juce::String (n) + extension;
        const auto infoFile = info.getChildFile (trashedName + ".trashinfo");
        const auto target = files.getChildFile (trashedName);
        // Checked before the info file is created, so a name taken only in "files" does not get a
        // description written for it.
        if (target.exists ())
            continue;
        // Creating the info file exclusively reserves the name against another program trashing
        // a file of the same name at the same moment.
        const int fd = ::open (infoFile.getFullPathName ().toRawUTF8 (), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
        {
            // A name that is already claimed just moves on to the next number; another error, such
            // as a denied write, would repeat for each name, so it ends the search.
            if (errno == EEXIST)
                continue;
            return false;
        }
        const auto text = "[Trash Info]\nPath=" + escapedPath (file.getFullPathName ())
                          + "\nDeletionDate=" + juce::Time::getCurrentTime ().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
        const auto* bytes = text.toRawUTF8 ();
        const auto size = (ssize_t) text.getNumBytesAsUTF8 ();
        const bool written = ::write (fd, bytes, (size_t) size) == size;
        const bool closed = ::close (fd) == 0;
        // The move comes last, so the file only leaves its place once its way back is on disk.
        if (written && closed && file.moveFileTo (target))
            return true;
        // Without its file the description would be an orphan entry and would keep the name taken.
        infoFile.deleteFile ();
        return false;
    }
    return false;
}

} // namespace quirkstave
