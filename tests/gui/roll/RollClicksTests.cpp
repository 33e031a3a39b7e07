/*
 * Sends press, drag and release events into a piano roll's mouse handlers and checks what they do
 * to notes, selection, menus, undo steps and the MIDI sent to the host. Most cases use a fixture
 * that builds the events itself and steps a millisecond counter, so hold times are exact; the
 * RollClicksWindow cases press a real window in real time and skip when no X display is ready.
 * Notes live in the sequence while the roll works on a cached copy, so a direct change to the
 * sequence needs syncFromModel before the next press. Settings, shortcuts and the stamp library
 * are shared by the whole process.
 */
#include "appearance/Theme.h"
#include "gui/kit/ConfirmDialog.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/roll/TuningSnapModal.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollScanTrace.h"
#include "gui/tools/generators/ChopDialog.h"
#include "gui/tools/harmony/CustomChordEditor.h"
#include "gui/tools/harmony/ScaleHighlightDialog.h"
#include "gui/tools/harmony/StampPalette.h"
#include "model/CurveMath.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/gui/roll/TuningChoice.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Snapshots.h"
#include "tests/support/TempHome.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h" // lenient X errors: the chooser's window meets atoms the test display lacks
#include "tools/expression/ExpressionPresets.h"
#include "tools/harmony/Stamps.h"
#include "tools/tuning/TuningPreset.h"

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <map>
#include <tuple>

using namespace quirkstave;
using test::noteOf;

namespace
{
using Mods = juce::ModifierKeys;
// The plain button states that the cases build on. withFlags returns a changed copy, so adding Alt
// or Shift for one press leaves these two as they are for the next.
const Mods left (Mods::leftButtonModifier), right (Mods::rightButtonModifier);

/** A roll on a fake host, pressed through its own mouseDown with real events, on a clock the test
    steps. The right-click settings the tests change are put back. */
struct ClickFixture : test::RollFixture
{
    test::TempHome home;
    // The roll belongs to the base class, so it is built before this host and destroyed after it.
    // That order is why the destructor has to take the host away from the roll.
    test::FakeRollHost host;
    // The time in milliseconds that the click and tick counters both read. It moves only when a
    // case moves it, so a press held for 249 ms and one held for 250 ms can be told apart without
    // any waiting.
    juce::uint32 now = 100000;
    AppSettings& settings = AppSettings::instance ();
    // Reads through the settings reference, so it must stay declared after it: members are
    // initialised in declaration order. The copy is taken before the constructor body switches two
    // of these values on.
    std::tuple<int, int, bool, bool, bool, int> kept{settings.rightClickMode,     settings.rightClickPointsMode,
                                                     settings.previewOnDraw,      settings.auditionWhilePlaying,
                                                     settings.previewOnPianoKeys, settings.pianoKeyUserWidth};
    std::vector<RollMenus::Kind> shownMenus;
    // Holds one callback for each entry of shownMenus, at the same index. Calling it with an item
    // id plays the user's choice of that item, since no menu is there to be clicked.
    std::vector<std::function<void (int)>> menuResults;

    // Prepares the roll in a fixed state: a host that records MIDI, a known view, a stepped clock
    // and menus that are recorded. A case that needs another zoom, clock or setting changes it in
    // its own body.
    ClickFixture ()
    {
        roll.setHost (&host);
        // A zoom of 5.12 shows 128 / 5.12 = 25 rows, and a vertical scroll of 55 puts pitch 127 -
        // 55 = 72 on the top row, so the rows run down to 48. The cases that zoom to 10.24 see
        // 12.5 rows, each twice as tall.
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f); // beats 0..32, pitch 72 on top, 60 in the middle
        // Both counters must read the same clock. The press stores its time through one and the
        // tick may judge the hold through the other, so two time bases would make the hold lengths
        // meaningless.
        roll.clicks.msCounter = [this] { return now; };
        roll.tick.msCounter = [this] { return now; };
        roll.menus.menuShownOverride =
            [this] (const juce::PopupMenu&, RollMenus::Kind kind, std::function<void (int)> f)
        {
            shownMenus.push_back (kind);
            menuResults.push_back (std::move (f));
        };
        // The cases that count note-ons need the auditions to sound whatever the stored settings
        // say, so both are forced on after their old values were kept.
        settings.previewOnDraw = settings.auditionWhilePlaying = true;
    }
    ~ClickFixture () override
    {
        // The host is destroyed before the base class's roll. Without this line the roll would
        // still hold the address of a dead host while it is being torn down.
        roll.setHost (nullptr);
        // The order of the references must match the order in kept. Several fields share the type
        // int or bool, so two swapped names would still compile and put the values back into the
        // wrong settings.
        std::tie (settings.rightClickMode, settings.rightClickPointsMode, settings.previewOnDraw,
                  settings.auditionWhilePlaying, settings.previewOnPianoKeys, settings.pianoKeyUserWidth) = kept;
    }

    /** The middle of a row at a beat. */
    juce::Point<float> at (double beat, double pitch) const
    {
        const auto& g = roll.getGeometry ();
        // Half a row is added to get from the row's edge to its middle. A fractional pitch works
        // too: 61.5 lands half a row above the middle of row 61, which is how a point bent by 1.5
        // semitones on a note at 60 is reached.
        return {g.beatToX (beat), g.pitchToY (pitch) + g.pixelsPerRow () * 0.5f};
    }
    /** A place at the beat on the note's body, away from its curve and its points. */
    std::optional<juce::Point<float>> bodyOffTheCurve (int id, double beat) const
    {
        const float x = roll.getGeometry ().beatToX (beat);
        // Walks down the beat's column one pixel at a time and takes the first place where the
        // note is hit but neither a curve segment nor a pitch point is. With short rows the
        // curve's hit zone can cover the whole body, so the callers use a tall zoom and check that
        // a place was found.
        for (float y = 0.0f; y < (float) roll.getHeight (); y += 1.0f)
            if (hit::noteAt (roll.rollView, x, y, false, false) == id
                && hit::curveSegmentAt (roll.rollView, x, y).first < 0
                && hit::pitchPointAt (roll.rollView, x, y).first < 0)
                return juce::Point<float> (x, y);
        return std::nullopt;
    }
    // Builds an event whose mouse-down position equals its position and whose down time equals its
    // own time. Asked for a drag distance or a press length, such an event answers zero, so
    // thresholds checked with it must come from what the roll recorded at the press. The real time
    // in it is unrelated to the stepped counter.
    juce::MouseEvent event (juce::Point<float> p, Mods mods, int clicks = 1) const
    {
        const auto time = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 const_cast<PianoRollEditor*> (&roll), const_cast<PianoRollEditor*> (&roll), time, p,
                                 time, clicks, false);
    }
    void press (juce::Point<float> p, Mods mods, int clicks = 1) { roll.mouseDown (event (p, mods, clicks)); }
    void drag (juce::Point<float> p, Mods mods) { roll.mouseDrag (event (p, mods)); }
    // A release carries no modifiers and no button. A case in which Shift must still be down at
    // the release calls mouseUp with an event of its own.
    void release (juce::Point<float> p) { roll.mouseUp (event (p, {})); }
    void click (juce::Point<float> p, Mods mods)
    {
        press (p, mods);
        release (p);
    }
    // Moves the clock first and then runs one timer callback, so the callback already sees the new
    // time. The argument is an absolute time: tickAt (now + 33) goes 33 ms on from wherever the
    // clock stands.
    void tickAt (juce::uint32 ms)
    {
        now = ms;
        roll.timerCallback ();
    }

    // Adds to the sequence and then refreshes the roll's cached copy. Without the sync a press
    // would be tested against the old set of notes and miss the new one.
    int add (const NoteData& n)
    {
        const int id = sequence.addNote (n);
        roll.syncFromModel ();
        return id;
    }
    // Reads the sequence itself, not the roll's cached copy, so it is right even straight after an
    // undo that has not been synced. For an id that is gone it records a failure and hands back a
    // default note; use exists where a missing note is an expected result.
    NoteData note (int id) const
    {
        NoteData n;
        EXPECT_TRUE (sequence.getNote (id, n));
        return n;
    }
    // Counts the steps through a scoped edit that ends with the return and publishes nothing.
    // Cases compare two readings, before and after a gesture, so the steps left by setting up the
    // notes do not matter.
    std::size_t undoDepth ()
    {
        NoteSequence::ScopedEdit edit (sequence);
        return edit.getUndoStepCount ();
    }
    // Asks the sequence for the note without recording a failure, for the cases where a deletion
    // is the expected outcome.
    bool exists (int id) const
    {
        NoteData n;
        return sequence.getNote (id, n);
    }
    /** A note of four beats whose curve bows up between its two points, under an LFO over all of
        it; returns its id and the point halfway along that curve, which the drawn note leaves. */
    std::pair<int, juce::Point<float>> addBowedNoteUnderLfo ()
    {
        PitchCurve points (2);
        // Handles are offsets from their point, sideways in fractions of the note's length and
        // upwards in semitones. These two pull the curve 8 semitones up from both ends, so it
        // arches high over the row although both points sit at 0.
        points[0].hox = 0.3, points[0].hoy = 8.0;
        points[1].t = 1.0, points[1].hix = -0.3, points[1].hiy = 8.0;
        PitchLfo lfo;
        lfo.t0 = 0.0, lfo.t1 = 1.0;
        // The LFO brings its own drawn points, both at offset 0. The line the note shows therefore
        // stays near its row while the note's own curve arches away from it, which separates the
        // two for the hit tests.
        lfo.GP = PitchCurve (2);
        lfo.GP[1].t = 1.0;
        const int id = add (test::noteOf (60, 2.0, 4.0).withPitch (points).with ([&] (NoteData& n) { n.LFO = {lfo}; }));
        const auto& g = roll.getGeometry ();
        const auto box = hit::noteBox (g, note (id));
        // The place is taken from the note's own curve at half its length, not from the LFO's
        // points. Callers check that noteAt finds no note there before they press it.
        return {id, {box.xAt (0.5), box.curveY (g, note (id), evaluatePitchCurve (points, 0.5))}};
    }
    int noteOnsOnAuditionChannel (int note) const
    {
        int count = 0;
        // isNoteOn is false for a note-on with velocity 0, so messages that really stop a note are
        // not counted as starts. Only channel 16 counts, which leaves out the chord channels 2 to
        // 9.
        for (const auto& m : host.guiMidi)
            count += m.isNoteOn () && m.getChannel () == 16 && m.getNoteNumber () == note ? 1 : 0;
        return count;
    }
};

/** A roll of its own with a host, for the cases that show it on a real window. */
struct HostedRoll
{
    // Members are destroyed from the last to the first. The roll goes before the host and the
    // sequence it refers to, and JUCE is shut down only after those three are gone, so keep this
    // order when adding a member.
    const test::TempHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    test::FakeRollHost host;
    PianoRollEditor roll{sequence};
    HostedRoll () { roll.setHost (&host); }
};

/** A note whose one expression layer spans each note, so a cut through it offers the shape chip. */
NoteData shapedOnEachNote (double start, double length)
{
    NoteData n = noteOf (60, start, length);
    auto spec = defaultExpressionToolSpec (0);
    spec.sp = 0;
    // The layer spans the whole note, from 0 to 1. The cut cases measure exactly this: after a
    // split halfway with the Split choice, the left piece covers 0 to 0.5 of the shape and the
    // right piece 0.5 to 1.
    n.ExprLayer.push_back (makeExpressionLayer (0, spec, 0.0, 1.0, length, 0.0, 1.0));
    return n;
}
} // namespace

//============================================================================== stage order
TEST_F (ClickFixture, AnOpenOverlayTakesThePressBeforeTheToolsAndClosesWhenPressedOutside)
{
    // Points at the flag that opens an overlay and at the rectangle its presses are tested
    // against, so one loop can treat overlays that live in four different objects alike.
    struct Case
    {
        const char* name;
        bool* flag;
        juce::Rectangle<float>* frame;
    };
    auto& m = roll.menus;
    auto& modals = roll.settingsModals;
    const Case cases[] = {{"preferences", &roll.panels.preferencesOpen, &roll.preferences.layout.frame},
                          {"set pitch", &m.overlays.setPitch, &m.frames.setPitch},
                          {"stretch", &m.overlays.stretchToBpm, &modals.stretch.frame},
                          {"mpe defaults", &m.overlays.mpeDefaults, &modals.expressionDefaults.frame},
                          {"camera", &roll.panels.cameraSettingsOpen, &modals.camera.frame},
                          {"playback", &roll.panels.playbackSettingsOpen, &modals.playback.frame},
                          {"tuning snap", &roll.panels.tuningSnapModalOpen, &m.frames.tuningSnap},
                          {"mpe record", &roll.panels.mpeRecordModalOpen, &modals.record.frame}};
    // The frame is laid around this point by hand, 50 px to each side, because nothing is painted
    // here that would lay it out. The point is also empty grid, so a press that got past the
    // overlay would draw a note and raise the count.
    const auto inside = at (2.0, 60.0);
    for (const auto& c : cases)
    {
        *c.flag = true;
        *c.frame = juce::Rectangle<float> (inside.x - 50, inside.y - 50, 100, 100);
        EXPECT_TRUE (roll.anyOverlayOpen ()) << c.name;
        click (inside, left);
        EXPECT_TRUE (*c.flag) << c.name << ": a press inside the frame keeps it open";
        EXPECT_EQ (sequence.getNoteCount (), 0) << c.name << ": the Pencil never saw the press";

        click (at (10.0, 60.0), left);
        EXPECT_FALSE (*c.flag) << c.name << ": a press outside closes it";
        EXPECT_EQ (sequence.getNoteCount (), 0) << c.name << ": and starts nothing else";
        *c.frame = {};
    }
    EXPECT_FALSE (roll.anyOverlayOpen ());

    // Adjust Timing has no frame in this check: it only has to count as an open overlay and keep
    // the Pencil from drawing at the place where the loop pressed before.
    roll.rollView.adjustTimingOpen = true;
    EXPECT_TRUE (roll.anyOverlayOpen ());
    click (inside, left);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "Adjust Timing stops the tools too";
}

// Sends presses to the stages that come before the tools: the notice, the paint probe, the
// audition scrub, the double press, the keys column and the areas outside the song. The sequence
// starts empty and the Pencil is the tool, so a press that slips through a stage shows up as a
// note.
TEST_F (ClickFixture, EachPressReachesTheStageThatOwnsIt)
{
    roll.showNotice ("Heads up", "detail", 2.0f);
    const auto closeBox = at (3.0, 62.0);
    // The close box is normally known from painting. It is set by hand here, 5 px around a place
    // on the empty grid, so that the press would draw a note if the notice did not take it.
    roll.painter.painted.noticeClose = juce::Rectangle<float> (closeBox.x - 5, closeBox.y - 5, 10, 10);
    click (closeBox, left);
    EXPECT_FALSE (roll.notices.isVisible ());
    EXPECT_EQ (sequence.getNoteCount (), 0) << "the notice's close box takes the press alone";

    click (at (2.0, 60.0), left.withFlags (Mods::ctrlModifier | Mods::shiftModifier | Mods::altModifier));
    EXPECT_TRUE (roll.notices.toastText ().startsWith ("Paint probe: copied to clipboard + "));
    // The toast names the file it wrote after the first " + ". Cutting the text there gives the
    // path, and the check is that a file really exists at it.
    EXPECT_TRUE (juce::File (roll.notices.toastText ().fromFirstOccurrenceOf (" + ", false, false)).existsAsFile ());
    EXPECT_EQ (sequence.getNoteCount (), 0) << "the paint probe edits nothing";

    // Alt must win over the right-click menus: the scrub starts and no menu is requested. The
    // release ends it before the next step presses with another button.
    press (at (2.0, 60.0), right.withFlags (Mods::altModifier));
    EXPECT_TRUE (roll.clicks.records.auditionScrubActive) << "alt + right scrubs";
    EXPECT_TRUE (shownMenus.empty ());
    release (at (2.0, 60.0));

    press (at (2.0, 60.0), left, 2);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "a double press belongs to the double-click handler";

    click ({20.0f, at (2.0, 60.0).y}, left);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "the keys column is no grid";

    // With the scroll at -2 the view begins two beats before the song, so beat -0.5 is on screen
    // and can be pressed. The notice answers only a plain press; Ctrl still starts a selection box
    // from there, which is handy for catching notes at beat 0.
    roll.getGeometry ().scrollX = -2.0f; // the view starts before bar 1
    click (at (-0.5, 60.0), left);
    EXPECT_EQ (roll.notices.toastText (), "Before bar 1 - the song starts at the bright line");
    EXPECT_EQ (sequence.getNoteCount (), 0);
    press (at (-0.5, 60.0), left.withFlags (Mods::ctrlModifier));
    EXPECT_EQ (roll.gestures.activeGesture, (int) GestureKind::boxSelect) << "Highlight Select may start there";
    release (at (-0.5, 60.0));
    roll.clearActiveGesture ();
    roll.getGeometry ().scrollX = 0.0f;

    // A vertical scroll of -10 puts pitch 127 + 10 = 137 on the top row. The press 3 px below the
    // header therefore hits a row that has no key.
    roll.setView (0.0f, -10.0f, 2.0f, 5.12f); // rows above note 127 in view
    click ({roll.getGeometry ().beatToX (2.0), (float) roll.getGeometry ().headerHeight + 3.0f}, left);
    EXPECT_EQ (roll.notices.toastText (), "Past the end of the keyboard - no notes out here");
    EXPECT_EQ (sequence.getNoteCount (), 0);
    // Here both limits are broken by one press, and the message shows which check comes first.
    roll.getGeometry ().scrollX = -2.0f; // before bar 1 and above the keyboard: the beat decides
    click ({roll.getGeometry ().beatToX (-0.5), (float) roll.getGeometry ().headerHeight + 3.0f}, left);
    EXPECT_EQ (roll.notices.toastText (), "Before bar 1 - the song starts at the bright line");
    EXPECT_EQ (sequence.getNoteCount (), 0);
}

//============================================================================== the Pencil
TEST_F (ClickFixture, ThePencilDrawsANoteWithTheDefaultsAuditionsItAndUndoRemovesIt)
{
    // Follows one note from press to undo. The press at 2.2 must give start 2.0, length 0.5,
    // focus, selection, one undo step and a sounding note, all before the button comes up.
    roll.setNoteLength (0.5);
    const auto undos = sequence.getUndoPushCount ();
    const auto p = at (2.2, 60.0);
    press (p, left);
    ASSERT_EQ (sequence.getNoteCount (), 1);
    const auto& n = roll.getNotes ().front ();
    EXPECT_EQ (n.nn, 60);
    EXPECT_DOUBLE_EQ (n.start, 2.0) << "snapped to the beat grid";
    EXPECT_DOUBLE_EQ (n.len, 0.5) << "the last note length";
    EXPECT_EQ (roll.rollView.focusedNoteId, n.id);
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int> ({n.id}));
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1) << "one undo step";
    EXPECT_EQ (noteOnsOnAuditionChannel (60), 1) << "the drawn note sounds on channel 16";
    ASSERT_FALSE (host.guiMidi.empty ());
    EXPECT_TRUE (host.guiMidi.back ().isNoteOn ());
    EXPECT_EQ (host.guiMidi.back ().getVelocity (), 80);

    // A Shift drag sets its length on the grid; the release stops the audition and keeps the length.
    drag (at (4.6, 60.0), left.withFlags (Mods::shiftModifier));
    // The start stays at 2.0 while the end follows the pointer to the grid: 4.6 goes to beat 5,
    // and 5 - 2 gives 3 beats.
    EXPECT_DOUBLE_EQ (roll.getNotes ().front ().len, 3.0);
    release (at (4.6, 60.0));
    ASSERT_GE (host.guiMidi.size (), 2u);
    // The order of the last two messages matters: first the note stops, then the pitch wheel goes
    // back to 8192, the centre of its 14-bit range. A bend left on the channel would detune the
    // next audition.
    EXPECT_TRUE (host.guiMidi[host.guiMidi.size () - 2].isNoteOff ());
    EXPECT_TRUE (host.guiMidi.back ().isPitchWheel () && host.guiMidi.back ().getPitchWheelValue () == 8192)
        << "the release leaves channel 16 unbent";
    EXPECT_DOUBLE_EQ (roll.getNoteLength (), 3.0);

    // A single undo takes away the note together with the length dragged afterwards, so the drag
    // must not have made a step of its own.
    sequence.undo ();
    roll.syncFromModel ();
    EXPECT_EQ (sequence.getNoteCount (), 0);
}

TEST_F (ClickFixture, ThePencilDrawsAfterANoteThatEndsBeforeThePointer)
{
    // The note ends at 1.0 + 1.2 = 2.2, off the beat grid. That leaves a gap between the snapped
    // place 2.0 and the pointer at 2.45, the only region where the snapped start would fall inside
    // a note that the pointer is already past.
    add (noteOf (60, 1.0, 1.2)); // 1.0 .. 2.2
    roll.setNoteLength (1.0);
    // The pointer at 2.45 snaps back to 2.0, inside the note, which ended before the pointer: the
    // new note starts at its end.
    click (at (2.45, 60.0), left);
    ASSERT_EQ (sequence.getNoteCount (), 2);
    EXPECT_DOUBLE_EQ (roll.getNotes ().back ().start, 2.2);

    // Alt, with Add Pitch Points bound elsewhere: no snapping and the shortest note.
    auto& shortcuts = ShortcutRegistry::instance ();
    const int keptModifier = shortcuts.modifierBinding (1).modifier;
    // Binding 1 is Add Pitch Points and sits on Alt by default. While it does, an Alt click means
    // a pitch point, so it is moved away for this one click. The old value goes back before the
    // next assertion, because a failing ASSERT leaves the body and the registry is shared with
    // later cases.
    shortcuts.setModifier (1, 2);
    click (at (5.3, 60.0), left.withFlags (Mods::altModifier));
    shortcuts.setModifier (1, keptModifier);
    ASSERT_EQ (sequence.getNoteCount (), 3);
    EXPECT_NEAR (roll.getNotes ().back ().start, 5.3, 0.03);
    // The shortest note is 1/32 of a beat, whatever length the last note had; the 1.0 set above
    // must not be used here.
    EXPECT_DOUBLE_EQ (roll.getNotes ().back ().len, 1.0 / 32.0);
}

