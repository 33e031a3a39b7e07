/*
 * Loads one plug-in from a file or a saved state, runs audio and MIDI through it, and lets it go
 * again without pulling it from under a running block. Loading starts on a worker, which lists
 * what the file holds, and continues on the message thread, which creates the instance and
 * publishes it through atomic pointers. The audio thread and parameter pushes count themselves in
 * before reading those pointers, and an unload clears the pointers before it waits for the counts.
 * A list on disk names the files being loaded, so that a restore after a crash can refuse the file
 * that caused it.
 */
#include "hosting/SynthHost.h"
#include "hosting/HostedFormats.h"
#include "hosting/PluginLoadBreadcrumbs.h"
#include "hosting/PluginLocations.h"
#include "model/ThreadContract.h"
#include "model/WorkerPool.h"
#include "settings/AtomicFile.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"

#include <set>
#include <thread>

namespace quirkstave
{

/** What posted notices and load steps reach: the host while it lives, and the window's callbacks. */
struct SynthHost::Notices
{
    // Guards the three members below. The notice functions copy a callback under it and call the
    // copy after releasing it, so a callback may itself set new callbacks without deadlock.
    std::mutex mutex;
    SynthHost* host = nullptr; // cleared by the host's destructor (message thread)
    std::function<void ()> closeEditorWindows;
    std::function<void (const juce::String&)> crashed;
};

namespace
{
// Plug-in modules are opened by a loader worker and instances made on the message thread; JUCE's
// module table is not guarded, so the two take turns.
std::mutex& moduleMutex ()
{
    static std::mutex m;
    return m;
}

// Covers both the in-memory set and the whole read, change and write of the dead-man file, so two
// loads in this process cannot overwrite each other's lines. It does not lock out another process.
std::mutex& deadManMutex ()
{
    static std::mutex m;
    return m;
}

// A multiset because the same path may be loading twice at once: each load adds its own copy.
std::multiset<juce::String>& loadsInFlight () // under deadManMutex
{
    static std::multiset<juce::String> paths;
    return paths;
}

// A missing or unreadable file gives an empty list. The caller holds deadManMutex.
juce::StringArray readDeadMan ()
{
    juce::StringArray lines;
    juce::String text;
    if (loadRegularText (SynthHost::deadManFile (), 256 * 1024 - 1, text))
        lines.addLines (text);
    lines.removeEmptyStrings ();
    return lines;
}

// An empty list deletes the file instead of leaving a blank one. When the parent folder cannot be
// created, nothing is written and the load still goes ahead.
void writeDeadMan (const juce::StringArray& lines)
{
    const auto file = SynthHost::deadManFile ();
    if (lines.isEmpty ())
        file.deleteFile ();
    else if (file.getParentDirectory ().createDirectory ())
        writeFileAtomically (file, lines.joinIntoString ("\n") + "\n");
}

/** The file's line stays in the dead-man file while its load runs; a load that ends removes it,
    whether it succeeded or failed. */
class LoadInFlight
{
public:
    // The line is on disk before the plug-in is opened. Written any later, it would be missing
    // after a crash during opening.
    explicit LoadInFlight (juce::String file) : path (std::move (file))
    {
        const std::lock_guard<std::mutex> guard (deadManMutex ());
        loadsInFlight ().insert (path);
        auto lines = readDeadMan ();
        lines.addIfNotAlreadyThere (path);
        writeDeadMan (lines);
    }
    ~LoadInFlight ()
    {
        const std::lock_guard<std::mutex> guard (deadManMutex ());
        auto& running = loadsInFlight ();
        // Erasing by iterator takes out one copy; erasing by value would drop the copies of other
        // loads of the same path.
        if (const auto it = running.find (path); it != running.end ())
            running.erase (it);
        // With two loads of one path the count goes from 2 to 1 at the first end, and the line
        // stays on disk; the second end brings it to 0 and removes the line.
        if (running.count (path) > 0)
            return;
        auto lines = readDeadMan ();
        lines.removeString (path);
        writeDeadMan (lines);
    }
    LoadInFlight (const LoadInFlight&) = delete;
    LoadInFlight& operator= (const LoadInFlight&) = delete;

private:
    juce::String path;
};

// The file name without folder or extension, so "/plugins/Synth.vst3" gives "Synth". The path may
// come from outside and need not be absolute, hence the unchecked creation.
juce::String displayName (const juce::String& path)
{
    return juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension ();
}

/** The plug-in the host should take from a file: its first instrument, else its first plug-in. */
const juce::PluginDescription* pickInstrument (const juce::OwnedArray<juce::PluginDescription>& found)
{
    // The returned pointer belongs to the array and is valid while the array lives. An empty array
    // gives null, which callers must test.
    for (auto* d : found)
        if (d->isInstrument)
            return d;
    return found.isEmpty () ? nullptr : found.getFirst ();
}

/** A moved bundle: the first file of that name in folders or one level below them. */
juce::File findMoved (const juce::String& bundleName, const juce::Array<juce::File>& folders)
{
    // An empty name would make the child path the folder itself, which exists and would pass as a
    // find.
    if (bundleName.isEmpty ())
        return {};
    for (const auto& folder : folders)
    {
        if (const auto direct = folder.getChildFile (bundleName); direct.exists ())
            return direct;
        // Subfolders that are themselves named as plug-ins are not entered. For "Synth.vst3", a
        // copy in folder/Vendor is found, while one in folder/Vendor/Old is too deep.
        for (const auto& sub : folder.findChildFiles (juce::File::findDirectories, false))
            if (! sub.hasFileExtension ("vst3;clap"))
                if (const auto nested = sub.getChildFile (bundleName); nested.exists ())
                    return nested;
    }
    return {};
}

// On the message thread the call has finished when this returns, and releaseInstance depends on
// that to have the editors closed. From another thread it is posted and runs later.
void runNoticeOnMessageThread (std::function<void ()> call)
{
    if (juce::MessageManager::existsAndIsCurrentThread ())
        call ();
    else
        juce::MessageManager::callAsync (std::move (call));
}
} // namespace

const char* const SynthHost::nestedTooDeep = "Not loaded: Quirkstave hosts itself only one level deep";

SynthHost::SynthHost () : notices (std::make_shared<Notices> ())
{
    notices->host = this;
    addHostedFormats (formatManager);
    announcement.ensureSize (16384);
}

// The pending update is cancelled first so that handleAsyncUpdate cannot reach a destroyed host.
// Jobs and posted callbacks share ownership of the notices, so they may outlive the host; they
// then find null here and return.
SynthHost::~SynthHost ()
{
    cancelPendingUpdate ();
    const std::lock_guard<std::mutex> guard (notices->mutex);
    notices->host = nullptr;
    notices->closeEditorWindows = nullptr;
    notices->crashed = nullptr;
}

// The pointers are borrowed, and processBlock reads through them, so what they point to must stay
// valid for as long as blocks are processed.
void SynthHost::setOutputPointers (const std::atomic<int>* outputMode, const std::atomic<bool>* multiChannel) noexcept
{
    midiOutputMode = outputMode;
    multiChannelOut = multiChannel;
}

// A missing mode pointer counts as MPE and a missing multi-channel pointer as off. Mode 0 without
// multi-channel gives 15 members; any other mode, or multi-channel on, gives 0, which announces
// MPE as switched off.
int SynthHost::getAnnouncedMemberChannels () const noexcept
{
    const bool mpe = midiOutputMode == nullptr || midiOutputMode->load () == 0;
    const bool multi = multiChannelOut != nullptr && multiChannelOut->load ();
    return mpe && ! multi ? 15 : 0;
}

// At least two channels and 512 samples, whatever the instance and block size ask for. This
// allocates, so it happens before the instance is published; processBlock merely takes a view of
// the result.
void SynthHost::sizeScratch (const juce::AudioPluginInstance& instance)
{
    const int channels = juce::jmax (2, instance.getTotalNumInputChannels (), instance.getTotalNumOutputChannels ());
    scratch.setSize (channels, juce::jmax (block, 512), false, true, false);
}

void SynthHost::prepareInstance (juce::AudioPluginInstance& instance)
{
    instance.setRateAndBufferSizeDetails (rate, block);
    instance.prepareToPlay (rate, block);
    sizeScratch (instance);
    latencySamples = instance.getLatencySamples ();
}

void SynthHost::prepareToPlay (double sampleRate, int blockSize)
{
    // The wait comes before the lock and may time out after about half a second; preparation goes
    // on in either case.
    waitForAudioIdle (500);
    const juce::ScopedLock sl (lock);
    rate = sampleRate;
    block = blockSize;
    if (ownedNode != nullptr)
        if (auto* instance = dynamic_cast<juce::AudioPluginInstance*> (ownedNode->getProcessor ()))
        {
            // An exception from the plug-in is logged and goes no further, so the host still
            // counts as prepared and the instance stays loaded.
            try
            {
                prepareInstance (*instance);
            }
            catch (...)
            {
                appendPluginLoadBreadcrumb ("[host] prepare threw in " + instance->getName ());
            }
        }
    // Makes the next processed block send the MPE message again, since a newly prepared instance
    // may have forgotten it.
    announceAgain = true;
    prepared = true;
}

void SynthHost::releaseResources ()
{
    prepared = false;
}

void SynthHost::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    // Announced before the node is read, so an unload that cleared it first sees this block.
    blocksInside.fetch_add (1);
    auto* current = node.load ();
    auto* instance = current != nullptr ? current->getProcessor () : nullptr;
    const int samples = audio.getNumSamples ();
    // A block larger than the scratch buffer is silenced, because growing the buffer would
    // allocate on the audio thread. With a prepared size of 256 the scratch holds 512 samples, so
    // a block of 600 comes out silent.
    if (instance == nullptr || samples > scratch.getNumSamples ())
    {
        audio.clear ();
        blocksInside.fetch_sub (1);
        return;
    }

