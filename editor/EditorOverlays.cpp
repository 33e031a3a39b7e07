// What the window paints above its children, in this order: the output-mode callout, the window
// frame, the performance overlay while the trace is on, and the synth quick-start card.
#include "appearance/Theme.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"
#include "ui/UiFonts.h"

#include <cmath>

namespace quirkstave
{
namespace
{
// Alpha must lie within 0 to 1, as the byte cast does not clamp: 0.18 becomes 45.9, rounded to 46.
juce::Colour blackAt (float alpha)
{
    return juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0,
                         (juce::uint8) juce::roundToInt (alpha * 255.0f));
}

juce::Colour whiteAt (float alpha)
{
    return juce::Colour ((juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255,
                         (juce::uint8) juce::roundToInt (alpha * 255.0f));
}

// The weights add up to 1, so black gives 0 and white 1. Green counts most; pure blue only reaches
// sqrt(0.068), about 0.26.
float perceivedBrightness (juce::Colour c)
{
    const float r = c.getFloatRed (), g = c.getFloatGreen (), b = c.getFloatBlue ();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

// Divides each channel's distance to 255 by 1 + k, so no channel overflows and 0 stays a valid
// input. With k = 0.9, a channel of 100 becomes 255 - 155 / 1.9, cut to 173. Alpha is kept.
juce::Colour brightenedBy (juce::Colour c, float k)
{
    auto channel = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) / (1.0f + k)); };
    return juce::Colour (channel (c.getRed ()), channel (c.getGreen ()), channel (c.getBlue ()), c.getAlpha ());
}
} // namespace

// Keep these ordered from longest to shortest: the callout takes the first that fits its width and
// falls back to the last one.
const char* const QuirkstaveAudioProcessorEditor::calloutMessages[5] = {
    "Keep this matched to your synth's bend range, or bends won't sound right. PW for non-MPE synths.",
    "Match this to your synth's bend range, or bends sound wrong. PW for non-MPE synths.",
    "Match this to your synth's bend range. PW for non-MPE synths.",
    "Match this to your synth's bend range.",
    "Match your synth's bend range.",
};

void QuirkstaveAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    paintPillCallout (g);
    paintWindowFrame (g);
    if (processorPtr->getObservation ().performanceTrace.load ())
        paintPerformanceOverlay (g);
    if (quickStartOverlayShown)
        paintSynthQuickStart (g);
}

// Both rectangles are emptied first, and the body fills them in only when it really draws, so
// empty bounds mean that no callout is shown and the hit area must go.
void QuirkstaveAudioProcessorEditor::paintPillCallout (juce::Graphics& g)
{
    pillCalloutBounds = {};
    calloutCloseBounds = {};
    paintPillCalloutBody (g);

    // The hit area follows later: components must not change while the window paints.
    const auto bounds = pillCalloutBounds.getSmallestIntegerContainer ();
    // Comparing with the hit area's present state posts an update only on a change; otherwise each
    // paint would queue another one.
    const bool shown = bounds.getWidth () > 0 && bounds.getHeight () > 0;
    if (bounds == pillCalloutHit.getBounds () && pillCalloutHit.isVisible () == shown)
        return;
    // The close box is passed relative to the callout's corner, because the hit area works in its
    // own coordinates.
    postPillCalloutUpdate (bounds, calloutCloseBounds.translated (-(float) bounds.getX (), -(float) bounds.getY ()));
}

