#include "gui/roll/PianoRollEditor.h"
#include "noteio/MidiImport.h"
#include "noteio/NotesJson.h"
#include "sketch/NotesDocument.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/StoredForms.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quirkstave;

namespace
{
struct ScopedFolder
{
    ScopedFolder ()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("qs-drops-" + juce::Uuid ().toString ()))
    {
        folder.createDirectory ();
    }
    ~ScopedFolder () { folder.deleteRecursively (); }
    juce::File folder;
};

/** The MIDI files come from python3-mido, the documents are written by hand: none by the program. */
struct DropFixture : test::RollFixture
{
    test::FakeRollHost host;
    ScopedFolder dir;
    juce::File midi, mpe, notesList, picture, sketch, garbage;
    std::vector<juce::File> sketchesOpened;

    DropFixture ()
    {
        roll.setHost (&host);
        roll.onSketchFileDropped = [this] (const juce::File& f) { sketchesOpened.push_back (f); };
        roll.timeSnapping = true; // drops land on the grid, whatever a pixel rounds to
        paintOnce ();
        const auto script =
            juce::File (QUIRKSTAVE_SOURCE_DIR).getChildFile ("tests/gui/editor/scripts/make_note_files.py");
        juce::ChildProcess python;
        if (python.start (
                juce::StringArray{"/usr/bin/python3", script.getFullPathName (), dir.folder.getFullPathName ()}))
        {
            python.readAllProcessOutput ();
            python.waitForProcessToFinish (60000);
        }
        midi = dir.folder.getChildFile ("tempo90.mid"); // notes 36 at beat 1, 48 at 2 (bent), 43 at 3
        mpe = dir.folder.getChildFile ("two.mpe");
        mpe.replaceWithText (R"({"notes":[{"noteNumber":50,"startBeat":2.0,"lengthBeats":1.0,"velocity":90,)"
                             R"("pitchPoints":[{"time":0.0,"pitchOffset":0.0},{"time":1.0,"pitchOffset":2.0}],)"
                             R"("pressure":[{"time":0,"value":0.9}]},)"
                             R"({"noteNumber":55,"startBeat":3.0,"lengthBeats":0.5}, 7, "x"]})");
        notesList = dir.folder.getChildFile ("riff.qvnotes"); // a clip file as the extraction tool writes it
        NoteData riff;
        riff.nn = 40, riff.start = 4.0, riff.len = 1.0, riff.vel = 77, riff.och = 3;
        riff.PP = {PitchPoint{0.0, 0.0}, PitchPoint{1.0, 2.0}};
        notesList.replaceWithText (test::notesDocumentText ({riff}, {}));
        picture = dir.folder.getChildFile ("dot.png");
        juce::Image image (juce::Image::ARGB, 8, 6, true);
        image.setPixelAt (1, 1, juce::Colours::red);
        juce::FileOutputStream out (picture);
        juce::PNGImageFormat ().writeImageToStream (image, out);
        out.flush ();
        sketch = dir.folder.getChildFile ("song.qv");
        sketch.replaceWithText ("a sketch");
        garbage = dir.folder.getChildFile ("broken.mid");
        garbage.replaceWithText ("MThd\x7f\x7f\x7f\x7fnot a midi file");
    }
    ~DropFixture () override { roll.setHost (nullptr); }

    int xAt (double beat) { return (int) std::lround (roll.getGeometry ().beatToX (beat)); }
    int yAt (int note)
    {
        return (int) std::lround (roll.getGeometry ().noteNumberToY (note)
                                  + roll.getGeometry ().pixelsPerRow () * 0.5f);
    }
    std::vector<NoteData> sorted ()
    {
        auto notes = sequence.getNotesCopy ();
        std::sort (notes.begin (), notes.end (),
                   [] (const NoteData& a, const NoteData& b) { return a.start < b.start; });
        return notes;
    }
    void dropAt (const juce::StringArray& files, double beat, int row)
    {
        roll.fileDragEnter (files, xAt (beat), yAt (row));
        roll.filesDropped (files, xAt (beat), yAt (row));
    }
};
} // namespace

