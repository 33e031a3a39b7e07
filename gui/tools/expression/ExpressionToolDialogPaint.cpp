/*
 * Places the tool window's controls and draws everything in it that is not a child component.
 * resized() works down the window in unscaled design units, sets the bounds of the child
 * components and records the painted regions in `layout`, then fits the window's height to the
 * rows it placed. paint() reads those rectangles back together with `spec` and the status fields.
 * A rectangle left empty means that the row or segment does not apply, and the painting helpers
 * skip it. A change to a setting that adds or drops rows therefore needs a new layout pass before
 * the repaint, or the drawing follows the old rows.
 */
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/tools/expression/ExpressionToolDialog.h"
#include "settings/AppSettings.h"
#include "tools/expression/ExpressionPresets.h"

#include <cmath>

namespace quirkstave
{

namespace
{
using R = juce::Rectangle<float>;

// Splits a row into `count` touching segments of equal width: a row 300 wide with count 3 gives x
// offsets 0, 100 and 200. An array longer than count keeps its tail empty.
template <size_t N>
void equalSegments (std::array<R, N>& out, R row, int count)
{
    // Clearing first matters because an entry past count would otherwise keep an earlier rectangle
    // and still be drawn.
    for (auto& r : out)
        r = {};
    const float w = row.getWidth () / (float) count;
    for (int i = 0; i < count && i < (int) N; ++i)
        out[(size_t) i] = {row.getX () + w * (float) i, row.getY (), w, row.getHeight ()};
}

// Darkens a colour by dividing red, green and blue, leaving alpha alone. With by = 1.25 a channel
// at 0.5 becomes 0.4; a value under 1 would brighten instead.
juce::Colour divided (juce::Colour c, float by)
{
    return juce::Colour::fromFloatRGBA (c.getFloatRed () / by, c.getFloatGreen () / by, c.getFloatBlue () / by,
                                        c.getFloatAlpha ());
}

// Outline of one segment in a joined row. Only the outer ends are rounded: `first` rounds both
// left corners and `last` both right ones, so a middle segment is square and a lone segment is
// rounded all round.
juce::Path segmentPath (R r, bool first, bool last, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), corner, corner, first, last, first,
                              last);
    return path;
}

float textWidth (const juce::Font& f, const juce::String& t)
{
    return f.getStringWidthFloat (t);
}

// paint() draws this text and also measures it to find where the summary starts, so both uses must
// get the same string. The spaces after the last hex escape also end it; without them the A of
// Advanced would be read as another hex digit.
juce::String advancedToggleText (bool open)
{
    return juce::String::fromUTF8 (open ? "\xe2\x96\xbe  Advanced" : "\xe2\x96\xb8  Advanced");
}

// Indexed by segment number, which is also the value of spec.sp, so the order of these two tables
// must match the order of the `span` rectangles.
const char* const spanTitles[3] = {"Each note", "Across the phrase", "Across pitch"};
const char* const spanSubtitles[3] = {"on every note", "one shape over time", "lowest to highest note"};
} // namespace

