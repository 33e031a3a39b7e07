/*
 * Feeds chosen window widths, scales and text measures to the header's layout functions and checks
 * the rectangles, flags and texts that come back, without opening a window. The helpers build the
 * input and list the items that count as shown; input and text measures have to be made with the
 * same scale. Two of the tests sweep through whole ranges of widths, looking for overlaps and for
 * the order in which items are given up, while others compare single cases with worked values.
 */
#include "gui/editor/HeaderLayout.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Text widths proportional to their length and the scale, as the real fonts roughly are.
HeaderTextMeasure measurer (float s)
{
    HeaderTextMeasure m;
    // The scale is captured by value because the functions outlive this call. At scale 1 the nine
    // characters of "MPE: 48st" measure 63 px.
    m.pillWidth = [s] (const juce::String& t) { return 7.0f * (float) t.length () * s; };
    m.labelWidth = [s] (const juce::String& t) { return 5.5f * (float) t.length () * s; };
    return m;
}

HeaderInputs inputs (int width, float s)
{
    HeaderInputs in;
    in.width = width;
    in.height = 800;
    in.scale = s;
    // The logo widths the paint measures: the mark, then "v" and the number.
    in.logoCompactWidth = 18.0f * s + 1888.0f * (11.0f * s / 193.0f) + 6.0f * s;
    // At scale 1 the compact logo comes to about 131.6 px and the full one, with the version, to
    // 72 px more, about 203.6.
    in.logoFullWidth = in.logoCompactWidth + 14.0f * s + 2.0f * s + 6.0f * s + 48.0f * s + 2.0f * s;
    return in;
}

int px (float v)
{
    // The cast drops the fraction instead of rounding, so 4.5 becomes 4. Expected sizes have to be
    // cut the same way as the layout's whole-pixel ones.
    return (int) v;
}

std::vector<std::pair<const char*, juce::Rectangle<int>>> visibleItems (const HeaderPlacement& p,
                                                                        const HeaderInputs& in)
{
    std::vector<std::pair<const char*, juce::Rectangle<int>>> items = {
        {"settings", p.settings}, {"file", p.file},     {"playlist", p.playlist},   {"pill", p.pill}, {"play", p.play},
        {"mic", p.mic},           {"record", p.record}, {"metronome", p.metronome}, {"loop", p.loop}, {"bpm", p.bpm}};
    // Items that are not shown are left out, because their rectangles mean nothing and could cause
    // false overlaps.
    if (! in.midiEffectEdition)
        items.insert (items.end (), {{"synthTab", p.synthTab}, {"mixer", p.mixer}, {"sound", p.sound}});
    if (in.fullscreenVisible)
        items.push_back ({"fullscreen", p.fullscreen});
    if (p.layout.showUndoRedo)
        items.insert (items.end (), {{"undo", p.undo}, {"redo", p.redo}});
    if (p.followVisible)
        items.push_back ({"follow", p.follow});
    // Follow and Reveal may share one rectangle. It is listed once then, since listing it twice
    // would be reported as an overlap.
    if (p.revealVisible && ! (p.followVisible && p.follow == p.reveal))
        items.push_back ({"reveal", p.reveal});
    if (p.layout.showScope)
        items.push_back ({"scope", p.scope});
    return items;
}
} // namespace

TEST (HeaderLayout, AWideWindowGivesNothingUp)
{
    for (float s : {0.75f, 1.0f, 2.0f})
    {
        const auto p = layoutHeader (inputs (4000, s), measurer (s));
        const auto& L = p.layout;
        EXPECT_TRUE (p.fits);
        EXPECT_TRUE (L.showVersion && L.showScope && L.showStateText && L.showUndoRedo && L.showLogo
                     && L.showFollowReveal);
        EXPECT_FALSE (L.shortStateLabel || L.compactPill);
        EXPECT_FLOAT_EQ (L.scopeWidth, 56.0f * s);
        EXPECT_EQ (L.synthTabWidth, px (100.0f * s));
        EXPECT_EQ (p.buttonWidth, px (28.0f * s));
        EXPECT_EQ (p.transportGroup.getWidth (), 6 * px (28.0f * s));
        EXPECT_EQ (p.headerHeight, px (48.0f * s));
    }
}

