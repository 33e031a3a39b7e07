/*
 * Lays out, draws and handles a floating panel that edits timing settings either as an amount to
 * move by or as a position to move to. The component covers more than the visible panel: it dims
 * its whole area, and a press beside the panel closes it. layOut() derives every rectangle from
 * the size, scale, mode, target and message text, and both drawing and click handling call it
 * first. Edits are written into the settings and then announced through onPreview, steps through
 * onStep and the outcome through onClose, whose argument is true for apply. The text field is a
 * real child editor, and its keys lead to the same callbacks as the panel's own.
 */
#include "gui/tools/timing/AdjustTimingPanel.h"
#include "settings/UiScale.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"

#include <cmath>

namespace quirkstave
{

AdjField::AdjField () = default;
AdjField::~AdjField () = default;

bool AdjField::keyPressed (const juce::KeyPress& key)
{
    // The arrows are taken before the text editor can use them to move the caret, and they are
    // consumed even when no onStep is set.
    if (key.getKeyCode () == juce::KeyPress::upKey || key.getKeyCode () == juce::KeyPress::downKey)
    {
        if (onStep)
            onStep (key.getKeyCode () == juce::KeyPress::upKey ? 1 : -1);
        return true;
    }

    return juce::TextEditor::keyPressed (key);
}

namespace
{
/** Red, green and blue times a factor, truncated; alpha kept. */
juce::Colour scaled (juce::Colour c, float factor)
{
    // Meant for factors from 0 to 1, as the callers here pass; a larger one could push a channel
    // beyond what a uint8 holds. For example 200 / 1.4 = 142.86 becomes 142.
    return juce::Colour ((juce::uint8) (c.getRed () * factor), (juce::uint8) (c.getGreen () * factor),
                         (juce::uint8) (c.getBlue () * factor), c.getAlpha ());
}

// Splits a row into n equal cells. Each left edge is computed from the row's start, so rounding
// does not build up: a row at 18, 300 wide, in 6 cells puts cell 2 at 18 + 300 * 2 / 6 = 118, with
// width 50.
std::vector<juce::Rectangle<float>> segments (juce::Rectangle<float> row, int n)
{
    std::vector<juce::Rectangle<float>> cells;

    for (int i = 0; i < n; ++i)
        cells.emplace_back (row.getX () + row.getWidth () * (float) i / (float) n, row.getY (),
                            row.getWidth () / (float) n, row.getHeight ());

    return cells;
}

// The index of the cell under a point, or -1. A cell excludes its right edge, so a shared edge
// belongs to the cell on the right. An empty list gives -1, which is how rows that are not shown
// stay unclickable.
int indexIn (const std::vector<juce::Rectangle<float>>& cells, juce::Point<float> at)
{
    for (size_t i = 0; i < cells.size (); ++i)
        if (cells[i].contains (at))
            return (int) i;

    return -1;
}

// The order of each list is the meaning of the stored index (mode, unit, whatMoves,
// positionFormat), and its length has to cover the cell count layOut() asks for, as drawSegmentRow
// reads one label per cell without a check.
const char* const modeLabels[] = {"Move by", "Move to"};
const char* const unitLabels[] = {"ms", "ticks", "Grid", "1/16", "1/32", "1/64"};
const char* const movesLabels[] = {"Whole note", "Start only", "End only"};
const char* const formatLabels[] = {"Bar.beat.tick", "Seconds"};
} // namespace

AdjustTimingPanel::AdjustTimingPanel (AdjustTimingSettings& edited, std::function<AdjustTimingContext ()> readContext)
    : settings (edited), context (std::move (readContext))
{
    setWantsKeyboardFocus (true);
    const auto accent = Theme::get ().accent ();
    adjustTimingField.setFont (appFont (15.0f));
    adjustTimingField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF05080E));
    adjustTimingField.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    adjustTimingField.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF334155));
    adjustTimingField.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    adjustTimingField.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x4C));
    adjustTimingField.setJustification (juce::Justification::centred);
    adjustTimingField.setSelectAllWhenFocused (true);
    // The field's callbacks look up the panel's onStep and onClose when they fire, so the owner
    // may set or replace those after construction.
    adjustTimingField.onStep = [this] (int direction)
    {
        if (onStep)
            onStep (direction);
    };
    adjustTimingField.onReturnKey = [this]
    {
        if (onClose)
            onClose (true);
    };
    adjustTimingField.onEscapeKey = [this]
    {
        if (onClose)
            onClose (false);
    };
    // A position is stored as raw text and parsed later, so half-typed input survives. An amount
    // is parsed at once, and text without a number, such as an empty field or a lone minus, counts
    // as 0.
    adjustTimingField.onTextChange = [this]
    {
        if (settings.mode == 1)
            settings.positionText = adjustTimingField.getText ();
        else
            settings.amount = adjustTimingField.getText ().trim ().getDoubleValue ();

        if (onPreview)
            onPreview ();
    };
    addAndMakeVisible (adjustTimingField);
}

