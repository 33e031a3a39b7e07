/*
 * Starts, updates and stops previews through the processor and the roll's host, then runs blocks
 * and reads the resulting MIDI to see which notes sounded. A preview has an id, which decides who
 * may stop or update it, and a generation, which tells one run from the next. The later tests
 * cover the edit overlay, which plays the pattern's notes together with generated ones from a
 * sequence of its own. Time passes only when a block is run, so the helpers that collect notes
 * also move the transport.
 */
#include "hosting/PluginLoadBreadcrumbs.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/RollHost.h"
#include "processor/TransportAndPreview.h"
#include "tests/processor/ProcessorBlockSupport.h"
#include "tests/support/NoteBuilder.h"

#include <set>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
NoteData noteAt (int pitch, double start, double length, int id = 0)
{
    return test::noteOf (pitch, start, length).withId (id);
}

// 128 samples are 1/375 of a second, and at two beats a second that is about 0.00533 beats.
constexpr double beatsPerBlock = 128.0 / 48000.0 * 2.0; // 120 bpm

int blocksFor (double beats)
{
    // Rounded up so that the span is covered in full: 0.2 beats are 37.5 blocks and give 38, which
    // reach about 0.203 beats.
    return (int) std::ceil (beats / beatsPerBlock);
}

// Runs exactly the given number of blocks and so advances the transport; some tests call it for
// that alone and drop the result. As a set, it does not show a note that started twice.
std::set<int> notesStarted (ProcessorRig& rig, int blocks)
{
    std::set<int> out;
    for (int b = 0; b < blocks; ++b)
        for (const auto& m : messagesOf (rig.run ()))
            if (m.isNoteOn ())
                out.insert (m.getNoteNumber ());
    return out;
}
} // namespace

TEST (PreviewStart, AShortPreviewPlaysAQuarterBeatAndEndsItself)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    ASSERT_TRUE (p.startPreview ({noteAt (67, 0.0, 0.1)}, 0.0, 0.1, 0, 1));
    EXPECT_TRUE (p.getTransportAndPreview ().isPreviewActive ());
    auto ghosted = p.getParts ().getPreviewSequence ().getNotesCopy ();
    ASSERT_EQ (ghosted.size (), 1u);
    EXPECT_TRUE (ghosted[0].solo) << "every auditioned note sounds";

    EXPECT_EQ (notesStarted (rig, blocksFor (0.2)), std::set<int>{67});
    EXPECT_TRUE (p.getTransportAndPreview ().isPreviewActive ()) << "0.2 beats in: the span is a quarter beat, not 0.1";
    rig.run ();
    // With the 38 blocks and the single one before, these 19 make 58, about 0.31 beats, which is
    // past the quarter beat.
    notesStarted (rig, blocksFor (0.1));
    EXPECT_FALSE (p.getTransportAndPreview ().isPreviewActive ());
    EXPECT_FALSE (p.getTransportAndPreview ().isPlaying ());
}

TEST (PreviewStart, ANewPreviewStopsTheRunningOneAndItsEndStopsNothing)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    ASSERT_TRUE (p.startPreview ({noteAt (60, 0.0, 0.25)}, 0.0, 0.25, 0, 0));
    // The first preview is left about 0.05 beats short of its end, so that end would fall inside
    // the next run of blocks if it still counted.
    notesStarted (rig, blocksFor (0.2));
    const int first = p.getTransportAndPreview ().getPreviewGeneration ();
    ASSERT_TRUE (p.startPreview ({noteAt (72, 0.0, 2.0)}, 0.0, 2.0, 0, 0));
    EXPECT_NE (p.getTransportAndPreview ().getPreviewGeneration (), first);
    EXPECT_EQ (notesStarted (rig, blocksFor (1.0)), std::set<int>{72});
    EXPECT_TRUE (p.getTransportAndPreview ().isPreviewActive ())
        << "the first preview's end passed without stopping the second";
}