    // The exchange consumes the request in one step. The value -1 matches neither 0 nor 15, so the
    // comparison below is bound to differ and the message goes out.
    if (announceAgain.exchange (false))
        announcedMembers = -1;
    if (const int members = getAnnouncedMemberChannels (); members != announcedMembers)
    {
        // MPE configuration message on the master channel, ahead of the block's own events.
        announcement.clear ();
        const auto add = [this] (int cc, int value)
        { announcement.addEvent (juce::MidiMessage::controllerEvent (1, cc, value), 0); };
        // Controllers 101 and 100 select registered parameter 6, and controller 6 then carries the
        // member count, so their order matters. With 15 members, channels 2 to 16 become member
        // channels.
        add (101, 0);
        add (100, 6);
        add (6, members);
        // A negative length copies all events. Those at sample 0 are placed after the three
        // controllers already there, so the instance is configured before its first note.
        announcement.addEvents (midi, 0, -1, 0);
        midi.swapWith (announcement);
        announcedMembers = members;
    }

    if (playHead != givenPlayHead)
    {
        instance->setPlayHead (playHead);
        givenPlayHead = playHead;
    }

    // The instance sees as many channels as it has; a view over the scratch buffer allocates nothing.
    const int channels = juce::jmax (instance->getTotalNumInputChannels (), instance->getTotalNumOutputChannels ());
    juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers (), juce::jmin (channels, scratch.getNumChannels ()),
                                   samples);
    // The instance gets silent inputs: nothing of the incoming audio is copied into the view.
    view.clear ();
    try
    {
        instance->processBlock (view, midi);
        const int outs = juce::jmin (instance->getTotalNumOutputChannels (), view.getNumChannels ());
        for (int ch = 0; ch < audio.getNumChannels (); ++ch)
        {
            // Surplus output channels repeat the instance's last one. With a mono instrument and
            // stereo output, outs is 1 and both channels read channel 0; with no outputs they are
            // cleared.
            if (outs == 0)
                audio.clear (ch, 0, samples);
            else
                audio.copyFrom (ch, 0, view, juce::jmin (ch, outs - 1), 0, samples);
        }
    }
    catch (...)
    {
        // The instance is unpublished here; the message thread closes its editor and keeps it.
        audio.clear ();
        node = nullptr;
        pushTarget = nullptr;
        // Set before the update is triggered, because handleAsyncUpdate returns at once without
        // it. ownedNode is left alone here, as the message thread needs it to release the
        // instance.
        faulted = true;
        triggerAsyncUpdate ();
    }
    blocksInside.fetch_sub (1);
}

