#pragma once

#include "gui/paint/RollPass.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace quirkstave
{
class FreeTransformCalls;
class PaintToolCalls;
class RollFreeTransform;
class RollGestures;
class RollPainter;
class RollPerform;
struct RollPointerContext;

/** The painting tools' panels on the roll: the Brush tool's floating BRUSH panel and live stroke,
    and the Perform tool's painted stroke, status pill, pitch tag and REC settings panel. It paints
    them (installed into the roll's painter), records where their controls were drawn and answers
    presses and drags on them. Message thread. */
class RollPaintTools
{
public:
    /** Installs its painters in the painter; the Brush stroke and the Perform painting are the
        gestures' and the Perform tool's; Free Transform is made with its calls. */
    RollPaintTools (RollPointerContext& context, RollPainter& painter, RollGestures& gestures, RollPerform& perform,
                    PaintToolCalls& calls, FreeTransformCalls& freeTransformCalls);
    ~RollPaintTools ();

    /** Free Transform: the mesh over the selection, its gestures, overlay and panel
        (gui/roll/RollFreeTransform.h). */
    std::unique_ptr<RollFreeTransform> freeTransform;

    //==================================================================== Brush
    /** The BRUSH panel as last painted; all empty while another tool is active. */
    struct BrushPanelRects
    {
        juce::Rectangle<float> panel, grip, slider, snap, autoSwatch, customSwatch;
        std::array<juce::Rectangle<float>, 6> recent;
    };
    BrushPanelRects brushRects;
    /** How far the user moved the panel from its home (kept while the roll exists, not saved). */
    juce::Point<float> brushPanelOffset;
    bool brushPanelDragging = false, brushSimplifyDragging = false;
    juce::Point<float> brushDragLast;

    /** A Brush press inside the panel: its control acts and true (the press ends there); false
        outside it. */
    bool brushPanelPress (juce::Point<float> p);
    /** The colour a stroke over this note number paints: the Brush colour, else the row's own,
        else the theme's uncoloured note look. */
    juce::uint32 brushColourForPitch (int noteNumber) const;
    /** The theme's pair an uncoloured note is drawn with (the trigger pattern's own first colour
        while one is edited): top and bottom. */
    juce::Colour themeNoteColour () const;
    juce::Colour themeSecondNoteColour () const;
    /** Black on a light colour (HSB brightness above 0.55), else white. */
    static juce::Colour contrastTextColour (juce::Colour c) noexcept;
    /** A gradient swatch with its inner line and an outline that marks it selected or hovered. */
    void paintColourSwatch (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom,
                            bool selected) const;

    //==================================================================== Perform
    struct PitchPaintRects
    {
        juce::Rectangle<float> gear, panel, track, lfoRow;
        std::array<juce::Rectangle<float>, 3> segments;
    };
    PitchPaintRects pitchRects;
    bool pitchPaintPanelOpen = false;
    int pitchPaintSlider = -1; // 0 while the Pitch detail slider is dragged
    /** A Perform press on the gear or the open REC panel: true when the press ends there. A press
        outside the open panel closes it and goes on to painting. */
    bool pitchPaintPanelPress (juce::Point<float> p);

    //==================================================================== both
    /** Drags of the panels' sliders and the BRUSH grip: true when one took the drag. */
    bool dragPanels (juce::Point<float> p);
    /** The release of those drags (the settings are saved): true when one ended. */
    bool releasePanels ();
    /** The cursor over the BRUSH panel: a pointing hand over its controls, else the arrow; false
        when the pointer is not over the panel. Repaints on entering and leaving. */
    bool brushPanelHover (juce::Point<float> p);

    void paintBrushPanel (juce::Graphics& g);
    void drawBrushStroke (juce::Graphics& g);
    void drawPitchPaintPanel (juce::Graphics& g);

private:
    RollPointerContext& ctx;
    RollGestures& gestures;
    RollPerform& perform;
    PaintToolCalls& calls;
    bool overBrushPanel = false;
    void setBrushSimplifyAt (float x);
    void setPitchDetailAt (float x);

private:
    OwnerPass<RollPaintTools, &RollPaintTools::paintBrushPanel> brushPanelPass{*this};
    OwnerPass<RollPaintTools, &RollPaintTools::drawBrushStroke> brushStrokePass{*this};
    OwnerPass<RollPaintTools, &RollPaintTools::drawPitchPaintPanel> pitchPaintPass{*this};
};

} // namespace quirkstave
