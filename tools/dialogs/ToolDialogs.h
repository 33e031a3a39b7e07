#pragma once

#include "base/StandIn.h"
#include "model/CurvePoints.h"
#include "model/NoteData.h"
#include "tools/generators/Arpeggio.h"
#include "tools/generators/Ramp.h"
#include "tools/timing/Groove.h"
#include "tools/timing/Quantize.h"
#include "tools/tuning/TuningPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace quirkstave
{

/** A tool window of the roll. It never edits the model: the roll hands it callbacks for preview,
    apply and cancel, writes each preview itself and closes the window after the callback has
    returned. Message thread. */
class ToolDialog : public juce::Component
{
public:
    explicit ToolDialog (const juce::String& labelInNotices);

    /** The name notices give the window ("Ramp", "Chop", ...). */
    const juce::String& getLabel () const noexcept { return label; }

    /** One step of the window's own settings history (redo: from the redo stack); true when a
        step was taken. The roll sends Undo and Redo here first while the window is open. */
    virtual bool stepHistory (bool redo);

    /** How many history steps the roll asked for; an empty history swallows them too. */
    int getHistoryRequests () const noexcept { return historyRequests; }

    std::function<void ()> onPreview, onApply, onCancel;

    /** Runs a callback when set. */
    void preview ()
    {
        if (onPreview)
            onPreview ();
    }
    void apply ()
    {
        if (onApply)
            onApply ();
    }
    void cancel ()
    {
        if (onCancel)
            onCancel ();
    }

    void paint (juce::Graphics&) override;

private:
    juce::String label;
    int historyRequests = 0;
};

// The windows of tools whose dialogs are not built yet. Each is an empty window with the tool's
// callbacks and an empty history: the roll's launchers, previews, guards and undo routing work
// with it as they will with the real dialog.
#define QUIRKSTAVE_PENDING_TOOL_DIALOG(ClassName, labelText)                                                           \
    class ClassName : public ToolDialog                                                                                \
    {                                                                                                                  \
    public:                                                                                                            \
        QUIRKSTAVE_STAND_IN ("Stand-in: " #ClassName " waits for its tool window's controls");                         \
        ClassName () : ToolDialog (labelText) {}                                                                       \
    };

QUIRKSTAVE_PENDING_TOOL_DIALOG (LFODialog, "LFO")
QUIRKSTAVE_PENDING_TOOL_DIALOG (ExpressionToolDialog, "Expression")
QUIRKSTAVE_PENDING_TOOL_DIALOG (RhythmDialog, "Rhythm")
QUIRKSTAVE_PENDING_TOOL_DIALOG (SimplifyDialog, "Simplify")
QUIRKSTAVE_PENDING_TOOL_DIALOG (PitchSimplifyDialog, "Simplify")

#undef QUIRKSTAVE_PENDING_TOOL_DIALOG

/** The Groove window: its settings and the scope it applies to. */
class GrooveDialog : public ToolDialog
{
public:
    QUIRKSTAVE_STAND_IN ("Stand-in: GrooveDialog waits for its controls; its settings are set directly");
    GrooveDialog () : ToolDialog ("Groove") {}

    GrooveSettings settings;
    bool hasNotes = false, hasSelection = false, hasChops = false, applyToSelection = false;
    juce::String selectionLabel;
    std::function<void (bool)> onScopeChange;
    std::function<void (const GrooveSettings&)> onSettingsChange;
    /** "Bake" (onApply is "Keep live"). */
    std::function<void ()> onBake;
};

/** The Join settings window: transition length, random range (as preset indices), seed and the
    voices mode. */
class JoinSettingsDialog : public ToolDialog
{
public:
    QUIRKSTAVE_STAND_IN ("Stand-in: JoinSettingsDialog waits for its controls; its settings are set directly");
    JoinSettingsDialog () : ToolDialog ("Join") {}

    double transitionLength = 0.5;
    bool applyEnabled = false, randomize = false, smartVoices = true;
    int minIndex = 0, maxIndex = 7;
    double randomMin = 0.01, randomMax = 4.0;
    std::uint32_t seed = 0;
    std::function<void ()> onSeedChanged;
};

/** The Quantize window: its settings and the divisions the last preview picked. */
class QuantizeDialog : public ToolDialog
{
public:
    QUIRKSTAVE_STAND_IN ("Stand-in: QuantizeDialog waits for its controls; its settings are set directly");
    QuantizeDialog () : ToolDialog ("Quantize") {}

    QuantizeSettings settings;
    int pickedStartDivision = 4, pickedEndDivision = 4;
    std::function<void (const QuantizeSettings&)> onSettingsChange;
};

/** The Scale Highlight window: the key, the five scale switches and the wash brightness. */
class ScaleHighlightDialog : public ToolDialog
{
public:
    QUIRKSTAVE_STAND_IN ("Stand-in: ScaleHighlightDialog waits for its controls; its values are set directly");
    ScaleHighlightDialog () : ToolDialog ("Scale") {}

    bool scaleOn = false, predictor = false, fold = false, nameRows = false, lock = false;
    int root = 0, scaleIndex = 0;
    bool flats = false, guessed = false, twelveNoteGrid = true;
    float brightness = 1.0f;
    std::function<void ()> onChange, onDone;
    std::function<void (bool)> onScaleSwitch;
};

/** A scope window over the roll; the roll keeps any number of them. */
class Oscilloscope : public ToolDialog
{
public:
    QUIRKSTAVE_STAND_IN ("Stand-in: Oscilloscope waits for the scope and video window");
    Oscilloscope () : ToolDialog ("Oscilloscope") {}
    ~Oscilloscope () override;

    /** False once the window is closing. */
    bool active = true;
    /** Asked for by the window's close button. */
    std::function<void ()> onClose;

    /** One note onset for the Groove mode. */
    struct GrooveHit
    {
        float phase = 0.0f, velocity = 0.0f;
        double start = 0.0, end = 0.0;
    };

    double sampleRate = 44100.0, bpm = 120.0;
    int focusNoteId = -1;
    float focusFrequency = 0.0f;
    std::function<float (int)> noteFrequency;
    std::function<std::pair<int, int> ()> focusNote;
    std::function<double ()> playheadBeat;
    std::function<std::vector<double> ()> chordPitches;
    std::function<float ()> levelNow;
    std::function<std::vector<GrooveHit> (double, double)> grooveHits;
};

/** The Tune window: the presets, the chosen one, Root (item ids 1..12), Auto and the reference
    frequency. onApply is "Apply Tuning". */
class TuneDialog : public ToolDialog
{
public:
    QUIRKSTAVE_STAND_IN ("Stand-in: TuneDialog waits for its controls; its values are set directly");
    TuneDialog () : ToolDialog ("Tune") {}

    std::vector<TuningPreset> presets;
    int presetIndex = 0;
    int rootId = 1;
    bool autoRoot = true;
    double reference = 440.0;
    std::vector<NoteData> notes;

    /** The notes shown; Root becomes the lowest note's pitch class. */
    void setNotes (std::vector<NoteData> shown);
    /** The chosen preset, null when the index is outside the list. */
    const TuningPreset* selectedPresetPointer () const noexcept;
    TuningPreset selectedPreset () const;
};

} // namespace quirkstave
