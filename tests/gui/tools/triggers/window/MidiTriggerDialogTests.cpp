/*
 * Runs the MIDI trigger dialog against an in-memory processor, pressing the areas the dialog
 * reports and checking its cues, its routes, what reached the processor and how many changes it
 * announced. The areas follow the layout, so the dialog is sized and painted before a press and
 * painted again after it. Learning is polled: a test alters the fake processor and calls timerTick
 * by hand, which stands for the running timer. The last tests compare painted pixels with a
 * picture drawn here or with their neighbours.
 */
#include "gui/tools/triggers/MidiTriggerDialog.h"

#include "gui/kit/UiFonts.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Snapshots.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

using namespace quirkstave;

namespace
{
// Stands in for the audio side: most overrides just hand out or store a field, so a test can set
// up a situation and read back what the dialog wrote. The learn functions below also copy the arm,
// store and take sequence.
struct FakeProcessor : TriggerDialogProcessor
{
    std::pair<int, int> signature{4, 4};
    double startBar = 1.0;
    int learnSlot = -1, learnWrites = 0, poly = 1, playing = -1;
    std::vector<TriggerCueRecord> cues;
    std::vector<NoteData> notes;
    std::pair<int, int> timeSignature () const override { return signature; }
    double loopStartBar () const override { return startBar; }
    KeySpelling keySpelling () const override { return makeKeySpelling ({}); }
    int triggerLearnSlot () const override { return learnSlot; }
    void setTriggerLearnSlot (int cue) override
    {
        learnSlot = cue;
        ++learnWrites;
    }
    std::vector<TriggerCueRecord> triggerCues () const override { return cues; }
    int triggerPolyMode () const override { return poly; }
    void setTriggerPolyMode (int mode) override { poly = mode; }
    bool isCuePlaying (int cue) const override { return cue == playing; }
    std::vector<NoteData> notesCopy () const override { return notes; }
    bool matrixOpen = false;
    bool modMatrixExpanded () const override { return matrixOpen; }
    void setModMatrixExpanded (bool open) override { matrixOpen = open; }
    bool learnArmed = false;
    int learnedSource = -1, learnedCc = 1;
    std::map<std::pair<int, int>, int> live; // (source, cc) -> raw value
    bool modSourceLearnArmed () const override { return learnArmed; }
    void setModSourceLearnArmed (bool armed) override
    {
        // Arming and disarming both drop a source that was stored but not taken, so a new learn
        // cannot pick up an old move.
        learnArmed = armed;
        learnedSource = -1;
    }
    bool takeLearnedModSource (int& source, int& cc) override
    {
        if (learnedSource < 0)
            return false;
        // The exchange empties the slot as it reads it, so a learned source is handed out once;
        // the next call returns false and leaves both arguments alone.
        source = std::exchange (learnedSource, -1);
        cc = learnedCc;
        return true;
    }
    int liveModInput (int source, int cc) const override
    {
        // Only source 5 is told apart by controller; the others are stored under 0, so a test must
        // use the key {6, 0} for source 6 whatever the route's controller is. A missing entry
        // gives -1, which differs from a real value of 0.
        const auto it = live.find ({source, source == 5 ? cc : 0});
        return it != live.end () ? it->second : -1;
    }
    /** What the audio thread does when the player moves a control while armed. */
    void move (int source, int cc)
    {
        if (! learnArmed)
            return;
        // The first move ends the learn, so a second one before the next tick does not replace it.
        learnArmed = false;
        learnedSource = source;
        learnedCc = cc;
    }
};

struct DialogFixture : ::testing::Test
{
    test::ScopedUiScale scale{100};
    // Declared before the dialog that points to it, so it is destroyed after the dialog.
    FakeProcessor processor;
    MidiTriggerDialog dialog;
    int changes = 0;

    DialogFixture ()
    {
        dialog.processor = &processor;
        // Added straight to the list and not through a press, so the change count still stands at
        // 0 when a test begins.
        dialog.cues.push_back (triggersetup::firstCue ());
        dialog.onChange = [this] { ++changes; };
        // A clock that stands still keeps anything drawn by time the same from one paint to the
        // next.
        dialog.clock = [] { return 0.0; };
        // The height comes from the number of cues, so it is set once the cue is there, and the
        // picture in paint takes its size from it.
        dialog.updateSize ();
        paint ();
    }
    juce::Image paint ()
    {
        juce::Image image (juce::Image::ARGB, dialog.getWidth (), dialog.getHeight (), true);
        juce::Graphics g (image);
        dialog.paint (g);
        return image;
    }
    void press (juce::Rectangle<float> r, bool right = false)
    {
        // The rectangle is passed by value, so a caller may hand over one of the dialog's own
        // areas even though the press and the paint after it can change them.
        dialog.pressAt (r.getCentre (), right, true);
        paint ();
    }
    // Refers into the dialog's own areas, so fetch the row again after a press instead of keeping
    // the reference.
    const MidiTriggerDialog::RowAreas& row (int i) const { return dialog.areas ().rows[(size_t) i]; }
};

juce::String ocr (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots").getChildFile (name + ".png");
    // The picture has to be on disk before it is read, and the path above must match the place
    // writePng uses for this name.
    test::writePng (image, name);
    return test::readPictureText (file);
}
} // namespace

