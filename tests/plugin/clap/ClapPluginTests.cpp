/*
 * Loads the built CLAP bundles of both editions through a small test host and checks what a host
 * can observe: descriptors, ports, parameters, events, state and threading. Most tests make a
 * Running, which opens, creates and activates one instance, load bytes made by sketch(), then
 * switch on "Play Trigger" and examine the events that run() collects. sketch() uses a processor
 * inside this program, so JUCE must be set up first, which a global test environment does. States
 * reach the plugin as bytes alone, so its own restoring code is what gets exercised.
 */
#include "processor/SketchRecords.h"
#include "sketch/SketchContainer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ClapTestHost.h"

#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

using namespace quirkstave;
using quirkstave::test::ClapTestHost;

namespace
{
// The sketches below are made by a processor of this test program, which needs JUCE's message
// manager as every host sets one up.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp () override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI> (); }
    void TearDown () override { gui.reset (); }

private:
    // Held by pointer so that JUCE starts in SetUp, and not while static objects are being built,
    // and ends in TearDown before the program's statics go.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
// Registration happens as this static is initialised, before the tests run. GoogleTest takes
// ownership of the environment and deletes it. The variable exists only to carry the call.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment ());

std::string bundle (const char* name)
{
    return quirkstave::test::builtClapBundle (name);
}

// What a host should find in one bundle: file picks the bundle, id creates the plugin, and the
// rest is compared with the descriptor. The features are compared as a list, so their order counts
// too.
struct Edition
{
    const char* file;
    const char* id;
    const char* name;
    std::vector<std::string> features;
};

const Edition instrument{
    "Quirkstave", "com.corvantis.quirkstave", "Quirkstave", {"instrument", "midi", "note-effect", "glitch"}};
const Edition midiFx{
    "Quirkstave MIDI FX", "com.corvantis.quirkstave.midifx", "Quirkstave MIDI FX", {"note-effect", "midi"}};

/** A host with one created, activated instance. */
struct Running
{
    ClapTestHost host;

    explicit Running (const Edition& e = instrument, std::string hostName = "Quirkstave test host",
                      uint32_t block = 256)
        : host (std::move (hostName))
    {
        // A constructor cannot use ASSERT, which returns from the function. Failures are therefore
        // recorded and the test body carries on, with an instance that may not be usable.
        std::string error;
        if (! host.open (bundle (e.file), error) || ! host.create (e.id, error))
            ADD_FAILURE () << error;
        else if (! host.activate (48000.0, block))
            ADD_FAILURE () << "activate failed";
    }
};

/** The processor's own state for three notes rising over a 2-beat loop. */
std::vector<char> sketch (int outputMode, bool perNote = false, double bendTo = 1.0)
{
    // The loop's values 60, 64 and 68 come back as the keys the play test expects, starting at
    // beats 0, 0.5 and 1 and each 0.4 beats long. bendTo is the height the pitch curve ends at:
    // the per-note test passes 2.0 and expects the tuning to climb towards it.
    QuirkstaveAudioProcessor local;
    std::vector<NoteData> notes;
    for (int i = 0; i < 3; ++i)
    {
        NoteData n;
        n.nn = 60 + i * 4;
        n.start = i * 0.5;
        n.len = 0.4;
        n.PP = {{0.0, 0.0}, {1.0, bendTo}};
        notes.push_back (n);
    }
    local.getParts ().getMainSequence ().setNotes (notes);
    local.getParts ().getSketchSettings ().midiOutputMode = outputMode;
    local.setLoopRange (0.0, 2.0);
    if (perNote)
        local.applyBitwigPerNoteSetting (true);
    juce::MemoryBlock b;
    local.getStateInformation (b);
    // The bytes are copied out because both the block and the processor end with this call.
    return {(const char*) b.getData (), (const char*) b.getData () + b.getSize ()};
}

// Finds a parameter by its exact display name and returns the first match. A missing extension or
// an unknown name gives CLAP_INVALID_ID, so a test that depends on the parameter should assert on
// the result.
clap_id parameterId (ClapTestHost& host, const char* name)
{
    auto* params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    for (uint32_t i = 0; params != nullptr && i < params->count (host.plugin ()); ++i)
    {
        clap_param_info_t info{};
        if (params->get_info (host.plugin (), i, &info) && std::strcmp (info.name, name) == 0)
            return info.id;
    }
    return CLAP_INVALID_ID;
}

struct Timed
{
    // Counted from the start of the run() call that collected the event, not from the instance's
    // creation.
    long long sample;
    ClapTestHost::Event event;
};

/** Runs blocks and keeps every output event with its position in the whole run. */
std::vector<Timed> run (ClapTestHost& host, int blocks, std::vector<ClapTestHost::Event> first = {},
                        const clap_event_transport_t* transport = nullptr, uint32_t frames = 256)
{
    std::vector<Timed> out;
    for (int b = 0; b < blocks; ++b)
    {
        auto block = host.process (frames, b == 0 ? first : std::vector<ClapTestHost::Event>{}, transport);
        // An event's time counts from its own block: time 10 in block 2 of 256 frames is sample
        // 522. The braces evaluate left to right, so the header is read before the event is moved
        // away.
        for (auto& e : block.events)
            out.push_back ({(long long) b * frames + e.header ().time, std::move (e)});
    }
    return out;
}

bool isMidiNoteOn (const ClapTestHost::Event& e)
{
    if (e.header ().type != CLAP_EVENT_MIDI)
        return false;
    const auto& m = e.as<clap_event_midi_t> ();
    // The mask drops the channel, so 0x93 counts as 0x90. A note-on with velocity 0 is a note-off
    // by MIDI convention and is left out.
    return (m.data[0] & 0xF0) == 0x90 && m.data[2] > 0;
}
} // namespace

