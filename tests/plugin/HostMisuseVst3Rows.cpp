// The VST3 rows of the host-misuse table (see HostMisuseTests.cpp): the module's entry points, the
// factory, and each interface of the component, the edit controller and the editor's view.

#include "tests/plugin/HostMisuseRows.h"
#include "tests/support/PluginTestHost.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <map>
#include <poll.h>
#include <string>
#include <thread>

namespace quirkstave::test::misuse
{
namespace vst = Steinberg::Vst;
using Steinberg::int32;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;
using Steinberg::tresult;

namespace
{
// Inside this namespace the name nan is this constant and not the function of the same name from
// <cmath>. Rows cast both constants to float where an interface takes floats; the cast keeps a nan
// a nan and an infinity an infinity.
constexpr double nan = std::numeric_limits<double>::quiet_NaN ();
constexpr double inf = std::numeric_limits<double>::infinity ();

// A TUID is an array of 16 bytes, so as a parameter it is really a pointer. The size must
// therefore come from the type: sizeof (a) would be the size of a pointer and would compare only
// the first bytes of the two ids.
bool sameIid (const Steinberg::TUID a, const Steinberg::TUID b)
{
    return std::memcmp (a, b, sizeof (Steinberg::TUID)) == 0;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/** The host's stream, as broken as a row wants it; owned by the row. */
class Stream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    std::vector<char> bytes;
    // The read position. It must never pass bytes.size (), because read subtracts it from that
    // size in unsigned arithmetic. read, write and seek all keep it in range, so a row that sets
    // it by hand must do the same.
    size_t at = 0;
    int32 chunk = std::numeric_limits<int32>::max (); // the most a read hands out
    // Switches a row sets before it hands the stream over. fails makes read and write refuse,
    // endless makes read produce bytes without ever reaching an end, and sizeable decides whether
    // the stream admits to having a size interface at all.
    bool fails = false, endless = false, sizeable = false;
    Steinberg::int64 claimedSize = -1; // what getStreamSize says, when set

    tresult PLUGIN_API read (void* buffer, int32 count, int32* done) override
    {
        // The count is zeroed before anything can refuse, so a caller that ignores the result and
        // looks only at the count sees that nothing was transferred.
        if (done != nullptr)
            *done = 0;
        if (fails || count < 0)
            return kResultFalse;
        // A short read is still a success. With chunk at 7, a caller that asks for 4096 bytes gets
        // 7 and kResultOk, and has to come back for the rest.
        int32 n = std::min (count, chunk);
        if (endless)
            std::memset (buffer, 'a', (size_t) n);
        else
        {
            // At the end of the bytes this gives 0, so the end shows as a successful read of
            // nothing and not as an error. With 10 bytes, a chunk of 7 and a large count, three
            // reads give 7, 3 and 0.
            n = (int32) std::min<size_t> ((size_t) n, bytes.size () - at);
            std::memcpy (buffer, bytes.data () + at, (size_t) n);
            at += (size_t) n;
        }
        if (done != nullptr)
            *done = n;
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 count, int32* done) override
    {
        if (done != nullptr)
            *done = 0;
        if (fails || count < 0)
            return kResultFalse;
        // Writing appends at the end whatever the read position is, and leaves that position
        // alone. A stream that was written to must be sought back or have been at 0 to be read
        // from the start; savedState avoids the question by taking bytes directly.
        bytes.insert (bytes.end (), (const char*) buffer, (const char*) buffer + count);
        if (done != nullptr)
            *done = count;
        return kResultOk;
    }
    tresult PLUGIN_API seek (Steinberg::int64 pos, int32 mode, Steinberg::int64* result) override
    {
        const auto base = mode == kIBSeekSet   ? 0
                          : mode == kIBSeekCur ? (Steinberg::int64) at
                                               : (Steinberg::int64) bytes.size ();
        // The target is clamped to the bytes held, so a seek before the start lands on 0 and one
        // past the end lands on bytes.size (). This is what keeps the subtraction in read from
        // wrapping. The call succeeds either way, and the caller learns the real position from
        // result.
        at = (size_t) std::clamp<Steinberg::int64> (base + pos, 0, (Steinberg::int64) bytes.size ());
        if (result != nullptr)
            *result = (Steinberg::int64) at;
        return kResultTrue;
    }
    tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = (Steinberg::int64) at;
        return kResultTrue;
    }
    tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override
    {
        // A claimed size of 0 or more wins over the real one, while read still hands out just the
        // bytes that are there. A row can so make the stream promise 1000 times what it delivers.
        size = claimedSize >= 0 ? claimedSize : (Steinberg::int64) bytes.size ();
        return kResultOk;
    }
    tresult PLUGIN_API setStreamSize (Steinberg::int64) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        // FUnknown is a base of both interfaces, so the conversion has to go through one of them.
        // The explicit casts here and below also matter because the two interfaces sit at
        // different addresses within the object, and the caller uses the void pointer as the
        // interface it asked for.
        if (sameIid (wanted, Steinberg::IBStream_iid) || sameIid (wanted, Steinberg::FUnknown_iid))
        {
            *obj = static_cast<Steinberg::IBStream*> (this);
            return kResultOk;
        }
        // The size interface is given out only when the row asks for it, which lets the same bytes
        // be loaded through a caller's sized and unsized ways of reading.
        if (sizeable && sameIid (wanted, Steinberg::ISizeableStream_iid))
        {
            *obj = static_cast<Steinberg::ISizeableStream*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Nothing is counted: the row owns the stream, usually on its stack, and a release by the
    // plug-in must not delete it. The fixed 1 is no real count. The same holds for the other host
    // objects below, so none of them may be used by the plug-in after the row's scope ends.
    Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
    Steinberg::uint32 PLUGIN_API release () override { return 1; }
};

/** An attribute list that holds what a row put into it. */
class Attributes final : public vst::IAttributeList
{
public:
    // The keys are std::string, so an id is found by its text and not by the address of the
    // characters the plug-in passes. Rows fill the maps directly, since setString, setFloat and
    // setBinary refuse.
    std::map<std::string, Steinberg::int64> ints;
    std::map<std::string, std::u16string> strings;

