/*
 * Drives the preview's transport block by block and checks where it ends, wraps or gives way to
 * another. Most tests use startPreviewRun, which sets the span and starts the transport at its
 * beginning, and then start, which moves the position close to the end so that one block crosses
 * it. RenderLog records the beat ranges a block renders, which shows splits and wraps that the
 * final position alone would hide. The generation number ties an end to the run it belongs to, so
 * a late end cannot stop a newer preview.
 */
#include "processor/Metronome.h"
#include "processor/ProcessorParts.h"
#include "processor/TransportAndPreview.h"
#include "tests/processor/ProcessorBlockSupport.h"

#include <functional>
#include <utility>
#include <vector>

using namespace quirkstave;

using namespace quirkstave::test;
using Edition = QuirkstaveAudioProcessor::Edition;

namespace
{
// A stopped host whose play head, when the block asks it, lets the test act as the message thread
// would at that moment.
struct ActingHostHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition () const override
    {
        // Taken out before it is called, so it acts once and later blocks ask without any effect.
        if (onAsk)
            std::exchange (onAsk, nullptr) ();
        PositionInfo info;
        info.setPpqPosition (0.0);
        info.setBpm (120.0);
        info.setIsPlaying (false);
        return info;
    }
    // Mutable because JUCE declares getPosition const, yet the call has to clear this after use.
    mutable std::function<void ()> onAsk;
};
} // namespace

TEST (ProcessorPreview, AOneShotPreviewStopsTheOwnTransportAtItsEnd)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 480); // 0.02 beats a block
    auto& p = rig.processor;
    p.getTransportAndPreview ().startPreviewRun (3.0, 4.0, false, 0);
    // This moves the position inside the span and leaves the preview active. The block then runs
    // from 3.99 to 4.01 and crosses the end at 4.
    p.getTransportAndPreview ().start (3.99);
    rig.run ();
    EXPECT_FALSE (p.getTransportAndPreview ().isPreviewActive ());
    EXPECT_FALSE (p.getTransportAndPreview ().isPlaying ());

    RenderLog log;
    // Attached only after the block that ended the preview, so anything logged comes from the
    // block after it.
    log.attach (p);
    rig.run ();
    EXPECT_TRUE (log.renders.empty ()) << "the next block no longer plays";
}

TEST (ProcessorPreview, ALoopingPreviewWrapsIntoItsSpan)
{
    // 36480 samples at 48 kHz and 120 bpm are 1.52 beats: from 5.98 the block reaches 7.5.
    ProcessorRig rig (Edition::instrument, 48000.0, 36480);
    auto& p = rig.processor;
    RenderLog log;
    log.attach (p);
    // The sketch's loop is much wider than the preview, so a wrap at beat 6 can only come from the
    // preview's own span.
    p.setLoopRange (0.0, 16.0);
    p.getTransportAndPreview ().startPreviewRun (4.0, 6.0, true, 1);
    p.getTransportAndPreview ().start (5.98);
    rig.run ();
    // 7.5 lies 1.5 beats past the end at 6, and counted from the start at 4 that gives 5.5.
    EXPECT_NEAR (p.getTransportAndPreview ().getPosition (), 5.5, 1e-9) << "7.5 plays as 5.5";
    EXPECT_TRUE (p.getTransportAndPreview ().isPreviewActive ());
    EXPECT_TRUE (p.isPreviewPlaying ());
    ASSERT_EQ (log.renders.size (), 2u) << "the block is split at the preview's end";
    EXPECT_NEAR (log.renders[0].end, 6.0, 1e-9);
    EXPECT_NEAR (log.renders[1].start, 4.0, 1e-9);
    EXPECT_NEAR (log.renders[1].end, 5.5, 1e-9);
}

TEST (ProcessorPreview, APreviewPastTheSketchLoopPlaysToItsOwnEnd)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 480);
    auto& p = rig.processor;
    RenderLog log;
    log.attach (p);
    p.setLoopRange (0.0, 8.0);
    p.getTransportAndPreview ().startPreviewRun (12.0, 12.09, false, 1);
    for (int i = 0; i < 10; ++i)
        rig.run ();
    EXPECT_FALSE (p.getTransportAndPreview ().isPreviewActive ());
    EXPECT_FALSE (p.getTransportAndPreview ().isPlaying ());
    // The span of 0.09 beats takes four whole blocks of 0.02 and part of a fifth; the other five
    // of the ten blocks must render nothing.
    ASSERT_EQ (log.renders.size (), 5u);
    for (const auto& r : log.renders)
        EXPECT_GE (r.start, 12.0 - 1e-9) << "the loop of the sketch does not pull the preview back";
}