// Builds a curve click by click. The first click makes a note of 1/32 beat with one point at its
// start, and each later click past the end stretches the note and adds a point there. Times are
// stored as fractions of the length, so growing the note means recomputing the earlier ones.
TEST_F (ClickFixture, AddPitchPointsClicksStartACurveWithATinyNoteAndThenGrowIt)
{
    const auto alt = left.withFlags (Mods::altModifier); // the Add Pitch Points modifier by default
    click (at (2.2, 60.0), alt);
    ASSERT_EQ (sequence.getNoteCount (), 1);
    auto n = roll.getNotes ().front ();
    EXPECT_DOUBLE_EQ (n.start, 2.0);
    EXPECT_DOUBLE_EQ (n.len, 1.0 / 32.0);
    ASSERT_EQ (n.PP.size (), 1u);
    EXPECT_DOUBLE_EQ (n.PP[0].t, 0.0);
    EXPECT_DOUBLE_EQ (n.PP[0].p, 0.0);
    EXPECT_EQ (roll.rollView.focusedNoteId, n.id);

    const auto undos = sequence.getUndoPushCount ();
    press (at (4.0, 62.0), alt);
    n = roll.getNotes ().front ();
    // The note runs from its start at 2.0 to the press at 4.0. The new point sits at the new end,
    // so its time is 1.0 and its pitch is 62 - 60 = 2.
    EXPECT_DOUBLE_EQ (n.len, 2.0) << "past its end the note grows to the press";
    ASSERT_EQ (n.PP.size (), 2u);
    EXPECT_DOUBLE_EQ (n.PP[1].t, 1.0);
    EXPECT_NEAR (n.PP[1].p, 2.0, 1e-9) << "two rows up, snapped to the semitone";
    EXPECT_EQ (roll.rollView.selectedPoints, (std::set<std::pair<int, int>>{{n.id, 1}}));
    // While the button is down the new point can still have handles pulled out of it by a drag.
    // The release without a drag must leave the point and the note count alone.
    EXPECT_TRUE (roll.clicks.records.pendingHandlePull);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    release (at (4.0, 62.0));
    EXPECT_EQ (sequence.getNoteCount (), 1);

    // Grown again, the curve drawn so far keeps its beats: the point at beat 4 stays there.
    click (at (6.0, 61.0), alt);
    n = roll.getNotes ().front ();
    EXPECT_DOUBLE_EQ (n.len, 4.0);
    ASSERT_EQ (n.PP.size (), 3u);
    // The point was at time 1.0 of a 2-beat note, which is beat 4. In the 4-beat note the same
    // beat is (4 - 2) / 4 = 0.5; kept at 1.0 it would slide to beat 6 with the end.
    EXPECT_NEAR (n.PP[1].t, 0.5, 1e-9);
    EXPECT_NEAR (n.PP[1].p, 2.0, 1e-9);
    EXPECT_DOUBLE_EQ (n.PP[2].t, 1.0);
    EXPECT_NEAR (n.PP[2].p, 1.0, 1e-9);
}

// On a loaded tuning the Add Pitch Points click lands its point on the tuning, as a dragged point does.
TEST_F (ClickFixture, AnAddPitchPointsClickOnTheTuningLandsOnIt)
{
    add (noteOf (48, 0.0, 8.0)); // the C bass the tuning follows
    test::chooseTuning (roll, "5-Limit Major");
    const auto alt = left.withFlags (Mods::altModifier);
    click (at (2.0, 60.0), alt);
    ASSERT_EQ (sequence.getNoteCount (), 2);
    const int id = roll.rollView.focusedNoteId;
    ASSERT_NE (roll.findCachedNote (id), nullptr);
    // A segment is marked as selected by hand so that the click has something to clear. Left in
    // place, it would move along with the new point in the next drag of the selection.
    roll.rollView.selectedSegments = {{id, 0}};
    click (at (4.0, 64.0), alt);
    const auto n = *roll.findCachedNote (id);
    ASSERT_EQ (n.PP.size (), 2u);
    // 5/4 is 386.3 cents, so the point lands at 3.863 semitones over the note's 60. The click
    // itself is on row 64, which without the tuning would give exactly 4.
    EXPECT_NEAR (n.PP[1].p, 3.863, 0.002) << "the just third 5/4 over C, not the tempered 4";
    EXPECT_TRUE (roll.rollView.selectedSegments.empty ()) << "the added point alone is selected";
}

// Presses one note in its middle, near its end and near its start and reads from the click records
// what was grabbed. A grab of the body takes an undo step and sounds the note at the press, before
// any movement.
TEST_F (ClickFixture, ThePencilGrabsANoteToMoveAndItsEdgesToResize)
{
    const int a = add (noteOf (60, 2.0, 2.0));
    const auto undos = sequence.getUndoPushCount ();
    press (at (3.0, 60.0), left);
    EXPECT_EQ (sequence.getNoteCount (), 1) << "a press on a note draws nothing";
    EXPECT_TRUE (roll.clicks.records.moveActive);
    EXPECT_EQ (roll.gestures.activeGesture, (int) GestureKind::noteMove);
    EXPECT_EQ (roll.rollView.focusedNoteId, a);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    EXPECT_EQ (noteOnsOnAuditionChannel (60), 1) << "a grabbed note sounds";
    release (at (3.0, 60.0));
    // The gesture is cleared by hand between the steps, so the next press starts from an idle roll
    // and not from whatever the release left active.
    roll.clearActiveGesture ();

    const auto& g = roll.getGeometry ();
    // One pixel inside the end counts as the end zone, one pixel inside the start as the start
    // edge. The start edge relies on the note still being selected from the first press.
    press ({g.beatToX (4.0) - 1.0f, at (3.0, 60.0).y}, left);
    EXPECT_TRUE (roll.clicks.records.resizeActive);
    EXPECT_FALSE (roll.clicks.records.resizeLeftEdge) << "the end zone";
    release (at (3.0, 60.0));
    press ({g.beatToX (2.0) + 1.0f, at (3.0, 60.0).y}, left);
    EXPECT_TRUE (roll.clicks.records.resizeLeftEdge) << "the start edge of the selected note";
    release (at (3.0, 60.0));

    // The first note is still the current one here, and Shift on the second brings both into the
    // selection, so the duplicate would copy the pair and not only the pressed note.
    const int b = add (noteOf (64, 2.0, 2.0));
    press (at (3.0, 64.0), left.withFlags (Mods::shiftModifier));
    EXPECT_TRUE (roll.clicks.records.duplicateArmed) << "Shift arms a duplicate";
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int> ({a, b})) << "the current note and the pressed one";
    release (at (3.0, 64.0));
}

TEST_F (ClickFixture, ANoteThePencilDrawsLandsOnTheTuningSnapTuning)
{
    // The held note at 60 is what the tuning measures from. The new note keeps its key number 64
    // and gets the difference as a bend on its first point: 3.8631 - 4 = -0.1369 semitones.
    test::chooseTuning (roll, "5-Limit Major");
    add (noteOf (60, 0.0, 4.0));
    click (at (2.0, 64.0), left);
    const auto notes = sequence.getNotesCopy ();
    // The note is looked up by its pitch because the sequence now holds two, and the order of the
    // copy should not matter to the check.
    const auto drawn = std::find_if (notes.begin (), notes.end (), [] (const NoteData& n) { return n.nn == 64; });
    ASSERT_NE (drawn, notes.end ());
    ASSERT_FALSE (drawn->PP.empty ());
    EXPECT_NEAR (drawn->PP.front ().p, -0.1369, 0.002) << "the just third over the C";
}

TEST_F (ClickFixture, TheAddPitchPointsModifierDraggedOnACurvedNoteBendsTheSegmentUnderThePress)
{
    // The curve bows well above the straight chord between its two points: a press on the chord
    // is on the note but far from its curve.
    PitchCurve points (2);
    // Handles of 8 semitones lift the curve far above the row while both points stay at 0, so a
    // press at offset 0 in the middle is well clear of the curve's hit zone.
    points[0].hox = 0.3, points[0].hoy = 8.0;
    points[1].t = 1.0, points[1].hix = -0.3, points[1].hiy = 8.0;
    const int id = add (noteOf (60, 2.0, 4.0).withPitch (points));
    const auto& g = roll.getGeometry ();
    const auto box = hit::noteBox (g, note (id));
    const juce::Point<float> start{box.xAt (0.5), box.curveY (g, note (id), 0.0)};
    // These two checks guard the setup: the place must hit the note and must not hit the curve. If
    // either failed, the press below would take another path and the case would prove nothing.
    ASSERT_EQ (hit::noteAt (roll.rollView, start.x, start.y, false, false), id);
    ASSERT_LT (hit::curveSegmentAt (roll.rollView, start.x, start.y).first, 0);
    const auto before = note (id).PP;
    const auto alt = left.withFlags (Mods::altModifier);
    press (start, alt);
    drag (start.translated (0.0f, -30.0f), alt);
    release (start.translated (0.0f, -30.0f));
    const auto bent = note (id);
    ASSERT_EQ (bent.PP.size (), 2u) << "a drag adds no point";
    // Bending with this modifier also breaks the handles at both ends, so that the segment can
    // bend without pulling its neighbours along.
    EXPECT_TRUE (bent.PP[0].broken && bent.PP[1].broken);
    // Either handle may take the bend, depending on where along the segment the press was, so it
    // is enough that one of the two moved.
    EXPECT_TRUE (bent.PP[0].hoy != before[0].hoy || bent.PP[1].hiy != before[1].hiy) << "the segment bent";
    EXPECT_DOUBLE_EQ (bent.start, 2.0) << "the note stays where it is";
}

// A press 2 px past the end of a note whose LFO already has drawn points must start no resize and
// change no length. The grab inside the end is not touched by this rule.
TEST_F (ClickFixture, ANoteWithRenderedLfoPointsHasNoEndEdgeOutsideIt)
{
    PitchLfo lfo;
    lfo.GP = PitchCurve (2);
    lfo.GP[1].t = 1.0;
    const int id = add (noteOf (60, 2.0, 2.0).with ([&] (NoteData& n) { n.LFO = {lfo}; }));
    const auto& g = roll.getGeometry ();
    press ({g.beatToX (4.0) + 2.0f, at (3.0, 60.0).y}, left);
    EXPECT_FALSE (roll.clicks.records.resizeActive);
    EXPECT_DOUBLE_EQ (note (id).len, 2.0);
    release ({g.beatToX (4.0) + 2.0f, at (3.0, 60.0).y});
}

TEST_F (ClickFixture, ALanePointOfTheCurrentNoteGrabbedInTheLaneSubModeSoundsTheNote)
{
    const int id = add (noteOf (60, 2.0, 4.0));
    std::vector<AutomationPoint> lane (3);
    // Three pressure points at times 0, 0.5 and 1. The middle one holds 0.8 and lies at beat 2 + 4
    // * 0.5 = 4, which is the point pressed below.
    lane[0].v = 0.5, lane[1].t = 0.5, lane[1].v = 0.8, lane[2].t = 1.0, lane[2].v = 0.5;
    sequence.setPressurePoints (id, lane);
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = id;
    roll.clicks.pencilSubMode = 2; // pressure
    const auto& g = roll.getGeometry ();
    // The lane is five rows high above its baseline, so a value of 0.8 is drawn 0.8 * 5 = 4 rows
    // up. The place is worked out the same way here to hit the point itself.
    const juce::Point<float> point{g.beatToX (4.0),
                                   roll.clicks.laneBaseline (note (id)) - 5.0f * g.pixelsPerRow () * 0.8f};
    host.guiMidi.clear ();
    press (point, left);
    EXPECT_TRUE (roll.clicks.records.laneDrag.active);
    EXPECT_EQ (noteOnsOnAuditionChannel (60), 1);
    const auto pressure =
        std::find_if (host.guiMidi.begin (), host.guiMidi.end (),
                      [] (const juce::MidiMessage& m) { return m.isChannelPressure () && m.getChannel () == 16; });
    ASSERT_NE (pressure, host.guiMidi.end ());
    // 0.8 * 127 = 101.6, which goes out as 102. The tolerance of 1 covers either way of rounding.
    EXPECT_NEAR (pressure->getChannelPressureValue (), 102, 1) << "the lane's value at the point";
    release (point);
    roll.clicks.pencilSubMode = 0;
}

// Grabs the same note once in Auto and once in Manual mode and compares the three expression
// values sent before it sounds. All three sources hold different numbers, so a value taken from
// the wrong place changes the list.
TEST_F (ClickFixture, AGrabbedNoteSoundsWithItsOwnFirstExpressionInAutoModeAndTheFixedValuesInManual)
{
    const int id = add (noteOf (60, 2.0, 4.0));
    std::vector<AutomationPoint> pressure (2);
    pressure[0].v = 0.3, pressure[1].t = 1.0, pressure[1].v = 0.9;
    sequence.setPressurePoints (id, pressure);
    roll.syncFromModel ();
    auto& defaults = roll.design.expressionDefaults;
    // These leftovers would go out as 114, 13 and 102 for pan, slide and pressure if Auto mode
    // used them instead of the grabbed note's own values.
    defaults.lastPressure = 0.8, defaults.lastSlide = 0.1, defaults.lastPan = 0.9; // an earlier edit
    defaults.manualPressure = 0.2, defaults.manualSlide = 0.7, defaults.manualPan = 1.0;
    const auto expression = [this]
    {
        // Controller 10 carries pan and controller 74 slide, while pressure is a channel pressure
        // message. The list keeps the order of sending, so the case also fails if the three are
        // sent in another order.
        std::vector<int> sent; // pan, slide, pressure on channel 16, in the order they went
        for (const auto& m : host.guiMidi)
            if (m.getChannel () == 16 && m.isController ()
                && (m.getControllerNumber () == 10 || m.getControllerNumber () == 74))
                sent.push_back (m.getControllerValue ());
            else if (m.getChannel () == 16 && m.isChannelPressure ())
                sent.push_back (m.getChannelPressureValue ());
        return sent;
    };
    struct Case
    {
        int mode;
        std::vector<int> sent;
    };
    // Auto: the note's first pressure point (0.3), slide and pan without points at 0.5.
    for (const auto& c : {Case{0, {64, 64, 38}}, Case{1, {127, 89, 25}}})
    {
        SCOPED_TRACE (c.mode);
        defaults.mode = c.mode;
        // Without the reset, the second round would press a note that is already selected and
        // current, and that press could take a different path from the first.
        roll.rollView.selectedNoteIds.clear ();
        roll.rollView.focusedNoteId = -1;
        host.guiMidi.clear ();
        const auto body = at (3.0, 60.0);
        press (body, left);
        ASSERT_TRUE (roll.clicks.records.moveActive);
        EXPECT_EQ (expression (), c.sent);
        release (body);
    }
    EXPECT_DOUBLE_EQ (defaults.lastPressure, 0.3) << "the grab left its values for Auto mode";
    EXPECT_DOUBLE_EQ (defaults.lastSlide, 0.5);
    EXPECT_DOUBLE_EQ (defaults.lastPan, 0.5);

    // In Auto mode a note drawn next starts from the grabbed note's values.
    defaults.mode = 0;
    // Beat 8.2 on row 64 is clear of the grabbed note, which ends at beat 6, so this press draws.
    // The new note's pressure and slide points must start at 0.3 and 0.5, not at the 0.8 and 0.1
    // set earlier.
    press (at (8.2, 64.0), left);
    release (at (8.2, 64.0));
    ASSERT_EQ (sequence.getNoteCount (), 2);
    const auto& drawn = roll.getNotes ().back ();
    ASSERT_FALSE (drawn.PressP.empty ());
    EXPECT_DOUBLE_EQ (drawn.PressP.front ().v, 0.3);
    EXPECT_DOUBLE_EQ (drawn.SlideP.front ().v, 0.5);
}

// A point added in a Pencil lane mode before a lane LFO leaves the LFO on the points it was
// anchored on, so it stays where it was.
TEST_F (ClickFixture, ALanePointAddedBeforeALaneLfoKeepsTheLfoOnItsPoints)
{
    const int id = add (noteOf (60, 2.0, 4.0));
    std::vector<AutomationPoint> lane (3);
    lane[0].v = 1.0, lane[1].t = 0.5, lane[1].v = 0.8, lane[2].t = 1.0, lane[2].v = 0.8;
    sequence.setPressurePoints (id, lane);
    {
        // The edit lives in its own block so that it is finished before the roll syncs. publish is
        // what makes the change count; the sync after the block then copies it into the roll.
        NoteSequence::ScopedEdit edit (sequence);
        ExpressionLfo lfo;
        // The LFO is anchored on points 1 and 2, which lie at 0.5 and 1.0. A point inserted before
        // them moves both indices up by one, and the LFO has to follow or it would cover 0.25 to
        // 0.5 instead.
        lfo.type = 0, lfo.ai0 = 1, lfo.ai1 = 2, lfo.t0 = 0.5, lfo.t1 = 1.0;
        edit.findNoteForEdit (id)->ExprLFO.push_back (lfo);
        edit.publish ();
    }
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = id;
    roll.clicks.pencilSubMode = 2; // pressure
    const auto& g = roll.getGeometry ();
    // Beat 3 is a quarter into the note, and the height stands for a value of 0.3. The lane runs
    // from 1.0 to 0.8 there, so the place is far from the existing points and line. The local name
    // hides the fixture's at helper until the end of the body.
    const juce::Point<float> at{g.beatToX (3.0),
                                roll.clicks.laneBaseline (note (id)) - 5.0f * g.pixelsPerRow () * 0.3f};
    const auto undos = sequence.getUndoPushCount ();
    click (at, left);
    const auto n = note (id);
    ASSERT_EQ (n.PressP.size (), 4u);
    EXPECT_NEAR (n.PressP[1].t, 0.25, 1e-9) << "the new point, in time order";
    ASSERT_EQ (n.ExprLFO.size (), 1u);
    EXPECT_EQ (n.ExprLFO[0].ai0, 2);
    EXPECT_EQ (n.ExprLFO[0].ai1, 3);
    EXPECT_NEAR (n.ExprLFO[0].t0, 0.5, 1e-9) << "the LFO did not move";
    EXPECT_TRUE (n.prEd);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    roll.clicks.pencilSubMode = 0;
}

//============================================================================== right presses
TEST_F (ClickFixture, RightPressesDeleteOrOpenTheNoteMenuByTheRightClickMode)
{
    // Gives the settings value, how long the button is held and what must come of it. A deletion
    // and a menu exclude each other, and only mode 1 with a short hold deletes.
    struct Case
    {
        const char* name;
        int mode;
        juce::uint32 heldMs;
        bool deleted;
        int menus;
    };
    const Case cases[] = {
        {"quick, delete mode", 1, 120, true, 0},
        {"held, delete mode", 1, 260, false, 1},
        {"quick, menu mode", 0, 120, false, 1},
        {"held, menu mode", 0, 600, false, 1},
    };
    for (const auto& c : cases)
    {
        settings.rightClickMode = c.mode;
        roll.rollView.selectedNoteIds.clear ();
        roll.rollView.focusedNoteId = -1;
        const int id = add (noteOf (60, 2.0, 2.0));
        const int menusBefore = roll.menus.noteMenuRequests;
        const auto undos = sequence.getUndoPushCount ();
        press (at (3.0, 60.0), right);
        EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int> ({id})) << c.name << ": the note is selected first";
        // Steps the editor's tick every 33 ms as long as the hold lasts and adds the rest
        // afterwards. For 260 ms that is seven ticks, 231 ms, and then 29 more, so no tick sees
        // the quarter second pass and the menu comes from the release. At 600 ms the ticks run
        // past the limit, and there must still be only one menu.
        for (juce::uint32 t = 33; t <= c.heldMs; t += 33)
            tickAt (now + 33);
        now += c.heldMs % 33;
        release (at (3.0, 60.0));
        EXPECT_EQ (! exists (id), c.deleted) << c.name;
        // The undo step belongs to the deletion, not to the press: a press that ends in a menu
        // must leave the undo history as it was.
        EXPECT_EQ (sequence.getUndoPushCount (), undos + (c.deleted ? 1 : 0)) << c.name;
        EXPECT_EQ (roll.menus.noteMenuRequests - menusBefore, c.menus) << c.name;
        if (exists (id))
        {
            // Clears the note for the next row of the table. The snapshot keeps the undo history
            // in step with this removal, and undos is read anew in each round.
            sequence.pushUndoSnapshot ();
            NoteSequence::ScopedEdit edit (sequence);
            edit.removeNotes ({id});
            edit.publish ();
        }
        roll.syncFromModel ();
    }
}

// The editor's tick opens the menu of a right press still held on a note or a pitch point once
// a quarter second has passed, and only once however long the button stays down.
TEST_F (ClickFixture, AHeldRightPressOpensItsMenuOnceFromTheEditorsTick)
{
    settings.rightClickMode = 1;
    settings.rightClickPointsMode = 1;
    const int id = add (noteOf (60, 2.0, 4.0).withPitch ({{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}}));
    struct Step
    {
        juce::uint32 at;
        int menus;
    };
    // Times since the press with the number of menus opened by then. The limit includes 250 ms
    // itself, one millisecond less opens nothing, and the later entries show that the open menu is
    // not asked for again.
    const Step steps[] = {{0, 0}, {249, 0}, {250, 1}, {300, 1}, {2000, 1}};
    for (const int tool : {0, 1})
    {
        roll.setTool (tool, 0);
        // The points lie at times 0, 0.5 and 1 of a note from 2 to 6, so the middle one is at beat
        // 4. The Pencil presses the note at beat 3, between two points, and gets the note's menu;
        // the Point tool on a point gets the point's.
        const auto where = tool == 0 ? at (3.0, 60.0) : at (4.0, 60.0); // the note's body, its middle point
        const int notesBefore = roll.menus.noteMenuRequests, pointsBefore = roll.menus.pointMenuRequests;
        const auto start = now;
        press (where, right);
        for (const auto& s : steps)
        {
            now = start + s.at;
            roll.openHeldContextMenus ();
            const int opened =
                tool == 0 ? roll.menus.noteMenuRequests - notesBefore : roll.menus.pointMenuRequests - pointsBefore;
            EXPECT_EQ (opened, s.menus) << tool << " at " << s.at;
        }
        release (where);
        NoteData n;
        ASSERT_TRUE (sequence.getNote (id, n)) << tool << ": a held press deletes nothing";
        EXPECT_EQ (n.PP.size (), 3u) << tool;
        // Counted again after the release, since the release of a long press would itself be a
        // reason to open the menu. The hold must be marked as used by then.
        EXPECT_EQ (roll.menus.noteMenuRequests - notesBefore, tool == 0 ? 1 : 0) << tool << ": nor opens again";
        EXPECT_EQ (roll.menus.pointMenuRequests - pointsBefore, tool == 1 ? 1 : 0) << tool;
        if (tool == 1)
        {
            EXPECT_EQ (roll.menus.pointMenuPointIndex, 1);
        }
    }
}

TEST_F (ClickFixture, ARightDragPastFourPixelsDeletesTheNoteAndErasesWhatItCrosses)
{
    // A drag erases in both right-click modes; the setting only decides what a press without a
    // drag means.
    for (int mode : {0, 1})
    {
        settings.rightClickMode = mode;
        const int a = add (noteOf (60, 2.0, 1.0));
        const int b = add (noteOf (60, 5.0, 1.0));
        const int c = add (noteOf (62, 8.0, 1.0));
        const auto undos = sequence.getUndoPushCount ();
        press (at (2.5, 60.0), right);
        // The distance is measured from the press: 3 px stays a click, 6 px passes the limit of 4
        // and turns the press into an eraser that also takes the note it began on.
        drag (at (2.5, 60.0).translated (3.0f, 0.0f), right);
        EXPECT_TRUE (exists (a)) << mode << ": 3 px is still a click";
        drag (at (2.5, 60.0).translated (6.0f, 0.0f), right);
        EXPECT_FALSE (exists (a)) << mode;
        EXPECT_TRUE (roll.clicks.records.eraseStrokeActive);
        drag (at (5.5, 60.0), right);
        EXPECT_FALSE (exists (b)) << mode << ": the stroke erases what it crosses";
        release (at (5.5, 60.0));
        // This note lies two rows higher and further right, outside the stroke. It shows that the
        // eraser takes only what the pointer touches.
        EXPECT_TRUE (exists (c));
        EXPECT_EQ (sequence.getUndoPushCount (), undos + 1) << mode << ": one undo step for the stroke";
        EXPECT_EQ (roll.menus.noteMenuRequests, 0);
        sequence.undo ();
        roll.syncFromModel ();
        EXPECT_TRUE (exists (a) && exists (b)) << "undo brings both back";
        sequence.clear ();
        roll.syncFromModel ();
    }
}

