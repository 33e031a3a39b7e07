#pragma once

#include "gui/paint/LanePanelState.h"

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

struct RollView;
struct NoteData;

/** Paints the expression lane panel from the roll's view: the strip under the note grid (laid
    out again every paint, its rectangles written into the view's lane panel layout), and while
    the panel is open or still sliding, the ruler header and the lane shown. Message thread. */
class LanePanelPainter
{
public:
    LanePanelPainter (const RollView& view, juce::Graphics& g);
    /** The roll paint pipeline's expression panel stage, once per paint after the note grid. Message thread. */
    void drawExpressionPanel ();

    /** The panel's colour: the skin's lane colour, else the shaded background. */
    static juce::Colour panelColour ();

private:
    const RollView& view;
    const LanePanelView& state;
    juce::Graphics& g;
    float s = 1.0f, top = 0.0f, H = 40.0f, W = 0.0f, T = 0.0f;

    juce::Font uiFont (float height) const;
    juce::Font appFont (float height) const;
    juce::Font appBoldFont (float height) const;
    bool hovered (juce::Rectangle<float> r) const noexcept;
    juce::Colour surfaceColour () const;

    void paintClosed ();
    void paintOpen ();
    void paintHeader ();
    void paintVelocityLane (juce::Rectangle<float> r);
    void drawExpressionLane (juce::Rectangle<float> r);
    void drawCcLane (juce::Rectangle<float> r);
    /** The press-and-hold ring around a held handle tip of the lane shown (layer 1 the note
        lanes, 2 a CC lane): after 120 ms it grows over 280 ms, full once the hold fired. */
    void drawPressHoldRing (juce::Rectangle<float> r, int layer);
    void fillExpressionLaneBackground (juce::Rectangle<float> r);
    void drawBeatGrid (juce::Rectangle<float> r, bool ccLane);
    void drawVelocityStalk (float x, int velocity, int noteId, bool selected, bool chopSlice, juce::Rectangle<float> r,
                            const std::set<int>& layered);
    void drawPointHandles (juce::Point<float> at, const struct AutomationPoint& p, double pixelsPerTime, float h,
                           juce::Colour c, bool star);

    void drawExpressionToggleTab (float radius, bool closed);
    void drawHeaderPill (juce::Rectangle<float> r, const juce::String& text, bool active, juce::Colour colour,
                         float fontHeight, bool withDot);
    void drawLaneTab (juce::Rectangle<float> r, const juce::String& label, bool selected, juce::Colour colour,
                      float fontHeight);
    juce::Path makeLaneTabPath (juce::Rectangle<float> r, float tabTop, float bottom, bool closed) const;
    void drawSegmentButton (juce::Rectangle<float> r, const juce::String& text, bool active, juce::Colour colour,
                            float fontHeight, bool roundLeft, bool roundRight);
    void fillInactiveGradient (const juce::Path& p, juce::Rectangle<float> r, bool hover);
};

} // namespace quirkstave
