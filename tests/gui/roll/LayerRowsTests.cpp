#include "gui/paint/LayerRows.h"
#include "tests/gui/roll/RollPaintAccess.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/gui/roll/RollPattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <random>

using namespace quirkstave;

namespace
{
// A background of varied translucent pixels, so every blend shows.
juce::Image patterned (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType ());
    std::mt19937 random (3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint32) random ()).withAlpha ((juce::uint8) (random () % 256)));
    return image;
}

using test::differingPixels;
} // namespace

TEST (RectangleWriter, WritesRectanglesAsTheRendererFillsThem)
{
    // Fractional edges on every side, thinner than a pixel both ways, one pixel wide, reaching
    // past the clip, far outside it; through a whole-pixel offset and through scales; written at
    // once and in strips of rows.
    const juce::Rectangle<float> rects[] = {
        {3.0f, 4.0f, 10.0f, 1.0f},    {3.3f, 4.0f, 4.0f, 1.0f},    {2.71f, 5.45f, 6.2f, 3.7f},
        {10.2f, 7.1f, 0.4f, 0.3f},    {12.0f, 3.0f, 1.0f, 6.0f},   {14.0f, 2.6f, 1.0f, 5.1f},
        {-4.5f, -3.25f, 12.0f, 9.0f}, {30.6f, 18.2f, 20.0f, 9.0f}, {16.05f, 9.5f, 4.0f, 0.5f},
        {200.0f, 5.0f, 4.0f, 1.0f},   {5.0f, 11.0f, 0.02f, 1.0f},  {7.9f, 12.9f, 0.2f, 0.2f}};
    struct Mapping
    {
        const char* name;
        juce::AffineTransform transform;
    };
    const Mapping mappings[] = {{"offset", juce::AffineTransform::translation (-2.0f, -1.0f)},
                                {"scale 2", juce::AffineTransform::translation (-2.0f, -1.0f).scaled (2.0f)},
                                {"scale 1.5", juce::AffineTransform::translation (-3.0f, 0.0f).scaled (1.5f)},
                                {"fraction", juce::AffineTransform::translation (0.25f, 0.5f)}};
    const juce::Rectangle<int> clip (2, 1, 60, 40);
    const auto colours = {juce::Colour (0xFF334155).withAlpha (0.65f), juce::Colour (0xFFEE8800)};
    for (const auto& mapping : mappings)
        for (const auto colour : colours)
            for (const int strips : {1, 3, 7})
            {
                auto painted = patterned (64, 48);
                auto written = painted.createCopy ();
                {
                    juce::Graphics g (painted);
                    g.reduceClipRegion (clip);
                    g.addTransform (mapping.transform);
                    g.setColour (colour);
                    for (const auto& r : rects)
                        g.fillRect (r);
                }
                {
                    juce::Image::BitmapData bits (written, juce::Image::BitmapData::readWrite);
                    const DeviceMapping device (mapping.transform);
                    ASSERT_TRUE (device.keepsRectangles ());
                    for (int s = 0; s < strips; ++s)
                    {
                        RectangleWriter writer;
                        writer.bits = &bits;
                        writer.clip = clip;
                        writer.colour = colour.getPixelARGB ();
                        writer.rowTop = clip.getY () + clip.getHeight () * s / strips;
                        writer.rowBottom = clip.getY () + clip.getHeight () * (s + 1) / strips;
                        for (const auto& r : rects)
                            writer.fill (device.map (r));
                    }
                }
                EXPECT_EQ (differingPixels (painted, written), 0)
                    << mapping.name << ", " << strips << " strips, alpha " << colour.getAlpha ();
            }
}

