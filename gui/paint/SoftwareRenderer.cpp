#include "gui/paint/SoftwareRenderer.h"

namespace quirkstave
{

// The renderer's saved state and its clip regions are read below, and TextRaster and the fill
// queue's glyphs repeat how it places and fills a glyph: both as JUCE 7.0.5 has them. Check them
// against a new version's juce_RenderingHelpers.h before moving to it.
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "written against JUCE 7.0.5's software renderer");

namespace
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
using Regions = juce::RenderingHelpers::ClipRegions<SavedState>;

// The software renderer keeps its current state on a stack only its subclasses may name.
struct StateOf : juce::LowLevelGraphicsSoftwareRenderer
{
    static SavedState* of (juce::LowLevelGraphicsSoftwareRenderer& context) noexcept
    {
        auto& stack = context.*(&StateOf::stack);
        return stack.operator->();
    }
};
} // namespace

SoftwareRendererState SoftwareRendererState::of (juce::Graphics& g)
{
    SoftwareRendererState view;
    auto* context = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext ());
    if (context == nullptr)
        return view;
    auto* state = StateOf::of (*context);
    if (state == nullptr)
        return view;
    view.image = state->image;
    view.fill = &state->fillType;
    view.transform = state->transform;
    view.quality = state->interpolationQuality;
    if (state->clip == nullptr)
    {
        view.kind = Kind::drawsNothing;
        return view;
    }
    const auto* rectangles = dynamic_cast<const Regions::RectangleListRegion*> (state->clip.get ());
    const auto format = state->image.getFormat ();
    if (rectangles == nullptr || ! state->image.isValid ()
        || (format != juce::Image::ARGB && format != juce::Image::RGB))
        return view;
    view.kind = Kind::rectangles;
    view.clip = &rectangles->clip;
    return view;
}

} // namespace quirkstave
