/*
 * Paints whole editors into images and compares chosen pixels with colours taken from the current
 * theme, so no reference pictures are needed. The local snapshot function paints an editor twice
 * with a message pump between, and hands back the second image together with the header's own
 * measurements. The tests turn those measurements into pixel areas and count near matches there,
 * because small antialiased text seldom reaches its exact colour. Skin, scale and settings are
 * shared by the process, so a value changed for one picture has to be put back before the next
 * test reads it.
 */
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/RollTheme.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/Arrangement.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "services/diagnostics/PerfTrace.h"
#include "tests/gui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
/** One editor painted the way a first frame and its relayout paint it. */
struct Snapshot
{
    // Comes from the second paint, after the relayout, so it agrees with the layout and placement
    // stored beside it.
    juce::Image image;
    HeaderLayout layout;
    HeaderPlacement placement;
    // Both widths are in the scaled pixels of the image; the version block lies between the
    // compact and the full one.
    float logoCompact = 0.0f, logoFull = 0.0f;
};

// The percentage sets the UI scale and also multiplies the window, so 200 gives a 2400 by 1400
// editor and offsets known at 100 percent can simply be doubled.
Snapshot snapshot (int percent, int skin, bool scopeShown, const juce::String& name)
{
    test::ScopedUiScale scale (percent);
    test::ScopedSkin theme (skin);
    auto& settings = AppSettings::instance ();
    // The settings object outlives this function, so the old value is kept and written back at the
    // end. The new value goes in before the editor is built, so that its first layout already uses
    // it.
    const bool savedScope = settings.headerScopeShown;
    settings.headerScopeShown = scopeShown;

    QuirkstaveAudioProcessor processor;
    processor.getParts ().getEditorHandOver ().outputModeChosen =
        true; // a slow build would otherwise meet the first-run chooser
    Snapshot out;
    {
        // This block ends the editor's life before the processor's and while the scope setting
        // still has the requested value. What the caller needs is therefore stored in out before
        // the closing brace.
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200 * percent / 100, 700 * percent / 100);
        (void) editor.createComponentSnapshot (editor.getLocalBounds ());
        test::pumpMessages (50); // the relayout the first paint posts
        // A scale factor of 1 gives one image pixel per component unit, so header coordinates
        // serve directly as pixel indices.
        out.image = editor.createComponentSnapshot (editor.getLocalBounds (), true, 1.0f);
        out.layout = editor.getHeader ().getLayout ();
        out.placement = editor.getHeader ().getPlacement ();
        out.logoCompact = editor.getHeader ().getLogoCompactWidth ();
        out.logoFull = editor.getHeader ().getLogoFullWidth ();
    }
    settings.headerScopeShown = savedScope;
    test::writePng (out.image, name);
    return out;
}

// Compares channel by channel and leaves alpha out. The byte values are promoted to int before
// subtracting, so 10 against 12 gives -2 and a distance of 2 instead of wrapping round.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed () - b.getRed ()) <= tolerance && std::abs (a.getGreen () - b.getGreen ()) <= tolerance
           && std::abs (a.getBlue () - b.getBlue ()) <= tolerance;
}

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c, int tolerance)
{
    int n = 0;
    // Clipping keeps the loops inside the image; an area that lies wholly outside becomes empty
    // and counts 0.
    area = area.getIntersection (image.getBounds ());
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            n += near (image.getPixelAt (x, y), c, tolerance) ? 1 : 0;
    return n;
}
} // namespace

