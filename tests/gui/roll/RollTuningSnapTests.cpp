#include "gui/kit/ConfirmDialog.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/TuningSnapModal.h"
#include "gui/tools/harmony/ScaleHighlightDialog.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/tuning/PitchDivisionDialog.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollNotesFixture.h"
#include "tests/gui/roll/TuningChoice.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Snapshots.h"
#include "tests/support/TempHome.h"
#include "tools/tuning/TuningFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <dlfcn.h>

using namespace quirkstave;

namespace
{
using Mods = juce::ModifierKeys;

struct SnapFixture : test::RollNotesFixture
{
    // Closed windows go on the message loop; they are deleted before the loop itself goes.
    ~SnapFixture () override { juce::MessageManager::getInstance ()->runDispatchLoopUntil (20); }
    test::TempHome home;
    RollTuningSnap& snap = roll.tuningSnap;
    RollTuningSnap::Modal& modal = roll.tuningSnap.modal ();

    /** The first built-in tuning that is neither root dependent nor an equal division. */
    static int fixedPresetIndex ()
    {
        const auto list = builtInTuningPresets ();
        for (int i = 0; i < (int) list.size (); ++i)
            if (! list[(size_t) i].rootDependent && list[(size_t) i].category != "EDO")
                return i;
        return -1;
    }
    /** The fixed tuning at A = 432 Hz, with snap on or off; returns the state it set. */
    RollViewSettings::TuneSnap chooseFixedTuning (bool on)
    {
        auto state = roll.getTuneSnap ();
        state.index = fixedPresetIndex ();
        state.hz = 432.0;
        state.on = on;
        roll.setTuneSnap (state);
        return state;
    }
    int presetIndex (const juce::String& name) { return test::builtInTuningIndex (name); }
    void choose (const juce::String& name, bool on = true) { test::chooseTuning (roll, name, on); }
    juce::Image paintModal ()
    {
        snap.open ();
        return paintOnce ();
    }
    void click (juce::Rectangle<float> r) { snap.press (r.getCentre ()); }
    ConfirmDialog* confirm () { return dynamic_cast<ConfirmDialog*> (roll.toolWindows.confirmDialog.get ()); }
};

TEST_F (SnapFixture, ALoneFlatNoteIsItsOwnRootAndTheReferenceShiftsANoteWithoutPoints)
{
    // 12-TET, a root-dependent 5-limit tuning, bass auto: a lone note gets only the reference offset.
    const int lone = add (64, 0.0, 1.0);
    choose ("5-Limit Major");
    snap.retuneToGrid ();
    EXPECT_TRUE (note (lone).PP.empty () || std::abs (note (lone).PP.front ().p) < 1e-9);

    // A tuning that is not root dependent at A = 432: two points holding the key's offset.
    const auto list = builtInTuningPresets ();
    const int fixed = fixedPresetIndex ();
    ASSERT_GE (fixed, 0);
    auto state = roll.getTuneSnap ();
    state.index = fixed;
    roll.setTuneSnap (state);
    roll.syncTuning ();
    snap.setReferencePitch (432.0);
    const auto depth = undoDepth ();
    snap.retuneToGrid ();
    EXPECT_EQ (undoDepth (), depth + 1);
    const auto points = note (lone).PP;
    ASSERT_EQ (points.size (), 2u);
    const double expected = list[(size_t) fixed].centsOffset (64, 0, 432.0) / 100.0;
    EXPECT_NEAR (points[0].p, expected, 1e-9);
    EXPECT_NEAR (points[1].t, 1.0, 1e-12);
    // -31.767 cents of that is the reference: 1200 log2 (432 / 440), worked by python3's math.
    EXPECT_NEAR (1200.0 * std::log2 (432.0 / 440.0), -31.7667, 1e-4);
    EXPECT_TRUE (roll.notices.toastText ().startsWith ("Retuned 1 note to ")) << roll.notices.toastText ();
}

TEST_F (SnapFixture, ResetReturnsStaleNotesAndTheCountFollows)
{
    add (60, 0.0, 1.0, PitchCurve{{0.0, 0.14}, {1.0, 0.14}});
    add (64, 1.0, 1.0, PitchCurve{{0.0, -0.2}, {1.0, -0.2}});
    add (67, 2.0, 1.0, PitchCurve{{0.0, 0.0}, {0.5, 1.0}}); // bent: never stale
    EXPECT_EQ (snap.countStaleTunedNotes (), 2);
    snap.updateTuningFollowHint ();
    EXPECT_EQ (roll.notices.toastText (), "2 notes follow the old tuning - open Tuning Snap to update");

    paintModal ();
    EXPECT_EQ (modal.retuneText, "RESET 2 TO 12-TET");
    EXPECT_EQ (modal.statusText, "2 notes are still tuned while snap is off - RESET returns them to 12-TET (undoable)");
    const auto depth = undoDepth ();
    click (modal.retune);
    EXPECT_EQ (undoDepth (), depth + 1);
    EXPECT_EQ (roll.notices.toastText (), "Reset 2 notes to 12-TET");
    EXPECT_EQ (snap.countStaleTunedNotes (), 0);
    EXPECT_TRUE (snap.isOpen ());

    // Only bent notes left to retune: nothing changes.
    sequence.clear ();
    add (67, 2.0, 1.0, PitchCurve{{0.0, 0.0}, {0.5, 1.0}});
    choose ("5-Limit Major");
    snap.retuneToGrid ();
    EXPECT_EQ (roll.notices.toastText (), "Only bent notes here - their drawn curves are kept");
    sequence.clear ();
    snap.retuneToGrid ();
    EXPECT_EQ (roll.notices.toastText (), "No notes to retune");
}

TEST_F (SnapFixture, TheModalsControlsSelectSwitchAndClose)
{
    paintModal ();
    ASSERT_EQ (modal.presetRows.size (), builtInTuningPresets ().size ());
    const int edoHidden = presetIndex ("12-EDO");
    if (edoHidden >= 0)
    {
        EXPECT_TRUE (modal.presetRows[(size_t) edoHidden].isEmpty ()) << "EDO presets are the pills";
    }
    const int just = presetIndex ("5-Limit Major");
    ASSERT_FALSE (modal.presetRows[(size_t) just].isEmpty ());
    click (modal.presetRows[(size_t) just]);
    EXPECT_EQ (roll.getTuneSnap ().index, just);
    EXPECT_TRUE (roll.getTuneSnap ().on) << "choosing a row switches snap on";
    ASSERT_TRUE (roll.tuningSnap.loadedPreset.has_value ());
    EXPECT_EQ (roll.tuningSnap.loadedPreset->name, "5-Limit Major");

    paintOnce ();
    click (modal.toggle);
    EXPECT_FALSE (roll.getTuneSnap ().on);
    click (modal.scaleKey);
    EXPECT_EQ (roll.getTuneSnap ().rootSource, 1);
    EXPECT_EQ (AppSettings::instance ().jiRootSource, 1);
    click (modal.bassAuto);
    EXPECT_EQ (roll.getTuneSnap ().rootSource, 0);
    EXPECT_TRUE (modal.mts.isEmpty ()) << "no master here";

    // A press inside on no control keeps it open; outside or CLOSE closes it.
    snap.press ({modal.panel.getX () + 3, modal.panel.getY () + 3});
    EXPECT_TRUE (snap.isOpen ());
    click (modal.close);
    EXPECT_FALSE (snap.isOpen ());
    paintModal ();
    snap.press ({1.0f, 1.0f});
    EXPECT_FALSE (snap.isOpen ());
}

TEST_F (SnapFixture, ANineteenStepGridWarnsAndOffersItsPills)
{
    choose ("5-Limit Major");
    roll.setPitchDivision (19);
    const auto image = paintModal ();
    EXPECT_EQ (modal.retuneText, "RETUNE NOTES") << "the disabled form";
    ASSERT_EQ (modal.edoPills.size (), 9u);
    EXPECT_EQ (modal.edoPills[2].second, 19);
    EXPECT_EQ (modal.edoPills.back ().second, -1);
    // The amber warning band sits under the switch row.
    const auto band = image.getPixelAt ((int) modal.toggle.getX () + 4, (int) (modal.toggle.getBottom () + 14));
    EXPECT_GT (band.getRed (), band.getBlue ()) << "amber";
    test::writePng (image, "tuning-snap-19");

    roll.setPitchDivision (15);
    paintOnce ();
    click (modal.edoPills.back ().first);
    auto* dialog = dynamic_cast<PitchDivisionDialog*> (modal.divisionDialog.get ());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->currentValue (), 15);
    dialog->field.setText ("129", false);
    dialog->finish (dialog->currentValue ());
    EXPECT_EQ (roll.snapEdoDivisions (), 15) << "outside 2..128 is ignored";

