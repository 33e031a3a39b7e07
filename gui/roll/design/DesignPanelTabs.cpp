/*
 * Paints the NOTES, GRID and MORE tabs and handles presses on them. Each painter starts at a y
 * already shifted by the scroll, draws its rows through PanelRows, stores the returned rectangles
 * and gives back the y below its last row, from which the panel measures its content. The matching
 * press method tests those rectangles and either changes a value at once or starts a drag. A
 * slider's mapping is therefore written twice, once from value to position when painting and once
 * back when pressing, and the two must stay inverses or the thumb will not stay under the pointer.
 */
#include "appearance/DesignHelpers.h"
#include "appearance/PlayheadPicture.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/RollView.h"
#include "gui/roll/RollEdgeControls.h"
#include "gui/roll/design/DesignCalls.h"
#include "gui/roll/design/DesignPanel.h"
#include "gui/roll/design/PanelWidgets.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{
namespace
{
// Covers grid parameters 0 to 8 by index. Parameters 9 to 13 have no entry here and are drawn with
// the fixed text "appears at", so this table must not be indexed with them.
const char* const gridParamLabels[] = {"Beats (of a bar line)",
                                       "Subdivisions (1/8 line)",
                                       "Rows (of a bar line)",
                                       "Detail",
                                       "1/8  (1/3)",
                                       "1/16  (1/6)",
                                       "1/32  (1/12)",
                                       "1/64  (1/24)",
                                       "1/128"};

juce::String percent (float v)
{
    return juce::String (juce::roundToInt (v * 100.0f)) + "%";
}

float inverseThickness (float p)
{
    return 0.02f + 1.98f * p * p; // the slider's square-root mapping undone
}
} // namespace

float DesignPanel::paintNotesTab (juce::Graphics& g, float s, float y)
{
    auto& view = ctx.view;
    const auto& settings = AppSettings::instance ();
    const float x = areas.bounds.getX () + 20.0f * s, width = areas.bounds.getWidth () - 40.0f * s;
    // Two columns with a gap of 12: at scale 1 the width is 440 and each column gets 214.
    const float half = (width - 12.0f * s) / 2.0f;
    PanelRows rows{g, s, x, width, y, Theme::get ().accent ()};
    rows.sectionHeader ("NOTES");

    const float thickness = view.curveThickness;
    // The height in pixels shown beside the thickness, which depends on the vertical zoom. Rows of
    // 12 pixels at thickness 0.5 give 6; at 0.1 they would give 1.2, and the floor of 1.5 is
    // shown.
    const float bar = juce::jmax (view.geometry.pixelsPerRow () * thickness, 1.5f);
    areas.noteThicknessRect = rows.slider (x, half, "Thickness", thicknessToSlider (thickness),
                                           thicknessLabel (thickness) + "  (" + juce::String (bar, 2) + "px)");
    const float point = view.pointSize;
    // The track covers 0 to 24 pixels. Below half a pixel the label reads "Off"; above that the
    // fraction is cut and not rounded, so 7.9 reads "7px".
    areas.pointSizeRect = rows.slider (x + half + 12.0f * s, half, "Point Size", point / 24.0f,
                                       point < 0.5f ? juce::String ("Off") : juce::String ((int) point) + "px");
    // Both sliders of a pair are drawn at the same rows.y, so the step to the next row is taken
    // here, after the second one.
    rows.y += 28.0f * s;
    // The rectangles go through a bare pointer, so the array must have room for each label. A
    // label's place is also the value pressNotes stores, so reordering the labels changes what
    // saved settings mean.
    rows.segments ("Shading", {"Crisp", "Edges", "Outline", "Soft"}, appearance::noteShading (),
                   areas.noteShadingRects.data ());
    // Depth runs from 0 to 2 with the thumb at half of it, so the middle of the track is 1 and
    // reads 100%.
    areas.shadingDepthRect = rows.slider (x, width, "Shading Depth (all notes)", settings.noteShadingDepth / 2.0f,
                                          percent (settings.noteShadingDepth));
    rows.y += 30.0f * s;
    rows.sectionHeader ("MPE NOTES");
    rows.segments ("Shading", {"Bevel", "Crisp", "Soft"}, settings.bentNoteShading, areas.mpeShadingRects.data ());
    rows.segments ("Gradient", {"Across", "Range", "Key row", "Along"}, settings.bentGradient,
                   areas.mpeGradientRects.data ());
    rows.y += 4.0f * s;
    return rows.y;
}