TEST_F (DropFixture, TheRollTakesTheFileGroupsItKnows)
{
    ASSERT_TRUE (midi.existsAsFile ()) << "python3-mido wrote the MIDI file";
    struct Case
    {
        const char* path;
        RollFileDrops::Group group;
    };
    const Case cases[] = {
        {"/a/b.QV", RollFileDrops::Group::sketch},     {"/a/b.qvnotes", RollFileDrops::Group::notes},
        {"/a/b.Mid", RollFileDrops::Group::midi},      {"/a/b.midi", RollFileDrops::Group::midi},
        {"/a/b.mpe", RollFileDrops::Group::mpe},       {"/a/b.aif", RollFileDrops::Group::audio},
        {"/a/b.JPEG", RollFileDrops::Group::picture},  {"/a/b.svg", RollFileDrops::Group::vectorPicture},
        {"/a.mid/readme", RollFileDrops::Group::none}, {"/a/b.txt", RollFileDrops::Group::none}};
    for (const auto& c : cases)
        EXPECT_EQ (RollFileDrops::groupOf (c.path), c.group) << c.path;
    EXPECT_TRUE (roll.isInterestedInFileDrag ({"/x/readme.txt", "/x/a.flac"}));
    EXPECT_FALSE (roll.isInterestedInFileDrag ({"/x/readme.txt"}));
    EXPECT_FALSE (roll.isInterestedInFileDrag ({"/x/logo.svg"})) << "an SVG only while the picture panel is open";
}

TEST_F (DropFixture, MidiDropsLandByOctavesAtTheDropPointAsOneUndoStep)
{
    ASSERT_TRUE (midi.existsAsFile ());
    struct Case
    {
        double beat;
        int row;
        double firstStart;
        int firstNote;
    };
    // Lowest note 36: a row of 62 moves it up two octaves, a row of 35 down one; left of beat 0 lands at 0.
    for (const auto& c : {Case{8.0, 62, 8.0, 60}, Case{8.0, 35, 8.0, 24}, Case{-3.0, 40, 0.0, 36}})
    {
        sequence.clear ();
        sequence.addNoteAt (90, 0.0, 1.0);
        const auto version = sequence.getVersion ();
        dropAt ({midi.getFullPathName ()}, c.beat, c.row);
        EXPECT_EQ (sequence.getVersion (), version + 1) << "one publication for the whole drop";
        std::vector<NoteData> dropped;
        for (const auto& n : sorted ())
            if (n.nn != 90)
                dropped.push_back (n);
        ASSERT_EQ (dropped.size (), 3u);
        const auto& first = dropped[0];
        EXPECT_NEAR (first.start, c.firstStart, 1e-9) << c.row;
        EXPECT_EQ (first.nn, c.firstNote) << c.row;
        EXPECT_EQ (roll.notices.title (), "3 notes imported, 1 with MPE expression");
        EXPECT_EQ (roll.notices.detail (), "Pitch bend read at +/-12 st");
        sequence.undo ();
        EXPECT_EQ (sequence.getNoteCount (), 1) << "one undo removes the whole drop";
    }
}

TEST_F (DropFixture, SnappedDropsLandWhereThePreviewShowed)
{
    ASSERT_TRUE (midi.existsAsFile ());
    roll.timeSnapping = true;
    roll.fileDragEnter ({midi.getFullPathName ()}, xAt (1.0), yAt (60));
    roll.fileDragMove ({midi.getFullPathName ()}, xAt (5.1), yAt (62));
    ASSERT_TRUE (roll.fileDrops.dropPreviewActive);
    EXPECT_EQ (roll.fileDrops.dropPreviewNotes.size (), 3u);
    EXPECT_DOUBLE_EQ (roll.fileDrops.dropPreviewBeat, 5.0);
    EXPECT_EQ (roll.fileDrops.dropPreviewTranspose, 24);
    EXPECT_EQ (roll.fileDrops.dropPreviewLowestPitch, 36);
    // The drop uses the preview's place, even where the pointer came out elsewhere.
    roll.filesDropped ({midi.getFullPathName ()}, xAt (9.0), yAt (90));
    EXPECT_FALSE (roll.fileDrops.dropPreviewActive);
    const auto notes = sorted ();
    ASSERT_EQ (notes.size (), 3u);
    EXPECT_DOUBLE_EQ (notes[0].start, 5.0);
    EXPECT_EQ (notes[0].nn, 60);

    // In and out again leaves nothing behind; the next drop computes its place afresh.
    roll.fileDragEnter ({midi.getFullPathName ()}, xAt (1.0), yAt (60));
    roll.fileDragExit ({midi.getFullPathName ()});
    EXPECT_FALSE (roll.fileDrops.dropPreviewActive);
    EXPECT_TRUE (roll.fileDrops.dropPreviewNotes.empty ());
    EXPECT_EQ (roll.fileDrops.dropPreviewTranspose, 0);
    roll.filesDropped ({midi.getFullPathName ()}, xAt (12.0), yAt (40));
    EXPECT_DOUBLE_EQ (sorted ()[3].start, 12.0);
}

