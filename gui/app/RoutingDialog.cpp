/*
 * Draws a three-page settings panel by hand and handles its pointer and keyboard input. Each paint
 * records in hits the rectangles of the controls it drew, and the mouse handlers test the pointer
 * against those, so drawing and clicking share one layout and a control that was not drawn cannot
 * be hit. Clicks change the dialog's own fields and then call apply or a callback. A number entry,
 * open while editingField is 0 or more, lies over the panel and takes clicks and keys first. A 100
 * ms timer fetches new values and repaints.
 */
#include "gui/app/RoutingDialog.h"
#include "base/BendRange.h"

#include "appearance/Theme.h"
#include "gui/kit/IconPaths.h"
#include "gui/kit/UiFonts.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <utility>

namespace quirkstave
{
namespace
{
// Scales the three colour parts and leaves the alpha, so a translucent accent stays as translucent
// when darkened; 0.88 times 10/11 gives 0.8.
juce::Colour times (juce::Colour c, float f)
{
    return juce::Colour::fromFloatRGBA (c.getFloatRed () * f, c.getFloatGreen () * f, c.getFloatBlue () * f,
                                        c.getFloatAlpha ());
}

/** The filled look of a chosen chip or card: its colour from 10/11 down to 5/7. */
void fillChosen (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> r, juce::Colour c)
{
    g.setGradientFill (juce::ColourGradient (times (c, 10.0f / 11.0f), r.getX (), r.getY (), times (c, 5.0f / 7.0f),
                                             r.getX (), r.getBottom (), false));
    g.fillPath (shape);
    g.setColour (c.withMultipliedAlpha (2.0f / 3.0f));
    g.strokePath (shape, juce::PathStrokeType (0.8f));
}

void fillPlain (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> r)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xe0080c14), r.getX (), r.getY (), juce::Colour (0xf0040810),
                                             r.getX (), r.getBottom (), false));
    g.fillPath (shape);
    g.setColour (juce::Colour (0xff475569));
    g.strokePath (shape, juce::PathStrokeType (0.8f));
}

/** A rectangle with only some corners rounded. */
juce::Path roundedSides (juce::Rectangle<float> r, float corner, bool left, bool right, bool top = true,
                         bool bottom = true)
{
    juce::Path p;
    // A corner is rounded only when both sides it touches are: with bottom false the two lower
    // corners stay square, as on the tabs, and the first chip of a row passes only left. JUCE
    // takes the flags as top left, top right, bottom left, bottom right.
    p.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), corner, corner, left && top,
                           right && top, left && bottom, right && bottom);
    return p;
}

juce::Colour accent ()
{
    return Theme::get ().accent ();
}

// Indexed by editingField, so the order must stay that of the values in openEntry and the targets
// in commitEntry: 0 to 2 are the bend ranges and 3 is the offset.
const char* const entryTitles[] = {"Pitch Wheel Range", "MPE Per-Note Range", "Global Wheel Range", "Playback Offset"};
const char* const entryHelp[] = {"How far the wheel bends. Match your synth's setting.",
                                 "How far a single note can slide on its own channel.",
                                 "How far the wheel bends every sounding note at once.",
                                 "Milliseconds. Negative sends the sketch early, positive late."};
// The loops that draw and click the chips count four presets, so both tables need that length. Row
// 2 uses the second table, rows 0 and 1 the first.
constexpr int presetsWide[] = {2, 12, 24, 48};
constexpr int presetsGlobal[] = {1, 2, 7, 12};
} // namespace

RoutingDialog::RoutingDialog ()
{
    setWantsKeyboardFocus (true);
    startTimer (100);
}

RoutingDialog::~RoutingDialog ()
{
    stopTimer ();
}

void RoutingDialog::takeInputNames (const juce::StringArray& names, juce::uint32 nowMs)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    inputNames = names;
    if (names.isEmpty ())
        return;
    // Measured against the last list that had ports: plugging one in after all were gone still
    // shows which one is new.
    const auto before = std::exchange (lastNonEmptyInputNames, names);
    // The first list ever seen has nothing to be compared with, so none of its ports counts as
    // new. After A, then no ports, then A and B, only B is new.
    if (before.isEmpty ())
        return;
    for (int i = 0; i < names.size (); ++i)
        if (! before.contains (names[i]))
        {
            // Only the first new name is marked. nowMs must come from
            // juce::Time::getMillisecondCounter, since paintPageOne subtracts the stored time from
            // that counter to end the highlight.
            newPortIndex = i;
            newPortTime = nowMs;
            if (i > firstVisibleRow + 3)
                firstVisibleRow = i - 3;
            else if (i < firstVisibleRow)
                firstVisibleRow = i;
            // With seven ports and the view at row 0, a new one at index 6 moves the view to 3, so
            // that rows 3 to 6 show. The clamp keeps the four rows inside the list.
            firstVisibleRow = juce::jlimit (0, juce::jmax (0, names.size () - 4), firstVisibleRow);
            return;
        }
}

void RoutingDialog::timerCallback ()
{
    // Values are fetched before the repaint is asked for, so that it shows them. The steady
    // repaint also blinks the entry's cursor and ends the highlight of a new port, which have no
    // timer of their own.
    if (onRefresh)
        onRefresh ();
    repaint ();
}

//================================================================================================ status

RoutingDialog::PortStatus RoutingDialog::statusOfInput (int index) const
{
    const auto& name = inputNames[index];
    // Ages are in milliseconds and a negative one means that nothing has been heard; a list
    // shorter than the ports gives -1 too, so a port just added reads as silent.
    const int channelAge = index < channelMessageAgeMs.size () ? channelMessageAgeMs[index] : -1;
    const int anyAge = index < anyMessageAgeMs.size () ? anyMessageAgeMs[index] : -1;
    const bool open = enabledInputs.contains (name);
    const bool receiving = open && channelAge >= 0 && channelAge <= 1199;
    const bool alive = open && anyAge >= 0 && anyAge <= 2999;
    // The order of the tests ranks the states. A failed port says so whatever its ages are, but
    // still carries the receiving flag that draws the ring around its dot.
    if (failedInputs.contains (name))
        return {"in use elsewhere", juce::Colour (0xfff87171), receiving};
    if (receiving)
        return {"receiving", accent (), true};
    // An open port gets here only at 1200 ms or later: 4300 gives "4s since last note". Past this
    // test an open port has no channel message on record, so alive rests on other traffic.
    if (open && channelAge >= 0)
        return {juce::String (channelAge / 1000) + "s since last note", juce::Colour (0xff8b97a8), false};
    if (alive)
        return {"connected, idle", juce::Colour (0xff8b97a8), false};
    if (! open)
        return {"off", juce::Colour (0xff555568), false};
    return {"on - nothing yet", juce::Colour (0xff555568), false};
}

//================================================================================================ painting

