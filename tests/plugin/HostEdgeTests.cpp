// Our bundles driven through their CLAP and VST3 entry points the way a careless host would: blocks
// of no frames and of more than it promised, event times outside the block, bursts of events.

#include "tests/support/AllocationCounter.h"
#include "tests/support/ClapTestHost.h"
#include "tests/support/DenseSketchState.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/Vst3DirectProcess.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <numeric>

using quirkstave::test::ClapTestHost;
using quirkstave::test::PluginTestHost;
using quirkstave::test::Vst3DirectProcess;

namespace
{
constexpr uint32_t maxBlock = 8192;

struct Midi
{
    std::vector<uint8_t> bytes;
    long long time = 0; // in the block; a host may give one outside it
};

struct Output
{
    std::vector<Midi> events;
    float peak = 0.0f;
};

/** One edition behind one format's entry point, as a host drives it. */
class Door
{
public:
    virtual ~Door () = default;
    virtual bool ready (std::string& error) = 0;
    virtual Output run (uint32_t frames, const std::vector<Midi>& in) = 0;
};

class ClapDoor final : public Door
{
public:
    ClapDoor (const char* bundleName, const char* pluginId) : file (bundleName), id (pluginId) {}

    bool ready (std::string& error) override
    {
        return host.open (quirkstave::test::builtClapBundle (file), error) && host.create (id, error)
               && host.activate (48000.0, maxBlock);
    }

    Output run (uint32_t frames, const std::vector<Midi>& in) override
    {
        std::vector<ClapTestHost::Event> events;
        for (const auto& m : in)
        {
            clap_event_midi_t e{};
            e.header = {sizeof (e), (uint32_t) juce::jmax (0ll, m.time), CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
            std::copy (m.bytes.begin (), m.bytes.begin () + (long) juce::jmin ((size_t) 3, m.bytes.size ()), e.data);
            ClapTestHost::Event event;
            event.bytes.assign ((const uint8_t*) &e, (const uint8_t*) &e + sizeof (e));
            events.push_back (std::move (event));
        }
        auto block = host.process (frames, events);
        Output out;
        for (const auto& e : block.events)
            if (e.header ().type == CLAP_EVENT_MIDI)
            {
                const auto& m = e.as<clap_event_midi_t> ();
                out.events.push_back ({{m.data[0], m.data[1], m.data[2]}, (long long) m.header.time});
            }
        for (int ch = 0; ch < block.audio.getNumChannels (); ++ch)
            out.peak = juce::jmax (out.peak, block.audio.getMagnitude (ch, 0, block.audio.getNumSamples ()));
        return out;
    }

private:
    const char* file;
    const char* id;
    ClapTestHost host;
};

class Vst3Door final : public Door
{
public:
    explicit Vst3Door (juce::File b, Vst3DirectProcess::Buffers buffersGiven = Vst3DirectProcess::Buffers::given)
        : bundle (std::move (b)), buffers (buffersGiven)
    {
    }

    bool ready (std::string& error) override
    {
        juce::String why;
        if (! host.load (bundle, 48000.0, (int) maxBlock, why))
        {
            error = why.toStdString ();
            return false;
        }
        direct = std::make_unique<Vst3DirectProcess> (*host.instance ());
        error = "no VST3 processor";
        return direct->isValid ();
    }