    paintOnce ();
    click (modal.edoPills.back ().first);
    dialog = dynamic_cast<PitchDivisionDialog*> (modal.divisionDialog.get ());
    ASSERT_NE (dialog, nullptr);
    dialog->field.setText ("31", false);
    dialog->finish (dialog->currentValue ());
    EXPECT_EQ (roll.snapEdoDivisions (), 31);
}

TEST_F (SnapFixture, ChangingTheDivisionAsksAndConformIsOneStep)
{
    const int a = add (60, 0.0, 1.0);
    const int b = add (60, 1.0, 1.0);
    sequence.setNoteFineTune (a, 0.3);
    sequence.setNoteFineTune (b, 0.2);
    roll.syncFromModel ();
    paintModal ();
    const auto depth = undoDepth ();
    click (modal.edoPills[4].first); // 24
    EXPECT_EQ (roll.snapEdoDivisions (), 24);
    ASSERT_NE (confirm (), nullptr);
    EXPECT_EQ (confirm ()->getTitle (), "Grid changed to 24-EDO");
    confirm ()->onResult (true);
    EXPECT_EQ (undoDepth (), depth + 1);
    EXPECT_EQ (note (a).nn, 61);
    EXPECT_NEAR (note (a).mp, -0.5, 1e-9);
    EXPECT_EQ (note (b).nn, 60);
    EXPECT_NEAR (note (b).mp, 0.0, 1e-9);

    snap.changePitchDivision (12);
    ASSERT_NE (confirm (), nullptr);
    EXPECT_EQ (confirm ()->getTitle (), "Grid changed to 12-TET");
    confirm ()->onResult (false);
    EXPECT_EQ (note (a).nn, 61) << "Don't conform leaves the notes";
}