TEST_F (DropFixture, SketchesPicturesAndAudioTakeTheDropBeforeNotes)
{
    ASSERT_TRUE (midi.existsAsFile ());
    dropAt ({midi.getFullPathName (), sketch.getFullPathName ()}, 2.0, 60);
    ASSERT_EQ (sketchesOpened.size (), 1u);
    EXPECT_EQ (sketchesOpened[0], sketch);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "a sketch with MIDI files imports nothing";

    // A picture whose header states none is passed over for the next; the one taken goes behind
    // the notes at the view's left edge and pitch 60, and the MIDI file is not imported.
    const auto notPicture = dir.folder.getChildFile ("notes.png");
    notPicture.replaceWithText ("no picture here");
    dropAt ({garbage.getFullPathName (), notPicture.getFullPathName (), picture.getFullPathName (),
             midi.getFullPathName ()},
            8.0, 60);
    ASSERT_TRUE (roll.rollView.backgroundImage.isValid ());
    EXPECT_EQ (roll.rollView.backgroundImage.getWidth (), 8);
    EXPECT_FLOAT_EQ (roll.rollView.backgroundImageBeat, roll.getGeometry ().scrollX);
    EXPECT_FLOAT_EQ (roll.rollView.backgroundImagePitch, 60.0f);
    EXPECT_FLOAT_EQ (roll.rollView.backgroundImageOpacity, 0.5f);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "a picture with a MIDI file imports nothing";

    dropAt ({dir.folder.getChildFile ("voice.wav").getFullPathName (), midi.getFullPathName ()}, 2.0, 60);
    EXPECT_TRUE (roll.scans.dialogOpen);
    EXPECT_EQ (roll.scans.dialogPath, dir.folder.getChildFile ("voice.wav").getFullPathName ());
    EXPECT_EQ (sequence.getNoteCount (), 0);

    dropAt ({dir.folder.getChildFile ("logo.svg").getFullPathName ()}, 2.0, 60);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "an SVG outside the picture panel does nothing";
}

TEST_F (DropFixture, MpeListsImportTheirShortKeysAndClipFilesTheirWholeNotes)
{
    dropAt ({mpe.getFullPathName ()}, 10.0, 50);
    auto notes = sorted ();
    ASSERT_EQ (notes.size (), 2u) << "what is not a note object is skipped";
    EXPECT_DOUBLE_EQ (notes[0].start, 10.0);
    EXPECT_DOUBLE_EQ (notes[1].start, 11.0);
    EXPECT_EQ (notes[0].nn, 50);
    EXPECT_EQ (notes[0].vel, 90);
    EXPECT_FALSE (notes[0].PP.empty ());
    for (const auto& p : notes[0].PressP)
        EXPECT_NE (p.v, 0.9) << "pressure stays at its default";
    EXPECT_FALSE (roll.notices.isVisible ()) << "an MPE drop shows no notice";

    sequence.clear ();
    dropAt ({notesList.getFullPathName ()}, 3.0, 64);
    notes = sorted ();
    ASSERT_EQ (notes.size (), 1u) << "a clip file is imported at the drop point";
    EXPECT_DOUBLE_EQ (notes[0].start, 3.0);
    EXPECT_EQ (notes[0].nn, 64) << "moved by whole octaves into the row's octave";
    EXPECT_EQ (notes[0].vel, 77);
    EXPECT_EQ (notes[0].och, 3);
    ASSERT_EQ (notes[0].PP.size (), 2u);
    EXPECT_DOUBLE_EQ (notes[0].PP[1].p, 2.0);
    EXPECT_TRUE (sequence.canUndo ());
    sequence.undo ();
    EXPECT_EQ (sequence.getNoteCount (), 0) << "one undo step takes the drop back";

    // The clip's form is the notes document: a JSON list under that name is no clip.
    notesList.replaceWithText (R"({"notes":[{"noteNumber":40,"startBeat":4.0,"lengthBeats":1.0}]})");
    dropAt ({notesList.getFullPathName ()}, 3.0, 64);
    EXPECT_EQ (sequence.getNoteCount (), 0);
}