float DesignPanel::paintGridTab (juce::Graphics& g, float s, float y)
{
    const auto& settings = AppSettings::instance ();
    const float x = areas.bounds.getX () + 20.0f * s, width = areas.bounds.getWidth () - 40.0f * s;
    const float half = (width - 12.0f * s) / 2.0f, right = x + half + 12.0f * s;
    PanelRows rows{g, s, x, width, y, Theme::get ().accent ()};
    rows.sectionHeader ("GRID");

    const float opacity = ctx.view.perThemeOpacity;
    areas.gridOpacityRect = rows.slider (x, half, "Opacity (per theme)", opacity, percent (opacity));
    // Parameter 3 is drawn in the first row, beside the opacity. The indexes follow the parameter
    // numbers and not the drawing order, because pressGrid passes the array index on as the
    // parameter.
    areas.gridParamRects[3] = rows.slider (right, half, gridParamLabels[3], calls.gridSliderPosition (3),
                                           juce::String (appearance::gridDetail (), 2) + "x");
    rows.y += 28.0f * s;
    areas.gridParamRects[0] =
        rows.slider (x, half, gridParamLabels[0], calls.gridSliderPosition (0), percent (appearance::gridBeatPct ()));
    // Shows the first subdivision share, the same value as parameter 4 in the advanced list.
    // Dragging this one moves all five shares, dragging the other moves just the first.
    areas.gridParamRects[1] = rows.slider (right, half, gridParamLabels[1], calls.gridSliderPosition (1),
                                           percent (appearance::gridSubPct (0)));
    rows.y += 28.0f * s;
    areas.gridParamRects[2] =
        rows.slider (x, half, gridParamLabels[2], calls.gridSliderPosition (2), percent (appearance::gridRowPct ()));
    rows.y += 30.0f * s;

    areas.gridAdvancedRect = {x, rows.y, width * 0.6f, 18.0f * s};
    g.setColour (gridAdvancedOpen ? juce::Colours::white : juce::Colour (0xff94a3b8));
    g.setFont (appBoldFont (10.0f));
    g.drawText (juce::String (juce::CharPointer_UTF8 (gridAdvancedOpen ? "\xe2\x96\xbe" : "\xe2\x96\xb8"))
                    + "  ADVANCED - each division",
                areas.gridAdvancedRect, juce::Justification::centredLeft, false);
    // Starts well clear of the heading's hit area, which ends at 60% of the width: at scale 1 the
    // heading covers 0 to 264 and this button 384 to 440.
    areas.gridResetRect = {x + width - 56.0f * s, rows.y, 56.0f * s, 18.0f * s};
    g.setColour (juce::Colour (0xff1e293b));
    g.fillRoundedRectangle (areas.gridResetRect, 3.0f);
    g.setColour (juce::Colour (0xff475569));
    g.drawRoundedRectangle (areas.gridResetRect, 3.0f, 0.7f);
    g.setColour (juce::Colour (0xffcbd5e1));
    g.setFont (appFont (9.5f));
    g.drawText ("Reset", areas.gridResetRect, juce::Justification::centred, false);
    rows.y += (8.0f + 18.0f) * s;

    // While the list is folded, rectangles 4 to 13 stay empty from the start of the paint. An
    // empty rectangle contains no point, so pressGrid needs no test of its own for the folded
    // state.
    if (gridAdvancedOpen)
        for (int j = 0; j < 5; ++j)
        {
            areas.gridParamRects[(size_t) (4 + j)] =
                rows.slider (x, half, gridParamLabels[4 + j], calls.gridSliderPosition (4 + j),
                             percent (appearance::gridSubPct (j)));
            // Each row pairs a share (4 + j) with the zoom at which that division appears (9 + j).
            // For j = 2 these are parameters 6 and 11, the "1/32" row and gridAppear[2].
            areas.gridParamRects[(size_t) (9 + j)] =
                rows.slider (right, half, "appears at", calls.gridSliderPosition (9 + j),
                             juce::String (juce::roundToInt (settings.gridAppear[(size_t) j])) + " px/beat");
            rows.y += 28.0f * s;
        }

    const juce::String note (
        "Opacity sets the bar lines and is saved with the theme. Everything else is a share of a "
        "bar line and is yours across every theme. Detail scales every 'appears at' zoom - the same "
        "table Auto snapping uses, so lines and snapping arrive together.");
    juce::AttributedString text;
    text.append (note, appFont (10.5f), juce::Colour (0xff94a3b8));
    text.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    // The height of the wrapped text is known only after this call. It goes into the returned y,
    // so a narrower panel with more lines of text still scrolls to the end.
    layout.createLayout (text, width);
    layout.draw (g, {x, rows.y, width, layout.getHeight ()});
    rows.y += layout.getHeight () + 8.0f * s;
    return rows.y;
}