TEST_F (SnapFixture, TheReferenceIsClampedAndPaintedInItsField)
{
    snap.setReferencePitch (500.0);
    EXPECT_EQ (roll.getTuneSnap ().hz, 480.0);
    snap.setReferencePitch (100.0);
    EXPECT_EQ (roll.getTuneSnap ().hz, 380.0);
    snap.setReferencePitch (432.0);
    for (const int percent : {100, 200})
    {
        test::UiScale scale (percent);
        const auto image = paintModal ();
        test::writePng (image, "tuning-snap-" + juce::String (percent));
        EXPECT_GT (modal.reference.getWidth (), 40.0f * percent / 100.0f);
        // The panel body is painted over the dimmed roll.
        const auto inside = image.getPixelAt ((int) modal.panel.getCentreX (), (int) modal.panel.getY () + 6);
        const auto outside = image.getPixelAt (2, 2);
        EXPECT_NE (inside, outside) << percent;
    }
}

TEST_F (SnapFixture, AScaleImportIsSavedSelectedAndAnUnreadableOneRefused)
{
    auto file = home.path ().getChildFile ("seven.scl");
    file.replaceWithText ("Seven\n 7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n");
    tuningsnap::importScalaOrKeyboardMap (snap, file);
    EXPECT_TRUE (roll.getTuneSnap ().on);
    ASSERT_TRUE (roll.tuningSnap.loadedPreset.has_value ());
    EXPECT_EQ (roll.tuningSnap.loadedPreset->name, "Seven");
    EXPECT_EQ (roll.notices.toastText (), "Tuning Snap: Seven  (7 notes)");

    auto map = home.path ().getChildFile ("map.KBM");
    map.replaceWithText ("! map\n0\n0\n127\n60\n69\n432.0\n0\n");
    tuningsnap::importScalaOrKeyboardMap (snap, map);
    EXPECT_TRUE (roll.notices.toastText ().startsWith ("Keyboard map: 1/1 on C5, A5 = 432.00 Hz"))
        << roll.notices.toastText ();
    ASSERT_TRUE (roll.tuningSnap.loadedPreset.has_value ());
    EXPECT_TRUE (roll.tuningSnap.loadedPreset->name.contains ("@"));

    auto bad = home.path ().getChildFile ("bad.scl");
    bad.replaceWithText ("nothing here\n");
    const auto before = readTuningFile ().size ();
    tuningsnap::importScalaOrKeyboardMap (snap, bad);
    EXPECT_EQ (roll.notices.toastText (), "Not a readable Scala file: bad.scl");
    EXPECT_EQ (readTuningFile ().size (), before);
}
} // namespace

