/*
 * Checks the roll's export overlay from the outside: it takes rectangles from the overlay's
 * layout, presses them, and looks at the painted pixels or the words read off them, so drawing and
 * hit-testing are held to one geometry. The painted tests go through a Scene: open the overlay,
 * show to refresh the image, then probe or press. A press changes state but not the image, so show
 * has to run again before the next probe, and a layout is fetched again after a change that moves
 * controls. The window tests build their own roll, drive the pointer on an X screen and skip when
 * that screen is not ready. Export settings sit in one shared AppSettings instance that outlives a
 * test, so changed formats and ranges are put back.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/pointer/ExportOverlayPaint.h"

#include "appearance/Theme.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Snapshots.h"
#include "tests/support/TempHome.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
// Compares red, green and blue separately and ignores alpha: one channel off by more than the
// tolerance is enough for false. With tolerance 2, reds of 100 and 102 match and 100 and 103 do
// not. The channels are bytes, but the subtraction is done in int, so a negative difference is
// handled by abs.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed () - b.getRed ()) <= tolerance && std::abs (a.getGreen () - b.getGreen ()) <= tolerance
           && std::abs (a.getBlue () - b.getBlue ()) <= tolerance;
}

/** A roll made at an interface scale (percent; it reads the scale when built), painted at a
    device-pixel scale and probed in roll coordinates; the settings the tests change are put back. */
struct Scene
{
    // The order of these members matters, as they are built downwards and destroyed upwards. JUCE
    // has to be up before the roll, a component, is built and has to outlast it; the interface
    // scale has to be set before the roll reads it; and the sequence handed to the roll has to
    // live longer than the roll.
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    test::UiScale ui;
    AppSettings& settings = AppSettings::instance ();
    // Read while the members are built, so before the constructor body or a test can change them.
    int keptFormat = settings.exportMidiFormat, keptRange = settings.exportMidiRange;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    ExportOverlay& overlay = roll.exportOverlay;
    float device;
    juce::Image image;

    // The bounds grow with the interface scale: 100 percent gives a roll of 1200 by 700, 200
    // percent one of 2400 by 1400, so the scaled panel has the same room in proportion.
    explicit Scene (int uiPercent = 100, float deviceScale = 1.0f) : ui (uiPercent), device (deviceScale)
    {
        // One fixed skin, so that colours probed in the image can be compared with those the theme
        // reports.
        Theme::get ().setSkinIndex (0);
        roll.setBounds (0, 0, 12 * uiPercent, 7 * uiPercent);
        // Stands in for showing a popup menu and never calls the callback it is given, so a press
        // that leads to a menu ends there with nothing chosen.
        roll.menus.menuShownOverride = [] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>) {};
    }
    // Runs while the members still exist, and also when a failed ASSERT returns from the test
    // early, so a changed format or range does not leak into the next test.
    ~Scene ()
    {
        settings.exportMidiFormat = keptFormat;
        settings.exportMidiRange = keptRange;
    }
    // Repaints the roll into image; until the next call the probes see this frame, whatever has
    // been pressed since. With a snapshot name the frame is written out as a PNG too.
    void show (const juce::String& snapshot = {})
    {
        image = test::paintRoll (roll, device);
        if (snapshot.isNotEmpty ())
            test::writePng (image, snapshot);
    }
    // Turns roll coordinates into image pixels by scaling and cutting off the fraction: (10.5, 20)
    // at a device scale of 2 reads pixel (21, 40). A point off the image reads as transparent
    // black.
    juce::Colour at (juce::Point<float> p) const
    {
        return image.getPixelAt ((int) (p.x * device), (int) (p.y * device));
    }
    // Inside a control but clear of its centred label.
    juce::Colour inside (juce::Rectangle<float> r) const { return at ({r.getX () + 4.0f, r.getCentreY ()}); }
    // Calls the roll's own mouse handlers with a left press and release at the centre of r, in
    // roll coordinates, so the device scale plays no part. No move comes first, hence hover state
    // is not set up by it. An empty rectangle still has a position and would be pressed there, so
    // callers check for emptiness where it matters.
    void press (juce::Rectangle<float> r)
    {
        const auto p = r.getCentre ();
        const auto time = juce::Time::getCurrentTime ();
        // The roll is both the event's component and its originator, which makes p a position in
        // the roll. The press position and time equal the current ones, with a click count of 1
        // and no drag, so the release reads as a plain click.
        const juce::MouseEvent e (juce::Desktop::getInstance ().getMainMouseSource (), p,
                                  juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll,
                                  time, p, time, 1, false);
        roll.mouseDown (e);
        roll.mouseUp (e.withNewPosition (p));
    }
};

struct Scales
{
    int uiPercent;
    float device;
};
// The base case, then double the size reached in two ways: by painting the same layout at two
// pixels a unit, and by laying everything out for 200 percent. A control drawn with the wrong one
// of the two factors shows up in one case but not the other.
const Scales overlayScales[] = {{100, 1.0f}, {100, 2.0f}, {200, 1.0f}};
} // namespace

