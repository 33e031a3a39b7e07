/*
 * Draws the layers over the note grid: edge shadows, the gamepad cursor, scan boxes, pointer
 * guides, pitch markers, a hold ring and the file-drop preview. A pass takes its positions from
 * the shared geometry and its state from the view, and draws straight into g. Two passes also
 * leave something behind: the left shadow can hand its picture to the held frame instead of
 * drawing it everywhere at once, and the scan boxes record the rectangle of their cancel button.
 */
#include "appearance/Theme.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RollPainter.h"
#include "model/CurveMath.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// The grid's columns from the note area down to the roll's bottom, in whole pixels.
juce::Rectangle<int> gridColumn (const RollGeometry& geo)
{
    const auto area = geo.noteArea ();
    // Capping the top at the roll's height keeps the rectangle from getting a negative height.
    // With a height of 300, a note area starting at 40.4 gives top 40 and height 260, and one
    // starting at 320 gives top 300 and height 0.
    const int top = (int) std::round (juce::jmin (area.getY (), (float) geo.height));
    return {(int) std::round (area.getX ()), top, (int) std::round (area.getWidth ()), geo.height - top};
}
} // namespace

// Keeps a cached picture of the shadow, then takes one of two ways: the held frame accepts the
// picture and blends it later, or the background is settled and the picture drawn now.
void LeftEdgeShadowPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto area = geometry.noteArea ();
    if (area.getHeight () <= 0.0f)
        return;
    // A picture of the gradient, so that a frame whose rows wait for the notes blends it with
    // them and any other frame draws the same pixels.
    const float s = juce::jlimit (1.0f, 4.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ());
    // Sizes are in physical pixels, rounded up so that a part pixel at the edge is still covered:
    // at scale 1.5 the 7 units need 10.5 pixels and get 11.
    const int w = (int) std::ceil (7.0f * s), h = juce::jmax (1, (int) std::ceil (area.getHeight () * s));
    // The scale is compared as well as the size, because two scales can round up to the same width
    // (1.5 and 1.55 both give 11) while the gradient inside differs.
    if (! image.isValid () || image.getWidth () != w || image.getHeight () != h || imageScale != s)
    {
        // The picture is cleared to transparent, as the gradient is blended onto it and would
        // otherwise mix with whatever the memory held.
        image = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType ());
        imageScale = s;
        ++picturesMade;
        juce::Graphics ig (image);
        // From here the drawing is in component units, so the gradient and the rectangle keep
        // their 7 units at any scale.
        ig.addTransform (juce::AffineTransform::scale (s));
        ig.setGradientFill (
            juce::ColourGradient (juce::Colour (0x38000000), 0.0f, 0.0f, juce::Colour (0x00000000), 7.0f, 0.0f, false));
        ig.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 7.0f, area.getHeight ()));
    }
    // Scaling by 1/s undoes the picture's own scale: at scale 2 its 14 pixels cover 7 units again,
    // one picture pixel to one screen pixel.
    const auto placed = juce::AffineTransform::scale (1.0f / s).translated (area.getX (), area.getY ());
    // JUCE draws images with the opacity of the current colour, so an opaque one is set first; a
    // translucent colour left by earlier drawing would fade the shadow.
    g.setColour (juce::Colours::black);
    auto& held = heldFrame;
    // The order of the tests matters: prepare comes last, so it runs just when the frame is held,
    // its marks are held too and the profile's probe is off. If it returns false, the direct way
    // below is taken.
    if (held.held () && held.marksHeld && ! profile.probe.active && held.edgeShadow.prepare (g, image, placed))
    {
        held.shadowHeld = true;
        // Rows written already get it now, over what they hold.
        for (const auto& [top, bottom] : held.settledRows)
        {
            // Settled rows are kept as device pixels, so they are turned back into component units
            // for the clip. Their top and height are used, while the columns come from the note
            // area.
            const auto rows = held.marks.fromDevice ({0.0f, (float) top, 1.0f, (float) (bottom - top)});
            // Restores the clip after each band. Without it the next band would be cut by the last
            // one's clip, and separate bands would end up with nothing to draw in.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (
                juce::Rectangle<float> (area.getX (), rows.getY (), 7.0f, rows.getHeight ()).toNearestInt ());
            g.drawImageTransformed (image, placed);
        }
        return;
    }
    // Nothing is held on this way, so an earlier held shadow is let go. The background is settled
    // before the picture is drawn, because the shadow has to lie over it.
    held.edgeShadow.release ();
    settleBackground ();
    g.drawImageTransformed (image, placed);
}

