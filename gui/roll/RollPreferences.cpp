/*
 * Lays out, measures and paints the preferences panel and records the rectangles that the pointer
 * code tests. paint measures the current tab and then all six through drawPreferenceRows, sizes
 * the frame from the tallest, and runs the current tab again to draw it. Rows holds a running y
 * that its row methods move down, so the measuring and drawing passes share one path and must
 * advance y alike. Rows::run empties most of the shared layout first, which means the last pass
 * decides what hover can hit. The old-folder list is filled by a worker and handed back on the
 * message thread.
 */
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/pointer/PreferenceToggles.h"
#include "model/WorkerPool.h"
#include "settings/AppSettings.h"
#include "settings/FolderLookup.h"
#include "settings/FolderMove.h"
#include "settings/Folders.h"
#include "settings/SettingsLocation.h"
#include "settings/ShortcutRegistry.h"

#include <cmath>

namespace quirkstave
{

namespace
{
const juce::Colour helpGrey (0xff94a3b8u), rowLabel (0xffcbd5e1u), slate (0xff64748bu), amber (0xfff59e0bu),
    warning (0xffd4a72cu);

// Scales the three colour channels towards black and leaves alpha alone: a channel of 0.8 with f
// 0.5 becomes 0.4.
juce::Colour darker (juce::Colour c, float f) noexcept
{
    return juce::Colour::fromFloatRGBA (c.getFloatRed () * f, c.getFloatGreen () * f, c.getFloatBlue () * f,
                                        c.getFloatAlpha ());
}

// The mirror of darker: it shrinks the distance to white, so f 1 changes nothing and a channel of
// 0.6 with f 0.5 becomes 0.8.
juce::Colour lighter (juce::Colour c, float f) noexcept
{
    const auto up = [f] (float v) { return 1.0f - (1.0f - v) * f; };
    return juce::Colour::fromFloatRGBA (up (c.getFloatRed ()), up (c.getFloatGreen ()), up (c.getFloatBlue ()),
                                        c.getFloatAlpha ());
}

float textWidth (const juce::Font& f, const juce::String& t)
{
    return f.getStringWidthFloat (t);
}

// The position in this table is the tab number used by the switch in Rows::run, so a new tab has
// to go into both at the same place.
const char* const tabNames[] = {"GENERAL", "INPUT", "EDITING", "SOUND", "DISPLAY", "FILES"};

/** One paint (or measure) of the rows: the running position and the row kinds. */
struct Rows
{
    // drawPreferenceRows fills these members by position, so their order must match its braces.
    // The references are borrowed for one call, and a Rows must not be kept after it.
    juce::Graphics& g;
    PreferencesClicks& prefs;
    RollCallbacks& window;
    juce::Component& surface;
    RollTick& rollTick;
    RollClicks& clicks;
    // True for a pass that draws nothing. Such a pass still moves y and still writes rectangles
    // into the layout, which a later pass then overwrites.
    bool measure;
    // The UI scale, the left edge and width of the rows, and the running top of the next row. Row
    // methods read y as their start and leave it at their end.
    float s, X, CW, y;
    // In the coordinates of the surface, the same space as the rectangles of the drawing pass.
    juce::Point<float> mouse;
    juce::Colour accent = Theme::get ().accent ();
    // Lets the first heading of a tab sit at the top with no gap above it.
    bool firstSection = true;

    PreferencesClicks::Layout& l () { return prefs.layout; }
    float H (float n) const { return n * s; }
    // The row heights below take the larger of padding plus font size and a fixed floor, both
    // scaled. At scale 1 this one gives 18.5 against 18, while controlH gives 25 against 26 and so
    // uses its floor.
    float sectionH () const { return juce::jmax (5.0f * s + H (13.5f), 18.0f * s); }
    float labelH () const { return juce::jmax (4.0f * s + H (14.0f), 16.0f * s); }
    float helpH () const { return juce::jmax (4.0f * s + H (12.0f), 14.0f * s); }
    float controlH () const { return juce::jmax (12.0f * s + H (13.0f), 26.0f * s); }
    float footerH () const { return juce::jmax (3.0f * s + H (10.0f), 12.0f * s); }
    float boxSize () const { return juce::jmax (0.85f * H (14.0f), 13.0f * s); }
    float knobR () const { return juce::jmax (0.6f * H (12.0f), 7.0f * s); }
    // At least one pixel, so thin lines do not fade away at scales below 1.
    float lineW () const { return juce::jmax (1.0f, s); }
    float rowGap () const { return 9.0f * s; }
    float sectionGap () const { return 12.0f * s; }

    // Leaves y alone, which lets callers put several texts on one line and advance afterwards.
    void text (const juce::String& t, juce::Rectangle<float> r, const juce::Font& f, juce::Colour c,
               juce::Justification j = juce::Justification::centredLeft)
    {
        if (measure)
            return;
        g.setFont (f);
        g.setColour (c);
        g.drawText (t, r, j, false);
    }

    /** Word-wrapped help text; advances y by its lines. */
    void help (const juce::String& t, float x, float width, juce::Colour c = helpGrey)
    {
        // Empty text takes no height, so callers can pass an empty help string without leaving a
        // gap.
        if (t.isEmpty () || width <= 0.0f)
            return;
        juce::AttributedString a;
        a.append (t, appFont (12.0f), c);
        a.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        // The wrap is worked out in the measuring pass too, since the number of lines decides how
        // far y moves.
        layout.createLayout (a, width);
        // At least one line, which also keeps the division for lineHeight away from zero.
        const int lines = juce::jmax (1, layout.getNumLines ());
        if (! measure)
        {
            const float lineHeight = layout.getHeight () / (float) lines;
            const float inset = juce::jmax (0.0f, (helpH () - lineHeight) * 0.5f);
            for (int i = 0; i < lines; ++i)
            {
                auto& line = layout.getLine (i);
                juce::TextLayout one;
                juce::AttributedString part;
                const auto range = line.stringRange;
                // The wrapped text is drawn line by line from its own substring, because drawing
                // the whole layout would use its own line spacing and miss the helpH steps. The
                // trailing space left by the wrap is trimmed.
                part.append (t.substring (range.getStart (), range.getEnd ()).trimEnd (), appFont (12.0f), c);
                // The extra 40 gives slack, so a line that just fitted is not wrapped a second
                // time by rounding.
                one.createLayout (part, width + 40.0f);
                one.draw (g, {x, y + (float) i * helpH () + inset, width + 40.0f, lineHeight});
            }
        }
        y += (float) lines * helpH ();
    }

    void section (const juce::String& title)
    {
        if (! firstSection)
            y += sectionGap ();
        // Cleared in both kinds of pass, so the gaps come out the same in the measured and the
        // drawn tab.
        firstSection = false;
        text (title, {X, y, CW, sectionH ()}, appBoldFont (13.5f), accent);
        y += sectionH () + 7.0f * s;
    }

