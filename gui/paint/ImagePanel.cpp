/*
 * Draws a picture into the note area at a beat and pitch, sized along with the zoom, and a small
 * panel showing its settings. Both passes read the picture and its values from the same view, and
 * settle the frame's background before they draw. The panel goes below the scan panel if that has
 * a rectangle, so the rectangle must be current by then, and the panel records where each of its
 * controls ended up.
 */
#include "appearance/Theme.h"
#include "gui/paint/DialogPasses.h"

#include <cmath>

namespace quirkstave
{

void BackgroundImagePass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& image = view.backgroundImage;
    if (! view.backgroundImageShown || ! image.isValid ())
        return;

    PaintStageTimer t (&profile.groupMs[PaintProfile::image], profile.active);
    // The frame may be holding its background back for the notes' blend; written after the
    // picture, it would cover it.
    settleBackground ();
    juce::Graphics::ScopedSaveState state (g);
    const auto area = geometry.noteArea ();
    // In a window too short to reach the note area, this makes the clip height zero instead of
    // negative.
    const float top = juce::jmin (area.getY (), (float) geometry.height);
    g.reduceClipRegion (
        juce::Rectangle<float> (area.getX (), top, area.getWidth (), (float) geometry.height - top).toNearestInt ());

    const float x0 = geometry.beatToX (view.backgroundImageBeat);
    // The cast drops the fraction, so the picture moves by whole rows: a pitch of 60.7 places it
    // at 60.
    const float y0 = geometry.noteNumberToY ((int) view.backgroundImagePitch);
    // A size factor of 1 shows the picture's pixels at the zoom it was placed at.
    const float refPpb = (float) (geometry.width - geometry.keysWidth)
                         / ((float) view.imageBaseBeats / juce::jmax (0.001f, view.imageRefZoomX));
    // Pixels per row at the zoom of placing: 640 px of rows at zoom 2 show 128 / 2 = 64 rows of 10
    // px each.
    const float refPpr =
        (float) (geometry.height - geometry.headerHeight) / (128.0f / juce::jmax (0.001f, view.imageRefZoomY));
    // Both are divisors below. Written as negations, the tests also turn away NaN, besides the
    // zero or less that a window no larger than its keys or header gives.
    if (! (refPpb > 0.0f) || ! (refPpr > 0.0f))
        return;
    // A picture 400 px wide at scale 0.5, placed at 20 px per beat and seen at 30, is drawn 300 px
    // wide. Width and height follow their own zoom, so zooming one way stretches the picture.
    const float dw = (float) image.getWidth () * view.backgroundImageScaleW * geometry.pixelsPerBeat () / refPpb;
    const float dh = (float) image.getHeight () * view.backgroundImageScaleH * geometry.pixelsPerRow () / refPpr;
    g.setOpacity (juce::jlimit (0.0f, 1.0f, view.backgroundImageOpacity));
    g.drawImage (image, (int) x0, (int) y0, (int) dw, (int) dh, 0, 0, image.getWidth (), image.getHeight (), false);
    g.setOpacity (1.0f);
}

void ImagePanelPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    // Cleared ahead of the early return, so a closed panel leaves no areas from an earlier paint.
    for (auto& r : painted.imagePanelRects)
        r = {};
    painted.imagePanelBounds = {};
    if (! view.imagePanelOpen || ! view.backgroundImage.isValid ())
        return;

    settleBackground ();
    const float s = fonts.uiScale;
    const bool light = Theme::get ().isLight ();
    const float W = 150.0f * s, H = 210.0f * s;
    const auto area = geometry.noteArea ();
    const float x = area.getRight () - W - 8.0f * s;
    const auto scan = painted.scanPanel;
    const float y = ! scan.isEmpty () ? scan.getBottom () + 8.0f * s : area.getCentreY () - H / 2.0f;
    const juce::Rectangle<float> panel (x, y, W, H);

    g.setColour (juce::Colour (0xdd0a1520));
    g.fillRoundedRectangle (panel, 6.0f * s);
    g.setColour (juce::Colour (0x44ffffff));
    g.drawRoundedRectangle (panel, 6.0f * s, s);

    const auto titleFont = fonts.get (RollFonts::appBold, 9.0f);
    g.setFont (titleFont);
    g.setColour (juce::Colour (0xffa78bfa));
    g.drawText ("IMAGE",
                juce::Rectangle<float> (x + 6.0f * s, y + 4.0f * s, W - 12.0f * s,
                                        juce::jmax (12.0f * s, titleFont.getHeight () + 2.0f * s)),
                juce::Justification::centredLeft, false);

    const float innerX = x + 6.0f * s, innerW = W - 12.0f * s;
    const auto labelFont = fonts.get (RollFonts::app, 8.0f);
    // The label box grows with the font when 12 px x s is too low for it, and the track below
    // moves down by the same rule to stay clear.
    const float labelH = juce::jmax (2.0f * s + labelFont.getHeight (), 12.0f * s);
    const float trackOffset = juce::jmax (labelH + 1.0f * s, 13.0f * s), trackH = 6.0f * s;

    // Draws one slider and records it in slot rect. The bar and knob use the clamped position;
    // without a valueText the label shows the position as a percentage.
    auto sliderRow = [&] (float rowY, const juce::String& label, float position, juce::uint32 colour, size_t rect,
                          const juce::String& valueText)
    {
        g.setFont (labelFont);
        g.setColour (juce::Colour (light ? 0xff555555 : 0xffb0bec5));
        const juce::Rectangle<float> labelBox (innerX, rowY, innerW, labelH);
        g.drawText (label, labelBox, juce::Justification::centredLeft, false);
        const float p = juce::jlimit (0.0f, 1.0f, position);
        g.drawText (valueText.isNotEmpty () ? valueText : juce::String ((int) (position * 100.0f)) + "%", labelBox,
                    juce::Justification::centredRight, false);
        const float trackTop = rowY + trackOffset;
        g.setColour (juce::Colour (0x33ffffff));
        g.fillRoundedRectangle (innerX, trackTop, innerW, trackH, 3.0f * s);
        const float filled = p * innerW;
        g.setColour (juce::Colour (colour));
        g.fillRoundedRectangle (innerX, trackTop, filled, trackH, 3.0f * s);
        g.setColour (juce::Colour (light ? 0xff111111 : 0xfff1f5f9));
        g.fillEllipse (innerX + filled - 4.0f * s, trackTop - s, 8.0f * s, 8.0f * s);
        // The recorded area is the 6 px track with 4 px more above and below, all times s, so it
        // is easier to hit than the track.
        painted.imagePanelRects[rect] = {innerX, trackTop - 4.0f * s, innerW, 14.0f * s};
    };

    // The range of Position X. A timeline under two beats counts as one, which keeps the division
    // from meeting zero.
    const float T = geometry.timelineBeats < 2 ? 1.0f : (float) geometry.timelineBeats;
    const float r0 = y + 20.0f * s;
    const float positionX = view.backgroundImageBeat, positionY = view.backgroundImagePitch;
    const float scaleW = view.backgroundImageScaleW, scaleH = view.backgroundImageScaleH;
    sliderRow (r0, "Opacity", view.backgroundImageOpacity, 0xffa78bfa, 0, {});
    // The slider shows the share of the timeline and the text the beat itself: 8 of 32 beats fills
    // a quarter and reads "8.0b".
    sliderRow (r0 + 26.0f * s, "Position X", juce::jlimit (0.0f, 1.0f, positionX / T), 0xff38bdf8, 1,
               juce::String (positionX, 1) + "b");
    // The track spans pitches -20 to 147, so 63.5 sits in the middle; the text rounds it to 64.
    sliderRow (r0 + 52.0f * s, "Position Y", juce::jlimit (0.0f, 1.0f, (positionY + 20.0f) / 167.0f), 0xff38bdf8, 2,
               juce::String ((int) std::lround (positionY)));
    // Scales run from 0.1 to 10 in a straight line, which puts 1.0 only about 9% along the track.
    sliderRow (r0 + 78.0f * s, "Scale W", juce::jlimit (0.0f, 1.0f, (scaleW - 0.1f) / 9.9f), 0xff22c55e, 3,
               juce::String (scaleW, 2) + "x");
    // Starts 48 px x s below Scale W instead of 26, leaving room for the lock button between the
    // two.
    sliderRow (r0 + 126.0f * s, "Scale H", juce::jlimit (0.0f, 1.0f, (scaleH - 0.1f) / 9.9f), 0xff22c55e, 4,
               juce::String (scaleH, 2) + "x");

    const bool locked = view.imageScaleLocked;
    const auto lockFont = fonts.get (RollFonts::appBold, 7.5f);
    const juce::Rectangle<float> lock (innerX + (innerW - 40.0f * s) / 2.0f, r0 + 100.0f * s, 40.0f * s,
                                       juce::jmax (2.0f * s + lockFont.getHeight (), 14.0f * s));
    g.setColour (juce::Colour (locked ? 0x66a78bfa : 0x33ffffff));
    g.fillRoundedRectangle (lock, 3.0f * s);
    g.setColour (juce::Colour (locked ? 0xffa78bfa : 0xff64748b));
    g.drawRoundedRectangle (lock, 3.0f * s, 0.5f * s);
    g.setFont (lockFont);
    g.setColour (juce::Colour (light ? 0xe6111111 : 0xe6f1f5f9));
    g.drawText (locked ? "Locked" : "Free", lock, juce::Justification::centred, false);
    painted.imagePanelRects[5] = lock;

    const auto clearFont = fonts.get (RollFonts::appBold, 8.0f);
    const float hb = juce::jmax (4.0f * s + clearFont.getHeight (), 16.0f * s);
    // Placed up from the panel's bottom edge, so a taller font makes the button grow upwards and
    // not out of the panel.
    const juce::Rectangle<float> clear (innerX, y + H - hb - 6.0f * s, innerW, hb);
    g.setColour (juce::Colour (0x33ff6666));
    g.fillRoundedRectangle (clear, 3.0f * s);
    g.setColour (juce::Colour (0xffff6666));
    g.drawRoundedRectangle (clear, 3.0f * s, 0.5f * s);
    g.setFont (clearFont);
    g.setColour (juce::Colour (0xffff9999));
    g.drawText ("Clear Image", clear, juce::Justification::centred, false);
    painted.imagePanelRects[6] = clear;

    // Set only once the panel is drawn; the early return leaves it empty.
    painted.imagePanelBounds = panel;
}

} // namespace quirkstave
