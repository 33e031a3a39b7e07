/*
 * Opens the equation panel on a piano roll and checks its fields, its preview, the notes it places
 * and how it is laid out and painted. Text typed into a field reaches the panel's settings through
 * the message loop, while a test that writes the settings directly calls refreshEquationPreview to
 * rebuild the preview notes. Those notes go to the painter and to the host's overlay, and are
 * either placed in the sequence or withdrawn when the panel closes. Closing ends the panel's life
 * in roll.toolWindows, so panel() is asked again after each reopening.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollEquation.h"
#include "gui/tools/equation/EquationDialog.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollNotesFixture.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// The helpers other than openInWideRoll and paintPanel expect an open panel, as they use panel()
// without a null check.
struct EquationFixture : test::RollNotesFixture
{
    // Runs the message loop once more while the base's roll still exists, so that messages left
    // over from a test are not delivered after it is gone.
    ~EquationFixture () override { juce::MessageManager::getInstance ()->runDispatchLoopUntil (20); }
    // Gives null both when no panel is open and when the window held there is of another type, so
    // tests use it to see whether the panel has closed.
    EquationDialog* panel () { return dynamic_cast<EquationDialog*> (roll.toolWindows.equationDialog.get ()); }
    /** Text as typed: the field reports it on the message loop. */
    void type (juce::TextEditor& f, const juce::String& text)
    {
        // The change notice is posted, not called at once. Without the short run of the message
        // loop the settings would still hold the old value when the test reads them.
        f.setText (text, true);
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    }
    void type (EquationDialog::Field field, const juce::String& text) { type (panel ()->fields[(size_t) field], text); }
    /** The panel opened in a roll wide enough for it at 200 %. */
    EquationDialog* openInWideRoll ()
    {
        // At 200 % the panel is 920 pixels wide, so 1400 leaves room for it unshrunk. A test sets
        // its scale before calling this, because the panel is laid out on opening.
        roll.setBounds (0, 0, 1400, 1000);
        paintOnce ();
        equationtool::showEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter);
        return panel ();
    }
    static juce::Image paintPanel (EquationDialog& p)
    {
        // The image starts fully transparent, so alpha 0 afterwards marks a pixel the panel did
        // not paint. Calling paint directly draws the panel alone, without its child components.
        juce::Image image (juce::Image::ARGB, p.getWidth (), p.getHeight (), true);
        juce::Graphics g (image);
        p.paint (g);
        return image;
    }
    void press (juce::Point<int> at)
    {
        // The event goes straight to the panel's mouseDown in the panel's own coordinates. No
        // child component is searched for under the point, and no mouse-up follows.
        const auto p = at.toFloat ();
        panel ()->mouseDown (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p,
                                               juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0, 0,
                                               0, 0, panel (), panel (), juce::Time::getCurrentTime (), p,
                                               juce::Time::getCurrentTime (), 1, false));
    }
};

// The loop covers beats 8 to 16. In 4/4 that is a start at 8 / 4 + 1 = bar 3 and a length of 8 / 4
// = 2 bars. With a step of half a beat, 8 beats give 16 notes.
TEST_F (EquationFixture, TheLoopSetsTheSpanAndPlaceIsOneStepThatSelectsTheNotes)
{
    roll.rollView.loopRangeOn = true;
    roll.rollView.loopRangeStart = 8.0;
    roll.rollView.loopRangeEnd = 16.0;
    ASSERT_TRUE (equationtool::showEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter));
    auto* p = panel ();
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getParentComponent (), &roll);
    EXPECT_EQ (p->fields[EquationDialog::startField].getText (), "3") << "bar 3 in 4/4";
    EXPECT_EQ (p->fields[EquationDialog::lengthField].getText (), "2");
    EXPECT_TRUE (equationtool::showEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter));
    EXPECT_EQ (panel (), p) << "a second press opens no second panel";
    EXPECT_LE (p->getRight (), roll.getWidth ());

    p->settings.notesMode = true;
    p->settings.stepBeats = 0.5;
    // The settings were changed behind the fields' back, so the preview has to be rebuilt before
    // its notes are counted.
    equationtool::refreshEquationPreview (roll.pointerContext, roll.toolWindows, roll.painter);
    ASSERT_EQ (p->previewNotes.size (), 16u);
    EXPECT_EQ (p->countText (), "16 notes");
    // The depth is taken just before placing, so the difference of one covers the whole batch of
    // 16 notes and not one step for each.
    const auto depth = undoDepth ();
    const auto ids = equationtool::placeEquationNotes (roll.pointerContext, roll.toolWindows, roll.painter);
    EXPECT_EQ (ids.size (), 16u);
    EXPECT_EQ (undoDepth (), depth + 1);
    EXPECT_EQ (sequence.getNoteCount (), 16);
    EXPECT_EQ (roll.rollView.selectedNoteIds.size (), 16u);
    EXPECT_EQ (roll.notices.toastText (), "Placed 16 notes from y = sin(x)");
    EXPECT_EQ (panel (), nullptr);
    sequence.undo ();
    EXPECT_EQ (sequence.getNoteCount (), 0) << "one undo removes them all";
}

