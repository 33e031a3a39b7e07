/*
 * Draws a small box with an arrow that points at the output-mode pill, as part of the window's own
 * paint pass, and works out its geometry afresh from the header. A pass leaves the box and its
 * close box in two rectangles, both empty if nothing was drawn, and posts them to the child
 * component that covers the callout. A dismissal saves a setting that the next pass tests before
 * it measures anything. Painting, posting and dismissing belong to the message thread, so the
 * rectangles have no lock.
 */
#include "gui/editor/OutputModeCallout.h"
#include "appearance/Theme.h"
#include "gui/editor/EditorHeader.h"
#include "gui/kit/UiFonts.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"
#include "settings/UiScale.h"

#include <cmath>

namespace quirkstave
{
namespace
{
juce::Colour calloutBlackAt (float alpha)
{
    return juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0,
                         (juce::uint8) juce::roundToInt (alpha * 255.0f));
}

// The weights add up to 1, so black gives 0 and white 1. Pure blue gives sqrt (0.068), about 0.26,
// which is under the 0.45 below which paintBody brightens the title colour.
float perceivedBrightness (juce::Colour c)
{
    const float r = c.getFloatRed (), g = c.getFloatGreen (), b = c.getFloatBlue ();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

juce::Colour brightenedBy (juce::Colour c, float k)
{
    auto channel = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) / (1.0f + k)); };
    return juce::Colour (channel (c.getRed ()), channel (c.getGreen ()), channel (c.getBlue ()), c.getAlpha ());
}
} // namespace

const char* const OutputModeCallout::messages[5] = {
    "Keep this matched to your synth's bend range, or bends won't sound right. PW for non-MPE synths.",
    "Match this to your synth's bend range, or bends sound wrong. PW for non-MPE synths.",
    "Match this to your synth's bend range. PW for non-MPE synths.",
    "Match this to your synth's bend range.",
    "Match your synth's bend range.",
};

OutputModeCallout::OutputModeCallout (juce::Component& w, const EditorHeader& h, std::function<bool ()> isCovered,
                                      std::function<void ()> dismissThroughWindow)
    : window (w), header (h), covered (std::move (isCovered)), hit (std::move (dismissThroughWindow))
{
}

void OutputModeCallout::paint (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Cleared first because paintBody may return early: empty rectangles mean that nothing was
    // painted.
    bounds = {};
    closeBounds = {};
    paintBody (g);

    // The hit area follows later: components must not change while the window paints.
    const auto area = bounds.getSmallestIntegerContainer ();
    const bool shown = area.getWidth () > 0 && area.getHeight () > 0;
    // Unchanged geometry posts nothing, so ordinary repaints queue no messages.
    if (area == hit.getBounds () && hit.isVisible () == shown)
        return;
    postHitUpdate (area, closeBounds.translated (-(float) area.getX (), -(float) area.getY ()));
}

void OutputModeCallout::paintBody (juce::Graphics& g)
{
    if (AppSettings::instance ().pillCalloutDismissed || ! header.outputModePill.isVisible ()
        || header.outputModePill.getBounds ().isEmpty () || covered ())
        return;
    const float s = currentUiScale ();
    const auto pill = header.outputModePill.getBounds ().toFloat ();
    const float right = pill.getX () - 10.0f * s - 7.0f * s;
    const float leftLimit =
        10.0f * s + juce::jmax (header.getLayout ().leftAndStateWidth, header.getLogoLinkBounds ().getRight ());
    // Takes the free space, up to 300 * s. At scale 1 a pill at x = 500 puts the right edge at 483
    // and the arrow tip at 490; a left limit of 250 leaves 233. Under 125 nothing is drawn.
    const float width = juce::jmin (right - leftLimit, 300.0f * s);
    if (width < 125.0f * s)
        return;
    const float radius = 6.0f * s;
    const float height = juce::jmin (40.0f * s, (float) (int) (48.0f * s) - 6.0f * s);
    const juce::Rectangle<float> R (right - width, pill.getY () + pill.getHeight () / 2.0f - height / 2.0f, width,
                                    height);
    bounds = R;
    const auto accent = Theme::get ().accent ();

    g.setColour (calloutBlackAt (0.18f));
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

    closeBounds = {R.getRight () - 14.0f * s - 4.0f * s, R.getY () + 3.0f * s, 14.0f * s, 14.0f * s};
    g.setColour (juce::Colour (0xff94a3b8));
    g.setFont (appBoldFont (11.0f));
    g.drawText (juce::CharPointer_UTF8 ("\xe2\x9c\x95"), closeBounds.toNearestInt (), juce::Justification::centred,
                false);

    // The text ends 26 * s before the right edge and the close box starts 18 * s before it, so
    // they can't overlap.
    auto T = R.reduced (8.0f * s, 3.0f * s);
    T.removeFromRight (18.0f * s);
    const auto titleRow = T.removeFromTop (T.getHeight () / 2.0f);
    const auto titleFont = uiFont (10.5f);
    const juce::String longTitle ("Output mode & bend range");
    const auto title =
        titleFont.getStringWidthFloat (longTitle) <= T.getWidth () ? longTitle : juce::String ("Bend range");
    g.setColour (perceivedBrightness (accent) < 0.45f ? brightenedBy (accent, 0.9f) : accent);
    g.setFont (titleFont);
    g.drawText (title, titleRow, juce::Justification::centredLeft, true);

    const auto messageFont = appFont (10.0f);
    // Stays if no candidate fits; drawFittedText may then squeeze it to 0.9 of its width.
    juce::String message = messages[4];
    for (const auto* candidate : messages)
        if (messageFont.getStringWidthFloat (candidate) <= T.getWidth ())
        {
            message = candidate;
            break;
        }
    g.setColour (juce::Colour (0xffe2e8f0));
    g.setFont (messageFont);
    g.drawFittedText (message, T.toNearestInt (), juce::Justification::centredLeft, 1, 0.9f);
}

void OutputModeCallout::postHitUpdate (juce::Rectangle<int> area, juce::Rectangle<float> closeArea)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The hit area dies with the window: while it lives, so does the window.
    juce::Component::SafePointer<PillCalloutHit> safe (&hit);
    // The values travel as copies, since another paint may replace the members before this runs.
    juce::MessageManager::callAsync (
        [safe, area, closeArea]
        {
            if (auto* h = safe.getComponent ())
            {
                h->closeArea = closeArea;
                h->setBounds (area);
                h->setVisible (area.getWidth () > 0 && area.getHeight () > 0);
            }
        });
}

// Without the empty test, a cleared box grown by 3 would still accept positions around 0, 0.
bool OutputModeCallout::isOnCloseBox (juce::Point<float> position) const
{
    return ! closeBounds.isEmpty () && closeBounds.expanded (3.0f).contains (position);
}

// The flag keeps paintBody from drawing the callout again; the cleared rectangles make
// isOnCloseBox false at once, before the repaint arrives.
void OutputModeCallout::dismiss ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& settings = AppSettings::instance ();
    settings.pillCalloutDismissed = true;
    settings.save ();
    bounds = {};
    closeBounds = {};
    hit.setVisible (false);
    window.repaint ();
}

} // namespace quirkstave
