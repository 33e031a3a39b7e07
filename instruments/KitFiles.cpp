/*
 * Loads, saves and exports kits as files, and applies the pad editor's knob moves. Loading takes a
 * path, unpacks it into a fresh folder under Kits if it is a package, parses the XML and only then
 * hands it to the kit, so a file that does not parse is refused before the kit's pads are touched.
 * Export goes the other way: it takes the kit's XML under the pad lock, gives each sound an
 * archived name, then zips sounds and XML into a temporary file that is renamed into place.
 */
#include "instruments/KitFiles.h"
#include "settings/AtomicFile.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"
#include "settings/Utf8Text.h"
#include "sketch/CheckedXml.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <map>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace quirkstave
{
namespace
{
// Well under the range of int, which the cast of the byte count in readKitElement depends on.
constexpr juce::int64 maxKitFileBytes = 4 * 1024 * 1024;
// The cast comes first so the product is worked out in 64 bits; 4294967296 does not fit a 32-bit
// int.
constexpr juce::int64 maxUnpackedBytes = (juce::int64) 4 * 1024 * 1024 * 1024;

const char* const notAKit = "That isn't a Quirkstave kit file.";

// A kit nests three deep; the reader recurses once per level.
constexpr int maxKitNesting = 64;

// Null stands for each failure alike: a file that cannot be loaded within the cap, XML the checked
// parser refuses, or a root other than QVKit in any letter case. The caller has one message for
// them all.
std::unique_ptr<juce::XmlElement> readKitElement (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! loadRegularFile (file, maxKitFileBytes, bytes))
        return {};
    auto xml =
        parseCheckedXml (juce::String::createStringFromData (bytes.getData (), (int) bytes.getSize ()), maxKitNesting);
    if (xml == nullptr || ! xml->getTagName ().equalsIgnoreCase ("QVKit"))
        return {};
    return xml;
}

// A dot counts only after the last separator of either kind: "/my.kits/funk" gives an empty text,
// "/my.kits/funk.qvkitz" gives ".qvkitz".
juce::String extensionOf (const juce::String& path)
{
    const int dot = path.lastIndexOfChar ('.');
    const int slash = std::max (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    return dot > slash ? path.substring (dot) : juce::String ();
}

// Entries must stay inside the folder: no absolute names, no "..", no links, no linked parents.
bool safeEntryTarget (const juce::File& folder, const juce::String& name, juce::File& target)
{
    if (name.isEmpty () || name.startsWithChar ('/') || name.startsWithChar ('\\') || name.containsChar (':')
        || name.containsChar ('\0'))
        return false;
    // Both separators split the name, so "Sounds\kick.wav" and "Sounds//kick.wav" both come out as
    // Sounds/kick.wav.
    juce::StringArray parts;
    parts.addTokens (name.replaceCharacter ('\\', '/'), "/", {});
    parts.removeEmptyStrings ();
    if (parts.isEmpty () || parts.contains ("..") || parts.contains ("."))
        return false;
    target = folder.getChildFile (parts.joinIntoString ("/"));
    // Climbs from the target to the folder and looks at each level, since a link in the middle of
    // the path would lead a write elsewhere just as a linked target would.
    for (auto p = target; p != folder; p = p.getParentDirectory ())
    {
        if (p.isSymbolicLink ())
            return false;
        if (p == p.getParentDirectory ())
            return false; // walked off the top: not inside
    }
    return target.isAChildOf (folder);
}

// Returns an empty text and sets kitFile on success; on failure kitFile keeps the value it came
// with, and the text is the message to show.
juce::String unpackPackage (const juce::File& package, juce::File& kitFile)
{
    auto stream = openRegularFile (package);
    if (stream == nullptr)
        return "That kit package is empty or damaged.";
    // The zip reader takes over the stream and deletes it, hence the release.
    juce::ZipFile zip (stream.release (), true);
    if (zip.getNumEntries () <= 0)
        return "That kit package is empty or damaged.";
    const auto kits = getKitsFolder ();
    if (kits == juce::File ())
        return "Couldn't create a folder for the kit."; // nothing is kept under "/"
    // A name not yet in use, so unpacking the same package twice gives two folders and leaves the
    // first kit's files alone.
    const auto folder = kits.getNonexistentChildFile (package.getFileNameWithoutExtension (), {}, false);
    if (! folder.createDirectory ())
        return "Couldn't create a folder for the kit.";

    // What was unpacked before a failing entry stays, an ordinary kit folder; only a package past
    // the unpack cap takes its folder (ours, made just now) away again, so it leaves no gigabytes.
    const auto refuse = [&folder] (bool overCap = false)
    {
        if (overCap)
            folder.deleteRecursively ();
        return juce::String ("Couldn't unpack the kit.");
    };
    juce::int64 written = 0;
    for (int i = 0; i < zip.getNumEntries (); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr)
            return refuse ();
        const auto name = zipEntryName (*entry);
        juce::File target;
        if (entry->isSymbolicLink || ! safeEntryTarget (folder, name, target))
            return refuse ();
        // An entry ending in a separator is a folder and has no bytes to write.
        if (name.endsWithChar ('/') || name.endsWithChar ('\\'))
        {
            if (! target.createDirectory ())
                return refuse ();
            continue;
        }
        written += entry->uncompressedSize;
        if (written > maxUnpackedBytes)
            return refuse (true);
        // A zip need not list a folder before the files in it, so the parent is made here as well.
        if (! target.getParentDirectory ().createDirectory ())
            return refuse ();
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr || writeFileAtomically (target, *in, {}).failed ())
            return refuse ();
    }

    // Only the top of the folder is searched; exportKitWithSounds puts its kit file there, beside
    // Sounds.
    const auto found = folder.findChildFiles (juce::File::findFiles, false, "*.qvkit");
    if (found.isEmpty ())
        return "No kit inside that package.";
    kitFile = found.getFirst ();
    return {};
}
} // namespace