TEST (ExportOverlayPaint, AClosedOverlayDrawsNothingAndAnOpenOneDimsTheRollAroundItsFrame)
{
    Scene t;
    auto& overlay = t.overlay;
    auto& image = t.image;
    const auto at = [&t] (juce::Point<float> p) { return t.at (p); };
    const auto show = [&t] { t.show (); };
    show (); // the first frame lays the quick bar out before its Extensions button
    show ();
    // Copying a juce::Image shares its pixels, but show assigns a new image to the scene, so this
    // handle stays on the frame without the overlay.
    const auto closed = image;
    overlay.open ();
    show ();
    const auto l = overlay.layout ();
    const juce::Point<float> outside (l.frame.getX () - 6.0f, l.frame.getCentreY ());
    // Roll coordinates serve as pixel coordinates here because this scene has a device scale of 1.
    const auto under = closed.getPixelAt ((int) outside.x, (int) outside.y);
    // The veil has an alpha of 187 out of 255. A white pixel under it would come out near 75 in
    // red: 68 left of its own 255 and about 7 from the veil's 10. The tolerance of 2 takes up
    // rounding in the blend.
    EXPECT_TRUE (near (at (outside), under.overlaidWith (juce::Colour (0xbb0a0a14)), 2)) << "the roll shows dimmed";
    EXPECT_TRUE (near (at ({l.frame.getCentreX (), l.frame.getY () + 84.0f}), Theme::get ().shadedBackground (), 2))
        << "the panel is the shaded background";
    overlay.close ();
    show ();
    EXPECT_EQ (test::differingPixels (closed, image), 0);
}

TEST (ExportOverlayPaint, EachTabIsDrawnWhereItsPressesLandAtEveryScale)
{
    for (const auto& sc : overlayScales)
    {
        Scene t (sc.uiPercent, sc.device);
        auto& overlay = t.overlay;
        auto& settings = t.settings;
        const auto show = [&t] (const juce::String& snapshot = {}) { t.show (snapshot); };
        const auto at = [&t] (juce::Point<float> p) { return t.at (p); };
        const auto inside = [&t] (juce::Rectangle<float> r) { return t.inside (r); };
        const auto press = [&t] (juce::Rectangle<float> r) { t.press (r); };
        // Whole-number division is exact for the scales in the table: 1 at 100 percent, 2 at 200.
        const int k = sc.uiPercent / 100;
        const auto name = "export-overlay-" + juce::String (sc.uiPercent) + "-x" + juce::String ((int) sc.device);
        const auto accent = Theme::get ().accent ();
        const auto background = Theme::get ().shadedBackground ();
        // Format 3 is the MPE row. It is the choice that shows both the bend range and the
        // expression switches, so these have rectangles to probe now and to miss after the switch
        // to notes only.
        settings.exportMidiFormat = 3;
        overlay.open ();
        show (name + "-midi");
        auto l = overlay.layout ();
        ASSERT_FLOAT_EQ (l.closeBox.getWidth (), 20.0f) << name << ": the close box keeps its size";
        // The panel is 560 wide times the scale unless the roll, less 24, is narrower. Here that
        // is 560 against 1176, then 1120 against 2376, so the first figure wins at each scale.
        EXPECT_FLOAT_EQ (l.frame.getWidth (), juce::jmin (1200.0f * (float) k - 24.0f, 560.0f * (float) k)) << name;
        const auto selectedTab = inside (l.tabs[0]), otherTab = inside (l.tabs[1]);
        EXPECT_FALSE (near (selectedTab, otherTab, 12)) << name << ": the MIDI tab is the lit one";
        // The probe sits 2 units inside the row's left edge at 100 percent and 3 at 200, which
        // keeps it on the bar as the bar widens with the scale.
        EXPECT_TRUE (near (at ({l.formats[3].getX () + 1.0f + (float) k, l.formats[3].getCentreY ()}),
                           Theme::get ().playColour (), 40))
            << name << ": the chosen format carries the bar";
        EXPECT_TRUE (near (inside (l.exportToFile), accent, 60)) << name;
        EXPECT_FALSE (near (inside (l.bendMinus), background, 4)) << name << ": MPE shows the bend range";
        EXPECT_FALSE (near (inside (l.switches[0]), background, 4)) << name << ": and the expression switches";
        // Tolerance 1 asks for very little: a card whose fill is two steps away from the panel in
        // a single channel already counts as drawn.
        EXPECT_FALSE (near (inside (l.dragOut), background, 1)) << name << ": the drag card";

        // A press on the drawn "Notes only" row picks it; its bend and switches go, and take no press.
        const auto mpe = l;
        press (l.formats[0]);
        ASSERT_EQ (settings.exportMidiFormat, 0) << name;
        show (name + "-midi-notes");
        // The old layout is stale once the format has changed: the rows that went have empty
        // rectangles now and the frame is shorter. The copy in mpe keeps the former places for the
        // comparison and the presses below.
        l = overlay.layout ();
        EXPECT_FLOAT_EQ (l.frame.getY (), mpe.frame.getY ()) << name << ": the top edge stays";
        EXPECT_LT (l.frame.getBottom (), mpe.frame.getBottom ()) << name << ": the bottom comes up";
        EXPECT_TRUE (l.bendMinus.isEmpty () && l.bendPlus.isEmpty ()) << name;
        EXPECT_TRUE (l.switches[0].isEmpty () && l.switches[3].isEmpty ()) << name;
        const int bend = settings.exportBendRange;
        const bool pressure = settings.exportIncludePressure;
        // Presses where the hidden controls used to be. The frame has shrunk, so an old place can
        // lie outside it, and a press outside closes the overlay; such places are passed over, or
        // the check that it is still open would fail for the wrong reason.
        for (const auto& old : {mpe.bendPlus, mpe.switches[0]})
            if (l.frame.contains (old.getCentre ()))
                press (old);
        EXPECT_EQ (settings.exportBendRange, bend) << name << ": nothing hidden is hit";
        EXPECT_EQ (settings.exportIncludePressure, pressure) << name;
        ASSERT_TRUE (overlay.isOpen ()) << name;

        press (l.tabs[1]);
        // The layout is read after canRender is set, and again after it is taken away, so the
        // probes follow the options wherever the reason above them puts them.
        overlay.canRender = [] { return false; };
        l = overlay.layout ();
        show (name + "-audio-nosynth");
        EXPECT_FALSE (near (inside (l.render), accent, 30)) << name << ": RENDER is drawn off";
        // The probe lies above the first row of options, by 15 units at 100 percent and 30 at 200.
        // The expected colour is amber at an alpha of 36 out of 255, about 14 percent, blended
        // over the panel's background.
        EXPECT_TRUE (near (at ({l.frame.getCentreX (), l.audioOptions[0][0].getY () - 15.0f * (float) k}),
                           background.overlaidWith (juce::Colour (0x24f59e0b)), 3))
            << name << ": the amber reason heads the tab";
        // With no callback set the overlay counts rendering as possible, which the lit RENDER
        // below confirms.
        overlay.canRender = nullptr;
        l = overlay.layout ();
        show (name + "-audio");
        EXPECT_TRUE (near (inside (l.render), accent, 60)) << name;
        EXPECT_FALSE (near (inside (l.audioOptions[0][0]), inside (l.audioOptions[0][1]), 12))
            << name << ": WAV is the lit format";
        // A row of options has more slots than this one uses; a spare slot is an empty rectangle.
        EXPECT_TRUE (l.audioOptions[0][2].isEmpty ()) << name << ": two formats only";
        EXPECT_FLOAT_EQ (l.audioOptions[0][0].getWidth (), l.audioOptions[0][1].getWidth ()) << name;
        press (l.audioOptions[0][1]);
        ASSERT_EQ (overlay.audioOptions.format, 1) << name;
        show ();
        EXPECT_FALSE (near (inside (l.audioOptions[0][1]), inside (l.audioOptions[0][0]), 12))
            << name << ": now FLAC is";

        press (l.tabs[2]);
        l = overlay.layout ();
        // Unlike the MIDI panel, this one keeps 520 by 430 at 200 percent too, so the expected
        // size has no factor k.
        EXPECT_EQ (l.frame.getWidth (), 520.0f) << name;
        EXPECT_EQ (l.frame.getHeight (), 430.0f) << name;
        // The halves are taken in whole numbers before the cast: a roll of 1200 by 700 puts the
        // panel at (340, 135), one of 2400 by 1400 at (940, 485).
        EXPECT_EQ (l.frame.getPosition (), juce::Point<float> ((float) ((t.roll.getWidth () - 520) / 2),
                                                               (float) ((t.roll.getHeight () - 430) / 2)))
            << name << ": the sketch panel is centred on its own size";
        show (name + "-sketch");
        EXPECT_TRUE (near (inside (l.saveSketch), accent, 60)) << name;
        EXPECT_FALSE (near (inside (l.sketchCancel), accent, 30)) << name;
        EXPECT_FALSE (near (inside (l.tabs[2]), inside (l.tabs[0]), 12)) << name;
    }
}

