/*
 * Feeds MIDI-byte events straight into a hosted VST3 plug-in's process function and turns what
 * comes back into MIDI bytes and an audio buffer. The constructor asks the JUCE instance for its
 * component and takes its own references to the processor and component interfaces. The input
 * events, the sysex bytes they point to and the channel memory live in one Impl and stay there
 * between calls. process and processCounting both go through Impl::run, which rebuilds the buses,
 * clears the output list and makes the call. They differ in whether the output events are kept or
 * only counted.
 */
#include "tests/support/Vst3DirectProcess.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <cstring>

namespace quirkstave::test
{
namespace vst = Steinberg::Vst;
using Steinberg::int32;
using Steinberg::tresult;

// The header spells these two values as plain numbers, so that its users need no VST3 headers; a
// mismatch with the SDK stops the build here.
static_assert (Vst3DirectProcess::resultTrue == Steinberg::kResultTrue
               && Vst3DirectProcess::resultFalse == Steinberg::kResultFalse);

namespace
{
// VST3's interfaces are freed through their reference counts, never deleted through a base.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/** An event list of the host's: the input as given, or the output kept or only counted. */
class EventList final : public vst::IEventList
{
public:
    std::vector<vst::Event> events;
    // Set by the two process functions before each run. While true, events that the plug-in adds
    // are counted but not stored, so the list does not grow during a measurement.
    bool counting = false;
    int added = 0;

