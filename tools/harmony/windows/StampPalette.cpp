/*
 * Turns the current choices into pixel rectangles, paints them and maps clicks and wheel steps
 * back onto the same rectangles. layOut () is the shared source: painting, hit tests and the
 * Chords height read it afresh, so a pill is hit where it is drawn. A chord click changes the
 * choice, has it limited, then runs the callback, resizes and repaints; a tab click or a drag goes
 * through place () instead. place () must have run once before any of this, because later resizes
 * reuse the roll size and area edges it stored. The pattern cards follow the library's order, so a
 * picked index is valid only until the next rescan.
 */
#include "tools/harmony/windows/StampPalette.h"

#include "appearance/Theme.h"
#include "settings/AppSettings.h"
#include "ui/UiFonts.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Indexed by inversion number. layOut () makes at most four inversion pills, which is what keeps
// the lookups here and in paint () inside the array; a longer row needs more labels first.
const char* const inversionLabels[] = {"Root", "1st", "2nd", "3rd"};

juce::Colour brightened (juce::Colour c, float k)
{
    auto up = [k] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - v) / (1.0f + k)); };
    return juce::Colour (up (c.getRed ()), up (c.getGreen ()), up (c.getBlue ()), c.getAlpha ());
}

/** Pills of the given widths laid out in wrapping rows from (x, y). */
std::vector<juce::Rectangle<float>> flow (const std::vector<float>& widths, float x, float y, float height, float gap,
                                          float rowStep, float s, int& rows)
{
    // run is the x offset of the next pill in the current row and already includes the gap after
    // the previous one. rows starts at 1, so an empty list still counts as one row.
    std::vector<juce::Rectangle<float>> out;
    float run = 0.0f;
    rows = 1;

    for (const float w : widths)
    {
        // A pill wraps when its right edge would pass 348 x the scale. The run > 0 test keeps a
        // pill wider than the whole row from wrapping off an empty row, which would leave a blank
        // row above it. At scale 1 with gap 5, pills of 200 and 150 wrap (205 + 150 = 355), while
        // 200 and 140 share a row (345).
        if (run > 0.0f && run + w > 348.0f * s)
        {
            ++rows;
            run = 0.0f;
        }

        out.emplace_back (x + run, y + rowStep * (float) (rows - 1), w, height);
        run += w + gap;
    }

    return out;
}

// The text is drawn with an ellipsis when it does not fit. The selected state uses the bold font,
// and layOut () measures the pills that toggle with that bold font, so selecting one does not
// change its width.
void drawPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool selected,
               juce::Colour accent, float fontHeight, juce::Colour offText = juce::Colour (0xFF94A3B8))
{
    g.setColour (selected ? accent.withAlpha (0.2f) : juce::Colour (0xFF0F0F14));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (selected ? accent : juce::Colour (0xFF252530));
    g.drawRoundedRectangle (r, 3.0f, selected ? 1.0f : 0.5f);
    g.setFont (selected ? appBoldFont (fontHeight) : appFont (fontHeight));
    g.setColour (selected ? brightened (accent, 0.3f) : offText);
    g.drawText (text, r, juce::Justification::centred, true);
}
} // namespace

StampPalette::StampPalette () = default;

// The interface scale as a factor, held between 0.75 and 2: a setting of 150 percent gives 1.5,
// one of 300 gives 2.
float StampPalette::scale ()
{
    return juce::jlimit (0.75f, 2.0f, (float) AppSettings::instance ().uiScalePercent () / 100.0f);
}

// The spacing between sections steps up above scale 1.2 rather than growing evenly: 7.2 pixels at
// 1.2, but 12.5 at 1.25.
float StampPalette::pad ()
{
    const float s = scale ();
    return (s > 1.2f ? 10.0f : 6.0f) * s;
}

// Runs flow () for its row count alone, so the position, height and row step can be zero; wrapping
// depends only on the widths, the gap and the scale.
int StampPalette::countRows (const std::vector<float>& widths, float gap)
{
    int rows = 0;
    flow (widths, 0.0f, 0.0f, 0.0f, gap, 0.0f, scale (), rows);
    return rows;
}

const std::vector<ChordType>& StampPalette::familyChords (int family) const
{
    return chordFamilyTable (family, custom);
}

