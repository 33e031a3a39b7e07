/*
 * Builds the table that ties plain JSON setting names to members of AppSettings, along with the
 * rule or limits that bring a value into range. The one-letter helpers fill a SettingsKey for each
 * field type, and the small int rules before them are plugged in as function pointers.
 * AppSettings::toJsonObject walks the table to write the fields, while the setters find a row
 * through findSettingsKey and apply its rule. Row order is therefore the order of writing, and the
 * text in a row is the spelling used in the file.
 */
#include "settings/AppSettingsKeys.h"
#include "base/BendRange.h"

namespace quirkstave
{

namespace
{
// The limits are template arguments, so each pair yields an ordinary function whose address fits
// SettingsKey::intRule, which has no room for extra data. They must be compile-time constants with
// lo no greater than hi. As an example, clampTo<0, 2> turns 5 into 2 and -4 into 0.
template <int lo, int hi>
int clampTo (int value)
{
    return juce::jlimit (lo, hi, value);
}

// Zero counts as a real request and is clamped into the scale range; only values below zero escape
// the clamp. A stored -1 must survive, because AppSettings::uiScalePercent tests for a negative
// value to decide whether to derive the plug-in scale from the other scale fields.
int pluginScaleRule (int value)
{
    return value >= 0 ? clampUiScale (value) : value; // negative means unset
}

// Accepts only the listed powers of two and does not round to the nearest: 8 stays 8, but 5, 2 and
// 64 all become 4.
int keyAnalysisBarsRule (int value)
{
    return value == 1 || value == 4 || value == 8 || value == 16 || value == 32 ? value : 4;
}

// Same whitelist idea as the bar rule, but the fallback is 0, a value outside the list. So 4 stays
// 4, while 3, 16 and any negative number become 0.
int scopeCyclesRule (int value)
{
    return value == 1 || value == 2 || value == 4 || value == 8 ? value : 0;
}

using S = AppSettings;

// Rule and limits keep their defaults here: intRule is nullptr and lo equals hi, so clamps () is
// false and a bool is stored as given.
SettingsKey b (const char* name, bool S::*field)
{
    // The variant picks its alternative from the exact member pointer type. Pointers to bool, int
    // and float members do not convert into each other, so a row made with the wrong helper fails
    // to compile instead of reading the field as another type.
    return {name, field};
}
// Text has no length or content check in the table; set () stores the string as it comes.
SettingsKey t (const char* name, juce::String S::*field)
{
    return {name, field};
}
// Leaving the rule out means that any int is accepted, which suits values such as mixerPanelX that
// have no fixed range. Where a dedicated setter does its own limiting, as setPianoKeyUserWidth
// does, the limit applies only on that path and not through the table.
SettingsKey i (const char* name, int S::*field, int (*rule) (int) = nullptr)
{
    return {name, field, rule};
}
// Both limits are required, so a float row cannot be added without deciding its range. They are
// doubles because SettingsKey shares one pair between float and double keys; the setter widens the
// float, clamps it and narrows it again.
SettingsKey f (const char* name, float S::*field, double lo, double hi)
{
    // The nullptr fills the intRule slot, which sits before lo and hi in the struct. Aggregate
    // initialisation goes by position, so reordering the members of SettingsKey would break these
    // helpers.
    return {name, field, nullptr, lo, hi};
}
// Unlike the float helper, the limits may be left out. The default 0, 0 makes clamps () false, so
// quickDetuneSpread is stored without a clamp, whereas followOffset with 0, 4 turns 6 into 4.
SettingsKey d (const char* name, double S::*field, double lo = 0, double hi = 0)
{
    return {name, field, nullptr, lo, hi};
}
} // namespace

// The same vector is returned on every call. findSettingsKey hands out pointers to its elements,
// so those pointers stay valid only because the vector is const and is never rebuilt.
const std::vector<SettingsKey>& plainSettingsKeys ()
{
    // Built on the first call, and C++ guarantees that concurrent first calls construct it once. A
    // new plain field needs a row here to be written by toJsonObject and to have its limits found
    // by set (). Keep names and fields unique: a repeated name would overwrite the earlier
    // property in the JSON object, and for a repeated field findSettingsKey would return only the
    // first row.
    static const std::vector<SettingsKey> keys{
        // Start-up, tips and news
        b ("showQuickStartOnOpen", &S::showQuickStartOnOpen),
        b ("showSynthQuickStart", &S::showSynthQuickStart),
        b ("showModeOnboarding", &S::showModeOnboarding),
        b ("showWhatsNewOnStartup", &S::showWhatsNewOnStartup),
        t ("lastSeenWhatsNewVersion", &S::lastSeenWhatsNewVersion),
        t ("mpeTipsShown", &S::mpeTipsShown),
        b ("pillCalloutDismissed", &S::pillCalloutDismissed),
        b ("shiftScaleHintDismissed2", &S::shiftScaleHintDismissed2),
        b ("warpHintDismissed", &S::warpHintDismissed),
        b ("viewTipArmed", &S::viewTipArmed),
        b ("viewTipDismissed", &S::viewTipDismissed),
        b ("bitwigTipShown", &S::bitwigTipShown),
        b ("showStatusHints", &S::showStatusHints),
        b ("showLfoGenesis", &S::showLfoGenesis),

        // Display and rendering
        i ("uiScale", &S::uiScale, clampUiScale),
        b ("uiScaleChosen", &S::uiScaleChosen),
        i ("uiScalePlugin", &S::uiScalePlugin, pluginScaleRule),
        b ("useSoftwareRenderer", &S::useSoftwareRenderer),
        i ("settingsSchemaVersion", &S::settingsSchemaVersion),
        i ("macFastRedraw", &S::macFastRedraw, clampTo<-1, 1>),
        i ("nativePlayback", &S::nativePlayback, clampTo<-1, 1>),
        b ("noteSpriteCache", &S::noteSpriteCache),
        b ("loopDimPrepaint", &S::loopDimPrepaint),
        b ("realisticPianoKeys", &S::realisticPianoKeys),
        i ("pianoKeyUserWidth", &S::pianoKeyUserWidth),
        i ("noteShading", &S::noteShading, clampTo<0, 3>),
        i ("bentNoteShading", &S::bentNoteShading, clampTo<0, 2>),
        f ("noteShadingDepth", &S::noteShadingDepth, 0, 2),
        i ("bentGradient", &S::bentGradient, clampTo<0, 3>),
        b ("barGroupShading", &S::barGroupShading),
        b ("pitchLabelsCents", &S::pitchLabelsCents),
        b ("showPitchPoints", &S::showPitchPoints),
        b ("showStopLine3", &S::showStopLine3),
        b ("showStartLine", &S::showStartLine),
        b ("showChordReadout", &S::showChordReadout),
        b ("deleteAnimation", &S::deleteAnimation),
        b ("noteStrikeAnim", &S::noteStrikeAnim),
        b ("hideGhostsDuringPlayback", &S::hideGhostsDuringPlayback),
        b ("viewBeforeBarOne", &S::viewBeforeBarOne),
        b ("navBarVisible", &S::navBarVisible),
        f ("scaleWashBrightness", &S::scaleWashBrightness, 0, 3),
        i ("keyAnalysisBars", &S::keyAnalysisBars, keyAnalysisBarsRule),
        i ("keyboardLayout", &S::keyboardLayout, clampTo<0, 2>),

        // Grid (the per-level arrays and theme maps are special)
        i ("autoGridDensity", &S::autoGridDensity, clampTo<0, 2>),
        f ("gridDetail", &S::gridDetail, 0.5, 2),
        f ("gridBeatPct", &S::gridBeatPct, 0, 1),
        f ("gridRowPct", &S::gridRowPct, 0, 1),
        f ("gridOpacity", &S::gridOpacity, 0, 1),

        // Playhead picture
        t ("playheadImageFile", &S::playheadImageFile),
        f ("playheadImageSize", &S::playheadImageSize, 8, 128),
        f ("playheadImageAnchorX", &S::playheadImageAnchorX, 0, 1),
        f ("playheadImageAnchorY", &S::playheadImageAnchorY, 0, 1),
        b ("playheadImageTint", &S::playheadImageTint),

        // Navigation and input
        f ("mouseWheelSpeed", &S::mouseWheelSpeed, 0.25, 4),
        f ("trackpadScrollSpeed", &S::trackpadScrollSpeed, 1, 5),
        f ("middleDragZoomSpeed", &S::middleDragZoomSpeed, 0.25, 4),
        d ("followOffset", &S::followOffset, 0, 4),
        f ("cameraFollowSmoothing", &S::cameraFollowSmoothing, 0, 1),
        b ("cameraRightClickFollow", &S::cameraRightClickFollow),
        i ("transposeFollow", &S::transposeFollow, clampTo<0, 2>),
        i ("rightClickMode", &S::rightClickMode),
        i ("rightClickPointsMode", &S::rightClickPointsMode, clampTo<0, 1>),
        b ("holdEraseHover", &S::holdEraseHover),
        b ("gamepadEnabled", &S::gamepadEnabled),
        b ("freeTransformShortcut", &S::freeTransformShortcut),
        b ("freeTransformSnapX2", &S::freeTransformSnapX2),
        b ("freeTransformSnapY2", &S::freeTransformSnapY2),
        b ("autoExpandTimeline", &S::autoExpandTimeline),
        b ("timeSnapping", &S::timeSnapping),
        b ("pitchSnapping", &S::pitchSnapping),
        b ("resizeStretchCurves", &S::resizeStretchCurves),

        // Previews and audition
        b ("previewOnDraw", &S::previewOnDraw),
        b ("previewOnMove", &S::previewOnMove),
        b ("previewOnPoints", &S::previewOnPoints),
        b ("previewOnArrows", &S::previewOnArrows),
        b ("previewOnPianoKeys", &S::previewOnPianoKeys),
        b ("previewNoteVelocity", &S::previewNoteVelocity),
        b ("previewMoveReplay", &S::previewMoveReplay),
        i ("previewsToMidiOut", &S::previewsToMidiOut, clampTo<0, 2>),
        b ("auditionWhilePlaying", &S::auditionWhilePlaying),
        b ("rulerSound", &S::rulerSound),
        t ("stampAuditionKey", &S::stampAuditionKey),

        // Header oscilloscope
        b ("headerScopeShown", &S::headerScopeShown),
        i ("headerScopeRangeMs", &S::headerScopeRangeMs, clampTo<10, 1000>),
        i ("headerScopeGain", &S::headerScopeGain, clampTo<0, 8>),
        i ("headerScopeStyle", &S::headerScopeStyle, clampTo<0, 1>),
        b ("headerScopeVolumeColour", &S::headerScopeVolumeColour),
        b ("headerScopeLock", &S::headerScopeLock),
        i ("headerScopeLockNote", &S::headerScopeLockNote, clampTo<0, 2>),
        i ("headerScopeCycles", &S::headerScopeCycles, scopeCyclesRule),

        // Recording and voice
        b ("recordCountIn", &S::recordCountIn),
        i ("recordOffsetMs", &S::recordOffsetMs, clampTo<-150, 150>),
        i ("recordSimplifyMode", &S::recordSimplifyMode, clampTo<0, 2>),
        f ("recordSimplifyStrength", &S::recordSimplifyStrength, 0, 1),
        f ("recordSimplifyStrengthExpr", &S::recordSimplifyStrengthExpr, 0, 1),
        b ("recordDefaultsV2", &S::recordDefaultsV2),
        b ("recordCaptureLFOs", &S::recordCaptureLFOs),
        b ("mpeHighSampleRecording", &S::mpeHighSampleRecording),
        b ("voicePolishPass", &S::voicePolishPass),
        b ("midiInputsChosen", &S::midiInputsChosen),
        b ("preserveFineTuning", &S::preserveFineTuning),

        // MIDI output and export
        i ("pitchBendRange", &S::pitchBendRange, clampTo<minBendRange, maxBendRange>),
        b ("clapNoteExpressions", &S::clapNoteExpressions),
        i ("jiRootSource", &S::jiRootSource),
        i ("exportMidiFormat", &S::exportMidiFormat, clampTo<-1, 4>),
        i ("exportMidiRange", &S::exportMidiRange, clampTo<0, 3>),
        i ("exportBendRange", &S::exportBendRange, clampTo<minBendRange, maxBendRange>),
        b ("exportIncludePressure", &S::exportIncludePressure),
        b ("exportIncludeSlide", &S::exportIncludeSlide),
        b ("exportIncludePan", &S::exportIncludePan),
        b ("exportOneTrackPerChannel", &S::exportOneTrackPerChannel),

        // Panels and windows
        i ("prefsTab2", &S::prefsTab2, clampTo<0, 6>),
        b ("automationPanelOpen", &S::automationPanelOpen),
        b ("mixerPanelOpen", &S::mixerPanelOpen),
        i ("mixerPanelX", &S::mixerPanelX),
        i ("mixerPanelY", &S::mixerPanelY),
        b ("playlistOpen", &S::playlistOpen),
        i ("playlistHeight", &S::playlistHeight),
        b ("stampPanelCollapsed", &S::stampPanelCollapsed),
        b ("quickBarCollapsed", &S::quickBarCollapsed),
        i ("scanPanelSections2", &S::scanPanelSections2),
        i ("scanPanelTab", &S::scanPanelTab, clampTo<0, 4>),
        b ("scanOverlayOnTop", &S::scanOverlayOnTop),
        b ("scanGhostNotes", &S::scanGhostNotes),
        b ("scanAnchorSnap", &S::scanAnchorSnap),

        // Plug-in hosting
        b ("synthOpensDetached", &S::synthOpensDetached),
        b ("detachedSynthOnTop", &S::detachedSynthOnTop),
        b ("synthSpaceLock", &S::synthSpaceLock),
        i ("pluginHostingMode", &S::pluginHostingMode, clampTo<0, 2>),

        // Tools
        f ("brushSimplify", &S::brushSimplify, 0.05, 1),
        b ("brushSnapStart2", &S::brushSnapStart2),
        b ("lfoMatchSpeed", &S::lfoMatchSpeed),
        i ("quickDetuneVoices", &S::quickDetuneVoices),
        d ("quickDetuneSpread", &S::quickDetuneSpread),
        t ("adjustTimingLast", &S::adjustTimingLast),

        // Files and autosave
        b ("autosaveEnabled", &S::autosaveEnabled),
        i ("autosaveIntervalMin", &S::autosaveIntervalMin, clampTo<1, 60>),
        i ("autosaveKeep", &S::autosaveKeep, clampTo<1, 100>),
        b ("autosaveNextToSketch", &S::autosaveNextToSketch),

        // Identity and privacy (the session id is special)
        b ("usageTelemetryEnabled", &S::usageTelemetryEnabled),
    };

    // Returned by reference, since a copy would leave the pointers from findSettingsKey aimed at a
    // temporary.
    return keys;
}

} // namespace quirkstave