// Whoever still holds the shared flag reads false from here on.
AdjustTimingPanel::~AdjustTimingPanel ()
{
    *alive = false;
}

// Shows the current setting in the field and limits what can be typed to what the mode needs: a
// minus sign only for amounts, a colon only for bar positions. Has to be called whenever the mode
// or the position format changes.
void AdjustTimingPanel::refreshAdjustTimingField ()
{
    const char* allowed = settings.mode == 0             ? "-0123456789."
                          : settings.positionFormat == 0 ? "0123456789.:"
                                                         : "0123456789.";
    adjustTimingField.setInputRestrictions (24, allowed);
    // The false suppresses the change notification, so the formatted text is not parsed back over
    // the settings and no extra preview runs.
    adjustTimingField.setText (settings.mode == 1 ? settings.positionText : formatTrimmedNumber (settings.amount, 4),
                               false);
}

// The starting value for "Move to": the latest end, not below zero, when only note ends move,
// otherwise the earliest start. Without a context callback it formats with a default context.
juce::String AdjustTimingPanel::defaultPositionText () const
{
    const double beats =
        target == AdjustTimingTarget::notes && settings.whatMoves == 2 ? std::max (latestEnd, 0.0) : earliestStart;
    return formatAdjustTimingPosition (beats, settings, context ? context () : AdjustTimingContext{});
}

juce::String AdjustTimingPanel::conversionLine () const
{
    const auto ctx = context ? context () : AdjustTimingContext{};
    const double b = adjustAmountInBeats (settings, ctx);
    // One beat lasts 60000 / tempo milliseconds and holds 960 ticks, so 0.25 beats at 120 BPM is
    // 125 ms or 240 ticks. The tempo is a divisor, so the context has to supply a non-zero one.
    return "= " + formatTrimmedNumber (b * 60000.0 / ctx.tempoBpm, 1) + " ms  /  " + formatTrimmedNumber (b * 960.0, 1)
           + " ticks  at " + formatTrimmedNumber (ctx.tempoBpm, 2) + " BPM.  Negative = earlier.";
}