// The rows needed by the family that wraps the most, the custom one included. layOut () reserves
// this much, so the inversion and bass rows stay put when the family changes. The widths and gap
// must be computed as layOut () does for its chord pills; otherwise the reserve could come out
// smaller than the rows really used.
int StampPalette::maxChordRows () const
{
    const float gap = 5.0f * scale ();
    int most = 1;

    for (int family = 0; family < chordFamilyCount; ++family)
    {
        std::vector<float> widths;

        for (const auto& chord : familyChords (family))
            widths.push_back (appBoldFont (13.0f).getStringWidthFloat (chord.name) + 18.0f);

        most = std::max (most, countRows (widths, gap));
    }

    return most;
}

int StampPalette::toneCount () const
{
    return (int) choice.currentChordIntervals (custom).size ();
}

int StampPalette::heightFor (int rollHeight) const
{
    const float s = scale (), p = pad ();

    // This branch must not ask layOut () for the height, because layOut () derives the pattern
    // list from the component's present height. The list part fills the roll below the palette,
    // between 180 and 440 x the scale. At scale 1, with the palette at y = 100 and a roll 500
    // high, it is 500 - 100 - 54 - 6 = 340, and the result is 394.
    if (tab == 1)
    {
        const float y = (float) getY ();
        return (int) (juce::jlimit (180.0f * s, 440.0f * s, (float) rollHeight - y - (48.0f * s + p) - 6.0f * s)
                      + 48.0f * s + p);
    }

    // The chord choices end with the Bass row: the arpeggio rows and the footer are not built.
    return (int) (layOut ().bassPill.getBottom () + 12.0f * s);
}

// Keeps its arguments so that tab changes, drags and chord changes can place or size the palette
// again without the roll.
void StampPalette::place (int rollWidth, int rollHeight, float areaTop, float areaRight)
{
    placedRollWidth = rollWidth;
    placedRollHeight = rollHeight;
    placedAreaTop = areaTop;
    placedAreaRight = areaRight;
    const float s = scale (), W = 380.0f * s;
    // Two limits act on x: the drag is added to a spot 52 x the scale in from the roll's right
    // edge, and the palette may not pass the area's right edge. With scale 1, a roll 1200 wide,
    // areaRight 1190 and no drag, x is min (810, 768) = 768, so a drag can move it at most 42 to
    // the right. The next line stops it at the left edge.
    float x = std::min (std::max (0.0f, areaRight - W), (float) rollWidth - W - 52.0f * s + dragOffset.x);
    x = x < 0.0f ? 0.0f : x;
    // The upper bound leaves at least 80 x the scale of the palette inside the roll. It is raised
    // to areaTop for a very low roll, since jlimit needs its lower bound not to exceed its upper
    // one.
    const float y =
        juce::jlimit (areaTop, std::max ((float) rollHeight - 80.0f * s, areaTop), areaTop + 6.0f * s + dragOffset.y);
    // The position goes first: on the Patterns tab heightFor () reads getY () to work out the room
    // left below.
    setTopLeftPosition ((int) x, (int) y);
    setSize ((int) W, heightFor (rollHeight));
}