void SynthHost::handleAsyncUpdate ()
{
    if (! faulted.load ())
        return;
    // The name is taken first, because releaseInstance clears the node it is read from.
    const auto name = getPluginName ();
    appendPluginLoadBreadcrumb ("[host] " + name + " threw while processing audio; unloaded");
    releaseInstance ();
    notifyPluginCrashed (name);
}

// Sleeps in steps of one millisecond, so the limit counts sleeps and the real wait may be longer.
// False means a block was still inside at the end, and the caller must not delete what that block
// uses.
bool SynthHost::waitForAudioIdle (int milliseconds)
{
    for (int waited = 0; blocksInside.load () > 0; ++waited)
    {
        if (waited >= milliseconds)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

// The returned pointer is counted, so the processor stays alive for the caller after the lock is
// released, even if the node is unloaded meanwhile.
juce::AudioProcessorGraph::Node::Ptr SynthHost::getNode () const
{
    const juce::ScopedLock sl (lock);
    return ownedNode;
}

juce::String SynthHost::getPluginName () const
{
    const juce::ScopedLock sl (lock);
    return ownedNode != nullptr && ownedNode->getProcessor () != nullptr ? ownedNode->getProcessor ()->getName ()
                                                                         : juce::String ();
}

// The caller owns the editor. Null is returned with no instance, after a fault, when the plug-in
// has no editor or has one open, and when it throws.
std::unique_ptr<juce::AudioProcessorEditor> SynthHost::createEditor ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto current = getNode ();
    auto* instance = current != nullptr ? current->getProcessor () : nullptr;
    if (instance == nullptr || faulted.load ())
        return nullptr;
    try
    {
        if (! instance->hasEditor () || instance->getActiveEditor () != nullptr)
            return nullptr; // one editor per instance: the one that is open stays the only one
        return std::unique_ptr<juce::AudioProcessorEditor> (instance->createEditorIfNeeded ());
    }
    catch (...)
    {
        appendPluginLoadBreadcrumb ("[host] editor of " + instance->getName () + " threw");
        return nullptr;
    }
}

int SynthHost::keptAliveCount () const
{
    const juce::ScopedLock sl (lock);
    return (int) keptAlive.size ();
}

bool SynthHost::adoptInstance (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // On refusal the instance passed in is destroyed on return. A loaded plug-in must be released
    // before another is adopted.
    if (instance == nullptr || isPluginLoaded ())
        return false;
    auto* raw = instance.get ();
    // Done before the instance is published below, so the first block that sees it finds a scratch
    // buffer wide enough.
    sizeScratch (*raw);
    const juce::ScopedLock sl (lock);
    ownedNode = graph.addNode (std::move (instance));
    if (ownedNode == nullptr)
        return false;
    // The saved element kept from a failed restore is obsolete once a plug-in is in place;
    // getStateXml writes the live one from now on.
    unrestored.reset ();
    faulted = false;
    announceAgain = true;
    latencySamples = raw->getLatencySamples ();
    pushTarget = raw;
    // Published last: from this store on the audio thread may enter the instance, so all it relies
    // on is set above.
    node = ownedNode.get ();
    return true;
}

bool SynthHost::setHostedParameter (int index, float value) noexcept
{
    // Counted before the pointer is read. Either this push sees null, or releaseInstance sees the
    // count and waits for it.
    ++pushesInside;
    bool done = false;
    if (auto* instance = pushTarget.load ())
    {
        const auto& params = instance->getParameters ();
        // An index outside the parameter list changes nothing and returns false; with 10
        // parameters, 0 to 9 are accepted.
        if (juce::isPositiveAndBelow (index, params.size ()))
        {
            params[index]->setValue (value);
            done = true;
        }
    }
    --pushesInside;
    return done;
}

void SynthHost::releaseInstance ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (getNode () != nullptr)
        notifyCloseEditorWindows (); // on this thread: the editors are gone when it returns
    // Both pointers are cleared before the waits below. In the other order a new block or push
    // could enter after the wait had ended.
    node = nullptr;
    pushTarget = nullptr;
    // A push that saw the instance before it was cleared finishes first; pushes only set a value.
    while (pushesInside.load () > 0)
        std::this_thread::yield ();
    const bool audioLeft = waitForAudioIdle (500);
    const juce::ScopedLock sl (lock); // a host thread may be reading its state
    if (ownedNode != nullptr)
    {
        const bool editorOpen = ownedNode->getProcessor ()->getActiveEditor () != nullptr;
        // Deleting it under a running block, under its open editor, or after it threw would crash.
        if (! audioLeft || editorOpen || faulted.load ())
            keptAlive.push_back (ownedNode);
        // Removing the node drops the graph's reference. Together with clearing ownedNode this
        // deletes the instance, unless keptAlive or a caller of getNode still holds it.
        graph.removeNode (ownedNode->nodeID);
    }
    ownedNode = nullptr;
    loadedFile.clear ();
    faulted = false;
    latencySamples = 0;
}