// Fades from 20% black at the header's lower edge to clear. The depth follows the interface scale,
// 10.5 units at 1.5, and the strip starts right of the keys so that they stay unshaded.
void TopEdgeShadowPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const float s = geometry.uiScale, header = (float) geometry.headerHeight;
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.2f), 0.0f, header,
                                             juce::Colours::black.withAlpha (0.0f), 0.0f, header + 7.0f * s, false));
    g.fillRect (juce::Rectangle<float> ((float) geometry.keysWidth, header, (float) (getWidth () - geometry.keysWidth),
                                        7.0f * s));
}

// Builds the note name, octave and beat: pitch 61 at beat 2.5 gives "C#4  2.50b", since 61 % 12 is
// 1 and 61 / 12 - 1 is 4. The pitch is limited to 0..127 first, as a negative one would index
// outside the table.
juce::String gamepadCursorLabel (int pitch, double beat)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int p = juce::jlimit (0, 127, pitch);
    return juce::String (names[p % 12]) + juce::String (p / 12 - 1) + "  " + juce::String (beat, 2) + "b";
}

// Draws a cross with an open centre on the cursor's beat and row, a faint box for the length of
// the note to come, and the label above. The strokes, box and label take their strength from one
// pulse, or two for the box.
void GamepadOverlayPass::paintGamepadCursor (juce::Graphics& g, const OverlayState& o, float rowHeight,
                                             juce::Colour colour)
{
    const float x = geometry.beatToX (o.gamepadBeat), top = geometry.noteNumberToY (o.gamepadNote);
    const float cy = top + rowHeight / 2.0f;
    // The phase is counted in turns. A quarter turn gives full strength and three quarters give
    // 0.3, so the cursor dims but doesn't vanish.
    const float pulse = std::sin (o.gamepadPulse * juce::MathConstants<float>::twoPi) * 0.35f + 0.65f;
    const auto stroke = colour.withAlpha (pulse);
    // The opening is 30% of the row height, held between 3 and 8 pixels: a row of 20 gives 6, a
    // row of 5 gives 3 and a row of 40 gives 8.
    const float gap = rowHeight * 0.3f < 3.0f ? 3.0f : juce::jmin (8.0f, rowHeight * 0.3f);

    g.setColour (stroke);
    g.drawLine (x - 8.0f - gap, cy, x - gap, cy, 1.5f);
    g.drawLine (x + gap, cy, x + 8.0f + gap, cy, 1.5f);
    g.drawLine (x, cy - 8.0f - gap, x, cy - gap, 1.5f);
    g.drawLine (x, cy + gap, x, cy + 8.0f + gap, 1.5f);

    const float right = geometry.beatToX (o.gamepadBeat + o.gamepadLength);
    // A very short length still gets a box 6 pixels wide, so that it can be seen when zoomed out.
    const juce::Rectangle<float> box (x, top + 1.0f, juce::jmax (6.0f, right - x), rowHeight - 2.0f);
    g.setColour (colour.withAlpha (pulse * 0.12f));
    g.fillRoundedRectangle (box, 2.0f);
    g.setColour (colour.withAlpha (pulse * 0.45f));
    g.drawRoundedRectangle (box, 2.0f, 1.0f);

    g.setColour (stroke);
    g.setFont (fonts.get (RollFonts::app, 10.0f));
    // The text box is 12 high and starts 14 above the tip of the cross's upper arm, which leaves 2
    // pixels between them at any row height.
    g.drawText (gamepadCursorLabel (o.gamepadNote, o.gamepadBeat),
                juce::Rectangle<int> ((int) (x - 40.0f), (int) (cy - 8.0f - gap - 14.0f), 80, 12),
                juce::Justification::centred, true);
}

