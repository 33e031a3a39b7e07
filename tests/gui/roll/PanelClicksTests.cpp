/*
 * Drives the piano roll's overlays, dialogs and modals through the roll's own mouse handlers and
 * checks which settings, flags and callbacks change. A base fixture builds the presses and
 * restores shared settings; two derived ones prepare the shortcut editor and the preferences. The
 * rectangles to press come from a panel's live layout, from what the last painted frame recorded,
 * or from the test itself, and painted ones need a fresh frame after the view changes. Several
 * tests delete the settings file first, so that its presence afterwards tells whether a press
 * saved.
 */
#include "gui/kit/ConfirmDialog.h"
#include "gui/paint/RollFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/ShortcutTable.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "settings/AppSettings.h"
#include "settings/FolderMove.h"
#include "settings/Folders.h"
#include "settings/ShortcutRegistry.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TempHome.h"
#include "tests/support/Waits.h"
#include "tools/harmony/Stamps.h"

#include <gtest/gtest.h>

#include <limits>

#include <tuple>

using namespace quirkstave;
using test::noteOf;

namespace
{
using Mods = juce::ModifierKeys;
// JUCE carries the pressed button as a modifier flag, so these constants are all that separates a
// left press from a right one in the helpers below.
const Mods left (Mods::leftButtonModifier), right (Mods::rightButtonModifier);

/** A roll pressed through its own mouseDown; the settings the tests change are put back. */
struct PanelFixture : test::RollFixture
{
    // Members are built in declaration order, so the temporary home is in place before the line
    // below asks for the settings.
    test::TempHome home;
    AppSettings& settings = AppSettings::instance ();
    // A copy of the settings that the tests change most. One that is not listed here has to be put
    // back by the test or the derived fixture that changes it.
    struct Kept
    {
        int format, range, bend;
        bool pressure, slide, pan, perChannel;
        float beat, row, detail;
        std::array<float, 5> sub, appear;
    };
    // The values are matched to the fields by position, so this list must keep the order of Kept.
    // Two floats swapped here would still compile and then be restored into each other's settings.
    Kept kept{settings.exportMidiFormat,
              settings.exportMidiRange,
              settings.exportBendRange,
              settings.exportIncludePressure,
              settings.exportIncludeSlide,
              settings.exportIncludePan,
              settings.exportOneTrackPerChannel,
              settings.gridBeatPct,
              settings.gridRowPct,
              settings.gridDetail,
              settings.gridSubPct,
              settings.gridAppear};

    // Puts the values back in memory without calling a save. As a destructor it also runs when a
    // failed ASSERT leaves a test early, which statements at the end of a test body do not.
    ~PanelFixture () override
    {
        settings.exportMidiFormat = kept.format;
        settings.exportMidiRange = kept.range;
        settings.exportBendRange = kept.bend;
        settings.exportIncludePressure = kept.pressure;
        settings.exportIncludeSlide = kept.slide;
        settings.exportIncludePan = kept.pan;
        settings.exportOneTrackPerChannel = kept.perChannel;
        settings.gridBeatPct = kept.beat;
        settings.gridRowPct = kept.row;
        settings.gridDetail = kept.detail;
        settings.gridSubPct = kept.sub;
        settings.gridAppear = kept.appear;
    }

    // Builds an event aimed at the roll. The point doubles as the place where the button went
    // down, and the event is marked as not dragged, so a handler given one of these for a drag
    // must itself remember where the press began.
    juce::MouseEvent event (juce::Point<float> p, Mods mods) const
    {
        const auto time = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 const_cast<PianoRollEditor*> (&roll), const_cast<PianoRollEditor*> (&roll), time, p,
                                 time, 1, false);
    }
    // Presses and releases at one point. The release matters as much as the press, because sliders
    // save only then, and it carries no button flag.
    void click (juce::Point<float> p, Mods mods = left)
    {
        roll.mouseDown (event (p, mods));
        roll.mouseUp (event (p, {}));
    }
    // Aims at the centre, which keeps the press clear of rounding at a rectangle's edges.
    void click (juce::Rectangle<float> r, Mods mods = left) { click (r.getCentre (), mods); }
};
} // namespace

//============================================================================== export overlay
TEST_F (PanelFixture, TheExportOverlayTakesEveryPressAndClosesOutsideItsFrame)
{
    auto& overlay = roll.exportOverlay;
    overlay.open ();
    // The panel follows its content: every press reads where the controls are now.
    const auto l = [&overlay] { return overlay.layout (); };
    // The presses below are derived from this frame, so the test stops here if the frame does not
    // lie within the roll.
    ASSERT_TRUE (roll.getLocalBounds ().toFloat ().contains (l ().frame));
    EXPECT_TRUE (roll.anyOverlayOpen ());

    // A press that slipped through to the grid could add a note, so the count before the presses
    // is the measure of whether the overlay kept them.
    const int before = sequence.getNoteCount ();
    // Four pixels in from the bottom left corner is inside the frame but on none of its controls.
    // The next press is four pixels to the left of the same frame, and that small step decides
    // between staying open and closing.
    click (juce::Point<float> (l ().frame.getX () + 4.0f, l ().frame.getBottom () - 4.0f));
    EXPECT_TRUE (overlay.isOpen ()) << "a press on nothing inside keeps it";
    click (juce::Point<float> (l ().frame.getX () - 4.0f, l ().frame.getCentreY ()));
    EXPECT_FALSE (overlay.isOpen ()) << "a press outside closes it";
    EXPECT_EQ (sequence.getNoteCount (), before) << "and starts nothing else";

    overlay.open ();
    click (l ().closeBox);
    EXPECT_FALSE (overlay.isOpen ());

    overlay.open ();
    // Choosing a tab changes what the panel holds. The Cancel box is therefore looked up after the
    // switch, which works because the lambda asks for the layout anew at each call.
    click (l ().tabs[2]);
    EXPECT_EQ (overlay.tab, ExportOverlay::sketch);
    click (l ().sketchCancel);
    EXPECT_FALSE (overlay.isOpen ());
}

TEST_F (PanelFixture, TheMidiTabWritesTheExportSettingsAndRefusesMissingRanges)
{
    auto& overlay = roll.exportOverlay;
    overlay.open ();
    // The panel follows its content: every press reads where the controls are now.
    const auto l = [&overlay] { return overlay.layout (); };
    const auto file = settings.getSettingsFile ();

    // With the file gone, finding it again right after the press proves that this press wrote it,
    // with no further step such as closing the overlay.
    file.deleteFile ();
    click (l ().formats[3]);
    EXPECT_EQ (settings.exportMidiFormat, 3);
    EXPECT_TRUE (file.existsAsFile ()) << "saved at once";

    // The starting point is range 0 with no loop end, so a refused press is visible as a range
    // that stays 0.
    settings.exportMidiRange = 0;
    roll.rollView.loopEndBeat = -1.0;
    struct RangeCase
    {
        int range;
        bool selectNote;
        int expectedRange, expectedRefusal;
    };
    // The rows build on each other. Ranges 1 and 2 are refused while there is neither loop nor
    // selection and the setting stays 0; with a note selected, 2 is accepted and the refusal
    // returns to -1; range 3 is then refused and the setting keeps 2.
    const RangeCase ranges[] = {{1, false, 0, 1}, {2, false, 0, 2}, {2, true, 2, -1}, {3, false, 2, 3}};
    for (const auto& c : ranges)
    {
        if (c.selectNote)
        {
            // The selection holds the id the sequence handed out, and the roll is brought up to
            // date with the sequence before that id is selected.
            const int id = sequence.addNote (noteOf (60, 0.0, 1.0));
            roll.syncFromModel ();
            roll.rollView.selectedNoteIds = {id};
        }
        click (l ().ranges[(size_t) c.range]);
        // A refusal has two halves, the setting that stays as it was and the number of the refused
        // range that the overlay remembers for its message.
        EXPECT_EQ (settings.exportMidiRange, c.expectedRange) << c.range;
        EXPECT_EQ (overlay.refusedMidiRange, c.expectedRefusal) << c.range;
    }
    EXPECT_EQ (ExportOverlay::refusalText (1), "Set a loop first: drag on the ruler.");
    roll.rollView.loopEndBeat = 16.0;
    // Back to 0, since a range still at 2 from the table would hide whether the next press was
    // refused or taken.
    settings.exportMidiRange = 0;
    click (l ().ranges[1]);
    EXPECT_EQ (settings.exportMidiRange, 0) << "the markers keep an end, but with the loop off the timeline has none";
    EXPECT_EQ (overlay.refusedMidiRange, 1);
    // The end marker is cleared again, so the acceptance that follows can only rest on the loop
    // range being on and ending at beat 16.
    roll.rollView.loopEndBeat = -1.0;
    roll.rollView.loopRangeOn = true;
    roll.rollView.loopRangeEnd = 16.0;
    click (l ().ranges[1]);
    EXPECT_EQ (settings.exportMidiRange, 1) << "the automatic loop is the LOOP range the export writes";
    roll.rollView.loopRangeOn = false;

    // Five presses from 94 must stop at 96, and five from 3 must stop at 1, so the buttons hold
    // the bend range within 1 to 96.
    settings.exportBendRange = 94;
    for (int i = 0; i < 5; ++i)
        click (l ().bendPlus);
    EXPECT_EQ (settings.exportBendRange, 96);
    settings.exportBendRange = 3;
    for (int i = 0; i < 5; ++i)
        click (l ().bendMinus);
    EXPECT_EQ (settings.exportBendRange, 1);

    // The switches are compared with what they were before the press, so the test does not depend
    // on the values the settings happen to start with.
    const bool pan = settings.exportIncludePan, perChannel = settings.exportOneTrackPerChannel;
    click (l ().switches[2]);
    click (l ().switches[3]);
    EXPECT_EQ (settings.exportIncludePan, ! pan);
    EXPECT_EQ (settings.exportOneTrackPerChannel, ! perChannel);

    click (l ().dragOut);
    EXPECT_TRUE (overlay.isOpen ()) << "the drag-out area leaves the drag to the drag handler";

    // Export to file closes the overlay and hands the work to the callback. Counting the calls
    // shows that one press asks for one export.
    int exports = 0;
    roll.onExportMidi = [&exports] { ++exports; };
    click (l ().exportToFile);
    EXPECT_FALSE (overlay.isOpen ());
    EXPECT_EQ (exports, 1);
}

