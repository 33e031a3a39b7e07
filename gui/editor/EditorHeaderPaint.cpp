// The header band: what changes only with the layout, the skin or the scale (gradient, widget
#include "settings/UiScale.h"
// shadows, transport backdrop, product mark, version) is painted once into an image; the state
// label is painted on every frame.
#include "appearance/Theme.h"
#include "gui/editor/EditorHeader.h"
#include "gui/editor/EditorMark.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/kit/UiFonts.h"
#include "processor/QuirkstaveAudioProcessor.h"

#include "EditorData.h"

#include <cstdio>

namespace quirkstave
{
namespace
{
// paintLayers measures this text as well as drawing it, so a longer number widens the version
// block and, through logoFullWidth, asks for a new layout.
constexpr const char* versionNumber = "0.9.10.6";

// A weighted root mean square of the channels. The weights add up to 1, so black gives 0 and white
// gives 1; pure green gives about 0.83 and pure blue about 0.26.
float perceived (juce::Colour c) noexcept
{
    const auto r = c.getFloatRed (), g = c.getFloatGreen (), b = c.getFloatBlue ();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

/** The header gradient over a part of the band. A vertical gradient is one colour per row, so it
    is filled row by row: solid rows cost a fraction of JUCE's per-pixel gradient filler. */
void fillHeaderGradient (juce::Graphics& g, juce::Colour t, float bandHeight, juce::Rectangle<float> area)
{
    const auto top = brighterBy (t, 0.028f), bottom = darkerBy (t, 0.042f);
    // Rows are whole pixels inside the band: an area that starts above the window begins at row 0,
    // and one below the band paints nothing.
    const int y0 = juce::jmax (0, (int) std::floor (area.getY ()));
    const int y1 = juce::jmin ((int) std::ceil (bandHeight), (int) std::ceil (area.getBottom ()));
    for (int y = y0; y < y1; ++y)
    {
        // The colour is taken at the row's centre and measured against the band, not the area, so
        // a patch painted later meets the rows around it: in a band of 48, row 12 gets 12.5 / 48 =
        // 0.26 whichever area asks.
        const float f = bandHeight > 1.0f ? juce::jlimit (0.0f, 1.0f, ((float) y + 0.5f) / bandHeight) : 0.0f;
        g.setColour (top.interpolatedWith (bottom, f));
        // The first and last rows may be covered in part: an area starting at 13.4 fills row 13
        // from 13.4 to 14.
        const float rowTop = juce::jmax ((float) y, area.getY ()),
                    rowBottom = juce::jmin ((float) y + 1.0f, area.getBottom ());
        g.fillRect (juce::Rectangle<float> (area.getX (), rowTop, area.getWidth (), rowBottom - rowTop));
    }
}

// Lays three translucent rounded rectangles over each other, darkest where all overlap. Each
// starts 1.5 below the widget's top; the larger ones grow evenly to both sides but only downwards
// in height, so a widget of 100 by 30 gets layers of 100 by 30, 103 by 33 and 107 by 37.
void paintShadow (juce::Graphics& g, juce::Rectangle<float> r)
{
    const float x = r.getX (), y = r.getY (), w = r.getWidth (), h = r.getHeight ();
    const struct
    {
        juce::uint8 alpha;
        float dx, grow;
    } layers[] = {{26, 0.0f, 0.0f}, {15, 1.5f, 3.0f}, {9, 3.5f, 7.0f}};
    for (const auto& l : layers)
    {
        g.setColour (juce::Colours::black.withAlpha (l.alpha));
        g.fillPath (makeRoundedRectPath (
            {x - l.dx, y + 1.5f, juce::jmax (0.0f, w + l.grow), juce::jmax (0.0f, h + l.grow)}, 4.0f, 7.0f));
    }
}

// Gives the shapes filled with the note colour one shared vertical gradient, base at the top and
// note at the bottom. The box around all of them is found first, because gradient ends taken from
// each shape's own bounds would restart the run in every shape.
void recolourNoteShapes (juce::Drawable& root, juce::Colour note, juce::Colour base)
{
    std::vector<juce::DrawableShape*> shapes;
    collectShapesOfColour (note, shapes, root);
    juce::Rectangle<float> box;
    for (auto* shape : shapes)
        box = box.isEmpty () ? shape->getDrawableBounds () : box.getUnion (shape->getDrawableBounds ());
    for (auto* shape : shapes)
    {
        juce::FillType fill (juce::ColourGradient::vertical (base, box.getY (), note, box.getBottom ()));
        shape->setFill (fill);
        shape->repaint ();
    }
}
} // namespace

// The list is added to, not cleared. Its pointers belong to the drawable's tree and hold only
// while that drawable lives.
void collectShapesOfColour (juce::Colour colour, std::vector<juce::DrawableShape*>& shapes, juce::Component& drawable)
{
    // Gradient and image fills are passed over, so a shape that has been given a gradient is not
    // found again.
    if (auto* shape = dynamic_cast<juce::DrawableShape*> (&drawable))
        if (shape->getFill ().isColour () && shape->getFill ().colour == colour)
            shapes.push_back (shape);
    for (auto* child : drawable.getChildren ())
        collectShapesOfColour (colour, shapes, *child);
}

// The version block's 0xfffbbf24, for example, measures about 0.79 and turns dark on a light
// header, while pure blue at 0.26 is kept. On a dark header nothing changes.
juce::Colour contrastOnLightHeader (juce::Colour c, bool lightHeader) noexcept
{
    return lightHeader && perceived (c) > 0.62f ? juce::Colour (0xff111111) : c;
}

// Starts again from the embedded drawing whenever a colour changes: the replacements below search
// for the drawing's own colours, and those are gone from a mark that has already been recoloured.
void EditorHeader::MarkCache::update (juce::Colour n, juce::Colour b, juce::Colour x, juce::Colour t)
{
    if (drawable != nullptr && n == note && b == base && x == text && t == topBar)
        return;
    auto svg = juce::parseXML (juce::String::fromUTF8 (EditorData::ProductMark_svg, EditorData::ProductMark_svgSize));
    // On a parse failure the earlier mark and its stored colours stay as they were.
    if (svg == nullptr)
        return;
    for (auto* child : svg->getChildIterator ())
        if (child->hasTagName ("path") && child->getStringAttribute ("fill") == "#000A1D")
        {
            // The removal deletes the child the iterator stands on, so the loop has to end right
            // here. Further paths of this colour would stay and take the top bar's colour below.
            svg->removeChildElement (child, true);
            break;
        }
    drawable = juce::Drawable::createFromSVG (*svg);
    // The pointer is null now, so the test at the top fails on the next call and the mark is tried
    // again.
    if (drawable == nullptr)
        return;
    drawable->replaceColour (juce::Colour (0xfffdfdfd), x);
    drawable->replaceColour (juce::Colour (0xff62d230), n);
    // This runs before the top bar's colour goes in, otherwise a top bar equal to the note colour
    // would have its shapes caught by the gradient too. With equal note and base colours the plain
    // fill is enough.
    if (b != n)
        recolourNoteShapes (*drawable, n, b);
    drawable->replaceColour (juce::Colour (0xff000a1d), t);
    // The key is stored only after success, so a failed build does not pass for a finished one.
    note = n, base = b, text = x, topBar = t;
    ++rebuilds;
}

// Draws in window units; paint has already scaled the context to the image's pixels. Besides
// painting, it sets the mark's link bounds and the two measured logo widths, so those are
// refreshed only when the cache is rebuilt.
void EditorHeader::paintLayers (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    const auto& skin = theme.currentSkin ();
    const float s = currentUiScale ();
    const int W = window.getWidth (), H = window.getHeight ();
    // Truncated to whole pixels: 48 at scale 1, 60 at 1.25, 52 at 1.1. paint uses the same
    // formula, and the two must agree or the label would sit off the band's middle.
    const int hh = (int) (48.0f * s);
    const auto T = skin.topBarBackground ();
    const bool lightHeader = T.getBrightness () > 0.5f;
    const juce::Colour X = lightHeader ? juce::Colours::black : juce::Colours::white;
    const float headerH = (float) juce::jmin (H, hh);
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);