// Walks down the panel with the cursor c and sets every hit and draw rectangle.
// drawAdjustTimingPanel repeats the same vertical steps for its labels and hints, so a changed
// height has to be changed in both.
void AdjustTimingPanel::layOut ()
{
    const float s = currentUiScale ();
    const float Wr = (float) getWidth (), Hr = (float) getHeight ();
    const bool notes = target == AdjustTimingTarget::notes;
    const bool message = error.isNotEmpty () || info.isNotEmpty ();
    const float W = std::min (Wr - 40.0f, 440.0f * s);
    // The total has to match the steps below. For notes at scale 1 the buttons end at 315, which
    // leaves 18 under them in 333; for points they end at 261 of 279. A message adds 34.
    const float H = (notes ? 333.0f : 279.0f) * s + (message ? 34.0f * s : 0.0f);
    const float x0 = (Wr - W) / 2.0f;
    // The resting place is 60 units down, moved up if the panel would not fit, but never above 8.
    // At scale 1 with a height of 400, a 333 panel rests at 400 - 333 - 8 = 59.
    const float y0 = 60.0f * s < 8.0f ? 8.0f : std::min (std::max (Hr - H - 8.0f, 8.0f), 60.0f * s);
    const float xo = x0 + offset.x, yo = y0 + offset.y;
    // A quarter of the panel's width plus 8 pixels stays in view at either side. With W 440 in a
    // width of 1000, x runs from -322 to 882.
    const float x = xo < 8.0f - 0.75f * W ? 8.0f - 0.75f * W : std::min (Wr - 0.25f * W - 8.0f, xo);
    // The top stays at 4 or lower and, given room, at least 40 units above the bottom edge, which
    // is the height of the drag strip, so the panel can always be pulled back.
    const float y = yo < 4.0f ? 4.0f : std::min (std::max (Hr - 40.0f * s, 4.0f), yo);
    // The clamped place is written back, so the next drag starts from where the panel is seen and
    // not from where the pointer tried to take it.
    offset = {x - x0, y - y0};

    panel = {x, y, W, H};
    const float Lx = x + 18.0f * s, Cw = W - 36.0f * s;
    dragArea = {x, y, W - 44.0f * s, 40.0f * s};
    closeBox = {x + W - 36.0f * s, y + 18.0f * s, 22.0f * s, 22.0f * s};
    float c = y + 50.0f * s;
    modePills = segments ({Lx, c, Cw, 26.0f * s}, 2);
    c += 26.0f * s + 10.0f * s + 18.0f * s;

    if (settings.mode == 0)
    {
        minusBox = {Lx, c, 32.0f * s, 32.0f * s};
        plusBox = {Lx + Cw - 32.0f * s, c, 32.0f * s, 32.0f * s};
        // Leaves 32 for a step button and 6 for a gap on each side, hence 38 at the left and 76 in
        // all.
        fieldBox = {Lx + 38.0f * s, c, Cw - 76.0f * s, 32.0f * s};
    }
    else
    {
        // Empty rectangles contain no point and are skipped when drawn, which removes the step
        // buttons in "Move to" mode.
        minusBox = plusBox = {};
        fieldBox = {Lx, c, Cw, 32.0f * s};
    }

    c += 38.0f * s;
    // Both lists are emptied before one is filled, so the row of the other mode leaves no cells
    // behind to be hit.
    unitPills.clear ();
    formatPills.clear ();
    (settings.mode == 0 ? unitPills : formatPills) = segments ({Lx, c, Cw, 26.0f * s}, settings.mode == 0 ? 6 : 2);
    c += 30.0f * s + 15.0f * s;
    movesPills.clear ();

    if (notes)
        movesPills = segments ({Lx, c + 28.0f * s, Cw, 26.0f * s}, 3);

    // For notes: a gap of 10, a label of 18, the pills with their gap, and two hint lines of 15.
    // For points, just a gap of 4 and the two hint lines.
    c += notes ? (10.0f + 18.0f + 30.0f + 30.0f) * s : (4.0f + 30.0f) * s;

    if (message)
        c += 34.0f * s;

    c += 10.0f * s;
    const float bw = (Cw - 10.0f * s) / 2.0f;
    cancelButton = {Lx, c, bw, 30.0f * s};
    applyButton = {Lx + bw + 10.0f * s, c, bw, 30.0f * s};

    const auto inner = fieldBox.reduced (1.0f);
    // Component bounds are whole pixels, so the float box is rounded. The sizes are held at zero
    // or more because a very narrow window makes the row smaller than its step buttons.
    adjustTimingField.setBounds (juce::Rectangle<int> (
        juce::roundToInt (inner.getX ()), juce::roundToInt (inner.getY ()),
        std::max (0, juce::roundToInt (inner.getWidth ())), std::max (0, juce::roundToInt (inner.getHeight ()))));
}

void AdjustTimingPanel::resized ()
{
    layOut ();
}

// The preview runs first and repaint only schedules drawing, so text the listener puts into error
// or info appears in the same update.
void AdjustTimingPanel::changed ()
{
    if (onPreview)
        onPreview ();

    repaint ();
}

// Hands focus to the text field from a later message instead of from within the click, which can
// itself give focus to the panel.
void AdjustTimingPanel::focusFieldSoon ()
{
    std::weak_ptr<bool> weak = alive;
    juce::Component::SafePointer<AdjustTimingPanel> self (this);
    juce::MessageManager::callAsync (
        [weak, self]
        {
            // By the time this runs the click may have closed or hidden the panel, so both
            // pointers and its visibility are checked before the field is touched.
            if (weak.lock () != nullptr && self != nullptr && self->isShowing ())
                self->adjustTimingField.grabKeyboardFocus ();
        });
}