// The last argument of startPreview is the id, here 3. A stop or update with id 1 has no effect,
// while a stop with -1 ends the preview whatever its id.
TEST (PreviewStart, StopAndUpdateOnlyTouchThePreviewWithTheirId)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    ASSERT_TRUE (p.startPreview ({noteAt (60, 0.0, 1.0)}, 0.0, 4.0, 1, 3));
    p.stopPreview (1);
    EXPECT_TRUE (p.getTransportAndPreview ().isPreviewActive ());
    EXPECT_FALSE (p.updatePreview ({noteAt (64, 0.0, 1.0)}, 0.0, 4.0, 1));
    EXPECT_EQ (p.getParts ().getPreviewSequence ().getNotesCopy ().front ().nn, 60);

    EXPECT_TRUE (p.updatePreview ({noteAt (64, 0.0, 1.0), noteAt (67, 0.0, 1.0)}, 0.0, 4.0, 3));
    EXPECT_EQ (p.getParts ().getPreviewSequence ().getNoteCount (), 2);
    EXPECT_TRUE (p.getTransportAndPreview ().isPlaying ()) << "an update keeps the transport going";
    EXPECT_FALSE (p.updatePreview ({}, 0.0, 4.0, 3)) << "an empty list changes nothing";
    EXPECT_EQ (p.getParts ().getPreviewSequence ().getNoteCount (), 2);

    p.stopPreview (-1);
    EXPECT_FALSE (p.getTransportAndPreview ().isPreviewActive ());
    EXPECT_FALSE (p.getTransportAndPreview ().isPlaying ());
}

TEST (PreviewStart, RefusedStartsLeaveTheRunningPreviewAlone)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    ASSERT_TRUE (p.startPreview ({noteAt (60, 0.0, 1.0)}, 0.0, 4.0, 1, 1));
    const int generation = p.getTransportAndPreview ().getPreviewGeneration ();
    EXPECT_FALSE (p.startPreview ({}, 0.0, 1.0, 0, 1)) << "empty";
    // The view is set directly and no block runs before it is set back, so only startPreview gets
    // to read it.
    p.getParts ().getObservation ().hostPlayingView = true;
    EXPECT_FALSE (p.startPreview ({noteAt (62, 0.0, 1.0)}, 0.0, 1.0, 0, 1)) << "the host plays";
    p.getParts ().getObservation ().hostPlayingView = false;
    EXPECT_EQ (p.getTransportAndPreview ().getPreviewGeneration (), generation);
    EXPECT_TRUE (p.getTransportAndPreview ().isPreviewActive ());

    // The running preview has to go first, because the refusal checked here is the one for an
    // armed recording with no preview active.
    p.stopPreview (-1);
    p.recordArmed = true;
    EXPECT_FALSE (p.startPreview ({noteAt (62, 0.0, 1.0)}, 0.0, 1.0, 0, 1)) << "recording armed, nothing previewing";
}

TEST (PreviewStart, TheOwnTransportToggleEndsAPreview)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    ASSERT_TRUE (p.startPreview ({noteAt (60, 0.0, 1.0)}, 0.0, 4.0, 1, 1));
    // The preview already has the transport running, so this toggle is a stop. The next one finds
    // it stopped and starts it at the beat it is given, which is still the exact position because
    // no block has run.
    p.toggleOwnTransport (0.0);
    EXPECT_FALSE (p.getTransportAndPreview ().isPreviewActive ());
    EXPECT_FALSE (p.getTransportAndPreview ().isPlaying ());
    p.toggleOwnTransport (2.0);
    EXPECT_TRUE (p.getTransportAndPreview ().isPlaying ());
    EXPECT_DOUBLE_EQ (p.getTransportAndPreview ().getPosition (), 2.0);
}

// The chord audition runs on the same preview machinery as the tools but under its own id. The
// host's calls must therefore act on that id alone, and the test crosses the two kinds in both
// directions.
TEST (PreviewStart, TheRollsChordAuditionPlaysItsNotesThroughTheInstrumentAndStopsAlone)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    RollHost& host = p.getParts ().getRollHost ();
    // A bent chord: the notes reach the audio thread with their curves.
    auto bent = noteAt (64, 0.0, 2.0);
    bent.PP = {{0.0, 0.0}, {1.0, 1.0}};
    ASSERT_TRUE (host.startChordPreview ({noteAt (60, 0.0, 2.0), bent, noteAt (67, 0.0, 2.0)}, 0.0, 2.0, true));
    EXPECT_TRUE (host.isChordPreviewPlaying ());
    EXPECT_EQ (p.getTransportAndPreview ().getPreviewId (), (int) PreviewId::chordAudition);
    // The bent chord note was passed second, so it is read at index 1; its two curve points must
    // have survived the copy into the sequence.
    EXPECT_EQ (p.getParts ().getPreviewSequence ().getNotesCopy ()[1].PP.size (), 2u);
    EXPECT_EQ (notesStarted (rig, blocksFor (0.5)), (std::set<int>{60, 64, 67}));

    // The chord under a held mouse changes while it plays; a tool's Hear is another preview.
    EXPECT_TRUE (host.replaceChordPreview ({noteAt (62, 0.0, 2.0)}, 0.0, 2.0));
    EXPECT_EQ (p.getParts ().getPreviewSequence ().getNotesCopy ().front ().nn, 62);
    p.stopPreview (0);
    EXPECT_TRUE (host.isChordPreviewPlaying ()) << "a stop for the tools' Hear leaves the chord";
    host.stopChordPreview ();
    EXPECT_FALSE (host.isChordPreviewPlaying ());
    EXPECT_FALSE (p.getTransportAndPreview ().isPlaying ());
    EXPECT_FALSE (host.replaceChordPreview ({noteAt (62, 0.0, 2.0)}, 0.0, 2.0)) << "nothing runs";

    ASSERT_TRUE (p.startPreview ({noteAt (72, 0.0, 1.0)}, 0.0, 1.0, 1, 0));
    EXPECT_FALSE (host.isChordPreviewPlaying ()) << "the tools' Hear is no chord audition";
    host.stopChordPreview ();
    EXPECT_TRUE (p.getTransportAndPreview ().isPreviewActive ()) << "and the chord's stop leaves it";
    p.getParts ().getObservation ().hostPlayingView = true;
    EXPECT_FALSE (host.startChordPreview ({noteAt (60, 0.0, 1.0)}, 0.0, 1.0, false)) << "the host plays";
}