// Fills only the rectangles of the current tab. The others stay empty, and an empty rectangle
// contains no point, so they can be hit-tested without asking whether they are shown.
StampPalette::Layout StampPalette::layOut () const
{
    const float s = scale (), p = pad ();
    const float inner = 18.0f * s, innerWidth = 344.0f * s;
    Layout L;
    const float tabWidth = (innerWidth - 4.0f * s) / 2.0f;
    L.chordsTab = {inner, 18.0f * s, tabWidth, 24.0f * s};
    L.patternsTab = L.chordsTab.translated (tabWidth + 4.0f * s, 0.0f);

    if (tab == 1)
    {
        const float top = 46.0f * s + p;
        // The list ends above the footer, which holds the hint line and the two buttons. At scale
        // 1 and height 494 the list runs from 52 to 444 and the buttons start at 448. The height
        // is held at 0 so that a component not sized yet gives no negative rectangle.
        L.list = {inner, top, innerWidth, std::max (0.0f, (float) getHeight () - 10.0f * s - top - 40.0f * s)};
        // The two buttons and their gap take 85 percent of the inner width; the 7.5 percent offset
        // on the left centres them.
        const float bw = (0.85f * innerWidth - 6.0f * s) / 2.0f;
        const float by = (float) getHeight () - 10.0f * s - 36.0f * s;
        L.openFolder = {inner + 0.075f * innerWidth, by, bw, 28.0f * s};
        L.rescan = L.openFolder.translated (bw + 6.0f * s, 0.0f);
        return L;
    }

    L.familyLabelY = 46.0f * s + p;
    std::vector<float> widths;

    for (int family = 0; family < chordFamilyCount; ++family)
        widths.push_back (appBoldFont (13.0f).getStringWidthFloat (chordFamilyName (family)) + 16.0f);

    int rows = 1;
    L.families = flow (widths, inner, L.familyLabelY + 18.0f * s, 24.0f * s, 5.0f * s, 26.0f * s, s, rows);
    // back () relies on there being at least one family.
    const float lastFamilyTop = L.families.back ().getY ();
    L.chordLabelY = lastFamilyTop + 24.0f * s + p;
    widths.clear ();

    for (const auto& chord : familyChords (choice.chordFamilyIndex))
        widths.push_back (appBoldFont (13.0f).getStringWidthFloat (chord.name) + 18.0f);

    int chordRows = 1;
    L.chords = flow (widths, inner, L.chordLabelY + 18.0f * s, 26.0f * s, 5.0f * s, 30.0f * s, s, chordRows);
    // Worked out from the row count instead of the last pill, because a family may have no chords;
    // it then still takes up one row.
    const float lastChordTop = L.chordLabelY + 18.0f * s + 30.0f * s * (float) (chordRows - 1);
    // Adds the rows this family does not use. With at most 3 rows over the families and 1 here,
    // two rows of 30 x the scale are added, so the inversion label has the same y for each family.
    L.inversionLabelY = lastChordTop + 26.0f * s + p + 30.0f * s * (float) (maxChordRows () - chordRows);
    widths.clear ();
    // One pill per tone, at least 1 and at most 4: a triad gives min (3, 2) + 1 = 3, a five-tone
    // chord 4, and a chord without tones just "Root".
    const int inversions = std::min (3, std::max (1, toneCount ()) - 1) + 1;

    for (int i = 0; i < inversions; ++i)
        widths.push_back (appBoldFont (12.0f).getStringWidthFloat (inversionLabels[i]) + 14.0f * s);

    int inversionRows = 1;
    L.inversions =
        flow (widths, inner, L.inversionLabelY + 20.0f * s, 24.0f * s, 5.0f * s, 26.0f * s, s, inversionRows);
    L.dividerY = L.inversionLabelY + 20.0f * s + 32.0f * s;
    const float rowY = L.dividerY + p;
    const float bassWidth = appBoldFont (12.0f).getStringWidthFloat ("Bass") + 16.0f * s;
    L.bassPill = {inner, rowY, bassWidth, 20.0f * s};

    if (bassOn)
    {
        // The same two strings are drawn in paint (); a change to one needs the other, or the pill
        // no longer fits its text.
        const auto text = bassBelow ? "Bass below" : "Root is bass";
        L.bassPositionPill = {L.bassPill.getRight () + 4.0f * s, rowY,
                              appFont (11.0f).getStringWidthFloat (text) + 14.0f * s, 20.0f * s};
    }

    return L;
}

// Two columns, filled left to right, in rows 128 x the scale apart (a card of 120 and a gap of 8).
// Card 3 is in the right column of the second row. Cards scrolled out of view are returned too,
// which keeps the indices aligned, so callers must check against the list rectangle themselves.
std::vector<juce::Rectangle<float>> StampPalette::cardRects (const Layout& L) const
{
    std::vector<juce::Rectangle<float>> cards;

    if (library == nullptr)
        return cards;

    const float s = scale ();
    const float cw = (L.list.getWidth () - 8.0f * s) / 2.0f;

    for (int i = 0; i < library->size (); ++i)
        cards.emplace_back (L.list.getX () + (float) (i % 2) * (cw + 8.0f * s),
                            L.list.getY () + 128.0f * s * (float) (i / 2) - patternScroll, cw, 120.0f * s);

    return cards;
}

void StampPalette::limitChoice ()
{
    const int chords = (int) familyChords (choice.chordFamilyIndex).size ();
    choice.chordTypeIndex =
        chords == 0 ? (choice.chordTypeIndex < 0 ? 0 : -1) : juce::jlimit (0, chords - 1, (int) choice.chordTypeIndex);
    // Comes after the chord index, since toneCount () reads the choice as it now stands. Going
    // from a four-tone chord in inversion 3 to a triad gives inversion 2. The inner max keeps the
    // range valid when the chord has no tones.
    choice.chordInversion = juce::jlimit (0, std::max (0, toneCount () - 1), (int) choice.chordInversion);
}