namespace
{
// The panel opens at its top again after a scrolled close; a tuning saved while the panel is open
// is listed at its next paint.
TEST_F (SnapFixture, AReopenedPanelStartsAtItsTopAgain)
{
    roll.setBounds (0, 0, 1200, 300);
    paintModal ();
    ASSERT_TRUE (modal.overflow);
    const juce::Point<float> inside (modal.panel.getX () + 6.0f, modal.toggle.getY () + 4.0f);
    ASSERT_FALSE (modal.list.contains (inside));
    snap.wheel (inside, -1.0f);
    paintOnce ();
    ASSERT_LT (modal.panel.getY (), -20.0f) << "the whole panel scrolled";
    click (modal.close);
    ASSERT_FALSE (snap.isOpen ());
    paintOnce ();
    paintModal ();
    EXPECT_FLOAT_EQ (modal.panel.getY (), 10.0f) << "reopened at its top";
}

TEST_F (SnapFixture, ATuningSavedWhileThePanelIsOpenIsListedAtItsNextPaint)
{
    paintModal ();
    const auto before = modal.presetRows.size ();
    auto file = home.path ().getChildFile ("five.scl");
    file.replaceWithText ("Five\n 5\n9/8\n5/4\n3/2\n5/3\n2/1\n");
    ASSERT_TRUE (writeTuningFile (loadScalaFile (file)).wasOk ());
    paintOnce ();
    EXPECT_EQ (modal.presetRows.size (), before + 1) << "the list is read at every paint";
}

TEST_F (SnapFixture, ADrawnNoteLandsOnTheTuningOnlyWhileSnapIsOn)
{
    const int a = add (64, 0.0, 1.0);
    const auto list = builtInTuningPresets ();
    auto state = chooseFixedTuning (false);
    const int fixed = state.index;
    ASSERT_GE (fixed, 0);
    tuningsnap::retuneForRootChange (roll.tuningSnap, a);
    EXPECT_TRUE (note (a).PP.empty ()) << "snap off: nothing moves";
    state.on = true;
    roll.setTuneSnap (state);
    tuningsnap::retuneForRootChange (roll.tuningSnap, a);
    ASSERT_EQ (note (a).PP.size (), 2u);
    EXPECT_NEAR (note (a).PP[0].p, list[(size_t) fixed].centsOffset (64, 0, 432.0) / 100.0, 1e-9);
}
TEST_F (SnapFixture, NotesDraggedOrRepeatedAndPointsDraggedLandOnTheTuning)
{
    const auto list = builtInTuningPresets ();
    auto state = chooseFixedTuning (true);
    const int fixed = state.index;
    ASSERT_GE (fixed, 0);
    const auto& tuning = list[(size_t) fixed];
    roll.syncTuning ();

    // A note dragged up two rows takes the tuned offset of its new key.
    const int a = add (64, 2.0, 2.0);
    paintOnce ();
    auto& g = roll.getGeometry ();
    const float rowH = g.pixelsPerRow ();
    const juce::Point<float> grab (g.beatToX (3.0), g.pitchToY (64) + rowH * 0.5f);
    test::PointerDriver pointer (roll);
    pointer.gesture (grab, grab.translated (0.0f, -2.0f * rowH));
    ASSERT_EQ (note (a).nn, 66);
    ASSERT_FALSE (note (a).PP.empty ());
    for (const auto& p : note (a).PP)
        EXPECT_NEAR (p.p, tuning.centsOffset (66, 0, 432.0) / 100.0, 1e-9);

    // The chosen points of a bent note, and only those.
    const int bent = add (60, 6.0, 2.0, {{0.0, 0.0}, {0.5, 0.9}, {1.0, 2.1}});
    tuningsnap::retunePitchPoints (roll.tuningSnap, {{bent, 1}});
    const auto points = note (bent).PP;
    EXPECT_DOUBLE_EQ (points[0].p, 0.0);
    EXPECT_DOUBLE_EQ (points[2].p, 2.1);
    // It lands on the tuned key nearest to where it was (60.9).
    double nearest = 0.0;
    for (int k = 55; k <= 66; ++k)
        if (const double tuned = k + tuning.centsOffset (k, 0, 432.0) / 100.0;
            std::abs (tuned - 60.9) < std::abs (nearest - 60.9))
            nearest = tuned;
    EXPECT_NEAR (points[1].p, nearest - 60.0, 1e-6);

    // A set of notes, as a repeat makes them; with snap off nothing moves.
    const int b = add (67, 10.0, 1.0), c = add (69, 11.0, 1.0);
    tuningsnap::retuneNoteSet (roll.tuningSnap, {b, c});
    EXPECT_NEAR (note (b).PP.front ().p, tuning.centsOffset (67, 0, 432.0) / 100.0, 1e-9);
    EXPECT_NEAR (note (c).PP.front ().p, tuning.centsOffset (69, 0, 432.0) / 100.0, 1e-9);
    state.on = false;
    roll.setTuneSnap (state);
    const int d = add (71, 12.0, 1.0);
    tuningsnap::retuneNoteSet (roll.tuningSnap, {d});
    EXPECT_TRUE (note (d).PP.empty ());
}
TEST_F (SnapFixture, NotesMovedCopiedOrPastedByKeysLandOnTheTuning)
{
    const auto list = builtInTuningPresets ();
    auto state = chooseFixedTuning (false);
    const int fixed = state.index;
    ASSERT_GE (fixed, 0);
    const auto& tuning = list[(size_t) fixed];
    roll.syncTuning ();
    const auto key = [] (int code, int mods, juce::juce_wchar c = 0) { return juce::KeyPress (code, Mods (mods), c); };
    const auto select = [this] (int id)
    {
        roll.rollView.selectedNoteIds = {id};
        roll.rollView.focusedNoteId = id;
    };

    // Snap off: a transpose leaves the curve alone.
    const int plain = add (64, 0.0, 1.0);
    select (plain);
    EXPECT_TRUE (roll.keyPressed (key (juce::KeyPress::upKey, Mods::shiftModifier)));
    EXPECT_TRUE (note (plain).PP.empty ());

    state.on = true;
    roll.setTuneSnap (state);
    struct Case
    {
        const char* name;
        juce::KeyPress press;
        int pitchAfter; // of the note moved, or of the new copy (which becomes the focused note)
    } cases[] = {
        {"nudge", key (juce::KeyPress::rightKey, Mods::shiftModifier), 64},
        {"transpose", key (juce::KeyPress::upKey, Mods::shiftModifier), 65},
        {"duplicate", key ('b', Mods::ctrlModifier, 'b'), 64},
        {"paste", key ('v', Mods::ctrlModifier, 'v'), 64},
        {"copy a semitone up", key (juce::KeyPress::upKey, Mods::ctrlModifier | Mods::shiftModifier), 65},
    };
    double start = 4.0;
    for (const auto& c : cases)
    {
        const int id = add (64, start, 1.0);
        start += 8.0;
        select (id);
        roll.keyPressed (key ('c', Mods::ctrlModifier, 'c'));
        roll.ruler.setPlayhead (start + 2.0);
        roll.editCommands.lastDuplicateIds.clear ();
        const auto undos = sequence.getUndoPushCount ();
        EXPECT_TRUE (roll.keyPressed (c.press)) << c.name;
        EXPECT_EQ (sequence.getUndoPushCount (), undos + 1) << c.name << ": the retune is part of the key's step";
        const auto landed = note (roll.rollView.focusedNoteId);
        EXPECT_EQ (landed.nn, c.pitchAfter) << c.name;
        ASSERT_FALSE (landed.PP.empty ()) << c.name;
        EXPECT_NEAR (landed.PP.front ().p, tuning.centsOffset (c.pitchAfter, 0, 432.0) / 100.0, 1e-9) << c.name;
    }
}

// The status line as a reader sees it: the painted modal, enlarged, through OCR.
TEST_F (SnapFixture, TheStatusLineReadsAsItIsMeant)
{
    if (! juce::File ("/usr/bin/tesseract").existsAsFile ())
        GTEST_SKIP () << "tesseract is not installed";
    add (60, 0.0, 1.0, PitchCurve{{0.0, 0.14}, {1.0, 0.14}});
    add (64, 1.0, 1.0, PitchCurve{{0.0, -0.2}, {1.0, -0.2}});
    add (62, 2.0, 1.0, PitchCurve{{0.0, 0.3}, {1.0, 0.3}});
    roll.setBounds (0, 0, 1200, 1400); // the whole panel on screen, status line and button too
    const auto image = paintModal ();
    ASSERT_EQ (modal.retuneText, "RESET 3 TO 12-TET");
    const auto area = modal.panel.getSmallestIntegerContainer ().getIntersection (image.getBounds ());
    ASSERT_FALSE (area.isEmpty ());
    const auto crop = image.getClippedImage (area);
    const auto large =
        crop.rescaled (crop.getWidth () * 3, crop.getHeight () * 3, juce::Graphics::highResamplingQuality);
    const auto folder = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots");
    folder.createDirectory ();
    const auto file = folder.getChildFile ("tuning-snap-status.png");
    file.deleteFile ();
    {
        juce::FileOutputStream out (file);
        juce::PNGImageFormat ().writeImageToStream (large, out);
    }
    const auto text = test::readPictureText (file, "6").toUpperCase ();
    EXPECT_TRUE (text.contains ("3 NOTES ARE STILL TUNED WHILE")) << text;
    EXPECT_TRUE (text.contains ("RESET RETURNS THEM TO 12-TET")) << text;
}

// A key of the keys column sounds where the tuning puts it: the bend is worked from the just
// ratios by hand (5/4 is 386.314 cents, 16/9 996.090, A = 432 Hz 31.767 cents flat), at 48
// semitones of bend range, 8192 / 48 units each.
TEST_F (SnapFixture, AKeyOfTheKeysColumnSoundsAtItsTunedPitch)
{
    test::FakeRollHost host;
    roll.setHost (&host);
    auto& settings = AppSettings::instance ();
    const bool keptPreview = settings.previewOnPianoKeys;
    settings.previewOnPianoKeys = true;
    const int bass = add (60, 0.0, 4.0);
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f); // pitch 72 on top, 60 in the middle
    paintOnce ();
    auto& g = roll.getGeometry ();
    test::PointerDriver pointer (roll);
    const auto bendOfKey = [&] (int key)
    {
        host.guiMidi.clear ();
        const juce::Point<float> at (4.0f, g.pitchToY (key) + g.pixelsPerRow () * 0.5f);
        pointer.press (at);
        pointer.release (at);
        for (const auto& m : host.guiMidi)
            if (m.isPitchWheel () && m.getChannel () == 16)
                return m.getPitchWheelValue ();
        return -1;
    };
    struct Case
    {
        const char* tuning;
        bool on;
        int division;
        double hz;
        bool overBass;
        int key, bend;
    };
    const std::vector<Case> cases{
        {"5-Limit Major", false, 12, 440.0, true, 64, 8192}, // Tuning Snap off: the plain key
        {"5-Limit Major", true, 12, 440.0, true, 64, 8169},  // E over a C bass: 5/4, 13.686 cents flat
        {"5-Limit Major", true, 12, 440.0, true, 70, 8185},  // B flat: 16/9, 3.910 cents flat
        {"5-Limit Major", true, 12, 440.0, true, 60, 8192},  // the root itself
        {"5-Limit Major", true, 12, 432.0, false, 64, 8138}, // no bass: its own root, at A = 432
        {"19-EDO", true, 19, 440.0, true, 61, 8237},         // step 2 of 19: 61.263
        {"5-Limit Major", true, 17, 440.0, true, 64, 8192},  // a grid the tuning does not fit
    };
    for (const auto& c : cases)
    {
        choose (c.tuning, c.on);
        snap.setReferencePitch (c.hz);
        roll.setPitchDivision (c.division);
        sequence.moveNote (bass, 60, c.overBass ? 0.0 : 8.0);
        roll.syncFromModel ();
        paintOnce ();
        const auto what = juce::String (c.tuning) + " key " + juce::String (c.key) + " at " + juce::String (c.hz)
                          + " Hz, " + juce::String (c.division) + " steps";
        EXPECT_EQ (tuningsnap::tuningBendForNote (roll.tuningSnap, c.key), c.bend) << what;
        // The press on the key itself, where the rows are the twelve keys.
        if (c.division == 12)
        {
            EXPECT_EQ (bendOfKey (c.key), c.bend) << what;
        }
    }
    roll.setHost (nullptr);
    settings.previewOnPianoKeys = keptPreview;
}