TEST (RectangleWriter, FarAndBrokenRectanglesWriteNothing)
{
    auto image = patterned (16, 16);
    const auto before = image.createCopy ();
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    RectangleWriter writer;
    writer.bits = &bits;
    writer.clip = image.getBounds ();
    writer.colour = juce::Colours::red.getPixelARGB ();
    writer.rowBottom = 16;
    const float nan = std::numeric_limits<float>::quiet_NaN (), inf = std::numeric_limits<float>::infinity ();
    for (const auto& r :
         {juce::Rectangle<float> (nan, 2.0f, 4.0f, 1.0f), juce::Rectangle<float> (2.0f, nan, 4.0f, 1.0f),
          juce::Rectangle<float> (-inf, 2.0f, inf, 1.0f), juce::Rectangle<float> (3.0e9f, 2.0f, 4.0f, 1.0f),
          juce::Rectangle<float> (2.0f, -3.0e9f, 4.0f, 1.0f)})
        writer.fill (r);
    EXPECT_EQ (differingPixels (image, before), 0);
}

TEST (DashedLine, DashesStepAsAddingEightDoesAndAFarLineEnds)
{
    DashedLine line;
    line.start = 37.25f;
    line.length = 301.5f;
    line.firstOffset = 48.0f;
    line.stop = 250.75f;
    line.y = 9.0f;
    std::vector<juce::Rectangle<float>> expected, visited;
    for (float offset = line.firstOffset; offset < line.stop; offset += 8.0f)
        expected.push_back ({line.start + offset, line.y, juce::jmin (line.length, offset + 4.0f) - offset, 1.0f});
    line.forEachDash ([&] (float x, float y, float w, float h) { visited.push_back ({x, y, w, h}); });
    EXPECT_EQ (visited, expected);

    // Stepping by 8 from 3e8 never moves: the dashes still end.
    line.start = -3.0e8f;
    line.firstOffset = 3.0e8f;
    line.stop = 3.0e8f + 500.0f;
    line.length = 4.0e8f;
    int dashes = 0;
    line.forEachDash ([&] (float, float, float, float) { ++dashes; });
    EXPECT_GT (dashes, 0);
    EXPECT_LT (dashes, 100);
}

TEST (ClearRows, ClearsOnlyTheRowsAndColumnsAsked)
{
    for (const auto clip : {juce::Rectangle<int> (0, 0, 20, 12), juce::Rectangle<int> (3, 2, 9, 7)})
    {
        auto image = patterned (20, 12);
        const auto before = image.createCopy ();
        {
            juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
            clearRows (bits, clip, 1, 5);
            clearRows (bits, clip, 7, 40);
        }
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
            {
                const bool cleared = clip.contains (x, y) && ((y >= 1 && y < 5) || y >= 7);
                EXPECT_EQ (image.getPixelAt (x, y).getARGB (), cleared ? 0u : before.getPixelAt (x, y).getARGB ())
                    << x << ", " << y;
            }
    }
}

namespace
{
struct KeptLayerFixture : test::RollFixture
{
    NoteSequence otherSequence;
    PianoRollEditor other{otherSequence};

    KeptLayerFixture ()
    {
        auto notes = rollpattern::twelveNotePattern ();
        sequence.setNotes (notes);
        otherSequence.setNotes (notes);
        other.setBounds (roll.getBounds ());
        roll.painter.noteSpritesEnabled = other.painter.noteSpritesEnabled = false;
    }
};
} // namespace

TEST_F (KeptLayerFixture, ALayerDrawnAgainAtANewZoomKeepsNothingOfTheOldOne)
{
    // The kept layer is cleared and drawn again in strips by several threads (and at once): it
    // must equal a layer drawn only at the new zoom, baselines included.
    for (const float scale : {1.0f, 2.0f})
        for (const int strips : {7, 1})
        {
            roll.painter.paintStripCount = other.painter.paintStripCount = strips;
            roll.setView (0.0f, 44.0f, 2.6f, 4.0f);
            test::paintRoll (roll, scale);
            roll.setView (0.0f, 47.0f, 2.0f, 5.12f);
            const auto kept = test::paintRoll (roll, scale);
            // A layer of its own: the one kept is dropped while the layer is off.
            other.setView (0.0f, 47.0f, 2.0f, 5.12f);
            other.painter.notesLayerCacheEnabled = false;
            test::paintRoll (other, scale);
            other.painter.notesLayerCacheEnabled = true;
            const auto fresh = test::paintRoll (other, scale);
            ASSERT_EQ (roll.getView ().zoomX, other.getView ().zoomX);
            EXPECT_EQ (differingPixels (kept, fresh), 0) << "scale " << scale << ", " << strips << " strips";
        }
}