// The common end of a click that changes the chord. The listener runs first and sees the new
// choice; the height is then worked out from the stored roll height, without moving the palette.
void StampPalette::chordChanged ()
{
    choice.chordPaletteChanged = true;

    if (onChordChange)
        onChordChange ();

    setSize (getWidth (), heightFor (placedRollHeight));
    repaint ();
}

void StampPalette::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.position;
    const float s = scale ();
    const auto L = layOut ();

    if (L.chordsTab.contains (at) || L.patternsTab.contains (at))
    {
        const int chosen = L.chordsTab.contains (at) ? 0 : 1;

        // Clicking Patterns reads the folders again even when that tab is already open. The
        // selection is dropped because the new list may hold other stamps at the same indices.
        if (chosen == 1 && library != nullptr)
        {
            library->rescan ();
            selectedPatternIndex = -1;
        }

        tab = chosen;
        // Must follow the change of tab, as the height depends on it. L still describes the old
        // tab from here on, so the branch returns without using it again.
        place (placedRollWidth, placedRollHeight, placedAreaTop, placedAreaRight);

        if (onPatternChange)
            onPatternChange ();

        repaint ();
        return;
    }

    // The strip above the tabs, where paint () draws the grip dots, starts a drag.
    if (at.y < 18.0f * s)
    {
        dragging = true;
        // Measured in the parent's coordinates: the palette moves under the mouse during a drag,
        // so its own coordinates would shift with each step.
        lastDrag = e.getEventRelativeTo (getParentComponent () != nullptr ? getParentComponent () : this).position;
        return;
    }

    if (tab == 1)
    {
        // The footer buttons are painted only when there are patterns, so they respond only then.
        const bool listed = library != nullptr && library->size () > 0;

        if (listed && (L.openFolder.contains (at) || L.rescan.contains (at)))
        {
            if (L.openFolder.contains (at))
            {
                const auto folder = StampLibrary::stampsFolder ();
                // Makes sure the folder is there before it is shown, as it may not exist until
                // something is saved.
                folder.createDirectory ();
                if (revealFolder)
                    revealFolder (folder);
            }
            else if (library != nullptr)
            {
                library->rescan ();
                selectedPatternIndex = -1;
                patternScroll = 0.0f;
                if (onPatternChange)
                    onPatternChange ();
            }

            repaint ();
            return;
        }

        // Cards can reach past the list when scrolled, so a click must be inside the list before
        // the cards are tried; otherwise one over the footer could pick a hidden card. A click in
        // a gap between cards leaves the selection as it was.
        if (L.list.contains (at))
        {
            const auto cards = cardRects (L);

            for (size_t i = 0; i < cards.size (); ++i)
                if (cards[i].contains (at))
                {
                    selectedPatternIndex = (int) i;
                    if (onPatternChange)
                        onPatternChange ();
                    repaint ();
                    return;
                }
        }

        return;
    }

    for (size_t i = 0; i < L.families.size (); ++i)
        if (L.families[i].contains (at))
        {
            // The chord keeps its position in the new family where it can: index 7 moved to a
            // family of 5 chords becomes 4.
            choice.chordFamilyIndex = (int) i;
            limitChoice ();
            chordChanged ();
            return;
        }

    for (size_t i = 0; i < L.chords.size (); ++i)
        if (L.chords[i].contains (at))
        {
            choice.chordTypeIndex = (int) i;
            limitChoice ();
            chordChanged ();
            return;
        }

    for (size_t i = 0; i < L.inversions.size (); ++i)
        if (L.inversions[i].contains (at))
        {
            // Needs no limiting, because layOut () never makes more inversion pills than the chord
            // has tones, apart from the single "Root" pill of an empty chord.
            choice.chordInversion = (int) i;
            chordChanged ();
            return;
        }

    if (L.bassPill.contains (at))
    {
        // The height needs no update: the Bass pill is laid out whether the bass is on or off, and
        // heightFor () measures down to that pill.
        bassOn = ! bassOn;
        if (onChordChange)
            onChordChange ();
        repaint ();
        return;
    }

    if (L.bassPositionPill.contains (at))
    {
        bassBelow = ! bassBelow;
        chordChanged ();
    }
}

