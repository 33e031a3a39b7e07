/*
 * Tests a set of audio layers, one of them active, whose analyzer a playback thread reads while
 * the set is edited. A reader brackets each block with acquire and release. An analyzer that is
 * replaced or removed goes to a retired list, and compactRetired frees it once no block announces
 * it. The remaining tests cover which files the set deletes, the A/B toggle, the order of layers
 * and the sample positions that playback reads.
 */
#include "scan/AudioLayerSet.h"
#include "tests/scan/ScanTestFiles.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using namespace quirkstave::scan;

namespace
{
struct Layers : ::testing::Test
{
    test::TempHome home;
    // Built from home, so it has to be declared after it.
    juce::File folder = home.path ().getChildFile ("layers");
    AudioLayerSet set;
    void SetUp () override { folder.createDirectory (); }

    // The file exists but holds a single letter, not audio. Tests that need sound give the layer's
    // analyzer a real WAV through startDecode. The last argument says whether the set owns the
    // file and may delete it.
    AudioLayer& add (const juce::String& name, bool owns = false)
    {
        const auto f = folder.getChildFile (name);
        f.replaceWithText ("x");
        auto* l = set.addLayer (f.getFullPathName (), {}, 0, owns);
        EXPECT_NE (l, nullptr);
        return *l;
    }
};

// A ramp whose sample n is n / 1000, so any read position shows in the value.
std::vector<float> ramp (int n)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (float) i / 1000.0f;
    return v;
}
} // namespace

TEST_F (Layers, RemovingTheActiveLayerMakesTheLastOneActive)
{
    auto& a = add ("a.wav");
    auto& b = add ("b.wav");
    // The ids are copied now because the layers behind a and b are gone once they are removed.
    const int ida = a.id, idb = b.id;
    auto* c = &add ("c.wav");
    EXPECT_EQ (c->displayName, "c.wav");
    EXPECT_TRUE (set.selectLayer (ida));
    // Each acquire here is paired with a release, even when it returned null, just as a playback
    // block does it.
    EXPECT_EQ (set.acquire (), set.findLayer (ida)->analyzer.get ());
    set.release ();
    EXPECT_TRUE (set.selectLayer (ida)) << "already active: nothing new published";
    EXPECT_EQ (set.retiredCount (), 0u);

    // Layer a is active and b and c remain, so the last in order, c, takes over and is what
    // acquire now hands out.
    EXPECT_TRUE (set.removeLayer (ida));
    EXPECT_EQ (set.activeLayerId (), c->id);
    EXPECT_EQ (set.acquire (), c->analyzer.get ());
    set.release ();
    const int idc = c->id;
    EXPECT_TRUE (set.removeLayer (idb)) << "not active: the active one stays";
    EXPECT_EQ (set.activeLayerId (), idc);
    // With no layer left the active id is -1 and acquire gives null, which a reader has to check
    // before rendering.
    EXPECT_TRUE (set.removeLayer (idc));
    EXPECT_EQ (set.activeLayerId (), -1);
    EXPECT_EQ (set.acquire (), nullptr);
    set.release ();
    EXPECT_FALSE (set.removeLayer (99));
    EXPECT_FALSE (set.selectLayer (99));
}

TEST_F (Layers, TheAnalyzerTheBlockReadsOutlivesItsRemoval)
{
    auto& a = add ("a.wav");
    set.selectLayer (a.id);
    // A weak pointer shows when the analyzer dies without keeping it alive itself.
    std::weak_ptr<SpectralAnalyzer> watch = a.analyzer;
    auto* reading = set.acquire ();
    ASSERT_NE (reading, nullptr);
    // Takes away the layer's own hold on the analyzer between acquire and release, as an edit in
    // the middle of a block would. From here the retired list keeps it alive.
    set.removeLayer (a.id);
    EXPECT_FALSE (watch.expired ()) << "the block still announces it";
    EXPECT_EQ (set.retiredCount (), 1u);
    // The order matters: release withdraws the announcement, and compacting then finds the
    // analyzer unread and frees it.
    set.release ();
    set.compactRetired ();
    EXPECT_TRUE (watch.expired ());
}