// The MIDI tab's footer holds the drag card, CANCEL and EXPORT TO FILE side by side: CANCEL is
// drawn where it takes its press, closes the overlay and exports nothing.
TEST (ExportOverlayPaint, TheMidiTabsCancelClosesTheOverlayAndExportsNothing)
{
    for (const auto& sc : overlayScales)
    {
        Scene t (sc.uiPercent, sc.device);
        const auto name = juce::String (sc.uiPercent) + "% x" + juce::String ((int) sc.device);
        int exports = 0;
        t.roll.onExportMidi = [&exports] { ++exports; };
        t.overlay.open ();
        t.show ();
        const auto l = t.overlay.layout ();
        // Has to stop the test: an empty rectangle intersects nothing, so the two checks that
        // follow would pass without a button.
        ASSERT_FALSE (l.midiCancel.isEmpty ()) << name;
        EXPECT_FALSE (l.midiCancel.intersects (l.dragOut)) << name;
        EXPECT_FALSE (l.midiCancel.intersects (l.exportToFile)) << name;
        EXPECT_LT (l.dragOut.getRight (), l.midiCancel.getX ()) << name << ": the card, then CANCEL";
        EXPECT_LT (l.midiCancel.getRight (), l.exportToFile.getX ()) << name << ": then EXPORT TO FILE";
        EXPECT_TRUE (l.frame.contains (l.midiCancel)) << name;
        EXPECT_FALSE (near (t.inside (l.midiCancel), Theme::get ().shadedBackground (), 1)) << name << ": drawn";
        EXPECT_FALSE (near (t.inside (l.midiCancel), Theme::get ().accent (), 30)) << name << ": not the lit button";
        t.press (l.midiCancel);
        EXPECT_FALSE (t.overlay.isOpen ()) << name;
        EXPECT_EQ (exports, 0) << name;
    }
}