float DesignPanel::paintMoreTab (juce::Graphics& g, float s, float y)
{
    auto& view = ctx.view;
    auto& settings = AppSettings::instance ();
    auto& picture = playheadPicture;
    const auto accent = Theme::get ().accent ();
    const auto playhead = juce::Colour (ctx.view.playheadColour);
    const float x = areas.bounds.getX () + 20.0f * s, width = areas.bounds.getWidth () - 40.0f * s;
    const float half = (width - 12.0f * s) / 2.0f;
    PanelRows rows{g, s, x, width, y, accent};

    rows.sectionHeader ("ROLL");
    areas.cleanUiRect = rows.toggle ("Clean UI", "Hide labels & baselines", view.cleanMode);
    areas.flatBackgroundRect = rows.toggle ("Flat Background", "Uniform row colors", view.flatBackground);
    areas.realisticKeysRect =
        rows.toggle ("Realistic Keys", "White & black piano keyboard", settings.realisticPianoKeys);
    // Stored with the edge controls, not in areas; pressMore looks for it in the same place.
    edgeControls (ctx.surface).barGroupsSwitch =
        rows.toggle ("Bar Groups", "Shade every other group of bars", settings.barGroupShading);
    rows.y += 6.0f * s;
    rows.sectionHeader ("PLAYHEAD");
    areas.playheadOpacityRect = rows.slider (x, half, "Opacity", view.playheadOpacity,
                                             juce::String ((int) (view.playheadOpacity * 100.0f)) + "%");
    // Sizes 1 to 5 become 0 to 1: size 3 gives 0.5 and reads 50%. The press handler undoes this
    // with 1 + 4v.
    const float sizePosition = (view.playheadSize - 1.0f) * 0.25f;
    areas.playheadSizeRect = rows.slider (x + half + 12.0f * s, half, "Size", sizePosition,
                                          juce::String ((int) (sizePosition * 100.0f)) + "%");
    rows.y += 30.0f * s;

    g.setColour (juce::Colour (0xffcbd5e1));
    g.setFont (appFont (11.0f));
    g.drawText ("Picture", juce::Rectangle<float> (x, rows.y, width, 16.0f * s), juce::Justification::centredLeft,
                false);
    rows.y += 18.0f * s;

    const float boxSide = 92.0f * s;
    areas.pictureBoxRect = {x, rows.y, boxSide, boxSide};
    g.setColour (juce::Colour (0xff0d1117));
    g.fillRoundedRectangle (areas.pictureBoxRect, 4.0f * s);
    const bool hasPicture = picture.playheadPicture.hasPicture ();
    if (hasPicture)
    {
        g.setColour (juce::Colour (0xff334155));
        g.drawRoundedRectangle (areas.pictureBoxRect, 4.0f * s, 0.8f);
        // Asks for a size that fits a square smaller than the box by 28, which is 64 at scale 1,
        // and leaves room around the picture for the line and the anchor ring.
        const auto size = picture.playheadPicture.fitSize (boxSide - 28.0f * s);
        areas.pictureImageRect =
            juce::Rectangle<float> (size.width, size.height).withCentre (areas.pictureBoxRect.getCentre ());
        const auto image = areas.pictureImageRect;
        // The anchor is stored as fractions of the picture and not of the box, so it holds at any
        // display size. With the picture at x 110 and 40 wide, 0.5 puts it at 130.
        const juce::Point<float> anchor (image.getX () + appearance::playheadImageAnchorX () * image.getWidth (),
                                         image.getY () + appearance::playheadImageAnchorY () * image.getHeight ());
        g.setColour (playhead.withAlpha (0.9f));
        // A preview of the playhead line, from the anchor to the bottom of the box. It is drawn
        // before the picture, so the picture covers it, while the ring marking the anchor comes
        // last and stays on top.
        g.fillRect (anchor.x - 1.0f, anchor.y, 2.0f, areas.pictureBoxRect.getBottom () - anchor.y - 1.0f);
        picture.playheadPicture.draw (g, image, appearance::playheadImageTint (), playhead, 1.0f);
        const float d = 8.0f * s;
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        // A wider dark ring lies under the thin white one, which keeps the mark visible on light
        // and dark pictures alike.
        g.drawEllipse (anchor.x - d / 2.0f, anchor.y - d / 2.0f, d, d, 2.6f);
        g.setColour (juce::Colours::white);
        g.drawEllipse (anchor.x - d / 2.0f, anchor.y - d / 2.0f, d, d, 1.2f);
    }
    else
    {
        juce::Path outline, dashed;
        outline.addRoundedRectangle (areas.pictureBoxRect.reduced (0.5f), 4.0f * s);
        const float dashes[] = {4.0f, 3.0f};
        // The dashed stroke comes back as a shape to be filled, which is why fillPath is used
        // below and not strokePath.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (juce::Colour (0xff475569));
        g.fillPath (dashed);
        g.setColour (juce::Colour (0xff64748b));
        g.setFont (appFont (10.0f));
        g.drawFittedText ("Drop a PNG\nor SVG here", areas.pictureBoxRect.reduced (6.0f * s).toNearestInt (),
                          juce::Justification::centred, 2);
    }

    const float bx = x + boxSide + 12.0f * s, bw = width - boxSide - 12.0f * s;
    if (hasPicture)
    {
        areas.pictureChooseRect = {bx, rows.y, 0.58f * bw, 22.0f * s};
        // Takes what the first button and the gap leave. At scale 1 the column is 336 wide: 194.88
        // for "Change picture...", 6 for the gap and 135.12 for this one.
        areas.pictureRemoveRect = {areas.pictureChooseRect.getRight () + 6.0f * s, rows.y,
                                   bw - areas.pictureChooseRect.getWidth () - 6.0f * s, 22.0f * s};
        rows.button (areas.pictureChooseRect, "Change picture...");
        rows.button (areas.pictureRemoveRect, "Remove");
    }
    else
    {
        areas.pictureChooseRect = {bx, rows.y, bw, 22.0f * s};
        rows.button (areas.pictureChooseRect, "Choose picture...");
    }
    const juce::Rectangle<float> hint (bx, rows.y + (22.0f + 5.0f) * s, bw, 26.0f * s);
    g.setColour (juce::Colour (picture.playheadPictureFailed ? 0xfff87171 : 0xff64748b));
    g.setFont (appFont (9.5f));
    // A failed file is reported first, even when a picture is present, since the current picture
    // gives no sign that the last file was refused.
    g.drawFittedText (picture.playheadPictureFailed ? "That file could not be read as a picture. PNG, JPG and SVG work."
                      : hasPicture                  ? "Click the picture where the playhead line should meet it."
                                   : "PNG, JPG or SVG. It replaces the triangle at the top of the playhead.",
                      hint.toNearestInt (), juce::Justification::topLeft, 2);
    if (hasPicture)
    {
        // The size slider stands beside the box, below the hint. rows.y is moved there for the
        // call and then put back, because the next row has to be counted from the top of the box.
        const float savedY = rows.y;
        rows.y = hint.getY () + 30.0f * s;
        // Sizes of 8 to 128 pixels fill the track: 68 gives (68 - 8) / 120 = 0.5.
        areas.pictureSizeRect = rows.slider (bx, bw, "Size", (appearance::playheadImageSize () - 8.0f) / 120.0f,
                                             juce::String (juce::roundToInt (appearance::playheadImageSize ())) + "px");
        rows.y = savedY;
    }
    rows.y += boxSide + 10.0f * s;

    // Has to come before the loop below, which asks each shape whether it has a picture.
    picture.loadShapes ();
    g.setColour (juce::Colour (0xffcbd5e1));
    g.setFont (appFont (11.0f));
    g.drawText ("Shapes", juce::Rectangle<float> (x, rows.y, 58.0f * s, 26.0f * s), juce::Justification::centredLeft,
                false);
    // Eight tiles with seven gaps of 6 after a label of 58. At scale 1 there would be room for
    // 42.5 each, so the cap of 26 applies. areas.shapeTileRects has eight places, which numShapes
    // must not exceed.
    const float ts = juce::jmin (26.0f * s, (width - 58.0f * s - 7.0f * 6.0f * s) / 8.0f);
    for (int j = 0; j < PlayheadPicture::numShapes; ++j)
    {
        const juce::Rectangle<float> tile (x + 58.0f * s + (float) j * (ts + 6.0f * s), rows.y, ts, ts);
        areas.shapeTileRects[(size_t) j] = tile;
        g.setColour (juce::Colour (0xff0d1117));
        g.fillRoundedRectangle (tile, 3.0f);
        g.setColour (juce::Colour (0xff334155));
        g.drawRoundedRectangle (tile, 3.0f, 0.8f);
        auto& shape = picture.playheadShapePictures[(size_t) j];
        if (shape.hasPicture ())
        {
            const auto size = shape.fitSize (ts - 8.0f * s);
            shape.draw (g, juce::Rectangle<float> (size.width, size.height).withCentre (tile.getCentre ()), true,
                        playhead, 0.9f);
        }
    }
    rows.y += (26.0f + 8.0f) * s;
    // Offered only with a picture; without one the rectangle stays empty and a press can't reach
    // it.
    if (hasPicture)
        areas.pictureTintRect =
            rows.toggle ("Tint", "Fill its shape with the playhead colour", appearance::playheadImageTint ());
    return rows.y;
}

