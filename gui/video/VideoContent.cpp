/*
 * Builds the inside of the video window: two bars of buttons, the picture area between them, and
 * the strip where the user scrubs, drags the alignment anchor and picks markers. Stepping and
 * scrubbing work out a video time, turn it into a beat and ask the roll to seek there. Alignment
 * edits change the anchor pair in owner.video, then ask for a resync, save and refresh the labels.
 * The picture goes the other way: each display refresh takes a decoded frame from the player and
 * repaints the rectangle that placeVideoSurface worked out. Most actions return early until a
 * video is loaded and its metadata is ready.
 */
#include "gui/video/VideoWindow.h"
#include "settings/FolderLookup.h"
#include "video/Mp4Probe.h"

#include "gui/kit/UiFonts.h"

#include <cmath>

namespace quirkstave
{
namespace
{

// Draws a triangle pointing at a bar, mirrored for backward, with a gap of 2 between them. For a
// width of 20 the bar is 3.2 wide and the triangle 14.8; the bar is at least 1.5 thick so that it
// stays visible in small icons.
juce::Path stepGlyph (juce::Rectangle<float> r, bool forward)
{
    const auto x = r.getX (), y = r.getY (), w = r.getWidth (), h = r.getHeight ();
    const auto b = std::max (0.16f * w, 1.5f), t = w - b - 2.0f;
    juce::Path p;
    if (forward)
    {
        p.addTriangle (x, y, x, y + h, x + t, y + h / 2);
        p.addRectangle (x + w - b, y, b, h);
    }
    else
    {
        p.addRectangle (x, y, b, h);
        p.addTriangle (x + w, y, x + w, y + h, x + w - t, y + h / 2);
    }
    return p;
}

// The order and count are tied to the frame rate menu: entry i has menu id 10 + i, and
// chooseFrameRate accepts ids 10 to 17. A new rate needs the menu loop and that range changed too.
constexpr double fixedRates[] = {23.976, 24, 25, 29.97, 30, 50, 59.94, 60};

// The absolute path test comes before the File is built, because juce::File expects an absolute
// path and asserts on a relative one in debug builds.
bool namesFile (const juce::String& path)
{
    return path.isNotEmpty () && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile ();
}

} // namespace

// Whole rates print without decimals and the others with three: 25 gives "25 fps", 29.97 gives
// "29.970 fps".
juce::String fpsText (double fps)
{
    const bool whole = std::abs (fps - std::round (fps)) < 1e-9;
    return juce::String (fps, whole ? 0 : 3) + " fps";
}

VideoWindow::Content::ChromeButton::ChromeButton ()
{
    // The button refuses keyboard focus, so a click on it does not take the arrow keys and M away
    // from the content's keyPressed.
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void VideoWindow::Content::ChromeButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown ())
        return;
    // JUCE sends the release to the component that was pressed, even when the pointer has left it,
    // so the bounds test lets the user cancel a click by dragging off the button.
    const auto p = e.getPosition ();
    if (p.x >= 0 && p.y >= 0 && p.x < getWidth () && p.y < getHeight () && onClick)
        onClick ();
}