void RoutingDialog::paint (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const float s = currentUiScale ();
    // Emptied first, so that controls this paint leaves out, such as those of the other pages,
    // keep no rectangle from an earlier one.
    hits = {};
    g.fillAll (juce::Colour (0xcc000000));

    const float W = 500.0f * s;
    {
        // Every page is measured (below the tabs, 98 s under the panel's top), so the panel has one
        // size on all of them: a panel that grew on a tab click re-centred, and the next tab click
        // landed on a control of the page.
        content = {0.0f, 0.0f, W - 48.0f * s, 0.0f};
        // The page painters do their real layout here, but the empty clip region keeps them from
        // drawing. The saved state puts the clip back at the end of the block.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (juce::Rectangle<int> ());
        for (int page = 0; page < 3; ++page)
        {
            // paintSection clears this flag at its first heading, so it must be set again before
            // each page.
            firstSection = true;
            const float top = 98.0f * s;
            const float end = page == 0   ? paintPageZero (g, top)
                              : page == 1 ? paintPageOne (g, top)
                                          : paintPageTwo (g, top);
            // The 98 is the tabs' offset of 52 plus the 46 down to the page, and the 64 leaves
            // room for the Done button. At scale 1 a page ending at 500 asks for 564. The maximum
            // is kept from one paint to the next.
            contentHeight = juce::jmax (contentHeight, end + 64.0f * s);
        }
        // The measuring filled this with the controls of all three pages; left in, those of the
        // hidden pages would take clicks.
        hits = {};
    }
    const float H = juce::jmax (contentHeight, 430.0f * s);
    const float height = (float) getHeight ();
    float top;
    if (H + 20.0f > height + 0.5f)
    {
        scrollable = true;
        // The 20 is a margin of 10 above and below. A panel of 700 in a window of 600 scrolls by 0
        // to 120, which puts its top between 10 and -110. The offset is limited here because
        // mouseWheelMove checks only its lower end.
        scrollOffset = juce::jlimit (0.0f, H + 20.0f - height, scrollOffset);
        top = 10.0f - scrollOffset;
    }
    else
    {
        scrollable = false;
        scrollOffset = 0.0f;
        top = (height - H) / 2.0f;
    }
    const juce::Rectangle<float> panel (((float) getWidth () - W) / 2.0f, top, W, H);
    hits.panel = panel;

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xf20a0a0e), 0.0f, panel.getY (), juce::Colour (0xf2141418),
                                             0.0f, panel.getBottom (), false));
    g.fillRoundedRectangle (panel, 4.0f);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (panel.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (panel.getX () + 4.0f * s, panel.getY (), W - 8.0f * s, 1.0f);

    // The real panel position replaces the one at the origin used for measuring; the page painters
    // take their left edge and width from it.
    content = {panel.getX () + 24.0f * s, panel.getY (), W - 48.0f * s, H};

    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (18.0f));
    g.drawText ("MIDI Settings",
                juce::Rectangle<float> (content.getX (), panel.getY () + 18.0f * s, W - 76.0f * s, 24.0f * s),
                juce::Justification::centredLeft, true);
    hits.close = {panel.getRight () - 40.0f * s, panel.getY () + 14.0f * s, 26.0f * s, 26.0f * s};
    drawCloseGlyph (g, hits.close, isOver (hits.close));

    // Tabs, opening into the page below them.
    const float tabsTop = panel.getY () + 52.0f * s, tabW = (content.getWidth () - 6.0f * s) / 3.0f;
    g.setColour (juce::Colour (0xff2a3446));
    g.fillRect (panel.getX (), tabsTop + 30.0f * s, W, s);
    const char* const tabNames[] = {"MPE & PITCH", "MIDI IN", "MIDI OUT"};
    for (int i = 0; i < 3; ++i)
    {
        // At scale 1 the content is 452 wide, so a tab is (452 - 6) / 3, about 148.7, and the two
        // gaps of 3 fill the rest.
        const juce::Rectangle<float> tab (content.getX () + (float) i * (tabW + 3.0f * s), tabsTop, tabW, 30.0f * s);
        hits.tabs[(size_t) i] = tab;
        const bool current = i == currentPage, hover = ! current && isOver (tab);
        const auto shape = roundedSides (tab.reduced (0.75f * s), 5.0f * s, true, true, true, false);
        g.setColour (juce::Colour (current ? 0xff0d1120 : hover ? 0xff141a2a : 0xff0a0d16));
        g.fillPath (shape);
        g.setColour (current ? accent ().withMultipliedAlpha (0.55f) : juce::Colour (hover ? 0xff3b4a63 : 0xff222b3c));
        g.strokePath (shape, juce::PathStrokeType (current ? 1.4f * s : 0.8f * s));
        if (current)
        {
            // Painted over the tab's lower outline and the line beneath it in the fill colour, so
            // the current tab runs into its page.
            g.setColour (juce::Colour (0xff0d1120));
            g.fillRect (
                tab.reduced (0.75f * s, 0.0f).withTop (tab.getBottom () - 1.5f * s).withHeight (2.0f * s + 1.0f));
        }
        g.setColour (current ? juce::Colours::white : juce::Colour (hover ? 0xffc7d2e2 : 0xff7f8ea6));
        g.setFont (makeUiFont (12.5f));
        g.drawText (tabNames[i], tab, juce::Justification::centred, true);
    }

    firstSection = true;
    float y = tabsTop + 46.0f * s;
    y = currentPage == 0 ? paintPageZero (g, y) : currentPage == 1 ? paintPageOne (g, y) : paintPageTwo (g, y);

    // Placed from the panel's bottom edge, not from the end of the page, so it stays put when the
    // page changes: it takes 22 + 32 = 54 of the 64 set aside there.
    hits.done = {panel.getRight () - 24.0f * s - 90.0f * s, panel.getBottom () - 22.0f * s - 32.0f * s, 90.0f * s,
                 32.0f * s};
    paintButton (g, hits.done, "Done", editingField < 0 && isOver (hits.done));

    // The panel grows to what its pages need and never shrinks while open.
    const float needed = (y - panel.getY ()) + 64.0f * s;
    // The margin of one pixel keeps rounding from asking for another repaint on each paint.
    if (needed > contentHeight + 1.0f)
    {
        contentHeight = needed;
        repaint ();
    }

    // Last, so that the entry covers the page and adds its own rectangles to finished hits.
    if (editingField >= 0)
        paintEntry (g);
}

void RoutingDialog::paintButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text,
                                 bool hovered) const
{
    // Serves both Done and Apply; the callers judge the hovering, as Done must not light up
    // beneath an open entry.
    const float s = currentUiScale ();
    const auto a = accent ();
    g.setGradientFill (juce::ColourGradient (hovered ? a : times (a, 10.0f / 11.0f), 0.0f, r.getY (),
                                             times (a, 5.0f / 7.0f), 0.0f, r.getBottom (), false));
    g.fillRoundedRectangle (r, 4.0f * s);
    g.setColour (a.withMultipliedAlpha (2.0f / 3.0f));
    g.drawRoundedRectangle (r, 4.0f * s, 0.8f);
    g.setColour (juce::Colour (0x2effffff));
    g.fillRect (r.getX () + 4.0f * s, r.getY (), r.getWidth () - 8.0f * s, 1.2f);
    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (12.0f));
    g.drawText (text, r, juce::Justification::centred, true);
}

float RoutingDialog::paintSection (juce::Graphics& g, const juce::String& title, float y, bool)
{
    const float s = currentUiScale ();
    // The first heading of a page gets no gap above it. At scale 1, a first heading at 98 returns
    // 122 and a later one at 200 returns 234, where its rows begin.
    if (! std::exchange (firstSection, false))
        y += 10.0f * s;
    g.setColour (accent ());
    g.setFont (appBoldFont (11.0f));
    g.drawText (title, juce::Rectangle<float> (content.getX (), y, content.getWidth (), 16.0f * s),
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xff334155));
    g.fillRect (content.getX (), y + 17.0f * s, content.getWidth (), 1.0f);
    return y + 24.0f * s;
}