    void checkBox (juce::Rectangle<float> box, bool on, juce::Colour onColour)
    {
        if (measure)
            return;
        g.setColour (on ? onColour : juce::Colour (0xff334155u));
        g.fillRoundedRectangle (box, 2.5f * s);
        g.setColour (juce::Colour (0x25ffffffu));
        g.drawRoundedRectangle (box, 2.5f * s, juce::jmax (0.6f, 0.6f * s));
        if (! on)
            return;
        // A weighted brightness whose weights add up to 1, so white gives 1. It picks the tick
        // colour: the amber used here comes to about 0.70, above 0.6, and gets a dark tick, while
        // a darker fill gets a white one.
        const float brightness = std::sqrt (0.241f * onColour.getFloatRed () * onColour.getFloatRed ()
                                            + 0.691f * onColour.getFloatGreen () * onColour.getFloatGreen ()
                                            + 0.068f * onColour.getFloatBlue () * onColour.getFloatBlue ());
        const float b = box.getWidth ();
        juce::Path tick;
        // The corners of the tick are fractions of the box side, so it scales with the box. A box
        // of 13 starts it 2.86 from the left and 6.76 from the top.
        tick.startNewSubPath (box.getX () + 0.22f * b, box.getY () + 0.52f * b);
        tick.lineTo (box.getX () + 0.42f * b, box.getY () + 0.72f * b);
        tick.lineTo (box.getX () + 0.78f * b, box.getY () + 0.30f * b);
        g.setColour (brightness > 0.6f ? juce::Colour (0xff0f172au) : juce::Colours::white);
        g.strokePath (tick, juce::PathStrokeType (juce::jmax (1.6f, 0.14f * b), juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    /** A check row at x of the given width; returns the bottom of its help. */
    float checkRow (juce::Rectangle<float>& hit, const juce::String& label, const juce::String& suffix,
                    const juce::String& helpText, bool on, juce::Colour onColour, float x, float width)
    {
        const float top = y, box = boxSize ();
        // The clickable area spans the full row width but just the label's line; the help text
        // below does not belong to it.
        hit = {x, top, width, labelH ()};
        checkBox ({x, top + (labelH () - box) * 0.5f, box, box}, on, onColour);
        // The text starts after the box and a gap. The floor of 10 keeps a usable width when the
        // column is very narrow.
        const float labelX = x + box + 9.0f * s, labelW = juce::jmax (10.0f, width - box - 9.0f * s);
        const auto bold = appBoldFont (14.0f);
        text (label, {labelX, top, labelW, labelH ()}, bold, juce::Colours::white);
        if (suffix.isNotEmpty ())
        {
            // The suffix follows the label, so its place comes from the label measured in the same
            // bold font. What is left of the row limits its width, down to zero.
            const float sx = labelX + textWidth (bold, label) + 6.3f * s;
            text (suffix, {sx, top, juce::jmax (0.0f, labelX + labelW - sx), labelH ()}, appFont (11.0f), helpGrey);
        }
        y = top + labelH () + s;
        help (helpText, labelX, labelW);
        // grid needs this bottom to line up two columns; check ignores it, as y already stands
        // there.
        return y;
    }

    void check (int toggle, const juce::String& label, const juce::String& helpText, const juce::String& suffix = {},
                juce::Colour onColour = {})
    {
        auto& settings = AppSettings::instance ();
        // The toggle number picks both the rectangle to store and the AppSettings member to read,
        // so the two cannot drift apart. The default colour is transparent and stands for the
        // accent.
        checkRow (l ().toggles[(size_t) toggle], label, suffix, helpText, settings.*preferenceToggleSetting (toggle),
                  onColour.isTransparent () ? accent : onColour, X, CW);
    }

    void segment (juce::Rectangle<float> r, const juce::String& label, bool selected, bool first, bool last,
                  const juce::Font& selectedFont, const juce::Font& plainFont)
    {
        if (measure)
            return;
        const float c = 2.5f * s;
        juce::Path shape;
        // The first segment rounds its left corners and the last its right ones, so neighbours
        // join flat. A segment that is both, like the chips of the sound tab, is rounded all
        // round.
        shape.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), c, c, first, last, first, last);
        const auto top = selected ? darker (accent, 0.9090909f) : juce::Colour (0xe0080c14u);
        const auto bottom = selected ? darker (accent, 0.71428573f) : juce::Colour (0xf0040810u);
        g.setGradientFill (juce::ColourGradient (top, r.getX (), r.getY (), bottom, r.getX (), r.getBottom (), false));
        g.fillPath (shape);
        g.setColour (selected ? darker (accent, 0.6666667f) : juce::Colour (0xff475569u));
        g.strokePath (shape, juce::PathStrokeType (juce::jmax (0.8f, 0.8f * s)));
        g.setFont (selected ? selectedFont : plainFont);
        g.setColour (selected ? juce::Colours::white : helpGrey);
        g.drawText (label, r, juce::Justification::centred, false);
    }

    /** Segments side by side from x, each segW wide; selected < 0 selects none. */
    void strip (std::vector<juce::Rectangle<float>>* out, float x, float segW, const juce::StringArray& labels,
                int selected, const juce::Font& selectedFont, const juce::Font& plainFont, float dividerAlpha,
                bool onePixelDivider)
    {
        const int n = labels.size ();
        const float h = controlH ();
        // Emptied before refilling, so the vector ends with one rectangle per label in label
        // order. Callers use that order as the index of the choice.
        if (out != nullptr)
            out->clear ();
        if (! measure)
        {
            // Radius and offset are cut to whole numbers, and without the floor of 1 a small scale
            // would cut them to zero: 2 times 0.4 is 0.8.
            const juce::DropShadow shadow (juce::Colour (0x40000000u), (int) juce::jmax (3.0f * s, 1.0f),
                                           {0, (int) juce::jmax (2.0f * s, 1.0f)});
            shadow.drawForRectangle (g, juce::Rectangle<float> (x, y, segW * (float) n, h).toNearestInt ());
        }
        for (int i = 0; i < n; ++i)
        {
            const juce::Rectangle<float> r (x + (float) i * segW, y, segW, h);
            // Stored while measuring as well, because pairRow and the Shortcuts row read fixed
            // entries from their vector in either pass.
            if (out != nullptr)
                out->push_back (r);
            segment (r, labels[i], i == selected, i == 0, i == n - 1, selectedFont, plainFont);
            // The first segment has no neighbour on its left, so dividers start with the second.
            if (i > 0 && ! measure)
            {
                g.setColour (juce::Colours::black.withAlpha (dividerAlpha));
                g.fillRect (r.getX (), y + 2.0f * s, onePixelDivider ? 1.0f : lineW (), h - 4.0f * s);
            }
        }
    }

    void choiceLeft (int choice, const juce::String& label, float LW, const juce::StringArray& labels, int selected)
    {
        text (label, {X, y, LW, controlH ()}, appFont (13.0f), rowLabel);
        // Whole-pixel segments keep the edges sharp, at the cost of a few unused pixels on the
        // right. A width of 500 with a label column of 130 and three labels gives 123 each,
        // leaving 1.
        strip (&l ().choices[(size_t) choice], X + LW, std::floor ((CW - LW) / (float) labels.size ()), labels,
               selected, appBoldFont (12.5f), appFont (12.5f), 0.5f, false);
        y += controlH ();
    }

    void choiceAbove (std::vector<juce::Rectangle<float>>* out, const juce::String& label,
                      const juce::StringArray& labels, int selected)
    {
        text (label, {X, y, CW, helpH ()}, appFont (12.0f), helpGrey);
        y += helpH () + s;
        strip (out, X, std::floor (CW / (float) labels.size ()), labels, selected, appBoldFont (13.0f),
               appBoldFont (13.0f), 0x80 / 255.0f, true);
        // Unlike choiceLeft and titledStrip, this one adds the gap below itself, so its callers go
        // straight on to the next row.
        y += controlH () + rowGap ();
    }

    void titledStrip (int choice, const juce::String& title, const juce::String& helpText,
                      const juce::StringArray& labels, int selected)
    {
        text (title, {X, y, CW, labelH ()}, appBoldFont (14.0f), juce::Colours::white);
        y += labelH () + s;
        help (helpText, X, CW);
        y += s;
        // The segment width is not rounded here, so the strip fills the row exactly to its right
        // edge.
        strip (&l ().choices[(size_t) choice], X, CW / (float) labels.size (), labels, selected, appBoldFont (11.0f),
               appFont (11.0f), 0.5f, false);
        y += controlH ();
    }

    void pairRow (std::array<juce::Rectangle<float>, 2>& out, const juce::String& label, int value,
                  const juce::String& helpText)
    {
        // The two segments share at most 64 percent of the row and the label gets the rest. M is
        // the taller of label and strip, so that both can be centred in it.
        const float SW = juce::jmin (0.32f * CW, 118.0f * s), M = juce::jmax (labelH (), controlH ());
        text (label, {X, y, CW - 2.0f * SW, M}, appBoldFont (14.0f), juce::Colours::white);
        const float top = y;
        // strip draws at y, so y is moved to the centred position for the call and then set again
        // from top. Adding to it instead would count the centring offset twice.
        y = top + (M - controlH ()) * 0.5f;
        std::vector<juce::Rectangle<float>> rects;
        // Zero selects the first segment; a stored value other than zero selects the second.
        strip (&rects, X + CW - 2.0f * SW, SW, {"MENU", "QUICK DELETE"}, value == 0 ? 0 : 1, appBoldFont (13.0f),
               appBoldFont (13.0f), 0.5f, false);
        out = {rects[0], rects[1]};
        y = top + M + s;
        help (helpText, X, CW);
    }

    void track (int slider, float x, float w, float top, float value)
    {
        const float R = knobR ();
        // The grab area is taller than the knob by two scaled units above and below, which makes
        // the slider easier to catch.
        l ().sliders[(size_t) slider] = {x, top - 2.0f * s, w, 2.0f * R + 4.0f * s};
        // The path of the knob's centre, inset by its radius at both ends so the knob stays within
        // the row. With x 100, w 200 and R 7 it runs from 107 to 293. The floor of 1 keeps it from
        // being empty, which hover checks before it goes on with a drag.
        const juce::Rectangle<float> v (x + R, top, juce::jmax (w - 2.0f * R, 1.0f), 2.0f * R);
        l ().sliderValues[(size_t) slider] = v;
        if (measure)
            return;
        // From 0 to 1, already clamped, so the knob and the lit part cannot leave the groove.
        const float u = PreferencesClicks::sliderPosition (slider, value);
        const float thick = juce::jmax (s, 4.0f);
        const juce::Rectangle<float> groove (v.getX (), top + R - thick * 0.5f, v.getWidth (), thick);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a2030u), 0.0f, groove.getY (),
                                                 juce::Colour (0xff0e1220u), 0.0f, groove.getBottom (), false));
        g.fillRoundedRectangle (groove, thick * 0.5f);
        // At zero there is no lit part, and a gradient between two equal points would have no
        // direction.
        if (u > 0.0f)
        {
            const auto lit = groove.withWidth (groove.getWidth () * u);
            g.setGradientFill (juce::ColourGradient (darker (accent, 0.8333333f), lit.getX (), 0.0f, accent,
                                                     lit.getRight (), 0.0f, false));
            g.fillRoundedRectangle (lit, thick * 0.5f);
        }
        // The same path as the stored value rectangle. In the example above, u 0.5 puts the centre
        // at 200.
        const juce::Point<float> centre (x + R + u * (w - 2.0f * R), top + R);
        juce::Path knob;
        knob.addEllipse (centre.x - R, centre.y - R, 2.0f * R, 2.0f * R);
        juce::DropShadow (juce::Colour (0x60000000u), (int) juce::jmax (3.0f * s, 1.0f),
                          {0, (int) juce::jmax (s, 1.0f)})
            .drawForPath (g, knob);
        g.setGradientFill (juce::ColourGradient (lighter (accent, 0.86956525f), 0.0f, centre.y - R,
                                                 darker (accent, 0.8333333f), 0.0f, centre.y + R, false));
        g.fillPath (knob);
        const float dot = juce::jmax (2.0f * s, 2.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
        g.fillEllipse (centre.x - dot, centre.y - dot, 2.0f * dot, 2.0f * dot);
    }