void StampPalette::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto now = e.getEventRelativeTo (getParentComponent () != nullptr ? getParentComponent () : this).position;
    // Adds up the steps since the press; place () applies the limits when it turns the offset into
    // a position.
    dragOffset += now - lastDrag;
    lastDrag = now;
    place (placedRollWidth, placedRollHeight, placedAreaTop, placedAreaRight);
}

void StampPalette::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void StampPalette::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Drops the coasting events that follow a trackpad flick, which would otherwise run on through
    // chords after the fingers have left.
    if (wheel.isInertial)
        return;

    if (tab == 1)
    {
        if (std::abs (wheel.deltaY) > 0.001f)
        {
            // Only the top is limited here; paint () limits the bottom, where it works out the
            // height of the content. At scale 1 a deltaY of 0.5 scrolls up by 30 pixels.
            patternScroll = std::max (0.0f, patternScroll - wheel.deltaY * 60.0f * scale ());
            repaint ();
        }
        return;
    }

    if (e.mods.isAltDown ())
        return;

    float delta = wheel.deltaY;

    // Some platforms report a wheel turned with Shift held as horizontal movement, so the larger
    // axis counts.
    if (e.mods.isShiftDown () && std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
        delta = wheel.deltaX;

    if (std::abs (delta) <= 0.001f)
        return;

    // One event moves one step however large its delta is.
    const int step = delta > 0.0f ? 1 : -1;

    // Ctrl is tested before Shift, so it wins when both are held. Families and chords wrap around
    // at their ends, while the inversion stops at its first and last value.
    if (e.mods.isCtrlDown ())
    {
        // C++ keeps the sign in %, so the count is added before the second %. With 8 families,
        // stepping down from 0 gives (-1 + 8) % 8 = 7.
        choice.chordFamilyIndex =
            ((choice.chordFamilyIndex + step) % chordFamilyCount + chordFamilyCount) % chordFamilyCount;
        limitChoice ();
    }
    else if (e.mods.isShiftDown ())
        choice.chordInversion = juce::jlimit (0, std::max (0, toneCount () - 1), (int) choice.chordInversion + step);
    else
    {
        const int chords = (int) familyChords (choice.chordFamilyIndex).size ();

        // Also keeps the % below from dividing by zero.
        if (chords == 0)
            return;

        // A negative index counts as 0 before the step, so stepping down from it lands on the last
        // chord.
        choice.chordTypeIndex = ((std::max (0, (int) choice.chordTypeIndex) + step) % chords + chords) % chords;
        // The new chord may have fewer tones, so the inversion has to be limited again.
        limitChoice ();
    }

    if (onChordChange)
        onChordChange ();

    setSize (getWidth (), heightFor (placedRollHeight));
    repaint ();
}

