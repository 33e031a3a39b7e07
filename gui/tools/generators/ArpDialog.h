#pragma once

#include "gui/tools/dialogs/ToolDialogs.h"
#include "gui/tools/dialogs/ToolWindowHistory.h"
#include "gui/tools/kit/GeneratorWidgets.h"
#include "tools/generators/Arpeggio.h"

#include <array>

namespace quirkstave
{

/** The "Arpeggiate" window: rate, gate, glide and swing knobs and five segmented choices over the
    notes the roll took out. Every change rebuilds the arpeggio and hands it to onPreview.
    Message thread. */
class ArpDialog : public ToolDialog
{
public:
    ArpDialog ();
    ~ArpDialog () override;

    double barBeats = 4.0;
    std::vector<NoteData> sourceNotes;
    /** Every newly built arpeggio. It hides the base's onPreview, which carries nothing: this
        window's preview is its notes. */
    std::function<void (std::vector<NoteData>)> onPreview;

    int noteType = 0, pattern = 0, velocityMode = 0, exprMode = 1, octaves = 1, seed = 42;

    struct HistSnap
    {
        double rate = 3, gate = 80, glide = 35, swing = 0;
        int noteType = 0, pattern = 0, exprMode = 1, velocityMode = 0, octaves = 1, seed = 42;
    };
    ToolWindowHistory<HistSnap> history;

    /** The knobs' look: a dark body, an accent arc and a lit thumb. */
    class ArpKnobLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                               float endAngle, juce::Slider&) override;
    };

    enum Knob
    {
        rateKnob,
        gateKnob,
        glideKnob,
        swingKnob
    };
    std::array<juce::Slider, 4> knobs;
    std::array<juce::Label, 4> knobNames, knobValues;
    GlowButton applyButton{"Apply"}, cancelButton{"Cancel"};

    /** The settings the controls stand for. */
    ArpSettings currentSettings () const;
    void updatePreview ();
    bool stepHistory (bool redo) override;
    void detachFromOwner () override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

    enum Group
    {
        typeGroup,
        patternGroup,
        velGroup,
        exprGroup,
        octGroup
    };
    std::array<std::vector<juce::Rectangle<int>>, 5> segments;
    std::array<juce::Rectangle<int>, 5> groupLabels;
    int separatorY[4] = {0, 0, 0, 0};
    std::array<int, 5> hovered{-1, -1, -1, -1, -1};

private:
    int selectedOf (int group) const;
    void restore (const HistSnap&);

    ArpKnobLookAndFeel knobLookAndFeel;
    juce::ComponentDragger dragger;
    bool dragging = false;
};

} // namespace quirkstave