// Empty without a usable home folder: no kit is kept under "/".
juce::File getKitsFolder ()
{
    const auto folder = checkedChild (usesMakerFolders () ? appDataFolder () : oldAppDataFolder (), "Kits");
    folder.createDirectory ();
    return folder;
}

// The name is set before the XML is made because it is written into it. The kit's file path
// changes only once the write has succeeded, so a failed save does not point the kit at the
// target.
bool saveKitFile (BuiltInKit& kit, const juce::File& target)
{
    kit.setKitName (target.getFileNameWithoutExtension ());
    const auto xml = kit.writeKitXml (target.getParentDirectory ());
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    if (writeFileAtomically (target, xml->toString (format), {}).failed ())
        return false;
    kit.setKitFile (target.getFullPathName ());
    return true;
}

juce::String loadKitOrPackage (BuiltInKit& kit, const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return notAKit;
    juce::File kitFile (path);
    if (extensionOf (path).equalsIgnoreCase (".qvkitz"))
        if (const auto problem = unpackPackage (juce::File (path), kitFile); problem.isNotEmpty ())
            return problem;
    // Read in full before the kit is changed, so a refused file leaves the loaded kit as it is.
    const auto xml = readKitElement (kitFile);
    if (xml == nullptr)
        return notAKit;
    kit.readKitXml (*xml, kitFile.getParentDirectory ());
    // Comes after readKitXml, which names a kit without a "name" attribute "Kit"; here the file's
    // own name replaces that, so funk.qvkit becomes "funk".
    kit.setKitName (xml->hasAttribute ("name") ? xml->getStringAttribute ("name")
                                               : kitFile.getFileNameWithoutExtension ());
    kit.setKitFile (kitFile.getFullPathName ());
    return {};
}

// Drops characters rather than replacing them: "Snare/Kick: 2" becomes "SnareKick 2". An empty
// name becomes "Kit", and the stem is cut at 128 characters.
juce::String kitFileStem (const juce::String& kitName)
{
    const auto name = kitName.isEmpty () ? juce::String ("Kit") : kitName;
    return name.removeCharacters ("\"#@,;:<>*^|?\\/").substring (0, 128);
}

