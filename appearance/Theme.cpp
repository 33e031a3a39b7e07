/*
 * Holds the built-in skins and one editable Custom skin, derives the colours to draw from the
 * current one and turns the state into XML and back. Many Skin fields may be 0 for "not set", and
 * the getters then fall back to a related or fixed tone. Changes to the state end in changed(),
 * which publishes a fresh XML snapshot that savedElement hands out under a spin lock. Gradients
 * live as end colours, plus a sorted list of stops once there are three or more.
 */
#include "appearance/Theme.h"
#include "appearance/RulerText.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace
{
// The weights add up to 1, so the result runs from 0 for black to 1 for white; alpha plays no
// part. Green counts most, which lets ensureContrast tell yellow from blue where hsbBrightness
// gives 1 for both.
float perceived (juce::Colour c) noexcept
{
    const auto r = c.getFloatRed (), g = c.getFloatGreen (), b = c.getFloatBlue ();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

// The colours go in by position and share one type, so two swapped arguments still compile. What
// is not a parameter, such as the stops and the roll's bottom colour, keeps Skin's own default.
Skin skin (const char* name, juce::uint32 background, juce::uint32 headerBg, juce::uint32 accent, juce::uint32 accent2,
           juce::uint32 noteDefault, juce::uint32 gridLine, juce::uint32 playheadColor, juce::uint32 playColor,
           float gridOpacityLight, float gridOpacityDark, juce::uint32 buttonBg, juce::uint32 noteTop,
           juce::uint32 navBar, juce::uint32 laneBg, juce::uint32 rulerBg, juce::uint32 toolbarBg,
           juce::uint32 topBarBg)
{
    Skin s;
    s.name = name;
    s.background = background;
    s.headerBg = headerBg;
    s.accent = accent;
    s.accent2 = accent2;
    s.noteDefault = noteDefault;
    s.gridLine = gridLine;
    s.playheadColor = playheadColor;
    s.playColor = playColor;
    s.gridOpacityLight = gridOpacityLight;
    s.gridOpacityDark = gridOpacityDark;
    s.buttonBg = buttonBg;
    s.noteTop = noteTop;
    s.navBar = navBar;
    s.laneBg = laneBg;
    s.rulerBg = rulerBg;
    s.toolbarBg = toolbarBg;
    s.topBarBg = topBarBg;
    return s;
}

const std::vector<ColourStop> noStops;

// Stable, so stops at one position keep their given order and a hard edge (red and blue both at
// 0.5) does not flip.
void sortStops (std::vector<ColourStop>& stops)
{
    std::stable_sort (stops.begin (), stops.end (),
                      [] (const ColourStop& a, const ColourStop& b) { return a.position < b.position; });
}

// C's atoi over 64 bits, keeping the low 32: a colour written unsigned ("4278190080") reads as
// the same colour as its signed form.
juce::uint32 lowBitsOfDecimal (const juce::String& text) noexcept
{
    auto p = text.getCharPointer ();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance () == '-');
    // Unsigned arithmetic wraps modulo 2^32, which is what keeps the low bits: "-16777216" is read
    // as 0x01000000 and negated to 0xff000000, the same as "4278190080". Text without digits gives
    // 0.
    juce::uint32 value = 0;
    while (juce::CharacterFunctions::isDigit (*p))
        value = value * 10u + (juce::uint32) (p.getAndAdvance () - '0');
    return negative ? 0u - value : value;
}

// The same parse for a small integer, saturating rather than wrapping so that a huge number is
// out of range instead of landing on a valid index.
juce::int64 saturatedDecimal (const juce::String& text) noexcept
{
    auto p = text.getCharPointer ();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance () == '-');
    // The cap of 2^40 leaves room for one more multiplication by ten in 64 bits. "4294967296"
    // stays itself, where 32 bits would have wrapped it to the valid index 0.
    juce::int64 value = 0;
    while (juce::CharacterFunctions::isDigit (*p))
        value = juce::jmin ((juce::int64) 1 << 40, value * 10 + (p.getAndAdvance () - '0'));
    return negative ? -value : value;
}