//============================================================================== layout
void ExpressionToolDialog::resized ()
{
    const float s = currentUiScale ();
    auto S = [s] (float v) { return v * s; };
    auto rect = [&] (float x, float y, float w, float h) { return R (S (x), S (y), S (w), S (h)); };
    // Components sit on whole pixels: each scaled size is cut down to its integer, never rounded up.
    auto whole = [&] (float x, float y, float w, float h)
    { return juce::Rectangle<int> ((int) S (x), (int) S (y), (int) S (w), (int) S (h)); };
    // The fonts come scaled; the layout is reckoned at the design size and scaled once.
    auto designWidth = [s] (const juce::Font& f, const char* t) { return textWidth (f, t) / s; };
    // Dividing by the scale turns the real width into design units; rect() and whole() multiply it
    // back. A size that is already scaled must not be passed to them, or it would be scaled twice.
    const float W = (float) getWidth () / s;
    const float m = 12.0f, c = W - 2.0f * m, r = 24.0f;
    // The label column is as wide as the word DIRECTION in the label font plus a gap of 10,
    // rounded up. A longer label in this column would need a new measure here.
    const float L = std::ceil (designWidth (appBoldFont (11.0f), "DIRECTION") + 10.0f);
    // x0 is where the controls right of the label column start, cw the width left for them and hf
    // half of that.
    const float x0 = m + L, cw = c - L, hf = cw / 2.0f;
    auto& lo = layout;
    // Starts from empty rectangles, so that rows not placed in this pass disappear. Without the
    // reset, the REPEAT row would still be painted after spec.sp moves away from 0.
    lo = Layout ();

    const float th = appBoldFont (18.0f).getHeight () / s;
    lo.title = rect (m, 9.0f, c, th);
    // The chip follows the measured title text, so this string must match the one paint() draws.
    // Its width is reckoned from VELOCITY whatever the lane is, so it does not jump on a lane
    // change. Of the extra 38, paint() keeps 30 for the dot and the triangle, which leaves 8 spare
    // for the text.
    lo.laneChip = rect (m + designWidth (appBoldFont (18.0f), "Expression") + 10.0f, 9.0f + (th - 18.0f) / 2.0f,
                        designWidth (appBoldFont (11.0f), "VELOCITY") + 38.0f, 18.0f);
    lo.headerHeight = S (9.0f + th + 4.0f);

    const float y0 = std::ceil (9.0f + th + 8.0f);
    lo.groupStrip = rect (m, y0, c, 26.0f);
    // Unlink and Join get the same place at the right end of the group strip, so showing both at
    // once would lay one over the other.
    const auto groupButton = whole (m + c - 3.0f - 96.0f, y0 + 3.0f, 96.0f, 20.0f);
    unlinkButton.setBounds (groupButton);
    joinButton.setBounds (groupButton);

    const float y1 = y0 + 32.0f;
    // Lane 3 has no "Each note" choice. span[0] stays empty and the other two take half the width
    // each; they keep indices 1 and 2, so spec.sp still picks the right one.
    if (spec.ln == 3)
    {
        lo.span[1] = rect (m, y1, c / 2.0f, 40.0f);
        lo.span[2] = rect (m + c / 2.0f, y1, c / 2.0f, 40.0f);
    }
    else
        equalSegments (lo.span, rect (m, y1, c, 40.0f), 3);

    const float y2 = y1 + 48.0f;
    equalSegments (lo.tabs, rect (m, y2, c, 24.0f), 3);

    const float y3 = y2 + 28.0f;
    // Nine buttons with eight gaps of 3 fill the row, hence the 24. With c = 396 each button is
    // about 41.3 wide and starts about 44.3 after the one before.
    const float bw = (c - 24.0f) / 9.0f;
    for (int i = 0; i < 9; ++i)
        shapePresets[(size_t) i].setBounds (whole (m + (float) i * (bw + 3.0f), y3, bw, 22.0f));
    // The curve presets take the left 48 percent of the same row that the nine shape presets fill,
    // so the bounds of the two sets overlap. The five buttons have four gaps of 3, hence the 12
    // below.
    const float p = std::trunc (0.48f * c);
    const float pw = (p - 12.0f) / 5.0f;
    for (int i = 0; i < 5; ++i)
        curvePresets[(size_t) i].setBounds (whole (m + (float) i * (pw + 3.0f), y3, pw, 22.0f));
    // The span choice fills the rest of the preset row. On the SHAPE tab it stays empty, since the
    // shape presets need the full width there.
    if (curveTab != 0)
        equalSegments (lo.curveSpan, rect (m + p + 8.0f, y3, c - p - 8.0f, 22.0f), 3);

    // The three editors are stacked in one place, so changing tabs moves nothing. They end 150
    // below y3, and the next row starts at 154.
    for (auto* editor : {&shapeEditor, &depthEditor, &speedEditor})
        editor->setBounds (whole (m, y3 + 26.0f, c, 124.0f));

    const float y5 = y3 + 154.0f;
    const float fitX = m + c - 30.0f;
    fitButton.setBounds (whole (fitX, y5, 30.0f, 20.0f));
    // This row is reckoned from the right edge leftwards, each position from the one before, so
    // changing one width shifts everything to its left. With m = 12 and c = 396: fitX 378, vx 352,
    // hx 330, flipX 300, rx 274, lx 252 and nudgeX 208.
    const float vx = fitX - 6.0f - 20.0f, hx = vx - 2.0f - 20.0f, flipX = hx - 30.0f;
    const float rx = flipX - 6.0f - 20.0f, lx = rx - 2.0f - 20.0f, nudgeX = lx - 44.0f;
    flipVerticalButton.setBounds (whole (vx, y5, 20.0f, 20.0f));
    flipHorizontalButton.setBounds (whole (hx, y5, 20.0f, 20.0f));
    flipLabel.setBounds (whole (flipX, y5, 28.0f, 20.0f));
    nudgeRightButton.setBounds (whole (rx, y5, 20.0f, 20.0f));
    nudgeLeftButton.setBounds (whole (lx, y5, 20.0f, 20.0f));
    nudgeLabel.setBounds (whole (nudgeX, y5, 42.0f, 20.0f));

    const float y6 = y5 + 22.0f;
    float timesY = y6 + 6.0f;
    // The REPEAT row exists only for sp 0. It pushes the rows below it down by 30, which is its
    // height of 24 plus a gap of 6; otherwise TIMES moves up into its place.
    if (spec.sp == 0)
    {
        lo.repeatLabel = rect (m, y6 + 6.0f, L, r);
        equalSegments (lo.repeat, rect (x0, y6 + 6.0f, cw, r), 2);
        timesY = y6 + 36.0f;
    }
    lo.timesLabel = rect (m, timesY, L, r);
    // Only one of the two rows gets rectangles, which lets paint() draw both without asking which
    // mode is on.
    if (everyMode ())
        equalSegments (lo.every, rect (x0, timesY, cw, r), 6);
    else
        equalSegments (lo.times, rect (x0, timesY, cw, r), 5);
    const float sliderY = timesY + 30.0f;
    // The width left after the label column, the 72 wide number field and a gap of 6. The two
    // sliders share these bounds, as they stand for the same row in the two repeat modes.
    timesSlider.setBounds (whole (x0, sliderY, c - 6.0f - 72.0f - L, r));
    everySlider.setBounds (timesSlider.getBounds ());
    repeatField.setBounds (whole (m + c - 72.0f, sliderY, 72.0f, r));
    const float depthY = sliderY + 30.0f;
    lo.depthLabel = rect (m, depthY, L, r);
    depthSlider.setBounds (whole (x0, depthY, c - 6.0f - 54.0f - L, r));
    depthField.setBounds (whole (m + c - 54.0f, depthY, 54.0f, r));

    const float ya = depthY + 32.0f;
    lo.advancedToggle = rect (m, ya, c, 22.0f);
    // Where the buttons go while Advanced is closed; the open section replaces it with its own
    // lower end.
    float yB = ya + 24.0f;
    if (advancedOpen)
    {
        float yL = ya + 24.0f;
        // The one case without a timing section is sp 0 with the repeat fitted to the note. The
        // level heading then moves straight up under the toggle.
        if (spec.sp == 1 || spec.sp == 2 || everyMode ())
        {
            lo.timingHeading = rect (m, ya + 24.0f, c, 16.0f);
            const float yb = ya + 40.0f;
            // Each branch sets yL below its last row: 60 for the two pitch rows, 30 for a single
            // row. A row added to a branch must raise that figure, or the level heading would be
            // drawn over it.
            if (spec.sp == 2)
            {
                lo.rangeLabel = rect (m, yb, L, r);
                equalSegments (lo.range, rect (x0, yb, 1.3f * hf, r), 2);
                lo.spacingLabel = rect (m, yb + 30.0f, L, r);
                equalSegments (lo.spacing, rect (x0, yb + 30.0f, 1.3f * hf, r), 2);
                yL = yb + 60.0f;
            }
            else if (spec.sp == 1)
            {
                lo.lockLabel = rect (m, yb, L, r);
                equalSegments (lo.lock, rect (x0, yb, hf, r), 2);
                // Offered only while the layer belongs to a group; otherwise the space beside LOCK
                // stays empty.
                if (inGroup)
                    lo.fitToNotes = rect (x0 + hf + 12.0f, yb, cw - hf - 12.0f, r);
                yL = yb + 30.0f;
            }
            else
            {
                lo.playLabel = rect (m, yb, L, r);
                // The two pairs share the row with a gap of 6 between them: the first ends at hf -
                // 4, the second starts at hf + 2 and ends at the right edge.
                equalSegments (lo.playLoop, rect (x0, yb, hf - 4.0f, r), 2);
                equalSegments (lo.playEnd, rect (x0 + hf + 2.0f, yb, hf - 2.0f, r), 2);
                yL = yb + 30.0f;
            }
        }
        lo.levelHeading = rect (m, yL, c, 16.0f);
        lo.combineLabel = rect (m, yL + 16.0f, L, r);
        equalSegments (lo.combine, rect (x0, yL + 16.0f, cw, r), 3);
        lo.directionLabel = rect (m, yL + 46.0f, L, r);
        equalSegments (lo.direction, rect (x0, yL + 46.0f, cw, r), 3);
        // Adds up the heading of 16 and two rows of 30.
        yB = yL + 76.0f;
    }

    const float buttonsY = yB + 4.0f;
    const float applyX = m + c - 64.0f, bakeX = applyX - 70.0f, cancelX = bakeX - 70.0f;
    applyButton.setBounds (whole (applyX, buttonsY, 64.0f, 28.0f));
    bakeButton.setBounds (whole (bakeX, buttonsY, 64.0f, 28.0f));
    cancelButton.setBounds (whole (cancelX, buttonsY, 64.0f, 28.0f));
    removeGroupButton.setBounds (whole (m, buttonsY, 100.0f, 28.0f));

    // The 42 is made of the gap of 4 above the buttons, their height of 28 and a margin of 10
    // below.
    const int height = (int) S (yB + 42.0f);
    // setBounds() with a new height calls resized() again before it returns. That ends after one
    // more pass because no step above uses the current height, so the second pass gets the same
    // figure and stops here. Making a row depend on getHeight() could break this.
    if (height != getHeight ())
    {
        int y = getY ();
        // A window that grows past the parent's bottom edge moves up to leave 10 pixels, but not
        // above y = 30. With a parent 800 high, a height of 600 and y = 250, the new y is 190. In
        // a parent too short for it, the window stays at 30 and runs over the bottom.
        if (auto* parent = getParentComponent (); parent != nullptr && y + height > parent->getHeight () - 10)
            y = juce::jmax (30, parent->getHeight () - height - 10);
        setBounds (getX (), y, getWidth (), height);
    }
}