namespace
{
struct FreshFrameCase
{
    const char* name;
    float scale;
    bool blendsInStrips; // nothing is drawn over the notes, so the last strips blend themselves
    std::function<void (PianoRollEditor&)> change;
    bool backgroundWithBlend = true; // nothing is drawn under the notes either
};

// Two rolls on the same notes: one writes its layer in seven strips, the other in one.
struct TwoRolls
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence, otherSequence;
    PianoRollEditor roll{sequence}, other{otherSequence};

    TwoRolls ()
    {
        Theme::get ().setSkinIndex (0);
        const auto notes = rollpattern::twelveNotePattern ();
        sequence.setNotes (notes);
        otherSequence.setNotes (notes);
        for (auto* r : {&roll, &other})
        {
            r->setBounds (0, 0, 1200, 700);
            r->painter.noteSpritesEnabled = false;
        }
        roll.painter.paintStripCount = 7;
        other.painter.paintStripCount = 1;
    }
};
} // namespace

TEST (LayerStrips, AFreshFrameWrittenInStripsThatBlendThemselvesEqualsOneStrip)
{
    // One roll clears its kept layer, writes the baselines and notes and blends the layer onto the
    // frame in seven strips at once; the other does each step on this thread, the blend by JUCE.
    // Whatever is drawn over the notes must still be there, drawn before the blend; the frame's
    // background and grid are written with the blend unless something is drawn under the notes.
    // Without labels the plain notes are recorded, so the last strips hold notes under the marks:
    // a bent note over the chopped note's marks, and twins of a bent and a plain note.
    const auto pattern = rollpattern::twelveNotePattern ();
    auto chopped = std::vector<NoteData>{pattern[4], pattern[1]};
    chopped[0].PP = {{0.0, 0.0, 0, 0, 0, 0, false, false}, {1.0, 1.0, 0, 0, 0, 0, false, false}};
    chopped[1].nn = chopped[0].nn;
    chopped[1].start = chopped[0].start + 0.5;
    auto stacked = std::vector<NoteData>{pattern[1], pattern[1], pattern[0], pattern[0]};
    for (size_t i = 0; i < stacked.size (); ++i)
        stacked[i].id = 9000 + (int) i;
    // Twins alike in start, pitch and length but not in look, in both orders: they are drawn in
    // the notes' order whoever sorts them.
    std::vector<NoteData> tied;
    for (size_t i = 0; i < pattern.size (); ++i)
    {
        auto bent = pattern[i];
        bent.id = 9100 + (int) i;
        bent.PP = {{0.0, 0.0, 0, 0, 0, 0, false, false}, {1.0, 1.5, 0, 0, 0, 0, false, false}};
        tied.push_back (i % 2 == 0 ? bent : pattern[i]);
        tied.push_back (i % 2 == 0 ? pattern[i] : bent);
    }
    auto id = [] (PianoRollEditor& r, size_t i) { return r.getNotes ()[i].id; };
    const juce::ScopedJuceInitialiser_GUI juce;
    std::vector<std::unique_ptr<juce::Component>> panels;
    const std::vector<FreshFrameCase> cases{
        {"plain", 1.0f, true, [] (PianoRollEditor&) {}},
        {"pointsOverTheLayer", 1.0f, false, [] (PianoRollEditor& r) { r.rollView.pitchPointsHidden = false; }},
        {"plainScale2", 2.0f, true, [] (PianoRollEditor&) {}},
        {"clean", 1.0f, true, [] (PianoRollEditor& r) { r.rollView.cleanMode = true; }},
        {"selectedPoints", 1.0f, false,
         [&] (PianoRollEditor& r)
         {
             r.rollView.selectedNoteIds = {id (r, 1)};
             r.rollView.pitchPointsHidden = false;
         }},
        {"focusedOnly", 2.0f, false, [&] (PianoRollEditor& r) { r.rollView.focusedNoteId = id (r, 2); }},
        {"selectedPointsHidden", 1.0f, false, [&] (PianoRollEditor& r) { r.rollView.selectedNoteIds = {id (r, 1)}; }},
        {"chopMarks", 1.0f, false,
         [&] (PianoRollEditor& r)
         {
             r.rollView.cleanMode = true;
             r.getSequence ().setNotes (chopped);
         }},
        {"stackedMarks", 2.0f, false,
         [&] (PianoRollEditor& r)
         {
             r.rollView.cleanMode = true;
             r.getSequence ().setNotes (stacked);
         }},
        {"stackedMarksLabelled", 1.0f, false, [&] (PianoRollEditor& r) { r.getSequence ().setNotes (stacked); }},
        {"tied", 1.0f, false,
         [&] (PianoRollEditor& r) { r.getSequence ().setNotes (tied); }}, // the chopped twin marks its range
        {"tiedSelected", 2.0f, false,
         [&] (PianoRollEditor& r)
         {
             r.getSequence ().setNotes (tied);
             r.rollView.selectedNoteIds = {9100, 9103, pattern[6].id};
         }},
        {"underlays", 2.0f, true,
         [&] (PianoRollEditor& r)
         {
             panels.push_back (std::make_unique<juce::Component> ());
             panels.back ()->setVisible (true);
             r.toolWindows.expressionPanel = panels.back ().get ();
             r.rollView.expressionPanelNoteIds = {id (r, 1), id (r, 4)};
         },
         false},
    };
    for (const auto& c : cases)
    {
        TwoRolls f;
        for (auto* r : {&f.roll, &f.other})
        {
            // Every bent note's points are drawn over the layer; the cases hide them unless they ask.
            r->rollView.pitchPointsHidden = true;
            r->setView (0.0f, 44.0f, 2.6f, 4.0f);
            test::paintRoll (*r, c.scale);
            c.change (*r);
            r->setView (0.0f, 47.0f, 2.0f, 5.12f); // a new zoom: the kept layer is drawn afresh
        }
        const int before = f.roll.painter.layerBlendsInStrips,
                  backgroundsBefore = f.roll.painter.backgroundsWrittenWithBlend;
        const auto strips = test::paintRoll (f.roll, c.scale), one = test::paintRoll (f.other, c.scale);
        EXPECT_EQ (f.roll.painter.layerBlendsInStrips - before, c.blendsInStrips ? 1 : 0) << c.name;
        EXPECT_EQ (f.roll.painter.backgroundsWrittenWithBlend - backgroundsBefore, c.backgroundWithBlend ? 1 : 0)
            << c.name;
        EXPECT_EQ (f.other.painter.backgroundsWrittenWithBlend, 0) << c.name;
        EXPECT_GT (f.roll.painter.visibleNotesFromThreads, 0) << c.name;
        EXPECT_EQ (f.other.painter.visibleNotesFromThreads, 0) << c.name;
        EXPECT_EQ (f.other.painter.layerBlendsInStrips, 0) << c.name;
        EXPECT_EQ (differingPixels (strips, one), 0) << c.name;
    }
}

