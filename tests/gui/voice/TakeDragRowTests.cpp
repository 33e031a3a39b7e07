/*
 * Checks a row that shows one recorded take, using real WAV files written to a temporary folder.
 * The row gets its path from a callback and catches up with a change when poll() runs, so the
 * tests change the path or the file first and then poll. Mouse handlers are called directly with
 * made-up events, and the dragOut and reveal callbacks record what was offered. The last two tests
 * reach the row through the settings panel on a fake host, where button clicks need the message
 * loop to run before their effects can be checked.
 */
#include "FakeVoicePanelHost.h"
#include "gui/voice/TakeDragRow.h"
#include "gui/voice/VoiceSettingsComponent.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace quirkstave
{
namespace
{
// Writes mono 24-bit audio at 48 kHz. The samples come back with 24-bit rounding, so callers
// compare peaks with a tolerance.
juce::File writeTake (const juce::File& file, const std::vector<float>& samples)
{
    // juce::FileOutputStream appends to an existing file, so without this a rewritten take would
    // keep its old audio at the front.
    file.deleteFile ();
    juce::WavAudioFormat wav;
    // The writer owns the stream. Its destruction on return finishes the WAV header and closes the
    // file, so the caller can read the take at once.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
    const float* channels[] = {samples.data ()};
    writer->writeFromFloatArrays (channels, 1, (int) samples.size ());
    return file;
}

// The position is fixed at (5, 5), so movement is told by the dragged flag and not by distance.
// False stands for a press that has not moved.
juce::MouseEvent pointerAt (juce::Component& c, int clicks = 1, bool dragged = true)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const juce::Point<float> p (5.0f, 5.0f);
    return juce::MouseEvent (source, p, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime (), p, juce::Time::getCurrentTime (), clicks, dragged);
}

// Gives each test a folder of its own. TemporaryFile only picks an unused name, so the constructor
// has to create the directory, and the destructor removes it with its contents.
struct Folder
{
    juce::TemporaryFile dir;
    Folder () { dir.getFile ().createDirectory (); }
    ~Folder () { dir.getFile ().deleteRecursively (); }
    juce::File operator/ (const char* name) const { return dir.getFile ().getChildFile (name); }
};
} // namespace

TEST (TakeDragRow, PeaksReadTheStartOfEveryNinetiethOfTheTake)
{
    Folder folder;
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        size_t peaks;
        float first, last;
    };
    std::vector<float> ramp (100), long_ (90 * 1000, 0.0f);
    for (int i = 0; i < 100; ++i)
        ramp[(size_t) i] = (float) i / 100.0f;
    // 90,000 samples give segments of 1,000. The 0.5 at offset 300 must be missed, while the 0.25
    // at 89,010 is offset 10 of the last segment and must be found. Reading whole segments would
    // give 0.5 at both ends.
    for (int i = 0; i < 90; ++i)
        long_[(size_t) i * 1000 + 300] = 0.5f; // past the 256 samples each segment reads
    long_[(size_t) 89 * 1000 + 10] = 0.25f;
    const Case cases[] = {
        {"short.wav", ramp, 90, 0.99f, 0.99f}, // every segment reads to the end of the file
        {"zero.wav", std::vector<float> (4800, 0.0f), 90, 0.0f, 0.0f},
        {"long.wav", long_, 90, 0.0f, 0.25f},
    };
    for (const auto& c : cases)
    {
        const auto peaks = TakeDragRow::readPeaks (writeTake (folder / c.name, c.samples));
        // Fatal on a mismatch, because front() and back() on an empty vector are undefined.
        ASSERT_EQ (peaks.size (), c.peaks) << c.name;
        EXPECT_NEAR (peaks.front (), c.first, 1e-4) << c.name;
        EXPECT_NEAR (peaks.back (), c.last, 1e-4) << c.name;
    }
    // Named like a WAV but holding text: the result is an empty list, not 90 zero peaks.
    const auto text = folder / "notes.wav";
    text.replaceWithText ("not audio");
    EXPECT_TRUE (TakeDragRow::readPeaks (text).empty ()) << "unreadable";
}

