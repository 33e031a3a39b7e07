/*
 * Presses the roll's overlay panels through its own mouse handlers and checks the settings,
 * patterns and shortcuts that result. Targets come from three places: the layout of the export and
 * pattern panels, rectangles the painter recorded at the last paint, and geometry worked out again
 * in the shortcut fixture. Tests that use painted rectangles must therefore paint after the panel
 * opens or changes and before they click. Settings and shortcuts live in shared instances, so the
 * fixtures put them back after each test.
 */
#include "roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"
#include "tests/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/TempHome.h"
#include "tools/harmony/Stamps.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
using Mods = juce::ModifierKeys;
const Mods left (Mods::leftButtonModifier), right (Mods::rightButtonModifier);

/** A roll pressed through its own mouseDown; the settings the tests change are put back. */
struct PanelFixture : test::RollFixture
{
    // Declared before settings, so the temporary home exists by the time this fixture asks for the
    // settings instance.
    test::TempHome home;
    AppSettings& settings = AppSettings::instance ();
    // Holds copies rather than references, so the values survive whatever a test writes to the
    // shared settings.
    struct Kept
    {
        int format, range, bend;
        bool pressure, slide, pan, perChannel;
        float beat, row, detail;
        std::array<float, 5> sub, appear;
    };
    // Filled by position: the order here must match the fields of Kept. Two fields of the same
    // type swapped would still compile, and the destructor would then restore each into the
    // other's setting.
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

    // AppSettings is one shared instance, so a value left changed here would carry over into later
    // tests. A setting that a new test changes needs a line in Kept, in its initialiser and here.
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

    // Builds a single, undragged click whose press position and press time equal its current ones.
    // The casts are needed because this method is const while MouseEvent takes non-const
    // components.
    juce::MouseEvent event (juce::Point<float> p, Mods mods) const
    {
        const auto time = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 const_cast<PianoRollEditor*> (&roll), const_cast<PianoRollEditor*> (&roll), time, p,
                                 time, 1, false);
    }
    // Calls the handlers directly, so the result can be checked at once without running the
    // message loop. The release carries no modifiers, since no button is held by then.
    void click (juce::Point<float> p, Mods mods = left)
    {
        roll.mouseDown (event (p, mods));
        roll.mouseUp (event (p, {}));
    }
    void click (juce::Rectangle<float> r, Mods mods = left) { click (r.getCentre (), mods); }
};
} // namespace

//============================================================================== export overlay
TEST_F (PanelFixture, TheExportOverlayTakesEveryPressAndClosesOutsideItsFrame)
{
    auto& overlay = roll.exportOverlay;
    overlay.open ();
    // These rectangles are plain values, used again after the overlay closes and reopens. That
    // holds as long as the roll keeps its size.
    const auto l = overlay.layout ();
    ASSERT_TRUE (roll.getLocalBounds ().toFloat ().contains (l.frame));
    EXPECT_TRUE (roll.anyOverlayOpen ());

    // The presses below could also land on the note grid, so an unchanged count shows the overlay
    // kept them from it.
    const int before = sequence.getNoteCount ();
    click (juce::Point<float> (l.frame.getX () + 4.0f, l.frame.getBottom () - 4.0f));
    EXPECT_TRUE (overlay.isOpen ()) << "a press on nothing inside keeps it";
    click (juce::Point<float> (l.frame.getX () - 4.0f, l.frame.getCentreY ()));
    EXPECT_FALSE (overlay.isOpen ()) << "a press outside closes it";
    EXPECT_EQ (sequence.getNoteCount (), before) << "and starts nothing else";

    overlay.open ();
    click (l.closeBox);
    EXPECT_FALSE (overlay.isOpen ());

    overlay.open ();
    click (l.tabs[2]);
    EXPECT_EQ (overlay.tab, ExportOverlay::sketch);
    click (l.sketchCancel);
    EXPECT_FALSE (overlay.isOpen ());
}