void SynthHost::unloadPlugin ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    ++generation; // a load in flight finds itself overtaken
    {
        const juce::ScopedLock sl (lock);
        pendingLoadName.clear ();
        unrestored.reset ();
    }
    loading = false;
    // A plug-in that threw is not called again, so it gets no releaseResources.
    if (const auto current = getNode (); current != nullptr && ! faulted.load ())
        current->getProcessor ()->releaseResources ();
    releaseInstance ();
}

void SynthHost::loadPluginFromFile (const juce::String& path, LoadCompletion completion)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The number this load carries. A later load or unload raises generation, and finishLoad then
    // sees the mismatch and reports the load as cancelled.
    const auto loadGeneration = ++generation;
    loading = true;
    {
        const juce::ScopedLock sl (lock);
        pendingLoadName = displayName (path);
    }
    appendPluginLoadBreadcrumb ("[host] load 1: open " + path);

    auto state = notices;
    auto job = [state, path, loadGeneration, completion]
    {
        // Shared with the callback posted below, so the dead-man line covers the creation on the
        // message thread as well as the opening here. It is removed when the last holder lets go,
        // also when the host is gone.
        auto inFlight = std::make_shared<LoadInFlight> (path);
        auto found = std::make_shared<juce::OwnedArray<juce::PluginDescription>> ();
        juce::String error;
        try
        {
            const std::lock_guard<std::mutex> guard (moduleMutex ());
            // The worker uses a format manager of its own, leaving the host's formatManager to the
            // message thread.
            juce::AudioPluginFormatManager formats;
            addHostedFormats (formats);
            bool known = false;
            for (auto* format : formats.getFormats ())
                if (format->fileMightContainThisPluginType (path))
                {
                    known = true;
                    format->findAllTypesForFile (*found, path);
                }
            if (! known)
                error = "Not a plug-in file: " + displayName (path);
        }
        catch (...)
        {
            // Descriptions gathered before the exception are dropped, so the callback reports a
            // failure instead of creating from a partial list.
            found->clear ();
            error = "The plug-in threw while it was opened";
        }
        juce::MessageManager::callAsync (
            [state, found, error, loadGeneration, completion, inFlight, path]
            {
                SynthHost* host = nullptr;
                {
                    // The mutex is held just to read the pointer. The host is destroyed on this
                    // same thread, so it cannot vanish during the callback, and holding the mutex
                    // would deadlock when finishLoad closes the editors through it.
                    const std::lock_guard<std::mutex> guard (state->mutex);
                    host = state->host;
                }
                if (host == nullptr)
                    return;
                const auto* picked = pickInstrument (*found);
                if (picked == nullptr)
                {
                    // After a newer load or an unload, the flag and the pending name no longer
                    // belong to this load and are left untouched.
                    if (host->generation.load () == loadGeneration)
                    {
                        host->loading = false;
                        const juce::ScopedLock sl (host->lock);
                        host->pendingLoadName.clear ();
                    }
                    appendPluginLoadBreadcrumb ("[host] load 2: no plug-in found");
                    if (completion)
                        completion (failed,
                                    error.isNotEmpty () ? error : juce::String ("No plug-in found in the file"));
                    return;
                }
                host->finishLoad (*picked, loadGeneration, completion, path);
            });
    };
    if (! WorkerPool::process ().submit (std::move (job)))
    {
        loading = false;
        if (completion)
            completion (failed, "The plug-in could not be loaded now");
    }
}