VideoWindow::Content::Content (VideoWindow& w) : owner (w), vblank (this, [this] { displayRefresh (); })
{
    setWantsKeyboardFocus (true);
    player.muted = true;
    addChromeButton (load, "LOAD VIDEO",
                     "Open an MP4 / MOV (H.264; HEVC needs Microsoft's HEVC Video Extensions on Windows)",
                     [this] { chooseVideoFile (false); });
    addChromeButton (remembered, {}, "Load the video this sketch remembers",
                     [this]
                     {
                         // The file is tested again at the click, since it may have gone since
                         // resized last decided to show this button.
                         if (namesFile (owner.video.path))
                             owner.openPlayer (owner.video.path);
                     });
    addChromeButton (locate, "LOCATE",
                     "The remembered video is not where it was - point at it (alignment and markers are kept)",
                     [this] { chooseVideoFile (true); });
    addChromeButton (unload, "UNLOAD", "Close the video (the sketch keeps remembering it)",
                     [this] { owner.unloadVideo (); });
    addChromeButton (stepBack, {}, "Step the roll playhead back one frame (Left)", [this] { stepFrame (-1); });
    addChromeButton (stepForward, {}, "Step the roll playhead forward one frame (Right)", [this] { stepFrame (1); });
    addChromeButton (mark, "MARK", "Drop a marker at this frame (M). Right-click a marker to remove it",
                     [this]
                     {
                         if (owner.loaded && player.metadataReady.load ())
                             owner.addMarker (owner.currentVideoTime (), {});
                     });
    addChromeButton (alignEarlier, "ALIGN -1f", "Shift the alignment: this beat shows one frame earlier",
                     [this] { shiftAlignment (-1); });
    addChromeButton (alignLater, "ALIGN +1f", "Shift the alignment: this beat shows one frame later",
                     [this] { shiftAlignment (1); });
    addChromeButton (frameToPlayhead, "FRAME = PLAYHEAD",
                     "Anchor: the frame on screen plays at the roll's playhead marker",
                     [this] { anchorFrameToPlayhead (); });
    addChromeButton (frameRate, "fps", "Source frame rate (probed from the file; override if it is wrong)",
                     [this]
                     {
                         juce::PopupMenu menu;
                         menu.addItem (1, "fps: probed from the file", true, fpsChoice == 0);
                         // The tick follows fpsChoice, which is 0 for the probed rate and
                         // otherwise holds the menu id itself, so the ids here and the values
                         // stored by chooseFrameRate must stay the same.
                         for (int i = 0; i < 8; ++i)
                             menu.addItem (10 + i, fpsText (fixedRates[i]), true, fpsChoice == 10 + i);
                         // The menu answers later, when this component may be gone; the weak
                         // reference then gives null and the choice is dropped. The other menus
                         // and the file chooser do the same.
                         juce::WeakReference<Content> self (this);
                         menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&frameRate),
                                             [self] (int id)
                                             {
                                                 if (auto* c = self.get ())
                                                     c->chooseFrameRate (id);
                                             });
                     });
    addChromeButton (fit, "FIT", "Resize the window to half the video's size / its full size",
                     [this] { toggleFit (); });
    addChromeButton (onTop, "ON TOP", "Keep this window above every other window (system-wide, not just Quirkstave)",
                     [this] { toggleOnTop (); });
    addChromeButton (mute, "MUTE", "The video's own audio (muted by default: Quirkstave makes the sound)",
                     [this] { toggleMute (); });
    stepBack.icon = [] (juce::Rectangle<float> r) { return stepGlyph (r, false); };
    stepForward.icon = [] (juce::Rectangle<float> r) { return stepGlyph (r, true); };
    // Has to match player.muted, set at the top of the constructor: toggleMute flips the button's
    // state and passes that on to the player.
    mute.active = true;
    onTop.active = owner.video.onTop;
    updateFpsLabel ();
    // Comes last because setSize runs resized, which lays out the buttons and hides those that do
    // not suit the current state.
    setSize (720, 520);
}

VideoWindow::Content::~Content ()
{
    chooser.reset ();
    waveJob.reset ();
}

void VideoWindow::Content::addChromeButton (ChromeButton& b, const juce::String& text, const juce::String& tip,
                                            std::function<void ()> action)
{
    b.label = text;
    b.paletteSource = [this] { return owner.palette (); };
    b.onClick = std::move (action);
    b.setTooltip (tip);
    addAndMakeVisible (b);
}

