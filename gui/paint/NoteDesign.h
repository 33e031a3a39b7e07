#pragma once

#include "appearance/GradientPresets.h"
#include "model/CCAutomationLane.h"
#include "model/NoteData.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace quirkstave
{

/** The preset at an index: the first when out of range, "Fallback" (white to green) when the
    list is empty. Any thread. */
GradientPreset gradientPreset (const std::vector<GradientPreset>& presets, int index);

/** How thick a note's line is along the note, from its width source ("wSrc"): velocity, release
    velocity, pitch, pressure, slide, pan or a CC lane, with a floor ("wRng") and an invert
    ("wInv"). A value built per note and paint; any thread. */
class NoteWidthSampler
{
public:
    NoteWidthSampler (const NoteData& note, const std::vector<CCAutomationLane>& lanes);
    bool isActive () const noexcept { return kind != 0; }
    /** The amount 0..1 at a position 0..1 of the note: 1 when inactive. */
    float amountAt (double t) const noexcept;
    int getKind () const noexcept { return kind; }

private:
    const NoteData& note;
    int kind = 0;
    std::vector<AutomationPoint> lanePoints;
    double scale = 1.0, constant = 1.0, floor = 0.0;
    bool invert = false;
};

/** The lowest and highest pitch over the notes, pitch points and LFOs included; widened to 12
    semitones when they are under 0.5 apart. */
std::pair<double, double> notesPitchRange (const std::vector<NoteData>& notes) noexcept;

/** The colour of a value 0..1 through gradient stops: white without stops. Any thread. */
juce::Colour colourThroughStops (const std::vector<ColourStop>& stops, double v) noexcept;

/** The colour-by-expression ("exprCol") gradient of a note across its rectangle, horizontal at
    the rectangle's vertical centre. pitchRange is the (low, high) that colour by pitch maps
    through. Any thread. */
juce::ColourGradient noteExpressionGradient (const NoteData& note, juce::Rectangle<float> bounds,
                                             const std::vector<GradientPreset>& presets,
                                             const std::vector<CCAutomationLane>& lanes,
                                             std::pair<double, double> pitchRange);

/** The hex colour of a "designHex" entry: "#RRGGBB", "RRGGBB", "0xRRGGBB" or "#AARRGGBB";
    nothing for any other text. Any thread. */
std::optional<juce::uint32> parseHexColourEntry (const juce::String& text);

} // namespace quirkstave
