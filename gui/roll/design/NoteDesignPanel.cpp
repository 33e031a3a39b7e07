/*
 * Paints the note design card over the roll, turns presses, drags and keys into changes of a
 * working design, and shows that design live on the target and the selected notes. Each paint
 * rebuilds the layout rectangles and the input methods test against them, so a press acts on what
 * was last painted. The preview writes into the real notes and keeps their former colours aside; a
 * step that pushes an undo snapshot puts these back first, so undo returns to the look before the
 * preview. Several steps go out through NoteDesignCalls instead of directly to the method here.
 */
#include "gui/roll/design/NoteDesignPanel.h"
#include "model/ThreadContract.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/PitchEntry.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/design/NoteDesignCalls.h"
#include "gui/roll/design/PanelWidgets.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quirkstave
{

// The quick swatches in drawing order. A press copies a into designColourA and b into
// designColourB. The swatch width in paint divides by six and the press uses the same index, so a
// change in the number of pairs must be made there and in the layout's array too.
const std::array<NamedColourPair, 6> namedColourPairs{{{"Green", 0xff4ade80, 0xff16a34a},
                                                       {"Blue", 0xff60a5fa, 0xff1d4ed8},
                                                       {"Purple", 0xffa78bfa, 0xff7c3aed},
                                                       {"Amber", 0xfffbbf24, 0xffd97706},
                                                       {"Red", 0xfff87171, 0xffdc2626},
                                                       {"Cyan", 0xff67e8f9, 0xff0891b2}}};

const std::array<juce::uint32, 8> pointColours{0xfffbbf24, 0xffef4444, 0xff22c55e, 0xff60a5fa,
                                               0xffa78bfa, 0xff67e8f9, 0xfff472b6, 0xfff1f5f9};

namespace
{
// Also the solid end of the two scroll fades, so that content seems to sink into the card. Its
// alpha of 0xf2 lets a little of the roll show through.
constexpr juce::uint32 cardTop = 0xf20e1220;

// Each of red, green and blue multiplied by f and truncated; alpha kept.
juce::Colour scaled (juce::Colour c, float f)
{
    // Limited before the cast, so a factor above 1 stops at 255 instead of wrapping round. A
    // channel of 100 times 0.7142857 gives 71.4, stored as 71.
    auto channel = [f] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) ((float) v * f)); };
    return juce::Colour (channel (c.getRed ()), channel (c.getGreen ()), channel (c.getBlue ()), c.getAlpha ());
}

juce::String hexDigits (juce::uint32 argb)
{
    // The alpha is masked off and short values are filled with zeros: 0xff00000a reads 00000A.
    return juce::String::toHexString ((int) (argb & 0xffffffu)).paddedLeft ('0', 6).toUpperCase ();
}
} // namespace

NoteDesignPanel::NoteDesignPanel (RollPointerContext& context, RollNoteDesign& nd, NoteDesignCalls& c)
    : ctx (context), noteDesign (nd), calls (c)
{
}

// Marks the panel as gone for the callbacks of the range field. They hold a weak pointer to this
// flag, because a field that was closed is deleted later from the message queue and may outlive
// the panel.
NoteDesignPanel::~NoteDesignPanel ()
{
    *alive = false;
}

// Searches the view's notes afresh on each call. The pointer leads into that list, so use it at
// once and do not keep it across an edit or a sync. A negative id, as in brush mode, means there
// is no target; an id that has left the list gives null as well.
const NoteData* NoteDesignPanel::targetNote () const
{
    if (design.designTargetNoteId < 0)
        return nullptr;
    for (const auto& n : ctx.view.notes)
        if (n.id == design.designTargetNoteId)
            return &n;
    return nullptr;
}

// When this is true the FILL row lights "By expression" and paint leaves out the working design's
// own gradient bar. In brush mode there is no note to ask, so the answer is false.
bool NoteDesignPanel::targetColouredByExpression () const
{
    if (design.designForBrush)
        return false;
    const auto* note = targetNote ();
    return note != nullptr && note->exprCol != 0;
}

// The note's own stops win over the preset it names by index. An index outside the preset list, or
// no target, gives an empty list, so callers must cope with having no stops. finishNaming stores
// this result when a gradient is saved by name.
std::vector<ColourStop> NoteDesignPanel::effectiveExprGradient () const
{
    const auto* note = targetNote ();
    if (note == nullptr)
        return {};
    if (! note->ExprGS.empty ())
        return note->ExprGS;
    const auto& presets = ctx.view.gradientPresets;
    if (note->exprGrad >= 0 && note->exprGrad < (int) presets.size ())
        return presets[(size_t) note->exprGrad].stops;
    return {};
}

//==================================================================== opening and closing

void NoteDesignPanel::openForNote (int noteId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Done before the note is read: the target may still wear the preview of an earlier card, and
    // those colours would be taken for its own.
    calls.restorePreviewedNoteDesigns ();
    design.designForBrush = false;
    design.designTargetNoteId = noteId;
    loadPitchColourRange ();
    NoteData note;
    const bool found = ctx.edits.sequence ().getNote (noteId, note);
    if (found)
    {
        // The working colours come from the note when it has its own, otherwise from the skin.
        // When the note is not found they stay as they were, and further down the card starts with
        // the default box ticked.
        const bool custom = note.hasCustomColours;
        if (custom)
        {
            design.designColourA = note.colA;
            design.designColourB = note.colB;
        }
        else
        {
            // A note of the default design starts from the skin's note colour and its darker twin.
            const juce::Colour skin (Theme::get ().currentSkin ().noteDefault);
            // Integer arithmetic, so the result is rounded down: 130 becomes 100 and 255 becomes
            // 196.
            const auto darker = [] (juce::uint8 c) { return (juce::uint8) (c * 10 / 13); };
            design.designColourA = skin.getARGB ();
            design.designColourB = juce::Colour (darker (skin.getRed ()), darker (skin.getGreen ()),
                                                 darker (skin.getBlue ()), skin.getAlpha ())
                                       .getARGB ();
        }
        // Equal end colours alone do not make a note solid: red, blue, red has the same ends but
        // three stops. A note without custom colours starts as solid although its second colour is
        // darker, so the darker twin first shows when Gradient is chosen.
        design.designGradient = custom && (design.designColourB != design.designColourA || note.colStops.size () >= 3);
        design.loadDesignStops (note);
    }
    design.designSelectedStop = -1;
    design.designSelectedExprStop = -1;
    design.designUseDefault = found ? note.desDef : true;
    // The picker shows the first colour, so the edited end is set to the start just below. The two
    // must agree, or the next step in the picker would change a colour other than the one on show.
    design.setPickerColour (juce::Colour (design.designColourA));
    design.designEditingEnd = false;
    design.designScroll = 0.0f;
    open = true;
    ctx.surface.repaint ();
}

void NoteDesignPanel::openBrushColourDesign ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    calls.restorePreviewedNoteDesigns ();
    const auto& settings = AppSettings::instance ();
    // Zero stands for no brush colour chosen. The most recent brush colour is used then, and the
    // skin's note colour when there is none of those either.
    juce::uint32 colour = settings.brushColour;
    if (colour == 0)
        colour = settings.brushRecentColours.isEmpty () ? Theme::get ().currentSkin ().noteDefault
                                                        : settings.brushRecentColours.getFirst ();
    // Kept just on the way into brush mode. If the brush card is opened again while it is already
    // up, the tab and the default flag hold the brush's own values, and storing them would lose
    // what the note card had.
    if (! design.designForBrush)
    {
        brushRestoreTab = design.designTab;
        brushRestoreDefault = design.designUseDefault;
    }
    design.designColourA = design.designColourB = colour;
    design.designForBrush = true;
    // With designUseDefault off, leaveDefaultDesign returns at once and no veil is drawn; with the
    // gradient off, the swatch shows a single colour.
    design.designUseDefault = design.designGradient = design.designEditingEnd = design.designNamingDesign = false;
    design.designDesignName.clear ();
    design.designMiddleStops.clear ();
    design.designSelectedStop = -1;
    // Without a target, targetNote gives null, so nothing on the card reads a note's expression
    // colouring.
    design.designTargetNoteId = design.designSelectedExprStop = -1;
    design.designTab = 0;
    design.designScroll = 0.0f;
    design.setPickerColour (juce::Colour (colour));
    open = true;
    ctx.surface.repaint ();
}

void NoteDesignPanel::close ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Cancel, Escape and a press outside all end here, and this line is what takes their preview
    // back. After apply the preview has already been ended, so the colours just written stay.
    calls.restorePreviewedNoteDesigns ();
    if (pitchRangeEditor != nullptr)
    {
        ctx.surface.removeChildComponent (pitchRangeEditor.get ());
        pitchRangeEditor.reset ();
    }
    open = false;
    dragging = Drag::none;
    pitchRangeGrab = 0;
    design.designTargetNoteId = -1;
    // The brush card forced the first tab and a custom design; the note card gets back the values
    // kept by openBrushColourDesign.
    if (design.designForBrush)
    {
        design.designTab = brushRestoreTab;
        design.designUseDefault = brushRestoreDefault;
        design.designForBrush = false;
    }
    ctx.surface.repaint ();
}

