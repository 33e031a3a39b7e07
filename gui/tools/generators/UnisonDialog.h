#pragma once

#include "gui/tools/dialogs/ToolDialogs.h"
#include "gui/tools/dialogs/ToolWindowHistory.h"
#include "gui/tools/kit/GeneratorWidgets.h"
#include "gui/tools/kit/WaveformCanvas.h"

namespace quirkstave
{

/** The "Detuned Unison" window: voices, the detune of the outermost voices (semitones or cents)
    and a depth envelope over one note. Every change builds the voices and hands them to
    onPreview; the roll writes them. Message thread. */
class UnisonDialog : public ToolDialog
{
public:
    UnisonDialog ();
    ~UnisonDialog () override;

    /** Every newly built list of voices. It hides the base's onPreview, which carries nothing:
        this window's preview is its voices. */
    std::function<void (std::vector<NoteData>)> onPreview;
    NoteData sourceNote;
    bool centsMode = false;

    struct HistSnap
    {
        int voices = 3;
        double detune = 2.0;
        bool cents = false;
        std::vector<AutomationPoint> depth;
    };
    ToolWindowHistory<HistSnap> history;

    /** While dragged the detune sticks to whole steps within the capture width; Alt drags freely. */
    class SemitoneDetentSlider : public juce::Slider
    {
    public:
        ~SemitoneDetentSlider () override;
        double detentInterval = 1.0, captureWidth = 0.1;
        double snapValue (double attemptedValue, DragMode) override;
    };

    juce::Slider voicesSlider;
    SemitoneDetentSlider detuneSlider;
    juce::Label voicesLabel, detuneLabel, voicesValueLabel, detuneValueLabel, depthLabel;
    WaveformCanvas depthCanvas;
    GlowButton applyButton{"Apply"}, cancelButton{"Cancel"};

    int voiceCount () const { return (int) voicesSlider.getValue (); }
    double detuneSemitones () const { return centsMode ? detuneSlider.getValue () / 100.0 : detuneSlider.getValue (); }

    void updatePreview ();
    void setCentsMode (bool cents);
    void updateDetuneLabel ();
    /** The number a typed detune holds, skipping what comes before it; none without a digit. */
    static std::optional<double> parseDetune (const juce::String& text);

    bool stepHistory (bool redo) override;
    void detachFromOwner () override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

    // Layout for paint and the presses.
    int separatorY[2] = {0, 0};
    int spreadTop = 0, spreadHeight = 0, toggleTop = 0;
    juce::Rectangle<float> semitonesPill, centsPill;
    /** Whether the last paint drew every voice's label. */
    bool allLabelsDrawn = false;

private:
    void restore (const HistSnap&);
    void paintSpread (juce::Graphics&, float s);

    juce::ComponentDragger dragger;
    bool dragging = false;
    PitchPointSliderLookAndFeel sliderLookAndFeel;
};

} // namespace quirkstave