TEST_F (ClickFixture, RightPressesOnPointsFollowThePointsMode)
{
    // Flat points at beats 2, 4 and 6. After the first half deletes the middle one, the last point
    // has moved from index 2 to index 1, which is the index the second half expects.
    const int id = add (noteOf (60, 2.0, 4.0).withPitch ({{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}}));
    roll.setTool (1, 0);
    const auto point = at (4.0, 60.0);
    settings.rightClickPointsMode = 1;
    click (point, right);
    NoteData n;
    ASSERT_TRUE (sequence.getNote (id, n));
    EXPECT_EQ (n.PP.size (), 2u) << "a quick right click deletes the point";

    settings.rightClickPointsMode = 0;
    const auto second = at (6.0, 60.0);
    // A selected segment is set up so that the press has to replace it. Points and segments left
    // selected together would let the menu act on more than the pressed point.
    roll.rollView.selectedSegments = {{id, 0}};
    press (second, right);
    EXPECT_EQ (roll.rollView.selectedPoints, (std::set<std::pair<int, int>>{{id, 1}}));
    EXPECT_TRUE (roll.rollView.selectedSegments.empty ()) << "an unselected point takes the segments' place too";
    release (second);
    EXPECT_EQ (roll.menus.pointMenuRequests, 1);
    EXPECT_EQ (roll.menus.pointMenuPointIndex, 1);
}

// A quick right click that deletes a pitch point leaves the note's end marker on the new last
// point's pitch and its pitch LFO drawn over the new curve.
TEST_F (ClickFixture, AQuickRightClickOnAPointRepinsTheEndMarkerAndRedrawsTheLfo)
{
    PitchLfo lfo;
    // The LFO covers points 0 to 2, times 0 to 0.5. The point deleted below has index 3, so the
    // anchors keep their indices and only the drawn shape has to be made again.
    lfo.ai0 = 0, lfo.ai1 = 2, lfo.t0 = 0.0, lfo.t1 = 0.5, lfo.cy = 4.0, lfo.dp = 0.5;
    for (const auto& [t, v] : {std::pair{0.0, 0.0}, std::pair{0.5, 1.0}, std::pair{1.0, 0.0}})
    {
        AutomationPoint shape;
        shape.t = t, shape.v = v;
        lfo.SP.push_back (shape);
    }
    const int id = add (noteOf (60, 2.0, 4.0)
                            .withPitch ({{0.0, 0.0}, {0.25, 0.0}, {0.5, 2.0}, {0.75, 1.5}, {1.0, 1.5}})
                            .with ([] (NoteData& n) { n.PP.back ().org = true; })
                            .withLfo (lfo));
    // Makes sure that the LFO has no drawn points yet. Otherwise finding some after the click
    // would not show that the click produced them.
    ASSERT_TRUE (roll.findCachedNote (id)->LFO.front ().GP.empty ());
    roll.setTool (1, 0);
    settings.rightClickPointsMode = 1;

    // Time 0.75 of a note from 2 to 6 is beat 5, and the offset of 1.5 over key 60 is pitch 61.5.
    // With that point gone, the last one before the end marker is at 0.5 with pitch 2.0, which is
    // the value the marker must take over from its old 1.5.
    click (at (5.0, 61.5), right); // the point at 0.75
    NoteData n;
    ASSERT_TRUE (sequence.getNote (id, n));
    ASSERT_EQ (n.PP.size (), 4u) << "the point went";
    EXPECT_TRUE (n.PP.back ().org);
    EXPECT_DOUBLE_EQ (n.PP.back ().p, 2.0) << "the end marker holds the new last point's pitch";
    ASSERT_EQ (n.LFO.size (), 1u);
    EXPECT_FALSE (n.LFO.front ().GP.empty ()) << "the LFO is drawn again over the curve";
    EXPECT_NEAR (n.LFO.front ().p1, 2.0, 1e-9);
}

// Sets two selected notes far apart, one unselected note between them and a ghost note above, and
// presses each region in turn. The selection's bounds run from beat 1 to 6 and from row 60 to 64,
// so the ghost on row 70 is outside.
TEST_F (ClickFixture, RightPressesOpenTheSelectionAndGhostMenusOrClearTheSelection)
{
    const int a = add (noteOf (60, 1.0, 1.0));
    const int b = add (noteOf (64, 5.0, 1.0));
    const int between = add (noteOf (62, 3.0, 1.0));
    const int ghost = add (noteOf (70, 3.0, 1.0).with ([] (NoteData& n) { n.ghosted = true; }));

    roll.rollView.selectedNoteIds = {a, b};
    press (at (1.5, 60.0), right);
    ASSERT_EQ (shownMenus.size (), 1u);
    EXPECT_EQ (shownMenus.back (), RollMenus::Kind::selection);
    release (at (1.5, 60.0));

    press (at (3.5, 62.0), right);
    ASSERT_EQ (shownMenus.size (), 2u) << "an unselected note inside the selection's bounds";
    EXPECT_EQ (shownMenus.back (), RollMenus::Kind::selection);
    release (at (3.5, 62.0));
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int> ({a, b})) << "the selection stays for the menu";

    // Row 61 is inside those bounds but holds no note. Only a note opens the selection menu there;
    // an empty place drops the selection and arms the eraser.
    press (at (3.5, 61.0), right);
    EXPECT_EQ (shownMenus.size (), 2u) << "empty space inside the bounds opens nothing";
    EXPECT_TRUE (roll.rollView.selectedNoteIds.empty ()) << "it clears the selection";
    EXPECT_TRUE (roll.clicks.records.eraseStrokeActive);
    EXPECT_TRUE (roll.clicks.records.selectionClearing);
    release (at (3.5, 61.0));

    press (at (3.5, 70.0), right);
    ASSERT_EQ (shownMenus.size (), 3u);
    EXPECT_EQ (shownMenus.back (), RollMenus::Kind::ghostNote);
    release (at (3.5, 70.0));
    // Item 1 of the ghost note's menu is played through the recorded callback. The menu was
    // requested at the press, so its result can arrive after the release.
    menuResults.back () (1);
    NoteData n;
    ASSERT_TRUE (sequence.getNote (ghost, n));
    EXPECT_FALSE (n.ghosted) << "the menu's result reaches its handler";
    EXPECT_TRUE (exists (between));

    // A selected curve segment alone counts as a selection the press cleared.
    roll.rollView.focusedNoteId = -1;
    roll.rollView.selectedNoteIds.clear ();
    // No note is selected or current this time, only a segment. The press must still mark itself
    // as one that cleared a selection, so that its release is not taken for a plain click on empty
    // grid.
    roll.rollView.selectedSegments = {{a, 0}};
    press (at (2.5, 61.0), right);
    EXPECT_TRUE (roll.clicks.records.selectionClearing);
    EXPECT_TRUE (roll.rollView.selectedSegments.empty ());
    release (at (2.5, 61.0));
}

TEST_F (ClickFixture, TheStampDeletesAtOnceWhateverTheSettingsSay)
{
    // Menu mode would normally spare the note, and the check comes before the release: with the
    // Stamp the press itself deletes.
    settings.rightClickMode = 0;
    const int id = add (noteOf (60, 2.0, 1.0));
    roll.setTool (5, 0);
    press (at (2.5, 60.0), right);
    EXPECT_FALSE (exists (id));
    EXPECT_TRUE (roll.clicks.records.stampRightPress);
    release (at (2.5, 60.0));
    EXPECT_EQ (roll.menus.noteMenuRequests, 0);
}

TEST_F (ClickFixture, TheStampMovesASelectionWithItsChordSoundingAndHighlightSelectMovesTheCurrentNote)
{
    // Two notes that form a chord at beat 2 and a third apart from them. The first half moves the
    // pair with the Stamp, the second adds and removes the third with Ctrl.
    const int a = add (noteOf (60, 2.0, 2.0)), b = add (noteOf (64, 2.0, 2.0)), c = add (noteOf (67, 8.0, 1.0));
    roll.setTool (5, 0);
    roll.rollView.selectedNoteIds = {a, b};
    roll.rollView.focusedNoteId = a;
    host.guiMidi.clear ();
    press (at (3.0, 60.0), left);
    int chordNotes = 0;
    // A chord sounds on channels 2 to 9, one note each, so that notes with different bends do not
    // disturb each other. Channel 16 is left to single auditions.
    for (const auto& m : host.guiMidi)
        chordNotes += m.isNoteOn () && m.getChannel () >= 2 && m.getChannel () <= 9 ? 1 : 0;
    EXPECT_EQ (chordNotes, 2) << "every selected note under the press sounds on its own channel";
    drag (at (5.0, 60.0), left);
    release (at (5.0, 60.0));
    // The pointer goes from beat 3 to beat 5, so both notes move by 2 and start at 4. No chord is
    // stamped, because the press was on a selected note.
    EXPECT_DOUBLE_EQ (note (a).start, 4.0);
    EXPECT_DOUBLE_EQ (note (b).start, 4.0);

    const auto ctrl = left.withFlags (Mods::ctrlModifier);
    click (at (8.5, 67.0), ctrl);
    EXPECT_EQ (roll.rollView.focusedNoteId, c) << "an added note becomes the current one";
    // Makes the third note current for certain before it is taken out. If the current note stayed
    // on it, the next command would act on a note that no longer looks selected.
    roll.rollView.focusedNoteId = c;
    click (at (8.5, 67.0), ctrl);
    EXPECT_EQ (roll.rollView.selectedNoteIds.count (c), 0u);
    EXPECT_NE (roll.rollView.focusedNoteId, c) << "a removed current note hands over to the selection";
}

// The current note can be outside the selected set. A Ctrl click has to treat it as selected all
// the same, so the first click removes it and the second adds it, and neither may set off the
// brush or the stamp.
TEST_F (ClickFixture, HighlightSelectTakesOutTheCurrentNoteThatTheSetDoesNotHoldWithTheBrushAndTheStamp)
{
    const auto ctrl = left.withFlags (Mods::ctrlModifier);
    for (const int tool : {4, 5})
    {
        SCOPED_TRACE (tool);
        sequence.clear ();
        const int a = add (noteOf (60, 2.0, 2.0)), b = add (noteOf (64, 6.0, 2.0));
        roll.setTool (tool, 0);
        roll.rollView.selectedNoteIds = {b};
        roll.rollView.focusedNoteId = a; // current, though not in the set
        click (at (3.0, 60.0), ctrl);
        EXPECT_EQ (roll.rollView.selectedNoteIds, (std::set<int>{b})) << "the current note counts as selected";
        EXPECT_EQ (roll.rollView.focusedNoteId, b) << "and hands over to the note left";
        click (at (3.0, 60.0), ctrl);
        EXPECT_EQ (roll.rollView.selectedNoteIds, (std::set<int>{a, b})) << "pressed again it joins";
        EXPECT_EQ (roll.rollView.focusedNoteId, a);
        EXPECT_EQ (sequence.getNoteCount (), 2) << "no stroke, no chord";
    }
}

TEST_F (ClickFixture, AClickWithTheStampWritesTheInvertedChordAndItsBassAtTheRow)
{
    // Holds the inversion, whether a bass note is added, the clicked row and the resulting keys in
    // rising order.
    struct Case
    {
        int inversion;
        bool bass;
        int root;
        std::vector<int> pitches;
    };
    // An inversion lies around and below the clicked row; a bass below a low row stays on the
    // lowest key; a chord past the top keeps its notes on the last key.
    const Case cases[] = {
        {0, false, 60, {60, 64, 67}}, {1, false, 60, {52, 55, 60}},     {2, false, 60, {55, 60, 64}},
        {0, true, 5, {0, 5, 9, 12}},  {0, false, 123, {123, 127, 127}},
    };
    roll.setTool (5, 0);
    // The palette is created and shown by the sync, not by choosing the tool, so get would have
    // nothing to return before it.
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    // The palette is a component of its own with its own coordinates. Its presses go straight to
    // it, with positions from its layout, and not through the roll's mouseDown.
    const auto pressPalette = [&] (juce::Rectangle<float> r)
    {
        const auto p = r.getCentre ();
        const auto time = juce::Time::getCurrentTime ();
        palette->mouseDown (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, left, 1.0f, 0.0f,
                                              0.0f, 0.0f, 0.0f, palette, palette, time, p, time, 1, false));
        palette->mouseUp (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, {}, 1.0f, 0.0f,
                                            0.0f, 0.0f, 0.0f, palette, palette, time, p, time, 1, false));
    };
    for (const auto& c : cases)
    {
        sequence.setNotes ({});
        roll.syncFromModel ();
        pressPalette (palette->layOut ().inversions[(size_t) c.inversion]);
        // The pill is a toggle and the palette keeps its state from one case to the next. It is
        // pressed only when its state differs from what the case needs; a press in every round
        // would switch the bass off again.
        if (palette->state.chordBassOn != c.bass)
            pressPalette (palette->layOut ().bassPill);
        ASSERT_EQ (palette->state.chordBassOn, c.bass);
        // Scrolls so that the clicked row sits 12 rows below the top, in the middle of the 25
        // visible ones. For row 123 the value would be -8 and is held at 0, so pitch 127 is on top
        // and the row is the fifth one down.
        roll.setView (0.0f, juce::jlimit (0.0f, 115.0f, 115.0f - (float) c.root), 2.0f, 5.12f);
        const auto p = at (2.0, c.root);
        ASSERT_EQ (roll.getGeometry ().yToNoteNumber (p.y), c.root);
        click (p, left);
        std::vector<int> pitches;
        for (const auto& n : sequence.getNotesCopy ())
            pitches.push_back (n.nn);
        std::sort (pitches.begin (), pitches.end ());
        EXPECT_EQ (pitches, c.pitches) << c.inversion << " " << c.root;
    }
}

//============================================================================== other tools
TEST_F (ClickFixture, TheSelectToolMovesASelectionOrStartsABoxAndTheCutAndCameraToolsPressTheirOwn)
{
    // Walks through the Select, Cut and camera path tools. A chord of two and a single note far
    // from it let the first half tell a press on the selection from a press on an unselected note.
    const int a = add (noteOf (60, 2.0, 1.0));
    const int b = add (noteOf (64, 2.0, 1.0));
    const int other = add (noteOf (67, 6.0, 1.0));
    roll.setTool (2, 0);
    roll.rollView.selectedNoteIds = {a, b};
    const auto undos = sequence.getUndoPushCount ();
    press (at (2.5, 60.0), left.withFlags (Mods::shiftModifier));
    EXPECT_TRUE (roll.clicks.records.moveActive) << "a press on a selected note moves the selection";
    EXPECT_TRUE (roll.clicks.records.duplicateArmed);
    // The start of every moved note is recorded at the press. The drag works from these starting
    // places, so both notes of the chord must be in the list even though only one was pressed.
    EXPECT_EQ (roll.clicks.records.moveStarts.size (), 2u);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    int channels = 0;
    for (const auto& m : host.guiMidi)
        channels += m.isNoteOn () && m.getChannel () >= 2 && m.getChannel () <= 9 ? 1 : 0;
    EXPECT_EQ (channels, 2) << "the grabbed chord sounds, a channel each";
    release (at (2.5, 60.0));
    roll.clearActiveGesture ();

    // The Select tool does not grab an unselected note. The press empties the selection and starts
    // a box, and the pressed note does not become current either.
    press (at (6.5, 67.0), left);
    EXPECT_EQ (roll.gestures.activeGesture, (int) GestureKind::boxSelect) << "an unselected note starts a box";
    EXPECT_TRUE (roll.rollView.selectedNoteIds.empty ());
    EXPECT_NE (roll.rollView.focusedNoteId, other);
    release (at (6.5, 67.0));
    roll.clearActiveGesture ();

    roll.setTool (3, 0);
    const auto& g = roll.getGeometry ();
    press (at (3.3, 62.0), left);
    EXPECT_TRUE (roll.clicks.records.razorActive);
    // The pointer at 3.3 is pulled to beat 3. With Alt the razor starts at the pointer's whole
    // pixel, which is why the expected value is cut to an integer before the comparison.
    EXPECT_FLOAT_EQ (roll.clicks.records.razorStart.x, g.beatToX (3.0)) << "the razor starts on the grid";
    release (at (3.3, 62.0));
    press (at (3.3, 62.0), left.withFlags (Mods::altModifier));
    EXPECT_FLOAT_EQ (roll.clicks.records.razorStart.x, (float) at (3.3, 62.0).toInt ().x) << "Alt: at the pointer";
    release (at (3.3, 62.0));

    roll.setTool (7, 0);
    // The points are added in the wrong order, first near beat 4 and then at beat 0. The path must
    // still end up sorted by time, and 4.2 must be stored as 4.0.
    click (at (4.2, 62.0), left);
    click (at (-0.0, 62.0), left);
    ASSERT_EQ (roll.cameraPath.size (), 2u);
    EXPECT_DOUBLE_EQ (roll.cameraPath[0].t, 0.0);
    EXPECT_DOUBLE_EQ (roll.cameraPath[1].t, 4.0) << "kept in beat order, snapped";
    press ({g.beatToX (4.0), at (4.2, 62.0).y}, left);
    // Index 1 is the point at beat 4 in the sorted path, although it was the first one added.
    EXPECT_EQ (roll.clicks.records.cameraDragIndex, 1) << "a press on a point grabs it";
    release (at (4.0, 62.0));
    EXPECT_EQ (roll.cameraPath.size (), 2u);
}

//============================================================================== middle button, icons
TEST_F (ClickFixture, TheToolIconsChooseTheToolAndTheirGapsChooseNothing)
{
    // The icons are pressed at the places given by the roll's own button layout, so the case
    // follows a change of the layout without new numbers.
    const auto layout = roll.clicks.toolButtons ();
    press (layout.button (3).getCentre (), left);
    EXPECT_EQ (roll.getTool (), 3);
    release (layout.button (3).getCentre ());
    roll.setTool (7, 0);
    press (layout.button (6).getCentre (), left);
    EXPECT_EQ (roll.getTool (), 6) << "an icon switches away from the camera path tool";
    release (layout.button (6).getCentre ());
    // The middle of the space between icon 1 and the next one. Tool 6 was chosen just before, and
    // a press that was wrongly given to either neighbour would change it.
    const juce::Point<float> gap (layout.button (1).getRight () + ToolButtonLayout::gap * 0.5f,
                                  layout.button (1).getCentreY ());
    press (gap, left);
    EXPECT_EQ (roll.getTool (), 6);
    release (gap);
}

// Finds each icon by its drawn pixels instead of asking the layout. In a header only 780 px wide
// the icons may be drawn elsewhere than in a wide one, and the hover and press zones have to go
// along, both as a plugin and standalone.
TEST_F (ClickFixture, InANarrowHeaderTheToolIconsAnswerWhereTheyAreDrawn)
{
    for (const bool plugin : {false, true})
    {
        host.plugin = plugin;
        roll.setBounds (0, 0, 780, 700);
        const int rowMiddle = roll.getGeometry ().headerToolRowHeight / 2;
        // Where a tool's icon is drawn: the columns of the tool row that change when it is chosen
        // instead of a tool at the far end (its run is the one on its side).
        const auto drawnCentre = [&] (int tool)
        {
            // The comparison tool is taken from the far end, so the two icons that change are far
            // apart and their columns cannot run together into one.
            const int other = tool < 3 ? 6 : 0;
            roll.setTool (other, 0);
            const auto without = paintOnce ();
            roll.setTool (tool, 0);
            const auto with = paintOnce ();
            std::vector<std::pair<int, int>> runs;
            // Collects the columns that differ into runs of neighbouring pixels. One run is the
            // icon that became active and the other the one that stopped being active, so at least
            // two are expected.
            for (int x = 0; x < with.getWidth (); ++x)
                if (with.getPixelAt (x, rowMiddle - 11) != without.getPixelAt (x, rowMiddle - 11))
                {
                    if (runs.empty () || runs.back ().second != x - 1)
                        runs.push_back ({x, x});
                    runs.back ().second = x;
                }
            EXPECT_GE (runs.size (), 2u) << tool;
            // The icons stand in order of their tool numbers, so a tool below the comparison tool
            // owns the leftmost run and a tool above it the rightmost.
            const auto run = runs.empty () ? std::pair<int, int> () : tool < other ? runs.front () : runs.back ();
            // Goes back to the other tool, so that the press tested next has to bring about the
            // change, and paints once more so the roll is up to date for that state.
            roll.setTool (other, 0);
            paintOnce ();
            return juce::Point<float> ((float) (run.first + run.second) / 2.0f, (float) rowMiddle);
        };
        for (int tool = 0; tool < ToolButtonLayout::count; ++tool)
        {
            const auto at = drawnCentre (tool);
            roll.mouseMove (event (at, {}));
            EXPECT_EQ (roll.gestures.hoverHint, roll.gestures.toolIconHint (tool))
                << "plugin " << plugin << " " << tool;
            press (at, left);
            release (at);
            EXPECT_EQ (roll.getTool (), tool) << "plugin " << plugin;
        }
    }
}

// The same press on the same point has two meanings. While the note is not current the view pans,
// and once it is current the press pulls handles out of the point.
TEST_F (ClickFixture, TheMiddleButtonPansTheViewOrPullsHandlesFromAnActiveNotesPoint)
{
    const Mods middle (Mods::middleButtonModifier);
    const int id = add (noteOf (60, 2.0, 4.0).withPitch ({{0.0, 0.0}, {1.0, 0.0}}));
    const auto point = at (2.0, 60.0);

    press (point, middle);
    EXPECT_TRUE (roll.clicks.records.viewPanActive) << "the note is not active: the view pans";
    const float scroll = roll.getGeometry ().scrollX;
    // Dragging to the left moves the content left, so the scroll grows: one beat's width of pixels
    // adds one beat.
    drag (point.translated (-roll.getGeometry ().pixelsPerBeat (), 0.0f), middle);
    EXPECT_NEAR (roll.getGeometry ().scrollX, scroll + 1.0f, 0.05f) << "a beat's width to the left scrolls a beat";
    release (point);
    EXPECT_FALSE (roll.clicks.records.viewPanActive);

    // Puts the view back first. The pan moved it by a beat, and the point computed at the start
    // would no longer lie under the same pixel.
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    roll.rollView.focusedNoteId = id;
    const auto undos = sequence.getUndoPushCount ();
    press (point, middle);
    EXPECT_EQ (roll.gestures.activeGesture, (int) GestureKind::curveHandle);
    EXPECT_TRUE (roll.gestures.handleDragActive);
    EXPECT_EQ (roll.rollView.selectedPoints, (std::set<std::pair<int, int>>{{id, 0}}));
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    release (point);
}

// An inactive note's first point lies on the active note's segment, at the same distance: the
// press bends the active note's segment, it neither grabs the other point nor pans.
TEST_F (ClickFixture, AMiddlePressOnAnInactiveNotesPointBendsTheActiveNotesSegmentUnderIt)
{
    // Starts at beat 3, inside the other note from 2 to 6 and on the same row. Its first point
    // lies exactly on the middle stretch of the active note's only segment.
    NoteData other = noteOf (60, 3.0, 2.0);
    other.PP.resize (2);
    other.PP[1].t = 1.0;
    const int o = add (other); // listed first, so it would win a tie among all notes
    NoteData activeNote = noteOf (60, 2.0, 4.0);
    activeNote.PP.resize (2);
    activeNote.PP[1].t = 1.0;
    const int a = add (activeNote);
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = a;
    roll.rollView.selectedNoteIds = {a};
    const auto& g = roll.getGeometry ();
    const juce::Point<float> p{g.beatToX (3.0), hit::noteBox (g, note (o)).curveY (g, note (o), 0.0)};
    // Confirms that a search over all notes finds the inactive note's point at this place. The
    // middle press must therefore narrow its search to active notes to get the result expected
    // below.
    ASSERT_EQ (hit::pitchPointAt (roll.rollView, p.x, p.y).first, o);

    press (p, Mods (Mods::middleButtonModifier));
    EXPECT_FALSE (roll.clicks.records.viewPanActive);
    EXPECT_FALSE (roll.gestures.handleDragActive);
    EXPECT_TRUE (roll.gestures.segmentBend.active);
    EXPECT_EQ (roll.rollView.selectedSegments, (std::set<std::pair<int, int>>{{a, 0}}));
    release (p);
}