//==================================================================== painting

void NoteDesignPanel::paintPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool active,
                                 const juce::Font& font, bool first, bool last) const
{
    const float s = currentUiScale ();
    const auto accent = Theme::get ().accent ();
    const bool hot = hovered (r);
    // first and last mark the ends of a row of pills and decide which corners are rounded, so that
    // pills set side by side look like one strip.
    const auto path = partlyRoundedRect (r, 3.0f * s, first, last, first, last);
    juce::Colour top, bottom, outline, textColour;
    if (active)
    {
        // The accent divided by 1.1, 1.4 and 1.5 for the top, the bottom and the outline, which
        // keeps the active pill in the theme's hue.
        top = scaled (accent, 0.9090909f);
        bottom = scaled (accent, 0.7142857f);
        outline = scaled (accent, 0.6666667f);
        textColour = juce::Colours::white;
    }
    else
    {
        top = juce::Colour (hot ? 0xe8141c28 : 0xe0080c14);
        bottom = juce::Colour (0xf0040810);
        outline = juce::Colour (hot ? 0xff5b6b82 : 0xff475569);
        textColour = juce::Colour (hot ? 0xffd0d8e0 : 0xff94a3b8);
    }
    g.setGradientFill (juce::ColourGradient::vertical (top, r.getY (), bottom, r.getBottom ()));
    g.fillPath (path);
    g.setColour (outline);
    g.strokePath (path, juce::PathStrokeType (juce::jmax (0.8f, 0.8f * s)));
    g.setColour (textColour);
    g.setFont (font);
    g.drawText (text, r, juce::Justification::centred, false);
}

void NoteDesignPanel::paintPitchRangeGuides (juce::Graphics& g)
{
    if (! isPitchRangeShown ())
        return;
    const auto& geometry = ctx.view.geometry;
    const auto area = geometry.noteArea ();
    // The clip runs down to the bottom edge of the surface and not just of the note area, while
    // the left, top and right edges are those of the note area.
    const float s = currentUiScale (), bottom = (float) ctx.surface.getHeight ();
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (
        juce::Rectangle<float> (area.getX (), area.getY (), area.getWidth (), bottom - area.getY ()).toNearestInt ());
    const auto play = Theme::get ().playColour ();
    const auto font = appBoldFont (10.0f);
    // A grabbed guide stays lit wherever the pointer goes; without a grab the one under the
    // pointer lights. The numbering is 1 for low and 2 for high, with 0 for neither, hence the
    // comparison with i + 1 below.
    const int hot = pitchRangeGrab != 0 ? pitchRangeGrab : hitPitchRangeHandle (hoverPoint);
    const float dashes[] = {6.0f * s, 4.0f * s};
    for (int i = 0; i < 2; ++i)
    {
        const double value = i == 0 ? design.designPitchLow : design.designPitchHigh;
        const float y = calls.pitchRowCentreY (value);
        // The label reaches past its line, so a line up to 20 pixels outside the area is still
        // painted; its label may be partly in view.
        if (y < area.getY () - 20.0f || y > bottom + 20.0f)
            continue;
        const bool lit = hot == i + 1;
        g.setColour (play.withAlpha (lit ? 0.95f : 0.65f));
        g.drawDashedLine ({area.getX (), y, area.getRight (), y}, dashes, 2, lit ? 2.0f : 1.2f);

        const auto text = juce::String (i == 0 ? "MIN  " : "MAX  ") + ctx.view.naming.pitchLabel (value);
        const float w = font.getStringWidthFloat (text) + 14.0f * s;
        const float h = juce::jmax (font.getHeight () + 4.0f * s, 16.0f * s);
        // MIN hangs below its line and MAX sits above, so both stay outside the range and do not
        // cover each other when the two pitches meet. At scale 1 with both lines at 100 and a
        // label 16 high, MIN spans 102 to 118 and MAX 82 to 98.
        const float top = i == 0 ? y + 2.0f * s : y - 2.0f * s - h;
        const juce::Rectangle<float> chip (area.getX () + 6.0f * s, top, w, h);
        g.setColour (juce::Colour (0xee0e1220));
        g.fillRoundedRectangle (chip, 3.0f * s);
        g.setColour (play.withAlpha (lit ? 1.0f : 0.8f));
        g.drawRoundedRectangle (chip.reduced (0.5f), 3.0f * s, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, chip, juce::Justification::centred, false);
    }
}

