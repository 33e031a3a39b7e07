#pragma once

#include "ui/VoiceKnob.h"
#include "ui/VoiceStyle.h"
#include "voice/panel/CurvePad.h"
#include "voice/panel/PanelMath.h"
#include "voice/panel/TakeDragRow.h"
#include "voice/panel/VoiceLnF.h"
#include "voice/panel/VoicePanelHost.h"
#include "voice/panel/VowelMap.h"
#include "voice/setup/GuidedSetup.h"
#include "voice/setup/TriggerTeaching.h"
#include <array>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

namespace quirkstave
{
class VoiceSettingsComponent;

/** Builds the INPUT, TRACK, TUNE, OUT and frame controls and wires each one's change through to the engine, the
 * recorder or the editor. Message thread only. */
class VoicePanelBuilder
{
public:
    explicit VoicePanelBuilder (VoiceSettingsComponent& owner) : panel (owner) {}

    VoiceSettingsComponent& panel;

    void setFullLevel (double db);
    /** A capture cell steps off, monitor only, record only, record and monitor (0 notes, 1
        expression, 2 trigger hits). */
    void cycleCaptureCell (int which);
    void buildInputControls ();
    void buildTrackControls ();
    void buildTuneControls ();
    void buildOutControls ();
    void buildCalAndTrigControls ();
    void buildFrameControls ();
    void bindCurvePads ();
    void onGateOnChanged ();
    void onOutputModeChanged ();
    void onStyleChanged ();
    void onTuneBindChanged ();
    void applyTunePreset (int id);

    JUCE_DECLARE_NON_COPYABLE (VoicePanelBuilder)
};

} // namespace quirkstave