//============================================================================== painting
void ExpressionToolDialog::paintSegments (juce::Graphics& g, const R* rects, int count, const juce::StringArray& labels,
                                          int selected, juce::Colour colour, float fontHeight) const
{
    const float s = currentUiScale ();
    // The ends are found among the filled rectangles, not taken as 0 and count - 1, so a row with
    // an empty first entry still gets a rounded left end. With no filled rectangle nothing is
    // drawn. A `selected` of -1 lights no segment.
    int last = -1, first = -1;
    for (int i = 0; i < count; ++i)
        if (! rects[i].isEmpty ())
            last = i, first = first < 0 ? i : first;
    for (int i = 0; i < count; ++i)
    {
        const auto r = rects[i];
        if (r.getWidth () <= 0.0f || r.getHeight () <= 0.0f)
            continue;
        const auto path = segmentPath (r, i == first, i == last, 2.5f * s);
        if (i == selected)
        {
            g.setGradientFill (
                {colour.withAlpha (0.10f), 0.0f, r.getY (), colour.withAlpha (0.45f), 0.0f, r.getBottom (), false});
            g.fillPath (path);
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            // The light line along the top is shortened by the corner radius at the rounded ends,
            // so that it does not stick out past the curve.
            g.fillRect (r.getX () + (i == first ? 2.5f * s : 0.0f), r.getY (),
                        r.getWidth () - (i == first ? 2.5f * s : 0.0f) - (i == last ? 2.5f * s : 0.0f), 1.5f * s);
            g.setColour (colour.withAlpha (0.5f));
        }
        else
        {
            g.setGradientFill (
                {juce::Colour (0xE0080C14), 0.0f, r.getY (), juce::Colour (0xF0040810), 0.0f, r.getBottom (), false});
            g.fillPath (path);
            g.setColour (juce::Colour (0xFF475569));
        }
        g.strokePath (path, juce::PathStrokeType (0.8f * s));
        // The dark divider lies inside the segment's own right edge, and the last segment has
        // none.
        if (i != last)
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRect (r.getRight () - s, r.getY () + 2.0f * s, s, r.getHeight () - 4.0f * s);
        }
        g.setFont (appBoldFont (fontHeight).withExtraKerningFactor (0.01f));
        g.setColour (i == selected ? juce::Colours::white : juce::Colour (0xFF94A3B8));
        g.drawText (labels[i], r, juce::Justification::centred, false);
    }
}

