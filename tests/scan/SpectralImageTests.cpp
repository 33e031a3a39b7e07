/*
 * Checks how analysed levels become coloured pixels, step by step: the curve from level to
 * brightness, curves made of points, colour maps and gradient tables, and last the picture
 * renderColourImage builds from a snapshot. Levels run from 0 to 1 over 90 dB, so -45 dB is 0.5.
 * Magnitudes are stored column by column from the lowest pitch up, while picture rows count from
 * the top, which is why bin b is looked for in row 347 - b.
 */
#include "scan/SpectralAnalyzer.h"
#include "scan/SpectralImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quirkstave::scan;

TEST (SpectralImage, TheLevelCurveFadesInAboveTheThreshold)
{
    // Threshold -90, fade range 1, brightness 1: x^2 (3 - 2x) x, transparent up to 0.003.
    for (float x : {0.0f, 0.1f, 0.13f, 0.5f, 0.9f, 1.0f})
    {
        // At x = 0.1 the product is 0.0028, under the cut-off, so exactly 0 is expected; at 0.13
        // it is about 0.006 and stays.
        const float v = x * x * (3.0f - 2.0f * x) * x;
        EXPECT_NEAR (spectralLevelCurve (x, -90.0f, 1.0f, 1.0f), v <= 0.003f ? 0.0f : v, 1e-6f) << x;
    }
    // A threshold of -45 is level 0.5, so 0.1 stays transparent whatever the brightness of 4 does
    // above it. At full level the same brightness must not push the result past 1.
    EXPECT_EQ (spectralLevelCurve (0.1f, -45.0f, 0.5f, 4.0f), 0.0f) << "below the threshold";
    EXPECT_NEAR (spectralLevelCurve (1.0f, -45.0f, 0.5f, 4.0f), 1.0f, 1e-6f);
}

TEST (SpectralImage, CurvesEvaluateAndNormalise)
{
    SpectralCurve c;
    EXPECT_FLOAT_EQ (c.evaluate (1.7f), 1.0f) << "no points: the level itself, clamped";
    c.points = {{0.8f, 1.0f}, {0.2f, 0.0f}, {1.5f, -1.0f}};
    // Sorts the points by x and clamps both coordinates to 0..1, so (1.5, -1) becomes (1, 0) and
    // ends up last.
    c.normalise ();
    ASSERT_EQ (c.points.size (), 3u);
    EXPECT_FLOAT_EQ (c.points[0].x, 0.2f);
    EXPECT_FLOAT_EQ (c.points[2].x, 1.0f);
    EXPECT_FLOAT_EQ (c.points[2].y, 0.0f);
    // Left of the first point its y holds. Between points the curve is a straight line: 0.5 is
    // halfway from (0.2, 0) to (0.8, 1).
    EXPECT_FLOAT_EQ (c.evaluate (0.1f), 0.0f);
    EXPECT_FLOAT_EQ (c.evaluate (0.5f), 0.5f);
    SpectralCurve one;
    one.points = {{0.5f, 0.5f}};
    one.normalise ();
    EXPECT_EQ (one.points.size (), 2u);
    const auto fromLook = SpectralCurve::fromLook (-45.0f, 0.5f, 4.0f);
    EXPECT_TRUE (fromLook.useCurve);
    // The second point sits at the threshold, -45 dB or 0.5 on the level scale.
    EXPECT_FLOAT_EQ (fromLook.points[1].x, 0.5f);
    EXPECT_NEAR (fromLook.evaluate (1.0f), 1.0f, 1e-6f);
}