// Needs both the active and the shown flag. The cursor goes first, then the D-pad hint below it
// and the selection box, so these two lie over the cursor where they meet.
void GamepadOverlayPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& o = view.overlays;
    if (! o.gamepadActive || ! o.gamepadCursorShown)
        return;
    const auto& geo = geometry;
    const float rowH = geo.pixelsPerRow ();
    const auto accent = Theme::get ().accent ();
    const float cx = geo.beatToX (o.gamepadBeat), cy = geo.noteNumberToY (o.gamepadNote);

    paintGamepadCursor (g, o, rowH, accent);

    // Sizes the pill to its text, with 6 pixels to spare on either side, and centres it on
    // centreX. It leaves its own colour and font set in g, so later drawing must choose its own.
    const auto pill = [&] (const juce::String& text, float centreX, float top)
    {
        const auto font = fonts.get (RollFonts::appBold, 10.0f);
        const float w = font.getStringWidthFloat (text) + 12.0f;
        const juce::Rectangle<float> r (centreX - w / 2.0f, top, w, 16.0f);
        g.setColour (juce::Colour (0xdd0a1520));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (accent);
        g.setFont (font);
        g.drawText (text, r, juce::Justification::centred, false);
    };
    // Mode 0 shows no hint, 2 shows the move hint, and any other value shows the length hint.
    if (o.gamepadDpadMode != 0)
        pill (o.gamepadDpadMode == 2
                  ? juce::String ("MOVE  (D-pad)")
                  : juce::String (juce::CharPointer_UTF8 ("LENGTH  (D-pad \xe2\x86\x90\xe2\x86\x92)")),
              cx, cy + rowH + 12.0f);
    if (o.gamepadBoxSelect)
    {
        const float xa = geo.beatToX (o.gamepadBoxAnchorBeat), ya = geo.noteNumberToY ((int) o.gamepadBoxAnchorNote);
        const float xc = cx, yc = cy + rowH;
        // The smaller corner and the absolute differences give a rectangle with no negative side,
        // whichever way the cursor has gone from the anchor.
        const juce::Rectangle<float> box (juce::jmin (xa, xc), juce::jmin (ya, yc), std::abs (xc - xa),
                                          std::abs (yc - ya));
        g.setColour (accent.withAlpha (0.12f));
        g.fillRect (box);
        g.setColour (accent.withAlpha (0.6f));
        g.drawRect (box, 1.5f);
        const size_t selected = view.selectedNoteIds.size ();
        // An empty selection gets no count. The pill is 16 high and starts 18 above the box, so a
        // gap of 2 remains.
        if (selected > 0)
            pill (juce::String ((int) selected) + " selected", box.getCentreX (), box.getY () - 18.0f);
    }
}