    int32 PLUGIN_API getEventCount () override { return (int32) events.size (); }
    tresult PLUGIN_API getEvent (int32 index, vst::Event& e) override
    {
        if (index < 0 || (size_t) index >= events.size ())
            return Steinberg::kResultFalse;
        e = events[(size_t) index];
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API addEvent (vst::Event& e) override
    {
        // Counted in both modes. The copy stored below is shallow: a data event still points to
        // the plug-in's own bytes, so it has to be converted soon after the call.
        ++added;
        if (! counting)
            events.push_back (e);
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        if (std::memcmp (wanted, vst::IEventList_iid, sizeof (Steinberg::TUID)) == 0
            || std::memcmp (wanted, Steinberg::FUnknown_iid, sizeof (Steinberg::TUID)) == 0)
        {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Owned by the test; never freed through its count.
    Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
    Steinberg::uint32 PLUGIN_API release () override { return 1; }
};
/** A host's stream over bytes it holds, with no size to ask, as some hosts give. */
class ReadStream final : public Steinberg::IBStream
{
public:
    // Keeps a reference, not a copy: the block must outlive the stream.
    explicit ReadStream (const juce::MemoryBlock& b) : bytes (b) {}

    tresult PLUGIN_API read (void* buffer, int32 count, int32* done) override
    {
        // Cuts the request to what is left: with 10 bytes, at 8 and count 4, n is 2. At the end,
        // or for a negative count, it is 0 and the result is still kResultOk, so a reader learns
        // of the end from done alone.
        const auto n = (int32) juce::jlimit<Steinberg::int64> (0, (Steinberg::int64) bytes.getSize () - at, count);
        if (n > 0)
            std::memcpy (buffer, static_cast<const char*> (bytes.getData ()) + at, (size_t) n);
        at += n;
        if (done != nullptr)
            *done = n;
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API write (void*, int32, int32* done) override
    {
        if (done != nullptr)
            *done = 0;
        // The stream is for reading: a write reports no bytes done and is refused.
        return Steinberg::kResultFalse;
    }
    tresult PLUGIN_API seek (Steinberg::int64 pos, int32 mode, Steinberg::int64* result) override
    {
        // A mode that is neither set nor current counts from the end.
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? at : (Steinberg::int64) bytes.getSize ();
        // Clamped so that read can rely on at lying within the bytes: with 10 bytes, a seek to 5
        // past the end stops at 10, and one to before the start stops at 0.
        at = juce::jlimit<Steinberg::int64> (0, (Steinberg::int64) bytes.getSize (), base + pos);
        if (result != nullptr)
            *result = at;
        return Steinberg::kResultTrue;
    }
    tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = at;
        return Steinberg::kResultTrue;
    }
    tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        if (std::memcmp (wanted, Steinberg::IBStream_iid, sizeof (Steinberg::TUID)) == 0
            || std::memcmp (wanted, Steinberg::FUnknown_iid, sizeof (Steinberg::TUID)) == 0)
        {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Owned by the caller's stack; never freed through its count.
    Steinberg::uint32 PLUGIN_API addRef () override { return 1; }
    Steinberg::uint32 PLUGIN_API release () override { return 1; }

private:
    const juce::MemoryBlock& bytes;
    Steinberg::int64 at = 0;
};
#pragma GCC diagnostic pop

// Picks the VST3 event type from the status byte's high half. A data event points into sysexStore,
// which must therefore stay unchanged until the plug-in has read the event.
vst::Event toVst (const Vst3DirectProcess::Event& in, std::vector<std::vector<uint8_t>>& sysexStore)
{
    vst::Event e{};
    e.busIndex = 0;
    e.sampleOffset = in.sampleOffset;
    const auto& b = in.bytes;
    // An empty event gets status 0, which no branch below matches, so it ends up as a data event
    // of size 0.
    const int status = b.empty () ? 0 : b[0] & 0xf0;
    const auto channel = (Steinberg::int16) (b.empty () ? 0 : b[0] & 0x0f);
    // Bytes that are missing read as 0, so a message cut short is still converted: 90 3c alone has
    // velocity 0 and becomes a note-off.
    const auto at = [&b] (size_t i) { return i < b.size () ? b[i] : (uint8_t) 0; };
    // MIDI treats a note-on of velocity 0 as a note-off, so that case falls to the next branch. 91
    // 3c 7f gives channel 1, pitch 60 and velocity 1.0.
    if (status == 0x90 && at (2) > 0)
    {
        e.type = vst::Event::kNoteOnEvent;
        // Filled by position: channel, pitch, tuning, velocity, length, note id. The id of -1 says
        // that the host gives none, so the plug-in has to match notes by channel and pitch.
        e.noteOn = {channel, (Steinberg::int16) at (1), 0.0f, at (2) / 127.0f, 0, -1};
    }
    else if (status == 0x80 || status == 0x90)
    {
        e.type = vst::Event::kNoteOffEvent;
        // The order differs from the note-on's: here the tuning comes last, after the velocity and
        // the note id.
        e.noteOff = {channel, (Steinberg::int16) at (1), at (2) / 127.0f, -1, 0.0f};
    }
    else if (status == 0xa0)
    {
        e.type = vst::Event::kPolyPressureEvent;
        e.polyPressure = {channel, (Steinberg::int16) at (1), at (2) / 127.0f, -1};
    }
    else if (status == 0xb0 || status == 0xd0 || status == 0xe0 || status == 0xc0)
    {
        e.type = vst::Event::kLegacyMIDICCOutEvent;
        // VST3 numbers channel pressure, pitch bend and program change above the 128 controllers,
        // so one event type carries all four kinds of message.
        const auto number = status == 0xb0   ? at (1)
                            : status == 0xd0 ? (uint8_t) vst::kAfterTouch
                            : status == 0xe0 ? (uint8_t) vst::kPitchBend
                                             : (uint8_t) vst::kCtrlProgramChange;
        const bool twoBytes = status == 0xd0 || status == 0xc0;
        // A controller's value is its third byte, a pressure's or program's its second. A pitch
        // bend uses both, low seven bits first: e0 00 40, the centre, gives value 0 and value2 64.
        e.midiCCOut = {number, (Steinberg::int8) channel,
                       (Steinberg::int8) (twoBytes ? at (1) : at (status == 0xe0 ? 1 : 2)),
                       (Steinberg::int8) (status == 0xe0 ? at (2) : 0)};
    }
    else
    {
        // A sysex goes without its framing bytes, as VST3 carries it; anything else as it is.
        auto body = b;
        // f0 01 02 f7 is stored as 01 02. Each end is checked by itself, so a sysex without its
        // closing byte keeps all its data.
        if (! body.empty () && body.front () == 0xf0)
            body.erase (body.begin ());
        if (! body.empty () && body.back () == 0xf7)
            body.pop_back ();
        sysexStore.push_back (std::move (body));
        e.type = vst::Event::kDataEvent;
        // Size and pointer come from the stored copy, as body has been moved from.
        e.data = {(Steinberg::uint32) sysexStore.back ().size (), vst::DataEvent::kMidiSysEx,
                  sysexStore.back ().data ()};
    }
    return e;
}

// The way back from toVst, for the events the plug-in put out. A type or controller number with no
// MIDI form here leaves bytes empty, but the event is still returned with its offset.
Vst3DirectProcess::Event fromVst (const vst::Event& e)
{
    Vst3DirectProcess::Event out;
    out.sampleOffset = e.sampleOffset;
    // Limited before the cast, so a value outside 0 to 1 cannot wrap: 1.5 gives 127. Rounding
    // brings back each velocity that toVst divided by 127, and 0.8 gives 102.
    const auto value = [] (float v) { return (uint8_t) juce::roundToInt (juce::jlimit (0.0f, 127.0f, v * 127.0f)); };
    switch (e.type)
    {
        case vst::Event::kNoteOnEvent:
            out.bytes = {(uint8_t) (0x90 | (e.noteOn.channel & 15)), (uint8_t) e.noteOn.pitch,
                         value (e.noteOn.velocity)};
            break;
        case vst::Event::kNoteOffEvent:
            out.bytes = {(uint8_t) (0x80 | (e.noteOff.channel & 15)), (uint8_t) e.noteOff.pitch,
                         value (e.noteOff.velocity)};
            break;
        case vst::Event::kPolyPressureEvent:
            out.bytes = {(uint8_t) (0xa0 | (e.polyPressure.channel & 15)), (uint8_t) e.polyPressure.pitch,
                         value (e.polyPressure.pressure)};
            break;
        case vst::Event::kLegacyMIDICCOutEvent:
        {
            const auto ch = (uint8_t) (e.midiCCOut.channel & 15);
            // The values are signed bytes in VST3; the mask keeps them to seven bits, so a
            // negative one cannot look like a status byte.
            const auto v = (uint8_t) (e.midiCCOut.value & 0x7f), v2 = (uint8_t) (e.midiCCOut.value2 & 0x7f);
            if (e.midiCCOut.controlNumber < 128)
                out.bytes = {(uint8_t) (0xb0 | ch), e.midiCCOut.controlNumber, v};
            else if (e.midiCCOut.controlNumber == vst::kAfterTouch)
                out.bytes = {(uint8_t) (0xd0 | ch), v};
            else if (e.midiCCOut.controlNumber == vst::kPitchBend)
                out.bytes = {(uint8_t) (0xe0 | ch), v, v2};
            else if (e.midiCCOut.controlNumber == vst::kCtrlProgramChange)
                out.bytes = {(uint8_t) (0xc0 | ch), v};
            break;
        }
        case vst::Event::kDataEvent:
            // Puts back the framing that toVst takes off, so a sysex sent through unchanged
            // compares equal to the one given.
            out.bytes.push_back (0xf0);
            out.bytes.insert (out.bytes.end (), e.data.bytes, e.data.bytes + e.data.size);
            out.bytes.push_back (0xf7);
            break;
        default:
            break;
    }
    return out;
}
} // namespace

struct Vst3DirectProcess::Impl
{
    // Asked for its bus layout at each run, so the instance must outlive this object's calls.
    juce::AudioPluginInstance& instance;
    vst::IAudioProcessor* processor = nullptr;
    vst::IComponent* component = nullptr;
    // The input is filled by setCountingInput and left alone by run, so one filling serves many
    // calls; the output is emptied at each run.
    EventList input, output;
    std::vector<std::vector<uint8_t>> sysexStore;
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    std::vector<vst::AudioBusBuffers> inputs, outputs;

    explicit Impl (juce::AudioPluginInstance& i) : instance (i) {}

    // Lays out all channels in one row, the input buses first, and gives each bus its stretch of
    // the pointer list. With a stereo input and a stereo output, the input starts at pointer 0 and
    // the output at 2, so the two never share memory.
    void prepareBuffers (int frames)
    {
        inputs.assign ((size_t) instance.getBusCount (true), {});
        outputs.assign ((size_t) instance.getBusCount (false), {});
        int total = 0;
        for (bool isInput : {true, false})
            for (int b = 0; b < instance.getBusCount (isInput); ++b)
                total += instance.getChannelCountOfBus (isInput, b);
        // At least one sample, so that a call of no frames still has real channel pointers to hand
        // over.
        const auto length = (size_t) juce::jmax (1, frames);
        // Memory is taken anew only when the channel count changes or the block outgrows it: 64
        // frames after 512 reuse the longer channels, which keeps allocation out of repeated
        // calls.
        if (channels.size () != (size_t) total || (total > 0 && channels[0].size () < length))
            channels.assign ((size_t) total, std::vector<float> (length, 0.0f));
        // Gives the plug-in silent input and wipes the last block's output, so whatever is read
        // afterwards was written by this call.
        for (auto& c : channels)
            std::fill (c.begin (), c.end (), 0.0f);
        // Must be complete before the buses below take addresses inside it, as a resize may move
        // the list.
        pointers.resize ((size_t) total);
        for (size_t c = 0; c < pointers.size (); ++c)
            pointers[c] = channels[c].data ();
        size_t next = 0;
        for (bool isInput : {true, false})
            for (int b = 0; b < instance.getBusCount (isInput); ++b)
            {
                auto& bus = (isInput ? inputs : outputs)[(size_t) b];
                bus.numChannels = instance.getChannelCountOfBus (isInput, b);
                bus.silenceFlags = 0;
                bus.channelBuffers32 = pointers.data () + next;
                next += (size_t) bus.numChannels;
            }
    }

    int run (int frames, Buffers buffers = Buffers::given)
    {
        prepareBuffers (frames);
        // Both conditions count: a call with frames gets its buffers even under noneWhenEmpty.
        const bool none = buffers == Buffers::noneWhenEmpty && frames == 0;
        output.events.clear ();
        output.added = 0;
        // The parameter changes and the process context are left null, as ProcessData starts them,
        // so the plug-in runs without transport or automation.
        vst::ProcessData data;
        data.processMode = vst::kRealtime;
        data.symbolicSampleSize = vst::kSample32;
        data.numSamples = frames;
        data.numInputs = none ? 0 : (int32) inputs.size ();
        data.numOutputs = none ? 0 : (int32) outputs.size ();
        data.inputs = none || inputs.empty () ? nullptr : inputs.data ();
        data.outputs = none || outputs.empty () ? nullptr : outputs.data ();
        data.inputEvents = &input;
        data.outputEvents = &output;
        return processor->process (data);
    }
};

// If the instance is no VST3 plug-in, the visitor's component stays null and so do both
// interfaces. The visitor's pointer is borrowed; each successful queryInterface adds a reference
// that the destructor gives back.
Vst3DirectProcess::Vst3DirectProcess (juce::AudioPluginInstance& instance) : impl (std::make_unique<Impl> (instance))
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        vst::IComponent* component = nullptr;
        void visitVST3Client (const VST3Client& client) override
        {
            component = static_cast<vst::IComponent*> (client.getIComponentPtr ());
        }
    } visitor;
    instance.getExtensions (visitor);
    void* found = nullptr;
    if (visitor.component != nullptr
        && visitor.component->queryInterface (vst::IAudioProcessor_iid, &found) == Steinberg::kResultOk)
        impl->processor = static_cast<vst::IAudioProcessor*> (found);
    found = nullptr;
    if (visitor.component != nullptr
        && visitor.component->queryInterface (vst::IComponent_iid, &found) == Steinberg::kResultOk)
        impl->component = static_cast<vst::IComponent*> (found);
}

// Releases just the constructor's two references. The plug-in is neither stopped nor terminated,
// since JUCE's host still runs it.
Vst3DirectProcess::~Vst3DirectProcess ()
{
    if (impl->processor != nullptr)
        impl->processor->release ();
    if (impl->component != nullptr)
        impl->component->release ();
}

// To be asked before process or processCounting, which use the processor without a check.
bool Vst3DirectProcess::isValid () const noexcept
{
    return impl->processor != nullptr;
}

Vst3DirectProcess::Block Vst3DirectProcess::process (int frames, const std::vector<Event>& in, Buffers buffers)
{
    // Replaces any events set for processCounting; they must be set again before counting goes on.
    setCountingInput (in);
    impl->output.counting = false;
    Block block;
    block.result = impl->run (frames, buffers);
    // Converted at once, while the bytes behind the plug-in's data events can still be read.
    for (const auto& e : impl->output.events)
        block.events.push_back (fromVst (e));
    // Only the first output bus is returned. A call of no frames gives a buffer with that bus's
    // channel count and no samples.
    const int outChannels = impl->outputs.empty () ? 0 : impl->outputs[0].numChannels;
    block.audio.setSize (outChannels, juce::jmax (0, frames));
    for (int c = 0; c < outChannels && frames > 0; ++c)
        block.audio.copyFrom (c, 0, impl->outputs[0].channelBuffers32[c], frames);
    return block;
}

int Vst3DirectProcess::setState (const juce::MemoryBlock& state)
{
    if (impl->component == nullptr)
        return Steinberg::kNotInitialized;
    // Lives on the stack for this one call, and its reference count does nothing, so it is gone
    // once setState returns.
    ReadStream stream (state);
    return impl->component->setState (&stream);
}

int Vst3DirectProcess::setupProcessing (double sampleRate, int maxSamplesPerBlock)
{
    if (impl->processor == nullptr || impl->component == nullptr)
        return Steinberg::kNotInitialized;
    // VST3 allows a new setup only while the component is inactive, so processing stops first,
    // then activation, and both return in the reverse order. They return even if the setup is
    // refused; the refusal shows in the result.
    impl->processor->setProcessing (false);
    impl->component->setActive (false);
    vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, maxSamplesPerBlock, sampleRate};
    const auto result = impl->processor->setupProcessing (setup);
    impl->component->setActive (true);
    impl->processor->setProcessing (true);
    return result;
}

void Vst3DirectProcess::setCountingInput (const std::vector<Event>& in)
{
    // The old input events point into this store, so both are emptied before any call can read
    // them. Each event adds at most one entry, so the reserved space is enough and the store does
    // not grow while events are made.
    impl->sysexStore.clear ();
    impl->sysexStore.reserve (in.size ());
    impl->input.events.clear ();
    for (const auto& e : in)
        impl->input.events.push_back (toVst (e, impl->sysexStore));
}

int Vst3DirectProcess::processCounting (int frames)
{
    // run sets the count back to 0, so the result is for this call alone.
    impl->output.counting = true;
    impl->run (frames);
    return impl->output.added;
}

// Channels count from 1 here and from 0 in the status byte: channel 1, key 60, velocity 100 gives
// 90 3c 64. With velocity 0, toVst makes a note-off of it.
Vst3DirectProcess::Event Vst3DirectProcess::noteOn (int channel, int key, int velocity, int32_t time)
{
    return {{(uint8_t) (0x90 | ((channel - 1) & 15)), (uint8_t) key, (uint8_t) velocity}, time};
}

Vst3DirectProcess::Event Vst3DirectProcess::noteOff (int channel, int key, int32_t time)
{
    return {{(uint8_t) (0x80 | ((channel - 1) & 15)), (uint8_t) key, 0}, time};
}
} // namespace quirkstave::test
