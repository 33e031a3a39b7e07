#pragma once

#include "base/StandIn.h"
#include "model/CurvePoints.h"
#include "model/NoteData.h"
#include "tools/generators/Arpeggio.h"
#include "tools/generators/Ramp.h"
#include "tools/timing/Groove.h"
#include "tools/timing/Quantize.h"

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
QUIRKSTAVE_PENDING_TOOL_DIALOG (TuneDialog, "Tune")
QUIRKSTAVE_PENDING_TOOL_DIALOG (SimplifyDialog, "Simplify")
QUIRKSTAVE_PENDING_TOOL_DIALOG (PitchSimplifyDialog, "Simplify")
QUIRKSTAVE_PENDING_TOOL_DIALOG (KeyboardMidiDialog, "Keyboard MIDI")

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

/** The Detuned Unison window: voices, detune and depth over one source note; it computes the
    voices and hands them to onPreviewVoices. */
class UnisonDialog : public ToolDialog
{
public:
    QUIRKSTAVE_STAND_IN ("Stand-in: UnisonDialog waits for its controls; its settings are set directly");
    UnisonDialog () : ToolDialog ("Unison") {}

    NoteData source;
    double voices = 3.0, detune = 0.2; // the detune slider: semitones, or cents when showCents
    bool showCents = false;
    std::vector<AutomationPoint> depth;
    std::function<void (const std::vector<NoteData>&)> onPreviewVoices;

    /** The detune in semitones. */
    double detuneSemitones () const noexcept { return showCents ? detune / 100.0 : detune; }
    /** Computes the voices for the current settings and hands them over. */
    void updatePreview ();
};

/** The Arp window: its settings over the chord it was opened on; it builds the arpeggio and hands
    it to onPreviewNotes. */
class ArpDialog : public ToolDialog
{
public:
    QUIRKSTAVE_STAND_IN ("Stand-in: ArpDialog waits for its controls; its settings are set directly");
    ArpDialog () : ToolDialog ("Arp") {}

    ArpSettings settings;
    double barBeats = 4.0;
    std::vector<NoteData> sourceNotes;
    std::function<void (const std::vector<NoteData>&)> onPreviewNotes;
    void updatePreview ();
};

/** The Ramp window: its settings over the first selected note's span. */
class RampDialog : public ToolDialog
{
public:
    QUIRKSTAVE_STAND_IN ("Stand-in: RampDialog waits for its controls; its settings are set directly");
    RampDialog () : ToolDialog ("Ramp") {}

    RampSettings settings;
    double noteStart = 0.0, noteLength = 1.0, startPitch = 0.0, bpm = 120.0;
    RampSettings getSettings () const { return settings; }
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

    /** Reads the rhythm list again (a rhythm was saved meanwhile); counted here. */
    void reloadRhythms () { ++rhythmReloads; }
    int rhythmReloads = 0;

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

} // namespace quirkstave