// Shows the progress box while a scan runs, otherwise the memory message if that flag is set;
// progress wins when both are set.
void ScanBoxesPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& o = view.overlays;
    const auto area = geometry.noteArea ();
    const float cx = area.getCentreX (), cy = area.getCentreY ();
    // Cleared on every paint, so that a cancel button from an earlier frame doesn't stay recorded
    // once the progress box is gone.
    painted.scanCancelRect = {};
    if (o.scanAnalysing)
    {
        const juce::Rectangle<float> box (cx - 120.0f, cy - 22.0f, 240.0f, 44.0f);
        g.setColour (juce::Colour (0xee0a1520));
        g.fillRoundedRectangle (box, 8.0f);
        g.setColour (juce::Colour (0x44ffffff));
        g.drawRoundedRectangle (box, 8.0f, 1.0f);
        g.setColour (juce::Colour (0xff7dd3fc));
        g.setFont (fonts.get (RollFonts::appBold, 10.0f));
        // The percentage is cut down, not rounded: 0.996 reads 99%, and 100% waits until the
        // progress reaches 1.
        g.drawText ("Analyzing... " + juce::String ((int) (o.scanProgress * 100.0f)) + "%",
                    juce::Rectangle<float> (cx - 120.0f, cy - 22.0f, 240.0f, 16.0f), juce::Justification::centred,
                    false);
        g.setColour (juce::Colour (0x33ffffff));
        g.fillRoundedRectangle (cx - 110.0f, cy - 12.0f, 220.0f, 24.0f, 4.0f);
        const float wp = o.scanProgress * 220.0f;
        // A filled part of 2 pixels or less, under about 1% of the 220, is left out, as it is too
        // narrow for corners of radius 4.
        if (wp > 2.0f)
        {
            g.setColour (juce::Colour (0xff22d3ee));
            g.fillRoundedRectangle (cx - 110.0f, cy - 12.0f, wp, 24.0f, 4.0f);
            const float t = (float) juce::Time::getMillisecondCounter ();
            // The gloss on the bar's upper left swings between clear and 30% white about every 1.6
            // seconds. It follows the clock, so it moves just as often as the pass is repainted.
            g.setColour (juce::Colours::white.withAlpha (0.3f * (0.5f + 0.5f * std::sin (0.004f * t))));
            g.fillRoundedRectangle (cx - 110.0f, cy - 12.0f, wp / 2.0f, 12.0f, 4.0f);
        }
        // The button sits 4 pixels right of the box, whose edge is at cx + 120. The recorded
        // rectangle is also the one drawn, so the two can't drift apart.
        painted.scanCancelRect = {cx + 124.0f, cy - 8.0f, 16.0f, 16.0f};
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRoundedRectangle (painted.scanCancelRect, 3.0f);
        g.setColour (juce::Colours::white);
        g.drawText ("X", painted.scanCancelRect, juce::Justification::centred, false);
    }
    else if (o.scanOutOfMemory)
    {
        const juce::Rectangle<float> box (cx - 150.0f, cy - 20.0f, 300.0f, 40.0f);
        g.setColour (juce::Colour (0xee1a0a0a));
        g.fillRoundedRectangle (box, 8.0f);
        g.setColour (juce::Colour (0xaaef4444));
        g.drawRoundedRectangle (box, 8.0f, 1.0f);
        g.setColour (juce::Colour (0xfffca5a5));
        g.setFont (fonts.get (RollFonts::appBold, 9.0f));
        g.drawText (juce::String (juce::CharPointer_UTF8 ("Scan failed \xe2\x80\x94 not enough memory")),
                    juce::Rectangle<float> (cx - 150.0f, cy - 20.0f, 300.0f, 22.0f), juce::Justification::centred,
                    false);
        g.setColour (juce::Colour (0xaaef4444));
        g.setFont (fonts.get (RollFonts::app, 7.5f));
        g.drawText ("Try a larger FFT size or shorter audio file",
                    juce::Rectangle<float> (cx - 150.0f, cy - 2.0f, 300.0f, 22.0f), juce::Justification::centred,
                    false);
    }
}

// Draws lines through the pointer's position, dashed amber for tool 3 and solid cyan for the
// others. The two directions are tested apart, so a pointer over the keys can still have its
// horizontal line.
void PointerGuidesPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& o = view.overlays;
    if (! o.guidesVisible)
        return;
    const auto area = geometry.noteArea ();
    const float width = (float) getWidth (), height = (float) getHeight ();
    // No vertical line when the pointer is over the keys or beyond the right edge; the limits
    // themselves count as inside.
    const bool vertical = (float) geometry.keysWidth <= o.guideX && o.guideX <= width;
    const bool horizontal = (float) geometry.headerHeight <= o.guideY && o.guideY <= height;
    if (currentTool == 3)
    {
        // Dashes of 5 pixels with gaps of 4; the 2 passed with the array is its length and must
        // change with it.
        const float dashes[] = {5.0f, 4.0f};
        const juce::Colour amber (0xfffbbf24);
        if (vertical)
        {
            // The half pixel puts the thin line in the middle of a pixel column, 120.8 becoming
            // 120.5, so at scale 1 it isn't smeared over two columns.
            const float x = std::floor (o.guideX) + 0.5f;
            g.setColour (amber);
            g.drawDashedLine ({x, area.getY (), x, height}, dashes, 2, 0.6f);
        }
        if (horizontal)
        {
            const float y = std::floor (o.guideY) + 0.5f;
            g.setColour (amber.withAlpha (0.55f));
            g.drawDashedLine ({area.getX (), y, area.getRight (), y}, dashes, 2, 0.5f);
        }
        return;
    }
    g.setColour (juce::Colour (0xff00e5ff).withAlpha (0.7f));
    if (vertical)
        g.drawVerticalLine ((int) o.guideX, area.getY (), height);
    if (horizontal)
        g.drawHorizontalLine ((int) o.guideY, area.getX (), area.getRight ());
}

