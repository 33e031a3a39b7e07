/*
 * Manages the playhead's picture, which lives in three places: a "head" file in the Playhead
 * folder, its name in the settings, and the slot that holds the loaded picture. A chosen file or a
 * built-in shape is loaded into a temporary slot and stored as a file, and takeIntoUse then
 * switches settings and slot over. A failure before that point leaves the current slot and
 * settings as they were and sets the failure flag. restore goes the other way, from the stored
 * name to the slot. The anchor and size functions turn pointer positions into settings.
 */
#include "appearance/PlayheadPicture.h"

#include "appearance/CheckedImage.h"
#include "settings/AppSettings.h"
#include "settings/AtomicFile.h"
#include "settings/RegularFile.h"
#include "settings/SettingsLocation.h"

namespace quirkstave
{
namespace
{
struct Shape
{
    const char* name;
    const char* body;
};

// The index is the shape number used by shapeSvg and playheadShapePictures. Bodies hold just the
// inner elements, drawn for a 24-unit box; shapeSvg adds the root element.
constexpr Shape shapeTable[PlayheadPicture::numShapes] = {
    {"Heart",
     "<path d=\"M12 21.35l-1.45-1.32C5.4 15.36 2 12.28 2 8.5 2 5.42 4.42 3 7.5 3c1.74 0 3.41.81 4.5 2.09C13.09 3.81 "
     "14.76 3 16.5 3 19.58 3 22 5.42 22 8.5c0 3.78-3.4 6.86-8.55 11.54L12 21.35z\"/>"},
    {"Star",
     "<path d=\"M12 2l3.09 6.26L22 9.27l-5 4.87 1.18 6.88L12 17.77l-6.18 3.25L7 14.14 2 9.27l6.91-1.01L12 2z\"/>"},
    {"Diamond", "<path d=\"M12 2L22 12 12 22 2 12z\"/>"},
    {"Circle", "<circle cx=\"12\" cy=\"12\" r=\"10\"/>"},
    {"Drop", "<path d=\"M12 2C12 2 5 10 5 15a7 7 0 0 0 14 0C19 10 12 2 12 2z\"/>"},
    {"Arrow", "<path d=\"M3 4h18L12 20z\"/>"},
    {"Pin",
     "<path fill-rule=\"evenodd\" d=\"M12 2a7 7 0 0 0-7 7c0 5.25 7 13 7 13s7-7.75 7-13a7 7 0 0 0-7-7zm0 9.5a2.5 2.5 0 "
     "1 1 0-5 2.5 2.5 0 0 1 0 5z\"/>"},
    {"Bolt", "<path d=\"M13 2L3 14h7l-1 8 10-12h-7l1-8z\"/>"},
};

const char* const pictureExtensions[] = {".png", ".jpg", ".jpeg", ".gif", ".svg"};

// Compares exactly, so the caller must pass lower case with the leading dot.
bool isPictureExtension (const juce::String& lowerExtension)
{
    for (auto* e : pictureExtensions)
        if (lowerExtension == e)
            return true;
    return false;
}

// The stored copy's extension: the chosen file's own, in lower case (none when it has none).
juce::String storedExtension (const juce::File& source)
{
    return source.getFileExtension ().toLowerCase ();
}

AtomicWriteOptions smallFileOptions ()
{
    AtomicWriteOptions o;
    o.skipIfUnchanged = false;
    o.hiddenTemporary = true;
    o.replaceAttempts = 5;
    o.retryDelayMs = 100;
    return o;
}
} // namespace

// An empty File means there is no settings folder. Callers must test for it before they build a
// path or create the folder.
juce::File PlayheadPicture::folder ()
{
    const auto settings = settingsFolder ();
    return settings == juce::File () ? juce::File () : settings.getChildFile ("Playhead");
}

bool PlayheadPicture::isPictureFileName (const juce::String& name)
{
    // The name comes from the settings and is used to load and delete files, so it must stay
    // inside the folder. "head" and "head.png" pass; "header.png" and "head.a/b" don't.
    return (name == "head" || name.startsWith ("head.")) && ! name.containsAnyOf ("/\\") && ! name.contains ("..");
}

juce::String PlayheadPicture::shapeSvg (int shape)
{
    if (shape < 0 || shape >= numShapes)
        return {};
    // The shapes set no fill and so draw black, which the tint then replaces with the playhead
    // colour.
    return juce::String ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">") + shapeTable[shape].body
           + "</svg>";
}

juce::File PlayheadPicture::firstPictureFile (const juce::StringArray& paths)
{
    // Takes the first match and ignores the rest. The absolute-path test comes first because
    // juce::File expects a full path. Just the extension is judged here; the content is checked on
    // loading.
    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path)
            && isPictureExtension (juce::File (path).getFileExtension ().toLowerCase ()))
            return juce::File (path);
    return {};
}

void PlayheadPicture::restore ()
{
    // Cleared first because a failed load keeps what the slot held: a stored file that no longer
    // loads must leave no picture.
    playheadPicture.clear ();
    const auto name = AppSettings::instance ().playheadImageFile;
    const auto dir = folder ();
    if (isPictureFileName (name) && dir != juce::File ())
        playheadPicture.loadFile (dir.getChildFile (name));
}