TEST_F (DialogFixture, OpensAt492WideWithTheHeightRuleAndRecordsEveryRowArea)
{
    EXPECT_EQ (dialog.getWidth (), 492);
    EXPECT_EQ (dialog.getHeight (), 240);
    ASSERT_EQ (dialog.areas ().rows.size (), 1u);
    // The key box ends at 22 + 74 = 96 and the start box follows 6 pixels on, at 102. The close
    // box ends at 454 + 24 = 478, 14 short of the right edge.
    EXPECT_EQ (row (0).key, juce::Rectangle<float> (22.0f, 112.0f, 74.0f, 20.0f));
    EXPECT_TRUE (row (0).oct.isEmpty ()) << "ANY KEY hides the OCT box";
    EXPECT_EQ (row (0).start.getX (), 102.0f);
    EXPECT_EQ (dialog.areas ().close, juce::Rectangle<float> (454.0f, 10.0f, 24.0f, 24.0f));
}

TEST_F (DialogFixture, PressesEditTheRowAndReportEachChange)
{
    press (dialog.areas ().addTrigger);
    ASSERT_EQ (dialog.cues.size (), 2u);
    // A second row adds 62 to the height: 240 + 62 = 302.
    EXPECT_EQ (dialog.getHeight (), 302);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (dialog.state.selectedRow, 1);

    press (row (1).dot);
    EXPECT_FALSE (dialog.cues[1].enabled);
    // The added row has a key of its own, so its OCT box is there to press, unlike the one in the
    // first row.
    press (row (1).oct);
    EXPECT_TRUE (dialog.cues[1].allOctaves);
    for (int i = 0; i < 8; ++i)
        press (row (1).sync);
    EXPECT_EQ (dialog.cues[1].sync, 0) << "eight clicks come back to Off";
    // A right press on the key box starts the learn for that row at once, with no menu in between.
    press (row (1).key, true);
    EXPECT_EQ (dialog.state.learnSlot, 1);
    EXPECT_EQ (processor.learnSlot, 1) << "the learn cue reaches the processor at once";
    press (dialog.areas ().loopWhileHeld);
    EXPECT_FALSE (dialog.state.loopWhileHeld);
    press (dialog.areas ().tieAtLoop);
    EXPECT_TRUE (dialog.state.tieAtLoop);
    // Pressed near the left edge and not at the centre, because the two halves of this switch mean
    // different things; the left one sets mode 0, and the fake starts at 1.
    dialog.pressAt ({dialog.areas ().monoPoly.getX () + 5.0f, dialog.areas ().monoPoly.getCentreY ()}, false, true);
    EXPECT_EQ (processor.poly, 0);
    const int before = changes;
    // Row 0 goes while row 1 is listening, so the learn has to move from 1 to 0 in the dialog and
    // in the processor, all within a single reported change.
    press (row (0).del);
    ASSERT_EQ (dialog.cues.size (), 1u);
    EXPECT_EQ (dialog.state.learnSlot, 0) << "the listening row moved up with its cue";
    EXPECT_EQ (processor.learnSlot, 0);
    EXPECT_EQ (changes, before + 1);
}

TEST_F (DialogFixture, TheTimerCompletesALearnFromTheProcessorsCue)
{
    dialog.setLearnSlot (0);
    // The processor keeps its own cues and writes the played key there. The dialog's copy stays as
    // it was until a tick finds the learn over.
    processor.cues = dialog.cues;
    processor.cues[0].note = 64;
    processor.cues[0].anyKey = false;
    dialog.timerTick ();
    EXPECT_EQ (dialog.state.learnSlot, 0) << "still listening while the processor is";
    // The processor leaving its learn slot is the sign that a key was taken; only then does the
    // tick copy the note, clear the any-key flag and mark the row as learned.
    processor.learnSlot = -1;
    dialog.timerTick ();
    EXPECT_EQ (dialog.state.learnSlot, -1);
    EXPECT_EQ (dialog.state.learnedRow, 0);
    EXPECT_EQ (dialog.cues[0].note, 64);
    EXPECT_FALSE (dialog.cues[0].anyKey);
    EXPECT_EQ (changes, 1);
    paint ();
    // 64 is 5 * 12 + 4, and 4 semitones above C is E. The octave number is left out because the
    // cue answers in each octave.
    EXPECT_EQ (dialog.keyName (dialog.cues[0]), "E") << "all octaves: the pitch class";
}