// Marks pitches at the right edge of the keys, each dot with a short tick into the grid: first the
// detected voice, then the held input pitches, which also need an attached host.
void KeysPitchMarkersPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& keys = view.keys;
    const float k = (float) geometry.keysWidth, header = (float) geometry.headerHeight, height = (float) getHeight ();
    // Both limits are left out, so a marker centred on the header or beyond the bottom is skipped.
    const auto inside = [&] (float y) { return header < y && y < height; };
    // A pitch of zero or less stands for no detected voice and draws nothing, not even the output
    // dot.
    if (keys.voiceDetectedPitch > 0.0f)
    {
        const float y = rowCentreOf (keys.voiceDetectedPitch);
        if (inside (y))
        {
            // The output dot appears once it is more than 0.03 away from the detected pitch: 60.02
            // against 60 shows one dot, 60.05 shows two. It is painted first, so the detected dot
            // lies on top where they overlap.
            if (keys.voiceOutputPitch > 0.0f && std::abs (keys.voiceOutputPitch - keys.voiceDetectedPitch) > 0.03f)
            {
                g.setColour (juce::Colour (0xaa94a3b8));
                g.fillEllipse (k - 9.0f, rowCentreOf (keys.voiceOutputPitch) - 3.0f, 6.0f, 6.0f);
            }
            g.setColour (juce::Colour (0x5522c55e));
            g.fillRect (juce::Rectangle<float> (k, y - 0.75f, 26.0f, 1.5f));
            g.setColour (juce::Colour (0xff22c55e));
            g.fillEllipse (k - 10.0f, y - 4.0f, 8.0f, 8.0f);
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.drawEllipse (k - 10.0f, y - 4.0f, 8.0f, 8.0f, 1.0f);
        }
    }
    if (! view.hostAttached || keys.heldInputPitches.mask == 0)
        return;
    const auto accent = Theme::get ().accent ();
    // Bit i of the mask says whether pitches[i] counts: a mask of 5 draws slots 0 and 2, and the
    // rest may hold old values.
    for (int i = 0; i < 16; ++i)
        if ((keys.heldInputPitches.mask >> i) & 1u)
        {
            const float y = rowCentreOf (keys.heldInputPitches.pitches[(size_t) i]);
            // Goes on to the next slot, as another held pitch may still be in sight.
            if (! inside (y))
                continue;
            g.setColour (accent.withAlpha (0.3f));
            g.fillRect (juce::Rectangle<float> (k, y - 0.75f, 22.0f, 1.5f));
            g.setColour (accent);
            g.fillEllipse (k - 10.0f, y - 4.0f, 8.0f, 8.0f);
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.drawEllipse (k - 10.0f, y - 4.0f, 8.0f, 8.0f, 1.0f);
        }
}