float RoutingDialog::paintSwitchRow (juce::Graphics& g, int index, const juce::String& title, const juce::String& text,
                                     bool on, float y)
{
    const float s = currentUiScale ();
    const juce::Rectangle<float> row (content.getX (), y, content.getWidth (), 34.0f * s);
    // The index ties this row to the switch in mouseDown: 0 and 1 for the two outputs, 2 for the
    // host input, 3 for passthrough, 4 for per-note bends.
    hits.switchRows[(size_t) index] = row;
    // An open entry takes the clicks, so nothing beneath it lights up.
    const bool hover = editingField < 0 && isOver (row);
    g.setGradientFill (juce::ColourGradient (juce::Colour (hover ? 0xe8101820 : 0xe0080c14), 0.0f, row.getY (),
                                             juce::Colour (0xf0040810), 0.0f, row.getBottom (), false));
    g.fillRoundedRectangle (row, 4.0f);
    g.setColour (on ? accent ().withAlpha ((juce::uint8) 0x66) : juce::Colour (0xff475569));
    g.drawRoundedRectangle (row.reduced (0.5f), 4.0f, on ? 1.0f : 0.6f);

    const juce::Rectangle<float> pill (row.getRight () - 10.0f * s - 34.0f * s, row.getCentreY () - 8.5f * s, 34.0f * s,
                                       17.0f * s);
    const float titleX = row.getX () + 14.0f * s;
    g.setColour (on ? juce::Colours::white : juce::Colour (0xff94a3b8));
    g.setFont (appBoldFont (13.0f));
    g.drawText (title, juce::Rectangle<float> (titleX, row.getY (), row.getWidth () * 0.30f, row.getHeight ()),
                juce::Justification::centredLeft, true);
    const float textX = titleX + row.getWidth () * 0.34f;
    g.setColour (juce::Colour (on ? 0xffcbd5e1 : 0xff94a3b8));
    g.setFont (appFont (11.0f));
    g.drawFittedText (
        text,
        juce::Rectangle<float> (textX, row.getY (), pill.getX () - 8.0f * s - textX, row.getHeight ()).toNearestInt (),
        juce::Justification::centredLeft, 2);
    paintSmallSwitch (g, pill, on, false);
    // Hands back the top it was given: callers add the row's height and their own gap, 34 to 38
    // before scaling.
    return y;
}

void RoutingDialog::paintSmallSwitch (juce::Graphics& g, juce::Rectangle<float> pill, bool on, bool plainOff)
{
    const float s = currentUiScale ();
    const float h = pill.getHeight ();
    g.setColour (on ? accent ().withAlpha ((juce::uint8) 0x66) : juce::Colour (plainOff ? 0xff1e293b : 0x33ffffff));
    g.fillRoundedRectangle (pill, h / 2.0f);
    // The knob is inset by one scaled pixel on each side. In a pill of 34 by 17 it is 15 across
    // and starts 18 from the left when on, 1 when off.
    const float d = h - 2.0f * s;
    const float x = on ? pill.getRight () - s - d : pill.getX () + s;
    g.setColour (on ? accent () : juce::Colour (0xff64748b));
    g.fillEllipse (x, pill.getY () + s, d, d);
}

float RoutingDialog::paintChips (juce::Graphics& g, int row, float x, float y, int value, juce::Colour colour)
{
    const float s = currentUiScale ();
    const int* presets = row == 2 ? presetsGlobal : presetsWide;
    const float top = y - 3.0f * s, h = 28.0f * s;
    bool isPreset = false;
    // A value outside the presets selects the fifth chip, which then shows it. In row 1 a value of
    // 24 lights the third chip, while 36 lights the last one, labelled with the number instead of
    // the word.
    for (int i = 0; i < 4; ++i)
        isPreset = isPreset || presets[i] == value;
    const juce::String customText =
        isPreset ? juce::String ("Custom") : juce::String::fromUTF8 ("\xc2\xb1") + juce::String (value);
    g.setFont (appFont (12.0f));
    // Widened to its text, with a floor of 52, since a custom value and the word Custom differ in
    // length.
    const float customW = juce::jmax (g.getCurrentFont ().getStringWidthFloat (customText) + 14.0f * s, 52.0f * s);
    for (int i = 0; i < 5; ++i)
    {
        const bool custom = i == 4;
        const juce::Rectangle<float> chip (x, top, custom ? customW : 50.0f * s, h);
        // Five rectangles a row; index 4 is the custom chip, which clickPageZero treats apart.
        hits.chips[(size_t) row][(size_t) i] = chip;
        const bool chosen = custom ? ! isPreset : presets[i] == value;
        const auto shape = roundedSides (chip, 3.0f, i == 0, custom);
        if (chosen)
            fillChosen (g, shape, chip, colour);
        else
            fillPlain (g, shape, chip);
        if (i > 0)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
            g.fillRect (chip.getX (), chip.getY () + 1.0f, 1.0f, chip.getHeight () - 2.0f);
        }
        g.setColour (chosen ? juce::Colours::white : juce::Colour (0xff94a3b8));
        g.setFont (chosen ? appBoldFont (12.0f) : appFont (12.0f));
        g.drawText (custom ? customText : juce::String::fromUTF8 ("\xc2\xb1") + juce::String (presets[i]), chip,
                    juce::Justification::centred, true);
        x = chip.getRight ();
    }
    return x;
}