void QuirkstaveAudioProcessorEditor::paintPillCalloutBody (juce::Graphics& g)
{
    if (AppSettings::instance ().pillCalloutDismissed || ! header.outputModePill.isVisible ()
        || header.outputModePill.getBounds ().isEmpty () || activeTab != pianoRoll || isModalOverlayShowing ())
        return;
    const float s = uiScaleFactor ();
    const auto pill = header.outputModePill.getBounds ().toFloat ();
    // Leaves 7 units for the arrow and a gap of 10 between its tip and the pill.
    const float right = pill.getX () - 10.0f * s - 7.0f * s;
    const float leftLimit =
        10.0f * s + juce::jmax (header.getLayout ().leftAndStateWidth, header.getLogoLinkBounds ().getRight ());
    const float width = juce::jmin (right - leftLimit, 300.0f * s);
    // Also catches a negative width when the header's left part reaches past the pill. At scale 1
    // with the pill at x = 500, right is 483: a left limit of 200 gives a width of 283, while 370
    // leaves 113 and nothing is drawn.
    if (width < 125.0f * s)
        return;
    const float radius = 6.0f * s;
    const float height = juce::jmin (40.0f * s, (float) (int) (48.0f * s) - 6.0f * s);
    const juce::Rectangle<float> R (right - width, pill.getY () + pill.getHeight () / 2.0f - height / 2.0f, width,
                                    height);
    pillCalloutBounds = R;
    const auto accent = Theme::get ().accent ();

    // The shadow goes down first, 2 pixels lower and slightly larger than the body, which then
    // covers all but its rim.
    g.setColour (blackAt (0.18f));
    g.fillRoundedRectangle (R.translated (0.0f, 2.0f).expanded (1.5f), radius);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xf80e1220), R.getY (), juce::Colour (0xf8060a12),
                                                       R.getBottom ()));
    g.fillRoundedRectangle (R, radius);
    g.setColour (accent.withAlpha (0.7f));
    g.drawRoundedRectangle (R.reduced (0.5f), radius, 1.0f);

    const float cy = R.getCentreY ();
    juce::Path arrow;
    arrow.addTriangle (R.getRight (), cy - 7.0f * s, R.getRight () + 7.0f * s, cy, R.getRight (), cy + 7.0f * s);
    g.setColour (accent.withAlpha (0.9f));
    g.fillPath (arrow);

    // At scale 1 the box is 14 wide and ends 4 short of the right edge, so it starts 18 from that
    // edge.
    calloutCloseBounds = {R.getRight () - 14.0f * s - 4.0f * s, R.getY () + 3.0f * s, 14.0f * s, 14.0f * s};
    // The embedded faces have no U+2715: the cross is drawn as the glyph would show it.
    {
        const auto box = calloutCloseBounds.toNearestInt ().toFloat ();
        const float arm = juce::jmin (box.getWidth (), box.getHeight ()) * 0.28f;
        const auto c = box.getCentre ();
        g.setColour (juce::Colour (0xff94a3b8));
        g.drawLine (c.x - arm, c.y - arm, c.x + arm, c.y + arm, 1.4f * s);
        g.drawLine (c.x - arm, c.y + arm, c.x + arm, c.y - arm, 1.4f * s);
    }

    // The text ends 8 + 18 = 26 units from the right edge, clear of the close box, which begins at
    // 18.
    auto T = R.reduced (8.0f * s, 3.0f * s);
    T.removeFromRight (18.0f * s);
    // removeFromTop also shrinks T, which from here on is the lower half and holds the message.
    const auto titleRow = T.removeFromTop (T.getHeight () / 2.0f);
    const auto titleFont = uiFont (10.5f);
    const juce::String longTitle ("Output mode & bend range");
    const auto title =
        titleFont.getStringWidthFloat (longTitle) <= T.getWidth () ? longTitle : juce::String ("Bend range");
    // A dark accent would be hard to read on the nearly black body, so it is lightened for the
    // title only; border and arrow keep the plain accent.
    g.setColour (perceivedBrightness (accent) < 0.45f ? brightenedBy (accent, 0.9f) : accent);
    g.setFont (titleFont);
    g.drawText (title, titleRow, juce::Justification::centredLeft, true);

    const auto messageFont = appFont (10.0f);
    // Starting from the shortest message covers the case where none fits; drawFittedText may then
    // squeeze it to 90 percent of its width on one line.
    juce::String message = calloutMessages[4];
    for (const auto* candidate : calloutMessages)
        if (messageFont.getStringWidthFloat (candidate) <= T.getWidth ())
        {
            message = candidate;
            break;
        }
    g.setColour (juce::Colour (0xffe2e8f0));
    g.setFont (messageFont);
    g.drawFittedText (message, T.toNearestInt (), juce::Justification::centredLeft, 1, 0.9f);
}

void QuirkstaveAudioProcessorEditor::paintWindowFrame (juce::Graphics& g)
{
    const float w = (float) getWidth (), h = (float) getHeight ();
    g.setColour (juce::Colour (0xff01030a));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), 1.0f);
    // Two bevel rings inside the outline: lit top and left edges, shaded bottom and right.
    const auto ring = [&] (float inset, juce::Colour light, juce::Colour dark)
    {
        // For a window 100 by 50 and an inset of 2, the lines are 96 and 46 long, the bottom one
        // lies at y = 47 and the right one at x = 97. The colours are translucent, so edges blend
        // where they meet in the corners.
        const float across = w - 2.0f * inset, down = h - 2.0f * inset;
        g.setColour (light);
        g.fillRect (juce::Rectangle<float> (inset, inset, across, 1.0f));
        g.fillRect (juce::Rectangle<float> (inset, inset, 1.0f, down));
        g.setColour (dark);
        g.fillRect (juce::Rectangle<float> (inset, h - inset - 1.0f, across, 1.0f));
        g.fillRect (juce::Rectangle<float> (w - inset - 1.0f, inset, 1.0f, down));
    };
    ring (1.0f, whiteAt (0.17f), blackAt (0.62f));
    ring (2.0f, whiteAt (0.06f), blackAt (0.22f));
}

