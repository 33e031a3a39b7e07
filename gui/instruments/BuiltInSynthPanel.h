#pragma once

#include "gui/instruments/InstrumentPanelHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace quirkstave
{

class BuiltInSynth;

/** The built-in synth's editor: a header, four sections of a display and a knob row each, the
    MODULATION card and a footer, all painted in a 960 × 756 design space scaled to fit and hit-tested
    by the panel itself (no child components). Every edit goes straight to the engine's setters; the
    panel keeps no parameter copies. Message thread only. */
class BuiltInSynthPanel : public juce::Component, public InstrumentPanelCallbacks, private juce::Timer
{
public:
    static constexpr float designWidth = 960.0f, designHeight = 756.0f;
    static constexpr int knobCount = 24;

    BuiltInSynthPanel ();
    ~BuiltInSynthPanel () override;

    /** Binds the engine the panel edits (not owned) and repaints. */
    void setSynth (BuiltInSynth* engine);
    BuiltInSynth* getSynth () const noexcept { return engine; }

    // onSelectInstrument is called with 1 (SAMPLER) or 2 (SF LOADER) from the header selector.

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // The menus' results; each checks that the panel and its engine still exist.
    static void onPatchMenuResult (int result, juce::Component::SafePointer<BuiltInSynthPanel> panel);
    static void onRouteMenuResult (int result, juce::Component::SafePointer<BuiltInSynthPanel> panel, int target,
                                   int source);

    //==== for the panel's own drawing and tests
    /** The knob nearest a design point within 30 units (ties keep the lower id), or −1. */
    int knobAt (juce::Point<float> design) const noexcept;
    juce::Point<float> knobCentre (int id) const noexcept;
    /** A component position in design units. */
    juce::Point<float> toDesign (juce::Point<float> local) const noexcept;
    juce::Point<float> toLocal (juce::Point<float> design) const noexcept;
    int getHoveredId () const noexcept { return hoveredId; }
    int getDraggedKnob () const noexcept { return draggedKnob; }
    int getDraggedSource () const noexcept { return draggedSource; }
    juce::Rectangle<float> getPatchButtonRect () const noexcept { return patchButton; }
    juce::Rectangle<float> getFilterToggleRect () const noexcept { return filterToggle; }
    juce::Rectangle<float> getTypeSelectorRect () const noexcept { return typeSelector; }
    juce::Rectangle<float> getMacroGripRect (int i) const noexcept
    {
        return macroGrips[(size_t) juce::jlimit (0, 3, i)];
    }
    /** Velocity, Pressure, Slide (sources 4, 5, 6). */
    juce::Rectangle<float> getSourceGripRect (int source) const noexcept;
    /** 0 pressure, 1 slide, 2 pan, 3 velocity. */
    juce::Rectangle<float> getPadRect (int pad) const noexcept { return pads[(size_t) juce::jlimit (0, 3, pad)]; }
    juce::Point<float> getReleaseHandle () const noexcept { return releaseHandle; }
    struct RouteHandle
    {
        float x = 0, y = 0;
        int route = -1, source = 0;
    };
    const std::vector<RouteHandle>& getRouteHandles () const noexcept { return routeHandles; }

    /** The menus the panel shows, built as it shows them (tests read them instead of a window). */
    juce::PopupMenu buildPatchMenu () const;
    juce::PopupMenu buildSourceMenu (int source) const;
    juce::PopupMenu buildKnobMenu (int target) const;
    juce::PopupMenu buildRouteItems (int route) const;
    /** When set, a menu goes here instead of onto the screen: (menu, target context, source context;
        −1 none, and −2 for the patch menu). */
    std::function<void (const juce::PopupMenu&, int target, int source)> menuShownOverride;

    /** Value text and normalised position of a knob, from the engine. */
    juce::String knobValueText (int id) const;
    float knobPosition (int id) const;
    /** The modulation target a knob edits, or −1 for a global parameter. */
    static int knobModTarget (int knob) noexcept;
    static juce::String modTargetName (int target);
    static juce::String modSourceName (int source);
    static juce::Colour modSourceColour (int source) noexcept;
    /** The VELOCITY pad's target text ("NOT MAPPED", "-> CUTOFF", "-> 3 TARGETS"). */
    juce::String velocityTargetText () const;

    /** Off: every paint draws the whole panel instead of reusing the still frame (tests compare
        the two). On by default. */
    void setStillFrameCache (bool enabled) noexcept;
    /** How many times the still frame has been drawn. */
    int getStillFrameRenders () const noexcept { return stillFrameRenders; }

private:
    void timerCallback () override;

    // What a walk through the drawing code draws: everything, only the parts that stay until a
    // setting, the size or the pointer changes (the still frame), or only the voices' live values
    // and what lies over them.
    enum class Layer
    {
        all,
        still,
        moving
    };
    bool drawsStill () const noexcept { return layer != Layer::moving; }
    bool drawsMoving () const noexcept { return layer != Layer::still; }
    void paintLayer (juce::Graphics& g);
    /** Everything the still frame shows, as numbers: a different list redraws it. */
    void collectStillInputs (std::vector<double>& out, float scale) const;

    // Sections and cards.
    float drawSectionCard (juce::Graphics& g, const juce::String& title, float cardY, float cardX, float cardWidth,
                           const std::function<float (float contentTop, float width)>& content, float cardHeight);
    float paintOscillatorSection (juce::Graphics& g, float cardX, float contentTop, float cardWidth);
    float paintUnisonSection (juce::Graphics& g, float cardX, float contentTop, float cardWidth);
    float paintEnvelopeSection (juce::Graphics& g, float cardX, float contentTop, float cardWidth);
    float paintFilterSection (juce::Graphics& g, float cardX, float contentTop, float cardWidth);
    void paintEnvelopeGraph (juce::Graphics& g, juce::Rectangle<float> area);
    void paintFilterResponse (juce::Graphics& g, juce::Rectangle<float> area);
    void drawDisplayBox (juce::Graphics& g, juce::Rectangle<float> box) const;
    void drawCardTitle (juce::Graphics& g, const juce::String& title, float cardX, float cardY, float cardWidth,
                        const juce::Font& titleFont);
    static juce::Rectangle<float> filterToggleBox (const juce::Font& titleFont, const juce::String& title, float cardX,
                                                   float cardY);
    void paintPhaseMarker (juce::Graphics& g, juce::Rectangle<float> box);
    void paintUnisonSpread (juce::Graphics& g, juce::Rectangle<float> box);
    void paintTypeSelector (juce::Graphics& g, juce::Rectangle<float> selector);
    void drawKnob (juce::Graphics& g, float centreX, float rowY, const juce::String& caption,
                   const juce::String& valueText, float position);
    void drawKnobById (juce::Graphics& g, float centreX, float rowY, int id, const juce::String& caption);
    void paintModulationCard (juce::Graphics& g);
    void drawSubHeading (juce::Graphics& g, const juce::String& text, float x);
    void drawPad (juce::Graphics& g, int pad, float x);
    /** Where input u and response v (both 0..1) sit inside a pad. */
    static juce::Point<float> padPoint (juce::Rectangle<float> r, double u, double v) noexcept;
    /** A pad's response to input u, from the engine's current settings. */
    double padCurve (int pad, double u) const;
    void drawPadFrame (juce::Graphics& g, juce::Rectangle<float> r);
    void drawPadCurve (juce::Graphics& g, int pad, juce::Rectangle<float> r, juce::Colour colour);
    void drawPadHandle (juce::Graphics& g, juce::Point<float> centre, bool star, juce::Colour colour);
    void drawPadVoiceDots (juce::Graphics& g, int pad, juce::Rectangle<float> r, juce::Colour colour);
    /** The pad's label and, for a pad that has a source, that source's grip (whose rect it keeps). */
    void drawPadCaption (juce::Graphics& g, int pad, float x, juce::Colour colour);
    void drawGrip (juce::Graphics& g, juce::Rectangle<float> grip, bool active, juce::uint32 activeFill);
    void paintHighlights (juce::Graphics& g);
    void paintTooltip (juce::Graphics& g);

    // Gestures.
    bool modulationMouseDown (const juce::MouseEvent& e, juce::Point<float> p, bool right);
    void applyPadDrag (juce::Point<float> p);
    void applyKnobDrag (float y);
    void resetKnob (int id);
    void updateHoveredSource ();
    void showMenu (const juce::PopupMenu& menu, int target, int source);
    void showSourceMenu (int source);
    void showRouteMenu (const juce::PopupMenu& menu, int target, int source);
    std::vector<int> routesForTarget (int target) const;

    BuiltInSynth* engine = nullptr;

    Layer layer = Layer::all;
    juce::Image stillFrame;
    std::vector<double> stillInputs, nextStillInputs;
    bool stillFrameCache = true;
    int stillFrameRenders = 0;

    DesignFit view;
    std::vector<juce::Point<float>> knobCentres;
    juce::uint32 accent = 0xff22c55e;
    juce::Point<float> mouse;

    int draggedKnob = -1;
    float dragStartY = 0.0f, lastY = 0.0f;
    int startWave = 0, startOctave = 0, startSemitone = 0, startVoices = 1;

    int hoveredId = -1;
    juce::uint32 hoverStart = 0;

    std::array<juce::Rectangle<float>, 3> segments;
    juce::Rectangle<float> patchButton{924.0f, 10.0f, 22.0f, 22.0f};
    juce::Rectangle<float> filterToggle, typeSelector;

    juce::Point<float> releaseHandle{-100.0f, -100.0f};
    bool releaseDrag = false;
    juce::Rectangle<float> releaseArea;

    std::vector<RouteHandle> routeHandles;
    std::array<juce::Rectangle<float>, 4> macroGrips;
    std::array<juce::Rectangle<float>, 3> sourceGrips; // Velocity, Pressure, Slide
    std::array<juce::Rectangle<float>, 4> pads;        // pressure, slide, pan, velocity
    int draggedSource = -1;
    juce::Point<float> dragPoint;
    int hoveredSource = -1;
    int depthDragRoute = -1;
    juce::Point<float> depthDragStart;
    double depthAtPress = 0.0;
    int padDrag = -1;
    bool padEndHandle = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltInSynthPanel)
};

} // namespace quirkstave
