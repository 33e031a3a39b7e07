/*
 * Draws the brush panel, the live brush stroke and the pitch-painting overlay of the roll, and
 * handles the pointer on the two panels. Painting comes first: each paint stores the rectangles it
 * has just drawn in brushRects or pitchRects, and the press, hover and drag methods test against
 * those, so a control that was not painted cannot be hit. A press on a slider or on the grip
 * starts a drag, dragPanels moves it on and releasePanels ends it. Values live in AppSettings, so
 * the next repaint shows what the pointer changed.
 */
#include "gui/roll/RollPaintTools.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollTheme.h"
#include "gui/paint/RollView.h"
#include "gui/roll/PaintToolCalls.h"
#include "gui/roll/RollFreeTransform.h"
#include "gui/roll/RollPerform.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace
{
// Colours are ARGB with the alpha byte first, so both ends of the panel gradient let a little of
// the roll show through.
constexpr juce::uint32 panelTop = 0xf20e1220, panelBottom = 0xf2060a12, panelOutline = 0xff334155;
constexpr juce::uint32 paintRed = 0xffef4444;

// Divides red, green and blue by 1 + amount and keeps the alpha. An amount of 0.4 gives k = 0.714,
// so a full channel of 1.0 drops to 0.714; an amount of 0 changes nothing. The amount must stay
// above -1, where the divisor reaches zero.
juce::Colour darker (juce::Colour c, float amount)
{
    const float k = 1.0f / (1.0f + amount);
    return juce::Colour::fromFloatRGBA (c.getFloatRed () * k, c.getFloatGreen () * k, c.getFloatBlue () * k,
                                        c.getFloatAlpha ());
}

// The outline is inset by half a pixel so that its 1-pixel line falls inside r instead of
// straddling the edge.
void fillPanel (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (panelTop), r.getX (), r.getY (), juce::Colour (panelBottom),
                                             r.getX (), r.getBottom (), false));
    g.fillRoundedRectangle (r, corner);
    g.setColour (juce::Colour (panelOutline));
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
}

// The note name of a pitch, with its cents from the row when they reach half a cent.
juce::String pitchTag (const RollView& view, int n, double cents)
{
    auto text = view.naming.noteName (juce::jlimit (0, 127, n));
    // The half-cent limit matches the rounding below: lround takes 0.5 to 1 and -0.5 to -1, so a
    // tag never reads "+0". 12.4 gives " +12", while a negative value brings its own minus sign
    // and needs just the space.
    if (std::abs (cents) >= 0.5)
    {
        const int c = (int) std::lround (cents);
        text << (c > 0 ? " +" : " ") << c << juce::String::fromUTF8 ("\xc2\xa2");
    }
    return text;
}

// x and y are the top left corner, and the width follows the text plus 14 pixels. The measuring
// and the drawing must use the same font, or the text would no longer fit its box.
void drawTag (juce::Graphics& g, float x, float y, const juce::String& text, juce::Colour fill, juce::Colour outline,
              float textAlpha)
{
    const auto font = appBoldFont (13.0f);
    const float w = (float) font.getStringWidthFloat (text) + 14.0f;
    const juce::Rectangle<float> tag (x, y, w, 20.0f);
    g.setColour (fill);
    g.fillRoundedRectangle (tag, 5.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (tag, 5.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (textAlpha));
    g.setFont (font);
    g.drawText (text, tag.reduced (1.0f, 0.0f), juce::Justification::centred, false);
}

// While one of these is open, paintBrushPanel leaves its rectangles empty, which also makes
// brushPanelPress and brushPanelHover return false. A new modal that should hide the brush panel
// has to be added here.
bool fullModalOpen (const RollView& view) noexcept
{
    const auto& p = view.panels;
    return p.preferencesOpen || p.shortcutsOverlayOpen || p.exportModalOpen || p.cameraSettingsOpen
           || view.mpeRecordModalOpen || view.tuningSnapModalOpen || view.playbackSettingsOpen;
}
} // namespace

// Registers one pass for each of the three things drawn here, each under its own owner slot of the
// painter. The free transform tool is created and owned here but has its own set of calls.
RollPaintTools::RollPaintTools (RollPointerContext& context, RollPainter& painter, RollGestures& g, RollPerform& p,
                                PaintToolCalls& c, FreeTransformCalls& freeTransformCalls)
    : freeTransform (std::make_unique<RollFreeTransform> (context, freeTransformCalls)), ctx (context), gestures (g),
      perform (p), calls (c)
{
    painter.registerPass (RollPainter::OwnerSlot::brushPanel, brushPanelPass);
    painter.registerPass (RollPainter::OwnerSlot::brushStroke, brushStrokePass);
    painter.registerPass (RollPainter::OwnerSlot::pitchPaint, pitchPaintPass);
}

// Defined here, where RollFreeTransform.h is included, because destroying the unique_ptr needs the
// complete type.
RollPaintTools::~RollPaintTools () = default;

//==================================================================== colours

juce::Colour RollPaintTools::contrastTextColour (juce::Colour c) noexcept
{
    // Brightness is the largest channel, not a weighted luminance, so pure blue counts as 1.0 and
    // gets black text. The switch lies between 140 (0.549, white text) and 141 (0.553, black
    // text).
    const float value = (float) std::max ({c.getRed (), c.getGreen (), c.getBlue ()}) / 255.0f;
    return value > 0.55f ? juce::Colours::black : juce::Colours::white;
}