TEST_F (PanelFixture, TheAudioTabKeepsItsOptionsConsistent)
{
    auto& overlay = roll.exportOverlay;
    overlay.open (ExportOverlay::audio);
    // The panel follows its content: every press reads where the controls are now.
    const auto l = [&overlay] { return overlay.layout (); };
    // A reference into the overlay, so the test sees what the presses change and can also plant a
    // starting value without a press.
    auto& o = overlay.audioOptions;
    // The first index is the row and the second the choice in it. Going by what the presses
    // change, row 0 is the format, 1 the bit depth, 2 the sample rate and 3 the range.
    const auto option = [&l] (int row, int col) { return l ().audioOptions[(size_t) row][(size_t) col]; };

    // 32 bit has to be chosen before the format changes, or the change to FLAC would have nothing
    // to correct. The same press is repeated afterwards to show that it is then ignored.
    click (option (1, 2));
    EXPECT_EQ (o.bitDepth, 32);
    click (option (0, 1));
    EXPECT_EQ (o.format, 1);
    EXPECT_EQ (o.bitDepth, 24) << "FLAC turns 32 float into 24-bit";
    click (option (1, 2));
    EXPECT_EQ (o.bitDepth, 24) << "32 float is ignored while FLAC is chosen";
    click (option (2, 2));
    EXPECT_EQ (o.sampleRate, 96000);

    // A ghosted loop marker leaves the timeline unbounded.
    roll.rollView.loopRangeOn = false;
    roll.rollView.loopRangeEnd = 0.0;
    // A refused range leaves the option at 0 and explains itself in the status text. The text
    // follows the latest refusal, as the selection message replaces the loop message after the
    // next press.
    click (option (3, 1));
    EXPECT_EQ (o.range, 0);
    EXPECT_EQ (overlay.audioStatus, "Set a loop first (drag on the ruler)");
    click (option (3, 2));
    EXPECT_EQ (overlay.audioStatus, "Select some notes first");
    // A timeline that follows the notes is bounded though no end was dragged.
    roll.rollView.loopRangeOn = true;
    roll.rollView.loopRangeEnd = 16.0;
    roll.rollView.loopEndBeat = -1.0;
    // The status still holds the message about selecting notes, so the empty text expected below
    // shows that an accepted choice clears an earlier refusal.
    click (option (3, 1));
    EXPECT_EQ (o.range, 1);
    EXPECT_TRUE (overlay.audioStatus.isEmpty ());
    // The automatic loop (no end of its own, bounded by the content) is a loop to render too.
    o.range = 0;
    // The range was put back to 0 just before, so that the second acceptance is not simply the
    // first one left standing.
    roll.rollView.loopEndBeat = -1.0;
    roll.rollView.loopRangeOn = true;
    roll.rollView.loopRangeEnd = 16.0;
    click (option (3, 1));
    EXPECT_EQ (o.range, 1);
    roll.rollView.loopRangeOn = false;

    // Two presses from 9.5 must end at exactly 10, and one from 0.4 at exactly 0, so the tail is
    // held within 0 to 10 seconds and does not step past either end.
    o.tailSeconds = 9.5;
    click (l ().tailPlus);
    click (l ().tailPlus);
    EXPECT_DOUBLE_EQ (o.tailSeconds, 10.0);
    o.tailSeconds = 0.4;
    click (l ().tailMinus);
    EXPECT_DOUBLE_EQ (o.tailSeconds, 0.0);
    click (l ().normalize);
    EXPECT_TRUE (o.normalize);

    // The rectangle is kept from while the options are still shown. Once the target is gone the
    // layout returns an empty one, and there would be no place left to press.
    const auto rate = option (2, 0);
    overlay.hasAudioTarget = [] { return false; };
    EXPECT_TRUE (option (2, 0).isEmpty ()) << "without an audio target the tab shows no options";
    click (rate);
    EXPECT_EQ (o.sampleRate, 96000) << "and only RENDER and the tabs answer";
    // The target is still reported absent from here on, so the presses on RENDER below also show
    // that it answers while the tab has no options.
    overlay.open (ExportOverlay::audio);

    int renders = 0;
    roll.onExportAudio = [&renders] { ++renders; };
    // The callback reads this flag through a reference, so one overlay can be pressed first
    // without a synth and then with one.
    bool synthLoaded = false;
    overlay.canRender = [&synthLoaded] { return synthLoaded; };
    // With nothing to render the press must leave the overlay open and make no call. The second
    // press, with the flag set, closes it and calls once.
    click (l ().render);
    EXPECT_TRUE (overlay.isOpen ());
    EXPECT_EQ (renders, 0) << "nothing to render with";
    synthLoaded = true;
    click (l ().render);
    EXPECT_FALSE (overlay.isOpen ());
    EXPECT_EQ (renders, 1);

    // Saving the sketch follows the same pattern as the exports: one call to the roll's callback,
    // and the overlay closes.
    int saves = 0;
    roll.onSave = [&saves] { ++saves; };
    overlay.open (ExportOverlay::sketch);
    click (l ().saveSketch);
    EXPECT_FALSE (overlay.isOpen ());
    EXPECT_EQ (saves, 1);
}

//============================================================================== grid sliders
TEST_F (PanelFixture, TheGridSlidersMapTheirTrackToTheSettings)
{
    // One press position and the setting it should produce. A null field means that the value is
    // read from the gridAppear array at the given level.
    struct Case
    {
        int slider;
        float fraction;
        float AppSettings::*field;
        int level; // for the arrays, else -1
        float expected;
    };
    // Slider 3 maps its track to 0.5 * 4^f, which gives 0.5, 1 and 2 at the start, middle and end.
    // At 0.51 the formula would give about 1.014, yet 1 is expected, so the middle snaps. Sliders
    // 9 to 13 belong to levels 0 to 4, and half way gives 200, the geometric mean of 10 and 4000.
    // Fractions beyond the track are clamped, as 1.7 is to 1.
    const Case cases[] = {
        {0, 0.3f, &AppSettings::gridBeatPct, -1, 0.3f},
        {0, 1.7f, &AppSettings::gridBeatPct, -1, 1.0f},
        {2, -0.5f, &AppSettings::gridRowPct, -1, 0.0f},
        {3, 0.5f, &AppSettings::gridDetail, -1, 1.0f},
        {3, 0.51f, &AppSettings::gridDetail, -1, 1.0f},
        {3, 0.0f, &AppSettings::gridDetail, -1, 0.5f},
        {3, 1.0f, &AppSettings::gridDetail, -1, 2.0f},
        {3, 0.6f, &AppSettings::gridDetail, -1, 0.5f * std::pow (4.0f, 0.6f)},
        {9, 0.0f, nullptr, 0, 10.0f},
        {13, 1.0f, nullptr, 4, 4000.0f},
        {10, 0.5f, nullptr, 1, 200.0f},
    };
    for (const auto& c : cases)
    {
        roll.setGridAppearanceSlider (c.slider, c.fraction);
        // The pointer to member lets one table cover settings that are fields of their own beside
        // those held in an array.
        const float value = c.field != nullptr ? settings.*(c.field) : settings.gridAppear[(size_t) c.level];
        EXPECT_NEAR (value, c.expected, 1e-5f) << c.slider << " at " << c.fraction;
    }
    // The expected values are the ones the last matching rows of the table left behind: 1.0 from
    // the clamped beat row, the detail at 0.6 and level 0 at 10. Reordering the table would change
    // them.
    for (const int slider : {0, 1, 3, 9})
        roll.setGridAppearanceSlider (slider, std::numeric_limits<float>::quiet_NaN ());
    EXPECT_FLOAT_EQ (settings.gridBeatPct, 1.0f) << "no number changes nothing";
    EXPECT_FLOAT_EQ (settings.gridDetail, 0.5f * std::pow (4.0f, 0.6f));
    EXPECT_FLOAT_EQ (settings.gridAppear[0], 10.0f);
    // The table never set the shares, so all that can be asked of them here is that they are still
    // finite numbers.
    EXPECT_TRUE (std::isfinite (settings.gridSubPct[0]));

    // Slider 1 sets the first share and scales the others with it. Going from 0.4 to 0.8 is a
    // factor of 2, so 0.2 becomes 0.4 and 0.1 becomes 0.2, while the last would become 1.6 and is
    // held at 1.
    settings.gridSubPct = {0.4f, 0.2f, 0.1f, 0.4f, 0.8f};
    roll.setGridAppearanceSlider (1, 0.8f);
    const std::array<float, 5> scaled{0.8f, 0.4f, 0.2f, 0.8f, 1.0f};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (settings.gridSubPct[i], scaled[i], 1e-5f) << "shares keep their ratios, clamped: " << i;

    // All zeros have no ratio to scale by. At 0.39 the first share equals the default one, so the
    // built-in shares appear here unscaled.
    settings.gridSubPct = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    roll.setGridAppearanceSlider (1, 0.39f);
    const std::array<float, 5> defaults{0.39f, 0.37f, 0.27f, 0.22f, 0.17f};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (settings.gridSubPct[i], defaults[i], 1e-5f) << "from nothing the default ratios: " << i;
}

