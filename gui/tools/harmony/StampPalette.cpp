/*
 * Draws a floating palette for choosing a chord, its inversion, bass and arpeggio, or a pattern
 * from a library, and turns presses on it into changes of a shared ChordPaletteState. The layout
 * is not stored: layOut works it out from the state, the scale and the current bounds whenever a
 * press, move or paint needs it, so what is drawn and what can be hit agree. A chord press goes
 * through pressChordPills or pressArpPills into the state, then chordChanged tells the owner and
 * replace sizes the palette again. place must have run first, because replace, tab changes and
 * drags reuse the roll size and area it saved. The fold setting lives in AppSettings, and a folded
 * palette takes separate branches for size, layout, input and painting.
 */
#include "gui/tools/harmony/StampPalette.h"
#include "gui/tools/harmony/StampPaletteShared.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Indexed by state.chordInversion, as is the longer set below for the folded bar. layOut never
// asks for more than four of these pills.
const char* const inversionLabels[] = {"Root", "1st", "2nd", "3rd"};
const char* const crumbInversions[] = {"Root", "1st Inv", "2nd Inv", "3rd Inv"};
// The order is part of the meaning: the position of a rate plus 2 is stored as chordArpRate, so
// "1/4" is 2 and "1/32" is 5. The feel and order labels below are stored by plain position, so
// moving an entry changes what a saved number selects.
const char* const rateLabels[] = {"1/4", "1/8", "1/16", "1/32"};
const char* const feelLabels[] = {"Norm", "Dot", "Trip"};
const char* const orderLabels[] = {"Up", "Dn", "UD", "DU", "Conv", "Rnd"};
const juce::Colour green (0xFF22C55E), amber (0xFFF59E0B);
using stamppalette::firstHit;
using stamppalette::offFill;
using stamppalette::offLine;
using stamppalette::offText;

// Moves each colour channel towards 255 by dividing its distance from white by 1 + k, so it cannot
// overflow however large k is. With k = 0.3 a channel of 34 is 221 from white, 221 / 1.3 is 170,
// and the result is 85. Alpha is kept, and k = 0 returns the same colour.
juce::Colour brightened (juce::Colour c, float k)
{
    auto up = [k] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - v) / (1.0f + k)); };
    return juce::Colour (up (c.getRed ()), up (c.getGreen ()), up (c.getBlue ()), c.getAlpha ());
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

/** Pills of the given widths laid out in wrapping rows from (x, y). */
std::vector<juce::Rectangle<float>> flow (const std::vector<float>& widths, float x, float y, float height, float gap,
                                          float rowStep, float s, int& rows)
{
    // The rectangles come back in the order of the widths, so callers can use a rectangle's index
    // as the item's index. rows is at least 1, even for an empty list.
    std::vector<juce::Rectangle<float>> out;
    float run = 0.0f;
    rows = 1;

    for (const float w : widths)
    {
        // The test for run > 0 keeps an item wider than the whole row on a row of its own instead
        // of leaving an empty row above it. At scale 1 with a gap of 5, four pills of 100 start at
        // 0, 105 and 210, and the fourth would reach 415, past 348, so it opens row 2 at 0.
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

/** Pills in one row from x, each its text's width plus extra. */
std::vector<juce::Rectangle<float>> row (const char* const* labels, int count, int selected, float x, float y,
                                         float height, float fontHeight, float extra, float gap)
{
    std::vector<juce::Rectangle<float>> out;

    for (int i = 0; i < count; ++i)
    {
        // The selected pill is measured in bold because it is drawn in bold, so the pills to its
        // right shift when the selection moves. A selected value outside 0..count - 1 simply
        // measures every label in the plain font.
        const auto font = i == selected ? appBoldFont (fontHeight) : appFont (fontHeight);
        const float w = textWidth (font, labels[i]) + extra;
        out.emplace_back (x, y, w, height);
        x += w + gap;
    }

    return out;
}

// The font choice must match the one used to measure the pill, or the text is cut with an
// ellipsis. line is the border width of a selected pill only; the others get 0.5. lift is how far
// the selected text is brightened above the accent.
void drawPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool selected,
               juce::Colour accent, float fontHeight, float line = 1.0f, float lift = 0.3f)
{
    g.setColour (selected ? accent.withAlpha (0.2f) : offFill);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (selected ? accent : offLine);
    g.drawRoundedRectangle (r, 3.0f, selected ? line : 0.5f);
    g.setFont (selected ? appBoldFont (fontHeight) : appFont (fontHeight));
    g.setColour (selected ? brightened (accent, lift) : offText);
    g.drawText (text, r, juce::Justification::centred, true);
}

} // namespace

StampPalette::StampPalette (ChordPaletteState& chordSettings) : state (chordSettings)
{
    // A replaceable function, so a menu can be answered by something other than a real popup. The
    // popup is asynchronous and may be answered after the palette is gone, which is why the
    // callback holds a weak reference and drops the result when it has become null. That check
    // also protects callers whose done captures this.
    showMenu = [this] (const juce::PopupMenu& menu, std::function<void (int)> done)
    {
        juce::WeakReference<StampPalette> self (this);
        juce::PopupMenu (menu).showMenuAsync (juce::PopupMenu::Options ().withMousePosition (),
                                              [self, done] (int result)
                                              {
                                                  if (self != nullptr && done)
                                                      done (result);
                                              });
    };
}

StampPalette::~StampPalette ()
{
    // Turns the weak references handed out above to null before the members are destroyed, so a
    // menu still open finds no palette.
    masterReference.clear ();
}

bool StampPalette::collapsed ()
{
    return AppSettings::instance ().stampPanelCollapsed;
}

// The gap between sections, already scaled. It steps up rather than growing evenly: 6 units up to
// a scale of 1.2, then 10, so scale 1 gives 6 pixels and scale 1.5 gives 15. heightFor and layOut
// both use it and have to stay in step.
float StampPalette::pad ()
{
    const float s = currentUiScale ();
    return (s > 1.2f ? 10.0f : 6.0f) * s;
}

// Runs the same wrapping as the real layout with zero positions and heights, since only the row
// count is wanted. Sharing flow keeps the height reserved by heightFor equal to the rows layOut
// produces.
int StampPalette::countPaletteRows (const std::vector<float>& widths, float gap)
{
    int rows = 0;
    flow (widths, 0.0f, 0.0f, 0.0f, gap, 0.0f, currentUiScale (), rows);
    return rows;
}

float StampPalette::chordPaletteCreateButtonWidth ()
{
    return textWidth (appBoldFont (12.0f), "+ Create") + 14.0f;
}

const std::vector<ChordType>& StampPalette::familyChords (int family) const
{
    return chordFamilyTable (family, custom);
}

// The most rows that any family's chords need, with "+ Create" counted as the last pill of each.
// The palette reserves this much for whichever family is shown, so changing family moves neither
// the inversion row nor the bottom edge. Names are measured in bold, the wider case a selected
// chord needs.
int StampPalette::chordPaletteMaxChordRows () const
{
    const float gap = 5.0f * currentUiScale ();
    int most = 1;

    for (int family = 0; family < chordFamilyCount; ++family)
    {
        std::vector<float> widths;

        if (family != customChordFamily || ! custom.empty ())
            for (const auto& chord : familyChords (family))
                widths.push_back (textWidth (appBoldFont (13.0f), chord.name) + 18.0f);

        widths.push_back (chordPaletteCreateButtonWidth ());
        most = std::max (most, countPaletteRows (widths, gap));
    }

    return most;
}