// The first opening centres on the view's middle row, with the loop on as without it; on an equal
// division the centre reads the grid's own names first.
TEST_F (EquationFixture, TheFirstOpeningCentresOnTheViewAndTheCentreReadsTheGridsNames)
{
    auto& g = roll.getGeometry ();
    // Scrolls 37 rows down, which puts pitch 90 on top and moves the view's middle off 60. With
    // the middle at 60, a centre taken from the view could not be told from the default.
    g.scrollY = (float) (127 - 90);
    paintOnce ();
    // The same limits as the expected centre: an octave is kept free at each end of 0..127.
    const int middle = juce::jlimit (12, 115, g.yToNoteNumber (g.noteArea ().getCentreY ()));
    ASSERT_NE (middle, 60) << "a view away from the default centre";
    roll.rollView.loopRangeOn = true;
    roll.rollView.loopRangeStart = 8.0;
    roll.rollView.loopRangeEnd = 16.0;
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('y')));
    auto* p = panel ();
    ASSERT_NE (p, nullptr);
    EXPECT_DOUBLE_EQ (p->settings.centrePitch, middle);
    EXPECT_EQ (p->centreField.getText (), roll.getNaming ().noteName (middle));
    EXPECT_EQ (p->fields[EquationDialog::lengthField].getText (), "2") << "the loop still sets the span";
    // Calls the button's handler directly, then lets the message loop run before the panel is
    // opened again.
    p->cancelButton.onClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);

    // Rows named by scale degree still give the centre its note name, which reads back.
    roll.getNaming ().nameRowsByDegree = true;
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('y')));
    p = panel ();
    ASSERT_NE (p, nullptr);
    EXPECT_NE (roll.getNaming ().rowLabel (middle), roll.getNaming ().noteName (middle)) << "the rows show degrees";
    EXPECT_EQ (p->centreField.getText (), roll.getNaming ().noteName (middle));
    type (p->centreField, p->centreField.getText ());
    EXPECT_DOUBLE_EQ (p->settings.centrePitch, middle);
    p->cancelButton.onClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    roll.getNaming ().nameRowsByDegree = false;

    // On 19 steps "C#5" is one step above C5 and "Bb5" the sixteenth, not their twelve-tone keys.
    roll.setPitchDivision (19);
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('y')));
    p = panel ();
    ASSERT_NE (p, nullptr);
    // One step of 19 is about 0.632 semitones. "C#5" therefore reads as 60.632 instead of 61, and
    // "Bb5", sixteen steps up, as 70.105 instead of 70.
    const double step = 12.0 / 19.0;
    type (p->centreField, "C#5");
    EXPECT_NEAR (p->settings.centrePitch, 60.0 + step, 1e-9);
    type (p->centreField, "Bb5");
    EXPECT_NEAR (p->settings.centrePitch, 60.0 + 16.0 * step, 1e-9);
    // Pitch 64 lies between two steps of the 19, as 4 / 0.632 is about 6.33. Reading exactly 64.0
    // shows that a number is not moved to the grid.
    type (p->centreField, "64");
    EXPECT_DOUBLE_EQ (p->settings.centrePitch, 64.0) << "a bare number still reads";

    // The names follow a grid changed while the panel stays open.
    p->cancelButton.onClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    roll.setPitchDivision (12);
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('y')));
    p = panel ();
    ASSERT_NE (p, nullptr);
    // The division changes under the open panel. Writing centrePitch alone leaves the field's text
    // as it was; syncFields writes it anew, with the name from the current grid.
    roll.setPitchDivision (19);
    p->settings.centrePitch = 60.0 + 16.0 * step;
    p->syncFields ();
    EXPECT_EQ (p->centreField.getText (), roll.getNaming ().edoNoteName (60.0 + 16.0 * step));
    EXPECT_NE (p->centreField.getText (), roll.getNaming ().rowLabel (70));
}

