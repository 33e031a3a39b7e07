#include "appearance/Theme.h"
#include "gui/paint/NoteBody.h"
#include "gui/paint/RollTheme.h"
#include "tests/gui/paint/PainterAccess.h"
#include "tests/gui/paint/PassFixture.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
int brightness (juce::Colour c)
{
    return c.getRed () + c.getGreen () + c.getBlue ();
}

struct BodyFixture : test::PassFixture
{
    BodyFixture ()
    {
        view.geometry.zoomX = 4.0f;
        view.geometry.zoomY = 6.0f; // rows of about 24 px
        view.geometry.scrollY = 55.0f;
    }
    /** The body rectangle the notes pass gives a flat note. */
    juce::Rectangle<float> bodyOf (const NoteData& n) const
    {
        const auto& geo = view.geometry;
        const float x = geo.beatToX (n.start), w = geo.beatToX (n.start + n.len) - x;
        return {x, geo.pitchToY (n.nn) + 2.0f, w, geo.pixelsPerRow () - 4.0f};
    }
};
} // namespace

TEST (NoteBodyShading, SmallAndFlatBodiesGetOnlyWhatTheyCanShow)
{
    // A note 1.2 px high: fill and shadow only.
    const auto thin = planBodyShading ({0.0f, 0.0f, 40.0f, 1.2f}, (int) NoteShading::edges, 1.0f, false, 1.0f, 8.0f);
    EXPECT_FALSE (thin.sideLines);
    EXPECT_FALSE (thin.ring);
    EXPECT_EQ (thin.bandCount, 0);

    // Too flat for curved bands: strips of at most 34 % of the height, none under 0.3 px.
    const juce::Rectangle<float> flat (0.0f, 0.0f, 40.0f, 5.8f); // r = 2.9, height - 2r = 0
    const auto strip = rimBandFor (flat, 2.9f, 10.0f, true);
    ASSERT_EQ (strip.kind, RimBand::flatStrip);
    EXPECT_FLOAT_EQ (strip.strip.getHeight (), 0.34f * 5.8f);
    EXPECT_FLOAT_EQ (strip.strip.getX (), 2.9f);
    EXPECT_FLOAT_EQ (strip.strip.getWidth (), 40.0f - 5.8f);
    EXPECT_EQ (rimBandFor (flat, 2.9f, 0.25f, false).kind, RimBand::none);
    const auto bottom = rimBandFor (flat, 2.9f, 1.0f, false);
    EXPECT_FLOAT_EQ (bottom.strip.getBottom (), 5.8f);

    // A tall body: bands follow the rounded edge, never thicker than its straight sides.
    const juce::Rectangle<float> tall (0.0f, 0.0f, 40.0f, 20.0f);
    const auto curved = rimBandFor (tall, 3.0f, 30.0f, true);
    ASSERT_EQ (curved.kind, RimBand::curved);
    EXPECT_FLOAT_EQ (curved.thickness, 14.0f);
    EXPECT_EQ (rimBandFor (tall, 3.0f, 0.4f, true).kind, RimBand::none);

    // Depth below 0.01 takes the bands away but keeps side lines (or the Outline ring).
    const auto shallow = planBodyShading (tall, (int) NoteShading::crisp, 0.005f, false, 1.0f, 8.0f);
    EXPECT_TRUE (shallow.sideLines);
    EXPECT_EQ (shallow.bandCount, 0);
    const auto ring = planBodyShading (tall, (int) NoteShading::outline, 0.0f, true, 1.0f, 8.0f);
    EXPECT_TRUE (ring.ring);
    EXPECT_FALSE (ring.sideLines);
    EXPECT_EQ (ring.ringColour.getAlpha (), 31) << "black at 0.12 on a light skin";
}