TEST (PreviewStart, BreadcrumbLinesUseWindowsLineEndsOnce)
{
    const juce::Time when (2026, 0, 5, 9, 7, 3, 0, true);
    // The lone line feed gains a carriage return, the pair already present is not doubled, and one
    // more pair closes the line. The time is built as local time, so the expected clock text holds
    // in any time zone.
    EXPECT_EQ (breadcrumbLine (when, "a\nb\r\nc"), "09:07:03 a\r\nb\r\nc\r\n");

    const auto file = pluginLoadBreadcrumbFile ();
    // The file may hold lines from earlier runs, so the test looks only at its end and at its
    // growth. The size must be read before the append.
    const auto before = file.getSize ();
    appendPluginLoadBreadcrumb ("stopPreview: active=1 local=0");
    EXPECT_TRUE (file.loadFileAsString ().endsWith ("stopPreview: active=1 local=0\r\n"));
    EXPECT_GT (file.getSize (), before);
}

//============================================================================== the edit overlay
TEST (EditOverlay, GeneratedIdsNeverMeetPatternIdsOrEachOther)
{
    struct Case
    {
        const char* name;
        int largestPatternId;
        int expectedBase;
    };
    // Generated ids normally start at 0x10000000. A pattern id above that moves the start to one
    // past it. With the largest id at max - 2 only max - 1 and max remain, too few for three
    // generated notes, so ids from 1 upwards must be allowed.
    const Case cases[] = {
        {"small ids", 12, 0x10000000},
        {"ids above the base", 0x20000000, 0x20000001},
        {"ids near the top of the range", std::numeric_limits<int>::max () - 2, 1},
    };
    for (const auto& c : cases)
    {
        QuirkstaveAudioProcessor p;
        p.getParts ().getMainSequence ().setNotes (
            {noteAt (60, 0.0, 1.0, 5), noteAt (62, 1.0, 1.0, c.largestPatternId)});
        // Two equal notes hash alike: the second takes the next free id.
        p.setEditOverlay ({noteAt (70, 0.0, 1.0), noteAt (70, 0.0, 1.0), noteAt (72, 2.0, 1.0)});
        ASSERT_TRUE (p.isEditOverlayActive ()) << c.name;
        std::set<int> ids;
        for (const auto& n : p.getParts ().getOverlaySequence ().getNotesCopy ())
        {
            EXPECT_TRUE (ids.insert (n.id).second) << c.name << ": id " << n.id << " twice";
            // The pitch tells the two kinds apart: the pattern uses 60 and 62, the generated notes
            // 70 and 72.
            if (n.nn >= 70)
            {
                EXPECT_GE (n.id, c.expectedBase) << c.name;
            }
        }
        // Two pattern notes and three generated ones; a clash of ids would leave fewer in the set.
        EXPECT_EQ (ids.size (), 5u) << c.name;
        EXPECT_TRUE (ids.count (5) && ids.count (c.largestPatternId)) << c.name << ": the pattern keeps its ids";
    }
}