// A broken equation places nothing, shows the preview's own error as the toast and leaves the
// panel open to be corrected. Cancelling keeps the last text for the next opening, although no
// note was placed.
TEST_F (EquationFixture, AFailingEquationKeepsThePanelAndCancelRemembers)
{
    equationtool::showEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter);
    auto* p = panel ();
    type (p->editor, "y = (");
    EXPECT_FALSE (p->previewError.isEmpty ());
    EXPECT_TRUE (equationtool::placeEquationNotes (roll.pointerContext, roll.toolWindows, roll.painter).empty ());
    EXPECT_EQ (roll.notices.toastText (), p->previewError);
    EXPECT_NE (panel (), nullptr);
    EXPECT_EQ (sequence.getNoteCount (), 0);

    type (p->editor, "x * a");
    // Only the sliders of parameters that the equation names are shown: "x * a" brings up the
    // first and leaves the second hidden.
    EXPECT_TRUE (p->sliders[0].isVisible ()) << "the equation uses a";
    EXPECT_FALSE (p->sliders[1].isVisible ());
    p->cancelButton.onClick ();
    EXPECT_EQ (panel (), nullptr);
    // The panel is gone by now, so the text is read from what is remembered for this roll.
    EXPECT_EQ (equationtool::lastEquationSettings (roll).text, "x * a");
    equationtool::showEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter);
    EXPECT_EQ (panel ()->editor.getText (), "x * a");
}

TEST_F (EquationFixture, FieldRules)
{
    equationtool::showEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter);
    auto* p = panel ();
    struct Case
    {
        EquationDialog::Field field;
        const char* text;
        // A pointer to member lets one loop check a different setting in each row of the table.
        double EquationGen::Settings::*member;
        // The rows build on each other, so their order matters. "2" sets the start to (2 - 1) * 4
        // = beat 4, and the rejected "0" and "ab" must leave that 4. In the same way the empty
        // text keeps the -1000 read from "-1e3".
        double expected;
    } cases[] = {
        {EquationDialog::startField, "2", &EquationGen::Settings::startBeat, 4.0},
        {EquationDialog::startField, "0", &EquationGen::Settings::startBeat, 4.0},
        {EquationDialog::startField, "ab", &EquationGen::Settings::startBeat, 4.0},
        {EquationDialog::xFromField, "-1e3", &EquationGen::Settings::xFrom, -1000.0},
        {EquationDialog::xFromField, "", &EquationGen::Settings::xFrom, -1000.0},
        {EquationDialog::jumpField, "-2", &EquationGen::Settings::jumpThreshold, 0.0},
        {EquationDialog::spanField, "0", &EquationGen::Settings::pitchSpan, 12.0},
    };
    for (const auto& k : cases)
    {
        type (k.field, k.text);
        EXPECT_DOUBLE_EQ (p->settings.*k.member, k.expected) << k.text;
    }
    // Lengths are typed in bars and stored in beats, so half a bar of three beats is 1.5.
    p->beatsPerBar = 3.0;
    type (EquationDialog::lengthField, "0.5");
    EXPECT_DOUBLE_EQ (p->settings.lengthBeats, 1.5);
    // Numbers are shown with at most three decimals and without trailing zeros.
    EXPECT_EQ (EquationDialog::formatFieldNumber (-6.2832), "-6.283");
    EXPECT_EQ (EquationDialog::formatFieldNumber (4.0), "4");
    EXPECT_EQ (EquationDialog::formatFieldNumber (0.25), "0.25");

    // Notes sets Semitone snap and Glide sets it back, until a snap pill was chosen.
    press (p->notesRect.getCentre ());
    EXPECT_TRUE (p->settings.notesMode);
    EXPECT_EQ (p->settings.snapMode, 1);
    press (p->glideRect.getCentre ());
    EXPECT_EQ (p->settings.snapMode, 0);
    // The snap pills belong to the part that More unfolds, so it has to be open before one is
    // pressed.
    press (p->moreRect.getCentre ());
    ASSERT_TRUE (p->moreOpen);
    press (p->snapRects[2].getCentre ());
    // The mode is still Glide here, so this press really switches to Notes. Without a chosen pill
    // it would set snap mode 1, as it did above.
    press (p->notesRect.getCentre ());
    EXPECT_EQ (p->settings.snapMode, 2) << "a chosen snap stays";

    // The pictures are written out to be looked at; nothing is checked on them.
    const auto image = paintOnce ();
    test::writePng (image, "equation-panel");
    test::writePng (p->createComponentSnapshot (p->getLocalBounds ()), "equation-dialog-more");
}