juce::String signedDecimal (juce::uint32 colour)
{
    return juce::String ((int) (std::int32_t) colour);
}

struct XmlColour
{
    const char* attribute;
    juce::uint32 Skin::*field;
};

// The colours of the "Theme" element in the order written.
constexpr XmlColour xmlColours[] = {
    {"customBg", &Skin::background},          {"customHeader", &Skin::headerBg},
    {"customAccent", &Skin::accent},          {"customAccent2", &Skin::accent2},
    {"customNote", &Skin::noteDefault},       {"customGrid", &Skin::gridLine},
    {"customPlayhead", &Skin::playheadColor}, {"customPlay", &Skin::playColor},
    {"customButton", &Skin::buttonBg},        {"customNoteTop", &Skin::noteTop},
    {"customNavBar", &Skin::navBar},          {"customLaneBg", &Skin::laneBg},
    {"customRulerBg", &Skin::rulerBg},        {"customToolbarBg", &Skin::toolbarBg},
    {"customTopBarBg", &Skin::topBarBg},
};

// The position in this table is the slot number that colourRows and setCustomColour use, so
// entries cannot be reordered alone. setCustomSkin copies by it too, which means a colour left out
// here would not reach Custom.
constexpr juce::uint32 Skin::*colourSlots[] = {
    &Skin::background,    &Skin::headerBg,  &Skin::accent,   &Skin::accent2,    &Skin::noteDefault, &Skin::gridLine,
    &Skin::playheadColor, &Skin::playColor, &Skin::buttonBg, &Skin::noteTop,    &Skin::navBar,      &Skin::laneBg,
    &Skin::rulerBg,       &Skin::toolbarBg, &Skin::topBarBg, &Skin::rollBottom,
};

struct ColourRow
{
    const char* label;
    int slot;
};

// Slots 9 and 15, noteTop and rollBottom, have no row; the stop setters change them. "Ruler" edits
// headerBg and "Ruler Alt" edits rulerBg, which wins in rulerBackground once it is not 0.
constexpr ColourRow colourRows[] = {
    {"Roll", 0},     {"Grid", 5},     {"Lanes", 11},   {"Notes", 4}, {"Accent", 2},     {"Acc 2", 3},  {"On", 7},
    {"Playhead", 6}, {"Top Bar", 14}, {"Toolbar", 13}, {"Ruler", 1}, {"Ruler Alt", 12}, {"Button", 8}, {"Nav", 10},
};

// A list of one or two stops lives on only as its end colours.
void dropShortList (std::vector<ColourStop>& stops)
{
    if (stops.size () < 3)
        stops.clear ();
}
} // namespace

//==================================================================================================
juce::Colour darkerBy (juce::Colour c, float k) noexcept
{
    return c.darker (k);
}

juce::Colour brighterBy (juce::Colour c, float k) noexcept
{
    return c.brighter (k);
}

juce::Colour scaledChannels (juce::Colour c, float f) noexcept
{
    // Clamped before the cast to a byte, so a factor above 1 saturates instead of wrapping. The
    // fraction is cut off: 255 * 0.8474576 is 216.1 and gives 216.
    auto channel = [f] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) ((float) v * f)); };
    return juce::Colour (channel (c.getRed ()), channel (c.getGreen ()), channel (c.getBlue ()), c.getAlpha ());
}

// Takes the strongest channel, so pure blue counts as fully bright. The light or dark tests
// compare with 0.5, which puts the border between 127 (0.498, dark) and 128 (0.502, light).
float hsbBrightness (juce::Colour c) noexcept
{
    return (float) juce::jmax (c.getRed (), c.getGreen (), c.getBlue ()) / 255.0f;
}

juce::Colour rulerTextColour ()
{
    return hsbBrightness (Theme::get ().currentSkin ().rulerBackground ()) > 0.5f ? juce::Colour (0xff334155)
                                                                                  : juce::Colour (0xffd6dde8);
}