int StampPalette::toneCount () const
{
    return (int) state.currentChordIntervals (custom).size ();
}

// The height in pixels for the current fold state and tab. It measures against the state, not the
// component's bounds, so place can call it before setting them. rollHeight and top matter only to
// the pattern browser; the chord tab asks for its full height and leaves it to place to shrink it.
int StampPalette::heightFor (int rollHeight, float top) const
{
    const float s = currentUiScale (), p = pad ();

    if (collapsed ())
        return (int) (30.0f * s);

    if (stampPaletteTab == 1)
    {
        // The browser takes the room left below top, held between 180 and 440 units, with the
        // header added back afterwards. At scale 1 and a pad of 6, a roll 400 high and a top of 50
        // leave 400 - 50 - 54 - 6 = 290, so the height is 344 and the palette ends 6 above the
        // roll's bottom.
        return (int) (juce::jlimit (180.0f * s, 440.0f * s, (float) rollHeight - top - (48.0f * s + p) - 6.0f * s)
                      + 48.0f * s + p);
    }

    std::vector<float> widths;

    for (int family = 0; family < chordFamilyCount; ++family)
        widths.push_back (textWidth (appBoldFont (13.0f), chordFamilyName (family)) + 16.0f);

    // Summed in unscaled units and multiplied by the scale at the end. The 26 and 30 are the row
    // steps that layOut passes to flow, and the constant covers the captions, the inversion and
    // Arp rows and the footer. A change to a row in layOut needs the matching change here, as the
    // footer is hung from the bottom edge.
    float h =
        222.0f + 26.0f * (float) countPaletteRows (widths, 5.0f * s) + 30.0f * (float) chordPaletteMaxChordRows ();

    // Room for "Include Bass in Arp", which exists only while both switches are on. The next
    // addition is for the rate, feel and gate rows.
    if (state.chordArpOn && state.chordBassOn)
        h += 28.0f;
    if (state.chordArpOn)
        h += 104.0f;

    return (int) (h * s + 3.0f * p);
}

// Sets the bounds and transform from the roll's size, the usable area and the distance dragged so
// far. The arguments are saved first so that replace, a tab change and a drag can place the
// palette again without the roll.
void StampPalette::place (int rollWidth, int rollHeight, float areaTop, float areaRight)
{
    placedRollWidth = rollWidth;
    placedRollHeight = rollHeight;
    placedAreaTop = areaTop;
    placedAreaRight = areaRight;
    const float s = currentUiScale (), W = 380.0f * s;
    // The resting place is 52 units in from the roll's right edge, moved by the drag and never
    // past areaRight. At scale 1, a roll 1000 wide with areaRight 980 gives min (600, 568) = 568;
    // dragged left by 100 it is 468, and dragged right it stops at 600. The next line stops it at
    // the left edge.
    float x = std::min (std::max (0.0f, areaRight - W), (float) rollWidth - W - 52.0f * s + dragOffset.x);
    x = x < 0.0f ? 0.0f : x;
    // The inner max keeps the upper limit from falling below areaTop in a very short roll, since
    // jlimit needs its limits in order. Otherwise at least 80 units remain between the palette's
    // top and the roll's bottom.
    float y =
        juce::jlimit (areaTop, std::max ((float) rollHeight - 80.0f * s, areaTop), areaTop + 6.0f * s + dragOffset.y);

    if (collapsed ())
    {
        // An earlier placement may have left a shrinking transform, and the folded bar is drawn at
        // full size.
        setTransform ({});
        // The bar keeps the palette's right edge.
        float width = 74.0f * s;
        // The 74 units are everything but the crumbs: 21 before the first one, then 6 to the
        // speaker, 22 from the speaker to the fold button, 18 for that button and 7 after it. Only
        // the crumb texts are read from layOut here, because its positions for the right-hand
        // buttons depend on the width being worked out.
        for (const auto& crumb : layOut ().crumbTexts)
            width += textWidth (appBoldFont (11.0f), crumb) + 16.0f * s + 4.0f * s;
        const float left = std::max (0.0f, x + W - width);
        setBounds ((int) left, (int) y, (int) std::ceil (width), (int) (30.0f * s));
        syncSearchField ();
        return;
    }

    // Taller than the roll below its top (a large interface scale in a short window), it is drawn
    // smaller until it fits and lifted to fit, so its lower rows stay on the screen. Its bounds are
    // set once: the roll's paint places it, and each move asks for another paint.
    const int height = heightFor (rollHeight, (float) (int) y);
    // With areaTop 40, a roll of 500 and a height of 600, room is 456 and fit is 0.76. The shrunk
    // height then equals the room, so the limits for y below meet and the palette sits at areaTop
    // whatever the drag. No room at all leaves fit at 1 instead of a zero or negative scale.
    const float room = (float) rollHeight - areaTop - 4.0f;
    const float fit = height > 0 && room > 0.0f ? juce::jmin (1.0f, room / (float) height) : 1.0f;
    if (fit < 1.0f)
        y = juce::jlimit (areaTop, std::max (areaTop, (float) rollHeight - 4.0f - (float) height * fit), y);
    // The pivot is the truncated corner that the bounds use, so shrinking leaves the top left
    // corner in place. Mouse positions arrive in the component's own untransformed units, and so
    // layOut needs no knowledge of fit.
    const auto transform = fit < 1.0f ? juce::AffineTransform::scale (fit, fit, (float) (int) x, (float) (int) y)
                                      : juce::AffineTransform ();
    const juce::Rectangle<int> bounds ((int) x, (int) y, (int) W, height);
    if (getBounds () != bounds || ! (getTransform () == transform))
    {
        setBounds (bounds);
        setTransform (transform);
    }
    syncSearchField ();
}

// For changes that may alter the size: the height follows the arpeggio and bass switches, and the
// folded width follows the crumb texts.
void StampPalette::replace ()
{
    place (placedRollWidth, placedRollHeight, placedAreaTop, placedAreaRight);
    repaint ();
}