// On 19 steps the pitch goes to the nearest step: 2.4 steps above 60 becomes 2, whatever the
// semitones are. On 12 steps with the scale highlighted it goes to the nearest note of the scale.
TEST_F (EquationFixture, ScaleAndGridSnap)
{
    roll.setPitchDivision (19);
    const double step = 12.0 / 19.0;
    EXPECT_NEAR (equationtool::equationSnapPitch (roll.rollView, 60.0 + 2.4 * step), 60.0 + 2 * step, 1e-12);
    roll.setPitchDivision (12);
    auto& grid = roll.getNaming ().grid;
    grid.scaleHighlight = true;
    grid.scaleRoot = 0;
    grid.scaleMode = 0;
    // Both 61.4 and 60.6 would round to 61, which is not in the scale and lies as far from 60 as
    // from 62. The unrounded pitch decides: 61.4 is 0.6 from 62, and 60.6 is 0.6 from 60.
    EXPECT_EQ (equationtool::equationSnapPitch (roll.rollView, 61.4), 62.0);
    EXPECT_EQ (equationtool::equationSnapPitch (roll.rollView, 60.6), 60.0);
    EXPECT_EQ (equationtool::equationSnapPitch (roll.rollView, 64.0), 64.0);
}
TEST_F (EquationFixture, ThePreviewIsDrawnOverTheRollAndHeardUntilThePanelCloses)
{
    test::FakeRollHost host;
    roll.setHost (&host);
    ASSERT_TRUE (equationtool::showEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter));
    auto* p = panel ();
    p->settings.notesMode = true;
    p->settings.stepBeats = 1.0;
    p->settings.startBeat = 0.0;
    p->settings.lengthBeats = 8.0;
    // A constant equation without fitting to the span gives a flat row of notes at the centre
    // pitch, 60. Eight beats in steps of one beat make eight of them.
    p->settings.text = "0";
    p->settings.fitSpan = false;
    p->settings.centrePitch = 60.0;
    equationtool::refreshEquationPreview (roll.pointerContext, roll.toolWindows, roll.painter);
    ASSERT_EQ (p->previewNotes.size (), 8u);
    EXPECT_EQ (host.previewOverlay.size (), 8u) << "the processor plays them with the pattern";
    EXPECT_EQ (roll.painter.equationPreviewNotes.size (), 8u);

    // The dashed green wash sits on the notes' row, under the roll's own notes.
    auto& g = roll.getGeometry ();
    // Puts beat 0 at the left and pitch 66 on top, so the row of the preview notes is in view when
    // its pixel is read.
    g.scrollX = 0.0f;
    g.scrollY = (float) (127 - 66);
    // A reference into the panel's list, so it is used up before the next refresh rebuilds that
    // list.
    const auto& first = p->previewNotes.front ();
    const auto image = paintOnce ();
    test::writePng (image, "equation-preview");
    const int x = (int) (g.beatToX (first.start + first.len * 0.5)),
              y = (int) (g.pitchToY (first.nn) + g.pixelsPerRow () * 0.5f);
    const auto inside = image.getPixelAt (x, y);
    EXPECT_GT (inside.getGreen (), inside.getRed ()) << "green wash at " << x << "," << y;

    // A change of the pattern is mixed in again on the tick; an error leaves no notes to hear.
    const int refreshes = host.previewOverlayRefreshes;
    roll.tick.step ();
    EXPECT_GT (host.previewOverlayRefreshes, refreshes);
    p->settings.text = "y = (";
    equationtool::refreshEquationPreview (roll.pointerContext, roll.toolWindows, roll.painter);
    EXPECT_TRUE (host.previewOverlay.empty ());
    EXPECT_TRUE (roll.painter.equationPreviewNotes.empty ());

    // A valid equation brings the notes back first, so that the empty overlay after closing comes
    // from the closing and not from the earlier error.
    p->settings.text = "0";
    equationtool::refreshEquationPreview (roll.pointerContext, roll.toolWindows, roll.painter);
    EXPECT_FALSE (host.previewOverlay.empty ());
    equationtool::closeEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter);
    EXPECT_TRUE (host.previewOverlay.empty ()) << "closing takes the notes out of playback";
    EXPECT_TRUE (roll.painter.equationPreviewNotes.empty ());
    // The host is local to the test and the roll outlives it, so the roll must let go of it here.
    roll.setHost (nullptr);
}

