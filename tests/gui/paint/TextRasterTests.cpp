/*
 * Compares two ways of putting text on the same backdrop: juce::Graphics draws it directly, while
 * TextRaster records it into a FillQueue that later writes rows into the bitmap a RibbonCanvas
 * points to. Recording comes first and touches no pixels; writeRows then does the blending for a
 * range of rows, so the bitmap access has to outlive the queue's writing. A second test covers
 * text that record declines.
 */
#include "gui/paint/RibbonRaster.h"
#include "gui/paint/RollFonts.h"
#include "gui/paint/TextRaster.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quirkstave;

namespace
{
// Stripes of 9 px change hue across the image and alternate in brightness between 0.5 and 0.9, as
// x is even and odd in turn. At alpha 0.8 over a cleared image they stay partly transparent, so
// the comparison also covers blending onto pixels that are not opaque.
juce::Image backdrop (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType ());
    juce::Graphics g (image);
    for (int x = 0; x < width; x += 9)
    {
        g.setColour (juce::Colour::fromHSV ((float) x / (float) width, 0.6f, 0.5f + 0.4f * (float) (x % 2), 0.8f));
        g.fillRect (x, 0, 9, height);
    }
    return image;
}
} // namespace

TEST (TextRaster, RecordedTextWrittenInStripsIsWhatTheRendererDraws)
{
    // Text laid out by drawText, its glyphs recorded and written strip by strip, must be JUCE's
    // own pixels: at whole and fractional places, on a layer moved and scaled as the roll's is,
    // in dark and light colours (the renderer brightens light text), cut by a clip smaller than
    // the layer.
    const juce::ScopedJuceInitialiser_GUI juce;
    struct Case
    {
        float scale;
        juce::Rectangle<int> clip; // device pixels of the 300 x 80 layer; empty: all of it
        juce::Colour colour;
        float height;
    };
    const juce::Colour dark = juce::Colour (0xff203040).withAlpha (0.85f), light = juce::Colour (0xfff0f4ff);
    const std::vector<Case> cases{{1.0f, {}, dark, 13.0f},
                                  {1.0f, {}, light.withAlpha (0.5f), 9.5f},
                                  {2.0f, {}, light, 13.0f},
                                  {2.0f, {40, 10, 200, 50}, dark, 11.0f},
                                  {1.0f, {0, 0, 131, 80}, light, 12.0f},
                                  {3.0f, {}, dark, 7.0f}};
    const juce::StringArray texts{"C#4", "Ab-1", "G 12", "Quirk"};
    const juce::Point<int> layerOrigin (37, 11);
    for (const auto& c : cases)
    {
        const int width = 300, height = 80;
        const auto clip = c.clip.isEmpty () ? juce::Rectangle<int> (0, 0, width, height) : c.clip;
        // Moves the layer's origin to 0 and then scales: at scale 2 the first area's x of 40.3
        // becomes (40.3 - 37) x 2 = 6.6. The canvas below gets the same origin and scale as
        // separate fields.
        const auto transform =
            juce::AffineTransform::translation ((float) -layerOrigin.x, (float) -layerOrigin.y).scaled (c.scale);
        const auto font = RollFonts{}.get (RollFonts::display, c.height);
        // The steps of 24.7 and 5.55 give the texts differing fractions of a pixel. At scale 3 the
        // fifth area starts at (3.3 + 98.8) x 3 = 306.3, beyond the layer, and record must accept
        // such text too.
        auto areaOf = [&] (int k)
        {
            return juce::Rectangle<float> ((float) layerOrigin.x + 3.3f + 24.7f * (float) k,
                                           (float) layerOrigin.y + 2.0f + 5.55f * (float) (k % 4), 40.0f, 14.0f);
        };
        auto drawn = backdrop (width, height);
        {
            juce::Graphics g (drawn);
            // The clip is in device pixels, so it is set before the transform is added; afterwards
            // it would be moved and scaled with the text.
            g.reduceClipRegion (clip);
            g.addTransform (transform);
            g.setFont (font);
            g.setColour (c.colour);
            for (int k = 0; k < 12; ++k)
                g.drawText (texts[k % texts.size ()], areaOf (k), juce::Justification::centredLeft, false);
        }
        // 80 rows in strips of 7 leave a last one of 3, which the jmin below cuts at the bottom
        // edge. The strips never overlap, as a row written twice would be blended twice.
        for (const int stripHeight : {1, 7, height})
        {
            auto written = backdrop (width, height);
            {
                juce::Image::BitmapData bits (written, juce::Image::BitmapData::readWrite);
                RibbonCanvas canvas;
                canvas.bits = &bits;
                canvas.scale = c.scale;
                canvas.originX = (float) layerOrigin.x;
                canvas.originY = (float) layerOrigin.y;
                canvas.clip = clip;
                FillQueue queue;
                TextRaster text;
                for (int k = 0; k < 12; ++k)
                    ASSERT_TRUE (text.record (queue, canvas, font, texts[k % texts.size ()], areaOf (k),
                                              juce::Justification::centredLeft, c.colour));
                for (int top = 0; top < height; top += stripHeight)
                    queue.writeRows (top, juce::jmin (height, top + stripHeight));
            }
            int differing = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    differing += written.getPixelAt (x, y).getARGB () != drawn.getPixelAt (x, y).getARGB ();
            EXPECT_EQ (differing, 0) << "scale " << c.scale << ", clip " << clip.toString () << ", strips of "
                                     << stripHeight;
        }
    }
}

// An underlined font is more than its glyphs. record has to return false and leave the queue
// empty, so that a caller who then draws the text in another way does not get part of it twice.
TEST (TextRaster, TextTheRendererWouldNotDrawAsPlainGlyphsIsLeftToTheCaller)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::Image image (juce::Image::ARGB, 64, 32, true, juce::SoftwareImageType ());
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    RibbonCanvas canvas;
    canvas.bits = &bits;
    canvas.clip = image.getBounds ();
    FillQueue queue;
    TextRaster text;
    EXPECT_FALSE (text.record (queue, canvas,
                               RollFonts{}.get (RollFonts::display, 12.0f).withStyle (juce::Font::underlined), "C4",
                               {2.0f, 2.0f, 40.0f, 14.0f}, juce::Justification::centredLeft, juce::Colours::red));
    EXPECT_TRUE (queue.empty ());
}