void VideoWindow::Content::resized ()
{
    const int W = getWidth (), H = getHeight ();
    const int topH = std::min (H, 32);
    // Below a width of 958 the bottom bar wraps into two rows. At exactly 958 a single row uses
    // 696 of its 946 pixels for buttons and gaps, which leaves 250 for the info text. The min
    // calls keep every height from going negative in a very small window.
    const int bottomH = std::min (W < 958 ? 66 : 36, H - topH);
    const int mid = H - topH - bottomH;
    const int stripH = std::min (mid, 58);
    // At 720 x 520 the header takes 32, the bottom bar 66 and the strip 58, so the picture area is
    // 720 x 364 starting at y = 32.
    videoArea = {0, topH, W, mid - stripH};
    placeVideoSurface ();

    // Header row.
    const int rowH = std::max (std::min (H, 32) - 6, 0);
    int x = 6, R = std::max (W - 12, 0);
    // Hands out width from the left: x is the next free pixel and R what remains, so x + R stays
    // at the row's right edge. Once R reaches 0, later buttons get zero width instead of running
    // past the edge. It works on x and R by reference, so resetting them starts a new row.
    auto take = [&] (int nominal)
    {
        const int w = std::min (R, nominal);
        R -= w;
        x += w;
        return w;
    };
    auto place = [&] (ChromeButton& b, int nominal, int gap)
    {
        const int bx = x;
        const int w = take (nominal);
        b.setBounds (bx, 3, w, rowH);
        take (gap);
    };
    place (load, 92, 8);
    const auto& path = owner.video.path;
    const bool exists = namesFile (path);
    // At most one of these two shows, and neither while a video is loaded: LOCATE when the
    // remembered path no longer names a file, the load button when it does.
    locate.setVisible (! owner.loaded && path.isNotEmpty () && ! exists);
    remembered.setVisible (! owner.loaded && exists);
    if (locate.isVisible ())
        place (locate, 78, 8);
    if (remembered.isVisible ())
    {
        remembered.label = "LOAD " + videoFileName (path);
        int nominal = (int) makeUiFont (11.5f).getStringWidthFloat (remembered.label) + 22;
        // The button fits its text but leaves 80 pixels of the row free, and never asks for less
        // than 90. At a window width of 720, R is 608 here, so a long file name is capped at 528.
        nominal = nominal < 90 ? 90 : std::min (nominal, std::max (R - 80, 90));
        place (remembered, nominal, 8);
    }
    unload.setVisible (owner.loaded);
    if (unload.isVisible ())
    {
        const int w = std::min (R, 70);
        // Set against the right edge, so only R shrinks and x stays; the file label then fills
        // what lies between.
        unload.setBounds (x + R - w, 3, w, rowH);
        R -= w;
    }
    fileLabelArea = {x, 3, R, rowH};

    // Bottom bar.
    const int bottomY = H - bottomH;
    const int R1 = std::max (W - 12, 0);
    const bool narrow = W < 958;
    int row1Y, row1H, row2Y = 0, row2H = 0;
    if (narrow)
    {
        const int s1 = std::min (bottomH, 33), s2 = std::min (bottomH - s1, 33);
        row1Y = bottomY + 5;
        row1H = std::max (s1 - 7, 0);
        row2Y = bottomY + bottomH - s2 + 2;
        row2H = std::max (s2 - 7, 0);
    }
    else
    {
        row1Y = bottomY + 2;
        row1H = std::max (bottomH - 4, 0);
    }
    x = 6;
    R = R1;
    int rowY = row1Y, rowHeight = row1H;
    // Like place, but reads rowY and rowHeight by reference, so the narrow layout can move on to
    // the second row by changing them between calls.
    auto put = [&] (ChromeButton& b, int nominal, int gap)
    {
        const int bx = x;
        const int w = take (nominal);
        b.setBounds (bx, rowY, w, rowHeight);
        take (gap);
    };
    put (stepBack, 30, 4);
    put (stepForward, 30, 10);
    put (mark, 50, 0);
    if (narrow)
    {
        // In the narrow layout the info text shares the first row with the step and mark buttons;
        // x and R are then reset so that the remaining buttons start the second row.
        take (10);
        infoArea = {x, row1Y, R, row1H};
        x = 6;
        R = R1;
        rowY = row2Y;
        rowHeight = row2H;
    }
    else
    {
        take (10);
    }
    put (alignEarlier, 68, 4);
    put (alignLater, 68, 10);
    put (frameToPlayhead, 132, 10);
    put (frameRate, 76, 4);
    put (fit, 40, 10);
    put (onTop, 68, 4);
    put (mute, 58, 0);
    if (! narrow)
    {
        take (10);
        infoArea = {x, row1Y, R, row1H};
    }
    // An empty rectangle stands for no info text, since less than 120 pixels is treated as too
    // narrow for it.
    if (infoArea.getWidth () < 120)
        infoArea = {};
}

void VideoWindow::Content::parentHierarchyChanged ()
{
    // Attaching goes first: placeVideoSurface returns at once while surfaceAttached is false.
    attachVideoSurface ();
    placeVideoSurface ();
}

void VideoWindow::Content::attachVideoSurface ()
{
    // The picture is painted by this component from the decoded frames; it needs a peer only to
    // know its scale.
    const bool had = player.surfaceAttached;
    player.surfaceAttached = getPeer () != nullptr;
    // Forgetting the last placement makes the next placeVideoSurface do its full work even if the
    // rectangle comes out the same.
    if (player.surfaceAttached != had)
        lastPlacement.reset ();
}