TEST (EditorPaint, HeaderBandGradientVersionAndStateLabel)
{
    for (int percent : {100, 200})
        for (int skin : {0, 1})
        {
            const auto name = juce::String ("editor-") + (skin == 0 ? "dark-" : "light-") + juce::String (percent);
            const auto shot = snapshot (percent, skin, false, name);
            // The offsets below are written for 100 percent and multiplied by s. The header height
            // hh is thus 48 at 100 percent and 96 at 200.
            const float s = percent / 100.0f;
            const int hh = (int) (48.0f * s);
            // The skin chosen inside snapshot ended with that call, so it is selected again;
            // otherwise the theme colour read next could belong to another skin than the picture.
            test::ScopedSkin theme (skin);
            const auto T = Theme::get ().currentSkin ().topBarBackground ();
            // The header's brightness, not the skin index, selects the expected text colours, the
            // grey of the dot and the kind of shadow check.
            const bool light = T.getBrightness () > 0.5f;
            const auto& img = shot.image;
            SCOPED_TRACE (name.toStdString ());

            // The header gradient: T brightened by 0.028 at the top, darkened by 0.042 at the bottom.
            // (Row 3 and column 3 lie inside the window frame's bevel.)
            EXPECT_TRUE (near (img.getPixelAt (3, 3), brighterBy (T, 0.028f), 2))
                << img.getPixelAt (3, 3).toDisplayString (true);
            // Row hh - 1 is the last row of the band, 47 at 100 percent, where the gradient has
            // reached its darkest value.
            EXPECT_TRUE (near (img.getPixelAt (3, hh - 1), darkerBy (T, 0.042f), 2))
                << img.getPixelAt (3, hh - 1).toDisplayString (true) << " want "
                << darkerBy (T, 0.042f).toDisplayString (true);

            // The version number and the badge lie in the version block right of the mark.
            const int vx = (int) (shot.logoCompact + 14.0f * s);
            // Starts 2 units before vx. The added 8 units of width put the right edge 6 units past
            // the full logo width, which leaves room for soft glyph edges.
            const juce::Rectangle<int> block (vx - (int) (2.0f * s), 0, (int) (shot.logoFull - vx) + (int) (8.0f * s),
                                              hh);
            const auto versionColour = light ? juce::Colour (0xff111111) : juce::Colour (0xfffbbf24);
            const auto textColour = light ? juce::Colours::black : juce::Colours::white;
            EXPECT_TRUE (shot.layout.showVersion);
            // Small antialiased text: count the pixels that come close to the colour.
            EXPECT_GT (countNear (img, block, versionColour, 70), 4) << "the badge in its colour";
            EXPECT_GT (countNear (img, block, textColour, 70), 4) << "the number in the text colour";
            // Stops 4 units before vx, 2 units short of the block above, so the badge's own edge
            // pixels cannot spoil the demand for exactly zero matches.
            EXPECT_EQ (countNear (img, {0, 0, vx - (int) (4.0f * s), hh}, juce::Colour (0xfffbbf24), 30), 0)
                << "nothing amber left of the block";

            // The state label's dot: "IDLE" grey, made to contrast with the header.
            const auto idle = ensureContrast (juce::Colour (light ? 0xff555555 : 0xff94a3b8), T);
            // The sample lies 3 units right of the left block and one unit below the header's
            // middle: row 25 at 100 percent, row 50 at 200.
            const int dotX = (int) (shot.layout.leftBlockWidth + 3.0f * s);
            const int dotY = (int) (hh / 2.0f - 2.0f * s + 3.0f * s);
            EXPECT_TRUE (near (img.getPixelAt (dotX, dotY), idle, 16))
                << img.getPixelAt (dotX, dotY).toDisplayString (true);
            const juce::Rectangle<int> word ((int) (shot.layout.leftBlockWidth + 10.0f * s),
                                             (int) (hh / 2.0f - 6.0f * s), (int) (40.0f * s), (int) (14.0f * s));
            EXPECT_GT (countNear (img, word, idle.withAlpha ((juce::uint8) 217), 70), 1) << "the word beside the dot";

            // Shadows only on a dark header: under the pill the band is darker than beside it.
            const auto pill = shot.placement.pill;
            // Both samples share one row, so the vertical gradient contributes the same amount to
            // each and the comparison is left with the shadow.
            const int y = pill.getBottom () + (int) (2.0f * s);
            const auto under = img.getPixelAt (pill.getCentreX (), y), beside = img.getPixelAt (3, y);
            if (light)
                EXPECT_TRUE (near (under, beside, 2));
            else
                EXPECT_LT (under.getBrightness (), beside.getBrightness () - 0.004f);
        }
}

