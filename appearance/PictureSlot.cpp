#include "appearance/PictureSlot.h"
#include "appearance/PictureFiles.h"
#include "settings/RegularFile.h"
#include "sketch/SketchContainer.h"

#include <cmath>

namespace quirkstave
{
namespace
{
// JUCE's SVG reader hands embedded bitmaps to its own PNG reader, which a damaged one crashes,
// and reads linked ones from any path: neither belongs in a playhead shape.
void removeBitmaps (juce::XmlElement& element)
{
    for (auto* child = element.getFirstChildElement (); child != nullptr;)
    {
        auto* next = child->getNextElement ();
        if (child->hasTagNameIgnoringNamespace ("image"))
            element.removeChildElement (child, true);
        else
            removeBitmaps (*child);
        child = next;
    }
}

// Drawing programs often write a document type line naming the SVG DTD; the reader has no use
// for it. One with an internal subset could define entities, so that is refused.
bool dropDocumentType (juce::String& svg)
{
    const int start = svg.indexOf ("<!DOCTYPE");
    if (start < 0)
        return true;
    const int end = svg.indexOfChar (start, '>');
    if (end < 0 || svg.substring (start, end).containsChar ('['))
        return false;
    svg = svg.substring (0, start) + svg.substring (end + 1);
    return ! svg.contains ("<!DOCTYPE");
}

constexpr int maxSvgDepth = 128;
} // namespace

void PictureSlot::clear ()
{
    drawable.reset ();
    image = {};
    for (auto& r : renderCache)
        r = {};
    aspect = 1.0f;
}

bool PictureSlot::loadSvgText (const juce::String& text)
{
    auto svg = text.replace ("currentColor", "#000000", true);
    if (! dropDocumentType (svg) || ! xmlNestingWithin (svg, maxSvgDepth))
        return false;
    auto xml = juce::parseXML (svg);
    if (xml == nullptr)
        return false;
    removeBitmaps (*xml);
    auto picture = juce::Drawable::createFromSVG (*xml);
    if (picture == nullptr)
        return false;
    const auto bounds = picture->getDrawableBounds ();
    if (! (bounds.getWidth () > 0.0f && bounds.getHeight () > 0.0f))
        return false;
    clear ();
    aspect = bounds.getWidth () / bounds.getHeight ();
    drawable = std::move (picture);
    return true;
}

bool PictureSlot::loadFile (const juce::File& file)
{
    if (file == juce::File ())
        return false;
    if (file.getFileExtension ().equalsIgnoreCase (".svg"))
    {
        juce::MemoryBlock bytes;
        if (! loadRegularFile (file, (juce::int64) maxFileBytes, bytes))
            return false;
        return loadSvgText (juce::String::createStringFromData (bytes.getData (), (int) bytes.getSize ()));
    }
    auto picture = loadPictureWithin (file, 16384, 50'000'000, (size_t) maxFileBytes);
    if (! picture.isValid () || picture.getWidth () <= 0 || picture.getHeight () <= 0)
        return false;
    clear ();
    aspect = (float) picture.getWidth () / (float) picture.getHeight ();
    image = picture.convertedToFormat (juce::Image::ARGB);
    return true;
}

PictureSlot::Size PictureSlot::fitSize (float box) const noexcept
{
    const float a = aspect;
    if (a >= 1.0f)
        return {box, box / a};
    return {a * box, box};
}

void PictureSlot::draw (juce::Graphics& g, juce::Rectangle<float> area, bool tint, juce::Colour colour, float opacity)
{
    if (! hasPicture () || ! (area.getWidth () > 0.0f && area.getHeight () > 0.0f))
        return;
    const int side = juce::jlimit (8, 512, (int) std::ceil (juce::jmax (area.getWidth (), area.getHeight ()) * 2.0f));

    Rendering* found = nullptr;
    for (auto& r : renderCache)
        if (r.size == side && r.image.isValid ())
            found = &r;
    if (found == nullptr)
    {
        found = &renderCache[(size_t) (nextCacheEntry & 1)];
        nextCacheEntry = (nextCacheEntry + 1) & 1;
        // Rendered at the picture's own aspect: a square would hold pixels the draw squeezes away.
        const float a = aspect;
        const int w = juce::jmax (1, (int) std::lround (a >= 1.0f ? (float) side : (float) side * a));
        const int h = juce::jmax (1, (int) std::lround (a >= 1.0f ? (float) side / a : (float) side));
        juce::Image rendered;
        if (drawable != nullptr)
        {
            rendered = juce::Image (juce::Image::ARGB, w, h, true);
            juce::Graphics rg (rendered);
            drawable->drawWithin (rg, {0.0f, 0.0f, (float) w, (float) h}, juce::RectanglePlacement::stretchToFit, 1.0f);
        }
        else if (w < image.getWidth ())
            rendered = image.rescaled (w, h, juce::Graphics::highResamplingQuality);
        else
            rendered = image;
        *found = {side, rendered};
    }
    if (! found->image.isValid ())
        return;
    const juce::Image picture = found->image;

    const juce::Graphics::ScopedSaveState state (g);
    // A tinted picture is drawn through an alpha mask that the renderer builds over the whole clip:
    // kept to the picture, that is its own few pixels rather than the window's.
    g.reduceClipRegion (area.getSmallestIntegerContainer ());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const auto placement = juce::RectanglePlacement::stretchToFit;
    if (tint)
    {
        g.setColour (colour.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, opacity)));
        g.drawImage (picture, area, placement, true);
    }
    else
    {
        g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));
        g.drawImage (picture, area, placement, false);
    }
}

void releaseLoadedImage (PictureSlot& slot)
{
    slot.clear ();
}

} // namespace quirkstave