TEST (TakeDragRow, DragAndDoubleClickOfferOnlyAnExistingTake)
{
    Folder folder;
    const auto take = writeTake (folder / "take_1.wav", std::vector<float> (4800, 0.25f));
    juce::String path;
    // The callback captures path by reference, so each later assignment is what the next poll()
    // sees.
    TakeDragRow row ([&] { return path; });
    row.setSize (300, 22);
    std::vector<juce::File> dragged, revealed;
    row.dragOut = [&] (const juce::File& f) { dragged.push_back (f); };
    row.reveal = [&] (const juce::File& f) { revealed.push_back (f); };

    row.mouseDrag (pointerAt (row));
    row.mouseDoubleClick (pointerAt (row, 2));
    EXPECT_TRUE (dragged.empty () && revealed.empty ()) << "no take yet";

    path = (folder / "gone.wav").getFullPathName ();
    row.poll ();
    EXPECT_TRUE (row.takeFile ().isEmpty ()) << "a missing take shows the empty state";
    row.mouseDrag (pointerAt (row));
    EXPECT_TRUE (dragged.empty ());
    // The row has already polled this path and found nothing. That miss must not count as the one
    // read a path gets, or the new file would stay without peaks.
    writeTake (folder / "gone.wav", std::vector<float> (4800, 0.5f));
    row.poll ();
    ASSERT_EQ (row.getPeaks ().size (), 90u) << "the file written later under the same path is read";
    EXPECT_NEAR (row.getPeaks ().front (), 0.5f, 1e-4);

    path = take.getFullPathName ();
    row.poll ();
    EXPECT_EQ (row.getPeaks ().size (), 90u);
    row.mouseDown (pointerAt (row, 1, false));
    row.mouseDrag (pointerAt (row, 1, false));
    EXPECT_TRUE (dragged.empty ()) << "a press that has not moved yet is no drag";
    // Two moves within one press: the first offers the file, the second must not start another
    // drag. Only the next mouseDown allows a new one.
    row.mouseDrag (pointerAt (row));
    row.mouseDrag (pointerAt (row));
    ASSERT_EQ (dragged.size (), 1u) << "one drag per press";
    EXPECT_EQ (dragged[0], take);
    row.mouseDown (pointerAt (row, 1, false));
    row.mouseDrag (pointerAt (row));
    EXPECT_EQ (dragged.size (), 2u);
    row.mouseDoubleClick (pointerAt (row, 2));
    ASSERT_EQ (revealed.size (), 1u);
    EXPECT_EQ (revealed[0], take);

    // The overview is read once per path: a take rewritten under its name keeps its old peaks.
    writeTake (take, std::vector<float> (4800, 0.0f));
    row.poll ();
    EXPECT_NEAR (row.getPeaks ().front (), 0.25f, 1e-4);
}

TEST (TakeDragRow, ASilentTakeDrawsGreyMinimumBars)
{
    Folder folder;
    // Returns how much bluer than red the first bar is: close to zero for grey, large for sky. The
    // two limits below leave a gap between them, so a colour halfway passes neither.
    const auto blueMinusRed = [&] (const char* name, float level)
    {
        const auto take = writeTake (folder / name, std::vector<float> (4800, level));
        TakeDragRow row ([take] { return take.getFullPathName (); });
        row.setSize (300, 22);
        row.poll ();
        juce::Image image (juce::Image::ARGB, 300, 22, true);
        juce::Graphics g (image);
        row.paintEntireComponent (g, true);
        // The overview box is the right 120 px; its first bar sits on the box's centre line.
        const auto bar = image.getPixelAt (300 - 120 + 4, 11);
        // Grey alone would not prove that a bar exists, since the background could be grey too.
        // The pixel six rows higher must therefore differ.
        if (level == 0.0f)
        {
            EXPECT_NE (bar.getARGB (), image.getPixelAt (300 - 120 + 4, 5).getARGB ()) << "the half-pixel bar is drawn";
        }
        return (int) bar.getBlue () - (int) bar.getRed ();
    };
    EXPECT_LT (blueMinusRed ("quiet.wav", 0.0f), 0x30) << "grey";
    EXPECT_GT (blueMinusRed ("loud.wav", 0.5f), 0x40) << "sky";
}