TEST (LayerStrips, TheFactsGatheredWithTheVisibleNotesAreThoseTheFrameAsksAfresh)
{
    // The threads that gather the visible notes also find what the frame's loops ask of each
    // (by the note's place in the roll's notes); each entry must get its own note's.
    const auto pattern = rollpattern::twelveNotePattern ();
    auto ghosts = pattern;
    for (size_t i = 0; i < ghosts.size (); i += 3)
        ghosts[i].ghosted = true;
    const struct
    {
        const char* name;
        std::function<void (PianoRollEditor&)> change;
    } cases[] = {
        {"labelled", [] (PianoRollEditor&) {}},
        {"clean", [] (PianoRollEditor& r) { r.rollView.cleanMode = true; }},
        {"selected",
         [&] (PianoRollEditor& r) {
             r.rollView.selectedNoteIds = {r.getNotes ()[1].id, r.getNotes ()[5].id};
         }},
        {"ghosts",
         [&] (PianoRollEditor& r)
         {
             r.rollView.cleanMode = true;
             r.getSequence ().setNotes (ghosts);
         }},
    };
    for (const auto& c : cases)
    {
        TwoRolls f;
        f.roll.painter.noteSpritesEnabled = true; // and some notes place pictures
        test::paintRoll (f.roll, 1.0f);
        c.change (f.roll);
        for (const float zoom : {2.6f, 2.0f, 2.2f}) // the second paint keeps the pictures the first took
        {
            f.roll.setView (0.0f, 44.0f, zoom, 4.0f);
            test::paintRoll (f.roll, 1.0f);
            const auto counts = RollPaintAccess::entryFactsAskedAfresh (f.roll);
            EXPECT_GE (counts[0], 8) << c.name << " at zoom " << zoom;
            EXPECT_EQ (counts[1], 0) << c.name << " at zoom " << zoom;
        }
    }
}

