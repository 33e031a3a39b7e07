#pragma once

#include "gui/paint/RollGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace quirkstave
{

/** The Design panel's "Shading" choice for note bodies. */
enum class NoteShading : int
{
    crisp = 0,
    edges = 1,
    outline = 2,
    soft = 3
};

/** What a body's shading draws over its fill, worked out once so that the path painter and the
    raster painter draw the same. Colours carry their final alpha. Any thread. */
struct BodyShading
{
    /** A band along the top or bottom edge of the body, following its rounded corners; with a
        fade, a vertical gradient from colour at fadeFrom to fadeTo at fadeEnd (y, pixels). */
    struct Band
    {
        bool top = true;
        float thickness = 0.0f;
        juce::Colour colour;
        bool fade = false;
        juce::Colour fadeTo;
        float fadeFrom = 0.0f, fadeEnd = 0.0f;
    };
    float radius = 0.0f; // of the corners the shading follows
    bool ring = false;   // the Outline style's inner ring
    juce::Colour ringColour;
    bool sideLines = false;
    float sideTop = 0.0f, sideBottom = 0.0f;
    juce::Colour sideColour;
    std::array<Band, 4> bands{};
    int bandCount = 0;
};

/** The shading of a body (bounds in pixels) in a style (NoteShading, other values count as
    Crisp) at a depth, on a light or dark skin, for a note at opacity u whose curve thickness is
    lineWidth. Nothing for bodies too small to show it. Any thread. */
BodyShading planBodyShading (juce::Rectangle<float> body, int style, float depth, bool light, float u,
                             float lineWidth) noexcept;

/** Where a rim band of requested thickness t lies on a body with corner radius r: nothing, a
    plain strip (a body too flat for curved bands), or a band of thickness along the rounded
    top or bottom edge. Any thread. */
struct RimBand
{
    enum Kind
    {
        none,
        flatStrip,
        curved
    } kind = none;
    juce::Rectangle<float> strip;
    float thickness = 0.0f;
};
RimBand rimBandFor (juce::Rectangle<float> body, float r, float t, bool top) noexcept;
/** Adds the band's outline to path (nothing for none). Any thread. */
void addRimBand (juce::Path& path, juce::Rectangle<float> body, float r, const RimBand& band, bool top);

/** How the pitch points of a note are sized and faded at the current view. Any thread. */
struct NotePaintGeometry
{
    float rowHeight = 1.0f, pixelsPerBeat = 1.0f;
    float pointScale = 1.0f; // clamp(rowHeight / 22, 0.45, 1)
    float labelFade = 1.0f;  // clamp((rowHeight - 7) / 6, 0, 1)
    juce::Rectangle<float> area;
};
NotePaintGeometry notePaintGeometry (const RollGeometry& geometry) noexcept;

/** How one pitch point is drawn: not at all, as the strong mark of an emphasised note or a
    selected point (org points as a hollow ring), or as the faint ring of other notes. Any thread. */
struct PointMark
{
    enum Kind
    {
        hidden,
        strongOrg,
        strong,
        faint
    } kind = hidden;
    float diameter = 0.0f, alpha = 0.0f;
    juce::Colour colour;
    float faintWeight = 0.75f; // the faint ring's share: 0.45 for org points
};
/** The mark for a point: base colour is the note's point colour; the pitch points' setting,
    scale and size, and what the point is (selected, hovered, an org point) and its note
    (emphasised: selected) and whether the Point tool is active. */
PointMark pitchPointMark (juce::Colour base, bool showPoints, float pointScale, float pointSize, float labelFade,
                          bool emphasised, bool pointTool, bool selected, bool hovered, bool org) noexcept;

/** The stride that thins a note's points to at most 800 drawn (1 up to 800 points). Any thread. */
int pitchPointStride (size_t count) noexcept;

} // namespace quirkstave