TEST (TakeDragRow, ThePanelShowsItAtTheFootOfTheInputPage)
{
    test::FakeVoicePanelHost host;
    Folder folder;
    host.takePath = writeTake (folder / "take_2.wav", std::vector<float> (480, 0.5f)).getFullPathName ();
    VoiceSettingsComponent panel (host);
    panel.setSize (480, 850);
    panel.setTab (VoiceSettingsComponent::inputTab);
    // Nothing polls the row here: building the panel and choosing the page must already have made
    // it take up the host's path.
    const auto bounds = panel.controls.takeDragRow.getBounds ();
    EXPECT_TRUE (panel.controls.takeDragRow.isVisible ());
    EXPECT_EQ (bounds.getHeight (), 22);
    EXPECT_EQ (bounds.getRight () + 4 + 62, panel.getLayout ().pageInner.getRight ()) << "Trash keeps its 62 px";
    EXPECT_EQ (panel.controls.takeDragRow.takeFile (), host.takePath);
    panel.setTab (VoiceSettingsComponent::routesTab);
    EXPECT_FALSE (panel.controls.takeDragRow.isVisible ());
    EXPECT_TRUE (panel.controls.takeDragRow.getBounds ().isEmpty ());
}

TEST (TakeDragRow, TrashMovesTheTakeToTheTrashAndSaysWhenItCannot)
{
    Folder folder;
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // The Trash lies below XDG_DATA_HOME on Linux, so pointing it into the test folder keeps the
    // user's real Trash out of the test. It must be set before the button is pressed.
    setenv ("XDG_DATA_HOME", (folder / "data").getFullPathName ().toRawUTF8 (), 1);
    test::FakeVoicePanelHost host;
    const auto take = writeTake (folder / "take_3.wav", std::vector<float> (480, 0.25f));
    host.takePath = take.getFullPathName ();
    VoiceSettingsComponent panel (host);
    panel.setSize (480, 850);
    panel.setTab (VoiceSettingsComponent::inputTab);
    EXPECT_TRUE (panel.controls.trashButton.isVisible ());
    EXPECT_EQ (panel.controls.trashButton.getBounds (), panel.getLayout ().takeTrash);

    // A Trash that cannot be made: nothing moves and the notice says so.
    ASSERT_TRUE ((folder / "data").replaceWithText ("in the way"));
    panel.controls.trashButton.triggerClick ();
    // triggerClick() only posts a message; the handler runs while this loop dispatches.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    ASSERT_FALSE (host.notices.empty ());
    EXPECT_EQ (host.notices.back ().first, "Could not delete take_3.wav");
    EXPECT_TRUE (take.existsAsFile ());
    EXPECT_EQ (panel.controls.takeDragRow.takeFile (), take.getFullPathName ());

    (folder / "data").deleteFile ();
    panel.controls.trashButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    EXPECT_EQ (host.notices.back ().first, "Moved to Trash: take_3.wav");
    EXPECT_EQ (host.notices.back ().second, "Recoverable from the Trash if you need it back.");
    EXPECT_FALSE (take.exists ());
    EXPECT_TRUE ((folder / "data/Trash/files/take_3.wav").existsAsFile ());
    EXPECT_TRUE (host.takePath.isEmpty ()) << "the editor stops offering it";
    EXPECT_TRUE (panel.controls.takeDragRow.takeFile ().isEmpty ());
    const auto count = host.notices.size ();
    panel.controls.trashButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    EXPECT_EQ (host.notices.size (), count) << "no take: nothing happens";
    // The environment belongs to the whole process, so later tests would inherit the deleted
    // folder as their data directory.
    if (previous.isEmpty ())
        unsetenv ("XDG_DATA_HOME");
    else
        setenv ("XDG_DATA_HOME", previous.toRawUTF8 (), 1);
}

} // namespace quirkstave
