#pragma once

#include "appearance/PictureSlot.h"

#include <array>

namespace quirkstave
{

/** The picture that can replace the triangle at the top of the roll's playhead: a copy of the
    user's file (or one of eight shapes) kept as "head" plus its extension in the folder "Playhead"
    of the settings folder, named by the "playheadImageFile" setting. Only those five names are
    ever read or deleted, so a setting edited by hand cannot reach another file. A new picture is
    written before the old one goes, and the old one goes only once the setting naming the new one
    is saved. Message thread. */
class PlayheadPicture
{
public:
    static constexpr int numShapes = 8;

    PictureSlot playheadPicture;
    /** The last attempt to take a picture into use failed; the Design panel shows its hint. */
    bool playheadPictureFailed = false;
    /** The shape presets as pictures, for the Design panel's tiles (loadShapes fills them). */
    std::array<PictureSlot, numShapes> playheadShapePictures;
    bool playheadShapesLoaded = false;

    /** "Playhead" in the settings folder; empty when there is no settings folder. */
    static juce::File folder ();
    /** True for the names the folder may hold: "head" or "head." and an extension, with no separator
        and no "..", so that a name read from the settings never reaches another file. Any thread. */
    static bool isPictureFileName (const juce::String& name);
    /** The shape presets (Heart, Star, Diamond, Circle, Drop, Arrow, Pin, Bolt; their names are
        never shown), each an SVG document on a 24-unit box; empty outside 0..7. */
    static juce::String shapeSvg (int shape);
    /** The first dropped file that names a picture by its extension (.svg, .png, .jpg, .jpeg, .gif). */
    static juce::File firstPictureFile (const juce::StringArray& paths);

    /** Loads the stored picture (a roll does this when it is built); a failure leaves it empty. */
    void restore ();
    /** Takes a picture file into use: checks it loads, copies it into the folder, names it in the
        settings and saves them. False, with playheadPictureFailed set, when any step fails; the old
        picture and settings then stay. */
    bool loadPlayheadImage (const juce::File& source);
    /** Deletes the stored picture file and forgets it. */
    void removePlayheadImage ();
    /** Writes shape 0..7 as head.svg and takes it into use; others do nothing. */
    void applyPlayheadShape (int shape);
    /** Loads the eight shapes once. */
    void loadShapes ();

    /** The anchor from a pointer position over the drawn picture, each axis snapping to 0, 0.5 or 1
        within 0.07; saved only with save. False for a rectangle without area. */
    static bool applyAnchor (juce::Rectangle<float> pictureArea, float x, float y, bool save);
    /** The drawn size, 8..128 px, from a pointer position along the size slider. */
    static bool applySize (juce::Rectangle<float> sliderArea, float x, bool save);

private:
    bool takeIntoUse (PictureSlot&& loaded, const juce::String& fileName, bool tint);
};

/** A coordinate of the design panel's appearance pad, clamped to 0..1 and caught by 0, 0.5 and 1
    within 0.07. Any thread. */
float snapPadValue (float value) noexcept;

} // namespace quirkstave