// A roll too low for the panel caps it and cuts its content off above the footer: the footer's
// buttons take their presses, and a row that is not drawn takes none.
TEST (ExportOverlayPaint, ACappedPanelTakesPressesOnlyWhereItDraws)
{
    struct Case
    {
        int tab, format, height;
    };
    // The panel may be 16 less than the roll is high, so these heights cap it at 244, 284 and 244,
    // with a choice of tabs and formats whose content does not fit above the footer.
    for (const auto& c :
         {Case{ExportOverlay::midi, 3, 260}, Case{ExportOverlay::midi, 4, 300}, Case{ExportOverlay::audio, 0, 260}})
    {
        SCOPED_TRACE ("tab " + juce::String (c.tab) + " format " + juce::String (c.format) + " height "
                      + juce::String (c.height));
        Scene t;
        t.roll.setBounds (0, 0, 1200, c.height);
        t.settings.exportMidiFormat = c.format;
        int exports = 0, renders = 0;
        t.roll.onExportMidi = [&exports] { ++exports; };
        t.roll.onExportAudio = [&renders] { ++renders; };
        t.overlay.open (c.tab);
        const auto l = t.overlay.layout ();
        ASSERT_EQ (l.frame.getHeight (), (float) (c.height - 16)) << "the panel is capped";
        t.show ();
        // The footer takes the lowest 60 units of the frame. In a panel of 244 that leaves 184 for
        // everything above it.
        const float bottom = l.frame.getBottom () - 60.0f;
        // Every control the press handler knows is inside the drawn content or the footer.
        for (const auto& r : l.formats)
            EXPECT_TRUE (r.isEmpty () || r.getBottom () <= bottom + 0.5f) << r.toString ();
        for (const auto& r : l.switches)
            EXPECT_TRUE (r.isEmpty () || r.getBottom () <= bottom + 0.5f) << r.toString ();
        for (const auto& row : l.audioOptions)
            for (const auto& r : row)
                EXPECT_TRUE (r.isEmpty () || r.getBottom () <= bottom + 0.5f) << r.toString ();
        const int format = t.settings.exportMidiFormat;
        // A copy, not a reference, so that the comparison after the press is with the values from
        // before it. The footer's button must not also reach a row that would have been laid out
        // beneath it.
        const auto options = t.overlay.audioOptions;
        const bool pressure = t.settings.exportIncludePressure;
        if (c.tab == ExportOverlay::midi)
        {
            t.press (l.exportToFile);
            EXPECT_EQ (exports, 1) << "EXPORT TO FILE exports";
        }
        else
        {
            t.press (l.render);
            EXPECT_EQ (renders, 1) << "RENDER renders";
        }
        EXPECT_EQ (t.settings.exportMidiFormat, format);
        EXPECT_EQ (t.settings.exportIncludePressure, pressure);
        EXPECT_EQ (t.overlay.audioOptions.sampleRate, options.sampleRate);
        EXPECT_EQ (t.overlay.audioOptions.range, options.range);
        EXPECT_EQ (t.overlay.audioOptions.normalize, options.normalize);
    }
}

// What a user reads under the format cards, and where Multi-channel puts the notes (read back by
// tesseract off the painted overlay, and from the file the export writes).
TEST (ExportOverlayPaint, TheChosenFormatSaysWhatItDoesAndMultiChannelSaysWhichChannelsItRotatesOver)
{
    if (! test::screenToolsPresent ())
        GTEST_SKIP () << "needs tesseract";
    // At 200 percent the lettering has twice the size for tesseract. The device scale stays at 1,
    // so layout rectangles can be used as pixel areas of the written PNG.
    Scene t (200, 1.0f);
    test::FakeRollHost host;
    // Read as a range from 3 to 9: the note under the cards is expected to say 3-9, and the first
    // exported note to be on channel 3.
    host.channels = {3, 9};
    t.roll.setHost (&host);
    t.sequence.addNoteAt (60, 0.0, 1.0);
    // The note was added to the sequence behind the roll's back; this brings the roll up to date
    // with it.
    t.roll.syncFromModel ();
    t.settings.exportMidiFormat = 3;
    t.overlay.open ();
    const auto l = t.overlay.layout ();
    // The chosen row is lit, so its sentence is read from the row alone, enlarged.
    const auto read = [&t] (const char* name, juce::Rectangle<float> area = {})
    {
        t.show ();
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile (juce::String ("quirkstave-") + name + ".png");
        // A FileOutputStream opens an existing file at its end. Going back to the start and
        // truncating keeps a file left by an earlier run from ending up in front of the new image.
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate ();
        juce::PNGImageFormat ().writeImageToStream (t.image, out);
        // The stream is still open when the file is read below, so bytes left in its buffer would
        // be missing from the PNG.
        out.flush ();
        auto words = area.isEmpty () ? test::readScreenWords (file)
                                     : test::readAreaWords (file, area.getSmallestIntegerContainer (), 3);
        file.deleteFile ();
        return words;
    };

    t.press (l.formats[4]);
    ASSERT_EQ (t.settings.exportMidiFormat, 4);
    auto words = read ("export-multi");
    EXPECT_TRUE (test::findPhrase (words, "rotate", "over").has_value ()) << test::wordsAsText (words);
    EXPECT_TRUE (test::hasWordStartingWith (words, "3-9")) << test::wordsAsText (words);
    words = read ("export-multi-row", t.overlay.layout ().formats[4]);
    EXPECT_TRUE (test::findPhrase (words, "keeps", "its").has_value ()) << test::wordsAsText (words);

    t.press (l.formats[2]);
    words = read ("export-bend-lane-row", t.overlay.layout ().formats[2]);
    EXPECT_TRUE (test::findPhrase (words, "shared", "pitch").has_value ()) << test::wordsAsText (words);
    // Read over the whole overlay this time, since the sentence about rotating stands outside the
    // format rows and has to be gone from everywhere.
    words = read ("export-bend-lane");
    EXPECT_FALSE (test::findPhrase (words, "rotate", "over").has_value ()) << "only Multi-channel says it";

    // The file rotates over the same channels the note names.
    t.press (l.formats[4]);
    // Goes through the drag-out path, which writes the MIDI file and returns it, so the channel is
    // checked in real output and not in the roll's state.
    const auto written = t.roll.dragOut.startMidiDragOut (0);
    juce::FileInputStream in (written);
    juce::MidiFile midi;
    ASSERT_TRUE (in.openedOk () && midi.readFrom (in));
    // Stays at -1 until a note-on is found, so a file without notes fails the comparison. The
    // break leaves just the inner loop; the test on channel in the outer one ends the search
    // through the tracks.
    int channel = -1;
    for (int track = 0; track < midi.getNumTracks () && channel < 0; ++track)
        for (const auto* e : *midi.getTrack (track))
            if (e->message.isNoteOn ())
            {
                channel = e->message.getChannel ();
                break;
            }
    EXPECT_EQ (channel, 3);
    // The host is declared after the scene and is destroyed before it, so the roll has to let go
    // of it first.
    t.roll.setHost (nullptr);
}