// Fills in just the parts that the current fold state, tab and switches show. The rest stay as
// empty rectangles and empty lists, which no point hits, and the mouse code relies on that instead
// of checking each switch again. The folded bar reads getWidth, and the browser and footer read
// getHeight, so bounds must be set before the result is used.
StampPalette::Layout StampPalette::layOut () const
{
    const float s = currentUiScale (), p = pad ();
    const float inner = 18.0f * s, innerWidth = 344.0f * s;
    Layout L;

    if (collapsed ())
    {
        if (stampPaletteTab == 1)
            L.crumbTexts = {"Patterns"};
        else
        {
            // The inversion is clamped because limitChoice bounds it by the number of tones, which
            // can pass 3 for a chord of five or more, while there are four names.
            L.crumbTexts = {chordFamilyName (state.chordFamilyIndex), state.currentChordName (custom),
                            crumbInversions[juce::jlimit (0, 3, (int) state.chordInversion)]};
        }

        const float H = 30.0f * s;
        float x = 21.0f * s;

        for (const auto& text : L.crumbTexts)
        {
            const float w = textWidth (appBoldFont (11.0f), text) + 16.0f * s;
            L.crumbs.emplace_back (x, (H - 20.0f * s) / 2.0f, w, 20.0f * s);
            x += w + 4.0f * s;
        }

        // The buttons are measured back from the real right edge, whereas the crumbs run from the
        // left. The divider goes midway between the two groups.
        const float W = (float) getWidth ();
        L.collapseButton = {W - 7.0f * s - 18.0f * s, (H - 18.0f * s) / 2.0f, 18.0f * s, 18.0f * s};
        L.speaker = L.collapseButton.translated (-22.0f * s, 0.0f);
        L.previewSwitch = L.speaker;
        L.crumbDividerX = (x + L.speaker.getX ()) / 2.0f;
        return L;
    }

    const float W = 380.0f * s;
    L.collapseButton = {W - 26.0f * s, 2.0f * s, 16.0f * s, 16.0f * s};
    // The two tabs share the inner width of 344 with a gap of 4 between them, 170 each at scale 1.
    const float tabWidth = (innerWidth - 4.0f * s) / 2.0f;
    L.chordsTab = {inner, 18.0f * s, tabWidth, 24.0f * s};
    L.patternsTab = L.chordsTab.translated (tabWidth + 4.0f * s, 0.0f);

    if (stampPaletteTab == 1)
    {
        // The pattern browser: search row, tag chips, the cards, hint and buttons.
        const float x = inner, y = 46.0f * s + p, w = innerWidth, h = (float) getHeight () - 10.0f * s - y;
        L.searchBox = {x, y, w, 24.0f * s};
        float listTop = y + 24.0f * s + 6.0f * s;

        if (library != nullptr && ! library->tagList.isEmpty ())
        {
            // "All" takes index 0 and stands for an empty filter, so the tags of the library begin
            // at index 1.
            L.tagTexts.add ("All");
            L.tagTexts.addArray (library->tagList);
            float cx = x, cy = listTop;

            for (int i = 0; i < L.tagTexts.size (); ++i)
            {
                const bool selected = i == 0 ? stampTagFilter.isEmpty () : L.tagTexts[i] == stampTagFilter;
                const float cw =
                    textWidth (selected ? appBoldFont (12.0f) : appFont (12.0f), L.tagTexts[i]) + 16.0f * s;

                // A chip wraps when it would pass the right edge, but the first of a row never
                // does, so one very long tag cannot cause an endless run of blank space. The bold
                // font of the selected chip counts in its width, so choosing a tag can change the
                // wrapping and with it the top of the list.
                if (cx > x && cx + cw > x + w)
                {
                    cx = x;
                    cy += 24.0f * s + 3.0f * s;
                }

                L.tagChips.emplace_back (cx, cy, cw, 24.0f * s);
                cx += cw + 5.0f * s;
            }

            listTop = cy + 24.0f * s + 8.0f * s;
        }

        // The search runs on every call in this tab, so the results follow the query and tag
        // filter with nothing to refresh. Without a library the results stay empty.
        if (library != nullptr)
            L.results = library->search (stampQuery, stampTagFilter);

        // The 58 units kept free at the bottom hold the two buttons, whose top is 36 up, and 22
        // for the hint above them. Many rows of chips in a short palette could ask for a negative
        // height, which becomes zero.
        L.list = {x, listTop, w, std::max (0.0f, y + h - 58.0f * s - listTop)};
        // The pair of buttons spans 85% of the width with 7.5% left free on each side, which
        // centres it.
        const float bw = (0.85f * w - 6.0f * s) / 2.0f;
        const float by = y + h - 36.0f * s;
        L.openFolder = {x + 0.075f * w, by, bw, 28.0f * s};
        L.rescan = L.openFolder.translated (bw + 6.0f * s, 0.0f);
        return L;
    }

    L.familyLabelY = 46.0f * s + p;
    std::vector<float> widths;

    for (int family = 0; family < chordFamilyCount; ++family)
        widths.push_back (textWidth (appBoldFont (13.0f), chordFamilyName (family)) + 16.0f);

    int rows = 1;
    // Families are measured in bold whether selected or not, so choosing one does not move the
    // others or change the row count.
    L.families = flow (widths, inner, L.familyLabelY + 18.0f * s, 24.0f * s, 5.0f * s, 26.0f * s, s, rows);
    const float lastFamilyTop = L.families.back ().getY ();
    L.chordLabelY = lastFamilyTop + 24.0f * s + p;
    widths.clear ();

    // An empty custom family shows only "+ Create" (its chord list reads as another family's).
    if (state.chordFamilyIndex != customChordFamily || ! custom.empty ())
        for (const auto& chord : familyChords (state.chordFamilyIndex))
            widths.push_back (textWidth (appBoldFont (13.0f), chord.name) + 18.0f);

    widths.push_back (chordPaletteCreateButtonWidth ());
    int chordRows = 1;
    L.chords = flow (widths, inner, L.chordLabelY + 18.0f * s, 26.0f * s, 5.0f * s, 30.0f * s, s, chordRows);
    // "+ Create" was added last so that it wraps along with the chords. It is taken off the list
    // again so that an index in L.chords is an index in the family's chord table; left in, a press
    // on it would be read as a chord one past the end.
    L.createPill = L.chords.back ();
    L.chords.pop_back ();
    const float lastChordTop = L.chordLabelY + 18.0f * s + 30.0f * s * (float) (chordRows - 1);
    // The unused chord rows are added as blank space. If the largest family needs 3 rows and this
    // one fills 1, the inversion caption drops by 60 units and stands where it does for the
    // largest.
    L.inversionLabelY = lastChordTop + 26.0f * s + p + 30.0f * s * (float) (chordPaletteMaxChordRows () - chordRows);
    // One pill per tone, from 1 to 4: a triad gets Root, 1st and 2nd, a chord of four tones or
    // more gets all four, and a chord with no tones still gets Root.
    const int inversions = std::min (3, std::max (1, toneCount ()) - 1) + 1;
    L.inversions = row (inversionLabels, inversions, state.chordInversion, inner, L.inversionLabelY + 20.0f * s,
                        24.0f * s, 12.0f, 14.0f * s, 5.0f * s);
    L.dividerY = L.inversionLabelY + 20.0f * s + 32.0f * s;
    const float rowY = L.dividerY + p;
    const float arpWidth = textWidth (state.chordArpOn ? appBoldFont (12.0f) : appFont (12.0f), "Arp") + 16.0f * s;
    L.arpPill = {inner, rowY, arpWidth, 20.0f * s};
    const float bassWidth = textWidth (state.chordBassOn ? appBoldFont (12.0f) : appFont (12.0f), "Bass") + 16.0f * s;
    L.bassPill = {L.arpPill.getRight () + 4.0f * s, rowY, bassWidth, 20.0f * s};

    if (state.chordBassOn)
    {
        // drawn again in paintArpRows with the same two texts, so a change of wording has to be
        // made in both places.
        const auto text = state.chordBassBelow ? "Bass below" : "Root is bass";
        L.bassPositionPill = {L.bassPill.getRight () + 4.0f * s, rowY, textWidth (appFont (11.0f), text) + 14.0f * s,
                              20.0f * s};
    }

    float y = rowY + 26.0f * s;

    if (state.chordBassOn && state.chordArpOn)
    {
        const auto font = state.chordBassInArp ? appBoldFont (11.0f) : appFont (11.0f);
        L.bassInArpPill = {inner + 4.0f * s, y, textWidth (font, "Include Bass in Arp") + 16.0f * s, 20.0f * s};
        y += 24.0f * s;
    }

    if (state.chordArpOn)
    {
        // The caption column is as wide as the longer of "Gate" and "Rate", at least 32 units, so
        // the rate pills and the gate track start at the same x.
        L.labelColumn = std::max (
            32.0f * s, std::max (textWidth (appFont (11.0f), "Gate"), textWidth (appFont (11.0f), "Rate")) + 6.0f * s);
        L.rateLabelY = y;
        // The stored rate runs from 2, so 2 is taken off to get the pill's index; pressArpPills
        // adds it back. Octaves are stored from 1 and are shifted by one in the same way.
        L.rates = row (rateLabels, 4, state.chordArpRate - 2, inner + L.labelColumn + 2.0f * s, y, 22.0f * s, 11.0f,
                       10.0f * s, 3.0f * s);
        const float octX = L.rates.back ().getRight () + 11.0f * s;
        L.octaveLabel = {octX, y, textWidth (appFont (11.0f), "Oct"), 22.0f * s};
        const char* const octaveLabels[] = {"1", "2", "3", "4"};
        L.octaves = row (octaveLabels, 4, state.chordArpOctaves - 1, L.octaveLabel.getRight () + 4.0f * s, y, 22.0f * s,
                         11.0f, 10.0f * s, 3.0f * s);
        y += 26.0f * s;
        L.feels = row (feelLabels, 3, state.chordArpFeel, inner, y, 22.0f * s, 11.0f, 10.0f * s, 3.0f * s);
        L.orders = row (orderLabels, 6, state.chordArpPattern, L.feels.back ().getRight () + 9.0f * s, y, 22.0f * s,
                        11.0f, 10.0f * s, 3.0f * s);
        y += 26.0f * s;
        L.gateLabelY = y;
        // The readout is sized for the widest value it shows, so the track does not change length
        // under the pointer while the gate is dragged.
        const float readout = std::max (34.0f * s, textWidth (appBoldFont (12.0f), "100%") + 6.0f * s);
        const float trackX = inner + L.labelColumn + 2.0f * s;
        const float trackWidth = std::max (20.0f * s, inner + innerWidth - trackX - 4.0f * s - readout);
        L.gateTrack = {trackX, y, trackWidth, 22.0f * s};
        L.gateReadout = {L.gateTrack.getRight () + 4.0f * s, y, readout, 22.0f * s};
    }

    // The footer: "Hold to hear", the key chip, "Reset" and the preview switch.
    L.footerY = (float) getHeight () - 40.0f * s;
    const float fy = L.footerY, centre = fy + 11.0f * s;
    L.holdLabel = {inner, fy, textWidth (appFont (11.0f), "Hold to hear") + 8.0f * s, 22.0f * s};
    // The chip's width follows its text, so starting or ending a key capture moves whatever stands
    // to its right. "Reset" is offered only for a custom key and is withheld during a capture.
    const auto chipText = capturingKey ? juce::String ("Press a key...") : auditionKeyText;
    L.keyChip = {L.holdLabel.getRight (), fy, textWidth (appBoldFont (11.5f), chipText) + 18.0f * s, 22.0f * s};
    float used = L.keyChip.getRight ();

    if (! capturingKey && auditionKeyCustom)
    {
        L.resetButton = {L.keyChip.getRight () + 6.0f * s, fy, textWidth (appFont (10.5f), "Reset") + 10.0f * s,
                         22.0f * s};
        used = L.resetButton.getRight ();
    }

    const float right = inner + innerWidth, available = right - (used + 10.0f * s);
    L.speaker = {right - 18.0f * s, centre - 9.0f * s, 18.0f * s, 18.0f * s};
    L.previewSwitch = L.speaker;
    const float labelWidth =
        textWidth (appBoldFont (9.0f), state.chordPreviewOn ? "CHORD PREVIEW" : "PREVIEW OFF") + 1.0f * s;

    // The words beside the speaker appear only when they fit between the key chip or "Reset" and
    // the right edge; a long key name leaves the speaker alone. When shown, they join the switch's
    // hit area through the union.
    if (available >= labelWidth + 18.0f * s + 3.0f * s)
    {
        L.previewLabel = {L.speaker.getX () - 3.0f * s - labelWidth, centre - 9.0f * s, labelWidth, 18.0f * s};
        L.previewSwitch = L.previewSwitch.getUnion (L.previewLabel);
    }

    return L;
}