TEST (NoteBodyShading, EachStyleHasItsBands)
{
    const juce::Rectangle<float> b (10.0f, 10.0f, 60.0f, 20.0f);
    struct Case
    {
        NoteShading style;
        int bands;
        float firstThickness;
        juce::uint8 firstAlpha;
    };
    // Line width max(1.5, 10) = 10 at depth 1 and u 1, dark skin.
    for (const auto& c : {Case{NoteShading::crisp, 2, 1.0f, 77}, Case{NoteShading::edges, 4, 4.2f, 51},
                          Case{NoteShading::outline, 4, 4.2f, 51}, Case{NoteShading::soft, 2, 6.0f, 61}})
    {
        const auto s = planBodyShading (b, (int) c.style, 1.0f, false, 1.0f, 10.0f);
        EXPECT_EQ (s.bandCount, c.bands) << (int) c.style;
        EXPECT_FLOAT_EQ (s.bands[0].thickness, c.firstThickness) << (int) c.style;
        EXPECT_EQ (s.bands[0].colour.getAlpha (), c.firstAlpha) << (int) c.style;
        EXPECT_EQ (s.ring, c.style == NoteShading::outline);
        EXPECT_EQ (s.sideLines, c.style != NoteShading::outline);
    }
    const auto soft = planBodyShading (b, (int) NoteShading::soft, 1.0f, false, 1.0f, 10.0f);
    EXPECT_TRUE (soft.bands[0].fade);
    EXPECT_FLOAT_EQ (soft.bands[0].fadeEnd, 10.0f + 6.0f + 3.0f) << "the fade reaches a corner past the band";
    EXPECT_EQ (soft.bands[1].fadeTo.getAlpha (), 66) << "black at 0.26 at the bottom edge";
}

TEST (PitchPointMarks, SizeFadeAndThinning)
{
    const auto colour = juce::Colour (0xff3366cc);
    // Points off: nothing unless hovered, and a hovered point is 1.5 px across.
    EXPECT_EQ (pitchPointMark (colour, false, 1.0f, 10.0f, 1.0f, true, false, false, false, false).kind,
               PointMark::hidden);
    const auto hovered = pitchPointMark (colour, false, 1.0f, 10.0f, 1.0f, false, false, false, true, false);
    EXPECT_EQ (hovered.kind, PointMark::faint);
    EXPECT_FLOAT_EQ (hovered.diameter, 1.5f);
    EXPECT_FLOAT_EQ (hovered.alpha, 1.0f);

    // An unselected note's point fades with small rows and is gone at 0.02; org points at half.
    const auto faint = pitchPointMark (colour, true, 0.5f, 10.0f, 0.5f, false, false, false, false, false);
    EXPECT_EQ (faint.kind, PointMark::faint);
    EXPECT_FLOAT_EQ (faint.alpha, 0.3f);
    EXPECT_FLOAT_EQ (faint.diameter, 5.0f);
    EXPECT_FLOAT_EQ (pitchPointMark (colour, true, 0.5f, 10.0f, 0.5f, false, false, false, false, true).alpha, 0.15f);
    EXPECT_EQ (pitchPointMark (colour, true, 0.5f, 10.0f, 0.0f, false, false, false, false, false).kind,
               PointMark::hidden);
    // The Point tool shows every note's points at full strength; a selected point is amber.
    EXPECT_FLOAT_EQ (pitchPointMark (colour, true, 0.5f, 10.0f, 0.0f, false, true, false, false, false).alpha, 1.0f);
    const auto chosen = pitchPointMark (colour, true, 1.0f, 10.0f, 0.0f, false, false, true, false, false);
    EXPECT_EQ (chosen.kind, PointMark::strong);
    EXPECT_EQ (chosen.colour, juce::Colour (0xFFFBBF24));
    EXPECT_EQ (pitchPointMark (colour, true, 1.0f, 10.0f, 1.0f, true, false, false, false, true).kind,
               PointMark::strongOrg);

    EXPECT_EQ (pitchPointStride (800), 1);
    EXPECT_EQ (pitchPointStride (801), 2);
    EXPECT_EQ (pitchPointStride (2400), 3) << "every third point of a 2,400-point take";
}

TEST_F (BodyFixture, TheNotesLayerDrawsEveryShadingStyleAsThePathPainterDoes)
{
    const auto note = noteOf (60, 2.0, 4.0).withId (1).build ();
    setNotes ({note});
    const auto b = bodyOf (note);
    ASSERT_GT (b.getHeight (), 15.0f);
    const int cx = (int) b.getCentreX (), top = (int) std::ceil (b.getY ()), bottom = (int) b.getBottom () - 1;
    for (int style = 0; style < 4; ++style)
    {
        view.settings.noteShading = style;
        const auto layered = paint ();
        test::writePng (layered, "note-body-style-" + juce::String (style));

        // The same body through paths, over the same background.
        juce::Image drawn (juce::Image::ARGB, layered.getWidth (), layered.getHeight (), true,
                           juce::SoftwareImageType ());
        {
            juce::Graphics g (drawn);
            g.fillAll (layered.getPixelAt (cx, (int) b.getBottom () + 12));
            RollPaintAccess::body (painter, g, note, b, false, 1.0f, view.geometry.pixelsPerRow ());
        }
        test::writePng (drawn, "note-body-style-" + juce::String (style) + "-paths");
        // Inside the body, right of its name label, the two agree.
        int worst = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = cx; x < (int) b.getRight () - 1; x += 7)
                worst = juce::jmax (
                    worst, std::abs (brightness (layered.getPixelAt (x, y)) - brightness (drawn.getPixelAt (x, y))));
        EXPECT_LE (worst, 40) << "style " << style;

        const auto mid = layered.getPixelAt (cx, (int) b.getCentreY ());
        if (style == (int) NoteShading::outline)
            EXPECT_LT (brightness (layered.getPixelAt ((int) b.getX (), (int) b.getCentreY ())), brightness (mid) - 20)
                << "the Outline ring darkens the left edge";
        else
            EXPECT_LT (brightness (layered.getPixelAt ((int) b.getX (), (int) b.getCentreY ())), brightness (mid))
                << "the side line darkens the left edge";
        if (style != (int) NoteShading::soft)
        {
            EXPECT_GT (brightness (layered.getPixelAt (cx, top)), brightness (layered.getPixelAt (cx, top + 8)) - 30)
                << "a light rim at the top, style " << style;
            EXPECT_LT (brightness (layered.getPixelAt (cx, bottom - 1)), brightness (mid) + 60);
        }
    }
}