// Fits the picture into videoArea at its own aspect ratio and tells the player the size in
// physical pixels. It can be called freely, because an unchanged placement returns before anything
// is touched.
void VideoWindow::Content::placeVideoSurface ()
{
    const bool shown = owner.loaded && statusText.isEmpty () && ! player.errorFlag.load ();
    if (! player.surfaceAttached || getPeer () == nullptr)
        return;
    auto r = videoArea;
    int w = 0, h = 0;
    if (player.engine != nullptr && player.metadataReady.load () && player.engine->nativeVideoSize (w, h) && w > 0
        && h > 0 && videoArea.getWidth () > 0 && videoArea.getHeight () > 0)
    {
        const double a = (double) w / h;
        const int W = videoArea.getWidth (), H = videoArea.getHeight ();
        // Tries the full width first and falls back to the full height. A 1920 x 1080 video in a
        // 720 x 364 area would need a height of 405, so it becomes 647 x 364, centred at x = 37.
        int fw = W, fh = juce::roundToInt (W / a);
        if (H < fh)
        {
            fw = juce::roundToInt (H * a);
            fh = H;
        }
        fw = std::max (fw, 1);
        fh = std::max (fh, 1);
        r = {videoArea.getX () + W / 2 - fw / 2, videoArea.getY () + H / 2 - fh / 2, fw, fh};
    }
    else
    {
        // nativeVideoSize may have written a size before a later test failed; clearing it keeps
        // half-valid numbers out of the placement comparison.
        w = h = 0;
    }
    // Layout is in logical pixels, while the player is given physical ones. The container rounds
    // outward so that no edge pixel is lost at fractional scales.
    const auto scale = getPeer ()->getPlatformScaleFactor () * (double) getDesktopScaleFactor ();
    const auto physical = (r.toDouble () * scale).getSmallestIntegerContainer ();
    Placement now{physical, w, h, shown};
    if (lastPlacement && *lastPlacement == now)
        return;
    lastPlacement = now;
    surfaceArea = shown ? r : juce::Rectangle<int> ();
    player.surfaceVisible = shown && ! physical.isEmpty ();
    if (player.surfaceVisible)
    {
        player.surfaceWidth = physical.getWidth ();
        player.surfaceHeight = physical.getHeight ();
        player.updateVideoStream ();
    }
    repaint (videoArea);
}

// Runs on every vertical blank, so it repaints as little as it can: the picture when a new frame
// was taken, the strip while the video is playing.
void VideoWindow::Content::displayRefresh ()
{
    if (player.engine == nullptr)
        return;
    if (player.takeFrame (frame))
        repaint (surfaceArea);
    if (owner.loaded && player.metadataReady.load () && ! player.engine->isPaused () && ! player.engine->isEnded ())
        repaint (stripArea);
}

void VideoWindow::Content::cancelWaveJob ()
{
    if (auto job = waveJob.lock ())
        job->cancel = true;
    waveJob.reset ();
    // The flag asks a running job to stop, but its result may already be on the way. Raising the
    // generation makes applyWaveResult drop it: a result tagged 4 is ignored once the counter is
    // 5.
    ++waveGeneration;
}

void VideoWindow::Content::applyWaveResult (int generation, std::vector<float> peaks, double duration,
                                            const juce::String& error, double fps)
{
    if (generation != waveGeneration)
        return;
    wavePeaks = std::move (peaks);
    probedDuration = duration;
    waveError = error;
    // A probed rate fills in only a missing one, so a rate that was saved or picked from the menu
    // is kept.
    if (fps > 0.0 && owner.video.fps <= 0.0)
    {
        owner.video.fps = fps;
        owner.persist ();
        updateFpsLabel ();
    }
    repaint ();
}

void VideoWindow::Content::updateFpsLabel ()
{
    onTop.active = owner.video.onTop;
    frameRate.label = owner.video.fps > 0.0 ? fpsText (owner.video.fps) : juce::String ("fps ?");
    frameRate.repaint ();
    onTop.repaint ();
}

