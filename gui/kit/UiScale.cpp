/*
 * Works out an interface scale in percent from the size and resolution of a display and stores it
 * in AppSettings at start-up. startUiScaleFromDisplay combines two rules: recommendedUiScaleFor
 * aims at a comfortable apparent size on the primary display, and uiScaleFitForDisplay finds the
 * largest step that leaves room on the display under the pointer. The standalone uses just the
 * first; a plug-in stores the second as its fit and the smaller of the two as its default. Off the
 * message thread the display queries answer 100 or null without touching the Desktop.
 */
#include "gui/kit/UiScale.h"

#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

int recommendedUiScaleFor (double widthMm, double heightMm, juce::Rectangle<int> totalArea,
                           juce::Rectangle<int> userArea) noexcept
{
    if (userArea.getWidth () < 200 || userArea.getHeight () < 200)
        return 100;
    double factor = 1.0;
    if (widthMm >= 100.0 && heightMm >= 60.0 && totalArea.getWidth () >= 200)
    {
        const double mmPerPixel = widthMm / totalArea.getWidth ();
        // A pixel size outside this range is taken as a wrong report, and the factor stays 1.
        if (mmPerPixel > 0.05 && mmPerPixel < 1.5)
        {
            const double inches = std::sqrt (widthMm * widthMm + heightMm * heightMm) / 25.4;
            const double distance = inches <= 17.5 ? 550.0 : (inches <= 34.0 ? 650.0 : 900.0);
            factor = (0.3 / mmPerPixel) * (distance / 650.0);
        }
    }
    const int candidate = (int) std::lround (factor * 4.0) * 25;
    // The small addition lets a scale that fits exactly pass despite rounding in the division.
    const double fit = juce::jmin ((userArea.getHeight () - 40) / 600.0, userArea.getWidth () / 960.0) + 1.0e-6;
    if (candidate < 100)
        return 100;
    int percent = juce::jmin (candidate, 200);
    // Stepping stops at 100 even where that does not fit. With a user height of 760 the fit is
    // 1.2, so 150 goes to 125 and then to 100.
    while (percent > 100 && percent / 100.0 > fit)
        percent -= 25;
    return percent;
}

int recommendedUiScalePercent ()
{
    if (! juce::MessageManager::existsAndIsCurrentThread ())
        return 100;
    const auto* main = juce::Desktop::getInstance ().getDisplays ().getPrimaryDisplay ();
    if (main == nullptr)
        return 100;
    // X11 reports no physical size through JUCE; the display's dots per inch stand in for it.
    double widthMm = 0.0, heightMm = 0.0;
    if (main->dpi > 1.0)
    {
        // Scale is physical pixels per logical pixel and dpi is physical pixels per inch, so this
        // is millimetres per logical pixel: scale 2 at 192 dpi gives 0.265. Without a usable dpi
        // both sizes stay 0, which recommendedUiScaleFor treats as unknown.
        const double physicalPerLogical = main->scale / main->dpi * 25.4;
        widthMm = main->totalArea.getWidth () * physicalPerLogical;
        heightMm = main->totalArea.getHeight () * physicalPerLogical;
    }
    return recommendedUiScaleFor (widthMm, heightMm, main->totalArea, main->userArea);
}

int uiScaleFitForDisplay (int width, int height) noexcept
{
    if (width < 200 || height < 200)
        return 100;
    // Largest step first, so the first match wins. A 1920 x 1040 area leaves 1640 x 840 after the
    // margins; 150 needs 1920 x 960 and fails, 125 needs 1600 x 800 and is returned.
    for (int n : {200, 175, 150, 125, 100})
        if (n * 1280 / 100 <= width - 280 && n * 640 / 100 <= height - 200)
            return n;
    return 75;
}

// The result points into the Desktop's own display list, so use it at once and do not keep it
// across a change of displays.
const juce::Displays::Display* displayUnderMouse ()
{
    if (! juce::MessageManager::existsAndIsCurrentThread ())
        return nullptr;
    auto& desktop = juce::Desktop::getInstance ();
    const auto& displays = desktop.getDisplays ();
    const auto mouse = desktop.getMainMouseSource ().getScreenPosition ().roundToInt ();
    for (const auto& d : displays.displays)
        if (d.totalArea.contains (mouse))
            return &d;
    return displays.getPrimaryDisplay ();
}

void startUiScaleFromDisplay (bool inPlugin)
{
    auto& settings = AppSettings::instance ();
    const int recommended = recommendedUiScalePercent ();
    if (! inPlugin)
    {
        settings.pluginContext = false;
        if (! settings.uiScaleChosen)
            settings.uiScale = clampRecommendedUiScale (recommended);
        return;
    }
    int n = 100;
    if (const auto* display = displayUnderMouse ())
        n = uiScaleFitForDisplay (display->userArea.getWidth (), display->userArea.getHeight ());
    settings.pluginContext = true;
    settings.uiScaleFit = juce::jmin (maxUiScalePercent, n);
    // With 150 recommended and a fit of 125 the default is 125. The lower limit is applied last,
    // so it wins over the fit.
    settings.uiScaleDefault = juce::jmax (minUiScalePercent, juce::jmin (recommended, n));
}

} // namespace quirkstave