    // 2. Header band.
    fillHeaderGradient (g, T, headerH, {0.0f, 0.0f, (float) W, headerH});

    // 3. Widget shadows, dark headers only.
    if (! lightHeader)
    {
        // Widgets without a parent, hidden or without area cast no shadow. Their bounds are used
        // as window coordinates, which holds while they are direct children of the window.
        auto shadowOf = [&g] (const juce::Component& c)
        {
            if (c.isVisible () && c.getWidth () >= 1 && c.getHeight () >= 1 && c.getParentComponent () != nullptr)
                paintShadow (g, c.getBounds ().toFloat ());
        };
        shadowOf (outputModePill);
        if (transportGroupBounds.getWidth () > 0.0f && transportGroupBounds.getHeight () > 0.0f)
            paintShadow (g, transportGroupBounds);
        shadowOf (bpmDisplay);
        // Side by side the two buttons share one shadow around their union; two single ones would
        // overlap and darken between them.
        if (followButton.isVisible () && revealButton.isVisible ())
            paintShadow (g, followButton.getBounds ().getUnion (revealButton.getBounds ()).toFloat ());
        else
        {
            shadowOf (followButton);
            shadowOf (revealButton);
        }
        for (const juce::Component* c :
             {static_cast<const juce::Component*> (&fileButton), static_cast<const juce::Component*> (&undoButton),
              static_cast<const juce::Component*> (&redoButton),
              static_cast<const juce::Component*> (&playlistNavButton),
              static_cast<const juce::Component*> (&mixerNavButton),
              static_cast<const juce::Component*> (&synthTabButton),
              static_cast<const juce::Component*> (&settingsButton),
              static_cast<const juce::Component*> (&fullscreenButton)})
            shadowOf (*c);
    }

