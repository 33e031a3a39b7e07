/*
 * Checks how a picked colour reaches either the working design or the expression stops of notes,
 * and how typed pitches become note numbers. The fixture gives each of its tests a fresh sequence
 * and design. A test sets the target note, the selected stop and the picker colour, then calls
 * applyDesignColour, whose result tells whether notes were changed. The saved-label test works on
 * state shared by the whole process, and the pitch test runs one function over a table.
 */
#include "gui/roll/NoteDesignState.h"
#include "gui/roll/PitchEntry.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
struct DesignState : ::testing::Test
{
    NoteSequence sequence;
    NoteDesignState design;

    // The note count serves as the start, so successive notes sit at 0, 1, 2 and so on. exprGrad
    // begins at 2 so that a later change to -1 can be seen.
    int add (std::vector<ColourStop> exprStops = {})
    {
        NoteData n = test::noteOf (60, (double) sequence.getNoteCount (), 1.0);
        n.exprCol = 1;
        n.exprGrad = 2;
        n.ExprGS = std::move (exprStops);
        return sequence.addNote (n);
    }
    NoteData note (int id) const
    {
        NoteData n;
        sequence.getNote (id, n);
        return n;
    }
};
} // namespace

TEST_F (DesignState, StartsAsTheRollDefines)
{
    EXPECT_EQ (design.designTargetNoteId, -1);
    EXPECT_FLOAT_EQ (design.designHue, 0.33f);
    EXPECT_EQ (design.designColourA, 0xff22c55eu);
    EXPECT_EQ (design.designColourB, 0xff16a34au);
    EXPECT_TRUE (design.designUseDefault);
    EXPECT_DOUBLE_EQ (design.designPitchHigh, 127.0);
    const auto stops = design.gradientStops ();
    ASSERT_EQ (stops.size (), 2u) << "a solid design without middle stops";
    EXPECT_EQ (stops[0].colour, 0xff22c55eu);
    EXPECT_FLOAT_EQ (stops[1].position, 1.0f);
}

TEST_F (DesignState, PicksGoToTheEditedColourOfTheWorkingDesign)
{
    // In each row exactly one of the three colours becomes the picked 0xff0000ff. A selected
    // middle stop wins over designEditingEnd. Index 4 with a single middle stop is out of range,
    // so the pick falls through to designEditingEnd and lands on colour B.
    struct
    {
        bool editingEnd;
        int selectedStop;
        juce::uint32 a, b, middle;
    } cases[] = {
        {false, -1, 0xff0000ff, 0xff16a34a, 0xff808080},
        {true, -1, 0xff22c55e, 0xff0000ff, 0xff808080},
        {false, 0, 0xff22c55e, 0xff16a34a, 0xff0000ff},
        {true, 4, 0xff22c55e, 0xff0000ff, 0xff808080}, // past the end: back to the end colours
    };
    for (const auto& k : cases)
    {
        NoteDesignState d;
        d.designMiddleStops = {{0.5f, 0xff808080}};
        d.designEditingEnd = k.editingEnd;
        d.designSelectedStop = k.selectedStop;
        d.setPickerColour (juce::Colour (0xff0000ff));
        // False means that no note was written: without a target note the pick still changes the
        // design itself.
        EXPECT_FALSE (d.applyDesignColour (sequence, {}, {}, true));
        EXPECT_EQ (d.designColourA, k.a);
        EXPECT_EQ (d.designColourB, k.b);
        EXPECT_EQ (d.designMiddleStops[0].colour, k.middle);
        EXPECT_FALSE (d.designUseDefault) << "every pick makes the design custom";
    }
}

TEST_F (DesignState, AnExpressionStopPickWritesEveryNoteInOnePublication)
{
    const std::vector<ColourStop> stops{{0.0f, 0xff000000}, {0.5f, 0xff777777}, {1.0f, 0xffffffff}};
    const int target = add (stops), other = add (stops), untouched = add (stops);
    design.designTargetNoteId = target;
    design.designSelectedExprStop = 1;
    design.setPickerColour (juce::Colour (0xffff0000));
    const auto cached = sequence.getNotesCopy ();
    const auto version = sequence.getVersion ();
    const auto undo = sequence.getUndoPushCount ();
    // The target is written although the id list does not name it, and 999, meant as an id without
    // a note, is passed over without failing the call. The last argument asks for the undo step:
    // true for the first pick, false for the drag steps that follow it.
    ASSERT_TRUE (design.applyDesignColour (sequence, cached, {other, 999}, true));
    EXPECT_EQ (sequence.getVersion (), version + 1) << "one publication for all the notes";
    EXPECT_EQ (sequence.getUndoPushCount (), undo + 1) << "one undo step for the pick";
    for (int id : {target, other})
    {
        EXPECT_EQ (note (id).ExprGS[1].colour, 0xffff0000u) << id;
        EXPECT_EQ (note (id).exprGrad, -1) << "the gradient becomes a custom one";
    }
    EXPECT_EQ (note (untouched).ExprGS[1].colour, 0xff777777u);

    design.setPickerColour (juce::Colour (0xff00ff00));
    design.applyDesignColour (sequence, sequence.getNotesCopy (), {other}, false);
    EXPECT_EQ (sequence.getUndoPushCount (), undo + 1) << "a drag step adds no undo step";
    EXPECT_EQ (note (other).ExprGS[1].colour, 0xff00ff00u);
}