// Replaces the colour outright when it lies within 0.3 of the background. On white (1.0) yellow
// has about 0.965, so the dark slate comes back; a dark background gets the pale tone instead.
juce::Colour ensureContrast (juce::Colour colour, juce::Colour background) noexcept
{
    const float bg = perceived (background);
    if (std::abs (perceived (colour) - bg) >= 0.3f)
        return colour;
    return juce::Colour (bg < 0.5f ? 0xffe2e8f0 : 0xff1e293b);
}

// Runs clockwise from the top edge, rounding the top left and bottom right corners and cutting the
// other two straight. Nothing is clamped: radius plus cut must fit within both width and height,
// or an edge runs backwards.
juce::Path makeRoundedRectPath (juce::Rectangle<float> r, float radius, float cut)
{
    const auto x = r.getX (), y = r.getY (), w = r.getWidth (), h = r.getHeight ();
    juce::Path p;
    p.startNewSubPath (x + radius, y);
    p.lineTo (x + w - cut, y);
    p.lineTo (x + w, y + cut);
    p.lineTo (x + w, y + h - radius);
    p.quadraticTo (x + w, y + h, x + w - radius, y + h);
    p.lineTo (x + cut, y + h);
    p.lineTo (x, y + h - cut);
    p.lineTo (x, y + radius);
    p.quadraticTo (x, y, x + radius, y);
    p.closeSubPath ();
    return p;
}

//==================================================================================================
bool Skin::isLight () const noexcept
{
    return hsbBrightness (juce::Colour (background)) > 0.5f;
}

bool Skin::isToolbarLight () const noexcept
{
    return hsbBrightness (toolbarBackground ()) > 0.5f;
}

juce::Colour Skin::toolbarBackground () const noexcept
{
    return juce::Colour (toolbarBg != 0 ? toolbarBg : background);
}

// Falls back in two steps, to the toolbar colour and through it to the background, and darkens
// only the derived tone; a top bar colour of the skin's own is used as it is.
juce::Colour Skin::topBarBackground () const noexcept
{
    return topBarBg != 0 ? juce::Colour (topBarBg) : toolbarBackground ().darker (0.05f);
}

juce::Colour Skin::rulerBackground () const noexcept
{
    return juce::Colour (rulerBg != 0 ? rulerBg : headerBg);
}

juce::Colour Skin::buttonBackground () const noexcept
{
    if (buttonBg != 0)
        return juce::Colour (buttonBg);
    return juce::Colour (isLight () ? 0xffe2e8f0 : 0xff0a0e18);
}

juce::Colour Skin::shadedBackground () const noexcept
{
    return juce::Colour (background).darker (isLight () ? 0.05f : 0.15f);
}

juce::Colour Skin::laneBackground () const noexcept
{
    return laneBg != 0 ? juce::Colour (laneBg) : shadedBackground ();
}

juce::Colour Skin::navBarColour () const noexcept
{
    return juce::Colour (navBar != 0 ? navBar : 0xff080d18);
}

// Never returns an empty list: a flat note is one stop at 0, and a short stored list is ignored in
// favour of two stops at 0 and 1. applySavedTheme hands this result to setCustomNoteStops, where a
// single stop means no gradient.
std::vector<ColourStop> Skin::noteGradientStops () const
{
    if (! noteGradient)
        return {{0.0f, noteDefault}};
    if (noteStops.size () >= 3)
        return noteStops;
    return {{0.0f, noteBaseColour ().getARGB ()}, {1.0f, noteDefault}};
}

std::vector<ColourStop> Skin::rollGradientStops () const
{
    if (rollStops.size () >= 3)
        return rollStops;
    // A rollBottom equal to the background counts as flat, so it yields one stop, not two equal
    // ones.
    if (rollBottom != 0 && rollBottom != background)
        return {{0.0f, background}, {1.0f, rollBottom}};
    return {{0.0f, background}};
}

juce::Colour Skin::noteBaseColour () const noexcept
{
    if (! noteGradient)
        return juce::Colour (noteDefault);
    if (noteStops.size () >= 3)
        return juce::Colour (noteStops.front ().colour);
    return noteTopColour ();
}

