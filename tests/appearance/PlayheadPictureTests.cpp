/*
 * Drives PlayheadPicture against the shared settings object and the real picture folder. A
 * successful load puts a copy named "head" plus extension into that folder, stores the name in the
 * settings and shows the picture; a later object restores it from the stored name alone. The tests
 * therefore compare three places, the picture in memory, the folder's contents and the setting,
 * and want them to agree after successes and failures alike. The pointer tests check how positions
 * become anchor and size settings.
 */
#include "appearance/PlayheadPicture.h"
#include "settings/AppSettings.h"
#include "settings/SettingsLocation.h"
#include "tests/appearance/AppearanceTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// The bytes are PNG whatever the file is called, which lets tests pair a real picture with an
// unusual extension.
juce::File writePng (const juce::File& file, int w = 12, int h = 6)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds (), juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat ().writeImageToStream (image, out);
    file.replaceWithData (out.getData (), out.getDataSize ());
    return file;
}

// Directories are listed too, so a stray one would show up. Sorting makes the joined names
// independent of the order the file system returns, and a folder that does not exist gives an
// empty list.
juce::StringArray folderNames ()
{
    juce::StringArray names;
    for (const auto& f : PlayheadPicture::folder ().findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName ());
    names.sort (false);
    return names;
}

// Runs before every test of the fixture and resets just the stored name and the folder. Size,
// anchor and tint live in the shared settings and carry over from test to test, so a test has to
// set them before it relies on their values.
struct Playhead : ::testing::Test
{
    AppSettings& settings = AppSettings::instance ();
    test::ScratchDir dir;
    PlayheadPicture head;

    Playhead ()
    {
        settings.playheadImageFile = {};
        // Deletes the folder that folder () finds through HOME, with whatever it contains.
        PlayheadPicture::folder ().deleteRecursively ();
    }
};
} // namespace

TEST_F (Playhead, ABitmapIsCopiedAsHeadAndUntinted)
{
    ASSERT_TRUE (head.loadPlayheadImage (writePng (dir.file ("Logo.PNG"))));
    // Logo.PNG arrives as head.png: the base name is replaced and the extension lower-cased.
    EXPECT_EQ (folderNames ().joinIntoString (","), "head.png");
    EXPECT_EQ (settings.playheadImageFile, "head.png");
    // A newly loaded picture is anchored at the middle of its top edge.
    EXPECT_FLOAT_EQ (settings.playheadImageAnchorX, 0.5f);
    EXPECT_FLOAT_EQ (settings.playheadImageAnchorY, 0.0f);
    // A bitmap keeps its own colours, whereas an SVG is loaded with the tint switched on.
    EXPECT_FALSE (settings.playheadImageTint);
    EXPECT_TRUE (head.playheadPicture.image.isValid ());
    EXPECT_FALSE (head.playheadPictureFailed);
    EXPECT_EQ (juce::JSON::parse (settings.getSettingsFile ()).getProperty ("playheadImageFile", {}).toString (),
               "head.png")
        << "saved";

    // The file chosen can go: the roll keeps its own copy.
    dir.file ("Logo.PNG").deleteFile ();
    // A second object has only the stored name and the folder to go by, as after a restart.
    PlayheadPicture later;
    later.restore ();
    EXPECT_TRUE (later.playheadPicture.hasPicture ());
}

TEST_F (Playhead, AnSvgIsTintedAndTheFoldersOwnFileIsNotCopiedAgain)
{
    dir.file ("mark.svg").replaceWithText (PlayheadPicture::shapeSvg (2));
    // Loading a bitmap first leaves a head.png that the SVG then has to replace. The two names
    // differ, so the old file would remain unless it is deleted.
    ASSERT_TRUE (head.loadPlayheadImage (writePng (dir.file ("first.png"))));
    ASSERT_TRUE (head.loadPlayheadImage (dir.file ("mark.svg")));
    EXPECT_TRUE (settings.playheadImageTint);
    EXPECT_EQ (folderNames ().joinIntoString (","), "head.svg") << "the previous picture went after the new one";
    const auto stored = PlayheadPicture::folder ().getChildFile ("head.svg");
    const auto written = stored.getLastModificationTime ();
    // The pause lets a rewrite of the file show up as a different modification time in the check
    // below.
    juce::Thread::sleep (20);
    // Here source and destination are the same file. The load has to succeed and leave the file
    // untouched.
    ASSERT_TRUE (head.loadPlayheadImage (stored));
    EXPECT_EQ (stored.getLastModificationTime (), written);
    EXPECT_EQ (folderNames ().joinIntoString (","), "head.svg");
}

