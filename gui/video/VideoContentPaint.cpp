/*
 * Paints the window's content and keeps its text in step with the player. updateReadout compares
 * the current state with the values it saw last, moves the video surface when readiness,
 * visibility or scale changes, rebuilds the text fields and asks for repaints. paint later draws
 * those stored fields over the picture and calls paintTimelineStrip for the ruler, waveform,
 * anchor, markers and playhead. The strip stores its area, which updateReadout uses to repaint
 * that part alone. Colours come by index from the owner's palette, so the order of its entries
 * matters throughout.
 */
#include "gui/video/VideoWindow.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"

#include <cmath>

namespace quirkstave
{
namespace
{

juce::Colour col (juce::uint32 argb)
{
    return juce::Colour (argb);
}

// Replaces the colour's own alpha rather than scaling it. The value goes straight into the top
// byte with no clamp, so it has to be 0 to 255.
juce::Colour withAlpha (juce::uint32 argb, int alpha)
{
    return juce::Colour ((argb & 0x00ffffffu) | ((juce::uint32) alpha << 24));
}

// Scales red, green and blue towards black and keeps alpha. Fractions are cut off: 251 at k =
// 0.78125 becomes 196. A k above 1 could push a channel past one byte.
juce::Colour darken (juce::uint32 c, double k)
{
    auto f = [k] (juce::uint32 byte) { return (juce::uint8) (byte * k); };
    return juce::Colour (f ((c >> 16) & 0xff), f ((c >> 8) & 0xff), f (c & 0xff), (juce::uint8) (c >> 24));
}

// Shrinks each channel's distance to 255, so a smaller k gives a lighter colour. For 226 at k =
// 0.8333333 the distance 29 becomes about 24.2 and the result is 230. Alpha is kept.
juce::Colour lighten (juce::uint32 c, double k)
{
    auto f = [k] (juce::uint32 byte) { return (juce::uint8) (255 - (255 - (int) byte) * k); };
    return juce::Colour (f ((c >> 16) & 0xff), f ((c >> 8) & 0xff), f (c & 0xff), (juce::uint8) (c >> 24));
}

// Takes the strongest channel, not a perceived luminance, so a pure blue counts as bright as
// white.
double brightness (juce::uint32 c)
{
    return std::max ({(c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff}) / 255.0;
}

float textWidth (const juce::Font& f, const juce::String& s)
{
    return f.getStringWidthFloat (s);
}

} // namespace

juce::String videoTimecode (double t)
{
    // Rounds to whole milliseconds before splitting, so a carry reaches every field: 59.9996 s
    // becomes 60000 ms and prints as 00:01:00.000, where rounding the parts separately could show
    // 60 seconds.
    const auto m = (juce::int64) std::llround (t * 1000.0);
    return juce::String::formatted ("%02d:%02d:%02d.%03d", (int) (m / 3600000), (int) ((m / 60000) % 60),
                                    (int) ((m / 1000) % 60), (int) (m % 1000));
}

void VideoWindow::Content::ChromeButton::paint (juce::Graphics& g)
{
    const auto p = paletteSource ? paletteSource () : VideoWindow::defaultPalette ();
    // One pixel less than the component, because the shape starts at 0.5. The thin outline then
    // stays inside the bounds on all four sides, and the clamp keeps a zero-sized button from
    // giving negative sizes.
    const float w = (float) std::max (getWidth () - 1, 0), h = (float) std::max (getHeight () - 1, 0);
    const bool hovered = isMouseOver (false);
    const auto body = makeRoundedRectPath ({0.5f, 0.5f, w, h}, 4.0f, 6.0f);
    const auto top =
        active ? (hovered ? lighten (p[7], 0.8928571) : col (p[7])) : (hovered ? lighten (p[9], 0.877193) : col (p[9]));
    const auto bottom = active ? darken (p[7], 0.78125) : col (p[10]);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.5f, bottom, 0.0f, h + 0.5f, false));
    g.fillPath (body);
    g.setColour (active ? col (0x30ffffff) : col (p[11]));
    g.fillRect (4.5f, 0.5f, w - 9.0f, 1.0f);
    g.setColour (active ? darken (p[7], 0.6896551) : col (p[12]));
    g.strokePath (body, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    // The text colour follows the fill: a strongest channel above 0.55 takes near-black text, a
    // darker one white. The default accent, with 251 / 255 = 0.98, gets the dark text.
    const auto content = active ? (brightness (p[7]) > 0.55 ? col (0xff0a0e1a) : juce::Colours::white)
                                : (hovered ? lighten (p[4], 0.8333333) : col (p[4]));
    g.setColour (content);
    // An icon replaces the label altogether. Its box leaves 28% free on either side and takes the
    // middle 44% of the width and height.
    if (icon)
    {
        g.fillPath (icon ({0.5f + 0.28f * w, 0.5f + 0.28f * h, 0.44f * w, 0.44f * h}));
        return;
    }
    g.setFont (makeUiFont (fontHeight));
    g.drawFittedText (label, juce::Rectangle<float> (4.0f, 0.0f, std::max (w - 8.0f, 0.0f), h).toNearestInt (),
                      juce::Justification::centred, 1, 0.85f);
}

void VideoWindow::Content::paint (juce::Graphics& g)
{
    const auto p = owner.palette ();
    const int W = getWidth (), H = getHeight ();
    const int topH = std::min (H, 32);
    // Below 958 pixels the bottom bar is taller. Every height is limited by what the earlier ones
    // left, so none goes negative in a tiny window. At 640 x 460 the split is 32 on top, 66 at the
    // bottom, 58 for the strip and 304 for the video. fitToVideo adds the same bar heights to the
    // picture, so the two have to change together.
    const int bottomH = std::min (W < 958 ? 66 : 36, H - topH);
    const int mid = H - topH - bottomH;
    const int stripH = std::min (mid, 58);
    const int videoH = mid - stripH;
    g.fillAll (col (p[0]));
    g.setColour (col (p[1]));
    g.fillRect (0, 0, W, topH);
    g.fillRect (0, H - bottomH, W, bottomH);
    g.setColour (withAlpha (p[2], 204));
    g.fillRect (0, topH - 1, W, 1);
    g.fillRect (0, H - bottomH, W, 1);

    // The picture.
    const bool shown = owner.loaded && statusText.isEmpty () && ! player.errorFlag.load ();
    if (shown && frame.isValid () && ! surfaceArea.isEmpty () && player.shownWidth > 0)
    {
        g.setOpacity (1.0f); // an image takes the current colour's alpha
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // The frame image can be larger than the picture it holds, so just the shown part is
        // stretched over the surface. The clipped image refers to the same pixels and copies
        // nothing.
        const auto shownPart = frame.getClippedImage ({0, 0, player.shownWidth, player.shownHeight});
        g.drawImage (shownPart, surfaceArea.toFloat (), juce::RectanglePlacement::stretchToFit, false);
    }

    if (fileLabelArea.getWidth () > 0 && fileLabelArea.getHeight () > 0)
    {
        g.setFont (readoutFont (11.0f));
        const auto& path = owner.video.path;
        juce::String text;
        auto colour = col (owner.loaded ? p[4] : p[5]);
        if (owner.loaded)
            text = videoFileName (path);
        else if (path.isNotEmpty () && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile ())
            text = "remembered by this sketch";
        else if (path.isNotEmpty ())
        {
            text = "missing: " + path;
            colour = col (p[8]);
        }
        else
            text = "no video";
        g.setColour (colour);
        g.drawText (text, fileLabelArea.getX () + 4, fileLabelArea.getY (), std::max (fileLabelArea.getWidth () - 8, 0),
                    fileLabelArea.getHeight (), juce::Justification::centredLeft, true);
    }

    if (infoArea.getWidth () > 0 && infoArea.getHeight () > 0)
    {
        const auto box = infoArea.toFloat ();
        g.setColour (col (0xd9000000));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (col (0x30ffffff));
        g.drawRoundedRectangle (box.getX () + 0.5f, box.getY () + 0.5f, std::max (box.getWidth () - 1.0f, 0.0f),
                                std::max (box.getHeight () - 1.0f, 0.0f), 4.0f, 1.0f);
        const float right = (float) infoArea.getX () + 9.0f + std::max (infoArea.getWidth () - 18.0f, 0.0f);
        float penX = (float) infoArea.getX () + 9.0f;
        // Draws one text at the pen and moves the pen on by its width and the gap. When the text
        // would cross the right padding it draws nothing, leaves the pen where it was and returns
        // false.
        auto piece = [&] (const juce::String& text, const juce::Font& font, juce::Colour colour, float gap)
        {
            const auto tw = textWidth (font, text);
            if (penX + tw > right)
                return false;
            g.setFont (font);
            g.setColour (colour);
            g.drawText (
                text, juce::Rectangle<float> (penX, (float) infoArea.getY (), tw + 2.0f, (float) infoArea.getHeight ()),
                juce::Justification::centredLeft, false);
            penX += tw + gap;
            return true;
        };
        if (stateText.isNotEmpty ())
            piece (stateText, makeUiFont (10.5f), col (p[7]), 8.0f);
        piece (timecodeText, makeUiFont (13.0f), col (0xfff1f5f9), 10.0f);
        piece (frameText, readoutFont (10.5f), col (0xffcbd5e1), 10.0f);
        // Each item needs a separating dot and then its own text. The first one that does not fit
        // ends the row, so the items keep their order and a later, shorter one cannot take the
        // place of one left out.
        for (const auto& item : readoutItems)
            if (! piece (juce::String::charToString (0x00b7), readoutFont (10.5f), col (0xff64748b), 8.0f)
                || ! piece (item, readoutFont (10.5f), col (0xffa8b3c4), 10.0f))
                break;
    }

    paintTimelineStrip (g, {0, topH + videoH, W, stripH}, p);

    // With a video ready, the only text over the picture is the edge caption, and the early return
    // keeps the centred message below from covering it.
    if (owner.loaded && statusText.isEmpty () && player.metadataReady.load ())
    {
        if (owner.edge != 0)
        {
            g.setColour (col (p[5]));
            g.setFont (makeUiFont (11.0f));
            g.drawText (owner.edge == 1 ? "BEFORE THE VIDEO STARTS" : "PAST THE END OF THE VIDEO", 0, topH, W,
                        std::min (videoH, 18), juce::Justification::centred, true);
        }
        return;
    }
    g.setFont (appFont (14.0f));
    juce::String text;
    // A failure text wins over the loading text, and the instructions appear only when nothing is
    // loaded and there is no failure to report.
    if (statusText.isNotEmpty ())
    {
        g.setColour (col (p[8]));
        text = statusText;
    }
    else
    {
        g.setColour (col (p[5]));
        text = owner.loaded
                   ? "Loading " + videoFileName (owner.video.path) + "..."
                   : juce::String ("LOAD VIDEO opens an MP4 or MOV. It locks to the playhead;\r\nALIGN -1f / "
                                   "+1f and FRAME = PLAYHEAD set the alignment. FIT sizes the window to the "
                                   "picture.\r\nH.264 always plays; HEVC (iPhone default) needs Microsoft's free "
                                   "HEVC Video Extensions.");
    }
    g.drawFittedText (text, 20, topH + 20, std::max (W - 40, 0), std::max (videoH - 40, 0),
                      juce::Justification::centred, 4);
}

// The top 15 pixels are the ruler and the rest is the lane, 43 pixels in a full strip of 58. Later
// items are drawn over earlier ones, which puts the playhead on top.
void VideoWindow::Content::paintTimelineStrip (juce::Graphics& g, juce::Rectangle<int> area, const Palette& p)
{
    stripArea = area;
    const int x0 = area.getX (), y0 = area.getY (), w = area.getWidth (), h = area.getHeight ();
    const int laneH = std::max (h - 15, 0);
    g.setColour (darken (p[1], 0.86956525));
    g.fillRect (x0, y0 + 15, w, laneH);
    g.setColour (col (p[13]));
    g.fillRect (x0, y0, w, 15);
    g.setColour (withAlpha (p[2], 230));
    g.fillRect (x0, y0 + 14, w, 1);
    // The player's duration is preferred. Until it is known, the length found by the audio job
    // lets the ruler and waveform appear early. With neither, the return below also protects the
    // divisions by duration.
    const auto duration = owner.videoDuration () > 0.0 ? owner.videoDuration () : probedDuration;
    if (duration <= 0.0)
        return;
    const float left = (float) x0 + 6.0f, span = (float) w - 12.0f;
    const float yc = (float) (y0 + 15 + laneH / 2);
    // Times outside the video are pinned to the ends of the ruler. For 20 s in a strip 640 wide
    // the span is 628, so 5 s lands at 6 + 157 = 163.
    auto xOf = [&] (double t) { return left + (float) juce::jlimit (0.0, 1.0, t / duration) * span; };

    // Longer videos get wider steps so that the labels stay apart: 45 s uses 10 and gives ticks at
    // 0, 10, 20, 30 and 40. The tiny allowance in the loop keeps a tick that falls exactly on the
    // end.
    const double step = duration > 120 ? 30 : duration > 40 ? 10 : duration > 12 ? 5 : 1;
    g.setFont (readoutFont (9.5f));
    for (double t = 0; t <= duration + 1e-9; t += step)
    {
        const float x = left + (float) (t / duration) * span;
        g.setColour (withAlpha (p[2], 89));
        g.fillRect (x, (float) y0 + 15.0f, 1.0f, (float) laneH);
        g.setColour (withAlpha (p[14], 230));
        g.drawText (juce::String ((int) t) + "s", (int) x + 3, y0 + 1, 40, 13, juce::Justification::centredLeft, true);
        g.setColour (withAlpha (p[14], 128));
        g.fillRect (x, (float) y0 + 10.0f, 1.0f, 4.0f);
    }

    if (wavePeaks.empty ())
    {
        g.setColour (withAlpha (p[2], 178));
        g.fillRect (left, yc - 0.5f, span, 1.0f);
    }
    else
    {
        g.setColour (withAlpha (p[6], 153));
        const auto n = (int) wavePeaks.size ();
        for (int i = 0; i < (int) span; ++i)
        {
            // Each pixel column shows the largest peak of its slice, so short hits survive the
            // scaling. With 2000 peaks over 628 pixels, column 1 covers peaks 3 to 5. With fewer
            // peaks than pixels, the minimum of one peak per column makes neighbours repeat a
            // value.
            const int j0 = (int) (i / span * n);
            const int j1 = std::max (j0 + 1, (int) ((i + 1) / span * n));
            float peak = 0.0f;
            for (int j = j0; j < j1 && j < n; ++j)
                peak = std::max (peak, wavePeaks[(size_t) j]);
            // Silence still gets two pixels of height, which leaves a visible centre line.
            const float half = std::max (peak * (laneH * 0.5f - 3.0f), 1.0f);
            g.fillRect (left + (float) i, yc - half, 1.0f, 2.0f * half);
        }
    }

    const bool emphasised = anchorHovered || anchorDragging;
    const float xa = xOf (owner.video.anchorSec);
    g.setColour (juce::Colour (0xff22c55e).withAlpha ((juce::uint8) (emphasised ? 255 : 217)));
    const float gw = emphasised ? 1.0f : 0.75f;
    g.fillRect (xa - gw, (float) y0 + 15.0f, 2.0f * gw, (float) laneH);
    juce::Path tri;
    tri.addTriangle (xa, (float) y0 + 26.0f, xa - 8.0f, (float) y0 + 15.0f, xa + 8.0f, (float) y0 + 15.0f);
    g.fillPath (tri);
    const auto anchorText = std::abs (owner.video.anchorBeat) < 1e-6
                                ? juce::String ("ROLL START")
                                : "BEAT " + juce::String (owner.video.anchorBeat, 2);
    const auto labelFont = makeUiFont (9.5f);
    const float bw = textWidth (labelFont, anchorText) + 10.0f;
    // Near the right end the label slides left to stay in the strip: with the anchor at 634, a
    // width of 640 and a label of 60, it starts at 580 instead of 638.
    const float bx = std::min (xa + 4.0f, (float) (x0 + w) - bw);
    const float by = laneH == 0 ? (float) y0 - 2.0f : (float) (y0 + h - 17);
    g.setColour (juce::Colour (0xff22c55e).withAlpha ((juce::uint8) (emphasised ? 255 : 230)));
    g.fillRoundedRectangle (bx, by, bw, 14.0f, 2.0f);
    g.setColour (col (0xff052e12));
    g.setFont (labelFont);
    g.drawText (anchorText, juce::Rectangle<float> (bx, by, bw, 14.0f), juce::Justification::centred, true);

    for (const auto& m : owner.video.markers)
    {
        const float xm = xOf (m.t);
        g.setColour (col (0xe6f59e0b));
        g.fillRect (xm - 0.5f, (float) y0 + 15.0f, 1.0f, (float) laneH);
        const float lw = std::max (textWidth (labelFont, m.label) + 8.0f, 22.0f);
        g.fillRoundedRectangle (xm, (float) y0 + 18.0f, lw, 12.0f, 3.0f);
        g.setColour (col (0xff1a1205));
        g.drawText (m.label, (int) xm + 4, y0 + 18, (int) lw - 4, 12, juce::Justification::centredLeft, true);
    }

    if (owner.loaded && player.metadataReady.load ())
    {
        const float xp = xOf (owner.currentVideoTime ());
        g.setColour (col (p[15]));
        g.fillRect (xp - 1.0f, (float) y0 + 15.0f, 2.0f, (float) laneH);
        juce::Path head;
        head.addTriangle (xp - 5.0f, (float) y0 + 2.0f, xp + 5.0f, (float) y0 + 2.0f, xp, (float) y0 + 16.0f);
        g.fillPath (head);
    }
}

void VideoWindow::Content::updateReadout ()
{
    // Compares with stored values, so the costly layout and full repaints happen on a change and
    // not on every call. Readiness is handled first because placing the surface and updating the
    // stream depend on it.
    if (player.metadataReady.load () != lastReady)
    {
        lastReady = player.metadataReady.load ();
        placeVideoSurface ();
        player.updateVideoStream ();
        repaint ();
    }
    const bool shown = owner.loaded && statusText.isEmpty () && ! player.errorFlag.load ();
    // There is no peer until the window is on the desktop, so the scale falls back to 1. A move to
    // a display with another scale changes the value and places the surface again.
    const double scale = getPeer () != nullptr ? getPeer ()->getPlatformScaleFactor () : 1.0;
    if (shown != lastSurfaceShown || scale != lastScale)
    {
        lastSurfaceShown = shown;
        lastScale = scale;
        placeVideoSurface ();
        repaint ();
    }
    if (owner.loaded != lastLoaded || owner.video.path != lastPath)
    {
        lastLoaded = owner.loaded;
        lastPath = owner.video.path;
        resized ();
        repaint ();
    }
    const auto background = owner.host.palette ? owner.host.palette ()[0] : 0xff0a0e1a;
    if (background != lastBackground)
    {
        lastBackground = background;
        repaint ();
        for (auto* child : getChildren ())
            child->repaint ();
    }
    readoutItems.clear ();
    if (owner.loaded && player.metadataReady.load ())
    {
        const auto t = owner.currentVideoTime ();
        // Rounds to the nearest frame, so a time just short of a frame boundary still shows that
        // frame: 0.99999 s at 25 fps gives f 25, not 24.
        const auto frameNumber = (juce::int64) std::floor (t / owner.frameDuration () + 0.5);
        timecodeText = videoTimecode (t);
        frameText = "f " + juce::String (frameNumber);
        // A running seek hides the edge state, since the position is still on its way.
        stateText = player.engine != nullptr && player.engine->isSeeking () ? "SEEKING"
                    : owner.edge == 1                                       ? "BEFORE START"
                    : owner.edge == 2                                       ? "PAST END"
                                                                            : "";
        readoutItems.add (fpsText (owner.video.fps > 0.0 ? owner.video.fps : 30.0));
        readoutItems.add ("video " + juce::String (owner.video.anchorSec, 3) + " s plays at "
                          + (std::abs (owner.video.anchorBeat) < 1e-6
                                 ? juce::String ("the roll start")
                                 : "beat " + juce::String (owner.video.anchorBeat, 2)));
        if (owner.clockLabel.isNotEmpty ())
            readoutItems.add ("clock: " + owner.clockLabel);
        if (owner.trace.on)
        {
            const auto now = juce::Time::getMillisecondCounterHiRes () / 1000.0;
            // The trace text is rebuilt at most about four times a second. In between, the stored
            // text is added again, because the item list is cleared on every call.
            if (now - traceTextTime > 0.25)
            {
                traceTextTime = now;
                const auto& tr = owner.trace;
                juce::String s = "trace " + juce::String (tr.count) + " | drift "
                                 + juce::String (juce::roundToInt (tr.lastDrift * 1000.0)) + " ms | seeks";
                bool any = false;
                // Indexed by the seek reason, matching the counts made in traceStep. Entry 0 is a
                // filler that the loop skips.
                const char* words[] = {"", "start", "scrub", "jump", "drift", "edge"};
                for (int i = 1; i <= 5; ++i)
                    if (tr.seekCounts[(size_t) i] > 0)
                    {
                        s << " " << words[i] << " " << tr.seekCounts[(size_t) i];
                        any = true;
                    }
                // Slot 8 holds seeks made outside the sync policy, such as the one in fitToVideo.
                // The 0 is printed only when this slot and the five reasons are all empty.
                if (tr.seekCounts[8] > 0)
                    s << " ext " << tr.seekCounts[8];
                else if (! any)
                    s << " 0";
                s << (std::isfinite (tr.framesDropped)
                          ? " | dropped " + juce::String (juce::roundToInt (tr.framesDropped))
                          : juce::String (" | dropped ?"));
                traceText = s;
            }
            readoutItems.add (traceText);
        }
        // During playback just the strip and the info box change, so the rest is left alone. A new
        // edge needs the full repaint because its caption lies over the picture.
        repaint (stripArea);
        repaint (infoArea);
        if (owner.edge != lastEdge)
        {
            lastEdge = owner.edge;
            repaint ();
        }
        return;
    }
    stateText = ! owner.loaded                                           ? "NO VIDEO"
                : (statusText.isNotEmpty () || player.errorFlag.load ()) ? "FAILED"
                                                                         : "LOADING";
    timecodeText = "--:--:--.---";
    frameText = {};
    repaint ();
}

} // namespace quirkstave