// The MPE row's badge and the hints of the expression and channel rows, read back off the painted
// overlay.
TEST (ExportOverlayPaint, TheMpeRowIsRecommendedAndTheExpressionRowsSayWhatTheyWrite)
{
    if (! test::screenToolsPresent ())
        GTEST_SKIP () << "needs tesseract";
    // The small badge and a lit row are read from the row alone, enlarged.
    const auto read = [] (Scene& t, const char* name, juce::Rectangle<float> area = {})
    {
        t.show (juce::String ("export-overlay-") + name);
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile (juce::String ("quirkstave-") + name + ".png");
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate ();
        juce::PNGImageFormat ().writeImageToStream (t.image, out);
        out.flush ();
        auto words = area.isEmpty () ? test::readScreenWords (file)
                                     : test::readAreaWords (file, area.getSmallestIntegerContainer (), 3);
        file.deleteFile ();
        return words;
    };
    {
        Scene t (200, 1.0f);
        t.settings.exportMidiFormat = 3;
        t.overlay.open ();
        auto words = read (t, "hints-mpe");
        EXPECT_TRUE (test::findPhrase (words, "aftertouch,", "CC74,").has_value ()) << test::wordsAsText (words);
        EXPECT_TRUE (test::findPhrase (words, "split", "channels").has_value ()) << test::wordsAsText (words);
        words = read (t, "hints-mpe-row", t.overlay.layout ().formats[3]);
        EXPECT_TRUE (test::hasWordStartingWith (words, "RECOMMENDED")) << test::wordsAsText (words);
        EXPECT_TRUE (test::findPhrase (words, "Ableton,", "Bitwig,").has_value ()) << test::wordsAsText (words);
    }
    {
        // Notes only: no bend, expression or channel rows, so none of their hints.
        Scene t (200, 1.0f);
        t.settings.exportMidiFormat = 0;
        t.overlay.open ();
        auto words = read (t, "hints-notes");
        EXPECT_TRUE (test::findPhrase (words, "Most", "synths").has_value ()) << test::wordsAsText (words);
        EXPECT_FALSE (test::findPhrase (words, "split", "channels").has_value ()) << test::wordsAsText (words);
        EXPECT_FALSE (test::findPhrase (words, "aftertouch,", "CC74,").has_value ()) << test::wordsAsText (words);
        // Row 3 is read while format 0 is chosen, to tell the badge apart from the look of a
        // chosen row.
        words = read (t, "hints-notes-row", t.overlay.layout ().formats[3]);
        EXPECT_TRUE (test::hasWordStartingWith (words, "RECOMMENDED"))
            << "the badge is on the MPE row whichever is chosen: " << test::wordsAsText (words);
    }
}

TEST (ExportOverlayPaint, TheDragCardSummaryCountsWhatTheRangeExportsAndShortensToFit)
{
    Scene t;
    auto& settings = t.settings;
    auto& sequence = t.sequence;
    auto& roll = t.roll;
    settings.exportMidiFormat = 3;
    settings.exportMidiRange = 0;
    // The number expected after the plus-minus sign in the summaries that name a bend range.
    settings.exportBendRange = 48;
    sequence.addNote (noteOf (60, 0.0, 1.0));
    roll.syncFromModel ();
    const juce::Font font (12.0f);
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 "), pm = juce::String::fromUTF8 ("\xc2\xb1");
    struct Case
    {
        int format, range;
        float width;
        juce::String expected;
    };
    // A width of 1000 has room for the full text: count, format and range. A width of 10 has not,
    // and the summary then drops the count and the range but goes no shorter than the format, even
    // though that is wider than 10 as well.
    const Case cases[] = {
        {3, 0, 1000.0f, "1 note" + dot + "MPE " + pm + "48" + dot + "whole sketch"},
        {0, 0, 1000.0f, "1 note" + dot + "notes only" + dot + "whole sketch"},
        {3, 2, 1000.0f, "1 note" + dot + "MPE " + pm + "48" + dot + "whole sketch"}, // no selection: falls back
        {2, 0, 10.0f, "bend lane " + pm + "48"},
    };
    for (const auto& c : cases)
    {
        settings.exportMidiFormat = c.format;
        settings.exportMidiRange = c.range;
        // The summary is asked for directly, with no painting, so the width is the test's own and
        // does not depend on the size of the drag card. It reads the settings at the call, which
        // is why they are set first in each round.
        EXPECT_EQ (exportDragSummary ({roll.pointerContext, roll.exportOverlay, roll.dragOut}, font, c.width),
                   c.expected)
            << c.format << " " << c.range;
    }
    sequence.addNote (noteOf (64, 2.0, 1.0));
    roll.syncFromModel ();
    settings.exportMidiFormat = 1;
    settings.exportMidiRange = 0;
    EXPECT_EQ (exportDragSummary ({roll.pointerContext, roll.exportOverlay, roll.dragOut}, font, 1000.0f),
               "2 notes" + dot + "note steps" + dot + "whole sketch");
}

