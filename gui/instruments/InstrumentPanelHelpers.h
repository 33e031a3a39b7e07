#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <functional>

namespace quirkstave
{

// Shared by the built-in instruments' panels, which paint in a fixed design space under a scale
// transform. Message thread (they read the UI scale); filterResponseDb any thread.

/** The SYNTH / SAMPLER / SF LOADER selector of a panel's header, its top left at (x, y); a
    selected index outside 0..2 leaves every segment unselected. The segments' rectangles go to
    segments when given. */
void drawSegmentedSelector (juce::Graphics& g, float x, float y, int selected, const juce::Font& font,
                            std::array<juce::Rectangle<float>, 3>* segments = nullptr);

/** The font with its height divided by the UI scale (at least 0.5): inside a scaled design space a
    font of the kit keeps its nominal size. */
juce::Font scaledUiFont (const juce::Font& font);

/** The built-in filter's gain in dB at a frequency: its analogue prototype on the bilinear-warped
    axis. Types as the filter numbers them; −120 at or above half the sample rate. Allocates nothing. */
double filterResponseDb (int type, double cutoffHz, double resonance, double frequencyHz, double sampleRate) noexcept;

/** A vertical gradient from top to bottom colour filled as solid bands of rowHeight units (one pixel
    row under the context's transform when rowHeight is 1 / scale): the colours of a gradient fill
    at a fraction of its cost. With a corner size the band ends follow a rounded rectangle's corners
    (the outline drawn over it smooths them). */
void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom,
                           float rowHeight, float corner = 0.0f);

/** The gear outline of the panels' header buttons, on a 24-unit grid. */
extern const char* const panelGearIcon;

/** A panel's space bar: swallowed, unless the "synthSpaceLock" setting hands it to the plug-in
    window around the panel (its answer returned). Every other key travels on (false). Message thread. */
bool handlePanelSpaceKey (juce::Component& panel, const juce::KeyPress& key);

/** How a panel's fixed design space sits in its component: scaled to fit whole, centred across and
    top-aligned. Message thread. */
struct DesignFit
{
    float scale = 1.0f, offsetX = 0.0f;

    /** Fits a designWidth × designHeight space into width × height. */
    void fit (float width, float height, float designWidth, float designHeight) noexcept
    {
        scale = std::min (height / designHeight, width / designWidth);
        offsetX = (width - designWidth * scale) / 2.0f;
    }
    juce::AffineTransform transform () const noexcept
    {
        return juce::AffineTransform::scale (scale).translated (offsetX, 0.0f);
    }
    /** One pixel row in design units (never infinite, however small the panel). */
    float pixel () const noexcept { return 1.0f / std::max (scale, 0.001f); }
    juce::Point<float> toDesign (juce::Point<float> local) const noexcept
    {
        const float s = std::max (scale, 0.001f);
        return {(local.x - offsetX) / s, local.y / s};
    }
    juce::Point<float> toLocal (juce::Point<float> design) const noexcept
    {
        return {design.x * scale + offsetX, design.y * scale};
    }
};

/** What every built-in instrument panel reports to the window that shows it. Message thread. */
struct InstrumentPanelCallbacks
{
    virtual ~InstrumentPanelCallbacks () = default;
    /** Show the browser of hosted instruments. */
    std::function<void ()> onBrowse;
    /** Open the MIDI settings (the synth panel's). */
    std::function<void ()> onMidiSettings;
    /** Pick another built-in instrument: 0 synth, 1 sampler, 2 SoundFont player, 3 kit. */
    std::function<void (int index)> onSelectInstrument;
};

} // namespace quirkstave