// Second half of a load, on the message thread: checks that it is still wanted, releases the
// present plug-in, creates and prepares the new one, then adopts it. The completion is called once
// on every path that returns.
void SynthHost::finishLoad (const juce::PluginDescription& description, juce::uint32 loadGeneration,
                            const LoadCompletion& completion, const juce::String& path)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (generation.load () != loadGeneration)
    {
        appendPluginLoadBreadcrumb ("[host] load 2: overtaken");
        if (completion)
            completion (cancelled, {});
        return;
    }
    // Tested before the present plug-in is released, so a refused load leaves that one playing.
    if (ownnesting::isOwnPlugin (description) && nestingDepth >= ownnesting::maxDepth)
    {
        loading = false;
        {
            const juce::ScopedLock sl (lock);
            pendingLoadName.clear ();
        }
        if (completion)
            completion (failed, nestedTooDeep);
        return;
    }
    appendPluginLoadBreadcrumb ("[host] load 2: create " + description.name);
    if (isPluginLoaded ())
    {
        if (const auto current = getNode (); current != nullptr && ! faulted.load ())
            current->getProcessor ()->releaseResources ();
        // The old instance goes before the new one is made, so a creation that fails leaves the
        // host empty.
        releaseInstance ();
    }
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    try
    {
        const std::lock_guard<std::mutex> guard (moduleMutex ());
        const ownnesting::ScopedCreation scope (nestingDepth + 1);
        instance = formatManager.createPluginInstance (description, rate, block, error);
        // Prepared before adoptInstance publishes it, so the audio thread cannot meet an
        // unprepared instance.
        if (instance != nullptr)
            prepareInstance (*instance);
    }
    catch (...)
    {
        instance.reset ();
        error = "The plug-in threw while it was made";
    }
    loading = false;
    {
        const juce::ScopedLock sl (lock);
        pendingLoadName.clear ();
    }
    if (instance == nullptr || ! adoptInstance (std::move (instance)))
    {
        appendPluginLoadBreadcrumb ("[host] load 3: failed " + error);
        if (completion)
            completion (failed, error.isNotEmpty () ? error : juce::String ("The plug-in could not be made"));
        return;
    }
    appendPluginLoadBreadcrumb ("[host] load 3: loaded " + description.name);
    {
        const juce::ScopedLock sl (lock);
        loadedFile = path;
        // Moves the path to the front without repeats: loading C with A, B, C in the list gives C,
        // A, B. The range removal trims the tail and does nothing while the list is within its
        // limit.
        recentPaths.removeString (path);
        recentPaths.insert (0, path);
        recentPaths.removeRange (maxRecentPaths, recentPaths.size ());
    }
    if (completion)
        completion (loaded, description.name);
}