TEST_F (ClickFixture, MiddlePressesBendAnActiveNotesSegmentAndTwoQuickOnesStraightenIt)
{
    const Mods middle (Mods::middleButtonModifier);
    juce::uint32 clock = 10000;
    // From here on the clicks read this local clock while the tick still reads now. The distance
    // between two presses is stepped below by adding to it.
    roll.clicks.msCounter = [&clock] { return clock; };
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    NoteData bent = noteOf (60, 2.0, 4.0).withPitch ({{0.0, 0.0}, {1.0, 0.0}});
    // Both handles lie flat along the row, so the line looks straight although it has handles.
    // Whether a segment was straightened is therefore read from the handles and not from the
    // curve's height.
    bent.PP[0].hox = 0.3, bent.PP[1].hix = -0.3;
    const int id = add (bent);
    const auto handles = [&]
    {
        const auto& pp = roll.findCachedNote (id)->PP;
        return std::pair<double, double> (pp[0].hox, pp[1].hix);
    };
    const auto mid = at (4.0, 60.0);

    press (mid, middle);
    EXPECT_TRUE (roll.clicks.records.viewPanActive) << "an inactive note's segment is not taken";
    release (mid);

    roll.rollView.focusedNoteId = id;
    roll.rollView.selectedPoints = {{id, 0}};
    struct Case
    {
        juce::uint32 later;
        float dx;
        bool straightens;
    };
    // Only the first row is quick and close enough: 300 ms and 10 px. 500 ms is too late and 25 px
    // too far, so the limits lie somewhere between those values and neither may be dropped.
    for (const auto& c : {Case{300, 10.0f, true}, Case{500, 10.0f, false}, Case{300, 25.0f, false}})
    {
        sequence.setPitchPointHandle (id, 0, false, 0.3, 0.0);
        sequence.setPitchPointHandle (id, 1, true, -0.3, 0.0);
        roll.syncFromModel ();
        // Forgets the last press of the case before. The clock does not move between the cases, so
        // the first press here would otherwise count as a quick second one.
        roll.clicks.records.middleSegmentPress.valid = false;
        const auto undos = sequence.getUndoPushCount ();
        press (mid, middle);
        EXPECT_FALSE (roll.clicks.records.viewPanActive);
        EXPECT_TRUE (roll.gestures.segmentBend.active);
        EXPECT_EQ (roll.gestures.activeGesture, (int) GestureKind::curveHandle);
        EXPECT_EQ (roll.rollView.selectedSegments, (std::set<std::pair<int, int>>{{id, 0}}));
        // Bending selects the segment and also both of its end points, so a command that works on
        // points reaches the same stretch.
        EXPECT_EQ (roll.rollView.selectedPoints, (std::set<std::pair<int, int>>{{id, 0}, {id, 1}}));
        NoteData stored;
        ASSERT_TRUE (sequence.getNote (id, stored));
        EXPECT_TRUE (stored.PP[0].broken && stored.PP[1].broken) << "the two sides move apart";
        release (mid);
        clock += c.later;
        press (mid.translated (c.dx, 0.0f), middle);
        release (mid.translated (c.dx, 0.0f));
        EXPECT_EQ (handles () == std::make_pair (0.0, 0.0), c.straightens) << c.later << " ms, " << c.dx << " px";
        // Each of the two presses takes a step of its own, also when the second one straightens
        // the segment instead of bending it.
        EXPECT_EQ (sequence.getUndoPushCount (), undos + 2);
    }

    // A Point-tool press on the segment is not a middle press: the middle press after it bends.
    sequence.setPitchPointHandle (id, 0, false, 0.3, 0.0);
    sequence.setPitchPointHandle (id, 1, true, -0.3, 0.0);
    roll.syncFromModel ();
    roll.clicks.records.middleSegmentPress.valid = false;
    roll.setTool (1, 0);
    click (mid, left);
    // The left click is remembered in segmentPress and the middle click in middleSegmentPress.
    // They are kept apart so that a press with each button does not add up to a double press.
    ASSERT_TRUE (roll.clicks.records.segmentPress.valid);
    clock += 300;
    press (mid.translated (10.0f, 0.0f), middle);
    EXPECT_TRUE (roll.gestures.segmentBend.active);
    release (mid.translated (10.0f, 0.0f));
    EXPECT_NE (handles (), std::make_pair (0.0, 0.0)) << "not straightened";
}

// Puts a camera path point exactly under the tip of a note's handle and presses there. The handle
// must win, and the camera path must record no grab.
TEST_F (ClickFixture, ThePointToolTakesANotesHandleBeforeTheCameraPathPointUnderIt)
{
    roll.setView (0.0f, 59.0f, 2.0f, 10.24f);
    roll.setTool (1, 0);
    PitchCurve curve{{0.0, 0.0}, {0.5, 3.0}, {1.0, 0.0}};
    // The second point is at beat 4 with pitch offset 3. Its handle reaches 0.1 * 4 = 0.4 beats to
    // the right and 2 rows up, so the tip can be expected near beat 4.4 on row 65.
    curve[1].hox = 0.1, curve[1].hoy = 2.0;
    const int id = add (noteOf (60, 2.0, 4.0).withPitch (curve));
    roll.rollView.focusedNoteId = id;
    roll.rollView.selectedNoteIds = {id};
    roll.rollView.selectedPoints = {{id, 1}};
    paintOnce ();
    juce::Point<float> tip;
    bool found = false;
    // Searches pixel by pixel between beats 3 and 6 for a place that hits a handle but no point.
    // Both loops stop at the first hit, so tip keeps that place.
    for (float y = (float) roll.getGeometry ().headerHeight; y < (float) roll.getHeight () && ! found; y += 1.0f)
        for (float x = roll.getGeometry ().beatToX (3.0); x < roll.getGeometry ().beatToX (6.0) && ! found; x += 1.0f)
        {
            tip = {x, y};
            found = hit::bezierHandleAtAnyNote (roll.rollView, x, y).found ()
                    && hit::pitchPointAt (roll.rollView, x, y).first < 0;
        }
    ASSERT_TRUE (found) << "the out-handle's tip, off the points";
    const auto& g = roll.getGeometry ();
    AutomationPoint camera;
    // Turns the pixel back into a beat and a path value, so that the camera point is drawn under
    // the very pixel pressed below.
    camera.t = g.xToBeat (tip.x);
    camera.v = cameraPathValueAtY (g, tip.y);
    roll.cameraPath = {camera};

    press (tip, left);
    EXPECT_TRUE (roll.gestures.handleDragActive) << "the note's handle is grabbed";
    EXPECT_EQ (roll.clicks.records.cameraHandleIndex, -1) << "the camera point under it is left alone";
    EXPECT_TRUE (note (id).PP[1].broken) << "grabbed off the points, its handles break";
    release (tip);
}

TEST_F (ClickFixture, APressOnANoteWithSelectedPointsSettlesNoTrailingPointAndAPencilGrabOnlyItsOwn)
{
    // The zoom makes the rows tall enough to find a place on the body that is clear of the curve,
    // its points and its handles. Settling means writing the pitch a trailing point shows into the
    // pitch it stores.
    roll.setView (0.0f, 59.0f, 2.0f, 10.24f);
    PitchCurve curve{{0.0, 0.0}, {0.5, 3.0}, {1.0, 0.0}};
    curve[2].org = true; // trails the curve: it shows 3 while it holds 0
    const int id = add (noteOf (60, 2.0, 4.0).withPitch (curve));
    const auto& g = roll.getGeometry ();

    // The Point tool on the body of a note that owns selected points grabs them as they are.
    roll.setTool (1, 0);
    roll.rollView.selectedPoints = {{id, 1}, {id, 2}};
    juce::Point<float> body;
    bool found = false;
    for (float y = 0.0f; y < (float) roll.getHeight () && ! found; y += 1.0f)
    {
        body = {g.beatToX (3.0), y};
        // Stricter than bodyOffTheCurve: the selected points may show handles here, and a press
        // that caught one of those would start a handle drag instead.
        found = hit::noteAt (roll.rollView, body.x, body.y, false, false) == id
                && hit::curveSegmentAt (roll.rollView, body.x, body.y).first < 0
                && hit::pitchPointAt (roll.rollView, body.x, body.y).first < 0
                && ! hit::bezierHandleAtAnyNote (roll.rollView, body.x, body.y).found ();
    }
    ASSERT_TRUE (found);
    press (body, left);
    EXPECT_TRUE (roll.gestures.pointDrag.active);
    EXPECT_DOUBLE_EQ (note (id).PP[2].p, 0.0) << "the trailing point is not settled";
    release (body);

    // The Pencil on a point settles that point only, not the other selected one.
    roll.setTool (0, 0);
    roll.rollView.selectedPoints = {{id, 1}, {id, 2}};
    // Point 1 is at beat 2 + 4 * 0.5 = 4 and at pitch 60 + 3 = 63.
    const juce::Point<float> point (g.beatToX (4.0), g.pitchToY (63.0) + g.pixelsPerRow () * 0.5f);
    ASSERT_EQ (hit::pitchPointAt (roll.rollView, point.x, point.y), std::make_pair (id, 1));
    press (point, left);
    EXPECT_TRUE (roll.gestures.pointDrag.active);
    EXPECT_DOUBLE_EQ (note (id).PP[2].p, 0.0);
    release (point);

    // The Point tool's own grab of a point settles every selected one.
    roll.setTool (1, 0);
    roll.rollView.selectedPoints = {{id, 1}, {id, 2}};
    press (point, left);
    // The Point tool settles all selected points before it drags them, so that the trailing one
    // moves from the place where it is seen and does not jump from 0.
    EXPECT_NEAR (note (id).PP[2].p, 3.0, 1e-9);
    release (point);
}

TEST_F (ClickFixture, ThePointToolFramesPointsOffTheNotesAndDragsTheSelectedPointsOfANote)
{
    roll.setView (0.0f, 59.0f, 2.0f, 10.24f); // rows tall enough for a body off the curve line
    roll.setTool (1, 0);
    // The note's points lie at beats 2, 4 and 6 on pitches 60 to 63, inside the box dragged below.
    // The second note, on row 48, is below the visible rows and owns the point that the box has to
    // deselect.
    const int id = add (noteOf (60, 2.0, 4.0).withPitch ({{0.0, 0.0}, {0.5, 3.0}, {1.0, 0.0}}));
    const int other = add (noteOf (48, 2.0, 4.0).withPitch ({{0.0, 0.0}, {1.0, 0.0}}));
    roll.rollView.selectedPoints = {{other, 0}};

    // Off the notes a drag frames the points it covers and draws nothing.
    const auto from = at (1.0, 65.0), to = at (7.0, 58.0);
    ASSERT_LT (roll.noteAt (from.x, from.y), 0);
    press (from, left);
    // The drag goes in six steps from one corner to the other, as a hand would move, so the box is
    // updated several times before the release.
    for (int i = 1; i <= 6; ++i)
        drag (from + (to - from) * ((float) i / 6.0f), left);
    release (to);
    EXPECT_EQ (sequence.getNoteCount (), 2);
    EXPECT_EQ (roll.rollView.selectedPoints, (std::set<std::pair<int, int>>{{id, 0}, {id, 1}, {id, 2}}))
        << "the box replaced the earlier point selection";

    // A press on the note's body, away from its curve and points, drags the selected points.
    const auto& g = roll.getGeometry ();
    const auto place = bodyOffTheCurve (id, 3.0);
    ASSERT_TRUE (place.has_value ()) << "a place on the body off the curve";
    const auto body = *place;
    press (body, left);
    EXPECT_EQ (roll.rollView.focusedNoteId, id);
    EXPECT_FALSE (roll.clicks.records.moveActive) << "the note itself is not grabbed";
    // Moves up half a row at a time, four times, which makes two rows. The offsets 0, 3 and 0 are
    // expected to become about 2, 5 and 2, while the note's own key and start stay the same.
    for (int i = 1; i <= 4; ++i)
        drag (body.translated (0.0f, -0.5f * (float) i * g.pixelsPerRow ()), left);
    release (body.translated (0.0f, -2.0f * g.pixelsPerRow ()));
    const auto n = note (id);
    EXPECT_EQ (n.nn, 60);
    EXPECT_DOUBLE_EQ (n.start, 2.0);
    ASSERT_EQ (n.PP.size (), 3u);
    EXPECT_NEAR (n.PP[0].p, 2.0, 0.5) << "the selected points rose two rows together";
    EXPECT_NEAR (n.PP[1].p, 5.0, 0.5);
    EXPECT_NEAR (n.PP[2].p, 2.0, 0.5);

    // Alt pulls handles out of a point; with Shift, on a point of a larger selection, the
    // selection stays; without Shift only that point remains selected.
    const std::set<std::pair<int, int>> both{{id, 0}, {id, 1}};
    for (const bool withShift : {true, false})
    {
        roll.rollView.selectedPoints = both;
        // The note is read again in each round, because the drag above raised its points and the
        // press has to hit point 1 where it lies now.
        const auto& moved = note (id);
        const juce::Point<float> point (g.beatToX (moved.start + moved.len * moved.PP[1].t),
                                        g.pitchToY (60.0 + moved.PP[1].p) + g.pixelsPerRow () * 0.5f);
        ASSERT_EQ (hit::pitchPointAt (roll.rollView, point.x, point.y), std::make_pair (id, 1));
        press (point, withShift ? left.withFlags (Mods::altModifier | Mods::shiftModifier)
                                : left.withFlags (Mods::altModifier));
        EXPECT_TRUE (roll.gestures.handleDragActive) << withShift;
        // With Shift both points stay selected, although only the pressed one gets handles.
        // Without it the pressed point replaces the selection.
        const std::set<std::pair<int, int>> expected = withShift ? both : std::set<std::pair<int, int>>{{id, 1}};
        EXPECT_EQ (roll.rollView.selectedPoints, expected) << withShift;
        release (point);
    }
}

TEST_F (ClickFixture, ThePointToolBendsASegmentDraggedPastFourPixelsAndTwoQuickPressesStraightenIt)
{
    juce::uint32 clock = 10000;
    roll.clicks.msCounter = [&clock] { return clock; };
    roll.setTool (1, 0);
    const int id = add (noteOf (60, 2.0, 4.0).withPitch ({{0.0, 0.0}, {1.0, 0.0}}));
    // The segment is flat, so its middle is on the note's row at beat 4. The note's body is there
    // too, and the segment must take the press before it.
    const auto mid = at (4.0, 60.0);
    ASSERT_EQ (hit::curveSegmentAt (roll.rollView, mid.x, mid.y), std::make_pair (id, 0));

    press (mid, left);
    EXPECT_FALSE (roll.clicks.records.moveActive) << "the note stays where it is";
    // 3 px are held back as a possible click; the jump to 30 px passes the limit and starts the
    // bend. The start of the note must not move in either step.
    drag (mid.translated (0.0f, -3.0f), left);
    EXPECT_FALSE (roll.gestures.segmentBend.active) << "not before 4 px";
    drag (mid.translated (0.0f, -30.0f), left);
    release (mid.translated (0.0f, -30.0f));
    const auto bowed = note (id);
    EXPECT_EQ (bowed.start, 2.0);
    EXPECT_TRUE (bowed.PP[0].hoy != 0.0 || bowed.PP[1].hiy != 0.0) << "the segment bowed";

    // Puts a second between the drag and the clicks below. Without the gap the first click could
    // count as the second half of a quick pair with the press that bent the segment.
    clock += 1000;
    // Takes a place on the bent curve a quarter of the way along, because the line no longer runs
    // through the old middle and handles may lie near there. The two checks after it make sure
    // that it hits the segment and no handle.
    const auto onCurve = [&]
    {
        const auto& g = roll.getGeometry ();
        const auto n = note (id);
        const auto box = hit::noteBox (g, n);
        return juce::Point<float> (box.xAt (0.25), box.curveY (g, n, evaluatePitchCurve (n.PP, 0.25)));
    }();
    ASSERT_EQ (hit::curveSegmentAt (roll.rollView, onCurve.x, onCurve.y), std::make_pair (id, 0));
    ASSERT_FALSE (hit::bezierHandleAtAnyNote (roll.rollView, onCurve.x, onCurve.y).found ());
    click (onCurve, left);
    clock += 300;
    // The second click comes 300 ms later and 5 px away, close enough to count as a pair.
    // Straightening sets both handles facing the segment to 0 in both directions.
    click (onCurve.translated (5.0f, 0.0f), left);
    const auto straight = note (id);
    EXPECT_EQ (std::make_pair (straight.PP[0].hox, straight.PP[0].hoy), std::make_pair (0.0, 0.0));
    EXPECT_EQ (std::make_pair (straight.PP[1].hix, straight.PP[1].hiy), std::make_pair (0.0, 0.0));
}

// A real window on the X server, pressed by xdotool with the system's own timing: a quick right
// click deletes the note under it, a right press held past a quarter second opens the note menu.
TEST (RollClicksWindow, XdotoolRightClicksDeleteQuicklyAndOpenTheMenuWhenHeld)
{
    // Needs a running X display and the tools that press it. Where one is missing, the case is
    // reported as skipped with the reason instead of failing.
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    auto& settings = AppSettings::instance ();
    const int keptMode = settings.rightClickMode;
    // No counter is replaced in this case, so the hold lengths are measured by the roll's real
    // clock against the waits given to xdotool.
    settings.rightClickMode = 1;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    roll.setBounds (40, 40, 1100, 800);
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    const auto shown = screen.show (roll, roll.getBounds ());
    const auto noteAt = [&] (double beat)
    {
        // Half a beat is added to reach the middle of a one-beat note, away from both of its
        // edges.
        const auto& g = roll.getGeometry ();
        return juce::Point<float> (g.beatToX (beat + 0.5), g.pitchToY (60.0) + g.pixelsPerRow () * 0.5f);
    };

    const int quick = sequence.addNote (noteOf (60, 2.0, 1.0));
    const int held = sequence.addNote (noteOf (60, 6.0, 1.0));
    roll.syncFromModel ();
    // A first click on the keys column (a key audition, nothing else) brings the window to the pointer.
    ASSERT_TRUE (screen.click (roll, {20.0f, noteAt (2.0).y}));
    // Button 3 is the right button in X. The click goes down and up without a wait, so it stays
    // well under the quarter second and deletes.
    ASSERT_TRUE (screen.click (roll, noteAt (2.0), 3));
    NoteData n;
    EXPECT_FALSE (sequence.getNote (quick, n)) << "a quick right click deletes";
    EXPECT_EQ (roll.menus.noteMenuRequests, 0);

    // 500 ms is twice the limit, which leaves room for delays in a real window. The note is kept,
    // since a hold opens the menu even in delete mode.
    ASSERT_TRUE (screen.at (roll, noteAt (6.0), test::Steps ().press (3).wait (500).release (3)));
    EXPECT_TRUE (sequence.getNote (held, n)) << "a held right press keeps the note";
    EXPECT_EQ (roll.menus.noteMenuRequests, 1) << "and opens its menu";
    settings.rightClickMode = keptMode;
}

// A real window with a real pop-up menu open: the press outside the menu that closes it is a press
// like any other (JUCE hands it on to the window beneath), so the Pencil draws there.
TEST (RollClicksWindow, ThePressThatClosesAMenuGoesOnToTheRoll)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    roll.setBounds (40, 40, 1100, 800);
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    const auto shown = screen.show (roll, roll.getBounds ());
    const auto place = [&] (double beat)
    {
        const auto& g = roll.getGeometry ();
        return juce::Point<float> (g.beatToX (beat), g.pitchToY (60.0) + g.pixelsPerRow () * 0.5f);
    };
    // A first click on the keys column brings the window to the pointer.
    ASSERT_TRUE (screen.click (roll, {20.0f, place (2.0).y}));
    ASSERT_EQ (sequence.getNoteCount (), 0);

    // Starts at -1 so that a callback that has not run can be told from one that reports 0, which
    // is what JUCE passes when a menu is closed without a choice.
    int result = -1;
    juce::PopupMenu menu;
    menu.addItem (1, "New");
    menu.addItem (2, "Open...");
    // The menu is opened near the right end of the header, well away from beat 4, so the click
    // there is outside it.
    const auto corner = roll.localPointToGlobal (juce::Point<int> (roll.getWidth () - 200, 10));
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetScreenArea ({corner.x, corner.y, 1, 1}),
                        [&] (int chosen) { result = chosen; });
    const auto menuShown = []
    {
        auto& desktop = juce::Desktop::getInstance ();
        // JUCE gives its menu windows the component name "menu", so the desktop is searched for a
        // visible component of that name.
        for (int i = 0; i < desktop.getNumComponents (); ++i)
            if (desktop.getComponent (i)->getName () == "menu" && desktop.getComponent (i)->isShowing ())
                return true;
        return false;
    };
    ASSERT_TRUE (test::pumpUntil (menuShown));
    screen.turn (200);
    ASSERT_TRUE (screen.click (roll, place (4.0)));
    EXPECT_EQ (result, 0) << "the press closed the menu";
    EXPECT_EQ (sequence.getNoteCount (), 1) << "and drew a note where it landed";

    ASSERT_TRUE (screen.click (roll, place (8.0)));
    EXPECT_EQ (sequence.getNoteCount (), 2) << "the next press draws a note";
}

// A real window with the User Preferences open, its tabs clicked in turn by xdotool: the panel keeps
// one frame for every tab, so each tab click lands on the next tab and no setting flips beneath.
TEST (RollClicksWindow, ThePreferencesKeepTheirFrameSoTabClicksHitOnlyTabs)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    const test::TempHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    auto& settings = AppSettings::instance ();
    const auto kept = std::make_tuple (settings.prefsTab2, settings.rightClickMode, settings.rightClickPointsMode);
    settings.prefsTab2 = 0;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    roll.preferences.open ();
    roll.repaint ();
    auto& layout = roll.preferences.layout;
    // The frame and the tabs are known only after the panel has been laid out for painting, so the
    // case waits for that before it copies them.
    ASSERT_TRUE (test::pumpUntil ([&] { return ! layout.frame.isEmpty (); }));
    const auto frame = layout.frame;
    // Copied once and used for every click. If the panel changed its size with the tab, the later
    // clicks would miss these places and hit whatever control had moved there.
    const auto tabs = layout.tabs;
    // Writes all settings as text without the tab number, the one value that is meant to change.
    // Comparing this text before and after catches a changed setting without naming each of them.
    const auto withoutTab = [&]
    {
        auto json = juce::JSON::parse (settings.toJsonText ());
        json.getDynamicObject ()->removeProperty ("prefsTab2");
        return juce::JSON::toString (json);
    };
    const auto before = withoutTab ();
    // Visits every tab once in order and then jumps about, so the frame is also compared between
    // tabs that do not lie next to each other.
    for (int t : {1, 2, 3, 4, 5, 0, 3, 1})
    {
        ASSERT_TRUE (screen.click (roll, tabs[(size_t) t].getCentre ()));
        test::pumpUntil ([&] { return settings.prefsTab2 == t && roll.preferences.tab == t; });
        EXPECT_EQ (settings.prefsTab2, t) << "the click reached tab " << t;
        EXPECT_EQ (layout.frame, frame) << "tab " << t << " keeps the frame";
        EXPECT_TRUE (roll.preferences.isOpen ());
    }
    EXPECT_EQ (withoutTab (), before) << "no setting but the tab changed";
    std::tie (settings.prefsTab2, settings.rightClickMode, settings.rightClickPointsMode) = kept;
}

