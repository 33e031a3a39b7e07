#include "roll/paint/LayerBlend.h"

#include <cmath>

namespace quirkstave
{

namespace
{
using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
using SoftwareRegions = juce::RenderingHelpers::ClipRegions<SoftwareState>;

// The software renderer keeps its current state on a stack only its subclasses may name.
struct SoftwareContextState : juce::LowLevelGraphicsSoftwareRenderer
{
    static SoftwareState* of (juce::LowLevelGraphicsSoftwareRenderer& context) noexcept
    {
        auto& stack = context.*(&SoftwareContextState::stack);
        return stack.operator->();
    }
};

bool onlyTranslation (const juce::AffineTransform& t) noexcept
{
    constexpr float tolerance = 0.002f; // the renderer's own
    return std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance && std::abs (t.mat00 - 1.0f) < tolerance
           && std::abs (t.mat11 - 1.0f) < tolerance;
}

template <typename Dest>
void blendInto (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& src, juce::Rectangle<int> r, juce::Point<int> at) noexcept
{
    for (int y = r.getY (); y < r.getBottom (); ++y)
    {
        auto* d = dest.getPixelPointer (r.getX (), y);
        const auto* s = reinterpret_cast<const juce::PixelARGB*> (src.getPixelPointer (r.getX () - at.x, y - at.y));
        for (int i = 0; i < r.getWidth (); ++i, d += dest.pixelStride)
            reinterpret_cast<Dest*> (d)->blend (s[i]);
    }
}
} // namespace

bool LayerBlend::prepare (juce::Graphics& g, const juce::Image& source, const juce::AffineTransform& transform)
{
    release ();
    auto* context = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext ());
    if (context == nullptr || ! source.isValid () || source.getFormat () != juce::Image::ARGB)
        return false;
    auto* state = SoftwareContextState::of (*context);
    if (state == nullptr || state->clip == nullptr)
        return true; // nothing is drawn at all
    const auto* rectangles = dynamic_cast<const SoftwareRegions::RectangleListRegion*> (state->clip.get ());
    if (rectangles == nullptr || ! state->fillType.isColour () || state->fillType.colour.getAlpha () != 0xff
        || ! state->image.isValid ())
        return false;
    const auto format = state->image.getFormat ();
    if (format != juce::Image::ARGB && format != juce::Image::RGB)
        return false;

    // Placed as the renderer places an image it only blits.
    const auto t = state->transform.getTransformWith (transform);
    if (! onlyTranslation (t))
        return false;
    int tx = (int) (t.getTranslationX () * 256.0f), ty = (int) (t.getTranslationY () * 256.0f);
    if (! (state->interpolationQuality == juce::Graphics::lowResamplingQuality || ((tx | ty) & 224) == 0))
        return false;
    tx = (tx + 128) >> 8;
    ty = (ty + 128) >> 8;

    target = state->image;
    at = { tx, ty };
    area = juce::Rectangle<int> (tx, ty, source.getWidth (), source.getHeight ()).getIntersection (target.getBounds ());
    clip.clear ();
    for (const auto& r : rectangles->clip)
    {
        const auto inside = r.getIntersection (area);
        if (! inside.isEmpty ())
            clip.addWithoutMerging (inside);
    }
    if (clip.isEmpty ())
        area = {};
    dest.emplace (target, juce::Image::BitmapData::readWrite);
    src.emplace (source, juce::Image::BitmapData::readOnly);
    return true;
}

void LayerBlend::blendRows (int top, int bottom) const noexcept
{
    if (! dest.has_value () || ! src.has_value ())
        return;
    const bool argb = target.getFormat () == juce::Image::ARGB;
    for (const auto& r : clip)
    {
        const auto rows = r.getIntersection ({ r.getX (), top, r.getWidth (), bottom - top });
        if (rows.isEmpty ())
            continue;
        if (argb)
            blendInto<juce::PixelARGB> (*dest, *src, rows, at);
        else
            blendInto<juce::PixelRGB> (*dest, *src, rows, at);
    }
}

void LayerBlend::release ()
{
    dest.reset ();
    src.reset ();
    target = {};
}

} // namespace quirkstave