//============================================================================== Save as Pattern
TEST_F (PanelFixture, SaveAsPatternTogglesTagsAndSavesNumberedPatterns)
{
    StampLibrary library;
    library.tagList = {"bass", "drums"};
    auto& panel = roll.saveAsPattern;
    // The panel holds a plain pointer to a library that lives in the test body. The roll belongs
    // to the fixture and outlives it, which is why the pointer is cleared at the end.
    panel.library = &library;
    const int a = sequence.addNote (noteOf (60, 0.0, 1.0)), b = sequence.addNote (noteOf (64, 1.0, 1.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a, b};
    roll.setTool (5, 0);

    roll.menus.handleNoteMenuResult (25, a);
    ASSERT_TRUE (panel.isOpen ()) << "the selection menu's item opens the panel";
    EXPECT_EQ (panel.pendingStamp.noteCount, 2);
    // One layout, taken while no tag is chosen, serves many of the presses below. Chip widths
    // depend on what is chosen, so a press that needs the exact current place should ask for the
    // layout again.
    auto l = panel.layout ();
    // The presses below index chips 0 to 2, so a shorter list must end the test here. The add chip
    // comes after the two tags of the library.
    ASSERT_EQ (l.tagChips.size (), 3u) << "the library's tags and + Add";

    click (l.tagChips[1]);
    EXPECT_EQ (panel.pendingStampTags, juce::StringArray ("drums"));
    click (l.tagChips[1]);
    EXPECT_TRUE (panel.pendingStampTags.isEmpty ()) << "a second press removes the tag";

    // "+ Add" asks in the roll's own prompt; its Add button hands the typed word over.
    const auto addTag = [&] (const juce::String& typed)
    {
        click (l.tagChips[2]);
        // The prompt is held by the roll as a general dialog, hence the cast. A failed ASSERT in
        // here returns from the lambda only, and the test body carries on after the call.
        auto* dialog = dynamic_cast<ConfirmDialog*> (roll.toolWindows.confirmDialog.get ());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getTitle (), "Add Tag");
        EXPECT_EQ (dialog->getMessage (), "A word to find this pattern by in the browser.");
        ASSERT_NE (dialog->getTextField (), nullptr);
        EXPECT_TRUE (dialog->getText ().isEmpty ());
        dialog->getTextField ()->setText (typed);
        const auto p = dialog->getConfirmBounds ().getCentre ();
        const auto time = juce::Time::getCurrentTime ();
        // The prompt is a component of its own, so the event is built for it by hand; the
        // fixture's click would deliver the press to the roll instead.
        dialog->mouseDown (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, left,
                                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, dialog,
                                             dialog, time, p, time, 1, false));
        EXPECT_TRUE (panel.isOpen ()) << "the prompt's answer keeps the panel";
    };
    // The prompt trims what was typed. Three spaces leave nothing and add no tag, while " lead "
    // is stored as "lead".
    addTag ("   ");
    EXPECT_TRUE (panel.pendingStampTags.isEmpty ()) << "spaces only are no tag";
    addTag (" lead ");
    EXPECT_EQ (panel.pendingStampTags, juce::StringArray ("lead"));
    // A typed tag stays as typed, and only an exact match is the chip's.
    addTag ("Bass");
    // "Bass" was typed and "bass" is the chip's, and the comparison minds the case. The press
    // therefore adds a third tag instead of removing the typed one.
    click (l.tagChips[0]);
    EXPECT_EQ (panel.pendingStampTags, juce::StringArray ("lead", "Bass", "bass"));
    // Removes the chip's lower-case tag again, so that the next typed "Bass" stands beside the
    // first one only.
    click (l.tagChips[0]);
    addTag ("Bass");
    EXPECT_EQ (panel.pendingStampTags, juce::StringArray ("lead", "Bass", "Bass")) << "no check for a tag given twice";
    // Cut down to one tag by hand, so the saved pattern can be compared with a short and certain
    // list.
    panel.pendingStampTags = {"lead"};

    click (juce::Point<float> (l.panel.getX () + 4.0f, l.panel.getY () + 4.0f));
    EXPECT_TRUE (panel.isOpen ()) << "a press on nothing inside keeps the panel";
    EXPECT_EQ (sequence.getNoteCount (), 2);

    click (l.save);
    EXPECT_FALSE (panel.isOpen ());
    ASSERT_EQ (library.size (), 1);
    EXPECT_EQ (library.stamps[0].name, "Pattern 1");
    EXPECT_EQ (library.stamps[0].tags, juce::StringArray ("lead"));
    // Saving also brings the patterns view forward and selects the new pattern, which in an empty
    // library has index 0.
    EXPECT_TRUE (panel.patternsViewShown);
    EXPECT_EQ (panel.selectedPatternIndex, 0);

    // Opened directly this time, without the menu. The name was not typed here either, so the
    // number in it has to come from the panel and move on to 2.
    panel.open ();
    click (panel.layout ().save);
    ASSERT_EQ (library.size (), 2);
    EXPECT_EQ (library.stamps[1].name, "Pattern 2") << "consecutive numbers";

    // A typed name never leaves the stamps folder.
    panel.open ();
    // The name field is found by its type among the roll's children. The loop runs to the end, so
    // the last text editor wins if there are several.
    juce::TextEditor* field = nullptr;
    for (auto* child : roll.getChildren ())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            field = editor;
    ASSERT_NE (field, nullptr);
    // Mixes steps to the parent folder, both kinds of separator and characters that Windows does
    // not allow in file names.
    field->setText ("../..\\evil:*?\"<>|");
    click (panel.layout ().save);
    ASSERT_EQ (library.size (), 3);
    // The name has to stay out of the path in two ways: the file lies directly in the stamps
    // folder, and none of the reserved characters is left in its name.
    const auto saved = library.stamps[2].file;
    EXPECT_EQ (saved.getParentDirectory (), StampLibrary::stampsFolder ());
    EXPECT_FALSE (saved.getFileName ().containsAnyOf ("/\\:*?\"<>|"));

    // The name is kept as typed, its spaces too.
    panel.open ();
    // The field is searched for again after the panel was closed and reopened, as the pointer from
    // the earlier opening may no longer be valid.
    for (auto* child : roll.getChildren ())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            field = editor;
    field->setText (" Riff  2 ");
    click (panel.layout ().save);
    ASSERT_EQ (library.size (), 4);
    // The leading space and the double space both survive. Unlike a typed tag, a pattern's name is
    // not trimmed.
    EXPECT_EQ (library.stamps[3].name, " Riff  2 ");

    panel.open ();
    click (juce::Point<float> (l.panel.getX () - 4.0f, l.panel.getCentreY ()));
    EXPECT_FALSE (panel.isOpen ()) << "a press outside closes it";
    // Each save wrote a file of its own, so the patterns are removed from disk one by one and
    // later tests do not find them.
    for (const auto& stamp : library.stamps)
        stamp.file.deleteFile ();
    // The library ends with this function while the panel lives on in the fixture, so the pointer
    // must go first.
    panel.library = nullptr;
}