    void sliderRow (int slider, const juce::String& label, const juce::String& valueText, float value)
    {
        // The gap is added even at the top of a tab, unlike in section; the flag is then cleared
        // so that a heading below still gets its own gap.
        y += sectionGap ();
        firstSection = false;
        text (label, {X, y, CW, sectionH ()}, appBoldFont (13.5f), accent);
        // Drawn on the same line as the label, from the opposite side, since y has not moved yet.
        text (valueText, {X, y, CW, sectionH ()}, appBoldFont (12.5f), juce::Colours::white,
              juce::Justification::centredRight);
        y += sectionH () + 7.0f * s;
        track (slider, X, CW, y, value);
        // track leaves y where it was, so the height of the knob is added here before the two end
        // labels.
        y += 2.0f * s + 2.0f * knobR ();
        const float w = juce::jmax (24.0f, 40.0f * s);
        text ("Slow", {X, y, w, helpH ()}, appFont (12.0f), slate);
        text ("Fast", {X + CW - w, y, w, helpH ()}, appFont (12.0f), slate, juce::Justification::centredRight);
        y += helpH ();
    }

    /** A link at x on the current line; an empty rectangle when it would pass maxRight. */
    juce::Rectangle<float> link (const juce::String& t, float x, float maxWidth, juce::Colour c, float lineHeight,
                                 bool underline = false)
    {
        const auto f = appFont (underline ? 12.0f : 11.0f);
        // A long text is narrowed to maxWidth. With a maxWidth of zero the rectangle comes out
        // empty and hovered refuses it. y stays put, so the caller can place more links on the
        // line.
        const float w = juce::jmin (textWidth (f, t) + 4.0f, maxWidth);
        const juce::Rectangle<float> r (x, y, w, lineHeight);
        text (t, r, f, c);
        if (underline && ! measure)
        {
            g.setColour (c);
            // The 4 of padding is taken off again, so the line ends with the text.
            g.fillRect (x, y + 0.5f * lineHeight + 0.4f * f.getHeight (), w - 4.0f, 1.0f);
        }
        return r;
    }

    bool hovered (juce::Rectangle<float> r) const { return ! r.isEmpty () && r.contains (mouse); }

    //============================================================================== the tabs
    void general ()
    {
        auto& settings = AppSettings::instance ();
        auto& o = prefs.outside;
        section ("UI Scale");
        // At most a sixth of the row, so six pills still fit when the panel is narrow.
        const float segW = std::floor (juce::jmin (56.0f * s, CW / 6.0f));
        juce::StringArray labels;
        // Stays -1 when the current scale is not in the list, and then no pill is lit.
        int selected = -1;
        for (size_t i = 0; i < l ().uiScalePercents.size (); ++i)
        {
            labels.add (juce::String (l ().uiScalePercents[i]) + "%");
            if (l ().uiScalePercents[i] == settings.uiScalePercent ())
                selected = (int) i;
        }
        std::vector<juce::Rectangle<float>> pills;
        strip (&pills, X, segW, labels, selected, appBoldFont (13.0f), appBoldFont (13.0f), 0.5f, false);
        // strip fills a vector while the layout keeps its own list, so the loop stops at the
        // shorter of the two.
        for (size_t i = 0; i < pills.size () && i < l ().uiScalePills.size (); ++i)
            l ().uiScalePills[i] = pills[i];
        y += controlH ();

        section ("Window");
        check (PreferencesClicks::navigationBar, "Navigation Bar",
               "The mini-map strip under the transport. Its colour is the Nav well in Custom Colors.");
        y += rowGap ();
        check (PreferencesClicks::statusHints, "Status Hints",
               "The tool tips on the bottom line, right of the EXPRESSION tab.");
        // Without the callback the row is left out. Its rectangle stays empty from the reset in
        // run, so nothing can be hit there.
        if (window.onToggleFullScreen)
        {
            y += rowGap ();
            // The window's own answer wins when it gives one; otherwise the state of the surface's
            // top-level window is used.
            checkRow (l ().fullscreen, "Fullscreen", "(F11)", "Borderless full-screen view. Press F11 or Esc to exit.",
                      window.isFullScreenQuery ? window.isFullScreenQuery ()
                                               : PianoRollEditor::isTopLevelFullScreen (surface),
                      amber, X, CW);
        }
        y += rowGap ();
        check (PreferencesClicks::compatibilityRenderer, "Compatibility renderer (GDI)",
               "Leave OFF. Only enable if you see stutter or visual glitches.", {}, amber);
        // The row needs both callbacks: one to read the state and one to change it.
        if (o.bitwigPerNoteMode && o.applyBitwigPerNote)
        {
            const bool on = o.bitwigPerNoteMode ();
            const int sent = o.perNoteNotesSent ? o.perNoteNotesSent () : 0;
            // The suffix tells apart off, on with nothing sent yet, and on with a running count,
            // so the user can see whether notes get through.
            const juce::String suffix = ! on       ? "(CLAP, experimental)"
                                        : sent < 1 ? "(on: play something)"
                                                   : "(on: " + juce::String (sent) + " notes sent)";
            y += rowGap ();
            checkRow (l ().bitwigPerNote, "Bitwig devices: per-note", suffix,
                      "Bends each note in Polymer and Bitwig's other devices. VST3 MPE synths then need Use MPE.", on,
                      accent, X, CW);
        }

        section ("Privacy");
        const float top = y, box = boxSize ();
        // Built by hand instead of through check, because the text below has a link inside its
        // second line. The box, the label and the hit area follow the same sizes as checkRow.
        l ().toggles[PreferencesClicks::usageData] = {X, top, CW, labelH ()};
        checkBox ({X, top + (labelH () - box) * 0.5f, box, box}, settings.usageTelemetryEnabled, accent);
        const float labelX = X + box + 9.0f * s, labelW = juce::jmax (10.0f, CW - box - 9.0f * s);
        text ("Share Basic Usage Data", {labelX, top, labelW, labelH ()}, appBoldFont (14.0f), juce::Colours::white);
        y = top + labelH () + s;
        text ("Optional: random app ID, version, OS, and DAW name.", {labelX, y, labelW, helpH ()}, appFont (12.0f),
              helpGrey);
        y += helpH ();
        const juce::String noMusic = "No notes, audio or project files are ever sent. ";
        text (noMusic, {labelX, y, labelW, helpH ()}, appFont (12.0f), helpGrey);
        // The link begins where the measured sentence ends, and the trailing space of that
        // sentence is the gap between them. A change of its font has to be made in both places.
        const float linkX = labelX + textWidth (appFont (12.0f), noMusic);
        const juce::String address = PreferencesClicks::privacyPage;
        const auto f = appFont (12.0f);
        const float w = textWidth (f, address);
        l ().privacyLink = {linkX, y, w, helpH ()};
        text (address, l ().privacyLink, f, accent);
        if (! measure)
        {
            g.setColour (accent);
            g.fillRect (linkX, y + 0.5f * helpH () + 0.4f * f.getHeight (), w, 1.0f);
        }
        y += helpH ();
    }

