/*
 * Exercises a slot that holds one picture, either an SVG drawable or a bitmap, from loading
 * through drawing to release. Successful loads replace the content and set the aspect; failed ones
 * have to leave the old picture in place. Drawing goes through a cache of two renderings, which
 * the tests inspect directly to see when a size is rendered anew and which entry it replaces.
 */
#include "appearance/PictureSlot.h"
#include "tests/appearance/AppearanceTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// The shape covers 2 to 22 of a 24-unit box, so the middle of a drawn area is certain to be
// filled. currentColor leaves the colour to the drawing code.
const char* const square = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">)"
                           R"(<path d="M2 2h20v20H2z" fill="currentColor"/></svg>)";

// Hands the file back so that a call can be nested inside a load.
juce::File writePng (const juce::File& file, int w, int h, juce::Colour colour = juce::Colours::red)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds (), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat ().writeImageToStream (image, out);
    file.replaceWithData (out.getData (), out.getDataSize ());
    return file;
}
} // namespace

TEST (PictureSlot, SvgTextLoadsAndDrawsBlackUntilTinted)
{
    PictureSlot slot;
    EXPECT_FALSE (slot.hasPicture ());
    EXPECT_FLOAT_EQ (slot.aspect, 1.0f);
    ASSERT_TRUE (slot.loadSvgText (square));
    EXPECT_TRUE (slot.hasPicture ());
    EXPECT_NEAR (slot.aspect, 1.0f, 1e-4);

    juce::Image canvas (juce::Image::ARGB, 40, 40, true);
    {
        // The graphics context ends with this scope, before the canvas is read.
        juce::Graphics g (canvas);
        // The two 20 px areas touch only at a corner, so (10, 10) shows the untinted drawing, (30,
        // 30) the tinted one, and (30, 10) neither.
        slot.draw (g, {0.0f, 0.0f, 20.0f, 20.0f}, false, {}, 1.0f);
        slot.draw (g, {20.0f, 20.0f, 20.0f, 20.0f}, true, juce::Colour (0xff00ff00), 1.0f);
    }
    EXPECT_EQ (canvas.getPixelAt (10, 10), juce::Colour (0xff000000)) << "currentColor draws black";
    EXPECT_EQ (canvas.getPixelAt (30, 30), juce::Colour (0xff00ff00)) << "a tint fills the shape";
    EXPECT_EQ (canvas.getPixelAt (30, 10).getAlpha (), 0) << "outside the areas stays clear";
    EXPECT_EQ (slot.renderCache[0].size, 40) << "twice the larger side";
    // The second draw has another tint but the same size, and leaves the second entry unused:
    // renderings are told apart by size, not by tint.
    EXPECT_EQ (slot.renderCache[1].size, 0) << "the same size is rendered once";
}