namespace
{
// Counts the pixels of r that differ at all, with no tolerance. r is in image pixels and its right
// and bottom edges are left out, so callers painting at another device scale multiply their
// rectangle first. An empty r gives 0.
int differingIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r)
{
    int n = 0;
    for (int y = r.getY (); y < r.getBottom (); ++y)
        for (int x = r.getX (); x < r.getRight (); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}
} // namespace

TEST (ExportOverlayPaint, TheRenderEstimateSitsLeftOfRenderWhileARenderCanSound)
{
    for (const auto& sc : overlayScales)
    {
        Scene t (sc.uiPercent, sc.device);
        const auto name =
            "export-overlay-estimate-" + juce::String (sc.uiPercent) + "-x" + juce::String ((int) sc.device);
        t.overlay.open (ExportOverlay::audio);
        t.show ();
        const auto without = t.image;
        const auto l = t.overlay.layout ();
        const float k = (float) sc.uiPercent / 100.0f;
        // The room for the estimate: from 20 units inside the frame's left edge to a gap of 10
        // times k before RENDER. With the frame at 320 and RENDER at 700 at 100 percent, that is
        // 340 to 690, a width of 350.
        const auto strip =
            juce::Rectangle<float> (l.frame.getX () + 20.0f, l.render.getY (),
                                    l.render.getX () - 10.0f * k - (l.frame.getX () + 20.0f), l.render.getHeight ());
        // The images are compared pixel by pixel, so the strip has to be in device pixels: at a
        // device scale of 2 its position and size double.
        const auto inDevice = (strip * t.device).getSmallestIntegerContainer ();
        int asked = 0;
        juce::String text = "About 0:34 to render, 9.8 MB";
        // Captures by reference, so a later change of text reaches the next paint without setting
        // the callback again, and asked shows whether a paint called it.
        t.roll.renderEstimateText = [&]
        {
            ++asked;
            return text;
        };
        t.show (name);
        EXPECT_GT (asked, 0) << name << ": asked as it paints, so it follows the options";
        EXPECT_GT (differingIn (without, t.image, inDevice), 40) << name << ": the text is there";
        // No pixel of RENDER may change, which shows that the text stops short of the button.
        EXPECT_EQ (differingIn (without, t.image, (l.render * t.device).getSmallestIntegerContainer ()), 0) << name;
        const auto first = t.image;
        text = "About 2:10 to render, 61.0 MB";
        t.show ();
        EXPECT_GT (differingIn (first, t.image, inDevice), 0) << name;

        // A refused range says why in the same place until the next choice.
        t.overlay.audioStatus = "Select some notes first";
        t.show ();
        EXPECT_GT (differingIn (first, t.image, inDevice), 40) << name << ": the estimate gives way";
        t.overlay.audioStatus = {};

        // Without a synth the estimate still stands beside RENDER; the reason heads the tab.
        t.overlay.canRender = [] { return false; };
        asked = 0;
        t.show ();
        EXPECT_GT (asked, 0) << name;
        t.overlay.canRender = nullptr;
        // The callback refers to asked and text, which are gone before the scene is, so it is
        // taken off the roll here.
        t.roll.renderEstimateText = nullptr;
    }
}

// A real window on the X server with the pointer moved by xdotool: the open overlay's hover looks
// and cursors follow the pointer through the roll's own handlers.
// The tabs clicked in turn by xdotool in a real window, each where it is drawn after the last switch
// (every tab's panel is centred on its own size): each click lands on its tab and the panel stays
// open.
TEST (ExportOverlayWindow, TabClicksInTurnLandOnTheTabsAndKeepThePanelOpen)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    // Started after the check above, so a machine without a usable screen skips before any JUCE
    // GUI is set up.
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    for (const int percent : {100, 150})
    {
        test::UiScale ui (percent);
        NoteSequence sequence;
        PianoRollEditor roll (sequence);
        // Declared after the roll, so what it holds for the window is released before the roll is
        // destroyed.
        const auto shown = screen.show (roll, {40, 40, 1100, 800});
        auto& overlay = roll.exportOverlay;
        overlay.open ();
        // A repaint only marks the roll for painting, which happens later from the message loop;
        // hence the turn before the first click.
        roll.repaint ();
        screen.turn (100);
        // Starting from the MIDI tab, where open leaves the overlay, this order makes each of the
        // six possible switches between two different tabs once: MIDI to AUDIO, AUDIO to SKETCH,
        // SKETCH to MIDI, and the three reverse ones.
        for (const int t : {ExportOverlay::audio, ExportOverlay::sketch, ExportOverlay::midi, ExportOverlay::sketch,
                            ExportOverlay::audio, ExportOverlay::midi})
        {
            // Fetched anew for each click, because the last switch has changed the panel's size
            // and with it the place of the tabs. A click at an old place could fall outside the
            // panel and close it.
            const auto tab = overlay.layout ().tabs[(size_t) t];
            ASSERT_TRUE (screen.click (roll, tab.getCentre ()));
            ASSERT_TRUE (overlay.isOpen ()) << percent << "%: the click on tab " << t << " kept the panel";
            EXPECT_EQ (overlay.tab, t) << percent << "%";
        }
    }
}

