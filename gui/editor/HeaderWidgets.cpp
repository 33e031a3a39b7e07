/*
 * Turns pointer events on the header's buttons into callbacks and paints those buttons, along with
 * the hint bubble for switching views. A button's constructor passes a Rules value to the base
 * class, whose mouse handlers read it to decide when to repaint and whether a press or a release
 * fires; the synth tab and undo/redo replace some of those handlers. Painting goes in layers:
 * paintHeaderChrome fills the background and returns its shape, the border is stroked along that
 * shape, and the label or glyph goes on top. Follow and Reveal instead share a face painter that
 * makes them two halves of one control. Paint reads public members, hover and the theme afresh, so
 * whoever changes a member must also ask for a repaint.
 */
#include "gui/editor/HeaderWidgets.h"
#include "appearance/Theme.h"
#include "gui/kit/IconPaths.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/PaintHelpers.h"
#include "model/Arrangement.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/UiScale.h"

#include <cmath>

namespace quirkstave
{

HeaderButtonBase::HeaderButtonBase (juce::String labelText, const juce::String& defaultTooltip, Rules r)
    : label (std::move (labelText)), rules (r)
{
    setTooltip (defaultTooltip);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// JUCE sends the release to the component that took the press, wherever the pointer is by then, so
// the release handlers need this test to let a user cancel a click by dragging off. The far edges
// are excluded: on a button 40 wide, x = 39.9 is inside and x = 40 is not.
bool HeaderButtonBase::isInside (const juce::MouseEvent& e) const noexcept
{
    return e.position.x >= 0.0f && e.position.y >= 0.0f && e.position.x < (float) getWidth ()
           && e.position.y < (float) getHeight ();
}

void HeaderButtonBase::mouseEnter (const juce::MouseEvent&)
{
    if (rules.hoverRepaints)
        repaint ();
}

void HeaderButtonBase::mouseExit (const juce::MouseEvent&)
{
    if (rules.hoverRepaints)
        repaint ();
}

void HeaderButtonBase::mouseDown (const juce::MouseEvent&)
{
    // The repaint is only a request and is served later, so the paint that follows already sees
    // whatever state the callback below has set.
    if (rules.pressRepaints)
        repaint ();
    // There is no test of the mouse button here: a right press fires onClick too, and splitsRight
    // has no say for classes that fire on the press.
    if (rules.fires == Fires::onPress)
        fire (onClick);
}

void HeaderButtonBase::mouseUp (const juce::MouseEvent& e)
{
    if (rules.releaseRepaints)
        repaint ();
    // Classes that fire on the press leave here, so one click can't run the callback twice.
    if (rules.fires != Fires::onReleaseInside || ! isInside (e))
        return;
    // During a mouse-up JUCE's modifiers still name the button being released, which is why a
    // right click can be recognised this late.
    fire (rules.splitsRight && isRightClick (e) ? onRightClick : onClick);
}

namespace
{
using Fires = HeaderButtonBase::Fires;
using Rules = HeaderButtonBase::Rules;

// The classes' pointer rules.
constexpr Rules pressButton{Fires::onPress, true, true, false, true};
// These initialisers are positional: fires, hoverRepaints, pressRepaints, splitsRight,
// releaseRepaints. Reordering the fields of Rules would change the behaviour without a compile
// error, as four of the five are bools.
constexpr Rules pressOnly{Fires::onPress, true, false, false, false};
constexpr Rules releaseButton{Fires::onReleaseInside, true, false, false, false};
// Used by undo/redo, which overrides mouseUp. Only the hover and press flags take effect there,
// and onReleaseInside keeps the base mouseDown from firing.
constexpr Rules repaintingRelease{Fires::onReleaseInside, true, true, false, true};

// Replaces the colour's alpha and does not multiply it. The limit comes before the cast because
// 256 would otherwise wrap to 0, and the cast itself picks the byte overload of withAlpha over the
// 0..1 float one.
juce::Colour withAlphaByte (juce::Colour c, int alpha) noexcept
{
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, alpha));
}

juce::Colour darkened (juce::Colour c, float f) noexcept
{
    return scaledChannels (c, f);
}

// The side of a shape that starts at 0.5 and ends half a pixel before the far edge, so that thin
// outlines centre on pixels. A width of 40 gives 39, spanning 0.5 to 39.5; a width of 0 gives 0
// and not -1.
float clampedSize (int v) noexcept
{
    return juce::jmax ((float) v - 1.0f, 0.0f);
}

// Hover is asked for at paint time and stored nowhere, so a button shows it only because entering
// and leaving request a repaint.
bool hovered (const juce::Component& c)
{
    return c.isMouseOver (false);
}

/** The icon colour of the navigation buttons: the play colour while the view is open. */
juce::Colour navColour (bool active, bool hover)
{
    // An open view wins over hover: the icon keeps the play colour under the pointer.
    return active ? Theme::get ().playColour () : juce::Colour (hover ? 0xffffffffu : 0xffb4b4b4u);
}

// An open view is marked twice, by the play colour at alpha 204 and by a wider line, 1.2 against
// 0.8.
void strokeNavBorder (juce::Graphics& g, const juce::Path& shape, bool active)
{
    if (active)
        strokeHeaderChrome (g, shape, withAlphaByte (Theme::get ().playColour (), 204), 1.2f);
    else
        strokeHeaderChrome (g, shape, headerChromeBorderColour (), 0.8f);
}
} // namespace