    void input ()
    {
        auto& settings = AppSettings::instance ();
        section ("Right-Click");
        // The stored mode goes straight in: 0 lights the menu segment, another value the quick
        // delete one.
        pairRow (l ().rightClickPoints, "Points", settings.rightClickPointsMode,
                 "Quick delete: a tap removes the point; holding opens its menu.");
        y += rowGap ();
        pairRow (l ().rightClickNotes, "Notes", settings.rightClickMode,
                 "Quick delete: a tap removes the note; holding opens its menu. Drag through to erase.");
        // The shown number has one decimal here and two for the sliders below. The knob position
        // comes from sliderPosition, which treats this slider as linear and the next two as
        // logarithmic.
        sliderRow (PreferencesClicks::trackpadScroll, "Trackpad Scroll Speed",
                   juce::String (settings.trackpadScrollSpeed, 1) + "x", settings.trackpadScrollSpeed);
        sliderRow (PreferencesClicks::wheelSpeed, "Mouse Wheel Speed", juce::String (settings.mouseWheelSpeed, 2) + "x",
                   settings.mouseWheelSpeed);
        sliderRow (PreferencesClicks::middleDragZoom, "Ctrl + Middle-Drag Zoom Speed",
                   juce::String (settings.middleDragZoomSpeed, 2) + "x", settings.middleDragZoomSpeed);
        section ("Keys & Controllers");
        const auto& registry = ShortcutRegistry::instance ();
        // The key name is read from the registry on each pass, so the label follows a changed
        // binding.
        check (PreferencesClicks::holdEraseHover,
               "Hold-to-erase: erase on hover (" + registry.bindingKeyText (ShortcutAction::holdErase) + ")",
               "Holding the eraser key deletes every note the cursor passes over, no click needed. Off: hold the key "
               "and click or drag to erase.");
        y += rowGap ();
        check (PreferencesClicks::gameController, "Game Controller",
               "Let a connected gamepad move a crosshair and place notes on the roll (standalone). Off while the pad "
               "plays a hosted generator.");
        y += rowGap ();
        std::vector<juce::Rectangle<float>> buttons;
        // A selection of -1 turns the strip into two plain buttons, as neither segment is lit.
        choiceAbove (&buttons, "Shortcuts", {"VIEW ALL", "EDIT KEYS"}, -1);
        // The vector is local, so its rectangles are copied to the named fields that hover tests.
        l ().viewAllShortcuts = buttons[0];
        l ().editKeys = buttons[1];
    }

    void editing ()
    {
        auto& settings = AppSettings::instance ();
        section ("Editing");
        check (PreferencesClicks::autoExpandTimeline, "Auto-Expand Timeline",
               "Automatically resize timeline when notes are placed or deleted.");
        y += rowGap ();
#if JUCE_MAC
        const juce::String freeTransform ("Free Transform (Cmd+T)");
#else
        const juce::String freeTransform ("Free Transform (Ctrl+T)");
#endif
        check (PreferencesClicks::freeTransformShortcut, freeTransform,
               "Open the distort box on a selection: drag nodes, rotate outside a corner, Alt+click a border to add a "
               "slice. Also in the right-click menu.");
        y += rowGap ();
        check (PreferencesClicks::lfoPullUpRail, "LFO Pull-up Rail",
               "The amber rail above a selected note or segment: pull it up to make an LFO. Editing an existing LFO "
               "is unaffected.");
        y += rowGap ();
        check (PreferencesClicks::viewBeforeBarOne, "View Before Bar 1",
               "Let the view scroll a little before the song starts, so bar 1 can sit mid-screen.");
        y += rowGap ();
        // The stored value is used as the segment index, so the order of the three labels must
        // stay in step with it.
        titledStrip (PreferencesClicks::transposeFollow, "Camera follows Shift / Ctrl + Up/Down transposes",
                     "Never: the view stays put.  Leaves view: only when a moved note would go off-screen.  Always: "
                     "the view moves with every step.",
                     {"Never", "Leaves view", "Always"}, settings.transposeFollow);
        y += rowGap ();
        // The text holds bytes outside ASCII, so it goes through CharPointer_UTF8; a JUCE string
        // made from a plain char pointer expects ASCII.
        titledStrip (PreferencesClicks::pitchLabels, "Pitch labels",
                     juce::CharPointer_UTF8 (
                         "Cents: E6 +4st, then -13.69\xc2\xa2 only when a point is off the key (\xc2\xb7 5/4 on a "
                         "tuning step).  Semitones: G6 +2.5st."),
                     {"Cents", "Semitones"}, settings.pitchLabelsCents ? 0 : 1);
    }