TEST_F (Playhead, AShapeReplacesABitmap)
{
    ASSERT_TRUE (head.loadPlayheadImage (writePng (dir.file ("a.png"))));
    head.applyPlayheadShape (1);
    EXPECT_EQ (folderNames ().joinIntoString (","), "head.svg");
    EXPECT_EQ (settings.playheadImageFile, "head.svg");
    EXPECT_TRUE (settings.playheadImageTint);
    EXPECT_NE (head.playheadPicture.drawable, nullptr);
    // The stored file holds the shape's SVG text unchanged, so a restored shape is the same as the
    // applied one.
    EXPECT_EQ (PlayheadPicture::folder ().getChildFile ("head.svg").loadFileAsString (), PlayheadPicture::shapeSvg (1));
    head.applyPlayheadShape (8);
    // An index that names no shape, such as -1, must not raise the failure flag.
    head.applyPlayheadShape (-1);
    EXPECT_FALSE (head.playheadPictureFailed);

    head.loadShapes ();
    for (int i = 0; i < PlayheadPicture::numShapes; ++i)
        EXPECT_TRUE (head.playheadShapePictures[(size_t) i].hasPicture ()) << "shape " << i;
}

TEST_F (Playhead, DamagedPicturesKeepWhatWasThere)
{
    ASSERT_TRUE (head.loadPlayheadImage (writePng (dir.file ("good.png"))));
    const auto* kept = &head.playheadPicture.image;
    const auto keptPixels = head.playheadPicture.image.getPixelAt (0, 0);

    juce::MemoryBlock png;
    dir.file ("good.png").loadFileAsData (png);
    dir.file ("cut.png").replaceWithData (png.getData (), png.getSize () / 2);
    juce::String out;
    ASSERT_EQ (test::runProgram (
                   {"/usr/bin/convert", "-size", "16x16", "xc:white", dir.file ("small.png").getFullPathName ()}, &out),
               0)
        << out;
    juce::MemoryBlock small;
    dir.file ("small.png").loadFileAsData (small);
    // The file holds 16 x 16 pixels but states 30000 x 30000 with a matching checksum, so the
    // stated size is what has to stop it.
    const auto huge = test::pngStatingSize (small, 30000, 30000);
    dir.file ("huge.png").replaceWithData (huge.getData (), huge.getSize ());
    dir.file ("deep.svg")
        .replaceWithText ("<svg xmlns=\"http://www.w3.org/2000/svg\">" + juce::String::repeatedString ("<g>", 50000));
    for (auto* name : {"cut.png", "huge.png", "deep.svg", "missing.png"})
    {
        // Cleared in each round, so that the flag checked below was raised by this file and not by
        // the one before.
        head.playheadPictureFailed = false;
        EXPECT_FALSE (head.loadPlayheadImage (dir.file (name))) << name;
        EXPECT_TRUE (head.playheadPictureFailed) << name << ": the panel shows its hint";
        EXPECT_EQ (settings.playheadImageFile, "head.png") << name;
        EXPECT_EQ (&head.playheadPicture.image, kept);
        EXPECT_EQ (head.playheadPicture.image.getPixelAt (0, 0), keptPixels) << name;
    }
    // Neither a partial copy nor a head.svg from the deep file may remain next to the good
    // picture.
    EXPECT_EQ (folderNames ().joinIntoString (","), "head.png");
}

