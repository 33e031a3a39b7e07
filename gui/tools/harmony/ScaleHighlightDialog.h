#pragma once

#include "gui/tools/dialogs/ToolDialogs.h"

#include <functional>
#include <utility>

namespace quirkstave
{

/** The "Scale Highlight" panel: the highlight switch, root, scale, sharps or preferFlats, Lock to
    Scale, Predictor, Fold to Scale, rows named by degree, the wash brightness and the clean-up of
    notes outside the scale. It holds a copy of the roll's scale state: every change calls
    onChange and the roll takes it at once; Done and the close glyph call onDone. There is no
    cancel. Message thread. */
class ScaleHighlightDialog : public ToolDialog
{
public:
    ScaleHighlightDialog ();

    bool highlightOn = false, predictorOn = false, foldToScale = false, nameRowsByDegree = false, lockToScale = false;
    int root = 0, scaleIndex = 0;
    bool preferFlats = false, predicted = false, twelveToneGrid = true;
    float brightness = 1.0f;
    std::function<void ()> onChange, onDone;
    /** The highlight switched; the roll resizes the panel. */
    std::function<void (bool)> onToggle;
    /** The notes outside a root and scale: their count and whether a selection was counted. */
    std::function<std::pair<int, bool> (int, int)> countOutOfScale;
    /** Snaps (false) or deletes (true) the notes outside the scale. */
    std::function<void (bool)> fixOutOfScale;

    /** The height for a state, in logical units: 176 off, 404 on, 456 on with the 12-note grid. */
    static int logicalHeightFor (bool on, bool twelveToneGrid) noexcept;

    /** The brightness from a point on the track (clamped to 0..3), then onChange. */
    void setBrightnessFromX (float logicalX);
    /** The out-of-scale buttons work: some note is outside and the scale leaves something out. */
    bool outOfScaleEnabled () const;

    // The layout in logical units, as layOut leaves it.
    juce::Rectangle<float> closeRect, doneRect, scaleSwitch, lockSwitch, sharpRect, flatRect, brightnessTrack;
    juce::Rectangle<float> predictorRow, foldRow, nameRow, snapRect, deleteRect;
    std::vector<juce::Rectangle<float>> rootCells, scaleCells;
    float switchColumn = 0.0f;
    void layOut ();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

private:
    void changed ();
    void drawSwitch (juce::Graphics&, juce::Rectangle<float> sw, bool on, juce::Colour colour) const;
    void drawSwitchRow (juce::Graphics&, const juce::String& caption, float y, bool on, juce::Colour colour) const;

    juce::Point<float> pointer{-1.0f, -1.0f};
    juce::ComponentDragger dragger;
    bool draggingWindow = false, draggingBrightness = false;
};

} // namespace quirkstave