void ExpressionToolDialog::paintBigRow (juce::Graphics& g, const R* rects, int count, int selected,
                                        const std::function<juce::Colour (int)>& colourOf, bool twoLines) const
{
    // The texts come from fixed tables of three entries, so count must not go above 3. twoLines
    // chooses the title and subtitle of the span row; otherwise the tab names are drawn.
    const float s = currentUiScale ();
    // As in paintSegments, the rounded ends go to the outermost filled segments. This matters in
    // lane 3, where the span row begins at index 1.
    int first = -1, last = -1;
    for (int i = 0; i < count; ++i)
        if (! rects[i].isEmpty ())
            last = i, first = first < 0 ? i : first;
    for (int i = 0; i < count; ++i)
    {
        const auto r = rects[i];
        if (r.isEmpty ())
            continue;
        const auto path = segmentPath (r, i == first, i == last, 3.0f * s);
        const auto colour = colourOf (i);
        if (i == selected)
        {
            g.setGradientFill (
                {divided (colour, 1.1f), 0.0f, r.getY (), divided (colour, 1.45f), 0.0f, r.getBottom (), false});
            g.fillPath (path);
            if (! twoLines)
            {
                g.setColour (juce::Colours::white.withAlpha (0.18f));
                g.fillRect (r.getX () + 3.0f * s, r.getY (), r.getWidth () - 6.0f * s, 1.2f * s);
            }
            g.setColour (divided (colour, twoLines ? 1.5f : 1.55f));
        }
        else
        {
            g.setGradientFill (
                {juce::Colour (0xE0080C14), 0.0f, r.getY (), juce::Colour (0xF0040810), 0.0f, r.getBottom (), false});
            g.fillPath (path);
            g.setColour (juce::Colour (0xFF475569));
        }
        g.strokePath (path, juce::PathStrokeType (0.8f * s));
        if (twoLines)
        {
            // The title sits on this line and the subtitle hangs below it. In a row 40 high the
            // split is at 22, which leaves 19 for the title after its top inset of 3, and 18 for
            // the subtitle.
            const float split = r.getY () + r.getHeight () * 0.55f;
            g.setFont (appBoldFont (12.0f));
            g.setColour (i == selected ? juce::Colours::white : juce::Colour (0xFFCBD5E1));
            g.drawText (spanTitles[i], R (r.getX (), r.getY () + 3.0f * s, r.getWidth (), split - r.getY () - 3.0f * s),
                        juce::Justification::centredBottom, false);
            g.setFont (appFont (10.0f));
            g.setColour (i == selected ? juce::Colours::white.withAlpha (0.8f) : juce::Colour (0xFF64748B));
            g.drawText (spanSubtitles[i], R (r.getX (), split, r.getWidth (), r.getBottom () - split),
                        juce::Justification::centredTop, false);
        }
        else
        {
            static const char* const tabNames[3] = {"SHAPE", "DEPTH", "SPEED"};
            if (i != last)
            {
                g.setColour (juce::Colours::black.withAlpha (0.5f));
                g.fillRect (r.getRight () - 0.5f * s, r.getY () + 2.0f * s, s, r.getHeight () - 4.0f * s);
            }
            g.setFont (i == selected ? appBoldFont (11.0f) : appFont (11.0f));
            // The shadow is drawn first and one scaled pixel lower, so that the label itself
            // covers most of it.
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.drawText (tabNames[i], r.translated (0.0f, s), juce::Justification::centred, false);
            g.setColour (i == selected ? juce::Colours::white : juce::Colour (0xFF94A3B8));
            g.drawText (tabNames[i], r, juce::Justification::centred, false);
        }
    }
}