// With Tuning Snap on a root-dependent tuning, each key is written with its degree's ratio from
// the bass at the edit cursor; with Snap off the keys carry their plain names.
TEST_F (SnapFixture, TheKeysColumnWritesEachRowsRatioFromTheBass)
{
    add (62, 0.0, 4.0); // a D bass under the cursor
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    choose ("5-Limit Major");
    const auto withRatios = paintOnce ();
    const auto& keys = roll.rollView.keys;
    ASSERT_EQ (keys.tuningRoot, 2);
    EXPECT_EQ (keys.degreeTexts[62], "1/1");
    EXPECT_EQ (keys.degreeTexts[66], "5/4");
    EXPECT_EQ (keys.degreeTexts[69], "3/2");
    EXPECT_EQ (keys.degreeTexts[60], "16/9");
    test::writePng (withRatios, "tuning-snap-keys");

    choose ("5-Limit Major", false);
    const auto plain = paintOnce ();
    EXPECT_EQ (keys.tuningRoot, -1);
    EXPECT_TRUE (keys.degreeTexts[66].isEmpty ());
    // The C row (60, named at every zoom) is D's 16/9: its label is written differently.
    EXPECT_EQ (keys.degreeTexts[60], "");
    const auto& g = roll.getGeometry ();
    const int top = (int) g.pitchToY (60), bottom = (int) (g.pitchToY (60) + g.pixelsPerRow ());
    int changed = 0;
    for (int y = std::max (0, top); y < bottom; ++y)
        for (int x = 0; x < g.keysWidth; ++x)
            changed += withRatios.getPixelAt (x, y) != plain.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 20);
}
} // namespace