std::unique_ptr<juce::XmlElement> SynthHost::getStateXml () const
{
    // Held throughout, so that releaseInstance cannot delete the instance while its state is being
    // read.
    const juce::ScopedLock sl (lock);
    auto element = std::make_unique<juce::XmlElement> ("HostedPlugin");
    if (auto* instance =
            ownedNode != nullptr ? dynamic_cast<juce::AudioPluginInstance*> (ownedNode->getProcessor ()) : nullptr)
    {
        element->addChildElement (instance->getPluginDescription ().createXml ().release ());
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        element->createNewChildElement ("PluginState")->addTextElement (state.toBase64Encoding ());
        element->setAttribute ("filePath", loadedFile);
        if (! recentPaths.isEmpty ())
        {
            auto* recent = element->createNewChildElement ("RecentPaths");
            for (const auto& path : recentPaths)
                recent->createNewChildElement ("Path")->addTextElement (path);
        }
    }
    else if (unrestored != nullptr)
    {
        *element = *unrestored;
    }
    return element;
}

juce::String SynthHost::getFilePath () const
{
    const juce::ScopedLock sl (lock);
    return loadedFile;
}

juce::StringArray SynthHost::getRecentPaths () const
{
    const juce::ScopedLock sl (lock);
    return recentPaths;
}