TEST_F (DialogFixture, MenusOfferTheLearnOctavesEndsAndLoopBacks)
{
    // Flattens a menu to its visible texts, marking disabled items with "(off)" and ticked ones
    // with "*", so that one string comparison covers wording, order and state. Separators are
    // skipped and do not count in the indexes used below.
    const auto texts = [] (const juce::PopupMenu& m)
    {
        juce::StringArray out;
        for (juce::PopupMenu::MenuItemIterator it (m); it.next ();)
            if (! it.getItem ().isSeparator)
                out.add (it.getItem ().text + (it.getItem ().isEnabled ? "" : " (off)")
                         + (it.getItem ().isTicked ? " *" : ""));
        return out;
    };
    auto key = texts (dialog.buildKeyMenu (0));
    EXPECT_EQ (key[0], "LEARN (play a key)");
    EXPECT_EQ (key[1], "ALL KEYS (any note) *");
    EXPECT_EQ (key[2], "Octave 0");
    // The learn, the any-key item and 11 octaves: 128 notes fill ten octaves of 12 and leave 8 for
    // an eleventh.
    EXPECT_EQ (key.size (), 13);
    dialog.applyKeyChoice (0, 62);
    EXPECT_EQ (dialog.cues[0].note, 61);
    EXPECT_FALSE (dialog.cues[0].anyKey);

    dialog.cues[0].beat = 4.0;
    processor.notes.resize (1);
    // The note ends at 9.5, so the loop end is the bar line at 12. Two bars before it is beat 4,
    // the cue's own start, which is why that item is off, while one bar before it gives 8.
    processor.notes[0].start = 6.0;
    processor.notes[0].len = 3.5;
    const auto loop = texts (dialog.buildLoopBackMenu (0));
    EXPECT_EQ (loop.joinIntoString ("|"), "Auto (start) *|1 Beat from End|1 Bar from End|2 Bars from End (off)|Bar 2|"
                                          "Bar 3|Bar 5|Bar 9|Custom (beat)...");
    dialog.applyLoopBackChoice (0, 51);
    EXPECT_DOUBLE_EQ (dialog.cues[0].loopBack, 8.0);
    // Choice 1 is one bar after the start, 4 + 4 = 8, and the menu built afterwards must find that
    // choice again and tick it.
    dialog.applyEndChoice (0, 1);
    EXPECT_DOUBLE_EQ (dialog.cues[0].endBeat, 8.0);
    EXPECT_TRUE (texts (dialog.buildEndMenu (0))[1].endsWith ("*"));
    // Sync ids are 400 plus the setting, so 404 stores 4.
    dialog.applySyncChoice (0, 404);
    EXPECT_EQ (dialog.cues[0].sync, 4);
    // With a single cue there is no row 3; the call names a row that is gone, as a menu answered
    // late could.
    dialog.applySyncChoice (3, 401);
    // The second argument is the alert's result: 1 accepts the text and 0 is Cancel. Accepting an
    // empty text keeps the old name.
    dialog.applyRenameEntry (0, 1, "");
    EXPECT_EQ (dialog.cues[0].name, "Trigger 1");
    dialog.applyRenameEntry (0, 1, "Verse");
    EXPECT_EQ (dialog.cues[0].name, "Verse");
    dialog.applyStartEntry (0, 0, "2");
    EXPECT_DOUBLE_EQ (dialog.cues[0].beat, 4.0) << "Cancel changes nothing";
}

// A double click on the name asks for the new one; what the user types is kept whole.
TEST_F (DialogFixture, RenameFromTheNameKeepsALongNameWhole)
{
    test::makeXErrorsLenient (); // the alert is a real window on the display
    const auto at = row (0).name.getCentre ();
    const auto time = juce::Time::getCurrentTime ();
    dialog.mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, {},
                                               juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &dialog,
                                               &dialog, time, at, time, 2, false));
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent ());
    ASSERT_NE (alert, nullptr) << "the double click asks for a name";
    EXPECT_EQ (alert->getName (), "Rename Trigger");
    EXPECT_EQ (alert->getTextEditorContents ("name"), "Trigger 1");
    // Twelve characters eight times, less the trailing space, make 95, well past the 64 that the
    // next check asks for.
    const juce::String name = juce::String::repeatedString ("Chorus lift ", 8).trimEnd ();
    ASSERT_GT (name.length (), 64);
    alert->getTextEditor ("name")->setText (name);
    juce::Button* ok = nullptr;
    for (auto* child : alert->getChildren ())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText () == "OK")
            ok = button;
    ASSERT_NE (ok, nullptr);
    // triggerClick only posts the click, so the count is noted first and the message loop is run
    // until the rename has reported its change.
    const int before = changes;
    ok->triggerClick ();
    ASSERT_TRUE (test::pumpUntil ([this, before] { return changes > before; }));
    EXPECT_EQ (dialog.cues[0].name, name) << "the name is kept as typed";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent (), nullptr);
}