TEST_F (Layers, RemovalAndClearDeleteOnlyFilesOfTheirOwn)
{
    auto& owned = add ("render.wav", true);
    // The path is copied first, because the layer that holds it goes away with the removal.
    const juce::File ownedFile (owned.filePath);
    auto& users = add ("take.wav");
    const juce::File usersFile (users.filePath);
    set.removeLayer (owned.id);
    EXPECT_FALSE (ownedFile.exists ());
    auto& again = add ("render2.wav", true);
    const juce::File againFile (again.filePath);
    // Makes the surviving file's layer active, so clear also has to reset the active id.
    set.selectLayer (users.id);
    set.clear ();
    EXPECT_FALSE (againFile.exists ());
    EXPECT_TRUE (usersFile.exists ());
    EXPECT_EQ (set.activeLayerId (), -1);
    EXPECT_TRUE (set.getLayers ().empty ());
    // Filling the set right after clear shows that the cleared layers no longer count towards the
    // limit; each add expects a layer, and the next one gets null.
    for (int i = 0; i < AudioLayerSet::maxLayers; ++i)
        add ("l" + juce::String (i) + ".wav");
    EXPECT_EQ (set.addLayer ("/tmp/x.wav", {}, 0, false), nullptr) << "at most 8";
}

TEST_F (Layers, TheABToggleTakesTheLastTwoVisibleLayers)
{
    auto& a = add ("a.wav");
    auto& b = add ("b.wav");
    auto& c = add ("c.wav");
    a.visible = true, b.visible = true, c.visible = true;
    EXPECT_TRUE (set.canSwapPair ());
    // All three are visible, so the pair is c and b, counted from the end. The first toggle shows
    // c, hides b and makes c active.
    ASSERT_TRUE (set.swapPair ());
    EXPECT_EQ (set.pairA, c.id);
    EXPECT_EQ (set.pairB, b.id);
    EXPECT_TRUE (c.visible);
    EXPECT_FALSE (b.visible);
    EXPECT_EQ (set.activeLayerId (), c.id);
    // Now a and c are the visible ones, yet b comes back and c is hidden: the toggle keeps its
    // remembered pair and doesn't choose again.
    ASSERT_TRUE (set.swapPair ());
    EXPECT_FALSE (c.visible);
    EXPECT_TRUE (b.visible);
    EXPECT_EQ (set.activeLayerId (), b.id);

    AudioLayerSet lone;
    lone.addLayer ("/tmp/one.wav", {}, 0, false);
    EXPECT_FALSE (lone.canSwapPair ());
    EXPECT_FALSE (lone.swapPair ());
}

TEST_F (Layers, PlaybackReadsTheBufferAtTheTransportsBeatsSampleExactly)
{
    // A 1 s ramp at 1000 Hz, scanned at 60 BPM from beat 2: beat 2 + k/1000 is sample k.
    const auto f = test::writeWav (folder.getChildFile ("ramp.wav"), {ramp (1000)}, 1000.0, 32);
    auto& layer = add ("x.wav");
    auto& a = *layer.analyzer;
    a.fftDetail = 4;
    // Unity gain, so the ramp's values come out unscaled and can be compared directly.
    a.gain = 1.0f;
    a.startDecode (f.getFullPathName (), 60.0, 2.0);
    // Decoding runs in the background, and the length and the samples are read after it has
    // finished.
    ASSERT_TRUE (test::waitFor ([&] { return ! a.isLoading (); }));
    ASSERT_EQ (a.playbackLength (), 1000);

    juce::AudioBuffer<float> block (2, 64);
    struct Case
    {
        double startBeat;
        int firstSounding; // the first output sample inside the audio
        double firstValue;
    };
    // Before the audio starts: silence up to it. Inside: whole samples exactly, halves by the cubic.
    for (const auto& c : {Case{2.0, 0, 0.0}, Case{1.99, 10, 0.0}, Case{2.5, 0, 0.5}, Case{2.1005, 0, 0.1005}})
    {
        block.clear ();
        AudioLayerPlayback::render (a, block, c.startBeat, 1.0 / 1000.0);
        for (int i = 0; i < c.firstSounding; ++i)
            EXPECT_EQ (block.getSample (0, i), 0.0f) << c.startBeat;
        EXPECT_NEAR (block.getSample (0, c.firstSounding), c.firstValue, 1e-5) << c.startBeat;
        EXPECT_NEAR (block.getSample (1, 40), block.getSample (0, 40), 0.0) << "the same on every channel";
        // Checks the step through the block as well as its start: from beat 1.99, output 40 is
        // sample 30, value 0.03.
        EXPECT_NEAR (block.getSample (0, 40), c.firstValue + (40 - c.firstSounding) / 1000.0, 1e-5) << c.startBeat;
    }
    // Past the end: only the samples inside it sound.
    block.clear ();
    // Beat 2.98 is sample 980, so output 18 reads sample 998 and output 19 would read 999, the
    // last one.
    AudioLayerPlayback::render (a, block, 2.0 + 0.98, 1.0 / 1000.0);
    EXPECT_NEAR (block.getSample (0, 0), 0.98, 1e-5);
    EXPECT_EQ (block.getSample (0, 19), 0.0f) << "the last sample has no neighbour to its right";
    EXPECT_NEAR (block.getSample (0, 18), 0.998, 1e-5) << "linear next to the end";

    a.playAudio = false;
    block.clear ();
    AudioLayerPlayback::render (a, block, 2.5, 1.0 / 1000.0);
    EXPECT_EQ (block.getMagnitude (0, 64), 0.0f);
}