    void sound ()
    {
        auto& settings = AppSettings::instance ();
        auto& o = prefs.outside;
        // One width for the label column, shared by the rows of this tab so that their strips
        // start at the same x.
        const float LW = std::floor (juce::jmin (130.0f * s, 0.32f * CW));
        section ("Hear Notes When You");
        // Ties the toggle number of a chip to its label and to the help shown while the pointer is
        // over it.
        struct Chip
        {
            int toggle;
            const char *label, *hoverHelp;
        };
        static const Chip chips[] = {
            {PreferencesClicks::previewOnDraw, "Draw", "Draw: plays the note as you place it."},
            {PreferencesClicks::previewOnMove, "Grab or move",
             "Grab or move: plays on grab and follows the pitch as you drag."},
            {PreferencesClicks::previewOnPoints, "Drag points",
             "Drag points: plays the note while you drag its pitch or expression points."},
            {PreferencesClicks::previewOnArrows, "Arrow transpose",
             "Arrow transpose: Shift / Ctrl + Up or Down plays the moved note or chord."},
            {PreferencesClicks::previewOnPianoKeys, "Piano keys",
             "Piano keys: clicking the keyboard on the left of the roll."}};
        // Runs parallel to chips: entry i here is the setting shown by chip i. A chip added to one
        // table needs an entry at the same place in the other.
        bool AppSettings::*const values[] = {&AppSettings::previewOnDraw, &AppSettings::previewOnMove,
                                             &AppSettings::previewOnPoints, &AppSettings::previewOnArrows,
                                             &AppSettings::previewOnPianoKeys};
        juce::String chipHelp = "Lit = plays a preview. Hover one for what it covers.";
        float cx = X;
        for (size_t i = 0; i < std::size (chips); ++i)
        {
            // Measured in the plain font whether lit or not, so a chip keeps its width when it is
            // switched and its neighbours do not jump.
            const float w = std::ceil (textWidth (appFont (12.5f), chips[i].label) + 24.0f * s);
            // Wraps a chip that would pass the right edge: with a row of 300, 250 used and a chip
            // of 80, it moves down. The first test lets a chip wider than the row stay at the
            // start of a line instead of leaving that line blank.
            if (cx > X && cx + w > X + CW)
            {
                cx = X;
                y += controlH () + 6.0f * s;
            }
            const juce::Rectangle<float> r (cx, y, w, controlH ());
            l ().toggles[(size_t) chips[i].toggle] = r;
            const bool on = settings.*values[i];
            segment (r, chips[i].label, on, true, true, appBoldFont (12.5f), appFont (12.5f));
            // The viewport test ignores chips that are scrolled out of sight under the title or
            // the tabs. While paint measures, its viewport is still empty, so the default text
            // gives the height.
            if (hovered (r) && l ().viewport.contains (mouse))
                chipHelp = chips[i].hoverHelp;
            cx += w + 6.0f * s;
        }
        y += controlH () + 4.0f * s;
        help (chipHelp, X, CW);

        section ("Previews");
        // The setting is true for the first label here, while the two rows below light the second
        // label when theirs is true.
        choiceLeft (PreferencesClicks::duringPlayback, "During playback", LW, {"Hear edits", "Silent"},
                    settings.auditionWhilePlaying ? 0 : 1);
        y += rowGap ();
        choiceLeft (PreferencesClicks::loudness, "Loudness", LW, {"Fixed", "Note's velocity"},
                    settings.previewNoteVelocity ? 1 : 0);
        y += rowGap ();
        choiceLeft (PreferencesClicks::movingANote, "Moving a note", LW, {"Glide", "Replay each key"},
                    settings.previewMoveReplay ? 1 : 0);
        y += 3.0f * s;
        // Indented by the label column, so the help sits under the strip it explains. The text
        // changes with the choice and may change the height of the row.
        help (settings.previewMoveReplay
                  ? "Plays the note again at each new key - for samplers and drum kits."
                  : "Bends to the exact pitch as you drag - needs an MPE synth. (Pitch Wheel output always replays.)",
              X + LW, CW - LW);
        if (! o.midiEffectEdition)
        {
            y += rowGap ();
            // The stored number also indexes helps below, so it is limited to the three entries: a
            // 7 would be read as 2.
            const int mode = juce::jlimit (0, 2, settings.previewsToMidiOut);
            choiceLeft (PreferencesClicks::toMidiOut, "To MIDI out", LW, {"Auto", "Always", "Never"}, mode);
            y += 3.0f * s;
            static const char* const helps[] = {
                "Yes, except while the DAW hosting Quirkstave is recording, so previews stay off the recorded track.",
                "Also to your DAW track and MIDI hardware (a recording DAW records them).",
                "Never leave Quirkstave. With its own synth off, you won't hear them."};
            help (helps[mode], X + LW, CW - LW);
        }

        section ("Metronome");
        const int soundValue = o.metronomeSoundValue ? o.metronomeSoundValue () : 0;
        // A missing callback gives 0, a negative value also shows the first segment, and values
        // above 2 show the last.
        choiceLeft (PreferencesClicks::metronomeSound, "Sound", LW, {"Click", "Tone", "MIDI note"},
                    soundValue < 0 ? 0 : juce::jmin (2, soundValue));
        y += rowGap ();
        // Without a callback the slider shows full volume, 1.0, which is the middle of its range
        // from 0 to 2.
        const float volume = o.metronomeVolumeValue ? o.metronomeVolumeValue () : 1.0f;
        text ("Volume", {X, y, LW, controlH ()}, appFont (13.0f), rowLabel);
        // Room for a three-digit percentage is reserved, so the track does not change its length
        // while the number grows from two digits to three.
        const float VW = std::ceil (8.0f * s + textWidth (appBoldFont (12.5f), "150%"));
        text (juce::String (juce::roundToInt (volume * 100.0f)) + "%", {X + CW - VW, y, VW, controlH ()},
              appBoldFont (12.5f), juce::Colours::white, juce::Justification::centredRight);
        // Centres the knob in the height of the row: at scale 1 that is half of 26 minus 14.4, so
        // it starts 5.8 below y.
        track (PreferencesClicks::metronomeVolume, X + LW, CW - LW - VW, y + 0.5f * (controlH () - 2.0f * knobR ()),
               volume);
        y += controlH () + 3.0f * s;
        help ("Saved with the project. MIDI note channel and pitch: right-click the metronome button.", X + LW,
              CW - LW);
    }

    void grid (const std::vector<std::tuple<int, const char*, const char*>>& items)
    {
        auto& settings = AppSettings::instance ();
        const auto fieldOf = [&settings] (int toggle) { return settings.*preferenceToggleSetting (toggle); };
        // Two equal columns with a scaled gap of 18 between them: a width of 518 at scale 1 gives
        // 250 each.
        const float colW = std::floor ((CW - 18.0f * s) / 2.0f);
        for (size_t i = 0; i < items.size (); i += 2)
        {
            if (i > 0)
                y += rowGap ();
            const float top = y;
            float bottom = top;
            // The inner limit handles an odd number of items, where the last one stands alone in
            // the left column.
            for (size_t k = i; k < juce::jmin (items.size (), i + 2); ++k)
            {
                // checkRow moves y down, so the second cell has to start again from the top of the
                // row. bottom keeps the taller of the two, and the next row begins below it.
                y = top;
                const auto& [toggle, label, helpText] = items[k];
                bottom =
                    juce::jmax (bottom, checkRow (l ().toggles[(size_t) toggle], label, {}, helpText, fieldOf (toggle),
                                                  accent, X + (k == i ? 0.0f : colW + 18.0f * s), colW));
            }
            y = bottom;
        }
    }

    void display ()
    {
        auto& settings = AppSettings::instance ();
        section ("Playback");
        grid (
            {{PreferencesClicks::hideGhostsDuringPlayback, "Hide Ghosts During Playback",
              "Ghosted notes leave the view while playing."},
             {PreferencesClicks::stoppedPlayheadLine, "Stopped Playhead Line", "A dashed line where playback stopped."},
             {PreferencesClicks::playbackStartLine, "Playback Start Line",
              "A dashed line where playback last started."},
             {PreferencesClicks::noteStrikeAnimation, "Note strike animation", "Note names pop up as they play."}});
        section ("Roll & Header");
        // A vector and not a fixed list, because the last entry depends on the edition. grid copes
        // with two items or three.
        std::vector<std::tuple<int, const char*, const char*>> roll2 = {
            {PreferencesClicks::chordReadout, "Chord / Key Readout", "The chord and likely keys while notes play."},
            {PreferencesClicks::deleteAnimation, "Delete Animation", "Deleted notes lift, flash and fade out."}};
        if (! prefs.outside.midiEffectEdition)
            roll2.emplace_back (PreferencesClicks::headerWaveform, "Header Waveform",
                                "The output scope. Right-click it for options.");
        grid (roll2);
        section ("Drawing");
        const float LS = std::floor (0.32f * CW);
        text ("Smooth playhead", {X, y, LS, controlH ()}, appBoldFont (14.0f), juce::Colours::white);
        const int value = settings.nativePlayback;
        // The stored value is not the segment index: -1 lights the first, 1 the second, and other
        // values the third.
        strip (&l ().choices[PreferencesClicks::smoothPlayhead], X + LS, (CW - LS) / 3.0f, {"Auto", "On", "Off"},
               value == -1  ? 0
               : value == 1 ? 1
                            : 2,
               appBoldFont (11.0f), appFont (11.0f), 0x80 / 255.0f, true);
        y += controlH () + s;
        help ("Follow and reveal in step with your screen. Off if wrong.", X + LS, CW - LS);
    }