// Picks the first colour that is set: the fixed brush colour, then the colour of the pitch's row,
// then the midpoint of the two theme note colours. Zero means "not set" in the first two, so the
// value 0 cannot itself be chosen as a colour. The pitch is clamped for the table lookup, so 130
// reads row 127.
juce::uint32 RollPaintTools::brushColourForPitch (int noteNumber) const
{
    const auto& settings = AppSettings::instance ();
    if (settings.brushColour != 0)
        return settings.brushColour;
    if (const auto row = ctx.view.keys.rowColours[(std::size_t) juce::jlimit (0, 127, noteNumber)]; row != 0)
        return row;
    return themeNoteColour ().interpolatedWith (themeSecondNoteColour (), 0.5f).getARGB ();
}

juce::Colour RollPaintTools::themeNoteColour () const
{
    return RollTheme::noteColour (ctx.view.editingTriggerPattern);
}

juce::Colour RollPaintTools::themeSecondNoteColour () const
{
    return RollTheme::themeNoteBottomColour ();
}

// Selection wins over hover: a selected swatch gets a thicker white outline, and the others get a
// fainter one that brightens under the pointer. The dark inner line keeps that outline visible on
// light colours.
void RollPaintTools::paintColourSwatch (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top,
                                        juce::Colour bottom, bool selected) const
{
    g.setGradientFill (juce::ColourGradient (top, r.getX (), r.getY (), bottom, r.getX (), r.getBottom (), false));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (juce::Colour (0x66000000));
    g.drawRoundedRectangle (r.reduced (1.5f), 2.0f, 1.0f);
    // Hover is worked out from the stored mouse position at paint time, so it changes on screen
    // only after a repaint; brushPanelHover asks for one on every move over the panel.
    const bool hovered = r.contains (ctx.view.mouse);
    g.setColour (selected ? juce::Colours::white : juce::Colour (hovered ? 0x90ffffffu : 0x40ffffffu));
    g.drawRoundedRectangle (r, 3.0f, selected ? 1.5f : 1.0f);
}

//==================================================================== Brush panel