TEST_F (BodyFixture, ASelectedBodyIsOutlinedAndShadowedCloseBelowIt)
{
    auto note = noteOf (60, 2.0, 4.0).withId (1).build ();
    setNotes ({note});
    const auto b = bodyOf (note);
    const auto before = paint ();
    view.selectedNoteIds = {1};
    const auto selected = paint ();
    test::writePng (selected, "note-body-selected");
    const int cy = (int) b.getCentreY ();
    const auto inside = selected.getPixelAt ((int) b.getCentreX (), cy);
    const auto edge = selected.getPixelAt ((int) b.getX () + 1, cy);
    EXPECT_LT (brightness (edge), brightness (inside) - 60) << "the darker outline";
    // The unselected shadow reaches 4 px past the body, the selected one about 1.
    const int farX = (int) b.getCentreX (), farY = (int) b.getBottom () + 3;
    EXPECT_NE (before.getPixelAt (farX, farY), selected.getPixelAt (farX, farY));
}

TEST_F (BodyFixture, EveryNoteShowsItsPointsAndASelectedPointIsAmber)
{
    auto bent = noteOf (60, 2.0, 4.0).withId (1).withPitch ({{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}}).build ();
    setNotes ({bent});
    const auto& geo = view.geometry;
    const float x = geo.beatToX (2.0 + 0.5 * 4.0);
    const float y = geo.pitchToY (60.0) + geo.pixelsPerRow () / 2.0f + geo.pitchOffsetToDeltaY (60.0, 2.0);
    view.pointSize = 12.0f;
    const auto plain = paint ();
    view.pitchPointsHidden = true;
    const auto hidden = paint ();
    view.pitchPointsHidden = false;
    // The faint ring of an unselected note's point: its rim, one radius from the centre.
    const int rx = (int) (x + 6.0f), ry = (int) y;
    EXPECT_NE (plain.getPixelAt (rx, ry), hidden.getPixelAt (rx, ry)) << "an unselected note's point has its ring";

    view.selectedPoints = {{1, 1}};
    const auto chosen = paint ();
    test::writePng (chosen, "pitch-points-selected");
    const auto centre = chosen.getPixelAt ((int) x, (int) y);
    EXPECT_GT (centre.getRed (), 200);
    EXPECT_GT (centre.getGreen (), 150);
    EXPECT_LT (centre.getBlue (), 100) << "amber";

    // A hovered point redraws the layer (it is part of the layer's key).
    view.selectedPoints.clear ();
    view.settings.showPitchPoints = false;
    const auto off = paint ();
    view.hoveredPointNoteId = 1, view.hoveredPointIndex = 1;
    const auto hover = paint ();
    EXPECT_GT (differingPixels (off, hover), 0) << "the hovered point shows with points off";
}

// In a trigger pattern a note without its own colour takes the second accent brightened by 0.28:
// every channel 255 - (255 - c) x 0.78125, the result truncated.
TEST (TriggerPatternNotes, TakeTheSecondAccentBrightenedByATwentyEighth)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto& theme = Theme::get ();
    const auto kept = theme.customSkin ().accent2;
    theme.setSkinIndex (Theme::customSkinIndex ());
    theme.setCustomColour (3, 0xff0080fe);
    EXPECT_EQ (RollTheme::noteColour (true), juce::Colour (0xff379bfe)) << RollTheme::noteColour (true).toString ();
    theme.setCustomColour (3, kept);
    theme.setSkinIndex (0);
}
