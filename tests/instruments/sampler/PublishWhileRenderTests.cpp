/*
 * Stress-tests replacing sounds and settings on the test thread while a second thread renders with
 * them without pause. The render thread counts finished blocks and remembers whether a sample was
 * ever out of range; the test thread makes 400 varied edits, waits for more blocks, then stops the
 * renderer. Only after that join does it check the output flag and make one last replacement, to
 * see that older records were freed.
 */
#include "instruments/BuiltInKit.h"
#include "instruments/BuiltInSampler.h"
#include "instruments/KitFiles.h"
#include "tests/instruments/sampler/SamplerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace quirkstave;

// Sounds and snapshots are replaced on one thread while another renders with them. Run under
// ASan and TSan: a record freed while a voice reads it, or read before it is complete, is a fault
// these tools report even when the output happens to look right.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 128;

/** Renders on its own thread until stopped, restarting notes on every channel now and then. */
template <typename Instrument>
class RenderThread
{
public:
    // Rendering starts before the constructor returns, so the instrument must already be prepared.
    // It is held by reference and has to outlive this object.
    explicit RenderThread (Instrument& i) : instrument (i), thread ([this] { run (); }) {}
    // Joins even when a failed assertion leaves the test early; destroying a std::thread that is
    // still joinable would end the program.
    ~RenderThread () { stop (); }

    // May be called more than once: after the first join the thread is no longer joinable, so the
    // destructor's later call does nothing.
    void stop ()
    {
        running = false;
        if (thread.joinable ())
            thread.join ();
    }
    int blocks () const { return rendered.load (); }
    bool outputStayedSane () const { return sane.load (); }

private:
    void run ()
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer events;
        for (int b = 0; running; ++b)
        {
            events.clear ();
            // Every eighth block starts 16 notes, one per channel at frames 1 to 16, on keys
            // between 36 and 75. New voices thus keep picking up whichever sound is current.
            if (b % 8 == 0)
                for (int ch = 1; ch <= 16; ++ch)
                    events.addEvent (juce::MidiMessage::noteOn (ch, 36 + (b + ch) % 40, (juce::uint8) 100), ch);
            else if (b % 8 == 5)
                for (int ch = 1; ch <= 16; ++ch)
                    events.addEvent (juce::MidiMessage::allControllersOff (ch), 3);
            instrument.renderBlock (buffer, events);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                {
                    const float v = buffer.getSample (c, i);
                    // The finite check is needed separately because NaN > 1 is false. Once
                    // cleared, the flag is never set again, so a single bad sample in any block
                    // fails the test.
                    if (! std::isfinite (v) || std::abs (v) > 1.0f)
                        sane = false;
                }
            ++rendered;
        }
    }

    Instrument& instrument;
    std::atomic<bool> running{true}, sane{true};
    std::atomic<int> rendered{0};
    // Must stay the last member: members are initialised in declaration order, and run() reads the
    // flags and the counter as soon as the thread starts.
    std::thread thread;
};

} // namespace

TEST (PublishWhileRender, SamplerSoundsAreReplacedUnderAPlayingBlock)
{
    test::ScratchFolder scratch;
    const auto a = test::soxSound (scratch.path (), "a.wav", rate, 2, {"0.3", "sine", "220"});
    const auto b = test::soxSound (scratch.path (), "b.wav", 44100.0, 1, {"0.2", "square", "330"});
    BuiltInSampler s;
    s.prepareToPlay (rate);
    s.setAttack (0.0);
    ASSERT_TRUE (s.loadSample (a.getFullPathName ()));
    s.setLoopMode (1);

    RenderThread<BuiltInSampler> audio (s);
    for (int i = 0; i < 400; ++i)
    {
        switch (i % 8)
        {
            case 0:
                s.loadSample ((i % 16 == 0 ? b : a).getFullPathName ());
                break;
            case 1:
                s.setLoopMode (1 + i % 2);
                break;
            case 2:
                s.setLoopPoints (i % 200, 2000 + i * 7);
                break;
            case 3:
                s.setCrossfade (i % 600);
                break;
            case 4:
                s.setPlayRange (i % 100, 5000);
                break;
            case 5:
                s.setRootNote (40 + i % 40);
                break;
            case 6:
                // Unloads on every fourth round of eight steps (6, 38, 70 and so on). The next
                // step loads a sound again, so the renderer meets the change from sound to none
                // and back.
                if (i % 32 == 6)
                    s.unloadSample ();
                break;
            default:
                s.loadSample (a.getFullPathName ());
                break;
        }
        if (i % 4 == 0)
            std::this_thread::yield ();
    }
    // One block may already be under way when the count is read. Waiting for three more to finish
    // guarantees that at least two began after the last edit, which is what freeing old records
    // depends on.
    const int before = audio.blocks ();
    while (audio.blocks () < before + 3)
        std::this_thread::yield ();
    audio.stop ();
    EXPECT_TRUE (audio.outputStayedSane ());
    EXPECT_GT (audio.blocks (), 0);
    s.setRootNote (60); // a replacement after two block starts frees everything older
    // The one record allowed is what the setRootNote call itself has just replaced.
    EXPECT_LE (s.getRetiredCount (), 1u);
}

TEST (PublishWhileRender, KitSoundsAndSnapshotsAreReplacedUnderAPlayingBlock)
{
    test::ScratchFolder scratch;
    const auto a = test::soxSound (scratch.path (), "a.wav", rate, 2, {"0.3", "sine", "220"});
    const auto b = test::soxSound (scratch.path (), "b.wav", 44100.0, 1, {"0.2", "noise"});
    BuiltInKit kit;
    kit.prepareToPlay (rate, block);
    for (int p = 0; p < BuiltInKit::numPads; ++p)
        ASSERT_TRUE (kit.loadPadSound (p, (p % 2 ? a : b).getFullPathName ()));

    RenderThread<BuiltInKit> audio (kit);
    for (int i = 0; i < 400; ++i)
    {
        const int pad = i % BuiltInKit::numPads;
        switch (i % 4)
        {
            case 0:
                kit.loadPadSound (pad, (i % 8 ? a : b).getFullPathName ());
                break;
            case 1:
                setPadParameter (kit, pad, i % 12, (float) (i % 10) / 10.0f);
                break;
            case 2:
                // True once in 16 steps, and always for pad 2, which no later step reloads; the
                // loads in this loop fall on pads 0, 4, 8 and 12.
                if (i % 16 == 2)
                    kit.clearPadSound (pad);
                break;
            default:
                kit.queuePadTrigger (pad, i % 8 < 4);
                kit.publishPads ();
                break;
        }
        if (i % 4 == 0)
            std::this_thread::yield ();
    }
    // The same wait as in the sampler test: three more finished blocks include at least two that
    // started after the last publish.
    const int before = audio.blocks ();
    while (audio.blocks () < before + 3)
        std::this_thread::yield ();
    audio.stop ();
    EXPECT_TRUE (audio.outputStayedSane ());
    kit.publishPads (); // frees all but what this publish replaced: one snapshot and its sounds
    EXPECT_LE (kit.getRetiredCount (), (size_t) BuiltInKit::numPads + 1);
}