// Where the panel opens, at both scales, and that it never hangs out of a small roll; what it
// places and says for one note, and for none.
TEST_F (EquationFixture, ThePanelOpensBesideTheNoteAreasRightEdgeAndInsideTheRoll)
{
    struct Case
    {
        int percent, rollWidth, rollHeight;
    };
    for (const auto& c : {Case{100, 1200, 900}, Case{200, 1600, 1400}, Case{100, 420, 300}, Case{200, 700, 500}})
    {
        test::UiScale scale (c.percent);
        roll.setBounds (0, 0, c.rollWidth, c.rollHeight);
        paintOnce ();
        ASSERT_TRUE (equationtool::showEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter));
        auto* p = panel ();
        const float s = (float) c.percent / 100.0f;
        // The panel's place is measured from the note area, not from the whole roll: 70 design
        // pixels in from its right edge and 20 down from its top.
        const auto area = roll.getGeometry ().noteArea ();
        // A panel larger than the roll keeps its size and is drawn smaller until it fits.
        const int w = (int) (460.0f * s);
        const auto what =
            juce::String (c.percent) + "% " + juce::String (c.rollWidth) + "x" + juce::String (c.rollHeight);
        EXPECT_EQ (p->getWidth (), w) << what;
        // These bounds include the panel's transform, while getWidth above is its size before it.
        // In the roll 420 pixels wide the panel stays 460 wide but is shown smaller.
        const auto shown = p->getBoundsInParent ();
        const int x = (int) (area.getRight () - 460.0f * s - 70.0f * s), y = (int) (area.getY () + 20.0f * s);
        // The upper limit is held at 0 or more, because jlimit needs limits in ascending order
        // even when the panel fills the roll.
        EXPECT_EQ (p->getX (), juce::jlimit (0, std::max (0, c.rollWidth - shown.getWidth ()), x)) << what;
        EXPECT_EQ (p->getY (), juce::jlimit (0, std::max (0, c.rollHeight - shown.getHeight ()), y)) << what;
        // The panel is left unscaled exactly when both its width and its height fit the roll.
        EXPECT_EQ (p->getTransform ().isIdentity (), w <= c.rollWidth && p->getHeight () <= c.rollHeight) << what;
        EXPECT_TRUE (roll.getLocalBounds ().contains (shown)) << what << " " << shown.toString ();
        test::writePng (p->createComponentSnapshot (p->getLocalBounds ()),
                        "equation-dialog-" + juce::String (c.percent) + "-" + juce::String (c.rollWidth));
        equationtool::closeEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter);
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    }

    roll.setBounds (0, 0, 1200, 700);
    equationtool::showEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter);
    auto* p = panel ();
    p->settings.notesMode = true;
    p->settings.stepBeats = 0.5;
    // A length equal to one step leaves room for a single note, which brings out the singular in
    // the toast.
    p->settings.lengthBeats = 0.5;
    equationtool::refreshEquationPreview (roll.pointerContext, roll.toolWindows, roll.painter);
    ASSERT_EQ (equationtool::placeEquationNotes (roll.pointerContext, roll.toolWindows, roll.painter).size (), 1u);
    EXPECT_EQ (roll.notices.toastText (), "Placed 1 note from y = sin(x)");

    equationtool::showEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter);
    type (panel ()->editor, "");
    EXPECT_TRUE (equationtool::placeEquationNotes (roll.pointerContext, roll.toolWindows, roll.painter).empty ());
    EXPECT_FALSE (roll.notices.toastText ().isEmpty ());
    EXPECT_NE (panel (), nullptr) << "nothing placed: the panel stays";
    // The one note is from the placing before; the empty equation added none.
    EXPECT_EQ (sequence.getNoteCount (), 1);
}