void RollPaintTools::paintBrushPanel (juce::Graphics& g)
{
    auto& view = ctx.view;
    // Cleared before the early return, so that a hidden panel leaves no rectangles behind to catch
    // presses. The same goes for the bounds shared through view.gestures.
    brushRects = {};
    view.gestures.brushPanelBounds = {};
    if (view.currentTool != 4 || fullModalOpen (view))
        return;
    const auto& settings = AppSettings::instance ();
    const float s = std::max (currentUiScale (), 1.0f); // never below its design size
    // The height has to match the rows laid out below. From the top they take 87 + 128 * s pixels
    // down to the end of the last hint line, which leaves s + 6 below it: 222 against 215 at scale
    // 1. Adding or moving a row means changing this sum too.
    const float d = 20.0f * s, w = 236.0f * s, h = 129.0f * s + 93.0f;
    const float width = (float) ctx.surface.getWidth (), height = (float) ctx.surface.getHeight ();
    const float header = (float) view.geometry.headerHeight;
    // The inner and outer max keep the upper limit from falling below zero on a narrow surface,
    // since jlimit needs its lower bound to be no greater than its upper one.
    const float maxX = std::max (0.0f, std::max (width - std::ceil (uiScaled (52.0f)), 1.0f) - w);
    const float x = juce::jlimit (0.0f, maxX, width - w - 52.0f * s + brushPanelOffset.x);
    // The panel may be dragged down until just 60 pixels of the surface remain below its top edge,
    // so the grip stays reachable, and never above the header.
    const float y = juce::jlimit (header, std::max (height - 60.0f, header), header + 6.0f + brushPanelOffset.y);
    const juce::Rectangle<float> panel (x, y, w, h);
    brushRects.panel = panel;
    brushRects.grip = panel.withHeight (18.0f);
    view.gestures.brushPanelBounds = panel;

    juce::Path shape;
    shape.addRoundedRectangle (panel, 3.0f);
    juce::DropShadow (juce::Colour (0x50000000), 10, {0, 3}).drawForPath (g, shape);
    fillPanel (g, panel, 3.0f);
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (panel.getX () + 3.0f, panel.getY (), panel.getWidth () - 6.0f, 1.0f);
    g.setColour (juce::Colour (0x28ffffff));
    for (int col = 0; col < 3; ++col)
        for (const float dy : {4.0f, 10.0f})
            g.fillEllipse (panel.getCentreX () - 10.0f + 8.0f * (float) col, panel.getY () + dy, 2.5f, 2.5f);

    const auto accent = Theme::get ().accent ();
    const float l = x + 14.0f, t = y + 18.0f, c = w - 28.0f;
    g.setColour (accent);
    g.setFont (appBoldFont (12.0f));
    g.drawText ("BRUSH", juce::Rectangle<float> (l, t, c, d), juce::Justification::centredLeft, false);

    const float rowY = t + d + 6.0f;
    g.setColour (juce::Colour (0xffe2e8f0));
    g.setFont (appBoldFont (11.0f));
    g.drawText ("Simplify", juce::Rectangle<float> (l, rowY, 0.6f * c, d), juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0xff94a3b8));
    g.setFont (appFont (11.0f));
    g.drawText (juce::String (settings.brushSimplify, 2), juce::Rectangle<float> (l + 0.6f * c, rowY, 0.4f * c, d),
                juce::Justification::centredRight, false);

    const float sliderY = t + 2.0f * d + 10.0f;
    // Maps the setting's range of 0.05 to 1.0 onto 0 to 1, the inverse of setBrushSimplifyAt:
    // 0.525 gives 0.5 and puts the knob in the middle.
    const float f = juce::jlimit (0.0f, 1.0f, (settings.brushSimplify - 0.05f) / 0.95f);
    g.setColour (juce::Colour (0xff1b2130));
    g.fillRoundedRectangle (l, sliderY, c, 6.0f, 3.0f);
    // The cast selects the overload of withAlpha that takes 0 to 255; the float overload expects 0
    // to 1. 0xbf is about 0.75.
    g.setColour (accent.withAlpha ((juce::uint8) 0xbf));
    // The filled part is at least as wide as it is high, so its rounded ends keep their shape near
    // zero. The knob still uses the true fraction.
    g.fillRoundedRectangle (l, sliderY, std::max (f * c, 6.0f), 6.0f, 3.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xeb));
    g.fillEllipse (l + f * c - 5.0f, sliderY + 3.0f - 5.0f, 10.0f, 10.0f);
    // The area to press is taller than the 6-pixel track, reaching 5 pixels above it and 7 below,
    // but has the same left edge and width, which setBrushSimplifyAt relies on to turn x into a
    // value.
    brushRects.slider = {l, sliderY - 5.0f, c, 18.0f};
    g.setColour (juce::Colour (0xff64748b));
    g.setFont (appFont (9.0f));
    g.drawText ("Detail", juce::Rectangle<float> (l, t + 2.0f * d + 20.0f, c / 2.0f, 12.0f),
                juce::Justification::centredLeft, false);
    g.drawText ("Smooth", juce::Rectangle<float> (l + c / 2.0f, t + 2.0f * d + 20.0f, c / 2.0f, 12.0f),
                juce::Justification::centredRight, false);

    const float snapY = t + 2.0f * d + 30.0f;
    // The whole row toggles the setting, text included, not just the box.
    brushRects.snap = {l, snapY, c, d};
    const juce::Rectangle<float> box (l, snapY + (d - 13.0f) / 2.0f, 13.0f, 13.0f);
    const bool snap = settings.brushSnapStart2;
    g.setColour (snap ? accent.withAlpha ((juce::uint8) 0x47) : juce::Colour (0x14ffffff));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (snap ? accent : juce::Colour (0xff475569));
    g.drawRoundedRectangle (box, 3.0f, 1.0f);
    if (snap)
    {
        juce::Path tick;
        tick.startNewSubPath (box.getX () + 3.0f, box.getY () + 6.5f);
        tick.lineTo (box.getX () + 5.5f, box.getY () + 9.5f);
        tick.lineTo (box.getX () + 10.0f, box.getY () + 3.5f);
        g.strokePath (tick, juce::PathStrokeType (1.8f));
    }
    g.setColour (juce::Colour (0xffe2e8f0));
    g.setFont (appFont (11.0f));
    g.drawText ("Snap start to grid", juce::Rectangle<float> (l + 21.0f, snapY, c - 21.0f, d),
                juce::Justification::centredLeft, false);

    const float colourY = t + 3.0f * d + 42.0f, label = 52.0f * s, r = c - label;
    g.setColour (juce::Colour (0xffe2e8f0));
    g.setFont (appBoldFont (11.0f));
    g.drawText ("Colour", juce::Rectangle<float> (l, colourY, label, d), juce::Justification::centredLeft, false);
    const auto themeA = themeNoteColour (), themeB = themeSecondNoteColour ();
    const float autoW = (r - 6.0f) / 2.0f;
    // Auto and the custom swatch share the space right of the label with a gap of 6 pixels. At
    // scale 1 that is 156 pixels, so each gets (156 - 6) / 2 = 75.
    brushRects.autoSwatch = {l + label, colourY + 2.0f, autoW, d - 4.0f};
    paintColourSwatch (g, brushRects.autoSwatch, themeA, themeB, settings.brushColour == 0);
    g.setColour (contrastTextColour (themeA.interpolatedWith (themeB, 0.5f)));
    g.setFont (appBoldFont (10.0f));
    g.drawText ("Auto", brushRects.autoSwatch, juce::Justification::centred, false);
    brushRects.customSwatch = {brushRects.autoSwatch.getRight () + 6.0f, colourY + 2.0f,
                               l + c - (brushRects.autoSwatch.getRight () + 6.0f), d - 4.0f};
    // With Auto in force the swatch still shows a colour: the first recent one, or the skin's
    // default note colour when there are none. It is then drawn unselected, because selection
    // depends on brushColour alone.
    const juce::Colour custom (settings.brushColour != 0                ? settings.brushColour
                               : settings.brushRecentColours.isEmpty () ? Theme::get ().currentSkin ().noteDefault
                                                                        : settings.brushRecentColours.getFirst ());
    paintColourSwatch (g, brushRects.customSwatch, custom, custom, settings.brushColour != 0);
    g.setColour (contrastTextColour (custom));
    // Uses the 10-point bold font set for "Auto" above, as paintColourSwatch does not change the
    // font.
    g.drawText (juce::String::fromUTF8 ("\xe2\x80\xa6"), brushRects.customSwatch, juce::Justification::centred, false);

    const float recentY = colourY + d + 6.0f;
    g.setColour (juce::Colour (0xff94a3b8));
    g.setFont (appFont (11.0f));
    g.drawText ("Recent", juce::Rectangle<float> (l, recentY, label, d), juce::Justification::centredLeft, false);
    // Swatches are squares limited by both the row height and the width, with 20 pixels kept for
    // the five gaps. At scale 1, r is 156, so z = min(22.7, 16) = 16 and the step is (156 - 16) /
    // 5 = 28. The last slot starts at 140 and ends at 156, flush with the right edge.
    const float z = std::min ((r - 20.0f) / 6.0f, d - 4.0f);
    for (int i = 0; i < 6; ++i)
    {
        const juce::Rectangle<float> slot (l + label + (float) i * (r - z) / 5.0f, recentY + (d - z) / 2.0f, z, z);
        if (i < settings.brushRecentColours.size ())
        {
            const juce::Colour colour (settings.brushRecentColours[i]);
            paintColourSwatch (g, slot, colour, colour, colour.getARGB () == settings.brushColour);
            // Stored for filled slots alone. Placeholders keep the empty rectangle from the reset,
            // so a press on one finds no slot and no missing colour is looked up.
            brushRects.recent[(std::size_t) i] = slot;
        }
        else
        {
            g.setColour (juce::Colour (0x14ffffff));
            g.fillRoundedRectangle (slot, 3.0f);
            g.setColour (juce::Colour (0x28ffffff));
            g.drawRoundedRectangle (slot.reduced (0.5f), 3.0f, 1.0f);
        }
    }
    const float lineY = recentY + d + 12.0f;
    g.setColour (juce::Colour (0x1affffff));
    g.fillRect (l, lineY, c, 1.0f);
    g.setColour (juce::Colour (0xff64748b));
    g.setFont (appFont (10.0f));
    g.drawText ("Hold Shift or Right-click: lock pitch", juce::Rectangle<float> (l, lineY + 9.0f, c, 14.0f * s),
                juce::Justification::centredLeft, false);
    g.drawText ("Ctrl+drag: box select", juce::Rectangle<float> (l, lineY + 9.0f + 14.0f * s, c, 14.0f * s),
                juce::Justification::centredLeft, false);
}