juce::File SynthHost::deadManFile ()
{
    return checkedChild (currentAppDataFolder (), "plugin_load_inflight.deadman");
}

bool SynthHost::crashedAtLastLoad (const juce::String& path)
{
    if (path.isEmpty ())
        return false;
    const std::lock_guard<std::mutex> guard (deadManMutex ());
    // A line left by a load still running in this process is no crash, so it does not count. What
    // remains is a line whose load never reached its end.
    return loadsInFlight ().count (path) == 0 && readDeadMan ().contains (path);
}

// Looks up the described file through the allowed folders and the scanned list, then by bundle
// name in the standard folders. Returns an empty path and sets error when both fail.
juce::String SynthHost::restorePath (const juce::PluginDescription& described, juce::String& error) const
{
    auto folders = pluginlocations::allowedFolders ();
    folders.addArray (pluginlocations::standardClapFolders ());
    const auto scanned = scannedDescriptions ? scannedDescriptions () : juce::Array<juce::PluginDescription> ();
    auto path = pluginlocations::resolve (described.fileOrIdentifier, described.name, folders, scanned);
    if (path.isEmpty () || ! juce::File (path).exists ())
    {
        // A moved bundle is looked for where plug-ins are installed, by its own name.
        const auto bundleName = described.fileOrIdentifier.fromLastOccurrenceOf ("/", false, false)
                                    .fromLastOccurrenceOf ("\\", false, false);
        auto standard = pluginlocations::standardVst3Folders ();
        standard.addArray (pluginlocations::standardClapFolders ());
        path = findMoved (bundleName, standard).getFullPathName ();
    }
    if (path.isEmpty ())
        error = described.name + " was not found in the plug-in folders";
    return path;
}