// A slider drag of 200 steps through the roll's own handlers writes "settings.json" once, at the
// release, and the file is plain JSON to another reader.
TEST_F (ClickFixture, ASliderDragWritesTheSettingsOnceAtTheRelease)
{
    auto& panel = roll.designPanel;
    panel.show ();
    panel.selectTab (DesignPanel::grid);
    {
        juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
        juce::Graphics g (image);
        // Painting the panel once into a throwaway image fills the slider rectangles that the next
        // lines read.
        panel.paint (g);
    }
    const auto slider = panel.areas.gridParamRects[0];
    ASSERT_FALSE (slider.isEmpty ());
    const auto file = settings.getSettingsFile ();
    // Deletes the file so that its mere presence shows a write. Until the release it must stay
    // absent, however many drag steps have gone by.
    file.deleteFile ();
    press ({slider.getX () + 1.0f, slider.getCentreY ()}, left);
    // Moves across the whole width in 200 steps and ends at the right edge, where the setting is
    // expected to be close to 1.
    for (int step = 1; step <= 200; ++step)
        drag ({slider.getX () + slider.getWidth () * (float) step / 200.0f, slider.getCentreY ()}, left);
    EXPECT_FALSE (file.exists ()) << "no write while the slider moves";
    release ({slider.getRight (), slider.getCentreY ()});
    ASSERT_TRUE (file.existsAsFile ()) << "one write at the release";
    EXPECT_NEAR (settings.gridBeatPct, 1.0f, 0.02f);

    juce::ChildProcess python;
    // A separate Python process parses the file with its own JSON reader and prints the one value,
    // so the check does not rely on the code that wrote it.
    ASSERT_TRUE (
        python.start ({"/usr/bin/python3", "-c", "import json,sys; print(json.load(open(sys.argv[1]))['gridBeatPct'])",
                       file.getFullPathName ()}));
    const auto out = python.readAllProcessOutput ().trim ();
    // The number has to survive the way through text: the printed value may differ from the one in
    // memory by at most 0.0001.
    EXPECT_NEAR (out.getFloatValue (), settings.gridBeatPct, 1e-4f) << out;
}

//============================================================================== keys column
// What a held press shows while it lasts: the Cut tool's dashed red razor line, and the lit row
// of the key the keys column sounds.
TEST_F (ClickFixture, TheRazorLineAndTheAuditionedKeyShowWhileThePressLasts)
{
    const auto redAlong = [this] (juce::Point<float> from, juce::Point<float> to)
    {
        const auto image = test::paintRoll (roll);
        int red = 0;
        // Takes 39 samples between the two ends, leaving the ends out. Red must exceed green by
        // more than 40, which skips grey grid lines and the faint colours of the rows.
        for (int i = 1; i < 40; ++i)
        {
            const auto p = from + (to - from) * ((float) i / 40.0f);
            const auto c = image.getPixelAt ((int) p.x, (int) p.y);
            red += c.getRed () > c.getGreen () + 40 ? 1 : 0;
        }
        return red;
    };
    roll.setTool (3, 0);
    const auto from = at (3.0, 60.0), to = at (3.0, 72.0);
    const int before = redAlong (from, to);
    press (from, left);
    drag (to, left);
    // The razor is dashed and runs along beat 3, where a grid line may lie as well. The count is
    // therefore compared with the one taken before the press, and nine more red samples are
    // enough.
    EXPECT_GT (redAlong (from, to), before + 8) << "the razor line is drawn while cutting";
    release (to);
    EXPECT_LE (redAlong (from, to), before) << "and gone after the cut";

    settings.previewOnPianoKeys = true;
    roll.setTool (1, 0);
    const auto key = juce::Point<float> (20.0f, at (0.0, 60).y);
    // Looks at one pixel of the key that is pressed, painted anew at each call: before, during and
    // after the press.
    const auto brightness = [this, key]
    { return test::paintRoll (roll).getPixelAt ((int) key.x, (int) key.y).getBrightness (); };
    const float unlit = brightness ();
    press (key, left);
    EXPECT_NE (brightness (), unlit) << "the sounding key is lit";
    release (key);
    EXPECT_FLOAT_EQ (brightness (), unlit);
}

TEST_F (ClickFixture, AKeyPressAuditionsAndGlidesOverTheKeysUntilTheRelease)
{
    settings.previewOnPianoKeys = true;
    // x = 20 lies in the keys column, and the height picks the key. The beat given to the helper
    // is ignored, since only its y is used.
    const auto key = [this] (int note) { return juce::Point<float> (20.0f, at (0.0, note).y); };
    host.guiMidi.clear ();
    press (key (60), left);
    // glissKey holds the key that sounds now and -1 when there is none. It is what the drag
    // compares with, so a movement inside one key starts nothing new.
    EXPECT_EQ (roll.keysColumn.glissKey, 60);
    ASSERT_EQ (noteOnsOnAuditionChannel (60), 1);
    drag (key (62), left);
    EXPECT_EQ (roll.keysColumn.glissKey, 62);
    EXPECT_EQ (noteOnsOnAuditionChannel (62), 1);
    const auto offs = [this] (int note)
    {
        int count = 0;
        for (const auto& m : host.guiMidi)
            count += (m.isNoteOff () || (m.isNoteOn () && m.getVelocity () == 0)) && m.getChannel () == 16
                             && m.getNoteNumber () == note
                         ? 1
                         : 0;
        return count;
    };
    // Exactly one stop for the old key. Sent twice it would be harmless noise, but left out it
    // would leave the note hanging on channel 16.
    EXPECT_EQ (offs (60), 1) << "the old key stops as the next sounds";
    // Out in the grid the glide stops: the last key sounds on, no other starts.
    drag ({roll.getGeometry ().beatToX (2.0), at (0.0, 65).y}, left);
    EXPECT_EQ (roll.keysColumn.glissKey, 62);
    EXPECT_EQ (noteOnsOnAuditionChannel (65), 0);
    EXPECT_EQ (offs (62), 0);
    release (key (62));
    EXPECT_EQ (offs (62), 1);
    EXPECT_EQ (roll.keysColumn.glissKey, -1);
    EXPECT_EQ (sequence.getNoteCount (), 0);

    // A double press on the resize strip gives the column back its automatic width.
    settings.pianoKeyUserWidth = 120;
    const auto& g = roll.getGeometry ();
    const juce::Point<float> edge ((float) g.keysWidth - 2.0f, at (0.0, 60.0).y);
    ASSERT_TRUE (g.isKeysEdgeAt (edge.x, edge.y));
    press (edge, left);
    EXPECT_TRUE (roll.keysColumn.keysResizeActive);
    release (edge);
    // The first click of the pair only starts and ends a resize. The second press arrives with a
    // click count of 2 and writes 0, which stands for the automatic width.
    press (edge, left, 2);
    EXPECT_EQ (settings.pianoKeyUserWidth, 0);
    release (edge);

    // Dragged, the edge sets the width between 28 and 240 px, kept at the release.
    const struct
    {
        float x;
        int width;
    } widths[] = {{100.0f, 100}, {500.0f, 240}, {5.0f, 28}};
    // The width follows the pointer's x and is held at the limits: 500 becomes 240 and 5 becomes
    // 28. The edge is worked out again in each round, because the round before has moved it.
    for (const auto& w : widths)
    {
        const juce::Point<float> from ((float) g.keysWidth - 2.0f, at (0.0, 60.0).y);
        press (from, left);
        drag ({w.x, from.y}, left);
        EXPECT_EQ (g.keysWidth, w.width) << w.x;
        release ({w.x, from.y});
        EXPECT_EQ (settings.pianoKeyUserWidth, w.width) << w.x;
    }
}

//============================================================================== press and hold on a handle
namespace
{
/** Where the painter draws a point's handle tip. */
juce::Point<float> handleTip (const PianoRollEditor& roll, const NoteData& n, int k, bool inSide)
{
    // Computes the tip from the model: sideways as a fraction of the note's width, upwards in
    // rows. For an 8-beat note, hox 0.2 and hoy 1.0 put it 1.6 beats to the right of the point and
    // one row above it.
    const auto& g = roll.getGeometry ();
    const auto& p = n.PP[(size_t) k];
    const float x0 = g.beatToX (n.start), w = (float) (g.pixelsPerBeat () * n.len);
    const float centre = g.pitchToY (n.exactPitch ()) + g.pixelsPerRow () * 0.5f;
    // The height of one row without regard to the drawn pitch scale: the area below the header
    // divided by the visible rows, 25 at a zoom of 5.12. The handle's rise uses this, while the
    // point's own offset goes through pitchOffsetToDeltaY.
    const float straightRowH = (float) (g.height - g.headerHeight) / (128.0f / g.zoomY);
    const juce::Point<float> at (x0 + w * (float) p.t, centre + g.pitchOffsetToDeltaY (n.exactPitch (), p.p));
    return at
           + juce::Point<float> (w * (float) (inSide ? p.hix : p.hox),
                                 -straightRowH * (float) (inSide ? p.hiy : p.hoy));
}
} // namespace

TEST_F (ClickFixture, HoldingAHandleTipLinksBrokenHandlesAndBreaksLinkedOnes)
{
    struct Case
    {
        const char* name;
        bool brokenBefore, inSide;
    };
    // The handles are uneven on purpose, -0.1 and 0.5 against 0.2 and 1.0. After linking, the
    // numbers show which side was kept and which was mirrored.
    const Case cases[] = {{"broken, in-handle held", true, true},
                          {"broken, out-handle held", true, false},
                          {"linked, in-handle held", false, true}};
    for (const auto& c : cases)
    {
        sequence.clear ();
        PitchCurve curve (3);
        curve[0] = {0.0, 0.0};
        curve[1] = {0.5, 2.0};
        curve[2] = {1.0, 0.0};
        curve[1].hix = -0.1, curve[1].hiy = 0.5, curve[1].hox = 0.2, curve[1].hoy = 1.0;
        curve[1].broken = c.brokenBefore;
        const int id = add (noteOf (60, 2.0, 8.0).withPitch (curve));
        roll.rollView.focusedNoteId = id;
        roll.rollView.selectedPoints = {{id, 1}};
        const auto before = roll.findCachedNote (id)->PP[1];
        const auto tip = handleTip (roll, *roll.findCachedNote (id), 1, c.inSide);
        const auto undos = sequence.getUndoPushCount ();

        // Each case starts from the same time, so the tick times below mean the same in all of
        // them.
        now = 200000;
        press (tip, left);
        ASSERT_TRUE (roll.gestures.handleDragActive) << c.name;
        EXPECT_EQ (roll.rollView.hold.action, (int) HoldRing::pitchPointHandle) << c.name;
        // A small movement while the hold is still waiting must not reach the handle, or linking
        // would mirror a value that a shaky hand had changed.
        drag (tip.translated (2.0f, 1.0f), left);
        EXPECT_EQ (roll.findCachedNote (id)->PP[1].hix, before.hix) << c.name << ": 2 px are swallowed";
        tickAt (now + 300);
        EXPECT_EQ (roll.findCachedNote (id)->PP[1].broken, c.brokenBefore) << c.name << ": not yet";
        // The clock already stands at 300 ms after the tick before, so this one comes 450 ms after
        // the press. The hold acts between these two times.
        tickAt (now + 150);
        const auto held = roll.findCachedNote (id)->PP[1];
        EXPECT_EQ (held.broken, ! c.brokenBefore) << c.name;
        EXPECT_EQ (roll.rollView.hold.action, (int) HoldRing::pitchPointHandle) << c.name << ": kept, fired";
        EXPECT_TRUE (roll.rollView.hold.armed) << c.name << ": the hold is used up";
        if (c.brokenBefore)
        {
            EXPECT_EQ (roll.notices.toastText (), "Handles linked") << c.name;
            const double keptX = c.inSide ? before.hix : before.hox, keptY = c.inSide ? before.hiy : before.hoy;
            EXPECT_DOUBLE_EQ (c.inSide ? held.hix : held.hox, keptX) << c.name << ": the held side stays";
            // Mirroring negates both numbers. With the in-handle (-0.1, 0.5) held, the out-handle
            // becomes (0.1, -0.5), which makes one straight line through the point.
            EXPECT_DOUBLE_EQ (c.inSide ? held.hox : held.hix, -keptX) << c.name << ": the other mirrors it";
            EXPECT_DOUBLE_EQ (c.inSide ? held.hoy : held.hiy, -keptY) << c.name;
        }
        else
        {
            EXPECT_EQ (roll.notices.toastText (), "Handles independent") << c.name;
            EXPECT_EQ (std::tie (held.hix, held.hiy, held.hox, held.hoy),
                       std::tie (before.hix, before.hiy, before.hox, before.hoy))
                << c.name << ": breaking moves nothing";
        }
        // Past the hold the drag goes on from the handle, and the release ends the candidate.
        drag (tip.translated (-30.0f, -20.0f), left);
        EXPECT_NE (roll.findCachedNote (id)->PP[1].hiy, held.hiy) << c.name;
        EXPECT_EQ (roll.rollView.hold.action, (int) HoldRing::none) << c.name << ": gone once the pointer left";
        release (tip.translated (-30.0f, -20.0f));
        EXPECT_EQ (roll.rollView.hold.action, (int) HoldRing::none) << c.name;
        // The grab takes the only step. The link or break made by the tick and the drag after it
        // change the note further without a new one, so one undo brings back the handles and the
        // broken flag together.
        EXPECT_EQ (sequence.getUndoPushCount (), undos + 1) << c.name << ": grab, hold and drag are one step";
        sequence.undo ();
        roll.syncFromModel ();
        const auto undone = roll.findCachedNote (id)->PP[1];
        EXPECT_EQ (std::tie (undone.hix, undone.hiy, undone.hox, undone.hoy, undone.broken),
                   std::tie (before.hix, before.hiy, before.hox, before.hoy, before.broken))
            << c.name;
    }
}

TEST_F (ClickFixture, OnlyAStillPlainSinglePressOnAHandleArmsTheHold)
{
    // The handles start out broken. The hold would link them, so broken staying true is the sign
    // that the hold did nothing.
    PitchCurve curve (3);
    curve[0] = {0.0, 0.0};
    curve[1] = {0.5, 2.0};
    curve[2] = {1.0, 0.0};
    curve[1].hix = -0.1, curve[1].hiy = 0.5, curve[1].hox = 0.2, curve[1].hoy = 1.0;
    curve[1].broken = true;
    const int id = add (noteOf (60, 2.0, 8.0).withPitch (curve));
    struct Case
    {
        const char* name;
        Mods mods;
        int clicks;
        float moveBeforeHold;
        bool armedAtPress, brokenAfter;
    };
    // 4 px reach the limit at which a press counts as moved, even though it was armed at first.
    // Ctrl, Shift and the double press have meanings of their own and must not arm the hold at
    // all.
    const Case cases[] = {{"plain, still", left, 1, 0.0f, true, false},
                          {"moved 4 px first", left, 1, 4.0f, true, true},
                          {"Ctrl", left.withFlags (Mods::ctrlModifier), 1, 0.0f, false, true},
                          {"Shift", left.withFlags (Mods::shiftModifier), 1, 0.0f, false, true},
                          {"a double press", left, 2, 0.0f, false, true}};
    for (const auto& c : cases)
    {
        // Writes the original curve back in each round, since the first case links the handles and
        // would leave the rest with nothing to tell.
        sequence.setPitchPoints (id, curve);
        roll.syncFromModel ();
        roll.rollView.focusedNoteId = id;
        roll.rollView.selectedPoints = {{id, 1}};
        const auto tip = handleTip (roll, *roll.findCachedNote (id), 1, false);
        now += 1000;
        const auto start = now;
        press (tip, c.mods, c.clicks);
        // Armed means that a candidate is recorded at the press. That alone does not show that it
        // will act, which is checked after the tick at 450 ms.
        EXPECT_EQ (roll.rollView.hold.action != HoldRing::none, c.armedAtPress) << c.name;
        if (c.moveBeforeHold > 0.0f)
            drag (tip.translated (c.moveBeforeHold, 0.0f), c.mods);
        tickAt (start + 450);
        EXPECT_EQ (roll.findCachedNote (id)->PP[1].broken, c.brokenAfter) << c.name;
        release (tip);
    }
}

TEST_F (ClickFixture, APointToolPressOffThePointsBreaksAHandleAndTheOtherToolsLeaveItToThePoint)
{
    // The out-handle of the first point lies on the second point.
    PitchCurve curve (3);
    curve[0] = {0.0, 0.0};
    curve[1] = {0.25, 0.0};
    curve[2] = {1.0, 0.0};
    // The handle reaches 0.25 of the length, exactly to the second point's time. A press on the
    // tip is then on the point as well, and the tool decides which of them gets it.
    curve[0].hox = 0.25;
    const int id = add (noteOf (60, 2.0, 8.0).withPitch (curve));
    const auto n = [this, id] { return *roll.findCachedNote (id); };
    struct Case
    {
        const char* name;
        int tool;
        bool onPoint;
        Mods mods;
        bool grabbed, broken;
    };
    // On the point, the Point tool takes the handle and keeps it linked, while the Pencil leaves
    // the press to the point. Off the points both take the handle, but only the Point tool breaks
    // it, or the Pencil when Alt is held.
    const Case cases[] = {{"Point tool on a point", 1, true, left, true, false},
                          {"Point tool off the points", 1, false, left, true, true},
                          {"Pencil off the points", 0, false, left, true, false},
                          {"Pencil on a point", 0, true, left, false, false},
                          {"Pencil with Alt", 0, false, left.withFlags (Mods::altModifier), true, true}};
    for (const auto& c : cases)
    {
        // 0.125 puts the tip halfway between the first two points, at beat 3 of the note from 2 to
        // 10, so the press touches a handle and no point.
        if (! c.onPoint)
            curve[0].hox = 0.125, curve[0].hoy = 0.0;
        else
            curve[0].hox = 0.25, curve[0].hoy = 0.0;
        sequence.setPitchPoints (id, curve);
        roll.syncFromModel ();
        roll.setTool (c.tool, 0);
        roll.rollView.focusedNoteId = id;
        roll.rollView.selectedPoints = {{id, 0}};
        const auto tip = handleTip (roll, n (), 0, false);
        press (tip, c.mods);
        EXPECT_EQ (roll.gestures.handleDragActive && roll.gestures.handleDragPointIndex == 0, c.grabbed) << c.name;
        EXPECT_EQ (n ().PP[0].broken, c.broken) << c.name;
        release (tip);
    }
    roll.setTool (0, 0);
}

//============================================================================== the grid before the tools
namespace
{
/** Answers the roll's open confirmation with a press on its button. */
void answerConfirm (PianoRollEditor& roll, bool confirm)
{
    auto* dialog = dynamic_cast<ConfirmDialog*> (roll.toolWindows.confirmDialog.get ());
    // ASSERT in a helper only leaves the helper. The caller goes on, so a missing dialog shows as
    // this failure and then in the caller's own checks.
    ASSERT_NE (dialog, nullptr);
    const auto p = (confirm ? dialog->getConfirmBounds () : dialog->getCancelBounds ()).getCentre ();
    const auto time = juce::Time::getCurrentTime ();
    dialog->mouseDown (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, left,
                                         juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, dialog,
                                         dialog, time, p, time, 1, false));
}
} // namespace

TEST_F (ClickFixture, APencilBoxLeavesASelectionFrameWhoseHandlesScaleTheNotesAndAPressElsewhereEndsIt)
{
    const int a = add (noteOf (60, 2.0, 1.0)), b = add (noteOf (62, 4.0, 1.0));
    const Mods box = left.withFlags (Mods::ctrlModifier); // Highlight Select
    // The box runs from beat 1.5 to 5.5 and from row 64 down to 58, so it encloses both notes.
    // Only a selection made by such a box shows the frame with its handles.
    press (at (1.5, 64.0), box);
    drag (at (5.5, 58.0), box);
    release (at (5.5, 58.0));
    auto& view = roll.rollView;
    ASSERT_EQ (view.selectedNoteIds, (std::set<int>{a, b}));
    EXPECT_TRUE (view.gestures.pencilBoxSelected) << "the box's notes show the selection frame";

    // The right-middle handle scales both notes (it would resize only the last one's end).
    const auto frame = hit::selectionBox (view);
    const auto before = undoDepth ();
    press ({frame.getRight (), frame.getCentreY ()}, left);
    drag ({roll.getGeometry ().beatToX (7.0), frame.getCentreY ()}, left);
    release ({roll.getGeometry ().beatToX (7.0), frame.getCentreY ()});
    // The frame goes from beat 2 to 5 and its right side is pulled to 7, so everything is
    // stretched from beat 2 by 5 / 3. The second note started 2 beats in and now starts at 2 + 2 *
    // 5 / 3, about 5.33.
    EXPECT_NEAR (note (a).len, 5.0 / 3.0, 1e-6);
    EXPECT_NEAR (note (b).start, 2.0 + 2.0 * 5.0 / 3.0, 1e-6);
    EXPECT_NEAR (note (b).endBeat (), 7.0, 1e-6);
    EXPECT_EQ (undoDepth (), before + 1);

    // A press on the selected notes moves them all, from any of them.
    press (at (2.5, 60.0), left);
    drag (at (4.5, 62.0), left);
    release (at (4.5, 62.0));
    // Two beats to the right and two rows up for both notes, although only the first was pressed.
    // The frame has to survive the move so the notes can be scaled again.
    EXPECT_NEAR (note (a).start, 4.0, 1e-6);
    EXPECT_EQ (note (a).nn, 62);
    EXPECT_EQ (note (b).nn, 64);
    EXPECT_TRUE (view.gestures.pencilBoxSelected);

    // A selected note's end edge still resizes rather than moves.
    const auto& g = roll.getGeometry ();
    // One pixel inside the first note's end, now at 4 + 5 / 3. The end zone of a selected note is
    // tested before the move of the whole selection.
    const auto edge = juce::Point<float> (g.beatToX (note (a).endBeat ()) - 1.0f, at (0.0, 62.0).y);
    const double bStart = note (b).start, aStart = note (a).start;
    press (edge, left);
    drag (edge + juce::Point<float> (g.pixelsPerBeat (), 0.0f), left);
    release (edge + juce::Point<float> (g.pixelsPerBeat (), 0.0f));
    EXPECT_NEAR (note (a).start, aStart, 1e-6) << "not moved";
    EXPECT_NEAR (note (b).start, bStart, 1e-6);
    EXPECT_GT (note (a).len, 5.0 / 3.0 + 0.5);

    click (at (20.0, 50.0), left);
    EXPECT_FALSE (view.gestures.pencilBoxSelected) << "a press on no selected note ends the frame";
}