// Works in three stages: names and XML under the pad lock, then the sound files opened without it,
// then the package written. A failure in any of them returns the same short text.
juce::String exportKitWithSounds (BuiltInKit& kit, const juce::File& chosen)
{
    const auto target = chosen.withFileExtension (".qvkitz");
    const auto failed = juce::String ("Couldn't export the kit");

    juce::ZipFile::Builder builder;
    std::map<juce::String, juce::String> archivedByPath; // same path, same entry
    juce::StringArray usedNames;
    std::unique_ptr<juce::XmlElement> xml;
    std::vector<std::pair<juce::File, juce::String>> sounds; // each file once, with its archived name
    {
        const juce::ScopedLock sl (kit.lockPads ());
        xml = kit.writeKitXml ();
        for (int p = 0; p < BuiltInKit::numPads; ++p)
        {
            const auto& pad = kit.pad (p);
            // Found by position, which holds because writeKitXml writes one Pad element per pad in
            // index order. Another child placed before them would shift sounds to the wrong pads.
            auto* element = xml->getChildElement (p);
            if (element == nullptr)
                continue;
            const juce::File source (pad.soundFile);
            // With both attributes gone the reader takes the pad as empty instead of reporting a
            // missing sound that the package never held.
            if (! pad.hasSound () || pad.soundFile.isEmpty () || ! isRegularFile (source))
            {
                element->removeAttribute ("file");
                element->removeAttribute ("relPath");
                continue;
            }
            // A reference into the map: an empty text means this path is new, and filling it in
            // below lets later pads with the same path reuse the entry.
            auto& archived = archivedByPath[source.getFullPathName ()];
            if (archived.isEmpty ())
            {
                // Names are compared without regard to case, so that unpacking onto a disk that
                // ignores case loses nothing: /a/kick.wav stays "kick.wav" and /b/Kick.wav becomes
                // "Kick 2.wav".
                auto name = source.getFileName ();
                for (int n = 2; usedNames.contains (name, true); ++n)
                    name = source.getFileNameWithoutExtension () + " " + juce::String (n) + source.getFileExtension ();
                usedNames.add (name);
                archived = name;
                sounds.emplace_back (source, name);
            }
            element->setAttribute ("file", archived);
            element->setAttribute ("relPath", "Sounds/" + archived);
        }
        xml->setAttribute ("name", kit.getKitName ().isEmpty () ? juce::String ("Kit") : kit.getKitName ());
    }
    // The sounds are opened once the pads are let go: a save on a host's thread waits for no file.
    // A stream of the file's bytes, so a linked sound is archived as its target's audio.
    for (const auto& [source, name] : sounds)
    {
        // A sound that vanished since the pads were read fails the whole export; nothing has been
        // written yet.
        auto in = openRegularFile (source);
        if (in == nullptr)
            return failed;
        builder.addEntry (in.release (), 9, "Sounds/" + name, source.getLastModificationTime ());
    }
    // Counts different files, not pads: three pads sharing one sound report 1.
    const int entries = (int) sounds.size ();
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    const auto kitText = xml->toString (format);
    builder.addEntry (new juce::MemoryInputStream (kitText.toRawUTF8 (), kitText.getNumBytesAsUTF8 (), true), 9,
                      kitFileStem (kit.getKitName ()) + ".qvkit", juce::Time::getCurrentTime ());

    // A link is followed to the file it names, which is replaced and the link stays; a named
    // pipe or a device is not a file to put a kit in place of.
    juce::File destination;
    struct stat kind
    {
    };
    // A target that does not exist yet passes, because lstat fails on it. A folder passes too and
    // is dealt with before the rename.
    if (atomic_file_detail::resolveLinks (target, destination).failed ()
        || (::lstat (destination.getFullPathName ().toRawUTF8 (), &kind) == 0 && ! S_ISREG (kind.st_mode)
            && ! S_ISDIR (kind.st_mode)))
        return failed;

    // Written beside the target and moved over it only when complete.
    const auto temporary = atomic_file_detail::temporaryFileFor (destination, false);
    bool ok = false;
    {
        // The stream has its own scope so the file is closed before the rename. The flush comes
        // before the status check, as an error such as a full disk may only show when buffered
        // bytes go out.
        juce::FileOutputStream out (temporary);
        ok = out.openedOk () && builder.writeToStream (out, nullptr);
        out.flush ();
        ok = ok && out.getStatus ().wasOk ();
    }
    // A file cannot be renamed over a folder, so an empty one is removed first. One with contents
    // stays, the rename fails and the export is refused.
    if (ok && destination.isDirectory ()
        && destination.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
        destination.deleteFile ();
    ok =
        ok && std::rename (temporary.getFullPathName ().toRawUTF8 (), destination.getFullPathName ().toRawUTF8 ()) == 0;
    if (! ok)
    {
        temporary.deleteFile ();
        return failed;
    }
    return "Exported " + target.getFileName () + " with " + juce::String (entries) + " sounds";
}

void setPadParameter (BuiltInKit& kit, int p, int parameter, float value)
{
    if (p < 0 || p >= BuiltInKit::numPads || ! std::isfinite (value))
        return;
    const double v = value;
    {
        const juce::ScopedLock sl (kit.lockPads ());
        auto& pad = kit.pad (p);
        // These numbers are the editor's own and differ from KitRoute's targets: 3 is fine tuning
        // here but cutoff there. The scales match kitTargetValue where both have the control,
        // except that tune is rounded to whole steps: 0.53 gives 1.44, stored as 1.
        switch (parameter)
        {
            case 0:
                pad.level = (float) (72.0 * v - 60.0);
                break;
            case 1:
                pad.pan = (float) (2.0 * v - 1.0);
                break;
            case 2:
                pad.tune = (float) std::round (48.0 * v - 24.0);
                break;
            case 3:
                pad.fine = (float) std::round (200.0 * v - 100.0);
                break;
            case 4:
                pad.velocityAmount = (float) v;
                break;
            case 5:
                pad.attack = (float) (2.0 * v * v * v);
                break;
            case 6:
                pad.hold = (float) (2.0 * v * v * v);
                break;
            case 7:
                pad.decay = (float) std::max (10.0 * v * v * v, 0.005);
                break;
            case 8:
                pad.sustain = (float) v;
                break;
            case 9:
                pad.release = (float) std::max (5.0 * v * v * v, 0.002);
                break;
            case 10:
                // Turning this knob also switches the filter on, so the move takes effect.
                pad.cutoff = (float) (20.0 * std::pow (1000.0, v));
                pad.filterOn = true;
                break;
            case 11:
                pad.resonance = (float) v;
                break;
            default:
                break;
        }
    }
    // Both calls run after the pad lock's scope has ended, and publishing comes last so the audio
    // thread gets the corrected region.
    kit.sanitiseRegion (p);
    kit.publishPads ();
}

} // namespace quirkstave