float RoutingDialog::paintPageZero (juce::Graphics& g, float y)
{
    const float s = currentUiScale ();
    const auto a = accent ();
    const float cx = content.getX (), cw = content.getWidth ();

    y = paintSection (g, "MODE", y, true);
    const char* const modes[] = {"MPE (Polyphonic)", "Pitch Wheel"};
    for (int i = 0; i < 2; ++i)
    {
        const juce::Rectangle<float> card (cx + (float) i * cw / 2.0f, y, cw / 2.0f, 28.0f * s);
        // The card's index is the mode itself, 0 for MPE and 1 for the pitch wheel; mouseDown
        // stores it as such.
        hits.modeCards[(size_t) i] = card;
        const auto shape = roundedSides (card, 3.0f, i == 0, i == 1);
        const bool chosen = midiOutputMode == i;
        if (chosen)
            fillChosen (g, shape, card, a);
        else
            fillPlain (g, shape, card);
        g.setColour (chosen ? juce::Colours::white : juce::Colour (0xff94a3b8));
        g.setFont (chosen ? appBoldFont (12.0f) : appFont (12.0f));
        g.drawText (modes[i], card, juce::Justification::centred, true);
    }
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.fillRect (cx + cw / 2.0f, y + 1.0f, 1.0f, 28.0f * s - 2.0f);
    y += 4.0f * s + 28.0f * s;

    y = paintSection (g, "PITCH BEND", y, false) + 6.0f * s;
    // Draws at the current y, which it captures by reference, and does not move it: the code after
    // each call adds the line's height and gap, so that chips or a switch can share the line.
    auto line = [&] (const juce::String& text, juce::Colour colour, float h, float width)
    {
        g.setColour (colour);
        g.setFont (appFont (11.0f));
        g.drawText (text, juce::Rectangle<float> (cx, y, width, h), juce::Justification::centredLeft, true);
    };
    const auto label = juce::Colour (0xffe2e8f0);
    // The wheel mode ends the page early. The rectangles of the MPE controls then stay empty, in
    // step with clickPageZero, which tests row 0 alone in this mode.
    if (midiOutputMode == 1)
    {
        g.setFont (appFont (12.0f));
        const float column =
            juce::jmax (g.getCurrentFont ().getStringWidthFloat ("Bend Range") + 12.0f * s, 120.0f * s);
        line ("Bend Range", label, 20.0f * s, column);
        paintChips (g, 0, cx + column, y, monoBendRange, Theme::get ().accent2 ());
        y += 34.0f * s;
        const auto n = juce::String (monoBendRange);
        line ("Set your synth's bend range to " + n + " up / " + n + " down to match.", juce::Colour (0xfffbbf24),
              16.0f * s, cw);
        y += 20.0f * s;
        line ("All notes on ch1. Pitch wheel follows the active bend curve.", juce::Colours::white.withAlpha (0.5f),
              14.0f * s, cw);
        y += 18.0f * s;
        return y;
    }

    g.setFont (appFont (12.0f));
    const float globalLabel =
        juce::jmax (g.getCurrentFont ().getStringWidthFloat ("Global Wheel") + 8.0f * s, 100.0f * s);
    // Both chip rows start at this column, so it must clear the wider label and also the Global
    // Wheel label with its switch. At scale 1, with labels that fit the minimum widths, the choice
    // is between 150 and 100 + 4 + 30 + 8 = 142, so 150.
    const float column = std::max ({g.getCurrentFont ().getStringWidthFloat ("MPE Bend Range") + 12.0f * s, 150.0f * s,
                                    globalLabel + 4.0f * s + 30.0f * s + 8.0f * s});
    line ("MPE Bend Range", label, 20.0f * s, column);
    paintChips (g, 1, cx + column, y, mpePitchBendRange, a);
    y += 32.0f * s;
    line ("Global Wheel", juce::Colour (mpeWheelEnabled ? 0xffe2e8f0 : 0xff5b6675), 20.0f * s, globalLabel);
    const juce::Rectangle<float> wheelPill (cx + globalLabel + 4.0f * s, y + 2.0f * s, 30.0f * s, 15.0f * s);
    paintSmallSwitch (g, wheelPill, mpeWheelEnabled, false);
    // A rim of 4 around the small switch makes it easier to click; the drawn pill keeps its size.
    hits.wheelSwitch = wheelPill.expanded (4.0f * s);
    // While the wheel is off its chips are not drawn and so cannot be clicked, though the value is
    // kept.
    if (mpeWheelEnabled)
        paintChips (g, 2, cx + column, y, mpeManagerBendRange, a);
    y += 26.0f * s;
    line (mpeWheelEnabled ? "Ch1 pitch wheel - bends every sounding note together (MPE convention: 2)"
                          : "Off - per-note bend only. Turn on to also bend every sounding note with the wheel.",
          juce::Colour (0xff64748b), 16.0f * s, cw - 20.0f * s);
    y += 14.0f * s;
    if (mpeWheelEnabled)
    {
        line ("Always recorded and correct on playback; live preview needs synth master-bend support.",
              juce::Colour (0xff475569), 14.0f * s, cw);
        y += 20.0f * s;
    }
    else
    {
        y += 4.0f * s;
    }

    y = paintSection (g, "SYNTH COMPATIBILITY", y + 4.0f * s, false);
    g.setFont (appFont (12.0f));
    const float labelW = g.getCurrentFont ().getStringWidthFloat ("Multi-channel");
    line ("Multi-channel", juce::Colour (multiChannelOut ? 0xffe2e8f0 : 0xff5b6675), 20.0f * s, labelW + 4.0f * s);
    const juce::Rectangle<float> multiPill (cx + labelW + 10.0f * s, y + 2.0f * s, 30.0f * s, 15.0f * s);
    paintSmallSwitch (g, multiPill, multiChannelOut, true);
    hits.multiSwitch = multiPill.expanded (4.0f * s);
    if (multiChannelOut)
    {
        float x = multiPill.getRight () + 16.0f * s;
        g.setColour (juce::Colour (0xff94a3b8));
        g.drawText ("Ch", juce::Rectangle<float> (x, y, 18.0f * s, 20.0f * s), juce::Justification::centredLeft, false);
        x += 22.0f * s;
        // Both helpers advance the shared x, so the order of the calls below is the layout. The
        // indices 0 and 1 lower and raise the first channel, 2 and 3 the last, as clickPageZero
        // expects.
        auto stepper = [&] (int index, const char* sign)
        {
            const juce::Rectangle<float> box (x, y + 1.0f * s, 18.0f * s, 18.0f * s);
            hits.steppers[(size_t) index] = box.expanded (2.0f);
            g.setColour (juce::Colour (0xff0d1320));
            g.fillRoundedRectangle (box, 3.0f * s);
            g.setColour (juce::Colour (0xff334155));
            g.drawRoundedRectangle (box, 3.0f * s, 1.0f);
            g.setColour (juce::Colour (0xffe2e8f0));
            g.setFont (appBoldFont (12.0f));
            g.drawText (sign, box, juce::Justification::centred, false);
            x = box.getRight ();
        };
        auto value = [&] (const juce::String& text, bool bold)
        {
            g.setColour (juce::Colour (bold ? 0xffe2e8f0 : 0xff94a3b8));
            g.setFont (bold ? appBoldFont (12.0f) : appFont (12.0f));
            g.drawText (text, juce::Rectangle<float> (x, y, 24.0f * s, 20.0f * s), juce::Justification::centred, false);
            x += 24.0f * s;
        };
        stepper (0, "-");
        value (juce::String (multiChLo), true);
        stepper (1, "+");
        value ("to", false);
        stepper (2, "-");
        value (juce::String (multiChHi), true);
        stepper (3, "+");
    }
    y += 26.0f * s;
    line (multiChannelOut
              ? "Experimental. For multitimbral synths that are not MPE: one part per channel, bend range matched."
              : "Experimental. Off = standard MPE. Turn on to play a non-MPE multitimbral synth, one note per channel.",
          juce::Colour (0xff64748b), 16.0f * s, cw);
    y += 14.0f * s;
    if (multiChannelOut)
    {
        line ("Notes set to a channel (right-click a note > Channel) go out on exactly that channel.",
              juce::Colour (0xff475569), 14.0f * s, cw);
        y += 14.0f * s;
    }
    return y + 8.0f * s;
}

