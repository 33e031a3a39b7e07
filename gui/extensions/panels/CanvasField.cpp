/*
 * Paints a list of shapes given as juce::var objects and reports mouse actions back in the same
 * field units, with y growing upwards. setDrawList keeps the list and decides whether a timer is
 * needed; the timer compares the play position with the last one and repaints only when the
 * picture would change. Painting uses the stored lastPlayPosition rather than asking again, so a
 * frame has one position throughout. Drags are held back and merged, then delivered in order with
 * the presses and releases around them.
 */
#include "gui/extensions/panels/CanvasField.h"
#include "settings/UiScale.h"

#include "appearance/Theme.h"
#include "gui/extensions/panels/PanelColours.h"
#include "gui/extensions/panels/PanelControls.h"
#include "gui/kit/UiFonts.h"

#include <cmath>
#include <map>

namespace quirkstave
{

namespace
{
// Moves each channel about 41% of the way to 255 and keeps the alpha: 0 becomes 105, and 255 stays
// 255.
juce::Colour brightened (juce::Colour c)
{
    auto channel = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0 - (255.0 - v) * 0.588235259); };
    return juce::Colour (channel (c.getRed ()), channel (c.getGreen ()), channel (c.getBlue ()), c.getAlpha ());
}

// Scales the alpha the colour already has instead of replacing it: alpha 240 with factor 0.5 gives
// 120. Callers keep the factor within 0 to 1, so the result never goes below zero.
juce::Colour withFactor (juce::Colour c, double factor)
{
    return c.withAlpha ((juce::uint8) std::min (255, (int) std::round (c.getAlpha () * factor)));
}

// Looked up once: a shape is read a dozen times per paint.
const juce::Identifier typeKey ("type");
const juce::Identifier alphaKey ("alpha");
const juce::Identifier widthKey ("width");
const juce::Identifier fillKey ("fill");
const juce::Identifier strokeKey ("stroke");
const juce::Identifier litFillKey ("litFill");
const juce::Identifier litStrokeKey ("litStroke");
const juce::Identifier whenKey ("when");
const juce::Identifier startKey ("start");
const juce::Identifier endKey ("end");
const juce::Identifier colorKey ("color");
const juce::Identifier xKey ("x");
const juce::Identifier yKey ("y");
const juce::Identifier wKey ("w");
const juce::Identifier hKey ("h");
const juce::Identifier x1Key ("x1");
const juce::Identifier y1Key ("y1");
const juce::Identifier x2Key ("x2");
const juce::Identifier y2Key ("y2");
const juce::Identifier rKey ("r");
const juce::Identifier pointsKey ("points");
const juce::Identifier closedKey ("closed");
const juce::Identifier sizeKey ("size");
const juce::Identifier boldKey ("bold");
const juce::Identifier alignKey ("align");
const juce::Identifier textKey ("text");

// Booleans are left out on purpose of the number kinds, so true read through shapeNumber is 0.
// shapeFlag therefore has to test for a boolean first.
bool isNumber (const juce::var& v)
{
    return v.isDouble () || v.isInt () || v.isInt64 ();
}

// A shape's value of another kind is converted: text holding a number is that number, anything
// else that is no number is 0.
double shapeNumber (const juce::var& v)
{
    if (isNumber (v))
        return (double) v;
    return v.isString () ? v.toString ().trim ().getDoubleValue () : 0.0;
}

// The fallback stands in only for a missing key. A key that is present with an unusable value
// gives 0: no width means 1.5, but a null width becomes 0 and is then raised to 0.5 by the
// caller's limit.
double shapeNumber (const juce::var& shape, const juce::Identifier& key, double fallback)
{
    return shape.hasProperty (key) ? shapeNumber (shape[key]) : fallback;
}

// Accepts a boolean or any non-zero number, also as text, so "1" is true. The word "true" as text
// holds no number and counts as false, as does a missing key.
bool shapeFlag (const juce::var& shape, const juce::Identifier& key)
{
    const auto& v = shape[key];
    return v.isBool () ? (bool) v : shapeNumber (v) != 0.0;
}
} // namespace