TEST_F (ClickFixture, AltOnAHandleTipOfASelectedPointBreaksItAndDragsOneSideWithAnyTool)
{
    for (const int tool : {0, 2})
    {
        // Starts each tool with a fresh note. The handles of the middle point are linked and point
        // in opposite directions, so a drag that failed to break them would move both sides.
        sequence.clear ();
        PitchCurve points (3);
        points[1].t = 0.5, points[1].p = 2.0;
        points[1].hix = -0.1, points[1].hiy = 1.0, points[1].hox = 0.1, points[1].hoy = -1.0;
        points[2].t = 1.0;
        const int id = add (noteOf (60, 2.0, 4.0).withPitch (points));
        roll.setTool (tool, 0);
        auto& view = roll.rollView;
        view.selectedNoteIds.clear ();
        view.focusedNoteId = -1;
        view.selectedPoints = {{id, 1}};
        const auto& g = roll.getGeometry ();
        const auto box = hit::noteBox (g, note (id));
        // The in-handle's tip lies a tenth of the width to the left of the point and one row above
        // it, which matches hix -0.1 and hiy 1.0.
        const juce::Point<float> tip{box.xAt (0.5) - 0.1f * box.w, box.curveY (g, note (id), 2.0) - g.pixelsPerRow ()};

        const auto before = undoDepth ();
        press (tip, left.withFlags (Mods::altModifier));
        EXPECT_TRUE (note (id).PP[1].broken) << tool;
        EXPECT_TRUE (roll.gestures.handleDragActive) << tool;
        EXPECT_TRUE (roll.gestures.handleDragInSide) << tool;
        // No note was current or selected before the press. The selected point alone makes its
        // handles available, and the grab makes its note the current one.
        EXPECT_EQ (view.focusedNoteId, id) << tool;
        drag (tip + juce::Point<float> (-20.0f, -10.0f), left.withFlags (Mods::altModifier));
        release (tip + juce::Point<float> (-20.0f, -10.0f));
        EXPECT_NE (note (id).PP[1].hix, -0.1) << tool << ": the in-handle moved";
        EXPECT_DOUBLE_EQ (note (id).PP[1].hox, 0.1) << tool << ": the out-handle stayed";
        EXPECT_EQ (undoDepth (), before + 1) << tool;
    }
}

// A camera path point that a press holds is drawn larger until the release.
TEST_F (ClickFixture, AHeldCameraPathPointIsDrawnLarger)
{
    const auto& g = roll.getGeometry ();
    roll.setTool (7, 0);
    // Adds the point at the snapped beat 4, and the press below grabs it there. Its height comes
    // from the click and is not snapped, so the same y is used again.
    click (at (4.2, 62.0), left);
    ASSERT_EQ (roll.cameraPath.size (), 1u);
    const auto point = juce::Point<float> (g.beatToX (4.0), at (4.2, 62.0).y);
    // A square of 20 px around the point. Comparing only this part keeps other changes on the roll
    // out of the count.
    const auto box = juce::Rectangle<int> (20, 20).withCentre (point.toInt ());
    press (point, left);
    ASSERT_EQ (roll.clicks.records.cameraDragIndex, 0);
    const auto held = test::paintRoll (roll).getClippedImage (box).createCopy ();
    release (point);
    const auto loose = test::paintRoll (roll).getClippedImage (box).createCopy ();
    int differing = 0;
    for (int y = 0; y < box.getHeight (); ++y)
        for (int x = 0; x < box.getWidth (); ++x)
            differing += held.getPixelAt (x, y) != loose.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 10) << "the held point's ring is larger";
}

// The playhead the roll draws stops at the Stamp palette, a child of the roll over the notes.
TEST_F (ClickFixture, ThePlayheadLeavesTheStampPaletteClear)
{
    roll.setTool (5, 0);
    roll.stampPalette.sync ();
    const auto* palette = roll.stampPalette.get ();
    ASSERT_TRUE (palette != nullptr && palette->isVisible ());
    const auto box = palette->getBounds ();
    const auto& g = roll.getGeometry ();
    const auto paintWithPlayheadAt = [this] (double beat)
    {
        roll.rollView.playheadBeat = beat;
        return test::paintRoll (roll);
    };
    roll.rollView.isPlaying = true;
    // The first picture has the playhead 200 px to the left of the palette, outside the columns
    // compared below. Every difference in those columns is therefore the playhead of the second
    // picture.
    const auto away = paintWithPlayheadAt (g.xToBeat ((float) box.getX () - 200.0f));
    const auto over = paintWithPlayheadAt (g.xToBeat ((float) box.getCentreX ()));
    roll.rollView.isPlaying = false;
    int inside = 0, column = 0;
    // Compares five columns around the palette's middle, from just below the header to 40 px above
    // the bottom, and sorts each differing pixel by whether the palette covers it.
    for (int y = g.headerHeight + 2; y < roll.getHeight () - 40; ++y)
        for (int x = box.getCentreX () - 2; x <= box.getCentreX () + 2; ++x)
            if (away.getPixelAt (x, y) != over.getPixelAt (x, y))
                ++(box.contains (x, y) ? inside : column);
    EXPECT_GT (column, 20) << "the playhead is drawn above and below the palette";
    EXPECT_EQ (inside, 0) << "and not under it";
}

// The LFO brackets over a focused note's curve hide while the Chop window is open.
TEST_F (ClickFixture, TheLfoBracketsHideWhileTheChopWindowIsOpen)
{
    test::makeXErrorsLenient (); // the window's cursor outlives the display of this test
    settings.showLfoGenesis = true;
    const int id = add (noteOf (60, 2.0, 4.0));
    roll.rollView.focusedNoteId = id;
    roll.rollView.selectedNoteIds = {id};
    // The bracket list is filled by painting, so the roll is painted before each reading; without
    // that, the count would describe the state before the last change.
    test::paintRoll (roll);
    ASSERT_EQ (roll.painter.painted.lfoGenesisBrackets.size (), 1u) << "one bracket over the whole note";
    // Opened without a particular run of points. It must exist while the second picture is
    // painted, and the brackets have to come back once it is closed.
    roll.launchers.showChopDialog (-1, -1);
    ASSERT_NE (roll.toolWindows.chopDialog, nullptr);
    test::paintRoll (roll);
    EXPECT_TRUE (roll.painter.painted.lfoGenesisBrackets.empty ()) << "none while the Chop window is open";
    roll.toolWindows.closeToolDialog (roll.toolWindows.chopDialog);
    test::paintRoll (roll);
    EXPECT_EQ (roll.painter.painted.lfoGenesisBrackets.size (), 1u);
}

TEST_F (ClickFixture, TheLfoAndChopButtonsBesideSelectedPointsOpenTheirWindowsOnTheRun)
{
    test::makeXErrorsLenient (); // the windows' cursors outlive the display of this test
    PitchCurve points (3);
    points[1].t = 0.5, points[1].p = 2.0;
    points[2].t = 1.0;
    const int id = add (noteOf (60, 2.0, 4.0).withPitch (points));
    auto& view = roll.rollView;
    view.focusedNoteId = id;
    // The buttons' places are normally known from painting. Here one rectangle on the empty grid
    // serves for both in turn, and a press that missed the button would draw a note there.
    const juce::Rectangle<float> button (at (12.0, 50.0).x, at (12.0, 50.0).y - 8.0f, 20.0f, 16.0f);

    view.gestures.pointChopButton = button;
    // Segment 1 lies between the second and the third point. Chop works on its note, which is
    // selected as a result.
    view.selectedSegments = {{id, 1}};
    click (button.getCentre (), left);
    ASSERT_NE (roll.toolWindows.chopDialog, nullptr) << "Chop on the selected segment";
    EXPECT_EQ (view.selectedNoteIds, std::set<int>{id});
    EXPECT_EQ (sequence.getNoteCount (), 1) << "the Pencil never saw the press";
    roll.toolWindows.closeToolDialog (roll.toolWindows.chopDialog);
    view.gestures.pointChopButton = {};

    view.gestures.pointLfoButton = button;
    // With no segment selected the button falls back to the current note and its first segment.
    view.selectedSegments.clear ();
    click (button.getCentre (), left);
    EXPECT_NE (roll.lfoWindow.dialog (), nullptr) << "LFO on the current note's first segment";
    roll.lfoWindow.cancel ();

    // Without a current note or a segment the button still takes the press.
    view.focusedNoteId = -1;
    view.selectedNoteIds.clear ();
    // Nothing is left to work on, so no window opens. The press still stops at the button instead
    // of falling through to the Pencil.
    click (button.getCentre (), left);
    EXPECT_EQ (roll.lfoWindow.dialog (), nullptr);
    EXPECT_EQ (sequence.getNoteCount (), 1);
    view.gestures.pointLfoButton = {};
}

// Three notes share link group 5. Freeing one leaves a pair, and freeing one of that pair must
// dissolve the group, because a link with a single member links nothing.
TEST_F (ClickFixture, TheUnlinkBadgeFreesTheNotesAndAGroupNeverKeepsOneMember)
{
    const int a = add (noteOf (60, 4.0, 1.0).with ([] (NoteData& n) { n.sgrp = 5; }));
    const int b = add (noteOf (60, 8.0, 1.0).with ([] (NoteData& n) { n.sgrp = 5; }));
    const int c = add (noteOf (60, 12.0, 1.0).with ([] (NoteData& n) { n.sgrp = 5; }));
    const auto badgeOf = [this] (int id)
    {
        const auto& g = roll.getGeometry ();
        const auto box = hit::noteBox (g, note (id));
        // The badge is drawn to the left of the note, 14 px before its start and level with its
        // pitch. The check below makes sure that this place hits it.
        return juce::Point<float> (box.x - 14.0f, box.curveY (g, note (id), 0.0));
    };
    ASSERT_EQ (hit::smartLinkBadgeAt (roll.rollView, badgeOf (a).x, badgeOf (a).y), a);

    const auto before = undoDepth ();
    click (badgeOf (a), left);
    auto* dialog = dynamic_cast<ConfirmDialog*> (roll.toolWindows.confirmDialog.get ());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle (), "Unlink Smart Copies");
    EXPECT_EQ (dialog->getMessage (), "1 note will break free and become independent.");
    // Declining has to leave both the group and the undo history alone, so the step may be taken
    // only after the answer.
    answerConfirm (roll, false);
    EXPECT_EQ (note (a).sgrp, 5) << "cancelled, nothing changes";
    EXPECT_EQ (undoDepth (), before);

    click (badgeOf (a), left);
    answerConfirm (roll, true);
    // 0 means that the note belongs to no group. The other two keep group 5, so they still follow
    // each other.
    EXPECT_EQ (note (a).sgrp, 0);
    EXPECT_EQ (note (b).sgrp, 5);
    EXPECT_EQ (note (c).sgrp, 5);
    EXPECT_EQ (undoDepth (), before + 1);

    click (badgeOf (b), left);
    answerConfirm (roll, true);
    EXPECT_EQ (note (b).sgrp, 0);
    EXPECT_EQ (note (c).sgrp, 0) << "the last member is freed with the group";
    EXPECT_EQ (sequence.getNoteCount (), 3);
}

TEST_F (ClickFixture, ShiftRightPressOnANoteMovesASmartCopyOfIt)
{
    const int source = add (noteOf (60, 2.0, 1.0));
    const auto before = undoDepth ();
    // The copy is made at the press, before any drag, and becomes the current and only selected
    // note. It shares its place with the source until it is moved.
    press (at (2.5, 60.0), right.withFlags (Mods::shiftModifier));
    ASSERT_EQ (sequence.getNoteCount (), 2);
    const int copy = roll.rollView.focusedNoteId;
    ASSERT_NE (copy, source);
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int>{copy});
    EXPECT_GT (note (source).sgrp, 0);
    EXPECT_EQ (note (copy).sgrp, note (source).sgrp) << "source and copy share a new group";
    drag (at (6.5, 62.0), right.withFlags (Mods::shiftModifier));
    release (at (6.5, 62.0));
    // The pointer travels from 2.5 to 6.5, so the copy goes from beat 2 to 6 and two rows up.
    // Making the copy, linking both notes and moving it count as one undo step.
    EXPECT_NEAR (note (copy).start, 6.0, 1e-6);
    EXPECT_EQ (note (copy).nn, 62);
    EXPECT_NEAR (note (source).start, 2.0, 1e-6);
    EXPECT_EQ (undoDepth (), before + 1);
    EXPECT_TRUE (shownMenus.empty ());
}

//============================================================================== right presses in the grid
TEST_F (ClickFixture, RightPressesThatTakeNoNoteGoWhereTheirStageSays)
{
    settings.rightClickMode = 0;
    auto& view = roll.rollView;
    auto& records = roll.clicks.records;

    // A camera point goes with the Pencil too, and nothing is erased.
    roll.setTool (0, 0);
    AutomationPoint point;
    point.t = 6.0;
    roll.cameraPath = {point};
    // The point has the default path value 0, so its height is asked from cameraPathY for 0.0. The
    // press takes the point away at once and must not leave the eraser running for the rest of the
    // drag.
    const juce::Point<float> cameraAt{roll.getGeometry ().beatToX (6.0), cameraPathY (roll.getGeometry (), 0.0)};
    press (cameraAt, right);
    EXPECT_TRUE (roll.cameraPath.empty ());
    EXPECT_FALSE (records.eraseStrokeActive);
    release (cameraAt);

    // While a trace is drawn a right press does nothing.
    const int id = add (noteOf (60, 2.0, 1.0));
    // Sets the state of a trace in progress by hand. The press below is on a note, where it would
    // normally select the note and arm its menu.
    scanTraceStroke (roll.scans).active = true;
    press (at (2.5, 60.0), right);
    EXPECT_FALSE (records.pendingNote.armed);
    EXPECT_TRUE (view.selectedNoteIds.empty ());
    scanTraceStroke (roll.scans).active = false;
    release (at (2.5, 60.0));
    EXPECT_TRUE (shownMenus.empty ());

    // The Stamp with a chord on its target only cancels it on empty grid.
    roll.setTool (5, 0);
    roll.stampPalette.sync ();
    view.selectedNoteIds = {id};
    view.focusedNoteId = id;
    // The palette is synced a second time because the selection has changed since the first. This
    // sync makes the selected note the chord's target, which the next check relies on.
    roll.stampPalette.sync ();
    ASSERT_NE (chordBuildTarget (roll.chordBuild), nullptr);
    press (at (10.0, 50.0), right);
    EXPECT_EQ (chordBuildTarget (roll.chordBuild), nullptr);
    EXPECT_TRUE (view.selectedNoteIds.empty ());
    EXPECT_EQ (view.focusedNoteId, -1);
    // An eraser started here would delete on the next movement, although the press was only meant
    // to drop the target. The note itself has to stay.
    EXPECT_FALSE (records.eraseStrokeActive) << "no eraser";
    EXPECT_FALSE (records.stampRightPress);
    release (at (10.0, 50.0));
    EXPECT_TRUE (exists (id));
}

TEST_F (ClickFixture, ARightPressOnTheCurveUnderAnLfoTakesItsNote)
{
    settings.rightClickMode = 0;
    const auto [id, onBase] = addBowedNoteUnderLfo ();
    // Confirms that an ordinary hit test finds no note here, so the right press must have looked
    // for the note's own curve beneath the LFO.
    ASSERT_LT (hit::noteAt (roll.rollView, onBase.x, onBase.y), 0) << "off the drawn note";

    press (onBase, right);
    EXPECT_TRUE (roll.clicks.records.pendingNote.armed);
    EXPECT_EQ (roll.clicks.records.pendingNote.noteId, id);
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int>{id});
    EXPECT_FALSE (roll.clicks.records.eraseStrokeActive);
    release (onBase);

    // The middle button bends that curve of the selected note rather than pan the view.
    const Mods middle (Mods::middleButtonModifier);
    // The right press above left the note selected, and this step builds on that: without it the
    // middle button would pan the view.
    press (onBase, middle);
    EXPECT_TRUE (roll.gestures.segmentBend.active);
    EXPECT_EQ (roll.gestures.segmentBend.noteId, id);
    EXPECT_FALSE (roll.clicks.records.viewPanActive);
    release (onBase);
}

TEST_F (ClickFixture, AnAltPressOnASegmentBendsItAtOnceAndCountsAsTheLastSegmentPress)
{
    const int id = add (noteOf (60, 2.0, 4.0).withPitch ({{0.0, 0.0}, {1.0, 0.0}}));
    const auto mid = at (4.0, 60.0);
    ASSERT_EQ (hit::curveSegmentAt (roll.rollView, mid.x, mid.y), std::make_pair (id, 0));
    const auto alt = left.withFlags (Mods::altModifier);
    press (mid, alt);
    EXPECT_TRUE (roll.gestures.segmentBend.active) << "no 4 px wait";
    EXPECT_EQ (roll.gestures.segmentBend.noteId, id);
    EXPECT_TRUE (roll.clicks.records.segmentPress.valid) << "remembered as the last segment press";
    // The place is remembered together with the valid flag. A later press is compared with it in
    // time and distance to decide whether the two make a pair.
    EXPECT_LT (roll.clicks.records.segmentPress.at.getDistanceFrom (mid), 1.0f);
    release (mid);
}

// Two quick Alt presses on a bent segment straighten it with the Point tool; the Pencil bends it
// again. Alt also bends the note's own curve where a pitch LFO covers it.
TEST_F (ClickFixture, AQuickSecondAltPressStraightensASegmentOnlyWithThePointTool)
{
    juce::uint32 clock = 10000;
    roll.clicks.msCounter = [&clock] { return clock; };
    const auto alt = left.withFlags (Mods::altModifier);
    for (const int tool : {1, 0})
    {
        roll.setTool (tool, 0);
        // The two rounds use different rows, 67 for the Point tool and 60 for the Pencil, so the
        // note of the first round is not under the second one's press.
        NoteData bent = noteOf (60 + 7 * tool, 2.0, 12.0).withPitch ({{0.0, 0.0}, {1.0, 0.0}});
        bent.PP[0].hox = 0.3, bent.PP[1].hix = -0.3;
        const int id = add (bent);
        const auto mid = at (8.0, 60.0 + 7 * tool);
        ASSERT_EQ (hit::curveSegmentAt (roll.rollView, mid.x, mid.y), std::make_pair (id, 0)) << tool;
        roll.clicks.records.segmentPress.valid = false;
        press (mid, alt); // dragged, so the release adds no point
        drag (mid.translated (0.0f, -8.0f), alt);
        release (mid.translated (0.0f, -8.0f));
        const auto& g = roll.getGeometry ();
        const auto box = hit::noteBox (g, note (id));
        // The first press bent the segment, so the second place is worked out on the new curve: 15
        // px to the right and at the height the curve has there. It must be within 20 px of the
        // first press to count as near.
        const float x = mid.x + 15.0f; // clear of the bend's handle tips above the middle
        const juce::Point<float> onCurve (
            x, box.curveY (g, note (id), evaluatePitchCurve (note (id).PP, (double) ((x - box.x) / box.w))));
        ASSERT_LT (onCurve.getDistanceFrom (mid), 20.0f) << tool;
        ASSERT_EQ (hit::curveSegmentAt (roll.rollView, onCurve.x, onCurve.y), std::make_pair (id, 0)) << tool;
        clock += 300;
        press (onCurve, alt);
        const bool straightens = tool == 1;
        EXPECT_NE (roll.gestures.segmentBend.active, straightens) << tool;
        // Read while the button is still down. The release of an Alt click may add a point, and
        // the indices below would then mean other handles.
        const auto n = note (id);
        release (onCurve);
        EXPECT_EQ (n.PP[0].hox == 0.0 && n.PP[0].hoy == 0.0 && n.PP[1].hix == 0.0 && n.PP[1].hiy == 0.0, straightens)
            << tool;
        clock += 1000;
    }

    roll.setTool (1, 0);
    const auto [id, onBase] = addBowedNoteUnderLfo ();
    ASSERT_LT (hit::curveSegmentAt (roll.rollView, onBase.x, onBase.y).first, 0) << "only under the LFO";
    roll.rollView.selectedPoints.clear ();
    press (onBase, alt);
    // The plain segment search misses this place, but the Alt press also looks at the note's own
    // curve below the LFO and bends that one.
    EXPECT_TRUE (roll.gestures.segmentBend.active);
    EXPECT_EQ (roll.gestures.segmentBend.noteId, id);
    EXPECT_EQ (roll.rollView.selectedSegments, (std::set<std::pair<int, int>>{{id, 0}}));
    release (onBase);
}

// With Alt (Add Pitch Points) the Point tool still draws no note off the notes: the press frames
// points. On a selected note's body away from its curve a click adds a point there and a drag
// bends nothing.
TEST_F (ClickFixture, AnAltPressOfThePointToolFramesPointsOffTheNotesAndAddsOneOnASelectedNote)
{
    roll.setView (0.0f, 59.0f, 2.0f, 10.24f); // rows tall enough for a body off the curve line
    roll.setTool (1, 0);
    const auto alt = left.withFlags (Mods::altModifier);
    const int id = add (noteOf (60, 2.0, 4.0).withPitch ({{0.0, 0.0}, {0.5, 3.0}, {1.0, 0.0}}));
    const auto empty = at (12.0, 62.0);
    ASSERT_LT (roll.noteAt (empty.x, empty.y), 0);
    // The place is off all notes, where Add Pitch Points with the Pencil would begin a new curve.
    // The Point tool starts a box instead.
    press (empty, alt);
    EXPECT_EQ (roll.gestures.activeGesture, (int) GestureKind::boxSelect);
    release (empty);
    EXPECT_EQ (sequence.getNoteCount (), 1) << "no note drawn";

    const auto place = bodyOffTheCurve (id, 5.0);
    ASSERT_TRUE (place.has_value ()) << "a place on the body off the curve";
    const auto body = *place;
    roll.rollView.selectedNoteIds = {id};
    const auto before = note (id).PP;
    press (body, alt);
    const auto added = note (id);
    ASSERT_EQ (added.PP.size (), before.size () + 1) << "the press adds the point";
    // Beat 5 is (5 - 2) / 4 = 0.75 of the note. The new point falls between the old ones at 0.5
    // and 1.0 and so gets index 2.
    EXPECT_NEAR (added.PP[2].t, 0.75, 0.02) << "where it was pressed";
    // Drags 12 px up in four steps, well past the limit for a click. The point was already added
    // by the press, so the movement must neither shift it nor bend the segment.
    for (int i = 1; i <= 4; ++i)
        drag (body.translated (0.0f, -3.0f * (float) i), alt);
    release (body.translated (0.0f, -12.0f));
    EXPECT_EQ (note (id).PP.size (), added.PP.size ()) << "the drag and the release add nothing more";
    EXPECT_EQ (note (id).PP[2].p, added.PP[2].p) << "and move nothing";
    EXPECT_EQ (note (id).PP[1].hoy, before[1].hoy) << "and bend nothing";
    sequence.undo ();
    roll.syncFromModel ();
    EXPECT_EQ (note (id).PP.size (), before.size ()) << "one undo step takes the point out";
    // Selects the note again before the second try, so that the click meets the same conditions as
    // the press did.
    roll.rollView.selectedNoteIds = {id};

    click (body, alt);
    const auto after = note (id);
    ASSERT_EQ (after.PP.size (), before.size () + 1) << "a click adds one point, not two";
    EXPECT_NEAR (after.PP[2].t, 0.75, 0.02);
}

