#pragma once

#include "model/CurvePoints.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace quirkstave
{

/** One colour skin. Colours are 32-bit ARGB. In the fields marked "0 = derive" the value 0 means
    not set, and the accessors derive a tone instead, so a fully transparent black cannot be stored
    there. Stop lists are sorted by position. */
struct Skin
{
    juce::String name;
    juce::uint32 background = 0, headerBg = 0, accent = 0, accent2 = 0, noteDefault = 0, gridLine = 0,
                 playheadColor = 0, playColor = 0;
    float gridOpacityLight = 0.65f, gridOpacityDark = 0.25f;
    juce::uint32 buttonBg = 0; // 0 = derive
    juce::uint32 noteTop = 0;  // 0 = derive
    bool noteGradient = true;
    juce::uint32 rollBottom = 0;                  // 0 = none
    int rollSpan = 0;                             // 0: the visible height, 1: the whole pitch range
    std::vector<ColourStop> noteStops, rollStops; // used only with three stops or more
    juce::uint32 navBar = 0, laneBg = 0, rulerBg = 0, toolbarBg = 0, topBarBg = 0; // 0 = derive

    // Any thread, on a skin nobody writes meanwhile; none allocates but the two gradient lists.
    bool isLight () const noexcept;
    bool isToolbarLight () const noexcept;
    juce::Colour toolbarBackground () const noexcept;
    juce::Colour topBarBackground () const noexcept;
    juce::Colour rulerBackground () const noexcept;
    juce::Colour buttonBackground () const noexcept;
    juce::Colour shadedBackground () const noexcept;
    juce::Colour laneBackground () const noexcept;
    juce::Colour navBarColour () const noexcept;
    /** The note gradient from the top of a note (0) to its bottom (1). */
    std::vector<ColourStop> noteGradientStops () const;
    /** The roll background gradient from the top of its extent (0) to its bottom (1). */
    std::vector<ColourStop> rollGradientStops () const;
    /** The colour of the first stop of noteGradientStops. */
    juce::Colour noteBaseColour () const noexcept;
    /** noteTop, or when it is not set noteDefault with each channel a sixth of the way to white. */
    juce::Colour noteTopColour () const noexcept;
    /** The stored note gradient when it is the one drawn (three stops or more), else an empty list;
        a reference into the skin, so a painter reads it per note without allocating. */
    const std::vector<ColourStop>& drawnNoteStops () const noexcept;
    juce::Colour noteColour () const noexcept { return juce::Colour (noteDefault); }
};

/** The colour theme every component paints with: eighteen built-in skins in a fixed order, of
    which skin 12, "Custom", is the one the user edits, plus the tones derived from the current
    skin. One per process, shared by every window and instance; nothing caches its tones, so a
    change shows at the next repaint.

    Message thread for everything, except the first get (safe from any thread) and
    savedElement (any thread). */
class Theme
{
public:
    static constexpr int numSkins = 18;

    /** The process's theme, built on first use. */
    static Theme& get ();

    static constexpr int customSkinIndex () noexcept { return 12; }

    const Skin& currentSkin () const noexcept { return skinList[(size_t) currentIndex]; }
    int skinIndex () const noexcept { return currentIndex; }
    const std::vector<Skin>& skins () const noexcept { return skinList; }
    const Skin& customSkin () const noexcept { return skinList[(size_t) customSkinIndex ()]; }
    /** Makes skin i current when 0 <= i < 18; anything else is ignored. */
    void setSkinIndex (int i);

    /** Changes with every change of the current skin's colours: a new skin, a write of the Custom
        skin, a load. Caches of painted colours key on it. */
    int identity () const noexcept { return changeCount; }

    /** Tone offset of the current skin's grid lines, -1..1 (positive towards white). The roll
        sets it; it is not part of the saved theme and changes no identity. */
    float gridTone = 0.0f;

    //============================================================================ current skin
    juce::Colour background () const noexcept { return juce::Colour (currentSkin ().background); }
    juce::Colour accent () const noexcept { return juce::Colour (currentSkin ().accent); }
    juce::Colour accent2 () const noexcept { return juce::Colour (currentSkin ().accent2); }
    juce::Colour playColour () const noexcept { return juce::Colour (currentSkin ().playColor); }
    bool isLight () const noexcept { return currentSkin ().isLight (); }

    juce::Colour surfaceColour () const noexcept;
    juce::Colour shadedBackground () const noexcept { return currentSkin ().shadedBackground (); }
    juce::Colour deepBackground () const noexcept;
    juce::Colour raisedBackground () const noexcept;
    /** The background moved 18 % toward the opposite brightness: what a plain velocity stalk is. */
    juce::Colour strongRaisedBackground () const noexcept;
    juce::Colour textColour () const noexcept;
    juce::Colour secondaryTextColour () const noexcept;
    juce::Colour dimTextColour () const noexcept;

    /** Tones of the skin's button colour; on a skin without one each returns the fallback, so a
        component keeps its own button look there. */
    juce::Colour buttonColour (juce::Colour fallback, bool highlighted) const noexcept;
    juce::Colour buttonBorderColour (juce::Colour fallback) const noexcept;
    juce::Colour buttonHoverColour (juce::Colour fallback) const noexcept;
    juce::Colour buttonOverlayColour (juce::Colour fallback) const noexcept;

    //============================================================================ the Custom skin
    // Each acts on skin 12 whatever skin is current, and none changes the skin index.

    /** Copies skin i's colours, gradients and span into Custom, which keeps its name and grid
        opacities; 12 and indexes outside 0..17 are ignored. */
    void copySkinToCustom (int i);
    /** Sets one of the sixteen colour slots (0 background ... 15 rollBottom); others are ignored. */
    void setCustomColour (int slot, juce::uint32 colour);
    /** Stores a note gradient: its end colours, and the list itself from three stops on. */
    void setCustomNoteStops (std::vector<ColourStop> stops);
    /** Notes drawn with the Custom gradient (true) or flat in its note colour (false). */
    void setCustomNoteGradient (bool on);
    /** Stores a roll background gradient the same way. */
    void setCustomRollStops (std::vector<ColourStop> stops);
    /** The extent of the Custom roll gradient: 0 the visible height, 1 the whole pitch range. */
    void setCustomRollSpan (int span);
    /** Gives the Custom skin a name (a saved theme's, when one is applied). */
    void setCustomName (const juce::String& name);
    /** Replaces the Custom skin's colours, flags and stops by those of the given skin; its name
        and grid opacities stay. */
    void setCustomSkin (const Skin& colours);

    //============================================================================ in the sketch
    /** The "Theme" element of a sketch: the skin index and the whole Custom skin. */
    std::unique_ptr<juce::XmlElement> toXml () const;
    /** Applies a "Theme" element; anything else is ignored. Never fails. */
    void fromXml (const juce::XmlElement& element);
    /** toXml as of the last change, for a sketch written on any thread. */
    std::shared_ptr<const juce::XmlElement> savedElement () const;

private:
    Theme ();
    Skin& custom () noexcept { return skinList[(size_t) customSkinIndex ()]; }
    void changed ();

    std::vector<Skin> skinList;
    int currentIndex = 0;
    int changeCount = 1;
    mutable juce::SpinLock savedLock;
    std::shared_ptr<const juce::XmlElement> saved;
};

/** The eighteen built-in skins in their order. Any thread. */
std::vector<Skin> buildSkins ();

/** A copy of the current skin's note gradient. Message thread. */
std::vector<ColourStop> themeNoteGradientStops ();

/** The Design panel's fourteen colour rows: the slot each edits (rows outside 0..13 are clamped)
    and whether it edits a gradient (rows 0, "Roll", and 3, "Notes"). Any thread. */
int colourRowSlot (int row) noexcept;
bool isGradientRow (int row) noexcept;
/** The label of a colour row ("Roll", "Grid", ... "Nav"); rows are clamped the same way. */
const char* colourRowLabel (int row) noexcept;

/** Gradient stops as one line of text, "0.0000:ff41cc58,1.0000:ff22c55e", and back. Reading
    skips malformed pieces, clamps positions to 0..1 and sorts by position. Any thread. */
juce::String colourStopsToText (const std::vector<ColourStop>& stops);
std::vector<ColourStop> colourStopsFromText (const juce::String& text);

/** Colour arithmetic shared by every painter: JUCE's darker and brighter, each of R, G and B
    divided by 1 + k (darker) or moved towards 255 the same way (brighter); truncated, alpha kept.
    Any thread. */
juce::Colour darkerBy (juce::Colour c, float k) noexcept;
juce::Colour brighterBy (juce::Colour c, float k) noexcept;
/** Each of R, G and B multiplied by f and truncated, alpha kept. */
juce::Colour scaledChannels (juce::Colour c, float f) noexcept;

/** The largest of R, G and B over 255. */
float hsbBrightness (juce::Colour c) noexcept;

/** The colour when its perceived brightness differs from the background's by at least 0.3, else a
    slate text colour that reads on it. Any thread. */
juce::Colour ensureContrast (juce::Colour colour, juce::Colour background) noexcept;

/** The outline of panels and buttons: top-left and bottom-right corners rounded by radius,
    top-right and bottom-left cut straight by cut. Any thread. */
juce::Path makeRoundedRectPath (juce::Rectangle<float> r, float radius, float cut);

} // namespace quirkstave