// Two columns with a gutter of 8 and a row step of 128, moved up by the scroll. At scale 1 the
// cards are 168 wide, and with a scroll of 40 card 3 lies 176 right of the list's left edge and 88
// below its top. Scrolled cards can reach outside the list, so a hit must also be tested against
// L.list, as mouseMove does.
std::vector<juce::Rectangle<float>> StampPalette::cardRects (const Layout& L) const
{
    std::vector<juce::Rectangle<float>> cards;
    const float s = currentUiScale ();
    const float cw = (L.list.getWidth () - 8.0f * s) / 2.0f;

    for (size_t i = 0; i < L.results.size (); ++i)
        cards.emplace_back (L.list.getX () + (float) (i % 2) * (cw + 8.0f * s),
                            L.list.getY () + 128.0f * s * (float) (i / 2) - stampScroll, cw, 120.0f * s);

    return cards;
}

// Brings the chord and inversion back into range after a change of family or chord. An empty
// Custom family is counted as zero chords here, because its table would give another family's
// size.
void StampPalette::limitChoice ()
{
    const int chords = state.chordFamilyIndex == customChordFamily && custom.empty ()
                           ? 0
                           : (int) familyChords (state.chordFamilyIndex).size ();
    state.chordTypeIndex =
        chords == 0 ? (state.chordTypeIndex < 0 ? 0 : -1) : juce::jlimit (0, chords - 1, (int) state.chordTypeIndex);
    // Has to come after the chord index is settled, since toneCount reads the chord now chosen.
    // Going from the third inversion of a four-tone chord to a triad turns 3 into 2.
    state.chordInversion = juce::jlimit (0, std::max (0, toneCount () - 1), (int) state.chordInversion);
}

// The common end of a chord edit. The flag is set before the callback so that the listener already
// sees it, and the palette is placed last because the edit may have changed its height or the
// width of its pills.
void StampPalette::chordChanged (bool marksGhost)
{
    if (marksGhost)
        state.chordPaletteChanged = true;

    if (onChordChange)
        onChordChange ();

    replace ();
}

juce::String StampPalette::previewSwitchHint () const
{
    return state.chordPreviewOn
               ? "Chord preview ON: the Stamp sounds its chords as they change and as the playhead crosses the "
                 "ghost. The song is not affected (click: off)"
               : "Chord preview OFF: the Stamp makes no sound of its own. The song still plays (click: on)";
}

void StampPalette::openCustomChordMenu (int index)
{
    // The index is checked against the list as it is now, and nothing opens when no menu function
    // is set.
    if (index < 0 || index >= (int) custom.size () || ! showMenu)
        return;

    const auto quoted = "\"" + custom[(size_t) index].name + "\"";
    juce::PopupMenu menu;
    menu.addItem (1, "Edit " + quoted);
    menu.addItem (2, "Delete " + quoted);
    showMenu (menu,
              [this, index] (int result)
              {
                  // Dismissing the menu gives 0, which matches neither item and only repaints.
                  if (result == 1 && onEditCustomChord)
                      onEditCustomChord (index);
                  else if (result == 2 && onDeleteCustomChord)
                      onDeleteCustomChord (index);
                  repaint ();
              });
}

