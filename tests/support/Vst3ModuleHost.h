#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <string>
#include <vector>

namespace quirkstave::test
{
/** A VST3 bundle's module as a host loads it (dlopen, ModuleEntry, GetPluginFactory) and unloads
    it (ModuleExit, dlclose), past JUCE's hosting, which keeps every module it loaded for the life
    of the process. The test's main thread. */
class Vst3Module
{
public:
    Vst3Module () = default;
    ~Vst3Module ();
    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    bool open (const juce::File& bundle, std::string& error);
    /** Releases the factory, calls ModuleExit and closes the library. */
    void close ();

    Steinberg::IPluginFactory* factory () const noexcept { return pluginFactory; }
    /** The class id of the bundle's audio component; false when it has none. */
    bool componentClass (Steinberg::TUID cid) const;

private:
    void* library = nullptr;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
};

// VST3's interfaces are freed through their reference counts, never deleted through a base.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/** The host's side a plug-in may ask for: its name, and no objects of its own. Owned by the test;
    never freed through its count. */
class Vst3HostContext final : public Steinberg::Vst::IHostApplication
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override;
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
    Steinberg::uint32 PLUGIN_API release () override { return 1; }
};

/** An input or output event list of the host's. */
class Vst3EventList final : public Steinberg::Vst::IEventList
{
public:
    std::vector<Steinberg::Vst::Event> events;

    Steinberg::int32 PLUGIN_API getEventCount () override { return (Steinberg::int32) events.size (); }
    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
    Steinberg::uint32 PLUGIN_API release () override { return 1; }
};
#pragma GCC diagnostic pop

/** One instance of a module's plug-in: its component and edit controller, made, initialised and
    connected as a host does, and taken apart again in the opposite order. The test's main thread
    unless a member says otherwise. */
class Vst3Instance
{
public:
    explicit Vst3Instance (Vst3Module& module) : owner (module) {}
    ~Vst3Instance ();
    Vst3Instance (const Vst3Instance&) = delete;
    Vst3Instance& operator= (const Vst3Instance&) = delete;

    bool create (std::string& error);
    void destroy ();

    /** setupProcessing, every bus on, active and processing; the setupProcessing tresult. */
    Steinberg::tresult prepare (double sampleRate, Steinberg::int32 maxBlock);
    void unprepare ();

    struct Block
    {
        Steinberg::tresult result = 0;
        std::vector<Steinberg::Vst::Event> events;
        juce::AudioBuffer<float> audio;
    };
    /** One process call of frames with these events on buffers of the test's own. The audio
        thread of the test's choosing. */
    Block process (Steinberg::int32 frames, const std::vector<Steinberg::Vst::Event>& in = {});

    static Steinberg::Vst::Event noteOn (int key, Steinberg::int32 time);
    static Steinberg::Vst::Event noteOff (int key, Steinberg::int32 time);

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Vst3HostContext hostContext;

private:
    Vst3Module& owner;
    bool prepared = false, connected = false;
    std::vector<std::vector<float>> channels;
};

/** The system's ids of this process's threads now. Any thread. */
std::vector<long> processThreadIds ();
/** Their names (the kernel's comm), for messages. */
std::string threadNames (const std::vector<long>& ids);
} // namespace quirkstave::test