// Turns a pointer x into the setting, clamped so that a drag past either end stays at 0.05 or 1.0.
// On a track 208 pixels wide, 104 pixels in gives 0.05 + 0.95 * 0.5 = 0.525. The max guards the
// division when the rectangle is empty. The last argument is false here because releasePanels
// calls save() once the drag is over.
void RollPaintTools::setBrushSimplifyAt (float x)
{
    const auto& r = brushRects.slider;
    const float f = juce::jlimit (0.0f, 1.0f, (x - r.getX ()) / std::max (1.0f, r.getWidth ()));
    AppSettings::instance ().set (&AppSettings::brushSimplify, 0.05f + 0.95f * f, false);
}

// Returns true for a press anywhere on the panel, even between the controls, so the caller can
// tell it from a press on the roll beneath. At most one control reacts. The slider and the grip
// also start a drag, which lasts until releasePanels.
bool RollPaintTools::brushPanelPress (juce::Point<float> p)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (brushRects.panel.isEmpty () || ! brushRects.panel.contains (p))
        return false;
    auto& settings = AppSettings::instance ();
    if (brushRects.slider.contains (p))
    {
        // The value jumps to the pointer at once, so a click without a move sets it too.
        setBrushSimplifyAt (p.x);
        brushSimplifyDragging = true;
    }
    else if (brushRects.snap.contains (p))
        settings.set (&AppSettings::brushSnapStart2, ! settings.brushSnapStart2);
    else if (brushRects.autoSwatch.contains (p))
        settings.setBrushColour (0);
    else if (brushRects.customSwatch.contains (p))
        calls.openBrushColourPicker ();
    else if (const auto slot = std::find_if (brushRects.recent.begin (), brushRects.recent.end (),
                                             [p] (const auto& r) { return ! r.isEmpty () && r.contains (p); });
             slot != brushRects.recent.end ())
        settings.setBrushColour (settings.brushRecentColours[(int) (slot - brushRects.recent.begin ())]);
    else if (brushRects.grip.contains (p))
    {
        brushPanelDragging = true;
        // dragPanels moves the panel by the distance from this point, so the panel does not jump
        // to the pointer when it is grabbed.
        brushDragLast = p;
        ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }
    ctx.surface.repaint ();
    return true;
}