//==================================================================================================
bool DesignPanel::pressNotes (juce::Point<float> p)
{
    auto& settings = AppSettings::instance ();
    auto& view = ctx.view;
    if (areas.noteThicknessRect.contains (p))
    {
        // The lambda outlives this call, so it may hold a reference to the view but not to a local
        // value. Thickness and point size go to the view and not to AppSettings, so savePending
        // isn't set for them.
        startSlider (areas.noteThicknessRect, p, [&view] (float v) { view.curveThickness = inverseThickness (v); });
        return true;
    }
    if (areas.pointSizeRect.contains (p))
    {
        startSlider (areas.pointSizeRect, p, [&view] (float v) { view.pointSize = 24.0f * v; });
        return true;
    }
    // In these returns the comma operator runs the change, then the repaint, and yields true as
    // the result. The index i is stored as the setting's value.
    for (int i = 0; i < 4; ++i)
        if (areas.noteShadingRects[(size_t) i].contains (p))
            return settings.set (&AppSettings::noteShading, i), changed (), true;
    for (int i = 0; i < 3; ++i)
        if (areas.mpeShadingRects[(size_t) i].contains (p))
            return settings.set (&AppSettings::bentNoteShading, i), changed (), true;
    for (int i = 0; i < 4; ++i)
        if (areas.mpeGradientRects[(size_t) i].contains (p))
            return settings.set (&AppSettings::bentGradient, i), changed (), true;
    if (areas.shadingDepthRect.contains (p))
    {
        startSlider (areas.shadingDepthRect, p,
                     [&settings] (float v)
                     {
                         const float depth = 2.0f * v;
                         // Snaps to 1 near the middle: position 0.51 gives 1.02 and becomes 1,
                         // while 0.53 gives 1.06 and is kept.
                         settings.noteShadingDepth = std::abs (depth - 1.0f) < 0.04f ? 1.0f : depth;
                     });
        // startSlider has already applied the first value in memory; this flag makes release write
        // the settings when the drag ends.
        savePending = true;
        return true;
    }
    return false;
}