void SynthHost::restoreStateXml (const juce::XmlElement& element)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Comes first, as it also overtakes a load in flight and drops the element kept from an
    // earlier restore.
    unloadPlugin ();
    lastRestoreProblem.clear ();
    juce::PluginDescription description;
    {
        // A sketch's list is taken as text only: nothing is opened from it.
        juce::StringArray recent;
        if (const auto* list = element.getChildByName ("RecentPaths"))
            for (const auto* path : list->getChildWithTagNameIterator ("Path"))
                if (const auto text = path->getAllSubText ().trim ();
                    text.isNotEmpty () && text.length () <= 4096 && ! text.containsAnyOf ("\r\n"))
                    if (recent.size () < maxRecentPaths)
                        recent.addIfNotAlreadyThere (text);
        const juce::ScopedLock sl (lock);
        recentPaths = recent;
    }
    const auto* described = element.getChildByName ("PLUGIN");
    if (described == nullptr || ! description.loadFromXml (*described))
        return;
    loading = true;
    // Lowers the loading flag on every way out, including the early returns and the rethrow below.
    struct LoadingEnds
    {
        std::atomic<bool>& flag;
        ~LoadingEnds () { flag = false; }
    } ends{loading};
    const auto keepUnrestored = [this, &element] (const juce::String& problem)
    {
        lastRestoreProblem = problem;
        appendPluginLoadBreadcrumb ("[host] restore: " + problem);
        const juce::ScopedLock sl (lock);
        // Copies the whole element, including the plug-in's state, for getStateXml to write back.
        unrestored = std::make_unique<juce::XmlElement> (element);
    };

    if (ownnesting::isOwnPlugin (description) && nestingDepth >= ownnesting::maxDepth)
    {
        keepUnrestored (nestedTooDeep);
        return;
    }
    juce::String error;
    // With makeInstance set, the description is used as it stands and no file is looked up.
    if (makeInstance == nullptr)
    {
        auto path = restorePath (description, error);
        // The description may name a file the format chose inside the bundle the user loaded.
        if (const auto loadedFrom = element.getStringAttribute ("filePath");
            path.isEmpty () && loadedFrom.isNotEmpty () && loadedFrom != description.fileOrIdentifier)
        {
            auto fromFile = description;
            fromFile.fileOrIdentifier = loadedFrom;
            // The second attempt has its own error text, so a failure is reported under the first
            // lookup's message.
            juce::String ignored;
            path = restorePath (fromFile, ignored);
        }
        if (path.isEmpty ())
        {
            keepUnrestored (error);
            return;
        }
        description.fileOrIdentifier = path;
    }
    if (crashedAtLastLoad (description.fileOrIdentifier))
    {
        keepUnrestored (description.name + " crashed when it was last loaded; load it from the synth browser to retry");
        return;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    try
    {
        // A crash from here on leaves the file in the dead-man list.
        std::unique_ptr<LoadInFlight> inFlight;
        // Identifiers that are not absolute paths are not recorded. The guard ends with the try
        // block, so a failure that returns or throws removes the line too.
        if (juce::File::isAbsolutePath (description.fileOrIdentifier))
            inFlight = std::make_unique<LoadInFlight> (description.fileOrIdentifier);
        appendPluginLoadBreadcrumb ("[host] restore: create " + description.name);
        const ownnesting::ScopedCreation scope (nestingDepth + 1);
        if (makeInstance != nullptr)
        {
            instance = makeInstance (description);
        }
        else
        {
            const std::lock_guard<std::mutex> guard (moduleMutex ());
            instance = formatManager.createPluginInstance (description, rate, block, error);
        }
        if (instance == nullptr)
        {
            keepUnrestored (error.isNotEmpty () ? error : description.name + " could not be loaded");
            return;
        }
        juce::MemoryBlock state;
        // Missing or undecodable state is skipped and the plug-in keeps its defaults.
        if (const auto* s = element.getChildByName ("PluginState");
            s != nullptr && state.fromBase64Encoding (s->getAllSubText ()))
            instance->setStateInformation (state.getData (), (int) state.getSize ());
        // When the host is not prepared yet, this is left to prepareToPlay, which prepares the
        // adopted instance.
        if (prepared.load ())
            prepareInstance (*instance);
    }
    catch (...)
    {
        // The element is kept for the next save, then the exception goes on to the caller, who has
        // to handle it.
        keepUnrestored (description.name + " failed while it was restored");
        throw;
    }
    if (adoptInstance (std::move (instance)))
    {
        const juce::ScopedLock sl (lock);
        loadedFile = description.fileOrIdentifier;
    }
}

void SynthHost::setWindowCallbacks (std::function<void ()> closeEditorWindows,
                                    std::function<void (const juce::String&)> crashed)
{
    const std::lock_guard<std::mutex> guard (notices->mutex);
    notices->closeEditorWindows = std::move (closeEditorWindows);
    notices->crashed = std::move (crashed);
}

void SynthHost::notifyCloseEditorWindows ()
{
    // The lambda holds the notices and not the host, so a posted call is still valid after the
    // host is destroyed; it then finds an empty callback and does nothing.
    runNoticeOnMessageThread (
        [state = notices]
        {
            std::function<void ()> call;
            {
                const std::lock_guard<std::mutex> guard (state->mutex);
                call = state->closeEditorWindows;
            }
            if (call)
                call ();
        });
}

void SynthHost::notifyPluginCrashed (const juce::String& name)
{
    runNoticeOnMessageThread (
        [state = notices, name]
        {
            std::function<void (const juce::String&)> call;
            {
                const std::lock_guard<std::mutex> guard (state->mutex);
                call = state->crashed;
            }
            if (call)
                call (name);
        });
}

} // namespace quirkstave