// Returns true while the pointer is over the panel, and sets the cursor in that case only; off the
// panel the cursor is left to the caller.
bool RollPaintTools::brushPanelHover (juce::Point<float> p)
{
    const bool over = ! brushRects.panel.isEmpty () && brushRects.panel.contains (p);
    // Entering and leaving both need a repaint. On leaving, the method returns early below, and
    // this is what removes the highlight from the last swatch.
    if (over != overBrushPanel)
    {
        overBrushPanel = over;
        ctx.surface.repaint (brushRects.panel.expanded (12.0f).getSmallestIntegerContainer ());
    }
    if (! over)
        return false;
    bool control = brushRects.slider.contains (p) || brushRects.snap.contains (p) || brushRects.autoSwatch.contains (p)
                   || brushRects.customSwatch.contains (p);
    // Unused recent slots have empty rectangles and must not show the pointing hand.
    for (const auto& r : brushRects.recent)
        control = control || (! r.isEmpty () && r.contains (p));
    ctx.surface.setMouseCursor (control ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    ctx.surface.repaint (brushRects.panel.expanded (2.0f).getSmallestIntegerContainer ());
    return true;
}

//==================================================================== the live Brush stroke

void RollPaintTools::drawBrushStroke (juce::Graphics& g)
{
    const auto& brush = gestures.brush;
    // One point makes no line, so nothing is shown, not even the dot and its tag, until the stroke
    // has a second one.
    if (! brush.active || brush.points.size () < 2)
        return;
    const auto& view = ctx.view;
    const auto& geo = view.geometry;
    const float row = geo.pixelsPerRow ();
    const auto area = geo.noteArea ();
    juce::Graphics::ScopedSaveState save (g);
    // Keeps the stroke off whatever lies left of or above the note area. The clip runs down to the
    // bottom of the surface rather than to the bottom of the note area, and the saved state
    // removes it on return.
    g.reduceClipRegion (juce::Rectangle<float> (area.getX (), area.getY (), area.getWidth (),
                                                (float) ctx.surface.getHeight () - area.getY ())
                            .getSmallestIntegerContainer ());
    // A point is a beat and a fractional pitch. The pitch is split into its nearest row and the
    // rest, so 60.7 becomes row 61 with an offset of -0.3, and the geometry turns that offset into
    // pixels from the centre of the row.
    const auto at = [&] (const std::pair<double, double>& p)
    {
        const int n = (int) std::lround (p.second);
        return juce::Point<float> (geo.beatToX (p.first), geo.noteNumberToY (n) + row / 2.0f
                                                              + geo.pitchOffsetToDeltaY ((double) n, p.second - n));
    };
    juce::Path path;
    path.startNewSubPath (at (brush.points.front ()));
    for (std::size_t i = 1; i < brush.points.size (); ++i)
        path.lineTo (at (brush.points[i]));
    const auto accent = Theme::get ().accent ();
    const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
    // The same path is stroked twice, wide and faint first, so that the narrow line on top appears
    // to glow.
    g.setColour (accent.withAlpha ((juce::uint8) 0x40));
    g.strokePath (path, juce::PathStrokeType (6.0f, joint, juce::PathStrokeType::rounded));
    g.setColour (accent.withAlpha ((juce::uint8) 0xd9));
    g.strokePath (path, juce::PathStrokeType (2.5f, joint, juce::PathStrokeType::rounded));

    const auto last = brush.points.back ();
    const auto dot = at (last);
    g.setColour (accent);
    g.fillEllipse (dot.x - 5.0f, dot.y - 5.0f, 10.0f, 10.0f);
    // The tag names the nearest row and the distance from it: a pitch of 60.3 shows the name of 60
    // with +30.
    const int n = (int) std::lround (last.second);
    drawTag (g, dot.x + 14.0f, dot.y - 10.0f, pitchTag (ctx.view, n, (last.second - n) * 100.0),
             juce::Colour (0xdd0a0f1a), accent.withAlpha ((juce::uint8) 0x80), (float) 0xf2 / 255.0f);
}

//==================================================================== Perform: the painted pitch

void RollPaintTools::drawPitchPaintPanel (juce::Graphics& g)
{
    auto& view = ctx.view;
    // With another tool chosen, the rectangles are emptied so that the gear and the panel cannot
    // be hit. pitchPaintPanelOpen is left as it is.
    if (view.currentTool != 6)
    {
        pitchRects = {};
        return;
    }
    const auto& geo = view.geometry;
    const float row = geo.pixelsPerRow ();
    // The playback state and the playhead are each read once per paint, so the line, the bar and
    // the status text of one frame agree even if playback moves on meanwhile.
    const bool playing = view.isPlaying.load ();
    const bool recording = perform.strokeActive;
    const double playhead = view.playheadBeat.load ();
    const auto accent = Theme::get ().accent ();
    // Gives the y of a fractional pitch, with whole pitches at the centre of their row. Folded
    // rows go through pitchToY, because neighbouring rows need not be a semitone apart there.
    // Otherwise a semitone is one row: with rows of 16 pixels, 60.25 lies 4 pixels above the
    // centre of row 60.
    const auto yOf = [&] (double pitch)
    {
        if (geo.isFoldedRows ())
            return geo.pitchToY (pitch) + row / 2.0f;
        const int n = (int) std::lround (pitch);
        return geo.noteNumberToY (n) + row / 2.0f - (float) (pitch - n) * row;
    };

    // 1. The stroke, and 2. the bar of the note it will make.
    const auto& samples = perform.stroke;
    if (samples.size () >= 2)
    {
        juce::Path path;
        // The limits start at the opposite ends of the pitch range, so the first sample replaces
        // both.
        double lowest = 127.0, highest = 0.0;
        for (std::size_t i = 0; i < samples.size (); ++i)
        {
            const juce::Point<float> p (geo.beatToX (samples[i].beat), yOf (samples[i].pitch));
            i == 0 ? path.startNewSubPath (p) : path.lineTo (p);
            lowest = std::min (lowest, samples[i].pitch);
            highest = std::max (highest, samples[i].pitch);
        }
        // While the stroke is being recorded, the line is carried on from the last sample to the
        // playhead, at the centre of the row under the pointer. This end piece is for display: it
        // is not a sample and does not count towards lowest and highest.
        if (recording && playing)
        {
            const int under = juce::jlimit (0, 127, geo.yToNoteNumber (view.mouse.y));
            path.lineTo (geo.beatToX (playhead), geo.noteNumberToY (under) + row / 2.0f);
        }
        g.setColour (juce::Colour (paintRed).withAlpha (0.8f));
        g.strokePath (path, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved));
        const float x0 = geo.beatToX (samples.front ().beat);
        const float x1 = geo.beatToX (recording ? playhead : samples.back ().beat);
        // Also skips the bar when the playhead is left of the first sample and the width would be
        // negative.
        if (x1 - x0 > 1.0f)
        {
            // The bar sits on the row nearest the middle of the range, not on the average of the
            // samples: a stroke between 60.2 and 63.4 has its middle at 61.8 and gets row 62.
            const int mid = (int) std::lround ((lowest + highest) / 2.0);
            g.setColour (juce::Colour (paintRed).withAlpha (0.12f));
            g.fillRoundedRectangle (x0, geo.noteNumberToY (mid), x1 - x0, row, 2.0f);
        }
    }

    // 3. The status pill, and 4. the gear beside it.
    const auto area = geo.noteArea ();
    const juce::String status = recording ? "REC - Painting pitch at playhead"
                                : playing ? "Click+drag to paint pitch at the playhead"
                                          : "Press Space, then click+drag to paint pitch live";
    const juce::Font plain (11.0f);
    // Measured with the font that draws the text below, so the pill grows and shrinks with the
    // status, and the gear placed at its right edge moves along.
    const float pillW = plain.getStringWidthFloat (status) + 20.0f;
    const juce::Rectangle<float> pill (area.getCentreX () - pillW / 2.0f, area.getY () + 6.0f, pillW, 22.0f);
    const juce::Colour pillFill (recording ? 0xdd7f1d1du : 0xdd0f172au);
    g.setColour (pillFill);
    g.fillRoundedRectangle (pill, 5.0f);
    g.setColour (recording ? juce::Colour (paintRed).withAlpha (0.7f) : juce::Colour (panelOutline));
    g.drawRoundedRectangle (pill, 5.0f, 1.0f);
    if (recording)
    {
        g.setColour (juce::Colour (paintRed));
        g.fillEllipse (pill.getX () + 6.0f, pill.getY () + 7.0f, 8.0f, 8.0f);
    }
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.setFont (plain);
    g.drawText (status, pill.withTrimmedLeft (recording ? 18.0f : 4.0f).withTrimmedRight (4.0f),
                juce::Justification::centred, false);

    const juce::Rectangle<float> gear (pill.getRight () + 6.0f, pill.getY (), 22.0f, 22.0f);
    // Reset before the gear is stored. When the settings panel is closed, the method returns
    // before filling the rest, and its controls stay out of reach.
    pitchRects = {};
    pitchRects.gear = gear;
    g.setColour (pitchPaintPanelOpen ? accent.withAlpha (0.25f) : pillFill);
    g.fillRoundedRectangle (gear, 5.0f);
    g.setColour (pitchPaintPanelOpen ? accent : juce::Colour (panelOutline));
    g.drawRoundedRectangle (gear, 5.0f, 1.0f);
    {
        const auto inner = gear.reduced (5.5f);
        g.setColour (juce::Colour (0xffcbd5e1));
        // The icon is three lines, each with a knob; both tables hold fractions of the inner box,
        // one pair for each line.
        const float rows[] = {0.15f, 0.5f, 0.85f}, knobs[] = {0.7f, 0.3f, 0.55f};
        for (int i = 0; i < 3; ++i)
        {
            const float ly = inner.getY () + rows[i] * inner.getHeight ();
            g.fillRect (inner.getX (), ly - 0.6f, inner.getWidth (), 1.2f);
            g.fillRect (inner.getX () + knobs[i] * inner.getWidth () - 2.0f, ly - 2.0f, 4.0f, 4.0f);
        }
    }

    // 5. The row and the pitch under the pointer.
    const auto mouse = view.mouse;
    // Shown just while the pointer is over the notes, not over the header, the keys or anything
    // below the note area.
    if (mouse.y >= (float) geo.headerHeight && mouse.x >= (float) geo.keysWidth && mouse.y < area.getBottom ())
    {
        const int n = juce::jlimit (0, 127, geo.yToNoteNumber (mouse.y));
        const float centre = geo.noteNumberToY (n) + row / 2.0f;
        g.setColour (recording ? juce::Colour (paintRed).withAlpha (0.15f) : accent.withAlpha (0.1f));
        g.fillRect (area.getX (), geo.noteNumberToY (n), area.getWidth (), row);
        // The cents are the pointer's distance from the centre of the row, positive above it. In a
        // row of 16 pixels, 4 pixels above the centre reads +25, and the edges of the row are
        // about 50 away.
        drawTag (g, mouse.x + 18.0f, mouse.y - 10.0f, pitchTag (ctx.view, n, (centre - mouse.y) / row * 100.0),
                 juce::Colour (recording ? 0xdd3b0a0au : 0xdd0a0f1au),
                 (recording ? juce::Colour (paintRed) : accent).withAlpha (0.5f), 0.95f);
    }

    // 6. The REC settings panel.
    if (! pitchPaintPanelOpen)
        return;
    const auto& settings = AppSettings::instance ();
    const float keysEdge = (float) geo.keysWidth + 4.0f;
    // Lines up the panel's right edge with the gear and keeps 4 pixels free at the right of the
    // surface. The edge of the keys comes first, though: with keys 80 wide the panel starts at 84
    // or further right. A gear ending at 620 gives 320, and one ending at 350 would give 50 and is
    // moved to 84.
    float left = std::min (gear.getRight () - 300.0f, std::max ((float) ctx.surface.getWidth () - 304.0f, keysEdge));
    if (gear.getRight () - 300.0f < keysEdge)
        left = keysEdge;
    const juce::Rectangle<float> panel (left, gear.getBottom () + 6.0f, 300.0f, 138.0f);
    pitchRects.panel = panel;
    fillPanel (g, panel, 6.0f);
    const float cl = panel.getX () + 14.0f, top = panel.getY (), cw = 272.0f;
    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (13.0f));
    g.drawText ("Reduction", juce::Rectangle<float> (cl, top + 10.0f, cw, 16.0f), juce::Justification::centredLeft,
                false);
    g.setColour (juce::Colour (0xff7c8aa0));
    g.setFont (appFont (9.0f));
    g.drawText ("shared with MPE recording", juce::Rectangle<float> (cl, top + 11.0f, cw, 16.0f),
                juce::Justification::centredRight, false);

    static const char* const labels[] = {"Musical", "Geometric", "Off"};
    static const char* const descriptions[] = {"Keeps holds flat, vibrato peaks and on-beat landmarks",
                                               "Plain shape-preserving reduction (Douglas-Peucker)",
                                               "Ships every raw stroke sample"};
    // Clamped because it indexes descriptions below. The position in labels and descriptions is
    // the stored value, which pitchPaintPanelPress writes back as i, so reordering the tables
    // would change the meaning of saved settings.
    const int mode = juce::jlimit (0, 2, settings.recordSimplifyMode);
    const float segW = cw / 3.0f;
    for (int i = 0; i < 3; ++i)
    {
        const juce::Rectangle<float> seg (cl + (float) i * segW, top + 34.0f, segW, 26.0f);
        pitchRects.segments[(std::size_t) i] = seg;
        juce::Path shape;
        // Only the outer corners are rounded, the left ones of the first segment and the right
        // ones of the last, so the three read as one control.
        shape.addRoundedRectangle (seg.getX (), seg.getY (), seg.getWidth (), seg.getHeight (), 3.0f, 3.0f, i == 0,
                                   i == 2, i == 0, i == 2);
        const bool on = i == mode;
        g.setGradientFill (juce::ColourGradient (on ? darker (accent, 0.1f) : juce::Colour (0xe0080c14), seg.getX (),
                                                 seg.getY (), on ? darker (accent, 0.4f) : juce::Colour (0xf0040810),
                                                 seg.getX (), seg.getBottom (), false));
        g.fillPath (shape);
        g.setColour (on ? darker (accent, 0.5f) : juce::Colour (0xff475569));
        g.strokePath (shape, juce::PathStrokeType (0.8f));
        g.setColour (on ? juce::Colours::white : juce::Colour (0xff94a3b8));
        g.setFont (appBoldFont (11.0f));
        g.drawText (labels[i], seg, juce::Justification::centred, false);
        if (i > 0)
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRect (seg.getX (), seg.getY () + 2.0f, 1.0f, seg.getHeight () - 4.0f);
        }
    }
    g.setColour (juce::Colour (0xff7c8aa0));
    g.setFont (appFont (9.0f));
    g.drawText (descriptions[mode], juce::Rectangle<float> (cl, top + 66.0f, cw, 12.0f),
                juce::Justification::centredLeft, false);

    // Only the pitch strength is shown; the expression lanes' strength is set in the recording
    // settings.
    const bool off = mode == 2;
    {
        // With reduction off, the slider is dimmed but its rectangle is still stored, so the
        // strength can be set in advance.
        const float rowY = top + 83.0f;
        g.setColour (juce::Colour (off ? 0xff475569u : 0xffcbd5e1u));
        g.setFont (appBoldFont (10.0f));
        g.drawText ("Pitch detail", juce::Rectangle<float> (cl, rowY, 76.0f, 16.0f), juce::Justification::centredLeft,
                    false);
        const float strength = juce::jlimit (0.0f, 1.0f, settings.recordSimplifyStrength);
        const juce::Rectangle<float> track (cl + 80.0f, rowY + 5.5f, 154.0f, 5.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x34));
        g.fillRoundedRectangle (track, 2.5f);
        // At least 5 pixels, the radius of the thumb, so that at zero the thumb begins at the left
        // end of the track instead of hanging over it. A strength of 0.5 fills 77 of the 154
        // pixels.
        const float filled = std::max (154.0f * strength, 5.0f);
        g.setColour (accent.withAlpha (off ? 0.2f : 0.5f));
        g.fillRoundedRectangle (track.withWidth (filled), 2.5f);
        const juce::Rectangle<float> thumb (track.getX () + filled - 5.0f, rowY + 8.0f - 5.0f, 10.0f, 10.0f);
        g.setColour (off ? juce::Colour (0xff64748b) : accent);
        g.fillEllipse (thumb);
        g.setColour (darker (accent, 0.4f));
        g.drawEllipse (thumb, 0.8f);
        g.setColour (off ? juce::Colour (0xff475569) : accent);
        // The percentage is cut off, not rounded, so 0.999 shows 99% and 100% appears at full
        // strength alone.
        g.drawText (juce::String ((int) (strength * 100.0f)) + "%",
                    juce::Rectangle<float> (track.getRight () + 6.0f, rowY, 32.0f, 16.0f),
                    juce::Justification::centredLeft, false);
        // Covers the full height of the row, since the visible track of 5 pixels is hard to hit,
        // but keeps the track's x and width, from which setPitchDetailAt works out the value.
        pitchRects.track = {track.getX (), rowY, 154.0f, 16.0f};
    }

    const juce::Rectangle<float> lfo (cl, top + 107.0f, cw, 20.0f);
    // The whole row acts as the switch, so the label and the hint can be clicked as well.
    pitchRects.lfoRow = lfo;
    g.setColour (juce::Colour (0xffcbd5e1));
    // Still in the 10-point bold font set for "Pitch detail".
    g.drawText ("LFO Capture", juce::Rectangle<float> (cl, lfo.getY (), 78.0f, 18.0f), juce::Justification::centredLeft,
                false);
    g.setColour (juce::Colour (0xff64748b));
    g.setFont (appFont (9.0f));
    g.drawText ("vibrato becomes a real LFO", juce::Rectangle<float> (cl + 82.0f, lfo.getY (), 150.0f, 18.0f),
                juce::Justification::centredLeft, false);
    const bool capture = settings.recordCaptureLFOs;
    const juce::Rectangle<float> sw (lfo.getRight () - 32.0f, lfo.getY () + 1.0f, 32.0f, 16.0f);
    g.setColour (capture ? accent.withAlpha ((juce::uint8) 0x66) : juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (sw, 8.0f);
    g.setColour (capture ? accent : juce::Colour (0xff64748b));
    g.fillEllipse (capture ? sw.getRight () - 15.0f : sw.getX () + 1.0f, sw.getY () + 1.0f, 14.0f, 14.0f);
}