    // 4. Transport group backdrop and separators.
    if (transportGroupBounds.getWidth () > 0.0f && transportGroupBounds.getHeight () > 0.0f)
    {
        const auto b = transportGroupBounds;
        // The inset of half a pixel keeps the outline inside the group: a 0.8 stroke reaches 0.4
        // beyond its path.
        const juce::Rectangle<float> r (b.getX () + 0.5f, b.getY () + 0.5f, juce::jmax (0.0f, b.getWidth () - 1.0f),
                                        juce::jmax (0.0f, b.getHeight () - 1.0f));
        const auto P = makeRoundedRectPath (r, 4.0f, 7.0f);
        g.setGradientFill (
            juce::ColourGradient::vertical (theme.buttonColour (juce::Colour (0xe0080c14), false), r.getY (),
                                            theme.buttonBorderColour (juce::Colour (0xf0040810)), r.getBottom ()));
        g.fillPath (P);
        g.setColour (theme.buttonOverlayColour (juce::Colour (0x15ffffff)));
        g.fillRect (juce::Rectangle<float> (r.getX () + 4.0f, r.getY (), r.getWidth () - 9.0f, 1.0f));
        g.setColour (theme.buttonHoverColour (juce::Colour (0xff475569)));
        g.strokePath (P, juce::PathStrokeType (0.8f));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 56));
        auto separator = [&] (const juce::Component& c)
        {
            // A one-pixel line at the widget's right edge, 11 short of the backdrop at top and
            // bottom. A backdrop 33 high gets a line of 11; at 22 or less the line vanishes.
            g.fillRect (juce::Rectangle<float> ((float) c.getRight (), r.getY () + 11.0f, 1.0f,
                                                juce::jmax (0.0f, r.getHeight () - 22.0f)));
        };
        if (soundButton.getWidth () >= 1 && soundButton.getParentComponent () == &window)
            separator (soundButton);
        separator (playButton);
        if (micButton.isVisible () && micButton.getWidth () > 0)
            separator (micButton);
        separator (recordButton);
        separator (metronomeButton);
    }

    // 5. Product mark.
    const auto N = contrastOnLightHeader (skin.noteColour (), lightHeader);
    const auto B = contrastOnLightHeader (skin.noteBaseColour (), lightHeader);
    mark->update (N, B, X, T);
    // Scales 193 units of the drawing to 11 pixels at scale 1. The translation below puts the
    // drawing's x 144 at 18 pixels from the left and its y 338.5 on the band's middle line.
    const float k = 11.0f * s / 193.0f;
    if (headerLayout.showLogo && mark->drawable != nullptr)
        mark->drawable->draw (
            g, 1.0f,
            juce::AffineTransform::scale (k).translated (18.0f * s - 144.0f * k, (float) hh / 2.0f - 338.5f * k));
    logoLinkBounds = headerLayout.showLogo
                         ? juce::Rectangle<float> (18.0f * s, (float) hh / 2.0f - 9.9f * s, 1888.0f * k, 19.8f * s)
                         : juce::Rectangle<float> ();
    // Depends on whether the mark could be built, not on whether it is shown, so the layout learns
    // the width a hidden mark would need. At scale 1 that is 18 + 107.6 + 6, about 131.6.
    const float x0 = mark->drawable != nullptr ? 18.0f * s + 1888.0f * k + 6.0f * s : 18.0f * s;

    // 6. Version block.
    const auto V = contrastOnLightHeader (juce::Colour (0xfffbbf24), lightHeader);
    auto numberFont = appBoldFont (12.5f).withExtraKerningFactor (0.12f);
    auto vFont = appFont (11.0f);
    const bool fx = window.isMidiEffectEdition ();
    const bool standalone = window.isStandaloneWrapper ();
    auto badgeFont = appFont (8.0f).withExtraKerningFactor (fx ? 0.24f : (standalone ? 0.16f : 0.34f));
    const juce::String badge = fx ? "MIDI FX" : (standalone ? "STANDALONE" : "PLUGIN");
    const float vx = x0 + 8.0f * s + 6.0f * s;
    const float vW = vFont.getStringWidthFloat ("v"), numberW = numberFont.getStringWidthFloat (versionNumber);
    const float bwid = 2.0f * s + vW + numberW + 2.0f * s;
    // The layout needs widths that are known only once the fonts are measured here. The new layout
    // is posted, not run, because moving widgets in the middle of a paint would upset it; the
    // tolerance of one pixel keeps rounding from asking again and again.
    if (std::abs (vx + bwid - logoFullWidth) > 1.0f || std::abs (x0 - logoCompactWidth) > 1.0f)
    {
        logoFullWidth = vx + bwid;
        logoCompactWidth = x0;
        juce::MessageManager::callAsync (
            [safe]
            {
                if (auto* e = safe.getComponent ())
                    e->resized (), e->repaint ();
            });
    }
    if (headerLayout.showVersion)
    {
        const float E = numberFont.getHeight (), F = badgeFont.getHeight ();
        // Centres number, gap and badge as one block: with E 13 and F 8 at scale 1 the block is 24
        // high, so in a band of 48 it starts at 12 and the badge at 28.
        const float top = (float) hh / 2.0f - (3.0f * s + E + F) * 0.5f;
        const float badgeW = badgeFont.getStringWidthFloat (badge);
        const auto just = juce::Justification::centredLeft;
        g.setColour (V);
        g.setFont (badgeFont);
        g.drawText (badge, (int) (vx + (bwid - badgeW) * 0.5f), (int) (top + E + 3.0f * s),
                    (int) badgeW + (int) (4.0f * s), (int) F, just, false);
        g.setColour (N);
        g.setFont (vFont);
        g.drawText ("v", (int) (vx - 2.0f * s), (int) top, (int) (vW + 1.0f), (int) E, just, false);
        g.setColour (X);
        g.setFont (numberFont);
        g.drawText (versionNumber, (int) (vx + vW + 2.0f * s), (int) top, (int) (numberW + 2.0f * s), (int) E, just,
                    false);
    }
}

