/*
 * Checks how a note design travels between the roll's current design, a remembered source note and
 * the notes in the sequence. Cases run on a fixture with three notes, call the roll directly or
 * paint a frame, and then read the result back from the sequence by note id. Undo push counts and
 * versions are compared around a write to see how many steps it took. The theme is one shared
 * object, so the fixture selects skin 0 first and the hex entry case puts the theme back from a
 * saved copy.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/RollPainting.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct DesignFixture : ::testing::Test
{
    // Member order matters: JUCE has to be initialised before the roll is built, and the roll is
    // built on the sequence. Destruction runs the other way round, so the roll goes first and JUCE
    // last.
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    int a = 0, b = 0, c = 0;

    // The notes are added straight to the sequence, on pitches 60, 62 and 64, so the roll has to
    // be synced before a case can rely on its copy.
    DesignFixture ()
    {
        Theme::get ().setSkinIndex (0);
        roll.setBounds (0, 0, 800, 500);
        a = sequence.addNoteAt (60, 0.0, 1.0);
        b = sequence.addNoteAt (62, 1.0, 1.0);
        c = sequence.addNoteAt (64, 2.0, 1.0);
        roll.syncFromModel ();
    }

    // Reads from the sequence and not from the roll's copy, so a case sees what was really
    // written. An unknown id fails the test but still returns a note, and the case goes on.
    NoteData note (int id) const
    {
        NoteData n;
        EXPECT_TRUE (sequence.getNote (id, n));
        return n;
    }

    // Its colours and its width of 0.6 differ from the defaults, so a note that received this
    // design can be told from one that did not.
    CurrentNoteDesign redDesign () const
    {
        CurrentNoteDesign d;
        d.inUse = d.hasCustomColours = true;
        d.colA = 0xFFFF0000u;
        d.colB = 0xFF800000u;
        d.lineW = 0.6f;
        d.wSrc = 1;
        d.wRng = 2;
        return d;
    }
};
} // namespace

// A negative line width stands for the global width, and -1 in a lane field names no lane.
TEST_F (DesignFixture, TheDesignStartsWithItsDefaults)
{
    const auto& d = roll.design.currentNoteDesign;
    EXPECT_EQ (d.colA, 0xFF22C55Eu);
    EXPECT_EQ (d.colB, 0xFF16A34Au);
    EXPECT_EQ (d.lineW, -1.0f);
    EXPECT_EQ (d.ptCol, 0xFFFBBF24u);
    EXPECT_EQ (d.exprCCLane, -1);
    EXPECT_EQ (d.wCC, -1);
    EXPECT_FALSE (d.inUse);
    EXPECT_EQ (roll.rollView.playheadColour, 0xFFFBBF24u);
}

// One call is one step however many notes it names, and an empty list takes none. The count is
// still undoSteps + 1 after the undo, so the counter tells pushes and does not fall when a step is
// undone.
TEST_F (DesignFixture, ApplyingToSeveralNotesIsOneUndoStep)
{
    roll.design.currentNoteDesign = redDesign ();
    const auto undoSteps = sequence.getUndoPushCount ();
    roll.applyCurrentDesignToNotes ({a, c});
    EXPECT_EQ (sequence.getUndoPushCount (), undoSteps + 1);
    EXPECT_EQ (note (a).colA, 0xFFFF0000u);
    EXPECT_EQ (note (c).wRng, 2);
    EXPECT_FALSE (note (b).hasCustomColours);
    EXPECT_EQ (roll.getSyncedVersion (), (std::int64_t) sequence.getVersion ()); // synced afterwards

    sequence.undo ();
    EXPECT_FALSE (note (a).hasCustomColours);
    EXPECT_FALSE (note (c).hasCustomColours);

    roll.applyCurrentDesignToNotes ({}); // nothing to do, no step
    EXPECT_EQ (sequence.getUndoPushCount (), undoSteps + 1);
}

TEST_F (DesignFixture, ANewNoteCopiesTheSourceEvenAfterTheSourceWasDeleted)
{
    {
        // The inner scope ends the edit before the roll reads the sequence again, and the note
        // pointer is used only inside it.
        NoteSequence::ScopedEdit edit (sequence);
        auto* n = edit.findNoteForEdit (a);
        n->hasCustomColours = true;
        n->colA = 0xFF0000FFu;
        n->colB = 0xFF000080u;
        n->lineW = 0.8f;
        n->wSrc = 4;
        n->hasPointColour = true;
        n->ptCol = 0xFF123456u;
        edit.publish ();
    }
    // The design is captured here, while the note still exists. After the removal below there
    // would be no note left to read it from.
    roll.design.setDesignSource (a);
    ASSERT_TRUE (roll.design.designSourceValid);

    {
        NoteSequence::ScopedEdit edit (sequence);
        edit.removeNotes ({a});
        edit.publish ();
    }
    const int fresh = sequence.addNoteAt (67, 4.0, 1.0);
    roll.copySourceDesignToNote (fresh);
    const auto n = note (fresh);
    EXPECT_TRUE (n.hasCustomColours);
    EXPECT_EQ (n.colA, 0xFF0000FFu);
    EXPECT_EQ (n.lineW, 0.8f);
    EXPECT_EQ (n.wSrc, 4);
    EXPECT_EQ (n.ptCol, 0xFF123456u);
}

TEST_F (DesignFixture, ASourceFromAnotherSequenceOrGenerationIsForgotten)
{
    roll.design.setDesignSource (a);
    // The remembered id belongs to none of the notes now in the sequence. Unlike after a plain
    // deletion, the captured design must not be used any more, so the next copy clears the source
    // to -1.
    sequence.replaceNotesWithNewIds (sequence.getNotesCopy ()); // every note gets a new id
    const int fresh = sequence.addNoteAt (67, 4.0, 1.0);
    roll.copySourceDesignToNote (fresh);
    EXPECT_EQ (roll.design.designSourceId, -1);
    EXPECT_FALSE (roll.design.designSourceValid);
    EXPECT_TRUE (note (fresh).desDef) << "only the current design, the theme's look, reached the note";
}

// Every new note gets the current design first: with none in use, the theme's look.
TEST_F (DesignFixture, WithNoDesignInUseANewNoteTakesTheThemesLook)
{
    {
        NoteSequence::ScopedEdit edit (sequence);
        auto* n = edit.findNoteForEdit (b);
        // Values that the theme's look has to overwrite: the width returns to -1 and the
        // expression colour to 0.
        n->lineW = 0.4f;
        n->exprCol = 3;
        edit.publish ();
    }
    ASSERT_FALSE (roll.design.currentNoteDesign.inUse);
    roll.copySourceDesignToNote (b);
    const auto n = note (b);
    EXPECT_TRUE (n.desDef);
    EXPECT_EQ (n.lineW, -1.0f);
    EXPECT_EQ (n.exprCol, 0);
    const auto stops = themeNoteGradientStops ();
    ASSERT_FALSE (stops.empty ());
    // One or two stops fit in the note's colour pair, so the first stop is looked for in colA.
    // From three stops up they are kept as a list, and its length is compared.
    if (stops.size () < 3)
        EXPECT_EQ (n.colA, stops.front ().colour);
    else
        EXPECT_EQ (n.colStops.size (), stops.size ());
}

// Source and current design both follow the theme here, so there is nothing to copy, and the new
// look must arrive without the source's extras.
TEST_F (DesignFixture, ASourceThatFollowsTheThemeLikeTheDesignChangesNothing)
{
    // The source's own expression gradient would come along with a copy of its design.
    {
        NoteSequence::ScopedEdit edit (sequence);
        auto* n = edit.findNoteForEdit (a);
        n->desDef = true;
        n->ExprGS = {{0.0f, 0xFF112233u}, {1.0f, 0xFF445566u}};
        edit.publish ();
    }
    roll.design.setDesignSource (a);
    roll.copySourceDesignToNote (b);
    EXPECT_TRUE (note (b).ExprGS.empty ());
    EXPECT_TRUE (note (b).desDef);
}

TEST_F (DesignFixture, RowColoursAndFlatExpressionDefaults)
{
    // The flag in the middle decides whether a row's colour counts: it is on for 62, so note b
    // takes 0xFF336699 for both ends, and off for 64, so note c keeps the theme's colours.
    roll.getNaming ().rowInfo[62] = {"Snare", true, 0xFF336699u};
    roll.getNaming ().rowInfo[64] = {"Hat", false, 0xFF999999u};
    roll.applyRowColourToNote (b, 62);
    roll.applyRowColourToNote (c, 64);
    EXPECT_EQ (note (b).colA, 0xFF336699u);
    EXPECT_EQ (note (b).colB, 0xFF336699u);
    EXPECT_FALSE (note (c).hasCustomColours);

    struct Case
    {
        int mode;
        double pressure, slide, pan;
    };
    roll.design.expressionDefaults.manualPressure = 0.7;
    roll.design.expressionDefaults.manualSlide = 0.2;
    roll.design.expressionDefaults.manualPan = 0.9;
    roll.design.expressionDefaults.lastPressure = 0.4;
    roll.design.expressionDefaults.lastSlide = 0.6;
    roll.design.expressionDefaults.lastPan = 0.1;
    // Mode 0 takes the last values and mode 1 the manual ones. All six numbers differ, so pressure
    // reads 0.4 in mode 0 and 0.7 in mode 1, and a mix-up between curves would show too.
    for (const auto& k : {Case{0, 0.4, 0.6, 0.1}, Case{1, 0.7, 0.2, 0.9}})
    {
        roll.design.expressionDefaults.mode = k.mode;
        roll.applyExpressionDefaults (a);
        const auto n = note (a);
        for (const auto& [curve, edited, value] :
             {std::tuple{&n.PressP, n.prEd, k.pressure}, std::tuple{&n.SlideP, n.slEd, k.slide},
              std::tuple{&n.PanP, n.paEd, k.pan}})
        {
            // A flat default is two points of equal value at times 0 and 1. The size is asserted
            // because both points are indexed below.
            ASSERT_EQ (curve->size (), 2u) << k.mode;
            EXPECT_EQ ((*curve)[0].t, 0.0);
            EXPECT_EQ ((*curve)[1].t, 1.0);
            EXPECT_DOUBLE_EQ ((*curve)[0].v, value);
            EXPECT_DOUBLE_EQ ((*curve)[1].v, value);
            EXPECT_EQ ((*curve)[0].hox, 0.0);
            EXPECT_TRUE (edited);
        }
    }
}

TEST_F (DesignFixture, TheHexEntryAppliesOnlyAValidColour)
{
    auto& theme = Theme::get ();
    const auto savedTheme = theme.toXml ();
    struct Case
    {
        const char* text;
        juce::uint32 picked; // 0 = ignored
    };
    // Six digits give an opaque colour, and with eight the first two are the alpha. "0x00A0FF"
    // loses its x and becomes 000A0FF, seven digits, so it is ignored. "#1E90FF8000" is cut to
    // "#1E90FF80" and read with alpha 1E. For "#00000080" the length of the text counts, not the
    // size of the number.
    const Case cases[] = {
        {"#1E90FF", 0xff1e90ffu},
        {"1e90ff", 0xff1e90ffu},
        {"#801E90FF", 0x801e90ffu},
        {"  #00FF00 ", 0xff00ff00u}, // the field refuses the spaces
        {"0x00A0FF", 0},             // the field refuses the x: seven digits
        {"#80#1E90FF", 0x801e90ffu}, // and a second hash sign
        {"#0A0B0C", 0xff0a0b0cu},
        {"#00000080", 0x00000080u}, // leading zeros keep their digits
        {"#12345", 0},
        {"#GGGGGG", 0},
        {"#1E90FF8000", 0x1e90ff80u}, // the field stops at nine characters
    };
    roll.design.themeColours.selectThemeColourSlot (4); // "Accent"
    // Pasting hands the field's filter the whole text at once, typing hands it one character at a
    // time. Both ways have to end in the same colour.
    for (const bool keyByKey : {false, true})
        for (const auto& k : cases)
        {
            // Typed or pasted: the text goes through the field's own filter.
            theme.setCustomColour (2, 0);
            // The custom colour was cleared to 0 just before, so a text that is ignored leaves 0
            // for the comparison below.
            roll.design.showDesignHexEntry ({10, 10, 120, 24});
            ASSERT_NE (roll.design.hexColourEntry, nullptr);
            EXPECT_EQ (roll.design.hexColourEntry->getParentComponent (), &roll);
            const juce::String text (k.text);
            if (keyByKey)
                for (int i = 0; i < text.length (); ++i)
                    roll.design.hexColourEntry->insertTextAtCaret (juce::String::charToString (text[i]));
            else
                roll.design.hexColourEntry->insertTextAtCaret (text);
            // True applies the text and false drops it; the entry is gone after either.
            roll.closeHexColourEntry (true);
            EXPECT_EQ (roll.design.hexColourEntry, nullptr) << k.text; // closed either way
            EXPECT_EQ (theme.customSkin ().accent, k.picked) << k.text << (keyByKey ? " typed" : " pasted");
        }
    EXPECT_EQ (theme.skinIndex (), 12) << "an edit makes Custom current";
    // The entry is a child of the roll, so each of the 22 openings above must have removed its own
    // again.
    EXPECT_EQ (roll.getNumChildComponents (), 0);

    // The playhead slot also takes it as the roll's playhead colour; cancel applies nothing.
    roll.design.themeColours.selectThemeColourSlot (7);
    roll.design.showDesignHexEntry ({10, 10, 120, 24});
    roll.design.hexColourEntry->setText ("#FF8800");
    roll.closeHexColourEntry (true);
    EXPECT_EQ (roll.rollView.playheadColour, 0xffff8800u);
    EXPECT_EQ (theme.customSkin ().playheadColor, 0xffff8800u);
    float h = 0, s = 0, v = 0;
    juce::Colour (0xffff8800u).getHSB (h, s, v);
    // The colour picker has to follow the typed colour as well, so its hue is compared with the
    // one JUCE works out.
    EXPECT_FLOAT_EQ (roll.design.themeColours.hue, h);
    roll.design.showDesignHexEntry ({10, 10, 120, 24});
    roll.design.hexColourEntry->setText ("#000000");
    roll.closeHexColourEntry (false);
    EXPECT_EQ (roll.rollView.playheadColour, 0xffff8800u);
    roll.closeHexColourEntry (true); // none open: nothing happens
    theme.fromXml (*savedTheme);
}

TEST_F (DesignFixture, TheMpeRecordModalOpens)
{
    EXPECT_FALSE (roll.panels.mpeRecordModalOpen);
    roll.showMpeRecordModal ();
    EXPECT_TRUE (roll.panels.mpeRecordModalOpen);
}

// A new primary note is noticed while the roll paints, not when focusedNoteId is written, so each
// change of it here is followed by a painted frame.
TEST_F (DesignFixture, ANewPrimarySelectionBecomesTheDesignSourceOnceAtTheNextFrame)
{
    {
        NoteSequence::ScopedEdit edit (sequence);
        edit.findNoteForEdit (b)->och = 3;
        edit.publish ();
    }
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = b;
    test::paintRoll (roll);
    EXPECT_EQ (roll.design.designSourceId, b);
    EXPECT_TRUE (roll.design.designSourceValid);
    EXPECT_EQ (roll.design.currentNoteDesign.outputChannel, 3) << "the design takes the note's output channel";

    // The same note selected again is not taken again: a source picked meanwhile stays.
    roll.design.setDesignSource (c);
    test::paintRoll (roll);
    EXPECT_EQ (roll.design.designSourceId, c);
    roll.rollView.focusedNoteId = -1;
    test::paintRoll (roll);
    EXPECT_EQ (roll.design.designSourceId, c) << "no primary note forgets nothing";
    // A different note is a new selection, so it replaces the source picked by hand, and its
    // channel 0 replaces the earlier 3.
    roll.rollView.focusedNoteId = a;
    test::paintRoll (roll);
    EXPECT_EQ (roll.design.designSourceId, a);
    EXPECT_EQ (roll.design.currentNoteDesign.outputChannel, 0);
}