    Output run (uint32_t frames, const std::vector<Midi>& in) override
    {
        std::vector<Vst3DirectProcess::Event> events;
        for (const auto& m : in)
            events.push_back ({m.bytes, (int32_t) m.time});
        auto block = direct->process ((int) frames, events, buffers);
        Output out;
        for (auto& e : block.events)
            out.events.push_back ({std::move (e.bytes), e.sampleOffset});
        for (int ch = 0; ch < block.audio.getNumChannels (); ++ch)
            out.peak = juce::jmax (out.peak, block.audio.getMagnitude (ch, 0, block.audio.getNumSamples ()));
        return out;
    }

private:
    juce::File bundle;
    Vst3DirectProcess::Buffers buffers;
    PluginTestHost host;
    std::unique_ptr<Vst3DirectProcess> direct;
};

struct DoorCase
{
    const char* name;
    bool sounds; // the instrument plays the host's notes on its own synth
    std::function<std::unique_ptr<Door> ()> make;
};

std::vector<DoorCase> doors ()
{
    return {
        {"CLAP instrument", true, [] { return std::make_unique<ClapDoor> ("Quirkstave", "com.corvantis.quirkstave"); }},
        {"CLAP MIDI FX", false,
         [] { return std::make_unique<ClapDoor> ("Quirkstave MIDI FX", "com.corvantis.quirkstave.midifx"); }},
        {"VST3 instrument", true,
         [] { return std::make_unique<Vst3Door> (quirkstave::test::builtInstrumentBundle ()); }},
        {"VST3 MIDI FX", false, [] { return std::make_unique<Vst3Door> (quirkstave::test::builtMidiEffectBundle ()); }},
    };
}

// Blocks of no frames come without audio buffers, as from a host that only flushes its events.
std::vector<DoorCase> doorsWithoutBuffersWhenEmpty ()
{
    const auto none = Vst3DirectProcess::Buffers::noneWhenEmpty;
    return {
        {"VST3 instrument, no buffers in blocks of no frames", true,
         [none] { return std::make_unique<Vst3Door> (quirkstave::test::builtInstrumentBundle (), none); }},
        {"VST3 MIDI FX, no buffers in blocks of no frames", false,
         [none] { return std::make_unique<Vst3Door> (quirkstave::test::builtMidiEffectBundle (), none); }},
    };
}

bool isNoteOn (const Midi& m)
{
    return m.bytes.size () >= 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0;
}

bool isNoteOff (const Midi& m)
{
    return m.bytes.size () >= 3 && ((m.bytes[0] & 0xF0) == 0x80 || ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] == 0));
}

/** count note-ons and note-offs in turn over a 512-frame block, each pair at one time once there
    are more than the block has frames. */
std::vector<Midi> burstOf (int count)
{
    std::vector<Midi> burst;
    for (int i = 0; i < count; ++i)
    {
        const auto key = (uint8_t) ((i / 2) % 128), channel = (uint8_t) ((i / 256) % 16);
        burst.push_back ({{(uint8_t) ((i % 2 == 0 ? 0x90 : 0x80) | channel), key, (uint8_t) (i % 2 == 0 ? 100 : 0)},
                          (long long) i * 512 / count});
    }
    return burst;
}

/** A burst as a VST3 host may hand it on: its latest time first, the events of one time in order. */
std::vector<Midi> latestFirst (const std::vector<Midi>& b)
{
    std::vector<Midi> given;
    for (size_t end = b.size (); end > 0;)
    {
        size_t start = end - 1;
        while (start > 0 && b[start - 1].time == b[end - 1].time)
            --start;
        given.insert (given.end (), b.begin () + (long) start, b.begin () + (long) end);
        end = start;
    }
    return given;
}

/** The note-ons and note-offs among events, in their order. */
std::vector<Midi> notesOf (const std::vector<Midi>& events)
{
    std::vector<Midi> notes;
    for (const auto& m : events)
        if (isNoteOn (m) || isNoteOff (m))
            notes.push_back (m);
    return notes;
}

/** Each of notes is the burst's event at its place (those past its end are not looked at): at its
    time, its key and channel, on or off. The first few that are not are named. */
void expectTheBurstsOrder (const std::vector<Midi>& notes, const std::vector<Midi>& burst)
{
    int wrong = 0;
    for (size_t i = 0; i < notes.size () && i < burst.size (); ++i)
    {
        const bool same = notes[i].time == burst[i].time && notes[i].bytes[1] == burst[i].bytes[1]
                          && (notes[i].bytes[0] & 15) == (burst[i].bytes[0] & 15)
                          && isNoteOn (notes[i]) == isNoteOn (burst[i]);
        if (! same && wrong++ < 3)
            ADD_FAILURE () << "event " << i << " at " << notes[i].time << " instead of " << burst[i].time;
    }
    EXPECT_EQ (wrong, 0);
}