TEST (ProcessorPreview, APreviewStartedWhileThePreviousOneEndsKeepsTheTransport)
{
    // The new start lands before the block reads the preview, or between the claim of the old
    // one's end and the stop of the transport (the test plays the audio thread's end step there,
    // with no block running, and the message thread's start inside it).
    for (const bool atTheClaim : {false, true})
    {
        ProcessorRig rig (Edition::instrument, 48000.0, 480);
        auto& p = rig.processor;
        auto& transport = p.getTransportAndPreview ();
        ActingHostHead head;
        p.setPlayHead (&head);
        transport.startPreviewRun (3.0, 4.0, false, 3);
        p.getTransportAndPreview ().start (3.99); // this block reaches the end of the first preview
        const int first = p.getTransportAndPreview ().getPreviewGeneration ();
        const auto startNext = [&transport] { transport.startPreviewRun (8.0, 12.0, false, 3); };
        if (atTheClaim)
        {
            // endPreviewRun calls its second argument after it has claimed the old run's end and
            // before it stops the transport, which puts the new start exactly in that gap.
            transport.endPreviewRun (first, startNext);
            EXPECT_TRUE (transport.isStopRequested ()) << "the old preview's notes still end";
        }
        else
        {
            // The block asks the play head for its position while it runs, so the new start lands
            // in the middle of processing on the same thread, with no timing involved.
            head.onAsk = startNext;
            rig.run ();
        }
        EXPECT_EQ (p.getTransportAndPreview ().getPreviewGeneration (), first + 1) << "at the claim " << atTheClaim;
        EXPECT_TRUE (p.getTransportAndPreview ().isPreviewActive ()) << "at the claim " << atTheClaim;
        EXPECT_TRUE (p.getTransportAndPreview ().isPlaying ()) << "at the claim " << atTheClaim;
        // An exact comparison: the old run's block would have ended at 4.01, and neither that
        // value nor a step of 0.02 may be written over the new start.
        EXPECT_EQ (p.getTransportAndPreview ().getPosition (), 8.0)
            << "the new preview keeps its start; at the claim " << atTheClaim;

        // A stop raised for the old preview ends its notes first; then the new one plays.
        RenderLog log;
        log.attach (p);
        // Up to two blocks, because a pending stop may use the first one without rendering.
        for (int i = 0; i < 2 && log.renders.empty (); ++i)
            rig.run ();
        ASSERT_EQ (log.renders.size (), 1u) << "at the claim " << atTheClaim;
        EXPECT_NEAR (log.renders[0].start, 8.0, 1e-12) << "at the claim " << atTheClaim;
        EXPECT_TRUE (p.getTransportAndPreview ().isPreviewActive ()) << "at the claim " << atTheClaim;
    }
}

TEST (ProcessorPreview, TheEndOfAPreviewThatIsNoLongerRunningLeavesTheTransport)
{
    TransportAndPreview transport;
    transport.startPreviewRun (3.0, 4.0, false, 0);
    const int first = transport.getPreviewGeneration ();
    transport.startPreviewRun (8.0, 12.0, false, 0);
    // The generation is out of date by now, so the call must change nothing, not even raise a stop
    // request. The same call with the current generation does all three things checked below.
    transport.endPreviewRun (first);
    EXPECT_TRUE (transport.isPreviewActive ()) << "the later preview keeps running";
    EXPECT_TRUE (transport.isPlaying ());
    EXPECT_FALSE (transport.isStopRequested ());

    transport.endPreviewRun (transport.getPreviewGeneration ());
    EXPECT_FALSE (transport.isPreviewActive ());
    EXPECT_FALSE (transport.isPlaying ());
    EXPECT_TRUE (transport.isStopRequested ());
}