TEST (ExportOverlayWindow, TheRealPointerLightsTheControlItIsOverAndSetsItsCursor)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    test::UiScale ui (100);
    Theme::get ().setSkinIndex (0);
    auto& settings = AppSettings::instance ();
    const int keptFormat = settings.exportMidiFormat;
    settings.exportMidiFormat = 3;
    NoteSequence sequence;
    sequence.addNote (noteOf (60, 1.0, 1.0));
    PianoRollEditor roll (sequence);
    roll.setBounds (40, 40, 1100, 800);
    roll.syncFromModel ();
    const auto shown = screen.show (roll, roll.getBounds ());
    auto& overlay = roll.exportOverlay;
    overlay.open ();
    roll.repaint ();
    screen.turn (100);
    const auto l = overlay.layout ();
    // An ASSERT inside a lambda returns from the lambda alone. A failed move is still recorded as
    // a failure, but the test goes on with the next line.
    const auto moveTo = [&] (juce::Point<float> p) { ASSERT_TRUE (screen.at (roll, p, test::Steps ().wait (50))); };
    // Renders the roll through its own paint code instead of reading the screen, so the hover look
    // comes from the state the pointer left in the roll, and other windows cannot get into the
    // picture.
    const auto shot = [&] { return roll.createComponentSnapshot (roll.getLocalBounds (), true, 1.0f); };
    const auto cursorIs = [&] (juce::MouseCursor::StandardCursorType type)
    { return roll.getMouseCursor () == juce::MouseCursor (type); };

    // Outside the panel the MIDI tab leaves the cursor as it was, and the roll underneath shows no
    // hover.
    moveTo (l.formats[0].getCentre ());
    // Sets up the next step: the cursor has to be a hand already for its staying a hand outside
    // the panel to mean anything.
    ASSERT_TRUE (cursorIs (juce::MouseCursor::PointingHandCursor)) << "a format row";
    moveTo ({l.frame.getX () - 30.0f, l.frame.getCentreY ()});
    EXPECT_TRUE (cursorIs (juce::MouseCursor::PointingHandCursor)) << "outside, the cursor stays";
    const auto away = shot ();
    test::writePng (away, "export-overlay-window-away");

    moveTo (l.dragOut.getCentre ());
    EXPECT_TRUE (cursorIs (juce::MouseCursor::DraggingHandCursor)) << "the drag card";
    const auto overCard = shot ();
    test::writePng (overCard, "export-overlay-window-card");
    // A loose lower bound for the control under the pointer, against exactly 0 for one that is
    // not, so a hover look that lights a neighbour as well is caught.
    EXPECT_GT (differingIn (away, overCard, l.dragOut.getSmallestIntegerContainer ()), 20) << "its hover look";
    EXPECT_EQ (differingIn (away, overCard, l.exportToFile.getSmallestIntegerContainer ()), 0);

    moveTo (l.formats[1].getCentre ());
    EXPECT_TRUE (cursorIs (juce::MouseCursor::PointingHandCursor)) << "a format row";
    const auto overRow = shot ();
    EXPECT_GT (differingIn (away, overRow, l.formats[1].getSmallestIntegerContainer ()), 20) << "the row lights";
    EXPECT_EQ (differingIn (away, overRow, l.dragOut.getSmallestIntegerContainer ()), 0) << "the card is plain again";

    moveTo ({l.frame.getCentreX (), l.frame.getY () + 20.0f});
    EXPECT_TRUE (cursorIs (juce::MouseCursor::NormalCursor)) << "the title band is no control";

    // The AUDIO tab's controls, pressed through the window.
    ASSERT_TRUE (screen.click (roll, l.tabs[1].getCentre ()));
    EXPECT_EQ (overlay.tab, ExportOverlay::audio);
    // The AUDIO tab has a layout of its own, so its controls are looked up again after the click.
    const auto a = overlay.layout ();
    moveTo (a.render.getCentre ());
    EXPECT_TRUE (cursorIs (juce::MouseCursor::PointingHandCursor)) << "RENDER";
    moveTo (a.tailPlus.getCentre ());
    EXPECT_TRUE (cursorIs (juce::MouseCursor::PointingHandCursor)) << "the tail stepper";
    const auto overPlus = shot ();
    moveTo ({l.frame.getX () - 30.0f, l.frame.getCentreY ()});
    EXPECT_GT (differingIn (overPlus, shot (), a.tailPlus.getSmallestIntegerContainer ()), 10) << "its hover look goes";
    settings.exportMidiFormat = keptFormat;
}