juce::Colour Skin::noteTopColour () const noexcept
{
    // brighter (0.2) scales each channel's distance to white by 1 / 1.2.
    return noteTop != 0 ? juce::Colour (noteTop) : juce::Colour (noteDefault).brighter (0.2f);
}

// Returns a reference, so nothing is copied; it holds only while the skin's stops are left
// unchanged. A two-colour gradient comes back empty here, and its ends come from noteTopColour and
// noteDefault.
const std::vector<ColourStop>& Skin::drawnNoteStops () const noexcept
{
    return noteGradient && noteStops.size () >= 3 ? noteStops : noStops;
}

//==================================================================================================
std::vector<Skin> buildSkins ()
{
    // A skin's position is its stored skinIndex, so inserting or moving an entry makes saved
    // settings select another skin. Indexes are checked against numSkins before skinList is used,
    // so numSkins must not exceed the entries here. A 0 leaves that colour to the getters, as with
    // Krypt's laneBg.
    return {
        skin ("Midnight", 0xff11151f, 0xff000000, 0xff22c534, 0xff3b82f6, 0xff41cc58, 0xff5d6169, 0xfffbbf24,
              0xff40df14, 0.65f, 0.25f, 0, 0xff4deb66, 0xff0a0f18, 0xff0d1016, 0, 0xff060b11, 0),
        skin ("Verdant", 0xffffffff, 0xff111811, 0xff22c534, 0xff3b82f6, 0xff41cc58, 0xff6a7177, 0xfffbbf24, 0xff1fe000,
              0.3f, 0.25f, 0xff0a0e18, 0xff4deb66, 0xffe4ebe5, 0, 0, 0, 0xffffffff),
        skin ("Krypt", 0xff111111, 0xff0a0a0a, 0xffa78bfa, 0xff2dd4bf, 0xff8b5cf6, 0xff676767, 0xfff472b6, 0xffd134d8,
              0.65f, 0.25f, 0xff191919, 0, 0xff0c0c0c, 0, 0, 0, 0),
        skin ("Deep Ocean", 0xff03060b, 0xff020408, 0xff38bdf8, 0xfff59e0b, 0xff0ea5e9, 0xff5e697b, 0xff67e8f9,
              0xff22c55e, 0.65f, 0.25f, 0xff081426, 0, 0xff02050b, 0, 0, 0, 0),
        skin ("Ember", 0xff1a0a0a, 0xff120606, 0xfff97316, 0xff38bdf8, 0xffea580c, 0xff6c5e5e, 0xffef4444, 0xff22c55e,
              0.65f, 0.25f, 0xff231111, 0, 0xff110606, 0, 0, 0, 0),
        skin ("Slate", 0xff1e1e2e, 0xff151520, 0xff94a3b8, 0xff60a5fa, 0xff64748b, 0xff6c6c77, 0xfff1f5f9, 0xff22c55e,
              0.65f, 0.25f, 0xff262638, 0, 0xff13131d, 0, 0, 0, 0),
        skin ("Larkwhistle", 0xff1c2830, 0xff000000, 0xffe49220, 0xff16fb8f, 0xff7ce683, 0xff000000, 0xfffbbf24,
              0xff10d731, 0.65f, 0.25f, 0, 0xff57ec94, 0xff22252f, 0xff001524, 0xff181e2a, 0xff24313a, 0),
        skin ("8BIT", 0xff272727, 0xff131313, 0xffff7514, 0xff36ebf1, 0xffd95606, 0xff000000, 0xfffbbf24, 0xffff6c00,
              0.65f, 0.19f, 0xff111111, 0xfffb7c24, 0xff0a0a0a, 0, 0, 0, 0),
        skin ("Notebook", 0xfff7f6f1, 0xff1a1a1a, 0xffffffff, 0xff8a8a8a, 0xff3a3f47, 0xff8ec5ea, 0xffe8352b,
              0xffe9e9e9, 0.55f, 0.25f, 0xff1d1d1e, 0xff5a616c, 0xffe6e3da, 0, 0xff000000, 0, 0),
        skin ("Crimson", 0xff1e1e1e, 0xff120404, 0xffbd3131, 0xfffbbf24, 0xffb91c1c, 0xff6a4f4f, 0xfffbbf24, 0xffff0000,
              0.65f, 0.25f, 0xff160505, 0, 0xff0b0202, 0xff000000, 0, 0, 0),
        skin ("Neon", 0xff070915, 0xff040610, 0xff91f61b, 0xfff472b6, 0xff7ddd15, 0xff595b69, 0xff22c55e, 0xff22c55e,
              0.65f, 0.25f, 0xff0a1024, 0, 0xff04060f, 0, 0, 0, 0),
        skin ("Blueprint", 0xff0e3a7a, 0xff0a2650, 0xffffd54a, 0xff9cc0ee, 0xffdbe8f8, 0xff6f9be0, 0xffffd54a,
              0xffffffff, 0.65f, 0.25f, 0xff0a2a5c, 0xffffffff, 0xff0a2650, 0xff0b3168, 0xff0a2650, 0, 0),
        skin ("Custom", 0xff0f172a, 0xff0a0f1a, 0xff22c55e, 0xff3b82f6, 0xff52ba63, 0xff646b78, 0xfffbbf24, 0xff22c55e,
              0.65f, 0.25f, 0xff0a0e18, 0, 0, 0, 0, 0, 0),
        skin ("Aero", 0xffe4f4ff, 0xfff4fbff, 0xff00a3f5, 0xff7ed321, 0xff0098ee, 0xff7fc6f2, 0xff0077d9, 0xff6cc417,
              0.45f, 0.25f, 0, 0xff6fe3ff, 0xffc4e6fb, 0, 0xffeaf6fe, 0, 0xffdff1fc),
        skin ("Trooper", 0xffeceef1, 0xff15171a, 0xffaab3bd, 0xffdfe3e8, 0xff8a919b, 0xff9da3ab, 0xff0b0c0e, 0xff15171a,
              0.5f, 0.25f, 0xff1d2024, 0xfff4f6f8, 0xffc9cdd2, 0, 0xff15171a, 0, 0xffeef0f2),
        skin ("Sakura", 0xfffbf1f3, 0xff3b2430, 0xffd9608a, 0xffb48ae0, 0xfff28fb0, 0xffe2b3c2, 0xffc2185b, 0xffff86ab,
              0.6f, 0.25f, 0xff3a2230, 0xffffc4d6, 0xfff3dfe5, 0, 0xff3b2430, 0, 0),
        skin ("Phosphor", 0xff031203, 0xff020702, 0xff33ff33, 0xffffb000, 0xff22c722, 0xff1a4d1a, 0xffffb000,
              0xff33ff33, 0.65f, 0.25f, 0xff041a04, 0xff7dff7d, 0xff020a02, 0xff020c02, 0, 0, 0),
        skin ("Synthwave", 0xff0c0717, 0xff0a0514, 0xff00e5ff, 0xffff2e97, 0xffff2e6e, 0xff0e7f8e, 0xffffd23f,
              0xffff2e97, 0.65f, 0.25f, 0xff170b29, 0xffffd23f, 0xff08040f, 0xff08040f, 0xff0a0514, 0xff0a0514,
              0xff06030c),
    };
}