void NoteDesignPanel::paint (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Cleared before the open check, so a closed card leaves no rectangles that a press or the
    // cursor could still find. Parts that this pass does not paint, such as the tabs in brush
    // mode, stay empty for the same reason.
    layout = {};
    if (! open)
        return;
    // The tab is an index into two pages; a value from outside that range falls back to Colour.
    if (design.designTab > 1 || design.designTab < 0)
        design.designTab = 0;

    const float s = currentUiScale ();
    const float thin = juce::jmax (0.8f, 0.8f * s), line = juce::jmax (1.0f, s);
    const auto accent = Theme::get ().accent ();
    const auto titleFont = appBoldFont (18.0f), body = appFont (11.0f), bold12 = appBoldFont (12.0f),
               small = appFont (10.0f), bold13 = appBoldFont (13.0f);
    // Each row takes the larger of a scaled minimum and the height its font really needs, so text
    // is not cut when the font grows faster than the scale.
    const float titleRow = juce::jmax (24.0f * s, titleFont.getHeight () + 4.0f * s);
    const float smallRow = juce::jmax (14.0f * s, body.getHeight () + 2.0f * s);
    const float hintRow = juce::jmax (14.0f * s, small.getHeight () + 4.0f * s);
    const float tallButton = juce::jmax (26.0f * s, bold12.getHeight () + 10.0f * s);
    const float pillRow = juce::jmax (24.0f * s, bold12.getHeight () + 8.0f * s);
    const float footerH = juce::jmax (32.0f * s, bold12.getHeight () + 14.0f * s);

    // 1. The card, centred in the roll plus the user's offset, at least 4 px inside.
    const auto card = calls.noteDesignPanelBounds ().toFloat ();
    layout.card = card;
    fillVerticalBands (g, card, 5.0f * s, juce::Colour (cardTop), juce::Colour (0xf2060a12));
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (card.reduced (line / 2.0f), 5.0f * s, line);
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (card.getX () + 5.0f * s, card.getY (), card.getWidth () - 10.0f * s, line);

    const float left = card.getX () + 18.0f * s, cw = card.getWidth () - 36.0f * s, right = left + cw;

    // 2. Header.
    float y = card.getY () + 16.0f * s;
    float titleRight = right;
    if (! design.designForBrush)
    {
        const juce::Rectangle<float> save (card.getRight () - 18.0f * s - 112.0f * s,
                                           y + (titleRow - tallButton) / 2.0f, 112.0f * s, tallButton);
        const bool saved = designSavedRecently ();
        paintPill (g, save, saved ? "Saved" : "Save as Default", saved, bold12);
        layout.saveDefaultButton = save;
        titleRight = save.getX () - 8.0f * s;
    }
    g.setColour (juce::Colours::white);
    g.setFont (titleFont);
    g.drawText (design.designForBrush ? "Brush Colour" : "Note Design",
                juce::Rectangle<float> (left, y, juce::jmax (40.0f * s, titleRight - left), titleRow),
                juce::Justification::centredLeft, false);
    // The area that drags the card: full width, from the top edge to the end of the default row.
    // It lies over "Save as Default" and the default row, so press and cursorAt must test those
    // controls before the header.
    layout.header = {card.getX (), card.getY (), card.getWidth (),
                     titleRow + 16.0f * s + juce::jmax (smallRow, 18.0f * s) + 4.0f * s};
    y += titleRow + 4.0f * s;

    // 3. The default row, or the brush's line.
    if (design.designForBrush)
    {
        g.setColour (accent);
        g.setFont (body);
        g.drawText ("The colour of the notes the Brush paints", juce::Rectangle<float> (left, y, cw, smallRow),
                    juce::Justification::centredLeft, false);
        y += smallRow + 8.0f * s;
    }
    else
    {
        const float rowH = juce::jmax (smallRow, 18.0f * s);
        const juce::Rectangle<float> box (left, y + (rowH - 13.0f * s) / 2.0f, 13.0f * s, 13.0f * s);
        const float labelW = bold12.getStringWidthFloat ("Use the Default design");
        const juce::Rectangle<float> row (left, y, 13.0f * s + 8.0f * s + labelW, rowH);
        const bool hot = hovered (row), ticked = design.designUseDefault;
        g.setColour (ticked ? accent : juce::Colour (0xff0a0e18));
        g.fillRoundedRectangle (box, 2.0f * s);
        g.setColour (ticked ? scaled (accent, 1.0f / 1.4f) : juce::Colour (hot ? 0xff94a3b8 : 0xff64748b));
        g.drawRoundedRectangle (box, 2.0f * s, thin);
        if (ticked)
        {
            juce::Path tick;
            tick.startNewSubPath (box.getX () + 0.22f * box.getWidth (), box.getY () + 0.52f * box.getHeight ());
            tick.lineTo (box.getX () + 0.42f * box.getWidth (), box.getY () + 0.72f * box.getHeight ());
            tick.lineTo (box.getX () + 0.78f * box.getWidth (), box.getY () + 0.28f * box.getHeight ());
            g.setColour (juce::Colours::white);
            g.strokePath (tick, juce::PathStrokeType (juce::jmax (1.5f, 1.6f * s), juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
        }
        g.setFont (bold12);
        g.setColour (juce::Colour (hot || ticked ? 0xffe2e8f0 : 0xffcbd5e1));
        g.drawText ("Use the Default design",
                    juce::Rectangle<float> (box.getRight () + 8.0f * s, y, labelW + 2.0f, rowH),
                    juce::Justification::centredLeft, false);
        layout.useDefaultRow = row;
        // The hint depends on state: the default comes first, then an expression stop selected on
        // the Colour tab, for which the picker edits that stop instead of the working design.
        const char* hint = design.designUseDefault ? "Edit anything to make these notes custom"
                           : (design.designTab == 1 || design.designSelectedExprStop < 0)
                               ? "Custom design for these notes"
                               : "Editing the selected gradient stop's colour";
        g.setFont (small);
        g.setColour (juce::Colour (0xff64748b));
        g.drawText (hint,
                    juce::Rectangle<float> (row.getRight () + 10.0f * s, y, right - row.getRight () - 10.0f * s, rowH),
                    juce::Justification::centredLeft, true);
        y += rowH + 8.0f * s;

        // 4. Tabs.
        for (int i = 0; i < 2; ++i)
        {
            const juce::Rectangle<float> r (left + (float) i * cw / 2.0f, y, cw / 2.0f, tallButton);
            paintPill (g, r, i == 0 ? "Colour" : "Shape", design.designTab == i, bold12, i == 0, i == 1);
            layout.tabs[(size_t) i] = r;
        }
        y += tallButton + 8.0f * s;
    }

    const bool exprColoured = targetColouredByExpression ();
    if (design.designTab == 0)
    {
        // 5. The saturation/brightness square and the hue strip.
        const float e = juce::jmin (0.4f * cw, 140.0f * s);
        const juce::Rectangle<float> square (left, y, e, e);
        // Painted in columns two pixels wide, each with one saturation and a vertical run from
        // full brightness to black. The last column is narrowed so that it does not stick out of
        // the square.
        for (float cx = 0.0f; cx < e; cx += 2.0f)
        {
            const float sat = cx / e;
            g.setGradientFill (
                juce::ColourGradient::vertical (juce::Colour::fromHSV (design.designHue, sat, 1.0f, 1.0f), y,
                                                juce::Colour::fromHSV (design.designHue, sat, 0.0f, 1.0f), y + e));
            g.fillRect (juce::Rectangle<float> (left + cx, y, juce::jmin (2.0f, e - cx), e));
        }
        g.setColour (juce::Colour (0xff334155));
        g.drawRoundedRectangle (square, 3.0f * s, thin);
        // Brightness runs upwards while y runs downwards, hence the 1 minus. With a side of 140,
        // saturation 0.25 and brightness 0.75, the marker sits 35 right of and 35 below the
        // corner. pickAt does the reverse, so the two must change together.
        const juce::Point<float> marker (left + e * design.designSaturation, y + (1.0f - design.designBrightness) * e);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawEllipse (juce::Rectangle<float> (10.0f * s + 2.0f, 10.0f * s + 2.0f).withCentre (marker), 1.0f);
        g.setColour (juce::Colours::white);
        g.drawEllipse (juce::Rectangle<float> (10.0f * s, 10.0f * s).withCentre (marker), juce::jmax (1.5f, 1.5f * s));
        layout.svSquare = square;

        const juce::Rectangle<float> strip (square.getRight () + 8.0f * s, y, 16.0f * s, e);
        for (float cy = 0.0f; cy < e; cy += 2.0f)
        {
            g.setColour (juce::Colour::fromHSV (cy / e, 1.0f, 1.0f, 1.0f));
            g.fillRect (juce::Rectangle<float> (strip.getX (), y + cy, strip.getWidth (), juce::jmin (2.0f, e - cy)));
        }
        g.setColour (juce::Colour (0xff334155));
        g.drawRoundedRectangle (strip, 3.0f * s, thin);
        // Hue runs from 0 at the top to 1 at the bottom, the same mapping pickAt uses for a press
        // in the strip.
        const float hy = y + e * design.designHue;
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (strip.getX () - 2.0f * s, hy - 1.5f * s, strip.getWidth () + 4.0f * s, 3.0f * s);
        g.setColour (juce::Colours::white);
        g.fillRect (strip.getX () - 2.0f * s, hy - line / 2.0f, strip.getWidth () + 4.0f * s, line);
        layout.hueStrip = strip;

        // 6. The swatch and the edited colour's hex digits.
        const float colX = strip.getRight () + 12.0f * s, colW = right - colX;
        const juce::Rectangle<float> swatch (colX, y, colW, 34.0f * s);
        const juce::Colour a (design.designColourA),
            b (design.designGradient ? design.designColourB : design.designColourA);
        // The second colour is at the top and the first at the bottom. For a solid design b is the
        // first colour as well, so the swatch is plain.
        g.setGradientFill (juce::ColourGradient::vertical (b, swatch.getY (), a, swatch.getBottom ()));
        g.fillRoundedRectangle (swatch, 3.0f * s);
        g.setColour (juce::Colour (0x40ffffff));
        g.drawRoundedRectangle (swatch, 3.0f * s, thin);
        g.setColour (accent.withAlpha (0.8f));
        g.drawRoundedRectangle (swatch, 3.0f * s, thin);
        float cy = swatch.getBottom () + 3.0f * s;
        g.setFont (small);
        g.setColour (juce::Colour (0xffcbd5e1));
        // Shows one of the two end colours; while a middle stop is selected the digits are still
        // those of an end.
        g.drawText ("#" + hexDigits (design.designEditingEnd ? design.designColourB : design.designColourA),
                    juce::Rectangle<float> (colX, cy, colW, hintRow), juce::Justification::centred, false);
        cy += hintRow;

        // 7. The working design's gradient bar with its stop markers.
        if (design.designGradient && ! exprColoured)
        {
            cy += 2.0f * s;
            const juce::Rectangle<float> bar (colX, cy, colW, 0.7f * pillRow);
            // The full list, both ends included, which is why front and back can be read here and
            // the loops treat the first and last entries apart.
            auto stops = calls.designGradientStops ();
            juce::ColourGradient fill (juce::Colour (stops.front ().colour), bar.getX (), 0.0f,
                                       juce::Colour (stops.back ().colour), bar.getRight (), 0.0f, false);
            // A position of 0 would make addColour replace the start colour, so middle stops are
            // kept just inside the ends.
            for (size_t i = 1; i + 1 < stops.size (); ++i)
                fill.addColour (juce::jlimit (0.001, 0.999, (double) stops[i].position),
                                juce::Colour (stops[i].colour));
            g.setGradientFill (fill);
            g.fillRoundedRectangle (bar, 3.0f * s);
            g.setColour (juce::Colour (0xff334155));
            g.drawRoundedRectangle (bar, 3.0f * s, thin);
            // Finds the edited stop's place in the full list, where middle stop k is entry k + 1.
            // With two middle stops the list has four entries: selected stop 1 is entry 2 and the
            // end is entry 3. Without a valid selection it is the end or the start.
            const int edited =
                design.designSelectedStop >= 0 && design.designSelectedStop < (int) design.designMiddleStops.size ()
                    ? design.designSelectedStop + 1
                : design.designEditingEnd ? (int) stops.size () - 1
                                          : 0;
            for (size_t i = 0; i < stops.size (); ++i)
            {
                const float t = i == 0                   ? 0.0f
                                : i + 1 == stops.size () ? 1.0f
                                                         : juce::jlimit (0.001f, 0.999f, stops[i].position);
                const float mx = bar.getX () + t * bar.getWidth (), apex = bar.getBottom () + 1.0f * s;
                juce::Path tri;
                tri.addTriangle (mx, apex, mx - 5.0f * s, apex + 8.0f * s, mx + 5.0f * s, apex + 8.0f * s);
                g.setColour (juce::Colour (stops[i].colour));
                g.fillPath (tri);
                const bool isEdited = (int) i == edited;
                g.setColour (isEdited ? juce::Colours::white : juce::Colour (0xff64748b));
                g.strokePath (tri, juce::PathStrokeType (isEdited ? 1.5f : 0.8f));
                // One rectangle per stop, in stop order, because press turns the index of the
                // marker back into a stop. The bounds are grown a little so that the small
                // triangle is easier to hit.
                layout.stopMarkers.push_back (tri.getBounds ().expanded (2.0f * s));
            }
            layout.stopBar = bar;
            cy = bar.getBottom () + 10.0f * s;
        }

        // 8. Quick swatches when there is room beside the square.
        if (square.getBottom () - cy >= 18.0f * s)
        {
            // Six swatches with five gaps between them: a column of 140 at scale 1 gives (140 -
            // 20) / 6 = 20 each.
            const float gap = 4.0f * s, sw = (colW - 5.0f * gap) / 6.0f;
            const float sy = juce::jmin (square.getBottom () - 18.0f * s, cy + 4.0f * s);
            for (size_t i = 0; i < namedColourPairs.size (); ++i)
            {
                const auto& pair = namedColourPairs[i];
                const juce::Rectangle<float> r (colX + (float) i * (sw + gap), sy, sw, 18.0f * s);
                g.setGradientFill (juce::ColourGradient::horizontal (juce::Colour (pair.a), r.getX (),
                                                                     juce::Colour (pair.b), r.getRight ()));
                g.fillRoundedRectangle (r, 3.0f * s);
                // Both colours must match, even for a solid design, where the second one is kept
                // but not shown.
                const bool same = design.designColourA == pair.a && design.designColourB == pair.b;
                g.setColour (same ? juce::Colours::white : juce::Colour (0x40ffffff));
                g.drawRoundedRectangle (r, 3.0f * s, same ? juce::jmax (1.5f, 1.5f * s) : thin);
                layout.quickSwatches[i] = r;
            }
        }
        y = square.getBottom () + 8.0f * s;
    }

    // 9. FILL.
    if (! design.designForBrush)
    {
        g.setFont (bold12);
        g.setColour (accent);
        const float labelW = bold12.getStringWidthFloat ("FILL");
        g.drawText ("FILL", juce::Rectangle<float> (left, y, labelW + 2.0f, pillRow), juce::Justification::centredLeft,
                    false);
        const float px = left + labelW + 12.0f * s, pw = (right - px) / 3.0f;
        const char* labels[] = {"Solid", "Gradient", "By expression"};
        // One of the three is lit at a time: colouring by expression hides whether the working
        // design is solid or a gradient, though that choice is kept underneath.
        const bool active[] = {! exprColoured && ! design.designGradient, ! exprColoured && design.designGradient,
                               exprColoured};
        // Pointers to the layout's fields, so that one loop both paints the three pills and
        // records where they are.
        juce::Rectangle<float>* rects[] = {&layout.fillSolid, &layout.fillGradient, &layout.fillByExpression};
        for (int i = 0; i < 3; ++i)
        {
            const juce::Rectangle<float> r (px + (float) i * pw, y, pw, pillRow);
            paintPill (g, r, labels[i], active[i], bold12, i == 0, i == 2);
            *rects[i] = r;
        }
        y += pillRow;
    }
    g.setColour (juce::Colour (0xff334155));
    g.fillRect (left, y, cw, line);
    y += line + 8.0f * s;

    // 10.-12. The scrolling content.
    const float footerY = card.getBottom () - 14.0f * s - footerH;
    // Takes what is left between the line and the footer. On a card too low for it the height
    // becomes 0 and not negative.
    const juce::Rectangle<float> viewport (card.getX (), y, card.getWidth (),
                                           juce::jmax (0.0f, footerY - 8.0f * s - y));
    layout.contentViewport = viewport;
    float contentHeight = 0.0f;
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (viewport.toNearestInt ());
        // The sections are painted from a top shifted up by the scroll and return where they
        // ended. The difference is the content's height, whatever the scroll is.
        const float top = viewport.getY () - design.designScroll;
        const float end = design.designTab == 0 ? paintColourSections (g, top) : paintShapeSections (g, top);
        contentHeight = end - top;
    }
    // Content 320 high in a viewport of 200 can scroll by 120; shorter content gives 0. The limit
    // is known only once the sections have been painted, and wheel uses it until the next paint.
    layout.scrollLimit = juce::jmax (0.0f, contentHeight - viewport.getHeight ());
    // Brings an old scroll position back into range when the content has become shorter, for
    // example after a section has gone.
    design.designScroll = juce::jlimit (0.0f, layout.scrollLimit, design.designScroll);
    const float fade = 18.0f * s;
    // The fades show that there is more in that direction. Half a pixel of tolerance keeps
    // rounding from leaving a faint one at the end of the scroll.
    if (design.designScroll > 0.5f)
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (cardTop), viewport.getY (),
                                                           juce::Colour (cardTop).withAlpha (0.0f),
                                                           viewport.getY () + fade));
        g.fillRect (viewport.withHeight (juce::jmin (fade, viewport.getHeight ())));
    }
    if (layout.scrollLimit - design.designScroll > 0.5f)
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (cardTop).withAlpha (0.0f),
                                                           viewport.getBottom () - fade, juce::Colour (cardTop),
                                                           viewport.getBottom ()));
        g.fillRect (viewport.withTop (juce::jmax (viewport.getY (), viewport.getBottom () - fade)));
    }
    // Dims the content but leaves the layout rectangles alone.
    if (design.designUseDefault && ! design.designForBrush)
    {
        g.setColour (juce::Colour (0xa80e1220));
        g.fillRect (juce::Rectangle<float> (card.getX () + 2.0f * s, viewport.getY () - 3.0f * s,
                                            card.getWidth () - 4.0f * s, viewport.getHeight () + 3.0f * s));
    }
    // Content controls outside the viewport cannot be hit.
    auto clipRect = [&viewport] (juce::Rectangle<float>& r)
    {
        // A control partly in view keeps its whole rectangle; press asks for the viewport first,
        // so the hidden part does not react.
        if (! viewport.intersects (r))
            r = {};
    };
    auto clipAll = [&clipRect] (auto& list)
    {
        // Rectangles are emptied and not removed, so the index of a tile or row still names the
        // same item.
        for (auto& r : list)
            clipRect (r);
    };
    clipAll (layout.presetTiles);
    clipAll (layout.savedDesignRows);
    clipAll (layout.savedDesignDeletes);
    clipAll (layout.pointSwatches);
    clipAll (layout.exprSources);
    clipAll (layout.presetGradientTiles);
    clipAll (layout.exprStopMarkers);
    clipAll (layout.savedGradientRows);
    clipAll (layout.savedGradientDeletes);
    clipAll (layout.widthSources);
    clipAll (layout.widthAmounts);
    // A new single control in the scrolling content has to be added here, and a new list to the
    // calls above, or its rectangle survives after it has scrolled out of sight.
    for (auto* r : {&layout.saveDesignButton, &layout.saveDesignOk,       &layout.thicknessHit,
                    &layout.thicknessTrack,   &layout.thicknessGlobal,    &layout.pointAuto,
                    &layout.pointCustom,      &layout.pitchRelative,      &layout.pitchGlobal,
                    &layout.rangeLow,         &layout.rangeHigh,          &layout.rangeNote,
                    &layout.rangeHz,          &layout.exprLaneButton,     &layout.exprReset,
                    &layout.exprBar,          &layout.saveGradientButton, &layout.saveGradientOk,
                    &layout.widthFixed,       &layout.widthByExpression,  &layout.widthLaneButton,
                    &layout.widthInvert})
        clipRect (*r);

    // 13. Footer.
    const float bw = (cw - 8.0f * s) / 2.0f;
    // Two equal halves with a gap: a content width of 300 at scale 1 makes each button 146 wide.
    layout.cancelButton = {left, footerY, bw, footerH};
    layout.applyButton = {left + bw + 8.0f * s, footerY, bw, footerH};
    paintPill (g, layout.cancelButton, "Cancel", false, bold13);
    paintPill (g, layout.applyButton, "Apply", true, bold13);
}