// Not a pure drawing pass: on the Patterns tab it also limits patternScroll and renders thumbnails
// that are marked dirty.
void StampPalette::paint (juce::Graphics& g)
{
    const float s = scale ();
    const float W = (float) getWidth (), H = (float) getHeight ();
    const auto accent = Theme::get ().accent ();
    const auto L = layOut ();
    const auto body = juce::Rectangle<float> (0.0f, 0.0f, W, H);

    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xF2060A12), 0.0f, 0.0f, juce::Colour (0xF20E1220), 0.0f, H, false));
    g.fillRoundedRectangle (body, 3.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (body.reduced (0.5f), 3.0f * s, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (juce::Rectangle<float> (3.0f * s, 0.0f, W - 6.0f * s, 1.0f));
    g.setColour (juce::Colour (0x28FFFFFF));

    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 2; ++row)
            g.fillEllipse (W / 2.0f - 10.0f * s + 8.0f * s * (float) column - 1.25f * s,
                           (4.0f + 6.0f * (float) row) * s - 1.25f * s, 2.5f * s, 2.5f * s);

    const std::pair<juce::Rectangle<float>, const char*> tabs[2] = {{L.chordsTab, "Chords"},
                                                                    {L.patternsTab, "Patterns"}};

    for (int i = 0; i < 2; ++i)
    {
        const bool current = i == tab;
        const auto r = tabs[i].first;
        g.setColour (current ? accent.withAlpha (0.2f) : juce::Colour (0xFF0F0F14));
        g.fillRoundedRectangle (r, 3.0f * s);
        g.setColour (current ? accent : juce::Colour (0xFF252530));
        g.drawRoundedRectangle (r, 3.0f * s, current ? 1.5f : 0.5f);
        g.setFont (current ? appBoldFont (13.0f) : appFont (13.0f));
        g.setColour (current ? brightened (accent, 0.3f) : juce::Colour (0xFF94A3B8));
        g.drawText (tabs[i].second, r, juce::Justification::centred, false);
    }

    const float inner = 18.0f * s, innerWidth = 344.0f * s;

    if (tab == 1)
    {
        const int count = library != nullptr ? library->size () : 0;

        if (count == 0)
        {
            g.setFont (appFont (12.0f));
            g.setColour (juce::Colour (0x9994A3B8));
            g.drawText ("No patterns yet",
                        juce::Rectangle<float> (inner, L.list.getY () + 20.0f * s, innerWidth, 20.0f * s),
                        juce::Justification::centred, false);
            g.setFont (appFont (10.0f));
            g.setColour (juce::Colour (0x6694A3B8));
            g.drawText ("Select notes > Right Click > Save as Pattern",
                        juce::Rectangle<float> (inner, L.list.getY () + 42.0f * s, innerWidth, 16.0f * s),
                        juce::Justification::centred, false);
        }
        else
        {
            const float content = 128.0f * s * (float) ((count + 1) / 2);
            // Has to precede cardRects (), which subtracts the scroll. At scale 1, 9 stamps make 5
            // rows or 640 pixels, so a list 392 high scrolls by at most 248. A list that shrank
            // after a rescan is pulled back into range here too.
            patternScroll = juce::jlimit (0.0f, std::max (0.0f, content - L.list.getHeight ()), patternScroll);
            const auto cards = cardRects (L);
            // Confines the cards to the list; the clip is restored at the end of this block,
            // before the footer is drawn.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (L.list.getSmallestIntegerContainer ());

            for (int i = 0; i < count; ++i)
            {
                const auto card = cards[(size_t) i];

                // Skipping hidden cards also puts off their thumbnails until they are first
                // scrolled into view.
                if (! card.intersects (L.list))
                    continue;

                // A reference, so the rendered thumbnail stays with the library's stamp for later
                // paints.
                auto& stamp = library->stamps[(size_t) i];
                const bool chosen = i == selectedPatternIndex;
                g.setColour (chosen ? accent.withAlpha (0.12f) : juce::Colour (0xFF0A0E15));
                g.fillRoundedRectangle (card, 3.0f * s);
                g.setColour (chosen ? accent.withAlpha (0.7f) : juce::Colour (0x66252530));
                g.drawRoundedRectangle (card, 3.0f * s, chosen ? 1.5f : 0.5f);
                const int tw = (int) (card.getWidth () - 6.0f * s), th = (int) (72.0f * s - 4.0f * s);

                if (stamp.thumbnailDirty)
                    stamp.renderThumbnail (tw, th, accent);

                if (stamp.thumbnail.isValid ())
                    g.drawImage (stamp.thumbnail,
                                 juce::Rectangle<float> (card.getX () + 3.0f * s, card.getY () + 2.0f * s, (float) tw,
                                                         (float) th));

                g.setFont (appBoldFont (14.0f));
                g.setColour (juce::Colours::white.withAlpha (chosen ? 1.0f : 0.85f));
                g.drawText (stamp.name,
                            juce::Rectangle<float> (card.getX () + 6.0f * s, card.getY () + 74.0f * s,
                                                    card.getWidth () - 12.0f * s, 20.0f * s),
                            juce::Justification::centredLeft, true);

                if (! stamp.tags.isEmpty ())
                {
                    g.setFont (appFont (11.0f));
                    g.setColour (juce::Colour (0xB294A3B8));
                    g.drawText (stamp.tags.joinIntoString (", "),
                                juce::Rectangle<float> (card.getX () + 6.0f * s, card.getY () + 94.0f * s,
                                                        card.getWidth () - 12.0f * s, 18.0f * s),
                                juce::Justification::centredLeft, true);
                }
            }
        }

        if (count == 0)
            return; // the empty list shows no footer

        g.setFont (appFont (10.0f));
        g.setColour (juce::Colour (0x8094A3B8));
        g.drawText ("Right Click notes > Save as Pattern  |  Drop .qvzstamp files into folder",
                    juce::Rectangle<float> (inner, L.openFolder.getY () - 17.0f * s, innerWidth, 12.0f * s),
                    juce::Justification::centred, true);

        for (const auto& [r, text] :
             {std::make_pair (L.openFolder, "Open Folder"), std::make_pair (L.rescan, "Rescan")})
        {
            g.setColour (juce::Colour (0xFF1E293B));
            g.fillRoundedRectangle (r, 4.0f * s);
            g.setColour (juce::Colour (0xFF475569));
            g.drawRoundedRectangle (r, 4.0f * s, 1.0f);
            g.setFont (appBoldFont (11.0f));
            g.setColour (juce::Colour (0xFFCBD5E1));
            g.drawText (text, r, juce::Justification::centred, false);
        }

        return;
    }

    // Draws a section heading with its wheel shortcut in grey after it. The hint starts 8 x the
    // scale past the measured width of the heading and gets the rest of the row.
    const auto label = [&] (const juce::String& text, const juce::String& hint, float y)
    {
        g.setFont (appBoldFont (13.0f));
        g.setColour (juce::Colours::white);
        g.drawText (text, juce::Rectangle<float> (inner, y, innerWidth, 18.0f * s), juce::Justification::centredLeft,
                    false);
        const float after = appBoldFont (13.0f).getStringWidthFloat (text) + 8.0f * s;
        g.setFont (appFont (11.0f));
        g.setColour (juce::Colour (0xFF64748B));
        g.drawText (hint, juce::Rectangle<float> (inner + after, y, innerWidth - after, 18.0f * s),
                    juce::Justification::centredLeft, false);
    };

    label ("Family", "Ctrl+Scroll", L.familyLabelY);

    for (int i = 0; i < (int) L.families.size (); ++i)
        drawPill (g, L.families[(size_t) i], chordFamilyName (i), i == choice.chordFamilyIndex,
                  i == customChordFamily ? brightened (accent, 0.15f) : accent, 13.0f);

    label ("Chord", "Scroll", L.chordLabelY);
    // The same table that layOut () measured for L.chords, so one index serves both the pill and
    // the name.
    const auto& chords = familyChords (choice.chordFamilyIndex);

    for (int i = 0; i < (int) L.chords.size (); ++i)
    {
        const auto r = L.chords[(size_t) i];
        const bool chosen = i == choice.chordTypeIndex;
        g.setColour (chosen ? accent.withAlpha (0.25f) : juce::Colour (0xFF0F0F14));
        g.fillRoundedRectangle (r, 3.0f * s);
        g.setColour (chosen ? accent : juce::Colour (0xFF252530));
        g.drawRoundedRectangle (r, 3.0f * s, chosen ? 1.5f : 0.5f);
        g.setFont (chosen ? appBoldFont (13.0f) : appFont (13.0f));
        g.setColour (chosen                                         ? juce::Colours::white
                     : choice.chordFamilyIndex == customChordFamily ? brightened (accent, 0.4f)
                                                                    : juce::Colour (0xFFE2E8F0));
        g.drawText (chords[(size_t) i].name, r, juce::Justification::centred, true);
    }

    label ("Inversion", "Shift+Scroll", L.inversionLabelY);

    for (int i = 0; i < (int) L.inversions.size (); ++i)
        drawPill (g, L.inversions[(size_t) i], inversionLabels[i], i == choice.chordInversion, accent, 12.0f);

    g.setColour (juce::Colour (0xFF252530).withAlpha (0.5f));
    g.fillRect (juce::Rectangle<float> (inner, L.dividerY, innerWidth, 1.0f * s));
    const juce::Colour amber (0xFFF59E0B);
    drawPill (g, L.bassPill, "Bass", bassOn, amber, 12.0f);

    if (bassOn)
    {
        const auto r = L.bassPositionPill;
        g.setColour (amber.withAlpha (0.1f));
        g.fillRoundedRectangle (r, 3.0f * s);
        g.setColour (amber.withAlpha (0.55f));
        g.drawRoundedRectangle (r, 3.0f * s, 1.0f);
        g.setFont (appFont (11.0f));
        g.setColour (brightened (amber, 0.2f));
        g.drawText (bassBelow ? "Bass below" : "Root is bass", r, juce::Justification::centred, false);
    }
}

} // namespace quirkstave