// The short list keeps its numbers as read: a silent velocity, a length of zero or less and a
// note with no keys land as they are; only what is not a number at all stays out.
TEST_F (DropFixture, MpeListsKeepTheirNumbersAsReadAndLeaveOutOnlyWhatIsNoNumber)
{
    const auto odd = dir.folder.getChildFile ("odd.mpe");
    odd.replaceWithText (R"({"notes":[{"noteNumber":12,"startBeat":8,"lengthBeats":0,"velocity":0},)"
                         R"({"noteNumber":14,"startBeat":9,"lengthBeats":-1,"velocity":300},)"
                         R"({"startBeat":10},)"
                         R"({"noteNumber":16,"startBeat":1e999,"lengthBeats":1},)"
                         R"({"noteNumber":17,"startBeat":11,"lengthBeats":1e999}]})");
    const auto read = readNotesJsonFileChecked (odd);
    EXPECT_EQ (read.refused, 2) << "a start or length that is no finite number";
    ASSERT_EQ (read.notes.size (), 3u);
    EXPECT_EQ (read.notes[2].nn, 0);
    EXPECT_DOUBLE_EQ (read.notes[2].len, 0.0);
    EXPECT_DOUBLE_EQ (read.notes[2].start, 2.0);

    roll.fileDragEnter ({odd.getFullPathName ()}, xAt (2.0), yAt (60));
    EXPECT_TRUE (roll.fileDrops.dropPreviewActive);
    EXPECT_EQ (roll.fileDrops.dropPreviewNotes.size (), 3u) << "the preview shows what the drop adds";
    paintOnce ();
    roll.filesDropped ({odd.getFullPathName ()}, xAt (2.0), yAt (60));
    const auto notes = sorted ();
    ASSERT_EQ (notes.size (), 3u);
    struct Expected
    {
        int nn, vel;
        double start, len;
    };
    // The lowest key (0) lands in the pointer's octave: every note up five octaves.
    const Expected expected[] = {{72, 0, 2.0, 0.0}, {74, 300, 3.0, -1.0}, {60, 100, 4.0, 0.0}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (notes[i].nn, expected[i].nn) << i;
        EXPECT_EQ (notes[i].vel, expected[i].vel) << i;
        EXPECT_DOUBLE_EQ (notes[i].start, expected[i].start) << i;
        EXPECT_DOUBLE_EQ (notes[i].len, expected[i].len) << i;
    }
    paintOnce ();
}

TEST_F (DropFixture, DamagedFilesGiveNoPreviewAndAddNothing)
{
    const auto huge = dir.folder.getChildFile ("huge.mid");
    {
        juce::FileOutputStream out (huge);
        out.write ("MThd", 4);
        out.writeRepeatedByte (0, (size_t) maxMidiFileBytes + 10);
    }
    const auto deep = dir.folder.getChildFile ("deep.mpe");
    deep.replaceWithText ("{\"notes\":" + juce::String::repeatedString ("[", 100000) + "}");
    for (const auto& f : {garbage, huge, deep})
    {
        roll.fileDragEnter ({f.getFullPathName ()}, xAt (1.0), yAt (60));
        EXPECT_FALSE (roll.fileDrops.dropPreviewActive) << f.getFileName ();
        EXPECT_TRUE (roll.fileDrops.fileDragActive);
        roll.filesDropped ({f.getFullPathName ()}, xAt (1.0), yAt (60));
        EXPECT_EQ (sequence.getNoteCount (), 0) << f.getFileName ();
        EXPECT_FALSE (sequence.canUndo ()) << f.getFileName () << ": no undo step for nothing";
    }
}