// The Point tool's Add Pitch Points press adds its point and leaves the point and segment
// selection alone, with Shift or without; the Pencil's add-point click, done at the release,
// still empties it, or with Shift adds the point nearest the new one.
TEST_F (ClickFixture, OnlyTheReleaseOfAnAddPointClickChangesThePointSelection)
{
    roll.setView (0.0f, 59.0f, 2.0f, 10.24f);
    const auto alt = left.withFlags (Mods::altModifier);
    const auto altShift = left.withFlags (Mods::altModifier | Mods::shiftModifier);
    const int id = add (noteOf (60, 2.0, 4.0).withPitch ({{0.0, 0.0}, {0.5, 3.0}, {1.0, 0.0}}));
    const auto place = bodyOffTheCurve (id, 5.0);
    ASSERT_TRUE (place.has_value ());
    const auto body = *place;
    const std::set<std::pair<int, int>> points{{id, 0}}, segments{{id, 0}};
    using Selection = std::set<std::pair<int, int>>;
    struct Case
    {
        int tool;
        juce::ModifierKeys mods;
        Selection pointsAfter, segmentsAfter;
    };
    // The added point is index 2 (at 0.75), the nearest point to it.
    for (const auto& c : {Case{1, alt, points, segments}, Case{1, altShift, points, segments}, Case{0, alt, {}, {}},
                          Case{0, altShift, {{id, 0}, {id, 2}}, segments}})
    {
        roll.setTool (c.tool, 0);
        roll.rollView.selectedNoteIds = {id};
        roll.rollView.selectedPoints = points;
        roll.rollView.selectedSegments = segments;
        const auto count = note (id).PP.size ();
        press (body, c.mods);
        if (c.tool == 1)
        {
            EXPECT_EQ (note (id).PP.size (), count + 1) << "the press adds the point";
            EXPECT_EQ (roll.rollView.selectedPoints, points) << "and selects nothing";
            EXPECT_EQ (roll.rollView.selectedSegments, segments);
        }
        // Built by hand because the release helper sends no modifiers. The buttons are taken out
        // and Shift is left in, as it is when the mouse button comes up before the key.
        roll.mouseUp (event (body, c.mods.withoutMouseButtons ())); // Shift still held
        EXPECT_EQ (note (id).PP.size (), count + 1) << "tool " << c.tool;
        EXPECT_EQ (roll.rollView.selectedPoints, c.pointsAfter) << "tool " << c.tool;
        EXPECT_EQ (roll.rollView.selectedSegments, c.segmentsAfter) << "tool " << c.tool;
        // Removes the added point so that each case starts from three points; the count and the
        // expected index 2 depend on that.
        sequence.undo ();
        roll.syncFromModel ();
        roll.clearActiveGesture ();
    }
}

TEST_F (ClickFixture, AToolIconGivesThePointerThatToolsCursor)
{
    const auto layout = roll.clicks.toolButtons ();
    // The Pencil comes last because it is the starting tool: only after another one has been
    // chosen does its icon have to change the cursor.
    for (const int tool : {1, 4, 0})
    {
        press (layout.button (tool).getCentre (), left);
        // The Pencil's is drawn in the skin's note colour, the others come from the icon art.
        const auto expected = tool == 0 ? roll.cursors.pencilCursor (Theme::get ().currentSkin ().noteColour ())
                                        : roll.getIconArt ().cursorFor (tool);
        EXPECT_TRUE (roll.getMouseCursor () == expected) << tool;
        release (layout.button (tool).getCentre ());
    }
}

TEST_F (ClickFixture, BreakingAPointsHandlesReachesTheRollsCopyAtOnce)
{
    PitchCurve points (2);
    points[1].t = 1.0, points[1].hix = -0.2, points[1].hiy = 1.0;
    const int id = add (noteOf (60, 2.0, 4.0).withPitch (points));
    // The flag is set straight on the sequence and must arrive in the roll's cached copy with the
    // next sync. The handle hit tests and the painting read that copy.
    sequence.setPitchPointHandlesBroken (id, 1, true);
    roll.syncFromModel ();
    ASSERT_NE (roll.findCachedNote (id), nullptr);
    EXPECT_TRUE (roll.findCachedNote (id)->PP[1].broken);
}

TEST_F (ClickFixture, AStillQuarterSecondPressOnAPitchPointTakesTheWholeCurveIntoTheFrame)
{
    const int id = add (noteOf (60, 2.0, 4.0).withPitch ({{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}}));
    const auto point = at (4.0, 60.0);
    // Sends a release whose event says that the button went down some milliseconds before. This
    // hold length is read from the event and not from the stepped counter, so moving now would
    // have no effect.
    const auto releaseAfter = [this, point] (int ms)
    {
        const auto time = juce::Time::getCurrentTime ();
        roll.mouseUp (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), point, {},
                                        juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll,
                                        time, point, time - juce::RelativeTime::milliseconds (ms), 1, false));
    };
    for (const int held : {100, 300})
    {
        roll.rollView.selectedPoints.clear ();
        roll.rollView.gestures.pencilBoxSelected = false;
        press (point, left);
        ASSERT_TRUE (roll.gestures.pointDrag.active);
        releaseAfter (held);
        // A short press selects only the pressed point. From a quarter second on, all three are
        // selected and the frame appears, as after a selection box.
        const bool whole = held >= 250;
        EXPECT_EQ (roll.rollView.selectedPoints.size (), whole ? 3u : 1u) << held;
        EXPECT_EQ (roll.rollView.gestures.pencilBoxSelected, whole) << held;
    }
    EXPECT_EQ (note (id).PP.size (), 3u);
}

TEST_F (ClickFixture, AddPitchPointsLeavesTheCurveUnderAnLfoToItsOwnPresses)
{
    const auto [id, onBase] = addBowedNoteUnderLfo ();
    roll.rollView.focusedNoteId = id;
    ASSERT_LT (hit::noteAt (roll.rollView, onBase.x, onBase.y), 0);
    ASSERT_TRUE (ShortcutRegistry::instance ().modifierBinding (1).modifier == 1) << "Add Pitch Points on Alt";

    // The click of Add Pitch Points adds nothing there: the press is the Alt bend of the curve
    // under the LFO, whose release as a click adds its point where the curve was pressed.
    press (onBase, left.withFlags (Mods::altModifier));
    // Checked while the button is down. The focused note would be the target of Add Pitch Points,
    // and a point added now would mean that the press had been taken by it.
    EXPECT_EQ (note (id).PP.size (), 2u) << "no point is added to the current note's curve";
    EXPECT_TRUE (roll.gestures.segmentBend.active);
    EXPECT_EQ (roll.gestures.segmentBend.noteId, id);
    release (onBase);
    const auto after = note (id);
    ASSERT_EQ (after.PP.size (), 3u);
    // The place was computed at half the note's length, so the point belongs at time 0.5, between
    // the two ends.
    EXPECT_NEAR (after.PP[1].t, 0.5, 0.02) << "on the pressed curve";
}

TEST_F (ClickFixture, OnADottedGridThePencilLandsOnTheLinesTheGridDraws)
{
    // A short note length keeps the drawn notes inside a step. The two divisions are chosen
    // through the results of their menu items, and the label confirms the second one.
    roll.setNoteLength (0.25);
    ASSERT_TRUE (roll.menus.applyGridDivisionMenuResult (63)); // "1/8": two lines a beat
    const auto straight = paintOnce ();
    ASSERT_TRUE (roll.menus.applyGridDivisionMenuResult (81)); // "1/4D", in 4/4
    ASSERT_EQ (roll.menus.gridDivisionLabel (), "1/4D");
    const auto dotted = paintOnce ();

    // "1/4D" draws the same eighths as "1/8" and the dotted lines over them: the columns where the
    // two pictures differ in an empty row are its dotted lines.
    const auto& g = roll.getGeometry ();
    const int row = (int) at (0.0, 70.0).y;
    std::vector<int> drawn;
    // Row 70 is empty, so only grid lines can differ between the two pictures. Lines that look the
    // same in both, such as the bar lines, do not get into this list.
    for (int x = g.keysWidth; x < roll.getWidth (); ++x)
        if (dotted.getPixelAt (x, row) != straight.getPixelAt (x, row))
            drawn.push_back (x);
    const auto lineNear = [&drawn] (float x) {
        // Compares the middle of the pixel column with the computed place and allows 1 px, because
        // a line's exact place is rounded when it is drawn.
        return std::any_of (drawn.begin (), drawn.end (),
                            [x] (int c) { return std::abs ((float) c + 0.5f - x) <= 1.0f; });
    };
    ASSERT_TRUE (lineNear (g.beatToX (5.5))) << "the steps start again at the bar line at 4";
    ASSERT_TRUE (lineNear (g.beatToX (9.5)));
    // A dotted quarter is 1.5 beats. Counted on from beat 0 without a break, the steps would reach
    // 4.5 and 7.5; restarted at each bar they give 4, 5.5 and 7, and then 8.
    ASSERT_FALSE (lineNear (g.beatToX (4.5))) << "no dotted line 3 steps from beat 0";
    ASSERT_FALSE (lineNear (g.beatToX (7.5)));

    // Where a press puts the note: the nearest drawn dotted line or bar line.
    const struct
    {
        double pointer, start;
    } cases[] = {{3.2, 3.0}, {3.9, 4.0}, {5.0, 5.5}, {6.4, 7.0}, {7.6, 8.0}, {8.2, 8.0}, {10.7, 11.0}};
    for (const auto& c : cases)
    {
        press (at (c.pointer, 60.0), left);
        release (at (c.pointer, 60.0));
        ASSERT_EQ (sequence.getNoteCount (), 1) << c.pointer;
        const double start = roll.getNotes ().front ().start;
        EXPECT_DOUBLE_EQ (start, c.start) << c.pointer;
        // Bar lines have to be recognised by their number, as they are missing from the list of
        // differing columns. In 4/4 they lie at multiples of 4.
        const bool barLine = std::abs (std::remainder (start, 4.0)) < 1e-9;
        EXPECT_TRUE (barLine || lineNear (g.beatToX (start))) << c.pointer << " lands on no drawn line";
        sequence.clear ();
        roll.syncFromModel ();
    }
}

TEST_F (ClickFixture, TheCustomChordEditorAsksForItsNameInTheRollsOwnPrompt)
{
    roll.setTool (5, 0);
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    const auto pressOn = [] (juce::Component& c, juce::Point<float> p)
    {
        const auto time = juce::Time::getCurrentTime ();
        c.mouseDown (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, left,
                                       juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, time, p,
                                       time, 1, false));
    };
    pressOn (*palette, palette->layOut ().families[6].getCentre ());
    pressOn (*palette, palette->layOut ().createPill.getCentre ());
    auto* chordEditor = roll.stampPalette.editor ();
    ASSERT_NE (chordEditor, nullptr) << "+ Create opens the editor";

    // The name field is pressed at a fixed offset from the panel's corner, so a change of the
    // editor's layout has to be followed here.
    pressOn (*chordEditor, chordEditor->panelBounds ().getPosition () + juce::Point<float> (100.0f, 72.0f));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent (), nullptr) << "no window of its own";
    auto* prompt = dynamic_cast<ConfirmDialog*> (roll.toolWindows.confirmDialog.get ());
    ASSERT_NE (prompt, nullptr) << "the name field asks through the roll's prompt";
    juce::TextEditor* field = nullptr;
    for (auto* child : prompt->getChildren ())
        if (auto* text = dynamic_cast<juce::TextEditor*> (child))
            field = text;
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText (), "");
    field->setText (" Stack ");
    answerConfirm (roll, true);
    // The spaces around the name are kept. Renaming a stored pattern differs in this: there they
    // are cut off.
    EXPECT_EQ (chordEditor->name, " Stack ") << "taken as typed";
}

TEST_F (ClickFixture, AChordPlacedOnTheTuningLandsWhereItsGhostShowedIt)
{
    test::chooseTuning (roll, "5-Limit Major");
    roll.setTool (5, 0);
    roll.stampPalette.sync ();
    click (at (2.0, 60.0), left);
    std::map<int, double> offsets;
    // Maps each key to the bend of its first point; a note without points counts as unbent.
    for (const auto& n : sequence.getNotesCopy ())
        offsets[n.nn] = n.PP.empty () ? 0.0 : n.PP.front ().p;
    ASSERT_EQ (offsets.size (), 3u);
    // The just third 5/4 lies 13.7 cents below its row, the fifth 3/2 two cents above.
    EXPECT_NEAR (offsets[64], -0.1369, 0.002);
    // The fifth 3/2 is 701.96 cents, 1.96 above the tempered 700, which makes 0.0196 semitones.
    EXPECT_NEAR (offsets[67], 0.0196, 0.002);
}

TEST_F (ClickFixture, APatternStampedOnTheTuningLandsOnItAndLeavesTheSelectionAlone)
{
    auto& library = stampLibrary ();
    // The library is shared by the whole process, so its stamps are copied here and put back at
    // the end of the body.
    const auto keptStamps = library.stamps;
    Stamp pattern;
    pattern.name = "third";
    // Two notes at the same time, one on the clicked row and one four semitones above. Stamped on
    // row 60 they give 60 and 64, and 64 is the one the tuning has to bend.
    pattern.notes = {StampNote{0.0, 0, 0.0, 1.0, 90, {}, {}, {}, {}}, StampNote{0.0, 4, 0.0, 1.0, 90, {}, {}, {}, {}}};
    library.stamps = {pattern};
    test::chooseTuning (roll, "5-Limit Major");
    const int other = add (noteOf (67, 12.0, 1.0));
    roll.rollView.selectedNoteIds = {other};
    roll.rollView.focusedNoteId = other;
    // With the patterns view shown and an index chosen, a click with the Stamp places the pattern
    // instead of a chord. Both values go back to their idle state at the end.
    roll.saveAsPattern.patternsViewShown = true;
    roll.saveAsPattern.selectedPatternIndex = 0;
    roll.setTool (5, 0);

    click (at (2.0, 60.0), left);
    std::map<int, double> offsets;
    // Leaves out the note that was there before. It is selected and current, and it has to be so
    // afterwards too, although other notes were just added.
    for (const auto& n : sequence.getNotesCopy ())
        if (n.id != other)
            offsets[n.nn] = n.PP.empty () ? 0.0 : n.PP.front ().p;
    ASSERT_EQ (offsets.size (), 2u);
    EXPECT_NEAR (offsets[64], -0.1369, 0.002) << "the just third";
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int> ({other}));
    library.stamps = keptStamps;
    roll.saveAsPattern.patternsViewShown = false;
    roll.saveAsPattern.selectedPatternIndex = -1;
}

TEST_F (ClickFixture, RenamingAPatternAsksInTheRollsOwnPromptAndRewritesItsFile)
{
    auto& library = stampLibrary ();
    const auto keptStamps = library.stamps;
    Stamp riff;
    riff.name = "Riff";
    riff.notes = {StampNote{0.0, 0, 0.0, 1.0, 90, {}, {}, {}, {}}};
    // The pattern's file is in the fixture's temporary home, so writing and renaming it does not
    // touch the user's own patterns.
    riff.file = home.path ().getChildFile ("Riff.qvzstamp");
    riff.recomputeExtent ();
    ASSERT_TRUE (writeStampJson (riff).wasOk ());
    library.stamps = {riff};
    library.rebuildTagList ();
    roll.setTool (5, 0);
    roll.stampPalette.sync ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    palette->stampPaletteTab = 1;
    // Stands in for the palette's menu and answers at once with item 1, so the right press on the
    // card leads straight to the prompt.
    palette->showMenu = [] (const juce::PopupMenu&, std::function<void (int)> done) { done (1); }; // "Rename..."
    const auto card = palette->cardRects (palette->layOut ()).at (0).getCentre ();
    const auto time = juce::Time::getCurrentTime ();
    palette->mouseDown (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), card, right,
                                          juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, palette,
                                          palette, time, card, time, 1, false));

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent (), nullptr) << "no window of its own";
    auto* prompt = dynamic_cast<ConfirmDialog*> (roll.toolWindows.confirmDialog.get ());
    ASSERT_NE (prompt, nullptr) << "the roll's prompt asks for the name";
    for (auto* child : prompt->getChildren ())
        if (auto* text = dynamic_cast<juce::TextEditor*> (child))
        {
            EXPECT_EQ (text->getText (), "Riff");
            text->setText (" Walk ");
        }
    answerConfirm (roll, true);
    // " Walk " was typed and "Walk" is stored, so the spaces are cut. The path stays
    // Riff.qvzstamp, which is why the file can be read back through riff.file.
    EXPECT_EQ (library.stamps.at (0).name, "Walk");
    EXPECT_EQ (readStampJson (riff.file, false).name, "Walk") << "the file keeps its name and takes the new one";
    palette->stampPaletteTab = 0;
    library.stamps = keptStamps;
}

TEST_F (ClickFixture, TypeAValueOpensAFieldOverTheReferenceThatSetsAOnReturnAndNotOnEscape)
{
    struct Case
    {
        const char* typed;
        bool escape;
        double hz;
    };
    // The rows build on each other: 442 is taken as it is, 500 is held at the upper limit of 480,
    // and the Escape and the lone full stop leave that 480 in place. Changing the order changes
    // the expected values.
    const Case cases[] = {{"442", false, 442.0}, {"500", false, 480.0}, {"430", true, 480.0}, {".", false, 480.0}};
    roll.tuningSnap.open ();
    paintOnce ();
    const auto box = roll.tuningSnap.modal ().reference.getSmallestIntegerContainer ();
    ASSERT_FALSE (box.isEmpty ());
    for (const auto& c : cases)
    {
        shownMenus.clear ();
        menuResults.clear ();
        roll.tuningSnap.showReferencePitchMenu ();
        ASSERT_EQ (menuResults.size (), 1u);
        menuResults.back () (100); // "Type a value..."
        ASSERT_EQ (roll.toolWindows.confirmDialog, nullptr) << "no prompt over the roll";
        auto* field = roll.tuningSnap.referenceEntry.get ();
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getParentComponent (), &roll);
        EXPECT_EQ (field->getBounds (), box) << "laid over the REFERENCE field";
        // The field opens with the present value to one decimal, which is the result of the row
        // before.
        EXPECT_EQ (field->getText (), juce::String (roll.getTuneSnap ().hz, 1));
        field->setText (c.typed);
        field->keyPressed (juce::KeyPress (c.escape ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey));
        // The editor posts its Return and Escape to itself.
        for (int waited = 0; roll.tuningSnap.referenceEntry != nullptr && waited < 5000; waited += 10)
            test::pumpMessagesFor (10);
        EXPECT_EQ (roll.tuningSnap.referenceEntry, nullptr) << c.typed;
        EXPECT_DOUBLE_EQ (roll.getTuneSnap ().hz, c.hz) << c.typed;
    }
    roll.tuningSnap.close ();
}

TEST_F (ClickFixture, TheAChosenOnTheReferenceFieldIsTheAEveryFrequencyOfTheRollUses)
{
    NoteData n;
    n.nn = 60;
    n.start = 1.0;
    n.len = 2.0;
    const int id = add (n);
    roll.tuningSnap.open ();
    paintOnce ();
    const auto box = roll.tuningSnap.modal ().reference;
    ASSERT_FALSE (box.isEmpty ());
    click (box.getCentre (), left);
    ASSERT_EQ (menuResults.size (), 1u) << "the REFERENCE field opens its menu";
    menuResults.back () (3); // "A = 432 Hz"
    roll.tuningSnap.close ();
    EXPECT_DOUBLE_EQ (roll.getTuneSnap ().hz, 432.0);

    auto& naming = roll.getNaming ();
    // Switches the labels to hertz for one call and back again, so the roll does not stay in that
    // mode for the steps that follow.
    const auto label = [&naming] (double pitch)
    {
        naming.pitchInHz = true;
        const auto text = naming.pitchLabel (pitch);
        naming.pitchInHz = false;
        return text;
    };
    EXPECT_EQ (label (69.0), "432 Hz");
    // Pitch 33 is three octaves below 69, so its frequency is 432 / 8 = 54. The low value is shown
    // with one decimal, the high one without.
    EXPECT_EQ (label (33.0), "54.0 Hz");

    // Set Pitch starts from the same A and hands a new one back to Tuning Snap.
    roll.pointEditing.showSetPitchPanel ({}, {id});
    ASSERT_NE (roll.pointEditing.referenceField, nullptr);
    EXPECT_EQ (roll.pointEditing.referenceField->getText (), "432.0");
    // A pitch is filled in as well, so that the panel has something valid to apply. The point of
    // the step is the second field, whose 435 must reach the tuning as the new A.
    roll.pointEditing.pitchField->setText ("C5");
    roll.pointEditing.referenceField->setText ("435");
    paintOnce ();
    roll.pointEditing.pressSetPitchPanel (roll.pointEditing.rects.apply.getCentre ());
    EXPECT_FALSE (roll.pointEditing.isSetPitchOpen ());
    EXPECT_DOUBLE_EQ (roll.getTuneSnap ().hz, 435.0) << "the sketch keeps the A Set Pitch chose";
    EXPECT_EQ (label (69.0), "435 Hz");

    // A restored sketch brings its own A.
    auto snap = roll.getTuneSnap ();
    snap.hz = 415.0;
    roll.setTuneSnap (snap);
    // The labels take the new A from this sync. setTuneSnap stores the value in the roll, and the
    // step after it carries it on to the naming.
    roll.syncTuning ();
    EXPECT_EQ (label (69.0), "415 Hz");
    EXPECT_DOUBLE_EQ (roll.getTuneSnap ().hz, 415.0);
}

TEST_F (ClickFixture, ImportOnTheTuningSnapModalAsksForAScalaScaleOrKeyboardMap)
{
    test::makeXErrorsLenient ();
    roll.tuningSnap.open ();
    paintOnce ();
    const auto import = roll.tuningSnap.modal ().import;
    ASSERT_FALSE (import.isEmpty ());
    click (import.getCentre (), left);
    // The chooser is found as the modal component on top, since the roll offers no access to it
    // here.
    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent ());
    ASSERT_NE (box, nullptr) << "the chooser is open";
    EXPECT_EQ (box->getName (), "Import a Scala scale (.scl) or keyboard map (.kbm)");
    // Closes the chooser without a file, and the short pump lets its callback run while the roll
    // and the modal it belongs to are still there.
    box->exitModalState (0);
    test::pumpMessagesFor (50);
    roll.tuningSnap.close ();
}

