#pragma once

#include "gui/roll/pointer/PreferencesClicks.h"
#include "settings/AppSettings.h"

#include <iterator>

namespace quirkstave
{

/** The boolean setting behind each toggle row of the User Preferences, one table for the painter
    and the presses. Any thread (the table is constant). */
inline bool AppSettings::*preferenceToggleSetting (int toggle) noexcept
{
    static bool AppSettings::*const settings[] = {
        &AppSettings::autoExpandTimeline,    &AppSettings::hideGhostsDuringPlayback,
        &AppSettings::showStopLine3,         &AppSettings::showChordReadout,
        &AppSettings::showLfoGenesis,        &AppSettings::deleteAnimation,
        &AppSettings::showStartLine,         &AppSettings::showStatusHints,
        &AppSettings::headerScopeShown,      &AppSettings::noteStrikeAnim,
        &AppSettings::navBarVisible,         &AppSettings::freeTransformShortcut,
        &AppSettings::holdEraseHover,        &AppSettings::gamepadEnabled,
        &AppSettings::viewBeforeBarOne,      &AppSettings::useSoftwareRenderer,
        &AppSettings::usageTelemetryEnabled, &AppSettings::previewOnDraw,
        &AppSettings::previewOnMove,         &AppSettings::previewOnPoints,
        &AppSettings::previewOnArrows,       &AppSettings::previewOnPianoKeys,
        &AppSettings::autosaveEnabled};
    static_assert (std::size (settings) == PreferencesClicks::numToggles, "one setting per toggle row");
    return settings[toggle];
}

} // namespace quirkstave