    tresult PLUGIN_API setInt (AttrID id, Steinberg::int64 v) override
    {
        ints[id] = v;
        return kResultTrue;
    }
    tresult PLUGIN_API getInt (AttrID id, Steinberg::int64& v) override
    {
        const auto it = ints.find (id);
        if (it == ints.end ())
            return kResultFalse;
        v = it->second;
        return kResultTrue;
    }
    tresult PLUGIN_API setFloat (AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat (AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString (AttrID, const vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString (AttrID id, vst::TChar* text, Steinberg::uint32 bytes) override
    {
        const auto it = strings.find (id);
        // Less than one whole character of room is refused here because of the next statement: for
        // bytes of 0 or 1, bytes / 2 - 1 would wrap round to a huge unsigned number.
        if (it == strings.end () || text == nullptr || bytes < 2)
            return kResultFalse;
        // The size is in bytes and a TChar takes two, with one kept for the terminator. A buffer
        // of 256 bytes gets at most 127 characters and a zero; a longer text is cut without the
        // result saying so.
        const auto n = std::min<size_t> (it->second.size (), bytes / 2 - 1);
        std::memcpy (text, it->second.data (), n * 2);
        text[n] = 0;
        return kResultTrue;
    }
    tresult PLUGIN_API setBinary (AttrID, const void*, Steinberg::uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, Steinberg::uint32&) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        if (sameIid (wanted, vst::IAttributeList_iid) || sameIid (wanted, Steinberg::FUnknown_iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
    Steinberg::uint32 PLUGIN_API release () override { return 1; }
};

// A message as one end of a connection sends it to the other. Its name is fixed unless a row
// changes id, as setMessageID does nothing, and the pointer getMessageID returns stays good only
// while id is unchanged and the message lives.
class Message final : public vst::IMessage
{
public:
    Attributes attributes;
    // When false, getAttributes returns null, which makes a message that has a name but no list
    // behind it.
    bool hasAttributes = true;
    std::string id = "JuceVST3EditController";

    Steinberg::FIDString PLUGIN_API getMessageID () override { return id.c_str (); }
    void PLUGIN_API setMessageID (Steinberg::FIDString) override {}
    vst::IAttributeList* PLUGIN_API getAttributes () override { return hasAttributes ? &attributes : nullptr; }
    tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        if (sameIid (wanted, vst::IMessage_iid) || sameIid (wanted, Steinberg::FUnknown_iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
    Steinberg::uint32 PLUGIN_API release () override { return 1; }
};

/** A parameter's points in a block, as a host hands them on. */
class Queue final : public vst::IParamValueQueue
{
public:
    vst::ParamID id = 0;
    // Offset and value of each point, handed on exactly as the row put them in: they are not
    // sorted, clamped or checked against the block, so an offset of -5 or a value of nan reaches
    // the plug-in unchanged.
    std::vector<std::pair<int32, double>> points;

    vst::ParamID PLUGIN_API getParameterId () override { return id; }
    int32 PLUGIN_API getPointCount () override { return (int32) points.size (); }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, vst::ParamValue& value) override
    {
        if (index < 0 || (size_t) index >= points.size ())
            return kResultFalse;
        offset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }
    tresult PLUGIN_API addPoint (int32, vst::ParamValue, int32&) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        if (sameIid (wanted, vst::IParamValueQueue_iid) || sameIid (wanted, Steinberg::FUnknown_iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
    Steinberg::uint32 PLUGIN_API release () override { return 1; }
};

// The list of queues that goes into ProcessData::inputParameterChanges. It holds plain pointers,
// so the row must keep the queues alive until the block has run.
class Changes final : public vst::IParameterChanges
{
public:
    std::vector<Queue*> queues; // a null one is a host's broken list
    int32 claimed = -1;         // the count it says, when set

    int32 PLUGIN_API getParameterCount () override { return claimed >= 0 ? claimed : (int32) queues.size (); }
    vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        // The bound is the real number of queues and not the claimed one. With two queues and a
        // claim of 1000, indices 2 to 999 give null, so a reader that trusts the count must still
        // check each pointer.
        return index >= 0 && (size_t) index < queues.size () ? queues[(size_t) index] : nullptr;
    }
    vst::IParamValueQueue* PLUGIN_API addParameterData (const vst::ParamID&, int32& index) override
    {
        index = 0;
        return nullptr;
    }
    tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        if (sameIid (wanted, vst::IParameterChanges_iid) || sameIid (wanted, Steinberg::FUnknown_iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
    Steinberg::uint32 PLUGIN_API release () override { return 1; }
};

/** Any object that is none of what a call asks for. */
class Nothing final : public Steinberg::FUnknown
{
public:
    tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        // Even a query for FUnknown itself is refused, so no interface at all can be reached from
        // this object.
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
    Steinberg::uint32 PLUGIN_API release () override { return 1; }
};
/** The host's frame of an embedded view, with the run loop a Linux host gives: the view's
    descriptors and timers are served on the test's thread, as on a host's UI thread. */
class Frame final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* size) override
    {
        // The frame grants each resize at once by calling back into the view, so a view that asks
        // for a size gets its onSize before resizeView returns.
        return view != nullptr && size != nullptr ? view->onSize (size) : kResultFalse;
    }
    tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* h,
                                             Steinberg::Linux::FileDescriptor fd) override
    {
        // A handler may be registered for several descriptors, each with an entry of its own.
        handlers.push_back ({h, fd});
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* h) override
    {
        // Every entry of the handler goes, whichever descriptors it was registered for. A handler
        // that was never registered changes nothing and still gets kResultTrue.
        handlers.erase (std::remove_if (handlers.begin (), handlers.end (), [h] (auto& e) { return e.first == h; }),
                        handlers.end ());
        return kResultTrue;
    }
    tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* h, Steinberg::Linux::TimerInterval) override
    {
        // The interval is not kept: pump calls each timer once a round, about every 5 ms, whatever
        // was asked for.
        timers.push_back (h);
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* h) override
    {
        timers.erase (std::remove (timers.begin (), timers.end (), h), timers.end ());
        return kResultTrue;
    }
    tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        if (sameIid (wanted, Steinberg::IPlugFrame_iid) || sameIid (wanted, Steinberg::FUnknown_iid))
        {
            *obj = static_cast<Steinberg::IPlugFrame*> (this);
            return kResultOk;
        }
        if (sameIid (wanted, Steinberg::Linux::IRunLoop_iid))
        {
            *obj = static_cast<Steinberg::Linux::IRunLoop*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
    Steinberg::uint32 PLUGIN_API release () override { return 1; }

    /** Serves what is ready for a while. */
    void pump (int milliseconds)
    {
        const auto until = std::chrono::steady_clock::now () + std::chrono::milliseconds (milliseconds);
        while (std::chrono::steady_clock::now () < until)
        {
            // The loop runs over a copy, because a handler may register or unregister from inside
            // its call, and that would invalidate the iterators of the member vector. The timers
            // below are copied for the same reason.
            for (const auto& [h, fd] : std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> (handlers))
            {
                pollfd p{fd, POLLIN, 0};
                // A timeout of 0 makes poll a look and not a wait, so a quiet descriptor cannot
                // hold up the others or the timers. A count above zero also covers an error or a
                // hang-up on the descriptor, and the handler is then called too.
                if (::poll (&p, 1, 0) > 0)
                    h->onFDIsSet (fd);
            }
            for (auto* t : std::vector<Steinberg::Linux::ITimerHandler*> (timers))
                t->onTimer ();
            // Keeps the loop from spinning. The end time is tested only between rounds, so pump
            // can overrun its duration by the time one round's handlers take.
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> handlers;
    std::vector<Steinberg::Linux::ITimerHandler*> timers;
};
#pragma GCC diagnostic pop

/** A host's process call of its own making, which a row may spoil before it runs. */
struct RawBlock
{
    // Asks the component for its present buses and builds matching silent buffers in two passes:
    // first the buses and channels, then the pointers into them. Build it after whatever changes
    // the buses. The frames need not respect the maximum the instance was set up with, which is
    // how rows make blocks that are too long.
    explicit RawBlock (Vst3Instance& i, int32 frames = 256) : instance (i)
    {
        for (const auto direction : {vst::kInput, vst::kOutput})
            for (int32 b = 0; b < i.component->getBusCount (vst::kAudio, direction); ++b)
            {
                vst::BusInfo info{};
                i.component->getBusInfo (vst::kAudio, direction, b, info);
                vst::AudioBusBuffers bus{};
                bus.numChannels = info.channelCount;
                (direction == vst::kInput ? inputs : outputs).push_back (bus);
                // Channels are stored in one flat list, all those of the inputs first and then
                // those of the outputs. Each has at least one sample, even for a block of no
                // frames.
                for (int32 c = 0; c < info.channelCount; ++c)
                    channels.emplace_back ((size_t) std::max (1, frames), 0.0f);
            }
        // This waits until no vector grows any more, since growing would move the storage the
        // buses point into. Each bus takes the next run of pointers: with one stereo input and one
        // stereo output there are four pointers, the input starts at pointer 0 and the output at
        // pointer 2.
        size_t next = 0;
        pointers.resize (channels.size ());
        for (size_t c = 0; c < channels.size (); ++c)
            pointers[c] = channels[c].data ();
        for (auto* buses : {&inputs, &outputs})
            for (auto& bus : *buses)
            {
                bus.channelBuffers32 = pointers.data () + next;
                next += (size_t) bus.numChannels;
            }
        data.processMode = vst::kRealtime;
        data.symbolicSampleSize = vst::kSample32;
        data.numSamples = frames;
        data.numInputs = (int32) inputs.size ();
        data.numOutputs = (int32) outputs.size ();
        // A direction without buses gets a plain null and a count of 0, so what a row finds here
        // is a well-formed call until it changes something itself.
        data.inputs = inputs.empty () ? nullptr : inputs.data ();
        data.outputs = outputs.empty () ? nullptr : outputs.data ();
        data.inputEvents = &in;
        data.outputEvents = &out;
    }
    // data and the buses hold addresses of this object's own members, and a copy would go on
    // pointing into the one it was made from.
    RawBlock (const RawBlock&) = delete;

    // Only returns the answer; checking it is left to the row. It can be called again on the same
    // block, with the same input events, after a row has changed a field of data.
    tresult run () { return instance.processor->process (data); }
    // Looks through the buffers of inputs and outputs alike. The inputs start as silence, so a
    // value that is not finite was written during the call.
    bool finite () const
    {
        for (const auto& c : channels)
            for (float v : c)
                if (! std::isfinite (v))
                    return false;
        return true;
    }

    Vst3Instance& instance;
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    std::vector<vst::AudioBusBuffers> inputs, outputs;
    Vst3EventList in, out;
    vst::ProcessData data;
};

// Runs one event in a block of its own at full length. The event may be nonsense, but the block as
// a whole must be accepted and leave finite samples, so a plug-in has to drop or tame the event
// and not refuse the call.
void processWith (Vst3Case& c, const vst::Event& e)
{
    RawBlock b (c.instance);
    b.in.events = {e};
    EXPECT_EQ (b.run (), kResultTrue);
    EXPECT_TRUE (b.finite ());
}

/** A parameter a host may set anywhere between its ends. */
vst::ParamID freeParameter (Vst3Case& c)
{
    // Takes the first parameter that has no steps, can be automated and is not the bypass. If
    // there is none the answer is 0, which cannot be told from a parameter whose id is 0; a row
    // that depends on a real one checks for 0 itself.
    for (int32 i = 0; i < c.instance.controller->getParameterCount (); ++i)
    {
        vst::ParameterInfo info{};
        if (c.instance.controller->getParameterInfo (i, info) == kResultTrue && info.stepCount == 0
            && (info.flags & vst::ParameterInfo::kCanAutomate) != 0
            && (info.flags & vst::ParameterInfo::kIsBypass) == 0)
            return info.id;
    }
    return 0;
}

/** The instance's own state, as a host saves it. */
std::vector<char> savedState (Vst3Case& c)
{
    // The check sits in here, so each caller also demands that getState succeeds at that point,
    // even where it ignores the bytes, as the row that saves after terminate does.
    Stream s;
    EXPECT_EQ (c.instance.component->getState (&s), kResultOk);
    return s.bytes;
}

/** A saved state with the sketch's unsaved mark set back to "0": a state taken back replaces the
    notes, so the next one says "1" and is otherwise the same. */
std::vector<char> unmarked (std::vector<char> bytes)
{
    // Both texts are ten bytes long, so the change is made in place and the sizes written
    // elsewhere in the state stay true. Only the first mark is changed, and a state without one
    // comes back as it was. Comparisons put both sides through this function, so either may carry
    // the mark.
    const std::string marked (" dirty=\"1\""), clean (" dirty=\"0\"");
    const auto at = std::search (bytes.begin (), bytes.end (), marked.begin (), marked.end ());
    if (at != bytes.end ())
        std::copy (clean.begin (), clean.end (), at);
    return bytes;
}

// Gives null when from is null or the query is refused. Interface and iid must belong together:
// the result is cast from a void pointer, and nothing would notice a mismatch. What it returns
// carries a reference the caller has to release, which Held does.
template <typename Interface>
Interface* queried (Steinberg::FUnknown* from, const Steinberg::TUID iid)
{
    void* found = nullptr;
    return from != nullptr && from->queryInterface (iid, &found) == kResultOk ? static_cast<Interface*> (found)
                                                                              : nullptr;
}

/** Releases what a query handed out when the row is done with it. */
template <typename Interface>
struct Held
{
    // One reference, given up when the Held goes out of scope, also when an ASSERT leaves the row
    // early. Do not copy a Held, since both copies would release the same reference. A null
    // pointer is allowed and releases nothing.
    Interface* p;
    ~Held ()
    {
        if (p != nullptr)
            p->release ();
    }
    Interface* operator->() const { return p; }
    explicit operator bool () const { return p != nullptr; }
};

// Run after each row, on the instance as the row left it. It sets up afresh and plays one note
// through eight blocks of 256 frames, about 43 ms at 48 kHz, then saves. An ASSERT in here leaves
// only this function, so the next row still runs.
void expectItStillWorks (Vst3Case& c)
{
    auto& i = c.instance;
    ASSERT_EQ (i.prepare (48000.0, 256), kResultTrue) << "sets up";
    int notes = 0;
    float peak = 0.0f;
    bool finite = true;
    for (int b = 0; b < 8; ++b)
    {
        const auto block = i.process (256, b == 0 ? std::vector<vst::Event>{Vst3Instance::noteOn (64, 10)}
                                                  : std::vector<vst::Event>{});
        EXPECT_EQ (block.result, kResultTrue);
        // Counts what comes out and not what went in. Exactly one note of pitch 64 is expected: 0
        // means the note was swallowed, and 2 or more that it was sent on again in a later block.
        for (const auto& e : block.events)
            notes += e.type == vst::Event::kNoteOnEvent && e.noteOn.pitch == 64;
        for (int ch = 0; ch < block.audio.getNumChannels (); ++ch)
            for (int s = 0; s < block.audio.getNumSamples (); ++s)
            {
                // The two results need each other. std::max keeps the old peak when the new sample
                // is nan, because the comparison is false, so a nan would never show in peak and
                // only the finite flag catches it.
                finite = finite && std::isfinite (block.audio.getSample (ch, s));
                peak = std::max (peak, std::abs (block.audio.getSample (ch, s)));
            }
    }
    EXPECT_EQ (notes, 1) << "the host's note goes on";
    EXPECT_TRUE (finite);
    // The edition without a synth of its own is not held to any level. For the other, the peak
    // over all eight blocks counts, so a slow start of the sound is allowed.
    if (c.sounds)
    {
        EXPECT_GT (peak, 0.01f) << "the built-in synth plays it";
    }
    EXPECT_FALSE (savedState (c).empty ()) << "saves";
}

// A built bundle and whether it is expected to make sound; runVst3Rows passes sounds on to each
// case.
struct Vst3Edition
{
    juce::File bundle;
    bool sounds;
};

/** A host's top-level X window, for the view's parent. */
Window hostWindow ()
{
    // Opened on the first call and kept for the rest of the process, as is the window. Later calls
    // just return the same id, or 0 where there is no X display, which runVst3Rows takes as the
    // sign to skip the view rows.
    static Display* display = XOpenDisplay (nullptr);
    static Window window = []
    {
        if (display == nullptr)
            return (Window) 0;
        // Xlib's default handler ends the process on a protocol error. This one ignores them, for
        // the whole process, so that an X error caused by a row does not end the run of the table.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        const auto w = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 900, 0, 0, 0);
        XMapWindow (display, w);
        // Waits until the server has dealt with the creation and the mapping. The view may use a
        // connection of its own, and without this its requests could arrive before the window
        // exists.
        XSync (display, False);
        return w;
    }();
    return window;
}
} // namespace

// Each pair of edition and row gets a module opened anew and an instance of its own, so rows do
// not build on each other and their order has no meaning. A module that does not open, or an
// instance that cannot be created or prepared, is an ASSERT and ends the whole table.
void runVst3Rows (const std::vector<Vst3Row>& rows)
{
    const bool display = hostWindow () != 0;
    for (const auto& edition :
         {Vst3Edition{builtInstrumentBundle (), true}, Vst3Edition{builtMidiEffectBundle (), false}})
        for (const auto& row : rows)
        {
            // Puts the bundle, the call and the misuse into the message of each failure below,
            // which is the only way to tell which of the many rows failed.
            SCOPED_TRACE (edition.bundle.getFileName ().toStdString () + ": " + row.call + ", " + row.misuse);
            if (row.needsDisplay && ! display)
                continue;
            Vst3Module module;
            std::string error;
            ASSERT_TRUE (module.open (edition.bundle, error)) << error;
            {
                // The instance has a scope of its own so that it is destroyed before module.close
                // (): its destructor still needs the code in the module.
                Vst3Instance instance (module);
                ASSERT_TRUE (instance.create (error)) << error;
                if (row.prepared)
                {
                    ASSERT_EQ (instance.prepare (48000.0, 256), kResultTrue);
                }
                Vst3Case c{module, instance, edition.sounds};
                row.run (c);
                // After a fatal failure the row may have returned halfway, with the instance in a
                // state nobody planned, so the closing check is skipped. The flag belongs to the
                // whole running test and not to the single row.
                if (! c.gone && ! ::testing::Test::HasFatalFailure ())
                    expectItStillWorks (c);
            }
            module.close ();
        }
}

// Builds the table; nothing is called until runVst3Rows runs it. A call in a row that stands
// without EXPECT or ASSERT may answer what it likes: it is only required to return and to leave an
// instance that passes expectItStillWorks. EXPECT_NE against a success code accepts whichever
// refusal the plug-in picks.
std::vector<Vst3Row> vst3Rows ()
{
    std::vector<Vst3Row> rows;
    // The row functions capture nothing, so they can outlive this function inside the returned
    // vector. A new row must keep to that, and take what it needs from the Vst3Case.
    const auto row = [&rows] (const char* call, const char* misuse, bool prepared, std::function<void (Vst3Case&)> run,
                              bool display = false) {
        rows.push_back ({call, misuse, prepared, std::move (run), display});
    };

    // The module's entry points and the factory.
    row ("GetPluginFactory / ModuleEntry", "asked twice, entered twice", false,
         [] (Vst3Case& c)
         {
             // The module was already entered and its factory fetched when the instance was made.
             // The reference taken here is given back at once, so the count ends where it began.
             auto* again = c.module.factory ();
             ASSERT_NE (again, nullptr);
             again->addRef ();
             again->release ();
         });
    row ("IPluginFactory::getFactoryInfo / getClassInfo / getClassInfo2 / getClassInfoUnicode",
         "null outputs, "
         "indices past the "
         "count or negative",
         false,
         [] (Vst3Case& c)
         {
             auto* f = c.module.factory ();
             // kResultOk and kResultTrue are the same value in the VST3 SDK, so the rows use
             // either for success.
             EXPECT_NE (f->getFactoryInfo (nullptr), kResultOk);
             const int32 count = f->countClasses ();
             EXPECT_GT (count, 0);
             Held<Steinberg::IPluginFactory3> f3{
                 queried<Steinberg::IPluginFactory3> (f, Steinberg::IPluginFactory3_iid)};
             ASSERT_TRUE (f3);
             // count itself is the first index past the end, which a test for greater instead of
             // greater or equal would let through. The two ends of int32 go beyond any sensible
             // table.
             for (const int32 i : {-1, count, std::numeric_limits<int32>::max (), std::numeric_limits<int32>::min ()})
             {
                 Steinberg::PClassInfo a{};
                 Steinberg::PClassInfo2 b{};
                 Steinberg::PClassInfoW w{};
                 EXPECT_NE (f->getClassInfo (i, &a), kResultOk) << i;
                 EXPECT_NE (f3->getClassInfo2 (i, &b), kResultOk) << i;
                 EXPECT_NE (f3->getClassInfoUnicode (i, &w), kResultOk) << i;
             }
             // Index 0 is valid, as count was found to be above 0, so the null output is the only
             // thing left to refuse.
             EXPECT_NE (f->getClassInfo (0, nullptr), kResultOk);
             EXPECT_NE (f3->getClassInfo2 (0, nullptr), kResultOk);
             EXPECT_NE (f3->getClassInfoUnicode (0, nullptr), kResultOk);
         });
    row ("IPluginFactory::createInstance / IPluginFactory3::setHostContext",
         "null and unknown ids, a null output, a "
         "context that is no host",
         false,
         [] (Vst3Case& c)
         {
             auto* f = c.module.factory ();
             Steinberg::TUID cid;
             // Fetches the real id of the component class, so that each call below has just one
             // bad argument and a refusal can only be due to that one.
             ASSERT_TRUE (c.module.componentClass (cid));
             const auto* id = reinterpret_cast<const char*> (cid);
             void* made = reinterpret_cast<void*> (1);
             EXPECT_NE (f->createInstance (nullptr, vst::IComponent_iid, &made), kResultOk);
             EXPECT_NE (f->createInstance (id, nullptr, &made), kResultOk);
             EXPECT_NE (f->createInstance (id, vst::IComponent_iid, nullptr), kResultOk);
             // The same sixteen bytes are used twice: first as a class the factory does not have,
             // with a known interface, then as an interface the real class does not have.
             const Steinberg::TUID unknown = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
             EXPECT_NE (f->createInstance (reinterpret_cast<const char*> (unknown), vst::IComponent_iid, &made),
                        kResultOk);
             EXPECT_NE (f->createInstance (id, reinterpret_cast<const char*> (unknown), &made), kResultOk);
             Held<Steinberg::IPluginFactory3> f3{
                 queried<Steinberg::IPluginFactory3> (f, Steinberg::IPluginFactory3_iid)};
             ASSERT_TRUE (f3);
             Nothing nothing;
             EXPECT_NE (f3->setHostContext (nullptr), kResultTrue);
             EXPECT_NE (f3->setHostContext (&nothing), kResultTrue);
         });

    // The component as a plug-in base and a connection point.
    row ("IComponent::initialize / terminate", "initialised twice, a null context, terminated twice and used after",
         true,
         [] (Vst3Case& c)
         {
             auto* comp = c.instance.component;
             // The instance is initialised and active here, and terminate comes without a
             // setActive (false) before it. The answers to the repeated calls are left open.
             comp->initialize (&c.instance.hostContext);
             comp->initialize (nullptr);
             comp->terminate ();
             comp->terminate ();
             // Built after terminate, so it has whatever buses the component then reports. The
             // block may be refused, but savedState below still expects getState to succeed.
             RawBlock b (c.instance);
             b.run ();
             savedState (c);
             // Needed for more than its own check: expectItStillWorks runs next and must find an
             // initialised component.
             EXPECT_EQ (comp->initialize (&c.instance.hostContext), kResultOk) << "initialised again";
         });
    row ("IConnectionPoint::connect / disconnect / notify (component)",
         "null peers and messages, a message without "
         "attributes, a controller's address forged",
         true,
         [] (Vst3Case& c)
         {
             Held<vst::IConnectionPoint> point{
                 queried<vst::IConnectionPoint> (c.instance.component, vst::IConnectionPoint_iid)};
             ASSERT_TRUE (point);
             point->connect (nullptr);
             point->notify (nullptr);
             Message bare;
             // The message keeps its usual name, so a receiver that goes by the name gets as far
             // as asking for the attributes and then finds null.
             bare.hasAttributes = false;
             point->notify (&bare);
             // A host relays messages: one whose number names no controller of ours must not be
             // taken for one. The instance is disconnected first, as a relaying host's is.
             Held<vst::IConnectionPoint> other{
                 queried<vst::IConnectionPoint> (c.instance.controller, vst::IConnectionPoint_iid)};
             point->disconnect (other.p);
             Message forged;
             // The number is made up and is no address of any object. A receiver that turned it
             // into a pointer and used it would crash, so simply getting past notify is the check.
             forged.attributes.ints["JuceVST3EditController"] = 0x1234567;
             point->notify (&forged);
             point->disconnect (nullptr);
             // Joins the two halves again, as they were before the row, for the closing check.
             point->connect (other.p);
         });

    // IComponent.
    row ("IComponent::getControllerClassId / setIoMode / getRoutingInfo", "a null output, modes that are none", true,
         [] (Vst3Case& c)
         {
             EXPECT_NE (c.instance.component->getControllerClassId (nullptr), kResultOk);
             c.instance.component->setIoMode (-1);
             c.instance.component->setIoMode (99);
             vst::RoutingInfo in{}, out{};
             c.instance.component->getRoutingInfo (in, out);
         });
    row ("IComponent::getBusCount / getBusInfo / activateBus",
         "media types, directions and indices that are none, "
         "while active",
         true,
         [] (Vst3Case& c)
         {
             auto* comp = c.instance.component;
             vst::BusInfo info{};
             // Audio is 0 and event is 1, so none of these is a media type, and the answer must be
             // no buses even for the two real directions 0 and 1.
             for (const int32 type : {-1, 2, 99})
                 for (const int32 dir : {-1, 0, 1, 2})
                 {
                     EXPECT_EQ (comp->getBusCount (type, dir), 0);
                     EXPECT_NE (comp->getBusInfo (type, dir, 0, info), kResultTrue);
                     EXPECT_NE (comp->activateBus (type, dir, 0, true), kResultTrue);
                 }
             for (const int32 type : {vst::kAudio, vst::kEvent})
                 for (const int32 index : {-1, 5, std::numeric_limits<int32>::max ()})
                     for (const int32 dir : {(int32) vst::kInput, (int32) vst::kOutput, (int32) 7})
                     {
                         EXPECT_NE (comp->getBusInfo (type, dir, index, info), kResultTrue);
                         EXPECT_NE (comp->activateBus (type, dir, index, true), kResultTrue);
                     }
         });
    row ("IComponent::setActive", "on twice, off twice, on before setupProcessing", false,
         [] (Vst3Case& c)
         {
             auto* comp = c.instance.component;
             comp->setActive (true);
             comp->setActive (true);
             // The component has been switched on without ever being told a rate or a block size.
             // What it answers to the block is left open.
             RawBlock b (c.instance);
             b.run ();
             comp->setActive (false);
             comp->setActive (false);
         });
    row ("IComponent::setState",
         "a null stream, one that fails, one that never ends, one that reads in pieces, "
         "garbage, a size that lies, a trailer that lies",
         true,
         [] (Vst3Case& c)
         {
             auto* comp = c.instance.component;
             const auto before = savedState (c);
             EXPECT_NE (comp->setState (nullptr), kResultTrue);
             Stream failing;
             failing.fails = true;
             EXPECT_NE (comp->setState (&failing), kResultTrue);
             // This stream never reports an end, so a reader that loops until it gets 0 bytes
             // would never return. The plug-in needs a limit of its own, and must then refuse what
             // it has read.
             Stream endless;
             endless.endless = true;
             EXPECT_NE (comp->setState (&endless), kResultTrue);
             Stream garbage;
             garbage.bytes.assign (100000, 'x');
             EXPECT_NE (comp->setState (&garbage), kResultTrue);
             Stream lying;
             lying.bytes = before;
             lying.sizeable = true;
             // The bytes are a good state and only the announced size is 1000 times too large.
             // Loading or refusing are both allowed, because either way the state compared below
             // is the same as before.
             lying.claimedSize = (Steinberg::int64) before.size () * 1000;
             comp->setState (&lying);
             // The wrapper's own trailer names the size of what comes before it: one that names more
             // than the state holds.
             Stream trailer;
             trailer.bytes = before;
             const char* magic = "JUCEPrivateData";
             // The last occurrence is taken, since the name could also appear earlier in the
             // state. The 16 bytes demanded before it are the room for the two 8-byte fields that
             // the steps below count back over.
             const auto magicAt = std::find_end (before.begin (), before.end (), magic, magic + std::strlen (magic));
             ASSERT_TRUE (magicAt != before.end () && magicAt - before.begin () >= 16)
                 << "a saved state ends in the wrapper's trailer";
             const auto at = (size_t) (magicAt - before.begin ());
             // The 8 bytes right before the closing name hold the size of the private data. They
             // now claim 2^40 bytes, so a reader that steps back by that amount without comparing
             // it with the state's length would leave the buffer.
             const uint64_t huge = 1ull << 40;
             std::memcpy (trailer.bytes.data () + at - 8, &huge, 8);
             EXPECT_NE (comp->setState (&trailer), kResultTrue);
             // Covers all the attempts so far at once. The unsaved mark is levelled on both sides
             // because the stream with the false size may have been loaded, and that alone turns
             // the mark to 1.
             EXPECT_EQ (unmarked (savedState (c)), unmarked (before)) << "refused states change nothing";
             // A private tree that claims 2^31 children in a few bytes is left unread; the state
             // before it loads.
             {
                 uint64_t privateSize = 0;
                 std::memcpy (&privateSize, before.data () + at - 8, 8);
                 // Keeps the unsigned subtraction below from wrapping. Read backwards from the
                 // closing name, the state has 8 bytes of size, the private data, 8 more bytes and
                 // then the plug-in's own part. With the name at 1000 and a private size of 40,
                 // that part is 1000 - 16 - 40 = 944 bytes long.
                 ASSERT_LE (privateSize + 16, at);
                 // Written the way JUCE stores a ValueTree: the type name, the number of
                 // properties, the number of children. No child follows the count of 2147483647.
                 // The whole tree is 22 bytes: 16 for the name with its terminator, 1 for the zero
                 // and 5 for the count.
                 juce::MemoryOutputStream tree;
                 tree.writeString ("JUCEPrivateData");
                 tree.writeCompressedInt (0);
                 tree.writeCompressedInt (0x7fffffff);
                 Stream claims;
                 // Rebuilds the layout from the front: the plug-in's own part unchanged, 8 zero
                 // bytes, the new tree, its true size and the closing name. The trailer is
                 // consistent this time, so the reader does get to the tree and has to deal with
                 // the count inside it.
                 claims.bytes.assign (before.begin (), before.begin () + (long) (at - 16 - privateSize));
                 const uint64_t zero = 0, treeSize = tree.getDataSize ();
                 claims.bytes.insert (claims.bytes.end (), (const char*) &zero, (const char*) &zero + 8);
                 claims.bytes.insert (claims.bytes.end (), (const char*) tree.getData (),
                                      (const char*) tree.getData () + tree.getDataSize ());
                 claims.bytes.insert (claims.bytes.end (), (const char*) &treeSize, (const char*) &treeSize + 8);
                 claims.bytes.insert (claims.bytes.end (), magic, magic + std::strlen (magic));
                 EXPECT_EQ (comp->setState (&claims), kResultTrue);
             }
             for (const bool sizeable : {false, true})
             {
                 Stream pieces;
                 pieces.bytes = before;
                 // Each read gives 7 bytes at most, so a loader that takes a short read for the
                 // end would see a cut-off state. Both ways of reading are tried, with the size
                 // known in advance and without it.
                 pieces.chunk = 7;
                 pieces.sizeable = sizeable;
                 EXPECT_EQ (comp->setState (&pieces), kResultTrue)
                     << "a whole state read in pieces, sizeable " << sizeable;
             }
             EXPECT_EQ (unmarked (savedState (c)), unmarked (before));
         });
    row ("IComponent::setState / getState, IEditController::setParamNormalized / getParamNormalized",
         "on two threads that are not the UI thread, beside the audio thread's blocks", true,
         [] (Vst3Case& c)
         {
             // Taken before the threads start. It is both what they load over and over and what
             // the last comparison goes by.
             const auto before = savedState (c);
             const auto id = freeParameter (c);
             std::atomic<bool> stop{false};
             std::thread audio (
                 [&]
                 {
                     // The block belongs to the audio thread alone, which plays the same note on
                     // and off in each round without a pause. Its results are not looked at.
                     RawBlock b (c.instance);
                     b.in.events = {Vst3Instance::noteOn (60, 0), Vst3Instance::noteOff (60, 100)};
                     while (! stop.load ())
                         b.run ();
                 });
             std::atomic<int> taken{0};
             const auto host = [&]
             {
                 // Both threads run this same function, on the same component and controller, and
                 // each has its own streams. Ten rounds on two threads make the 20 loads that must
                 // all have been taken, which means a load that meets another one may wait but not
                 // fail.
                 for (int i = 0; i < 10; ++i)
                 {
                     Stream in;
                     in.bytes = before;
                     taken += c.instance.component->setState (&in) == kResultTrue;
                     Stream out;
                     c.instance.component->getState (&out);
                     c.instance.controller->setParamNormalized (id, (i % 10) / 10.0);
                     c.instance.controller->getParamNormalized (id);
                 }
             };
             std::thread first (host), second (host);
             first.join ();
             second.join ();
             // Set only after both host threads are done, so that blocks are running during all of
             // their calls. The join must come before the row returns, since the thread uses the
             // row's variables.
             stop = true;
             audio.join ();
             EXPECT_EQ (taken.load (), 20);
             // Each thread's last act was to set the parameter to 0.9 through the controller. The
             // row requires that the component's saved state is nevertheless the one that was
             // loaded, apart from the unsaved mark.
             EXPECT_EQ (unmarked (savedState (c)), unmarked (before));
         });
    row ("IComponent::getState", "a null stream, one whose writes fail", true,
         [] (Vst3Case& c)
         {
             EXPECT_NE (c.instance.component->getState (nullptr), kResultOk);
             Stream failing;
             failing.fails = true;
             c.instance.component->getState (&failing);
         });

    // IAudioProcessor.
    row ("IAudioProcessor::setBusArrangements / getBusArrangement",
         "null arrangements for counts, negative and huge "
         "counts, while active, directions and indices that "
         "are none",
         false,
         [] (Vst3Case& c)
         {
             auto* proc = c.instance.processor;
             // A count of 1 with a null array must be refused without reading the array. The
             // instance is not active yet, so being active cannot be the reason for a refusal.
             EXPECT_NE (proc->setBusArrangements (nullptr, 1, nullptr, 1), kResultTrue);
             // many has all 64 bits set, and so asks for every speaker a mask can name in one bus.
             vst::SpeakerArrangement stereo = vst::SpeakerArr::kStereo, many = ~(vst::SpeakerArrangement) 0;
             proc->setBusArrangements (&stereo, -5, &stereo, -5);
             // Only one arrangement lies behind each pointer, so the count has to be turned down
             // before the array is read as far as it claims.
             EXPECT_NE (proc->setBusArrangements (&stereo, 1000, &stereo, 1000), kResultTrue);
             proc->setBusArrangements (&many, 1, &many, 1);
             proc->setBusArrangements (&stereo, 1, &stereo, 1);
             vst::SpeakerArrangement arr = 0;
             for (const int32 dir : {-1, 2})
                 proc->getBusArrangement (dir, 0, arr); // taken for the output: any answer is one
             for (const int32 index : {-1, 5})
                 EXPECT_NE (proc->getBusArrangement (vst::kOutput, index, arr), kResultTrue);
             // Activates the instance, so that the plain stereo request below is refused for its
             // timing and not for its content.
             ASSERT_EQ (c.instance.prepare (48000.0, 256), kResultTrue);
             EXPECT_NE (proc->setBusArrangements (&stereo, 1, &stereo, 1), kResultTrue) << "while active";
         });
    row ("IAudioProcessor::canProcessSampleSize / getLatencySamples / getTailSamples / "
         "IProcessContextRequirements::getProcessContextRequirements",
         "sizes that are none, before setupProcessing", false,
         [] (Vst3Case& c)
         {
             auto* proc = c.instance.processor;
             // 0 and 1 are the numbers of the 32-bit and 64-bit sizes, so none of these names a
             // sample size.
             for (const int32 size : {-1, 2, 99})
                 EXPECT_NE (proc->canProcessSampleSize (size), kResultTrue);
             // Less than a second at 48 kHz. The result is unsigned, so a latency worked out as
             // negative would show as a huge number and fail here as well.
             EXPECT_LT (proc->getLatencySamples (), 48000u);
             proc->getTailSamples ();
             Held<vst::IProcessContextRequirements> req{queried<vst::IProcessContextRequirements> (
                 c.instance.component, vst::IProcessContextRequirements_iid)};
             if (req)
                 req->getProcessContextRequirements ();
         });
    row ("IAudioProcessor::setupProcessing",
         "rates no block has, blocks of no frames or of INT32_MAX, sample sizes and "
         "modes that are none, while processing",
         true,
         [] (Vst3Case& c)
         {
             auto* proc = c.instance.processor;
             // 999 and 768001 are ordinary positive numbers, and must be refused too, so looking
             // for nan, infinities and signs is not enough. The instance is active and processing
             // throughout, and the closing check sets it up again with good values.
             for (const double rate : {nan, inf, -inf, 0.0, -48000.0, 1e-300, 1e300, 999.0, 768001.0})
             {
                 vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, 256, rate};
                 EXPECT_NE (proc->setupProcessing (setup), kResultTrue) << rate;
             }
             for (const int32 block : {0, -1, std::numeric_limits<int32>::min ()})
             {
                 vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, block, 48000.0};
                 EXPECT_NE (proc->setupProcessing (setup), kResultTrue) << block;
             }
             for (const int32 size : {-1, 7})
             {
                 vst::ProcessSetup setup{vst::kRealtime, size, 256, 48000.0};
                 EXPECT_NE (proc->setupProcessing (setup), kResultTrue) << size;
             }
             vst::ProcessSetup odd{99, vst::kSample32, 256, 48000.0};
             proc->setupProcessing (odd);
             vst::ProcessSetup huge{vst::kRealtime, vst::kSample32, std::numeric_limits<int32>::max (), 48000.0};
             // INT32_MAX frames is a legal maximum and must be accepted, so memory cannot simply
             // be reserved for that many. The block of 20000 frames after it is well within the
             // announced maximum and has to be processed.
             EXPECT_EQ (proc->setupProcessing (huge), kResultTrue) << "taken, in slices";
             RawBlock b (c.instance, 20000);
             EXPECT_EQ (b.run (), kResultTrue);
         });
    row ("IAudioProcessor::setProcessing", "on before setActive, on twice, off twice", false,
         [] (Vst3Case& c)
         {
             auto* proc = c.instance.processor;
             proc->setProcessing (true);
             proc->setProcessing (true);
             proc->setProcessing (false);
             proc->setProcessing (false);
         });
    row ("IAudioProcessor::process",
         "before setupProcessing and setActive, blocks of negative and of no frames, 64-bit "
         "samples after a 32-bit set-up",
         false,
         [] (Vst3Case& c)
         {
             {
                 // A scope of its own, so that the block built before the set-up is gone when the
                 // instance is prepared.
                 RawBlock b (c.instance);
                 b.run ();
             }
             ASSERT_EQ (c.instance.prepare (48000.0, 256), kResultTrue);
             RawBlock b (c.instance);
             // Only the number in the call changes; the buffers stay 256 frames long. INT32_MIN is
             // tried besides -1 because negating it overflows.
             b.data.numSamples = -1;
             EXPECT_NE (b.run (), kResultTrue);
             // VST3 hosts use a call with no samples to pass on parameter changes, so this one
             // must succeed where the negative ones are refused.
             b.data.numSamples = 0;
             EXPECT_EQ (b.run (), kResultTrue);
             b.data.numSamples = std::numeric_limits<int32>::min ();
             EXPECT_NE (b.run (), kResultTrue);
             RawBlock d (c.instance);
             d.data.symbolicSampleSize = vst::kSample64;
             d.run ();
         });
    row ("IAudioProcessor::process", "buses named with no buffers, null and negative channels, more buses than ours",
         true,
         [] (Vst3Case& c)
         {
             RawBlock b (c.instance);
             b.in.events = {Vst3Instance::noteOn (60, 0)};
             // The counts still name the buses, so the plug-in has to look at the pointers as
             // well. It must still accept the block, with the note in it.
             b.data.inputs = nullptr;
             b.data.outputs = nullptr;
             EXPECT_EQ (b.run (), kResultTrue);
             RawBlock d (c.instance);
             for (auto& bus : d.outputs)
                 bus.channelBuffers32 = nullptr;
             d.run ();
             RawBlock e (c.instance);
             // pointers[0] is the first channel of the first input bus, or of the first output bus
             // if there are no inputs. The other channels keep their buffers.
             e.pointers[0] = nullptr;
             e.run ();
             RawBlock f (c.instance);
             if (! f.outputs.empty ())
                 f.outputs[0].numChannels = -3;
             EXPECT_NE (f.run (), kResultTrue);
             RawBlock g (c.instance);
             std::vector<vst::AudioBusBuffers> more (g.outputs);
             // The three added buses are copies of the first one and share its channel pointers,
             // so they name real memory that is already in use by another bus. more has to outlive
             // the run, because data only points to it.
             more.resize (more.size () + 3, more.empty () ? vst::AudioBusBuffers{} : more[0]);
             g.data.outputs = more.data ();
             g.data.numOutputs = (int32) more.size ();
             g.run ();
         });
    row ("IAudioProcessor::process", "a block longer than the set-up's maximum", true,
         [] (Vst3Case& c)
         {
             // Almost twenty times the 256 frames the instance was set up for. It must still be
             // processed whole, with finite sound.
             RawBlock b (c.instance, 5000);
             b.in.events = {Vst3Instance::noteOn (60, 4000), Vst3Instance::noteOff (60, 4900)};
             EXPECT_EQ (b.run (), kResultTrue);
             EXPECT_TRUE (b.finite ());
             std::vector<int32> times;
             for (const auto& e : b.out.events)
                 if (e.type == vst::Event::kNoteOnEvent || e.type == vst::Event::kNoteOffEvent)
                     times.push_back (e.sampleOffset);
             // The offsets must come out counted from the start of the host's block. Were the
             // block cut into slices of 256, the note-on would lie at 160 in the slice that starts
             // at 3840, and the note-off at 36 in the one at 4864; the start has to be added back
             // to get 4000 and 4900.
             EXPECT_EQ (times, (std::vector<int32>{4000, 4900}));
         });
    row ("IAudioProcessor::process",
         "notes of pitches, channels and velocities out of range or not numbers, sysex "
         "with no bytes, events of no kind",
         true,
         [] (Vst3Case& c)
         {
             // One step outside the MIDI range of 0 to 127 on either side, then the two ends of
             // the 16-bit field that carries the pitch.
             for (const int pitch : {-1, 128, 32767, -32768})
                 processWith (c, Vst3Instance::noteOn (pitch, 0));
             for (const Steinberg::int16 channel :
                  {(Steinberg::int16) -1, (Steinberg::int16) 16, (Steinberg::int16) 32767})
             {
                 auto e = Vst3Instance::noteOn (60, 0);
                 e.noteOn.channel = channel;
                 processWith (c, e);
             }
             // 1e30 still fits a float, so it arrives as a very large finite number and not as an
             // infinity. On and off each go into a block of their own, so a failure points at one
             // of them.
             for (const double velocity : {nan, inf, -inf, 1e30, -1.0})
             {
                 auto on = Vst3Instance::noteOn (60, 0);
                 on.noteOn.velocity = (float) velocity;
                 processWith (c, on);
                 auto off = Vst3Instance::noteOff (60, 0);
                 off.noteOff.velocity = (float) velocity;
                 processWith (c, off);
             }
             vst::Event data{};
             data.type = vst::Event::kDataEvent;
             // Five bytes are announced and the pointer is null. The second event turns this
             // round, with a real pointer and a length of 0.
             data.data = {5, vst::DataEvent::kMidiSysEx, nullptr};
             processWith (c, data);
             data.data = {0, vst::DataEvent::kMidiSysEx, reinterpret_cast<const Steinberg::uint8*> ("")};
             processWith (c, data);
             vst::Event cc{};
             // VST3 defines this event for the way from plug-in to host, and here it comes in as
             // input, with a controller number past 127 and a channel below 0.
             cc.type = vst::Event::kLegacyMIDICCOutEvent;
             cc.midiCCOut = {255, -1, -1, -1};
             processWith (c, cc);
             vst::Event none{};
             none.type = 12345;
             processWith (c, none);
             vst::Event pressure{};
             pressure.type = vst::Event::kPolyPressureEvent;
             // Channel, pitch, pressure and note id, in that order: no channel, a pitch above 127,
             // a pressure that is not a number, and -1 for no note id.
             pressure.polyPressure = {-1, 200, (float) nan, -1};
             processWith (c, pressure);
         });
    row ("IAudioProcessor::process",
         "parameter changes that are not numbers, extreme, of no parameter, in broken "
         "lists",
         true,
         [] (Vst3Case& c)
         {
             const auto id = freeParameter (c);
             // freeParameter answers 0 when it finds nothing, and the changes below would then aim
             // at no parameter in particular.
             ASSERT_NE (id, 0u);
             const double before = c.instance.controller->getParamNormalized (id);
             for (const double v : {nan, inf, -inf, 1e300, -1e300})
             {
                 Queue q;
                 q.id = id;
                 // The offsets are as wrong as the values: one before the block, one far past its
                 // 256 frames, and not in order from one list entry to the next. The block has to
                 // be accepted and stay finite all the same.
                 q.points = {{0, v}, {-5, v}, {100000, v}};
                 Changes changes;
                 changes.queues.push_back (&q);
                 RawBlock b (c.instance);
                 b.data.inputParameterChanges = &changes;
                 EXPECT_EQ (b.run (), kResultTrue) << v;
                 EXPECT_TRUE (b.finite ()) << v;
             }
             Queue unknown;
             unknown.id = 0xDEADBEEF;
             unknown.points = {{0, 0.5}};
             Changes broken;
             broken.queues.push_back (nullptr);
             broken.queues.push_back (&unknown);
             // The list says 1000 and has two entries. The reader meets null at index 0, a queue
             // for an id no parameter should have at 1, and null again from 2 to 999.
             broken.claimed = 1000;
             RawBlock b (c.instance);
             b.data.inputParameterChanges = &broken;
             EXPECT_EQ (b.run (), kResultTrue);
             (void) before;
         });
    row ("IAudioProcessor::process", "a process context of tempos and positions that are not numbers or extreme", true,
         [] (Vst3Case& c)
         {
             for (const double tempo : {nan, inf, -inf, 0.0, -120.0, 1e-300, 1e300})
             {
                 vst::ProcessContext context{};
                 // The flags declare the fields valid and the transport running, so the plug-in
                 // has every reason to read them. Without the flags it could pass over the odd
                 // numbers.
                 context.state = vst::ProcessContext::kPlaying | vst::ProcessContext::kTempoValid
                                 | vst::ProcessContext::kTimeSigValid | vst::ProcessContext::kProjectTimeMusicValid
                                 | vst::ProcessContext::kBarPositionValid | vst::ProcessContext::kCycleActive
                                 | vst::ProcessContext::kCycleValid;
                 // One odd number goes into all the fields, with the sign turned for two of them.
                 // For 1e300 the cycle therefore ends before it starts.
                 context.sampleRate = tempo;
                 context.tempo = tempo;
                 context.projectTimeMusic = tempo;
                 context.barPositionMusic = -tempo;
                 context.cycleStartMusic = tempo;
                 context.cycleEndMusic = -tempo;
                 context.projectTimeSamples = std::numeric_limits<Steinberg::int64>::min ();
                 // A time signature of 0 over -4 is a division by zero for anyone who works out a
                 // bar's length from it without looking.
                 context.timeSigNumerator = 0;
                 context.timeSigDenominator = -4;
                 // The same context three times, so what the plug-in keeps from one block to the
                 // next has been fed by an odd one. The position also stands still while the
                 // transport claims to play.
                 for (int block = 0; block < 3; ++block)
                 {
                     RawBlock b (c.instance);
                     b.data.processContext = &context;
                     EXPECT_EQ (b.run (), kResultTrue) << tempo;
                     EXPECT_TRUE (b.finite ()) << tempo;
                 }
             }
         });

    // IUnitInfo, on the component and on the controller.
    row ("IUnitInfo (component and controller)", "units, lists, programs and buses that are none, null streams", true,
         [] (Vst3Case& c)
         {
             // Component and controller are cast to their common base so that one loop can ask
             // both. Both must offer the interface.
             for (auto* from :
                  {(Steinberg::FUnknown*) c.instance.component, (Steinberg::FUnknown*) c.instance.controller})
             {
                 Held<vst::IUnitInfo> units{queried<vst::IUnitInfo> (from, vst::IUnitInfo_iid)};
                 ASSERT_TRUE (units);
                 vst::UnitInfo unit{};
                 vst::ProgramListInfo list{};
                 vst::String128 name{};
                 vst::UnitID id = 0;
                 // The count is asked for afresh on each object and used as the first index that
                 // is not there.
                 for (const int32 i : {-1, units->getUnitCount (), std::numeric_limits<int32>::max ()})
                     EXPECT_NE (units->getUnitInfo (i, unit), kResultTrue) << i;
                 for (const int32 i : {-1, units->getProgramListCount (), std::numeric_limits<int32>::max ()})
                     EXPECT_NE (units->getProgramListInfo (i, list), kResultTrue) << i;
                 for (const int32 program : {-1, 100000})
                 {
                     units->getProgramName (0, program, name);
                     units->getProgramName (-7, program, name);
                     units->getProgramInfo (0, program, "name", name);
                     units->hasProgramPitchNames (0, program);
                     units->getProgramPitchName (0, program, -1, name);
                     units->getProgramPitchName (0, program, 300, name);
                 }
                 units->selectUnit (-5);
                 units->selectUnit (99999);
                 units->getSelectedUnit ();
                 units->getUnitByBus (-1, -1, -1, -1, id);
                 units->getUnitByBus (vst::kAudio, vst::kOutput, 99, 99, id);
                 units->setUnitProgramData (-1, -1, nullptr);
                 // Made anew for each of the two objects, so both read it from the start.
                 Stream garbage;
                 garbage.bytes.assign (50, 'x');
                 units->setUnitProgramData (0, 0, &garbage);
             }
         });

    // The edit controller.
    row ("IEditController::initialize / terminate", "initialised twice, a null context, terminated twice", true,
         [] (Vst3Case& c)
         {
             auto* ctrl = c.instance.controller;
             ctrl->initialize (&c.instance.hostContext);
             ctrl->initialize (nullptr);
             ctrl->terminate ();
             ctrl->terminate ();
             // Leaves an initialised controller behind for the count below and the closing check.
             // The answers to the calls before it are open.
             ctrl->initialize (&c.instance.hostContext);
             c.instance.controller->getParameterCount ();
         });
    row ("IEditController::setComponentState / setState / getState", "null, failing, endless and garbage streams", true,
         [] (Vst3Case& c)
         {
             auto* ctrl = c.instance.controller;
             Stream failing, endless, garbage;
             failing.fails = true;
             // Both calls have to stop reading on their own with this stream, as it never comes to
             // an end.
             endless.endless = true;
             garbage.bytes.assign (10000, 'x');
             for (auto* s : {(Steinberg::IBStream*) nullptr, (Steinberg::IBStream*) &failing,
                             (Steinberg::IBStream*) &endless, (Steinberg::IBStream*) &garbage})
             {
                 ctrl->setComponentState (s);
                 ctrl->setState (s);
             }
             ctrl->getState (nullptr);
             ctrl->getState (&failing);
         });
    row ("IEditController::getParameterInfo / getParamNormalized", "indices past the count or negative, unknown ids",
         true,
         [] (Vst3Case& c)
         {
             auto* ctrl = c.instance.controller;
             vst::ParameterInfo info{};
             for (const int32 i : {-1, ctrl->getParameterCount (), std::numeric_limits<int32>::max ()})
                 EXPECT_NE (ctrl->getParameterInfo (i, info), kResultTrue) << i;
             // The method returns a bare double and has no way to report an unknown id, so all
             // that can be asked is that it gives a number.
             const double v = ctrl->getParamNormalized (0xDEADBEEF);
             EXPECT_TRUE (std::isfinite (v));
         });
    row ("IEditController::getParamStringByValue / getParamValueByString",
         "values that are not numbers, unknown "
         "ids, null strings, text that is no number",
         true,
         [] (Vst3Case& c)
         {
             auto* ctrl = c.instance.controller;
             const auto id = freeParameter (c);
             vst::String128 text{};
             for (const double v : {nan, inf, -inf, 1e300, -1e300})
                 ctrl->getParamStringByValue (id, v, text);
             // Here the id and the value are good and only the text is null; in the next call it
             // is the id that is wrong.
             EXPECT_NE (ctrl->getParamStringByValue (id, 0.5, nullptr), kResultTrue);
             EXPECT_NE (ctrl->getParamStringByValue (0xDEADBEEF, 0.5, text), kResultTrue);
             vst::ParamValue value = 0.0;
             EXPECT_NE (ctrl->getParamValueByString (id, nullptr, value), kResultTrue);
             EXPECT_NE (ctrl->getParamValueByString (0xDEADBEEF, text, value), kResultTrue);
             for (const char16_t* s : {u"", u"garbage", u"nan", u"inf", u"-1e400"})
             {
                 vst::String128 t{};
                 // The method takes text that is not const, so each literal is copied into a
                 // zeroed buffer, whose remaining zeros end the string.
                 std::memcpy (t, s, std::char_traits<char16_t>::length (s) * 2);
                 // Each text may be refused or accepted. If it is accepted, the value must lie
                 // between 0 and 1; a nan fails both comparisons, so it cannot slip through.
                 if (ctrl->getParamValueByString (id, t, value) == kResultTrue)
                 {
                     EXPECT_TRUE (value >= 0.0 && value <= 1.0) << value;
                 }
             }
         });
    row ("IEditController::normalizedParamToPlain / plainParamToNormalized / setParamNormalized",
         "values that are not "
         "numbers or extreme, "
         "unknown ids",
         true,
         [] (Vst3Case& c)
         {
             auto* ctrl = c.instance.controller;
             const auto id = freeParameter (c);
             const double before = ctrl->getParamNormalized (id);
             for (const double v : {nan, inf, -inf, 1e300, -1e300})
             {
                 ctrl->normalizedParamToPlain (id, v);
                 ctrl->plainParamToNormalized (id, v);
                 ctrl->normalizedParamToPlain (0xDEADBEEF, v);
                 ctrl->setParamNormalized (0xDEADBEEF, v);
             }
             for (const double v : {nan, inf, -inf})
             {
                 ctrl->setParamNormalized (id, v);
                 // The value may be refused or replaced, as long as what is read back is a number.
                 // Were a nan kept, it could go on from here into the sound or the saved state.
                 EXPECT_TRUE (std::isfinite (ctrl->getParamNormalized (id))) << v;
             }
             ctrl->setParamNormalized (id, before);
         });
    row ("IEditController::setComponentHandler / createView",
         "a null handler, one that is none, views of no name or "
         "unknown names",
         true,
         [] (Vst3Case& c)
         {
             auto* ctrl = c.instance.controller;
             // The controller is left without a handler for the rest of the row and the closing
             // check, so it must cope with having nobody to report to.
             ctrl->setComponentHandler (nullptr);
             EXPECT_EQ (ctrl->createView (nullptr), nullptr);
             EXPECT_EQ (ctrl->createView ("no such view"), nullptr);
         });
    row ("IEditController2::setKnobMode / openHelp / openAboutBox", "modes that are none", true,
         [] (Vst3Case& c)
         {
             Held<vst::IEditController2> two{
                 queried<vst::IEditController2> (c.instance.controller, vst::IEditController2_iid)};
             // The interface is optional: where the controller does not offer it, there is nothing
             // to call and the row passes.
             if (! two)
                 return;
             two->setKnobMode (-1);
             two->setKnobMode (99);
             // The argument true asks only whether there is a help page or an about box, and does
             // not open one.
             two->openHelp (true);
             two->openAboutBox (true);
         });
    row ("IMidiMapping::getMidiControllerAssignment", "buses, channels and controllers that are none", true,
         [] (Vst3Case& c)
         {
             Held<vst::IMidiMapping> mapping{queried<vst::IMidiMapping> (c.instance.controller, vst::IMidiMapping_iid)};
             ASSERT_TRUE (mapping);
             vst::ParamID id = 0;
             // MIDI channels count from 0 to 15 here, so 16 is the first that does not exist. Each
             // call in this row has one bad argument, with bus 0, channel 0 and controller 7 as
             // the plain ones.
             for (const Steinberg::int16 channel :
                  {(Steinberg::int16) -1, (Steinberg::int16) 16, (Steinberg::int16) 32767})
                 EXPECT_NE (mapping->getMidiControllerAssignment (0, channel, 7, id), kResultTrue) << channel;
             // 200 lies above the 0 to 127 of MIDI and also above the few extra numbers VST3 adds
             // after them for aftertouch, pitch bend and the like.
             for (const vst::CtrlNumber number : {(vst::CtrlNumber) -1, (vst::CtrlNumber) 200, (vst::CtrlNumber) 32767})
                 EXPECT_NE (mapping->getMidiControllerAssignment (0, 0, number, id), kResultTrue) << number;
             EXPECT_NE (mapping->getMidiControllerAssignment (-1, 0, 7, id), kResultTrue);
             EXPECT_NE (mapping->getMidiControllerAssignment (5, 0, 7, id), kResultTrue);
         });
    row ("IInfoListener::setChannelContextInfos / IConnectionPoint (controller)",
         "a null list, names of no length, "
         "null peers and messages",
         true,
         [] (Vst3Case& c)
         {
             Held<vst::ChannelContext::IInfoListener> info{queried<vst::ChannelContext::IInfoListener> (
                 c.instance.controller, vst::ChannelContext::IInfoListener_iid)};
             // Optional like the knob modes above; the connection point further down is not, and
             // its absence fails the row.
             if (info)
             {
                 info->setChannelContextInfos (nullptr);
                 Attributes list;
                 list.strings[vst::ChannelContext::kChannelNameKey] = u"";
                 list.ints[vst::ChannelContext::kChannelColorKey] = -1;
                 info->setChannelContextInfos (&list);
             }
             Held<vst::IConnectionPoint> point{
                 queried<vst::IConnectionPoint> (c.instance.controller, vst::IConnectionPoint_iid)};
             ASSERT_TRUE (point);
             point->connect (nullptr);
             point->notify (nullptr);
             Message bare;
             bare.hasAttributes = false;
             point->notify (&bare);
             point->disconnect (nullptr);
         });

    // The editor's view.
    row (
        "IPlugView",
        "platforms that are none, a null or missing parent, removed before attached and twice, sizes "
        "null, of nothing and huge, scales not numbers",
        true,
        [] (Vst3Case& c)
        {
            auto* view = c.instance.controller->createView (vst::ViewType::kEditor);
            ASSERT_NE (view, nullptr);
            EXPECT_NE (view->isPlatformTypeSupported (nullptr), kResultTrue);
            EXPECT_NE (view->isPlatformTypeSupported (Steinberg::kPlatformTypeHWND), kResultTrue);
            // Comes before any attached call, so there is no window yet for it to take down.
            view->removed ();
            EXPECT_NE (view->attached (nullptr, Steinberg::kPlatformTypeX11EmbedWindowID), kResultTrue);
            // The X11 window id itself is passed in place of a pointer; it is not an address. The
            // parent is good here, and only the missing platform name is to be refused.
            EXPECT_NE (view->attached (reinterpret_cast<void*> (hostWindow ()), nullptr), kResultTrue);
            EXPECT_NE (view->attached (reinterpret_cast<void*> (hostWindow ()), Steinberg::kPlatformTypeHWND),
                       kResultTrue);
            EXPECT_NE (view->getSize (nullptr), kResultTrue);
            EXPECT_NE (view->onSize (nullptr), kResultTrue);
            EXPECT_NE (view->checkSizeConstraint (nullptr), kResultTrue);
            // The backwards one has its right edge left of its left edge, which gives a width of
            // -200. The huge one is INT32_MAX wide and high, so any addition or scaling of it
            // overflows.
            Steinberg::ViewRect nothing (0, 0, 0, 0),
                huge (0, 0, std::numeric_limits<int32>::max (), std::numeric_limits<int32>::max ()),
                backwards (100, 100, -100, -100);
            for (auto* r : {&nothing, &huge, &backwards})
            {
                // checkSizeConstraint may rewrite the rectangle it is given, so it works on a
                // copy. If it says yes, what it leaves there has to be a size of 0 to 99999 each
                // way.
                auto rect = *r;
                if (view->checkSizeConstraint (&rect) == kResultTrue)
                {
                    EXPECT_TRUE (rect.getWidth () >= 0 && rect.getWidth () < 100000 && rect.getHeight () >= 0
                                 && rect.getHeight () < 100000);
                }
                EXPECT_NE (view->onSize (&rect), kResultTrue) << "a size no window has";
            }
            Held<Steinberg::IPlugViewContentScaleSupport> scale{
                queried<Steinberg::IPlugViewContentScaleSupport> (view, Steinberg::IPlugViewContentScaleSupport_iid)};
            ASSERT_TRUE (scale);
            // 1e30 and 1e-30 are finite and positive, so they pass a test for nan, zero and sign,
            // and need limits of their own to be refused.
            for (const float s : {(float) nan, (float) inf, 0.0f, -1.0f, 1e30f, 1e-30f})
                EXPECT_NE (scale->setContentScaleFactor (s), kResultTrue) << s;
            view->setFrame (nullptr);
            view->onFocus (true);
            view->onWheel ((float) nan);
            view->onKeyDown (0, -1, -1);
            view->onKeyUp (0xFFFF, 32767, 32767);
            view->canResize ();
            Steinberg::ViewRect size;
            if (view->getSize (&size) == kResultTrue)
            {
                EXPECT_TRUE (size.getWidth () > 0 && size.getWidth () < 100000);
            }
            view->removed ();
            // Gives back the reference that createView handed out. scale still holds one of its
            // own and lets go of it when the row ends, just after this.
            view->release ();
        },
        true);
    row (
        "IPlugView (attached)",
        "attached twice, sizes of nothing and huge and scales not numbers while shown, "
        "removed twice, attached again",
        true,
        [] (Vst3Case& c)
        {
            auto* view = c.instance.controller->createView (vst::ViewType::kEditor);
            ASSERT_NE (view, nullptr);
            // Lives on the row's stack and is known to the view by a plain pointer, which is why
            // the row calls setFrame (nullptr) before it ends.
            Frame frame;
            EXPECT_EQ (view->setFrame (&frame), kResultTrue);
            const auto parent = reinterpret_cast<void*> (hostWindow ());
            // The second round shows that a view which has been removed, twice even, can be shown
            // again in the same parent.
            for (int round = 0; round < 2; ++round)
            {
                ASSERT_EQ (view->attached (parent, Steinberg::kPlatformTypeX11EmbedWindowID), kResultTrue) << round;
                // The view is already attached; whether it refuses or ignores this is open, but
                // the size checked below must still be sensible.
                view->attached (parent, Steinberg::kPlatformTypeX11EmbedWindowID);
                // The view's descriptors and timers are served only while pump runs, so without it
                // the window's own work would not be done before the checks.
                frame.pump (150);
                Steinberg::ViewRect size;
                ASSERT_EQ (view->getSize (&size), kResultTrue);
                EXPECT_TRUE (size.getWidth () > 100 && size.getWidth () < 100000 && size.getHeight () > 100
                             && size.getHeight () < 100000);
                Steinberg::ViewRect nothing (0, 0, 0, 0),
                    huge (0, 0, std::numeric_limits<int32>::max (), std::numeric_limits<int32>::max ()),
                    wrap (-2000000000, -2000000000, 2000000000, 2000000000);
                for (auto* r : {&nothing, &huge, &wrap})
                    EXPECT_NE (view->onSize (r), kResultTrue);
                // Asked for in each round and released at the round's end, so no reference to it
                // is left when the view itself is released.
                Held<Steinberg::IPlugViewContentScaleSupport> scale{queried<Steinberg::IPlugViewContentScaleSupport> (
                    view, Steinberg::IPlugViewContentScaleSupport_iid)};
                ASSERT_TRUE (scale);
                for (const float f : {(float) nan, (float) inf, 0.0f, -2.0f, 1e30f})
                    EXPECT_NE (scale->setContentScaleFactor (f), kResultTrue) << f;
                // A good factor right after the refused ones must be accepted, which shows that
                // the refusals left nothing behind that blocks the view.
                EXPECT_EQ (scale->setContentScaleFactor (1.0f), kResultTrue);
                frame.pump (100);
                Steinberg::ViewRect after;
                // Measured again after the pump, since a refused size or scale that had been
                // stored all the same might only take effect once timers and events are served.
                ASSERT_EQ (view->getSize (&after), kResultTrue);
                EXPECT_TRUE (after.getWidth () > 100 && after.getWidth () < 100000);
                view->removed ();
                view->removed ();
                // Serves what may still be registered after the removal, so that leftovers of this
                // round come up here and not in the next one.
                frame.pump (20);
            }
            // Must come before the release and before frame goes out of scope, so that the view
            // does not keep a pointer to a frame that is gone.
            view->setFrame (nullptr);
            view->release ();
        },
        true);
    return rows;
}
} // namespace quirkstave::test::misuse