TEST_F (Playhead, AFailedCopyLeavesTheSettingOnAFileThatExists)
{
    head.applyPlayheadShape (0);
    // A directory now occupies the name the copy needs. The load can only fail at that step, and
    // head.svg must still be there then, so the old picture may not be deleted before the new one
    // has been stored.
    PlayheadPicture::folder ().getChildFile ("head.png").createDirectory (); // the copy cannot land
    EXPECT_FALSE (head.loadPlayheadImage (writePng (dir.file ("b.png"))));
    EXPECT_TRUE (head.playheadPictureFailed);
    EXPECT_EQ (settings.playheadImageFile, "head.svg");
    EXPECT_TRUE (PlayheadPicture::folder ().getChildFile ("head.svg").existsAsFile ());
}

TEST_F (Playhead, AStoredNameOtherThanAHeadFileIsNeverReadOrDeleted)
{
    const auto outside = settingsFolder ().getChildFile ("x");
    // A real picture is placed here, so that following the stored name would visibly load
    // something.
    writePng (outside);
    PlayheadPicture::folder ().createDirectory ();
    const auto sibling = PlayheadPicture::folder ().getChildFile ("notes.png");
    writePng (sibling);
    // The names cover climbing out of the folder, another file inside it, an absolute path, and
    // the right name in the wrong case. None of them may be taken for a picture that the program
    // stored itself.
    for (auto* name : {"../x", "../../x", "notes.png", "/etc/passwd", "head.PNG"})
    {
        settings.playheadImageFile = name;
        head.restore ();
        EXPECT_FALSE (head.playheadPicture.hasPicture ()) << name;
        head.removePlayheadImage ();
        EXPECT_TRUE (outside.existsAsFile ()) << name;
        EXPECT_TRUE (sibling.existsAsFile ()) << name;
        // Removal has just cleared the setting, so the name is stored again. The load that follows
        // replaces a previous picture, and this tests that its clean-up does not delete the file
        // the foreign name points to.
        settings.playheadImageFile = name;
        ASSERT_TRUE (head.loadPlayheadImage (writePng (dir.file ("c.png"))));
        EXPECT_TRUE (outside.existsAsFile ()) << name;
        EXPECT_TRUE (sibling.existsAsFile ()) << name;
        // Takes away the head.png of this round, so that notes.png is the only file left after the
        // loop.
        head.removePlayheadImage ();
    }
    EXPECT_EQ (folderNames ().joinIntoString (","), "notes.png");
}

TEST_F (Playhead, RemovingForgetsThePictureAndTheError)
{
    // Nothing is stored yet, so this shows that removal clears the error even when there is no
    // picture to remove.
    head.playheadPictureFailed = true;
    head.removePlayheadImage ();
    EXPECT_FALSE (head.playheadPictureFailed);
    EXPECT_EQ (settings.playheadImageFile, "");
    ASSERT_TRUE (head.loadPlayheadImage (writePng (dir.file ("d.png"))));
    head.removePlayheadImage ();
    EXPECT_TRUE (folderNames ().isEmpty ());
    EXPECT_FALSE (head.playheadPicture.hasPicture ());
}

