/*
 * Draws the roll's top row (menu button, four icon buttons, playback segments, gear chip and Space
 * chip) and the separate collapsible playback box, and answers presses on both. The row's paint
 * lays its controls out from left to right and stores their rectangles, and press tests against
 * those, so a press is judged by what was last painted. The box works out its frame afresh for
 * painting and for presses, from the expanded flag that edgeControls holds for the roll component.
 * In both places a mode choice goes to the window's callback when one is set and straight to the
 * transport host otherwise. The host may be null, and the state then reads as AUTO with the output
 * on.
 */
#include "gui/roll/RollPlaybackHeader.h"
#include "gui/roll/pointer/RollMenus.h"

#include "appearance/HeaderDrawing.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollEdgeControls.h"
#include "gui/roll/RollModals.h"
#include "gui/roll/RollTriggerPanel.h"
#include "gui/roll/RollTuningSnap.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "model/ThreadContract.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Weighted brightness that follows the eye rather than the plain channel average. The weights add
// up to 1, so black gives 0 and white gives 1, while pure blue gives only about 0.26 and pure
// green about 0.83. Alpha plays no part.
float perceived (juce::Colour c) noexcept
{
    const float r = c.getFloatRed (), g = c.getFloatGreen (), b = c.getFloatBlue ();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

// Scales the three colour channels and keeps alpha. A factor above 1 is capped per channel, so a
// strong brightening can shift the hue once one channel reaches 1.
juce::Colour times (juce::Colour c, float k) noexcept
{
    return juce::Colour::fromFloatRGBA (juce::jmin (1.0f, c.getFloatRed () * k),
                                        juce::jmin (1.0f, c.getFloatGreen () * k),
                                        juce::jmin (1.0f, c.getFloatBlue () * k), c.getFloatAlpha ());
}

// The four flags run top left, top right, bottom left, bottom right, hence the repeated pair.
// Neighbouring segments join with square edges, and just the outer ends of a row are rounded.
juce::Path segmentShape (juce::Rectangle<float> r, bool roundLeft, bool roundRight)
{
    juce::Path p;
    p.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), 2.5f, 2.5f, roundLeft, roundRight,
                           roundLeft, roundRight);
    return p;
}

// The look of an unselected control: gradient, one bright line along the top, then the outline.
// The outline is stroked last so that it covers the ends of the gradient and the highlight.
void pillFill (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> r, juce::Colour skinButton,
               bool hasSkinButton)
{
    g.setGradientFill (juce::ColourGradient::vertical (headerPillColour (skinButton, hasSkinButton, true), r.getY (),
                                                       headerPillColour (skinButton, hasSkinButton, false),
                                                       r.getBottom ()));
    g.fillPath (shape);
    g.setColour (juce::Colour (0x15FFFFFF));
    // Inset by the 2.5 corner radius at both ends, so the line does not stick out past rounded
    // corners.
    g.fillRect (r.getX () + 2.5f, r.getY (), r.getWidth () - 5.0f, 1.0f);
    g.setColour (juce::Colour (0xFF475569));
    g.strokePath (shape, juce::PathStrokeType (0.8f));
}

// A selected label is coloured to read on its own segment's fill, an unselected one is slate grey.
void label (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, bool selected, juce::Colour fill)
{
    g.setFont (makeUiFont (14.0f));
    drawShadowedLabel (g, text, r.toNearestInt (), selected, fill);
}

} // namespace

// The skin's own button colour is used only when it is dark enough (perceived brightness below
// 0.4), with the top end at about 74% of it: a channel of 0.30 becomes 0.22 at the top and stays
// 0.30 at the bottom. A missing or brighter skin colour falls back to a fixed, nearly black pair,
// so the pill stays dark under a light skin.
juce::Colour headerPillColour (juce::Colour skinButton, bool hasSkinButton, bool top) noexcept
{
    if (hasSkinButton && perceived (skinButton) < 0.4f)
        return top ? juce::Colour::fromFloatRGBA (skinButton.getFloatRed () * 0.7407f,
                                                  skinButton.getFloatGreen () * 0.7407f,
                                                  skinButton.getFloatBlue () * 0.7407f, skinButton.getFloatAlpha ())
                   : skinButton;
    return juce::Colour (top ? 0xF0040810u : 0xE0080C14u);
}