std::vector<ColourStop> themeNoteGradientStops ()
{
    return Theme::get ().currentSkin ().noteGradientStops ();
}

int colourRowSlot (int row) noexcept
{
    // Clamped, so row 20 gives the last one; the 13 has to follow the length of colourRows.
    return colourRows[juce::jlimit (0, 13, row)].slot;
}

bool isGradientRow (int row) noexcept
{
    return row == 0 || row == 3;
}

const char* colourRowLabel (int row) noexcept
{
    return colourRows[juce::jlimit (0, 13, row)].label;
}

//==================================================================================================
juce::String colourStopsToText (const std::vector<ColourStop>& stops)
{
    // Built as bytes and turned into a String once: appending to a String a stop at a time
    // copies the whole text each time.
    std::string text;
    // One stop takes up to 16 bytes, as in "0.0000:ff0f172a,". Positions have four decimals, so
    // 1/3 comes back as 0.3333.
    text.reserve (stops.size () * 16);
    for (size_t i = 0; i < stops.size (); ++i)
    {
        if (i > 0)
            text += ',';
        text += juce::String ((double) stops[i].position, 4).toStdString ();
        text += ':';
        text += juce::String::toHexString (stops[i].colour).toStdString ();
    }
    return juce::String::fromUTF8 (text.data (), (int) text.size ());
}