TEST_F (PanelFixture, TheMidiTabWritesTheExportSettingsAndRefusesMissingRanges)
{
    auto& overlay = roll.exportOverlay;
    overlay.open ();
    const auto l = overlay.layout ();
    const auto file = settings.getSettingsFile ();

    // Removed first, so that finding the file after the click proves this click wrote it.
    file.deleteFile ();
    click (l.formats[3]);
    EXPECT_EQ (settings.exportMidiFormat, 3);
    EXPECT_TRUE (file.existsAsFile ()) << "saved at once";

    // Start from range 0 with no loop: an end beat of -1 means none is set.
    settings.exportMidiRange = 0;
    roll.rollView.loopEndBeat = -1.0;
    struct RangeCase
    {
        int range;
        bool selectNote;
        // The refusal is the number of the range that was turned down, or -1 when the press was
        // accepted.
        int expectedRange, expectedRefusal;
    };
    // The cases build on each other, so their order matters. Ranges 1 and 2 are refused and leave
    // 0 in place; once a note is selected, 2 is accepted and clears the refusal. Range 3 is then
    // refused, and the setting stays at 2 rather than falling back to 0.
    const RangeCase ranges[] = {{1, false, 0, 1}, {2, false, 0, 2}, {2, true, 2, -1}, {3, false, 2, 3}};
    for (const auto& c : ranges)
    {
        if (c.selectNote)
        {
            const int id = sequence.addNote (noteOf (60, 0.0, 1.0));
            roll.syncFromModel ();
            roll.rollView.selectedNoteIds = {id};
        }
        click (l.ranges[(size_t) c.range]);
        EXPECT_EQ (settings.exportMidiRange, c.expectedRange) << c.range;
        EXPECT_EQ (overlay.refusedMidiRange, c.expectedRefusal) << c.range;
    }
    EXPECT_EQ (ExportOverlay::refusalText (1), "Set a loop first: drag on the ruler.");
    // With a loop end set, the same press that was refused above goes through and clears the
    // refusal left by range 3.
    roll.rollView.loopEndBeat = 16.0;
    click (l.ranges[1]);
    EXPECT_EQ (settings.exportMidiRange, 1);
    EXPECT_EQ (overlay.refusedMidiRange, -1);

    // Five presses up from 94 would reach 99, so stopping at 96 shows the upper limit. Below, five
    // down from 3 would give -2 and must stop at 1.
    settings.exportBendRange = 94;
    for (int i = 0; i < 5; ++i)
        click (l.bendPlus);
    EXPECT_EQ (settings.exportBendRange, 96);
    settings.exportBendRange = 3;
    for (int i = 0; i < 5; ++i)
        click (l.bendMinus);
    EXPECT_EQ (settings.exportBendRange, 1);

    // The starting values are read first, because the test checks that each switch flips and not
    // which state it begins in.
    const bool pan = settings.exportIncludePan, perChannel = settings.exportOneTrackPerChannel;
    click (l.switches[2]);
    click (l.switches[3]);
    EXPECT_EQ (settings.exportIncludePan, ! pan);
    EXPECT_EQ (settings.exportOneTrackPerChannel, ! perChannel);

    click (l.dragOut);
    EXPECT_TRUE (overlay.isOpen ()) << "the drag-out area leaves the drag to the drag handler";

    int exports = 0;
    roll.onExportMidi = [&exports] { ++exports; };
    click (l.exportToFile);
    EXPECT_FALSE (overlay.isOpen ());
    EXPECT_EQ (exports, 1);
}