// Moves the roll, not the player: the new video time is converted to a beat and passed to
// seekRoll. The inner max keeps the upper limit from falling below 0 when the duration is
// negative.
void VideoWindow::Content::stepFrame (int direction)
{
    if (! owner.loaded || ! player.metadataReady.load ())
        return;
    const auto t = juce::jlimit (0.0, std::max (0.0, owner.videoDuration ()),
                                 owner.currentVideoTime () + direction * owner.frameDuration ());
    if (owner.host.seekRoll)
        owner.host.seekRoll (owner.videoTimeToBeat (t));
}

void VideoWindow::Content::shiftAlignment (int frames)
{
    // The anchor is not clamped here, so repeated shifts can take it below 0 or past the end;
    // hitAnchorHandle clamps the position on the strip instead.
    owner.video.anchorSec += frames * owner.frameDuration ();
    owner.requestResync ();
    owner.persist ();
    updateFpsLabel ();
    updateReadout ();
}

void VideoWindow::Content::anchorFrameToPlayhead ()
{
    if (! owner.loaded || ! player.metadataReady.load ())
        return;
    // Beat and second form one pair, meaning that this second of video plays at this beat, so both
    // are set before the resync. Without a marker callback the beat is 0.
    owner.video.anchorBeat = owner.host.rollMarkerBeat ? owner.host.rollMarkerBeat () : 0.0;
    owner.video.anchorSec = owner.currentVideoTime ();
    owner.requestResync ();
    owner.persist ();
    updateFpsLabel ();
    updateReadout ();
}

// Saves and refreshes but does not resync; the caller must call requestResync first.
void VideoWindow::Content::alignmentEdited ()
{
    owner.persist ();
    updateFpsLabel ();
    updateReadout ();
}

void VideoWindow::Content::chooseFrameRate (int id)
{
    // Id 0 means the menu was dismissed without a choice.
    if (id == 0)
        return;
    fpsChoice = id == 1 ? 0 : id;
    // Id 13, for example, picks fixedRates[3], 29.97. Id 1 probes the file again, and a result of
    // 0 or less shows as "fps ?".
    if (id >= 10 && id <= 17)
        owner.video.fps = fixedRates[id - 10];
    else
        owner.video.fps = probeVideoFile (juce::File (owner.video.path), nullptr);
    owner.requestResync ();
    owner.persist ();
    updateFpsLabel ();
    updateReadout ();
}

void VideoWindow::Content::toggleFit ()
{
    int w = 0, h = 0;
    // Chooses full size when the window is narrower than the video, otherwise half, with 2 pixels
    // of tolerance: for a video 1920 wide, a window of 1917 goes to full size and one of 1918 to
    // half. This only sets the wish; clearing fitDone marks it as still to be carried out.
    if (player.engine != nullptr && player.metadataReady.load () && player.engine->nativeVideoSize (w, h))
        owner.fitScale = (w <= 0 || owner.getWidth () < w - 2) ? 1.0 : 0.5;
    else
        owner.fitScale = 1.0;
    owner.fitDone = false;
}

void VideoWindow::Content::toggleOnTop ()
{
    owner.video.onTop = ! owner.video.onTop;
    onTop.active = owner.video.onTop;
    owner.applyOnTop ();
    owner.persist ();
    updateFpsLabel ();
    updateReadout ();
}

void VideoWindow::Content::toggleMute ()
{
    mute.active = ! mute.active;
    player.setMuted (mute.active);
    mute.repaint ();
}

bool VideoWindow::Content::hitAnchorHandle (juce::Point<int> p)
{
    const auto duration = owner.videoDuration ();
    if (! stripArea.contains (p) || duration <= 0.0)
        return false;
    // The strip maps time to x with a margin of 6 pixels at each end. With a strip 720 wide at x =
    // 0 and a duration of 100 s, an anchor at 25 s lies at 6 + 0.25 * 708 = 183. The marker search
    // in mouseDown uses the same mapping, and dragAnchorTo and scrubTo its inverse, so all four
    // must change together.
    const auto hx = stripArea.getX () + 6
                    + juce::jlimit (0.0, 1.0, owner.video.anchorSec / duration) * (stripArea.getWidth () - 12);
    return std::abs (p.x - hx) <= 9.0;
}