TEST_F (DialogFixture, HelpTextsAndEscape)
{
    EXPECT_TRUE (dialog.tooltipAt (row (0).key.getCentre ()).startsWith ("Which MIDI note fires this trigger."));
    EXPECT_TRUE (dialog.tooltipAt (row (0).sync.getCentre ()).contains ("\n\nOff:  every trigger"));
    EXPECT_EQ (dialog.tooltipAt (dialog.areas ().loopWhileHeld.getCentre ()),
               "Hold the key and the cue repeats until you release it.");
    // A point close to the corner lies over no control, so there is no help to show.
    EXPECT_TRUE (dialog.tooltipAt ({2.0f, 2.0f}).isEmpty ());
    int closes = 0;
    dialog.onClose = [&] { ++closes; };
    // Escape closes only without modifiers; with Shift the key is left to others and onClose is
    // not called.
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);
}

TEST_F (DialogFixture, ScrolledRowsTakeNoPressesAndTheFadeShows)
{
    for (int i = 0; i < 6; ++i)
        triggersetup::addTrigger (dialog.state, {-1.0, -1.0});
    // The cues went in behind the dialog's back, so the size has to be renewed by hand. Seven rows
    // would need 240 + 6 * 62 = 612, more than the limit of 440, so the list scrolls.
    dialog.updateSize ();
    EXPECT_EQ (dialog.getHeight (), 440);
    auto image = paint ();
    const auto& list = dialog.areas ().list;
    const auto fade = image.getPixelAt ((int) list.getCentreX (), (int) list.getBottom () - 2);
    EXPECT_LT (fade.getBrightness (), 0.12f) << "the bottom fade";
    // Rows outside the list still have areas, so a press must be tested against the list as well
    // as the row; otherwise this one would switch off a cue that is not on screen.
    const auto hidden = row (6).dot;
    ASSERT_GT (hidden.getY (), list.getBottom ());
    const bool enabled = dialog.cues[6].enabled;
    dialog.pressAt (hidden.getCentre (), false, true);
    EXPECT_EQ (dialog.cues[6].enabled, enabled);
}

TEST_F (DialogFixture, TheMatrixOpensAddsRoutesAndEditsModeAnchorAndScroll)
{
    press (dialog.areas ().matrixHeader);
    ASSERT_TRUE (processor.matrixOpen);
    // The closed header's 36 pixels give way to 54 for the open section, and each route then adds
    // 34.
    EXPECT_EQ (dialog.getHeight (), 240 - 36 + 54);
    EXPECT_EQ (changes, 0) << "opening the section reports no change";
    press (dialog.areas ().addRoute);
    ASSERT_EQ (dialog.routes.size (), 1u);
    EXPECT_EQ (dialog.getHeight (), 240 - 36 + 54 + 34);
    EXPECT_EQ (changes, 1);
    const auto& route = dialog.areas ().routes[0];
    ASSERT_FALSE (route.anchor.isEmpty ()) << "Add mode shows the anchor slider";
    EXPECT_GT (route.anchor.getX (), route.mode.getRight ());
    EXPECT_LT (route.anchor.getRight (), route.del.getX ());
    // One pixel from the slider's left end, so the anchor comes out close to 0.
    dialog.pressAt ({route.anchor.getX () + 1.0f, route.anchor.getCentreY ()}, false, true);
    EXPECT_LT (dialog.routes[0].anchor, 0.1);
    // Halving the width keeps the left edge, so the centre pressed is that of the left half, which
    // picks Override. That mode has no anchor slider, so its area must be empty after the repaint.
    press (route.mode.withWidth (route.mode.getWidth () / 2.0f));
    EXPECT_TRUE (dialog.routes[0].override);
    EXPECT_TRUE (dialog.areas ().routes[0].anchor.isEmpty ());
    EXPECT_TRUE (dialog.tooltipAt (dialog.areas ().routes[0].curve.getCentre ()).startsWith ("The transfer curve"));
    for (int i = 0; i < 5; ++i)
        press (dialog.areas ().addRoute);
    EXPECT_EQ (dialog.routes.size (), 6u);
    const float listHeight = dialog.areas ().routeList.getHeight ();
    // Six routes need 6 * 34 = 204 pixels, but the list stops growing at 130 and scrolls.
    EXPECT_FLOAT_EQ (listHeight, 130.0f);
    const auto below = dialog.areas ().routeList.getCentre ();
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -1.0f;
    dialog.mouseWheelMove (test::leftClickAt (dialog, below), wheel);
    // A full wheel step down moves the list by 60. The next would reach 120, but only 204 - 130 =
    // 74 pixels are hidden, so it stops there.
    EXPECT_FLOAT_EQ (dialog.routeScroll, 60.0f);
    dialog.mouseWheelMove (test::leftClickAt (dialog, below), wheel);
    EXPECT_FLOAT_EQ (dialog.routeScroll, 6 * 34 - 130.0f) << "clamped to the overflow";
    // Scrolling moves the row areas, so they are renewed before the press. At a scroll of 74 the
    // sixth route lies at 96 to 130 in the list and is fully visible.
    paint ();
    press (dialog.areas ().routes[5].del);
    EXPECT_EQ (dialog.routes.size (), 5u);
}