// Here the fraction along the track is the setting itself, without the offset the brush slider
// has: 77 of 154 pixels gives 0.5. Presses just outside the track and drags past its ends clamp to
// 0 or 1.
void RollPaintTools::setPitchDetailAt (float x)
{
    const auto& t = pitchRects.track;
    const float f = juce::jlimit (0.0f, 1.0f, (x - t.getX ()) / std::max (1.0f, t.getWidth ()));
    AppSettings::instance ().set (&AppSettings::recordSimplifyStrength, f, false);
}

// Returns true when the gear or the panel used the press. False means the caller may treat it as
// painting, even if it has just closed the panel.
bool RollPaintTools::pitchPaintPanelPress (juce::Point<float> p)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Tested before the panel because the gear lies outside it. In the other order, a press on the
    // gear would count as one outside the open panel, closing it and then going on to painting.
    if (! pitchRects.gear.isEmpty () && pitchRects.gear.contains (p))
    {
        pitchPaintPanelOpen = ! pitchPaintPanelOpen;
        ctx.surface.repaint ();
        return true;
    }
    if (! pitchPaintPanelOpen)
        return false;
    if (pitchRects.panel.isEmpty () || ! pitchRects.panel.contains (p))
    {
        pitchPaintPanelOpen = false; // and the press goes on to painting
        ctx.surface.repaint ();
        return false;
    }
    auto& settings = AppSettings::instance ();
    for (int i = 0; i < 3; ++i)
        if (pitchRects.segments[(std::size_t) i].contains (p))
            settings.set (&AppSettings::recordSimplifyMode, i);
    if (pitchRects.lfoRow.contains (p))
        settings.set (&AppSettings::recordCaptureLFOs, ! settings.recordCaptureLFOs);
    else if (pitchRects.track.expanded (2.0f, 4.0f).contains (p))
    {
        // 0 marks the pitch detail slider as being dragged, and -1 means that none is; dragPanels
        // and releasePanels depend on both values.
        pitchPaintSlider = 0;
        setPitchDetailAt (p.x);
    }
    ctx.surface.repaint ();
    return true;
}