TEST (SpectralImage, ColourMapsAndTables)
{
    EXPECT_EQ (spectralColour (1, 1.0f, 0), 0xffffffffu);
    // Channels are mixed one by one and halves round up: 0x68 and 0xb7 are 104 and 183, their mean
    // 143.5 becomes 144, or 0x90.
    EXPECT_EQ (spectralColour (2, 0.5f, 0), 0xff339084u) << "halfway between 0xff31688e and 0xff35b779";
    EXPECT_EQ (spectralColour (3, 0.5f, 0), 0xffffffffu) << "an accent of alpha 0 is white";
    EXPECT_EQ (spectralColour (3, 0.5f, 0xff123456), 0xff123456u);
    EXPECT_EQ (spectralColour (0, 0.0f, 0), 0xff000000u);
    EXPECT_EQ (spectralColour (0, 1.0f, 0), 0xfff7fa66u);
    EXPECT_EQ (spectralColour (9, 0.0f, 0), spectralColour (4, 0.0f, 0)) << "above 4 acts as 4";
    EXPECT_EQ (spectralColourWithAlpha (1, 1.0f, 0x40, 0), 0x40ffffffu);
    // The source is set on the class, not on one analyzer, so it has to be reset below or later
    // tests would see this accent. An accent passed in wins over the source, and white is the last
    // resort.
    SpectralAnalyzer::setAccentSource ([] { return (juce::uint32) 0xff123456; });
    EXPECT_EQ (spectralColourWithAlpha (3, 0.5f, 0x80, 0), 0x80123456u) << "an unset accent is the skin's";
    EXPECT_EQ (spectralColourWithAlpha (3, 0.5f, 0xff, 0xff654321), 0xff654321u);
    EXPECT_EQ (spectralColour (3, 0.5f, 0), 0xffffffffu) << "the picture's own colours keep white";
    SpectralAnalyzer::setAccentSource (nullptr);
    EXPECT_EQ (spectralColourWithAlpha (3, 0.5f, 0xff, 0), 0xffffffffu);

    const auto one = spectralGradientTable ({{0.3f, 0xff00ff00}});
    ASSERT_EQ (one.size (), 1024u);
    EXPECT_EQ (one.front (), 0xff00ff00u);
    EXPECT_EQ (one.back (), 0xff00ff00u);
    // Without stops the table is opaque black rather than empty, so a lookup still finds an entry.
    const auto none = spectralGradientTable ({});
    EXPECT_EQ (none[512], 0xff000000u);
    const auto two = spectralGradientTable ({{1.0f, 0xffffffff}, {0.0f, 0xff000000}});
    EXPECT_EQ (two[1023], 0xffffffffu) << "sorted by position";
    EXPECT_EQ (two[0], 0xff000000u);
}

TEST (SpectralImage, ThePictureShowsHighPitchesAtTheTopAndShiftsByOctaves)
{
    SpectralAnalysisSnapshot s;
    s.columns = 3;
    s.magnitudes.assign (3 * spectralBins, 0.0f);
    s.columnLevels = {1.0f, 1.0f, 1.0f};
    s.magnitudes[(size_t) (1 * spectralBins + 10)] = 1.0f; // a cell near the bottom
    s.magnitudes[(size_t) (1 * spectralBins + 300)] = 1.0f;
    SpectralLook look;
    look.noiseSuppression = 0.0f;
    std::atomic<bool> cancel{false};
    auto image = renderColourImage (s, look, cancel);
    ASSERT_TRUE (image.isValid ());
    EXPECT_EQ (image.getWidth (), 3);
    EXPECT_EQ (image.getHeight (), spectralBins);
    EXPECT_EQ (image.getPixelAt (1, 347 - 10).getAlpha (), 255);
    EXPECT_EQ (image.getPixelAt (1, 347 - 300).getAlpha (), 255);
    EXPECT_EQ (image.getPixelAt (0, 347 - 10).getAlpha (), 0);

    look.pitchOffsetOctaves = 1;
    // An octave is 48 rows. Bin 10 moves to 58, while bin 300 would move to 348, one past the last
    // bin, and drops out at the top. Nothing moves in from below, so the lowest 48 rows stay
    // transparent.
    image = renderColourImage (s, look, cancel);
    EXPECT_EQ (image.getPixelAt (1, 347 - 58).getAlpha (), 255) << "up by 48 rows";
    for (int j = 0; j < 48; ++j)
        EXPECT_EQ (image.getPixelAt (1, 347 - j).getAlpha (), 0);

    std::atomic<bool> stop{true};
    EXPECT_FALSE (renderColourImage (s, look, stop).isValid ());
    // Three columns need 3 x 348 = 1,044 cells. With 10 the renderer has to give up rather than
    // read past the end.
    s.magnitudes.resize (10);
    EXPECT_FALSE (renderColourImage (s, look, cancel).isValid ()) << "too few cells: nothing";
}

