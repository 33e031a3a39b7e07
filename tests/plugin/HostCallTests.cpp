// Our bundles driven through their CLAP and VST3 entry points by a host that calls out of turn or
// hands on what it should not: events whose headers claim less than their type, a second init, a
// burst late in a block longer than it promised, a maximum block no memory holds, two state loads
// at once.

#include "tests/support/AllocationCounter.h"
#include "tests/support/ClapTestHost.h"
#include "tests/support/DenseSketchState.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/Vst3DirectProcess.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

using quirkstave::test::ClapTestHost;
using quirkstave::test::PluginTestHost;
using quirkstave::test::Vst3DirectProcess;

namespace
{
struct Edition
{
    const char* file;
    const char* id;
    bool sounds; // the instrument plays the host's notes on its own synth
};

const Edition editions[] = {
    {"Quirkstave", "com.corvantis.quirkstave", true},
    {"Quirkstave MIDI FX", "com.corvantis.quirkstave.midifx", false},
};

bool open (ClapTestHost& host, const Edition& e)
{
    std::string error;
    const bool done = host.open (quirkstave::test::builtClapBundle (e.file), error) && host.create (e.id, error);
    if (! done)
        ADD_FAILURE () << e.file << ": " << error;
    return done;
}

long residentKb ()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return 0;
}

ClapTestHost::Event midiEvent (uint32_t time, uint8_t status, uint8_t key, uint8_t velocity)
{
    clap_event_midi_t e{};
    e.header = {sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    e.data[0] = status;
    e.data[1] = key;
    e.data[2] = velocity;
    ClapTestHost::Event event;
    event.bytes.assign ((const uint8_t*) &e, (const uint8_t*) &e + sizeof (e));
    return event;
}

/** count note-ons and note-offs in turn from frame first to frame last of a block, in time order. */
std::vector<ClapTestHost::Event> burstBetween (int count, uint32_t first, uint32_t last)
{
    std::vector<ClapTestHost::Event> burst;
    for (int i = 0; i < count; ++i)
        burst.push_back (midiEvent (first + (uint32_t) ((long long) i * (last - first + 1) / count),
                                    (uint8_t) ((i % 2 == 0 ? 0x90 : 0x80) | ((i / 256) % 16)),
                                    (uint8_t) ((i / 2) % 128), (uint8_t) (i % 2 == 0 ? 100 : 0)));
    return burst;
}

/** The note-ons and note-offs among a block's MIDI output, in their order. */
std::vector<clap_event_midi_t> notesOf (const ClapTestHost::Block& block)
{
    std::vector<clap_event_midi_t> notes;
    for (const auto& e : block.events)
        if (e.header ().type == CLAP_EVENT_MIDI && (e.as<clap_event_midi_t> ().data[0] & 0xE0) == 0x80)
            notes.push_back (e.as<clap_event_midi_t> ());
    return notes;
}

/** Each output note is the input's at its place: its time, status and key. */
void expectSameNotes (const std::vector<clap_event_midi_t>& out, const std::vector<ClapTestHost::Event>& in)
{
    ASSERT_EQ (out.size (), in.size ());
    int wrong = 0;
    for (size_t i = 0; i < out.size (); ++i)
    {
        const auto& given = in[i].as<clap_event_midi_t> ();
        const bool on = (out[i].data[0] & 0xF0) == 0x90 && out[i].data[2] > 0;
        const bool givenOn = (given.data[0] & 0xF0) == 0x90 && given.data[2] > 0;
        if ((out[i].header.time != given.header.time || out[i].data[1] != given.data[1]
             || (out[i].data[0] & 15) != (given.data[0] & 15) || on != givenOn)
            && wrong++ < 3)
            ADD_FAILURE () << "event " << i << " at " << out[i].header.time << " instead of " << given.header.time;
    }
    EXPECT_EQ (wrong, 0);
}

float peakOf (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels (); ++ch)
        for (int i = 0; i < audio.getNumSamples (); ++i)
        {
            const float v = audio.getSample (ch, i);
            if (! std::isfinite (v))
                return std::numeric_limits<float>::infinity ();
            peak = std::max (peak, std::abs (v));
        }
    return peak;
}

/** Memory of its own the host cannot read or write past: bytes at the very end of a page, the next
    page inaccessible, so that a read past them faults at once. */
