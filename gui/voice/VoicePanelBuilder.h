#pragma once

#include "gui/kit/VoiceKnob.h"
#include "gui/kit/VoiceStyle.h"
#include "gui/voice/CurvePad.h"
#include "gui/voice/PanelMath.h"
#include "gui/voice/TakeDragRow.h"
#include "gui/voice/VoiceLnF.h"
#include "gui/voice/VoicePanelHost.h"
#include "gui/voice/VowelMap.h"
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
