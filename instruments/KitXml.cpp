/*
 * Turns a kit into XML and back, and finds the sound files the XML names. Reading builds a full
 * set of pads from defaults, resolves and decodes each sound through a cache that lives for that
 * one read, and fits the regions to the decoded lengths. Only then does it take the pad lock, swap
 * the pads in and publish them. Writing holds the same lock throughout, so it sees either the old
 * kit or the new one.
 */
#include "instruments/BuiltInKit.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace quirkstave
{
namespace
{
// Also gives the fallback for infinities and NaN, which would otherwise pass through the clamps
// and casts of the callers.
double number (const juce::XmlElement& e, const char* key, double fallback)
{
    const double v = e.getDoubleAttribute (key, fallback);
    return std::isfinite (v) ? v : fallback;
}

// Rounds and clamps while still a double, since casting a value outside int's range is undefined.
// A note of "59.6" reads as 60 and "300" as 127.
int whole (const juce::XmlElement& e, const char* key, int fallback, int lo, int hi)
{
    return (int) std::clamp (std::round (number (e, key, fallback)), (double) lo, (double) hi);
}

// Splits at either separator, so "C:\Drums\kick.wav" gives "kick.wav" on this platform too.
// Without a separator the index is -1 and the whole text comes back.
juce::String leafOf (const juce::String& path)
{
    return path.substring (std::max (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/')) + 1);
}

// The writer goes up with ".." to reach sounds beside the kit's folder, so the reader follows them:
// a kit may name any file as its absolute "file" anyway, and a sound that does not decode stays missing.
juce::File existingFile (const juce::File& base, const juce::String& relative)
{
    if (relative.isEmpty () || juce::File::isAbsolutePath (relative))
        return {};
    const auto f = base.getChildFile (relative.replaceCharacter ('\\', '/'));
    return isRegularFile (f) ? f : juce::File ();
}
} // namespace

// Tries the absolute path first, then relPath under the kit's folder, then the bare file name
// beside the kit and in its Sounds folder. So a kit moved with its sounds still loads. An empty
// text means nothing was found.
juce::String resolveKitSoundFile (const juce::String& file, const juce::String& relPath, const juce::File& baseFolder)
{
    // A Windows path ("C:\..." or "\\server\...") cannot exist here and falls through to the leaf search.
    if (juce::File::isAbsolutePath (file))
    {
        const auto mapped = relocateLegacyPath (file);
        if (juce::File::isAbsolutePath (mapped) && isRegularFile (juce::File (mapped)))
            return mapped;
    }
    if (baseFolder == juce::File () || ! baseFolder.isDirectory ())
        return {};
    if (auto f = existingFile (baseFolder, relPath); f != juce::File ())
        return f.getFullPathName ();
    const auto leaf = leafOf (file.isNotEmpty () ? file : relPath);
    // These leaves name the folder itself or its parent, not a sound.
    if (leaf.isEmpty () || leaf == "." || leaf == "..")
        return {};
    for (const auto& candidate :
         {baseFolder.getChildFile (leaf), baseFolder.getChildFile ("Sounds").getChildFile (leaf)})
        if (isRegularFile (candidate))
            return candidate.getFullPathName ();
    return {};
}

// The element order is relied on: exportKitWithSounds finds a pad's element by its index among the
// children.
std::unique_ptr<juce::XmlElement> BuiltInKit::writeKitXml (const juce::File& baseFolder) const
{
    const juce::ScopedLock sl (padLock);
    auto kit = std::make_unique<juce::XmlElement> ("QVKit");
    kit->setAttribute ("version", 1);
    kit->setAttribute ("name", kitName);
    kit->setAttribute ("level", (double) masterLevel);
    // Without a real folder to measure from, relPath is left out and only "file" names the sound.
    const bool relative = baseFolder != juce::File () && baseFolder.isDirectory ();
    for (int i = 0; i < numPads; ++i)
    {
        const auto& p = pads[(size_t) i];
        auto* e = kit->createNewChildElement ("Pad");
        e->setAttribute ("i", i);
        e->setAttribute ("name", p.name);
        // Written as hex because the reader parses the attribute with getHexValue32.
        e->setAttribute ("colour", juce::String::toHexString ((int) p.colour));
        e->setAttribute ("note", p.note);
        // A pad whose sound was not found writes the path it was looking for, so saving the kit
        // does not lose the reference.
        const auto& file = p.soundFile.isNotEmpty () ? p.soundFile : p.missingSoundPath;
        if (file.isNotEmpty ())
            e->setAttribute ("file", file);
        if (relative && p.soundFile.isNotEmpty ())
            e->setAttribute ("relPath",
                             juce::File (p.soundFile).getRelativePathFrom (baseFolder).replaceCharacter ('\\', '/'));
        e->setAttribute ("start", p.regionStart);
        e->setAttribute ("end", p.regionEnd);
        e->setAttribute ("level", (double) p.level);
        e->setAttribute ("pan", (double) p.pan);
        e->setAttribute ("tune", (double) p.tune);
        e->setAttribute ("fine", (double) p.fine);
        e->setAttribute ("atk", (double) p.attack);
        e->setAttribute ("hold", (double) p.hold);
        e->setAttribute ("dec", (double) p.decay);
        e->setAttribute ("sus", (double) p.sustain);
        e->setAttribute ("rel", (double) p.release);
        e->setAttribute ("vel", (double) p.velocityAmount);
        e->setAttribute ("play", p.playMode);
        e->setAttribute ("choke", p.chokeGroup);
        e->setAttribute ("keys", p.keyMode);
        for (const auto& r : p.routes)
        {
            auto* re = e->createNewChildElement ("R");
            re->setAttribute ("s", r.source);
            re->setAttribute ("t", r.target);
            re->setAttribute ("d", (double) r.depth);
            re->setAttribute ("b", r.bipolar ? 1 : 0);
        }
        e->setAttribute ("mute", p.mute ? 1 : 0);
        e->setAttribute ("solo", p.solo ? 1 : 0);
        e->setAttribute ("filtOn", p.filterOn ? 1 : 0);
        e->setAttribute ("filtType", p.filterType);
        e->setAttribute ("cutoff", (double) p.cutoff);
        e->setAttribute ("reso", (double) p.resonance);
    }
    return kit;
}

namespace
{
/** The decoded sounds of one kit read: each file once, however many pads name it, within the
    kit's budget. */
class KitSoundCache
{
public:
    // Null means the pad gets no sound. Files are known by their identity rather than by the path
    // text, and an empty identity, with nothing to file it under, is not remembered.
    std::shared_ptr<SampleData> soundFor (const juce::String& path)
    {
        const auto identity = regularFileIdentity (juce::File (path));
        if (identity.isEmpty ())
            return {};
        if (const auto known = decoded.find (identity); known != decoded.end ())
            return known->second;
        bool tooLarge = false;
        // Each sound may use only what the earlier ones left of the budget, so the order of pads
        // decides which are refused when a kit is too big. A smaller sound after a refused one may
        // still fit.
        auto sound = loadKitSound (path, BuiltInKit::maxDecodedBytes - used, &tooLarge);
        // The count goes up only for sounds refused for size, not for ones that fail to decode,
        // and the first such path is kept for the notice.
        if (sound != nullptr)
            used += decodedBytesOf (*sound);
        else if (tooLarge && refused++ == 0)
            firstRefused = path;
        // A refused sound is not tried again for the next pad that names it.
        decoded[identity] = sound;
        return sound;
    }

    juce::String notice () const { return refused > 0 ? kitBudgetNotice (firstRefused, refused) : juce::String (); }

private:
    std::map<juce::String, std::shared_ptr<SampleData>> decoded;
    juce::int64 used = 0;
    int refused = 0;
    juce::String firstRefused;
};
} // namespace

// Replaces the whole kit: a pad the XML does not mention goes back to its default. Values that are
// absent or out of range fall back or are clamped, so a damaged attribute does not stop the load.
void BuiltInKit::readKitXml (const juce::XmlElement& kit, const juce::File& baseFolder)
{
    // Everything, the sounds included, is read into pads of our own first: the pad lock is taken
    // only to swap them in, so a save on a host's thread never waits for a file.
    std::array<KitPad, numPads> next;
    for (int i = 0; i < numPads; ++i)
        next[(size_t) i] = defaultKitPad (i);
    KitSoundCache sounds;

    for (const auto* e : kit.getChildIterator ())
    {
        if (! e->hasTagNameIgnoringNamespace ("Pad") && ! e->getTagName ().equalsIgnoreCase ("Pad"))
            continue;
        // The index is checked as a double before it is used on the array: "3.5", "16" and a
        // missing "i" all skip the element.
        const double index = number (*e, "i", -1.0);
        if (! e->hasAttribute ("i") || index < 0.0 || index > 15.0 || index != std::floor (index))
            continue;
        auto& p = next[(size_t) index];
        // Starts from a fresh pad, so of two elements with the same index the later wins outright
        // instead of mixing with the earlier.
        p = defaultKitPad ((int) index);
        const auto& d = defaultPads ()[(size_t) index];
        p.name = e->getStringAttribute ("name", d.name);
        p.colour =
            e->hasAttribute ("colour") ? (std::uint32_t) e->getStringAttribute ("colour").getHexValue32 () : d.colour;
        p.note = whole (*e, "note", d.note, 0, 127);
        p.regionStart = whole (*e, "start", 0, std::numeric_limits<int>::min (), std::numeric_limits<int>::max ());
        p.regionEnd = whole (*e, "end", 0, std::numeric_limits<int>::min (), std::numeric_limits<int>::max ());
        p.level = (float) number (*e, "level", 0.0);
        p.pan = (float) number (*e, "pan", 0.0);
        p.tune = (float) number (*e, "tune", 0.0);
        p.fine = (float) number (*e, "fine", 0.0);
        p.attack = (float) number (*e, "atk", 0.0);
        p.hold = (float) number (*e, "hold", 0.0);
        p.decay = (float) number (*e, "dec", 2.0);
        p.sustain = (float) number (*e, "sus", 1.0);
        p.release = (float) number (*e, "rel", 0.08);
        p.velocityAmount = (float) number (*e, "vel", 1.0);
        p.playMode = whole (*e, "play", 0, 0, 2);
        p.chokeGroup = whole (*e, "choke", 0, 0, 4);
        p.keyMode = whole (*e, "keys", 0, 0, 1);
        p.mute = e->getBoolAttribute ("mute", false);
        p.solo = e->getBoolAttribute ("solo", false);
        p.filterOn = e->getBoolAttribute ("filtOn", false);
        p.filterType = whole (*e, "filtType", 0, std::numeric_limits<int>::min (), std::numeric_limits<int>::max ());
        p.cutoff = (float) number (*e, "cutoff", 20000.0);
        p.resonance = (float) number (*e, "reso", 0.0);
        for (const auto* r : e->getChildIterator ())
        {
            // Routes past the eighth are dropped, as PublishedPad has a fixed array of maxRoutes.
            if (! r->getTagName ().equalsIgnoreCase ("R") || (int) p.routes.size () >= KitPad::maxRoutes)
                continue;
            p.routes.push_back ({whole (*r, "s", 0, 0, 3), whole (*r, "t", 0, 0, 9),
                                 (float) std::clamp (number (*r, "d", 0.5), -1.0, 1.0),
                                 r->getBoolAttribute ("b", false)});
        }
        // "press" is read only when the pad has no routes of its own: 1 becomes pressure to level
        // at full depth, 2 pressure to cutoff at 0.5.
        if (p.routes.empty () && e->hasAttribute ("press"))
        {
            const int press = e->getIntAttribute ("press");
            if (press == 1)
                p.routes.push_back ({KitRoute::pressureSource, KitRoute::levelTarget, 1.0f, false});
            else if (press == 2)
                p.routes.push_back ({KitRoute::pressureSource, KitRoute::cutoffTarget, 0.5f, false});
        }

        const auto file = e->getStringAttribute ("file"), rel = e->getStringAttribute ("relPath");
        // A pad that names no sound has no use for a region, so it goes back to 0 / 0.
        if (file.isEmpty () && rel.isEmpty ())
        {
            p.regionStart = p.regionEnd = 0;
            continue;
        }
        const auto resolved = resolveKitSoundFile (file, rel, baseFolder);
        if (resolved.isNotEmpty ())
            p.sound = sounds.soundFor (resolved);
        // Exactly one of the two paths is set. A file that was found but gave no sound counts as
        // missing too, and its path is kept as the XML had it.
        if (p.sound != nullptr)
            p.soundFile = resolved;
        else
            p.missingSoundPath = file.isNotEmpty ()            ? file
                                 : baseFolder != juce::File () ? baseFolder.getChildFile (rel).getFullPathName ()
                                                               : rel;
    }
    // The same rule as padRegionFor: with 1000 frames, a start of 1200 and an end of 500 become
    // 998 and 999. Pads with a missing sound keep their region as read, since there is no length
    // to fit it to.
    for (auto& p : next)
        if (p.hasSound ())
        {
            const int n = p.sound->numSamples;
            p.regionStart = p.regionStart < 0 ? 0 : std::min (p.regionStart, std::max (n - 2, 0));
            if (p.regionEnd > 0)
                p.regionEnd = p.regionEnd < p.regionStart + 1 ? p.regionStart + 1 : std::min (p.regionEnd, n);
        }

    const juce::ScopedLock sl (padLock);
    setKitName (kit.hasAttribute ("name") ? kit.getStringAttribute ("name") : juce::String ("Kit"));
    setMasterLevel ((float) number (kit, "level", 0.0));
    for (int i = 0; i < numPads; ++i)
    {
        // Must run before the pad is overwritten, which would drop its hold on the old sound.
        // Published pads keep plain pointers to sounds, so the old one is handed over instead of
        // being let go here.
        retireSound (std::move (pads[(size_t) i].sound));
        pads[(size_t) i] = std::move (next[(size_t) i]);
    }
    // Set on each load, so a kit that fits its budget clears the notice of the one before.
    loadNotice = sounds.notice ();
    if (loadNotice.isNotEmpty ())
        juce::Logger::writeToLog ("Kit \"" + kitName + "\": " + loadNotice);
    // Comes after the last pad is swapped, so what is published is made from the new kit and not a
    // mix of two.
    publishPads ();
}

} // namespace quirkstave