    void files ()
    {
        auto& settings = AppSettings::instance ();
        section ("Folders");
        const double now = rollTick.clockMs ();
        // Measuring passes are left out, because paint measures all six tabs each time. Otherwise
        // this tab would list folders and renew its time stamp while another tab is on show.
        if (! measure)
        {
            // A pause of more than 1500 ms since the last drawing counts as opening the tab again.
            // Paints at 1000 and 2000 do not start a listing, but the next one at 4000 does. The
            // stamp is renewed on each drawing, so steady repainting does not list again.
            if (now - prefs.filesTabPaintedAt > 1500.0)
                prefs.listOldFoldersSoon ();
            prefs.filesTabPaintedAt = now;
        }
        // The path only: a paint must not start the one-time move of the old folders.
        const auto data = documentsFolder ();
        help ("Your sketches, templates, recordings, renders and presets: " + data.getFullPathName (), X, CW);
        y += s;
        static const char* const subfolders[] = {"Sketches", "Templates", "Recordings", "Renders", "Extensions"};
        float lx = X;
        // Index 0 is the main folder and 1 to 5 are the subfolders, which is also their slot in
        // the layout's folders. The shift by one is why the table is read at i - 1.
        for (int i = 0; i <= 5; ++i)
        {
            // A subfolder that does not exist gets no link, and its slot stays empty, so the slots
            // of the others do not move.
            if (i > 0 && ! data.getChildFile (subfolders[i - 1]).isDirectory ())
                continue;
            const juce::String label = i == 0 ? juce::String ("Show the folder") : juce::String (subfolders[i - 1]);
            const float w = textWidth (appFont (11.0f), label) + 4.0f;
            // A link that does not fit is skipped, not wrapped; a shorter one after it may still
            // find room.
            if (lx + w > X + CW)
                continue;
            l ().folders[(size_t) i] = link (label, lx, w, accent, helpH ());
            lx += w + 16.0f * s;
        }
        y += helpH () + rowGap ();
        help ("Your settings, autosaves, kits, stamps and themes live in the settings folder: "
                  + currentAppDataFolder ().getFullPathName (),
              X, CW);
        y += s;
        l ().folders[PreferencesClicks::settingsFolder] = link ("Show the settings folder", X, CW, accent, helpH ());
        y += helpH ();

        // Filled by the callback of listOldFoldersSoon on the message thread, so the section shows
        // up on a paint after the walk has ended.
        const auto& entries = prefs.oldFolderEntries;
        if (! entries.empty ())
        {
            y += rowGap ();
            text ("Old folders still have files", {X, y, CW, helpH ()}, appBoldFont (11.0f), warning);
            y += helpH ();
            int total = 0;
            bool recordings = false;
            for (size_t i = 0; i < entries.size (); ++i)
            {
                // The total covers all entries, although just the first three are shown by path,
                // because the button speaks of the whole move.
                total += entries[i].fileCount;
                recordings = recordings || entries[i].folder == oldRecordingsFolder ();
                if (i < 3)
                    help (entries[i].folder.getFullPathName () + "  -  " + juce::String (entries[i].fileCount)
                              + (entries[i].fileCount == 1 ? " file" : " files"),
                          X, CW);
            }
            help (juce::String ("Move them in puts them in the folder above. A name already there keeps both (the old "
                                "one as \"(from old folder)\").")
                      + (recordings ? " Takes you already used in a DAW project may need finding again there." : ""),
                  X, CW);
            y += s;
            const auto nowMs = clicks.nowMs ();
            // The first click starts a window of 4000 ms in which a second one confirms; 0 means
            // no click is waiting. The time comes from clicks, not from the clock used for the tab
            // above, as moveConfirmMs is compared with that one.
            const bool armed = prefs.moveConfirmMs != 0 && nowMs - prefs.moveConfirmMs < 4000;
            const auto colour = armed ? warning : accent;
            const juce::String button =
                armed ? "Click again to move " + juce::String (total) + (total == 1 ? " file" : " files")
                      : juce::String ("Move them in");
            l ().moveThemIn = link (button, X, CW, colour, helpH ());
            float x = X + l ().moveThemIn.getWidth () + 16.0f * s;
            // Adds a link and stores its area together with its folder, so a hit leads to the
            // folder without an index. The width is limited to what is left of the row, which may
            // be zero. Returns the x for the next link.
            const auto showLink = [&] (size_t i, float at, juce::Colour c)
            {
                const auto area =
                    link ("Show " + entries[i].folder.getFileName (), at, juce::jmax (0.0f, X + CW - at), c, helpH ());
                l ().oldFolders.push_back ({area, entries[i].folder});
                return area.getRight () + 16.0f * s;
            };
            // The first folder shares the line of the button and its colour; the others follow on
            // the line below.
            showLink (0, x, colour);
            if (armed && ! measure)
            {
                juce::Component::SafePointer<juce::Component> safe (&surface);
                // Nothing else has to repaint when the window runs out, so this does it 100 ms
                // after the end, and the button falls back to its first text. One second after the
                // click the delay is 3100 ms.
                juce::Timer::callAfterDelay ((int) (4100 - (nowMs - prefs.moveConfirmMs)),
                                             [safe]
                                             {
                                                 // The surface may be gone when the timer fires; the
                                                 // safe pointer is then null.
                                                 if (safe != nullptr)
                                                     safe->repaint ();
                                             });
            }
            y += helpH ();
            if (entries.size () >= 2)
            {
                x = X;
                // Stops at three folders, like the list of paths above, so a path that is shown
                // has its link.
                for (size_t i = 1; i < juce::jmin ((size_t) 3, entries.size ()); ++i)
                    x = showLink (i, x, accent);
                y += helpH ();
            }
        }

        section ("Autosave");
        check (PreferencesClicks::autosave, "Autosave",
               "A copy on a timer, only when something changed. "
                   + (settings.autosaveNextToSketch
                          ? juce::String ("next to the sketch (the Quirkstave folder until it has been saved)")
                          : autosaveFolder ().getFullPathName ()));
        y += rowGap ();
        // The values stand in the order of the labels given to choiceAbove below, and the position
        // in the table is the segment index.
        const int minutes[] = {1, 2, 5, 10}, kept[] = {5, 10, 20};
        const auto indexOf = [] (const auto& table, int v)
        {
            for (size_t i = 0; i < std::size (table); ++i)
                if (table[i] == v)
                    return (int) i;
            // A stored value outside the table gives -1 and lights no segment, instead of showing
            // a choice the user did not make.
            return -1;
        };
        choiceAbove (&l ().choices[PreferencesClicks::autosaveEvery], "Every", {"1 min", "2 min", "5 min", "10 min"},
                     indexOf (minutes, settings.autosaveIntervalMin));
        choiceAbove (&l ().choices[PreferencesClicks::autosaveKeep], "How many to keep, per sketch",
                     {"Keep 5", "Keep 10", "Keep 20"}, indexOf (kept, settings.autosaveKeep));
        choiceAbove (&l ().choices[PreferencesClicks::autosaveWhere], "Where",
                     {"Settings folder", "Next to the sketch"}, settings.autosaveNextToSketch ? 1 : 0);
        l ().folders[PreferencesClicks::autosaves] = link ("Open the autosave folder", X, CW, accent, helpH ());
        y += helpH ();
    }