juce::String ExpressionToolDialog::groupCountText () const
{
    const auto dot = juce::String::fromUTF8 ("\xc2\xb7  ");
    // The cases run from most to least pressing. Two or more selected groups hide every other
    // count, because Apply then replaces them.
    if (selectedGroupCount >= 2)
        return dot + juce::String (selectedGroupCount) + " groups selected - Apply replaces them";
    // Shown only for a partial selection with no notes joining, such as "2 of 5 selected". With
    // joining notes, the plain size and the joining count below are shown instead.
    if (inGroup && joiningCount == 0 && selectedMembers > 0 && selectedMembers < groupSize)
        return dot + juce::String (selectedMembers) + " of " + juce::String (groupSize) + " selected";
    // A group of one with two notes joining reads "1 note  (+2 joining)".
    auto text = dot + juce::String (groupSize) + (groupSize == 1 ? " note" : " notes");
    if (joiningCount > 0)
        text << "  (+" << joiningCount << " joining)";
    return text;
}

juce::String ExpressionToolDialog::advancedSummary () const
{
    static const char* const combines[3] = {"Scale", "Add", "Replace"};
    static const char* const anchors[3] = {"Bottom", "Middle", "Top"};
    // Ordered by the value of spec.dr, which differs from the left-to-right order of the DIRECTION
    // buttons in paint().
    static const char* const directions[3] = {"Both ways", "Boost", "Cut"};
    const auto sep = juce::String::fromUTF8 ("  \xc2\xb7  ");
    // The limits keep an out-of-range setting from indexing past the tables; it shows the nearest
    // entry instead.
    juce::String text = combines[juce::jlimit (0, 2, spec.cb)];
    // Replace is described by its anchor and the other two modes by their direction, the same
    // split as in the last row of the open section.
    if (spec.cb == 2)
        text << juce::String::fromUTF8 ("  \xc2\xb7  less depth \xe2\x86\x92 ")
             << anchors[juce::jlimit (0, 2, spec.an)];
    else
        text << sep << directions[juce::jlimit (0, 2, spec.dr)];
    // The tail depends on the span. With cb 0, dr 0, sp 0, ft 1, lp and ae set, the parts are
    // "Scale", "Both ways" and "Loop, at end". With sp 0 and ft 0 no tail is added.
    if (spec.sp == 1)
        text << sep << (spec.lk ? "Lock note" : "Lock time");
    else if (spec.sp == 2)
        text << sep << (spec.pc ? "Each stack" : "Selection") << sep << (spec.vo ? "By order" : "By interval");
    else if (spec.ft == 1)
        text << sep << (spec.lp ? "Loop" : "Once") << (spec.ae ? ", at end" : "");
    return text;
}

void ExpressionToolDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const auto bounds = getLocalBounds ().toFloat ();
    const auto accent = Theme::get ().accent ();
    const auto accent2 = Theme::get ().accent2 ();
    const auto laneColour = juce::Colour (expressionLaneColour (spec.ln));
    const auto depthColour = juce::Colour (expressionDepthColour);

    g.setGradientFill (
        {juce::Colour (0xF20E1220), 0.0f, 0.0f, juce::Colour (0xF2060A12), 0.0f, bounds.getBottom (), false});
    g.fillRoundedRectangle (bounds, 5.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    // The outline is centred on its path, so pulling it in by half its thickness keeps it inside
    // the component, where it is not clipped.
    g.drawRoundedRectangle (bounds.reduced (0.5f * s), 5.0f * s, s);

    g.setFont (appBoldFont (18.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("Expression", layout.title, juce::Justification::centredLeft, false);

    // Lane chip.
    const auto chip = layout.laneChip;
    g.setColour (laneColour.withAlpha (0.18f));
    g.fillRoundedRectangle (chip, 2.5f * s);
    g.setColour (laneColour);
    g.drawRoundedRectangle (chip, 2.5f * s, s);
    g.fillEllipse (chip.getX () + 7.0f * s, chip.getCentreY () - 3.5f * s, 7.0f * s, 7.0f * s);
    g.setFont (appBoldFont (11.0f));
    g.setColour (juce::Colours::white);
    g.drawText (juce::String (expressionLaneName (spec.ln)).toUpperCase (),
                R (chip.getX () + 19.0f * s, chip.getY (), chip.getWidth () - 30.0f * s, chip.getHeight ()),
                juce::Justification::centredLeft, false);
    {
        const float cx = chip.getRight () - 9.0f * s, cy = chip.getCentreY () + 1.0f * s;
        juce::Path triangle;
        triangle.addTriangle (cx - 3.5f * s, cy - 2.1f * s, cx + 3.5f * s, cy - 2.1f * s, cx, cy + 2.1f * s);
        g.setColour (laneColour);
        g.fillPath (triangle);
    }

    // Grip.
    g.setColour (juce::Colour (0x40FFFFFF));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            g.fillEllipse ((float) getWidth () - 34.0f * s + 8.0f * s * (float) i,
                           layout.title.getCentreY () - 6.0f * s + 8.0f * s * (float) j, 3.5f * s, 3.5f * s);

    // Group strip.
    const auto strip = layout.groupStrip;
    g.setColour (juce::Colour (0xFF0A0E18));
    g.fillRoundedRectangle (strip, 3.0f * s);
    g.setColour (juce::Colour (0xFF1E293B));
    g.drawRoundedRectangle (strip, 3.0f * s, s);
    const juce::String first = inGroup ? "Group " + juce::String (groupNumber) : juce::String ("New layer");
    const auto firstFont = appBoldFont (12.0f);
    g.setFont (firstFont);
    g.setColour (juce::Colour (0xFFE2E8F0));
    const float firstX = strip.getX () + 9.0f * s;
    g.drawText (first, R (firstX, strip.getY (), strip.getWidth (), strip.getHeight ()),
                juce::Justification::centredLeft, false);
    // The second text starts after the measured width of the first, so a group number with more
    // digits pushes it right. It may end in an ellipsis, as its room is whatever remains.
    const float secondX = firstX + firstFont.getStringWidthFloat (first) + 6.0f * s;
    g.setFont (appFont (11.0f));
    g.setColour (selectedGroupCount >= 2 ? juce::Colour (0xFFF59E0B) : juce::Colour (0xFF64748B));
    g.drawText (groupCountText (),
                R (secondX, strip.getY (), strip.getRight () - secondX - 4.0f * s, strip.getHeight ()),
                juce::Justification::centredLeft, true);

    paintBigRow (
        g, layout.span.data (), 3, spec.sp, [accent] (int) { return accent; }, true);
    // Indexed by curveTab, so the tabs, the span choice and the lit segment share one colour.
    const juce::Colour tabColours[3] = {laneColour, depthColour, accent2};
    paintBigRow (
        g, layout.tabs.data (), 3, curveTab, [&tabColours] (int i) { return tabColours[i]; }, false);

    if (curveTab != 0)
    {
        const auto colour = tabColours[curveTab];
        // With the layer across the phrase, the speed curve can only span the phrase. The row then
        // shows Phrase whatever spec.ss holds, and the stored value stays as it was.
        const bool fixed = curveTab == 2 && spec.sp == 1;
        const int selected = fixed ? 2 : curveTab == 1 ? spec.ds : spec.ss;
        // Fades the finished row as one picture, so that overlapping fills and strokes do not show
        // through one another. The matching end call below must run under the same condition.
        if (fixed)
            g.beginTransparencyLayer (0.45f);
        paintSegments (g, layout.curveSpan.data (), 3, {"Match", "Each note", "Phrase"}, selected, colour, 10.0f);
        if (fixed)
            g.endTransparencyLayer ();
    }

    auto label = [&] (const juce::String& text, R r)
    {
        // An empty rectangle means that the row was not laid out, so the calls below need no
        // conditions of their own.
        if (r.isEmpty ())
            return;
        g.setFont (appBoldFont (11.0f));
        g.setColour (juce::Colour (0xFF94A3B8));
        g.drawText (text, r, juce::Justification::centredLeft, false);
    };
    label ("REPEAT", layout.repeatLabel);
    label (everyMode () ? "EVERY" : "TIMES", layout.timesLabel);
    label ("DEPTH", layout.depthLabel);
    paintSegments (g, layout.repeat.data (), 2, {"Fit to the note", "Every set time"}, spec.ft, accent, 10.5f);
    auto indexOf = [] (const double* table, int n, double v)
    {
        // Compares with a small tolerance, since the values are doubles. A typed value that is no
        // preset gives -1 and lights nothing: 4 cycles light the third button, 3 light none.
        for (int i = 0; i < n; ++i)
            if (std::abs (table[i] - v) <= 1e-9)
                return i;
        return -1;
    };
    const auto times = juce::String::fromUTF8 ("\xc3\x97");
    paintSegments (g, layout.times.data (), 5, {"1" + times, "2" + times, "4" + times, "8" + times, "16" + times},
                   indexOf (timesPresets, 5, spec.cy), accent, 10.5f);
    // The labels must keep the order of everyPresets: a period of 0.5 is index 3 and lights "1/2".
    paintSegments (g, layout.every.data (), 6, {"1/16", "1/8", "1/4", "1/2", "1 beat", "2 beats"},
                   indexOf (everyPresets, 6, spec.lb), accent, 10.5f);

    // Advanced toggle and its summary.
    const auto toggle = layout.advancedToggle;
    g.setColour (juce::Colour (0xFF1E293B));
    g.fillRect (toggle.getX (), toggle.getY (), toggle.getWidth (), s);
    const auto toggleFont = appBoldFont (11.0f);
    const auto toggleText = advancedToggleText (advancedOpen);
    g.setFont (toggleFont);
    g.setColour (juce::Colour (0xFFCBD5E1));
    g.drawText (toggleText, toggle, juce::Justification::centredLeft, false);
    const float summaryX = toggle.getX () + toggleFont.getStringWidthFloat (toggleText) + 10.0f * s;
    const R summaryArea (summaryX, toggle.getY (), toggle.getRight () - summaryX, toggle.getHeight ());
    juce::String summary = advancedSummary ();
    juce::Colour summaryColour (0xFF64748B);
    // The warning about notes with their own curves comes first, then the Chop hint for lane 3;
    // otherwise the plain summary stays. The comma joins text and colour into one statement, so
    // both belong to the branch.
    if (hasOwnLaneCurves && spec.cb == 2)
        summary = "Replace overrides their own " + juce::String (expressionLaneName (spec.ln))
                  + juce::String::fromUTF8 (" \xe2\x80\x94 Scale keeps it"),
        summaryColour = juce::Colour (0xFFF59E0B);
    else if (hasChoppedNotes && spec.ln == 3)
        summary = spec.cb == 2 ? "Chop pieces take this - Replace overrides the Chop velocity curve"
                               : "Chop pieces: this builds on the Chop velocity curve",
        summaryColour = juce::Colour (0xFF94A3B8);
    g.setFont (appFont (11.0f));
    g.setColour (summaryColour);
    g.drawText (summary, summaryArea, juce::Justification::centredLeft, true);

    if (! advancedOpen)
        return;

    auto heading = [&] (const juce::String& text, R r)
    {
        if (r.isEmpty ())
            return;
        g.setFont (appBoldFont (10.0f));
        g.setColour (accent);
        g.drawText (text, r, juce::Justification::centredLeft, false);
    };
    heading (spec.sp == 2 ? "PITCH" : "TIMING", layout.timingHeading);
    heading ("LEVEL", layout.levelHeading);
    label ("PLAY", layout.playLabel);
    paintSegments (g, layout.playLoop.data (), 2, {"Once", "Loop"}, spec.lp ? 1 : 0, accent, 10.0f);
    paintSegments (g, layout.playEnd.data (), 2, {"At start", "At end"}, spec.ae ? 1 : 0, accent, 10.0f);
    label ("LOCK", layout.lockLabel);
    paintSegments (g, layout.lock.data (), 2, {"Time", "Note"}, spec.lk ? 1 : 0, accent, 10.0f);
    // A switch drawn as a row of one segment: index 0 lights it and -1 leaves it dark.
    paintSegments (g, &layout.fitToNotes, 1, {"Fit to the notes"}, spec.fitToNotes ? 0 : -1, accent, 10.0f);
    label ("RANGE", layout.rangeLabel);
    paintSegments (g, layout.range.data (), 2, {"Selection", "Each stack"}, spec.pc ? 1 : 0, accent, 10.0f);
    label ("SPACING", layout.spacingLabel);
    paintSegments (g, layout.spacing.data (), 2, {"By interval", "By order"}, spec.vo ? 1 : 0, accent, 10.0f);
    label ("COMBINE", layout.combineLabel);
    paintSegments (g, layout.combine.data (), 3, {"Scale", "Add", "Replace"}, spec.cb, accent, 10.0f);
    // Anchor and direction share one set of rectangles, so the meaning of a segment there depends
    // on spec.cb.
    if (spec.cb == 2)
    {
        label ("ANCHOR", layout.directionLabel);
        paintSegments (g, layout.direction.data (), 3, {"Bottom", "Middle", "Top"}, spec.an, accent, 10.0f);
    }
    else
    {
        label ("DIRECTION", layout.directionLabel);
        // Maps the stored value to the button order Cut, Both, Boost: dr 2 is the left button, 0
        // the middle one and 1 the right one.
        const int selected = spec.dr == 2 ? 0 : spec.dr == 0 ? 1 : 2;
        paintSegments (g, layout.direction.data (), 3, {"Cut", "Both", "Boost"}, selected, accent, 10.0f);
    }
}

} // namespace quirkstave