class GuardedBytes
{
public:
    explicit GuardedBytes (size_t size) : page ((size_t)::sysconf (_SC_PAGESIZE))
    {
        base = ::mmap (nullptr, page * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base != MAP_FAILED)
            ::mprotect (static_cast<char*> (base) + page, page, PROT_NONE);
        at = static_cast<char*> (base) + page - size;
    }
    ~GuardedBytes ()
    {
        if (base != MAP_FAILED)
            ::munmap (base, page * 2);
    }
    bool ok () const noexcept { return base != MAP_FAILED; }
    void* data () const noexcept { return at; }

private:
    size_t page;
    void* base = MAP_FAILED;
    char* at = nullptr;
};

/** An input event list over headers the test places itself. */
struct HeaderList
{
    std::vector<const clap_event_header_t*> headers;
    clap_input_events_t list{this,
                             [] (const clap_input_events_t* l)
                             { return (uint32_t) static_cast<HeaderList*> (l->ctx)->headers.size (); },
                             [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
                             {
                                 auto& h = static_cast<HeaderList*> (l->ctx)->headers;
                                 return i < h.size () ? h[i] : nullptr;
                             }};
};

/** A parameter the host may set to any value between its ends: its id and value now. */
bool freeParameter (ClapTestHost& host, clap_id& id, double& value)
{
    auto* params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    for (uint32_t i = 0; params != nullptr && i < params->count (host.plugin ()); ++i)
    {
        clap_param_info_t info{};
        if (params->get_info (host.plugin (), i, &info)
            && (info.flags & (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN)) == 0
            && params->get_value (host.plugin (), info.id, &value))
        {
            id = info.id;
            return true;
        }
    }
    return false;
}
} // namespace