TEST_F (PanelFixture, TheAudioTabKeepsItsOptionsConsistent)
{
    auto& overlay = roll.exportOverlay;
    overlay.open (ExportOverlay::audio);
    const auto l = overlay.layout ();
    auto& o = overlay.audioOptions;
    // Rows are format, bit depth, sample rate and range; columns count the choices from the left.
    const auto option = [&l] (int row, int col) { return l.audioOptions[(size_t) row][(size_t) col]; };

    // 32-bit is chosen while the format still allows it, so that the switch to FLAC has something
    // to correct.
    click (option (1, 2));
    EXPECT_EQ (o.bitDepth, 32);
    click (option (0, 1));
    EXPECT_EQ (o.format, 1);
    EXPECT_EQ (o.bitDepth, 24) << "FLAC turns 32 float into 24-bit";
    click (option (1, 2));
    EXPECT_EQ (o.bitDepth, 24) << "32 float is ignored while FLAC is chosen";
    click (option (2, 2));
    EXPECT_EQ (o.sampleRate, 96000);

    // Without a loop or a selection both presses are refused: the range stays at 0 and the status
    // names what is missing.
    roll.rollView.loopEndBeat = -1.0;
    click (option (3, 1));
    EXPECT_EQ (o.range, 0);
    EXPECT_EQ (overlay.audioStatus, "Set a loop first (drag on the ruler)");
    click (option (3, 2));
    EXPECT_EQ (overlay.audioStatus, "Select some notes first");
    roll.rollView.loopEndBeat = 32.0;
    click (option (3, 1));
    EXPECT_EQ (o.range, 1);

    // Two presses from 9.5 must land on exactly 10 seconds, the upper limit. One press down from
    // 0.4 must end at 0 and not go negative.
    o.tailSeconds = 9.5;
    click (l.tailPlus);
    click (l.tailPlus);
    EXPECT_DOUBLE_EQ (o.tailSeconds, 10.0);
    o.tailSeconds = 0.4;
    click (l.tailMinus);
    EXPECT_DOUBLE_EQ (o.tailSeconds, 0.0);
    click (l.normalize);
    EXPECT_TRUE (o.normalize);

    // The rate is still 96000 from the earlier click, so a press that got through would show as a
    // changed value.
    overlay.hasAudioTarget = [] { return false; };
    click (option (2, 0));
    EXPECT_EQ (o.sampleRate, 96000) << "without an audio target only RENDER and the tabs answer";

    int renders = 0;
    roll.onExportAudio = [&renders] { ++renders; };
    bool synthLoaded = false;
    // The callback reads synthLoaded by reference, so setting it later changes the answer without
    // installing a new callback.
    overlay.canRender = [&synthLoaded] { return synthLoaded; };
    click (l.render);
    EXPECT_TRUE (overlay.isOpen ());
    EXPECT_EQ (renders, 0) << "nothing to render with";
    synthLoaded = true;
    click (l.render);
    EXPECT_FALSE (overlay.isOpen ());
    EXPECT_EQ (renders, 1);

    int saves = 0;
    roll.onSave = [&saves] { ++saves; };
    overlay.open (ExportOverlay::sketch);
    // The layout was taken on the audio tab, yet its sketch button is used here: one layout
    // carries the rectangles of the other tabs too.
    click (l.saveSketch);
    EXPECT_FALSE (overlay.isOpen ());
    EXPECT_EQ (saves, 1);
}