TEST (HeaderLayout, TempoWidthFollowsItsDigits)
{
    const struct
    {
        // The width follows the digits shown, not the raw value: 120.0004 and 99.9999 both get the
        // 92 px of a whole tempo. Two digits take no less room than three, as 60 at scale 0.75
        // gives 92 * 0.75 = 69.
        double tempo;
        float s;
        int width;
    } table[] = {{120.0, 1.0f, 92},  {120.5, 1.0f, 100},  {96.125, 1.0f, 104}, {120.0004, 1.0f, 92},
                 {120.5, 2.0f, 200}, {96.125, 1.5f, 156}, {60.0, 0.75f, 69},   {99.9999, 1.0f, 92}};
    for (const auto& row : table)
        EXPECT_EQ (tempoDisplayWidth (row.tempo, row.s), row.width) << row.tempo << " at " << row.s;
}

TEST (HeaderLayout, PillTextsFollowTheOutputMode)
{
    OutputPillState mpe;
    EXPECT_EQ (outputPillText (mpe), "MPE: 48st");
    mpe.managerRange = 2;
    EXPECT_EQ (outputPillText (mpe), "PW: 2st   MPE: 48st");
    OutputPillState pw;
    pw.singleChannel = true;
    pw.bendRange = 12;
    // Both flags are set on purpose: single channel wins, so the text is the PW one and not the
    // MULTI one.
    pw.multiChannel = true;
    EXPECT_EQ (outputPillText (pw), "PW: 12st");
    OutputPillState multi;
    multi.multiChannel = true;
    multi.firstChannel = 2;
    multi.channelCount = 9;
    EXPECT_EQ (outputPillText (multi), "MULTI 2-9: 48st");
    EXPECT_EQ (compactPillText (multi), "48st");
}

TEST (HeaderLayout, EveryWidthFromTheMinimumFitsWithNothingOverlapping)
{
    // Counting in whole percent keeps the scales exact; 50 to 200 in steps of 25 gives 0.5 to 2.0.
    for (int percent = 50; percent <= 200; percent += 25)
    {
        const float s = percent / 100.0f;
        for (bool fx : {false, true})
            for (bool standalone : {false, true})
                for (int width = px (600.0f * s); width <= 4000; width += 3)
                {
                    auto in = inputs (width, s);
                    in.midiEffectEdition = fx;
                    in.fullscreenVisible = standalone;
                    // A tempo with three decimals has the widest display in the table above, 104
                    // px at scale 1, which makes the row harder to fit.
                    in.tempo = 96.125;
                    const auto p = layoutHeader (in, measurer (s));
                    const auto where = juce::String (width) + " px at " + juce::String (percent) + " %"
                                       + (fx ? " (MIDI FX)" : "") + (standalone ? " (standalone)" : "");
                    ASSERT_TRUE (p.fits) << where;
                    const auto items = visibleItems (p, in);
                    const juce::Rectangle<int> header (0, 0, width, p.headerHeight);
                    for (size_t i = 0; i < items.size (); ++i)
                    {
                        ASSERT_TRUE (header.contains (items[i].second))
                            << items[i].first << " outside the header at " << where;
                        // Starting at i + 1 looks at each pair once and never compares an item
                        // with itself.
                        for (size_t j = i + 1; j < items.size (); ++j)
                            ASSERT_FALSE (items[i].second.intersects (items[j].second))
                                << items[i].first << " overlaps " << items[j].first << " at " << where;
                    }
                    // The centre group keeps clear of the logo block and of the right group.
                    const float leftLimit = 12.0f * s + p.layout.leftAndStateWidth;
                    // One pixel of slack, because the limit is a float while the pill's position
                    // is a whole number.
                    ASSERT_GE ((float) p.pill.getX (), leftLimit - 1.0f) << where;
                    const auto centreEnd = (p.followVisible || p.revealVisible)
                                               ? juce::jmax (p.follow.getRight (), p.reveal.getRight ())
                                               : p.bpm.getRight ();
                    // The right group begins with Undo, or with the File button once Undo and Redo
                    // have been given up.
                    const int rightStart = p.layout.showUndoRedo ? p.undo.getX () : p.file.getX ();
                    ASSERT_LE (centreEnd, rightStart) << where;
                    // Lower bounds for what may shrink: a button goes from 28 px at scale 1 to 20
                    // at the least, so narrow windows still leave something to click.
                    ASSERT_GE (p.buttonWidth, px (20.0f * s));
                    ASSERT_GE (p.tempoWidth, px (72.0f * s));
                    if (! fx)
                    {
                        ASSERT_GE (p.layout.synthTabWidth, px (60.0f * s));
                    }
                }
    }
}