//==================================================================== drags of both panels

bool RollPaintTools::dragPanels (juce::Point<float> p)
{
    // At most one drag runs at a time, as each press starts no more than one. Returns false when
    // there is none, so the caller can use the movement for something else.
    if (brushSimplifyDragging)
        setBrushSimplifyAt (p.x);
    else if (brushPanelDragging)
    {
        // Adds up the steps between pointer positions: from (100, 50) to (104, 47) shifts the
        // offset by (4, -3). The offset itself has no limits; paintBrushPanel keeps the panel on
        // the surface when it works out the position.
        brushPanelOffset += p - brushDragLast;
        brushDragLast = p;
    }
    else if (pitchPaintSlider == 0)
        setPitchDetailAt (p.x);
    else
        return false;
    ctx.surface.repaint ();
    return true;
}

// Ends whichever drag is running and returns true, or returns false without side effects when
// there was none.
bool RollPaintTools::releasePanels ()
{
    if (! brushSimplifyDragging && ! brushPanelDragging && pitchPaintSlider < 0)
        return false;
    // The sliders change their settings many times during a drag, so saving waits until here.
    // Moving the panel changes no setting and needs no save.
    if (brushSimplifyDragging || pitchPaintSlider >= 0)
        AppSettings::instance ().save ();
    brushSimplifyDragging = brushPanelDragging = false;
    pitchPaintSlider = -1;
    // A press on the grip set the dragging hand, which would otherwise remain after the release.
    gestures.restoreToolCursor ();
    ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