// Handles one press anywhere in the component, first match wins, and returns true in every case. A
// press on the panel's background does nothing beyond returning focus to the field.
bool AdjustTimingPanel::handleAdjustTimingClick (juce::Point<float> at)
{
    focusFieldSoon ();
    layOut ();

    if (closeBox.contains (at) || cancelButton.contains (at))
    {
        if (onClose)
            onClose (false);
        return true;
    }

    if (applyButton.contains (at))
    {
        if (onClose)
            onClose (true);
        return true;
    }

    if (dragArea.contains (at))
    {
        dragging = true;
        pressAt = at;
        // The drag is measured against this starting offset, not the previous event.
        offsetAtPress = offset;
        return true;
    }

    if (minusBox.contains (at) || plusBox.contains (at))
    {
        if (onStep)
            onStep (plusBox.contains (at) ? 1 : -1);
        return true;
    }

    if (const int mode = indexIn (modePills, at); mode >= 0)
    {
        // Picking the mode already chosen is ignored, since it would replace a typed position with
        // the default one.
        if (mode != settings.mode)
        {
            settings.mode = mode;
            if (mode == 1)
                settings.positionText = defaultPositionText ();
            // The new mode resizes the field and swaps the pill row, so the rectangles are rebuilt
            // before the field is refilled.
            layOut ();
            refreshAdjustTimingField ();
            changed ();
        }
        return true;
    }

    if (const int unit = indexIn (unitPills, at); unit >= 0)
    {
        // Only the unit changes; the number stays, so 10 ms becomes 10 ticks and not the same
        // length in ticks.
        settings.unit = unit;
        changed ();
        return true;
    }

    if (const int format = indexIn (formatPills, at); format >= 0)
    {
        if (format != settings.positionFormat)
        {
            const auto ctx = context ? context () : AdjustTimingContext{};
            double beats = 0.0;
            // The text has to be parsed while settings still hold the old format, then written out
            // in the new one. Text that does not parse is carried over as it stands.
            const bool parsed = parseAdjustTimingPosition (settings, ctx, beats);
            settings.positionFormat = format;
            if (parsed)
                settings.positionText = formatAdjustTimingPosition (beats, settings, ctx);
            refreshAdjustTimingField ();
            changed ();
        }
        return true;
    }

    if (const int moves = indexIn (movesPills, at); moves >= 0)
    {
        // The typed position is kept here; defaultPositionText is applied when the mode is
        // switched to "Move to", not when this choice changes.
        settings.whatMoves = moves;
        changed ();
        return true;
    }

    // Reached only when no control matched; a press beside the panel counts as cancel.
    if (! panel.contains (at))
    {
        if (onClose)
            onClose (false);
    }

    return true;
}

void AdjustTimingPanel::mouseDown (const juce::MouseEvent& e)
{
    handleAdjustTimingClick (e.position);
}

void AdjustTimingPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Local positions are enough, because the component stays still and only the panel rectangle
    // moves inside it. A press at (300, 100) and a pointer at (340, 90) add (40, -10), which
    // layOut() then clamps.
    offset = offsetAtPress + (e.position - pressAt);
    layOut ();
    repaint ();
}

void AdjustTimingPanel::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void AdjustTimingPanel::mouseMove (const juce::MouseEvent& e)
{
    // Stored for the next paint, which works out each control's hover look from it.
    pointer = e.position;

    // The roll under the panel may still answer a move beside it (its quick bar).
    if (onMoveBeside != nullptr && onMoveBeside (pointer))
    {
        // When the callback takes the move it keeps control of the cursor, but the panel still
        // redraws so that controls the pointer has left lose their highlight.
        repaint ();
        return;
    }
    if (dragArea.contains (pointer))
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (! panel.contains (pointer) || fieldBox.contains (pointer))
        setMouseCursor (juce::MouseCursor::NormalCursor);
    else
        setMouseCursor (juce::MouseCursor::PointingHandCursor);

    repaint ();
}

// Covers the time when the panel has the focus instead of its field, with the same outcome for
// Return, Escape and the arrows.
bool AdjustTimingPanel::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode ();

    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey)
    {
        if (onClose)
            onClose (code == juce::KeyPress::returnKey);
    }
    else if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if (onStep)
            onStep (code == juce::KeyPress::upKey ? 1 : -1);
    }

    return true; // nothing behind the panel reacts while it is open
}