// Looks for the grey inside the scope's own rectangle instead of beside the left block. More than
// three pixels within 40 of the colour are enough for such small text.
TEST (EditorPaint, TheScopeCarriesTheLabelWhenItIsShown)
{
    const auto shot = snapshot (100, 0, true, "editor-dark-100-scope");
    EXPECT_TRUE (shot.layout.showScope);
    // The editor leaves the label to the scope: the scope's strip holds the grey label.
    const auto idle = ensureContrast (juce::Colour (0xff94a3b8), Theme::get ().currentSkin ().topBarBackground ());
    EXPECT_GT (countNear (shot.image, shot.placement.scope, idle, 40), 3);
}

// Follows the header's rebuild counter through an unchanged repaint, a change of skin and the
// return to the first skin, and checks by pixels that the cached picture is the right one each
// time.
TEST (EditorPaint, MarkIsRebuiltOnlyWhenItsColoursChange)
{
    test::ScopedUiScale scale (100);
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 700);
    (void) editor.createComponentSnapshot ({0, 0, 400, 48});
    test::pumpMessages (20); // the relayout the first paint posts
    const auto first = editor.createComponentSnapshot ({0, 0, 400, 48});
    // Read after the second paint, so rebuilds caused by the first paint and its relayout do not
    // count against the repaint that follows.
    const int rebuilds = editor.getHeader ().getCacheRebuilds ();
    const auto again = editor.createComponentSnapshot ({0, 0, 400, 48});
    EXPECT_EQ (editor.getHeader ().getCacheRebuilds (), rebuilds) << "a steady header repaints from its cache";
    // Samples every seventh column, 0 to 399, along the middle row of the 48 pixel header: 58
    // points that must be identical, with no tolerance.
    for (int x = 0; x < 400; x += 7)
        EXPECT_EQ (first.getPixelAt (x, 24), again.getPixelAt (x, 24));
    {
        // The light skin lasts for this block alone; the final snapshot depends on the earlier
        // skin being back.
        test::ScopedSkin light (1);
        const auto lit = editor.createComponentSnapshot ({0, 0, 400, 48});
        EXPECT_GT (editor.getHeader ().getCacheRebuilds (), rebuilds) << "a new skin repaints the header";
        EXPECT_NE (lit.getPixelAt (3, 24), first.getPixelAt (3, 24));
    }
    const auto back = editor.createComponentSnapshot ({0, 0, 400, 48});
    for (int x = 0; x < 400; x += 7)
        EXPECT_EQ (back.getPixelAt (x, 24), first.getPixelAt (x, 24)) << x;
}

// Times are printed with two decimals, so 12.345678 becomes 12.35. One space is put between the
// label and the number, which turns the two trailing spaces of the first label into three, and the
// last argument lands between "ms" and the line break.
TEST (EditorPaint, PerformanceOverlayLines)
{
    const struct
    {
        float ms;
        const char* text;
    } table[] = {{3.0f, "PAINT   3.00 ms\n"},
                 {0.5f, "PAINT   0.50 ms\n"},
                 {12.345678f, "PAINT   12.35 ms\n"},
                 {-1.25f, "PAINT   -1.25 ms\n"}};
    for (const auto& row : table)
        EXPECT_EQ (perftrace::perfOverlayLine ("PAINT  ", row.ms, ""), row.text);
    EXPECT_EQ (perftrace::perfOverlayLine ("  synth ", 1.0f, " !"), "  synth  1.00 ms !\n");
}