//============================================================================== grid sliders
TEST_F (PanelFixture, TheGridSlidersMapTheirTrackToTheSettings)
{
    struct Case
    {
        int slider;
        float fraction;
        // Points to the plain setting a slider writes. It is null for the array-backed sliders,
        // where level picks the entry of gridAppear instead.
        float AppSettings::*field;
        int level; // for the arrays, else -1
        float expected;
    };
    // Fractions outside 0 to 1 are clamped. Detail follows 0.5 * 4^fraction: 0 gives 0.5, 0.5
    // gives 1 and 1 gives 2. At 0.51 the formula gives about 1.014, which snaps to 1, while 0.6
    // gives about 1.149 and is kept. Sliders 9 to 13 set levels 0 to 4 on a logarithmic scale from
    // 10 to 4000, so the middle is 10 * sqrt(400) = 200.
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
        const float value = c.field != nullptr ? settings.*(c.field) : settings.gridAppear[(size_t) c.level];
        EXPECT_NEAR (value, c.expected, 1e-5f) << c.slider << " at " << c.fraction;
    }

    // The slider sets the first share and scales the others by the same factor. Going from 0.4 to
    // 0.8 doubles them all, and the last, at 1.6, is clamped to 1.
    settings.gridSubPct = {0.4f, 0.2f, 0.1f, 0.4f, 0.8f};
    roll.setGridAppearanceSlider (1, 0.8f);
    const std::array<float, 5> scaled{0.8f, 0.4f, 0.2f, 0.8f, 1.0f};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (settings.gridSubPct[i], scaled[i], 1e-5f) << "shares keep their ratios, clamped: " << i;

    // With every share at zero there is no ratio to keep and no factor to divide out, so the
    // default ratios are used, scaled so that the first share equals the slider.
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
    panel.library = &library;
    // Both notes are selected, so the count of 2 below shows the pattern takes the whole selection
    // and not just the note the menu was opened on.
    const int a = sequence.addNote (noteOf (60, 0.0, 1.0)), b = sequence.addNote (noteOf (64, 1.0, 1.0));
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a, b};
    roll.setTool (5, 0);

    roll.menus.handleNoteMenuResult (25, a);
    ASSERT_TRUE (panel.isOpen ()) << "the selection menu's item opens the panel";
    EXPECT_EQ (panel.pattern.noteCount, 2);
    auto l = panel.layout ();
    ASSERT_EQ (l.tagChips.size (), 3u) << "the library's tags and + Add";

    click (l.tagChips[1]);
    EXPECT_EQ (panel.pattern.tags, juce::StringArray ("drums"));
    click (l.tagChips[1]);
    EXPECT_TRUE (panel.pattern.tags.isEmpty ()) << "a second press removes the tag";

    juce::String answer = "   ";
    // Answers at once in place of a prompt. It reads answer by reference, so the next press can
    // give another text.
    panel.tagPromptOverride = [&answer] (std::function<void (const juce::String&)> done) { done (answer); };
    click (l.tagChips[2]);
    EXPECT_TRUE (panel.pattern.tags.isEmpty ()) << "spaces only are no tag";
    // The spaces around the word are trimmed before it becomes a tag.
    answer = " lead ";
    click (l.tagChips[2]);
    EXPECT_EQ (panel.pattern.tags, juce::StringArray ("lead"));

    click (juce::Point<float> (l.panel.getX () + 4.0f, l.panel.getY () + 4.0f));
    EXPECT_TRUE (panel.isOpen ()) << "a press on nothing inside keeps the panel";
    EXPECT_EQ (sequence.getNoteCount (), 2);

    click (l.save);
    EXPECT_FALSE (panel.isOpen ());
    ASSERT_EQ (library.size (), 1);
    EXPECT_EQ (library.stamps[0].name, "Pattern 1");
    EXPECT_EQ (library.stamps[0].tags, juce::StringArray ("lead"));
    EXPECT_TRUE (panel.patternsViewShown);
    EXPECT_EQ (panel.selectedPatternIndex, 0);

    // Opened again with nothing typed, so the name comes from the numbering and must not repeat
    // the first.
    panel.open ();
    click (panel.layout ().save);
    ASSERT_EQ (library.size (), 2);
    EXPECT_EQ (library.stamps[1].name, "Pattern 2") << "consecutive numbers";

    // A typed name never leaves the stamps folder.
    panel.open ();
    // The name field is found as a text editor directly under the roll; if there were several, the
    // last child would be taken.
    juce::TextEditor* field = nullptr;
    for (auto* child : roll.getChildren ())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            field = editor;
    ASSERT_NE (field, nullptr);
    field->setText ("../..\\evil:*?\"<>|");
    click (panel.layout ().save);
    ASSERT_EQ (library.size (), 3);
    const auto saved = library.stamps[2].file;
    EXPECT_EQ (saved.getParentDirectory (), StampLibrary::stampsFolder ());
    EXPECT_FALSE (saved.getFileName ().containsAnyOf ("/\\:*?\"<>|"));

    panel.open ();
    click (juce::Point<float> (l.panel.getX () - 4.0f, l.panel.getCentreY ()));
    EXPECT_FALSE (panel.isOpen ()) << "a press outside closes it";
    // Each save wrote a real file, so the test removes them itself.
    for (const auto& stamp : library.stamps)
        stamp.file.deleteFile ();
    // The library is local to this test while the panel belongs to the fixture's roll, so the
    // pointer must be cleared before the library is destroyed.
    panel.library = nullptr;
}

//============================================================================== shortcut editor
namespace
{
// The registry is a shared instance: it is reset before the test, so the default keys can be
// relied on, and again afterwards for the tests that follow.
struct ShortcutEditorFixture : PanelFixture
{
    ShortcutRegistry& registry = ShortcutRegistry::instance ();
    ShortcutEditorFixture () { registry.resetToDefaults (); }
    ~ShortcutEditorFixture () override { registry.resetToDefaults (); }

    float s () const { return roll.getGeometry ().uiScale; }
    // Works out the editor's centred frame again, so it must follow the editor's own sizes. The 40
    // pixels leave at least 20 on each side: at scale 1 a roll 800 wide gives min (780, 760) =
    // 760, starting at x = 20.
    juce::Rectangle<float> modalFrame () const
    {
        const float w = juce::jmin (780.0f * s (), (float) roll.getWidth () - 40.0f);
        const float h = juce::jmin (720.0f * s (), (float) roll.getHeight () - 40.0f);
        return {((float) roll.getWidth () - w) / 2.0f, ((float) roll.getHeight () - h) / 2.0f, w, h};
    }
    /** The key chip (or the alternative chip) of a Keys row at the current scroll. */
    juce::Point<float> keyChip (int row, bool alternative) const
    {
        const auto f = modalFrame ();
        // The scroll is already in scaled pixels, so it is not multiplied by the scale. At scale 1
        // and unscrolled, row 3 starts 106 + 3 * 38 = 220 below the frame's top, and its centre is
        // 19 further down.
        const float top = f.getY () + 106.0f * s () - roll.panels.shortcutScroll + (float) row * 38.0f * s ();
        // At scale 1 this is 52 from the frame's left edge for the main key and 102 for the
        // alternative.
        const float x = f.getX () + 30.0f * s () + (alternative ? 50.0f * s () : 0.0f) + 22.0f * s ();
        return {x, top + 19.0f * s ()};
    }
};
} // namespace