TEST (StripBalance, LearnsWhereTheTimeGoesAndEvensTheStripsOut)
{
    // The estimate takes every row for the same; in truth rows cost more further down and a band
    // in the middle costs three times as much. After a few frames the strips take about as long.
    constexpr int top = 30, rows = 400, strips = 8;
    auto truth = [] (int y) { return (y >= 200 && y < 240 ? 3.0 : 1.0) * (1.0 + (y - top) / 100.0); };
    StripBalance balance;
    std::vector<int> bounds;
    std::vector<float> ms ((size_t) strips);
    double spread = 0.0;
    for (int frame = 0; frame < 8; ++frame)
    {
        bounds.clear ();
        for (int s = 0; s <= strips; ++s)
            bounds.push_back (top + rows * s / strips);
        balance.balance (bounds);
        ASSERT_EQ (bounds.size (), (size_t) strips + 1);
        EXPECT_EQ (bounds.front (), top);
        EXPECT_EQ (bounds.back (), top + rows);
        double low = 1.0e9, high = 0.0;
        for (int s = 0; s < strips; ++s)
        {
            ASSERT_LE (bounds[(size_t) s], bounds[(size_t) s + 1]);
            double cost = 0.0;
            for (int y = bounds[(size_t) s]; y < bounds[(size_t) s + 1]; ++y)
                cost += truth (y);
            ms[(size_t) s] = (float) cost;
            low = std::min (low, cost), high = std::max (high, cost);
        }
        spread = high / low;
        if (frame == 0)
        {
            EXPECT_GT (spread, 3.0);
        }
        balance.learn (bounds, ms.data ());
    }
    EXPECT_LT (spread, 1.2);

    // A strip held up once moves the bounds only a little; broken times teach nothing.
    auto before = bounds;
    ms[3] *= 50.0f;
    balance.learn (bounds, ms.data ());
    ms.assign ((size_t) strips, std::numeric_limits<float>::quiet_NaN ());
    balance.learn (bounds, ms.data ());
    bounds.clear ();
    for (int s = 0; s <= strips; ++s)
        bounds.push_back (top + rows * s / strips);
    balance.balance (bounds);
    for (int s = 0; s <= strips; ++s)
        EXPECT_LE (std::abs (bounds[(size_t) s] - before[(size_t) s]), 40) << s;

    // Other rows start afresh, from the estimate.
    std::vector<int> other{0, 10, 20, 30, 40};
    balance.balance (other);
    EXPECT_EQ (other, (std::vector<int>{0, 10, 20, 30, 40}));
}