namespace
{
// Draws one row of joined cells with the selected one in the accent colour. An index outside the
// row simply leaves none highlighted.
void drawSegmentRow (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& cells, const char* const* labels,
                     int selected, juce::Point<float> pointer, float s, juce::Colour accent)
{
    const int n = (int) cells.size ();

    for (int i = 0; i < n; ++i)
    {
        const auto r = cells[(size_t) i];
        const bool first = i == 0, last = i == n - 1, chosen = i == selected;
        juce::Path shape;
        // The last four flags round the top left, top right, bottom left and bottom right corners,
        // so only the outer ends of the row are rounded.
        shape.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), 2.5f * s, 2.5f * s, first, last,
                                   first, last);

        if (chosen)
            g.setGradientFill (juce::ColourGradient (scaled (accent, 1.0f / 1.1f), 0.0f, r.getY (),
                                                     scaled (accent, 1.0f / 1.4f), 0.0f, r.getBottom (), false));
        else
            g.setGradientFill (juce::ColourGradient (juce::Colour (r.contains (pointer) ? 0xF0101826 : 0xE0080C14),
                                                     0.0f, r.getY (), juce::Colour (0xF0040810), 0.0f, r.getBottom (),
                                                     false));
        g.fillPath (shape);
        g.setColour (chosen ? scaled (accent, 1.0f / 1.5f) : juce::Colour (0xFF475569));
        g.strokePath (shape, juce::PathStrokeType (std::max (0.8f * s, 0.8f)));
        g.setFont (chosen ? appBoldFont (11.5f) : appFont (11.5f));
        g.setColour (chosen ? juce::Colours::white : juce::Colour (0xFF94A3B8));
        g.drawText (labels[i], r, juce::Justification::centred, true);
    }
}

// A rectangle with rounded top-left and bottom-right corners and the other two cut off diagonally.
// It is inset by half a pixel so the outline stays within r; the corner sizes do not follow the UI
// scale.
juce::Path buttonShape (juce::Rectangle<float> r)
{
    const auto b = r.reduced (0.5f);
    const float rad = 4.0f, cut = 6.0f;
    juce::Path p;
    p.startNewSubPath (b.getX () + rad, b.getY ());
    p.lineTo (b.getRight () - cut, b.getY ());
    p.lineTo (b.getRight (), b.getY () + cut);
    p.lineTo (b.getRight (), b.getBottom () - rad);
    p.quadraticTo (b.getRight (), b.getBottom (), b.getRight () - rad, b.getBottom ());
    p.lineTo (b.getX () + cut, b.getBottom ());
    p.lineTo (b.getX (), b.getBottom () - cut);
    p.lineTo (b.getX (), b.getY () + rad);
    p.quadraticTo (b.getX (), b.getY (), b.getX () + rad, b.getY ());
    p.closeSubPath ();
    return p;
}

void drawButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool primary, bool enabled,
                 bool hovered, float s, juce::Colour accent)
{
    const auto shape = buttonShape (r);
    g.setColour (juce::Colour (0x4C000000));
    g.fillPath (shape, juce::AffineTransform::translation (0.0f, 1.5f * s));
    // A primary button that is not enabled takes the dark look of a secondary one, with dimmed
    // text.
    const bool lit = primary && enabled;

    if (lit)
        g.setGradientFill (juce::ColourGradient (hovered ? accent : scaled (accent, 1.0f / 1.12f), 0.0f, r.getY (),
                                                 scaled (accent, 1.0f / 1.42f), 0.0f, r.getBottom (), false));
    else
        g.setGradientFill (juce::ColourGradient (juce::Colour (hovered ? 0xE8141C28 : 0xE0101820), 0.0f, r.getY (),
                                                 juce::Colour (0xF0040810), 0.0f, r.getBottom (), false));
    g.fillPath (shape);
    g.setColour (lit       ? scaled (accent, 1.0f / 1.55f)
                 : hovered ? accent.withAlpha ((juce::uint8) 0xCC)
                           : juce::Colour (0xFF475569));
    g.strokePath (shape, juce::PathStrokeType (0.8f));
    g.setFont (makeUiFont (11.0f));
    g.setColour (! enabled          ? juce::Colour (0xFF64748B)
                 : (lit || hovered) ? juce::Colours::white
                                    : juce::Colour (0xFFE2E8F0));
    g.drawText (text, r, juce::Justification::centred, false);
}