TEST_F (DialogFixture, ASourceLearnFillsItsRouteOrStartsOneWhenThatRouteWent)
{
    press (dialog.areas ().matrixHeader);
    for (int i = 0; i < 4; ++i)
        press (dialog.areas ().addRoute);
    // The presses that built the routes have each counted, so the count starts afresh for the
    // learn.
    changes = 0;

    // Armed on route 3: controller 74 makes it Slide; the window repaints, nothing else moves.
    dialog.applySourceChoice (3, 1);
    EXPECT_TRUE (processor.learnArmed);
    EXPECT_EQ (dialog.sourceLearnRoute, 3);
    EXPECT_EQ (changes, 0) << "arming reports no change";
    dialog.timerTick ();
    // Source 6 is Velocity, which a new route starts with, so an untouched route is told by it in
    // the checks below.
    EXPECT_EQ (dialog.routes[3].source, 6) << "nothing moved yet";
    processor.move (3, 74);
    dialog.timerTick ();
    EXPECT_EQ (dialog.routes[3].source, 3);
    EXPECT_EQ (triggerroutes::sourceLabel (dialog.routes[3]), "Slide (CC74)");
    EXPECT_EQ (dialog.sourceLearnRoute, -1);
    EXPECT_EQ (changes, 1);

    // Controller 7 on route 1 sets the controller too.
    dialog.applySourceChoice (1, 1);
    processor.move (5, 7);
    dialog.timerTick ();
    EXPECT_EQ (dialog.routes[1].source, 5);
    EXPECT_EQ (dialog.routes[1].sourceCC, 7);

    // Cancel Learn: disarmed, and a later move learns nothing.
    dialog.applySourceChoice (0, 1);
    // Choosing the learn a second time on the same route cancels it.
    dialog.applySourceChoice (0, 1);
    EXPECT_FALSE (processor.learnArmed);
    EXPECT_EQ (dialog.sourceLearnRoute, -1);
    processor.move (2, 1);
    dialog.timerTick ();
    EXPECT_EQ (dialog.routes[0].source, 6);
    // A source the audio thread stored just as the learn was cancelled changes nothing.
    dialog.applySourceChoice (0, 1);
    dialog.applySourceChoice (0, 1);
    // Written directly, because move would ignore it now that the learn is disarmed.
    processor.learnedSource = 2;
    const auto routeCount = dialog.routes.size ();
    changes = 0;
    dialog.timerTick ();
    EXPECT_EQ (dialog.routes.size (), routeCount);
    EXPECT_EQ (dialog.routes[0].source, 6);
    EXPECT_EQ (changes, 0);

    // The waiting route is deleted: the learned source becomes a new route and the window grows.
    dialog.applySourceChoice (3, 1);
    // Deleting the route does not disarm the processor: the move below is still taken and has to
    // find a new home.
    press (dialog.areas ().routes[3].del);
    ASSERT_EQ (dialog.routes.size (), 3u);
    const int height = dialog.getHeight ();
    processor.move (4, 1);
    dialog.timerTick ();
    ASSERT_EQ (dialog.routes.size (), 4u);
    const auto& added = dialog.routes[3];
    EXPECT_EQ (added.source, 4);
    EXPECT_EQ (added.sourceCC, 1);
    EXPECT_EQ (added.target, 0);
    // Apart from its source the added route has the values of a new one: no target, -12 as the
    // lower end and a curve of two points.
    EXPECT_DOUBLE_EQ (added.outMin, -12.0);
    EXPECT_EQ (added.curve.size (), 2u);
    EXPECT_EQ (dialog.getHeight (), height + (130 - 3 * 34)) << "up to the list's 130 pixels";

    // A learn waiting on a later route follows it when an earlier one goes.
    dialog.applySourceChoice (3, 1);
    // With route 0 gone, the waiting route moves from 3 to 2 and the remembered index must move
    // with it, or the source would land on the wrong route.
    press (dialog.areas ().routes[0].del);
    EXPECT_EQ (dialog.sourceLearnRoute, 2);
    processor.move (2, 1);
    dialog.timerTick ();
    EXPECT_EQ (dialog.routes[2].source, 2);

    // At 16 routes a source whose route went is dropped.
    while (dialog.routes.size () < 16)
        press (dialog.areas ().addRoute);
    dialog.applySourceChoice (15, 1);
    // Only the index is cleared. The list stays at its 16 routes and the processor stays armed, so
    // the learned source finds neither its route nor room for a new one.
    dialog.sourceLearnRoute = -1; // its route went
    processor.move (2, 1);
    dialog.timerTick ();
    EXPECT_EQ (dialog.routes.size (), 16u);
}