float RoutingDialog::paintPageOne (juce::Graphics& g, float y)
{
    const float s = currentUiScale ();
    const auto a = accent ();
    const float cx = content.getX (), cw = content.getWidth ();
    y = paintSection (g, "MIDI INPUT", y, true);

    const int count = inputNames.size ();
    visibleRows = juce::jmin (count, 4);
    // At most four rows show. The start is limited again on each paint, as the list can shrink: a
    // view starting at 3 of 7 ports moves to 1 when 5 remain.
    firstVisibleRow = count > 4 ? juce::jlimit (0, count - 4, firstVisibleRow) : 0;
    // mouseWheelMove scrolls a long list instead of the panel while over this area.
    hits.inputList = {cx, y, cw, (float) visibleRows * 24.0f * s};
    if (count == 0)
    {
        g.setColour (juce::Colour (0xff64748b));
        g.setFont (appFont (11.0f));
        g.drawText ("No MIDI inputs found on this system.", juce::Rectangle<float> (cx, y, cw, 24.0f * s),
                    juce::Justification::centredLeft, true);
        y += 24.0f * s;
    }
    for (int r = 0; r < visibleRows; ++r)
    {
        const int index = firstVisibleRow + r;
        const auto& name = inputNames[index];
        const bool open = enabledInputs.contains (name), failed = failedInputs.contains (name);
        const juce::Rectangle<float> row (cx, y, cw, 22.0f * s);
        // Stored by the row on screen, not by port; mouseDown adds firstVisibleRow to find the
        // name.
        hits.inputRows[(size_t) r] = row;
        const bool hover = editingField < 0 && isOver (row);
        g.setColour (open ? a.withMultipliedAlpha (hover ? 0.26f : 0.18f)
                          : juce::Colour (hover ? 0xe0121620 : 0xe00c1018));
        g.fillRoundedRectangle (row, 3.0f);
        // A port just plugged in keeps the accent outline for 2.6 seconds, even over the red of a
        // failed one.
        const bool fresh = index == newPortIndex && juce::Time::getMillisecondCounter () - newPortTime < 2600;
        g.setColour (fresh    ? a
                     : failed ? juce::Colour (0xfff87171)
                     : open   ? a.withMultipliedAlpha (0.55f)
                              : juce::Colour (0xff222a36));
        g.drawRoundedRectangle (row.reduced (0.5f), 3.0f, 1.0f);
        const auto status = statusOfInput (index);
        const juce::Point<float> dot (row.getX () + 12.0f * s, row.getCentreY ());
        g.setColour (failed ? juce::Colour (0xfff87171) : open ? a : juce::Colour (0xff39404d));
        g.fillEllipse (juce::Rectangle<float> (6.0f * s, 6.0f * s).withCentre (dot));
        if (status.receiving)
        {
            g.setColour (a.withMultipliedAlpha (0.35f));
            g.drawEllipse (juce::Rectangle<float> (12.0f * s, 12.0f * s).withCentre (dot), 1.0f);
        }
        g.setColour (open ? juce::Colours::white : juce::Colour (0xff8b97a8));
        g.setFont (open ? appBoldFont (12.0f) : appFont (12.0f));
        g.drawText (name,
                    juce::Rectangle<float> (row.getX () + 24.0f * s, row.getY (), cw - 130.0f * s, row.getHeight ()),
                    juce::Justification::centredLeft, true);
        g.setColour (status.colour);
        g.setFont (appFont (11.0f));
        g.drawText (
            status.text,
            juce::Rectangle<float> (row.getRight () - 8.0f * s - 126.0f * s, row.getY (), 126.0f * s, row.getHeight ()),
            juce::Justification::centredRight, true);
        y += 24.0f * s;
    }
    if (count > 4)
    {
        g.setColour (juce::Colour (0xff555568));
        g.setFont (appFont (10.0f));
        // The rows count from 1 here: a view starting at index 2 of 7 reads "showing 3-6 of 7
        // (scroll)".
        g.drawText ("showing " + juce::String (firstVisibleRow + 1) + "-" + juce::String (firstVisibleRow + visibleRows)
                        + " of " + juce::String (count) + "  (scroll)",
                    juce::Rectangle<float> (cx, y, cw, 12.0f * s), juce::Justification::centredRight, true);
        y += 12.0f * s;
    }
    y += 4.0f * s;
    if (enabledInputs.isEmpty ())
    {
        g.setColour (juce::Colour (0xff555568));
        g.setFont (appFont (10.0f));
        g.drawText ("No ports enabled - host MIDI only",
                    juce::Rectangle<float> (cx + 2.0f * s, y, cw * 0.6f, 14.0f * s), juce::Justification::centredLeft,
                    true);
        y += 20.0f * s;
    }
    else
    {
        y += 8.0f * s;
    }
    if (isPlugin)
    {
        y = paintSection (g, "HOST", y, false);
        // The row is on when host MIDI is let in, the reverse of midiInIgnoreHost, so both the
        // text and the switch state are turned round.
        paintSwitchRow (g, 2, "DAW input (host MIDI)",
                        midiInIgnoreHost ? "Muted until reopen - notes from the DAW are ignored"
                                         : "Notes routed from the DAW play here - off stops doubled notes",
                        ! midiInIgnoreHost, y);
        y += 34.0f * s;
    }
    // The warning does not move y; its 14 fits in the 18 added at the end, so the page keeps its
    // height whether or not it shows.
    if (hostSuspended)
    {
        g.setColour (juce::Colour (0xfff87171));
        g.setFont (appFont (11.0f));
        g.drawText ("Host has suspended Quirkstave - turn off Smart Disable for this plugin.",
                    juce::Rectangle<float> (cx, y, cw, 14.0f * s), juce::Justification::centredLeft, true);
    }
    return y + 18.0f * s;
}

