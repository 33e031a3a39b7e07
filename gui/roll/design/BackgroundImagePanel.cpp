/*
 * Keeps a picture behind the roll and handles the presses and drags on its settings panel. The
 * picture and its opacity, position and scale live in the shared view, while this class writes
 * them and asks the surface to repaint. A press is tested against the rectangles held in the
 * painted areas, and one on a slider stores its index so that later drags go on moving it.
 * Loading, pressing and dragging belong on the message thread.
 */
#include "gui/roll/design/BackgroundImagePanel.h"
#include "model/ThreadContract.h"

#include "appearance/PictureFiles.h"
#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/pointer/RollPointerContext.h"

namespace quirkstave
{

namespace
{
// Large enough for a photograph or a scanned score, small enough that one picture stays far
// below the memory a roll may take.
constexpr int maxSide = 8192;
// Not implied by the side limit: 8192 by 8192 would be about 67 million pixels, over twice this.
constexpr juce::int64 maxPixels = 32'000'000;
} // namespace

BackgroundImagePanel::BackgroundImagePanel (RollPointerContext& context) : ctx (context) {}

BackgroundImagePanel::~BackgroundImagePanel () = default;

bool BackgroundImagePanel::isPictureFile (const juce::File& file)
{
    const auto ext = file.getFileExtension ().toLowerCase ();
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}

bool BackgroundImagePanel::loadPicture (const juce::File& file)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Decoded here, so a drop knows at once whether to go on to its next file.
    const auto image = loadPictureWithin (file, maxSide, maxPixels);
    if (! image.isValid ())
        return false;
    adoptPicture (image);
    return true;
}

// An invalid image hides the picture and closes the panel, yet the placement is still reset. The
// picture starts at the scroll position, with the current zoom recorded as its reference.
void BackgroundImagePanel::adoptPicture (const juce::Image& image)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& v = ctx.view;
    const auto& geometry = v.geometry;
    v.backgroundImage = image;
    v.backgroundImageShown = image.isValid ();
    v.imagePanelOpen = image.isValid ();
    v.backgroundImageOpacity = 0.5f;
    v.backgroundImageScaleW = v.backgroundImageScaleH = 1.0f;
    v.imageRefZoomX = geometry.zoomX;
    v.imageRefZoomY = geometry.zoomY;
    v.backgroundImageBeat = geometry.scrollX;
    v.backgroundImagePitch = 60.0f;
    ctx.surface.repaint ();
}

void BackgroundImagePanel::clearPicture ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& v = ctx.view;
    v.backgroundImage = {};
    v.backgroundImageShown = false;
    v.imagePanelOpen = false;
    // Without this, a drag still under way would go on changing the settings of a removed picture.
    heldSlider = -1;
    ctx.surface.repaint ();
}

bool BackgroundImagePanel::press (juce::Point<float> position)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& painted = ctx.painted;
    if (! painted.imagePanelBounds.contains (position))
        return false;
    for (int i = 0; i < 5; ++i)
        if (painted.imagePanelRects[(size_t) i].contains (position))
        {
            heldSlider = i;
            setSlider (i, position);
            return true;
        }
    auto& v = ctx.view;
    if (painted.imagePanelRects[5].contains (position))
    {
        v.imageScaleLocked = ! v.imageScaleLocked;
        // Locking copies the width scale to the height at once; unlocking leaves both as they are.
        if (v.imageScaleLocked)
            v.backgroundImageScaleH = v.backgroundImageScaleW;
        ctx.surface.repaint ();
    }
    else if (painted.imagePanelRects[6].contains (position))
        clearPicture ();
    // Presses between the controls count as handled too, as they fall inside the panel.
    return true;
}

bool BackgroundImagePanel::drag (juce::Point<float> position)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (heldSlider < 0)
        return false;
    setSlider (heldSlider, position);
    return true;
}

void BackgroundImagePanel::setSlider (int index, juce::Point<float> position)
{
    const auto r = ctx.painted.imagePanelRects[(size_t) index];
    // Guards the division below against a slider with no width.
    if (r.getWidth () <= 0.0f)
        return;
    // Positions beyond either end are clamped, so a drag may leave the slider.
    const float p = juce::jlimit (0.0f, 1.0f, (position.x - r.getX ()) / r.getWidth ());
    auto& v = ctx.view;
    const float T = v.geometry.timelineBeats < 2 ? 1.0f : (float) v.geometry.timelineBeats;
    // Runs from 0.1 to 10; the middle of the slider gives 5.05, and 1.0 lies near its left end.
    const float scale = 0.1f + 9.9f * p;
    switch (index)
    {
        case 0:
            v.backgroundImageOpacity = p;
            break;
        case 1:
            v.backgroundImageBeat = T * p;
            break;
        case 2:
            // Spans -20 to 147; the halfway point gives 63.5.
            v.backgroundImagePitch = 167.0f * p - 20.0f;
            break;
        case 3:
            v.backgroundImageScaleW = scale;
            if (v.imageScaleLocked)
                v.backgroundImageScaleH = scale;
            break;
        default:
            v.backgroundImageScaleH = scale;
            if (v.imageScaleLocked)
                v.backgroundImageScaleW = scale;
            break;
    }
    ctx.surface.repaint ();
}

} // namespace quirkstave