// Reads a palette name, "accent", or hex digits after "#", ignoring case and outer spaces. On
// failure it returns false and leaves out untouched; callers rely on that by putting their default
// colour in out first.
bool canvasColour (const juce::var& value, juce::Colour& out)
{
    if (! value.isString ())
        return false;
    auto text = value.toString ().trim ().toLowerCase ();
    static const std::pair<const char*, juce::uint32> named[] = {
        {"ink", 0xffe2e8f0},  {"muted", 0xff94a3b8}, {"faint", 0xff64748b}, {"line", 0xff334155}, {"edge", 0xff475569},
        {"well", 0xf0040810}, {"red", 0xffef4444},   {"amber", 0xfff59e0b}, {"blue", 0xff3b82f6}};
    if (text == "accent")
    {
        // Asked of the theme at each call, so a changed accent shows at the next paint.
        out = Theme::get ().accent ();
        return true;
    }
    for (const auto& [name, argb] : named)
        if (text == name)
        {
            out = juce::Colour (argb);
            return true;
        }
    if (! text.startsWithChar ('#'))
        return false;
    while (text.startsWithChar ('#'))
        text = text.substring (1);
    if ((text.length () != 6 && text.length () != 8) || ! text.containsOnly ("0123456789abcdef"))
        return false;
    // The alpha comes last in the text but first in juce::Colour: "#3b82f680" gives rgb 0x3b82f6
    // and alpha 0x80, joined as 0x803b82f6. Six digits mean fully opaque.
    const auto rgb = (juce::uint32) text.substring (0, 6).getHexValue32 ();
    const auto alpha = text.length () == 8 ? (juce::uint32) text.substring (6).getHexValue32 () : 0xffu;
    out = juce::Colour ((alpha << 24) | rgb);
    return true;
}

bool isShapeLit (const juce::var& shape, double position)
{
    // A negative position means there is nothing to follow, so no shape is lit.
    if (position < 0.0 || ! shape.isObject ())
        return false;
    const auto* when = shape[whenKey].getArray ();
    if (when == nullptr || when->size () < 2)
        return false;
    // The end is not part of the range. With [0, 4] and [4, 8] side by side, position 4 lights
    // only the second shape.
    return shapeNumber ((*when)[0]) <= position && position < shapeNumber ((*when)[1]);
}

CanvasField::CanvasField ()
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

CanvasField::~CanvasField ()
{
    // Both are stopped first, so no late drag or timer tick reaches a field that is being taken
    // apart.
    cancelPendingUpdate ();
    stopTimer ();
}

double CanvasField::currentPlayPosition () const
{
    return playPosition ? playPosition () : -1.0;
}

// Replaces the whole list; a value that is not an array leaves the field empty. Entries past
// maxShapes are dropped, and one that is no object keeps its place in the list but draws nothing.
void CanvasField::setDrawList (const juce::var& list)
{
    drawList = juce::var ();
    hasTimedShapes = hasPlayhead = false;
    if (const auto* array = list.getArray ())
    {
        juce::Array<juce::var> kept;
        kept.ensureStorageAllocated (std::min (array->size (), maxShapes));
        for (int i = 0; i < std::min (array->size (), maxShapes); ++i)
        {
            const auto& shape = array->getReference (i);
            kept.add (shape);
            if (shape.isObject ())
            {
                const bool playhead = controlText (shape, typeKey) == "playhead";
                hasPlayhead = hasPlayhead || playhead;
                // A playhead moves with every change of position, while a shape with "when"
                // matters only as it lights up or goes out. The two flags keep these cases apart
                // for checkPlayPosition.
                hasTimedShapes = hasTimedShapes || playhead || shape[whenKey].isArray ();
            }
        }
        drawList = juce::var (kept);
    }
    // About 30 checks a second, and only for a list that depends on the play position.
    if (hasTimedShapes)
        startTimer (33);
    else
        stopTimer ();
    // Has to come after drawList is set, since litShapeKey reads it. A key left from the old list
    // would make the next check compare two different lists.
    lastPlayPosition = currentPlayPosition ();
    litKey = litShapeKey (lastPlayPosition);
    repaint ();
}