float RoutingDialog::paintPageTwo (juce::Graphics& g, float y)
{
    const float s = currentUiScale ();
    const auto a = accent ();
    const float cx = content.getX (), cw = content.getWidth ();
    auto text = [&] (const juce::String& t, juce::Colour colour, float h, float fontHeight = 11.0f)
    {
        g.setColour (colour);
        g.setFont (appFont (fontHeight));
        g.drawText (t, juce::Rectangle<float> (cx, y, cw, h), juce::Justification::centredLeft, true);
    };

    // When this part is left out, firstSection is still set and the next heading takes its place
    // at the top without a gap.
    if (! hideWhereNotesGo)
    {
        y = paintSection (g, "WHERE NOTES GO", y, true);
        paintSwitchRow (g, 0, "MIDI Output", "Send MPE data to plugin MIDI-out ports", midiOutputEnabled, y);
        y += 36.0f * s;
        paintSwitchRow (g, 1, "Internal Audio", "Render audio from built-in synth or hosted VST", internalAudioEnabled,
                        y);
        y += 36.0f * s;
        text ("Both can be on: hear it here and drive another track at the same time.", juce::Colour (0xff64748b),
              14.0f * s);
        y += 18.0f * s;
    }
    if (showBitwigSection)
    {
        y = paintSection (g, "BITWIG", y, firstSection);
        paintSwitchRow (g, 4, "Per-note bends", "Polymer and Bitwig's own devices bend each note (CLAP)", bitwigPerNote,
                        y);
        y += 36.0f * s;
    }

    y = paintSection (g, "HARDWARE PORT", y, firstSection);
    // An empty name stands for no hardware port, here and in showOutputMenu.
    const bool hasPort = selectedOutput.isNotEmpty ();
    const juce::Rectangle<float> port (cx, y, cw, 26.0f * s);
    hits.outputRow = port;
    const bool hover = editingField < 0 && isOver (port);
    g.setColour (hasPort ? a.withMultipliedAlpha (0.26f) : juce::Colour (hover ? 0xe0121620 : 0xe00c1018));
    g.fillRoundedRectangle (port, 3.0f);
    // A failed opening outranks the chosen port's colour, so the red shows while the name is still
    // there.
    g.setColour (outputOpenFailed ? juce::Colour (0xfff87171)
                 : hasPort        ? a.withMultipliedAlpha (0.55f)
                                  : juce::Colour (0xff222a36));
    g.drawRoundedRectangle (port.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (outputOpenFailed ? juce::Colour (0xfff87171) : hasPort ? a : juce::Colour (0xff39404d));
    g.fillEllipse (
        juce::Rectangle<float> (6.0f * s, 6.0f * s).withCentre ({port.getX () + 12.0f * s, port.getCentreY ()}));
    g.setColour (hasPort ? juce::Colours::white : juce::Colour (0xff8b97a8));
    g.setFont (hasPort ? appBoldFont (12.0f) : appFont (12.0f));
    g.drawText (hasPort ? selectedOutput : juce::String ("None - host only"),
                juce::Rectangle<float> (port.getX () + 24.0f * s, port.getY (), cw - 140.0f * s, port.getHeight ()),
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (outputOpenFailed ? 0xfff87171 : 0xff555568));
    g.setFont (appFont (10.0f));
    g.drawText (outputOpenFailed ? "could not open" : "click to choose",
                juce::Rectangle<float> (port.getRight () - 110.0f * s, port.getY (), 102.0f * s, port.getHeight ()),
                juce::Justification::centredRight, true);
    y += 38.0f * s;

    y -= s;
    text ("Thin dense MPE - bend rate (pressure/CC scale down)", juce::Colour (0xff8b97a8), 12.0f * s, 10.5f);
    y += 16.0f * s;
    const char* const rateNames[] = {"Off", "32", "64", "128", "256"};
    for (int i = 0; i < 5; ++i)
    {
        // Each chip gives up 3 of its fifth for the gap: 452 / 5 = 90.4, so 87.4 is drawn.
        const juce::Rectangle<float> chip (cx + (float) i * cw / 5.0f, y, cw / 5.0f - 3.0f * s, 22.0f * s);
        hits.thinChips[(size_t) i] = chip;
        // The chip's index picks from thinRates both here and in mouseDown, so rateNames must stay
        // in that table's order. A rate that is not in the table lights no chip.
        const bool chosen = midiOutRate == thinRates[i];
        g.setColour (chosen ? a.withMultipliedAlpha (0.3f) : juce::Colour (0xe00c1018));
        g.fillRoundedRectangle (chip, 3.0f);
        g.setColour (chosen ? a : juce::Colour (0xff222a36));
        g.drawRoundedRectangle (chip.reduced (0.5f), 3.0f, 1.0f);
        g.setColour (chosen ? juce::Colours::white : juce::Colour (0xff8b97a8));
        g.setFont (chosen ? appBoldFont (11.0f) : appFont (11.0f));
        g.drawText (rateNames[i], chip, juce::Justification::centred, false);
    }
    y += 12.0f * s + 22.0f * s;

    paintSwitchRow (g, 3, "Passthrough", "Send the DAW's MIDI out this port too", passthroughOn, y);
    y += 38.0f * s;
    // Takes room only while it shows, so the timing section then sits 16 lower and the measured
    // height can grow.
    if (echoBlocked)
    {
        text (
            "Your DAW is routing this port back into Quirkstave - echo blocked. Remove it from the DAW's MIDI inputs.",
            juce::Colour (0xfffbbf24), 14.0f * s);
        y += 16.0f * s;
    }

    y = paintSection (g, "TIMING", y, firstSection);
    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (12.0f));
    g.drawText ("Playback offset", juce::Rectangle<float> (cx, y, cw, 28.0f * s), juce::Justification::centredLeft,
                false);
    // Laid out from the right edge inwards, each box from the one before it: at scale 1 in a width
    // of 452 the plus starts at 424, the value at 334 and the minus at 302.
    hits.offsetPlus = {cx + cw - 28.0f * s, y, 28.0f * s, 28.0f * s};
    hits.offsetValue = {hits.offsetPlus.getX () - 4.0f * s - 86.0f * s, y, 86.0f * s, 28.0f * s};
    hits.offsetMinus = {hits.offsetValue.getX () - 4.0f * s - 28.0f * s, y, 28.0f * s, 28.0f * s};
    for (auto* box : {&hits.offsetMinus, &hits.offsetPlus})
    {
        const bool over = editingField < 0 && isOver (*box);
        g.setColour (juce::Colour (over ? 0xff141c28 : 0xe00c1018));
        g.fillRoundedRectangle (*box, 3.0f);
        g.setColour (juce::Colour (over ? 0xff64748b : 0xff222a36));
        g.drawRoundedRectangle (box->reduced (0.5f), 3.0f, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (appBoldFont (13.0f));
        g.drawText (box == &hits.offsetMinus ? juce::String::fromUTF8 ("\xe2\x88\x92") : juce::String ("+"), *box,
                    juce::Justification::centred, false);
    }
    const auto& value = hits.offsetValue;
    if (playOffsetMs == 0)
    {
        g.setColour (juce::Colour (0xe0080c14));
        g.fillRoundedRectangle (value, 3.0f);
        g.setColour (juce::Colour (0xff222a36));
        g.drawRoundedRectangle (value.reduced (0.5f), 3.0f, 1.0f);
        g.setColour (juce::Colour (0xff8b97a8));
        g.setFont (appFont (12.0f));
        g.drawText ("Off", value, juce::Justification::centred, false);
    }
    else
    {
        g.setColour (a.withMultipliedAlpha (0.3f));
        g.fillRoundedRectangle (value, 3.0f);
        g.setColour (a.withMultipliedAlpha (0.7f));
        g.drawRoundedRectangle (value.reduced (0.5f), 3.0f, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (appBoldFont (12.0f));
        // juce::String writes a minus itself, so only a positive value needs its sign added: 10
        // reads "+10 ms".
        g.drawText ((playOffsetMs > 0 ? "+" : "") + juce::String (playOffsetMs) + " ms", value,
                    juce::Justification::centred, false);
    }
    y += 6.0f * s + 28.0f * s;
    g.setColour (juce::Colour (0xff8b97a8));
    g.setFont (appFont (10.5f));
    g.drawFittedText (
        "Sends the sketch's playback early (-) or late (+) - e.g. -11 ms when external gear sounds late. No "
        "latency is added in your DAW, and loops stay whole. Saved with the project. Click the value to "
        "type it; Shift-click -/+ for 10 ms steps.",
        juce::Rectangle<float> (cx, y, cw, 42.0f * s).toNearestInt (), juce::Justification::topLeft, 3);
    return y + 46.0f * s;
}

void RoutingDialog::paintEntry (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const auto a = accent ();
    const auto panel = hits.panel;
    // Dims the whole panel, whose controls take no clicks until the entry closes.
    g.setColour (juce::Colour (0xb0000000));
    g.fillRoundedRectangle (panel, 4.0f);

    const float w = juce::jmin (panel.getWidth () - 48.0f * s, 320.0f * s), h = 176.0f * s;
    const auto box = juce::Rectangle<float> (w, h).withCentre (panel.getCentre ());
    hits.entryBox = box;
    g.setColour (juce::Colour (0xf51a1a20));
    g.fillRoundedRectangle (box, 6.0f * s);
    g.setColour (a.withAlpha ((juce::uint8) 0x61));
    g.drawRoundedRectangle (box, 6.0f * s, 1.0f);
    g.setColour (juce::Colour (0x1affffff));
    g.fillRect (box.getX () + 6.0f * s, box.getY (), w - 12.0f * s, 1.0f);

    float y = box.getY () + 16.0f * s;
    g.setColour (juce::Colour (0xffe2e8f0));
    g.setFont (appBoldFont (13.0f));
    g.drawText (entryTitles[editingField], juce::Rectangle<float> (box.getX (), y, w, 18.0f * s),
                juce::Justification::centred, true);
    y += 20.0f * s;
    g.setColour (juce::Colour (0xff64748b));
    g.setFont (appFont (10.5f));
    g.drawText (entryHelp[editingField], juce::Rectangle<float> (box.getX () + 14.0f * s, y, w - 28.0f * s, 14.0f * s),
                juce::Justification::centred, true);
    y += 24.0f * s;

    const juce::Rectangle<float> field (box.getX () + 40.0f * s, y, w - 80.0f * s, 44.0f * s);
    g.setColour (juce::Colour (0xff0d0d11));
    g.fillRoundedRectangle (field, 4.0f * s);
    g.setColour (a.withAlpha ((juce::uint8) 0x8c));
    g.drawRoundedRectangle (field, 4.0f * s, 1.0f);
    const auto textFont = appBoldFont (16.0f), unitFont = appFont (12.0f);
    const juce::String unit = editingField == 3 ? " ms" : " st";
    const float textW = textFont.getStringWidthFloat (editText), unitW = unitFont.getStringWidthFloat (unit);
    // Number and unit are centred as one piece, so the number shifts left as it grows: widths of
    // 20 and 16 start it 18 left of the middle.
    const float left = field.getCentreX () - (textW + unitW) / 2.0f;
    g.setColour (juce::Colours::white);
    g.setFont (textFont);
    g.drawText (editText, juce::Rectangle<float> (left, field.getY (), textW + 1.0f, field.getHeight ()),
                juce::Justification::centredLeft, false);
    // On for half a second and off for the next, taken from the clock; the timer's repaints make
    // it visible.
    if ((juce::Time::getMillisecondCounter () / 500) % 2 == 0)
    {
        g.setColour (a);
        g.fillRect (left + textW, field.getY () + 12.0f * s, 2.0f * s, 20.0f * s);
    }
    g.setColour (juce::Colour (0xff64748b));
    g.setFont (unitFont);
    g.drawText (unit, juce::Rectangle<float> (left + textW + 2.0f * s, field.getY (), unitW + 2.0f, field.getHeight ()),
                juce::Justification::centredLeft, false);

    const int value = editText.getIntValue ();
    const bool outOfRange = editingField == 3 ? std::abs (value) > 250 : (value < minBendRange || value > maxBendRange);
    // Only a hint: Apply still works, and commitEntry then cuts the value to the limit or, for a
    // bend range of 0, keeps the old one. Empty text reads as 0 but gives no warning, since
    // nothing has been typed.
    if (editText.isNotEmpty () && outOfRange)
    {
        g.setColour (juce::Colour (0xfffbbf24));
        g.setFont (appFont (10.0f));
        g.drawText (editingField == 3 ? "-250 to 250 ms" : "1-96 semitones",
                    juce::Rectangle<float> (box.getX (), field.getY () + 38.0f * s, w, 12.0f * s),
                    juce::Justification::centred, false);
    }

    // At scale 1 a box of 320 gives two buttons of 140, each 14 from its edge, with 12 between
    // them.
    const float bw = (w - 40.0f * s) / 2.0f, by = field.getY () + 54.0f * s;
    hits.entryCancel = {box.getX () + 14.0f * s, by, bw, 28.0f * s};
    hits.entryApply = {box.getRight () - 14.0f * s - bw, by, bw, 28.0f * s};
    g.setColour (juce::Colour (0x18ffffff));
    g.fillRoundedRectangle (hits.entryCancel, 4.0f * s);
    g.setColour (juce::Colour (isOver (hits.entryCancel) ? 0xffe2e8f0 : 0xff94a3b8));
    g.setFont (appBoldFont (12.0f));
    g.drawText ("Cancel", hits.entryCancel, juce::Justification::centred, false);
    paintButton (g, hits.entryApply, "Apply", isOver (hits.entryApply));
}

//================================================================================================ number entry

void RoutingDialog::openEntry (int field)
{
    // The field is clamped because it indexes the values here and the titles in paintEntry.
    editingField = juce::jlimit (0, 3, field);
    const int values[] = {monoBendRange, mpePitchBendRange, mpeManagerBendRange, playOffsetMs};
    // An offset of 0 opens as an empty field, so a number can be typed without deleting the 0
    // first.
    editText = editingField == 3 && playOffsetMs == 0 ? juce::String () : juce::String (values[editingField]);
    // Without the keyboard focus the digits would not reach keyPressed.
    grabKeyboardFocus ();
    repaint ();
}

void RoutingDialog::closeEntry ()
{
    editingField = -1;
    editText.clear ();
    repaint ();
}

void RoutingDialog::commitEntry ()
{
    const int value = editText.getIntValue (); // the leading integer; "" and "-" give 0
    // For the offset an empty text is a valid answer: it reads as 0 and turns the offset off.
    if (editingField == 3)
    {
        changeOffset (value);
    }
    else if (editingField >= 0 && editText.isNotEmpty () && value >= 1)
    {
        // Order as in openEntry; field 3 was handled above, so the index stays within the three.
        // An empty text or 0 never gets here and leaves the range as it was, while 97 becomes 96.
        int* targets[] = {&monoBendRange, &mpePitchBendRange, &mpeManagerBendRange};
        *targets[editingField] = juce::jmin (value, 96);
        apply ();
    }
    closeEntry ();
}

void RoutingDialog::changeOffset (int value)
{
    // Both the typed value and the -/+ boxes come through here, so 245 plus a step of 10 ends at
    // 250. The callback gets the limited value, and is called even when it is unchanged.
    playOffsetMs = juce::jlimit (-250, 250, value);
    if (onPlaybackOffsetChanged)
        onPlaybackOffsetChanged (playOffsetMs);
}

bool RoutingDialog::clickEntry (juce::Point<float> p)
{
    // A click inside the box but off both buttons does nothing, and one outside the box counts as
    // Cancel.
    if (hits.entryApply.contains (p))
        commitEntry ();
    else if (! hits.entryBox.contains (p) || hits.entryCancel.contains (p))
        closeEntry ();
    return true; // an open entry takes every click
}

//================================================================================================ pointer and keys

void RoutingDialog::mouseDown (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto p = e.position;
    mouse = p;
    // Tested before everything else: a click outside the panel would otherwise close the whole
    // dialog while a number is being typed.
    if (editingField >= 0)
    {
        clickEntry (p);
        return;
    }
    // Rectangles the last paint left empty are skipped, which is why the tests below need not ask
    // which page is showing.
    auto hit = [&p] (juce::Rectangle<float> r) { return ! r.isEmpty () && r.contains (p); };

    if (hit (hits.close) || hit (hits.done) || ! hits.panel.contains (p))
    {
        if (onClose)
            onClose ();
        return;
    }
    for (int i = 0; i < 3; ++i)
        if (hit (hits.tabs[(size_t) i]))
        {
            // A click on the current tab is taken but reports no page change.
            if (i != currentPage)
            {
                currentPage = i;
                if (onPageChanged)
                    onPageChanged (i);
            }
            repaint ();
            return;
        }
    for (int i = 0; i < 5; ++i)
    {
        if (! hit (hits.switchRows[(size_t) i]))
            continue;
        // Each flag is flipped before the call that announces it, so the receiver finds the new
        // state. The first two are announced through apply, the others through callbacks of their
        // own.
        switch (i)
        {
            case 0:
                midiOutputEnabled = ! midiOutputEnabled;
                apply ();
                break;
            case 1:
                internalAudioEnabled = ! internalAudioEnabled;
                apply ();
                break;
            case 2:
                midiInIgnoreHost = ! midiInIgnoreHost;
                if (onHostInputToggled)
                    onHostInputToggled ();
                break;
            case 3:
                passthroughOn = ! passthroughOn;
                if (onPassthroughChanged)
                    onPassthroughChanged (passthroughOn);
                break;
            default:
                bitwigPerNote = ! bitwigPerNote;
                if (onBitwigPerNoteChanged)
                    onBitwigPerNoteChanged (bitwigPerNote);
                break;
        }
        repaint ();
        return;
    }
    if (hit (hits.outputRow))
    {
        showOutputMenu ();
        return;
    }
    const int step = e.mods.isShiftDown () ? 10 : 1;
    if (hit (hits.offsetMinus) || hit (hits.offsetPlus))
    {
        changeOffset (playOffsetMs + (hit (hits.offsetMinus) ? -step : step));
        repaint ();
        return;
    }
    if (hit (hits.offsetValue))
    {
        openEntry (3);
        return;
    }
    for (int i = 0; i < 5; ++i)
        if (hit (hits.thinChips[(size_t) i]))
        {
            midiOutRate = thinRates[i];
            if (onThinRateChanged)
                onThinRateChanged (midiOutRate);
            repaint ();
            return;
        }
    // The list may have shrunk since the rectangles were painted, hence the test against its size.
    // enabledInputs is not changed here; the callback is only told the wanted state.
    for (int r = 0; r < 4; ++r)
        if (hit (hits.inputRows[(size_t) r]) && firstVisibleRow + r < inputNames.size ())
        {
            const auto& name = inputNames[firstVisibleRow + r];
            if (onInputToggled)
                onInputToggled (name, ! enabledInputs.contains (name));
            repaint ();
            return;
        }
    for (int i = 0; i < 2; ++i)
        if (hit (hits.modeCards[(size_t) i]))
        {
            midiOutputMode = i;
            apply ();
            repaint ();
            return;
        }
    // Page 0's chips, switches and steppers come last; on the other pages their rectangles are
    // empty and the call returns false.
    if (clickPageZero (p))
        repaint ();
}

bool RoutingDialog::clickPageZero (juce::Point<float> p)
{
    auto hit = [&p] (juce::Rectangle<float> r) { return ! r.isEmpty () && r.contains (p); };
    // Presets are stored at once, while the fifth chip opens the number entry, whose fields 0 to 2
    // match the row numbers. True means that the click was used.
    auto chipRow = [&] (int row, int& target) -> bool
    {
        const int* presets = row == 2 ? presetsGlobal : presetsWide;
        for (int i = 0; i < 4; ++i)
            if (hit (hits.chips[(size_t) row][(size_t) i]))
            {
                target = presets[i];
                apply ();
                return true;
            }
        if (hit (hits.chips[(size_t) row][4]))
        {
            openEntry (row == 0 ? 0 : row == 1 ? 1 : 2);
            return true;
        }
        return false;
    };
    if (midiOutputMode == 1)
        return chipRow (0, monoBendRange);

    if (hit (hits.wheelSwitch))
    {
        mpeWheelEnabled = ! mpeWheelEnabled;
        apply ();
        return true;
    }
    if (hit (hits.multiSwitch))
    {
        multiChannelOut = ! multiChannelOut;
        apply ();
        return true;
    }
    if (multiChannelOut)
    {
        // The four branches keep 1 <= multiChLo <= multiChHi <= 15: with both at 3, raising the
        // low one or lowering the high one changes nothing.
        const int before[] = {multiChLo, multiChHi};
        if (hit (hits.steppers[0]))
            multiChLo = juce::jmax (1, multiChLo - 1);
        else if (hit (hits.steppers[1]))
            multiChLo = juce::jmin (multiChLo + 1, multiChHi);
        else if (hit (hits.steppers[2]))
            multiChHi = juce::jmax (multiChHi - 1, multiChLo);
        else if (hit (hits.steppers[3]))
            multiChHi = juce::jmin (multiChHi + 1, 15);
        // apply is spared when a stepper is at its limit; the loop below still counts that click
        // as used.
        if (before[0] != multiChLo || before[1] != multiChHi)
        {
            apply ();
            return true;
        }
        for (int i = 0; i < 4; ++i)
            if (hit (hits.steppers[(size_t) i]))
                return true;
    }
    return chipRow (2, mpeManagerBendRange) || chipRow (1, mpePitchBendRange);
}

void RoutingDialog::showOutputMenu ()
{
    juce::PopupMenu menu;
    // Result 0 means that the menu was dismissed, so the items count from 1: 1 is no port and i +
    // 2 is the port at index i. A result of 4 gives names[2].
    menu.addItem (1, "None - host only", true, selectedOutput.isEmpty ());
    for (int i = 0; i < outputNames.size (); ++i)
        menu.addItem (i + 2, outputNames[i], true, outputNames[i] == selectedOutput);
    // The menu answers later, when the dialog may be gone. The pointer is tested again after the
    // callback, which could itself delete the dialog.
    juce::Component::SafePointer<RoutingDialog> safe (this);
    auto names = outputNames; // the list may be refilled before the menu returns
    auto done = [safe, names] (int result)
    {
        if (safe == nullptr || result <= 0)
            return;
        if (safe->onOutputChosen)
            safe->onOutputChosen (result == 1 ? juce::String () : names[result - 2]);
        if (safe != nullptr)
            safe->repaint ();
    };
    const auto anchor = hits.outputRow.toNearestInt ();
    // A set showMenu takes the place of JUCE's own menu and receives the same done.
    if (showMenu)
        showMenu (menu, anchor, done);
    else
        menu.showMenuAsync (
            juce::PopupMenu::Options ().withTargetComponent (this).withTargetScreenArea (localAreaToGlobal (anchor)),
            done);
}

void RoutingDialog::mouseMove (const juce::MouseEvent& e)
{
    mouse = e.position;
    bool hand = false;
    if (editingField >= 0)
    {
        // Beneath an open entry nothing answers, so only its two buttons get the hand.
        hand = isOver (hits.entryApply) || isOver (hits.entryCancel);
    }
    else
    {
        juce::Array<juce::Rectangle<float>> targets{hits.close,       hits.done,        hits.outputRow,
                                                    hits.wheelSwitch, hits.offsetMinus, hits.offsetValue,
                                                    hits.offsetPlus};
        for (auto& r : hits.tabs)
            targets.add (r);
        for (auto& r : hits.inputRows)
            targets.add (r);
        for (auto& r : hits.switchRows)
            targets.add (r);
        for (auto& r : hits.modeCards)
            targets.add (r);
        for (auto& r : hits.thinChips)
            targets.add (r);
        for (auto& row : hits.chips)
            for (auto& r : row)
                targets.add (r);
        for (const auto& r : targets)
            hand = hand || isOver (r);
    }
    setMouseCursor (hand ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Hover colours are worked out in paint from the pointer's position, so a move has to repaint.
    repaint ();
}

void RoutingDialog::mouseExit (const juce::MouseEvent&)
{
    // A point far from the panel, so that nothing stays lit once the pointer has left.
    mouse = {-1.0e6f, -1.0e6f};
    repaint ();
}

void RoutingDialog::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // More than four ports are required, which also keeps the clamp's upper end above zero. One
    // row is moved per wheel event, whatever its size; a delta above 0 goes up the list.
    if (currentPage == 1 && inputNames.size () > 4 && hits.inputList.contains (e.position))
    {
        if (wheel.deltaY != 0.0f)
            firstVisibleRow =
                juce::jlimit (0, inputNames.size () - 4, firstVisibleRow + (wheel.deltaY > 0.0f ? -1 : 1));
        repaint ();
        return;
    }
    if (scrollable)
    {
        // The upper end is limited by the next paint, which knows the panel's height.
        scrollOffset = juce::jmax (0.0f, scrollOffset - wheel.deltaY * 60.0f);
        repaint ();
    }
}

bool RoutingDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();
    const bool plain = ! mods.isShiftDown () && ! mods.isCtrlDown () && ! mods.isAltDown ();
    if (editingField < 0)
    {
        if (key.getKeyCode () == juce::KeyPress::escapeKey && plain)
        {
            if (onClose)
                onClose ();
            return true;
        }
        // Other keys are passed on while no entry is open; once one is open every key is taken, so
        // that typing cannot set off shortcuts elsewhere.
        return false;
    }

    const auto c = key.getTextCharacter ();
    if (key.getKeyCode () == juce::KeyPress::escapeKey && plain)
        closeEntry ();
    else if (key.getKeyCode () == juce::KeyPress::returnKey && plain)
        commitEntry ();
    else if (key.getKeyCode () == juce::KeyPress::backspaceKey && plain)
        editText = editText.dropLastCharacters (1);
    else if (c >= '0' && c <= '9')
    {
        // The minus is left out of the count: an offset holds three digits and a bend range two,
        // so "-25" takes one more digit. For the offset, a minus typed at any point flips the
        // sign, "25" to "-25" and back, and a plus removes it.
        const int digits = editText.trimCharactersAtStart ("-").length ();
        if (digits < (editingField == 3 ? 3 : 2))
            editText += juce::String::charToString (c);
    }
    else if (editingField == 3 && c == '-')
        editText = editText.startsWithChar ('-') ? editText.substring (1) : "-" + editText;
    else if (editingField == 3 && c == '+')
        editText = editText.trimCharactersAtStart ("-");
    repaint ();
    return true;
}

} // namespace quirkstave
