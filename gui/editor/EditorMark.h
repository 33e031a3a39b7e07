#pragma once

#include "gui/editor/EditorHeader.h"

namespace quirkstave
{

/** The product mark, rebuilt only when one of its four colours changes. */
struct EditorHeader::MarkCache
{
    std::unique_ptr<juce::Drawable> drawable;
    juce::Colour note, base, text, topBar;
    int rebuilds = 0;

    void update (juce::Colour noteColour, juce::Colour baseColour, juce::Colour textColour, juce::Colour topBarColour);
};

/** Appends every shape of the drawable (depth first, in child order) whose fill is the plain
    colour; the mark's note shapes are found this way. Message thread. */
void collectShapesOfColour (juce::Colour colour, std::vector<juce::DrawableShape*>& shapes, juce::Component& drawable);

/** On a light header a colour brighter than 0.62 (perceived) becomes 0xff111111. */
juce::Colour contrastOnLightHeader (juce::Colour c, bool lightHeader) noexcept;

} // namespace quirkstave
