// The CLAP rows of the host-misuse table (see HostMisuseTests.cpp).

#include "tests/plugin/HostMisuseRows.h"

#include "plugin/clap/ClapExtensionIds.h"

#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/timer-support.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace quirkstave::test::misuse
{
namespace
{
// NaN and the infinities are built at run time from numeric_limits and fed to sample rates,
// tempos, velocities, parameter values and scales. NaN compares false with everything, so a check
// written as "too low or too high" lets it through; rows that use it catch that kind of check.
constexpr double nan = std::numeric_limits<double>::quiet_NaN ();
constexpr double inf = std::numeric_limits<double>::infinity ();

// One build of the plug-in that the whole table runs against. The rows are the same for each
// edition; only the expectation of audible output differs.
struct Edition
{
    // Bundle name handed to builtClapBundle, and also the prefix of the failure trace.
    const char* file;
    const char* id;
    // Whether expectItStillWorks may demand a peak level. The MIDI edition must still pass the
    // note on, but is not asked for sound.
    bool sounds;
};

const Edition clapEditions[] = {
    {"Quirkstave", "com.corvantis.quirkstave", true},
    {"Quirkstave MIDI FX", "com.corvantis.quirkstave.midifx", false},
};

/** A host's top-level X window, for the editor's parent. */
struct HostWindow
{
    // Opens the display named by the environment and gives null where there is none, as on a
    // headless machine. As a member initialiser it runs before the constructor body, which can
    // therefore test it.
    Display* display = XOpenDisplay (nullptr);
    Window window = 0;
    HostWindow ()
    {
        if (display == nullptr)
            return;
        // Xlib's default handler ends the process on a protocol error. The row that names a window
        // that does not exist can cause one, so errors are swallowed here. The handler is set for
        // the whole process, not just for this connection.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 900, 0, 0, 0);
        XMapWindow (display, window);
        // Waits until the server has handled the requests so far. The editor may use this window's
        // id over another connection, where the order of requests is not guaranteed, so the window
        // has to exist before its id is passed on. False keeps pending events in the queue.
        XSync (display, False);
    }
    // The window goes before the connection it was made on. Without a display there is nothing to
    // release.
    ~HostWindow ()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }
};

// Built on the first call and kept until the process exits, so the rows share one parent window
// and one connection. runClapRows calls it first, which also decides whether display rows can run.
HostWindow& hostWindow ()
{
    static HostWindow w;
    return w;
}

// Copies the whole struct by its real size, whatever header.size says. A row can therefore shorten
// header.size or change the space afterwards while the bytes behind the header stay in place.
// Event has to be a plain CLAP struct, since it is copied byte by byte.
template <typename Event>
ClapTestHost::Event bytesOf (const Event& e)
{
    ClapTestHost::Event out;
    out.bytes.assign ((const uint8_t*) &e, (const uint8_t*) &e + sizeof (e));
    return out;
}

// A raw three-byte message on port 0 at a frame offset within the block. The bytes are not
// checked, so a row can pass ones that are no valid message.
ClapTestHost::Event midi (uint32_t time, uint8_t a, uint8_t b, uint8_t c)
{
    clap_event_midi_t e{};
    e.header = {sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    e.data[0] = a;
    e.data[1] = b;
    e.data[2] = c;
    return bytesOf (e);
}

// A CLAP note event, on or off by type. Key and channel are narrowed to 16 bits, so 32767 is the
// largest value that arrives unchanged.
ClapTestHost::Event note (uint16_t type, int key, int channel, double velocity, uint32_t time = 0)
{
    clap_event_note_t n{};
    n.header = {sizeof (n), time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    // In CLAP, -1 leaves the note id unspecified, so the note is matched by port, channel and key.
    n.note_id = -1;
    n.port_index = 0;
    n.channel = (int16_t) channel;
    n.key = (int16_t) key;
    n.velocity = velocity;
    return bytesOf (n);
}

/** The MIDI note-ons of a key among a block's output. */
int noteOnsIn (const ClapTestHost::Block& block, int key)
{
    int n = 0;
    for (const auto& e : block.events)
        if (e.header ().type == CLAP_EVENT_MIDI)
        {
            const auto& m = e.as<clap_event_midi_t> ();
            // The mask drops the channel, so 0x90 and 0x93 both count. A note-on with velocity 0
            // is a note-off by MIDI convention and does not count: {0x90, 64, 100} adds 1, {0x90,
            // 64, 0} adds 0.
            n += (m.data[0] & 0xF0) == 0x90 && m.data[1] == key && m.data[2] > 0;
        }
    return n;
}

// Stops at the first NaN or infinity. A buffer with no channels or no samples counts as finite.
bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels (); ++ch)
        for (int i = 0; i < audio.getNumSamples (); ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                return false;
    return true;
}

/** A parameter a host may set anywhere between its ends. */
clap_id freeParameter (ClapCase& c)
{
    auto* params = c.ext<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    for (uint32_t i = 0; params != nullptr && i < params->count (c.p ()); ++i)
    {
        clap_param_info_t info{};
        if (params->get_info (c.p (), i, &info)
            && (info.flags & (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN)) == 0)
            return info.id;
    }
    return CLAP_INVALID_ID;
}

double valueOf (ClapCase& c, clap_id id)
{
    // Stays -1.0 if get_value refuses the id. The rows expect values from 0 to 1, so a failed read
    // cannot be mistaken for a real value at either end.
    double v = -1.0;
    c.ext<clap_plugin_params_t> (CLAP_EXT_PARAMS)->get_value (c.p (), id, &v);
    return v;
}

/** A process call of the host's own making: buffers, events in and out, all of which a row may
    spoil before it runs. Not movable: the call points into it. */
struct RawBlock
{
    // The sample vectors are declared before the pointer arrays, so they are built first and data
    // () is already valid when outPtrs and inPtrs take it. Moving those members would leave the
    // pointers reading vectors not yet built.
    explicit RawBlock (uint32_t frames = 256) : left (frames), right (frames), inLeft (frames), inRight (frames)
    {
        // Two 32-bit channels each way, no 64-bit buffers, no latency and no constant channels.
        // This is the well-formed call; a row then breaks one field at a time.
        outputs = {outPtrs, nullptr, 2, 0, 0};
        inputs = {inPtrs, nullptr, 2, 0, 0};
        // In CLAP, -1 says that the host has no steady time.
        p.steady_time = -1;
        p.frames_count = frames;
        p.audio_inputs = &inputs;
        p.audio_outputs = &outputs;
        p.audio_inputs_count = 1;
        p.audio_outputs_count = 1;
        p.in_events = &in;
        p.out_events = &out;
    }
    // A copy would carry pointers and callback contexts that still lead into the source block, so
    // copying is forbidden, and with it the implicit move.
    RawBlock (const RawBlock&) = delete;

    void add (const ClapTestHost::Event& e) { events.push_back (&e.header ()); }

    // Calls process directly on the calling thread with the fields as they now stand. It can be
    // called again on the same block, which some rows do before and after changing the instance's
    // state.
    clap_process_status run (ClapCase& c) { return c.p ()->process (c.p (), &p); }

    // Checks only the plug-in's output channels, not the inputs. They start as zeros, so a call
    // that writes nothing passes as finite.
    bool finite () const
    {
        for (const auto* ch : {&left, &right})
            for (float v : *ch)
                if (! std::isfinite (v))
                    return false;
        return true;
    }

    std::vector<float> left, right, inLeft, inRight;
    float* outPtrs[2] = {left.data (), right.data ()};
    float* inPtrs[2] = {inLeft.data (), inRight.data ()};
    clap_audio_buffer_t outputs{}, inputs{};
    std::vector<const clap_event_header_t*> events;
    // Counts the events the plug-in pushed, without keeping them. It grows over repeated runs of
    // the same block.
    int pushed = 0;
    // The callbacks capture nothing, as C function pointers require, and find the block through
    // ctx. An index past the end gives null rather than reading outside the vector.
    clap_input_events_t in{
        this, [] (const clap_input_events_t* l) { return (uint32_t) static_cast<RawBlock*> (l->ctx)->events.size (); },
        [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
        {
            auto& e = static_cast<RawBlock*> (l->ctx)->events;
            return i < e.size () ? e[i] : nullptr;
        }};
    clap_output_events_t out{this, [] (const clap_output_events_t* l, const clap_event_header_t*)
                             {
                                 ++static_cast<RawBlock*> (l->ctx)->pushed;
                                 // Accepts whatever is pushed, so the plug-in never meets a full
                                 // output list here.
                                 return true;
                             }};
    clap_process_t p{};
};

/** A process call with one event, whatever the row made of it: the block goes on. */
void processWith (ClapCase& c, const ClapTestHost::Event& e)
{
    RawBlock b;
    b.add (e);
    EXPECT_EQ (b.run (c), CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE (b.finite ());
}

// A 4/4 transport with all positions at zero. The flags say which fields count, so a row can claim
// fields and then fill them with extremes.
clap_event_transport_t transport (double tempo, uint32_t flags)
{
    clap_event_transport_t t{};
    t.header = {sizeof (t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    t.flags = flags;
    t.tempo = tempo;
    t.tsig_num = 4;
    t.tsig_denom = 4;
    return t;
}

/** Streams of the host's, as broken as a row wants them. */
struct Streams
{
    std::vector<char> bytes;
    // Read position in bytes. Writes append at the end and do not move it.
    size_t at = 0;
    int64_t answer = 0; // what every read or write returns, when fixed
    bool fixed = false, endless = false;

    clap_ostream_t writer ()
    {
        return {this,
                [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
                {
                    auto& self = *static_cast<Streams*> (s->ctx);
                    // Answers without taking a byte, so the plug-in sees a short, empty or failed
                    // write depending on answer.
                    if (self.fixed)
                        return self.answer;
                    self.bytes.insert (self.bytes.end (), (const char*) data, (const char*) data + size);
                    return (int64_t) size;
                }};
    }
    clap_istream_t reader ()
    {
        return {this,
                [] (const clap_istream_t* s, void* data, uint64_t size) -> int64_t
                {
                    auto& self = *static_cast<Streams*> (s->ctx);
                    if (self.fixed)
                        return self.answer;
                    // Fills each request completely and never reports the end, so a loader that
                    // reads until the end would not return.
                    if (self.endless)
                    {
                        std::memset (data, 'a', (size_t) size);
                        return (int64_t) size;
                    }
                    // Gives what is left, up to the size asked for. With 10 bytes held and reads
                    // of 8, the answers are 8, 2 and then 0, which is the end of the stream.
                    const auto n = std::min<uint64_t> (size, self.bytes.size () - self.at);
                    std::memcpy (data, self.bytes.data () + self.at, (size_t) n);
                    self.at += (size_t) n;
                    return (int64_t) n;
                }};
    }
};

/** The instance's state now, as it saves it. */
std::vector<char> savedState (ClapCase& c)
{
    std::vector<char> s;
    EXPECT_TRUE (c.host.save (s));
    return s;
}

// Asks for an embedded X11 editor, not a floating one, and returns false when the extension is
// absent. The caller destroys the editor.
bool createEditor (ClapCase& c)
{
    auto* gui = c.ext<clap_plugin_gui_t> (CLAP_EXT_GUI);
    return gui != nullptr && gui->create (c.p (), CLAP_WINDOW_API_X11, false);
}

// Dereferences the extension without a check, so the gui table must be there at every stage, even
// before init and without a display.
const clap_plugin_gui_t& gui (ClapCase& c)
{
    return *c.ext<clap_plugin_gui_t> (CLAP_EXT_GUI);
}

// As with gui (), the table must exist at every stage. One row asks for it before init and expects
// a count of 0.
const clap_plugin_params_t& params (ClapCase& c)
{
    return *c.ext<clap_plugin_params_t> (CLAP_EXT_PARAMS);
}

/** The instance after a row: it activates, hands on the host's note, sounds where it sounds, stays
    finite and saves its state. */
void expectItStillWorks (ClapCase& c)
{
    auto* p = c.p ();
    ASSERT_NE (p, nullptr);
    p->init (p); // an instance a row left uninitialised; refused for the others
    // These calls may find nothing to stop, depending on where the row ended. Both the plug-in's
    // own deactivate and the helper's are made, because rows activate the instance by either way
    // and a second activation would be refused.
    p->stop_processing (p);
    p->deactivate (p);
    c.host.deactivate ();
    ASSERT_TRUE (c.host.activate (48000.0, 256)) << "activates";
    int notes = 0;
    float peak = 0.0f;
    bool finite = true;
    for (int b = 0; b < 8; ++b)
    {
        // Only the first block carries the note-on, at frame 10. The later blocks are empty, so a
        // repeated or stuck event would raise the count above 1.
        const auto block = c.host.process (256, b == 0 ? std::vector<ClapTestHost::Event>{midi (10, 0x90, 64, 100)}
                                                       : std::vector<ClapTestHost::Event>{});
        notes += noteOnsIn (block, 64);
        finite = finite && allFinite (block.audio);
        // The peak is gathered over all blocks and channels, since the sound may take longer than
        // the first block to rise.
        for (int ch = 0; ch < block.audio.getNumChannels (); ++ch)
            peak = std::max (peak, block.audio.getMagnitude (ch, 0, block.audio.getNumSamples ()));
    }
    EXPECT_EQ (notes, 1) << "the host's note goes on";
    EXPECT_TRUE (finite);
    if (c.sounds)
    {
        EXPECT_GT (peak, 0.01f) << "the built-in synth plays it";
    }
    std::vector<char> state;
    EXPECT_TRUE (c.host.save (state) && ! state.empty ()) << "saves";
}
} // namespace

// Runs f on a fresh thread and waits for it. The join makes it valid for f to capture the caller's
// locals by reference and lets the caller read plain, non-atomic results afterwards.
void onAnotherThread (const std::function<void ()>& f)
{
    std::thread other (f);
    other.join ();
}

// Runs each row against each edition on a host and instance of its own, so that one row's damage
// cannot reach the next. A row is brought to its stage, run, and then followed by
// expectItStillWorks. An ASSERT that fails here ends the whole run, while one inside a row returns
// only from that row.
void runClapRows (const std::vector<ClapRow>& rows)
{
    // Asked once, before any instance exists. Rows that need a display are skipped without one,
    // not failed.
    const bool display = hostWindow ().display != nullptr;
    for (const auto& edition : clapEditions)
        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (edition.file) + ": " + row.call + ", " + row.misuse);
            if (row.needsDisplay && ! display)
                continue;
            ClapTestHost host;
            std::string error;
            ASSERT_TRUE (host.open (builtClapBundle (edition.file), error)) << error;
            // For Stage::created the last argument is false, and the instance arrives without
            // init. Those rows call init themselves or leave it to expectItStillWorks.
            ASSERT_TRUE (host.create (edition.id, error, row.stage != Stage::created)) << error;
            if (row.stage == Stage::active)
            {
                ASSERT_TRUE (host.activate (48000.0, 256));
            }
            ClapCase c{host, edition.sounds};
            row.run (c);
            // A row that destroyed its instance sets gone, and a fatal failure may have left a row
            // half done. In both cases the instance is not fit for the follow-up check.
            if (! c.gone && ! ::testing::Test::HasFatalFailure ())
                expectItStillWorks (c);
        }
}

// Builds the table. Each row holds the call, the misuse, the stage it starts from, the body, and
// whether it needs a display. Bodies hold no state of their own, so the table can be run for both
// editions.
std::vector<ClapRow> clapRows ()
{
    using S = Stage;
    std::vector<ClapRow> rows;
    // Captures the vector by reference and is used only while the table is being built. display
    // defaults to false, so a row that opens an editor has to pass true.
    const auto row = [&rows] (const char* call, const char* misuse, Stage stage, std::function<void (ClapCase&)> run,
                              bool display = false) {
        rows.push_back ({call, misuse, stage, std::move (run), display});
    };

    // The entry and the factory.
    row ("clap_entry.get_factory", "a null or unknown id", S::initialised,
         [] (ClapCase& c)
         {
             EXPECT_EQ (c.host.entryPoint ()->get_factory (nullptr), nullptr);
             EXPECT_EQ (c.host.entryPoint ()->get_factory ("clap.no-such-factory"), nullptr);
         });
    row ("clap_entry.init", "twice", S::initialised,
         [] (ClapCase& c)
         {
             EXPECT_TRUE (c.host.entryPoint ()->init (builtClapBundle ("Quirkstave").c_str ()));
             // Pairs with the extra init, which leaves the entry initialised as the row found it.
             c.host.entryPoint ()->deinit ();
         });
    row ("clap_entry.deinit", "while an instance lives, and twice", S::active,
         [] (ClapCase& c)
         {
             c.host.entryPoint ()->deinit ();
             c.host.entryPoint ()->deinit ();
             // Brings the entry back before the follow-up check. The instance is active
             // throughout, so it has to survive both deinit calls.
             EXPECT_TRUE (c.host.entryPoint ()->init (builtClapBundle ("Quirkstave").c_str ()));
         });
    row ("clap_plugin_factory.get_plugin_descriptor", "an index past the count", S::initialised,
         [] (ClapCase& c)
         {
             auto* f = c.host.pluginFactory ();
             EXPECT_EQ (f->get_plugin_count (f), 1u);
             EXPECT_EQ (f->get_plugin_descriptor (f, 1), nullptr);
             // UINT32_MAX becomes -1 when put into a signed int and would pass a check against the
             // upper bound alone. Index 1 is the first past a count of 1.
             EXPECT_EQ (f->get_plugin_descriptor (f, UINT32_MAX), nullptr);
         });
    row ("clap_plugin_factory.create_plugin",
         "a null host or id, an unknown id, a host without its calls, a CLAP before 1.0", S::initialised,
         [] (ClapCase& c)
         {
             auto* f = c.host.pluginFactory ();
             const auto* id = c.p ()->desc->id;
             EXPECT_EQ (f->create_plugin (f, nullptr, id), nullptr);
             EXPECT_EQ (f->create_plugin (f, &c.host.hostStruct (), nullptr), nullptr);
             EXPECT_EQ (f->create_plugin (f, &c.host.hostStruct (), "com.example.other"), nullptr);
             // Each break starts from a new copy of the good host struct, so every refusal has a
             // single cause. The copy lives only in this row, which is enough because no instance
             // is created to hold on to it.
             auto broken = c.host.hostStruct ();
             broken.get_extension = nullptr;
             EXPECT_EQ (f->create_plugin (f, &broken, id), nullptr);
             broken = c.host.hostStruct ();
             broken.request_callback = nullptr;
             EXPECT_EQ (f->create_plugin (f, &broken, id), nullptr);
             broken = c.host.hostStruct ();
             broken.clap_version = {0, 26, 0}; // before CLAP 1.0
             EXPECT_EQ (f->create_plugin (f, &broken, id), nullptr);
         });

    // The plug-in itself.
    row ("clap_plugin.init", "twice", S::initialised, [] (ClapCase& c) { EXPECT_FALSE (c.p ()->init (c.p ())); });
    row ("clap_plugin.init", "on a thread that is not the main thread", S::created,
         [] (ClapCase& c)
         {
             // Starts as true, so the false expected below can only come from the call itself. The
             // other thread rows use the same trick.
             bool done = true;
             onAnotherThread ([&] { done = c.p ()->init (c.p ()); });
             EXPECT_FALSE (done);
             // The refusal must leave no trace: the same instance still accepts its one init
             // afterwards.
             EXPECT_TRUE (c.p ()->init (c.p ())) << "then on the main thread";
         });
    row ("clap_plugin.init", "a null plug-in", S::created,
         [] (ClapCase& c)
         {
             EXPECT_FALSE (c.p ()->init (nullptr));
             // The calls are reached through the real instance but handed a struct whose
             // plugin_data is null, so the plug-in has to check what lies behind the pointer and
             // not only the pointer.
             clap_plugin_t other = *c.p ();
             other.plugin_data = nullptr;
             EXPECT_FALSE (c.p ()->init (&other)) << "a copy of the struct with nothing behind it";
         });
    row ("clap_plugin.destroy", "a null plug-in", S::active, [] (ClapCase& c) { c.p ()->destroy (nullptr); });
    row ("clap_plugin.destroy", "while active and processing", S::active,
         [] (ClapCase& c)
         {
             c.p ()->destroy (c.p ());
             c.host.forget ();
             // The pointer is dead after destroy. Setting gone makes runClapRows skip the
             // follow-up, which would otherwise call into it.
             c.gone = true;
         });
    row ("clap_plugin.destroy", "before init", S::created,
         [] (ClapCase& c)
         {
             c.p ()->destroy (c.p ());
             c.host.forget ();
             c.gone = true;
         });
    row ("clap_plugin.destroy", "on a thread that is not the main thread", S::active,
         [] (ClapCase& c)
         {
             // The instance is left to the process and never calls the host again.
             onAnotherThread ([&] { c.p ()->destroy (c.p ()); });
             c.host.forget ();
             c.gone = true;
         });
    row ("clap_plugin.activate", "before init", S::created,
         [] (ClapCase& c) { EXPECT_FALSE (c.p ()->activate (c.p (), 48000.0, 1, 256)); });
    // The instance is already active at 48000 with 256 frames. A second activation is refused even
    // though its rate and block size would be acceptable alone.
    row ("clap_plugin.activate", "twice", S::active,
         [] (ClapCase& c) { EXPECT_FALSE (c.p ()->activate (c.p (), 44100.0, 1, 1024)); });
    row ("clap_plugin.activate", "on a thread that is not the main thread", S::initialised,
         [] (ClapCase& c)
         {
             bool done = true;
             onAnotherThread ([&] { done = c.p ()->activate (c.p (), 48000.0, 1, 256); });
             EXPECT_FALSE (done);
         });
    row ("clap_plugin.activate",
         "sample rates no block has (NaN, infinite, 0, negative, 1e-300, 1e300, just outside "
         "1 kHz to 768 kHz)",
         S::initialised,
         [] (ClapCase& c)
         {
             // 999 and 768001 lie one step outside the accepted range, and the loop below takes
             // 1000 and 768000 themselves, so the two loops pin both limits. Each refusal must
             // leave the instance inactive, or the first good rate would be refused as a second
             // activation.
             for (const double rate : {nan, inf, -inf, 0.0, -48000.0, 1e-300, 1e300, 999.0, 768001.0})
                 EXPECT_FALSE (c.p ()->activate (c.p (), rate, 1, 256)) << rate;
             for (const double rate : {1000.0, 768000.0})
             {
                 EXPECT_TRUE (c.p ()->activate (c.p (), rate, 1, 256)) << rate;
                 RawBlock b;
                 b.add (midi (0, 0x90, 60, 100));
                 EXPECT_EQ (b.run (c), CLAP_PROCESS_CONTINUE);
                 EXPECT_TRUE (b.finite ()) << rate;
                 // Needed before the next rate, because activating an active instance is refused.
                 c.p ()->deactivate (c.p ());
             }
         });
    row ("clap_plugin.activate", "blocks of no frames, a minimum above the maximum, a maximum past INT32_MAX",
         S::initialised,
         [] (ClapCase& c)
         {
             // A maximum of 0 frames is refused, but a minimum of 512 above a maximum of 256 is
             // accepted. The plug-in may therefore not rely on the minimum being the smaller one.
             EXPECT_FALSE (c.p ()->activate (c.p (), 48000.0, 0, 0));
             EXPECT_TRUE (c.p ()->activate (c.p (), 48000.0, 512, 256));
             c.p ()->deactivate (c.p ());
             // Taken literally, this maximum would mean 16 GiB of float samples per channel.
             // Activation must still succeed, and a block of 4096 frames must then run.
             EXPECT_TRUE (c.p ()->activate (c.p (), 48000.0, UINT32_MAX, UINT32_MAX));
             RawBlock b (4096);
             EXPECT_EQ (b.run (c), CLAP_PROCESS_CONTINUE);
             c.p ()->deactivate (c.p ());
         });
    row ("clap_plugin.deactivate", "before init, before activate and twice", S::created,
         [] (ClapCase& c)
         {
             // deactivate returns nothing, so the proof is in the calls that follow: init and
             // activate must still succeed after each stray deactivate.
             c.p ()->deactivate (c.p ());
             ASSERT_TRUE (c.p ()->init (c.p ()));
             c.p ()->deactivate (c.p ());
             ASSERT_TRUE (c.p ()->activate (c.p (), 48000.0, 1, 256));
             c.p ()->deactivate (c.p ());
             c.p ()->deactivate (c.p ());
         });
    row ("clap_plugin.deactivate", "on a thread that is not the main thread", S::active,
         [] (ClapCase& c)
         {
             onAnotherThread ([&] { c.p ()->deactivate (c.p ()); });
             RawBlock b;
             // Processing goes on only while active, so this result shows that the deactivation
             // from the other thread was ignored.
             EXPECT_EQ (b.run (c), CLAP_PROCESS_CONTINUE) << "still active";
         });
    row ("clap_plugin.start_processing / stop_processing", "before activate, and twice", S::initialised,
         [] (ClapCase& c)
         {
             // Starting is refused while inactive, yet starting twice while active succeeds both
             // times. Stopping has no answer and only has to be harmless, whether early or
             // repeated.
             EXPECT_FALSE (c.p ()->start_processing (c.p ()));
             c.p ()->stop_processing (c.p ());
             ASSERT_TRUE (c.p ()->activate (c.p (), 48000.0, 1, 256));
             EXPECT_TRUE (c.p ()->start_processing (c.p ()));
             EXPECT_TRUE (c.p ()->start_processing (c.p ()));
             c.p ()->stop_processing (c.p ());
             c.p ()->stop_processing (c.p ());
             c.p ()->deactivate (c.p ());
         });
    row ("clap_plugin.reset", "before init, before activate, and on the main thread", S::created,
         [] (ClapCase& c)
         {
             // reset gives no answer. The row passes if it returns at each stage and the instance
             // can still be initialised, activated and used afterwards.
             c.p ()->reset (c.p ());
             ASSERT_TRUE (c.p ()->init (c.p ()));
             c.p ()->reset (c.p ());
             ASSERT_TRUE (c.host.activate (48000.0, 256));
             c.p ()->reset (c.p ());
         });
    row ("clap_plugin.process", "a null process, before init and before activate", S::created,
         [] (ClapCase& c)
         {
             EXPECT_EQ (c.p ()->process (c.p (), nullptr), CLAP_PROCESS_ERROR);
             // The same well-formed block is refused twice, first before init and then before
             // activate, so the errors come from the instance's state and not from the block.
             RawBlock b;
             EXPECT_EQ (b.run (c), CLAP_PROCESS_ERROR);
             ASSERT_TRUE (c.p ()->init (c.p ()));
             EXPECT_EQ (b.run (c), CLAP_PROCESS_ERROR);
         });
    row ("clap_plugin.process", "blocks of no frames and of more than INT32_MAX", S::active,
         [] (ClapCase& c)
         {
             RawBlock b;
             b.p.frames_count = 0;
             EXPECT_EQ (b.run (c), CLAP_PROCESS_CONTINUE);
             // The buffers hold only 256 frames, so the call must be refused before a sample is
             // touched. As a signed int the count would be -1. An empty block, by contrast, is an
             // ordinary one.
             b.p.frames_count = UINT32_MAX;
             EXPECT_EQ (b.run (c), CLAP_PROCESS_ERROR);
         });
    row ("clap_plugin.process", "ports named with no buffers, null channels, no channels", S::active,
         [] (ClapCase& c)
         {
             RawBlock b;
             b.add (midi (0, 0x90, 60, 100));
             // The port counts still say 1 in each direction while the arrays are missing, so the
             // plug-in cannot trust the counts alone.
             b.p.audio_outputs = nullptr;
             b.p.audio_inputs = nullptr;
             EXPECT_EQ (b.run (c), CLAP_PROCESS_CONTINUE);
             // The ports are there and claim two channels, but the array of channel pointers is
             // null.
             RawBlock d;
             d.outputs.data32 = nullptr;
             d.inputs.data32 = nullptr;
             EXPECT_EQ (d.run (c), CLAP_PROCESS_CONTINUE);
             // One channel is missing on each side, and not the same one: the right output and the
             // left input. Each pointer needs its own check.
             RawBlock e;
             e.outPtrs[1] = nullptr;
             e.inPtrs[0] = nullptr;
             EXPECT_EQ (e.run (c), CLAP_PROCESS_CONTINUE);
             // The channel pointers are good but the count is 0, so none of them may be used.
             RawBlock f;
             f.outputs.channel_count = 0;
             f.inputs.channel_count = 0;
             EXPECT_EQ (f.run (c), CLAP_PROCESS_CONTINUE);
         });
    row ("clap_plugin.process", "event lists that are null, have null calls, hand out null events", S::active,
         [] (ClapCase& c)
         {
             RawBlock b;
             b.p.in_events = nullptr;
             b.p.out_events = nullptr;
             EXPECT_EQ (b.run (c), CLAP_PROCESS_CONTINUE);
             // The lists exist but lack the one call needed to count the input or to push the
             // output, which a check of the list pointer alone would miss.
             RawBlock d;
             d.in.size = nullptr;
             d.out.try_push = nullptr;
             EXPECT_EQ (d.run (c), CLAP_PROCESS_CONTINUE);
             RawBlock e;
             // size reports 2 events and get answers null for both, so each event has to be
             // checked before its header is read.
             e.events = {nullptr, nullptr};
             EXPECT_EQ (e.run (c), CLAP_PROCESS_CONTINUE);
         });
    row ("clap_plugin.process", "a transport whose header is short, or whose tempo and positions are extreme",
         S::active,
         [] (ClapCase& c)
         {
             const uint32_t all = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE
                                  | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE
                                  | CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_IS_LOOP_ACTIVE;
             auto shortOne = transport (120.0, all);
             // The flags still claim tempo, positions and signature, but the size covers only the
             // header. Fields beyond the stated size must not be read, whatever the flags say.
             shortOne.header.size = sizeof (clap_event_header_t);
             RawBlock b;
             b.p.transport = &shortOne;
             EXPECT_EQ (b.run (c), CLAP_PROCESS_CONTINUE);
             for (const double tempo : {nan, inf, -inf, 0.0, -120.0, 1e-300, 1e300})
             {
                 auto t = transport (tempo, all);
                 t.song_pos_beats = std::numeric_limits<int64_t>::max ();
                 t.song_pos_seconds = std::numeric_limits<int64_t>::min ();
                 // The loop ends before it starts, and end minus start overflows a signed 64-bit
                 // integer. A bar start at the minimum does the same when subtracted from a
                 // positive song position.
                 t.loop_start_beats = std::numeric_limits<int64_t>::max ();
                 t.loop_end_beats = std::numeric_limits<int64_t>::min ();
                 t.bar_start = std::numeric_limits<int64_t>::min ();
                 t.bar_number = std::numeric_limits<int32_t>::min ();
                 t.tsig_num = 65535;
                 // A denominator of 0 would make a division by the beat unit fail, and the flags
                 // claim that the signature is valid.
                 t.tsig_denom = 0;
                 // Three blocks in a row with the same transport, so that anything the plug-in
                 // carries from one block to the next also meets the extreme values.
                 for (int block = 0; block < 3; ++block)
                 {
                     RawBlock d;
                     d.p.transport = &t;
                     // The transport goes in twice, as the block's own and as an event at frame 0,
                     // since a plug-in may read either. The block points into asEvent, so the
                     // event is a named local that lives past the run.
                     const auto asEvent = bytesOf (t);
                     d.add (asEvent);
                     EXPECT_EQ (d.run (c), CLAP_PROCESS_CONTINUE) << tempo;
                     EXPECT_TRUE (d.finite ()) << tempo;
                 }
             }
         });
    row ("clap_plugin.process", "notes of keys, channels and velocities out of range or not numbers", S::active,
         [] (ClapCase& c)
         {
             // Valid keys are 0 to 127 and valid channels 0 to 15, so 128 and 16 are the first
             // values past them. In CLAP -1 is a wildcard, which means nothing for starting a
             // note, and 32767 is the most the field holds.
             for (const int key : {-1, 128, 32767})
                 processWith (c, note (CLAP_EVENT_NOTE_ON, key, 0, 1.0));
             for (const int channel : {-1, 16, 32767})
                 processWith (c, note (CLAP_EVENT_NOTE_ON, 60, channel, 1.0));
             // Converting NaN, an infinity or 1e300 to an integer MIDI velocity is undefined in
             // C++, so such values have to be dealt with before the conversion. Each note-on is
             // followed by a note-off with the same velocity.
             for (const double velocity : {nan, inf, -inf, 1e300, -1.0})
             {
                 processWith (c, note (CLAP_EVENT_NOTE_ON, 60, 0, velocity));
                 processWith (c, note (CLAP_EVENT_NOTE_OFF, 60, 0, velocity));
             }
             clap_event_note_expression_t x{};
             x.header = {sizeof (x), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_EXPRESSION, 0};
             // No expression defined by CLAP has this id, and the value is NaN as well, so neither
             // can be used as an index or as an amount.
             x.expression_id = 12345;
             x.key = 60;
             x.value = nan;
             processWith (c, bytesOf (x));
         });
    row ("clap_plugin.process", "MIDI that is not MIDI, a sysex with no buffer, events of another space", S::active,
         [] (ClapCase& c)
         {
             // 0x45 lacks the high bit that a status byte must have, while 0x90 and 0xFF have it
             // where data bytes may not.
             processWith (c, midi (0, 0x45, 0x90, 0xFF));
             clap_event_midi_sysex_t x{};
             x.header = {sizeof (x), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0};
             // The size claims 5 bytes behind a null pointer, so a check of the size alone is not
             // enough.
             x.buffer = nullptr;
             x.size = 5;
             processWith (c, bytesOf (x));
             auto other = midi (0, 0x90, 60, 100);
             // The bytes are a perfectly good note-on, but event types have meaning only within
             // their space. The type number alone does not make it a MIDI event.
             reinterpret_cast<clap_event_header_t*> (other.bytes.data ())->space_id = 7;
             processWith (c, other);
         });
    row ("clap_plugin.process", "events out of time order, past the block, with headers shorter than their type",
         S::active,
         [] (ClapCase& c)
         {
             RawBlock b;
             // The block has 256 frames. The event at 200 is listed before the one at 10, and the
             // one at 100000 lies far past the end, so neither order nor time can be relied on.
             const auto late = midi (200, 0x90, 60, 100), early = midi (10, 0x80, 60, 0),
                        past = midi (100000, 0x90, 61, 1);
             auto shortNote = note (CLAP_EVENT_NOTE_ON, 62, 0, 1.0);
             // Smaller than the 16-byte header itself, so the event cannot even claim a complete
             // header.
             reinterpret_cast<clap_event_header_t*> (shortNote.bytes.data ())->size = 8;
             // The list holds pointers because the block keeps addresses. A list of events by
             // value would copy them, and the copies would be gone before the run below.
             for (const ClapTestHost::Event* e :
                  std::initializer_list<const ClapTestHost::Event*>{&late, &early, &past, &shortNote})
                 b.add (*e);
             EXPECT_EQ (b.run (c), CLAP_PROCESS_CONTINUE);
             // The three complete events must come out again in spite of their times. The short
             // one may be dropped or not, hence "at least".
             EXPECT_GE (b.pushed, 3);
         });
    row ("clap_plugin.process", "parameter values that are not numbers, extreme, or of no parameter", S::active,
         [] (ClapCase& c)
         {
             const auto id = freeParameter (c);
             ASSERT_NE (id, CLAP_INVALID_ID);
             const double before = valueOf (c, id);
             // Values that are not finite come first, while the parameter still has its starting
             // value. They must be ignored and not clamped, so an infinity does not become 1.0.
             for (const double v : {nan, inf, -inf})
             {
                 processWith (c, ClapTestHost::paramValue (id, v));
                 EXPECT_EQ (valueOf (c, id), before) << v;
             }
             // Finite values beyond the range are clamped to its ends: 1e300 gives exactly 1.0 and
             // -1e300 exactly 0.0.
             processWith (c, ClapTestHost::paramValue (id, 1e300));
             EXPECT_EQ (valueOf (c, id), 1.0);
             processWith (c, ClapTestHost::paramValue (id, -1e300));
             EXPECT_EQ (valueOf (c, id), 0.0);
             // An id that belongs to no parameter must not disturb the block; there is no value to
             // read back.
             processWith (c, ClapTestHost::paramValue (0xDEADBEEF, 0.5));
         });
    row ("clap_plugin.process", "two blocks at once on two threads", S::active,
         [] (ClapCase& c)
         {
             std::atomic<bool> stop{false};
             std::atomic<int> errors{0}, blocks{0};
             const auto audio = [&]
             {
                 // Each thread has its own block, so the instance is the only thing shared between
                 // the two calls.
                 RawBlock b;
                 while (! stop.load ())
                 {
                     // A call that overlaps the other may be refused with an error, so errors are
                     // counted and not forbidden. The counters are atomic because both threads add
                     // to them.
                     errors += b.run (c) == CLAP_PROCESS_ERROR;
                     ++blocks;
                 }
             };
             std::thread first (audio), second (audio);
             std::this_thread::sleep_for (std::chrono::milliseconds (200));
             stop = true;
             first.join ();
             second.join ();
             // With 1000 blocks and 400 errors the difference is 600 and the row passes. If every
             // call were refused, it would be 0 and fail. The counts are read after both joins, so
             // they are final.
             EXPECT_GT (blocks.load () - errors.load (), 0) << "one of them runs";
         });
    row ("clap_plugin.get_extension", "a null or unknown id", S::initialised,
         [] (ClapCase& c)
         {
             EXPECT_EQ (c.p ()->get_extension (c.p (), nullptr), nullptr);
             EXPECT_EQ (c.p ()->get_extension (c.p (), "clap.no-such-extension"), nullptr);
             EXPECT_EQ (c.p ()->get_extension (nullptr, CLAP_EXT_PARAMS), nullptr);
         });
    row ("clap_plugin.get_extension", "before init: every extension's calls answer no", S::created,
         [] (ClapCase& c)
         {
             // The extension tables must be handed out before init and are dereferenced unchecked.
             // Their calls then have to answer 0 or false without the state that init builds.
             auto* p = c.p ();
             EXPECT_EQ (params (c).count (p), 0u);
             clap_param_info_t info{};
             EXPECT_FALSE (params (c).get_info (p, 0, &info));
             params (c).flush (p, nullptr, nullptr);
             EXPECT_EQ (c.ext<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS)->count (p, false), 0u);
             EXPECT_EQ (c.ext<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS)->count (p, true), 0u);
             EXPECT_EQ (c.ext<clap_plugin_latency_t> (CLAP_EXT_LATENCY)->get (p), 0u);
             EXPECT_EQ (c.ext<clap_plugin_tail_t> (CLAP_EXT_TAIL)->get (p), 0u);
             Streams s;
             const auto w = s.writer ();
             const auto r = s.reader ();
             EXPECT_FALSE (c.ext<clap_plugin_state_t> (CLAP_EXT_STATE)->save (p, &w));
             EXPECT_FALSE (c.ext<clap_plugin_state_t> (CLAP_EXT_STATE)->load (p, &r));
             // The refusal comes before any window is made, so the row needs no display.
             EXPECT_FALSE (gui (c).create (p, CLAP_WINDOW_API_X11, false));
             c.ext<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT)->on_timer (p, 1);
             c.ext<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT)->on_fd (p, 0, CLAP_POSIX_FD_READ);
             // Timer, descriptor and main-thread callbacks return nothing. Before init they only
             // have to come back without touching anything missing.
             p->on_main_thread (p);
         });
    row ("clap_plugin.on_main_thread", "on a thread that is not the main thread, then on the main thread", S::active,
         [] (ClapCase& c)
         {
             onAnotherThread ([&] { c.p ()->on_main_thread (c.p ()); });
             c.p ()->on_main_thread (c.p ());
             // In CLAP the host's state calls belong to the main thread, so a callback that
             // arrives on another thread must not mark the state dirty from there.
             EXPECT_EQ (c.host.dirtyMarksOffMainThread (), 0);
         });

    // Ports.
    row ("clap_plugin_audio_ports.get / note_ports.get", "indices past the count, a null info, another thread",
         S::initialised,
         [] (ClapCase& c)
         {
             auto* audio = c.ext<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
             auto* notes = c.ext<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
             clap_audio_port_info_t a{};
             clap_note_port_info_t n{};
             for (const bool input : {true, false})
             {
                 // The count itself is the first index past the end. Where a direction has no
                 // ports, that is index 0. A null info is refused too, whether or not port 0
                 // exists.
                 for (const uint32_t i : {audio->count (c.p (), input), UINT32_MAX})
                     EXPECT_FALSE (audio->get (c.p (), i, input, &a));
                 for (const uint32_t i : {notes->count (c.p (), input), UINT32_MAX})
                     EXPECT_FALSE (notes->get (c.p (), i, input, &n));
                 EXPECT_FALSE (audio->get (c.p (), 0, input, nullptr));
                 EXPECT_FALSE (notes->get (c.p (), 0, input, nullptr));
             }
             // Starts at 0, so the 1 expected below shows that the other thread received a real
             // answer. It is the same for both editions.
             uint32_t count = 0;
             onAnotherThread ([&] { count = audio->count (c.p (), false); });
             EXPECT_EQ (count, 1u) << "a question answered on any thread";
         });

    // Parameters.
    row ("clap_plugin_params.get_info / get_value", "indices past the count, unknown ids, null outputs", S::initialised,
         [] (ClapCase& c)
         {
             clap_param_info_t info{};
             double v = 0.0;
             EXPECT_FALSE (params (c).get_info (c.p (), params (c).count (c.p ()), &info));
             EXPECT_FALSE (params (c).get_info (c.p (), UINT32_MAX, &info));
             EXPECT_FALSE (params (c).get_info (c.p (), 0, nullptr));
             EXPECT_FALSE (params (c).get_value (c.p (), 0xDEADBEEF, &v));
             // The id is valid here, so the null output is the only reason to refuse.
             EXPECT_FALSE (params (c).get_value (c.p (), freeParameter (c), nullptr));
         });
    row ("clap_plugin_params.value_to_text",
         "values that are not numbers or extreme, null or tiny buffers, unknown "
         "ids",
         S::initialised,
         [] (ClapCase& c)
         {
             const auto id = freeParameter (c);
             char text[64];
             // A value that is not finite has no text, while finite ones out of range still do.
             // For those the text must end within the 64 bytes, which strlen checks.
             for (const double v : {nan, inf, -inf})
                 EXPECT_FALSE (params (c).value_to_text (c.p (), id, v, text, sizeof (text))) << v;
             for (const double v : {1e300, -1e300})
             {
                 EXPECT_TRUE (params (c).value_to_text (c.p (), id, v, text, sizeof (text)));
                 EXPECT_LT (std::strlen (text), sizeof (text));
             }
             EXPECT_FALSE (params (c).value_to_text (c.p (), id, 0.5, nullptr, 64));
             char one[1] = {'x'};
             // With room for one byte only the terminator fits, so 'x' must become 0. With a
             // capacity of 0 the call still succeeds, though nothing may be written.
             EXPECT_TRUE (params (c).value_to_text (c.p (), id, 0.5, one, 1));
             EXPECT_EQ (one[0], 0);
             EXPECT_TRUE (params (c).value_to_text (c.p (), id, 0.5, one, 0));
             EXPECT_FALSE (params (c).value_to_text (c.p (), 0xDEADBEEF, 0.5, text, sizeof (text)));
         });
    row ("clap_plugin_params.text_to_value", "text that is no number, not a number, null, a megabyte long",
         S::initialised,
         [] (ClapCase& c)
         {
             const auto id = freeParameter (c);
             double v = 0.0;
             // 1048576 digits, a number far too large for a double. It tests the length of the
             // text and the overflow together.
             const std::string huge (1 << 20, '9');
             for (const char* text : {"", "garbage", "nan", "inf", "-1e400", "1e400", huge.c_str ()})
             {
                 // Either answer is allowed, but a text that is accepted must give a value from 0
                 // to 1. NaN fails both comparisons, so it is caught as well.
                 if (params (c).text_to_value (c.p (), id, text, &v))
                 {
                     EXPECT_TRUE (v >= 0.0 && v <= 1.0) << text << " gave " << v;
                 }
             }
             EXPECT_FALSE (params (c).text_to_value (c.p (), id, nullptr, &v));
             EXPECT_FALSE (params (c).text_to_value (c.p (), id, "0.5", nullptr));
             EXPECT_FALSE (params (c).text_to_value (c.p (), 0xDEADBEEF, "0.5", &v));
         });
    row ("clap_plugin_params.flush", "null lists, lists with null calls, short headers, NaN values", S::initialised,
         [] (ClapCase& c)
         {
             const auto id = freeParameter (c);
             const double before = valueOf (c, id);
             params (c).flush (c.p (), nullptr, nullptr);
             RawBlock b;
             // The list still has its size call, so the plug-in must check each call and not just
             // the first.
             b.in.get = nullptr;
             b.out.try_push = nullptr;
             params (c).flush (c.p (), &b.in, &b.out);
             RawBlock d;
             auto shortValue = ClapTestHost::paramValue (id, 0.9);
             // The value 0.9 is present in the bytes but lies outside the stated size, so it must
             // not be applied. Together with the NaN event the flush has to leave the parameter
             // exactly as it was.
             reinterpret_cast<clap_event_header_t*> (shortValue.bytes.data ())->size = sizeof (clap_event_header_t);
             const auto notANumber = ClapTestHost::paramValue (id, nan);
             d.add (shortValue);
             d.add (notANumber);
             params (c).flush (c.p (), &d.in, &d.out);
             EXPECT_EQ (valueOf (c, id), before);
         });
    row ("clap_plugin_params.flush",
         "while inactive on a thread that is not the main thread, and while active "
         "beside the audio thread's blocks",
         S::initialised,
         [] (ClapCase& c)
         {
             const auto id = freeParameter (c);
             const auto value = ClapTestHost::paramValue (id, 0.25);
             onAnotherThread (
                 [&]
                 {
                     RawBlock b;
                     b.add (value);
                     params (c).flush (c.p (), &b.in, &b.out);
                 });
             // Allows a small difference, since the value may lose precision on its way through
             // the plug-in. 0.25 itself is exact in binary.
             EXPECT_NEAR (valueOf (c, id), 0.25, 1e-6) << "a parameter may be set from any thread";
             // Asserted before the thread starts. An ASSERT that returned while the thread was
             // still joinable would end the process in the std::thread destructor, so there is
             // none between here and the join.
             ASSERT_TRUE (c.host.activate (48000.0, 256));
             std::atomic<bool> stop{false};
             std::thread audio (
                 [&]
                 {
                     RawBlock b;
                     while (! stop.load ())
                         b.run (c);
                 });
             // The values run from 0.0 to 0.9 and repeat every ten rounds, so they keep changing
             // while the audio thread processes. The row checks no value; it requires that both
             // sides get through and that the instance works afterwards.
             for (int i = 0; i < 200; ++i)
             {
                 RawBlock b;
                 const auto v = ClapTestHost::paramValue (id, (i % 10) / 10.0);
                 b.add (v);
                 params (c).flush (c.p (), &b.in, &b.out);
             }
             stop = true;
             audio.join ();
         });

    // State.
    row ("clap_plugin_state.save", "a null stream, a null write, writes that fail or take nothing", S::initialised,
         [] (ClapCase& c)
         {
             auto* state = c.ext<clap_plugin_state_t> (CLAP_EXT_STATE);
             EXPECT_FALSE (state->save (c.p (), nullptr));
             Streams s;
             auto w = s.writer ();
             w.write = nullptr;
             EXPECT_FALSE (state->save (c.p (), &w));
             // A write that takes 0 bytes without an error would keep a simple retry loop going
             // for ever, so it has to count as a failure, just like -1.
             for (const int64_t answer : {(int64_t) 0, (int64_t) -1})
             {
                 Streams broken;
                 broken.fixed = true;
                 broken.answer = answer;
                 const auto bw = broken.writer ();
                 EXPECT_FALSE (state->save (c.p (), &bw)) << answer;
             }
         });
    row ("clap_plugin_state.load",
         "a null stream, a null read, reads that fail, claim more than asked, never end, or "
         "give nothing",
         S::initialised,
         [] (ClapCase& c)
         {
             // Taken first and compared at the end: after all the failed loads the instance must
             // save the same bytes, so a load may not change anything until it has succeeded.
             const auto before = savedState (c);
             auto* state = c.ext<clap_plugin_state_t> (CLAP_EXT_STATE);
             EXPECT_FALSE (state->load (c.p (), nullptr));
             Streams s;
             auto r = s.reader ();
             r.read = nullptr;
             EXPECT_FALSE (state->load (c.p (), &r));
             // -1 is a read error. The other answer claims 2^40 bytes, far more than any buffer
             // offered, and would carry a reader that believed it past the end of its memory.
             for (const int64_t answer : {(int64_t) -1, (int64_t) 1 << 40})
             {
                 Streams broken;
                 broken.fixed = true;
                 broken.answer = answer;
                 const auto br = broken.reader ();
                 EXPECT_FALSE (state->load (c.p (), &br)) << answer;
             }
             Streams endless;
             // There is no end and no error, so only a limit of the loader's own can finish this
             // load.
             endless.endless = true;
             const auto er = endless.reader ();
             EXPECT_FALSE (state->load (c.p (), &er));
             // The first read already reports the end. No data is an error, not a request for the
             // defaults.
             Streams empty;
             const auto nr = empty.reader ();
             EXPECT_FALSE (state->load (c.p (), &nr));
             EXPECT_EQ (savedState (c), before);
         });
    row ("clap_plugin_state.save / load", "on a thread that is not the main thread", S::active,
         [] (ClapCase& c)
         {
             // The bytes loaded below are a state that the instance itself has just saved, so only
             // the thread can be the reason for the refusal.
             const auto before = savedState (c);
             bool saved = true, loaded = true;
             onAnotherThread (
                 [&]
                 {
                     std::vector<char> s;
                     saved = c.host.save (s);
                     loaded = c.host.load (before);
                 });
             EXPECT_FALSE (saved);
             EXPECT_FALSE (loaded);
         });

    // Latency, tail, timers, descriptors.
    row ("clap_plugin_latency.get / tail.get", "before activate and on the audio thread", S::initialised,
         [] (ClapCase& c)
         {
             // Asked before any activation, so the answer must already be defined and plausible:
             // under one second at 48 kHz.
             EXPECT_LT (c.ext<clap_plugin_latency_t> (CLAP_EXT_LATENCY)->get (c.p ()), 48000u);
             uint32_t tail = 0;
             onAnotherThread ([&] { tail = c.ext<clap_plugin_tail_t> (CLAP_EXT_TAIL)->get (c.p ()); });
             (void) tail; // any answer, as long as it is one
         });
    row ("clap_plugin_timer_support.on_timer / posix_fd_support.on_fd",
         "unknown timers and descriptors, another "
         "thread",
         S::active,
         [] (ClapCase& c)
         {
             auto* timer = c.ext<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
             auto* fd = c.ext<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
             timer->on_timer (c.p (), 0xDEADBEEF);
             timer->on_timer (c.p (), CLAP_INVALID_ID);
             // -1 is no descriptor, 0 is normally open but is not the plug-in's, and 99999 is
             // unlikely to exist. None of them may be read as if it were the plug-in's own.
             for (const int d : {-1, 0, 99999})
                 fd->on_fd (c.p (), d, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR);
             onAnotherThread (
                 [&]
                 {
                     timer->on_timer (c.p (), 1);
                     fd->on_fd (c.p (), 0, CLAP_POSIX_FD_READ);
                 });
             c.host.pump ();
         });

    // The editor.
    row ("clap_plugin_gui.is_api_supported / get_preferred_api", "null and foreign APIs, null outputs", S::initialised,
         [] (ClapCase& c)
         {
             EXPECT_FALSE (gui (c).is_api_supported (c.p (), nullptr, false));
             EXPECT_FALSE (gui (c).is_api_supported (c.p (), CLAP_WINDOW_API_COCOA, false));
             EXPECT_FALSE (gui (c).is_api_supported (c.p (), CLAP_WINDOW_API_X11, true));
             const char* api = nullptr;
             bool floating = true;
             // One output is null at a time, so each pointer needs its own check.
             EXPECT_FALSE (gui (c).get_preferred_api (c.p (), nullptr, &floating));
             EXPECT_FALSE (gui (c).get_preferred_api (c.p (), &api, nullptr));
         });
    row (
        "clap_plugin_gui.create", "a null or foreign API, floating, twice, another thread", S::initialised,
        [] (ClapCase& c)
        {
            EXPECT_FALSE (gui (c).create (c.p (), nullptr, false));
            EXPECT_FALSE (gui (c).create (c.p (), CLAP_WINDOW_API_WIN32, false));
            EXPECT_FALSE (gui (c).create (c.p (), CLAP_WINDOW_API_X11, true));
            bool made = true;
            // The editor belongs to the main thread. The refusal must leave no half-made editor,
            // as the creation on the main thread follows at once.
            onAnotherThread ([&] { made = gui (c).create (c.p (), CLAP_WINDOW_API_X11, false); });
            EXPECT_FALSE (made);
            EXPECT_TRUE (createEditor (c));
            // A second create answers true and keeps the editor, so a single destroy afterwards
            // has to be enough.
            EXPECT_TRUE (createEditor (c)) << "the editor there is kept";
            gui (c).destroy (c.p ());
        },
        true);
    row (
        "clap_plugin_gui.destroy", "without an editor, twice, another thread", S::initialised,
        [] (ClapCase& c)
        {
            gui (c).destroy (c.p ());
            ASSERT_TRUE (createEditor (c));
            onAnotherThread ([&] { gui (c).destroy (c.p ()); });
            uint32_t w = 0, h = 0;
            // get_size is refused without an editor, so a success here shows that the destroy from
            // the other thread had no effect.
            EXPECT_TRUE (gui (c).get_size (c.p (), &w, &h)) << "still there";
            gui (c).destroy (c.p ());
            gui (c).destroy (c.p ());
        },
        true);
    row (
        "clap_plugin_gui.set_scale", "scales that are not numbers, none, negative or extreme", S::initialised,
        [] (ClapCase& c)
        {
            ASSERT_TRUE (createEditor (c));
            // 1000.0 is finite and positive and still refused, so there is an upper limit as well
            // as a test for sense. 2.0 is taken afterwards, so the refusals leave scaling usable.
            for (const double scale : {nan, inf, 0.0, -1.0, 1e-300, 1e300, 1000.0})
                EXPECT_FALSE (gui (c).set_scale (c.p (), scale)) << scale;
            EXPECT_TRUE (gui (c).set_scale (c.p (), 2.0));
            uint32_t w = 0, h = 0;
            EXPECT_TRUE (gui (c).get_size (c.p (), &w, &h));
            // A loose bound. It does not fix the editor's size but catches zero and values that
            // have overflowed.
            EXPECT_TRUE (w > 0 && w < 100000 && h > 0 && h < 100000) << w << " x " << h;
            gui (c).destroy (c.p ());
        },
        true);
    row (
        "clap_plugin_gui.get_size / can_resize / get_resize_hints", "without an editor, null outputs", S::initialised,
        [] (ClapCase& c)
        {
            uint32_t w = 0, h = 0;
            EXPECT_FALSE (gui (c).get_size (c.p (), &w, &h));
            EXPECT_FALSE (gui (c).can_resize (c.p ()));
            clap_gui_resize_hints_t hints{};
            EXPECT_FALSE (gui (c).get_resize_hints (c.p (), &hints));
            ASSERT_TRUE (createEditor (c));
            // Asked with an editor present, because without one the call is refused anyway and the
            // null output would not be tested.
            EXPECT_FALSE (gui (c).get_size (c.p (), nullptr, &h));
            EXPECT_FALSE (gui (c).get_size (c.p (), &w, nullptr));
            EXPECT_FALSE (gui (c).get_resize_hints (c.p (), nullptr));
            gui (c).destroy (c.p ());
        },
        true);
    row (
        "clap_plugin_gui.adjust_size / set_size", "sizes of nothing and of UINT32_MAX, null outputs, no editor",
        S::initialised,
        [] (ClapCase& c)
        {
            uint32_t w = 800, h = 600;
            EXPECT_FALSE (gui (c).adjust_size (c.p (), &w, &h));
            EXPECT_FALSE (gui (c).set_size (c.p (), 800, 600));
            ASSERT_TRUE (createEditor (c));
            EXPECT_FALSE (gui (c).adjust_size (c.p (), nullptr, &h));
            // The plug-in may refuse these sizes or correct them. If it says yes, the size must be
            // usable, and w and h carry both the question and the answer.
            for (const uint32_t side : {0u, 1u, UINT32_MAX})
            {
                w = h = side;
                if (gui (c).adjust_size (c.p (), &w, &h))
                {
                    EXPECT_TRUE (w > 0 && w < 100000 && h > 0 && h < 100000) << side << ": " << w << " x " << h;
                }
                // The answer is not checked. What counts is the size reported next, which must
                // stay sensible whether the request was refused or limited.
                gui (c).set_size (c.p (), side, side);
                uint32_t now = 0, nowH = 0;
                EXPECT_TRUE (gui (c).get_size (c.p (), &now, &nowH));
                EXPECT_TRUE (now > 0 && now < 100000 && nowH > 0 && nowH < 100000) << side;
            }
            gui (c).destroy (c.p ());
        },
        true);
    row (
        "clap_plugin_gui.set_parent / set_transient / suggest_title",
        "null and foreign windows, no window, a window "
        "that does not exist, a null title",
        S::initialised,
        [] (ClapCase& c)
        {
            clap_window_t window{CLAP_WINDOW_API_X11, {}};
            window.x11 = hostWindow ().window;
            // The same window is accepted near the end of the row, so the refusal here is due to
            // the missing editor alone.
            EXPECT_FALSE (gui (c).set_parent (c.p (), &window)) << "no editor yet";
            ASSERT_TRUE (createEditor (c));
            EXPECT_FALSE (gui (c).set_parent (c.p (), nullptr));
            clap_window_t foreign{CLAP_WINDOW_API_COCOA, {}};
            EXPECT_FALSE (gui (c).set_parent (c.p (), &foreign));
            clap_window_t noApi{nullptr, {}};
            EXPECT_FALSE (gui (c).set_parent (c.p (), &noApi));
            // The API is right but the window id is 0, which X reserves for "no window".
            clap_window_t none{CLAP_WINDOW_API_X11, {}};
            EXPECT_FALSE (gui (c).set_parent (c.p (), &none));
            clap_window_t missing{CLAP_WINDOW_API_X11, {}};
            missing.x11 = 0x3FFFFFFF;
            // No answer is expected. X reports a bad window asynchronously, so the call may
            // succeed and the error arrive later, where the handler set by HostWindow absorbs it.
            gui (c).set_parent (c.p (), &missing);
            // Transient windows are for floating editors in CLAP, and this one was created
            // embedded, so even a good window is refused.
            EXPECT_FALSE (gui (c).set_transient (c.p (), &window));
            EXPECT_FALSE (gui (c).set_transient (c.p (), nullptr));
            gui (c).suggest_title (c.p (), nullptr);
            // After all the bad parents a good one must still be accepted, and the editor must
            // then show, run and hide.
            EXPECT_TRUE (gui (c).set_parent (c.p (), &window));
            bool shown = true;
            onAnotherThread ([&] { shown = gui (c).show (c.p ()); });
            EXPECT_FALSE (shown);
            EXPECT_TRUE (gui (c).show (c.p ()));
            // About 50 ms of the host's loop, so the shown editor gets to handle its events and
            // timers before it is hidden.
            for (int i = 0; i < 10; ++i)
            {
                c.host.pump ();
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
            EXPECT_TRUE (gui (c).hide (c.p ()));
            gui (c).destroy (c.p ());
        },
        true);
    row ("clap_plugin_gui.show / hide", "without an editor", S::initialised,
         [] (ClapCase& c)
         {
             // Refused for want of an editor before any window is involved, so the row also runs
             // without a display.
             EXPECT_FALSE (gui (c).show (c.p ()));
             EXPECT_FALSE (gui (c).hide (c.p ()));
         });
    return rows;
}
} // namespace quirkstave::test::misuse
