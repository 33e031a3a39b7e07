#pragma once

#include "gui/tools/dialogs/ToolDialogs.h"
#include "gui/tools/dialogs/ToolWindowHistory.h"
#include "gui/tools/kit/GeneratorWidgets.h"
#include "gui/tools/kit/WaveformCanvas.h"
#include "tools/generators/ChopSlices.h"

#include <array>

namespace quirkstave
{

/** The "Chop Generator" window: Slices (a count spaced by a speed curve) or Rhythm (a rhythm of
    the library repeated at a rate), gap, Follow Curve, SHAPE and the speed, gap and velocity
    curves, with presets and a rhythm list. Every change keeps the slice boundaries in
    lastBoundaries and hands them to onChange; the roll re-applies the chop to its notes. Message
    thread. */
class ChopDialog : public ToolDialog
{
public:
    ChopDialog ();
    ~ChopDialog () override;

    /** Called after every change with the new slice boundaries. */
    std::function<void (std::vector<double>)> onChange;
    std::function<void ()> onSave, onBake;
    void detachFromOwner () override;

    int mode = 0; // 0 Slices, 1 Rhythm
    bool followCurve = true;
    double rate = 1.0;
    int rhythmIndex = 0;
    bool wholeEach = true;
    int curveTab = 0;     // 0 SPEED, 1 GAP, 2 VELOCITY
    int divisionFeel = 0; // 0 Norm, 1 Trip, 2 Dot
    double noteLengthBeats = 4.0, bpm = 120.0;
    bool showShapeSwitch = false, hasExpressionVelocity = false;
    juce::String currentPresetName;
    bool presetMenuOpen = false;
    std::vector<ChopRhythm> rhythms;
    int builtInCount = 0;
    std::vector<double> lastBoundaries;
    /** Where user rhythms are read; the rhythms folder unless a test points it elsewhere. */
    juce::File userRhythmFolder;
    /** Where presets live; the "Chop Presets" folder unless a test points it elsewhere. */
    juce::File presetFolder;

    struct HistSnap
    {
        int mode = 0, slices = 4;
        double gap = 0.1;
        bool followCurve = true;
        double rate = 1.0;
        int rhythmIndex = 0;
        std::vector<AutomationPoint> speedPoints, gapPoints, velocityPoints;
    };
    ToolWindowHistory<HistSnap> history;

    /** The rhythm list inside its viewport. */
    class RhythmListContent : public juce::Component
    {
    public:
        explicit RhythmListContent (ChopDialog& owner) : window (owner) {}
        int rowAt (int y) const;
        int rowTop (int row) const;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        int hovered = -1;

    private:
        ChopDialog& window;
    };

    juce::Slider slicesSlider, gapSlider, rateSlider;
    juce::Label slicesLabel, slicesReadout, gapLabel, gapReadout, rateLabel, rateReadout, expressionNote;
    WaveformCanvas speedCanvas, gapCanvas, velocityCanvas;
    juce::Viewport rhythmViewport;
    RhythmListContent rhythmList{*this};
    GlowButton followButton{"Follow Curve"}, saveButton{"Save"}, bakeButton{"Bake"}, cancelButton{"Cancel"},
        scanButton{"Scan"}, openButton{"Open"}, presetSaveButton{"Save"};

    int slices () const { return (int) slicesSlider.getValue (); }
    double gap () const { return gapSlider.getValue () / 100.0; }
    void setSlices (int n);
    void setGap (double fraction);
    void setRate (double r);
    void updateModeVisibility ();
    void updateCurveVisibility ();
    void refreshChop ();

    /** The engine's view of the settings. */
    ChopSliceSettings sliceSettings () const;
    std::vector<double> sliceBoundaries () const { return sliceSettings ().sliceBoundaries (); }
    std::vector<std::pair<double, double>> rhythmSlices () const { return sliceSettings ().rhythmSlices (); }

    void loadRhythms ();
    void loadUserRhythms ();
    /** Appends one rhythm to the list under the name given. */
    void addRhythm (const juce::String& name, ChopRhythm rhythm);
    /** After a rhythm was saved: the list read again, the selection kept by name. */
    void reloadUserRhythms ();
    void layoutRhythmList ();
    int findRhythmByName (const juce::String& name) const;

    /** The preset document of the current settings. */
    juce::var presetJson () const;
    /** Loads a preset file; false when it holds no JSON object (nothing changes then). */
    bool loadPreset (const juce::File& file);
    void showPresetsMenu ();
    void saveCurrentAsPreset ();
    /** Writes the preset text; on success the bar shows its name. */
    static juce::Result writeChopPreset (juce::Component::SafePointer<ChopDialog> window, const juce::String& text,
                                         const juce::File& target);
    /** A saved curve onto its canvas; fewer than two valid points give the flat curve. */
    static void loadCurveFromJson (WaveformCanvas& canvas, const juce::var& curve);
    /** The presets menu's choice: 1..N the listed files, 9001 save, 9002 open the folder. */
    static void onPresetsMenuResult (juce::Component::SafePointer<ChopDialog> window,
                                     const juce::Array<juce::File>& files, int result);
    /** The save dialog's choice: written at once, or after a question when it would replace another preset. */
    static void onPresetFileChosen (juce::Component::SafePointer<ChopDialog> window, const juce::FileChooser& chooser,
                                    const juce::String& text);
    /** The preset files the menu lists, in menu order. */
    juce::Array<juce::File> presetFiles () const;

    bool stepHistory (bool redo) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

    // Layout for paint and the presses.
    juce::Rectangle<int> presetsBar;
    std::array<juce::Rectangle<int>, 3> tabs;
    std::array<juce::Rectangle<float>, 2> modeSegments, shapeSegments;
    std::array<juce::Rectangle<float>, 4> divisionChips;
    std::array<juce::Rectangle<float>, 3> feelChips;
    int divideRowY = 0, modeY = 0;
    int separatorY[3] = {0, 0, 0};
    int hoveredChip = -1, hoveredFeel = -1;

private:
    void restore (const HistSnap&);
    void drawTwoWaySwitch (juce::Graphics&, juce::Rectangle<float> left, juce::Rectangle<float> right,
                           bool leftSelected, const juce::String& leftText, const juce::String& rightText,
                           juce::Colour colour);
    void drawChipRow (juce::Graphics&, const juce::Rectangle<float>* chips, int count, const juce::StringArray& labels,
                      int selected, int hover, const bool* enabled, juce::Colour colour);
    WaveformCanvas& canvasOfTab (int tab);

    PitchPointSliderLookAndFeel sliderLookAndFeel;
    juce::ComponentDragger dragger;
    bool dragging = false;
};

/** "Chop Presets" in the documents data folder, created when asked for. Message thread. */
juce::File chopPresetsFolder ();

} // namespace quirkstave