// The load goes through by reference so that the caller can choose the border colour from the same
// figure as the text.
juce::String QuirkstaveAudioProcessorEditor::performanceOverlayText (float& load)
{
    return perftrace::overlayText (perfLiveValues (), perfTrace.history, load);
}

void QuirkstaveAudioProcessorEditor::paintPerformanceOverlay (juce::Graphics& g)
{
    const double now = juce::Time::getMillisecondCounterHiRes ();
    // A start of 0 or less means that no measuring window is open yet.
    if (overlayWindowStartMs <= 0.0)
        overlayWindowStartMs = now, overlayPaintCount = 0;
    ++overlayPaintCount;
    // The frame rate is renewed after at least half a second, using the time that really passed:
    // 15 paints in 500 ms give 30. Between renewals overlayFps keeps its last value.
    if (now - overlayWindowStartMs >= 500.0)
    {
        overlayFps = (float) (overlayPaintCount * 1000.0 / (now - overlayWindowStartMs));
        overlayWindowStartMs = now;
        overlayPaintCount = 0;
    }

    float load = 0.0f;
    const auto text = performanceOverlayText (load);
    const float s = uiScaleFactor ();
    const auto font = appFont (11.0f);
    // Only the line breaks are kept and counted, so two breaks make three lines and an empty text
    // still counts as one.
    const int lines = 1 + text.retainCharacters ("\n").length ();
    const float lineHeight = font.getHeight ();
    const int width = (int) (260.0f * s);
    const int height = (int) ((float) lines * lineHeight + 16.0f * s);
    const auto r = roll.getBounds ();
    const int x = r.getRight () - (int) (10.0f * s) - width;
    // The panel sits near the roll's lower right corner. When the roll is too short, the minimum
    // of 44 scaled units wins and the panel extends further down instead of climbing into the
    // header.
    const int y = juce::jmax ((int) (44.0f * s), r.getBottom () - (int) (52.0f * s) - height);
    overlayBounds = {x, y, width, height};

    g.setColour (juce::Colour (0xe8060a12));
    g.fillRoundedRectangle (overlayBounds.toFloat (), 4.0f);
    g.setColour (juce::Colour (perftrace::overlayBorderColour (perfLiveValues (), load)));
    // The half-pixel offset centres the one-pixel stroke on whole pixels, which keeps the straight
    // edges sharp.
    g.drawRoundedRectangle (
        {(float) x + 0.5f, (float) y + 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0)},
        4.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    // drawMultiLineText expects the first line's baseline, not its top, hence the added ascent.
    g.drawMultiLineText (text, x + (int) (8.0f * s), y + (int) (8.0f * s) + (int) font.getAscent (),
                         width - (int) (16.0f * s));
}

// Tests run from the window's own keys to the roll's, and the first match consumes the key. A
// false return leaves it to whoever handles keys next.
bool QuirkstaveAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (key == juce::KeyPress (juce::KeyPress::F10Key))
    {
        togglePerfTrace ();
        return true;
    }
    // Must precede the roll's note keys, or C would be offered to the roll first. With a modifier
    // held, the key passes on, so the usual copy shortcut is not taken here.
    if (perfTrace.on && ! key.getModifiers ().isAnyModifierKeyDown ()
        && (key.getKeyCode () == 'C' || key.getKeyCode () == 'c'))
    {
        juce::SystemClipboard::copyTextToClipboard (perfReportText ());
        roll.showToast ("Perf report copied to clipboard", 4000);
        return true;
    }
    // Escape is claimed only in fullscreen; otherwise it goes on to the tests below.
    if (key == juce::KeyPress (juce::KeyPress::F11Key)
        || (fullscreen && key == juce::KeyPress (juce::KeyPress::escapeKey)))
    {
        toggleFitMode ();
        return true;
    }
    // Notes and Space work wherever the focus is in the window.
    if (roll.playComputerKeyboardNote (key))
        return true;
    if (key.getKeyCode () != juce::KeyPress::spaceKey)
        return false;
    // Space that the roll did not get goes where the roll's own Space goes: to the host when it
    // drives the DAW or stops a playing host, else to the roll's playback.
    roll.keyDispatch.space ();
    return true;
}

} // namespace quirkstave