//==================================================================== presses

std::vector<int> NoteDesignPanel::affectedNotes () const
{
    // The selected notes plus the target, which counts even when it is not selected and is not
    // listed twice. lower_bound relies on the selection giving its ids in ascending order: a
    // selection of 3 and 9 with target 5 gives 3, 5, 9.
    std::vector<int> ids (ctx.view.selectedNoteIds.begin (), ctx.view.selectedNoteIds.end ());
    if (design.designTargetNoteId >= 0 && ! ctx.view.selectedNoteIds.count (design.designTargetNoteId))
        ids.insert (std::lower_bound (ids.begin (), ids.end (), design.designTargetNoteId), design.designTargetNoteId);
    return ids;
}

// The common path for an edit of the affected notes. change receives a copy of the note, so it has
// to write through the sequence by id; assigning to the copy would have no effect. With undoStep
// the whole call can be undone as one step.
void NoteDesignPanel::editNotes (bool undoStep, const std::function<void (NoteSequence&, const NoteData&)>& change)
{
    const auto ids = affectedNotes ();
    if (ids.empty ())
        return;
    auto& sequence = ctx.edits.sequence ();
    if (undoStep)
    {
        // The undo step keeps the notes as they were before the preview; the next click previews again.
        calls.restorePreviewedNoteDesigns ();
        sequence.pushUndoSnapshot ();
    }
    {
        // The scope ends before the sync below, so the view is brought up to date once, after the
        // batch has closed. An id that is no longer in the sequence is skipped.
        const NoteSequence::BatchScope batch (sequence);
        NoteData note;
        for (int id : ids)
            if (sequence.getNote (id, note))
                change (sequence, note);
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void NoteDesignPanel::leaveDefaultDesign ()
{
    // To be called before the edit itself. The first edit of a default design turns the notes
    // custom as an undo step of its own; once the flag is off, further calls do nothing.
    if (! design.designUseDefault || design.designForBrush)
        return;
    design.designUseDefault = false;
    editNotes (true, [] (NoteSequence& s, const NoteData& n) { s.setNoteDesignDefault (n.id, false); });
}

void NoteDesignPanel::setPickerFromEdited ()
{
    // A selected middle stop comes first, then the end or the start, the same choice paint makes
    // when it highlights a marker. The range check covers a selection left over from a longer
    // list.
    if (design.designSelectedStop >= 0 && design.designSelectedStop < (int) design.designMiddleStops.size ())
        design.setPickerColour (juce::Colour (design.designMiddleStops[(size_t) design.designSelectedStop].colour));
    else
        design.setPickerColour (juce::Colour (design.designEditingEnd ? design.designColourB : design.designColourA));
}

// Turns a point into picker values using the rectangles of the last paint. Points outside are held
// at the edge, so a drag may leave the square: with a square from x 100 and 140 wide, 170 gives a
// saturation of 0.5 and 300 gives 1. The divisor is at least 1, so an empty rectangle does not
// divide by zero.
void NoteDesignPanel::pickAt (juce::Point<float> p, bool square)
{
    if (square)
    {
        const auto r = layout.svSquare;
        design.designSaturation = juce::jlimit (0.0f, 1.0f, (p.x - r.getX ()) / juce::jmax (1.0f, r.getWidth ()));
        design.designBrightness =
            1.0f - juce::jlimit (0.0f, 1.0f, (p.y - r.getY ()) / juce::jmax (1.0f, r.getHeight ()));
    }
    else
    {
        const auto r = layout.hueStrip;
        design.designHue = juce::jlimit (0.0f, 1.0f, (p.y - r.getY ()) / juce::jmax (1.0f, r.getHeight ()));
    }
    calls.applyDesignColour ();
    ctx.surface.repaint ();
}

void NoteDesignPanel::applyDesignColour ()
{
    // The first step after a press starts a gesture and the later drag steps belong to it. press
    // and release both clear pickerPressed, so without them two drags would count as one gesture.
    const bool newGesture = ! pickerPressed;
    pickerPressed = true;
    // With an expression stop selected the colour goes to that stop and not to the working design,
    // so the previewed colours are taken off the notes before the gesture's first edit.
    if (newGesture && design.designTab == 0 && design.designSelectedExprStop >= 0)
        calls.restorePreviewedNoteDesigns ();
    // True means the sequence needs to be shown again; otherwise the change stayed in the working
    // design and the preview carries it to the notes.
    if (design.applyDesignColour (ctx.edits.sequence (), ctx.view.notes, ctx.view.selectedNoteIds, newGesture))
        ctx.edits.syncFromModel ();
}

// The tests run in a fixed order, because some rectangles overlap: the buttons come before the
// header they lie on, and the scrolling content comes last. An open card takes each press, even
// one on empty ground, so that it does not reach the notes behind.
bool NoteDesignPanel::press (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! open)
        return false;
    pickerPressed = false;
    if (! layout.card.contains (p))
    {
        // The guides lie in the roll outside the card, so they are asked before an outside press
        // closes it.
        if (const int handle = hitPitchRangeHandle (p))
        {
            pitchRangeGrab = handle;
            dragging = Drag::range;
            ctx.surface.repaint ();
            return true;
        }
        close ();
        return true;
    }

    const bool right = mods.isRightButtonDown ();
    // Ends most branches: the notes take on the changed working design and the card is painted
    // again, which also rebuilds the rectangles for the next press.
    auto done = [this]
    {
        calls.previewNoteDesign ();
        ctx.surface.repaint ();
        return true;
    };

    if (layout.useDefaultRow.contains (p))
    {
        toggleUseDefault ();
        return done ();
    }
    if (layout.saveDefaultButton.contains (p))
    {
        saveAsDefault ();
        return true;
    }
    for (int i = 0; i < 2; ++i)
        if (layout.tabs[(size_t) i].contains (p))
        {
            design.designTab = i;
            // The expression stop is dropped with the tab, so the picker does not go on editing a
            // stop the user can no longer see.
            design.designSelectedExprStop = -1;
            design.designScroll = 0.0f;
            return done ();
        }
    if (layout.cancelButton.contains (p))
    {
        close ();
        return true;
    }
    if (layout.applyButton.contains (p))
    {
        apply ();
        return true;
    }
    if (layout.header.contains (p) && ! right)
    {
        dragging = Drag::card;
        // Keeps the distance between pointer and offset, so the card does not jump. Pressed at x
        // 200 with an offset of 10, grab is 190; moving to 205 makes the offset 15.
        grab = p - offset;
        ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        return true;
    }

    // Called by the branches that change the design. Selecting a marker or a tab leaves a default
    // design as it is.
    auto editing = [this] { leaveDefaultDesign (); };
    if (layout.svSquare.contains (p) || layout.hueStrip.contains (p))
    {
        // Before the colour is picked, so the undo step holds the notes as they were before the
        // first colour of the drag.
        editing ();
        const bool square = layout.svSquare.contains (p);
        dragging = square ? Drag::sv : Drag::hue;
        design.designDraggingSV = square;
        design.designDraggingHue = ! square;
        pickAt (p, square);
        return done ();
    }
    if (layout.fillSolid.contains (p) || layout.fillGradient.contains (p))
    {
        editing ();
        const bool solid = layout.fillSolid.contains (p);
        bool anyExpr = false;
        // Asks all affected notes and not just the target, since a selected note may be coloured
        // by expression while the target is not.
        for (const auto& n : ctx.view.notes)
            if ((n.id == design.designTargetNoteId || ctx.view.selectedNoteIds.count (n.id)) && n.exprCol != 0)
                anyExpr = true;
        if (anyExpr)
        {
            // Expression colouring would hide a solid or gradient fill, so it is switched off
            // first, as an undo step of its own.
            editNotes (true, [] (NoteSequence& s, const NoteData& n) { s.setNoteExpressionColour (n.id, 0, 0); });
            design.designSelectedExprStop = -1;
        }
        // Choosing Solid leaves the second colour and the middle stops in the working design, so a
        // later press on Gradient brings the same gradient back.
        design.designGradient = ! solid;
        if (solid)
        {
            // The stop that was selected is no longer on show, so the picker goes back to the
            // first colour, the one a solid design uses.
            design.designSelectedStop = -1;
            design.designEditingEnd = false;
            design.setPickerColour (juce::Colour (design.designColourA));
        }
        return done ();
    }
    for (size_t i = 0; i < layout.quickSwatches.size (); ++i)
        if (layout.quickSwatches[i].contains (p))
        {
            editing ();
            design.designColourA = namedColourPairs[i].a;
            design.designColourB = namedColourPairs[i].b;
            // The middle stops belonged to the old colours and would break up the new pair. The
            // Solid or Gradient choice is kept.
            design.designMiddleStops.clear ();
            design.designSelectedStop = -1;
            design.setPickerColour (
                juce::Colour (design.designEditingEnd ? design.designColourB : design.designColourA));
            return done ();
        }
    // From the last stop down: where markers overlap, the one drawn on top takes the press.
    for (size_t i = layout.stopMarkers.size (); i-- > 0;)
        if (layout.stopMarkers[i].contains (p))
        {
            const size_t last = layout.stopMarkers.size () - 1;
            // The first and last markers are the two end colours. They can be selected but not
            // deleted or moved; a marker between them at index i is middle stop i - 1.
            const bool middle = i > 0 && i < last;
            if (right)
            {
                if (middle)
                {
                    editing ();
                    design.designMiddleStops.erase (design.designMiddleStops.begin () + (long) (i - 1));
                    // Deleting shifts the later indices, so the selection is dropped and the
                    // picker returns to the start colour.
                    design.designSelectedStop = -1;
                    design.designEditingEnd = false;
                    design.setPickerColour (juce::Colour (design.designColourA));
                }
                return done ();
            }
            design.designSelectedStop = middle ? (int) i - 1 : -1;
            design.designEditingEnd = i == last;
            // After both selection fields are set, since it reads them to decide which colour the
            // picker shows.
            setPickerFromEdited ();
            if (middle)
                dragging = Drag::fillStop;
            return done ();
        }
    if (layout.stopBar.contains (p) && ! right)
    {
        editing ();
        const auto r = layout.stopBar;
        // A new stop keeps 2 percent away from the ends, so it does not hide under their markers.
        // On a bar from x 100 and 200 wide, a press at 150 gives 0.25.
        const float t = juce::jlimit (0.02f, 0.98f, (p.x - r.getX ()) / juce::jmax (1.0f, r.getWidth ()));
        const auto stops = calls.designGradientStops ();
        // The same gradient as the painted bar, asked for its colour at t. The new stop starts
        // with that colour, so adding it hardly changes the look until it is edited or moved.
        juce::ColourGradient gradient (juce::Colour (stops.front ().colour), 0.0f, 0.0f,
                                       juce::Colour (stops.back ().colour), 1.0f, 0.0f, false);
        for (size_t i = 1; i + 1 < stops.size (); ++i)
            gradient.addColour (juce::jlimit (0.0, 1.0, (double) stops[i].position), juce::Colour (stops[i].colour));
        design.designMiddleStops.push_back ({t, gradient.getColourAtPosition (t).getARGB ()});
        // The stops are stored in order of position, so the new one is sorted in; its index is
        // known only afterwards.
        std::stable_sort (design.designMiddleStops.begin (), design.designMiddleStops.end (),
                          [] (const ColourStop& a, const ColourStop& b) { return a.position < b.position; });
        // Finds the new stop again by its position. The loop keeps the last match and the sort is
        // stable, so among stops at an equal position it picks the one just added.
        design.designSelectedStop = -1;
        for (size_t i = 0; i < design.designMiddleStops.size (); ++i)
            if (std::abs (design.designMiddleStops[i].position - t) <= 1.0e-6f)
                design.designSelectedStop = (int) i;
        setPickerFromEdited ();
        return done ();
    }
    if (layout.fillByExpression.contains (p))
    {
        editing ();
        // Keeps each note's own gradient index, so notes in one selection may still be coloured by
        // different presets.
        editNotes (true, [] (NoteSequence& s, const NoteData& n) { s.setNoteExpressionColour (n.id, 1, n.exprGrad); });
        return done ();
    }
    // The viewport is checked first, because a partly scrolled control has a rectangle that
    // reaches under the header or the footer.
    if (layout.contentViewport.contains (p) && pressContent (p, mods))
        return done ();
    return true;
}

bool NoteDesignPanel::drag (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! open)
        return false;
    switch (dragging)
    {
        case Drag::none:
            // Not handled, so the caller may use the drag for something else. A press on a button
            // leaves this state.
            return false;
        case Drag::card:
            offset = p - grab;
            ctx.surface.repaint ();
            return true;
        case Drag::sv:
        case Drag::hue:
            pickAt (p, dragging == Drag::sv);
            break;
        case Drag::thickness:
            setThicknessAt (p.x);
            break;
        case Drag::exprStop:
            dragExprStop (p.x);
            break;
        case Drag::fillStop:
            dragFillStop (p.x);
            break;
        case Drag::range:
            dragRangeHandle (p, mods);
            // Returns before the preview: moving a range guide changes the kept pitch range and
            // not the working design.
            return true;
    }
    // Shared by the picker and the stop and thickness drags, so the notes follow at each step.
    calls.previewNoteDesign ();
    return true;
}

