/*
 * Opens the piano roll's tool panels through its launchers and follows what they do to the notes,
 * the settings and the MIDI sent to a fake host. The fixture holds the host and a temporary home,
 * and finds an open panel through roll.toolWindows, which is null again once it has closed. Tests
 * call a panel's callbacks or its mouse handlers, then check the roll's own state, because the
 * keyboard panel works on that state through pointers. The tuning tests compare the notes as XML
 * and count undo steps. The last two tests leave the panels and cover the held preview's restart
 * and clearing, and the paint probe's text report.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/tools/dialogs/KeyboardMidiDialog.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/tuning/TuneDialog.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollNotesFixture.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Snapshots.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quirkstave;

namespace
{
struct LauncherFixture : test::RollNotesFixture
{
    test::TempHome home;
    test::FakeRollHost host;
    RollLaunchers& launchers = roll.launchers;

    LauncherFixture () { roll.setHost (&host); }
    ~LauncherFixture () override
    {
        // The host belongs to this class and roll to the base class, so the host is destroyed
        // first. The roll must let go of it here.
        roll.setHost (nullptr);
        // A closed window is deleted on the message loop: before the loop and the display go.
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    }

    KeyboardMidiDialog* keyboardDialog ()
    {
        // Gives null when no panel is open, which the tests use to see that one has closed. The
        // pointer is borrowed and must not be used after a close.
        return dynamic_cast<KeyboardMidiDialog*> (roll.toolWindows.keyboardMidiDialog.get ());
    }
    TuneDialog* tuneDialog () { return dynamic_cast<TuneDialog*> (roll.toolWindows.tuneDialog.get ()); }
    int noteOffs (int key) const
    {
        int n = 0;
        for (const auto& m : host.guiMidi)
            n += m.isNoteOff () && m.getNoteNumber () == key ? 1 : 0;
        return n;
    }
    // The fake host records injected MIDI in a separate list. The tests add both counts, so a
    // note-off may take either way.
    int injectedNoteOffs (int key) const
    {
        int n = 0;
        for (const auto& m : host.injectedMidi)
            n += m.isNoteOff () && m.getNoteNumber () == key ? 1 : 0;
        return n;
    }
};

int presetIndex (const TuneDialog& dialog, const juce::String& name)
{
    for (int i = 0; i < (int) dialog.presets.size (); ++i)
        if (dialog.presets[(size_t) i].name == name)
            return i;
    // -1 for an unknown name, which callers check before they use the index.
    return -1;
}
} // namespace

TEST_F (LauncherFixture, KeyboardMidiOpensOnceAndNeverLeavesANoteHanging)
{
    launchers.showKeyboardMidiDialog ();
    auto* dialog = keyboardDialog ();
    ASSERT_NE (dialog, nullptr);
    launchers.showKeyboardMidiDialog ();
    EXPECT_EQ (keyboardDialog (), dialog); // brought to the front, not another one
    EXPECT_EQ (dialog->getParentComponent (), &roll);
    // Placed from the bottom right of the 1200 x 700 roll: x is 1200 - 380 - 20 = 800 and y is 700
    // - 420 - 70 = 210.
    EXPECT_EQ (dialog->getBounds (), juce::Rectangle<int> (1200 - 380 - 20, 700 - 420 - 70, 380, 420));

    auto& keys = roll.keyboardNotes;
    // No key is really down during the test, so this answers that every key is held.
    keys.keyHeld = [] (int) { return true; };
    dialog->onToggle (true);
    EXPECT_TRUE (*dialog->keyboardMidiOn);
    EXPECT_EQ (dialog->keyboardOctave, &keys.computerKeyboardOctave) << "one octave: the keys' own";
    EXPECT_EQ (dialog->heldKeys, &keys.heldKeyboardNotes);

    // A held key stops before the octave changes, and before the keyboard goes off.
    keys.computerKeyboardOctave = 5;
    ASSERT_TRUE (keys.playComputerKeyboardNote (juce::KeyPress ('z')));
    // Copied out, because the octave change below empties the map. Octave 5 makes z sound 5 * 12 =
    // 60.
    const int held = keys.heldKeyboardNotes.begin ()->second;
    EXPECT_EQ (held, 60);
    // 9 is clamped to 8. The note-off must be for 60, the note that was started: at octave 8 the
    // same key would mean 96, and 60 would hang.
    dialog->onOctaveChange (9);
    EXPECT_EQ (keys.computerKeyboardOctave, 8);
    EXPECT_EQ (roll.keyboardNotes.computerKeyboardOctave, 8) << "the view state saves the same octave";
    EXPECT_GE (noteOffs (held) + injectedNoteOffs (held), 1);
    EXPECT_TRUE (keys.heldKeyboardNotes.empty ());
    dialog->onOctaveChange (-1);
    EXPECT_EQ (*dialog->keyboardOctave, 0);

    // x lies two semitones above z, so at octave 0 it plays note 2.
    ASSERT_TRUE (keys.playComputerKeyboardNote (juce::KeyPress ('x')));
    dialog->onToggle (false);
    EXPECT_FALSE (keys.computerKeyboardMidiOn);
    EXPECT_EQ (noteOffs (2) + injectedNoteOffs (2), 1);
    EXPECT_TRUE (keys.heldKeyboardNotes.empty ());

    dialog->onClose ();
    EXPECT_EQ (roll.toolWindows.keyboardMidiDialog, nullptr);
    // The pointer is just compared with the roll's children here, not followed.
    EXPECT_EQ (roll.getIndexOfChildComponent (dialog), -1);
}

TEST_F (LauncherFixture, KeyboardMidiPanelPaintsItsKeysAndActsOnItsControls)
{
    auto& settings = AppSettings::instance ();
    // The settings object is shared by the whole process, so the layout is put back at the end of
    // the test.
    const int layoutBefore = settings.keyboardLayout;
    launchers.showKeyboardMidiDialog ();
    auto* dialog = keyboardDialog ();
    ASSERT_NE (dialog, nullptr);
    auto& keys = roll.keyboardNotes;
    const auto paint = [dialog]
    {
        juce::Image image (juce::Image::ARGB, dialog->getWidth (), dialog->getHeight (), true);
        juce::Graphics g (image);
        dialog->paint (g);
        return image;
    };
    const auto press = [dialog] (juce::Point<float> at)
    {
        dialog->mouseDown (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, {}, 1.0f, 0.0f,
                                             0.0f, 0.0f, 0.0f, dialog, dialog, juce::Time::getCurrentTime (), at,
                                             juce::Time::getCurrentTime (), 1, false));
    };
    EXPECT_EQ (noteNameWithOctave (60), "C4");
    // 127 is the highest MIDI note, so 128 has no name and gives an empty string.
    EXPECT_EQ (noteNameWithOctave (128), "");

    settings.set (&AppSettings::keyboardLayout, 0);
    keys.computerKeyboardOctave = 4;
    const juce::Point<int> zKey (12 + 10, 237 + 30); // the lower row's first white key
    const auto nothingHeld = paint ();
    // At octave 4 the z key is 4 * 12 = 48. The map is filled by hand, so no note is sounded.
    keys.heldKeyboardNotes = {{'Z', 48}};
    const auto off = paint ();
    EXPECT_EQ (off.getPixelAt (zKey.x, zKey.y), nothingHeld.getPixelAt (zKey.x, zKey.y))
        << "a key the roll still reports is not lit while keyboard MIDI is off";
    keys.computerKeyboardMidiOn = true;
    const auto on = paint ();
    EXPECT_NE (on.getPixelAt (zKey.x, zKey.y), off.getPixelAt (zKey.x, zKey.y));
    keys.heldKeyboardNotes.clear ();

    // The hit areas are read after a paint, as in the rest of this test.
    press (dialog->layoutTabAreas[1].getCentre ());
    EXPECT_EQ (settings.keyboardLayout, 1) << "AZERTY";
    // The choice has to be in the settings file as soon as the tab is pressed, with no separate
    // save.
    EXPECT_TRUE (settings.getSettingsFile ().loadFileAsString ().contains ("\"keyboardLayout\""));
    EXPECT_EQ (KeyboardMidiDialog::rowsFor (1)[3][9].label, '!');
    EXPECT_EQ (KeyboardMidiDialog::rowsFor (5)[3][0].label, 'Z') << "an unknown layout draws QWERTY";

    keys.computerKeyboardOctave = 8;
    // The picture is not kept; the panel is painted with octave 8 before its buttons are pressed.
    paint ();
    press (dialog->octaveUpArea.getCentre ());
    EXPECT_EQ (keys.computerKeyboardOctave, 8);
    press (dialog->octaveDownArea.getCentre ());
    EXPECT_EQ (keys.computerKeyboardOctave, 7);
    press (dialog->toggleArea.getCentre ());
    EXPECT_FALSE (keys.computerKeyboardMidiOn);

    const auto before = dialog->getPosition ();
    press ({40.0f, 10.0f});
    // The event carries the press at 40, 10 and has moved by 50, 30. The check asks just that the
    // panel moved, not how far.
    dialog->mouseDrag (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), {90.0f, 40.0f}, {}, 1.0f,
                                         0.0f, 0.0f, 0.0f, 0.0f, dialog, dialog, juce::Time::getCurrentTime (),
                                         {40.0f, 10.0f}, juce::Time::getCurrentTime (), 1, false));
    EXPECT_NE (dialog->getPosition (), before) << "the band above the tabs drags the panel";

    {
        const test::UiScale scale (200);
        // Twice the normal 380 x 420, so the toggle's top at 662 is twice 331.
        dialog->setSize (760, 840);
        const auto big = paint ();
        EXPECT_NEAR (dialog->toggleArea.getY (), 662.0f, 0.01f);
        // A default Colour is transparent black, the state of an unpainted pixel.
        EXPECT_NE (big.getPixelAt (380, 680), juce::Colour ());
    }
    press (dialog->closeArea.getCentre ());
    EXPECT_EQ (roll.toolWindows.keyboardMidiDialog, nullptr);
    settings.set (&AppSettings::keyboardLayout, layoutBefore);
}

// The letter on each key (the key to press) is drawn in its dim grey 0xff555577 on the white and
// the black keys, at both scales, in the font size it always had, and never in the note names'
// brighter grey. Thin strokes of small text seldom cover a whole pixel, so each letter's strongest
// pixel lies between the key's fill and the grey; at 200 % some letter's stroke reaches the grey.
TEST_F (LauncherFixture, KeyboardMidiKeyLettersAreDrawnInTheirDimGreyOnEveryKey)
{
    launchers.showKeyboardMidiDialog ();
    auto* dialog = keyboardDialog ();
    ASSERT_NE (dialog, nullptr);
    const juce::Colour grey (0xff555577u);
    // Each pair is a row of rowsFor and its top edge at 100 %.
    const std::pair<int, float> rowTops[] = {{0, 94.0f}, {1, 129.0f}, {2, 202.0f}, {3, 237.0f}};
    for (int percent : {100, 200})
    {
        const test::UiScale scale (percent);
        const float s = (float) percent / 100.0f;
        dialog->setSize ((int) (380 * s), (int) (420 * s));
        juce::Image image (juce::Image::ARGB, dialog->getWidth (), dialog->getHeight (), true);
        {
            juce::Graphics g (image);
            dialog->paint (g);
        }
        test::writePng (image, "keyboard-midi-" + juce::String (percent));
        const auto rows = KeyboardMidiDialog::rowsFor (0);
        // The 51 px are two margins of 12 and nine gaps of 3, shared by ten keys: (380 - 51) / 10
        // = 32.9 px per key, and 65.8 at 200 %.
        const float kw = ((float) dialog->getWidth () - 51.0f * s) / 10.0f;
        // Starts as transparent black with brightness 0, so the first letter found replaces it.
        juce::Colour strongest;
        for (const auto& [row, rowTop] : rowTops)
            for (int i = 0; i < 10; ++i)
            {
                const auto& key = rows[(size_t) row][(size_t) i];
                // A negative offset marks a place in the row without a key.
                if (key.offset < 0)
                    continue;
                // One key and its gap make a step: at 100 %, i = 3 starts at 12 + 3 * 35.9 =
                // 119.7.
                const float left = 12.0f * s + (float) i * (kw + 3.0f * s), top = rowTop * s;
                // The letter's cell at the key's top left; the key's own fill beside it, where no text is.
                const auto letter = juce::Rectangle<float> (left + 4.0f * s, top + 3.0f * s, 6.0f * s, 8.0f * s)
                                        .getSmallestIntegerContainer ()
                                        .getIntersection (image.getBounds ());
                const auto fill = image.getPixelAt ((int) (left + kw - 3.0f * s), (int) (top + 7.0f * s));
                // The search starts from the fill and takes brighter pixels only. If no letter was
                // drawn, ink stays equal to the fill and the first check fails.
                juce::Colour ink = fill;
                for (int y = letter.getY (); y < letter.getBottom (); ++y)
                    for (int x = letter.getX (); x < letter.getRight (); ++x)
                        if (const auto p = image.getPixelAt (x, y); p.getBrightness () > ink.getBrightness ())
                            ink = p;
                SCOPED_TRACE (juce::String (percent) + " %, key " + juce::String::charToString (key.label) + ", ink "
                              + ink.toDisplayString (true) + ", fill " + fill.toDisplayString (true));
                EXPECT_GT (ink.getBrightness (), fill.getBrightness () + 0.02f) << "the letter shows";
                for (const auto channel : {&juce::Colour::getRed, &juce::Colour::getGreen, &juce::Colour::getBlue})
                    EXPECT_LE ((int) (ink.*channel) (), (int) (grey.*channel) () + 6) << "no brighter than its grey";
                if (ink.getBrightness () > strongest.getBrightness ())
                    strongest = ink;
            }
        // Checked at 200 % alone, and on the strongest letter of all keys, which must reach at
        // least 79, 79, 113.
        if (percent == 200)
        {
            for (const auto channel : {&juce::Colour::getRed, &juce::Colour::getGreen, &juce::Colour::getBlue})
                EXPECT_GE ((int) (strongest.*channel) (), (int) (grey.*channel) () - 6)
                    << "the grey itself where a stroke covers a whole pixel: " << strongest.toDisplayString (true);
        }
    }
}

TEST_F (LauncherFixture, TuneRetunesNotesWholeAndPointsSinglyInOneStep)
{
    const int a = add (60, 0.0, 1.0);
    const int b = add (64, 1.0, 1.0);
    const int c = add (60, 2.0, 1.0, PitchCurve{{0.0, 0.4}, {0.5, 0.0}, {1.0, 0.0}});
    // a and b are chosen as whole notes, but c just through its first and last points, so one
    // apply has to handle both kinds of selection.
    roll.rollView.selectedNoteIds = {a, b};
    roll.rollView.selectedPoints = {{c, 0}, {c, 2}};

    // Cancel leaves everything as it was.
    const auto before = notesXml ();
    const auto depth = undoDepth ();
    launchers.showTuneDialog ();
    ASSERT_NE (tuneDialog (), nullptr);
    // Root ids count from 1: 60 % 12 + 1 = 1.
    EXPECT_EQ (tuneDialog ()->rootId (), 1); // the lowest note, C
    tuneDialog ()->cancel ();
    EXPECT_EQ (tuneDialog (), nullptr);
    EXPECT_EQ (notesXml (), before);
    EXPECT_EQ (undoDepth (), depth);

    launchers.showTuneDialog ();
    auto* dialog = tuneDialog ();
    ASSERT_NE (dialog, nullptr);
    dialog->selectedPreset = presetIndex (*dialog, "5-Limit Major");
    ASSERT_GE (dialog->selectedPreset, 0);
    dialog->autoRoot = false;
    // Copied before apply, which closes the window; dialog must not be used after that.
    const auto preset = dialog->chosenPreset ();
    dialog->apply ();
    EXPECT_EQ (tuneDialog (), nullptr);
    // Two notes and two points are changed together, yet a single undo has to take it all back.
    EXPECT_EQ (undoDepth (), depth + 1);

    // E over C in 5-limit just intonation is flat; the point at +0.4 on 60 targets 60 itself.
    const double expectedE = preset.centsOffset (64, 0, 440.0) / 100.0;
    ASSERT_FALSE (note (b).PP.empty ());
    EXPECT_NEAR (note (b).PP.front ().p, expectedE, 1e-9);
    const auto points = note (c).PP;
    EXPECT_NEAR (points[0].p, preset.centsOffset (60, 0, 440.0) / 100.0, 1e-9);
    EXPECT_NEAR (points[1].p, 0.0, 1e-12); // not selected: untouched
    EXPECT_TRUE (launchers.lastTune.valid);
    EXPECT_EQ (launchers.lastTune.preset.name, "5-Limit Major");

    sequence.undo ();
    EXPECT_EQ (notesXml (), before);

    // The repeat retunes all three notes whole.
    launchers.repeatLastTune ();
    EXPECT_EQ (undoDepth (), depth + 1);
    EXPECT_NEAR (note (c).PP[1].p, preset.centsOffset (60, 0, 440.0) / 100.0, 1e-9);
}

TEST_F (LauncherFixture, TuneRefusesAnEdoGridAndThePointsWindowTakesTheLowestPoint)
{
    const int a = add (60, 0.0, 1.0, PitchCurve{{0.0, 3.0}, {1.0, 5.4}});
    roll.rollView.selectedNoteIds = {a};
    // 19 steps to the octave do not fit the presets' 12 notes, so the launcher shows a message and
    // opens nothing.
    roll.setPitchDivision (19);
    launchers.showTuneDialog ();
    EXPECT_EQ (tuneDialog (), nullptr);
    EXPECT_TRUE (roll.notices.toastText ().startsWith ("Tune works on the 12-note grid"));
    roll.setPitchDivision (12);

    roll.rollView.selectedPoints = {{a, 0}, {a, 1}};
    launchers.showTuneDialogForPoints ();
    ASSERT_NE (tuneDialog (), nullptr);
    // The points sound at 60 + 3 = 63 and 60 + 5.4 = 65.4. The lower one sets the root: 63 % 12 +
    // 1 = 4.
    EXPECT_EQ (tuneDialog ()->rootId (), 63 % 12 + 1); // 63 and 65 (65.4 rounded)
    // Each selected point becomes a note of length 0 in the window, starting at the point's own
    // time: 0 + 1.0 for the second.
    ASSERT_EQ (tuneDialog ()->notes.size (), 2u);
    EXPECT_DOUBLE_EQ (tuneDialog ()->notes[1].start, 1.0);
    EXPECT_EQ (tuneDialog ()->notes[1].len, 0.0);
}

TEST_F (LauncherFixture, TheHeldPatternsAuditionRestartsTransposedAndClearsOnce)
{
    juce::StringArray trace;
    roll.audition.trace = [&trace] (const juce::String& line) { trace.add (line); };
    bool playing = false;
    int stops = 0;
    std::vector<NoteData> started;
    // The callbacks replace the real player: the test decides whether it is playing, counts the
    // stops and keeps the notes it is asked to start.
    roll.onIsPreviewPlaying = [&playing] { return playing; };
    roll.onStopPreview = [&stops] { ++stops; };
    roll.onStartPreview = [&started] (const std::vector<NoteData>& notes, double, double)
    {
        started = notes;
        return true;
    };

    auto& a = roll.audition;
    a.restartAudition ();
    // With nothing held, the call leaves one trace line and starts no preview.
    EXPECT_EQ (trace, juce::StringArray ({"restartAudition: playing=0 preview=null beat=0.00 semis=0"}));

    auto pattern = std::make_shared<HeldPreviewPattern> ();
    pattern->caption = "Riff";
    NoteData high;
    high.nn = 120;
    high.start = 0.5;
    high.id = 7;
    pattern->notes = {high};
    a.heldPreview = pattern;
    a.heldPreviewBeat = 4.0;
    a.heldPreviewSemitones = 12;
    playing = true;
    a.restartAudition ();
    ASSERT_EQ (started.size (), 1u);
    // 120 + 12 = 132 is above the MIDI range and is clamped to 127. The start moves by the held
    // beat, 0.5 + 4.0 = 4.5, and the id 7 is dropped to 0.
    EXPECT_EQ (started[0].nn, 127);
    EXPECT_DOUBLE_EQ (started[0].start, 4.5);
    EXPECT_EQ (started[0].id, 0);
    EXPECT_EQ (trace[1], "restartAudition: playing=1 preview=Riff beat=4.00 semis=12");
    EXPECT_EQ (trace[2], "restartAudition: notes=1 ok=1");

    double now = 10000.0;
    // Milliseconds: 449 after the release the pattern is kept, and at 450 it is cleared.
    roll.tick.hiResClock = [&now] { return now; };
    a.heldReleaseTime = 10000.0;
    a.rememberedPreviewCaption = "Riff (kept)";
    now = 10449.0;
    a.clearHeldPreviewAfterNull ();
    EXPECT_NE (a.heldPreview, nullptr);
    now = 10450.0;
    a.clearHeldPreviewAfterNull ();
    // The second call finds nothing held, so it must not stop the player or write to the trace
    // again.
    a.clearHeldPreviewAfterNull ();
    EXPECT_EQ (a.heldPreview, nullptr);
    EXPECT_EQ (stops, 1); // once
    EXPECT_EQ (a.heldPreviewCaption, "Riff (kept)");
    // One line from the first restart, two from the second and one from the clearing.
    EXPECT_EQ (trace.size (), 4);
}

TEST_F (LauncherFixture, ThePaintProbeReportOutsideTheRollStillHasItsSections)
{
    // The point is far outside the 1200 x 700 roll. The report still has to hold all its headings,
    // with an empty pixel as the final colour.
    const auto report = roll.audition.buildPaintProbeReport ({5000, 5000});
    EXPECT_TRUE (report.startsWith ("Quirkstave paint probe  "));
    for (const char* part : {"roll point 5000, 5000", "   roll size 1200x700", "PianoColors::background() = ",
                             "[1] roll paint passes, in order", "    roll final: 00000000",
                             "[2] components whose bounds contain the point", "[3] full editor composite pixel: "})
        EXPECT_TRUE (report.contains (part)) << part;

    // Inside, the roll itself is listed from its parent.
    juce::Component parent;
    parent.setSize (1300, 800);
    parent.addAndMakeVisible (roll);
    const auto inside = roll.audition.buildPaintProbeReport ({600, 400});
    EXPECT_TRUE (inside.contains ("(the roll - see [1])")) << inside;
    // The fixture's roll outlives this local parent, so it is taken out before the parent goes.
    parent.removeChildComponent (&roll);
}