TEST_F (DialogFixture, LiveValuesScaleByTheirSourceAndRideTheCurve)
{
    press (dialog.areas ().matrixHeader);
    press (dialog.areas ().addRoute);
    // Stays valid through the test because no route is added or removed after this.
    auto& route = dialog.routes[0];
    struct Case
    {
        int source, cc, raw;
        double value;
    };
    // Sources 1 and 4 are divided by 16383 and the others by 127, which brings the full raw value
    // to 1.0. Source 0 gives 0 whatever the raw value is.
    for (const auto& c : std::vector<Case>{{6, 1, 127, 1.0},
                                           {1, 1, 16383, 1.0},
                                           {4, 1, 8192, 8192.0 / 16383.0},
                                           {2, 1, 0, 0.0},
                                           {3, 1, 64, 64.0 / 127.0},
                                           {5, 11, 127, 1.0},
                                           {5, 300, 127, 1.0}, // reads controller 127
                                           {0, 1, 100, 0.0}})
    {
        // Stored under the controller limited to 0..127, while the route keeps 300. The value is
        // found only if the dialog limits the number before it asks the processor.
        processor.live = {{{c.source, c.source == 5 ? juce::jlimit (0, 127, c.cc) : 0}, c.raw}};
        route.source = c.source;
        route.sourceCC = c.cc;
        EXPECT_NEAR (dialog.liveInputValue (0), c.value, 1e-9) << c.source << " " << c.cc;
    }
    EXPECT_EQ (dialog.liveInputValue (5), 0.0) << "no such route";

    // The green dot sits on the thumbnail's line at the live input: velocity 127 is its right end.
    route.source = 6;
    processor.live = {{{6, 0}, 127}};
    auto image = paint ();
    const auto thumb = dialog.areas ().routes[0].curve;
    const auto green = [&image] (float x, float y)
    {
        const auto c = image.getPixelAt ((int) x, (int) y);
        return c.getGreen () > 150 && c.getRed () < 90 && c.getBlue () < 140;
    };
    // The right and top edges of the curve's drawing inside the thumbnail, measured from the
    // thumbnail's left and bottom edges.
    const float right = thumb.getX () + 37.0f, top = thumb.getBottom () - 24.0f;
    EXPECT_TRUE (green (right - 1.0f, top + 1.0f));
    processor.live = {{{6, 0}, 0}};
    image = paint ();
    // With the input at 0 the dot has to leave the upper right corner, so the pair of checks shows
    // that it follows the value and is not a fixed mark.
    EXPECT_FALSE (green (right - 1.0f, top + 1.0f));
    EXPECT_TRUE (green (thumb.getX () + 1.0f, thumb.getBottom () - 3.0f));
    test::writePng (image, "trigger-route-live-dot");

    // The curve editor reads the same live value.
    processor.live = {{{6, 0}, 127}};
    dialog.openCurveEditor (0);
    ASSERT_NE (dialog.curveEditor, nullptr);
    // Checked before the call, since an empty std::function throws when it is called.
    ASSERT_TRUE ((bool) dialog.curveEditor->liveInput);
    EXPECT_DOUBLE_EQ (dialog.curveEditor->liveInput (), 1.0);
    dialog.closeCurveEditor ();
}