juce::Colour headerChromeBorderColour ()
{
    return Theme::get ().buttonHoverColour (juce::Colour (0xff475569));
}

// Callers must keep the returned shape and stroke it themselves, since the border's colour and
// width differ between buttons. It is already in component coordinates, offset by half a pixel.
juce::Path paintHeaderChrome (juce::Graphics& g, int width, int height, bool hover)
{
    const auto& theme = Theme::get ();
    const float w = clampedSize (width), h = clampedSize (height);
    auto shape = makeRoundedRectPath ({0.5f, 0.5f, w, h}, 4.0f, 7.0f);
    // Hover is passed on for the top gradient stop alone; the bottom stop is the same either way.
    const auto top = theme.buttonColour (juce::Colour (hover ? 0xe8101820u : 0xe0080c14u), hover);
    const auto bottom = theme.buttonBorderColour (juce::Colour (0xf0040810));
    g.setGradientFill (juce::ColourGradient::vertical (top, 0.5f, bottom, h + 0.5f));
    g.fillPath (shape);
    g.setColour (theme.buttonOverlayColour (juce::Colour (0x15ffffff)));
    // The highlight stays 4.5 pixels clear of the left edge, and at w = 9 nothing of it would be
    // left. A 40-pixel button has w = 39 and gets a line from 4.5 to 34.5.
    if (w > 9.0f)
        g.fillRect (juce::Rectangle<float> (4.5f, 0.5f, w - 9.0f, 1.0f));
    return shape;
}

