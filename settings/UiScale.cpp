/*
 * Limits scale percentages, turns the effective percentage from AppSettings into factors and
 * sizes, and keeps one process-wide start-up callback for startUiScale to run.
 */
#include "settings/UiScale.h"

#include "settings/AppSettings.h"

#include <algorithm>
#include <atomic>

namespace quirkstave
{

namespace
{
// Atomic so that registering and reading may happen on different threads; null means startUiScale
// does nothing.
std::atomic<UiScaleStartUp> registeredStartUp{nullptr};
}

int clampUiScale (int percent)
{
    return std::clamp (percent, minUiScalePercent, maxUiScalePercent);
}

int clampRecommendedUiScale (int percent)
{
    return std::clamp (percent, minRecommendedUiScalePercent, maxRecommendedUiScalePercent);
}

float uiScaleFactor (const AppSettings& settings)
{
    return (float) settings.uiScalePercent () / 100.0f;
}

float uiScaleFactor ()
{
    return uiScaleFactor (AppSettings::instance ());
}

float currentUiScale (const AppSettings& settings)
{
    return uiScaleFactor (settings);
}

float currentUiScale ()
{
    return uiScaleFactor ();
}

float uiScaled (float designSize)
{
    // Multiplying first keeps whole results exact: 10 at 110 % is 1100 / 100 = 11, while 1.1 is
    // already rounded as a float.
    return designSize * (float) AppSettings::instance ().uiScalePercent () / 100.0f;
}

void setUiScaleStartUp (UiScaleStartUp startUp) noexcept
{
    registeredStartUp.store (startUp);
}

void startUiScale (bool inPlugin)
{
    if (const auto startUp = registeredStartUp.load ())
        startUp (inPlugin);
}

} // namespace quirkstave