void NoteDesignPanel::release ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (dragging == Drag::card)
        ctx.surface.setMouseCursor (juce::MouseCursor::NormalCursor);
    // Each gesture flag is cleared here. pickerPressed matters most, as it makes the next colour
    // step start a new gesture.
    dragging = Drag::none;
    design.designDraggingSV = design.designDraggingHue = false;
    if (std::exchange (pitchRangeGrab, 0) != 0)
        ctx.surface.repaint (); // the guide lets go of its highlight
    pickerPressed = false;
}

bool NoteDesignPanel::wheel (juce::Point<float> p, float deltaY)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Over the card the wheel counts as handled even at the end of the scroll, so the roll behind
    // does not start to move.
    if (! open || ! layout.card.contains (p))
        return false;
    // Turning up makes the scroll smaller. At scale 1 a delta of 0.25 moves the content by 15
    // pixels, within the limit found by the last paint.
    design.designScroll =
        juce::jlimit (0.0f, layout.scrollLimit, design.designScroll - deltaY * 60.0f * currentUiScale ());
    ctx.surface.repaint ();
    return true;
}

void NoteDesignPanel::hover (juce::Point<float> p)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! open)
        return;
    // Hover looks are decided during painting from this point, so each move needs a repaint, also
    // outside the card, where the range guides light up.
    hoverPoint = p;
    ctx.surface.repaint ();
}