bool DesignPanel::pressGrid (juce::Point<float> p)
{
    auto& settings = AppSettings::instance ();
    if (areas.gridOpacityRect.contains (p))
    {
        startSlider (areas.gridOpacityRect, p,
                     [this, &settings] (float v)
                     {
                         // Both are needed: the view's value is what the slider shows at the next
                         // paint, and the setting keeps it under the current skin's name so that
                         // each skin has its own opacity.
                         ctx.view.perThemeOpacity = v;
                         settings.setGridOpacity (v, Theme::get ().currentSkin ().name);
                     });
        savePending = true;
        return true;
    }
    for (int i = 0; i < 14; ++i)
        if (areas.gridParamRects[(size_t) i].contains (p))
        {
            // The index is captured by value because the loop variable is gone when later drags
            // call the lambda.
            startSlider (areas.gridParamRects[(size_t) i], p,
                         [this, i] (float v) { calls.setGridAppearanceSlider (i, v); });
            savePending = true;
            return true;
        }
    if (areas.gridAdvancedRect.contains (p))
    {
        // Neither a tab change nor closing the panel resets this flag, so the list stays as the
        // user left it. The new content height is picked up by the repaint.
        gridAdvancedOpen = ! gridAdvancedOpen;
        changed ();
        return true;
    }
    if (areas.gridResetRect.contains (p))
    {
        settings.resetGrid ();
        changed ();
        return true;
    }
    return false;
}