TEST_F (PanelFixture, SaveAsPatternsSelectedTagChipIsAsWideAsItsBoldText)
{
    StampLibrary library;
    library.tagList = {"bassline", "keys"};
    auto& panel = roll.saveAsPattern;
    panel.library = &library;
    const int a = sequence.addNote (noteOf (60, 0.0, 1.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a};
    roll.menus.handleNoteMenuResult (25, a);
    ASSERT_TRUE (panel.isOpen ());
    // Choosing the tag changes the font its chip is measured in, so the layout to check is asked
    // for only after this press.
    click (panel.layout ().tagChips[0]);
    ASSERT_EQ (panel.pendingStampTags, juce::StringArray ("bassline"));
    const auto l = panel.layout ();
    const auto fonts = RollFonts::installed (1.0f);
    // A chip is as wide as its text plus 12 pixels. The bold measure applies to the chosen tag
    // alone; the check after this one expects the regular font for the other tag.
    EXPECT_NEAR (l.tagChips[0].getWidth (),
                 fonts.get (RollFonts::appBold, 9.0f).getStringWidthFloat ("bassline") + 12.0f, 0.01f)
        << "a chosen tag's chip is measured in the bold text it shows";
    EXPECT_NEAR (l.tagChips[1].getWidth (), fonts.get (RollFonts::app, 9.0f).getStringWidthFloat ("keys") + 12.0f,
                 0.01f);
    // The panel is closed while its library is still set, and only then is the pointer dropped.
    panel.closeSaveAsPatternPanel ();
    panel.library = nullptr;
}

TEST_F (PanelFixture, SaveAsPatternShowsWhatItSavesInTheThemesColoursAndReturnSaves)
{
    StampLibrary library;
    library.tagList = {"keys"};
    auto& panel = roll.saveAsPattern;
    panel.library = &library;
    // Three notes from beat 0 to 2.5, seven semitones apart.
    const int a = sequence.addNote (noteOf (60, 0.0, 1.0)), b = sequence.addNote (noteOf (64, 1.0, 1.0)),
              c = sequence.addNote (noteOf (67, 1.5, 1.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a, b, c};
    // Painted before the panel opens, as the undimmed picture that the dimming is measured
    // against. It cannot be taken later, when the panel already covers the grid.
    const auto closed = paintOnce ();
    roll.menus.handleNoteMenuResult (25, a);
    ASSERT_TRUE (panel.isOpen ());
    const auto l = panel.layout ();
    click (l.tagChips[0]);
    // Painted at three times the size so that thin text and small chips cover enough pixels. The
    // pixel helper takes the roll's own coordinates and multiplies by 3; the earlier picture is
    // read at those coordinates directly.
    const auto open = test::paintRoll (roll, 3.0f);
    const auto pixel = [&open] (float x, float y) { return open.getPixelAt ((int) (x * 3.0f), (int) (y * 3.0f)); };

    // The notes' grid around the panel is dimmed to 40 %.
    const auto grid = roll.getGeometry ().noteArea ();
    // A point 40 pixels in from the left of the grid and half way down, which is meant to lie
    // beside the panel and not under it.
    const juce::Point<float> aside (grid.getX () + 40.0f, grid.getCentreY ());
    const auto before = closed.getPixelAt ((int) aside.x, (int) aside.y), dimmed = pixel (aside.x, aside.y);
    // A red value of 100, for instance, should come out near 40. Three levels of slack cover
    // rounding in the blend.
    EXPECT_NEAR (dimmed.getRed (), before.getRed () * 0.4f, 3.0f);
    EXPECT_NEAR (dimmed.getGreen (), before.getGreen () * 0.4f, 3.0f);

    // The preview shows the notes in the theme's accent on the dark card.
    const auto accent = Theme::get ().accent ();
    // The preview has no rectangle in the layout, so its place is written out here relative to the
    // panel. If the panel's drawing moves, these numbers have to move with it.
    const juce::Rectangle<float> preview (l.panel.getX () + 20.0f, l.panel.getY () + 44.0f, 280.0f, 60.0f);
    int accentPixels = 0;
    for (float y = preview.getY () + 2.0f; y < preview.getBottom () - 2.0f; y += 1.0f)
        for (float x = preview.getX () + 2.0f; x < preview.getRight () - 2.0f; x += 1.0f)
        {
            // A sample counts as accent when its red, green and blue distances add up to less than
            // 90. The loops skip a 2 pixel rim and take 276 by 56 samples, of which more than 100
            // must match.
            const auto p = pixel (x, y);
            accentPixels += std::abs (p.getRed () - accent.getRed ()) + std::abs (p.getGreen () - accent.getGreen ())
                                        + std::abs (p.getBlue () - accent.getBlue ())
                                    < 90
                                ? 1
                                : 0;
        }
    EXPECT_GT (accentPixels, 100) << "the thumbnail of the notes";
    // The chosen tag's chip and the Save button are the accent's; Cancel is not.
    const auto near = [&accent] (juce::Colour p, juce::Colour over, float alpha)
    {
        // The colour to expect when the accent is laid over a background at the given strength.
        // Each channel may then differ by less than 20.
        const auto want = over.interpolatedWith (accent, alpha);
        return std::abs (p.getRed () - want.getRed ()) < 20 && std::abs (p.getGreen () - want.getGreen ()) < 20
               && std::abs (p.getBlue () - want.getBlue ()) < 20;
    };
    // The bare card at the height of the Save button, used as the background for both buttons.
    // They are probed close to a corner, and a quarter of the accent must show in Save but not in
    // Cancel.
    const auto card = pixel (l.panel.getX () + 10.0f, l.save.getCentreY ());
    EXPECT_TRUE (near (pixel (l.save.getX () + 6.0f, l.save.getY () + 4.0f), card, 0.25f)) << "Save";
    EXPECT_FALSE (near (pixel (l.cancel.getX () + 6.0f, l.cancel.getY () + 4.0f), card, 0.25f)) << "Cancel";

    // What the lines say, read off the picture.
    const auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots/save-as-pattern.png");
    file.getParentDirectory ().createDirectory ();
    // An older picture is removed, so the reader cannot be handed the result of an earlier run if
    // writing fails.
    file.deleteFile ();
    {
        // Dark on light, as the reader reads best.
        auto shot = open.getClippedImage ((l.panel * 3.0f).toNearestInt ()).createCopy ();
        for (int y = 0; y < shot.getHeight (); ++y)
            for (int x = 0; x < shot.getWidth (); ++x)
            {
                // Each channel is turned into 255 minus its value, so light text on a dark card
                // becomes dark text on a light one.
                const auto p = shot.getPixelAt (x, y);
                shot.setPixelAt (x, y,
                                 juce::Colour ((juce::uint8) (255 - p.getRed ()), (juce::uint8) (255 - p.getGreen ()),
                                               (juce::uint8) (255 - p.getBlue ())));
            }
        // The stream ends with this block, which flushes and closes the file before the words are
        // read back from it.
        juce::FileOutputStream out (file);
        juce::PNGImageFormat ().writeImageToStream (shot, out);
    }
    // Reading the words depends on tools that a machine may lack. The brightness checks that
    // follow need none and run everywhere.
    if (test::screenToolsPresent ())
    {
        const auto words = test::readScreenWords (file);
        const auto text = test::wordsAsText (words);
        for (const char* expected : {"Selected:", "keys"})
            EXPECT_TRUE (text.contains (expected)) << expected << " in: " << text;
    }
    // The summary, the saved-parts line and the tip are written under the chosen tags.
    for (const float top : {218.0f, 236.0f, 248.0f})
    {
        // Counts bright samples in a strip 11 pixels high and 180 wide. Steps of a third of a
        // pixel visit each pixel of the enlarged picture about once, and a sample is lit when it
        // is over 0.12 brighter than the card.
        int lit = 0;
        for (float y = l.panel.getY () + top; y < l.panel.getY () + top + 11.0f; y += 1.0f / 3.0f)
            for (float x = l.panel.getX () + 20.0f; x < l.panel.getX () + 200.0f; x += 1.0f / 3.0f)
                lit += pixel (x, y).getBrightness () > card.getBrightness () + 0.12f ? 1 : 0;
        EXPECT_GT (lit, 20) << "a line of text at " << top;
    }

    // Return in the name field saves what was typed.
    juce::TextEditor* field = nullptr;
    for (auto* child : roll.getChildren ())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            field = editor;
    ASSERT_NE (field, nullptr);
    // Confirms that the editor found by type is the name field before a key is sent to it.
    EXPECT_EQ (field->getName (), "stampName");
    field->setText ("Riff");
    EXPECT_TRUE (field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The field hands Return on through the message loop.
    for (int waited = 0; panel.isOpen () && waited < 5000; waited += 20)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    // The wait ends as soon as the panel closes and gives up after 250 turns of 20 ms, so a Return
    // that never arrives fails here instead of hanging the run.
    EXPECT_FALSE (panel.isOpen ());
    ASSERT_EQ (library.size (), 1);
    EXPECT_EQ (library.stamps[0].name, "Riff");
    EXPECT_EQ (library.stamps[0].tags, juce::StringArray ("keys"));
    // The span is the highest pitch less the lowest, 67 - 60 = 7.
    EXPECT_EQ (library.stamps[0].pitchSpan, 7);
    for (const auto& stamp : library.stamps)
        stamp.file.deleteFile ();
    panel.library = nullptr;
}

//============================================================================== shortcut editor
namespace
{
// Starts each test from the default shortcuts and leaves the defaults behind. The registry is one
// shared instance, so a binding changed by one test would otherwise reach the next.
struct ShortcutEditorFixture : PanelFixture
{
    ShortcutRegistry& registry = ShortcutRegistry::instance ();
    ShortcutEditorFixture () { registry.resetToDefaults (); }
    ~ShortcutEditorFixture () override { registry.resetToDefaults (); }

    float s () const { return roll.getGeometry ().uiScale; }
    // Recomputes where the shortcut window stands: centred, at most 780 by 720 at scale 1, and at
    // least 20 pixels from the roll's edges. A roll 480 high gives a frame 440 high that starts at
    // 20. The sizes must follow the overlay's own drawing, or the presses miss.
    juce::Rectangle<float> modalFrame () const
    {
        const float w = juce::jmin (780.0f * s (), (float) roll.getWidth () - 40.0f);
        const float h = juce::jmin (720.0f * s (), (float) roll.getHeight () - 40.0f);
        return {((float) roll.getWidth () - w) / 2.0f, ((float) roll.getHeight () - h) / 2.0f, w, h};
    }
    /** The key chip (or the alternative chip) of a Keys row at the current scroll. */
    juce::Point<float> keyChip (int row, bool alternative) const
    {
        // Rows start 106 below the frame's top and are 38 high. At scale 1 and unscrolled, the
        // alternative chip of row 3 is at 106 + 114 + 19 = 239 down and 30 + 50 + 22 = 102 across.
        const auto f = modalFrame ();
        const float top = f.getY () + 106.0f * s () - roll.panels.shortcutListScroll + (float) row * 38.0f * s ();
        const float x = f.getX () + 30.0f * s () + (alternative ? 50.0f * s () : 0.0f) + 22.0f * s ();
        return {x, top + 19.0f * s ()};
    }
};
} // namespace

TEST_F (ShortcutEditorFixture, TheViewModeChoosesCategoriesAndStartsEditing)
{
    auto& panels = roll.panels;
    // False opens the overlay for viewing and true for editing. The frame painted next records the
    // button rectangles that the presses further down rely on.
    roll.shortcutEditor.open (false);
    paintOnce ();
    const auto f = modalFrame ();
    // Eight category cells share the width left after two margins of 20 and seven gaps of 4, which
    // together make 68. Two and a half steps to the right then land in the third cell, index 2.
    const float cell = (f.getWidth () - 68.0f * s ()) / 8.0f;
    click (juce::Point<float> (f.getX () + 20.0f * s () + 2.5f * (cell + 4.0f * s ()), f.getY () + 88.0f * s ()));
    EXPECT_EQ (panels.shortcutOverlayIndex, 2);

    click (roll.painter.painted.shortcutCustomizeButtonRect);
    EXPECT_TRUE (panels.shortcutEditorOpen);
    EXPECT_TRUE (panels.shortcutsOverlayOpen);
    // Opened for viewing again after editing, and painted again, so that the close button's
    // rectangle belongs to the view now shown.
    roll.shortcutEditor.open (false);
    paintOnce ();
    click (roll.painter.painted.shortcutCloseButtonRect);
    EXPECT_FALSE (panels.shortcutsOverlayOpen);

    roll.shortcutEditor.open (false);
    // The search text is planted directly. Closing has to empty it, or the next opening would
    // start with a filtered list.
    panels.shortcutSearchText = "pen";
    click (juce::Point<float> (f.getX () - 5.0f, f.getCentreY ()));
    EXPECT_FALSE (panels.shortcutsOverlayOpen) << "a press outside closes it";
    EXPECT_TRUE (panels.shortcutSearchText.isEmpty ());
    EXPECT_EQ (sequence.getNoteCount (), 0) << "and draws nothing";
}

TEST_F (ShortcutEditorFixture, ModifierConflictsBlockDoneUntilMended)
{
    auto& panels = roll.panels;
    roll.shortcutEditor.open (true);
    // Two actions are given the same modifier straight in the registry, which makes a conflict
    // without going through the editor's own presses.
    registry.setModifierBinding (0, 0);
    registry.setModifierBinding (1, 0);
    paintOnce ();
    click (roll.painter.painted.shortcutDoneRect);
    // A refused Done does three things: it sets this status, shows the tab where the conflict can
    // be mended and keeps the editor open.
    EXPECT_EQ (panels.shortcutEditorStatus, "Fix conflicts first!");
    EXPECT_EQ (panels.shortcutCustomizeTab, 1) << "the Modifiers tab is shown";
    EXPECT_TRUE (panels.shortcutEditorOpen);

    // Raw Ctrl is held by the Ctrl key: still one key for two actions.
    registry.setModifierBinding (1, 3);
    // Emptied first, because the same text is expected again and the one left by the first refusal
    // would satisfy the check.
    panels.shortcutEditorStatus = {};
    paintOnce ();
    click (roll.painter.painted.shortcutDoneRect);
    EXPECT_EQ (panels.shortcutEditorStatus, "Fix conflicts first!");
    // The conflict is reported on the other row as well, with the name of the action it collides
    // with, although only the second binding was changed.
    EXPECT_TRUE (buildShortcutModifierRows (registry)[0].conflict);
    EXPECT_EQ (buildShortcutModifierRows (registry)[0].conflictWith, "Add Pitch Points");
    // Back to the plain conflict, which must still stand for the press outside and serves as the
    // start of the cycle below.
    registry.setModifierBinding (1, 0);

    const auto f = modalFrame ();
    click (juce::Point<float> (f.getX () - 5.0f, f.getCentreY ()));
    EXPECT_TRUE (panels.shortcutsOverlayOpen) << "nor may a press outside close it";

    // The second row's chip cycles Ctrl -> Alt.
    const float firstRow = f.getY () + 138.0f * s ();
    const auto file = settings.getSettingsFile ();
    file.deleteFile ();
    // Rows here are 48 high, so the middle of the second lies 138 + 48 + 24 = 210 below the
    // frame's top at scale 1.
    click (juce::Point<float> (f.getX () + 60.0f * s (), firstRow + 48.0f * s () + 24.0f * s ()));
    EXPECT_EQ (registry.modifierBinding (1).modifier, 1);
    EXPECT_EQ (panels.shortcutEditorStatus, "Add Pitch Points set to Alt");
    EXPECT_TRUE (file.existsAsFile ()) << "saved";
    // Two presses take the binding from Alt by way of Shift back to Ctrl, where the conflict
    // returns and is named in the status at once.
    click (juce::Point<float> (f.getX () + 60.0f * s (), firstRow + 48.0f * s () + 24.0f * s ()));
    click (juce::Point<float> (f.getX () + 60.0f * s (), firstRow + 48.0f * s () + 24.0f * s ()));
    EXPECT_EQ (registry.modifierBinding (1).modifier, 0) << "Alt -> Shift -> Ctrl";
    EXPECT_EQ (panels.shortcutEditorStatus, "Add Pitch Points conflicts with Highlight Select");
    // One more press moves the binding on to Alt, which no longer collides, so that Done can be
    // tried again.
    click (juce::Point<float> (f.getX () + 60.0f * s (), firstRow + 48.0f * s () + 24.0f * s ()));

    paintOnce ();
    click (roll.painter.painted.shortcutDoneRect);
    EXPECT_FALSE (panels.shortcutEditorOpen) << "no conflict: Done ends editing";
    EXPECT_TRUE (panels.shortcutEditorStatus.isEmpty ());
}

TEST_F (ShortcutEditorFixture, KeyChipsClearMoveAndCaptureKeys)
{
    auto& panels = roll.panels;
    roll.shortcutEditor.open (true);
    paintOnce ();
    // The steps below move the alternative key up and then clear it, so both keys must be bound at
    // the start.
    ASSERT_EQ (registry.binding (0).key, 'v');
    ASSERT_EQ (registry.binding (0).altKey, 'm');

    // A right press on the first chip lets the alternative take its place. Only when there is no
    // alternative, as on the second press, does it leave the action without a key.
    click (keyChip (0, false), right);
    EXPECT_EQ (registry.binding (0).key, 'm');
    EXPECT_EQ (registry.binding (0).altKey, 0);
    EXPECT_EQ (panels.shortcutEditorStatus, "Moved alt key to primary for \"Pencil\"");
    click (keyChip (0, false), right);
    EXPECT_EQ (registry.binding (0).key, 0);
    EXPECT_EQ (panels.shortcutEditorStatus, "Cleared \"Pencil\"");

    // A left press arms the capture for one action and remembers which of its two keys is meant.
    // The right press on the same chip then clears the alternative key alone.
    click (keyChip (3, true), left);
    EXPECT_TRUE (panels.shortcutCaptureArmed);
    EXPECT_EQ (panels.shortcutEditAction, 3);
    EXPECT_TRUE (panels.shortcutCaptureAlt);
    click (keyChip (3, true), right);
    EXPECT_EQ (registry.binding (3).altKey, 0);
    EXPECT_EQ (panels.shortcutEditorStatus, "Cleared alt key for \"Select\"");

    // Scrolled by five rows, the top visible row is the sixth action of the list.
    panels.shortcutListScroll = 5.0f * 38.0f * s ();
    // The chip helper subtracts the scroll, so row 5 at a scroll of five rows is pressed exactly
    // where row 0 was before. An editor that ignored the scroll would pick action 0.
    click (keyChip (5, false), left);
    EXPECT_EQ (panels.shortcutEditAction, 5);
    EXPECT_FALSE (panels.shortcutCaptureAlt);

    paintOnce ();
    click (roll.painter.painted.shortcutResetDefaultsRect);
    EXPECT_EQ (registry.binding (0).key, 'v');
    EXPECT_EQ (panels.shortcutEditorStatus, "Reset to defaults");
    // The press on row 5 had left the capture armed. The reset must end it, or the next key typed
    // could still be bound.
    EXPECT_FALSE (panels.shortcutCaptureArmed);

    const auto f = modalFrame ();
    // There is no conflict now, so the press outside that the editor refuses in the conflict test
    // is accepted here.
    click (juce::Point<float> (f.getX () - 5.0f, f.getCentreY ()));
    EXPECT_FALSE (panels.shortcutsOverlayOpen) << "the Keys tab closes on a press outside";
}

TEST_F (ShortcutEditorFixture, TheScrollBarJumpsAndFollowsTheThumb)
{
    auto& panels = roll.panels;
    roll.shortcutEditor.open (true);
    paintOnce ();
    // Both rectangles are taken from the unscrolled list. The thumb moves with the scroll, but its
    // height is what the distance further down is worked out from.
    const auto track = roll.painter.painted.shortcutScrollTrack, thumb = roll.painter.painted.shortcutScrollThumb;
    const float maximum = roll.painter.painted.shortcutScrollMax;
    ASSERT_FALSE (track.isEmpty ()) << "23 rows do not fit";
    ASSERT_GT (maximum, 0.0f);

    click (juce::Point<float> (track.getCentreX (), track.getBottom () - 1.0f));
    EXPECT_NEAR (panels.shortcutListScroll, maximum, 1.0f) << "a press at the bottom of the track jumps to the end";
    EXPECT_FALSE (panels.shortcutCaptureArmed) << "the scroll bar took the press";

    // Returned to the top and painted again, so the thumb is pressed where it now is and not where
    // the jump had left it.
    panels.shortcutListScroll = 0.0f;
    paintOnce ();
    const auto p = roll.painter.painted.shortcutScrollThumb.getCentre ();
    // Press, drag and release are sent one by one, because the state between them is what is being
    // checked.
    roll.mouseDown (event (p, left));
    EXPECT_TRUE (roll.shortcutEditor.scrollDragActive);
    // The thumb can move by the track's height less its own. Dragging it over half of that
    // distance must scroll the list half way.
    const float travel = track.getHeight () - thumb.getHeight ();
    roll.mouseDrag (event (p.translated (0.0f, travel * 0.5f), left));
    EXPECT_NEAR (panels.shortcutListScroll, maximum * 0.5f, 1.0f);
    roll.mouseUp (event (p.translated (0.0f, travel * 0.5f), {}));
    EXPECT_FALSE (roll.shortcutEditor.scrollDragActive);
}

// Scrolled to its end in a short window, then shown in a taller one: the list shows its end at the
// largest scroll the taller view allows, and a press rebinds (or a right press clears) the action
// drawn under the pointer.
TEST_F (ShortcutEditorFixture, AfterTheWindowGrowsAPressActsOnTheRowShownUnderIt)
{
    auto& panels = roll.panels;
    // A low window makes the list overflow further, so that its largest scroll is clearly bigger
    // than the one in the tall window.
    roll.setSize (roll.getWidth (), 480);
    roll.shortcutEditor.open (true);
    paintOnce ();
    const auto track = roll.painter.painted.shortcutScrollTrack;
    ASSERT_FALSE (track.isEmpty ());
    click (juce::Point<float> (track.getCentreX (), track.getBottom () - 1.0f));
    const float shortEnd = roll.painter.painted.shortcutScrollMax;
    ASSERT_NEAR (panels.shortcutListScroll, shortEnd, 1.0f);

    roll.setSize (roll.getWidth (), 900);
    paintOnce ();
    const float tallEnd = roll.painter.painted.shortcutScrollMax;
    ASSERT_GT (tallEnd, 0.0f) << "the list still overflows";
    // The two ends must differ by more than a row. With less, a press judged by the old scroll
    // could still hit the right action and the test would prove nothing.
    ASSERT_LT (tallEnd, shortEnd - 38.0f * s ());
    // The stored scroll itself has to come down to the new end, not only the drawn position, since
    // presses are worked out from it.
    EXPECT_FLOAT_EQ (panels.shortcutListScroll, tallEnd);

    // The first row shown whole under the list's top, where the overlay draws it.
    const auto& rows = roll.rollView.shortcuts.keyRows;
    // Rounding up skips a row that is cut off at the top. At scale 1 a scroll of 200 gives 200 /
    // 38 = 5.3 and so row 6, which starts 28 pixels below the top of the list.
    const int row = (int) std::ceil (tallEnd / (38.0f * s ()));
    ASSERT_LT (row, (int) rows.size ());
    const auto f = modalFrame ();
    const float top = f.getY () + 106.0f * s () - tallEnd + (float) row * 38.0f * s ();
    const juce::Point<float> chip (f.getX () + 52.0f * s (), top + 19.0f * s ());
    // The action is taken from the row's own entry, so the test holds even where a row's number
    // differs from the action's.
    const int action = rows[(size_t) row].id;
    // The action must have a key to begin with, or the cleared key at the end would show nothing.
    ASSERT_NE (registry.binding (action).key, 0);
    click (chip, left);
    EXPECT_TRUE (panels.shortcutCaptureArmed);
    EXPECT_EQ (panels.shortcutEditAction, action);
    click (chip, right);
    EXPECT_EQ (registry.binding (action).key, 0) << "the right press cleared the action shown there";
}

//============================================================================== preferences
namespace
{
// Opens the preferences and gives them a layout made by hand. A test then adds just the rows it
// presses and needs no painted frame for them.
struct PrefsFixture : PanelFixture
{
    PreferencesClicks& prefs = roll.preferences;
    // Holds the settings that PanelFixture does not cover. The order must match the list in the
    // destructor, since both go by position.
    std::tuple<int, int, float, float, bool, bool, int, int, int> keptPrefs{
        settings.rightClickMode,      settings.rightClickPointsMode, settings.mouseWheelSpeed,
        settings.trackpadScrollSpeed, settings.showChordReadout,     settings.gamepadEnabled,
        settings.nativePlayback,      settings.autosaveKeep,         settings.uiScale};

    PrefsFixture ()
    {
        prefs.open ();
        // The frame spans 100 to 700 across and 50 to 550 down, and the viewport 120 to 520 down.
        // Rows are placed by height, so their y alone decides whether they lie within the
        // viewport.
        prefs.layout.frame = {100.0f, 50.0f, 600.0f, 500.0f};
        prefs.layout.viewport = {110.0f, 120.0f, 560.0f, 400.0f};
        prefs.layout.closeBox = {670.0f, 60.0f, 20.0f, 20.0f};
    }
    // Runs before the base class restores its own settings; the two lists have no setting in
    // common, so the order does not matter.
    ~PrefsFixture () override
    {
        std::tie (settings.rightClickMode, settings.rightClickPointsMode, settings.mouseWheelSpeed,
                  settings.trackpadScrollSpeed, settings.showChordReadout, settings.gamepadEnabled,
                  settings.nativePlayback, settings.autosaveKeep, settings.uiScale) = keptPrefs;
    }
    /** A row of the viewport at a height. */
    static juce::Rectangle<float> row (float y) { return {120.0f, y, 300.0f, 24.0f}; }
};
} // namespace

TEST_F (PrefsFixture, RowsWriteTheirSettingsOnlyInsideTheViewport)
{
    // The place in the array is the value to be written, so a press on entry 1 must turn the mode
    // from 0 to 1.
    prefs.layout.rightClickNotes[1] = row (130.0f);
    prefs.layout.toggles[PreferencesClicks::chordReadout] = row (160.0f);
    prefs.layout.choices[PreferencesClicks::smoothPlayhead] = {row (190.0f), row (220.0f), row (250.0f)};
    prefs.layout.choices[PreferencesClicks::autosaveKeep] = {row (280.0f), row (310.0f), row (340.0f)};
    // Scrolled up out of the viewport, yet inside the frame.
    prefs.layout.toggles[PreferencesClicks::gameController] = row (90.0f);

    settings.rightClickMode = 0;
    const auto file = settings.getSettingsFile ();
    file.deleteFile ();
    click (row (130.0f));
    EXPECT_EQ (settings.rightClickMode, 1);
    EXPECT_TRUE (file.existsAsFile ()) << "saved at once";

    const bool readout = settings.showChordReadout;
    click (row (160.0f));
    EXPECT_EQ (settings.showChordReadout, ! readout);

    // In this table -2 means that the setting is not checked by the row. It cannot be -1, because
    // that is a real value of the playback choice.
    const struct
    {
        float y;
        int native, keep;
    } choices[] = {{190.0f, -1, -2}, {220.0f, 1, -2}, {250.0f, 0, -2}, {310.0f, -2, 10}, {340.0f, -2, 20}};
    for (const auto& c : choices)
    {
        click (row (c.y));
        if (c.native != -2)
        {
            EXPECT_EQ (settings.nativePlayback, c.native) << c.y;
        }
        if (c.keep != -2)
        {
            EXPECT_EQ (settings.autosaveKeep, c.keep) << c.y;
        }
    }

    int gamepadCalls = 0;
    // Counts calls to the outside hook, so a press that left the setting alone but still started
    // or stopped the controller would be noticed.
    prefs.outside.gamepadEnabled = [&gamepadCalls] (bool) { ++gamepadCalls; };
    const bool gamepad = settings.gamepadEnabled;
    // This row's centre is at y = 102, inside the frame that starts at 50 but above the viewport
    // that starts at 120.
    click (row (90.0f));
    EXPECT_EQ (settings.gamepadEnabled, gamepad) << "a row outside the viewport is not hit";
    EXPECT_EQ (gamepadCalls, 0);
    EXPECT_TRUE (prefs.isOpen ()) << "inside the frame nothing happens";

    click (juce::Point<float> (50.0f, 300.0f));
    EXPECT_FALSE (prefs.isOpen ()) << "a press outside the frame closes it";
    EXPECT_EQ (sequence.getNoteCount (), 0);
}

TEST_F (PrefsFixture, SlidersMapTheirTrackAndSaveAtTheRelease)
{
    struct Case
    {
        int slider;
        float fraction, expected;
    };
    // The trackpad runs evenly from 1 to 5. The wheel follows 0.25 * 16^f, so 0.75 gives 0.25 * 8
    // = 2, and 0.51 snaps from about 1.03 to 1. The metronome is twice the fraction, with 0.49
    // snapping from 0.98 to 1.
    const Case cases[] = {
        {PreferencesClicks::trackpadScroll, 0.0f, 1.0f},  {PreferencesClicks::trackpadScroll, 1.0f, 5.0f},
        {PreferencesClicks::wheelSpeed, 0.51f, 1.0f},     {PreferencesClicks::wheelSpeed, 0.0f, 0.25f},
        {PreferencesClicks::wheelSpeed, 1.0f, 4.0f},      {PreferencesClicks::wheelSpeed, 0.75f, 2.0f},
        {PreferencesClicks::middleDragZoom, 0.25f, 0.5f}, {PreferencesClicks::metronomeVolume, 0.49f, 1.0f},
        {PreferencesClicks::metronomeVolume, 0.9f, 1.8f}};
    for (const auto& c : cases)
        EXPECT_NEAR (PreferencesClicks::sliderValue (c.slider, c.fraction), c.expected, 1e-5f) << c.slider;

    // The track is 200 pixels wide and starts at x = 200, so the press at 200 is fraction 0 and
    // the end of the drag at 350 is fraction 0.75.
    const juce::Rectangle<float> track (200.0f, 200.0f, 200.0f, 20.0f);
    prefs.layout.sliders[PreferencesClicks::wheelSpeed] = track;
    const auto file = settings.getSettingsFile ();
    file.deleteFile ();
    roll.mouseDown (event ({200.0f, 210.0f}, left));
    EXPECT_NEAR (settings.mouseWheelSpeed, 0.25f, 1e-5f);
    // Many small drags stand for a real movement. A slider that saved at each step would have
    // written the file long before the release.
    for (int step = 1; step <= 50; ++step)
        roll.mouseDrag (event ({200.0f + 150.0f * (float) step / 50.0f, 210.0f}, left));
    EXPECT_NEAR (settings.mouseWheelSpeed, 2.0f, 1e-4f);
    EXPECT_FALSE (file.exists ()) << "no write while the slider moves";
    roll.mouseUp (event ({350.0f, 210.0f}, {}));
    EXPECT_TRUE (file.existsAsFile ()) << "one write at the release";

    float volume = -1.0f;
    prefs.layout.sliders[PreferencesClicks::metronomeVolume] = track.translated (0.0f, 40.0f);
    // The slider now lies 40 pixels lower, around y = 250. With no hook set, the press has nowhere
    // to send the volume.
    click (juce::Point<float> (300.0f, 250.0f));
    EXPECT_FLOAT_EQ (volume, -1.0f) << "without a processor the volume goes nowhere";
    prefs.outside.metronomeVolume = [&volume] (float v) { volume = v; };
    // x = 380 is 0.9 of the track, which gives a volume of 1.8.
    click (juce::Point<float> (380.0f, 250.0f));
    EXPECT_NEAR (volume, 1.8f, 1e-4f);
}

TEST_F (PrefsFixture, TheUiScaleThatIsInEffectChangesNothing)
{
    settings.uiScale = 100;
    settings.uiScalePlugin = -1;
    int changes = 0;
    prefs.outside.uiScaleChanged = [&changes] { ++changes; };
    // The pill at index 1 stands for the scale already in effect, so pressing it must neither call
    // the hook nor write the file.
    prefs.layout.uiScalePills[1] = row (150.0f); // 100
    prefs.layout.uiScalePills[3] = row (200.0f); // 150
    const auto file = settings.getSettingsFile ();
    file.deleteFile ();
    click (row (150.0f));
    EXPECT_EQ (changes, 0);
    EXPECT_FALSE (file.exists ()) << "nothing saved";
    // A different scale takes all three steps: the setting changes, the hook is called once and
    // the file is written.
    click (row (200.0f));
    EXPECT_EQ (settings.uiScalePercent (), 150);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (file.existsAsFile ());
}

// The navigation bar and the controller switch take effect in the open roll, not at the next start.
TEST_F (PrefsFixture, TheNavigationBarAndControllerSwitchesActAtOnce)
{
    // The fixture does not keep this setting, so the test holds the value and puts it back itself.
    const bool keptNav = settings.navBarVisible;
    auto& geometry = roll.getGeometry ();
    prefs.layout.toggles[PreferencesClicks::navigationBar] = row (150.0f);
    prefs.layout.toggles[PreferencesClicks::gameController] = row (200.0f);
    prefs.outside.gamepadEnabled = [] (bool) {};

    // The setting, the geometry's flag and the header's heights are brought into line first, so
    // the height measured next really includes the bar.
    settings.navBarVisible = true;
    geometry.navBarShown = true;
    geometry.updateHeaderLayout ();
    const int withBar = geometry.headerHeight;
    click (row (150.0f));
    EXPECT_FALSE (settings.navBarVisible);
    EXPECT_EQ (geometry.headerNavRowHeight, 0);
    EXPECT_LT (geometry.headerHeight, withBar) << "the notes move up into the bar's row";
    // A second press must bring back exactly the old height, which shows that the header is worked
    // out anew both ways.
    click (row (150.0f));
    EXPECT_EQ (geometry.headerHeight, withBar);

    settings.gamepadEnabled = true;
    // Set by hand to the state of a controller in use with its crosshair showing. Switching the
    // controller off has to clear both flags.
    roll.gamepad.active = true;
    roll.toolState.gamepadCursor.visible = true;
    click (row (200.0f));
    EXPECT_FALSE (settings.gamepadEnabled);
    EXPECT_FALSE (roll.gamepad.active) << "no crosshair is left behind by a stopped controller";
    EXPECT_FALSE (roll.toolState.gamepadCursor.visible);
    settings.navBarVisible = keptNav;
}

// A new scale reaches the roll's own sizes, not only its fonts: the header's rows grow with it.
TEST_F (PrefsFixture, ANewUiScaleResizesTheRollsHeaderRows)
{
    settings.uiScale = 100;
    settings.uiScalePlugin = -1;
    prefs.layout.uiScalePills[5] = row (150.0f); // 200
    prefs.layout.uiScalePills[1] = row (200.0f); // 100
    const auto& geometry = roll.getGeometry ();
    // The navigation row is measured at 100 % and added unchanged to both expected heights, so
    // only the other two rows are expected to double.
    const int nav = geometry.headerNavRowHeight;
    click (row (150.0f));
    ASSERT_EQ (settings.uiScalePercent (), 200);
    EXPECT_FLOAT_EQ (geometry.uiScale, 2.0f);
    // At 100 % these rows are 40 and 26 high, so 200 % makes them 80 and 52.
    EXPECT_EQ (geometry.headerToolRowHeight, 80);
    EXPECT_EQ (geometry.headerTimelineRowHeight, 52);
    EXPECT_EQ (geometry.headerHeight, 80 + 52 + nav);
    // Going back has to give the first heights again, so repeated changes of scale must not add
    // up.
    click (row (200.0f));
    EXPECT_FLOAT_EQ (geometry.uiScale, 1.0f);
    EXPECT_EQ (geometry.headerHeight, 40 + 26 + nav);
}

TEST_F (PrefsFixture, AScaleSetOutsideTheRollReachesItsHeaderRowsAtTheNextFrame)
{
    settings.uiScale = 100;
    settings.uiScalePlugin = -1;
    roll.setBounds (0, 0, 800, 600);
    // Hides the fixture's helper of the same name, and paints into a picture of exactly the size
    // the roll was just given.
    auto paintOnce = [this]
    {
        juce::Image image (juce::Image::ARGB, 800, 600, true);
        juce::Graphics g (image);
        roll.paint (g);
    };
    // The first frame settles the header at 100 %, so the change seen later comes from the setting
    // alone.
    paintOnce ();
    const auto& geometry = roll.getGeometry ();
    const int nav = geometry.headerNavRowHeight;
    ASSERT_EQ (geometry.headerHeight, 40 + 26 + nav);
    // Another window (or a restored setting) changes the scale, not the roll's own pills.
    settings.uiScale = 200;
    // The setting was assigned directly and nothing told the roll, so the new heights can only
    // have been picked up in the course of painting.
    paintOnce ();
    EXPECT_FLOAT_EQ (geometry.uiScale, 2.0f);
    EXPECT_EQ (geometry.headerHeight, 80 + 52 + nav);
    settings.uiScale = 100;
    paintOnce ();
    EXPECT_EQ (geometry.headerHeight, 40 + 26 + nav);
}

TEST_F (PrefsFixture, BitwigPerNoteNeedsAProcessorAndSaysWhatChanged)
{
    settings.clapNoteExpressions = false;
    prefs.layout.bitwigPerNote = row (150.0f);
    // No hook is installed yet. The setting must then stay off, since nothing could put the change
    // into effect.
    click (row (150.0f));
    EXPECT_FALSE (settings.clapNoteExpressions) << "no processor: nothing changes";

    bool perNote = false, outputChanges = false;
    // The two hooks play the processor between them: applying stores the mode that the other one
    // reports, and returns a flag the test sets before the press.
    prefs.outside.bitwigPerNoteMode = [&perNote] { return perNote; };
    prefs.outside.applyBitwigPerNote = [&] (bool on)
    {
        perNote = on;
        return outputChanges;
    };
    click (row (150.0f));
    EXPECT_TRUE (settings.clapNoteExpressions);
    EXPECT_TRUE (perNote);
    EXPECT_EQ (roll.rollView.notice.title, "Per-note bends on for this Quirkstave");
    outputChanges = true;
    // The same button now switches the mode off again, and the notice speaks of the synth instead
    // of the bends.
    click (row (150.0f));
    EXPECT_FALSE (perNote);
    EXPECT_EQ (roll.rollView.notice.title, "Quirkstave's own synth is back on");
    settings.clapNoteExpressions = false;
}

TEST_F (PrefsFixture, FolderButtonsOpenTheirFoldersAndTheMoveWantsASecondPressWithinFourSeconds)
{
    juce::StringArray revealed;
    // Records what would be revealed instead of opening a window of the system's file manager.
    prefs.outside.reveal = [&revealed] (const juce::String& what) { revealed.add (what); };
    prefs.layout.folders[PreferencesClicks::recordings] = row (150.0f);
    prefs.layout.moveThemIn = row (200.0f);
    click (row (150.0f));
    ASSERT_EQ (revealed.size (), 1);
    const juce::File recordings (revealed[0]);
    EXPECT_EQ (recordings, documentsDataFolder ().getChildFile ("Recordings"));
    // The folder must exist by the time it is revealed, as the reveal hook here creates nothing.
    EXPECT_TRUE (recordings.isDirectory ()) << "created first";

    // Puts one small file into the old folder, so that the move has exactly one file to report.
    const auto old = oldRecordingsFolder ().getChildFile ("take.wav");
    ASSERT_TRUE (old.getParentDirectory ().createDirectory ());
    ASSERT_TRUE (old.replaceWithText ("take"));
    // A random name gives this run a lock of its own, so it does not wait for another process that
    // is moving files at the same time.
    setFolderMoveLock ({"QuirkstavePrefsTest" + juce::String (juce::Random::getSystemRandom ().nextInt64 ()), 15000});

    juce::uint32 now = 50000;
    // Replaces the clock with a number the test sets, so limits of seconds are checked without
    // waiting. The lambda refers to a local variable and must be removed before the test ends.
    roll.clicks.msCounter = [&now] { return now; };
    // This press at 50000 asks for confirmation. The one at 54000 is a full 4000 ms later, so it
    // is too late and only asks again. The one at 57999 is 3999 ms after that and starts the move.
    click (row (200.0f));
    now += 4000;
    click (row (200.0f));
    EXPECT_TRUE (old.existsAsFile ()) << "4 s apart: the second press only restarts the confirmation";
    now += 3999;
    click (row (200.0f));
    // The move runs on a worker; its result comes back to the message thread.
    test::pumpUntil ([&] { return roll.rollView.notice.title == "1 file moved in"; });
    EXPECT_FALSE (old.existsAsFile ());
    EXPECT_TRUE (documentsDataFolder ().getChildFile ("Recordings").getChildFile ("take.wav").existsAsFile ());
    EXPECT_EQ (roll.rollView.notice.title, "1 file moved in");
    // The clock's variable ends with this function while the roll lives on, so the hook goes
    // first.
    roll.clicks.msCounter = nullptr;
}

//============================================================================== settings modals
TEST_F (PanelFixture, StretchRefusesTempoBelowOneAndClosesEitherWay)
{
    auto& m = roll.settingsModals;
    // Stands in for opening the modal: it sets the open flag and places the buttons by hand. It is
    // called before each press because a press closes the modal.
    const auto open = [&]
    {
        roll.menus.overlays.stretchToBpm = true;
        m.stretch.frame = {200.0f, 100.0f, 300.0f, 200.0f};
        m.stretch.stretch = {220.0f, 250.0f, 80.0f, 30.0f};
        m.stretch.stretchAndSetTempo = {320.0f, 250.0f, 80.0f, 30.0f};
    };
    std::vector<std::tuple<double, double, bool>> applied;
    open ();
    m.stretch.apply = [&applied] (double a, double b, bool t) { applied.emplace_back (a, b, t); };
    m.stretch.recordedText = "120";
    m.stretch.performedText = "";
    // The performed tempo is empty and counts as refused, so apply is not called. The modal closes
    // all the same, which is why the closing is checked apart from the result.
    click (m.stretch.stretch);
    EXPECT_TRUE (applied.empty ());
    EXPECT_FALSE (roll.menus.overlays.stretchToBpm) << "refused, and closed anyway";

    open ();
    // The callback and both texts are set again for the second opening, since closing cleans up
    // after the first.
    m.stretch.apply = [&applied] (double a, double b, bool t) { applied.emplace_back (a, b, t); };
    m.stretch.recordedText = "120";
    m.stretch.performedText = "96.5";
    click (m.stretch.stretchAndSetTempo);
    ASSERT_EQ (applied.size (), 1u);
    // The third value tells the two buttons apart; it is true for the one that also sets the
    // tempo.
    EXPECT_EQ (applied[0], std::make_tuple (120.0, 96.5, true));
    EXPECT_TRUE (m.stretch.recordedText.isEmpty ()) << "closing removes the fields";
}

TEST_F (PanelFixture, PlaybackSettingsApplyTheStartBarAndTheLoopCount)
{
    auto& m = roll.settingsModals;
    // What is typed into the two fields, and the values that should hold after Apply.
    struct Case
    {
        const char *startBar, *loops;
        double expectedBar, expectedLoops;
    };
    // The rows build on each other. A start bar of "0.5" or "x" is rejected and the last good one
    // stays, 1.75 and then 4. A loop count that is empty or "0.5" becomes 0 instead, while "2.5"
    // is kept with its fraction.
    const Case cases[] = {
        {"1.75", "3", 1.75, 3}, {"0.5", "", 1.75, 0}, {"4", "0.5", 4.0, 0}, {"x", "2", 4.0, 2}, {"2", "2.5", 2.0, 2.5}};
    roll.tick.playbackStartBar = 1.0;
    for (const auto& c : cases)
    {
        roll.panels.playbackSettingsOpen = true;
        m.playback.frame = {200.0f, 100.0f, 300.0f, 200.0f};
        m.playback.apply = {400.0f, 250.0f, 80.0f, 30.0f};
        m.playback.startBarText = c.startBar;
        m.playback.loopCountText = c.loops;
        // Apply closes the modal whether or not a text was usable, so each round opens it again.
        click (m.playback.apply);
        EXPECT_FALSE (roll.panels.playbackSettingsOpen);
        EXPECT_DOUBLE_EQ (roll.tick.playbackStartBar, c.expectedBar) << c.startBar;
        // Bar 1 is no offset. With four beats to the bar, for example, a start at bar 1.75 would
        // shift beat 0 by 0.75 * 4 = 3 beats.
        EXPECT_DOUBLE_EQ (roll.barOffsetBeats (), (c.expectedBar - 1.0) * roll.beatsPerBar ()) << "beat 0 at that bar";
        EXPECT_DOUBLE_EQ (m.playback.loopCount, c.expectedLoops) << c.loops;
    }
    EXPECT_EQ (loopCountText (m.playback.loopCount), "2.50") << "a fraction shows with two decimals next time";
}

TEST_F (PanelFixture, ExpressionDefaultsSlidersAnswerOnlyInManualMode)
{
    auto& m = roll.settingsModals.expressionDefaults;
    auto& defaults = roll.design.expressionDefaults;
    roll.menus.overlays.mpeDefaults = true;
    m.frame = {200.0f, 100.0f, 300.0f, 300.0f};
    m.modeAuto = {220.0f, 130.0f, 60.0f, 24.0f};
    m.modeManual = {290.0f, 130.0f, 60.0f, 24.0f};
    // Three tracks 200 pixels wide that start at x = 220. The second, around y = 248, is the
    // slide.
    m.sliders = {juce::Rectangle<float> (220.0f, 200.0f, 200.0f, 16.0f),
                 {220.0f, 240.0f, 200.0f, 16.0f},
                 {220.0f, 280.0f, 200.0f, 16.0f}};
    click (m.modeAuto);
    EXPECT_EQ (defaults.mode, 0);
    const double slide = defaults.manualSlide;
    // x = 270 is a quarter of the track. The same press is made in both modes, so the mode alone
    // explains the different results.
    click (juce::Point<float> (270.0f, 248.0f));
    EXPECT_DOUBLE_EQ (defaults.manualSlide, slide) << "Auto mode: the sliders do nothing";
    EXPECT_TRUE (roll.menus.overlays.mpeDefaults);

    click (m.modeManual);
    EXPECT_EQ (defaults.mode, 1);
    click (juce::Point<float> (270.0f, 248.0f));
    EXPECT_NEAR (defaults.manualSlide, 0.25, 1e-6);
    // x = 150 is left of the frame, which starts at 200, so the modal closes although the height
    // matches a slider.
    click (juce::Point<float> (150.0f, 248.0f));
    EXPECT_FALSE (roll.menus.overlays.mpeDefaults);
}

TEST_F (PanelFixture, TheRecordModalKeepsItsOffsetInRangeAndMirrorsItsSwitches)
{
    auto& m = roll.settingsModals;
    auto& r = m.record;
    roll.panels.mpeRecordModalOpen = true;
    r.frame = {200.0f, 100.0f, 400.0f, 500.0f};
    r.offsetPlus = {400.0f, 400.0f, 24.0f, 24.0f};
    r.offsetMinus = {300.0f, 400.0f, 24.0f, 24.0f};
    r.expressionSwitches[1] = {220.0f, 200.0f, 100.0f, 24.0f};
    r.strengthSliders[0] = {220.0f, 300.0f, 200.0f, 8.0f};
    // These two settings are outside what the fixture keeps, so they are held here and put back at
    // the end.
    const int keptOffset = settings.recordOffsetMs;
    const float keptStrength = settings.recordSimplifyStrength;

    std::vector<int> mirrored;
    m.outside.recordOffset = [&mirrored] (int ms) { mirrored.push_back (ms); };
    // Four presses from 140 must stop at 150, and four down from -140 at -150. The outside hook
    // has to receive the limited value too, not the one asked for.
    settings.recordOffsetMs = 140;
    for (int i = 0; i < 4; ++i)
        click (r.offsetPlus);
    EXPECT_EQ (settings.recordOffsetMs, 150);
    EXPECT_EQ (mirrored.back (), 150);
    settings.recordOffsetMs = -140;
    for (int i = 0; i < 4; ++i)
        click (r.offsetMinus);
    EXPECT_EQ (settings.recordOffsetMs, -150);

    // Starts with a stream number that is not the expected one and with the switch on, so both
    // parts must be overwritten for the check to pass.
    std::pair<int, bool> switched{-1, true};
    // The modal has no state of its own for the expression switches. The press goes through the
    // record-arm object, so its mirror is the one to watch.
    roll.recordArm.mirror = [&switched] (int stream, int, bool on) { switched = {stream, on}; };
    click (r.expressionSwitches[1]);
    EXPECT_FALSE (roll.recordArm.armed[RecordArmClicks::slide]) << "the record-arm chips' slide switch";
    EXPECT_EQ (switched, std::make_pair ((int) RecordArmClicks::slide, false));

    // The strength slider's hit area is grown 5 px up and down; its value saves at the release.
    const auto file = settings.getSettingsFile ();
    file.deleteFile ();
    // y = 296 is 4 pixels above the slider's top, so the grown area alone catches it. x = 270 is a
    // quarter of the 200 pixel track and x = 370 three quarters.
    roll.mouseDown (event ({270.0f, 296.0f}, left));
    EXPECT_NEAR (settings.recordSimplifyStrength, 0.25f, 1e-5f);
    roll.mouseDrag (event ({370.0f, 296.0f}, left));
    EXPECT_NEAR (settings.recordSimplifyStrength, 0.75f, 1e-5f);
    EXPECT_FALSE (file.exists ());
    roll.mouseUp (event ({370.0f, 296.0f}, {}));
    EXPECT_TRUE (file.existsAsFile ());

    // The title strip moves the modal.
    roll.mouseDown (event ({300.0f, 110.0f}, left));
    roll.mouseDrag (event ({350.0f, 130.0f}, left));
    roll.mouseUp (event ({350.0f, 130.0f}, {}));
    // The pointer moved by 50 and 20, so the corner goes from (200, 100) to (250, 120).
    EXPECT_EQ (r.frame.getTopLeft (), juce::Point<float> (250.0f, 120.0f));

    // The frame now starts at x = 250 after the move, and a press at 100 lies to the left of it.
    click (juce::Point<float> (100.0f, 300.0f));
    EXPECT_FALSE (roll.panels.mpeRecordModalOpen);
    settings.recordOffsetMs = keptOffset;
    settings.recordSimplifyStrength = keptStrength;
}

TEST_F (PanelFixture, CameraSettingsShakeLivesInMemoryAndSmoothnessSavesAtRelease)
{
    auto& c = roll.settingsModals.camera;
    roll.panels.cameraSettingsOpen = true;
    c.frame = {200.0f, 100.0f, 300.0f, 300.0f};
    c.rightClickFollow = {220.0f, 140.0f, 200.0f, 24.0f};
    c.smoothness = {220.0f, 200.0f, 200.0f, 16.0f};
    c.shake = {220.0f, 260.0f, 200.0f, 16.0f};
    const bool follow = settings.cameraRightClickFollow;
    const float smoothing = settings.cameraFollowSmoothing;
    click (c.rightClickFollow);
    EXPECT_EQ (settings.cameraRightClickFollow, ! follow);

    const auto file = settings.getSettingsFile ();
    file.deleteFile ();
    // x = 370 is three quarters of the way along the shake slider, which starts at 220 and is 200
    // wide.
    click (juce::Point<float> (370.0f, 268.0f));
    EXPECT_NEAR (settings.cameraShake, 0.75f, 1e-5f) << "the amount the follow camera reads";
    // The file's text is read on the next line, so a missing file has to end the test here. It
    // could otherwise pass as a file without the shake amount in it.
    ASSERT_TRUE (file.existsAsFile ()) << "either slider's release saves the settings";
    EXPECT_FALSE (file.loadFileAsString ().contains ("cameraShake")) << "the shake amount is never written";
    // The shake is taken back before the file is deleted. The file found after the next press is
    // then the work of the smoothness slider alone.
    settings.set (&AppSettings::cameraShake, 0.0f, false);
    file.deleteFile ();
    click (juce::Point<float> (270.0f, 208.0f));
    EXPECT_NEAR (settings.cameraFollowSmoothing, 0.25f, 1e-5f);
    EXPECT_TRUE (file.existsAsFile ()) << "saved at the release";
    click (juce::Point<float> (100.0f, 208.0f));
    EXPECT_FALSE (roll.panels.cameraSettingsOpen);
    settings.cameraRightClickFollow = follow;
    settings.cameraFollowSmoothing = smoothing;
}

//============================================================================== record arming
TEST_F (PanelFixture, TheRecordArmPanelFlipsStreamsAndAddsArmedLanes)
{
    auto& arm = roll.recordArm;
    std::vector<std::tuple<int, int, bool>> mirrored;
    // Each change of an arm switch is reported as stream, lane and new state, and is kept here in
    // the order it happened.
    arm.mirror = [&mirrored] (int stream, int lane, bool on) { mirrored.emplace_back (stream, lane, on); };
    roll.panels.recArmPanelOpen = true;
    arm.frame = {700.0f, 200.0f, 260.0f, 300.0f};
    arm.closeBox = {930.0f, 205.0f, 20.0f, 20.0f};
    // Rows are 26 high and 30 apart, so neighbouring rows do not touch.
    const auto rowAt = [] (int i)
    { return juce::Rectangle<float> (710.0f, 230.0f + 30.0f * (float) i, 240.0f, 26.0f); };
    // Each entry is a rectangle, a kind and a number. As the presses show, kind 1 with 3 is the
    // pan stream, kind 3 a parameter row that does nothing, and kind 4 adds a lane, for pitch bend
    // with -1 or for controller 74.
    arm.hits = {{rowAt (0), 0, 0}, {rowAt (1), 1, 0},  {rowAt (2), 1, 3},
                {rowAt (3), 3, 0}, {rowAt (4), 4, -1}, {rowAt (5), 4, 74}};

    EXPECT_FALSE (arm.armed[RecordArmClicks::pan]) << "pan starts unarmed";
    click (rowAt (0));
    click (rowAt (2));
    EXPECT_FALSE (arm.armed[RecordArmClicks::notes]);
    EXPECT_TRUE (arm.armed[RecordArmClicks::pan]);
    ASSERT_EQ (mirrored.size (), 2u);
    // The lane part is -1 when a whole stream is switched and no single lane is meant.
    EXPECT_EQ (mirrored[1], std::make_tuple ((int) RecordArmClicks::pan, -1, true));

    click (rowAt (3));
    EXPECT_EQ (mirrored.size (), 2u) << "a parameter row changes nothing";
    EXPECT_TRUE (roll.panels.recArmPanelOpen);

    // Taken before the lanes are added, as the figure that must not have risen afterwards.
    const auto undos = sequence.getUndoPushCount ();
    click (rowAt (4));
    click (rowAt (4));
    click (rowAt (5));
    const auto lanes = sequence.getCCLanesCopy ();
    // The lanes are read by index below, so the count has to be certain first.
    ASSERT_EQ (lanes.size (), 3u) << "a pitch-bend lane twice makes two lanes";
    EXPECT_EQ (lanes[0].name, "Pitch Bend");
    EXPECT_EQ (lanes[1].cc, CCAutomationLane::pitchBend);
    EXPECT_EQ (lanes[2].name, ccControllerName (74));
    for (const auto& lane : lanes)
        EXPECT_TRUE (arm.isLaneArmed (lane.id)) << lane.name;
    EXPECT_EQ (sequence.getUndoPushCount (), undos) << "an added lane takes no undo step";
    // The lane added last becomes the active one, and its tab is chosen so that it can be seen at
    // once.
    EXPECT_EQ (roll.lanePanel.state ().activeCcLaneId, lanes[2].id);
    EXPECT_EQ (roll.lanePanel.state ().activeLaneTab, 4);
    EXPECT_TRUE (roll.exprPanelOpen) << "the expression panel shows the new lane";

    // Kind 2 carries the id of an existing lane. The id is known only after the lane was added, so
    // the row joins the list here, and since a new lane starts armed, one press disarms it.
    arm.hits.push_back ({rowAt (6), 2, lanes[0].id});
    click (rowAt (6));
    EXPECT_FALSE (arm.isLaneArmed (lanes[0].id));

    click (arm.closeBox);
    EXPECT_FALSE (roll.panels.recArmPanelOpen);
    EXPECT_TRUE (roll.getSequence ().getNoteCount () == 0) << "no press reached the grid";
}

TEST_F (PanelFixture, TheRecChipTogglesThePanelAndItsRightPressOpensTheRecordSettings)
{
    // The chip's place is normally recorded by painting. Set by hand, it lets the test press the
    // chip without a frame.
    roll.painter.painted.recArmChipBounds = {900.0f, 100.0f, 180.0f, 26.0f};
    click (roll.painter.painted.recArmChipBounds, right);
    EXPECT_FALSE (roll.panels.recArmPanelOpen) << "a right press never toggles the panel";
    EXPECT_TRUE (roll.panels.mpeRecordModalOpen);
    // The modal opened by the right press is closed directly, so that it cannot take the left
    // press meant for the chip.
    roll.panels.mpeRecordModalOpen = false;
    click (roll.painter.painted.recArmChipBounds);
    EXPECT_TRUE (roll.panels.recArmPanelOpen);
}

//============================================================================== help bar
TEST_F (PanelFixture, TheHelpBarTakesEveryPressInsideIt)
{
    auto& bar = roll.helpBar;
    roll.panels.helpBarOpen = true;
    roll.menus.helpBarArea = {100.0f, 500.0f, 1000.0f, 180.0f};
    bar.layout.tabs[3] = {120.0f, 510.0f, 80.0f, 24.0f};
    bar.layout.laggy = {120.0f, 600.0f, 120.0f, 24.0f};
    bar.layout.renderer = {300.0f, 640.0f, 200.0f, 24.0f};
    bar.layout.allShortcuts = {900.0f, 510.0f, 120.0f, 24.0f};
    juce::StringArray pages;
    // Collects the page instead of opening it, so the press on the link stays inside the test.
    bar.openPage = [&pages] (const juce::String& page) { pages.add (page); };
    bar.layout.docsLink = {1040.0f, 510.0f, 50.0f, 24.0f};

    roll.setTool (0, 0);
    click (juce::Point<float> (600.0f, 560.0f));
    EXPECT_EQ (sequence.getNoteCount (), 0) << "empty space in the bar never reaches the grid";
    EXPECT_TRUE (roll.panels.helpBarOpen);

    click (bar.layout.tabs[3]);
    // The current tab belongs to the class and not to this bar. It outlives the roll, which is why
    // the test sets it back to 0 at the end.
    EXPECT_EQ (HelpBarClicks::currentTab, 3);

    const bool software = settings.useSoftwareRenderer;
    // The renderer's rectangle is already in the layout, yet its row is folded away until the row
    // above is pressed. The same press is repeated after that and then flips the setting.
    click (bar.layout.renderer);
    EXPECT_EQ (settings.useSoftwareRenderer, software) << "the switch answers only while its row is open";
    click (bar.layout.laggy);
    bool told = ! software;
    bar.rendererChanged = [&told] (bool on) { told = on; };
    click (bar.layout.renderer);
    EXPECT_EQ (settings.useSoftwareRenderer, ! software);
    EXPECT_EQ (told, ! software);
    settings.useSoftwareRenderer = software;

    click (bar.layout.docsLink);
    EXPECT_EQ (pages.size (), 1);

    // A modal open over the bar takes the press instead.
    roll.settingsModals.camera.frame = {200.0f, 100.0f, 300.0f, 300.0f};
    roll.panels.cameraSettingsOpen = true;
    // The modal is open now and gets the press first. The tab staying at 3 shows that one press
    // cannot close the modal and also act on the bar.
    click (bar.layout.tabs[0]);
    EXPECT_EQ (HelpBarClicks::currentTab, 3);
    EXPECT_FALSE (roll.panels.cameraSettingsOpen) << "the press outside the modal closed it";

    // Leaves the help bar for the shortcuts, which open for viewing and not for editing.
    click (bar.layout.allShortcuts);
    EXPECT_FALSE (roll.panels.helpBarOpen);
    EXPECT_TRUE (roll.panels.shortcutsOverlayOpen);
    EXPECT_FALSE (roll.panels.shortcutEditorOpen);
    HelpBarClicks::currentTab = 0;
}

//============================================================================== quick action bar
TEST_F (PanelFixture, TheQuickBarActsOnATargetAndAlternatesItsFlips)
{
    auto& painted = roll.painter.painted;
    // The list of actions the bar has asked for, by name. It is emptied first so that it holds
    // only what this test presses.
    auto& requests = roll.menus.launcherRequests;
    requests.clear ();
    painted.quickBarButtonRects[2] = {1150.0f, 200.0f, 36.0f, 33.0f};
    painted.flipButtonRect = {1150.0f, 400.0f, 36.0f, 33.0f};
    painted.flipPairRect = {1110.0f, 400.0f, 36.0f, 33.0f};
    painted.quickBarChevronRect = {1150.0f, 160.0f, 36.0f, 20.0f};

    // Both buttons are pressed without a selection. The presses must be used up all the same, or
    // they would reach the grid beneath and could add a note.
    click (painted.quickBarButtonRects[2]);
    click (painted.flipButtonRect);
    EXPECT_TRUE (requests.isEmpty ()) << "nothing selected: the presses end and do nothing";
    EXPECT_EQ (sequence.getNoteCount (), 0);

    const int id = sequence.addNote (noteOf (60, 0.0, 1.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {id};
    click (painted.quickBarButtonRects[2]);
    // The pair button alternates, asking for the vertical flip first and the horizontal one next.
    // The flip button then repeats the one used last, so horizontal appears twice.
    click (painted.flipPairRect);
    click (painted.flipPairRect);
    click (painted.flipButtonRect);
    EXPECT_EQ (requests, juce::StringArray ({"Strum", "Flip Vertical", "Flip Horizontal", "Flip Horizontal"}));
    EXPECT_NE (roll.toolWindows.strumDialog, nullptr) << "without last settings Strum opens its window";
    // Strum left its window open, and it is closed before the presses that follow.
    roll.launchers.cancelStrum ();

    const bool collapsed = roll.quickBarCollapsed;
    click (painted.quickBarChevronRect);
    // The state is held both by the roll and in the settings, and the two have to agree after the
    // press.
    EXPECT_EQ (roll.quickBarCollapsed, ! collapsed);
    EXPECT_EQ (settings.quickBarCollapsed, ! collapsed);
    settings.quickBarCollapsed = roll.quickBarCollapsed = collapsed;

    // An open STATES panel over the bar keeps its presses.
    roll.panels.statesPanelOpen = true;
    // The panel's area runs from 1100 to 1200 across and 150 to 450 down, which covers the
    // button's centre at (1168, 216.5).
    roll.panels.statesPanelHitRects[0] = {1100.0f, 150.0f, 100.0f, 300.0f};
    requests.clear ();
    click (painted.quickBarButtonRects[2]);
    EXPECT_TRUE (requests.isEmpty ());
    roll.panels.statesPanelOpen = false;
}