// Two separate marks share the held note's id: a ring that fills while a press is held, and dots
// on the ends of a dragged segment. The second doesn't need the hold to be armed.
void HoldRingPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& o = view.overlays;
    const auto accent = Theme::get ().accent ();
    if (o.pointSelectHoldArmed && o.pointSelectHoldNoteId >= 0)
    {
        // The share of the 1300 ms hold that has passed, 0.5 after 650 ms; the limit keeps a full
        // ring from running on past its end.
        const float p = juce::jlimit (
            0.0f, 1.0f, (float) (juce::Time::getMillisecondCounter () - o.pointSelectHoldStartMs) / 1300.0f);
        // Nothing shows for the first 156 ms, so a quick click doesn't flash a ring.
        if (p >= 0.12f)
        {
            // Fades the ring in from 12% to 35% of the hold, reaching full strength after about
            // 455 ms.
            const float a = juce::jlimit (0.0f, 1.0f, (p - 0.12f) / 0.23f);
            const float cx = o.pointSelectHoldX + 16.0f, cy = o.pointSelectHoldY - 16.0f;
            g.setColour (juce::Colour (0x66000000).withMultipliedAlpha (a));
            g.fillEllipse (cx - 13.0f, cy - 13.0f, 26.0f, 26.0f);
            g.setColour (juce::Colour (0x66ffffff).withMultipliedAlpha (a));
            g.drawEllipse (cx - 11.0f, cy - 11.0f, 22.0f, 22.0f, 2.0f);
            juce::Path arc;
            // JUCE measures the angle clockwise from the top, so at 0.5 the right half of the ring
            // is filled. The radius matches the pale track beneath.
            arc.addCentredArc (cx, cy, 11.0f, 11.0f, 0.0f, 0.0f, juce::MathConstants<float>::twoPi * p, true);
            g.setColour (accent.withAlpha (a));
            g.strokePath (arc,
                          juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
    const auto& marks = view.gestures;
    if (! marks.segmentDragActive || o.pointSelectHoldNoteId < 0)
        return;
    for (const auto& note : notes)
        if (note.id == o.pointSelectHoldNoteId)
        {
            const float x0 = geometry.beatToX (note.start), w = geometry.pixelsPerBeat () * (float) note.len;
            const float yc = geometry.pitchToY (note.exactPitch ()) + geometry.pixelsPerRow () / 2.0f;
            // The indices are checked against the note's current points, since either may be
            // negative or past the end; such an end is skipped and the other still drawn.
            for (int index : {marks.segmentStartIndex, marks.segmentEndIndex})
                if (index >= 0 && index < (int) note.PP.size ())
                {
                    const auto& point = note.PP[(size_t) index];
                    // A point's t is a share of the note's length: 0.25 in a note 80 pixels wide
                    // lies 20 pixels from its start.
                    const float x = x0 + w * (float) point.t;
                    // The point's p is an offset from the note's own pitch, so it is added as a
                    // height to the row's centre.
                    const float y = yc + geometry.pitchOffsetToDeltaY (note.exactPitch (), point.p);
                    g.setColour (juce::Colour (0x44fbbf24));
                    g.fillEllipse (x - 8.0f, y - 8.0f, 16.0f, 16.0f);
                    g.setColour (juce::Colour (0xfffbbf24));
                    g.fillEllipse (x - 5.0f, y - 5.0f, 10.0f, 10.0f);
                }
            break;
        }
}

// Shows where the dropped notes would land once a preview with notes is ready; until then, or when
// the preview is empty, a general invitation to drop.
void DropOverlayPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& o = view.overlays;
    if (! o.fileDragOver)
        return;
    const auto& geo = geometry;
    const auto area = geo.noteArea ();
    const float rowH = geo.pixelsPerRow (), ppb = geo.pixelsPerBeat ();
    const juce::Colour cyan (0xff00e5ff);
    if (o.dropPreviewReady && ! o.dropPreviewNotes.empty ())
    {
        g.setColour (cyan.withAlpha (0.06f));
        g.fillRect (area);
        {
            juce::Graphics::ScopedSaveState state (g);
            // Keeps the preview off the keys and the header. The clip ends with this block, so the
            // count beside the mouse may lie over them.
            g.reduceClipRegion (gridColumn (geo));
            for (const auto& n : o.dropPreviewNotes)
            {
                // A transposed pitch beyond the range lands on the end row: 120 raised by 12 is
                // drawn at 127.
                const int p = juce::jlimit (0, 127, n.nn + o.dropPreviewTranspose);
                // Preview notes start relative to the drop: a start of 1 dropped at beat 8 is
                // drawn at beat 9.
                const float x = geo.beatToX (n.start + o.dropPreviewBeat), y = geo.noteNumberToY (p);
                const float w = ppb * (float) n.len;
                // Fewer than two points make no curve, so the note becomes a plain rounded box.
                if (n.PP.size () < 2)
                {
                    const juce::Rectangle<float> r (x + 2.0f, y + 2.0f, w - 4.0f, rowH - 4.0f);
                    g.setColour (cyan.withAlpha (0.2f));
                    g.fillRoundedRectangle (r, 3.0f);
                    g.setColour (cyan.withAlpha (0.5f));
                    g.drawRoundedRectangle (r, 3.0f, 1.0f);
                    continue;
                }
                // About one segment for every 3 pixels, 30 for a width of 90. The lower limit
                // keeps short notes smooth and the upper one bounds the work for very long notes.
                const int count = juce::jlimit (8, 400, (int) (w / 3.0f));
                juce::Path curve;
                // Runs through count itself, so that the curve reaches t = 1, the note's end.
                for (int i = 0; i <= count; ++i)
                {
                    const double t = (double) i / count;
                    const float px = x + w * (float) t;
                    // The curve gives an offset from the note's pitch, so p is added before the
                    // conversion, and half a row moves the line from the row's top to its middle.
                    const float py = geo.pitchToY (evaluatePitchCurve (n.PP, t) + p) + rowH / 2.0f;
                    i == 0 ? curve.startNewSubPath (px, py) : curve.lineTo (px, py);
                }
                g.setColour (cyan.withAlpha (0.3f));
                g.strokePath (curve, juce::PathStrokeType (juce::jmax (3.0f, rowH - 4.0f), juce::PathStrokeType::curved,
                                                           juce::PathStrokeType::rounded));
                g.setColour (cyan.withAlpha (0.7f));
                g.strokePath (curve, juce::PathStrokeType (1.0f));
            }
            const float x = geo.beatToX (o.dropPreviewBeat);
            const float dashes[] = {6.0f, 4.0f};
            g.setColour (cyan.withAlpha (0.65f));
            g.drawDashedLine ({x, area.getY (), x, (float) getHeight ()}, dashes, 2, 1.5f);
        }
        const juce::Rectangle<float> box ((float) o.dropMouseX + 14.0f, (float) o.dropMouseY - 28.0f, 80.0f, 22.0f);
        g.setColour (juce::Colour (0xdd0f172a));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (cyan.withAlpha (0.7f));
        g.drawRoundedRectangle (box, 4.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.setFont (fonts.get (RollFonts::appBold, 11.0f));
        g.drawText (juce::String ((int) o.dropPreviewNotes.size ()) + " notes", box, juce::Justification::centred,
                    false);
        return;
    }
    const auto accent = Theme::get ().accent ();
    g.setColour (accent.withAlpha (0.05f));
    g.fillRect (area);
    g.setColour (accent.withAlpha (0.55f));
    g.drawRoundedRectangle (area.reduced (3.0f), 8.0f, 1.6f);
    const juce::String text ("Drop audio to scan   |   images overlay");
    const auto font = fonts.get (RollFonts::ui, 14.0f);
    // Leaves 18 pixels on either side of the text. With a height of 38 and corners of 19 the ends
    // are full half circles.
    const float w = font.getStringWidthFloat (text) + 36.0f;
    const auto box = juce::Rectangle<float> (w, 38.0f).withCentre (area.getCentre ());
    g.setColour (juce::Colour (0xe0080c14));
    g.fillRoundedRectangle (box, 19.0f);
    g.setColour (accent.withAlpha (0.5f));
    // Half a pixel inwards keeps the whole 1-pixel outline on the filled shape.
    g.drawRoundedRectangle (box.reduced (0.5f), 19.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.92f));
    g.setFont (font);
    g.drawText (text, box, juce::Justification::centred, false);
}

} // namespace quirkstave