// The overlay's version shows whether it was built again. Setting an equal list or refreshing an
// unchanged pattern must not move it, while an edit to the pattern is picked up only when
// refreshEditOverlay is called.
TEST (EditOverlay, TheSameListRepublishesOnceAndAnEditRebuildsOnTheNextTick)
{
    QuirkstaveAudioProcessor p;
    p.getParts ().getMainSequence ().setNotes ({noteAt (60, 0.0, 1.0, 1)});
    const std::vector<NoteData> generated{noteAt (70, 0.0, 1.0)};
    p.setEditOverlay (generated);
    const auto version = p.getParts ().getOverlaySequence ().getVersion ();
    p.setEditOverlay (generated);
    EXPECT_EQ (p.getParts ().getOverlaySequence ().getVersion (), version);
    p.refreshEditOverlay ();
    EXPECT_EQ (p.getParts ().getOverlaySequence ().getVersion (), version) << "nothing changed";

    p.getParts ().getMainSequence ().addNote (noteAt (64, 2.0, 1.0));
    p.refreshEditOverlay ();
    EXPECT_NE (p.getParts ().getOverlaySequence ().getVersion (), version);
    // The two pattern notes, 60 and the added 64, plus the generated 70.
    EXPECT_EQ (p.getParts ().getOverlaySequence ().getNoteCount (), 3);

    p.clearEditOverlay ();
    EXPECT_FALSE (p.isEditOverlayActive ());
    p.getParts ().getMainSequence ().addNote (noteAt (65, 3.0, 1.0));
    // Read again after the clear, so that the comparison covers only the refresh that follows the
    // edit.
    const auto cleared = p.getParts ().getOverlaySequence ().getVersion ();
    p.refreshEditOverlay ();
    EXPECT_EQ (p.getParts ().getOverlaySequence ().getVersion (), cleared) << "a cleared overlay follows nothing";
}

TEST (EditOverlay, TheBlockPlaysThePatternWithTheGeneratedNotes)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    p.getParts ().getMainSequence ().setNotes ({noteAt (60, 0.0, 0.5, 1)});
    p.setEditOverlay ({noteAt (72, 0.0, 0.5)});
    p.getTransportAndPreview ().start (0.0);
    EXPECT_EQ (notesStarted (rig, 4), (std::set<int>{60, 72}));
}

namespace
{
// Note-ons and note-offs seen over a run of blocks. The sets keep pitches only, not their order or
// how often each came.
struct Heard
{
    std::set<int> on, off;
};

Heard heardIn (ProcessorRig& rig, int blocks)
{
    Heard h;
    for (int b = 0; b < blocks; ++b)
        for (const auto& m : messagesOf (rig.run ()))
        {
            // JUCE does not count a note-on with velocity 0 as a note-on but does count it as a
            // note-off, so such a message lands in the second set.
            if (m.isNoteOn ())
                h.on.insert (m.getNoteNumber ());
            else if (m.isNoteOff ())
                h.off.insert (m.getNoteNumber ());
        }
    return h;
}
} // namespace

// Notes replaced under a playing preview or overlay sound at once, not at their next start.
TEST (PlayedReplacement, AChordChangedUnderARunningPreviewSoundsInTheNextBlock)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    ASSERT_TRUE (p.startPreview ({noteAt (60, 0.0, 4.0), noteAt (64, 0.0, 4.0)}, 0.0, 4.0, 1, 1));
    EXPECT_EQ (heardIn (rig, 10).on, (std::set<int>{60, 64}));

    // Ten blocks in, the position is about 0.05 beats, past the start of 65 at beat 0. Playing on
    // would not reach that start before the span's end, so the note can sound now only if the
    // block compares held notes with the new list.
    ASSERT_TRUE (p.updatePreview ({noteAt (60, 0.0, 4.0), noteAt (65, 0.0, 4.0)}, 0.0, 4.0, 1));
    const auto next = heardIn (rig, 1);
    EXPECT_TRUE (next.on.count (65)) << "the new chord note starts part-way, in the next block";
    EXPECT_TRUE (next.off.count (64));
    EXPECT_TRUE (heardIn (rig, 10).on.empty ()) << "one resync, not one per block";
}

TEST (PlayedReplacement, GeneratedNotesReplacedWhileTheOverlayPlaysSoundInTheNextBlock)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    p.getParts ().getMainSequence ().setNotes ({noteAt (48, 0.0, 8.0, 1)});
    p.setEditOverlay ({noteAt (72, 0.0, 8.0)});
    p.getTransportAndPreview ().start (0.0);
    EXPECT_EQ (heardIn (rig, 10).on, (std::set<int>{48, 72}));

    p.setEditOverlay ({noteAt (74, 0.0, 8.0)});
    const auto next = heardIn (rig, 1);
    EXPECT_TRUE (next.on.count (74));
    EXPECT_TRUE (next.off.count (72));
    // Neither the new 74 nor the pattern's held 48 may be struck again once the change has been
    // taken up.
    EXPECT_TRUE (heardIn (rig, 10).on.empty ());
}