void StampPalette::startDrag (const juce::MouseEvent& e)
{
    dragging = true;
    // Measured in the parent's coordinates because the palette itself moves during the drag; its
    // own coordinates would shift with it and the distance would come out wrong. Without a parent
    // it uses its own.
    lastDrag = e.getEventRelativeTo (getParentComponent () != nullptr ? getParentComponent () : this).position;
}

void StampPalette::setGate (float x, const Layout& L)
{
    // There is no track while the arpeggio is off, and this avoids dividing by its zero width.
    if (L.gateTrack.getWidth () <= 0.0f)
        return;

    // The position along the track is the gate: halfway gives 0.5, the left end gives 0.05 and not
    // 0, and a drag past either end holds the limit. The size of the palette does not depend on
    // it, so a repaint is enough and replace is not called.
    state.chordArpGate = juce::jlimit (0.05, 1.0, (double) ((x - L.gateTrack.getX ()) / L.gateTrack.getWidth ()));

    if (onChordChange)
        onChordChange ();

    repaint ();
}

// Returns whether the press was used, so mouseDown can try the arpeggio pills next. A family or
// chord press runs limitChoice before telling the owner, so that the listener does not see an
// index from the previous family.
bool StampPalette::pressChordPills (juce::Point<float> at, const Layout& L)
{
    if (const int i = firstHit (L.families, at); i >= 0)
    {
        state.chordFamilyIndex = i;
        limitChoice ();
        chordChanged ();
        return true;
    }

    if (const int i = firstHit (L.chords, at); i >= 0)
    {
        state.chordTypeIndex = i;
        limitChoice ();
        chordChanged ();
        return true;
    }

    if (const int i = firstHit (L.inversions, at); i >= 0)
    {
        // No clamp is needed: layOut offers no more inversion pills than the chord has tones.
        state.chordInversion = i;
        chordChanged ();
        return true;
    }

    return false;
}

bool StampPalette::pressArpPills (juce::Point<float> at, const Layout& L)
{
    // These edits pass false, so they inform the owner without setting chordPaletteChanged. The
    // bass position below is the exception and calls chordChanged with its default argument.
    auto changed = [this]
    {
        chordChanged (false);
        return true;
    };

    if (L.arpPill.contains (at))
    {
        state.chordArpOn = ! state.chordArpOn;
        return changed ();
    }

    if (L.bassPill.contains (at))
    {
        state.chordBassOn = ! state.chordBassOn;
        return changed ();
    }

    if (L.bassPositionPill.contains (at))
    {
        state.chordBassBelow = ! state.chordBassBelow;
        chordChanged ();
        return true;
    }

    if (L.bassInArpPill.contains (at))
    {
        state.chordBassInArp = ! state.chordBassInArp;
        return changed ();
    }

    if (const int i = firstHit (L.rates, at); i >= 0)
    {
        // The inverse of the offset in layOut and paintArpRows: pill 0 stores 2. The three must
        // change together.
        state.chordArpRate = i + 2;
        return changed ();
    }

    if (const int i = firstHit (L.octaves, at); i >= 0)
    {
        state.chordArpOctaves = i + 1;
        return changed ();
    }

    if (const int i = firstHit (L.feels, at); i >= 0)
    {
        state.chordArpFeel = i;
        return changed ();
    }

    if (const int i = firstHit (L.orders, at); i >= 0)
    {
        state.chordArpPattern = i;
        return changed ();
    }

    if (L.gateTrack.contains (at))
    {
        // Marks the drag before applying the press, so that later moves keep setting the gate even
        // when the pointer leaves the track.
        gateDragging = true;
        setGate (at.x, L);
        return true;
    }

    return false;
}

// When passesPointer answers true the palette claims no point, and the mouse goes to whatever lies
// beneath it.
bool StampPalette::hitTest (int x, int y)
{
    if (passesPointer != nullptr && passesPointer ())
        return false;
    return Component::hitTest (x, y);
}

// The order of the tests matters. The fold button lies inside the strip that drags the palette, so
// it is tried first, and the folded bar is finished with before any test that belongs to the open
// palette. With a family other than Custom, a right press goes on and acts like a left one.
void StampPalette::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.position;
    const float s = currentUiScale ();
    const auto L = layOut ();
    const bool folded = collapsed ();

    // With the Custom family up, a right press belongs to its chord menu alone, even where no pill lies.
    if (e.mods.isPopupMenu () && stampPaletteTab == 0 && state.chordFamilyIndex == customChordFamily)
    {
        if (const int i = folded ? -1 : firstHit (L.chords, at); i >= 0)
            openCustomChordMenu (i);
        return;
    }

    if (L.collapseButton.contains (at))
    {
        AppSettings::instance ().set (&AppSettings::stampPanelCollapsed, ! folded);
        return replace ();
    }

    // Shared by the folded and open palettes. It ends in replace because the two texts beside the
    // speaker differ in width.
    const auto togglePreview = [this]
    {
        state.chordPreviewOn = ! state.chordPreviewOn;
        if (onPreviewSwitch)
            onPreviewSwitch ();
        replace ();
    };

    if (folded)
    {
        if (L.previewSwitch.contains (at))
            return togglePreview ();

        // A press on a crumb steps that choice forward, or back with Shift. On the Patterns tab
        // the single crumb is only a caption, so a press there falls through and drags the bar.
        if (stampPaletteTab == 0)
            if (const int i = firstHit (L.crumbs, at); i >= 0)
            {
                state.stepPaletteCrumb (i, e.mods.isShiftDown () ? -1 : 1, custom);
                return chordChanged ();
            }

        return startDrag (e);
    }

    if (stampPaletteTab == 0 && L.previewSwitch.contains (at))
        return togglePreview ();

    if (stampPaletteTab == 0 && L.createPill.contains (at))
    {
        // The -1 asks for a new chord, where the menu's "Edit" passes the index of an existing
        // one.
        if (onEditCustomChord)
            onEditCustomChord (-1);
        return repaint ();
    }

    if (L.chordsTab.contains (at) || L.patternsTab.contains (at))
    {
        const int chosen = L.chordsTab.contains (at) ? 0 : 1;

        // The library is read again before the tab changes, so the first layout of the browser
        // works on the new contents. Pressing Patterns while it is already open rescans too.
        if (chosen == 1 && library != nullptr)
            rescanPatterns ();

        stampPaletteTab = chosen;
        place (placedRollWidth, placedRollHeight, placedAreaTop, placedAreaRight);

        if (onPatternChange)
            onPatternChange ();

        repaint ();
        return;
    }

    // The strip above the tabs, which start at 18 units, is the handle for moving the open
    // palette.
    if (at.y < 18.0f * s)
        return startDrag (e);

    if (stampPaletteTab == 1)
        return pressBrowser (e, L);

    if (L.keyChip.contains (at))
    {
        // A second press on the chip cancels the capture. The flag is turned before the callback,
        // so the owner can read the new state.
        capturingKey = ! capturingKey;
        if (onKeyChip)
            onKeyChip ();
        return replace ();
    }

    if (L.resetButton.contains (at))
    {
        if (onResetKey)
            onResetKey ();
        return replace ();
    }

    if (! pressChordPills (at, L))
        pressArpPills (at, L);
}