void EditorHeader::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    const auto& skin = theme.currentSkin ();
    const float s = currentUiScale ();
    const int W = window.getWidth (), H = window.getHeight ();
    const int hh = (int) (48.0f * s);
    const auto T = skin.topBarBackground ();
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    const float headerH = (float) juce::jmin (H, hh);

    // 2. to 6. The band, shadows, transport backdrop, mark and version change only with the layout,
    // the skin or the scale: they are painted once into an image at the context's pixel scale.
    {
        const float pixelScale = g.getInternalContext ().getPhysicalPixelScaleFactor ();
        const int percent = (int) std::lround (s * 100.0f);
        const float bandH = (float) juce::jmin (H, hh);
        auto& c = *cache;
        // The key covers scale, theme and band size. The shadows also read the widgets' bounds and
        // visibility, which are not in it, so a change of those alone shows up only once valid is
        // false.
        if (! c.valid || c.pixelScale != pixelScale || c.themeIdentity != theme.identity () || c.percent != percent
            || c.width != W || c.height != (int) bandH)
        {
            c.valid = true;
            c.pixelScale = pixelScale;
            c.themeIdentity = theme.identity ();
            c.percent = percent;
            c.width = W;
            c.height = (int) bandH;
            c.image = juce::Image ();
            if (W > 0 && bandH > 0.0f)
            {
                // Sized in physical pixels so the band stays sharp: 1200 by 48 at a pixel scale of
                // 1.5 makes an image of 1800 by 72. The transform below lets paintLayers go on
                // using window units.
                c.image = juce::Image (juce::Image::ARGB, juce::jmax (1, (int) std::ceil ((float) W * pixelScale)),
                                       juce::jmax (1, (int) std::ceil (bandH * pixelScale)), true);
                juce::Graphics cg (c.image);
                cg.addTransform (juce::AffineTransform::scale (pixelScale));
                paintLayers (cg);
            }
            ++c.rebuilds;
        }
        if (c.image.isValid ())
            g.drawImage (c.image, juce::Rectangle<float> (0.0f, 0.0f, (float) W, bandH));
    }
    // 7. Timeline suffix.
    const bool hasSuffix = window.isPlaylistShown () || ! currentInputs ().arrangementTrivial;
    // The layout reserved room for the label with or without a suffix. When that no longer fits, a
    // new layout is posted, again on each paint until the two agree.
    if (hasSuffix != headerLayout.timelineLabel)
        juce::MessageManager::callAsync (
            [safe]
            {
                if (auto* e = safe.getComponent ())
                    e->resized ();
            });
    juce::String suffix;
    if (hasSuffix && ! headerLayout.shortStateLabel)
        suffix = window.isPlaylistShown () && window.isSongMode () ? " TIMELINE" : " ROLL";

    // 8. State label.
    juce::Colour labelColour;
    const auto label = stateWord (labelColour) + suffix;
    if (headerLayout.showScope)
    {
        // The scope carries the label while it is shown. It is repainted only for a new word or
        // colour, otherwise every header paint would cause another one.
        if (label != headerScope.label || labelColour != headerScope.labelColour)
        {
            headerScope.label = label;
            headerScope.labelColour = labelColour;
            headerScope.repaint ();
        }
        return;
    }
    const auto labelFont = appBoldFont (9.0f);
    const float tw = labelFont.getStringWidthFloat (label);
    // Dot 6, gap 4, the text and 6 to spare: a text 40 wide at scale 1 makes 56.
    const float bx = 6.0f * s + tw + 4.0f * s + 6.0f * s;
    const float lb = headerLayout.leftBlockWidth;
    // Lays the band's own gradient under the label, 2 pixels wider on each side, before the dot
    // and text are drawn.
    fillHeaderGradient (g, T, headerH,
                        juce::Rectangle<float> (lb - 2.0f, (float) hh / 2.0f - 11.0f * s, bx + 4.0f, 22.0f * s));
    const auto C = ensureContrast (labelColour, T);
    g.setColour (C);
    g.fillEllipse (lb, (float) hh / 2.0f - 2.0f * s, 6.0f * s, 6.0f * s);
    if (headerLayout.showStateText)
    {
        g.setColour (C.withAlpha ((juce::uint8) 217));
        g.setFont (labelFont);
        g.drawText (label, (int) (4.0f * s + lb + 6.0f * s), (int) ((float) hh / 2.0f - 6.0f * s),
                    (int) (bx - 6.0f * s - 4.0f * s), (int) (14.0f * s), juce::Justification::centredLeft, false);
    }
}

} // namespace quirkstave