std::vector<Vst3DirectProcess::Event> vst3Events (const std::vector<Midi>& in)
{
    std::vector<Vst3DirectProcess::Event> events;
    for (const auto& m : in)
        events.push_back ({m.bytes, (int32_t) m.time});
    return events;
}

/** Notes that the output started and never ended, by channel and key. */
struct Sounding
{
    std::map<int, int> open;
    int starts = 0;
    void take (const std::vector<Midi>& events)
    {
        for (const auto& m : events)
        {
            const int key = ((m.bytes[0] & 15) << 8) | m.bytes[1];
            if (isNoteOn (m))
            {
                ++open[key];
                ++starts;
            }
            else if (isNoteOff (m) && open[key] > 0)
                --open[key];
        }
    }
    int left () const
    {
        int n = 0;
        for (const auto& [key, count] : open)
            n += count;
        return n;
    }
};
} // namespace

// 100 notes, each begun in one block and ended in another, over every pairing of 0, 1, 7 and
// 8,192-frame blocks, the end at the block's middle or (as a careless host gives it) past its
// end or before its start. Then a second of quiet: nothing may still sound, nor be left open at
// the host.
TEST (HostEdges, NoNoteHangsWhateverTheBlockSizes)
{
    auto allDoors = doors ();
    for (auto& d : doorsWithoutBuffersWhenEmpty ())
        allDoors.push_back (std::move (d));
    constexpr std::array<uint32_t, 4> sizes{0, 1, 7, 8192};
    struct Timing
    {
        const char* what;
        std::function<long long (uint32_t frames)> at;
    };
    const Timing timings[] = {
        {"inside the block", [] (uint32_t frames) { return (long long) frames / 2; }},
        {"past the block's end", [] (uint32_t frames) { return (long long) frames + 100; }},
        {"before the block's start", [] (uint32_t) { return -5ll; }},
    };
    for (const auto& door : allDoors)
        for (const auto& timing : timings)
        {
            SCOPED_TRACE (std::string (door.name) + ", note-offs " + timing.what);
            auto d = door.make ();
            std::string error;
            ASSERT_TRUE (d->ready (error)) << error;
            Sounding sounding;
            for (int i = 0; i < 100; ++i)
            {
                const uint32_t onFrames = sizes[(size_t) i % 4], offFrames = sizes[(size_t) (i / 4) % 4];
                const auto key = (uint8_t) (36 + i % 48);
                sounding.take (d->run (onFrames, {{{0x90, key, 100}, onFrames / 2}}).events);
                sounding.take (d->run (offFrames, {{{0x80, key, 0}, timing.at (offFrames)}}).events);
            }
            float peak = 0.0f;
            for (int b = 0; b < 94; ++b)
            {
                const auto out = d->run (512, {});
                sounding.take (out.events);
                peak = out.peak;
            }
            EXPECT_EQ (sounding.left (), 0) << "notes the host was never told had ended";
            if (door.sounds)
                EXPECT_LT (peak, 1.0e-4f) << "still sounding after a second";
            else
                EXPECT_GT (sounding.starts, 0) << "the effect hands the host's notes on";
        }
}