void StampPalette::mouseDrag (const juce::MouseEvent& e)
{
    // The gate goes first and uses a fresh layout, so the drag follows the track as it stands now.
    if (gateDragging)
        return setGate (e.position.x, layOut ());

    if (! dragging)
        return;

    const auto now = e.getEventRelativeTo (getParentComponent () != nullptr ? getParentComponent () : this).position;
    // Adds only the step since the last event, and place then applies the limits to the total.
    dragOffset += now - lastDrag;
    lastDrag = now;
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    place (placedRollWidth, placedRollHeight, placedAreaTop, placedAreaRight);
}

void StampPalette::mouseUp (const juce::MouseEvent&)
{
    dragging = gateDragging = false;
}

void StampPalette::mouseMove (const juce::MouseEvent& e)
{
    const auto L = layOut ();
    const auto at = e.position;
    const float s = currentUiScale ();
    // The switch exists on the folded bar for both tabs, but on the open palette only in the
    // Chords tab.
    const bool overSwitch = (stampPaletteTab == 0 || collapsed ()) && L.previewSwitch.contains (at);
    hover = at;

    auto shown = juce::MouseCursor::NormalCursor;
    const auto pointing = [&at] (std::initializer_list<const std::vector<juce::Rectangle<float>>*> lists)
    {
        for (const auto* list : lists)
            if (firstHit (*list, at) >= 0)
                return true;
        return false;
    };

    // The cursor follows the order of tests in mouseDown: on the folded bar everything that is not
    // a button or a live crumb is a handle, and on the open one the top strip is, apart from the
    // fold button.
    if (collapsed ())
        shown = overSwitch || L.collapseButton.contains (at) || (stampPaletteTab == 0 && firstHit (L.crumbs, at) >= 0)
                    ? juce::MouseCursor::PointingHandCursor
                    : juce::MouseCursor::DraggingHandCursor;
    else if (at.y < 18.0f * s && ! L.collapseButton.contains (at))
        shown = juce::MouseCursor::DraggingHandCursor;
    else if (L.gateTrack.contains (at))
        shown = juce::MouseCursor::LeftRightResizeCursor;
    else if (overSwitch || L.chordsTab.contains (at) || L.patternsTab.contains (at) || L.collapseButton.contains (at)
             || (stampPaletteTab == 0
                 && (L.createPill.contains (at) || L.keyChip.contains (at) || L.resetButton.contains (at)
                     || L.arpPill.contains (at) || L.bassPill.contains (at) || L.bassPositionPill.contains (at)
                     || L.bassInArpPill.contains (at)
                     || pointing ({&L.families, &L.chords, &L.inversions, &L.rates, &L.octaves, &L.feels, &L.orders})))
             || (stampPaletteTab == 1
                 && (L.openFolder.contains (at) || L.rescan.contains (at) || firstHit (L.tagChips, at) >= 0
                     || (L.list.contains (at) && firstHit (cardRects (L), at) >= 0))))
        shown = juce::MouseCursor::PointingHandCursor;
    else if (stampPaletteTab == 1 && L.searchBox.contains (at))
        shown = juce::MouseCursor::IBeamCursor;

    setMouseCursor (shown);

    // The hint is sent only when the pointer enters or leaves the switch, not on every move; an
    // empty text clears it.
    if (overSwitch != hintShown && onHint)
        onHint (overSwitch ? previewSwitchHint () : juce::String ());

    hintShown = overSwitch;
    repaint ();
}

void StampPalette::visibilityChanged ()
{
    syncSearchField ();
}

void StampPalette::mouseExit (const juce::MouseEvent&)
{
    // A point with negative coordinates lies outside every control, so nothing is painted as
    // hovered.
    hover = {-1.0f, -1.0f};

    if (hintShown && onHint)
        onHint ({});

    hintShown = false;
    repaint ();
}

// In the pattern browser the wheel scrolls the cards: at scale 1 a deltaY of 0.5 moves them by 60
// * 0.5 = 30 towards the start, and the scroll stops at 0. Other wheel moves go to the owner with
// their modifiers, which choose between family, chord and inversion, unless Alt is held.
void StampPalette::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (stampPaletteTab == 1 && std::abs (wheel.deltaY) > 0.001f)
    {
        stampScroll = std::max (0.0f, stampScroll - wheel.deltaY * 60.0f * currentUiScale ());
        repaint ();
        return;
    }

    if (! e.mods.isAltDown () && onChordWheel)
        onChordWheel (e.mods, wheel);
}

