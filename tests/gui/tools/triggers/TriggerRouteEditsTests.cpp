/*
 * Exercises the functions that edit one route record by menu item id and those that turn it back
 * into text, plus the source menu and the anchor slider's arithmetic. No window is involved: a
 * route from newRoute goes through a row of choices, and each choice acts on what the one before
 * it left.
 */
#include "gui/tools/triggers/TriggerRouteEdits.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using namespace quirkstave::triggerroutes;

TEST (TriggerRouteEdits, ANewRouteReadsVelocityToNoneWithTheStraightCurve)
{
    const auto r = newRoute ();
    EXPECT_EQ (sourceLabel (r), "Velocity");
    EXPECT_EQ (targetName (r), "None");
    ASSERT_EQ (r.curve.size (), 2u);
    EXPECT_DOUBLE_EQ (curveValue (r, 0.25), 0.25);
    EXPECT_DOUBLE_EQ (r.outMin, -12.0);
    EXPECT_DOUBLE_EQ (r.outMax, 12.0);
}

TEST (TriggerRouteEdits, TargetChoicesResetTheRangeAndNoneKeepsIt)
{
    struct Step
    {
        int id;
        const char* name;
        double lo, hi;
    };
    auto r = newRoute ();
    // Starts away from the default so that Pitch really has to put the range back to -12..12.
    r.outMin = 0.0;
    r.outMax = 127.0;
    // The order matters: None comes after Pitch and must show the range Pitch left. Controllers
    // are 100 plus their number, so 174 is CC74.
    const Step steps[] = {{2, "Pitch", -12.0, 12.0},
                          {1, "None", -12.0, 12.0},
                          {174, "CC74", 0.0, 127.0},
                          {6, "Velocity", 0.0, 127.0},
                          {3, "Pressure", 0.0, 127.0}};
    for (const auto& s : steps)
    {
        ASSERT_TRUE (applyTargetChoice (r, s.id)) << s.id;
        EXPECT_EQ (targetName (r), s.name);
        EXPECT_DOUBLE_EQ (r.outMin, s.lo) << s.name;
        EXPECT_DOUBLE_EQ (r.outMax, s.hi) << s.name;
    }
    EXPECT_FALSE (applyTargetChoice (r, 5));
}

TEST (TriggerRouteEdits, SourceChoicesAndBindingMarks)
{
    struct Case
    {
        int id;
        const char* label;
    };
    auto r = newRoute ();
    // Id 13 puts Velocity back before the binding ids; 51, 62 and 50 then change only the mark in
    // front of it. An id of 60 plus a number names a cue, so 62 is cue 2.
    const Case cases[] = {{10, "Note Bend"},
                          {11, "Pressure"},
                          {12, "Slide (CC74)"},
                          {20, "Pitch Wheel"},
                          {21, "CC 1"},
                          {22, "CC 11"},
                          {107, "CC 7"},
                          {13, "Velocity"},
                          {51, "\xe2\x97\x86 Velocity"},
                          {62, "\xe2\x97\x87 Velocity"},
                          {50, "Velocity"}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE (applySourceChoice (r, c.id)) << c.id;
        // The marks are UTF-8 bytes, which a juce::String built from the plain char pointer would
        // not decode.
        EXPECT_EQ (sourceLabel (r), juce::String (juce::CharPointer_UTF8 (c.label))) << c.id;
    }
    applySourceChoice (r, 62);
    EXPECT_EQ (r.boundCue, 2);
    EXPECT_FALSE (applySourceChoice (r, 1)) << "the learn is the window's";
    EXPECT_EQ (controllerName (74), "Timbre");
    EXPECT_EQ (controllerName (5), "CC 5");

    std::vector<TriggerCueRecord> cues (2);
    cues[1].name = "Chorus";
    int cueItems = 0;
    const auto menu = sourceMenu (r, cues, false, false);
    // The true makes the iterator enter submenus; without it only the top level is seen, which is
    // what the last check wants.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next ();)
        if (it.getItem ().itemID >= 60 && it.getItem ().itemID < 80)
        {
            ++cueItems;
            EXPECT_EQ (it.getItem ().text, cueItems == 1 ? "Trigger 1" : "Chorus");
            EXPECT_EQ (it.getItem ().isTicked, it.getItem ().itemID == 62);
        }
    EXPECT_EQ (cueItems, 2);
    juce::StringArray moreCcs;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next ();)
        if (it.getItem ().itemID >= 100)
            moreCcs.add (it.getItem ().text);
    EXPECT_EQ (moreCcs.joinIntoString ("|"), "Mod Wheel (CC1)|Breath (CC2)|Volume (CC7)|Pan (CC10)|Expression (CC11)|"
                                             "Sustain (CC64)|Resonance (CC71)|Timbre (CC74)");
    juce::PopupMenu::MenuItemIterator first (menu);
    ASSERT_TRUE (first.next ());
    EXPECT_EQ (first.getItem ().text, "Learn...");
    EXPECT_FALSE (first.getItem ().isEnabled) << "no source can be learned here";
}

TEST (TriggerRouteEdits, TheAnchorFollowsThePointerAndSnapsWithShift)
{
    const juce::Rectangle<float> slider (100.0f, 0.0f, 50.0f, 24.0f);
    // (115 - 100) / 50 = 0.3. Shift takes the nearest of 0, 0.5 and 1, so 0.3 goes to 0.5, 0.8 to
    // 1 and 0.1 to 0.
    EXPECT_DOUBLE_EQ (anchorAt (115.0f, slider, false), 0.3);
    EXPECT_DOUBLE_EQ (anchorAt (115.0f, slider, true), 0.5);
    EXPECT_DOUBLE_EQ (anchorAt (140.0f, slider, true), 1.0);
    EXPECT_DOUBLE_EQ (anchorAt (105.0f, slider, true), 0.0);
    EXPECT_DOUBLE_EQ (anchorAt (300.0f, slider, false), 1.0);
    // A slider without width has no position to give, and the negative result tells the caller so.
    EXPECT_LT (anchorAt (120.0f, {}, false), 0.0);
}