// One block of a burst of notes, as many as the format carries out again (VST3's own limit is
// 2,048 a block): each reaches the host in time order, at the time it was given, and in the order
// given among those of one time. A VST3 host may also hand its events on out of time order.
TEST (HostEdges, EveryEventOfABurstArrivesInOrderAtItsTime)
{
    struct Order
    {
        const char* what;
        bool vst3Only;
        // The burst's indices in the order the host hands them on.
        std::function<std::vector<size_t> (const std::vector<Midi>&)> arrange;
    };
    const Order orders[] = {
        {"in time order", false,
         [] (const std::vector<Midi>& b)
         {
             std::vector<size_t> at (b.size ());
             std::iota (at.begin (), at.end (), size_t{0});
             return at;
         }},
        {"latest time first", true,
         [] (const std::vector<Midi>& b)
         {
             std::vector<size_t> at;
             for (size_t end = b.size (); end > 0;)
             {
                 size_t start = end - 1;
                 while (start > 0 && b[start - 1].time == b[end - 1].time)
                     --start;
                 for (size_t i = start; i < end; ++i)
                     at.push_back (i);
                 end = start;
             }
             return at;
         }},
    };
    for (const auto& door : doors ())
        for (const auto& order : orders)
        {
            const bool vst3 = std::string (door.name).rfind ("VST3", 0) == 0;
            if (order.vst3Only && ! vst3)
                continue; // CLAP hosts must send events in time order
            SCOPED_TRACE (std::string (door.name) + ", " + order.what);
            const int count = vst3 ? 2048 : 100000;
            auto d = door.make ();
            std::string error;
            ASSERT_TRUE (d->ready (error)) << error;
            const auto burst = burstOf (count);
            std::vector<Midi> given;
            for (const auto i : order.arrange (burst))
                given.push_back (burst[i]);
            ASSERT_EQ (given.size (), burst.size ());
            const auto out = d->run (512, given);
            const auto notes = notesOf (out.events);
            ASSERT_EQ (notes.size (), burst.size ());
            expectTheBurstsOrder (notes, burst);
        }
}

// A state the VST3 instance refuses leaves its sketch as it was, and the component's setState says
// it failed, as the CLAP entry point does (see its own tests).
TEST (HostEdges, AVst3StateRefusedKeepsTheSketch)
{
    PluginTestHost host;
    juce::String error;
    ASSERT_TRUE (host.load (quirkstave::test::builtInstrumentBundle (), 48000.0, 512, error)) << error;
    auto* p = host.instance ();
    juce::MemoryBlock hostBlock;
    p->getStateInformation (hostBlock);
    const auto before = PluginTestHost::processorStateOf (hostBlock);
    ASSERT_GT (before.getSize (), 8u);
    const auto bytes = [&before] (size_t size, size_t flipAt, uint8_t flip)
    {
        juce::MemoryBlock b (before.getData (), juce::jmin (size, before.getSize ()));
        if (flipAt < b.getSize ())
            static_cast<uint8_t*> (b.getData ())[flipAt] ^= flip;
        return b;
    };
    const struct
    {
        const char* what;
        juce::MemoryBlock state;
    } cases[] = {
        {"the first half of a state", bytes (before.getSize () / 2, 0, 0)},
        {"a bit flipped in the magic", bytes (before.getSize (), 0, 0x01)},
        {"a bit flipped in the text's first tag", bytes (before.getSize (), 8, 0x01)},
    };
    Vst3DirectProcess direct (*p);
    ASSERT_TRUE (direct.isValid ());
    for (const auto& c : cases)
    {
        // Through the component's own entry point, the host hears of the refusal.
        EXPECT_EQ (direct.setState (c.state), Vst3DirectProcess::resultFalse) << c.what;
        const auto restored = PluginTestHost::withProcessorState (hostBlock, c.state);
        ASSERT_GT (restored.getSize (), 0u) << c.what;
        p->setStateInformation (restored.getData (), (int) restored.getSize ());
        juce::MemoryBlock after;
        p->getStateInformation (after);
        EXPECT_EQ (PluginTestHost::processorStateOf (after), before) << c.what;
    }
    EXPECT_EQ (direct.setState (before), Vst3DirectProcess::resultTrue) << "a whole state loads";
}