void StampPalette::drawPreviewSpeakerIcon (juce::Graphics& g, juce::Rectangle<float> square, bool on, bool hovered,
                                           juce::Colour accent)
{
    // The icon is drawn on a grid of 18 by 18 that is stretched to the square, so the same points
    // serve every scale.
    const float u = square.getWidth () / 18.0f;
    const auto at = [&square, u] (float x, float y)
    { return juce::Point<float> (square.getX () + x * u, square.getY () + y * u); };

    if (hovered)
    {
        g.setColour (juce::Colour (0x18FFFFFF));
        g.fillRoundedRectangle (square, 3.0f * u);
    }

    const auto colour = on ? accent : juce::Colour (0xFF64748B);
    juce::Path body;
    body.startNewSubPath (at (3.0f, 7.0f));
    for (const auto& p : {at (6.0f, 7.0f), at (10.0f, 3.5f), at (10.0f, 14.5f), at (6.0f, 11.0f), at (3.0f, 11.0f)})
        body.lineTo (p);
    body.closeSubPath ();
    g.setColour (colour);
    g.fillPath (body);

    juce::Path lines;
    if (on)
    {
        const auto c = at (10.5f, 9.0f);
        // JUCE measures these angles clockwise from the top, so the pair is centred on a quarter
        // turn and the waves open to the right. Passing true starts each arc as a new sub-path;
        // otherwise a line would join the two.
        for (const float r : {3.0f, 6.0f})
            lines.addCentredArc (c.x, c.y, r * u, r * u, 0.0f, 0.6912f, 2.4504f, true);
    }
    else
    {
        lines.startNewSubPath (at (12.5f, 6.5f));
        lines.lineTo (at (16.5f, 11.5f));
        lines.startNewSubPath (at (16.5f, 6.5f));
        lines.lineTo (at (12.5f, 11.5f));
    }
    g.strokePath (lines, juce::PathStrokeType (1.4f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// A box with its top right and bottom left corners cut off. The glyph shows what a press does: an
// outlined square to open the palette, a low bar to fold it.
void StampPalette::paintCollapseButton (juce::Graphics& g, juce::Rectangle<float> r, bool expand)
{
    const float s = currentUiScale (), cut = 5.0f * s;
    const bool hovered = r.contains (hover);
    juce::Path box;
    box.startNewSubPath (r.getX (), r.getY ());
    box.lineTo (r.getRight () - cut, r.getY ());
    box.lineTo (r.getRight (), r.getY () + cut);
    box.lineTo (r.getRight (), r.getBottom ());
    box.lineTo (r.getX () + cut, r.getBottom ());
    box.lineTo (r.getX (), r.getBottom () - cut);
    box.closeSubPath ();
    g.setColour (juce::Colour (hovered ? 0xFF1E293B : 0xFF111827));
    g.fillPath (box);
    g.setColour (juce::Colour (hovered ? 0xFF64748B : 0xFF334155));
    g.strokePath (box, juce::PathStrokeType (1.0f));
    g.setColour (juce::Colour (hovered ? 0xFFF1F5F9 : 0xFFCBD5E1));
    const auto glyph = r.withSizeKeepingCentre (r.getWidth () * 0.4f, r.getHeight () * 0.4f);

    if (expand)
        g.drawRect (glyph, 1.0f * s);
    else
        g.fillRect (glyph.withTop (glyph.getBottom () - 1.5f * s));
}

void StampPalette::paintCollapsed (juce::Graphics& g, const Layout& L, juce::Colour accent)
{
    const float s = currentUiScale ();
    const float W = (float) getWidth (), H = (float) getHeight ();
    const auto body = juce::Rectangle<float> (0.0f, 0.0f, W, H);
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xF2060A12), 0.0f, 0.0f, juce::Colour (0xF20E1220), 0.0f, H, false));
    g.fillRoundedRectangle (body, 3.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    // Moving the outline in by half a pixel keeps its full width inside the bounds, where it is
    // not clipped.
    g.drawRoundedRectangle (body.reduced (0.5f), 3.0f * s, 1.0f);
    g.setColour (juce::Colour (0x28FFFFFF));

    for (int column = 0; column < 2; ++column)
        for (int r = 0; r < 3; ++r)
            g.fillEllipse (7.0f * s + 5.0f * s * (float) column - 1.25f * s,
                           H / 2.0f + 5.0f * s * (float) (r - 1) - 1.25f * s, 2.5f * s, 2.5f * s);

    for (size_t i = 0; i < L.crumbs.size (); ++i)
    {
        const auto r = L.crumbs[i];
        const bool hovered = r.contains (hover);
        // Crumb 1 is the chord's name and carries the accent; on the Patterns tab no crumb does.
        const bool accented = stampPaletteTab == 0 && i == 1;
        g.setColour (accented ? accent.withAlpha (hovered ? 0.3f : 0.18f)
                              : juce::Colour (hovered ? 0xFF1E293B : 0xFF111827));
        g.fillRoundedRectangle (r, 2.0f * s);
        g.setColour (accented ? accent : juce::Colour (0xFF334155));
        g.drawRoundedRectangle (r, 2.0f * s, 1.0f);
        g.setFont (appBoldFont (11.0f));
        g.setColour (accented ? brightened (accent, 0.4f) : juce::Colour (0xFFCBD5E1));
        g.drawText (L.crumbTexts[i], r, juce::Justification::centred, true);
    }

    g.setColour (juce::Colour (0xFF2A3442));
    g.fillRect (juce::Rectangle<float> (L.crumbDividerX, H / 2.0f - 8.0f * s, 1.0f, 16.0f * s));
    drawPreviewSpeakerIcon (g, L.speaker, state.chordPreviewOn, L.speaker.contains (hover), accent);
    paintCollapseButton (g, L.collapseButton, true);
}

void StampPalette::paintArpRows (juce::Graphics& g, const Layout& L)
{
    const float s = currentUiScale ();
    drawPill (g, L.arpPill, "Arp", state.chordArpOn, green, 12.0f, 1.5f);
    drawPill (g, L.bassPill, "Bass", state.chordBassOn, amber, 12.0f, 1.5f);

    if (state.chordBassOn)
    {
        const auto r = L.bassPositionPill;
        g.setColour (amber.withAlpha (0.1f));
        g.fillRoundedRectangle (r, 3.0f * s);
        g.setColour (amber.withAlpha (0.55f));
        g.drawRoundedRectangle (r, 3.0f * s, 1.0f);
        g.setFont (appFont (11.0f));
        g.setColour (brightened (amber, 0.2f));
        g.drawText (state.chordBassBelow ? "Bass below" : "Root is bass", r, juce::Justification::centred, false);
    }

    // layOut sets this pill only when bass and arpeggio are both on, so an empty rectangle stands
    // for that test.
    if (! L.bassInArpPill.isEmpty ())
    {
        const auto r = L.bassInArpPill;
        g.setColour (state.chordBassInArp ? green.withAlpha (0.15f) : offFill);
        g.fillRoundedRectangle (r, 3.0f * s);
        g.setColour (state.chordBassInArp ? green : offLine);
        g.drawRoundedRectangle (r, 3.0f * s, state.chordBassInArp ? 1.0f : 0.5f);
        g.setFont (state.chordBassInArp ? appBoldFont (11.0f) : appFont (11.0f));
        g.setColour (state.chordBassInArp ? brightened (green, 0.3f) : offText);
        g.drawText ("Include Bass in Arp", r, juce::Justification::centred, false);
    }

    // The loops below index the pill lists directly, and those lists are empty while the arpeggio
    // is off, so this return has to stay ahead of them. Their counts of 4, 4, 3 and 6 match the
    // ones in layOut.
    if (! state.chordArpOn)
        return;

    const float inner = 18.0f * s;
    g.setFont (appFont (11.0f));
    g.setColour (offText.withAlpha (0.6f));
    g.drawText ("Rate", juce::Rectangle<float> (inner, L.rateLabelY, L.labelColumn, 22.0f * s),
                juce::Justification::centredLeft, false);
    g.drawText ("Oct", L.octaveLabel, juce::Justification::centredLeft, false);
    g.drawText ("Gate", juce::Rectangle<float> (inner, L.gateLabelY, L.labelColumn, 22.0f * s),
                juce::Justification::centredLeft, false);

    const auto small = [&g, s] (juce::Rectangle<float> r, const juce::String& text, bool selected)
    {
        g.setColour (selected ? green.withAlpha (0.2f) : offFill);
        g.fillRoundedRectangle (r, 3.0f * s);
        g.setColour (selected ? green : offLine);
        g.drawRoundedRectangle (r, 3.0f * s, selected ? 1.0f : 0.5f);
        g.setFont (selected ? appBoldFont (11.0f) : appFont (11.0f));
        g.setColour (selected ? green : offText);
        g.drawText (text, r, juce::Justification::centred, false);
    };

    for (int i = 0; i < 4; ++i)
        small (L.rates[(size_t) i], rateLabels[i], state.chordArpRate == i + 2);
    for (int i = 0; i < 4; ++i)
        small (L.octaves[(size_t) i], juce::String (i + 1), state.chordArpOctaves == i + 1);
    for (int i = 0; i < 3; ++i)
        small (L.feels[(size_t) i], feelLabels[i], state.chordArpFeel == i);
    for (int i = 0; i < 6; ++i)
        small (L.orders[(size_t) i], orderLabels[i], state.chordArpPattern == i);

    const auto bar = L.gateTrack.withSizeKeepingCentre (L.gateTrack.getWidth (), 6.0f * s);
    g.setColour (offFill);
    g.fillRoundedRectangle (bar, 3.0f * s);
    g.setColour (offLine);
    g.drawRoundedRectangle (bar, 3.0f * s, 0.5f);
    // The bar and knob are drawn from a clamped copy, so a stored gate outside 0.05 to 1 cannot
    // push them off the track.
    const float gate = (float) juce::jlimit (0.05, 1.0, state.chordArpGate);
    g.setColour (green.withAlpha (0.5f));
    g.fillRoundedRectangle (bar.withWidth (bar.getWidth () * gate), 3.0f * s);
    g.setColour (green);
    g.fillEllipse (juce::Rectangle<float> (10.0f * s, 10.0f * s)
                       .withCentre ({bar.getX () + bar.getWidth () * gate, bar.getCentreY ()}));
    g.setFont (appBoldFont (12.0f));
    // The tiny addition makes up for binary rounding before the cast cuts off the fraction: 0.29 *
    // 100 comes out just under 29 and would otherwise read 28%.
    g.drawText (juce::String ((int) (state.chordArpGate * 100.0 + 1.0e-9)) + "%", L.gateReadout,
                juce::Justification::centredLeft, false);
}

void StampPalette::drawChordPreviewToggle (juce::Graphics& g, const Layout& L, juce::Colour accent)
{
    const float s = currentUiScale (), inner = 18.0f * s;
    g.setColour (juce::Colour (0xFF252530).withAlpha (0.5f));
    g.fillRect (juce::Rectangle<float> (inner, L.footerY - 6.0f * s, 344.0f * s, 1.0f * s));
    g.setFont (appFont (11.0f));
    g.setColour (offText);
    g.drawText ("Hold to hear", L.holdLabel, juce::Justification::centredLeft, false);

    const auto chip = L.keyChip;
    g.setColour (capturingKey ? accent.withAlpha (0.2f) : offFill);
    g.fillRoundedRectangle (chip, 3.0f * s);
    g.setColour (capturingKey || chip.contains (hover) ? accent : offLine);
    g.drawRoundedRectangle (chip, 3.0f * s, capturingKey ? 1.5f : 0.8f);
    g.setFont (appBoldFont (11.5f));
    g.setColour (capturingKey ? brightened (accent, 0.3f) : juce::Colours::white.withAlpha (0.9f));
    g.drawText (capturingKey ? juce::String ("Press a key...") : auditionKeyText, chip, juce::Justification::centred,
                false);

    if (! L.resetButton.isEmpty ())
    {
        g.setFont (appFont (10.5f));
        g.setColour (L.resetButton.contains (hover) ? accent : juce::Colour (0xFF64748B));
        g.drawText ("Reset", L.resetButton, juce::Justification::centred, false);
    }

    // Hovering the words or the icon lights both, as they are one switch.
    const bool hovered = L.previewSwitch.contains (hover);

    if (! L.previewLabel.isEmpty ())
    {
        g.setFont (appBoldFont (9.0f));
        g.setColour ((state.chordPreviewOn ? accent : juce::Colour (0xFF64748B)).withAlpha (hovered ? 0.95f : 0.7f));
        g.drawText (state.chordPreviewOn ? "CHORD PREVIEW" : "PREVIEW OFF", L.previewLabel,
                    juce::Justification::centredRight, false);
    }

    drawPreviewSpeakerIcon (g, L.speaker, state.chordPreviewOn, hovered, accent);
}

void StampPalette::paint (juce::Graphics& g)
{
    drawChordsPalette (g);
}

// One layout is worked out here and handed to every part, so a single paint cannot mix two
// geometries. The frame, grip, fold button and tabs are common to both tabs; the Patterns tab
// leaves after them.
void StampPalette::drawChordsPalette (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const float W = (float) getWidth (), H = (float) getHeight ();
    const auto accent = Theme::get ().accent ();
    const auto L = layOut ();

    if (collapsed ())
        return paintCollapsed (g, L, accent);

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
        for (int r = 0; r < 2; ++r)
            g.fillEllipse (W / 2.0f - 10.0f * s + 8.0f * s * (float) column - 1.25f * s,
                           (4.0f + 6.0f * (float) r) * s - 1.25f * s, 2.5f * s, 2.5f * s);

    paintCollapseButton (g, L.collapseButton, false);

    const std::pair<juce::Rectangle<float>, const char*> tabs[2] = {{L.chordsTab, "Chords"},
                                                                    {L.patternsTab, "Patterns"}};

    for (int i = 0; i < 2; ++i)
    {
        const bool current = i == stampPaletteTab;
        const auto r = tabs[i].first;
        g.setColour (current ? accent.withAlpha (0.2f) : offFill);
        g.fillRoundedRectangle (r, 3.0f * s);
        g.setColour (current ? accent : offLine);
        g.drawRoundedRectangle (r, 3.0f * s, current ? 1.5f : 0.5f);
        g.setFont (current ? appBoldFont (13.0f) : appFont (13.0f));
        g.setColour (current ? brightened (accent, 0.3f) : offText);
        g.drawText (tabs[i].second, r, juce::Justification::centred, false);
    }

    const float inner = 18.0f * s, innerWidth = 344.0f * s;

    if (stampPaletteTab == 1)
        return drawPatternBrowser (g, L, accent);

    const auto label = [&] (const juce::String& text, const juce::String& hint, float y)
    {
        g.setFont (appBoldFont (13.0f));
        g.setColour (juce::Colours::white);
        g.drawText (text, juce::Rectangle<float> (inner, y, innerWidth, 18.0f * s), juce::Justification::centredLeft,
                    false);
        // The hint starts 8 units after the caption's own measured width, so captions of different
        // length keep the same spacing.
        const float after = textWidth (appBoldFont (13.0f), text) + 8.0f * s;
        g.setFont (appFont (11.0f));
        g.setColour (juce::Colour (0xFF64748B));
        g.drawText (hint, juce::Rectangle<float> (inner + after, y, innerWidth - after, 18.0f * s),
                    juce::Justification::centredLeft, false);
    };

    label ("Family", "Ctrl+Scroll", L.familyLabelY);

    for (int i = 0; i < (int) L.families.size (); ++i)
        drawPill (g, L.families[(size_t) i], chordFamilyName (i), i == state.chordFamilyIndex,
                  i == customChordFamily ? brightened (accent, 0.15f) : accent, 13.0f);

    label ("Chord", "Scroll", L.chordLabelY);
    // For an empty Custom family this table belongs to another family, but L.chords is then empty
    // as well, so none of its names are drawn.
    const auto& chords = familyChords (state.chordFamilyIndex);

    for (int i = 0; i < (int) L.chords.size (); ++i)
    {
        const auto r = L.chords[(size_t) i];
        const bool chosen = i == state.chordTypeIndex;
        g.setColour (chosen ? accent.withAlpha (0.25f) : offFill);
        g.fillRoundedRectangle (r, 3.0f * s);
        g.setColour (chosen ? accent : offLine);
        g.drawRoundedRectangle (r, 3.0f * s, chosen ? 1.5f : 0.5f);
        g.setFont (chosen ? appBoldFont (13.0f) : appFont (13.0f));
        g.setColour (chosen                                        ? juce::Colours::white
                     : state.chordFamilyIndex == customChordFamily ? brightened (accent, 0.4f)
                                                                   : juce::Colour (0xFFE2E8F0));
        g.drawText (chords[(size_t) i].name, r, juce::Justification::centred, true);
    }

    const auto create = brightened (accent, 0.15f);
    g.setColour (create.withAlpha (0.15f));
    g.fillRoundedRectangle (L.createPill, 3.0f * s);
    g.setColour (create.withAlpha (0.6f));
    g.drawRoundedRectangle (L.createPill, 3.0f * s, 1.0f);
    g.setFont (appBoldFont (12.0f));
    g.setColour (create);
    g.drawText ("+ Create", L.createPill, juce::Justification::centred, false);

    label ("Inversion", "Shift+Scroll", L.inversionLabelY);

    for (int i = 0; i < (int) L.inversions.size (); ++i)
        drawPill (g, L.inversions[(size_t) i], inversionLabels[i], i == state.chordInversion, accent, 12.0f);

    g.setColour (juce::Colour (0xFF252530).withAlpha (0.5f));
    g.fillRect (juce::Rectangle<float> (inner, L.dividerY, innerWidth, 1.0f * s));
    paintArpRows (g, L);
    drawChordPreviewToggle (g, L, accent);
}

} // namespace quirkstave