std::vector<ColourStop> colourStopsFromText (const juce::String& text)
{
    // Read as bytes: every character that matters is ASCII, and a byte of a longer character is
    // neither a digit, a comma nor a colon.
    std::vector<ColourStop> stops;
    const char* p = text.toRawUTF8 ();
    while (*p != 0)
    {
        const char* start = p;
        const char* colon = nullptr;
        for (; *p != 0 && *p != ','; ++p)
            if (colon == nullptr && *p == ':')
                colon = p;
        const char* end = p;
        // An entry without a colon, or with nothing before it, is skipped.
        // "0.5:ff00ff00,x,2:ff0000ff" gives a stop at 0.5 and, clamped from 2, one at 1.
        if (colon != nullptr && colon != start)
        {
            // JUCE's float value of the text before the colon: the parse stops at the colon.
            juce::CharPointer_ASCII q (start);
            double position = juce::CharacterFunctions::readDoubleValue (q);
            // Handled before the clamp because a NaN fails both comparisons in jlimit and would
            // pass through it, then break the ordering that sortStops needs.
            if (! std::isfinite (position))
                position = std::isnan (position) ? 0.0 : (position > 0.0 ? 1.0 : 0.0);
            juce::uint32 colour = 0;
            for (const char* c = colon + 1; c != end; ++c)
            {
                const int digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *c);
                if (digit >= 0)
                    colour = (colour << 4) | (juce::uint32) digit;
            }
            stops.push_back ({(float) juce::jlimit (0.0, 1.0, position), colour});
        }
        if (*p != 0)
            ++p; // the comma
    }
    sortStops (stops);
    return stops;
}

//==================================================================================================
Theme::Theme () : skinList (buildSkins ())
{
    // Publishes the first snapshot, so savedElement has an element to return before anything is
    // changed. toXml reads the skins, which the initialiser list has already built.
    changed ();
}

Theme& Theme::get ()
{
    static Theme theme;
    return theme;
}

void Theme::setSkinIndex (int i)
{
    if (i < 0 || i >= numSkins || i == currentIndex)
        return;
    currentIndex = i;
    changed ();
}

void Theme::changed ()
{
    ++changeCount;
    // The XML is built before the lock is taken, so the lock covers only the swap. element is
    // declared ahead of sl and therefore destroyed after the unlock, which means this function
    // lets go of the old snapshot outside the lock too.
    std::shared_ptr<const juce::XmlElement> element = toXml ();
    const juce::SpinLock::ScopedLockType sl (savedLock);
    saved.swap (element);
}

std::shared_ptr<const juce::XmlElement> Theme::savedElement () const
{
    // The copied pointer keeps its snapshot alive after a later swap, and changed() replaces the
    // element rather than editing it, so a reader needs the lock only for the copy.
    const juce::SpinLock::ScopedLockType sl (savedLock);
    return saved;
}

juce::Colour Theme::surfaceColour () const noexcept
{
    return isLight () ? background ().darker (0.08f) : background ().brighter (0.08f);
}

juce::Colour Theme::deepBackground () const noexcept
{
    const auto shaded = shadedBackground ();
    // A light tone gives a fixed near-black rather than a darker shade, so the result is dark on
    // light skins too.
    return hsbBrightness (shaded) > 0.5f ? juce::Colour (0xff0a0d13) : shaded.darker (0.35f);
}