    /** The rows of the tab and the footer; returns the content height. */
    float run (int tab)
    {
        const float top = y;
        // Every row's rectangle starts empty, so nothing off the current tab is hit.
        auto& lay = l ();
        // paint sets these parts before the drawing pass, so they have to survive the reset. The
        // rest belongs to the rows and is written again by the tab below.
        const auto keep = std::make_tuple (lay.frame, lay.viewport, lay.closeBox, lay.tabs, lay.maxScroll);
        lay = {};
        std::tie (lay.frame, lay.viewport, lay.closeBox, lay.tabs, lay.maxScroll) = keep;
        switch (tab)
        {
            case 0:
                general ();
                break;
            case 1:
                input ();
                break;
            case 2:
                editing ();
                break;
            case 3:
                sound ();
                break;
            case 4:
                display ();
                break;
            // Takes tab 5; paint limits the stored tab to 0 to 5 before it gets here.
            default:
                files ();
                break;
        }
        y += sectionGap ();
        if (! measure)
        {
            g.setColour (juce::Colour (0x18ffffffu));
            g.fillRect (X, y, CW, lineW ());
        }
        y += rowGap () + lineW ();
        juce::String version = "Quirkstave v0.9.10.6";
        // The separator goes in together with the name, so an empty format name leaves no stray
        // mark behind.
        if (prefs.outside.formatName.isNotEmpty ())
            version << juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  ")) << prefs.outside.formatName;
        if (prefs.outside.midiEffectEdition)
            version << juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  ")) << "MIDI FX";
        text (version, {X, y, CW, footerH ()}, appFont (10.0f), juce::Colour (0xff475569u));
        y += footerH ();
        // A distance and not a position, so the result is the same when measuring from 0 and when
        // drawing from a scrolled top.
        return y - top;
    }
};
} // namespace

float PreferencesClicks::sliderPosition (int slider, float v)
{
    float u;
    // The first two sliders are linear: a trackpad speed of 3 in its range of 1 to 5 gives 0.5.
    // The speeds in the last branch are logarithmic from 0.25 to 4, where doubling moves the knob
    // by a quarter: 1 gives 0.5 and 2 gives 0.75.
    if (slider == trackpadScroll)
        u = (v - 1.0f) / 4.0f;
    else if (slider == metronomeVolume)
        u = v / 2.0f;
    else
        u = (std::log2 (juce::jmax (v, 0.01f)) + 2.0f) / 4.0f;
    // Stored values outside the range rest at an end of the track. The floor of 0.01 above keeps
    // log2 away from zero and negative numbers.
    return juce::jlimit (0.0f, 1.0f, u);
}

void PreferencesClicks::listOldFoldersSoon ()
{
    // One walk at a time; a request during a running walk is dropped, since its result is about to
    // arrive anyway.
    if (listingOldFolders)
        return;
    listingOldFolders = true;
    // Checked on the message thread before this is touched, so the object has to live at least as
    // long as its surface.
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    // The walk follows links and may meet a large tree: never on the paint.
    WorkerPool::process ().submit (
        [this, safe]
        {
            auto found = listOldDocumentFolders ();
            // The worker does not change the members itself. It passes the found list on, and the
            // message thread, which also paints, stores it; no lock is needed for that.
            juce::MessageManager::callAsync (
                [this, safe, found = std::move (found)]
                {
                    if (safe == nullptr)
                        return;
                    // Cleared once the result is in, which allows the next listing.
                    listingOldFolders = false;
                    oldFolderEntries.clear ();
                    for (const auto& entry : found)
                        oldFolderEntries.push_back ({entry.folder, entry.fileCount});
                    // A panel closed in the meantime keeps the new list for later but needs no
                    // repaint.
                    if (isOpen ())
                        safe->repaint ();
                });
        });
}

float PreferencesClicks::drawPreferenceRows (juce::Graphics& g, float x, float width, float top, bool measureOnly)
{
    const float s = currentUiScale ();
    // Filled by position, so this must follow the order of the members of Rows. The tab comes from
    // the member and not from an argument, which is why paint changes that member to measure the
    // others.
    Rows rows{g,           *this, ctx.calls.windowCallbacks (),
              ctx.surface, tick,  clicks,
              measureOnly, s,     x,
              width,       top,   ctx.surface.getMouseXYRelative ().toFloat ()};
    return rows.run (tab);
}