TEST (PictureSlot, FailedLoadsKeepThePicture)
{
    test::ScratchDir dir;
    PictureSlot slot;
    ASSERT_TRUE (slot.loadSvgText (square));
    // Comparing the pointer is stricter than comparing content: a failed load may not even swap in
    // an equal drawable.
    const auto* kept = slot.drawable.get ();

    // A parser that recurses once for each nested element would run out of stack at this depth, so
    // the text has to be refused before such a parser gets to it.
    const auto deep = juce::String::repeatedString ("<g>", 100000);
    struct
    {
        const char* what;
        juce::String text;
    } bad[] = {
        {"zero width", R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="10" viewBox="0 0 0 10"></svg>)"},
        {"not xml", "\x89PNG not svg"},
        {"deep", R"(<svg xmlns="http://www.w3.org/2000/svg">)" + deep},
        {"entities", R"(<!DOCTYPE svg [<!ENTITY a "<g/>">]><svg xmlns="http://www.w3.org/2000/svg">&a;</svg>)"},
    };
    for (const auto& b : bad)
    {
        EXPECT_FALSE (slot.loadSvgText (b.text)) << b.what;
        EXPECT_EQ (slot.drawable.get (), kept) << b.what;
    }

    // A PNG named .svg is read as SVG, and fails.
    writePng (dir.file ("head.svg"), 10, 10);
    EXPECT_FALSE (slot.loadFile (dir.file ("head.svg")));
    // The name selects the bitmap reader, and the content then fails to decode.
    dir.file ("trunc.png").replaceWithText ("\x89PNG\r\n\x1a\n0000");
    EXPECT_FALSE (slot.loadFile (dir.file ("trunc.png")));
    EXPECT_FALSE (slot.loadFile (dir.path ())) << "a folder";
    EXPECT_FALSE (slot.loadFile (dir.file ("missing.png")));
    // A default-constructed File has an empty path and has to fail like a missing one.
    EXPECT_FALSE (slot.loadFile (juce::File ()));
    EXPECT_EQ (slot.drawable.get (), kept);
}

TEST (PictureSlot, SvgExtrasThatAreNotShapesAreLeftOut)
{
    PictureSlot slot;
    // A document type line naming the DTD is fine; an embedded bitmap is dropped before JUCE's
    // reader could decode it.
    const juce::String text =
        R"(<?xml version="1.0"?><!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">)"
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 20 10">)"
        R"(<image width="20" height="10" xlink:href="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAA"/>)"
        R"(<rect width="20" height="10"/></svg>)";
    ASSERT_TRUE (slot.loadSvgText (text));
    // The viewBox gives 20 / 10 = 2.
    EXPECT_NEAR (slot.aspect, 2.0f, 1e-3);
}

TEST (PictureSlot, FilesBySizeExtensionAndAspect)
{
    test::ScratchDir dir;
    PictureSlot slot;
    // The extension is matched without regard to case.
    dir.file ("head.SVG").replaceWithText (square);
    EXPECT_TRUE (slot.loadFile (dir.file ("head.SVG")));
    EXPECT_NE (slot.drawable, nullptr);

    writePng (dir.file ("wide.png"), 200, 100);
    ASSERT_TRUE (slot.loadFile (dir.file ("wide.png")));
    // Loading a bitmap drops the earlier drawable, so the slot does not hold both kinds at once.
    EXPECT_EQ (slot.drawable, nullptr);
    EXPECT_EQ (slot.image.getFormat (), juce::Image::ARGB);
    EXPECT_FLOAT_EQ (slot.aspect, 2.0f);
    // The given size goes to the larger side and the other follows the aspect: 200 x 100 becomes
    // 40 x 20, and the tall picture below becomes 20 x 40.
    EXPECT_FLOAT_EQ (slot.fitSize (40.0f).width, 40.0f);
    EXPECT_FLOAT_EQ (slot.fitSize (40.0f).height, 20.0f);
    writePng (dir.file ("tall.png"), 100, 200);
    ASSERT_TRUE (slot.loadFile (dir.file ("tall.png")));
    EXPECT_FLOAT_EQ (slot.fitSize (40.0f).width, 20.0f);
    EXPECT_FLOAT_EQ (slot.fitSize (40.0f).height, 40.0f);

    // The byte bound: exactly 10 MiB is read, one byte more is not.
    auto padded = [&] (const char* name, juce::int64 size)
    {
        auto file = dir.file (name);
        juce::String svg (square);
        // The closing tag gives way to an open XML comment, which the spaces below fill. The file
        // thus stays a well-formed SVG at whatever size is asked for.
        svg = svg.replace ("</svg>", "<!--");
        juce::FileOutputStream out (file);
        // FileOutputStream opens an existing file at its end, so rewinding and truncating make it
        // start empty.
        out.setPosition (0);
        out.truncate ();
        out.writeText (svg, false, false, nullptr);
        const auto closing = juce::String ("--></svg>");
        // Stops 9 bytes short of the size, the length of the closing text. The text is plain
        // ASCII, so characters and bytes count the same.
        for (auto n = (juce::int64) out.getPosition (); n < size - closing.length (); ++n)
            out.writeByte (' ');
        out.writeText (closing, false, false, nullptr);
        out.flush ();
        return file;
    };
    EXPECT_TRUE (slot.loadFile (padded ("exact.svg", PictureSlot::maxFileBytes)));
    // Confirms that the accepted file really sits on the bound, without which the pair would prove
    // nothing about the exact limit.
    EXPECT_EQ (dir.file ("exact.svg").getSize (), PictureSlot::maxFileBytes);
    EXPECT_FALSE (slot.loadFile (padded ("over.svg", PictureSlot::maxFileBytes + 1)));

    slot.clear ();
    EXPECT_FALSE (slot.hasPicture ());
    EXPECT_FLOAT_EQ (slot.aspect, 1.0f);
}

TEST (PictureSlot, LargeBitmapsAreDownsizedIntoTwoAlternatingRenderings)
{
    test::ScratchDir dir;
    PictureSlot slot;
    ASSERT_TRUE (slot.loadFile (writePng (dir.file ("big.png"), 600, 600, juce::Colour (0xff3366cc))));
    juce::Image canvas (juce::Image::ARGB, 200, 200, true);
    juce::Graphics g (canvas);
    // The sides give renderings of 20, 40 and 60 px. They fill entry 0, then entry 1, then entry 0
    // again, so 20 is the one lost.
    for (float side : {10.0f, 20.0f, 30.0f})
        slot.draw (g, {0.0f, 0.0f, side, side}, false, {}, 0.5f);
    EXPECT_EQ (slot.renderCache[0].size, 60) << "the third rendering replaced the first";
    EXPECT_EQ (slot.renderCache[1].size, 40);
    // Clearing removes what the loop drew; otherwise the half-opaque layers would add up and the
    // alpha below would be well above 128.
    canvas.clear (canvas.getBounds ());
    slot.draw (g, {0.0f, 0.0f, 30.0f, 30.0f}, false, {}, 0.5f);
    EXPECT_NEAR (canvas.getPixelAt (5, 5).getAlpha (), 128, 2) << "drawn at its opacity";
    EXPECT_EQ (slot.renderCache[0].size, 60) << "a rendering of the size is reused";
    slot.draw (g, {0.0f, 0.0f, 0.0f, 10.0f}, false, {}, 1.0f); // no area: nothing, no crash
    // Releasing empties the cached renderings as well as the picture, so no pixels stay behind in
    // the cache.
    releaseLoadedImage (slot);
    EXPECT_FALSE (slot.hasPicture ());
    EXPECT_EQ (slot.renderCache[0].size, 0);
}

// A rendering keeps the picture's aspect: an aspect-2 drawing drawn 28 x 14 is rendered once at
// twice the larger side, 56 x 28 pixels.
TEST (PictureSlot, ARenderingKeepsThePicturesAspect)
{
    // The shape fills the whole 48 x 24 box, which gives the aspect of 2.
    const char* const wide = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 24" width="48" height="24">)"
                             R"(<path d="M0 0h48v24H0z" fill="currentColor"/></svg>)";
    PictureSlot slot;
    ASSERT_TRUE (slot.loadSvgText (wide));
    ASSERT_NEAR (slot.aspect, 2.0f, 1e-3);
    juce::Image canvas (juce::Image::ARGB, 60, 30, true);
    juce::Graphics g (canvas);
    slot.draw (g, {0.0f, 0.0f, 28.0f, 14.0f}, true, juce::Colour (0xfffbbf24), 1.0f);
    EXPECT_EQ (slot.renderCache[0].size, 56);
    EXPECT_EQ (slot.renderCache[0].image.getWidth (), 56);
    EXPECT_EQ (slot.renderCache[0].image.getHeight (), 28);
}