bool DesignPanel::pressMore (juce::Point<float> p)
{
    auto& settings = AppSettings::instance ();
    auto& view = ctx.view;
    auto& picture = playheadPicture;
    // Assignment binds tighter than the comma, so the switch is flipped first, then the panel
    // repaints, and the method returns true whatever the new state is.
    if (areas.cleanUiRect.contains (p))
        return view.cleanMode = ! view.cleanMode, changed (), true;
    if (areas.flatBackgroundRect.contains (p))
        return view.flatBackground = ! view.flatBackground, changed (), true;
    if (areas.realisticKeysRect.contains (p))
        return settings.set (&AppSettings::realisticPianoKeys, ! settings.realisticPianoKeys), changed (), true;
    if (edgeControls (ctx.surface).barGroupsSwitch.contains (p))
        return settings.set (&AppSettings::barGroupShading, ! settings.barGroupShading), changed (), true;
    if (areas.playheadOpacityRect.contains (p))
    {
        startSlider (areas.playheadOpacityRect, p, [&view] (float v) { view.playheadOpacity = v; });
        return true;
    }
    if (areas.playheadSizeRect.contains (p))
    {
        // The inverse of the position used when painting: 0.25 gives size 2 and 1 gives size 5.
        startSlider (areas.playheadSizeRect, p, [&view] (float v) { view.playheadSize = 1.0f + 4.0f * v; });
        return true;
    }
    // An empty box works like the choose button. This test must stay ahead of the next one, which
    // takes a press on the box as placing the anchor and relies on a picture being there.
    if (areas.pictureChooseRect.contains (p)
        || (areas.pictureBoxRect.contains (p) && ! picture.playheadPicture.hasPicture ()))
    {
        launchers.choosePlayheadImage ();
        return true;
    }
    if (areas.pictureBoxRect.contains (p))
    {
        // Placed at once, so a click without movement is enough. The false holds back the write
        // during the drag; savePending below leaves one write to release.
        calls.applyAppearancePad (p.x, p.y, false);
        dragging = Drag::anchor;
        // Set directly and not through startSlider, because the anchor needs both coordinates as
        // they are, while startSlider reduces the pointer to one fraction along a track.
        // DesignPanel::drag calls it in the same way.
        sliderDrag = [this] (juce::Point<float> at) { calls.applyAppearancePad (at.x, at.y, false); };
        savePending = true;
        changed ();
        return true;
    }
    if (areas.pictureRemoveRect.contains (p))
        return calls.removePlayheadImage (), changed (), true;
    if (areas.pictureSizeRect.contains (p))
    {
        calls.applyAppearanceSlider (p.x, false);
        dragging = Drag::pictureSize;
        // Passes the pointer's raw x in roll coordinates; turning it into a size is left to the
        // call.
        sliderDrag = [this] (juce::Point<float> at) { calls.applyAppearanceSlider (at.x, false); };
        savePending = true;
        changed ();
        return true;
    }
    if (areas.pictureTintRect.contains (p))
        return settings.set (&AppSettings::playheadImageTint, ! appearance::playheadImageTint ()), changed (), true;
    // A tile's place is the shape number handed on, so paintMoreTab and this loop must run through
    // the shapes in the same order.
    for (int j = 0; j < PlayheadPicture::numShapes; ++j)
        if (areas.shapeTileRects[(size_t) j].contains (p))
            return calls.applyPlayheadShape (j), changed (), true;
    return false;
}

} // namespace quirkstave