bool PlayheadPicture::takeIntoUse (PictureSlot&& loaded, const juce::String& fileName, bool tint)
{
    auto& settings = AppSettings::instance ();
    // Must be read before the new name replaces it, as it decides below which file to delete.
    const auto previous = settings.playheadImageFile;
    settings.playheadImageFile = fileName;
    // A new picture starts anchored at the middle of its top edge; the size setting is kept.
    settings.playheadImageAnchorX = 0.5f;
    settings.playheadImageAnchorY = 0.0f;
    settings.playheadImageTint = tint;
    const bool saved = settings.save ();

    // Clearing also drops the cached renderings. They are looked up by size alone, so one left
    // over would show the old picture.
    playheadPicture.clear ();
    playheadPicture.drawable = std::move (loaded.drawable);
    playheadPicture.image = loaded.image;
    playheadPicture.aspect = loaded.aspect;
    playheadPictureFailed = false;

    // The old file goes only once the settings on disk no longer name it.
    if (saved && previous != fileName && isPictureFileName (previous))
        folder ().getChildFile (previous).deleteFile ();
    return true;
}

bool PlayheadPicture::loadPlayheadImage (const juce::File& source)
{
    PictureSlot loaded;
    const auto dir = folder ();
    // The source is loaded before anything is written, so an unreadable picture can't replace the
    // stored one.
    if (! loaded.loadFile (source) || dir == juce::File () || dir.createDirectory ().failed ())
    {
        playheadPictureFailed = true;
        return false;
    }
    // "Cat.PNG" is stored as head.png, and a file without an extension as "head".
    const auto target = dir.getChildFile ("head" + storedExtension (source));
    // Choosing the stored file itself needs no copy.
    if (target != source)
    {
        const auto in = openRegularFile (source, PictureSlot::maxFileBytes);
        if (in == nullptr || writeFileAtomically (target, *in, smallFileOptions ()).failed ())
        {
            playheadPictureFailed = true;
            return false;
        }
    }
    // Must be read before takeIntoUse moves the drawable out of the slot.
    const bool drawing = loaded.drawable != nullptr; // a drawing takes the playhead colour, a bitmap keeps its own
    return takeIntoUse (std::move (loaded), target.getFileName (), drawing);
}

void PlayheadPicture::removePlayheadImage ()
{
    auto& settings = AppSettings::instance ();
    const auto name = settings.playheadImageFile;
    const auto dir = folder ();
    // The same name check as in restore, so a strange name in the settings deletes nothing.
    if (isPictureFileName (name) && dir != juce::File ())
        dir.getChildFile (name).deleteFile ();
    settings.set (&AppSettings::playheadImageFile, juce::String ());
    playheadPicture.clear ();
    playheadPictureFailed = false;
}

void PlayheadPicture::applyPlayheadShape (int shape)
{
    // An unknown shape number changes nothing and doesn't count as a failure.
    if (shape < 0 || shape >= numShapes)
        return;
    const auto dir = folder ();
    const auto svg = shapeSvg (shape);
    PictureSlot loaded;
    // The conditions run in order and stop at the first failure, so nothing is written without a
    // folder.
    const bool written = dir != juce::File () && dir.createDirectory ().wasOk ()
                         && writeFileAtomically (dir.getChildFile ("head.svg"), svg, smallFileOptions ()).wasOk ();
    if (! written || ! loaded.loadSvgText (svg))
    {
        playheadPictureFailed = true;
        return;
    }
    takeIntoUse (std::move (loaded), "head.svg", true);
}

void PlayheadPicture::loadShapes ()
{
    if (playheadShapesLoaded)
        return;
    // Set before loading, so a shape that fails to load isn't tried again and its slot stays
    // empty.
    playheadShapesLoaded = true;
    for (int i = 0; i < numShapes; ++i)
        playheadShapePictures[(size_t) i].loadSvgText (shapeSvg (i));
}

float snapPadValue (float value) noexcept
{
    // Clamped first, so a pointer outside the pad lands on an edge: 1.4 gives 1. Then 0.46 snaps
    // to 0.5, while 0.2 stays.
    const float v = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    for (const float stop : {0.0f, 0.5f, 1.0f})
        if (std::abs (v - stop) < 0.07f)
            return stop;
    return v;
}

bool PlayheadPicture::applyAnchor (juce::Rectangle<float> area, float x, float y, bool save)
{
    // Written as a negated "greater than" so that NaN sizes are refused along with zero, before
    // the divisions below.
    if (! (area.getWidth () > 0.0f && area.getHeight () > 0.0f))
        return false;
    auto& settings = AppSettings::instance ();
    // With the area's left at 100 and a width of 200, x = 190 gives 0.45, which snaps to 0.5.
    settings.playheadImageAnchorX = snapPadValue ((x - area.getX ()) / area.getWidth ());
    settings.playheadImageAnchorY = snapPadValue ((y - area.getY ()) / area.getHeight ());
    // Without save the change stays in memory until a later save.
    if (save)
        settings.save ();
    return true;
}

bool PlayheadPicture::applySize (juce::Rectangle<float> area, float x, bool save)
{
    if (! (area.getWidth () > 0.0f))
        return false;
    auto& settings = AppSettings::instance ();
    // Maps the position to sizes from 8 to 128; the middle gives 0.5 * 120 + 8 = 68. The clamp
    // comes before the scaling, so a pointer outside the area stays within that range.
    settings.playheadImageSize = juce::jlimit (0.0f, 1.0f, (x - area.getX ()) / area.getWidth ()) * 120.0f + 8.0f;
    if (save)
        settings.save ();
    return true;
}

} // namespace quirkstave
