/*
 * Paints the repeat span alone over a black image and checks both the pixels and the handle and
 * badge areas the painter records. The fixture fills a view with two notes and a span around them;
 * a test changes that view, calls paint () and then reads the image together with painter.painted.
 * The recorded areas follow from the latest paint, so they have to be read after it.
 */
#include "appearance/Theme.h"
#include "gui/paint/RollPainter.h"
#include "tests/gui/paint/PainterAccess.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
struct SpanFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    RollView view;
    PaintProfile profile;
    RollPainter painter{view, profile};

    SpanFixture ()
    {
        Theme::get ().setSkinIndex (0);
        view.geometry.width = 900;
        view.geometry.height = 500;
        view.geometry.zoomX = 4.0f;
        view.geometry.scrollY = 60.0f;
        NoteData a = noteOf (62, 2.0, 1.0), b = noteOf (65, 3.0, 1.0);
        a.id = 1, b.id = 2;
        view.notes = {a, b};
        // The span is written by hand to match the notes: 2.0 to 3.0 and 3.0 to 4.0 together give
        // 2.0 to 4.0, and the ids are the ones set above. Moving a note means changing these
        // values too.
        auto& span = view.repeatSpan;
        span.shown = true;
        span.noteIds = {1, 2};
        span.start = span.selectionStart = 2.0;
        span.end = span.selectionEnd = 4.0;
        span.lowestPitch = 62, span.highestPitch = 65;
    }
    juce::Image paint ()
    {
        juce::Image image (juce::Image::ARGB, view.geometry.width, view.geometry.height, true);
        image.clear (image.getBounds (), juce::Colours::black);
        juce::Graphics g (image);
        RollPaintAccess::repeatSpan (painter, g);
        return image;
    }
    // Relies on paint () clearing to opaque black. JUCE returns transparent black for a pixel
    // outside the image, which is unequal to opaque black, so an area reaching past the edge would
    // count as drawn.
    bool anyDrawn (const juce::Image& image, juce::Rectangle<int> r)
    {
        for (int y = r.getY (); y < r.getBottom (); ++y)
            for (int x = r.getX (); x < r.getRight (); ++x)
                if (image.getPixelAt (x, y) != juce::Colours::black)
                    return true;
        return false;
    }
};
} // namespace

TEST_F (SpanFixture, HandlesAndBadgeSitAtTheSpanAndRecordTheirAreas)
{
    auto image = paint ();
    const auto& areas = painter.painted;
    const auto& geo = view.geometry;
    EXPECT_FLOAT_EQ (areas.repeatLeftHandle.getCentreX (), geo.beatToX (2.0));
    EXPECT_FLOAT_EQ (areas.repeatRightHandle.getCentreX (), geo.beatToX (4.0));
    EXPECT_FLOAT_EQ (areas.repeatBadge.getX (), geo.beatToX (4.0) + 15.0f);
    EXPECT_EQ (areas.repeatBadge.getWidth (), 30.0f);
    EXPECT_EQ (image.getPixelAt ((int) areas.repeatLeftHandle.getX () + 2, (int) areas.repeatLeftHandle.getCentreY ()),
               Theme::get ().accent ())
        << "the handle is filled in the accent";
    EXPECT_TRUE (anyDrawn (image, areas.repeatBadge.toNearestInt ()));

    // The badge dragged two copies before: faded copies left of the span and the caption.
    view.repeatSpan.activePart = 3;
    // The span is two beats long, so the copies lie two and four beats earlier. The note at beat
    // 2.0 lands on 0.0 to 1.0, which is why beat 0.2 is sampled below.
    view.repeatSpan.count = -2;
    image = paint ();
    test::writePng (image, "repeat-span-before-2");
    const int copyY = (int) (geo.noteNumberToY (62) + geo.pixelsPerRow () / 2.0f);
    EXPECT_TRUE (anyDrawn (image, {(int) geo.beatToX (0.2), copyY - 1, 4, 3})) << "the first copy, two beats earlier";
    EXPECT_TRUE (anyDrawn (
        image, {(int) painter.painted.repeatBadge.getRight () + 8, (int) painter.painted.repeatBadge.getY (), 20, 20}))
        << "the caption";
}

TEST_F (SpanFixture, NothingOffScreenCanBeGrabbed)
{
    struct Case
    {
        const char* what;
        float scrollX, scrollY;
    };
    for (const auto& c : {Case{"scrolled far right of the span", 40.0f, 60.0f}, Case{"far below", 0.0f, 0.0f},
                          Case{"far above", 0.0f, 120.0f}})
    {
        view.geometry.scrollX = c.scrollX;
        view.geometry.scrollY = c.scrollY;
        const auto image = paint ();
        EXPECT_TRUE (painter.painted.repeatLeftHandle.isEmpty ()) << c.what;
        EXPECT_TRUE (painter.painted.repeatRightHandle.isEmpty ()) << c.what;
        EXPECT_TRUE (painter.painted.repeatBadge.isEmpty ()) << c.what;
        EXPECT_FALSE (anyDrawn (image, image.getBounds ())) << c.what;
    }
}