void strokeHeaderChrome (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float width)
{
    g.setColour (colour);
    g.strokePath (shape, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void strokeIcon (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area, float z, juce::Colour colour)
{
    // A size of zero or less can really arrive: pairIconSize goes negative on a button lower than
    // 8 scaled pixels. The empty clip test also ends the work early when strokeIconInHalf is asked
    // for a half outside the area being repainted.
    if (g.getClipBounds ().isEmpty () || path.isEmpty () || z <= 0.0f)
        return;
    // Scales the grid first and then moves it, so grid point (12, 12) lands on the centre of the
    // area. With an area 40 by 30 and z = 16, the offset is (12, 7) and 12 grid units become 8
    // pixels, giving (20, 15).
    const auto t = juce::AffineTransform::scale (z / 24.0f).translated (area.getCentreX () - z / 2.0f,
                                                                        area.getCentreY () - z / 2.0f);
    g.setColour (colour);
    // The transform moves the path's points but does not widen the stroke, so the width is scaled
    // by hand: 2 grid units at z = 16 are 1.33 pixels.
    g.strokePath (
        path, juce::PathStrokeType (2.0f * z / 24.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), t);
}

// Draws the whole icon centred in the full area and lets the clip remove the other half, so two
// calls with different colours join exactly at the middle.
void strokeIconInHalf (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area, float z,
                       juce::Colour colour, bool leftHalf)
{
    const float cx = area.getCentreX ();
    const float left = leftHalf ? juce::jmin (cx, area.getX ()) : cx;
    const float right = leftHalf ? cx : juce::jmax (area.getRight (), cx);
    // Rounding outwards keeps partly covered pixels. With an area 31 wide the middle is 15.5, the
    // left half clips to 0..16 and the right to 15..31, so column 15 is painted by both calls.
    const int x0 = (int) std::floor (left), x1 = (int) std::ceil (right);
    const int y0 = (int) std::floor (area.getY ()), y1 = (int) std::ceil (area.getBottom ());
    // Restores the clip on return; without it the second half would be drawn inside the first
    // half's clip and vanish.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (x0, y0, x1 - x0, y1 - y0);
    strokeIcon (g, path, area, z, colour);
}

//==================================================================================================
SynthTabButton::SynthTabButton () : HeaderButtonBase ("SYNTH", "Switch between Piano Roll and Synth view", {}) {}

// Replaces the base rule: the right button acts at once on the press, while the left one waits for
// a release inside.
void SynthTabButton::mouseDown (const juce::MouseEvent& e)
{
    if (isRightClick (e))
        fire (onRightClick);
    repaint ();
}

void SynthTabButton::mouseUp (const juce::MouseEvent& e)
{
    repaint ();
    // The right button has already fired on its press, so its release must be left out here or one
    // right click would run both callbacks.
    if (! isRightClick (e) && isInside (e))
        fire (onClick);
}

void SynthTabButton::paint (juce::Graphics& g)
{
    const auto shape = paintHeaderChrome (g, getWidth (), getHeight (), hovered (*this));
    const auto accent = Theme::get ().accent ();
    strokeHeaderChrome (g, shape, withAlphaByte (accent, 178), 1.0f);
    g.setColour (accent);
    g.setFont (displayFont (15.0f));
    // Too long for the tab, the name ends in an ellipsis, which may take the arrow with it.
    g.drawText (label + juce::String::fromUTF8 ("  \xe2\x96\xbe"),
                juce::Rectangle<int> (6, 0, juce::jmax (getWidth () - 12, 0), getHeight ()),
                juce::Justification::centred, true);
}

FileButton::FileButton () : HeaderButtonBase ("FILE", "File menu", pressButton) {}

void FileButton::paint (juce::Graphics& g)
{
    const auto shape = paintHeaderChrome (g, getWidth (), getHeight (), hovered (*this));
    strokeHeaderChrome (g, shape, headerChromeBorderColour (), 0.8f);
    g.setColour (juce::Colour (0xffd0d8e0));
    g.setFont (displayFont (13.0f));
    g.drawText (label, getLocalBounds (), juce::Justification::centred, true);
}

UndoRedoButton::UndoRedoButton () : HeaderButtonBase ("<", {}, repaintingRelease) {}

// Overridden to add the enabled test. That flag belongs to this class and is not the Component's
// own enablement, so a disabled button still gets pointer events and repaints.
void UndoRedoButton::mouseUp (const juce::MouseEvent& e)
{
    repaint ();
    if (enabled && isInside (e))
        fire (onClick);
}

void UndoRedoButton::paint (juce::Graphics& g)
{
    // A disabled button never looks hovered, neither in its background nor in its arrow.
    const bool hover = hovered (*this) && enabled;
    const auto shape = paintHeaderChrome (g, getWidth (), getHeight (), hover);
    const auto border = headerChromeBorderColour ();
    strokeHeaderChrome (g, shape, enabled ? border : withAlphaByte (border, 128), 0.8f);

    const float w = clampedSize (getWidth ()), h = clampedSize (getHeight ());
    // Pixels per grid unit: the 24-unit arrow takes 62 % of the shorter side.
    const float m = juce::jmin (w, h) * 0.62f / 24.0f;
    // Redo is the same arrow mirrored about the middle of the grid: the head's tip at 4 moves to
    // 20 and its ends at 9 move to 15.
    auto x = [this] (float u) { return isRedo ? 24.0f - u : u; };
    juce::Path arrow;
    arrow.startNewSubPath (x (9.0f), 14.0f);
    arrow.lineTo (x (4.0f), 9.0f);
    arrow.lineTo (x (9.0f), 4.0f);
    arrow.startNewSubPath (x (4.0f), 9.0f);
    arrow.lineTo (x (14.5f), 9.0f);
    arrow.cubicTo (x (17.5f), 9.0f, x (20.0f), 11.5f, x (20.0f), 14.5f);
    arrow.cubicTo (x (20.0f), 17.5f, x (17.5f), 20.0f, x (14.5f), 20.0f);
    arrow.lineTo (x (11.0f), 20.0f);
    // The steps apply from left to right: the grid's centre goes to the origin, is scaled there,
    // and then moves to the button's centre. Scaling before the first step would push the arrow
    // off centre.
    const auto t =
        juce::AffineTransform::translation (-12.0f, -12.0f).scaled (m).translated (w / 2.0f + 0.5f, h / 2.0f + 0.5f);
    g.setColour (enabled ? juce::Colour (hover ? 0xffffffffu : 0xffd0d8e0u) : juce::Colour (0xff5b6577));
    g.strokePath (arrow, juce::PathStrokeType (2.0f * m, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  t);
}

SettingsButton::SettingsButton () : HeaderButtonBase ("*", "Preferences", pressButton) {}

void SettingsButton::paint (juce::Graphics& g)
{
    const bool hover = hovered (*this);
    const auto shape = paintHeaderChrome (g, getWidth (), getHeight (), hover);
    strokeHeaderChrome (g, shape, headerChromeBorderColour (), 0.8f);
    const float w = clampedSize (getWidth ()), h = clampedSize (getHeight ());
    const float v = 0.58f * juce::jmin (w, h) / 24.0f;
    // A side of one pixel or less leaves no room for the gear, so only the background and border
    // are painted.
    if (v <= 0.0f)
        return;
    const auto gear = gearIconPath ();
    const auto t =
        juce::AffineTransform::translation (-12.0f, -12.0f).scaled (v).translated (w / 2.0f + 0.5f, h / 2.0f + 0.5f);
    const auto colour = juce::Colour (hover ? 0xffe0e8f0u : 0xffd0d8e0u);
    const juce::PathStrokeType stroke (1.5f * v, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (colour);
    g.strokePath (gear, stroke, t);
    // The hub is drawn directly in pixels and not through the transform, so its radius of 3 grid
    // units and its line of 1.5 are multiplied by v here to match the gear.
    g.drawEllipse (w / 2.0f + 0.5f - 3.0f * v, h / 2.0f + 0.5f - 3.0f * v, 6.0f * v, 6.0f * v, 1.5f * v);
}

FullscreenButton::FullscreenButton () : HeaderButtonBase ("[]", "Fullscreen (F11)", pressOnly) {}

void FullscreenButton::mouseEnter (const juce::MouseEvent&)
{
    // The tooltip is refreshed on entry because the window's state can change without this button
    // being clicked. With no callback set, the window counts as not fullscreen.
    setTooltip (isFullscreen && isFullscreen () ? "Exit fullscreen (F11)" : "Fullscreen (F11)");
    repaint ();
}

void FullscreenButton::paint (juce::Graphics& g)
{
    const bool hover = hovered (*this);
    const auto shape = paintHeaderChrome (g, getWidth (), getHeight (), hover);
    strokeHeaderChrome (g, shape, headerChromeBorderColour (), 0.8f);
    const float w = clampedSize (getWidth ()), h = clampedSize (getHeight ());
    const float t = 0.54f * juce::jmin (w, h);
    const bool full = isFullscreen && isFullscreen ();
    drawIconPath (g,
                  full ? "M14 10 21 3 M20 10 14 10 14 4 M3 21 10 14 M4 14 10 14 10 20"
                       : "M15 15 21 21 M15 9 21 3 M21 16v5h-5 M21 8V3h-5 M3 16v5h5 M3 21 9 15 M3 8V3h5 M9 9 3 3",
                  juce::Rectangle<float> (t, t).withCentre ({w / 2.0f + 0.5f, h / 2.0f + 0.5f}),
                  juce::Colour (hover ? 0xffe0e8f0u : 0xffd0d8e0u), 2.0f);
}

MixerNavButton::MixerNavButton () : HeaderButtonBase ("MIX", "Mixer", releaseButton) {}

void MixerNavButton::paint (juce::Graphics& g)
{
    const bool hover = hovered (*this), active = isActive && isActive ();
    const auto shape = paintHeaderChrome (g, getWidth (), getHeight (), hover);
    strokeNavBorder (g, shape, active);
    const float w = clampedSize (getWidth ()), h = clampedSize (getHeight ());
    const auto k = navColour (active, hover);
    // Everything is rounded to whole pixels so that the bars have sharp edges. A button of 30 by
    // 26 gives w = 29, h = 25 and a = 14: tracks at x = 8, 15 and 22, each 1 wide and 14 high,
    // with knobs of 5 by 3.
    const int a = juce::roundToInt (0.56f * juce::jmin (w, h));
    const int cx = juce::roundToInt (w / 2.0f + 0.5f), cy = juce::roundToInt (h / 2.0f + 0.5f);
    const int d = juce::roundToInt (0.5f * (float) a);
    // The lower limits keep knobs and tracks visible when a small button would round them to
    // nothing.
    const int kw = juce::jmax (juce::roundToInt (0.36f * (float) a), 3);
    const int kh = juce::jmax (juce::roundToInt (0.2f * (float) a), 2);
    const int tw = juce::jmax (juce::roundToInt (0.08f * (float) a), 1), ht = tw / 2;
    const int xs[] = {cx - d, cx, cx + d};
    // Knob positions as fractions of the track height from its middle, positive being lower: the
    // left knob sits low, the middle one high and the right one just below centre.
    const float offsets[] = {0.24f, -0.24f, 0.06f};
    for (int i = 0; i < 3; ++i)
    {
        // The dim track goes first so that the full-strength knob covers it.
        g.setColour (withAlphaByte (k, 115));
        g.fillRect (xs[i] - ht, cy - d, tw, a);
        g.setColour (k);
        g.fillRect (juce::roundToInt ((float) xs[i] - (float) kw / 2.0f),
                    juce::roundToInt ((float) cy + offsets[i] * (float) a - (float) kh / 2.0f), kw, kh);
    }
}

PlaylistNavButton::PlaylistNavButton () : HeaderButtonBase ("PL", "Playlist", releaseButton) {}

void PlaylistNavButton::paint (juce::Graphics& g)
{
    const bool hover = hovered (*this), active = isActive && isActive ();
    const auto shape = paintHeaderChrome (g, getWidth (), getHeight (), hover);
    strokeNavBorder (g, shape, active);
    const float w = clampedSize (getWidth ()), h = clampedSize (getHeight ());
    const auto k = navColour (active, hover);
    const float u = 0.62f * juce::jmin (w, h);
    // The icon is a square of side u about the button's centre, and the offsets below are
    // fractions of u. The middle bar starts at 0.34 and is 0.66 long, so it ends flush with the
    // line above.
    const float x0 = w / 2.0f + 0.5f - u / 2.0f, cy = h / 2.0f + 0.5f, y0 = cy - 0.2f * u;
    g.setColour (withAlphaByte (k, 115));
    g.drawLine (x0, cy - 0.42f * u, x0 + u, cy - 0.42f * u, 1.2f);
    g.setColour (k);
    g.fillRoundedRectangle (x0, y0, 0.62f * u, 0.17f * u, 1.4f);
    g.fillRoundedRectangle (x0 + 0.34f * u, y0 + 0.27f * u, 0.66f * u, 0.17f * u, 1.4f);
    g.fillRoundedRectangle (x0 + 0.14f * u, y0 + 0.54f * u, 0.44f * u, 0.17f * u, 1.4f);
}

//==================================================================================================
namespace
{
/** One half of the Follow/Reveal segmented control: its fill, highlight, outline and divider. */
void paintPairFace (juce::Graphics& g, const juce::Component& c, bool on, bool leftHalf)
{
    // The left half has the rounded top-left and cut bottom-left corner, the right half the cut
    // top-right and rounded bottom-right one, and their inner edges are straight. Side by side
    // they make the same silhouette as paintHeaderChrome, so a change to the corner sizes there
    // belongs here too.
    const auto& theme = Theme::get ();
    const float w = clampedSize (c.getWidth ()), h = clampedSize (c.getHeight ());
    const bool hover = hovered (c);
    juce::Path shape;
    if (leftHalf)
    {
        shape.startNewSubPath (4.5f, 0.5f);
        shape.lineTo (w + 0.5f, 0.5f);
        shape.lineTo (w + 0.5f, h + 0.5f);
        shape.lineTo (7.5f, h + 0.5f);
        shape.lineTo (0.5f, h + 0.5f - 7.0f);
        shape.lineTo (0.5f, 4.5f);
        shape.quadraticTo (0.5f, 0.5f, 4.5f, 0.5f);
    }
    else
    {
        shape.startNewSubPath (0.5f, 0.5f);
        shape.lineTo (w + 0.5f - 7.0f, 0.5f);
        shape.lineTo (w + 0.5f, 7.5f);
        shape.lineTo (w + 0.5f, h + 0.5f - 4.0f);
        shape.quadraticTo (w + 0.5f, h + 0.5f, w + 0.5f - 4.0f, h + 0.5f);
        shape.lineTo (0.5f, h + 0.5f);
    }
    shape.closeSubPath ();
    const auto p = theme.playColour ();
    juce::Colour outline;
    if (on)
    {
        g.setGradientFill (
            juce::ColourGradient::vertical (darkened (p, 0.9090909f), 0.5f, darkened (p, 0.71428573f), h + 0.5f));
        g.fillPath (shape);
        g.setColour (withAlphaByte (juce::Colours::white, 46));
        g.fillRect (juce::Rectangle<float> (leftHalf ? 4.5f : 0.5f, 0.5f, juce::jmax (w - 4.0f, 0.0f), 1.5f));
        outline = darkened (p, 0.6666667f);
    }
    else
    {
        const auto top = theme.buttonColour (juce::Colour (hover ? 0xe8101722u : 0xe0080c14u), hover);
        const auto bottom = hover ? juce::Colour (0xf0060d18) : theme.buttonBorderColour (juce::Colour (0xf0040810));
        g.setGradientFill (juce::ColourGradient::vertical (top, 0.5f, bottom, h + 0.5f));
        g.fillPath (shape);
        g.setColour (theme.buttonOverlayColour (juce::Colour (0x15ffffff)));
        // The highlight follows the straight part of the top edge: the left half starts after its
        // 4-pixel curve and runs to the inner edge, the right half stops where its 7-pixel cut
        // begins.
        g.fillRect (juce::Rectangle<float> (leftHalf ? 4.5f : 0.5f, 0.5f,
                                            juce::jmax (w - (leftHalf ? 4.0f : 7.0f), 0.0f), 1.0f));
        outline = headerChromeBorderColour ();
    }
    g.setColour (outline);
    g.strokePath (shape, juce::PathStrokeType (0.8f));
    // True only for h above 4, which keeps the divider's height of h - 4 positive.
    if (h + 0.5f - 2.0f > 2.5f)
    {
        g.setColour (headerChromeBorderColour ());
        // Each half paints its own side of the divider, in its last or first pixel column. On a
        // left half 40 wide, w is 39 and the line fills column 39; the right half uses column 0.
        g.fillRect (juce::Rectangle<float> (leftHalf ? (float) (int) (w + 0.5f) : 0.0f, 2.5f, 1.0f, h - 4.0f));
    }
}

juce::Colour pairIconColour (bool on)
{
    // Only the lit face needs the skin's help: its fill is the play colour, and the icon turns
    // dark on skins with a light toolbar and white on others.
    if (! on)
        return juce::Colour (0xffb4b4b4);
    return Theme::get ().currentSkin ().isToolbarLight () ? juce::Colour (0xff0b1220) : juce::Colours::white;
}

float pairIconSize (const juce::Component& c)
{
    const float s = currentUiScale ();
    // Leaves 4 scaled pixels above and below, up to 16. At scale 1 a height of 22 gives 14 and a
    // height of 30 gives 16.
    return juce::jmin ((float) c.getHeight () - 8.0f * s, 16.0f * s);
}
} // namespace

FollowButton::FollowButton () : HeaderButtonBase ("F", "Follow playback", pressButton) {}

void FollowButton::paint (juce::Graphics& g)
{
    paintPairFace (g, *this, on, true);
    juce::Path icon;
    static constexpr float pts[][2] = {{11, 9},
                                       {12, 8},
                                       {12, 4.707f},
                                       {13.207f, 4.207f},
                                       {20.147f, 11.147f},
                                       {20.147f, 12.854f},
                                       {13.207f, 19.794f},
                                       {12, 19.294f},
                                       {12, 16},
                                       {11, 15},
                                       {9, 15},
                                       {8, 14},
                                       {8, 10},
                                       {9, 9}};
    icon.startNewSubPath (pts[0][0], pts[0][1]);
    for (size_t i = 1; i < std::size (pts); ++i)
        icon.lineTo (pts[i][0], pts[i][1]);
    icon.closeSubPath ();
    // The bar behind the arrow is a separate open line, so it is not joined to the closed outline.
    icon.startNewSubPath (4.0f, 9.0f);
    icon.lineTo (4.0f, 15.0f);
    const float z = pairIconSize (*this);
    const float w = (float) getWidth (), h = (float) getHeight ();
    // The shadow is the same icon one pixel lower, drawn first so that the real one lies over it;
    // light toolbars go without.
    if (! Theme::get ().currentSkin ().isToolbarLight ())
        strokeIcon (g, icon, {0.0f, 1.0f, w, h}, z, withAlphaByte (juce::Colours::black, 102));
    strokeIcon (g, icon, {0.0f, 0.0f, w, h}, z, pairIconColour (on));
}

RevealButton::RevealButton ()
    : HeaderButtonBase (
        "R", juce::String::fromUTF8 ("Reveal mode \xe2\x80\x94 highlights active notes during playback"), pressButton)
{
}

void RevealButton::paint (juce::Graphics& g)
{
    paintPairFace (g, *this, on, false);
    juce::Path eye;
    eye.startNewSubPath (2.0f, 12.0f);
    eye.quadraticTo (7.0f, 4.6f, 12.0f, 4.6f);
    eye.quadraticTo (17.0f, 4.6f, 22.0f, 12.0f);
    eye.quadraticTo (17.0f, 19.4f, 12.0f, 19.4f);
    eye.quadraticTo (7.0f, 19.4f, 2.0f, 12.0f);
    eye.closeSubPath ();
    // The pupil, a circle of radius 3 about the grid's centre, is added to a copy because the
    // shadow below uses the outline alone.
    auto whole = eye;
    whole.addEllipse (9.0f, 9.0f, 6.0f, 6.0f);
    const float z = pairIconSize (*this);
    const float w = (float) getWidth (), h = (float) getHeight ();
    const auto c = pairIconColour (on);
    const auto shadow = withAlphaByte (juce::Colours::black, 102);
    strokeIconInHalf (g, eye, {0.0f, 1.0f, w, h}, z, shadow, true);
    strokeIconInHalf (g, eye, {0.0f, 1.0f, w, h}, z, shadow, false);
    strokeIconInHalf (g, whole, {0.0f, 0.0f, w, h}, z, c, true);
    // The right half is the same eye at 28 % of the icon's alpha: an opaque colour goes from 255
    // to 71. That contrast against the full-strength left half is the point of drawing in halves.
    strokeIconInHalf (g, whole, {0.0f, 0.0f, w, h}, z, withAlphaByte (c, juce::roundToInt (c.getAlpha () * 0.28f)),
                      false);
    g.setColour (withAlphaByte (c, juce::roundToInt (c.getAlpha () * 0.85f)));
    // The upright line hides the seam, including the column both halves paint when the width is
    // odd.
    g.drawLine (w / 2.0f, h / 2.0f - 0.42f * z, w / 2.0f, h / 2.0f + 0.42f * z, 1.4f);
}

//==================================================================================================
juce::Rectangle<float> ViewSwitchTip::closeSquareForSize () const noexcept
{
    // The bubble's top lies 8 below the stem and its bottom one pixel above the component's. At
    // 300 by 40 without a stem, the top is 8, the right edge 299 and the side 31, so the square
    // spans x 268..299 and y 8..39. Too little height gives an empty square and not a negative
    // one.
    const float top = stemLength + 8.0f, right = (float) juce::jmax (getWidth () - 2, 0) + 1.0f;
    const float body = juce::jmax ((float) getHeight () - stemLength - 9.0f, 0.0f);
    return {right - body, top, body, body};
}

void ViewSwitchTip::paint (juce::Graphics& g)
{
    const auto accent = Theme::get ().accent ();
    const float stem = stemLength, ax = anchorX, w = (float) getWidth ();
    if (stem > 0.0f)
    {
        // The stem follows the anchor but stays at least 10 pixels from either side.
        const float x = ax < 10.0f ? 10.0f : juce::jmin (w - 10.0f, ax);
        g.setColour (accent.withAlpha ((juce::uint8) 204));
        g.fillRect (juce::Rectangle<float> (x - 1.5f, 0.0f, 3.0f, stem + 8.0f));
    }
    // Kept so that mouseUp tests a click against the square the user saw.
    closeSquare = closeSquareForSize ();
    const float top = closeSquare.getY (), right = closeSquare.getRight (), body = closeSquare.getHeight ();
    const float bottom = top + body, x0 = closeSquare.getX ();

    juce::Path outline;
    outline.startNewSubPath (6.0f, top);
    if (stem <= 0.0f)
    {
        // The limits keep the arrow's base, 7 to each side, on the straight part of the top edge.
        // At 13 it starts at x = 6, where the outline begins, and at right - 12 it ends at right -
        // 5, where the corner curve begins.
        const float ac = ax < 13.0f ? 13.0f : juce::jmin (right - 12.0f, ax);
        outline.lineTo (ac - 7.0f, top);
        outline.lineTo (ac, top - 6.5f);
        outline.lineTo (ac + 7.0f, top);
    }
    outline.lineTo (right - 5.0f, top);
    outline.quadraticTo (right, top, right, top + 5.0f);
    outline.lineTo (right, bottom - 5.0f);
    outline.quadraticTo (right, bottom, right - 5.0f, bottom);
    outline.lineTo (6.0f, bottom);
    outline.quadraticTo (1.0f, bottom, 1.0f, bottom - 5.0f);
    outline.lineTo (1.0f, top + 5.0f);
    outline.quadraticTo (1.0f, top, 6.0f, top);
    outline.closeSubPath ();
    g.setColour (juce::Colour (0xea0f1523));
    g.fillPath (outline);
    g.setColour (accent.withAlpha ((juce::uint8) 204));
    g.strokePath (outline, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (juce::Colour (0xffdbe4f0));
    g.setFont (makeUiFont (13.0f));
    // The text starts at 12 and its box is x0 - 12 wide, so it ends at the close square. At a
    // bubble too narrow for that, the width stops at 0.
    g.drawText (text, juce::Rectangle<float> (juce::jmin (x0, 1.0f) + 11.0f, top, juce::jmax (x0 - 12.0f, 0.0f), body),
                juce::Justification::centredLeft, false);
    if (body > 10.0f)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
        g.fillRect (juce::Rectangle<float> ((float) (int) x0, top + 5.0f, 1.0f, body - 10.0f));
    }
    const float cx = x0 + body / 2.0f, cy = top + body / 2.0f;
    g.setColour (juce::Colour (0xffc3cfdd));
    g.drawLine (cx - 4.0f, cy - 4.0f, cx + 4.0f, cy + 4.0f, 1.7f);
    g.drawLine (cx + 4.0f, cy - 4.0f, cx - 4.0f, cy + 4.0f, 1.7f);
}

bool ViewSwitchTip::hitTest (int, int y)
{
    // The limit is one pixel above the bubble's top edge, so most of the small arrow lets clicks
    // through as well. JUCE offers a point refused here to whatever lies behind.
    return (float) y >= stemLength + 7.0f;
}

void ViewSwitchTip::mouseMove (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ViewSwitchTip::mouseUp (const juce::MouseEvent& e)
{
    if (! getLocalBounds ().contains (e.getPosition ()))
        return;
    // The stored square is empty until the first paint, so it is worked out from the current size
    // in that case.
    const auto box = closeSquare.isEmpty () ? closeSquareForSize () : closeSquare;
    const auto p = e.position;
    // The close square is tested first and keeps its clicks: with no onClose set, a click there
    // does nothing and does not switch the view.
    if (p.x >= box.getX () && p.y >= box.getY () && p.x < box.getRight () && p.y < box.getBottom ())
    {
        if (onClose)
            onClose ();
    }
    else if (onClick)
        onClick ();
}

} // namespace quirkstave