TEST_F (Layers, ABlockOfPlaybackAllocatesNothing)
{
    const auto f = test::writeWav (folder.getChildFile ("tone.wav"), {test::sine (440.0, 48000.0, 96000)}, 48000.0);
    auto& layer = add ("x.wav");
    layer.analyzer->startDecode (f.getFullPathName (), 120.0, 0.0);
    ASSERT_TRUE (test::waitFor ([&] { return ! layer.analyzer->isLoading (); }));
    set.selectLayer (layer.id);
    juce::AudioBuffer<float> block (2, 512);
    block.clear ();
    double beat = 0.0;
    // Starts counting after the buffer, the decode and the selection, which may allocate. The 100
    // blocks cover 51200 of the tone's 96000 samples, so playback stays inside the audio.
    test::AllocationScope scope;
    for (int i = 0; i < 100; ++i)
    {
        if (auto* a = set.acquire ())
            AudioLayerPlayback::render (*a, block, beat, 120.0 / 60.0 / 48000.0);
        set.release ();
        beat += 512 * 120.0 / 60.0 / 48000.0;
    }
    EXPECT_EQ (scope.count (), 0u);
    // Shows that the loop really rendered: a null analyzer or silence would also have allocated
    // nothing.
    EXPECT_GT (block.getMagnitude (0, 512), 0.0f);
}

TEST_F (Layers, PublishingWhileTheBlockPlaysNeverFreesWhatItReads)
{
    const auto f = test::writeWav (folder.getChildFile ("tone.wav"), {test::sine (440.0, 8000.0, 16000)}, 8000.0);
    auto& a = add ("a.wav");
    auto& b = add ("b.wav");
    for (auto* l : {&a, &b})
        l->analyzer->startDecode (f.getFullPathName (), 120.0, 0.0);
    ASSERT_TRUE (test::waitFor ([&] { return ! a.analyzer->isLoading () && ! b.analyzer->isLoading (); }));
    std::atomic<bool> done{false};
    // Plays the part of the audio thread, taking whichever analyzer is active anew for each block.
    // Both layers finish decoding before it starts.
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (2, 64);
            while (! done.load ())
            {
                block.clear ();
                if (auto* p = set.acquire ())
                    AudioLayerPlayback::render (*p, block, 0.5, 1.0 / 4000.0);
                set.release ();
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        // Alternates between the two layers, so analyzers keep being published while the other
        // thread may be in the middle of a block.
        set.selectLayer (i % 2 == 0 ? a.id : b.id);
        if (i % 100 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    done = true;
    // The reader has to be finished before the clean-up, otherwise an announced analyzer could
    // stay in the retired list and the count would not reach 0.
    audio.join ();
    set.release ();
    set.compactRetired ();
    EXPECT_EQ (set.retiredCount (), 0u);
}

TEST_F (Layers, MoveBySwapsWithTheLayerStepsAwayAndStopsAtTheEnds)
{
    const int a = add ("a.wav").id, b = add ("b.wav").id, c = add ("c.wav").id;
    const auto order = [this]
    {
        std::vector<int> ids;
        for (const auto& l : set.getLayers ())
            ids.push_back (l->id);
        return ids;
    };
    struct Case
    {
        int id, steps;
        bool moved;
        std::vector<int> after;
    };
    // The cases build on each other: each starts from the order the one before it left. In b, a,
    // c, moving c by -5 stops at the front and swaps it with b, giving c, a, b; shifting the
    // others along would give c, b, a. An unknown id or zero steps returns false and changes
    // nothing.
    const Case cases[] = {{c, 1, false, {a, b, c}}, {a, -1, false, {a, b, c}}, {a, 1, true, {b, a, c}},
                          {c, -5, true, {c, a, b}}, {99, 1, false, {c, a, b}}, {b, 0, false, {c, a, b}}};
    for (const auto& k : cases)
    {
        EXPECT_EQ (set.moveBy (k.id, k.steps), k.moved) << k.id << " by " << k.steps;
        EXPECT_EQ (order (), k.after) << k.id << " by " << k.steps;
    }
    EXPECT_EQ (set.findLayer (a)->displayName, "a.wav") << "the layers move whole";
}