void PreferencesClicks::paint (juce::Graphics& g)
{
    if (! isOpen ())
    {
        // Empties the rectangles of the last paint, so a closed panel leaves nothing behind to be
        // hit.
        layout = {};
        return;
    }
    const float s = currentUiScale ();
    const auto accent = Theme::get ().accent ();
    const auto mouse = ctx.surface.getMouseXYRelative ().toFloat ();
    const float viewW = (float) ctx.surface.getWidth (), viewH = (float) ctx.surface.getHeight ();
    const float pad = 16.0f * s, side = 26.0f * s;
    const float titleH = juce::jmax (4.0f * s + 21.0f * s, 24.0f * s);
    const float tabH = juce::jmax (8.0f * s + 14.0f * s, 22.0f * s);
    const float t = juce::jmax (1.0f, s);
    // The stored number may be out of range, and it selects both the tab name and the rows.
    tab = juce::jlimit (0, 5, AppSettings::instance ().prefsTab2);

    layout = {};
    // The width of the view less its margins, but at least 240 and at most 580 scaled. At scale 1
    // a view of 400 gives 368 and one of 1000 gives 580.
    const float W = juce::jmin (juce::jmax (viewW - 2.0f * pad, 240.0f), 580.0f * s);
    const float px = std::floor ((viewW - W) / 2.0f);
    const float X = px + side, CW = juce::jmax (W - 2.0f * side, 40.0f);
    // The height above the scrolling part: top margin, title, gap, tabs, gap. At scale 1 that is
    // 18 + 25 + 8 + 22 + 8 = 81.
    const float chrome = titleH + 18.0f * s + 8.0f * s + tabH + 8.0f * s;

    float CH = 0.0f, tallest = 0.0f;
    {
        juce::Graphics::ScopedSaveState state (g);
        // An empty clip for the measuring passes. The saved state brings the old clip back at the
        // end of this block, before the real drawing begins.
        g.reduceClipRegion (juce::Rectangle<int> ());
        // The height of the current tab decides the scroll range, while the tallest one decides
        // the size of the frame.
        CH = drawPreferenceRows (g, X, CW, 0.0f, true);
        // One size for every tab: a panel that shrank and re-centred on a tab click put a row
        // under the pointer, and the next tab click flipped that row's setting.
        const int shown = tab;
        for (tab = 0; tab < 6; ++tab)
            tallest = juce::jmax (tallest, drawPreferenceRows (g, X, CW, 0.0f, true));
        // Has to be put back before the drawing pass, which would otherwise see the tab number 6
        // left by the loop.
        tab = shown;
    }
    // As tall as the tallest tab needs, unless the view is too low; then the rows scroll inside
    // the viewport.
    const float H = juce::jmin (juce::jmax (viewH - 2.0f * pad, 160.0f * s), tallest + chrome + pad);
    const float py = std::floor ((viewH - H) / 2.0f);
    layout.frame = {px, py, W, H};
    layout.viewport = {px, py + chrome, W, juce::jmax (0.0f, H - chrome - pad)};
    const float VH = layout.viewport.getHeight ();
    // Content of 700 in a viewport of 500 can scroll by 200. A tab that fits gives 0.
    layout.maxScroll = juce::jmax (CH - VH, 0.0f);
    // The tab or the window may have changed since the last paint, so an old scroll position is
    // brought back into range before it is used.
    scroll = juce::jlimit (0.0f, layout.maxScroll, scroll);

    g.setColour (juce::Colour (0xcc0a0f1au));
    g.fillRect (ctx.surface.getLocalBounds ());
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xf20e1220u), 0.0f, py, juce::Colour (0xf2060a12u), 0.0f, py + H, false));
    g.fillRoundedRectangle (layout.frame, 5.0f * s);
    g.setColour (juce::Colour (0xff334155u));
    g.drawRoundedRectangle (layout.frame.reduced (t * 0.5f), 5.0f * s, t);
    g.setColour (juce::Colour (0x12ffffffu));
    g.fillRect (px + 5.0f * s, py, W - 10.0f * s, t);

    // The close box is square and at least 24 scaled units wide, so it remains easy to hit; the
    // title gives up that much width below.
    const float C = juce::jmax (titleH, 24.0f * s);
    layout.closeBox = {px + W - side - C, py + 18.0f * s + (titleH - C) / 2.0f, C, C};
    g.setFont (appBoldFont (16.0f));
    g.setColour (layout.closeBox.contains (mouse) ? juce::Colours::white : slate);
    g.drawText (juce::CharPointer_UTF8 ("\xe2\x9c\x95"), layout.closeBox, juce::Justification::centred, false);
    g.setFont (appBoldFont (21.0f));
    g.setColour (juce::Colours::white);
    g.drawText (
        "User Preferences",
        juce::Rectangle<float> (X, py + 18.0f * s, juce::jmax (20.0f, CW - C - 8.0f * s), titleH).toNearestInt (),
        juce::Justification::centredLeft, false);

    const float T = py + 18.0f * s + titleH + 8.0f * s;
    // Six tabs with five gaps of 3 scaled units: at scale 1 a width of 528 gives 85.5 each.
    const float TW = (CW - 5.0f * 3.0f * s) / 6.0f;
    g.setColour (juce::Colour (0xff2a3446u));
    // The line under the tabs is drawn before them, so the current tab can cover its own part of
    // it.
    g.fillRect (px, T + tabH - s / 2.0f, W, s);
    for (int i = 0; i < 6; ++i)
    {
        const juce::Rectangle<float> r (X + (float) i * (TW + 3.0f * s), T, TW, tabH);
        layout.tabs[(size_t) i] = r;
        const bool current = i == tab, hover = ! current && r.contains (mouse);
        const auto inner = r.withTrimmedLeft (0.75f * s).withTrimmedRight (0.75f * s).withTrimmedTop (0.75f * s);
        // The corner radii are limited to half the width and half the height, so very small tabs
        // do not fold over themselves.
        const float rx = juce::jmin (inner.getWidth () / 2.0f, 5.0f * s);
        const float ry = juce::jmin ((tabH - 0.75f * s) / 2.0f, 5.0f * s);
        juce::Path shape;
        const float k = 0.45f;
        // Runs from the bottom left over the top to the bottom right and is not closed, so the
        // outline leaves the lower edge open.
        shape.startNewSubPath (inner.getX (), inner.getBottom ());
        shape.lineTo (inner.getX (), inner.getY () + ry);
        shape.cubicTo (inner.getX (), inner.getY () + ry * (1.0f - k), inner.getX () + rx * (1.0f - k), inner.getY (),
                       inner.getX () + rx, inner.getY ());
        shape.lineTo (inner.getRight () - rx, inner.getY ());
        shape.cubicTo (inner.getRight () - rx * (1.0f - k), inner.getY (), inner.getRight (),
                       inner.getY () + ry * (1.0f - k), inner.getRight (), inner.getY () + ry);
        shape.lineTo (inner.getRight (), inner.getBottom ());
        if (current)
        {
            g.setColour (juce::Colour (0xff0d1120u));
            g.fillPath (shape);
            g.setColour (accent.withAlpha ((juce::uint8) 0x8c));
            g.strokePath (shape, juce::PathStrokeType (1.4f * s));
            g.setColour (juce::Colour (0xff0d1120u));
            // Paints over the line below the current tab, which makes the tab look joined to the
            // page.
            g.fillRect (r.getX () + s, T + tabH - 2.0f * s, TW - 2.0f * s, 3.0f * s);
        }
        else
        {
            g.setColour (juce::Colour (hover ? 0xff141a2au : 0xff0a0d16u));
            g.fillPath (shape);
            g.setColour (juce::Colour (hover ? 0xff3b4a63u : 0xff222b3cu));
            g.strokePath (shape, juce::PathStrokeType (0.8f * s));
        }
        g.setFont (makeUiFont (14.5f));
        g.setColour (current ? juce::Colours::white : juce::Colour (hover ? 0xffc7d2e2u : 0xff7f8ea6u));
        g.drawText (tabNames[i], r, juce::Justification::centred, false);
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (layout.viewport.toNearestInt ());
        // Comes after the measuring passes, so the rectangles left in the layout are those on
        // screen. With the viewport at 150 and a scroll of 40 the rows begin at 110, and the clip
        // hides what lies above.
        drawPreferenceRows (g, X, CW, layout.viewport.getY () - scroll, false);
    }

    // A range above zero also means that the divisions by CH and maxScroll below are well defined.
    if (layout.maxScroll > 0.0f && VH > 0.0f)
    {
        const float B = juce::jmax (3.0f * s, 3.0f), barX = px + W - 13.0f * s - B / 2.0f;
        const float vy = layout.viewport.getY ();
        // Wider than the visible bar by 5 scaled units on each side, so the thin bar is easier to
        // catch.
        layout.scrollTrack = {barX - 5.0f * s, vy, 10.0f * s + B, VH};
        g.setColour (juce::Colour (0x15ffffffu));
        g.fillRoundedRectangle ({barX, vy, B, VH}, B / 2.0f);
        // The thumb takes the share of the content that is visible: a viewport of 500 on 700 gives
        // about 357. The floor keeps it large enough to grab in a very long tab.
        const float L = juce::jmax (VH / CH * VH, 20.0f * s);
        // The thumb travels the height less its own length, so it touches the bottom exactly at
        // maxScroll. Halfway through that example it stands about 71 below the top.
        layout.scrollThumb = {barX, vy + scroll / layout.maxScroll * (VH - L), B, L};
        g.setColour (accent.withAlpha (thumbDragging ? 0.85f : 0.55f));
        g.fillRoundedRectangle (layout.scrollThumb, B / 2.0f);
        // At most a quarter of the viewport, so the two fades cannot cover a low one between them.
        const float F = juce::jmin (0.25f * VH, 14.0f * s);
        // The fade at the bottom shows that more rows follow. Half a pixel of slack keeps rounding
        // from leaving it on at the very end.
        if (scroll < layout.maxScroll - 0.5f)
        {
            const juce::Rectangle<float> fade (px + t, layout.viewport.getBottom () - F, W - 2.0f * t, F);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0x00060a12u), 0.0f, fade.getY (),
                                                     juce::Colour (0xe0060a12u), 0.0f, fade.getBottom (), false));
            g.fillRect (fade);
        }
        if (scroll > 0.5f)
        {
            const juce::Rectangle<float> fade (px + t, vy, W - 2.0f * t, F);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xe00e1220u), 0.0f, vy, juce::Colour (0x00060a12u),
                                                     0.0f, vy + F, false));
            g.fillRect (fade);
        }
    }
    else
    {
        // With no bar there is nothing to hold, so a drag ends here and does not come back when
        // the bar does.
        thumbDragging = false;
    }
}

bool PreferencesClicks::hover (juce::Point<float> p)
{
    if (! isOpen ())
        return false;
    // A held slider follows the pointer even outside its own area. The test for an empty rectangle
    // skips a slider that the current tab does not show.
    if (heldSlider >= 0 && ! layout.sliderValues[(size_t) heldSlider].isEmpty ())
        drag (p);
    const auto& l = layout;
    // The scroll track is empty when the content fits, and the extra test then leaves it out.
    bool over = l.closeBox.contains (p) || (! l.scrollTrack.isEmpty () && l.scrollTrack.contains (p));
    for (const auto& r : l.tabs)
        over = over || (! r.isEmpty () && r.contains (p));
    // Works on the different containers of the layout alike and adds to over, so the order of the
    // calls does not matter.
    const auto any = [&] (const auto& rects)
    {
        for (const auto& r : rects)
            over = over || hit (r, p);
    };
    any (l.rightClickNotes);
    any (l.rightClickPoints);
    any (l.uiScalePills);
    any (l.sliders);
    any (l.toggles);
    any (l.folders);
    for (const auto& c : l.choices)
        any (c);
    for (const auto& r : {l.bitwigPerNote, l.viewAllShortcuts, l.editKeys, l.fullscreen, l.privacyLink, l.moveThemIn})
        over = over || hit (r, p);
    for (const auto& row : l.oldFolders)
        over = over || hit (row.area, p);
    ctx.surface.setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // paint reads the mouse position itself for the close box, the tabs and the chip help, so a
    // move has to repaint to show them.
    ctx.surface.repaint ();
    // True wherever the pointer is while the panel is open, not just over a control.
    return true;
}

} // namespace quirkstave