TEST (MidiTriggerDialogPaint, PaintsAtScaleOneAndTwoAndReadsBack)
{
    for (int percent : {100, 200})
    {
        test::ScopedUiScale scale (percent);
        FakeProcessor processor;
        processor.playing = 1;
        MidiTriggerDialog dialog;
        dialog.processor = &processor;
        dialog.clock = [] { return 0.0; };
        dialog.cues.push_back (triggersetup::firstCue ());
        triggersetup::addTrigger (dialog.state, {8.0, 16.0});
        dialog.cues[1].sync = 2;
        dialog.cues[1].loopBack = 12.0;
        dialog.state.learnedRow = 1;
        processor.matrixOpen = true;
        dialog.routes = {triggerroutes::newRoute (), triggerroutes::newRoute ()};
        dialog.routes[1].source = 5;
        dialog.routes[1].sourceCC = 74;
        dialog.routes[1].bind = 1;
        dialog.routes[1].override = true;
        triggerroutes::applyTargetChoice (dialog.routes[1], 2);
        // Comes after the cues, the routes and the open section are in place, because the height
        // depends on them.
        dialog.updateSize ();
        const float s = percent / 100.0f;
        EXPECT_EQ (dialog.getWidth (), (int) (492 * s));
        juce::Image image (juce::Image::ARGB, dialog.getWidth (), dialog.getHeight (), true);
        {
            // The Graphics object ends with this block, so the drawing is finished before pixels
            // are read.
            juce::Graphics g (image);
            dialog.paint (g);
        }
        // The playing row's border takes its cue colour; the first row's dot is cyan.
        const auto dot = dialog.areas ().rows[0].dot.getCentre ().toInt ();
        // Six units below the centre the sample is still on the dot but clear of the check mark.
        // The areas are already in pixels, so only this offset is multiplied by the scale.
        EXPECT_EQ (image.getPixelAt (dot.x, dot.y + (int) (6 * s)).getARGB (), 0xff22d3eeu);
        const auto playRow = dialog.areas ().rows[1].row;
        const auto border = image.getPixelAt ((int) playRow.getCentreX (), (int) playRow.getY ());
        EXPECT_GT (border.getFloatAlpha (), 0.3f);
        EXPECT_GT (border.getGreen (), border.getBlue () / 2) << "amber of colour slot 1";
        const auto name = "trigger-window-" + juce::String (percent);
        const auto text = ocr (image, name);
        // The text is checked only at the larger scale, where letters are easier to recognise, and
        // only where the program is installed; elsewhere the pictures and pixel checks still run.
        if (percent == 200 && juce::File ("/usr/bin/tesseract").existsAsFile ())
        {
            EXPECT_TRUE (text.contains ("Trigger 1")) << text;
            EXPECT_TRUE (text.contains ("MIDI Trigger Setup")) << text;
        }
    }
}

// The closed MOD MATRIX header is one line of text: U+25B6, two spaces and "MOD MATRIX" in the
// bold face at 10, over the section's own panel.
TEST_F (DialogFixture, TheClosedModMatrixHeaderIsItsTriangleAndNameInOneText)
{
    const auto shown = paint ();
    // T is the top of the section's panel: 36 for the closed header and 24 below it, so 240 - 60 =
    // 180 for one cue.
    const float W = (float) dialog.getWidth (), H = (float) dialog.getHeight (), T = H - 36.0f - 24.0f;
    const auto header = juce::String::charToString ((juce::juce_wchar) 0x25B6) + "  MOD MATRIX";
    juce::Image expected (juce::Image::ARGB, dialog.getWidth (), dialog.getHeight (), true);
    {
        juce::Graphics g (expected);
        // The frame's fill and the panel are painted here as well, because the edges of the
        // letters blend with what lies behind them and the comparison allows no difference.
        g.setGradientFill (
            juce::ColourGradient::vertical (juce::Colour (0xff11161f), 0.0f, juce::Colour (0xff0a0d15), H));
        g.fillRoundedRectangle (0.0f, 0.0f, W, H, 2.0f);
        g.setGradientFill (
            juce::ColourGradient::vertical (juce::Colour (0xf5080c16), T, juce::Colour (0xf5050910), H - 1.0f));
        juce::Path panel;
        // The four flags round only the two lower corners, where the panel meets the frame's own
        // curve.
        panel.addRoundedRectangle (1.0f, T, W - 2.0f, H - T - 1.0f, 5.0f, 5.0f, false, false, true, true);
        g.fillPath (panel);
        g.setColour (juce::Colour (0xff94a3b8));
        g.setFont (appBoldFont (10.0f));
        g.drawText (header, juce::Rectangle<float> (14.0f, T + 6.0f, W - 28.0f, 18.0f),
                    juce::Justification::centredLeft, true);
    }
    int differing = 0, inked = 0;
    for (int y = (int) T + 6; y < (int) T + 24; ++y)
        for (int x = 14; x < (int) W - 100; ++x)
        {
            differing += shown.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
            // Column 13 lies just left of the text box, so it shows the bare panel in that row.
            // Without this count a font lacking the triangle could leave both pictures equally
            // blank and the comparison would still pass.
            inked += x < 26 && expected.getPixelAt (x, y) != expected.getPixelAt (13, y) ? 1 : 0;
        }
    EXPECT_GT (inked, 10) << "the face has a glyph for the triangle";
    EXPECT_EQ (differing, 0) << "header pixels that differ from the triangle and its name as one text";
}