void VideoWindow::Content::mouseMove (const juce::MouseEvent& e)
{
    const bool hover = hitAnchorHandle (e.getPosition ());
    setMouseCursor (hover ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    if (hover != anchorHovered)
    {
        anchorHovered = hover;
        repaint (stripArea);
    }
}

void VideoWindow::Content::mouseExit (const juce::MouseEvent&)
{
    if (anchorHovered)
    {
        anchorHovered = false;
        repaint (stripArea);
    }
}

void VideoWindow::Content::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition ();
    const bool right = e.mods.isRightButtonDown ();
    // The anchor handle is tested first and wins over scrubbing and over a marker beneath it.
    if (hitAnchorHandle (p))
    {
        if (right)
            return showAnchorMenu ();
        anchorDragging = true;
        // The press itself already moves the anchor to the pointer, so it can jump by up to 9
        // pixels before any drag.
        return dragAnchorTo (p.x);
    }
    if (! right)
        return scrubTo (e);
    const auto duration = owner.videoDuration ();
    int found = -1;
    if (stripArea.contains (p) && duration > 0.0)
    {
        // Picks the nearest marker less than 8 pixels away; at equal distance the earlier one in
        // the list wins. With none in reach, the right click opens the diagnostics menu.
        double best = 8.0;
        for (int i = 0; i < (int) owner.video.markers.size (); ++i)
        {
            const auto xm =
                stripArea.getX () + 6
                + juce::jlimit (0.0, 1.0, owner.video.markers[(size_t) i].t / duration) * (stripArea.getWidth () - 12);
            const auto d = std::abs (xm - p.x);
            if (d < best)
            {
                best = d;
                found = i;
            }
        }
    }
    if (found >= 0)
        showMarkerMenu (found);
    else
        showDiagnosticsMenu ();
}

void VideoWindow::Content::mouseDrag (const juce::MouseEvent& e)
{
    if (anchorDragging)
        dragAnchorTo (e.getPosition ().x);
    else
        scrubTo (e);
}

void VideoWindow::Content::mouseUp (const juce::MouseEvent&)
{
    if (! anchorDragging)
        return;
    anchorDragging = false;
    owner.persist ();
    updateFpsLabel ();
    updateReadout ();
}

void VideoWindow::Content::dragAnchorTo (int x)
{
    const auto duration = owner.videoDuration ();
    if (duration <= 0.0)
        return;
    // Only the second changes and the beat stays, so dragging chooses which frame plays at the
    // anchored beat. Positions beyond the strip's ends are clamped to the start or end of the
    // video.
    owner.video.anchorSec =
        juce::jlimit (0.0, duration, (double) (x - (stripArea.getX () + 6)) / (stripArea.getWidth () - 12) * duration);
    owner.requestResync ();
    owner.persist ();
    updateReadout ();
}

void VideoWindow::Content::scrubTo (const juce::MouseEvent& e)
{
    const auto duration = owner.videoDuration ();
    // A plain click counts only inside the strip, but once the mouse has been dragged any position
    // does, so a scrub goes on when the pointer slips off the strip.
    if (! (stripArea.contains (e.getPosition ()) || e.mouseWasDraggedSinceMouseDown ()) || duration <= 0.0)
        return;
    if (owner.host.seekRoll)
    {
        const auto t = juce::jlimit (0.0, duration,
                                     (double) (e.getPosition ().x - (stripArea.getX () + 6))
                                         / (stripArea.getWidth () - 12) * duration);
        owner.host.seekRoll (owner.videoTimeToBeat (t));
    }
    // Takes the keyboard so that the arrow keys, M and Delete work straight after a click on the
    // strip.
    grabKeyboardFocus ();
}

void VideoWindow::Content::showAnchorMenu ()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Line up the video's start with the roll start");
    menu.addItem (2, "Anchor the current frame to the playhead");
    juce::WeakReference<Content> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (this),
                        [self] (int id)
                        {
                            auto* c = self.get ();
                            if (c == nullptr)
                                return;
                            if (id == 1)
                            {
                                c->owner.video.anchorBeat = 0.0;
                                c->owner.video.anchorSec = 0.0;
                                c->owner.requestResync ();
                                c->alignmentEdited ();
                            }
                            else if (id == 2)
                            {
                                c->anchorFrameToPlayhead ();
                            }
                        });
}

// The index must be valid in owner.video.markers, since the label is read at once; mouseDown
// passes one it has just found.
void VideoWindow::Content::showMarkerMenu (int index)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Remove marker \"" + owner.video.markers[(size_t) index].label + "\"");
    juce::WeakReference<Content> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (this),
                        [self, index] (int id)
                        {
                            if (auto* c = self.get (); c != nullptr && id == 1)
                                c->owner.removeMarker (index);
                        });
}