TEST_F (ShortcutEditorFixture, TheViewModeChoosesCategoriesAndStartsEditing)
{
    auto& panels = roll.panels;
    roll.shortcutEditor.open (false);
    paintOnce ();
    const auto f = modalFrame ();
    // Eight cells share the width left after two margins of 20 and seven gaps of 4, which make 68.
    const float cell = (f.getWidth () - 68.0f * s ()) / 8.0f;
    // Two and a half steps along is near the middle of the third cell, which is category 2.
    click (juce::Point<float> (f.getX () + 20.0f * s () + 2.5f * (cell + 4.0f * s ()), f.getY () + 88.0f * s ()));
    EXPECT_EQ (panels.shortcutCategory, 2);

    click (roll.painter.painted.shortcutCustomizeButtonRect);
    EXPECT_TRUE (panels.shortcutCustomizeMode);
    EXPECT_TRUE (panels.shortcutsOverlayOpen);
    // The Customize press left the panel in editing mode, so it is opened again for viewing and
    // painted to record the Close button.
    roll.shortcutEditor.open (false);
    paintOnce ();
    click (roll.painter.painted.shortcutCloseButtonRect);
    EXPECT_FALSE (panels.shortcutsOverlayOpen);

    roll.shortcutEditor.open (false);
    // Text is put in the search first, so that finding it empty shows that closing clears it.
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
    // Both actions get modifier 0, which is Ctrl, and that makes the conflict.
    registry.setModifierBinding (0, 0);
    registry.setModifierBinding (1, 0);
    paintOnce ();
    click (roll.painter.painted.shortcutDoneRect);
    EXPECT_EQ (panels.shortcutCustomizeStatus, "Fix conflicts first!");
    EXPECT_EQ (panels.shortcutCustomizeTab, 1) << "the Modifiers tab is shown";
    EXPECT_TRUE (panels.shortcutCustomizeMode);

    const auto f = modalFrame ();
    // The panel has to stay open here, because closing it would be a way round the conflict that
    // Done has just refused.
    click (juce::Point<float> (f.getX () - 5.0f, f.getCentreY ()));
    EXPECT_TRUE (panels.shortcutsOverlayOpen) << "nor may a press outside close it";

    // The second row's chip cycles Ctrl -> Alt.
    const float firstRow = f.getY () + 138.0f * s ();
    const auto file = settings.getSettingsFile ();
    file.deleteFile ();
    // Modifier rows are 48 high, so one row down plus 24 is the middle of the second row.
    click (juce::Point<float> (f.getX () + 60.0f * s (), firstRow + 48.0f * s () + 24.0f * s ()));
    EXPECT_EQ (registry.modifierBinding (1).modifier, 1);
    EXPECT_EQ (panels.shortcutCustomizeStatus, "Add Pitch Points set to Alt");
    EXPECT_TRUE (file.existsAsFile ()) << "saved";
    click (juce::Point<float> (f.getX () + 60.0f * s (), firstRow + 48.0f * s () + 24.0f * s ()));
    // Two presses take the binding from Alt through Shift back to Ctrl, which the first row still
    // holds, so the conflict returns.
    click (juce::Point<float> (f.getX () + 60.0f * s (), firstRow + 48.0f * s () + 24.0f * s ()));
    EXPECT_EQ (registry.modifierBinding (1).modifier, 0) << "Alt -> Shift -> Ctrl";
    EXPECT_EQ (panels.shortcutCustomizeStatus, "Add Pitch Points conflicts with Highlight Select");
    // One more press moves it to Alt again and ends the conflict, so that Done can succeed below.
    click (juce::Point<float> (f.getX () + 60.0f * s (), firstRow + 48.0f * s () + 24.0f * s ()));

    paintOnce ();
    click (roll.painter.painted.shortcutDoneRect);
    EXPECT_FALSE (panels.shortcutCustomizeMode) << "no conflict: Done ends editing";
    EXPECT_TRUE (panels.shortcutCustomizeStatus.isEmpty ());
}