// Tells whether a point is on something that can be pressed. The colour square and the hue strip
// are left out, as cursorAt gives them a cursor of their own before it asks here.
bool NoteDesignPanel::isOnDesignPanelControl (juce::Point<float> p) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! open)
        return false;
    const auto& l = layout;
    const auto on = [&l, p] (const NoteDesignLayout::Rect& r)
    {
        // Parts that were not painted or were clipped away have empty rectangles and are passed
        // over.
        if (r.getWidth () <= 0.0f || r.getHeight () <= 0.0f || ! r.contains (p))
            return false;
        // A cell scrolled out of the content's viewport is not there to press.
        return ! r.intersects (l.contentViewport) || l.contentViewport.contains (p);
    };
    const auto any = [&on] (const auto& rects) { return std::any_of (std::begin (rects), std::end (rects), on); };
    // Written out by hand like the clip list in paint: a control added to the layout must be
    // listed here too, or the pointing hand does not appear over it.
    for (const auto* r :
         {&l.useDefaultRow,    &l.saveDefaultButton,  &l.fillSolid,      &l.fillGradient,    &l.stopBar,
          &l.saveDesignButton, &l.saveDesignOk,       &l.thicknessHit,   &l.thicknessGlobal, &l.pointAuto,
          &l.pointCustom,      &l.fillByExpression,   &l.pitchRelative,  &l.pitchGlobal,     &l.rangeLow,
          &l.rangeHigh,        &l.rangeNote,          &l.rangeHz,        &l.exprLaneButton,  &l.exprReset,
          &l.exprBar,          &l.saveGradientButton, &l.saveGradientOk, &l.widthFixed,      &l.widthByExpression,
          &l.widthLaneButton,  &l.widthInvert,        &l.cancelButton,   &l.applyButton})
        if (on (*r))
            return true;
    return any (l.tabs) || any (l.quickSwatches) || any (l.stopMarkers) || any (l.presetTiles)
           || any (l.savedDesignRows) || any (l.savedDesignDeletes) || any (l.pointSwatches) || any (l.exprSources)
           || any (l.presetGradientTiles) || any (l.exprStopMarkers) || any (l.savedGradientRows)
           || any (l.savedGradientDeletes) || any (l.widthSources) || any (l.widthAmounts);
}

juce::MouseCursor::StandardCursorType NoteDesignPanel::cursorAt (juce::Point<float> p) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The order decides where areas overlap. The header comes after the controls, because the save
    // button and the default row lie inside it.
    if (layout.svSquare.contains (p) || layout.hueStrip.contains (p))
        return juce::MouseCursor::CrosshairCursor;
    if (isOnDesignPanelControl (p))
        return juce::MouseCursor::PointingHandCursor;
    if (layout.header.contains (p))
        return juce::MouseCursor::DraggingHandCursor;
    return juce::MouseCursor::NormalCursor;
}

bool NoteDesignPanel::key (const juce::KeyPress& key)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! open)
        return false;
    // The gradient's field wins when both are open.
    const bool designs = design.designNamingDesign && ! design.designNamingGradient;
    // With no name being typed the card takes just Escape and leaves other keys to the caller.
    // While a name is typed, Escape drops the name and the card stays open.
    if (! designs && ! design.designNamingGradient)
    {
        if (key == juce::KeyPress::escapeKey)
        {
            close ();
            return true;
        }
        return false;
    }
    // A reference, so the branches below edit the working design's text in place.
    auto& name = designs ? design.designDesignName : design.designGradientName;
    if (key == juce::KeyPress::returnKey)
        finishNaming (designs, true);
    else if (key == juce::KeyPress::escapeKey)
        finishNaming (designs, false);
    else if (key.getKeyCode () == juce::KeyPress::backspaceKey)
        name = name.dropLastCharacters (1);
    else if (const auto c = key.getTextCharacter (); c >= ' ' && c <= '~')
    {
        // At the limit the key still counts as handled, so surplus letters do not fall through to
        // shortcuts.
        if (name.length () < 20) // a longer name is cut off silently
            name += juce::String::charToString (c);
    }
    else
        return false;
    ctx.surface.repaint ();
    return true;
}