// The panel's Play button reads the processor's transport, its own as well as the host's: in the
// standalone only the own transport runs.
TEST_F (EquationFixture, ThePlayButtonFollowsTheOwnTransport)
{
    test::FakeRollHost host;
    roll.setHost (&host);
    ASSERT_TRUE (equationtool::showEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter));
    auto* p = panel ();
    ASSERT_NE (p, nullptr);
    // isPlaying is a callback the panel is given on opening, and calling it unset would fail, so
    // the test stops here if it is missing.
    ASSERT_TRUE (p->isPlaying != nullptr);
    host.transportRunning = true;
    host.hostPlaying = false;
    EXPECT_TRUE (p->isPlaying ()) << "the own transport plays";
    // Closes while the host is still attached, so that the preview can be taken out of its
    // overlay.
    equationtool::closeEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter);
    roll.setHost (nullptr);
}

// Another pattern shown while the panel is open: the panel goes, and with it the preview on the
// roll and in playback.
TEST_F (EquationFixture, AnotherPatternShownLeavesNoPreviewBehind)
{
    test::FakeRollHost host;
    roll.setHost (&host);
    ASSERT_TRUE (equationtool::showEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter));
    // Opening alone already fills the overlay and the painter. Checking this first makes the empty
    // lists below mean that something was removed.
    ASSERT_FALSE (host.previewOverlay.empty ());
    ASSERT_FALSE (roll.painter.equationPreviewNotes.empty ());
    NoteSequence other;
    roll.showSequence (other, 0.0);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    EXPECT_EQ (panel (), nullptr);
    EXPECT_TRUE (host.previewOverlay.empty ()) << "the old pattern's preview keeps playing in place of the pattern";
    EXPECT_TRUE (roll.painter.equationPreviewNotes.empty ()) << "the preview is still drawn";
    // The other sequence dies with this test, so the roll goes back to the fixture's own before
    // that happens.
    roll.showSequence (sequence, 0.0);
    roll.setHost (nullptr);
}

// The panel's corner is a design length: 6 pixels round at 100 %, 12 at 200 %, where the pixel
// just inside the top-left corner is left clear.
TEST_F (EquationFixture, ThePanelsCornerGrowsWithTheScale)
{
    for (const auto& [percent, painted] : {std::pair{100, true}, std::pair{200, false}})
    {
        test::UiScale scale (percent);
        auto* p = openInWideRoll ();
        ASSERT_NE (p, nullptr);
        const auto image = paintPanel (*p);
        // The middle of pixel (2, 2) is at 2.5. With a radius of 6 it lies 3.5 * 1.414 = 4.9 from
        // the corner's centre, inside the arc. With 12 it lies 9.5 * 1.414 = 13.4 away, outside
        // it.
        EXPECT_EQ (image.getPixelAt (2, 2).getAlpha () > 0, painted) << percent << " %";
        EXPECT_GT (image.getPixelAt (p->getWidth () / 2, 2).getAlpha (), 0) << "the panel itself";
        equationtool::closeEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter);
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    }
}
} // namespace

namespace
{
// The preview's lines are a design width: 2.2 at 100 %, 4.4 at 200 %.
TEST_F (EquationFixture, ThePreviewsLinesGrowWithTheScale)
{
    for (const auto& [percent, atLeast] : {std::pair{100, 2}, std::pair{200, 4}})
    {
        test::UiScale scale (percent);
        auto* p = openInWideRoll ();
        ASSERT_NE (p, nullptr);
        // One long note at a constant pitch draws a level line, so a single column of pixels
        // crosses it at its true thickness.
        NoteData flat;
        flat.nn = 60;
        flat.start = 0.0;
        flat.len = 4.0;
        // Set directly and painted without a refresh, which would replace it with the equation's
        // notes.
        p->previewNotes = {flat};
        const auto image = paintPanel (*p);
        const int x = p->previewRect.getCentreX ();
        int inked = 0;
        for (int y = p->previewRect.getY (); y < p->previewRect.getBottom (); ++y)
            if (const auto c = image.getPixelAt (x, y); c.getGreen () > 0x90 && c.getRed () < 0x60)
                ++inked;
        EXPECT_GE (inked, atLeast) << percent << " %: rows of the flat note's line";
        EXPECT_LE (inked, atLeast + 1) << percent << " %";
        equationtool::closeEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter);
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    }
}
} // namespace