void VideoWindow::Content::showDiagnosticsMenu ()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Diagnostics");
    menu.addItem (1, "Sync trace (Ctrl+Shift+T)", true, owner.trace.on);
    menu.addItem (2, "Export sync trace (Ctrl+Shift+E)", owner.trace.on);
    juce::WeakReference<Content> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (this),
                        [self] (int id)
                        {
                            auto* c = self.get ();
                            if (c == nullptr)
                                return;
                            if (id == 1)
                                c->owner.toggleSyncTrace (! c->owner.trace.on);
                            else if (id == 2)
                                c->owner.exportSyncTrace ();
                        });
}

bool VideoWindow::Content::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();
    const bool ctrlShift = mods.isCtrlDown () && mods.isShiftDown () && ! mods.isAltDown ();
    // The trace shortcuts come before the loaded test, so they work with no video open.
    if (ctrlShift && (key.getKeyCode () == 'T' || key.getKeyCode () == 't'))
    {
        owner.toggleSyncTrace (! owner.trace.on);
        return true;
    }
    if (ctrlShift && (key.getKeyCode () == 'E' || key.getKeyCode () == 'e'))
    {
        owner.exportSyncTrace ();
        return true;
    }
    // Returning false leaves the key unused, so JUCE can offer it to a parent component.
    if (! owner.loaded || ! player.metadataReady.load ())
        return false;
    const bool plain = ! mods.isShiftDown () && ! mods.isCtrlDown () && ! mods.isAltDown ();
    if (plain && key.getKeyCode () == juce::KeyPress::leftKey)
        return stepFrame (-1), true;
    if (plain && key.getKeyCode () == juce::KeyPress::rightKey)
        return stepFrame (1), true;
    if (! mods.isAnyModifierKeyDown () && (key.getKeyCode () == 'M' || key.getKeyCode () == 'm'))
    {
        owner.addMarker (owner.currentVideoTime (), {});
        return true;
    }
    if (plain && (key.getKeyCode () == juce::KeyPress::deleteKey || key.getKeyCode () == juce::KeyPress::backspaceKey))
    {
        const auto now = owner.currentVideoTime ();
        int found = -1;
        // Removes the marker nearest to the current time, if it is less than a second away: at
        // 10.0 s with markers at 9.4 and 10.3, the second one goes. The key counts as used even
        // when nothing is near.
        double best = 1.0;
        for (int i = 0; i < (int) owner.video.markers.size (); ++i)
        {
            const auto d = std::abs (owner.video.markers[(size_t) i].t - now);
            if (d < best)
            {
                best = d;
                found = i;
            }
        }
        if (found >= 0)
            owner.removeMarker (found);
        return true;
    }
    return false;
}

void VideoWindow::Content::chooseVideoFile (bool locating)
{
    juce::WeakReference<Content> self (this);
    // Shared by the file dialog and the test hook. A cancelled dialog gives an empty File, which
    // is ignored here.
    auto chosen = [self, locating] (const juce::File& file)
    {
        auto* c = self.get ();
        if (c == nullptr || file == juce::File () || ! file.existsAsFile ())
            return;
        // A new video starts with no markers and the anchor at zero, while locating keeps them.
        // The rate is cleared before openPlayer because applyWaveResult fills it in only when it
        // is 0 or less.
        if (! locating)
        {
            c->owner.video.fps = 0.0;
            c->owner.video.markers.clear ();
            c->owner.video.anchorBeat = 0.0;
            c->owner.video.anchorSec = 0.0;
        }
        c->owner.openPlayer (file.getFullPathName ());
    };
    if (chooseFileForTest)
        return chooseFileForTest (locating, chosen);
    juce::File start;
    if (locating && owner.video.path.isNotEmpty ())
        start = juce::File (owner.video.path).getParentDirectory ();
    else
        start = userVideosFolder ();
    // Kept in a member because launchAsync returns at once and the chooser has to live until its
    // callback has run.
    chooser =
        std::make_shared<juce::FileChooser> (locating ? "Locate Video" : "Open Video", start, "*.mp4;*.mov;*.m4v");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [chosen] (const juce::FileChooser& fc) { chosen (fc.getResult ()); });
}

} // namespace quirkstave