juce::Colour Theme::raisedBackground () const noexcept
{
    return isLight () ? background ().darker (0.12f) : background ().brighter (0.1f);
}

juce::Colour Theme::strongRaisedBackground () const noexcept
{
    const auto bg = background ();
    // A light background goes darker, since white has no room to get brighter: the factor is 1 /
    // 1.18, which takes 255 to 216.
    return hsbBrightness (bg) <= 0.5f ? brighterBy (bg, 0.18f) : scaledChannels (bg, 0.8474576f);
}

juce::Colour Theme::textColour () const noexcept
{
    return juce::Colour (isLight () ? 0xff111111 : 0xfff1f5f9);
}

juce::Colour Theme::secondaryTextColour () const noexcept
{
    return juce::Colour (isLight () ? 0xff555555 : 0xffb0bec5);
}

juce::Colour Theme::dimTextColour () const noexcept
{
    return juce::Colour (isLight () ? 0xff777777 : 0xff8896a4);
}

juce::Colour Theme::buttonColour (juce::Colour fallback, bool highlighted) const noexcept
{
    const auto bg = currentSkin ().buttonBg;
    // A skin without its own button colour leaves the choice to the caller, and highlighted then
    // has no effect; a caller that wants a highlight has to put it into fallback.
    if (bg == 0)
        return fallback;
    return highlighted ? juce::Colour (bg).brighter (0.12f) : juce::Colour (bg);
}

juce::Colour Theme::buttonBorderColour (juce::Colour fallback) const noexcept
{
    const auto bg = currentSkin ().buttonBg;
    if (bg == 0)
        return fallback;
    const juce::Colour c (bg);
    return c.darker (hsbBrightness (c) > 0.5f ? 0.1f : 0.35f);
}

juce::Colour Theme::buttonHoverColour (juce::Colour fallback) const noexcept
{
    const auto bg = currentSkin ().buttonBg;
    if (bg == 0)
        return fallback;
    const juce::Colour c (bg);
    return hsbBrightness (c) > 0.5f ? c.darker (0.35f) : c.interpolatedWith (juce::Colour (0xffffffff), 0.26f);
}

juce::Colour Theme::buttonOverlayColour (juce::Colour fallback) const noexcept
{
    const auto bg = currentSkin ().buttonBg;
    if (bg == 0)
        return fallback;
    return juce::Colour (hsbBrightness (juce::Colour (bg)) > 0.5f ? 0x10000000u : 0x15ffffffu);
}

//==================================================================================================
void Theme::copySkinToCustom (int i)
{
    if (i < 0 || i >= numSkins || i == customSkinIndex ())
        return;
    setCustomSkin (skinList[(size_t) i]);
}

void Theme::setCustomSkin (const Skin& from)
{
    auto& c = custom ();
    // The name and the grid opacities are not copied, so Custom keeps its own; applySavedTheme
    // sets the name separately.
    for (auto field : colourSlots)
        c.*field = from.*field;
    c.noteGradient = from.noteGradient;
    c.rollSpan = juce::jlimit (0, 1, from.rollSpan);
    c.noteStops = from.noteStops;
    c.rollStops = from.rollStops;
    changed ();
}

void Theme::setCustomRollSpan (int span)
{
    custom ().rollSpan = juce::jlimit (0, 1, span);
    changed ();
}

void Theme::setCustomName (const juce::String& name)
{
    custom ().name = name;
    changed ();
}

void Theme::setCustomColour (int slot, juce::uint32 colour)
{
    if (slot < 0 || slot > 15)
        return; // a negative slot would index before the table
    auto& c = custom ();
    // Has to run before the background is replaced: lanes without a colour are drawn as a shade of
    // the background, so that shade is stored first.
    if (slot == 0 && c.laneBg == 0)
        c.laneBg = c.shadedBackground ().getARGB (); // the lanes keep their tone
    c.*colourSlots[slot] = colour;
    changed ();
}