// Parameter events whose headers claim less than a parameter event holds (and less than a header),
// placed at the end of readable memory: a flush and a block read nothing past them and drop them;
// the whole event beside them is applied.
TEST (HostCalls, ClapEventsWithShortHeadersAreDroppedByFlushAndProcess)
{
    for (const auto& edition : editions)
        for (const bool inProcess : {false, true})
        {
            SCOPED_TRACE (std::string (edition.file) + (inProcess ? ", process" : ", flush"));
            ClapTestHost host;
            ASSERT_TRUE (open (host, edition));
            clap_id id = CLAP_INVALID_ID;
            double before = 0.0;
            ASSERT_TRUE (freeParameter (host, id, before));
            const double wanted = before < 0.5 ? 0.75 : 0.25;

            GuardedBytes headerOnly (sizeof (clap_event_header_t)), sizeOnly (sizeof (uint32_t));
            ASSERT_TRUE (headerOnly.ok () && sizeOnly.ok ());
            auto* shortEvent = static_cast<clap_event_header_t*> (headerOnly.data ());
            *shortEvent = {sizeof (clap_event_header_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            const uint32_t claimsFour = 4;
            std::memcpy (sizeOnly.data (), &claimsFour, sizeof (claimsFour));
            const auto whole = ClapTestHost::paramValue (id, wanted);

            HeaderList in;
            in.headers = {shortEvent, static_cast<const clap_event_header_t*> (sizeOnly.data ()), &whole.header ()};
            std::vector<ClapTestHost::Event> pushed;
            const clap_output_events_t out{&pushed, [] (const clap_output_events_t*, const clap_event_header_t*)
                                           { return true; }};
            if (inProcess)
            {
                ASSERT_TRUE (host.activate (48000.0, 256));
                float left[256] = {}, right[256] = {};
                float* channels[2] = {left, right};
                clap_audio_buffer_t outputs{channels, nullptr, 2, 0, 0};
                clap_process_t p{};
                p.steady_time = -1;
                p.frames_count = 256;
                p.audio_outputs = &outputs;
                p.audio_outputs_count = 1;
                p.in_events = &in.list;
                p.out_events = &out;
                EXPECT_EQ (host.plugin ()->process (host.plugin (), &p), CLAP_PROCESS_CONTINUE);
            }
            else
                host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->flush (host.plugin (), &in.list, &out);

            double after = -1.0;
            ASSERT_TRUE (
                host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->get_value (host.plugin (), id, &after));
            EXPECT_NEAR (after, wanted, 1e-6) << "the whole event is applied";
        }
}

// A host that calls init a second time is told no, and the instance goes on as the first init left
// it: it answers the host's notes, saves its state and is destroyed whole.
TEST (HostCalls, ASecondClapInitIsRefused)
{
    for (const auto& edition : editions)
    {
        SCOPED_TRACE (edition.file);
        ClapTestHost host;
        ASSERT_TRUE (open (host, edition));
        std::vector<char> before;
        ASSERT_TRUE (host.save (before));
        EXPECT_FALSE (host.plugin ()->init (host.plugin ()));
        EXPECT_FALSE (host.plugin ()->init (host.plugin ()));

        EXPECT_EQ (host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->count (host.plugin ()), 131u);
        ASSERT_TRUE (host.activate (48000.0, 256));
        float peak = 0.0f;
        size_t notes = 0;
        for (int b = 0; b < 10; ++b)
        {
            const auto block =
                host.process (256, b == 0 ? std::vector<ClapTestHost::Event>{midiEvent (10, 0x90, 64, 100)}
                                          : std::vector<ClapTestHost::Event>{});
            peak = std::max (peak, peakOf (block.audio));
            notes += notesOf (block).size ();
        }
        EXPECT_EQ (notes, 1u) << "the host's note goes on";
        if (edition.sounds)
        {
            EXPECT_GT (peak, 0.01f);
        }
        std::vector<char> after;
        ASSERT_TRUE (host.save (after));
        EXPECT_EQ (after, before);
        host.destroy ();
    }
}

// A block of 16,384 frames to an instance promised at most 512, with a burst of 100,000 events in
// its last 512 frames: every event goes on at its time in the host's block, in the order given, and
// the same block again allocates nothing on the audio thread.
TEST (HostCalls, ABurstInALaterSliceOfAnOversizedClapBlockArrivesWholeAndAllocatesNothing)
{
    constexpr uint32_t frames = 16384;
    const auto burst = burstBetween (100000, 15872, 16383);
    for (const auto& edition : editions)
    {
        SCOPED_TRACE (edition.file);
        ClapTestHost host;
        ASSERT_TRUE (open (host, edition));
        ASSERT_TRUE (host.activate (48000.0, 512, frames));
        const auto block = host.process (frames, burst);
        expectSameNotes (notesOf (block), burst);

        host.processCounting (frames, {});
        host.processCounting (frames, burst);
        host.processCounting (frames, {});
        quirkstave::test::AllocationScope scope;
        const int pushed = host.processCounting (frames, burst);
        EXPECT_EQ (scope.count (), 0u);
        EXPECT_GE (pushed, 100000);
    }
}

// A CLAP host that promises blocks of up to INT32_MAX frames (or 10^8, or more than CLAP allows)
// is taken at its word without buffers of that length: the instance's memory grows by little, and
// a block longer than any it prepared for keeps each event at its time and sounds.
TEST (HostCalls, AHugeClapMaximumBlockTakesLittleMemory)
{
    constexpr uint32_t frames = 20000;
    const std::vector<ClapTestHost::Event> notes{midiEvent (100, 0x90, 60, 100), midiEvent (19000, 0x80, 60, 0)};
    for (const auto& edition : editions)
        for (const uint32_t maximum : {(uint32_t) INT32_MAX, 100000000u, UINT32_MAX})
        {
            SCOPED_TRACE (std::string (edition.file) + ", " + std::to_string (maximum));
            ClapTestHost host;
            ASSERT_TRUE (open (host, edition));
            const long before = residentKb ();
            ASSERT_TRUE (host.activate (48000.0, maximum, frames));
            EXPECT_LT (residentKb () - before, 200 * 1024) << "kB taken by the activation";
            const auto block = host.process (frames, notes);
            std::vector<uint32_t> times;
            for (const auto& m : notesOf (block))
                times.push_back (m.header.time);
            EXPECT_EQ (times, (std::vector<uint32_t>{100, 19000}));
            const float peak = peakOf (block.audio);
            EXPECT_TRUE (std::isfinite (peak));
            if (edition.sounds)
            {
                EXPECT_GT (peak, 0.01f);
            }
        }
}

// The same through VST3's setupProcessing: a maximum of INT32_MAX frames is accepted with little
// memory, and a block longer than the plug-in prepared for (or than the host's own maximum) keeps
// its events' times; a rate or a maximum no block can have is refused.
TEST (HostCalls, AHugeVst3MaximumBlockTakesLittleMemory)
{
    const std::vector<Vst3DirectProcess::Event> notes{Vst3DirectProcess::noteOn (1, 60, 100, 100),
                                                      Vst3DirectProcess::noteOff (1, 60, 19000)};
    for (const auto& bundle : {quirkstave::test::builtInstrumentBundle (), quirkstave::test::builtMidiEffectBundle ()})
        for (const int maximum : {INT32_MAX, 100000000, 512})
        {
            SCOPED_TRACE (bundle.getFileName () + ", " + juce::String (maximum));
            const bool sounds = bundle == quirkstave::test::builtInstrumentBundle ();
            PluginTestHost host;
            juce::String error;
            ASSERT_TRUE (host.load (bundle, 48000.0, 512, error)) << error;
            Vst3DirectProcess direct (*host.instance ());
            ASSERT_TRUE (direct.isValid ());
            const long before = residentKb ();
            ASSERT_EQ (direct.setupProcessing (48000.0, maximum), Vst3DirectProcess::resultTrue);
            EXPECT_LT (residentKb () - before, 200 * 1024) << "kB taken by the set-up";
            const auto block = direct.process (20000, notes);
            EXPECT_EQ (block.result, Vst3DirectProcess::resultTrue);
            std::vector<int32_t> times;
            for (const auto& e : block.events)
                if (e.bytes.size () == 3 && (e.bytes[0] & 0xE0) == 0x80)
                    times.push_back (e.sampleOffset);
            EXPECT_EQ (times, (std::vector<int32_t>{100, 19000}));
            const float peak = peakOf (block.audio);
            EXPECT_TRUE (std::isfinite (peak));
            if (sounds)
            {
                EXPECT_GT (peak, 0.01f);
            }

            for (const auto& [rate, most] : {std::pair (std::nan (""), 512), std::pair (0.0, 512),
                                             std::pair (1.0e300, 512), std::pair (48000.0, 0), std::pair (48000.0, -1)})
                EXPECT_EQ (direct.setupProcessing (rate, most), Vst3DirectProcess::resultFalse) << rate << ", " << most;
        }
}

// CLAP lets a host offer no thread check; one that then loads states from two threads at once ends
// with one of them whole, through either format's entry point, and goes on.
TEST (HostCalls, TwoStateLoadsAtOnceLeaveOneWholeState)
{
    const auto small = quirkstave::test::manyNotesState (3);
    const auto larger = quirkstave::test::manyNotesState (400);
    const auto bytesOf = [] (const juce::MemoryBlock& b)
    { return std::vector<char> ((const char*) b.getData (), (const char*) b.getData () + b.getSize ()); };
    constexpr int rounds = 60;
    for (const auto& edition : editions)
    {
        SCOPED_TRACE (edition.file);
        ClapTestHost host;
        host.offerThreadCheck (false);
        ASSERT_TRUE (open (host, edition));
        // Each state as this instance saves it.
        std::vector<char> a, b;
        ASSERT_TRUE (host.load (bytesOf (small)) && host.save (a));
        ASSERT_TRUE (host.load (bytesOf (larger)) && host.save (b));
        std::atomic<int> loaded{0};
        const auto loads = [&] (const std::vector<char>& state)
        {
            for (int i = 0; i < rounds; ++i)
                loaded += host.load (state, 1 << 16) ? 1 : 0;
        };
        std::thread first (loads, std::cref (a)), second (loads, std::cref (b));
        first.join ();
        second.join ();
        EXPECT_EQ (loaded.load (), 2 * rounds);
        for (int i = 0; i < 50; ++i)
        {
            host.pump ();
            juce::Thread::sleep (5);
        }
        std::vector<char> saved;
        ASSERT_TRUE (host.save (saved));
        EXPECT_TRUE (saved == a || saved == b);
        ASSERT_TRUE (host.load (a));
    }
    for (const auto& bundle : {quirkstave::test::builtInstrumentBundle (), quirkstave::test::builtMidiEffectBundle ()})
    {
        SCOPED_TRACE (bundle.getFileName ());
        PluginTestHost host;
        juce::String error;
        ASSERT_TRUE (host.load (bundle, 48000.0, 512, error)) << error;
        Vst3DirectProcess direct (*host.instance ());
        ASSERT_TRUE (direct.isValid ());
        const auto saved = [&host]
        {
            juce::MemoryBlock hostBlock;
            host.instance ()->getStateInformation (hostBlock);
            return PluginTestHost::processorStateOf (hostBlock);
        };
        ASSERT_EQ (direct.setState (small), Vst3DirectProcess::resultTrue);
        const auto a = saved ();
        ASSERT_EQ (direct.setState (larger), Vst3DirectProcess::resultTrue);
        const auto b = saved ();
        std::atomic<int> loaded{0};
        const auto loads = [&] (const juce::MemoryBlock& state)
        {
            for (int i = 0; i < rounds; ++i)
                loaded += direct.setState (state) == Vst3DirectProcess::resultTrue ? 1 : 0;
        };
        std::thread first (loads, std::cref (a)), second (loads, std::cref (b));
        first.join ();
        second.join ();
        EXPECT_EQ (loaded.load (), 2 * rounds);
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (200);
        const auto last = saved ();
        EXPECT_TRUE (last == a || last == b);
    }
}