// Lists the indices of the lit shapes, such as "0,2,", so that comparing two texts tells whether
// the lit set changed.
juce::String CanvasField::litShapeKey (double position) const
{
    juce::String key;
    if (const auto* array = drawList.getArray ())
        for (int i = 0; i < array->size (); ++i)
            if (isShapeLit (array->getReference (i), position))
                key << i << ",";
    return key;
}

// Returns true when it asked for a repaint. Without a playhead, a new position that lights the
// same shapes does not count as a change.
bool CanvasField::checkPlayPosition ()
{
    const double p = currentPlayPosition ();
    const auto key = litShapeKey (p);
    const bool moved = hasPlayhead && ! (p == lastPlayPosition);
    if (key != litKey || moved)
    {
        litKey = key;
        lastPlayPosition = p;
        repaint ();
        return true;
    }
    // Stored even without a repaint, because drawShapes uses it the next time the field is painted
    // for some other reason.
    lastPlayPosition = p;
    return false;
}

void CanvasField::timerCallback ()
{
    checkPlayPosition ();
}

// Turns pixels into field units, with y flipped: in a field 100 high with a y range of 0 to 10,
// pixel 25 is 7.5. A drag that leaves the field is held at its edge, and the minimum size of 1
// avoids dividing by zero. The returned var owns the new object.
juce::var CanvasField::makePointerEvent (const juce::String& phase, const juce::MouseEvent& e) const
{
    const double w = std::max (1, getWidth ()), h = std::max (1, getHeight ());
    auto* object = new juce::DynamicObject ();
    object->setProperty ("phase", phase);
    object->setProperty ("x", xMin + (xMax - xMin) * juce::jlimit (0.0, 1.0, e.position.x / w));
    object->setProperty ("y", yMin + (yMax - yMin) * juce::jlimit (0.0, 1.0, 1.0 - e.position.y / h));
    object->setProperty ("button", e.mods.isRightButtonDown () ? "right" : "left");
    object->setProperty ("shift", e.mods.isShiftDown ());
    object->setProperty ("alt", e.mods.isAltDown ());
    return juce::var (object);
}

// Delivers a waiting drag at once, so that it reaches the receiver before the press or release
// that follows it.
void CanvasField::flushPendingDrag ()
{
    if (pendingDrag.isVoid ())
        return;
    cancelPendingUpdate ();
    // Taken out before the call, so a callback that leads back here cannot send the same drag
    // twice.
    auto event = pendingDrag;
    pendingDrag = juce::var ();
    if (onPointer)
        onPointer (event);
}

void CanvasField::handleAsyncUpdate ()
{
    auto event = pendingDrag;
    pendingDrag = juce::var ();
    if (! event.isVoid () && onPointer)
        onPointer (event);
}

void CanvasField::mouseDown (const juce::MouseEvent& e)
{
    flushPendingDrag ();
    if (onPointer)
        onPointer (makePointerEvent ("down", e));
}

void CanvasField::mouseDrag (const juce::MouseEvent& e)
{
    // Overwrites a drag still waiting: however many moves arrive before the message loop gets to
    // handleAsyncUpdate, only the newest is sent.
    pendingDrag = makePointerEvent ("drag", e);
    triggerAsyncUpdate ();
}

void CanvasField::mouseUp (const juce::MouseEvent& e)
{
    flushPendingDrag ();
    if (onPointer)
        onPointer (makePointerEvent ("up", e));
}

// The way back from makePointerEvent, but without limits, so shapes may reach past the edges and
// be clipped. With an x range of 0 to 16 and a width of 320, x = 4 lands on pixel 80. Both ranges
// must have different ends, as their lengths are divisors.
juce::Point<float> CanvasField::toPixels (double x, double y) const noexcept
{
    const double w = getWidth (), h = getHeight ();
    return {(float) ((x - xMin) / (xMax - xMin) * w), (float) (h - (y - yMin) / (yMax - yMin) * h)};
}

void CanvasField::paint (juce::Graphics& g)
{
    const int w = getWidth (), h = getHeight ();
    g.fillAll (panelcolours::well);
    {
        juce::Graphics::ScopedSaveState state (g);
        // Keeps shapes off the 1 px border, which is drawn after the clip is restored. Shapes are
        // drawn in list order, so later ones lie on top.
        g.reduceClipRegion (1, 1, std::max (0, w - 2), std::max (0, h - 2));
        if (const auto* array = drawList.getArray ())
            for (int i = 0; i < std::min (array->size (), maxShapes); ++i)
                drawShapes (g, array->getReference (i));
    }
    g.setColour (panelcolours::edge);
    g.drawRect (getLocalBounds (), 1);
}