TEST (HeaderLayout, ThingsAreGivenUpInTheirFixedOrder)
{
    for (auto [s, timeline] : {std::pair{0.75f, false}, {1.0f, false}, {1.0f, true}, {1.5f, true}, {2.0f, false}})
    {
        // Each flag, once given up as the window narrows, stays given up; a later step is never
        // taken while an earlier one that applies is not.
        int lastLevel = 0;
        // Goes down one pixel at a time, so each width is compared with the one just above it and
        // no switching point is skipped.
        for (int width = 4000; width >= px (600.0f * s); --width)
        {
            auto in = inputs (width, s);
            in.arrangementTrivial = ! timeline;
            const auto p = layoutHeader (in, measurer (s));
            const auto& L = p.layout;
            // The index is the order of giving up. The scope appears twice, first shrinking and
            // later gone; the first entry also counts a removed scope, or that step would seem to
            // be undone.
            const bool steps[] = {L.scopeWidth < 56.0f * s || ! L.showScope,
                                  L.shortStateLabel,
                                  ! L.showFollowReveal,
                                  ! L.showVersion,
                                  ! L.showScope,
                                  ! L.showStateText,
                                  L.compactPill,
                                  ! L.showUndoRedo,
                                  ! L.showLogo};
            int level = 0;
            for (int i = 0; i < (int) std::size (steps); ++i)
                if (steps[i])
                {
                    // Only a label with a suffix can shorten.
                    for (int k = 0; k < i; ++k)
                        ASSERT_TRUE (steps[k] || (k == 1 && ! L.timelineLabel))
                            << "step " << i << " before step " << k << " at " << width << " px, " << s;
                    // The level is the last step taken plus one, and 0 means nothing was given up.
                    // With the scope shrunk and the state label short, it is 2.
                    level = i + 1;
                }
            ASSERT_GE (level, lastLevel) << "a narrower window got back something at " << width << " px, " << s;
            lastLevel = level;
            if (L.scopeWidth < 56.0f * s && L.showScope)
            {
                // From 56 down to 24 px at scale 1; below that the scope is dropped instead. The
                // small margin allows for float rounding.
                ASSERT_GE (L.scopeWidth, 24.0f * s - 1e-3f) << "the scope shrinks by at most 32 s";
            }
        }
        // Level 6 means that at least the state text is gone at the minimum width, so the sweep
        // has really passed through the earlier steps.
        EXPECT_GE (lastLevel, 6) << "the minimum width needs most of the steps at " << s;
    }
}

TEST (HeaderLayout, SwitchedOnFollowOrRevealStaysVisible)
{
    const float s = 1.0f;
    for (auto [follow, reveal] : {std::pair{true, false}, {false, true}, {true, true}})
        for (int width : {600, 700, 900})
        {
            auto in = inputs (width, s);
            in.followOn = follow;
            in.revealOn = reveal;
            const auto p = layoutHeader (in, measurer (s));
            EXPECT_TRUE (p.layout.showFollowReveal);
            EXPECT_TRUE (! follow || p.followVisible) << width;
            EXPECT_TRUE (! reveal || p.revealVisible) << width;
            // Covers the case where Reveal alone is switched on and there is no room for both.
            // Reveal then has to sit 6 px right of the tempo display, leaving no gap for Follow.
            if (reveal && ! follow && ! (p.followVisible && p.revealVisible))
            {
                EXPECT_EQ (p.reveal.getX (), p.bpm.getRight () + px (6.0f * s)) << "Reveal takes Follow's place";
            }
        }
}

TEST (HeaderLayout, ARowBelowAShortHeaderGetsNothing)
{
    auto in = inputs (1000, 1.0f);
    in.height = 30;
    // At scale 1 the header would be 48 px high, but the window has 30, so it takes all of that
    // and leaves nothing below.
    EXPECT_EQ (layoutHeader (in, measurer (1.0f)).headerHeight, 30);
}

TEST (HeaderLayout, PlaylistRowHeights)
{
    const struct
    {
        // At scale 1 the heights fit 24 px plus 24 per track: 3 tracks give 96 and 6 give 168,
        // where it stops growing. One track gets 64, not 48. Half the room is the upper limit, so
        // 200 gives 100, but not below 40 px unless the room itself is smaller, as with 30.
        int tracks, room;
        float s;
        int height;
    } table[] = {{1, 800, 1.0f, 64},  {0, 800, 1.0f, 64}, {3, 800, 1.0f, 96}, {6, 800, 1.0f, 168}, {9, 800, 1.0f, 168},
                 {6, 200, 1.0f, 100}, {6, 60, 1.0f, 40},  {6, 30, 1.0f, 30},  {3, 800, 2.0f, 192}, {1, 800, 0.5f, 40}};
    for (const auto& row : table)
        EXPECT_EQ (playlistRowHeight (row.tracks, row.room, row.s), row.height)
            << row.tracks << " tracks, " << row.room;
}
