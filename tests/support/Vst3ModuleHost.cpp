/*
 * Loads a VST3 bundle's shared library and runs its plug-in through the bare VST3 interfaces,
 * without JUCE's hosting. The order is open, create, prepare, then process as often as wanted;
 * destroy and close take it all down in reverse. An instance gets its factory from its module and
 * calls into the library until it is destroyed, so it must go before the module closes. Two
 * helpers at the end list this process's threads and their names from /proc.
 */
#include "tests/support/Vst3ModuleHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>

namespace quirkstave::test
{
namespace vst = Steinberg::Vst;
using Steinberg::int32;
using Steinberg::tresult;

namespace
{
// The size is taken from the type, because array parameters are pointers here and sizeof a would
// give a pointer's size.
bool sameIid (const Steinberg::TUID a, const Steinberg::TUID b)
{
    return std::memcmp (a, b, sizeof (Steinberg::TUID)) == 0;
}

// The pointer returned carries a reference that the caller must release. Interface has to be the
// type that iid names, since the result passes through void* and no compiler check can catch a
// mismatch.
template <typename Interface>
Interface* queried (Steinberg::FUnknown* from, const Steinberg::TUID iid)
{
    void* found = nullptr;
    if (from == nullptr || from->queryInterface (iid, &found) != Steinberg::kResultOk)
        return nullptr;
    return static_cast<Interface*> (found);
}

// Takes the pointer itself by reference and nulls it, so calling it again, or on something never
// made, does nothing.
template <typename Interface>
void releaseAndClear (Interface*& i)
{
    if (i != nullptr)
        i->release ();
    i = nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------

Vst3Module::~Vst3Module ()
{
    close ();
}

bool Vst3Module::open (const juce::File& bundle, std::string& error)
{
    // For Synth.vst3 this is Synth.vst3/Contents/x86_64-linux/Synth.so, the bundle layout VST3
    // sets for Linux.
    const auto so =
        bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension () + ".so");
    // RTLD_NOW makes a missing symbol fail here, with a message, rather than in the middle of a
    // test; RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
    library = ::dlopen (so.getFullPathName ().toRawUTF8 (), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        error = ::dlerror ();
        return false;
    }
    using Entry = bool (*) (void*);
    using GetFactory = Steinberg::IPluginFactory* (*) ();
    auto entry = reinterpret_cast<Entry> (::dlsym (library, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactory> (::dlsym (library, "GetPluginFactory"));
    // The entry runs only if both functions were found, and before the factory is asked for, as
    // VST3 requires.
    if (entry == nullptr || getFactory == nullptr || ! entry (library))
    {
        error = "no module entry";
        ::dlclose (library);
        // Nulled so that close does nothing: ModuleExit must not follow an entry that did not
        // succeed.
        library = nullptr;
        return false;
    }
    pluginFactory = getFactory ();
    // The entry has succeeded by now, so the library stays loaded and close, or the destructor,
    // still runs ModuleExit.
    if (pluginFactory == nullptr)
        error = "no factory";
    return pluginFactory != nullptr;
}

void Vst3Module::close ()
{
    // Makes a second close, or one after a failed load, do nothing; the destructor relies on this.
    if (library == nullptr)
        return;
    // The factory's code is in the library, so it is released before ModuleExit and before the
    // library is unloaded.
    releaseAndClear (pluginFactory);
    if (auto exitModule = reinterpret_cast<bool (*) ()> (::dlsym (library, "ModuleExit")))
        exitModule ();
    ::dlclose (library);
    library = nullptr;
}

// Finds the first class of the audio effect category, which passes over others such as the edit
// controller. Without a factory or a match it returns false and leaves cid as it was.
bool Vst3Module::componentClass (Steinberg::TUID cid) const
{
    for (int32 i = 0; pluginFactory != nullptr && i < pluginFactory->countClasses (); ++i)
    {
        Steinberg::PClassInfo info{};
        if (pluginFactory->getClassInfo (i, &info) == Steinberg::kResultOk
            && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            std::memcpy (cid, info.cid, sizeof (Steinberg::TUID));
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

tresult PLUGIN_API Vst3HostContext::getName (vst::String128 name)
{
    // The size includes the closing zero: 28 units of the 128 that the plug-in's buffer holds.
    const char16_t text[] = u"Quirkstave module test host";
    std::memcpy (name, text, sizeof (text));
    return Steinberg::kResultOk;
}

tresult PLUGIN_API Vst3HostContext::createInstance (Steinberg::TUID, Steinberg::TUID, void** obj)
{
    // Refuses every request, so a plug-in gets no objects made by the host, such as messages; the
    // pointer is nulled so that it does not keep a stale value.
    if (obj != nullptr)
        *obj = nullptr;
    return Steinberg::kResultFalse;
}

tresult PLUGIN_API Vst3HostContext::queryInterface (const Steinberg::TUID wanted, void** obj)
{
    if (sameIid (wanted, vst::IHostApplication_iid) || sameIid (wanted, Steinberg::FUnknown_iid))
    {
        *obj = this;
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

tresult PLUGIN_API Vst3EventList::getEvent (int32 index, vst::Event& e)
{
    // The sign is checked first, as a negative index would turn into a huge one in the cast.
    if (index < 0 || (size_t) index >= events.size ())
        return Steinberg::kResultFalse;
    e = events[(size_t) index];
    return Steinberg::kResultOk;
}

tresult PLUGIN_API Vst3EventList::addEvent (vst::Event& e)
{
    // A shallow copy: the bytes of a data event still belong to the plug-in.
    events.push_back (e);
    return Steinberg::kResultOk;
}

tresult PLUGIN_API Vst3EventList::queryInterface (const Steinberg::TUID wanted, void** obj)
{
    if (sameIid (wanted, vst::IEventList_iid) || sameIid (wanted, Steinberg::FUnknown_iid))
    {
        *obj = this;
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

// ---------------------------------------------------------------------------------------------

Vst3Instance::~Vst3Instance ()
{
    destroy ();
}

// Makes the component, its processor interface and its controller, then joins component and
// controller. On failure it returns at once and leaves what it has made in the members, where
// destroy finds and releases it.
bool Vst3Instance::create (std::string& error)
{
    auto* factory = owner.factory ();
    Steinberg::TUID cid;
    // The class id is read only after componentClass has filled it in; a missing factory ends the
    // test before that.
    if (factory == nullptr || ! owner.componentClass (cid))
    {
        error = "no audio component class";
        return false;
    }
    void* made = nullptr;
    if (factory->createInstance (reinterpret_cast<const char*> (cid), vst::IComponent_iid, &made)
            != Steinberg::kResultOk
        || made == nullptr)
    {
        error = "createInstance of the component failed";
        return false;
    }
    component = static_cast<vst::IComponent*> (made);
    if (component->initialize (&hostContext) != Steinberg::kResultOk)
    {
        error = "the component's initialize failed";
        return false;
    }
    processor = queried<vst::IAudioProcessor> (component, vst::IAudioProcessor_iid);
    // The controller is a class of its own here, made from the id that the component names. If the
    // component names none, controller stays null and the check below fails.
    Steinberg::TUID controllerId;
    made = nullptr;
    if (component->getControllerClassId (controllerId) == Steinberg::kResultOk
        && factory->createInstance (reinterpret_cast<const char*> (controllerId), vst::IEditController_iid, &made)
               == Steinberg::kResultOk)
        controller = static_cast<vst::IEditController*> (made);
    // The order matters: the controller is initialized only once both pointers are known to be
    // there.
    if (processor == nullptr || controller == nullptr || controller->initialize (&hostContext) != Steinberg::kResultOk)
    {
        error = "no audio processor or edit controller";
        return false;
    }
    auto* componentPoint = queried<vst::IConnectionPoint> (component, vst::IConnectionPoint_iid);
    auto* controllerPoint = queried<vst::IConnectionPoint> (controller, vst::IConnectionPoint_iid);
    // The link is optional: if either side has no connection point, the instance is still good and
    // connected stays false. Otherwise each side is told of the other, so messages can go both
    // ways.
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        connected = true;
    }
    // Gives back the references that queried added. The link itself stays until destroy undoes it.
    releaseAndClear (componentPoint);
    releaseAndClear (controllerPoint);
    return true;
}

// Takes down in the reverse of create: processing, the link, the controller, then the component.
// It also serves a create that stopped halfway, and a second call finds nothing left to do.
void Vst3Instance::destroy ()
{
    unprepare ();
    if (connected)
    {
        // The points were not kept by create, so they are asked for again; this has to happen
        // before either side is terminated.
        auto* componentPoint = queried<vst::IConnectionPoint> (component, vst::IConnectionPoint_iid);
        auto* controllerPoint = queried<vst::IConnectionPoint> (controller, vst::IConnectionPoint_iid);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        releaseAndClear (componentPoint);
        releaseAndClear (controllerPoint);
        connected = false;
    }
    if (controller != nullptr)
        controller->terminate ();
    releaseAndClear (controller);
    // This is a reference to the component under another interface, so it goes before the
    // component's own last reference.
    releaseAndClear (processor);
    if (component != nullptr)
        component->terminate ();
    releaseAndClear (component);
}

tresult Vst3Instance::prepare (double sampleRate, int32 maxBlock)
{
    if (processor == nullptr)
        return Steinberg::kNotInitialized;
    // Allows a second prepare with another rate or block size: the setup below must find the
    // component inactive.
    unprepare ();
    vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, maxBlock, sampleRate};
    const auto result = processor->setupProcessing (setup);
    // Turns on every audio and event bus, side buses included, since a plug-in may start with some
    // of them off. This comes before setActive, while the bus layout may still change.
    for (const auto type : {vst::kAudio, vst::kEvent})
        for (const auto direction : {vst::kInput, vst::kOutput})
            for (int32 b = 0; b < component->getBusCount (type, direction); ++b)
                component->activateBus (type, direction, b, true);
    // Goes ahead even if the setup was refused; the caller sees that in the result.
    component->setActive (true);
    processor->setProcessing (true);
    prepared = true;
    return result;
}

void Vst3Instance::unprepare ()
{
    // The flag is set only at the end of prepare, so past this point processor and component are
    // known to exist.
    if (! prepared)
        return;
    // The reverse of prepare's order: processing stops before the component is made inactive.
    processor->setProcessing (false);
    component->setActive (false);
    prepared = false;
}

// Call it after prepare, as it uses the component and processor unchecked. A first pass over the
// buses counts the channels, a second gives each bus its own.
Vst3Instance::Block Vst3Instance::process (int32 frames, const std::vector<vst::Event>& in)
{
    Block block;
    std::vector<vst::AudioBusBuffers> inputs, outputs;
    std::vector<float*> pointers;
    size_t total = 0;
    for (const auto direction : {vst::kInput, vst::kOutput})
        for (int32 b = 0; b < component->getBusCount (vst::kAudio, direction); ++b)
        {
            vst::BusInfo info{};
            component->getBusInfo (vst::kAudio, direction, b, info);
            total += (size_t) std::max (0, info.channelCount);
        }
    const auto length = (size_t) std::max (1, frames);
    // The memory only grows: after 4 channels of 512, a call for 2 of 64 uses the first two and
    // leaves the rest. A length of at least 1 keeps the pointers real for a call of no frames.
    if (channels.size () < total || (total > 0 && channels[0].size () < length))
        channels.assign (total, std::vector<float> (length, 0.0f));
    // Silent input, and no sound left over from the block before.
    for (auto& c : channels)
        std::fill (c.begin (), c.end (), 0.0f);
    // Reaches its full size before the buses point into it, as growing it later could move it
    // under them.
    pointers.resize (total);
    for (size_t c = 0; c < total; ++c)
        pointers[c] = channels[c].data ();
    size_t next = 0;
    for (const auto direction : {vst::kInput, vst::kOutput})
        for (int32 b = 0; b < component->getBusCount (vst::kAudio, direction); ++b)
        {
            vst::BusInfo info{};
            component->getBusInfo (vst::kAudio, direction, b, info);
            vst::AudioBusBuffers bus{};
            bus.numChannels = std::max (0, info.channelCount);
            bus.channelBuffers32 = pointers.data () + next;
            next += (size_t) bus.numChannels;
            (direction == vst::kInput ? inputs : outputs).push_back (bus);
        }
    // Both lists live for this call only, so the plug-in must not hold on to them.
    Vst3EventList input, output;
    input.events = in;
    vst::ProcessData data;
    data.processMode = vst::kRealtime;
    data.symbolicSampleSize = vst::kSample32;
    data.numSamples = frames;
    data.numInputs = (int32) inputs.size ();
    data.numOutputs = (int32) outputs.size ();
    data.inputs = inputs.empty () ? nullptr : inputs.data ();
    data.outputs = outputs.empty () ? nullptr : outputs.data ();
    data.inputEvents = &input;
    data.outputEvents = &output;
    block.result = processor->process (data);
    // The events are returned in VST3's form, so a data event's bytes are still the plug-in's and
    // should be read before it runs again.
    block.events = output.events;
    // Only the first output bus is copied out; further buses are processed but not returned.
    const int outChannels = outputs.empty () ? 0 : outputs[0].numChannels;
    block.audio.setSize (outChannels, std::max (0, frames));
    for (int c = 0; c < outChannels && frames > 0; ++c)
        block.audio.copyFrom (c, 0, outputs[0].channelBuffers32[c], frames);
    return block;
}

vst::Event Vst3Instance::noteOn (int key, int32 time)
{
    vst::Event e{};
    e.type = vst::Event::kNoteOnEvent;
    e.sampleOffset = time;
    // By position: channel 0, pitch, tuning, velocity 0.8, length, and -1 for no note id. noteOff
    // gives -1 too, so the plug-in pairs them by channel and pitch.
    e.noteOn = {0, (Steinberg::int16) key, 0.0f, 0.8f, 0, -1};
    return e;
}

vst::Event Vst3Instance::noteOff (int key, int32 time)
{
    vst::Event e{};
    e.type = vst::Event::kNoteOffEvent;
    e.sampleOffset = time;
    e.noteOff = {0, (Steinberg::int16) key, 0.0f, -1, 0.0f};
    return e;
}

// ---------------------------------------------------------------------------------------------

std::vector<long> processThreadIds ()
{
    std::vector<long> ids;
    if (auto* dir = ::opendir ("/proc/self/task"))
    {
        while (auto* entry = ::readdir (dir))
            if (entry->d_name[0] != '.')
                ids.push_back (std::atol (entry->d_name));
        ::closedir (dir);
    }
    // readdir promises no order; sorted, the lists of two moments can be compared directly to find
    // threads that came or went.
    std::sort (ids.begin (), ids.end ());
    return ids;
}

std::string threadNames (const std::vector<long>& ids)
{
    std::string names;
    for (const auto id : ids)
    {
        // A thread that has ended since its id was taken has no such file; its name is then empty,
        // but the id is still listed.
        std::ifstream comm ("/proc/self/task/" + std::to_string (id) + "/comm");
        std::string name;
        std::getline (comm, name);
        // Gives a line for a test's message: ids 101 and 102 become "101 main, 102 worker" if
        // those are their names.
        names += (names.empty () ? "" : ", ") + std::to_string (id) + " " + name;
    }
    return names;
}
} // namespace quirkstave::test
