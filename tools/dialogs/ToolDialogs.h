#pragma once

#include "base/StandIn.h"
#include "model/CurvePoints.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
QUIRKSTAVE_PENDING_TOOL_DIALOG (RampDialog, "Ramp")
QUIRKSTAVE_PENDING_TOOL_DIALOG (ArpDialog, "Arp")
QUIRKSTAVE_PENDING_TOOL_DIALOG (UnisonDialog, "Unison")
QUIRKSTAVE_PENDING_TOOL_DIALOG (GrooveDialog, "Groove")
QUIRKSTAVE_PENDING_TOOL_DIALOG (QuantizeDialog, "Quantize")
QUIRKSTAVE_PENDING_TOOL_DIALOG (RhythmDialog, "Rhythm")
QUIRKSTAVE_PENDING_TOOL_DIALOG (TuneDialog, "Tune")
QUIRKSTAVE_PENDING_TOOL_DIALOG (SimplifyDialog, "Simplify")
QUIRKSTAVE_PENDING_TOOL_DIALOG (PitchSimplifyDialog, "Simplify")
QUIRKSTAVE_PENDING_TOOL_DIALOG (JoinSettingsDialog, "Join")
QUIRKSTAVE_PENDING_TOOL_DIALOG (ScaleHighlightDialog, "Scale")
QUIRKSTAVE_PENDING_TOOL_DIALOG (KeyboardMidiDialog, "Keyboard MIDI")

#undef QUIRKSTAVE_PENDING_TOOL_DIALOG

/** The Strum window's settings, which the roll reads on each preview and on Apply. */
class StrumDialog : public ToolDialog
{
public:
    QUIRKSTAVE_STAND_IN ("Stand-in: StrumDialog waits for its controls; its settings are set directly");
    StrumDialog () : ToolDialog ("Strum") {}

    int direction = 0; // 0 up, 1 down, 2 random
    int endMode = 0;   // 0 maintain the ends, 1 extend
    double amountBeats = 0.05;
    int seed = 0;
    PitchCurve curve;
    double bpm = 120.0; // for the millisecond readout
};

/** The Chop window's settings. */
class ChopDialog : public ToolDialog
{
public:
    QUIRKSTAVE_STAND_IN ("Stand-in: ChopDialog waits for its controls; its settings are set directly");
    ChopDialog () : ToolDialog ("Chop") {}

    int mode = 0; // 0 slices, 1 rhythm
    double slices = 4.0;
    double gapPercent = 10.0;
    bool followCurve = true;
    bool wholeEach = true; // the SHAPE switch
    std::vector<AutomationPoint> speed, velocity, gapCurve;
    std::vector<double> rhythmHits; // (start, end) pairs over the chop range
    double rhythmLength = 4.0, rate = 1.0;
    double noteLengthBeats = 4.0, bpm = 120.0;
    bool velocityLayerHint = false, shapeSwitchShown = false;
    /** "Bake" (onApply is "Save"). */
    std::function<void ()> onBake;

    /** Even slice boundaries over 0..1. */
    std::vector<double> sliceBoundaries () const;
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
};

} // namespace quirkstave