void CanvasField::drawShapes (juce::Graphics& g, const juce::var& shape) const
{
    if (! shape.isObject ())
        return;
    const auto type = controlText (shape, typeKey);
    const bool lit = isShapeLit (shape, lastPlayPosition);
    // A lit shape is drawn at full strength, whatever its own alpha says.
    const double alphaFactor = lit ? 1.0 : juce::jlimit (0.0, 1.0, shapeNumber (shape, alphaKey, 1.0));
    const float strokeWidth = (float) juce::jlimit (0.5, 12.0, shapeNumber (shape, widthKey, 1.5));
    juce::Colour fill, stroke, given;
    bool hasFill = canvasColour (shape[fillKey], fill), hasStroke = canvasColour (shape[strokeKey], stroke);
    const auto accent = Theme::get ().accent ();
    if (lit)
    {
        // A valid lit colour wins; otherwise the shape's normal colour is brightened.
        if (canvasColour (shape[litFillKey], given))
            fill = given, hasFill = true;
        else if (hasFill)
            fill = brightened (fill);
        if (canvasColour (shape[litStrokeKey], given))
            stroke = given, hasStroke = true;
        else if (hasStroke)
            stroke = brightened (stroke);
        // With no colours at all, a lit shape gets a bright accent fill. Text is left out because
        // it takes its colour from "color".
        if (! hasFill && ! hasStroke && type != "text")
            fill = brightened (accent), hasFill = true;
    }
    const juce::PathStrokeType strokeType (strokeWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const float w = (float) getWidth (), h = (float) getHeight ();
    auto num = [&shape] (const juce::Identifier& key, double fallback) { return shapeNumber (shape, key, fallback); };

    auto fillAndStroke = [&] (const juce::Path& path)
    {
        // A shape with only a stroke stays hollow; one with neither colour is filled with the
        // accent so that it can be seen.
        if (hasFill || ! hasStroke)
        {
            g.setColour (withFactor (hasFill ? fill : accent, alphaFactor));
            g.fillPath (path);
        }
        if (hasStroke)
        {
            g.setColour (withFactor (stroke, alphaFactor));
            g.strokePath (path, strokeType);
        }
    };

    if (type == "playhead")
    {
        const double s = num (startKey, 0.0), e = num (endKey, 0.0), p = lastPlayPosition;
        // Also guards the division below, since e > s rules out a zero length. Written as a
        // negated "all true", it turns away NaN values too.
        if (! (p >= 0.0 && e > s && s <= p && p < e))
            return;
        // Runs across the full width from start to end, without regard to the x range: start 0,
        // end 16, position 4 and width 320 give x = 80.
        const float x = (float) ((p - s) / (e - s) * w);
        juce::Colour colour (panelcolours::ink);
        canvasColour (shape[colorKey], colour);
        g.setColour (withFactor (colour, juce::jlimit (0.0, 1.0, num (alphaKey, 0.9))));
        g.fillRect (juce::Rectangle<float> (x - strokeWidth / 2.0f, 0.0f, strokeWidth, h));
    }
    else if (type == "rect")
    {
        // x and y name the lower left corner, as y grows upwards, so the top edge is at y + h.
        // Rectangle sorts two opposite corners, which lets w or h be negative.
        const auto a = toPixels (num (xKey, 0.0), num (yKey, 0.0) + num (hKey, 0.0));
        const auto b = toPixels (num (xKey, 0.0) + num (wKey, 0.0), num (yKey, 0.0));
        juce::Path path;
        path.addRectangle (juce::Rectangle<float> (a, b));
        fillAndStroke (path);
    }
    else if (type == "line")
    {
        juce::Path path;
        path.startNewSubPath (toPixels (num (x1Key, 0.0), num (y1Key, 0.0)));
        path.lineTo (toPixels (num (x2Key, 0.0), num (y2Key, 0.0)));
        g.setColour (withFactor (hasStroke ? stroke : panelcolours::muted, alphaFactor));
        g.strokePath (path, strokeType);
    }
    else if (type == "circle")
    {
        // The radius is in pixels, not field units, so a circle stays round whatever the two
        // ranges are.
        const float r = (float) juce::jlimit (0.5, 200.0, num (rKey, 4.0));
        const auto c = toPixels (num (xKey, 0.0), num (yKey, 0.0));
        juce::Path path;
        path.addEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
        fillAndStroke (path);
    }
    else if (type == "path")
    {
        const auto* points = shape[pointsKey].getArray ();
        if (points == nullptr || points->size () < 2)
            return;
        juce::Path path;
        bool started = false;
        for (int i = 0; i < std::min (points->size (), maxPathPoints); ++i)
        {
            // Only [x, y] pairs of numbers are points; anything else is passed over.
            const auto* pair = points->getReference (i).getArray ();
            // Stricter than shapeNumber: numbers held as text are not converted here. A skipped
            // entry leaves no gap, as the points on either side of it are joined, but it still
            // counts towards maxPathPoints.
            if (pair == nullptr || pair->size () != 2 || ! isNumber ((*pair)[0]) || ! isNumber ((*pair)[1]))
                continue;
            const auto p = toPixels ((double) (*pair)[0], (double) (*pair)[1]);
            if (! std::isfinite (p.x) || ! std::isfinite (p.y))
                continue;
            if (started)
                path.lineTo (p);
            else
                path.startNewSubPath (p);
            started = true;
        }
        if (! started)
            return;
        if (shapeFlag (shape, closedKey))
            path.closeSubPath ();
        // Differs from fillAndStroke: a path with no colours is drawn as an accent line, not
        // filled, since it is often an open curve.
        if (! hasFill && ! hasStroke)
        {
            g.setColour (withFactor (accent, alphaFactor));
            g.strokePath (path, strokeType);
            return;
        }
        if (hasFill)
        {
            g.setColour (withFactor (fill, alphaFactor));
            g.fillPath (path);
        }
        if (hasStroke)
        {
            g.setColour (withFactor (stroke, alphaFactor));
            g.strokePath (path, strokeType);
        }
    }
    else if (type == "text")
    {
        juce::Colour colour (panelcolours::ink);
        canvasColour (shape[colorKey], colour);
        const float size = (float) juce::jlimit (8.0, 32.0, num (sizeKey, 11.0));
        const bool bold = shapeFlag (shape, boldKey);
        const auto anchor = toPixels (num (xKey, 0.0), num (yKey, 0.0));
        const auto align = controlText (shape, alignKey);
        // The text sits in a box 400 px wide, placed so that the anchor is its left edge, its
        // right edge or, for any other align value, its middle. The box reaches one size above and
        // below the anchor, which centres the line on it.
        const float left = align == "left" ? anchor.x : (align == "right" ? anchor.x - 400.0f : anchor.x - 200.0f);
        const auto justification = align == "left"    ? juce::Justification::centredLeft
                                   : align == "right" ? juce::Justification::centredRight
                                                      : juce::Justification::centred;
        g.setColour (withFactor (colour, alphaFactor));
        // Fonts are made once per size and face, not once per text shape.
        static std::map<std::pair<float, int>, juce::Font> fonts;
        // The UI scale is part of the key, so a change of scale gets new fonts instead of the ones
        // made before it. The map is shared by all fields.
        const auto fontKey = std::make_pair (size * currentUiScale (), bold ? 1 : 0);
        auto found = fonts.find (fontKey);
        if (found == fonts.end ())
        {
            // Sizes come from the shapes and can take endless values, so the map is emptied once
            // it has grown past 64. That ends the old iterator, but found is set anew right after.
            if (fonts.size () > 64)
                fonts.clear ();
            found = fonts.emplace (fontKey, bold ? appBoldFont (size) : appFont (size)).first;
        }
        g.setFont (found->second);
        g.drawText (controlText (shape, textKey).substring (0, maxTextLength),
                    juce::Rectangle<float> (left, anchor.y - size, 400.0f, 2.0f * size), justification, false);
    }
}

} // namespace quirkstave
