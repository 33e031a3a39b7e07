#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** One colour skin. Colour fields hold 32-bit ARGB; 0 in an optional field means "derive it". */
struct Skin
{
    juce::String name;
    juce::uint32 background = 0xff11151f;
    juce::uint32 accent = 0xff22c534, accent2 = 0xff3b82f6;
    juce::uint32 noteDefault = 0xff41cc58, noteTop = 0;
    juce::uint32 playColor = 0xff40df14;
    juce::uint32 buttonBg = 0, toolbarBg = 0, topBarBg = 0;

    bool isLight () const noexcept;
    bool isToolbarLight () const noexcept;
    juce::Colour toolbarBackground () const noexcept;
    juce::Colour topBarBackground () const noexcept;
    juce::Colour shadedBackground () const noexcept;
    juce::Colour noteColour () const noexcept { return juce::Colour (noteDefault); }
    /** The first stop of the note gradient (its top). */
    juce::Colour noteBaseColour () const noexcept;
};

// Stand-in: the other skins wait for the theme files; only "Midnight" and "Verdant" exist.
/** The process's colour skins and the tones every component paints with: one dark ("Midnight",
    index 0) and one light ("Verdant", index 1). Message thread, except the first get (), which is
    safe from any thread. */
class Theme
{
public:
    static Theme& get ();

    const Skin& currentSkin () const noexcept { return skins[(size_t) skinIndex]; }
    int getSkinIndex () const noexcept { return skinIndex; }
    int getNumSkins () const noexcept { return (int) skins.size (); }
    /** Out-of-range indexes leave the current skin. */
    void setSkinIndex (int index) noexcept;
    /** Changes whenever the skin changes. */
    int identity () const noexcept { return skinIdentity; }

    bool isLight () const noexcept { return currentSkin ().isLight (); }
    juce::Colour background () const noexcept { return juce::Colour (currentSkin ().background); }
    juce::Colour accent () const noexcept { return juce::Colour (currentSkin ().accent); }
    juce::Colour accent2 () const noexcept { return juce::Colour (currentSkin ().accent2); }
    juce::Colour playColour () const noexcept { return juce::Colour (currentSkin ().playColor); }
    juce::Colour surfaceColour () const noexcept;
    juce::Colour raisedBackground () const noexcept;
    juce::Colour textColour () const noexcept;
    juce::Colour secondaryTextColour () const noexcept;

    juce::Colour buttonColour (juce::Colour fallback, bool highlighted) const noexcept;
    juce::Colour buttonBorderColour (juce::Colour fallback) const noexcept;
    juce::Colour buttonHoverColour (juce::Colour fallback) const noexcept;
    juce::Colour buttonOverlayColour (juce::Colour fallback) const noexcept;

private:
    Theme ();
    std::vector<Skin> skins;
    int skinIndex = 0;
    int skinIdentity = 1;
};

/** Colour arithmetic shared by every painter: each of R, G and B divided by 1 + k (darker) or
    moved towards 255 the same way (brighter); truncated, alpha kept. */
juce::Colour darkerBy (juce::Colour c, float k) noexcept;
juce::Colour brighterBy (juce::Colour c, float k) noexcept;
/** Each of R, G and B multiplied by f and truncated, alpha kept. */
juce::Colour scaledChannels (juce::Colour c, float f) noexcept;

/** The colour when its brightness differs from the background's by at least 0.3, else slate text. */
juce::Colour ensureContrast (juce::Colour colour, juce::Colour background) noexcept;

/** Top-left and bottom-right corners rounded by a, top-right and bottom-left cut by b. */
juce::Path makeRoundedRectPath (juce::Rectangle<float> r, float a, float b);

} // namespace quirkstave