TEST_F (SnapFixture, ScaleHighlightDoneNamesTheNotesStillTunedToTheOldKeyRoot)
{
    add (60, 0.0, 1.0);
    add (64, 1.0, 1.0);
    add (67, 2.0, 1.0);
    auto state = roll.getTuneSnap ();
    state.rootSource = 1; // the tuning is built on the key's root
    roll.setTuneSnap (state);
    choose ("5-Limit Major");
    snap.retuneToGrid ();
    ASSERT_EQ (snap.countStaleTunedNotes (), 0);

    for (const int root : {0, 2})
    {
        roll.showToast ({}, 1);
        roll.launchers.showScaleHighlightDialog ();
        auto* dialog = dynamic_cast<ScaleHighlightDialog*> (roll.toolWindows.scaleHighlightDialog.get ());
        ASSERT_NE (dialog, nullptr);
        dialog->highlightOn = true;
        dialog->root = root;
        dialog->onChange ();
        dialog->onDone ();
        if (root == 0)
            EXPECT_TRUE (roll.notices.toastText ().isEmpty ()) << "the same root: nothing to say";
        else
            EXPECT_TRUE (roll.notices.toastText ().endsWith (" the old tuning - open Tuning Snap to update"))
                << roll.notices.toastText ();
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    }
}