//==================================================================== the pitch range

bool NoteDesignPanel::isPitchRangeShown () const
{
    // The guides need an open note card, a target whose exprCol is 3 and the global range. The
    // target is asked each time, so they vanish when it leaves the view.
    const auto* note = targetNote ();
    return open && ! design.designForBrush && note != nullptr && note->exprCol == 3 && design.designPitchGlobal;
}

float NoteDesignPanel::pitchRowCentreY (double pitch) const
{
    const auto& geometry = ctx.view.geometry;
    const float y = geometry.pitchToY (pitch);
    // Goes half a row down from pitchToY. If pitch 60 gives y 100 and pitch 61 gives 88, the row
    // is 12 high and the centre is 106. It also works for pitches between two rows.
    return y + (y - geometry.pitchToY (pitch + 1.0)) / 2.0f;
}

int NoteDesignPanel::hitPitchRangeHandle (juce::Point<float> p) const
{
    if (! isPitchRangeShown ())
        return 0;
    const auto area = ctx.view.geometry.noteArea ();
    if (p.x < area.getX () || p.x > area.getRight ())
        return 0;
    const float reach = 6.0f * currentUiScale ();
    // The nearer guide within reach wins and an equal distance goes to low. Distances of 3 and 2
    // give high; when both guides lie on one line the result is low.
    const float low = std::abs (p.y - calls.pitchRowCentreY (design.designPitchLow));
    const float high = std::abs (p.y - calls.pitchRowCentreY (design.designPitchHigh));
    if (low <= reach && low <= high)
        return 1;
    return high <= reach ? 2 : 0;
}

void NoteDesignPanel::dragRangeHandle (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    const auto& geometry = ctx.view.geometry;
    // The half step undoes the half row in pitchRowCentreY, so a guide grabbed at its line stays
    // on its pitch.
    double pitch = geometry.yToPitch (p.y) + 0.5;
    // Without Ctrl the pitch snaps to the nearest whole note, 60.3 to 60 and 60.6 to 61; with Ctrl
    // it keeps its fraction.
    if (! mods.isCtrlDown ())
        pitch = std::floor (pitch + 0.5);
    pitch = juce::jlimit (0.0, 127.0, pitch);
    (pitchRangeGrab == 1 ? design.designPitchLow : design.designPitchHigh) = pitch;
    // Stored at each step of the drag, so the range is kept without waiting for Apply, and Cancel
    // does not take it back.
    storePitchColourRange ();
    ctx.surface.repaint ();
}

void NoteDesignPanel::storePitchColourRange ()
{
    // The order of the four values is global, low, high, Hz mode. loadPitchColourRange reads the
    // same four back when a note's card opens, so a new field needs both.
    ctx.calls.viewSettings ().setExprPitch (
        {design.designPitchGlobal, design.designPitchLow, design.designPitchHigh, design.designRangeInHz});
}

void NoteDesignPanel::loadPitchColourRange ()
{
    const auto& kept = ctx.calls.viewSettings ().getExprPitch ();
    design.designPitchGlobal = kept.global;
    design.designPitchLow = kept.min;
    design.designPitchHigh = kept.max;
    design.designRangeInHz = kept.hz;
}

void NoteDesignPanel::openPitchRangeEditor (int which)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The box comes from the last paint and is empty when it was not painted or has scrolled out
    // of view; no field opens then.
    const auto box = which == 0 ? layout.rangeLow : layout.rangeHigh;
    if (box.isEmpty ())
        return;
    if (pitchRangeEditor != nullptr)
        ctx.surface.removeChildComponent (pitchRangeEditor.get ());
    pitchRangeEditor = std::make_unique<juce::TextEditor> ("designRange");
    auto& entry = *pitchRangeEditor;
    ctx.surface.addAndMakeVisible (entry);
    entry.setFont (appBoldFont (11.0f));
    entry.setJustification (juce::Justification::centred);
    entry.setInputRestrictions (12);
    const auto accent = Theme::get ().accent ();
    entry.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0a0f1a));
    entry.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    entry.setColour (juce::TextEditor::outlineColourId, accent.withAlpha ((juce::uint8) 0xcc));
    entry.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    entry.setBounds (box.toNearestInt ().expanded (4, 3));
    const double value = which == 0 ? design.designPitchLow : design.designPitchHigh;
    // What the field shows: the note's name, or its frequency in Hz mode.
    entry.setText (design.designRangeInHz ? frequencyLabel (value, ctx.calls.viewSettings ().getTuneSnap ().hz)
                                          : ctx.view.naming.pitchLabel (value),
                   false);
    entry.selectAll ();
    // Holds a weak pointer, because the field can outlive the panel by a moment. The flag's value
    // is checked as well, since a shared owner elsewhere could keep it alive after the destructor
    // has set it to false.
    auto finish = [this, which, safe = std::weak_ptr<bool> (alive)] (bool commit)
    {
        if (const auto stillAlive = safe.lock (); stillAlive != nullptr && *stillAlive)
            calls.commitPitchRangeEditor (which, commit);
    };
    entry.onReturnKey = [finish] { finish (true); };
    entry.onEscapeKey = [finish] { finish (false); };
    // Clicking elsewhere accepts the text, as Return does; Escape is the way to drop it.
    entry.onFocusLost = [finish] { finish (true); };
    entry.grabKeyboardFocus ();
}

void NoteDesignPanel::commitPitchRangeEditor (int which, bool commit)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Taking the field down can make it lose focus, which calls in here again. The pointer has
    // been moved out by then, so the second call stops at this check.
    if (pitchRangeEditor == nullptr)
        return;
    auto entryToGo = std::move (pitchRangeEditor);
    if (commit)
    {
        // A frequency may lie past the keyboard (up to note 140): the colouring clamps, the value
        // keeps what was typed.
        const double v = parsePitchEntry (entryToGo->getText (), design.designRangeInHz,
                                          ctx.calls.viewSettings ().getTuneSnap ().hz);
        // A negative result means no usable pitch, and the old value stays without a message.
        if (v >= 0.0)
        {
            (which == 0 ? design.designPitchLow : design.designPitchHigh) = v;
            storePitchColourRange ();
            ctx.edits.syncFromModel ();
        }
    }
    entryToGo->setVisible (false);
    ctx.surface.removeChildComponent (entryToGo.get ());
    // This may run inside one of the field's own callbacks, so deleting it here would destroy an
    // object that is still at work. The queued function owns it and deletes it once the current
    // message is done. The shared pointer makes the function copyable.
    juce::MessageManager::callAsync ([e = std::shared_ptr<juce::TextEditor> (std::move (entryToGo))] {});
    ctx.surface.repaint ();
}

//==================================================================== preview, apply, default

void NoteDesignPanel::writeWorkingDesign (NoteData& note) const
{
    // Writes the working design in one of three shapes: solid with both colours equal, two colours
    // without a stop list, or a full stop list with both ends. Clearing the list in the first two
    // matters, as old stops would otherwise stay on the note.
    note.hasCustomColours = true;
    note.desDef = false;
    note.colA = design.designColourA;
    if (! design.designGradient)
    {
        note.colB = design.designColourA;
        note.colStops.clear ();
    }
    else if (design.designMiddleStops.empty ())
    {
        note.colB = design.designColourB;
        note.colStops.clear ();
    }
    else
    {
        note.colB = design.designColourB;
        note.colStops = calls.designGradientStops ();
    }
}

void NoteDesignPanel::applyWorkingDesign (NoteSequence& sequence, int id) const
{
    // The same three shapes as writeWorkingDesign, but through the sequence's own setters, for the
    // lasting edit made by Apply. A solid design passes the first colour twice.
    if (design.designGradient && ! design.designMiddleStops.empty ())
        sequence.setNoteGradient (id, design.gradientStops ());
    else
        sequence.setNoteColours (id, design.designColourA,
                                 design.designGradient ? design.designColourB : design.designColourA);
}

bool NoteDesignPanel::notesShowWorkingDesign (const NoteSequence& sequence) const
{
    // A design with middle stops is not compared and counts as not shown, so it is written again
    // at each preview.
    if (design.designGradient && ! design.designMiddleStops.empty ())
        return false;
    const auto colourB = design.designGradient ? design.designColourB : design.designColourA;
    // Looks at the notes kept for the preview; one that has been deleted since is passed over.
    for (const auto& entry : preview)
    {
        NoteData n;
        if (sequence.getNote (entry.id, n)
            && ! (n.hasCustomColours && n.colA == design.designColourA && n.colB == colourB && n.colStops.empty ()))
            return false;
    }
    return true;
}