TEST (EditorPaint, TheMidiEffectEditionHasNoScopeNoSynthTabAndItsOwnBadge)
{
    test::ScopedUiScale scale (100);
    test::ScopedSkin dark (0);
    QuirkstaveAudioProcessor processor (QuirkstaveAudioProcessor::Edition::midiEffect);
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 700);
    (void) editor.createComponentSnapshot (editor.getLocalBounds ());
    test::pumpMessages (50);
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds ());
    test::writePng (image, "editor-midifx-100");
    const auto& layout = editor.getHeader ().getLayout ();
    EXPECT_FALSE (layout.showScope);
    EXPECT_EQ (layout.synthTabWidth, 0);
    // Five widths of 28 make 140 pixels at 100 percent.
    EXPECT_EQ (editor.getHeader ().getPlacement ().transportGroup.getWidth (), 5 * 28);
    // The badge sits in the version block in amber.
    const int vx = (int) (editor.getHeader ().getLogoCompactWidth () + 14.0f);
    // The same block as in the header test with s at 1: from 2 pixels before vx to 6 past the full
    // logo width.
    EXPECT_GT (countNear (image, {vx - 2, 0, (int) (editor.getHeader ().getLogoFullWidth () - vx) + 8, 48},
                          juce::Colour (0xfffbbf24), 70),
               4);
}

TEST (EditorPaint, ATriggerPatternOpenedInTheRollDrawsItsNotesInTheTriggerColour)
{
    test::ScopedSkin theme (0);
    QuirkstaveAudioProcessor processor;
    processor.getParts ().getEditorHandOver ().outputModeChosen = true;
    processor.ensurePatternExists ();
    auto& arrangement = processor.getParts ().getArrangement ();
    const int plainId = arrangement.addPattern ("Plain", 16.0).id;
    auto& triggers = arrangement.addPattern ("Triggers", 16.0);
    triggers.trig = true;
    // The ids are kept for the later lookups and for opening the patterns in the roll.
    const int triggersId = triggers.id;

    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1200, 700);
    (void) editor.createComponentSnapshot (editor.getLocalBounds ());
    test::pumpMessages (50);
    auto& roll = editor.getPianoRoll ();
    const auto area = roll.getGeometry ().noteArea ();
    // Pitch and beat are taken from the centre of the visible note area, so the test does not
    // depend on which range the roll shows at first. Rounding down puts the note on a whole beat.
    const int pitch = roll.getGeometry ().yToNoteNumber (area.getCentreY ());
    const double beat = std::floor (roll.getGeometry ().xToBeat (area.getCentreX ()));
    // Both patterns get the same note, which leaves the trig flag as the difference between the
    // two pictures.
    for (const int id : {plainId, triggersId})
        arrangement.findPattern (id)->getSequence ().addNoteAt (pitch, beat, 2.0);

    const auto trigger = RollTheme::noteColour (true);
    const auto notePixelsInTriggerColour = [&] (int id)
    {
        editor.openPatternInRoll (id, 0.0);
        const auto image = roll.createComponentSnapshot (roll.getLocalBounds (), true, 1.0f);
        // Read after the pattern is opened, so the rectangle fits the view in which the snapshot
        // was taken.
        const auto& geo = roll.getGeometry ();
        // Higher pitches lie further up, so the top of the row for pitch - 1 is the note's lower
        // edge. The right edge is 2 beats on, the note's length, and 3 pixels come off each side
        // to leave the border out.
        auto body = juce::Rectangle<float>::leftTopRightBottom (geo.beatToX (beat), geo.noteNumberToY (pitch),
                                                                geo.beatToX (beat + 2.0), geo.noteNumberToY (pitch - 1))
                        .reduced (3.0f)
                        .toNearestInt ();
        // The body fades to the skin's note colour at its foot: its top half shows the pattern's colour.
        body = body.withHeight (body.getHeight () / 2);
        // Gives a whole percentage: 30 matches in a 20 by 5 area are 30 * 100 / 100 = 30. The
        // lower limit of 1 avoids a division by zero when the area is empty.
        return countNear (image, body, trigger, 24) * 100 / juce::jmax (1, body.getWidth () * body.getHeight ());
    };
    EXPECT_GT (notePixelsInTriggerColour (triggersId), 15) << "percent of the body's top half";
    EXPECT_LT (notePixelsInTriggerColour (plainId), 3) << "a plain pattern keeps the skin's note colour";
}