TEST_F (SnapFixture, PointsMovedByKeysLandOnTheTuning)
{
    const auto list = builtInTuningPresets ();
    auto state = chooseFixedTuning (true);
    const int fixed = state.index;
    ASSERT_GE (fixed, 0);
    const auto& tuning = list[(size_t) fixed];
    roll.syncTuning ();
    const auto up = juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0);

    // A bent note: only the moved point lands on the tuning, the rest of the curve stays.
    PitchPoint a, b, c;
    b.t = 0.5;
    c.t = 1.0;
    c.p = 0.7;
    const int bent = add (64, 0.0, 1.0, {a, b, c});
    roll.rollView.selectedPoints = {{bent, 1}};
    const auto undos = sequence.getUndoPushCount ();
    EXPECT_TRUE (roll.keyPressed (up));
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1) << "the snap is part of the key's step";
    const auto moved = note (bent);
    ASSERT_EQ (moved.PP.size (), 3u);
    EXPECT_NEAR (moved.PP[1].p, 1.0 + tuning.centsOffset (65, 0, 432.0) / 100.0, 1e-9);
    EXPECT_DOUBLE_EQ (moved.PP[0].p, 0.0);
    EXPECT_DOUBLE_EQ (moved.PP[2].p, 0.7);

    // A note whose points all moved is one pitch again and is retuned whole: one value throughout.
    PitchPoint d, e;
    e.t = 1.0;
    const int flat = add (60, 4.0, 1.0, {d, e});
    roll.rollView.selectedPoints = {{flat, 0}, {flat, 1}};
    EXPECT_TRUE (roll.keyPressed (up));
    const auto whole = note (flat);
    ASSERT_FALSE (whole.PP.empty ());
    for (const auto& p : whole.PP)
        EXPECT_NEAR (p.p, whole.PP.front ().p, 1e-9);
    EXPECT_NE (whole.PP.front ().p, 1.0) << "on the tuning, not on the twelve-tone row";
}

TEST_F (SnapFixture, NotesLeftByACutOrADeleteFollowTheirNewBass)
{
    const juce::KeyPress keys[] = {juce::KeyPress (juce::KeyPress::deleteKey),
                                   juce::KeyPress ('x', Mods (Mods::ctrlModifier), 'x')};
    double start = 0.0;
    for (const auto& key : keys)
    {
        const int bass = add (60, start, 2.0), third = add (64, start, 2.0);
        start += 8.0;
        choose ("5-Limit Major");
        snap.retuneToGrid ();
        ASSERT_FALSE (note (third).PP.empty ());
        ASSERT_GT (std::abs (note (third).PP.front ().p), 0.05) << "a just third over the bass";
        roll.rollView.selectedNoteIds = {bass};
        roll.rollView.focusedNoteId = bass;
        const auto undos = undoDepth ();
        EXPECT_TRUE (roll.keyPressed (key)) << key.getTextDescription ();
        EXPECT_EQ (undoDepth (), undos + 1) << "the retune is part of the key's step";
        EXPECT_NEAR (note (third).PP.front ().p, 0.0, 1e-9) << key.getTextDescription () << ": alone, its own root";
    }
}

namespace
{
/** The tuning tests' fake master library, steered through its two extra functions. */
struct FakeMtsMaster
{
    FakeMtsMaster () : handle (dlopen (FAKE_MTS_MASTER, RTLD_NOW | RTLD_LOCAL))
    {
        if (handle != nullptr)
            set = reinterpret_cast<void (*) (bool, const double*, const char*)> (dlsym (handle, "FakeMts_Set"));
    }
    ~FakeMtsMaster ()
    {
        if (set != nullptr)
            set (false, nullptr, "");
        if (handle != nullptr)
            dlclose (handle);
    }
    void* handle;
    void (*set) (bool, const double*, const char*) = nullptr;
};
} // namespace