TEST (ProcessorPreview, AStopThatBypassesThePreviewEndsItToo)
{
    struct Case
    {
        const char* what;
        std::function<void (ProcessorRig&)> stop;
    };
    const std::vector<Case> cases{
        {"a suspended block",
         [] (ProcessorRig& rig)
         {
             // The block has to run while processing is suspended for the processor to notice;
             // processing is then resumed so that the later start can play.
             rig.processor.suspendProcessing (true);
             rig.run ();
             rig.processor.suspendProcessing (false);
         }},
        {"a host bypass",
         [] (ProcessorRig& rig)
         {
             juce::MidiBuffer midi;
             rig.processor.processBlockBypassed (rig.audio, midi);
         }},
        {"play_trigger released",
         [] (ProcessorRig& rig)
         {
             rig.processor.getPlayTriggerParameter ()->setValueNotifyingHost (0.0f);
             rig.run ();
         }},
    };
    for (const auto& c : cases)
    {
        ProcessorRig rig (Edition::instrument, 48000.0, 480); // 0.02 beats a block
        auto& p = rig.processor;
        // The trigger is raised and seen by a block first, so that letting it go later is a real
        // change. The other two cases start from the same state.
        p.getPlayTriggerParameter ()->setValueNotifyingHost (1.0f);
        rig.run ();
        p.getTransportAndPreview ().startPreviewRun (8.0, 12.0, false, 0);
        rig.run ();
        c.stop (rig);
        // The suspended and bypassed cases leave the flag set, while releasing the trigger is an
        // ordinary stop and does not.
        EXPECT_EQ (p.hostBypassed.load (), std::string (c.what) != "play_trigger released") << c.what;
        EXPECT_FALSE (p.getTransportAndPreview ().isPlaying ()) << c.what;
        EXPECT_FALSE (p.getTransportAndPreview ().isPreviewActive ()) << c.what;

        // A plain start afterwards follows the sketch's loop, not the old preview's span.
        p.setLoopRange (0.0, 4.0);
        p.getTransportAndPreview ().start (3.99);
        rig.run ();
        // 3.99 plus one block is 4.01, and the loop from 0 to 4 turns that into 0.01. With the
        // span from 8 to 12 still in force there would be no wrap at 4.
        EXPECT_NEAR (p.getTransportAndPreview ().getPosition (), 0.01, 1e-9) << c.what;
    }
}

TEST (ProcessorPreview, APreviewCountsNoMetronomeAndPlaysWithoutThePlayOffset)
{
    struct Case
    {
        bool preview;
        int clicks;
        double renderStart;
    };
    // A plain start gives one click, on beat 0, and renders from 0.2 because of the offset. A
    // preview from the same beat gives no click and renders from 0.
    for (auto c : {Case{false, 1, 0.2}, Case{true, 0, 0.0}})
    {
        const auto start = [&c] (QuirkstaveAudioProcessor& p)
        {
            p.setLoopRange (0.0, 16.0);
            if (c.preview)
                p.getTransportAndPreview ().startPreviewRun (0.0, 4.0, false, 0);
            else
                p.getTransportAndPreview ().start (0.0);
        };

        ProcessorRig clicked (Edition::instrument, 48000.0, 480); // 0.02 beats a block
        auto& s = clicked.processor.getParts ().getSketchSettings ();
        s.metronomeOn = true;
        s.metroSound = 2;
        s.midiClickCh = 10;
        start (clicked.processor);
        int clicks = 0;
        for (const auto& m : notesOn (clicked.run (), 10))
            clicks += m.isNoteOn ();
        int ticks = 0;
        clicked.processor.getParts ().getMetronomeTicks ().drain ([&ticks] (const auto&) { ++ticks; });
        EXPECT_EQ (clicks, c.clicks) << "preview " << c.preview;
        EXPECT_EQ (ticks, c.clicks) << "preview " << c.preview;

        // A second processor, so that the metronome settings above have no part in the render
        // positions.
        ProcessorRig early (Edition::instrument, 48000.0, 480);
        early.processor.getParts ().getSketchSettings ().playOffsetMs = -100; // 0.2 beats early at 120 bpm
        RenderLog log;
        log.attach (early.processor);
        start (early.processor);
        early.run ();
        ASSERT_EQ (log.renders.size (), 1u);
        EXPECT_NEAR (log.renders[0].start, c.renderStart, 1e-9) << "preview " << c.preview;
    }
}