TEST (ClapBundles, DescriptorsOfBothEditions)
{
    for (const auto* e : {&instrument, &midiFx})
    {
        ClapTestHost host;
        std::string error;
        ASSERT_TRUE (host.open (bundle (e->file), error)) << error;
        ASSERT_EQ (host.descriptorCount (), 1u);
        const auto* d = host.descriptor (0);
        ASSERT_NE (d, nullptr);
        EXPECT_STREQ (d->id, e->id);
        EXPECT_STREQ (d->name, e->name);
        EXPECT_STREQ (d->vendor, "Corvantis");
        EXPECT_STREQ (d->version, QUIRKSTAVE_VERSION_STRING);
        std::vector<std::string> features;
        // CLAP ends the feature list with a null pointer and gives no count.
        for (auto f = d->features; f != nullptr && *f != nullptr; ++f)
            features.emplace_back (*f);
        EXPECT_EQ (features, e->features) << e->file;
        EXPECT_EQ (host.descriptor (1), nullptr);
    }
}

TEST (ClapBundles, PortsAndParametersAsAHostSeesThem)
{
    for (const auto* e : {&instrument, &midiFx})
    {
        Running r (*e);
        auto& host = r.host;
        EXPECT_GT (host.registeredFds (), 0u) << "JUCE's descriptors are handed to the host's main thread";
        auto* audio = host.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
        ASSERT_NE (audio, nullptr);
        ASSERT_EQ (audio->count (host.plugin (), false), 1u);
        clap_audio_port_info_t port{};
        ASSERT_TRUE (audio->get (host.plugin (), 0, false, &port));
        EXPECT_STREQ (port.name, "Output");
        EXPECT_EQ (port.channel_count, 2u);
        EXPECT_NE (port.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
        ASSERT_EQ (audio->count (host.plugin (), true), 1u);
        ASSERT_TRUE (audio->get (host.plugin (), 0, true, &port));
        EXPECT_STREQ (port.name, "Voice Sidechain");

        auto* notes = host.extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
        ASSERT_NE (notes, nullptr);
        for (bool input : {true, false})
        {
            ASSERT_EQ (notes->count (host.plugin (), input), 1u);
            clap_note_port_info_t info{};
            ASSERT_TRUE (notes->get (host.plugin (), 0, input, &info));
            EXPECT_NE (info.supported_dialects & CLAP_NOTE_DIALECT_MIDI, 0u);
            EXPECT_EQ (info.preferred_dialect, (uint32_t) CLAP_NOTE_DIALECT_MIDI);
        }

        auto* params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
        ASSERT_NE (params, nullptr);
        // Asserted, not just expected, because the loop below reads exactly this many entries.
        ASSERT_EQ (params->count (host.plugin ()), 131u);
        // A set drops duplicates, so two parameters sharing an id would leave 130 entries.
        std::set<clap_id> ids;
        for (uint32_t i = 0; i < 131; ++i)
        {
            clap_param_info_t info{};
            ASSERT_TRUE (params->get_info (host.plugin (), i, &info));
            ids.insert (info.id);
        }
        EXPECT_EQ (ids.size (), 131u) << "ids are unique";
        const auto state = parameterId (host, "State");
        ASSERT_NE (state, CLAP_INVALID_ID);
        char text[64] = {};
        double back = -1.0;
        // Sends 0.0 to text and back again. back starts at -1, so a conversion that reported
        // success without writing a value would still fail.
        ASSERT_TRUE (params->value_to_text (host.plugin (), state, 0.0, text, sizeof (text)));
        ASSERT_TRUE (params->text_to_value (host.plugin (), state, text, &back));
        EXPECT_NEAR (back, 0.0, 1e-6) << text;
        EXPECT_FALSE (params->get_value (host.plugin (), 12345u, &back));
    }
}

TEST (ClapBundles, PlayTriggerThroughAParamEventPlaysTheSketchAsMidi)
{
    Running r;
    ASSERT_TRUE (r.host.load (sketch (0)));
    const auto trigger = parameterId (r.host, "Play Trigger");
    ASSERT_NE (trigger, CLAP_INVALID_ID);
    // At 120 bpm the 2-beat loop lasts 48,000 samples, and 200 blocks of 256 cover 51,200: just
    // enough to pass the wrap and hear the first note again.
    const auto events = run (r.host, 200, {ClapTestHost::paramValue (trigger, 1.0)});
    std::vector<int> keys;
    int bends = 0;
    for (const auto& t : events)
    {
        if (isMidiNoteOn (t.event))
        {
            const auto& m = t.event.as<clap_event_midi_t> ();
            keys.push_back (m.data[1]);
            // The low four bits are the channel counted from 0. Channel 0 is the master channel of
            // MPE's lower zone, so notes must sit on 1 or above.
            EXPECT_GE (m.data[0] & 0x0F, 1) << "MPE member channels";
        }
        if (t.event.header ().type == CLAP_EVENT_MIDI && (t.event.as<clap_event_midi_t> ().data[0] & 0xF0) == 0xE0)
            ++bends;
    }
    ASSERT_GE (keys.size (), 4u);
    // The second 60 is the loop starting over. Only the first four keys are compared, since more
    // may follow.
    EXPECT_EQ (std::vector<int> (keys.begin (), keys.begin () + 4), (std::vector<int>{60, 64, 68, 60}));
    EXPECT_GT (bends, 3);

    // Note-offs may still come after the trigger is released, so the check is limited to new
    // note-ons.
    const auto stopped = run (r.host, 2, {ClapTestHost::paramValue (trigger, 0.0)});
    for (const auto& t : stopped)
        EXPECT_FALSE (isMidiNoteOn (t.event));
}

TEST (ClapBundles, PerNoteModeSendsClapNotesWithTuningThatFollowsThePitchCurve)
{
    // The host's name and the sketch's per-note setting are given together. With them the output
    // port prefers the CLAP dialect, where the ports test sees MIDI.
    Running r (instrument, "Bitwig Studio");
    ASSERT_TRUE (r.host.load (sketch (0, true, 2.0)));
    auto* notes = r.host.extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
    clap_note_port_info_t out{};
    ASSERT_TRUE (notes->get (r.host.plugin (), 0, false, &out));
    EXPECT_EQ (out.preferred_dialect, (uint32_t) CLAP_NOTE_DIALECT_CLAP);

    // 40 blocks are 10,240 samples. At 120 bpm the first note lasts 9,600 and the second starts at
    // 12,000, so the run holds the first note whole and stops before the next.
    const auto events = run (r.host, 40, {ClapTestHost::paramValue (parameterId (r.host, "Play Trigger"), 1.0)});
    int firstNote = -1;
    std::vector<double> tuning;
    bool ended = false;
    for (const auto& t : events)
    {
        const auto type = t.event.header ().type;
        EXPECT_FALSE (isMidiNoteOn (t.event)) << "notes leave as CLAP notes, not MIDI";
        if (type == CLAP_EVENT_NOTE_ON && firstNote < 0)
        {
            firstNote = t.event.as<clap_event_note_t> ().note_id;
            EXPECT_EQ (t.event.as<clap_event_note_t> ().key, 60);
        }
        if (type == CLAP_EVENT_NOTE_OFF && t.event.as<clap_event_note_t> ().note_id == firstNote)
            ended = true;
        // Tuning is collected for the first note alone and only until its note-off, so that later
        // expressions cannot disturb the rising sequence.
        if (type == CLAP_EVENT_NOTE_EXPRESSION && ! ended)
        {
            const auto& x = t.event.as<clap_event_note_expression_t> ();
            if (x.note_id == firstNote && x.expression_id == CLAP_NOTE_EXPRESSION_TUNING)
                tuning.push_back (x.value);
        }
    }
    ASSERT_GE (firstNote, 0);
    ASSERT_GE (tuning.size (), 3u);
    EXPECT_NEAR (tuning.front (), 0.0, 0.05);
    for (size_t i = 1; i < tuning.size (); ++i)
        EXPECT_GE (tuning[i], tuning[i - 1] - 1e-6) << "the curve only rises";
    // The last update may come shortly before the curve's end at 2.0, so the lower bound is loose,
    // while the upper one allows little overshoot.
    EXPECT_GT (tuning.back (), 1.5);
    EXPECT_LE (tuning.back (), 2.05);
}

TEST (ClapBundles, HostTempoSetsTheBeatsTheNotesPlayAt)
{
    // At 120 bpm the second note (half a beat later) starts 12,000 samples after the first; at 90
    // bpm, 16,000.
    for (double bpm : {120.0, 90.0})
    {
        Running r;
        ASSERT_TRUE (r.host.load (sketch (1)));
        const auto transport = ClapTestHost::transportAt (bpm, false);
        // 100 blocks are 25,600 samples, which still reaches the second note at 90 bpm. The
        // transport goes with every block, not just the one that carries the trigger.
        const auto events = run (r.host, 100, {ClapTestHost::paramValue (parameterId (r.host, "Play Trigger"), 1.0)},
                                 &transport.as<clap_event_transport_t> ());
        std::vector<long long> starts;
        for (const auto& t : events)
            if (isMidiNoteOn (t.event))
                starts.push_back (t.sample);
        ASSERT_GE (starts.size (), 2u) << bpm;
        EXPECT_NEAR ((double) (starts[1] - starts[0]), 48000.0 * 0.5 * 60.0 / bpm, 2.0) << bpm;
    }
}

TEST (ClapBundles, StateSaveLoadSaveIsByteIdentical)
{
    Running a, b;
    ASSERT_TRUE (a.host.load (sketch (0)));
    std::vector<char> first, second;
    ASSERT_TRUE (a.host.save (first));
    // Without this, two empty saves would compare equal and the test would pass on nothing.
    ASSERT_FALSE (first.empty ());
    ASSERT_TRUE (b.host.load (first, 777));
    ASSERT_TRUE (b.host.save (second));
    EXPECT_EQ (first, second);
}

// A host's restore is its own project, twice over (the second restore of an instance too): no
// parameter event leaves, which a host records as an edit, no state notice and no restart, while
// blocks run and the main thread turns as in a host.
TEST (ClapBundles, ARestoreTellsTheHostOfNoEdit)
{
    Running r;
    const auto state = sketch (1);
    for (int restore = 1; restore <= 2; ++restore)
    {
        ASSERT_TRUE (r.host.load (state));
        int parameterEvents = 0;
        // Long past the instance's settling after a restore and its few looks a second.
        const auto end = juce::Time::getMillisecondCounter () + 2500;
        while (juce::Time::getMillisecondCounter () < end)
        {
            r.host.pump ();
            // Each comparison adds 0 or 1. Blocks and pumps alternate, so an edit reported from
            // either side of the plugin has its chance to show.
            for (const auto& e : r.host.process (256).events)
                parameterEvents += e.header ().type == CLAP_EVENT_PARAM_VALUE
                                   || e.header ().type == CLAP_EVENT_PARAM_GESTURE_BEGIN
                                   || e.header ().type == CLAP_EVENT_PARAM_GESTURE_END;
            juce::Thread::sleep (10);
        }
        EXPECT_EQ (parameterEvents, 0) << "restore " << restore;
        EXPECT_EQ (r.host.dirtyMarkCount (), 0) << "restore " << restore;
        EXPECT_EQ (r.host.restartRequests (), 0) << "restore " << restore;
    }
}

TEST (ClapBundles, BadStatesLeaveTheInstanceAsItWas)
{
    Running r;
    ASSERT_TRUE (r.host.load (sketch (0)));
    std::vector<char> before;
    ASSERT_TRUE (r.host.save (before));

    std::vector<char> garbage (64u << 20);
    uint32_t x = 12345;
    // A fixed generator gives the same 64 MiB in each run. The unsigned arithmetic wraps by
    // definition, and the top byte of each step is kept.
    for (auto& c : garbage)
        c = (char) ((x = x * 1664525u + 1013904223u) >> 24);

    struct Case
    {
        const char* what;
        std::vector<char> bytes;
        // Where the stream breaks off, or -1 for a stream that delivers everything.
        long long failAfter;
        bool accepted;
    };
    // Flips bits in one byte of a copy, so before stays the reference. Offset 0 is the first byte
    // of the magic; offset 8 is the first byte of the text, after the magic and a 4-byte length.
    const auto changed = [&before] (size_t at, char flip)
    {
        auto bytes = before;
        bytes[at] = (char) (bytes[at] ^ flip);
        return bytes;
    };
    // A container whose length and magic are right, one byte over the size any sketch may have.
    auto oversized = before;
    oversized.resize (quirkstave::sketchcontainer::maxBytes + 1, ' ');
    // The stored length leaves out the 8 bytes ahead of the text: 101 bytes in all would store 93.
    // It is rewritten to fit the padding, or the container could be refused for a wrong length and
    // the size cap would go untested.
    const auto textLength = (uint32_t) (oversized.size () - 8);
    std::memcpy (oversized.data () + 4, &textLength, sizeof (textLength));

    // Every state the instance refuses is a failed load to the host, which then keeps its own.
    const Case cases[] = {
        {"zero bytes", {}, -1, false},
        {"a stream that fails part-way", before, (long long) before.size () / 2, false},
        {"64 MiB of garbage", garbage, -1, false},
        {"the first half of a state", {before.begin (), before.begin () + (long) before.size () / 2}, -1, false},
        {"a bit flipped in the magic", changed (0, 0x01), -1, false},
        {"a bit flipped in the text's first tag", changed (8, 0x01), -1, false},
        {"a state over the size cap", oversized, -1, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (r.host.load (c.bytes, 1 << 16, c.failAfter), c.accepted) << c.what;
        // Saved again after each case, so a refused load that changed something is pinned to the
        // case that did it.
        std::vector<char> after;
        ASSERT_TRUE (r.host.save (after));
        EXPECT_EQ (after, before) << c.what;
    }
}

// CLAP gives state and activation to the main thread; a host that calls them on another is told
// no, and the instance stays as it was.
TEST (ClapBundles, StateAndActivationOffTheMainThreadAreRefused)
{
    Running r;
    ASSERT_TRUE (r.host.load (sketch (0)));
    std::vector<char> before;
    ASSERT_TRUE (r.host.save (before));
    // An instance that is already active could refuse activation for that reason. Deactivated
    // first, it has just the calling thread left to object to.
    r.host.deactivate ();
    // Starting from true, the flags end up false only if the calls on the other thread return it.
    bool loaded = true, saved = true, activated = true;
    const auto otherSketch = sketch (1); // made here: its processor is the main thread's
    std::vector<char> elsewhere;
    std::thread other (
        [&]
        {
            loaded = r.host.load (otherSketch);
            saved = r.host.save (elsewhere);
            activated = r.host.plugin ()->activate (r.host.plugin (), 48000.0, 1, 256);
        });
    // The join comes before the flags are read, which is why plain bools are enough.
    other.join ();
    EXPECT_FALSE (loaded);
    EXPECT_FALSE (saved);
    EXPECT_FALSE (activated);
    ASSERT_TRUE (r.host.activate (48000.0, 256));
    std::vector<char> after;
    ASSERT_TRUE (r.host.save (after));
    EXPECT_EQ (after, before);
}

TEST (ClapBundles, HundredLifecyclesNeitherHangNorGrow)
{
    // The bundle stays open for the whole test, and just the instance is made and destroyed a
    // hundred times.
    ClapTestHost host;
    std::string error;
    ASSERT_TRUE (host.open (bundle (instrument.file), error)) << error;
    // Reads this process's resident memory from Linux's /proc. "VmRSS:" has 6 characters, and stol
    // skips the blanks after it and stops at the unit, so "VmRSS:   51200 kB" gives 51200. Without
    // such a line the result is 0.
    auto residentKb = []
    {
        std::ifstream status ("/proc/self/status");
        std::string line;
        while (std::getline (status, line))
            if (line.rfind ("VmRSS:", 0) == 0)
                return std::stol (line.substr (6));
        return 0L;
    };
    long afterTen = 0;
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_TRUE (host.create (instrument.id, error)) << error << " at " << i;
        ASSERT_TRUE (host.activate (48000.0, 128));
        host.process (128);
        host.pump ();
        host.destroy ();
        // The baseline is taken after the tenth cycle, so memory that is set up once and kept does
        // not count as growth. The limit of 65,536 kB over the other 90 cycles allows about 728 kB
        // for each.
        if (i == 9)
            afterTen = residentKb ();
    }
    EXPECT_LT (residentKb () - afterTen, 64 * 1024) << "kB grown over 90 lifecycles";
}

TEST (ClapBundles, ProcessOnTheAudioThreadWhileTheMainThreadWorks)
{
    Running r;
    ASSERT_TRUE (r.host.load (sketch (0)));
    const auto trigger = parameterId (r.host, "Play Trigger");
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio (
        [&]
        {
            bool first = true;
            while (! stop.load ())
            {
                r.host.process (256, first ? std::vector<ClapTestHost::Event>{ClapTestHost::paramValue (trigger, 1.0)}
                                           : std::vector<ClapTestHost::Event>{});
                first = false;
                ++blocks;
            }
        });
    auto* params = r.host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    for (int i = 0; i < 50; ++i)
    {
        std::vector<char> state;
        // From here until the join the checks are EXPECTs: an ASSERT would return while the audio
        // thread is still joinable, and destroying such a thread ends the program.
        EXPECT_TRUE (r.host.save (state));
        double v = 0.0;
        EXPECT_TRUE (params->get_value (r.host.plugin (), trigger, &v));
        r.host.pump ();
    }
    // The main thread may finish its 50 rounds before the audio thread has done much. Waiting for
    // 50 blocks makes sure that processing really took place.
    while (blocks.load () < 50)
        std::this_thread::yield ();
    stop = true;
    audio.join ();
    EXPECT_GE (blocks.load (), 50);
}

TEST (ClapBundles, SteadyProcessCallsAllocateNothing)
{
    for (bool perNote : {false, true})
    {
        Running r (instrument, perNote ? "Bitwig Studio" : "Quirkstave test host");
        ASSERT_TRUE (r.host.load (sketch (0, perNote)));
        // The parameter lookup and the starting event come before the counted part, and the blocks
        // that follow let one-time allocations happen outside it too.
        r.host.processCounting (256, {ClapTestHost::paramValue (parameterId (r.host, "Play Trigger"), 1.0)});
        const std::vector<ClapTestHost::Event> none;
        for (int i = 0; i < 400; ++i) // past the first loop wrap
            r.host.processCounting (256, none);
        int events = 0;
        quirkstave::test::AllocationScope scope;
        for (int i = 0; i < 2000; ++i)
            events += r.host.processCounting (256, none);
        EXPECT_EQ (scope.count (), 0u) << (perNote ? "per-note" : "MIDI");
        // Shows that the counted blocks were really playing: 2,000 blocks of 256 are about 10.7 s
        // at 48 kHz, and a silent instance would also allocate nothing.
        EXPECT_GT (events, 20);
    }
}

// A freshly created instance, loaded with no state: the instrument plays the host's notes on its
// built-in synth and the MIDI-effect edition hands them on, whether they come as MIDI or as
// CLAP note events.
TEST (ClapBundles, AFreshInstanceAnswersTheHostsNotes)
{
    const auto midiNoteOn = []
    {
        clap_event_midi_t m{};
        m.header = {sizeof (m), 10, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        m.data[0] = 0x90;
        m.data[1] = 64;
        m.data[2] = 100;
        ClapTestHost::Event e;
        // The struct is copied into the event as raw bytes, so the event stays valid after the
        // local struct is gone.
        e.bytes.assign ((const uint8_t*) &m, (const uint8_t*) &m + sizeof (m));
        return e;
    };
    const auto clapNoteOn = []
    {
        clap_event_note_t n{};
        n.header = {sizeof (n), 10, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
        // In CLAP, -1 means that the host gives the note no id.
        n.note_id = -1;
        n.port_index = 0;
        n.channel = 0;
        n.key = 64;
        n.velocity = 0.8;
        ClapTestHost::Event e;
        e.bytes.assign ((const uint8_t*) &n, (const uint8_t*) &n + sizeof (n));
        return e;
    };
    for (const auto* edition : {&instrument, &midiFx})
        for (const auto& note : {midiNoteOn (), clapNoteOn ()})
        {
            // A new instance for each pairing of edition and note kind, four in all, so no earlier
            // note can sound in the next check.
            Running r (*edition);
            float loudest = 0.0f;
            int passed = 0;
            for (int b = 0; b < 20; ++b)
            {
                auto block = r.host.process (256, b == 0 ? std::vector<ClapTestHost::Event>{note}
                                                         : std::vector<ClapTestHost::Event>{});
                for (int ch = 0; ch < block.audio.getNumChannels (); ++ch)
                    loudest = juce::jmax (loudest, block.audio.getMagnitude (ch, 0, block.audio.getNumSamples ()));
                // Counts MIDI note-ons for key 64 even when the note came in as a CLAP event, so
                // that one must leave translated. The exact count of 1 below also catches a note
                // passed on twice.
                for (const auto& e : block.events)
                    passed += isMidiNoteOn (e) && e.as<clap_event_midi_t> ().data[1] == 64 ? 1 : 0;
            }
            const auto kind = note.header ().type == CLAP_EVENT_MIDI ? "MIDI" : "note event";
            EXPECT_EQ (passed, 1) << edition->name << ", " << kind << ": the host's note goes on to the host";
            // The loop holds pointers to the two editions, so comparing addresses tells them
            // apart. The MIDI edition must be exactly silent, not merely quiet.
            if (edition == &instrument)
                EXPECT_GT (loudest, 0.01f) << kind << ": the built-in synth plays it";
            else
                EXPECT_EQ (loudest, 0.0f) << kind;
        }
}
