#include "gui/paint/PixelBlend.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quirkstave;

namespace
{
// Premultiplied pixels, and some a premultiplied picture never holds (a channel above its alpha,
// so the sum passes 255 and clamps), cleared ones and opaque ones among them.
std::vector<juce::PixelARGB> pixelsFrom (juce::Random& random, int count)
{
    std::vector<juce::PixelARGB> pixels;
    for (int i = 0; i < count; ++i)
    {
        const auto kind = random.nextInt (5);
        const auto a = (juce::uint8) (kind == 0 ? 0 : kind == 1 ? 255 : random.nextInt (256));
        auto channel = [&] { return (juce::uint8) (kind == 4 ? random.nextInt (256) : random.nextInt (a + 1)); };
        const auto r = channel (), g = channel (), b = channel ();
        pixels.emplace_back (a, r, g, b);
    }
    return pixels;
}
} // namespace

TEST (PixelBlend, APackedRunBlendsEachPixelAsThePixelItself)
{
    // Every length around the four-pixel steps, at every offset into the rows.
    juce::Random random (17);
    for (int count = 0; count <= 13; ++count)
        for (int offset = 0; offset < 4; ++offset)
        {
            const auto source = pixelsFrom (random, count + 4), start = pixelsFrom (random, count + 4);
            auto packed = start, expected = start;
            pixelblend::blendPacked (packed.data () + offset, source.data () + offset, count);
            for (int i = 0; i < count; ++i)
                expected[(size_t) (i + offset)].blend (source[(size_t) (i + offset)]);
            for (size_t i = 0; i < packed.size (); ++i)
                EXPECT_EQ (packed[i].getNativeARGB (), expected[i].getNativeARGB ())
                    << "count " << count << ", offset " << offset << ", pixel " << i;
        }
}

TEST (PixelBlend, AClearedSourcePixelLeavesItsDestinationAlone)
{
    juce::Random random (5);
    const auto start = pixelsFrom (random, 64);
    auto blended = start;
    const std::vector<juce::PixelARGB> cleared (start.size (), juce::PixelARGB (0, 0, 0, 0));
    pixelblend::blendPacked (blended.data (), cleared.data (), (int) blended.size ());
    for (size_t i = 0; i < start.size (); ++i)
        EXPECT_EQ (blended[i].getNativeARGB (), start[i].getNativeARGB ()) << "pixel " << i;
}