// A MIDI file dragged over a real window, through the window's own drag handlers: its notes show
// where they would land, moved by whole octaves to the pointer's row, with their count beside the
// pointer; they go away when the drag leaves, and the drop lands on them.
TEST_F (DropFixture, ADraggedFileShowsItsNotesWhereTheDropWouldPutThem)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty ())
        GTEST_SKIP () << "needs an X display";
    ASSERT_TRUE (midi.existsAsFile ());
    test::makeXErrorsLenient ();
    roll.addToDesktop (0);
    roll.setVisible (true);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (200);
    auto* peer = roll.getPeer ();
    ASSERT_NE (peer, nullptr);
    const auto incoming = readMidiFileNotes (midi); // 36 at beat 1, 48 at 2 (bent), 43 at 3
    ASSERT_EQ (incoming.size (), 3u);

    const auto before = paintOnce ();
    juce::ComponentPeer::DragInfo drag;
    drag.files = {midi.getFullPathName ()};
    drag.position = {xAt (1.0), yAt (60)};
    EXPECT_TRUE (peer->handleDragMove (drag));
    drag.position = {xAt (4.0), yAt (62)}; // two octaves up: 36 shows at 60, 43 at 67
    EXPECT_TRUE (peer->handleDragMove (drag));
    const auto during = paintOnce ();

    const auto centreOf = [this] (const NoteData& n, double at, int row)
    { return juce::Point<int> ((int) std::lround (roll.getGeometry ().beatToX (at + n.len * 0.5)), yAt (row)); };
    const auto cyanGain = [&] (juce::Point<int> p)
    {
        const auto a = before.getPixelAt (p.x, p.y), b = during.getPixelAt (p.x, p.y);
        return (int) b.getBlue () - (int) a.getBlue () + (int) b.getGreen () - (int) a.getGreen ();
    };
    const int onFirst = cyanGain (centreOf (incoming[0], 4.0, 60));
    const int onThird = cyanGain (centreOf (incoming[2], 6.0, 67));
    const int onEmptyRow = cyanGain (centreOf (incoming[0], 4.0, 70));
    const int atUntransposedRow = cyanGain (centreOf (incoming[0], 4.0, 36));
    EXPECT_GT (onFirst, 2 * onEmptyRow + 20) << "the first note shows on its row, two octaves up";
    EXPECT_GT (onThird, 2 * onEmptyRow + 20);
    EXPECT_GT (onEmptyRow, 0) << "the note area is tinted while a file is over it";
    EXPECT_LT (atUntransposedRow, onFirst / 2) << "not on the row the file holds it";

    const auto count = during.getClippedImage ({drag.position.x + 14, drag.position.y - 28, 80, 22});
    const auto countBefore = before.getClippedImage ({drag.position.x + 14, drag.position.y - 28, 80, 22});
    EXPECT_GT (test::differingPixels (count, countBefore), 200) << "the count box beside the pointer";

    // Out of the window: the preview goes; back in and dropped: the notes land where it showed.
    peer->handleDragExit (drag);
    const auto after = paintOnce ();
    for (const auto p : {centreOf (incoming[0], 4.0, 60), centreOf (incoming[0], 4.0, 70)})
        EXPECT_EQ (after.getPixelAt (p.x, p.y), before.getPixelAt (p.x, p.y)) << "nothing left behind";
    EXPECT_TRUE (peer->handleDragMove (drag));
    EXPECT_TRUE (peer->handleDragDrop (drag));
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (100); // the window hands the drop on later
    const auto landed = sorted ();
    juce::String seen; // seen failing under load with a fourth note: which one it is says where it came from
    for (const auto& n : landed)
        seen << n.nn << " at " << n.start << " for " << n.len << "; ";
    ASSERT_EQ (landed.size (), 3u) << seen;
    EXPECT_DOUBLE_EQ (landed[0].start, 4.0);
    EXPECT_EQ (landed[0].nn, 60);
    EXPECT_EQ (landed[2].nn, 67);

    // A file without notes shows what the roll takes, in a box at the middle of the note area.
    const auto plain = paintOnce ();
    drag.files = {dir.folder.getChildFile ("take.wav").getFullPathName ()};
    EXPECT_TRUE (peer->handleDragMove (drag));
    const auto hint = paintOnce ();
    const auto middle = roll.getGeometry ().noteArea ().getCentre ().roundToInt ();
    const juce::Rectangle<int> box (middle.x - 150, middle.y - 19, 300, 38);
    EXPECT_GT (test::differingPixels (hint.getClippedImage (box), plain.getClippedImage (box)), 300 * 38 / 2);
    peer->handleDragExit (drag);
    roll.removeFromDesktop ();
}

// A picture that cannot be read is passed over like one whose header states none: the drop goes
// on to the next stages, and the MIDI file beside it is imported.
TEST_F (DropFixture, APictureThatDoesNotDecodeLeavesTheDropToTheMidiFile)
{
    ASSERT_TRUE (midi.existsAsFile ());
    const auto cut = dir.folder.getChildFile ("cut.png");
    {
        juce::Image image (juce::Image::ARGB, 64, 32, true);
        image.clear (image.getBounds (), juce::Colours::blue);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat ().writeImageToStream (image, out);
        ASSERT_TRUE (cut.replaceWithData (out.getData (), out.getDataSize () / 2));
    }
    dropAt ({cut.getFullPathName (), midi.getFullPathName ()}, 2.0, 60);
    EXPECT_FALSE (roll.rollView.backgroundImage.isValid ());
    EXPECT_EQ (sequence.getNoteCount (), 3) << "the MIDI file's notes";
}
