#pragma once

namespace quirkstave
{

class AppSettings;

/** The interface scale, in percent of the design size. AppSettings holds the stored scale and
    answers the effective one (AppSettings::uiScalePercent); this is where its ranges, its clamp and
    the one way the interface reads it live. */

/** What a user, a stored setting or a plug-in's own choice may set: 75 to 200. */
inline constexpr int minUiScalePercent = 75;
inline constexpr int maxUiScalePercent = 200;
/** What the display may recommend on its own: 100 to 200; smaller only when the user asks. */
inline constexpr int minRecommendedUiScalePercent = 100;
inline constexpr int maxRecommendedUiScalePercent = 200;

/** A scale held to 75..200. Any thread. */
int clampUiScale (int percent);
/** A recommended scale held to 100..200. Any thread. */
int clampRecommendedUiScale (int percent);

/** The effective scale / 100: the factor interface sizes and font heights are multiplied by.
    Message thread. */
float uiScaleFactor (const AppSettings& settings);
float uiScaleFactor ();
/** The same factor, as the interface's painting and layout ask for it. Message thread. */
float currentUiScale (const AppSettings& settings);
float currentUiScale ();
/** A design size (at 100 %) at the effective scale, as size * percent / 100. Message thread. */
float uiScaled (float designSize);

/** How a new instance works out its scale from the display it opens on: inside a plug-in the
    scale that fits and the default, in the standalone the recommended scale when none is chosen.
    The interface provides it (gui/kit/UiScale.h) and the deliverables register it; without one the
    stored scale holds. */
using UiScaleStartUp = void (*) (bool inPlugin);
/** Any thread; call before the first instance is made. */
void setUiScaleStartUp (UiScaleStartUp startUp) noexcept;
/** Runs the registered start-up, if any. Message thread. */
void startUiScale (bool inPlugin);

} // namespace quirkstave
