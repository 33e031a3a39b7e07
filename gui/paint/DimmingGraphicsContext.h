#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** A graphics context that hands everything to another one, with every solid and gradient colour
    darkened by a factor (alpha kept): code drawing through a Graphics on it paints a dimmed copy of
    its usual picture without knowing. Pictures pass through undimmed, which it remembers so that
    the caller can dim another way. The target must outlive it. The drawing thread's. */
class DimmingGraphicsContext : public juce::LowLevelGraphicsContext
{
public:
    /** The roll's loop dim. */
    static constexpr float loopDimFactor = 175.0f / 255.0f;

    DimmingGraphicsContext (juce::LowLevelGraphicsContext& target, float factor) noexcept;

    /** The colour with red, green and blue multiplied by the factor and rounded, alpha kept. */
    static juce::Colour dim (juce::Colour colour, float factor) noexcept;

    bool sawUndimmableContent = false;

    bool isVectorDevice () const override { return target.isVectorDevice (); }
    void setOrigin (juce::Point<int> o) override { target.setOrigin (o); }
    void addTransform (const juce::AffineTransform& t) override { target.addTransform (t); }
    float getPhysicalPixelScaleFactor () override { return target.getPhysicalPixelScaleFactor (); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { return target.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return target.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { target.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { target.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        target.clipToImageAlpha (i, t);
    }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return target.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds () const override { return target.getClipBounds (); }
    bool isClipEmpty () const override { return target.isClipEmpty (); }
    void saveState () override { target.saveState (); }
    void restoreState () override { target.restoreState (); }
    void beginTransparencyLayer (float opacity) override { target.beginTransparencyLayer (opacity); }
    void endTransparencyLayer () override { target.endTransparencyLayer (); }
    void setFill (const juce::FillType& fill) override;
    void setOpacity (float opacity) override { target.setOpacity (opacity); }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { target.setInterpolationQuality (q); }
    void fillAll () override { target.fillAll (); }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override { target.fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override { target.fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& r) override { target.fillRectList (r); }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { target.fillPath (p, t); }
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override;
    void drawLine (const juce::Line<float>& l) override { target.drawLine (l); }
    void setFont (const juce::Font& f) override { target.setFont (f); }
    const juce::Font& getFont () override { return target.getFont (); }
    void drawGlyph (int glyph, const juce::AffineTransform& t) override { target.drawGlyph (glyph, t); }
    bool drawTextLayout (const juce::AttributedString& s, const juce::Rectangle<float>& r) override
    {
        return target.drawTextLayout (s, r);
    }

private:
    juce::LowLevelGraphicsContext& target;
    const float factor;
};

} // namespace quirkstave