void NoteDesignPanel::livePreview ()
{
    // The brush card, a card without a target and a default design have nothing to preview.
    if (! open || design.designForBrush || design.designTargetNoteId < 0 || design.designUseDefault)
        return;
    auto& sequence = ctx.edits.sequence ();
    // Notes added or removed meanwhile keep the kept designs; a cleared or replaced model makes
    // them stale (their ids may name other notes now).
    if (previewActive && (previewSequence != &sequence || previewClearCount != sequence.getClearCount ()))
    {
        // The kept designs are dropped and not written back, since they describe notes of another
        // model.
        preview.clear ();
        previewActive = false;
    }
    // The former designs are collected once, at the first step. Collecting them again would take
    // the preview's own colours for the originals, and Cancel could no longer bring the old look
    // back. The set of notes is fixed here as well.
    if (! previewActive)
    {
        previewSequence = &sequence;
        previewClearCount = sequence.getClearCount ();
        for (int id : affectedNotes ())
        {
            NoteData n;
            if (sequence.getNote (id, n))
                preview.push_back ({id, n.hasCustomColours, n.desDef, n.colA, n.colB, n.colStops});
        }
        previewActive = true;
    }
    if (notesShowWorkingDesign (sequence))
        return; // no new version of the notes for the unsaved-changes check, no snapshot for playback
    {
        // The block closes the edit before the view is synced. Each note found is published after
        // it has been written, all within one batch.
        NoteSequence::ScopedEdit edit (sequence);
        edit.beginBatch ();
        for (const auto& entry : preview)
            if (auto* note = edit.findNoteForEdit (entry.id))
            {
                writeWorkingDesign (*note);
                edit.publish ();
            }
        edit.endBatch ();
    }
    ctx.edits.syncFromModel ();
}

void NoteDesignPanel::revertPreview ()
{
    // The kept designs are written back only into the sequence they came from, and only if it has
    // not been cleared since.
    const bool current = previewActive && previewSequence == &ctx.edits.sequence ()
                         && previewClearCount == ctx.edits.sequence ().getClearCount ();
    previewActive = false;
    if (current && ! preview.empty ())
    {
        {
            NoteSequence::ScopedEdit edit (ctx.edits.sequence ());
            edit.beginBatch ();
            // Restores just the five fields the preview touched, so other changes made to a note
            // meanwhile survive. Deleted notes are skipped.
            for (const auto& entry : preview)
                if (auto* note = edit.findNoteForEdit (entry.id))
                {
                    note->hasCustomColours = entry.hasCustomColours;
                    note->desDef = entry.desDef;
                    note->colA = entry.colA;
                    note->colB = entry.colB;
                    note->colStops = entry.colStops;
                    edit.publish ();
                }
            edit.endBatch ();
        }
        ctx.edits.syncFromModel ();
    }
    preview.clear ();
    previewSequence = nullptr;
}

void NoteDesignPanel::apply ()
{
    if (design.designForBrush)
    {
        // The brush has one colour, the first; nothing in the notes changes.
        AppSettings::instance ().setBrushColour (design.designColourA);
    }
    else if (design.designTargetNoteId >= 0 && ! design.designUseDefault)
    {
        calls.restorePreviewedNoteDesigns ();
        editNotes (true, [this] (NoteSequence& s, const NoteData& n) { applyWorkingDesign (s, n.id); });
    }
    close ();
}

void NoteDesignPanel::saveAsDefault ()
{
    auto& d = noteDesign.currentNoteDesign;
    NoteData target;
    const bool found = ctx.edits.sequence ().getNote (design.designTargetNoteId, target);
    // Without a target the remaining fields, such as width and expression, come from a fresh note.
    if (! found)
        target = NoteData ();
    d.inUse = true;
    d.hasCustomColours = true;
    d.colA = design.designColourA;
    // Colours come from the working design by the same rules as writeWorkingDesign, so the default
    // looks like the preview. The fields from lineW on come from the target note instead.
    d.colB = design.designGradient ? design.designColourB : design.designColourA;
    d.colStops = design.designGradient && ! design.designMiddleStops.empty () ? calls.designGradientStops ()
                                                                              : std::vector<ColourStop>{};
    d.lineW = target.lineW;
    d.hasPointColour = target.hasPointColour;
    d.ptCol = target.ptCol;
    d.exprCol = target.exprCol;
    d.exprGrad = target.exprGrad;
    d.exprStops = target.ExprGS;
    d.exprCCLane = target.exprCCLane;
    d.wSrc = target.wSrc;
    d.wCC = target.wCC;
    d.wRng = target.wRng;
    d.wInv = target.wInv;
    ctx.edits.showToast ("Default design updated - notes you place from now on will use it", 4000);
    markDesignSaved ();
    ctx.surface.repaint ();
    // The button reads "Saved" for a short while, and nothing else would repaint the card when
    // that time is over.
    savedLabelRepaint.startTimer (1600);
}

void NoteDesignPanel::SavedLabelRepaint::timerCallback ()
{
    // One repaint is enough; without this the timer would go on firing every 1600 ms.
    stopTimer ();
    panel.ctx.surface.repaint ();
}

void NoteDesignPanel::toggleUseDefault ()
{
    if (design.designForBrush)
        return;
    auto& sequence = ctx.edits.sequence ();
    // Unticking changes just the flag: the notes keep the colours they wear and become custom
    // ones, as one undo step.
    if (design.designUseDefault)
    {
        design.designUseDefault = false;
        editNotes (true, [] (NoteSequence& s, const NoteData& n) { s.setNoteDesignDefault (n.id, false); });
        return;
    }
    // Must come before the snapshot, or undo would bring back the previewed colours instead of the
    // notes' own.
    calls.restorePreviewedNoteDesigns ();
    design.designUseDefault = true;
    sequence.pushUndoSnapshot ();
    {
        sequence.beginBatch ();
        // Read once, so both loops below work on the same notes.
        const auto ids = affectedNotes ();
        for (int id : ids)
            calls.applyCurrentDesignToNote (id);
        {
            NoteSequence::ScopedEdit edit (sequence);
            for (int id : ids)
                if (auto* note = edit.findNoteForEdit (id))
                {
                    // Set after the design has landed on the note, so that the flag has the last
                    // word.
                    note->desDef = true;
                    edit.publish ();
                }
        }
        sequence.endBatch ();
    }
    ctx.edits.syncFromModel ();
    const auto& d = noteDesign.currentNoteDesign;
    // The card shows what the target now wears: with no default saved that is the theme's look,
    // which "Save as Default" would then store.
    const auto* target = targetNote ();
    // targetNote reads the view's notes, so this relies on the sync above. With no target the
    // saved default supplies the colours.
    design.designColourA = target != nullptr ? target->colA : d.colA;
    design.designColourB = target != nullptr ? target->colB : d.colB;
    design.designMiddleStops.clear ();
    design.designSelectedStop = -1;
    // The saved list includes both ends, which are held as the two design colours, so they are cut
    // off here: five stops leave three in the middle.
    if (d.colStops.size () > 2)
        design.designMiddleStops.assign (d.colStops.begin () + 1, d.colStops.end () - 1);
    // Equal end colours still count as a gradient when there are stops between them.
    design.designGradient = d.colA != d.colB || ! design.designMiddleStops.empty ();
    design.setPickerColour (juce::Colour (design.designEditingEnd ? design.designColourB : design.designColourA));
}

void NoteDesignPanel::finishNaming (bool designs, bool keep)
{
    if (designs)
    {
        if (keep)
        {
            SavedDesign saved;
            // A name of blanks counts as none. With three designs saved the fallback is "Design
            // 4".
            saved.name = design.designDesignName.trim ().isNotEmpty ()
                             ? design.designDesignName.trim ()
                             : "Design " + juce::String ((int) noteDesign.savedDesigns.size () + 1);
            saved.colourA = design.designColourA;
            saved.colourB = design.designColourB;
            saved.gradient = design.designGradient;
            // The stop list is saved only when there are middle stops; for two colours the flag
            // and the colours say it all.
            if (design.designGradient && ! design.designMiddleStops.empty ())
                saved.stops = calls.designGradientStops ();
            noteDesign.savedDesigns.push_back (saved);
        }
        design.designNamingDesign = false;
        design.designDesignName.clear ();
    }
    else
    {
        if (keep)
        {
            SavedExprGradient saved;
            saved.name = design.designGradientName.trim ().isNotEmpty ()
                             ? design.designGradientName.trim ()
                             : "Gradient " + juce::String ((int) noteDesign.savedExprGradients.size () + 1);
            // Saves the stops the target shows, its own or those of its preset, and not the
            // working design's fill gradient.
            saved.stops = effectiveExprGradient ();
            noteDesign.savedExprGradients.push_back (saved);
        }
        // Kept or dropped, the field closes and its text is cleared, so the next name starts
        // empty.
        design.designNamingGradient = false;
        design.designGradientName.clear ();
    }
    ctx.surface.repaint ();
}

} // namespace quirkstave