TEST_F (SnapFixture, ARunningMasterIsOfferedFollowedAndItsRetuningRecountsTheNotesLeftBehind)
{
    FakeMtsMaster master;
    ASSERT_NE (master.set, nullptr);
    std::array<double, 128> hz{};
    for (int k = 0; k < 128; ++k)
        hz[(size_t) k] = 440.0 * std::pow (2.0, (k - 69) / 12.0);
    master.set (true, hz.data (), "Plain");
    roll.tick.makeMtsClient = [] { return std::make_unique<MtsEspClient> (FAKE_MTS_MASTER); };
    add (60, 0.0, 1.0);

    // The modal asks the master before anything follows it: its row is there to choose.
    paintModal ();
    ASSERT_FALSE (modal.mts.isEmpty ()) << "a running master is offered";
    click (modal.mts);
    ASSERT_EQ (roll.getTuneSnap ().index, RollTuningSnap::mtsEspTuningIndex);
    ASSERT_TRUE (roll.getTuneSnap ().on);
    paintOnce ();
    for (int i = 0; i < 8; ++i)
        roll.tick.step ();
    EXPECT_EQ (modal.staleTunedNoteCount, 0) << "the note sits on the master's tuning";

    // The master moves C4 and E4 by 30 cents: within eight ticks the roll loads it and, with the
    // modal open, counts the note that still sounds the old tuning.
    hz[60] *= std::pow (2.0, 0.3 / 12.0);
    hz[64] *= std::pow (2.0, 0.3 / 12.0);
    master.set (true, hz.data (), "Plain");
    const int syncs = roll.getTuningSyncCount ();
    for (int i = 0; i < 7; ++i)
        roll.tick.step ();
    EXPECT_EQ (roll.getTuningSyncCount (), syncs) << "asked every eighth tick only";
    roll.tick.step ();
    EXPECT_GT (roll.getTuningSyncCount (), syncs);
    ASSERT_TRUE (snap.loadedPreset.has_value ());
    ASSERT_GT (snap.loadedPreset->keyPitches.size (), 60u);
    EXPECT_NEAR (snap.loadedPreset->keyPitches[60], 60.3, 1e-6);
    EXPECT_EQ (modal.staleTunedNoteCount, 1) << "the tuning hint is refreshed with the tuning";
    snap.close ();

    // A note dragged onto E4 lands on the master's pitch for it; once the master quits, the next
    // poll drops its table and a note dragged there lands on the plain key.
    auto& g = roll.getGeometry ();
    test::PointerDriver pointer (roll);
    const auto dragToE4 = [&] (int id, double beat)
    {
        paintOnce ();
        const float rowH = g.pixelsPerRow ();
        const juce::Point<float> grab (g.beatToX (beat + 0.5), g.pitchToY (62) + rowH * 0.5f);
        pointer.gesture (grab, grab.translated (0.0f, -2.0f * rowH));
        EXPECT_EQ (note (id).nn, 64);
    };
    const int b = add (62, 4.0, 1.0);
    dragToE4 (b, 4.0);
    ASSERT_FALSE (note (b).PP.empty ());
    EXPECT_NEAR (note (b).PP.front ().p, 0.3, 1e-6);
    master.set (false, nullptr, "");
    for (int i = 0; i < 8; ++i)
        roll.tick.step ();
    EXPECT_FALSE (snap.loadedPreset.has_value ()) << "no master, no table";
    const int c = add (62, 8.0, 1.0);
    dragToE4 (c, 8.0);
    for (const auto& p : note (c).PP)
        EXPECT_NEAR (p.p, 0.0, 1e-9) << "nothing of the old table is left";
}

// While the roll follows the master, its own timer keeps asking it, also when nothing else moves:
// a retuning made while the roll sits idle is loaded within a few hundred ms.
TEST_F (SnapFixture, AnIdleRollFollowingTheMasterStillPollsIt)
{
    FakeMtsMaster master;
    ASSERT_NE (master.set, nullptr);
    std::array<double, 128> hz{};
    std::generate (hz.begin (), hz.end (), [k = 0] () mutable { return 440.0 * std::pow (2.0, (k++ - 69) / 12.0); });
    master.set (true, hz.data (), "Plain");
    roll.tick.makeMtsClient = [] { return std::make_unique<MtsEspClient> (FAKE_MTS_MASTER); };
    snap.selectTuning (RollTuningSnap::mtsEspTuningIndex);
    ASSERT_TRUE (snap.loadedPreset.has_value ());
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (600); // the roll settles
    hz[60] *= std::pow (2.0, 0.3 / 12.0);
    master.set (true, hz.data (), "Plain");
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (800);
    EXPECT_TRUE (roll.isTimerRunning ());
    ASSERT_TRUE (snap.loadedPreset.has_value ());
    EXPECT_NEAR (snap.loadedPreset->keyPitches[60], 60.3, 1e-6);
}

// A scale whose tuning file cannot be written selects nothing and says nothing.
TEST_F (SnapFixture, AnImportWhoseSaveFailsSaysNothing)
{
    // A file where the tunings folder should be: nothing can be saved there.
    const auto folder = tuningsFolder ();
    ASSERT_TRUE (folder.deleteRecursively ());
    ASSERT_TRUE (folder.replaceWithText ("x"));
    auto file = home.path ().getChildFile ("five.scl");
    file.replaceWithText ("Five\n 5\n9/8\n5/4\n3/2\n5/3\n2/1\n");
    const auto before = roll.notices.toastText ();
    tuningsnap::importScalaOrKeyboardMap (snap, file);
    EXPECT_EQ (roll.notices.toastText (), before);
    EXPECT_FALSE (roll.getTuneSnap ().on);
    folder.deleteFile ();
}