// A project whose sketch an edition cuts at its note cap on load: the host's own save of it, at
// once and once the restore has settled, gives back the state as the host gave it, so the project
// keeps every note; a whole state restored afterwards is saved as the instance holds it.
TEST (HostEdges, ACutStateIsSavedBackWholeThroughEitherEntryPoint)
{
    const auto big = quirkstave::test::manyNotesState (200000 + 5);
    const auto small = quirkstave::test::manyNotesState (3);
    const auto settle = [] (const std::function<void ()>& pump)
    {
        // Past the restore's settling and a few of the instance's looks at its state.
        const auto until = juce::Time::getMillisecondCounter () + 1500;
        while (juce::Time::getMillisecondCounter () < until)
            pump ();
    };
    for (const auto* file : {"Quirkstave", "Quirkstave MIDI FX"})
    {
        SCOPED_TRACE (std::string ("CLAP ") + file);
        ClapTestHost host;
        std::string error;
        ASSERT_TRUE (host.open (quirkstave::test::builtClapBundle (file), error)) << error;
        ASSERT_TRUE (host.create (
            std::string (file) == "Quirkstave" ? "com.corvantis.quirkstave" : "com.corvantis.quirkstave.midifx", error))
            << error;
        const std::vector<char> given (static_cast<const char*> (big.getData ()),
                                       static_cast<const char*> (big.getData ()) + big.getSize ());
        ASSERT_TRUE (host.load (given, 1 << 16));
        std::vector<char> saved;
        ASSERT_TRUE (host.save (saved));
        EXPECT_TRUE (saved == given) << "at once";
        settle (
            [&host]
            {
                host.pump ();
                juce::Thread::sleep (5);
            });
        saved.clear ();
        ASSERT_TRUE (host.save (saved));
        EXPECT_TRUE (saved == given) << "once settled";
        EXPECT_EQ (host.dirtyMarkCount (), 0);

        ASSERT_TRUE (host.load ({static_cast<const char*> (small.getData ()),
                                 static_cast<const char*> (small.getData ()) + small.getSize ()}));
        saved.clear ();
        ASSERT_TRUE (host.save (saved));
        EXPECT_LT (saved.size (), given.size () / 100) << "the whole sketch of three notes";
    }
    for (const auto& bundle : {quirkstave::test::builtInstrumentBundle (), quirkstave::test::builtMidiEffectBundle ()})
    {
        SCOPED_TRACE (bundle.getFileName ());
        PluginTestHost host;
        juce::String error;
        ASSERT_TRUE (host.load (bundle, 48000.0, 512, error)) << error;
        Vst3DirectProcess direct (*host.instance ());
        ASSERT_TRUE (direct.isValid ());
        ASSERT_EQ (direct.setState (big), Vst3DirectProcess::resultTrue);
        const auto saved = [&host]
        {
            juce::MemoryBlock hostBlock;
            host.instance ()->getStateInformation (hostBlock);
            return PluginTestHost::processorStateOf (hostBlock);
        };
        EXPECT_TRUE (saved () == big) << "at once";
        settle ([] { juce::MessageManager::getInstance ()->runDispatchLoopUntil (5); });
        EXPECT_TRUE (saved () == big) << "once settled";
        EXPECT_EQ (host.stateChangeNotices (), 0);

        ASSERT_EQ (direct.setState (small), Vst3DirectProcess::resultTrue);
        EXPECT_LT (saved ().getSize (), big.getSize () / 100) << "the whole sketch of three notes";
    }
}

