/*
 * Draws a one-line strip that announces a newer version and opens the download page on a click.
 * Painting also does the layout: it measures the texts, decides whether the hint fits and stores
 * the button's rectangle, which the hover test then reads. A change of hover asks for a repaint,
 * which picks the button's colours. The press handler ignores the position, so the button is a
 * visual cue and not the limit of the clickable area.
 */
#include "gui/online/UpdateBanner.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "services/online/OnlineServices.h"
#include "services/online/OpenInBrowser.h"
#include "services/online/ServiceAddresses.h"
#include "settings/UiScale.h"

namespace quirkstave
{

UpdateBanner::UpdateBanner () : UpdateBanner (onlineServices ()) {}

// Keeps a reference to the services, which paint and clicks read later, so they must outlive the
// banner.
UpdateBanner::UpdateBanner (OnlineServices& s) : services (s)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    openAddress = [] (const juce::String& address) { openInBrowser (address); };
}

void UpdateBanner::updateHover (juce::Point<float> position)
{
    // The rectangle is from the last paint. Before the first one it is empty and contains no
    // point.
    const bool hovered = buttonBounds.contains (position);
    if (hovered == buttonHovered)
        return;
    buttonHovered = hovered;
    setMouseCursor (hovered ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint ();
}

void UpdateBanner::mouseExit (const juce::MouseEvent&)
{
    if (! buttonHovered)
        return;
    buttonHovered = false;
    repaint ();
}

void UpdateBanner::mouseDown (const juce::MouseEvent&)
{
    // An emptied hook makes the click do nothing.
    if (openAddress)
        openAddress (downloadPageUrl (services));
}

void UpdateBanner::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const float W = (float) getWidth (), H = (float) getHeight ();
    const auto& theme = Theme::get ();
    const auto accent = theme.accent ();
    const bool light = theme.isLight ();
    g.fillAll (juce::Colour (0xff0f172a));
    g.setColour (accent);
    g.fillRect (0, 0, (int) juce::jmax (3.0f * s, 2.0f), getHeight ());

    const auto version = services.copyLatestVersion ();
    const juce::String title =
        version.isNotEmpty () ? "Update available: v" + version : juce::String ("Update available");
    const juce::String hint = "Download only at " + serviceaddresses::makerDomain (1);

    const auto titleFont = appBoldFont (11.0f);
    const int titleY = (int) ((H - 14.0f * s) / 2.0f);
    g.setFont (titleFont);
    g.setColour (juce::Colour (light ? 0xff111111 : 0xfff1f5f9));
    g.drawText (title,
                juce::Rectangle<int> ((int) (14.0f * s), titleY,
                                      juce::jmax ((int) (20.0f * s), (int) W + (int) (-20.0f * s) - (int) (102.0f * s)),
                                      (int) (14.0f * s)),
                juce::Justification::centredLeft, true);

    const float tw = titleFont.getStringWidthFloat (title);
    float F = tw + 10.0f * s;
    const auto hintFont = appFont (9.5f);
    const float hw = hintFont.getStringWidthFloat (hint);
    // The hint is drawn if title, hint, gaps and button fit together. At scale 1, with a title of
    // 150 and a hint of 200, the width must exceed 160 + 10 + 200 + 14 + 88 + 8 = 480; F then
    // grows from 160 to 370.
    if (W > F + 10.0f * s + hw + 14.0f * s + 88.0f * s + 8.0f * s)
    {
        g.setFont (hintFont);
        g.setColour (juce::Colour (light ? 0xff555555 : 0xffb0bec5));
        g.drawText (hint, juce::Rectangle<int> ((int) (F + 10.0f * s), titleY, (int) hw + 4, (int) (14.0f * s)),
                    juce::Justification::centredLeft, true);
        F = tw + hw + 20.0f * s;
    }

    // The button follows the text but stops 8 scaled units short of the right edge. In the same
    // example at width 600 it starts at min (504, 384) = 384; without the hint it would start at
    // 174.
    buttonBounds = {juce::jmin (W - 88.0f * s - 8.0f * s, 14.0f * s + F), 4.0f * s, 88.0f * s, H - 8.0f * s};
    const auto b = buttonBounds;
    const float corner = 5.0f * s;
    if (buttonHovered)
    {
        g.setGradientFill (
            juce::ColourGradient::vertical (accent, b.getY (), darkerBy (accent, 0.42f), b.getBottom ()));
        g.fillRoundedRectangle (b, corner);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x38));
        g.fillRect (juce::Rectangle<float> (b.getX () + 5.0f * s, b.getY (), 88.0f * s - 10.0f * s, 1.0f));
        g.setColour (darkerBy (accent, 0.55f));
    }
    else
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1b2438), b.getY (),
                                                           juce::Colour (0xff121a2b), b.getBottom ()));
        g.fillRoundedRectangle (b, corner);
        g.setColour (accent.withAlpha ((juce::uint8) 0x99));
    }
    g.drawRoundedRectangle (b.getX () + 0.5f, b.getY () + 0.5f, juce::jmax (0.0f, b.getWidth () - 1.0f),
                            juce::jmax (0.0f, b.getHeight () - 1.0f), corner, 1.0f);
    g.setColour (buttonHovered ? juce::Colours::white : accent);
    g.setFont (appBoldFont (11.0f));
    g.drawText ("Get update", b.toNearestInt (), juce::Justification::centred, true);
}

} // namespace quirkstave