// A real window: the Scale Highlight panel, opened by a click on its pill and dragged over the
// middle of the roll, steps aside while the Playback Settings modal the roll paints is open, so the
// modal is on top and a click where the panel's Scale switch was reaches the modal, not the panel;
// the panel comes back once a click outside closes the modal.
TEST (RollClicksWindow, AFloatingPanelStepsAsideWhileTheRollsModalIsOpen)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    // Brings its own temporary home and JUCE, so the case needs no fixture. The window is shown
    // only after the host is set.
    HostedRoll hosted;
    auto& sequence = hosted.sequence;
    auto& roll = hosted.roll;
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    auto& header = roll.playbackHeader;
    // The rectangles of the header are empty until the roll has been painted in its window, so the
    // case waits for them before it clicks.
    ASSERT_TRUE (test::pumpUntil ([&] { return ! header.iconRects[3].isEmpty () && ! header.cogRect.isEmpty (); }));
    ASSERT_TRUE (screen.click (roll, header.iconRects[3].getCentre ()));
    auto& slot = roll.toolWindows.scaleHighlightDialog;
    ASSERT_TRUE (test::pumpUntil ([&] { return slot != nullptr && slot->isVisible (); })) << "the pill opened it";
    auto* panel = slot.get ();
    // Remembers the state of the switch. It is compared after the click that lands where the
    // switch would be, which shows whether the hidden panel still got it.
    const bool highlightOn = panel->highlightOn;

    ASSERT_TRUE (screen.click (roll, header.cogRect.getCentre ()));
    ASSERT_TRUE (test::pumpUntil ([&] { return roll.panels.playbackSettingsOpen; }));
    const auto frame = roll.settingsModals.playback.frame;
    ASSERT_FALSE (frame.isEmpty ());
    // Closed, the panel is moved over the modal's place, as a drag by its title would, and the
    // modal opened again.
    ASSERT_TRUE (screen.click (roll, {60.0f, (float) roll.getHeight () - 60.0f}));
    ASSERT_TRUE (test::pumpUntil ([&] { return ! roll.panels.playbackSettingsOpen && panel->isVisible (); }));
    panel->setTopLeftPosition ((int) frame.getCentreX () - panel->getWidth () / 2, (int) frame.getY () + 20);
    // Adds the panel's place in the roll to the switch's place in the panel, which gives a
    // position in the roll's own coordinates for the click.
    const auto scaleSwitch = panel->getBoundsInParent ().getPosition ().toFloat () + panel->scaleSwitch.getCentre ();
    ASSERT_TRUE (frame.contains (scaleSwitch)) << "the panel's Scale switch lies over the modal";
    ASSERT_TRUE (screen.click (roll, header.cogRect.getCentre ()));
    ASSERT_TRUE (test::pumpUntil ([&] { return roll.panels.playbackSettingsOpen; }));
    ASSERT_TRUE (test::pumpUntil ([&] { return ! panel->isVisible (); })) << "the panel stepped aside";
    // A hidden child is skipped by the lookup, so the roll itself is found here. That is needed
    // because the modal is painted by the roll and is no component that could cover the panel.
    EXPECT_EQ (roll.getComponentAt (scaleSwitch.roundToInt ()), &roll) << "the modal is what lies there";
    test::writePng (roll.createComponentSnapshot (roll.getLocalBounds ()), "roll-playback-modal-over-scale-panel");

    ASSERT_TRUE (screen.click (roll, scaleSwitch));
    EXPECT_TRUE (roll.panels.playbackSettingsOpen) << "a press inside the modal keeps it open";
    EXPECT_EQ (panel->highlightOn, highlightOn) << "the panel under the modal took no click";
    EXPECT_EQ (sequence.getNoteCount (), 0);

    ASSERT_TRUE (screen.click (roll, {60.0f, (float) roll.getHeight () - 60.0f}));
    // Waits for both: the modal closed and the panel visible again. The panel must also be the
    // same object as before, not a new one in its place.
    ASSERT_TRUE (test::pumpUntil ([&] { return ! roll.panels.playbackSettingsOpen && panel->isVisible (); }))
        << "the panel came back with the modal closed";
    EXPECT_EQ (slot.get (), panel);
    EXPECT_EQ (sequence.getNoteCount (), 0);
}

TEST_F (ClickFixture, APencilClickOnASegmentSelectsItAndShiftTogglesItWithItsEnds)
{
    roll.setTool (0, 0);
    // Three points at pitch offset 0, so both segments lie on the note's row, the first around
    // beat 3 and the second around beat 5.
    PitchCurve curve{{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}};
    const int id = add (noteOf (60, 2.0, 4.0).withPitch (curve));
    // A place on each segment's line (the note's row, whole pixels as a press has them).
    const auto onSegment = [this, id] (int segment)
    {
        // Cut to whole pixels before the hit tests, so the checks and the press use exactly the
        // same place.
        const auto p = at (segment == 0 ? 3.0 : 5.0, 60.0).toInt ().toFloat ();
        EXPECT_EQ (hit::curveSegmentAt (roll.rollView, p.x, p.y), std::make_pair (id, segment));
        EXPECT_LT (hit::pitchPointAt (roll.rollView, p.x, p.y).first, 0);
        return p;
    };
    using Pairs = std::set<std::pair<int, int>>;
    const auto& view = roll.rollView;
    click (onSegment (0), left);
    EXPECT_EQ (view.selectedSegments, (Pairs{{id, 0}}));
    EXPECT_EQ (view.selectedPoints, (Pairs{{id, 0}, {id, 1}}));
    EXPECT_EQ (view.focusedNoteId, id);
    const Mods shiftLeft (Mods::leftButtonModifier | Mods::shiftModifier);
    // Both segments share point 1. Adding the second one therefore brings in only point 2, and
    // taking the first one out removes only point 0.
    click (onSegment (1), shiftLeft);
    EXPECT_EQ (view.selectedSegments, (Pairs{{id, 0}, {id, 1}})) << "Shift adds the segment";
    EXPECT_EQ (view.selectedPoints, (Pairs{{id, 0}, {id, 1}, {id, 2}}));
    click (onSegment (0), shiftLeft);
    EXPECT_EQ (view.selectedSegments, (Pairs{{id, 1}})) << "Shift takes a selected segment out";
    EXPECT_EQ (view.selectedPoints, (Pairs{{id, 1}, {id, 2}})) << "the point the other segment uses stays";
    EXPECT_EQ (note (id).PP.size (), 3u) << "a click adds no point";
}

TEST_F (ClickFixture, ASegmentClickUnderTuningSnapLandsTheSegmentsPointsOnTheTuningInOneUndoStep)
{
    // Combines both tools with the tuning on and off. Off, the offsets have to stay at 0, which
    // shows that the click alone moves nothing.
    struct Case
    {
        int tool;
        bool tuningOn;
        double selectedOffset; // of the clicked segment's two points after the click
    };
    // The Pencil's press on the note takes the move's undo step; the Point tool's takes none.
    for (const auto& c : {Case{0, true, -0.1369}, Case{1, true, -0.1369}, Case{0, false, 0.0}, Case{1, false, 0.0}})
    {
        SCOPED_TRACE (juce::String ("tool ") + juce::String (c.tool) + (c.tuningOn ? " on" : " off"));
        sequence.clear ();
        add (noteOf (48, 0.0, 8.0)); // the C bass the tuning follows
        // Three points at offset 0 on key 64. The click takes the first segment, so points 0 and 1
        // go to -0.1369, while point 2 belongs to the other segment only and stays.
        const int id = add (noteOf (64, 2.0, 4.0).withPitch (PitchCurve{{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}}));
        test::chooseTuning (roll, "5-Limit Major", c.tuningOn);
        roll.setTool (c.tool, 0);
        roll.rollView.selectedPoints.clear ();
        roll.rollView.selectedSegments.clear ();
        const auto p = at (3.0, 64.0).toInt ().toFloat ();
        ASSERT_EQ (hit::curveSegmentAt (roll.rollView, p.x, p.y), std::make_pair (id, 0));
        const auto depth = undoDepth ();
        now += 1000; // no quick double press with the last case's click
        click (p, left);

        const auto n = note (id);
        ASSERT_EQ (n.PP.size (), 3u) << "a click adds no point";
        EXPECT_NEAR (n.PP[0].p, c.selectedOffset, 0.002) << "the just third 5/4 over C";
        EXPECT_NEAR (n.PP[1].p, c.selectedOffset, 0.002);
        EXPECT_NEAR (n.PP[2].p, 0.0, 1e-9) << "a point outside the selection stays";
        EXPECT_EQ (roll.rollView.selectedSegments, (std::set<std::pair<int, int>>{{id, 0}}));
        if (c.tuningOn)
        {
            EXPECT_EQ (undoDepth (), depth + 1) << "the click and its retune are one step";
            sequence.undo ();
            // The sequence is read directly here, so no sync is needed after the undo.
            EXPECT_NEAR (note (id).PP[0].p, 0.0, 1e-9) << "one undo puts the points back";
        }
        roll.clearActiveGesture ();
    }
}

// The held right press opens the menu only of a note that is still there: one taken away while the
// button was held (an undo typed meanwhile, say) opens nothing.
TEST_F (ClickFixture, AHeldRightPressOnANoteThatIsGoneOpensNoMenu)
{
    settings.rightClickMode = 1;
    const int id = add (noteOf (60, 2.0, 4.0));
    roll.setTool (0, 0);
    const auto where = at (3.0, 60.0);
    const int before = roll.menus.noteMenuRequests;
    const auto start = now;
    press (where, right);
    // Takes the note away while the right button is still down. The press has already recorded its
    // id, so the record now names a note that is gone.
    sequence.removeNote (id);
    roll.syncFromModel ();
    ASSERT_EQ (sequence.getNoteCount (), 0);
    now = start + 300;
    // 300 ms is past the limit. The menu must look the note up again at this moment and not trust
    // the record made at the press.
    roll.openHeldContextMenus ();
    EXPECT_EQ (roll.menus.noteMenuRequests - before, 0) << "the menu of a note that no longer exists opened";
    EXPECT_TRUE (shownMenus.empty ());
    release (where);
}

// A note drawn on a row whose colour is automatic takes the row's colour, one colour at both ends,
// whatever gradient the default design gave it a moment before.
TEST_F (ClickFixture, APencilNoteOnAnAutoColouredRowTakesTheRowsColourOverTheDesignsGradient)
{
    auto& design = roll.design.currentNoteDesign;
    const auto keptDesign = design;
    // Gives the default design a gradient from red to blue with three stops. All of it has to give
    // way to the row's single colour, including the stops, since these would otherwise be painted
    // over the two end colours.
    design.inUse = design.hasCustomColours = true;
    design.colA = 0xFFFF0000u;
    design.colB = 0xFF0000FFu;
    design.colStops = {{0.0f, 0xFFFF0000u}, {0.5f, 0xFF00FF00u}, {1.0f, 0xFF0000FFu}};
    roll.rowCard.customNoteSettings[62] = {"Snare", true, 0xFF336699u};
    // The row list changed, so the width of the keys column is worked out again; the same is done
    // after the row is taken out at the end.
    roll.updateKeysWidth ();
    roll.setTool (0, 0);
    roll.setNoteLength (0.5);

    press (at (2.2, 62.0), left);
    release (at (2.2, 62.0));
    ASSERT_EQ (sequence.getNoteCount (), 1);
    const auto n = roll.getNotes ().front ();
    EXPECT_EQ (n.nn, 62);
    EXPECT_TRUE (n.hasCustomColours);
    // Both ends must hold the row's colour. One of them left over from the design would still show
    // a gradient.
    EXPECT_EQ (n.colA, 0xFF336699u);
    EXPECT_EQ (n.colB, 0xFF336699u);
    EXPECT_TRUE (n.colStops.empty ()) << "the design's " << (int) n.colStops.size ()
                                      << " stops are still painted over the row's colour";
    design = keptDesign;
    roll.rowCard.customNoteSettings.erase (62);
    roll.updateKeysWidth ();
}

// The held right press on a pitch point opens the point's menu where the button went down, not
// wherever the pointer is when the quarter second is up.
TEST_F (ClickFixture, AHeldRightPressOpensThePointMenuWhereThePressWas)
{
    settings.rightClickPointsMode = 1;
    add (noteOf (60, 2.0, 4.0).withPitch ({{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}}));
    roll.setTool (1, 0);
    const auto where = at (4.0, 60.0); // the middle point
    const int before = roll.menus.pointMenuRequests;
    const auto start = now;
    press (where, right);
    now = start + 300;
    roll.openHeldContextMenus ();
    ASSERT_EQ (roll.menus.pointMenuRequests - before, 1);
    // The events here do not move the real pointer, so a menu placed at the pointer would open
    // somewhere else. The expected target is one pixel at the press, in screen coordinates.
    const auto screen = roll.localPointToGlobal (where.toInt ());
    EXPECT_EQ (roll.menus.lastTargetScreenArea, juce::Rectangle<int> (screen.x, screen.y, 1, 1))
        << "opened at " << roll.menus.lastTargetScreenArea.toString ();
    release (where);
}

// A right click on a pitch point opens its menu at the press, even when the pointer drifted a few
// pixels before the button came up.
TEST_F (ClickFixture, ARightClickOpensThePointMenuWhereThePressWas)
{
    settings.rightClickPointsMode = 0;
    add (noteOf (60, 2.0, 4.0).withPitch ({{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}}));
    roll.setTool (1, 0);
    const auto where = at (4.0, 60.0); // the middle point
    // 3 px across and 2 down make about 3.6 px, just under the limit of 4, so the press stays a
    // click and does not become an eraser.
    const auto drifted = where + juce::Point<float> (3.0f, 2.0f);
    const int before = roll.menus.pointMenuRequests;
    press (where, right);
    drag (drifted, right);
    release (drifted);
    ASSERT_EQ (roll.menus.pointMenuRequests - before, 1);
    const auto screen = roll.localPointToGlobal (where.toInt ());
    EXPECT_EQ (roll.menus.lastTargetScreenArea, juce::Rectangle<int> (screen.x, screen.y, 1, 1))
        << "opened at " << roll.menus.lastTargetScreenArea.toString ();
}

// Once the hold has acted, its candidate stays with its fired mark (the ring shown closed) until
// the pointer has gone 4 px from the press; from then on drags are no longer swallowed.
TEST_F (ClickFixture, AFiredHoldKeepsItsCandidateUntilThePointerLeavesByFourPixels)
{
    PitchCurve curve (3);
    curve[0] = {0.0, 0.0};
    curve[1] = {0.5, 2.0};
    curve[2] = {1.0, 0.0};
    curve[1].hix = -0.1, curve[1].hiy = 0.5, curve[1].hox = 0.2, curve[1].hoy = 1.0;
    // The handles are linked by default, so a hold that acts will break them. That is how the case
    // sees that it has happened.
    const int id = add (noteOf (60, 2.0, 8.0).withPitch (curve));
    roll.rollView.focusedNoteId = id;
    roll.rollView.selectedPoints = {{id, 1}};
    const auto tip = handleTip (roll, *roll.findCachedNote (id), 1, false);
    now += 1000;
    const auto start = now;
    press (tip, left);
    ASSERT_NE (roll.rollView.hold.action, HoldRing::none) << "a plain press on a handle arms the hold";
    tickAt (start + 450);
    EXPECT_TRUE (roll.findCachedNote (id)->PP[1].broken) << "the hold acted";
    EXPECT_NE (roll.rollView.hold.action, HoldRing::none) << "the fired candidate is kept";
    EXPECT_TRUE (roll.rollView.hold.armed) << "with its fired mark";
    // The distance counts from the press and not from the last event: 2 px keep the candidate, and
    // 4 px reach the limit and clear it.
    drag (tip.translated (2.0f, 0.0f), left);
    EXPECT_NE (roll.rollView.hold.action, HoldRing::none) << "2 px keeps it";
    drag (tip.translated (4.0f, 0.0f), left);
    EXPECT_EQ (roll.rollView.hold.action, HoldRing::none) << "4 px clears it";
    release (tip.translated (4.0f, 0.0f));
}

// The cut's shape chip goes only by its tick box, its timer or the next cut: presses elsewhere on
// the roll leave it, and its pieces, for the choice the user may still make.
TEST_F (ClickFixture, APressElsewhereOnTheRollLeavesTheCutChipToItsTimer)
{
    // Cuts the two-beat note in the middle, so each piece holds half of the shape. The pieces' ids
    // are what the chip needs to act on them later.
    const auto [leftPiece, rightPiece] = sequence.splitNote (sequence.addNote (shapedOnEachNote (0.0, 2.0)), 1.0);
    roll.syncFromModel ();
    // The last choice is kept in a variable shared by the whole process. It is set to 0 here and
    // again at the end, so no other case starts with this one's choice.
    RollExpressionPanel::lastCutMode () = 0;
    roll.expression.showCutShapeChip ({{leftPiece, rightPiece}}, {300.0f, 300.0f});
    ASSERT_NE (roll.expression.exprCutChip, nullptr);
    // Each press edits nothing: the empty grid with Select, the same with Cut and no drag, a key.
    const std::pair<int, juce::Point<float>> presses[] = {
        {2, at (20.0, 66.0)}, {3, at (24.0, 62.0)}, {2, {20.0f, at (0.0, 64.0).y}}};
    for (const auto& [tool, p] : presses)
    {
        roll.rollView.currentTool = tool;
        click (p, left);
        ASSERT_NE (roll.expression.exprCutChip, nullptr)
            << "a press on the roll took the chip away (tool " << tool << ")";
        EXPECT_EQ (roll.expression.exprCutPieces.size (), 2u);
    }
    // Plays the choice of the second mode directly through the chip. It must still know both
    // pieces after three presses that had nothing to do with it.
    roll.expression.exprCutChip->onModeChosen (1); // Split still reaches the pieces
    EXPECT_EQ (RollExpressionPanel::lastCutMode (), 1);
    NoteData piece;
    ASSERT_TRUE (sequence.getNote (leftPiece, piece));
    EXPECT_NEAR (piece.ExprLayer[0].p1, 0.5, 1e-9) << "the left piece keeps its half of the shape";
    RollExpressionPanel::lastCutMode () = 0;
}

// A real window: the Cut tool dragged through a note shaped on each note shows the shape chip; a
// press elsewhere on the roll leaves it there, and a click on its Split button still gives each
// piece its own slice of the shape.
TEST (RollClicksWindow, ACutsShapeChipOutlivesAPressElsewhereAndItsSplitStillActs)
{
    HostedRoll hosted;
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    auto& roll = hosted.roll;
    auto& sequence = hosted.sequence;
    roll.setBounds (40, 40, 1100, 800);
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    const auto shown = screen.show (roll, roll.getBounds ());
    RollExpressionPanel::lastCutMode () = 0;
    sequence.addNote (shapedOnEachNote (2.0, 4.0));
    roll.syncFromModel ();
    const auto& g = roll.getGeometry ();
    const float row = g.pixelsPerRow ();
    // Starts two rows above the note's row, in the middle of the note, which runs from beat 2 to
    // 6. The drag of five rows downwards then crosses it completely.
    const juce::Point<float> aboveTheCut (g.beatToX (4.0), g.pitchToY (60.0) - 2.0f * row);
    // A first click on the keys column brings the window to the pointer.
    ASSERT_TRUE (screen.click (roll, {20.0f, aboveTheCut.y}));
    roll.rollView.currentTool = 3;
    ASSERT_TRUE (screen.at (roll, aboveTheCut, test::Steps ().dragBy (0, (int) (5.0f * row))));
    ASSERT_TRUE (test::pumpUntil ([&] { return roll.expression.exprCutChip != nullptr; })) << "the cut showed no chip";
    ASSERT_EQ (sequence.getNoteCount (), 2);
    auto* chip = roll.expression.exprCutChip.get ();

    ASSERT_TRUE (screen.click (roll, {g.beatToX (20.0), g.pitchToY (66.0) + row * 0.5f}));
    screen.turn (200);
    ASSERT_EQ (roll.expression.exprCutChip.get (), chip) << "the press on the roll took the chip away";
    EXPECT_EQ (roll.expression.exprCutPieces.size (), 2u);

    // This click goes to the chip itself, in the chip's own coordinates, at the middle of its
    // second button.
    ASSERT_TRUE (screen.click (*chip, chip->buttonArea (1).getCentre ()));
    EXPECT_EQ (RollExpressionPanel::lastCutMode (), 1) << "the Split button took the click";
    const auto notes = sequence.getNotesCopy ();
    ASSERT_EQ (notes.size (), 2u);
    for (const auto& piece : notes)
    {
        // The pieces start at beat 2 and beat 4, so 3 separates them. The left one must cover 0 to
        // 0.5 of the shape and the right one 0.5 to 1.
        const bool leftPiece = piece.start < 3.0;
        EXPECT_NEAR (piece.ExprLayer[0].p0, leftPiece ? 0.0 : 0.5, 1e-9);
        EXPECT_NEAR (piece.ExprLayer[0].p1, leftPiece ? 0.5 : 1.0, 1e-9);
    }
    RollExpressionPanel::lastCutMode () = 0;
}

TEST_F (ClickFixture, AHighlightRightPressWhileAnLfoIsEditedGoesToTheLfoEditNotToAPointBox)
{
    const int id = add (noteOf (60, 0.0, 4.0));
    PitchLfo lfo;
    lfo.t0 = 0.0, lfo.t1 = 1.0, lfo.cy = 4.0, lfo.dp = 0.5;
    sequence.addPitchLfo (id, lfo);
    roll.syncFromModel ();
    // Opens the edit by setting its two fields by hand. -1 in the note id means that no LFO is
    // being edited, which is what the press has to bring about.
    roll.rollView.lfo.lfoEditNoteId = id, roll.rollView.lfo.lfoEditIndex = 0;
    const auto p = at (24.0, 68.0); // far from the note and its LFO
    press (p, right.withFlags (Mods::ctrlModifier));
    // With Ctrl a right press would start a box for points. While an LFO is edited, the edit has
    // to come first and take the press.
    EXPECT_NE (roll.gestures.activeGesture, (int) GestureKind::boxSelect) << "a point box started";
    EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, -1) << "a press off the LFO's controls ends its edit";
    release (p);
    roll.clearActiveGesture ();

    // The same press without the modifier is the LFO edit's: it ends the edit.
    roll.rollView.currentTool = 2;
    roll.rollView.lfo.lfoEditNoteId = id, roll.rollView.lfo.lfoEditIndex = 0;
    click (p, right);
    EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, -1);
}

// A real window, the handle tip held by xdotool: once the hold has acted its ring stays, closed,
// while the pointer keeps within 4 px of the press, and goes once the pointer has left by 4 px.
TEST (RollClicksWindow, AFiredHoldShowsItsClosedRingUntilThePointerLeavesByFourPixels)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    roll.setBounds (40, 40, 1100, 800);
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    const auto shown = screen.show (roll, roll.getBounds ());
    PitchCurve curve (3);
    curve[0] = {0.0, 0.0};
    curve[1] = {0.5, 2.0};
    curve[2] = {1.0, 0.0};
    curve[1].hix = -0.1, curve[1].hiy = 0.5, curve[1].hox = 0.2, curve[1].hoy = 1.0;
    const int id = sequence.addNote (noteOf (60, 2.0, 8.0).withPitch (curve));
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = id;
    roll.rollView.selectedPoints = {{id, 1}};
    roll.repaint ();
    // Rounded to whole pixels, because xdotool can only move the pointer to whole pixels and the
    // colour is read from a single one.
    const auto tip = handleTip (roll, *roll.findCachedNote (id), 1, false).roundToInt ().toFloat ();
    const float radius = 6.0f * roll.getGeometry ().uiScale + 5.2f;
    const auto orangeAt = [&] (juce::Point<float> centre)
    {
        // Reads one screen pixel to the right of the centre at the radius where the ring is drawn.
        // High red with little blue stands for its orange; a pixel that cannot be read counts as
        // no ring.
        const auto c = screen.pixel (roll, centre.translated (radius, 0.0f));
        return c.has_value () && c->getRed () > 200 && c->getBlue () < 120;
    };
    // A first click on the keys column brings the window to the pointer.
    ASSERT_TRUE (screen.click (roll, {20.0f, tip.y}));
    // Presses and waits 700 ms without letting go. The hold needs less than 450 ms, so it has
    // acted by the time the steps return, and the button stays down for the moves that follow.
    ASSERT_TRUE (screen.at (roll, tip, test::Steps ().press (1).wait (700)));
    EXPECT_TRUE (roll.findCachedNote (id)->PP[1].broken) << "the hold acted";
    EXPECT_TRUE (roll.rollView.hold.armed);
    screen.turn (100);
    EXPECT_TRUE (orangeAt (tip)) << "the closed ring shows once the hold has acted";
    ASSERT_TRUE (screen.run (test::Steps ().by (2, 0).wait (100)));
    screen.turn (100);
    EXPECT_NE (roll.rollView.hold.action, HoldRing::none) << "2 px keep it";
    EXPECT_TRUE (orangeAt (tip.translated (2.0f, 0.0f))) << "around the handle the drag carries";
    // Three more pixels after the first two make 5, past the limit of 4. The ring must be gone
    // from the handle's new place, which has followed the pointer.
    ASSERT_TRUE (screen.run (test::Steps ().by (3, 0).wait (100).release (1)));
    screen.turn (100);
    EXPECT_EQ (roll.rollView.hold.action, HoldRing::none) << "5 px let it go";
    EXPECT_FALSE (orangeAt (tip.translated (5.0f, 0.0f)));
}