TEST (SpectralImage, TheWholeLayerReferenceFadesQuietColumns)
{
    SpectralAnalysisSnapshot s;
    s.columns = 2;
    s.magnitudes.assign (2 * spectralBins, 0.0f);
    s.magnitudes[(size_t) 100] = 1.0f;
    s.magnitudes[(size_t) (spectralBins + 100)] = 1.0f;
    s.columnLevels = {1.0f, 0.1f}; // the second column is 81 dB down
    SpectralLook look;
    look.noiseSuppression = 0.0f;
    // Both cells are full within their own column, and only columnLevels sets them apart. This
    // switch makes the loudest column the measure for both.
    look.wholeLayerReference = true;
    std::atomic<bool> cancel{false};
    const auto image = renderColourImage (s, look, cancel);
    EXPECT_EQ (image.getPixelAt (0, 347 - 100).getAlpha (), 255);
    EXPECT_EQ (image.getPixelAt (1, 347 - 100).getAlpha (), 0) << "below the threshold against the loudest column";
}

TEST (SpectralImage, EveryPixelIsTheLevelMappingAndTheMapAtItsOwnLevel)
{
    // Each cell's colour comes from its own level through the mapping and the map, not from a
    // table of nearby levels.
    SpectralAnalysisSnapshot s;
    s.columns = 1;
    s.magnitudes.resize (spectralBins);
    // A ramp in steps of about 0.00245, shifted so that the last cell lies just above 1.
    for (int b = 0; b < spectralBins; ++b)
        s.magnitudes[(size_t) b] = 0.15f + 0.85f * (float) b / (float) (spectralBins - 1) + 0.00037f;
    s.columnLevels = {1.0f};
    std::atomic<bool> cancel{false};
    for (const int map : {0, 2})
    {
        SpectralLook look;
        look.noiseSuppression = 0.0f;
        look.colourMap = map;
        const auto image = renderColourImage (s, look, cancel);
        ASSERT_TRUE (image.isValid ());
        // The stored pixels are read directly because getPixelAt would undo the premultiplied
        // alpha and round once more.
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        int differing = 0, widest = 0;
        for (int b = 0; b < spectralBins; ++b)
        {
            const float y =
                spectralLevelCurve (s.magnitudes[(size_t) b], look.threshold, look.fadeRange, look.brightness);
            juce::uint32 expected = 0;
            if (y > 0.0f)
            {
                const auto c = spectralColour (map, y, 0);
                const juce::uint32 a = c >> 24;
                // Colour channels are stored multiplied by alpha, with this exact rounding: 255 at
                // alpha 255 gives (65,025 + 127) / 256 = 254, not 255. A cell the curve maps to 0
                // is expected as a pixel of all zeros.
                auto pm = [a] (juce::uint32 ch) { return (ch * a + 127) / 256; };
                expected = a << 24 | pm ((c >> 16) & 0xff) << 16 | pm ((c >> 8) & 0xff) << 8 | pm (c & 0xff);
            }
            const auto got = *reinterpret_cast<const juce::uint32*> (data.getPixelPointer (0, spectralBins - 1 - b));
            differing += got != expected ? 1 : 0;
            // The largest difference serves only the message, where it tells a rounding slip of 1
            // from a wrong colour. The test itself asks for an exact match.
            for (int shift = 0; shift < 32; shift += 8)
                widest =
                    std::max (widest, std::abs ((int) ((got >> shift) & 0xff) - (int) ((expected >> shift) & 0xff)));
        }
        EXPECT_EQ (differing, 0) << "map " << map << ", largest channel difference " << widest;
    }
}