// An enabled cue's colour dot shows U+2713 in white, the bold face at 10, centred on the dot.
TEST_F (DialogFixture, TheColourDotsCheckMarkIsTheBoldFaceAtTen)
{
    const auto shown = paint ();
    const auto dot = row (0).dot;
    juce::Image expected (juce::Image::ARGB, dialog.getWidth (), dialog.getHeight (), true);
    {
        juce::Graphics g (expected);
        g.setColour (juce::Colour (triggersetup::triggerCueColour (dialog.cues[0].colorIndex)));
        g.fillEllipse (dot);
        g.setColour (juce::Colours::white);
        g.setFont (appBoldFont (10.0f));
        g.drawText (juce::String::charToString ((juce::juce_wchar) 0x2713), dot, juce::Justification::centred, false);
    }
    int differing = 0;
    // Only the middle is compared: the dot is drawn on an empty picture here but on a row in the
    // window, so its smoothed rim would differ. The box loses 2 pixels a side and then keeps 70
    // percent, and a pixel counts by its centre.
    const auto inner = dot.reduced (2.0f);
    for (int y = (int) dot.getY (); y < (int) dot.getBottom (); ++y)
        for (int x = (int) dot.getX (); x < (int) dot.getRight (); ++x)
            if (inner.withSizeKeepingCentre (inner.getWidth () * 0.7f, inner.getHeight () * 0.7f)
                    .contains ((float) x + 0.5f, (float) y + 0.5f))
                differing += shown.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0) << "pixels of the dot's check mark that differ";
}

namespace
{
/** The window with one cue, sized and painted once at the current scale. */
juce::Image paintOneCue (MidiTriggerDialog& dialog)
{
    dialog.cues.push_back (triggersetup::firstCue ());
    // No processor is set in here, so sizing and painting have to manage without one.
    dialog.clock = [] { return 0.0; };
    dialog.updateSize ();
    juce::Image image (juce::Image::ARGB, dialog.getWidth (), dialog.getHeight (), true);
    juce::Graphics g (image);
    dialog.paint (g);
    return image;
}
} // namespace

// At twice the size the frame's border and its highlight line are two pixels deep: the second
// row and column show them as the first do, not the fill behind.
TEST (MidiTriggerDialogPaint, AtTwiceTheSizeTheFramesBorderAndHighlightAreTwoPixelsDeep)
{
    // Has to be in force before the dialog is made and painted, since both its size and its line
    // widths follow the scale.
    const test::ScopedUiScale scale (200);
    MidiTriggerDialog dialog;
    const auto image = paintOneCue (dialog);
    const int midX = dialog.getWidth () / 2, midY = dialog.getHeight () / 2;
    EXPECT_EQ (image.getPixelAt (midX, 1), image.getPixelAt (midX, 0)) << "the highlight line and the top border";
    EXPECT_EQ (image.getPixelAt (1, midY), image.getPixelAt (0, midY)) << "the left border";
    // Row 2 must differ; otherwise the equal rows above would also pass on a frame with no border
    // at all.
    EXPECT_NE (image.getPixelAt (midX, 2), image.getPixelAt (midX, 0)) << "the fill below them";
}

// At twice the size the MOD MATRIX panel keeps its one-unit inset: the frame's two-pixel border
// shows beside and below it as it does above it.
TEST (MidiTriggerDialogPaint, AtTwiceTheSizeTheModMatrixPanelLeavesTheBorderWhole)
{
    const test::ScopedUiScale scale (200);
    MidiTriggerDialog dialog;
    const auto image = paintOneCue (dialog);
    const int midX = dialog.getWidth () / 2, H = dialog.getHeight ();
    const int inPanel = H - 20; // inside the panel, above the frame's rounded corners
    EXPECT_EQ (image.getPixelAt (1, inPanel), image.getPixelAt (0, inPanel)) << "the left border beside the panel";
    EXPECT_EQ (image.getPixelAt (midX, H - 2), image.getPixelAt (midX, H - 1)) << "the bottom border under it";
}