// Covers -2 to 2. Zero and anything outside that range give an empty string, so a natural note can
// be passed through without a test.
juce::String accidentalText (int accidental)
{
    switch (accidental)
    {
        case 1:
            return "#";
        case 2:
            return "x";
        case -1:
            return "b";
        case -2:
            return "bb";
        default:
            return {};
    }
}

// Builds the short text beside the scale icon. Root 3 reads "D# Min" with sharps and "Eb Min" with
// flats when the scale index is 1.
juce::String keyScaleLabel (int root, bool flats, int scaleIndex)
{
    static const char* const letters = "CDEFGAB";
    // Letter index and accidental of each pitch class, spelt with sharps or with flats.
    static const int sharpLetter[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    // Differs from the sharp table at the five black keys only, where the letter is the upper
    // neighbour instead of the lower one. Both tables index into the letters above, with C as 0.
    static const int flatLetter[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    static const bool black[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    static const char* const scales[] = {"Maj", "Min", "Dor", "Phr", "Lyd", "Mix",
                                         "Loc", "HMi", "MMi", "PMj", "PMn", "Blu"};
    // Wraps any root into 0 to 11. The second step is needed because % keeps the sign in C++: -1
    // gives -1, then 11, which is B.
    const int pc = ((root % 12) + 12) % 12;
    const int letter = flats ? flatLetter[pc] : sharpLetter[pc];
    const int accidental = black[pc] ? (flats ? -1 : 1) : 0;
    // An index outside the table is pulled to its nearest end, so 20 reads as "Blu" instead of
    // reading past the array. The limit has to move with the table's length.
    const int index = juce::jlimit (0, 11, scaleIndex);
    return juce::String::charToString ((juce::juce_wchar) letters[letter]) + accidentalText (accidental) + " "
           + scales[index];
}

RollPlaybackHeader::RollPlaybackHeader (RollPainter& p, const RollPointerContext& c, RollTuningSnap& t,
                                        RollTriggerPanel& tp, RollModals& m, RollMenus& mn, RollLaunchers& l)
    : painter (p), ctx (c), tuningSnap (t), triggerPanel (tp), modals (m), menus (mn), launchers (l)
{
    painter.registerPass (RollPainter::OwnerSlot::playbackHeader, headerPass);
}

// Control sizes are multiplied by the UI scale while several margins and gaps stay fixed, so
// positions do not grow in proportion to it. Hit testing therefore has to use the rectangles
// stored here rather than scaled constants.
void RollPlaybackHeader::paint (juce::Graphics& g)
{
    const auto& geometry = ctx.view.geometry;
    const float s = geometry.uiScale;
    const float h = (float) geometry.headerToolRowHeight, w = (float) ctx.surface.getWidth ();
    rowRect = {0.0f, 0.0f, w, h};
    const auto& theme = Theme::get ();
    const auto& skin = theme.currentSkin ();
    const RollTransportHost* host = ctx.host ();

    // Background.
    const juce::Colour T = skin.toolbarBg != 0 ? juce::Colour (skin.toolbarBg) : theme.background ();
    // JUCE's brightness is that of the strongest channel, so a saturated colour counts as light
    // even if it looks dark. The choice also decides the border tone and the resting colour of the
    // icons.
    const bool lightBar = T.getBrightness () > 0.5f;
    const juce::Colour slateTone (0xFF3A4A5C);
    // A light bar darkens slightly towards the bottom; a dark one is blended towards slate, 6% at
    // the top and 20% at the bottom.
    if (lightBar)
        g.setGradientFill (juce::ColourGradient::vertical (T, 0.0f, times (T, 0.9615f), h));
    else
        g.setGradientFill (juce::ColourGradient::vertical (T.interpolatedWith (slateTone, 0.06f), 0.0f,
                                                           T.interpolatedWith (slateTone, 0.2f), h));
    g.fillRect (0.0f, 0.0f, w, h);
    g.setColour (juce::Colours::white.withAlpha (8.0f / 255.0f));
    // A faint light line just above the bottom border, which is drawn below it in the last pixel
    // row.
    g.fillRect (0.0f, h - 2.0f, w, 1.0f);
    g.setColour (lightBar ? times (T, 0.8475f) : T.interpolatedWith (juce::Colour (0xFF3A4555), 0.9f));
    g.fillRect (0.0f, 0.0f, w, 1.0f);
    g.fillRect (0.0f, h - 1.0f, w, 1.0f);

    // Menu button.
    menuRect = {6.0f, (h - 18.0f * s) / 2.0f, 27.0f * s, 18.0f * s};
    g.setGradientFill (
        juce::ColourGradient::vertical (theme.buttonColour (juce::Colour (0xFF0A0E18), false), menuRect.getY (),
                                        theme.buttonBorderColour (juce::Colour (0xFF050810)), menuRect.getBottom ()));
    g.fillRoundedRectangle (menuRect, 2.5f);
    g.setColour (theme.buttonOverlayColour (juce::Colour (0x15FFFFFF)));
    g.fillRect (menuRect.getX () + 2.5f, menuRect.getY (), menuRect.getWidth () - 5.0f, 1.0f);
    g.setColour (theme.buttonHoverColour (juce::Colour (0xFF475569)));
    g.drawRoundedRectangle (menuRect, 2.5f, 1.0f);
    {
        juce::Path tri;
        const auto c = menuRect.getCentre ();
        tri.addTriangle (c.x - 4.0f * s, c.y - 2.0f * s, c.x + 4.0f * s, c.y - 2.0f * s, c.x, c.y + 3.0f * s);
        g.setColour (juce::Colour (0xFFD0D8E0));
        g.fillPath (tri);
    }

    // The four icon buttons.
    const auto& scale = ctx.calls.viewSettings ().getScale ();
    const auto play = theme.playColour ();
    const juce::Colour iconBase (lightBar ? 0xFF2A3444u : 0xFFB4B4B4u);
    const juce::Colour amber (0xFFFBBF24);
    // Lit only when snapping to a tuning is on and a preset is loaded; the switch alone would have
    // no tuning to follow.
    const bool tuning = ctx.calls.viewSettings ().getTuneSnap ().on && tuningSnap.loadedPreset.has_value ();
    const bool snapping = ctx.calls.viewSettings ().timeSnapping || ctx.calls.viewSettings ().pitchSnapping;
    const bool groove = ctx.calls.viewSettings ().grooveSettings ().isActive (); // on, and it changes something
    const auto scaleColour = scale.highlight && scale.lock ? amber : scale.highlight ? play : iconBase;
    // The order here is the order of iconRects, of the drawing switch below and of the index tests
    // in press. A new or moved icon has to change in all of them.
    const std::array<juce::Colour, 4> iconColours{tuning ? play : iconBase, snapping ? play : iconBase,
                                                  groove ? play : iconBase, scaleColour};
    const float widths[4] = {17.0f, 22.0f, 26.0f, 23.0f};
    // At scale 1 the icons run from 39 to 56, 58 to 80, 82 to 108 and 110 to 133: each starts 2
    // after the previous one ends.
    float x = 6.0f + 27.0f * s + 6.0f;
    for (int i = 0; i < 4; ++i)
    {
        const juce::Rectangle<float> r (x, (h - 24.0f * s) / 2.0f, widths[i] * s, 24.0f * s);
        iconRects[(size_t) i] = r;
        x = r.getRight () + 2.0f;
        g.setColour (iconColours[(size_t) i]);
        const auto c = r.getCentre ();
        const float u = 4.0f * s;
        switch (i)
        {
            case 0: // a tuning fork
                g.drawLine (c.x - u * 0.6f, c.y - u * 1.4f, c.x - u * 0.6f, c.y + u * 0.2f, 1.4f * s);
                g.drawLine (c.x + u * 0.6f, c.y - u * 1.4f, c.x + u * 0.6f, c.y + u * 0.2f, 1.4f * s);
                g.drawLine (c.x - u * 0.6f, c.y + u * 0.2f, c.x + u * 0.6f, c.y + u * 0.2f, 1.4f * s);
                g.drawLine (c.x, c.y + u * 0.2f, c.x, c.y + u * 1.5f, 1.4f * s);
                break;
            case 1: // a magnet
            {
                juce::Path m;
                // JUCE measures these angles clockwise from twelve o'clock, so the arc runs from
                // the right side through the bottom to the left, a U open at the top.
                m.addCentredArc (c.x, c.y, u, u, 0.0f, juce::MathConstants<float>::halfPi,
                                 juce::MathConstants<float>::pi + juce::MathConstants<float>::halfPi, true);
                g.strokePath (m, juce::PathStrokeType (2.0f * s));
                break;
            }
            case 2: // a swung wave with the groove's marker
            {
                juce::Path wave;
                wave.startNewSubPath (c.x - u * 2.0f, c.y);
                wave.cubicTo (c.x - u, c.y - u * 1.5f, c.x, c.y - u * 1.5f, c.x, c.y);
                wave.cubicTo (c.x + u * 0.7f, c.y + u * 1.5f, c.x + u * 1.5f, c.y + u * 1.5f, c.x + u * 2.0f, c.y);
                g.strokePath (wave, juce::PathStrokeType (1.5f * s));
                if (groove)
                {
                    // The marker slides along the wave's width: swing 0 puts it under the left
                    // end, 0.5 under the centre and 1 under the right end. The limit keeps it
                    // inside the icon for values beyond that.
                    const float k = juce::jlimit (0.0f, 1.0f, ctx.calls.viewSettings ().grooveSettings ().swing);
                    g.fillEllipse (c.x - u * 2.0f + k * u * 4.0f - 1.5f * s, c.y + u * 1.3f, 3.0f * s, 3.0f * s);
                }
                break;
            }
            default: // a scale of steps
                // Each bar rises 0.6u higher than the one before and is taller by the same amount,
                // so all four stand on one baseline at 1.5u below the centre.
                for (int k = 0; k < 4; ++k)
                    g.fillRect (c.x - u * 1.6f + (float) k * u * 0.85f, c.y + u - (float) k * u * 0.6f, u * 0.6f,
                                u * 0.5f + (float) k * u * 0.6f);
                break;
        }
    }
    // The right edge of the left-hand group, moved further right below when the scale label is
    // drawn.
    leftGroupEnd = iconRects[3].getRight ();
    if (scale.highlight)
    {
        const auto text = keyScaleLabel (scale.root, scale.flats, scale.mode);
        // The label's font does not follow the UI scale, so its room is measured from the text
        // instead of taken from a scaled width.
        const auto font = appBoldFont (11.0f);
        const juce::Rectangle<float> r (iconRects[3].getRight () + 2.0f, 0.0f, font.getStringWidthFloat (text) + 2.0f,
                                        h);
        g.setFont (font);
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.drawText (text, r.translated (0.0f, 1.0f), juce::Justification::centredLeft, false);
        g.setColour (scaleColour == iconBase ? play : scaleColour);
        g.drawText (text, r, juce::Justification::centredLeft, false);
        leftGroupEnd = r.getRight () + 4.0f;
    }

    // The tool icons narrow to make room for the Space chip only while they stay clear of this group.
    ctx.view.toolIcons.playbackHeaderRight = leftGroupEnd;

    // Playback group.
    const float c = appBoldFont (15.0f).getStringWidthFloat ("Playback:") + 8.0f;
    // Width of the group without the Space part: the 154 of the three segments, a gap of 10, the
    // 22 of the gear chip and 10 to spare, all scaled, plus the measured "Playback:" label.
    const float gw = 196.0f * s + c;
    const bool plugin = host != nullptr && host->isPlugin ();
    // Extra width of the Space part, which exists only when the host is a plugin. It covers the
    // divider, the "Space:" text and the chip.
    const float u = plugin ? 126.0f * s + 25.0f : 0.0f;
    const float toolsLeft = painter.toolButtonLayout ().left;
    // The Space part is shown only if the tool icons start at least 30 beyond the right end of the
    // full group. With scale 1, a row of 1200 and a label width of 80, the full group is 427 wide
    // and runs from 355.5 to 782.5, so the icons must start at 812.5 or later.
    const bool spaceShown = plugin && ! (toolsLeft < (w - (gw + u)) / 2.0f - 31.0f * s + gw + u + 30.0f);
    // Centred on the width actually shown and then moved 31 scaled units left. In the same example
    // the group starts at 355.5 with the Space part and at 431 without it.
    const float x0 = (w - (spaceShown ? gw + u : gw)) / 2.0f - 31.0f * s;
    g.setFont (appBoldFont (15.0f));
    g.setColour (theme.secondaryTextColour ());
    g.drawText ("Playback:", juce::Rectangle<float> (x0, 0.0f, c, h), juce::Justification::centredLeft, false);

    // Without a host the output counts as on and the mode as not TRIGGER, which lights AUTO.
    const bool outputOn = host == nullptr || host->isOutputEnabled ();
    const bool triggerMode = host != nullptr && host->playbackMode () == PlaybackMode::trigger;
    const float y = (h - 24.0f * s) / 2.0f;
    autoRect = {x0 + c, y, 50.0f * s, 24.0f * s};
    triggerRect = {autoRect.getRight (), y, 64.0f * s, 24.0f * s};
    offRect = {triggerRect.getRight (), y, 40.0f * s, 24.0f * s};
    const juce::Colour skinButton (skin.buttonBg);
    const bool hasSkinButton = skin.buttonBg != 0;
    struct Segment
    {
        juce::Rectangle<float> r;
        const char* text;
        bool selected, left, right;
        juce::Colour colour;
    };
    // The three conditions exclude each other and cover every case, so exactly one segment is lit.
    // OFF hides the mode but does not change it, and the earlier mode lights again when the output
    // returns.
    const Segment segments[] = {
        {autoRect, "AUTO", outputOn && ! triggerMode, true, false, play.brighter (0.1f)},
        {triggerRect, "TRIGGER", outputOn && triggerMode, false, false, theme.accent2 ().brighter (0.1f)},
        {offRect, "OFF", ! outputOn, false, true, juce::Colour (0xFF5A6577)},
    };
    for (const auto& seg : segments)
    {
        const auto shape = segmentShape (seg.r, seg.left, seg.right);
        if (seg.selected)
            fillButtonGradient (g, shape, seg.colour);
        else
            pillFill (g, shape, seg.r, skinButton, hasSkinButton);
        label (g, seg.text, seg.r, seg.selected, seg.colour);
    }
    // Separators on the left edges of TRIGGER and OFF, drawn after the fills because a later
    // segment would otherwise paint over them.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    for (const auto& r : {triggerRect, offRect})
        g.fillRect (r.getX (), r.getY () + 2.0f, 1.0f, r.getHeight () - 4.0f);

    cogRect = {offRect.getRight () + 10.0f * s, (h - 22.0f * s) / 2.0f, 22.0f * s, 22.0f * s};
    {
        juce::Path shape;
        shape.addRoundedRectangle (cogRect, 2.5f);
        pillFill (g, shape, cogRect, skinButton, hasSkinButton);
        // Pixels per icon unit: the 24-unit gear fills 70% of the 22-unit chip, about 15.4 pixels
        // at scale 1.
        const float k = 0.7f * 22.0f * s / 24.0f;
        g.setColour (juce::Colour (0xFFCBD5E1));
        // The gear's 24-unit box, centred on the chip.
        const IconBoxMapping box{cogRect.getCentre () - juce::Point<float> (12.0f * k, 12.0f * k), k};
        g.strokePath (gearIconPath (), juce::PathStrokeType (1.5f * k),
                      juce::AffineTransform::scale (box.k).translated (box.origin));
        g.drawEllipse (juce::Rectangle<float> (6.0f * k, 6.0f * k).withCentre (box.mapIconPoint (12.0f, 12.0f)),
                       1.5f * k);
    }

    // Cleared on every paint, so that a Space chip which is no longer drawn leaves no area behind
    // that press could still hit.
    spaceRect = {};
    if (spaceShown)
    {
        const float divider = cogRect.getRight () + 10.0f * s + 10.0f;
        drawHeaderDivider (g, divider, 0.0f, h, s);
        const float textX = cogRect.getRight () + 10.0f * s + 21.0f;
        g.setFont (appBoldFont (15.0f));
        g.setColour (theme.secondaryTextColour ());
        g.drawText ("Space:", juce::Rectangle<float> (textX, 0.0f, 62.0f * s, h), juce::Justification::centredLeft,
                    false);
        // The text gets 62 units and the chip starts 64 after the text's left edge, which leaves a
        // gap of 2; these numbers are part of the extra width reserved above.
        spaceRect = {textX + 64.0f * s, y, 62.0f * s, 24.0f * s};
        const auto C = spaceDrivesDaw ? theme.accent2 () : theme.accent ();
        juce::Path chip;
        chip.addRoundedRectangle (spaceRect, 2.5f);
        fillButtonGradient (g, chip, times (C, 0.909f));
        label (g, spaceDrivesDaw ? "DAW" : "PLUGIN", spaceRect, true, times (C, 0.909f));
    }
}

// Returns true when a control took the press and false when none was hit. A segment takes its
// press even without a host or a callback, when there is nothing to change.
bool RollPlaybackHeader::press (juce::Point<float> p)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    RollTransportHost* host = ctx.host ();
    // The output is turned on before the mode is handed over, so choosing AUTO or TRIGGER also
    // ends OFF. A window callback replaces the direct call to the host; the mode is never sent
    // both ways from here.
    const auto choose = [&] (PlaybackMode mode)
    {
        if (host != nullptr)
            host->setOutputEnabled (true);
        if (ctx.calls.windowCallbacks ().onPlaybackModeChosen)
            ctx.calls.windowCallbacks ().onPlaybackModeChosen ((int) mode);
        else if (host != nullptr)
            host->setPlaybackMode (mode);
        ctx.surface.repaint ();
        return true;
    };
    if (autoRect.contains (p))
        return choose (PlaybackMode::pattern);
    if (triggerRect.contains (p))
    {
        // Pressed again in TRIGGER mode it opens (or closes) the trigger setup window.
        if (host != nullptr && host->playbackMode () == PlaybackMode::trigger && host->isOutputEnabled ())
        {
            triggerPanel.showTriggerList ();
            return true;
        }
        return choose (PlaybackMode::trigger);
    }
    if (offRect.contains (p))
    {
        // The mode is left alone, so the gear chip below still goes by the mode in force before
        // the output was silenced.
        if (host != nullptr)
            host->setOutputEnabled (false);
        ctx.surface.repaint ();
        return true;
    }
    if (cogRect.contains (p))
    {
        // In TRIGGER mode the chip sets up the triggers; in AUTO mode the loop, through the
        // modal's fields filled with the values in force (an empty field would store no loops).
        if (host != nullptr && host->playbackMode () == PlaybackMode::trigger)
        {
            triggerPanel.showTriggerList ();
            ctx.surface.repaint ();
        }
        else
        {
            modals.showLoopNumberEntry ();
        }
        return true;
    }
    if (! spaceRect.isEmpty () && spaceRect.contains (p))
    {
        // Flipped first, so the listener is given the new target, and the repaint then shows the
        // matching text and colour.
        spaceDrivesDaw = ! spaceDrivesDaw;
        if (onSpaceTargetChanged)
            onSpaceTargetChanged (spaceDrivesDaw);
        ctx.surface.repaint ();
        return true;
    }
    if (iconRects[0].contains (p))
    {
        tuningSnap.open ();
        return true;
    }
    // The menus open at their button, like any dropdown.
    const auto onScreen = [this] (juce::Rectangle<float> r)
    { return ctx.surface.localAreaToGlobal (r.toNearestInt ()); };
    if (menuRect.contains (p))
    {
        // The result handler captures the menus object and not this header, so it is the menus
        // object that must still exist when a choice arrives.
        menus.showMenu (
            menus.buildGridMenu (), RollMenus::Kind::grid,
            [&m = menus] (int result) { m.handleGridMenuResult (result); }, onScreen (menuRect), 150);
        return true;
    }
    if (iconRects[1].contains (p))
    {
        // Hangs from the button's bottom-left corner, wide enough for both states.
        const auto corner = ctx.surface.localPointToGlobal (iconRects[1].getBottomLeft ().toInt ());
        menus.showMenu (
            menus.buildSnapMenu (), RollMenus::Kind::snap,
            [&m = menus] (int result) { m.handleSnapMenuResult (result); }, {corner.x, corner.y, 1, 1}, 180);
        return true;
    }
    if (iconRects[2].contains (p))
    {
        launchers.showGrooveDialog ();
        ctx.surface.repaint ();
        return true;
    }
    if (iconRects[3].contains (p))
    {
        launchers.showScaleHighlightDialog ();
        ctx.surface.repaint ();
        return true;
    }
    return false;
}

juce::Rectangle<float> playbackBoxFrame (int width, int height, bool expanded) noexcept
{
    return playbackStripBounds (width, height, expanded).toFloat ();
}

// Places the pair within the frame less 10 on the left and 20 on the right. The 178 is 44 for the
// "Mode" label, two buttons of 65 and a gap of 4. A frame at x 0 and 220 wide puts the buttons at
// 60 and 129.
std::array<juce::Rectangle<float>, 2> playbackBoxModeButtons (juce::Rectangle<float> frame) noexcept
{
    const float inner = frame.getX () + 10.0f, right = frame.getRight () - 20.0f;
    const float g = inner + (right - inner - 178.0f) / 2.0f, top = frame.getY () + 42.0f;
    return {juce::Rectangle<float> (g + 44.0f, top, 65.0f, 20.0f),
            juce::Rectangle<float> (g + 113.0f, top, 65.0f, 20.0f)};
}

namespace
{
// With the lane panel revealed the strip rises above the lane tab row into the grid (which scrolls),
// so it no longer lies over the lane's low band and hides the stalks there, nor over the row's tabs.
int playbackStripBase (const juce::Component& roll)
{
    if (const auto* editor = dynamic_cast<const PianoRollEditor*> (&roll))
    {
        const auto& g = editor->getGeometry ();
        // A geometry laid out for another height would give a wrong grid bottom, so the
        // component's own height is used until the two agree.
        if (g.height == roll.getHeight ())
        {
            const int gridBottom = (int) g.noteArea ().getBottom ();
            const int revealed = roll.getHeight () - g.expressionTabStripHeight - gridBottom;
            // The base slides up with the panel by no more than the tab row's height. For a roll
            // of 600 and tabs of 20: grid bottom 580 gives 600, 570 gives 580, and 480 gives 480,
            // the grid's own bottom edge.
            return juce::jmin (roll.getHeight (), gridBottom + g.expressionTabStripHeight
                                                      - juce::jlimit (0, g.expressionTabStripHeight, revealed));
        }
    }
    return roll.getHeight ();
}
} // namespace

// The single source of the box's place for both painting and presses. The strip base is passed as
// the height, which lifts the box together with the lane panel.
juce::Rectangle<float> playbackBoxFrameOf (const juce::Component& roll)
{
    return playbackBoxFrame (roll.getWidth (), playbackStripBase (roll), edgeControls (roll).boxExpanded);
}

// Three answers: missed means the press was not on the box, took means it was used, and passedOn
// means it fell on the open box but on no control. The caller can therefore tell the box's empty
// area from the roll around it.
BoxPress playbackBoxPress (const RollPointerContext& roll, juce::Point<float> p)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& box = edgeControls (roll.surface);
    const auto frame = playbackBoxFrameOf (roll.surface);
    if (! frame.contains (p))
        return BoxPress::missed;
    // The top 24 units toggle the box in both states. Painting uses the same height for its strip,
    // so the two have to change together.
    if (p.y < frame.getY () + 24.0f)
    {
        box.boxExpanded = ! box.boxExpanded;
        roll.surface.repaint ();
        return BoxPress::took;
    }
    if (! box.boxExpanded)
        return BoxPress::missed;
    const auto buttons = playbackBoxModeButtons (frame);
    for (int i = 0; i < 2; ++i)
        if (buttons[(size_t) i].contains (p))
        {
            // Only the mode: the header's segments are the ones that turn a silenced output on.
            const auto mode = i == 0 ? PlaybackMode::pattern : PlaybackMode::trigger;
            // Tests whether a callback is set, not what it does; the host is asked directly only
            // when there is none. With neither, the press is still taken but no mode changes.
            if (auto& chosen = roll.calls.windowCallbacks ().onPlaybackModeChosen)
                chosen ((int) mode);
            else if (RollTransportHost* host = roll.host ())
                host->setPlaybackMode (mode);
            roll.surface.repaint ();
            return BoxPress::took;
        }
    return BoxPress::passedOn;
}

// Stores the frame, strip and mode rectangles in the shared edge-control state while drawing. It
// does not change the expanded flag, which belongs to the press handler.
void paintPlaybackBox (const RollPointerContext& roll, juce::Graphics& g)
{
    auto& box = edgeControls (roll.surface);
    const auto frame = playbackBoxFrameOf (roll.surface);
    box.boxFrame = frame;
    box.boxStrip = frame.withHeight (juce::jmin (24.0f, frame.getHeight ()));
    // Emptied before the early return below, so a collapsed box keeps no button areas from when it
    // was open.
    box.boxModes = {};
    const auto& theme = Theme::get ();
    const auto& skin = theme.currentSkin ();
    const RollTransportHost* host = roll.host ();
    const bool trigger = host != nullptr && host->playbackMode () == PlaybackMode::trigger;
    const bool outputOn = host == nullptr || host->isOutputEnabled ();
    const auto play = theme.playColour (), accent2 = theme.accent2 ();

    // The look of the roll's floating panels.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xf20e1220), frame.getY (),
                                                       juce::Colour (0xf2060a12), frame.getBottom ()));
    g.fillRoundedRectangle (frame, 5.0f);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (frame.reduced (0.5f), 5.0f, 1.0f);

    // The strip: what plays, and a chevron that points the way the box will go.
    const auto strip = box.boxStrip.reduced (10.0f, 0.0f);
    g.setFont (appBoldFont (11.0f));
    g.setColour (juce::Colour (0xff94a3b8)); // the panel stays dark in every theme
    g.drawText ("PLAYBACK", strip, juce::Justification::centredLeft, false);
    // The silenced output wins over the mode, so the strip reads OFF even while TRIGGER is the
    // chosen mode.
    const juce::String state = ! outputOn ? "OFF" : trigger ? "TRIGGER" : "AUTO";
    g.setColour (! outputOn ? juce::Colour (0xff94a3b8) : trigger ? accent2 : play);
    // The 18 units cut off on the right keep the text clear of the chevron, which reaches from 10
    // to 2 units before the strip's right end.
    g.drawText (state, strip.withTrimmedRight (18.0f), juce::Justification::centredRight, false);
    {
        const float cx = strip.getRight () - 6.0f, cy = box.boxStrip.getCentreY ();
        // The sign turns the chevron over: it points down while the box is open and up while it is
        // collapsed.
        const float d = box.boxExpanded ? 1.0f : -1.0f;
        juce::Path chevron;
        chevron.startNewSubPath (cx - 4.0f, cy - 2.0f * d);
        chevron.lineTo (cx, cy + 2.0f * d);
        chevron.lineTo (cx + 4.0f, cy - 2.0f * d);
        g.setColour (juce::Colour (0xffcbd5e1));
        g.strokePath (chevron, juce::PathStrokeType (1.5f));
    }
    if (! box.boxExpanded)
        return;

    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.fillRect (frame.getX () + 6.0f, box.boxStrip.getBottom (), frame.getWidth () - 12.0f, 1.0f);
    // The same function serves the press handler, so the drawn buttons and their hit areas agree.
    box.boxModes = playbackBoxModeButtons (frame);
    g.setFont (appBoldFont (11.0f));
    g.setColour (juce::Colour (0xffcbd5e1));
    g.drawText ("Mode", juce::Rectangle<float> (box.boxModes[0].getX () - 44.0f, box.boxModes[0].getY (), 42.0f, 20.0f),
                juce::Justification::centredLeft, false);
    const juce::Colour skinButton (skin.buttonBg);
    const bool hasSkinButton = skin.buttonBg != 0;
    const char* const names[] = {"AUTO", "TRIGGER"};
    const juce::Colour colours[] = {play.brighter (0.1f), accent2.brighter (0.1f)};
    for (int i = 0; i < 2; ++i)
    {
        const auto r = box.boxModes[(size_t) i];
        const auto shape = segmentShape (r, i == 0, i == 1);
        // Exactly one button is lit, by the mode alone. Unlike the header's segments, it stays lit
        // while the output is off, and the hint below adds that state in words.
        const bool selected = (i == 1) == trigger;
        if (selected)
            fillButtonGradient (g, shape, colours[i]);
        else
            pillFill (g, shape, r, skinButton, hasSkinButton);
        g.setFont (appBoldFont (11.0f));
        g.setColour (selected ? readableTextColour (colours[i]) : juce::Colour (0xff94a3b8));
        g.drawText (names[i], r, juce::Justification::centred, false);
    }
    const juce::String hint = trigger ? "Notes wait for a MIDI trigger" : "The pattern plays with the transport";
    g.setFont (appFont (9.5f));
    g.setColour (juce::Colour (0xff7c8aa0));
    // The buttons end 62 below the frame's top, so the hint at 70 leaves a gap of 8. The longer
    // text with the output note may be shortened with an ellipsis in a narrow frame.
    g.drawText (outputOn ? hint : hint + " - output is off",
                frame.withTrimmedTop (70.0f).withHeight (18.0f).reduced (10.0f, 0.0f), juce::Justification::centred,
                true);
}

} // namespace quirkstave