TEST_F (DesignState, AMissingTargetOrStopChangesNothing)
{
    const int id = add ({{0.0f, 1u}, {1.0f, 2u}});
    design.designSelectedExprStop = 0;
    // The listed note does have a stop 0, yet a missing target stops the whole call.
    design.designTargetNoteId = 12345;
    const auto version = sequence.getVersion ();
    EXPECT_FALSE (design.applyDesignColour (sequence, sequence.getNotesCopy (), {id}, true));
    design.designTargetNoteId = id;
    // Two stops give the valid indices 0 and 1, so 2 is the first one past the end.
    design.designSelectedExprStop = 2;
    EXPECT_FALSE (design.applyDesignColour (sequence, sequence.getNotesCopy (), {id}, true));
    EXPECT_EQ (sequence.getVersion (), version);
    EXPECT_EQ (note (id).ExprGS[0].colour, 1u);
    design.designTab = 1; // on the Shape tab an expression stop is not what the picker edits
    design.designSelectedExprStop = 0;
    EXPECT_FALSE (design.applyDesignColour (sequence, sequence.getNotesCopy (), {id}, true));
}

TEST (DesignSaved, TheLabelShowsForOneAndAHalfSecondsAfterASave)
{
    // Holds only while nothing in the same process has called markDesignSaved yet, so a test that
    // saves a design must not run before this one.
    EXPECT_FALSE (designSavedRecently ()) << "never before the first save";
    markDesignSaved ();
    // Read after the save, so the real age is never less than the offset added below. That leaves
    // up to 100 ms of delay before the 1400 check could fail, while 1600 is past the limit however
    // slow the run is.
    const auto now = juce::Time::getMillisecondCounter ();
    EXPECT_TRUE (designSavedRecently (now));
    EXPECT_TRUE (designSavedRecently (now + 1400));
    EXPECT_FALSE (designSavedRecently (now + 1600));
}

TEST (PitchEntry, NamesNumbersAndFrequenciesBecomeMidiNotes)
{
    // Names count twelve notes an octave from c0 = 0: g10 is 120 + 7 = 127, and g#10 would be 128,
    // so it is refused with -1. A name without an octave takes octave 5. In "bb4" the second b is
    // a flat: 48 + 11 - 1 = 58. Frequencies may fall slightly below note 0: 7.8 Hz gives -0.8146,
    // but 7.6 Hz, at about -1.27, is refused.
    struct Case
    {
        const char* text;
        bool hzMode;
        double note;
    } cases[] = {
        {"c5", false, 60.0},       {"60", false, 60.0},  {"a4", false, 57.0},     {"F#3", false, 42.0},
        {" 440 Hz ", false, 69.0}, {"C#", false, 61.0},  {"128", false, -1.0},    {"bb4", false, 58.0},
        {"e\u266d4", false, 51.0}, {"g-1", false, -1.0}, {"c0", false, 0.0},      {"g10", false, 127.0},
        {"g#10", false, -1.0},     {"880", true, 81.0},  {"5hz", false, -1.0},    {"7.6hz", false, -1.0},
        {"7.8hz", false, -0.8146}, {"", false, -1.0},    {"hz", false, -1.0},     {"loud", false, -1.0},
        {"h4", false, -1.0},       {"c4x", false, -1.0}, {"c99999", false, -1.0}, {"60.5", false, 60.5},
        {"-3", false, -1.0},       {"0", true, -1.0},
    };
    for (const auto& c : cases)
    {
        const auto text =
            juce::String (juce::CharPointer_UTF8 (c.text)).replace ("\\u266d", juce::String::charToString (0x266d));
        EXPECT_NEAR (parsePitchEntry (text, c.hzMode, 440.0), c.note, 1e-3) << c.text;
    }
    // A bare 128 is refused as a note number, but with the unit it becomes about note 47.62.
    EXPECT_NEAR (parsePitchEntry ("128hz", false, 440.0), 12.0 * std::log2 (128.0 / 440.0) + 69.0, 1e-9)
        << "hz reads a frequency in Note mode too";
    EXPECT_EQ (parsePitchEntry ("440", true, 0.0), -1.0) << "no reference pitch";
}