TEST_F (ShortcutEditorFixture, KeyChipsClearMoveAndCaptureKeys)
{
    auto& panels = roll.panels;
    roll.shortcutEditor.open (true);
    paintOnce ();
    // The steps below rely on the first action having both a main and an alternative key.
    ASSERT_EQ (registry.binding (0).key, 'v');
    ASSERT_EQ (registry.binding (0).altKey, 'm');

    // A right press on the main chip moves the alternative up if there is one, so the action keeps
    // a key. The second press finds no alternative and leaves the action with none, stored as 0.
    click (keyChip (0, false), right);
    EXPECT_EQ (registry.binding (0).key, 'm');
    EXPECT_EQ (registry.binding (0).altKey, 0);
    EXPECT_EQ (panels.shortcutCustomizeStatus, "Moved alt key to primary for \"Pencil\"");
    click (keyChip (0, false), right);
    EXPECT_EQ (registry.binding (0).key, 0);
    EXPECT_EQ (panels.shortcutCustomizeStatus, "Cleared \"Pencil\"");

    // A left press starts waiting for a key, here for the alternative slot of row 3. The right
    // press that follows clears that slot instead.
    click (keyChip (3, true), left);
    EXPECT_TRUE (panels.shortcutRebindActive);
    EXPECT_EQ (panels.shortcutRebindAction, 3);
    EXPECT_TRUE (panels.shortcutRebindSecond);
    click (keyChip (3, true), right);
    EXPECT_EQ (registry.binding (3).altKey, 0);
    EXPECT_EQ (panels.shortcutCustomizeStatus, "Cleared alt key for \"Select\"");

    // Scrolled by five rows, the top visible row is the sixth action of the list.
    panels.shortcutScroll = 5.0f * 38.0f * s ();
    // keyChip subtracts the scroll, so row 5 is now pressed where row 0 stood before. An editor
    // that ignored the scroll would report action 0.
    click (keyChip (5, false), left);
    EXPECT_EQ (panels.shortcutRebindAction, 5);
    EXPECT_FALSE (panels.shortcutRebindSecond);

    // The capture begun by the last press is still waiting, so the reset has to end it as well as
    // restore the keys.
    paintOnce ();
    click (roll.painter.painted.shortcutResetDefaultsRect);
    EXPECT_EQ (registry.binding (0).key, 'v');
    EXPECT_EQ (panels.shortcutCustomizeStatus, "Reset to defaults");
    EXPECT_FALSE (panels.shortcutRebindActive);

    const auto f = modalFrame ();
    click (juce::Point<float> (f.getX () - 5.0f, f.getCentreY ()));
    EXPECT_FALSE (panels.shortcutsOverlayOpen) << "the Keys tab closes on a press outside";
}

TEST_F (ShortcutEditorFixture, TheScrollBarJumpsAndFollowsTheThumb)
{
    auto& panels = roll.panels;
    roll.shortcutEditor.open (true);
    paintOnce ();
    // Copies from the first paint: later paints move the recorded thumb but not these.
    const auto track = roll.painter.painted.shortcutScrollTrack, thumb = roll.painter.painted.shortcutScrollThumb;
    const float maximum = roll.painter.painted.shortcutScrollMax;
    ASSERT_FALSE (track.isEmpty ()) << "23 rows do not fit";
    ASSERT_GT (maximum, 0.0f);

    // One pixel up from the bottom, because a rectangle does not contain its own bottom edge.
    click (juce::Point<float> (track.getCentreX (), track.getBottom () - 1.0f));
    EXPECT_NEAR (panels.shortcutScroll, maximum, 1.0f) << "a press at the bottom of the track jumps to the end";
    EXPECT_FALSE (panels.shortcutRebindActive) << "the scroll bar took the press";

    // Back to the top and painted again, so the recorded thumb matches the scroll before it is
    // pressed.
    panels.shortcutScroll = 0.0f;
    paintOnce ();
    const auto p = roll.painter.painted.shortcutScrollThumb.getCentre ();
    roll.mouseDown (event (p, left));
    EXPECT_TRUE (roll.shortcutEditor.scrollDragActive);
    // The thumb can move only by the track's height less its own, so dragging it half that
    // distance must scroll half of the maximum.
    const float travel = track.getHeight () - thumb.getHeight ();
    roll.mouseDrag (event (p.translated (0.0f, travel * 0.5f), left));
    EXPECT_NEAR (panels.shortcutScroll, maximum * 0.5f, 1.0f);
    // The release must end the drag, or later mouse movement would go on scrolling the list.
    roll.mouseUp (event (p.translated (0.0f, travel * 0.5f), {}));
    EXPECT_FALSE (roll.shortcutEditor.scrollDragActive);
}