void drawHint (juce::Graphics& g, const juce::String& text, float x, float y, float width, int lines, float s,
               juce::Colour colour)
{
    // Wrapped at the width, not balanced; lines past the last are cut.
    const juce::Rectangle<float> box (x, y, width, 15.0f * s * (float) lines);
    juce::AttributedString attributed;
    attributed.append (text, appFont (10.5f), colour);
    attributed.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout (attributed, width);
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (box.getSmallestIntegerContainer ());
    // The text gets a box at least as tall as itself so that it starts at the top, and the clip
    // cuts the rest. Two lines at scale 1 show about 30 pixels of a text 42 high.
    layout.draw (g, box.withHeight (std::max (box.getHeight (), layout.getHeight ())));
}
} // namespace

void AdjustTimingPanel::paint (juce::Graphics& g)
{
    drawAdjustTimingPanel (g);
}

void AdjustTimingPanel::drawAdjustTimingPanel (juce::Graphics& g)
{
    layOut ();
    const float s = currentUiScale ();
    const auto accent = Theme::get ().accent ();
    const bool notes = target == AdjustTimingTarget::notes;
    const float x = panel.getX (), y = panel.getY (), W = panel.getWidth (), H = panel.getHeight ();
    const float Lx = x + 18.0f * s, Cw = W - 36.0f * s;

    // Dims the whole component, the area around the panel included, before the panel is drawn over
    // it.
    g.fillAll (juce::Colour (0x40000000));
    g.setColour (juce::Colour (0x59000000));
    g.fillRoundedRectangle (x - 1.5f, y + 3.0f * s - 1.5f, W + 3.0f, H + 3.0f, 6.0f * s);
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xF40E1220), 0.0f, y, juce::Colour (0xF4060A12), 0.0f, y + H, false));
    g.fillRoundedRectangle (panel, 5.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (panel.reduced (0.5f), 5.0f * s, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (juce::Rectangle<float> (x + 5.0f * s, y + 1.0f, W - 10.0f * s, 1.0f));

    g.setColour (dragArea.contains (pointer) || dragging ? juce::Colour (0xFF64748B) : juce::Colour (0xFF334155));
    // Never thinner than one pixel, so the grip stays visible at small scales.
    const float barH = std::max (1.2f * s, 1.0f);
    for (const float dy : {6.0f, 9.0f})
        g.fillRect (juce::Rectangle<float> (x + (W - 26.0f * s) / 2.0f, y + dy * s, 26.0f * s, barH));

    g.setFont (makeUiFont (13.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("ADJUST TIMING", juce::Rectangle<float> (Lx, y + 18.0f * s, Cw / 2.0f, 22.0f * s),
                juce::Justification::centredLeft, true);
    // Singular only for exactly one, so zero reads "0 notes" or "0 points".
    const auto noun = notes ? (count == 1 ? " note" : " notes") : (count == 1 ? " point" : " points");
    g.setFont (appFont (11.0f));
    g.setColour (juce::Colour (0xFF94A3B8));
    g.drawText (juce::String (count) + noun + " selected",
                juce::Rectangle<float> (Lx, y + 18.0f * s, Cw - 30.0f * s, 22.0f * s),
                juce::Justification::centredRight, true);

    const auto centre = closeBox.getCentre ();
    const float arm = 4.5f * s;
    juce::Path cross;
    cross.startNewSubPath (centre.x - arm, centre.y - arm);
    cross.lineTo (centre.x + arm, centre.y + arm);
    cross.startNewSubPath (centre.x + arm, centre.y - arm);
    cross.lineTo (centre.x - arm, centre.y + arm);
    g.setColour (closeBox.contains (pointer) ? juce::Colours::white : juce::Colour (0xFF94A3B8));
    g.strokePath (cross, juce::PathStrokeType (1.6f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    drawSegmentRow (g, modePills, modeLabels, settings.mode, pointer, s, accent);
    float c = modePills.front ().getBottom () + 10.0f * s;
    const auto label = [&] (const juce::String& text, float at)
    {
        g.setFont (appBoldFont (12.0f));
        g.setColour (juce::Colours::white);
        g.drawText (text, juce::Rectangle<float> (Lx, at, Cw, 18.0f * s), juce::Justification::centredLeft, true);
    };

    static const char* const moveToLabels[] = {"First selected note starts at", "Every selected note starts at",
                                               "Every selected note ends at"};
    // The label depends on whatMoves because a whole-note move places the first note, while the
    // other two line up every note. The index is clamped so an out-of-range setting cannot read
    // past the list.
    label (settings.mode == 0 ? juce::String ("Amount")
           : notes            ? juce::String (moveToLabels[juce::jlimit (0, 2, settings.whatMoves)])
                              : juce::String ("First selected point at"),
           c);

    for (const auto& [box, glyph] :
         {std::make_pair (minusBox, juce::String::charToString (0x2212)), std::make_pair (plusBox, juce::String ("+"))})
    {
        if (box.isEmpty ())
            continue;

        const bool hovered = box.contains (pointer);
        g.setColour (juce::Colour (hovered ? 0xFF141C28 : 0xFF0A0E18));
        g.fillRoundedRectangle (box, 3.0f * s);
        g.setColour (juce::Colour (hovered ? 0xFF64748B : 0xFF334155));
        g.drawRoundedRectangle (box.reduced (0.5f), 3.0f * s, 1.0f);
        g.setFont (appBoldFont (16.0f));
        g.setColour (juce::Colours::white);
        g.drawText (glyph, box, juce::Justification::centred, false);
    }

    // Only the backing of the field; the editor is a child component, so it paints itself over
    // this afterwards.
    g.setColour (juce::Colour (0xFF05080E));
    g.fillRoundedRectangle (fieldBox, 3.0f * s);

    if (settings.mode == 1)
    {
        drawSegmentRow (g, formatPills, formatLabels, settings.positionFormat, pointer, s, accent);
        c = formatPills.front ().getBottom () + 4.0f * s;
        drawHint (g,
                  settings.positionFormat == 1
                      ? "Seconds from the start of the sketch, at the current tempo."
                      : "Like 3.2.240 - bar, beat, tick (960 ticks per quarter), as on the ruler.",
                  Lx, c, Cw, 1, s, juce::Colour (0xFF94A3B8));
    }
    else
    {
        drawSegmentRow (g, unitPills, unitLabels, settings.unit, pointer, s, accent);
        c = unitPills.front ().getBottom () + 4.0f * s;
        drawHint (g, conversionLine (), Lx, c, Cw, 1, s, juce::Colour (0xFF94A3B8));
    }

    c += 15.0f * s;

    if (notes)
    {
        c += 10.0f * s;
        label ("What moves", c);
        drawSegmentRow (g, movesPills, movesLabels, settings.whatMoves, pointer, s, accent);
        c = movesPills.front ().getBottom () + 4.0f * s;
        static const char* const movesHints[] = {
            "Start and end move together; the rest of the selection keeps its spacing. Curves move with it.",
            "The start moves, the end stays: the note gets longer or shorter. Curves stretch with it.",
            "Only the end moves: changes the length. Curves stretch with it."};
        juce::String hint = movesHints[juce::jlimit (0, 2, settings.whatMoves)];

        // Moving to a position lines edges up instead of shifting them by an amount, so these two
        // cases replace the general hint.
        if (settings.mode == 1 && settings.whatMoves == 1)
            hint = "Lines up every selected note's start there; their ends stay put.";
        else if (settings.mode == 1 && settings.whatMoves == 2)
            hint = "Lines up every selected note's end there; their starts stay put.";

        drawHint (g, hint, Lx, c, Cw, 2, s, juce::Colour (0xFF64748B));
    }
    else
    {
        c += 4.0f * s;
        drawHint (g,
                  target == AdjustTimingTarget::pitchPoints
                      ? "The first point moves the note's start, the last its end (both: the whole note); points "
                        "between move inside it."
                      : "Points stay inside their note.",
                  Lx, c, Cw, 2, s, juce::Colour (0xFF64748B));
    }

    c += 30.0f * s;

    // Both texts share one strip and an error wins over info. The condition has to stay the same
    // as in layOut(), which makes the room; otherwise the text would run into the buttons.
    if (error.isNotEmpty () || info.isNotEmpty ())
        drawHint (g, error.isNotEmpty () ? error : info, Lx, c + 4.0f * s, Cw, 2, s,
                  juce::Colour (error.isNotEmpty () ? 0xFFF87171 : 0xFFFBBF24));

    drawButton (g, cancelButton, "CANCEL", false, true, cancelButton.contains (pointer), s, accent);
    // An error only takes away Apply's accent look here; presses are handled in
    // handleAdjustTimingClick.
    drawButton (g, applyButton, "APPLY", true, error.isEmpty (), applyButton.contains (pointer), s, accent);
}

} // namespace quirkstave