// Blocks that each bring the host's notes, every other one of no frames, allocate nothing on the
// audio thread once the instance has settled, through either entry point.
TEST (HostEdges, HostNotesInBlocksOfAnySizeAllocateNothing)
{
    constexpr int perBlock = 64;
    std::vector<ClapTestHost::Event> clapIn;
    std::vector<Vst3DirectProcess::Event> vst3In;
    for (int i = 0; i < perBlock; ++i)
    {
        const auto status = (uint8_t) (i % 2 == 0 ? 0x90 : 0x80), key = (uint8_t) (40 + i / 2);
        const auto time = (uint32_t) (i * 4);
        clap_event_midi_t e{};
        e.header = {sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        e.data[0] = status;
        e.data[1] = key;
        e.data[2] = 90;
        ClapTestHost::Event event;
        event.bytes.assign ((const uint8_t*) &e, (const uint8_t*) &e + sizeof (e));
        clapIn.push_back (std::move (event));
        vst3In.push_back ({{status, key, 90}, (int32_t) time});
    }
    const auto frames = [] (int block) { return block % 2 == 0 ? 512u : 0u; };

    for (const auto* file : {"Quirkstave", "Quirkstave MIDI FX"})
    {
        ClapTestHost host;
        std::string error;
        ASSERT_TRUE (host.open (quirkstave::test::builtClapBundle (file), error)) << error;
        ASSERT_TRUE (host.create (
            std::string (file) == "Quirkstave" ? "com.corvantis.quirkstave" : "com.corvantis.quirkstave.midifx", error))
            << error;
        ASSERT_TRUE (host.activate (48000.0, 512));
        for (int b = 0; b < 400; ++b)
            host.processCounting (frames (b), clapIn);
        int pushed = 0;
        quirkstave::test::AllocationScope scope;
        for (int b = 0; b < 1000; ++b)
            pushed += host.processCounting (frames (b), clapIn);
        EXPECT_EQ (scope.count (), 0u) << file;
        EXPECT_GT (pushed, 0) << file;
    }
    for (const auto& bundle : {quirkstave::test::builtInstrumentBundle (), quirkstave::test::builtMidiEffectBundle ()})
    {
        PluginTestHost host;
        juce::String error;
        ASSERT_TRUE (host.load (bundle, 48000.0, 512, error)) << error;
        Vst3DirectProcess direct (*host.instance ());
        ASSERT_TRUE (direct.isValid ());
        direct.setCountingInput (vst3In);
        for (int b = 0; b < 400; ++b)
            direct.processCounting ((int) frames (b));
        int pushed = 0;
        {
            quirkstave::test::AllocationScope scope;
            for (int b = 0; b < 1000; ++b)
                pushed += direct.processCounting ((int) frames (b));
            EXPECT_EQ (scope.count (), 0u) << bundle.getFileName ();
            EXPECT_GT (pushed, 0) << bundle.getFileName ();
        }

        // A host's list out of time order, longer than any the sorting room was made for: the first
        // such block allocates nothing once blocks of as many events have run.
        const auto burst = burstOf (10000);
        direct.setCountingInput (vst3Events (burst));
        for (int b = 0; b < 4; ++b)
            direct.processCounting (512);
        direct.setCountingInput (vst3Events (latestFirst (burst)));
        quirkstave::test::AllocationScope scope;
        pushed = direct.processCounting (512);
        EXPECT_EQ (scope.count (), 0u) << bundle.getFileName () << ", 10,000 events out of order";
        EXPECT_GT (pushed, 0) << bundle.getFileName ();
    }
}

// A VST3 host's list out of time order and longer than the wrapper's sorting room (8,192): every
// event still goes on in time order, one time's events in the host's order. The effect's output
// carries the first 2,048 (VST3's own limit a block); the instrument leaves no note hanging, as a
// note-off taken before its note-on would.
TEST (HostEdges, AVst3ListOutOfOrderPastTheSortingRoomKeepsItsOrder)
{
    const auto burst = burstOf (20000);
    const auto given = latestFirst (burst);
    {
        Vst3Door d (quirkstave::test::builtMidiEffectBundle ());
        std::string error;
        ASSERT_TRUE (d.ready (error)) << error;
        const auto notes = notesOf (d.run (512, given).events);
        EXPECT_GE (notes.size (), 2000u);
        expectTheBurstsOrder (notes, burst);
    }
    Vst3Door d (quirkstave::test::builtInstrumentBundle ());
    std::string error;
    ASSERT_TRUE (d.ready (error)) << error;
    EXPECT_GT (d.run (512, given).peak, 1.0e-3f) << "the burst sounds";
    float peak = 0.0f;
    for (int b = 0; b < 94; ++b)
        peak = d.run (512, {}).peak;
    EXPECT_LT (peak, 1.0e-4f) << "still sounding after a second";
}

// A CLAP host that hands on more frames than the maximum it activated with: the block runs in
// slices, and each event keeps its own time in the host's block.
TEST (HostEdges, ABlockPastTheClapMaximumKeepsEachEventsTime)
{
    ClapTestHost host;
    std::string error;
    ASSERT_TRUE (host.open (quirkstave::test::builtClapBundle ("Quirkstave MIDI FX"), error)) << error;
    ASSERT_TRUE (host.create ("com.corvantis.quirkstave.midifx", error)) << error;
    ASSERT_TRUE (host.activate (48000.0, 4096)); // the host's own buffers
    // The plug-in is promised blocks of at most 256 frames.
    host.plugin ()->deactivate (host.plugin ());
    ASSERT_TRUE (host.plugin ()->activate (host.plugin (), 48000.0, 1, 256));

    const uint32_t times[] = {10, 300, 700, 1023};
    std::vector<ClapTestHost::Event> in;
    for (size_t i = 0; i < std::size (times); ++i)
    {
        clap_event_midi_t e{};
        e.header = {sizeof (e), times[i], CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        e.data[0] = i % 2 == 0 ? 0x90 : 0x80;
        e.data[1] = (uint8_t) (60 + i / 2);
        e.data[2] = i % 2 == 0 ? 100 : 0;
        const auto* bytes = reinterpret_cast<const uint8_t*> (&e);
        in.push_back ({std::vector<uint8_t> (bytes, bytes + sizeof (e))});
    }
    const auto block = host.process (1024, in);
    std::vector<uint32_t> out;
    for (const auto& e : block.events)
        if (e.header ().type == CLAP_EVENT_MIDI && (e.as<clap_event_midi_t> ().data[0] & 0xE0) == 0x80)
            out.push_back (e.header ().time);
    EXPECT_EQ (out, std::vector<uint32_t> (std::begin (times), std::end (times)));
}

// Bytes a CLAP host hands on as MIDI that are not MIDI (a data byte with its top bit set, a stray
// data byte, a sysex start in a short event, a sysex with a status byte inside) are dropped; the
// good event beside them goes on.
TEST (HostEdges, ClapBytesThatAreNotMidiAreDropped)
{
    for (const auto* file : {"Quirkstave", "Quirkstave MIDI FX"})
    {
        SCOPED_TRACE (file);
        ClapTestHost host;
        std::string error;
        ASSERT_TRUE (host.open (quirkstave::test::builtClapBundle (file), error)) << error;
        ASSERT_TRUE (host.create (
            std::string (file) == "Quirkstave" ? "com.corvantis.quirkstave" : "com.corvantis.quirkstave.midifx", error))
            << error;
        ASSERT_TRUE (host.activate (48000.0, 256));
        std::vector<ClapTestHost::Event> in;
        const auto addMidi = [&in] (uint32_t time, uint8_t a, uint8_t b, uint8_t c)
        {
            clap_event_midi_t e{};
            e.header = {sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
            e.data[0] = a;
            e.data[1] = b;
            e.data[2] = c;
            const auto* bytes = reinterpret_cast<const uint8_t*> (&e);
            in.push_back ({std::vector<uint8_t> (bytes, bytes + sizeof (e))});
        };
        static const uint8_t badSysex[] = {0xF0, 0x7D, 0x90, 0x01, 0xF7};
        addMidi (1, 0x90, 0xC5, 100); // key byte out of range
        addMidi (2, 0x90, 64, 0xFF);  // velocity byte out of range
        addMidi (3, 0x45, 64, 100);   // no status byte
        addMidi (4, 0xF0, 0x7D, 0xF7);
        addMidi (5, 0x90, 60, 100); // the good one
        clap_event_midi_sysex_t x{};
        x.header = {sizeof (x), 6, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0};
        x.buffer = badSysex;
        x.size = sizeof (badSysex);
        const auto* bytes = reinterpret_cast<const uint8_t*> (&x);
        in.push_back ({std::vector<uint8_t> (bytes, bytes + sizeof (x))});

        const auto block = host.process (256, in);
        int good = 0, bad = 0;
        for (const auto& e : block.events)
        {
            if (e.header ().type == CLAP_EVENT_MIDI_SYSEX)
                ++bad;
            if (e.header ().type != CLAP_EVENT_MIDI)
                continue;
            const auto& m = e.as<clap_event_midi_t> ();
            if ((m.data[0] & 0xF0) == 0x90 && m.data[1] == 60 && m.data[2] == 100)
                ++good;
            else if ((m.data[0] & 0xF0) == 0x90 || (m.data[0] & 0x80) == 0 || m.data[0] == 0xF0)
                ++bad;
        }
        EXPECT_EQ (good, 1);
        EXPECT_EQ (bad, 0);
    }
}
