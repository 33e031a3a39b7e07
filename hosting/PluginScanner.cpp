/*
 * Finds plug-in files, works out what they hold and how they take MPE, and keeps the resulting
 * list in memory and in cache files. A scan is one job on the scans queue: startScan posts it,
 * runScan walks the files, probe runs the scan program on each file of a deep scan, judged adds
 * tier and note, and finishScan writes the caches and passes the list to setEntries. runMpeCheck
 * instead plays a fresh instance on the checks queue. listMutex guards the list, the remote guides
 * and the callback; stopMutex keeps jobs from being queued once shutdown has set stopFlag.
 */
#include "hosting/PluginScanner.h"
#include "hosting/HostedFormats.h"
#include "hosting/PluginLoadBreadcrumbs.h"
#include "hosting/PluginLocations.h"
#include "settings/AtomicFile.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "settings/SafeJson.h"

#include <cmath>
#include <utility>

namespace quirkstave
{

namespace
{
constexpr juce::int64 maxCacheBytes = 8 * 1024 * 1024;
constexpr juce::int64 maxRemoteGuideBytes = 1024 * 1024;
constexpr int maxProbeOutputBytes = 1024 * 1024;
// Limits both the files a folder search gathers and the entries accepted from a cache.
constexpr int maxEntries = 20000;

// Lets guide lookups ignore case and outer spaces: " Vital " finds "vital".
juce::String lowerKey (const juce::String& name)
{
    return name.trim ().toLowerCase ();
}

juce::String formatOf (const juce::File& file)
{
    return file.hasFileExtension ("clap") ? "CLAP" : "VST3";
}

juce::String entriesToJson (const std::vector<PluginScanner::PluginEntry>& entries)
{
    juce::Array<juce::var> list;
    for (const auto& e : entries)
    {
        auto* o = new juce::DynamicObject ();
        o->setProperty ("name", e.name);
        o->setProperty ("note", e.note);
        o->setProperty ("file", e.file);
        o->setProperty ("format", e.format);
        o->setProperty ("tier", e.tier);
        o->setProperty ("failedScan", e.failedScan);
        // Entries of a quick scan and failed entries carry no description, so the property is left
        // out and reads back as a default one.
        if (e.description.name.isNotEmpty ())
            o->setProperty ("description", descriptionToVar (e.description));
        list.add (juce::var (o));
    }
    auto* root = new juce::DynamicObject ();
    root->setProperty ("version", 1);
    root->setProperty ("entries", list);
    return toJsonText (juce::var (root));
}

// Reads into a local list and moves it to out at the end, so a refused file leaves out as it was.
// Entries without a name are dropped. An empty list still returns true, and loadResults tests for
// that itself.
bool entriesFromFile (const juce::File& file, std::vector<PluginScanner::PluginEntry>& out)
{
    if (! file.existsAsFile ())
        return false;
    juce::var root;
    if (readJsonFile (file, root, maxCacheBytes, 16).failed ())
    {
        appendPluginLoadBreadcrumb ("[scan] cache refused: " + file.getFileName ());
        return false;
    }
    const auto* list = root["entries"].getArray ();
    if (list == nullptr || list->size () > maxEntries)
        return false;
    std::vector<PluginScanner::PluginEntry> read;
    for (const auto& v : *list)
    {
        PluginScanner::PluginEntry e;
        e.name = v["name"].toString ();
        e.note = v["note"].toString ();
        e.file = v["file"].toString ();
        e.format = v["format"].toString ();
        e.tier = juce::jlimit (0, 3, (int) v["tier"]);
        e.failedScan = (bool) v["failedScan"];
        if (v["description"].isObject ())
            e.description = descriptionFromVar (v["description"]);
        if (e.name.isNotEmpty ())
            read.push_back (std::move (e));
    }
    out = std::move (read);
    return true;
}

// A VST3 may be a bundle folder or a single file, so it need only exist; a CLAP must be a file.
bool isPluginFile (const juce::File& f)
{
    return (f.hasFileExtension ("vst3") && f.exists ()) || (f.hasFileExtension ("clap") && f.existsAsFile ());
}
} // namespace

juce::Array<juce::File> defaultVst3Folders ()
{
    return pluginlocations::standardVst3Folders ();
}

PluginScanner::PluginScanner ()
{
    // postResult reaches the scanner through this shared state, not directly, so a caller holding
    // the state after shutdown finds a null pointer and gets false.
    state->scanner = this;
}

PluginScanner::~PluginScanner ()
{
    if (! stopFlag.load ())
        shutdown ();
}

// The order matters: first alive and stopFlag are set so that nothing new starts, then the running
// probe is killed so that a scan need not wait for it, then the queues are ended, and last the
// shared state is cut off. A second call returns at the flag.
void PluginScanner::shutdown ()
{
    *alive = false;
    {
        // Under the stop's mutex, so that no scan or check is queued after the flag.
        const std::lock_guard<std::mutex> lock (stopMutex);
        if (stopFlag.exchange (true))
            return;
    }
    {
        // The lock is held across the kill because probe clears the pointer under the same mutex
        // before its child process is destroyed.
        const std::lock_guard<std::mutex> lock (probeMutex);
        if (auto* child = runningProbe.load ())
            child->kill ();
    }

    // The jobs not started are dropped; a running scan ends at the flag, a running check with
    // its few blocks.
    checks.end ();
    scans.end ();
    deliveries.end ();

    // Taken only after deliveries has ended, since a delivery job locks the same mutex.
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->scanner = nullptr;
    state->posted.clear ();
}

// Puts a result into the shared state and posts a job that moves what has gathered there to
// results. Returns false for a null target or once shutdown has begun.
bool PluginScanner::postResult (const std::shared_ptr<AsyncCallbackState>& target, const juce::String& result)
{
    if (target == nullptr)
        return false;
    const std::lock_guard<std::mutex> lock (target->mutex);
    if (target->scanner == nullptr || target->scanner->stopFlag.load ())
        return false;
    target->posted.push_back (result);
    auto* scanner = target->scanner;
    return scanner->deliveries.post (
        [scanner]
        {
            std::vector<juce::String> taken;
            {
                // Swapping the list out lets this lock go before resultsMutex is taken, so the two
                // are not held together here. If three results are posted before the first job
                // runs, that job delivers all three and the next two find nothing.
                const std::lock_guard<std::mutex> postedLock (scanner->state->mutex);
                taken.swap (scanner->state->posted);
            }
            const std::lock_guard<std::mutex> resultsLock (scanner->resultsMutex);
            for (auto& r : taken)
                scanner->results.add (r);
        });
}

juce::StringArray PluginScanner::getResults () const
{
    const std::lock_guard<std::mutex> lock (resultsMutex);
    return results;
}

//==============================================================================
const std::map<juce::String, PluginScanner::GuideEntry>& PluginScanner::builtInGuides ()
{
    // The keys must be written as lowerKey returns them, in lower case without outer spaces, or no
    // lookup finds them.
    static const std::map<juce::String, GuideEntry> table{
        {"quirkstave", {mpeCompatible, "MPE ready out of the box, Nothing to set up"}},
        {"surge xt",
         {mpeCompatible, "MPE ready, Open the menu and turn on MPE, Set the MPE pitch bend range to 48 (match the "
                         "MPE pill)"}},
        {"vital",
         {mpeCompatible, "MPE ready, Click the MPE button in the top bar, Set its pitch bend range to 48 (match the "
                         "MPE pill)"}},
        {"pianoteq",
         {mpeCompatible, "MPE presets included, Open Options and turn on MPE, Set the pitch bend range to 48"}},
        {"equator2", {mpeCompatible, "MPE ready out of the box, Pick any preset"}},
        {"dexed", {basicMidiOnly, "Basic MIDI only, No MPE support: glides move every note"}},
        {"helm", {basicMidiOnly, "Basic MIDI only, No MPE support: bends move every note"}},
        {"zynaddsubfx", {basicMidiOnly, "Basic MIDI only, Bends move every note"}},
    };
    return table;
}

std::map<juce::String, PluginScanner::GuideEntry> PluginScanner::getRemoteGuides () const
{
    const std::lock_guard<std::mutex> lock (listMutex);
    return remoteGuides;
}

// Replaces the remote guides as a whole, and only after the file was read; on failure the earlier
// guides stay. Entries already listed keep their tiers until the next setEntries.
bool PluginScanner::loadRemoteGuides (const juce::File& file)
{
    juce::var root;
    if (! file.existsAsFile () || readJsonFile (file, root, maxRemoteGuideBytes, 8).failed ())
        return false;
    auto* object = root.getDynamicObject ();
    if (object == nullptr)
        return false;
    std::map<juce::String, GuideEntry> read;
    for (const auto& property : object->getProperties ())
    {
        const auto& v = property.value;
        if (! v.isObject ())
            continue;
        GuideEntry g;
        g.setup = v["setup"].toString ().substring (0, 4000);
        // A tier out of range is pulled in, so 9 becomes 3. A guide without one counts as unknown.
        g.tier = v.hasProperty ("tier") ? juce::jlimit (0, 3, (int) v["tier"]) : (int) unknown;
        // Names that differ only in case or outer spaces share a key, and the last one read wins.
        const auto key = lowerKey (property.name.toString ());
        if (key.isNotEmpty ())
            read[key] = g;
    }
    const std::lock_guard<std::mutex> lock (listMutex);
    remoteGuides = std::move (read);
    return true;
}

// A remote guide goes before a built-in one, but one with blank setup text is passed over. With no
// guide at all the result has an empty setup, which is what judged tests.
PluginScanner::GuideEntry PluginScanner::guideFor (const juce::String& name) const
{
    const auto key = lowerKey (name);
    {
        const std::lock_guard<std::mutex> lock (listMutex);
        if (const auto it = remoteGuides.find (key);
            it != remoteGuides.end () && it->second.setup.trim ().isNotEmpty ())
            return it->second;
    }
    const auto& table = builtInGuides ();
    if (const auto it = table.find (key); it != table.end ())
        return it->second;
    return {};
}

//==============================================================================
bool PluginScanner::hasEntries () const
{
    const std::lock_guard<std::mutex> lock (listMutex);
    return ! entryList.empty ();
}

std::vector<PluginScanner::PluginEntry> PluginScanner::getEntries () const
{
    const std::lock_guard<std::mutex> lock (listMutex);
    return entryList;
}

// Replaces the list and tells the listener on the calling thread, which for a scan is the thread
// of the scans queue. The callback is copied under the lock and called after it, because a
// listener that calls getEntries would otherwise lock the same mutex twice.
void PluginScanner::setEntries (std::vector<PluginEntry> entries)
{
    std::function<void ()> notify;
    {
        const std::lock_guard<std::mutex> lock (listMutex);
        entryList = std::move (entries);
        applyColumnOverrides ();
        notify = onListChanged;
    }
    if (notify)
        notify ();
}

void PluginScanner::setOnListChanged (std::function<void ()> function)
{
    const std::lock_guard<std::mutex> lock (listMutex);
    onListChanged = std::move (function);
}

// The caller must hold listMutex. guideFor locks that mutex itself, so it can't be used here and
// the tables are read directly. The first match wins: the override, then the remote guide, then
// the built-in one. Without a match the entry keeps its tier.
void PluginScanner::applyColumnOverrides ()
{
    const auto& table = builtInGuides ();
    for (auto& e : entryList)
    {
        // Tiers describe how an instrument takes MPE, so effects and files that failed to scan are
        // left as they are.
        if (e.tier == effect || e.failedScan)
            continue;
        const auto key = lowerKey (e.name);
        if (const auto o = tierOverrides.find (key); o != tierOverrides.end ())
            e.tier = o->second == 0 ? mpeCompatible : basicMidiOnly;
        else if (const auto r = remoteGuides.find (key); r != remoteGuides.end ())
            e.tier = r->second.tier;
        else if (const auto b = table.find (key); b != table.end ())
            e.tier = b->second.tier;
    }
}

// Prefers the cache of the deep scan and falls back to the quick one when the first is absent,
// refused or empty. Returns false, with the list untouched, when neither holds an entry.
bool PluginScanner::loadResults ()
{
    std::vector<PluginEntry> read;
    if (! entriesFromFile (resultsCacheFile (), read) || read.empty ())
        if (! entriesFromFile (quickCacheFile (), read))
            return false;
    if (read.empty ())
        return false;
    setEntries (std::move (read));
    return true;
}

juce::File PluginScanner::quickCacheFile ()
{
    return checkedChild (currentAppDataFolder (), "quick_scan.cache");
}

juce::File PluginScanner::resultsCacheFile ()
{
    return checkedChild (currentAppDataFolder (), "scan_results.cache");
}

juce::File PluginScanner::effectsCacheFile ()
{
    return checkedChild (currentAppDataFolder (), "fx_cache.txt");
}

// A plug-in's path has slashes and can't be a file name, so its hash stands for it. The same path
// gives the same name in a later run, which is how probe recognises a file whose probing was cut
// off.
juce::File PluginScanner::sentinelFor (const juce::String& pluginFile)
{
    return checkedChild (currentAppDataFolder (),
                         "scan_" + juce::String::toHexString (pluginFile.hashCode64 ()) + ".inflight");
}

juce::File PluginScanner::findScanProgram ()
{
    // Beside the standalone, or inside the bundle beside the plug-in's module.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory ()
        .getChildFile ("quirkstave-plugin-scan");
}

juce::Array<juce::File> PluginScanner::scanFolders (const juce::Array<juce::File>& extra)
{
    auto folders = pluginlocations::standardVst3Folders ();
    for (const auto& f : pluginlocations::standardClapFolders ())
        folders.addIfNotAlreadyThere (f);
    for (const auto& f : extra)
        if (f.getFullPathName ().length () > 1)
            folders.addIfNotAlreadyThere (f);
    return folders;
}

// Looks in each folder and one level below: "vst3/A.vst3" and "vst3/Maker/A.vst3" are found,
// "vst3/Maker/More/A.vst3" is not. A bundle folder is itself a match and is not searched inside.
// Overlapping folders give a file once.
juce::Array<juce::File> PluginScanner::findPluginFiles (const juce::Array<juce::File>& folders)
{
    juce::Array<juce::File> files;
    for (const auto& folder : folders)
    {
        if (! folder.isDirectory ())
            continue;
        for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        {
            if (isPluginFile (child))
                files.addIfNotAlreadyThere (child);
            else if (child.isDirectory ())
                for (const auto& nested : child.findChildFiles (juce::File::findFilesAndDirectories, false))
                    if (isPluginFile (nested))
                        files.addIfNotAlreadyThere (nested);
            if (files.size () >= maxEntries)
                return files;
        }
    }
    return files;
}

//==============================================================================
bool PluginScanner::startQuickScan (const juce::Array<juce::File>& folders)
{
    return startScan (ScanKind::quick, folders);
}

bool PluginScanner::startDeepScan (const juce::Array<juce::File>& folders)
{
    return startScan (ScanKind::deep, folders);
}

// Holding stopMutex makes the test and the setting of scanning one step, so two callers can't both
// start a scan, and none starts after shutdown.
bool PluginScanner::startScan (ScanKind kind, const juce::Array<juce::File>& folders)
{
    const std::lock_guard<std::mutex> lock (stopMutex);
    if (stopFlag.load () || scanning.load ())
        return false;
    // Set before posting, because the job may already have run and cleared the flag when post
    // returns.
    scanning = true;
    filesDone = 0;
    filesTotal = 0;
    if (scans.post (
            [this, kind, folders]
            {
                runScan (kind, folders);
                scanning = false;
            }))
        return true;
    scanning = false;
    return false;
}

// Sets the tier and fills in the setup text from the guide for the entry's name. A note already
// there is kept, and an instrument without a guide becomes unknown.
PluginScanner::PluginEntry PluginScanner::judged (PluginEntry entry) const
{
    if (entry.tier == effect || entry.failedScan)
        return entry;
    const auto guide = guideFor (entry.name);
    entry.tier = guide.setup.isNotEmpty () ? guide.tier : (int) unknown;
    if (entry.note.isEmpty ())
        entry.note = guide.setup;
    return entry;
}

// Runs on the scans queue. A deep scan opens each file through probe and may get several entries
// from one; a quick scan opens none and makes one entry per file, named after it.
void PluginScanner::runScan (ScanKind kind, const juce::Array<juce::File>& folders)
{
    const bool deep = kind == ScanKind::deep;
    appendPluginLoadBreadcrumb (juce::String ("[scan] ") + (deep ? "deep" : "quick") + " scan of "
                                + juce::String (folders.size ()) + " folders");
    const auto files = findPluginFiles (folders);
    filesTotal = files.size ();
    const auto program = scanProgram != juce::File () ? scanProgram : findScanProgram ();
    std::vector<PluginEntry> found;
    for (const auto& file : files)
    {
        if (stopFlag.load ())
            return; // a scan cut short writes no cache
        if (deep)
        {
            for (auto& e : probe (file, program))
                found.push_back (judged (std::move (e)));
        }
        else
        {
            PluginEntry e;
            e.name = file.getFileNameWithoutExtension ();
            e.file = file.getFullPathName ();
            e.format = formatOf (file);
            found.push_back (judged (std::move (e)));
        }
        ++filesDone;
    }
    finishScan (std::move (found), deep);
}

// Has a separate program open the plug-in, so that a crash there ends that process and not this
// one. It returns at least one entry: the plug-ins the program listed, or one made from the file
// name whose note says why there are none.
std::vector<PluginScanner::PluginEntry> PluginScanner::probe (const juce::File& file, const juce::File& program)
{
    PluginEntry failed;
    failed.name = file.getFileNameWithoutExtension ();
    failed.file = file.getFullPathName ();
    failed.format = formatOf (file);
    failed.failedScan = true;
    failed.tier = unknown;

    // Written before the child starts and deleted once it has ended, so it is left behind only
    // when this program ends in between. The early return does not delete it, so the file stays
    // skipped in later scans too.
    const auto sentinel = sentinelFor (file.getFullPathName ());
    if (sentinel.existsAsFile ())
    {
        // A probe of it was running when this program last ended: it is not opened again.
        appendPluginLoadBreadcrumb ("[scan] skipped, it was being probed when the program ended: "
                                    + file.getFullPathName ());
        failed.note = "Crashed while it was scanned before";
        return {failed};
    }
    if (! program.existsAsFile ())
    {
        // Each file of the scan gets this entry, and the scan still runs to its end.
        failed.note = "The scan program is missing";
        return {failed};
    }

    appendPluginLoadBreadcrumb ("[scan] probe " + file.getFullPathName ());
    sentinel.getParentDirectory ().createDirectory ();
    sentinel.replaceWithText (file.getFullPathName ());

    juce::ChildProcess child;
    juce::String output;
    bool finished = false;
    if (child.start (juce::StringArray{program.getFullPathName (), file.getFullPathName ()},
                     juce::ChildProcess::wantStdOut))
    {
        {
            const std::lock_guard<std::mutex> lock (probeMutex);
            runningProbe = &child;
        }
        // Looked at after the child is registered. shutdown sets the flag before it reads
        // runningProbe, so either it finds the child and kills it or the flag is seen here.
        if (stopFlag.load ())
            child.kill ();
        // The scan program keeps the plug-in's own printing off its output, so what it writes fits
        // the pipe and it never stalls on a full one.
        const auto deadline = juce::Time::getMillisecondCounter () + (juce::uint32) probeTimeoutMs;
        // Waits in steps of 50 ms, so a stop or the deadline is noticed soon after it comes.
        while (! finished && juce::Time::getMillisecondCounter () < deadline && ! stopFlag.load ())
            finished = child.waitForProcessToFinish (50);
        if (! finished)
            child.kill ();
        {
            const std::lock_guard<std::mutex> lock (probeMutex);
            runningProbe = nullptr;
        }
        if (finished)
            output = child.readAllProcessOutput ().substring (0, maxProbeOutputBytes);
    }
    // Removed however the child ended. A plug-in that crashes or hangs the child is marked as
    // failed now but probed again by the next deep scan.
    sentinel.deleteFile ();

    juce::StringArray lines;
    lines.addLines (output);
    // DONE must stand alone on a line. A child that ended without it is noted as crashed; one that
    // did not start, ran out of time or was stopped is noted as not answering.
    if (! finished || ! lines.contains ("DONE"))
    {
        failed.note = finished ? "Crashed while it was scanned" : "Did not answer when it was scanned";
        appendPluginLoadBreadcrumb ("[scan] " + failed.note.toLowerCase () + ": " + file.getFullPathName ());
        return {failed};
    }

    std::vector<PluginEntry> entries;
    for (const auto& line : lines)
    {
        // An overlong or unreadable line is skipped and the other plug-ins of the file are kept.
        // Below, 7 is the length of "PLUGIN ".
        if (! line.startsWith ("PLUGIN ") || line.length () > 16384)
            continue;
        juce::var v;
        if (parseJsonSafely (line.substring (7), v, 4).failed () || ! v.isObject ())
            continue;
        PluginEntry e;
        e.description = descriptionFromVar (v);
        // The path is taken from the file probed and not from the child's output, so it matches
        // e.file and what runMpeCheck compares.
        e.description.fileOrIdentifier = file.getFullPathName ();
        e.name = e.description.name.isNotEmpty () ? e.description.name : failed.name;
        e.file = file.getFullPathName ();
        e.format = e.description.pluginFormatName.isNotEmpty () ? e.description.pluginFormatName : failed.format;
        // An instrument stays unknown until judged finds a guide for it; judged leaves effects
        // alone.
        e.tier = e.description.isInstrument ? (int) unknown : (int) effect;
        entries.push_back (std::move (e));
    }
    if (entries.empty ())
    {
        // The file was opened without trouble, so this is not a failed scan, and judged still
        // looks for a guide under the file's name.
        failed.failedScan = false;
        failed.note = "No plug-in found in the file";
        return {failed};
    }
    return entries;
}

// Writes the caches first, since the entries are moved into the list at the end. A cache that
// can't be written does not keep the new list from being shown.
void PluginScanner::finishScan (std::vector<PluginEntry> entries, bool deep)
{
    const auto json = entriesToJson (entries);
    const auto cache = deep ? resultsCacheFile () : quickCacheFile ();
    if (cache.getParentDirectory ().createDirectory ())
        writeFileAtomically (cache, json);
    if (deep)
    {
        // Holds one path per line; a file with several effects is listed once.
        juce::StringArray effects;
        for (const auto& e : entries)
            if (e.tier == effect)
                effects.addIfNotAlreadyThere (e.file);
        writeFileAtomically (effectsCacheFile (), effects.joinIntoString ("\n"));
    }
    appendPluginLoadBreadcrumb ("[scan] done: " + juce::String ((int) entries.size ()) + " plug-ins");
    setEntries (std::move (entries));
}

//==============================================================================
namespace
{
/** Power of one frequency in the samples (Goertzel). */
double powerAt (const std::vector<float>& x, double hz, double rate)
{
    // The phase step per sample: 261.6 Hz at 48000 Hz gives about 0.0342 radians.
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    const double c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (const auto v : x)
    {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Dividing by the squared length makes windows of different length comparable: a steady sine
    // of amplitude A at this frequency gives about A * A / 4. The samples must not be empty.
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / (double) (x.size () * x.size ());
}
} // namespace

// Holds two notes on two channels, bends one channel and compares the power at the notes' unbent
// frequencies before and after. The instance must already be prepared for this rate and for blocks
// of 256 samples.
PluginScanner::MpeCheck PluginScanner::checkMpe (juce::AudioPluginInstance& instance, double rate)
{
    constexpr int block = 256;
    // processBlock reads its inputs from and writes its outputs to the same buffer, so the larger
    // count decides.
    const int channels = juce::jmax (2, instance.getTotalNumInputChannels (), instance.getTotalNumOutputChannels ());
    juce::AudioBuffer<float> audio (channels, block);
    juce::MidiBuffer midi;
    const auto render = [&] (double seconds, bool keep)
    {
        std::vector<float> out;
        // Just whole blocks are rendered: 0.5 s at 48000 Hz is 93.75 blocks, so 93 are played and
        // 23808 samples kept.
        for (int b = 0; b < (int) (seconds * rate / block); ++b)
        {
            audio.clear ();
            instance.processBlock (audio, midi);
            // Events queued before a render go out with its first block only; without this they
            // would be sent again in each block.
            midi.clear ();
            if (keep)
                out.insert (out.end (), audio.getReadPointer (0), audio.getReadPointer (0) + block);
        }
        return out;
    };
    const auto cc = [&] (int ch, int n, int v) { midi.addEvent (juce::MidiMessage::controllerEvent (ch, n, v), 0); };

    MpeCheck result;
    try
    {
        // A lower zone of 15 member channels; 12 semitones of bend on the members.
        cc (1, 101, 0), cc (1, 100, 6), cc (1, 6, 15);
        // Only channels 2 and 3 are set up, as only they play notes.
        for (int ch = 2; ch <= 3; ++ch)
            cc (ch, 101, 0), cc (ch, 100, 0), cc (ch, 6, 12), cc (ch, 38, 0);
        render (0.05, false);
        midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOn (3, 67, (juce::uint8) 100), 0);
        // The attack is played but not measured, and the same is done after the bend, so that both
        // measurements come from the held sound.
        render (0.3, false);
        const auto before = render (0.5, true);
        // 16383 is the top of the 14-bit wheel, so note 60 should rise 12 semitones to 72, from
        // about 262 to 523 Hz, and leave the frequency measured for it.
        midi.addEvent (juce::MidiMessage::pitchWheel (2, 16383), 0);
        render (0.3, false);
        const auto after = render (0.5, true);
        midi.addEvent (juce::MidiMessage::allNotesOff (2), 0);
        midi.addEvent (juce::MidiMessage::allNotesOff (3), 0);
        render (0.05, false);

        const double low = juce::MidiMessage::getMidiNoteInHertz (60),
                     high = juce::MidiMessage::getMidiNoteInHertz (67);
        const double lowBefore = powerAt (before, low, rate), highBefore = powerAt (before, high, rate);
        const double lowAfter = powerAt (after, low, rate), highAfter = powerAt (after, high, rate);
        // Without both notes sounding there is nothing to compare. ran stays false, so runMpeCheck
        // keeps the entry's tier and note.
        if (lowBefore < 1e-9 || highBefore < 1e-9)
        {
            result.message = "The plug-in made no sound for the check";
            return result;
        }
        result.ran = true;
        // These are powers, so a quarter means half the amplitude. If the low note falls from 0.01
        // to 0.0001 and the high one from 0.01 to 0.009, the bend moved one note alone. If both
        // fall to 0.0001, it moved both and the plug-in counts as basic MIDI.
        const bool bentMoved = lowAfter < 0.25 * lowBefore;
        const bool otherStayed = highAfter > 0.5 * highBefore;
        if (bentMoved && otherStayed)
        {
            result.tier = mpeCompatible;
            result.message = "MPE ready: a bend on one channel moved only that note";
        }
        else
        {
            result.tier = basicMidiOnly;
            result.message = bentMoved ? "Basic MIDI only: a bend on one channel moved every note"
                                       : "Basic MIDI only: the note did not follow its own channel's bend";
        }
    }
    catch (...)
    {
        // Drops whatever was filled in before the exception, so ran is false again.
        result = {};
        result.message = "The plug-in failed during the check";
    }
    return result;
}

// Makes an instance of its own for the check, plays it on the checks queue and hands it back to
// the message thread, where the list is updated and done is called. done also hears of an instance
// that could not be made, but is not called when shutdown has already begun.
void PluginScanner::runMpeCheck (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& plugin,
                                 std::function<void (const MpeCheck&)> done)
{
    constexpr double rate = 48000.0;
    juce::String error;
    // Shared rather than unique, because the instance is captured by functions that must be
    // copyable.
    std::shared_ptr<juce::AudioPluginInstance> instance;
    try
    {
        instance = formats.createPluginInstance (plugin, rate, 256, error);
        if (instance != nullptr)
        {
            instance->enableAllBuses ();
            instance->prepareToPlay (rate, 256);
        }
    }
    catch (...)
    {
        // An instance that threw while being prepared is dropped and reported like one that was
        // never made.
        instance.reset ();
    }
    if (instance == nullptr)
    {
        MpeCheck failed;
        failed.message = "A second instance of " + plugin.name + " could not be made";
        if (done)
            done (failed);
        return;
    }
    appendPluginLoadBreadcrumb ("[scan] MPE check of " + plugin.name);
    // This copy outlives the scanner. The message may be handled after the scanner is gone, so it
    // must be checked before anything reached through this.
    auto stillHere = alive;
    const std::lock_guard<std::mutex> lock (stopMutex);
    if (stopFlag.load ())
        return;
    // The job is mutable so that it can move its reference on to the message. Otherwise its own
    // copy could be the last one and delete the plug-in on the queue's thread.
    checks.post (
        [this, instance, plugin, done, stillHere] () mutable
        {
            const auto verdict = checkMpe (*instance, rate);
            // The instance goes back to the message thread to be released and deleted there.
            juce::MessageManager::callAsync (
                [this, instance = std::move (instance), plugin, done, stillHere, verdict]
                {
                    if (verdict.ran && stillHere->load ())
                    {
                        std::function<void ()> notify;
                        {
                            const std::lock_guard<std::mutex> listLock (listMutex);
                            // File and name are both compared, since one file may hold several
                            // plug-ins. If a new scan has dropped the plug-in meanwhile, no entry
                            // changes.
                            for (auto& e : entryList)
                                if (e.file == plugin.fileOrIdentifier && e.name == plugin.name)
                                    e.tier = verdict.tier, e.note = verdict.message;
                            notify = onListChanged;
                        }
                        if (notify)
                            notify ();
                    }
                    // From here on only captured values are used, so the instance is released and
                    // done gets the verdict even when the scanner is gone.
                    instance->releaseResources ();
                    if (done)
                        done (verdict);
                });
        });
}

} // namespace quirkstave