void Theme::setCustomNoteStops (std::vector<ColourStop> stops)
{
    if (stops.empty ())
        return;
    sortStops (stops);
    auto& c = custom ();
    // One stop sets noteDefault and turns the gradient off, leaving noteTop alone. Two set both
    // ends, and the emptied list makes them draw at 0 and 1 whatever their positions were. Three
    // or more are also kept as a list. The ends must be read before dropShortList can clear the
    // stops.
    const bool gradient = stops.size () >= 2;
    c.noteDefault = stops.back ().colour;
    if (gradient)
        c.noteTop = stops.front ().colour;
    dropShortList (stops);
    c.noteStops = std::move (stops);
    setCustomNoteGradient (gradient); // publishes the whole change once
}

void Theme::setCustomNoteGradient (bool on)
{
    custom ().noteGradient = on;
    changed ();
}

void Theme::setCustomRollStops (std::vector<ColourStop> stops)
{
    if (stops.empty ())
        return;
    sortStops (stops);
    auto& c = custom ();
    if (c.laneBg == 0)
        c.laneBg = c.shadedBackground ().getARGB ();
    c.background = stops.front ().colour;
    // With one stop the bottom becomes 0, which rollGradientStops reads as flat; keeping the old
    // value could leave a gradient behind.
    c.rollBottom = stops.size () >= 2 ? stops.back ().colour : 0u;
    dropShortList (stops);
    c.rollStops = std::move (stops);
    changed ();
}

//==================================================================================================
std::unique_ptr<juce::XmlElement> Theme::toXml () const
{
    auto element = std::make_unique<juce::XmlElement> ("Theme");
    // The Custom skin is written whichever skin is current, so its edits outlast a switch to
    // another. Its name and grid opacities are not written.
    const auto& c = customSkin ();
    element->setAttribute ("skinIndex", currentIndex);
    for (const auto& colour : xmlColours)
        element->setAttribute (colour.attribute, signedDecimal (c.*colour.field));
    element->setAttribute ("customNoteGradient", c.noteGradient ? 1 : 0);
    element->setAttribute ("customRollBottom", signedDecimal (c.rollBottom));
    element->setAttribute ("customRollSpan", c.rollSpan);
    if (! c.noteStops.empty ())
        element->setAttribute ("customNoteStops", colourStopsToText (c.noteStops));
    if (! c.rollStops.empty ())
        element->setAttribute ("customRollStops", colourStopsToText (c.rollStops));
    return element;
}

void Theme::fromXml (const juce::XmlElement& element)
{
    if (! element.hasTagName ("Theme"))
        return;
    // Missing text reads as 0 and selects the first skin; a value out of range keeps the current
    // one. The field is set directly, as setSkinIndex would publish before the Custom colours are
    // read.
    const auto index = saturatedDecimal (element.getStringAttribute ("skinIndex"));
    if (index >= 0 && index < numSkins)
        currentIndex = (int) index;

    // customBg stands for the whole Custom group. When it is there, a missing colour keeps its
    // present value, while a missing customRollBottom, customRollSpan or stop list resets to 0 or
    // empty, and a missing customNoteGradient means on.
    if (element.hasAttribute ("customBg"))
    {
        auto& c = custom ();
        for (const auto& colour : xmlColours)
            if (element.hasAttribute (colour.attribute))
                c.*colour.field = lowBitsOfDecimal (element.getStringAttribute (colour.attribute));
        c.noteGradient = element.getBoolAttribute ("customNoteGradient", true);
        c.rollBottom = lowBitsOfDecimal (element.getStringAttribute ("customRollBottom"));
        c.rollSpan = (int) juce::jlimit ((juce::int64) 0, (juce::int64) 1,
                                         saturatedDecimal (element.getStringAttribute ("customRollSpan")));
        c.noteStops = colourStopsFromText (element.getStringAttribute ("customNoteStops"));
        c.rollStops = colourStopsFromText (element.getStringAttribute ("customRollStops"));
        dropShortList (c.noteStops);
        dropShortList (c.rollStops);
    }
    changed ();
}

} // namespace quirkstave