TEST_F (Playhead, AnchorAndSizeFromThePointer)
{
    const juce::Rectangle<float> picture (100.0f, 50.0f, 64.0f, 40.0f);
    // Positions become fractions of the picture: (132 - 100) / 64 = 0.5 across and (52 - 50) / 40
    // = 0.05 down, which is near enough to the top to become 0.
    ASSERT_TRUE (PlayheadPicture::applyAnchor (picture, 132.0f, 52.0f, false));
    EXPECT_FLOAT_EQ (settings.playheadImageAnchorX, 0.5f);
    EXPECT_FLOAT_EQ (settings.playheadImageAnchorY, 0.0f) << "5 % from the top snaps to it";
    PlayheadPicture::applyAnchor (picture, 132.0f, 66.0f, false);
    // (66 - 50) / 40 = 0.4 is too far from both the top and the middle to be caught.
    EXPECT_FLOAT_EQ (settings.playheadImageAnchorY, 0.4f);
    PlayheadPicture::applyAnchor (picture, 300.0f, 0.0f, false);
    EXPECT_FLOAT_EQ (settings.playheadImageAnchorX, 1.0f);
    // A picture without width gives no fraction to compute, so the call reports false.
    EXPECT_FALSE (PlayheadPicture::applyAnchor ({0.0f, 0.0f, 0.0f, 10.0f}, 1.0f, 1.0f, false));
    // Each axis clamps to the picture and is caught by its edges and middle.
    const std::pair<float, float> pads[] = {{-0.2f, 0.0f}, {0.05f, 0.0f}, {0.45f, 0.5f}, {0.55f, 0.5f},
                                            {0.95f, 1.0f}, {1.3f, 1.0f},  {0.3f, 0.3f}};
    for (const auto& [at, snapped] : pads)
    {
        PlayheadPicture::applyAnchor (picture, picture.getX () + at * picture.getWidth (),
                                      picture.getY () + at * picture.getHeight (), false);
        EXPECT_NEAR (settings.playheadImageAnchorX, snapped, 1e-5) << at;
        EXPECT_NEAR (settings.playheadImageAnchorY, snapped, 1e-5) << at;
    }

    const juce::Rectangle<float> slider (10.0f, 0.0f, 200.0f, 24.0f);
    ASSERT_TRUE (PlayheadPicture::applySize (slider, 190.0f, true));
    // x = 190 is 180 / 200 = 0.9 of the way along. The sizes start at 8, and 8 + 0.9 * 120 = 116
    // fits a straight line that ends at 128.
    EXPECT_NEAR (settings.playheadImageSize, 116.0f, 1e-4);
    PlayheadPicture::applySize (slider, -50.0f, false);
    // Left of the slider the position clamps to its start, which is the smallest size.
    EXPECT_FLOAT_EQ (settings.playheadImageSize, 8.0f);
}

TEST_F (Playhead, DropsTakeTheFirstPicture)
{
    // The choice goes by extension in any case, and the order of the list decides: the GIF wins
    // over the PNG after it.
    EXPECT_EQ (PlayheadPicture::firstPictureFile ({"/tmp/read.txt", "/tmp/anim.GIF", "/tmp/b.png"}),
               juce::File ("/tmp/anim.GIF"));
    EXPECT_EQ (PlayheadPicture::firstPictureFile ({"/tmp/read.txt"}), juce::File ());
}

TEST_F (Playhead, WithoutAHomeFolderNothingIsWritten)
{
    writePng (dir.file ("e.png"));
    // Copied into a String first, because the pointer from getenv may become invalid once setenv
    // changes the variable.
    const juce::String home (std::getenv ("HOME"));
    setenv ("HOME", "", 1);
    const bool noFolder = PlayheadPicture::folder () == juce::File ();
    const bool loaded = head.loadPlayheadImage (dir.file ("e.png"));
    head.applyPlayheadShape (3);
    // HOME is put back before any check runs, so a failing check cannot leave the rest of the
    // process without it. The results were therefore kept in locals.
    setenv ("HOME", home.toRawUTF8 (), 1);
    EXPECT_TRUE (noFolder);
    EXPECT_FALSE (loaded);
    EXPECT_TRUE (head.playheadPictureFailed);
    // With an empty HOME, a path joined from it would begin at the root of the file system;
    // nothing may have been created there.
    EXPECT_FALSE (juce::File ("/Playhead").exists ());
}

// The copy is named "head" and the chosen file's own extension in lower case, whatever the bytes are.
TEST_F (Playhead, TheCopyKeepsTheChosenFilesExtension)
{
    // The content is PNG although the name says JFIF, so the load succeeds on the bytes while the
    // copy keeps the chosen name's extension.
    ASSERT_TRUE (head.loadPlayheadImage (writePng (dir.file ("Photo.JFIF"))));
    EXPECT_EQ (settings.playheadImageFile, "head.jfif");
    EXPECT_EQ (folderNames ().joinIntoString (","), "head.jfif");
}
