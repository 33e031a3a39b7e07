/*
 * Makes the video files the tests read by running ffmpeg, and keeps them in the build folder, so a
 * later call finds the file there and skips the work. numberedFrames goes through videoFixture,
 * which returns an empty juce::File when ffmpeg can't start, takes over 120 s or exits with a
 * non-zero code.
 */
#include "VideoFixtures.h"

#include <unistd.h>

namespace quirkstave::test
{

juce::String runForOutput (const juce::StringArray& command, int timeoutMs)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};
    // Read before waiting: a program that has filled the pipe can't end until someone empties it.
    auto out = process.readAllProcessOutput ();
    process.waitForProcessToFinish (timeoutMs);
    return process.getExitCode () == 0 ? out : juce::String ();
}

juce::File videoFixture (const juce::String& name, const juce::StringArray& arguments)
{
    const auto folder = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-fixtures/video");
    folder.createDirectory ();
    const auto file = folder.getChildFile (name);
    if (file.existsAsFile ())
        return file;
    // Test processes running at once may each make it: each writes a file of its own and the
    // rename puts a whole one in place.
    const auto temporary = folder.getChildFile (
        "making-" + juce::String (::getpid ()) + "-"
        + juce::String::toHexString (juce::Random::getSystemRandom ().nextInt64 ()) + "-" + file.getFileName ());
    juce::StringArray command{"ffmpeg", "-y", "-v", "error"};
    command.addArray (arguments);
    command.add (temporary.getFullPathName ());
    juce::ChildProcess process;
    if (! process.start (command, 0) || ! process.waitForProcessToFinish (120000) || process.getExitCode () != 0)
    {
        temporary.deleteFile ();
        return {};
    }
    temporary.moveFileTo (file);
    return file;
}

juce::File numberedFrames ()
{
    // 2 s at 25 fps make 50 frames, and the last has luminance 49 * 5 = 245, so the values still
    // fit in 8 bits without wrapping.
    return videoFixture ("numbered25.mp4", {"-f", "lavfi", "-i", "nullsrc=s=64x48:r=25:d=2,geq=lum='N*5':cb=128:cr=128",
                                            "-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "2", "-g", "10"});
}

} // namespace quirkstave::test