// The MIDI tab's CANCEL in a real window: drawn on the screen in the inactive look, lit under the
// real pointer, and a real click closes the overlay with nothing exported.
TEST (ExportOverlayWindow, TheMidiTabsCancelShowsOnTheScreenAndARealClickClosesWithoutExporting)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const test::FreshTheme theme;
    test::TempHome home;
    test::UiScale ui (100);
    NoteSequence sequence;
    sequence.addNote (noteOf (60, 1.0, 1.0));
    PianoRollEditor roll (sequence);
    int exports = 0;
    roll.onExportMidi = [&exports] { ++exports; };
    roll.syncFromModel ();
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    auto& overlay = roll.exportOverlay;
    overlay.open ();
    roll.repaint ();
    screen.turn (150);
    const auto l = overlay.layout ();
    ASSERT_FALSE (l.midiCancel.isEmpty ());
    // Reads the pixel from the screen itself. If that fails it gives transparent black, so two
    // failed reads would look alike and the check that button and panel differ would fail.
    const auto onScreen = [&screen, &roll] (juce::Point<float> p)
    { return screen.pixel (roll, p).value_or (juce::Colour ()); };
    const juce::Point<float> inCancel (l.midiCancel.getX () + 4.0f, l.midiCancel.getCentreY ());
    // Six units above the button, where the bare panel shows, to have a colour from the same
    // screen to compare the button with.
    const juce::Point<float> panel (l.midiCancel.getCentreX (), l.midiCancel.getY () - 6.0f);
    EXPECT_FALSE (near (onScreen (inCancel), onScreen (panel), 2)) << "the button is on the screen";
    EXPECT_FALSE (near (onScreen (inCancel), Theme::get ().accent (), 30)) << "in the inactive look";

    ASSERT_TRUE (screen.moveTo (roll, l.midiCancel.getCentre ()));
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    ASSERT_TRUE (screen.click (roll, l.midiCancel.getCentre ()));
    EXPECT_FALSE (overlay.isOpen ()) << "CANCEL closes the overlay";
    EXPECT_EQ (exports, 0) << "and exports nothing";
}

// The DRAG MIDI button under the real pointer names what a drag would hand over: one selected
// note is the whole sketch, unless the range asks for the selection.
TEST (ExportOverlayWindow, TheRealPointerOverDragMidiNamesTheWholeSketchForOneSelectedNote)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    test::UiScale ui (100);
    auto& settings = AppSettings::instance ();
    const int keptFormat = settings.exportMidiFormat, keptRange = settings.exportMidiRange;
    settings.exportMidiFormat = 0;
    NoteSequence sequence;
    const int selected = sequence.addNote (noteOf (60, 0.0, 1.0));
    sequence.addNote (noteOf (64, 1.0, 1.0));
    PianoRollEditor roll (sequence);
    roll.setBounds (40, 40, 1100, 800);
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {selected};
    const auto shown = screen.show (roll, roll.getBounds ());
    roll.repaint ();
    screen.turn (100);
    // The rectangle is recorded when the roll is painted, so it can be used only after the repaint
    // and the turn above.
    const auto button = roll.painter.painted.exportButtonRect;
    ASSERT_FALSE (button.isEmpty ());

    const struct
    {
        int range;
        const char* words;
    } cases[] = {{0, "the whole sketch"}, {2, "1 selected note"}};
    for (const auto& c : cases)
    {
        settings.exportMidiRange = c.range;
        // Moves well away from the button first, so that each round enters it afresh after the
        // range has changed and no hint from the last round is left standing.
        ASSERT_TRUE (
            screen.at (roll, {button.getX () - 200.0f, button.getCentreY () + 200.0f}, test::Steps ().wait (50)));
        ASSERT_TRUE (screen.at (roll, button.getCentre (), test::Steps ().wait (50)));
        juce::String status;
        const juce::Drawable* icon = nullptr;
        // Fills in status and icon through its parameters; the test looks at the text alone. Only
        // the start is compared, so whatever follows the format's name is left open.
        roll.updateEraserHint (status, icon);
        EXPECT_TRUE (status.startsWith (juce::String ("Drag into your DAW: ") + c.words + ", notes only"))
            << c.range << ": " << status;
    }
    settings.exportMidiFormat = keptFormat;
    settings.exportMidiRange = keptRange;
}

// A refused MIDI range keeps its hint over closing and opening the overlay again; only an
// available range clears it.
TEST (ExportOverlayPaint, TheRangeHintOutlivesClosingTheOverlay)
{
    Scene t;
    t.overlay.open ();
    t.show ();
    t.press (t.overlay.layout ().ranges[1]);
    ASSERT_EQ (t.overlay.refusedMidiRange, 1) << "the case: no loop, LOOP refused";
    // Just the centre counts, here (2.5, 2.5) in the corner of the roll. A press outside the frame
    // closes the overlay.
    t.press ({2.0f, 2.0f, 1.0f, 1.0f}); // outside the frame
    ASSERT_FALSE (t.overlay.isOpen ());
    t.overlay.open ();
    t.show ();
    EXPECT_EQ (t.overlay.refusedMidiRange, 1) << "the LOOP hint still shows under the pills";
}

// Each tab's panel is centred in the roll on its own size.
TEST (ExportOverlayPaint, TheSketchAndAudioPanelsAreCentredInTheRoll)
{
    Scene t;
    const int W = t.roll.getWidth (), H = t.roll.getHeight ();
    t.overlay.open (ExportOverlay::sketch);
    t.show ();
    const auto sketch = t.overlay.layout ().frame;
    EXPECT_FLOAT_EQ (sketch.getX (), (float) ((W - 520) / 2));
    EXPECT_FLOAT_EQ (sketch.getY (), (float) ((H - 430) / 2));
    // Sets the tab directly, without a press; the next layout goes by this value, so the frame has
    // to be fetched again.
    t.overlay.tab = ExportOverlay::audio;
    t.show ();
    const auto audio = t.overlay.layout ().frame;
    // One unit of slack, since a position rounded to whole units can leave the centre half a unit
    // off.
    EXPECT_NEAR (audio.getCentreX (), W / 2.0f, 1.0f);
    EXPECT_NEAR (audio.getCentreY (), H / 2.0f, 1.0f);
}
