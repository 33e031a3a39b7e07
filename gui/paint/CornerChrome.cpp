/*
 * Paints the corner buttons, the help bar's fade-in, two banners, the synth swap dialog and two
 * chips over the roll. Each pass takes its state from the view and its place from the geometry or
 * the component's size, and calls settleBackground before its first drawing call. Passes whose
 * item can be hidden return early. Rectangles that other code needs are written to painted from
 * the same values that are drawn, so a change to the layout moves both together.
 */
#include "appearance/Theme.h"
#include "gui/paint/DialogPasses.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RollPainter.h"

#include <cmath>

namespace quirkstave
{

namespace
{
juce::Colour cornerIconColour ()
{
    const auto& theme = Theme::get ();
    // The skins carry no panel colour of their own: a light skin's panels are light.
    const auto panel = theme.isLight () ? juce::Colour (0xffe2e8f0) : juce::Colour (0xff0a0e18);
    // A panel brightness of up to 0.5 takes the pale icon and anything above it the dark one, so
    // the icon stands out on either kind of skin.
    return hsbBrightness (panel) <= 0.5f ? juce::Colour (0xffb0bec5) : juce::Colour (0xff1e293b);
}

// Draws only the button's body; the caller adds the icon afterwards, on top. A selected button is
// filled from the play colour at 0.8 of its strength and returns before the border, so it has no
// outline.
void drawCornerButton (juce::Graphics& g, juce::Rectangle<float> r, bool selected)
{
    const auto& theme = Theme::get ();
    if (selected)
    {
        juce::Path shape;
        shape.addRoundedRectangle (r, 4.0f);
        fillButtonGradient (g, shape, scaledChannels (theme.playColour (), 0.8f));
        return;
    }
    const bool light = theme.isLight ();
    g.setGradientFill (juce::ColourGradient (
        theme.buttonColour (juce::Colour (light ? 0xffe2e8f0 : 0xff0a0e18), false), r.getX (), r.getY (),
        theme.buttonBorderColour (juce::Colour (light ? 0xffcbd5e1 : 0xff050810)), r.getX (), r.getBottom (), false));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (theme.buttonHoverColour (juce::Colour (light ? 0xff94a3b8 : 0xff475569)));
    // Half a pixel inwards keeps the 0.8 wide stroke within r, since a stroke is centred on its
    // path.
    g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 0.8f);
}

// Darker by a: each channel times 1 / (1 + a).
juce::Colour darkened (juce::Colour c, float a) noexcept
{
    return scaledChannels (c, 1.0f / (1.0f + a));
}

// A button of the cut-corner shape: rounded top-left and bottom-right, chamfered at the others.
void fillCutCornerButton (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom,
                          juce::Colour outline, float outlineWidth)
{
    const auto shape = makeCutCornerPath (r, 3.0f, 6.0f);
    // Both gradient points share the same x, so the blend runs straight down from top to bottom.
    g.setGradientFill (juce::ColourGradient (top, r.getX (), r.getY (), bottom, r.getX (), r.getBottom (), false));
    g.fillPath (shape);
    g.setColour (outline);
    g.strokePath (shape, juce::PathStrokeType (outlineWidth));
}
} // namespace

void CornerButtonsPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const float s = geometry.uiScale, b = 24.0f * s;
    // The buttons are 24 wide with 8 to spare at the right edge, both in scaled units.
    const float x = geometry.noteArea ().getRight () - 24.0f * s - 8.0f * s;
    const float top = cornerButtonsTop ();
    const bool plugin = view.cursor.plugin;
    // The stack advances by 28, a 24 button and a gap of 4. Without the plug-in's Link button its
    // slot closes up: help moves from 84 to 56 and the Link rectangle becomes empty, so no point
    // can fall inside it.
    painted.statesButtonRect = {x, top + 28.0f * s, b, b};
    painted.linkButtonBounds = plugin ? juce::Rectangle<float> (x, top + 56.0f * s, b, b) : juce::Rectangle<float> ();
    painted.helpButtonRect = {x, top + (plugin ? 84.0f : 56.0f) * s, b, b};
    // The rectangles are already stored by now, so they stay current while the open help bar keeps
    // the buttons from being drawn.
    if (view.panels.helpBarOpen)
        return;
    settleBackground ();
    const auto& theme = Theme::get ();
    // The member is a reference to the painter's own pointer, so this reads its present value at
    // each paint and must allow for null.
    if (statesButton != nullptr)
        statesButton->paint (g, view, paintFrame);

    // This colour fills the count badge behind white digits. A bright accent on a light skin would
    // swallow them, so it gives way to a dark tone.
    auto colour = theme.accent ();
    if (theme.isLight () && perceivedBrightness (colour) > 0.7f)
        colour = juce::Colour (0xff1b2432);
    if (plugin)
    {
        const auto r = painted.linkButtonBounds;
        drawCornerButton (g, r, view.panels.linkPanelOpen);
        // The icon is laid out on a 24 by 24 grid and v shrinks it to 14 scaled pixels. With k at
        // about 0.5523 times the radius of 5, each cubic curve comes very close to a quarter
        // circle.
        const float v = 14.0f * s / 24.0f, k = 2.7615f;
        juce::Path link;
        link.startNewSubPath (9, 17);
        link.lineTo (7, 17);
        link.cubicTo (7 - k, 17, 2, 12 + k, 2, 12);
        link.cubicTo (2, 12 - k, 7 - k, 7, 7, 7);
        link.lineTo (9, 7);
        link.startNewSubPath (15, 7);
        link.lineTo (17, 7);
        link.cubicTo (17 + k, 7, 22, 12 - k, 22, 12);
        link.cubicTo (22, 12 + k, 17 + k, 17, 17, 17);
        link.lineTo (15, 17);
        link.startNewSubPath (8, 12);
        link.lineTo (16, 12);
        g.setColour (view.panels.linkPanelOpen ? theme.playColour () : cornerIconColour ());
        // The transform moves the path's points but does not thicken the stroke, so the width is
        // multiplied by v here. Grid point 12, 12 lands on the button's centre, because 12 v is
        // first added by the scaling and then taken off by the translation.
        g.strokePath (
            link, juce::PathStrokeType (2.0f * v, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
            juce::AffineTransform::scale (v).translated (r.getCentreX () - 12.0f * v, r.getCentreY () - 12.0f * v));
        const int n = view.chrome.otherInstances;
        if (n > 0)
        {
            // The badge overlaps the button's top right corner, reaching 6 scaled pixels past its
            // right edge and 1 above it, so it has to be drawn after the button and the icon.
            const juce::Rectangle<float> badge (r.getRight () - 8.0f * s, r.getY () - s, 14.0f * s, 14.0f * s);
            g.setColour (colour);
            g.fillEllipse (badge);
            g.setColour (juce::Colours::white);
            g.setFont (fonts.get (RollFonts::appBold, 8.0f));
            g.drawText (juce::String (n), badge, juce::Justification::centred, false);
        }
    }
    drawCornerButton (g, painted.helpButtonRect, false);
    g.setColour (cornerIconColour ());
    g.setFont (fonts.get (RollFonts::ui, 16.0f));
    g.drawText ("?", painted.helpButtonRect, juce::Justification::centred, false);
}

void HelpBarPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    if (! view.panels.helpBarOpen)
    {
        // Clearing the flag while the bar is closed makes the next opening start a new fade
        // instead of appearing at full strength.
        helpBarFadeStarted = false;
        painted.helpBar = {};
        return;
    }
    const auto now = juce::Time::getMillisecondCounter ();
    if (! helpBarFadeStarted)
    {
        helpBarFadeStarted = true;
        helpBarFadeStartMs = now;
    }
    // The counter is an unsigned 32-bit value, so the difference stays right even if it wraps
    // round to 0 during the fade.
    const float t = juce::jlimit (0.0f, 1.0f, (float) (now - helpBarFadeStartMs) / 150.0f);
    // Eases out: the opacity climbs quickly and then settles. After 75 ms t is 0.5 and a is 0.75.
    const float a = 1.0f - (1.0f - t) * (1.0f - t);
    settleBackground ();
    // Reached after about 146 ms. From then on the bar is drawn directly, without the cost of a
    // layer, and repaintAgain is no longer raised, which ends the animation.
    if (a >= 0.999f)
    {
        drawHelpBar (g);
        return;
    }
    // The layer fades the finished bar as one picture; fading each shape by itself would let the
    // lower ones show through the upper ones.
    g.beginTransparencyLayer (a);
    drawHelpBar (g);
    g.endTransparencyLayer ();
    painted.repaintAgain = true;
}

void BypassBannerPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    settleBackground ();
    const float s = geometry.uiScale;
    const auto area = geometry.noteArea ();
    g.setColour (juce::Colour (0xcc0a0a14));
    g.fillRect (area);
    const juce::String title ("QUIRKSTAVE DISABLED"), detail ("Re-enable the plugin in your DAW to resume");
    const auto titleFont = fonts.get (RollFonts::appBold, 22.0f), detailFont = fonts.get (RollFonts::app, 11.0f);
    // The box fits the wider text plus 48 and is at least 280, but the room in the note area has
    // the last word. At scale 1, an area 200 wide limits it to 184, and an area 100 wide still
    // gives 120, so the box may then stick out.
    const float w = juce::jmin (juce::jmax (280.0f * s, juce::jmax (titleFont.getStringWidthFloat (title),
                                                                    detailFont.getStringWidthFloat (detail))
                                                            + 48.0f * s),
                                juce::jmax (120.0f, area.getWidth () - 16.0f * s));
    // The text rows below are offsets within this height of 80: the title takes 12 to 40 and the
    // detail 44 to 64.
    const auto box = juce::Rectangle<float> (w, 80.0f * s).withCentre (area.getCentre ());
    g.setColour (juce::Colour (0xee1a1a2e));
    g.fillRoundedRectangle (box, 12.0f * s);
    g.setColour (juce::Colour (0x66ff4444));
    g.drawRoundedRectangle (box, 12.0f * s, 1.5f * s);
    g.setColour (juce::Colour (0xffff6666));
    g.setFont (titleFont);
    g.drawText (title, truncated ({box.getX (), box.getY () + 12.0f * s, w, 28.0f * s}), juce::Justification::centred,
                false);
    g.setColour (juce::Colour (0xbb94a3b8));
    g.setFont (detailFont);
    g.drawText (detail, truncated ({box.getX (), box.getY () + 44.0f * s, w, 20.0f * s}), juce::Justification::centred,
                false);
}

void KeyboardBannerPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& p = view.panels;
    // The banner gives way to any of these four panels even while the keyboard mode is on. Both
    // rectangles are emptied, so that no press can land on a banner that is not there.
    if (! view.chrome.computerKeyboardMode || p.shortcutsOverlayOpen || p.designPanelOpen || p.helpBarOpen
        || p.preferencesOpen)
    {
        painted.keyboardBannerRect = painted.keyboardBannerCloseRect = {};
        return;
    }
    settleBackground ();
    const float s = geometry.uiScale;
    const auto area = geometry.noteArea ();
    const auto font = fonts.get (RollFonts::appBold, 11.0f);
    const juce::String message (juce::CharPointer_UTF8 (
        "\xe2\x9a\xa0  Some Shortcuts disabled \xe2\x80\x94 Computer Keyboard active  \xe2\x9a\xa0"));
    const float textWidth = font.getStringWidthFloat (message);
    const float h = 26.0f * s;
    // The extra 26 holds the close box and lies outside the minimum of 320. At scale 1, a text 350
    // wide gives 374 plus 26, so 400; a note area 300 wide would cut that to 284.
    const float w = juce::jmin (juce::jmax (320.0f * s, textWidth + 24.0f * s) + 26.0f * s,
                                juce::jmax (120.0f, area.getWidth () - 16.0f * s));
    const float x = area.getX () + (area.getWidth () - w) / 2.0f;
    // The last 26 is the banner's own height, so its bottom edge lies 32 above the note area's
    // bottom with the expression panel open, and 50 above the component's bottom otherwise.
    const float y =
        (geometry.expressionPanelOpen ? area.getBottom () - 32.0f * s : (float) getHeight () - 50.0f * s) - 26.0f * s;
    const juce::Rectangle<float> box (x, y, w, h);
    painted.keyboardBannerRect = painted.keyboardBanner = box;
    g.setColour (juce::Colour (0xe00f172a));
    g.fillRoundedRectangle (box, 6.0f * s);
    const juce::Colour amber (0xfffbbf24);
    g.setColour (amber.withAlpha (0.3f));
    g.drawRoundedRectangle (box, 6.0f * s, s);
    painted.keyboardBannerCloseRect = box.withLeft (box.getRight () - 26.0f * s);
    const auto textArea = box.withRight (painted.keyboardBannerCloseRect.getX ()).withTrimmedLeft (13.0f * s);
    // The text rectangle is exactly as wide as the text and centred between the left padding and
    // the close box. In a banner cut narrow, the text therefore runs over evenly on both sides.
    const float left = textArea.getCentreX () - textWidth / 2.0f;
    g.setColour (amber);
    g.setFont (font);
    g.drawText (message, juce::Rectangle<float> (left, box.getY (), textWidth, h), juce::Justification::centred, false);
    const auto& close = painted.keyboardBannerCloseRect;
    g.setColour (amber.withAlpha (0.25f));
    g.drawVerticalLine ((int) close.getX (), close.getY () + 5.0f * s, close.getBottom () - 5.0f * s);
    const auto c = close.getCentre ();
    // The cross lights up while the pointer is inside, so its look depends on the mouse position
    // the view holds when painting.
    g.setColour (amber.withAlpha (close.contains (view.mouse) ? 1.0f : 0.7f));
    g.drawLine (c.x - 4.0f * s, c.y - 4.0f * s, c.x + 4.0f * s, c.y + 4.0f * s, 1.6f * s);
    g.drawLine (c.x - 4.0f * s, c.y + 4.0f * s, c.x + 4.0f * s, c.y - 4.0f * s, 1.6f * s);
}

void SynthSwapDialogPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& chrome = view.chrome;
    if (! chrome.synthSwapOpen)
    {
        painted.synthSwapBounds = painted.synthSwapConfirmBounds = painted.synthSwapCancelBounds = {};
        return;
    }
    settleBackground ();
    const auto& theme = Theme::get ();
    g.setColour (juce::Colour (0xcc000000));
    // The dimming covers the whole component and not just the note area, so it must come before
    // the box.
    g.fillRect (juce::Rectangle<int> (0, 0, getWidth (), getHeight ()));
    const bool restore = chrome.synthSwapRestore;
    // The extra 50 for a swap makes room for the warning box and the longer text. The dialog's
    // sizes are plain pixels that ignore uiScale, so the fixed offsets below all rely on a width
    // of 420.
    const float h = restore ? 190.0f : 240.0f;
    const auto box = juce::Rectangle<float> (420.0f, h).withCentre ({getWidth () / 2.0f, getHeight () / 2.0f});
    painted.synthSwapBounds = box;
    const float x = box.getX (), y = box.getY ();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff141418), box.getTopLeft (), juce::Colour (0xff0a0a0e),
                                             box.getBottomRight (), false));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (box, 6.0f, 1.0f);
    // One key colour tells the two dialogs apart: it tints the top bar, the word SYNTH and the
    // confirm button.
    const auto kc = restore ? theme.accent2 () : juce::Colour (0xff22c55e);
    g.setColour (kc.withAlpha (0.3f));
    // 418 is the box's width less the 1 pixel border on each side.
    g.fillRect (juce::Rectangle<float> (x + 1.0f, y + 1.0f, 418.0f, 2.0f));
    g.setColour (juce::Colour (0xfff1f5f9));
    g.setFont (fonts.get (RollFonts::appBold, 18.0f));
    // The target's name can be of any length, so the title may end in an ellipsis.
    g.drawText (restore ? juce::String ("Restore Your Synth") : "Swap to " + chrome.synthSwapTargetName + "'s Synth",
                juce::Rectangle<float> (x + 22.0f, y + 22.0f, 376.0f, 24.0f), juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xff1e293b));
    g.fillRect (juce::Rectangle<float> (x + 22.0f, y + 52.0f, 376.0f, 1.0f));
    const auto regular13 = fonts.get (RollFonts::app, 13.0f), regular12 = fonts.get (RollFonts::app, 12.0f);
    if (restore)
    {
        g.setColour (juce::Colour (0xffcbd5e1));
        g.setFont (regular13);
        g.drawText ("Your original synth and all its settings will be restored.",
                    juce::Rectangle<float> (x + 22.0f, y + 66.0f, 376.0f, 18.0f), juce::Justification::centredLeft,
                    true);
        g.setColour (juce::Colour (0xff64748b));
        g.setFont (regular12);
        g.drawText ("Parameter mappings will revert to their saved state.",
                    juce::Rectangle<float> (x + 22.0f, y + 90.0f, 376.0f, 16.0f), juce::Justification::centredLeft,
                    true);
    }
    else
    {
        g.setColour (juce::Colour (0xffcbd5e1));
        g.setFont (regular13);
        g.drawText ("This will replace your current synth with theirs.",
                    juce::Rectangle<float> (x + 22.0f, y + 66.0f, 376.0f, 18.0f), juce::Justification::centredLeft,
                    true);
        const juce::Rectangle<float> warning (x + 22.0f, y + 92.0f, 376.0f, 30.0f);
        g.setColour (juce::Colour (0xfff59e0b).withAlpha (0.15f));
        g.fillRoundedRectangle (warning, 4.0f);
        g.setColour (juce::Colour (0xfff59e0b).withAlpha (0.35f));
        g.drawRoundedRectangle (warning, 4.0f, 0.5f);
        g.setColour (juce::Colour (0xfffbbf24));
        g.setFont (fonts.get (RollFonts::appBold, 11.0f));
        g.drawText (juce::CharPointer_UTF8 ("\xe2\x9a\xa0  Automation & parameter mappings may change"),
                    juce::Rectangle<float> (x + 32.0f, y + 92.0f, 356.0f, 30.0f), juce::Justification::centredLeft,
                    true);
        // An attributed string lets the one word SYNTH have its own font and colour within a
        // running sentence.
        juce::AttributedString text;
        text.append ("You can restore your original synth at any time by\nclicking the same ", regular12,
                     juce::Colour (0xff94a3b8));
        text.append ("SYNTH", fonts.get (RollFonts::appBold, 12.0f), kc);
        text.append (" button again.", regular12, juce::Colour (0xff94a3b8));
        text.setJustification (juce::Justification::centredLeft);
        text.draw (g, {x + 22.0f, y + 132.0f, 376.0f, 36.0f});
    }
    // Both buttons hang from the bottom edge, so they follow the dialog's height. Confirm spans x
    // + 278 to x + 398, which leaves the same margin of 22 as the text has at the left; Cancel
    // lies 132 further left, its own 120 and a gap of 12.
    painted.synthSwapConfirmBounds = {x + 420.0f - 142.0f, y + h - 54.0f, 120.0f, 36.0f};
    painted.synthSwapCancelBounds = painted.synthSwapConfirmBounds.translated (-132.0f, 0.0f);
    const auto bold13 = fonts.get (RollFonts::appBold, 13.0f);
    g.setFont (bold13);
    const auto& cancel = painted.synthSwapCancelBounds;
    fillCutCornerButton (g, cancel, juce::Colour (0xe0101820), juce::Colour (0xf0040810), juce::Colour (0xff475569),
                         0.8f);
    g.setColour (juce::Colour (0xffcbd5e1));
    g.drawText ("Cancel", cancel, juce::Justification::centred, false);
    const auto& confirm = painted.synthSwapConfirmBounds;
    // The factors come to about 0.91 at the top, 0.71 at the bottom and 0.67 for the outline, so
    // the button shades downwards inside a darker edge.
    fillCutCornerButton (g, confirm, darkened (kc, 0.1f), darkened (kc, 0.4f), darkened (kc, 0.5f), 0.8f);
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    // The highlight starts 4 in and ends 7 short of the right edge of the 120 wide button, which
    // keeps it off the rounded and the chamfered corner.
    g.fillRect (juce::Rectangle<float> (confirm.getX () + 4.0f, confirm.getY (), 109.0f, 1.2f));
    g.setColour (juce::Colours::white);
    g.setFont (bold13);
    g.drawText (restore ? "Restore" : "Swap Synth", confirm, juce::Justification::centred, false);
}

void RecArmChipPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    // Emptied before the test, so every early return leaves no chip to press.
    painted.recArmChipBounds = {};
    if (! view.hostAttached || ! view.chrome.recordArmed)
        return;
    settleBackground ();
    const float s = geometry.uiScale;
    const auto nameFont = fonts.get (RollFonts::appBold, 11.0f), wordFont = fonts.get (RollFonts::app, 10.0f);
    const juce::String name ("REC ARMED"), word (view.chrome.recArmPanelOpen ? "close" : "settings");
    const float nw = nameFont.getStringWidthFloat (name) + 2.0f * s,
                ww = wordFont.getStringWidthFloat (word) + 2.0f * s;
    // The minimum of 186 applies to short texts: at scale 1, widths of 70 and 45 add up to 159 and
    // still give 186, while 100 and 60 give 204.
    const float w = juce::jmax (186.0f * s, 26.0f * s + nw + 10.0f * s + ww + 8.0f * s), h = 26.0f * s;
    // The chip's right edge stays 52 scaled pixels from the component's, so a longer text makes it
    // grow to the left.
    const float x = (float) getWidth () - w - 52.0f * s, y = (float) geometry.headerHeight + 10.0f * s;
    painted.recArmChipBounds = {x, y, w, h};
    g.setColour (juce::Colour (0xe8140a0c));
    g.fillRoundedRectangle (painted.recArmChipBounds, 13.0f * s);
    g.setColour (juce::Colour (0xffef4444).withAlpha (0.85f));
    g.drawRoundedRectangle (painted.recArmChipBounds, 13.0f * s, s);
    const float t = (float) juce::Time::getMillisecondCounter ();
    // The dot pulses between an alpha of 0.44 and 1.0, one cycle taking 2 pi times 280 ms, about
    // 1.76 seconds.
    g.setColour (juce::Colour (0xffef4444).withAlpha (0.72f + 0.28f * std::sin (t / 280.0f)));
    g.fillEllipse (x + 9.0f * s, y + 8.0f * s, 10.0f * s, 10.0f * s);
    g.setColour (juce::Colours::white);
    g.setFont (nameFont);
    g.drawText (name, juce::Rectangle<float> (x + 26.0f * s, y, nw, 26.0f * s), juce::Justification::centredLeft,
                false);
    g.setColour (juce::Colour (0xff94a3b8));
    g.setFont (wordFont);
    // The word is placed back from the right edge while the name starts at the left, so any spare
    // width falls between them.
    g.drawText (word, juce::Rectangle<float> (x + w - 8.0f * s - ww, y, ww, 26.0f * s),
                juce::Justification::centredRight, false);
}

void PlaybackOffsetChipPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const int o = view.chrome.playbackOffsetMs;
    if (! view.hostAttached || o == 0)
        return;
    settleBackground ();
    const float s = geometry.uiScale;
    const auto font = fonts.get (RollFonts::ui, 10.0f);
    // An offset of 0 has returned already, so there is a sign in every case: 12 reads +12, and a
    // negative value shows a true minus sign before its absolute value. Widening to 64 bits first
    // keeps the lowest int from overflowing in abs.
    const auto text = "PLAYBACK "
                      + (o > 0 ? juce::String ("+") : juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")))
                      + juce::String (std::abs ((juce::int64) o)) + " ms";
    // The chip follows the measured text, with 7 scaled pixels on either side.
    const juce::Rectangle<float> chip ((float) geometry.keysWidth + 8.0f * s, (float) geometry.headerHeight + 6.0f * s,
                                       font.getStringWidthFloat (text) + 14.0f * s, 18.0f * s);
    painted.playbackOffsetChip = chip;
    g.setColour (juce::Colour (0xe0070a10));
    g.fillRoundedRectangle (chip, 2.0f * s);
    g.setColour (juce::Colour (0xfff59e0b));
    g.drawRoundedRectangle (chip.reduced (0.5f), 2.0f * s, 1.0f);
    g.setFont (font);
    g.drawText (text, chip, juce::Justification::centred, false);
}

} // namespace quirkstave
